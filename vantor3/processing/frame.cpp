/*
 * Derives the dependent sizes of a frame from its width and height in one pass, and packs
 * positions by rounding each coordinate before joining them.
 */
#include "vantor3/processing/frame.h"

#include "vantor3/core/coreutils.h"

void QVX_Frame::ComputeSizes()
{
    // Integer division drops remainders: 5 × 5 gives halfWidth 2 and quarterArea 6, not 2 × 2.
    const int w = width, h = height;
    halfWidth = w / 2;
    halfHeight = h / 2;
    quarterArea = w * h / 4;
    area64 = w * h / 64;
    bytesPerPixel3 = 3;
    bytesPerPixel4 = 4;
    bytesPerPixel8 = 1;
    bytesPerPixel16 = 2;
    bytesPerPixelExtra = 2;
    imageBytes3 = 3 * w * h;
    imageBytes4 = 4 * w * h;
    planeBytes8 = w * h;
    planeBytes16 = 2 * w * h;
    planeBytes16b = 2 * w * h;
    pixelCount = w * h;
    rowBytes3 = 3 * w;
    rowBytes4 = 4 * w;
    rowBytes16 = 2 * w;
    rowBytes8 = w;
    rowBytes16b = 2 * w;
    blocks16 = 2 * w * h / 16;
}

std::int32_t PackRoundedPoint(float x, float y)
{
    return PackPoint(RoundToInt(x), RoundToInt(y));
}
