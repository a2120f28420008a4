#include "vantor3/display/presentpacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = CPresentPacer::Clock;
using std::chrono::milliseconds;

// Frames of several views on one time line: (view, time in ms).
struct Frame {
    int view;
    int ms;
};

// Which of the frames wake the render thread.
std::vector<bool> Wakes(CPresentPacer& pacer, const std::vector<Frame>& frames)
{
    const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
    std::vector<bool> out;
    for (const Frame& f : frames)
        out.push_back(pacer.FrameCame(f.view, start + milliseconds(f.ms)));
    return out;
}

// A 30 Hz view 0 and a 15 Hz view 1, half a period apart, for `seconds`.
std::vector<Frame> ThirtyAndFifteen(int seconds, int firstMs = 0)
{
    std::vector<Frame> frames;
    for (int k = 0; k < 30 * seconds; ++k) {
        const int t = firstMs + k * 1000 / 30;
        frames.push_back({0, t});
        if (k % 2 == 0)
            frames.push_back({1, t + 16});
    }
    return frames;
}

} // namespace

TEST(PresentPacer, Wakes_once_per_frame_of_the_fastest_view_only)
{
    CPresentPacer pacer;
    const std::vector<Frame> frames = ThirtyAndFifteen(2);
    const std::vector<bool> wakes = Wakes(pacer, frames);
    // After the first frames (no interval known yet), only the 30 Hz view's frames wake: the
    // display presents 30 times a second, not 45.
    int wokenLate = 0, slowWokenLate = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].ms < 200)
            continue;
        wokenLate += wakes[i] ? 1 : 0;
        slowWokenLate += wakes[i] && frames[i].view == 1 ? 1 : 0;
        if (frames[i].view == 0) {
            EXPECT_TRUE(wakes[i]) << "frame at " << frames[i].ms << " ms";
        }
    }
    EXPECT_EQ(slowWokenLate, 0);
    EXPECT_EQ(wokenLate, 30 * 2 - 6);  // the 30 Hz frames from 200 ms on
    std::chrono::microseconds interval{};
    EXPECT_EQ(pacer.PacingView(Clock::time_point{} + std::chrono::hours(1) + milliseconds(1990), &interval), 0);
    EXPECT_NEAR(static_cast<double>(interval.count()), 33333.0, 1000.0);
}

TEST(PresentPacer, A_slow_view_wakes_by_itself_once_the_fast_view_stops)
{
    CPresentPacer pacer;
    std::vector<Frame> frames = ThirtyAndFifteen(1);
    // View 0 stops after one second; view 1 goes on at 15 Hz.
    for (int k = 15; k < 30; ++k)
        frames.push_back({1, 16 + k * 2000 / 30});
    const std::vector<bool> wakes = Wakes(pacer, frames);
    // Its frames more than one and a half fast intervals after the last fast frame wake.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].view == 1 && frames[i].ms > 1000 + 50) {
            EXPECT_TRUE(wakes[i]) << "frame at " << frames[i].ms << " ms";
        }
}

TEST(PresentPacer, Single_views_first_frames_views_outside_the_table_and_frames_after_a_pause_wake)
{
    CPresentPacer pacer;
    std::vector<Frame> frames;
    for (int k = 0; k < 20; ++k)
        frames.push_back({3, k * 40});
    for (bool w : Wakes(pacer, frames))
        EXPECT_TRUE(w);
    EXPECT_TRUE(pacer.FrameCame(-1));
    EXPECT_TRUE(pacer.FrameCame(CPresentPacer::kViews));
    // Long after the last frames no view sets the pace: the next frame of any view wakes.
    const Clock::time_point later = Clock::time_point{} + std::chrono::hours(2);
    EXPECT_EQ(pacer.PacingView(later), -1);
    EXPECT_TRUE(pacer.FrameCame(5, later));
}
