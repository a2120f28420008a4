// The image steps of the trackers on one search window: the processor's parallel row-band
// primitives for a large window, the serial primitive for a small one. Both give the same
// bytes (every band is the serial primitive over its rows); a small window is done before
// waking the worker threads would pay off (the workers sleep between frames).
//
// Called on the thread that runs a tracker, under the processor lock.
#pragma once

#include "platform/ipp/ippi.h"
#include "vantor3/processing/parallel.h"

namespace trackwin {

// Regions of fewer pixels run on the calling thread.
constexpr long kSerialPixels = 256L * 256L;

inline bool Small(int w, int h) { return static_cast<long>(w) * h < kSerialPixels; }

inline void SetPlane(Ipp8u* p, int step, int w, int h, Ipp8u v)
{
    if (Small(w, h))
        ippiSet_8u_C1R(v, p, step, {w, h});
    else
        ParallelSetPlane(p, step, w, h, v);
}
inline void SetColor3(Ipp8u* p, int step, int w, int h, const Ipp8u v[3])
{
    if (Small(w, h))
        ippiSet_8u_AC4R(v, p, step, {w, h});
    else
        ParallelSetColor3(p, step, w, h, v);
}
inline void ColorToGray(const Ipp8u* c, int cs, Ipp8u* p, int ps, int w, int h, const Ipp32f wt[3])
{
    if (Small(w, h))
        ippiColorToGray_8u_AC4C1R(c, cs, p, ps, {w, h}, wt);
    else
        ParallelColorToGray(c, cs, p, ps, w, h, wt);
}
inline void Threshold(const Ipp8u* s, int ss, Ipp8u* d, int ds, int w, int h, Ipp8u t, Ipp8u v, IppCmpOp cmp)
{
    if (Small(w, h))
        ippiThreshold_Val_8u_C1R(s, ss, d, ds, {w, h}, t, v, cmp);
    else
        ParallelThreshold(s, ss, d, ds, w, h, t, v, cmp);
}
inline void ThresholdInPlace(Ipp8u* p, int step, int w, int h, Ipp8u t, Ipp8u v, IppCmpOp cmp)
{
    if (Small(w, h))
        ippiThreshold_Val_8u_C1IR(p, step, {w, h}, t, v, cmp);
    else
        ParallelThresholdInPlace(p, step, w, h, t, v, cmp);
}
inline void AndPlane(const Ipp8u* s, int ss, Ipp8u* d, int ds, int w, int h)
{
    if (Small(w, h))
        ippiAnd_8u_C1IR(s, ss, d, ds, {w, h});
    else
        ParallelAndPlane(s, ss, d, ds, w, h);
}
inline void CopyPlane(const Ipp8u* s, int ss, Ipp8u* d, int ds, int w, int h)
{
    if (Small(w, h))
        ippiCopy_8u_C1R(s, ss, d, ds, {w, h});
    else
        ParallelCopyPlane(s, ss, d, ds, w, h);
}
inline void OrPlanes(const Ipp8u* a, int as, const Ipp8u* b, int bs, Ipp8u* d, int ds, int w, int h)
{
    if (Small(w, h))
        ippiOr_8u_C1R(a, as, b, bs, d, ds, {w, h});
    else
        ParallelOrPlanes(a, as, b, bs, d, ds, w, h);
}
inline void XorPlanes(const Ipp8u* a, int as, const Ipp8u* b, int bs, Ipp8u* d, int ds, int w, int h)
{
    if (Small(w, h))
        ippiXor_8u_C1R(a, as, b, bs, d, ds, {w, h});
    else
        ParallelXorPlanes(a, as, b, bs, d, ds, w, h);
}
inline void SumPlane(const Ipp8u* p, int step, int w, int h, double* sum)
{
    if (Small(w, h))
        ippiSum_8u_C1R(p, step, {w, h}, sum);
    else
        ParallelSumPlane(p, step, w, h, sum);
}
inline void ColorToHsv(const Ipp8u* c, int cs, Ipp8u* d, int ds, int w, int h)
{
    if (Small(w, h))
        ippiBGRToHSV_8u_AC4R(c, cs, d, ds, {w, h});
    else
        ParallelColorToHsv(c, cs, d, ds, w, h);
}

} // namespace trackwin
