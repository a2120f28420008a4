// The plausibility checks: each kind of value at and beyond its bounds.
#include "vantor3/core/plausible.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// NaN compares false with every number, so a test written as "below the minimum or above the
// maximum" would let it through. It therefore appears among the refused values.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PlausibleTest, CoordinatesPointsAndShapes)
{
    struct Case {
        double v;
        bool ok;
    };
    // The bound itself is accepted with either sign; 1.0e6 + 1 is the first refused value in the
    // table.
    for (const Case& c : {Case{0.0, true}, Case{-320.5, true}, Case{1.0e6, true}, Case{-1.0e6, true},
                          Case{1.0e6 + 1, false}, Case{1.0e38, false}, Case{kNan, false}, Case{kInf, false},
                          Case{-kInf, false}}) {
        EXPECT_EQ(plausible::Coordinate(c.v), c.ok) << c.v;
        // The value goes through one argument at a time while the others stay plausible, so it
        // alone decides each answer.
        EXPECT_EQ(plausible::Point(c.v, 10.0), c.ok) << c.v;
        EXPECT_EQ(plausible::Point(10.0, c.v), c.ok) << c.v;
        EXPECT_EQ(plausible::Shape(320, 240, 200, 200, c.v), c.ok) << c.v;
        EXPECT_EQ(plausible::BarEnds(0, 0, c.v, 5), c.ok) << c.v;
    }
    // Bar ends of any int pair whose difference would overflow int are refused.
    EXPECT_FALSE(plausible::BarEnds(INT_MAX, 0, INT_MIN, 0));
}

TEST(PlausibleTest, MatricesIndicesSizesAndRates)
{
    const std::vector<double> good{1, 0, 320, 0, 1, 240, 0, 0, 1};
    // A single bad element must refuse the whole matrix, wherever it is: here a NaN in the middle
    // and an infinity at the end.
    std::vector<double> nan = good, inf = good;
    nan[4] = kNan;
    inf[8] = -kInf;
    EXPECT_TRUE(plausible::FiniteMatrix(good));
    EXPECT_FALSE(plausible::FiniteMatrix(nan));
    EXPECT_FALSE(plausible::FiniteMatrix(inf));
    const std::vector<float> f{1.0f, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_FALSE(plausible::FiniteMatrix(f));

    // With a count the valid range is 0 to count - 1, so index 1 of 1 is refused.
    EXPECT_TRUE(plausible::Index(0, 1));
    EXPECT_FALSE(plausible::Index(1, 1));
    EXPECT_FALSE(plausible::Index(-1, 5));
    EXPECT_TRUE(plausible::Index(plausible::kMaxIndex));
    // The LL suffix makes this a 64-bit addition, which cannot overflow int.
    EXPECT_FALSE(plausible::Index(plausible::kMaxIndex + 1LL));
    EXPECT_FALSE(plausible::Index(INT_MAX));  // its "+ 1" would overflow
    // The index is below its count here, so the refusal shows that kMaxIndex limits the
    // two-argument form as well.
    EXPECT_FALSE(plausible::Index(2'000'000'000LL, LLONG_MAX));

    struct Size {
        long long w, h;
        bool ok;
    };
    // Both sides must lie in 16..16384, and each is judged by itself: 15 x 480 fails as 640 x 15
    // does.
    for (const Size& s : {Size{640, 480, true}, Size{320, 240, true}, Size{16, 16, true}, Size{1, 1, false}, Size{15, 480, false}, Size{640, 15, false}, Size{16384, 16384, true},
                          Size{0, 0, false}, Size{-320, -240, false}, Size{2'000'000'000, 2'000'000'000, false},
                          Size{16385, 480, false}, Size{640, 0, false}})
        EXPECT_EQ(plausible::FrameSize(s.w, s.h), s.ok) << s.w << " x " << s.h;

    for (const double fps : {1.0, 15.0, 30.0, 60.0, 1000.0})
        EXPECT_TRUE(plausible::FrameRate(fps)) << fps;
    for (const double fps : {0.0, -30.0, 1001.0, 2.0e9, kNan, kInf})
        EXPECT_FALSE(plausible::FrameRate(fps)) << fps;
}

TEST(PlausibleTest, SceneFitsFramesUpToEightTimesLargerOrSmaller)
{
    struct Case {
        long long sw, sh, w, h;
        bool fits;
    };
    // For a 640 x 480 frame the smallest scene is 80 x 60 and the largest 5120 x 3840. A width of
    // 79 fails although its height fits, and a frame height of 3841 is just over 8 * 480.
    for (const Case& c : {Case{640, 480, 640, 480, true}, Case{640, 480, 1280, 960, true}, Case{1280, 720, 640, 480, true},
                          Case{80, 60, 640, 480, true}, Case{5120, 3840, 640, 480, true},
                          Case{16, 16, 640, 480, false}, Case{79, 480, 640, 480, false}, Case{640, 480, 640, 3841, false},
                          Case{0, 0, 640, 480, false}, Case{640, 480, 0, 0, false}})
        EXPECT_EQ(plausible::SceneFits(c.sw, c.sh, c.w, c.h), c.fits) << c.sw << " x " << c.sh << " on " << c.w << " x " << c.h;
}

TEST(PlausibleTest, CoordinateIntsStayDefined)
{
    // Casting a double that does not fit in int is undefined behaviour. Values are therefore held
    // within 1000000 either side of zero before the cast, and NaN becomes 0.
    EXPECT_EQ(plausible::ToCoordinateInt(12.9), 12);
    EXPECT_EQ(plausible::ToCoordinateInt(-12.9), -12);  // toward zero, as a cast
    EXPECT_EQ(plausible::ToCoordinateInt(1.0e38), 1000000);
    EXPECT_EQ(plausible::ToCoordinateInt(-kInf), -1000000);
    EXPECT_EQ(plausible::ToCoordinateInt(kNan), 0);
}

}  // namespace
