/*
 * Draws thick lines into a tile by testing each pixel near the segment for its distance to it;
 * rectangles are four such lines. Pixels are overwritten, not blended, and scale shrinks the
 * coordinates but not the line width.
 */
#include "vantor3/model/overlayraster.h"

#include <algorithm>
#include <cmath>

void QVX_RasterizeLine(float x1, float y1, float x2, float y2, std::uint32_t* tile, int width, int height,
                       int lineWidth, std::uint32_t color, float scale)
{
    if (tile == nullptr || width <= 0 || height <= 0) {
        return;
    }
    if (scale > 1.0f) {
        x1 /= scale;
        y1 /= scale;
        x2 /= scale;
        y2 /= scale;
    }
    const double r = std::max(0.5, lineWidth / 2.0);
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    // The box around the segment, widened by r, is clipped to the tile, which keeps the writes in
    // bounds. From (2, 5) to (6, 5) with width 3, r is 1.5 and rows 3 to 7 are tested, but only 4
    // to 6 are coloured.
    const int xa = std::max(0, static_cast<int>(std::floor(std::min(x1, x2) - r)));
    const int xb = std::min(width - 1, static_cast<int>(std::ceil(std::max(x1, x2) + r)));
    const int ya = std::max(0, static_cast<int>(std::floor(std::min(y1, y2) - r)));
    const int yb = std::min(height - 1, static_cast<int>(std::ceil(std::max(y1, y2) + r)));
    for (int y = ya; y <= yb; ++y) {
        std::uint32_t* row = tile + static_cast<std::size_t>(y) * width;
        for (int x = xa; x <= xb; ++x) {
            // t is the nearest point along the segment; clamping gives round ends, and a
            // zero-length line becomes a dot.
            double t = len2 > 0.0 ? ((x - x1) * dx + (y - y1) * dy) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x1 + t * dx - x;
            const double ey = y1 + t * dy - y;
            if (ex * ex + ey * ey <= r * r) {
                row[x] = color;
            }
        }
    }
}

void QVX_RasterizeRectangle(float x, float y, float halfWidth, float halfHeight, std::uint32_t* tile, int width,
                            int height, int lineWidth, std::uint32_t color, float scale)
{
    const float l = x - halfWidth, r = x + halfWidth, t = y - halfHeight, b = y + halfHeight;
    QVX_RasterizeLine(l, t, r, t, tile, width, height, lineWidth, color, scale);
    QVX_RasterizeLine(r, t, r, b, tile, width, height, lineWidth, color, scale);
    QVX_RasterizeLine(r, b, l, b, tile, width, height, lineWidth, color, scale);
    QVX_RasterizeLine(l, b, l, t, tile, width, height, lineWidth, color, scale);
}
