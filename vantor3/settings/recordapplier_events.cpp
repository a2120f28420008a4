// The tracking events and combinations of a source, and the global combinations and input
// events, rebuilt from the event records of a recorded file. Each
// layout (1031, 1054, 1078, 1083, 1103, 1107) is a newer form of the same event; only the
// first layout the set holds is applied.
#include "vantor3/settings/recordapplier.h"

#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

using namespace settings;

namespace {

// Degrees to radians with pi rounded to single precision, as the stored angles were made.
double DegreesToRadians(double degrees)
{
    // The constant is the float nearest pi widened to double, so 180 degrees gives
    // 3.1415927410125732 and not the double nearest pi. Using a more exact pi would shift the
    // result in the eighth digit.
    return degrees * static_cast<double>(3.1415927410125732) / 180.0;
}

// Seconds of an event time threshold as frames at the working rate, at most 999.
int EventSecondsToFrames(double seconds, int fps)
{
    // Rounds down, so a part of a frame is dropped: 0.5 s at 25 frames per second is 12.5 and
    // gives 12.
    const double frames = std::floor(seconds * fps);
    // Written as a negated comparison so that a NaN from the record also ends up as 0, together
    // with negative times and times shorter than one frame.
    if (!(frames > 0))
        return 0;
    // The limit is tested on the double, before the cast, because converting a huge or infinite
    // value to int would be undefined.
    return frames > 999 ? 999 : static_cast<int>(frames);
}

}  // namespace

// A value set in the options wins over the state of the real box. The apply methods below read
// this once and pass it on, so one call treats all its records alike.
bool SettingsRecordApplier::TrigBoxOpen() const
{
    // Before the trigger box is built there is no box to drive: treated as closed.
    if (m_options.trigBoxOpen)
        return *m_options.trigBoxOpen;
    return g_pTrigBox != nullptr && g_pTrigBox->IsOpen();
}

bool SettingsRecordApplier::VersionAbove3003() const
{
    const auto& v = m_options.recordingVersion;
    return v[0] > 3 || (v[0] == 3 && v[1] >= 0 && v[2] >= 0 && v[3] > 3);
}

// One body serves all six event layouts. Fields that a layout lacks are reached only inside if
// constexpr, because a plain if would still have to compile for every record type. A view without
// a processor is skipped silently.
template <class R>
void SettingsRecordApplier::ApplyEventLayout(int view, const SettingsRecordSet& set, bool boxOpen)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return;
    constexpr int id = R::kId;
    // The two oldest layouts store the time threshold in seconds, the later ones directly in
    // frames. The other two flags mark the layouts that carry connections and head direction
    // fields.
    constexpr bool seconds = id == 1031 || id == 1054;
    constexpr bool connections = id != 1031;
    constexpr bool head = id == 1083 || id == 1103 || id == 1107;
    // The count from the file is bounded by the records the set holds.
    const int count = std::min<int>(m_eventCount, set.GetRecordCount(id));
    for (int i = 0; i < count; ++i) {
        const SettingsRecord* rec = set.GetRecord(id, i);
        // A record that does not decode adds no event, so the events after it move up. From here
        // on the list position e counts, not the record index i.
        std::optional<R> r = rec ? rec->template As<R>() : std::nullopt;
        if (!r)
            continue;
        // Held for one record at a time, so other users of the processor can get in between two
        // events but do not see one half filled under the lock.
        QVX_ProcessorLock lock(*p);
        // Read before the add, so it is the position of the new event. The setters below take this
        // position, while ev->number is the recorded number and may differ from it.
        const int e = p->GetEventCount();
        QVX_TrackEvent* ev = p->AddEvent();
        if (!ev)
            continue;
        ev->number = RecordedNumber(id, "event number", r->index, e);
        p->SetEventLabel(e, p->FormatEventShortName(ev->number));  // shows index + 1
        p->SetEventName(e, r->name);
        p->SetEventColor(e, r->color.r, r->color.g, r->color.b);
        ev->animated = r->animation ? 1 : 0;

        // The target decides what the threshold means: 0 and 1 use a zone instead, 2 takes the
        // number as stored, 3 and 4 convert it from degrees, and 6 takes photometry values. An
        // unknown target leaves the event as AddEvent made it.
        switch (r->target) {
        case 0:
        case 1:
            p->SetEventTarget(e, r->target);
            p->SetEventZone(e, r->zoneNumber);
            break;
        case 2:
            p->SetEventTarget(e, 2);
            p->SetEventThreshold(e, r->threshold);
            break;
        case 3:
            p->SetEventTarget(e, 3);
            p->SetEventThreshold(e, DegreesToRadians(r->threshold));
            break;
        case 4:
            p->SetEventTarget(e, 4);
            // Layout 1031 sets target 4 without taking a threshold from the record, so the event
            // keeps the one it was created with.
            if constexpr (id != 1031)
                p->SetEventThreshold(e, DegreesToRadians(r->threshold));
            break;
        case 5:
            // Targets 5 and 6 exist only from layout 1083 on. In an older layout these numbers are
            // ignored and the target stays as created.
            if constexpr (head)
                p->SetEventTarget(e, 5);
            break;
        case 6:
            if constexpr (head) {
                p->SetEventTarget(e, 6);
                // The photometry threshold changed form: 1083 stores one computed value, 1103
                // stores one value that is taken as raw when the data source is 0, and 1107 stores
                // both separately.
                if constexpr (id == 1083) {
                    p->SetEventComputedPhotoThreshold(e, r->threshold);
                } else if constexpr (id == 1103) {
                    if (r->photometryDataSource == 0)
                        p->SetEventRawPhotoThreshold(e, r->threshold);
                } else {
                    p->SetEventRawPhotoThreshold(e, r->photometryThresholdRaw);
                    p->SetEventComputedPhotoThreshold(e, r->photometryThresholdComputed);
                }
            }
            break;
        default:
            break;
        }

        // A stored tolerance of 0 stands for 1 degree, about 0.01745 radians. For layout 1107 the
        // value is used only if the recording version passes VersionAbove3003; otherwise the event
        // keeps the tolerance it was created with.
        if (id != 1107 || VersionAbove3003()) {
            const double tolerance = r->angleTolerance == 0 ? 1.0 : r->angleTolerance;
            p->SetEventAngleTolerance(e, DegreesToRadians(tolerance));
        }
        // The conversion uses the frame rate of this source's processor, so the same 2 seconds
        // become 50 frames at 25 frames per second and 60 at 30.
        if constexpr (seconds)
            p->SetEventTimeThreshold(e, EventSecondsToFrames(r->timeThreshold, p->GetFrameRate()));
        else
            p->SetEventTimeThreshold(e, r->timeThresholdInFrames);
        // A condition outside 0 to 3 is dropped and the one set on creation stays.
        if (r->condition >= 0 && r->condition <= 3)
            p->SetEventCondition(e, r->condition);
        p->SetEventUseAvCG(e, r->useAveragedCentGrav != 0);
        p->SetEventActiveLed(e, r->activeLED);
        p->SetEventActiveMarker(e, r->activeMarker);
        // The data source is meaningful only for target 6, and only the two newest layouts are
        // asked for it here. Values other than 0 and 1 leave the default.
        if constexpr (id == 1103 || id == 1107)
            if (r->target == 6 && (r->photometryDataSource == 0 || r->photometryDataSource == 1))
                p->SetEventPhotoDataSource(e, r->photometryDataSource);
        for (int k = 0; k < 2; ++k) {
            ev->ledVectorPoints[k] = r->vectorPointsForLED[k];
            ev->markerVectorPoints[k] = r->vectorPointsForMarkers[k];
        }
        if constexpr (connections) {
            for (int k = 0; k < 2; ++k) {
                ev->ledConnections[k] = r->ledConnections[k];
                ev->markerConnections[k] = r->markerConnections[k];
            }
        }
        if constexpr (head) {
            // The zone type has another field name in 1083, which also has no correction angle.
            // Every type other than 0 is stored as 1.
            if constexpr (id == 1083) {
                ev->SetHeadZoneType(r->headDirectionType == 0 ? 0 : 1);
            } else {
                ev->SetHeadZoneType(r->headDirectionToZoneType == 0 ? 0 : 1);
                ev->SetHeadZoneCorrection(r->headDirectionZoneCorrectionAngle);
            }
            ev->SetHeadZone(r->headDirectionZone);
            // Record and event keep the points in the same order.
            for (int k = 0; k < 4; ++k) {
                ev->headLeds[k] = r->headDirectionLed[k];
                ev->headMarkers[k] = r->headDirectionMrk[k];
            }
        }
        // With the box closed, -1 replaces the recorded bit, and the recorded number is not kept
        // in the event.
        p->SetEventBitNumber(e, boxOpen ? r->bitNumber : -1);
        // Types 1 and 2 of the record both become 1. Other values leave the signal type as
        // created.
        if (r->signalType == 0)
            p->SetEventSignalType(e, 0);
        else if (r->signalType == 1 || r->signalType == 2)
            p->SetEventSignalType(e, 1);
        p->SetEventPulseDuration(e, static_cast<double>(r->pulseDuration));
    }
}

// The layout is chosen by the presence of records, oldest first: a set with both 1054 and 1107
// records uses 1054. The choice does not depend on whether the records decode. ApplyEventLayout
// reads m_eventCount, so that has to be set before this call.
void SettingsRecordApplier::ApplyTrackingEvents(int view, const SettingsRecordSet& set)
{
    const bool boxOpen = TrigBoxOpen();
    if (set.GetRecordCount(1031) > 0)
        ApplyEventLayout<Rec1031>(view, set, boxOpen);
    else if (set.GetRecordCount(1054) > 0)
        ApplyEventLayout<Rec1054>(view, set, boxOpen);
    else if (set.GetRecordCount(1078) > 0)
        ApplyEventLayout<Rec1078>(view, set, boxOpen);
    else if (set.GetRecordCount(1083) > 0)
        ApplyEventLayout<Rec1083>(view, set, boxOpen);
    else if (set.GetRecordCount(1103) > 0)
        ApplyEventLayout<Rec1103>(view, set, boxOpen);
    else if (set.GetRecordCount(1107) > 0)
        ApplyEventLayout<Rec1107>(view, set, boxOpen);
    // Speed events compare the tracked speed with their threshold in pixels per second, taken
    // from the scale calibration in use.
    if (QVX_SourceProcessor* p = GetSourceProcessor(view)) {
        // Runs after all events are in place, and also when the set holds no event records.
        // ApplyEventLayout has released its own lock by now, so this one is taken afresh.
        QVX_ProcessorLock hold(*p);
        p->UpdateScaledSpeedThresholds();
    }
}

namespace {

// Keeps a reference as plain numbers and leaves its event pointer unset. Only the types -1, 0, 1
// and 3 are accepted as a kind; a type of 2, for instance, gives defaultKind.
QVX_EventOperand Unresolved(int index, int view, int type, int defaultKind)
{
    QVX_EventOperand op;
    op.index = index;
    op.source = view;
    op.kind = (type == -1 || type == 0 || type == 1 || type == 3) ? type : defaultKind;
    return op;
}

}  // namespace

// Layout 1084 looks its operands up while it is applied, so the events it names must already be in
// their sources. Layout 1097 stores an explicit type per operand and only keeps the numbers.
template <class R>
void SettingsRecordApplier::ApplySourceCombinationLayout(int view, const SettingsRecordSet& set, bool boxOpen)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return;
    constexpr int id = R::kId;
    // All records of the layout are taken; m_eventCount limits the events but not the
    // combinations.
    for (int i = 0; i < set.GetRecordCount(id); ++i) {
        std::optional<R> r = set.GetRecord(id, i)->template As<R>();
        if (!r)
            continue;
        QVX_ProcessorLock lock(*p);
        const int c = p->GetCombinationCount();
        QVX_EventComb* comb = p->AddEventCombination();
        if (!comb)
            continue;
        comb->number = RecordedNumber(id, "combination number", r->index, c);
        comb->SetLabel(p->FormatCombinationShortName(comb->number));  // shows index + 1
        comb->SetName(r->name);
        comb->color = QVX_MakeColorRef(r->color.r, r->color.g, r->color.b);
        comb->animated = r->animation ? 1 : 0;
        if (r->operation >= 0 && r->operation <= 3)
            p->SetCombinationOperation(c, r->operation);
        const int n[2] = {r->ev1N, r->ev2N};
        const int v[2] = {r->ev1ViewN, r->ev2ViewN};
        for (int k = 0; k < 2; ++k) {
            if constexpr (id == 1084) {
                // Resolved now: an event of source v, or for v below 0 a combination of this
                // source. A reference to an element that does not exist, or one that would make
                // the combination depend on itself, is none. An event of another source keeps
                // that source's number, so it still names the same event when resolved again.
                bool ok = false;
                // A view of 1 with number 2 names the event at index 2 of source 1. A view of -1
                // with number 0 names the first combination of this source. A negative number, or
                // a view of kMaxVideoSources or more, leaves ok false.
                if (v[k] >= 0 && v[k] < kMaxVideoSources && n[k] >= 0)
                    ok = p->SetCombinationOperand(c, k, QVX_EventRefSource, v[k], n[k]);
                else if (v[k] < 0 && n[k] >= 0)
                    ok = p->SetCombinationOperand(c, k, QVX_EventRefSourceComb, view, n[k]);
                // The operand is reset first, so nothing of a failed attempt remains, and then the
                // recorded numbers are put back while its kind stays the default.
                if (!ok) {
                    comb->operands[k] = QVX_EventOperand{};
                    comb->operands[k].index = n[k];
                    comb->operands[k].source = v[k];
                }
            } else {
                const int t[2] = {r->ev1Type, r->ev2Type};
                // The operand's present kind is the fallback for a type that Unresolved does not
                // accept.
                comb->operands[k] = Unresolved(n[k], v[k], t[k], comb->operands[k].kind);
            }
        }
        p->SetCombinationBitNumber(c, boxOpen ? r->bitNumber : -1);
        if (r->signalType == 0)
            p->SetCombinationSignalType(c, 0);
        else if (r->signalType == 1 || r->signalType == 2)
            p->SetCombinationSignalType(c, 1);
        p->SetCombinationPulseDuration(c, static_cast<double>(r->pulseDuration));
    }
}

void SettingsRecordApplier::ApplyEventCombinations(int view, const SettingsRecordSet& set)
{
    const bool boxOpen = TrigBoxOpen();
    if (set.GetRecordCount(1084) > 0)
        ApplySourceCombinationLayout<Rec1084>(view, set, boxOpen);
    else if (set.GetRecordCount(1097) > 0)
        ApplySourceCombinationLayout<Rec1097>(view, set, boxOpen);
}

// Follows the same scheme as the source combinations, but on the global lists: 1035 resolves its
// operands at once, so the source events must exist before it runs, and 1098 only stores numbers
// and types.
template <class R> void SettingsRecordApplier::ApplyGlobalCombinationLayout(const SettingsRecordSet& set, bool boxOpen)
{
    constexpr int id = R::kId;
    QVX_GlobalEventLists& lists = GlobalEventLists();
    for (int i = 0; i < set.GetRecordCount(id); ++i) {
        std::optional<R> r = set.GetRecord(id, i)->template As<R>();
        if (!r)
            continue;
        const int n[2] = {r->ev1N, r->ev2N};
        const int v[2] = {r->ev1ViewN, r->ev2ViewN};
        // Events of the sources are looked up before the lists' lock is taken: a processor
        // lock comes before it.
        QVX_TrackEventBasic* sourceEvent[2] = {nullptr, nullptr};
        if constexpr (id == 1035) {
            for (int k = 0; k < 2; ++k) {
                // A reference that is skipped here leaves a null pointer, which the operand step
                // below takes as no source event.
                if (v[k] < 0 || v[k] >= kMaxVideoSources || n[k] < 0)
                    continue;
                if (QVX_SourceProcessor* q = GetSourceProcessor(v[k]))
                    sourceEvent[k] = q->GetEvent(n[k]);
            }
        }
        // Taken inside the loop and released after each record, because the next record has to
        // look up its source events before this lock is held again.
        std::scoped_lock lock(lists.GetLock());
        const int c = lists.GetGlobalCombCount();
        QVX_EventComb* comb = lists.AddGlobalEventComb();
        if (!comb)
            continue;
        comb->number = RecordedNumber(id, "combination number", r->index, c);
        char label[24];
        // The label counts from 1, so number 0 is shown as EC1.
        std::snprintf(label, sizeof label, "EC%d", comb->number + 1);
        comb->SetLabel(label);
        comb->SetName(r->name);
        comb->color = QVX_MakeColorRef(r->color.r, r->color.g, r->color.b);
        comb->animated = r->animation ? 1 : 0;
        if (r->operation >= 0 && r->operation <= 3)
            comb->operation = r->operation;
        for (int k = 0; k < 2; ++k) {
            if constexpr (id == 1035) {
                QVX_EventOperand op;
                // With two combinations already in the list c is 2, so the new one may name 0 or
                // 1. Number 2 would be itself and falls through to an empty operand.
                if (v[k] < 0 && n[k] >= 0 && n[k] < c) {
                    // Only the combinations before this one: the new one naming itself would
                    // be a cycle, and those before it cannot reach it.
                    op.kind = QVX_EventRefGlobalComb;
                    op.source = -1;
                    op.index = n[k];
                    op.event = lists.GetGlobalComb(n[k]);
                } else if (sourceEvent[k] != nullptr) {
                    op.kind = QVX_EventRefSource;
                    op.source = v[k];
                    op.index = n[k];
                    op.event = sourceEvent[k];
                }
                // If neither case applied, this stores a default operand; unlike in layout 1084,
                // the recorded numbers are not kept.
                comb->operands[k] = op;
            } else {
                const int t[2] = {r->ev1Type, r->ev2Type};
                comb->operands[k] = Unresolved(n[k], v[k], t[k], comb->operands[k].kind);
            }
        }
        lists.SetGlobalCombOutputLine(c, boxOpen ? r->bitNumber : -1);
        if (r->signalType == 0)
            lists.SetGlobalCombSignalType(c, 0);
        else if (r->signalType == 1 || r->signalType == 2)
            lists.SetGlobalCombSignalType(c, 1);
        // Only a positive duration is taken. Zero or less leaves the duration the combination was
        // created with.
        if (r->pulseDuration > 0)
            lists.SetGlobalCombPulseDuration(c, static_cast<double>(r->pulseDuration));
    }
}

void SettingsRecordApplier::ApplyGlobalCombinations(const SettingsRecordSet& set)
{
    const bool boxOpen = TrigBoxOpen();
    if (set.GetRecordCount(1035) > 0)
        ApplyGlobalCombinationLayout<Rec1035>(set, boxOpen);
    else if (set.GetRecordCount(1098) > 0)
        ApplyGlobalCombinationLayout<Rec1098>(set, boxOpen);
}

// Input events refer to no source, so no processor lookup is needed and the lists' lock can be
// held over the whole loop.
void SettingsRecordApplier::ApplyInputEvents(const SettingsRecordSet& set)
{
    const bool boxOpen = TrigBoxOpen();
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    for (int i = 0; i < set.GetRecordCount(1086); ++i) {
        std::optional<Rec1086> r = set.GetRecord(1086, i)->As<Rec1086>();
        if (!r)
            continue;
        QVX_InputEvent* e = lists.AddInputEvent();
        if (!e)
            continue;
        // The count is read after the add here, so 1 is subtracted to get the position of the new
        // event.
        e->number = RecordedNumber(1086, "input event number", r->index, lists.GetInputEventCount() - 1);
        char label[24];
        std::snprintf(label, sizeof label, "IE%d", e->number + 1);
        e->label = label;
        e->SetName(r->name);
        e->color = QVX_MakeColorRef(r->color.r, r->color.g, r->color.b);
        e->animated = r->animation ? 1 : 0;
        e->inputLine = boxOpen ? r->bitNumber : -1;
    }
}
