// The synthetic colour-marker scene of the 3D layout: once the calibration board is taken away,
// the cameras of the chessboard layout (scene_chessboard.h, same intrinsics and poses) see a few
// coloured balls of distinct hues fixed on a rigid body in front of the board's place, on the
// mid-grey room. Every frame comes with its ground truth: each marker's centre in world
// coordinates (the board's frame in its pose 0, millimetres) and in this camera's image.
//
// Image coordinates put the centre of pixel (x, y) at (x, y), as the chessboard scene does, so
// the positions a tracker measures and the calibration's camera matrix agree. A ball is drawn by
// casting each sample's ray at it, so its outline is the true perspective outline; pixels that
// an outline crosses are averaged over 4 x 4 samples.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/rig/scene_arena.h"
#include "platform/rig/scene_chessboard.h"

namespace rig {

struct MarkerBall {
    std::array<double, 3> world{0, 0, 0};  // centre, mm
    double radiusMm = 0.0;
    SceneColor color;
};

struct MarkerSceneOptions {
    ChessboardSceneOptions layout;  // the cameras: size, view and count as the board scene
    unsigned int markerCount = 4;   // 1 to 4: red, green, blue, yellow
    double radiusMm = 12.0;
};

class MarkerScene {
public:
    static constexpr unsigned int kMaxMarkers = 4;

    explicit MarkerScene(const MarkerSceneOptions& options);

    const MarkerSceneOptions& Options() const { return options_; }
    unsigned int Width() const { return camera_.width; }
    unsigned int Height() const { return camera_.height; }
    const PinholeCamera& Camera() const { return camera_; }

    // The balls on a frame (they stand still: the same on every frame).
    std::vector<MarkerBall> Markers(std::uint64_t frame) const;
    // Marker m's centre in this camera's image; false when it lies behind the camera.
    bool ImagePoint(std::uint64_t frame, unsigned int m, double* u, double* v) const;
    // The hue (degrees, 0 to 359) of marker m's colour.
    static int Hue(unsigned int m);
    static SceneColor Color(unsigned int m);

    // The full image as interleaved 8-bit RGB (width * height * 3 bytes).
    void RenderRgb(std::uint64_t frame, std::vector<std::uint8_t>& rgb) const;

private:
    MarkerSceneOptions options_;
    PinholeCamera camera_;
};

}  // namespace rig
