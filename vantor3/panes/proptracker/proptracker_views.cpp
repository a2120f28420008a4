// CPropWndTracker: which categories and rows the grid shows for each tracking mode.
//
// A view shows or hides only the rows it names; the others keep what creation or an earlier view
// gave them. One choice is ours: in mode 3, in editions with neither flag D or J nor Orbin
// linking, the threshold rows of markers 1-5 and their "Mrk%d selected" rows are shown (the mode
// tracks with those thresholds and may average those markers), so the mode looks the same
// whichever mode came before.
#include "vantor3/panes/proptracker/proptracker_internal.h"

#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace shell;
using namespace trk;

namespace {

// A null item is ignored, so callers can pass a lookup result straight in without testing whether
// that row exists.
void Show(ui::CPropertyGridItem* item, bool shown)
{
    // IsHidden() equal to shown means the row is in the opposite of the wanted state: hidden =
    // true with shown = true leads to SetHidden(false). A row already in the wanted state is not
    // touched.
    if (item != nullptr && item->IsHidden() == shown)
        item->SetHidden(!shown);
}

} // namespace

void CPropWndTracker::BuildGrid() { BuildGrid(CurrentTrackingMode()); }

// Every switch goes through the no-mode layout first and then at most one mode view, so a view
// only has to open its own categories. Nothing happens until the items have been built.
void CPropWndTracker::BuildGrid(int mode)
{
    if (!m_itemsBuilt)
        return;
    // Declared at function scope, so it outlives the inner block and still covers UpdateItems and
    // InvalidateGrid.
    Quiet quiet(*this);
    {
        // The experiment list's pane-refresh guard is up while the views run (experiment
        // editions); it is back as it was before UpdateItems raises it again.
        PaneRefreshGuard guard;
        // Must run before the switch. Without it, going from mode 2 to mode 3 would leave the LED
        // categories open, because ShowMarkerView never hides them.
        ShowNoTrackingModeView();
        switch (mode) {
        case 1: ShowObjectContourView(); break;
        case 2: ShowLedView(); break;
        case 3: ShowMarkerView(); break;
        case 4: ShowExtendedMarkerView(); break;
        // Any mode outside 1 to 4 keeps the layout just set, with only the no-mode category
        // showing.
        default: break;
        }
    }
    UpdateItems();
    InvalidateGrid();
}

void CPropWndTracker::ShowNoTrackingModeView()
{
    Show(Item(kGroupNoMode, 0, kGroupNoMode), true);
    // Only the category rows are hidden here. The rows inside keep their own hidden state, so a
    // view that reopens a category must set again each row that differs between modes.
    for (int group : {kGroupBody, kGroupLedProps, kGroupLedColors, kGroupMarkerProps, kGroupMarkerColors,
                      kGroupMoreMarkerColors, kGroupLedConnections, kGroupMarkerConnections, kGroupVisualization})
        Show(Item(group, 0, group), false);
}

namespace {

// The rows of the Visualizations category that every mode sets the same way.
void ShowCommonVisualization(const CPropWndTracker& w, int mode)
{
    // The row number comes first and the index second, the reverse of Item, so that the index can
    // default to 0.
    auto vis = [&w](int number, int index = 0) { return w.Item(kGroupVisualization, index, number); };
    const bool body = mode == 1;
    // Indexed directly by mode, so mode must stay within 0 to 4; the views pass 1 to 4.
    static const char* const kCaptions[5] = {"", "Whole Body Visualizations", "LED Visualizations",
                                             "Marker Visualizations", "Marker Visualizations"};
    if (ui::CPropertyGridItem* cat = vis(kGroupVisualization)) {
        Show(cat, true);
        if (cat->GetCaption() != kCaptions[mode])
            cat->SetCaption(kCaptions[mode]);
    }
    // Mode 1 uses the row with a color and the other modes the plain one. The two are set as
    // opposites so that exactly one of them shows; the center of gravity and contour pairs below
    // work the same way.
    Show(vis(kVisConnectPointsColor), body);
    Show(vis(kVisConnectPoints), !body);

    QVX_SourceProcessor* p = w.Processor();
    // With no processor the whole track counts as shown, which hides the points row.
    const bool whole = p == nullptr || p->IsWholeTrackShown();
    Show(vis(kVisPointsToShow), !whole);
    // Hidden first and shown again only when zones exist, so a missing processor also leaves it
    // hidden.
    Show(vis(kVisStaticZoneColor), false);
    if (p != nullptr && p->GetZoneCount() > 0)
        Show(vis(kVisStaticZoneColor), true);

    Show(vis(kVisShowConnections), !body && Edition().HasBehaviorFeatures());
    // One row serves all modes here, with just its color part switched. The cast gives null for a
    // missing row as well as for one of another type, and both are skipped.
    if (auto* window = dynamic_cast<CQVXCustomColorCheckBoxItem*>(vis(kVisTrackingWindow))) {
        Show(window, true);
        window->ShowColor(body);
    }
    Show(vis(kVisCGColor), body);
    Show(vis(kVisCG), !body);
    Show(vis(kVisAvCG), !body);
    // The LED rows are settled here for all modes, but the matching marker rows are not: each view
    // sets those itself after this call.
    for (int i = 0; i < kLedCount; ++i)
        Show(vis(kVisLedInAvCG, i), mode == 2);
    Show(vis(kVisCGShape), true);
    Show(vis(kVisCGSize), true);
    Show(vis(kVisFillAll), true);
    Show(vis(kVisContourColor), body);
    Show(vis(kVisFillContourColor), body);
    Show(vis(kVisContour), !body);
    Show(vis(kVisFillContour), !body);
}

} // namespace

void CPropWndTracker::ShowObjectContourView()
{
    Show(Item(kGroupNoMode, 0, kGroupNoMode), false);
    Show(Item(kGroupBody, 0, kGroupBody), true);
    auto body = [this](int number) { return Item(kGroupBody, 0, number); };
    for (int number : {kBackgroundImage, kUseBackground, kBodyThreshold, kContourTreatment, kBodyMinSize})
        Show(body(number), true);
    QVX_SourceProcessor* p = Processor();
    // Hidden only when a processor exists and its background use is nonzero; without a processor
    // the row is shown.
    Show(body(kObjectVsBackground), !(p != nullptr && p->GetBackgroundUse() != 0));
    // Both rows are reset before UpdateContourTreatmentItems runs, so nothing from an earlier pass
    // carries over when there is no processor to ask.
    Show(body(kCloseContour), false);
    Show(body(kDetailFilter), false);
    if (p != nullptr)
        UpdateContourTreatmentItems();
    Show(body(kMotionMeasure), !IsExperimentEdition());
    if (GetSourceIndex() == 0)
        if (auto* motion = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(body(kMotionMeasure)))
            motion->ShowSendButton(SendButtonsVisible());

    ShowCommonVisualization(*this, 1);
    if (GetSourceIndex() == 0)
        if (auto* cg = ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupVisualization, 0, kVisCGColor))
            cg->ShowSendButton(SendButtonsVisible());
    // These rows may still be visible from mode 3 or 4, and the common part leaves them alone.
    for (int m = 0; m < kMarkerCount; ++m)
        Show(Item(kGroupVisualization, m, kVisMarkerInAvCG), false);
}

void CPropWndTracker::ShowLedView()
{
    Show(Item(kGroupNoMode, 0, kGroupNoMode), false);
    for (int group : {kGroupLedProps, kGroupLedColors, kGroupLedConnections})
        Show(Item(group, 0, group), true);
    if (GetSourceIndex() == 0)
        for (int i = 0; i < kLedCount; ++i)
            RefreshLedSendButton(ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupLedColors, i, kLed), i);

    ShowCommonVisualization(*this, 2);
    // Modes 2, 3 and 4 share this row, so each sets the text again; otherwise the wording of the
    // previous mode would remain.
    if (ui::CPropertyGridItem* avcg = Item(kGroupVisualization, 0, kVisAvCG))
        avcg->SetDescription("When checked, the averaged center of gravity for selected LEDs will be shown.");
    for (int m = 0; m < kMarkerCount; ++m)
        Show(Item(kGroupVisualization, m, kVisMarkerInAvCG), false);
}

void CPropWndTracker::ShowMarkerView()
{
    const CVantorEdition& e = Edition();
    const bool dj = e.HasEditionFlagDOrJ();
    Show(Item(kGroupNoMode, 0, kGroupNoMode), false);
    Show(Item(kGroupMarkerProps, 0, kGroupMarkerProps), true);
    Show(Item(kGroupMarkerColors, 0, kGroupMarkerColors), true);
    Show(Item(kGroupMoreMarkerColors, 0, kGroupMoreMarkerColors), dj);
    Show(Item(kGroupMarkerConnections, 0, kGroupMarkerConnections), dj);
    Show(Item(kGroupMarkerProps, 0, kDefaultColors), true);
    for (int m = 0; m < kMarkerCount; ++m) {
        const int g = MarkerGroup(m);
        // Without D or J and without Orbin linking markers 1-5 are shown as well (see the top).
        const bool neither = !dj && !e.IsOrbinLinked();
        // m counts from 0, so m <= 4 means markers 1 to 5. With dj false, m = 4 is shown with or
        // without Orbin linking, while for m = 5 no call is made and the row keeps its earlier
        // state.
        if (dj || (e.IsOrbinLinked() && m <= 4) || (neither && m <= 4))
            Show(Item(g, m, kMarkerThreshold), true);
        // Undoes what mode 4 shows for the same marker rows.
        Show(Item(g, m, kAdjustHsv), false);
        for (int number : {kMarkerHueTolerance, kMarkerSaturationTolerance, kMarkerValueTolerance, kMarkerHsvIntersects})
            Show(Item(g, m, number), false);
    }
    if (GetSourceIndex() == 0)
        RefreshMarkerSendButtons();

    ShowCommonVisualization(*this, 3);
    if (ui::CPropertyGridItem* avcg = Item(kGroupVisualization, 0, kVisAvCG))
        avcg->SetDescription("When checked, the averaged center of gravity for selected markers will be shown.");
    for (int m = 0; m < kMarkerCount; ++m) {
        ui::CPropertyGridItem* row = Item(kGroupVisualization, m, kVisMarkerInAvCG);
        if (m <= 4)
            Show(row, true);
        else
            Show(row, dj);
    }
}

void CPropWndTracker::ShowExtendedMarkerView()
{
    Show(Item(kGroupNoMode, 0, kGroupNoMode), false);
    for (int group : {kGroupMarkerProps, kGroupMarkerColors, kGroupMoreMarkerColors, kGroupMarkerConnections})
        Show(Item(group, 0, group), true);
    // Mode 3 shows this row in the same category, so it has to be hidden explicitly.
    Show(Item(kGroupMarkerProps, 0, kDefaultColors), false);
    const bool hideHsv = IsExperimentEdition();
    for (int m = 0; m < kMarkerCount; ++m) {
        const int g = MarkerGroup(m);
        // Thresholds give way to the tolerance rows here, the reverse of mode 3, and for every
        // marker whatever the edition flags.
        Show(Item(g, m, kMarkerThreshold), false);
        Show(Item(g, m, kAdjustHsv), !hideHsv);
        for (int number : {kMarkerHueTolerance, kMarkerSaturationTolerance, kMarkerValueTolerance, kMarkerHsvIntersects})
            Show(Item(g, m, number), true);
    }
    RefreshExtendedMarkerSendButtons();

    ShowCommonVisualization(*this, 4);
    if (ui::CPropertyGridItem* avcg = Item(kGroupVisualization, 0, kVisAvCG))
        avcg->SetDescription("When checked, the averaged center of gravity for selected markers will be shown.");
    for (int m = 0; m < kMarkerCount; ++m)
        Show(Item(kGroupVisualization, m, kVisMarkerInAvCG), true);
}
