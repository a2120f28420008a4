// The tracking results of a source processor with its trackers behind the hooks: drawn and
// presented with every processed frame, the arena masks following every arena change, a track
// colour change recolouring the track drawn so far, "Results in Image" drawing into the recorded
// frame only, the photometry chains being the processor's one list at its frame rate, and the
// synchronisation slot carrying every object of the mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "support/tracked_animal.h"
#include "vantor3/core/edition.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/photostages.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"

namespace {

constexpr int kW = 200, kH = 160;

// The display's tiles as the drawing member fills them: the last image copied per layer.
class RecordingTiles : public IDisplayTiles {
public:
    bool IsReady() const override { return true; }
    void LockLayer(DisplayLayer) override {}
    void UnlockLayer(DisplayLayer) override {}
    void CopyContourTile(int, const std::uint8_t* image) override { Keep(contour, image, contourCopies); }
    void CopyTrackTile(int, const std::uint8_t* image) override { Keep(track, image, trackCopies); }
    // As the display does: the whole image when the tile holds another one, else the rows named.
    void CopyDrawnRows(DisplayLayer layer, int, const std::uint8_t* image, int firstRow, int endRow) override
    {
        const bool contourLayer = layer == DisplayLayer::Contour;
        std::vector<std::uint8_t>& tile = contourLayer ? contour : track;
        const std::uint8_t*& held = contourLayer ? contourImage_ : trackImage_;
        ++(contourLayer ? contourCopies : trackCopies);
        if (held != image || tile.empty()) {
            held = image;
            tile.assign(image, image + static_cast<std::size_t>(kW) * kH * 4);
            return;
        }
        const std::size_t row = static_cast<std::size_t>(kW) * 4;
        for (int y = std::max(firstRow, 0); y < std::min(endRow, kH); ++y)
            std::memcpy(tile.data() + y * row, image + y * row, row);
    }

    // A drawn pixel within one pixel of (x, y).
    static bool DrawnNear(const std::vector<std::uint8_t>& tile, int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::size_t at = (static_cast<std::size_t>(y + dy) * kW + (x + dx)) * 4;
                if (at + 3 <= tile.size() && (tile[at] | tile[at + 1] | tile[at + 2]) != 0)
                    return true;
            }
        return false;
    }

    std::vector<std::uint8_t> contour, track;
    int contourCopies = 0, trackCopies = 0;

private:
    const std::uint8_t* contourImage_ = nullptr;
    const std::uint8_t* trackImage_ = nullptr;

    static void Keep(std::vector<std::uint8_t>& tile, const std::uint8_t* image, int& copies)
    {
        tile.assign(image, image + static_cast<std::size_t>(kW) * kH * 4);
        ++copies;
    }
};

// Keeps the frames queued to the recorder.
class KeepingRecorder : public IRecorderControl {
public:
    void QueueFrame(int, const QVX_FrameData& f) override
    {
        last.assign(f.data, f.data + static_cast<std::size_t>(f.stride) * f.height);
    }
    bool IsRecording() const override { return false; }
    bool IsRecordStarted() const override { return false; }
    bool IsPaused() const override { return false; }
    bool AreRecordingFilesOpen() const override { return false; }
    bool IsRemoteInputBHigh() const override { return false; }
    double GetDataBytesWritten() const override { return 0; }
    double GetRecordedTime() const override { return 0; }
    double GetRemainingSpace() const override { return 0; }
    double EstimateSecondsRemaining() override { return 0; }
    std::string GetRecordingFolder() const override { return {}; }
    void StartRecordingAt(LONGLONG) override {}
    void StopRecordingAt(LONGLONG) override {}
    void PauseRecordingAt(LONGLONG) override {}
    void ResumeRecordingAt(LONGLONG) override {}
    void DiscardRecording() override {}
    void OpenRecordingFilesInAdvance() override {}
    void PrepareRecordingFiles() override {}
    void RefreshRemainingSpace() override {}
    void MarkRecordingStarted() override {}
    void ResetCounters(int) override {}
    void SetRecordingFrameRate(int, int) override {}
    std::vector<std::uint8_t> last;
};

// A processor of view 0 tracking one red LED, its drawing member presenting to the tiles.
class TrackResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParallelWorkerCount(2);
        trackers_.drawing.display = &tiles_;
        p_.SetTrackerHooks(&trackers_);
        trackers_.AttachTo(p_);
        p_.SetFrameGeometry(kW, kH);
        p_.SetTrackingMode(2);
        p_.SetAcquiring(true);
        QVX_OneRat& rat = norv::test::TrackedAnimal(p_);
        QVX_LED& led = rat.leds[0];
        led.Init({0, 0, kW, kH});
        led.active = 1;
        led.targetColor = {255, 0, 0};
        rat.leds[1].targetColor = {0, 255, 0};
        rat.leds[2].targetColor = {0, 0, 255};
        led.ledThreshold = 40;
        p_.SetLedMinArea(3);
        p_.SetLedMaxArea(2000);
        trackers_.leds.UpdateColorVectors(rat);
        trackers_.leds.Prepare(rat);
    }
    void TearDown() override { p_.SetTrackerHooks(nullptr); }

    // Processes a frame with red discs at the given places.
    void Run(const std::vector<trk::Disc>& discs, int times = 1)
    {
        frame_ = trk::PaintDiscs(kW, kH, cv::Scalar::all(0), discs);
        QVX_FrameData f;
        f.data = frame_.data;
        f.width = kW;
        f.height = kH;
        f.bytesPerPixel = 4;
        f.stride = static_cast<int>(frame_.step);
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(p_.ProcessFrame(f));
    }
    static trk::Disc Red(float x, float y) { return {x, y, 5, cv::Scalar(0, 0, 255)}; }

    RecordingTiles tiles_;
    QVX_ProcessorTrackers trackers_;
    QVX_SourceProcessor p_{0, CVantorEdition()};
    cv::Mat frame_;
};

TEST_F(TrackResults, every_processed_frame_presents_its_drawn_results_at_the_object)
{
    Run({Red(60, 50)}, 2);
    Run({Red(64, 52)});
    const QVX_LED& led = p_.GetAnimal().leds[0];
    ASSERT_TRUE(led.found);
    EXPECT_EQ(tiles_.contourCopies, 3) << "one overlay per frame, not only on a redraw";
    EXPECT_EQ(tiles_.trackCopies, 3);
    EXPECT_TRUE(RecordingTiles::DrawnNear(tiles_.contour, 64, 52)) << "centre-of-gravity cross";
    EXPECT_TRUE(RecordingTiles::DrawnNear(tiles_.track, 64, 52)) << "newest track step";
    EXPECT_FALSE(RecordingTiles::DrawnNear(tiles_.contour, 150, 120));

    // A new track colour recolours the track drawn so far, and the tile shows it.
    const std::size_t at = (static_cast<std::size_t>(52) * kW + 64) * 4;
    const std::uint32_t before = trackers_.drawing.wholeTrack.at<std::uint32_t>(52, 64) & 0xFFFFFFu;
    ASSERT_NE(before, 0u);
    ASSERT_TRUE(p_.SetLedTrackColor(0, 10, 200, 30));
    const std::uint32_t after = trackers_.drawing.wholeTrack.at<std::uint32_t>(52, 64) & 0xFFFFFFu;
    EXPECT_EQ(after, (10u << 16) | (200u << 8) | 30u);
    EXPECT_EQ(tiles_.track[at + 1], 200);

    // Clearing the whole track empties the track tile.
    p_.ClearWholeTrack(true);
    EXPECT_FALSE(RecordingTiles::DrawnNear(tiles_.track, 64, 52));
}

TEST_F(TrackResults, arena_masks_follow_every_arena_change_so_blobs_outside_are_not_tracked)
{
    // The only blob lies outside the arena: not found.
    {
        QVX_ProcessorLock lock(p_);
        p_.AddArenaCircle(50, 50, 30, 30, 0, QVX_OpUnion);
    }
    Run({Red(150, 110)}, 3);
    EXPECT_FALSE(p_.GetAnimal().leds[0].found);
    EXPECT_EQ(trackers_.drawing.fullImages.arenaMask.at<std::uint8_t>(110, 150), 0);
    EXPECT_EQ(trackers_.drawing.fullImages.arenaMask.at<std::uint8_t>(50, 50), 255);
    EXPECT_EQ(trackers_.drawing.halfImages.arenaMask.at<std::uint8_t>(25, 25), 255);

    // The arena moves over the blob (a shape edit and a rebuild): the mask follows, it is found.
    {
        QVX_ProcessorLock lock(p_);
        QVX_Shape* s = p_.GetArena()->GetShape(0);
        ASSERT_NE(s, nullptr);
        s->MoveTo(150, 110);
        p_.RebuildScene();
    }
    Run({Red(150, 110)}, 3);
    EXPECT_TRUE(p_.GetAnimal().leds[0].found);
    EXPECT_EQ(trackers_.drawing.fullImages.arenaMask.at<std::uint8_t>(50, 50), 0);

    // Without an arena every blob counts again.
    p_.DeleteArena();
    Run({Red(150, 60)}, 3);
    EXPECT_TRUE(p_.GetAnimal().leds[0].found);
}

// The view's editors change a shape and rebuild the arena's polygon and bounds under the lock,
// and tell the processor nothing else: the masks still follow, in the next frame tracked and in
// a retrack of the frame shown.
TEST_F(TrackResults, an_arena_edited_in_place_bounds_the_next_frame_and_a_retrack_of_the_shown_one)
{
    auto resize = [&](float radius) {
        QVX_ProcessorLock lock(p_);
        QVX_Arena* arena = p_.GetArena();
        QVX_Shape* s = arena->GetShape(0);
        s->halfWidth = s->halfHeight = radius;
        s->Rasterize();
        arena->BuildPolygon();
        arena->UpdateBoundingRect(kW, kH);
    };
    {
        QVX_ProcessorLock lock(p_);
        p_.AddArenaCircle(50, 50, 30, 30, 0, QVX_OpUnion);
    }
    Run({Red(150, 110)}, 3);
    ASSERT_FALSE(p_.GetAnimal().leds[0].found);

    resize(140.0f);
    Run({Red(150, 110)});
    EXPECT_TRUE(p_.GetAnimal().leds[0].found) << "the grown arena holds the blob in the next frame";

    resize(30.0f);
    p_.RetrackLedsOnCurrentFrame();
    EXPECT_FALSE(p_.GetAnimal().leds[0].found) << "the retracked frame is bounded by the shrunk arena";
    EXPECT_EQ(trackers_.drawing.fullImages.arenaMask.at<std::uint8_t>(110, 150), 0);
}

TEST_F(TrackResults, results_in_image_draw_into_the_recorded_frame_and_keep_the_shown_one_clean)
{
    KeepingRecorder recorder;
    p_.SetRecorder(&recorder);
    Run({Red(60, 50)}, 2);
    const std::size_t at = (static_cast<std::size_t>(50) * kW + 60) * 4;
    ASSERT_FALSE(recorder.last.empty());
    EXPECT_EQ(recorder.last[at + 2], 255) << "without the option the recorded frame is the camera's";
    EXPECT_EQ(recorder.last[at + 1], 0);

    p_.SetResultsInImage(true);
    Run({Red(60, 50)}, 2);
    // The centre-of-gravity cross is drawn over the red disc in the recorded frame.
    const QVX_LED& led = p_.GetAnimal().leds[0];
    std::array<std::uint8_t, 3> cg{};
    std::memcpy(cg.data(), &recorder.last[at], 3);
    EXPECT_NE(cg, (std::array<std::uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(cg[0], static_cast<std::uint8_t>(led.cgScalar[0]));
    EXPECT_EQ(frame_.at<cv::Vec4b>(50, 60)[2], 255) << "the camera's frame is untouched";
    p_.SetRecorder(nullptr);
}

TEST_F(TrackResults, sync_slot_lists_every_object_of_the_mode_with_its_found_flag)
{
    p_.SetSyncEnabled(true);
    p_.GetSyncQueue().Init(2);
    p_.SetLedActive(1, true);  // active, but its green disc is not in the frame
    Run({Red(60, 50)}, 2);
    QVX_SyncSlot slot;
    ASSERT_TRUE(p_.GetSyncQueue().GetCurrent(slot));
    EXPECT_EQ(slot.found, (std::vector<std::uint8_t>{1, 0, 0}));
    ASSERT_EQ(slot.positions.size(), 1u);
    EXPECT_NEAR(slot.positions[0].first, 60.0f, 0.5f);
    EXPECT_NEAR(slot.positions[0].second, 50.0f, 0.5f);
}

TEST_F(TrackResults, a_colour_cameras_bayer_frame_is_tracked_in_colour)
{
    // The red disc as a colour sensor sees it: red at even rows and columns, blue at odd ones.
    const cv::Mat colour = trk::PaintDiscs(kW, kH, cv::Scalar::all(0), {Red(60, 50)});
    cv::Mat mosaic(kH, kW, CV_8UC1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const cv::Vec4b px = colour.at<cv::Vec4b>(y, x);
            mosaic.at<std::uint8_t>(y, x) = y % 2 == 0 ? (x % 2 == 0 ? px[2] : px[1]) : (x % 2 == 0 ? px[1] : px[0]);
        }
    QVX_FrameData f;
    f.data = mosaic.data;
    f.width = kW;
    f.height = kH;
    f.bytesPerPixel = 1;
    f.stride = kW;
    f.rawBayer = true;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(p_.ProcessFrame(f));
    const QVX_LED& led = p_.GetAnimal().leds[0];
    ASSERT_TRUE(led.found);
    EXPECT_NEAR(led.Full().x, 60.0f, 1.0f);
    EXPECT_NEAR(led.Full().y, 50.0f, 1.0f);
    std::uint8_t r = 0, g = 0, b = 0;
    ASSERT_TRUE(p_.ReadFramePixel(60, 50, r, g, b));
    EXPECT_GT(r, 200);
    EXPECT_LT(b, 50);
}

TEST_F(TrackResults, colour_pick_reads_the_frame_pixel_and_the_next_frame_becomes_the_background)
{
    std::uint8_t r = 0, g = 0, b = 0;
    EXPECT_FALSE(p_.ReadFramePixel(60, 50, r, g, b)) << "no frame yet";
    Run({Red(60, 50)});
    ASSERT_TRUE(p_.ReadFramePixel(60, 50, r, g, b));
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_FALSE(p_.ReadFramePixel(kW, 0, r, g, b));

    // Background: requested, taken from the next frame, copied out bottom-up.
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(kW) * kH * 4);
    EXPECT_FALSE(p_.CopyBackgroundImage(copy.data(), copy.size())) << "not set up yet";
    p_.RequestBackgroundImage();
    EXPECT_FALSE(p_.IsTrackerSetUp());
    Run({Red(30, 20)});
    EXPECT_TRUE(p_.IsTrackerSetUp());
    EXPECT_FALSE(p_.IsBackgroundImageRequested());
    EXPECT_FALSE(p_.CopyBackgroundImage(copy.data(), copy.size() - 1)) << "too small";
    ASSERT_TRUE(p_.CopyBackgroundImage(copy.data(), copy.size()));
    const std::size_t bottomUp = (static_cast<std::size_t>(kH - 1 - 20) * kW + 30) * 4;
    EXPECT_EQ(copy[bottomUp + 2], 255);
    EXPECT_EQ(trackers_.drawing.halfImages.background.at<cv::Vec4b>(10, 15)[2], 255);
}

TEST(TrackResultsBody, the_background_taken_from_a_frame_tracks_a_body_brighter_than_its_dark_arena)
{
    SetParallelWorkerCount(2);
    QVX_SourceProcessor p(0, CVantorEdition());
    QVX_ProcessorTrackers trackers;
    p.SetTrackerHooks(&trackers);
    trackers.AttachTo(p);
    p.SetFrameGeometry(kW, kH);
    p.SetTrackingMode(1);
    p.SetAcquiring(true);
    p.SetObjectBackgroundType(0);  // "darker object": a threshold alone misses a bright body
    p.SetBodyThreshold(40);
    p.SetBodyMinArea(50);
    p.SetBodyMaxArea(20000);
    auto run = [&](const cv::Mat& m, int times) {
        QVX_FrameData f;
        f.data = m.data;
        f.width = kW;
        f.height = kH;
        f.bytesPerPixel = 4;
        f.stride = static_cast<int>(m.step);
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(p.ProcessFrame(f));
    };
    const cv::Mat empty = trk::PaintDiscs(kW, kH, cv::Scalar::all(60), {});
    const cv::Mat animal = trk::PaintDiscs(kW, kH, cv::Scalar::all(60), {{120, 80, 12, cv::Scalar::all(200)}});

    p.RequestBackgroundImage();
    run(empty, 1);
    ASSERT_TRUE(p.IsTrackerSetUp());
    p.SetBackgroundUse(1);
    run(animal, 4);
    const QVX_WholeBody& body = p.GetAnimal().body;
    ASSERT_TRUE(body.found);
    EXPECT_NEAR(body.Full().x, 120.0f, 1.0f);
    EXPECT_NEAR(body.Full().y, 80.0f, 1.0f);
    p.SetTrackerHooks(nullptr);
}

TEST(TrackResultsSettings, body_levels_are_clamped_and_a_marker_colour_sets_its_hsv_target)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    struct Row {
        int value, threshold, level;
    };
    for (const Row& row : {Row{-5, 0, 0}, Row{300, 255, 10}, Row{7, 7, 7}}) {
        p.SetBodyThreshold(row.value);
        p.SetBodyDetailFilter(row.value);
        p.SetBodyCloseContourLevel(row.value);
        EXPECT_EQ(p.GetBodyThreshold(), row.threshold) << row.value;
        EXPECT_EQ(p.GetBodyDetailFilter(), row.level) << row.value;
        EXPECT_EQ(p.GetBodyCloseContourLevel(), row.level) << row.value;
    }
    ASSERT_TRUE(p.SetMarkerTargetColor(2, 0, 0, 255));  // pure blue: hue 240, full saturation
    const QVX_Marker& m = p.GetAnimal().markers[2];
    EXPECT_NEAR(p.GetMarkerHue(2), 240, 2);
    EXPECT_EQ(p.GetMarkerSaturation(2), 100);
    EXPECT_EQ(p.GetMarkerValue(2), 100);
    EXPECT_NEAR(m.hueLow, (240 - m.hueTolerance) * 255 / 360, 1);
}

TEST(TrackResultsPhotometry, the_fiber_chains_are_the_processors_one_list_at_its_frame_rate)
{
    QVX_SourceProcessor p(1, CVantorEdition());
    QVX_ProcessorTrackers trackers;
    p.SetViewType(kViewTypePhotometry);
    p.SetTrackerHooks(&trackers);
    trackers.AttachTo(p);
    ASSERT_TRUE(p.SetFrameRate(60));
    p.AddStaticZone();
    ASSERT_TRUE(p.AddPhotometryFiber(0));
    EXPECT_EQ(trackers.photometry.FiberCount(), 1);
    EXPECT_EQ(trackers.GetMeasuredFiber(0), p.GetFiber(0)) << "one list, not two";
    // A window set through the processor is the one the function measures with.
    ASSERT_TRUE(p.SetFiberF0Window(0, 2.0));
    EXPECT_DOUBLE_EQ(trackers.photometry.GetFiber(0)->f0Window, 2.0);
    p.SetTrackerHooks(nullptr);
}

}  // namespace

// The whole-body tracker loads its frames without the three-channel copy the LED tracker reads:
// an LED retrack of a frame the body tracker loaded still sees that frame, not the last one the
// LED tracker loaded.
TEST_F(TrackResults, an_led_retrack_of_a_frame_the_body_tracker_loaded_sees_that_frame)
{
    Run({Red(150, 110)}, 2);
    ASSERT_TRUE(p_.GetAnimal().leds[0].found);
    ASSERT_NEAR(p_.GetAnimal().leds[0].Full().x, 150.0f, 1.0f);
    p_.SetTrackingMode(1);
    Run({Red(60, 50)});
    p_.SetTrackingMode(2);
    p_.RetrackLedsOnCurrentFrame();
    const QVX_LED& led = p_.GetAnimal().leds[0];
    ASSERT_TRUE(led.found);
    EXPECT_NEAR(led.Full().x, 60.0f, 1.0f);
    EXPECT_NEAR(led.Full().y, 50.0f, 1.0f);
}
