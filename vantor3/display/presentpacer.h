// CPresentPacer: which frames wake the render thread, so that the display presents at most as
// often as its fastest source delivers frames.
//
// Every view's frame interval is followed (smoothed over the last frames). The view with the
// shortest interval among the views still delivering sets the pace: each of its frames wakes the
// render thread, and the frames of the slower views are shown by the next of its renders (at
// most one of its intervals later; a newer frame of the view replaces one not shown yet). A frame
// wakes the render thread by itself while no view sets the pace (the first frames, a single
// source), and when the pacing view has been silent for longer than one and a half of its
// intervals (it stopped or stalls). A view is still delivering while its last frame is at most
// three of its intervals old.
//
// Threads: FrameCame on the frame threads of every view (one lock, held for a few comparisons).
#pragma once

#include <array>
#include <chrono>
#include <mutex>

class CPresentPacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kViews = 8;

    // A frame of `view` was handed to the display at `now`: whether it wakes the render thread.
    // A view outside the table always does.
    bool FrameCame(int view, Clock::time_point now);
    bool FrameCame(int view) { return FrameCame(view, Clock::now()); }

    // The view that sets the pace at `now` (-1: none), and its smoothed frame interval.
    int PacingView(Clock::time_point now, std::chrono::microseconds* interval = nullptr) const;

private:
    struct View {
        Clock::time_point last{};
        double intervalUs = 0.0;  // 0: not known yet
    };
    int PacingViewLocked(Clock::time_point now) const;

    mutable std::mutex mutex_;
    std::array<View, kViews> views_{};
};
