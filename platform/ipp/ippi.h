// Image primitives on row-major buffers with row steps.
//
// Every function takes pointers to the first pixel of its region of interest, the row step of
// each image in bytes and the region size, and returns a status: ippStsNullPtrErr for a null
// pointer, ippStsSizeErr for a width or height below 1, ippStsStepErr for a step below one row,
// ippStsBadArgErr for another argument out of range. On an error nothing is written.
//
// Channel suffixes: C1 one channel, C3 three interleaved channels, C4 four, AC4 four channels of
// which the fourth is left untouched in the destination (and ignored in a source). Colour images
// keep the frame byte order blue, green, red (and a fourth byte) unless a name says otherwise.
// An "I" suffix works in place. "Sfs" results are scaled by 2^-scaleFactor.
//
// Rounding: where a result is rounded to an integer, halves go to the even integer (the common
// image-primitive convention for scaled results) unless the function says otherwise; results
// are saturated to the destination range. Source and destination regions must not overlap
// unless the function works in place.
//
// All functions run on the calling thread; they keep no state and may be called from several
// threads at once on different images.
#pragma once

#include <vector>

#include "platform/ipp/ipptypes.h"

// ---- Copy and set ------------------------------------------------------------------------------

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiCopy_16u_C1R(const Ipp16u* pSrc, int srcStep, Ipp16u* pDst, int dstStep, IppiSize roi);
// Four-channel to three-channel (the fourth byte dropped) and back (the fourth byte untouched).
IppStatus ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);

IppStatus ippiSet_8u_C1R(Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roi);
// Sets the first three bytes of every four-byte pixel and leaves the fourth.
IppStatus ippiSet_8u_AC4R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiSet_8u_C4R(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roi);

// ---- Logical operations (per byte) --------------------------------------------------------------

IppStatus ippiAnd_8u_C1R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step,
                         Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiOr_8u_C1R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step,
                        Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiXor_8u_C1R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step,
                         Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiAnd_8u_C4R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step,
                         Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiOr_8u_C4R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step,
                        Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiXor_8u_C4R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step,
                         Ipp8u* pDst, int dstStep, IppiSize roi);
// srcDst = srcDst op src.
IppStatus ippiAnd_8u_C1IR(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roi);
IppStatus ippiOr_8u_C1IR(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roi);
IppStatus ippiXor_8u_C1IR(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roi);
IppStatus ippiAnd_8u_C4IR(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roi);
IppStatus ippiOr_8u_C4IR(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roi);
IppStatus ippiXor_8u_C4IR(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roi);

// ---- Thresholds --------------------------------------------------------------------------------

// dst = value where (src cmp threshold) holds, otherwise src. ippCmpLess: src < threshold;
// ippCmpGreater: src > threshold; the other comparisons likewise.
IppStatus ippiThreshold_Val_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                   IppiSize roi, Ipp8u threshold, Ipp8u value, IppCmpOp cmp);
IppStatus ippiThreshold_Val_8u_C1IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi, Ipp8u threshold,
                                    Ipp8u value, IppCmpOp cmp);

// ---- Arithmetic --------------------------------------------------------------------------------

// dst = saturate(round((src - value) · 2^-scaleFactor)): negative differences give 0, a negative
// scale factor multiplies (and saturates at 255). Halves round to even: with scale factor 1 the
// differences 1, 3, 5 give 0, 2, 2. Any scale factor is accepted (from 9 on every result is 0).
IppStatus ippiSubC_8u_C1RSfs(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst, int dstStep,
                             IppiSize roi, int scaleFactor);
IppStatus ippiSubC_8u_C1IRSfs(Ipp8u value, Ipp8u* pSrcDst, int srcDstStep, IppiSize roi, int scaleFactor);

// ---- Statistics --------------------------------------------------------------------------------

// Sum of all pixel values (exact for any image that fits in memory).
IppStatus ippiSum_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize roi, Ipp64f* pSum);

// Mean of the pixels whose mask byte is not 0; 0 when the mask selects no pixel.
IppStatus ippiMean_8u_C1MR(const Ipp8u* pSrc, int srcStep, const Ipp8u* pMask, int maskStep,
                           IppiSize roi, Ipp64f* pMean);
// The same for channel coi (1, 2 or 3: the first, second or third byte of a pixel) of a
// three-channel image.
IppStatus ippiMean_8u_C3CMR(const Ipp8u* pSrc, int srcStep, const Ipp8u* pMask, int maskStep,
                            IppiSize roi, int coi, Ipp64f* pMean);

// Image moments with the pixel values as weights, x and y counted from the region's origin,
// orders up to 3. The state is plain data filled by ippiMoments64f_8u_C1R.
struct IppiMomentState_64f {
    Ipp64f m[4][4] = {}; // m[p][q] = sum of x^p · y^q · I(x, y), for p + q <= 3
};
IppStatus ippiMoments64f_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize roi, IppiMomentState_64f* pState);
// Spatial moment m(mOrd, nOrd) = sum of x^mOrd · y^nOrd · I; orders 0 .. 3 with mOrd + nOrd <= 3.
IppStatus ippiGetSpatialMoment_64f(const IppiMomentState_64f* pState, int mOrd, int nOrd, Ipp64f* pValue);
// Central moment mu(mOrd, nOrd) about the centroid (m10 / m00, m01 / m00); 0 when m00 is 0
// (except mu00 = m00).
IppStatus ippiGetCentralMoment_64f(const IppiMomentState_64f* pState, int mOrd, int nOrd, Ipp64f* pValue);

// ---- Colour conversions ------------------------------------------------------------------------

// dst = coeffs[0] · byte0 + coeffs[1] · byte1 + coeffs[2] · byte2 of each pixel (blue, green,
// red in frame order), in float, rounded (halves to even) and saturated to 0 .. 255. Weights
// must be finite (ippStsBadArgErr otherwise).
IppStatus ippiColorToGray_8u_C3C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                   IppiSize roi, const Ipp32f coeffs[3]);
IppStatus ippiColorToGray_8u_AC4C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                    IppiSize roi, const Ipp32f coeffs[3]);

// Blue-green-red to hue, saturation, value, one byte each in that order. V = max, S = 255 ·
// (max - min) / max (0 when max is 0), H = hue angle · 255 / 360 (0 for grey pixels; red is 0,
// green 85, blue 170), each rounded with halves to even. AC4: the fourth byte of the source is
// ignored and that of the destination left untouched.
IppStatus ippiBGRToHSV_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiBGRToHSV_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);

// BT.601 studio range: Y = 16 + (65.481 R + 128.553 G + 24.966 B) / 255, Cb = 128 + (-37.797 R
// - 74.203 G + 112 B) / 255, Cr = 128 + (112 R - 93.786 G - 18.214 B) / 255, in 16-bit fixed
// point, rounded half up.
//
// Packed blue-green-red to planar 4:2:0: pDst[0] the Y plane (width × height), pDst[1] the Cb
// plane and pDst[2] the Cr plane, each (width + 1) / 2 × (height + 1) / 2. The chroma of a 2 × 2
// block comes from the mean colour of its four pixels; at an odd right or bottom edge the last
// column or row stands in for the missing one.
IppStatus ippiBGRToYCbCr420_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], int dstStep[3],
                                     IppiSize roi);
// Packed blue-green-red (C3) or four-byte (AC4) pixels to packed 4:2:2 in the byte order Cb Y0
// Cr Y1 per pixel pair; the chroma of a pair comes from its mean colour. A row of odd width ends
// with a whole group whose second Y repeats the last pixel.
IppStatus ippiBGRToCbYCr422_8u_C3C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiBGRToCbYCr422_8u_AC4C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
// Packed 4:2:2 (Cb Y0 Cr Y1 per pixel pair; a row of odd width ends with a whole group) to planar
// 4:2:0 as above: Y is copied, each chroma sample is the mean of the two rows of its pair,
// rounded half up ((a + b + 1) / 2); an odd last row keeps its own chroma.
IppStatus ippiCbYCr422ToYCbCr420_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], int dstStep[3],
                                          IppiSize roi);

// ---- Bayer demosaicing -------------------------------------------------------------------------

// Raw colour-filter image (one byte per pixel, layout `grid` at the region's top-left pixel) to
// blue-green-red by bilinear interpolation: a missing colour is the mean of the two or four
// nearest pixels of that colour, rounded half up. Pixels outside the region are taken from the
// mirror image about the edge pixel (x = -1 reads x = 1), which keeps the colour layout, so
// the region needs at least 2 × 2 pixels. AC4: the fourth destination byte is left untouched.
IppStatus ippiCFAToBGR_8u_C1C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                IppiBayerGrid grid);
IppStatus ippiCFAToBGR_8u_C1AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                 IppiBayerGrid grid);

// ---- Filters -----------------------------------------------------------------------------------

// 3 × 3 Gaussian with standard deviation sigma (> 0). The 1-D kernel (e, 1, e) / (1 + 2e), e =
// exp(-1 / (2 sigma²)), is held in 8-bit fixed point (outer weights rounded, the centre taking
// the rest of 256), the 2-D sum is exact and rounded half up. The neighbours are read from the
// image around the region: one row above and below and one column left and right of it must be
// readable. Source and destination must be different images.
IppStatus ippiFilterGaussian3x3_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                       IppiSize roi, Ipp32f sigma);

// ---- Linear resize -----------------------------------------------------------------------------

// A prepared resize from one size to another: per destination column and row the two source
// indices and the weight of the second one (8-bit fixed point). Destination pixel centres map to
// source positions (d + 0.5) · src / dst - 0.5; positions outside the source take the edge
// pixels (replicated border). Prepare once per pair of sizes; resizing then allocates nothing.
struct IppiResizeSpec {
    IppiSize srcSize{0, 0};
    IppiSize dstSize{0, 0};
    std::vector<int> x0, x1, y0, y1;
    std::vector<Ipp16u> xWeight, yWeight;
};
IppStatus ippiResizeLinearInit_8u(IppiSize srcSize, IppiSize dstSize, IppiResizeSpec* pSpec);
// Bytes of the work buffer that ippiResizeLinear_8u_* needs for `numChannels` (1 or 4).
IppStatus ippiResizeGetBufferSize_8u(const IppiResizeSpec* pSpec, int numChannels, int* pBufferSize);
// Resizes the whole source (pSpec->srcSize) into the whole destination (pSpec->dstSize). Each
// output is interpolated horizontally and then vertically in fixed point and rounded half up.
// pBuffer: the work buffer of ippiResizeGetBufferSize_8u bytes, 2-byte aligned (ippsMalloc_8u).
// A spec and buffer may be used by one call at a time.
IppStatus ippiResizeLinear_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  const IppiResizeSpec* pSpec, Ipp8u* pBuffer);
IppStatus ippiResizeLinear_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  const IppiResizeSpec* pSpec, Ipp8u* pBuffer);
