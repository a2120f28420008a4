// What the exports and the session analysis job reach around the experiment list: the video
// sources' processors, the session targets that sessions' scenes and calibrations are applied
// to, the open photometry data files of the wavelength sources, the edition's wavelength views,
// the message boxes and the main frame's scene refresh.
//
// The owner of the sources (the main frame) fills one environment and hands it to the list
// (QVX_ExperimentList::SetJobEnvironment) before it starts a job; tests fill their own. Without
// one the jobs use MakeDefaultJobEnvironment's, taken from the process-wide source table.
//
// Threads: the hooks are called on the job's worker thread (the results exports: on the UI
// thread). They must not block on the UI thread.
#pragma once

#include "platform/win/window.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/processing/sessionload.h"

#include <functional>
#include <memory>
#include <string>

class QVX_PhotometryDataFile;
class QVX_SourceProcessor;

// The notice of every export and analysis job to the list's job window (lParam 0).
constexpr UINT kExportProgressMessage = WM_USER + 0x11;
constexpr WPARAM kExportCellDone = 0;      // a speed cell or an analysed session
constexpr WPARAM kExportFinished = 1;      // the job ended (or was found cancelled)
constexpr WPARAM kAnalysisFinished = 2;    // the analysis job's results are ready
constexpr WPARAM kExportRowDone = 3;       // a track or photometry row

struct QVX_JobEnvironment {
    // The number of video sources (slots) of the system.
    int videoSources = kMaxVideoSources;
    // The processor of a view; null for none.
    std::function<QVX_SourceProcessor*(int view)> processor;
    // The targets a session's scene and scale calibration are applied to.
    QVX_SessionSources sessionSources;
    // The open photometry data file of a wavelength source for the session being shown; null
    // when none is open.
    std::function<QVX_PhotometryDataFile*(int view)> photometryFile;
    std::function<bool(int view)> isPhotometrySource;
    std::function<bool(int view)> isBehavioralSource;
    bool threeWavelength = false;
    bool twoWavelength = false;
    // The wavelength views that name the per-wavelength files.
    int view465 = 1;
    int view560 = 2;
    int view410 = 3;
    // Message boxes (title displayName, warning icon); null: the text is only reported.
    IAppPrompts* prompts = nullptr;
    std::string displayName = CVantorApp::kAppName;
    // The video configuration and, for the Files configuration, the session each view plays
    // (-1 when its file is not open or belongs to no session).
    VideoConfigState videoConfig;
    std::function<int(int view)> shownSession;
    // The main frame's refresh of every behaviour source's scene (takes the processor locks).
    std::function<void()> refreshBehaviorSourceScenes;
    // Redraws a source's tracking overlay.
    std::function<void(int view)> redrawTracking;

    QVX_SourceProcessor* Processor(int view) const
    {
        return view >= 0 && view < videoSources && processor ? processor(view) : nullptr;
    }
    QVX_PhotometryDataFile* PhotometryFile(int view) const
    {
        return view >= 0 && view < videoSources && photometryFile ? photometryFile(view) : nullptr;
    }
    void ShowWarning(const std::string& text) const;
};

// The environment of the process-wide source table (GetSourceProcessor, IsPhotometrySource,
// the edition of the sources, TheVideoConfig). It has no session targets, photometry files or
// refresh hooks: the owner of the sources adds those.
QVX_JobEnvironment MakeDefaultJobEnvironment();
