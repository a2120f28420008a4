// Linear resize with replicated border, in 8-bit fixed point.
#include <cmath>
#include <new>

#include "platform/ipp/ipp_check.h"
#include "platform/ipp/ippi.h"

using ipp_detail::Row;

namespace {

// Source indices and the weight (of 256) of the second index for every destination index.
void Axis(int src, int dst, std::vector<int>& i0s, std::vector<int>& i1s, std::vector<Ipp16u>& weights)
{
    i0s.resize(dst);
    i1s.resize(dst);
    weights.resize(dst);
    const double scale = double(src) / double(dst);
    for (int d = 0; d < dst; ++d) {
        // Pixel centres are mapped, not pixel corners. Going from 2 to 4 pixels, the scale is 0.5
        // and d = 1 gives 1.5 * 0.5 - 0.5 = 0.25, which is source pixel 0 with weight 64 for pixel
        // 1.
        const double f = (d + 0.5) * scale - 0.5;
        int i0 = static_cast<int>(std::floor(f));
        double w = f - i0;
        // Left of the first centre the border pixel is used alone; for 2 to 4 pixels, d = 0 gives
        // f = -0.25.
        if (i0 < 0) {
            i0 = 0;
            w = 0.0;
        }
        // At or past the last centre the last pixel is used alone. This also covers a source of
        // one pixel.
        if (i0 >= src - 1) {
            i0 = src - 1;
            w = 0.0;
        }
        int wq = static_cast<int>(std::lround(w * 256.0));
        if (wq == 256) { // rounds onto the next source pixel, which exists here (i0 < src - 1)
            ++i0;
            wq = 0;
        }
        i0s[d] = i0;
        // On the last source pixel both indices are the same, so the row loops never read past the
        // end of the source.
        i1s[d] = i0 + 1 < src ? i0 + 1 : i0;
        weights[d] = static_cast<Ipp16u>(wq);
    }
}

// The results stay scaled by 256 and unrounded. The two weights add up to 256, so the largest
// value is 255 * 256 = 65280, which fits in 16 bits.
template <int Channels>
void HorizontalRow(const Ipp8u* s, Ipp16u* h, const IppiResizeSpec& spec)
{
    const int n = spec.dstSize.width;
    const int* x0 = spec.x0.data();
    const int* x1 = spec.x1.data();
    const Ipp16u* wt = spec.xWeight.data();
    for (int d = 0; d < n; ++d) {
        const Ipp8u* a = s + Channels * x0[d];
        const Ipp8u* b = s + Channels * x1[d];
        const int w1 = wt[d], w0 = 256 - w1;
        for (int c = 0; c < Channels; ++c)
            h[Channels * d + c] = static_cast<Ipp16u>(a[c] * w0 + b[c] * w1);
    }
}

// Removes both scalings of 256 at once, with half a unit added for rounding. If both rows hold
// 3200 (12.5 * 256), the sum is 3200 * 256 + 32768 = 851968, and shifting by 16 gives 13.
void VerticalRow(const Ipp16u* a, const Ipp16u* b, Ipp8u* d, int n, Ipp16u w1)
{
    const Ipp16u w0 = static_cast<Ipp16u>(256 - w1);
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<Ipp8u>((Ipp32u(a[i]) * w0 + Ipp32u(b[i]) * w1 + (1u << 15)) >> 16);
}

template <int Channels>
IppStatus Resize(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, const IppiResizeSpec* pSpec,
                 Ipp8u* pBuffer)
{
    if (!pSrc || !pDst || !pSpec || !pBuffer)
        return ippStsNullPtrErr;
    const IppiResizeSpec& spec = *pSpec;
    const IppiSize ss = spec.srcSize, ds = spec.dstSize;
    // The table lengths are compared with the destination size as well, so a spec that was not
    // filled by ippiResizeLinearInit_8u is turned away before its tables are indexed.
    if (ss.width < 1 || ss.height < 1 || ds.width < 1 || ds.height < 1 ||
        spec.x0.size() != size_t(ds.width) || spec.y0.size() != size_t(ds.height))
        return ippStsSizeErr;
    if (srcStep < ss.width * Channels || dstStep < ds.width * Channels)
        return ippStsStepErr;
    // Two rows of horizontal results; each remembers the source row it holds. Output rows walk
    // down the source, so most rows are reused from the previous output row.
    const int n = ds.width * Channels;
    // pBuffer must hold 2 * n 16-bit values, the size ippiResizeGetBufferSize_8u reports, and be
    // aligned for them.
    Ipp16u* rows[2] = {reinterpret_cast<Ipp16u*>(pBuffer), reinterpret_cast<Ipp16u*>(pBuffer) + n};
    int held[2] = {-1, -1};
    // The buffer holding source row sy, computing it into the one that does not hold `keep`.
    auto fetch = [&](int sy, int keep) -> const Ipp16u* {
        for (int k = 0; k < 2; ++k)
            if (held[k] == sy)
                return rows[k];
        // Evicts the row this output line does not need. If neither buffer holds `keep`, buffer 0
        // is overwritten.
        const int k = held[0] == keep ? 1 : 0;
        HorizontalRow<Channels>(Row(pSrc, srcStep, sy), rows[k], spec);
        held[k] = sy;
        return rows[k];
    };
    for (int y = 0; y < ds.height; ++y) {
        const int sy0 = spec.y0[y], sy1 = spec.y1[y];
        // Each fetch names the other row as the one to keep, so the second call cannot overwrite
        // what `a` points to. When sy0 equals sy1, both calls return the same buffer.
        const Ipp16u* a = fetch(sy0, sy1);
        const Ipp16u* b = fetch(sy1, sy0);
        VerticalRow(a, b, Row(pDst, dstStep, y), n, spec.yWeight[y]);
    }
    return ippStsNoErr;
}

} // namespace

IppStatus ippiResizeLinearInit_8u(IppiSize srcSize, IppiSize dstSize, IppiResizeSpec* pSpec)
{
    if (!pSpec)
        return ippStsNullPtrErr;
    if (srcSize.width < 1 || srcSize.height < 1 || dstSize.width < 1 || dstSize.height < 1)
        return ippStsSizeErr;
    // The tables are built in a local spec and moved over at the end, so a failed allocation
    // leaves the caller's spec as it was.
    try {
        IppiResizeSpec spec;
        spec.srcSize = srcSize;
        spec.dstSize = dstSize;
        Axis(srcSize.width, dstSize.width, spec.x0, spec.x1, spec.xWeight);
        Axis(srcSize.height, dstSize.height, spec.y0, spec.y1, spec.yWeight);
        *pSpec = std::move(spec);
    } catch (const std::bad_alloc&) {
        return ippStsMemAllocErr;
    }
    return ippStsNoErr;
}

IppStatus ippiResizeGetBufferSize_8u(const IppiResizeSpec* pSpec, int numChannels, int* pBufferSize)
{
    if (!pSpec || !pBufferSize)
        return ippStsNullPtrErr;
    if (numChannels != 1 && numChannels != 4)
        return ippStsBadArgErr;
    if (pSpec->dstSize.width < 1 || pSpec->dstSize.height < 1)
        return ippStsSizeErr;
    *pBufferSize = 2 * pSpec->dstSize.width * numChannels * static_cast<int>(sizeof(Ipp16u));
    return ippStsNoErr;
}

IppStatus ippiResizeLinear_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  const IppiResizeSpec* pSpec, Ipp8u* pBuffer)
{
    return Resize<1>(pSrc, srcStep, pDst, dstStep, pSpec, pBuffer);
}

IppStatus ippiResizeLinear_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  const IppiResizeSpec* pSpec, Ipp8u* pBuffer)
{
    return Resize<4>(pSrc, srcStep, pDst, dstStep, pSpec, pBuffer);
}
