// The synthetic photometry scene: the end of a fiber bundle imaged on a monochrome sensor.
// Each fiber is a bright disc whose level is its fluorescence under the excitation LED that is
// lit for the frame; the levels follow slow seeded signals, one per fiber and wavelength, and
// are the ground truth a photometry measurement should recover. With no LED lit (wavelength 0
// or one the scene does not know) the fiber cores still glow faintly above the background (the
// room light they carry), so an unlit bundle stays visible on an 8-bit display, which shows the
// high byte of each sample.
#pragma once

#include <cstdint>
#include <vector>

namespace rig {

struct FiberDisc {
    double x = 0.0;  // centre in full-sensor pixel coordinates; pixel (x, y) covers [x, x+1)
    double y = 0.0;
    double radius = 0.0;
};

struct FiberSceneOptions {
    unsigned int width = 1920;   // sensor size
    unsigned int height = 1200;
    std::uint64_t seed = 1;
    // 1 to 7. Up to four fibers sit on a 2 x 2 square around the bundle centre, in the order
    // upper right, lower right, lower left, upper left, neighbours 2.4 radii apart; five to
    // seven form a hexagonal bundle (the centre fiber, then six around it).
    unsigned int fiberCount = 4;
    // Centre of the bundle. The fiber camera is read through an 800 x 600 window at (600, 200)
    // of its sensor; the square's centre lies 30 pixels right of that window's centre, where
    // the fibers of a patch cable usually land and where new fiber outlines start.
    double bundleX = 1030.0;
    double bundleY = 500.0;
    double fiberRadius = 45.0;
    double framesPerSecond = 30.0;
    std::vector<int> wavelengths = {465, 410, 560};  // nm
    double background = 5000.0;  // 16-bit level outside the fibers
    double unlitGlow = 6000.0;   // what a fiber core adds to the background with no LED lit
};

class FiberScene {
public:
    explicit FiberScene(const FiberSceneOptions& options);

    unsigned int Width() const { return options_.width; }
    unsigned int Height() const { return options_.height; }
    const FiberSceneOptions& Options() const { return options_; }
    const std::vector<FiberDisc>& Fibers() const { return fibers_; }

    // The true level of every fiber in that frame under that excitation wavelength (16-bit
    // scale, background included): what every pixel wholly inside the fiber shows.
    std::vector<double> Truth(std::uint64_t frame, int wavelength) const;

    // Renders the region [x0, x0 + w * binning) x [y0, y0 + h * binning) of the sensor into
    // out (w * h values, row by row), averaging binning x binning sensor pixels per value.
    void Render16(std::uint64_t frame, int wavelength, unsigned int x0, unsigned int y0,
                  unsigned int w, unsigned int h, unsigned int binning,
                  std::vector<std::uint16_t>& out) const;

private:
    // Truth() into levels (its memory is reused).
    void LevelsInto(std::uint64_t frame, int wavelength, std::vector<double>& levels) const;
    struct Signal {
        double base = 0.0, amplitude = 0.0, frequency = 0.0, phase = 0.0;
    };
    FiberSceneOptions options_;
    std::vector<FiberDisc> fibers_;
    std::vector<std::vector<Signal>> signals_;  // [fiber][wavelength index]
};

}  // namespace rig
