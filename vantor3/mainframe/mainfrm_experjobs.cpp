// The main frame's background jobs: the four exports and the session update. A starter marks the
// job in the main experiment list, shows the progress panes, disables what must not be touched
// and starts the worker; the worker runs one operation of the list, which posts its progress and
// its end to this window; the handlers update the progress pane and restore the panes at the end.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"

#include "platform/ui/statusbar.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/experiments/jobenv.h"
#include "vantor3/experiments/jobthreads.h"
#include "vantor3/experiments/ui/experjobmath.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/analelem.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defanalysis/analrules.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/qvxstatuspanes.h"

#include <QComboBox>

#include <algorithm>
#include <chrono>

#include <pthread.h>

namespace {

DWORD SessionUpdateThread(LPVOID p)
{
    pthread_setname_np(pthread_self(), "session-update");
    if (auto* job = static_cast<SessionUpdateJob*>(p); job && job->list)
        RunSessionUpdate(*job->list, job->sources);
    return 0;
}

}  // namespace

namespace {

// Waits for h at most ms; false when the thread still runs.
bool JoinWithin(HANDLE h, DWORD ms) { return WaitForSingleObject(h, ms) == WAIT_OBJECT_0; }

}  // namespace

bool MainFrameExperState::JoinAll(DWORD boundMs)
{
    // One bound for all the threads together: the close never waits longer than boundMs.
    const auto start = std::chrono::steady_clock::now();
    auto left = [&]() -> DWORD {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const long long bound = static_cast<long long>(boundMs);
        return spent.count() >= bound ? 0 : static_cast<DWORD>(bound - spent.count());
    };
    bool all = true;
    auto join = [&](HANDLE h) {
        if (JoinWithin(h, left())) {
            CloseHandle(h);
            return;
        }
        // A worker stuck outside its cancel checks (a blocked read, say) would keep the
        // program from closing: it is given up, its handle kept open, and the close goes on.
        TheNorvLog().SetLocation("mainfrm_experjobs", __LINE__, 0);
        TheNorvLog().Log("A background job did not stop within %u ms at close; the close goes on without it",
                         static_cast<unsigned>(boundMs));
        abandonedThreads.push_back(h);
        all = false;
    };
    for (Thread& t : threads)
        if (t.handle) {
            join(t.handle);
            t = {};
        }
    for (HANDLE h : closedHandleThreads)
        join(h);
    closedHandleThreads.clear();
    return all;
}

void MainFrameExperState::CancelAndJoinJobs(QVX_ExperimentList& list)
{
    list.SetJobsCancelled(true);
    list.SetExportJobRunning(false);
    JoinAll(joinBoundMs);
    list.SetJobsCancelled(false);
}

MainFrameExperState::~MainFrameExperState()
{
    QVX_ExperimentList& list = MainExperimentList();
    if (std::any_of(threads.begin(), threads.end(), [](const Thread& t) { return t.handle != nullptr; }) ||
        !closedHandleThreads.empty()) {
        list.SetJobsCancelled(true);
        JoinAll(joinBoundMs);
        list.SetJobsCancelled(false);
    }
    // No job runs any more (or one was given up): the list must not keep an environment that
    // goes with this block.
    for (const auto& env : jobEnvironments)
        if (list.GetJobEnvironment() == env.get())
            list.SetJobEnvironment(nullptr);
    // The jobs of a given-up worker stay allocated: it may still read them.
    if (!abandonedThreads.empty()) {
        for (auto& j : exportJobs)
            (void)j.release();
        for (auto& j : updateJobs)
            (void)j.release();
        for (auto& e : jobEnvironments)
            (void)e.release();
    }
}

void CMainFrame::InstallJobEnvironment()
{
    auto env = std::make_unique<QVX_JobEnvironment>(MakeDefaultJobEnvironment());
    env->sessionSources = MakeSessionSources();
    // The current session's photometry data files, opened for the export by the sessions pane's
    // host, and the session each file view plays: the one its processor was told when the
    // session's video was loaded into it (none once the file closes).
    MainFrameExperState& state = GetExperState();
    env->photometryFile = [&state](int view) -> QVX_PhotometryDataFile* {
        return state.sessionPhotometryFile ? state.sessionPhotometryFile(view) : nullptr;
    };
    env->shownSession = [](int view) {
        const QVX_SourceProcessor* p = GetSourceProcessor(view);
        return p && p->IsVideoFileOpen() ? p->GetTrialIndex() : -1;
    };
    // Called on the job's worker: each takes the processor locks itself.
    env->refreshBehaviorSourceScenes = [] {
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && IsBehavioralSource(i)) {
                QVX_ProcessorLock lock(*p);
                p->RebuildScene();
            }
    };
    env->redrawTracking = [](int view) {
        if (QVX_Source* s = GetSource(view))
            s->RedrawTracking();
    };
    MainFrameExperState& s = GetExperState();
    MainExperimentList().SetJobEnvironment(env.get());
    s.jobEnvironments.push_back(std::move(env));
}

void CMainFrame::ReleaseJobEnvironment()
{
    QVX_ExperimentList& list = MainExperimentList();
    for (const auto& env : GetExperState().jobEnvironments)
        if (list.GetJobEnvironment() == env.get())
            list.SetJobEnvironment(nullptr);
}

MainFrameExperState& CMainFrame::GetExperState()
{
    if (!m_exper)
        m_exper = std::make_shared<MainFrameExperState>();
    return *m_exper;
}

bool CMainFrame::OnExperimentMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_SELECT_EXPERIMENT: result = OnSelectExperimentMsg(wParam, lParam); return true;
    case WM_EXPORT_PROGRESS: result = OnExportProgress(wParam); return true;
    case WM_SESSION_UPDATE_PROGRESS: result = OnSessionUpdateProgress(wParam); return true;
    default: return false;
    }
}

namespace {

// The progress pane's bar: shown or not, with its percent.
void SetJobBar(ui::CStatusBar* bar, bool shown, int percent)
{
    if (!bar)
        return;
    if (auto* progress = dynamic_cast<shell::QVXRecordingProgressPane*>(bar->GetPaneWidget(StatusPaneId::Progress))) {
        progress->ShowProgress(shown);
        progress->SetPercent(percent);
        progress->update();
    }
}

// Status bar of a running job: the progress pane shown and running, the DVR text emptied and
// shown, the settings-file and "FDM: " panes hidden, the "MQU:" pane shown.
void ShowJobPanes(CMainFrame& frame, MainFrameExperState& s)
{
    s.progressShown = true;
    s.progressRunning = true;
    s.progressPercent = 0;
    s.progressText = JobPercentText(0);
    if (ui::CStatusBar* bar = frame.GetStatusBar()) {
        bar->ShowPane(StatusPaneId::Progress, true);
        SetJobBar(bar, true, 0);
        bar->SetPaneText(StatusPaneId::Progress, s.progressText);
        bar->SetPaneText(StatusPaneId::DvrStatus, "");
        bar->ShowPane(StatusPaneId::DvrStatus, true);
        bar->ShowPane(StatusPaneId::StatusText, false);
        bar->ShowPane(StatusPaneId::Fdm, false);
        bar->ShowPane(StatusPaneId::Queue, true);
    }
}

// The end of a job: progress hidden and not running, the settings-file and "FDM: " panes shown,
// the "MQU:" and DVR panes hidden.
void RestoreJobPanes(CMainFrame& frame, MainFrameExperState& s)
{
    s.progressShown = false;
    s.progressRunning = false;
    if (ui::CStatusBar* bar = frame.GetStatusBar()) {
        bar->ShowPane(StatusPaneId::Progress, false);
        SetJobBar(bar, false, 0);
        bar->ShowPane(StatusPaneId::StatusText, true);
        bar->ShowPane(StatusPaneId::Fdm, true);
        bar->ShowPane(StatusPaneId::Queue, false);
        bar->ShowPane(StatusPaneId::DvrStatus, false);
    }
}

void ShowPercent(CMainFrame& frame, MainFrameExperState& s, std::uint32_t done, std::uint32_t total)
{
    s.progressPercent = JobPercent(done, total);
    s.progressText = JobPercentText(s.progressPercent);
    if (ui::CStatusBar* bar = frame.GetStatusBar()) {
        SetJobBar(bar, true, s.progressPercent);
        bar->SetPaneText(StatusPaneId::Progress, s.progressText);
    }
}

// Closes the slot of the kind's previous thread (without waiting for it) and starts the worker.
bool StartWorker(MainFrameExperState& s, ExperJob kind, LPTHREAD_START_ROUTINE worker, LPVOID job)
{
    MainFrameExperState::Thread& t = s.threads[static_cast<std::size_t>(kind)];
    if (t.handle) {
        // The slot lets the handle go; the thread is still joined when the frame goes, since it
        // uses the job arguments the block keeps.
        s.closedHandleThreads.push_back(t.handle);
        t = {};
    }
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, worker, job, 0, &id);
    if (!h)
        return false;
    t.id = id;
    t.handle = h;
    return true;
}

}  // namespace

// The common steps of the four export starters after the list's begin operation.
static bool StartExport(CMainFrame& frame, ExperJob kind, LPTHREAD_START_ROUTINE worker,
                        std::unique_ptr<QVX_ExportJob> job)
{
    MainFrameExperState& s = frame.GetExperState();
    // The jobs read the zones as they stand: a polygon still being drawn is finished first.
    EndPolygonsInProgress();
    // The files reported at the end are those of this job.
    (void)TakeFilesWritten(MainExperimentList());
    ShowJobPanes(frame, s);
    frame.ReloadSceneIntoProcessors();
    s.sessionModeComboEnabled = false;
    if (QComboBox* combo = frame.GetSessionModeCombo())
        combo->setEnabled(false);
    if (ISessionsView* view = FrameSessionsView())
        view->DisableSessionEditing();
    frame.UpdateExperimentCombos();
    QVX_ExportJob* raw = job.get();
    s.exportJobs.push_back(std::move(job));
    if (!StartWorker(s, kind, worker, raw)) {
        // No thread: the job ends at once so the panes come back and the flags go down.
        frame.ShowWarningText("The background job could not be started.");
        frame.RefreshAfterJob();
        return false;
    }
    return true;
}

namespace {

// The gate hook of the begin operations: every processor's event-evaluation gate raised under
// its lock.
void InstallGateHook(QVX_ExperimentList& list)
{
    list.m_raiseProcessorGates = [] {
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                QVX_ProcessorLock lock(*p);
                p->SetEventEvaluationGate(true);
            }
    };
}

void LogExportTarget(int line, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("mainfrm_experjobs", line, 0);
    log.Log("%s", text.c_str());
}

std::unique_ptr<QVX_ExportJob> MakeJob(QVX_ExperimentList& list, std::string path)
{
    auto job = std::make_unique<QVX_ExportJob>();
    job->list = &list;
    job->path = std::move(path);
    return job;
}

}  // namespace

void CMainFrame::StartTrackExportJob()
{
    QVX_ExperimentList& list = MainExperimentList();
    InstallGateHook(list);
    InstallJobEnvironment();
    {
        EnterCriticalSection(&list.m_lock);
        list.BeginExportJob(GetSafeHwnd(), GetVideoState().sourceCount);
        LeaveCriticalSection(&list.m_lock);
    }
    // The file keeps its "Frame,Time,X,Y" header; the log says which way Y counts, as the zones
    // and the recorded tracks count it downward.
    LogExportTarget(__LINE__, "Tracking coordinates of the session are exported to " + GetExperState().trackPath +
                                  " (Y counted upward from the bottom of the frame)");
    StartExport(*this, ExperJob::TrackExport, ExportTracksThread, MakeJob(list, GetExperState().trackPath));
}

void CMainFrame::StartPhotometryExportJob()
{
    QVX_ExperimentList& list = MainExperimentList();
    InstallGateHook(list);
    InstallJobEnvironment();
    {
        EnterCriticalSection(&list.m_lock);
        list.BeginExportJob(GetSafeHwnd(), GetVideoState().sourceCount);
        LeaveCriticalSection(&list.m_lock);
    }
    MainFrameExperState& s = GetExperState();
    auto job = MakeJob(list, s.photometryPath);
    job->perWavelength = s.photometryOption1;
    job->withTrack = s.photometryOption2;
    // The user is told where the files go: one file, or one per wavelength beside the base name.
    if (job->perWavelength && CurrentEdition().IsTwoWavelengthPhotometry())
        LogExportTarget(__LINE__, "Photometry data of the session are exported to " + job->path + "_465nm.csv and " +
                                      job->path + "_410nm.csv");
    else if (job->perWavelength)
        LogExportTarget(__LINE__, "Photometry data of the session are exported to " + job->path + "_465nm.csv, " +
                                      job->path + "_410nm.csv and " + job->path + "_560nm.csv");
    else
        LogExportTarget(__LINE__, "Photometry data of the session are exported to " + job->path);
    StartExport(*this, ExperJob::PhotometryExport, ExportPhotometryThread, std::move(job));
}

void CMainFrame::StartParameterTableExportJob()
{
    QVX_ExperimentList& list = MainExperimentList();
    // The replay credits each zone and sequence element to its analysis event in the session's
    // processor: a source whose settings were loaded again from its file has lost them.
    CompleteAnalysisEventsOfSources();
    InstallGateHook(list);
    InstallJobEnvironment();
    {
        EnterCriticalSection(&list.m_lock);
        list.BeginParameterTableJob(GetSafeHwnd());
        LeaveCriticalSection(&list.m_lock);
    }
    StartExport(*this, ExperJob::ParameterTable, ExportParameterTableThread, MakeJob(list, {}));
}

void CMainFrame::StartPerFrameParameterExportJob()
{
    QVX_ExperimentList& list = MainExperimentList();
    // The replay credits each zone and sequence element to its analysis event in the session's
    // processor: a source whose settings were loaded again from its file has lost them.
    CompleteAnalysisEventsOfSources();
    InstallGateHook(list);
    InstallJobEnvironment();
    {
        EnterCriticalSection(&list.m_lock);
        // The per-frame export walks the shortest track's frames of every analysed session.
        list.BeginPerFrameJob(GetSafeHwnd(), list.ShortestTrackFrameCount(GetVideoState().sourceCount));
        LeaveCriticalSection(&list.m_lock);
    }
    StartExport(*this, ExperJob::PerFrame, ExportPerFrameParametersThread, MakeJob(list, GetExperState().perFramePath));
}

bool CMainFrame::StartSessionUpdateJob()
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || !(e->IsVersion_4_1_1() || e->IsVersionAtLeast_4_1_2()))
        return false;
    if (list.IsLoadingSettings())
        return true;  // the loading flag: nothing is started while a settings file loads
    // A kind without an operation would start a worker that never reports its end, leaving
    // the panes busy for good: it starts nothing.
    if (list.m_updateKind < 0 || list.m_updateKind > 10)
        return false;
    if (!list.BeginSessionUpdateJob(GetSafeHwnd()))
        return false;
    MainFrameExperState& s = GetExperState();
    ShowJobPanes(*this, s);
    // The Scene panes' dynamic-zone items and the Source panes' rows show the busy state.
    SetExperimentPanesBusy(true);
    auto job = std::make_unique<SessionUpdateJob>();
    job->list = &list;
    job->sources = MakeSessionSources();
    SessionUpdateJob* raw = job.get();
    s.updateJobs.push_back(std::move(job));
    if (!StartWorker(s, ExperJob::SessionUpdate, SessionUpdateThread, raw)) {
        ShowWarningText("The background job could not be started.");
        OnSessionUpdateProgress(1);
        return false;
    }
    return true;
}

namespace {

// The end of an export: the status line names the files it wrote (or says that it wrote none),
// the log gives their paths.
void ReportFilesWritten(CMainFrame& frame, const QVX_ExperimentList& list)
{
    const std::vector<std::string> files = TakeFilesWritten(list);
    std::string names, paths;
    for (const std::string& f : files) {
        const std::size_t slash = f.find_last_of("/\\");
        names += (names.empty() ? "" : ", ") + (slash == std::string::npos ? f : f.substr(slash + 1));
        paths += (paths.empty() ? "" : ", ") + f;
    }
    const std::string shown = files.empty() ? std::string("Export ended: no file was written")
                                            : "Exported " + std::to_string(files.size()) +
                                                  (files.size() == 1 ? " file: " : " files: ") + names;
    if (ui::CStatusBar* bar = frame.GetStatusBar())
        bar->SetPaneText(StatusPaneId::StatusText, shown);
    LogExportTarget(__LINE__, files.empty() ? shown : "Export finished; written: " + paths);
}

}  // namespace

LRESULT CMainFrame::OnExportProgress(WPARAM code)
{
    QVX_ExperimentList& list = MainExperimentList();
    MainFrameExperState& s = GetExperState();
    switch (code) {
    case 0: ShowPercent(*this, s, list.m_jobCounter.load(), list.m_jobTotal.load()); break;
    case 3: ShowPercent(*this, s, list.m_rowIndex.load(), list.m_rowTotal.load()); break;
    case 1:
        RefreshAfterJob();
        ReportFilesWritten(*this, list);
        break;
    case 2:
        RefreshAfterJob();
        LayoutOpenGroupTrackView();
        RepaintTrackViews(false);
        PresentAnalysisResults();
        break;
    default: break;
    }
    return 0;
}

void CMainFrame::RefreshAfterJob()
{
    QVX_ExperimentList& list = MainExperimentList();
    list.EndExportAndAnalysisJobs();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            p->SetEventEvaluationGate(false);
        }
    MainFrameExperState& s = GetExperState();
    RestoreJobPanes(*this, s);
    s.sessionModeComboEnabled = true;
    if (QComboBox* combo = GetSessionModeCombo())
        combo->setEnabled(true);
    if (ISessionsView* view = FrameSessionsView())
        view->EnableSessionEditing();
    UpdateExperimentCombos();
}

LRESULT CMainFrame::OnSessionUpdateProgress(WPARAM code)
{
    QVX_ExperimentList& list = MainExperimentList();
    MainFrameExperState& s = GetExperState();
    if (code == 0) {
        ShowPercent(*this, s, list.m_jobCounter.load(), list.m_jobTotal.load());
    } else if (code == 1) {
        SetExperimentPanesBusy(false);
        RestoreJobPanes(*this, s);
        list.SetSessionUpdateJobRunning(false);
        RepaintTrackViews(false);
        // The session-mode combo and the sessions view are left as they are: the session update
        // did not disable them.
    }
    return 0;
}

// While a session update rewrites the sessions the Scene panes' dynamic-zone rows and the Source
// panes' rows are read-only (busy) and redrawn; at its end they are editable again and every
// video view redraws its overlay with the rewritten scene.
void CMainFrame::SetExperimentPanesBusy(bool busy)
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, i); IsPaneWndOpen(w))
            w->UpdateDynamicZoneItems(!busy);
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w)) {
            if (busy)
                w->LockItems();
            else
                w->UnlockItems();
        }
        if (!busy)
            if (CVideoView* v = GetVideoView(i))
                v->UpdateOverlay(v->GetArena());
    }
}

// After an export with new analysis results: the report and chart panes presented again (the one
// that was active brought to the front) and the analysis-parameter selection applied again.
void CMainFrame::PresentAnalysisResults()
{
    constexpr int kChartPane = 1014;
    constexpr int kReportPane = 1017;
    const bool reportActive = IsReportPaneActive();
    const bool chartActive = IsAnalysisGraphPaneActive();
    auto show = [this](int id, bool front) {
        if (front || !FindPane(id))
            PresentPane(id);
    };
    if (reportActive) {
        show(kReportPane, true);
        show(kChartPane, chartActive);
    } else if (chartActive) {
        show(kChartPane, true);
        show(kReportPane, false);
    } else {
        show(kReportPane, false);
        show(kChartPane, true);
    }
    // The report is made from the results the job has just formed.
    RebuildReportView();
    if (!MainExperimentList().FirstGroupHasSessions() || !IsAnalParamPaneOpen())
        return;
    // Without a usable selection the chart shows the global element's first parameter when
    // that parameter is computed, instead of staying empty.
    CAnalParamPropWnd& pane = *AnalParamWndPtr;
    const QVX_AnalElemList& elements = GlobalAnalElemList();
    const QVX_AnalElemBasic* global = elements.GetElement(0);
    const bool firstOn = global && defanal::ElementFlag(*global, 0);
    auto selectFirst = [&pane] {
        pane.m_chart.Clear();
        pane.m_chart.kind = 0;
        pane.m_chart.element = 0;
        pane.m_chart.parameter = 0;
    };
    if (pane.m_chart.element < 0) {
        if (firstOn) {
            selectFirst();
            if (pane.IsSelectionValid())
                pane.ApplySelection();
        }
    } else if (pane.IsSelectionValid()) {
        pane.ApplySelection();
    } else if (firstOn) {
        selectFirst();
        pane.ApplySelection();
    }
}

namespace {

bool IsActivePaneWithView(CMainFrame& frame, int paneId)
{
    CNorvPane* active = frame.GetActivePane();
    return active && active->GetPaneId() == paneId && frame.FindPane(paneId) == active && active->GetClientWidget() != nullptr;
}

}  // namespace

bool CMainFrame::IsAnalysisGraphPaneActive() { return IsActivePaneWithView(*this, 1014); }

bool CMainFrame::IsReportPaneActive() { return IsActivePaneWithView(*this, 1017); }

void CMainFrame::RepaintTrackViews(bool clearSingle)
{
    if (IsGroupTrackPaneOpen())
        GetGroupTrackView()->InvalidateView();
    if (IsSingleTrackPaneOpen()) {
        if (clearSingle)
            GetSingleTrackView()->FreeImage();
        GetSingleTrackView()->InvalidateView();
    }
}
