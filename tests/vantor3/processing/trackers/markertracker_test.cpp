// The colour-marker tracker against the rig's arena scene in table mode and in HSV mode, and
// the pieces of its classification: the colour table, the dark threshold, the wrapping hue range
// and the overlap of colour ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "platform/ipp/ippi.h"
#include "vantor3/processing/markertracker.h"

namespace {

using trk::Stage;

// The saturation and value ranges by the exact formula floor(percent × 2.55), in integers: the
// marker's own routine multiplies by 2.55 in double, where 100 % gives 254.99999... and so 254,
// and no fully saturated pixel could ever qualify (reported for trackobject.cpp).
void SetExactRanges(QVX_Marker& m)
{
    // Integer division rounds down, so 100 gives 255 and 50 gives 127. Callers clamp to 0..100
    // first, because a negative or larger percentage would not fit the byte.
    auto scale = [](int percent) { return static_cast<std::uint8_t>(percent * 255 / 100); };
    m.saturationLow = scale(std::max(m.saturation - m.saturationTolerance, 0));
    m.saturationHigh = scale(std::min(m.saturation + m.saturationTolerance, 100));
    m.valueLow = scale(std::max(m.value - m.valueTolerance, 0));
    m.valueHigh = scale(std::min(m.value + m.valueTolerance, 100));
}

// Wires one tracker to one stage and one subject. The tracker is handed addresses inside stage, so
// stage is declared first and is destroyed last.
struct MarkerRig {
    Stage stage;
    QVX_OneRat rat;
    QVX_TrackingFunctionMarkers tracker;
    QVX_FrameStepState live;

    // Colour i goes to marker i, so the list must not be longer than rat.markers.
    MarkerRig(int w, int h, const std::vector<rig::SceneColor>& colors, bool hsv) : stage(w, h)
    {
        for (std::size_t i = 0; i < colors.size(); ++i) {
            QVX_Marker& m = rat.markers[i];
            m.Init(stage.region);
            m.active = 1;
            m.jitterFilter = 0;
            m.targetColor = {colors[i].r, colors[i].g, colors[i].b};
            m.UpdateHsvFromTargetColor();
            // Comes after the HSV update because it reads the marker's saturation and value.
            SetExactRanges(m);
            // The half-size image halves both sides, so its areas are a quarter: 3000 / 4 = 750,
            // and 15 / 4 is cut to 3.
            m.Full().minArea = 15;
            m.Full().maxArea = 3000;
            m.Half().minArea = 3;
            m.Half().maxArea = 750;
        }
        tracker.SetDrawing(&stage.drawing, nullptr);
        tracker.SetFrames(&stage.full, &stage.half);
        tracker.SetBandCount(2);
        tracker.SetExtendedMarkers(hsv ? 1 : 0);
        // Only table mode looks colours up in a table, so HSV mode skips this.
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (!hsv)
                tracker.UpdateColorVector(rat, static_cast<int>(i));
        tracker.Prepare(rat);
        live.acquiring = true;
    }
};

void TrackRigMarkers(bool hsv)
{
    rig::ArenaSceneOptions o;
    o.seed = 11;
    o.ledCount = 0;
    o.markerCount = 4;
    rig::ArenaScene scene(o);
    const std::vector<rig::SceneColor> colors = {{255, 0, 255}, {0, 255, 255}, {255, 128, 0}, {128, 0, 255}};
    MarkerRig r(static_cast<int>(scene.Width()), static_cast<int>(scene.Height()), colors, hsv);
    int good = 0, total = 0;
    for (std::uint64_t f = 0; f < 300; ++f) {
        r.stage.Load(trk::RenderArena(scene, f));
        ProcessMarkerFrame(r.tracker, r.stage.drawing, r.rat, r.live);
        const rig::ArenaTruth t = scene.Truth(f);
        for (std::size_t i = 0; i < colors.size(); ++i) {
            ++total;
            const QVX_Marker& m = r.rat.markers[i];
            // Truth coordinates put a pixel's centre at .5 while the tracker puts it at the whole
            // number, hence the shift by 0.5. A marker that was not found counts as a miss before
            // its position is read.
            if (m.found && std::hypot(m.Full().x - (t.markers[i].x - 0.5), m.Full().y - (t.markers[i].y - 0.5)) <= 0.5)
                ++good;
        }
    }
    // 300 frames with 4 markers give 1200 checks, so at least 1188 must be good and 12 may miss.
    EXPECT_GE(good, total * 99 / 100) << (hsv ? "HSV: " : "table: ") << good << " of " << total;
}

TEST(MarkerTracker, rig_scene_table_mode_within_half_a_pixel) { TrackRigMarkers(false); }
TEST(MarkerTracker, rig_scene_hsv_mode_within_half_a_pixel) { TrackRigMarkers(true); }

// The expected numbers fit 255 × (1 − d / √2), rounded down, where d is the distance between the
// two colours scaled to unit length. For yellow d is 0.765, which gives 116; for green d is √2,
// which gives 0. Brightness drops out by the scaling, and black, which has no direction, shares
// the 89 of the greys.
TEST(MarkerTracker, colour_table_golden_entries_for_pure_red)
{
    std::vector<std::uint8_t> table(QVX_Marker::kColorTableBytes);
    const float red[3] = {1.0f, 0.0f, 0.0f};
    QVX_TrackingFunctionMarkers::BuildColorTable(red, table.data());
    // Red is the high byte of the index, green the middle and blue the low one: (200, 100, 0)
    // reads entry 200 × 65536 + 100 × 256 = 13132800.
    auto at = [&](int r, int g, int b) { return table[(static_cast<std::size_t>(r) << 16) | (g << 8) | b]; };
    EXPECT_EQ(at(255, 0, 0), 255);
    for (int r = 1; r < 256; ++r)
        ASSERT_EQ(at(r, 0, 0), 255) << r;
    EXPECT_EQ(at(0, 255, 0), 0);
    EXPECT_EQ(at(0, 0, 255), 0);
    EXPECT_EQ(at(0, 0, 0), 89);
    for (int v : {1, 50, 128, 255})
        EXPECT_EQ(at(v, v, v), 89) << v;
    EXPECT_EQ(at(255, 255, 0), 116);
    EXPECT_EQ(at(200, 100, 0), 172);
    EXPECT_EQ(at(255, 50, 50), 206);
}

TEST(MarkerTracker, dark_pixels_take_the_black_entry)
{
    MarkerRig r(64, 48, {{255, 0, 0}}, false);
    QVX_Marker& m = r.rat.markers[0];
    m.Full().w = m.Full().h = 20;  // full-size images
    cv::Mat frame(48, 64, CV_8UC4, cv::Scalar::all(0));
    // Pixels are stored blue, green, red, so the third number is red. Both pixels are pure red and
    // differ by one step across the threshold: the first must get black's 89, the second red's own
    // 255.
    frame.at<cv::Vec4b>(5, 5) = cv::Vec4b(0, 0, 79, 0);   // red + green + blue = 79
    frame.at<cv::Vec4b>(5, 6) = cv::Vec4b(0, 0, 80, 0);   // 80
    r.stage.Load(frame);
    r.tracker.SegmentByTable(r.rat, 0);
    EXPECT_EQ(r.stage.drawing.fullImages.gray.at<std::uint8_t>(5, 5), 89);
    EXPECT_EQ(r.stage.drawing.fullImages.gray.at<std::uint8_t>(5, 6), 255);
}

TEST(MarkerTracker, hue_range_wraps_through_zero)
{
    MarkerRig r(600, 40, {{255, 0, 0}}, true);  // a window below half the frame: full size
    QVX_Marker& m = r.rat.markers[0];
    m.hue = 350;
    m.hueTolerance = 20;
    m.saturation = 100;
    m.value = 100;
    m.UpdateHueRange();
    SetExactRanges(m);
    // 350 - 20 = 330 degrees, and 330 × 255 / 360 = 233.75 is cut to 233. The upper end, 370,
    // wraps to 10 degrees and becomes 7, so low is greater than high.
    EXPECT_EQ(m.hueLow, 233);
    EXPECT_EQ(m.hueHigh, 7);
    m.hue = 340;
    m.UpdateHueRange();
    EXPECT_EQ(m.hueHigh, 255);  // 360 stays 360: no wrap
    m.hue = 350;
    // Puts the wrapped range back for the segmentation below.
    m.UpdateHueRange();
    // Every hue of the 0 .. 255 scale at full saturation and value, one per column.
    cv::Mat hsvFull(8, 256, CV_8UC3);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 8; ++y)
            hsvFull.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<std::uint8_t>(x), 255, 255);
    cv::Mat bgr, strip, bgra(40, 600, CV_8UC4, cv::Scalar::all(0));
    cv::cvtColor(hsvFull, bgr, cv::COLOR_HSV2BGR_FULL);
    cv::cvtColor(bgr, strip, cv::COLOR_BGR2BGRA);
    // Writes through a view into bgra. The view must have exactly the strip's size, or copyTo
    // would allocate a new image and leave bgra black.
    strip.copyTo(bgra(cv::Rect(0, 0, 256, 8)));
    r.stage.Load(bgra);
    m.Full().x0 = m.Full().y0 = 0;
    m.Full().w = 256;
    m.Full().h = 8;
    r.tracker.SegmentByHsv(r.rat, 0);
    for (int x = 0; x < 256; ++x) {
        Ipp8u hsv[4] = {0, 0, 0, 0};
        // The hue is measured again from the BGR pixel, since 8-bit rounding on the way from HSV
        // and back need not return column x's own hue.
        ippiBGRToHSV_8u_AC4R(bgra.ptr<Ipp8u>(3) + 4 * x, 4, hsv, 4, {1, 1});
        // With low above high the range is two pieces, 233..255 and 0..7, so the tests are joined
        // by "or".
        const bool expected = hsv[0] >= 233 || hsv[0] <= 7;
        ASSERT_EQ(r.stage.drawing.fullImages.binaryA.at<std::uint8_t>(3, x) == 255, expected) << "hue " << int(hsv[0]);
    }
}

TEST(MarkerTracker, hsv_ranges_overlap_by_circular_hue_distance)
{
    QVX_OneRat rat;
    QVX_TrackingFunctionMarkers t;
    struct Row {
        int h0, h1, dh;
        bool overlap;
    };
    // Hues 10 and 350 are 20 apart around the circle. Tolerances of 15 + 15 exceed that, but 10 +
    // 10 only equal it, and equality is no overlap. Likewise 50 < 60 overlaps and 60 < 60 does
    // not.
    for (const Row& row : {Row{10, 350, 15, true}, Row{10, 350, 10, false}, Row{100, 150, 30, true},
                           Row{100, 160, 30, false}}) {
        rat.markers[0].hue = static_cast<std::uint16_t>(row.h0);
        rat.markers[1].hue = static_cast<std::uint16_t>(row.h1);
        rat.markers[0].hueTolerance = rat.markers[1].hueTolerance = static_cast<std::uint8_t>(row.dh);
        EXPECT_EQ(t.DoHsvRangesOverlap(0, 1, rat), row.overlap) << row.h0 << " " << row.h1 << " " << row.dh;
    }
    rat.markers[1].hue = 10;
    rat.markers[1].saturation = 40;  // |0 - 40| < 20 + 20 is false
    EXPECT_FALSE(t.DoHsvRangesOverlap(0, 1, rat));
}

TEST(MarkerTracker, active_marker_without_a_table_builds_it_on_first_use)
{
    MarkerRig r(200, 160, {{0, 0, 255}}, false);
    QVX_Marker& m = r.rat.markers[0];
    // Drops the table the rig's constructor built, so that TrackFrame has to make it again.
    m.colorTable.reset();
    m.Full().w = m.Full().h = 30;
    // The target colour is given as red, green, blue and the disc as blue, green, red: both are
    // pure blue.
    r.stage.Load(trk::PaintDiscs(200, 160, cv::Scalar::all(0), {{15, 15, 4, cv::Scalar(255, 0, 0)}}));
    r.tracker.TrackFrame(r.rat);
    ASSERT_TRUE(m.colorTable);
    EXPECT_TRUE(m.found);
    EXPECT_NEAR(m.Full().x, 15.0f, 0.5f);
}

} // namespace

namespace {

TEST(MarkerTracker, drawing_with_results_in_image_and_no_file_open_does_not_draw_into_nothing)
{
    rig::ArenaSceneOptions o;
    o.seed = 8;
    o.ledCount = 0;
    o.markerCount = 2;
    rig::ArenaScene scene(o);
    MarkerRig r(static_cast<int>(scene.Width()), static_cast<int>(scene.Height()), {{255, 0, 255}, {0, 255, 255}},
                false);
    QVX_VisualizStruct& vis = r.stage.drawing.Visualiz();
    vis.fillContour = 1;
    vis.fillAllContours = 1;
    r.stage.drawing.drawingEnabled = 1;
    r.stage.drawing.resultsInImage = 1;  // the second overlay is empty: no file is open
    // Several frames are run so that contours left over from one would meet the next.
    for (std::uint64_t f = 0; f < 10; ++f) {
        r.stage.Load(trk::RenderArena(scene, f));
        ProcessMarkerFrame(r.tracker, r.stage.drawing, r.rat, r.live);
    }
    EXPECT_TRUE(r.rat.markers[0].found && r.rat.markers[1].found);
    // countNonZero takes a single channel, so the overlay is viewed as one.
    EXPECT_GT(cv::countNonZero(r.stage.drawing.overlay.reshape(1)), 0);
    // The stores are emptied after every frame.
    for (const QVX_ContourStore& s : r.stage.drawing.contourStores)
        EXPECT_TRUE(s.contours.empty());
}

} // namespace
