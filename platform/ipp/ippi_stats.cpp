// Sums, masked means and image moments.
#include <algorithm>

#include "platform/ipp/ipp_check.h"
#include "platform/ipp/ippi.h"

using ipp_detail::CheckImages;
using ipp_detail::Row;

namespace {

// 32-bit partial sums hold runs of up to 2^24 bytes; longer rows are summed in such runs.
constexpr int kMaxRun = 1 << 24;

// n must not exceed kMaxRun: 2^24 * 255 = 4278190080 still fits in 32 bits.
Ipp32u SumRun(const Ipp8u* s, int n)
{
    Ipp32u acc = 0;
    for (int x = 0; x < n; ++x)
        acc += s[x];
    return acc;
}

// Sum and count of the samples at `s[x * Channels]` whose mask byte is not 0. Blocks of 256
// pixels keep the partial sums in 16 bits (at most 256 · 255), twice as many per vector.
template <int Channels>
void MaskedRun(const Ipp8u* s, const Ipp8u* m, int n, Ipp32u* sum, Ipp32u* count)
{
    Ipp32u acc = 0, cnt = 0;
    for (int x0 = 0; x0 < n; x0 += 256) {
        const int len = std::min(256, n - x0);
        Ipp16u blockSum = 0, blockCount = 0;
        for (int x = x0; x < x0 + len; ++x) {
            // The mask becomes 0xFF or 0, so the loop needs no branch: the sample is kept or
            // zeroed by the AND, and the low bit counts it.
            const Ipp8u sel = m[x] != 0 ? 0xFF : 0;
            blockSum = static_cast<Ipp16u>(blockSum + (s[x * Channels] & sel));
            blockCount = static_cast<Ipp16u>(blockCount + (sel & 1));
        }
        acc += blockSum;
        cnt += blockCount;
    }
    *sum = acc;
    *count = cnt;
}

template <int Channels>
IppStatus MaskedMean(const Ipp8u* pSrc, int srcStep, const Ipp8u* pMask, int maskStep, IppiSize roi, int coi,
                     Ipp64f* pMean)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pMask, pMean}, {{srcStep, Channels}, {maskStep, 1}}))
        return st;
    // coi is the channel to average, counted from 1.
    if (coi < 1 || coi > Channels)
        return ippStsBadArgErr;
    // The run results are gathered in 64 bits. If the mask selects no pixel, the count stays 0 and
    // the mean is reported as 0 rather than dividing by zero.
    Ipp64u total = 0, count = 0;
    for (int y = 0; y < roi.height; ++y) {
        // Shifting the row start by coi - 1 puts the wanted channel at index 0, so MaskedRun can
        // step by Channels without knowing which channel it reads.
        const Ipp8u* s = Row(pSrc, srcStep, y) + (coi - 1);
        const Ipp8u* m = Row(pMask, maskStep, y);
        for (int x0 = 0; x0 < roi.width; x0 += kMaxRun) {
            const int n = std::min(kMaxRun, roi.width - x0);
            Ipp32u sum, cnt;
            // The image pointer moves by Channels bytes per pixel but the mask by one. The cast
            // comes before the multiplication so the offset is not computed in int.
            MaskedRun<Channels>(s + static_cast<std::ptrdiff_t>(x0) * Channels, m + x0, n, &sum, &cnt);
            total += sum;
            count += cnt;
        }
    }
    *pMean = count ? static_cast<Ipp64f>(total) / static_cast<Ipp64f>(count) : 0.0;
    return ippStsNoErr;
}

// Moments of one row in blocks of 32 pixels: inside a block the local x is below 32, so the
// sums of x^k · I stay exact in 32 bits (at most 31³ · 255 · 32) and the loop vectorises; the
// blocks are then moved to their place with the binomial expansion of (X + x)^k.
constexpr int kBlock = 32;

// Fills r[k] with the sum of x^k times the pixel value over the row, for k from 0 to 3.
void RowMoments(const Ipp8u* s, int width, double r[4])
{
    double r0 = 0, r1 = 0, r2 = 0, r3 = 0;
    for (int x0 = 0; x0 < width; x0 += kBlock) {
        const int n = std::min(kBlock, width - x0);
        Ipp32s s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int x = 0; x < n; ++x) {
            const Ipp32s p = s[x0 + x];
            const Ipp32s xp = x * p;
            s0 += p;
            s1 += xp;
            s2 += x * xp;
            s3 += x * x * xp;
        }
        // X is the block's first column. A pixel of value 2 at column 35 has X = 32 and x = 3, so
        // s0 = 2, s1 = 6 and s2 = 18; then r1 gets 32 * 2 + 6 = 70 = 35 * 2, and r2 gets 2048 +
        // 384 + 18 = 2450 = 35² * 2.
        const double X = x0;
        r0 += s0;
        r1 += X * s0 + s1;
        r2 += X * X * s0 + 2.0 * X * s1 + s2;
        r3 += X * X * X * s0 + 3.0 * X * X * s1 + 3.0 * X * s2 + s3;
    }
    r[0] = r0;
    r[1] = r1;
    r[2] = r2;
    r[3] = r3;
}

// Only orders up to a total of 3 are accumulated, so both getters turn away everything else before
// indexing the table.
bool ValidOrder(int mOrd, int nOrd) { return mOrd >= 0 && nOrd >= 0 && mOrd + nOrd <= 3; }

} // namespace

IppStatus ippiSum_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize roi, Ipp64f* pSum)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pSum}, {{srcStep, 1}}))
        return st;
    Ipp64u total = 0;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        for (int x0 = 0; x0 < roi.width; x0 += kMaxRun)
            total += SumRun(s + x0, std::min(kMaxRun, roi.width - x0));
    }
    *pSum = static_cast<Ipp64f>(total);
    return ippStsNoErr;
}

IppStatus ippiMean_8u_C1MR(const Ipp8u* pSrc, int srcStep, const Ipp8u* pMask, int maskStep, IppiSize roi,
                           Ipp64f* pMean)
{
    return MaskedMean<1>(pSrc, srcStep, pMask, maskStep, roi, 1, pMean);
}

IppStatus ippiMean_8u_C3CMR(const Ipp8u* pSrc, int srcStep, const Ipp8u* pMask, int maskStep, IppiSize roi,
                            int coi, Ipp64f* pMean)
{
    return MaskedMean<3>(pSrc, srcStep, pMask, maskStep, roi, coi, pMean);
}

IppStatus ippiMoments64f_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize roi, IppiMomentState_64f* pState)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pState}, {{srcStep, 1}}))
        return st;
    double m[4][4] = {};
    for (int y = 0; y < roi.height; ++y) {
        double r[4];
        RowMoments(Row(pSrc, srcStep, y), roi.width, r);
        const double yy[4] = {1.0, double(y), double(y) * y, double(y) * y * y};
        for (int p = 0; p <= 3; ++p)
            for (int q = 0; p + q <= 3; ++q)
                m[p][q] += r[p] * yy[q];
    }
    // Entries whose orders add up to more than 3 are copied as the zeros they started with.
    for (int p = 0; p < 4; ++p)
        for (int q = 0; q < 4; ++q)
            pState->m[p][q] = m[p][q];
    return ippStsNoErr;
}

IppStatus ippiGetSpatialMoment_64f(const IppiMomentState_64f* pState, int mOrd, int nOrd, Ipp64f* pValue)
{
    if (!pState || !pValue)
        return ippStsNullPtrErr;
    if (!ValidOrder(mOrd, nOrd))
        return ippStsBadArgErr;
    *pValue = pState->m[mOrd][nOrd];
    return ippStsNoErr;
}

// Works from the raw moments alone, so the image is not needed again. The values are not
// normalised by the area.
IppStatus ippiGetCentralMoment_64f(const IppiMomentState_64f* pState, int mOrd, int nOrd, Ipp64f* pValue)
{
    if (!pState || !pValue)
        return ippStsNullPtrErr;
    if (!ValidOrder(mOrd, nOrd))
        return ippStsBadArgErr;
    const auto& m = pState->m;
    const double m00 = m[0][0];
    if (mOrd == 0 && nOrd == 0) {
        *pValue = m00;
        return ippStsNoErr;
    }
    // An image that sums to 0 has no centroid; returning 0 here avoids the division below.
    if (m00 == 0.0) {
        *pValue = 0.0;
        return ippStsNoErr;
    }
    const double cx = m[1][0] / m00, cy = m[0][1] / m00;
    // For two pixels of value 1 at x = 0 and x = 2, m00 = 2, m10 = 2 and m20 = 4, so cx = 1 and
    // mu20 = 4 - 2 = 2.
    const double mu20 = m[2][0] - cx * m[1][0];
    const double mu11 = m[1][1] - cx * m[0][1];
    const double mu02 = m[0][2] - cy * m[0][1];
    double v = 0.0;
    // Packs both orders into one case label: orders 2 and 1 give 2 * 4 + 1 = 9. No order exceeds
    // 3, so the labels cannot collide.
    switch (mOrd * 4 + nOrd) {
    case 1: // mu01
    case 4: // mu10
        v = 0.0;
        break;
    case 8: v = mu20; break;
    case 5: v = mu11; break;
    case 2: v = mu02; break;
    // The third-order cases reuse the second-order results. Expanded, this one is m30 - 3 * cx *
    // m20 + 2 * cx² * m10.
    case 12: v = m[3][0] - cx * (3.0 * mu20 + cx * m[1][0]); break;
    case 9: v = m[2][1] - cx * (2.0 * mu11 + cx * m[0][1]) - cy * mu20; break;
    case 6: v = m[1][2] - cy * (2.0 * mu11 + cy * m[1][0]) - cx * mu02; break;
    case 3: v = m[0][3] - cy * (3.0 * mu02 + cy * m[0][1]); break;
    }
    *pValue = v;
    return ippStsNoErr;
}
