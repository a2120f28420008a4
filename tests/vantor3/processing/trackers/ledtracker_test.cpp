// The LED tracker against the rig's arena scene (three LEDs of known paths) and small painted
// fixtures: accuracy, the loss rules of a hidden LED, candidates and their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fixture.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/ledtracker.h"

namespace {

using trk::Stage;

struct LedRig {
    Stage stage;
    QVX_OneRat rat;
    QVX_TrackingFunctionLED tracker;
    QVX_FrameStepState live;

    LedRig(int w, int h, int count) : stage(w, h)
    {
        const std::uint8_t colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int i = 0; i < 3; ++i) {
            QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
            led.Init(stage.region);
            led.active = i < count ? 1 : 0;
            led.targetColor = {colors[i][0], colors[i][1], colors[i][2]};
            led.ledThreshold = 50;
            led.upperThreshold = 100;  // the floor (gray 128) of the discs' images is not an LED
            led.jitterFilter = 0;
            led.Full().minArea = 15;
            led.Full().maxArea = 2000;
            led.Half().minArea = 3;
            led.Half().maxArea = 500;
        }
        tracker.SetDrawing(&stage.drawing, nullptr);
        tracker.SetFrames(&stage.full, &stage.half);
        tracker.UpdateColorVectors(rat);
        tracker.Prepare(rat);
        live.acquiring = true;
    }

    // The factory thresholds, for the rig's scene: its lights outshine the floor and the
    // painted markers (gray 128 at most), which are not LEDs.
    void UseDefaultThresholds()
    {
        for (QVX_LED& led : rat.leds) {
            led.ledThreshold = 130;
            led.upperThreshold = 230;
        }
    }

    void Step(const cv::Mat& frame)
    {
        stage.Load(frame);
        ProcessLedFrame(tracker, stage.drawing, rat, live);
    }
};

double Error(const QVX_LED& led, const rig::ArenaSpot& truth)
{
    // The rig's pixel (x, y) covers [x, x + 1): its centre is (x + 0.5, y + 0.5).
    return std::hypot(led.Full().x - (truth.x - 0.5), led.Full().y - (truth.y - 0.5));
}

TEST(LedTracker, rig_scene_finds_every_led_within_half_a_pixel)
{
    rig::ArenaSceneOptions o;
    o.seed = 7;
    o.ledCount = 3;
    o.markerCount = 0;
    rig::ArenaScene scene(o);
    LedRig r(static_cast<int>(scene.Width()), static_cast<int>(scene.Height()), 3);
    r.UseDefaultThresholds();
    int good = 0, total = 0;
    for (std::uint64_t f = 0; f < 300; ++f) {
        r.Step(trk::RenderArena(scene, f));
        const rig::ArenaTruth t = scene.Truth(f);
        for (int i = 0; i < 3; ++i) {
            ++total;
            const QVX_LED& led = r.rat.leds[static_cast<std::size_t>(i)];
            if (led.found && Error(led, t.leds[static_cast<std::size_t>(i)]) <= 0.5)
                ++good;
        }
    }
    EXPECT_GE(good, total * 99 / 100) << good << " of " << total;
    // The averaged centre is the mean of the three found LEDs.
    const QVX_AvCG& cg = r.rat.avcg;
    EXPECT_TRUE(cg.found);
    EXPECT_NEAR(cg.x, (r.rat.leds[0].Full().x + r.rat.leds[1].Full().x + r.rat.leds[2].Full().x) / 3.0f, 1e-3);
}

TEST(LedTracker, hidden_led_follows_own_then_partner_velocity_then_partner_then_reset)
{
    rig::ArenaSceneOptions o;
    o.seed = 3;
    o.ledCount = 2;
    o.markerCount = 0;
    rig::ArenaScene scene(o);
    LedRig r(static_cast<int>(scene.Width()), static_cast<int>(scene.Height()), 2);
    r.UseDefaultThresholds();
    QVX_LED& lost = r.rat.leds[1];
    const QVX_LED& partner = r.rat.leds[0];
    auto frameWithLed1Hidden = [&](std::uint64_t f) {
        cv::Mat m = trk::RenderArena(scene, f);
        const rig::ArenaSpot s = scene.Truth(f).leds[1];
        cv::circle(m, cv::Point(static_cast<int>(s.x), static_cast<int>(s.y)), static_cast<int>(s.radius) + 3,
                   cv::Scalar(rig::ArenaScene::kBody, rig::ArenaScene::kBody, rig::ArenaScene::kBody, 0), cv::FILLED);
        return m;
    };
    std::uint64_t f = 0;
    for (; f < 40; ++f)
        r.Step(trk::RenderArena(scene, f));
    ASSERT_TRUE(lost.found);
    ASSERT_TRUE(partner.found);

    // Lost frame 1: carried on by its own velocity.
    const float x0 = lost.Full().x, vx = lost.Full().vx, y0 = lost.Full().y, vy = lost.Full().vy;
    r.Step(frameWithLed1Hidden(f++));
    EXPECT_FALSE(lost.found);
    EXPECT_NEAR(lost.Full().x, x0 + vx * lost.frameInterval, 1e-3);
    EXPECT_NEAR(lost.Full().y, y0 + vy * lost.frameInterval, 1e-3);
    EXPECT_EQ(lost.lostCount, 1);

    // Lost frames 2 to 4: the partner's velocity.
    for (int n = 2; n <= 4; ++n) {
        const float px = lost.Full().x;
        r.Step(frameWithLed1Hidden(f++));
        EXPECT_NEAR(lost.Full().x, px + partner.Full().vx * partner.frameInterval, 1e-2) << "lost frame " << n;
    }
    // Lost frames 5 to 59: at the partner's position, with a window of ten times the partner's.
    for (int n = 5; n <= 59; ++n) {
        r.Step(frameWithLed1Hidden(f++));
        ASSERT_FALSE(lost.found);
        EXPECT_NEAR(lost.Full().x, partner.Full().x, 1e-2) << "lost frame " << n;
        EXPECT_NEAR(lost.Full().y, partner.Full().y, 1e-2) << "lost frame " << n;
    }
    // Lost frame 60: reset, the window covers the whole tracking region.
    r.Step(frameWithLed1Hidden(f++));
    EXPECT_EQ(lost.Full().x, 0.0f);
    EXPECT_EQ(lost.Full().y, 0.0f);
    EXPECT_EQ(lost.Full().x0, 0);
    EXPECT_EQ(lost.Full().w, static_cast<int>(scene.Width()) - 1);
    EXPECT_EQ(lost.Full().h, static_cast<int>(scene.Height()) - 1);
    // Shown again, it is found from the whole region.
    r.Step(trk::RenderArena(scene, f));
    EXPECT_TRUE(lost.found);
    EXPECT_LE(Error(lost, scene.Truth(f).leds[1]), 1.0);
}

TEST(LedTracker, blob_area_equal_to_a_limit_is_not_a_candidate)
{
    // A 3 x 3 square has the contour area 4 (the contour runs through the border pixel centres).
    LedRig r(160, 120, 1);
    cv::Mat m(120, 160, CV_8UC4, cv::Scalar::all(0));
    cv::rectangle(m, cv::Rect(40, 40, 3, 3), cv::Scalar(0, 0, 255, 0), cv::FILLED);
    QVX_LED& led = r.rat.leds[0];
    for (int minArea : {4, 3}) {
        led.Init(r.stage.region);
        led.Full().minArea = minArea;
        led.Half().minArea = minArea;
        led.Full().w = led.Half().w = 60;  // a small window: the full-size images
        led.Full().h = led.Half().h = 60;
        r.Step(m);
        EXPECT_EQ(led.found != 0, minArea == 3) << "min area " << minArea;
    }
}

TEST(LedTracker, blobs_within_the_duplicate_distance_are_one_candidate)
{
    LedRig r(160, 120, 1);
    QVX_LED& led = r.rat.leds[0];
    for (auto [dx, expected] : {std::pair{5, 1}, std::pair{6, 2}}) {
        led.Init(r.stage.region);
        led.Full().w = led.Full().h = 100;
        r.stage.Load(trk::PaintDiscs(160, 120, cv::Scalar::all(0), {}));
        r.tracker.candidateCount = 0;
        // Two separate contours whose positions differ by dx in x and 0 in y.
        std::vector<std::vector<cv::Point>> two = {
            {{10, 10}, {12, 10}, {12, 12}, {10, 12}},
            {{10 + dx, 10}, {12 + dx, 10}, {12 + dx, 12}, {10 + dx, 12}}};
        r.stage.drawing.contourStores[0].contours = two;
        r.tracker.AddCandidates(r.rat, {{0, 0}, {0, 1}}, 0);
        EXPECT_EQ(r.tracker.candidateCount, expected) << "dx " << dx;
    }
}

TEST(LedTracker, no_active_led_tracks_nothing_and_redisplay_clears_the_averaged_centre)
{
    LedRig r(160, 120, 0);
    r.rat.avcg.x = 5.0f;
    r.rat.avcg.found = 1;
    r.Step(trk::PaintDiscs(160, 120, cv::Scalar::all(0), {{50, 50, 5, cv::Scalar(0, 0, 255)}}));
    EXPECT_EQ(r.rat.avcg.x, 5.0f);
    r.tracker.RedisplayFrame(r.rat);
    EXPECT_EQ(r.rat.avcg.x, -1.0f);
    EXPECT_FALSE(r.rat.avcg.found);
}

TEST(LedTracker, active_count_grown_without_prepare_reassigns_the_slots)
{
    LedRig r(160, 120, 1);
    r.rat.leds[2].active = 1;
    r.tracker.CountActiveLeds(r.rat);  // slot 1 still empty
    r.Step(trk::PaintDiscs(160, 120, cv::Scalar::all(0),
                           {{40, 40, 5, cv::Scalar(0, 0, 255)}, {110, 80, 5, cv::Scalar(255, 0, 0)}}));
    EXPECT_EQ(r.tracker.slots[1], 2);
    EXPECT_TRUE(r.rat.leds[0].found);
    EXPECT_TRUE(r.rat.leds[2].found);
    EXPECT_NEAR(r.rat.leds[2].Full().x, 110.0f, 0.5f);
}

TEST(LedTracker, redisplay_turns_a_led_outside_the_arena_to_not_found)
{
    LedRig r(160, 120, 1);
    auto arena = trk::CircleArena(40, 40, 20, 160, 120);
    r.rat.avcg.arena = arena.get();
    QVX_LED& led = r.rat.leds[0];
    led.found = 1;
    led.Full().x = 100.0f;
    led.Full().y = 100.0f;
    r.tracker.RedisplayFrame(r.rat);
    EXPECT_FALSE(led.found);
    EXPECT_FALSE(led.wasFound);
}

} // namespace

namespace {

TEST(LedTracker, drawing_contours_fill_all_and_connections_with_a_bad_element_number)
{
    rig::ArenaSceneOptions o;
    o.seed = 2;
    o.ledCount = 3;
    o.markerCount = 0;
    rig::ArenaScene scene(o);
    LedRig r(static_cast<int>(scene.Width()), static_cast<int>(scene.Height()), 3);
    r.UseDefaultThresholds();
    CMrkConnect connections;
    connections.AddConnection();
    connections.SetConnectionMarker1(0, 0);
    connections.SetConnectionMarker2(0, 2);
    connections.AddConnection();  // an element number from a damaged file: not drawn
    connections.SetConnectionMarker1(1, 0);
    connections.SetConnectionMarker2(1, 7);
    r.tracker.SetDrawing(&r.stage.drawing, &connections);
    r.tracker.Prepare(r.rat);
    QVX_VisualizStruct& vis = r.stage.drawing.Visualiz();
    vis.showContour = 1;
    vis.fillAllContours = 1;
    vis.showConnections = 1;
    r.stage.drawing.drawingEnabled = 1;
    r.rat.avcg.show = 1;
    for (std::uint64_t f = 0; f < 20; ++f)
        r.Step(trk::RenderArena(scene, f));
    EXPECT_TRUE(r.rat.leds[0].found && r.rat.leds[2].found);
    // The connection line between LEDs 0 and 2 is in the overlay.
    const cv::Point a(PackedX(r.rat.leds[0].Full().packed), PackedY(r.rat.leds[0].Full().packed));
    const cv::Point b(PackedX(r.rat.leds[2].Full().packed), PackedY(r.rat.leds[2].Full().packed));
    const cv::Vec4b mid = r.stage.drawing.overlay.at<cv::Vec4b>((a + b) / 2);
    EXPECT_NE(mid, cv::Vec4b(0, 0, 0, 0));
}

} // namespace

namespace {

// Overlay pixels of the colour between radii lo and hi round the point.
int RingPixels(const cv::Mat& overlay, cv::Point c, double lo, double hi, const cv::Vec4b& colour)
{
    int n = 0;
    for (int y = 0; y < overlay.rows; ++y)
        for (int x = 0; x < overlay.cols; ++x) {
            const double d = std::hypot(x - c.x, y - c.y);
            n += d >= lo && d <= hi && overlay.at<cv::Vec4b>(y, x) == colour;
        }
    return n;
}

// A dynamic zone that follows LED 0 is drawn round the found LED into the overlay, at the radius
// its circle has for that frame; a hidden zone and one following another LED are not drawn.
TEST(LedTracker, a_dynamic_zone_is_drawn_round_its_led_at_its_current_radius)
{
    rig::ArenaSceneOptions o;
    o.seed = 3;
    o.ledCount = 2;
    o.markerCount = 0;
    rig::ArenaScene scene(o);
    LedRig r(static_cast<int>(scene.Width()), static_cast<int>(scene.Height()), 1);
    r.UseDefaultThresholds();
    QVX_Arena arena(0);
    auto follow = [&](int led, bool hidden, QVX_ZoneColor colour) {
        auto zone = std::make_unique<QVX_DynamicZOI>(0);
        zone->ledNumber = led;
        zone->hidden = hidden;
        zone->outlineWidth = 1;
        zone->outlineColor = colour;
        zone->AddShape(std::make_unique<QVX_CircleShape>(0, 0.0f, 0.0f, 20.0f, 20.0f, 0.0f, 3, 0, 1))->Rasterize();
        return static_cast<QVX_DynamicZOI*>(arena.AddZone(std::move(zone)));
    };
    QVX_DynamicZOI* zone = follow(0, false, {10, 200, 30, 255});
    follow(0, true, {40, 50, 220, 255});
    follow(1, false, {200, 20, 20, 255});
    r.rat.avcg.arena = &arena;
    r.stage.drawing.drawingEnabled = 1;
    const cv::Vec4b shown(10, 200, 30, 255), hidden(40, 50, 220, 255), other(200, 20, 20, 255);
    for (const float radius : {20.0f, 45.0f}) {
        SCOPED_TRACE(radius);
        zone->GetShape(0)->halfWidth = zone->GetShape(0)->halfHeight = radius;
        for (std::uint64_t f = 0; f < 10; ++f)
            r.Step(trk::RenderArena(scene, f));
        const QVX_LED& led = r.rat.leds[0];
        ASSERT_TRUE(led.found);
        const cv::Point c(PackedX(led.Full().packed), PackedY(led.Full().packed));
        const cv::Mat& overlay = r.stage.drawing.overlay;
        EXPECT_GT(RingPixels(overlay, c, radius - 2.0, radius + 2.0, shown), static_cast<int>(3.0 * radius));
        EXPECT_EQ(RingPixels(overlay, c, 0.0, radius - 3.0, shown) + RingPixels(overlay, c, radius + 3.0, 1e9, shown), 0);
        EXPECT_EQ(RingPixels(overlay, c, 0.0, 1e9, hidden), 0) << "the hidden zone";
        EXPECT_EQ(RingPixels(overlay, c, 0.0, 1e9, other), 0) << "the zone of the untracked LED";
    }
}

} // namespace
