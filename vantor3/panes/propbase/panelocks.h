// The conditions that the panes' command update handlers and Delete-key guards test, the
// overlay editions' record writes and the experiment list's pane-refresh guard.
//
//   edit lock:      the system is Armed, or every active source is recording;
//   workflow lock:  no current experiment, the delayed start of all sources or of one source is
//                   counting down, or (per-source window of source s) an active source other
//                   than s records / (single window) any active source records;
//   playback lock:  in the overlay editions, the Files configuration with sessions viewed as
//                   recorded (the other editions have no sessions);
//   file lock:      (per-source window) the Files configuration and the source's processor not
//                   in the Retrack mode.
//
// Without a track-mode controller nothing is Armed or recording.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/cmdui.h"

// The photometry systems and the experiment-workflow edition: the editions that keep overlay
// settings and raise the pane-refresh guard.
bool IsOverlayEdition();

bool IsEditLocked();
// `source` -1 for a single window.
bool IsWorkflowLocked(int source);
bool IsPlaybackLocked();

// The one rule for a source's rows while recordings run. A recording holds the settings of
// source `source` when it is the source's own (every edition) or, in the overlay editions, of
// any active source: there the sources share the settings of the one current overlay, and an
// edit on one behaviour source is copied to the others, so it would change what the recording
// source records with. The panes' builds, their per-source commands and the main frame's run
// locks all ask this.
bool IsSourceHeldByRecording(int source);
// The rows of source `source`'s panes are editable now: neither the source's settings lock
// (CTrackModeController::IsSourceSettingsLocked) nor a recording's hold applies.
bool AreSourceRowsEditable(int source);
bool IsFileLocked(int source);

// The common guards of the definition windows' Delete key, in order: the window's stored
// element selection is negative (windows that keep one: keepsSelection), the system is Armed,
// source 0's processor records, every active source records, the playback lock (windows that
// take it: playbackGuard). True when one of them holds: nothing is deleted.
bool IsDeleteKeyBlocked(bool keepsSelection, int selection, bool playbackGuard);

// The standard update handler: (1) a per-source window (source >= 0) whose source is missing
// leaves the command unchanged; (2) enabled when `condition` holds and the edit lock is off,
// and for a per-source window no recording holds the source
// (CTrackModeController::IsSourceHeldByRecording); (3) in the overlay editions disabled under the workflow lock, then under the playback lock;
// (4) otherwise, in a per-source window, disabled under the file lock. `source` -1 for a
// single window.
void UpdateStandardCommand(ui::CCmdUI* cmdUI, int source, bool condition);

// In the overlay editions: one record of the current overlay's settings (through the pane
// host); nothing in other editions.
void UpdateOverlayRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3);

// Raises the experiment list's pane-refresh guard in the overlay editions for the scope, so
// that a refresh writes no record; the guard's earlier state comes back at the end, so a guard
// that an outer refresh raised stays raised.
class PaneRefreshGuard {
public:
    PaneRefreshGuard();
    ~PaneRefreshGuard();
    PaneRefreshGuard(const PaneRefreshGuard&) = delete;
    PaneRefreshGuard& operator=(const PaneRefreshGuard&) = delete;

private:
    bool m_raised = false;
    bool m_before = false;
};
// The experiment list's guard is up.
bool IsRefreshingPanes();
