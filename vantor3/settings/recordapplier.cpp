/*
 * Puts the records of a loaded settings set into the live objects: source processors, global event
 * lists, drawing settings and the 3D calibration engine. Records that belong to other owners are
 * handed to the target in the options. ApplySourceRecords drives the work for one view: the view
 * record is checked first, then arena, zones, fibers, sequences and events follow, because later
 * steps use counts and objects that earlier ones left behind. Member fields carry those counts
 * between the steps. Numbers read from the file are bounded by the records held or by the size of
 * the receiving table where they drive loops.
 */
#include "vantor3/settings/recordapplier.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/core/plausible.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

using namespace settings;

namespace {

// A record colour of pure black is held as red 1: black marks an empty pixel of the drawing
// layers.
QVX_ZoneColor ZoneColour(const Rgb& c)
{
    Rgb v = c;
    if (v.r == 0 && v.g == 0 && v.b == 0)
        v.r = 1;
    // The members are passed blue first: red 10, green 20, blue 30 becomes {30, 20, 10, 255}, and
    // pure black becomes {0, 0, 1, 255}.
    return QVX_ZoneColor{v.b, v.g, v.r, 255};
}

// Seconds of a zone threshold as frames at the view's rate, at most 999.
int SecondsToFrames(float seconds, int fps)
{
    // Part frames are dropped: 0.5 s at 25 frames per second is 12.5, which gives 12.
    const double frames = std::floor(static_cast<double>(seconds) * fps);
    // Written as a negation so that NaN also gives 0. The limits are tested before the cast
    // because converting a double that int cannot hold is undefined.
    if (!(frames > 0))
        return 0;
    return frames > 999 ? 999 : static_cast<int>(frames);
}

bool Sane(float v) { return plausible::Coordinate(v); }

// The stored frame rate when a source could run at it, else 0 (none) with a log line.
int RecordedFrameRate(int id, int fps)
{
    // Zero and negative rates pass through without a log line; the callers act only on a rate
    // above 0.
    if (fps > 0 && !plausible::FrameRate(fps)) {
        SettingsRecordApplier::LogRefusedValue(id, "the frame rate " + std::to_string(fps));
        return 0;
    }
    return fps;
}

// Builds a 3 x 3 matrix from nine values stored row by row: value 5 lands in row 1, column 2. The
// values are copied because the record they come from is a temporary of the caller.
cv::Mat Matrix3(const double* v)
{
    cv::Mat m(3, 3, CV_64F);
    for (int i = 0; i < 9; ++i)
        m.at<double>(i / 3, i % 3) = v[i];
    return m;
}

}  // namespace

// Gives the stored number when it is plausible, else the element's zero-based place. Callers that
// have already added the element pass the count minus one as its place.
int SettingsRecordApplier::RecordedNumber(int id, const char* what, int index, int position)
{
    if (plausible::Index(index))
        return index;
    // The element keeps its place in its list as its number (as in the text settings file): a
    // number beyond any count would overflow in its label and be written back into recordings.
    LogRefusedValue(id, std::string("the ") + what + " " + std::to_string(index));
    return position;
}

void SettingsRecordApplier::LogRefusedValue(int id, const std::string& what)
{
    NorvLog& log = TheNorvLog();
    // The location logged is this function and not the caller, so the record id and the text must
    // tell which value was refused.
    log.SetLocation(__FILE__, __LINE__, 0);
    log.Log("Recorded settings damaged: record %d: %s is out of range; the value is not applied", id, what.c_str());
}

// Returns the state carried between the steps to its start. ApplySourceRecords does not call this
// itself, so a frame size taken for one view stays for the next until a plausible 1039 record
// replaces it.
void SettingsRecordApplier::Reset()
{
    m_numberOfSources = 0;
    m_currentView = 0;
    m_arenaShapeCount = m_arenaZoneCount = m_zoneShapeCount = 0;
    m_sequenceCount = m_eventCount = 0;
    m_frameWidth = 640;
    m_frameHeight = 480;
}

// Reads a record that must occur exactly once: none or a duplicate gives nullopt, as does a
// payload that As cannot read. Callers then leave their values as they are.
template <class T> std::optional<T> SettingsRecordApplier::Single(const SettingsRecordSet& set)
{
    if (set.GetRecordCount(T::kId) != 1)
        return std::nullopt;
    return set.GetRecord(T::kId, 0)->template As<T>();
}

// Without exactly one readable record 1000 nothing changes, trackingMode included.
void SettingsRecordApplier::ApplyCommonSettings(const SettingsRecordSet& set, int& trackingMode)
{
    std::optional<Rec1000> r = Single<Rec1000>(set);
    if (!r)
        return;
    const int maxSources = std::min(m_options.systemSources, kMaxVideoSources);
    // The loops below run to this count, so it is cut to the sources of the system: 4 recorded on
    // a system with 2 gives 2.
    m_numberOfSources = std::clamp(r->numberOfSources, 0, maxSources);
    int fps = RecordedFrameRate(1000, r->cameraFramerate);
    if (fps > 0) {
        // A recorded 60 with a camera maximum of 30 is set as 30; a maximum of 0 means no cap.
        if (m_options.cameraMaxFrameRate > 0)
            fps = std::min(fps, m_options.cameraMaxFrameRate);
        for (int i = 0; i < m_numberOfSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i))
                p->SetFrameRate(fps);
    }
    // A speed outside 0 to 5 is not passed on, and no log line is written for it.
    if (r->filePlaySpeed >= 0 && r->filePlaySpeed <= 5 && m_options.target)
        for (int i = 0; i < m_numberOfSources; ++i)
            m_options.target->SetFilePlaySpeed(i, r->filePlaySpeed);
    // A mode outside 1 to 4 becomes 0. With no sources the caller's mode is left alone.
    if (m_numberOfSources > 0)
        trackingMode = r->trackingMode >= 1 && r->trackingMode <= 4 ? r->trackingMode : 0;
}

void SettingsRecordApplier::ApplyEventSettings(const SettingsRecordSet& set)
{
    // The lock is held from the read of the options to their write back, so a change made under
    // the same lock in between cannot be lost. Starting from the current options keeps the fields
    // that the record does not carry.
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    QVX_EventGlobal options = lists.GetEventOptions();
    // Record 1075 takes precedence over 1092, and the first of several is used. If it cannot be
    // read, the options stay as they are and 1092 is not tried.
    if (set.GetRecordCount(1075) > 0) {
        std::optional<Rec1075> r = set.GetRecord(1075, 0)->As<Rec1075>();
        if (!r)
            return;
        // This record carries only the one flag; the interrupt flag and the wait time keep their
        // present values.
        options.computeWhenArmed = r->computeEventsWhenArmed ? 1 : 0;
    } else if (set.GetRecordCount(1092) > 0) {
        std::optional<Rec1092> r = set.GetRecord(1092, 0)->As<Rec1092>();
        if (!r)
            return;
        options.computeWhenArmed = r->computeEventsWhenArmed ? 1 : 0;
        options.interruptOnDisappear = r->interruptEventsIfObjectDisappears ? 1 : 0;
        options.maxWaitTime = static_cast<double>(r->maxWaitTimeBeforeInterrupting);
    } else {
        return;
    }
    lists.SetEventOptions(options);
}

// Hands on each record of the given ids, in the order of the list and, within an id, in the order
// of the set. Unlike Single, duplicates are all passed on.
void SettingsRecordApplier::Forward(int view, const SettingsRecordSet& set, std::initializer_list<int32_t> ids)
{
    if (!m_options.target)
        return;
    for (int32_t id : ids)
        for (int i = 0; i < set.GetRecordCount(id); ++i)
            m_options.target->Apply(view, *set.GetRecord(id, i));
}

// Returns 0 when the view's settings were applied, 1 when the records belong to another view and 2
// when no usable view record exists. On 1 or 2 the source-wide records have already been forwarded
// and the frame size taken; the steps after the check are left out.
int SettingsRecordApplier::ApplySourceRecords(int view, const SettingsRecordSet& set)
{
    // Source-wide steps before the view check: compression, start/stop conditions, LED
    // currents, experiment settings, speed window go to their owners.
    Forward(view, set, {1001, 1093, 1082, 1085, 1106, 1003, 1037});
    if (std::optional<Rec1039> r = Single<Rec1039>(set)) {
        if (plausible::FrameSize(r->frameW, r->frameH)) {
            m_frameWidth = r->frameW;
            m_frameHeight = r->frameH;
        } else {
            // No frame has this size: the size before it is kept.
            LogRefusedValue(1039, "the frame size " + std::to_string(r->frameW) + " x " + std::to_string(r->frameH));
        }
    }
    // Has to run before the arena, zones and sequences: it resets the arena, sets the transparency
    // that new zones copy and stores the sequence count that ApplyZoneSequences loops over.
    const int check = ApplyViewInfo(view, set);
    if (check != 0)
        return check;
    // Cameras, file adjustments, recording overlays, sync outputs, scale calibration, trackers
    // and connections, tracking visualisation.
    Forward(view, set, {1079, 1081, 1108});
    ApplyFileSettings(view, set);
    Forward(view, set, {1008, 1009, 1109, 1110, 1041, 1010, 1011, 1012, 1087});
    ApplyTrackerSettings(view, set);
    ApplyArenaAndZones(view, set);
    // Fibers come after the zones because ApplyZone adds a fiber for each static zone of a
    // photometry source, and ApplyFibers skips indices at or above the fiber count.
    ApplyFibers(view, set);
    // The photometry display and LED schedule: the first record of each.
    for (int32_t id : {1102, 1111})
        if (m_options.target && set.GetRecordCount(id) > 0)
            m_options.target->Apply(view, *set.GetRecord(id, 0));
    ApplyZoneSequences(view, set);
    ApplyTrackingEvents(view, set);
    ApplyEventCombinations(view, set);
    return 0;
}

void SettingsRecordApplier::ApplyFileSettings(int view, const SettingsRecordSet& set)
{
    // Brightness and contrast of the played file, by the version that recorded them: 3.0.0.0
    // stored them as the bytes they are; later versions record them times ten for the file
    // only and play their own recordings at the neutral 1.0; older versions leave them.
    std::optional<Rec1008> r = Single<Rec1008>(set);
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!r || !p)
        return;
    const auto& v = m_options.recordingVersion;
    float brightness = 0, contrast = 0;
    if (v == std::array<int, 4>{3, 0, 0, 0}) {
        brightness = static_cast<float>(r->brightness);
        contrast = static_cast<float>(r->contrast);
    } else if (v[0] > 3 || (v[0] == 3 && v[1] >= 0 && v[2] >= 0 && v[3] > 0)) {
        brightness = contrast = 1.0f;
    } else {
        return;
    }
    // Both values are set under one hold of the lock, so no other holder sees the new brightness
    // with the old contrast.
    QVX_ProcessorLock lock(*p);
    p->SetBrightness(brightness);
    p->SetContrast(contrast);
}

// Decides whether the records fit the view without changing anything. A single readable 1004 is
// preferred and 1101 is the fallback; with neither the result is 2, and with a view number that
// does not fit it is 1.
int SettingsRecordApplier::CheckViewInfo(int view, const SettingsRecordSet& set) const
{
    int stored = 0;
    if (std::optional<Rec1004> r = Single<Rec1004>(set))
        stored = r->viewNum;
    else if (std::optional<Rec1101> r = Single<Rec1101>(set))
        stored = r->viewNum;
    else
        return 2;
    const CVantorEdition& ed = m_options.edition;
    // In these editions, files viewed as recorded may be shown in another view than the one they
    // came from: records stored for view 2 are then accepted for view 0.
    const bool anyView = (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()) &&
                         m_options.configuration == VideoConfiguration::Files && m_options.viewingAsRecorded;
    if (!anyView && stored != view)
        return 1;
    // The range test also holds when any stored view is accepted, since view selects the processor
    // and the records' destination.
    if (view < 0 || view >= kMaxVideoSources)
        return 1;
    return 0;
}

int SettingsRecordApplier::ApplyViewInfo(int view, const SettingsRecordSet& set)
{
    if (const int check = CheckViewInfo(view, set); check != 0)
        return check;
    // fps stays 0 for a 1004 record, from which no rate is taken here, so the processor then keeps
    // its frame rate.
    int fps = 0, arenas = 0, sequences = 0, events = 0;
    float transparency = 0;
    if (std::optional<Rec1004> r = Single<Rec1004>(set)) {
        arenas = r->numArenas;
        transparency = r->arenaTranspar;
        sequences = r->numZoneSequences;
        events = r->numTrackingEvents;
    } else if (std::optional<Rec1101> r = Single<Rec1101>(set)) {
        fps = RecordedFrameRate(1101, r->cameraFramerate);
        arenas = r->numArenas;
        transparency = r->arenaTranspar;
        sequences = r->numZoneSequences;
        events = r->numTrackingEvents;
    }
    m_currentView = view;
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (p) {
        QVX_ProcessorLock lock(*p);
        if (fps > 0)
            p->SetFrameRate(fps);
        // The reset belongs here, ahead of ApplyArenaAndZones; done later it would hit the arena
        // just filled from the records.
        if (arenas > 0)
            p->ResetArena();
        // NaN or infinity is refused both here and for the display layer below, so the earlier
        // transparency stays in both.
        if (std::isfinite(transparency))
            p->SetArenaTransparency(transparency);
    }
    // The arena layer is one for the whole display: every view's settings take it.
    if (std::isfinite(transparency))
        for (QVX_VisualizStruct& v : g_VisualizStruct)
            v.arenaTransparency = transparency;
    // Only negative counts are corrected here. ApplyZoneSequences bounds the sequence count from
    // above by the size of the set.
    m_sequenceCount = std::max(0, sequences);
    m_eventCount = std::max(0, events);
    return 0;
}

// Needs exactly one arena record 1022; without it neither the arena nor its zones are applied. The
// arena's own fields come first, then its shapes, then the zones with theirs.
void SettingsRecordApplier::ApplyArenaAndZones(int view, const SettingsRecordSet& set)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p || set.GetRecordCount(1022) != 1)
        return;
    const SettingsRecord* arenaRecord = set.GetRecord(1022, 0);
    std::optional<Rec1022> r = arenaRecord->As<Rec1022>();
    if (!r)
        return;
    {
        // The scope ends the lock before ApplyShapes, which takes it anew for each shape.
        QVX_ProcessorLock lock(*p);
        QVX_Arena* arena = p->GetArena();
        if (!arena)
            return;
        arena->index = r->arenaIndex;
        arena->SetName(r->arenaName);
        arena->outline = r->arenaOutline;
        arena->fill = r->arenaFill;
        arena->outlineColor = ZoneColour(r->arenaOutlineColor);
        arena->fillColor = ZoneColour(r->arenaFillColor);
        arena->grouped = r->arenaGrouped;
        m_arenaShapeCount = std::max(0, r->numShapesInArena);
        m_arenaZoneCount = std::max(0, r->numZonesInArena);
    }
    // The zone number -1 says that no zone owns this walk, so shapes of the simple kinds that are
    // marked for a zone are skipped in it.
    ApplyShapes(view, set, arenaRecord, m_arenaShapeCount, -1);
    // Bounded by the records the set holds: a count from the file never drives more work.
    const int zones = std::min<int>(m_arenaZoneCount, static_cast<int>(set.Size()));
    for (int k = 1; k <= zones; ++k) {
        // k counts from 1 over static and dynamic zones together, which keeps their recorded
        // order. The pair 1076 and 1077 is asked only when the pair 1023 and 1024 has no k-th
        // record.
        const SettingsRecord* z = set.FindNth(0, 0, 1023, 1024, k);
        if (!z)
            z = set.FindNth(0, 0, 1076, 1077, k);
        if (z)
            ApplyZone(view, set, *z);
    }
}

// Adds one zone for the record, fills it by the record's kind and then applies the shapes that
// follow the record. Ids 1023 and 1076 are static zones; the other two kinds passed in, 1024 and
// 1077, are dynamic.
void SettingsRecordApplier::ApplyZone(int view, const SettingsRecordSet& set, const SettingsRecord& record)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return;
    const bool photometry = IsPhotometrySource(view);
    int shapes = 0;
    {
        QVX_ProcessorLock lock(*p);
        char text[64];
        // ApplyViewInfo has already set a rate recorded in 1101, so thresholds in seconds are
        // turned into frames at that rate.
        const int fps = p->GetFrameRate();
        if (record.Id() == 1023 || record.Id() == 1076) {
            QVX_BasicZOI* zone = p->AddStaticZone();
            if (!zone)
                return;
            // The zone was just appended, so its index is the count minus one; the fiber is added
            // for that zone.
            if (photometry)
                p->AddPhotometryFiber(p->GetZoneCount() - 1);
            int threshold = 0;
            std::string name;
            // Both static record types share these field names, so one generic lambda serves them,
            // and only the unit of the threshold is handled apart. The fallback number is the new
            // zone's own place, as the zone is already in the list.
            auto fill = [&](const auto& r) {
                zone->index = RecordedNumber(record.Id(), "zone number", r.index, p->GetZoneCount() - 1);
                name = r.name;
                zone->outline = r.outline;
                zone->fill = r.fill;
                zone->outlineColor = ZoneColour(r.outlineColor);
                zone->fillColor = ZoneColour(r.fillColor);
                zone->grouped = r.grouped;
                zone->hidden = r.hidden;
                shapes = r.numShapesInZone;
            };
            if (record.Id() == 1023) {
                std::optional<Rec1023> r = record.As<Rec1023>();
                if (!r)
                    return;
                fill(*r);
                // Record 1023 holds seconds: 2 s at 30 frames per second becomes 60. Record 1076
                // holds frames, so its 60 is taken as it is.
                threshold = SecondsToFrames(r->threshold, fps);
            } else {
                std::optional<Rec1076> r = record.As<Rec1076>();
                if (!r)
                    return;
                fill(*r);
                threshold = r->threshold;
            }
            // Labels count from 1 while the index counts from 0: index 2 in view 0 gives "F3" and
            // "Fiber 3" for photometry, otherwise "ZS1.3" and "Zone 3".
            if (photometry) {
                std::snprintf(text, sizeof text, "F%d", zone->index + 1);
                zone->SetCode(text);
                std::snprintf(text, sizeof text, "Fiber %d", zone->index + 1);
            } else {
                std::snprintf(text, sizeof text, "ZS%d.%d", view + 1, zone->index + 1);
                zone->SetCode(text);
                std::snprintf(text, sizeof text, "Zone %d", zone->index + 1);
            }
            zone->SetLabel(text);
            zone->SetName(name);
            // Zones have no transparency taken from their record; they copy the arena's, which is
            // why ApplyViewInfo must have set it before.
            zone->transparency = p->GetArenaTransparency();
            zone->threshold = threshold;
        } else {
            QVX_DynamicZOI* zone = p->AddDynamicZone();
            if (!zone)
                return;
            // Dynamic zones also take the numbers of an LED and a marker, and get no photometry
            // fiber. The threshold units differ as for static zones: seconds in 1024, frames in
            // 1077.
            auto fill = [&](const auto& r) {
                zone->index = RecordedNumber(record.Id(), "dynamic zone number", r.index, p->GetZoneCount() - 1);
                zone->SetName(r.name);
                zone->outline = r.outline;
                zone->fill = r.fill;
                zone->outlineColor = ZoneColour(r.outlineColor);
                zone->fillColor = ZoneColour(r.fillColor);
                zone->ledNumber = r.ledNum;
                zone->markerNumber = r.markerNum;
                shapes = r.numShapesInZone;
            };
            if (record.Id() == 1024) {
                std::optional<Rec1024> r = record.As<Rec1024>();
                if (!r)
                    return;
                fill(*r);
                zone->threshold = SecondsToFrames(r->threshold, fps);
            } else {
                std::optional<Rec1077> r = record.As<Rec1077>();
                if (!r)
                    return;
                fill(*r);
                zone->threshold = r->threshold;
            }
            std::snprintf(text, sizeof text, "ZD%d.%d", view + 1, zone->index + 1);
            zone->SetCode(text);
            std::snprintf(text, sizeof text, "Zone %d", zone->index + 1);
            zone->SetLabel(text);
            zone->transparency = p->GetArenaTransparency();
        }
    }
    m_zoneShapeCount = std::max(0, shapes);
    // The new zone is found again as the last in the list, so no zone may be added between the
    // block above and this one.
    int zone = 0;
    {
        QVX_ProcessorLock lock(*p);
        zone = p->GetZoneCount() - 1;
    }
    ApplyShapes(view, set, &record, m_zoneShapeCount, zone);
}

// Walks the records that follow the owner and adds up to count shapes. position is the offset from
// the owner, starting at 1: for a circle, a freehand shape and a rectangle the walk reads offsets
// 1, 2 and 4, because a freehand shape takes two records.
void SettingsRecordApplier::ApplyShapes(int view, const SettingsRecordSet& set, const SettingsRecord* owner,
                                        int count, int zone)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return;
    // A shape uses at least one record, so a count above the size of the set can only come from a
    // damaged file.
    count = std::min<int>(count, static_cast<int>(set.Size()));
    int position = 1;
    for (int k = 0; k < count; ++k) {
        const SettingsRecord* r = set.FindNext(owner, position);
        if (!r)
            return;
        const int32_t id = r->Id();
        if (id != 1025 && id != 1026 && id != 1027 && id != 1028)
            return;  // not a shape: the walk ends
        QVX_ProcessorLock lock(*p);
        if (id == 1028) {
            // Advanced before the record is read, so a shape that is refused below still leaves
            // the walk on the next one. The second step passes the 1029 record with the points.
            position += 2;
            std::optional<Rec1028> f = r->As<Rec1028>();
            if (!f)
                continue;
            const int op = f->operation >= 0 && f->operation <= 3 ? f->operation : 0;
            const SettingsRecord* next = set.FindNext(r, 1);
            std::optional<Rec1029> pts = next && next->Id() == 1029 ? next->As<Rec1029>() : std::nullopt;
            bool sane = Sane(f->angle);
            // One bad point refuses the whole shape, and the test comes before anything is added,
            // so no partly filled shape is left behind. Without a readable 1029 record the shape
            // is added with no points.
            if (pts)
                for (const PointF& pt : pts->points)
                    sane = sane && Sane(pt.x) && Sane(pt.y);
            if (!sane)
                continue;
            QVX_FreehandShape* s = f->owner ? p->AddZoneFreehand(zone, f->angle, op) : p->AddArenaFreehand(f->angle, op);
            if (!s)
                continue;
            if (pts)
                for (const PointF& pt : pts->points)
                    s->AddPoint(pt.x, pt.y);
            // The contour is built once all points are in, and the scene is rebuilt after it so
            // that it can take the finished contour.
            s->BuildContour();
            p->RebuildScene();
            continue;
        }
        position += 1;
        // At most one of the three holds a value, since each depends on the id. The lambda then
        // copies the fields they have in common into plain variables, so the checks below are
        // written once.
        std::optional<Rec1025> s = id == 1025 ? r->As<Rec1025>() : std::nullopt;
        std::optional<Rec1026> e = id == 1026 ? r->As<Rec1026>() : std::nullopt;
        std::optional<Rec1027> q = id == 1027 ? r->As<Rec1027>() : std::nullopt;
        uint8_t forZone = 0;
        int op = 0;
        float v[5] = {};
        auto take = [&](const auto& x) {
            forZone = x.owner;
            op = x.operation;
            v[0] = x.x;
            v[1] = x.y;
            v[2] = x.firstSize;
            v[3] = x.secondSize;
            v[4] = x.angle;
        };
        if (s)
            take(*s);
        else if (e)
            take(*e);
        else if (q)
            take(*q);
        else
            continue;
        if (op < 0 || op > 3)
            op = 0;
        // The shape is dropped without a log line and the walk goes on with the next record.
        if (!Sane(v[0]) || !Sane(v[1]) || !Sane(v[2]) || !Sane(v[3]) || !Sane(v[4]))
            continue;
        QVX_Shape* shape = nullptr;
        // The owner flag in the record chooses the destination, not the record the walk started
        // from: a shape without the flag goes to the arena even during a zone's walk, and a
        // flagged shape met with zone -1 is not added.
        if (forZone && zone >= 0)
            shape = id == 1025   ? p->AddZoneCircle(zone, v[0], v[1], v[2], v[3], v[4], op)
                    : id == 1026 ? p->AddZoneEllipse(zone, v[0], v[1], v[2], v[3], v[4], op)
                                 : p->AddZoneRectangle(zone, v[0], v[1], v[2], v[3], v[4], op);
        else if (!forZone)
            shape = id == 1025   ? p->AddArenaCircle(v[0], v[1], v[2], v[3], v[4], op)
                    : id == 1026 ? p->AddArenaEllipse(v[0], v[1], v[2], v[3], v[4], op)
                                 : p->AddArenaRectangle(v[0], v[1], v[2], v[3], v[4], op);
        if (shape)
            p->RebuildScene();
    }
}

// Adds the sequences to those the processor already has. A counted entry whose record is absent or
// unreadable still gets a sequence, left as AddZoneSequence made it, so the places of the later
// ones do not shift.
void SettingsRecordApplier::ApplyZoneSequences(int view, const SettingsRecordSet& set)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return;
    // One sequence per counted entry, also beyond the records present; the count from the file
    // is bounded by the records the set holds.
    const int count = std::min<int>(m_sequenceCount, static_cast<int>(set.Size()));
    for (int i = 0; i < count; ++i) {
        QVX_ProcessorLock lock(*p);
        // Taken before the add, the count is the index of the new sequence and also its number
        // when the recorded one is refused.
        const int s = p->GetSequenceCount();
        QVX_ZoneSeq* seq = p->AddZoneSequence();
        if (!seq)
            continue;
        const SettingsRecord* rec = set.GetRecord(1030, i);
        std::optional<Rec1030> r = rec ? rec->As<Rec1030>() : std::nullopt;
        if (!r)
            continue;
        seq->SetIndex(view, RecordedNumber(1030, "sequence number", r->index, s));
        seq->name = r->name;
        seq->outlined = r->outline;
        seq->filled = r->fill;
        // Colours go in as red, green, blue, the reverse of the zone colours, and black is not
        // replaced here.
        seq->outlineColor[0] = r->outlineColor.r;
        seq->outlineColor[1] = r->outlineColor.g;
        seq->outlineColor[2] = r->outlineColor.b;
        seq->fillColor[0] = r->fillColor.r;
        seq->fillColor[1] = r->fillColor.g;
        seq->fillColor[2] = r->fillColor.b;
        // Each zone number gets a new slot at the end and is written into it, so {2, 5} fills
        // slots 0 and 1 in that order. If the slot cannot be added, the number is left out.
        for (int32_t zone : r->zoneNumbers)
            if (p->AddSequenceZone(s))
                p->SetSequenceZone(s, p->GetSequenceZoneCount(s) - 1, zone);
    }
}

void SettingsRecordApplier::ApplyFibers(int view, const SettingsRecordSet& set)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    for (int i = 0; i < set.GetRecordCount(1096); ++i) {
        std::optional<Rec1096> r = set.GetRecord(1096, i)->As<Rec1096>();
        // A record for a fiber that this source does not have is skipped, and the others still
        // apply.
        if (!r || r->fiberIndex < 0 || r->fiberIndex >= p->GetFiberCount())
            continue;
        p->SetFiberRatioTimeConstant(r->fiberIndex, r->ratioTimeConstant);
        p->SetFiberAveragingWindow(r->fiberIndex, r->averagingWindow);
        p->SetFiberF0Window(r->fiberIndex, r->f0Window);
    }
}

// Loads the calibration records into the engine and returns true when something was taken from
// them. The order matters: the board records set the snapshot count, 1067 the calibration type and
// 1069 the camera tables, and PoseCount needs all three before poses and errors can be sized. Only
// the first record is used for ids read through the first lambda.
bool SettingsRecordApplier::Apply3DCalibration(const SettingsRecordSet& set, CTavima* t)
{
    if (!t)
        return false;
    bool any = false;
    auto first = [&](int32_t id) { return set.GetRecordCount(id) > 0 ? set.GetRecord(id, 0) : nullptr; };
    auto board = [&](const auto& r) {
        t->cornersPerRow = r.boardWidth;
        t->cornersPerColumn = r.boardHeight;
        t->squareSize = r.squareSize;
        // The snapshot count sizes every pose matrix: a count from a file beyond what a
        // calibration can hold is not taken.
        if (r.nCalibFrames >= 1 && r.nCalibFrames <= CTavima::kMaxSnapshots)
            t->SetSnapshotsRequired(r.nCalibFrames);
        t->SetSnapshotInterval(r.timeDelayBetweenCalibrationFrames);
        t->SetReferenceFrameDelay(r.timeDelayAfterReferenceFrame);
        any = true;
    };
    // The first id present among 1042, 1044 and 1070 decides, even if its record cannot be read.
    // The grid direction is untouched by 1042, and the pairwise trial settings are set only by
    // 1070.
    if (const SettingsRecord* rec = first(1042)) {
        if (std::optional<Rec1042> r = rec->As<Rec1042>()) {
            board(*r);
            t->SetQualityPrompts(r->measureReferenceFrameQuality != 0);
            t->SetPairwiseCalibration(r->doAdvancedCalib != 0);
        }
    } else if (const SettingsRecord* rec = first(1044)) {
        if (std::optional<Rec1044> r = rec->As<Rec1044>()) {
            board(*r);
            t->SetQualityPrompts(r->measureReferenceFrameQuality != 0);
            t->SetGridVertical(r->verticalReference != 0);
            t->SetPairwiseCalibration(r->doAdvancedCalib != 0);
        }
    } else if (const SettingsRecord* rec = first(1070)) {
        if (std::optional<Rec1070> r = rec->As<Rec1070>()) {
            board(*r);
            t->SetQualityPrompts(r->measureSnapshotsQuality != 0);
            t->SetGridVertical(r->verticalReference != 0);
            t->SetPairwiseCalibration(r->doAdvancedCalib != 0);
            t->SetPairwiseSwitchMode(r->useAllTrialsForPairwise);
            t->SetPairwiseMaxTrials(r->nPairwiseTrials);
        }
    }
    if (const SettingsRecord* rec = first(1067))
        if (std::optional<Rec1067> r = rec->As<Rec1067>()) {
            t->SetCalibrationType(r->multiReference ? 1 : 0);
            any = true;
        }
    if (const SettingsRecord* rec = first(1069))
        if (std::optional<Rec1069> r = rec->As<Rec1069>()) {
            // The two tables are read in step, so the shorter one and the engine's view count both
            // limit the copy.
            const size_t n = std::min<size_t>({r->first.size(), r->second.size(), CTavima::kViews});
            for (size_t i = 0; i < n; ++i) {
                t->cameraToReference[i] = r->first[i];
                t->referenceToCamera[i] = r->second[i];
            }
            any = true;
        }
    bool matrices = false;
    for (int i = 0; i < set.GetRecordCount(1056); ++i) {
        std::optional<Rec1056> r = set.GetRecord(1056, i)->As<Rec1056>();
        // Limited by the engine's table and by the sources of this system, so cameras recorded on
        // a larger system are left out.
        if (!r || r->cameraIndex < 0 || r->cameraIndex >= std::min(CTavima::kViews, m_options.systemSources))
            continue;
        t->cameraMatrix[r->cameraIndex] = Matrix3(r->firstTable.data());
        // A new matrix for each camera: assigning a cv::Mat shares its data, so one reused matrix
        // would give the cameras the same coefficients.
        cv::Mat d(1, 4, CV_64F);
        for (int k = 0; k < 4; ++k)
            d.at<double>(0, k) = r->secondTable[k];
        t->distortion[r->cameraIndex] = d;
        any = matrices = true;
    }
    // 3 means that no poses were applied, which holds when the set has no usable camera matrix.
    // Apply3DCameraPoses replaces it with 0 for success, 2 for too few pose records or 3 for none.
    m_poseResult = 3;
    if (matrices) {
        // Poses and error rows only together: a file whose poses do not fit the camera table
        // keeps the engine's earlier results.
        m_poseResult = Apply3DCameraPoses(set, *t);
        if (m_poseResult == 0 && Apply3DCameraVectors(set, *t))
            t->SetCalibrated(true);
    }
    if (set.GetRecordCount(1059) > 0) {
        // Clears each pair first, so that none from an earlier calibration stays beside the loaded
        // ones. A set without 1059 records leaves the pairs as they were.
        for (CalibPairRecord& pair : t->pairs) {
            pair.present = 0;
            pair.fundamentalMatrix.release();
        }
        for (int i = 0; i < set.GetRecordCount(1059); ++i) {
            std::optional<Rec1059> r = set.GetRecord(1059, i)->As<Rec1059>();
            if (!r || r->entryIndex < 0 || r->entryIndex >= CTavima::kPairs)
                continue;
            t->pairs[r->entryIndex].present = 1;
            t->pairs[r->entryIndex].fundamentalMatrix = Matrix3(r->matrix.data());
            t->SetHasPairwiseCalibration(true);
        }
        any = true;
    }
    if (const SettingsRecord* rec = first(1064))
        if (std::optional<Rec1064> r = rec->As<Rec1064>()) {
            // The source count is raised to at least 0 before the cast, as a negative number would
            // turn into a huge size_t. Cameras beyond the result keep their active flag.
            const size_t n = std::min<size_t>(
                {r->values.size(), CTavima::kViews, static_cast<size_t>(std::max(0, m_options.systemSources))});
            for (size_t i = 0; i < n; ++i)
                t->cameraActive[i] = r->values[i] ? 1 : 0;
            any = true;
        }
    return any;
}

// Gives the number of pose rows for a camera: one plus the required snapshots, and one more for
// some cameras when the calibration type is not 0. With 10 snapshots and 4 cameras, a
// cameraToReference entry of 0 or 3 gives 11 rows, and an entry of 1 or 2 gives 12.
int SettingsRecordApplier::PoseCount(const CTavima& t, int camera)
{
    // A negative entry in the table marks a place without a camera and is not counted.
    int cameras = 0;
    for (int32_t v : t.referenceToCamera)
        cameras += v >= 0 ? 1 : 0;
    int n = 1 + std::max(0, t.snapshotsRequired);
    if (t.GetCalibrationType() != 0 && camera >= 0 && camera < CTavima::kViews && t.cameraToReference[camera] != 0 &&
        t.cameraToReference[camera] != cameras - 1)
        n += 1;
    return n;
}

int SettingsRecordApplier::Apply3DCameraPoses(const SettingsRecordSet& set, CTavima& t)
{
    const int records = set.GetRecordCount(1057);
    if (records == 0)
        return 3;
    int cameras = 0;
    for (int32_t v : t.referenceToCamera)
        cameras += v >= 0 ? 1 : 0;
    // Checked before any matrix is replaced, so a refused set leaves the earlier poses whole: with
    // 4 cameras in the table, 3 pose records return 2. The comparison is made only when the set
    // brings its own camera table.
    if (set.GetRecordCount(1069) > 0 && records < cameras)
        return 2;
    const int maxCamera = std::min(CTavima::kViews, m_options.systemSources);
    for (int i = 0; i < records; ++i) {
        std::optional<Rec1057> r = set.GetRecord(1057, i)->As<Rec1057>();
        if (!r || r->cameraIndex < 0 || r->cameraIndex >= maxCamera)
            continue;
        const int n = PoseCount(t, r->cameraIndex);
        cv::Mat rows = cv::Mat::zeros(n, 6, CV_64F);
        // Only the values present are copied; the rest of the new matrix stays zero.
        const size_t have = std::min(r->values.size(), static_cast<size_t>(n) * 6);
        // Six values make a row, so value 8 goes to row 1, column 2. With 11 rows at most 66
        // values are taken and the rest are ignored.
        for (size_t k = 0; k < have; ++k)
            rows.at<double>(static_cast<int>(k / 6), static_cast<int>(k % 6)) = r->values[k];
        t.poseRows[r->cameraIndex] = rows;
    }
    return 0;
}

bool SettingsRecordApplier::Apply3DCameraVectors(const SettingsRecordSet& set, CTavima& t)
{
    const int records = set.GetRecordCount(1058);
    const int maxCamera = std::min(CTavima::kViews, m_options.systemSources);
    for (int i = 0; i < records; ++i) {
        std::optional<Rec1058> r = set.GetRecord(1058, i)->As<Rec1058>();
        if (!r || r->cameraIndex < 0 || r->cameraIndex >= maxCamera)
            continue;
        // PoseCount also sizes the pose matrix, so the error row has one column for each of the
        // camera's pose rows. Columns without a recorded value stay 0.
        const int n = PoseCount(t, r->cameraIndex);
        cv::Mat row = cv::Mat::zeros(1, n, CV_64F);
        const size_t have = std::min(r->values.size(), static_cast<size_t>(n));
        for (size_t k = 0; k < have; ++k)
            row.at<double>(0, static_cast<int>(k)) = r->values[k];
        t.errorRow[r->cameraIndex] = row;
        t.overallError[r->cameraIndex] = r->offset1;
        t.SetCalibrated(true);
    }
    return records > 0;
}
