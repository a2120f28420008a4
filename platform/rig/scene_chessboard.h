// The synthetic calibration scene: a flat chessboard that a person moves in front of two to
// four cameras, seen by each camera from a known pose with known intrinsics. The board takes a
// fixed sequence of poses (tilted and moved about its middle), holding each for a number of
// frames, so all cameras that take a frame on the same tick see the same pose. Every frame comes
// with its ground truth: the board's pose, each camera's pose and intrinsics, and where each
// inner corner lies in the image.
//
// Coordinates: millimetres. The world is the board's frame in its first pose (pose 0): inner
// corner (row r, column c) at (c * square, r * square, 0), columns along x, rows along y, the
// cameras on the side of negative z. Image coordinates put the centre of pixel (x, y) at
// (x, y), the convention of the camera matrix (fx, fy, cx, cy).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace rig {

// A rigid motion: x' = R x + t (R row-major).
struct RigidPose {
    std::array<double, 9> r{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> t{0, 0, 0};

    std::array<double, 3> Apply(const std::array<double, 3>& x) const;
    RigidPose Then(const RigidPose& next) const;  // next applied after this
    RigidPose Inverse() const;
    // From a rotation vector (axis times angle, radians) and a translation.
    static RigidPose FromRotationVector(const std::array<double, 3>& w, const std::array<double, 3>& t);
    // A camera at eye looking at target, image x across and image y down (world z up).
    static RigidPose LookAt(const std::array<double, 3>& eye, const std::array<double, 3>& target);
};

struct PinholeCamera {
    unsigned int width = 640;
    unsigned int height = 480;
    double fx = 800, fy = 800, cx = 320, cy = 240;
    double k1 = 0, k2 = 0;  // radial distortion
    RigidPose worldToCamera;

    // The image point of a world point; false when it lies behind the camera.
    bool Project(const std::array<double, 3>& world, double* u, double* v) const;
    // The ray of image point (u, v) as (x, y) on the plane at depth 1 in camera coordinates,
    // the radial distortion undone by fixed-point steps.
    void Unproject(double u, double v, double* x, double* y) const;
};

// Draws a chessboard of cornersPerRow x cornersPerColumn inner corners (squares of squareMm,
// the first black) on a white margin of one square, as `camera` (its size and intrinsics) sees
// it with the board at boardToCamera, into an 8-bit grey image (width * height bytes, rows
// top-down); the room behind it is mid grey. Pixels that an edge crosses are averaged over
// 4 x 4 samples. Inner corner (r, c) lies at (c * squareMm, r * squareMm, 0) on the board.
void RenderChessboardGrey(const PinholeCamera& camera, const RigidPose& boardToCamera, int cornersPerRow,
                          int cornersPerColumn, double squareMm, std::vector<std::uint8_t>& grey);
constexpr std::uint8_t kChessboardBlack = 25;
constexpr std::uint8_t kChessboardWhite = 235;
constexpr std::uint8_t kChessboardRoom = 150;

struct ChessboardSceneOptions {
    unsigned int width = 640;
    unsigned int height = 480;
    int cornersPerRow = 7;     // inner corners
    int cornersPerColumn = 4;
    double squareMm = 101.63;
    int view = 0;              // this camera's place in the layout, 0 to cameraCount - 1
    int cameraCount = 3;       // cameras of the layout, 2 to 4
    unsigned int holdFrames = 30;  // frames each board pose is held (at least 1)
};

class ChessboardScene {
public:
    static constexpr int kPoseCount = 11;

    explicit ChessboardScene(const ChessboardSceneOptions& options);

    const ChessboardSceneOptions& Options() const { return options_; }
    unsigned int Width() const { return options_.width; }
    unsigned int Height() const { return options_.height; }
    const PinholeCamera& Camera() const { return camera_; }

    // The layout: camera `view` of `count` cameras, side by side about 1.1 m from the board's
    // middle, looking at it, with a focal length of 5/3 of the image height.
    static PinholeCamera LayoutCamera(const ChessboardSceneOptions& options, int view);

    // Which pose the board holds on a frame, and that pose (board to world; pose 0 is the
    // identity).
    int PoseIndex(std::uint64_t frame) const;
    static RigidPose BoardPose(int index, const ChessboardSceneOptions& options);
    RigidPose BoardPoseAt(std::uint64_t frame) const { return BoardPose(PoseIndex(frame), options_); }

    // The inner corners of the board on that frame in this camera's image, row by row; false
    // when one of them lies outside the image or behind the camera.
    bool Corners(std::uint64_t frame, std::vector<std::array<double, 2>>& corners) const;

    // The 8-bit grey image of the frame (RenderChessboardGrey).
    void RenderGrey(std::uint64_t frame, std::vector<std::uint8_t>& grey) const;

private:
    ChessboardSceneOptions options_;
    PinholeCamera camera_;
};

}  // namespace rig
