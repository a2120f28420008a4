// The main frame's services for the Source panes: closing a view's file, stopping the recording
// from files and the playback timer around a file open, the follow-up after a file was opened,
// clearing the tile of a view whose file was refused, and the panes that show values in the
// calibration units.
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sessionload.h"

#include "vantor3/core/notyetconnected.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_calib3d.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

void CMainFramePaneHost::CloseFileForView(int view) { Frame().CloseFileForView(view); }

void CMainFramePaneHost::StopFileRecording() { Frame().OnStop(); }

void CMainFramePaneHost::StopFilePlaybackTimer() { Frame().GetVideoState().playbackTimer.Stop(); }

// The pane has stopped the playback timer: every open file goes back to its first frame.
void CMainFramePaneHost::RewindFilePlayback(int /*view*/) { Frame().RewindFilePlayback(); }

// The frame's follow-up of the edition: the experiment editions take the file's record set and
// check its photometry channel; the others apply an own recording's settings and restart the
// playback.
void CMainFramePaneHost::OnVideoFileOpened(int view, bool experimentEditions)
{
    if (experimentEditions)
        Frame().OnVideoFileLoadedWithSettings(view);
    else
        Frame().OnVideoFileOpened(view);
}

void CMainFramePaneHost::ClearViewTile(int view)
{
    CND3DWnd* wnd = Frame().GetDisplayWindow();
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!wnd || !wnd->IsReady() || !p)
        return;
    QVX_ProcessorLock lock(*p);
    wnd->ClearAllLayers(view);
    wnd->RenderAndPresent(1);
}

void CMainFramePaneHost::RefreshSceneZoneItems(int view)
{
    if (!IsScenePaneOpen(view))
        return;
    if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, view))
        w->RefreshGeometryTexts();
}

void CMainFramePaneHost::UpdateTrackEventsSpeedUnits(int view)
{
    if (!IsTrackEventsPaneOpen(view))
        return;
    CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, view);
    if (w && w->GetGrid().GetCategoryCount() > 0)
        w->UpdateSpeedItems();
}

void CMainFramePaneHost::Reset3DFrameData()
{
    CMetr3D* metr = Frame().GetVideoState().metr3d.get();
    if (!metr)
        return;
    metr->ResetFrameData();
    if (CGLView* view = GetGLView())
        view->RebuildScene();
    if (m_tavimaPane)
        m_tavimaPane->RefreshAll();
}

// The play time is recomputed and every view's playback step starts again from a taken frame,
// so the next tick hands every open file its frame together. The play-reference view (the last
// view with an open file) is not kept: the playback reads it from the open files when it needs it.
void CMainFramePaneHost::PrepareLockStepPlayback()
{
    UpdateFilePlayTime(Frame().GetFilePlayback());
    CVideoSourceSet* sources = Frame().GetVideoSources();
    if (!sources)
        return;
    for (int i = 0; i < kMaxVideoSources; ++i)
        sources->MarkPlaybackDone(i);
}

// The frame keeps no experiment format apart from the processors: the values the processor held
// stand.
bool CMainFramePaneHost::GetExperimentFrameFormat(int /*view*/, int& /*width*/, int& /*height*/, int& /*fps*/)
{
    return false;
}

// The whole-body tracker compares a file with its background image when it tracks the whole
// body with a background that was taken; the image has the processor's frame size.
bool CMainFramePaneHost::GetTrackerBackgroundSize(int view, int& width, int& height)
{
    const CTrackModeController* run = GetTrackModeController();
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!run || !p || !run->IsMode(CTrackModeController::kModeWholeBody))
        return false;
    QVX_ProcessorLock lock(*p);
    if (p->GetBackgroundUse() == 0 || !p->IsTrackerSetUp())
        return false;
    width = p->GetFrameWidth();
    height = p->GetFrameHeight();
    return width > 0 && height > 0;
}

// The calibration of a view that plays a session is written into that session's calibration
// file of the current overlay (a view that plays no session writes nothing).
void CMainFramePaneHost::SaveSessionCalibration(int view)
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    // The session whose video the view plays, not merely the current one.
    const QVX_SourceProcessor* p = GetSourceProcessor(view);
    const int session = p ? p->GetTrialIndex() : -1;
    if (!e || session < 0 || session >= static_cast<int>(e->m_sessions.size()) ||
        e->m_sessions[static_cast<std::size_t>(session)]->m_cameraIndex != view)
        return;
    ::SaveSessionCalibration(list, session, m_frame.MakeSessionSources());
}
