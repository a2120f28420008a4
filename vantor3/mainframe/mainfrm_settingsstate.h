// The main frame's settings state, shared by its settings files (mainfrm_settings.cpp,
// mainfrm_loadbinary.cpp, mainfrm_settingscmds.cpp) until the frame's construction gives it
// members: the text and binary readers, the one settings index of the process (the loaders fill
// it, the whole saves and record updates keep it describing the overlay's store), the record-set
// applier, the command engine, the current settings file names and the frame's flags.
// UI thread only.
#pragma once

#include "vantor3/core/vantorapp.h"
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
    std::string recordingFolder;
    bool layoutRebuild = false;  // the frame rebuilds its docking layout: no overlay auto-save
    // The owners of the settings the processors do not hold, when the frame has built them.
    StoreLiveValues* storeValues = nullptr;
    IBackgroundImages* backgroundImages = nullptr;
};

FrameSettingsState& FrameSettings();

// Message boxes of the settings library through the application's prompts (warning icon).
class FrameSettingsPrompts : public IAppPrompts {
public:
    void ShowWarning(const std::string& title, const std::string& text) override;
};
