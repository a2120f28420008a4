/*
 * Checks the fiber arithmetic sample by sample: window lengths derived from seconds and frame
 * rate, then the three stages of QVX_PhotoFiberChain. A raw sample goes into a moving mean, the
 * mean into a running minimum, and the raw sample together with that minimum into a weighted
 * ratio. The tests fix the sizing and reset rules, compare a long series with an independent
 * model, and check small windows by hand. Each chain here gets its frame rate before its first
 * sample, because that call sizes the windows.
 */
#include "vantor3/processing/photostages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

struct WindowCase {
    float seconds;
    int fps;
    int samples;
};

TEST(PhotoWindowSamples, ceil_of_time_over_period_with_float_time)
{
    // Zero and negative times give 0 samples here. The lower limit of two samples, or one for the
    // ratio, is applied later by each stage's SetSize.
    const WindowCase cases[] = {
        {0.75f, 30, 23},  // 22.5 rounded up
        {3.0f, 30, 90},
        {0.2f, 30, 7},    // 0.2f is a little above 0.2: 6.0000001 rounds up to 7
        {1.0f, 1, 1},
        {0.5f, 100, 50},
        {0.0f, 30, 0},
        {-1.0f, 30, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhotoWindowSamples(c.seconds, 1.0 / c.fps), c.samples) << c.seconds << " s at " << c.fps;
}

TEST(PhotoFiberChain, defaults_at_30_fps_give_23_90_and_7_samples)
{
    QVX_PhotoFiberChain chain;
    ASSERT_TRUE(chain.SetFrameRate(30));
    EXPECT_EQ(chain.averaging.GetSize(), 23);
    EXPECT_EQ(chain.f0.GetSize(), 90);
    EXPECT_EQ(chain.ratio.GetSize(), 7);
    ASSERT_EQ(chain.ratio.weights.size(), 7u);
    EXPECT_DOUBLE_EQ(chain.ratio.weights[6], 1.0);
    double sum = 0.0;
    for (int k = 0; k < 6; ++k) {
        // Index 6 is the newest sample and index k is 6 - k frames older. For k = 0 the age is
        // 6/30 s = 0.2 s, one time constant, so the weight is about e^-1 = 0.37.
        const double expected = std::exp(-std::fabs((k - 6) * (1.0 / 30.0) / static_cast<double>(0.2f)));
        EXPECT_DOUBLE_EQ(chain.ratio.weights[static_cast<std::size_t>(k)], expected) << k;
        sum += expected;
    }
    // The stored sum covers the six older weights and leaves out the newest one's 1.0, so a
    // divisor for a full window is weightSum + 1.
    EXPECT_DOUBLE_EQ(chain.ratio.weightSum, sum);
    EXPECT_FALSE(chain.IsReady());
    EXPECT_FALSE(chain.IsBaselineReady());
}

TEST(PhotoCalcBasic, set_size_keeps_two_samples_at_least_and_clears_state)
{
    CPhotoAveraging avg;
    // Pairs of requested and resulting size. A sample goes in before each resize, so the zero
    // checks prove that SetSize cleared something.
    const int sizes[][2] = {{0, 2}, {1, 2}, {2, 2}, {5, 5}, {-3, 2}};
    for (const auto& s : sizes) {
        avg.AddSample(4.0f);
        avg.SetSize(s[0]);
        EXPECT_EQ(avg.GetSize(), s[1]);
        EXPECT_EQ(avg.GetCount(), 0);
        EXPECT_EQ(avg.GetValue(), 0.0);
        EXPECT_FALSE(avg.IsReady());
        for (float v : avg.window)
            EXPECT_EQ(v, 0.0f);
    }
}

TEST(PhotoCalcBasic, reset_keeps_the_window_size)
{
    CPhotoF0 f0;
    f0.SetSize(3);
    for (float v : {5.0f, 4.0f, 6.0f})
        f0.AddSample(v);
    ASSERT_TRUE(f0.IsReady());
    f0.Reset();
    EXPECT_EQ(f0.GetSize(), 3);
    EXPECT_EQ(f0.GetCount(), 0);
    EXPECT_EQ(f0.GetValue(), 0.0);
    EXPECT_FALSE(f0.IsReady());
}

TEST(PhotoR, set_size_zero_or_below_keeps_one_sample_fault_out_of_bounds_weight)
{
    CPhotoR r;
    // A tau of 0 would make the newest sample's exponent 0 / 0, yet its weight must still be
    // exactly 1.0.
    r.tau = 0.0;
    for (int n : {0, -5}) {
        r.SetSize(n);
        ASSERT_EQ(r.GetSize(), 1);
        ASSERT_EQ(r.weights.size(), 1u);
        EXPECT_EQ(r.weights[0], 1.0);
        EXPECT_EQ(r.weightSum, 0.0);
    }
    // One sample: the value is the newest ratio.
    EXPECT_DOUBLE_EQ(r.AddSample(12.0f, 10.0f), static_cast<double>(0.2f));
    EXPECT_TRUE(r.IsReady());
}

TEST(PhotoFiberChain, window_setters_refuse_times_not_above_zero_and_rates_below_one)
{
    QVX_PhotoFiberChain chain;
    ASSERT_TRUE(chain.SetFrameRate(30));
    EXPECT_FALSE(chain.SetRatioTimeConstant(0.0, 30));
    EXPECT_FALSE(chain.SetAveragingWindow(-1.0, 30));
    EXPECT_FALSE(chain.SetF0Window(3.0, 0));
    EXPECT_FALSE(chain.SetFrameRate(0));
    // A refused call must leave both the stored times and the sizes as they were: 3.0 s at 30 fps
    // is still 90 samples.
    EXPECT_EQ(chain.tau, 0.2f);
    EXPECT_EQ(chain.averagingWindow, 0.75f);
    EXPECT_EQ(chain.f0Window, 3.0f);
    EXPECT_EQ(chain.f0.GetSize(), 90);
}

TEST(PhotoFiberChain, a_window_change_resizes_one_stage_and_resets_the_others)
{
    QVX_PhotoFiberChain chain;
    ASSERT_TRUE(chain.SetFrameRate(10));  // averaging 8, F0 30, ratio 3 (0.2f is above 0.2)
    // 40 samples outlast the longest window, 30, so all stages are full and the later loss of
    // readiness comes from the window change.
    for (int i = 0; i < 40; ++i)
        chain.AddSample(100.0f + i);
    ASSERT_TRUE(chain.IsReady());

    ASSERT_TRUE(chain.SetAveragingWindow(1.0, 10));
    EXPECT_EQ(chain.averaging.GetSize(), 10);
    EXPECT_FALSE(chain.averaging.IsReady());
    EXPECT_FALSE(chain.f0.IsReady());
    EXPECT_FALSE(chain.ratio.IsReady());
    EXPECT_EQ(chain.f0.GetSize(), 30);
    EXPECT_EQ(chain.ratio.GetSize(), 3);

    ASSERT_TRUE(chain.ResetWindowsToDefaults(30));
    EXPECT_EQ(chain.averaging.GetSize(), 23);
    EXPECT_EQ(chain.f0.GetSize(), 90);
    EXPECT_EQ(chain.ratio.GetSize(), 7);
}

// A plain reference of the three stages over a series: moving mean, running minimum of the
// means, exponentially weighted ratio.
struct Reference {
    int nAvg, nF0, nR;
    double period, tau;
    std::deque<double> f, means, ratios;
    double avg = 0, base = 0, dff = 0;

    void Add(float sample)
    {
        f.push_back(sample);
        if (static_cast<int>(f.size()) > nAvg)
            f.pop_front();
        double s = 0;
        for (double v : f)
            s += static_cast<float>(v);
        avg = s / static_cast<double>(f.size());
        // The mean is narrowed to float before it enters the minimum, while avg keeps the double
        // that the test compares.
        means.push_back(static_cast<float>(avg));
        if (static_cast<int>(means.size()) > nF0)
            means.pop_front();
        base = *std::min_element(means.begin(), means.end());
        const float b = static_cast<float>(base);
        // The ratio takes the raw sample, not its mean. A baseline of 0 counts as ratio 0 instead
        // of dividing by it.
        ratios.push_back(b != 0.0f ? (sample - b) / b : 0.0f);
        if (static_cast<int>(ratios.size()) > nR)
            ratios.pop_front();
        double num = 0, den = 0;
        const int held = static_cast<int>(ratios.size());
        for (int i = 0; i < held; ++i) {
            const int age = held - 1 - i;  // 0 for the newest
            // Only held ratios enter num and den, so a part-filled window still gives a true
            // weighted mean. At 20 fps the second newest weighs e^(-0.05/0.2), about 0.78.
            const double w = std::exp(-age * period / tau);
            num += w * static_cast<float>(ratios[static_cast<std::size_t>(i)]);
            den += w;
        }
        dff = num / den;
    }
};

TEST(PhotoFiberChain, series_through_the_stages_match_a_plain_reference)
{
    const int fps = 20;
    QVX_PhotoFiberChain chain;
    ASSERT_TRUE(chain.SetFrameRate(fps));
    Reference ref{chain.averaging.GetSize(), chain.f0.GetSize(), chain.ratio.GetSize(), 1.0 / fps,
                  static_cast<double>(0.2f), {}, {}, {}};
    // The model borrows its sizes from the chain, so they are pinned here as well; otherwise a
    // sizing error would appear on both sides and go unnoticed.
    ASSERT_EQ(ref.nAvg, 15);
    ASSERT_EQ(ref.nF0, 60);
    ASSERT_EQ(ref.nR, 5);

    for (int i = 0; i < 150; ++i) {
        // A slow rise with a transient bump between samples 80 and 90.
        const float sample = 1000.0f + 2.0f * i + (i >= 80 && i < 90 ? 300.0f : 0.0f);
        // The series runs to 150 so that the bump also reaches the far end of the baseline: from
        // sample 139 on, the 60 held means no longer include one from before the bump.
        chain.AddSample(sample);
        ref.Add(sample);
        ASSERT_NEAR(chain.averaging.GetValue(), ref.avg, 1e-3) << i;
        ASSERT_NEAR(chain.GetF0(), ref.base, 1e-3) << i;
        ASSERT_NEAR(chain.GetDff(), ref.dff, 1e-6) << i;
        EXPECT_EQ(chain.averaging.IsReady(), i + 1 >= 15) << i;
        EXPECT_EQ(chain.f0.IsReady(), i + 1 >= 60) << i;
        // The chain is ready only with its longest window, the 60 samples of F0, although the mean
        // is full after 15.
        EXPECT_EQ(chain.IsReady(), i + 1 >= 60) << i;
        EXPECT_EQ(chain.F, sample);
    }
}

TEST(PhotoStages, hand_computed_small_windows)
{
    CPhotoAveraging avg;
    avg.SetSize(2);
    EXPECT_DOUBLE_EQ(avg.AddSample(2.0f), 2.0);
    EXPECT_DOUBLE_EQ(avg.AddSample(4.0f), 3.0);
    EXPECT_DOUBLE_EQ(avg.AddSample(8.0f), 6.0);

    CPhotoF0 f0;
    f0.SetSize(3);
    EXPECT_DOUBLE_EQ(f0.AddSample(5.0f), 5.0);
    EXPECT_DOUBLE_EQ(f0.AddSample(3.0f), 3.0);
    EXPECT_DOUBLE_EQ(f0.AddSample(4.0f), 3.0);
    EXPECT_DOUBLE_EQ(f0.AddSample(6.0f), 3.0);
    EXPECT_DOUBLE_EQ(f0.AddSample(7.0f), 4.0);  // 3 has left the window

    CPhotoR r;
    r.period = 0.1;
    r.tau = 0.1;
    r.SetSize(2);  // weights e^-1 and 1
    EXPECT_DOUBLE_EQ(r.AddSample(11.0f, 10.0f), static_cast<double>(0.1f));
    const double w = std::exp(-1.0);
    const double expected = (w * static_cast<double>(0.1f) + 1.0 * static_cast<double>(0.5f)) / (w + 1.0);
    EXPECT_NEAR(r.AddSample(15.0f, 10.0f), expected, 1e-12);
    // The earlier 0.5 has become the older ratio and weighs e^-1, while the new 0 takes weight 1:
    // about 0.184 / 1.368 = 0.134.
    EXPECT_DOUBLE_EQ(r.AddSample(5.0f, 0.0f), (w * static_cast<double>(0.5f)) / (w + 1.0));  // F0 0: ratio 0
}

} // namespace
