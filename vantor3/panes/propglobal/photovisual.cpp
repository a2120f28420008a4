/*
 * Fills a property grid from one view's entry in g_VisualizPhotoStruct and writes the user's edits
 * back to it. FillClient resets the grid, builds the rows and, when the source exists, has
 * UpdateItems copy the entry into them and apply the recording locks. Edits travel the other way:
 * OnGridNotify passes on a value change while the source and its processor exist, and
 * OnItemValueChanged stores it under the processor lock, then informs the graph and the overlay
 * record. Rows are found by id, and a row the grid lacks is skipped.
 */
#include "vantor3/panes/propglobal/photovisual.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using namespace photoitem;

constexpr const char* kWarningTitle = "Kortana";

// Null for an index outside 0 to kVisualizViewCount - 1, so callers test the result before use.
// The pointer leads into the global table and is not owned.
QVX_VisualizPhotoStruct* RecordOf(int view)
{
    return view >= 0 && view < kVisualizViewCount ? &g_VisualizPhotoStruct[view] : nullptr;
}

// The raw-data graph mode of a source (-1 when it has none in the running edition).
int RawGraphModeOf(int source)
{
    // Steps by two, so just the even modes are compared; an odd mode that draws the same source is
    // not returned.
    for (int mode = 0; mode < kPhotoGraphModeCount; mode += 2)
        if (PhotoGraphSourceOfMode(mode) == source)
            return mode;
    return -1;
}

// The parent takes ownership of the item. The returned pointer keeps the item's own type, so the
// caller can go on configuring it, and the id is what FindItem looks for later.
template <class T>
T* Add(ui::CPropertyGridItem* parent, unsigned id, const char* description, std::unique_ptr<T> item)
{
    T* raw = parent->AddChildItem(std::move(item));
    raw->SetID(id);
    raw->SetDescription(description);
    return raw;
}

// Positions 1 to 50 stand for coefficients 0.1 to 5.0: 49 steps over a span of 4.9, or 0.1 a step
// when spaced evenly, which puts 1.0 at position 10. Changing one range without the other breaks
// this match.
shell::CQVXCustomSliderItem* AddCoefSlider(ui::CPropertyGridItem* parent, unsigned id, const char* caption,
                                           const char* description)
{
    auto* s = Add(parent, id, description, std::make_unique<shell::CQVXCustomSliderItem>(caption, 0.1f, 5.0f, false));
    s->SetRange(1, 50);
    s->SetPageSize(1);
    s->SetOptionFlag(false);
    if (PaneEdition().IsPhotometrySystem()) {
        s->SetValueTextColor(RGB(0, 0, 0));
        s->SetValueBackColor(RGB(225, 225, 255));
        s->SetCaptionBackColor(RGB(159, 159, 255));
    }
    return s;
}

// Custom rows have their own Enable, while plain rows can only be made read-only. A null item
// fails both tests and is ignored, so the result of FindItem may be passed in directly.
void EnableItem(ui::CPropertyGridItem* item, bool enable)
{
    if (auto* custom = dynamic_cast<shell::CQVXCustomGridItem*>(item))
        custom->Enable(enable);
    else if (item)
        item->SetReadOnly(!enable);
}

// Without a track mode controller the settings count as unlocked.
bool AreSettingsLocked(int view)
{
    const CTrackModeController* c = GetTrackModeController();
    return c && c->AreSourceSettingsLocked(view);
}

} // namespace

CPropWndPhotoVisual::CPropWndPhotoVisual() { SetBuildOnCreate(true); }

// Adds rows to whatever the grid holds, so FillClient calls ResetGrid first; otherwise the
// categories would appear twice. The rows carry no record values until UpdateItems runs.
void CPropWndPhotoVisual::BuildGrid()
{
    SilentScope silent(*this);
    GridUpdateScope update(*this);
    ui::CPropertyGrid& grid = GetGrid();
    auto* video = grid.AddCategory("Photometry Video");
    video->SetID(kPhotometryVideo);
    video->SetDescription("Settings for photometry Video view.");
    // A heading row for the Show check box. It has no value of its own, hence read-only.
    auto* heat = Add(video, kHeatMaps, "Heat maps settings.", std::make_unique<ui::CPropertyGridItem>("Heat Maps"));
    heat->SetFlags(0);
    heat->SetReadOnly(true);
    Add(heat, kShow, "If selected, heat maps will be shown for fibers in photometry video view.",
        std::make_unique<shell::CQVXCustomCheckBoxItem>("Show"));
    AddCoefSlider(video, kBrightness, "Brightness",
                  "Adjusts brightness of the displayed photometry image.\nDoes not affect actual photometry data.");
    AddCoefSlider(video, kContrast, "Contrast",
                  "Adjusts contrast of the displayed photometry image.\nDoes not affect actual photometry data.");
    heat->Expand();
    video->Expand();
    BuildRawDataGraphItems();
}

// Both limit rows are created whatever the automatic scale says; ShowYLimits later hides them when
// rawAutoY is set.
void CPropWndPhotoVisual::BuildRawDataGraphItems()
{
    auto* graph = GetGrid().AddCategory("Raw Data Graph");
    graph->SetID(kRawDataGraph);
    graph->SetDescription("Setting for the view with raw photometry data.");
    auto* scaling = Add(graph, kScaling,
                        "Sets range for Y axis of raw photometry data graph and heat maps for fibers (auto or manual)",
                        std::make_unique<ui::CPropertyGridItem>("Scaling"));
    scaling->SetFlags(0);
    scaling->SetReadOnly(true);
    Add(scaling, kAutoY,
        "If selected, values range of Y axis of of raw photometry data graph and heat maps for fibers will be "
        "computed automatically based on coming raw data values.",
        std::make_unique<shell::CQVXCustomCheckBoxItem>("Auto Y Scale"));
    Add(scaling, kMinY,
        "Minimun value for Y axis of raw photometry data graph and blue color of heat maps for fibers",
        std::make_unique<shell::CQVXCustomGridItem>("Min Y Value (arb. units)"));
    Add(scaling, kMaxY, "Maximun value for Y axis of raw photometry data graph and red color of heat maps for fibers",
        std::make_unique<shell::CQVXCustomGridItem>("Max Y Value (arb. units)"));
    scaling->Expand();
    graph->Expand();
}

// Applies the locks in two stages: the settings lock together with the values, then the overlay
// edition's rules, which may change the rows' state again. A view without a record leaves the grid
// untouched.
void CPropWndPhotoVisual::UpdateItems()
{
    const int view = GetSourceIndex();
    QVX_VisualizPhotoStruct* rec = RecordOf(view);
    if (!rec)
        return;
    {
        // Both objects cover the whole fill, so that setting a row's value is not handled as an
        // edit by the user.
        PaneRefreshGuard guard;
        SilentScope silent(*this);
        SetTick(kShow, rec->showHeatMaps != 0);
        if (auto* s = dynamic_cast<shell::CQVXCustomSliderItem*>(FindItem(kBrightness)))
            s->SetValue(rec->brightnessCoef);
        if (auto* s = dynamic_cast<shell::CQVXCustomSliderItem*>(FindItem(kContrast)))
            s->SetValue(rec->contrastCoef);
        SetTick(kAutoY, rec->rawAutoY != 0);
        if (ui::CPropertyGridItem* item = FindItem(kMinY))
            item->SetValue(FormatYValue(rec->rawYMin));
        if (ui::CPropertyGridItem* item = FindItem(kMaxY))
            item->SetValue(FormatYValue(rec->rawYMax));
        // Typed limits matter just while the scale is manual: rawAutoY 0 shows the two rows, 1
        // hides them.
        ShowYLimits(rec->rawAutoY == 0);
        if (AreSettingsLocked(view))
            DisableItems();
        else
            Redraw();
    }
    if (IsOverlayEdition()) {
        // A source held by a recording wins over the unlock below. When neither branch applies,
        // the rows keep the state they already have.
        if (IsSourceHeldByRecording(view))
            DisableItems();
        // The unlock for an experiment with recorded sessions must not undo the settings lock
        // applied above (armed, every source recording).
        else if (MainExperimentList().CurrentExperimentHasRecordedSessions() && !AreSettingsLocked(view))
            EnableItems();
    }
}

// Hidden limit rows are switched too, so they are in the right state when the manual scale brings
// them back.
void CPropWndPhotoVisual::SetItemsEnabled(bool enable)
{
    for (unsigned id : {kShow, kBrightness, kContrast, kAutoY, kMinY, kMaxY})
        EnableItem(FindItem(id), enable);
    Redraw();
}

void CPropWndPhotoVisual::EnableItems() { SetItemsEnabled(true); }

void CPropWndPhotoVisual::DisableItems() { SetItemsEnabled(false); }

// Changes the tick silently, so the change does not come back through OnItemValueChanged, which
// would write the record and reset the graph. An id that is not in this grid, or is not a check
// box, gives null and nothing happens.
void CPropWndPhotoVisual::SetTick(unsigned id, bool state)
{
    auto* check = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(FindItem(id));
    if (check && check->GetCheck() != state) {
        SilentScope silent(*this);
        check->SetCheck(state);
    }
}

void CPropWndPhotoVisual::SetAutoYScaleTick(bool state) { SetTick(kAutoY, state); }

void CPropWndPhotoVisual::SetSecondAutoYScaleTick(bool state) { SetTick(kSecondAutoY, state); }

void CPropWndPhotoVisual::ShowYLimits(bool show)
{
    for (unsigned id : {kMinY, kMaxY})
        if (ui::CPropertyGridItem* item = FindItem(id))
            item->SetHidden(!show);
}

// The processor is required as well as the source because the handlers lock it before writing.
// Other notification codes are not passed to the base class; they just redraw.
LRESULT CPropWndPhotoVisual::OnGridNotify(WPARAM code, LPARAM lParam)
{
    if (code == ui::PGN_VALUE_CHANGED && GetSource(GetSourceIndex()) && GetSourceProcessor(GetSourceIndex()))
        CPropGridWnd::OnGridNotify(code, lParam);
    Redraw();
    return 0;
}

void CPropWndPhotoVisual::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    const int view = GetSourceIndex();
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    QVX_VisualizPhotoStruct* rec = RecordOf(view);
    if (!item || !p || !rec)
        return;
    const unsigned id = item->GetID();
    const bool refreshing = IsRefreshingPanes();
    switch (id) {
    case kShow: {
        // The static casts in this switch rely on the id: BuildGrid gave kShow and kAutoY to check
        // boxes, and kBrightness and kContrast to sliders.
        const bool on = static_cast<shell::CQVXCustomCheckBoxItem*>(item)->GetCheck();
        {
            // The lock ends with this block, so the rendering below runs without this lock held
            // here.
            QVX_ProcessorLock lock(*p);
            rec->showHeatMaps = on ? 1 : 0;
        }
        if (!refreshing)
            PaneHost().RenderAndPresent();
        break;
    }
    case kBrightness:
    case kContrast: {
        const float v = static_cast<float>(static_cast<shell::CQVXCustomSliderItem*>(item)->GetValue());
        QVX_ProcessorLock lock(*p);
        (id == kBrightness ? rec->brightnessCoef : rec->contrastCoef) = v;
        break;
    }
    case kAutoY: {
        const bool on = static_cast<shell::CQVXCustomCheckBoxItem*>(item)->GetCheck();
        {
            QVX_ProcessorLock lock(*p);
            rec->rawAutoY = on ? 1 : 0;
        }
        // A pane refresh stops at the record and the limit rows; resetting the plot and the
        // processor's gain is left to a real edit.
        if (!refreshing) {
            const int mode = RawGraphModeOf(view);
            if (mode >= 0 && IsPhotoGraphPaneOpen(mode))
                GetPhotoGraphView(mode)->SetAutoYScale(on);
            if (CPhotoGraphView* graph = mode >= 0 ? GetPhotoGraphView(mode) : nullptr)
                graph->ResetPlot();
            // Switching the automatic scale on also resets the processor's photometry offset and
            // gain; switching it off leaves them. The lock is taken anew because it was released
            // before the calls to the graph.
            if (on) {
                QVX_ProcessorLock lock(*p);
                p->ResetPhotometryOffsetGain();
            }
        }
        ShowYLimits(!on);
        break;
    }
    case kMinY:
    case kMaxY:
        ChangeYLimit(item, id == kMinY);
        break;
    default:
        return;
    }
    // Unknown ids have returned by now. A refused Y limit does get here, with the old values still
    // in the record.
    UpdateOverlayRecord(10104, view, -1, -1);
}

// The caller has already checked the item, the processor and the record. The comparison is strict:
// with a maximum of 5, typing 5 as the minimum is refused and typing 4.5 is stored.
void CPropWndPhotoVisual::ChangeYLimit(ui::CPropertyGridItem* item, bool minimum)
{
    const int view = GetSourceIndex();
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    QVX_VisualizPhotoStruct* rec = RecordOf(view);
    const double v = ParseLeadingNumber(item->GetValue());
    bool accepted = false;
    double current = 0.0;
    bool autoY = false;
    {
        // Test and store share one lock, so the other limit cannot change between them under a
        // thread that takes the same lock. The value in force and the scale flag are copied out
        // for use after the release.
        QVX_ProcessorLock lock(*p);
        if (minimum) {
            accepted = v < rec->rawYMax;
            if (accepted)
                rec->rawYMin = static_cast<float>(v);
            current = rec->rawYMin;
        } else {
            accepted = v > rec->rawYMin;
            if (accepted)
                rec->rawYMax = static_cast<float>(v);
            current = rec->rawYMax;
        }
        autoY = rec->rawAutoY != 0;
    }
    if (!accepted) {
        // The warning is shown outside the processor lock, so the frame thread goes on meanwhile.
        if (CVantorApp* app = GetVantorApp())
            app->Prompts().ShowWarning(kWarningTitle, minimum ? "Y axis minimum value should be less than its maximum value."
                                                              : "Y axis maximum value should exceed its minimum value.");
        // Puts the limit still in force back into the row, silently, so that the correction is not
        // taken as a new edit.
        SilentScope silent(*this);
        item->SetValue(FormatFixedC(current, 2));
        return;
    }
    const int mode = RawGraphModeOf(view);
    if (mode >= 0 && IsPhotoGraphPaneOpen(mode)) {
        CPhotoGraphView* graph = GetPhotoGraphView(mode);
        if (minimum)
            graph->SetYMin(v);
        else
            graph->SetYMax(v);
        graph->SetAutoYScale(autoY);
    }
}

CPropPanePhotoVisual::CPropPanePhotoVisual(int paneId)
    : CPropPaneFrame(PaneKind::PhotoVisual, paneId, PropWndPhotoVisualTable)
{
}

void CPropPanePhotoVisual::FillClient()
{
    CPropWndPhotoVisual& wnd = GetWnd();
    wnd.ResetGrid();
    wnd.BuildGrid();
    if (GetSource(GetSourceIndex()))
        wnd.UpdateItems();
}

CPropWndPhotoVisual* GetPhotoVisualWnd(int slot)
{
    // The table can hold a window that is not open, so the pointer alone does not prove that the
    // pane can be used.
    CPropWndPhotoVisual* w = PaneWndAt(PropWndPhotoVisualTable, slot);
    return IsPaneWndOpen(w) ? w : nullptr;
}

bool IsPhotoVisualPaneOpen(int slot) { return GetPhotoVisualWnd(slot) != nullptr; }
