#include "platform/rig/scene_markers.h"

#include <algorithm>
#include <cmath>

namespace rig {

namespace {

using Vec3 = std::array<double, 3>;

// The balls' places about the board's middle (mm; negative z is towards the cameras), for a board
// of 101.63 mm squares, scaled with the square size like the layout. No two of them line up with
// a camera of the layout: in every view of the three-camera layout they lie over 100 pixels
// apart, so none hides another and no tracking window takes two.
constexpr double kOffsets[MarkerScene::kMaxMarkers][3] = {
    {130, 50, -115}, {-140, -65, -15}, {-60, 90, -80}, {150, -60, -5}};
constexpr SceneColor kColors[MarkerScene::kMaxMarkers] = {
    {215, 40, 40}, {40, 195, 45}, {45, 60, 225}, {205, 195, 35}};
constexpr double kLayoutSquareMm = 101.63;

}  // namespace

MarkerScene::MarkerScene(const MarkerSceneOptions& options) : options_(options)
{
    options_.layout = ChessboardScene(options_.layout).Options();  // the layout's limits
    options_.markerCount = std::clamp(options_.markerCount, 1u, kMaxMarkers);
    if (!(options_.radiusMm > 0.0))
        options_.radiusMm = 12.0;
    camera_ = ChessboardScene::LayoutCamera(options_.layout, options_.layout.view);
}

SceneColor MarkerScene::Color(unsigned int m) { return kColors[std::min(m, kMaxMarkers - 1)]; }

int MarkerScene::Hue(unsigned int m)
{
    const SceneColor c = Color(m);
    const double r = c.r, g = c.g, b = c.b;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi <= lo)
        return 0;
    double h = 0.0;
    if (hi == r)
        h = 60.0 * (g - b) / (hi - lo);
    else if (hi == g)
        h = 60.0 * (2.0 + (b - r) / (hi - lo));
    else
        h = 60.0 * (4.0 + (r - g) / (hi - lo));
    if (h < 0.0)
        h += 360.0;
    return static_cast<int>(std::lround(h)) % 360;
}

std::vector<MarkerBall> MarkerScene::Markers(std::uint64_t) const
{
    const ChessboardSceneOptions& o = options_.layout;
    const double s = o.squareMm / kLayoutSquareMm;
    const Vec3 middle{(o.cornersPerRow - 1) * o.squareMm / 2.0, (o.cornersPerColumn - 1) * o.squareMm / 2.0, 0.0};
    std::vector<MarkerBall> balls;
    for (unsigned int m = 0; m < options_.markerCount; ++m) {
        MarkerBall b;
        b.world = {middle[0] + s * kOffsets[m][0], middle[1] + s * kOffsets[m][1], middle[2] + s * kOffsets[m][2]};
        b.radiusMm = options_.radiusMm;
        b.color = kColors[m];
        balls.push_back(b);
    }
    return balls;
}

bool MarkerScene::ImagePoint(std::uint64_t frame, unsigned int m, double* u, double* v) const
{
    const std::vector<MarkerBall> balls = Markers(frame);
    if (m >= balls.size())
        return false;
    return camera_.Project(balls[m].world, u, v);
}

void MarkerScene::RenderRgb(std::uint64_t frame, std::vector<std::uint8_t>& rgb) const
{
    const PinholeCamera& cam = camera_;
    const unsigned int w = cam.width, h = cam.height;
    rgb.assign(static_cast<std::size_t>(w) * h * 3, kChessboardRoom);

    struct Ball {
        Vec3 c;  // centre in camera coordinates
        double r2 = 0.0;
        SceneColor color;
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // pixels the outline may reach
    };
    std::vector<Ball> balls;
    for (const MarkerBall& m : Markers(frame)) {
        Ball b;
        b.c = cam.worldToCamera.Apply(m.world);
        b.r2 = m.radiusMm * m.radiusMm;
        b.color = m.color;
        double u = 0, v = 0;
        if (b.c[2] <= m.radiusMm || !cam.Project(m.world, &u, &v))
            continue;  // behind the camera or around it: not drawn
        // Off the axis the outline is an ellipse stretched away from the image centre: a margin
        // of half the radius again and a few pixels covers it.
        const double reach = 1.5 * cam.fx * m.radiusMm / (b.c[2] - m.radiusMm) + 3.0;
        b.x0 = std::max(0, static_cast<int>(std::floor(u - reach)));
        b.y0 = std::max(0, static_cast<int>(std::floor(v - reach)));
        b.x1 = std::min(static_cast<int>(w) - 1, static_cast<int>(std::ceil(u + reach)));
        b.y1 = std::min(static_cast<int>(h) - 1, static_cast<int>(std::ceil(v + reach)));
        balls.push_back(b);
    }

    // The nearest ball a sample's ray meets (-1 for the room).
    auto hit = [&](double u, double v) -> int {
        double x = 0.0, y = 0.0;
        cam.Unproject(u, v, &x, &y);
        const double dd = x * x + y * y + 1.0;
        int best = -1;
        double nearest = 0.0;
        for (std::size_t i = 0; i < balls.size(); ++i) {
            const Ball& b = balls[i];
            const double dc = x * b.c[0] + y * b.c[1] + b.c[2];
            const double cc = b.c[0] * b.c[0] + b.c[1] * b.c[1] + b.c[2] * b.c[2];
            if (cc - dc * dc / dd > b.r2)
                continue;
            const double depth = dc / dd;  // along the optical axis, to the ray's closest point
            if (best < 0 || depth < nearest) {
                best = static_cast<int>(i);
                nearest = depth;
            }
        }
        return best;
    };

    for (const Ball& b : balls) {
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                int sum[3] = {0, 0, 0};
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        const int k = hit(x - 0.5 + (i + 0.5) / 4.0, y - 0.5 + (j + 0.5) / 4.0);
                        const SceneColor c = k < 0 ? SceneColor{kChessboardRoom, kChessboardRoom, kChessboardRoom}
                                                   : balls[static_cast<std::size_t>(k)].color;
                        sum[0] += c.r;
                        sum[1] += c.g;
                        sum[2] += c.b;
                    }
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = static_cast<std::uint8_t>((sum[ch] + 8) / 16);
            }
    }
}

}  // namespace rig
