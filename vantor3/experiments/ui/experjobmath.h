// Small rules the main frame's experiment operations share: the progress percent of a job,
// the file playback timer's period and the session mode an experiment starts in.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

// done * 100 / total, truncated; 0 when total is 0.
int JobPercent(std::uint32_t done, std::uint32_t total);
// The progress pane's text: "%d %%" of the percent ("77 %").
std::string JobPercentText(int percent);
// The playback media timer period: 1000 / fps (rounded down) up to 20 fps, 50 ms above.
int PlaybackTimerPeriodMs(double fileFrameRate);
// The session mode an experiment becomes current in (Files configuration): with no session, or
// start-up mode 2, "Add New Sessions" (2) for experiments of program generation 2 on a
// photometry system, else "View Sessions As Recorded" (0); start-up mode 1: "Analyze Session
// Data" (1) for those experiments, else 0; start-up mode 0: 0.
int StartupSessionModeFor(int startupMode, bool hasSessions, bool photometryV2);
