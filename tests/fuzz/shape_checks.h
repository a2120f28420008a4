// What a reader may leave in a live scene, whatever the file held: shapes with finite values
// within a bound no frame comes near, and frame sizes a camera can have.
#pragma once

#include "vantor3/core/plausible.h"

#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"

#include <cmath>

namespace norv::fuzz {

// A shape a reader applied: finite, and within a bound no frame comes near (a frame is at most
// 16384 pixels wide; a shape may reach past it, never by orders of magnitude).
constexpr double kShapeBound = 1e6;

inline bool SaneValue(double v) { return std::isfinite(v) && std::fabs(v) <= kShapeBound; }

inline bool ShapeIsSane(const QVX_Shape& s)
{
    if (!SaneValue(s.centerX) || !SaneValue(s.centerY) || !SaneValue(s.halfWidth) || !SaneValue(s.halfHeight) ||
        !std::isfinite(s.angle))
        return false;
    // A vertex lies at most a half diagonal from the centre: with every value inside the bound
    // that is less than three times the bound.
    for (int i = 0; i < s.GetContourVertexCount(); ++i) {
        float x = 0, y = 0;
        if (s.GetContourVertex(i, x, y) &&
            (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 3 * kShapeBound || std::fabs(y) > 3 * kShapeBound))
            return false;
    }
    return true;
}

inline bool ZoneIsSane(const QVX_BasicZOI& z)
{
    for (int i = 0; i < z.GetShapeCount(); ++i)
        if (const QVX_Shape* s = z.GetShape(i); s && !ShapeIsSane(*s))
            return false;
    return true;
}

inline bool ArenaIsSane(const QVX_Arena* a)
{
    if (!a)
        return true;
    if (!ZoneIsSane(*a))
        return false;
    for (int i = 0; i < a->GetZoneCount(); ++i)
        if (const QVX_BasicZOI* z = a->GetZone(i); z && !ZoneIsSane(*z))
            return false;
    return true;
}

// The scene a load left in a source must hold a frame size the cameras can have.
inline bool PlausibleFrame(int w, int h) { return plausible::FrameSize(w, h); }

}  // namespace norv::fuzz
