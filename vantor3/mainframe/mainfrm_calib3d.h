// The main frame's side of a live 3D calibration: the host the calibration engine (CTavima)
// talks to from its worker threads, the state the frame keeps while a calibration runs, and the
// seam to the 3D properties pane.
//
// Threads:
// - The engine's workers call CFrameCalibrationHost with an engine lock held. The host copies
//   what it is told into a queue of its own under a leaf mutex (nothing is taken inside it) and
//   posts one WM_CALIB3D_HOST to the frame while the queue is not empty; it never touches a
//   window, a processor or the display, and never waits for the user-interface thread.
// - Everything else here is the user-interface thread's: the frame drains the queue when the
//   message arrives, runs the calibration steps on window timer 104 and handles the engine's
//   WM_USER+0x14 and WM_USER+0x15.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/window.h"
#include "vantor3/devices/tavima.h"

// The window timer that paces the calibration steps.
constexpr UINT_PTR kCalib3DTimerId = 104;
// The engine's result (wParam 1 success, 2 cameras without a reference frame).
constexpr UINT WM_CALIB3D_FINISHED = WM_USER + 0x14;
// The 3D reconstruction has new data for the 3D view.
constexpr UINT WM_CALIB3D_RECONSTRUCTION_READY = WM_USER + 0x15;
// The calibration host has queued events for the frame (no arguments).
constexpr UINT WM_CALIB3D_HOST = WM_APP + 0x30;

// The 3D properties pane as the calibration steps use it. The pane registers itself with the
// frame (CMainFrame::Set3DCalibrationPane) while it has a window and removes itself before its
// window goes. User-interface thread.
class I3DCalibrationPane {
public:
    virtual ~I3DCalibrationPane() = default;
    // Makes the calibration items read-only; Start/Stop and the two Next Pair buttons stay.
    virtual void DisableItems() = 0;
    virtual void EnableItems() = 0;
    // Re-reads every status item from the engine ("Calibrated", "Uncalibrated", ...).
    virtual void RefreshAll() = 0;
    // The calibration status item.
    virtual std::string GetCalibrationStatus() const = 0;
    virtual void SetCalibrationStatus(const std::string& text) = 0;
};

// One thing the engine asked for, copied out of its worker.
struct Calib3DHostEvent {
    enum Kind { Sound, Beep, BoardQuality, LowAccuracy, PromptFlags, PromptCleared, Corners, RearmTimer, Warning };
    Kind kind = Sound;
    int view = -1;
    int values[4] = {0, 0, 0, 0};  // Beep: hz, ms, repeats, pause; flags: found, shown; timer: seconds
    std::string text;              // Sound: the file; Warning: the text
    std::vector<CalibPoint2f> corners;
};

class CFrameCalibrationHost : public ICalibrationHost {
public:
    // The frame's window (null: events are dropped). Any thread.
    void SetWindow(HWND window) { window_.store(window); }

    // ---- ICalibrationHost: worker threads, engine lock held; quick, no other lock ----
    void PlaySoundFile(const std::string& path) override;
    void Beep(int hz, int ms, int repeats, int pauseMs) override;
    void ShowBoardQuality(int view, bool found, int cornersSeen, BoardBrightness brightness) override;
    void ShowLowAccuracy(int view) override;
    void SetPromptFlags(int view, bool found, bool shown) override;
    void ClearPromptShown(int view) override;
    void DrawChessboardCorners(int view, const std::vector<CalibPoint2f>& corners) override;
    void RearmCalibrationTimer(int seconds) override;
    void ShowWarning(const std::string& text) override;

    // User-interface thread: everything queued so far, oldest first.
    std::deque<Calib3DHostEvent> TakeEvents();
    // The sound layer's sound and beep (a beep is logged), for the frame.
    void PlayQueuedSound(const std::string& path) { PlayCalibrationSoundFile(path); }
    void PlayQueuedBeep(int hz, int ms, int repeats, int pauseMs) { PlayCalibrationBeep(hz, ms, repeats, pauseMs); }

private:
    void Queue(Calib3DHostEvent event);

    std::atomic<HWND> window_{nullptr};
    // Leaf lock: guards events_ and posted_.
    std::mutex mutex_;
    std::deque<Calib3DHostEvent> events_;
    bool posted_ = false;  // a WM_CALIB3D_HOST is on its way
};

// What a view shows of the calibration: the board prompt and the last corners found.
// The board quality prompt of a view: "Good" for a whole board, "Cannot find all corners" when
// some were seen, else "Wrong or part board".
std::string BoardQualityPromptText(bool found, int cornersSeen, BoardBrightness brightness = BoardBrightness::Fine);

struct Calib3DViewPrompt {
    bool boardFound = false;
    bool promptShown = false;
    int quality = -1;  // -1 none, 0 no board found, 1 "Good"
    bool lowAccuracy = false;
    std::string promptText;  // the prompt written on the view last ("" none)
    std::vector<CalibPoint2f> corners;
};

// The frame's calibration state (user-interface thread only, but the host).
struct MainFrameCalib3DState {
    CFrameCalibrationHost host;
    I3DCalibrationPane* pane = nullptr;
    std::string status;  // the step shown last
    std::array<Calib3DViewPrompt, CTavima::kViews> views;
    // Numbering of the single-camera stage's snapshots: the camera asked last and how many
    // snapshots it has been asked for.
    int stageCamera = -1;
    int stageSnapshots = 0;
    DWORD startWaitMs = 2000;  // the wait between the engine's start and the first step
    bool timerArmed = false;   // timer 104 runs
    UINT timerMs = 0;          // its period
    int soundsPlayed = 0;
    // The run writes a calibration file of its own (opened before the start): only that file
    // is deleted when the run fails or is interrupted, never one an earlier run completed.
    bool runHasOwnFile = false;
};
