// FakeCalibrationHost: the calibration engine's host for unit tests. It keeps what the engine
// asked for (sounds, beeps, warnings, timer re-arms) so a test can check it, and answers nothing
// else. A test's host derives from it and overrides what it watches.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "vantor3/devices/tavima.h"

class FakeCalibrationHost : public ICalibrationHost {
public:
    void PlaySoundFile(const std::string& path) override
    {
        std::scoped_lock lock(fakeMutex);
        fakeSounds.push_back(path);
    }
    void Beep(int hz, int /*ms*/, int /*repeats*/, int /*pauseMs*/) override
    {
        std::scoped_lock lock(fakeMutex);
        fakeSounds.push_back("beep " + std::to_string(hz));
    }
    void ShowBoardQuality(int /*view*/, bool /*found*/, int /*cornersSeen*/, BoardBrightness /*brightness*/) override {}
    void ShowLowAccuracy(int /*view*/) override {}
    void SetPromptFlags(int /*view*/, bool /*found*/, bool /*shown*/) override {}
    void ClearPromptShown(int /*view*/) override {}
    void DrawChessboardCorners(int /*view*/, const std::vector<CalibPoint2f>& /*corners*/) override {}
    void RearmCalibrationTimer(int seconds) override
    {
        std::scoped_lock lock(fakeMutex);
        fakeTimerSeconds.push_back(seconds);
    }
    void ShowWarning(const std::string& text) override
    {
        std::scoped_lock lock(fakeMutex);
        fakeWarnings.push_back(text);
    }

    std::mutex fakeMutex;
    std::vector<std::string> fakeSounds;
    std::vector<std::string> fakeWarnings;
    std::vector<int> fakeTimerSeconds;
};
