/*
 * Turns the per-frame values of a recorded file into a list of extractable items and into rows of
 * text. Settings records and the frame layout decide the items, and those items steer both
 * CsvHeader and CsvRow, whose switches over the item kind must stay in step so that rows and
 * header have the same columns. ExtractFrameReader loads one frame at a time into a single
 * DynHeader, which the row functions read before the next Read overwrites it. WriteRows runs that
 * loop for both exports and needs an opened reader and output, a frame count and a run already
 * switched on.
 */
#include "vantor3/extractor/extractdata.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "vantor3/core/coreutils.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/recording/avireader.h"

namespace extract {

using settings::Rec1004;
using settings::Rec1016;
using settings::Rec1018;
using settings::Rec1101;

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // vsnprintf ends the text within this buffer, so a longer result is cut to 511 characters.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The frame entry id and the entry group of a tracking event target (0 zone, 1 sequence,
// 2 speed, 3 head direction, 4 angle, 5 head direction to zone); 0 for the others.
std::int32_t EntryIdOfTarget(int target)
{
    switch (target) {
    case 0:
    case 1: return 2004;
    case 2: return 2005;
    case 3:
    case 4: return 2006;
    case 5: return 2008;
    default: return 0;
    }
}

constexpr std::int32_t kCombinationEntry = 2007;

const char* EventWord(int target)
{
    switch (target) {
    case 0: return "Zone Event";
    case 1: return "Sequence Event";
    case 2: return "Speed Event";
    case 3: return "Head Direction Event";
    case 4: return "Angle Event";
    default: return "Head Direction to Zone Event";
    }
}

// The same grouping as EntryIdOfTarget, keyed by item kind. AvailableItems counts an event's entry
// with one and CsvRow looks it up with the other, so a change to either must be made in both.
std::int32_t EntryIdOfKind(std::uint8_t kind)
{
    switch (kind) {
    case kZoneEvent:
    case kSequenceEvent: return 2004;
    case kSpeedEvent: return 2005;
    case kHeadDirectionEvent:
    case kAngleEvent: return 2006;
    case kHeadDirectionToZoneEvent: return 2008;
    case kCombination: return kCombinationEntry;
    default: return 0;
    }
}

const char* Unit(const ExtractFacts& f)
{
    if (!f.calibrated)
        return "pix";
    return f.calibrationUnits == 0 ? "cm" : "inches";
}

// The active LEDs or markers of the file's tracker record; a file without the record counts
// every pair its frames carry.
int ActiveCount(const std::vector<bool>& flags, int pairs)
{
    if (flags.empty())
        return pairs;
    // This is a count and not a mask: flags 1, 0, 1 give 2, so coordinate items 0 and 1 are filled
    // and item 2 stays empty.
    int n = 0;
    for (bool b : flags)
        n += b ? 1 : 0;
    return n;
}

// Decodes the records of one id in record order. A null set gives an empty list, so callers can
// pass on a recording without settings; a record that does not decode as T is left out.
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

// A floating cell: the value rounded to the row's decimals, written with them.
void Number(std::string& row, double value, int decimals)
{
    row += Format(decimals == 3 ? ",%.3f" : ",%.2f", RoundToDecimals(value, decimals));
}

unsigned DvtCoordinate(float value, float factor)
{
    // The cast drops the fraction. With a frame 640 wide the factor is 1023 / 639, so x = 320
    // becomes 512.3 and is written as 512.
    const float scaled = value * factor;
    // A position not found is stored negative; DVT coordinates are unsigned.
    return scaled > 0.0f ? static_cast<unsigned>(scaled) : 0u;
}

} // namespace

void ReadFileFacts(const SettingsRecordSet* settings, ExtractFacts& facts)
{
    if (!settings)
        return;
    // Record 1101 is tried where there is not exactly one record 1004. With neither present
    // exactly once, the view number keeps the value it had, -1 by default.
    if (settings->GetRecordCount(1004) == 1) {
        if (auto r = settings->GetRecord(1004, 0)->As<Rec1004>())
            facts.recordingView = r->viewNum;
    } else if (settings->GetRecordCount(1101) == 1) {
        if (auto r = settings->GetRecord(1101, 0)->As<Rec1101>())
            facts.recordingView = r->viewNum;
    }
    if (settings->GetRecordCount(1016) >= 1)
        if (auto r = settings->GetRecord(1016, 0)->As<Rec1016>()) {
            // Cleared first, so that a second call replaces the flags instead of appending to
            // them.
            facts.activeLeds.clear();
            for (std::uint8_t a : r->active)
                facts.activeLeds.push_back(a != 0);
        }
    if (settings->GetRecordCount(1018) >= 1)
        if (auto r = settings->GetRecord(1018, 0)->As<Rec1018>()) {
            facts.activeMarkers.clear();
            for (std::uint8_t a : r->active)
                facts.activeMarkers.push_back(a != 0);
        }
}

std::vector<EventDefinition> RecordedEvents(const SettingsRecordSet* settings)
{
    std::vector<EventDefinition> out;
    // The tag is there to name the record type. Once one form has given events the later calls
    // return at once, so definitions of different forms are never mixed.
    auto take = [&](auto tag, std::int32_t id) {
        using T = decltype(tag);
        if (!out.empty())
            return;
        for (const T& r : AllOf<T>(settings, id))
            out.push_back({r.name, r.target});
    };
    take(settings::Rec1107{}, 1107);
    take(settings::Rec1103{}, 1103);
    take(settings::Rec1083{}, 1083);
    take(settings::Rec1078{}, 1078);
    take(settings::Rec1054{}, 1054);
    take(settings::Rec1031{}, 1031);
    return out;
}

std::vector<std::string> RecordedCombinations(const SettingsRecordSet* settings)
{
    std::vector<std::string> out;
    for (const settings::Rec1098& r : AllOf<settings::Rec1098>(settings, 1098))
        out.push_back(r.name);
    if (out.empty())
        for (const settings::Rec1035& r : AllOf<settings::Rec1035>(settings, 1035))
            out.push_back(r.name);
    return out;
}

std::vector<ExtractItem> AvailableItems(const DynHeader& frame, const SettingsRecordSet* settings,
                                        const ExtractFacts& facts, int view)
{
    std::vector<ExtractItem> items;
    // The default view -2 stands for the view passed in; -1 could not serve, being the real view
    // of a global combination.
    auto add = [&](std::uint8_t kind, std::string label, int number = 0, int entry = 0, std::string name = {},
                   int itemView = -2) {
        ExtractItem it;
        it.kind = kind;
        it.view = itemView == -2 ? view : itemView;
        it.number = static_cast<std::uint16_t>(number);
        it.entryIndex = static_cast<std::uint16_t>(entry);
        it.name = std::move(name);
        it.label = std::move(label);
        items.push_back(std::move(it));
    };
    add(kTimestamp, "Timestamp");
    add(kFrameNumber, "Frame Number");
    const int pairs = frame.PositionCount();
    switch (facts.trackingMode) {
    case 1:
        if (pairs >= 1)
            add(kCentreOfGravity, "Center of Gravity");
        if (frame.Count3000() >= 1)
            add(kMotionMeasure, "Motion Measure");
        break;
    case 2:
        for (int n = 1; n <= pairs; ++n)
            add(kLedCoords, Format("LED %d Coords", n), n - 1);
        break;
    case 3:
    case 4:
        for (int n = 1; n <= pairs; ++n)
            add(kMarkerCoords, Format("Marker %d Coords", n), n - 1);
        break;
    default:
        break;
    }
    // Tracking events, each with its entry among the frame entries of its group; an event whose
    // group the frames do not carry (a file recorded without it) is not offered.
    const int r = facts.recordingView >= 0 ? facts.recordingView : view;
    int perGroup[8] = {};
    const std::vector<EventDefinition> events = RecordedEvents(settings);
    for (std::size_t e = 0; e < events.size(); ++e) {
        const int target = events[e].target;
        const std::int32_t id = EntryIdOfTarget(target);
        if (id == 0)
            continue;
        // Counted before the check below, so an event takes its place in the group even when it is
        // not offered. With a zone, a speed and a sequence event in that order, the entries are 0
        // of 2004, 0 of 2005 and 1 of 2004.
        const int entry = perGroup[id - DynHeader::kFirstEventId]++;
        if (entry >= frame.GetEventCount(id))
            continue;
        const std::string& name = events[e].name;
        // Targets 0 to 5 follow the order of the event kinds 7 to 12, so the sum gives the kind:
        // target 2 gives 9, kSpeedEvent. The enum must keep that order.
        add(static_cast<std::uint8_t>(kZoneEvent + target),
            name.empty() ? Format("EV%d.%d, %s", r + 1, static_cast<int>(e) + 1, EventWord(target))
                         : Format("EV%d.%d \"%s\", %s", r + 1, static_cast<int>(e) + 1, name.c_str(), EventWord(target)),
            static_cast<int>(e), entry, name);
    }
    // Global event combinations.
    const std::vector<std::string> combinations = RecordedCombinations(settings);
    // Names beyond the entries the frames hold are dropped. Number and entry are the same index,
    // since combinations have a group to themselves.
    for (std::size_t c = 0; c < combinations.size() && static_cast<int>(c) < frame.GetEventCount(kCombinationEntry); ++c)
        add(kCombination, Format("EC%d \"%s\", Event Comb", static_cast<int>(c) + 1, combinations[c].c_str()),
            static_cast<int>(c), static_cast<int>(c), combinations[c], -1);
    return items;
}

std::string CsvHeader(const std::vector<ExtractItem>& items, const ExtractFacts& facts)
{
    const char* u = Unit(facts);
    std::string h = "#";
    for (const ExtractItem& it : items) {
        // Coordinate columns put the number before the view, events the view before the number:
        // number 2 in view 0 gives X3.1 for an LED and EV1.3 for a zone event.
        const int p = it.number + 1;
        const int s = it.view + 1;
        switch (it.kind) {
        case kTimestamp: h += ",Timestamp"; break;
        case kFrameNumber: h += ",Frame_Number"; break;
        case kLedCoords:
        case kMarkerCoords: h += Format(",X%d.%d_%s,Y%d.%d_%s", p, s, u, p, s, u); break;
        case kCentreOfGravity: h += Format(",X_%s,Y_%s", u, u); break;
        case kMotionMeasure: h += ",MM"; break;
        case kZoneEvent:
        case kSequenceEvent:
        case kHeadDirectionToZoneEvent: h += Format(",EV%d.%d,EV%d.%d_Track_Length_%s", s, p, s, p, u); break;
        case kSpeedEvent: h += Format(",EV%d.%d,EV%d.%d_Track_Length_%s,EV%d.%d_Speed_%s/s", s, p, s, p, u, s, p, u); break;
        case kHeadDirectionEvent:
        case kAngleEvent: h += Format(",EV%d.%d,EV%d.%d_Track_Length_%s,EV%d.%d_Angle", s, p, s, p, u, s, p); break;
        case kCombination: h += Format(",EC%d", p); break;
        default: break;
        }
    }
    return h + "\n";
}

EventScaling ScalingFor(const std::int32_t v[4])
{
    EventScaling s;
    if (v[0] >= 4) {
        s.length = s.speed = true;
    } else if (v[0] == 3 && v[1] >= 0 && v[2] >= 0) {
        s.length = v[3] >= 4;
        s.speed = v[3] >= 2;
    } else {
        s.known = false;
    }
    return s;
}

std::string CsvRow(std::uint32_t i, const DynHeader& frame, const std::vector<ExtractItem>& items,
                   const ExtractFacts& facts, int decimals)
{
    // Without calibration the factors are 1 and coordinates stay in pixels, as the header's unit
    // says. With 0.05 units per pixel a stored x of 320 is written as 16.00.
    const double uppX = facts.calibrated ? facts.unitsPerPixelX : 1.0;
    const double uppY = facts.calibrated ? facts.unitsPerPixelY : 1.0;
    const EventScaling scaling = ScalingFor(facts.version);
    // Without calibration every value is written as stored; with it, only when the format
    // version says how the recording stored it.
    const bool eventValuesKnown = !facts.calibrated || scaling.known;
    std::string row = Format("%u", i + 1);
    auto pair = [&](int n) {
        const auto p = frame.GetCoordinatePair(n);
        // A missing pair still writes its two commas; otherwise the later cells of the row would
        // slide under the wrong columns.
        if (!p) {
            row += ",,";
            return;
        }
        Number(row, p->x * uppX, decimals);
        Number(row, p->y * uppY, decimals);
    };
    for (const ExtractItem& it : items) {
        switch (it.kind) {
        case kTimestamp: row += Format(",%f", frame.GetTime()); break;
        case kFrameNumber: row += Format(",%u", static_cast<unsigned>(frame.GetFrameNumber())); break;
        case kLedCoords:
        case kMarkerCoords: {
            const int active = ActiveCount(it.kind == kLedCoords ? facts.activeLeds : facts.activeMarkers, frame.PositionCount());
            if (it.number < active)
                pair(it.number);
            else
                row += ",,";
            break;
        }
        case kCentreOfGravity: pair(0); break;
        case kMotionMeasure: row += Format(",%d", static_cast<int>(frame.GetMotionMeasure())); break;
        case kZoneEvent:
        case kSequenceEvent:
        case kHeadDirectionToZoneEvent:
        case kSpeedEvent:
        case kHeadDirectionEvent:
        case kAngleEvent: {
            // The kind gives the group and entryIndex the place within it. An entry the frame
            // lacks is written as state 0.
            const auto v = frame.GetEventValue(EntryIdOfKind(it.kind), it.entryIndex);
            row += Format(",%d", v ? static_cast<int>(v->state) : 0);
            row += ",";  // the track length: not carried by the frames
            if (it.kind == kSpeedEvent || it.kind == kHeadDirectionEvent || it.kind == kAngleEvent) {
                // A calibrated recording of an unknown format version leaves this cell empty for
                // angles as well as speeds; the comma keeps the column.
                if (!v || !eventValuesKnown) {
                    row += ",";
                    break;
                }
                // With state 1, a stored speed of 20 and a mean factor of 0.05, the three cells
                // are 1, an empty one and 1.00. Where scaling.speed is false the stored speed is
                // written unchanged.
                double value = v->second;
                // Negative speeds mean "no speed known" and keep their value; angles never scale.
                // A recorded speed has no direction left: it takes the mean of the two factors.
                if (it.kind == kSpeedEvent && facts.calibrated && scaling.speed && value >= 0.0)
                    value *= facts.unitsPerPixel;
                Number(row, value, decimals);
            }
            break;
        }
        case kCombination: {
            const auto v = frame.GetEventValue(kCombinationEntry, it.entryIndex);
            row += Format(",%d", v ? static_cast<int>(v->state) : 0);
            break;
        }
        default: break;
        }
    }
    return row + "\n";
}

std::string DvtRow(std::uint32_t i, const DynHeader& frame, const ExtractFacts& facts)
{
    std::string row = Format("%u,%f", i + 1, frame.GetTime());
    // One factor, taken from the width, serves both axes, so the picture keeps its proportions: in
    // a frame of 640 by 480 the largest y, 479, gives 766 and not 1023. A width of 0 or 1 would
    // make the divisor negative or zero and gets the factor 1.
    const float factor = facts.frameWidth > 1 ? 1023.0f / static_cast<float>(facts.frameWidth - 1) : 1.0f;
    auto pair = [&](int n) {
        const auto p = frame.GetCoordinatePair(n);
        const settings::PointF q = p ? *p : settings::PointF{};
        row += Format(",%u,%u", DvtCoordinate(q.x, factor), DvtCoordinate(q.y, factor));
    };
    switch (facts.trackingMode) {
    case 1:
        if (frame.PositionCount() >= 1)
            pair(0);
        if (frame.Count3000() >= 1)
            row += Format(",%d", static_cast<int>(frame.GetMotionMeasure()));
        break;
    case 2:
    case 3:
    case 4: {
        const std::vector<bool>& active = facts.trackingMode == 2 ? facts.activeLeds : facts.activeMarkers;
        const int count = ActiveCount(active, frame.PositionCount());
        for (int next = 0; next < count; ++next)
            pair(next);
        break;
    }
    default:
        break;
    }
    return row + "\n";
}

// ---- the reader -------------------------------------------------------------------------------

ExtractFrameReader::ExtractFrameReader() = default;
// Defined here, where CAviReader is a complete type: the header just declares it, and unique_ptr
// needs the full type to destroy it.
ExtractFrameReader::~ExtractFrameReader() = default;

bool ExtractFrameReader::Open(const std::string& path, std::string* why)
{
    m_reader = std::make_unique<CAviReader>();
    m_reader->Open(path);
    if (!m_reader->IsOpenedOk() || !m_reader->IsOwnRecording()) {
        *why = "The file \"" + path + "\" cannot be read.";
        return false;
    }
    const std::int32_t size = m_reader->GetDescriptionSize();
    m_header.Reset();
    if (size <= 0 || m_reader->GetDescriptionData() == nullptr ||
        !m_header.DecodeDynHeader(std::span<const std::uint8_t>(m_reader->GetDescriptionData(), static_cast<size_t>(size)))) {
        *why = "The file \"" + path + "\" carries no readable frame values.";
        return false;
    }
    m_header.MakeBuffers4DynValues();
    // Room for a frame block well above the layout's size; a larger chunk is damaged.
    m_data.assign(std::max<std::size_t>(m_header.BlockSize() * 2, 4096), 0);
    m_block.assign(m_header.BlockSize(), 0);
    // No frame has the index -1, so the first read goes through the index.
    m_next = -1;
    return true;
}

int ExtractFrameReader::FrameCount() const { return m_reader ? m_reader->GetFrameCount() : 0; }

bool ExtractFrameReader::Read(int i)
{
    if (!m_reader)
        return false;
    std::int32_t size = 0;
    const int capacity = static_cast<int>(m_data.size());
    // The frame after the last one read is taken in sequence; any other, also after a jump, is
    // looked up by its number.
    const int result = i == m_next ? m_reader->ReadNextFrameData(m_data.data(), capacity, &size)
                                   : m_reader->ReadFrameData(m_data.data(), capacity, &size, i);
    if (result != CAviReader::kReadOk)
        return false;
    m_next = i + 1;
    // A short block (a damaged chunk) gives zeros for the values it lacks, never stale ones.
    std::fill(m_block.begin(), m_block.end(), 0);
    // The size is held between 0 and the block length: for a block of 100 bytes, a chunk of 60
    // leaves 40 zeros, one of 120 loses its last 20, and a negative size copies nothing.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(size, 0)), m_block.size());
    std::copy_n(m_data.begin(), n, m_block.begin());
    return m_header.LoadValues(m_block);
}

// ---- the worker loops -------------------------------------------------------------------------

namespace {

bool WriteRows(ExtractFrameReader& reader, QVX_CsvFile& out, ExtractRun& run, const std::function<void(int)>& notify,
               std::string* why, const std::function<std::string(std::uint32_t)>& rowOf)
{
    // The flag is polled before each frame, so a stop takes effect between rows and never leaves
    // half a row. The loop then goes on to Commit just as after the last frame, which is how a
    // stopped run keeps its rows.
    for (std::uint32_t i = 0; i < run.frameCount && run.running.load(); ++i) {
        run.current = i;
        if (!reader.Read(static_cast<int>(i))) {
            *why = "Frame " + std::to_string(i + 1) + " cannot be read.";
            // A run that fails part-way is dropped whole, unlike one that is stopped.
            out.Abandon();
            return false;
        }
        out.Write(rowOf(i));
        // With 250 frames this notifies after rows 100 and 200. The end is not reported here, so
        // the caller has to signal it.
        if ((i + 1) % 100 == 0 && notify)
            notify(1);
    }
    if (!out.Commit()) {
        *why = "Cannot write the file \"" + out.GetPath() + "\".";
        return false;
    }
    return true;
}

} // namespace

bool WriteDataRows(ExtractFrameReader& reader, QVX_CsvFile& out, const std::vector<ExtractItem>& items,
                   const ExtractFacts& facts, ExtractRun& run, const std::function<void(int)>& notify, std::string* why)
{
    // WriteRows calls this after Read has filled the header. The precision is loaded for each row,
    // since the dialog's thread may change it meanwhile; anything but 3 counts as 2.
    return WriteRows(reader, out, run, notify, why, [&](std::uint32_t i) {
        return CsvRow(i, reader.Header(), items, facts, run.decimals.load() == 3 ? 3 : 2);
    });
}

bool WriteDvtRows(ExtractFrameReader& reader, QVX_CsvFile& out, const ExtractFacts& facts, ExtractRun& run,
                  const std::function<void(int)>& notify, std::string* why)
{
    // DVT rows need neither items nor a precision: the tracking mode decides their cells, and
    // coordinates are whole numbers.
    return WriteRows(reader, out, run, notify, why, [&](std::uint32_t i) { return DvtRow(i, reader.Header(), facts); });
}

} // namespace extract
