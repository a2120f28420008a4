// The plot's data windows, scaling and drawing, without a window.
#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace plot_test;

namespace {

// NaN compares false with every number, so a range check written as "reject if too big" lets it
// through. Infinity does get past zero and finite limits but breaks any arithmetic that follows.
// The tests feed both for that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> Ticks(const QVX_PhotoPlotCore& plot)
{
    // The axis holds its ticks in storage that can be longer than the list, so tickCount marks the
    // end. The copy stays as it is when a later ComputeTicks replaces the ticks.
    const QVX_YAxis& y = plot.GetYAxis();
    return std::vector<double>(y.ticks, y.ticks + y.tickCount);
}

// Value labels are told from time labels and the title by their flags alone, which must match
// exactly. They come back in the order they were drawn.
std::vector<std::string> YLabels(const RecordingCanvas& dc)
{
    std::vector<std::string> out;
    for (const DrawnText& t : dc.texts)
        if (t.flags == (DT_RIGHT | DT_BOTTOM))
            out.push_back(t.text);
    return out;
}

// A ring of capacity n shows at most n - 1 points. With three slots, the values 1, 2, 3 draw as 2,
// 3, and index 0 is the oldest point drawn.
TEST(PhotoSeries, ring_draws_the_newest_capacity_minus_one_points_oldest_first)
{
    QVX_Series three(3, PS_SOLID, 0, 2);
    EXPECT_EQ(three.DrawnCount(), 0);
    three.AddPoint(1, 10);
    three.AddPoint(2, 20);
    EXPECT_EQ(three.DrawnCount(), 2);
    three.AddPoint(3, 30);  // full: slot under the write index is not drawn
    ASSERT_EQ(three.DrawnCount(), 2);
    EXPECT_EQ(three.Drawn(0).value, 2);
    EXPECT_EQ(three.Drawn(1).value, 3);
    // Seven points in three slots take the write index round the ring twice, so the order is
    // checked at each wrap position and not just the first.
    for (int v = 4; v <= 7; ++v) {
        three.AddPoint(v, v * 10.0);
        ASSERT_EQ(three.DrawnCount(), 2);
        EXPECT_EQ(three.Drawn(0).value, v - 1);
        EXPECT_EQ(three.Drawn(1).value, v);
    }
    // count is the number of points ever added, not the number held or drawn: 7 here, in a ring
    // that draws 2. Clear empties the drawn part.
    EXPECT_EQ(three.count, 7u);
    three.Clear();
    EXPECT_EQ(three.DrawnCount(), 0);

    QVX_Series big(QVX_PhotoPlotCore::kSignalCapacity, PS_SOLID, 0, 2);
    for (int i = 0; i < 12345; ++i)
        big.AddPoint(i, i);
    // The values run from 0 to 12344 and the last 9999 are drawn, so the first one drawn is 12345
    // - 9999 = 2346.
    ASSERT_EQ(big.DrawnCount(), 9999);
    EXPECT_EQ(big.Drawn(0).value, 12345 - 9999);
    EXPECT_EQ(big.Drawn(9998).value, 12344);
}

TEST(PhotoPlot, tick_lists_start_at_zero_or_above_and_stay_short)
{
    struct Case {
        double lo, hi;
        std::vector<double> ticks;
    };
    // The last tick is at or past hi, and the first may lie below lo: 94 to 106 with step 4 gives
    // 92 to 108. Zero is the floor, so -0.01 to 0.01 starts at 0 and not at a negative tick. A
    // range without height or with an end that is not finite leaves the list empty.
    const Case cases[] = {
        {0, 1, {0, 0.3, 0.6, 0.9, 1.2}},
        {-0.01, 0.01, {0, 0.006, 0.012}},
        {94, 106, {92, 96, 100, 104, 108}},
        {5, 5, {}},          // no height
        {-5, -1, {}},        // below 0 the first tick 0 already lies past hi + step
        {kNaN, 1, {}},
        {0, kInf, {}},
    };
    for (const Case& c : cases) {
        QVX_PhotoPlotCore plot;
        plot.ComputeTicks(c.lo, c.hi);
        const std::vector<double> got = Ticks(plot);
        // The sizes must match before the loop, as it indexes the expected list by the length of
        // the computed one.
        ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << " " << c.hi;
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.ticks[k], 1e-9) << c.lo << " " << c.hi;
    }
}

// The first tick has to be computed directly from lo. Doubles near 1e15 lie 0.125 apart, so the
// second call also covers a range only a few representable values high.
TEST(PhotoPlot, ComputeTicks_far_from_zero_does_not_step_up_from_zero)
{
    // Stepping the first tick up from 0 one step at a time would take 3e9 steps here (and never
    // end where the step vanishes next to lo): the UI would hang on a signal with a large offset.
    QVX_PhotoPlotCore plot;
    const auto t0 = std::chrono::steady_clock::now();
    plot.ComputeTicks(1.0e9, 1.0e9 + 1.0);
    plot.ComputeTicks(1.0e15, 1.0e15 + 0.5);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    // Each call replaces the tick list, so the first range is computed again before its ticks are
    // read.
    plot.ComputeTicks(1.0e9, 1.0e9 + 1.0);
    const std::vector<double> ticks = Ticks(plot);
    ASSERT_FALSE(ticks.empty());
    EXPECT_LE(ticks.front(), 1.0e9);
    // With a step of 0.3 for a range of height 1, the first tick may lie up to two steps below lo;
    // the extra 0.01 allows for rounding.
    EXPECT_GE(ticks.front(), 1.0e9 - 0.61);
    EXPECT_GE(ticks.back(), 1.0e9 + 1.0);
}

// Each sample is 2 away from the mean of 100, so three deviations give 94 to 106. The axis then
// widens to the outer ticks, 92 and 108, and those 16 units spread over the 240 pixels of the plot
// area.
TEST(PhotoPlot, sixty_samples_end_automatic_ranging_on_mean_plus_minus_three_sd)
{
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.AddSignalSeries(PS_SOLID, 0, 0);
    plot.StartAutoRange();
    ASSERT_EQ(plot.GetSampleTarget(), 60);
    // Mean 100, population standard deviation 2.
    for (int k = 0; k < 60; ++k)
        plot.AddSignalPoint(0, 10.0 * k, k % 2 ? 102.0 : 98.0);
    const QVX_YAxis& y = plot.GetYAxis();
    EXPECT_FALSE(y.autoPending);
    EXPECT_NEAR(y.min, 92.0, 1e-9);
    EXPECT_NEAR(y.max, 108.0, 1e-9);
    EXPECT_NEAR(y.valuePerPixel, 16.0 / 240.0, 1e-12);
    // Finishing the ranging also empties the sample count, so the next run starts from nothing.
    EXPECT_EQ(plot.GetSampleCount(), 0);
}

TEST(PhotoPlot, ranging_started_without_signal_series_takes_its_target_from_the_first_point)
{
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.StartAutoRange();  // no series yet: target 0
    EXPECT_EQ(plot.GetSampleTarget(), 0);
    plot.AddSignalSeries(PS_SOLID, 0, 0);
    plot.AddSignalSeries(PS_SOLID, 0, 1);
    plot.AddSignalPoint(0, 0.0, 50.0);
    EXPECT_TRUE(plot.GetYAxis().autoPending);  // not completed on one sample
    // The target is 60 samples for each signal series, so two series need 120. It has to be
    // settled when the first point arrives, because a target of 0 would already be met by that
    // point.
    EXPECT_EQ(plot.GetSampleTarget(), 120);
    // With the first point this makes 120 samples, 40 each of 50, 51 and 52. Their mean is 51 and
    // their deviation about 0.82, so the range before snapping is roughly 48.6 to 53.4 and holds
    // all the samples.
    for (int k = 1; k < 120; ++k)
        plot.AddSignalPoint(k % 2, k, 50.0 + (k % 3));
    EXPECT_FALSE(plot.GetYAxis().autoPending);
    EXPECT_TRUE(std::isfinite(plot.GetYAxis().min));
    EXPECT_TRUE(std::isfinite(plot.GetYAxis().max));
    EXPECT_LT(plot.GetYAxis().min, 50.0);
    EXPECT_GT(plot.GetYAxis().max, 52.0);
}

// Six series at 60 samples each would ask for 360, more than the buffer holds. The target must
// stop at the buffer size, or ranging would wait for samples that have no room. Samples from all
// series count towards the one target.
TEST(PhotoPlot, more_than_four_series_keep_the_sample_target_within_the_buffer)
{
    QVX_PhotoPlotCore plot;
    for (int i = 0; i < 6; ++i)
        plot.AddSignalSeries(PS_SOLID, 0, i);
    plot.StartAutoRange();
    EXPECT_EQ(plot.GetSampleTarget(), QVX_PhotoPlotCore::kSampleBufferSize);
    for (int k = 0; k < 400; ++k)
        plot.AddSignalPoint(k % 6, k, k);
    EXPECT_FALSE(plot.GetYAxis().autoPending);
}

// Samples all alike (an LED that is off) open the range to 5 % of the value on either side,
// snapped to its ticks, so the axis keeps its labels and the trace runs through the middle; a
// raw plot's first point alone does the same, and a flat 0 opens to the default half range.
TEST(PhotoPlot, equal_samples_give_a_labelled_range_around_their_value)
{
    ScopedConfiguration files(VideoConfiguration::Files);
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.AddSignalSeries(PS_SOLID, 0, 0);
    plot.StartAutoRange();
    for (int k = 0; k < 60; ++k)
        plot.AddSignalPoint(0, 10.0 * k, 7.0);
    // This is a reference to the live axis, so it shows the state after any later call on the
    // plot.
    const QVX_YAxis& y = plot.GetYAxis();
    EXPECT_FALSE(y.autoPending);
    // [6.65, 7.35]: step 0.2, ticks 6.6 to 7.4.
    EXPECT_NEAR(y.min, 6.6, 1e-9);
    EXPECT_NEAR(y.max, 7.4, 1e-9);
    EXPECT_EQ(y.tickCount, 5);
    RecordingCanvas dc;
    plot.Draw(dc);
    // The flat value 7 is the middle of 6.6 to 7.4, so it lies 120 pixels above the bottom edge at
    // 270. The check comes first because front() on an empty list is undefined.
    ASSERT_FALSE(dc.polylines.empty());
    for (const QVX_PlotPixel& p : dc.polylines.front().points)
        EXPECT_NEAR(p.y, 150, 1);

    QVX_PhotoPlotCore one;
    LayOut(one);
    one.AddSignalSeries(PS_SOLID, 0, 0);
    one.StartAutoRange();
    one.AddSignalPoint(0, 0.0, 10000.0);
    // The range opened by one point is provisional: 5 % of 10000 is 500 either way, but ranging
    // goes on until the target is reached.
    EXPECT_TRUE(one.GetYAxis().autoPending);
    EXPECT_GE(one.GetYAxis().tickCount, 2) << "one point";
    EXPECT_LT(one.GetYAxis().min, 10000.0);
    EXPECT_GT(one.GetYAxis().max, 10000.0);

    // Five percent of 0 is 0, which would leave a range without height and so without ticks. The
    // lower end may be exactly 0, since ticks never start below it.
    QVX_PhotoPlotCore zero;
    LayOut(zero);
    zero.AddSignalSeries(PS_SOLID, 0, 0);
    zero.StartAutoRange();
    for (int k = 0; k < 60; ++k)
        zero.AddSignalPoint(0, 10.0 * k, 0.0);
    EXPECT_FALSE(zero.GetYAxis().autoPending);
    EXPECT_GE(zero.GetYAxis().tickCount, 2);
    EXPECT_LE(zero.GetYAxis().min, 0.0);
    EXPECT_GT(zero.GetYAxis().max, 0.0);
}

// One bad value among the samples would make the mean and the whole range non-finite, and a bad
// time could move the window to nowhere. Each entry point must therefore refuse before it stores,
// samples or turns the page, and leave the former value in place.
TEST(PhotoPlot, values_and_times_that_are_not_finite_are_refused)
{
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.AddSignalSeries(PS_SOLID, 0, 0);
    plot.AddBaselineSeries(PS_DASH, 0, 0);
    plot.AddStateSeries(PS_SOLID, 0);
    plot.AddThresholdLine(PS_SOLID, 0, 0.5);
    plot.StartAutoRange();
    for (double bad : {kNaN, kInf, -kInf}) {
        plot.AddSignalPoint(0, 10.0, bad);
        plot.AddSignalPoint(0, bad, 1.0);
        plot.AddSignalPointPlayback(0, 10.0, bad);
        plot.AddBaselinePoint(0, 10.0, bad);
        plot.AddStatePoint(0, bad, 1.0);
        plot.SetThresholdValue(0, bad);
        plot.KeepInRange(bad);
        plot.SetYMax(bad);
    }
    EXPECT_EQ(plot.GetSignal(0)->count, 0u);
    EXPECT_EQ(plot.GetBaseline(0)->count, 0u);
    EXPECT_EQ(plot.GetState(0)->count, 0u);
    EXPECT_EQ(plot.GetSampleCount(), 0);
    EXPECT_EQ(plot.GetThreshold(0)->value, 0.5);
    EXPECT_TRUE(std::isfinite(plot.GetYAxis().min) && std::isfinite(plot.GetYAxis().max));
    EXPECT_EQ(plot.GetXAxis().end, 4000.0);
}

TEST(PhotoPlot, time_window_from_rate_spans_and_page_turns)
{
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.SetSampleRate(30);
    EXPECT_NEAR(plot.GetXAxis().end, 4000.0, 1e-9);
    // The scale counts both ends of the window, 4001 ms over 350 pixels. Time 4000 then falls at
    // 349.9 and stays inside the last pixel column.
    EXPECT_NEAR(plot.GetXAxis().msPerPixel, 4001.0 / 350.0, 1e-9);
    plot.SetSampleRate(7);  // four seconds rounded down to whole frames: 28 frames
    EXPECT_NEAR(plot.GetXAxis().end, 4000.0, 1e-9);
    // A rate of 0 has no frame interval, so the span of the previous rate must survive the call.
    plot.SetSampleRate(0);  // refused
    EXPECT_NEAR(plot.GetXAxis().span, 4000.0, 1e-9);

    plot.SetTimeWindow(0, 1000, false);
    // 1000 ms is the smallest span, so shrinking from there changes nothing.
    plot.ShrinkSpan();
    EXPECT_EQ(plot.GetXAxis().span, 1000.0);
    EXPECT_TRUE(plot.IsMinimumSpan());
    plot.ExtendSpan();
    EXPECT_EQ(plot.GetXAxis().span, 2000.0);
    // The right label is kept apart from the span: it reads 5000 while the span is 2000.
    EXPECT_EQ(plot.GetXAxis().rightLabel, 5000.0);
    EXPECT_FALSE(plot.IsMinimumSpan());

    QVX_PhotoPlotCore live;
    LayOut(live);
    live.AddSignalSeries(PS_SOLID, 0, 0);
    live.AddThresholdLine(PS_SOLID, 0, 0.5);
    live.AddSignalPoint(0, 4000.5, 0.2);
    EXPECT_EQ(live.GetXAxis().start, 4000.0);
    EXPECT_EQ(live.GetXAxis().end, 8000.0);
    live.AddSignalPoint(0, 3000.0, 0.2);  // never turns back
    EXPECT_EQ(live.GetXAxis().start, 4000.0);
    // The window starts stay on multiples of the span: 17500 lies in 16000 to 20000, three pages
    // after 4000 to 8000.
    live.AddSignalPoint(0, 17500.0, 0.2);  // jumps by whole spans
    EXPECT_EQ(live.GetXAxis().start, 16000.0);
    EXPECT_EQ(live.GetXAxis().end, 20000.0);
    // The threshold line followed the page: its two drawn points are the new window's ends.
    const QVX_Series& line = live.GetThreshold(0)->series;
    ASSERT_EQ(line.DrawnCount(), 2);
    EXPECT_EQ(line.Drawn(0).time, 16000.0);
    EXPECT_EQ(line.Drawn(1).time, 20000.0);
    // The cursor follows the last signal series at the newest time.
    ASSERT_NE(live.GetCursor(), nullptr);
    EXPECT_EQ(live.GetCursor()->Drawn(1).time, 17500.0);
}

// The span and the scale have to be reset together. A scale left over from the longer span would
// squeeze four seconds into part of the plot's width.
TEST(PhotoPlot, ResetAxes_after_an_extended_span_restores_the_scale_of_the_4_s_window)
{
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.SetSampleRate(30);
    plot.ExtendSpan();
    plot.ExtendSpan();
    plot.ResetAxes(true);
    EXPECT_EQ(plot.GetXAxis().span, 4000.0);
    EXPECT_NEAR(plot.GetXAxis().msPerPixel, 4001.0 / 350.0, 1e-9);
}

// The margin is 5 % of the new range, not the old one. If the lower end stays at 0, a value of 2
// needs a maximum of 2 / 0.95, about 2.105; adding 5 % of the value range below it would leave too
// little.
TEST(PhotoPlot, keep_in_range_leaves_the_value_five_percent_inside)
{
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.SetYMin(0);
    plot.SetYMax(1);
    plot.KeepInRange(2.0);
    const QVX_YAxis& y = plot.GetYAxis();
    EXPECT_NEAR((y.max - 2.0) / (y.max - y.min), 0.05, 1e-12);
    plot.KeepInRange(-1.0);
    EXPECT_NEAR((-1.0 - y.min) / (y.max - y.min), 0.05, 1e-12);
    // These are copies, since y follows the axis and would compare equal to itself.
    const double min = y.min, max = y.max;
    plot.KeepInRange(0.5);  // well inside: unchanged
    EXPECT_EQ(y.min, min);
    EXPECT_EQ(y.max, max);
}

TEST(PhotoPlot, y_labels_follow_the_ticks_with_auto_scale_and_the_inner_ticks_without)
{
    ScopedConfiguration cameras(VideoConfiguration::Cameras);
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.ClearSeries();  // raw defaults [0, 1], ticks 0 .. 1.2
    RecordingCanvas autoDc;
    plot.Draw(autoDc);
    EXPECT_EQ(YLabels(autoDc), (std::vector<std::string>{"      0", "    0.3", "    0.6", "    0.9", "    1.2"}));
    // Read after Draw, because drawing the Y axis is what sets the scale: the range has grown from
    // 1 to the last tick, 1.2.
    EXPECT_NEAR(plot.GetYAxis().valuePerPixel, 1.2 / 240.0, 1e-12);

    plot.SetAutoYScaleFlag(false);
    plot.ApplyManualRange();
    RecordingCanvas manualDc;
    plot.Draw(manualDc);
    // The range stays at [0, 1] here, so the outer ticks 0 and 1.2 get no label.
    EXPECT_EQ(YLabels(manualDc), (std::vector<std::string>{"    0.3", "    0.6", "    0.9"}));
}

TEST(PhotoPlot, screen_mapping_clamps_and_keeps_state_traces_apart)
{
    ScopedConfiguration cameras(VideoConfiguration::Cameras);
    QVX_PhotoPlotCore plot;
    LayOut(plot);
    plot.ClearSeries();
    plot.AddSignalSeries(PS_SOLID, QVX_PlotRgb(255, 0, 0), 0);
    plot.AddStateSeries(PS_SOLID, 0);
    plot.AddStateSeries(PS_SOLID, 0);
    RecordingCanvas dc;
    plot.Draw(dc);  // the Y axis sets the value scale: [0, 1.2] over 240 pixels
    const QVX_Series& s = *plot.GetSignal(0);
    struct Case {
        double value, time;
        int x, y;
    };
    // At 0.005 per pixel, 0.6 lies 120 pixels above 270. Values outside the range land on the
    // nearest edge. 1e300 must be clamped before it becomes an integer pixel, because a double
    // that large has no defined conversion to int.
    for (const Case& c : {Case{0.6, 0, 40, 150}, Case{1.2, 1000, 127, 30}, Case{1e300, 2000, 214, 30},
                          Case{-5, 4000, 390, 270}}) {
        QVX_PlotPixel p;
        ASSERT_TRUE(plot.MapPoint(s, 0, {c.value, c.time}, p));
        EXPECT_EQ(p.y, c.y) << c.value;
        EXPECT_NEAR(p.x, c.x, 1) << c.time;
    }
    QVX_PlotPixel p0, p1;
    // States do not use the value axis, where 1.0 would be at y 70. A state of 1 sits at half the
    // plot's height, and the second series is raised by 2 pixels so that equal states do not cover
    // each other.
    ASSERT_TRUE(plot.MapPoint(*plot.GetState(0), 0, {1.0, 0}, p0));
    ASSERT_TRUE(plot.MapPoint(*plot.GetState(1), 1, {1.0, 0}, p1));
    EXPECT_EQ(p0.y, 150);
    EXPECT_EQ(p1.y, 148);
    ASSERT_TRUE(plot.MapPoint(*plot.GetState(0), 0, {0.0, 0}, p0));
    ASSERT_TRUE(plot.MapPoint(*plot.GetState(1), 1, {0.0, 0}, p1));
    EXPECT_EQ(p0.y, 270);
    EXPECT_EQ(p1.y, 268);

    // A computed plot with its default range maps from 0 upwards; negatives sit on the bottom.
    QVX_PhotoPlotCore dff;
    dff.SetDffPlot(true);
    LayOut(dff);
    dff.ClearSeries();
    dff.AddSignalSeries(PS_SOLID, 0, 0);
    RecordingCanvas dc2;
    dff.Draw(dc2);
    ASSERT_TRUE(dff.MapPoint(*dff.GetSignal(0), 0, {0.0, 0}, p0));
    ASSERT_TRUE(dff.MapPoint(*dff.GetSignal(0), 0, {-0.005, 0}, p1));
    EXPECT_EQ(p0.y, 270);
    EXPECT_EQ(p1.y, 270);
    // The ticks 0, 0.006 and 0.012 make the range, so 0.006 is halfway up.
    ASSERT_TRUE(dff.MapPoint(*dff.GetSignal(0), 0, {0.006, 0}, p1));
    EXPECT_EQ(p1.y, 150);
    // Time is treated differently from value: a point before the window is rejected, not moved to
    // the edge.
    EXPECT_FALSE(dff.MapPoint(*dff.GetSignal(0), 0, {0.006, -1.0}, p1));  // before the window
}

TEST(PhotoPlot, drawing_by_configuration_merges_same_pixels_live_only)
{
    auto polylineOf = [](VideoConfiguration config) {
        ScopedConfiguration scoped(config);
        QVX_PhotoPlotCore plot;
        LayOut(plot);
        plot.ClearSeries();
        RecordingCanvas empty;
        plot.Draw(empty);
        // EXPECT is needed in this lambda, as a failing ASSERT returns without a value and would
        // not compile here.
        EXPECT_TRUE(empty.polylines.empty());  // no series, no traces
        plot.AddSignalSeries(PS_SOLID, QVX_PlotRgb(0, 0, 255), 0);
        plot.SetAutoYScaleFlag(false);
        plot.ApplyManualRange();
        // The ten points span 0.9 ms, while a pixel covers about 11.4 ms. Live drawing reduces
        // them to one point, files keep all ten, and with no configuration the trace is not drawn.
        for (int k = 0; k < 10; ++k)
            plot.AddSignalPoint(0, 1000.0 + k * 0.1, 0.5);  // all on one pixel
        RecordingCanvas dc;
        plot.Draw(dc);
        // the cursor is drawn too; the signal comes first
        return dc.polylines.empty() ? std::vector<QVX_PlotPixel>{} : dc.polylines.front().points;
    };
    EXPECT_EQ(polylineOf(VideoConfiguration::Cameras).size(), 1u);
    EXPECT_EQ(polylineOf(VideoConfiguration::Files).size(), 10u);
    EXPECT_TRUE(polylineOf(VideoConfiguration::None).empty());
}

TEST(PhotoPlot, titles_and_time_labels)
{
    struct Case {
        VideoConfiguration config;
        bool dff, ready, baseline;
        const char* title;
    };
    // A baseline changes the title only with files. A computed plot shows the waiting text until
    // its ready flag is set.
    for (const Case& c : {Case{VideoConfiguration::Cameras, false, false, true, "Raw Signal"},
                          Case{VideoConfiguration::Files, false, false, true, "Raw Signal and Baseline"},
                          Case{VideoConfiguration::Files, false, false, false, "Raw Signal"},
                          Case{VideoConfiguration::Files, true, false, false, "Computing, please wait ..."},
                          Case{VideoConfiguration::Files, true, true, false, "(F - F0)/F0"}}) {
        ScopedConfiguration scoped(c.config);
        QVX_PhotoPlotCore plot;
        plot.SetDffPlot(c.dff);
        LayOut(plot);
        plot.SetDffReadyFlag(c.ready);
        if (c.baseline)
            plot.AddBaselineSeries(PS_DASH, 0, 0);
        RecordingCanvas dc;
        plot.Draw(dc);
        std::vector<std::string> texts;
        // The exact match leaves out the value labels, which also carry DT_RIGHT. What remains is
        // the left time, the right time and the title, in drawing order.
        for (const DrawnText& t : dc.texts)
            if (t.flags == DT_BOTTOM)
                texts.push_back(t.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"0 s", "4 s", c.title}));
    }
}

// However low or narrow the window, the time labels and the title lie inside it, below and
// above the plot area; no two labels overlap (the right time label and crowded value labels
// are left out rather than drawn over each other) and each box holds its whole text.
TEST(PhotoPlot, labels_stay_whole_inside_small_windows)
{
    struct Case {
        int width, height;
        bool rightLabel;
    };
    for (const Case& c : {Case{400, 300, true}, Case{400, 90, true}, Case{300, 60, true}, Case{90, 200, false}}) {
        ScopedConfiguration scoped(VideoConfiguration::Cameras);
        QVX_PhotoPlotCore plot;
        LayOut(plot, c.width, c.height);
        plot.SetAutoYScaleFlag(false);
        plot.SetYMin(0.0);
        plot.SetYMax(1.0);
        plot.ComputeTicks(0.0, 1.0);
        RecordingCanvas dc;
        plot.Draw(dc);
        const QVX_PlotRect& area = plot.GetPlotRect();
        bool right = false;
        std::vector<QVX_PlotRect> valueLabels;
        for (const DrawnText& t : dc.texts) {
            const std::string where = t.text + " in " + std::to_string(c.width) + "x" + std::to_string(c.height);
            if (t.flags == DT_BOTTOM) {
                EXPECT_GE(t.rect.Width(), dc.MeasureText(t.text).cx) << where;
            }
            EXPECT_GE(t.rect.Height(), plot.GetTextHeight() - 1) << where;
            EXPECT_GE(t.rect.top, 0) << where;
            EXPECT_LE(t.rect.bottom, c.height) << where;
            // The position below the plot area separates time labels from the title above it.
            if (t.flags == DT_BOTTOM && t.rect.top >= area.bottom)
                right = right || t.text == "4 s";
            if (t.flags == (DT_RIGHT | DT_BOTTOM)) {
                // Each label is compared with those before it, which covers every pair. Boxes may
                // touch, since bottom is the first row outside a box.
                for (const QVX_PlotRect& other : valueLabels)
                    EXPECT_TRUE(t.rect.bottom <= other.top || t.rect.top >= other.bottom) << where;
                valueLabels.push_back(t.rect);
            }
        }
        // This checks both ways: the label must be present where it fits and absent in the 90
        // pixel window.
        EXPECT_EQ(right, c.rightLabel) << c.width << "x" << c.height;
    }
}

} // namespace
