/*
 * Renders a top-down picture of an animal in a round arena and gives the exact positions behind
 * it, both worked out from the options and the frame number alone. The constructor draws the path
 * and body size once. After that, TruthInto turns a frame number into a time, asks Position for
 * the body centre, takes the heading from the path's derivative and places the spots. RenderRgb
 * paints from that same truth over a cached floor, so picture and truth agree. Frames can be asked
 * for in any order, since none depends on an earlier one.
 */
#include "platform/rig/scene_arena.h"

#include <algorithm>
#include <cmath>

#include "platform/rig/scene_random.h"

namespace rig {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSub = 4;  // supersamples per pixel side

// An LED is a light: it outshines the painted floor and markers (a quarter of its channels' sum,
// the brightness the LED tracker thresholds, is about 159 against their 128 at most), and its
// colour shows as the tint of its bright spot.
const SceneColor kLedColors[4] = {{255, 190, 190}, {190, 255, 190}, {190, 190, 255}, {255, 255, 190}};
// The LED and marker counts index these colour and place tables directly, which is why the
// constructor caps both counts at 4.
const SceneColor kMarkerColors[4] = {{255, 0, 255}, {0, 255, 255}, {255, 128, 0}, {128, 0, 255}};
// Places on the body as fractions of its length (along the heading) and width (to the left).
const double kLedPlaces[4][2] = {{0.36, 0.0}, {-0.08, 0.0}, {0.12, 0.28}, {0.12, -0.28}};
const double kMarkerPlaces[4][2] = {{-0.36, 0.0}, {0.02, 0.34}, {0.02, -0.34}, {0.24, 0.0}};

// Blends colour c into the RGB pixel with coverage a (0..1).
void Blend(std::uint8_t* px, SceneColor c, double a)
{
    if (a <= 0.0)
        return;
    if (a >= 1.0) {
        px[0] = c.r;
        px[1] = c.g;
        px[2] = c.b;
        return;
    }
    // The mix lies between the old value and the colour, so it needs no clamp. A quarter coverage
    // of body grey 60 on floor grey 170 gives 142.5, which lround takes to 143.
    px[0] = static_cast<std::uint8_t>(std::lround(px[0] * (1.0 - a) + c.r * a));
    px[1] = static_cast<std::uint8_t>(std::lround(px[1] * (1.0 - a) + c.g * a));
    px[2] = static_cast<std::uint8_t>(std::lround(px[2] * (1.0 - a) + c.b * a));
}

// Draws a shape given by inside(x, y) over its bounding box, with supersampled coverage.
template <typename Inside>
void Fill(std::vector<std::uint8_t>& rgb, unsigned int w, unsigned int h, double x0, double y0,
          double x1, double y1, SceneColor c, Inside inside)
{
    // Clipping to the image lets a shape hang over an edge without writing outside the buffer. The
    // sizes are made signed before 1 is subtracted, as an unsigned 0 - 1 would wrap round.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(static_cast<int>(w) - 1, static_cast<int>(std::ceil(x1)));
    int iy1 = std::min(static_cast<int>(h) - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    hits += inside(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub) ? 1 : 0;
            if (hits)
                Blend(&rgb[(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 3], c,
                      static_cast<double>(hits) / (kSub * kSub));
        }
    }
}

}  // namespace

ArenaScene::ArenaScene(const ArenaSceneOptions& options) : options_(options)
{
    options_.ledCount = std::min(options_.ledCount, 4u);
    options_.markerCount = std::min(options_.markerCount, 4u);
    if (options_.framesPerSecond <= 0.0)
        options_.framesPerSecond = 30.0;
    // Everything random is drawn from here on in a fixed sequence. Adding, removing or swapping a
    // Uniform call shifts the later draws, so the same seed would give another path.
    SceneRandom rnd(options_.seed);
    double w = options_.width, h = options_.height;
    radius_ = 0.45 * std::min(w, h);
    cx_ = w / 2.0 + rnd.Uniform(-0.02, 0.02) * w;
    cy_ = h / 2.0 + rnd.Uniform(-0.02, 0.02) * h;
    // For 752 x 480 the radius is 216, so the length is 95.04 pixels before the random factor.
    bodyLength_ = 0.22 * radius_ * 2.0 * rnd.Uniform(0.9, 1.1);
    bodyWidth_ = bodyLength_ * 0.45;
    // The two amplitudes on an axis add up to 0.95 of reach, so the body centre strays no further
    // than that from the arena's middle along x or along y. The second wave is the smaller one,
    // with twice the frequency range.
    double reach = radius_ - bodyLength_ * 0.6;
    for (int i = 0; i < 2; ++i) {
        ax_[i] = reach * (i == 0 ? 0.6 : 0.35);
        ay_[i] = reach * (i == 0 ? 0.6 : 0.35);
        fx_[i] = rnd.Uniform(0.03, 0.09) * (i + 1);
        fy_[i] = rnd.Uniform(0.03, 0.09) * (i + 1);
        px_[i] = rnd.Uniform(0.0, 2.0 * kPi);
        py_[i] = rnd.Uniform(0.0, 2.0 * kPi);
    }
}

// The floor and its surround are the same in every frame: drawn at the first frame and kept (a rig
// has many cameras that never take a frame).
const std::vector<std::uint8_t>& ArenaScene::Floor() const
{
    // Floor is const but fills a mutable member, so call_once makes threads that render the first
    // frame together wait for one drawing. Nothing writes floor_ afterwards, so the returned
    // reference can be read without a lock for as long as the scene lives.
    std::call_once(floorDrawn_, [this] {
        const unsigned int iw = options_.width, ih = options_.height;
        floor_.assign(static_cast<std::size_t>(iw) * ih * 3, kSurround);
        // Whole pixels inside need no supersampling, only the rim does.
        const double r2 = radius_ * radius_;
        // A sample lies at most about 0.53 pixels from its pixel's centre, so a margin of 1 pixel
        // on either side of the rim is enough: within it all 16 samples hit, beyond it none does.
        const double inner = (radius_ - 1.0) * (radius_ - 1.0);
        for (unsigned int y = 0; y < ih; ++y) {
            for (unsigned int x = 0; x < iw; ++x) {
                double dx = x + 0.5 - cx_, dy = y + 0.5 - cy_;
                double d2 = dx * dx + dy * dy;
                std::uint8_t* px = &floor_[(static_cast<std::size_t>(y) * iw + x) * 3];
                if (d2 <= inner) {
                    px[0] = px[1] = px[2] = kFloor;
                } else if (d2 <= (radius_ + 1.0) * (radius_ + 1.0)) {
                    int hits = 0;
                    for (int sy = 0; sy < kSub; ++sy)
                        for (int sx = 0; sx < kSub; ++sx) {
                            double ex = x + (sx + 0.5) / kSub - cx_, ey = y + (sy + 0.5) / kSub - cy_;
                            hits += ex * ex + ey * ey <= r2 ? 1 : 0;
                        }
                    Blend(px, {kFloor, kFloor, kFloor}, static_cast<double>(hits) / (kSub * kSub));
                }
            }
        }
    });
    return floor_;
}

void ArenaScene::Position(double t, double* x, double* y) const
{
    *x = cx_;
    *y = cy_;
    for (int i = 0; i < 2; ++i) {
        *x += ax_[i] * std::sin(2.0 * kPi * fx_[i] * t + px_[i]);
        *y += ay_[i] * std::sin(2.0 * kPi * fy_[i] * t + py_[i]);
    }
}

ArenaTruth ArenaScene::Truth(std::uint64_t frame) const
{
    ArenaTruth t;
    TruthInto(frame, t);
    return t;
}

void ArenaScene::TruthInto(std::uint64_t frame, ArenaTruth& t) const
{
    t.frame = frame;
    t.leds.clear();
    t.markers.clear();
    t.leds.reserve(options_.ledCount);
    t.markers.reserve(options_.markerCount);
    double time = static_cast<double>(frame) / options_.framesPerSecond;
    Position(time, &t.bodyX, &t.bodyY);
    // This is Position differentiated term by term, so a change to the path there must be made
    // here too, or the animal would no longer face the way it moves.
    double vx = 0.0, vy = 0.0;
    for (int i = 0; i < 2; ++i) {
        vx += ax_[i] * 2.0 * kPi * fx_[i] * std::cos(2.0 * kPi * fx_[i] * time + px_[i]);
        vy += ay_[i] * 2.0 * kPi * fy_[i] * std::cos(2.0 * kPi * fy_[i] * time + py_[i]);
    }
    t.heading = (vx == 0.0 && vy == 0.0) ? 0.0 : std::atan2(vy, vx);
    t.bodyLength = bodyLength_;
    t.bodyWidth = bodyWidth_;
    double ux = std::cos(t.heading), uy = std::sin(t.heading);
    double lx = -uy, ly = ux;  // to the left of the heading
    // Turns a place given as body fractions into pixels. With heading 0, length 100 and width 45,
    // the place {0.12, 0.28} lands 12 pixels along +x and 12.6 along +y from the body centre.
    auto place = [&](const double* p, double radius, SceneColor c) {
        ArenaSpot s;
        s.x = t.bodyX + ux * p[0] * bodyLength_ + lx * p[1] * bodyWidth_;
        s.y = t.bodyY + uy * p[0] * bodyLength_ + ly * p[1] * bodyWidth_;
        s.radius = radius;
        s.color = c;
        return s;
    };
    // The lower limits keep spots several pixels wide on small sensors; for LEDs the limit takes
    // over below a body width of about 28 pixels.
    double ledRadius = std::max(2.5, bodyWidth_ * 0.09);
    double markerRadius = std::max(3.0, bodyWidth_ * 0.12);
    for (unsigned int i = 0; i < options_.ledCount; ++i)
        t.leds.push_back(place(kLedPlaces[i], ledRadius, kLedColors[i]));
    for (unsigned int i = 0; i < options_.markerCount; ++i)
        t.markers.push_back(place(kMarkerPlaces[i], markerRadius, kMarkerColors[i]));
}

void ArenaScene::RenderRgb(std::uint64_t frame, std::vector<std::uint8_t>& rgb) const
{
    const unsigned int w = options_.width, h = options_.height;
    const std::vector<std::uint8_t>& floor = Floor();
    rgb.assign(floor.begin(), floor.end());
    // Kept by the rendering thread: a frame allocates nothing.
    static thread_local ArenaTruth t;
    // Scenes rendered on the same thread share this object, so it is refilled in full before each
    // use.
    TruthInto(frame, t);
    double ux = std::cos(t.heading), uy = std::sin(t.heading);
    double a = t.bodyLength / 2.0, b = t.bodyWidth / 2.0;
    // The box uses the half length in both directions, which holds the ellipse at every heading
    // because the width is only 0.45 of the length.
    Fill(rgb, w, h, t.bodyX - a, t.bodyY - a, t.bodyX + a, t.bodyY + a, {kBody, kBody, kBody},
         [&](double x, double y) {
             double dx = x - t.bodyX, dy = y - t.bodyY;
             double u = dx * ux + dy * uy, v = -dx * uy + dy * ux;
             return (u * u) / (a * a) + (v * v) / (b * b) <= 1.0;
         });
    auto spot = [&](const ArenaSpot& s) {
        Fill(rgb, w, h, s.x - s.radius, s.y - s.radius, s.x + s.radius, s.y + s.radius, s.color,
             [&](double x, double y) {
                 double dx = x - s.x, dy = y - s.y;
                 return dx * dx + dy * dy <= s.radius * s.radius;
             });
    };
    // LEDs are drawn last so that they stay on top where spots overlap.
    for (const ArenaSpot& s : t.markers)
        spot(s);
    for (const ArenaSpot& s : t.leds)
        spot(s);
}

}  // namespace rig
