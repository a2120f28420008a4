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

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/display/d3dtypes.h"

namespace display {

struct PresentedFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4, rows packed, top row first
    std::uint64_t count = 0;           // presents so far into this window
};

// The frames of one window, kept three times: the newest, the one the presenting thread fills
// and the one the painter draws, so that neither waits for the other beyond swapping an index.
// A present that a device hands to its owner thread is announced first (on the presenting
// caller's thread), so that LastPresentedFrame waits for every present made before it.
//
// Threads: Announce on any thread; Publish on the thread that fills the frame (one at a time,
// serialised by the target); Frame and WithNewest on any thread (the painter: the UI thread).
class PresentTarget : public std::enable_shared_from_this<PresentTarget> {
public:
    // One more present is on its way to this target, once fewer than `inFlight` announced ones
    // are still on their way (waits for that: a presenter cannot run ahead of the device).
    void Announce(int inFlight);
    // Whether `inFlight` announced presents are still on their way (an Announce would wait).
    bool IsBehind(int inFlight);
    // Makes a width × height frame the newest: `fill(pixels)` writes its rows (packed, top row
    // first) into a frame that nobody reads, which then becomes the newest. `announced`: the
    // present was announced. Asks the widget for a repaint (once until the repaint ran).
    template <class Fill>
    void Publish(int width, int height, bool announced, Fill&& fill)
    {
        std::scoped_lock produce(produceMutex_);
        fill(Back(width, height));
        Swap(announced);
    }
    // The newest frame (count 0 when none), once the presents announced before are published
    // (waits up to a few seconds for them).
    PresentedFrame Frame();
    // Calls `read(frame)` with the newest frame, which stays untouched until `read` returns
    // (the painter).
    template <class Read>
    void WithNewest(Read&& read)
    {
        std::scoped_lock paint(paintMutex_);
        const PresentedFrame& frame = StartReading();
        read(frame);
        EndReading();
    }

    void SetWindow(HWND hwnd) { hwnd_ = hwnd; }

private:
    std::uint8_t* Back(int width, int height);
    void Swap(bool announced);
    const PresentedFrame& StartReading();
    void EndReading();

    HWND hwnd_ = nullptr;
    std::mutex produceMutex_;       // one filler at a time; guards the filled frame
    std::mutex paintMutex_;         // one reader at a time
    std::mutex mutex_;              // guards the indices, count_, pending_, repaintAsked_
    std::condition_variable published_;
    PresentedFrame frames_[3];
    int newest_ = 0;
    int filling_ = 1;
    int reading_ = -1;              // the frame WithNewest reads, -1 when none
    std::uint64_t count_ = 0;
    int pending_ = 0;               // announced, not yet published
    bool repaintAsked_ = false;     // a repaint is on its way to the widget's thread
};

// The target of a handle, made on first use. Null handle: null.
std::shared_ptr<PresentTarget> PresentTargetFor(HWND hwnd);
// Copies `height` rows of `width` pixels into the window's target and schedules a repaint.
void PresentToWindow(HWND hwnd, const std::uint8_t* pixels, int pitch, int width, int height);
// The newest frame presented into a window (count 0 when none), once the presents made into it
// before the call have landed (a device's presents land on its own thread).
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
