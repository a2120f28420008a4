// Copy and set. Whole rows go through memcpy/memset, which the C library vectorises; patterns
// of several bytes fill the first row pixel by pixel and copy it to the others.
#include <cstring>

#include "platform/ipp/ipp_check.h"
#include "platform/ipp/ippi.h"

using ipp_detail::CheckImage;
using ipp_detail::CheckImages;
using ipp_detail::Row;

namespace {

// Copies rectangular pixel regions, converts between three- and four-byte pixels, and fills
// regions with a constant. The plain copies share one routine that differs only in bytes per
// pixel, while the fills either set whole rows or build the first row and repeat it. Steps are in
// bytes, and bytes between the end of a row and the next step are left alone. Where a four-byte
// destination has no value given for its fourth byte, that byte keeps its content.
IppStatus CopyRows(const void* pSrc, int srcStep, void* pDst, int dstStep, IppiSize roi, int bytesPerPixel)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, bytesPerPixel}, {dstStep, bytesPerPixel}}))
        return st;
    // Widened before multiplying, so that the product is not formed in int.
    const std::size_t rowBytes = static_cast<std::size_t>(roi.width) * bytesPerPixel;
    auto src = static_cast<const Ipp8u*>(pSrc);
    auto dst = static_cast<Ipp8u*>(pDst);
    // With no gap between rows in either image the region is one contiguous block, and a single
    // call copies it. A 100-pixel row of three bytes qualifies when both steps are 300. If either
    // step is larger, the rows go one by one. Both paths use memcpy, so source and destination
    // must not overlap.
    if (static_cast<std::size_t>(srcStep) == rowBytes && static_cast<std::size_t>(dstStep) == rowBytes) {
        std::memcpy(dst, src, rowBytes * roi.height);
        return ippStsNoErr;
    }
    for (int y = 0; y < roi.height; ++y)
        std::memcpy(Row(dst, dstStep, y), Row(src, srcStep, y), rowBytes);
    return ippStsNoErr;
}

// Repeats the first row of the region in every other row.
void RepeatFirstRow(Ipp8u* dst, int dstStep, IppiSize roi, int bytesPerPixel)
{
    const std::size_t rowBytes = static_cast<std::size_t>(roi.width) * bytesPerPixel;
    // Row 0 must already be filled; a region one row high needs no copying.
    for (int y = 1; y < roi.height; ++y)
        std::memcpy(Row(dst, dstStep, y), dst, rowBytes);
}

} // namespace

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    return CopyRows(pSrc, srcStep, pDst, dstStep, roi, 1);
}

IppStatus ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    return CopyRows(pSrc, srcStep, pDst, dstStep, roi, 3);
}

IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    return CopyRows(pSrc, srcStep, pDst, dstStep, roi, 4);
}

IppStatus ippiCopy_16u_C1R(const Ipp16u* pSrc, int srcStep, Ipp16u* pDst, int dstStep, IppiSize roi)
{
    // Two bytes per pixel, with the steps still counted in bytes, not in 16-bit elements.
    return CopyRows(pSrc, srcStep, pDst, dstStep, roi, 2);
}

IppStatus ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, 4}, {dstStep, 3}}))
        return st;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) {
            // The fourth source byte is dropped.
            d[3 * x] = s[4 * x];
            d[3 * x + 1] = s[4 * x + 1];
            d[3 * x + 2] = s[4 * x + 2];
        }
    }
    return ippStsNoErr;
}

IppStatus ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, 3}, {dstStep, 4}}))
        return st;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) {
            // Byte 4 * x + 3 is left as it was, so a caller who needs a defined value there must
            // set it separately.
            d[4 * x] = s[3 * x];
            d[4 * x + 1] = s[3 * x + 1];
            d[4 * x + 2] = s[3 * x + 2];
        }
    }
    return ippStsNoErr;
}

IppStatus ippiSet_8u_C1R(Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (IppStatus st = CheckImage(pDst, dstStep, roi, 1))
        return st;
    // Without gaps one memset covers the region; otherwise the bytes past each row's width must
    // not be touched.
    if (dstStep == roi.width) {
        std::memset(pDst, value, static_cast<std::size_t>(roi.width) * roi.height);
        return ippStsNoErr;
    }
    for (int y = 0; y < roi.height; ++y)
        std::memset(Row(pDst, dstStep, y), value, static_cast<std::size_t>(roi.width));
    return ippStsNoErr;
}

IppStatus ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roi)
{
    // CheckImage is given only the destination, so the colour pointer is tested here, before it is
    // read.
    if (!value)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckImage(pDst, dstStep, roi, 3))
        return st;
    for (int x = 0; x < roi.width; ++x) {
        pDst[3 * x] = value[0];
        pDst[3 * x + 1] = value[1];
        pDst[3 * x + 2] = value[2];
    }
    // Must come after the loop above, which completes row 0.
    RepeatFirstRow(pDst, dstStep, roi, 3);
    return ippStsNoErr;
}

IppStatus ippiSet_8u_AC4R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (!value)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckImage(pDst, dstStep, roi, 4))
        return st;
    // Little-endian words: the fourth byte is the top one.
    const Ipp32u pattern = value[0] | (Ipp32u(value[1]) << 8) | (Ipp32u(value[2]) << 16);
    // Each pixel is read, merged and written back: fourth bytes can differ from row to row, so
    // repeating the first row would overwrite them.
    for (int y = 0; y < roi.height; ++y) {
        Ipp8u* d = Row(pDst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) {
            Ipp32u v;
            std::memcpy(&v, d + 4 * x, 4);
            // With value 1, 2, 3 the pattern is 0x00030201, and a pixel word 0x80AABBCC becomes
            // 0x80030201.
            v = (v & 0xFF000000u) | pattern;
            std::memcpy(d + 4 * x, &v, 4);
        }
    }
    return ippStsNoErr;
}

IppStatus ippiSet_8u_C4R(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (!value)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckImage(pDst, dstStep, roi, 4))
        return st;
    Ipp32u pattern;
    // All four bytes are replaced, so nothing is read back; loading and storing in the same byte
    // order keeps value[0] first in memory.
    std::memcpy(&pattern, value, 4);
    for (int x = 0; x < roi.width; ++x)
        std::memcpy(pDst + 4 * x, &pattern, 4);
    RepeatFirstRow(pDst, dstStep, roi, 4);
    return ippStsNoErr;
}
