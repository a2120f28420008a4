#include "vantor3/processing/drawtools.h"

#include <algorithm>
#include <cstdlib>

void QVX_DrawTools::SetTrackPixel(int x, int y, const QVX_Frame& frame, std::uint8_t* image,
                                  std::uint16_t* countMap, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue) const
{
    if (!image || x <= 0 || y <= 0 || x >= frame.width || y >= frame.height)
        return;
    const std::size_t index = static_cast<std::size_t>(y) * frame.width + x;
    std::uint8_t* p = image + index * bytesPerPixel;
    const bool black = red == 0 && green == 0 && blue == 0;
    if (countMap) {
        std::uint16_t& count = countMap[index];
        if (!black) {
            if (count < 0xFFFF)
                ++count;
        } else {
            if (count == 0)
                return;
            if (--count != 0)
                return;
        }
    }
    p[0] = blue;
    p[1] = green;
    p[2] = red;
}

void QVX_DrawTools::DrawThickLine(int x1, int y1, int x2, int y2, const QVX_Frame& frame, std::uint8_t* image,
                                  std::uint16_t* countMap, int thickness, std::int32_t packedColor) const
{
    const auto red = static_cast<std::uint8_t>(packedColor >> 16);
    const auto green = static_cast<std::uint8_t>(packedColor >> 8);
    const auto blue = static_cast<std::uint8_t>(packedColor);
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    const bool acrossY = dx >= dy;  // copies move across the line's main direction
    const int copies = std::max(thickness, 1);
    for (int k = 0; k < copies; ++k) {
        const int ox = acrossY ? 0 : k, oy = acrossY ? k : 0;
        int x = x1, y = y1, err = dx - dy;
        for (;;) {
            SetTrackPixel(x + ox, y + oy, frame, image, countMap, red, green, blue);
            if (x == x2 && y == y2)
                break;
            const int e2 = 2 * err;
            if (e2 > -dy) {
                err -= dy;
                x += sx;
            }
            if (e2 < dx) {
                err += dx;
                y += sy;
            }
        }
    }
}
