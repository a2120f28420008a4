// The Source pane's rules without a window.
#include <gtest/gtest.h>

#include "vantor3/panes/propsource/sourcepanerules.h"

using namespace propsource;

namespace {

CVantorEdition Ed(const char* letters) { return *CVantorEdition::Parse(letters); }

SourceSlotFacts Slot(bool behavioural, bool photometry, int type, bool known, bool virtualG3 = false)
{
    SourceSlotFacts f;
    f.sourceExists = behavioural || photometry || type >= 0;
    f.behavioural = behavioural;
    f.photometry = photometry;
    f.sourceType = type;
    f.knownCamera = known;
    f.virtualGrasshopper3 = virtualG3;
    return f;
}

using C = SourcePaneCategory;

} // namespace

TEST(SourcePaneRules, CategoriesPerEditionAndSlot)
{
    struct Case {
        const char* edition;
        SourceSlotFacts slot;
        std::vector<C> expected;
    } cases[] = {
        // Three wavelengths: behaviour camera, fiber camera, split-channel view, no source.
        {"BCL", Slot(true, false, 1, true), {C::Camera, C::File, C::PhotometryDvr, C::Calibration}},
        {"BCL", Slot(false, true, 1, true), {C::PhotometryDevice, C::PhotometryFile, C::PhotometryDvr}},
        {"BCL", Slot(false, true, 1, false, true), {C::PhotometryDevice, C::PhotometryFile, C::PhotometryDvr}},
        {"BCL", Slot(false, false, -1, false), {}},
        // Trigger-box photometry: sync outputs only for a behavioural camera source.
        {"BCK", Slot(true, false, 1, true), {C::Camera, C::File, C::SyncOutputs, C::PhotometryDvr, C::Calibration}},
        {"BCK", Slot(true, false, 0, false), {C::File, C::PhotometryDvr, C::Calibration}},
        // Recording-system editions run their own behaviour cameras: a known camera has its
        // camera rows, a slot without one none; Orbin-linked: camera category.
        {"BD", Slot(true, false, 1, true), {C::Camera, C::File, C::RecorderDvr, C::Calibration}},
        {"BD", Slot(true, false, 0, false), {C::File, C::RecorderDvr, C::Calibration}},
        {"BCF", Slot(true, false, 1, true), {C::Camera, C::File}},
        {"BE", Slot(true, false, 1, true), {C::Camera, C::File, C::RecorderDvr, C::Calibration}},
        // The plain video-tracking edition.
        {"B", Slot(true, false, 1, true), {C::File}},
        // The 3D edition runs its own cameras: a known camera has its camera rows, a slot
        // without one only its file.
        {"BCG", Slot(true, false, 1, true), {C::Camera, C::File}},
        {"BCG", Slot(true, false, 0, false), {C::File}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanSourcePaneCategories(Ed(c.edition), c.slot), c.expected) << c.edition;
}

TEST(SourcePaneRules, LedLimitsAndDescriptions)
{
    EXPECT_EQ(LedCurrentDescription("410", DefaultDeviceMaxCurrent(1)),
              "Amplitude of current for 410nm LED (range: 0 - 1000 mA)");
    EXPECT_EQ(LedCurrentDescription("410", DefaultFileMaxCurrent(1)),
              "Amplitude of current for 410nm LED (range: 0 - 500 mA)");
    EXPECT_DOUBLE_EQ(DefaultFileCurrent(0), 150.0);
    EXPECT_DOUBLE_EQ(DefaultFileCurrent(2), 250.0);
    EXPECT_DOUBLE_EQ(ClampLedCurrent(1234.0, 300.0), 300.0);
    EXPECT_DOUBLE_EQ(ClampLedCurrent(-5.0, 300.0), 0.0);
    EXPECT_FLOAT_EQ(ClampLedTime(0.0), 0.1f);
    EXPECT_FLOAT_EQ(ClampLedTime(20000.0), 9999.9f);
}

TEST(SourcePaneRules, LeadingNumberReadsDecimalTextInTheCLocale)
{
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5}, {"12.5mA", 12.5}, {"  3", 3.0}, {"+4.25", 4.25}, {"-2", -2.0},
        {"abc", 0.0},   {"", 0.0},        {"1e3", 1000.0}, {"12,5", 12.0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(text), value) << text;
    EXPECT_EQ(FormatNumber("%.1f", 250.0), "250.0");
    EXPECT_EQ(FormatNumber("%.5f cm/pixel", 0.125), "0.12500 cm/pixel");
}

TEST(SourcePaneRules, BarPickRadiusAndNearLine)
{
    const BarEnds bar{100, 100, 200, 100};
    EXPECT_EQ(PickBarPart(104, 96, bar), BarPart::First);
    EXPECT_EQ(PickBarPart(105, 100, bar), BarPart::Whole); // on the line, 5 px from the end
    EXPECT_EQ(PickBarPart(95, 100, bar), BarPart::None);   // 5 px before the end, off the bar
    EXPECT_EQ(PickBarPart(196, 104, bar), BarPart::Second);
    EXPECT_EQ(PickBarPart(150, 104, bar), BarPart::Whole);
    EXPECT_EQ(PickBarPart(150, 110, bar), BarPart::None); // 10 px beside the bar
    EXPECT_EQ(PickBarPart(150, 90, bar), BarPart::None);
    EXPECT_FALSE(IsNearBarLine(250, 100, bar)); // beyond the second end
    EXPECT_EQ(BarPixelLength(BarEnds{0, 0, 3, 4}), 5);
}

TEST(SourcePaneRules, BarDragsKeepTheBarInsideTheFrame)
{
    // The whole bar dragged towards the right edge stops when its right end reaches it; the
    // bar keeps its length and direction.
    const BarEnds bar{500, 100, 600, 150};
    const BarEnds moved = DragBar(bar, BarKind::One, BarPart::Whole, 700, 160, 550, 125, 640, 480);
    EXPECT_EQ(moved, (BarEnds{539, 135, 639, 185}));
    // An end of the horizontal bar moves only in x, of the vertical bar only in y.
    EXPECT_EQ(DragBar(bar, BarKind::Horizontal, BarPart::First, 10, 20, 0, 0, 640, 480), (BarEnds{10, 100, 600, 150}));
    EXPECT_EQ(DragBar(bar, BarKind::Vertical, BarPart::Second, 10, 20, 0, 0, 640, 480), (BarEnds{500, 100, 600, 20}));
    EXPECT_EQ(DragBar(bar, BarKind::One, BarPart::None, 10, 20, 0, 0, 640, 480), bar);
}

TEST(SourcePaneRules, ClientToFramePoint_view_smaller_than_frame_divides_by_no_zoom)
{
    // A 320 x 240 view of a 640 x 480 frame has an integer zoom of 0: the mapping goes through
    // the video rectangle instead.
    int x = -1, y = -1;
    ASSERT_TRUE(ClientToFramePoint(VideoRect{10, 20, 320, 240}, 640, 480, 170, 140, &x, &y));
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    ASSERT_TRUE(ClientToFramePoint(VideoRect{10, 20, 320, 240}, 640, 480, 5000, -5, &x, &y));
    EXPECT_EQ(x, 638);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(ClientToFramePoint(VideoRect{0, 0, 0, 240}, 640, 480, 5, 5, &x, &y));
}

TEST(SourcePaneRules, FileChecksAgainstTheOtherOpenFiles)
{
    auto file = [](int view, bool own, double fps, int w, int h, const char* path) {
        VideoFileFacts f;
        f.view = view;
        f.loaded = true;
        f.systemGenerated = own;
        f.frameRate = fps;
        f.width = w;
        f.height = h;
        f.path = path;
        return f;
    };
    const VideoFileFacts own = file(0, true, 30, 640, 480, "/d/a.avi");
    const VideoFileFacts foreign = file(1, false, 30, 640, 480, "/d/b.avi");
    // An own recording beside a foreign file: C814, and checking stops there.
    EXPECT_EQ(CheckFileAgainstOpenFiles(file(2, true, 25, 650, 480, "/d/a.avi"), {foreign}), FileCheck::MixedOwnWithForeign);
    EXPECT_EQ(CheckFileAgainstOpenFiles(file(2, false, 30, 640, 480, "/d/c.avi"), {own}), FileCheck::MixedForeignWithOwn);
    EXPECT_EQ(CheckFileAgainstOpenFiles(file(2, true, 25, 640, 480, "/d/c.avi"), {own}), FileCheck::DifferentFrameRate);
    EXPECT_EQ(CheckFileAgainstOpenFiles(file(2, true, 30, 640, 480, "/d/a.avi"), {own}), FileCheck::SameFileTwice);
    EXPECT_EQ(CheckFileAgainstOpenFiles(file(2, true, 30, 800, 600, "/d/c.avi"), {own}), FileCheck::DifferentResolution);
    // A foreign 650-pixel-wide file is refused with no other file open.
    EXPECT_EQ(CheckFileAgainstOpenFiles(file(2, false, 30, 650, 480, "/d/c.avi"), {}), FileCheck::WidthNotMultipleOf16);
    EXPECT_EQ(CheckFileAgainstOpenFiles(file(2, true, 30, 640, 480, "/d/c.avi"), {own}), FileCheck::Accepted);
    EXPECT_EQ(FileCheckTitle(FileCheck::MixedOwnWithForeign), "TaviscanVantor");
    EXPECT_EQ(FileCheckMessage(FileCheck::SameFileTwice), "C957 Can not open the same file twice.");
}

TEST(SourcePaneRules, FileChecksAgainstTheExperiment)
{
    VideoFileFacts f;
    f.width = 640;
    f.height = 480;
    f.frameRate = 25;
    ExperimentFrameFacts x;
    x.hasRecordedSessions = true;
    x.width = 640;
    x.height = 480;
    x.frameRate = 30;
    EXPECT_EQ(CheckFileAgainstExperimentFrame(f, x), ExperimentFileCheck::FrameRateDiffers);
    EXPECT_NE(FormatC803Message(25, 30).find("(25 fps) doesn't match frame rate for the selected experiment (30 fps)"),
              std::string::npos);
    x.width = 800;
    EXPECT_EQ(CheckFileAgainstExperimentFrame(f, x), ExperimentFileCheck::FrameSizeDiffers);
    ExperimentFrameFacts empty;
    empty.hasNoSessions = true;
    empty.checksBackground = true;
    empty.backgroundWidth = 800;
    empty.backgroundHeight = 600;
    EXPECT_EQ(CheckFileAgainstExperimentFrame(f, empty), ExperimentFileCheck::BackgroundSizeDiffers);
    empty.checksBackground = false;
    EXPECT_EQ(CheckFileAgainstExperimentFrame(f, empty), ExperimentFileCheck::Accepted);
}
