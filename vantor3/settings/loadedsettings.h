// The main frame's side of applying loaded settings: a recorded file's record set applied to the
// view that opened it (clearing, the per-source pass, the refusals with their message boxes, the
// 3D pass, the re-resolution of combinations and the refresh of the panes), the master overlay
// of the current experiment, and the activation of the LEDs and markers that dynamic zones
// follow.
//
// The panes, the tracking-mode controller, the 3D view and the file side of the processor belong
// to the user interface and the processor's I/O library; they are reached through the frame's
// steps (ILoadedSettingsSteps, IMasterOverlaySteps), each of which the frame implements.
//
// UI thread only. Each step that changes a source takes its processor lock for that step; no
// hook is called with a processor lock held.
#pragma once

#include "vantor3/core/vantorapp.h"
#include "vantor3/settings/recordapplier.h"

#include <array>
#include <string>

class CTavima;
class CMetr3D;

// Every LED (0 to 2) and marker (0 to 11) of every source that one of its dynamic zones follows
// is made active.
void ActivateLedsOfDynamicZones();
void ActivateMarkersOfDynamicZones();

// The main frame's side of applying a recorded file's record set: the run state, the panes and
// views that show the source, and the tracker's background image. The frame implements every
// one; a step whose owner is not built yet says so through NotYetConnected.
class ILoadedSettingsSteps {
public:
    virtual ~ILoadedSettingsSteps() = default;
    // The run state's tracking mode (CTrackModeController).
    virtual void SetTrackingMode(int mode) = 0;
    virtual int GetTrackingMode() = 0;
    // The grids of the view's scene panes are emptied and marked for a rebuild; the tracker pane
    // refreshes its LED and marker colour items.
    virtual void ResetScenePanes(int view) = 0;
    virtual void ResetGlobalCombinationPane() = 0;
    virtual void ClearEventStatistics() = 0;
    virtual void ResetCalibrationPane() = 0;
    virtual void UpdateVideoOverlay(int view) = 0;
    // For a photometry source: its graph views (redraw when the arena has any shape).
    virtual void RefreshPhotometryGraphs(int view, bool arenaHasShapes) = 0;
    // The background image (1036) of the set for the view's whole-body tracker.
    virtual void ApplyBackgroundImage(int view, const SettingsRecordSet& set) = 0;
    // Every pane and view that shows the source, with the current mode.
    virtual void RefreshPanes(int view, int trackingMode) = 0;
};

struct LoadedSettingsHooks {
    explicit LoadedSettingsHooks(ILoadedSettingsSteps& frameSteps) : steps(frameSteps) {}
    ILoadedSettingsSteps& steps;
    IAppPrompts* prompts = nullptr;
    std::string appTitle = "NorvPhoto";
    // The experiment list views sessions as recorded.
    bool viewingAsRecorded = false;
    // The running program's product version (major, minor); -1 when it cannot be read.
    int productMajor = -1;
    int productMinor = -1;
    // The calibration engine and the reconstruction (default g_pTavima and g_pMetr3D).
    bool useGlobal3D = true;
    CTavima* tavima = nullptr;
    CMetr3D* metr = nullptr;
};

// CMainFrame::ApplySourceSettings: clears the view's scene and runs the per-source pass. False,
// after the warning box, when the set belongs to another view or has no view information; the
// view's scene and its panes are then left as they were.
bool ApplySourceSettingsToView(SettingsRecordApplier& applier, int view, const SettingsRecordSet& set,
                               int trackingMode, const LoadedSettingsHooks& hooks);

// CMainFrame::ApplyLoadedSettings for the record set of the view's open file (set: the
// processor's GetFileSettings after LoadFileSettingsChunk; null when the file has none, which
// applies nothing). recordingVersion: the file's four version numbers. True when applied.
bool ApplyLoadedSettingsToView(SettingsRecordApplier& applier, int view, const SettingsRecordSet* set,
                               const std::array<int, 4>& recordingVersion, const LoadedSettingsHooks& hooks);

// The master overlay of the current experiment of the main experiment list: the frame's steps.
class IMasterOverlaySteps {
public:
    virtual ~IMasterOverlaySteps() = default;
    // CMainFrame::LoadExperimentSettings (path, checkSessions).
    virtual void LoadExperimentSettings(const std::string& path, bool checkSessions) = 0;
    virtual void ReloadSceneIntoProcessors() = 0;
    virtual void UpdateGlobalPane() = 0;
};
// Returns the path it chose (empty without a current experiment); currentFile takes it. The
// store is loaded under the list's loading-settings guard only when it exists.
std::string ApplyMasterOverlay(bool checkSessions, std::string& currentFile, IMasterOverlaySteps& steps);
