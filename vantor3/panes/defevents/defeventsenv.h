// What the input-event and tracking-event panes ask of the rest of the program, in one place: the
// edition, the run state (tracking mode, Armed, recording), the experiment list's guards, the
// main frame's services through the pane host, message boxes and the colour dialog through the
// prompts seam. UI thread only.
#pragma once

#include "platform/win/windef.h"
#include "vantor3/core/edition.h"
#include "vantor3/panes/propbase/panelocks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QVX_SourceProcessor;
class CPhotoGraphView;

namespace defevents {

// ---- edition -------------------------------------------------------------------------------------
const CVantorEdition& Edition();
// The three- and two-wavelength photometry systems.
bool IsWavelengthSystem();

// ---- run state (no run-state object: mode 0, nothing armed or recording) -----------------------
int TrackingMode();
bool IsMarkerMode();
bool IsArmed();
bool AreAllActiveSourcesRecording();
bool IsAnyActiveSourceRecording();
bool IsNoOtherSourceRecording(int source);
bool IsSourceSettingsLocked(int source);

// ---- video configuration and experiment list ---------------------------------------------------
bool IsFilesConfiguration();
bool IsViewingAsRecorded();
bool HasCurrentExperiment();
int SourceCount();  // source slots (eight)
void SetRefreshingPanes(bool on);

// ---- main-frame services (the pane host) -------------------------------------------------------
void UpdateOverlaySettingsRecord(std::uint16_t type, int key1, int key2, int key3);
void SaveOverlaySettings();
bool IsStartCountdownRunning();
bool IsAnySourceCountingDown();
// The input event whose line starts (start true) or stops the recording, -1 none.
int GetRecordingInputEventIndex(bool start);
void SetRecordingInputEventIndex(bool start, int index);
// The event statistics view.
enum class EventStatUpdate {
    AddRow,
    RemoveRow,
    RefreshTargetCells,
    RefreshObjectCell,
    RefreshEventRow,
    FillEventRow,
    ClearEventState,
    ResetEvent,
};
bool IsEventStatPaneOpen();
void UpdateEventStat(EventStatUpdate what, int source, int event);
// The event choices of the "Global Combo" pane and of the source's combination pane, each when
// open; after a delete they show the references the model keeps.
void RefreshCombinationEventChoices(int source);

// ---- prompts -----------------------------------------------------------------------------------------
// A warning message box with the application's display name as title.
void ShowMessage(const std::string& text);
// The colour dialog with an initial colour; nothing when cancelled.
std::optional<COLORREF> PickColor(COLORREF initial);

// Record types written by these panes.
constexpr std::uint16_t kRecordInputEvent = 10086;
constexpr std::uint16_t kRecordTrackEvent = 10107;
constexpr std::uint16_t kRecordEventList = 10103;

// Holds the lock of every existing source processor, taken in ascending source order and
// released in descending order (the frame threads of all sources read the global lists).
class AllProcessorLocks {
public:
    AllProcessorLocks();
    ~AllProcessorLocks();
    AllProcessorLocks(const AllProcessorLocks&) = delete;
    AllProcessorLocks& operator=(const AllProcessorLocks&) = delete;

private:
    QVX_SourceProcessor* held_[8] = {};
};

// The photometry graph views of every photometry source that are open, in source order, the
// raw-signal view before the (F - F0)/F0 view; only in the three- and two-wavelength systems.
std::vector<CPhotoGraphView*> OpenPhotometryGraphViews();
// The open graph views of one source (raw first); empty outside those systems.
std::vector<CPhotoGraphView*> OpenGraphViewsOf(int source);

// Raises the experiment list's pane-refresh guard for a scope and lowers it on every way out.
class RefreshGuard {
public:
    explicit RefreshGuard(bool raise = true);
    ~RefreshGuard();
    RefreshGuard(const RefreshGuard&) = delete;
    RefreshGuard& operator=(const RefreshGuard&) = delete;
    // Lowers the guard now (no-op when not raised).
    void Release();

private:
    bool raised_;
};

} // namespace defevents
