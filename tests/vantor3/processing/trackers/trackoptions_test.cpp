// The source processor's tracking options reach its tracked animal: jitter detection holds the
// body still while it moves less than the jitter limit, and the speed window (in frames from
// the working rate, also after a rate change) gives the body's true speed on the rig's scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "fixture.h"
#include "support/tracked_animal.h"
#include "vantor3/processing/bodytracker.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/processing/trackimage.h"

namespace {

// The whole-body tracker run on the animal of a real source processor, frame by frame of an
// arena scene, inside an arena mask that keeps the dark surround out.
struct ProcessorBodyRig {
    const rig::ArenaScene& scene;
    QVX_SourceProcessor processor{0, CVantorEdition()};
    trk::Stage stage;
    QVX_TrackingFunctionBody tracker;
    QVX_FrameStepState live;
    std::unique_ptr<QVX_Arena> arena;

    explicit ProcessorBodyRig(const rig::ArenaScene& s)
        : scene(s), stage(static_cast<int>(s.Width()), static_cast<int>(s.Height()))
    {
        const int w = static_cast<int>(scene.Width()), h = static_cast<int>(scene.Height());
        QVX_WholeBody& body = Body();
        body.Init(stage.region);
        body.bodyThreshold = 170;  // gray below 85 is body
        body.bodyMinArea = 500;
        tracker.SetDrawing(&stage.drawing);
        tracker.SetFrames(&stage.full, &stage.half);
        tracker.ResetForGeometry();
        live.acquiring = true;
        arena = trk::CircleArena(static_cast<float>(scene.ArenaCenterX() - 0.5),
                                 static_cast<float>(scene.ArenaCenterY() - 0.5),
                                 static_cast<float>(scene.ArenaRadius() - 3.0), w, h);
        RasterizeZoneMasks(stage.drawing, arena.get());
        stage.MaskHalfFromFull();
        norv::test::TrackedAnimal(processor).avcg.arena = arena.get();
    }
    QVX_WholeBody& Body() { return norv::test::TrackedAnimal(processor).body; }
    void Step(std::uint64_t frame)
    {
        stage.Load(trk::RenderArena(scene, frame));
        ProcessBodyFrame(tracker, stage.drawing, norv::test::TrackedAnimal(processor), live);
    }
};

rig::ArenaScene SceneAt(double fps)
{
    rig::ArenaSceneOptions o;
    o.seed = 5;
    o.ledCount = 0;
    o.markerCount = 0;
    o.framesPerSecond = fps;
    return rig::ArenaScene(o);
}

// At 300 frames per second the animal moves about 0.16 pixel per frame, below the jitter limit
// of a body of its size (about 0.21 pixel for 2650 pixels): with the option on the body's
// position stays where it was for about every second frame; with it off the position follows
// the animal in (nearly) every frame.
TEST(TrackingOptions, jitter_detection_holds_the_body_below_the_jitter_limit_and_off_follows_it)
{
    const rig::ArenaScene scene = SceneAt(300.0);
    for (const bool jitter : {true, false}) {
        ProcessorBodyRig r(scene);
        r.processor.SetJitterDetection(jitter);
        ASSERT_EQ(r.Body().jitterFilter, jitter ? 1 : 0);
        int held = 0, steps = 0;
        double worst = 0.0;
        float lastX = -1.0f, lastY = -1.0f;
        for (std::uint64_t f = 0; f < 120; ++f) {
            r.Step(f);
            ASSERT_TRUE(r.Body().found) << f;
            const rig::ArenaTruth t = scene.Truth(f);
            worst = std::max(worst, std::hypot(r.Body().Full().x - (t.bodyX - 0.5), r.Body().Full().y - (t.bodyY - 0.5)));
            if (f > 0) {
                ++steps;
                held += r.Body().Full().x == lastX && r.Body().Full().y == lastY ? 1 : 0;
            }
            lastX = r.Body().Full().x;
            lastY = r.Body().Full().y;
        }
        EXPECT_LE(worst, 1.0) << "jitter " << jitter;
        if (jitter)
            EXPECT_GE(held, steps * 2 / 5) << "the filter keeps the position while the move is below the limit";
        else
            EXPECT_LE(held, steps / 20) << "without the filter the position follows every frame";
    }
}

// The body's speed over the window against the truth: the distance the animal moved over the
// window's span, divided by the span in seconds.
double TrueSpeed(const rig::ArenaScene& scene, std::uint64_t frame, int window, double fps)
{
    const rig::ArenaTruth a = scene.Truth(frame - static_cast<std::uint64_t>(window - 1));
    const rig::ArenaTruth b = scene.Truth(frame);
    return std::hypot(b.bodyX - a.bodyX, b.bodyY - a.bodyY) / ((window - 1) / fps);
}

TEST(TrackingOptions, speed_window_is_ceil_of_size_over_period_and_follows_a_rate_change)
{
    struct Case {
        int fps;
        double seconds;
        int frames;
    };
    // ceil(size / period), at least 2 frames; a size below one period counts as one period.
    const Case cases[] = {{30, 0.5, 15}, {15, 0.5, 8}, {25, 0.3, 8}, {30, 0.01, 2}, {60, 1.0, 60}};
    for (const Case& c : cases) {
        QVX_SourceProcessor p(0, CVantorEdition());
        ASSERT_TRUE(p.SetFrameRate(c.fps));
        ASSERT_TRUE(p.SetSpeedWindow(c.seconds));
        EXPECT_EQ(p.GetAnimal().body.speedWindow, c.frames) << c.fps << " " << c.seconds;
        EXPECT_EQ(p.GetAnimal().markers[3].speedWindow, c.frames);
        EXPECT_DOUBLE_EQ(p.GetAnimal().leds[1].frameInterval, 1.0 / c.fps);
        EXPECT_GE(p.GetSpeedWindow(), 1.0 / c.fps);
    }
    // The window is derived again when the rate changes, camera or working rate.
    QVX_SourceProcessor p(0, CVantorEdition());
    ASSERT_TRUE(p.SetFrameRate(30));
    ASSERT_TRUE(p.SetSpeedWindow(0.5));
    ASSERT_TRUE(p.SetWorkingFrameRate(15));
    EXPECT_EQ(p.GetAnimal().body.speedWindow, 8);
    EXPECT_DOUBLE_EQ(p.GetAnimal().body.frameInterval, 1.0 / 15.0);
    ASSERT_TRUE(p.SetFrameRate(60));
    EXPECT_EQ(p.GetAnimal().body.speedWindow, 30);
}

// A scene played at 15 frames per second with the window set at 30 and the rate changed after:
// the reported speed is the animal's true speed over the window, not twice it.
TEST(TrackingOptions, speed_after_a_rate_change_is_the_true_speed_of_the_animal)
{
    constexpr double kFps = 15.0;
    const rig::ArenaScene scene = SceneAt(kFps);
    ProcessorBodyRig r(scene);
    r.processor.SetJitterDetection(false);
    ASSERT_TRUE(r.processor.SetFrameRate(30));
    ASSERT_TRUE(r.processor.SetSpeedWindow(0.5));
    ASSERT_TRUE(r.processor.SetFrameRate(15));
    const int window = r.Body().speedWindow;
    ASSERT_EQ(window, 8);
    int compared = 0;
    for (std::uint64_t f = 0; f < 150; ++f) {
        r.Step(f);
        ASSERT_TRUE(r.Body().found) << f;
        if (f < static_cast<std::uint64_t>(window))
            continue;
        const double truth = TrueSpeed(scene, f, window, kFps);
        if (truth < 30.0)
            continue;  // a slow stretch: the pixel error of the two ends weighs too much
        ++compared;
        EXPECT_NEAR(r.Body().speed, truth, 0.1 * truth + 3.0) << "frame " << f;
    }
    EXPECT_GE(compared, 20);
}

TEST(TrackingOptions, on_video_text_colours_keep_every_byte_at_one_or_more)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    struct Case {
        int r, g, b;
        QVX_Rgb stored;
    };
    const Case cases[] = {{0, 0, 0, {1, 1, 1}}, {255, 0, 12, {255, 1, 12}}, {-5, 300, 1, {1, 255, 1}}};
    for (const Case& c : cases) {
        p.SetTimecodeColor(c.r, c.g, c.b);
        p.SetFilenameColor(c.r, c.g, c.b);
        p.SetNthFrameColor(c.r, c.g, c.b);
        for (const QVX_Rgb got : {p.GetTimecodeColor(), p.GetFilenameColor(), p.GetNthFrameColor()}) {
            EXPECT_EQ(got.r, c.stored.r);
            EXPECT_EQ(got.g, c.stored.g);
            EXPECT_EQ(got.b, c.stored.b);
        }
    }
}

} // namespace
