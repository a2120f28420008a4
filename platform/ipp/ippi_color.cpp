// Colour conversions: weighted grey, HSV and the BT.601 YCbCr formats of the recorder.
//
// Four-byte pixels are read as one little-endian word and split with shifts, so the loops work
// on 32-bit lanes and vectorise without byte shuffles.
#include <algorithm>
#include <cstring>

#include "platform/ipp/ipp_check.h"
#include "platform/ipp/ippi.h"

using ipp_detail::CheckImages;
using ipp_detail::RoundHalfEven;
using ipp_detail::Row;

namespace {

// Converts 8-bit pixels stored as blue, green, red to grey, HSV or YCbCr, and repacks 4:2:2 YCbCr
// into three 4:2:0 planes. The public functions check pointers, size and steps first, then walk
// the rows and leave the arithmetic to small per-pixel helpers. Subsampled chroma is computed from
// sums of two or four pixels, so that rounding happens once, and an odd last column or row is
// paired with itself. No state is kept between calls.
inline Ipp32u LoadWord(const Ipp8u* p)
{
    // Copying through memcpy lets p have any alignment and respects the aliasing rules.
    Ipp32u w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void StoreWord(Ipp8u* p, Ipp32u w) { std::memcpy(p, &w, 4); }

// ---- Grey ----------------------------------------------------------------------------------

inline Ipp8u GrayOf(float c0, float c1, float c2, int b0, int b1, int b2)
{
    // The weights may be negative or sum to more than 1, so the result is limited to 0..255 before
    // it is narrowed to a byte. Weights 2, 0, 0 on a first byte of 200 give 400, stored as 255.
    float v = c0 * static_cast<float>(b0) + c1 * static_cast<float>(b1) + c2 * static_cast<float>(b2);
    v = v < 0.0f ? 0.0f : v;
    v = v > 255.0f ? 255.0f : v;
    return static_cast<Ipp8u>(static_cast<int>(RoundHalfEven(v)));
}

// __restrict promises that the two rows do not overlap. The fourth source byte is ignored.
void GrayRowAC4(const Ipp8u* __restrict s, Ipp8u* __restrict d, int n, float c0, float c1, float c2)
{
    for (int x = 0; x < n; ++x) {
        const Ipp32u w = LoadWord(s + 4 * x);
        d[x] = GrayOf(c0, c1, c2, int(w & 255u), int((w >> 8) & 255u), int((w >> 16) & 255u));
    }
}

void GrayRowC3(const Ipp8u* __restrict s, Ipp8u* __restrict d, int n, float c0, float c1, float c2)
{
    for (int x = 0; x < n; ++x)
        d[x] = GrayOf(c0, c1, c2, s[3 * x], s[3 * x + 1], s[3 * x + 2]);
}

// By its bits, since this file is compiled on the assumption that no value is NaN or infinite.
bool IsFiniteBits(float f)
{
    Ipp32u bits;
    std::memcpy(&bits, &f, 4);
    // In IEEE 754 single precision, infinities and NaNs are the values whose eight exponent bits
    // are all set; the mask drops sign and mantissa. 1.0f is 0x3F800000 and passes.
    return (bits & 0x7F800000u) != 0x7F800000u;
}

template <int Channels>
IppStatus ColorToGray(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi, const Ipp32f* c)
{
    // The coefficient pointer goes in with the image pointers because the next step reads through
    // it.
    if (IppStatus st = CheckImages(roi, {pSrc, pDst, c}, {{srcStep, Channels}, {dstStep, 1}}))
        return st;
    if (!IsFiniteBits(c[0]) || !IsFiniteBits(c[1]) || !IsFiniteBits(c[2]))
        return ippStsBadArgErr;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        if constexpr (Channels == 4)
            GrayRowAC4(s, d, roi.width, c[0], c[1], c[2]);
        else
            GrayRowC3(s, d, roi.width, c[0], c[1], c[2]);
    }
    return ippStsNoErr;
}

// ---- HSV -----------------------------------------------------------------------------------

// H, S and V of one pixel, packed as bytes 0, 1, 2 of a word. Everything is held in float,
// where every value here is a whole number below 2^24 and so exact; the two quotients are
// correctly rounded, and no true quotient lies closer than 1 / 3060 to a half, so rounding the
// float quotient gives the exactly rounded value.
inline Ipp32u HsvOf(int bi, int gi, int ri)
{
    const float b = float(bi), g = float(gi), r = float(ri);
    const float v = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    const float diff = v - mn;
    // n is the hue angle scaled so that a full circle is 6 · diff, with red at 0, green at 2 ·
    // diff and blue at 4 · diff. On equal maxima red wins over green, and green over blue. Pure
    // green has diff = 255 and n = 510, so h = 255 · 510 / 1530 = 85.
    float n = v == r ? g - b : (v == g ? b - r + 2.0f * diff : r - g + 4.0f * diff);
    // Negative only when red is the maximum and blue exceeds green. Blue 102, green 0, red 255
    // give n = -102, wrapped to 1428, and h = 238.
    n = n < 0.0f ? n + 6.0f * diff : n;
    // The lower limit of 1 matters only for a zero divisor: black gets s = 0, and any grey gets h
    // = 0 since n is 0 as well.
    const float s = RoundHalfEven(255.0f * diff / std::max(v, 1.0f));
    const float h = RoundHalfEven(255.0f * n / (6.0f * std::max(diff, 1.0f)));
    return Ipp32u(int(h)) | (Ipp32u(int(s)) << 8) | (Ipp32u(int(v)) << 16);
}

void HsvRowAC4(const Ipp8u* __restrict s, Ipp8u* __restrict d, int n)
{
    for (int x = 0; x < n; ++x) {
        const Ipp32u w = LoadWord(s + 4 * x);
        const Ipp32u hsv = HsvOf(int(w & 255u), int((w >> 8) & 255u), int((w >> 16) & 255u));
        // The destination word is read first because its fourth byte must survive; the source's
        // fourth byte is not carried over.
        StoreWord(d + 4 * x, (LoadWord(d + 4 * x) & 0xFF000000u) | hsv);
    }
}

// In place (source = destination) the fourth byte is simply kept.
void HsvRowAC4InPlace(Ipp8u* d, int n)
{
    for (int x = 0; x < n; ++x) {
        const Ipp32u w = LoadWord(d + 4 * x);
        const Ipp32u hsv = HsvOf(int(w & 255u), int((w >> 8) & 255u), int((w >> 16) & 255u));
        StoreWord(d + 4 * x, (w & 0xFF000000u) | hsv);
    }
}

// All three source bytes are read before any is written, and there is no __restrict, so s and d
// may be the same row.
void HsvRowC3(const Ipp8u* s, Ipp8u* d, int n)
{
    for (int x = 0; x < n; ++x) {
        const Ipp32u hsv = HsvOf(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
        d[3 * x] = Ipp8u(hsv);
        d[3 * x + 1] = Ipp8u(hsv >> 8);
        d[3 * x + 2] = Ipp8u(hsv >> 16);
    }
}

// ---- YCbCr ---------------------------------------------------------------------------------

// BT.601 studio-range coefficients in 16-bit fixed point (each row of chroma sums to 0, the
// luma row to 219 / 255).
constexpr int kYR = 16829, kYG = 33039, kYB = 6416;
// Because each chroma row sums to exactly 0, equal blue, green and red give 128 with no drift.
constexpr int kUR = -9714, kUG = -19070, kUB = 28784;
constexpr int kVR = 28784, kVG = -24103, kVB = -4681;

inline Ipp8u LumaOf(int b, int g, int r)
{
    // Offset 16 and a half are added before the shift. Black gives 16; white gives 15433764 >> 16
    // = 235.
    return static_cast<Ipp8u>((kYR * r + kYG * g + kYB * b + (16 << 16) + (1 << 15)) >> 16);
}

// Chroma from the sum of 2^k pixels.
template <int K>
inline Ipp8u CbOfSum(int sb, int sg, int sr)
{
    // The K extra bits of shift divide the sum by its 2^K pixels in the same step that removes the
    // fixed point. Two pure blue pixels (sb = 510) give 31522592 >> 17 = 240. With K = 2 the total
    // stays below 2^26, well inside an int, and the offset of 128 keeps it positive.
    constexpr int shift = 16 + K;
    return static_cast<Ipp8u>((kUR * sr + kUG * sg + kUB * sb + (128 << shift) + (1 << (shift - 1))) >> shift);
}
template <int K>
inline Ipp8u CrOfSum(int sb, int sg, int sr)
{
    constexpr int shift = 16 + K;
    return static_cast<Ipp8u>((kVR * sr + kVG * sg + kVB * sb + (128 << shift) + (1 << (shift - 1))) >> shift);
}

// Each pair of pixels becomes four bytes: Cb, first luma, Cr, second luma.
template <int Channels>
IppStatus BGRToCbYCr422(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    const int groups = (roi.width + 1) / 2;
    if (!pSrc || !pDst)
        return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1)
        return ippStsSizeErr;
    // The destination holds whole groups, so width 5 needs 3 groups and at least 12 bytes per row.
    if (srcStep < roi.width * Channels || dstStep < groups * 4)
        return ippStsStepErr;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        for (int i = 0; i < groups; ++i) {
            const Ipp8u* p0 = s + 2 * i * Channels;
            // At an odd width the last pixel stands in for its missing partner, in the chroma sum
            // and in the second luma byte.
            const Ipp8u* p1 = 2 * i + 1 < roi.width ? p0 + Channels : p0;
            const int sb = p0[0] + p1[0], sg = p0[1] + p1[1], sr = p0[2] + p1[2];
            d[4 * i] = CbOfSum<1>(sb, sg, sr);
            d[4 * i + 1] = LumaOf(p0[0], p0[1], p0[2]);
            d[4 * i + 2] = CrOfSum<1>(sb, sg, sr);
            d[4 * i + 3] = LumaOf(p1[0], p1[1], p1[2]);
        }
    }
    return ippStsNoErr;
}

// The arrays themselves are tested before their entries are read. Chroma widths round up: width 5
// needs steps of at least 5, 3 and 3.
IppStatus CheckPlanar420(IppiSize roi, Ipp8u* const pDst[3], const int dstStep[3])
{
    if (!pDst || !dstStep || !pDst[0] || !pDst[1] || !pDst[2])
        return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1)
        return ippStsSizeErr;
    const int cw = (roi.width + 1) / 2;
    if (dstStep[0] < roi.width || dstStep[1] < cw || dstStep[2] < cw)
        return ippStsStepErr;
    return ippStsNoErr;
}

} // namespace

IppStatus ippiColorToGray_8u_C3C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                   const Ipp32f coeffs[3])
{
    return ColorToGray<3>(pSrc, srcStep, pDst, dstStep, roi, coeffs);
}

IppStatus ippiColorToGray_8u_AC4C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                    const Ipp32f coeffs[3])
{
    return ColorToGray<4>(pSrc, srcStep, pDst, dstStep, roi, coeffs);
}

IppStatus ippiBGRToHSV_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, 3}, {dstStep, 3}}))
        return st;
    for (int y = 0; y < roi.height; ++y)
        HsvRowC3(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roi.width);
    return ippStsNoErr;
}

IppStatus ippiBGRToHSV_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, 4}, {dstStep, 4}}))
        return st;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        // HsvRowAC4 declares its rows __restrict, so identical rows must take the other path. Rows
        // that overlap only in part fit neither.
        if (s == d)
            HsvRowAC4InPlace(d, roi.width);
        else
            HsvRowAC4(s, d, roi.width);
    }
    return ippStsNoErr;
}

IppStatus ippiBGRToYCbCr420_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], int dstStep[3], IppiSize roi)
{
    if (!pSrc)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckPlanar420(roi, pDst, dstStep))
        return st;
    if (srcStep < roi.width * 3)
        return ippStsStepErr;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst[0], dstStep[0], y);
        for (int x = 0; x < roi.width; ++x)
            d[x] = LumaOf(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
    }
    // Luma is finished at full resolution; chroma now takes a second pass over the source, one
    // sample per 2 × 2 block.
    const int cw = (roi.width + 1) / 2, ch = (roi.height + 1) / 2;
    for (int j = 0; j < ch; ++j) {
        const Ipp8u* r0 = Row(pSrc, srcStep, 2 * j);
        // An odd last row is used twice, which keeps four samples in every sum, as the division by
        // 4 in CbOfSum<2> and CrOfSum<2> requires. Height 5 gives ch = 3, and j = 2 reads row 4
        // twice.
        const Ipp8u* r1 = 2 * j + 1 < roi.height ? Row(pSrc, srcStep, 2 * j + 1) : r0;
        Ipp8u* cb = Row(pDst[1], dstStep[1], j);
        Ipp8u* cr = Row(pDst[2], dstStep[2], j);
        for (int i = 0; i < cw; ++i) {
            // Byte offset of a pair: two pixels of three bytes. At width 5, i = 2 has x0 = 12 and
            // x1 falls back to 12.
            const int x0 = 6 * i;
            const int x1 = 2 * i + 1 < roi.width ? x0 + 3 : x0;
            const int sb = r0[x0] + r0[x1] + r1[x0] + r1[x1];
            const int sg = r0[x0 + 1] + r0[x1 + 1] + r1[x0 + 1] + r1[x1 + 1];
            const int sr = r0[x0 + 2] + r0[x1 + 2] + r1[x0 + 2] + r1[x1 + 2];
            cb[i] = CbOfSum<2>(sb, sg, sr);
            cr[i] = CrOfSum<2>(sb, sg, sr);
        }
    }
    return ippStsNoErr;
}

IppStatus ippiBGRToCbYCr422_8u_C3C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    return BGRToCbYCr422<3>(pSrc, srcStep, pDst, dstStep, roi);
}

IppStatus ippiBGRToCbYCr422_8u_AC4C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    return BGRToCbYCr422<4>(pSrc, srcStep, pDst, dstStep, roi);
}

IppStatus ippiCbYCr422ToYCbCr420_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], int dstStep[3],
                                          IppiSize roi)
{
    if (!pSrc)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckPlanar420(roi, pDst, dstStep))
        return st;
    const int groups = (roi.width + 1) / 2;
    // Even at an odd width the source must hold the whole last group, since its Cr byte is read.
    if (srcStep < groups * 4)
        return ippStsStepErr;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst[0], dstStep[0], y);
        // Luma sits in the odd bytes of the packed row: pixels 0, 1, 2 come from bytes 1, 3, 5.
        for (int x = 0; x < roi.width; ++x)
            d[x] = s[2 * x + 1];
    }
    const int ch = (roi.height + 1) / 2;
    for (int j = 0; j < ch; ++j) {
        const Ipp8u* r0 = Row(pSrc, srcStep, 2 * j);
        const Ipp8u* r1 = 2 * j + 1 < roi.height ? Row(pSrc, srcStep, 2 * j + 1) : r0;
        Ipp8u* cb = Row(pDst[1], dstStep[1], j);
        Ipp8u* cr = Row(pDst[2], dstStep[2], j);
        for (int i = 0; i < groups; ++i) {
            // The source chroma is already halved across, so only two rows are averaged, halves
            // rounding up: 100 and 101 give 101.
            cb[i] = static_cast<Ipp8u>((r0[4 * i] + r1[4 * i] + 1) >> 1);
            cr[i] = static_cast<Ipp8u>((r0[4 * i + 2] + r1[4 * i + 2] + 1) >> 1);
        }
    }
    return ippStsNoErr;
}
