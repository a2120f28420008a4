// The main frame's side of applying loaded settings: a recorded file's record set applied to the
// view that opened it (clearing, the per-source pass, the refusals with their message boxes, the
// 3D pass, the re-resolution of combinations and the refresh of the panes), the master overlay
// of the current experiment, and the activation of the LEDs and markers that dynamic zones
// follow.
//
// The panes, the tracking-mode controller, the 3D view and the file side of the processor belong
// to the user interface and the processor's I/O library; they are reached through the hooks, each
// of which may be left empty (a pane that is not open).
//
// UI thread only. Each step that changes a source takes its processor lock for that step; no
// hook is called with a processor lock held.
#pragma once

#include "vantor3/core/vantorapp.h"
#include "vantor3/settings/recordapplier.h"

#include <array>
#include <functional>
#include <string>

class CTavima;
class CMetr3D;

// Every LED (0 to 2) and marker (0 to 11) of every source that one of its dynamic zones follows
// is made active.
void ActivateLedsOfDynamicZones();
void ActivateMarkersOfDynamicZones();

struct LoadedSettingsHooks {
    IAppPrompts* prompts = nullptr;
    std::string appTitle = "NorvPhoto";
    // The run state's tracking mode (CTrackModeController); unset: the first source's mode.
    std::function<void(int)> setTrackingMode;
    std::function<int()> getTrackingMode;
    // The experiment list views sessions as recorded.
    bool viewingAsRecorded = false;
    // The running program's product version (major, minor); -1 when it cannot be read.
    int productMajor = -1;
    int productMinor = -1;
    // The calibration engine and the reconstruction (default g_pTavima and g_pMetr3D).
    bool useGlobal3D = true;
    CTavima* tavima = nullptr;
    CMetr3D* metr = nullptr;
    // The grids of the view's scene panes are emptied and marked for a rebuild; the tracker pane
    // refreshes its LED and marker colour items.
    std::function<void(int view)> resetScenePanes;
    std::function<void()> resetGlobalCombinationPane;
    std::function<void()> clearEventStatistics;
    std::function<void()> resetCalibrationPane;
    std::function<void(int view)> updateVideoOverlay;
    // For a photometry source: its graph views (redraw when the arena has any shape).
    std::function<void(int view, bool arenaHasShapes)> refreshPhotometryGraphs;
    // SettingsRecordApplier::ApplyBackgroundImage (1036) of the tracker's owner.
    std::function<void(int view, const SettingsRecordSet&)> applyBackgroundImage;
    // Step 11 of the load: every pane and view that shows the source, with the current mode.
    std::function<void(int view, int trackingMode)> refreshPanes;
};

// CMainFrame::ApplySourceSettings: clears the view's scene and runs the per-source pass. False,
// after the warning box, when the set belongs to another view or has no view information.
bool ApplySourceSettingsToView(SettingsRecordApplier& applier, int view, const SettingsRecordSet& set,
                               int trackingMode, const LoadedSettingsHooks& hooks);

// CMainFrame::ApplyLoadedSettings for the record set of the view's open file (set: the
// processor's GetFileSettings after LoadFileSettingsChunk; null when the file has none, which
// applies nothing). recordingVersion: the file's four version numbers. True when applied.
bool ApplyLoadedSettingsToView(SettingsRecordApplier& applier, int view, const SettingsRecordSet* set,
                               const std::array<int, 4>& recordingVersion, const LoadedSettingsHooks& hooks);

// The master overlay of the current experiment of the main experiment list.
struct MasterOverlayHooks {
    // CMainFrame::LoadExperimentSettings (path, checkSessions).
    std::function<void(const std::string&, bool)> loadExperimentSettings;
    std::function<void()> reloadSceneIntoProcessors;
    std::function<void()> updateGlobalPane;
};
// Returns the path it chose (empty without a current experiment); currentFile takes it. The
// store is loaded under the list's loading-settings guard only when it exists.
std::string ApplyMasterOverlay(bool checkSessions, std::string& currentFile, const MasterOverlayHooks& hooks);
