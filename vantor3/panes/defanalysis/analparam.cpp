// The analysis parameters grid: its categories, the object choice, the chart selection and the
// start of the computation job.
#include "vantor3/panes/defanalysis/analparam.h"

#include <QSlider>

#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defanalysis/analysisgraph.h"
#include "vantor3/panes/defanalysis/combrules.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"

#include <memory>

using namespace defanal;

namespace {

// The lighter shade goes behind the value cell and the darker one behind the caption; Tint pairs
// both with black text.
constexpr COLORREF kTintValueBack = RGB(241, 228, 228);
constexpr COLORREF kTintCaptionBack = RGB(209, 165, 165);
// The object row's description switches between these two texts, both when the category is built
// and when the user changes the choice.
constexpr const char* kAllObjectsHelp = "The computations are made using center of gravity of all active objects";
constexpr const char* kOneObjectHelp = "The computations are made using center of gravity of a selected object";

// Without a controller the mode reads as 0, the value for which RefreshGrid builds no categories.
int Mode()
{
    const CTrackModeController* t = GetTrackModeController();
    return t != nullptr ? t->GetMode() : 0;
}

// Both marker modes count as one here: they share the list of 12 marker slots and the m_marker
// field, where the LED mode uses 3 slots and m_led.
bool IsMarkerModeOn()
{
    const int m = Mode();
    return m == CTrackModeController::kModeMarkers || m == CTrackModeController::kModeExtendedMarkers;
}

// Builds the id that OnItemValueChanged later takes apart again into kind, code and number. The
// fourth check box of zone 2, for example, is kKindZone, kCodeFirstParameter + 3, 2.
PackedId Id(std::uint32_t kind, std::uint32_t code, int number)
{
    return MakePackedId4x8x20(kind, code, static_cast<std::uint32_t>(number));
}

// Every analysis event of every video source's processor.
template <class Fn>
void ForEachAnalysisEvent(Fn fn)
{
    for (int s = 0; s < kMaxVideoSources; ++s) {
        // A source may have no processor; it is skipped and the later sources are still visited.
        QVX_SourceProcessor* p = GetSourceProcessor(s);
        if (p == nullptr)
            continue;
        for (int e = 0; e < p->GetAnalysisEventCount(); ++e)
            fn(*p, e);
    }
}

} // namespace

bool IsAnalParamPaneOpen()
{
    return IsPaneWndOpen(AnalParamWndPtr);
}

// Colours a row for the photometry edition only; in other editions the row keeps the colours it
// already has.
void CAnalParamPropWnd::Tint(ui::CPropertyGridItem* item) const
{
    if (!PaneEdition().IsPhotometrySystem())
        return;
    item->SetValueTextColor(RGB(0, 0, 0));
    item->SetValueBackColor(kTintValueBack);
    item->SetCaptionTextColor(RGB(0, 0, 0));
    item->SetCaptionBackColor(kTintCaptionBack);
}

// The parameter index is stored in the id as an offset from kCodeFirstParameter.
// OnItemValueChanged subtracts the same base and passes the index to SetElementFlag, so the
// numbers used by the Build methods must agree with that function's numbering.
void CAnalParamPropWnd::AddCheckBox(ui::CPropertyGridItem* category, std::uint32_t kind, int parameter, int number,
                                    const std::string& caption, const std::string& help, bool checked)
{
    // The tick is set before the row joins the grid: SetCheck notifies a grid's owner.
    auto box = std::make_unique<shell::CQVXCustomCheckBoxItem>(caption);
    box->SetCheck(checked);
    box->SetID(Id(kind, kCodeFirstParameter + static_cast<std::uint32_t>(parameter), number));
    box->SetDescription(help);
    // The category takes ownership of the box, so box is empty after the move; the tint has to go
    // through the pointer that AddChildItem returns.
    Tint(category->AddChildItem(std::move(box)));
}

// Rebuilds from scratch: the grid is reset before any condition is tested, so each early return
// leaves it without categories. The order is the object choice, the global element, then zones and
// sequences in the order of the element list.
int CAnalParamPropWnd::RefreshGrid()
{
    ResetGrid();
    QVX_ExperimentList& list = MainExperimentList();
    // Video files viewed as recorded get no parameter rows.
    if (TheVideoConfig().IsFiles() && list.GetSessionMode() == QVX_ExperimentList::kViewAsRecorded)
        return 0;
    const CVantorEdition& edition = PaneEdition();
    if (!edition.HasEditionFlagB() && !edition.HasBehaviorFeatures())
        return 0;
    if (Mode() == 0)
        return 0;
    GridUpdateScope update(*this);
    if (list.GetCurrentExperimentIndex() < 0)
        return 0;
    PaneRefreshGuard guard;
    // The object choice exists only in the LED and marker modes. In other modes its rows are
    // absent, and FillObjectChoices returns when it can't find them.
    if (Mode() == CTrackModeController::kModeLeds || IsMarkerModeOn())
        BuildObjectCategory();
    BuildGlobalCategory();
    QVX_AnalElemList& elements = GlobalAnalElemList();
    // Element 0 is the global one and has its own category, so zones and sequences need at least
    // two elements and the loop starts at 1.
    if (edition.HasBehaviorFeatures() && elements.GetCount() >= 2) {
        for (std::size_t i = 1; i < elements.GetCount(); ++i) {
            QVX_AnalElemBasic* e = elements.GetElement(i);
            // The category gets the element's m_index, the zone or sequence number, and not its
            // list position i. The ids carry that number, and OnItemValueChanged turns it back
            // into a position with FindZoneElement or FindSequenceElement.
            if (e->GetKind() == QVX_AnalElemBasic::kZone)
                BuildZoneCategory(e->m_index, *e);
            else if (e->GetKind() == QVX_AnalElemBasic::kSequence)
                BuildSequenceCategory(e->m_index, *e);
        }
    }
    return 0;
}

// Adds the two object rows with their enum values. Value 1 of the object row means the averaged
// centre and 2 a single object; OnObjectItemChanged tests for the same 1.
void CAnalParamPropWnd::BuildObjectCategory()
{
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory("Object for Computations");
    cat->SetID(Id(kKindObject, kCodeObjectCategory, 0));
    cat->SetDescription("Tracking object to use for computations.");
    cat->Expand();
    auto* object = cat->AddChildItem(std::make_unique<shell::CQVXCustomEnumItem>("     Object", 1));
    object->SetID(Id(kKindObject, kCodeObject, 0));
    object->SetDescription("Chose whether averaged center of gravity of all active objects or selected object are used "
                           "for computations");
    object->GetConstraints()->AddConstraint("Averaged Cent.Grav.", 1);
    object->GetConstraints()->AddConstraint("Position of Object", 2);
    auto* available = cat->AddChildItem(std::make_unique<shell::CQVXCustomEnumItem>("     Available Objects", 1));
    available->SetID(Id(kKindObject, kCodeAvailableObjects, 0));
    available->SetDescription("Select one of the available objects to use its position for computations");
    // A placeholder, so that the row has a value 1 to show until FillObjectChoices replaces the
    // list.
    available->GetConstraints()->AddConstraint("N/A", 1);
    Tint(object);
    Tint(available);
    const QVX_AnalElemBasic* first = GlobalAnalElemList().GetElement(0);
    if (first == nullptr)
        return;
    // The global element speaks for the whole list here, because OnObjectItemChanged writes the
    // same flag into all elements.
    const bool all = first->m_averagedCentre != 0;
    object->SetEnum(all ? 1 : 2);
    object->SetDescription(all ? kAllObjectsHelp : kOneObjectHelp);
    // Picking an object has no meaning while the average of all objects is used, so the row is
    // hidden then.
    available->SetHidden(all);
    // This must follow the creation of the row and its id, since FillObjectChoices looks the row
    // up in the grid by that id.
    RefreshObjectChoices();
}

// Shows the state of element 0 as check boxes. The indices 0 to 2 are duration, track length and
// speed; zones and sequences use the same first three and add entries (3) and latency (4).
void CAnalParamPropWnd::BuildGlobalCategory()
{
    QVX_AnalElemBasic* e = GlobalAnalElemList().GetElement(0);
    if (e == nullptr)
        return;
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory("Global Parameters");
    cat->SetID(Id(kKindGlobal, kCodeGlobalCategory, 0));
    cat->SetDescription("Global parameters to compute");
    cat->Expand();
    AddCheckBox(cat, kKindGlobal, 0, 0, "     Session Duration", "Total duration of the session.", e->m_time != 0);
    AddCheckBox(cat, kKindGlobal, 1, 0, "     Total Track Length", "Total trajectory length for the session.",
                e->m_trackLength != 0);
    AddCheckBox(cat, kKindGlobal, 2, 0, "     Average Speed", "Average speed for the session.", e->m_speed != 0);
    PaneHost().SaveOverlayAnalysisParams();
}

// The element holds only flags and an index, so the label has to come from an arena. The sources
// are searched in order and the first one whose arena has zone z supplies it; if none has, the
// element gets no category.
void CAnalParamPropWnd::BuildZoneCategory(int z, QVX_AnalElemBasic& e)
{
    const QVX_BasicZOI* zone = nullptr;
    for (int s = 0; s < kMaxVideoSources && zone == nullptr; ++s) {
        const QVX_SourceProcessor* p = GetSourceProcessor(s);
        const QVX_Arena* arena = p != nullptr ? p->GetArena() : nullptr;
        // The count is tested first so that GetZone is asked only for an index below it: z = 2
        // needs at least three zones.
        if (arena != nullptr && arena->GetZoneCount() > z)
            zone = arena->GetZone(z);
    }
    if (zone == nullptr)
        return;
    const std::string& label = zone->label;
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory(label + " Parameters");
    cat->SetID(Id(kKindZone, kCodeZoneCategory, z));
    cat->SetDescription("Parameters for " + label + " to compute.");
    cat->Expand();
    // The analysis rule, which differs from the live events' (they wait for the zone's time
    // threshold before the object counts as in or out).
    AddCheckBox(cat, kKindZone, 0, z, "     Time in Zone",
                "Total time inside " + label +
                    ". The analysis enters the zone on the first frame found inside it, without the zone's time "
                    "threshold that the live events wait for, and counts each visit's time between its frames "
                    "inside (from the first to the last).",
                e.m_time != 0);
    AddCheckBox(cat, kKindZone, 1, z, "     Track Length in Zone", "Track length inside " + label + ".",
                e.m_trackLength != 0);
    AddCheckBox(cat, kKindZone, 2, z, "     Average Speed in Zone", "Average speed inside " + label + ".", e.m_speed != 0);
    AddCheckBox(cat, kKindZone, 3, z, "     Entries to Zone", "Number of entries to the zone " + label + ".",
                e.m_entries != 0);
    AddCheckBox(cat, kKindZone, 4, z, "     Latency to First Entry", "Latency to forst entry to the zone " + label + ".",
                e.m_latency != 0);
    PaneHost().SaveOverlayAnalysisParams();
}

// Works like the zone category, but the first processor with more than s sequences supplies the
// sequence. No category is added when there is none.
void CAnalParamPropWnd::BuildSequenceCategory(int s, QVX_AnalElemBasic& e)
{
    const QVX_ZoneSeq* sequence = nullptr;
    for (int v = 0; v < kMaxVideoSources && sequence == nullptr; ++v) {
        const QVX_SourceProcessor* p = GetSourceProcessor(v);
        if (p != nullptr && p->GetSequenceCount() > s)
            sequence = p->GetSequence(s);
    }
    if (sequence == nullptr)
        return;
    // The captions count from 1 while the ids keep the index s: a sequence whose number is 0 is
    // shown as "Sequence #1".
    const int n = sequence->number + 1;
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory(FormatText("Sequence #%d Parameters", n));
    cat->SetID(Id(kKindSequence, kCodeSequenceCategory, s));
    cat->SetDescription(FormatText("Parameters for Sequence #%d to compute.", n));
    cat->Expand();
    AddCheckBox(cat, kKindSequence, 0, s, "     Time in Sequence", FormatText("Total time for Sequence %d.", n), e.m_time != 0);
    AddCheckBox(cat, kKindSequence, 1, s, "     Track Length in Sequence", FormatText("Track length for Sequence %d.", n),
                e.m_trackLength != 0);
    AddCheckBox(cat, kKindSequence, 2, s, "     Average Speed", FormatText("Average speed for Sequence %d.", n), e.m_speed != 0);
    AddCheckBox(cat, kKindSequence, 3, s, "     Number of Ocurrences", FormatText("Number of ocurrences for Sequence %d.", n),
                e.m_entries != 0);
    AddCheckBox(cat, kKindSequence, 4, s, "     Latency to First Entry", FormatText("Latency to ocurrence of Sequence %d.", n),
                e.m_latency != 0);
    PaneHost().SaveOverlayAnalysisParams();
}

// Rebuilds the list of available objects from what is active in source 0, the only source asked.
// The row must already be in the grid, otherwise nothing happens.
void CAnalParamPropWnd::FillObjectChoices(bool leds)
{
    auto* item = dynamic_cast<ui::CPropertyGridItemEnum*>(FindItem(Id(kKindObject, kCodeAvailableObjects, 0)));
    if (item == nullptr)
        return;
    const QVX_SourceProcessor* p = GetSourceProcessor(0);
    std::vector<bool> active(leds ? 3 : 12, false);
    // Without a processor the loop does not run and all slots stay inactive.
    for (std::size_t k = 0; k < active.size() && p != nullptr; ++k)
        active[k] = leds ? p->IsLedActive(static_cast<int>(k)) : p->IsMarkerActive(static_cast<int>(k));
    const QVX_AnalElemBasic* first = GlobalAnalElemList().GetElement(0);
    // The stored object is again read from the global element; -1 stands for no selected object,
    // as OnObjectItemChanged stores it.
    const int selected = first == nullptr ? -1 : leds ? first->m_led : first->m_marker;
    int value = 1;
    // MakeObjectChoices returns the rows and also reports, through value, which of them is to be
    // shown as current.
    const std::vector<ObjectChoice> choices = MakeObjectChoices(active, !leds, selected, &value);
    item->GetConstraints()->RemoveAll();
    for (const ObjectChoice& c : choices)
        item->GetConstraints()->AddConstraint(c.text, c.value);
    // Set after the old constraints are gone and the new ones are in, because the value refers to
    // the new list.
    item->SetEnum(value);
}

// Picks the LED or the marker list by the current mode; in other modes the row is left as it is.
void CAnalParamPropWnd::RefreshObjectChoices()
{
    if (Mode() == CTrackModeController::kModeLeds)
        FillObjectChoices(true);
    else if (IsMarkerModeOn())
        FillObjectChoices(false);
}

// Fills the LED list without looking at the mode, unlike RefreshObjectChoices.
void CAnalParamPropWnd::RefreshLedChoices()
{
    FillObjectChoices(true);
}

void CAnalParamPropWnd::ClearChartSelection()
{
    m_chart.Clear();
}

bool CAnalParamPropWnd::IsSelectionValid() const
{
    // The namespace must be spelled out: the member of the same name hides the free function
    // inside this class, even with the using directive above.
    return defanal::IsSelectionValid(m_chart, GlobalAnalElemList());
}

void CAnalParamPropWnd::ApplySelection()
{
    const std::optional<PackedId> id = SelectedCheckBoxId(m_chart, GlobalAnalElemList());
    if (!id)
        return;
    // A valid selection can still lack a row, for example a zone element for which no arena
    // supplied a zone, so the lookup may find nothing.
    if (ui::CPropertyGridItem* item = FindItem(*id))
        item->Select();
}

// Both fields are set before RefreshPoints so that the points are computed for the new selection.
// Without results or an open chart pane nothing is passed on, and m_chart keeps the selection for
// a later call.
void CAnalParamPropWnd::RefreshChart()
{
    if (!MainExperimentList().FirstGroupHasResults() || !IsAnalysisGraphPaneOpen())
        return;
    AnalysisGraphViewPtr->m_selectedElement = m_chart.element;
    AnalysisGraphViewPtr->m_selectedParameter = m_chart.parameter;
    AnalysisGraphViewPtr->RefreshPoints();
}

// The lParam carries the address of the grid item concerned. A value change edits the element
// list; a selection change only moves the chart selection.
LRESULT CAnalParamPropWnd::OnGridNotify(WPARAM code, LPARAM lParam)
{
    auto* item = reinterpret_cast<ui::CPropertyGridItem*>(lParam);
    if (item == nullptr)
        return 0;
    if (code == ui::PGN_VALUE_CHANGED) {
        OnItemValueChanged(item);
    } else if (code == ui::PGN_SELECTION_CHANGED) {
        // Rows that are not check boxes, such as categories or the object rows, leave m_chart as
        // it was.
        if (auto* box = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(item))
            SelectionFromRow(item->GetID(), box->GetCheck(), GlobalAnalElemList(), m_chart);
        RefreshChart();
    }
    return 0;
}

// Decodes the row's id to find the element and flag behind it, then stores the tick, updates the
// chart selection, saves and refreshes the chart. A missing element or an unknown kind returns
// early, without the save and the refresh.
void CAnalParamPropWnd::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    const PackedId id = item->GetID();
    const std::uint32_t kind = PackedIdKind(id);
    const int code = static_cast<int>(PackedIdBits20To27(id));
    const int n = static_cast<int>(PackedIdLow20(id));
    // Computed as a signed number so that a code below kCodeFirstParameter gives a negative index,
    // which the range checks below reject. The code kCodeFirstParameter + 2 gives 2, the average
    // speed.
    const int parameter = code - static_cast<int>(kCodeFirstParameter);
    QVX_AnalElemList& list = GlobalAnalElemList();
    auto* box = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(item);
    switch (kind) {
    case kKindObject:
        OnObjectItemChanged(item);
        break;
    case kKindGlobal: {
        QVX_AnalElemBasic* e = list.GetElement(0);
        if (e == nullptr)
            return;
        // The global element has its own, separate limit on parameters, so an index that is valid
        // for a zone need not be valid here.
        if (box != nullptr && parameter >= 0 && parameter < kGlobalParameterCount) {
            SetElementFlag(*e, parameter, box->GetCheck());
            SelectionFromRow(id, box->GetCheck(), list, m_chart);
        }
        break;
    }
    case kKindZone:
    case kKindSequence: {
        // The id holds a zone or sequence number, so its element has to be searched for. A
        // negative position means not found and is tested before the cast, which would turn it
        // into a huge index.
        const int position = kind == kKindZone ? list.FindZoneElement(n) : list.FindSequenceElement(n);
        QVX_AnalElemBasic* e = position >= 0 ? list.GetElement(static_cast<std::size_t>(position)) : nullptr;
        if (e == nullptr)
            return;
        if (box != nullptr && parameter >= 0 && parameter < kParameterCount) {
            SetElementFlag(*e, parameter, box->GetCheck());
            SelectionFromRow(id, box->GetCheck(), list, m_chart);
        }
        break;
    }
    default:
        return;
    }
    // Object changes come through here too, after OnObjectItemChanged has already asked for a
    // computation.
    if (IsOverlayEdition())
        PaneHost().SaveOverlayAnalysisParams();
    RefreshChart();
}

// Applies a change of either object row to all analysis elements and to the analysis events of the
// processors, so that both follow the same object, and then asks for a new computation.
void CAnalParamPropWnd::OnObjectItemChanged(ui::CPropertyGridItem* item)
{
    auto* e = dynamic_cast<ui::CPropertyGridItemEnum*>(item);
    if (e == nullptr)
        return;
    QVX_AnalElemList& list = GlobalAnalElemList();
    const int code = static_cast<int>(PackedIdBits20To27(item->GetID()));
    if (code == static_cast<int>(kCodeObject)) {
        const bool all = e->GetEnum() == 1;
        // Written to all elements and not just the first, since the category is later rebuilt from
        // element 0 alone.
        for (std::size_t i = 0; i < list.GetCount(); ++i)
            list.GetElement(i)->m_averagedCentre = all ? 1 : 0;
        ForEachAnalysisEvent([all](QVX_SourceProcessor& p, int ev) { p.SetAnalysisEventUseAvCG(ev, all); });
        // Keeps the second row in step without rebuilding the grid.
        if (ui::CPropertyGridItem* available = FindItem(Id(kKindObject, kCodeAvailableObjects, 0)))
            available->SetHidden(all);
        item->SetDescription(all ? kAllObjectsHelp : kOneObjectHelp);
        StartComputation();
        return;
    }
    if (code != static_cast<int>(kCodeAvailableObjects))
        return;
    const bool leds = Mode() == CTrackModeController::kModeLeds;
    if (leds || IsMarkerModeOn()) {
        // Value 1 is the entry for no particular object and is stored as -1. For other values the
        // object is worked out from the row's text, with the flag telling markers from LEDs.
        // Choosing value 1 in LED mode thus sets m_led to -1 in all elements.
        const int object = e->GetEnum() == 1 ? -1 : ObjectOfChoiceText(item->GetValue(), !leds);
        for (std::size_t i = 0; i < list.GetCount(); ++i) {
            if (leds)
                list.GetElement(i)->m_led = object;
            else
                list.GetElement(i)->m_marker = object;
        }
        // The lambda copies leds and object, and the events get the same number that the elements
        // got above.
        ForEachAnalysisEvent([leds, object](QVX_SourceProcessor& p, int ev) {
            if (leds)
                p.SetAnalysisEventActiveLed(ev, object);
            else
                p.SetAnalysisEventActiveMarker(ev, object);
        });
    }
    StartComputation();
}

// The steps depend on their order: the checks and the wait come first because the regrouping
// changes data that a job may still be reading, and the new job starts last, on the finished
// groups.
void CAnalParamPropWnd::StartComputation()
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    // Checked before anything is touched, so without a current experiment or sessions the groups
    // and the chart stay as they are.
    if (e == nullptr || e->m_sessions.empty())
        return;
    // The running job reads the groups: no second start until it has ended.
    if (list.IsAnalysisRunning())
        return;
    // A job stopped a moment ago may still read them until its next session: it ends first.
    PaneHost().WaitForAnalysisWorker();
    list.PrepareAnalysisGroups();
    // Only hands the selection to the chart, without RefreshPoints. The results are tested after
    // the regrouping, so the test applies to the new first group.
    if (IsAnalysisGraphPaneOpen() && list.FirstGroupHasResults() && IsSelectionValid()) {
        AnalysisGraphViewPtr->m_selectedElement = m_chart.element;
        AnalysisGraphViewPtr->m_selectedParameter = m_chart.parameter;
    }
    PaneHost().StartParameterTableExportJob();
}

// ---- the pane -------------------------------------------------------------------------------------

CAnalParamPropPane::CAnalParamPropPane() : CPropPaneFrame<CAnalParamPropWnd>(PaneKind::AnalParam, AnalParamWndPtr) {}

// The pane's content is the parameter grid, so filling it means a full rebuild.
void CAnalParamPropPane::FillClient()
{
    GetWnd().RefreshGrid();
}

std::string CAnalParamPropPane::GetToolButtonText(UINT id) const
{
    switch (id) {
    case ID_ANALYSIS_INTERVAL: return "Analysis Interval";
    case ID_GROUP_VARIABLE: return "Variable  to Group";
    case ID_RUN_ANALYSIS: return "Run Analysis";
    case ID_STOP_ANALYSIS: return "Stop Analysis";
    case ID_VIEW_GROUPS: return "View groups";
    case ID_SHOW_CHART: return "Chart";
    case ID_SHOW_TABLE: return "Table";
    case ID_EXPORT_RESULTS: return "Export Results";
    case ID_EXPORT_STATISTICS: return "Export Statistics";
    case ID_EXPORT_SPEED_TABLE: return "Export speed table";
    // An id without a text shows its number, so a button added without a case here would be
    // labelled with its digits.
    default: return std::to_string(id);
    }
}
