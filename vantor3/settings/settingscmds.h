// The engine side of the main frame's settings commands: writing a whole settings file (text, or
// a binary store with its index), the automatic saving of the current overlay while the user
// edits settings (whole file or one record), the background images of the whole-body tracker
// named after a settings file, and the factory defaults.
//
// Two families of editions: the store editions (photometry systems and the experiment-workflow
// edition) keep their settings in the current overlay of the current experiment as a binary
// store (".ktst"); the other editions save a text file that the user picks (".txt").
//
// Every whole file is written through "name.tmp" and a rename, so a failed save leaves the old
// file as it was and is reported. A store's index describes the file on disk: after a failed
// whole save it is rebuilt from the old file, never left describing bytes that were not written.
//
// UI thread only. The processors are read under their locks, one at a time.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/formats/settingsindex.h"

#include <cstdint>
#include <functional>
#include <string>

class StoreLiveValues;

// The background images of the sources' whole-body trackers (the processor's image files).
class IBackgroundImages {
public:
    virtual ~IBackgroundImages() = default;
    // The tracker of the source has its background image.
    virtual bool IsTrackerSetUp(int source) = 0;
    // Writes the source's background image file; false when it cannot be written.
    virtual bool Save(int source, const std::string& path) = 0;
    // Reads the file into the source's tracker when its image has the current frame size;
    // true only then. The caller holds the source's processor lock.
    virtual bool LoadStrict(int source, const std::string& path) = 0;
    // After a load pass, per source: whether an image was taken (the set-up flag; without one
    // the tracker stops using a background). Processor lock held.
    virtual void AfterLoad(int /*source*/, bool /*loaded*/) {}
};

// The background image file of source (0-based) named after a settings file: in the store
// editions the path without its last 5 characters, source + 1 and ".ktbg"; in the others the
// path without its last 4 characters, source + 1 and ".bin". A path too short for its extension
// gives an empty name.
std::string MakeBackgroundImageName(const std::string& settingsPath, int source);
std::string MakeBinBackgroundImageName(const std::string& settingsPath, int source);
std::string BackgroundImageName(const std::string& settingsPath, int source, bool storeEdition);

// Loads the background images of sources 0 to count - 1 beside a loaded settings file, each
// under its processor lock, logging C115 for each image taken; returns how many were taken.
int LoadBackgroundImages(IBackgroundImages* images, const std::string& settingsPath, int count, bool storeEdition);

// The current experiment and overlay, and the guards that stop every overlay auto-save.
struct OverlayState {
    bool hasExperiment = false;
    std::string experimentName;
    bool atLeast412 = true;  // the experiment keeps per-overlay folders
    bool atLeast413 = true;  // the overlay's store is binary and updated record by record
    bool hasOverlay = false;
    int overlayId = 0;
    std::string overlayName;
    std::string root;  // the data root folder
    bool hasRecordedSessions = false;
    // Any guard of the experiment list (loading settings, switching the tracking mode, save
    // suspended, refreshing panes) or the frame's layout-rebuild flag.
    bool guarded = false;
};

struct SettingsCommandContext {
    CVantorEdition edition;
    VideoConfiguration configuration = VideoConfiguration::Cameras;
    bool trigBoxOpen = false;
    int sourceCount = 1;
    OverlayState overlay;
    std::string appTitle = "NorvPhoto";
    IAppPrompts* prompts = nullptr;
    StoreLiveValues* values = nullptr;       // the store writer's values outside the processors
    IBackgroundImages* backgrounds = nullptr;
    std::function<void(const std::string&)> showStatus;  // the settings-file pane of the status bar

    bool IsStoreEdition() const { return edition.IsPhotometrySystem() || edition.HasEditionFlagIOnly(); }
};

// The context of the running system: edition, configuration, trigger box, source count and the
// main experiment list's current experiment, overlay and guards (layoutRebuild: the frame's flag).
SettingsCommandContext CurrentSettingsCommandContext(bool layoutRebuild);

// The overlay's store: R X "/Overlays/" N "/" X ".ktst", or for an experiment older than 4.1.2
// (unless overlayFolderForm) R X "/" X ".ktst". Empty without a current experiment, and when the
// data root folder R is empty or relative: the store would land below whatever the current
// folder is, so the callers refuse to write it.
std::string OverlayStorePath(const OverlayState& overlay, bool overlayFolderForm);

class SettingsCommands {
public:
    explicit SettingsCommands(SettingsIndex& index) : index_(index) {}

    // The whole file in one form; false (with the reason) when it could not be written.
    bool WriteTextSettings(const std::string& path, const SettingsCommandContext& c, std::string* error);
    bool WriteBinarySettings(const std::string& path, const SettingsCommandContext& c, std::string* error);
    // The whole settings file with its messages, background images and read-only handling.
    // True when the file was written.
    bool SaveSettingsToFile(const std::string& path, const SettingsCommandContext& c);
    void SaveBackgroundImages(const std::string& settingsPath, const SettingsCommandContext& c);

    // Overlay auto-save; each does nothing without a current experiment or under a guard, and
    // falls back to the whole file for an experiment older than 4.1.3.
    bool SaveOverlaySettings(const SettingsCommandContext& c);
    // The explicit save of the current overlay, whatever the guards (store editions only): the
    // whole store of an experiment of 4.1.2 or later goes to its overlay folder and the index is
    // built again from the written file, so later record updates address what is on disk; an
    // older experiment's file goes to the experiment folder. 1 when a file was written, 0 when
    // nothing was (no experiment, another edition, no usable root, or the write failed).
    int SaveCurrentOverlaySettings(const SettingsCommandContext& c);
    StoreUpdate UpdateOverlaySettingsRecord(const SettingsCommandContext& c, uint16_t type, int32_t key1,
                                            int32_t key2, int32_t key3);
    StoreUpdate OnMpegQualityChanged(const SettingsCommandContext& c);
    void OnArenaAdded(const SettingsCommandContext& c);
    void OnArenaShapeAdded(const SettingsCommandContext& c);
    void OnZoneShapeChanged(const SettingsCommandContext& c, int zone, int shape, bool behaviour);
    void OnZoneAdded(const SettingsCommandContext& c, bool dynamicZone, bool behaviour);
    // WM_USER+0x13: the background image of the source, beside the overlay's store.
    void OnBackgroundImageReady(const SettingsCommandContext& c, int source);

    // The index describes the store at path (a loader filled it from that file).
    void SetIndexedStore(const std::string& path) { indexPath_ = path; }
    // The message of the last failed whole save or record update.
    const std::string& LastError() const { return lastError_; }

private:
    bool AutoSaveBlocked(const SettingsCommandContext& c) const;
    // True when the caller must stop: the whole file was saved instead (older experiments).
    bool FellBackToWholeFile(const SettingsCommandContext& c);
    StoreUpdate UpdateStore(const SettingsCommandContext& c,
                            const std::function<StoreUpdate(SettingsStoreFile&, std::string*)>& update);
    // A failed update is logged and the user told that the edit was not saved: once per
    // command, however many records the command updates.
    void ReportFailedUpdate(const SettingsCommandContext& c, const std::string& path);
    class CommandScope;

    SettingsIndex& index_;
    std::string indexPath_;  // the store the index describes; empty when unknown
    std::string lastError_;
    int commandDepth_ = 0;        // the record updates of one command run inside a scope
    bool failureReported_ = false;  // a failure of the running command was reported
};

// ---- the Save Settings command ------------------------------------------------------------------

class ISaveSettingsUi;

// Store editions: without a current experiment the Save Settings As operation, otherwise the
// overlay's store. Other editions: without an existing current file Save Settings As; with one
// the question "File <path> exists. Overwrite it?": Yes saves there, No runs Save Settings As.
void RunSaveSettings(SettingsCommands& commands, const SettingsCommandContext& c, const std::string& currentFile,
                     ISaveSettingsUi& ui, const std::function<void()>& saveSettingsAs);

// ---- factory defaults ----------------------------------------------------------------------------------

// The steps of the factory defaults whose owners live outside the engine (media timer, run
// state, external sender, 3D set-up, recording conditions, trigger box, video files, frame
// sizes, experiments, panes). The main frame implements every one; a step whose owner is not
// built yet says so through NotYetConnected.
class IFactoryDefaultsSteps {
public:
    virtual ~IFactoryDefaultsSteps() = default;
    // Cameras: suspends the active camera sources; true when some were running (resume them).
    virtual bool SuspendSources() = 0;
    virtual void ResumeSources() = 0;
    virtual void StopMediaTimer() = 0;
    virtual void StartMediaTimer() = 0;
    virtual void SetTrackingMode(int mode) = 0;
    // Disconnects the external data sender (C213 when it was connected) and forgets its host.
    virtual void DisconnectExternalSender() = 0;
    virtual void Refresh3DSetup() = 0;
    // The recording start and stop conditions back to their defaults.
    virtual void ResetStartStopConditions() = 0;
    // The source's tracking state (processor lock held).
    virtual void ResetTracker(int source) = 0;
    // Cameras with the trigger box open: the box's configuration reset request.
    virtual void ResetTrigBoxConfiguration() = 0;
    // The run mode of the Files configuration and the property panes' lock.
    virtual void SwitchFileMode() = 0;
    // What the engine's own reset of a source leaves (frame-side values of the source).
    virtual void ResetSourceSettings(int source) = 0;
    virtual void CloseAllVideoFiles() = 0;
    // The frame's kept width and height applied when the first source's size differs.
    virtual void ApplyKeptFrameSize() = 0;
    virtual void DeselectExperiment() = 0;
    // The open panes, the video views' shape editing and the display tiles of the source (-1:
    // every source).
    virtual void RefreshPanes(int source) = 0;
};

// Resets every source's settings the engine holds: the scene, the LED and marker tables and
// connections, the tracker, recording and source options, the scale calibration, the tracking
// and photometry visualisation. Processor lock taken per source.
void ResetEngineSourceSettings(int source);

// Restore Factory Settings. currentFile is emptied; C107 is logged.
void LoadFactoryDefaults(const SettingsCommandContext& c, bool resetExperiment, IFactoryDefaultsSteps& steps,
                         std::string& currentFile);
// The same for one source, without the system-wide resets and without a log line.
void LoadSourceFactoryDefaults(const SettingsCommandContext& c, int source, IFactoryDefaultsSteps& steps);
