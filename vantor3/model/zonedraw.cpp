// Drawing of zones, arenas and their shapes into a view's 32-bit layer tiles.
#include "vantor3/model/zone.h"

#include "vantor3/model/overlayraster.h"
#include "vantor3/model/polyspans.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMarkerHalfSize = 4;

// A scale of 1 or less divides by 1, so frame coordinates can shrink on the way to the tile but
// not grow: 2.0 stays 2.0, while 0.5 becomes 1.0.
float Div(const QVX_ZoneDrawStyle& style) { return style.scale > 1.0f ? style.scale : 1.0f; }

// The points go to the line rasteriser in frame pixels with the scale beside them; nothing is
// divided here. Callers must therefore pass unscaled contours, unlike FillPolygon, which scales
// its own copy.
void DrawContour(const QVX_Contour& c, std::uint32_t* tile, int width, int height, int lineWidth,
                 std::uint32_t color, float scale)
{
    const std::size_t n = c.size();
    if (n == 0)
        return;
    if (n == 1) {
        QVX_RasterizeLine(static_cast<float>(c[0].x), static_cast<float>(c[0].y), static_cast<float>(c[0].x),
                          static_cast<float>(c[0].y), tile, width, height, lineWidth, color, scale);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const QVX_PolyPoint& a = c[i];
        // The modulo adds the closing edge, so contours must not repeat their first point at the
        // end. Four points give the edges 0-1, 1-2, 2-3 and 3-0.
        const QVX_PolyPoint& b = c[(i + 1) % n];
        QVX_RasterizeLine(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                          static_cast<float>(b.y), tile, width, height, lineWidth, color, scale);
    }
}

// A dot of the given radius (frame pixels) filled with the fill colour and ringed with the outline
// colour, at a frame position.
void DrawDot(double x, double y, int radius, std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style)
{
    // The dot is written straight into tile pixels, so position and radius are both divided here
    // rather than in a rasteriser.
    const double div = Div(style);
    const double cx = x / div, cy = y / div;
    // A dot keeps a radius of at least one tile pixel, however far the view is scaled down: radius
    // 4 at scale 8 would be 0.5 and is raised to 1.
    const double r = std::max(1.0, radius / div);
    // The box around the dot is cut to the tile before anything is written. For a dot wholly
    // outside, the lower limit ends up above the upper one and the loops do not run.
    const int xa = std::max(0, static_cast<int>(std::floor(cx - r)));
    const int xb = std::min(width - 1, static_cast<int>(std::ceil(cx + r)));
    const int ya = std::max(0, static_cast<int>(std::floor(cy - r)));
    const int yb = std::min(height - 1, static_cast<int>(std::ceil(cy + r)));
    for (int py = ya; py <= yb; ++py) {
        for (int px = xa; px <= xb; ++px) {
            // The outermost pixel of the radius forms the ring. With r = 4, pixels up to distance
            // 3 from the centre take the fill colour and those beyond 3 up to 4 the outline
            // colour.
            const double d = std::hypot(px - cx, py - cy);
            if (d <= r)
                tile[static_cast<std::size_t>(py) * width + px] =
                    d > r - 1.0 ? style.handleOutlineColor : style.handleFillColor;
        }
    }
}

void DrawHandles(const std::array<QVX_PolyPoint, QVX_HandleCount>& handles, int radius, std::uint32_t* tile, int width,
                 int height, const QVX_ZoneDrawStyle& style)
{
    for (const QVX_PolyPoint& h : handles)
        DrawDot(h.x, h.y, radius, tile, width, height, style);
}

void FillPolygon(const QVX_PolygonSet& polygon, std::uint32_t* tile, int width, int height, std::uint32_t color,
                 float scale)
{
    // Scaling works on a copy, because the zone's own polygon must stay in frame coordinates for
    // point tests and masks.
    QVX_PolygonSet scaled = polygon;
    if (scale > 1.0f)
        for (QVX_Contour& c : scaled.contours)
            for (QVX_PolyPoint& p : c) {
                p.x /= scale;
                p.y /= scale;
            }
    // The mask has the tile's size and a stride equal to its width, so one index addresses the
    // same pixel in both. Pixels outside the region, holes included, keep what the tile already
    // held; those inside are overwritten with the colour, not blended.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height);
    QVX_RasterizePolygonMask(scaled, width, height, mask.data(), width);
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i] == QVX_MaskRegionByte)
            tile[i] = color;
}

bool TileUsable(const std::uint32_t* tile, int width, int height) { return tile && width > 0 && height > 0; }

} // namespace

void QVX_BasicZOI::Draw(std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style) const
{
    if (!TileUsable(tile, width, height))
        return;
    const float scale = style.scale;
    const std::uint32_t outlineValue = outlineColor.Packed();
    // A grouped zone whose combined polygon is empty falls through to the drawing of single shapes
    // below, so its shapes still show.
    if (grouped && HasPolygon()) {
        // The fill comes first so that the contours and handles drawn after it stay visible on
        // top.
        if (fill)
            FillPolygon(polygon, tile, width, height, fillColor.Packed(), scale);
        if (outline)
            for (const QVX_Contour& c : polygon.contours)
                DrawContour(c, tile, width, height, outlineWidth, outlineValue, scale);
        // The bounds are -1 when the zone has no contour, so a negative left means there is no box
        // to put handles on.
        if (selectedWhole && left >= 0) {
            const double l = left, r = right, t = top, b = bottom;
            // The midpoints are computed in double and keep halves: left 10 and right 31 give
            // 20.5. The box lists its handles from the top left corner, along the top, down the
            // right side and back round.
            const double mx = (l + r) / 2.0, my = (t + b) / 2.0;
            const std::array<QVX_PolyPoint, QVX_HandleCount> box{{{l, t}, {mx, t}, {r, t}, {r, my},
                                                                   {r, b}, {mx, b}, {l, b}, {l, my}}};
            DrawHandles(box, outlineWidth, tile, width, height, style);
        }
        return;
    }
    // This path uses each shape's own outline width and tests neither the outline nor the fill
    // flag; those apply to the combined polygon only.
    for (const auto& s : shapes)
        DrawContour(s->GetContour(), tile, width, height, s->outlineWidth, outlineValue, scale);
    const QVX_Shape* selected = GetShape(selectedShape);
    if (selected)
        DrawContour(selected->GetContour(), tile, width, height, selected->outlineWidth, outlineValue, scale);
    // Handles follow each shape's selected flag, not selectedShape, so several shapes can show
    // them at once. A separate pass keeps them above all the outlines.
    for (const auto& s : shapes)
        if (s->selected)
            DrawHandles(s->handles, s->outlineWidth, tile, width, height, style);
}

void QVX_BasicZOI::DrawWithOpenPolygon(std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style,
                                       bool inProgress) const
{
    if (!TileUsable(tile, width, height))
        return;
    // Without this check the last index would be -1 and the access to the open shape below would
    // be out of range.
    if (shapes.empty())
        return;
    const std::uint32_t outlineValue = outlineColor.Packed();
    const int last = GetShapeCount() - 1;
    for (int i = 0; i < last; ++i) {
        const QVX_Shape& s = *shapes[i];
        DrawContour(s.GetContour(), tile, width, height, s.outlineWidth, outlineValue, style.scale);
        if (s.selected)
            DrawHandles(s.handles, s.outlineWidth, tile, width, height, style);
    }
    const QVX_Shape& open = *shapes[last];
    // The points are copied, so the flooring below changes the drawing only and leaves the shape
    // as it is. The kind test must come before the cast, since only a polygon shape is read as a
    // QVX_FreehandShape.
    QVX_Contour points;
    if (open.kind == QVX_ShapePolygon)
        points = static_cast<const QVX_FreehandShape&>(open).points;
    else
        points = open.GetContour();
    // Floor rounds toward minus infinity, so 12.7 becomes 12 and -0.5 becomes -1.
    for (QVX_PolyPoint& p : points) {
        p.x = std::floor(p.x);
        p.y = std::floor(p.y);
    }
    // With its closing edge: the edge from the point under the mouse back to the first point
    // shows the polygon the right button would close.
    DrawContour(points, tile, width, height, open.outlineWidth, outlineValue, style.scale);
    if (inProgress && !points.empty())
        QVX_RasterizeRectangle(static_cast<float>(points.back().x), static_cast<float>(points.back().y),
                               kMarkerHalfSize, kMarkerHalfSize, tile, width, height, 1, outlineValue, style.scale);
}

void QVX_BasicZOI::DrawVertexMarker(std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style,
                                    int shape, int vertex) const
{
    if (!TileUsable(tile, width, height))
        return;
    const QVX_Shape* s = GetShape(shape);
    float x = 0.0f, y = 0.0f;
    // The shape is tested before its vertex is asked for, and x and y are used only after the
    // lookup has succeeded.
    if (!s || !s->GetContourVertex(vertex, x, y))
        return;
    QVX_RasterizeRectangle(x, y, kMarkerHalfSize, kMarkerHalfSize, tile, width, height, 1, outlineColor.Packed(),
                           style.scale);
}

void QVX_DynamicZOI::DrawAtPoint(std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style,
                                 std::int32_t packedPoint) const
{
    // The hidden flag is tested here, whereas Draw leaves that test to its caller.
    if (!TileUsable(tile, width, height) || hidden || shapes.empty())
        return;
    // The packed value 0x00640032 unpacks to x = 50 and y = 100. Each half is signed, so a
    // coordinate of -1 arrives as -1 and ends the call at the next test.
    const QVX_PolyPoint c = QVX_UnpackPoint(packedPoint);
    if (c.x < 0.0 || c.y < 0.0)
        return;
    // A chord of an n-sided circle strays r * (1 - cos(pi / n)) from the arc, and solving that for
    // a quarter pixel gives the count below. Radius 100 needs 45 segments; radius 10 would need 15
    // and gets the minimum of 16. Treating radii below 1 as 1 avoids a division by zero.
    const double r = shapes.front()->halfWidth;
    // Enough segments that no chord strays more than a quarter pixel from the circle.
    const int n = std::max(16, static_cast<int>(std::ceil(kPi / std::acos(std::max(0.0, 1.0 - 0.25 / std::max(r, 1.0))))));
    QVX_Contour circle;
    circle.reserve(static_cast<std::size_t>(n));
    // The last point stops one step short of the full turn, because DrawContour adds the closing
    // edge.
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        circle.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    DrawContour(circle, tile, width, height, outlineWidth, outlineColor.Packed(), style.scale);
}
