// Polygon geometry of zones: the contour types shared by shapes and zones, and the one adapter
// through which shapes are combined by boolean operations. The clipping library stays behind
// polygonclip.cpp; nothing else includes its header.
#pragma once

#include <vector>

// A vertex in frame pixels (x to the right, y downward).
struct QVX_PolyPoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const QVX_PolyPoint&) const = default;
};

using QVX_Contour = std::vector<QVX_PolyPoint>;

// Bounding box of one contour in whole pixels (truncated minimum, truncated maximum).
struct QVX_ContourBounds {
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
};

// A set of closed contours. A hole contour cuts its inside out of the region contour that
// holds it; point tests use the even-odd rule over all contours, which gives the same answer
// for the nested, non-crossing contours the combination produces.
struct QVX_PolygonSet {
    std::vector<QVX_Contour> contours;
    std::vector<unsigned char> holes;         // one flag per contour: 1 = hole
    std::vector<QVX_ContourBounds> bounds;    // one box per contour (filled for region contours)

    bool IsEmpty() const { return contours.empty(); }
    int ContourCount() const { return static_cast<int>(contours.size()); }
    void Clear();
    void AddContour(const QVX_Contour& contour, bool hole);
};

// How a shape combines with the shapes before it in its zone.
enum QVX_CombineOp : int {
    QVX_OpDifference = 0,
    QVX_OpIntersection = 1,
    QVX_OpXor = 2,
    QVX_OpUnion = 3,
};

// Combines a polygon set with one more contour. An operation outside 0..3 is treated as union.
// Coordinates are kept to 1/1024 pixel through the combination; degenerate contours (fewer than
// three vertices or no area) drop out of the result.
QVX_PolygonSet CombinePolygons(const QVX_PolygonSet& subject, const QVX_Contour& clip, int operation);

// The polygon set made of one contour, normalised as the combination would (orientation, holes).
QVX_PolygonSet PolygonFromContour(const QVX_Contour& contour);
