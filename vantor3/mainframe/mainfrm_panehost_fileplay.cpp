// The main frame's services for the video edit pane: the playback state and commands, seeking,
// the playback timer and the repeat flag.
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

// Answers the video edit pane's questions about file playback and hands its commands to the main
// frame. State and current frame are loaded separately from the shared playback record, so two
// calls in a row are not one snapshot.
int CMainFramePaneHost::GetFilePlaybackState() { return m_frame.GetFilePlayback().state.load(); }

int CMainFramePaneHost::GetCurrentFileFrame() { return m_frame.GetFilePlayback().currentFrame.load(); }

// Sources without an open file don't count, and the first open file still short of its end settles
// the answer as false.
bool CMainFramePaneHost::AreAllOpenFilesAtEnd()
{
    // Stays false when no file is open, so an empty set is not reported as finished.
    bool any = false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!TheVideoConfig().fileOn[static_cast<std::size_t>(i)])
            continue;
        const QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p || !p->IsVideoFileOpen())
            continue;
        if (!IsFilePlayedToEnd(m_frame.GetFilePlayback(), i, Frame().GetVideoSources()))
            return false;
        any = true;
    }
    return any;
}

void CMainFramePaneHost::RunFilePlayCommand() { Frame().OnFilePlay(); }
void CMainFramePaneHost::RunFilePauseCommand() { Frame().OnFilePause(); }
void CMainFramePaneHost::SeekFilesTo(int frame) { Frame().SeekFileSources(frame); }
void CMainFramePaneHost::SeekAndProcessFilesTo(int frame) { Frame().SeekAndProcessFileSources(frame); }
void CMainFramePaneHost::RestartFilePlaybackTimer() { Frame().RestartPlaybackTimer(); }
// Only stores the flag; playback is neither started nor restarted here.
void CMainFramePaneHost::SetFileRepeat(bool on) { m_frame.GetFilePlayback().repeat = on; }
