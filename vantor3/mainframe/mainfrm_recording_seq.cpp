// CMainFrame, recording block: the sequences that arm, start, begin, stop and disarm the
// recorders, the end of a recording (the three stop handlers, the renaming of a remote
// recording's temporary files, the sessions appended to the experiment) and the recorder
// notices and recording-server messages that lead to them.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panereg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vantor3/core/coreutils.h"
#include "vantor3/core/datafolders.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/experiments/ui/sessiondelete.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/recorderadapter.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/processing/sessionload.h"

using namespace recside;

namespace {

// The lowest source index of the configuration (-1 none).
int FirstActive()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsActive(i))
            return i;
    return -1;
}

bool CheckFirstSourceVolume()
{
    CVideoRecorder* r = RecorderOfSource(FirstActive());
    return r && r->CheckRecordingVolume();
}

bool CheckFirstSourceSpace()
{
    CVideoRecorder* r = RecorderOfSource(FirstActive());
    return r && r->ComputeSpaceAtStart();
}

// The recorder opened its files at its last start.
bool OpenedRecordingFiles(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_RecorderAdapter* a = p ? p->GetRecorderAdapter() : nullptr;
    return a && a->DidLastStartSucceed() && a->Recorder().AreFilesOpen();
}

bool ExportOrUpdateRunning()
{
    return MainExperimentList().IsExportJobRunning() || MainExperimentList().IsSessionUpdateJobRunning();
}

// The source's remote recording input (the recorder's input B; input A is the remote pause).
bool RemoteInputOn(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r && r->GetInputLevelB();
}

} // namespace

// ---- frame headers -------------------------------------------------------------------------------------------------

// The settings records need no step here: each source's recorder adapter writes them into the
// recording's "NVST" chunk when it opens the files (BuildSourceRecordingSettings), so the chunk
// holds the settings the recording starts with. The frame prepares the per-frame data headers.
void CMainFrame::PrepareFrameDataHeaders()
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        if (IsBehavioralSource(i))
            p->BuildBehaviourFrameHeader();
        else
            p->BuildPhotometryFrameHeader();
    }
}

// The event states of every source, and the open Event Statistics pane's rows with them: a row
// is rewritten only while its event is active, so an event that stays inactive would keep
// showing the counts of the last run.
void CMainFrame::ResetEventStatistics()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->ResetAllEventStates(true);
    if (IsEventStatPaneOpen())
        EventStatViewPtr->ResetCounters();
}

// The same for one source: its single events and combinations.
void CMainFrame::ResetSourceEventStatistics(int source, bool all)
{
    if (QVX_SourceProcessor* p = GetSourceProcessor(source))
        p->ResetAllEventStates(all);
    if (IsEventStatPaneOpen()) {
        EventStatViewPtr->ResetEventsOfKind(source, 0);
        EventStatViewPtr->ResetEventsOfKind(source, 3);
    }
}

// ---- arming -----------------------------------------------------------------------------------------------------------

// Re-applies the recording folder and checks the first source's volume and free space; false
// (the low space logged for `source`, -1 all, and told) when a recording cannot start.
bool CMainFrame::CheckRecordingDisk(int source)
{
    SetRecordingFolder(GetRecordingFolder());
    if (!CheckFirstSourceVolume())
        return false;
    if (!CheckFirstSourceSpace()) {
        LogRecordingFileNames(source, "C162", "Can not start recording \"%s\" due to low disk space.");
        RecordingWarning("C162 Can not start recording due to low disk space.");
        return false;
    }
    return true;
}

// Names the recordings of the configuration in use: all sources together when two or more
// cameras (or files) are on, the single one otherwise; false when nothing could be named.
bool CMainFrame::PrepareConfiguredRecordingNames()
{
    const VideoConfigState& c = TheVideoConfig();
    bool ready = false;
    if (c.IsCameras() && c.CameraCount() >= 2)
        ready = PrepareRecordingFileNames(-1);
    else if (c.IsCameras() && c.CameraCount() == 1)
        ready = PrepareRecordingFileNames(FirstCameraSource());
    else if (c.IsFiles() && c.FileCount() >= 2)
        ready = PrepareRecordingFileNames(-1);
    else if (c.IsFiles() && c.FileCount() == 1 && FirstOpenFileSource() >= 0)
        ready = PrepareRecordingFileNames(FirstOpenFileSource());
    return ready;
}

// The armed state's preparation once the names are known: settings and frame-data headers
// written into the recordings, fresh event statistics; disarms when naming failed.
void CMainFrame::PrepareArmedRecordings()
{
    MainFrameRecordingState& st = GetRecordingState();
    const bool ready = PrepareConfiguredRecordingNames();
    st.namesReady = ready;
    if (!ready) {
        Disarm();
        return;
    }
    PrepareFrameDataHeaders();
    ResetEventStatistics();
    if (Workflow())
        LogRecording(__LINE__, "C224", "%s", "Waiting to start recording");
}

void CMainFrame::ArmRecording()
{
    if (RemoteLinked()) {
        ToggleRemoteArm();
        return;
    }
    if (!Workflow())
        return;
    const std::string name = AppDisplayName();
    const RecordingConditions& cond = GetRecordingState().conditions;
    char text[1200];
    bool mayArm = true;
    if (!IsTriggerBoxOpen()) {
        std::snprintf(text, sizeof text,
                      "Cannot arm %s to start recording from a digital input event, since %s Trigger Box has not been "
                      "detected. Close %s, connect the Trigger Box and start %s again.",
                      name.c_str(), name.c_str(), name.c_str(), name.c_str());
        RecordingWarning(text);
        mayArm = false;
    } else {
        auto lineless = [](int k) {
            const QVX_InputEvent* e = GlobalEventLists().GetInputEvent(k);
            return e && e->inputLine < 0;
        };
        if (cond.startKind == 2 && cond.startEvent >= 0 && lineless(cond.startEvent)) {
            std::snprintf(text, sizeof text,
                          "Cannot arm %s to start recording from a digital input event %d, since no digital inputs are "
                          "associated with this event. Please associate a digital input line with this event.",
                          name.c_str(), cond.startEvent + 1);
            RecordingWarning(text);
            mayArm = false;
        }
        if (cond.stopKind == 2 && cond.stopEvent >= 0 && lineless(cond.stopEvent)) {
            std::snprintf(text, sizeof text,
                          "Cannot arm %s to start recording, since no digital inputs are associated with input event %d "
                          "responsible for stop recording. Please associate a digital input line with this event.",
                          name.c_str(), cond.stopEvent + 1);
            RecordingWarning(text);
            mayArm = false;
        }
    }
    if (MainExperimentList().GetCurrentExperimentIndex() < 0) {
        std::snprintf(text, sizeof text,
                      "Cannot arm %s to start recording from a digital input event, since experiment has not been selected.",
                      name.c_str());
        RecordingWarning(text);
        mayArm = false;
    }
    if (MainExperimentList().GetCurrentOverlayIndex() >= 1) {
        std::snprintf(text, sizeof text,
                      "%s will only be able to start recording with an original overlay. Please load an original overlay "
                      "using Restore original overlay button from Experiments View.",
                      name.c_str());
        RecordingWarning(text);
        return;
    }
    if (mayArm)
        ArmForStartCondition();
}

void CMainFrame::ToggleRemoteArm()
{
    MainFrameRecordingState& st = GetRecordingState();
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return;
    SetRecordingFolder(GetRecordingFolder());
    // No active source has no recording folder to record into: the same box as a missing one,
    // and nothing is armed.
    const int first = FirstActive();
    if (first < 0 || !IsUsableDataFolder(GetRecordingFolder())) {
        RecordingWarning("C900 Recording folder doesn't exist. Please choose another folder.");
        return;
    }
    bool checksOk = true;
    if (first >= 0 && !CheckFirstSourceVolume()) {
        checksOk = false;
    } else if (first >= 0 && !CheckFirstSourceSpace()) {
        LogRecordingFileNames(-1, "C162", "Can not start recording \"%s\" due to low disk space.");
        RecordingWarning("C162 Can not start recording due to low disk space.");
        checksOk = false;
    }
    if (checksOk) {
        if (st.armed && tm->AreAllLiveSourceFilesOpen()) {
            st.armed = false;
            tm->SetArmed(false);
            if (Cameras3DCalibrated() && Writes3DFile())
                g_pMetr3D->DeleteDv3File();
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                    QVX_ProcessorLock lock(*p);
                    p->SetArmed(false);
                    if (CVideoRecorder* r = p->GetVideoRecorder())
                        r->SetArmed(false);
                }
            tm->DiscardRecordingAll();
            if (!IsEditingLockedByRun())
                EnablePropertyPanes();
            LogRecording(__LINE__, "C136", "%s", "Remote control disabled - DVR control by Norvek Orbin system is now disabled");
        } else {
            st.armed = true;
            tm->SetArmed(true);
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                    QVX_ProcessorLock lock(*p);
                    p->SetArmed(true);
                }
            DisablePropertyPanes();
            const VideoConfigState& c = TheVideoConfig();
            if (c.CameraCount() >= 2)
                PrepareRecordingFileNames(-1);
            else if (c.CameraCount() == 1)
                PrepareRecordingFileNames(FirstCameraSource());
            if (Cameras3DCalibrated() && Writes3DFile() && c.CameraCount() >= 2)
                g_pMetr3D->OpenDv3File();
            st.rearmPending.fill(true);
            PrepareFrameDataHeaders();
            tm->OpenRecordingFilesAll();
            ResetEventStatistics();
            LogRecording(__LINE__, "C135", "%s", "Armed for remote control - DVR control by Norvek Orbin system is now enabled");
        }
    }
    CheckRemoteSynchronisation();
}

void CMainFrame::ArmForStartCondition()
{
    MainFrameRecordingState& st = GetRecordingState();
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return;
    if (!CheckRecordingDisk(-1))
        return;
    if (tm->IsArmed()) {
        Disarm();
        return;
    }
    st.armed = true;
    tm->SetArmedState(true);
    st.reprepared = false;
    OnSaveSettings();
    if (tm->IsAnyActiveSourceRecording() && tm->AreAllActiveSourcesRecording())
        return;
    PrepareArmedRecordings();
}

void CMainFrame::Disarm()
{
    MainFrameRecordingState& st = GetRecordingState();
    st.armed = false;
    if (CTrackModeController* tm = m_video->trackMode.get())
        tm->SetArmedState(false);
    // The session number the naming reserved is given back.
    if (st.namesReady)
        if (QVX_Experiment* e = MainExperimentList().GetCurrentExperiment())
            e->m_lastSessionNumber -= 1;
    st.namesReady = false;
    LogRecording(__LINE__, "C136", "%s", "Remote control disabled");
}

// ---- start and begin ---------------------------------------------------------------------------------------------------

void CMainFrame::StartRecordingAllSources(bool startNow)
{
    MainFrameRecordingState& st = GetRecordingState();
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return;
    if (!RecordingFolderReady() || !CheckRecordingDisk(-1))
        return;
    if (tm->IsAnyActiveSourceRecording() && tm->AreAllActiveSourcesRecording())
        return;
    const VideoConfigState& c = TheVideoConfig();
    const bool ready = PrepareConfiguredRecordingNames();
    st.namesReady = ready;
    if (!ready)
        return;
    ResetEventStatistics();
    const int sessionsBefore = CurrentSessionCount();
    if (Workflow() && ((c.IsCameras() && st.conditions.startKind == 0) || c.IsFiles()))
        AppendSessionsForRecording();
    PrepareFrameDataHeaders();
    if (StandaloneLabelled() || Edition().IsPhotometrySystem())
        st.runStarted = true;
    if (startNow) {
        if (!BeginRecordingAllSources()) {
            RemoveSessionsFrom(sessionsBefore);
            return;
        }
        tm->UpdateFreeDiskSpaceAll();
        LogRecording(__LINE__, "C134", "%s of disk space remaining", FormatByteCount(tm->GetSourceRemainingSpace(0)).c_str());
        LogRecordingFileNames(-1, "C141", PlainTexts() ? "Recording \"%s\" started" : "Recording \"%s\" started locally");
    } else if (Workflow()) {
        LogRecording(__LINE__, "C224", "%s", "Waiting to start recording");
    }
}

void CMainFrame::StartRecordingSource(int source, bool startNow)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    CTrackModeController* tm = m_video->trackMode.get();
    if (!p || !tm)
        return;
    if (!RecordingFolderReady() || !CheckRecordingDisk(source))
        return;
    if (p->IsRecordStarted())
        return;
    MainFrameRecordingState& st = GetRecordingState();
    const bool named = PrepareRecordingFileNames(source);
    st.sourceNamesReady[static_cast<std::size_t>(source)] = named;
    if (!named)
        return;
    const int sessionsBefore = CurrentSessionCount();
    if (Workflow() && st.conditions.startKind == 0)
        AppendSourceSession(source);
    p->BuildBehaviourFrameHeader();
    if (startNow && !BeginSourceRecording(source)) {
        RemoveSessionsFrom(sessionsBefore);
        return;
    }
    ResetSourceEventStatistics(source, true);
    tm->UpdateFreeDiskSpaceAll();
    if (!startNow) {
        LogRecordingFileNames(source, "C224", "Waiting to start recording \"%s\"");
    } else {
        LogRecording(__LINE__, "C134", "%s of disk space remaining",
                     FormatByteCount(tm->GetSourceRemainingSpace(source)).c_str());
        LogRecordingFileNames(source, "C141", Workflow() ? "Recording \"%s\" started" : "Recording \"%s\" started locally");
    }
}

bool CMainFrame::RecordingFolderReady(bool ofSource0)
{
    const CTrackModeController* tm = m_video->trackMode.get();
    if (IsUsableDataFolder(ofSource0 ? (tm ? tm->GetRecordingFolder(0) : std::string()) : GetRecordingFolder()))
        return true;
    RecordingWarning("C911 Recording folder doesn't exist. Please choose another one.");
    return false;
}

bool CMainFrame::BeginRecordingAllSources()
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return false;
    if (!RecordingFolderReady(true))
        return false;
    tm->StartRecordingAll();
    DisablePropertyPanes();
    const VideoConfigState& c = TheVideoConfig();
    if (c.IsCameras()) {
        if (!(RemoteLinked() || (GetRecordingState().runStarted && PlainTexts())))
            return true;
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (c.cameraOn[static_cast<std::size_t>(i)] && !OpenedRecordingFiles(i)) {
                tm->DiscardRecordingAll();
                // Nothing records: the panes locked for the recording are editable again.
                if (!IsEditingLockedByRun())
                    EnablePropertyPanes();
                return false;
            }
        tm->AfterRecordingStarted();
        // The trigger box starts its pulse channels: the photometry set (pair 0 with channels 4 to
        // 7) in the three- and two-wavelength systems, every pair elsewhere.
        if (IsTriggerBoxOpen()) {
            const CVantorEdition& ed = Edition();
            g_pTrigBox->PostRequest(ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()
                                        ? QVX_TrigBox::ReqStartFixedSet
                                        : QVX_TrigBox::ReqStartAllPairs);
        }
    } else if (c.IsFiles()) {
        const int first = GetFirstFileSource();
        if (first < 0 || !OpenedRecordingFiles(first)) {
            tm->DiscardRecordingAll();
            if (!IsEditingLockedByRun())
                EnablePropertyPanes();
            return false;
        }
        tm->AfterRecordingStarted();
    }
    return true;
}

bool CMainFrame::BeginSourceRecording(int source)
{
    CTrackModeController* tm = m_video->trackMode.get();
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!tm || !p)
        return false;
    if (!RecordingFolderReady(true))
        return false;
    p->StartRecordingNow();
    const VideoConfigState& c = TheVideoConfig();
    if ((RemoteLinked() || StandaloneLabelled() || Edition().IsPhotometrySystem()) && c.IsCameras() &&
        c.cameraOn[static_cast<std::size_t>(source)]) {
        if (OpenedRecordingFiles(source)) {
            {
                QVX_ProcessorLock lock(*p);
                p->MarkRecordingStarted();
            }
            if (!StandaloneLabelled() && Edition().IsTriggerBoxPhotometry() && IsTriggerBoxOpen())
                g_pTrigBox->PostPairRequest(source, QVX_TrigBox::PairStart);
        } else {
            QVX_ProcessorLock lock(*p);
            p->DiscardRecording();
            return false;
        }
    }
    // The recording source's settings are read-only until it stops; the others stay editable.
    DisableSourcePropertyPanes(source);
    return true;
}

// ---- stop ---------------------------------------------------------------------------------------------------------------

void CMainFrame::EndRecordingAllSources()
{
    if (CTrackModeController* tm = m_video->trackMode.get())
        tm->StopRecordingAll();
    if (!IsEditingLockedByRun())
        EnablePropertyPanes();
}

void CMainFrame::EndSourceRecording(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    p->StopRecordingNow();
    if (GetRecordingState().armed)
        return;
    GetRecordingState().runStarted = false;
}

void CMainFrame::StopRecordingOnSignalLoss(const char* cause)
{
    MainFrameRecordingState& st = GetRecordingState();
    NoteRecordingStopCause(RecordingStopCause::SignalLoss);
    CTrackModeController* tm = m_video->trackMode.get();
    if (st.armed) {
        st.armed = false;
        if (tm)
            tm->SetArmed(false);
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (CVideoRecorder* r = RecorderOfSource(i))
                r->SetFilesOpen(false);
    }
    EndRecordingAllSources();
    SwitchBehaviourStrobe(-1, false);
    // A recorder ends its recording at its next frame; the source whose signal was lost sends
    // none, so each recording is ended here, under its processor lock as the frame path does.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            if (CVideoRecorder* r = RecorderOfSource(i)) {
                QVX_ProcessorLock lock(*p);
                r->StopRecording();
            }
    // The line names what stopped the recordings, not the acquisition system, which did not.
    const std::string text = std::string("Recording \"%s\" stopped: ") + cause + " (%d dropped frame(s), %d MQU)";
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (p && p->IsCameraSource())
            LogRecordingStopped(i, "C140", text.c_str());
    }
}

void CMainFrame::SwitchBehaviourStrobe(int source, bool on)
{
    if (!Edition().IsPhotometrySystem() || !m_video->sources)
        return;
    const VideoConfigState& c = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (source >= 0 ? i != source : !c.cameraOn[static_cast<std::size_t>(i)])
            continue;
        if (!IsBehavioralSource(i))
            continue;
        QVX_Camera* camera = m_video->sources->GetCamera(i);
        if (!camera)
            continue;
        if (on) {
            camera->StopCapture();
            camera->EnableStrobe(1);
            camera->StartCapture();
        } else {
            camera->DisableStrobe(1);
        }
    }
}

void CMainFrame::CheckRemoteSynchronisation()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsActive(i) && RemoteInputOn(i)) {
            LogRecording(__LINE__, "C898", "%s", "VAQ and Taviscan out of synch.");
            RecordingWarning(std::string("C898 VAQ and Taviscan out of synch. DVR has probably been stopped prematurely.\n") +
                             "Make sure VAQ is powered on and all cable connections are secure. Press stop\n" +
                             "function on VAQ to resynch. Please contact Norvek if problem persists.");
            return;
        }
}

// ---- end of a recording -----------------------------------------------------------------------------------------------

void CMainFrame::OnLocalRecordingStopped(int source)
{
    CTrackModeController* tm = m_video->trackMode.get();
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!tm || !p)
        return;
    MainFrameRecordingState& st = GetRecordingState();
    if (TheVideoConfig().IsCameras())
        SwitchBehaviourStrobe(source, false);
    if (!tm->IsNoSourceArmed()) {
        if (tm->IsClockLost() || tm->IsVideoLost()) {
            tm->DiscardRecordingAll();
            st.armed = false;
            tm->SetArmed(false);
        }
        if (!RemoteInputOn(source))
            LogRecordingStopped(source, "C186", "Standalone recording \"%s\" stopped (%d dropped frame(s), %d MQU)");
    }
    const VideoConfigState& c = TheVideoConfig();
    if (c.IsFiles()) {
        EndSourceRecording(source);
        LogRecordingStopped(source, "C142",
                            PlainTexts() ? "Recording \"%s\" stopped (%d dropped frame(s), %d MQU)"
                                         : "Recording \"%s\" stopped locally (%d dropped frame(s), %d MQU)");
        OnFileRecordingStopped(source);
    }
    if (p->IsArmed() && c.IsCameras()) {
        PrepareRecordingFileNames(source);
        p->RearmRecorder();
    }
}

void CMainFrame::OnArmedRecordingStopped(int source)
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return;
    MainFrameRecordingState& st = GetRecordingState();
    LogRecordingStopped(source, "C142", "Recording \"%s\" stopped (%d dropped frame(s), %d MQU)");
    if (TheVideoConfig().IsCameras())
        SwitchBehaviourStrobe(source, false);
    if (st.reprepared || !tm->IsNoOtherSourceRecording(source))
        return;
    st.reprepared = true;
    PrepareArmedRecordings();
}

void CMainFrame::OnRemoteRecordingStopped(int source)
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm || source < 0 || source >= kMaxVideoSources)
        return;
    MainFrameRecordingState& st = GetRecordingState();
    if (tm->IsClockLost() || tm->IsVideoLost()) {
        tm->DiscardRecordingAll();
        st.armed = false;
        tm->SetArmed(false);
    }
    // The stop's line names who stopped the recording. The acquisition system is named only for
    // a stop it sent (the input off with no other cause), and only in the edition linked to it;
    // a stop after a lost signal or a recorder failure has been logged with its cause already.
    const std::size_t k = static_cast<std::size_t>(source);
    RecordingStopCause cause = st.stopCause[k];
    st.stopCause[k] = RecordingStopCause::None;
    if (cause == RecordingStopCause::None && !RemoteInputOn(source))
        cause = RecordingStopCause::Remote;
    switch (cause) {
    case RecordingStopCause::Remote:
        if (Edition().IsOrbinLinked())
            LogRecordingStopped(source, "C140", "Recording \"%s\" stopped by Norvek Orbin system (%d dropped frame(s), %d MQU)");
        else
            LogRecordingStopped(source, "C186", "Standalone recording \"%s\" stopped (%d dropped frame(s), %d MQU)");
        break;
    case RecordingStopCause::User:
        LogRecordingStopped(source, "C142",
                            PlainTexts() ? "Recording \"%s\" stopped (%d dropped frame(s), %d MQU)"
                                         : "Recording \"%s\" stopped locally (%d dropped frame(s), %d MQU)");
        break;
    case RecordingStopCause::Condition:
        LogRecordingStopped(source, "C142", "Recording \"%s\" stopped by its stop condition (%d dropped frame(s), %d MQU)");
        break;
    case RecordingStopCause::SignalLoss:
    case RecordingStopCause::None:
        break;
    }
    if (Cameras3DCalibrated() && Records3D() && Writes3DFile())
        g_pMetr3D->CloseDv3File();
    const VideoConfigState& c = TheVideoConfig();
    if (c.IsFiles()) {
        // The files go on recording until every source has been stopped.
        if (!AreAllFileSourcesStopped()) {
            EndRecordingAllSources();
            LogRecordingStopped(source, "C142",
                                PlainTexts() ? "Recording \"%s\" stopped (%d dropped frame(s), %d MQU)"
                                             : "Recording \"%s\" stopped locally (%d dropped frame(s), %d MQU)");
        }
        OnFileRecordingStopped(source);
    }
    if (!st.armed)
        return;
    RenameTemporaryRecordingFiles(source);
    st.serverNameReceived[static_cast<std::size_t>(source)] = false;
    st.rearmPending[static_cast<std::size_t>(source)] = false;
    if (!c.IsCameras())
        return;
    if (c.CameraCount() >= 2) {
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (c.cameraOn[static_cast<std::size_t>(i)] && st.rearmPending[static_cast<std::size_t>(i)])
                return;
        PrepareRecordingFileNames(-1);
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                p->RearmRecorder();
                st.rearmPending[static_cast<std::size_t>(i)] = true;
            }
        if (Cameras3DCalibrated() && Writes3DFile())
            g_pMetr3D->OpenDv3File();
    } else if (c.CameraCount() == 1) {
        PrepareRecordingFileNames(source);
        if (QVX_SourceProcessor* p = GetSourceProcessor(source))
            p->RearmRecorder();
    }
}

void CMainFrame::RenameTemporaryRecordingFiles(int source)
{
    MainFrameRecordingState& st = GetRecordingState();
    if (source < 0 || source >= kMaxVideoSources || !st.serverNameReceived[static_cast<std::size_t>(source)])
        return;
    struct Item {
        bool on;
        std::string temporary, final;
        const char *okCode, *okText, *failCode, *failText;
    };
    const Item items[] = {
        {IsSourceAviOutputOn(source), GetSourceAviFileName(source), GetSourceFinalAviFileName(source), "C181",
         "Temporary AVI file \"%s\" renamed to \"%s\"", "C182", "Renaming temporary AVI file \"%s\" failed"},
        {IsSourceDvtOutputOn(source), GetSourceCoordinateFileName(source), GetSourceFinalDvtFileName(source), "C183",
         "Temporary DVT file \"%s\" renamed to \"%s\"", "C184", "Renaming temporary DVT file \"%s\" failed"},
        {Cameras3DCalibrated() && Writes3DFile(), g_pMetr3D ? g_pMetr3D->GetDv3FileName() : std::string(),
         g_pMetr3D ? g_pMetr3D->GetFinalDv3FileName() : std::string(), "C181", "Temporary DV3 file \"%s\" renamed to \"%s\"",
         "C182", "Renaming temporary DV3 file \"%s\" failed"},
    };
    for (const Item& item : items) {
        // No final name for this file: the server named no file for this recording, and the
        // temporary file stays where it is.
        if (!item.on || item.final.empty())
            continue;
        switch (RenameTemporaryFile(item.temporary, item.final, st.renameWaits)) {
        case RenameOutcome::Skipped:
            break;
        case RenameOutcome::Renamed:
            // The final name holds the recording server's bytes: logged escaped.
            LogRecording(__LINE__, item.okCode, item.okText, item.temporary.c_str(), EscapeForLog(item.final).c_str());
            break;
        case RenameOutcome::Failed:
            LogRecording(__LINE__, item.failCode, item.failText, item.temporary.c_str());
            break;
        }
    }
    // The final names belonged to the recording that just ended; the next one waits for its own.
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        QVX_ProcessorLock lock(*p);
        if (CVideoRecorder* r = p->GetVideoRecorder())
            r->ClearFinalFileNames();
    }
    if (g_pMetr3D)
        g_pMetr3D->SetFinalDv3FileName("");
}

void CMainFrame::AppendSessionsForRecording()
{
    QVX_ExperimentList& list = MainExperimentList();
    if (!list.GetCurrentExperiment())
        return;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!IsActive(i) || !IsBehavioralSource(i))
            continue;
        AppendSourceSession(i);
        QVX_Experiment* e = list.GetCurrentExperiment();
        if (e && e->m_sessions.size() == 1 && list.GetCurrentSessionIndex() < 0)
            list.SetCurrentSessionIndex(0);
    }
}

void CMainFrame::AppendSourceSession(int source)
{
    QVX_ExperimentList& list = MainExperimentList();
    if (source < 0 || source >= kMaxVideoSources || !list.GetCurrentExperiment())
        return;
    MainFrameRecordingState& st = GetRecordingState();
    auto session = std::make_unique<QVX_Trial>(st.sessionRecords[static_cast<std::size_t>(source)]);
    st.sessionIndexOfSource[static_cast<std::size_t>(source)] = list.AppendSession(std::move(session));
    std::string error;
    if (!list.StoreAddedSession(source, &error))
        LogRecording(__LINE__, "", "The session of source %d is not stored: %s", source + 1, error.c_str());
    else {
        if (IsExperimentsPaneOpen())
            ExperViewWndPtr->UpdateSessionCount();
        if (ISessionsView* view = TrialsViewPtr())
            view->AddSessionRow(st.sessionIndexOfSource[static_cast<std::size_t>(source)]);
    }
}

int CMainFrame::CurrentSessionCount() const
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    return e ? static_cast<int>(e->m_sessions.size()) : 0;
}

void CMainFrame::RemoveSessionsFrom(int count)
{
    QVX_ExperimentList& list = MainExperimentList();
    bool removed = false;
    for (int n = CurrentSessionCount() - 1; n >= count && n >= 0; --n) {
        std::string error;
        if (DeleteSessionWithFiles(list, n, &error)) {
            removed = true;
            LogRecording(__LINE__, "", "Session %d removed: its recording did not start", n + 1);
        } else {
            LogRecording(__LINE__, "", "Session %d of a recording that did not start is kept: %s", n + 1, error.c_str());
        }
    }
    if (!removed)
        return;
    if (IsExperimentsPaneOpen())
        ExperViewWndPtr->UpdateSessionCount();
    if (ISessionsView* view = TrialsViewPtr())
        view->RefillGrid();
}

// ---- notices and messages ----------------------------------------------------------------------------------------------

void CMainFrame::LogRecordingStartedMessage(int source, const char* code, const char* text)
{
    if (!RemoteInputOn(source))
        return;
    if (CTrackModeController* tm = m_video->trackMode.get()) {
        tm->UpdateFreeDiskSpaceAll();
        LogRecording(__LINE__, "C134", "%s of disk space remaining", FormatByteCount(tm->GetFirstRecordingRemainingSpace()).c_str());
    }
    LogRecordingFileNames(source, code, text);
}

// The first recorded frame of source i in a started run: the standalone started message when
// the source is armed and its remote recording input is on.
void CMainFrame::OnRecordingStartedInRun(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p && p->IsArmed())
        LogRecordingStartedMessage(source, "C185", "Standalone recording \"%s\" started");
}

// The first recorded frame of source i otherwise. The recording server's control program
// writes its own started message; this one is written only while that program does not run
// (with flag D or J also whenever the acquisition program does not run).
void CMainFrame::OnRecordingStarted(int source)
{
    MainFrameRecordingState& st = GetRecordingState();
    // A cause noted for a source that was not recording then belongs to no stop of this one. The
    // notice comes after the recording's first frame, so a stop may have been asked for since
    // (the recording no longer started): its cause is this recording's and stays.
    if (source >= 0 && source < kMaxVideoSources)
        if (QVX_SourceProcessor* p = GetSourceProcessor(source); p && p->IsRecordStarted())
            st.stopCause[static_cast<std::size_t>(source)] = RecordingStopCause::None;
    if (st.armed) {
        const bool write = !IsProcessRunning("NorvControl.exe") ||
                           (Edition().HasEditionFlagDOrJ() && !IsProcessRunning("Pelmar.exe"));
        if (write) {
            if (Edition().IsOrbinLinked())
                LogRecordingStartedMessage(source, "C137", "Recording \"%s\" started by Norvek Orbin system");
            else
                LogRecordingStartedMessage(source, "C185", "Standalone recording \"%s\" started");
        }
    }
    // The event statistics count from the start of the recording: all of them when the source
    // that paces the results (the first source of the configuration) starts, else its own.
    const bool pacing = source == FirstActive();
    if (Edition().HasEditionFlagDOrJ()) {
        if (pacing)
            ResetAllEvents();  // every source's and global event, and the statistics view's counters
    } else if (StandaloneLabelled()) {
        if (!st.runStarted)
            ResetSourceEventStatistics(source, true);
        else if (pacing)
            ResetEventStatistics();
    }
}

// A behaviour source closed its data files: its session's row shows what was recorded, and
// once no behaviour source writes a data file any more the group track view shows the
// current session's tracks again.
void CMainFrame::OnBehaviourDataFilesClosed(int source)
{
    if (source < 0 || source >= kMaxVideoSources)
        return;
    if (ISessionsView* view = TrialsViewPtr())
        view->UpdateSessionDuration(GetRecordingState().sessionIndexOfSource[static_cast<std::size_t>(source)]);
    if (!AreBehaviourDataFilesClosed() || !IsGroupTrackPaneOpen())
        return;
    QVX_ExperimentList& list = MainExperimentList();
    LoadSessionZones(list, list.GetCurrentSessionIndex(), MakeSessionSources());
    LayoutOpenGroupTrackView();
}

void CMainFrame::OnRecordingStoppedNotice(int source)
{
    const CVantorEdition& ed = Edition();
    if (RemoteLinked())
        OnRemoteRecordingStopped(source);
    else if (DatedEditions())
        OnLocalRecordingStopped(source);
    else if (Workflow()) {
        if (m_video->trackMode && m_video->trackMode->IsArmed())
            OnArmedRecordingStopped(source);
        else
            OnLocalRecordingStopped(source);
    }
    (void)ed;
    // The session's row shows the length of the track just written.
    if (source >= 0 && source < kMaxVideoSources)
        if (ISessionsView* view = TrialsViewPtr())
            view->UpdateSessionDuration(GetRecordingState().sessionIndexOfSource[static_cast<std::size_t>(source)]);
    // The last recording stopped and nothing is armed: the panes are editable again. While the
    // others go on recording, the stopped source's own panes are.
    if (!IsEditingLockedByRun())
        EnablePropertyPanes();
    else if (source >= 0 && source < kMaxVideoSources && !(m_video->trackMode && m_video->trackMode->IsArmed()))
        if (QVX_SourceProcessor* p = GetSourceProcessor(source); p && !p->IsRecording())
            EnableSourcePropertyPanes(source);
}

namespace {

bool IsSourceRecordStarted(int source)
{
    const QVX_SourceProcessor* p = GetSourceProcessor(source);
    return p != nullptr && p->IsRecordStarted();
}

} // namespace

LRESULT CMainFrame::OnRecorderNotice(WPARAM code, int source)
{
    MainFrameRecordingState& st = GetRecordingState();
    CTrackModeController* tm = m_video->trackMode.get();
    int sessionsBefore = 0;
    switch (static_cast<std::uint32_t>(code)) {
    case CVideoRecorder::kNoticeStarted:
        if (RemoteLinked())
            OnRecordingStarted(source);
        else if (PlainTexts()) {
            if (st.runStarted)
                OnRecordingStartedInRun(source);
            else
                OnRecordingStarted(source);
        }
        break;
    case CVideoRecorder::kNoticeDataFilesClosed:
        OnBehaviourDataFilesClosed(source);
        break;
    case CVideoRecorder::kNoticeDiskFull:
        LogRecordingStopped(source, "C159", "Recording \"%s\" stopped due to low disk space (%d dropped frame(s), %d MQU)");
        StopRecordingOnSignalLoss("the disk is full");
        RecordingWarning("C159 Recording stopped due to low disk space.");
        break;
    case CVideoRecorder::kNoticeVolumeUnreadable:
        LogRecording(__LINE__, "C967", "%s", "Can not start recording since disk information cannot be retrieved");
        StopRecordingOnSignalLoss("the disk information cannot be retrieved");
        RecordingWarning("C967 Can not start recording since disk information cannot be retrieved.");
        break;
    case CVideoRecorder::kNoticeNoFileName: {
        static constexpr const char* kText = "Can not start recording. File number cannot exceed 999. Delete or rename "
                                             "video (*.AVI and *.DVT) files in the recording folder and try again.";
        LogRecording(__LINE__, "C968", "%s", kText);
        StopRecordingOnSignalLoss("no file name is left");
        RecordingWarning(std::string("C968 ") + kText);
        break;
    }
    case CVideoRecorder::kNoticeNoSpaceAtStart:
        LogRecording(__LINE__, "C969", "%s", "Can not start recording due to low disk space.");
        StopRecordingOnSignalLoss("low disk space at the start");
        RecordingWarning("C969 Can not start recording due to low disk space.");
        break;
    case 6:
        LogRecording(__LINE__, "C167", "%s", "Date has changed since the last file was recorded. The file number reset to 001.");
        break;
    case 7:
        // Every source posts its own notice; after the run's stop the notices of the others find
        // their recordings stopped (and logged) already.
        if (st.runStarted)
            StopRecordings(RecordingStopCause::Condition);
        else if (IsSourceRecordStarted(source))
            StopSourceRecording(source, RecordingStopCause::Condition);
        break;
    case 8:
        if (st.conditions.stopKind == 2) {
            if (st.conditions.stopEvent >= 0 && GlobalEventLists().GetInputEventCount() > 0)
                StopRecordings(RecordingStopCause::Condition);
        } else if (IsSourceRecordStarted(source)) {
            StopSourceRecording(source, RecordingStopCause::Condition);
        }
        break;
    case 9:
        if ((tm && tm->IsAnyActiveSourceRecording()) || ExportOrUpdateRunning())
            break;
        if (!RecordingFolderReady())
            break;
        sessionsBefore = CurrentSessionCount();
        AppendSessionsForRecording();
        st.reprepared = false;
        SwitchBehaviourStrobe(-1, true);
        ResetEventStatistics();
        st.runStarted = true;
        if (!BeginRecordingAllSources()) {
            SwitchBehaviourStrobe(-1, false);
            RemoveSessionsFrom(sessionsBefore);
            break;
        }
        if (tm) {
            tm->UpdateFreeDiskSpaceAll();
            LogRecording(__LINE__, "C134", "%s of disk space remaining", FormatByteCount(tm->GetSourceRemainingSpace(0)).c_str());
        }
        LogRecordingFileNames(-1, "C141", "Recording \"%s\" started");
        break;
    case CVideoRecorder::kNoticeFatLimit:
        LogRecordingStopped(source, "C158",
                            "Recording \"%s\" stopped since file size on on FAT32 drive cannot exceed 4GB (%d dropped frame(s), "
                            "%d MQU)");
        RecordingWarning("C158 Can't create AVI files more than 4GB on FAT32 drive. \n Please consult the manual about "
                         "changing the external hard drive format to NTFS.");
        break;
    default:
        break;
    }
    return 0;
}

bool CMainFrame::OnRecordingMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    MainFrameRecordingState& st = GetRecordingState();
    result = 0;
    switch (msg) {
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds)
            return true;
        if (cds->dwData == 0x3C) {
            // At most 256 bytes, cut at the first zero; a name without one is bounded there.
            const std::size_t size = std::min<std::size_t>(cds->cbData, 256);
            const char* data = static_cast<const char*>(cds->lpData);
            const std::string name = data ? std::string(data, strnlen(data, size)) : std::string();
            for (int i = 0; i < m_video->sourceCount && i < kMaxVideoSources; ++i)
                st.serverNameReceived[static_cast<std::size_t>(i)] = true;
            // Another process's bytes: logged escaped, so they can neither break the log line
            // nor fake another one.
            LogRecording(__LINE__, "C186", "File name %s received from Norvek Server to rename temp files at the end of recording",
                         EscapeForLog(name).c_str());
            ApplyServerFileName(name);
        } else if (cds->dwData == 0x3D && cds->lpData && cds->cbData >= 8) {
            const auto* b = static_cast<const std::uint8_t*>(cds->lpData);
            std::uint64_t low = 0;
            for (int k = 0; k < 4; ++k)
                low |= std::uint64_t(b[k]) << (8 * k);
            st.serverTimeZero = low | (std::uint64_t(b[4]) << 32);
            // Every camera source's recordings carry the server's time zero.
            for (int i = 0; i < kMaxVideoSources; ++i) {
                if (!TheVideoConfig().cameraOn[static_cast<std::size_t>(i)])
                    continue;
                if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                    p->SetRecordingTimeZero(st.serverTimeZero);
                    QVX_ProcessorLock lock(*p);
                    p->SetTimeZeroReceived(true);
                }
            }
            LogRecording(__LINE__, "C185", "Recording time zero %llu received from Norvek Server", st.serverTimeZero);
        } else if (cds->dwData == kRemoteCommandDataKind) {
            result = OnRemoteCommandRecord(cds->lpData, cds->cbData) ? TRUE : FALSE;
            return true;
        }
        result = TRUE;
        (void)wParam;
        return true;
    }
    case WM_USER + 3:
        switch (wParam) {
        case 0:
        case 1:
            // Each processor posts its own change; the flag is for the whole run, so a source
            // whose objects are reasonable does not hide another one's that are not.
            if (m_video->trackMode)
                m_video->trackMode->SetReasonableObjects(wParam == 1 &&
                                                         m_video->trackMode->AllActiveSourcesHaveReasonableObjects());
            break;
        case 2:
            LogRecording(__LINE__, "C900", "%s", "Clock signal not detected");
            if (m_video->trackMode && m_video->trackMode->AreAllActiveSourcesRecording() &&
                m_video->trackMode->IsAnyActiveSourceRecording())
                LogRecordingFileNames(-1, "C902", "Recording \"%s\" stopped due to loss of clock");
            StopRecordingOnSignalLoss("the clock signal was lost");
            if (const std::string box = ClockNoticeBoxText(); !box.empty())
                RecordingWarning(box);
            break;
        case 3:
            LogRecording(__LINE__, "C901", "%s", "Clock signal detected");
            CheckRemoteSynchronisation();
            break;
        default:
            break;
        }
        return true;
    case WM_USER + 4: {
        static constexpr const char* kCodes[] = {"C127", "C129", "C128"};
        static constexpr const char* kTexts[] = {"Remote start received and discarded", "Remote pause received and discarded",
                                                 "Remote stop received and discarded"};
        static constexpr const char* kWords[] = {"start", "pause", "stop"};
        if (wParam > 2)
            return true;
        LogRecording(__LINE__, kCodes[wParam], "%s", kTexts[wParam]);
        if (Edition().IsOrbinLinked()) {
            char text[600];
            std::snprintf(text, sizeof text,
                          "%s Unexpected remote %s command received and discarded. Taviscan is not in armed mode so no "
                          "actions are taken when receiving remote commands. Please check your experimental setup to "
                          "ensure that video and/or neural data are not lost unexpectedly.",
                          kCodes[wParam], kWords[wParam]);
            RecordingWarning(text);
        }
        return true;
    }
    case WM_USER + 14: {
        // The variant of the server's file name: the name is the one the server left with the
        // first camera source's processor, and it gives this recording its final names.
        for (int i = 0; i < m_video->sourceCount && i < kMaxVideoSources; ++i)
            st.serverNameReceived[static_cast<std::size_t>(i)] = true;
        const int first = recside::FirstCameraSource();
        QVX_SourceProcessor* p = first >= 0 ? GetSourceProcessor(first) : nullptr;
        if (!p)
            return true;
        const std::string name = p->GetServerFileName();
        LogRecording(__LINE__, "C186", "File name %s received from Halvorin Server to rename temp files at the end of recording",
                     name.c_str());
        ApplyServerFileName(name);
        return true;
    }
    case WM_USER + 15:
        // The time zero a processor last kept for the process.
        LogRecording(__LINE__, "C187", "Recording time zero %llu received from Halvorin Server",
                     static_cast<unsigned long long>(QVX_SourceProcessor::GetProcessRecordingTimeZero()));
        return true;
    default:
        return false;
    }
}
