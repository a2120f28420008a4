// The targets of a tracking event: the stored fields a target change resets, the rows each target
// shows with their values in display units, the object rule of rows 28 and 29, the rule of row
// 10, and the copy of a target to the same event of the other behaviour-tracking sources.
#include "vantor3/panes/defevents/trackeventspropwnd.h"

#include <QSlider>  // propgriditems.h uses QSlider through a QPointer

#include "vantor3/core/packedid.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

using namespace defevents;

namespace {

// Gives the events window of source s only while that window is open; a closed window counts as
// none, so callers need a single null test.
CTrackEventsPropWnd* WindowOf(int s)
{
    CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s);
    return IsPaneWndOpen(w) ? w : nullptr;
}

// The rows whose visibility follows the target alone (the object rows 28 and 29, row 10 and the
// head rows follow rules of their own).
const int kTargetRows[] = {kZone, kZoneCondition, kSequence, kSpeedValue, kValueCondition, kTimeThreshold,
                           kTolerance, kConnectionAngle, kStart, kEnd, kConnection1, kConnection2};

// Decides one cell of the target/row table. ApplyTarget asks it once for each code in kTargetRows,
// so a new target needs a case here, or the default hides all of those rows. Some rows serve
// several targets: kValueCondition is shown for speed and for connection angle, kTimeThreshold for
// everything but the zone and sequence targets.
bool RowShown(int target, int code)
{
    switch (target) {
    case QVX_EventZone:
        return code == kZone || code == kZoneCondition;
    case QVX_EventZoneSequence:
        return code == kSequence;
    case QVX_EventSpeed:
        return code == kSpeedValue || code == kValueCondition || code == kTimeThreshold;
    case QVX_EventConnectionAngle:
        return code == kValueCondition || code == kTimeThreshold || code == kConnectionAngle ||
               code == kConnection1 || code == kConnection2;
    case QVX_EventHeadDirObject:
        return code == kTimeThreshold || code == kTolerance || code == kStart || code == kEnd;
    case QVX_EventHeadDirZone:
        return code == kTimeThreshold;
    default:
        return false;
    }
}

// ApplyTarget hides these rows unless the target is the head direction to a zone in an object
// tracking mode. In that one case it leaves them alone, and ApplyHeadDirectionToZoneTarget decides
// which of them show. A row added here therefore needs its own line there too.
const int kHeadRows[] = {kHeadMounting, kHeadZone, kCorrection, kLedLeft, kLedRight, kLedNeck, kLedNose,
                         kMarkerLeft, kMarkerRight, kMarkerNeck, kMarkerNose};

} // namespace

// Runs when the user picks another target for event i. The list number is turned into a target by
// way of the tracking mode, because the same choice can mean different targets in different modes.
// The matching applier then changes this source first, and Mirror repeats the change on the other
// sources.
void CTrackEventsPropWnd::ShowTargetItems(ui::CPropertyGridItem* item, int i)
{
    auto* list = dynamic_cast<shell::CQVXCustomEnumItem*>(item);
    if (list == nullptr)
        return;
    const int v = list->GetEnum();
    const int target = TargetOfChoice(v, TrackingMode());
    // The appliers are called through one pointer so that this source and each mirrored source go
    // through exactly the same steps. A choice that maps to no known target returns before
    // anything is stored or mirrored.
    void (*apply)(int, int) = nullptr;
    switch (target) {
    case QVX_EventZone: apply = &CTrackEventsPropWnd::ApplyZoneTarget; break;
    case QVX_EventZoneSequence: apply = &CTrackEventsPropWnd::ApplySequenceTarget; break;
    case QVX_EventSpeed: apply = &CTrackEventsPropWnd::ApplySpeedTarget; break;
    case QVX_EventConnectionAngle: apply = &CTrackEventsPropWnd::ApplyConnectionAngleTarget; break;
    case QVX_EventHeadDirObject: apply = &CTrackEventsPropWnd::ApplyHeadDirectionToObjectTarget; break;
    case QVX_EventHeadDirZone: apply = &CTrackEventsPropWnd::ApplyHeadDirectionToZoneTarget; break;
    default: return;
    }
    const int s = GetSourceIndex();
    apply(s, i);
    Mirror(
        i, [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.target != b.target; },
        [&](int j) {
            // The appliers refresh the rows that depend on the target but not the target list
            // itself. In this source's window the user has just set that list; in the other window
            // it has to be set here.
            apply(j, i);
            if (CTrackEventsPropWnd* w = WindowOf(j))
                w->SetRowValue(i, kTarget, v);
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.target == b.target; });
}

namespace {

// The common frame of the appliers: the stored fields, the statistics cells, the rows.
void ApplyTarget(int s, int i, int target, const std::function<void(QVX_SourceProcessor&, QVX_TrackEvent&)>& store,
                 const std::function<void(CTrackEventsPropWnd&, QVX_SourceProcessor&, QVX_TrackEvent&)>& rows)
{
    // A missing source or event ends the call before anything is stored, shown or refreshed.
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    if (p == nullptr)
        return;
    QVX_TrackEvent* e = p->GetEvent(i);
    if (e == nullptr)
        return;
    // The stored fields change first and whether or not a window exists, so a source with a closed
    // pane still gets the new target. The rows and the statistics cells below then read the values
    // that are now in force.
    store(*p, *e);
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, s, i);
    if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s); w != nullptr && w->GetSafeHwnd()) {
        // Each row is looked up and tested on its own, so a row that this window does not have is
        // skipped.
        for (int code : kTargetRows) {
            if (ui::CPropertyGridItem* row = w->Row(i, code))
                row->SetHidden(!RowShown(target, code));
        }
        // Row 10 starts hidden for every target. Only the object head direction applier can bring
        // it back, through ApplyRow10Rule in its rows step below.
        if (ui::CPropertyGridItem* row10 = w->Row(i, kHeadAngle))
            row10->SetHidden(true);
        // With the head direction to a zone in an object tracking mode the head rows are left as
        // they are, because the rows step sets each of them. In all other cases they go away here,
        // including those left over from an earlier target.
        if (target != QVX_EventHeadDirZone || !IsObjectTrackingMode(p->GetTrackingMode())) {
            for (int code : kHeadRows) {
                if (ui::CPropertyGridItem* row = w->Row(i, code))
                    row->SetHidden(true);
            }
        }
        // Runs after the general hiding above, so that what a target shows or hides on its own has
        // the last word.
        rows(*w, *p, *e);
    }
    UpdateEventStat(EventStatUpdate::RefreshObjectCell, s, i);
}

// Shared by the four appliers whose target shows the time threshold row according to RowShown:
// speed, connection angle and the two head directions.
void ShowTimeThreshold(CTrackEventsPropWnd& w, int i, const QVX_TrackEvent& e)
{
    if (ui::CPropertyGridItem* row = w.Row(i, kTimeThreshold))
        row->SetValue(FormatText("%d", e.timeThreshold));
}

// List entry 1 stands for "at least" and entry 2 for "at most". Any other stored condition leaves
// the row unchanged, which is why the speed and connection angle appliers store one of these two
// before their rows are filled.
void ShowValueCondition(CTrackEventsPropWnd& w, int i, const QVX_TrackEvent& e)
{
    if (shell::CQVXCustomEnumItem* row = w.ListRow(i, kValueCondition)) {
        if (e.condition == QVX_CondAtLeast)
            row->SetEnum(1);
        else if (e.condition == QVX_CondAtMost)
            row->SetEnum(2);
    }
}

} // namespace

// Makes event i a zone event. Coming from another target it starts with no zone and the condition
// "present in"; an event that already was a zone event keeps both, so applying the target again
// only refreshes the rows.
void CTrackEventsPropWnd::ApplyZoneTarget(int s, int i)
{
    ApplyTarget(
        s, i, QVX_EventZone,
        [i](QVX_SourceProcessor& p, QVX_TrackEvent& e) {
            // The old target has to be compared before SetEventTarget overwrites it. Afterwards
            // the event would always look like a zone event and the reset would never happen.
            if (e.target != QVX_EventZone) {
                p.SetEventZone(i, -1);
                p.SetEventCondition(i, QVX_CondPresentIn);
            }
            p.SetEventTarget(i, QVX_EventZone);
        },
        [i](CTrackEventsPropWnd& w, QVX_SourceProcessor&, QVX_TrackEvent& e) {
            // The list number of a zone is its index plus 2, so zone 0 is entry 2 and zone 3 is
            // entry 5. A negative index means that no zone is chosen and shows the "please select"
            // entry.
            w.SetRowValue(i, kZone, e.zone < 0 ? kPleaseSelect : e.zone + 2);
            w.MarkZoneItem(i);
            // The condition list counts "present in" as 1 and "absent from" as 2; any other stored
            // condition leaves the row as it is.
            if (e.condition == QVX_CondPresentIn)
                w.SetRowValue(i, kZoneCondition, 1);
            else if (e.condition == QVX_CondAbsentFrom)
                w.SetRowValue(i, kZoneCondition, 2);
            w.ApplyObjectRule(i);
        });
}

// Makes event i a zone sequence event. The condition of a sequence is fixed to "present in", so
// its row is hidden and the stored value is set at the end without regard to the old target.
void CTrackEventsPropWnd::ApplySequenceTarget(int s, int i)
{
    ApplyTarget(
        s, i, QVX_EventZoneSequence,
        [i](QVX_SourceProcessor& p, QVX_TrackEvent& e) {
            // The zone field holds a zone index for a zone event and a sequence index here.
            // Without the reset, zone 3 of the old target would be read as sequence 3.
            if (e.target != QVX_EventZoneSequence)
                p.SetEventZone(i, -1);
            p.SetEventTarget(i, QVX_EventZoneSequence);
        },
        [i](CTrackEventsPropWnd& w, QVX_SourceProcessor&, QVX_TrackEvent& e) {
            w.SetRowValue(i, kSequence, e.zone < 0 ? kPleaseSelect : e.zone + 2);
            w.MarkSequenceItem(i);
            // The hidden condition row is set to "present in" as well, so that it agrees with the
            // condition stored below.
            w.SetRowValue(i, kZoneCondition, 1);
            w.ShowRow(i, kZoneCondition, false);
            w.ApplyObjectRule(i);
        });
    if (QVX_SourceProcessor* p = GetSourceProcessor(s))
        p->SetEventCondition(i, QVX_CondPresentIn);
}

// Makes event i a speed event. The threshold field is shared with the angle targets, where it
// holds radians, so a change of target sets it back to 0 and an old angle is not taken for a
// speed.
void CTrackEventsPropWnd::ApplySpeedTarget(int s, int i)
{
    ApplyTarget(
        s, i, QVX_EventSpeed,
        [i](QVX_SourceProcessor& p, QVX_TrackEvent& e) {
            if (e.target != QVX_EventSpeed) {
                p.SetEventThreshold(i, 0.0);
                p.SetEventTarget(i, QVX_EventSpeed);
            }
            // Tested even when the target is unchanged, because the rows step can show only these
            // two conditions. A zone condition becomes "at least", while "at most" taken over from
            // a connection angle event is kept.
            if (e.condition != QVX_CondAtLeast && e.condition != QVX_CondAtMost)
                p.SetEventCondition(i, QVX_CondAtLeast);
        },
        [i](CTrackEventsPropWnd& w, QVX_SourceProcessor& p, QVX_TrackEvent& e) {
            const bool calibrated = p.IsScaleCalibrationUsed();
            // Turns the stored threshold into what the slider shows. The limits, slider positions
            // and value all come from this one result and belong together, so they must be set as
            // a group.
            const SpeedRow speed = SpeedRowOf(e.threshold, calibrated, p.GetMeanUnitsPerPixel());
            if (auto* row = dynamic_cast<shell::CQVXCustomSliderItem*>(w.Row(i, kSpeedValue))) {
                if (calibrated)
                    SetGridItemText(row, CalibratedSpeedCaption(p.GetCalibrationUnits()));
                // The limits go in before the value, so that the value is placed on the new scale
                // and not on that of the previous calibration.
                row->SetFloatRange(speed.low, speed.high);
                row->SetRange(speed.minPos, speed.maxPos);
                w.SetSliderRow(row, speed.value);
            }
            ShowTimeThreshold(w, i, e);
            ShowValueCondition(w, i, e);
            w.ApplyObjectRule(i);
        });
}

// Makes event i a connection angle event. The stored threshold is in radians and the row shows
// degrees, so a stored 1.5708 appears as about 90. As with speed, a change of target sets the
// threshold to 0 and only "at least" or "at most" can remain as condition.
void CTrackEventsPropWnd::ApplyConnectionAngleTarget(int s, int i)
{
    ApplyTarget(
        s, i, QVX_EventConnectionAngle,
        [i](QVX_SourceProcessor& p, QVX_TrackEvent& e) {
            if (e.target != QVX_EventConnectionAngle) {
                p.SetEventThreshold(i, 0.0);
                p.SetEventTarget(i, QVX_EventConnectionAngle);
            }
            if (e.condition != QVX_CondAtLeast && e.condition != QVX_CondAtMost)
                p.SetEventCondition(i, QVX_CondAtLeast);
        },
        [i](CTrackEventsPropWnd& w, QVX_SourceProcessor& p, QVX_TrackEvent& e) {
            ui::CPropertyGridItem* row = w.Row(i, kConnectionAngle);
            w.SetSliderRow(row, RadiansToDegrees(e.threshold));
            SetGridItemText(row, "     Value (degrees)");
            ShowTimeThreshold(w, i, e);
            ShowValueCondition(w, i, e);
            w.MarkConnection1Item(i);
            w.MarkConnection2Item(i);
            // The two connection ends are chosen from markers in modes 3 and 4 and from LEDs in
            // mode 2. In any other mode the choice lists are not filled.
            const int mode = p.GetTrackingMode();
            if (mode == 3 || mode == 4)
                w.FillMarkerConnectionChoices(i);
            else if (mode == 2)
                w.FillLedConnectionChoices(i);
            w.ApplyObjectRule(i);
        });
}

// Makes event i a head direction to object event. Only the angle is set back to 0 when the target
// changes; the tolerance and the time threshold keep their stored values and are shown as they
// are.
void CTrackEventsPropWnd::ApplyHeadDirectionToObjectTarget(int s, int i)
{
    ApplyTarget(
        s, i, QVX_EventHeadDirObject,
        [i](QVX_SourceProcessor& p, QVX_TrackEvent& e) {
            if (e.target != QVX_EventHeadDirObject)
                p.SetEventThreshold(i, 0.0);
            p.SetEventTarget(i, QVX_EventHeadDirObject);
        },
        [i](CTrackEventsPropWnd& w, QVX_SourceProcessor&, QVX_TrackEvent& e) {
            // The angle row is filled even though it may stay hidden, so its value is right
            // whenever ApplyRow10Rule shows it.
            ui::CPropertyGridItem* row = w.Row(i, kHeadAngle);
            w.SetSliderRow(row, RadiansToDegrees(e.threshold));
            SetGridItemText(row, "     Value (degrees)");
            w.SetSliderRow(w.Row(i, kTolerance), RadiansToDegrees(e.angleTolerance));
            ShowTimeThreshold(w, i, e);
            w.MarkStartItem(i);
            w.MarkEndItem(i);
            w.ApplyObjectRule(i);
            // Has to come after the general hiding in ApplyTarget, which switched row 10 off.
            w.ApplyRow10Rule(i);
        });
}

// Makes event i a head direction to zone event. It stores only the target: type, zone and
// correction are read through HeadZoneType, HeadZone and HeadZoneCorrection, apart from the
// threshold and zone fields that the other targets reset.
void CTrackEventsPropWnd::ApplyHeadDirectionToZoneTarget(int s, int i)
{
    ApplyTarget(
        s, i, QVX_EventHeadDirZone, [i](QVX_SourceProcessor& p, QVX_TrackEvent&) { p.SetEventTarget(i, QVX_EventHeadDirZone); },
        [i](CTrackEventsPropWnd& w, QVX_SourceProcessor& p, QVX_TrackEvent& e) {
            ShowTimeThreshold(w, i, e);
            const int mode = p.GetTrackingMode();
            const bool leds = mode == 2;
            const bool markers = mode == 3 || mode == 4;
            // In other tracking modes there is nothing on the head to choose, so only the time
            // threshold and the object rule apply.
            if (leds || markers) {
                ui::CPropertyGridItem* mounting = w.Row(i, kHeadMounting);
                if (mounting != nullptr) {
                    SetGridItemText(mounting, leds ? "LEDs on Head" : "     Markers on Head");
                    mounting->SetDescription(
                        leds ? "Select if LEDs are mounted on the head from left to right side or from neck to nose"
                             : "Select if markers are mounted on the head from left to right side or from neck to "
                               "nose");
                    mounting->SetHidden(false);
                }
                // Type 0, mounted from left to right, is list entry 1; the other type, from neck
                // to nose, is entry 2.
                w.SetRowValue(i, kHeadMounting, e.HeadZoneType(markers) == 0 ? 1 : 2);
                const bool leftRight = e.HeadZoneType(markers) == 0;
                // Two yes/no answers, LEDs or markers and left-right or neck-nose, leave exactly
                // two of these eight rows visible. In mode 3 with type 0 they are kMarkerLeft and
                // kMarkerRight. All eight are set each time, so a pair shown earlier goes away.
                w.ShowRow(i, kLedLeft, leds && leftRight);
                w.ShowRow(i, kLedRight, leds && leftRight);
                w.ShowRow(i, kLedNeck, leds && !leftRight);
                w.ShowRow(i, kLedNose, leds && !leftRight);
                w.ShowRow(i, kMarkerLeft, markers && leftRight);
                w.ShowRow(i, kMarkerRight, markers && leftRight);
                w.ShowRow(i, kMarkerNeck, markers && !leftRight);
                w.ShowRow(i, kMarkerNose, markers && !leftRight);
                w.ShowRow(i, kHeadZone, true);
                const int headZone = e.HeadZone(markers);
                w.SetRowValue(i, kHeadZone, headZone < 0 ? kPleaseSelect : headZone + 2);
                w.MarkLeftItem(i);
                w.MarkRightItem(i);
                w.MarkNoseItem(i);
                w.MarkNeckItem(i);
                w.MarkHeadDirectionZoneItem(i);
                if (ui::CPropertyGridItem* row = w.Row(i, kCorrection)) {
                    row->SetValue(FormatText("%.1f", static_cast<double>(e.HeadZoneCorrection(markers))));
                    row->SetHidden(false);
                }
            }
            w.ApplyObjectRule(i);
        });
}

// Sets caption and help of the object mode row. For the first group of targets the object enters
// the event's computations; for the second it only serves the track length, and the caption says
// so. With byHandler the first group gets help texts without the event label. A target in neither
// group leaves the row unchanged.
void CTrackEventsPropWnd::SetObjectModeTexts(int i, bool byHandler)
{
    const QVX_TrackEvent* e = Ev(i);
    ui::CPropertyGridItem* row = Row(i, kObjectMode);
    if (e == nullptr || row == nullptr)
        return;
    const char* l = e->label.c_str();
    const bool firstGroup =
        e->target == QVX_EventZone || e->target == QVX_EventZoneSequence || e->target == QVX_EventSpeed;
    const bool secondGroup = e->target == QVX_EventConnectionAngle || e->target == QVX_EventHeadDirObject ||
                             e->target == QVX_EventHeadDirZone;
    const bool all = e->useAveragedCG != 0;
    if (firstGroup) {
        SetGridItemText(row, "Object");
        if (byHandler)
            row->SetDescription(all ? "The computations are made using center of gravity of all active objects"
                                    : "The computations are made using center of gravity of a selected object");
        else
            row->SetDescription(
                all ? FormatText("The computations for Event %s are made using center of gravity of all active objects", l)
                    : FormatText("The computations for Event %s are made using center of gravity of a selected object", l));
    } else if (secondGroup) {
        SetGridItemText(row, "Object for Track Length");
        row->SetDescription(
            all ? FormatText("Track Length for Event %s is computed using center of gravity of all active objects", l)
                : FormatText("Track Length for Event %s is computed using center of gravity of a selected object", l));
    }
}

// Decides rows 28 and 29 from the tracking mode and the useAveragedCG flag. Outside object
// tracking both are hidden. With the averaged center of gravity the mode row shows entry 1 and the
// object list is hidden; with a selected object the mode row shows entry 2 and both are visible.
void CTrackEventsPropWnd::ApplyObjectRule(int i)
{
    QVX_SourceProcessor* p = Proc();
    const QVX_TrackEvent* e = Ev(i);
    if (p == nullptr || e == nullptr)
        return;
    SetObjectModeTexts(i);
    const int mode = p->GetTrackingMode();
    // The texts above are set even when the rows are hidden here, so they are current once a mode
    // change shows the rows again.
    if (!IsObjectTrackingMode(mode)) {
        ShowRow(i, kObjectMode, false);
        ShowRow(i, kObjectChoice, false);
        return;
    }
    if (e->useAveragedCG) {
        SetRowValue(i, kObjectMode, 1);
        ShowRow(i, kObjectMode, true);
        ShowRow(i, kObjectChoice, false);
        return;
    }
    SetRowValue(i, kObjectMode, 2);
    ShowRow(i, kObjectMode, true);
    ShowRow(i, kObjectChoice, true);
    if (mode == 2)
        FillStartEndLedChoices(i);
    else
        FillStartEndMarkerChoices(i);
    MarkObjectItem(i);
}

// Row 10 is shown only for a head direction to object event that uses a selected object whose
// index is negative. In mode 2 an activeLed of -1 shows the row and an activeLed of 0 hides it;
// modes 3 and 4 test activeMarker in the same way.
void CTrackEventsPropWnd::ApplyRow10Rule(int i)
{
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    const int mode = TrackingMode();
    bool show = false;
    if (e->target == QVX_EventHeadDirObject && !e->useAveragedCG) {
        if (mode == 2)
            show = e->activeLed < 0;
        else if (mode == 3 || mode == 4)
            show = e->activeMarker < 0;
    }
    ShowRow(i, kHeadAngle, show);
}
