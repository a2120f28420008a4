// What the display gets from a processor's view helpers: a new video file clears the view's
// video and track tiles before its first frame, and a frozen frame is shown in place of the
// frames that follow until the freeze ends, while the trackers keep seeing every frame. The
// range queries over the views' camera and file flags and their open video files.
#include "road_fixture.h"

#include "tools/make-demo-video/demovideo.h"
#include "vantor3/processing/sourcehooks.h"

#include <string>
#include <vector>

namespace {

using road_test::RoadFixture;

// The display as the processor sees it: which views were cleared and the first byte of each
// frame shown, in order.
class RecordingDisplay : public IFrameDisplay {
public:
    void HandVideoFrame(int view, const QVX_FrameData& frame) override
    {
        log.push_back("frame " + std::to_string(view) + " " + std::to_string(frame.data ? frame.data[0] : -1));
    }
    void HandVideoBuffer(int view, const QVX_FrameData& frame, std::vector<std::uint8_t>&) override
    {
        HandVideoFrame(view, frame);
    }
    void MarkArenaChanged(int) override {}
    void ClearVideoAndTrackLayers(int view) override { log.push_back("clear " + std::to_string(view)); }
    std::vector<std::string> log;
};

TEST_F(RoadFixture, a_new_video_file_clears_the_views_tiles_before_its_first_frame)
{
    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 4;
    options.seed = 3;
    const demovideo::Result written = demovideo::Write(options);
    ASSERT_TRUE(written.ok) << written.problem;
    constexpr int kView = 2;
    QVX_Source* s = CreateSource(kView);
    QVX_SourceProcessor* p = s->CreateProcessor(notices_.hwnd, nullptr, 640, 480, kView);
    s->SetSourceType(kSourceTypeFile);
    RecordingDisplay display;
    p->SetDisplay(&display);

    EXPECT_FALSE(p->OpenVideoFile((dir_.path() / "missing.avi").string()));
    EXPECT_TRUE(display.log.empty()) << "a file that does not open leaves the picture";
    ASSERT_TRUE(p->OpenVideoFile(written.behaviourFile.string()));
    ASSERT_EQ(display.log.size(), 1u);
    EXPECT_EQ(display.log.front(), "clear 2");
    ASSERT_TRUE(p->ProcessCurrentFileFrame());
    ASSERT_EQ(display.log.size(), 2u);
    EXPECT_EQ(display.log.back().rfind("frame 2 ", 0), 0u) << display.log.back();
    p->SetDisplay(nullptr);
}

TEST_F(RoadFixture, a_frozen_frame_is_shown_in_place_of_later_frames_until_the_freeze_ends)
{
    QVX_Source* s = CreateSource(0);
    QVX_SourceProcessor* p = s->CreateProcessor(notices_.hwnd, nullptr, 4, 4, 0);
    RecordingDisplay display;
    p->SetDisplay(&display);
    std::vector<std::uint8_t> pixels(4 * 4 * 4);
    auto show = [&](std::uint8_t value) {
        std::fill(pixels.begin(), pixels.end(), value);
        QVX_FrameData f;
        f.data = pixels.data();
        f.width = 4;
        f.height = 4;
        f.bytesPerPixel = 4;
        f.stride = 16;
        ASSERT_TRUE(p->ProcessFrame(f));
    };
    show(10);
    p->SetFreezeFrame(true);
    EXPECT_FALSE(p->HasFrozenFrame());
    show(20);  // kept
    EXPECT_TRUE(p->HasFrozenFrame());
    show(30);
    show(40);
    p->SetFreezeFrame(false);
    show(50);
    const std::vector<std::string> expected = {"frame 0 10", "frame 0 20", "frame 0 20", "frame 0 20", "frame 0 50"};
    EXPECT_EQ(display.log, expected);
    EXPECT_EQ(p->GetFramesProcessed(), 5) << "every frame is still processed";
    // A second freeze keeps the frame after it, not the earlier one.
    p->SetFreezeFrame(true);
    show(60);
    show(70);
    EXPECT_EQ(display.log.back(), "frame 0 60");
    p->SetFreezeFrame(false);
    p->SetDisplay(nullptr);
}

// The colour-pick mode raises a latch that stays after the mode ends; the pick point starts at
// (-1, -1).
TEST_F(RoadFixture, colour_pick_flags_and_point)
{
    QVX_Source* s = CreateSource(0);
    QVX_SourceProcessor* p = s->CreateProcessor(notices_.hwnd, nullptr, 64, 48, 0);
    EXPECT_EQ(p->GetColorPickPoint(), std::make_pair(-1, -1));
    EXPECT_FALSE(p->WasColorPickLatched());
    p->SetColorPickMode(true);
    p->SetColorPickFlag(true);
    p->SetColorPickPoint(12, 7);
    EXPECT_TRUE(p->IsColorPickMode());
    EXPECT_TRUE(p->IsColorPickFlag());
    EXPECT_EQ(p->GetColorPickPoint(), std::make_pair(12, 7));
    p->SetColorPickMode(false);
    EXPECT_FALSE(p->IsColorPickMode());
    EXPECT_TRUE(p->WasColorPickLatched());
    p->ClearColorPickLatch();
    EXPECT_FALSE(p->WasColorPickLatched());
    EXPECT_EQ(p->GetFrameBufferSize(), 64 * 48 * 4);
}

} // namespace

namespace {

TEST_F(RoadFixture, range_queries_follow_the_flags_and_the_open_files)
{
    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 2;
    const demovideo::Result written = demovideo::Write(options);
    ASSERT_TRUE(written.ok) << written.problem;
    VideoConfigState& c = TheVideoConfig();
    c.configuration = VideoConfiguration::Files;
    for (int v : {1, 3, 5}) {
        QVX_Source* s = CreateSource(v);
        s->CreateProcessor(notices_.hwnd, nullptr, 640, 480, v);
        s->SetSourceType(kSourceTypeFile);
    }
    for (int v : {1, 3, 5, 6})  // view 6 has no source
        c.fileOn[static_cast<std::size_t>(v)] = true;
    EXPECT_EQ(GetLastFileSource(), 5);
    EXPECT_EQ(GetFirstOpenFileSource(), -1);
    EXPECT_EQ(GetLastOpenFileSource(), -1);
    EXPECT_EQ(GetFirstOpenNamedFileSource(), -1);

    ASSERT_TRUE(GetSourceProcessor(3)->OpenVideoFile(written.behaviourFile.string()));
    ASSERT_TRUE(GetSourceProcessor(5)->OpenVideoFile(written.behaviourFile.string()));
    EXPECT_EQ(GetFirstOpenFileSource(), 3);
    EXPECT_EQ(GetLastOpenFileSource(), 5);
    EXPECT_EQ(GetFirstOpenNamedFileSource(), 3);
    EXPECT_EQ(GetFirstOpenFileSourceInRange(4), 3);
    EXPECT_EQ(GetFirstOpenFileSourceInRange(3), -1) << "view 3 lies beyond three sources";
    c.fileOn[3] = false;  // an open file of a view without its file flag does not count
    EXPECT_EQ(GetFirstOpenFileSource(), 5);
    GetSourceProcessor(5)->CloseVideoFile();
    EXPECT_EQ(GetLastOpenFileSource(), -1);

    EXPECT_EQ(GetFirstCameraSource(), -1);
    EXPECT_EQ(GetLastCameraSource(), -1);
    c.cameraOn[2] = c.cameraOn[4] = true;
    EXPECT_EQ(GetFirstCameraSource(), 2);
    EXPECT_EQ(GetLastCameraSource(), 4);
}

} // namespace
