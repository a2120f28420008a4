// Zones of interest and the arena of a source.
//
// A zone (QVX_BasicZOI) is an ordered list of shapes, each combined with the shapes before it by
// its operation (0 difference, 1 intersection, 2 exclusive or, 3 union), into one polygon set
// with holes (BuildPolygon). Point tests, masks and bounds use that polygon. Static zones are
// kind 4, dynamic zones (QVX_DynamicZOI, moved with a tracked LED or marker) kind 5, and the
// arena (QVX_Arena) is a zone of kind 6 with its own shapes and its ordered child zones.
//
// Threads: an arena and its zones belong to one source processor and are read and changed only
// under that processor's lock (the frame thread holds it while it tracks; the UI takes it to
// edit). The classes hold no lock of their own.
#pragma once

#include "vantor3/model/polygonclip.h"
#include "vantor3/model/shape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum QVX_ZoneKind : int {
    QVX_ZoneStatic = 4,
    QVX_ZoneDynamic = 5,
    QVX_ZoneArena = 6,
};

// A zone colour as it is stored: blue, green, red, alpha bytes. Packed, it is a 32-bit value
// with blue in the low byte and alpha in the top byte.
struct QVX_ZoneColor {
    std::uint8_t b = 0;
    std::uint8_t g = 0;
    std::uint8_t r = 0;
    std::uint8_t a = 255;

    std::uint32_t Packed() const
    {
        return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) |
               (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(a) << 24);
    }
    static QVX_ZoneColor FromPacked(std::uint32_t v)
    {
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                static_cast<std::uint8_t>(v >> 24)};
    }
    bool operator==(const QVX_ZoneColor&) const = default;
};

// How zones are drawn into a view's 32-bit layer tiles (one value per pixel, blue in the low
// byte, rows of `width` values, row 0 at the top): the view's display scale (frame coordinates
// are divided by it when it exceeds 1) and the two colours of the handle dots, taken from the
// source's visualisation settings.
struct QVX_ZoneDrawStyle {
    float scale = 1.0f;
    std::uint32_t handleOutlineColor = 0xFF005A00u;
    std::uint32_t handleFillColor = 0xFFFFFFFFu;
};

class QVX_BasicZOI {
public:
    // A static zone (kind 4) of the given source: empty texts, no shapes, outline on, fill off,
    // not grouped, not hidden, threshold 10 frames, transparency 0.5, default colours.
    explicit QVX_BasicZOI(int sourceIndex);
    virtual ~QVX_BasicZOI() = default;

    // A deep copy with its own shapes.
    virtual std::unique_ptr<QVX_BasicZOI> Clone() const;

    void SetName(const std::string& text) { name = text; }
    void SetCode(const std::string& text) { code = text; }
    void SetLabel(const std::string& text) { label = text; }
    void SetOutlineWidth(int width);

    // Appends a shape (the zone takes ownership) and returns it; the caller rasterises it and
    // calls BuildPolygon and UpdateBoundingRect, as every editor does after a change.
    QVX_Shape* AddShape(std::unique_ptr<QVX_Shape> shape);
    int GetShapeCount() const { return static_cast<int>(shapes.size()); }
    QVX_Shape* GetShape(int i) const;
    // Destroys shape index, closes the gap, selected shape -1, rebuilds the polygon.
    void DeleteShape(int index);
    // Deletes every shape, selected shape -1, rebuilds the (now empty) polygon.
    void RemoveAllShapes();
    void UnselectShapes();

    // Combines the shapes in list order with their operations into the zone's polygon; the first
    // shape starts the polygon whatever its operation. Then the contour bounds are updated.
    void BuildPolygon();
    // Bounding rectangle of the polygon clamped to a frame of width x height, and its centre;
    // all -1 when the zone has no contour.
    void UpdateBoundingRect(int frameWidth, int frameHeight);
    // Bounding boxes of the region (non-hole) contours.
    void UpdateContourBounds();
    bool HasPolygon() const { return !polygon.IsEmpty(); }
    // A stamp that changes whenever the polygon or its bounds are rebuilt (BuildPolygon,
    // UpdateBoundingRect, a copy): no two rebuilds of any zone share one, so whoever keeps
    // something made from the polygon (the trackers' arena masks) sees an edit by the stamp alone.
    std::uint64_t GetRevision() const { return revision_; }
    // True when all four bounds are greater than 0.
    bool HasValidBounds() const;

    // True when the point lies inside the zone's combined shapes (boundary included).
    virtual bool ContainsPoint(float x, float y) const;
    // True when the segment intersects an edge of one of the zone's contours; false without
    // contours.
    bool SegmentCrossesOutline(float x1, float y1, float x2, float y2) const;

    // Scales every shape by fx, fy, rebuilds the polygon and the bounds for the new frame.
    virtual void Rescale(float fx, float fy, int frameWidth, int frameHeight);
    // True when the bounding box moved by (x - lastX, y - lastY) lies inside the frame, or when,
    // on an axis where it lies outside, the move goes back toward the inside.
    bool CanMoveBy(int x, int y, int lastX, int lastY, int width, int height) const;
    // Moves every shape by (dx, dy) and rebuilds the polygon and bounds.
    void MoveBy(float dx, float dy, int frameWidth, int frameHeight);

    // Hit tests of the shape editor, in frame pixels.
    // Vertex of polygon shape shapeIndex with |vx - x| < 4 and |vy - y| < 4; -1 otherwise.
    int HitPolygonVertex(float x, float y, int shapeIndex) const;
    // Handle of the selected shape shapeIndex with |hy - y| <= 4 and |hx - x| < 5; -1 otherwise.
    int HitHandle(float x, float y, int shapeIndex) const;
    // Ungrouped: the first shape with an outline edge within 3 pixels. Grouped (the combined
    // polygon is shown): shapeIndex -1 and true when an edge of its contours is within 3 pixels.
    bool HitOutline(float x, float y, int& shapeIndex) const;
    // Ungrouped: the first shape containing the point and how many do. Grouped: inside the
    // combined polygon (not in a hole) gives count 1 and index -1.
    bool HitInside(float x, float y, int& firstIndex, int& count) const;

    // ---- drawing into a layer tile (zonedraw.cpp) ----------------------------------------------
    // Grouped (the combined polygon is shown): the polygon filled in the fill colour when the
    // fill flag is set, its contours in the outline colour and width when the outline flag is
    // set, and the eight handles of its bounding box when it is selected as a whole. Otherwise
    // every shape's outline, the selected shape's again on top, and the eight handles of every
    // selected shape. A handle is a dot of radius equal to the shape's outline width. The hidden
    // flag is the caller's to test.
    void Draw(std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style) const;
    // As Draw for every shape but the last, then the last shape (the polygon being drawn) as
    // connected segments between its points (coordinates floored), with the closing edge from
    // its last point back to its first, and, while inProgress, a marker at its last point.
    void DrawWithOpenPolygon(std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style,
                             bool inProgress) const;
    // A marker (square of half-size 4) in the outline colour at vertex `vertex` of shape `shape`;
    // nothing for an index out of range.
    void DrawVertexMarker(std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style, int shape,
                          int vertex) const;

    // Fills an 8-bit mask (255 inside, 0 elsewhere) of width x height with stride bytes per row
    // from the polygon; returns the number of pixels set.
    int RasterizeMask(int width, int height, std::uint8_t* mask, int stride) const;

    int kind = QVX_ZoneStatic;
    int index = 0;
    int sourceIndex = 0;
    std::string name;   // the user's name
    std::string code;   // short label, e.g. "ZD%d.%d", "F%d"
    std::string label;  // numbered default title, e.g. "Zone %d"
    std::vector<std::unique_ptr<QVX_Shape>> shapes;
    int selectedShape = -1;
    std::uint8_t grouped = 0;
    std::uint8_t hidden = 0;
    std::uint8_t selectedWhole = 0;
    std::uint8_t outline = 1;
    std::uint8_t fill = 0;
    QVX_ZoneColor outlineColor{0, 0, 255, 255};
    QVX_ZoneColor fillColor{128, 128, 255, 255};
    int outlineWidth = 4;
    int threshold = 10;       // frames
    std::int32_t option = 0;  // the option integer stored after the LED and marker numbers
    float transparency = 0.5f;
    QVX_PolygonSet polygon;
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    float centerX = -1.0f;
    float centerY = -1.0f;
    int pixelCount = 0;  // mask pixels of a fiber, written by the photometry function

protected:
    QVX_BasicZOI(const QVX_BasicZOI& other);
    void CopyFrom(const QVX_BasicZOI& other);
    // Gives the zone a new revision stamp.
    void Touch();

private:
    std::uint64_t revision_ = 0;
};

class QVX_DynamicZOI : public QVX_BasicZOI {
public:
    // A dynamic zone (kind 5) of the given source, following no LED or marker.
    explicit QVX_DynamicZOI(int sourceIndex);
    std::unique_ptr<QVX_BasicZOI> Clone() const override;

    // When the zone is shown: its first shape's circle (radius the shape's half-width) around
    // the packed point (y in the high 16 bits, x in the low 16 bits) in the outline colour and
    // width. Nothing without shapes or for a point with a negative coordinate.
    void DrawAtPoint(std::uint32_t* tile, int width, int height, const QVX_ZoneDrawStyle& style,
                     std::int32_t packedPoint) const;

    int ledNumber = -1;
    int markerNumber = -1;

protected:
    QVX_DynamicZOI(const QVX_DynamicZOI& other) = default;
};

class QVX_Arena : public QVX_BasicZOI {
public:
    explicit QVX_Arena(int sourceIndex);
    std::unique_ptr<QVX_BasicZOI> Clone() const override;

    using QVX_BasicZOI::ContainsPoint;
    // True when the point lies in the arena's own combined shapes; an arena without shapes
    // accepts every point.
    virtual bool ContainsPoint(int x, int y) const;
    // True when any zone of the zone list has at least one shape.
    bool HasAnyShape() const;
    // True when right and bottom are above 0, left and top at least 0, left < right and
    // top < bottom.
    bool HasValidBoundingBox() const;
    // Given the four corners of a rectangle as packed points (y in the high 16 bits, x in the
    // low 16 bits, signed), true when any of its four sides crosses the arena's outline.
    bool RectangleCrossesOutline(const std::int32_t corners[4]) const;
    // Clears the selected flags of the arena and of all its zones.
    void ClearSelection();
    // Gives the zone a random outline colour, drawn from generator 0 (zones) or 1 (fibers), that
    // differs by more than 5 in at least one channel from the outline colour of every other zone
    // of the arena, and the lightened colour as its fill. Pure black is stored as red 1; opacity
    // 255. The draw is repeated at most 10000 times, so a crowded arena still gets a colour.
    void PickRandomZoneColor(QVX_BasicZOI* zone, int generator) const;

    QVX_BasicZOI* AddZone(std::unique_ptr<QVX_BasicZOI> zone);
    int GetZoneCount() const { return static_cast<int>(zones.size()); }
    QVX_BasicZOI* GetZone(int i) const;
    // Deletes zone index and closes the gap; nothing for an index out of range.
    void DeleteZone(int index);

    // Scales the arena's shapes and every zone, and rebuilds all polygons and bounds.
    void Rescale(float fx, float fy, int frameWidth, int frameHeight) override;
    // Builds the polygon of the arena and of every zone and their bounds for the frame.
    void RebuildAll(int frameWidth, int frameHeight);

    std::vector<std::unique_ptr<QVX_BasicZOI>> zones;

protected:
    QVX_Arena(const QVX_Arena& other);
};

// The colour halfway between c and white, opacity kept.
QVX_ZoneColor QVX_LightenZoneColor(QVX_ZoneColor c);

// Unpacks a packed point (y in the high 16 bits, x in the low 16 bits, each signed 16-bit).
inline QVX_PolyPoint QVX_UnpackPoint(std::int32_t packed)
{
    const auto u = static_cast<std::uint32_t>(packed);
    return {static_cast<double>(static_cast<std::int16_t>(u & 0xFFFFu)),
            static_cast<double>(static_cast<std::int16_t>(u >> 16))};
}
