// CMainFrame, remote block: the start, pause, resume and stop commands of the external equipment.
//
// The recording server and the acquisition system's control program reach the main frame's
// published window with a WM_COPYDATA record of data kind 0x3E: exactly 4 bytes, a little-endian
// uint32 command (0 start, 1 pause, 2 stop, 3 resume). Anything else is refused and logged
// without touching a recorder: the peer is outside the program. A command drives the remote
// inputs of the recorders of every source taking part (camera flag in the Cameras
// configuration, file flag in the Files configuration); what follows comes from the recorders'
// own notices: started (C137 or C185 while armed), stopped (the end of a remote recording with
// the renaming and the re-arm), the pause panes (C138, C139). A command that reaches sources not
// armed for a remote recording is reported once as discarded (WM_USER + 4: C127, C129, C128).
//
// A peer that goes away during a recording sends nothing more: the recording goes on until a
// stop arrives (from a peer that comes back) or the user stops it; its files stay whole. The
// status tick watches the recording server's window during a remote recording: its loss is
// logged once and shown in the status bar, and Stop is enabled until the server is back.
#include "vantor3/mainframe/mainfrm_base.h"

#include <cstdint>

#include "norvclient/server_names.h"
#include "platform/ui/statusbar.h"
#include "platform/win/window.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

const char* CommandName(int command)
{
    switch (command) {
    case QVX_SourceProcessor::kRemoteStart: return "start";
    case QVX_SourceProcessor::kRemotePause: return "pause";
    case QVX_SourceProcessor::kRemoteStop: return "stop";
    case QVX_SourceProcessor::kRemoteResume: return "resume";
    default: return "?";
    }
}

// The code of the discarded-command notice (WM_USER + 4): 0 start, 1 pause, 2 stop.
WPARAM DiscardCode(int command)
{
    return command == QVX_SourceProcessor::kRemoteStop    ? 2
           : command == QVX_SourceProcessor::kRemoteStart ? 0
                                                          : 1;
}

bool TakesPart(int i)
{
    const VideoConfigState& c = TheVideoConfig();
    const std::size_t k = static_cast<std::size_t>(i);
    return (c.IsCameras() && c.cameraOn[k]) || (c.IsFiles() && c.fileOn[k]);
}

} // namespace

bool CMainFrame::OnRemoteCommandRecord(const void* data, DWORD bytes)
{
    if (data == nullptr || bytes != 4) {
        LogRecording(__LINE__, "", "Remote command refused: a record of %u bytes, not 4", static_cast<unsigned>(bytes));
        return false;
    }
    const auto* b = static_cast<const std::uint8_t*>(data);
    const std::uint32_t command = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                  (std::uint32_t(b[3]) << 24);
    if (command > static_cast<std::uint32_t>(QVX_SourceProcessor::kRemoteResume)) {
        LogRecording(__LINE__, "", "Remote command refused: unknown command %u", command);
        return false;
    }
    ApplyRemoteCommand(static_cast<int>(command));
    return true;
}

void CMainFrame::ApplyRemoteCommand(int command)
{
    using Result = QVX_SourceProcessor::RemoteResult;
    LogRecording(__LINE__, "", "Remote %s received", CommandName(command));
    bool discarded = false;
    int reached = 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!TakesPart(i))
            continue;
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (p == nullptr)
            continue;
        ++reached;
        const Result r = p->ApplyRemoteCommand(command);
        discarded = discarded || r == Result::Discarded;
        if (r == Result::Stopped)
            NoteRecordingStopCause(RecordingStopCause::Remote, i);
    }
    if (reached == 0)
        LogRecording(__LINE__, "", "Remote %s not applied: no source takes part", CommandName(command));
    if (discarded)
        PostMessageA(GetSafeHwnd(), WM_USER + 4, DiscardCode(command), 0);
}

void CMainFrame::NoteRecordingStopCause(RecordingStopCause cause, int source)
{
    MainFrameRecordingState& st = GetRecordingState();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (source < 0 ? TakesPart(i) : i == source)
            st.stopCause[static_cast<std::size_t>(i)] = cause;
}

void CMainFrame::WatchRecordingServer()
{
    MainFrameRecordingState& st = GetRecordingState();
    CTrackModeController* tm = m_video ? m_video->trackMode.get() : nullptr;
    const bool recording = recside::RemoteLinked() && tm && tm->IsAnyActiveSourceRecording();
    if (!recording) {
        st.serverWatched = false;
        st.serverLost = false;
        return;
    }
    HWND server = win::FindPublishedWindow(norvclient::kServerWindowName);
    const bool alive = server != nullptr && IsWindow(server);
    if (alive) {
        if (st.serverLost)
            LogRecording(__LINE__, "", "%s", "The recording server is back; the recording goes on");
        st.serverWatched = true;
        st.serverLost = false;
        return;
    }
    // A recording that no server has been seen for (started by the acquisition system's own
    // program) has no link to lose.
    if (!st.serverWatched)
        return;
    static constexpr const char* kLost = "Recording server lost: the recording goes on; press Stop to end it";
    if (!st.serverLost) {
        st.serverLost = true;
        LogRecording(__LINE__, "", "%s", "The link to the recording server is lost during a recording; Stop ends it");
    }
    if (ui::CStatusBar* bar = GetStatusBar()) {
        bar->ShowPane(StatusPaneId::DvrStatus, true);
        bar->SetPaneText(StatusPaneId::DvrStatus, kLost);
    }
}
