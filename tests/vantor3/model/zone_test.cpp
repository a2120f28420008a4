/*
 * Checks zone geometry with small shapes whose answers can be worked out by hand. The helpers
 * build single shapes; a test hands them to a zone or an arena, has the combined polygon built,
 * then asks about points, masks, boxes, crossings or hits. A shape joins those added before it by
 * its own operation, so the order of AddShape calls matters to the result. On a zone, building the
 * polygon and updating the box are separate steps, while RebuildAll and Rescale on an arena bring
 * its zones up to date too.
 */
#include "vantor3/model/overlayraster.h"
#include "vantor3/model/polyspans.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The radius is passed as both half sizes and the angle is zero. The operation says how the shape
// joins those already in a zone, so it has no partner to act on when the shape comes first.
std::unique_ptr<QVX_Shape> Circle(float cx, float cy, float r, int op = QVX_OpUnion)
{
    return std::make_unique<QVX_CircleShape>(0, cx, cy, r, r, 0.0f, op, 0);
}

std::unique_ptr<QVX_Shape> Ellipse(float cx, float cy, float hw, float hh, float angle, int op = QVX_OpUnion)
{
    return std::make_unique<QVX_EllipseShape>(0, cx, cy, hw, hh, angle, op, 0);
}

std::unique_ptr<QVX_Shape> Rect(float cx, float cy, float hw, float hh, float angle = 0.0f, int op = QVX_OpUnion)
{
    return std::make_unique<QVX_RectangleShape>(0, cx, cy, hw, hh, angle, op, 0);
}

// Points go in first and the contour is built last, so the result is usable at once: the
// out-of-range test reads the box and half sizes of a polygon from here without a further call.
std::unique_ptr<QVX_FreehandShape> Polygon(const std::vector<QVX_PolyPoint>& pts, int op = QVX_OpUnion)
{
    auto s = std::make_unique<QVX_FreehandShape>(0, 0.0f, op, 0);
    for (const auto& p : pts) {
        s->AddPoint(p.x, p.y);
    }
    s->BuildContour();
    return s;
}

// The U of a concave polygon: two legs 10..20 and 30..40 joined by a bar from y 10 to 20.
const std::vector<QVX_PolyPoint> kU = {{10, 10}, {40, 10}, {40, 40}, {30, 40}, {30, 20}, {20, 20}, {20, 40}, {10, 40}};

struct Probe {
    float x, y;
    bool inside;
};

// EXPECT rather than ASSERT lets the remaining probes run after a failure, and the message gives
// the shape and the point, since the line number is the same for all of them.
void ExpectProbes(const QVX_BasicZOI& zone, const std::vector<Probe>& probes, const char* what)
{
    for (const Probe& p : probes) {
        EXPECT_EQ(zone.ContainsPoint(p.x, p.y), p.inside) << what << " at (" << p.x << ", " << p.y << ")";
    }
}

} // namespace

TEST(ZoneGeometry, point_in_zone_for_each_shape_kind)
{
    struct Case {
        const char* name;
        std::unique_ptr<QVX_Shape> shape;
        std::vector<Probe> probes;
    };
    std::vector<Case> cases;
    // The probe (65, 65) lies in the circle's box 30..70 but 15 off on both axes: 225 + 225 = 450
    // is more than 20 squared, so a mere box test would fail here.
    cases.push_back({"circle", Circle(50, 50, 20), {{50, 50, true}, {69, 50, true}, {50, 31, true}, {65, 65, false}, {71, 50, false}}});
    cases.push_back({"ellipse", Ellipse(50, 50, 30, 10, 0), {{75, 50, true}, {50, 58, true}, {50, 62, false}, {81, 50, false}}});
    // The quarter turn swaps the axes: 25 below the centre is now inside the half axis of 30, and
    // 25 to the right is past the half axis of 10.
    cases.push_back({"ellipse rotated 90", Ellipse(50, 50, 30, 10, 90), {{50, 75, true}, {58, 50, true}, {75, 50, false}}});
    // The rectangle covers x 30..70 and y 40..60. The polygon test leaves out the left and top
    // edges and takes in the right and bottom ones, so corner (30, 40) is outside and corner (70,
    // 60) is inside.
    cases.push_back({"rectangle", Rect(50, 50, 20, 10), {{31, 41, true}, {70, 60, true}, {30, 40, false}, {71, 50, false}, {50, 61, false}}});
    // Turned by 45 degrees, the square reaches 10 * 1.414 = 14.1 along the axes, so 13 below the
    // centre is inside. For (59, 59) the offsets add up to 18, more than 14.1, which puts it
    // outside.
    cases.push_back({"rectangle rotated 45", Rect(50, 50, 10, 10, 45), {{50, 63, true}, {63, 50, true}, {59, 59, false}}});
    cases.push_back({"concave polygon", Polygon(kU), {{15, 35, true}, {35, 35, true}, {25, 15, true}, {25, 30, false}, {45, 30, false}}});
    for (Case& c : cases) {
        QVX_BasicZOI zone(0);
        // The zone takes ownership and leaves the case's pointer null, which is why the loop
        // variable is not const and the cases cannot be run twice.
        zone.AddShape(std::move(c.shape));
        zone.BuildPolygon();
        ExpectProbes(zone, c.probes, c.name);
    }
}

TEST(ZoneGeometry, circle_contains_point_is_the_exact_radius_test)
{
    // Here the shape is asked directly, with no zone and no polygon. The answer comes from the
    // radius, not from a contour of straight edges, so points exactly on the circle can be tested:
    // 3 and 4 give 5, while 3 and 4.01 give slightly more.
    QVX_CircleShape c(0, 10.0f, 10.0f, 5.0f, 5.0f, 0.0f, QVX_OpUnion, 0);
    EXPECT_TRUE(c.ContainsPoint(15.0f, 10.0f));   // on the circle: <= radius
    EXPECT_TRUE(c.ContainsPoint(13.0f, 14.0f));   // distance exactly 5
    EXPECT_FALSE(c.ContainsPoint(13.0f, 14.01f));
    EXPECT_EQ(c.GetKindName(), std::string("Circle"));
}

TEST(ZoneGeometry, combination_of_two_shapes_by_each_operation)
{
    // A: rectangle x 60..140, y 70..130; B: circle around (140, 100), radius 25 (x 115..165).
    const Probe onlyA{80, 100, false}, both{130, 100, false}, onlyB{155, 100, false}, neither{200, 200, false};
    struct Case {
        int op;
        bool a, ab, b;
    };
    // The columns are the expected answers in A alone, in the overlap and in B alone. The
    // operation belongs to B, the second shape, so difference means A without B; the other three
    // operations would give the same table with the shapes swapped.
    const Case cases[] = {
        {QVX_OpDifference, true, false, false},
        {QVX_OpIntersection, false, true, false},
        {QVX_OpXor, true, false, true},
        {QVX_OpUnion, true, true, true},
    };
    for (const Case& c : cases) {
        QVX_BasicZOI zone(0);
        zone.AddShape(Rect(100, 100, 40, 30));
        zone.AddShape(Circle(140, 100, 25, c.op));
        zone.BuildPolygon();
        ExpectProbes(zone,
                     {{onlyA.x, onlyA.y, c.a}, {both.x, both.y, c.ab}, {onlyB.x, onlyB.y, c.b}, {neither.x, neither.y, false}},
                     "operation");
        EXPECT_TRUE(zone.HasPolygon()) << c.op;
    }
}

TEST(ZoneGeometry, hole_inside_a_region_is_zero_in_the_mask)
{
    QVX_Arena arena(0);
    arena.AddShape(Rect(100, 100, 50, 50));
    arena.AddShape(Circle(100, 100, 20, QVX_OpDifference));
    arena.BuildPolygon();
    ASSERT_EQ(arena.polygon.ContourCount(), 2);
    // One contour is the outer border and one is the hole. The sum checks that exactly one is
    // marked without fixing which of them comes first.
    EXPECT_EQ(arena.polygon.holes[0] + arena.polygon.holes[1], 1);

    const int w = 200, h = 200;
    // The fill of 7 is neither mask value, so a zero found later was written by RasterizeMask and
    // not left over: the mask needs no clearing beforehand.
    std::vector<std::uint8_t> mask(w * h, 7);
    arena.RasterizeMask(w, h, mask.data(), w);
    EXPECT_EQ(mask[100 * w + 100], 0);    // centre of the hole
    EXPECT_EQ(mask[100 * w + 115], 0);    // still inside the hole
    EXPECT_EQ(mask[60 * w + 60], 255);    // region corner
    EXPECT_EQ(mask[100 * w + 125], 255);  // ring between hole and border
    EXPECT_EQ(mask[10 * w + 10], 0);      // outside
    EXPECT_FALSE(arena.ContainsPoint(100, 100));
    EXPECT_TRUE(arena.ContainsPoint(60, 60));

    // The grouped hit test follows the combined polygon and refuses the hole.
    arena.grouped = 1;
    // Both outputs start at a value the call should not give, so the checks below show that they
    // were really written.
    int first = 5, count = 5;
    EXPECT_FALSE(arena.HitInside(100, 100, first, count));
    EXPECT_TRUE(arena.HitInside(60, 60, first, count));
    // In a grouped zone the hit belongs to the zone as a whole, so the shape index is -1 even
    // though the count is 1. The ungrouped case in editor_hit_tests gives a real index instead.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 1);
}

TEST(ZoneGeometry, masks_agree_with_contains_point_on_every_pixel)
{
    const int w = 161, h = 121;  // odd sizes, stride larger than the row
    // Rows start 168 bytes apart while only 161 are pixels. Code that steps by the width would
    // shift each following row by 7 more bytes and fail from the second row on.
    const int stride = 168;
    QVX_Arena arena(0);
    arena.AddShape(Ellipse(80, 60, 70, 50, 20));
    arena.AddShape(Rect(80, 60, 12.3f, 8.7f, 0, QVX_OpDifference));
    auto* z1 = arena.AddZone(std::make_unique<QVX_BasicZOI>(0));
    z1->AddShape(Circle(40.5f, 40.25f, 17.3f));
    z1->AddShape(Polygon({{30, 20}, {75.5, 33.3}, {52, 61.7}, {45, 38}}, QVX_OpXor));
    auto* z2 = arena.AddZone(std::make_unique<QVX_BasicZOI>(0));
    z2->AddShape(Rect(120, 80, 30, 30, 33));
    z2->AddShape(Circle(120, 80, 15, QVX_OpIntersection));
    z2->AddShape(Polygon(kU, QVX_OpUnion));
    auto* z3 = arena.AddZone(std::make_unique<QVX_BasicZOI>(0));
    z3->AddShape(Circle(150, 110, 30));  // runs over the frame's border
    // The zones are never built one by one here; this call on the arena must build their polygons
    // as well as its own, or the comparisons below would have nothing to work on.
    arena.RebuildAll(w, h);

    // The arena is itself a zone, so its own shapes go through the same check as those of the
    // zones it holds.
    std::vector<const QVX_BasicZOI*> all{&arena, z1, z2, z3};
    for (const QVX_BasicZOI* zone : all) {
        std::vector<std::uint8_t> mask(stride * h, 9);
        const int set = zone->RasterizeMask(w, h, mask.data(), stride);
        int expected = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool inside = zone->ContainsPoint(static_cast<float>(x), static_cast<float>(y));
                expected += inside ? 1 : 0;
                // ASSERT ends the test at the first differing pixel; one wrong edge rule could
                // otherwise report thousands of the 161 * 121 = 19481 pixels.
                ASSERT_EQ(mask[y * stride + x], inside ? 255 : 0) << "pixel " << x << ", " << y;
            }
            // Bytes past the row's width are not touched.
            ASSERT_EQ(mask[y * stride + w], 9);
        }
        EXPECT_EQ(set, expected);
        // The mask and ContainsPoint would also agree if both were empty, so this makes sure that
        // there was something to compare.
        EXPECT_GT(set, 0);
    }
}

TEST(ZoneGeometry, rescaling_from_320x240_to_640x480)
{
    QVX_Arena arena(0);
    arena.AddShape(Rect(160, 120, 150, 110));
    auto* zone = arena.AddZone(std::make_unique<QVX_BasicZOI>(0));
    zone->AddShape(Rect(100, 80, 40, 20));
    zone->AddShape(Polygon({{200, 100}, {240, 100}, {220, 140}}));
    arena.RebuildAll(320, 240);
    // The box spans both shapes: left is the rectangle's 100 - 40 = 60, and right is the polygon's
    // vertex at 240.
    EXPECT_EQ(zone->left, 60);
    EXPECT_EQ(zone->right, 240);
    EXPECT_TRUE(zone->ContainsPoint(130, 90));
    EXPECT_FALSE(zone->ContainsPoint(230, 170));

    // The call takes the two factors and the new frame size. No rebuild follows it, so the boxes
    // and point answers below rest on Rescale having refreshed the polygons itself.
    arena.Rescale(2.0f, 2.0f, 640, 480);
    const QVX_Shape* r = zone->GetShape(0);
    EXPECT_FLOAT_EQ(r->centerX, 200);
    EXPECT_FLOAT_EQ(r->centerY, 160);
    EXPECT_FLOAT_EQ(r->halfWidth, 80);
    EXPECT_FLOAT_EQ(r->halfHeight, 40);
    // The cast is valid because the polygon was added second and so has index 1; the vertices
    // exist only in the freehand class.
    const auto* poly = static_cast<const QVX_FreehandShape*>(zone->GetShape(1));
    ASSERT_EQ(poly->GetPointCount(), 3);
    EXPECT_DOUBLE_EQ(poly->points[2].x, 440);
    EXPECT_DOUBLE_EQ(poly->points[2].y, 280);
    EXPECT_EQ(zone->left, 120);
    EXPECT_EQ(zone->right, 480);
    EXPECT_EQ(zone->top, 120);
    EXPECT_EQ(zone->bottom, 280);
    EXPECT_TRUE(zone->ContainsPoint(260, 180));   // the old (130, 90) doubled
    EXPECT_TRUE(zone->ContainsPoint(440, 270));   // inside the doubled triangle
    EXPECT_FALSE(zone->ContainsPoint(130, 90));   // now outside the rectangle
    // The arena's own rectangle is scaled along with its zones: (160 + 150) * 2 = 620, still
    // inside the new width of 640.
    EXPECT_EQ(arena.right, 620);
    EXPECT_TRUE(arena.HasValidBoundingBox());
}

TEST(ZoneGeometry, spans_of_a_concave_polygon)
{
    const std::vector<QVX_SpanVertex> v = QVX_MakeSpanVertices(kU);
    QVX_SpanTable table;
    BuildPolygonSpans(static_cast<int>(v.size()), v.data(), -5, 100, 45, table, false);
    ASSERT_EQ(table.size(), 45u);
    // Reduces a row to its pairs of x values and drops the hole mark, so that rows can be compared
    // with plain lists.
    auto spans = [&](int row) {
        std::vector<std::pair<int, int>> out;
        for (const auto& s : table[row]) {
            out.emplace_back(s.x1, s.x2);
        }
        return out;
    };
    using Spans = std::vector<std::pair<int, int>>;
    EXPECT_EQ(spans(5), Spans{});                          // above
    EXPECT_EQ(spans(10), Spans{});                         // top edge: y1 < y fails
    EXPECT_EQ(spans(15), (Spans{{10, 40}}));               // the bar
    EXPECT_EQ(spans(20), (Spans{{10, 40}}));               // inner bottom of the bar: y <= y2
    // At row 30 four upright edges are crossed, at 10, 20, 30 and 40. Sorted and taken in pairs
    // they give the two legs and leave the gap between them open.
    EXPECT_EQ(spans(30), (Spans{{10, 20}, {30, 40}}));     // the two legs
    EXPECT_EQ(spans(40), (Spans{{10, 20}, {30, 40}}));
    EXPECT_EQ(spans(41), Spans{});

    // Crossings are truncated; hole spans carry their mark; rows beyond the table are skipped.
    const std::vector<QVX_PolyPoint> tri = {{0, 0}, {10, 30}, {0, 30}};
    const auto tv = QVX_MakeSpanVertices(tri, true);
    QVX_SpanTable small;
    // The triangle reaches down to y 30 but the table has 20 rows, so rows 20 to 30 must not be
    // written.
    BuildPolygonSpans(3, tv.data(), 0, 40, 20, small, true);
    ASSERT_EQ(small.size(), 20u);
    ASSERT_EQ(small[10].size(), 1u);
    EXPECT_EQ(small[10][0].x1, 0);
    // On the edge from (0, 0) to (10, 30), row 10 is crossed at x = 10 * 10 / 30.
    EXPECT_EQ(small[10][0].x2, 3);  // 3.33 truncated
    EXPECT_EQ(small[10][0].hole, 1);
    EXPECT_EQ(tv[1].rx, 10);
    EXPECT_EQ(tv[1].ry, 30);
}

TEST(ZoneGeometry, bounds_and_validity)
{
    QVX_BasicZOI zone(0);
    // The update runs before any shape exists, which pins the box to -1 as the sign for no
    // contour.
    zone.UpdateBoundingRect(100, 100);
    EXPECT_EQ(zone.left, -1);  // no contour
    EXPECT_FALSE(zone.HasValidBounds());
    EXPECT_FALSE(zone.ContainsPoint(1, 1));

    zone.AddShape(Rect(10, 50, 20, 10));  // runs out at the left
    zone.BuildPolygon();
    zone.UpdateBoundingRect(100, 100);
    // The rectangle runs from x -10 to 30 and the box is cut at the frame. A left side of 0 then
    // counts as not valid, so a zone that touches that border fails HasValidBounds although its
    // polygon is fine.
    EXPECT_EQ(zone.left, 0);
    EXPECT_EQ(zone.right, 30);
    EXPECT_FALSE(zone.HasValidBounds());  // left is 0

    QVX_Arena arena(0);
    // An arena without shapes limits nothing, unlike the plain zone above, which contains no point
    // while it has no polygon.
    EXPECT_TRUE(arena.ContainsPoint(5, 5));  // no shapes: every point
    EXPECT_FALSE(arena.HasAnyShape());
    arena.AddZone(std::make_unique<QVX_DynamicZOI>(0));
    // A zone without shapes does not count. Once a shape is added to the zone the answer turns
    // true, though the arena has none of its own.
    EXPECT_FALSE(arena.HasAnyShape());
    arena.GetZone(0)->AddShape(Circle(10, 10, 5));
    EXPECT_TRUE(arena.HasAnyShape());
    EXPECT_EQ(arena.GetZone(0)->kind, QVX_ZoneDynamic);
    EXPECT_EQ(static_cast<QVX_DynamicZOI*>(arena.GetZone(0))->ledNumber, -1);
    arena.DeleteZone(3);  // out of range: nothing
    arena.DeleteZone(0);
    EXPECT_EQ(arena.GetZoneCount(), 0);
}

// Only a zone whose first shape is a polygon has an outline that segments cross: a circle or
// rectangle arena accepts every segment and rectangle (the track and search-window checks test
// the end points against the arena themselves).
TEST(ZoneGeometry, outline_crossings_of_segments_and_rectangles)
{
    // Packs y into the high 16 bits and x into the low 16. The mask stops the sign bits of a
    // negative x from spilling into y, and the shift is done unsigned: pack(-3, 7) is 0x0007FFFD.
    auto pack = [](int x, int y) { return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | (x & 0xFFFF)); };
    // Corners in order around the square. Its x range 140..160 straddles the polygon's right side
    // at 150, while the second square, 90..110, stays clear of every side.
    const std::int32_t across[4] = {pack(140, 90), pack(160, 90), pack(160, 110), pack(140, 110)};
    const std::int32_t inside[4] = {pack(90, 90), pack(110, 90), pack(110, 110), pack(90, 110)};
    struct Case {
        const char* name;
        std::unique_ptr<QVX_Shape> first;
        bool crosses;
    };
    std::vector<Case> cases;
    cases.push_back({"circle", Circle(100, 100, 50), false});
    cases.push_back({"rectangle", Rect(100, 100, 50, 50), false});
    cases.push_back({"polygon", Polygon({{50, 50}, {150, 50}, {150, 150}, {50, 150}}), true});
    for (Case& c : cases) {
        QVX_Arena arena(0);
        arena.AddShape(std::move(c.first));
        arena.BuildPolygon();
        EXPECT_EQ(arena.SegmentCrossesOutline(100, 100, 200, 100), c.crosses) << c.name;
        EXPECT_FALSE(arena.SegmentCrossesOutline(90, 90, 110, 110)) << c.name;
        EXPECT_EQ(arena.RectangleCrossesOutline(across), c.crosses) << c.name;
        EXPECT_FALSE(arena.RectangleCrossesOutline(inside)) << c.name;
    }
    // A polygon after a circle does not make the zone a polygon zone.
    QVX_Arena mixed(0);
    mixed.AddShape(Circle(100, 100, 50));
    mixed.AddShape(Polygon({{120, 120}, {180, 120}, {180, 180}}));
    mixed.BuildPolygon();
    EXPECT_FALSE(mixed.SegmentCrossesOutline(100, 100, 200, 100));
    // No contours at all.
    QVX_Arena empty(0);
    EXPECT_FALSE(empty.SegmentCrossesOutline(0, 0, 10, 10));
    // The low half 0xFFFD must be read back as a signed 16-bit number, giving -3 and not 65533.
    EXPECT_DOUBLE_EQ(QVX_UnpackPoint(pack(-3, 7)).x, -3);
}

TEST(ZoneGeometry, freehand_self_crossing_checks)
{
    QVX_FreehandShape s(0, 0.0f, QVX_OpUnion, 0);
    for (QVX_PolyPoint p : std::vector<QVX_PolyPoint>{{0, 0}, {10, 0}, {10, 10}, {5, 5}}) {  // last: floating
        s.AddPoint(p.x, p.y);
    }
    // The last point follows the cursor and is not fixed yet, so the new segment starts at the
    // last fixed point, (10, 10), not at (5, 5).
    EXPECT_TRUE(s.WouldNewPointCross(5, -5));   // from (10,10) down across edge 0-1
    EXPECT_FALSE(s.WouldNewPointCross(0, 10));
    s.AddPoint(0, 10);  // now four fixed points and the floating one
    EXPECT_FALSE(s.DoesClosingEdgeCross());
    s.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    s.BuildContour();
    EXPECT_FALSE(s.DoesVertexCross(2));
    // The edge from vertex 1 at (10, 0) to (-5, 5) meets x = 0 at y 3.33, which lies on the edge
    // from vertex 3 to vertex 0. SetVertex still accepts the position; finding the crossing is
    // left to DoesVertexCross.
    EXPECT_TRUE(s.SetVertex(-5, 5, 2));         // the vertex jumps left of edge 3-0
    EXPECT_TRUE(s.DoesVertexCross(2));
    // The vertex now stands at (-5, 5). An offset of 1.5 in x counts as a move, but half a pixel
    // on both axes does not.
    EXPECT_TRUE(s.IsVertexMoved(-3.5, 5, 2));
    EXPECT_FALSE(s.IsVertexMoved(-4.5, 5.5, 2));
    EXPECT_EQ(s.GetKindName(), std::string("Polygon"));
}

TEST(ZoneGeometry, editor_hit_tests)
{
    QVX_BasicZOI zone(0);
    zone.AddShape(Rect(50, 50, 20, 10));
    zone.AddShape(Polygon({{100, 100}, {120, 100}, {110, 120}}));
    zone.BuildPolygon();
    // The hit need not be exact: the click is 2 off vertex 1, at (120, 100), on both axes.
    EXPECT_EQ(zone.HitPolygonVertex(118, 102, 1), 1);
    EXPECT_EQ(zone.HitPolygonVertex(118, 102, 0), -1);  // not a polygon
    EXPECT_EQ(zone.HitHandle(30, 40, 0), -1);           // not selected
    zone.GetShape(0)->selected = 1;
    EXPECT_EQ(zone.HitHandle(30, 40, 0), 0);
    // The right side's midpoint is (70, 50), so handle 3 is found from 3 pixels away.
    EXPECT_EQ(zone.HitHandle(73, 50, 0), 3);
    int index = 9;
    // The top edge is at y 40, so 42 is near enough to hit, while the centre, 10 away from it, is
    // not.
    EXPECT_TRUE(zone.HitOutline(50, 42, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(zone.HitOutline(50, 50, index));
    int first = 0, count = 0;
    EXPECT_TRUE(zone.HitInside(110, 105, first, count));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(count, 1);
    zone.UnselectShapes();
    EXPECT_EQ(zone.GetShape(0)->selected, 0);
    zone.selectedShape = 1;
    zone.DeleteShape(0);
    // Deleting shape 0 moves the polygon from index 1 to 0. The selection is dropped rather than
    // shifted, so code that holds an index must not use it after a delete.
    EXPECT_EQ(zone.selectedShape, -1);
    EXPECT_EQ(zone.GetShapeCount(), 1);
    EXPECT_FALSE(zone.ContainsPoint(50, 50));  // polygon rebuilt without the rectangle
}

TEST(ZoneGeometry, moves_stay_in_the_frame)
{
    QVX_RectangleShape r(0, 20, 20, 10, 10, 0, QVX_OpUnion, 0);
    EXPECT_TRUE(r.CanMoveTo(50, 50, 100, 100));
    // The arguments are the new centre and the frame size: 5 - 10 puts the left side at -5.
    EXPECT_FALSE(r.CanMoveTo(5, 50, 100, 100));  // box would leave at the left
    QVX_RectangleShape out(0, 5, 50, 10, 10, 0, QVX_OpUnion, 0);
    // This box already stands out at -5. A centre of 7 brings it to -3 and is allowed, so a shape
    // can be pulled back in steps; a centre of 3 would take it to -7.
    EXPECT_TRUE(out.CanMoveTo(7, 50, 100, 100));  // outside, but back toward the inside
    EXPECT_FALSE(out.CanMoveTo(3, 50, 100, 100));

    QVX_BasicZOI zone(0);
    zone.AddShape(Rect(50, 50, 10, 10));
    zone.BuildPolygon();
    zone.UpdateBoundingRect(100, 100);
    EXPECT_TRUE(zone.CanMoveBy(30, 0, 0, 0, 100, 100));
    // The right side is at 60: a shift of 30 ends at 90, but 45 would end at 105, past the frame.
    EXPECT_FALSE(zone.CanMoveBy(45, 0, 0, 0, 100, 100));
    zone.MoveBy(10, 5, 100, 100);
    EXPECT_TRUE(zone.ContainsPoint(68, 63));
    // This point was inside before the move; with the zone now from (50, 45) to (70, 65) it must
    // be out, so the polygon has to follow the shapes.
    EXPECT_FALSE(zone.ContainsPoint(42, 42));
}

TEST(ZoneGeometry, colours_pack_with_alpha_on_top_and_random_picks_stay_apart)
{
    const QVX_ZoneColor c{0x11, 0x22, 0x33, 0x44};  // blue, green, red, alpha
    // Blue sits in the lowest byte and alpha in the highest, so the hex digits read alpha, red,
    // green, blue, the reverse of the member order.
    EXPECT_EQ(c.Packed(), 0x44332211u);
    EXPECT_EQ(QVX_ZoneColor::FromPacked(0x44332211u), c);

    QVX_Arena arena(0);
    for (int i = 0; i < 40; ++i) {
        auto* zone = arena.AddZone(std::make_unique<QVX_BasicZOI>(0));
        arena.PickRandomZoneColor(zone, i % 2);
        EXPECT_EQ(zone->outlineColor.a, 255);
        EXPECT_FALSE(zone->outlineColor.r == 0 && zone->outlineColor.g == 0 && zone->outlineColor.b == 0);
        const QVX_ZoneColor light = QVX_LightenZoneColor(zone->outlineColor);
        EXPECT_EQ(zone->fillColor.r, light.r);
        EXPECT_GE(zone->fillColor.g, zone->outlineColor.g);
    }
    for (int i = 0; i < arena.GetZoneCount(); ++i) {
        for (int j = 0; j < i; ++j) {
            const QVX_ZoneColor& a = arena.GetZone(i)->outlineColor;
            const QVX_ZoneColor& b = arena.GetZone(j)->outlineColor;
            // One channel that differs by more than 5 is enough; a difference of exactly 5 in all
            // three is too close. The inner loop stops below i, so a zone is never compared with
            // itself.
            EXPECT_TRUE(std::abs(a.r - b.r) > 5 || std::abs(a.g - b.g) > 5 || std::abs(a.b - b.b) > 5) << i << " " << j;
        }
    }
}

TEST(ZoneGeometry, overlay_line_and_rectangle_rasterisers)
{
    const int w = 40, h = 30;
    std::vector<std::uint32_t> tile(w * h, 0);
    QVX_RasterizeRectangle(20, 15, 10, 5, tile.data(), w, h, 1, 0xFF0000FFu, 1.0f);
    EXPECT_EQ(tile[10 * w + 10], 0xFF0000FFu);  // top-left corner
    EXPECT_EQ(tile[20 * w + 30], 0xFF0000FFu);  // bottom-right corner
    EXPECT_EQ(tile[10 * w + 20], 0xFF0000FFu);  // top edge
    EXPECT_EQ(tile[15 * w + 20], 0u);           // inside stays clear
    EXPECT_EQ(tile[12 * w + 20], 0u);

    std::vector<std::uint32_t> reduced(w * h, 0);
    // The scale divides the coordinates but not the width: y 40 becomes row 20, and a width of 3
    // covers rows 19 to 21.
    QVX_RasterizeLine(0, 40, 78, 40, reduced.data(), w, h, 3, 7u, 2.0f);  // halved: row 20
    EXPECT_EQ(reduced[20 * w + 5], 7u);
    EXPECT_EQ(reduced[21 * w + 5], 7u);   // three pixels wide
    EXPECT_EQ(reduced[22 * w + 5], 0u);
    QVX_RasterizeLine(-50, -50, 100, 100, reduced.data(), w, h, 1, 9u, 1.0f);  // clipped to the tile
    // The diagonal enters at (0, 0) and leaves through the bottom row, so (29, 29) is its last
    // pixel in the tile.
    EXPECT_EQ(reduced[29 * w + 29], 9u);
}

// Values no check let through still give defined outlines: a round outline's vertex count stays
// in its range, and every box side stays inside the coordinate bound (no undefined conversion,
// no overflowing difference).
TEST(ZoneGeometry, shapes_of_values_out_of_range_keep_defined_outlines)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto expectBoxInBound = [](const QVX_Shape& s, const char* what) {
        for (const std::int32_t side : {s.left, s.right, s.top, s.bottom})
            EXPECT_LE(std::abs(side), 1000000) << what;
        EXPECT_LE(s.left, s.right) << what;
        EXPECT_LE(s.top, s.bottom) << what;
    };
    struct Round {
        const char* name;
        float cx, r;
        int vertices;  // 0: any count in the range
    };
    // NaN and negative radii fall to the lower limit of 16 vertices, infinite and huge ones to the
    // upper limit of 1440. A bad centre leaves the radius good, so only the range is checked.
    for (const Round& c : {Round{"NaN radius", 10, nan, 16}, Round{"inf radius", 10, inf, 1440},
                           Round{"1e38 radius", 10, 1e38f, 1440}, Round{"negative radius", 10, -5, 16},
                           Round{"NaN centre", nan, 20, 0}, Round{"1e38 centre", 1e38f, 20, 0}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QVX_Shape> shapes[] = {Circle(c.cx, 50, c.r), Ellipse(c.cx, 50, c.r, c.r, 0)};
        for (const auto& shape : shapes) {
            // Circle and Ellipse only construct the shape, so the outline has to be made before
            // its vertex count and box are read.
            shape->Rasterize();
            const int n = shape->GetContourVertexCount();
            EXPECT_GE(n, 16);
            EXPECT_LE(n, 1440);
            if (c.vertices != 0) {
                EXPECT_EQ(n, c.vertices);
            }
            expectBoxInBound(*shape, c.name);
        }
    }
    // A huge circle's box is the coordinate bound itself.
    auto huge = Circle(0, 0, 1e38f);
    huge->Rasterize();
    EXPECT_EQ(huge->left, -1000000);
    EXPECT_EQ(huge->right, 1000000);
    for (const float angle : {nan, inf, 1e38f}) {
        auto rect = Rect(100, 100, 20, 10, angle);
        rect->Rasterize();
        expectBoxInBound(*rect, "rectangle angle");
    }

    // A polygon with points beyond the bound: its sides are limited to it and its half sizes stay finite.
    struct Poly {
        const char* name;
        std::vector<QVX_PolyPoint> points;
        std::int32_t left, right;
    };
    const Poly polys[] = {
        {"1e38", {{10, 10}, {1e38, 20}, {30, 40}}, 10, 1000000},
        {"-1e38", {{10, 10}, {-1e38, 20}, {30, 40}}, -1000000, 30},
        {"both far ends", {{-3e9, 10}, {3e9, 20}, {30, 40}}, -1000000, 1000000},
        {"NaN", {{10, 10}, {std::nan(""), 20}, {30, 40}}, 0, 30},
    };
    // In the last row the left side is 0 though the smallest real x is 10: the NaN coordinate is
    // taken as 0 in the box.
    for (const Poly& c : polys) {
        SCOPED_TRACE(c.name);
        auto poly = Polygon(c.points);
        EXPECT_EQ(poly->left, c.left);
        EXPECT_EQ(poly->right, c.right);
        EXPECT_TRUE(std::isfinite(poly->halfWidth));
        EXPECT_TRUE(std::isfinite(poly->centerX));
        expectBoxInBound(*poly, c.name);
    }
}
