/*
 * Holds zones as ordered lists of owned shapes and answers hit, containment, movement and mask
 * queries on them. BuildPolygon folds the shapes into one polygon set, and UpdateBoundingRect then
 * derives the pixel rectangle and centre from that set, so after a shape changes the two have to
 * run in that order before the queries agree with the shapes. An arena is itself such a zone and
 * also owns a list of further zones. The zones share a revision counter, which is atomic, and two
 * colour generators, which are guarded by a lock.
 */
#include "vantor3/model/zone.h"

#include "vantor3/model/polyspans.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>

namespace {

// Distance test of the outline hit: vertical distance for sloped and horizontal edges,
// horizontal distance for vertical edges, only inside the edge's extent.
bool NearEdge(QVX_PolyPoint a, QVX_PolyPoint b, double x, double y, double limit)
{
    // Vertical edges are split off because the interpolation below divides by b.x - a.x.
    if (a.x == b.x) {
        if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) {
            return false;
        }
        return std::fabs(x - a.x) <= limit;
    }
    if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) {
        return false;
    }
    // The distance is measured straight up or down, not at right angles to the edge. For an edge
    // from (0,0) to (10,10) and the point (5,8), ey is 5 and the distance 3, so a limit of 3 still
    // hits. The steeper the edge, the narrower its hit band.
    const double ey = a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
    return std::fabs(y - ey) <= limit;
}

bool NearContour(const QVX_Contour& c, double x, double y, double limit)
{
    const std::size_t n = c.size();
    // The modulo joins the last point to the first, so contours are closed without repeating a
    // point. Fewer than two points have no edge and never hit.
    for (std::size_t i = 0; n >= 2 && i < n; ++i) {
        if (NearEdge(c[i], c[(i + 1) % n], x, y, limit)) {
            return true;
        }
    }
    return false;
}

bool AxisMoveAllowed(int low, int high, int delta, int size)
{
    const int newLow = low + delta;
    const int newHigh = high + delta;
    if (newLow >= 0 && newHigh < size) {
        return true;
    }
    // A range already outside may still move back towards the frame. With size 100, a high end of
    // 120 and delta -5, the new end 115 is still outside but the move is accepted; delta 5 is
    // refused.
    return (newLow < 0 && delta > 0) || (newHigh >= size && delta < 0);
}

// The two colour generators (zones, fibers); zones of different sources may be coloured from
// different threads, so the draws are serialised.
std::mutex g_colorLock;

int DrawChannel(int generator)
{
    // Seeded once, on the first draw. Drawing changes the engine's state, so the caller has to
    // hold g_colorLock. Any generator number other than 1 uses engine 0.
    static std::mt19937 engines[2] = {std::mt19937(std::random_device{}()), std::mt19937(std::random_device{}())};
    std::uniform_int_distribution<int> channel(0, 255);
    return channel(engines[generator == 1 ? 1 : 0]);
}

QVX_ZoneColor NotBlack(QVX_ZoneColor c)
{
    if (c.r == 0 && c.g == 0 && c.b == 0) {
        c.r = 1;
    }
    c.a = 255;
    return c;
}

} // namespace

QVX_ZoneColor QVX_LightenZoneColor(QVX_ZoneColor c)
{
    // Moves a channel half of the way to 255, rounding the step down: 100 becomes 100 + 155 / 2 =
    // 177, and 255 stays 255.
    auto up = [](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) / 2); };
    return {up(c.b), up(c.g), up(c.r), c.a};
}

// ---------------------------------------------------------------------------------------------
// QVX_BasicZOI

namespace {
// One counter serves all zones, so a revision number taken by one zone is not handed to another,
// and a copy can be told from its source.
std::atomic<std::uint64_t> g_zoneRevision{0};
}  // namespace

QVX_BasicZOI::QVX_BasicZOI(int sourceIndex_) : sourceIndex(sourceIndex_) { Touch(); }

void QVX_BasicZOI::Touch() { revision_ = ++g_zoneRevision; }

QVX_BasicZOI::QVX_BasicZOI(const QVX_BasicZOI& other)
{
    CopyFrom(other);
}

void QVX_BasicZOI::CopyFrom(const QVX_BasicZOI& o)
{
    // The copy constructor relies on this list, so a field added to the class needs a line here or
    // copies lose its value. The revision is left out on purpose of the list: Touch gives the copy
    // its own.
    kind = o.kind;
    index = o.index;
    sourceIndex = o.sourceIndex;
    name = o.name;
    code = o.code;
    label = o.label;
    shapes.clear();
    // Shapes are cloned so that each zone owns its own and editing a copy leaves the source alone.
    for (const auto& s : o.shapes) {
        shapes.push_back(s->Clone());
    }
    selectedShape = o.selectedShape;
    grouped = o.grouped;
    hidden = o.hidden;
    selectedWhole = o.selectedWhole;
    outline = o.outline;
    fill = o.fill;
    outlineColor = o.outlineColor;
    fillColor = o.fillColor;
    outlineWidth = o.outlineWidth;
    threshold = o.threshold;
    option = o.option;
    transparency = o.transparency;
    polygon = o.polygon;
    left = o.left;
    right = o.right;
    top = o.top;
    bottom = o.bottom;
    centerX = o.centerX;
    centerY = o.centerY;
    pixelCount = o.pixelCount;
    Touch();
}

std::unique_ptr<QVX_BasicZOI> QVX_BasicZOI::Clone() const
{
    return std::unique_ptr<QVX_BasicZOI>(new QVX_BasicZOI(*this));
}

void QVX_BasicZOI::SetOutlineWidth(int width)
{
    // The width is pushed to the shapes present now; a shape added later keeps the width it came
    // with.
    outlineWidth = width;
    for (auto& s : shapes) {
        s->outlineWidth = width;
    }
}

QVX_Shape* QVX_BasicZOI::AddShape(std::unique_ptr<QVX_Shape> shape)
{
    if (!shape) {
        return nullptr;
    }
    // A shape's number equals its position in the list, which DeleteShape restores after a
    // removal. The polygon is not rebuilt here, so the caller runs BuildPolygon once the shape is
    // ready.
    shape->shapeNumber = static_cast<int>(shapes.size());
    shapes.push_back(std::move(shape));
    return shapes.back().get();
}

QVX_Shape* QVX_BasicZOI::GetShape(int i) const
{
    return (i >= 0 && i < static_cast<int>(shapes.size())) ? shapes[i].get() : nullptr;
}

void QVX_BasicZOI::DeleteShape(int i)
{
    if (i < 0 || i >= static_cast<int>(shapes.size())) {
        return;
    }
    shapes.erase(shapes.begin() + i);
    // Closes the gap in the numbering: removing shape 1 of 0 to 3 turns 2 and 3 into 1 and 2.
    for (int k = i; k < static_cast<int>(shapes.size()); ++k) {
        shapes[k]->shapeNumber = k;
    }
    // The selected index may now name the removed shape or one that has shifted, so it is dropped.
    selectedShape = -1;
    BuildPolygon();
}

void QVX_BasicZOI::RemoveAllShapes()
{
    shapes.clear();
    selectedShape = -1;
    BuildPolygon();
}

void QVX_BasicZOI::UnselectShapes()
{
    for (auto& s : shapes) {
        s->selected = 0;
    }
}

void QVX_BasicZOI::BuildPolygon()
{
    // The shapes are folded in list order, each combined with the result so far, so reordering
    // them can change the zone. The first usable shape only starts the set and its operation is
    // not consulted.
    polygon.Clear();
    bool started = false;
    for (const auto& s : shapes) {
        const QVX_Contour& c = s->GetContour();
        if (c.size() < 3) {
            continue;  // a polygon still being drawn adds nothing
        }
        if (!started) {
            polygon = PolygonFromContour(c);
            started = true;
        } else {
            polygon = CombinePolygons(polygon, c, s->operation);
        }
    }
    UpdateContourBounds();
    Touch();
}

void QVX_BasicZOI::UpdateContourBounds()
{
    // Bounds run parallel to the contours, one entry for each. Holes and empty contours keep the
    // default entry so the indexes still match.
    polygon.bounds.assign(polygon.contours.size(), QVX_ContourBounds{});
    for (std::size_t i = 0; i < polygon.contours.size(); ++i) {
        if (polygon.holes[i] || polygon.contours[i].empty()) {
            continue;
        }
        const QVX_Contour& c = polygon.contours[i];
        double minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
        for (const QVX_PolyPoint& p : c) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The casts cut towards zero, so a maximum of 10.9 is stored as 10.
        polygon.bounds[i] = {static_cast<int>(minX), static_cast<int>(minY), static_cast<int>(maxX),
                             static_cast<int>(maxY)};
    }
}

void QVX_BasicZOI::UpdateBoundingRect(int frameWidth, int frameHeight)
{
    Touch();
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::size_t i = 0; i < polygon.contours.size(); ++i) {
        if (polygon.holes[i]) {
            continue;
        }
        for (const QVX_PolyPoint& p : polygon.contours[i]) {
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    // Without an outer contour point or a usable frame size the rectangle becomes -1 throughout,
    // which both validity tests reject. It also keeps the clamps below from getting an upper limit
    // under 0.
    if (!any || frameWidth <= 0 || frameHeight <= 0) {
        left = right = top = bottom = -1;
        centerX = centerY = -1.0f;
        return;
    }
    // With a frame 640 wide, x from 600.2 to 700.8 gives left 600 and right 639. The centre comes
    // from these clamped sides, here 619.5, so it is the middle of the visible rectangle and not
    // of the shapes.
    left = std::clamp(static_cast<int>(minX), 0, frameWidth - 1);
    right = std::clamp(static_cast<int>(maxX), 0, frameWidth - 1);
    top = std::clamp(static_cast<int>(minY), 0, frameHeight - 1);
    bottom = std::clamp(static_cast<int>(maxY), 0, frameHeight - 1);
    centerX = (left + right) / 2.0f;
    centerY = (top + bottom) / 2.0f;
}

bool QVX_BasicZOI::HasValidBounds() const
{
    // Stricter than the arena's test: a side at 0 fails as well as one at -1.
    return left > 0 && right > 0 && top > 0 && bottom > 0;
}

bool QVX_BasicZOI::ContainsPoint(float x, float y) const
{
    return !polygon.IsEmpty() && QVX_PolygonSetContains(polygon, x, y);
}

bool QVX_BasicZOI::SegmentCrossesOutline(float x1, float y1, float x2, float y2) const
{
    // Only a zone that starts with a polygon can have an outline a segment inside it crosses; a
    // circle, ellipse or rectangle zone is convex where it starts, and its polygonised outline
    // would refuse segments that never leave it.
    if (shapes.empty() || shapes.front() == nullptr || shapes.front()->kind != QVX_ShapePolygon)
        return false;
    const QVX_PolyPoint a{x1, y1};
    const QVX_PolyPoint b{x2, y2};
    for (const QVX_Contour& c : polygon.contours) {
        const std::size_t n = c.size();
        // Hole contours are tested too, so a segment running from the zone into a hole counts as
        // crossing.
        for (std::size_t i = 0; n >= 2 && i < n; ++i) {
            if (QVX_SegmentsIntersect(a, b, c[i], c[(i + 1) % n])) {
                return true;
            }
        }
    }
    return false;
}

void QVX_BasicZOI::Rescale(float fx, float fy, int frameWidth, int frameHeight)
{
    for (auto& s : shapes) {
        s->Rescale(fx, fy);
    }
    // The polygon is derived from the rescaled shapes and the rectangle from the polygon, so these
    // steps cannot be swapped.
    BuildPolygon();
    UpdateBoundingRect(frameWidth, frameHeight);
}

bool QVX_BasicZOI::CanMoveBy(int x, int y, int lastX, int lastY, int width, int height) const
{
    // Tests the step since the last position against the stored rectangle, which has to be
    // current. If either axis refuses, the whole move is refused.
    return AxisMoveAllowed(left, right, x - lastX, width) && AxisMoveAllowed(top, bottom, y - lastY, height);
}

void QVX_BasicZOI::MoveBy(float dx, float dy, int frameWidth, int frameHeight)
{
    for (auto& s : shapes) {
        // MoveTo gets a target centre, so the step is added to each shape's own centre and the
        // shapes keep their spacing. Frame limits are not checked here; CanMoveBy answers that
        // beforehand.
        s->MoveTo(s->centerX + dx, s->centerY + dy);
    }
    BuildPolygon();
    UpdateBoundingRect(frameWidth, frameHeight);
}

int QVX_BasicZOI::HitPolygonVertex(float x, float y, int shapeIndex) const
{
    const QVX_Shape* s = GetShape(shapeIndex);
    if (s == nullptr || s->kind != QVX_ShapePolygon) {
        return -1;
    }
    const QVX_Contour& c = s->GetContour();
    for (int i = 0; i < static_cast<int>(c.size()); ++i) {
        // The target is a square around the vertex: for a vertex at (100,50), the point (103,53)
        // hits and (104,50) does not. Where squares overlap, the lowest vertex index wins.
        if (std::fabs(c[i].x - x) < 4.0 && std::fabs(c[i].y - y) < 4.0) {
            return i;
        }
    }
    return -1;
}

int QVX_BasicZOI::HitHandle(float x, float y, int shapeIndex) const
{
    const QVX_Shape* s = GetShape(shapeIndex);
    // Handles respond only on a selected shape.
    if (s == nullptr || !s->selected) {
        return -1;
    }
    for (int k = 0; k < QVX_HandleCount; ++k) {
        if (std::fabs(s->handles[k].y - y) <= 4.0 && std::fabs(s->handles[k].x - x) < 5.0) {
            return k;
        }
    }
    return -1;
}

bool QVX_BasicZOI::HitOutline(float x, float y, int& shapeIndex) const
{
    // A grouped zone is hit as a whole, on the combined outline. The index is -1 on a hit as well
    // as on a miss, so callers have to look at the return value.
    if (grouped && HasPolygon()) {
        shapeIndex = -1;
        for (const QVX_Contour& c : polygon.contours) {
            if (NearContour(c, x, y, 3.0)) {
                return true;
            }
        }
        return false;
    }
    // Ungrouped shapes are tried in list order, and the first one within 3 pixels is reported even
    // if a later one is nearer.
    for (int i = 0; i < static_cast<int>(shapes.size()); ++i) {
        if (NearContour(shapes[i]->GetContour(), x, y, 3.0)) {
            shapeIndex = i;
            return true;
        }
    }
    shapeIndex = -1;
    return false;
}

bool QVX_BasicZOI::HitInside(float x, float y, int& firstIndex, int& count) const
{
    firstIndex = -1;
    count = 0;
    // A grouped hit reports count 1 with firstIndex still -1, so the index must not be used to
    // fetch a shape without a check.
    if (grouped && HasPolygon()) {
        if (QVX_PolygonSetContains(polygon, x, y)) {
            count = 1;
            return true;
        }
        return false;
    }
    // All shapes are visited so that overlaps can be counted: if shapes 1 and 3 contain the point,
    // firstIndex is 1 and count is 2. A shape's operation plays no part here, unlike in the
    // combined polygon.
    for (int i = 0; i < static_cast<int>(shapes.size()); ++i) {
        if (shapes[i]->ContainsPoint(x, y)) {
            if (count == 0) {
                firstIndex = i;
            }
            ++count;
        }
    }
    return count > 0;
}

int QVX_BasicZOI::RasterizeMask(int width, int height, std::uint8_t* mask, int stride) const
{
    // Draws the polygon set as last built, so pending shape changes need BuildPolygon first.
    return QVX_RasterizePolygonMask(polygon, width, height, mask, stride);
}

// ---------------------------------------------------------------------------------------------
// QVX_DynamicZOI

QVX_DynamicZOI::QVX_DynamicZOI(int sourceIndex_) : QVX_BasicZOI(sourceIndex_)
{
    kind = QVX_ZoneDynamic;
}

std::unique_ptr<QVX_BasicZOI> QVX_DynamicZOI::Clone() const
{
    return std::unique_ptr<QVX_BasicZOI>(new QVX_DynamicZOI(*this));
}

// ---------------------------------------------------------------------------------------------
// QVX_Arena

QVX_Arena::QVX_Arena(int sourceIndex_) : QVX_BasicZOI(sourceIndex_)
{
    kind = QVX_ZoneArena;
}

QVX_Arena::QVX_Arena(const QVX_Arena& other) : QVX_BasicZOI(other)
{
    // The base copy has already taken the arena's own shapes and settings; the inner zones are
    // cloned here so the two arenas share none.
    for (const auto& z : other.zones) {
        zones.push_back(z->Clone());
    }
}

std::unique_ptr<QVX_BasicZOI> QVX_Arena::Clone() const
{
    return std::unique_ptr<QVX_BasicZOI>(new QVX_Arena(*this));
}

bool QVX_Arena::ContainsPoint(int x, int y) const
{
    // An arena without shapes sets no limit, so every point counts as inside.
    if (shapes.empty()) {
        return true;
    }
    return QVX_BasicZOI::ContainsPoint(static_cast<float>(x), static_cast<float>(y));
}

bool QVX_Arena::HasAnyShape() const
{
    return std::any_of(zones.begin(), zones.end(), [](const auto& z) { return !z->shapes.empty(); });
}

bool QVX_Arena::HasValidBoundingBox() const
{
    // A side may lie at 0 here, but the rectangle has to span more than one column and one row.
    return right > 0 && bottom > 0 && left >= 0 && top >= 0 && left < right && top < bottom;
}

bool QVX_Arena::RectangleCrossesOutline(const std::int32_t corners[4]) const
{
    // The corners are taken in order around the rectangle, and the modulo closes edge 3 back to
    // corner 0. Only edges are compared, so an outline lying wholly inside the rectangle is not
    // reported.
    for (int i = 0; i < 4; ++i) {
        const QVX_PolyPoint a = QVX_UnpackPoint(corners[i]);
        const QVX_PolyPoint b = QVX_UnpackPoint(corners[(i + 1) % 4]);
        if (SegmentCrossesOutline(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                                  static_cast<float>(b.y))) {
            return true;
        }
    }
    return false;
}

void QVX_Arena::ClearSelection()
{
    selectedWhole = 0;
    for (auto& z : zones) {
        z->selectedWhole = 0;
    }
}

void QVX_Arena::PickRandomZoneColor(QVX_BasicZOI* zone, int generator) const
{
    if (zone == nullptr) {
        return;
    }
    QVX_ZoneColor pick;
    {
        std::scoped_lock lock(g_colorLock);
        // The number of tries is limited so the loop ends even when no distinct colour turns up;
        // the last draw is then used.
        for (int attempt = 0; attempt < 10000; ++attempt) {
            pick.r = static_cast<std::uint8_t>(DrawChannel(generator));
            pick.g = static_cast<std::uint8_t>(DrawChannel(generator));
            pick.b = static_cast<std::uint8_t>(DrawChannel(generator));
            const bool distinct = std::all_of(zones.begin(), zones.end(), [&](const auto& other) {
                if (other.get() == zone) {
                    return true;
                }
                const QVX_ZoneColor& o = other->outlineColor;
                // One channel differing by more than 5 is enough. Against (100,100,100), the pick
                // (105,95,100) is too close and (106,100,100) passes. The zone being coloured is
                // skipped above, so its old colour does not block the choice.
                return std::abs(o.r - pick.r) > 5 || std::abs(o.g - pick.g) > 5 || std::abs(o.b - pick.b) > 5;
            });
            if (distinct) {
                break;
            }
        }
    }
    zone->outlineColor = NotBlack(pick);
    zone->fillColor = NotBlack(QVX_LightenZoneColor(pick));
}

QVX_BasicZOI* QVX_Arena::AddZone(std::unique_ptr<QVX_BasicZOI> zone)
{
    if (!zone) {
        return nullptr;
    }
    // The arena takes ownership. The returned pointer stays valid while the list grows, because
    // the list holds pointers, and ends with the zone's removal.
    zones.push_back(std::move(zone));
    return zones.back().get();
}

QVX_BasicZOI* QVX_Arena::GetZone(int i) const
{
    return (i >= 0 && i < static_cast<int>(zones.size())) ? zones[i].get() : nullptr;
}

void QVX_Arena::DeleteZone(int i)
{
    if (i < 0 || i >= static_cast<int>(zones.size())) {
        return;
    }
    // Destroys the zone and shifts later ones down by one, so indexes kept by callers beyond i no
    // longer fit.
    zones.erase(zones.begin() + i);
}

void QVX_Arena::Rescale(float fx, float fy, int frameWidth, int frameHeight)
{
    // The arena's own outline and the inner zones take the same factors, which keeps the zones in
    // place relative to the arena.
    QVX_BasicZOI::Rescale(fx, fy, frameWidth, frameHeight);
    for (auto& z : zones) {
        z->Rescale(fx, fy, frameWidth, frameHeight);
    }
}

void QVX_Arena::RebuildAll(int frameWidth, int frameHeight)
{
    BuildPolygon();
    UpdateBoundingRect(frameWidth, frameHeight);
    for (auto& z : zones) {
        // Each zone needs its polygon before its rectangle, as the arena does above.
        z->BuildPolygon();
        z->UpdateBoundingRect(frameWidth, frameHeight);
    }
}
