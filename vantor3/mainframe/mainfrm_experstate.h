// The state of the main frame's experiment block (mainfrm_exper*.cpp): the frame flags of the
// experiment selection and data modes, what the job starters hand to their workers, the thread
// handle of each job kind and the progress shown in the status bar. UI thread only, except
// where a member says otherwise.
#pragma once

#include "platform/win/kernel.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/experiments/jobenv.h"
#include "vantor3/experiments/jobthreads.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/processing/sessionload.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;

// The five background jobs, the index of their handle pair.
enum class ExperJob { TrackExport = 0, PhotometryExport, ParameterTable, PerFrame, SessionUpdate };

// What the session-update worker reads: the list and the sources' session targets. It lives
// until the frame's block goes (which waits for the thread first).
struct SessionUpdateJob {
    QVX_ExperimentList* list = nullptr;
    QVX_SessionSources sources;
};

struct MainFrameExperState {
    MainFrameExperState() = default;
    // Joins every job thread whose handle is still held (the workers use the jobs below),
    // cancelled and bounded as at close.
    ~MainFrameExperState();
    // At close, before the sources go: every running job is told to stop (the list's cancel
    // flag; the workers test it per row or session) and its thread joined. The waits together
    // last at most joinBoundMs; a worker that overruns it is logged and given up, so a job
    // stuck outside its cancel checks cannot keep the program from closing.
    void CancelAndJoinJobs(QVX_ExperimentList& list);
    DWORD joinBoundMs = 30000;
    // Threads given up at close: never waited for again; their handles stay open.
    std::vector<HANDLE> abandonedThreads;
    MainFrameExperState(const MainFrameExperState&) = delete;
    MainFrameExperState& operator=(const MainFrameExperState&) = delete;

    // Frame flags: the check-fibers dialog is shown once per run; a settings file applied from
    // an overlay keeps the AVI data combo disabled until a video is opened again.
    bool showCheckFibers = true;
    bool settingsApplied = false;
    // The number of sources a new experiment uses in the Files configuration (application state).
    int defaultSourceCount = 1;
    // The name repair is offered for experiment folders renamed outside the program.
    bool renamedExperimentCheck = true;

    // Set by the callers before a starter runs, read by the starter (copied into the job).
    std::string perFramePath;
    std::string trackPath;
    std::string photometryPath;
    std::uint8_t photometryOption1 = 0;
    std::uint8_t photometryOption2 = 0;

    // One {id, handle} per job kind. A handle stays open until the next start of that kind.
    struct Thread {
        DWORD id = 0;
        HANDLE handle = nullptr;
    };
    std::array<Thread, 5> threads{};
    // Every started job's arguments; kept until the block goes, since a second start of a
    // kind does not wait for the first thread.
    std::vector<std::unique_ptr<QVX_ExportJob>> exportJobs;
    std::vector<std::unique_ptr<SessionUpdateJob>> updateJobs;
    std::vector<HANDLE> closedHandleThreads;  // handles given up at a restart, still joined at the end
    // The job environments handed to the main experiment list, the newest last; each stays
    // alive until the block goes, since a job reads the one it found for as long as it runs.
    std::vector<std::unique_ptr<QVX_JobEnvironment>> jobEnvironments;
    // The photometry data files of the current session that an export reads (set by the
    // sessions pane's host before it starts a photometry export; empty: none).
    std::function<QVX_PhotometryDataFile*(int view)> sessionPhotometryFile;
    // The sources' session targets of the session-update job, per view.
    // Shared: the sources handed to a job keep the targets they were made with, so a later
    // MakeSessionSources on the UI thread that replaces one never frees what the worker reads.
    std::array<std::shared_ptr<QVX_ProcessorSessionTarget>, 8> targets{};

    // The status-bar progress as last shown (the status bar may have no such panes).
    int progressPercent = 0;
    std::string progressText;
    bool progressShown = false;
    bool progressRunning = false;
    // Each behavioural source's direct-view scale calibration as the last settings applied to it
    // left it (ReloadSceneIntoProcessors); RestoreProcessorScenes brings it back after sessions
    // put their own calibrations in place.
    std::array<std::optional<SessionScaleCalibration>, 8> storedCalibration{};
    // The session-mode combo's enabled state as the jobs set it.
    bool sessionModeComboEnabled = true;
    bool combosConnected = false;

private:
    // Joins the held threads within boundMs in all; false when one was given up.
    bool JoinAll(DWORD boundMs);
};

// The experiment browser's and the sessions pane's views as the frame's steps reach them: null
// while their panes are not open.
inline IExperimentBrowserView* FrameExperimentView() { return ExperViewPtr(); }
inline ISessionsView* FrameSessionsView() { return TrialsViewPtr(); }
