// The view grid and display scale, and the media timer with the frame's double registration.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/kernel.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/mediatimer.h"

namespace {

// Every slot gets the same value, so a test overrides only the sources it cares about, and the
// slots past the source count hold a real size, not zero.
std::array<int, kMaxVideoSources> All(int v)
{
    std::array<int, kMaxVideoSources> a{};
    a.fill(v);
    return a;
}

TEST(ViewScale, grid_tile_and_scales_for_the_editions)
{
    // w0 and h0 replace the size of source 0 only; the others stay 640x480. Eight sources need a
    // 3x3 grid with cells of 640x360 on 1920x1080: 480 rows do not fit, so the scale is 2 and the
    // tile 320x240. In the wavelength case the scale need not be a power of two: 752 / 640 =
    // 1.175.
    struct Case {
        const char* what;
        int n;
        int w0;
        int h0;
        bool wavelength;
        int grid, tileW, tileH;
        float scale0;
    } cases[] = {
        {"eight 640x480 on 1920x1080", 8, 640, 480, false, 3, 320, 240, 2.0f},
        {"one 640x480", 1, 640, 480, false, 1, 640, 480, 1.0f},
        {"four in the three-wavelength edition, 752 wide", 4, 752, 480, true, 2, 640, 480, 1.175f},
        {"no source", 0, 640, 480, false, 0, 640, 480, 1.0f},
    };
    for (const Case& c : cases) {
        auto widths = All(640), heights = All(480);
        widths[0] = c.w0;
        heights[0] = c.h0;
        const ViewScaleResult r = ComputeViewScaleFor(c.n, widths, heights, 1920, 1080, c.wavelength);
        EXPECT_EQ(r.gridDimension, c.grid) << c.what;
        EXPECT_EQ(r.tileWidth, c.tileW) << c.what;
        EXPECT_EQ(r.tileHeight, c.tileH) << c.what;
        EXPECT_FLOAT_EQ(r.scales[0], c.scale0) << c.what;
        // Slots without a source must stay at 1; with n = 0 this covers the whole array.
        for (int i = c.n; i < kMaxVideoSources; ++i)
            EXPECT_FLOAT_EQ(r.scales[static_cast<std::size_t>(i)], 1.0f) << c.what << " source " << i;
    }
    // Sources of other sizes share the first view's power of two outside the wavelength editions.
    auto widths = All(1280), heights = All(960);
    widths[0] = 640;
    heights[0] = 480;
    // Source 7 is 1280 wide and would need 4 to fit a 320-wide tile by itself, yet it takes the 2
    // of source 0.
    const ViewScaleResult r = ComputeViewScaleFor(8, widths, heights, 1920, 1080, false);
    EXPECT_FLOAT_EQ(r.scales[7], 2.0f);
}

// Counts ticks and signals an event after a number of them.
class CountingListener : public CMediaTimerListener {
public:
    explicit CountingListener(int signalAfter) : signalAfter_(signalAfter)
    {
        // Manual reset: the event stays set, so a wait that begins after the signal still
        // succeeds.
        done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~CountingListener() override { CloseHandle(done); }
    void OnMediaTimerTick(CMediaTimer*) override
    {
        if (++calls == signalAfter_)
            SetEvent(done);
    }
    // Atomic because ticks arrive while the test's own thread is blocked in its wait.
    std::atomic<int> calls{0};
    HANDLE done;

private:
    int signalAfter_;
};

TEST(MediaTimer, a_listener_listed_twice_hears_each_tick_twice_and_elapsed_sums_the_periods)
{
    CMediaTimer timer;
    CountingListener listener(10);
    timer.AddListener(&listener);
    timer.AddListener(&listener);
    EXPECT_EQ(timer.GetListenerCount(), 2);
    timer.SetPeriod(5);
    ASSERT_TRUE(timer.Start());
    // Start while running changes nothing, not even a new period.
    timer.SetPeriod(500);
    EXPECT_TRUE(timer.Start());
    ASSERT_EQ(WaitForSingleObject(listener.done, 30000), WAIT_OBJECT_0);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    const UINT ticks = timer.GetTickCount();
    // Ten calls at two per tick make five ticks; more may follow before Stop.
    EXPECT_GE(ticks, 5u);
    EXPECT_EQ(listener.calls.load(), static_cast<int>(2 * ticks));
    // The factor is 5, the period at the first Start; the later 500 must not count.
    EXPECT_EQ(timer.GetElapsed(), 5 * ticks);
}

TEST(MediaTimer, a_refused_period_leaves_the_timer_stopped)
{
    CMediaTimer timer;
    timer.SetPeriod(0);
    EXPECT_FALSE(timer.Start());
    EXPECT_FALSE(timer.IsRunning());
}

} // namespace
