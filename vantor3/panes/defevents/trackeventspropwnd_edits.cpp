// The value changes of the tracking events grid: the dispatcher and the handlers of every row
// (name, colour, target, zone and sequence, conditions, thresholds, output line, signal type,
// pulse duration, objects, head mounting and head points, connections, angles, correction).
#include "vantor3/panes/defevents/trackeventspropwnd.h"

#include <QSlider>  // propgriditems.h uses QSlider through a QPointer

#include <cmath>

#include "vantor3/core/packedid.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/defevents/trackeventsfields.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

using namespace defevents;

namespace {

// Returns the tracking events pane of source s when it is open, and null otherwise. The copy
// handlers below rely on that null: they still write the other source's event, and skip the grid
// work when there is no open pane to update.
CTrackEventsPropWnd* WindowOf(int s)
{
    CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s);
    return IsPaneWndOpen(w) ? w : nullptr;
}

// The dynamic cast yields null for a null item and for a row that is not an enum row. Both cases
// give -1, which lets a caller pass a row lookup straight in without testing it first.
int EnumValue(ui::CPropertyGridItem* item)
{
    auto* list = dynamic_cast<shell::CQVXCustomEnumItem*>(item);
    return list ? list->GetEnum() : -1;
}

// Does nothing for a null item or a row of another kind, so the result of Row() can be passed in
// directly even if that row does not exist. It sets the option number without redrawing; callers
// that need the cell repainted at once call Redraw themselves.
void SetEnumValue(ui::CPropertyGridItem* item, int value)
{
    if (auto* list = dynamic_cast<shell::CQVXCustomEnumItem*>(item))
        list->SetEnum(value);
}

// Reads the number of a slider row. A null item or another kind of row reads as 0.0, which a
// caller cannot tell apart from a slider standing at zero.
double SliderValue(ui::CPropertyGridItem* item)
{
    auto* slider = dynamic_cast<shell::CQVXCustomSliderItem*>(item);
    return slider ? slider->GetValue() : 0.0;
}

// The option of object n ("LED %d" / "Marker %d" with n + 1) in a row, "Please Select" when n is
// -1 or has no option.
int OptionOfObject(ui::CPropertyGridItem* item, const char* prefix, int n)
{
    // Options are looked up by caption because the list of a row need not hold every object, so an
    // option number cannot be computed from the object index. With the prefix "LED " and n = 2 the
    // search is for "LED 3", and the data stored with that entry is the option number returned.
    if (item == nullptr || n < 0)
        return kPleaseSelect;
    const ui::CPropertyGridConstraints* c = item->GetConstraints();
    const int k = c->FindConstraint(FormatText("%s%d", prefix, n + 1));
    return k >= 0 ? c->GetDataAt(k) : kPleaseSelect;
}

// The caption of the option a row shows.
std::string ChosenCaption(ui::CPropertyGridItem* item)
{
    // Goes the opposite way to OptionOfObject: from the option number to the text. The handlers
    // parse the object index or connection id out of this text. An empty string comes back for a
    // null item or an option number that the list does not hold.
    if (item == nullptr)
        return {};
    const ui::CPropertyGridConstraints* c = item->GetConstraints();
    const int k = c->FindConstraintByData(EnumValue(item));
    return k >= 0 ? c->GetAt(k) : std::string();
}

} // namespace

// ---- dispatcher ------------------------------------------------------------------------------------

void CTrackEventsPropWnd::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    // Entry point for every edit in the grid. It decodes the row, checks that the event exists,
    // runs one handler and then restarts the event. The handlers dereference GetEvent(i) without a
    // test of their own, so they depend on the checks made here and must not be reached by a path
    // that skips them.
    QVX_SourceProcessor* p = Proc();
    if (item == nullptr || p == nullptr)
        return;
    // A row id carries two numbers: the event index in the high 16 bits and the row code in the
    // low 16 bits. An id of 0x00030005 is therefore row code 5 of event 3.
    const int i = static_cast<int>(PackedIdHigh16(item->GetID()));
    const int code = static_cast<int>(PackedIdLow16(item->GetID()));
    if (p->GetEvent(i) == nullptr)
        return;
    // Name and colour may open a dialog; they take the lock only around their writes and do not
    // restart the event.
    if (code == kName) {
        OnNameChanged(item, i);
        ShowWarnings();
        return;
    }
    if (code == kColor) {
        OnColorChanged(item, i);
        ShowWarnings();
        return;
    }
    {
        // Held for the whole handler and the restart after it, so the processing side cannot see
        // an event that is half changed. Handlers called from this switch need no lock for their
        // own source; locks further down are for the processors of other sources or are taken a
        // second time by the same thread.
        QVX_ProcessorLock lock(*p);
        switch (code) {
        case kTarget: ShowTargetItems(item, i); break;
        case kZone: OnZoneChanged(item, i); break;
        case kZoneCondition: OnZoneConditionChanged(item, i); break;
        case kSequence: OnSequenceChanged(item, i); break;
        case kSpeedValue: OnSpeedValueChanged(item, i); break;
        case kValueCondition: OnValueConditionChanged(item, i); break;
        case kTimeThreshold: OnTimeThresholdChanged(item, i); break;
        case kHeadAngle: OnHeadAngleChanged(item, i); break;
        case kTolerance: OnAngleToleranceChanged(item, i); break;
        case kConnectionAngle: OnConnectionAngleChanged(item, i); break;
        case kStart: OnStartPointChanged(item, i); break;
        case kEnd: OnEndPointChanged(item, i); break;
        case kHeadMounting: OnHeadMountingChanged(item, i); break;
        case kHeadZone: OnHeadZoneChanged(item, i); break;
        case kCorrection: OnHeadCorrectionChanged(item, i); break;
        // The LED and marker rows of one head point share a handler. The handler can still tell
        // them apart, since the row code is part of the item's id.
        case kLedLeft:
        case kMarkerLeft: OnHeadLeftChanged(item, i); break;
        case kLedRight:
        case kMarkerRight: OnHeadRightChanged(item, i); break;
        case kLedNeck:
        case kMarkerNeck: OnHeadNeckChanged(item, i); break;
        case kLedNose:
        case kMarkerNose: OnHeadNoseChanged(item, i); break;
        case kConnection1: OnConnection1Changed(item, i); break;
        case kConnection2: OnConnection2Changed(item, i); break;
        case kObjectMode: OnObjectModeChanged(item, i); break;
        case kObjectChoice: OnObjectChoiceChanged(item, i); break;
        case kOutput: OnOutputChanged(item, i); break;
        case kSignalType: OnSignalTypeChanged(item, i); break;
        case kPulseDuration: OnPulseDurationChanged(item, i); break;
        case kRawThreshold: OnRawThresholdChanged(item, i); break;
        default: break;
        }
        // The category row is only the heading of an event and changes no setting, so it must not
        // interrupt a running event.
        if (code != kCategory) {
            // Restart the event's evaluation (also after a refusal), its output switched off.
            if (const QVX_TrackEvent* e = p->GetEvent(i)) {
                if (g_pTrigBox != nullptr && e->outputLine >= 0 && e->outputLine < 12)
                    g_pTrigBox->RequestOutputLineOff(e->outputLine);
            }
            p->ResetEventState(i);
            UpdateEventStat(EventStatUpdate::ResetEvent, GetSourceIndex(), i);
        }
    }
    // Stands outside the block above, so the processor lock is already released when the warnings
    // collected by the handlers are shown.
    ShowWarnings();
}

// ---- name and colour ------------------------------------------------------------------------------

void CTrackEventsPropWnd::OnNameChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int s = GetSourceIndex();
    // The old name is fetched before anything is written, because both refusals below put it back
    // into the cell.
    const std::string old = p->GetEventName(i);
    const std::string name = item->GetValue();
    if (name.empty()) {
        item->SetValue(old);
        Warn("Event name can't be blank.");
        return;
    }
    {
        // The uniqueness test and the write share one lock, so no other holder of the lock can
        // take the name between them. The block ends before the refreshes of the other panes.
        QVX_ProcessorLock lock(*p);
        if (!IsEventNameUnique(i, s, name, 0)) {
            item->SetValue(old);
            Warn("Event name must be unique.");
            return;
        }
        p->SetEventName(i, name);
    }
    UpdateEventStat(EventStatUpdate::RefreshEventRow, s, i);
    RefreshCombinationEventChoices(s);
    UpdateOverlayRecord(kRecordTrackEvent, s, i, -1);
}

// One row reports two different actions: a click on the colour field, which opens the colour
// picker, and a change of the check box, which turns the event's display on or off. IsColorClicked
// tells them apart.
void CTrackEventsPropWnd::OnColorChanged(ui::CPropertyGridItem* item, int i)
{
    auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(item);
    QVX_SourceProcessor* p = Proc();
    const int s = GetSourceIndex();
    if (color == nullptr)
        return;
    if (color->IsColorClicked()) {
        // The flag is cleared before the picker opens and on the cancelled path too. If it stayed
        // set, the next change of the check box would be taken for a click on the colour.
        color->SetColorClicked(false);
        // The picker starts from the event's present colour. An empty result means that the user
        // cancelled; the early return then leaves the event, the row, the graphs and the overlay
        // record as they were.
        const std::optional<COLORREF> chosen = PickColor(p->GetEventColor(i));
        if (!chosen)
            return;
        p->SetEventColor(i, GetRValue(*chosen), GetGValue(*chosen), GetBValue(*chosen));
        color->SetColor(static_cast<BYTE>(GetRValue(*chosen)), static_cast<BYTE>(GetGValue(*chosen)),
                        static_cast<BYTE>(GetBValue(*chosen)));
        color->RedrawGrid();
        // Open graph views are given the new colour explicitly. The value is read back from the
        // processor, so the graphs show what was really stored.
        for (CPhotoGraphView* view : OpenGraphViewsOf(s))
            view->SetEventColour(i, p->GetEventColor(i));
    } else {
        {
            QVX_ProcessorLock lock(*p);
            if (QVX_TrackEvent* e = p->GetEvent(i))
                e->animated = color->GetCheck() ? 1 : 0;
            // The row's colour is stored only when the box is checked. Unchecking changes just the
            // animated flag, so the event keeps its colour for the next time it is switched on.
            if (color->GetCheck())
                p->SetEventColor(i, color->GetRed(), color->GetGreen(), color->GetBlue());
        }
        if (!color->GetCheck())
            UpdateEventStat(EventStatUpdate::ClearEventState, s, i);
    }
    UpdateOverlayRecord(kRecordTrackEvent, s, i, -1);
}

// ---- zone, sequence, conditions, thresholds ----------------------------------------------------------

void CTrackEventsPropWnd::OnZoneChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int s = GetSourceIndex();
    const int v = EnumValue(item);
    // Option numbers run two ahead of zone indices: option 5 stores zone 3, and option 1 stores
    // -1, which means no zone. The sequence, head zone and connection rows use the same offset.
    p->SetEventZone(i, v - 2);
    // A photometry event shows its zone in another cell of the status pane than the other targets
    // do, so the kind of refresh depends on the target. The target is taken from the event passed
    // in, because the same index may have a different target in another source.
    auto refreshCells = [i](int source, const QVX_TrackEvent& e) {
        UpdateEventStat(e.target == QVX_EventPhotometry ? EventStatUpdate::RefreshObjectCell
                                                        : EventStatUpdate::RefreshTargetCells,
                        source, i);
    };
    refreshCells(s, *p->GetEvent(i));
    MarkZoneItem(i);
    // The first predicate tells whether two events differ in this field, the second whether they
    // agree; the lambda between them does the copy to source j. The other handlers below pass
    // their fields in the same pattern.
    RecordOrMirror(
        i, [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.zone != b.zone; },
        [&](int j) {
            QVX_SourceProcessor* pj = GetSourceProcessor(j);
            pj->SetEventZone(i, v - 2);
            // The zone of source j is already stored at this point. A closed pane therefore misses
            // only the update of its row, not the setting itself.
            if (CTrackEventsPropWnd* w = WindowOf(j)) {
                w->SetRowValue(i, kZone, v);
                w->MarkZoneItem(i);
            }
            refreshCells(j, *pj->GetEvent(i));
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.zone == b.zone; });
}

void CTrackEventsPropWnd::OnZoneConditionChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int v = EnumValue(item);
    // Option 1 means "present in" and any other value means "absent from". OnValueConditionChanged
    // writes the same condition field with another pair of constants, so the meaning of the field
    // depends on the event's target.
    p->SetEventCondition(i, v == 1 ? QVX_CondPresentIn : QVX_CondAbsentFrom);
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, GetSourceIndex(), i);
    const int condition = p->GetEventCondition(i);
    Mirror(
        i, [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.condition != b.condition; },
        [&](int j) {
            GetSourceProcessor(j)->SetEventCondition(i, condition);
            if (CTrackEventsPropWnd* w = WindowOf(j))
                w->SetRowValue(i, kZoneCondition, v);
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.condition == b.condition; });
}

// A sequence index is kept in the same field as a zone index, so the target decides how the number
// is read. This handler may refuse the choice, and all that follows the test works with the stored
// value, not with the option the user picked.
void CTrackEventsPropWnd::OnSequenceChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int k = EnumValue(item) - 2;
    // A negative k stands for no sequence and is accepted without asking for a zone count. A real
    // sequence must hold at least one zone.
    if (k >= 0 && p->GetSequenceZoneCount(k) <= 0) {
        // The event has not been touched yet, so its stored index still gives the old option: a
        // stored 1 shows option 3, and a stored -1 shows option 1.
        SetEnumValue(item, p->GetEventZone(i) + 2);
        if (auto* row = dynamic_cast<shell::CQVXCustomEnumItem*>(item))
            row->Redraw();
        Warn("C929 Sequence can't be used in tracking event since it doesn't contain zones. Add zones to the "
             "sequence and try again.");
    } else {
        p->SetEventZone(i, k);
        UpdateEventStat(EventStatUpdate::RefreshTargetCells, GetSourceIndex(), i);
    }
    MarkSequenceItem(i);
    // Read back after both branches. After a refusal this is the old index, so an empty sequence
    // is never passed on to the other sources.
    const int stored = p->GetEventZone(i);
    Mirror(
        i, [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.zone != b.zone; },
        [&](int j) {
            GetSourceProcessor(j)->SetEventZone(i, stored);
            if (CTrackEventsPropWnd* w = WindowOf(j)) {
                w->SetRowValue(i, kSequence, stored + 2);
                w->MarkSequenceItem(i);
            }
            UpdateEventStat(EventStatUpdate::RefreshTargetCells, j, i);
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.zone == b.zone; });
}

void CTrackEventsPropWnd::OnSpeedValueChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    // The threshold written here is the same field that OnAngleChanged fills with radians. Without
    // this test a speed value could overwrite the angle of an event with another target.
    if (p->GetEventTarget(i) != QVX_EventSpeed)
        return;
    const double v = SliderValue(item);
    const bool calibrated = p->IsScaleCalibrationUsed();
    if (calibrated) {
        // The plain threshold is kept in pixels and the scaled one in the calibrated unit the user
        // typed. With 0.5 units per pixel, a speed of 10 is stored as 10 / 0.5 = 20 in the plain
        // field and as 10 in the scaled one.
        p->SetEventThreshold(i, v / p->GetMeanUnitsPerPixel());
        p->SetEventScaledSpeedThreshold(i, v);
    } else {
        p->SetEventThreshold(i, v);
    }
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, GetSourceIndex(), i);
    // Copied to speed events of sources with the same use of the calibration; the records of
    // every behavioural source are written without an agreement test.
    Mirror(i, nullptr,
           [&](int j) {
               QVX_SourceProcessor* pj = GetSourceProcessor(j);
               // The same number would mean a different speed in a source that is not calibrated
               // in the same way, and another threshold altogether in an event that is not a speed
               // event. Such sources are left alone.
               if (pj->GetEventTarget(i) != QVX_EventSpeed || pj->IsScaleCalibrationUsed() != calibrated)
                   return;
               bool copied = false;
               if (calibrated) {
                   const double uj = pj->GetMeanUnitsPerPixel();
                   // Each source has its own scale, so the comparison is made in calibrated units
                   // and not in pixels. The small tolerance absorbs the rounding of dividing and
                   // multiplying by the scale; an exact test could report a difference between
                   // equal speeds.
                   if (std::fabs(pj->GetEventThreshold(i) * uj - v) > 1e-05) {
                       pj->SetEventThreshold(i, v / uj);
                       pj->SetEventScaledSpeedThreshold(i, v);
                       copied = true;
                   }
               } else if (pj->GetEventThreshold(i) != v) {
                   // Without calibration the number is copied as it stands and goes through no
                   // arithmetic, so an exact comparison is enough.
                   pj->SetEventThreshold(i, v);
                   copied = true;
               }
               if (!copied)
                   return;
               if (CTrackEventsPropWnd* w = WindowOf(j))
                   w->SetSliderRow(w->Row(i, kSpeedValue), v);
               UpdateEventStat(EventStatUpdate::RefreshTargetCells, j, i);
           },
           nullptr);
}

void CTrackEventsPropWnd::OnValueConditionChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int v = EnumValue(item);
    // Option 1 selects "at least" and any other value "at most". The stored condition is read back
    // below, and that value is what the other sources receive.
    p->SetEventCondition(i, v == 1 ? QVX_CondAtLeast : QVX_CondAtMost);
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, GetSourceIndex(), i);
    const int condition = p->GetEventCondition(i);
    RecordOrMirror(
        i, [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.condition != b.condition; },
        [&](int j) {
            GetSourceProcessor(j)->SetEventCondition(i, condition);
            if (CTrackEventsPropWnd* w = WindowOf(j))
                w->SetRowValue(i, kValueCondition, v);
            UpdateEventStat(EventStatUpdate::RefreshTargetCells, j, i);
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.condition == b.condition; });
}

void CTrackEventsPropWnd::OnTimeThresholdChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const std::string text = item->GetValue();
    // Negative input is raised to 0, so "-5" stores 0. The text itself is not rewritten: this row
    // keeps what was typed, and the rows of other sources are given the same text rather than the
    // number.
    const int t = std::max(0, LeadingInt(text));
    p->SetEventTimeThreshold(i, t);
    RecordOrMirror(
        i, [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.timeThreshold != b.timeThreshold; },
        [&](int j) {
            GetSourceProcessor(j)->SetEventTimeThreshold(i, t);
            if (CTrackEventsPropWnd* w = WindowOf(j)) {
                if (ui::CPropertyGridItem* row = w->Row(i, kTimeThreshold))
                    row->SetValue(text);
            }
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.timeThreshold == b.timeThreshold; });
}

// ---- outputs --------------------------------------------------------------------------------------------

void CTrackEventsPropWnd::OnSignalTypeChanged(ui::CPropertyGridItem* item, int i)
{
    // Option 1 is a pulse, stored as type 0; the other option is a continuous level, stored as
    // type 1. The pulse duration row is shown for a pulse alone, since a level lasts as long as
    // the event is true.
    QVX_SourceProcessor* p = Proc();
    const int s = GetSourceIndex();
    const int v = EnumValue(item);
    const std::string label = p->GetEventLabel(i);
    if (v == 1) {
        p->SetEventSignalType(i, 0);
        ShowRow(i, kPulseDuration, true);
        item->SetDescription("Digital output signal is a pulse");
    } else {
        // A level needs an output line to hold, so the line is checked before anything is written.
        // On the early return the row's description, the duration row and the overlay record stay
        // unchanged.
        const int line = p->GetEventBitNumber(i);
        if (line < 0) {
            // Without an output line the event stays a pulse; the row shows what it holds.
            SetEnumValue(item, p->GetEventSignalType(i) == 0 ? 1 : 2);
            return;
        }
        p->SetEventSignalType(i, 1);
        std::string description;
        // Without a connected box, or with a line above 11, the type is still stored but no output
        // is configured, and the description stays empty.
        if (g_pTrigBox != nullptr && line < 12) {
            int mode = 0;
            int polarity = 0;
            {
                // The mode is set and read back together with the polarity under one lock of the
                // box, so both values belong to the same moment. The lock ends before the texts
                // are built.
                QVX_TrigBoxLock lock(*g_pTrigBox);
                g_pTrigBox->SetDigitalOutputMode(line, 1);
                mode = g_pTrigBox->m_digitalOutputs[line].mode;
                polarity = g_pTrigBox->m_digitalOutputs[line].level;
            }
            // The description follows what the box reports, not what was asked of it. Polarity 0
            // is described as going from high to low during the event and polarity 1 as going from
            // low to high; any other state leaves the text empty.
            if (mode == 1 && polarity == 0)
                description = FormatText("Digital output signal for Event %s is a continuous level. It changes from "
                                        "high to low when Event %s happens and stays low while the event is true",
                                        label.c_str(), label.c_str());
            else if (mode == 1 && polarity == 1)
                description = FormatText("Digital output signal for Event %s is a continuous level. It changes from "
                                        "low to high when Event %s happens and stays high while the event is true",
                                        label.c_str(), label.c_str());
        }
        ShowRow(i, kPulseDuration, false);
        item->SetDescription(description);
    }
    if (IsOverlayEdition() && IsBehaviorTrackingSource(s))
        UpdateOverlaySettingsRecord(kRecordTrackEvent, s, i, -1);
}

// Assigns or clears the digital output line of an event. The signal type and pulse duration rows
// depend on having a line, so their visibility is worked out again here.
void CTrackEventsPropWnd::OnOutputChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int s = GetSourceIndex();
    const int v = EnumValue(item);
    if (v == kPleaseSelect) {
        // Clearing the line hides both dependent rows. The signal type and the duration remain
        // stored in the event and come back when a line is chosen again.
        p->SetEventBitNumber(i, -1);
        ShowRow(i, kSignalType, false);
        ShowRow(i, kPulseDuration, false);
    } else {
        // Channel choices start at option 2, so option 2 is channel 0. The channel is converted to
        // a line index before it is compared or stored, and the event holds the index.
        const int line = QVX_TrigBox::ChannelToIndex(v - 2);
        std::string warning;
        // Tested before the write, so two events cannot be given the same line through this row.
        // On a conflict the call fills in the warning text, the cell returns to the stored line
        // and the function leaves with the event unchanged.
        if (IsOutputLineInUse(line, i, 0, s, &warning)) {
            const int stored = p->GetEventBitNumber(i);
            SetEnumValue(item, stored >= 0 ? QVX_TrigBox::ChannelToIndex(stored) + 2 : kPleaseSelect);
            if (auto* row = dynamic_cast<shell::CQVXCustomEnumItem*>(item))
                row->Redraw();
            Warn(warning);
            return;
        }
        p->SetEventBitNumber(i, line);
        ShowRow(i, kSignalType, true);
        // The signal type row was hidden while the event had no line, so its option is set again
        // from the stored type: type 0 becomes option 1, any other type option 2. The duration row
        // is shown for type 0 only.
        if (p->GetEventSignalType(i) != 0) {
            SetRowValue(i, kSignalType, 2);
            ShowRow(i, kPulseDuration, false);
        } else {
            SetRowValue(i, kSignalType, 1);
            ShowRow(i, kPulseDuration, true);
        }
        item->Redraw();
    }
    UpdateEventStat(EventStatUpdate::FillEventRow, s, i);
    MarkOutputItem(i);
    UpdateOverlayRecord(kRecordTrackEvent, s, i, -1);
}

// Options are numbered from 1 to kPulseChoiceCount. A value outside that range leaves the stored
// duration as it is, and the code below then carries on with that stored value.
void CTrackEventsPropWnd::OnPulseDurationChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int s = GetSourceIndex();
    const int v = EnumValue(item);
    if (v >= 1 && v <= kPulseChoiceCount)
        p->SetEventPulseDuration(i, PulseDurationOfChoice(v));
    if (!IsOverlayEdition())
        return;
    // A source without behaviour tracking has nothing to pass on to the others, so it writes its
    // own record and stops here.
    if (!IsBehaviorTrackingSource(s)) {
        UpdateOverlaySettingsRecord(kRecordTrackEvent, s, i, -1);
        return;
    }
    // Taken from the processor instead of from the option, so the other sources receive exactly
    // the duration this event holds, even when the option was out of range.
    const double seconds = p->GetEventPulseDuration(i);
    SetRefreshingPanes(false);
    Mirror(
        i, [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.pulseDuration != b.pulseDuration; },
        [&](int j) {
            GetSourceProcessor(j)->SetEventPulseDuration(i, seconds);
            if (CTrackEventsPropWnd* w = WindowOf(j))
                w->SetRowValue(i, kPulseDuration, v);
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.pulseDuration == b.pulseDuration; });
}

// Stores the raw photometry threshold and moves its line in the open raw signal graph. This
// handler writes its own source's record and does not copy the value to other sources.
void CTrackEventsPropWnd::OnRawThresholdChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int s = GetSourceIndex();
    // The number is rounded to float before it is stored as a double, so 0.1 is kept as roughly
    // 0.1000000015. Comparing the stored value exactly with the typed one can therefore fail.
    const float t = static_cast<float>(LeadingDouble(item->GetValue()));
    p->SetEventRawPhotoThreshold(i, static_cast<double>(t));
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, s, i);
    if (IsPhotometrySource(s)) {
        const QVX_Source* src = GetSource(s);
        // The first entry of graphViews is the raw signal graph here. A missing source and an
        // entry below zero are treated alike: there is no graph to update.
        const int raw = src ? src->graphViews[0] : -1;
        if (raw >= 0 && IsPhotoGraphPaneOpen(raw)) {
            if (CPhotoGraphView* view = GetPhotoGraphView(raw)) {
                view->UpdateEventThreshold(i);
                view->Redraw();
                if (view->IsAutoYScale()) {
                    // With automatic scaling the thresholds of all events of this processor are
                    // brought into the range, not just the edited one, so that moving one line
                    // does not push another out of view. The second redraw is needed because the
                    // range may have changed since the first.
                    for (int k = 0; k < p->GetEventCount(); ++k)
                        view->KeepInYRange(p->GetEventRawPhotoThreshold(k));
                    view->Redraw();
                }
            }
        }
    }
    UpdateOverlaySettingsRecord(kRecordTrackEvent, s, i, -1);
}

// ---- head direction zone and correction ----------------------------------------------------------------

void CTrackEventsPropWnd::OnHeadZoneChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    // Uses the same offset of two as the zone row: option 2 is zone 0 and option 1 gives -1 for no
    // zone. Both z and the plain option number are kept, z for the events and v for the rows of
    // the other panes.
    const int z = EnumValue(item) - 2;
    p->GetEvent(i)->SetHeadZone(z);
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, GetSourceIndex(), i);
    MarkHeadDirectionZoneItem(i);
    const int v = EnumValue(item);
    Mirror(
        i,
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.headDirectionZone != b.headDirectionZone; },
        [&](int j) {
            GetSourceProcessor(j)->GetEvent(i)->SetHeadZone(z);
            if (CTrackEventsPropWnd* w = WindowOf(j)) {
                w->SetRowValue(i, kHeadZone, v);
                w->MarkHeadDirectionZoneItem(i);
            }
            UpdateEventStat(EventStatUpdate::RefreshTargetCells, j, i);
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.headDirectionZone == b.headDirectionZone; });
}

// The correction is parsed from text and held as a float. The same float goes to the other
// sources, so the exact comparison in the predicates finds them equal after the copy.
void CTrackEventsPropWnd::OnHeadCorrectionChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const float t = static_cast<float>(LeadingDouble(item->GetValue()));
    p->GetEvent(i)->SetHeadZoneCorrection(t);
    Mirror(
        i,
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.headZoneCorrection != b.headZoneCorrection; },
        [&](int j) {
            QVX_TrackEvent* e = GetSourceProcessor(j)->GetEvent(i);
            e->SetHeadZoneCorrection(t);
            if (CTrackEventsPropWnd* w = WindowOf(j)) {
                // The other pane shows the value its event holds after the setter ran, with one
                // decimal. A correction of 2.25 is thus stored in full although the cell shows
                // fewer digits.
                if (ui::CPropertyGridItem* row = w->Row(i, kCorrection))
                    row->SetValue(FormatText("%.1f", static_cast<double>(e->headZoneCorrection)));
            }
        },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.headZoneCorrection == b.headZoneCorrection; });
}

// ---- angles ---------------------------------------------------------------------------------------------

void CTrackEventsPropWnd::OnAngleChanged(ui::CPropertyGridItem* item, int i, int code)
{
    // Common code for the angle rows; the row code picks the field. The tolerance has a field of
    // its own, while the other angles go into the general threshold.
    QVX_SourceProcessor* p = Proc();
    const double d = SliderValue(item);
    // The grid works in degrees and the events in radians: a slider at 90 stores about 1.5708. The
    // degrees are kept in d because the sliders of the other panes must be set in degrees.
    const double radians = DegreesToRadians(d);
    const bool tolerance = code == kTolerance;
    if (tolerance)
        p->SetEventAngleTolerance(i, radians);
    else
        p->SetEventThreshold(i, radians);
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, GetSourceIndex(), i);
    // Picks the field that this edit concerns, so one pair of predicates serves both cases. The
    // lambda captures the flag by value and does not depend on the row any more.
    auto field = [tolerance](const QVX_TrackEvent& e) { return tolerance ? e.angleTolerance : e.threshold; };
    Mirror(
        i, [field](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return field(a) != field(b); },
        [&](int j) {
            QVX_SourceProcessor* pj = GetSourceProcessor(j);
            if (tolerance)
                pj->SetEventAngleTolerance(i, radians);
            else
                pj->SetEventThreshold(i, radians);
            if (CTrackEventsPropWnd* w = WindowOf(j))
                w->SetSliderRow(w->Row(i, code), d);
            UpdateEventStat(EventStatUpdate::RefreshTargetCells, j, i);
        },
        [field](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return field(a) == field(b); });
}

// ---- object choices of the head direction ----------------------------------------------------------------

void CTrackEventsPropWnd::OnObjectPointChanged(ui::CPropertyGridItem* item, int i, int code)
{
    // Common code for the rows that choose the LED or marker of a head direction point. A choice
    // is turned into an object index and checked against the points it must differ from, and only
    // then written. Afterwards the row is marked and the value offered to the other sources.
    QVX_SourceProcessor* p = Proc();
    QVX_TrackEvent* e = p->GetEvent(i);
    const int mode = TrackingMode();
    const bool markers = mode == 3 || mode == 4;
    // Mode 2 works with LEDs, modes 3 and 4 with markers. In other modes there are no objects to
    // choose: the row is still marked, but nothing is stored or copied.
    const bool objectMode = mode == 2 || markers;
    const char* prefix = markers ? "Marker " : "LED ";
    if (objectMode) {
        // Points straight at the field of the event that belongs to this row. The refusal path
        // depends on it too: until the write at the end, *f still holds the previous choice.
        int* f = ChoiceField(*e, code, markers);
        const int v = EnumValue(item);
        if (v == kPleaseSelect) {
            *f = -1;
        } else {
            // The index comes from the caption, since option numbers do not follow object numbers
            // when objects are missing from the list. "LED 5" gives index 4.
            const int n = ObjectIndexFromCaption(ChosenCaption(item), prefix);
            const char* refusal = nullptr;
            // The object chosen for the event serves as the end point of the reference vector. It
            // may be unset, and then the comparisons with it are skipped.
            const int chosen = markers ? e->activeMarker : e->activeLed;
            const int* points = markers ? e->markerVectorPoints : e->ledVectorPoints;
            const int* head = markers ? e->headMarkers : e->headLeds;  // left, right, nose, neck
            switch (code) {
            case kStart:
                // Slot 0 of the vector points is the start and slot 1 the end, so each row is
                // compared with the other slot. With points {2, 4}, choosing "LED 5" as the start
                // gives n = 4 and is refused.
                if (n == points[1])
                    refusal = "C958 Start and end point of head direction vector should be different.";
                else if (chosen >= 0 && n == chosen)
                    refusal = "C959 Start point of head direction vector and end point of reference vector should be "
                              "different.";
                break;
            case kEnd:
                if (n == points[0])
                    refusal = "C958 Start and end point of head direction vector should be different.";
                else if (chosen >= 0 && n == chosen)
                    refusal = "C959 Start point of head direction vector and end point of reference vector should be "
                              "different.";
                break;
            case kLedLeft: case kMarkerLeft:
                if (n == head[1])
                    refusal = "C800 Left and right point of head direction vector should be different.";
                break;
            case kLedRight: case kMarkerRight:
                if (n == head[0])
                    refusal = "C800 Left and right point of head direction vector should be different.";
                break;
            case kLedNeck: case kMarkerNeck:
                if (n == head[2])
                    refusal = "C801 Neck and nose point of head direction vector should be different.";
                break;
            // The nose rows arrive here and are compared with slot 3, the neck. The order of the
            // head array matters: nose is slot 2 and neck slot 3, the reverse of the order in
            // which the cases are listed.
            default:
                if (n == head[3])
                    refusal = "C801 Neck and nose point of head direction vector should be different.";
                break;
            }
            if (refusal != nullptr) {
                Warn(refusal);
                // *f was not changed, so it leads back to the option of the former object, or to
                // "Please Select" if there was none.
                SetEnumValue(item, OptionOfObject(item, prefix, *f));
            } else {
                *f = n;
            }
        }
    }
    // Runs after an accepted choice, a refusal and a cleared row alike, so the mark always
    // reflects the value now stored.
    MarkChoiceRow(i, code);
    if (!objectMode)
        return;
    Mirror(
        i,
        [code, markers](const QVX_TrackEvent& a, const QVX_TrackEvent& b) {
            return ChoiceValue(a, code, markers) != ChoiceValue(b, code, markers);
        },
        [&](int j) {
            // Passes the copy on to the function for this point. LED and marker codes are joined
            // here because the item carries its own code.
            switch (code) {
            case kStart: MirrorStartPoint(j, i, item); break;
            case kEnd: MirrorEndPoint(j, i, item); break;
            case kLedLeft: case kMarkerLeft: MirrorHeadLeft(j, i, item); break;
            case kLedRight: case kMarkerRight: MirrorHeadRight(j, i, item); break;
            case kLedNeck: case kMarkerNeck: MirrorHeadNeck(j, i, item); break;
            default: MirrorHeadNose(j, i, item); break;
            }
        },
        [code, markers](const QVX_TrackEvent& a, const QVX_TrackEvent& b) {
            return ChoiceValue(a, code, markers) == ChoiceValue(b, code, markers);
        });
}

// Works like OnObjectPointChanged, but for the two connections whose angle is measured. A
// connection is stored by its position in the processor's list and not by its id.
void CTrackEventsPropWnd::OnConnectionChanged(ui::CPropertyGridItem* item, int i, int code)
{
    QVX_SourceProcessor* p = Proc();
    QVX_TrackEvent* e = p->GetEvent(i);
    const int mode = TrackingMode();
    const bool markers = mode == 3 || mode == 4;
    const bool objectMode = mode == 2 || markers;
    if (objectMode) {
        int* f = ChoiceField(*e, code, markers);
        // The value held by the other of the two rows. An angle needs two different connections,
        // so a new choice is compared with it before the write.
        const int other = ChoiceValue(*e, code == kConnection1 ? kConnection2 : kConnection1, markers);
        const int v = EnumValue(item);
        if (v == kPleaseSelect) {
            *f = -1;
        } else {
            const int id = ConnectionIdFromCaption(ChosenCaption(item));
            // The caption contains the connection's id, which is looked up in the LED or the
            // marker list depending on the mode. The resulting position is what gets compared and
            // stored.
            const int position = markers ? p->FindMarkerConnection(id) : p->FindLedConnection(id);
            if (position == other) {
                Warn("C983 Connections should be different.");
                // Connection options follow list positions with an offset of two, so position 0 is
                // option 2. No caption search is needed here, unlike for LEDs and markers.
                SetEnumValue(item, *f >= 0 ? *f + 2 : kPleaseSelect);
            } else {
                *f = position;
            }
        }
    }
    MarkChoiceRow(i, code);
    if (!objectMode)
        return;
    Mirror(
        i,
        [code, markers](const QVX_TrackEvent& a, const QVX_TrackEvent& b) {
            return ChoiceValue(a, code, markers) != ChoiceValue(b, code, markers);
        },
        [&](int j) {
            if (code == kConnection1)
                MirrorConnection1(j, i, item);
            else
                MirrorConnection2(j, i, item);
        },
        [code, markers](const QVX_TrackEvent& a, const QVX_TrackEvent& b) {
            return ChoiceValue(a, code, markers) == ChoiceValue(b, code, markers);
        });
}

// Gives the low half of the packed id, the same part that the dispatcher switches on. A null item
// gives -1.
int CTrackEventsPropWnd::RowCode(const ui::CPropertyGridItem* item)
{
    return item ? static_cast<int>(PackedIdLow16(item->GetID())) : -1;
}

// Maps a row code to the function that marks that row, so code that handles several rows can stay
// general. Codes without a mark function are ignored. A new choice row needs a case here, or its
// mark will not be updated.
void CTrackEventsPropWnd::MarkChoiceRow(int i, int code)
{
    switch (code) {
    case kStart: MarkStartItem(i); break;
    case kEnd: MarkEndItem(i); break;
    case kLedLeft: case kMarkerLeft: MarkLeftItem(i); break;
    case kLedRight: case kMarkerRight: MarkRightItem(i); break;
    case kLedNeck: case kMarkerNeck: MarkNeckItem(i); break;
    case kLedNose: case kMarkerNose: MarkNoseItem(i); break;
    case kConnection1: MarkConnection1Item(i); break;
    case kConnection2: MarkConnection2Item(i); break;
    case kObjectChoice: MarkObjectItem(i); break;
    case kHeadZone: MarkHeadDirectionZoneItem(i); break;
    default: break;
    }
}

// Copies one stored choice of this source's event to the same event of source j. The value is read
// from the event and not from the grid, so a choice that was refused cannot spread.
void CTrackEventsPropWnd::CopyChoiceToSource(int j, int i, int code)
{
    const int mode = TrackingMode();
    const bool markers = mode == 3 || mode == 4;
    // ChoiceField and ChoiceValue need to know whether LEDs or markers are meant, so modes that
    // have neither stop here. The mode is that of this pane's source and is used for source j as
    // well.
    if (mode != 2 && !markers)
        return;
    QVX_TrackEvent* own = Ev(i);
    QVX_SourceProcessor* pj = GetSourceProcessor(j);
    QVX_TrackEvent* ej = pj ? pj->GetEvent(i) : nullptr;
    if (own == nullptr || ej == nullptr)
        return;
    const int stored = ChoiceValue(*own, code, markers);
    {
        // The dispatcher holds the lock of the edited source, not that of source j, so it is taken
        // here. It covers just the write and is released before the other grid is touched.
        QVX_ProcessorLock lock(*pj);
        *ChoiceField(*ej, code, markers) = stored;
    }
    CTrackEventsPropWnd* w = WindowOf(j);
    if (w == nullptr)
        return;
    ui::CPropertyGridItem* row = w->Row(i, code);
    // Connections are found by position plus two. Objects go through the row of the other pane,
    // whose list may hold other objects; if the object is missing there, that row shows "Please
    // Select" although the index was stored.
    if (code == kConnection1 || code == kConnection2)
        SetEnumValue(row, stored >= 0 ? stored + 2 : kPleaseSelect);
    else  // the option of the same object, found by its caption
        SetEnumValue(row, OptionOfObject(row, markers ? "Marker " : "LED ", stored));
    w->MarkChoiceRow(i, code);
}

// ---- object mode, chosen object, head mounting ------------------------------------------------------------

void CTrackEventsPropWnd::OnObjectModeChanged(ui::CPropertyGridItem* item, int i)
{
    // Option 1 makes the event follow the averaged centre, so the row for choosing a single object
    // is hidden. Any other option shows it again.
    QVX_SourceProcessor* p = Proc();
    const int v = EnumValue(item);
    p->SetEventUseAvCG(i, v == 1);
    ShowRow(i, kObjectChoice, v != 1);
    ApplyRow10Rule(i);
    SetObjectModeTexts(i, true);
    UpdateEventStat(EventStatUpdate::RefreshObjectCell, GetSourceIndex(), i);
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, GetSourceIndex(), i);
    Mirror(
        i,
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.useAveragedCG != b.useAveragedCG; },
        [&](int j) { CopyObjectModeToSource(j, i, item); },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.useAveragedCG == b.useAveragedCG; });
}

// Repeats the steps of OnObjectModeChanged on another source and its pane. The option is read from
// the edited row and drives both the stored flag and the visibility of the other pane's rows.
void CTrackEventsPropWnd::CopyObjectModeToSource(int j, int i, ui::CPropertyGridItem* item)
{
    // Copied only to sources whose pane window exists.
    CTrackEventsPropWnd* w = WindowOf(j);
    QVX_SourceProcessor* pj = GetSourceProcessor(j);
    if (w == nullptr || pj == nullptr)
        return;
    const int v = EnumValue(item);
    {
        QVX_ProcessorLock lock(*pj);
        pj->SetEventUseAvCG(i, v == 1);
    }
    w->ShowRow(i, kObjectChoice, v != 1);
    w->ApplyRow10Rule(i);
    w->SetObjectModeTexts(i, true);
    w->SetRowValue(i, kObjectMode, v);
    UpdateEventStat(EventStatUpdate::RefreshObjectCell, j, i);
    UpdateEventStat(EventStatUpdate::RefreshTargetCells, j, i);
}

// Stores which LED or marker the event follows. The choice is refused when the same object already
// plays another part in the event; records and copies for the other sources are handled at the end
// without Mirror.
void CTrackEventsPropWnd::OnObjectChoiceChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    QVX_TrackEvent* e = p->GetEvent(i);
    const int s = GetSourceIndex();
    const int mode = TrackingMode();
    const bool markers = mode == 3 || mode == 4;
    if (mode == 2 || markers) {
        const char* prefix = markers ? "Marker " : "LED ";
        int* chosen = markers ? &e->activeMarker : &e->activeLed;
        const int v = EnumValue(item);
        if (v == kPleaseSelect) {
            *chosen = -1;
            UpdateEventStat(EventStatUpdate::RefreshObjectCell, s, i);
            ApplyRow10Rule(i);
        } else {
            ShowRow(i, kHeadAngle, false);
            const int n = ObjectIndexFromCaption(ChosenCaption(item), prefix);
            const char* refusal = nullptr;
            // An event cannot watch an object enter a zone that is itself attached to that object.
            // The cast leaves out fixed zones, and a zone index of -1 means that no zone has been
            // chosen yet.
            if (e->target == QVX_EventZone && e->zone >= 0) {
                const QVX_BasicZOI* zone = p->GetZone(e->zone);
                if (const auto* dyn = dynamic_cast<const QVX_DynamicZOI*>(zone)) {
                    if ((markers ? dyn->markerNumber : dyn->ledNumber) == n)
                        refusal = markers ? "C806 Can't associate selected Marker with event since this marker is "
                                            "associated with dynamic zone used for generation of this event. Select "
                                            "another Marker."
                                          : "C960 Can't associate selected LED with event since this LED is "
                                            "associated with dynamic zone used for generation of this event. Select "
                                            "another LED.";
                }
            } else if (e->target == QVX_EventHeadDirObject) {
                const int* points = markers ? e->markerVectorPoints : e->ledVectorPoints;
                // For this target the chosen object is the end of the reference vector, so it must
                // not be a point of the head direction vector. This is the counterpart of the test
                // in OnObjectPointChanged; together they keep the rule whichever row is edited
                // first. Unset points are skipped.
                if ((points[0] >= 0 && n == points[0]) || (points[1] >= 0 && n == points[1]))
                    refusal = "C959 Start point of head direction vector and end point of reference vector should be "
                              "different.";
            }
            if (refusal != nullptr) {
                Warn(refusal);
                SetEnumValue(item, OptionOfObject(item, prefix, *chosen));
            } else {
                *chosen = n;
            }
            if (e->target == QVX_EventHeadDirObject) {
                // Comes after the write to *chosen, so the row rule is applied to the event as it
                // now stands. After a refusal it runs with the old object.
                ApplyRow10Rule(i);
                UpdateEventStat(EventStatUpdate::RefreshTargetCells, s, i);
            }
            UpdateEventStat(EventStatUpdate::RefreshObjectCell, s, i);
        }
        MarkObjectItem(i);
    }
    // No agreement test: every copy writes its own source's record.
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(s))
        return;
    UpdateOverlaySettingsRecord(kRecordTrackEvent, s, i, -1);
    for (int j = 0; j < SourceCount(); ++j) {
        if (j == s || !IsBehaviorTrackingSource(j))
            continue;
        QVX_SourceProcessor* pj = GetSourceProcessor(j);
        // Sources that have no event with this index are skipped, so the copy does not create
        // events.
        if (pj != nullptr && pj->GetEvent(i) != nullptr)
            CopyObjectChoiceToSource(j, i, item);
    }
}

// Takes the chosen object from the stored event; the item is not used, so a refused choice is not
// copied. The own event is looked up again through Ev.
void CTrackEventsPropWnd::CopyObjectChoiceToSource(int j, int i, ui::CPropertyGridItem* /*item*/)
{
    const int mode = TrackingMode();
    const bool markers = mode == 3 || mode == 4;
    QVX_SourceProcessor* pj = GetSourceProcessor(j);
    QVX_TrackEvent* ej = pj ? pj->GetEvent(i) : nullptr;
    QVX_TrackEvent* e = Ev(i);
    if (ej == nullptr || e == nullptr)
        return;
    if (mode == 2 || markers) {
        QVX_ProcessorLock lock(*pj);
        const int stored = markers ? e->activeMarker : e->activeLed;
        int* other = markers ? &ej->activeMarker : &ej->activeLed;
        // If the other source already has this object, its grid and status cells need no update.
        // The record at the end is still written in that case.
        if (*other != stored) {
            *other = stored;
            if (CTrackEventsPropWnd* w = WindowOf(j)) {
                ui::CPropertyGridItem* row = w->Row(i, kObjectChoice);
                // The option of the same object, found by its caption.
                SetEnumValue(row, OptionOfObject(row, markers ? "Marker " : "LED ", stored));
                // Hides the angle row as the edited pane does when an object is picked. A cleared
                // choice leaves that row to ApplyRow10Rule.
                if (stored >= 0)
                    w->ShowRow(i, kHeadAngle, false);
                w->ApplyRow10Rule(i);
                w->MarkObjectItem(i);
            }
            UpdateEventStat(EventStatUpdate::RefreshObjectCell, j, i);
            if (e->target == QVX_EventHeadDirObject)
                UpdateEventStat(EventStatUpdate::RefreshTargetCells, j, i);
        }
    }
    UpdateOverlaySettingsRecord(kRecordTrackEvent, j, i, -1);
}

namespace {

// The head-point rows of a mounting value (1 left/right, 2 neck/nose) in a tracking mode.
void ShowHeadPointRows(CTrackEventsPropWnd& w, int i, int mode, int value)
{
    // Value 1 selects the left and right points and any other value neck and nose. Rows of the
    // object kind not in use are hidden as well, so at most two of the eight rows stay visible.
    const bool leftRight = value == 1;
    const bool leds = mode == 2;
    const bool markers = mode == 3 || mode == 4;
    if (!leds && !markers)
        return;
    for (int code : {kLedNose, kLedNeck, kLedLeft, kLedRight, kMarkerNose, kMarkerNeck, kMarkerLeft, kMarkerRight}) {
        // Relies on the numbering of the row codes: the LED codes in this list must not be above
        // kLedNose, and the marker codes must be. Renumbering the enum without keeping this order
        // would show the wrong rows.
        const bool ledRow = code <= kLedNose;
        const bool pointShown = (code == kLedLeft || code == kLedRight || code == kMarkerLeft || code == kMarkerRight)
                                    ? leftRight
                                    : !leftRight;
        // A row is visible when both conditions hold. In mode 2 with value 1, the left LED row is
        // shown, the nose LED row fails the first test and the left marker row fails the second.
        // Rows that do not exist are skipped.
        if (ui::CPropertyGridItem* row = w.Row(i, code))
            row->SetHidden(!(pointShown && (ledRow ? leds : markers)));
    }
}

} // namespace

// Switches between the two ways of defining the head direction. The points of the hidden pair are
// not cleared, so they are still there when the mounting is changed back.
void CTrackEventsPropWnd::OnHeadMountingChanged(ui::CPropertyGridItem* item, int i)
{
    QVX_SourceProcessor* p = Proc();
    const int v = EnumValue(item);
    const int mode = TrackingMode();
    if (mode < 2 || mode > 4)
        return;
    if (v == 1 || v == 2) {
        {
            QVX_ProcessorLock lock(*p);
            // The row counts from 1 and the event from 0: option 1 stores type 0 (left and right),
            // option 2 stores type 1 (neck and nose).
            p->GetEvent(i)->SetHeadZoneType(v == 1 ? 0 : 1);
        }
        ShowHeadPointRows(*this, i, mode, v);
    }
    Mirror(
        i,
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.headDirectionType != b.headDirectionType; },
        [&](int j) { CopyHeadMountingToSource(j, i, item); },
        [](const QVX_TrackEvent& a, const QVX_TrackEvent& b) { return a.headDirectionType == b.headDirectionType; });
}

// Copies the mounting to source j and shows the matching point rows in its pane. Like the other
// copy functions it takes the stored type from this source's event.
void CTrackEventsPropWnd::CopyHeadMountingToSource(int j, int i, ui::CPropertyGridItem* item)
{
    const int mode = TrackingMode();
    QVX_SourceProcessor* pj = GetSourceProcessor(j);
    QVX_TrackEvent* ej = pj ? pj->GetEvent(i) : nullptr;
    const QVX_TrackEvent* e = Ev(i);
    // Besides the usual checks, this leaves when both events already have the same mounting, so
    // the other pane's rows are not rearranged without need.
    if (ej == nullptr || e == nullptr || mode < 2 || mode > 4 || ej->headDirectionType == e->headDirectionType)
        return;
    {
        QVX_ProcessorLock lock(*pj);
        ej->SetHeadZoneType(e->headDirectionType);
    }
    if (CTrackEventsPropWnd* w = WindowOf(j)) {
        // The option number is needed for the other row and for ShowHeadPointRows, which expects
        // the 1 or 2 of the grid and not the 0 or 1 stored in the event.
        const int v = EnumValue(item);
        w->SetRowValue(i, kHeadMounting, v);
        ShowHeadPointRows(*w, i, mode, v);
    }
}

