// The synthetic behaviour scene: a round arena seen from above, with an animal (a grey
// ellipse) that wanders along a smooth path made from the seed, carrying coloured LEDs and
// colour markers at fixed places on its body. Every frame comes with its ground truth: where
// the body, each LED and each marker is, in pixel coordinates of the full sensor image: pixel
// (x, y) covers [x, x+1) x [y, y+1), so its centre is (x + 0.5, y + 0.5).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace rig {

struct SceneColor {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct ArenaSpot {
    double x = 0.0;  // pixels
    double y = 0.0;
    double radius = 0.0;
    SceneColor color;
};

struct ArenaTruth {
    std::uint64_t frame = 0;
    double bodyX = 0.0;        // centre of the body ellipse, pixels
    double bodyY = 0.0;
    double heading = 0.0;      // radians, 0 = +x, counter-clockwise towards +y
    double bodyLength = 0.0;   // full axes of the ellipse, pixels
    double bodyWidth = 0.0;
    std::vector<ArenaSpot> leds;
    std::vector<ArenaSpot> markers;
};

struct ArenaSceneOptions {
    unsigned int width = 752;
    unsigned int height = 480;
    std::uint64_t seed = 1;
    unsigned int ledCount = 2;     // up to 4 lights: red, green, blue, yellow
    unsigned int markerCount = 2;  // up to 4: magenta, cyan, orange, violet
    double framesPerSecond = 30.0; // to turn frame numbers into path time
};

class ArenaScene {
public:
    explicit ArenaScene(const ArenaSceneOptions& options);

    unsigned int Width() const { return options_.width; }
    unsigned int Height() const { return options_.height; }
    const ArenaSceneOptions& Options() const { return options_; }

    // The arena: a floor disc on a darker surround.
    double ArenaCenterX() const { return cx_; }
    double ArenaCenterY() const { return cy_; }
    double ArenaRadius() const { return radius_; }

    ArenaTruth Truth(std::uint64_t frame) const;

    // The full image as interleaved 8-bit RGB (width * height * 3 bytes). Shapes are drawn with
    // 4 x 4 supersampling, so a spot's coverage-weighted centroid is its true centre.
    void RenderRgb(std::uint64_t frame, std::vector<std::uint8_t>& rgb) const;

    // Colours of the body, floor and surround: grey, so a saturated LED colour stands out by the
    // difference between its channel and the others.
    static constexpr std::uint8_t kSurround = 30;
    static constexpr std::uint8_t kFloor = 170;
    static constexpr std::uint8_t kBody = 60;

private:
    ArenaSceneOptions options_;
    double cx_ = 0.0, cy_ = 0.0, radius_ = 0.0;
    // Path: sum of two sinusoids per axis with seeded frequencies and phases.
    double ax_[2] = {}, fx_[2] = {}, px_[2] = {};
    double ay_[2] = {}, fy_[2] = {}, py_[2] = {};
    double bodyLength_ = 0.0, bodyWidth_ = 0.0;
    // The floor disc on its surround (RGB), drawn once, at the first frame.
    mutable std::once_flag floorDrawn_;
    mutable std::vector<std::uint8_t> floor_;
    const std::vector<std::uint8_t>& Floor() const;
    // Truth() into t (the memory of its lists is reused).
    void TruthInto(std::uint64_t frame, ArenaTruth& t) const;
    void Position(double t, double* x, double* y) const;
};

}  // namespace rig
