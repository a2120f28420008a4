// Per-byte logical operations and thresholds: one plain loop per row over width × channels
// bytes, which the compiler turns into vector instructions.
#include <algorithm>
#include <cstring>

#include "platform/ipp/ipp_check.h"
#include "platform/ipp/ippi.h"

using ipp_detail::CheckImages;
using ipp_detail::Row;

namespace {

// AndOp, OrOp and XorOp hand the row loops a byte operation as a template argument, so the
// operation is fixed at compile time and the loop body has no branch.
struct AndOp {
    static Ipp8u Apply(Ipp8u a, Ipp8u b) { return a & b; }
};
struct OrOp {
    static Ipp8u Apply(Ipp8u a, Ipp8u b) { return a | b; }
};
struct XorOp {
    static Ipp8u Apply(Ipp8u a, Ipp8u b) { return a ^ b; }
};

// The output row must overlap neither source, as __restrict promises the compiler. The two sources
// may be the same row, since they are only read.
template <typename Op>
void RowOp(const Ipp8u* __restrict a, const Ipp8u* __restrict b, Ipp8u* __restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = Op::Apply(a[i], b[i]);
}

// The destination doubles as the left operand and is passed once, because naming it twice would
// break the __restrict promise. Binary also calls this with the operands swapped, which only suits
// operations where order does not matter.
template <typename Op>
void RowOpInPlace(const Ipp8u* __restrict a, Ipp8u* __restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = Op::Apply(d[i], a[i]);
}

template <typename Op>
IppStatus Binary(const Ipp8u* pSrc1, int s1, const Ipp8u* pSrc2, int s2, Ipp8u* pDst, int d, IppiSize roi,
                 int channels)
{
    if (IppStatus st = CheckImages(roi, {pSrc1, pSrc2, pDst}, {{s1, channels}, {s2, channels}, {d, channels}}))
        return st;
    // The operations ignore channel borders, so a row is one flat run of bytes: 100 pixels of 4
    // channels are 400 bytes. Padding between this length and the step is left alone.
    const int n = roi.width * channels;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* a = Row(pSrc1, s1, y);
        const Ipp8u* b = Row(pSrc2, s2, y);
        Ipp8u* o = Row(pDst, d, y);
        // A destination that is one of the sources is allowed: the loop then reads each byte
        // before writing it, so the restrict-qualified path is taken only for distinct rows.
        if (o == a)
            RowOpInPlace<Op>(b, o, n);
        else if (o == b)
            RowOpInPlace<Op>(a, o, n);
        else
            RowOp<Op>(a, b, o, n);
    }
    return ippStsNoErr;
}

// Skipping a row that is its own source is right only where x op x = x. An operation without that
// property needs its own specialisation, as XorOp has.
template <typename Op>
IppStatus InPlace(const Ipp8u* pSrc, int s, Ipp8u* pSrcDst, int d, IppiSize roi, int channels)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pSrcDst}, {{s, channels}, {d, channels}}))
        return st;
    const int n = roi.width * channels;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* a = Row(pSrc, s, y);
        Ipp8u* o = Row(pSrcDst, d, y);
        if (a == o)
            continue; // x & x = x, x | x = x; x ^ x = 0 is handled below
        RowOpInPlace<Op>(a, o, n);
    }
    return ippStsNoErr;
}

// The language requires this specialisation to be declared before the first use of InPlace<XorOp>,
// so it has to stay above the NORV_IPP_LOGIC lines.
template <>
IppStatus InPlace<XorOp>(const Ipp8u* pSrc, int s, Ipp8u* pSrcDst, int d, IppiSize roi, int channels)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pSrcDst}, {{s, channels}, {d, channels}}))
        return st;
    const int n = roi.width * channels;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* a = Row(pSrc, s, y);
        Ipp8u* o = Row(pSrcDst, d, y);
        // The zeros are written directly because RowOpInPlace must not get the same row through
        // both of its __restrict pointers.
        if (a == o) {
            for (int i = 0; i < n; ++i)
                o[i] = 0;
            continue;
        }
        RowOpInPlace<XorOp>(a, o, n);
    }
    return ippStsNoErr;
}

// Thresholds: one loop per comparison, so the comparison is fixed inside the vector loop.
// Unsigned byte comparisons are written as min/max against a bound (v <= b is min(v, b) == v):
// the baseline instruction set has unsigned byte min and max but no unsigned byte compare.
template <IppCmpOp Cmp>
inline bool Compare(Ipp8u v, Ipp8u bound)
{
    // With bound 9, v = 5 gives min 5 and holds, while v = 12 gives min 9 and fails. The last
    // branch takes every other Cmp value, so strict comparisons must be made inclusive before they
    // get here.
    if constexpr (Cmp == ippCmpLessEq)
        return std::min(v, bound) == v;
    else if constexpr (Cmp == ippCmpEq)
        return v == bound;
    else
        return std::max(v, bound) == v; // ippCmpGreaterEq
}

// Pixels for which the comparison holds become v and the others are copied. The width is used as a
// byte count, so this suits one-channel images only.
template <IppCmpOp Cmp>
void ThresholdRows(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi, Ipp8u bound, Ipp8u v)
{
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        // An in-place row is read and written through d alone; sr and dr are __restrict and must
        // not name the same bytes.
        if (s == d) {
            for (int x = 0; x < roi.width; ++x)
                d[x] = Compare<Cmp>(d[x], bound) ? v : d[x];
        } else {
            const Ipp8u* __restrict sr = s;
            Ipp8u* __restrict dr = d;
            for (int x = 0; x < roi.width; ++x)
                dr[x] = Compare<Cmp>(sr[x], bound) ? v : sr[x];
        }
    }
}

// A row that is already in place holds its result and is skipped. For the others, memmove also
// copes with a source and destination row that partly overlap.
void CopyRowsIfApart(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    for (int y = 0; y < roi.height; ++y)
        if (Row(pSrc, srcStep, y) != Row(pDst, dstStep, y))
            std::memmove(Row(pDst, dstStep, y), Row(pSrc, srcStep, y), static_cast<std::size_t>(roi.width));
}

IppStatus Threshold(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi, Ipp8u t, Ipp8u v,
                    IppCmpOp cmp)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, 1}, {dstStep, 1}}))
        return st;
    // The strict comparisons become inclusive ones against t - 1 and t + 1; below 0 and above
    // 255 they never hold and the result is a copy.
    switch (cmp) {
    // With t = 100 the bound is 99, so 99 is replaced and 100 is kept. With t = 0 the cast would
    // wrap the bound to 255 and replace every pixel, hence the separate copy.
    case ippCmpLess:
        if (t == 0)
            CopyRowsIfApart(pSrc, srcStep, pDst, dstStep, roi);
        else
            ThresholdRows<ippCmpLessEq>(pSrc, srcStep, pDst, dstStep, roi, Ipp8u(t - 1), v);
        break;
    case ippCmpLessEq: ThresholdRows<ippCmpLessEq>(pSrc, srcStep, pDst, dstStep, roi, t, v); break;
    case ippCmpEq: ThresholdRows<ippCmpEq>(pSrc, srcStep, pDst, dstStep, roi, t, v); break;
    case ippCmpGreaterEq: ThresholdRows<ippCmpGreaterEq>(pSrc, srcStep, pDst, dstStep, roi, t, v); break;
    // The mirror case: with t = 255 the bound would wrap to 0, and every byte is at least 0.
    case ippCmpGreater:
        if (t == 255)
            CopyRowsIfApart(pSrc, srcStep, pDst, dstStep, roi);
        else
            ThresholdRows<ippCmpGreaterEq>(pSrc, srcStep, pDst, dstStep, roi, Ipp8u(t + 1), v);
        break;
    default: return ippStsBadArgErr;
    }
    return ippStsNoErr;
}

} // namespace

// Each use defines four functions: one or four channels, each with a separate destination or in
// place. The four-channel forms treat the fourth byte like the other three.
#define NORV_IPP_LOGIC(Name, Op)                                                                      \
    IppStatus ippi##Name##_8u_C1R(const Ipp8u* a, int as, const Ipp8u* b, int bs, Ipp8u* d, int ds,   \
                                  IppiSize roi)                                                       \
    {                                                                                                 \
        return Binary<Op>(a, as, b, bs, d, ds, roi, 1);                                               \
    }                                                                                                 \
    IppStatus ippi##Name##_8u_C4R(const Ipp8u* a, int as, const Ipp8u* b, int bs, Ipp8u* d, int ds,   \
                                  IppiSize roi)                                                       \
    {                                                                                                 \
        return Binary<Op>(a, as, b, bs, d, ds, roi, 4);                                               \
    }                                                                                                 \
    IppStatus ippi##Name##_8u_C1IR(const Ipp8u* a, int as, Ipp8u* d, int ds, IppiSize roi)            \
    {                                                                                                 \
        return InPlace<Op>(a, as, d, ds, roi, 1);                                                     \
    }                                                                                                 \
    IppStatus ippi##Name##_8u_C4IR(const Ipp8u* a, int as, Ipp8u* d, int ds, IppiSize roi)            \
    {                                                                                                 \
        return InPlace<Op>(a, as, d, ds, roi, 4);                                                     \
    }

NORV_IPP_LOGIC(And, AndOp)
NORV_IPP_LOGIC(Or, OrOp)
NORV_IPP_LOGIC(Xor, XorOp)

IppStatus ippiThreshold_Val_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                   Ipp8u threshold, Ipp8u value, IppCmpOp cmp)
{
    return Threshold(pSrc, srcStep, pDst, dstStep, roi, threshold, value, cmp);
}

// Passing one pointer and step for both images makes each row take the in-place branch of
// ThresholdRows, or be skipped by CopyRowsIfApart.
IppStatus ippiThreshold_Val_8u_C1IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi, Ipp8u threshold, Ipp8u value,
                                    IppCmpOp cmp)
{
    return Threshold(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roi, threshold, value, cmp);
}
