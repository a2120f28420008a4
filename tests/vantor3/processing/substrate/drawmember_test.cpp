// The drawing member: track rings with their count map, markers, the heat-map colour scale,
// colour replacement and the hand-off to the display tiles.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vantor3/core/videoconfig.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/parallel.h"

namespace {

// Frame, drawing member and object are set up to the same image size, because the draw calls take
// the frame's geometry and write into the drawing's own buffers. Drawing has to be switched on by
// hand here: with drawingEnabled at 0 the centre mark draws nothing, as the CenterOfGravity test
// shows.
struct DrawingFixture {
    DrawingFixture(int w, int h)
    {
        frame.width = w;
        frame.height = h;
        frame.ComputeSizes();
        drawing.AllocateImages(w, h, 4);
        drawing.drawingEnabled = 1;
        // Colours are given as red, green, blue but stored in OpenCV's blue-first order, so this
        // track colour is expected in the images as Vec4b(30, 200, 10, 0).
        object.SetTrackColor(10, 200, 30);
        object.SetCGColor(200, 0, 0);
    }
    QVX_Frame frame;
    QVX_TrackDrawing drawing;
    QVX_LED object;
};

// The recent-track image that the segments between consecutive points give, drawn afresh.
cv::Mat ReferenceTrack(const QVX_Frame& frame, const std::vector<cv::Point>& pts, std::int32_t color)
{
    cv::Mat img = cv::Mat::zeros(frame.height, frame.width, CV_8UC4);
    // The counts start at zero for every reference image, so the reference depends on the listed
    // points alone and carries nothing over from segments that were drawn and erased before.
    std::vector<std::uint16_t> counts(static_cast<std::size_t>(frame.width) * frame.height);
    QVX_DrawTools tools;
    // Starting at 1 joins each point to its predecessor: n points give n - 1 segments, and an
    // empty or one-point list gives a black image.
    for (std::size_t i = 1; i < pts.size(); ++i)
        tools.DrawThickLine(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, frame, img.data, counts.data(), 1, color);
    return img;
}

// A path that folds back on itself, so that later segments cross earlier ones.
std::vector<cv::Point> FoldedPath(int n)
{
    std::vector<cv::Point> p;
    // Fifteen points run to the right in steps of 5, then the path jumps back: k = 14 gives (90,
    // 23) and k = 15 gives (22, 24). Even k = 74 gives (98, 59), so the longest path used still
    // fits the 120 x 80 frame. A point depends on k alone, so a longer path begins with the same
    // points as a shorter one.
    for (int k = 0; k < n; ++k)
        p.emplace_back(20 + 5 * (k % 15) + (k / 15) * 2, 15 + 9 * (k / 15) + ((k % 3) * 4));
    return p;
}

// NORM_INF is the largest absolute difference over all pixels and channels, so 0 means identical.
// Both images must have the same size and type, since cv::norm rejects a mismatch.
bool SameImage(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF) == 0; }

// Both flags are needed before AddTrackPoint stores or draws anything: points must be connected,
// and the whole track must not be the one shown.
void ShowPartialTrack(QVX_TrackDrawing& d)
{
    QVX_VisualizStruct& v = d.Visualiz();
    v.connectTrackPoints = 1;
    v.showWholeTrack = 0;
}

} // namespace

TEST(TrackRing, SixtyFirstPointErasesOldestSegmentAndKeepsSharedPixels)
{
    DrawingFixture f(120, 80);
    ShowPartialTrack(f.drawing);
    const std::vector<cv::Point> path = FoldedPath(61);
    // Let the second segment start where the first one ends and the third cross the first.
    for (int i = 0; i < 60; ++i)
        f.drawing.AddTrackPoint(f.object, PackPoint(path[i].x, path[i].y), f.frame, nullptr);
    // Sixty points fill the ring without overflowing it, so the image must still hold all 59
    // segments.
    EXPECT_TRUE(SameImage(f.drawing.recentTrack, ReferenceTrack(f.frame, {path.begin(), path.begin() + 60},
                                                                  f.object.trackColor)));
    // This point pushes out path[0]: the segment from path[0] to path[1] has to disappear while
    // the one from path[59] to path[60] is added. Simply blackening the old segment would also cut
    // holes where later segments cross it, and the comparison with a fresh drawing would show
    // them.
    f.drawing.AddTrackPoint(f.object, PackPoint(path[60].x, path[60].y), f.frame, nullptr);
    EXPECT_TRUE(SameImage(f.drawing.recentTrack,
                          ReferenceTrack(f.frame, {path.begin() + 1, path.end()}, f.object.trackColor)));
    // The oldest point is gone, the point it shared with the next segment keeps its colour.
    EXPECT_EQ(f.drawing.recentTrack.at<cv::Vec4b>(path[0].y, path[0].x), cv::Vec4b(0, 0, 0, 0));
    // path[1] is (25, 19), the end of the erased segment and the start of the oldest one left.
    // Note that at() takes the row first, hence y before x.
    EXPECT_EQ(f.drawing.recentTrack.at<cv::Vec4b>(path[1].y, path[1].x), cv::Vec4b(30, 200, 10, 0));
    EXPECT_EQ(f.object.ring.Count(), 60);
    // Ten more points keep the ring at the newest 60.
    const std::vector<cv::Point> more = FoldedPath(71);
    for (int i = 61; i < 71; ++i)
        f.drawing.AddTrackPoint(f.object, PackPoint(more[i].x, more[i].y), f.frame, nullptr);
    // Points 0 to 70 have now been added, so the newest 60 are 11 to 70, which is why the
    // reference starts at begin() + 11.
    EXPECT_TRUE(SameImage(f.drawing.recentTrack,
                          ReferenceTrack(f.frame, {more.begin() + 11, more.end()}, f.object.trackColor)));
}

TEST(TrackRing, ShrinkingFrom60To10KeepsOnlyTheNewestTen)
{
    DrawingFixture f(120, 80);
    ShowPartialTrack(f.drawing);
    const std::vector<cv::Point> path = FoldedPath(75);
    for (int i = 0; i < 65; ++i)  // wrapped ring
        f.drawing.AddTrackPoint(f.object, PackPoint(path[i].x, path[i].y), f.frame, nullptr);
    // Changing the setting does nothing by itself; the next AddTrackPoint picks it up, resizes the
    // ring and reports the new size in trackPointsInUse.
    f.drawing.Visualiz().trackPointCount = 10;
    f.drawing.AddTrackPoint(f.object, PackPoint(path[65].x, path[65].y), f.frame, nullptr);
    EXPECT_EQ(f.drawing.Visualiz().trackPointsInUse, 10);
    EXPECT_EQ(f.object.ring.Count(), 10);
    // The point that triggers the shrink counts among the ten kept, so points 56 to 65 remain; the
    // end iterator at 66 is exclusive. Since the ring had wrapped, the newest ten must be found by
    // age and not by their position in the buffer.
    EXPECT_TRUE(SameImage(f.drawing.recentTrack,
                          ReferenceTrack(f.frame, {path.begin() + 56, path.begin() + 66}, f.object.trackColor)));
    // Growing back to 60 keeps what is there and adds from the next point on.
    f.drawing.Visualiz().trackPointCount = 60;
    for (int i = 66; i < 75; ++i)
        f.drawing.AddTrackPoint(f.object, PackPoint(path[i].x, path[i].y), f.frame, nullptr);
    // The ten points kept by the shrink plus points 66 to 74 make 19. Points dropped earlier do
    // not come back when the ring grows.
    EXPECT_EQ(f.object.ring.Count(), 19);
    EXPECT_TRUE(SameImage(f.drawing.recentTrack,
                          ReferenceTrack(f.frame, {path.begin() + 56, path.end()}, f.object.trackColor)));
}

TEST(TrackRing, GrowingAWrappedRingUnrollsIt)
{
    DrawingFixture f(120, 80);
    ShowPartialTrack(f.drawing);
    f.drawing.Visualiz().trackPointCount = 10;
    // The ring's capacity, the wanted count and the count in use are brought to 10 together, so
    // the first point does not already count as a change of size.
    f.object.ring.Reset(10);
    f.drawing.Visualiz().trackPointsInUse = 10;
    const std::vector<cv::Point> path = FoldedPath(30);
    // Fourteen points in a ring of ten overwrite the four oldest, leaving points 4 to 13 with the
    // oldest somewhere inside the buffer. Growing must put them back in order of age, or the wrong
    // points would be taken for the oldest and the wrong segments erased.
    for (int i = 0; i < 14; ++i)
        f.drawing.AddTrackPoint(f.object, PackPoint(path[i].x, path[i].y), f.frame, nullptr);
    f.drawing.Visualiz().trackPointCount = 20;
    // Sixteen more points exceed the new capacity as well: 10 + 16 = 26, so six are dropped again
    // and points 10 to 29 remain.
    for (int i = 14; i < 30; ++i)
        f.drawing.AddTrackPoint(f.object, PackPoint(path[i].x, path[i].y), f.frame, nullptr);
    EXPECT_EQ(f.object.ring.Count(), 20);
    EXPECT_TRUE(SameImage(f.drawing.recentTrack,
                          ReferenceTrack(f.frame, {path.begin() + 10, path.end()}, f.object.trackColor)));
}

TEST(TrackRing, NothingWhileTheWholeTrackIsShownOrPointsAreLost)
{
    DrawingFixture f(60, 40);
    f.drawing.Visualiz().connectTrackPoints = 1;  // "Show whole track" stays set
    f.drawing.AddTrackPoint(f.object, PackPoint(5, 5), f.frame, nullptr);
    f.drawing.AddTrackPoint(f.object, PackPoint(30, 30), f.frame, nullptr);
    // countNonZero accepts single-channel images only; reshape(1) views the four channels as
    // separate columns without copying, so a non-zero byte in any channel is counted.
    EXPECT_EQ(cv::countNonZero(f.drawing.recentTrack.reshape(1)), 0);
    EXPECT_EQ(f.object.ring.Count(), 0);

    f.drawing.Visualiz().showWholeTrack = 0;
    // A segment needs two valid ends in a row. The lost point sits between (5, 5) and (30, 30), so
    // neither neighbour may be joined to it, nor to each other across the gap.
    f.drawing.AddTrackPoint(f.object, PackPoint(5, 5), f.frame, nullptr);
    f.drawing.AddTrackPoint(f.object, kNoPackedPoint, f.frame, nullptr);  // lost: no segment
    f.drawing.AddTrackPoint(f.object, PackPoint(30, 30), f.frame, nullptr);
    EXPECT_EQ(cv::countNonZero(f.drawing.recentTrack.reshape(1)), 0);
}

TEST(TrackLine, SegmentTouchingRowAndColumnZeroLeavesThemUntouched)
{
    DrawingFixture f(40, 30);
    ShowPartialTrack(f.drawing);
    // This line runs along row 1, directly beside the border, so the checks below can tell a line
    // next to row 0 from one that writes into it.
    f.drawing.AddTrackPoint(f.object, PackPoint(1, 1), f.frame, nullptr);
    f.drawing.AddTrackPoint(f.object, PackPoint(20, 1), f.frame, nullptr);
    f.drawing.Visualiz().trackThickness = 1;
    QVX_LED other;
    other.SetTrackColor(255, 255, 255);
    other.wasFound = 1;
    // Row 0 from end to end, and after it column 0: if the line drawing did not leave out the
    // border, every pixel of these segments would show in white.
    other.Full().prevPacked = PackPoint(0, 0);
    other.Full().packed = PackPoint(39, 0);
    f.drawing.DrawObject(other, f.frame, nullptr, true);
    other.Full().prevPacked = PackPoint(0, 0);
    other.Full().packed = PackPoint(0, 29);
    f.drawing.DrawObject(other, f.frame, nullptr, true);
    EXPECT_EQ(cv::countNonZero(f.drawing.wholeTrack.row(0).reshape(1)), 0);
    EXPECT_EQ(cv::countNonZero(f.drawing.wholeTrack.col(0).reshape(1)), 0);
    EXPECT_EQ(cv::countNonZero(f.drawing.recentTrack.row(0).reshape(1)), 0);
    // This proves that the neighbouring line really was drawn, so the empty row 0 above is not
    // just the result of a blank image.
    EXPECT_EQ(f.drawing.recentTrack.at<cv::Vec4b>(1, 10), cv::Vec4b(30, 200, 10, 0));
}

TEST(TrackLine, a_view_shown_reduced_draws_its_track_thicker_by_its_display_scale)
{
    // The rows a horizontal track segment of thickness 2 covers, drawn at a display scale.
    auto rows = [](float scale) {
        DrawingFixture f(80, 60);
        ShowPartialTrack(f.drawing);
        f.drawing.Visualiz().trackThickness = 2;
        f.drawing.displayScale = scale;
        f.drawing.AddTrackPoint(f.object, PackPoint(10, 30), f.frame, nullptr);
        f.drawing.AddTrackPoint(f.object, PackPoint(70, 30), f.frame, nullptr);
        int n = 0;
        // Column 40 lies halfway between the ends at 10 and 70, so the shape of the line's ends
        // cannot influence the count of covered rows.
        for (int y = 0; y < 60; ++y)
            n += f.drawing.recentTrack.at<cv::Vec4b>(y, 40) != cv::Vec4b(0, 0, 0, 0) ? 1 : 0;
        return n;
    };
    const int whole = rows(1.0f);
    // Without this check a line that draws nothing would pass the comparisons below, as 0 equals 2
    // * 0.
    ASSERT_GT(whole, 0);
    EXPECT_EQ(rows(2.0f), 2 * whole) << "a 1280-wide frame on a 640-wide tile";
    EXPECT_EQ(rows(0.5f), whole) << "a scale below 1 keeps the thickness";
}

TEST(CenterOfGravity, ShapesAndShapeFiveDrawsNothing)
{
    // With size 5 the two probes are (30, 30) and (35, 35). The corner probe is about 7.1 pixels
    // from the centre, so round shapes of radius 5 miss it while squares reach it; outlines leave
    // the centre empty and filled shapes cover it. Shape 4, the filled square, hits both.
    const struct {
        int shape;
        bool centreSet;   // the centre pixel is drawn
        bool cornerSet;   // (x + s, y + s) is drawn
    } cases[] = {{0, true, false}, {1, false, false}, {2, true, false}, {3, false, true}, {4, true, true}, {5, false, false}};
    for (const auto& c : cases) {
        DrawingFixture f(60, 60);
        f.drawing.Visualiz().cgShape = c.shape;
        f.drawing.Visualiz().cgSize = 5;
        f.object.Full().packed = PackPoint(30, 30);
        f.drawing.DrawObjectCG(f.object);
        const cv::Vec4b on(1, 1, 200, 0);  // 0 bytes of object colours become 1
        EXPECT_EQ(f.drawing.overlay.at<cv::Vec4b>(30, 30) == on, c.centreSet) << c.shape;
        EXPECT_EQ(f.drawing.overlay.at<cv::Vec4b>(35, 35) == on, c.cornerSet) << c.shape;
        // Two probes cannot prove that nothing was drawn, so for shape 5 the whole overlay is
        // counted.
        if (c.shape == 5) {
            EXPECT_EQ(cv::countNonZero(f.drawing.overlay.reshape(1)), 0);
        }
    }
    DrawingFixture off(60, 60);
    off.drawing.drawingEnabled = 0;
    off.object.Full().packed = PackPoint(30, 30);
    off.drawing.DrawObjectCG(off.object);
    EXPECT_EQ(cv::countNonZero(off.drawing.overlay.reshape(1)), 0);
}

TEST(HeatMap, ColourScaleEnds)
{
    QVX_TrackDrawing d;
    // Values outside the range take the colour of the nearer end: -5 is as blue as 0, and 7 is as
    // red as 1. Between the listed stops the colour changes linearly: 0.5 lies 0.17 / 0.33 of the
    // way from 0.33 to 0.66, so red is 128 + 127 * 0.515, about 193.
    const struct {
        double value;
        int r, g, b;
    } cases[] = {{-5.0, 0, 0, 255}, {0.0, 0, 0, 255}, {0.33, 128, 255, 0}, {0.66, 255, 255, 0},
                 {1.0, 255, 0, 0},   {7.0, 255, 0, 0}, {0.5, 193, 255, 0}};
    for (const auto& c : cases) {
        // -1 is no colour value, so a channel that MapValueToColor leaves unwritten cannot match
        // by accident.
        int r = -1, g = -1, b = -1;
        d.MapValueToColor(c.value, 0.0, 1.0, r, g, b);
        // The parentheses around the arrays are required: the preprocessor does not treat braces
        // as grouping, so the commas inside would otherwise split the macro's arguments.
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b})) << c.value;
    }
}

TEST(HeatMap, BelowMinimumIsBlueWithoutBarAndMaximumIsRedWithHundredSteps)
{
    QVX_BasicZOI zone(0);
    zone.AddShape(std::make_unique<QVX_CircleShape>(0, 150.0f, 100.0f, 20.0f, 20.0f, 0.0f, QVX_OpUnion, 0));
    int baseline = 0;
    // The bar's position depends on the font height, so the sampled rows are derived from the same
    // measure instead of being fixed numbers.
    const int u = 2 * cv::getTextSize("", 2, 1.0, 1, &baseline).height;
    for (const bool atMax : {false, true}) {
        DrawingFixture f(200, 300);
        f.drawing.VisualizPhoto().showHeatMaps = 1;
        f.drawing.DrawFiberSignal(0, &zone, atMax ? 1.0 : -0.5, 0.0, 1.0, f.frame);
        // The sample lies 12 rows above the circle's centre at (150, 100), still inside the disc.
        const cv::Vec4b disc = f.drawing.overlay.at<cv::Vec4b>(88, 150);
        EXPECT_EQ(disc, atMax ? cv::Vec4b(0, 0, 255, 0) : cv::Vec4b(255, 0, 0, 0));
        int steps = 0;
        // The loop walks 101 rows upwards through column 15, from u + 100 to u, and counts those
        // that are neither the grey nor the black of an unfilled bar. At the maximum 100 of them
        // are coloured, below the minimum none.
        for (int i = 0; i <= 100; ++i)
            steps += f.drawing.overlay.at<cv::Vec4b>(u + 100 - i, 15) != cv::Vec4b(128, 128, 128, 0) &&
                     f.drawing.overlay.at<cv::Vec4b>(u + 100 - i, 15) != cv::Vec4b(0, 0, 0, 0);
        EXPECT_EQ(steps, atMax ? 100 : 0);
    }
    DrawingFixture equal(200, 300);
    equal.drawing.VisualizPhoto().showHeatMaps = 1;
    // Minimum and maximum are equal here, so the value has no position on the scale; the call must
    // draw nothing at all, not even the legend.
    equal.drawing.DrawFiberSignal(0, &zone, 0.5, 1.0, 1.0, equal.frame);
    EXPECT_EQ(cv::countNonZero(equal.drawing.overlay.reshape(1)), 0);
}

TEST(ReplaceTrackColor, ReachesTheRemainderPixelsOfTheBandSplit)
{
    // The worker count is global to the process, so it is put back after the call to keep the
    // other tests independent of this one.
    const int saved = GetParallelWorkerCount();
    SetParallelWorkerCount(6);
    DrawingFixture f(7, 5);  // 35 pixels: 5 left over after six bands of 5
    // Scalar order is blue, green, red: these pixels are the colour that ReplaceTrackColor is
    // given below as 10, 20, 30. The five left-over pixels have indices 30 to 34, which are
    // columns 2 to 6 of the last row.
    f.drawing.wholeTrack.setTo(cv::Scalar(30, 20, 10, 0));
    f.drawing.recentTrack.setTo(cv::Scalar(30, 20, 10, 0));
    // One pixel differs by a single step in blue and must survive, which shows that the colour is
    // matched exactly and not within a tolerance.
    f.drawing.recentTrack.at<cv::Vec4b>(2, 3) = cv::Vec4b(31, 20, 10, 0);
    f.drawing.ReplaceTrackColor(10, 20, 30, 1, 2, 3, f.frame);
    SetParallelWorkerCount(saved);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(f.drawing.wholeTrack.at<cv::Vec4b>(y, x), cv::Vec4b(3, 2, 1, 0)) << x << "," << y;
            const cv::Vec4b expected = (x == 3 && y == 2) ? cv::Vec4b(31, 20, 10, 0) : cv::Vec4b(3, 2, 1, 0);
            EXPECT_EQ(f.drawing.recentTrack.at<cv::Vec4b>(y, x), expected) << x << "," << y;
        }
}

namespace {

// Writes every lock, copy and unlock into one string, so a single comparison checks both which
// calls were made and their order. The number after lock and unlock is the layer, the number after
// contour and track is the view.
class RecordingDisplay : public IDisplayTiles {
public:
    bool IsReady() const override { return ready; }
    void LockLayer(DisplayLayer layer) override { log += "lock" + std::to_string(static_cast<int>(layer)) + " "; }
    void UnlockLayer(DisplayLayer layer) override { log += "unlock" + std::to_string(static_cast<int>(layer)) + " "; }
    void CopyContourTile(int view, const std::uint8_t* image) override
    {
        log += "contour" + std::to_string(view) + " ";
        // Only the pointer is kept, to be compared with an image's data address; the pixels are
        // never read.
        last = image;
    }
    void CopyTrackTile(int view, const std::uint8_t* image) override
    {
        log += "track" + std::to_string(view) + " ";
        last = image;
    }
    // The row range is ignored and the call is logged like a whole copy, so the log is the same
    // whether the drawing member names rows or hands over the full tile.
    void CopyDrawnRows(DisplayLayer layer, int view, const std::uint8_t* image, int, int) override
    {
        if (layer == DisplayLayer::Contour)
            CopyContourTile(view, image);
        else
            CopyTrackTile(view, image);
    }
    bool ready = true;
    std::string log;
    const std::uint8_t* last = nullptr;
};

} // namespace

TEST(Present, CopiesTilesUnderTheLayerLocks)
{
    DrawingFixture f(16, 8);
    RecordingDisplay display;
    f.drawing.SetViewIndex(2);
    // With display still unset this call must simply return; the log is compared later, so it
    // would also reveal a call made too early.
    f.drawing.PresentOverlayImage();  // no display yet
    f.drawing.display = &display;
    const VideoConfiguration saved = TheVideoConfig().configuration;

    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    f.drawing.PresentOverlayImage();
    // In the Cameras configuration the contour copy is enclosed by the lock of its layer. With
    // Files the same call copies without a lock, while the track copies are locked there too.
    EXPECT_EQ(display.log, "lock3 contour2 unlock3 ");
    EXPECT_EQ(display.last, f.drawing.overlay.data);

    display.log.clear();
    TheVideoConfig().configuration = VideoConfiguration::Files;
    f.drawing.PresentOverlayImage();
    f.drawing.PresentTrackLayer(true);
    EXPECT_EQ(display.last, f.drawing.wholeTrack.data);
    f.drawing.PresentTrackLayer(false);
    EXPECT_EQ(display.last, f.drawing.recentTrack.data);
    // The blank track goes through the same track tile and lock as the real ones; only the source
    // differs, being the spare image.
    f.drawing.PresentBlankTrackImage();
    EXPECT_EQ(display.last, f.drawing.spareImage.data);
    EXPECT_EQ(display.log, "contour2 lock2 track2 unlock2 lock2 track2 unlock2 lock2 track2 unlock2 ");

    display.log.clear();
    // A display that is not ready must not even be locked, hence the empty log.
    display.ready = false;
    f.drawing.PresentOverlayImage();
    f.drawing.PresentTrackLayer(true);
    EXPECT_EQ(display.log, "");
    TheVideoConfig().configuration = saved;
}

TEST(SecondOverlay, DrawingWhileNoFileIsOpenIsSkipped)
{
    DrawingFixture f(40, 40);
    f.drawing.resultsInImage = 1;
    f.drawing.Visualiz().showContour = 1;
    f.drawing.Visualiz().fillAllContours = 1;
    // A square whose top edge runs along row 5 from x = 5 to 20; the pixel checked at the end, row
    // 5 and column 12, lies on it. The indices set below make it the object's own contour.
    f.drawing.contourStores[0].contours = {{{5, 5}, {20, 5}, {20, 20}, {5, 20}}};
    f.object.storeIndex = 0;
    f.object.contourIndex = 0;
    f.drawing.DrawObjectContourHalf(f.object);
    f.drawing.DrawStoredContoursHalf(f.object);
    // The half-size calls must neither fail on the missing image nor create it, although
    // resultsInImage asks for results in it.
    EXPECT_TRUE(f.drawing.secondOverlay.empty());
    f.drawing.DrawObjectContour(f.object);
    EXPECT_EQ(f.drawing.overlay.at<cv::Vec4b>(5, 12), cv::Vec4b(1, 1, 1, 0));
}

// The overlay clear touches only the rows drawn since the last one; what a frame draws after
// it must be exactly what it draws into a fresh overlay. Each frame draws one kind of mark
// (each centre-of-gravity shape, a tracking window, a contour, a fitted ellipse, stored
// contours, a connection, the direction arrow, the notice, the heat map), the frames alternate
// between the top and the bottom of the image, so a mark whose rows were not named stays behind.
TEST(OverlayClear, a_cleared_overlay_holds_exactly_what_a_fresh_one_would)
{
    constexpr int kW = 160, kH = 120;
    QVX_BasicZOI fiber(0);
    fiber.name = "F1";
    fiber.AddShape(std::make_unique<QVX_CircleShape>(0, 80.0f, 60.0f, 12.0f, 12.0f, 0.0f, QVX_OpUnion, 0));
    QVX_Frame frame;
    frame.width = kW;
    frame.height = kH;
    frame.ComputeSizes();
    // The first five values are also used directly as cgShape 0 to 4, so their order matters, and
    // kKinds must stay last because it serves as the number of kinds. A new kind also needs its
    // case in the switch below; otherwise it falls to the default and draws a centre mark.
    enum Kind { kCross, kCircle, kDisc, kSquare, kBox, kWindow, kContour, kFilled, kEllipse, kStored, kLine, kArrow,
                kNotice, kHeatMap, kKinds };
    auto drawFrame = [&](QVX_TrackDrawing& d, QVX_LED& led, int kind, int x, int y) {
        QVX_VisualizStruct& v = d.Visualiz();
        v.cgShape = kind <= kBox ? kind : 0;
        v.cgSize = 5;
        v.showCenterOfGravity = 1;
        v.showTrackingWindow = 1;
        v.showContour = 1;
        v.fillContour = kind == kFilled || kind == kEllipse ? 1 : 0;
        v.fillAllContours = 1;
        // Clearing comes before this frame's marks, so on the running overlay it has to remove
        // what the previous frame drew, while on a fresh one there is nothing to remove.
        d.ClearOverlayImage();
        QVX_WindowBlock& b = led.Full();
        b.packed = PackPoint(x, y);
        b.x0 = x - 9;
        b.y0 = y - 7;
        b.w = 18;
        b.h = 14;
        QVX_ContourStore& store = d.contourStores[0];
        // The running drawing keeps its store from frame to frame; without this the contours of
        // earlier positions would pile up, and index 0 would still point to the first one.
        store.Clear();
        store.contours.push_back({{x - 4, y - 5}, {x + 6, y - 3}, {x + 2, y + 6}});
        store.contours.push_back({{x + 20, y - 8}, {x + 28, y - 6}, {x + 24, y + 4}, {x + 19, y}});
        led.storeIndex = 0;
        led.contourIndex = 0;
        led.found = 1;
        led.shapeFitted = kind == kEllipse ? 1 : 0;
        led.fitted[0].majorAxis = 9.0f;
        led.fitted[0].minorAxis = 4.0f;
        led.fitted[0].angle = 30.0f;
        QVX_DirectionArrow arrow;
        arrow.start = {x, y};
        arrow.tip = {x + 15, y - 6};
        arrow.angle = 0.6f;
        arrow.color = cv::Scalar(255, 0, 255, 0);
        switch (kind) {
        case kWindow: d.DrawTrackingWindow(led); break;
        case kContour:
        case kFilled:
        case kEllipse: d.DrawObjectContour(led); break;
        case kStored: d.DrawStoredContours(led); break;
        case kLine: d.DrawOverlayLine({x - 30, y - 6}, {x + 30, y + 6}, cv::Scalar(0, 255, 255, 0), 3); break;
        case kArrow: d.DrawDirectionArrow(arrow); break;
        case kNotice: d.DrawComputingNotice(); break;
        case kHeatMap:
            d.VisualizPhoto().showHeatMaps = 1;
            d.DrawFiberSignal(0, &fiber, 5.0, 0.0, 10.0, frame);
            break;
        default: d.DrawObjectCG(led); break;
        }
    };
    QVX_TrackDrawing running;
    running.AllocateImages(kW, kH, 4);
    running.drawingEnabled = 1;
    QVX_LED a;
    a.SetCGColor(200, 10, 10);
    a.SetContourColor(10, 200, 10);
    a.SetFillColor(10, 10, 200);
    a.SetTrackingWindowColor(90, 90, 90);
    // There are 14 kinds and 15 frames: the last one, k = 14, wraps to kind 0 so that the heat map
    // of frame 13 gets cleared as well.
    for (int k = 0; k <= kKinds; ++k) {
        // Every kind once, then one more frame to clear the last; top and bottom in turn.
        const int kind = k % kKinds;
        // Even frames draw around row 16 and odd ones around row 100, so a leftover of the
        // previous frame is not covered up by the new mark.
        const int x = 40 + 7 * k, y = k % 2 == 0 ? 16 : 100;
        drawFrame(running, a, kind, x, y);
        QVX_TrackDrawing fresh;
        fresh.AllocateImages(kW, kH, 4);
        fresh.drawingEnabled = 1;
        // A copy gives the second drawing the same colours and state but its own object, so
        // nothing the draw calls change in one can reach the other.
        QVX_LED b = a;
        drawFrame(fresh, b, kind, x, y);
        // Two blank overlays would compare equal, so each kind must first prove that it draws
        // something.
        ASSERT_GT(cv::countNonZero(fresh.overlay.reshape(1)), 0) << kind;
        EXPECT_TRUE(SameImage(running.overlay, fresh.overlay)) << "frame " << k << " after kind " << (k + kKinds - 1) % kKinds;
    }
    // Drawn from outside the drawing member and named: cleared whole.
    running.overlay.setTo(cv::Scalar::all(7));
    // The clear relies on the rows that draw calls have named. A direct write to the image names
    // none, so this call has to follow it, or the clear would leave those pixels standing.
    running.MarkOverlayDrawn();
    running.ClearOverlayImage();
    EXPECT_EQ(cv::countNonZero(running.overlay.reshape(1)), 0);
}

namespace {

// The display's track and contour tiles as the display window keeps them: a copy whole when the
// tile holds another image (or none), else only the rows the drawing member names.
class RowTiles : public IDisplayTiles {
public:
    RowTiles(int w, int h) : w_(w), h_(h) {}
    bool IsReady() const override { return true; }
    void LockLayer(DisplayLayer) override {}
    void UnlockLayer(DisplayLayer) override {}
    void CopyContourTile(int view, const std::uint8_t* image) override
    {
        CopyDrawnRows(DisplayLayer::Contour, view, image, 0, h_);
    }
    void CopyTrackTile(int view, const std::uint8_t* image) override
    {
        CopyDrawnRows(DisplayLayer::Track, view, image, 0, h_);
    }
    // Rows run from firstRow up to but not including endRow. The image pointer identifies what the
    // tile holds: a different one makes the named rows meaningless, because they describe changes
    // to an image this tile has not received.
    void CopyDrawnRows(DisplayLayer layer, int view, const std::uint8_t* image, int firstRow, int endRow) override
    {
        // A layer and view seen for the first time get a new entry with a null held pointer, so
        // the first image always goes the way of the full copy.
        Tile& t = tiles_[{static_cast<int>(layer), view}];
        if (t.held != image) {
            t.held = image;
            t.pixels = cv::Mat::zeros(h_, w_, CV_8UC4);
            firstRow = 0;
            endRow = h_;
        }
        firstRow = std::max(firstRow, 0);
        endRow = std::min(endRow, h_);
        if (endRow <= firstRow)
            return;
        // The Mat only wraps the caller's buffer and copies nothing. Its constructor takes a
        // non-const pointer, hence the cast; the buffer is only read, and it must hold h_ rows of
        // w_ four-byte pixels without gaps.
        cv::Mat(h_, w_, CV_8UC4, const_cast<std::uint8_t*>(image)).rowRange(firstRow, endRow).copyTo(
            t.pixels.rowRange(firstRow, endRow));
        // Counted after clamping, so this is the number of rows really copied, over all layers and
        // views; the tests use differences of it to prove that less than whole images travel.
        rowsCopied += endRow - firstRow;
    }
    // The returned Mat shares its pixels with the tile and is empty if nothing was ever copied
    // there.
    cv::Mat Shown(DisplayLayer layer, int view) { return tiles_[{static_cast<int>(layer), view}].pixels; }
    int rowsCopied = 0;

private:
    struct Tile {
        const std::uint8_t* held = nullptr;
        cv::Mat pixels;
    };
    int w_, h_;
    std::map<std::pair<int, int>, Tile> tiles_;
};

} // namespace

// Only the rows drawn or cleared since an image was last presented reach its tile; after every
// frame of draws at a moving object (thick track lines, marks, windows, contours, arrows, lines),
// overlay and track clears, a colour replacement, the switch between the whole and the recent
// track, the blank track and a change of view, each tile equals the image it shows.
TEST(PresentedRows, tiles_fed_the_changed_rows_equal_their_images_after_draws_moves_and_clears)
{
    constexpr int kW = 140, kH = 110;
    // Visualiz() hands out the global settings of the current view, and the test writes to those
    // of views 3 and 4, so both are saved here and restored at the end.
    const QVX_VisualizStruct saved3 = g_VisualizStruct[3], saved4 = g_VisualizStruct[4];
    DrawingFixture f(kW, kH);
    RowTiles tiles(kW, kH);
    f.drawing.display = &tiles;
    f.drawing.SetViewIndex(3);
    QVX_LED& led = f.object;
    led.SetContourColor(10, 200, 10);
    led.SetFillColor(10, 10, 200);
    led.SetTrackingWindowColor(90, 90, 90);
    led.ring.Reset(6);
    std::int32_t previous = kNoPackedPoint;
    int view = 3;
    // Measuring starts only at frame 46 because the jumps must have left the ring first. Points
    // are not added while the whole track is shown, in frames 20 to 39; frames 40 to 45 then add
    // six points, which fill the ring of 6 with the walk alone.
    constexpr int kFrames = 50, kWalkFrom = 30, kMeasureFrom = 46;
    int rowsBeforeMeasure = 0;
    for (int k = 0; k < kFrames; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // The view changes to 4 and four frames later back to 3, whose tiles are by then several
        // frames behind and must still catch up with everything drawn and cleared meanwhile.
        if (k == 24 || k == 28) {
            view = view == 3 ? 4 : 3;
            f.drawing.SetViewIndex(view);
        }
        // Fetched anew in every frame, since the settings belong to the view and the view may just
        // have changed.
        QVX_VisualizStruct& v = f.drawing.Visualiz();
        v.showCenterOfGravity = 1;
        v.cgSize = 4;
        v.cgShape = k % 5;
        v.showTrackingWindow = 1;
        v.trackingWindowsSuppressed = 0;
        v.showContour = 1;
        v.fillContour = k % 3 == 0 ? 1 : 0;
        v.fillAllContours = 0;
        v.connectTrackPoints = 1;
        v.showTrackPoints = k % 4 == 0 ? 1 : 0;
        v.trackPointCount = 6;
        v.trackThickness = 1 + k % 3;
        v.showWholeTrack = k >= 20 && k < 40 ? 1 : 0;
        f.drawing.displayScale = k >= 20 ? 1.5f : 1.0f;

        // The object jumps between the top and the bottom of the frame, then walks a few steps.
        const bool walking = k >= kWalkFrom;
        // Frames 0, 1 and 2 give (20, 8), (33, 95) and (46, 10), so marks and clears keep changing
        // ends. The walk starts at (60, 50) and moves by 2 columns and 1 row per frame.
        const int x = walking ? 60 + 2 * (k - kWalkFrom) : 20 + (k * 13) % 100,
                  y = walking ? 50 + k - kWalkFrom : k % 2 == 0 ? 8 + k % 5 : 96 - k % 7;
        // Four frames are measured and allow 4 * 110 / 2 = 220 rows for both tiles together;
        // copying both whole would take 4 * 2 * 110 = 880.
        if (k == kMeasureFrom)
            rowsBeforeMeasure = tiles.rowsCopied;
        QVX_WindowBlock& b = led.Full();
        b.prevPacked = previous;
        b.packed = PackPoint(x, y);
        previous = b.packed;
        b.x0 = x - 9;
        b.y0 = y - 6;
        b.w = 18;
        b.h = 12;
        led.found = led.wasFound = 1;
        QVX_ContourStore& store = f.drawing.contourStores[0];
        store.Clear();
        // This contour is given relative to the object and moved by contourOffset: at (60, 50) its
        // first corner lands on (56, 45). The rows named for it must therefore be the moved ones.
        store.contours.push_back({{-4, -5}, {6, -3}, {2, 6}});
        led.storeIndex = 0;
        led.contourIndex = 0;
        led.contourOffset = {x, y};

        if (k == 10)
            f.drawing.ClearRecentTrackImage();
        if (k == 33)
            f.drawing.ClearWholeTrackImage();
        // The replacement changes pixels without drawing a segment, so it has to name the rows it
        // touches too, or the whole-track tile shown at this frame would keep the old colour.
        if (k == 37)
            f.drawing.ReplaceTrackColor(10, 200, 30, 0, 90, 250, f.frame);
        f.drawing.ClearOverlayImage();
        f.drawing.AddTrackPoint(led, b.packed, f.frame, nullptr);
        f.drawing.DrawObject(led, f.frame, nullptr, false);
        f.drawing.DrawObjectContour(led);
        if (k % 6 == 5) {
            QVX_DirectionArrow arrow;
            arrow.start = {x, y};
            arrow.tip = {x + 12, y + (y < 50 ? 8 : -8)};
            arrow.angle = 0.5f;
            arrow.color = cv::Scalar(255, 0, 255, 0);
            f.drawing.DrawDirectionArrow(arrow);
        }
        // At frame 10 this line runs from row 8 to row 101 and so crosses most of the image,
        // unlike the small marks around the object.
        if (k % 7 == 3 && !walking)
            f.drawing.DrawOverlayLine({x - 15, y}, {x + 15, kH - 1 - y}, cv::Scalar(0, 255, 255, 0), 2);

        f.drawing.PresentOverlayImage();
        if (k == 22) {
            f.drawing.PresentBlankTrackImage();
            EXPECT_EQ(cv::countNonZero(tiles.Shown(DisplayLayer::Track, view).reshape(1)), 0);
            // The track tile holds the blank image on purpose now, so the comparison with the
            // track is skipped. The next frame presents the whole track again, which has to
            // replace the blank one completely.
            continue;
        }
        const bool whole = v.showWholeTrack != 0;
        f.drawing.PresentTrackLayer(whole);
        EXPECT_TRUE(SameImage(tiles.Shown(DisplayLayer::Contour, view), f.drawing.overlay));
        EXPECT_TRUE(SameImage(tiles.Shown(DisplayLayer::Track, view), whole ? f.drawing.wholeTrack : f.drawing.recentTrack));
    }
    ASSERT_GT(cv::countNonZero(f.drawing.wholeTrack.reshape(1)), 0);
    ASSERT_GT(cv::countNonZero(f.drawing.recentTrack.reshape(1)), 0);
    // While the object walks (and its recent track holds only the walk), a frame copies a band
    // of rows around it, not the images whole.
    EXPECT_LT(tiles.rowsCopied - rowsBeforeMeasure, (kFrames - kMeasureFrom) * kH / 2);
    g_VisualizStruct[3] = saved3;
    g_VisualizStruct[4] = saved4;
}

// A photometry view never tracks: it holds no track images until one is drawn or presented,
// and then gets it zero, at its own frame's size, as a behaviour view has it from the start.
TEST(TrackImages, a_photometry_view_makes_its_track_images_when_first_presented_or_drawn)
{
    QVX_TrackDrawing d;
    d.AllocateImages(64, 48, 4, true);
    EXPECT_TRUE(d.wholeTrack.empty());
    EXPECT_TRUE(d.recentTrack.empty());
    EXPECT_TRUE(d.spareImage.empty());
    EXPECT_TRUE(d.countMap.empty());
    ASSERT_EQ(d.overlay.size(), cv::Size(64, 48));
    EXPECT_EQ(cv::countNonZero(d.overlay.reshape(1)), 0);
    // Clearing an image that does not exist must not create it, or the saving would be lost at the
    // first clear.
    d.ClearWholeTrackImage();
    d.ClearRecentTrackImage();
    EXPECT_TRUE(d.wholeTrack.empty());

    RowTiles tiles(64, 48);
    d.display = &tiles;
    d.SetViewIndex(5);
    d.PresentTrackLayer(true);
    ASSERT_EQ(d.wholeTrack.size(), cv::Size(64, 48));
    ASSERT_EQ(d.wholeTrack.type(), CV_8UC4);
    EXPECT_EQ(cv::countNonZero(d.wholeTrack.reshape(1)), 0);
    EXPECT_TRUE(SameImage(tiles.Shown(DisplayLayer::Track, 5), d.wholeTrack));
    d.PresentBlankTrackImage();
    ASSERT_EQ(d.spareImage.size(), cv::Size(64, 48));
    EXPECT_EQ(cv::countNonZero(d.spareImage.reshape(1)), 0);

    // Another geometry drops the images made for the old one; a drawn track makes the new one.
    QVX_Frame frame;
    frame.width = 40;
    frame.height = 30;
    frame.ComputeSizes();
    // From here on nothing is presented any more: the tiles were made for 64 x 48 and would read
    // that many rows and columns from the smaller images.
    d.AllocateImages(40, 30, 4, true);
    EXPECT_TRUE(d.wholeTrack.empty());
    d.drawingEnabled = 1;
    QVX_LED object;
    object.SetTrackColor(10, 200, 30);
    object.wasFound = 1;
    object.Full().prevPacked = PackPoint(5, 5);
    object.Full().packed = PackPoint(30, 20);
    d.DrawObject(object, frame, nullptr, true);
    ASSERT_EQ(d.wholeTrack.size(), cv::Size(40, 30));
    EXPECT_EQ(d.wholeTrack.at<cv::Vec4b>(5, 5), cv::Vec4b(30, 200, 10, 0));
    // The images are made one at a time, on demand: drawing into the whole track does not bring
    // the recent one into being.
    EXPECT_TRUE(d.recentTrack.empty());
    // A cleared track is zero again.
    d.ClearWholeTrackImage();
    ASSERT_EQ(d.wholeTrack.size(), cv::Size(40, 30));
    EXPECT_EQ(cv::countNonZero(d.wholeTrack.reshape(1)), 0);
}

// Bands of rows: overlapping and touching rows join, apart ones stay apart in order, and a fifth
// band merges with its nearest neighbour.
TEST(RowBands, rows_join_stay_apart_or_merge_with_the_nearest_band)
{
    // Each pair is a first row and an exclusive end, so {5, 5} and {7, 3} contain no row. In the
    // last case four bands already exist; {33, 40} is 3 rows from {20, 30} and 60 from {100, 110},
    // so it joins the former as {20, 40}, which also takes in rows 30 to 32 that nobody added.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> added, bands;
    } cases[] = {
        {"empty rows", {{5, 5}, {7, 3}}, {}},
        {"apart, in order", {{50, 60}, {10, 20}, {30, 40}}, {{10, 20}, {30, 40}, {50, 60}}},
        {"touching", {{10, 20}, {20, 30}}, {{10, 30}}},
        {"bridging two", {{10, 20}, {30, 40}, {15, 35}}, {{10, 40}}},
        {"inside", {{10, 40}, {20, 30}}, {{10, 40}}},
        {"fifth merges nearest", {{0, 10}, {20, 30}, {100, 110}, {200, 210}, {33, 40}}, {{0, 10}, {20, 40}, {100, 110}, {200, 210}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVX_RowBands bands;
        for (const auto& [first, end] : c.added)
            bands.Add(first, end);
        std::vector<std::pair<int, int>> got;
        for (const QVX_RowSpan& b : bands)
            got.emplace_back(b.top, b.bottom);
        // The vectors are compared element by element, so the bands must also come out in
        // ascending order, whatever the order of adding.
        EXPECT_EQ(got, c.bands);
    }
}

// A fiber's heat map names its rows: the disc with its name and the two legends. A clear then
// leaves nothing behind, and the rows between them are neither cleared nor presented.
TEST(HeatMapRows, the_disc_and_the_legends_are_named_and_the_rows_between_are_not)
{
    // The image is made this tall so that the disc around row 400 lies far from the legends in the
    // first and last hundred rows; a single span over all three would then cover nearly everything
    // and fail the limit below.
    constexpr int kW = 160, kH = 800;
    DrawingFixture f(kW, kH);
    RowTiles tiles(kW, kH);
    f.drawing.display = &tiles;
    QVX_BasicZOI fiber(0);
    fiber.name = "F1";
    fiber.AddShape(std::make_unique<QVX_CircleShape>(0, 90.0f, 400.0f, 15.0f, 15.0f, 0.0f, QVX_OpUnion, 0));
    f.drawing.VisualizPhoto().showHeatMaps = 1;
    // The first presentation always copies all 800 rows, so it is done before the count is taken.
    f.drawing.PresentOverlayImage();  // the tile holds the empty overlay
    const int before = tiles.rowsCopied;
    for (int index : {0, 3})
        f.drawing.DrawFiberSignal(index, &fiber, 7.0, 0.0, 10.0, f.frame);
    ASSERT_GT(cv::countNonZero(f.drawing.overlay.rowRange(380, 420).reshape(1)), 0);
    ASSERT_GT(cv::countNonZero(f.drawing.overlay.rowRange(0, 100).reshape(1)), 0);
    ASSERT_GT(cv::countNonZero(f.drawing.overlay.rowRange(700, kH).reshape(1)), 0);
    f.drawing.PresentOverlayImage();
    // No view index was set in this test, and the tile is found under view -1.
    EXPECT_TRUE(SameImage(tiles.Shown(DisplayLayer::Contour, -1), f.drawing.overlay));
    EXPECT_LT(tiles.rowsCopied - before, kH / 2);
    f.drawing.ClearOverlayImage();
    EXPECT_EQ(cv::countNonZero(f.drawing.overlay.reshape(1)), 0);
    // Clearing changes rows as drawing does, so the cleared rows must reach the tile too;
    // otherwise it would go on showing the old disc and legends.
    f.drawing.PresentOverlayImage();
    EXPECT_TRUE(SameImage(tiles.Shown(DisplayLayer::Contour, -1), f.drawing.overlay));
}
