// The main frame's settings state, owned by the frame and shared by its settings files
// (mainfrm_settings.cpp, mainfrm_loadbinary.cpp, mainfrm_settingscmds.cpp): the text and binary
// readers, the frame's settings index (the loaders fill it, the whole saves and record updates
// keep it describing the overlay's store), the record-set applier, the command engine, the
// current settings file names and the frame's flags. UI thread only.
#pragma once

#include "vantor3/core/vantorapp.h"
#include "vantor3/settings/loadsteps.h"
#include "vantor3/settings/recordapplier.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/formats/settingsindex.h"
#include "vantor3/settings/settingstextreader.h"

#include <string>

struct FrameSettingsState {
    SettingsTextReader reader;
    SettingsIndex index;
    SettingsBinaryReader binaryReader{index, BinaryReaderOptions{}};
    SettingsRecordApplier applier;
    SettingsCommands commands{index};
    std::string currentSettingsFile;      // the binary store or the file Save Settings writes
    std::string currentTextSettingsFile;  // the last text settings file
    bool layoutRebuild = false;  // the frame rebuilds its docking layout: no overlay auto-save
    unsigned shown3DSizes = 0;   // the 3D options' load count the open 3D view last took
    // The owners of the settings the processors do not hold, when the frame has built them.
    StoreLiveValues* storeValues = nullptr;
    IBackgroundImages* backgroundImages = nullptr;
};

// Message boxes of the settings library through the application's prompts (warning icon).
class FrameSettingsPrompts : public IAppPrompts {
public:
    void ShowWarning(const std::string& title, const std::string& text) override;
};

class CMainFrame;

// The main frame's steps of a settings load (text file or binary store).
class FrameLoadSteps final : public ISettingsLoadSteps {
public:
    explicit FrameLoadSteps(CMainFrame& frame) : m_frame(frame) {}
    void SetTrackingMode(int mode) override;
    void LoadFactoryDefaults() override;
    void StopMediaTimer() override;
    void StartMediaTimer() override;
    void ImposeFrameSize(int width, int height) override;
    void ImposeSourceFrameSize(int source, int width, int height) override;
    void ApplyVideoFileGeometry(int source) override;
    void FrameResolutionChanged(int source, int width, int height, int kind) override;
    void RefreshSourceViews(int source) override;
    void ShowSettingsFile(const std::string& text) override;
    void RefreshPanesAfterLoad() override;

private:
    CMainFrame& m_frame;
};

// The running system's facts every loader is told: the trigger box is open, the cameras' highest
// frame rate and the monochrome cameras listed.
struct FrameLoadFacts {
    bool triggerBoxOpen = false;
    int cameraMaxFrameRate = 0;
    int monochromeFireflyCount = 0;
};
FrameLoadFacts CurrentFrameLoadFacts();

// The open photometry graph views of a loaded photometry source: series rebuilt for the loaded
// scene, the time axis at the processor's rate (Files), the Y range of the source's photometry
// visualisation, redrawn, (F - F0)/F0 not ready.
void SetUpPhotometryGraphsAfterLoad(int source);
// Record 1036 of a recorded file's settings for the view's whole-body tracker: taken when it
// has the tracker's size (tracking reset while the video view is open); the set-up flag follows,
// and without an image the tracker stops using a background. A set without exactly one 1036
// changes nothing.
class SettingsRecordSet;
void ApplyRecordedBackgroundImage(int view, const SettingsRecordSet& set);
