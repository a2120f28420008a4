// The whole-body tracker against the rig's arena scene (a dark body on a light floor) and small
// painted fixtures: the centre, the threshold rule, the minimum area, loss and motion.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "vantor3/processing/bodytracker.h"
#include "vantor3/processing/trackimage.h"

namespace {

using trk::Stage;

// One tracker with the images and the animal it works on. The tracker is given the addresses of
// stage members, so a rig must stay where it was built and not be copied. Stage is declared before
// the tracker and therefore destroyed after it.
struct BodyRig {
    Stage stage;
    QVX_OneRat rat;
    QVX_TrackingFunctionBody tracker;
    QVX_FrameStepState live;

    BodyRig(int w, int h) : stage(w, h)
    {
        // Init comes first so that the values below hold whatever it sets. Tests change single
        // fields after construction and before the first Step.
        rat.body.Init(stage.region);
        rat.body.jitterFilter = 0;
        rat.body.bodyThreshold = 170;  // gray below 85 is body
        rat.body.bodyMinArea = 500;
        tracker.SetDrawing(&stage.drawing);
        tracker.SetFrames(&stage.full, &stage.half);
        tracker.ResetForGeometry();
        live.acquiring = true;
    }
    // The frame must be loaded before the tracker runs, as it reads the images of the drawing
    // member and is not passed the frame itself.
    void Step(const cv::Mat& frame)
    {
        stage.Load(frame);
        ProcessBodyFrame(tracker, stage.drawing, rat, live);
    }
};

TEST(BodyTracker, rig_scene_centre_within_one_pixel)
{
    rig::ArenaSceneOptions o;
    o.seed = 5;
    o.ledCount = 0;
    o.markerCount = 0;
    rig::ArenaScene scene(o);
    const int w = static_cast<int>(scene.Width()), h = static_cast<int>(scene.Height());
    BodyRig r(w, h);
    // The dark surround is kept out by the arena mask.
    auto arena = trk::CircleArena(static_cast<float>(scene.ArenaCenterX() - 0.5),
                                  static_cast<float>(scene.ArenaCenterY() - 0.5),
                                  static_cast<float>(scene.ArenaRadius() - 3.0), w, h);
    RasterizeZoneMasks(r.stage.drawing, arena.get());
    // This must follow RasterizeZoneMasks, which fills the full-size mask that is sampled here. A
    // search over the whole region uses the half-size images, and without their mask the dark
    // surround could be taken for the body.
    r.stage.MaskHalfFromFull();
    ASSERT_TRUE(r.stage.drawing.hasZonePolygons);
    r.rat.avcg.arena = arena.get();
    int good = 0;
    for (std::uint64_t f = 0; f < 200; ++f) {
        r.Step(trk::RenderArena(scene, f));
        const rig::ArenaTruth t = scene.Truth(f);
        if (r.rat.body.found &&
            std::hypot(r.rat.body.Full().x - (t.bodyX - 0.5), r.rat.body.Full().y - (t.bodyY - 0.5)) <= 1.0)
            ++good;
    }
    // Two of the 200 frames may miss or be more than one pixel off.
    EXPECT_GE(good, 198);
}

// The limit is 255 - 55 = 200 and is exclusive: 0 and 199 are body, 200 and the floor at 220 are
// not. Gray 255 is the exception, counted as body although it is the brightest value.
TEST(BodyTracker, threshold_55_makes_gray_below_200_and_255_itself_body)
{
    BodyRig r(64, 48);
    r.tracker.grayWeights = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f};  // gray = the common value
    r.rat.body.bodyThreshold = 55;
    cv::Mat m(48, 64, CV_8UC4, cv::Scalar::all(220));
    for (auto [x, v] : {std::pair{5, 199}, std::pair{6, 200}, std::pair{7, 255}, std::pair{8, 0}})
        m.at<cv::Vec4b>(5, x) = cv::Vec4b(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                                          static_cast<std::uint8_t>(v), 0);
    r.stage.Load(m);
    // SegmentThreshold is called without Step, so the window and the image size are set by hand.
    // The window has to cover the painted pixels, and halfSize 0 selects the full-size set whose
    // mask is read below.
    r.rat.body.Full().w = r.rat.body.Full().h = 20;
    r.rat.body.halfSize = 0;
    r.tracker.SegmentThreshold(r.rat);
    const cv::Mat& mask = *r.stage.drawing.fullImages.currentMask;
    EXPECT_EQ(mask.at<std::uint8_t>(5, 5), 255);
    EXPECT_EQ(mask.at<std::uint8_t>(5, 6), 0);
    EXPECT_EQ(mask.at<std::uint8_t>(5, 7), 255);
    EXPECT_EQ(mask.at<std::uint8_t>(5, 8), 255);
    EXPECT_EQ(mask.at<std::uint8_t>(5, 9), 0);
}

TEST(BodyTracker, contour_area_equal_to_the_minimum_is_not_found)
{
    // An 11 x 11 square: its contour through the border pixel centres encloses 100.
    for (int minArea : {100, 99}) {
        BodyRig r(200, 160);
        r.rat.body.bodyMinArea = minArea;
        // A window of 60 instead of the whole region keeps the step on the full-size images, where
        // the area is exactly 100. The comparison is strict, so a minimum of 100 rejects the
        // square and 99 accepts it.
        r.rat.body.Full().w = r.rat.body.Full().h = 60;
        cv::Mat m(160, 200, CV_8UC4, cv::Scalar::all(220));
        // The square covers pixels 20 to 30 in both directions, which puts its centre at 25.
        cv::rectangle(m, cv::Rect(20, 20, 11, 11), cv::Scalar::all(10), cv::FILLED);
        r.Step(m);
        EXPECT_EQ(r.rat.body.found != 0, minArea == 99) << minArea;
        if (r.rat.body.found) {
            EXPECT_NEAR(r.rat.body.Full().x, 25.0f, 1e-4);
            EXPECT_EQ(r.rat.body.Full().area, 100);
        }
    }
}

// A window over the whole region is 199 x 159 here, one less than the frame in each direction. Up
// to the fifth lost frame its width must still differ from that; the sixth resets it.
TEST(BodyTracker, after_six_lost_frames_the_window_is_the_whole_region)
{
    BodyRig r(200, 160);
    cv::Mat body(160, 200, CV_8UC4, cv::Scalar::all(220));
    cv::rectangle(body, cv::Rect(40, 40, 30, 30), cv::Scalar::all(10), cv::FILLED);
    const cv::Mat empty(160, 200, CV_8UC4, cv::Scalar::all(220));
    r.Step(body);
    r.Step(body);
    ASSERT_TRUE(r.rat.body.found);
    for (int lost = 1; lost <= 5; ++lost) {
        r.Step(empty);
        EXPECT_NE(r.rat.body.Full().w, 199) << "lost frame " << lost;
    }
    r.Step(empty);
    EXPECT_EQ(r.rat.body.lostCount, 6);
    EXPECT_EQ(r.rat.body.Full().x0, 0);
    EXPECT_EQ(r.rat.body.Full().w, 199);
    EXPECT_EQ(r.rat.body.Full().h, 159);
}

// Motion compares the mask with that of the previous frame, so it needs two masks of equal size.
// The value 0 means that nothing was measured, which is why a body that did not move is stored as
// 1 instead.
TEST(BodyTracker, motion_of_a_still_body_is_stored_as_one_and_a_move_as_the_changed_share)
{
    BodyRig r(200, 160);
    r.rat.body.bodyMinArea = 100;
    r.tracker.motionMeasureOn = 1;
    cv::Mat a(160, 200, CV_8UC4, cv::Scalar::all(220));
    cv::rectangle(a, cv::Rect(40, 40, 20, 20), cv::Scalar::all(10), cv::FILLED);
    r.Step(a);  // whole region: half-size images
    EXPECT_EQ(r.tracker.motionValue, 0);
    r.Step(a);  // full-size images: masks of different sizes give no motion
    EXPECT_EQ(r.tracker.motionValue, 0);
    r.Step(a);
    EXPECT_EQ(r.tracker.motionFraction, 1.0f);  // no change is stored as 1.0, value 1
    EXPECT_EQ(r.tracker.motionValue, 1);
    cv::Mat b(160, 200, CV_8UC4, cv::Scalar::all(220));
    cv::rectangle(b, cv::Rect(44, 40, 20, 20), cv::Scalar::all(10), cv::FILLED);
    r.Step(b);
    // Union 24 x 20, change 2 x 4 x 20: one third.
    EXPECT_NEAR(r.tracker.motionFraction, 160.0 / 480.0, 1e-6);
    // The share is scaled to 0 to 1023 and truncated; the test does the same sum in the same type
    // to end on the same integer.
    EXPECT_EQ(r.tracker.motionValue, static_cast<std::uint16_t>(160.0 / 480.0 * 1023.0));
}

TEST(BodyTracker, background_mode_finds_the_difference_from_the_background)
{
    BodyRig r(200, 160);
    cv::Mat background(160, 200, CV_8UC4, cv::Scalar::all(120));
    background.copyTo(r.stage.drawing.fullImages.background);
    // The half-size background is a crop, not a reduced copy. That is enough only because the
    // background is uniform.
    background(cv::Rect(0, 0, 100, 80)).copyTo(r.stage.drawing.halfImages.background);
    r.rat.body.bodyMinArea = 100;
    r.tracker.useBackground = 1;
    r.tracker.setUpComputed = 1;
    // In this mode the threshold applies to the difference from the background: 180 - 120 = 60
    // exceeds 20. The disc is brighter than the floor, so darkness plays no part in finding it.
    r.rat.body.bodyThreshold = 20;
    cv::Mat m = background.clone();
    cv::circle(m, cv::Point(120, 90), 12, cv::Scalar::all(180), cv::FILLED);  // brighter than the floor
    // The window spans columns 80 to 150 and rows 50 to 120 and so holds the whole disc, which
    // reaches from 108 to 132 and from 78 to 102.
    r.rat.body.Full().w = r.rat.body.Full().h = 70;
    r.rat.body.Full().x0 = 80;
    r.rat.body.Full().y0 = 50;
    r.Step(m);
    ASSERT_TRUE(r.rat.body.found);
    EXPECT_NEAR(r.rat.body.Full().x, 120.0f, 0.5f);
    EXPECT_NEAR(r.rat.body.Full().y, 90.0f, 0.5f);
}

// The whole track joins found positions only. A track that starts (the first frames, the body
// found again after it was lost long enough for the window to take the whole region, the track
// restarted) begins at the body, never with a line from the region's corner.
TEST(BodyTracker, each_new_whole_track_starts_at_the_body_not_at_the_region_corner)
{
    const int w = 240, h = 200;
    // The circle's bounds begin at (70, 40). A line from there, or from (0, 0), to the first body
    // position (120, 110) would cross the rectangle that is checked for being empty.
    auto arena = trk::CircleArena(140.0f, 110.0f, 70.0f, w, h);
    struct Case {
        const char* name;
        int jitter;
    };
    for (const Case c : {Case{"plain", 0}, Case{"jitter filter", 1}}) {
        SCOPED_TRACE(c.name);
        BodyRig r(w, h);
        r.rat.body.jitterFilter = static_cast<std::uint8_t>(c.jitter);
        r.rat.body.bodyMinArea = 100;
        RasterizeZoneMasks(r.stage.drawing, arena.get());
        r.stage.MaskHalfFromFull();
        r.rat.avcg.arena = arena.get();
        const cv::Mat empty(h, w, CV_8UC4, cv::Scalar::all(220));
        // The clone is needed because copying a cv::Mat shares its pixels: without it every body
        // would be painted into the empty frame and the loss below would never happen.
        auto bodyAt = [&](int x, int y) {
            cv::Mat m = empty.clone();
            cv::rectangle(m, cv::Rect(x - 8, y - 8, 16, 16), cv::Scalar::all(10), cv::FILLED);
            return m;
        };
        int x = 120;
        for (int f = 0; f < 12; ++f, x += 2)
            r.Step(bodyAt(x, 110));
        ASSERT_TRUE(r.rat.body.found);
        // Eight lost frames are more than the six after which the window takes the whole region,
        // so the body found next begins a new track. x stands still meanwhile, and the body
        // returns 20 rows lower.
        for (int lost = 0; lost < 8; ++lost)
            r.Step(empty);
        for (int f = 0; f < 12; ++f, x += 2)
            r.Step(bodyAt(x, 130));
        ASSERT_TRUE(r.rat.body.found);
        // Nothing drawn above and left of the body's path (rows 0-95, columns 0-105).
        const cv::Mat& track = r.stage.drawing.wholeTrack;
        ASSERT_FALSE(track.empty());
        cv::Mat gray;
        cv::cvtColor(track(cv::Rect(0, 0, 106, 96)), gray, track.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        EXPECT_EQ(cv::countNonZero(gray), 0);
        // The empty corner alone would also pass if no track were drawn, so the complete image
        // must contain something.
        cv::Mat all;
        cv::cvtColor(track, all, track.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        EXPECT_GT(cv::countNonZero(all), 0) << "no track drawn at all";
    }
}

} // namespace
