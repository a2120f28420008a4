// Why a frame command is greyed, for the commands whose update handlers grey them without naming
// a reason: the menus' items and toolbar buttons then show it after their own tooltip. The
// reasons are read from the same states the update handlers read. UI thread only.
#include <string>

#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/wizard/wizardview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// A command's position in its table is its source index, so the three tables must stay in the same
// order. The ids are not evenly spaced, which is why they are listed and searched instead of
// computed: source 2 has 33158, 33159 and 33160, source 3 starts at 33163.
constexpr UINT kSourceRecord[kMaxVideoSources] = {33147, 33152, 33158, 33163, 33172, 33177, 33182, 33187};
constexpr UINT kSourcePause[kMaxVideoSources] = {33148, 33154, 33159, 33164, 33173, 33178, 33183, 33188};
constexpr UINT kSourceStop[kMaxVideoSources] = {33149, 33155, 33160, 33165, 33174, 33179, 33184, 33189};
constexpr UINT kSaveSettings = 32773, kSaveSettingsAs = 32774, kLoadSettings = 32775, kRestoreFactory = 32776;
constexpr UINT kArm = 32812, kPause = 32814, kStop = 32815, kCloseAllFiles = 33499, kExtractor = 32973;
constexpr UINT kConditions = 33278;

// Gives the source index of a command, or -1 when the table lacks it, so the callers also use the
// sign to test what kind of command they have.
int SourceOf(const UINT (&ids)[kMaxVideoSources], UINT id)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

}  // namespace

namespace recside {

// An index out of range gives 0, an id that none of the tables contains.
unsigned SourceRecordCommandId(int i) { return i >= 0 && i < kMaxVideoSources ? kSourceRecord[i] : 0; }
unsigned SourcePauseCommandId(int i) { return i >= 0 && i < kMaxVideoSources ? kSourcePause[i] : 0; }
unsigned SourceStopCommandId(int i) { return i >= 0 && i < kMaxVideoSources ? kSourceStop[i] : 0; }

}  // namespace recside

// The first state that holds supplies the text, so the order ranks the reasons: a frame that is
// both armed and recording says "not while recording". An empty string means that nothing here
// blocks the command, and DisabledReasonOf relies on that.
std::string CMainFrame::BusyReason()
{
    const CTrackModeController* run = GetTrackModeController();
    const MainFrameRecordingState& st = GetRecordingState();
    if (run && (run->IsAnyActiveSourceRecording() || run->IsAnyLiveSourceRecordStarted()))
        return "not while recording";
    if (st.armed || (run && run->IsArmed()))
        return "not while recording is armed";
    if (IsStartCountdownRunning() || IsAnySourceCountingDown())
        return "not while the recording countdown runs";
    if (m_video && m_video->camerasInitialising)
        return "the cameras are starting";
    if (g_pTavima && g_pTavima->IsCalibrationRunning())
        return "not while the 3D calibration runs";
    if (IsLedTestModeOn())
        return "not while an LED test mode is on";
    if (IsFiberWindowPositioningOn())
        return "not while the fiber windows are being positioned";
    const QVX_ExperimentList& list = MainExperimentList();
    if (list.IsExportJobRunning())
        return "not while an export runs";
    if (list.IsSessionUpdateJobRunning())
        return "not while the sessions are being updated";
    return {};
}

namespace {

// The Files configuration of the experiment editions shows recorded sessions until the user
// chooses new data; the combo that does it takes an experiment with recorded sessions.
std::string SessionsShownReason()
{
    if (MainExperimentList().GetCurrentExperimentIndex() < 0)
        return "no experiment is current: add or select one in the Experiments pane first";
    return "recorded sessions are shown: choose new data in the toolbar's \"Existing or New Data\" combo first";
}

}  // namespace

// Explains a command that is already greyed and does not test whether it is. The last text of a
// branch is therefore what remains once the other causes are ruled out, and an empty result means
// there is no reason to show.
std::string CMainFrame::DisabledReasonOf(UINT id)
{
    const CTrackModeController* run = GetTrackModeController();
    const QVX_ExperimentList& list = MainExperimentList();
    const std::string busy = BusyReason();
    const bool files = TheVideoConfig().IsFiles();
    // For a pause id the stop table gives -1 first and the pause table then supplies the index:
    // 33159 ends with i = 2. With kStop and kPause i stays -1, which stands for the recording as a
    // whole.
    if (int i = SourceOf(kSourceStop, id); i >= 0 || id == kStop || id == kPause || SourceOf(kSourcePause, id) >= 0) {
        if (i < 0)
            i = SourceOf(kSourcePause, id);
        const QVX_SourceProcessor* p = i >= 0 ? GetSourceProcessor(i) : nullptr;
        const bool recording = i >= 0 ? p && p->IsRecording() : run && run->IsAnyActiveSourceRecording();
        if (!recording)
            return "nothing is recording";
        return GetRecordingState().armed ? "not while recording is armed" : "not every source records";
    }
    // The camera's own switch is tested before the busy state, so a camera that is off is named
    // even during a recording. kArm has no source (i is -1) and skips that test. The text counts
    // from 1: id 33158 gives "camera 3".
    if (const int i = SourceOf(kSourceRecord, id); i >= 0 || id == kArm) {
        if (i >= 0 && !TheVideoConfig().cameraOn[static_cast<std::size_t>(i)])
            return "camera " + std::to_string(i + 1) + " is switched off";
        if (!busy.empty())
            return busy;
        if (recside::Workflow() && list.GetCurrentExperimentIndex() < 0)
            return "add or select an experiment in the Experiments pane first";
        return "the camera's picture is not ready";
    }
    switch (id) {
    case kConditions:
        if (!busy.empty())
            return busy;
        if (list.GetCurrentExperimentIndex() < 0)
            return "add or select an experiment in the Experiments pane first";
        break;
    // The tests follow the steps the user has to take: choose Files, open them, wait until the
    // frame is idle, then use the program's own recordings. Each text can thus assume that the
    // earlier steps are done.
    case kExtractor:
        if (!files)
            return "choose Files in the toolbar's Source combo and open the video files first";
        if (!recside::AreAllFileSourcesOpen())
            return recside::MissingVideoFilesReason();
        if (!busy.empty())
            return busy;
        for (int i = 0; i < kMaxVideoSources; ++i) {
            const QVX_SourceProcessor* p = TheVideoConfig().fileOn[static_cast<std::size_t>(i)] ? GetSourceProcessor(i) : nullptr;
            if (p && p->IsVideoFileOpen() && !p->IsOwnRecordingOpen())
                return "the extractor reads this program's own recordings with their tracking data: record the file with "
                       "Record in the DVR toolbar, then open the recording";
        }
        return "not while the file is retracked: choose \"Data from AVI\" in the toolbar's data combo";
    case kCloseAllFiles:
        if (!busy.empty())
            return busy;
        if (list.IsViewingOrAnalyzing())
            return SessionsShownReason();
        break;
    // Both special texts need an idle frame. When it is busy, control falls through to the
    // settings commands below, where the busy reason is returned.
    case kRestoreFactory:
        if (busy.empty() && list.CurrentExperimentHasRecordedSessions())
            return "the current experiment has recorded sessions; add a new experiment to change its settings";
        if (busy.empty() && files && list.IsViewingOrAnalyzing())
            return SessionsShownReason();
        [[fallthrough]];
    case kSaveSettings:
    case kSaveSettingsAs:
    case kLoadSettings:
        if (!busy.empty())
            return busy;
        // Of the commands sharing this branch, only loading settings is explained by an open
        // wizard pane.
        if (id == kLoadSettings && FindPane(kWizardPaneId))
            return "not while the tracking wizard runs";
        return "this edition keeps its settings with its recordings";
    default:
        break;
    }
    // Also reached by kConditions and kCloseAllFiles when no special reason applied; busy is empty
    // for them by then.
    return busy;
}
