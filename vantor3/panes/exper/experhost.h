// What the experiment browser pane needs from the main frame. The main frame implements it
// (mainfrm_exper_host.cpp) and installs it while it lives; without one (no main frame) the pane's
// commands log one line and refuse (NoExperPaneHost).
//
// UI thread only.
#pragma once

#include <string>

class IExperPaneHost {
public:
    virtual ~IExperPaneHost() = default;

    virtual bool IsFilesConfiguration() const = 0;
    virtual bool IsCamerasConfiguration() const = 0;
    // The number of video sources the frame has set up (1 to 8).
    virtual int GetVideoSourceCount() const = 0;
    // The frame's source objects (view 0's processor), its run-state object and the frame exist.
    virtual bool AreSourcesReady() const = 0;
    // Not armed, not every active source recording, no camera-edition lock, no LED test mode.
    virtual bool IsIdle() const = 0;
    virtual bool IsArmed() const = 0;
    // Some active source records (or is armed to record) into the current experiment.
    virtual bool IsAnySourceRecording() const = 0;
    virtual bool IsLedTestModeOn() const = 0;
    // A change of experiment is refused silently while a countdown, a job, an LED test mode,
    // the fiber-window positioning or a recording of an active source runs.
    virtual bool IsExperimentChangeBlocked() const = 0;

    // Posts the selection message (WM_USER+0x16) with the experiment index.
    virtual void PostSelectExperiment(int index) = 0;
    virtual void CloseAllVideoFiles() = 0;
    virtual void RestoreFactorySettings() = 0;
    // Saves every source's settings to path and makes it the current settings file.
    virtual bool SaveSettingsToFile(const std::string& path) = 0;
    // Loads an overlay's settings store into the sources (with the session-scene warnings).
    virtual void LoadExperimentSettings(const std::string& path) = 0;
    // The folder picker of the recording folder; reloads the experiment list. False on cancel.
    virtual bool ChooseRecordingFolder() = 0;
    virtual void RefreshExperimentViews() = 0;
    // What follows the removal of the current experiment: its sessions view emptied, the video
    // views' selected zone objects dropped, the analysis results and elements cleared, the
    // factory settings loaded and the start-up session mode entered again.
    virtual void AfterExperimentDeleted() = 0;

    // The default number of sources of a new experiment in the Files configuration (1 to 8).
    virtual int GetDefaultSourceCount() const = 0;
    virtual void SetDefaultSourceCount(int count) = 0;
    // The session-values dialog is shown before recording even without session variables.
    virtual bool GetSessionPromptAlways() const = 0;
    virtual void SetSessionPromptAlways(bool on) = 0;
};

// Null while no main frame is installed.
IExperPaneHost* ExperPaneHost();
void SetExperPaneHost(IExperPaneHost* host);

// Logs that the experiment pane has no host and returns false.
bool NoExperPaneHost();
