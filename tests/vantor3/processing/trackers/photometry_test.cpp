// The photometry function against the rig's fiber bundle (true levels per fiber and
// wavelength) and hand-made 16-bit planes: the measurement rules, ranges and chains.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/rig/scene_fiber.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/photometryfunction.h"
#include "vantor3/processing/trackerworkers.h"

namespace {

struct PhotoRig {
    QVX_TrackDrawing drawing;
    QVX_Frame frame;
    QVX_Arena arena{0};
    QVX_TrackingFunctionPhoto photo;
    std::vector<std::uint16_t> plane;

    PhotoRig(int w, int h)
    {
        frame.width = w;
        frame.height = h;
        frame.ComputeSizes();
        drawing.AllocateImages(w, h, 4, true);
        drawing.drawingEnabled = 1;
        photo.SetDrawing(&drawing);
        photo.SetFrame(&frame);
        plane.assign(static_cast<std::size_t>(w) * h, 0);
        drawing.fullImages.frame16 = plane.data();
    }
    // A fiber zone with a circle outline; its bounds from its polygon, or as given.
    QVX_BasicZOI* AddFiber(float cx, float cy, float r)
    {
        auto zone = std::make_unique<QVX_BasicZOI>(0);
        zone->AddShape(std::make_unique<QVX_CircleShape>(0, cx, cy, r, r, 0.0f, QVX_OpUnion, 0))->Rasterize();
        zone->BuildPolygon();
        zone->UpdateBoundingRect(frame.width, frame.height);
        return arena.AddZone(std::move(zone));
    }
    void Live() { photo.ProcessFrame(&arena, 0, true, false, true); }
};

TEST(PhotometryFunction, rig_fiber_bundle_F_within_a_thousandth_of_the_true_level)
{
    rig::FiberSceneOptions o;
    o.width = 1280;
    o.height = 1024;
    o.fiberCount = 7;
    o.bundleX = 640;
    o.bundleY = 512;
    o.seed = 9;
    rig::FiberScene scene(o);
    PhotoRig r(1280, 1024);
    // Outlines a little inside each disc: every pixel measured lies wholly inside its fiber.
    for (const rig::FiberDisc& d : scene.Fibers())
        r.AddFiber(static_cast<float>(d.x - 0.5), static_cast<float>(d.y - 0.5), static_cast<float>(d.radius - 2.0));
    r.photo.SetArena(&r.arena, 30);
    for (std::uint64_t f = 0; f < 30; f += 7) {
        for (int wavelength : {465, 410, 560}) {
            scene.Render16(f, wavelength, 0, 0, 1280, 1024, 1, r.plane);
            r.Live();
            const std::vector<double> truth = scene.Truth(f, wavelength);
            for (int i = 0; i < 7; ++i)
                EXPECT_NEAR(r.photo.GetFiber(i)->F, truth[static_cast<std::size_t>(i)],
                            truth[static_cast<std::size_t>(i)] * 1e-3)
                    << "fiber " << i << " frame " << f << " " << wavelength << " nm";
        }
    }
}

TEST(PhotometryFunction, outline_boundary_and_bounding_box_rules)
{
    PhotoRig r(40, 30);
    QVX_BasicZOI* z = r.AddFiber(10.0f, 10.0f, 3.0f);
    r.photo.SetArena(&r.arena, 30);
    // Inside the circle 100; the pixel at exactly the radius 1000: it counts.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const float dx = 10.0f - x, dy = 10.0f - y;
            if (std::sqrt(dx * dx + dy * dy) <= 3.0f)
                r.plane[static_cast<std::size_t>(y) * 40 + x] = 100;
        }
    r.plane[10 * 40 + 13] = 1000;
    z->left = 7;
    z->right = 14;  // column 13 is inside the box
    z->top = 7;
    z->bottom = 14;
    r.Live();
    r.photo.CountMaskPixels(&r.arena, 0);
    const int n = z->pixelCount;
    EXPECT_EQ(n, 29);  // the disc of radius 3 on the pixel grid
    EXPECT_FLOAT_EQ(r.photo.GetFiber(0)->F, static_cast<float>((100.0 * (n - 1) + 1000.0) / n));
    // The rightmost column of the box is never sampled.
    z->right = 13;
    r.Live();
    EXPECT_FLOAT_EQ(r.photo.GetFiber(0)->F, 100.0f);
    // A bound of 0 skips the fiber: F keeps its value.
    r.plane.assign(r.plane.size(), 7);
    z->left = 0;
    r.Live();
    EXPECT_FLOAT_EQ(r.photo.GetFiber(0)->F, 100.0f);
}

TEST(PhotometryFunction, zone_count_differing_from_the_chains_leaves_F_and_a_clear_overlay)
{
    PhotoRig r(40, 30);
    r.AddFiber(10.0f, 10.0f, 3.0f);
    r.photo.SetArena(&r.arena, 30);
    r.photo.GetFiber(0)->F = 42.0f;
    r.AddFiber(25.0f, 15.0f, 3.0f);
    r.drawing.overlay.setTo(cv::Scalar::all(9));
    r.drawing.MarkOverlayDrawn();  // drawn from outside the drawing member
    r.Live();
    EXPECT_EQ(r.photo.GetFiber(0)->F, 42.0f);
    EXPECT_EQ(cv::countNonZero(r.drawing.overlay.reshape(1)), 0);
}

TEST(PhotometryFunction, raw_range_is_seeded_by_the_first_value_and_then_widened)
{
    PhotoRig r(40, 30);
    r.AddFiber(10.0f, 10.0f, 3.0f);
    r.photo.SetArena(&r.arena, 30);
    r.plane.assign(r.plane.size(), 500);
    r.Live();
    EXPECT_EQ(r.photo.rawMin, 500.0f);
    EXPECT_EQ(r.photo.rawMax, 500.0f);
    r.photo.rawMin = 0.2f;
    r.photo.rawMax = 0.8f;
    r.photo.GetFiber(0)->F = 0.5f;
    r.photo.ProcessStoredFrame(&r.arena, 0, false, false);
    EXPECT_EQ(r.photo.rawMin, 0.2f);
    EXPECT_EQ(r.photo.rawMax, 0.8f);
}

TEST(PhotometryFunction, chains_follow_the_arena_and_their_windows)
{
    PhotoRig r(40, 30);
    r.AddFiber(10.0f, 10.0f, 3.0f);
    r.AddFiber(25.0f, 15.0f, 3.0f);
    r.photo.SetArena(&r.arena, 30);
    ASSERT_EQ(r.photo.FiberCount(), 2);
    EXPECT_EQ(r.photo.GetFiber(0)->averaging.GetSize(), 23);
    EXPECT_EQ(r.photo.GetFiber(0)->f0.GetSize(), 90);
    r.photo.ResetFiber(2);  // index equal to the count: nothing
    r.photo.rawMin = 3.0f;
    r.photo.ResetFiber(2);
    EXPECT_EQ(r.photo.rawMin, 3.0f);
    EXPECT_FALSE(r.photo.SetF0Window(2.0, 2, 30));   // not a fiber
    EXPECT_FALSE(r.photo.SetF0Window(-1.0, 0, 30));  // not a time
    EXPECT_TRUE(r.photo.SetF0Window(2.0, 0, 30));
    EXPECT_EQ(r.photo.GetFiber(0)->f0.GetSize(), 60);
    r.photo.AddFiber(30, 1);
    EXPECT_EQ(r.photo.FiberCount(), 3);
    EXPECT_EQ(r.photo.GetFiber(0)->f0.GetSize(), 60);
    EXPECT_EQ(r.photo.GetFiber(1)->f0.GetSize(), 90);
    r.photo.RemoveFiber(1);
    EXPECT_EQ(r.photo.FiberCount(), 2);
    EXPECT_FALSE(r.photo.IsFiberReady(0, true));
    EXPECT_TRUE(r.photo.IsFiberReady(0, false));
    EXPECT_TRUE(r.photo.AreAllFibersOutlined(&r.arena));
    EXPECT_FALSE(r.photo.AreBaselinesReady(&r.arena));
}

TEST(PhotometryFunction, live_computed_heat_map_with_an_empty_running_range_uses_the_fixed_range)
{
    PhotoRig r(120, 90);
    r.AddFiber(40.0f, 40.0f, 10.0f);
    r.photo.SetArena(&r.arena, 30);
    r.plane.assign(r.plane.size(), 800);
    QVX_VisualizPhotoStruct& vis = r.drawing.VisualizPhoto();
    vis.showHeatMaps = 1;
    vis.heatMapsSource = 1;
    vis.computedAutoY = 1;
    r.Live();
    // (F - F0)/F0 = 0 inside the fixed range (-0.01, 0.01): a colour from the middle of the
    // scale, not the top (red) that the empty running range would pin it to.
    const cv::Vec4b centre = r.drawing.overlay.at<cv::Vec4b>(40, 40);
    EXPECT_NE(centre, cv::Vec4b(0, 0, 255, 0));
    EXPECT_NE(centre, cv::Vec4b(0, 0, 0, 0));
}

TEST(PhotometryFunction, overlay_drawn_in_one_frame_is_cleared_by_the_next)
{
    PhotoRig r(120, 90);
    r.AddFiber(40.0f, 40.0f, 10.0f);
    r.photo.SetArena(&r.arena, 30);
    r.plane.assign(r.plane.size(), 800);
    QVX_VisualizPhotoStruct& vis = r.drawing.VisualizPhoto();
    vis.showHeatMaps = 1;
    vis.heatMapsSource = 1;
    vis.computedAutoY = 1;
    for (int heatMaps : {1, 0, 0, 1, 0}) {
        r.photo.ProcessFrame(&r.arena, 0, heatMaps != 0, false, true);
        const int drawn = cv::countNonZero(r.drawing.overlay.reshape(1));
        if (heatMaps != 0)
            EXPECT_GT(drawn, 0);
        else
            EXPECT_EQ(drawn, 0);
    }
    // New images of another size start clear, and stay so.
    r.drawing.AllocateImages(60, 40, 4, true);
    r.photo.ProcessFrame(&r.arena, 0, false, false, true);
    EXPECT_EQ(cv::countNonZero(r.drawing.overlay.reshape(1)), 0);
}

TEST(PhotometryFunction, file_source_measures_its_own_sixteen_bit_plane)
{
    PhotoRig r(40, 30);
    r.AddFiber(10.0f, 10.0f, 3.0f);
    r.photo.SetArena(&r.arena, 30);
    // A played frame in the working colour format: the high bytes of the recorded samples.
    std::vector<std::uint8_t> colour(40 * 30 * 4, 12);
    ASSERT_TRUE(r.photo.LoadFilePlane(colour.data(), 40, 30, 4, 160));
    EXPECT_EQ(r.photo.FilePlane().size(), 40u * 30u);
    std::vector<float> values;
    QVX_PhotometryStep step;
    step.ledOn = true;
    ProcessPhotometryFrame(r.photo, &r.arena, 7, step, values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], 12.0f * 256.0f);
    EXPECT_EQ(values[1], 1.0f);
    // A frame of another size is refused.
    EXPECT_FALSE(r.photo.LoadFilePlane(colour.data(), 20, 30, 4, 80));
    // Only photometry systems measure.
    ProcessPhotometryFrame(r.photo, &r.arena, 5, step, values);
    EXPECT_TRUE(values.empty());
}

} // namespace
