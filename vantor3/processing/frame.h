// The frame geometry of a processor and the packed point form of positions.
//
// QVX_Frame holds the width and height of the full-size frame, the half-size frame the trackers
// switch to for large objects, the area limits they compare with, and the byte sizes of every
// plane and image kind that follow from the size (ComputeSizes). The processor owns one per
// source and changes it only under its lock, when the frame size changes.
#pragma once

#include <cstdint>

struct QVX_Frame {
    // Sets every size field from width and height (and the half sizes and area limits).
    void ComputeSizes();

    int width = 0;
    int height = 0;
    int halfWidth = 0;       // width / 2
    int halfHeight = 0;      // height / 2
    int quarterArea = 0;     // width × height / 4
    int area64 = 0;          // width × height / 64

    int bytesPerPixel3 = 3;  // three-channel image
    int bytesPerPixel4 = 4;  // four-channel image (the working colour format)
    int bytesPerPixel8 = 1;  // 8-bit plane
    int bytesPerPixel16 = 2; // 16-bit plane
    int bytesPerPixelExtra = 2;

    int imageBytes3 = 0;     // 3wh
    int imageBytes4 = 0;     // 4wh
    int planeBytes8 = 0;     // wh
    int planeBytes16 = 0;    // 2wh
    int planeBytes16b = 0;   // 2wh
    int pixelCount = 0;      // wh
    int rowBytes3 = 0;       // 3w
    int rowBytes4 = 0;       // 4w
    int rowBytes16 = 0;      // 2w
    int rowBytes8 = 0;       // w
    int rowBytes16b = 0;     // 2w
    int blocks16 = 0;        // 2wh / 16: 16-byte blocks of a 16-bit plane
};

// Packs a position: y rounded in the upper 16 bits, x rounded in the lower 16 bits (each as a
// signed 16-bit value; halves round up). -1 is the packed form of "no point".
std::int32_t PackRoundedPoint(float x, float y);

constexpr std::int32_t kNoPackedPoint = -1;

inline std::int32_t PackPoint(int x, int y)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                     static_cast<std::uint16_t>(x));
}
inline int PackedX(std::int32_t p) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(p) & 0xFFFFu); }
inline int PackedY(std::int32_t p) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(p) >> 16); }
