// Argument checks and small helpers shared by the primitive sources (not part of the API).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "platform/ipp/ipptypes.h"

namespace ipp_detail {

// A region of `bytesPerPixel`-byte pixels: size at least 1 × 1, step at least one row.
inline IppStatus CheckImage(const void* p, int step, IppiSize roi, int bytesPerPixel)
{
    if (!p)
        return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1)
        return ippStsSizeErr;
    if (static_cast<long long>(step) < static_cast<long long>(roi.width) * bytesPerPixel)
        return ippStsStepErr;
    return ippStsNoErr;
}

// The first failing check of several images of the same region, in argument order, so that a
// null pointer anywhere is reported before a size or step error.
inline IppStatus CheckImages(IppiSize roi, std::initializer_list<const void*> ptrs,
                             std::initializer_list<std::pair<int, int>> stepsAndBytes)
{
    for (const void* p : ptrs)
        if (!p)
            return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1)
        return ippStsSizeErr;
    for (auto [step, bytes] : stepsAndBytes)
        if (static_cast<long long>(step) < static_cast<long long>(roi.width) * bytes)
            return ippStsStepErr;
    return ippStsNoErr;
}

template <typename T>
inline T* Row(T* base, int step, int y)
{
    using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + static_cast<std::ptrdiff_t>(step) * y);
}

// Round to the nearest integer, halves to even, for |x| < 2^22. Adding and subtracting 1.5 · 2^23
// leaves x rounded in the default (nearest-even) mode; unlike lrintf it vectorises to plain adds.
// The library is built without -ffast-math, so the compiler keeps both operations.
inline float RoundHalfEven(float x)
{
    constexpr float kMagic = 12582912.0f;
    return (x + kMagic) - kMagic;
}

} // namespace ipp_detail
