// Loading a text settings file into the live sources: the engine side of the main frame's
// text-settings loader (header and version checks, the check-only and compatibility passes,
// the full apply) and the compatibility check of a file against the current experiment.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/settings/loadsteps.h"
#include "vantor3/settings/settingstextreader.h"

#include <cstdio>
#include <string>

class TessivLog;
class IBackgroundImages;

struct TextSettingsLoadOptions {
    CVantorEdition edition;
    int slotCount = kMaxVideoSources;  // number of source slots of the configuration
    VideoConfiguration configuration = VideoConfiguration::Cameras;
    bool triggerBoxOpen = false;
    bool startup = false;    // wording of the log lines
    bool checkOnly = false;  // the global check-only flag (new-experiment and overlay dialogs)
    // The experiment list's guard flags.
    bool loadingOverlay = false;
    bool loadingSettings = false;
    bool applyingOverlay = false;
    bool upgradingExperiment = false;
    bool experimentHasRecordedSessions = false;
    int currentTrackingMode = 0;      // the run state's mode, for the compatibility check
    int monochromeFireflyCount = 0;   // monochrome Firefly cameras in the camera list
    std::string appTitle = "NorvPhoto";  // title of every message box
    IAppPrompts* prompts = nullptr;      // null: messages are only logged
    // The main frame's steps (required: a loader without them refuses).
    ISettingsLoadSteps* steps = nullptr;
    // ---- frame-resolution adaptation after the blocks
    // The capture log that repeats every coded log line of the load (none: not repeated).
    TessivLog* captureLog = nullptr;
    // The whole-body trackers' background images beside the file (none: not loaded).
    IBackgroundImages* backgroundImages = nullptr;
};

struct TextSettingsLoadResult {
    bool applied = false;     // the blocks were read into the live sources
    int sourceCount = 0;      // the file's sources (clamped to the slots)
    int trackingMode = 0;     // the mode handed to the run state
};

// Options for the running system: the sources' edition, the active source count and the video
// configuration; the caller adds its prompts and guard flags.
TextSettingsLoadOptions CurrentLoadOptions(bool startup);

// The main frame's loader. currentFile is the current settings file name: set to path when the
// header passes, emptied when a missing file leads to the factory defaults. Returns true when
// the file was loaded or passed the check its mode asked for; a refusal shows its message
// through options.prompts and leaves every live setting as it was.
bool LoadTextSettingsFile(SettingsTextReader& reader, const std::string& path, const TextSettingsLoadOptions& options,
                          std::string& currentFile, TextSettingsLoadResult* result = nullptr);

// Whether the file can be used with the current experiment: tracking mode, monochrome camera,
// tracking settings, frame size and frame rate, in that order; the first reason found is shown.
bool CheckTextSettingsCompatibility(SettingsTextReader& reader, const std::string& path,
                                    const TextSettingsLoadOptions& options);

// Applies a file whose header has been read: tracking mode to every processor, loading flags
// of the file's sources, ClearScene, the block read, loading flags cleared (also when the read
// throws).
void ApplyTextSettings(SettingsTextReader& reader, std::FILE* file, int sourceCount, int trackingMode);
// The same with the loader's options: after the blocks, the scene is adapted to the current
// frame resolution (cameras: the file's size is announced when the first camera source has
// another; files while settings are loaded: each source of another size is announced and its
// arena bounds rebuilt; files otherwise: each source of another size has its scene rescaled),
// the event states are reset, and the loader says when something was rescaled (C112) and when
// loaded output lines have no trigger box (C178).
void ApplyTextSettings(SettingsTextReader& reader, std::FILE* file, int sourceCount, int trackingMode,
                       const TextSettingsLoadOptions& options);
