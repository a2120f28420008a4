// The main frame's experiment data modes: the session mode of the main experiment list ("View
// Sessions As Recorded", "Analyze Session Data", "Add New Sessions") and the AVI data mode of
// the file sources ("Data from AVI", "Retrack AVI"), with their combo boxes, the "Extractor"
// command, the scene rebuilds of the behavioural processors and the steps after a session's
// video was opened in a source. UI thread only.
#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"

#include "platform/ui/cmdui.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/experiments/ui/experjobmath.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr UINT kIdExtractor = 32973;

const CVantorEdition& ModesEdition() { return CurrentEdition(); }

bool IsExperimentEdition() { return ::IsExperimentEdition(ModesEdition()); }

void ShowModeCaption()
{
    if (IExperimentBrowserView* view = FrameExperimentView())
        if (TheVideoConfig().IsFiles())
            view->ShowModeCaption();
}

void ReopenCurrentSession()
{
    const int session = MainExperimentList().GetCurrentSessionIndex();
    if (session >= 0)
        if (ISessionsView* view = FrameSessionsView())
            view->OpenSession(session);
}

void ClearAnalysisElements()
{
    GlobalAnalElemList().Clear();
    if (IsAnalParamPaneOpen())
        AnalParamWndPtr->RefreshGrid();
}

void DisableFileButtons()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
            w->DisableFileButton();
}

void SetTrackingEnabled(bool on)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetTrackingEnabled(on);
}

void SetRetrackFlags(bool on)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetRetrackMode(on);
}

// The scene pane of every photometry source shows its dynamic-zone rows again; with
// `clearSelection` its list selection is dropped and it redraws.
void RefreshPhotometryScenePanes(bool clearSelection)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsPhotometrySource(i))
            if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, i); IsPaneWndOpen(w)) {
                w->ForEachDynamicZone();
                if (clearSelection) {
                    w->ClearGridSelection();
                    w->Refresh();
                }
            }
}

void RepaintPhotometryGraphs()
{
    const CVantorEdition& ed = ModesEdition();
    if (!ed.IsThreeWavelengthPhotometry() && !ed.IsTwoWavelengthPhotometry())
        return;
    for (int mode = 0; mode < kPhotoGraphModeCount; ++mode)
        if (CPhotoGraphView* view = GetPhotoGraphView(mode); view && view->GetSafeHwnd())
            view->InvalidateGraph(true);
}

void RefreshVideoEditControls()
{
    if (CVideoEditView* view = GetVideoEditView())
        view->UpdateControls();
}

// The video view of each source forgets its selected zone (current zone and zone shape).
void ForgetSelectedZones()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CVideoView* v = GetVideoView(i)) {
            v->SetCurrentZone(-1);
            v->SetZoneCurrent(false);
            v->SetSelectedZoneShape(-1);
        }
}

bool IsRetrackModeOn()
{
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    return p && p->IsRetrackMode();
}

}  // namespace

// ---- session modes ---------------------------------------------------------------------------------

void CMainFrame::SwitchToViewAsRecordedMode()
{
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
    ApplyExperimentSourceLayout();
    OnCloseAllVideoFiles();
    SwitchToRetrackAviMode();
    SetTrackingEnabled(true);
    ShowModeCaption();
    AdaptSourcesToSessionMode();
    ClearAnalysisElements();
    ReopenCurrentSession();
    LogVideo(__LINE__, "C239", "Switched to 'View Sessions As Recorded' mode");
}

void CMainFrame::SwitchToAnalyzeMode()
{
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kAnalyze);
    ApplyExperimentSourceLayout();
    OnCloseAllVideoFiles();
    ApplyMasterOverlay(false);
    AdaptSourcesToSessionMode();
    DisableFileButtons();
    RefreshPhotometryScenePanes(true);
    // The video views of the photometry sources drop their shape selection and any gesture in
    // progress: the analysed session brings its own zones.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsPhotometrySource(i))
            if (CVideoView* v = GetVideoView(i)) {
                v->ClearShapeSelection();
                v->ClearZoneShapeSelection();
                v->ClearGestureFlags();
            }
    SwitchToRetrackAviMode();
    SetTrackingEnabled(true);
    ShowModeCaption();
    ReopenCurrentSession();
    RepaintPhotometryGraphs();
    LogVideo(__LINE__, "C239", "Switched to 'Data from Sessions' mode");
}

void CMainFrame::SwitchToAddSessionsMode()
{
    QVX_ExperimentList& list = MainExperimentList();
    list.SetSessionMode(QVX_ExperimentList::kAddSessions);
    ApplyExperimentSourceLayout();
    OnCloseAllVideoFiles();
    ApplyMasterOverlay(false);
    SwitchToRetrackAviMode();
    AdaptSourcesToSessionMode();
    RefreshVideoEditControls();
    SetTrackingEnabled(false);
    DisableFileButtons();
    RefreshPhotometryScenePanes(false);
    ShowModeCaption();
    if (IsGroupTrackPaneOpen()) {
        list.ClearGroups();
        RepaintTrackViews(false);
    }
    const VideoConfigState& config = TheVideoConfig();
    if (IsExperimentEdition() && (config.IsFiles() || config.IsCameras())) {
        if (!list.IsSelectingExperiment())
            ApplyMasterOverlay(false);
        EnterCriticalSection(&list.m_lock);
        RestoreProcessorScenes();
        LeaveCriticalSection(&list.m_lock);
        RepaintPhotometryGraphs();
    }
    ForgetSelectedZones();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
            w->UpdateItems();
    LogVideo(__LINE__, "C240", "Switched to 'Add New Sessions' mode");
}

void CMainFrame::AdaptSourcesToSessionMode()
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!TheVideoConfig().IsFiles() || !e)
        return;
    const int sources = std::clamp(m_video->sourceCount, 1, kMaxVideoSources);
    const CVantorEdition& ed = ModesEdition();
    const bool wavelengths = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
    const bool firstSource = list.IsViewingAsRecorded();
    std::array<bool, kMaxVideoSources> needed{};
    for (const auto& s : e->m_sessions) {
        if (s->m_recordedFileCount == 0)
            continue;
        // The behaviour video: source 0 when viewed as recorded, its camera's source otherwise.
        const int c = firstSource ? 0 : static_cast<int>(s->m_cameraIndex);
        if (c < sources)
            needed[static_cast<std::size_t>(c)] = true;
        if (!wavelengths)
            continue;
        for (int v : {s->m_view465, s->m_view410, ed.IsThreeWavelengthPhotometry() ? s->m_view560 : -1})
            if (v > 0 && v < sources)
                needed[static_cast<std::size_t>(v)] = true;
    }
    for (int i = 0; i < sources; ++i)
        if (needed[static_cast<std::size_t>(i)] && !TheVideoConfig().fileOn[static_cast<std::size_t>(i)] && GetSource(i))
            ActivateFileSource(i);
}

// ---- AVI data modes -----------------------------------------------------------------------------------

void CMainFrame::ApplyStoredDataDisplay()
{
    const VideoConfigState& config = TheVideoConfig();
    const bool experiments = IsExperimentEdition();
    const bool asRecorded = MainExperimentList().IsViewingAsRecorded();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        QVX_ProcessorLock lock(*p);
        bool stored = config.IsFiles() && config.fileOn[static_cast<std::size_t>(i)] && p->IsFileSource() &&
                      p->IsVideoFileOpen() && p->IsOwnRecordingOpen() &&
                      (p->IsPhotometryView() ? p->IsPhotometryDataFileOpen() : p->HasFileData());
        // A fiber view's recorded F, F0 and (F - F0)/F0 were measured on the camera's full
        // depth; the 8-bit video cannot give them again, so they are shown in every session
        // mode. A behaviour view replays its stored track only where the user did not ask for
        // the video to be tracked again.
        stored = stored && (p->IsPhotometryView() || (experiments ? asRecorded : !p->IsRetrackMode()));
        p->SetShowStoredData(stored);
    }
}

void CMainFrame::SwitchToDataFromAviMode()
{
    if (QComboBox* combo = GetFileDataCombo())
        combo->setCurrentIndex(0);
    SetRetrackFlags(false);
    ApplyStoredDataDisplay();
    LogVideo(__LINE__, "C206", "Switched to 'Data from AVI' mode");
}

void CMainFrame::SwitchToRetrackAviMode()
{
    SetRetrackFlags(true);
    ApplyStoredDataDisplay();
    if (QComboBox* combo = GetFileDataCombo())
        combo->setCurrentIndex(1);
    if (!IsExperimentEdition())
        EnablePropertyPanes();
    else
        RefreshTrackerPaneLocks();
    LogVideo(__LINE__, "C207", "Switched to 'Retrack AVI' mode");
}

void CMainFrame::RetrackCurrentFrames()
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        QVX_ProcessorLock lock(*p);
        if (IsPhotometrySource(i)) {
            p->InitPhotometryFunction();
            continue;
        }
        switch (p->GetTrackingMode()) {
        case 1: p->RetrackBodyOnCurrentFrame(); break;
        case 2:
            p->RetrackLedsOnCurrentFrame();
            p->ResetLedTracking();
            break;
        case 3:
        case 4:
            p->RetrackMarkersOnCurrentFrame();
            p->ResetMarkerTracking();
            break;
        default: break;
        }
    }
}

LRESULT CMainFrame::OnSessionModeChanged(int r)
{
    QVX_ExperimentList& list = MainExperimentList();
    const int m = list.GetSessionMode();
    if (r < 0)
        return 1;
    if (m == 1 && r == 2 && list.GetCurrentOverlayIndex() > 0) {
        ui::CurrentPrompts().MessageBox(
            "Adding new sessions is possible only with Master Overlay. Please apply Master Overlay first.",
            MB_OK | MB_ICONINFORMATION);
        if (QComboBox* combo = GetSessionModeCombo())
            combo->setCurrentIndex(0);
        return 0;
    }
    if (r == m || m < 0 || m > 2 || r > 2)
        return 1;
    // The mode decides which files the sources hold: it cannot change while they play.
    if (IsFilePlaybackRunning(GetFilePlayback())) {
        if (QComboBox* combo = GetSessionModeCombo())
            combo->setCurrentIndex(m);
        return 0;
    }
    RetrackCurrentFrames();
    switch (r) {
    case 0: SwitchToViewAsRecordedMode(); break;
    case 1: SwitchToAnalyzeMode(); break;
    default: SwitchToAddSessionsMode(); break;
    }
    ResetEventStatistics();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
            w->UpdateCalibrationItems();
    RefreshPanesAfterSettings();
    return 1;
}

void CMainFrame::OnUpdateSessionMode(ui::CCmdUI* cmdUI)
{
    if (!cmdUI)
        return;
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const VideoConfigState& config = TheVideoConfig();
    const CVantorEdition& ed = ModesEdition();
    cmdUI->SetText(std::to_string(e ? list.GetSessionMode() : list.GetStartupSessionMode()));
    cmdUI->Show((config.IsFiles() && ed.IsPhotometrySystem()) || ed.HasEditionFlagIOnly());
    // While files play the mode stays as it is (stopped or paused files may change it).
    cmdUI->Enable(e && !e->m_sessions.empty() && e->HasRecordedSessions() &&
                  (e->IsPhotometryV2KindOne() || e->IsPhotometryV2KindTwo()) && !list.IsParameterJobRunning() &&
                  GetExperState().sessionModeComboEnabled && !IsFilePlaybackRunning(GetFilePlayback()));
}

LRESULT CMainFrame::OnAviDataModeChanged(int r)
{
    if (r < 0 || r > 1 || r == (IsRetrackModeOn() ? 1 : 0))
        return 1;
    // The data mode decides what the played frames show: it does not change under running
    // playback, which the switch would mark stopped without stopping it (the update handler
    // keeps the combo disabled then).
    if (IsFilePlaybackRunning(GetFilePlayback())) {
        if (QComboBox* combo = GetFileDataCombo())
            combo->setCurrentIndex(IsRetrackModeOn() ? 1 : 0);
        return 0;
    }
    // The shown frame of every behaviour source is tracked again and its tracking reset, every
    // photometry source's function set up again, before the sources take the new mode.
    RetrackCurrentFrames();
    const VideoConfigState& config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        // The sources of the configuration: in Files those with a video file assigned.
        if (!p || (config.IsFiles() && !config.fileOn[static_cast<std::size_t>(i)]))
            continue;
        {
            QVX_ProcessorLock lock(*p);
            p->SetRetrackMode(r == 1);
        }
        if (r == 1) {
            EnablePropertyPanes();
            LogVideo(__LINE__, "C207", "Switched to 'Retrack AVI' mode");
            continue;
        }
        DisablePropertyPanes();
        if (p->IsFileSource() && p->IsVideoFileOpen()) {
            p->SetPlayState(kFilePlaybackStopped);
            GetFilePlayback().state = kFilePlaybackStopped;
            Refresh3DSetup();
            if (p->IsOwnRecordingOpen()) {
                // The file's stored settings: a file whose settings are refused is closed and
                // the playback of the others goes on.
                if (!ApplyLoadedSettings(i)) {
                    CloseFileForView(i);
                    GetExperState().settingsApplied = false;
                    RestartFilePlayback(i);
                    continue;
                }
                QVX_ProcessorLock lock(*p);
                p->LoadFileDynHeader();
            }
            GetExperState().settingsApplied = false;
            // The 3D reconstruction takes the markers the file's settings enable.
            Sync3DMarkersOfSource(i);
            {
                QVX_ProcessorLock lock(*p);
                const int fps = static_cast<int>(std::lround(p->GetFileFrameRate()));
                if (fps >= 1) {
                    p->SetWorkingFrameRate(fps);
                    p->SetRecordingFrameRate(fps);
                }
            }
            if (CVideoView* v = GetVideoView(i))
                v->UpdateOverlay(v->GetArena());
            if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
                w->UpdateFileItems();
            RefreshVideoEditControls();
        }
        if (IsPaneWndOpen(PropWndGlobalPtr))
            PropWndGlobalPtr->UpdateItems();
        LogVideo(__LINE__, "C206", "Switched to 'Data from AVI' mode");
    }
    if (QComboBox* combo = GetFileDataCombo())
        combo->setCurrentIndex(r);
    ApplyStoredDataDisplay();
    ResetEventStatistics();
    return 1;
}

namespace {

// Every open file source's video is one of the system's own recordings (ready for its data).
bool AreOpenFileSourcesReady()
{
    const VideoConfigState& config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (config.fileOn[static_cast<std::size_t>(i)])
            if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && p->IsVideoFileOpen() && !p->IsOwnRecordingOpen())
                return false;
    return true;
}

bool AreAssignedFilesOpen()
{
    const VideoConfigState& config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (config.fileOn[static_cast<std::size_t>(i)]) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            if (!p || !p->IsVideoFileOpen())
                return false;
        }
    return true;
}

}  // namespace

bool CMainFrame::IsAviDataModeChangeAllowed()
{
    const int state = GetFilePlayback().state.load();
    return GetSource(0) != nullptr && AreAssignedFilesOpen() && AreOpenFileSourcesReady() &&
           (state == kFilePlaybackStopped || state == kFilePlaybackPaused) && !GetExperState().settingsApplied;
}

void CMainFrame::OnUpdateAviDataMode(ui::CCmdUI* cmdUI)
{
    if (!cmdUI)
        return;
    const VideoConfigState& config = TheVideoConfig();
    cmdUI->SetText(IsRetrackModeOn() ? "1" : "0");
    cmdUI->Show(!IsExperimentEdition() && config.IsFiles());
    const bool allowed = IsAviDataModeChangeAllowed();
    cmdUI->Enable(allowed);
    cmdUI->SetDisabledReason(allowed ? std::string() : AviDataModeReason());
}

std::string CMainFrame::AviDataModeReason()
{
    if (!TheVideoConfig().IsFiles())
        return "choose Files in the toolbar's Source combo first";
    if (GetSource(0) == nullptr)
        return "the video sources are starting";
    if (!AreAssignedFilesOpen())
        return recside::MissingVideoFilesReason();
    if (!AreOpenFileSourcesReady())
        return "a video file of another program has no tracking data of its own: it is tracked again as it plays";
    const int state = GetFilePlayback().state.load();
    if (state != kFilePlaybackStopped && state != kFilePlaybackPaused)
        return "not while the files play: pause or stop them with the DVR toolbar's Pause or Stop";
    if (GetExperState().settingsApplied)
        return "the loaded settings are tracked again: the files stay in \"Retrack AVI\" until one is opened anew";
    return {};
}

// OnExtractor is in mainfrm_exports.cpp.

void CMainFrame::OnUpdateExtractor(ui::CCmdUI* cmdUI)
{
    if (!cmdUI)
        return;
    const VideoConfigState& config = TheVideoConfig();
    const CVantorEdition& ed = ModesEdition();
    if (IsExperimentEdition()) {
        cmdUI->Show(false);
        cmdUI->Enable(false);
        return;
    }
    if (config.IsCameras()) {
        cmdUI->Enable(false);
        return;
    }
    const CTrackModeController* run = GetTrackModeController();
    const bool allRecording = run && run->AreAllActiveSourcesRecording();
    const bool anyRecording = run && run->IsAnyActiveSourceRecording();
    const int last = LastFileSourceIndex();
    QVX_SourceProcessor* lastProcessor = last >= 0 ? GetSourceProcessor(last) : nullptr;
    bool enabled = AreAssignedFilesOpen() && last >= 0 && lastProcessor && !lastProcessor->IsRetrackMode() &&
                   AreOpenFileSourcesReady();
    if ((ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked()) && allRecording)
        enabled = false;
    if (ed.HasEditionFlagFOrI() && anyRecording)
        enabled = false;
    cmdUI->Enable(enabled);
}

int CMainFrame::LastFileSourceIndex() const { return GetLastFileSource(); }

// ---- scenes -----------------------------------------------------------------------------------------

void CMainFrame::ReloadSceneIntoProcessors()
{
    MainFrameExperState& state = GetExperState();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && IsBehavioralSource(i)) {
            QVX_ProcessorLock lock(*p);
            p->RebuildScene();
            state.storedCalibration[static_cast<std::size_t>(i)] = p->GetScaleCalibration();
        }
}

void CMainFrame::RestoreProcessorScenes()
{
    MainFrameExperState& state = GetExperState();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && IsBehavioralSource(i)) {
            QVX_ProcessorLock lock(*p);
            p->RebuildScene();
            // A source that never had settings applied keeps its calibration.
            if (const auto& stored = state.storedCalibration[static_cast<std::size_t>(i)])
                p->SetScaleCalibration(CalibrationInUnits(*stored, p->GetCalibrationUnits()));
        }
}

// ---- after a session's video was opened ---------------------------------------------------------------

void CMainFrame::OnSourceVideoOpened(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p || !p->IsVideoFileOpen())
        return;
    p->SetPlayState(kFilePlaybackStopped);
    GetFilePlayback().state = kFilePlaybackStopped;
    // The file's own settings and per-frame header, read afresh for the applier.
    p->LoadFileSettingsChunk();
    GetSettingsState().applier.Reset();
    p->LoadFileDynHeader();
    GetExperState().settingsApplied = false;
    if (CVideoView* v = GetVideoView(source)) {
        v->OnClearTrack();
        v->UpdateOverlay(v->GetArena());
    }
    if (CPropWndRec* w = PaneWndAt(PropWndRecTable, source); IsPaneWndOpen(w)) {
        QVX_ExperimentList& list = MainExperimentList();
        const bool was = list.IsRefreshingPanes();
        list.SetRefreshingPanes(true);
        w->UpdateFileItems();
        list.SetRefreshingPanes(was);
    }
}

void CMainFrame::OnSessionVideoOpened(int source)
{
    OnSourceVideoOpened(source);
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const int n = list.GetCurrentSessionIndex();
    if (e && list.GetSessionMode() != 0 && IsBehavioralSource(source) && n >= 0 &&
        n < static_cast<int>(e->m_sessions.size()) &&
        e->m_sessions[static_cast<std::size_t>(n)]->m_cameraIndex < list.GetSourceCount())
        LoadSessionOverlayData(list, n, MakeSessionSources());
    // The session's own scene and calibration may have changed what the Global pane and the
    // video edit controls show.
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->UpdateItems();
    RefreshVideoEditControls();
    if (TheVideoConfig().IsFiles()) {
        SwitchToRetrackAviMode();
        // A recording that carries its tracked data keeps the tracking set-up it was made with:
        // the open tracking panes lock what the data depend on. Otherwise every property pane
        // is editable again, whatever the session mode left locked, and the tracking panes
        // wholly (a source a recording holds stays locked; the other items a recorded
        // experiment fixes stay locked).
        const QVX_SourceProcessor* opened = GetSourceProcessor(source);
        const bool recordedData = opened && opened->IsOwnRecordingOpen() && opened->HasFileData();
        if (!recordedData)
            EnablePropertyPanes();
        for (int i = 0; i < kMaxVideoSources; ++i) {
            CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, i);
            if (!IsPaneWndOpen(w))
                continue;
            if (recordedData)
                w->LockForRecordedSessions();
            else if (IsSourceHeldByRecording(i))
                w->LockItems();
            else
                w->UnlockItems();
        }
        // The pace of the played files is one for all of them: the rate of the first open file
        // source, whichever source this video was opened in.
        double fps = 0.0;
        for (int i = 0; i < kMaxVideoSources && fps <= 0.0; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && p->IsFileSource() && p->IsVideoFileOpen())
                fps = p->GetFileFrameRate();
        m_video->playbackTimer.SetPeriod(static_cast<UINT>(PlaybackTimerPeriodMs(fps)));
        if (fps > 0.0)
            m_video->playbackTimer.Start();
    }
    ResetEventStatistics();
}

// ---- command routing and the combos ---------------------------------------------------------------------

bool CMainFrame::OnExperimentCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    switch (id) {
    case ID_SESSION_MODE_COMBO:
        if (code == ui::CmdCode::Update)
            OnUpdateSessionMode(cmdUI);
        return true;
    case ID_FILE_DATA_COMBO:
        if (code == ui::CmdCode::Update)
            OnUpdateAviDataMode(cmdUI);
        return true;
    case kIdExtractor:
        if (code == ui::CmdCode::Execute) {
            OnExtractor();
        } else if (code == ui::CmdCode::Update) {
            OnUpdateExtractor(cmdUI);
            // The combos are no command actions: they follow the idle pass with the Extractor,
            // whose state comes from the same files (opened, closed, played).
            UpdateExperimentCombos();
        }
        return true;
    default: return false;
    }
}

void CMainFrame::ConnectExperimentCombos()
{
    MainFrameExperState& s = GetExperState();
    if (s.combosConnected)
        return;
    s.combosConnected = true;
    if (QComboBox* combo = GetSessionModeCombo())
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [this](int item) {
            OnSessionModeChanged(item);
            UpdateExperimentCombos();
        });
    if (QComboBox* combo = GetFileDataCombo())
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [this](int item) {
            OnAviDataModeChanged(item);
            UpdateExperimentCombos();
        });
    // The combos are not command actions: their update handlers run after every change of the
    // modes, the experiment or a job (UpdateExperimentCombos), not on the idle pass.
    UpdateExperimentCombos();
}

void CMainFrame::UpdateExperimentCombos()
{
    auto apply = [](QComboBox* combo, const ui::CCmdUI& u) {
        if (!combo)
            return;
        if (u.text) {
            const int item = std::atoi(u.text->c_str());
            if (item >= 0 && item < combo->count() && combo->currentIndex() != item)
                combo->setCurrentIndex(item);
        }
        // The combo is shown through its toolbar action: where the handler shows it (the Files
        // configuration of the photometry editions) it comes back after the Cameras
        // configuration hid it.
        if (u.visible)
            if (auto* bar = qobject_cast<QToolBar*>(combo->parentWidget()))
                for (QAction* a : bar->actions())
                    if (bar->widgetForAction(a) == combo)
                        a->setVisible(*u.visible);
        if (u.enabled)
            combo->setEnabled(*u.enabled);
        // A greyed combo says why after its own tooltip, as the greyed commands do.
        if (!combo->property("norvPlainToolTip").isValid())
            combo->setProperty("norvPlainToolTip", combo->toolTip());
        const QString plain = combo->property("norvPlainToolTip").toString();
        const std::string why = u.enabled && !*u.enabled && u.disabledReason ? *u.disabledReason : std::string();
        const QString tip = why.empty() ? plain : plain + QStringLiteral(" (") + QString::fromStdString(why) + ')';
        if (combo->toolTip() != tip)
            combo->setToolTip(tip);
    };
    ui::CCmdUI session(ID_SESSION_MODE_COMBO);
    OnUpdateSessionMode(&session);
    apply(GetSessionModeCombo(), session);
    ui::CCmdUI avi(ID_FILE_DATA_COMBO);
    OnUpdateAviDataMode(&avi);
    apply(GetFileDataCombo(), avi);
}
