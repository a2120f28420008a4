// Basic types of the image primitives: pixel types, sizes, rectangles, status codes and the
// small enumerations the primitives take.
//
// Images are row-major buffers described by a pointer to the first pixel of the region of
// interest, a row step in bytes and the region's size in pixels. A step must hold at least one
// row of the region (width × channels × bytes per sample); it may be larger, so a region inside
// a bigger image is passed as a pointer into it with the big image's step.
#pragma once

#include <cstdint>

using Ipp8u = std::uint8_t;
using Ipp8s = std::int8_t;
using Ipp16u = std::uint16_t;
using Ipp16s = std::int16_t;
using Ipp32u = std::uint32_t;
using Ipp64u = std::uint64_t;
using Ipp32s = std::int32_t;
using Ipp64s = std::int64_t;
using Ipp32f = float;
using Ipp64f = double;

struct IppiSize {
    int width;
    int height;
};

struct IppiPoint {
    int x;
    int y;
};

struct IppiRect {
    int x;
    int y;
    int width;
    int height;
};

// Result of every primitive. 0 is success; errors are negative and leave the destination
// untouched (arguments are checked before any pixel is written).
enum IppStatus : int {
    ippStsNoErr = 0,
    ippStsBadArgErr = -1,   // an argument outside its range (scale factor, channel, order, sigma)
    ippStsNullPtrErr = -2,  // a required pointer is null
    ippStsSizeErr = -3,     // a width or height below 1 (or too small for the operation)
    ippStsStepErr = -4,     // a row step smaller than one row of the region
    ippStsMemAllocErr = -5, // an allocation failed
};

// Comparison of the threshold primitives: the pixel is compared with the threshold.
enum IppCmpOp : int {
    ippCmpLess = 0,
    ippCmpLessEq = 1,
    ippCmpEq = 2,
    ippCmpGreaterEq = 3,
    ippCmpGreater = 4,
};

// Colour filter layout of a raw sensor image, named by its top-left 2 × 2 cell read row by row
// (BGGR: blue at (0, 0), green at (1, 0) and (0, 1), red at (1, 1)).
enum IppiBayerGrid : int {
    ippiBayerBGGR = 0,
    ippiBayerRGGB = 1,
    ippiBayerGBRG = 2,
    ippiBayerGRBG = 3,
};
