/*
 * Stateless range and finiteness tests on plain numbers. The shape and bar checks are built on the
 * single-coordinate one and the scene check on the frame-size one, so a changed bound reaches the
 * checks above it. The one conversion clamps its input instead of refusing it.
 */
#include "vantor3/core/plausible.h"

#include <algorithm>
#include <cmath>

namespace plausible {

bool Coordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

bool Point(double x, double y) { return Coordinate(x) && Coordinate(y); }

bool Shape(double cx, double cy, double halfWidth, double halfHeight, double angle)
{
    return Point(cx, cy) && Coordinate(halfWidth) && Coordinate(halfHeight) && Coordinate(angle);
}

bool FiniteMatrix(std::span<const double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool FiniteMatrix(std::span<const float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

bool BarEnds(double x1, double y1, double x2, double y2) { return Point(x1, y1) && Point(x2, y2); }

bool Index(long long index, long long count)
{
    // The cap makes 100000 the largest index accepted, however large the count; a count of zero or
    // less accepts none.
    return index >= 0 && index < std::min<long long>(count, kMaxIndex + 1LL);
}

bool Index(long long index) { return Index(index, kMaxIndex + 1LL); }

bool FrameSize(long long width, long long height)
{
    return width >= kMinFrameSide && width <= kMaxFrameSide && height >= kMinFrameSide && height <= kMaxFrameSide;
}

bool SceneFits(long long storedW, long long storedH, long long liveW, long long liveH)
{
    if (!FrameSize(storedW, storedH) || !FrameSize(liveW, liveH))
        return false;
    // Multiplying avoids the rounding of an integer division: 100 against 801 is refused, although
    // 801 / 100 gives 8. Both sizes have passed FrameSize by now, so the products cannot overflow.
    auto within = [](long long a, long long b) { return a <= b * kMaxSceneRescale && b <= a * kMaxSceneRescale; };
    return within(storedW, liveW) && within(storedH, liveH);
}

bool FrameRate(double fps) { return std::isfinite(fps) && fps >= kMinFrameRate && fps <= kMaxFrameRate; }

std::int32_t ToCoordinateInt(double v)
{
    // std::clamp hands a NaN back unchanged, and casting that to an integer is undefined.
    // Infinities need no test, because they clamp to the bound.
    if (std::isnan(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate));
}

}  // namespace plausible
