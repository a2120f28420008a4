// File playback in the Files configuration: the playback state and its rules, the play, pause,
// stop and record-from-files commands with their update handlers, seeking, the end of the files
// (with repeat), the restarts after a file or session change and the playback tick.
//
// Every command runs on the user-interface thread. The tick runs on the media timer's thread
// under the timer's lock: it only reads and writes the atomic playback values and the source
// set's tick-side state, and hands everything that touches windows to the user-interface thread
// with WM_FILE_PLAYBACK_POSITION.
#include "vantor3/mainframe/mainfrm_fileplay.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

// ---- the state and its rules --------------------------------------------------------------------

bool IsFilePlayedToEnd(const FilePlaybackGlobals& playback, int view, const CVideoSourceSet* sources)
{
    if (view < 0 || view >= kMaxVideoSources || !playback.atEnd[static_cast<std::size_t>(view)])
        return false;
    const QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p || !p->IsVideoFileOpen())
        return false;
    return !sources || sources->GetNextFrame(view) >= p->GetFileFrameCount();
}

void UpdateFilePlayTime(FilePlaybackGlobals& playback)
{
    playback.playTime = playback.currentFrame.load() / 20.0 + playback.playTimeBase.load();
}

UINT FilePlaybackPeriodFor(double framesPerSecond)
{
    if (framesPerSecond >= 1.0 && framesPerSecond < 21.0)
        return static_cast<UINT>(1000.0 / framesPerSecond);
    return 50u;
}

double FilePlaybackRateFor(double fileRate, int speed)
{
    if (speed == 5)
        return 200.0;
    if (speed >= 1 && speed <= 4)
        return fileRate * static_cast<double>(1 << speed);
    return fileRate;
}

namespace {

// The first reason that keeps a file command greyed: no view on, a view without its file, the
// files playing or recording.
std::string FileSourcesReason(const FileCommandInputs& in)
{
    if (!in.hasSources || !in.allOpen)
        return in.missingFiles.empty() ? std::string("open a video file first") : in.missingFiles;
    if (IsFilePlaybackAdvancing(in.state))
        return in.state == kFilePlaybackRecording ? "the files are being recorded" : "the files are playing";
    return {};
}

void Explain(FileCommandState& s, std::string why)
{
    if (s.shown && !s.enabled)
        s.reason = std::move(why);
}

} // namespace

FileCommandState FilePlayCommandState(const FileCommandInputs& in)
{
    FileCommandState s;
    s.shown = in.files && (in.workflow || in.state == kFilePlaybackStopped || in.state == kFilePlaybackPaused);
    s.enabled = s.shown && in.hasSources && in.allOpen && !IsFilePlaybackAdvancing(in.state);
    Explain(s, FileSourcesReason(in));
    return s;
}

FileCommandState FilePauseCommandState(const FileCommandInputs& in)
{
    FileCommandState s;
    s.shown = in.files && !in.workflow && IsFilePlaybackAdvancing(in.state);
    s.enabled = s.shown && in.hasSources && in.allOpen && in.state == kFilePlaybackPlaying;
    Explain(s, in.state == kFilePlaybackRecording ? std::string("a recording from files is not paused") : FileSourcesReason(in));
    return s;
}

FileCommandState FileRecordCommandState(const FileCommandInputs& in)
{
    FileCommandState s;
    s.shown = in.files;
    s.enabled = s.shown && in.hasSources && in.allOpen && !IsFilePlaybackAdvancing(in.state) && in.reasonableObjects;
    if (in.workflow && (!in.experimentCurrent || in.viewingOrAnalyzing))
        s.enabled = false;
    std::string why = FileSourcesReason(in);
    if (why.empty() && !in.reasonableObjects)
        why = in.objectsTooLarge.empty() ? std::string(recside::kObjectsTooLargeReason) : in.objectsTooLarge;
    if (why.empty() && in.workflow && !in.experimentCurrent)
        why = "add or select an experiment in the Experiments pane first";
    if (why.empty() && in.workflow && in.viewingOrAnalyzing)
        why = "recorded sessions are shown: choose new data in the toolbar's \"Existing or New Data\" combo first";
    Explain(s, why);
    return s;
}

FileCommandState FileStopCommandState(const FileCommandInputs& in)
{
    FileCommandState s;
    s.shown = in.files;
    s.enabled = s.shown && in.hasSources && in.allOpen;
    const bool idle = in.workflow ? (in.state == kFilePlaybackStopped || in.state == kFilePlaybackPaused)
                                  : in.state == kFilePlaybackStopped;
    if (idle)
        s.enabled = false;
    std::string why = in.hasSources && in.allOpen ? std::string() : FileSourcesReason(in);
    if (why.empty() && idle)
        why = "the files are not playing or recording";
    Explain(s, why);
    return s;
}

// ---- source queries ---------------------------------------------------------------------------------

namespace {

bool Workflow() { return recside::Workflow(); }

bool FileFlag(int i) { return TheVideoConfig().fileOn[static_cast<std::size_t>(i)]; }

// The source of slot i when its file flag is set and its video file open.
QVX_SourceProcessor* OpenFileSource(int i)
{
    if (!FileFlag(i))
        return nullptr;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p && p->IsVideoFileOpen() ? p : nullptr;
}

bool HasFileSources()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (FileFlag(i))
            return true;
    return false;
}

// Some active file source has a file open that is not one of the system's own recordings.
bool IsAnyOpenFileSourceUnready()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i); p && !p->IsOwnRecordingOpen())
            return true;
    return false;
}

bool IsAnyOpenFileAtEnd(const FilePlaybackGlobals& playback, const CVideoSourceSet* sources)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (OpenFileSource(i) && IsFilePlayedToEnd(playback, i, sources))
            return true;
    return false;
}

// In the Files configuration the largest frame count of the active file sources with an open
// file; 0 otherwise.
int GetMaxOpenFileFrameCount()
{
    if (!TheVideoConfig().IsFiles())
        return 0;
    int most = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i))
            most = std::max(most, p->GetFileFrameCount());
    return most;
}

// The frame the video edit view shows: the playback position, or, once some open file is at its
// end, the last frame of the longest open file (of the only one, with one active file source).
int EditViewPosition(int playbackFrame, const FilePlaybackGlobals& playback, const CVideoSourceSet* sources)
{
    if (!IsAnyOpenFileAtEnd(playback, sources))
        return playbackFrame;
    int active = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        active += FileFlag(i) ? 1 : 0;
    int position = 0;
    if (active <= 1) {
        const int first = GetFirstOpenFileSource();
        QVX_SourceProcessor* p = first >= 0 ? GetSourceProcessor(first) : nullptr;
        if (!p)
            return -1;
        position = p->GetFileFrameCount();
    } else {
        position = GetMaxOpenFileFrameCount();
    }
    return position != 0 ? position - 1 : 0;
}

// Every source takes the play state of the files (the global playback state's values).
void SetSourcesPlayState(int state)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetPlayState(state);
}

void ClearEndMarkers(FilePlaybackGlobals& playback)
{
    for (auto& e : playback.atEnd)
        e = false;
}

// The playback rate of the open files: the highest frame rate of the open file sources (all
// of them when they share one rate). The frame numbers of the playback position are those of
// the first file of that rate.
double OpenFilesRate()
{
    double rate = 0.0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i))
            rate = std::max(rate, p->GetFileFrameRate());
    return rate;
}

// The open files differ in their frame rates (a session's fiber videos beside its behaviour
// video): they play by their recorded times, not frame by frame.
bool OpenFilesDifferInRate()
{
    double first = -1.0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i)) {
            const double rate = p->GetFileFrameRate();
            if (first < 0.0)
                first = rate;
            else if (std::fabs(rate - first) > 1e-6)
                return true;
        }
    return false;
}

// The file whose frame numbers the playback position counts: the first open file source of the
// highest rate; -1 without one.
int PositionReferenceSource()
{
    const double rate = OpenFilesRate();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i); p && p->GetFileFrameRate() >= rate)
            return i;
    return -1;
}

// The frame of source i's file at the instant of playback position `frame`: the same frame for
// files of one rate, otherwise the frame recorded at the time of the reference file's frame.
// Held within the file.
int FileFrameAtPosition(int i, int frame)
{
    QVX_SourceProcessor* p = OpenFileSource(i);
    if (!p)
        return std::max(0, frame);
    const int last = std::max(0, p->GetFileFrameCount() - 1);
    if (!OpenFilesDifferInRate())
        return std::clamp(frame, 0, last);
    const int reference = PositionReferenceSource();
    QVX_SourceProcessor* r = reference >= 0 ? GetSourceProcessor(reference) : nullptr;
    if (!r || reference == i)
        return std::clamp(frame, 0, last);
    const double t = r->GetFileFrameTime(std::clamp(frame, 0, std::max(0, r->GetFileFrameCount() - 1)));
    return std::clamp(p->GetFileFrameIndexAt(t), 0, last);
}

void ShowFrameIn3DView(int frame)
{
    if (CGLView* view = GetGLView(); view && view->GetSafeHwnd())
        view->ShowFrame(static_cast<unsigned>(std::max(0, frame)));
}

// The event states of every source and of the global combinations start again.
void ResetEventStatesOfAllSources()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            p->ResetAllEventStates(false);
        }
    ResetGlobalCombStates(true);
}

// The video edit view's face and enabling after a command.
void ShowPlayingFace(bool playing)
{
    CVideoEditView* view = GetVideoEditView();
    if (!view)
        return;
    view->UpdateControls();
    if (!playing)
        view->SetPlayFace(videoedit::PlayFace::Play);
    else
        view->SetPlayFace(Workflow() ? videoedit::PlayFace::Stop : videoedit::PlayFace::Pause);
}

void EnableVideoEditControls(bool on)
{
    if (CVideoEditView* view = GetVideoEditView()) {
        if (IsAnyOpenFileSourceUnready())
            view->EnableForFileEnd(on);
        else
            view->EnableControls(on);
    }
}

// Stops the playback timer for the lifetime of the scope and starts it again when it ran.
class PausedPlaybackTimer {
public:
    explicit PausedPlaybackTimer(CMediaTimer& timer) : m_timer(timer), m_running(timer.IsRunning()) { m_timer.Stop(); }
    ~PausedPlaybackTimer()
    {
        if (m_running)
            m_timer.Start();
    }
    PausedPlaybackTimer(const PausedPlaybackTimer&) = delete;
    PausedPlaybackTimer& operator=(const PausedPlaybackTimer&) = delete;

private:
    CMediaTimer& m_timer;
    bool m_running;
};

} // namespace

// ---- commands ---------------------------------------------------------------------------------------------

bool CMainFrame::OnFilePlayCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const bool run = code == ui::CmdCode::Execute;
    const bool update = code == ui::CmdCode::Update && cmdUI;
    switch (id) {
    case ID_FILE_RECORD:
        if (run) OnFileRecord(); else if (update) OnUpdateFileRecord(cmdUI);
        return true;
    case ID_FILE_PLAYBACK:
    case ID_VIDEOEDIT_PLAY:
        if (run) OnFilePlay(); else if (update) OnUpdateFilePlay(cmdUI);
        return true;
    case ID_FILE_PAUSE:
        if (run) OnFilePause(); else if (update) OnUpdateFilePause(cmdUI);
        return true;
    case ID_FILE_STOP:
        if (run) OnFileStop(); else if (update) OnUpdateFileStop(cmdUI);
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnFilePlay()
{
    if (!TheVideoConfig().IsFiles())
        return;
    FilePlaybackGlobals& g = GetFilePlayback();
    if (!recside::AreAllFileSourcesOpen()) {
        std::string views = recside::MissingVideoFilesReason();
        if (!views.empty())
            views[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(views[0])));
        ShowWarning("Cannot play until video files are loaded for all active sources.\n" + views + ".");
        return;
    }
    if (g.state == kFilePlaybackPlaying) {
        // Play while playing pauses.
        OnFilePause();
        if (!IsAnyOpenFileSourceUnready())
            SeekFileSources(g.currentFrame + 1);
        ShowPlayingFace(false);
        return;
    }
    if (g.state == kFilePlaybackRecording)
        return;
    // Playing from the first or the last frame starts the events' evaluation again, with the
    // statistics rows of the sources' events.
    bool eventsReset = false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = OpenFileSource(i);
        if (!p || (p->GetFileFrameCount() - 1 != g.currentFrame && g.currentFrame != 0))
            continue;
        if (!eventsReset)
            ResetEventStatesOfAllSources();
        eventsReset = true;
        if (IsEventStatPaneOpen()) {
            EventStatViewPtr->AddEventRows(i, 0);
            EventStatViewPtr->AddEventRows(i, 3);
            EventStatViewPtr->AddEventRows(-1, 1);
        }
    }
    StartFilePlayback();
    if (g.state == kFilePlaybackPlaying)
        ShowPlayingFace(true);
}

void CMainFrame::StartFilePlayback()
{
    MainFrameVideoState& v = GetVideoState();
    FilePlaybackGlobals& g = GetFilePlayback();
    v.playbackTimer.Stop();
    if (IsAnyOpenFileAtEnd(GetFilePlayback(), v.sources.get())) {
        ShowWarning("C161 End of File. Can not start playing");
        return;
    }
    LogVideo(__LINE__, "C118", "Play file started");  // the capture log's line too
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = OpenFileSource(i);
        if (!p || !v.sources)
            continue;
        // A file played to its end starts again from its first frame.
        if (v.sources->GetNextFrame(i) >= p->GetFileFrameCount()) {
            v.sources->SeekFile(i, 0);
            g.atEnd[static_cast<std::size_t>(i)] = false;
            g.currentFrame = 0;
            if (CVideoEditView* view = GetVideoEditView())
                view->SetPosition(0);
        }
    }
    ApplyStoredDataDisplay();
    SetSourcesPlayState(kFilePlaybackPlaying);
    g.state = kFilePlaybackPlaying;
    if (CVideoEditView* view = GetVideoEditView())
        view->UpdatePlayButton();
    // The session mode cannot change while the files play: its combo shows it.
    UpdateExperimentCombos();
    RestartPlaybackTimer();
}

void CMainFrame::OnFilePause()
{
    FilePlaybackGlobals& g = GetFilePlayback();
    SetSourcesPlayState(kFilePlaybackPaused);
    g.state = kFilePlaybackPaused;
    UpdateExperimentCombos();
    if (IsAnyOpenFileSourceUnready())
        return;
    if (TheVideoConfig().IsFiles())
        SeekAndProcessFileSources(g.currentFrame);
}

void CMainFrame::OnFileStop()
{
    CTrackModeController* run = GetTrackModeController();
    FilePlaybackGlobals& g = GetFilePlayback();
    if (run && run->AreAllActiveSourcesRecording() && TheVideoConfig().IsFiles()) {
        EndRecordingAllSources();
    }
    SetSourcesPlayState(kFilePlaybackStopped);
    g.state = kFilePlaybackStopped;
    UpdateExperimentCombos();
    ClearEndMarkers(GetFilePlayback());
    SeekAndProcessFileSources(g.currentFrame);
    if (IsVideoEditViewOpen()) {
        EnableVideoEditControls(true);
        ShowPlayingFace(false);
    }
}

void CMainFrame::OnFileRecord()
{
    MainFrameVideoState& v = GetVideoState();
    if (IsArenaDefinitionOpen()) {
        ShowWarning("C905 Can not start recording before arena definition is finished");
        return;
    }
    if (CNorvPane* wizard = FindPane(32823); wizard && wizard->GetClientWidget()) {
        ShowWarning("C915 Can not start recording until Wizard is exited.");
        return;
    }
    if (IsAnyOpenFileAtEnd(GetFilePlayback(), v.sources.get())) {
        ShowWarning("C160 End of File. Can not start recording");
        return;
    }
    const bool wasRunning = v.playbackTimer.IsRunning();
    v.playbackTimer.Stop();
    auto giveUp = [&] {
        if (wasRunning)
            v.playbackTimer.Start();
    };
    if (!Workflow()) {
        bool anyOutput = false;
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (FileFlag(i) && (IsSourceAviOutputOn(i) || IsSourceDvtOutputOn(i)))
                anyOutput = true;
        if (!anyOutput) {
            ShowWarning("Can not start recording, since no AVI and DVT files are selected to record.");
            giveUp();
            return;
        }
    } else {
        QVX_ExperimentList& list = MainExperimentList();
        if (list.GetCurrentExperimentIndex() < 0) {
            giveUp();
            return;
        }
        QVX_Experiment* e = list.GetCurrentExperiment();
        if (list.GetCurrentOverlayIndex() > 0 && e && !e->m_sessions.empty() && e->HasRecordedSessions()) {
            ShowWarning("Mirevaler will only be able to start recording with an original overlay. Please load an "
                        "original overlay using Restore original overlay button from Experiments View.");
            giveUp();
            return;
        }
        OnSaveSettings();
    }
    PrepareFileSourcesForRecording();
    StartRecordingAllSources(true);
    if (GetRecordingState().namesReady) {
        StartFileRecordingPlayback();
        return;
    }
    // No recording started (a cancelled name): the files stay as they were.
    giveUp();
}

void CMainFrame::OnFileRecordingStopped(int source)
{
    // The files stand still after their recording; the source reads its next frame afresh.
    GetFilePlayback().state = kFilePlaybackStopped;
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        p->SetPlayState(kFilePlaybackStopped);
        p->SetFrameReadFlag(false);
    }
    if (IsVideoEditViewOpen())
        EnableVideoEditControls(true);
}

void CMainFrame::PrepareFileSourcesForRecording()
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* s = GetSource(i);
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!s || !p || !FileFlag(i) || !p->HasSourceType())
            continue;
        QVX_ProcessorLock lock(*p);
        if (p->IsBehaviourView()) {
            switch (p->GetTrackingMode()) {
            case 1:
                p->RetrackBodyOnCurrentFrame();
                break;
            case 2:
                p->RetrackLedsOnCurrentFrame();
                break;
            case 3:
            case 4:
                p->RetrackMarkersOnCurrentFrame();
                break;
            default:
                break;
            }
        } else if (IsPhotometrySource(i)) {
            p->InitPhotometryFunction();
        }
        p->SetPlayState(kFilePlaybackRecording);
    }
}

void CMainFrame::StartFileRecordingPlayback()
{
    EnableVideoEditControls(false);
    ClearEndMarkers(GetFilePlayback());
    // The frame on show, retracked for the recording, is the recording's first frame: each file
    // shows it again before it moves on (the playback timer is stopped here).
    if (CVideoSourceSet* sources = GetVideoState().sources.get())
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (OpenFileSource(i) && sources->GetNextFrame(i) > 0)
                sources->SeekFile(i, sources->GetNextFrame(i) - 1);
    GetFilePlayback().state = kFilePlaybackRecording;
    RestartPlaybackTimer();
}

// ---- seeking ----------------------------------------------------------------------------------------------

void CMainFrame::SeekFileSources(int frame)
{
    MainFrameVideoState& v = GetVideoState();
    if (!TheVideoConfig().IsFiles() || !v.sources)
        return;
    const int first = GetFirstFileSource();
    if (first < 0 || !OpenFileSource(first))
        return;
    frame = std::max(0, frame);
    {
        // The tick's state of the source set changes only while no tick runs.
        PausedPlaybackTimer paused(v.playbackTimer);
        GetFilePlayback().currentFrame = frame;
        UpdateFilePlayTime(GetFilePlayback());
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (OpenFileSource(i)) {
                v.sources->SeekFile(i, FileFrameAtPosition(i, frame));
                GetFilePlayback().atEnd[static_cast<std::size_t>(i)] = false;
            }
    }
    ShowFrameIn3DView(frame);
    if (CVideoEditView* view = GetVideoEditView())
        view->UpdateControls();
}

void CMainFrame::SeekAndProcessFileSources(int frame)
{
    MainFrameVideoState& v = GetVideoState();
    if (!TheVideoConfig().IsFiles() || !v.sources)
        return;
    frame = std::max(0, frame);
    // The frames processed now show the recordings' stored values where the mode says so.
    ApplyStoredDataDisplay();
    bool any = false;
    {
        PausedPlaybackTimer paused(v.playbackTimer);
        for (int i = 0; i < kMaxVideoSources; ++i) {
            QVX_SourceProcessor* p = OpenFileSource(i);
            if (!p)
                continue;
            if (!any)
                GetFilePlayback().currentFrame = frame;
            any = true;
            const int f = FileFrameAtPosition(i, frame);
            p->SetShownFrameIndex(f);
            // The frame shown now is processed again; playback goes on after it.
            p->ProcessCurrentFileFrame();
            v.sources->SeekFile(i, f + 1);
            GetFilePlayback().atEnd[static_cast<std::size_t>(i)] = false;
        }
    }
    if (!any)
        return;
    ShowFrameIn3DView(frame);
    if (CVideoEditView* view = GetVideoEditView())
        view->UpdateControls();
}

// ---- the end of the files ---------------------------------------------------------------------------------

bool CMainFrame::OnFilesEnded()
{
    FilePlaybackGlobals& g = GetFilePlayback();
    const int state = g.state.load();
    if (state != kFilePlaybackPlaying) {
        SetSourcesPlayState(kFilePlaybackStopped);
        g.state = kFilePlaybackStopped;
        g.endNotice = state == kFilePlaybackRecording ? 3 : 1;
        return false;
    }
    if (g.repeat) {
        g.endNotice = 2;
        return true;
    }
    SetSourcesPlayState(kFilePlaybackStopped);
    g.state = kFilePlaybackStopped;
    g.endNotice = 1;
    return false;
}

void CMainFrame::OnFilePlaybackTick(CVideoSourceSet& sources)
{
    FilePlaybackGlobals& g = GetFilePlayback();
    const int state = g.state.load();
    const bool advancing = IsFilePlaybackAdvancing(state);
    // Above 20 frames per second the 50 ms timer moves the files on by rate / 20 frames a tick,
    // so they play in real time; a recording from the files takes every frame. Files of
    // different rates follow one playback time, which each tick moves on by the tick's period
    // at the play speed (a recording from the files by one frame of the fastest file).
    const double played = g.playbackRate.load();
    const double fileRate = OpenFilesRate();
    const double rate = played > 0.0 ? played : fileRate;
    const double framesPerTick = state != kFilePlaybackRecording && rate >= 21.0 ? rate / 20.0 : 1.0;
    double tickSeconds = 0.0;
    const auto now = std::chrono::steady_clock::now();
    if (OpenFilesDifferInRate() && fileRate > 0.0) {
        // The time since the last tick, so that a late or a lost tick of a busy machine does not
        // slow the files down; a stall (a long seek, a dialog) moves them on by four periods at
        // most.
        const double period = FilePlaybackPeriodFor(rate) / 1000.0;
        double elapsed = period;
        if (g.tickClockValid.exchange(true))
            elapsed = std::clamp(std::chrono::duration<double>(now - g.lastTick).count(), 0.0, 4.0 * period);
        tickSeconds = state == kFilePlaybackRecording ? 1.0 / fileRate : elapsed * rate / fileRate;
        if (tickSeconds <= 0.0)
            tickSeconds = 1e-6;
    }
    g.lastTick = now;
    const CVideoSourceSet::PlaybackTickResult r = sources.PlaybackTick(advancing, framesPerTick, tickSeconds);
    if (!advancing)
        return;
    if (r.shownFrame >= 0)
        g.currentFrame = r.shownFrame;
    bool notify = r.shownFrame >= 0;
    if (r.openSources > 0 && r.sourcesAtEnd == r.openSources && g.endNotice.load() == 0) {
        notify = true;
        if (OnFilesEnded()) {
            // Repeat: every file starts again from its first frame at the next tick.
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (OpenFileSource(i))
                    sources.SeekFile(i, 0);
            g.currentFrame = 0;
        } else {
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (OpenFileSource(i))
                    g.atEnd[static_cast<std::size_t>(i)] = true;
        }
    }
    if (notify && !g.noticePending.exchange(true))
        if (!PostMessageA(GetSafeHwnd(), WM_FILE_PLAYBACK_POSITION, 0, 0))
            g.noticePending = false;
}

bool CMainFrame::OnFilePlayMessage(UINT msg, WPARAM, LPARAM, LRESULT& result)
{
    if (msg != WM_FILE_PLAYBACK_POSITION)
        return false;
    result = 0;
    FilePlaybackGlobals& g = GetFilePlayback();
    g.noticePending = false;
    const int ended = g.endNotice.exchange(0);
    const CVantorEdition& ed = recside::Edition();
    const bool wavelengths = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
    if (ended == 2) {
        // Repeat: the drawn tracks go and the evaluation of the events starts again with the
        // files.
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = OpenFileSource(i)) {
                if (IsVideoPaneOpen(i))
                    if (CVideoView* view = GetVideoView(i))
                        view->OnClearTrack();
                QVX_ProcessorLock lock(*p);
                p->ResetAllEventStates(false);
            }
        ResetGlobalCombStates(true);
    } else if (ended == 1 || ended == 3) {
        if (ended == 3) {
            // The files are at their end: the recording from them ends with them. The
            // recorders act on the stop at their next frame, so the frame on show is processed
            // once more (Stop does both).
            OnFileStop();
            ClearEndMarkers(GetFilePlayback());
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (OpenFileSource(i))
                    g.atEnd[static_cast<std::size_t>(i)] = true;
        }
        if (CVideoEditView* view = GetVideoEditView()) {
            view->ShowPlayIcon();
            if (IsAnyOpenFileSourceUnready())
                view->EnableForFileEnd(false);
        }
        if (wavelengths)
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (QVX_SourceProcessor* p = OpenFileSource(i); p && IsPhotometrySource(i)) {
                    QVX_ProcessorLock lock(*p);
                    p->InitPhotometryFunction();
                }
    }
    if (ended == 1 || ended == 3)
        UpdateExperimentCombos();
    if (CVideoEditView* view = GetVideoEditView()) {
        if (const int position = EditViewPosition(g.currentFrame, g, m_video->sources.get()); position >= 0)
            view->SetPosition(position);
        if (ended != 0)
            view->UpdateControls();
    }
    ShowFrameIn3DView(g.currentFrame);
    return true;
}

bool IsFilePlaybackRunning(const FilePlaybackGlobals& playback)
{
    if (!TheVideoConfig().IsFiles() || !IsFilePlaybackAdvancing(playback.state.load()))
        return false;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (OpenFileSource(i))
            return true;
    return false;
}

// ---- restarts ---------------------------------------------------------------------------------------------

void CMainFrame::RestartPlaybackTimer()
{
    MainFrameVideoState& v = GetVideoState();
    v.playbackTimer.Stop();
    // The play speed of the first open file source paces them all (they play in lock-step).
    int speed = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (OpenFileSource(i)) {
            speed = GetRecordOwners().GetFilePlaySpeed(i);
            break;
        }
    const double rate = FilePlaybackRateFor(OpenFilesRate(), speed);
    GetFilePlayback().playbackRate = rate;
    GetFilePlayback().tickClockValid = false;
    v.playbackTimer.SetPeriod(FilePlaybackPeriodFor(rate));
    v.playbackTimer.Start();
}

void CMainFrame::RestartFilePlayback(int source)
{
    if (TheVideoConfig().IsFiles())
        if (QVX_SourceProcessor* p = OpenFileSource(source)) {
            if (p->IsOwnRecordingOpen()) {
                SwitchToDataFromAviMode();
            } else {
                SwitchToRetrackAviMode();
                EnablePropertyPanes();
            }
        }
    OnFileStop();
    bool anyFrames = false;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i); p && p->GetFileFrameCount() > 0)
            anyFrames = true;
    if (anyFrames)
        RestartPlaybackTimer();
}

void CMainFrame::RestartSessionPlayback()
{
    PassDataRootToSources();
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->UpdateItems();
    if (CVideoEditView* view = GetVideoEditView())
        view->UpdateControls();
    ResetEventStatesOfAllSources();
    if (IsEventStatPaneOpen()) {
        EventStatViewPtr->ResetCounters();
        EventStatViewPtr->Rebuild();
    }
    if (GetSafeHwnd()) {
        OnFilePause();
        SeekAndProcessFileSources(0);
    }
    SwitchToDataFromAviMode();
    OnFileStop();
    bool anyFrames = false;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i); p && p->GetFileFrameCount() > 0)
            anyFrames = true;
    if (anyFrames)
        RestartPlaybackTimer();
}

// ---- update handlers ------------------------------------------------------------------------------------

namespace {

FileCommandInputs CurrentFileCommandInputs(const FilePlaybackGlobals& playback)
{
    FileCommandInputs in;
    in.files = TheVideoConfig().IsFiles();
    in.hasSources = HasFileSources();
    in.allOpen = recside::AreAllFileSourcesOpen();
    in.workflow = Workflow();
    in.state = playback.state.load();
    const CTrackModeController* run = GetTrackModeController();
    in.reasonableObjects = !run || run->HasReasonableObjects();
    if (!in.reasonableObjects)
        in.objectsTooLarge = recside::ObjectsTooLargeReason();
    const QVX_ExperimentList& list = MainExperimentList();
    in.experimentCurrent = list.GetCurrentExperimentIndex() >= 0;
    in.viewingOrAnalyzing = list.IsViewingOrAnalyzing();
    if (!in.allOpen)
        in.missingFiles = recside::MissingVideoFilesReason();
    return in;
}

void ApplyCommandState(ui::CCmdUI* cmdUI, const FileCommandState& s)
{
    cmdUI->Show(s.shown ? TRUE : FALSE);
    if (s.shown) {
        cmdUI->Enable(s.enabled ? TRUE : FALSE);
        cmdUI->SetDisabledReason(s.reason);
    }
}

} // namespace

void CMainFrame::OnUpdateFilePlay(ui::CCmdUI* cmdUI) { ApplyCommandState(cmdUI, FilePlayCommandState(CurrentFileCommandInputs(GetFilePlayback()))); }
void CMainFrame::OnUpdateFilePause(ui::CCmdUI* cmdUI) { ApplyCommandState(cmdUI, FilePauseCommandState(CurrentFileCommandInputs(GetFilePlayback()))); }
void CMainFrame::OnUpdateFileRecord(ui::CCmdUI* cmdUI) { ApplyCommandState(cmdUI, FileRecordCommandState(CurrentFileCommandInputs(GetFilePlayback()))); }
void CMainFrame::OnUpdateFileStop(ui::CCmdUI* cmdUI) { ApplyCommandState(cmdUI, FileStopCommandState(CurrentFileCommandInputs(GetFilePlayback()))); }
