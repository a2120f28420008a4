/*
 * Turns the event states stored in recorded frames into selectable items, CSV rows and on/off
 * intervals. RecordingEventItems walks the settings and one frame header, and gives an item its
 * view position and its index within a value class or combination table. The worker loops then
 * read frames and ask ItemValue, which looks the value up or computes the combination. An index
 * holds only for the recording it was counted in, so both places that count events must walk them
 * in the same order. Output is committed at the end, or abandoned when a frame cannot be read.
 */
#include "vantor3/extractor/eventexport.h"

#include <cstdarg>
#include <cstdio>

#include "vantor3/core/coreutils.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/processing/eventeval.h"

#include <unordered_map>
#include <unordered_set>

namespace extract {

namespace {

// The attribute lets the compiler check arguments against the format string. It sits on a separate
// declaration because GCC does not accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // vsnprintf stores at most 1023 characters and the ending zero, so one call suits the cells of
    // a single item, not a whole row.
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
    // Class 0 means no frame entry. Source combinations and the Nth-frame pulse end here because
    // their states are computed, not looked up.
    default: return 0;
    }
}

template <class T>
std::vector<T> AllOf(const SettingsRecordSet* set, std::int32_t id)
{
    std::vector<T> out;
    if (!set)
        return out;
    // Records that As<T> cannot read are left out, so a position in the result counts readable
    // records only.
    for (int i = 0; i < set->GetRecordCount(id); ++i)
        if (const SettingsRecord* r = set->GetRecord(id, i))
            if (auto v = r->As<T>())
                out.push_back(std::move(*v));
    return out;
}

// The leading comma belongs to the cell, so callers append cells without a separator.
// RoundToDecimals runs before printf and so settles the third decimal.
std::string Cell3(double value) { return Format(",%.3f", RoundToDecimals(value, 3)); }

// The frame entry of every event of the recording, in event order: {class, index within it},
// class 0 for an event the frames do not carry.
std::vector<std::pair<std::int32_t, int>> EventEntries(const DynHeader& frame, const SettingsRecordSet* settings)
{
    std::vector<std::pair<std::int32_t, int>> entries;
    // One running count per value class, in the slot given by the class id minus kFirstEventId.
    int counts[8] = {};
    for (const EventDefinition& e : RecordedEvents(settings)) {
        std::int32_t id = e.target >= 0 && e.target <= 6 ? ClassOf(static_cast<std::uint8_t>(kZoneEvent + e.target)) : 0;
        int index = 0;
        if (id != 0) {
            // The count advances even when the frame lacks the entry. With zone, sequence, zone
            // events and a frame count of 2 for class 2004, the indexes are 0, 1 and 2, and the
            // third event becomes {0, 2}.
            index = counts[id - DynHeader::kFirstEventId]++;
            if (index >= frame.GetEventCount(id))
                id = 0;
        }
        // An event without an entry still takes a place, because combination operands refer to
        // events by their position in this list.
        entries.emplace_back(id, index);
    }
    return entries;
}

// One combination record as the table holds it. `events` and `count`: the recording's events
// and the number of its combinations; an operand past either end names a deleted element and
// is none, as the processor made it.
template <class R>
SourceCombinationTable::Combination TableEntry(const R& r, const std::vector<std::pair<std::int32_t, int>>& events,
                                               int count)
{
    using Operand = SourceCombinationTable::Operand;
    SourceCombinationTable::Combination c;
    c.name = r.name;
    c.operation = r.operation;
    const int n[2] = {r.ev1N, r.ev2N};
    const int v[2] = {r.ev1ViewN, r.ev2ViewN};
    for (int k = 0; k < 2; ++k) {
        int kind = QVX_EventRefNone;
        // Decided at compile time: a record type with ev1Type names the kind of its operands
        // itself, and one without it leaves the kind to the view number.
        if constexpr (requires { r.ev1Type; }) {
            const int t = k == 0 ? r.ev1Type : r.ev2Type;
            // A type outside these four values is treated as no operand.
            kind = t == QVX_EventRefSource || t == QVX_EventRefGlobalComb || t == QVX_EventRefInput ||
                           t == QVX_EventRefSourceComb
                       ? t
                       : QVX_EventRefNone;
        } else {
            // Without type fields, a view number of 0 or more marks a single event and a negative
            // one marks a nested combination.
            kind = v[k] >= 0 ? QVX_EventRefSource : QVX_EventRefSourceComb;
        }
        // Skipping leaves the operand at kNone, which does not stop the combination from being
        // computed.
        if (kind == QVX_EventRefNone || n[k] < 0)
            continue;
        // The processor's rule: a reference without a view, or with the recording's own, is its own.
        const bool own = v[k] < 0 || v[k] == r.viewN;
        Operand& op = c.operands[k];
        // The operand exists but its state is not in this recording's frames, so the whole
        // combination is given up, unlike the case of a deleted element.
        if (!own || kind == QVX_EventRefGlobalComb || kind == QVX_EventRefInput) {
            c.computable = false;
        } else if (kind == QVX_EventRefSource) {
            if (n[k] >= static_cast<int>(events.size()))
                continue;
            const auto [id, index] = events[static_cast<std::size_t>(n[k])];
            // The event is defined but the frames carry no value for it. Reading it as off would
            // give a wrong state, so the combination is marked instead.
            if (id == 0) {
                c.computable = false;
                continue;
            }
            op.kind = Operand::kEvent;
            op.entryClass = id;
            op.index = index;
        } else if (n[k] < count) {
            // This bound also protects later lookups: the finished list holds exactly `count`
            // entries, so a stored combination index is always inside it. It may point forward to
            // an entry not yet added.
            op.kind = Operand::kCombination;
            op.index = n[k];
        }
    }
    return c;
}

// The processor's pass over a source's combinations: each in index order from depth 0, one
// memo for the frame, a combination met while it is being computed (a cycle) inactive.
struct CombinationPass {
    const DynHeader& frame;
    const SourceCombinationTable& table;
    // Results by combination index. They hold for one frame only, so a new pass is needed for the
    // next frame.
    std::unordered_map<int, bool> memo;
    // The combinations on the current path of nested calls, used to detect a cycle.
    std::unordered_set<int> inProgress;

    bool Active(int index, int depth)
    {
        // The depth test comes before the memo lookup, so a combination past the limit reads
        // inactive even if its state is already known.
        if (index < 0 || index >= static_cast<int>(table.list.size()) || depth > kMaxCombinationDepth)
            return false;
        if (depth == 0)
            inProgress.clear();
        if (const auto done = memo.find(index); done != memo.end())
            return done->second;
        // A failed insert means this combination is already being computed further up. If 0 reads
        // 1 and 1 reads 0, starting at 0 makes the inner read of 0 false, computes 1 from that and
        // then 0 from 1. Both results are kept, so starting at 1 could give other states.
        if (!inProgress.insert(index).second)
            return false;
        const SourceCombinationTable::Combination& c = table.list[static_cast<std::size_t>(index)];
        bool def[2] = {false, false};
        bool val[2] = {false, false};
        for (int k = 0; k < 2; ++k) {
            const SourceCombinationTable::Operand& op = c.operands[k];
            if (op.kind == SourceCombinationTable::Operand::kEvent) {
                // def says that the operand exists and val gives its state. An event whose value
                // is missing from this frame counts as present and inactive.
                def[k] = true;
                const auto v = frame.GetEventValue(op.entryClass, op.index);
                val[k] = v && v->state != 0;
            } else if (op.kind == SourceCombinationTable::Operand::kCombination) {
                def[k] = true;
                val[k] = Active(op.index, depth + 1);
            }
        }
        const bool result = CombineOperands(c.operation, def[0], val[0], def[1], val[1]);
        inProgress.erase(index);
        // Stored only once both operands are done, so a second reader in the same frame gets the
        // finished state.
        memo[index] = result;
        return result;
    }
};

// The value of an item in the frame of its position (a combination: its computed state); `has`
// false when the frame has none for it.
DynEventValue ItemValue(const DynHeader& frame, const EventExportItem& it, bool& has)
{
    DynEventValue value;
    has = false;
    if (it.kind == kSourceCombination) {
        if (it.combinations) {
            // The whole table is run even for one item, since the state of a combination in a
            // cycle depends on which one is reached first.
            const std::vector<std::uint8_t> states = SourceCombinationStates(frame, *it.combinations);
            if (it.valueIndex < states.size()) {
                value.state = states[it.valueIndex];
                has = true;
            }
        }
        return value;
    }
    if (const auto v = frame.GetEventValue(ClassOf(it.kind), it.valueIndex)) {
        value = *v;
        has = true;
    }
    return value;
}

} // namespace

SourceCombinationTable ReadSourceCombinations(const DynHeader& frame, const SettingsRecordSet* settings)
{
    SourceCombinationTable table;
    const auto events = EventEntries(frame, settings);
    // The tag argument only carries the record type to the generic lambda; its value is not used.
    auto take = [&](auto tag, std::int32_t id) {
        using T = decltype(tag);
        // Record 1084 is tried first and 1097 is read only if it gave nothing. The two are never
        // mixed, which keeps operand indexes tied to a single list.
        if (!table.list.empty())
            return;
        const std::vector<T> records = AllOf<T>(settings, id);
        for (const T& r : records)
            table.list.push_back(TableEntry(r, events, static_cast<int>(records.size())));
    };
    take(settings::Rec1084{}, 1084);
    take(settings::Rec1097{}, 1097);
    // A combination that reads one that cannot be computed cannot be computed either.
    for (bool changed = true; changed;) {
        changed = false;
        for (SourceCombinationTable::Combination& c : table.list) {
            if (!c.computable)
                continue;
            for (const SourceCombinationTable::Operand& op : c.operands)
                if (op.kind == SourceCombinationTable::Operand::kCombination &&
                    !table.list[static_cast<std::size_t>(op.index)].computable) {
                    c.computable = false;
                    changed = true;
                }
        }
    }
    return table;
}

std::vector<std::uint8_t> SourceCombinationStates(const DynHeader& frame, const SourceCombinationTable& table)
{
    std::vector<std::uint8_t> states(table.list.size(), 0);
    CombinationPass pass{frame, table, {}, {}};
    for (std::size_t i = 0; i < table.list.size(); ++i) {
        const bool active = pass.Active(static_cast<int>(i), 0);
        // Combinations that cannot be computed still go through the pass and keep their slot, so
        // that indexes match the table; only their reported state is forced to 0.
        states[i] = table.list[i].computable && active ? 1 : 0;
    }
    return states;
}

bool IsNthFrame(std::int32_t frameNumber, std::int32_t interval)
{
    // With an interval of 30, frames 29, 59 and 89 qualify. The interval test comes first to
    // prevent division by zero, and the 64-bit sum keeps the largest frame number from
    // overflowing.
    return interval > 0 && frameNumber >= 0 && (static_cast<std::int64_t>(frameNumber) + 1) % interval == 0;
}

std::vector<EventExportItem> RecordingEventItems(int position, const DynHeader& frame, const SettingsRecordSet* settings)
{
    std::vector<EventExportItem> items;
    if (position == 0) {
        const std::vector<settings::Rec1041> sync = AllOf<settings::Rec1041>(settings, 1041);
        // Only the first sync record counts, and an interval of 0 or less offers no pulse.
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
        // Counted before the check, as in EventEntries, so that a missing entry does not shift the
        // indexes of later events in its class.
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
    // One table is built per recording and shared by its items, which keeps it alive after this
    // function returns.
    auto table = std::make_shared<const SourceCombinationTable>(ReadSourceCombinations(frame, settings));
    for (std::size_t c = 0; c < table->list.size(); ++c) {
        const SourceCombinationTable::Combination& comb = table->list[c];
        if (!comb.computable)
            continue;
        EventExportItem it;
        it.kind = kSourceCombination;
        it.position = position;
        // The index is the place in the full table, not among the offered combinations. If
        // combination 0 is skipped, the first item offered has index 1.
        it.valueIndex = static_cast<std::uint16_t>(c);
        it.name = comb.name;
        it.label = "\"" + comb.name + "\"";
        it.combinations = table;
        items.push_back(std::move(it));
    }
    if (position == 0) {
        for (const std::string& c : RecordedCombinations(settings))
            add(kGlobalCombination, c);
        for (const settings::Rec1086& in : AllOf<settings::Rec1086>(settings, 1086))
            add(kInputEvent, in.name);
    }
    return items;
}

// The number of headings per kind must match the cells EventDataRow writes: two for zone, sequence
// and head-direction-to-zone events, three for speed and the two angle kinds, one for the rest.
std::string EventDataHeader(const std::vector<EventExportItem>& items, const ExtractFacts& facts)
{
    // Without calibration the unit is pixels whatever calibrationUnits holds.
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
        // A position outside the list or without a frame reads as off with empty value cells, so
        // the row keeps its full number of columns.
        const DynHeader* frame = it.position >= 0 && static_cast<std::size_t>(it.position) < frames.size()
                                     ? frames[static_cast<std::size_t>(it.position)]
                                     : nullptr;
        bool has = false;
        const DynEventValue value = frame ? ItemValue(*frame, it, has) : DynEventValue{};
        row += Format(",%d", has && value.state != 0 ? 1 : 0);
        switch (it.kind) {
        case kZoneEvent:
        case kSequenceEvent:
        case kHeadDirectionToZoneEvent:
            row += ",";  // the track length: not carried by the frames
            break;
        case kSpeedEvent: {
            row += ",";
            // The cell stays empty when the frame has no value, or when a calibrated recording's
            // version has no known scaling and the number could not be matched to the heading's
            // unit.
            if (!has || (facts.calibrated && !scaling.known)) {
                row += ",";
                break;
            }
            double speed = value.second;
            // A stored 12.5 at 0.1 units per pixel becomes 1.25, and an active event's cells read
            // ",1,,1.250". Negative values are passed on unscaled.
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

// Called once per frame in time order with the same state object. An event on at 1.0 and 1.1 and
// off at 1.2 yields its name, 1.000000 and 1.100000 on one line, built over two calls.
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
        // No later call would close the interval, so it ends here. An event on only in the last
        // frame gets equal start and end times.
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

// Writes rows only; the heading line must come from the same items in the same order. `why` must
// not be null, as it is set without a check.
bool WriteEventData(std::vector<ExtractFrameReader*>& readers, QVX_CsvFile& out, const std::vector<EventExportItem>& items,
                    const ExtractFacts& facts, ExtractRun& run, const std::function<void(int)>& notify, std::string* why)
{
    // One row per frame of the behaviour recording (position 0). Every other recording keeps
    // its own frames: its columns show its latest frame at or before the behaviour frame's
    // time, so a source at half the rate neither cuts the rows short nor runs ahead.
    struct Follower {
        // A copy, because reading ahead replaces the header held by the reader while this frame is
        // still being shown.
        DynHeader shown;
        int index = -1;        // frame held in `shown`, -1 none yet
        bool pending = false;  // the reader holds frame index + 1, not due yet
    };
    std::vector<Follower> followers(readers.size());
    ExtractFrameReader* behaviour = readers.empty() ? nullptr : readers[0];
    // The number reported is that of the behaviour frame being written, even if another view's
    // frame failed.
    auto fail = [&](std::uint32_t f, std::size_t p) {
        *why = "Frame " + std::to_string(f + 1) + " of view " + std::to_string(p + 1) + " cannot be read.";
        out.Abandon();
        return false;
    };
    for (std::uint32_t f = 0; f < run.frameCount && run.running.load(); ++f) {
        run.current = f;
        if (behaviour && !behaviour->Read(static_cast<int>(f)))
            return fail(f, 0);
        // With no behaviour reader the time stays 0, so the other recordings do not advance past
        // frames stamped 0.
        const double now = behaviour ? behaviour->Header().GetTime() : 0.0;
        std::vector<const DynHeader*> frames(readers.size(), nullptr);
        if (behaviour)
            frames[0] = &behaviour->Header();
        for (std::size_t p = 1; p < readers.size(); ++p) {
            ExtractFrameReader* r = readers[p];
            if (!r)
                continue;
            Follower& fo = followers[p];
            const int count = r->FrameCount();
            // The first frame is taken without a time check, so it is shown from the first row on
            // even if it starts later.
            if (fo.index < 0 && count > 0) {
                if (!r->Read(0))
                    return fail(f, p);
                fo.shown = r->Header();
                fo.index = 0;
            }
            while (fo.index >= 0 && fo.index + 1 < count) {
                // With behaviour frames at 0, 0.033 and 0.066 and a follower at 0 and 0.066, the
                // second follower frame is read during row one, waits through row two and is shown
                // in row three. The flag saves reading it again for each row.
                if (!fo.pending) {
                    if (!r->Read(fo.index + 1))
                        return fail(f, p);
                    fo.pending = true;
                }
                // A frame stamped up to a microsecond after the behaviour frame counts as due.
                if (r->Header().GetTime() > now + 1e-6)
                    break;
                fo.shown = r->Header();
                ++fo.index;
                fo.pending = false;
            }
            if (fo.index >= 0)
                frames[p] = &fo.shown;
        }
        out.Write(EventDataRow(frames, items, facts));
        if ((f + 1) % 100 == 0 && notify)
            notify(1);
    }
    if (!out.Commit()) {
        *why = "Cannot write the file \"" + out.GetPath() + "\".";
        return false;
    }
    return true;
}

// Items form the outer loop, so an event's intervals stand together in the file and a recording is
// read again from frame 0 for each of its items.
bool WriteEventIntervals(std::vector<ExtractFrameReader*>& readers, QVX_CsvFile& out,
                         const std::vector<EventExportItem>& items, ExtractRun& run, std::atomic<std::uint64_t>& processed,
                         const std::function<void(int)>& notify, std::string* why)
{
    for (const EventExportItem& it : items) {
        // A fresh state per item keeps an interval from carrying over into the next event.
        IntervalState state;
        ExtractFrameReader* reader =
            it.position >= 0 && static_cast<std::size_t>(it.position) < readers.size() ? readers[static_cast<std::size_t>(it.position)] : nullptr;
        // Each event over the frames of its own recording.
        const std::uint32_t frames = reader ? static_cast<std::uint32_t>(std::max(0, reader->FrameCount())) : 0;
        for (std::uint32_t f = 0; f < frames && run.running.load(); ++f) {
            run.current = f;
            if (reader) {
                if (!reader->Read(static_cast<int>(f))) {
                    *why = "Frame " + std::to_string(f + 1) + " cannot be read.";
                    out.Abandon();
                    return false;
                }
                bool has = false;
                const DynEventValue v = ItemValue(reader->Header(), it, has);
                out.Write(IntervalStep(it, has && v.state != 0, reader->Header().GetTime(), f + 1 == frames, state));
            }
            // Counts on across items, so from 0 two items of 150 frames each end at 300 and notify
            // at 100, 200 and 300.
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
