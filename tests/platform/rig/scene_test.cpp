// The synthetic scenes draw what their ground truth says.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rig/scene_arena.h"
#include "platform/rig/scene_fiber.h"

namespace {

using rig::ArenaScene;
using rig::ArenaSceneOptions;
using rig::ArenaSpot;
using rig::FiberScene;
using rig::FiberSceneOptions;

// Centroid of a spot's colour, weighted by how far its strongest channel stands above its
// weakest (zero on the grey body, floor and surround).
void ColourCentroid(const std::vector<std::uint8_t>& rgb, unsigned int w, unsigned int h,
                    const ArenaSpot& s, double* cx, double* cy)
{
    double sw = 0, sx = 0, sy = 0;
    int r = static_cast<int>(std::ceil(s.radius)) + 2;
    int x0 = static_cast<int>(s.x) - r, y0 = static_cast<int>(s.y) - r;
    for (int y = std::max(0, y0); y <= std::min<int>(h - 1, y0 + 2 * r); ++y)
        for (int x = std::max(0, x0); x <= std::min<int>(w - 1, x0 + 2 * r); ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            // Weight: the spot colour's own channel contrast.
            double wgt = 0;
            if (s.color.r > s.color.b && s.color.g < s.color.r)
                wgt = p[0] - std::min(p[1], p[2]);
            else if (s.color.g > s.color.r && s.color.g > s.color.b)
                wgt = p[1] - std::min(p[0], p[2]);
            else if (s.color.b > s.color.r && s.color.b > s.color.g)
                wgt = p[2] - std::min(p[0], p[1]);
            else
                wgt = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            if (wgt <= 0)
                continue;
            sw += wgt;
            sx += wgt * (x + 0.5);
            sy += wgt * (y + 0.5);
        }
    ASSERT_GT(sw, 0.0);
    *cx = sx / sw;
    *cy = sy / sw;
}

TEST(ArenaScene, LedAndMarkerCentroidsMatchGroundTruthWithinHalfAPixel)
{
    for (std::uint64_t seed : {1u, 7u, 12345u}) {
        ArenaSceneOptions o;
        o.seed = seed;
        o.ledCount = 2;  // red and green: distinct channels from each other and from markers
        o.markerCount = 0;
        ArenaScene scene(o);
        std::vector<std::uint8_t> rgb;
        for (std::uint64_t frame : {0u, 37u, 500u, 2001u}) {
            scene.RenderRgb(frame, rgb);
            rig::ArenaTruth t = scene.Truth(frame);
            ASSERT_EQ(t.leds.size(), 2u);
            for (const ArenaSpot& led : t.leds) {
                double cx = 0, cy = 0;
                ColourCentroid(rgb, scene.Width(), scene.Height(), led, &cx, &cy);
                EXPECT_NEAR(cx, led.x, 0.5) << "seed " << seed << " frame " << frame;
                EXPECT_NEAR(cy, led.y, 0.5) << "seed " << seed << " frame " << frame;
            }
        }
    }
}

TEST(ArenaScene, MarkersAndBodyAreDrawnWhereTheTruthSays)
{
    ArenaSceneOptions o;
    o.seed = 3;
    o.ledCount = 0;
    o.markerCount = 1;  // magenta
    ArenaScene scene(o);
    std::vector<std::uint8_t> rgb;
    scene.RenderRgb(90, rgb);
    rig::ArenaTruth t = scene.Truth(90);
    double cx = 0, cy = 0;
    ColourCentroid(rgb, scene.Width(), scene.Height(), t.markers[0], &cx, &cy);
    EXPECT_NEAR(cx, t.markers[0].x, 0.5);
    EXPECT_NEAR(cy, t.markers[0].y, 0.5);
    // The body's dark pixels: their centroid is the body centre (the marker sits on the axis
    // near the tail and is excluded, so allow a little).
    double sw = 0, sx = 0, sy = 0;
    for (unsigned int y = 0; y < scene.Height(); ++y)
        for (unsigned int x = 0; x < scene.Width(); ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * scene.Width() + x) * 3];
            if (p[0] == ArenaScene::kBody && p[1] == ArenaScene::kBody && p[2] == ArenaScene::kBody) {
                sw += 1;
                sx += x + 0.5;
                sy += y + 0.5;
            }
        }
    ASSERT_GT(sw, 100.0);
    EXPECT_NEAR(sx / sw, t.bodyX, 2.0);
    EXPECT_NEAR(sy / sw, t.bodyY, 2.0);
    // The animal stays inside the arena.
    EXPECT_LT(std::hypot(t.bodyX - scene.ArenaCenterX(), t.bodyY - scene.ArenaCenterY()),
              scene.ArenaRadius() - t.bodyLength / 2.0);
}

TEST(ArenaScene, SameSeedSameImagesOtherSeedOtherPath)
{
    ArenaSceneOptions o;
    o.seed = 42;
    ArenaScene a(o), b(o);
    o.seed = 43;
    ArenaScene c(o);
    std::vector<std::uint8_t> ra, rb, rc;
    a.RenderRgb(250, ra);
    b.RenderRgb(250, rb);
    c.RenderRgb(250, rc);
    EXPECT_EQ(ra, rb);
    EXPECT_NE(ra, rc);
    // The animal moves between frames.
    EXPECT_GT(std::hypot(a.Truth(0).bodyX - a.Truth(60).bodyX, a.Truth(0).bodyY - a.Truth(60).bodyY), 1.0);
}

TEST(FiberScene, FiberLevelsFollowTheLitWavelengthAndMatchTheTruth)
{
    FiberSceneOptions o;
    o.seed = 9;
    o.fiberCount = 4;
    FiberScene scene(o);
    const unsigned int x0 = 600, y0 = 200, w = 800, h = 600;
    std::vector<std::uint16_t> img;
    for (int wl : {465, 410, 560, 0}) {
        scene.Render16(17, wl, x0, y0, w, h, 1, img);
        std::vector<double> truth = scene.Truth(17, wl);
        ASSERT_EQ(truth.size(), 4u);
        for (std::size_t f = 0; f < truth.size(); ++f) {
            const rig::FiberDisc& d = scene.Fibers()[f];
            double sum = 0;
            int n = 0;
            for (unsigned int y = 0; y < h; ++y)
                for (unsigned int x = 0; x < w; ++x)
                    if (std::hypot(x + x0 + 0.5 - d.x, y + y0 + 0.5 - d.y) < d.radius - 1.0) {
                        sum += img[static_cast<std::size_t>(y) * w + x];
                        ++n;
                    }
            ASSERT_GT(n, 1000);
            EXPECT_NEAR(sum / n, truth[f], 0.5) << "wavelength " << wl << " fiber " << f;
        }
        EXPECT_EQ(img[0], static_cast<std::uint16_t>(o.background));
    }
    // The channels differ, and with no LED the fiber cores glow dimly above the background:
    // on the 8-bit display (the high byte) the unlit bundle still stands out from it.
    EXPECT_NE(scene.Truth(17, 465), scene.Truth(17, 410));
    for (double v : scene.Truth(17, 0)) {
        EXPECT_EQ(v, o.background + o.unlitGlow);
        EXPECT_GE(static_cast<int>(v) >> 8, (static_cast<int>(o.background) >> 8) + 8);
    }
    EXPECT_GE(static_cast<int>(o.background) >> 8, 8) << "the background is black on the display";
    // Every lit channel, the dim 410 nm one included, stands out from the unlit glow on the
    // 8-bit display at every moment of its signal.
    for (int wl : {465, 410, 560})
        for (std::uint64_t frame = 0; frame < 900; frame += 7)
            for (double v : scene.Truth(frame, wl))
                EXPECT_GE(static_cast<int>(v) >> 8, (static_cast<int>(o.background + o.unlitGlow) >> 8) + 8)
                    << "wavelength " << wl << " frame " << frame;
}

// Up to four fibers take the places of a 2 x 2 square around the bundle centre (upper right,
// lower right, lower left, upper left, 1.2 radii off each axis); more form a hexagon around a
// centre fiber. The default bundle puts the four where new fiber outlines start in the camera's
// 800 x 600 window at (600, 200): (484, 246), (484, 354), (376, 354), (376, 246).
TEST(FiberScene, FourFibersFormASquareAndMoreAHexagon)
{
    FiberSceneOptions o;
    const FiberScene four(o);
    ASSERT_EQ(four.Fibers().size(), 4u);
    const double expected[4][2] = {{484, 246}, {484, 354}, {376, 354}, {376, 246}};
    for (std::size_t f = 0; f < 4; ++f) {
        EXPECT_DOUBLE_EQ(four.Fibers()[f].x - 600, expected[f][0]) << f;
        EXPECT_DOUBLE_EQ(four.Fibers()[f].y - 200, expected[f][1]) << f;
        EXPECT_DOUBLE_EQ(four.Fibers()[f].radius, 45.0);
    }
    o.fiberCount = 2;
    const FiberScene two(o);
    ASSERT_EQ(two.Fibers().size(), 2u);
    EXPECT_DOUBLE_EQ(two.Fibers()[1].y - 200, 354.0);
    o.fiberCount = 7;
    const FiberScene seven(o);
    ASSERT_EQ(seven.Fibers().size(), 7u);
    EXPECT_DOUBLE_EQ(seven.Fibers()[0].x, o.bundleX);
    for (std::size_t f = 1; f < 7; ++f)
        EXPECT_NEAR(std::hypot(seven.Fibers()[f].x - o.bundleX, seven.Fibers()[f].y - o.bundleY), 99.0, 1e-9) << f;
}

TEST(FiberScene, BinnedRenderAveragesTheSensor)
{
    FiberSceneOptions o;
    FiberScene scene(o);
    std::vector<std::uint16_t> full, binned;
    scene.Render16(5, 465, 0, 0, 1920, 1200, 1, full);
    scene.Render16(5, 465, 0, 0, 960, 600, 2, binned);
    for (unsigned int y : {0u, 250u, 300u, 599u})
        for (unsigned int x : {0u, 450u, 500u, 959u}) {
            double mean = (full[(2 * y) * 1920 + 2 * x] + full[(2 * y) * 1920 + 2 * x + 1] +
                           full[(2 * y + 1) * 1920 + 2 * x] + full[(2 * y + 1) * 1920 + 2 * x + 1]) / 4.0;
            EXPECT_NEAR(binned[y * 960 + x], mean, 1.0);
        }
}

}  // namespace
