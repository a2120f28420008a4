// CMainFrame, recording block: the "DVR" commands (Arm, Record, Pause and Stop for all sources,
// and Record, Pause and Stop per source), their refusals and their update handlers.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"

#include <QMenu>

#include "platform/ui/statusbar.h"

#include <cstdio>

#include "platform/win/kernel.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/cameralist.h"
#include "platform/ui/winapp.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/wizard/wizardview.h"

using namespace recside;

namespace {
// The menu builder and the dispatcher below both read these ids, so an id changed here changes in
// both. The per-source tables are indexed by source and must stay aligned. Their spacing is
// uneven, so an id can't be computed from a base: source 2 has Arm 33151 and Record 33152, but
// Pause 33154.
constexpr UINT kIdArm = 32812, kIdRecord = 32813, kIdPause = 32814, kIdStop = 32815;
constexpr UINT kSourceArm[kMaxVideoSources] = {33146, 33151, 33157, 33162, 33171, 33176, 33181, 33186};
constexpr UINT kSourceRecord[kMaxVideoSources] = {33147, 33152, 33158, 33163, 33172, 33177, 33182, 33187};
constexpr UINT kSourcePause[kMaxVideoSources] = {33148, 33154, 33159, 33164, 33173, 33178, 33183, 33188};
constexpr UINT kSourceStop[kMaxVideoSources] = {33149, 33155, 33160, 33165, 33174, 33179, 33184, 33189};

// Turns a command id into a source index by a linear search, or -1 when the id is not in that
// table. For example 33159 is the third entry of kSourcePause, so it gives index 2, the source the
// menu calls "Source 3".
int IndexIn(const UINT (&ids)[kMaxVideoSources], UINT id)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

// Without a g_pTavima object no calibration can be running, so the null case answers false and
// blocks nothing.
bool CalibrationRunning() { return g_pTavima && g_pTavima->IsCalibrationRunning(); }
bool ExportRunning() { return MainExperimentList().IsExportJobRunning(); }
bool SessionUpdateRunning() { return MainExperimentList().IsSessionUpdateJobRunning(); }
// A negative index means that no experiment is selected; index 0 is a valid experiment.
bool ExperimentCurrent() { return MainExperimentList().GetCurrentExperimentIndex() >= 0; }

// The names are compared whole and with case, so a stored name that differs in a single letter
// does not grey Arm. The state's default, "Norvek VAQ", is not in the list and leaves Arm
// available.
bool IsArmDisablingEquipment(const std::string& name)
{
    return name == "Norvek Recorder 2.3 or later + DRIX" || name == "Norvek Recorder 2.2 or earlier" ||
           name == "Other equipment controlled by Tessiv" || name == "External equipment controlled by Vantor";
}

// Source i records (its recorder started).
bool SourceRecords(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p && p->IsRecordStarted();
}

// A source without a processor counts as not paused, so callers may ask for every index up to
// kMaxVideoSources.
bool SourcePaused(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p && p->IsPaused();
}

// Differs from SourceRecords: files can be open while an armed source still waits for its start,
// when IsRecordStarted is not yet true. Code that needs "busy in some way" has to ask both.
bool SourceFilesOpen(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p && p->IsRecording();
}

} // namespace

// Builds the menu from the same id tables that OnRecordingCommand searches. Captions count sources
// from 1 while the tables count from 0, so index 0 becomes "Source &1".
void CMainFrame::AddRecordingMenu()
{
    QMenu* dvr = AddMenu("DVR");
    AddCommand(dvr, kIdArm, "&Arm");
    AddCommand(dvr, kIdRecord, "&Record");
    AddCommand(dvr, kIdPause, "&Pause");
    AddCommand(dvr, kIdStop, "&Stop");
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QMenu* sub = AddMenu("Source &" + std::to_string(i + 1), dvr);
        AddCommand(sub, kSourceArm[i], "&Arm");
        AddCommand(sub, kSourceRecord[i], "&Record");
        // Id 33178 is entry 5 of the table, so the submenu of source 6 alone has a Pause without a
        // mnemonic letter.
        AddCommand(sub, kSourcePause[i], kSourcePause[i] == 33178 ? "Pause" : "&Pause");
        AddCommand(sub, kSourceStop[i], "&Stop");
    }
}

// Serves both the execution of a command and the refresh of its menu item. True means that the id
// belongs to this block, even when nothing was done, as for a refused Record or an update without
// a cmdUI; false lets the caller try elsewhere.
bool CMainFrame::OnRecordingCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const bool run = code == ui::CmdCode::Execute;
    const bool update = code == ui::CmdCode::Update && cmdUI;
    switch (id) {
    case kIdArm:
        // The video source refresh comes after the command so that it sees the state the command
        // left. Arm, Record and Stop are followed by it, Pause is not.
        if (run) { OnArm(); OnUpdateVideoSource(); } else if (update) OnUpdateArm(cmdUI);
        return true;
    case kIdRecord:
        if (run) { OnRecord(); OnUpdateVideoSource(); } else if (update) OnUpdateRecord(cmdUI);
        return true;
    case kIdPause:
        if (run) OnPause(); else if (update) OnUpdatePause(cmdUI);
        return true;
    case kIdStop:
        if (run) { OnStop(); OnUpdateVideoSource(); } else if (update) OnUpdateStop(cmdUI);
        return true;
    default:
        break;
    }
    // The all-source ids are settled by the switch above; only the others are looked up in the
    // four tables. Index 0 is a hit, hence the test for >= 0 and not for a nonzero value.
    if (int i = IndexIn(kSourceArm, id); i >= 0) {
        // The per-source Arm commands exist in the menu but do nothing and stay hidden.
        if (update)
            cmdUI->Show(FALSE);
        return true;
    }
    if (int i = IndexIn(kSourceRecord, id); i >= 0) {
        if (run) OnSourceRecord(i); else if (update) UpdateSourceRecordCommand(cmdUI, i);
        return true;
    }
    if (int i = IndexIn(kSourcePause, id); i >= 0) {
        if (run) ToggleSourcePause(i); else if (update) UpdateSourcePauseCommand(cmdUI, i);
        return true;
    }
    if (int i = IndexIn(kSourceStop, id); i >= 0) {
        if (run) StopSourceRecording(i); else if (update) UpdateSourceStopCommand(cmdUI, i);
        return true;
    }
    return false;
}

bool CMainFrame::IsArenaDefinitionOpen()
{
    // A polygon being drawn in a video view: the recording would start with it half made.
    return IsAnyPolygonInProgress();
}

namespace {

// The pane object alone is not enough: the wizard counts as open only while its pane holds a
// client widget.
bool WizardOpen(CMainFrame& frame)
{
    CNorvPane* pane = frame.FindPane(kWizardPaneId);
    return pane && pane->GetClientWidget();
}

// One active source with either output, AVI or DVT, is enough. An output switched on for an
// inactive source does not count, since that source would record nothing.
bool AnyActiveOutput()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsActive(i) && (IsSourceAviOutputOn(i) || IsSourceDvtOutputOn(i)))
            return true;
    return false;
}

} // namespace

// ---- all sources -----------------------------------------------------------------------------------------------------

void CMainFrame::OnArm()
{
    // Once armed, the two refusals below are skipped, so an open wizard or a half-drawn polygon
    // can't keep the user from leaving the armed state.
    if (GetRecordingState().armed) {
        ArmRecording();
        return;
    }
    if (IsArenaDefinitionOpen()) {
        RecordingWarning("C905 Can not be armed for remote recording before arena definition is finished.");
        return;
    }
    if (WizardOpen(*this)) {
        RecordingWarning("C914 Can not be armed for remote recording until Wizard is exited.");
        return;
    }
    ArmRecording();
}

// Passes the common refusals, then splits by edition. The workflow editions start according to the
// start condition and return inside the block; remote-linked editions and those with the F-or-I
// flag go on to the output check at the end and start at once.
void CMainFrame::OnRecord()
{
    const CVantorEdition& ed = Edition();
    // With a single source and a single camera, Record for all is the same as Record for source 0.
    // OnSourceRecord repeats the arena and wizard checks itself and applies the start condition
    // per source, so returning before the checks below loses none of them.
    if (ed.IsTriggerBoxPhotometry() && m_video->sourceCount == 1 && TheCameraList.GetCount() == 1) {
        OnSourceRecord(0);
        return;
    }
    if (IsArenaDefinitionOpen()) {
        RecordingWarning("C905 Can not start recording before arena definition is finished");
        return;
    }
    if (WizardOpen(*this)) {
        RecordingWarning("C915 Can not start recording until Wizard is exited.");
        return;
    }
    if (!RemoteLinked()) {
        if (Workflow()) {
            QVX_ExperimentList& list = MainExperimentList();
            // A workflow recording becomes a session of the current experiment, so without one
            // there is nothing to record into. OnUpdateRecord greys the command with the reason in
            // that case; this return is silent.
            if (list.GetCurrentExperimentIndex() < 0)
                return;
            QVX_Experiment* e = list.GetCurrentExperiment();
            // Overlay index 0 passes, and so does a higher index while the experiment has no
            // recorded sessions. With index 2 and one recorded session the start is refused.
            if (list.GetCurrentOverlayIndex() > 0 && e && !e->m_sessions.empty() && e->HasRecordedSessions()) {
                RecordingWarning("Mirevaler will only be able to start recording with an original overlay. Please load an "
                                 "original overlay using Restore original overlay button from Experiments View.");
                return;
            }
            // Comes after the refusals, so a refused Record saves no settings, and before the
            // start, so that the settings are saved before any recording is prepared.
            OnSaveSettings();
            switch (GetRecordingState().conditions.startKind) {
            case 0:
                StartRecordingAllSources(true);
                break;
            case 1:
                // Prepared now, begun by timer 105 when the start delay has passed.
                StartRecordingAllSources(false);
                // namesReady tells whether the preparation completed its naming. If it did not,
                // the countdown must not run, because timer 105 would then begin a recording that
                // has no names.
                if (GetRecordingState().namesReady)
                    SetStartCountdown(true);
                break;
            // Start kind 2 ends here: the digital input event begins the recording, not this
            // command.
            default:
                break;
            }
            return;
        }
        if (!ed.HasEditionFlagFOrI()) {
            TheNorvLog().Log("%s", "Record starts nothing: this edition records no video files");
            return;
        }
    }
    // Only the paths that did not return above get here, so the workflow editions never see this
    // warning.
    if (!AnyActiveOutput()) {
        RecordingWarning("Can not start recording, since no AVI and DVT files are selected to record.");
        return;
    }
    StartRecordingAllSources(true);
}

// A toggle that resumes only when every source is paused. With one of two sources paused, the
// first press pauses the other as well and the second resumes both. The log line is written before
// the state changes.
void CMainFrame::OnPause()
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return;
    const bool plain = PlainTexts();
    if (tm->AreAllSourcesPaused()) {
        LogRecordingFileNames(-1, "C144", plain ? "Recording \"%s\" resumed" : "Recording \"%s\" resumed locally");
        tm->ResumeAll();
    } else {
        LogRecordingFileNames(-1, "C143", plain ? "Recording \"%s\" paused" : "Recording \"%s\" paused locally");
        tm->PauseAll();
    }
}

namespace {

// The line of a stop by the user or by the stop condition.
const char* StopLineText(RecordingStopCause cause)
{
    // The stop condition takes precedence over the edition's wording. All three texts are format
    // strings for LogRecordingStopped and must keep the same placeholders in the same order: the
    // name, the dropped frames, the MQU count.
    if (cause == RecordingStopCause::Condition)
        return "Recording \"%s\" stopped by its stop condition (%d dropped frame(s), %d MQU)";
    return PlainTexts() ? "Recording \"%s\" stopped (%d dropped frame(s), %d MQU)"
                        : "Recording \"%s\" stopped locally (%d dropped frame(s), %d MQU)";
}

} // namespace

void CMainFrame::OnStop() { StopRecordings(RecordingStopCause::User); }

// Shared by the Stop command and by stops with another cause. Ends the recorders first, then the
// trigger box, then the frame's own state of the run, and writes the log lines last.
void CMainFrame::StopRecordings(RecordingStopCause cause)
{
    MainFrameRecordingState& st = GetRecordingState();
    const VideoConfigState& c = TheVideoConfig();
    // The cause has to be noted before the recordings end, because the stop notice that follows
    // the end reads it to name who stopped them.
    NoteRecordingStopCause(cause);
    EndRecordingAllSources();
    const CVantorEdition& ed = Edition();
    // Stands before the camera test, so the box is told to stop whatever the configuration. The
    // two- and three-wavelength systems stop one fixed set, the trigger box photometry stops all
    // its pairs.
    if (IsTriggerBoxOpen()) {
        if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry())
            g_pTrigBox->PostRequest(QVX_TrigBox::ReqStopFixedSet);
        else if (ed.IsTriggerBoxPhotometry())
            g_pTrigBox->PostRequest(QVX_TrigBox::ReqStopAllPairs);
    }
    if (!c.IsCameras())
        return;
    if (StandaloneLabelled() || ed.IsPhotometrySystem() || ed.HasEditionFlagDOrJ()) {
        // A run can be stopped while its start delay is still counting. The countdown is then
        // ended too, or its timer would go on to begin the recording that was just stopped.
        if (st.runStarted) {
            if (Workflow() && st.countdownRunning)
                SetStartCountdown(false);
            if (Cameras3DCalibrated() && Writes3DFile())
                g_pMetr3D->CloseDv3File();
        }
        // Cleared only after the block above has used it. From here on OnUpdateStop judges the
        // Stop command by the sources' own state and no longer by the run.
        st.runStarted = false;
        // In the remote-linked editions the stop notice logs who stopped the recording.
        const char* text = StopLineText(cause);
        if (!RemoteLinked())
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (c.cameraOn[static_cast<std::size_t>(i)])
                    LogRecordingStopped(i, "C142", text);
    }
}

// ---- per source --------------------------------------------------------------------------------------------------------

void CMainFrame::OnSourceRecord(int source)
{
    if (IsArenaDefinitionOpen()) {
        ui::CurrentPrompts().MessageBoxWithTitle(AppDisplayName(), "C905 Can not start recording before arena definition is finished",
                                                 MB_OK | MB_ICONWARNING);
        return;
    }
    if (WizardOpen(*this)) {
        ui::CurrentPrompts().MessageBoxWithTitle(AppDisplayName(), "C915 Can not start recording until Wizard is exited.",
                                                 MB_OK | MB_ICONWARNING);
        return;
    }
    switch (GetRecordingState().conditions.startKind) {
    case 0:
        StartRecordingSource(source, true);
        break;
    case 1:
        StartRecordingSource(source, false);
        // As for all sources, the delay is counted only when the preparation has named this
        // source's files; source 2 being ready does not start the countdown of source 0.
        if (GetRecordingState().sourceNamesReady[static_cast<std::size_t>(source)])
            SetSourceStartCountdown(source, true);
        break;
    default:
        break;
    }
}

// Reads the processor's own paused flag, so one source can be toggled while the others keep their
// state. A source without a processor is ignored and logs nothing.
void CMainFrame::ToggleSourcePause(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    if (p->IsPaused()) {
        LogRecordingFileNames(source, "C144", "Recording \"%s\" resumed locally");
        p->ResumeRecording();
    } else {
        LogRecordingFileNames(source, "C143", "Recording \"%s\" paused locally");
        p->PauseRecording();
    }
}

void CMainFrame::StopSourceRecording(int source) { StopSourceRecording(source, RecordingStopCause::User); }

void CMainFrame::StopSourceRecording(int source, RecordingStopCause cause)
{
    // The index is checked first because it goes straight into the per-source arrays below, which
    // hold kMaxVideoSources entries.
    if (source < 0 || source >= kMaxVideoSources)
        return;
    // Same order as in StopRecordings: the cause is noted before the end that makes use of it.
    NoteRecordingStopCause(cause, source);
    EndSourceRecording(source);
    const VideoConfigState& c = TheVideoConfig();
    if (!c.IsCameras())
        return;
    // Only this source's pair is stopped, so the pairs of other sources that still record go on.
    if (Edition().IsTriggerBoxPhotometry() && IsTriggerBoxOpen())
        g_pTrigBox->PostPairRequest(source, QVX_TrigBox::PairStop);
    // Stop is also enabled during a source's start delay, when nothing records yet; ending the
    // countdown is then what actually cancels the start.
    if (GetRecordingState().sourceCountdownRunning[static_cast<std::size_t>(source)])
        SetSourceStartCountdown(source, false);
    // In the remote-linked editions the stop notice logs who stopped the recording.
    if (c.cameraOn[static_cast<std::size_t>(source)] && !RemoteLinked())
        LogRecordingStopped(source, "C142", StopLineText(cause));
}

// ---- update handlers ------------------------------------------------------------------------------------------------------

void CMainFrame::OnUpdateArm(ui::CCmdUI* cmdUI)
{
    const VideoConfigState& c = TheVideoConfig();
    const MainFrameRecordingState& st = GetRecordingState();
    // In the workflow editions arming makes sense only for a start by input event (kind 2), where
    // something must wait for the event; with kinds 0 and 1 the command is hidden.
    const bool shown = c.IsCameras() && (RemoteLinked() || (Workflow() && st.conditions.startKind == 2));
    cmdUI->Show(shown);
    CTrackModeController* tm = m_video->trackMode.get();
    if (!shown || !tm)
        return;
    cmdUI->SetCheck(Workflow() ? tm->IsArmed() : tm->AreAllLiveSourceFilesOpen());
    // Armed, the sources hold the files of the next recording open before it starts: that is no
    // recording, and Arm then disarms until the recording has started.
    const bool recording = st.armed ? tm->IsAnyLiveSourceRecordStarted() : tm->IsAnyActiveSourceRecording();
    const bool allRecording = st.armed ? tm->AreAllLiveSourcesRecordStarted() : tm->AreAllActiveSourcesRecording();
    // Being armed overrides the object size test, so a threshold that drifts after arming can't
    // lock the user in the armed state. The other conditions hold in both directions: a lost clock
    // signal, for example, greys Arm even while armed.
    const bool enabled = (tm->HasReasonableObjects() || st.armed) && !recording && !tm->IsClockLost() &&
                         !tm->IsVideoLost() && !m_video->camerasInitialising && !ExportRunning() &&
                         (!Workflow() || ExperimentCurrent()) && !allRecording && !CalibrationRunning() &&
                         !IsArmDisablingEquipment(st.equipmentName);
    cmdUI->Enable(enabled);
}

// Decides first whether Record shows, then collects the reason that greys it. An empty reason at
// the end means enabled, so each condition must go through block() to have an effect.
void CMainFrame::OnUpdateRecord(ui::CCmdUI* cmdUI)
{
    const VideoConfigState& c = TheVideoConfig();
    const MainFrameRecordingState& st = GetRecordingState();
    CTrackModeController* tm = m_video->trackMode.get();
    const CVantorEdition& ed = Edition();
    if (!tm) {
        cmdUI->Show(FALSE);
        return;
    }
    bool shown = c.IsCameras();
    if (shown) {
        // The dated editions are tested apart because an edition may be in both groups, and then
        // the dated rule wins. They hide Record as soon as one source records; the last branch
        // hides it only when all record or all files are open.
        if (Workflow() && !DatedEditions())
            shown = st.conditions.startKind != 2;
        else if (DatedEditions())
            shown = !tm->IsAnyActiveSourceRecording();
        else
            shown = !tm->AreAllActiveSourcesRecording() && !tm->AreAllLiveSourceFilesOpen();
    }
    cmdUI->Show(shown);
    if (!shown)
        return;
    const bool signals = !tm->IsClockLost() && !tm->IsVideoLost() && !m_video->camerasInitialising;
    // Each condition that keeps Record greyed, with the words its tooltip gives; the first that
    // holds is shown.
    std::string why;
    // The order of the calls is the order of priority. If the files are open and the clock signal
    // is lost as well, the tooltip speaks of the open files; the signal is named once they are
    // closed.
    auto block = [&](bool holds, const char* reason) {
        if (holds && why.empty())
            why = reason;
    };
    // Meaningful only when signals is false. The last text is what remains when neither clock nor
    // video is lost, so it must not be shown without that test.
    const char* signalsReason = tm->IsClockLost()   ? "the clock signal is lost"
                                : tm->IsVideoLost() ? "the video signal is lost"
                                                    : "the cameras are starting";
    if (RemoteLinked()) {
        cmdUI->SetCheck(tm->AreAllActiveSourcesRecording());
        block(tm->AreAllLiveSourceFilesOpen(), "the recording files are open");
        block(!tm->HasReasonableObjects(), ObjectsTooLargeReason());
        block(!signals, signalsReason);
        block(CalibrationRunning(), "not while the 3D calibration runs");
    } else if (DatedEditions()) {
        cmdUI->SetCheck(tm->IsAnyLiveSourceFileOpen());
        block(tm->IsAnyLiveSourceFileOpen(), "the recording files are open");
        block(!tm->AllActiveSourcesHaveReasonableObjects(), ObjectsTooLargeReason());
        block(!signals, signalsReason);
        block(CalibrationRunning(), "not while the 3D calibration runs");
    } else if (Workflow()) {
        cmdUI->SetCheck(tm->IsAnyLiveSourceFileOpen());
        bool anyCountdown = false;
        // A countdown of a single source is enough to block Record for all, which would otherwise
        // prepare that source a second time.
        for (bool b : st.sourceCountdownRunning)
            anyCountdown = anyCountdown || b;
        block(tm->IsAnyLiveSourceFileOpen(), "the recording files are open");
        block(st.armed, "not while recording is armed");
        block(anyCountdown || st.countdownRunning, "not while the recording countdown runs");
        block(!tm->AllActiveSourcesHaveReasonableObjects(), ObjectsTooLargeReason());
        block(!signals, signalsReason);
        block(CalibrationRunning(), "not while the 3D calibration runs");
        block(ExportRunning(), "not while an export runs");
        block(SessionUpdateRunning(), "not while the sessions are being updated");
        block(!ExperimentCurrent(), "add or select an experiment in the Experiments pane first");
    } else if (!RecordsVideoFiles()) {
        // Record would start nothing here: it is greyed and says why.
        block(true, kRecordsNoVideoReason);
    } else {
        // For the remaining editions only the visibility is set here; the enabled state and the
        // reason are left as they were.
        return;
    }
    cmdUI->Enable(why.empty());
    cmdUI->SetDisabledReason(why);
    (void)ed;
}

// Shown also when the files are merely open, but enabled only for a true recording: while armed,
// the item is visible and greyed. The standalone-labelled editions keep it greyed throughout.
void CMainFrame::OnUpdatePause(ui::CCmdUI* cmdUI)
{
    CTrackModeController* tm = m_video->trackMode.get();
    // tm is tested first, so the calls behind it never use a null pointer, and shown being true
    // guarantees tm for the lines below.
    const bool shown = tm && TheVideoConfig().IsCameras() && !Workflow() &&
                       (tm->AreAllActiveSourcesRecording() || tm->AreAllLiveSourceFilesOpen());
    cmdUI->Show(shown);
    if (!shown)
        return;
    cmdUI->SetCheck(tm->AreAllSourcesPaused());
    cmdUI->Enable(!StandaloneLabelled() && tm->AreAllActiveSourcesRecording() && !GetRecordingState().armed);
}

void CMainFrame::OnUpdateStop(ui::CCmdUI* cmdUI)
{
    CTrackModeController* tm = m_video->trackMode.get();
    const bool shown = tm && TheVideoConfig().IsCameras();
    cmdUI->Show(shown);
    if (!shown)
        return;
    const MainFrameRecordingState& st = GetRecordingState();
    // Open files of an armed state would pass for a recording, so armed is excluded.
    const bool allRecording = tm->AreAllActiveSourcesRecording() && !st.armed;
    if (RemoteLinked()) {
        // With the recording server gone nothing would stop a remote recording: the user may.
        cmdUI->Enable(allRecording || (st.serverLost && tm->IsAnyActiveSourceRecording()));
    } else if (DatedEditions()) {
        // In a started run the dated editions need all active sources recording, or the countdown
        // running; the workflow editions below are content with any one. Before a run has started,
        // both ask for some source that records without being armed.
        cmdUI->Enable(st.runStarted ? (allRecording || st.countdownRunning)
                                    : (tm->IsAnyActiveSourceRecording() && !st.armed));
    } else if (Workflow()) {
        cmdUI->Enable(st.runStarted ? (tm->IsAnyActiveSourceRecording() || st.countdownRunning)
                                    : (tm->IsAnyActiveSourceRecording() && !st.armed));
    }
}

void CMainFrame::UpdateSourceRecordCommand(ui::CCmdUI* cmdUI, int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    CTrackModeController* tm = m_video->trackMode.get();
    const VideoConfigState& c = TheVideoConfig();
    const MainFrameRecordingState& st = GetRecordingState();
    if (!p || !tm) {
        cmdUI->Show(FALSE);
        return;
    }
    // The workflow editions keep the item visible during a recording and grey it; the others hide
    // it while the source records or has its files open.
    const bool shown = c.IsCameras() && (Workflow() || (!SourceRecords(i) && !SourceFilesOpen(i)));
    cmdUI->Show(shown);
    if (!shown)
        return;
    cmdUI->SetCheck(SourceRecords(i));
    bool enabled = c.cameraOn[static_cast<std::size_t>(i)] && p->HasReasonableObjects() && !tm->IsClockLost() &&
                   !tm->IsVideoLost() && !m_video->camerasInitialising && !st.armed && !CalibrationRunning() &&
                   !st.countdownRunning && !ExportRunning() && !st.sourceCountdownRunning[static_cast<std::size_t>(i)];
    if (Workflow()) {
        // Not while the experiment's name is being edited in the browser.
        enabled = enabled && !SourceRecords(i) && ExperimentCurrent() &&
                  !(IsExperimentsPaneOpen() && ExperViewWndPtr->IsEditingExperimentName());
        if (!st.armed && IsTriggerBoxOpen() && st.conditions.startKind == 2) {
            const QVX_InputEvent* e = GlobalEventLists().GetInputEvent(st.conditions.startEvent);
            enabled = enabled && e && e->inputLine >= 0;
        }
    }
    // Overrides all the tests above, so that the tooltip gives the edition as the reason and not a
    // passing state.
    if (!RecordsVideoFiles()) {
        cmdUI->Enable(false);
        cmdUI->SetDisabledReason(kRecordsNoVideoReason);
        return;
    }
    cmdUI->Enable(enabled);
    // Only the object size has a text here. A source greyed by a lost signal alone gets an empty
    // reason; if its objects are too large as well, the tooltip names the objects.
    cmdUI->SetDisabledReason(enabled || p->HasReasonableObjects() ? std::string() : std::string(ObjectsTooLargeReason()));
}

void CMainFrame::UpdateSourcePauseCommand(ui::CCmdUI* cmdUI, int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p) {
        cmdUI->Show(FALSE);
        return;
    }
    // Armed shows the item for every source that has a processor, but it stays greyed until the
    // source has started and its processor is no longer armed.
    const bool shown = TheVideoConfig().IsCameras() && !Workflow() &&
                       (SourceRecords(i) || SourceFilesOpen(i) || GetRecordingState().armed);
    cmdUI->Show(shown);
    if (!shown)
        return;
    cmdUI->SetCheck(SourcePaused(i));
    cmdUI->Enable(SourceRecords(i) && !p->IsArmed());
}

void CMainFrame::UpdateSourceStopCommand(ui::CCmdUI* cmdUI, int i)
{
    if (!GetSourceProcessor(i)) {
        cmdUI->Show(FALSE);
        return;
    }
    const bool shown = TheVideoConfig().IsCameras();
    cmdUI->Show(shown);
    // The countdown counts as something to stop, so a delayed start can be cancelled before the
    // first frame is recorded.
    if (shown)
        cmdUI->Enable(SourceRecords(i) || GetRecordingState().sourceCountdownRunning[static_cast<std::size_t>(i)]);
}

// ---- recording status text ----------------------------------------------------------------------------------------------

namespace {

// textSet belongs to the caller and is only ever raised here. An empty text blanks the pane only
// when the flag is already up, so a caller with nothing to say leaves alone what others wrote. The
// flag rises even without a status bar.
void ShowRecordingStatus(CMainFrame& frame, const std::string& text, bool& textSet)
{
    ui::CStatusBar* bar = frame.GetStatusBar();
    if (!text.empty()) {
        textSet = true;
        if (bar)
            bar->SetPaneText(StatusPaneId::DvrStatus, text);
    } else if (textSet && bar) {
        bar->SetPaneText(StatusPaneId::DvrStatus, "");
    }
}

} // namespace

// Reports a pause or a recording as soon as one source is in that state. With one of two sources
// paused it passes "paused" as true, where FormatRecordingStatusAll passes false.
void CMainFrame::FormatRecordingStatusAny(const RecordingStatusRequest& r, bool& textSet)
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return;
    const bool ready = tm->AreAllLiveSourceFilesOpen() && GetRecordingState().armed;
    ShowRecordingStatus(*this, RecordingStatusText(r, tm->IsAnySourcePaused(), tm->IsAnyActiveSourceRecording(), ready), textSet);
}

void CMainFrame::FormatRecordingStatusAll(const RecordingStatusRequest& r, bool& textSet)
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return;
    // Ready needs both: the files of all live sources open and the frame armed. Open files alone
    // also occur during a plain recording, which must not read as waiting for a start.
    const bool ready = tm->AreAllLiveSourceFilesOpen() && GetRecordingState().armed;
    ShowRecordingStatus(*this, RecordingStatusText(r, tm->AreAllSourcesPaused(), tm->AreAllActiveSourcesRecording(), ready),
                        textSet);
}
