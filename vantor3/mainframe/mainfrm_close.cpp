// CMainFrame, video block: the frame's messages, the close (deferred while every active source
// records, refused during a 3D calibration) and the end of the video side, the recorder notices,
// and the video files of file sources.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/panes/eventstat/eventstatview.h"

#include <QWidget>

#include <cmath>
#include <functional>

#include "norvclient/norvclient.h"
#include "platform/win/sysinfo.h"
#include "platform/win/window.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/proptavima/propwndtavima.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/sessioninputevents.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"
#include "vantor3/settings/recordapplier.h"

namespace {

constexpr UINT kIdVideoCamera1 = 33033;  // 33033-33040 "Video Camera 1" .. "Video Camera 8"
constexpr UINT kIdVideoFile1 = 33041;    // 33041-33048 "Video File 1" .. "Video File 8"
constexpr UINT kIdCloseAllVideoFiles = 33499;

const CVantorEdition& Edition()
{
    if (CVantorApp* app = GetVantorApp())
        return app->GetEdition();
    return SourceEdition();
}

} // namespace

// ---- messages and commands -------------------------------------------------------------------------

LRESULT CMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ACTIVATE_FRAME:
        CNorvMainFrame::OnMessage(msg, wParam, lParam);
        if (wParam != 0)
            OnActivate();
        return 0;
    case CVideoRecorder::kNoticeMessage:
        return OnRecordingNotice(wParam, lParam);
    case WM_TIMER:
        if (OnWindowTimer(static_cast<UINT_PTR>(wParam)))
            return 0;
        if (LRESULT result = 0; OnCalib3DMessage(msg, wParam, lParam, result))
            return result;
        return CNorvMainFrame::OnMessage(msg, wParam, lParam);
    case WM_USER + 16:
        return OnDioBoardError(wParam, lParam);
    case kNoticeBackgroundImageReady:
        return OnBackgroundImageReady(wParam, lParam);
    case kNoticeTrackerReady:
        return OnSourceTrackerReady(static_cast<int>(wParam));
    case kNoticePhotometryGraph:
        // The notice carries no values: the graph views copy them under the processor lock.
        if (lParam != 0)
            FeedPhotometryGraphs(static_cast<int>(wParam), QVX_SourceProcessor::GraphNoticeView(lParam));
        return 0;
    default:
        if (LRESULT result = 0; OnRecordingMessage(msg, wParam, lParam, result))
            return result;
        if (LRESULT result = 0; OnCalib3DMessage(msg, wParam, lParam, result))
            return result;
        // Experiment selection and the background jobs' progress (mainfrm_exper*.cpp).
        if (LRESULT result = 0; OnExperimentMessage(msg, wParam, lParam, result))
            return result;
        if (LRESULT result = 0; OnFilePlayMessage(msg, wParam, lParam, result))
            return result;
        // The event statistics grid's row pick and resets.
        if (LRESULT result = 0; OnEventStatMessage(msg, wParam, lParam, result))
            return result;
        // The result thread's notices refresh the event statistics view.
        if (DispatchEventStatNotice(msg, wParam, lParam))
            return 0;
        return CNorvMainFrame::OnMessage(msg, wParam, lParam);
    }
}

bool CMainFrame::OnVideoCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    const bool wavelength = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
    const bool three = ed.IsThreeWavelengthPhotometry();
    const bool update = code == ui::CmdCode::Update && cmdUI;
    if (id >= kIdVideoCamera1 && id < kIdVideoCamera1 + kMaxVideoSources) {
        const int i = static_cast<int>(id - kIdVideoCamera1);
        if (code == ui::CmdCode::Execute)
            OnVideoCamera(i);
        else if (update && wavelength)
            cmdUI->Show(FALSE);  // the named photometry commands stand for them
        else if (update && (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()))
            UpdateCameraSourceCommand(cmdUI, i);
        return true;
    }
    if (id >= kIdVideoFile1 && id < kIdVideoFile1 + kMaxVideoSources) {
        const int i = static_cast<int>(id - kIdVideoFile1);
        if (code == ui::CmdCode::Execute)
            OnVideoFile(i);
        else if (update && wavelength && i < 4)
            cmdUI->Show(FALSE);
        else if (update)
            UpdateFileSourceCommand(cmdUI, i);
        return true;
    }
    // The named photometry commands of the wavelength editions.
    const PhotometryViewAssignment& r = m_video->roles;
    const bool experimentCurrent = MainExperimentList().GetCurrentExperiment() != nullptr;
    auto execute = [&](const std::function<void()>& run) {
        if (code == ui::CmdCode::Execute)
            run();
        return true;
    };
    // The update of a named command: the camera or file rule of view `view`, hidden when -1.
    auto camera = [&](int view) {
        if (view < 0)
            cmdUI->Show(FALSE);
        else
            UpdateCameraSourceCommand(cmdUI, view);
        return true;
    };
    auto file = [&](int view) {
        if (view < 0)
            cmdUI->Show(FALSE);
        else
            UpdateFileSourceCommand(cmdUI, view);
        return true;
    };
    constexpr const char* k465 = "465nm Photometry device cannot be deactivated in this version of Norvek Photometry system.";
    constexpr const char* k560 = "560nm Photometry device cannot be deactivated in this version of Norvek Photometry system.";
    constexpr const char* k410 = "410nm Photometry device cannot be deactivated in this version of Norvek Photometry system.";
    switch (id) {
    case 33407:  // "Behavioral Camera"
        if (update)
            return camera(wavelength ? 0 : -1);
        return execute([&] {
            if (wavelength && IsBehavioralSource(0) && c.cameraOn[0])
                ShowWarning("Behavioral video camera cannot be deactivated.");
            else
                ToggleCameraSource(0);
        });
    case 33403:  // "Photo Device for 465nm LED"
        if (update)
            return camera(wavelength ? 1 : -1);
        return execute([&] {
            if (wavelength)
                ShowWarning(k465);
            else
                ToggleCameraSource(1);
        });
    case 33406:  // "Photo Device for 560nm LED"
        if (update)
            return camera(three ? 2 : -1);
        return execute([&] {
            if (three)
                ShowWarning(k560);
            else
                ToggleCameraSource(2);
        });
    case 33456:  // "Photo Device for 410nm LED"
        if (update)
            return camera(three ? 3 : wavelength ? 2 : -1);
        return execute([&] { ShowWarning(k410); });
    case 33460:  // "Behavioral File"
        if (update)
            return file(wavelength ? 0 : -1);
        return execute([&] {
            if (wavelength && IsBehavioralSource(r.behaviour) && c.fileOn[static_cast<std::size_t>(r.behaviour)])
                ShowWarning("Behavioral video file source cannot be deactivated.");
            else
                ActivateFileSource(0);
        });
    case 33457:  // "Video file for 465nm LED"
        if (update)
            return file(wavelength ? 1 : -1);
        return execute([&] {
            if (!(ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()))
                return;
            if (wavelength && experimentCurrent)
                ShowWarning(k465);
            else
                ActivateFileSource(1);
        });
    case 33459:  // the 560 nm file
        if (update)
            return file(three ? 2 : -1);
        return execute([&] {
            if (three && experimentCurrent)
                ShowWarning(k560);
            else
                ActivateFileSource(2);
        });
    case 33458:  // "Video file for 410nm LED"
        if (update)
            return file(three ? 3 : wavelength ? 2 : -1);
        return execute([&] {
            if (experimentCurrent)
                ShowWarning(k410);
            else if (three)
                ActivateFileSource(3);
            else if (wavelength)
                ActivateFileSource(2);
        });
    default:
        break;
    }
    if (id == kIdCloseAllVideoFiles) {
        if (code == ui::CmdCode::Execute)
            OnCloseAllVideoFiles();
        else if (code == ui::CmdCode::Update && cmdUI)
            OnUpdateCloseAllVideoFiles(cmdUI);
        return true;
    }
    return false;
}

// ---- the update rules of the source commands ----------------------------------------------------

void CMainFrame::UpdateCameraSourceCommand(ui::CCmdUI* cmdUI, int i)
{
    const VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    const PhotometryViewAssignment& r = m_video->roles;
    const bool modeRuns = IsLedTestModeOn() || IsFiberWindowPositioningOn();
    bool shown = false;
    if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()) {
        // A test mode or positioning switches cameras off: their commands stay in sight.
        const bool named = i == r.behaviour || i == r.view465 || i == r.view410 || i == r.view560;
        shown = (modeRuns && named) || (c.IsCameras() && i <= GetLastCameraSource());
    } else {
        shown = c.IsCameras() && i < m_video->detectedCameraCount;
    }
    cmdUI->Show(shown ? TRUE : FALSE);
    if (!shown)
        return;
    cmdUI->SetCheck(c.cameraOn[static_cast<std::size_t>(i)] ? 1 : 0);
    CTrackModeController* tm = m_video->trackMode.get();
    const bool calibrating = m_video->tavima && m_video->tavima->IsCalibrationRunning();
    const bool counting = GetRecordingState().countdownRunning || IsAnySourceCountingDown();
    const bool initialising = m_video->camerasInitialising;
    bool enabled = false;
    if (!tm) {
        enabled = false;
    } else if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked()) {
        enabled = !(tm->AreAllLiveSourcesRecordStarted() || tm->AreAllActiveSourcesRecording() || initialising ||
                    calibrating);
    } else if (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()) {
        enabled = !(tm->IsArmed() || tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() ||
                    initialising || modeRuns || calibrating || counting);
    } else if (ed.HasEditionFlagF() || (ed.HasEditionFlagI() && ed.Has3DFeatures())) {
        enabled = !(tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() || initialising ||
                    calibrating || counting);
    }
    cmdUI->Enable(enabled ? TRUE : FALSE);
}

void CMainFrame::UpdateFileSourceCommand(ui::CCmdUI* cmdUI, int i)
{
    const VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    bool shown = false;
    if (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()) {
        // Only the views the current experiment recorded sessions for.
        const QVX_ExperimentList& list = MainExperimentList();
        shown = c.IsFiles() && i < list.GetSourceCount() && list.GetSourceSessionCount(i) > 0;
    } else {
        shown = c.IsFiles() && i < m_video->sourceCount;
    }
    cmdUI->Show(shown ? TRUE : FALSE);
    if (!shown)
        return;
    cmdUI->SetCheck(c.fileOn[static_cast<std::size_t>(i)] ? 1 : 0);
    CTrackModeController* tm = m_video->trackMode.get();
    bool enabled = false;
    if (!tm)
        enabled = false;
    else if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked())
        enabled = !(tm->AreAllLiveSourcesRecordStarted() || tm->AreAllActiveSourcesRecording());
    // The 3D editions too: their first start turns every file view on, and a file plays only
    // when every view that is on has its file, so a view without one must be closable.
    else if (ed.HasEditionFlagFOrI() || ed.IsPhotometrySystem() || ed.Has3DFeatures())
        enabled = !(tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording());
    cmdUI->Enable(enabled ? TRUE : FALSE);
}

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
    const bool frameArmed = GetRecordingState().armed || (v.trackMode && v.trackMode->IsArmed());
    if (QVX_SourceProcessor* p = frameArmed ? nullptr : GetSourceProcessor(source))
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

// ---- video files -----------------------------------------------------------------------------------

namespace {

bool IsExperimentEdition(const CVantorEdition& ed) { return ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly(); }

// The Source pane of view i when its window is open.
CPropWndRec* OpenSourcePane(int i)
{
    CPropWndRec* w = PaneWndAt(PropWndRecTable, i);
    return IsPaneWndOpen(w) ? w : nullptr;
}

void RefreshGlobalPane()
{
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->UpdateItems();
}

}  // namespace

void EnablePlaybackControlsForFiles()
{
    CVideoEditView* view = GetVideoEditView();
    if (!view)
        return;
    bool unready = false;
    const VideoConfigState& c = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i);
            p && c.fileOn[static_cast<std::size_t>(i)] && p->IsVideoFileOpen() && !p->IsOwnRecordingOpen())
            unready = true;
    if (unready)
        view->EnableForFileEnd(true);
    else
        view->EnableControls(true);
}

bool CMainFrame::OpenFileIntoView(int i, const std::string& path)
{
    QVX_Source* s = GetSource(i);
    QVX_SourceProcessor* p = s ? s->GetProcessor() : nullptr;
    const VideoConfigState& c = TheVideoConfig();
    if (!p || !c.IsFiles() || !c.fileOn[static_cast<std::size_t>(i)])
        return false;
    m_video->playbackTimer.Stop();
    bool opened = false;
    {
        QVX_ProcessorLock lock(*p);
        s->SetSourceType(kSourceTypeFile);
        opened = p->OpenVideoFile(path);
    }
    if (!opened) {
        m_video->playbackTimer.Start();
        return false;
    }
    RewindFilePlayback();
    return true;
}

void CMainFrame::RewindFilePlayback()
{
    // Every open file goes back to its first frame with the new one (the timer is stopped).
    FilePlaybackGlobals& g = GetFilePlayback();
    g.currentFrame = 0;
    for (auto& e : g.atEnd)
        e = false;
    if (m_video->sources)
        for (int k = 0; k < kMaxVideoSources; ++k)
            m_video->sources->RewindFile(k);
}

bool CMainFrame::OpenVideoFileForView(int i, const std::string& path)
{
    if (!OpenFileIntoView(i, path))
        return false;
    // The follow-up of the Source pane's choice: the experiment editions take the file's record
    // set (and refuse a video of another photometry channel), the others apply its settings.
    if (IsExperimentEdition(Edition()))
        OnVideoFileLoadedWithSettings(i);
    else
        OnVideoFileOpened(i);
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p && p->IsVideoFileOpen();
}

bool CMainFrame::ReopenVideoFileForView(int i, const std::string& path)
{
    if (!OpenFileIntoView(i, path))
        return false;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    const CVantorEdition& ed = Edition();
    if ((ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()) &&
        !CheckPhotometryVideoKind(i, p->GetFileSettings())) {
        m_video->playbackTimer.Start();
        return false;
    }
    OnVideoFileReopened(i);
    return p->IsVideoFileOpen();
}

bool CMainFrame::AdaptSourceToOpenedFile(int i)
{
    MainFrameVideoState& v = *m_video;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    // A file that is one of the system's own recordings carries its settings: they are applied
    // to its view, and a file whose settings are refused is closed again.
    if (p->IsOwnRecordingOpen()) {
        if (!ApplyLoadedSettings(i)) {
            CloseFileForView(i);
            GetExperState().settingsApplied = false;
            RestartFilePlayback(i);
            return false;
        }
        QVX_ProcessorLock lock(*p);
        p->LoadFileDynHeader();
    }
    GetExperState().settingsApplied = false;
    int w = 0, h = 0;
    {
        QVX_ProcessorLock lock(*p);
        // The file's own rate is the rate the view works and records at.
        const int fps = static_cast<int>(std::lround(p->GetFileFrameRate()));
        if (fps >= 1) {
            p->SetWorkingFrameRate(fps);
            p->SetRecordingFrameRate(fps);
        }
        w = p->GetFrameWidth();
        h = p->GetFrameHeight();
    }
    const std::size_t n = static_cast<std::size_t>(i);
    if (w == v.frameWidth[n] && h == v.frameHeight[n]) {
        {
            QVX_ProcessorLock lock(*p);
            p->ApplyVideoFileGeometry();
        }
        if (v.sources)
            v.sources->Display().SetViewSize(i, w, h);
        if (IsVideoViewShown(i))
            if (CVideoView* view = GetVideoView(i))
                view->UpdateOverlay(view->GetArena());
    } else {
        // A file of another size resizes its view (and stores the size); every view redraws.
        OnFrameResolutionChanged(i, w, h, true);
        ComputeSourceViewScale(i);
        for (int k = 0; k < v.sourceCount && k < kMaxVideoSources; ++k)
            if (CVideoView* view = GetVideoView(k))
                view->UpdateOverlay(view->GetArena());
    }
    return true;
}

void CMainFrame::OnVideoFileOpened(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (p && p->IsVideoFileOpen()) {
        // A new file is loaded and stands still until played.
        p->SetPlayState(kFilePlaybackStopped);
        GetFilePlayback().state = kFilePlaybackStopped;
        Refresh3DSetup();
        if (!AdaptSourceToOpenedFile(i))
            return;
        PassDataRootToSources();
        if (m_video->metr3d)
            Sync3DMarkersOfSource(i);
        if (CPropWndRec* w = OpenSourcePane(i))
            w->UpdateFileItems();
        RefreshGlobalPane();
        if (CVideoEditView* view = GetVideoEditView())
            view->UpdateControls();
    }
    RestartFilePlayback(i);
}

void CMainFrame::OnVideoFileReopened(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p || !p->IsVideoFileOpen())
        return;
    p->SetPlayState(kFilePlaybackStopped);
    GetFilePlayback().state = kFilePlaybackStopped;
    if (!AdaptSourceToOpenedFile(i))
        return;
    if (CPropWndRec* w = OpenSourcePane(i))
        w->UpdateFileItems();
}

void CMainFrame::OnVideoFileLoadedWithSettings(int i)
{
    MainFrameVideoState& v = *m_video;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (p && p->IsVideoFileOpen()) {
        p->SetPlayState(kFilePlaybackStopped);
        GetFilePlayback().state = kFilePlaybackStopped;
        const SettingsRecordSet* records = nullptr;
        if (p->IsOwnRecordingOpen()) {
            // The applier starts afresh for the file's settings block, named by the file's
            // format version words.
            QVX_ProcessorLock lock(*p);
            p->LoadFileSettingsChunk();
            records = p->GetFileSettings();
            SettingsRecordApplier& applier = GetSettingsState().applier;
            applier.Reset();
            std::uint32_t words[4] = {};
            p->GetFileFormatVersion(words);
            SettingsRecordApplier::Options options = applier.GetOptions();
            for (std::size_t k = 0; k < 4; ++k)
                options.recordingVersion[k] = static_cast<int>(words[k]);
            applier.SetOptions(options);
            p->LoadFileDynHeader();
            GetExperState().settingsApplied = false;
        }
        CheckPhotometryVideoKind(i, records);
    }
    if (p && p->IsVideoFileOpen()) {
        if (IsVideoViewShown(i)) {
            if (CVideoView* view = GetVideoView(i)) {
                view->RevalidateScene();
                view->UpdateOverlay(view->GetArena());
                view->OnClearTrack();
            }
        } else {
            QVX_ProcessorLock lock(*p);
            p->RebuildScene();
        }
        if (CPropWndRec* w = OpenSourcePane(i))
            w->UpdateFileItems();
        RefreshGlobalPane();
        if (CVideoEditView* view = GetVideoEditView())
            view->UpdateControls();
        if (const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment(); e && e->m_sessions.empty())
            UpdateOverlaySettingsRecord(10039, -1, -1, -1);
    }
    SwitchToRetrackAviMode();
    EnablePropertyPanes();
    // Lock-step playback starts from a consistent state: every view's frame is taken.
    bool anyReady = false;
    for (int k = 0; k < v.sourceCount && k < kMaxVideoSources; ++k)
        if (QVX_SourceProcessor* q = GetSourceProcessor(k); q && GetVideoView(k) && q->IsFileSource() && q->IsVideoFileOpen())
            anyReady = true;
    if (v.sources)
        for (int k = 0; k < kMaxVideoSources; ++k)
            v.sources->MarkPlaybackDone(k);
    if (anyReady)
        RestartPlaybackTimer();
    else
        v.playbackTimer.Start();
}

bool CMainFrame::CheckPhotometryVideoKind(int i, const SettingsRecordSet* records)
{
    const CVantorEdition& ed = Edition();
    const bool three = ed.IsThreeWavelengthPhotometry();
    if (!three && !ed.IsTwoWavelengthPhotometry())
        return true;
    const PhotometryViewAssignment& r = m_video->roles;
    int value = -1;
    const bool haveRecord = records && records->GetRecordCount(1099) == 1;
    if (haveRecord)
        if (const SettingsRecord* rec = records->GetRecord(1099, 0))
            if (auto role = rec->As<settings::Rec1099>())
                value = role->viewRole;
    std::string refusal;
    if (IsPhotometrySource(i) || (i > 0 && i <= std::max(r.view410, r.view560))) {
        if (!haveRecord)
            refusal = "Cannot load this video, since it has not been recorded using Norvek Photometry System.";
        else if (value == 1 && i != r.view465)
            refusal = "This video needs to be loaded to 465 nm photometry source.";
        else if (three && value == 2 && i != r.view560)
            refusal = "This video needs to be loaded to 560 nm photometry source.";
        else if (three && value == 3 && i != r.view410)
            refusal = "This video needs to be loaded to 410 nm photometry source.";
        else if (!three && value == 2 && i != r.view410)
            refusal = "This video needs to be loaded to 410 nm photometry source.";
    } else if (i == r.behaviour || IsBehavioralSource(i)) {
        if (!haveRecord)
            refusal = "Cannot load this video, since it has not been recorded using Norvek Photometry System.";
        else if (value == 0 && i != r.behaviour)
            refusal = "This video needs to be loaded to Behavioral Video source.";
    }
    if (refusal.empty())
        return true;
    LogVideo(__LINE__, nullptr, "View %d: %s", i + 1, refusal.c_str());
    ShowWarning(refusal);
    if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
        QVX_ProcessorLock lock(*p);
        p->CloseVideoFile();
    }
    // The Source pane shows no file any more.
    if (CPropWndRec* w = OpenSourcePane(i))
        w->UpdateFileItems();
    return false;
}

void CMainFrame::CloseFileForView(int i)
{
    MainFrameVideoState& v = *m_video;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p)
        return;
    // A recording from the files ends before one of them goes.
    if (v.trackMode && v.trackMode->AreAllActiveSourcesRecording() && v.trackMode->IsAnyActiveSourceRecording())
        OnFileStop();
    std::string name;
    {
        QVX_ProcessorLock lock(*p);
        name = p->GetVideoFilePath();
        p->CloseVideoFile();
    }
    // The file item is emptied and its Close button disabled.
    if (CPropWndRec* w = OpenSourcePane(i))
        w->UpdateFileItems();
    // LogVideo writes the capture log's line too. A view that had no file open closes nothing
    // and says nothing.
    if (!name.empty())
        LogVideo(__LINE__, "C109", "File %s closed for View %d", name.c_str(), i + 1);
    if (v.sources)
        v.sources->MarkPlaybackDone(i);
    if (CND3DWnd* wnd = GetDisplayWindow(); wnd && wnd->IsReady()) {
        QVX_ProcessorLock lock(*p);
        wnd->ClearAllLayers(i);
        wnd->RenderAndPresent(1);
    }
    if (v.tavima && v.metr3d) {
        v.metr3d->ResetFrameData();
        if (CGLView* view = GetGLView(); view && view->GetSafeHwnd()) {
            view->SetDataReady(false);
            view->RebuildScene();
        }
        if (IsPaneWndOpen(PropWndTavimaPtr))
            PropWndTavimaPtr->RefreshAll();
    }
    if (IsVideoEditViewOpen())
        EnablePlaybackControlsForFiles();
    if (IsPhotometrySource(i)) {
        QVX_ProcessorLock lock(*p);
        p->ClosePhotometryDataFile();
    }
}

void CMainFrame::CloseFileOfSource(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p || !p->IsFileSource())
        return;
    // The timer is stopped before any processor lock is taken: stopping waits for a running tick,
    // and a tick takes the processor locks of the file sources.
    m_video->playbackTimer.Stop();
    CloseFileForView(i);
    m_video->playbackTimer.Start();
    if (TheVideoConfig().IsFiles() && !IsExperimentEdition(Edition()))
        SwitchToDataFromAviMode();
}

void CMainFrame::OnCloseAllVideoFiles()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && p->IsFileSource()) {
            m_video->playbackTimer.Stop();
            CloseFileForView(i);
            m_video->playbackTimer.Start();
        }
    CloseInputEventDataFile();
    if (TheVideoConfig().IsFiles() && !IsExperimentEdition(Edition()))
        SwitchToDataFromAviMode();
    GetExperState().settingsApplied = false;
}

// The update rule of "Close All Video Files": only in the Files configuration, and not while
// the sources record or, in the experiment editions, while the sessions are viewed or analysed
// (the other editions have no session mode: their experiment list keeps its initial one).
void CMainFrame::OnUpdateCloseAllVideoFiles(ui::CCmdUI* cmdUI)
{
    const bool files = TheVideoConfig().IsFiles();
    cmdUI->Show(files ? TRUE : FALSE);
    if (!files)
        return;
    const CTrackModeController* tm = m_video->trackMode.get();
    const bool sessionsShown = IsExperimentEdition(Edition()) && MainExperimentList().IsViewingOrAnalyzing();
    const bool enabled = tm && !tm->IsAnyActiveSourceRecording() && !tm->AreAllLiveSourcesRecordStarted() &&
                         !tm->AreAllActiveSourcesRecording() && !sessionsShown;
    cmdUI->Enable(enabled ? TRUE : FALSE);
}
