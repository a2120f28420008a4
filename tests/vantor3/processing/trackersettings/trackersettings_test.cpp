// The processor's tracker and visualisation settings: ranges, the hand-off to the trackers, the
// speed window and the scale calibration.
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/core/norvlog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

class TrackerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int v = 0; v < kVisualizViewCount; ++v)
            g_VisualizStruct[v].SetDefaults();
    }
    QVX_SourceProcessor p{2, CVantorEdition()};
};

TEST_F(TrackerSettingsTest, SettersRefuseValuesOutsideTheirRanges)
{
    struct Case {
        const char* name;
        std::function<bool()> set;
        std::function<int()> get;
        int kept;
    };
    const Case cases[] = {
        {"background type 2", [&] { return p.SetObjectBackgroundType(2); }, [&] { return p.GetObjectBackgroundType(); }, 0},
        {"contour treatment 4", [&] { return p.SetContourTreatment(4); }, [&] { return p.GetContourTreatment(); }, 0},
        {"LED threshold 256", [&] { return p.SetLedThreshold(0, 256); }, [&] { return p.GetLedThreshold(0); }, 130},
        {"LED index 3", [&] { return p.SetLedActive(3, true); }, [&] { return p.CountActiveLeds(); }, 0},
        {"marker index 12", [&] { return p.SetMarkerActive(12, true); }, [&] { return p.CountActiveMarkers(); }, 0},
        {"marker hue 361", [&] { return p.SetMarkerHue(0, 361); }, [&] { return p.GetMarkerHue(0); }, 0},
        {"marker value -1", [&] { return p.SetMarkerValue(0, -1); }, [&] { return p.GetMarkerValue(0); }, 0},
        {"CG shape 5", [&] { return p.SetCGShape(5); }, [&] { return p.GetCGShape(); }, 0},
        {"track points 0", [&] { return p.SetTrackPointCount(0); }, [&] { return p.GetTrackPointCount(); }, 60},
        {"coordinate kind 2", [&] { return p.SetCoordinateFileKind(2); }, [&] { return p.GetCoordinateFileKind(); }, 0},
        {"send coords 4", [&] { return p.SetSendCoordsMode(4); }, [&] { return p.GetSendCoordsMode(); }, 0},
        {"calibration units 2", [&] { return p.SetCalibrationUnits(2); }, [&] { return p.GetCalibrationUnits(); }, 0},
        {"calibration type 3", [&] { return p.SetCalibrationType(3); }, [&] { return p.GetCalibrationType(); }, 0},
        {"speed window NaN", [&] { return p.SetSpeedWindow(std::nan("")); }, [&] { return int(p.GetSpeedWindow() * 10); }, 5},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.set()) << c.name;
        EXPECT_EQ(c.get(), c.kept) << c.name;
    }
    EXPECT_EQ(p.GetLedTargetColor(-1), QVX_Rgb{});
    EXPECT_EQ(p.GetMarkerMinArea(12), -1);
    p.SetNthFrameInterval(25);
    EXPECT_EQ(p.GetSyncPulseInterval(), 10);
    p.SetNthFrameInterval(-3);
    EXPECT_EQ(p.GetSyncPulseInterval(), 0);
}

// With pure colours on, as a new source starts, its LEDs are looked for in red, green and blue,
// also after a factory reset: a black target (no direction) matched no LED candidate, so an LED
// switched on other than by its tick in the Tracking pane was never found.
TEST_F(TrackerSettingsTest, ANewSourceLooksForItsLedsInThePureColours)
{
    auto expectPure = [&](const char* when) {
        ASSERT_TRUE(p.IsAutoLedColors()) << when;
        const std::array<QVX_Rgb, 3> pure{QVX_Rgb{255, 0, 0}, QVX_Rgb{0, 255, 0}, QVX_Rgb{0, 0, 255}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.GetLedTargetColor(i), pure[static_cast<std::size_t>(i)]) << when << ", LED " << i;
            const QVX_LED& led = p.GetAnimal().leds[static_cast<std::size_t>(i)];
            EXPECT_FLOAT_EQ(led.targetUnit[static_cast<std::size_t>(i)], 1.0f) << when << ", LED " << i;
        }
    };
    expectPure("new");
    p.SetLedTargetColor(1, 10, 20, 30);
    p.UpdateLedColorVectors();
    p.ResetTrackerSettingsToDefaults();
    expectPure("after the reset");
}

TEST_F(TrackerSettingsTest, TrackersTakeTheSettingsAndObjectsTheirAreas)
{
    p.SetContourTreatment(2);
    p.SetBackgroundUse(1);
    p.SetMotionMeasureOn(true);
    p.SetAutoLedColors(false);
    p.SetLedDetailFilterUsed(true);
    p.SetLedMinArea(40);
    p.SetLedMaxArea(4000);
    p.SetMarkerDetailFilter(3);
    p.SetMarkerMinArea(5, 80);
    p.SetMultipleAnimals(true);
    QVX_ProcessorTrackers t;
    p.CopyTrackerSettingsTo(&t.body, &t.leds, &t.markers);
    EXPECT_EQ(t.body.contourTreatment, 2);
    EXPECT_EQ(t.body.useBackground, 1);
    EXPECT_EQ(t.body.motionMeasureOn, 1);
    EXPECT_EQ(t.leds.useAutoColors, 0);
    EXPECT_EQ(t.leds.detailFilter, 1);
    EXPECT_EQ(t.leds.singleAnimal, 0);
    EXPECT_EQ(t.markers.singleAnimal, 1);
    EXPECT_EQ(t.leds.connections, &p.GetLedConnections());
    EXPECT_EQ(t.markers.connections, &p.GetMarkerConnections());
    EXPECT_EQ(t.markers.detailFilterLevel, 3);
    // The half-size images hold a quarter of the pixels.
    EXPECT_EQ(p.GetAnimal().leds[2].Full().minArea, 40);
    EXPECT_EQ(p.GetAnimal().leds[2].blocks[1].maxArea, 1000);
    EXPECT_EQ(p.GetAnimal().markers[5].Full().minArea, 80);
    EXPECT_EQ(p.GetAnimal().markers[5].blocks[1].minArea, 20);
}

// A processor's objects draw in the colours its settings hold (the ones the Tracking pane shows),
// from the start and after a reset to defaults, never in the near-black of a bare object; the
// view's tracking-window colour reaches every object.
TEST_F(TrackerSettingsTest, TrackedObjectsStartWithTheColoursOfTheSettings)
{
    auto scalar = [](const QVX_Rgb& c) { return cv::Scalar(c.b ? c.b : 1, c.g ? c.g : 1, c.r ? c.r : 1, 0); };
    auto expectSettingsColours = [&](const char* when) {
        SCOPED_TRACE(when);
        const QVX_TrackObject& body = p.GetAnimal().body;
        EXPECT_EQ(body.cgScalar, scalar(p.GetBodyCGColor()));
        EXPECT_EQ(body.trackScalar, scalar(p.GetBodyTrackColor()));
        EXPECT_EQ(body.contourScalar, scalar(p.GetBodyContourColor()));
        EXPECT_EQ(body.fillScalar, scalar(p.GetBodyFillContourColor()));
        EXPECT_NE(body.cgScalar, cv::Scalar(1, 1, 1, 0));
        EXPECT_EQ(p.GetAnimal().leds[2].cgScalar, scalar(p.GetLedCGColor(2)));
        EXPECT_EQ(p.GetAnimal().markers[7].trackScalar, scalar(p.GetMarkerTrackColor(7)));
        EXPECT_EQ(body.windowScalar, scalar(p.GetTrackingWindowColor()));
    };
    expectSettingsColours("new processor");
    p.SetBodyCGColor(9, 9, 9);
    p.SetLedCGColor(2, 9, 9, 9);
    p.ResetTrackerSettingsToDefaults();
    expectSettingsColours("after the reset");
    p.SetTrackingWindowColor(10, 20, 30);
    EXPECT_EQ(p.GetAnimal().body.windowScalar, cv::Scalar(30, 20, 10, 0));
    EXPECT_EQ(p.GetAnimal().markers[11].windowScalar, cv::Scalar(30, 20, 10, 0));
}

TEST_F(TrackerSettingsTest, ColoursReachTheTrackedObjectsAndTheViewsDrawing)
{
    p.SetLedTrackColor(1, 0, 128, 255);
    EXPECT_EQ(p.GetLedTrackColor(1), (QVX_Rgb{0, 128, 255}));
    // The drawing form keeps black for erasing: a 0 byte is drawn as 1.
    EXPECT_EQ(p.GetAnimal().leds[1].trackScalar, cv::Scalar(255, 128, 1, 0));
    p.SetTrackingWindowColor(10, 20, 30);
    EXPECT_EQ(g_VisualizStruct[2].trackingWindowColor[0], 30);
    EXPECT_EQ(p.GetTrackingWindowColor(), (QVX_Rgb{10, 20, 30}));
    EXPECT_EQ(g_VisualizStruct[1].trackingWindowColor[0], 0);  // another view keeps its own
    QVX_SourceProcessor::SetTrackTransparencyOfAllViews(0.3f);
    EXPECT_FLOAT_EQ(g_VisualizStruct[7].trackTransparency, 0.3f);
    EXPECT_FLOAT_EQ(p.GetTrackTransparency(), 0.3f);
    p.SetLedTargetColor(0, 0, 0, 0);
    p.UpdateLedColorVectors();
    EXPECT_EQ(p.GetAnimal().leds[0].targetUnit, (std::array<float, 3>{0, 0, 0}));  // no direction, no NaN
}

TEST_F(TrackerSettingsTest, SpeedWindowBecomesFramesAtTheWorkingRate)
{
    ASSERT_TRUE(p.SetFrameRate(30));
    ASSERT_TRUE(p.SetSpeedWindow(0.5));
    EXPECT_EQ(p.GetAnimal().leds[0].speedWindow, 15);
    EXPECT_EQ(p.GetAnimal().body.speedWindow, 15);
    ASSERT_TRUE(p.SetSpeedWindow(0.01));
    EXPECT_EQ(p.GetAnimal().markers[11].speedWindow, 2);
    // 0 asks for instant speeds: one frame period, the two-frame window, not the previous one.
    ASSERT_TRUE(p.SetSpeedWindow(0.5));
    ASSERT_TRUE(p.SetSpeedWindow(0.0));
    EXPECT_NEAR(p.GetSpeedWindow(), 1.0 / 30.0, 1e-12);
    EXPECT_EQ(p.GetAnimal().body.speedWindow, 2);
}

// Each axis has its own factor: two bars count only their own axis' extent, one bar its
// whole length in whole pixels. A change of units keeps the bars' real lengths; a frame of
// another size moves the bars' ends and keeps their real lengths, so the factors follow.
TEST_F(TrackerSettingsTest, ScaleFactorsPerAxisUnitsAndFrameSize)
{
    p.SetCalibrationType(1);
    p.SetHorizontalBarEnds(10, 50, 210, 80);  // the y difference does not count
    p.SetHorizontalBarLength(10.0);
    p.SetVerticalBarEnds(300, 20, 330, 420);
    p.SetVerticalBarLength(100.0);
    EXPECT_DOUBLE_EQ(p.GetUnitsPerPixelX(), 0.05);
    EXPECT_DOUBLE_EQ(p.GetUnitsPerPixelY(), 0.25);
    EXPECT_DOUBLE_EQ(p.GetMeanUnitsPerPixel(), 0.15);

    p.SetCalibrationType(0);
    p.SetOneBarEnds(0, 0, 10, 10);  // 14.14 pixels count as 14
    p.SetOneBarLength(7.0);
    EXPECT_DOUBLE_EQ(p.GetUnitsPerPixelX(), 0.5);
    EXPECT_DOUBLE_EQ(p.GetUnitsPerPixelY(), 0.5);

    ASSERT_TRUE(p.SetCalibrationUnits(1));
    EXPECT_DOUBLE_EQ(p.GetOneBarLength(), 7.0 / 2.54);
    EXPECT_DOUBLE_EQ(p.GetVerticalBarLength(), 100.0 / 2.54);
    ASSERT_TRUE(p.SetCalibrationUnits(1));  // the same unit converts nothing
    EXPECT_DOUBLE_EQ(p.GetOneBarLength(), 7.0 / 2.54);
    ASSERT_TRUE(p.SetCalibrationUnits(0));
    EXPECT_NEAR(p.GetOneBarLength(), 7.0, 1e-12);

    // Settings of a 320 x 240 frame on a 640 x 480 one.
    p.SetCalibrationType(1);
    p.RescaleScene(640, 480, 320, 240);
    EXPECT_EQ(p.GetHorizontalBarEnds(), (std::array<int, 4>{20, 100, 420, 160}));
    EXPECT_EQ(p.GetVerticalBarEnds(), (std::array<int, 4>{600, 40, 660, 840}));
    EXPECT_NEAR(p.GetHorizontalBarLength(), 10.0, 1e-12);
    EXPECT_NEAR(p.GetUnitsPerPixelX(), 0.025, 1e-12);
    EXPECT_NEAR(p.GetUnitsPerPixelY(), 0.125, 1e-12);
}

// A source nobody calibrated has the quarter-position bars of its frame, 100 units each: on
// 640 x 480 (and on 641 x 481, by integer division) the bars run from (160, 240) to (480, 240)
// and from (320, 120) to (320, 360), 0.3125 units per pixel. The factory defaults bring them
// back for the frame size the source has then.
TEST_F(TrackerSettingsTest, DefaultCalibrationBarsSitAtTheQuarterPositionsOfTheFrame)
{
    struct Case {
        int width, height;
        std::array<int, 4> one, vertical;
    };
    const Case cases[] = {
        {640, 480, {160, 240, 480, 240}, {320, 120, 320, 360}},
        {641, 481, {160, 240, 480, 240}, {320, 120, 320, 360}},
        {800, 600, {200, 300, 600, 300}, {400, 150, 400, 450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const SessionScaleCalibration d = QVX_SourceProcessor::DefaultScaleCalibration(c.width, c.height);
        EXPECT_EQ(d.used, 0);
        EXPECT_EQ(d.units, 0);
        EXPECT_EQ(d.type, 0);
        EXPECT_EQ(d.barColor, QVX_MakeColorRef(0, 255, 0));
        EXPECT_EQ(d.oneBarEnds, c.one);
        EXPECT_EQ(d.horizBarEnds, c.one);
        EXPECT_EQ(d.vertBarEnds, c.vertical);
        EXPECT_EQ(d.oneBarLength, 100.0);
        EXPECT_EQ(d.horizBarLength, 100.0);
        EXPECT_EQ(d.vertBarLength, 100.0);
    }

    // A new source and the factory defaults, on the source's own frame.
    EXPECT_EQ(p.GetScaleCalibration(), QVX_SourceProcessor::DefaultScaleCalibration(640, 480));
    EXPECT_DOUBLE_EQ(p.GetUnitsPerPixelX(), 0.3125);
    EXPECT_DOUBLE_EQ(p.GetUnitsPerPixelY(), 0.3125);
    // Bars nobody placed follow a new frame size; placed bars stay where the user put them.
    p.SetFrameGeometry(800, 600);
    EXPECT_EQ(p.GetScaleCalibration(), QVX_SourceProcessor::DefaultScaleCalibration(800, 600));
    p.SetScaleCalibrationUsed(true);
    p.SetOneBarEnds(1, 2, 3, 4);
    p.SetCalibrationType(1);
    p.SetFrameGeometry(640, 480);
    EXPECT_EQ(p.GetOneBarEnds(), (std::array<int, 4>{1, 2, 3, 4}));
    p.SetFrameGeometry(800, 600);
    p.ResetTrackerSettingsToDefaults();
    EXPECT_EQ(p.GetScaleCalibration(), QVX_SourceProcessor::DefaultScaleCalibration(800, 600));
}

// The log lines written while it exists.
class LoggedLines : public NorvLogSubscriber {
public:
    LoggedLines() { TheNorvLog().AddSubscriber(this); }
    ~LoggedLines() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.emplace_back(message);
    }
    int CountContaining(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const std::string& l : lines_)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A bar whose ends give no length in pixels measures nothing: its factor is infinite (never a
// silent 1.0 that passes pixels off as units), the log names the bar once until it has a
// length again, and an axis without movement still adds no distance.
TEST_F(TrackerSettingsTest, BarWithoutLengthGivesAnInfiniteFactorAndIsReportedOnce)
{
    LoggedLines log;
    const std::string line = "View 3: the single calibration bar has no length";
    p.SetCalibrationType(0);
    p.SetScaleCalibrationUsed(true);
    p.SetOneBarLength(10.0);
    ASSERT_TRUE(p.SetOneBarEnds(7, 7, 7, 7));
    EXPECT_TRUE(std::isinf(p.GetUnitsPerPixelX()));
    EXPECT_TRUE(std::isinf(p.GetUnitsPerPixelY()));
    EXPECT_EQ(p.ScaledDistance(0.0, 0.0), 0.0);
    EXPECT_TRUE(std::isinf(p.ScaledDistance(1.0, 0.0)));
    ASSERT_TRUE(p.SetOneBarEnds(7, 7, 7, 7));  // still without length: no second line
    EXPECT_EQ(log.CountContaining(line), 1);
    ASSERT_TRUE(p.SetOneBarEnds(0, 0, 20, 0));
    EXPECT_DOUBLE_EQ(p.GetUnitsPerPixelX(), 0.5);
    ASSERT_TRUE(p.SetOneBarEnds(0, 0, 0, 0));  // without length again: reported again
    EXPECT_EQ(log.CountContaining(line), 2);

    // Two bars: each axis counts only its own extent; the vertical bar lying flat has none.
    p.SetHorizontalBarEnds(0, 0, 50, 0);
    p.SetHorizontalBarLength(5.0);
    p.SetVerticalBarEnds(10, 30, 90, 30);
    p.SetVerticalBarLength(5.0);
    ASSERT_TRUE(p.SetCalibrationType(1));
    EXPECT_DOUBLE_EQ(p.GetUnitsPerPixelX(), 0.1);
    EXPECT_TRUE(std::isinf(p.GetUnitsPerPixelY()));
    EXPECT_EQ(log.CountContaining("View 3: the vertical calibration bar has no length"), 1);
    // A settings load that brings such a bar is reported as well, and a rescale that shrinks
    // a bar to nothing.
    SessionScaleCalibration c = p.GetScaleCalibration();
    c.vertBarEnds = {10, 30, 10, 80};
    p.SetScaleCalibration(c);
    c.horizBarEnds = {0, 0, 1, 0};
    p.SetScaleCalibration(c);
    p.RescaleScene(320, 240, 640, 480);
    EXPECT_TRUE(std::isinf(p.GetUnitsPerPixelX()));
    EXPECT_EQ(log.CountContaining("View 3: the horizontal calibration bar has no length"), 1);
}

TEST_F(TrackerSettingsTest, MeanUnitsPerPixelOfEachCalibrationType)
{
    p.SetOneBarEnds(0, 0, 30, 40);  // 50 pixels
    p.SetOneBarLength(25.0);
    p.SetHorizontalBarEnds(0, 0, 100, 0);
    p.SetHorizontalBarLength(10.0);
    p.SetVerticalBarEnds(0, 0, 0, 100);
    p.SetVerticalBarLength(30.0);
    struct Case {
        int type;
        double expected;
    };
    for (const Case c : {Case{0, 0.5}, Case{1, 0.2}, Case{2, 1.0}}) {
        p.SetCalibrationType(c.type);
        EXPECT_DOUBLE_EQ(p.GetMeanUnitsPerPixel(), c.expected) << c.type;
    }
    p.SetCalibrationType(0);
    p.SetOneBarEnds(5, 5, 5, 5);  // a bar without length: the factor shows it, never 1.0
    EXPECT_TRUE(std::isinf(p.GetMeanUnitsPerPixel()));

    p.AddEvent();
    p.SetEventTarget(0, QVX_EventSpeed);
    p.SetEventThreshold(0, 8.0);
    p.AddEvent();  // a zone event keeps its scaled threshold
    p.SetOneBarEnds(0, 0, 30, 40);
    p.SetScaleCalibrationUsed(true);
    p.UpdateScaledSpeedThresholds();
    // 8 px/s at 0.5 units per pixel: 4 units per second.
    EXPECT_DOUBLE_EQ(p.GetEventScaledSpeedThreshold(0), 4.0);
    EXPECT_DOUBLE_EQ(p.GetEventScaledSpeedThreshold(1), 0.0);
    p.SetScaleCalibrationUsed(false);
    p.UpdateScaledSpeedThresholds();
    EXPECT_DOUBLE_EQ(p.GetEventScaledSpeedThreshold(0), 8.0);
    EXPECT_FALSE(p.SetEventScaledSpeedThreshold(5, 1.0));
}

TEST_F(TrackerSettingsTest, StoredCameraSettingsAreKeptUntilCleared)
{
    QVX_StoredCameraSettings s;
    EXPECT_FALSE(p.GetStoredCameraSettings(s));
    s.gain = 9;
    p.SetStoredCameraSettings(s);
    QVX_StoredCameraSettings back;
    ASSERT_TRUE(p.GetStoredCameraSettings(back));
    EXPECT_EQ(back, s);
    p.ClearStoredCameraSettings();
    EXPECT_FALSE(p.HasStoredCameraSettings());
}

}  // namespace
