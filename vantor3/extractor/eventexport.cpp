#include "vantor3/extractor/eventexport.h"

#include <cstdarg>
#include <cstdio>

#include "vantor3/core/coreutils.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"

namespace extract {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The value class (frame entry id) of a kind.
std::int32_t ClassOf(std::uint8_t kind)
{
    switch (kind) {
    case kZoneEvent:
    case kSequenceEvent: return 2004;
    case kSpeedEvent: return 2005;
    case kHeadDirectionEvent:
    case kAngleEvent: return 2006;
    case kHeadDirectionToZoneEvent: return 2008;
    case kPhotometryEvent: return 2009;
    case kGlobalCombination: return 2007;
    case kInputEvent: return 2011;
    default: return 0;
    }
}

template <class T>
std::vector<T> AllOf(const SettingsRecordSet* set, std::int32_t id)
{
    std::vector<T> out;
    if (!set)
        return out;
    for (int i = 0; i < set->GetRecordCount(id); ++i)
        if (const SettingsRecord* r = set->GetRecord(id, i))
            if (auto v = r->As<T>())
                out.push_back(std::move(*v));
    return out;
}

std::string Cell3(double value) { return Format(",%.3f", RoundToDecimals(value, 3)); }

// Reads frame f of every taking-part recording; false when one cannot be read.
bool ReadFrames(std::vector<ExtractFrameReader*>& readers, int f, std::string* why)
{
    for (std::size_t p = 0; p < readers.size(); ++p)
        if (readers[p] && !readers[p]->Read(f)) {
            *why = "Frame " + std::to_string(f + 1) + " of view " + std::to_string(p + 1) + " cannot be read.";
            return false;
        }
    return true;
}

std::vector<const DynHeader*> Frames(const std::vector<ExtractFrameReader*>& readers)
{
    std::vector<const DynHeader*> frames;
    for (ExtractFrameReader* r : readers)
        frames.push_back(r ? &r->Header() : nullptr);
    return frames;
}

} // namespace

bool IsNthFrame(std::int32_t frameNumber, std::int32_t interval)
{
    return interval > 0 && frameNumber >= 0 && (static_cast<std::int64_t>(frameNumber) + 1) % interval == 0;
}

std::vector<EventExportItem> RecordingEventItems(int position, const DynHeader& frame, const SettingsRecordSet* settings)
{
    std::vector<EventExportItem> items;
    if (position == 0) {
        const std::vector<settings::Rec1041> sync = AllOf<settings::Rec1041>(settings, 1041);
        if (!sync.empty() && sync.front().nFramesBetweenSyncOutputPulses > 0) {
            EventExportItem it;
            it.kind = kNthFrame;
            it.position = 0;
            it.name = "Nth Frame";
            it.label = "\"Nth Frame\"";
            it.pulseInterval = sync.front().nFramesBetweenSyncOutputPulses;
            items.push_back(std::move(it));
        }
    }
    int counts[8] = {};
    auto add = [&](std::uint8_t kind, const std::string& name) {
        const std::int32_t id = ClassOf(kind);
        const int index = counts[id - DynHeader::kFirstEventId]++;
        if (index >= frame.GetEventCount(id))
            return;
        EventExportItem it;
        it.kind = kind;
        it.position = position;
        it.valueIndex = static_cast<std::uint16_t>(index);
        it.name = name;
        it.label = "\"" + name + "\"";
        items.push_back(std::move(it));
    };
    for (const EventDefinition& e : RecordedEvents(settings))
        if (e.target >= 0 && e.target <= 6)
            add(static_cast<std::uint8_t>(kZoneEvent + e.target), e.name);
    if (position == 0) {
        for (const std::string& c : RecordedCombinations(settings))
            add(kGlobalCombination, c);
        for (const settings::Rec1086& in : AllOf<settings::Rec1086>(settings, 1086))
            add(kInputEvent, in.name);
    }
    return items;
}

std::string EventDataHeader(const std::vector<EventExportItem>& items, const ExtractFacts& facts)
{
    const char* u = !facts.calibrated ? "pix" : facts.calibrationUnits == 0 ? "cm" : "inches";
    std::string h = "#,Timestamp";
    for (const EventExportItem& it : items) {
        const char* n = it.name.c_str();
        switch (it.kind) {
        case kZoneEvent:
        case kSequenceEvent:
        case kHeadDirectionToZoneEvent: h += Format(",\"%s\",\"Track Length (%s) for %s\"", n, u, n); break;
        case kSpeedEvent: h += Format(",\"%s\",\"Track Length (%s) for %s\",\"Speed (%s/s) for %s\"", n, u, n, u, n); break;
        case kHeadDirectionEvent:
        case kAngleEvent: h += Format(",\"%s\",\"Track Length (%s) for %s\",\"Angle for %s\"", n, u, n, n); break;
        default: h += Format(",\"%s\"", n); break;
        }
    }
    return h + "\n";
}

std::string EventDataRow(const std::vector<const DynHeader*>& frames, const std::vector<EventExportItem>& items,
                         const ExtractFacts& facts)
{
    const DynHeader* behaviour = frames.empty() ? nullptr : frames[0];
    std::string row = behaviour ? Format("%u,%f", static_cast<unsigned>(behaviour->GetFrameNumber()), behaviour->GetTime())
                                : std::string("0,0.000000");
    const EventScaling scaling = ScalingFor(facts.version);
    for (const EventExportItem& it : items) {
        if (it.kind == kNthFrame) {
            row += behaviour && IsNthFrame(behaviour->GetFrameNumber(), it.pulseInterval) ? ",1" : ",0";
            continue;
        }
        const DynHeader* frame = it.position >= 0 && static_cast<std::size_t>(it.position) < frames.size()
                                     ? frames[static_cast<std::size_t>(it.position)]
                                     : nullptr;
        DynEventValue value;
        bool has = false;
        if (frame)
            if (const auto v = frame->GetEventValue(ClassOf(it.kind), it.valueIndex)) {
                value = *v;
                has = true;
            }
        row += Format(",%d", has && value.state != 0 ? 1 : 0);
        switch (it.kind) {
        case kZoneEvent:
        case kSequenceEvent:
        case kHeadDirectionToZoneEvent:
            row += ",";  // the track length: not carried by the frames
            break;
        case kSpeedEvent: {
            row += ",";
            if (!has || (facts.calibrated && !scaling.known)) {
                row += ",";
                break;
            }
            double speed = value.second;
            if (facts.calibrated && scaling.speed && speed >= 0.0)
                speed *= facts.unitsPerPixel;
            row += Cell3(speed);
            break;
        }
        case kHeadDirectionEvent:
        case kAngleEvent:
            row += ",";
            row += has ? Cell3(value.second) : std::string(",");
            break;
        default:
            break;
        }
    }
    return row + "\n";
}

std::string IntervalStep(const EventExportItem& item, bool on, double time, bool lastFrame, IntervalState& state)
{
    std::string text;
    if (item.kind == kNthFrame)
        return text;
    if (on) {
        state.lastOn = time;
        if (!state.open) {
            state.open = true;
            text += Format("\"%s\",%f", item.name.c_str(), time);
        }
        if (lastFrame) {
            text += Format(",%f\n", time);
            state.open = false;
        }
    } else if (state.open) {
        text += Format(",%f\n", state.lastOn);
        state.open = false;
    }
    return text;
}

bool WriteEventData(std::vector<ExtractFrameReader*>& readers, QVX_CsvFile& out, const std::vector<EventExportItem>& items,
                    const ExtractFacts& facts, ExtractRun& run, const std::function<void(int)>& notify, std::string* why)
{
    for (std::uint32_t f = 0; f < run.frameCount && run.running.load(); ++f) {
        run.current = f;
        if (!ReadFrames(readers, static_cast<int>(f), why)) {
            out.Abandon();
            return false;
        }
        out.Write(EventDataRow(Frames(readers), items, facts));
        if ((f + 1) % 100 == 0 && notify)
            notify(1);
    }
    if (!out.Commit()) {
        *why = "Cannot write the file \"" + out.GetPath() + "\".";
        return false;
    }
    return true;
}

bool WriteEventIntervals(std::vector<ExtractFrameReader*>& readers, QVX_CsvFile& out,
                         const std::vector<EventExportItem>& items, ExtractRun& run, std::atomic<std::uint64_t>& processed,
                         const std::function<void(int)>& notify, std::string* why)
{
    for (const EventExportItem& it : items) {
        IntervalState state;
        ExtractFrameReader* reader =
            it.position >= 0 && static_cast<std::size_t>(it.position) < readers.size() ? readers[static_cast<std::size_t>(it.position)] : nullptr;
        for (std::uint32_t f = 0; f < run.frameCount && run.running.load(); ++f) {
            run.current = f;
            if (reader) {
                if (!reader->Read(static_cast<int>(f))) {
                    *why = "Frame " + std::to_string(f + 1) + " cannot be read.";
                    out.Abandon();
                    return false;
                }
                const auto v = reader->Header().GetEventValue(ClassOf(it.kind), it.valueIndex);
                out.Write(IntervalStep(it, v && v->state != 0, reader->Header().GetTime(), f + 1 == run.frameCount, state));
            }
            ++processed;
            if (processed.load() % 100 == 0 && notify)
                notify(2);
        }
    }
    if (!out.Commit()) {
        *why = "Cannot write the file \"" + out.GetPath() + "\".";
        return false;
    }
    return true;
}

} // namespace extract
