// The main frame's services for the Scene and zone-sequence panes.
#include "vantor3/core/corelog.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"

#include <array>
#include <string>
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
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

void CMainFramePaneHost::RepaintTrackViews(bool singleToo)
{
    if (IsGroupTrackPaneOpen())
        if (CGroupTrackView* view = GetGroupTrackView())
            view->InvalidateView();
    if (singleToo && IsSingleTrackPaneOpen())
        if (CSingleTrackView* view = GetSingleTrackView())
            view->InvalidateView();
}

// A dynamic zone's new radius while sessions are analysed belongs to the session the source
// plays: its scene (and calibration) files in the current overlay are written from the live
// scene, and the sessions view shows the session's files as present and selects it.
void CMainFramePaneHost::DynamicZoneRadiusChangedWhileAnalyzing(int source)
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    // The session the source plays: its processor keeps it from the opening of the session's video.
    const QVX_SourceProcessor* p = GetSourceProcessor(source);
    const int session = p ? p->GetTrialIndex() : -1;
    if (!e || session < 0 || session >= static_cast<int>(e->m_sessions.size())) {
        core::LogLine(__FILE__, __LINE__,
                      "The new dynamic zone radius of source %d is kept in no session: the source plays no session "
                      "opened for analysis",
                      source + 1);
        return;
    }
    if (!CopyOverlayFolder(list, session, m_frame.MakeSessionSources())) {
        core::LogLine(__FILE__, __LINE__,
                      "The new dynamic zone radius is not stored in session %d: its overlay files could not be written",
                      session + 1);
        m_frame.ShowWarningText("The new radius could not be stored in the files of session " + std::to_string(session + 1) +
                            ". It applies to the live scene only.");
        return;
    }
    if (ISessionsView* view = TrialsViewPtr()) {
        view->ColourSessionRows();
        view->SelectSession(session);
    }
}

// The LED or marker chosen for a dynamic zone was copied into the same zone of the other
// sources, where it may not be tracked yet: those become active, and the other sources' panes
// show their new state.
void CMainFramePaneHost::ZoneObjectsCopiedToOtherSources(int source)
{
    m_frame.ActivateLedsWithFiberZones();
    m_frame.ActivateMarkersWithFiberZones();
    m_frame.RefreshOtherSourcePanes(source);
}
