// The main frame's services for the Scene and zone-sequence panes.
#include "vantor3/core/notyetconnected.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"

void CMainFramePaneHost::UpdateOverlayArenaRecords() { m_frame.OnArenaAdded(); }

void CMainFramePaneHost::UpdateOverlayLastZoneRecords(bool dynamicZone, bool behaviour)
{
    m_frame.OnZoneAdded(dynamicZone, behaviour);
}

void CMainFramePaneHost::FillTrackEventZoneChoices(int source)
{
    if (IsTrackEventsPaneOpen(source))
        PaneWndAt(TrackEventsWndTable, source)->FillZoneChoices();
}

void CMainFramePaneHost::FillTrackEventSequenceChoices(int source)
{
    if (IsTrackEventsPaneOpen(source))
        PaneWndAt(TrackEventsWndTable, source)->FillSequenceChoices();
}

void CMainFramePaneHost::ShowTrackerStaticZoneColor(int source, bool shown)
{
    if (!IsTrackerPaneOpen(source))
        return;
    CPropWndTracker* w = GetTrackerWnd(source);
    if (ui::CPropertyGridItem* item =
            w->FindItem(MakePackedId4x8x20(trk::kGroupVisualization, 0, trk::kVisStaticZoneColor)))
        item->SetHidden(!shown);
}

// A dynamic zone's new radius while sessions are analysed belongs to the session the source
// plays: its scene (and calibration) files in the current overlay are written from the live
// scene, and the sessions view shows the session's files as present and selects it.
void CMainFramePaneHost::RepaintTrackViews(bool singleToo)
{
    if (IsGroupTrackPaneOpen())
        if (CGroupTrackView* view = GetGroupTrackView())
            view->InvalidateView();
    if (singleToo && IsSingleTrackPaneOpen())
        if (CSingleTrackView* view = GetSingleTrackView())
            view->InvalidateView();
}

void CMainFramePaneHost::DynamicZoneRadiusChangedWhileAnalyzing(int source)
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const int session = list.GetCurrentSessionIndex();
    if (!e || session < 0 || session >= static_cast<int>(e->m_sessions.size()) ||
        e->m_sessions[static_cast<std::size_t>(session)]->m_cameraIndex != source)
        return;
    if (CopyOverlayFolder(list, session, m_frame.MakeSessionSources()))
        if (ISessionsView* view = TrialsViewPtr()) {
            view->ColourSessionRows();
            view->SelectSession(session);
        }
}
