// Fakes of the main frame's steps that the settings library calls while it loads settings: the
// run state's tracking mode and the panes, recorded for the tests to look at.
#pragma once

#include "vantor3/settings/loadedsettings.h"

#include <string>
#include <utility>
#include <vector>

class FakeLoadedSteps final : public ILoadedSettingsSteps {
public:
    int runMode = 0;
    std::vector<std::pair<int, int>> refreshed;  // (view, mode) of each pane refresh
    std::vector<std::string> calls;

    void SetTrackingMode(int mode) override { runMode = mode; }
    int GetTrackingMode() override { return runMode; }
    void ResetScenePanes(int view) override { calls.push_back("scene panes " + std::to_string(view)); }
    void ResetGlobalCombinationPane() override { calls.push_back("global combinations"); }
    void ClearEventStatistics() override { calls.push_back("statistics"); }
    void ResetCalibrationPane() override { calls.push_back("calibration"); }
    void UpdateVideoOverlay(int view) override { calls.push_back("overlay " + std::to_string(view)); }
    void RefreshPhotometryGraphs(int view, bool) override { calls.push_back("graphs " + std::to_string(view)); }
    void ApplyBackgroundImage(int view, const SettingsRecordSet&) override
    {
        calls.push_back("background " + std::to_string(view));
    }
    void RefreshPanes(int view, int mode) override { refreshed.push_back({view, mode}); }
};

#include "vantor3/settings/loadsteps.h"

#include <array>

// Records the main frame's steps of a settings load.
class FakeLoadSteps final : public ISettingsLoadSteps {
public:
    int runMode = -1;
    int factoryLoads = 0;
    int timerStops = 0;
    int timerStarts = 0;
    int paneRefreshes = 0;
    std::vector<std::array<int, 4>> announced;  // FrameResolutionChanged (source, w, h, kind)
    std::vector<std::array<int, 3>> imposed;    // ImposeFrameSize / ImposeSourceFrameSize
    std::vector<std::string> shown;             // the status pane's texts

    void SetTrackingMode(int mode) override { runMode = mode; }
    void LoadFactoryDefaults() override { ++factoryLoads; }
    // Playback is paced by the media timer: a scene step taken while it runs could see the
    // files move on under the load.
    int stepsWhileTimerRuns = 0;
    bool timerRunning = true;
    void StopMediaTimer() override
    {
        ++timerStops;
        timerRunning = false;
    }
    void StartMediaTimer() override
    {
        ++timerStarts;
        timerRunning = true;
    }
    void ImposeFrameSize(int w, int h) override { imposed.push_back({-1, w, h}); }
    void ImposeSourceFrameSize(int s, int w, int h) override { imposed.push_back({s, w, h}); }
    std::vector<int> geometryTaken;  // sources that took their video file's geometry again
    void ApplyVideoFileGeometry(int s) override { geometryTaken.push_back(s); }
    void FrameResolutionChanged(int s, int w, int h, int kind) override
    {
        stepsWhileTimerRuns += timerRunning ? 1 : 0;
        announced.push_back({s, w, h, kind});
    }
    int sourceRefreshes = 0;
    void RefreshSourceViews(int) override
    {
        ++sourceRefreshes;
        stepsWhileTimerRuns += timerRunning ? 1 : 0;
    }
    void ShowSettingsFile(const std::string& text) override { shown.push_back(text); }
    void RefreshPanesAfterLoad() override { ++paneRefreshes; }
};
