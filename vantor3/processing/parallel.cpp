/*
 * Runs operations on 8-bit planes and four-byte colour images in horizontal bands on an OpenMP
 * team. Each operation checks its pointers, sizes and steps, then hands ForEachBand a lambda that
 * calls the matching IPP routine for one band; the first failing band's status becomes the result.
 * The worker count is the only state shared between calls, and it is read once per operation, so a
 * change takes effect with the next one. A call returns after its bands have finished, and on
 * failure some bands may already have written their rows.
 */
#include "vantor3/processing/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/ipp/ippi.h"

namespace {

int DefaultWorkerCount()
{
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // worker.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMaxParallelWorkers);
}

std::atomic<int> g_workers{DefaultWorkerCount()};

IppStatus CheckRegion(const void* p, int step, int width, int height, int bytesPerPixel)
{
    if (!p)
        return ippStsNullPtrErr;
    if (width < 1 || height < 1)
        return ippStsSizeErr;
    // The product is formed in 64 bits, since a width of 600,000,000 at four bytes would overflow
    // an int. A negative step fails here as well, so bottom-up images are refused.
    if (static_cast<long long>(step) < static_cast<long long>(width) * bytesPerPixel)
        return ippStsStepErr;
    // This status is zero, which is why callers can write if (IppStatus st = CheckRegion(...)) and
    // return only on failure.
    return ippStsNoErr;
}

// Runs band(index, y0, rows) for every band of `height` rows and returns the first failing
// status in band order. With one band (one worker, or a single row) the call stays on this
// thread. The bands are the iterations of one loop, so they are all done even when OpenMP
// gives the team fewer threads than asked.
template <typename Band>
IppStatus ForEachBand(int height, Band band)
{
    // No more bands than rows, so that no band is empty: IPP rejects a size with zero rows.
    const int bands = std::min(GetParallelWorkerCount(), height);
    if (bands <= 1)
        return band(0, 0, height);
    // Large enough because the worker count is clamped to kMaxParallelWorkers wherever it is set.
    IppStatus status[kMaxParallelWorkers];
    // The first bands take one leftover row each: 10 rows in 4 bands give 3, 3, 2 and 2 rows,
    // starting at 0, 3, 6 and 8.
    const int base = height / bands, extra = height % bands;
#pragma omp parallel for num_threads(bands) schedule(static, 1) if (kParallelTeams)
    for (int b = 0; b < bands; ++b) {
        const int y0 = b * base + std::min(b, extra);
        const int rows = base + (b < extra ? 1 : 0);
        // Each band has its own slot, so no lock is needed. A return out of the parallel loop is
        // not allowed, so failures are collected here and examined after the join.
        status[b] = band(b, y0, rows);
    }
    for (int b = 0; b < bands; ++b)
        if (status[b] != ippStsNoErr)
            return status[b];
    return ippStsNoErr;
}

// For operations that do not care which band they are; ParallelSumPlane needs the index and calls
// ForEachBand itself.
template <typename Band>
IppStatus ParallelRowBands(int height, Band band)
{
    return ForEachBand(height, [&](int, int y0, int rows) { return band(y0, rows); });
}

template <typename T>
T* RowAt(T* p, int step, int y)
{
    // The step is in bytes, so this holds for byte pointers only. The multiplication is done in
    // ptrdiff_t, as the offset of a late row in a large image can exceed an int.
    return p + static_cast<std::ptrdiff_t>(step) * y;
}

} // namespace

// Relaxed order is enough: the number stands alone and no other data is published through it.
int GetParallelWorkerCount() { return g_workers.load(std::memory_order_relaxed); }

void SetParallelWorkerCount(int workers)
{
    // Zero and negative requests become one worker; the upper limit protects the fixed arrays
    // indexed by band.
    g_workers.store(std::clamp(workers, 1, kMaxParallelWorkers), std::memory_order_relaxed);
}

IppStatus ParallelSetPlane(Ipp8u* plane, int step, int width, int height, Ipp8u value)
{
    if (IppStatus st = CheckRegion(plane, step, width, height, 1))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        return ippiSet_8u_C1R(value, RowAt(plane, step, y0), step, {width, rows});
    });
}

IppStatus ParallelSetColor3(Ipp8u* image, int step, int width, int height, const Ipp8u value[3])
{
    if (!value)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(image, step, width, height, 4))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        // The AC4 form leaves the fourth byte of each pixel as it was, so three values suffice
        // although the region is checked with four bytes per pixel.
        return ippiSet_8u_AC4R(value, RowAt(image, step, y0), step, {width, rows});
    });
}

IppStatus ParallelSetColor4(Ipp8u* image, int step, int width, int height, const Ipp8u value[4])
{
    if (!value)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(image, step, width, height, 4))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        // Unlike ParallelSetColor3, this writes the fourth byte too.
        return ippiSet_8u_C4R(value, RowAt(image, step, y0), step, {width, rows});
    });
}

IppStatus ParallelColorToGray(const Ipp8u* color, int colorStep, Ipp8u* plane, int planeStep, int width, int height,
                              const Ipp32f weights[3])
{
    if (!weights || !plane)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(color, colorStep, width, height, 4))
        return st;
    if (IppStatus st = CheckRegion(plane, planeStep, width, height, 1))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        // The fourth byte of the colour pixel takes no part; the three weights apply to the
        // channels in the order in which they lie in memory.
        return ippiColorToGray_8u_AC4C1R(RowAt(color, colorStep, y0), colorStep, RowAt(plane, planeStep, y0),
                                         planeStep, {width, rows}, weights);
    });
}

IppStatus ParallelThreshold(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, int width, int height,
                            Ipp8u threshold, Ipp8u value, int comparison)
{
    // Tested ahead of the regions, so a null destination is reported before any size or step error
    // of the source.
    if (!dst)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(src, srcStep, width, height, 1))
        return st;
    if (IppStatus st = CheckRegion(dst, dstStep, width, height, 1))
        return st;
    // Keeps the cast below within the enumeration. A comparison inside the range that IPP does not
    // support comes back as IPP's own error status.
    if (comparison < ippCmpLess || comparison > ippCmpGreater)
        return ippStsBadArgErr;
    const auto cmp = static_cast<IppCmpOp>(comparison);
    return ParallelRowBands(height, [&](int y0, int rows) {
        return ippiThreshold_Val_8u_C1R(RowAt(src, srcStep, y0), srcStep, RowAt(dst, dstStep, y0), dstStep,
                                        {width, rows}, threshold, value, cmp);
    });
}

IppStatus ParallelThresholdInPlace(Ipp8u* plane, int step, int width, int height, Ipp8u threshold, Ipp8u value,
                                   int comparison)
{
    if (IppStatus st = CheckRegion(plane, step, width, height, 1))
        return st;
    if (comparison < ippCmpLess || comparison > ippCmpGreater)
        return ippStsBadArgErr;
    const auto cmp = static_cast<IppCmpOp>(comparison);
    return ParallelRowBands(height, [&](int y0, int rows) {
        // Working in place is possible because each pixel depends on itself alone and the bands
        // share no rows.
        return ippiThreshold_Val_8u_C1IR(RowAt(plane, step, y0), step, {width, rows}, threshold, value, cmp);
    });
}

IppStatus ParallelAndPlane(const Ipp8u* src, int srcStep, Ipp8u* srcDst, int srcDstStep, int width, int height)
{
    if (!srcDst)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(src, srcStep, width, height, 1))
        return st;
    if (IppStatus st = CheckRegion(srcDst, srcDstStep, width, height, 1))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        // With a mask of 0 and 255 as the source, pixels under 255 keep their value and the others
        // become 0.
        return ippiAnd_8u_C1IR(RowAt(src, srcStep, y0), srcStep, RowAt(srcDst, srcDstStep, y0), srcDstStep,
                               {width, rows});
    });
}

IppStatus ParallelAndColor4(const Ipp8u* src, int srcStep, Ipp8u* srcDst, int srcDstStep, int width, int height)
{
    if (!srcDst)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(src, srcStep, width, height, 4))
        return st;
    if (IppStatus st = CheckRegion(srcDst, srcDstStep, width, height, 4))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        // The fourth byte is combined as well, so a mask with 0 there clears it in the result.
        return ippiAnd_8u_C4IR(RowAt(src, srcStep, y0), srcStep, RowAt(srcDst, srcDstStep, y0), srcDstStep,
                               {width, rows});
    });
}

IppStatus ParallelCopyPlane(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, int width, int height)
{
    if (!dst)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(src, srcStep, width, height, 1))
        return st;
    if (IppStatus st = CheckRegion(dst, dstStep, width, height, 1))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        // Source and destination may have different steps; padding bytes beyond the width are not
        // copied.
        return ippiCopy_8u_C1R(RowAt(src, srcStep, y0), srcStep, RowAt(dst, dstStep, y0), dstStep, {width, rows});
    });
}

namespace {

// Shared body of the two-source operations: fn is the IPP routine itself and is called once per
// band, with all three planes moved to the same first row.
template <typename Fn>
IppStatus TwoSources(const Ipp8u* src1, int src1Step, const Ipp8u* src2, int src2Step, Ipp8u* dst, int dstStep,
                     int width, int height, Fn fn)
{
    if (!src2 || !dst)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(src1, src1Step, width, height, 1))
        return st;
    if (IppStatus st = CheckRegion(src2, src2Step, width, height, 1))
        return st;
    if (IppStatus st = CheckRegion(dst, dstStep, width, height, 1))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        return fn(RowAt(src1, src1Step, y0), src1Step, RowAt(src2, src2Step, y0), src2Step, RowAt(dst, dstStep, y0),
                  dstStep, IppiSize{width, rows});
    });
}

} // namespace

IppStatus ParallelOrPlanes(const Ipp8u* src1, int src1Step, const Ipp8u* src2, int src2Step, Ipp8u* dst,
                           int dstStep, int width, int height)
{
    return TwoSources(src1, src1Step, src2, src2Step, dst, dstStep, width, height, ippiOr_8u_C1R);
}

IppStatus ParallelXorPlanes(const Ipp8u* src1, int src1Step, const Ipp8u* src2, int src2Step, Ipp8u* dst,
                            int dstStep, int width, int height)
{
    // For masks of 0 and 255 the result is 255 exactly where the two differ.
    return TwoSources(src1, src1Step, src2, src2Step, dst, dstStep, width, height, ippiXor_8u_C1R);
}

IppStatus ParallelSumPlane(const Ipp8u* plane, int step, int width, int height, double* sum)
{
    if (!sum)
        return ippStsNullPtrErr;
    *sum = 0.0;
    if (IppStatus st = CheckRegion(plane, step, width, height, 1))
        return st;
    // Band sums are whole numbers below 2^53, so adding them in band order is exact.
    double partial[kMaxParallelWorkers] = {};
    // Each band adds into its own element of partial, so the bands need no atomic addition.
    IppStatus st = ForEachBand(height, [&](int b, int y0, int rows) {
        return ippiSum_8u_C1R(RowAt(plane, step, y0), step, {width, rows}, &partial[b]);
    });
    // The output was set to 0 before the checks and is written again only after full success, so a
    // failure never leaves a partial sum in it.
    if (st != ippStsNoErr)
        return st;
    double total = 0.0;
    // Runs over the whole array: slots of bands that did not exist are still 0.
    for (double p : partial)
        total += p;
    *sum = total;
    return ippStsNoErr;
}

IppStatus ParallelColorToHsv(const Ipp8u* color, int colorStep, Ipp8u* hsv, int hsvStep, int width, int height)
{
    if (!hsv)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckRegion(color, colorStep, width, height, 4))
        return st;
    if (IppStatus st = CheckRegion(hsv, hsvStep, width, height, 4))
        return st;
    return ParallelRowBands(height, [&](int y0, int rows) {
        // Input pixels are in blue, green, red order. The fourth byte of the HSV pixels is not
        // written, so it must not be relied on.
        return ippiBGRToHSV_8u_AC4R(RowAt(color, colorStep, y0), colorStep, RowAt(hsv, hsvStep, y0), hsvStep,
                                    {width, rows});
    });
}
