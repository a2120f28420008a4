// "Save Settings As": choosing the file, protecting existing files and the settings file of an
// experiment that holds sessions, and handing the write to the main frame's settings writer.
// UI thread; the dialog, the question and the write are reached through seams.
#pragma once

#include "vantor3/core/vantorapp.h"

#include <functional>
#include <optional>
#include <string>

struct SaveSettingsDialog {
    std::string defaultExtension;  // matches the filter: "ktst" or "txt"
    std::string filter;            // "Settings Files (*.ktst)|*.ktst||" or "Text Files (*.txt)|*.txt||"
    std::string initialFolder;
};

class ISaveSettingsUi {
public:
    virtual ~ISaveSettingsUi() = default;
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> ChooseSaveFile(const SaveSettingsDialog& dialog) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
};

struct SaveSettingsContext {
    bool binaryStore = false;  // photometry systems and the experiment-workflow edition
    std::string recordingFolder;
    bool hasCurrentExperiment = false;
    std::string experimentName;
    bool experimentAtLeast412 = true;   // experiments of version 4.1.2 or later keep overlays
    int currentOverlayId = 0;
    bool experimentHasSessions = false;
    std::string appTitle = "NorvPhoto";
    IAppPrompts* prompts = nullptr;
    ISaveSettingsUi* ui = nullptr;
    std::function<bool(const std::string&)> fileExists;    // default: the file system
    std::function<void(const std::string&)> saveToFile;    // CMainFrame::SaveSettingsToFile
};

// The experiment's own settings file: for 4.1.2 and later
// <recording>/<name>/Overlays/<overlay id>/<name>.ktst, for older ones <recording>/<name>/<name>.ktst.
std::string ExperimentSettingsFile(const SaveSettingsContext& context);

// Runs the command. currentSettingsPath (binary store) or currentTextSettingsPath (text file)
// receives the chosen path as the command decides; returns true when the file was written.
bool RunSaveSettingsAs(const SaveSettingsContext& context, std::string& currentSettingsPath,
                       std::string& currentTextSettingsPath);
