/*
 * Simulates calibration cameras looking at a moving chessboard and computes both the picture and
 * the exact corner positions. A frame number picks a pose from a fixed table, BoardPose turns it
 * into a board-to-world motion, and the camera built by LayoutCamera carries it on into camera
 * coordinates. Corners projects points forwards through that chain, while RenderChessboardGrey
 * goes backwards, from each pixel to a point on the board. Both use the same pose and intrinsics,
 * so they agree only as long as Project and Unproject stay inverse to each other.
 */
#include "platform/rig/scene_chessboard.h"

#include <algorithm>
#include <cmath>

namespace rig {

namespace {

using Vec3 = std::array<double, 3>;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Normalized(const Vec3& a)
{
    const double n = std::sqrt(Dot(a, a));
    // A zero vector comes back unchanged rather than divided by zero.
    return n > 0 ? Vec3{a[0] / n, a[1] / n, a[2] / n} : a;
}

// The board's poses about its middle: a tilt (rotation vector) and a move (mm, for a board of
// 101.63 mm squares; scaled with the square size).
constexpr double kTilts[ChessboardScene::kPoseCount][3] = {
    {0, 0, 0},      {0.35, 0, 0},     {-0.35, 0.05, 0},  {0, 0.35, 0.05},  {0.05, -0.35, 0}, {0.25, 0.25, 0.1},
    {-0.2, 0.25, -0.1}, {0.25, -0.2, 0.2}, {-0.25, -0.25, 0}, {0.15, 0, 0.3}, {0, -0.15, -0.3}};
// Row i belongs with row i of kTilts. Row 0 must stay zero in both, since the world is defined as
// the board's frame in pose 0.
constexpr double kMoves[ChessboardScene::kPoseCount][3] = {
    {0, 0, 0},     {20, -10, 30},  {-25, 15, 0}, {10, 20, -30},   {-15, -5, 20}, {0, 10, 40},
    {15, -20, -20}, {-20, 0, 10}, {10, 10, 0},  {-10, -15, 30}, {5, 5, -40}};
constexpr double kLayoutSquareMm = 101.63;

Vec3 BoardMiddle(const ChessboardSceneOptions& o)
{
    return {(o.cornersPerRow - 1) * o.squareMm / 2.0, (o.cornersPerColumn - 1) * o.squareMm / 2.0, 0.0};
}

// Brings options into the range the rest of the code relies on. The static functions call it as
// well, because they can be handed raw options; checking twice changes nothing.
ChessboardSceneOptions Checked(ChessboardSceneOptions o)
{
    o.width = std::max(o.width, 16u);
    o.height = std::max(o.height, 16u);
    o.cornersPerRow = std::clamp(o.cornersPerRow, 2, 32);
    o.cornersPerColumn = std::clamp(o.cornersPerColumn, 2, 32);
    // Written as a negated comparison so that NaN is replaced too.
    if (!(o.squareMm > 0.0))
        o.squareMm = kLayoutSquareMm;
    // The camera count is settled before the view, whose upper limit depends on it.
    o.cameraCount = std::clamp(o.cameraCount, 2, 4);
    o.view = std::clamp(o.view, 0, o.cameraCount - 1);
    // PoseIndex divides by this value, so it must not be 0.
    o.holdFrames = std::max(o.holdFrames, 1u);
    return o;
}

} // namespace

Vec3 RigidPose::Apply(const Vec3& x) const
{
    return {r[0] * x[0] + r[1] * x[1] + r[2] * x[2] + t[0], r[3] * x[0] + r[4] * x[1] + r[5] * x[2] + t[1],
            r[6] * x[0] + r[7] * x[1] + r[8] * x[2] + t[2]};
}

RigidPose RigidPose::Then(const RigidPose& next) const
{
    RigidPose out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.r[i * 3 + j] = next.r[i * 3] * r[j] + next.r[i * 3 + 1] * r[3 + j] + next.r[i * 3 + 2] * r[6 + j];
    // Substituting x' = R x + t into the next motion gives next.R R for the rotation and next.R t
    // + next.t for the translation, which is next applied to t.
    out.t = next.Apply(t);
    return out;
}

RigidPose RigidPose::Inverse() const
{
    RigidPose out;
    // The transpose is the inverse only while r is a pure rotation; a scaled or sheared matrix
    // would give a wrong result. out.t is still zero when Apply runs below, so that call only
    // rotates.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.r[i * 3 + j] = r[j * 3 + i];
    const Vec3 minusT = out.Apply(t);
    out.t = {-minusT[0], -minusT[1], -minusT[2]};
    return out;
}

RigidPose RigidPose::FromRotationVector(const Vec3& w, const Vec3& t)
{
    RigidPose p;
    p.t = t;
    // Rodrigues' formula. The vector (0, 0, pi/2) gives c = 0 and s = 1 and turns +x into +y. A
    // vanishing angle has no axis to divide out, so it yields no rotation, just the translation.
    const double angle = std::sqrt(Dot(w, w));
    if (angle < 1e-15)
        return p;
    const Vec3 k{w[0] / angle, w[1] / angle, w[2] / angle};
    const double c = std::cos(angle), s = std::sin(angle), v = 1.0 - c;
    p.r = {c + k[0] * k[0] * v,        k[0] * k[1] * v - k[2] * s, k[0] * k[2] * v + k[1] * s,
           k[1] * k[0] * v + k[2] * s, c + k[1] * k[1] * v,        k[1] * k[2] * v - k[0] * s,
           k[2] * k[0] * v - k[1] * s, k[2] * k[1] * v + k[0] * s, c + k[2] * k[2] * v};
    return p;
}

RigidPose RigidPose::LookAt(const Vec3& eye, const Vec3& target)
{
    const Vec3 z = Normalized(Sub(target, eye));
    Vec3 up{0, 0, 1};
    // When looking almost straight along world z, the cross product with up would nearly vanish
    // and leave the x axis ill-defined, so another up direction is taken.
    if (std::fabs(Dot(z, up)) > 0.99)
        up = {0, 1, 0};
    const Vec3 x = Normalized(Cross(z, up));
    const Vec3 y = Cross(z, x);
    RigidPose p;
    p.r = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
    // p.t is still zero here, so this is the rotated eye alone. Its negative as translation puts
    // the eye at the camera's origin.
    const Vec3 re = p.Apply(eye);
    p.t = {-re[0], -re[1], -re[2]};
    return p;
}

bool PinholeCamera::Project(const Vec3& world, double* u, double* v) const
{
    const Vec3 c = worldToCamera.Apply(world);
    // Points at or behind the camera plane are refused before the division by depth, and *u and *v
    // are then left untouched.
    if (c[2] <= 1e-9)
        return false;
    const double x = c[0] / c[2], y = c[1] / c[2];
    const double r2 = x * x + y * y;
    const double f = 1.0 + k1 * r2 + k2 * r2 * r2;
    *u = fx * x * f + cx;
    *v = fy * y * f + cy;
    return true;
}

void PinholeCamera::Unproject(double u, double v, double* x, double* y) const
{
    *x = (u - cx) / fx;
    *y = (v - cy) / fy;
    if (k1 == 0.0 && k2 == 0.0)
        return;
    const double xd = *x, yd = *y;
    // Each step divides the distorted point by the factor found at the last estimate. With k1 =
    // 0.1 and a distorted x of 1.1, the estimates run 1.1, 0.981, 1.003, closing in on 1. The
    // number of steps is fixed, with no test for convergence.
    for (int it = 0; it < 8; ++it) {
        const double r2 = *x * *x + *y * *y;
        const double f = 1.0 + k1 * r2 + k2 * r2 * r2;
        *x = xd / f;
        *y = yd / f;
    }
}

ChessboardScene::ChessboardScene(const ChessboardSceneOptions& options) : options_(Checked(options))
{
    camera_ = LayoutCamera(options_, options_.view);
}

PinholeCamera ChessboardScene::LayoutCamera(const ChessboardSceneOptions& options, int view)
{
    const ChessboardSceneOptions o = Checked(options);
    view = std::clamp(view, 0, o.cameraCount - 1);
    PinholeCamera cam;
    cam.width = o.width;
    cam.height = o.height;
    // A height of 480 gives a focal length of 800 pixels.
    cam.fx = cam.fy = o.height * 5.0 / 3.0;
    cam.cx = (o.width - 1) / 2.0;
    cam.cy = (o.height - 1) / 2.0;
    // Side by side along the board's rows, in front of and below its middle, a little further
    // away from one to the next; the whole layout scales with the board.
    const double s = o.squareMm / kLayoutSquareMm;
    const double spacing = o.cameraCount <= 3 ? 380.0 : 300.0;
    // Offsets are centred on the board's middle: three cameras stand at -380, 0 and 380 mm along
    // x, four at -450, -150, 150 and 450, for squares of 101.63 mm.
    const double offset = view - (o.cameraCount - 1) / 2.0;
    const Vec3 m = BoardMiddle(o);
    const Vec3 eye{m[0] + s * offset * spacing, m[1] - s * 772.0, m[2] + s * (-760.0 + 40.0 * view)};
    cam.worldToCamera = RigidPose::LookAt(eye, m);
    return cam;
}

int ChessboardScene::PoseIndex(std::uint64_t frame) const
{
    // With 30 frames per pose, frames 0 to 29 show pose 0 and frame 330 starts the sequence again.
    return static_cast<int>((frame / options_.holdFrames) % kPoseCount);
}

RigidPose ChessboardScene::BoardPose(int index, const ChessboardSceneOptions& options)
{
    const ChessboardSceneOptions o = Checked(options);
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again: index -1 becomes 10.
    const int i = ((index % kPoseCount) + kPoseCount) % kPoseCount;
    const double s = o.squareMm / kLayoutSquareMm;
    RigidPose p = RigidPose::FromRotationVector({kTilts[i][0], kTilts[i][1], kTilts[i][2]}, {0, 0, 0});
    // Tilted about the middle, then moved.
    const Vec3 m = BoardMiddle(o);
    // This translation sends the middle m to m plus the scaled move, whatever the tilt. For pose
    // 0, rm equals m and the move is zero, which leaves the identity.
    const Vec3 rm = p.Apply(m);
    p.t = {m[0] - rm[0] + s * kMoves[i][0], m[1] - rm[1] + s * kMoves[i][1], m[2] - rm[2] + s * kMoves[i][2]};
    return p;
}

bool ChessboardScene::Corners(std::uint64_t frame, std::vector<std::array<double, 2>>& corners) const
{
    corners.clear();
    const RigidPose board = BoardPoseAt(frame);
    bool inside = true;
    for (int r = 0; r < options_.cornersPerColumn; ++r)
        for (int c = 0; c < options_.cornersPerRow; ++c) {
            // The list gets an entry for every corner even when the result is false, so the
            // row-by-row index stays valid. A corner behind the camera is stored as (0, 0).
            double u = 0, v = 0;
            if (!camera_.Project(board.Apply({c * options_.squareMm, r * options_.squareMm, 0.0}), &u, &v))
                inside = false;
            if (u < 0 || v < 0 || u > options_.width - 1.0 || v > options_.height - 1.0)
                inside = false;
            corners.push_back({u, v});
        }
    return inside;
}

void RenderChessboardGrey(const PinholeCamera& cam, const RigidPose& bc, int cols, int rows, double sq,
                          std::vector<std::uint8_t>& grey)
{
    const unsigned int w = cam.width, h = cam.height;
    grey.assign(static_cast<std::size_t>(w) * h, kChessboardRoom);

    // Image point -> board point: the inverse of the homography [r0 r1 t] from the board plane
    // to normalised image coordinates.
    const double m[9] = {bc.r[0], bc.r[1], bc.t[0], bc.r[3], bc.r[4], bc.t[1], bc.r[6], bc.r[7], bc.t[2]};
    // For a rotation this determinant is the camera's signed distance from the board plane, so it
    // nears 0 when the plane passes through the camera. The image then stays all room grey.
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (std::fabs(det) < 1e-12)
        return; // the board is seen edge-on
    double inv[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                     m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                     m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    for (double& e : inv)
        e /= det;

    // 0 room, 1 white, 2 black.
    auto region = [&](double u, double v) -> int {
        double x = 0.0, y = 0.0;
        cam.Unproject(u, v, &x, &y);
        const double ww = inv[6] * x + inv[7] * y + inv[8];
        // ww is the inverse depth of the board point along the ray: behind the camera when not
        // above 0.
        if (ww <= 0.0)
            return 0;
        const double a = (inv[0] * x + inv[1] * y + inv[2]) / ww;
        const double b = (inv[3] * x + inv[4] * y + inv[5]) / ww;
        // The squares run from -sq to cols * sq, one more than the inner corners each way, and the
        // margin adds another. For 7 corners of 101.63 mm the pattern ends at 711.41 and the
        // margin at 813.04.
        if (a < -2 * sq || b < -2 * sq || a >= (cols + 1) * sq || b >= (rows + 1) * sq)
            return 0;
        if (a < -sq || b < -sq || a >= cols * sq || b >= rows * sq)
            return 1;
        // Adding 1 numbers the squares from 0 at the outer one. With a = 150 and b = -20, c is 2
        // and r is 0, an even sum and so black.
        const int c = static_cast<int>(std::floor(a / sq)) + 1;
        const int r = static_cast<int>(std::floor(b / sq)) + 1;
        return (r + c) % 2 == 0 ? 2 : 1;
    };
    static constexpr int kLevels[3] = {kChessboardRoom, kChessboardWhite, kChessboardBlack};

    // Regions at the pixel corners; a pixel whose four corners agree is taken as uniform.
    std::vector<std::uint8_t> at(static_cast<std::size_t>(w + 1) * (h + 1));
    // Neighbouring pixels share corners, so a grid of (w + 1) x (h + 1) tests serves them all. The
    // half-pixel shift is there because whole coordinates are pixel centres.
    for (unsigned int y = 0; y <= h; ++y)
        for (unsigned int x = 0; x <= w; ++x)
            at[static_cast<std::size_t>(y) * (w + 1) + x] =
                static_cast<std::uint8_t>(region(x - 0.5, y - 0.5));
    for (unsigned int y = 0; y < h; ++y) {
        for (unsigned int x = 0; x < w; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * (w + 1) + x;
            const int r0 = at[k];
            std::uint8_t& out = grey[static_cast<std::size_t>(y) * w + x];
            if (r0 == at[k + 1] && r0 == at[k + w + 1] && r0 == at[k + w + 2]) {
                out = static_cast<std::uint8_t>(kLevels[r0]);
                continue;
            }
            int sum = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    sum += kLevels[region(x - 0.5 + (i + 0.5) / 4.0, y - 0.5 + (j + 0.5) / 4.0)];
            // Adding 8 rounds to nearest: 4 black and 12 white samples sum to 2920 and give 183.
            out = static_cast<std::uint8_t>((sum + 8) / 16);
        }
    }
}

void ChessboardScene::RenderGrey(std::uint64_t frame, std::vector<std::uint8_t>& grey) const
{
    // The order matters: first board to world, then world to camera.
    RenderChessboardGrey(camera_, BoardPoseAt(frame).Then(camera_.worldToCamera), options_.cornersPerRow,
                         options_.cornersPerColumn, options_.squareMm, grey);
}

}  // namespace rig
