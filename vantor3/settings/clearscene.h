// Clearing the scene of the live sources before settings are applied (a text file, a binary
// store or the factory defaults): every element a settings file defines goes from the sources,
// the panes and graphs that show them are emptied and the drawn layers of the display cleared.
//
// The model side is done here; the panes, the display window and the calibration engine belong
// to the main frame, which installs its IClearSceneSteps for the clearing to reach them.
//
// UI thread only. Each source's steps run under that processor's lock (the frame's source
// steps are called with it held); the global steps run outside any processor lock.
#pragma once

// The main frame's side of clearing the scene. Every step refreshes only what is open.
class IClearSceneSteps {
public:
    virtual ~IClearSceneSteps() = default;
    // ---- per source, the processor's lock held ----
    // The Tracking pane's LED colour items, then its marker colour items.
    virtual void RefreshTrackerColorItems(int source) = 0;
    // The Events, Combination and Scene panes: grid emptied and marked as being rebuilt.
    virtual void EmptyEventsPane(int source) = 0;
    virtual void EmptyCombinationPane(int source) = 0;
    virtual void EmptyScenePane(int source) = 0;
    // The Sequences pane: grid emptied, no selection.
    virtual void ResetSequencesPane(int source) = 0;
    // The video view draws the processor's arena (none, or the new empty one) with no zone
    // selected.
    virtual void ResetVideoDrawing(int source) = 0;
    // True when the display window exists; then the source's tile is cleared in all four layers,
    // and after the processor's track and contour images are cleared the display presents once
    // with the arena layer refreshed.
    virtual bool HasDisplayWindow() = 0;
    virtual void ClearDisplayLayers(int source) = 0;
    virtual void PresentDisplay() = 0;
    // ---- global, no processor lock held ----
    virtual void EmptyGlobalCombinationPane() = 0;
    virtual void EmptyInputEventsPane() = 0;
    virtual void ClearEventStatistics() = 0;
    // The multi-camera calibration engine (when it exists) discards its calibration data and
    // takes its factory settings for the frame size of source 0.
    virtual void ResetCalibrationEngine() = 0;
    // The source's open photometry graph views lose every series; axes back to 0 to 4000 ms.
    virtual void ClearPhotometryGraphs(int source) = 0;
};

// The frame's steps (not owned); null: only the model is cleared (unit tests of the library).
void SetClearSceneSteps(IClearSceneSteps* steps);
IClearSceneSteps* GetClearSceneSteps();

// Clears sources 0 to sourceCount - 1 (a slot without a source is skipped): both connection
// lists, events and analysis events, combinations (their output lines switched off once, for
// source 0), zone sequences and the arena; a photometry source gets a new empty arena "Arena"
// without fibers. Then the global combinations (their output lines off) and input events, the
// event statistics, the calibration engine when resetCalibration, the 3D reconstruction's
// defaults, the photometry graphs of every photometry source in the multi-wavelength editions
// and the experiment visualisation's defaults.
void ClearScene(int sourceCount, bool resetCalibration = false);
// The same for one source (output lines off when it is the first active source), then the same
// global elements; the calibration and the reconstruction are left alone.
void ClearSourceScene(int source);
