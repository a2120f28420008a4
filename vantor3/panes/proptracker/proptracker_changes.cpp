// CPropWndTracker: the grid's notifications, the dispatch of a changed row by its group, and the
// rows of the object contour tracker and of the visualisation.
//
// Rules every change follows: the value is written into the source's processor while its lock is
// held; a value shared by the behaviour sources ("propagated") is written into every other
// behaviour source that differs, under that source's lock, and shown in its open Tracking pane;
// the overlay record of the change is written after the locks are released. Colour choices open
// the colour dialog with no lock held.
#include "vantor3/panes/proptracker/proptracker_internal.h"

#include "platform/ui/prompts.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/proptracker/trackerlogic.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace shell;
using namespace trk;

// ---- notifications -----------------------------------------------------------------------------

LRESULT CPropWndTracker::OnGridNotify(WPARAM code, LPARAM lParam)
{
    // While m_quiet is above zero the notification is answered here with 0 and the base class does
    // not see it, so a value that a handler sets itself does not come back as a change by the
    // user. A pane whose source no longer exists is cut off in the same way.
    if (m_quiet > 0 || !SourceExists())
        return 0;
    return CPropGridWnd::OnGridNotify(code, lParam);
}

// Remembers the index of the selected connection row, because a press of the remove button carries
// no index and RemoveConnectionCommon takes it from these members. Selecting a row of another kind
// leaves the index as it was, so moving on to the add/remove row does not lose it.
void CPropWndTracker::OnSelectionChanged(ui::CPropertyGridItem* item)
{
    if (item == nullptr)
        return;
    const int number = NumberOf(item->GetID());
    const int group = GroupOf(item->GetID());
    if (number == kMarkerConnection && group == kGroupMarkerConnections) {
        m_selectedMarkerConnection = IndexOf(item->GetID());
    } else if (number == kLedConnection && group == kGroupLedConnections) {
        m_selectedLedConnection = IndexOf(item->GetID());
    } else if (number == kGroupMarkerProps || number == kMarker || number == kAdjustHsv || number == kMarkerVisualizations) {
        // Closes the in-place button of every marker row except the selected item itself, which is
        // told apart by pointer. MarkerGroup(m) is asked for each marker because the marker rows
        // are spread over two groups, while the LED rows below share one.
        for (int m = 0; m < kMarkerCount; ++m)
            if (auto* marker = ItemAs<CQVXCustomColorCheckBoxButtonItem>(MarkerGroup(m), m, kMarker); marker != nullptr && marker != item)
                marker->CloseInplaceButton();
    } else if (number == kGroupLedProps || number == kLed || number == kLedVisualizations) {
        for (int i = 0; i < kLedCount; ++i)
            if (auto* led = ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupLedColors, i, kLed); led != nullptr && led != item)
                led->CloseInplaceButton();
    }
}

// Limits the text while it is being typed, and only for the name rows of the two connection
// groups. Blank and duplicate names are caught later, when the finished value reaches
// OnConnectionItemChangedCommon.
void CPropWndTracker::OnEditChanged(ui::CPropertyGridInplaceEdit* edit)
{
    ui::CPropertyGridItem* item = edit != nullptr ? edit->GetItem() : nullptr;
    if (item == nullptr)
        return;
    const int group = GroupOf(item->GetID());
    const int number = NumberOf(item->GetID());
    if ((group == kGroupMarkerConnections && number == kMarkerConnection) ||
        (group == kGroupLedConnections && number == kLedConnection))
        LimitInplaceEditText(edit, kConnectionNameMax);
}

void CPropWndTracker::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    if (item == nullptr)
        return;
    // The group part of the row's ID selects the handler, which then decodes number and index from
    // the same ID. A handler may delete rows, so the item must not be used again after this
    // switch.
    switch (GroupOf(item->GetID())) {
    case kGroupBody: OnBodyTrackerItemChanged(item); break;
    case kGroupLedProps: OnLedPropertyChanged(item); break;
    case kGroupLedColors: OnLedColorGroupChanged(item); break;
    case kGroupLedConnections: OnLedConnectionItemChanged(item); break;
    case kGroupMarkerProps: OnMarkerPropertyChanged(item); break;
    case kGroupMarkerColors:
    case kGroupMoreMarkerColors: OnMarkerGroupChanged(item); break;
    case kGroupMarkerConnections: OnMarkerConnectionItemChanged(item); break;
    case kGroupVisualization: OnVisualizationItemChanged(item); break;
    default: return;
    }
    // The handler may have removed rows; the window itself is still there.
    InvalidateGrid();
}

// ---- colour choices ----------------------------------------------------------------------------

bool CPropWndTracker::ChooseColor(CQVXCustomColorCheckBoxItem* item, QVX_Rgb current,
                                  const std::function<void(QVX_SourceProcessor&, QVX_Rgb)>& apply)
{
    QVX_SourceProcessor* p = Processor();
    if (item == nullptr || p == nullptr)
        return false;
    // The click flag is cleared before the dialog opens, so a cancelled choice leaves no click
    // pending that would make the next tick of the box look like a colour choice. Callers
    // therefore have to read IsColorClicked before they call this method.
    item->SetColorClicked(false);
    ui::ColorRequest request;
    request.initial = ToColorRef(current);
    std::optional<COLORREF> chosen = Prompts().PickColor(request);
    // No value means the dialog was cancelled. The processor and the swatch stay untouched, and
    // false tells the caller to skip its record as well.
    if (!chosen)
        return false;
    const QVX_Rgb c = FromColorRef(*chosen);
    {
        // The lock covers only the call that stores the colour. Taking it any earlier would hold
        // up the other users of the processor for as long as the dialog is open.
        QVX_ProcessorLock lock(*p);
        apply(*p, c);
    }
    SetSwatch(item, c);
    item->RedrawGrid();
    return true;
}

// ---- object contour tracker ----------------------------------------------------------------------

namespace {

const char* const kDarkOnBright =
    "Selects relative color of the tracked object vs. background. Currently it is set for tracking a dark target "
    "object on a bright background.";
const char* const kBrightOnDark =
    "Selects relative color of the tracked object vs. background. Currently it is set for tracking a bright target "
    "object on a dark background.";

// Enum choices count from 1, so 0 marks a row that is not an enum. Handlers with a range check
// reject it; those that only compare with 2 treat it like the first choice.
int ChoiceOf(const ui::CPropertyGridItem* item)
{
    auto* e = dynamic_cast<const CQVXCustomEnumItem*>(item);
    return e != nullptr ? e->GetEnum() : 0;
}

// A row that is not a check box, or a null item, reads as unchecked.
bool CheckOf(const ui::CPropertyGridItem* item)
{
    auto* c = dynamic_cast<const CQVXCustomCheckBoxItem*>(item);
    return c != nullptr && c->GetCheck();
}

void Show(ui::CPropertyGridItem* item, bool shown)
{
    // IsHidden() == shown means that the present state is the opposite of the wanted one: a hidden
    // row with shown = true is unhidden, a visible row with shown = true is left alone. Null is
    // accepted, so callers can pass the result of a row lookup directly.
    if (item != nullptr && item->IsHidden() == shown)
        item->SetHidden(!shown);
}

} // namespace

void CPropWndTracker::OnBodyTrackerItemChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    const int number = NumberOf(item->GetID());
    auto body = [this](int n) { return Item(kGroupBody, 0, n); };
    switch (number) {
    case kBackgroundImage: {
        auto* box = dynamic_cast<CQVXCustom3ButtonBoxItem*>(item);
        if (box == nullptr)
            return;
        // Buttons 1 and 2 are handed on to the pane host with the source's index. Only button 3,
        // which drops the image, changes the processor and the rows here.
        switch (box->GetPressedButton()) {
        case 1: PaneHost().RequestBackgroundImage(GetSourceIndex()); break;
        case 2: PaneHost().ShowBackgroundImage(GetSourceIndex()); break;
        case 3: {
            {
                // Both settings change under one lock, so no other holder of the lock can find the
                // tracker still set up while the background is already out of use.
                QVX_ProcessorLock lock(*p);
                p->SetTrackerSetUp(false);
                p->SetBackgroundUse(0);
            }
            // The rows below are set by code, so they are set quietly; otherwise clearing the
            // check box could arrive as a change of kUseBackground and run that case as well.
            Quiet quiet(*this);
            box->EnableButton(2, false);
            box->EnableButton(3, false);
            box->SetValue("No Image");
            if (auto* use = dynamic_cast<CQVXCustomCheckBoxItem*>(body(kUseBackground))) {
                use->Enable(false);
                use->SetCheck(false);
            }
            break;
        }
        default: break;
        }
        return; // no record for the background image
    }
    case kObjectVsBackground: {
        // Choice 2 is a bright object on a dark background and is stored as type 1; any other
        // choice is stored as type 0, dark on bright.
        const int type = ChoiceOf(item) == 2 ? 1 : 0;
        {
            QVX_ProcessorLock lock(*p);
            p->SetObjectBackgroundType(type);
        }
        item->SetDescription(type == 0 ? kDarkOnBright : kBrightOnDark);
        // The threshold's description is built from the processor's settings, so it is renewed
        // after the new type has been stored. Done earlier, it would still describe the old type.
        if (ui::CPropertyGridItem* threshold = body(kBodyThreshold))
            threshold->SetDescription(BodyThresholdDescription(*p));
        break;
    }
    case kUseBackground: {
        const bool use = CheckOf(item);
        {
            QVX_ProcessorLock lock(*p);
            p->SetBackgroundUse(use ? 1 : 0);
        }
        // The relative colour row is offered only while no background image is used, so it is
        // shown exactly when this box is off.
        Show(body(kObjectVsBackground), !use);
        if (ui::CPropertyGridItem* threshold = body(kBodyThreshold))
            threshold->SetDescription(BodyThresholdDescription(*p));
        break;
    }
    case kBodyThreshold: {
        {
            QVX_ProcessorLock lock(*p);
            p->SetBodyThreshold(SliderInt(item));
        }
        // The text is made from the processor, not from the slider, so it has to follow the call
        // that stores the threshold.
        item->SetDescription(BodyThresholdDescription(*p));
        break;
    }
    case kContourTreatment: {
        const int choice = ChoiceOf(item);
        // Choices 1 to 4 are stored as treatments 0 to 3. The check also stops the 0 that ChoiceOf
        // gives for a wrong row, which would otherwise be stored as -1.
        if (choice < 1 || choice > 4)
            return;
        {
            QVX_ProcessorLock lock(*p);
            p->SetContourTreatment(choice - 1);
        }
        ui::CPropertyGridItem* close = body(kCloseContour);
        ui::CPropertyGridItem* detail = body(kDetailFilter);
        // Choice 3 shows the detail filter, choices 2 and 4 show the other slider, and choice 1
        // hides both. Choices 2 and 4 share one row and one stored level, so only the caption
        // tells the user which meaning applies.
        Show(detail, choice == 3);
        Show(close, choice == 2 || choice == 4);
        if (close != nullptr && choice == 2)
            close->SetCaption("\t     Close Contour");
        if (close != nullptr && choice == 4)
            close->SetCaption("\t     Advanced Filter");
        break;
    }
    case kCloseContour: {
        QVX_ProcessorLock lock(*p);
        p->SetBodyCloseContourLevel(SliderInt(item));
        break;
    }
    case kDetailFilter: {
        QVX_ProcessorLock lock(*p);
        p->SetBodyDetailFilter(SliderInt(item));
        break;
    }
    case kBodyMinSize: {
        QVX_ProcessorLock lock(*p);
        p->SetBodyMinArea(SliderInt(item));
        break;
    }
    case kMotionMeasure: {
        auto* motion = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(item);
        if (motion == nullptr)
            return;
        // The row carries both a check box and a send button, so the button is tested first. A
        // press changes only whether the measure is sent, then returns without touching the on/off
        // state and without a record.
        if (motion->IsButtonClicked()) {
            {
                QVX_ProcessorLock lock(*p);
                p->SetMotionMeasureSentToMmf(motion->GetSendButton().IsActive());
            }
            motion->EnableButton(true);
            return;
        }
        const bool on = motion->GetCheck();
        {
            QVX_ProcessorLock lock(*p);
            p->SetMotionMeasureOn(on);
        }
        if (IsExperimentEdition() && IsBehaviorTrackingSource(GetSourceIndex())) {
            for (int s : BehaviourSources()) {
                if (s == GetSourceIndex())
                    continue;
                QVX_SourceProcessor* other = GetSourceProcessor(s);
                // A source that already agrees is passed over, so neither its lock nor its pane is
                // touched.
                if (other->IsMotionMeasureOn() == on)
                    continue;
                {
                    QVX_ProcessorLock lock(*other);
                    other->SetMotionMeasureOn(on);
                }
                if (IsTrackerPaneOpen(s)) {
                    CPropWndTracker* w = GetTrackerWnd(s);
                    // The box in the other pane is set quietly, or that pane would take the change
                    // as its own and propagate it again to every source.
                    w->SetCheckQuiet(w->ItemAs<CQVXCustomCheckBoxItem>(kGroupBody, 0, kMotionMeasure), on);
                }
            }
            // The record is written for every behaviour source once they all agree.
            const std::vector<int> sources = BehaviourSources();
            QVX_SourceProcessor* first = GetSourceProcessor(0);
            // Each source is compared with slot 0. With states on, on, off the result is false and
            // no record is written; with on, on, on each behaviour source gets one. A missing slot
            // 0 also counts as no agreement, and the short circuit then keeps first from being
            // used.
            bool agree = first != nullptr;
            for (int s : sources)
                agree = agree && GetSourceProcessor(s)->IsMotionMeasureOn() == first->IsMotionMeasureOn();
            if (agree)
                for (int s : sources)
                    PaneHost().UpdateOverlaySettingsRecord(kRecordBodyTracker, s, -1, -1);
        }
        // Returns instead of breaking, because the loop above has already written the records,
        // this source's included; the common WriteRecord at the end would add another one.
        return;
    }
    default:
        return; // "Nose and Tail" and the rest change nothing
    }
    WriteRecord(kRecordBodyTracker);
}

// ---- visualisation -----------------------------------------------------------------------------

namespace {

// Indexed by the stored shape, which is the row's choice minus 1, so the order here must match the
// order of the choices in the row.
const char* const kShapeDescriptions[5] = {
    "Shape of the point representing center of gravity of the tracked object or averaged center of gravity. "
    "Currently set to a cross-hair.",
    "Shape of the point representing center of gravity of the tracked object or averaged center of gravity. "
    "Currently set to a circle.",
    "Shape of the point representing center of gravity of the tracked object or averaged center of gravity. "
    "Currently set to a filled circle.",
    "Shape of the point representing center of gravity of the tracked object or averaged center of gravity. "
    "Currently set to a square.",
    "Shape of the point representing center of gravity of the tracked object or averaged center of gravity. "
    "Currently set to a filled square.",
};

// The tracks of the current mode's objects start again and are drawn anew (processor lock held).
void ResetTracks(QVX_SourceProcessor& p)
{
    // Mode 2 restarts the LEDs and modes 3 and 4 the markers. In any other mode nothing is reset
    // and the existing tracks are only redrawn.
    switch (p.GetTrackingMode()) {
    case 2: p.ResetLedTracking(); break;
    case 3:
    case 4: p.ResetMarkerTracking(); break;
    default: break;
    }
    p.RedrawTracks();
}

} // namespace

void CPropWndTracker::OnVisualizationItemChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    const int number = NumberOf(item->GetID());
    const int index = IndexOf(item->GetID());
    auto* colorItem = dynamic_cast<CQVXCustomColorCheckBoxItem*>(item);
    // Read once, before any dialog, because ChooseColor clears the flag. The cases below use this
    // copy to tell a click on the swatch from a change of the check box, as both arrive for the
    // same item.
    const bool colorChoice = colorItem != nullptr && colorItem->IsColorClicked();
    const bool on = CheckOf(item);
    std::uint16_t record = kRecordVisualization;

    // A colour choice: the dialog, then the processor's colour under the lock.
    auto choose = [&](auto getter, auto setter) {
        // The getter supplies the dialog's initial colour. The setter is captured by value and
        // applied to the processor that ChooseColor passes in, under the lock taken there.
        return ChooseColor(colorItem, (p->*getter)(), [setter](QVX_SourceProcessor& q, QVX_Rgb c) { (q.*setter)(c.r, c.g, c.b); });
    };
    // A switch: on sets it, off sets it and then resets or redraws the tracks.
    auto toggle = [&](void (QVX_SourceProcessor::*setter)(bool), bool resetWhenOff, bool redrawWhenOff) {
        // One lock spans the setter and the reset or redraw, so the tracks are not redrawn by
        // another lock holder between the two. The helpers called here rely on it being held.
        QVX_ProcessorLock lock(*p);
        (p->*setter)(on);
        if (!on && resetWhenOff)
            ResetTracks(*p);
        if (!on && redrawWhenOff)
            p->RedrawTracks();
    };

    switch (number) {
    case kVisConnectPointsColor:
    case kVisConnectPoints:
        if (colorChoice) {
            // This colour does not go through choose, because the redraw has to happen in the same
            // locked call that stores the colour. It is skipped while no video is open.
            if (!ChooseColor(colorItem, p->GetBodyTrackColor(), [this](QVX_SourceProcessor& q, QVX_Rgb c) {
                    q.SetBodyTrackColor(c.r, c.g, c.b);
                    if (IsVideoOpen())
                        q.RedrawTracks();
                }))
                return;
            CTrackModeController* ctrl = GetTrackModeController();
            // The group track view is repainted only while no active source is recording; a
            // missing controller counts as not recording.
            if (IsExperimentEdition() && !(ctrl != nullptr && ctrl->IsAnyActiveSourceRecording()))
                PaneHost().RepaintGroupTrackView();
        } else {
            // Switching off restarts the tracks of the current mode, which already redraws them,
            // so the separate redraw flag stays false.
            toggle(&QVX_SourceProcessor::SetTrackConnected, true, false);
        }
        break;
    case kVisShowPoints: toggle(&QVX_SourceProcessor::SetTrackPointsShown, true, false); break;
    case kVisStaticZoneColor: toggle(&QVX_SourceProcessor::SetTrackColoredByZone, true, false); break;
    case kVisShowConnections: {
        QVX_ProcessorLock lock(*p);
        p->SetConnectionsShown(on);
        break;
    }
    case kVisTrackingWindow:
        if (colorChoice) {
            if (!choose(&QVX_SourceProcessor::GetTrackingWindowColor, &QVX_SourceProcessor::SetTrackingWindowColor))
                return;
        } else {
            toggle(&QVX_SourceProcessor::SetTrackingWindowShown, false, true);
        }
        break;
    case kVisCGColor:
    case kVisCG:
        // The send button is tested before the colour and the check state. Otherwise a press would
        // fall through to the toggle and write the unchanged check state again.
        if (auto* cg = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(item); cg != nullptr && cg->IsButtonClicked()) {
            {
                QVX_ProcessorLock lock(*p);
                p->SetBodyCGSentToMmf(cg->GetSendButton().IsActive());
            }
            cg->EnableButton(true);
            return; // no record for the send button
        }
        if (colorChoice) {
            if (!choose(&QVX_SourceProcessor::GetBodyCGColor, &QVX_SourceProcessor::SetBodyCGColor))
                return;
            // The colours of the centre of gravity, the contour and its fill are recorded with the
            // body tracker, while their on/off switches keep the visualisation record chosen at
            // the top.
            record = kRecordBodyTracker;
        } else {
            toggle(&QVX_SourceProcessor::SetCGShown, false, true);
        }
        break;
    case kVisAvCG:
        if (colorChoice) {
            if (!choose(&QVX_SourceProcessor::GetAvCGColor, &QVX_SourceProcessor::SetAvCGColor))
                return;
        } else {
            toggle(&QVX_SourceProcessor::SetAvCGShown, false, true);
        }
        break;
    case kVisLedInAvCG: {
        QVX_ProcessorLock lock(*p);
        // The index part of the row's ID is the LED's number, so one case serves the rows of all
        // LEDs; the marker case below works alike.
        p->SetLedInAvCG(index, on);
        break;
    }
    case kVisMarkerInAvCG: {
        QVX_ProcessorLock lock(*p);
        p->SetMarkerInAvCG(index, on);
        break;
    }
    case kVisContourColor:
    case kVisContour:
        if (colorChoice) {
            if (!choose(&QVX_SourceProcessor::GetBodyContourColor, &QVX_SourceProcessor::SetBodyContourColor))
                return;
            record = kRecordBodyTracker;
        } else {
            toggle(&QVX_SourceProcessor::SetContourShown, false, true);
        }
        break;
    case kVisFillContourColor:
    case kVisFillContour:
        if (colorChoice) {
            if (!choose(&QVX_SourceProcessor::GetBodyFillContourColor, &QVX_SourceProcessor::SetBodyFillContourColor))
                return;
            record = kRecordBodyTracker;
        } else {
            toggle(&QVX_SourceProcessor::SetContourFilled, false, true);
        }
        break;
    case kVisFillAll:
        if (colorChoice) {
            if (!choose(&QVX_SourceProcessor::GetFillAllContoursColor, &QVX_SourceProcessor::SetFillAllContoursColor))
                return;
        } else {
            toggle(&QVX_SourceProcessor::SetAllContoursFilled, false, true);
        }
        break;
    case kVisTrackPortion: {
        // Only choice 2 means a portion of the track. Everything else, including the 0 for a wrong
        // row, shows the whole track.
        const bool whole = ChoiceOf(item) != 2;
        {
            QVX_ProcessorLock lock(*p);
            p->SetWholeTrackShown(whole);
            if (!whole) {
                // The objects of the mode start their track histories again, and the recent
                // track and the overlay are cleared (presented when the video pane is open).
                switch (p->GetTrackingMode()) {
                case 1: p->ClearBodyTrack(); break;
                case 2: p->ClearLedTracks(); break;
                case 3:
                case 4: p->ClearMarkerTracks(); break;
                default: break;
                }
                p->ClearAvCGTrack();
                p->ClearOverlay(IsVideoPaneOpen(GetSourceIndex()));
            }
        }
        // The two rows take turns: the number of points matters only for a portion of the track,
        // and colouring by zone is offered only for the whole track.
        Show(Item(kGroupVisualization, 0, kVisPointsToShow), !whole);
        Show(Item(kGroupVisualization, 0, kVisStaticZoneColor), whole);
        break;
    }
    case kVisPointsToShow: {
        QVX_ProcessorLock lock(*p);
        p->SetTrackPointCount(SliderInt(item));
        break;
    }
    case kVisCGShape: {
        const int choice = ChoiceOf(item);
        // Five shapes are stored as 0 to 4, and the same number indexes kShapeDescriptions, so
        // this check also keeps that array access in range.
        if (choice < 1 || choice > 5)
            return;
        {
            QVX_ProcessorLock lock(*p);
            p->SetCGShape(choice - 1);
        }
        item->SetDescription(kShapeDescriptions[choice - 1]);
        break;
    }
    case kVisCGSize: {
        // The processor keeps half the size shown.
        const auto* s = dynamic_cast<const CQVXCustomSliderItem*>(item);
        QVX_ProcessorLock lock(*p);
        // The cast drops the fraction, so a shown size of 9 gives 4.5 and is stored as 4, the same
        // as a shown size of 8. A row that is not a slider stores 0.
        p->SetCGSize(static_cast<int>(s != nullptr ? s->GetValue() * 0.5 : 0.0));
        break;
    }
    // An unknown row returns here, so it leaves no record behind.
    default: return;
    }
    // Reached only when a value was really handled; cancelled dialogs, rejected choices and the
    // send button have returned earlier. The locks taken in the cases have ended with their scopes
    // by now.
    WriteRecord(record);
}
