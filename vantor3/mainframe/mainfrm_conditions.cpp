// CMainFrame: the Start/Stop Conditions command (33278) of the experiment editions. Its dialog
// edits the conditions that start and stop a recording (a delay, an input event, a duration),
// which the frame's record owners keep and the source processors test on every frame.
#include "vantor3/mainframe/mainfrm_base.h"

#include <mutex>

#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/startstopdlg.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace recside;

namespace {

constexpr UINT kIdStartStopConditions = 33278;

} // namespace

// Each trigger is filled only when its kind is the selected one; otherwise it gets a neutral
// value, 0.0 for the duration and -1 for an input event. With stopKind 1, stopDuration 30 and a
// leftover stopEvent 4, stopAfterSeconds becomes 30 and stopInputEvent stays -1, so the leftover
// event is not passed on. A start kind other than 2 sets no start event here.
void PublishRecordingTriggers(const RecordingConditions& c)
{
    QVX_SourceProcessor::RecordingTriggers t;
    t.stopAfterSeconds = c.stopKind == 1 ? c.stopDuration : 0.0;
    t.startInputEvent = c.startKind == 2 ? c.startEvent : -1;
    t.stopInputEvent = c.stopKind == 2 ? c.stopEvent : -1;
    QVX_SourceProcessor::SetRecordingTriggers(t);
}

// Returns true for this id whatever the code, even for an Update that comes without a cmdUI, and
// false for every other id.
bool CMainFrame::OnConditionsCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (id != kIdStartStopConditions)
        return false;
    if (code == ui::CmdCode::Execute)
        OnStartStopConditions();
    else if (code == ui::CmdCode::Update && cmdUI)
        OnUpdateStartStopConditions(cmdUI);
    return true;
}

void CMainFrame::OnStartStopConditions()
{
    CMainFrameRecordOwners& owners = GetRecordOwners();
    CStartStopDialog dialog(GetMainWindow());
    dialog.m_title = AppDisplayName();
    dialog.m_conditions = owners.GetConditions();
    {
        // The lock is held only while the names are gathered. The block ends before DoModal, as
        // holding it there would keep other threads waiting for the lock until the user closes the
        // dialog.
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::lock_guard<std::recursive_mutex> g(lists.GetLock());
        for (int i = 0; i < lists.GetInputEventCount(); ++i)
            if (const QVX_InputEvent* e = lists.GetInputEvent(i))
                dialog.m_inputEvents.push_back(e->GetName());
    }
    // Leaving the dialog by anything but OK skips both SetConditions and the overlay update.
    if (dialog.DoModal() != IDOK)
        return;
    owners.SetConditions(dialog.m_conditions);
    UpdateOverlaySettingsRecord(10085, -1, -1, -1);
}

void CMainFrame::OnUpdateStartStopConditions(ui::CCmdUI* cmdUI)
{
    const VideoConfigState& c = TheVideoConfig();
    CTrackModeController* tm = m_video->trackMode.get();
    // tm is tested first, so the early return below also guards the calls through tm that follow.
    const bool shown = tm && c.IsCameras() && (Edition().IsPhotometrySystem() || Edition().HasEditionFlagIOnly());
    cmdUI->Show(shown);
    if (!shown)
        return;
    const MainFrameRecordingState& st = GetRecordingState();
    const QVX_ExperimentList& list = MainExperimentList();
    // One true term is enough to grey the command. g_pTavima may be null, in which case no
    // calibration counts as running.
    const bool busy = tm->IsAnyLiveSourceFileOpen() || st.armed || !tm->AllActiveSourcesHaveReasonableObjects() ||
                      tm->IsClockLost() || tm->IsVideoLost() || m_video->camerasInitialising ||
                      IsLedTestModeOn() || IsFiberWindowPositioningOn() ||
                      (g_pTavima && g_pTavima->IsCalibrationRunning()) || st.countdownRunning ||
                      IsAnySourceCountingDown() || list.IsExportJobRunning() || list.IsSessionUpdateJobRunning();
    // Index 0 is a valid current experiment; a negative index keeps the command disabled even when
    // nothing is busy.
    cmdUI->Enable(!busy && list.GetCurrentExperimentIndex() >= 0);
}
