/*
 * Draws zones into a small tile of 32-bit pixels and checks single pixels against positions worked
 * out by hand. MakeRectZone supplies a finished rectangle zone, and a test changes its flags,
 * style or shapes before drawing. The tile starts as zeros, so a zero pixel means that nothing was
 * drawn there. The cases cover outlines, filling with a hole, handles, display scale, a polygon
 * still being drawn, vertex markers and a zone placed at a tracked point.
 */
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int W = 48;
constexpr int H = 40;

struct Tile {
    std::vector<std::uint32_t> px = std::vector<std::uint32_t>(W * H, 0u);
    // Rows follow one another without padding and nothing checks the range, so probes must stay
    // below 48 in x and 40 in y.
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * W + x]; }
    std::uint32_t* data() { return px.data(); }
    int Count(std::uint32_t v) const
    {
        int n = 0;
        for (std::uint32_t p : px)
            n += p == v;
        return n;
    }
};

// The members run blue, green, red, alpha, so this packs to 0xFFFF0000.
const QVX_ZoneColor kRed{0, 0, 255, 255};
const QVX_ZoneColor kBlue{255, 0, 0, 255};

// A zone with one rectangle from (10, 10) to (30, 20), outline width 1.
std::unique_ptr<QVX_BasicZOI> MakeRectZone()
{
    auto z = std::make_unique<QVX_BasicZOI>(0);
    z->outlineWidth = 1;
    z->outlineColor = kRed;
    z->fillColor = kBlue;
    z->AddShape(std::make_unique<QVX_RectangleShape>(0, 20.f, 15.f, 10.f, 5.f, 0.f, QVX_OpUnion, 0, 1));
    z->BuildPolygon();
    // The box is taken from the contour, so this has to come after BuildPolygon; without a contour
    // the sides would be -1.
    z->UpdateBoundingRect(W, H);
    return z;
}

} // namespace

TEST(ZoneDraw, shape_outline_in_the_zone_colour_and_nothing_inside)
{
    auto zp = MakeRectZone();
    QVX_BasicZOI& z = *zp;
    Tile t;
    z.Draw(t.data(), W, H, {});
    const std::uint32_t red = kRed.Packed();
    EXPECT_EQ(red, 0xFFFF0000u);
    for (int x = 10; x <= 30; ++x) {
        EXPECT_EQ(t.at(x, 10), red) << x;
        EXPECT_EQ(t.at(x, 20), red) << x;
    }
    for (int y = 10; y <= 20; ++y) {
        EXPECT_EQ(t.at(10, y), red) << y;
        EXPECT_EQ(t.at(30, y), red) << y;
    }
    EXPECT_EQ(t.at(20, 15), 0u);
    EXPECT_EQ(t.at(5, 5), 0u);
    EXPECT_EQ(t.at(31, 15), 0u);
    // Top and bottom rows have 21 pixels each; the sides add 9 each, as their corners are already
    // counted. The exact total of 60 rules out stray pixels elsewhere.
    EXPECT_EQ(t.Count(red), 2 * 21 + 2 * 9);
}

TEST(ZoneDraw, grouped_zone_fills_its_polygon_and_keeps_the_hole_clear)
{
    auto zp = MakeRectZone();
    QVX_BasicZOI& z = *zp;
    z.AddShape(std::make_unique<QVX_RectangleShape>(0, 20.f, 15.f, 3.f, 2.f, 0.f, QVX_OpDifference, 0, 1));
    z.grouped = 1;
    z.fill = 1;
    z.outline = 0;
    // The polygon from MakeRectZone has no hole yet, so it is rebuilt after the second shape is
    // added. The hole lies around x 17..23, y 13..17.
    z.BuildPolygon();
    z.UpdateBoundingRect(W, H);
    Tile t;
    z.Draw(t.data(), W, H, {});
    const std::uint32_t blue = kBlue.Packed();
    EXPECT_EQ(t.at(12, 12), blue);
    EXPECT_EQ(t.at(28, 18), blue);
    EXPECT_EQ(t.at(20, 15), 0u);  // inside the hole
    EXPECT_EQ(t.at(35, 15), 0u);
    EXPECT_EQ(t.Count(kRed.Packed()), 0);  // outline off
    // Every filled pixel is one the zone contains.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(t.at(x, y) == blue, z.ContainsPoint(static_cast<float>(x), static_cast<float>(y)))
                << x << "," << y;
}

TEST(ZoneDraw, selected_shape_and_whole_zone_get_handle_dots)
{
    auto zp = MakeRectZone();
    QVX_BasicZOI& z = *zp;
    QVX_ZoneDrawStyle style;
    style.handleFillColor = 0xFF00FF00u;
    style.handleOutlineColor = 0xFF0000FFu;
    z.shapes[0]->selected = 1;
    z.shapes[0]->outlineWidth = 3;
    Tile t;
    z.Draw(t.data(), W, H, style);
    // Handle centres: corners and edge midpoints, filled; the ring is the outline colour.
    EXPECT_EQ(t.at(10, 10), style.handleFillColor);
    EXPECT_EQ(t.at(20, 10), style.handleFillColor);
    EXPECT_EQ(t.at(30, 15), style.handleFillColor);
    EXPECT_EQ(t.at(13, 10), style.handleOutlineColor);

    auto wp = MakeRectZone();
    QVX_BasicZOI& whole = *wp;
    // Here the zone's own selection flag is set and no shape is selected, yet the dots appear at
    // the same box corners and edge midpoints.
    whole.grouped = 1;
    whole.selectedWhole = 1;
    whole.outlineWidth = 3;
    Tile t2;
    whole.Draw(t2.data(), W, H, style);
    EXPECT_EQ(t2.at(10, 10), style.handleFillColor);
    EXPECT_EQ(t2.at(30, 20), style.handleFillColor);
    EXPECT_EQ(t2.at(20, 20), style.handleFillColor);
}

TEST(ZoneDraw, display_scale_above_one_divides_the_coordinates)
{
    auto zp = MakeRectZone();
    QVX_BasicZOI& z = *zp;
    QVX_ZoneDrawStyle style;
    style.scale = 2.0f;
    Tile t;
    z.Draw(t.data(), W, H, style);
    // With a scale of 2 the rectangle becomes (5, 5) to (15, 10), so (10, 10), once a corner, is
    // now on the bottom edge.
    EXPECT_EQ(t.at(5, 5), kRed.Packed());
    EXPECT_EQ(t.at(15, 10), kRed.Packed());
    EXPECT_EQ(t.at(10, 10), kRed.Packed());
    EXPECT_EQ(t.at(30, 20), 0u);
    EXPECT_EQ(t.at(10, 7), 0u);
    // A scale below one is not applied.
    Tile t3;
    style.scale = 0.5f;
    z.Draw(t3.data(), W, H, style);
    EXPECT_EQ(t3.at(30, 20), kRed.Packed());
}

TEST(ZoneDraw, polygon_being_drawn_shows_its_segments_and_its_closing_edge)
{
    QVX_BasicZOI z(0);
    z.outlineColor = kRed;
    z.outlineWidth = 1;
    auto f = std::make_unique<QVX_FreehandShape>(0, 0.f, QVX_OpUnion, 0, 1);
    // The checks treat this point as (5, 5): the first segment then follows row 5, and the closing
    // edge is the diagonal through (15, 15).
    f->AddPoint(5.4, 5.6);
    f->AddPoint(25.0, 5.0);
    f->AddPoint(25.0, 25.0);
    z.AddShape(std::move(f));
    Tile t;
    // No polygon is built beforehand, as the open outline is drawn from the points. The last
    // argument switches the marker at the last point, which reaches 4 pixels out.
    z.DrawWithOpenPolygon(t.data(), W, H, {}, true);
    const std::uint32_t red = kRed.Packed();
    EXPECT_EQ(t.at(15, 5), red);   // first segment
    EXPECT_EQ(t.at(25, 15), red);  // second segment
    EXPECT_EQ(t.at(15, 15), red);  // the closing edge back to the first point
    EXPECT_EQ(t.at(20, 10), 0u);   // nothing inside
    EXPECT_EQ(t.at(29, 25), red);  // the marker around the last point
    EXPECT_EQ(t.at(25, 29), red);
    Tile done;
    z.DrawWithOpenPolygon(done.data(), W, H, {}, false);
    EXPECT_EQ(done.at(29, 25), 0u);
}

TEST(ZoneDraw, vertex_marker_and_bad_indexes)
{
    auto zp = MakeRectZone();
    QVX_BasicZOI& z = *zp;
    Tile t;
    z.DrawVertexMarker(t.data(), W, H, {}, 0, 2);  // vertex 2 is (30, 20)
    EXPECT_EQ(t.at(34, 20), kRed.Packed());
    EXPECT_EQ(t.at(30, 16), kRed.Packed());
    // The marker is a ring 4 pixels from the vertex and leaves its centre clear; the call does not
    // draw the zone's outline.
    EXPECT_EQ(t.at(30, 20), 0u);
    Tile none;
    // A vertex index past the end, a shape index past the end and a null buffer must each do
    // nothing.
    z.DrawVertexMarker(none.data(), W, H, {}, 0, 9);
    z.DrawVertexMarker(none.data(), W, H, {}, 3, 0);
    z.Draw(nullptr, W, H, {});
    EXPECT_EQ(none.Count(0u), W * H);
}

TEST(ZoneDraw, dynamic_zone_draws_its_circle_at_the_tracked_point)
{
    QVX_DynamicZOI d(0);
    d.outlineColor = kRed;
    d.outlineWidth = 1;
    // The circle is centred on the origin; DrawAtPoint supplies the position, so radius 8 around
    // (20, 15) reaches x 12 and 28, y 7 and 23.
    d.AddShape(std::make_unique<QVX_CircleShape>(0, 0.f, 0.f, 8.f, 8.f, 0.f, QVX_OpUnion, 0, 1));
    const std::int32_t packed = (15 << 16) | 20;  // x 20, y 15
    Tile t;
    d.DrawAtPoint(t.data(), W, H, {}, packed);
    const std::uint32_t red = kRed.Packed();
    EXPECT_EQ(t.at(28, 15), red);
    EXPECT_EQ(t.at(12, 15), red);
    EXPECT_EQ(t.at(20, 7), red);
    EXPECT_EQ(t.at(20, 23), red);
    EXPECT_EQ(t.at(20, 15), 0u);
    EXPECT_EQ(t.at(0, 0), 0u);

    Tile hidden;
    d.hidden = 1;
    d.DrawAtPoint(hidden.data(), W, H, {}, packed);
    // Cleared again so that the next call is stopped by its point alone, not by the flag.
    d.hidden = 0;
    d.DrawAtPoint(hidden.data(), W, H, {}, static_cast<std::int32_t>(0xFFFF0014u));  // y -1: not found
    EXPECT_EQ(hidden.Count(0u), W * H);
}
