// The line routine of the track images: Bresenham lines with a thickness, written pixel by
// pixel with an optional count map so that an erased segment keeps the pixels that newer
// segments still cover.
//
// Runs on the frame thread under the processor lock, like the drawing member that owns it.
#pragma once

#include <cstdint>

#include "vantor3/processing/frame.h"

class QVX_DrawTools {
public:
    // Draws the line from (x1, y1) to (x2, y2) `thickness` times (at least once), each copy moved
    // by one more pixel across the line (in y for a mostly horizontal line, in x otherwise),
    // through SetTrackPixel. The colour is packed red << 16 | green << 8 | blue.
    void DrawThickLine(int x1, int y1, int x2, int y2, const QVX_Frame& frame, std::uint8_t* image,
                       std::uint16_t* countMap, int thickness, std::int32_t packedColor) const;

    // Ignores points with x <= 0, y <= 0, x >= width or y >= height. With a count map a colour
    // that is not black increments the pixel's counter (saturating) and writes the colour; black
    // decrements it and clears the colour bytes when it falls from 1 to 0 (a counter at 0 stays
    // 0 and the pixel is left). Without a map the colour is written. Only the blue, green and red
    // bytes of a pixel are written.
    void SetTrackPixel(int x, int y, const QVX_Frame& frame, std::uint8_t* image, std::uint16_t* countMap,
                       std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;

    int bytesPerPixel = 4;  // of the track images: the drawing member's colour bytes per pixel
};
