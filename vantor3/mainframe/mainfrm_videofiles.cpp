// CMainFrame: the video files of the file sources. A file is opened into its view (the Source
// pane's choice, or a session opened again) with the follow-up of the edition: its stored
// settings applied or its record set taken, its photometry channel checked, the frame rate and
// size adopted and playback restarted; a view's file, a source's file or every file ("Close All
// Video Files", 33499) is closed again.
#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "platform/ui/statusbar.h"

#include <cmath>

#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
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
#include "vantor3/settings/recordapplier.h"

namespace {

const CVantorEdition& Edition() { return CurrentEdition(); }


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

void CMainFrame::TellRecordedSettingsApplied(int i)
{
    // The recording's own settings now stand for its view in place of a settings file the user
    // loaded before: said in the log and on the status line, so the change is not silent.
    const FrameSettingsState& s = GetSettingsState();
    const std::string& loaded = !s.currentTextSettingsFile.empty() ? s.currentTextSettingsFile : s.currentSettingsFile;
    if (loaded.empty())
        return;
    const QVX_SourceProcessor* p = GetSourceProcessor(i);
    const std::string file = p ? p->GetVideoFilePath() : std::string();
    const std::string text = "View " + std::to_string(i + 1) + " uses the settings recorded in " + file +
                             " instead of those loaded from " + loaded;
    LogVideo(__LINE__, nullptr, "%s", text.c_str());
    if (ui::CStatusBar* bar = GetStatusBar())
        bar->SetPaneText(StatusPaneId::StatusText, text);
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
        TellRecordedSettingsApplied(i);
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
