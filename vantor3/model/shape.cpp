/*
 * Builds the outlines of circles, ellipses, rectangles and freehand polygons and answers hit, move
 * and edge-crossing questions about them. For the three fixed kinds, centre, half-sizes and angle
 * are the source: MoveTo and Rescale change them, then the virtual Rasterize refills contour,
 * handles and integer box. A polygon works the other way round: its point list is the source, and
 * bounds, centre and normalised points are derived from it. Code that writes geometry fields
 * directly must call Rasterize afterwards, or after adding polygon points BuildContour, otherwise
 * the outline stays at its old state.
 */
#include "vantor3/model/shape.h"

#include "vantor3/core/plausible.h"
#include "vantor3/model/polyspans.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Vertices of a round outline of radius r, so that the chord stays within 0.1 pixel of the arc.
int RoundVertexCount(double r)
{
    // Below 0.05 the argument of acos would fall under -1 and give NaN. The minimum of 16 would
    // apply to radii this small in any case.
    if (!(r >= 0.2)) {  // also a radius that is not a number
        return 16;
    }
    // A chord spanning twice this angle has its middle 0.1 pixel inside the arc, since r * (1 -
    // cos(step)) = 0.1, so pi / step chords close the circle. Radius 10 gives a step of 0.1415, a
    // quotient of 22.2 and so 23 vertices.
    const double step = std::acos(1.0 - 0.1 / r);
    const double n = std::ceil(std::numbers::pi / step);
    // The quotient is then infinite, and converting that to int would be undefined. The cap takes
    // over at a radius of about 42,000 pixels; beyond it the chords may stray more than 0.1 pixel.
    if (!(n < 1440.0)) {  // a huge radius: the step underflows to 0
        return 1440;
    }
    return std::max(static_cast<int>(n), 16);
}

double Cross(QVX_PolyPoint a, QVX_PolyPoint b)
{
    return a.x * b.y - a.y * b.x;
}

QVX_PolyPoint Sub(QVX_PolyPoint a, QVX_PolyPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

// Distance the centre must travel to bring a box of half-size h inside [0, size).
float Violation(float c, float h, int size)
{
    // With size 640 and h 10, a centre at 5 must travel 5 and a centre at 635 also 5. At exactly
    // 630 the distance is 0 although AxisInside still says no.
    if (c < h) {
        return h - c;
    }
    const float high = static_cast<float>(size) - h;
    return c >= high ? c - high : 0.0f;
}

// The low edge may touch 0 but the high edge must stay below size: with size 640 and h 10, centres
// from 10 up to just under 630 pass.
bool AxisInside(float c, float h, int size)
{
    return c - h >= 0.0f && c + h < static_cast<float>(size);
}

} // namespace

bool QVX_SegmentsIntersect(QVX_PolyPoint p1, QVX_PolyPoint p2, QVX_PolyPoint q1, QVX_PolyPoint q2)
{
    const QVX_PolyPoint r = Sub(p2, p1);
    const QVX_PolyPoint s = Sub(q2, q1);
    const double d = Cross(r, s);
    // Parallel segments, collinear ones included, count as not intersecting; this also keeps the
    // divisions below from dividing by zero.
    if (d == 0.0) {
        return false;
    }
    const QVX_PolyPoint qp = Sub(q1, p1);
    // Solves p1 + t * r = q1 + u * s. For (0,0)-(4,4) and (0,4)-(4,0), d is -32 and both t and u
    // come out at 0.5. Segments that merely share an end point give 0 or 1 and count as crossing,
    // which is why the polygon tests leave out adjacent edges.
    const double t = Cross(qp, s) / d;
    const double u = Cross(qp, r) / d;
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

// ---------------------------------------------------------------------------------------------
// QVX_Shape

QVX_Shape::QVX_Shape(int kind_, int sourceIndex_, float cx, float cy, float halfWidth_, float halfHeight_,
                     float angle_, int operation_, int zoneNumber_, int outlineWidth_)
    : kind(kind_), sourceIndex(sourceIndex_), centerX(cx), centerY(cy), halfWidth(halfWidth_),
      halfHeight(halfHeight_), aspect(halfWidth_ != 0.0f ? halfHeight_ / halfWidth_ : 1.0f), angle(angle_),
      operation(operation_), zoneNumber(zoneNumber_), outlineWidth(outlineWidth_)
{
}

bool QVX_Shape::ContainsPoint(float x, float y) const
{
    return QVX_ContourContains(contour, x, y);
}

void QVX_Shape::Rescale(float fx, float fy)
{
    centerX *= fx;
    centerY *= fy;
    halfWidth *= fx;
    halfHeight *= fy;
    // With a zero width the last aspect is kept, as there is no ratio to take.
    if (halfWidth != 0.0f) {
        aspect = halfHeight / halfWidth;
    }
    Rasterize();
}

const char* QVX_Shape::GetKindName() const
{
    switch (kind) {
    case QVX_ShapeCircle: return "Circle";
    case QVX_ShapeEllipse: return "Ellipse";
    case QVX_ShapeRectangle: return "Rectangle";
    case QVX_ShapePolygon: return "Polygon";
    default: return "N/A";
    }
}

bool QVX_Shape::GetContourVertex(int i, float& x, float& y) const
{
    if (i < 0 || i >= static_cast<int>(contour.size())) {
        return false;
    }
    x = static_cast<float>(contour[i].x);
    y = static_cast<float>(contour[i].y);
    return true;
}

bool QVX_Shape::CanMoveTo(float x, float y, int width, int height) const
{
    // A shape that already lies outside may be brought back in steps: with half-width 10 in a
    // frame 640 wide, going from 650 to 645 cuts the distance from 20 to 15 and is allowed. The
    // comparison is strict, so an outside axis that gets no closer refuses the whole move.
    const bool okX = AxisInside(x, halfWidth, width) ||
                     Violation(x, halfWidth, width) < Violation(centerX, halfWidth, width);
    const bool okY = AxisInside(y, halfHeight, height) ||
                     Violation(y, halfHeight, height) < Violation(centerY, halfHeight, height);
    return okX && okY;
}

// Applies no frame limit; a caller that wants one asks CanMoveTo first.
void QVX_Shape::MoveTo(float x, float y)
{
    centerX = x;
    centerY = y;
    Rasterize();
}

QVX_PolyPoint QVX_Shape::Place(double dx, double dy) const
{
    if (angle == 0.0f) {
        return {centerX + dx, centerY + dy};
    }
    // Because y grows downwards, a positive angle turns clockwise on screen: at 90 degrees the
    // offset (w, 0) lands at (0, w), below the centre.
    const double a = angle * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {centerX + dx * c - dy * s, centerY + dx * s + dy * c};
}

void QVX_Shape::UpdateHandles()
{
    const double w = halfWidth;
    const double h = halfHeight;
    handles = {Place(-w, -h), Place(0, -h), Place(w, -h), Place(w, 0),
               Place(w, h),   Place(0, h),  Place(-w, h), Place(-w, 0)};
}

void QVX_Shape::UpdateBoxFromContour()
{
    if (contour.empty()) {
        left = top = right = bottom = 0;
        return;
    }
    double minX = contour[0].x, maxX = contour[0].x, minY = contour[0].y, maxY = contour[0].y;
    for (const QVX_PolyPoint& p : contour) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    left = plausible::ToCoordinateInt(minX);
    right = plausible::ToCoordinateInt(maxX);
    top = plausible::ToCoordinateInt(minY);
    bottom = plausible::ToCoordinateInt(maxY);
}

// ---------------------------------------------------------------------------------------------
// Circle, ellipse, rectangle

QVX_CircleShape::QVX_CircleShape(int sourceIndex_, float cx, float cy, float halfWidth_, float halfHeight_,
                                 float angle_, int operation_, int zoneNumber_, int outlineWidth_)
    : QVX_Shape(QVX_ShapeCircle, sourceIndex_, cx, cy, halfWidth_, halfHeight_, angle_, operation_, zoneNumber_,
                outlineWidth_)
{
    // Called here and not in the base constructor, where a virtual call would not yet reach this
    // class's override.
    Rasterize();
}

std::unique_ptr<QVX_Shape> QVX_CircleShape::Clone() const
{
    return std::make_unique<QVX_CircleShape>(*this);
}

// Works from centre and radius, not from the contour, so a point between a chord and the true arc
// still counts as inside.
bool QVX_CircleShape::ContainsPoint(float x, float y) const
{
    const float dx = centerX - x;
    const float dy = centerY - y;
    return std::sqrt(dx * dx + dy * dy) <= halfWidth;
}

void QVX_CircleShape::Rasterize()
{
    const double r = halfWidth;
    const int n = RoundVertexCount(r);
    contour.resize(n);
    for (int k = 0; k < n; ++k) {
        const double t = 2.0 * std::numbers::pi * k / n;
        contour[k] = {centerX + r * std::cos(t), centerY + r * std::sin(t)};
    }
    // UpdateHandles reads the angle and half-height members, so both are replaced for that call
    // and restored after it. The stored values thus survive while the handles form a square of the
    // radius.
    const float keepAngle = angle;
    angle = 0.0f;  // a circle's handles sit on its axis-aligned box whatever its angle
    const float keepHalfHeight = halfHeight;
    halfHeight = halfWidth;
    UpdateHandles();
    halfHeight = keepHalfHeight;
    angle = keepAngle;
    UpdateBoxFromContour();
}

QVX_EllipseShape::QVX_EllipseShape(int sourceIndex_, float cx, float cy, float halfWidth_, float halfHeight_,
                                   float angle_, int operation_, int zoneNumber_, int outlineWidth_)
    : QVX_Shape(QVX_ShapeEllipse, sourceIndex_, cx, cy, halfWidth_, halfHeight_, angle_, operation_, zoneNumber_,
                outlineWidth_)
{
    Rasterize();
}

std::unique_ptr<QVX_Shape> QVX_EllipseShape::Clone() const
{
    return std::make_unique<QVX_EllipseShape>(*this);
}

void QVX_EllipseShape::Rasterize()
{
    // The ellipse is the circle of the larger half-size squeezed along one axis, which cannot
    // lengthen the gap between chord and arc, so the count for that circle is enough.
    const int n = RoundVertexCount(std::max(halfWidth, halfHeight));
    contour.resize(n);
    for (int k = 0; k < n; ++k) {
        const double t = 2.0 * std::numbers::pi * k / n;
        contour[k] = Place(halfWidth * std::cos(t), halfHeight * std::sin(t));
    }
    UpdateHandles();
    UpdateBoxFromContour();
}

QVX_RectangleShape::QVX_RectangleShape(int sourceIndex_, float cx, float cy, float halfWidth_, float halfHeight_,
                                       float angle_, int operation_, int zoneNumber_, int outlineWidth_)
    : QVX_Shape(QVX_ShapeRectangle, sourceIndex_, cx, cy, halfWidth_, halfHeight_, angle_, operation_, zoneNumber_,
                outlineWidth_)
{
    Rasterize();
}

std::unique_ptr<QVX_Shape> QVX_RectangleShape::Clone() const
{
    return std::make_unique<QVX_RectangleShape>(*this);
}

void QVX_RectangleShape::Rasterize()
{
    const double w = halfWidth;
    const double h = halfHeight;
    contour = {Place(-w, -h), Place(w, -h), Place(w, h), Place(-w, h)};
    UpdateHandles();
    UpdateBoxFromContour();
}

// ---------------------------------------------------------------------------------------------
// Freehand polygon

QVX_FreehandShape::QVX_FreehandShape(int sourceIndex_, float angle_, int operation_, int zoneNumber_,
                                     int outlineWidth_)
    : QVX_Shape(QVX_ShapePolygon, sourceIndex_, 0.0f, 0.0f, 0.0f, 0.0f, angle_, operation_, zoneNumber_,
                outlineWidth_)
{
}

std::unique_ptr<QVX_Shape> QVX_FreehandShape::Clone() const
{
    return std::make_unique<QVX_FreehandShape>(*this);
}

void QVX_FreehandShape::AddPoint(double x, double y)
{
    points.push_back({x, y});
}

void QVX_FreehandShape::UpdateBounds()
{
    minX = 10000;
    maxX = -10000;
    minY = 10000;
    maxY = -10000;
    minXIndex = maxXIndex = minYIndex = maxYIndex = -1;
    // Strict comparisons make the first of several equally extreme vertices the recorded one.
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        const int x = plausible::ToCoordinateInt(points[i].x);
        const int y = plausible::ToCoordinateInt(points[i].y);
        if (x < minX) { minX = x; minXIndex = i; }
        if (x > maxX) { maxX = x; maxXIndex = i; }
        if (y < minY) { minY = y; minYIndex = i; }
        if (y > maxY) { maxY = y; maxYIndex = i; }
    }
    normalized.clear();
    if (points.empty()) {
        centerX = centerY = halfWidth = halfHeight = 0.0f;
        left = top = right = bottom = 0;
        return;
    }
    // The centre is a whole number, the half-size is not: x bounds of 10 and 15 give centre 12 and
    // half-width 2.5. The ends then normalise to -0.8 and 1.2, so normalised values may pass 1,
    // yet they map back exactly to 10 and 15.
    centerX = static_cast<float>(minX + (maxX - minX) / 2);
    centerY = static_cast<float>(minY + (maxY - minY) / 2);
    halfWidth = static_cast<float>(maxX - minX) / 2.0f;
    halfHeight = static_cast<float>(maxY - minY) / 2.0f;
    aspect = halfWidth != 0.0f ? halfHeight / halfWidth : 1.0f;
    normalized.reserve(points.size());
    for (const QVX_PolyPoint& p : points) {
        // A polygon without extent on an axis gets 0 there instead of a division by zero, and
        // Rasterize leaves that coordinate of its points alone.
        normalized.push_back({halfWidth != 0.0f ? (p.x - centerX) / halfWidth : 0.0,
                              halfHeight != 0.0f ? (p.y - centerY) / halfHeight : 0.0});
    }
    left = minX;
    right = maxX;
    top = minY;
    bottom = maxY;
}

void QVX_FreehandShape::BuildContour()
{
    // Must come first: the handles are placed from the centre and half-sizes it computes. It also
    // sets the box, so UpdateBoxFromContour is not needed.
    UpdateBounds();
    contour = points;
    UpdateHandles();
}

void QVX_FreehandShape::Rasterize()
{
    // The sizes differ after AddPoint until the bounds are updated; the points are then kept as
    // they stand, since the normalised list does not cover them all.
    if (normalized.size() == points.size()) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (halfWidth != 0.0f) {
                points[i].x = centerX + normalized[i].x * halfWidth;
            }
            if (halfHeight != 0.0f) {
                points[i].y = centerY + normalized[i].y * halfHeight;
            }
        }
    }
    BuildContour();
}

void QVX_FreehandShape::Rescale(float fx, float fy)
{
    // Scales the points themselves; BuildContour then derives centre, half-sizes and normalised
    // points afresh.
    for (QVX_PolyPoint& p : points) {
        p.x *= fx;
        p.y *= fy;
    }
    BuildContour();
}

bool QVX_FreehandShape::SetVertex(double x, double y, int index)
{
    if (index < 0 || index >= static_cast<int>(points.size())) {
        return false;
    }
    points[index] = {x, y};
    // Rasterize would not do here: it would place the points from the old normalised list and undo
    // the change just made.
    BuildContour();
    return true;
}

bool QVX_FreehandShape::IsVertexMoved(double x, double y, int index) const
{
    if (index < 0 || index >= static_cast<int>(points.size())) {
        return false;
    }
    return std::fabs(points[index].x - x) > 1.0 || std::fabs(points[index].y - y) > 1.0;
}

bool QVX_FreehandShape::WouldNewPointCross(double x, double y) const
{
    const int n = static_cast<int>(points.size());
    // With four points only edge 0-1 is tested against the new edge, which starts at point 2; with
    // fewer, no edge is free of that start.
    if (n < 4) {
        return false;
    }
    const QVX_PolyPoint from = points[n - 2];
    const QVX_PolyPoint to{x, y};
    // Edges 0-1 .. (n-4)-(n-3); the edge that ends at the last fixed point is adjacent.
    for (int i = 0; i <= n - 4; ++i) {
        if (QVX_SegmentsIntersect(from, to, points[i], points[i + 1])) {
            return true;
        }
    }
    return false;
}

bool QVX_FreehandShape::DoesClosingEdgeCross() const
{
    const int n = static_cast<int>(points.size());
    // The floating last point is left out, so five stored points mean four fixed ones: the closing
    // edge 3-0 is tested against edge 1-2 alone.
    if (n < 5) {
        return false;
    }
    const QVX_PolyPoint from = points[n - 2];
    const QVX_PolyPoint to = points[0];
    // Edges 0-1 and (n-3)-(n-2) touch the closing edge's ends.
    for (int i = 1; i + 1 <= n - 3; ++i) {
        if (QVX_SegmentsIntersect(from, to, points[i], points[i + 1])) {
            return true;
        }
    }
    return false;
}

bool QVX_FreehandShape::DoesVertexCross(int index) const
{
    const int n = static_cast<int>(points.size());
    if (n < 4 || index < 0 || index >= n) {
        return false;
    }
    // Adding n keeps the remainder from going negative at index 0. Unlike the two tests above,
    // this one treats the list as a closed polygon whose last point is a real vertex: with four
    // points and index 0, edge 3-0 meets 1-2 and edge 0-1 meets 2-3.
    const int prev = (index + n - 1) % n;
    const int next = (index + 1) % n;
    const int edges[2][2] = {{prev, index}, {index, next}};
    for (const auto& e : edges) {
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            if (i == e[0] || i == e[1] || j == e[0] || j == e[1]) {
                continue;  // shares a vertex with the edge
            }
            if (QVX_SegmentsIntersect(points[e[0]], points[e[1]], points[i], points[j])) {
                return true;
            }
        }
    }
    return false;
}
