/*
 * Combines polygon contours by boolean operations on an integer grid: ToPath scales pixel
 * coordinates up, Run hands them to Clipper with the non-zero rule, and FromPaths scales the
 * solution back into a QVX_PolygonSet. Both public functions take this same route, so a lone
 * contour comes out in the same normal form as a combination. AddContour keeps the three vectors
 * of the set in step, so that one index names a contour, its hole flag and its box.
 */
#include "vantor3/model/polygonclip.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Grid steps per pixel. An x of 10.3 becomes llround(10547.2) = 10547 and returns as
// 10.2998046875.
constexpr double kScale = 1024.0;

ClipperLib::Path ToPath(const QVX_Contour& contour)
{
    ClipperLib::Path path;
    path.reserve(contour.size());
    for (const QVX_PolyPoint& p : contour) {
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                          static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
    }
    return path;
}

QVX_Contour ToContour(const ClipperLib::Path& path)
{
    QVX_Contour contour;
    contour.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path) {
        contour.push_back({static_cast<double>(p.X) / kScale, static_cast<double>(p.Y) / kScale});
    }
    return contour;
}

// The two enums number their operations differently (Clipper counts intersection as 0 and union as
// 1), so a plain cast would pick the wrong operation.
ClipperLib::ClipType ToClipType(int operation)
{
    switch (operation) {
    case QVX_OpDifference: return ClipperLib::ctDifference;
    case QVX_OpIntersection: return ClipperLib::ctIntersection;
    case QVX_OpXor: return ClipperLib::ctXor;
    default: return ClipperLib::ctUnion;
    }
}

QVX_PolygonSet FromPaths(const ClipperLib::Paths& paths)
{
    QVX_PolygonSet set;
    for (const ClipperLib::Path& path : paths) {
        if (path.size() < 3) {
            continue;
        }
        // Clipper gives outer contours the orientation true and holes false, hence the negation.
        set.AddContour(ToContour(path), !ClipperLib::Orientation(path));
    }
    return set;
}

ClipperLib::Paths Run(ClipperLib::ClipType type, const ClipperLib::Paths& subject, const ClipperLib::Paths& clip)
{
    ClipperLib::Clipper clipper;
    // AddPaths refuses degenerate paths on its own; what remains is combined.
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return solution;
}

} // namespace

void QVX_PolygonSet::Clear()
{
    contours.clear();
    holes.clear();
    bounds.clear();
}

void QVX_PolygonSet::AddContour(const QVX_Contour& contour, bool hole)
{
    // An empty contour keeps the default box of -1 on its four sides, so the index match with
    // contours holds.
    QVX_ContourBounds box;
    if (!contour.empty()) {
        double minX = contour[0].x, maxX = contour[0].x, minY = contour[0].y, maxY = contour[0].y;
        for (const QVX_PolyPoint& p : contour) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The casts drop the fraction toward zero: x from 2.7 to 9.9 gives left 2 and right 9.
        box = {static_cast<int>(minX), static_cast<int>(minY), static_cast<int>(maxX), static_cast<int>(maxY)};
    }
    contours.push_back(contour);
    holes.push_back(hole ? 1 : 0);
    bounds.push_back(box);
}

QVX_PolygonSet CombinePolygons(const QVX_PolygonSet& subject, const QVX_Contour& clip, int operation)
{
    ClipperLib::Paths subjectPaths;
    subjectPaths.reserve(subject.contours.size());
    for (const QVX_Contour& c : subject.contours) {
        subjectPaths.push_back(ToPath(c));
    }
    // The subject's holes have the opposite orientation, so the non-zero rule keeps them open.
    ClipperLib::Paths clipPaths{ToPath(clip)};
    // With an empty subject, union and xor give the clip contour itself, while difference and
    // intersection give an empty set.
    return FromPaths(Run(ToClipType(operation), subjectPaths, clipPaths));
}

QVX_PolygonSet PolygonFromContour(const QVX_Contour& contour)
{
    // A union with no clip paths still resolves self-crossings and sets the orientation, so the
    // drawing direction of the contour does not matter.
    return FromPaths(Run(ClipperLib::ctUnion, ClipperLib::Paths{ToPath(contour)}, ClipperLib::Paths{}));
}
