/*
 * Checks the circle fit and the two straightness measures on synthetic points whose right answer
 * is known. The fit gets exact samples of circles, and the measures get a regular grid that is
 * left straight, disturbed at one corner or bent radially. Each test builds its own points, so the
 * order of the tests does not matter.
 */
#include "vantor3/devices/circlefit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Stored row by row: corner (r, c) is at r * columns + c, which the index arithmetic in the tests
// relies on.
std::vector<CalibPoint2f> Grid(int columns, int rows, float step, float x0, float y0)
{
    std::vector<CalibPoint2f> pts;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            pts.push_back({x0 + c * step, y0 + r * step});
    return pts;
}

} // namespace

TEST(FitCircleTaubin, RecoversKnownCircles)
{
    struct Case {
        double cx, cy, r, from, to;
        int n;
    } cases[] = {{10, -5, 3, 0, 6.283, 12}, {320, 240, 150, 0.2, 1.4, 7}, {-1000, 40, 2000, -0.05, 0.05, 4}};
    for (const Case& c : cases) {
        std::vector<double> x, y;
        for (int i = 0; i < c.n; ++i) {
            // Dividing by n - 1 puts samples on both end angles, so a case needs n of at least 2.
            const double a = c.from + (c.to - c.from) * i / (c.n - 1);
            x.push_back(c.cx + c.r * std::cos(a));
            y.push_back(c.cy + c.r * std::sin(a));
        }
        double cx, cy, r;
        FitCircleTaubin(static_cast<unsigned>(c.n), x.data(), y.data(), cx, cy, r);
        // The tolerance grows with the radius: 3e-6 for radius 3, 2e-3 for radius 2000.
        EXPECT_NEAR(cx, c.cx, 1e-6 * c.r) << c.r;
        EXPECT_NEAR(cy, c.cy, 1e-6 * c.r) << c.r;
        EXPECT_NEAR(r, c.r, 1e-6 * c.r) << c.r;
    }
}

// Collinear points lie on no circle of finite radius, so straight rows and columns are the
// degenerate input.
TEST(GridStraightness, PerfectStraightGridIsZeroNotNaN_collinear_fault)
{
    const auto pts = Grid(7, 4, 30.0f, 100.0f, 50.0f);
    const double q = GridStraightness(7, 4, pts.data());
    EXPECT_TRUE(std::isfinite(q));
    EXPECT_NEAR(q, 0.0, 1e-6);
}

TEST(GridStraightness, MeasuresCornerNoiseInPixels)
{
    // One corner of a straight 7 x 4 grid moved 1 pixel across its row and its column.
    auto pts = Grid(7, 4, 30.0f, 100.0f, 50.0f);
    // Index 10 is row 1, column 3: (190, 80) becomes (190, 81).
    pts[1 * 7 + 3].y += 1.0f;
    const double moved = GridStraightness(7, 4, pts.data());
    EXPECT_GT(moved, 0.05);
    EXPECT_LT(moved, 0.5);
    // A grid bent by radial distortion lies on arcs: the circles absorb the bend.
    std::vector<CalibPoint2f> bent;
    // The grid is centred on the origin, so the bend is radial about its middle: at corner (90,
    // 45) r2 is 0.253 and x grows to about 92.3.
    for (const auto& p : Grid(7, 4, 30.0f, -90.0f, -45.0f)) {
        const float r2 = (p.x * p.x + p.y * p.y) / 40000.0f;
        bent.push_back({320 + p.x * (1 + 0.1f * r2), 240 + p.y * (1 + 0.1f * r2)});
    }
    EXPECT_LT(GridStraightness(7, 4, bent.data()), 0.05);
}

TEST(CircleResidual, SelectsEveryStrideBelowEnd)
{
    const auto pts = Grid(7, 4, 10.0f, 0.0f, 0.0f);
    // Start 2, stride 7 and end 28 select indices 2, 9, 16 and 23.
    EXPECT_NEAR(CircleResidual(pts.data(), 2, 7, 28), 0.0, 1e-6); // column 2
    std::vector<CalibPoint2f> arc;
    for (int i = 0; i < 5; ++i)
        arc.push_back({static_cast<float>(50 * std::cos(i * 0.3)), static_cast<float>(50 * std::sin(i * 0.3))});
    arc.push_back({1000, 1000}); // beyond end: not part of the line
    EXPECT_NEAR(CircleResidual(arc.data(), 0, 1, 5), 0.0, 1e-3);
}

