// The per-frame workers: when a frame is tracked and when its stored results are redisplayed,
// and the trackers behind a source processor's hooks.
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/tracked_animal.h"
#include "vantor3/core/edition.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"

namespace {

// CTest runs the cases as many processes at once: two workers per process keep their OpenMP
// teams from crowding each other out. Results do not depend on the count (each band is the
// serial primitive over its rows).
class FewWorkers : public ::testing::Environment {
public:
    void SetUp() override { SetParallelWorkerCount(2); }
};
[[maybe_unused]] ::testing::Environment* const kFewWorkers = ::testing::AddGlobalTestEnvironment(new FewWorkers);

TEST(TrackerWorkers, frames_are_tracked_while_acquiring_or_as_the_system_type_says)
{
    struct Row {
        bool acquiring;
        int systemType;
        bool showStored;
        bool retrack;
        bool tracked;
    };
    for (const Row& r : {Row{true, 1, true, false, true}, Row{false, 7, false, false, true},
                         Row{false, 7, true, true, false}, Row{false, 5, true, false, false},
                         Row{false, 1, true, false, false}, Row{false, 1, false, true, true},
                         Row{false, 4, false, false, false}}) {
        QVX_FrameStepState s{r.acquiring, r.systemType, r.showStored, r.retrack};
        EXPECT_EQ(ShouldTrackFrame(s), r.tracked) << r.systemType << " " << r.showStored << " " << r.retrack;
    }
}

TEST(TrackerWorkers, processor_hooks_track_leds_of_its_animal)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    QVX_ProcessorTrackers trackers;
    p.SetTrackerHooks(&trackers);
    p.SetFrameGeometry(200, 160);
    p.SetTrackingMode(2);
    p.SetAcquiring(true);
    QVX_LED& led = norv::test::TrackedAnimal(p).leds[0];
    led.Init({0, 0, 200, 160});
    led.active = 1;
    led.targetColor = {255, 0, 0};
    // The inactive LEDs' colours compete; a black one has no direction and would win nothing.
    norv::test::TrackedAnimal(p).leds[1].targetColor = {0, 255, 0};
    norv::test::TrackedAnimal(p).leds[2].targetColor = {0, 0, 255};
    led.ledThreshold = 40;
    led.Full().minArea = led.Half().minArea = 3;
    led.Full().maxArea = led.Half().maxArea = 2000;
    trackers.leds.UpdateColorVectors(norv::test::TrackedAnimal(p));
    trackers.leds.Prepare(norv::test::TrackedAnimal(p));
    const cv::Mat frame = trk::PaintDiscs(200, 160, cv::Scalar::all(0), {{120, 70, 5, cv::Scalar(0, 0, 255)}});
    QVX_FrameData f;
    f.data = frame.data;
    f.width = 200;
    f.height = 160;
    f.bytesPerPixel = 4;
    f.stride = static_cast<int>(frame.step);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(p.ProcessFrame(f));
    EXPECT_TRUE(led.found);
    EXPECT_NEAR(led.Full().x, 120.0f, 0.5f);
    EXPECT_NEAR(led.Full().y, 70.0f, 0.5f);
}

TEST(TrackerWorkers, retrack_and_reset_bring_the_objects_back_to_the_region)
{
    QVX_OneRat rat;
    QVX_TrackingFunctionLED leds;
    QVX_TrackingFunctionMarkers markers;
    rat.leds[1].active = 1;
    rat.leds[1].found = 1;
    rat.leds[1].Full().x = 40.0f;
    rat.markers[3].active = 1;
    const QVX_TrackRegion region{0, 0, 100, 80};
    RetrackLeds(leds, rat, region);
    EXPECT_FALSE(rat.leds[1].found);
    EXPECT_EQ(rat.leds[1].Full().w, 99);
    EXPECT_EQ(leds.activeCount, 1);
    EXPECT_EQ(leds.slots[0], 1);
    leds.singleAnimal = 0;
    ResetLedTracking(leds, rat, region);
    EXPECT_EQ(leds.singleAnimal, 1);
    RetrackMarkers(markers, rat, region);
    EXPECT_EQ(markers.activeCount, 1);
    ResetMarkerTracking(markers, rat, region);
    EXPECT_EQ(markers.activeCount, 0);  // until the next prepare
}

// A source's LED set-up as the settings give it (no hand-placed search window: the tracking
// region comes from the frame geometry).
void SetUpOneRedLed(QVX_SourceProcessor& p, QVX_ProcessorTrackers& trackers)
{
    p.SetTrackerHooks(&trackers);
    p.SetFrameGeometry(200, 160);
    p.SetTrackingMode(2);
    QVX_LED& led = norv::test::TrackedAnimal(p).leds[0];
    led.active = 1;
    led.targetColor = {255, 0, 0};
    norv::test::TrackedAnimal(p).leds[1].targetColor = {0, 255, 0};
    norv::test::TrackedAnimal(p).leds[2].targetColor = {0, 0, 255};
    led.ledThreshold = 40;
    led.Full().minArea = led.Half().minArea = 3;
    led.Full().maxArea = led.Half().maxArea = 2000;
    trackers.leds.UpdateColorVectors(norv::test::TrackedAnimal(p));
    trackers.leds.Prepare(norv::test::TrackedAnimal(p));
}

TEST(TrackerWorkers, live_tracking_finds_leds_without_a_hand_placed_search_window)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    QVX_ProcessorTrackers trackers;
    SetUpOneRedLed(p, trackers);
    p.SetAcquiring(true);
    const cv::Mat frame = trk::PaintDiscs(200, 160, cv::Scalar::all(0), {{60, 100, 5, cv::Scalar(0, 0, 255)}});
    QVX_FrameData f{frame.data, 200, 160, 4, static_cast<int>(frame.step)};
    EXPECT_TRUE(p.ProcessFrame(f));
    const QVX_LED& led = p.GetAnimal().leds[0];
    ASSERT_TRUE(led.found);
    EXPECT_NEAR(led.Full().x, 60.0f, 0.5f);
    EXPECT_NEAR(led.Full().y, 100.0f, 0.5f);
}

TEST(TrackerWorkers, retrack_runs_the_tracker_again_on_the_frame_on_show_and_marks_it_stale)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    QVX_ProcessorTrackers trackers;
    SetUpOneRedLed(p, trackers);
    // Nothing loaded yet: the objects go back to the region, nothing is tracked, no crash.
    p.RetrackLedsOnCurrentFrame();
    EXPECT_FALSE(p.GetAnimal().leds[0].found);
    EXPECT_TRUE(p.TakeShownFrameStale());

    // A played file frame outside the retrack mode is shown with its stored results only.
    p.SetAcquiring(false);
    const cv::Mat frame = trk::PaintDiscs(200, 160, cv::Scalar::all(0), {{120, 70, 5, cv::Scalar(0, 0, 255)}});
    QVX_FrameData f{frame.data, 200, 160, 4, static_cast<int>(frame.step)};
    EXPECT_TRUE(p.ProcessFrame(f));
    EXPECT_FALSE(p.GetAnimal().leds[0].found);

    p.RetrackLedsOnCurrentFrame();
    const QVX_LED& led = p.GetAnimal().leds[0];
    ASSERT_TRUE(led.found);
    EXPECT_NEAR(led.Full().x, 120.0f, 0.5f);
    EXPECT_TRUE(p.TakeShownFrameStale());
    EXPECT_FALSE(p.TakeShownFrameStale());  // taken once

    // Live frames follow anyway: nothing is marked.
    p.SetAcquiring(true);
    p.RetrackLedsOnCurrentFrame();
    EXPECT_FALSE(p.TakeShownFrameStale());
    p.ResetLedTracking();
    EXPECT_FALSE(p.GetAnimal().leds[0].found);
    EXPECT_EQ(trackers.leds.singleAnimal, 1);
    p.RedrawTracks();  // no display window: nothing to present, no crash
}

TEST(TrackerWorkers, a_tracked_frame_draws_at_the_display_scale_of_the_processors_view)
{
    // The drawing member takes the scale its view is shown at, with every frame it draws.
    struct Row {
        float scale;
    };
    for (const Row& r : {Row{2.0f}, Row{1.25f}, Row{1.0f}}) {
        QVX_SourceProcessor p(0, CVantorEdition());
        QVX_ProcessorTrackers trackers;
        SetUpOneRedLed(p, trackers);
        p.SetAcquiring(true);
        p.SetDisplayScale(r.scale);
        const cv::Mat frame = trk::PaintDiscs(200, 160, cv::Scalar::all(0), {{60, 100, 5, cv::Scalar(0, 0, 255)}});
        QVX_FrameData f{frame.data, 200, 160, 4, static_cast<int>(frame.step)};
        EXPECT_TRUE(p.ProcessFrame(f));
        EXPECT_FLOAT_EQ(trackers.drawing.displayScale, r.scale);
    }
}

}  // namespace

namespace {

// A mosaic of random bytes: every interpolation path differs from its neighbours'.
cv::Mat RandomPlane(int width, int height, unsigned seed)
{
    cv::Mat plane(height, width, CV_8UC1);
    cv::RNG rng(seed);
    rng.fill(plane, cv::RNG::UNIFORM, 0, 256);
    return plane;
}

QVX_FrameData PlaneFrame(const cv::Mat& plane, bool bayer)
{
    QVX_FrameData f;
    f.data = plane.data;
    f.width = plane.cols;
    f.height = plane.rows;
    f.stride = static_cast<int>(plane.step);
    f.bytesPerPixel = 1;
    f.rawBayer = bayer;
    return f;
}

} // namespace

// A one-byte camera frame turned into the working colour format gives the bytes of one
// conversion of the whole frame by the image library, for grey levels and for a Bayer mosaic
// converted in bands: one band, several (the rig's 752 x 480), an odd height whose last band is
// one row, a wide frame, and a frame whose rows are padded.
TEST(TrackerWorkers, one_byte_frames_become_the_colour_of_a_whole_frame_conversion)
{
    struct Size {
        int width, height;
    };
    unsigned seed = 1;
    for (const Size s : {Size{16, 12}, Size{752, 480}, Size{640, 2 * DemosaicBandRows(640) + 1}, Size{1920, 1081},
                         Size{33, 7}}) {
        for (const bool padded : {false, true}) {
            const cv::Mat whole = RandomPlane(s.width + (padded ? 5 : 0), s.height, seed++);
            const cv::Mat plane = whole.colRange(0, s.width);
            for (const bool bayer : {false, true}) {
                cv::Mat expected;
                cv::cvtColor(plane, expected, bayer ? cv::COLOR_BayerBG2BGRA : cv::COLOR_GRAY2BGRA);
                cv::Mat bgra(s.height, s.width, CV_8UC4, cv::Scalar::all(7));
                ASSERT_TRUE(ToWorkingColor(PlaneFrame(plane, bayer), bgra));
                cv::Mat differs;
                cv::compare(bgra.reshape(1), expected.reshape(1), differs, cv::CMP_NE);
                EXPECT_EQ(cv::countNonZero(differs), 0)
                    << s.width << " x " << s.height << (padded ? " padded" : "") << (bayer ? " Bayer" : " grey");
            }
        }
    }
    // A frame of another size than the image is refused and leaves it as it was.
    const cv::Mat plane = RandomPlane(20, 10, 99);
    cv::Mat bgra(10, 21, CV_8UC4, cv::Scalar::all(7));
    EXPECT_FALSE(ToWorkingColor(PlaneFrame(plane, true), bgra));
    EXPECT_EQ(cv::countNonZero(bgra.reshape(1) != 7), 0);
}
