// CMainFrame: bringing the sources and panes in line after an experiment, a session mode or one
// source's scene changed: the source layout the current experiment needs, the panes of the other
// sources, and the LEDs and markers that dynamic zones follow. UI thread only.
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_video.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <algorithm>

namespace {

const CVantorEdition& MaintEdition() { return CurrentEdition(); }

// The panes of the three- and two-wavelength layouts that show the photometry graphs.
constexpr int kPhotometryGraphPanes[] = {1041, 1043, 1045};

}  // namespace

// ---- the source layout of the current experiment ---------------------------------------------------

// The layout follows the sources that are on. In the Files configuration of the editions whose
// views are not fixed by wavelength, the file views 1 to n are switched on and the others off
// (n: 1 while recorded sessions are viewed one at a time, else the experiment's count); a view
// switched on or off rebuilds the layout. The cameras of the Cameras configuration are the
// rig's and are never switched here.
bool CMainFrame::ApplyExperimentSourceLayout()
{
    QVX_ExperimentList& list = MainExperimentList();
    const CVantorEdition& ed = MaintEdition();
    const bool threeWavelength = ed.IsThreeWavelengthPhotometry();
    const bool twoWavelength = ed.IsTwoWavelengthPhotometry();
    VideoConfigState& config = TheVideoConfig();
    const bool timerRan = m_video && m_video->playbackTimer.IsRunning();

    // Switches file views 1 to n on and the others off; true when any view changed.
    auto switchFileViews = [&](int n) {
        if (m_layout.sourceLayoutChangeRunning || !config.IsFiles())
            return false;
        bool changed = false;
        for (int i = kMaxVideoSources - 1; i >= 0; --i) {
            const bool wanted = i < n && GetSourceProcessor(i) != nullptr;
            if (config.fileOn[static_cast<std::size_t>(i)] != wanted) {
                ActivateFileSource(i);  // flips the view's file flag
                changed = true;
            }
        }
        return changed;
    };
    auto changeLayout = [&] {
        m_layout.sourceLayoutChangeRunning = true;
        SetLayoutRebuilding(true);
        SuspendSources();
        ResetLayout();
        if (timerRan && m_video && !m_video->playbackTimer.IsRunning())
            m_video->playbackTimer.Start();
        if (config.IsCameras())
            ResumeSources();
        SetLayoutRebuilding(false);
        m_layout.sourceLayoutChangeRunning = false;
    };

    // A recorded session is viewed in one file view.
    if (list.IsViewingAsRecorded() && !threeWavelength && !twoWavelength) {
        const bool changed = switchFileViews(1);
        OnCloseAllVideoFiles();
        list.SetSourceCount(1);
        if (!changed)
            return false;
        changeLayout();
        return true;
    }

    // No file plays while the sources change; the timer paces files opened later again.
    if (m_video)
        m_video->playbackTimer.Stop();
    OnCloseAllVideoFiles();
    struct TimerBack {
        CMainFrame& frame;
        bool ran;
        ~TimerBack()
        {
            MainFrameVideoState& v = frame.GetVideoState();
            if (ran && !v.playbackTimer.IsRunning())
                v.playbackTimer.Start();
        }
    } timerBack{*this, timerRan && m_video != nullptr};
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e)
        return false;
    const int base = std::clamp(GetExperState().defaultSourceCount, 1, kMaxVideoSources);
    int count = base;
    if (threeWavelength || twoWavelength) {
        if (!e->m_sessions.empty()) {
            list.UpdateSourceCount(kMaxVideoSources);
            count = list.GetSourceCount();
        } else if (e->IsVersionAtLeast_4_1_5()) {
            count = std::min(kMaxVideoSources, base + (threeWavelength ? 3 : 2));
        }
    } else if (e->HasRecordedSessions()) {
        list.UpdateSourceCount(kMaxVideoSources);
        count = list.GetSourceCount();
    }
    list.SetSourceCount(count);

    // The wavelength editions keep the views of their roles; the others play the experiment's
    // sources in the first views.
    const bool changed = !threeWavelength && !twoWavelength && switchFileViews(count);
    if (!changed) {
        const bool kindOne = threeWavelength && e->IsPhotometryV2KindOne();
        const bool kindTwo = twoWavelength && e->IsPhotometryV2KindTwo();
        if (kindOne || kindTwo)
            for (int pane : kPhotometryGraphPanes) {
                if (kindTwo && pane == 1045)
                    continue;
                if (!FindPane(pane))
                    PresentPane(pane);
            }
        return false;
    }
    changeLayout();
    return true;
}

// ---- panes of the other sources ---------------------------------------------------------------------

void CMainFrame::RefreshOtherSourcePanes(int source)
{
    const CTrackModeController* run = GetTrackModeController();
    const int mode = run ? run->GetMode() : 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (i == source)
            continue;
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
            w->UpdateItems();
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, i); IsPaneWndOpen(w)) {
            w->RebuildConnections();
            w->UpdateItems();
        }
        if (CVideoView* v = GetVideoView(i))
            v->UpdateOverlay(v->GetArena());
        if (CZoneSeqPropWnd* w = PaneWndAt(ZoneSeqWndTable, i); IsPaneWndOpen(w))
            w->BuildGrid();
        if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, i); IsPaneWndOpen(w)) {
            w->BuildGrid();
            w->RefreshAllEvents(mode);
        }
    }
    if (IsEventStatViewShown() && IsEventStatPaneOpen())
        EventStatViewPtr->Rebuild();
    if (CND3DWnd* wnd = GetDisplayWindow())
        wnd->RenderAndPresent(1);
}

// ---- LEDs and markers followed by dynamic zones ------------------------------------------------------

void CMainFrame::ActivateLedsWithFiberZones()
{
    if (!MaintEdition().HasTrackingFeatures())
        return;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            for (int led = 0; led < 3; ++led)
                if (!p->IsLedActive(led) && p->HasFiberZoneA(led))
                    p->SetLedActive(led, true);
        }
}

void CMainFrame::ActivateMarkersWithFiberZones()
{
    if (!MaintEdition().HasTrackingFeatures())
        return;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            for (int marker = 0; marker < 12; ++marker)
                if (!p->IsMarkerActive(marker) && p->HasFiberZoneB(marker))
                    p->SetMarkerActive(marker, true);
        }
}
