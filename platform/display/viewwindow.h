// Where presented frames go, and the window calls the display needs (rectangles, moving).
//
// A present copies a swap chain's back buffer into the present target of a window handle. The
// target keeps the newest frame; when the handle belongs to a window of the class library, the
// target paints that frame into the window's widget (it watches the widget's paint events) and
// asks for a repaint after each present.
//
// Threads: Present may come from any thread (the device's owner thread); the target hands the
// repaint to the widget's thread. WindowRects, MoveWindowTo and AttachPresentTarget run on the
// UI thread, which owns the windows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/d3dtypes.h"

namespace display {

struct PresentedFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4, rows packed, top row first
    std::uint64_t count = 0;           // presents so far into this window
};

class PresentTarget;

// The target of a handle, made on first use. Null handle: null.
std::shared_ptr<PresentTarget> PresentTargetFor(HWND hwnd);
// Copies `height` rows of `width` pixels into the window's target and schedules a repaint.
void PresentToWindow(HWND hwnd, const std::uint8_t* pixels, int pitch, int width, int height);
// The newest frame presented into a window (count 0 when none).
PresentedFrame LastPresentedFrame(HWND hwnd);
// Connects the window's widget to its target so that presented frames are painted (UI thread;
// done by WindowRects and MoveWindowTo too). Windows without a widget keep their frames only.
void AttachPresentTarget(HWND hwnd);
// Forgets a handle's target (the window went away).
void DropPresentTarget(HWND hwnd);

// The window rectangle (position in its parent and size) and the client rectangle (origin 0, 0)
// of a window of the class library. False for a handle without a widget.
bool WindowRects(HWND hwnd, Rect* window, Rect* client);
// Moves and resizes the window's widget (repaint: ask for a repaint).
bool MoveWindowTo(HWND hwnd, int x, int y, int width, int height, bool repaint);
// Shows the window again at a rectangle (used after a failed device creation).
bool RestoreWindowRect(HWND hwnd, const Rect& window);

} // namespace display
