// The main frame's pane rebuilds and run locks: after a settings file, the factory defaults, an
// experiment, overlay or session-mode change every open pane is built again from the live values
// (a grid built before the load addresses zones, sequences and events by positions that may now
// name other elements), and while the sources record or the system is armed the definition rows,
// the global items and the 3D items are read-only. UI thread only.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "platform/win/kernel.h"
#include "platform/win/window.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defanalysis/eventcomb.h"
#include "vantor3/panes/defevents/inputeventpropwnd.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propbase/panetables.h"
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

bool CMainFrame::IsEditingLockedByRun() const
{
    const CTrackModeController* run = GetTrackModeController();
    return run && (run->IsArmed() || run->IsAnyActiveSourceRecording());
}

void CMainFrame::SetDefinitionPanesEditable(bool editable)
{
    const CTrackModeController* run = GetTrackModeController();
    const int mode = run ? run->GetMode() : 0;
    for (int s = 0; s < kMaxVideoSources; ++s) {
        if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, s); IsPaneWndOpen(w))
            w->SetItemsEditable(editable);
        // The sequences are edited only while a tracking mode runs.
        if (CZoneSeqPropWnd* w = PaneWndAt(ZoneSeqWndTable, s); IsPaneWndOpen(w))
            w->EnableItems(editable && mode != 0);
        if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s); IsPaneWndOpen(w)) {
            w->SetItemsEditable(editable);
            w->InvalidateGrid();
        }
        if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, s); IsPaneWndOpen(w))
            w->EnableItems(editable);
    }
    if (IsPaneWndOpen(EventCombWndPtr))
        EventCombWndPtr->EnableItems(editable);
    if (IsPaneWndOpen(InputEventWndPtr)) {
        InputEventWndPtr->SetItemsEditable(editable);
        InputEventWndPtr->InvalidateGrid();
    }
    if (IsPaneWndOpen(AnalParamWndPtr)) {
        if (editable)
            AnalParamWndPtr->RefreshGrid();
        else
            MakeGridReadOnly(AnalParamWndPtr->GetGrid());
        AnalParamWndPtr->Redraw();
    }
}

void CMainFrame::RefreshGlobalPaneItems()
{
    PaneRefreshGuard guard;
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->UpdateItems();
}

void CMainFrame::RefreshPanesAfterSettings()
{
    // The values just loaded are shown; nothing the refresh writes goes back into the overlay.
    PaneRefreshGuard guard;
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
        if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, s); IsPaneWndOpen(w))
            w->Refresh();
        if (CZoneSeqPropWnd* w = PaneWndAt(ZoneSeqWndTable, s); IsPaneWndOpen(w))
            w->BuildGrid();
        if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s); IsPaneWndOpen(w))
            w->BuildGrid();
        if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, s); IsPaneWndOpen(w))
            w->BuildGrid();
    }
    if (IsPaneWndOpen(EventCombWndPtr))
        EventCombWndPtr->BuildGrid();
    if (IsPaneWndOpen(InputEventWndPtr))
        InputEventWndPtr->BuildGrid();
    if (IsPaneWndOpen(AnalParamWndPtr))
        AnalParamWndPtr->RefreshGrid();
    if (IsPaneWndOpen(PropWndTavimaPtr))
        PropWndTavimaPtr->RefreshAll();
    // A rebuild makes every row editable again: the run's lock is put back.
    if (IsEditingLockedByRun())
        DisablePropertyPanes();
}

void CMainFramePaneHost::WaitForAnalysisWorker()
{
    MainFrameExperState& s = m_frame.GetExperState();
    MainFrameExperState::Thread& t = s.threads[static_cast<std::size_t>(ExperJob::ParameterTable)];
    if (!t.handle)
        return;
    // The worker tests the stop between sessions and ends; it takes no lock the UI thread holds
    // and only posts its notices, so the wait ends.
    WaitForSingleObject(t.handle, INFINITE);
    CloseHandle(t.handle);
    t = {};
    // Its end notice is handled now, before the next job starts, so that it cannot end the new
    // job's run flags when it arrives later.
    MSG msg{};
    while (PeekMessageA(&msg, m_frame.GetSafeHwnd(), CMainFrame::WM_EXPORT_PROGRESS, CMainFrame::WM_EXPORT_PROGRESS, PM_REMOVE))
        DispatchMessageA(&msg);
}
