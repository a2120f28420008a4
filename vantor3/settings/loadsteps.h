// The main frame's side of loading a settings file (text or binary store): the run state, the
// factory defaults, the frame sizes it imposes, the media timer around the load, the status pane
// and the refresh of the panes afterwards. The frame implements every step; a loader given no
// steps refuses to load (NotYetConnected), so a load never skips the frame's part silently.
#pragma once

#include <string>

class ISettingsLoadSteps {
public:
    virtual ~ISettingsLoadSteps() = default;
    // The run state receives the file's tracking mode (CTrackModeController::SetMode).
    virtual void SetTrackingMode(int mode) = 0;
    // The factory defaults, with the experiment deselected (a missing file).
    virtual void LoadFactoryDefaults() = 0;
    // The frame's 50 ms media timer is stopped for the load and started again after it, so
    // playback does not advance while the scene is replaced.
    virtual void StopMediaTimer() = 0;
    virtual void StartMediaTimer() = 0;
    // A store's frame size differs in the Cameras configuration: imposed on all sources.
    virtual void ImposeFrameSize(int width, int height) = 0;
    // Files configuration while an experiment or overlay loads: the stored size imposed on one
    // source (OnFrameResolutionChanged (i, w, h, 1)), or the open file's geometry taken again
    // when the sizes are equal.
    virtual void ImposeSourceFrameSize(int source, int width, int height) = 0;
    virtual void ApplyVideoFileGeometry(int source) = 0;
    // A text file's frame size: source (-1 all sources), width, height and 0 for cameras, 1 for a
    // played file (OnFrameResolutionChanged).
    virtual void FrameResolutionChanged(int source, int width, int height, int kind) = 0;
    // Per loaded source, processor lock not held: its video view's overlay and, for a
    // photometry source, its graph views.
    virtual void RefreshSourceViews(int source) = 0;
    // The settings-file pane of the status bar.
    virtual void ShowSettingsFile(const std::string& text) = 0;
    // After a load: every open pane shows the loaded values.
    virtual void RefreshPanesAfterLoad() = 0;
};
