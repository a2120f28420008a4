// Tracking image helpers: jitter limit, search windows, arena masks, blob centres, the
// equivalent ellipse, and the tracked objects' half-size choice and marker ranges.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <memory>

#include "vantor3/model/zone.h"
#include "vantor3/processing/trackimage.h"

namespace {

// Builds an arena from one unrotated rectangle with centre (cx, cy); hw and hh are half extents,
// so RectangleArena(300, 200, 50, 50, ...) spans x 250 to 350 and y 150 to 250. The shape is
// rasterized before the polygon and the bounding rectangle are built. The caller owns the result
// and must keep it alive while it uses a reference or pointer to it.
std::unique_ptr<QVX_Arena> RectangleArena(float cx, float cy, float hw, float hh, int w, int h)
{
    auto arena = std::make_unique<QVX_Arena>(0);
    arena->AddShape(std::make_unique<QVX_RectangleShape>(0, cx, cy, hw, hh, 0.0f, QVX_OpUnion, 0))->Rasterize();
    arena->BuildPolygon();
    arena->UpdateBoundingRect(w, h);
    return arena;
}

// The bounds describe the region that may be searched, while w and h are the size of the window
// wanted inside it, not the region's own size. The origin x0, y0 is left for ComputeSearchWindow
// or the test to fill in.
QVX_WindowBlock Region(int xmin, int ymin, int xmax, int ymax, int w, int h)
{
    QVX_WindowBlock b;
    b.xmin = xmin;
    b.ymin = ymin;
    b.xmax = xmax;
    b.ymax = ymax;
    b.w = w;
    b.h = h;
    return b;
}

} // namespace

// The tolerance of 0.0005 is half a unit in the third decimal, so the limits in the table are
// rounded values.
TEST(RadiusPolynomial, JitterLimitFallsWithArea)
{
    const struct {
        double area, limit;
    } cases[] = {{4, 0.604}, {400, 0.321}, {10000, 0.150}};
    for (const auto& c : cases)
        EXPECT_NEAR(RadiusPolynomial(c.area), c.limit, 0.0005) << c.area;
}

TEST(SearchWindow, ClampedAtTheRegionBoundAndWholeRegionOnTheBound)
{
    // Size 40 around a prediction 10 pixels from the left bound: starts at the bound, 31 wide.
    QVX_WindowBlock b = Region(100, 50, 500, 400, 40, 40);
    // Equal points mean no motion, so the prediction stays at (110, 200). Half the size on each
    // side gives x 90 to 130 and y 180 to 220; the left side is cut to 100, which leaves 130 - 100
    // + 1 = 31 columns and 41 rows.
    ComputeSearchWindow(b, PackPoint(110, 200), PackPoint(110, 200), 40, nullptr, false);
    EXPECT_EQ(cv::Rect(b.x0, b.y0, b.w, b.h), cv::Rect(100, 180, 31, 41));
    EXPECT_EQ(b.rect, cv::Rect(100, 180, 31, 41));
    EXPECT_EQ(b.size, cv::Size(31, 41));

    // The prediction 2p - q lands exactly on the left bound: the whole region.
    b = Region(100, 50, 500, 400, 40, 40);
    // The first point is p and the second q: 2 * 105 - 110 = 100, which equals xmin. The whole
    // region is counted as xmax - xmin - 1 = 399 by ymax - ymin - 1 = 349.
    ComputeSearchWindow(b, PackPoint(105, 200), PackPoint(110, 200), 40, nullptr, false);
    EXPECT_EQ(cv::Rect(b.x0, b.y0, b.w, b.h), cv::Rect(100, 50, 399, 349));

    // Near the lower right corner the window ends at xmax - 1 and ymax - 1.
    b = Region(100, 50, 500, 400, 40, 40);
    // The window starts at 495 - 20 = 475 and would reach 515; cut at 499 it is 499 - 475 + 1 = 25
    // wide, and the rows 375 to 399 give the same height.
    ComputeSearchWindow(b, PackPoint(495, 395), PackPoint(495, 395), 40, nullptr, false);
    EXPECT_EQ(cv::Rect(b.x0, b.y0, b.w, b.h), cv::Rect(475, 375, 25, 25));
}

TEST(SearchWindow, WindowOutsideTheArenaSearchesTheWholeRegion)
{
    // The arena covers x 250 to 350 and y 150 to 250. The 40-pixel window at (150, 100) covers 130
    // to 170 by 80 to 120 and misses it. In the half-size case, 140 to 160 by 90 to 110 doubles to
    // 280 to 320 by 180 to 220, which lies inside.
    const auto owner = RectangleArena(300, 200, 50, 50, 640, 480);
    const QVX_Arena& arena = *owner;
    EXPECT_TRUE(IsSearchWindowFree(PackPoint(150, 100), 40, 40, 0, 0, 640, 480, &arena, false));
    EXPECT_FALSE(IsSearchWindowFree(PackPoint(300, 200), 40, 40, 0, 0, 640, 480, &arena, false));  // inside
    EXPECT_FALSE(IsSearchWindowFree(PackPoint(250, 200), 40, 40, 0, 0, 640, 480, &arena, false));  // crossing
    EXPECT_FALSE(IsSearchWindowFree(PackPoint(10, 100), 40, 40, 0, 0, 640, 480, &arena, false));   // past xmin
    // Without an arena the answer is false, so a missing arena does not widen the search to the
    // whole region.
    EXPECT_FALSE(IsSearchWindowFree(PackPoint(150, 100), 40, 40, 0, 0, 640, 480, nullptr, false));
    // Half size: the corners are doubled before the arena tests.
    EXPECT_FALSE(IsSearchWindowFree(PackPoint(150, 100), 20, 20, 0, 0, 320, 240, &arena, true));

    QVX_WindowBlock b = Region(0, 0, 640, 480, 40, 40);
    // The same free window as above: it cannot meet the arena, so the 40-pixel request is replaced
    // by the region. The second call, centred in the arena, keeps its 41 x 41 window.
    ComputeSearchWindow(b, PackPoint(150, 100), PackPoint(150, 100), 40, &arena, false);
    EXPECT_EQ(cv::Rect(b.x0, b.y0, b.w, b.h), cv::Rect(0, 0, 639, 479));
    b = Region(0, 0, 640, 480, 40, 40);
    ComputeSearchWindow(b, PackPoint(300, 200), PackPoint(300, 200), 40, &arena, false);
    EXPECT_EQ(cv::Rect(b.x0, b.y0, b.w, b.h), cv::Rect(280, 180, 41, 41));
}

TEST(ZoneMasks, HoleInsideARegionIsZeroInBothMasks)
{
    const int w = 100, h = 80;
    QVX_TrackDrawing d;
    d.AllocateImages(w, h, 4);
    QVX_Arena arena(0);
    arena.AddShape(std::make_unique<QVX_RectangleShape>(0, 50.0f, 40.0f, 30.0f, 25.0f, 0.0f, QVX_OpUnion, 0))
        ->Rasterize();
    // The smaller rectangle is subtracted, which leaves a ring: outer edges at x 20 and 80, y 15
    // and 65, hole edges at x 40 and 60, y 32 and 48. Both shapes must be added before
    // BuildPolygon for the outline to include the hole.
    arena.AddShape(std::make_unique<QVX_RectangleShape>(0, 50.0f, 40.0f, 10.0f, 8.0f, 0.0f, QVX_OpDifference, 0))
        ->Rasterize();
    arena.BuildPolygon();
    arena.UpdateBoundingRect(w, h);
    // One contour for the outside and one for the hole; without the second, the checks inside the
    // hole would have nothing to test.
    ASSERT_EQ(arena.polygon.ContourCount(), 2);
    d.fullImages.arenaMask.setTo(cv::Scalar(9));  // stale contents are cleared first
    RasterizeZoneMasks(d, &arena);
    const cv::Mat& m8 = d.fullImages.arenaMask;
    const cv::Mat& m32 = d.fullImages.arenaMaskC;
    EXPECT_EQ(m8.at<std::uint8_t>(40, 50), 0);              // inside the hole
    EXPECT_EQ(m32.at<cv::Vec4b>(40, 50), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(m8.at<std::uint8_t>(40, 30), 255);            // in the ring
    EXPECT_EQ(m32.at<cv::Vec4b>(40, 30), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(m8.at<std::uint8_t>(5, 5), 0);                // outside
    EXPECT_EQ(d.hasZonePolygons, 1);
    // Away from the outlines the mask follows the arena's point test, row for row.
    for (int y = 1; y < h; ++y)
        for (int x = 1; x < w; ++x) {
            // Skips a band of one pixel on either side of each outline coordinate, across the full
            // width or height of the image, because the polygon fill and the point test may round
            // differently there.
            const bool edge = std::abs(x - 20) <= 1 || std::abs(x - 80) <= 1 || std::abs(y - 15) <= 1 ||
                              std::abs(y - 65) <= 1 || std::abs(x - 40) <= 1 || std::abs(x - 60) <= 1 ||
                              std::abs(y - 32) <= 1 || std::abs(y - 48) <= 1;
            if (edge)
                continue;
            const int expected = arena.ContainsPoint(x, y) ? 255 : 0;
            ASSERT_EQ(m8.at<std::uint8_t>(y, x), expected) << x << "," << y;
            ASSERT_EQ(m32.at<cv::Vec4b>(y, x)[0], expected) << x << "," << y;
        }
}

TEST(ZoneMasks, RowZeroAndColumnZeroStayClearAndNoArenaDoesNothing)
{
    const int w = 40, h = 30;
    QVX_TrackDrawing d;
    d.AllocateImages(w, h, 4);
    // The rectangle spans x -20 to 60 and y -25 to 55, so the clear first row and column come from
    // the rasterizer and not from the arena's shape.
    const auto owner = RectangleArena(20, 15, 40, 40, w, h);  // covers the whole frame
    const QVX_Arena& arena = *owner;
    RasterizeZoneMasks(d, &arena);
    const cv::Mat& m8 = d.fullImages.arenaMask;
    EXPECT_EQ(cv::countNonZero(m8.row(0)), 0);
    EXPECT_EQ(cv::countNonZero(m8.col(0)), 0);
    EXPECT_EQ(m8.at<std::uint8_t>(1, 1), 255);
    EXPECT_EQ(m8.at<std::uint8_t>(h - 1, w - 1), 255);

    // The value 7 is a marker: with a null arena the mask is not even cleared, so old contents
    // survive.
    d.fullImages.arenaMask.setTo(cv::Scalar(7));
    RasterizeZoneMasks(d, nullptr);
    EXPECT_EQ(d.fullImages.arenaMask.at<std::uint8_t>(0, 0), 7);
}

TEST(FillSpan, RunsAreClampedAndSkipRowZero)
{
    cv::Mat m8 = cv::Mat::zeros(4, 11, CV_8UC1);
    FillSpan8(12, 2, -3, m8, 0x05050505u, 5);  // reversed and beyond both sides: columns 1 .. 10
    EXPECT_EQ(m8.at<std::uint8_t>(2, 0), 0);
    EXPECT_EQ(cv::countNonZero(m8.row(2)), 10);
    // Row 0 and row 4, one past the last row, are both ignored, so the count stays at the 10
    // pixels of the first run.
    FillSpan8(1, 0, 5, m8, 0x05050505u, 5);
    FillSpan8(1, 4, 5, m8, 0x05050505u, 5);
    EXPECT_EQ(cv::countNonZero(m8), 10);
    cv::Mat m32 = cv::Mat::zeros(4, 11, CV_8UC4);
    // Both ends are included: columns 3 to 5 are written and column 6 is not. The value lands in
    // memory lowest byte first, hence 0x44 in channel 0.
    FillSpan32(3, 1, 5, m32, 0x11223344u);
    EXPECT_EQ(m32.at<cv::Vec4b>(1, 5), cv::Vec4b(0x44, 0x33, 0x22, 0x11));
    EXPECT_EQ(m32.at<cv::Vec4b>(1, 6), cv::Vec4b(0, 0, 0, 0));
}

TEST(BlobCentroid, WeightedCentreAndAllPixelsAtOrBelowTheLevel)
{
    QVX_TrackDrawing d;
    d.AllocateImages(64, 48, 4);
    QVX_TrackImages& s = d.fullImages;
    s.gray.setTo(cv::Scalar(0));
    cv::circle(s.gray, {30, 25}, 6, cv::Scalar(101), cv::FILLED);
    cv::circle(s.gray, {33, 25}, 2, cv::Scalar(201), cv::FILLED);  // brighter to the right
    QVX_WindowBlock block = Region(0, 0, 64, 48, 40, 30);
    block.x0 = 10;
    block.y0 = 10;
    std::vector<cv::Point> contour;
    // The block starts at (10, 10), so the window point (20, 15) is the image point (30, 25), the
    // centre of the larger disc. The contour and its rectangle use window coordinates, while the
    // centroid comes back in image coordinates.
    cv::ellipse2Poly(cv::Point(20, 15), cv::Size(8, 8), 0, 0, 360, 10, contour);  // around the disc, window coords
    d.contourStores[1].contours = {contour};
    const cv::Rect rect = cv::boundingRect(contour);

    float p[2] = {-1, -1};
    ComputeBlobCentroid(d, s, block, 1, 0, rect, 0, p);
    // An unweighted centre would be x = 30; the brighter disc at x = 33 has to pull it to the
    // right.
    EXPECT_GT(p[0], 30.2f);
    EXPECT_LT(p[0], 31.5f);
    EXPECT_NEAR(p[1], 25.0f, 0.01);
    ComputeBlobCentroid(d, s, block, 1, 0, rect, 100, p);  // only the bright part is left
    EXPECT_NEAR(p[0], 33.0f, 0.01);
    EXPECT_NEAR(p[1], 25.0f, 0.01);
    // No pixel is brighter than 201, so there is no weight to divide by and the result is set to
    // (0, 0), replacing the previous centre.
    ComputeBlobCentroid(d, s, block, 1, 0, rect, 201, p);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
}

TEST(EllipseFit, AxesAndAngleOfARotatedEllipse)
{
    QVX_TrackDrawing d;
    d.AllocateImages(200, 200, 4);
    QVX_TrackImages& s = d.fullImages;
    for (const double drawn : {30.0, 120.0}) {
        s.gray.setTo(cv::Scalar(0));
        cv::ellipse(s.gray, {100, 100}, {40, 15}, drawn, 0, 360, cv::Scalar(255), cv::FILLED);
        std::vector<std::vector<cv::Point>> contours;
        // The search runs on a clone because older OpenCV releases modify their input, and the
        // gray image is still needed for the fit and the overlap check.
        cv::findContours(s.gray.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        ASSERT_EQ(contours.size(), 1u);
        QVX_LED led;
        led.Full().w = 60;
        led.Full().h = 60;
        FitObjectEllipse(d, led, contours[0]);
        ASSERT_EQ(led.shapeFitted, 1);
        EXPECT_EQ(led.halfSize, 0);
        EXPECT_NEAR(led.fitted[0].majorAxis, 40.0, 1.0);
        EXPECT_NEAR(led.fitted[0].minorAxis, 15.0, 1.0);
        EXPECT_GE(led.fitted[0].angle, 0.0);
        EXPECT_LE(led.fitted[0].angle, 180.0);
        // The angle is counted the other way round from the image's downward y axis.
        EXPECT_NEAR(led.fitted[0].angle, 180.0 - drawn, 1.0);
        // Drawn back into the overlay, the fitted ellipse covers the blob.
        d.drawingEnabled = 1;
        d.Visualiz().fillContour = 1;
        // The overlay must be emptied on each pass, or the ellipse of the first angle would still
        // be there and spoil the overlap of the second.
        d.ClearOverlayImage();
        led.SetFillColor(255, 255, 255);
        led.contourIndex = 0;
        led.Full().packed = PackPoint(100, 100);
        d.DrawObjectContour(led);
        cv::Mat drawnMask;
        cv::extractChannel(d.overlay, drawnMask, 0);
        // Intersection over union: it drops both when the fitted ellipse misses part of the blob
        // and when it spills outside, so a wrong angle sign or axis length shows up here.
        const int both = cv::countNonZero(drawnMask & s.gray);
        const int either = cv::countNonZero(drawnMask | s.gray);
        EXPECT_GT(static_cast<double>(both) / either, 0.9) << drawn;
    }
}

TEST(EllipseFit, EmptyOrFlatBlobIsNotFitted)
{
    QVX_TrackDrawing d;
    d.AllocateImages(50, 50, 4);
    d.fullImages.gray.setTo(cv::Scalar(0));
    QVX_LED led;
    led.Full().w = 10;
    led.Full().h = 10;
    // The contour encloses an area, but the gray values carry the weight: with a sum of zero there
    // is no centre or spread to compute.
    FitObjectEllipse(d, led, {{5, 5}, {15, 5}, {15, 15}, {5, 15}});  // all gray values 0
    EXPECT_EQ(led.shapeFitted, 0);
    cv::line(d.fullImages.gray, {10, 20}, {40, 20}, cv::Scalar(255));  // one row: no width
    FitObjectEllipse(d, led, {{10, 20}, {40, 20}});
    EXPECT_EQ(led.shapeFitted, 0);
}

// The limits are 320 x 240 for going to half size and 160 x 120 for going back. One side over the
// upper limit is enough to switch (321 x 10), but both must be under the lower one to return (159
// x 119). In between, as with 200 x 100 or 159 x 200, the current choice stays.
TEST(TrackObject, HalfSizeChoiceHasHysteresis)
{
    QVX_LED led;
    const struct {
        int w, h;
        std::uint8_t current;
        bool expected;
    } cases[] = {{321, 10, 0, true}, {10, 241, 0, true}, {159, 119, 1, false}, {200, 100, 1, true},
                 {200, 100, 0, false}, {320, 240, 1, true}, {159, 200, 1, true}};
    for (const auto& c : cases) {
        led.Full().w = c.w;
        led.Full().h = c.h;
        led.halfSize = c.current;
        EXPECT_EQ(led.ChooseHalfSize(320, 240, 160, 120), c.expected) << c.w << "x" << c.h;
    }
}

TEST(TrackObject, ColourBytesAreAtLeastOneAndRingStartsEmpty)
{
    QVX_WholeBody body;
    // Zero components are raised to 1 in both the packed colour and the scalar, so a drawn pixel
    // never equals the all-zero value of an empty one.
    body.SetTrackColor(0, 128, 0);
    EXPECT_EQ(body.trackColor, (1 << 16) | (128 << 8) | 1);
    EXPECT_EQ(body.trackScalar, cv::Scalar(1, 128, 1, 0));
    body.Init({10, 20, 110, 220});
    EXPECT_EQ(body.ring.Count(), 0);
    // The four values are bounds, not a size: 110 - 10 - 1 = 99 and 220 - 20 - 1 = 199. The
    // half-size block gets halved bounds, 110 / 2 = 55.
    EXPECT_EQ(cv::Rect(body.Full().x0, body.Full().y0, body.Full().w, body.Full().h), cv::Rect(10, 20, 99, 199));
    EXPECT_EQ(body.Half().xmax, 55);
    EXPECT_EQ(body.Full().vx, kNoVelocity);
    QVX_AvCG avcg;
    EXPECT_EQ(avcg.markerSelected[11], 1);
    EXPECT_EQ(avcg.ledSelected[2], 1);
}

TEST(TrackObject, SpeedOverAFullWindow)
{
    QVX_LED led;
    led.frameInterval = 0.1;
    // Three positions span two intervals, so the divisor is 0.2 s and not 0.3 s.
    led.SetSpeedWindow(3);
    for (int i = 0; i < 3; ++i) {
        led.Full().x = 10.0f * i;
        led.UpdateSpeed();
    }
    EXPECT_NEAR(led.speed, 100.0f, 1e-3);  // 20 pixels in 0.2 s
}

TEST(Marker, RangesWrapAndFollowTheTargetColour)
{
    QVX_Marker m;
    EXPECT_EQ(m.colorTable, nullptr);
    EXPECT_EQ(m.largestDistance, -1.0f);
    m.hue = 350;
    m.hueTolerance = 20;
    // Degrees are scaled to 0 to 255 after wrapping: 350 - 20 = 330 gives 233.75, cut to 233, and
    // 370 wraps to 10, which gives 7.08, cut to 7. A low end above the high end therefore means a
    // range that passes through zero.
    m.UpdateHueRange();
    EXPECT_EQ(m.hueLow, 233);
    EXPECT_EQ(m.hueHigh, 7);
    m.targetColor = {255, 0, 0};
    // Also refreshes the ranges, with no separate UpdateHueRange call: hue 0 less the tolerance of
    // 20 wraps to 340, which scales to 240. Saturation runs from 0 to 100 and is scaled by 2.55.
    m.UpdateHsvFromTargetColor();
    EXPECT_EQ(m.hue, 0);
    EXPECT_EQ(m.saturation, 100);
    EXPECT_EQ(m.value, 100);
    EXPECT_EQ(m.hueLow, static_cast<int>(340 * 255.0 / 360));
    EXPECT_EQ(m.saturationLow, static_cast<int>(80 * 2.55));
}
