// The main frame's LED test modes and fiber-window positioning (mainfrm_testmodes.cpp): the
// running mode and what a test saved at its start, to be put back at its end. UI thread only.
#pragma once

#include <array>

struct MainFrameTestModeState {
    // 0 none, 1 the 465 nm test, 2 the 410 nm test, 3 the 560 nm test.
    int ledTestMode = 0;
    bool fiberPositioning = false;
    // Per wavelength 465, 410, 560: the view's scheduled LED mode and the LED's current.
    std::array<bool, 3> savedLedScheduled{};
    std::array<double, 3> savedLedCurrent{};
    // The 560 nm camera's shutter.
    float savedShutter = 0.0f;
};
