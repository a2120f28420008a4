// Rasterisers that draw zone outlines into the 32-bit overlay tiles of a view: one pixel per
// 32-bit value, rows of `width` values, row 0 at the top. Coordinates are frame pixels; when the
// view shows the frame reduced (scale above 1) they are divided by the scale first.
#pragma once

#include <cstdint>

// A line from (x1, y1) to (x2, y2) of lineWidth pixels: every pixel whose centre lies within
// lineWidth / 2 (at least half a pixel) of the segment gets the colour. Pixels outside the tile
// are skipped.
void QVX_RasterizeLine(float x1, float y1, float x2, float y2, std::uint32_t* tile, int width, int height,
                       int lineWidth, std::uint32_t color, float scale);

// The four edges of the rectangle from (x - halfWidth, y - halfHeight) to (x + halfWidth,
// y + halfHeight).
void QVX_RasterizeRectangle(float x, float y, float halfWidth, float halfHeight, std::uint32_t* tile, int width,
                            int height, int lineWidth, std::uint32_t color, float scale);
