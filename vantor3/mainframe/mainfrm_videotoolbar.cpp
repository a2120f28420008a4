// The main frame's side of the video pane's per-source toolbar: the recording commands of one
// source and the states of their buttons, the tracking-mode commands run as the frame's own,
// and when the tracking-mode buttons may be used.
#include "vantor3/mainframe/mainfrm_base.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_calib3d.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defscene/scenehost.h"
#include "vantor3/panes/videoview.h"

void CMainFrame::RecordSourceFromToolbar(int view) { OnSourceRecord(view); }

void CMainFrame::PauseSourceFromToolbar(int view) { ToggleSourcePause(view); }

void CMainFrame::StopSourceFromToolbar(int view) { StopSourceRecording(view); }

void CMainFrame::UpdateSourceToolbarButton(unsigned id, int view, ui::CCmdUI* cmdUI)
{
    if (!cmdUI)
        return;
    if (id == CVideoPane::kRecord)
        UpdateSourceRecordCommand(cmdUI, view);
    else if (id == CVideoPane::kPause)
        UpdateSourcePauseCommand(cmdUI, view);
    else if (id == CVideoPane::kStop)
        UpdateSourceStopCommand(cmdUI, view);
    // A greyed button says why, as the DVR menu's item of the same command does.
    if (cmdUI->enabled && !*cmdUI->enabled && cmdUI->disabledReason.value_or("").empty()) {
        const UINT dvr = id == CVideoPane::kRecord  ? recside::SourceRecordCommandId(view)
                         : id == CVideoPane::kPause ? recside::SourcePauseCommandId(view)
                                                    : recside::SourceStopCommandId(view);
        if (dvr != 0)
            cmdUI->SetDisabledReason(DisabledReasonOf(dvr));
    }
}

bool CMainFrame::RouteMainFrameCommand(unsigned id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    return OnCmdMsg(id, code, cmdUI);
}

bool CMainFrame::AreTrackingButtonsAllowed()
{
    const CTrackModeController* tm = m_video ? m_video->trackMode.get() : nullptr;
    if (tm && (tm->IsArmed() || tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording()))
        return false;
    if (m_calib3d && m_calib3d->timerArmed)
        return false;  // a multi-camera calibration runs
    if (scenehost::IsStartCountdownRunning() || scenehost::IsAnySourceCountingDown())
        return false;
    return !MainExperimentList().CurrentExperimentHasRecordedSessions();
}
