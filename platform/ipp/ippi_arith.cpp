// Subtract a constant with scaling.
#include "platform/ipp/ipp_check.h"
#include "platform/ipp/ippi.h"

using ipp_detail::CheckImages;
using ipp_detail::Row;

namespace {

// d = max(src - value, 0), then divided by 2^s with halves to even: adding half - 1 plus the
// lowest bit of the truncated quotient before the shift rounds exactly that way.
void SubScaledRow(const Ipp8u* s, Ipp8u* d, int n, int value, int shift)
{
    const int bias = (1 << (shift - 1)) - 1;
    for (int x = 0; x < n; ++x) {
        int diff = s[x] - value;
        diff = diff > 0 ? diff : 0;
        const int q = (diff + bias + ((diff >> shift) & 1)) >> shift;
        d[x] = static_cast<Ipp8u>(q); // q <= 128 for shift >= 1
    }
}

void SubRow(const Ipp8u* s, Ipp8u* d, int n, int value)
{
    for (int x = 0; x < n; ++x) {
        const int diff = s[x] - value;
        d[x] = static_cast<Ipp8u>(diff > 0 ? diff : 0);
    }
}

void SubMulRow(const Ipp8u* s, Ipp8u* d, int n, int value, int shift)
{
    for (int x = 0; x < n; ++x) {
        int diff = s[x] - value;
        diff = diff > 0 ? diff << shift : 0;
        d[x] = static_cast<Ipp8u>(diff < 255 ? diff : 255);
    }
}

IppStatus SubC(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roi, int sf)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, 1}, {dstStep, 1}}))
        return st;
    // Beyond these every result is the same: 0 from 9 on, saturated (or 0) from -8 down.
    if (sf > 9)
        sf = 9;
    if (sf < -8)
        sf = -8;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        if (sf > 0)
            SubScaledRow(s, d, roi.width, value, sf);
        else if (sf == 0)
            SubRow(s, d, roi.width, value);
        else
            SubMulRow(s, d, roi.width, value, -sf);
    }
    return ippStsNoErr;
}

} // namespace

IppStatus ippiSubC_8u_C1RSfs(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roi,
                             int scaleFactor)
{
    return SubC(pSrc, srcStep, value, pDst, dstStep, roi, scaleFactor);
}

IppStatus ippiSubC_8u_C1IRSfs(Ipp8u value, Ipp8u* pSrcDst, int srcDstStep, IppiSize roi, int scaleFactor)
{
    return SubC(pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roi, scaleFactor);
}
