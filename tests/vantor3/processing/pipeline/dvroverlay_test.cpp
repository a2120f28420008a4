// The recorder's texts over the video as the processor composes them per frame: the time code
// formats and the font scale, the corners of the four locations with texts of one corner stacked,
// the Nth-frame mark on every Nth frame, the countdown in the middle, "filename" without a
// recorder's name, and the hooks left alone while nothing is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline_fakes.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using pipeline_test::FakeRecorder;
using pipeline_test::SourceStateTest;

TEST(OverlayTimecode, formats_scale_and_frame_number)
{
    const struct {
        double seconds;
        int format;
        int number;
        bool withNumber;
        const char* text;
    } cases[] = {
        {0.0, 1, 0, false, "00000.000000"},
        {12.5, 1, 42, true, "00012.500000 #42"},
        {3723.4567, 2, 0, false, "01:02:03.457"},
        {59.9996, 2, 7, true, "00:01:00.000 #7"},
        {100.0, 3, 0, false, "00100.000000"},   // an unknown format is format 1
        {-5.0, 2, 0, false, "00:00:00.000"},    // no negative times
        {0.0 / 0.0, 1, 0, false, "00000.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QVX_SourceProcessor::FormatOverlayTimecode(c.seconds, c.format, c.number, c.withNumber), c.text);
    }
    for (auto [width, scale] : {std::pair{320, 1}, {639, 1}, {640, 2}, {800, 2}, {1280, 4}})
        EXPECT_EQ(QVX_SourceProcessor::OverlayTextScale(width), scale) << width;
}

// Keeps what the processor hands over for the overlay.
class StampHooks : public QVX_TrackerHooks {
public:
    void SetOverlayTexts(QVX_SourceProcessor&, std::vector<QVX_OverlayStamp> s) override
    {
        stamps = std::move(s);
        ++given;
    }
    void PresentOverlayTexts(QVX_SourceProcessor&, const QVX_FrameData&) override { ++presented; }
    std::vector<QVX_OverlayStamp> stamps;
    int given = 0;
    int presented = 0;
};

class OverlayCompose : public SourceStateTest {
protected:
    void SetUp() override
    {
        SourceStateTest::SetUp();
        p_.SetTrackerHooks(&hooks_);
        frame_.data = pixels_.data();
        frame_.width = kW;
        frame_.height = kH;
        frame_.bytesPerPixel = 4;
        frame_.stride = kW * 4;
        frame_.fromCamera = true;
    }
    void TearDown() override
    {
        p_.SetTrackerHooks(nullptr);
        p_.SetRecorder(nullptr);
        SourceStateTest::TearDown();
    }
    const QVX_OverlayStamp* Find(const std::string& start) const
    {
        for (const QVX_OverlayStamp& s : hooks_.stamps)
            if (s.text.Text().rfind(start, 0) == 0)
                return &s;
        return nullptr;
    }
    static constexpr int kW = 640, kH = 480, kScale = 2, kMargin = 4;
    std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(kW * kH * 4, 0);
    QVX_FrameData frame_;
    StampHooks hooks_;
    QVX_SourceProcessor p_{0, CVantorEdition()};
};

TEST_F(OverlayCompose, each_location_is_its_corner_and_texts_of_one_corner_stack_away_from_it)
{
    ASSERT_TRUE(p_.ProcessFrame(frame_));
    EXPECT_EQ(hooks_.given, 0) << "nothing shown: the hooks are not bothered";
    EXPECT_EQ(hooks_.presented, 1);

    const int height = QVX_OverlayTextImage::HeightFor(kScale);
    const struct {
        int timecodeLocation, filenameLocation;
        int tx, ty, fx, fy;  // -1 for x: right-aligned (the text's width decides)
    } cases[] = {
        {1, 4, kMargin, kMargin, kMargin, kH - kMargin - height},
        {2, 3, -1, kMargin, -1, kH - kMargin - height},
        {3, 3, -1, kH - kMargin - height, -1, kH - kMargin - 2 * height - kScale},
        {4, 4, kMargin, kH - kMargin - height, kMargin, kH - kMargin - 2 * height - kScale},
        {1, 1, kMargin, kMargin, kMargin, kMargin + height + kScale},
        {0, 9, kMargin, kMargin, kMargin, kMargin + height + kScale},  // out of range: upper left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timecodeLocation) + "/" + std::to_string(c.filenameLocation));
        p_.SetTimecodeVisible(true);
        p_.SetTimecodeLocation(c.timecodeLocation);
        p_.SetTimecodeColor(200, 100, 50);
        p_.SetFilenameVisible(true);
        p_.SetFilenameLocation(c.filenameLocation);
        ASSERT_TRUE(p_.ProcessFrame(frame_));
        ASSERT_EQ(hooks_.stamps.size(), 2u);
        const QVX_OverlayStamp* t = Find("00000.000000");
        const QVX_OverlayStamp* f = Find("filename");
        ASSERT_TRUE(t && f);
        EXPECT_EQ(t->x, c.tx >= 0 ? c.tx : kW - kMargin - t->text.Width());
        EXPECT_EQ(t->y, c.ty);
        EXPECT_EQ(f->x, c.fx >= 0 ? c.fx : kW - kMargin - f->text.Width());
        EXPECT_EQ(f->y, c.fy);
        EXPECT_EQ(t->text.Height(), height);
        // The time code's ink is its colour (blue | green << 8 | red << 16).
        bool ink = false;
        for (std::uint32_t px : t->text.Pixels())
            ink = ink || px == 0x00C86432u;
        EXPECT_TRUE(ink);
    }
}

TEST_F(OverlayCompose, recording_time_frame_number_mark_and_countdown_follow_the_frames)
{
    FakeRecorder recorder;
    p_.SetRecorder(&recorder);
    p_.SetTimecodeVisible(true);
    p_.SetTimecodeFormat(2);
    p_.SetFrameNumberVisible(true);
    p_.SetNthFrameMarkVisible(true);
    p_.SetNthFrameInterval(3);
    p_.SetNthFrameLocation(3);
    ASSERT_TRUE(p_.ProcessFrame(frame_));
    EXPECT_NE(Find("00:00:00.000 #0"), nullptr) << "no recording: zero";

    recorder.started = true;
    std::vector<bool> marks;
    for (int k = 0; k < 6; ++k) {
        recorder.seconds = 3723.5 + k;
        ASSERT_TRUE(p_.ProcessFrame(frame_));
        // Counted from the frame the recording was first seen on.
        EXPECT_NE(Find("01:02:0" + std::to_string(3 + k) + ".500 #" + std::to_string(k + 1)), nullptr) << k;
        marks.push_back(Find(std::string(1, kOverlayBlockChar)) != nullptr);
    }
    // Frame numbers 1 to 6 (the source's second to seventh frames): every third frame is marked.
    EXPECT_EQ(marks, (std::vector<bool>{false, true, false, false, true, false}));

    p_.SetTimecodeVisible(false);
    p_.SetNthFrameMarkVisible(false);
    p_.SetCountdownShown(true);
    p_.SetCountdownValue(5);
    ASSERT_TRUE(p_.ProcessFrame(frame_));
    ASSERT_EQ(hooks_.stamps.size(), 1u);
    const QVX_OverlayStamp& c = hooks_.stamps[0];
    EXPECT_EQ(c.text.Text(), "5");
    EXPECT_EQ(c.text.Height(), QVX_OverlayTextImage::HeightFor(3 * kScale));
    EXPECT_EQ(c.x, (kW - c.text.Width()) / 2);
    EXPECT_EQ(c.y, (kH - c.text.Height()) / 2);

    // Switched off: one empty hand-over takes the texts away, then the hooks are left alone.
    p_.SetCountdownShown(false);
    const int given = hooks_.given;
    ASSERT_TRUE(p_.ProcessFrame(frame_));
    EXPECT_EQ(hooks_.given, given + 1);
    EXPECT_TRUE(hooks_.stamps.empty());
    ASSERT_TRUE(p_.ProcessFrame(frame_));
    EXPECT_EQ(hooks_.given, given + 1);
}

} // namespace
