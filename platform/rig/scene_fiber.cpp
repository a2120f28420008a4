#include "platform/rig/scene_fiber.h"

#include <algorithm>
#include <memory>
#include <cmath>

#include "platform/rig/scene_random.h"

namespace rig {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kSub = 4;
}  // namespace

FiberScene::FiberScene(const FiberSceneOptions& options) : options_(options)
{
    options_.fiberCount = std::clamp(options_.fiberCount, 1u, 7u);
    if (options_.framesPerSecond <= 0.0)
        options_.framesPerSecond = 30.0;
    SceneRandom rnd(options_.seed);
    const double r = options_.fiberRadius;
    for (unsigned int i = 0; i < options_.fiberCount; ++i) {
        FiberDisc d;
        d.radius = r;
        if (options_.fiberCount <= 4) {
            // 2 x 2 square: upper right, lower right, lower left, upper left.
            static constexpr int kSide[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
            d.x = options_.bundleX + kSide[i][0] * 1.2 * r;
            d.y = options_.bundleY + kSide[i][1] * 1.2 * r;
        } else if (i == 0) {
            // Hexagonal bundle: the centre fiber, then six around it, touching with a small gap.
            d.x = options_.bundleX;
            d.y = options_.bundleY;
        } else {
            const double a = (i - 1) * kPi / 3.0;
            d.x = options_.bundleX + 2.2 * r * std::cos(a);
            d.y = options_.bundleY + 2.2 * r * std::sin(a);
        }
        fibers_.push_back(d);
    }
    signals_.resize(fibers_.size());
    for (auto& perFiber : signals_) {
        for (int wl : options_.wavelengths) {
            Signal s;
            // The 410 nm (isosbestic) channel is dimmer and flatter than the others, yet its lit
            // level stands clearly above the unlit glow (on the 8-bit display too).
            bool isosbestic = wl >= 400 && wl <= 420;
            s.base = isosbestic ? rnd.Uniform(9000.0, 11000.0) : rnd.Uniform(10000.0, 20000.0);
            s.amplitude = isosbestic ? rnd.Uniform(0.005, 0.02) : rnd.Uniform(0.05, 0.2);
            s.frequency = rnd.Uniform(0.05, 0.5);
            s.phase = rnd.Uniform(0.0, 2.0 * kPi);
            perFiber.push_back(s);
        }
    }
}

std::vector<double> FiberScene::Truth(std::uint64_t frame, int wavelength) const
{
    std::vector<double> levels;
    LevelsInto(frame, wavelength, levels);
    return levels;
}

void FiberScene::LevelsInto(std::uint64_t frame, int wavelength, std::vector<double>& levels) const
{
    levels.assign(fibers_.size(), options_.background);
    auto it = std::find(options_.wavelengths.begin(), options_.wavelengths.end(), wavelength);
    if (it == options_.wavelengths.end()) {
        for (double& level : levels)
            level = std::round(std::clamp(options_.background + options_.unlitGlow, 0.0, 65535.0));
        return;
    }
    std::size_t w = static_cast<std::size_t>(it - options_.wavelengths.begin());
    double t = static_cast<double>(frame) / options_.framesPerSecond;
    for (std::size_t f = 0; f < fibers_.size(); ++f) {
        const Signal& s = signals_[f][w];
        double level = options_.background +
                       s.base * (1.0 + s.amplitude * std::sin(2.0 * kPi * s.frequency * t + s.phase));
        levels[f] = std::round(std::min(level, 65535.0));
    }
    return;
}

void FiberScene::Render16(std::uint64_t frame, int wavelength, unsigned int x0, unsigned int y0,
                          unsigned int w, unsigned int h, unsigned int binning,
                          std::vector<std::uint16_t>& out) const
{
    if (binning == 0)
        binning = 1;
    const unsigned int fw = w * binning, fh = h * binning;
    // The unbinned frame, kept by the rendering thread between frames. Only the bins of the lit
    // discs' boxes are read, so only those are set to the background before the discs are added
    // (the rest of the frame is never written, nor made resident).
    static thread_local std::unique_ptr<double[]> full;
    static thread_local std::size_t fullSize = 0;
    if (fullSize < static_cast<std::size_t>(fw) * fh) {
        fullSize = static_cast<std::size_t>(fw) * fh;
        full.reset(new double[fullSize]);
    }
    // The levels and the lit boxes are kept by the rendering thread too: a frame allocates
    // nothing.
    static thread_local std::vector<double> levels;
    LevelsInto(frame, wavelength, levels);
    struct Box {
        int x0, y0, x1, y1;  // in the unbinned frame, inclusive
    };
    static thread_local std::vector<Box> lit;
    static thread_local std::vector<std::size_t> litFiber;
    lit.clear();
    litFiber.clear();
    for (std::size_t f = 0; f < fibers_.size(); ++f) {
        const FiberDisc& d = fibers_[f];
        double add = levels[f] - options_.background;
        if (add == 0.0)
            continue;
        int ix0 = std::max(0, static_cast<int>(std::floor(d.x - d.radius)) - static_cast<int>(x0));
        int iy0 = std::max(0, static_cast<int>(std::floor(d.y - d.radius)) - static_cast<int>(y0));
        int ix1 = std::min(static_cast<int>(fw) - 1,
                           static_cast<int>(std::ceil(d.x + d.radius)) - static_cast<int>(x0));
        int iy1 = std::min(static_cast<int>(fh) - 1,
                           static_cast<int>(std::ceil(d.y + d.radius)) - static_cast<int>(y0));
        if (ix0 > ix1 || iy0 > iy1)
            continue;
        lit.push_back(Box{ix0, iy0, ix1, iy1});
        litFiber.push_back(f);
    }
    // The bins a box reaches, in unbinned pixels (the summing below reads whole bins).
    auto binRange = [&](const Box& box, unsigned int* px0, unsigned int* py0, unsigned int* px1, unsigned int* py1) {
        const unsigned int bx0 = static_cast<unsigned int>(box.x0) / binning;
        const unsigned int by0 = static_cast<unsigned int>(box.y0) / binning;
        const unsigned int bx1 = std::min(w - 1, static_cast<unsigned int>(box.x1) / binning);
        const unsigned int by1 = std::min(h - 1, static_cast<unsigned int>(box.y1) / binning);
        *px0 = bx0 * binning;
        *py0 = by0 * binning;
        *px1 = (bx1 + 1) * binning - 1;
        *py1 = (by1 + 1) * binning - 1;
    };
    for (const Box& box : lit) {
        unsigned int px0, py0, px1, py1;
        binRange(box, &px0, &py0, &px1, &py1);
        for (unsigned int y = py0; y <= py1; ++y)
            std::fill(full.get() + static_cast<std::size_t>(y) * fw + px0, full.get() + static_cast<std::size_t>(y) * fw + px1 + 1,
                      options_.background);
    }
    for (std::size_t k = 0; k < lit.size(); ++k) {
        const FiberDisc& d = fibers_[litFiber[k]];
        const double add = levels[litFiber[k]] - options_.background;
        const int ix0 = lit[k].x0, iy0 = lit[k].y0, ix1 = lit[k].x1, iy1 = lit[k].y1;
        const double r2 = d.radius * d.radius;
        const double in2 = (d.radius - 0.75) * (d.radius - 0.75);
        const double out2 = (d.radius + 0.75) * (d.radius + 0.75);
        for (int y = iy0; y <= iy1; ++y) {
            for (int x = ix0; x <= ix1; ++x) {
                double sx = x + x0 + 0.5 - d.x, sy = y + y0 + 0.5 - d.y;
                double d2 = sx * sx + sy * sy;
                double cover;
                if (d2 <= in2) {
                    cover = 1.0;
                } else if (d2 >= out2) {
                    continue;
                } else {
                    int hits = 0;
                    for (int a = 0; a < kSub; ++a)
                        for (int b = 0; b < kSub; ++b) {
                            double ex = x + x0 + (b + 0.5) / kSub - d.x;
                            double ey = y + y0 + (a + 0.5) / kSub - d.y;
                            hits += ex * ex + ey * ey <= r2 ? 1 : 0;
                        }
                    cover = static_cast<double>(hits) / (kSub * kSub);
                }
                full[static_cast<std::size_t>(y) * fw + static_cast<std::size_t>(x)] += add * cover;
            }
        }
    }
    // A bin outside every lit disc's box holds the background only: it takes the value of a
    // bin of background, summed as any bin is. Only the bins of the discs' boxes are summed.
    const double n = static_cast<double>(binning) * binning;
    auto level = [&](double sum) {
        return static_cast<std::uint16_t>(std::clamp(std::lround(sum / n), 0L, 65535L));
    };
    double backgroundSum = 0.0;
    for (unsigned int k = 0; k < binning * binning; ++k)
        backgroundSum += options_.background;
    out.assign(static_cast<std::size_t>(w) * h, level(backgroundSum));
    for (const Box& box : lit) {
        const unsigned int bx0 = static_cast<unsigned int>(box.x0) / binning;
        const unsigned int by0 = static_cast<unsigned int>(box.y0) / binning;
        const unsigned int bx1 = std::min(w - 1, static_cast<unsigned int>(box.x1) / binning);
        const unsigned int by1 = std::min(h - 1, static_cast<unsigned int>(box.y1) / binning);
        for (unsigned int y = by0; y <= by1; ++y)
            for (unsigned int x = bx0; x <= bx1; ++x) {
                double sum = 0.0;
                for (unsigned int b = 0; b < binning; ++b)
                    for (unsigned int a = 0; a < binning; ++a)
                        sum += full[static_cast<std::size_t>(y * binning + b) * fw + x * binning + a];
                out[static_cast<std::size_t>(y) * w + x] = level(sum);
            }
    }
}
}  // namespace rig
