// Visualisation settings: defaults, the colour accessors and the logarithmic point size.
#include <gtest/gtest.h>

#include "vantor3/processing/vissettings.h"

namespace {

// Holds the one list of default values, so a new object and one put back by SetDefaults are held
// to the same numbers. The checks are EXPECT, so one run reports every field that differs instead
// of stopping at the first.
void ExpectDefaults(const QVX_VisualizStruct& v)
{
    EXPECT_EQ(v.showTrackingWindow, 1);
    EXPECT_EQ(v.showWholeTrack, 1);
    EXPECT_EQ(v.trackPointsInUse, 60);
    EXPECT_EQ(v.trackPointCount, 60);
    EXPECT_EQ(v.cgSize, 10);
    EXPECT_EQ(v.cgShape, 0);
    EXPECT_EQ(v.connectionThickness, 2);
    // The blue part is 1, not 0, in line with the setter, which stores a zero component as 1. The
    // tracking window colour has no such rule and keeps its 0.
    EXPECT_EQ(v.fillAllColor, (std::array<std::uint8_t, 4>{255, 255, 1, 255}));
    EXPECT_EQ(v.trackingWindowColor, (std::array<std::uint8_t, 4>{0, 255, 255, 255}));
    EXPECT_EQ(v.trackingWindowScalar, cv::Scalar(0, 255, 255, 0));
    EXPECT_EQ(v.shapeHandleOutlineColor, 0xFF005A00u);
    EXPECT_EQ(v.maskRegionWord, 0xFFFFFFFFu);
    EXPECT_EQ(v.maskRegionByte, 255);
    EXPECT_FLOAT_EQ(v.arenaTransparency, 0.5f);
}

} // namespace

TEST(VisualizStruct, DefaultsAfterConstructionAndReset)
{
    QVX_VisualizStruct v;
    ExpectDefaults(v);
    // These fields are moved off their defaults first; otherwise the second ExpectDefaults would
    // pass even if SetDefaults did nothing.
    v.showTrackingWindow = 0;
    v.trackPointCount = 5;
    v.cgShape = 3;
    v.SetFillAllColor(9, 9, 9);
    v.SetDefaults();
    ExpectDefaults(v);
    QVX_VisualizPhotoStruct p;
    EXPECT_EQ(p.computedAutoY, 1);
    EXPECT_FLOAT_EQ(p.computedYMin, -0.01f);
    EXPECT_FLOAT_EQ(p.rawYMax, 1.0f);
}

TEST(VisualizStruct, FillAllBlackIsStoredAsOnesButDrawnAsGiven)
{
    QVX_VisualizStruct v;
    v.SetFillAllColor(0, 0, 0);
    EXPECT_EQ(v.fillAllColor, (std::array<std::uint8_t, 4>{1, 1, 1, 255}));
    EXPECT_EQ(v.fillAllScalar, cv::Scalar(0, 0, 0, 0));
    // Only the zero component is raised: 10, 0, 30 is stored as 10, 1, 30. The getter reads the
    // stored bytes, so the caller gets back 1 for green.
    v.SetFillAllColor(10, 0, 30);
    std::uint8_t r = 0, g = 0, b = 0;
    v.GetFillAllColor(r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{10, 1, 30}));

    v.SetTrackingWindowColor(0, 0, 0);
    v.GetTrackingWindowColor(r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(v.trackingWindowColor[3], 255);
}

// Positions 1 to 20 run logarithmically from radius 0.001 to 0.1, and a radius maps to the nearest
// one. For 0.002: 19 x log(2) / log(100) + 1 = 3.86, so position 4. Radii outside the range take
// the end positions.
TEST(VisualizStruct3D, PointSizeTable)
{
    const struct {
        float radius;
        int position;
    } cases[] = {{0.0005f, 1}, {0.001f, 1}, {0.002f, 4}, {0.02f, 13}, {0.05f, 17}, {0.1f, 20}, {0.5f, 20}};
    QVX_VisualizStruct3D s;
    EXPECT_EQ(s.GetPointSize(), 13);  // the initial radius 0.02
    for (const auto& c : cases) {
        s.pointRadius = c.radius;
        EXPECT_EQ(s.GetPointSize(), c.position) << c.radius;
    }
    // Setting the position read from radius 0.02 does not bring 0.02 back: position 13 stands for
    // 0.001 x 100^(12/19) = 0.0183.
    s.SetPointSize(13);
    EXPECT_NEAR(s.pointRadius, 0.0183, 0.0001);
    for (int p = 1; p <= 20; ++p) {
        s.SetPointSize(p);
        EXPECT_EQ(s.GetPointSize(), p);
    }
    s.SetPointSize(1);
    EXPECT_NEAR(s.pointRadius, 0.001, 1e-7);
    s.SetPointSize(20);
    EXPECT_NEAR(s.pointRadius, 0.1, 1e-6);
}

TEST(LogSlider, EndsAndSteps)
{
    EXPECT_NEAR(LogSliderValue(0.001f, 0.1f, 20, 1), 0.001f, 1e-7);
    EXPECT_NEAR(LogSliderValue(0.001f, 0.1f, 20, 20), 0.1f, 1e-6);
    // The middle of three positions is the geometric mean: 1 x 100^(1/2) = 10, where a linear
    // slider would give 50.5.
    EXPECT_NEAR(LogSliderValue(1.0f, 100.0f, 3, 2), 10.0f, 1e-4);
    EXPECT_EQ(LogSliderValue(2.0f, 8.0f, 1, 1), 2.0f);  // one position: no division by zero
}
