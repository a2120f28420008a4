// Zone geometry of a 640 x 480 arena with 10 zones, each made of a circle, a rotated rectangle
// and a freehand polygon combined by different operations, inside an arena with a hole.
#include "vantor3/model/polyspans.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Only shapes and zones are put together here. Callers run RebuildAll themselves before they read
// a polygon or rasterize, either once as set-up or inside the loop when the combining is to be
// timed.
std::unique_ptr<QVX_Arena> MakeArena()
{
    auto arena = std::make_unique<QVX_Arena>(0);
    arena->AddShape(std::make_unique<QVX_EllipseShape>(0, 320.f, 240.f, 300.f, 220.f, 0.f, QVX_OpUnion, 0));
    arena->AddShape(std::make_unique<QVX_CircleShape>(0, 320.f, 240.f, 40.f, 40.f, 0.f, QVX_OpDifference, 0));
    for (int z = 0; z < 10; ++z) {
        auto zone = std::make_unique<QVX_BasicZOI>(0);
        zone->index = z;
        // Zones fill five columns and two rows: z = 7 gives column 2 and row 1, so its centre is
        // (320, 340).
        const float cx = 80.f + (z % 5) * 120.f;
        const float cy = 140.f + (z / 5) * 200.f;
        zone->AddShape(std::make_unique<QVX_CircleShape>(0, cx, cy, 45.f, 45.f, 0.f, QVX_OpUnion, z));
        // The operation number of the rectangle is z % 4 and that of the polygon is one further,
        // wrapping, so the two differ in every zone: z = 3 gives 3 and 0.
        zone->AddShape(std::make_unique<QVX_RectangleShape>(0, cx + 20.f, cy, 35.f, 20.f, 25.f, z % 4, z));
        auto poly = std::make_unique<QVX_FreehandShape>(0, 0.f, (z + 1) % 4, z);
        // Points are 15 degrees apart with radii alternating 50 and 30, which makes twelve tips.
        // The star's centre is 10 left of and 10 below the circle's.
        for (int k = 0; k < 24; ++k) {
            const double t = 2.0 * 3.14159265358979 * k / 24;
            const double r = (k % 2) ? 30.0 : 50.0;  // a star: concave
            poly->AddPoint(cx - 10.0 + r * std::cos(t), cy + 10.0 + r * std::sin(t));
        }
        // Must follow the last AddPoint and precede the move, after which poly is null.
        poly->BuildContour();
        zone->AddShape(std::move(poly));
        arena->AddZone(std::move(zone));
    }
    return arena;
}

void BM_CombineZones(benchmark::State& state)
{
    auto arena = MakeArena();
    for (auto _ : state) {
        arena->RebuildAll(kWidth, kHeight);
        benchmark::DoNotOptimize(arena->polygon.contours.data());
    }
}
BENCHMARK(BM_CombineZones)->Unit(benchmark::kMicrosecond);

void BM_RasterizeZoneMasks(benchmark::State& state)
{
    auto arena = MakeArena();
    arena->RebuildAll(kWidth, kHeight);
    std::vector<std::uint8_t> mask(kWidth * kHeight);
    for (auto _ : state) {
        // The arena and the zones share one mask buffer with a row step of kWidth bytes; only the
        // summed return values are kept.
        int pixels = arena->RasterizeMask(kWidth, kHeight, mask.data(), kWidth);
        for (const auto& zone : arena->zones) {
            pixels += zone->RasterizeMask(kWidth, kHeight, mask.data(), kWidth);
        }
        benchmark::DoNotOptimize(pixels);
    }
}
BENCHMARK(BM_RasterizeZoneMasks)->Unit(benchmark::kMicrosecond);

void BM_CombineAndRasterize(benchmark::State& state)
{
    auto arena = MakeArena();
    std::vector<std::uint8_t> mask(kWidth * kHeight);
    for (auto _ : state) {
        arena->RebuildAll(kWidth, kHeight);
        int pixels = arena->RasterizeMask(kWidth, kHeight, mask.data(), kWidth);
        for (const auto& zone : arena->zones) {
            pixels += zone->RasterizeMask(kWidth, kHeight, mask.data(), kWidth);
        }
        benchmark::DoNotOptimize(pixels);
    }
}
BENCHMARK(BM_CombineAndRasterize)->Unit(benchmark::kMicrosecond);

void BM_BuildPolygonSpans(benchmark::State& state)
{
    auto arena = MakeArena();
    arena->RebuildAll(kWidth, kHeight);
    QVX_SpanTable table(kHeight);
    for (auto _ : state) {
        // Empties the rows in place, so each iteration starts from the same state without
        // constructing a new table.
        for (auto& row : table) {
            row.clear();
        }
        for (const auto& zone : arena->zones) {
            for (std::size_t c = 0; c < zone->polygon.contours.size(); ++c) {
                const QVX_Contour& contour = zone->polygon.contours[c];
                // contours and holes are parallel arrays, so index c must address both.
                const bool hole = zone->polygon.holes[c] != 0;
                const auto v = QVX_MakeSpanVertices(contour, !hole);
                // Start values lie outside the image so that the first vertex within it replaces
                // both. Rows 95 and 185 give 95..185, while a contour without vertices leaves 480
                // and -1, a reversed range.
                int top = kHeight, bottom = -1;
                for (const auto& p : v) {
                    top = std::min(top, p.ry);
                    bottom = std::max(bottom, p.ry);
                }
                BuildPolygonSpans(static_cast<int>(v.size()), v.data(), top, bottom, kHeight, table, hole);
            }
        }
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_BuildPolygonSpans)->Unit(benchmark::kMicrosecond);

} // namespace
