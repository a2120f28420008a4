// The main frame's pane rebuilds and run locks: after a settings file, the factory defaults, an
// experiment, overlay or session-mode change every open pane is built again from the live values
// (a grid built before the load addresses zones, sequences and events by positions that may now
// name other elements), and while the sources record or the system is armed the definition rows,
// the global items and the 3D items are read-only. UI thread only.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defanalysis/eventcomb.h"
#include "vantor3/panes/defevents/inputeventpropwnd.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/photovisual.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/proptavima/propwndtavima.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/processing/sourceglobals.h"

namespace {

// Every row of the grid read-only (the analysis parameters have no editing switch of their own;
// their rebuild brings the editable rows back).
void MakeGridReadOnly(ui::CPropertyGrid& grid)
{
    auto walk = [](auto& self, ui::CPropertyGridItem* item) -> void {
        if (!item)
            return;
        item->SetReadOnly(true);
        for (int c = 0; c < item->GetChildCount(); ++c)
            self(self, item->GetChild(c));
    };
    for (int k = 0; k < grid.GetCategoryCount(); ++k)
        walk(walk, grid.GetCategory(k));
    grid.RefreshInplaceControls();
}

} // namespace

namespace {

// The source's own settings lock (no current experiment, sessions viewed as recorded, a test
// mode of the wavelength editions, ...): the rows its panes were built read-only for stay so.
bool SourceSettingsLocked(int source)
{
    const CTrackModeController* run = GetTrackModeController();
    return run && run->IsSourceSettingsLocked(source);
}

bool SourceRecords(int source)
{
    const QVX_SourceProcessor* p = GetSourceProcessor(source);
    return p && p->IsRecording();
}

// A recording holds the source's rows: its own, or in the shared-overlay editions any source's.
bool SourceHeldByRecording(int source) { return IsSourceHeldByRecording(source); }

bool AnySourceRecords()
{
    for (int s = 0; s < kMaxVideoSources; ++s)
        if (SourceRecords(s))
            return true;
    return false;
}

// A global configuration item read-only (false) or editable; a missing item is skipped.
void SetGlobalItemEditable(unsigned id, bool editable)
{
    if (!IsPaneWndOpen(PropWndGlobalPtr))
        return;
    if (ui::CPropertyGridItem* item = PropWndGlobalPtr->GetGrid().FindItem(id))
        item->SetReadOnly(!editable);
}

// The definition windows, each kind once: its rebuild after a settings load and its editing
// switch. `rows` is the switch under the source's own locks; the Analysis Parameters take the
// plain switch, since their rebuild brings their editable rows back.
struct DefinitionPaneKind {
    void (*rebuild)(int source);
    void (*setEditable)(int source, bool editable, bool rows, int mode);
};

// One per source: Scene, Sequences, Events, Combo.
constexpr DefinitionPaneKind kSourceDefinitionPanes[] = {
    {[](int s) {
         if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, s); IsPaneWndOpen(w))
             w->Refresh();
     },
     [](int s, bool, bool rows, int) {
         if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, s); IsPaneWndOpen(w))
             w->SetItemsEditable(rows);
     }},
    {[](int s) {
         if (CZoneSeqPropWnd* w = PaneWndAt(ZoneSeqWndTable, s); IsPaneWndOpen(w))
             w->BuildGrid();
     },
     [](int s, bool, bool rows, int mode) {
         // The sequences are edited only while a tracking mode runs.
         if (CZoneSeqPropWnd* w = PaneWndAt(ZoneSeqWndTable, s); IsPaneWndOpen(w))
             w->EnableItems(rows && mode != 0);
     }},
    {[](int s) {
         if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s); IsPaneWndOpen(w))
             w->BuildGrid();
     },
     [](int s, bool, bool rows, int) {
         if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s); IsPaneWndOpen(w)) {
             w->SetItemsEditable(rows);
             w->InvalidateGrid();
         }
     }},
    {[](int s) {
         if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, s); IsPaneWndOpen(w))
             w->BuildGrid();
     },
     [](int s, bool, bool rows, int) {
         if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, s); IsPaneWndOpen(w))
             w->EnableItems(rows);
     }},
};

// The single ones (Global Combo, Input Events, Analysis Parameters), which follow the lock of
// source 0, as they do when they are built.
constexpr DefinitionPaneKind kSingleDefinitionPanes[] = {
    {[](int) {
         if (IsPaneWndOpen(EventCombWndPtr))
             EventCombWndPtr->BuildGrid();
     },
     [](int, bool, bool rows, int) {
         if (IsPaneWndOpen(EventCombWndPtr))
             EventCombWndPtr->EnableItems(rows);
     }},
    {[](int) {
         if (IsPaneWndOpen(InputEventWndPtr))
             InputEventWndPtr->BuildGrid();
     },
     [](int, bool, bool rows, int) {
         if (IsPaneWndOpen(InputEventWndPtr)) {
             InputEventWndPtr->SetItemsEditable(rows);
             InputEventWndPtr->InvalidateGrid();
         }
     }},
    {[](int) {
         if (IsPaneWndOpen(AnalParamWndPtr))
             AnalParamWndPtr->RefreshGrid();
     },
     [](int, bool editable, bool, int) {
         if (IsPaneWndOpen(AnalParamWndPtr)) {
             if (editable)
                 AnalParamWndPtr->RefreshGrid();
             else
                 MakeGridReadOnly(AnalParamWndPtr->GetGrid());
             AnalParamWndPtr->Redraw();
         }
     }},
};

int RunningTrackMode()
{
    const CTrackModeController* run = GetTrackModeController();
    return run ? run->GetMode() : 0;
}

void SetSingleDefinitionPanesEditable(bool editable)
{
    const bool rows = editable && !SourceSettingsLocked(0);
    const int mode = RunningTrackMode();
    for (const DefinitionPaneKind& kind : kSingleDefinitionPanes)
        kind.setEditable(0, editable, rows, mode);
}

void SetSourceDefinitionPanesEditable(int s, bool editable)
{
    const int mode = RunningTrackMode();
    const bool rows = editable && !SourceSettingsLocked(s) && !SourceHeldByRecording(s);
    for (const DefinitionPaneKind& kind : kSourceDefinitionPanes)
        kind.setEditable(s, editable, rows, mode);
}

} // namespace

bool CMainFrame::IsEditingLockedByRun() const
{
    const CTrackModeController* run = GetTrackModeController();
    return run && (run->IsArmed() || run->IsAnyActiveSourceRecording());
}

void CMainFrame::SetDefinitionPanesEditable(bool editable)
{
    for (int s = 0; s < kMaxVideoSources; ++s)
        SetSourceDefinitionPanesEditable(s, editable);
    SetSingleDefinitionPanesEditable(editable);
}

void CMainFrame::DisablePropertyPanes()
{
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->DisableBusyItems();
    if (g_pTavima && IsPaneWndOpen(PropWndTavimaPtr))
        PropWndTavimaPtr->DisableItems(true);
    // The sessions stay as they are while the run writes into the experiment (a session shown
    // as recorded keeps its boxes).
    if (IsEditingLockedByRun() || IsLedTestModeOn() || IsFiberWindowPositioningOn())
        if (ISessionsView* view = TrialsViewPtr())
            view->DisableSessionEditing();
    SetSingleDefinitionPanesEditable(false);
    for (int n = 0; n < kMaxVideoSources; ++n)
        LockSourceRows(n);
}

// The rows of source n's Source, Tracker and definition panes read-only.
void CMainFrame::LockSourceRows(int n)
{
    if (CPropWndRec* w = PaneWndAt(PropWndRecTable, n); IsPaneWndOpen(w))
        w->LockItems();
    if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, n); IsPaneWndOpen(w))
        w->LockItems();
    SetSourceDefinitionPanesEditable(n, false);
}

// The rows of source n's panes editable again, unless a recording still holds them (false).
bool CMainFrame::UnlockSourceRows(int n)
{
    if (SourceHeldByRecording(n))
        return false;
    if (CPropWndRec* w = PaneWndAt(PropWndRecTable, n); IsPaneWndOpen(w))
        w->UnlockItems();
    // The tracker window gives the processor its fill-all-contours flag back.
    if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, n); IsPaneWndOpen(w))
        w->UnlockItems();
    SetSourceDefinitionPanesEditable(n, true);
    return true;
}

void CMainFrame::DisableSourcePropertyPanes(int n)
{
    if (n < 0 || n >= kMaxVideoSources)
        return;
    // The frame rate, size and recording folder are shared by every source.
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->DisableBusyItems();
    // The recording appends its session to the experiment.
    if (SourceRecords(n))
        if (ISessionsView* view = TrialsViewPtr())
            view->DisableSessionEditing();
    LockSourceRows(n);
    // In the shared-overlay editions the recording of n holds every source's settings: an edit
    // of another source would change the overlay that n records with, or be copied into n.
    if (IsOverlayEdition())
        for (int k = 0; k < kMaxVideoSources; ++k)
            if (k != n)
                LockSourceRows(k);
    if (IsPaneWndOpen(EventCombWndPtr))
        EventCombWndPtr->EnableItems(false);
}

void CMainFrame::EnablePropertyPanes()
{
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->EnableBusyItems();
    if (g_pTavima && IsPaneWndOpen(PropWndTavimaPtr))
        PropWndTavimaPtr->EnableItems();
    // A session job keeps the sessions for itself until it ends (it gives the editing back).
    const QVX_ExperimentList& list = MainExperimentList();
    if (!list.IsExportJobRunning() && !list.IsSessionUpdateJobRunning())
        if (ISessionsView* view = TrialsViewPtr())
            view->EnableSessionEditing();
    SetSingleDefinitionPanesEditable(true);
    for (int n = 0; n < kMaxVideoSources; ++n)
        UnlockSourceRows(n);
    if (IsOverlayEdition() && list.CurrentExperimentHasRecordedSessions())
        LockRecordedExperimentItems();
}

void CMainFrame::EnableSourcePropertyPanes(int n)
{
    if (n < 0 || n >= kMaxVideoSources)
        return;
    // The shared items and the global combinations come back only when no other source still
    // records: they are the other recordings' settings too.
    const bool othersIdle = !AnySourceRecords() && !IsEditingLockedByRun();
    if (othersIdle && IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->EnableBusyItems();
    // The sources that n's recording held in the shared-overlay editions come back with it
    // when no other recording holds them; each keeps its recorded-experiment items locked.
    const QVX_ExperimentList& list = MainExperimentList();
    const bool recorded = IsOverlayEdition() && list.CurrentExperimentHasRecordedSessions();
    for (int k = 0; k < kMaxVideoSources; ++k)
        if ((k == n || IsOverlayEdition()) && UnlockSourceRows(k) && recorded)
            LockRecordedExperimentSourceItems(k);
    if (othersIdle && IsPaneWndOpen(EventCombWndPtr))
        EventCombWndPtr->EnableItems(!SourceSettingsLocked(0));
    if (othersIdle && !list.IsExportJobRunning() && !list.IsSessionUpdateJobRunning())
        if (ISessionsView* view = TrialsViewPtr())
            view->EnableSessionEditing();
    if (recorded) {
        SetGlobalItemEditable(globalitem::kFrameResolution, false);
        SetGlobalItemEditable(globalitem::kFrameRate, false);
        SetGlobalItemEditable(globalitem::kAnimals, false);
    }
}

void CMainFrame::LockRecordedExperimentItems()
{
    SetGlobalItemEditable(globalitem::kFrameResolution, false);
    SetGlobalItemEditable(globalitem::kFrameRate, false);
    SetGlobalItemEditable(globalitem::kAnimals, false);
    for (int n = 0; n < kMaxVideoSources; ++n)
        LockRecordedExperimentSourceItems(n);
}

void CMainFrame::LockRecordedExperimentSourceItems(int n)
{
    if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, n); IsPaneWndOpen(w))
        w->UpdateItems();
    if (CPropWndRec* w = PaneWndAt(PropWndRecTable, n); IsPaneWndOpen(w))
        w->UpdateItems();
    if (CPropWndPhotoVisual* w = PaneWndAt(PropWndPhotoVisualTable, n); IsPaneWndOpen(w))
        w->UpdateItems();
}

void CMainFrame::UnlockRecordedExperimentItems()
{
    // The frame rate and the animals in area keep their state.
    SetGlobalItemEditable(globalitem::kFrameResolution, true);
    for (int n = 0; n < kMaxVideoSources; ++n) {
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, n); IsPaneWndOpen(w))
            w->UnlockObjectSelection();
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, n); IsPaneWndOpen(w))
            w->UnlockItems();
        if (CPropWndPhotoVisual* w = PaneWndAt(PropWndPhotoVisualTable, n); IsPaneWndOpen(w))
            w->EnableItems();
    }
}

// The run's locks put back after a rebuild: everything while armed, every source recording or
// a test mode runs; otherwise the panes of each source that a recording holds.
void CMainFrame::ReapplyRunLocks()
{
    const CTrackModeController* run = GetTrackModeController();
    if (!run)
        return;
    if (run->IsArmed() || run->AreAllActiveSourcesRecording() || IsLedTestModeOn() || IsFiberWindowPositioningOn()) {
        DisablePropertyPanes();
        return;
    }
    for (int n = 0; n < kMaxVideoSources; ++n)
        if (SourceRecords(n))
            DisableSourcePropertyPanes(n);
        else if (SourceHeldByRecording(n))
            LockSourceRows(n);
}

void CMainFrame::RefreshPanesAfterSettings()
{
    // The values just loaded are shown; nothing the refresh writes goes back into the overlay.
    PaneRefreshGuard guard;
    // The Scene panes' current zone and selected shapes were positions in the scene before the
    // load: the next draw or combine command must not act on whatever element has them now.
    ResetSceneEditTargets();
    CTrackModeController* run = GetTrackModeController();
    const int mode = run ? run->GetMode() : 0;
    if (IsPaneWndOpen(PropWndGlobalPtr)) {
        PropWndGlobalPtr->BuildGrid(mode);
        PropWndGlobalPtr->UpdateItems();
    }
    for (int s = 0; s < kMaxVideoSources; ++s) {
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, s); IsPaneWndOpen(w))
            w->UpdateItems();
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, s); IsPaneWndOpen(w)) {
            w->BuildGrid(mode);
            w->UpdateItems();
        }
        if (CPropWndPhotoVisual* w = PaneWndAt(PropWndPhotoVisualTable, s); IsPaneWndOpen(w))
            w->UpdateItems();
        for (const DefinitionPaneKind& kind : kSourceDefinitionPanes)
            kind.rebuild(s);
    }
    for (const DefinitionPaneKind& kind : kSingleDefinitionPanes)
        kind.rebuild(0);
    if (IsPaneWndOpen(PropWndTavimaPtr))
        PropWndTavimaPtr->RefreshAll();
    // A rebuild makes every row editable again: the run's lock is put back.
    if (IsEditingLockedByRun() || IsLedTestModeOn() || IsFiberWindowPositioningOn())
        ReapplyRunLocks();
}

void CMainFrame::RefreshGlobalPaneItems()
{
    PaneRefreshGuard guard;
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->UpdateItems();
}
