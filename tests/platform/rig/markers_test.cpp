// The colour-marker scene of the 3D layout and the switch from the calibration board to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/flycap/flycap.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/rig/scene_chessboard.h"
#include "platform/rig/scene_markers.h"

namespace {

using rig::MarkerScene;

// Coverage of marker colour c in a pixel drawn over the room: the channel that differs most
// from the room gives it.
double Coverage(const std::uint8_t* p, const rig::SceneColor& c)
{
    const int room = rig::kChessboardRoom;
    const int channel[3] = {c.r, c.g, c.b};
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(channel[i] - room) > std::abs(channel[k] - room))
            k = i;
    return std::clamp((p[k] - room) / static_cast<double>(channel[k] - room), 0.0, 1.0);
}

TEST(MarkerScene, BallsAreDrawnWhereTheyProjectInEveryViewOfTheBoardLayout)
{
    for (int view = 0; view < 3; ++view) {
        SCOPED_TRACE(view);
        rig::MarkerSceneOptions o;
        o.layout.width = 752;
        o.layout.height = 480;
        o.layout.view = view;
        o.layout.cameraCount = 3;
        const MarkerScene scene(o);
        // The cameras are those the board's calibration recovers.
        const rig::PinholeCamera board = rig::ChessboardScene::LayoutCamera(o.layout, view);
        EXPECT_EQ(scene.Camera().fx, board.fx);
        EXPECT_EQ(scene.Camera().cx, board.cx);
        EXPECT_EQ(scene.Camera().worldToCamera.t, board.worldToCamera.t);
        EXPECT_EQ(scene.Camera().worldToCamera.r, board.worldToCamera.r);

        std::vector<std::uint8_t> rgb;
        scene.RenderRgb(0, rgb);
        ASSERT_EQ(rgb.size(), 752u * 480u * 3u);
        const std::vector<rig::MarkerBall> balls = scene.Markers(0);
        ASSERT_EQ(balls.size(), 4u);
        for (unsigned int m = 0; m < balls.size(); ++m) {
            SCOPED_TRACE(m);
            double u = 0, v = 0;
            ASSERT_TRUE(scene.ImagePoint(0, m, &u, &v));
            ASSERT_GT(u, 20);
            ASSERT_GT(v, 20);
            ASSERT_LT(u, 732);
            ASSERT_LT(v, 460);
            // The middle pixel holds the ball's colour.
            const std::uint8_t* mid = &rgb[(static_cast<std::size_t>(std::lround(v)) * 752 + std::lround(u)) * 3];
            EXPECT_EQ(mid[0], balls[m].color.r);
            EXPECT_EQ(mid[1], balls[m].color.g);
            EXPECT_EQ(mid[2], balls[m].color.b);
            // The coverage-weighted centroid (pixel centres at whole numbers) is the projected
            // centre: no half-pixel shift, no bias from the anti-aliasing.
            double sw = 0, sx = 0, sy = 0;
            for (int y = static_cast<int>(v) - 20; y <= static_cast<int>(v) + 20; ++y)
                for (int x = static_cast<int>(u) - 20; x <= static_cast<int>(u) + 20; ++x) {
                    const double a = Coverage(&rgb[(static_cast<std::size_t>(y) * 752 + x) * 3], balls[m].color);
                    sw += a;
                    sx += a * x;
                    sy += a * y;
                }
            ASSERT_GT(sw, 50.0) << "a ball of a few pixels' radius";
            EXPECT_NEAR(sx / sw, u, 0.1);
            EXPECT_NEAR(sy / sw, v, 0.1);
        }
    }
    // Distinct hues, far enough apart for hue ranges of a tracker.
    for (unsigned int a = 0; a < MarkerScene::kMaxMarkers; ++a)
        for (unsigned int b = a + 1; b < MarkerScene::kMaxMarkers; ++b) {
            int d = std::abs(MarkerScene::Hue(a) - MarkerScene::Hue(b));
            d = std::min(d, 360 - d);
            EXPECT_GE(d, 40) << a << " " << b;
        }
    EXPECT_LE(MarkerScene::Hue(0), 5);
    EXPECT_NEAR(MarkerScene::Hue(1), 120, 5);
}

struct Sink : flycap::FrameSink {
    std::vector<std::vector<unsigned char>> pixels;
    std::vector<flycap::PixelFormat> formats;
    void OnFrame(const flycap::DeviceFrame& f) override
    {
        pixels.emplace_back(f.data, f.data + f.dataSize);
        formats.push_back(f.pixelFormat);
    }
};

TEST(Rig, TakingTheBoardAwayShowsTheMarkersThroughTheColourCamerasBayerPattern)
{
    const char* text =
        "camera model=\"Firefly MV FMVU-03MTC\" serial=15230101 scene=chessboard board_view=0 board_cameras=2 markers=3\n"
        "camera model=\"Firefly MV FMVU-03MTM\" serial=15230102 scene=chessboard board_view=1 board_cameras=2\n"
        "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1\n";
    std::string error;
    auto d = rig::ParseRigDescription(text, &error);
    ASSERT_TRUE(d) << error;
    auto r = rig::Rig::Create(*d);
    auto colour = r->Cameras()[0], mono = r->Cameras()[1], arena = r->Cameras()[2];
    ASSERT_TRUE(colour->Markers());
    EXPECT_EQ(colour->Markers()->Markers(0).size(), 3u);
    EXPECT_FALSE(arena->Markers());
    Sink colourFrames, monoFrames;
    ASSERT_TRUE(colour->Start(&colourFrames).Ok());
    ASSERT_TRUE(mono->Start(&monoFrames).Ok());

    // The board first: grey levels at every site of the mosaic.
    r->Step(1);
    ASSERT_EQ(colourFrames.pixels.size(), 1u);
    EXPECT_EQ(colourFrames.formats[0], flycap::PIXEL_FORMAT_RAW8);
    std::vector<std::uint8_t> grey;
    colour->Chessboard()->RenderGrey(0, grey);
    EXPECT_EQ(colourFrames.pixels[0], grey);

    // Held still (for a reference frame), the board keeps its pose while the scene goes on.
    std::vector<std::uint8_t> held;
    colour->Chessboard()->RenderGrey(r->HoldBoardStill(), held);
    EXPECT_EQ(held, grey) << "the pose of the last frame";
    r->Step(2 * d->cameras[0].boardHold);
    EXPECT_EQ(colourFrames.pixels.back(), held);
    // Or in a pose of the person's choosing.
    colour->Chessboard()->RenderGrey(0, held);
    r->HoldBoardStill(true, 0);
    r->Step(1);
    EXPECT_EQ(colourFrames.pixels.back(), held);
    r->HoldBoardStill(false);
    r->Step(1);
    const std::uint64_t now = d->cameras[0].boardHold * 2 + 2;
    colour->Chessboard()->RenderGrey(now, grey);
    EXPECT_EQ(colourFrames.pixels.back(), grey);
    EXPECT_NE(grey, held) << "another pose by then";
    colourFrames.pixels.resize(1);
    monoFrames.pixels.resize(1);
    const std::uint64_t away = now + 1;

    EXPECT_EQ(r->TakeBoardAway(), 2) << "the two chessboard cameras";
    EXPECT_TRUE(colour->IsBoardAway());
    EXPECT_FALSE(arena->IsBoardAway());
    r->Step(1);
    ASSERT_EQ(colourFrames.pixels.size(), 2u);
    const std::vector<unsigned char>& raw = colourFrames.pixels[1];
    const std::vector<rig::MarkerBall> balls = colour->Markers()->Markers(away);
    for (unsigned int m = 0; m < balls.size(); ++m) {
        double u = 0, v = 0;
        ASSERT_TRUE(colour->Markers()->ImagePoint(away, m, &u, &v));
        // The 2 x 2 sites about the middle: red at even rows and columns, blue at odd ones.
        for (int y = static_cast<int>(v); y <= static_cast<int>(v) + 1; ++y)
            for (int x = static_cast<int>(u); x <= static_cast<int>(u) + 1; ++x) {
                const unsigned char site = raw[static_cast<std::size_t>(y) * 752 + x];
                const rig::SceneColor& c = balls[m].color;
                const int expected = (y % 2 == 0) ? (x % 2 == 0 ? c.r : c.g) : (x % 2 == 0 ? c.g : c.b);
                EXPECT_EQ(site, expected) << m << " at " << x << "," << y;
            }
    }
    // A monochrome camera shows the balls' grey levels; far from them, the room.
    ASSERT_EQ(monoFrames.pixels.size(), 2u);
    EXPECT_EQ(monoFrames.pixels[1][5], rig::kChessboardRoom);
    double u = 0, v = 0;
    ASSERT_TRUE(mono->Markers()->ImagePoint(away, 0, &u, &v));
    const rig::SceneColor red = mono->Markers()->Color(0);
    EXPECT_EQ(monoFrames.pixels[1][static_cast<std::size_t>(std::lround(v)) * 752 + std::lround(u)],
              (77u * red.r + 150u * red.g + 29u * red.b) >> 8);

    // The board brought back.
    r->TakeBoardAway(false);
    r->Step(1);
    colour->Chessboard()->RenderGrey(away + 1, grey);
    EXPECT_EQ(colourFrames.pixels[2], grey);
    colour->Stop();
    mono->Stop();

    // A rig whose board is away from the start.
    d = rig::ParseRigDescription("camera model=\"Firefly MV FMVU-03MTC\" serial=15230101 scene=chessboard board_away=1\n",
                                 &error);
    ASSERT_TRUE(d) << error;
    EXPECT_TRUE(rig::Rig::Create(*d)->Cameras()[0]->IsBoardAway());
}

}  // namespace
