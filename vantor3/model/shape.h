// The shapes that make up zones and arenas: circle, ellipse, rectangle and freehand polygon.
// A shape keeps its geometry (centre, half-sizes, angle), the operation by which it combines
// with the shapes before it in its zone, and its outline: the contour in frame pixels, eight
// handle points and an integer bounding box, rebuilt by Rasterize from the geometry.
//
// Shapes belong to one zone and are used under the owning source processor's lock; they hold
// no lock of their own.
#pragma once

#include "vantor3/model/polygonclip.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum QVX_ShapeKind : int {
    QVX_ShapeCircle = 0,
    QVX_ShapeEllipse = 1,
    QVX_ShapeRectangle = 2,
    QVX_ShapePolygon = 3,
};

// Handle positions: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom,
// 6 bottom-left, 7 left.
constexpr int QVX_HandleCount = 8;

class QVX_Shape {
public:
    virtual ~QVX_Shape() = default;

    // An independent copy of the shape with the same geometry and outline.
    virtual std::unique_ptr<QVX_Shape> Clone() const = 0;
    // True when the point lies inside the shape's outline (boundary included).
    virtual bool ContainsPoint(float x, float y) const;
    // Scales the geometry by fx in x and fy in y about the frame origin and rebuilds the outline.
    virtual void Rescale(float fx, float fy);
    // Rebuilds the outline (contour, handles, bounding box) from the geometry.
    virtual void Rasterize() = 0;

    // "Circle", "Ellipse", "Rectangle", "Polygon", or "N/A" for any other kind.
    const char* GetKindName() const;
    // Outline vertex i; false (and the outputs untouched) when i is out of range.
    bool GetContourVertex(int i, float& x, float& y) const;
    int GetContourVertexCount() const { return static_cast<int>(contour.size()); }
    const QVX_Contour& GetContour() const { return contour; }

    // True when the shape's box centred at (x, y) lies inside a frame of width x height, or when,
    // on an axis where it lies outside, the new centre is closer to the inside than the old one.
    bool CanMoveTo(float x, float y, int width, int height) const;
    // Moves the centre and rebuilds the outline.
    void MoveTo(float x, float y);

    int kind = QVX_ShapeCircle;
    int sourceIndex = 0;
    float centerX = 0.0f;
    float centerY = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float aspect = 1.0f;          // half-height / half-width, kept by corner handles
    float angle = 0.0f;           // rotation about the centre, degrees, clockwise on screen
    int operation = QVX_OpUnion;  // 0 difference, 1 intersection, 2 exclusive or, 3 union
    int shapeNumber = 0;
    int zoneNumber = 0;
    int outlineWidth = 4;
    std::uint8_t selected = 0;
    std::array<QVX_PolyPoint, QVX_HandleCount> handles{};
    // Bounding box of the outline in whole pixels.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

protected:
    QVX_Shape(int kind, int sourceIndex, float cx, float cy, float halfWidth, float halfHeight, float angle,
              int operation, int zoneNumber, int outlineWidth);
    QVX_Shape(const QVX_Shape&) = default;
    QVX_Shape& operator=(const QVX_Shape&) = default;

    // Rotates (dx, dy) by the shape's angle and places it relative to the centre.
    QVX_PolyPoint Place(double dx, double dy) const;
    void UpdateHandles();
    void UpdateBoxFromContour();

    QVX_Contour contour;
};

class QVX_CircleShape : public QVX_Shape {
public:
    QVX_CircleShape(int sourceIndex, float cx, float cy, float halfWidth, float halfHeight, float angle,
                    int operation, int zoneNumber, int outlineWidth = 4);
    std::unique_ptr<QVX_Shape> Clone() const override;
    // sqrt((cx - x)² + (cy - y)²) <= radius in float; the radius is the half-width. Fiber outlines
    // call this form directly.
    bool ContainsPoint(float x, float y) const override;
    void Rasterize() override;
    float GetRadius() const { return halfWidth; }
};

class QVX_EllipseShape : public QVX_Shape {
public:
    QVX_EllipseShape(int sourceIndex, float cx, float cy, float halfWidth, float halfHeight, float angle,
                     int operation, int zoneNumber, int outlineWidth = 4);
    std::unique_ptr<QVX_Shape> Clone() const override;
    void Rasterize() override;
};

class QVX_RectangleShape : public QVX_Shape {
public:
    QVX_RectangleShape(int sourceIndex, float cx, float cy, float halfWidth, float halfHeight, float angle,
                       int operation, int zoneNumber, int outlineWidth = 4);
    std::unique_ptr<QVX_Shape> Clone() const override;
    void Rasterize() override;
};

// A polygon drawn point by point. Its points are the outline; the bounds give an integer centre
// and half-sizes, and every point is also kept normalised to them, so that a change of centre
// or half-size (handles, rescaling) moves the points with it.
class QVX_FreehandShape : public QVX_Shape {
public:
    QVX_FreehandShape(int sourceIndex, float angle, int operation, int zoneNumber, int outlineWidth = 4);
    std::unique_ptr<QVX_Shape> Clone() const override;
    void Rescale(float fx, float fy) override;
    // Places the points from their normalised form, centre and half-sizes, then rebuilds the outline.
    void Rasterize() override;

    void AddPoint(double x, double y);
    // Recomputes the bounds and rebuilds the outline from the point list.
    void BuildContour();
    // Minimum and maximum x and y (seeded with 10000 and -10000), the indexes of the extreme
    // vertices, the integer centre (minimum plus half the extent), the half-sizes and the
    // normalised points.
    void UpdateBounds();
    // Moves vertex index to (x, y) and updates the bounds; false for an index out of range.
    bool SetVertex(double x, double y, int index);
    // True when (x, y) differs from vertex index by more than 1 in x or y.
    bool IsVertexMoved(double x, double y, int index) const;
    // With at least four stored points: true when the edge from the last fixed point to (x, y)
    // crosses an earlier edge. The last stored point is the floating point that follows the mouse.
    bool WouldNewPointCross(double x, double y) const;
    // With at least five stored points: true when the closing edge from the last fixed point back
    // to the first crosses another edge.
    bool DoesClosingEdgeCross() const;
    // True when one of the two edges at vertex index crosses a non-adjacent edge.
    bool DoesVertexCross(int index) const;

    int GetPointCount() const { return static_cast<int>(points.size()); }

    std::vector<QVX_PolyPoint> points;
    std::vector<QVX_PolyPoint> normalized;
    int minX = 10000;
    int maxX = -10000;
    int minY = 10000;
    int maxY = -10000;
    int minXIndex = -1;
    int maxXIndex = -1;
    int minYIndex = -1;
    int maxYIndex = -1;
};

// True when the closed segments p1-p2 and q1-q2 intersect (both parameters in [0, 1]).
bool QVX_SegmentsIntersect(QVX_PolyPoint p1, QVX_PolyPoint p2, QVX_PolyPoint q1, QVX_PolyPoint q2);
