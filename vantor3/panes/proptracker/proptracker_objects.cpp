// CPropWndTracker: the LED and colour-marker rows. An LED or marker row's check box is the
// object's active flag, its swatch the target colour (picked on the video) and its send button
// the coordinates-sent flag. Switching an object off is refused while a tracking event or a
// dynamic zone uses it; the refusal is shown after the processor lock was released.
#include "vantor3/panes/proptracker/proptracker_internal.h"

#include "platform/ui/prompts.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/proptracker/trackerlogic.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace shell;
using namespace trk;

namespace {

// Reads the tick of a row whose kind is not known. A null item or a row that is no check box gives
// false, so the handlers can pass on the row they were notified about without testing its type
// first.
bool CheckOf(const ui::CPropertyGridItem* item)
{
    auto* c = dynamic_cast<const CQVXCustomCheckBoxItem*>(item);
    return c != nullptr && c->GetCheck();
}

// Record R for every behaviour source, once all agree with slot 0 on the object's active flag;
// then the analysis parameters follow.
template <class Active>
void WriteAgreedObjectRecords(std::uint16_t record, Active active)
{
    // Outside the experiment editions this does nothing; PropagateLedActive and
    // PropagateMarkerActive, which bring the sources into step, are called under the same
    // condition.
    if (!IsExperimentEdition())
        return;
    QVX_SourceProcessor* first = GetSourceProcessor(0);
    if (first == nullptr)
        return;
    // BehaviourSources lists slots that have a processor, which is why the pointers below are used
    // without a null test.
    const std::vector<int> sources = BehaviourSources();
    // The comparison is finished for all sources before the first record is written, so a
    // disagreement leaves all the records untouched instead of updating some of them. With sources
    // 0, 1 and 2 and an LED active in 0 and 1 but not in 2, the loop returns at 2 and nothing is
    // written, refreshed or saved.
    for (int s : sources)
        if (active(*GetSourceProcessor(s)) != active(*first))
            return;
    for (int s : sources)
        PaneHost().UpdateOverlaySettingsRecord(record, s, -1, -1);
    PaneHost().RefreshAnalParamObjectChoices(false);
    PaneHost().SaveOverlayAnalysisParams();
}

} // namespace

// ---- LED properties (group 3) -----------------------------------------------------------------------

void CPropWndTracker::OnLedPropertyChanged(ui::CPropertyGridItem* item)
{
    // Applies the change of one LED property row under a single hold of the processor lock, then
    // repaints and writes the LED tracker record once the lock is released. A row number the
    // switch does not know returns from inside it, so neither the repaint nor the record follows.
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    {
        QVX_ProcessorLock lock(*p);
        switch (NumberOf(item->GetID())) {
        case kPureColors: {
            const bool pure = CheckOf(item);
            p->SetAutoLedColors(pure);
            // Switching pure colours on replaces each LED's target colour by its preset, in the
            // processor and in the swatch. Switching them off leaves the last colours in place,
            // where they can then be changed by a pick. The loop runs in both cases because it
            // also brings hidden LED rows back.
            for (int i = 0; i < kLedCount; ++i) {
                auto* led = ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupLedColors, i, kLed);
                if (led != nullptr && led->IsHidden())
                    led->SetHidden(false);
                if (pure) {
                    const QVX_Rgb c = GetPureLedColor(i);
                    p->SetLedTargetColor(i, c.r, c.g, c.b);
                    SetSwatch(led, c);
                }
            }
            // Called once, after the loop has set the target colours of all LEDs, and still under
            // the lock, so that no other holder of the lock meets new colours with old vectors.
            p->UpdateLedColorVectors();
            break;
        }
        case kLedMinSize: p->SetLedMinArea(SliderInt(item)); break;
        case kLedMaxSize: p->SetLedMaxArea(SliderInt(item)); break;
        case kLedFilterDetails: p->SetLedDetailFilterUsed(CheckOf(item)); break;
        case kLedThreshold: {
            // One threshold for the three LEDs, a byte.
            const int t = static_cast<std::uint8_t>(SliderInt(item));
            // The cast to a byte keeps the low eight bits of the slider value: 200 stays 200,
            // while 256 would become 0.
            for (int i = 0; i < kLedCount; ++i)
                p->SetLedThreshold(i, t);
            break;
        }
        default: return;
        }
    }
    InvalidateGrid();
    WriteRecord(kRecordLedTracker);
}

// ---- marker properties (group 6) ----------------------------------------------------------------------

void CPropWndTracker::OnMarkerPropertyChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    {
        QVX_ProcessorLock lock(*p);
        switch (NumberOf(item->GetID())) {
        case kDefaultColors:
            p->SetAutoMarkerColors(CheckOf(item));
            // SetAutoMarkerColors has to come first, since ApplyDefaultMarkerColor asks the
            // processor whether automatic colours are on. Each of these calls locks the processor
            // again while this function still holds it, so the lock has to allow nested use by one
            // thread.
            for (int m = 0; m < kMarkerCount; ++m)
                ApplyDefaultMarkerColor(m, MarkerGroup(m), ItemAs<CQVXCustomColorCheckBoxButtonItem>(MarkerGroup(m), m, kMarker));
            break;
        case kMarkerFilterDetails: p->SetMarkerDetailFilter(SliderInt(item)); break;
        default: return;
        }
    }
    WriteRecord(kRecordMarkerTracker);
}

// Gives marker m its preset colour when automatic colours are on, and refreshes its colour vector
// either way. A null item, as for a row that does not exist, ends the call before the processor is
// changed.
void CPropWndTracker::ApplyDefaultMarkerColor(int m, int /*group*/, CQVXCustomColorCheckBoxButtonItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || item == nullptr)
        return;
    const CVantorEdition& e = Edition();
    // How many markers this edition handles here: all of them with the edition flag, those below
    // kFirstMarkerOfGroup8 when Orbin-linked, otherwise none. With a count of 0 even marker 0
    // fails the test below, so no row is revealed and no colour changes.
    const int count = e.HasEditionFlagDFIOrJ() ? kMarkerCount : e.IsOrbinLinked() ? kFirstMarkerOfGroup8 : 0;
    if (m >= count)
        return;
    if (item->IsHidden())
        item->SetHidden(false);
    QVX_Rgb c;
    // The preset is read only after GetDefaultMarkerColor has returned true, so a marker without
    // one keeps its target colour and its swatch even with automatic colours on.
    if (p->IsAutoMarkerColors() && GetDefaultMarkerColor(m, &c)) {
        QVX_ProcessorLock lock(*p);
        p->SetMarkerTargetColor(m, c.r, c.g, c.b);
        SetSwatch(item, c);
    }
    // The lock taken for the preset ended with its block. The vector is updated even when no
    // preset was applied, so that it goes with whatever target colour the processor now holds.
    QVX_ProcessorLock lock(*p);
    p->UpdateMarkerColorVector(m);
}

// ---- LED colours (group 4) -----------------------------------------------------------------------------

void CPropWndTracker::OnLedColorGroupChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    // The row's ID carries two numbers: IndexOf gives the LED, NumberOf the kind of row. The range
    // test guards the processor calls below, which take i as the LED's number.
    const int i = IndexOf(item->GetID());
    if (i < 0 || i >= kLedCount)
        return;
    auto* color = dynamic_cast<CQVXCustomColorCheckBoxItem*>(item);
    switch (NumberOf(item->GetID())) {
    case kLed:
        // OnLedItemChanged writes its own records, so this case returns instead of reaching the
        // WriteRecord at the end. The retrack comes after it, so that it works with the new colour
        // and active flag.
        if (auto* led = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(item)) {
            OnLedItemChanged(led, i);
            RetrackLedsAndRedraw(GetSourceIndex());
        }
        return;
    case kLedTrack: OnLedTrackColorChanged(color, i); return;
    case kLedCG:
        // Only a click on the swatch counts for the drawing colours; any other change of the row
        // ends here. When ChooseColor returns false, the 3D view and the record are left as they
        // were too.
        if (color == nullptr || !color->IsColorClicked())
            return;
        if (!ChooseColor(color, p->GetLedCGColor(i), [i](QVX_SourceProcessor& q, QVX_Rgb c) { q.SetLedCGColor(i, c.r, c.g, c.b); }))
            return;
        PaneHost().Set3DObjectColor(i, SwatchOf(color).r, SwatchOf(color).g, SwatchOf(color).b);
        break;
    case kLedContour:
        if (color == nullptr || !color->IsColorClicked())
            return;
        if (!ChooseColor(color, p->GetLedContourColor(i),
                         [i](QVX_SourceProcessor& q, QVX_Rgb c) { q.SetLedContourColor(i, c.r, c.g, c.b); }))
            return;
        break;
    case kLedFill:
        if (color == nullptr || !color->IsColorClicked())
            return;
        if (!ChooseColor(color, p->GetLedContourFillColor(i),
                         [i](QVX_SourceProcessor& q, QVX_Rgb c) { q.SetLedContourFillColor(i, c.r, c.g, c.b); }))
            return;
        break;
    default: return;
    }
    WriteRecord(kRecordLedObjects);
}

// One notification stands for one of three actions, tested in this order: a click on the swatch, a
// click on the send button, otherwise a change of the check box. The first two return, so the tick
// is read only when neither click is flagged. Testing the tick first would turn a colour click on
// a ticked row into a new activation.
void CPropWndTracker::OnLedItemChanged(CQVXCustomColorCheckBoxButtonItem* item, int i)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || item == nullptr)
        return;
    const int s = GetSourceIndex();
    if (item->IsColorClicked()) {
        // The flag is cleared before the first return, otherwise the next notification of this row
        // would be taken for another colour click. With automatic colours on the click ends here,
        // which keeps the preset.
        item->SetColorClicked(false);
        if (p->IsAutoLedColors())
            return;
        // Called without the processor lock, because the pick runs its own event loop until the
        // user ends it, and a lock held that long would stop the tracking thread. The result is
        // not needed: the swatch read below holds the picked colour, or the earlier one if the
        // pick did not start or was cancelled.
        PickColorFromVideo(item);
        {
            QVX_ProcessorLock lock(*p);
            const QVX_Rgb c = SwatchOf(item);
            p->SetLedTargetColor(i, c.r, c.g, c.b);
            p->UpdateLedColorVectors();
        }
        RefreshObjectChoices(s);
        WriteRecord(kRecordLedObjects);
        return;
    }
    if (item->IsButtonClicked()) {
        {
            QVX_ProcessorLock lock(*p);
            p->SetLedCGSentToMmf(i, item->GetSendButton().IsActive());
        }
        EnableLedSendButtons();
        WriteRecord(kRecordLedObjects);
        return;
    }
    if (item->GetCheck()) {
        {
            QVX_ProcessorLock lock(*p);
            p->SetLedActive(i, true);
            // The swatch's colour is stored together with the active flag, so that tracking of the
            // LED begins with the colour the user sees in the row.
            const QVX_Rgb c = SwatchOf(item);
            p->SetLedTargetColor(i, c.r, c.g, c.b);
            p->UpdateLedColorVectors();
        }
        RefreshObjectChoices(s);
        if (IsExperimentEdition()) {
            // The other sources are changed before WriteAgreedObjectRecords runs at the end,
            // because it writes nothing while a behaviour source still differs from slot 0.
            PropagateLedActive(i, true);
            PaneHost().RefreshAnalParamObjectChoices(true);
        }
        PaneHost().Set3DObjectEnabled(s, i, true);
    } else {
        const char* refusal = nullptr;
        {
            // The tests and the deactivation share one hold of the lock, so the state that was
            // tested is the state acted on. Events are tested first, so an LED used by both an
            // event and a dynamic zone gives the message about events.
            QVX_ProcessorLock lock(*p);
            if (IsLedUsedByEvent(*p, i))
                refusal = "C935 Can't uncheck selected LED since it is used for generation of tracking event(s). Modify "
                          "the event(s) first.";
            else if (HasDynamicZoneForLed(*p, i))
                refusal = "C810 Can't uncheck selected LED since it is used for one of dynamic zones.";
            else
                p->SetLedActive(i, false);
        }
        if (refusal != nullptr) {
            Prompts().MessageBox(refusal, MB_OK | MB_ICONWARNING);
            // The click has already cleared the box while the LED is still active in the
            // processor, so the tick is put back. It is set quietly to keep this write from being
            // handled as a new activation.
            SetCheckQuiet(item, true);
        } else {
            RefreshObjectChoices(s);
            if (IsExperimentEdition())
                PropagateLedActive(i, false);
            PaneHost().Set3DObjectEnabled(s, i, false);
        }
    }
    WriteAgreedObjectRecords(kRecordLedObjects, [i](const QVX_SourceProcessor& q) { return q.IsLedActive(i); });
}

void CPropWndTracker::OnLedTrackColorChanged(CQVXCustomColorCheckBoxItem* item, int i)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || item == nullptr || !item->IsColorClicked())
        return;
    const bool video = IsVideoOpen();
    // Setting the colour and redrawing the tracks are one callback, so the tracks are drawn again
    // only when a colour is really applied, and only if a video was open.
    if (!ChooseColor(item, p->GetLedTrackColor(i), [i, video](QVX_SourceProcessor& q, QVX_Rgb c) {
            q.SetLedTrackColor(i, c.r, c.g, c.b);
            if (video)
                q.RedrawTracks();
        }))
        return;
    AfterTrackColorChosen(item, i, kRecordLedObjects);
}

// The second half of a track colour change, shared by LEDs and markers; the caller names the
// record of its kind. It must run after ChooseColor has returned true, since it takes the new
// colour from the swatch.
void CPropWndTracker::AfterTrackColorChosen(CQVXCustomColorCheckBoxItem* item, int i, std::uint16_t record)
{
    const QVX_Rgb c = SwatchOf(item);
    PaneHost().Set3DObjectTrackColor(i, c.r, c.g, c.b);
    CTrackModeController* ctrl = GetTrackModeController();
    // Without a controller nothing counts as recording, so the repaint and the record still
    // happen. The colour in the 3D view, set above, changes in any edition and during a recording
    // as well.
    if (IsExperimentEdition() && !(ctrl != nullptr && ctrl->IsAnyActiveSourceRecording())) {
        PaneHost().RepaintGroupTrackView();
        WriteRecord(record);
    }
}

// Carries the LED's new state to the other behaviour sources. A source that already has it is
// skipped before any work is done. Example: LED 1 is switched on in the pane of source 0 and is
// already on in source 2; of the sources 0, 1 and 2 only source 1 is changed and retracked.
void CPropWndTracker::PropagateLedActive(int i, bool state)
{
    for (int s : BehaviourSources()) {
        if (s == GetSourceIndex())
            continue;
        QVX_SourceProcessor* other = GetSourceProcessor(s);
        if (other->IsLedActive(i) == state)
            continue;
        {
            QVX_ProcessorLock lock(*other);
            other->SetLedActive(i, state);
            other->UpdateLedColorVectors();
        }
        RetrackLedsAndRedraw(s);
        if (IsTrackerPaneOpen(s)) {
            CPropWndTracker* w = GetTrackerWnd(s);
            // Set quietly, so that the other pane does not take this for a click of the user and
            // start a propagation of its own.
            w->SetCheckQuiet(w->ItemAs<CQVXCustomCheckBoxItem>(kGroupLedColors, i, kLed), state);
        }
        RefreshObjectChoices(s);
    }
}

// LED buttons are enabled whatever the number of objects already sent, unlike the marker buttons,
// which UpdateMarkerSendButtons disables at the limit.
void CPropWndTracker::EnableLedSendButtons()
{
    for (int i = 0; i < kLedCount; ++i)
        if (auto* led = ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupLedColors, i, kLed))
            led->EnableButton(true);
}

// ---- markers (groups 7 and 8) ----------------------------------------------------------------------------

void CPropWndTracker::OnMarkerGroupChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    const int m = IndexOf(item->GetID());
    if (m < 0 || m >= kMarkerCount)
        return;
    const int s = GetSourceIndex();
    auto* color = dynamic_cast<CQVXCustomColorCheckBoxItem*>(item);
    // The six HSV rows differ only in the setter, passed as a member pointer. The intersection
    // rows are rewritten because a new hue, saturation, value or tolerance can change which
    // markers overlap.
    auto hsv = [&](bool (QVX_SourceProcessor::*setter)(int, int)) {
        {
            QVX_ProcessorLock lock(*p);
            (p->*setter)(m, SliderInt(item));
        }
        RetrackMarkersAndRedraw(s);
        UpdateHsvIntersectionItems();
        WriteRecord(kRecordMarkerHsv);
    };
    // A drawing colour of the marker; record 10018 in every edition.
    auto drawing = [&](QVX_Rgb current, const std::function<void(QVX_SourceProcessor&, QVX_Rgb)>& apply, bool cg) {
        if (color == nullptr || !color->IsColorClicked())
            return;
        if (!ChooseColor(color, current, apply))
            return;
        // Only the kMarkerCG row passes cg as true, because its colour is also the object's colour
        // in the 3D view. Contour and fill colours are not passed on to it.
        if (cg) {
            const QVX_Rgb c = SwatchOf(color);
            PaneHost().Set3DObjectColor(m, c.r, c.g, c.b);
        }
        PaneHost().UpdateOverlaySettingsRecord(kRecordMarkerObjects, s, -1, -1);
    };
    switch (NumberOf(item->GetID())) {
    case kMarker:
        if (auto* marker = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(item)) {
            OnMarkerItemChanged(marker, m);
            RetrackMarkersAndRedraw(s);
        }
        return;
    case kMarkerThreshold:
        {
            QVX_ProcessorLock lock(*p);
            // Each marker has its own threshold, where the LEDs share one; it is cut to a byte in
            // the same way.
            p->SetMarkerThreshold(m, static_cast<std::uint8_t>(SliderInt(item)));
        }
        RetrackMarkersAndRedraw(s);
        WriteRecord(kRecordMarkerObjects);
        return;
    case kMarkerHue: hsv(&QVX_SourceProcessor::SetMarkerHue); return;
    case kMarkerHueTolerance: hsv(&QVX_SourceProcessor::SetMarkerHueTolerance); return;
    case kMarkerSaturation: hsv(&QVX_SourceProcessor::SetMarkerSaturation); return;
    case kMarkerSaturationTolerance: hsv(&QVX_SourceProcessor::SetMarkerSaturationTolerance); return;
    case kMarkerValue: hsv(&QVX_SourceProcessor::SetMarkerValue); return;
    case kMarkerValueTolerance: hsv(&QVX_SourceProcessor::SetMarkerValueTolerance); return;
    case kMarkerMinSize:
    case kMarkerMaxSize:
        {
            QVX_ProcessorLock lock(*p);
            if (NumberOf(item->GetID()) == kMarkerMinSize)
                p->SetMarkerMinArea(m, SliderInt(item));
            else
                p->SetMarkerMaxArea(m, SliderInt(item));
        }
        WriteRecord(kRecordMarkerSizes);
        return;
    case kMarkerTrack: OnMarkerTrackColorChanged(color, m); return;
    case kMarkerCG:
        drawing(p->GetMarkerCGColor(m), [m](QVX_SourceProcessor& q, QVX_Rgb c) { q.SetMarkerCGColor(m, c.r, c.g, c.b); }, true);
        return;
    case kMarkerContour:
        drawing(p->GetMarkerContourColor(m), [m](QVX_SourceProcessor& q, QVX_Rgb c) { q.SetMarkerContourColor(m, c.r, c.g, c.b); },
                false);
        return;
    case kMarkerFill:
        drawing(p->GetMarkerContourFillColor(m),
                [m](QVX_SourceProcessor& q, QVX_Rgb c) { q.SetMarkerContourFillColor(m, c.r, c.g, c.b); }, false);
        return;
    default: return; // group rows and the intersections row change nothing
    }
}

// Tells the three actions apart in the same order as OnLedItemChanged. In addition it keeps the
// HSV rows in step and opens or closes the marker's own rows with its tick.
void CPropWndTracker::OnMarkerItemChanged(CQVXCustomColorCheckBoxButtonItem* item, int m)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || item == nullptr)
        return;
    const int s = GetSourceIndex();
    if (item->IsColorClicked()) {
        item->SetColorClicked(false);
        if (p->IsAutoMarkerColors())
            return;
        PickColorFromVideo(item);
        {
            QVX_ProcessorLock lock(*p);
            const QVX_Rgb c = SwatchOf(item);
            p->SetMarkerTargetColor(m, c.r, c.g, c.b);
            p->UpdateMarkerColorVector(m);
        }
        // The sliders are read again only after the target colour and the colour vector were set,
        // so that they show what the processor holds for the new colour.
        UpdateMarkerHsvItems(m, MarkerGroup(m));
        RefreshObjectChoices(s);
        WriteRecord(kRecordMarkerObjects);
        return;
    }
    if (item->IsButtonClicked()) {
        {
            QVX_ProcessorLock lock(*p);
            p->SetMarkerCGSentToMmf(m, item->GetSendButton().IsActive());
        }
        // One marker more or fewer can reach or leave the limit on sent objects, so the buttons of
        // all markers are judged again. The flag has to be stored first, because the count is
        // taken from the processor.
        UpdateMarkerSendButtons();
        WriteRecord(kRecordMarkerObjects);
        return;
    }
    if (item->GetCheck()) {
        item->Expand();
        {
            QVX_ProcessorLock lock(*p);
            p->SetMarkerActive(m, true);
            p->UpdateMarkerColorVector(m);
        }
        // Has to follow SetMarkerActive: the intersection rows are written for active markers
        // only, so an earlier call would pass over this one.
        UpdateHsvIntersectionItems();
        RefreshObjectChoices(s);
        if (IsExperimentEdition())
            PropagateMarkerActive(m, true);
        PaneHost().Set3DObjectEnabled(s, m, true);
    } else {
        const char* refusal = nullptr;
        {
            QVX_ProcessorLock lock(*p);
            if (IsMarkerUsedByEvent(*p, m))
                refusal = "C936 Can't uncheck selected marker since it is used for generation of tracking event(s). "
                          "Modify the event(s) first.";
            else if (HasDynamicZoneForMarker(*p, m))
                refusal = "C809 Can't uncheck selected marker since it is used for one of dynamic zones.";
            else
                p->SetMarkerActive(m, false);
        }
        if (refusal != nullptr) {
            Prompts().MessageBox(refusal, MB_OK | MB_ICONWARNING);
            SetCheckQuiet(item, true);
        } else {
            item->Collapse();
            RefreshObjectChoices(s);
            UpdateHsvIntersectionItems();
            if (IsExperimentEdition())
                PropagateMarkerActive(m, false);
            PaneHost().Set3DObjectEnabled(s, m, false);
        }
    }
    WriteAgreedObjectRecords(kRecordMarkerObjects, [m](const QVX_SourceProcessor& q) { return q.IsMarkerActive(m); });
}

void CPropWndTracker::OnMarkerTrackColorChanged(CQVXCustomColorCheckBoxItem* item, int m)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || item == nullptr || !item->IsColorClicked())
        return;
    const bool video = IsVideoOpen();
    if (!ChooseColor(item, p->GetMarkerTrackColor(m), [m, video](QVX_SourceProcessor& q, QVX_Rgb c) {
            q.SetMarkerTrackColor(m, c.r, c.g, c.b);
            if (video)
                q.RedrawTracks();
        }))
        return;
    AfterTrackColorChosen(item, m, kRecordMarkerObjects);
}

// Works like PropagateLedActive, source by source, with a lock that covers only the change itself.
// The retrack, the other pane and the object choices follow after its release.
void CPropWndTracker::PropagateMarkerActive(int m, bool state)
{
    for (int s : BehaviourSources()) {
        if (s == GetSourceIndex())
            continue;
        QVX_SourceProcessor* other = GetSourceProcessor(s);
        if (other->IsMarkerActive(m) == state)
            continue;
        {
            QVX_ProcessorLock lock(*other);
            other->SetMarkerActive(m, state);
            other->UpdateMarkerColorVector(m);
        }
        RetrackMarkersAndRedraw(s);
        if (IsTrackerPaneOpen(s)) {
            CPropWndTracker* w = GetTrackerWnd(s);
            // The other window works out its intersection rows from its own processor, so this has
            // to come after that processor's marker flag was changed.
            w->UpdateHsvIntersectionItems();
            w->SetCheckQuiet(w->ItemAs<CQVXCustomCheckBoxItem>(MarkerGroup(m), m, kMarker), state);
        }
        RefreshObjectChoices(s);
    }
}

// Rewrites the intersection rows of all active markers, not just one, because a change to one
// marker can alter the lists of others. The row of an inactive marker keeps the text it had.
void CPropWndTracker::UpdateHsvIntersectionItems()
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    Quiet quiet(*this);
    for (int m = 0; m < kMarkerCount; ++m) {
        if (!p->IsMarkerActive(m))
            continue;
        if (ui::CPropertyGridItem* row = Item(MarkerGroup(m), m, kMarkerHsvIntersects))
            row->SetValue(FormatHsvIntersections(HsvIntersectingMarkers(*p, m)));
    }
}

void CPropWndTracker::UpdateMarkerHsvItems(int m, int g)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    // Without this, a value written below could come back through OnMarkerGroupChanged as if the
    // user had moved the slider, with a retrack and a record for each of the six.
    Quiet quiet(*this);
    auto set = [&](int number, int value) {
        if (auto* s = ItemAs<CQVXCustomSliderItem>(g, m, number))
            s->SetValue(static_cast<float>(value));
    };
    set(kMarkerHue, p->GetMarkerHue(m));
    set(kMarkerHueTolerance, p->GetMarkerHueTolerance(m));
    set(kMarkerSaturation, p->GetMarkerSaturation(m));
    set(kMarkerSaturationTolerance, p->GetMarkerSaturationTolerance(m));
    set(kMarkerValue, p->GetMarkerValue(m));
    set(kMarkerValueTolerance, p->GetMarkerValueTolerance(m));
}

void CPropWndTracker::UpdateMarkerSendButtons()
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    // At the limit the buttons of unsent markers are disabled, while those of sent ones are left
    // alone so that the user can free a place. Example: markers 0 and 2 are sent and the limit is
    // reached, so marker 1 is disabled; when marker 0 is switched off the count falls below the
    // limit and all buttons are enabled again.
    const bool full = GetSentObjectCount(*p) == kMaxSentObjects;
    for (int m = 0; m < kMarkerCount; ++m) {
        auto* marker = ItemAs<CQVXCustomColorCheckBoxButtonItem>(MarkerGroup(m), m, kMarker);
        if (marker == nullptr)
            continue;
        if (!full)
            marker->EnableButton(true);
        else if (!p->IsMarkerCGSentToMmf(m))
            marker->EnableButton(false);
    }
}
