// The Scene pane's model-side rules without a window: geometry texts, the radius slider, fiber
// numbering and default circles, stored colours and the reading of object choices.
#include <gtest/gtest.h>

#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/defscene/scenetexts.h"

namespace {

// Every factor is passed separately so that a test can tell which one a text was made with. Units
// 0 give "cm" and 1 gives "in." in the tests below; a default-constructed SceneCalibration is the
// pixel case.
SceneCalibration Calibrated(int units, double x, double y, double mean)
{
    SceneCalibration c;
    c.used = true;
    c.units = units;
    c.perPixelX = x;
    c.perPixelY = y;
    c.perPixelMean = mean;
    return c;
}

TEST(SceneTexts, geometry_texts_by_kind_use_and_calibration)
{
    const SceneCalibration pixels;
    // The axes differ on purpose: 80 pixels wide times 0.01 and 40 high times 0.02 both give 0.8,
    // so swapped factors would show as 1.6 x 0.4.
    const SceneCalibration inches = Calibrated(1, 0.01, 0.02, 0.015);
    // For the circle of 45 pixels across, the mean factor 0.5 gives 22.5 and the horizontal factor
    // 0.1 gives 4.5, which tells the two circle cases apart.
    const SceneCalibration cm = Calibrated(0, 0.1, 0.2, 0.5);
    QVX_CircleShape circle(0, 50, 50, 22.5f, 22.5f, 0, 3, 0);
    QVX_RectangleShape rect(0, 100, 100, 40, 20, 0, 3, 0);
    QVX_FreehandShape poly(0, 0, 3, 0);
    // The corners span 100 to 180 and 50 to 90, so the bounding box is 80 x 40, the size of the
    // rectangle above.
    for (auto [x, y] : {std::pair{100.0, 50.0}, {180.0, 50.0}, {180.0, 90.0}, {100.0, 90.0}})
        poly.AddPoint(x, y);
    poly.BuildContour();
    poly.halfWidth = 5;  // half sizes that disagree with the box: a recompute uses the box
    poly.halfHeight = 5;

    const struct {
        const QVX_Shape* shape;
        SceneCalibration cal;
        ShapeTextUse use;
        const char* text;
    } cases[] = {
        {&circle, pixels, ShapeTextUse::ZoneCreated, "D = 45 pixel"},
        {&rect, pixels, ShapeTextUse::ZoneCreated, "80 x 40 pixel"},
        {&poly, pixels, ShapeTextUse::ZoneRecompute, "80 x 40 pixel"},
        {&poly, pixels, ShapeTextUse::ArenaRecompute, "80 x 40 pixel"},
        {&rect, inches, ShapeTextUse::ZoneCreated, "0.8 x 0.8 in."},
        {&rect, inches, ShapeTextUse::ArenaRecompute, "0.8 x 0.8 in."},
        {&rect, inches, ShapeTextUse::ZoneRecompute, "0.8 x 0.8 in."},
        {&rect, inches, ShapeTextUse::BulkRecompute, "0.8 x 0.8 in."},
        // Arena shape items are made in pixels whatever the calibration.
        {&rect, inches, ShapeTextUse::ArenaCreated, "80 x 40 pixel"},
        // Circles: the mean factor, the horizontal one when one arena shape is recomputed.
        {&circle, cm, ShapeTextUse::ZoneCreated, "D = 22.5 cm"},
        {&circle, cm, ShapeTextUse::ArenaRecompute, "D = 4.5 cm"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> text = ShapeGeometryText(*c.shape, c.cal, c.use);
        // Stops before the dereference below, which is undefined on an empty optional.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text) << static_cast<int>(c.use);
    }
    QVX_CircleShape odd(0, 0, 0, 1, 1, 0, 3, 0);
    // A kind that has no geometry text yields an empty optional, not an empty string.
    odd.kind = 7;
    EXPECT_FALSE(ShapeGeometryText(odd, pixels, ShapeTextUse::ZoneCreated).has_value());
}

TEST(SceneTexts, radius_slider_in_pixels_and_calibrated_units)
{
    // The value keeps the exact radius of 100.5, while the slider position is a whole number.
    const RadiusSliderSetup px = MakeRadiusSlider(100.5, SceneCalibration{});
    EXPECT_EQ(px.caption, "Radius (pixel)");
    EXPECT_EQ(px.minPos, 10);
    EXPECT_EQ(px.maxPos, 200);
    EXPECT_EQ(px.position, 101);  // halves up
    EXPECT_FLOAT_EQ(px.value, 100.5f);
    EXPECT_TRUE(px.optionFlag);

    // Calibrated positions count tenths of a unit: 10 pixels times 0.1234 is 1.234, so the lower
    // end is position 12, and the radius of 12.34 sits at position 123.
    const RadiusSliderSetup cm = MakeRadiusSlider(100.0, Calibrated(0, 0.1, 0.1, 0.1234));
    EXPECT_EQ(cm.caption, "Radius (cm)");
    EXPECT_FLOAT_EQ(cm.low, 1.234f);
    EXPECT_FLOAT_EQ(cm.high, 24.68f);
    EXPECT_EQ(cm.minPos, 12);   // 12.34 cut to a whole number
    EXPECT_EQ(cm.maxPos, 246);  // 246.8 cut
    EXPECT_EQ(cm.position, 123);
    EXPECT_FLOAT_EQ(cm.value, 12.34f);
    EXPECT_FALSE(cm.optionFlag);
    EXPECT_EQ(MakeRadiusSlider(10, Calibrated(1, 1, 1, 1)).caption, "Radius (in.)");
}

TEST(SceneTexts, new_fiber_takes_the_lowest_free_number_at_its_place)
{
    // The numbers in use are listed in rising order, so the lowest free number equals the count of
    // zones before the gap. With 0, 2 and 3 taken the new fiber gets number 1 and goes in at
    // position 1.
    const struct {
        std::vector<int> numbers;
        int number, position;
    } cases[] = {{{}, 0, 0}, {{0, 2, 3}, 1, 1}, {{1, 2}, 0, 0}, {{0, 1}, 2, 2}, {{0, 1, 3}, 2, 2}};
    for (const auto& c : cases) {
        QVX_Arena arena(1);
        for (int n : c.numbers)
            arena.AddZone(std::make_unique<QVX_BasicZOI>(1))->index = n;
        const FiberPlace place = PlaceNewFiber(&arena);
        EXPECT_EQ(place.number, c.number) << c.numbers.size();
        EXPECT_EQ(place.position, c.position) << c.numbers.size();
    }
}

TEST(SceneTexts, default_fiber_circles_around_the_frame_centre)
{
    // The centres form a square with a side of 108, starting at the larger x and smaller y. The
    // last argument must not move them, hence the two extents.
    const QVX_PolyPoint expected[4] = {{404, 186}, {404, 294}, {296, 294}, {296, 186}};
    for (int f = 0; f < 4; ++f) {
        for (int extent : {0, 7}) {
            const QVX_PolyPoint c = DefaultFiberCircleCentre(f, 640, 480, extent);
            EXPECT_EQ(c.x, expected[f].x) << f;
            EXPECT_EQ(c.y, expected[f].y) << f;
        }
    }
}

TEST(SceneTexts, stored_colours_never_pure_black_and_opaque)
{
    QVX_BasicZOI z(0);
    SetZoneOutlineColor(z, 0, 0, 0);
    // Components are stored in the reverse order of the arguments, with 255 as the last one. For
    // black the third stored component, which comes from the first argument, is raised to 1.
    EXPECT_EQ(z.outlineColor, (QVX_ZoneColor{0, 0, 1, 255}));
    SetZoneFillColor(z, 10, 20, 30);
    EXPECT_EQ(z.fillColor, (QVX_ZoneColor{30, 20, 10, 255}));
}

TEST(SceneTexts, object_choice_numbers)
{
    EXPECT_EQ(ObjectChoiceNumber("LED 3", "LED "), 3);
    EXPECT_EQ(ObjectChoiceNumber("Marker 12", "Marker "), 12);
    // A text that lacks the prefix reads as 0, which keeps it apart from the numbered choices
    // tested above.
    EXPECT_EQ(ObjectChoiceNumber("Please Select", "LED "), 0);
    EXPECT_EQ(ObjectChoiceNumber("Please Select", "Marker "), 0);
}

} // namespace
