// 3 × 3 Gaussian filter in fixed point.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ipp/ipp_check.h"
#include "platform/ipp/ippi.h"

using ipp_detail::CheckImages;
using ipp_detail::Row;

namespace {

// Columns per strip: three rows of horizontal sums of this many columns live on the stack.
constexpr int kStrip = 1024;

// Horizontal pass: h[i] = k0 · (s[i - 1] + s[i + 1]) + kc · s[i], at most 255 · 256.
void HorizontalRow(const Ipp8u* s, Ipp16u* h, int n, Ipp16u k0, Ipp16u kc)
{
    for (int i = 0; i < n; ++i)
        h[i] = static_cast<Ipp16u>(k0 * (s[i - 1] + s[i + 1]) + kc * s[i]);
}

// Vertical pass on the horizontal sums: the 2-D sum in 16-bit fixed point, rounded half up.
void VerticalRow(const Ipp16u* a, const Ipp16u* b, const Ipp16u* c, Ipp8u* d, int n, Ipp16u k0, Ipp16u kc)
{
    for (int i = 0; i < n; ++i) {
        const Ipp32u v = Ipp32u(a[i]) * k0 + Ipp32u(c[i]) * k0 + Ipp32u(b[i]) * kc + (1u << 15);
        d[i] = static_cast<Ipp8u>(v >> 16);
    }
}

} // namespace

IppStatus ippiFilterGaussian3x3_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                       Ipp32f sigma)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, 1}, {dstStep, 1}}))
        return st;
    if (!(sigma > 0.0f) || !std::isfinite(sigma))
        return ippStsBadArgErr;
    const double e = std::exp(-1.0 / (2.0 * double(sigma) * double(sigma)));
    const auto k0 = static_cast<Ipp16u>(std::lround(256.0 * e / (1.0 + 2.0 * e)));
    const auto kc = static_cast<Ipp16u>(256 - 2 * k0);

    Ipp16u buf[3][kStrip];
    for (int x0 = 0; x0 < roi.width; x0 += kStrip) {
        const int n = std::min(kStrip, roi.width - x0);
        Ipp16u* above = buf[0];
        Ipp16u* centre = buf[1];
        Ipp16u* below = buf[2];
        HorizontalRow(Row(pSrc, srcStep, -1) + x0, above, n, k0, kc);
        HorizontalRow(Row(pSrc, srcStep, 0) + x0, centre, n, k0, kc);
        for (int y = 0; y < roi.height; ++y) {
            HorizontalRow(Row(pSrc, srcStep, y + 1) + x0, below, n, k0, kc);
            VerticalRow(above, centre, below, Row(pDst, dstStep, y) + x0, n, k0, kc);
            Ipp16u* spare = above;
            above = centre;
            centre = below;
            below = spare;
        }
    }
    return ippStsNoErr;
}
