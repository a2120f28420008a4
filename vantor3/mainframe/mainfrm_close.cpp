// CMainFrame: the close of the window and the end of the video side. The close is deferred
// while every active source records (the recorders' stop notices complete it) and refused during
// a 3D calibration; the end stops and joins every thread of the video side before the sources,
// the calibration engine and the 3D reconstruction go. The recorder notices (WM_USER+1) pass
// through here because the stop notice may complete a deferred close.
#include "vantor3/mainframe/mainfrm_base.h"

#include "norvclient/norvclient.h"
#include "platform/win/sysinfo.h"
#include "platform/win/window.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sessioninputevents.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"

// ---- close and end --------------------------------------------------------------------------------------

void CMainFrame::OnClose()
{
    MainFrameVideoState& v = *m_video;
    KillTimer(100);
    // Deferred while every active source records: the recorders' stop notices complete it. A
    // configuration without active sources has nothing that could report a stop, so it closes.
    // Files opened in advance for an armed start are no recording yet: no stop notice would
    // come for them, so they are discarded below instead.
    const bool armedOnly = v.trackMode && v.trackMode->IsArmed() && !v.trackMode->IsAnyLiveSourceRecordStarted();
    if (v.trackMode && !armedOnly && v.trackMode->AreAllActiveSourcesRecording() &&
        v.trackMode->IsAnyActiveSourceRecording()) {
        v.trackMode->StopRecordingAll();
        v.closePending = true;
        return;
    }
    if (v.tavima && v.tavima->IsCalibrationRunning()) {
        ShowWarning("Cannot exit. Stop calibration first.");
        return;
    }
    if (v.trackMode && v.trackMode->IsArmed())
        v.trackMode->DiscardRecordingAll();
    // The layout file written at the end is the user's layout, not the wizard's.
    EndWizardForClose();
    WriteAppState();
    v.playbackTimer.Stop();
    // Every source's frames are suspended: nothing is processed while the window goes.
    v.closing = true;
    for (int i = 0; i < kMaxVideoSources; ++i)
        SetSourceLoading(i, true);
    if (v.sources)
        v.sources->CameraHost().SetAllViewsSuspended(true);
    CNorvMainFrame::OnClose();
}

void CMainFrame::OnDestroy()
{
    ShutdownVideoSide();
    CNorvMainFrame::OnDestroy();
}

void CMainFrame::ShutdownVideoSide()
{
    if (!m_video)
        return;
    MainFrameVideoState& v = *m_video;
    const bool hadSources = v.sources != nullptr;
    v.closing = true;
    // No processor hands the calibration engine a snapshot any more; timer 104 stops.
    DetachCalib3DSources();
    // The video views that go after this find no display window any more.
    if (GetVideoViewHost() == this)
        SetVideoViewHost(nullptr);
    v.playbackTimer.Stop();
    v.serviceTimer.Stop();
    if (v.published && GetSafeHwnd()) {
        win::UnpublishWindow(GetSafeHwnd());
        v.published = false;
    }
    // The background jobs read the sources and the experiment list: they stop and are joined
    // before anything they read goes.
    if (m_exper)
        m_exper->CancelAndJoinJobs(MainExperimentList());
    CloseInputEventDataFile();
    // Threads first (cameras, camera-frame threads, playback, render), then the display window
    // leaves every processor, then the sources with their recorders go.
    if (v.sources)
        v.sources->StopThreads();
    if (v.sources)
        v.sources->SetDisplayWindow(nullptr);
    if (v.display) {
        for (int i = 0; i < kMaxVideoSources; ++i)
            v.display->SetViewWindow(i, nullptr);
        v.display.reset();
    }
    if (v.trackMode)
        for (int i = 0; i < kMaxVideoSources; ++i)
            v.trackMode->SetSource(i, nullptr);
    DestroyExtSenderAndSyncThread();
    if (v.sources) {
        v.sources->Shutdown();
        v.sources.reset();
    }
    for (int i = 0; i < kMaxVideoSources; ++i)
        SetSourceLoading(i, false);
    if (GetTrackModeController() == v.trackMode.get())
        SetTrackModeController(nullptr);
    v.trackMode.reset();
    // The calibration engine goes after every source thread that could hand it a snapshot.
    if (g_pTavima == v.tavima.get())
        g_pTavima = nullptr;
    v.tavima.reset();
    // The reconstruction goes after the synchronisation thread that feeds it has been joined.
    if (g_pMetr3D == v.metr3d.get())
        g_pMetr3D = nullptr;
    v.metr3d.reset();
    if (hadSources) {
        LogVideo(__LINE__, "C225", "Screen saver and power management enabled");
        SetThreadExecutionState(ES_CONTINUOUS);
    }
    // The recording server's client link goes with the frame (nothing when none was made).
    QK_CloseClient();
}

// ---- recorder notices -------------------------------------------------------------------------------

LRESULT CMainFrame::OnRecordingNotice(WPARAM code, LPARAM lParam)
{
    MainFrameVideoState& v = *m_video;
    const int source = CVideoRecorder::NoticeSource(lParam);
    // Every notice but the stop is the recording side's (OnRecorderNotice).
    if (code != CVideoRecorder::kNoticeStopped)
        return OnRecorderNotice(code, source);
    // The recording of the source has ended: its files are closed and its arm is gone, so the
    // next start opens files again. While the frame stays armed the stop handler re-arms the
    // recorder for the next recording, which needs the files-open flag as it is.
    // A close that waits for this stop re-arms nothing: the files are closed for good, and the
    // close goes on once no source holds files any more.
    const bool frameArmed = GetRecordingState().armed || (v.trackMode && v.trackMode->IsArmed());
    if (QVX_SourceProcessor* p = frameArmed && !v.closePending ? nullptr : GetSourceProcessor(source))
        if (CVideoRecorder* recorder = p->GetVideoRecorder()) {
            recorder->SetFilesOpen(false);
            recorder->SetArmed(false);
        }
    // A close that waited for the recorders completes once none of them records any more.
    if (v.closePending && !(v.trackMode && v.trackMode->IsAnyActiveSourceRecording())) {
        v.closePending = false;
        v.playbackTimer.Stop();
        v.closing = true;
        for (int i = 0; i < kMaxVideoSources; ++i)
            SetSourceLoading(i, true);
        WriteAppState();
        CNorvMainFrame::OnClose();
        return 0;
    }
    if (!v.closePending && !v.closing)
        OnRecordingStoppedNotice(source);
    return 0;
}
