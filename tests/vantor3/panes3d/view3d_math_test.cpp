// The 3D view's numbers without a window: axis length, zoom, ticks and labels by scene size;
// the runs of a marker's trail; and the camera: projection of scene points to pixels checked
// against GLU, and back from pixels to the scene.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <string>

#include "vantor3/devices/metr3d.h"
#include "vantor3/panes/view3d.h"

namespace {

using namespace View3DMath;

TEST(View3DMath, zoom_follows_the_axis_length)
{
    // Length times zoom is not constant over the rows (0.9, 1.5 and 1.3494), so a plain reciprocal
    // of the length would fail this table.
    struct Case {
        float length, zoom;
    };
    for (const Case c : {Case{0.03f, 30.0f}, Case{2.5f, 0.6f}, Case{1.0f, 1.3494f}})
        EXPECT_NEAR(ZoomForAxisLength(c.length), c.zoom, 1e-3f) << c.length;
}

TEST(View3DMath, ticks_and_labels_of_a_one_metre_scene)
{
    const std::vector<AxisTick> ticks = AxisTicks(1.0f);
    // Four distances on both sides of the origin give eight ticks. A wrong count ends the test
    // here, before the loop reads ticks[i + 1].
    ASSERT_EQ(ticks.size(), 8u); // +-0.2 .. +-0.8, none at the axis end
    for (std::size_t i = 0; i < ticks.size(); i += 2) {
        // Ticks come in pairs, positive side first: i = 0 expects 0.2 and -0.2, i = 6 expects 0.8
        // and -0.8.
        const float x = 0.2f * static_cast<float>(i / 2 + 1);
        EXPECT_NEAR(ticks[i].position, x, 1e-6f);
        EXPECT_NEAR(ticks[i + 1].position, -x, 1e-6f);
        EXPECT_FLOAT_EQ(ticks[i].halfLength, 0.05f);
    }
    EXPECT_EQ(AxisLabel(1.0f, 1.0f), "1.0");
    EXPECT_EQ(AxisLabel(-1.0f, 1.0f), "-1.0");
    const AxisScale sc = ScaleFor(1.0f);
    EXPECT_FLOAT_EQ(sc.letter, 0.1f);
    EXPECT_FLOAT_EQ(sc.labelGap, 0.1f);
}

TEST(View3DMath, ticks_and_labels_of_a_small_scene_from_its_bounds)
{
    const float bounds[6] = {-40.0f, 60.0f, -100.0f, 20.0f, 5.0f, 30.0f};
    const float length = AxisLengthFromBounds(bounds);
    EXPECT_NEAR(length, 0.15f, 1e-6f);
    const std::vector<AxisTick> ticks = AxisTicks(length);
    // Seven steps of 0.02 reach 0.14; an eighth would be 0.16, past the axis end at 0.15.
    ASSERT_EQ(ticks.size(), 14u); // +-0.02 .. +-0.14
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const int k = static_cast<int>(i / 2) + 1;
        EXPECT_NEAR(std::fabs(ticks[i].position), 0.02f * k, 1e-6f);
        // The fifth step, at 0.1, is drawn twice as long. The one metre scene has no such tick
        // because its fifth step would fall on the axis end.
        EXPECT_FLOAT_EQ(ticks[i].halfLength, k == 5 ? 0.01f : 0.005f) << "tick " << k;
    }
    // The second argument, the axis length, sets the decimals: one for a length of 1.0, two for
    // 0.15.
    EXPECT_EQ(AxisLabel(length, length), "0.15");
    EXPECT_EQ(AxisLabel(-length, length), "-0.15");
}

TEST(View3DMath, a_marker_absent_in_frames_10_to_19_gives_two_trail_runs)
{
    CMetr3D metr;
    metr.frames.resize(100);
    for (int f = 0; f < 100; ++f) {
        CMetr3D::Point3& p = metr.frames[static_cast<std::size_t>(f)].points[2];
        p.valid = f < 10 || f > 19;
        p.c[0] = static_cast<float>(f);
    }
    const auto runs = CGLView::TrailRuns(metr, 2);
    ASSERT_EQ(runs.size(), 2u);
    // Both ends of a run are inclusive, so the gap from 10 to 19 leaves 9 and 20 as its
    // neighbours.
    EXPECT_EQ(runs[0], std::make_pair(0, 9));
    // No invalid frame follows 99, so the end of the recording has to close this run.
    EXPECT_EQ(runs[1], std::make_pair(20, 99));
    // Marker 3 was never made valid in the loop, so it has no runs.
    EXPECT_TRUE(CGLView::TrailRuns(metr, 3).empty());
    EXPECT_TRUE(CGLView::TrailRuns(metr, 12).empty());
    EXPECT_TRUE(CGLView::TrailRuns(metr, -1).empty());
}

// Projection against GLU's own over a table of orientations, zooms, aspects and points.
TEST(View3DMath, projection_matches_glu_and_unprojection_inverts_it)
{
    struct Case {
        unitquaternion rotation;
        float zoom;
        int width, height;
        vector3 point;
    };
    // The last row's negative zoom mirrors the scene but can still be inverted; only a zoom of
    // zero cannot.
    const Case cases[] = {
        {unitquaternion(), 1.0f, 200, 200, {0, 0, 0}},
        {unitquaternion(), 1.3494f, 320, 200, {0.3f, -0.2f, 0.1f}},
        {CBallController::ViewStartOrientation(), 1.3494f, 500, 420, {0.25f, 0.3f, -0.15f}},
        {CBallController::ViewStartOrientation(), 7.2f, 97, 301, {-0.02f, 0.05f, 0.1f}},
        {unitquaternion(1.0f, vector3{1, 1, 0}), -0.4f, 640, 480, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        const matrix4 mv = SceneModelView(c.rotation, c.zoom);
        // The cast keeps the aspect from being an integer division, which would turn 320 / 200
        // into 1 and 97 / 301 into 0.
        const matrix4 proj = ViewProjection(static_cast<double>(c.width) / c.height);
        WindowPoint w;
        ASSERT_TRUE(Project(c.point, mv, proj, c.width, c.height, w));

        // gluProject takes doubles in column-major order. The elements are copied as stored, so
        // agreement also depends on matrix4 keeping that layout.
        double mvd[16], pd[16];
        for (int k = 0; k < 16; ++k) {
            mvd[k] = mv[k];
            pd[k] = proj[k];
        }
        const GLint viewport[4] = {0, 0, c.width, c.height};
        double gx = 0, gy = 0, gz = 0;
        ASSERT_EQ(gluProject(c.point.x, c.point.y, c.point.z, mvd, pd, viewport, &gx, &gy, &gz), GL_TRUE);
        EXPECT_NEAR(w.x, gx, 1e-3);
        EXPECT_NEAR(w.y, c.height - gy, 1e-3); // our rows run down from the top
        EXPECT_NEAR(w.depth, gz, 1e-5);

        vector3 back;
        // The depth stored in w picks one point on the line of sight through the pixel; x and y
        // alone would not determine it.
        ASSERT_TRUE(Unproject(w, mv, proj, c.width, c.height, back));
        EXPECT_NEAR(back.x, c.point.x, 1e-3f);
        EXPECT_NEAR(back.y, c.point.y, 1e-3f);
        EXPECT_NEAR(back.z, c.point.z, 1e-3f);
    }
}

TEST(View3DMath, projection_of_the_origin_is_the_centre_and_a_point_behind_the_camera_is_refused)
{
    const matrix4 mv = SceneModelView(unitquaternion(), 1.0f);
    // The aspect matches the 400 by 200 window used below, whose centre is (200, 100).
    const matrix4 proj = ViewProjection(2.0);
    WindowPoint w;
    ASSERT_TRUE(Project({0, 0, 0}, mv, proj, 400, 200, w));
    EXPECT_NEAR(w.x, 200.0f, 1e-4f);
    EXPECT_NEAR(w.y, 100.0f, 1e-4f);
    // The camera sits 4 units back: z = 5 is behind it.
    EXPECT_FALSE(Project({0, 0, 5}, mv, proj, 400, 200, w));
    // A zero zoom makes the scene a point: nothing to unproject.
    vector3 out;
    // With zero scale the combined matrix has no inverse, so the refusal does not depend on what w
    // holds from the calls above.
    EXPECT_FALSE(Unproject(w, SceneModelView(unitquaternion(), 0.0f), proj, 400, 200, out));
}

} // namespace
