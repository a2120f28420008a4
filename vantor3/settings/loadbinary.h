// Loading a binary settings store into the live sources: the engine side of the main frame's
// store loader (header and version checks, the settings-test and overlay compatibility passes,
// the apply with its frame-size adaptation) and the reload without checks.
//
// UI thread only. The processors are changed under their locks; the loaded sources' frame
// threads skip frames (settings-loading flags) from before the scene is cleared until the store
// has been applied.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/settings/loadsteps.h"
#include "vantor3/settings/settingsbinaryreader.h"

#include <array>
#include <string>

class IBackgroundImages;

struct BinarySettingsLoadOptions {
    CVantorEdition edition;
    int sourceCount = 1;   // the current number of sources
    VideoConfiguration configuration = VideoConfiguration::Cameras;
    bool triggerBoxOpen = false;
    int cameraMaxFrameRate = 0;
    int monochromeFireflyCount = 0;
    bool startup = false;  // C113 instead of C114
    // The experiment list's guards and state.
    bool settingsTest = false;
    bool loadingOverlay = false;
    bool loadingSettings = false;
    bool applyingOverlay = false;
    bool upgradingExperiment = false;
    bool experimentHasRecordedSessions = false;
    bool experimentIsPhotometryV2 = false;
    bool sortIndex = false;  // the current experiment is of version 4.1.3 or later
    int currentTrackingMode = 0;  // the run state's mode
    // The main frame's current frame size per source slot.
    std::array<int, kMaxVideoSources> frameWidth{640, 640, 640, 640, 640, 640, 640, 640};
    std::array<int, kMaxVideoSources> frameHeight{480, 480, 480, 480, 480, 480, 480, 480};
    std::string appTitle = "NorvPhoto";
    IAppPrompts* prompts = nullptr;  // null: messages are only logged
    StoreRecordTarget* target = nullptr;
    // The main frame's steps (required: a loader without them refuses).
    ISettingsLoadSteps* steps = nullptr;
    // The whole-body trackers' background images beside the store (none: not loaded).
    IBackgroundImages* backgroundImages = nullptr;
};

struct BinarySettingsLoadResult {
    bool applied = false;
    bool adapted = false;  // the scene was rescaled to the current frame sizes
    bool damaged = false;  // the apply stopped at a damaged record
    int sourceCount = 0;
    int trackingMode = 0;
};

// Options for the running system: the sources' edition, the active source count, the video
// configuration and each source's current frame size; the caller adds prompts, guards and owners.
BinarySettingsLoadOptions CurrentBinaryLoadOptions(bool startup);
// The refusal of a settings file (or an overlay) made for another frame resolution, with the
// stored and the live size: one the connected cameras do not support (cameras), or one other than
// the selected experiment's. The store and the text loader say it alike.
std::string FrameResolutionRefusalText(bool overlay, bool cameras, int storedW, int storedH, int liveW, int liveH);

// The reader options for these load options.
BinaryReaderOptions ReaderOptionsFor(const BinarySettingsLoadOptions& options);

// True when the file begins with a settings store's header text: the file is a binary store,
// whatever its extension (false for a text settings file or a file that cannot be read).
bool IsSettingsStoreFile(const std::string& path);

// The main frame's store loader. currentFile := path once the header checks pass. True when the
// store was loaded (or passed the check its mode asked for).
bool LoadBinarySettingsFile(SettingsBinaryReader& reader, const std::string& path,
                            const BinarySettingsLoadOptions& options, std::string& currentFile,
                            BinarySettingsLoadResult* result = nullptr);

// The four passes of the overlay check, and the settings-file check; the first failing step
// shows its message.
bool CheckOverlayCompatibility(SettingsBinaryReader& reader, std::span<const uint8_t> store,
                               const BinarySettingsLoadOptions& options);
bool CheckSettingsFileCompatibility(SettingsBinaryReader& reader, std::span<const uint8_t> store,
                                    const BinarySettingsLoadOptions& options);

// Applies a store whose header and record 10000 have been read (store positioned behind it).
void ApplyBinarySettings(SettingsBinaryReader& reader, settings::ByteReader& store, int sourceCount, int trackingMode,
                         const BinarySettingsLoadOptions& options, BinarySettingsLoadResult* result = nullptr);

// Applies the store again without checks or messages (tracking and behaviour settings only).
// currentFile := path; a missing file changes nothing else.
void ReloadBinarySettings(SettingsBinaryReader& reader, const std::string& path,
                          const BinarySettingsLoadOptions& options, std::string& currentFile);
