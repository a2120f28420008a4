// The sessions pane's host on the main frame (ISessionsPaneHost) and the loading of a recorded
// session: per video configuration and session mode, the behaviour video into source 0 (viewed as
// recorded) or into the source of its camera (analysed, added to), the photometry videos with
// their photometry data files into their wavelength sources, the input-event data file, and the
// session's own zones for analysis. Every refusal is a message box; a video that is refused is
// skipped and the others are still loaded.
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_sessions_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/experiments/jobenv.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defevents/inputeventpropwnd.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/sessions/sessionshost.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sessioninputevents.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

const CVantorEdition& FrameEdition() { return CurrentEdition(); }

// A refusal while a session loads: the warning box, and the same text in the log (with its code
// when the text starts with one, "C815 ..."), so that what the user was told is on record.
void Warn(int line, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("mainfrm_sessions_host", line, 0);
    const std::size_t space = text.find(' ');
    const bool coded = text.size() > 5 && text[0] == 'C' && space >= 2 && space <= 5 &&
                       std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(space),
                                   [](char c) { return c >= '0' && c <= '9'; });
    if (coded)
        log.LogCode(text.substr(0, space).c_str(), "%s", text.c_str() + space + 1);
    else
        log.Log("%s", text.c_str());
    ui::CurrentPrompts().MessageBox(text, MB_OK | MB_ICONWARNING);
}

void LogOpened(CMainFrame& frame, int line, const std::string& path, int view)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("mainfrm_sessions_host", line, 0);
    log.LogCode("C108", "File %s opened for View %d", path.c_str(), view + 1);
    frame.GetVideoState().captureLog.Printf("C108", "File %s opened for View %d", path.c_str(), view + 1);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

QVX_Trial* CurrentSession()
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    const int n = list.GetCurrentSessionIndex();
    return e && n >= 0 && n < static_cast<int>(e->m_sessions.size()) ? e->m_sessions[static_cast<std::size_t>(n)].get()
                                                                     : nullptr;
}

bool IsFileSourceActive(int s)
{
    return s >= 0 && s < kMaxVideoSources && TheVideoConfig().IsFiles() && TheVideoConfig().fileOn[static_cast<std::size_t>(s)];
}

// Each open photometry graph view of source s.
template <typename F>
void ForEachGraphOf(int s, F&& f)
{
    for (int mode = 0; mode < kPhotoGraphModeCount; ++mode)
        if (PhotoGraphSourceOfMode(mode) == s)
            if (CPhotoGraphView* view = GetPhotoGraphView(mode); view && view->GetSafeHwnd())
                f(*view);
}

void SetUpSourcePhotometryGraphs(int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    if (!p)
        return;
    const int rate = static_cast<int>(p->GetFileFrameRate() + 0.5);
    ForEachGraphOf(s, [&](CPhotoGraphView& view) {
        if (rate > 0)
            view.SetSampleRate(rate);
        // The series of the source's events, fibers and input events as the session has them.
        view.ClearSeries();
        view.AddEventSeries();
        view.AddSignalSeries();
        view.AddInputEventSeries();
        view.ResetYRange(true);
        view.ApplyVisualisationSettings();
        view.InvalidateGraph(true);
    });
}

void ResetSourcePhotometryGraphs(int s)
{
    ForEachGraphOf(s, [](CPhotoGraphView& view) {
        view.ResetPlot();
        view.ResetYRange(true);
        view.InvalidateGraph(true);
    });
}

// The own-format check of a file just opened in view v against the other open file sources: the
// application's recordings and other files are not played together.
bool CheckOpenedVideoCompatibility(CMainFrame& frame, int v)
{
    QVX_SourceProcessor* p = GetSourceProcessor(v);
    if (!p)
        return false;
    const bool own = p->IsOwnRecordingOpen();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (i == v || !IsFileSourceActive(i))
            continue;
        QVX_SourceProcessor* other = GetSourceProcessor(i);
        if (!other || !other->IsVideoFileOpen() || other->IsOwnRecordingOpen() == own)
            continue;
        const CVantorEdition& ed = FrameEdition();
        const std::string name = ui::CurrentPrompts().GetDisplayName();
        char text[2048];
        if (ed.IsPhotometrySystem() && MainExperimentList().IsViewingOrAnalyzing())
            std::snprintf(text, sizeof text, "C815 Cannot load video file for %s. File \"%s\" seems to be corrupted.",
                          GetSourceDisplayName(v).c_str(), p->GetVideoFilePath().c_str());
        else
            std::snprintf(text, sizeof text, "C815 Cannot open %s-generated video file together with non-%s video.",
                          name.c_str(), name.c_str());
        Warn(__LINE__, text);
        frame.CloseFileOfSource(v);
        return false;
    }
    // Outside the wavelength editions the played files share one rate and one frame size.
    const CVantorEdition& ed = FrameEdition();
    if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry())
        return true;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (i == v || !IsFileSourceActive(i))
            continue;
        QVX_SourceProcessor* other = GetSourceProcessor(i);
        if (!other || !other->IsVideoFileOpen())
            continue;
        const double rate = p->GetFileFrameRate(), otherRate = other->GetFileFrameRate();
        const char* problem = nullptr;
        if (rate > 0.0 && otherRate > 0.0 && rate != otherRate)
            problem = "C956 Video files opened have different frame rate. Record, Play, Pause and Stop will be disabled.";
        else if (p->GetFrameWidth() != other->GetFrameWidth() || p->GetFrameHeight() != other->GetFrameHeight())
            problem = "C974 Video files opened have different frame resolution. Record, Play, Pause and Stop will be "
                      "disabled.";
        if (!problem)
            continue;
        Warn(__LINE__, problem);
        frame.CloseFileOfSource(v);
        return false;
    }
    return true;
}

// The behaviour video of the current session: into source 0 when viewed as recorded (first
// source), into its camera's source otherwise.
void LoadBehaviourVideo(CMainFrame& frame, bool firstSource)
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Trial* s = CurrentSession();
    const CTrackModeController* run = GetTrackModeController();
    if (!s)
        return;
    if (run && run->AreAllActiveSourcesRecording())
        frame.OnFileStop();
    const std::string path = StoredFilePath(list.GetCurrentExperimentFolder(), s->m_videoFile);
    const int c = firstSource ? 0 : s->m_cameraIndex;
    if (s->m_videoFile.empty()) {
        Warn(__LINE__, "No video file has been created for selected session.");
        return;
    }
    if (!FileExists(path)) {
        Warn(__LINE__, "File " + (path.empty() ? s->m_videoFile : path) + " not found.");
        return;
    }
    if (!firstSource && !IsFileSourceActive(c)) {
        Warn(__LINE__, "Video source " + std::to_string(c + 1) + " is not active. Please activate it first.");
        return;
    }
    frame.GetVideoState().playbackTimer.Stop();
    frame.CloseFileOfSource(c);
    const bool opened = frame.ReopenVideoFileForView(c, path);
    if (opened && !firstSource && !CheckOpenedVideoCompatibility(frame, c))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(c);
    if (!p || !p->IsVideoFileOpen())
        return;
    LogOpened(frame, __LINE__, path, c);
    // The source plays this session: its calibration edits and the exports go to it.
    p->SetTrialIndex(list.GetCurrentSessionIndex());
    if (CVideoEditView* view = GetVideoEditView())
        view->UpdateControls();
    if (firstSource)
        frame.OnSourceVideoOpened(c);
    else
        frame.OnSessionVideoOpened(c);
}

// A photometry video of the current session into view s with its photometry data file; s on
// success, -1 otherwise.
int LoadPhotometryVideo(CMainFrame& frame, int s, const std::string& folder, const std::string& video,
                        const std::string& data)
{
    QVX_ExperimentList& list = MainExperimentList();
    if (video.empty()) {
        const char* nm = s == View465Index() ? "465" : s == View560Index() ? "560" : "410";
        Warn(__LINE__, std::string(nm) +
             "nm photometry video: file name has not been found in the database or the video file has not been "
             "recorded for selected session.");
        return -1;
    }
    const std::string path = StoredFilePath(folder, video);
    if (!FileExists(path)) {
        Warn(__LINE__, "Photometry file " + (path.empty() ? video : path) + " not found.");
        return -1;
    }
    if (!IsFileSourceActive(s)) {
        Warn(__LINE__, "Video source " + std::to_string(s + 1) + " is not active. Please activate it first.");
        return -1;
    }
    frame.GetVideoState().playbackTimer.Stop();
    frame.CloseFileOfSource(s);
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    if (!p)
        return -1;
    if (!frame.ReopenVideoFileForView(s, path) || !p->IsVideoFileOpen()) {
        char text[2048];
        std::snprintf(text, sizeof text, "C815 Cannot load video file for %s. File \"%s\" seems to be corrupted.",
                      GetSourceDisplayName(s).c_str(), path.c_str());
        Warn(__LINE__, text);
        return -1;
    }
    LogOpened(frame, __LINE__, path, s);
    p->SetTrialIndex(list.GetCurrentSessionIndex());
    if (list.GetSessionMode() != QVX_ExperimentList::kViewAsRecorded)
        frame.OnSessionVideoOpened(s);
    else
        frame.OnSourceVideoOpened(s);
    {
        QVX_ProcessorLock lock(*p);
        p->OpenPhotometryDataFile(StoredFilePath(folder, data));
        // The session's fiber windows were loaded with its settings: the function starts over
        // with them (ResetPhotometryFunction would put the defaults back).
        p->RefreshPhotometryArena();
    }
    UpdateFilePlayTime(frame.GetFilePlayback());
    ForEachGraphOf(s, [&](CPhotoGraphView& view) {
        view.ResetPlot();
        view.ResetYRange(false);
        if (!list.IsViewingAsRecorded())
            view.LoadRecordedSeries();
        view.InvalidateGraph(true);
    });
    return s;
}

void LoadSessionVideos(CMainFrame& frame)
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Trial* s = CurrentSession();
    if (!s)
        return;
    LoadBehaviourVideo(frame, list.IsViewingAsRecorded());
    const CVantorEdition& ed = FrameEdition();
    if (!ed.IsThreeWavelengthPhotometry() && !ed.IsTwoWavelengthPhotometry())
        return;
    if (const CTrackModeController* run = GetTrackModeController(); run && run->AreAllActiveSourcesRecording())
        frame.OnFileStop();
    const std::string folder = list.GetCurrentExperimentFolder();
    if (s->m_view465 > 0)
        LoadPhotometryVideo(frame, s->m_view465, folder, s->m_video465File, s->m_photo465File);
    if (s->m_view410 > 0)
        LoadPhotometryVideo(frame, s->m_view410, folder, s->m_video410File, s->m_photo410File);
    if (ed.IsThreeWavelengthPhotometry() && s->m_view560 > 0)
        LoadPhotometryVideo(frame, s->m_view560, folder, s->m_video560File, s->m_photo560File);
}

// After a session viewed as recorded was opened: the panes refreshed, playback stopped at the
// first frame, the playback timer's pace taken from the files and started.
void RefreshAfterSessionOpened(CMainFrame& frame)
{
    frame.OnFilePause();
    frame.OnFileStop();
    frame.SeekAndProcessFileSources(0);
    bool any = false;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && p->IsFileSource() && p->IsVideoFileOpen())
            any = true;
    if (any)
        frame.RestartPlaybackTimer();
    frame.RefreshPanesAfterSettings();
}

// The whole-body tracker of the session's camera source takes the background image that the
// master overlay keeps beside the session's scene file ("<scene>.ktbg"): the tracking restarts
// with it, and without it the tracker stops using a background.
void LoadSessionBackgroundImage(const QVX_ExperimentList& list, const QVX_Trial& s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(s.m_cameraIndex);
    if (!FrameEdition().HasEditionFlagB() || !p || !list.GetCurrentExperiment() || s.m_sceneFile.size() < 4)
        return;
    QVX_ProcessorLock hold(*p);
    if (p->GetTrackingMode() != 1 || !p->IsTrackerSetUp())
        return;
    const std::string path = JoinPath(list.GetCurrentExperimentFolder(), "Overlays", "0",
                                      s.m_sceneFile.substr(0, s.m_sceneFile.size() - 4) + "ktbg");
    const bool loaded = p->LoadBackgroundImage(path);
    p->SaveBodyTrackerImages();
    if (loaded)
        p->ResetTracking(IsVideoPaneOpen(s.m_cameraIndex));
    p->SetTrackerSetUp(loaded);
    if (!loaded)
        p->SetBackgroundUse(0);
}

void OpenSessionForAnalysis(CMainFrame& frame, int n)
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || n < 0 || n >= static_cast<int>(e->m_sessions.size()))
        return;
    const QVX_Trial& s = *e->m_sessions[static_cast<std::size_t>(n)];
    const QVX_SessionSources sources = frame.MakeSessionSources();
    LoadSessionOverlayData(list, n, sources);
    LoadSessionBackgroundImage(list, s);
    LoadSessionInputEvents(list, n, recside::IsTriggerBoxOpen());
    if (IsInputEventPaneOpen())
        InputEventWndPtr->BuildGrid();
    const CVantorEdition& ed = FrameEdition();
    if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()) {
        struct Wavelength {
            int view, index;
            bool stored;
        };
        const Wavelength all[] = {{View465Index(), s.m_view465, e->IsVersionAtLeast_4_1_4()},
                                  {View410Index(), s.m_view410, e->IsVersionAtLeast_4_1_5()},
                                  {View560Index(), s.m_view560, ed.IsThreeWavelengthPhotometry() && e->IsVersionAtLeast_4_1_5()}};
        bool zones = false;
        for (const Wavelength& w : all) {
            if (w.view < 0 || (w.view == View560Index() && !ed.IsThreeWavelengthPhotometry()))
                continue;
            if (w.stored && w.index >= 1 && w.index <= 7 && IsPhotometrySource(w.index))
                zones = true;
            else
                ResetSourcePhotometryGraphs(w.view);
        }
        if (zones)
            ReadSessionPhotometryZones(list, n, sources);
    }
    if (e->IsVersionAtLeast_4_1_2()) {
        const bool was = list.IsRefreshingPanes();
        list.SetRefreshingPanes(true);
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, s.m_cameraIndex); IsPaneWndOpen(w))
            w->UpdateCalibrationItems();
        list.SetRefreshingPanes(was);
    }
    LoadSessionVideos(frame);
    frame.OnFilePause();
    frame.SeekAndProcessFileSources(0);
    // The Scene panes show the session's scene: its zones, the geometry texts of its shapes and
    // the pixel counts of its fibers, not the previous session's. They are built once the
    // session's files are open (opening a fiber video starts its fibers over), and the fibers'
    // pixels are counted now rather than when the frame thread next gets to them.
    PaneRefreshGuard guard;
    for (int v = 0; v < kMaxVideoSources; ++v) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(v); p && p->IsPhotometryView() && p->IsVideoFileOpen())
            p->CountFiberMaskPixels();
        if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, v); IsPaneWndOpen(w)) {
            w->Refresh();
            w->UpdateAllShapeTexts();
            w->UpdateFiberPixelCounts();
        }
    }
}

void OpenRecordedSession(CMainFrame& frame, int n)
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    const CVantorEdition& ed = FrameEdition();
    const bool wavelengths = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
    const int mode = list.GetSessionMode();
    if (TheVideoConfig().IsFiles()) {
        if (wavelengths || mode == QVX_ExperimentList::kViewAsRecorded) {
            frame.OnCloseAllVideoFiles();
        } else if (mode == QVX_ExperimentList::kAnalyze && e && n >= 0 && n < static_cast<int>(e->m_sessions.size())) {
            const QVX_Trial& s = *e->m_sessions[static_cast<std::size_t>(n)];
            for (int v : {static_cast<int>(s.m_cameraIndex), s.m_view465, s.m_view410, s.m_view560})
                if (v >= 0 && v < kMaxVideoSources)
                    frame.CloseFileOfSource(v);
        }
        if (mode == QVX_ExperimentList::kViewAsRecorded && e && n >= 0 && n < static_cast<int>(e->m_sessions.size())) {
            const QVX_Trial& s = *e->m_sessions[static_cast<std::size_t>(n)];
            frame.OnFileStop();
            frame.GetVideoState().playbackTimer.Stop();
            const int photometry[] = {s.m_view465, s.m_view410, s.m_view560};
            for (int v = 0; v < kMaxVideoSources; ++v)
                frame.ResetSourceForSessionView(v);
            LoadSessionVideos(frame);
            OpenSessionInputEventData(list, n);
            frame.DisablePropertyPanes();
            for (int v : photometry)
                if (QVX_SourceProcessor* p = v >= 0 ? GetSourceProcessor(v) : nullptr; p && p->IsVideoFileOpen())
                    SetUpSourcePhotometryGraphs(v);
            RefreshAfterSessionOpened(frame);
        } else if (mode == QVX_ExperimentList::kAnalyze) {
            OpenSessionForAnalysis(frame, n);
        }
    } else if (wavelengths) {
        for (int v = 1; v <= (ed.IsThreeWavelengthPhotometry() ? 3 : 2); ++v)
            ForEachGraphOf(v, [](CPhotoGraphView& view) { view.InvalidateGraph(true); });
    }
    if (IsSingleTrackPaneOpen())
        GetSingleTrackView()->InvalidateView();
}

// The group-track view reloads the current session's zones; the current overlay keeps the
// included sessions.
void ReloadGroupTrackAndSaveOverlay(CMainFrame& frame)
{
    QVX_ExperimentList& list = MainExperimentList();
    if (IsGroupTrackPaneOpen()) {
        LoadSessionZones(list, list.GetCurrentSessionIndex(), frame.MakeSessionSources());
        LayoutOpenGroupTrackView();
    }
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (e && e->IsVersionAtLeast_4_1_3())
        frame.SaveOverlayIncludedSessions();
    else if (e)
        frame.SaveOverlaySettings();
}

class CMainFrameSessionsHost : public ISessionsPaneHost {
public:
    explicit CMainFrameSessionsHost(CMainFrame& frame) : m_frame(frame) {}
    CMainFrame& Frame() const { return m_frame; }

    bool IsFilesConfiguration() const override { return TheVideoConfig().IsFiles(); }
    bool IsCamerasConfiguration() const override { return TheVideoConfig().IsCameras(); }
    bool IsFilePlaybackRunning() const override { return ::IsFilePlaybackRunning(m_frame.GetFilePlayback()); }
    bool AreSourcesReady() const override { return GetSourceProcessor(0) && GetTrackModeController(); }
    bool IsArmed() const override
    {
        const CTrackModeController* run = GetTrackModeController();
        return run && run->IsArmed();
    }
    bool AreAllActiveSourcesRecording() const override
    {
        const CTrackModeController* run = GetTrackModeController();
        return run && run->AreAllActiveSourcesRecording();
    }
    bool AreAllLiveSourcesRecordStarted() const override
    {
        const CTrackModeController* run = GetTrackModeController();
        return run && run->AreAllLiveSourcesRecordStarted();
    }
    bool IsWizardRunning() const override { return m_frame.FindPane(PaneId::Wizard) != nullptr; }
    // Set at the first activation in the Cameras configuration of the camera-linked editions.
    bool IsCameraLinkSet() const override
    {
        return TheVideoConfig().IsCameras() && FrameEdition().HasEditionFlagDFIOrJ();
    }
    bool IsLedTestModeOn() const override
    {
        const CTrackModeController* run = GetTrackModeController();
        return run && run->GetEnvironment() && run->GetEnvironment()->IsLedTestModeOn();
    }
    int GetTrackingMode() const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(0);
        return p ? p->GetTrackingMode() : 0;
    }
    bool HasTrackingCoordinates() const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(0);
        const CTrackModeController* run = GetTrackModeController();
        if (!p || !run || run->GetMode() == CTrackModeController::kModeNone)
            return false;
        if (run->IsMode(CTrackModeController::kModeLeds))
            return p->CountActiveLeds() > 0;
        if (run->IsMarkerMode())
            return p->CountActiveMarkers() > 0;
        return true;
    }
    bool IsBehaviourVideoOpen() const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(0);
        return p && p->IsVideoFileOpen();
    }

    void OpenSession(int n) override { OpenRecordedSession(m_frame, n); }
    void LoadSessionVideos() override { ::LoadSessionVideos(m_frame); }
    // The single track pane shown and focused; an open view takes source 0's frame geometry
    // now (the frame size may have changed since the pane was made) and repaints.
    void ShowSingleTrackView() override
    {
        if (CNorvPane* pane = m_frame.FindPane(PaneId::SingleTrack)) {
            m_frame.ShowPane(pane);
            if (CSingleTrackView* view = IsSingleTrackPaneOpen() ? GetSingleTrackView() : nullptr) {
                const TrackPaneGeometry g = GetTrackPaneGeometry();
                view->SetImageGeometry(g.bufferSize, g.width, g.height);
                view->InvalidateView();
            }
        } else {
            m_frame.PresentPane(kSingleTrackPaneId);
        }
        m_frame.LogPresentation("mainfrm", __LINE__, "C228", "Single track  view presented",
                                "Single track view presented");
    }
    void CloseAllVideoFiles() override { m_frame.OnCloseAllVideoFiles(); }
    void StopFilePlayback() override { m_frame.OnFileStop(); }

    void AfterSessionDeleted(bool noSessionLeft) override
    {
        QVX_ExperimentList& list = MainExperimentList();
        if (noSessionLeft) {
            for (int i = 0; i < m_frame.GetVideoState().sourceCount && i < kMaxVideoSources; ++i)
                if (CVideoView* view = GetVideoView(i))
                    view->ResetSelection();
            if (TheVideoConfig().IsFiles())
                for (int i = 1; i < kMaxVideoSources; ++i)
                    if (IsPhotometrySource(i))
                        ForEachGraphOf(i, [](CPhotoGraphView& view) { view.ResetGraph(true, true, true); });
        }
        list.ResetAnalysisInterval();
        GlobalAnalElemList().Clear();
        if (IsAnalParamPaneOpen())
            AnalParamWndPtr->RefreshGrid();
        ReloadGroupTrackAndSaveOverlay(m_frame);
        if (IsSingleTrackPaneOpen()) {
            GetSingleTrackView()->FreeImage();
            GetSingleTrackView()->InvalidateView();
        }
    }
    void OnIncludedSessionsChanged() override { ReloadGroupTrackAndSaveOverlay(m_frame); }

    void StartTrackExport(const std::string& path) override
    {
        // The export writes where the user chose, with "/" between the parts of the path.
        m_frame.GetExperState().trackPath = NativePath(path);
        m_frame.StartTrackExportJob();
    }
    void StartPhotometryExport(const std::string& path, bool perWavelength, bool withTrack) override
    {
        PreparePhotometryFiles();
        MainFrameExperState& s = m_frame.GetExperState();
        s.photometryPath = NativePath(path);
        s.photometryOption1 = perWavelength ? 1 : 0;
        s.photometryOption2 = withTrack ? 1 : 0;
        m_frame.StartPhotometryExportJob();
    }
    void RunRecordedEventsExport(const std::array<int, 8>& sessionSources, const std::string& resultsFolder,
                                 const std::string& baseName) override
    {
        m_frame.RunRecordedEventsExport(sessionSources, NativePath(resultsFolder), NativePath(baseName));
    }

    ~CMainFrameSessionsHost() override { m_frame.GetExperState().sessionPhotometryFile = nullptr; }

private:
    // The export job reads the current session's photometry data files: each wavelength view's
    // file opened here for the job (the processors keep their own for playback), and the job
    // environment of the list names them. Called only while no job runs.
    void PreparePhotometryFiles()
    {
        QVX_ExperimentList& list = MainExperimentList();
        for (auto& f : m_files)
            f.reset();
        if (const QVX_Trial* s = CurrentSession()) {
            const std::string folder = list.GetCurrentExperimentFolder();
            const std::pair<int, const std::string*> wavelengths[] = {
                {s->m_view465, &s->m_photo465File}, {s->m_view410, &s->m_photo410File}, {s->m_view560, &s->m_photo560File}};
            for (const auto& [view, name] : wavelengths) {
                if (view < 0 || view >= kMaxVideoSources || name->empty())
                    continue;
                auto file = std::make_unique<QVX_PhotometryDataFile>();
                const QVX_SourceProcessor* p = GetSourceProcessor(view);
                if (file->Open(StoredFilePath(folder, *name), p ? std::max(1, p->GetFiberCount()) : 1))
                    m_files[static_cast<std::size_t>(view)] = std::move(file);
            }
        }
        // The frame's job environment (installed by the job's start) reads them through this.
        m_frame.GetExperState().sessionPhotometryFile = [this](int view) -> QVX_PhotometryDataFile* {
            return view >= 0 && view < kMaxVideoSources ? m_files[static_cast<std::size_t>(view)].get() : nullptr;
        };
    }

    CMainFrame& m_frame;
    std::array<std::unique_ptr<QVX_PhotometryDataFile>, kMaxVideoSources> m_files;
};

std::unique_ptr<CMainFrameSessionsHost> g_host;

}  // namespace

void CMainFrame::ResetSourceForSessionView(int n)
{
    QVX_SourceProcessor* p = GetSourceProcessor(n);
    if (!p)
        return;
    // Marked closing: the source processes no frame until it is reset. A settings load that
    // marked it already keeps its mark.
    const bool marked = IsSourceLoading(n);
    if (!marked) {
        QVX_ProcessorLock lock(*p);
        SetSourceLoading(n, true);
    }
    // The timer is stopped with no processor lock held: stopping waits for a running tick, and a
    // tick takes the processor locks of the file sources.
    GetVideoState().playbackTimer.Stop();
    // Sessions are viewed in the Files configuration, where no source takes camera frames: a
    // file still open is closed, which empties the Source pane's file items, clears the view's
    // tiles and ends a recording from the files. The view's frame size follows the session's
    // file when that file is opened (AdaptSourceToOpenedFile).
    if (p->IsFileSource() && p->IsVideoFileOpen())
        CloseFileForView(n);
    if (!marked) {
        QVX_ProcessorLock lock(*p);
        SetSourceLoading(n, false);
    }
}

void InstallMainFrameSessionsHost(CMainFrame& frame)
{
    g_host = std::make_unique<CMainFrameSessionsHost>(frame);
    SetSessionsPaneHost(g_host.get());
}

void UninstallMainFrameSessionsHost(CMainFrame& frame)
{
    if (g_host && &g_host->Frame() == &frame) {
        // A running export reads the files the host opened for it.
        frame.GetExperState().CancelAndJoinJobs(MainExperimentList());
        SetSessionsPaneHost(nullptr);
        g_host.reset();
    }
}
