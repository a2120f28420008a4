// The whole-body tracker's background image beside a settings file and in record 1036: the file
// written and read back, a hand-built file taken pixel for pixel, the refusals that leave the
// image as it was, and a loaded image that the tracker segments against.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "vantor3/formats/records.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 120;

// A processor of a behaviour view with its trackers, in whole-body mode.
struct Tracked {
    QVX_SourceProcessor p{0, CVantorEdition()};
    QVX_ProcessorTrackers trackers;
    Tracked()
    {
        p.SetTrackerHooks(&trackers);
        trackers.AttachTo(p);
        p.SetFrameGeometry(kW, kH);
        p.SetTrackingMode(1);
        p.SetAcquiring(true);
    }
    ~Tracked() { p.SetTrackerHooks(nullptr); }
    void Run(const cv::Mat& m, int times = 1)
    {
        QVX_FrameData f;
        f.data = m.data;
        f.width = kW;
        f.height = kH;
        f.bytesPerPixel = 4;
        f.stride = static_cast<int>(m.step);
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(p.ProcessFrame(f));
    }
    cv::Vec4b Background(int x, int y) const { return trackers.drawing.fullImages.background.at<cv::Vec4b>(y, x); }
};

cv::Mat Floor(int level) { return cv::Mat(kH, kW, CV_8UC4, cv::Scalar::all(level)); }

cv::Mat WithBody(int floor, int x, int y)
{
    cv::Mat m = Floor(floor);
    cv::circle(m, cv::Point(x, y), 12, cv::Scalar::all(200), cv::FILLED);
    return m;
}

// A file of the background form by hand: int32 width, int32 height (little-endian), pixels.
std::string HandBuilt(const std::filesystem::path& path, int32_t w, int32_t h, size_t pixelBytes)
{
    std::vector<uint8_t> bytes(8 + pixelBytes);
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    for (size_t i = 0; i < pixelBytes; ++i)
        bytes[8 + i] = static_cast<uint8_t>(i * 7 + i / 640);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

TEST(BackgroundImage, a_hand_built_file_is_taken_pixel_for_pixel_even_before_the_first_frame)
{
    norv::test::TempDir dir;
    const std::string path = HandBuilt(dir / "a1.ktbg", kW, kH, size_t{kW} * kH * 4);
    Tracked t;
    // No frame yet: the tracker keeps the image and its working images take it when made.
    ASSERT_TRUE(t.p.LoadBackgroundImageStrict(path));
    t.Run(Floor(90));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{37, 11}, std::pair{kW - 1, kH - 1}}) {
        const size_t at = (static_cast<size_t>(y) * kW + x) * 4;
        const cv::Vec4b px = t.Background(x, y);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(px[c], static_cast<uint8_t>((at + c) * 7 + (at + c) / 640)) << x << "," << y << " " << c;
    }
    // The half-size set takes every second pixel of every second row.
    EXPECT_EQ(t.trackers.drawing.halfImages.background.at<cv::Vec4b>(5, 18), t.Background(36, 10));

    // Written again, the file is the same bytes.
    t.p.SetTrackerSetUp(true);
    const std::string again = (dir / "b1.ktbg").string();
    ASSERT_TRUE(t.p.SaveBackgroundImage(again));
    auto slurp = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(slurp(again), slurp(path));
    EXPECT_FALSE(std::filesystem::exists(again + ".tmp"));
}

TEST(BackgroundImage, files_of_another_size_or_short_of_pixels_leave_the_image_as_it_was)
{
    norv::test::TempDir dir;
    Tracked t;
    t.p.RequestBackgroundImage();
    t.Run(Floor(60));
    ASSERT_TRUE(t.p.IsTrackerSetUp());
    struct Case {
        const char* what;
        int32_t w, h;
        size_t pixels;
    };
    const size_t full = size_t{kW} * kH * 4;
    for (const Case c : {Case{"wider", kW + 1, kH, full + kH * 4}, Case{"lower", kW, kH - 1, full - kW * 4},
                         Case{"short of pixels", kW, kH, full - 1}, Case{"no pixels", kW, kH, 0},
                         Case{"negative size", -kW, kH, full}}) {
        const std::string path = HandBuilt(dir / "bad.ktbg", c.w, c.h, c.pixels);
        EXPECT_FALSE(t.p.LoadBackgroundImageStrict(path)) << c.what;
        EXPECT_EQ(t.Background(10, 10), cv::Vec4b(60, 60, 60, 60)) << c.what;
    }
    EXPECT_FALSE(t.p.LoadBackgroundImageStrict((dir / "missing.ktbg").string()));
    std::ofstream(dir / "empty.ktbg").close();
    EXPECT_FALSE(t.p.LoadBackgroundImageStrict((dir / "empty.ktbg").string()));
}

TEST(BackgroundImage, nothing_is_written_without_an_image_or_where_the_file_cannot_go)
{
    norv::test::TempDir dir;
    Tracked t;
    const std::filesystem::path path = dir / "none1.ktbg";
    EXPECT_FALSE(t.p.SaveBackgroundImage(path.string())) << "not set up";
    EXPECT_FALSE(std::filesystem::exists(path));
    t.p.RequestBackgroundImage();
    t.Run(Floor(60));
    const std::filesystem::path nowhere = dir / "no such folder" / "a1.ktbg";
    EXPECT_FALSE(t.p.SaveBackgroundImage(nowhere.string()));
    EXPECT_FALSE(std::filesystem::exists(nowhere.string() + ".tmp"));
}

TEST(BackgroundImage, record_1036_round_trips_and_a_foreign_size_is_refused)
{
    Tracked a;
    a.p.RequestBackgroundImage();
    a.Run(WithBody(60, 40, 40));
    settings::Rec1036 r;
    ASSERT_TRUE(a.p.GetBackgroundRecord(r.header, r.pixels));
    EXPECT_EQ(r.header, (std::array<int32_t, 4>{kW, kH, 4, 1}));
    r.count = static_cast<int32_t>(r.pixels.size());
    settings::ByteWriter w;
    ASSERT_TRUE(r.Write(w));
    settings::Rec1036 back;
    settings::ByteReader rd(w.Bytes());
    ASSERT_TRUE(back.Read(rd));

    Tracked b;
    b.Run(Floor(0));
    ASSERT_TRUE(b.p.LoadBackgroundFromRecord(back.header, back.pixels));
    EXPECT_EQ(b.Background(40, 40), a.Background(40, 40));
    EXPECT_EQ(b.Background(100, 100), a.Background(100, 100));

    Tracked c;
    c.Run(Floor(0));
    std::array<int32_t, 4> other = back.header;
    other[0] = kW / 2;
    EXPECT_FALSE(c.p.LoadBackgroundFromRecord(other, back.pixels));
    std::vector<uint8_t> shorter(back.pixels.begin(), back.pixels.end() - 4);
    EXPECT_FALSE(c.p.LoadBackgroundFromRecord(back.header, shorter));
    EXPECT_EQ(c.Background(100, 100), cv::Vec4b(0, 0, 0, 0));
}

// The image saved beside one session's settings is what another processor tracks against: a
// body brighter than its dark floor, which a threshold alone would miss.
TEST(BackgroundImage, a_loaded_image_is_what_the_tracker_segments_against)
{
    SetParallelWorkerCount(2);
    norv::test::TempDir dir;
    const std::string path = (dir / "s1.ktbg").string();
    {
        Tracked a;
        a.p.RequestBackgroundImage();
        a.Run(Floor(60));
        ASSERT_TRUE(a.p.SaveBackgroundImage(path));
    }
    Tracked b;
    b.p.SetObjectBackgroundType(0);
    b.p.SetBodyThreshold(40);
    b.p.SetBodyMinArea(50);
    b.p.SetBodyMaxArea(20000);
    b.Run(Floor(130));  // working images made; their background is not the floor
    ASSERT_TRUE(b.p.LoadBackgroundImageStrict(path));
    b.p.SaveBodyTrackerImages();
    b.p.SetTrackerSetUp(true);
    b.p.SetBackgroundUse(1);
    b.Run(WithBody(60, 120, 80), 4);
    const QVX_WholeBody& body = b.p.GetAnimal().body;
    ASSERT_TRUE(body.found);
    EXPECT_NEAR(body.Full().x, 120.0f, 1.0f);
    EXPECT_NEAR(body.Full().y, 80.0f, 1.0f);
}

}  // namespace
