// The OpenGL view base and the 3D view on a real context (xvfb-run under the test script):
// pixel-format failure, the resize guard, the re-entrant draw guard, stock lists, and the 3D
// view's scene: axis length by video configuration, trails, ShowFrame, the wheel, and small
// known scenes rendered, read back and checked for marker pixels where the camera maths puts
// them.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "gl_environment.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/vissettings.h"

namespace {

// A base view whose draw can be watched and whose video mode can be chosen.
class ProbeView : public CGLEnableView {
public:
    explicit ProbeView(int colorCode = 2) : CGLEnableView(nullptr), colorCode_(colorCode) { Create(); }
    void VideoMode(int& c, int& d, int& db) override
    {
        CGLEnableView::VideoMode(c, d, db);
        c = colorCode_;
    }
    void OnSizeGL(int w, int h) override
    {
        ++sizes;
        CGLEnableView::OnSizeGL(w, h);
    }
    void OnDrawGL() override
    {
        ++draws;
        if (nested)
            OnDraw(); // a paint that arrives while drawing
        CGLEnableView::OnDrawGL();
    }
    int sizes = 0;
    int draws = 0;
    bool nested = false;

private:
    int colorCode_;
};

// The process-wide state the 3D view reads, put back after each test.
class View3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = TheVideoConfig();
        saved3D_ = g_VisualizStruct3D;
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        g_pMetr3D = &metr_;
    }
    void TearDown() override
    {
        g_pMetr3D = nullptr;
        TheVideoConfig() = saved_;
        g_VisualizStruct3D = saved3D_;
    }

    static void SetPoint(CMetr3D::Point3& p, float x, float y, float z)
    {
        p.c[0] = x;
        p.c[1] = y;
        p.c[2] = z;
        p.valid = true;
    }

    // The pixel where a reconstruction point (mm) lands in the view.
    static View3DMath::WindowPoint Where(const CGLView& view, const float mm[3])
    {
        View3DMath::WindowPoint w;
        const vector3 p{mm[0] / 1000.0f, mm[1] / 1000.0f, mm[2] / 1000.0f};
        EXPECT_TRUE(View3DMath::Project(p, view.GetModelView(), view.GetProjection(), view.GetClientWidth(),
                                        view.GetClientHeight(), w));
        return w;
    }

    // True when a pixel of the image within one pixel of the point has the colour (within a
    // little rounding): one-pixel lines may land on either side of a projected point.
    static ::testing::AssertionResult ColourAt(const QImage& image, const View3DMath::WindowPoint& w, QColor want)
    {
        const int cx = static_cast<int>(w.x), cy = static_cast<int>(w.y);
        if (cx < 1 || cy < 1 || cx + 1 >= image.width() || cy + 1 >= image.height())
            return ::testing::AssertionFailure() << "(" << cx << ", " << cy << ") is outside the image";
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x) {
                const QColor got = image.pixelColor(x, y);
                if (std::abs(got.red() - want.red()) <= 12 && std::abs(got.green() - want.green()) <= 12 &&
                    std::abs(got.blue() - want.blue()) <= 12)
                    return ::testing::AssertionSuccess();
            }
        return ::testing::AssertionFailure() << "at (" << cx << ", " << cy << ") "
                                             << image.pixelColor(cx, cy).name().toStdString() << ", wanted "
                                             << want.name().toStdString();
    }

    CMetr3D metr_;
    VideoConfigState saved_;
    QVX_VisualizStruct3D saved3D_;
};

TEST(GLEnableView, colour_index_request_fails_the_choice_once_and_leaves_a_blank_view)
{
    NORV_REQUIRE_DISPLAY();
    ui::CWinApp app("NorvPhoto");
    ui::ScriptedPrompts prompts;
    app.SetPrompts(&prompts);
    ProbeView view(0);
    EXPECT_FALSE(view.IsGLReady());
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], "ChoosePixelFormat failed");
    EXPECT_EQ(view.GetPixelFormatRequest().colorBits, 8);
    view.OnSize(100, 80);
    view.OnDraw();
    EXPECT_EQ(view.draws, 0);
    EXPECT_TRUE(view.GetFrontImage().isNull());
    EXPECT_EQ(prompts.Texts().size(), 1u);
    app.SetPrompts(nullptr);
}

TEST(GLEnableView, pixel_format_request_from_the_video_mode)
{
    struct Case {
        int colour, depth, doubleBuffer;
        unsigned flags;
        int colourBits, depthBits;
    };
    for (const Case c : {Case{2, 0, 1, 0x25, 24, 16}, Case{1, 1, 0, 0x24, 16, 32}, Case{3, 7, 1, 0x25, 32, 16},
                         Case{9, 0, 1, 0x25, 24, 16}}) {
        const GLPixelFormatRequest r = MakePixelFormatRequest(c.colour, c.depth, c.doubleBuffer);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.colorBits, c.colourBits);
        EXPECT_EQ(r.depthBits, c.depthBits);
        EXPECT_EQ(r.pixelType, GLPixelFormatRequest::kRgba);
    }
    EXPECT_EQ(MakePixelFormatRequest(0, 0, 1).pixelType, GLPixelFormatRequest::kColorIndex);
}

TEST(GLEnableView, zero_size_resize_changes_nothing_and_a_nested_draw_returns_at_once)
{
    NORV_REQUIRE_DISPLAY();
    ProbeView view;
    ASSERT_TRUE(view.IsGLReady());
    view.OnSize(120, 60);
    EXPECT_EQ(view.sizes, 1);
    EXPECT_DOUBLE_EQ(view.GetAspect(), 2.0);
    view.OnSize(0, 60);
    view.OnSize(120, 0);
    EXPECT_EQ(view.sizes, 1);
    EXPECT_DOUBLE_EQ(view.GetAspect(), 2.0);
    EXPECT_EQ(view.GetClientWidth(), 120);

    view.nested = true;
    view.OnDraw();
    EXPECT_EQ(view.draws, 1);
    EXPECT_FALSE(CGLEnableView::IsDrawing());
    // The default scene: the red X axis runs right from the centre.
    const QImage& image = view.GetFrontImage();
    ASSERT_EQ(image.size(), QSize(120, 60));
    bool red = false;
    for (int x = 61; x < 119 && !red; ++x)
        for (int y = 28; y <= 31; ++y)
            red = red || image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 0));
}

TEST(GLEnableView, clearing_the_stock_lists_and_beginning_one_leaves_exactly_that_one)
{
    NORV_REQUIRE_DISPLAY();
    ProbeView view;
    for (int i = 0; i < 3; ++i) {
        view.BeginStockDispList();
        view.EndStockDispList();
    }
    auto used = [&] {
        int n = 0;
        for (unsigned l : view.GetStockLists())
            n += l != 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(used(), 3);
    // Begin while recording does nothing.
    view.BeginStockDispList();
    view.BeginStockDispList();
    view.EndStockDispList();
    EXPECT_EQ(used(), 4);
    view.ClearStockDispLists();
    EXPECT_EQ(used(), 0);
    view.BeginStockDispList();
    view.EndStockDispList();
    EXPECT_EQ(used(), 1);
    EXPECT_NE(view.GetStockLists()[0], 0u);
    // Every entry point left no context current.
    EXPECT_FALSE(view.IsCurrent());
    // A full table records nothing.
    for (int i = 0; i < 25; ++i) {
        view.BeginStockDispList();
        view.EndStockDispList();
    }
    EXPECT_EQ(used(), CGLEnableView::kStockListCount);
}

// A base view that prints a text with the outline font, one em high across the view's height.
class OutlineView : public CGLEnableView {
public:
    explicit OutlineView(int format) : CGLEnableView(nullptr), format_(format)
    {
        Create();
        BuildOutlineFont("Arial", 0.2f, false, false, format, 0.01f);
    }
    void OnDrawGL() override
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 4, -0.5, 1.5, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glColor3f(1, 1, 1);
        PrintString("HH");
    }
    int WhitePixels(int x0, int x1) const
    {
        int n = 0;
        const QImage& image = GetFrontImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x)
                n += image.pixelColor(x, y) == QColor(255, 255, 255) ? 1 : 0;
        return n;
    }

private:
    int format_;
};

TEST(GLEnableView, outline_font_fills_or_outlines_its_glyphs_and_advances_between_them)
{
    NORV_REQUIRE_DISPLAY();
    OutlineView filled(0);
    OutlineView lines(1);
    ASSERT_NE(filled.GetFontListBase(), 0);
    ASSERT_NE(lines.GetFontListBase(), 0);
    const GLGlyphMetrics* gm = filled.GetGlyphMetrics();
    ASSERT_NE(gm, nullptr);
    EXPECT_GT(gm['W'].cellIncX, gm['i'].cellIncX);
    EXPECT_GT(gm['H'].cellIncX, 0.3f);
    EXPECT_LT(gm['H'].cellIncX, 1.2f);
    EXPECT_FLOAT_EQ(gm[7].cellIncX, 0.0f);
    for (OutlineView* v : {&filled, &lines}) {
        v->OnSize(200, 100);
        v->OnDraw();
    }
    // Image x of one em: 50 pixels. The first H lies in 0 .. advance, the second after it.
    const int split = static_cast<int>(gm['H'].cellIncX * 50.0f);
    const int firstFilled = filled.WhitePixels(0, split);
    const int secondFilled = filled.WhitePixels(split, 2 * split + 2);
    const int firstLines = lines.WhitePixels(0, split);
    EXPECT_GT(firstFilled, 200);
    EXPECT_NEAR(secondFilled, firstFilled, firstFilled / 5);
    EXPECT_GT(firstLines, 40);
    EXPECT_LT(firstLines, firstFilled);
    // Nothing beyond the two glyphs.
    EXPECT_EQ(filled.WhitePixels(2 * split + 4, 200), 0);
}

TEST_F(View3DTest, cameras_configuration_sets_a_one_metre_scene)
{
    NORV_REQUIRE_DISPLAY();
    CGLView view(nullptr);
    ASSERT_TRUE(view.IsGLReady());
    EXPECT_FLOAT_EQ(view.GetAxisLength(), 1.0f);
    EXPECT_NEAR(view.GetZoom(), 1.3494f, 1e-3f);
    EXPECT_FLOAT_EQ(view.GetPointRadius(), 0.02f);
    EXPECT_FLOAT_EQ(view.GetConnectionWidth(), 5.0f);
    EXPECT_TRUE(view.AreAxesBuilt());
    EXPECT_NE(view.GetFontListBase(), 0);
    EXPECT_EQ(view.GetPixelFormatRequest().colorBits, 16);
    // No frame records: no trails, no recorded scene.
    EXPECT_EQ(view.GetTrailCount(), 0);
    EXPECT_FALSE(view.IsRecordedSceneValid());
}

TEST_F(View3DTest, files_configuration_takes_the_axis_length_from_the_data_and_overrides_the_sizes)
{
    NORV_REQUIRE_DISPLAY();
    TheVideoConfig().configuration = VideoConfiguration::Files;
    CGLView view(nullptr);
    // No frame records yet: nothing happens.
    EXPECT_FLOAT_EQ(view.GetAxisLength(), 1.0f);
    EXPECT_FALSE(view.AreAxesBuilt());

    metr_.frames.resize(3);
    SetPoint(metr_.frames[0].points[0], 10, 20, 30);
    const float bounds[6] = {-40, 60, -100, 20, 5, 30};
    std::copy(bounds, bounds + 6, metr_.bounds);
    view.SetPointRadius(0.05f);
    view.SetConnectionWidth(2.0f);
    view.RebuildScene();
    EXPECT_NEAR(view.GetAxisLength(), 0.15f, 1e-6f);
    EXPECT_NEAR(view.GetZoom(), View3DMath::ZoomForAxisLength(0.15f), 1e-5f);
    EXPECT_FLOAT_EQ(view.GetPointRadius(), 0.002f);
    EXPECT_FLOAT_EQ(view.GetConnectionWidth(), 0.5f);
    EXPECT_TRUE(view.AreAxesBuilt());
    EXPECT_EQ(view.GetTrailCount(), CMetr3D::kMarkers);
    EXPECT_TRUE(view.IsRecordedSceneValid());

    // Without the reconstruction the axis length stays and the recorded scene goes.
    g_pMetr3D = nullptr;
    view.RebuildScene();
    EXPECT_NEAR(view.GetAxisLength(), 0.15f, 1e-6f);
    EXPECT_FALSE(view.IsRecordedSceneValid());
}

TEST_F(View3DTest, data_all_at_the_origin_keep_a_finite_zoom_instead_of_an_infinite_one)
{
    NORV_REQUIRE_DISPLAY();
    TheVideoConfig().configuration = VideoConfiguration::Files;
    metr_.frames.resize(2);
    SetPoint(metr_.frames[0].points[0], 0, 0, 0);
    std::fill(metr_.bounds, metr_.bounds + 6, 0.0f);
    CGLView view(nullptr);
    view.RebuildScene();
    EXPECT_FLOAT_EQ(view.GetAxisLength(), 0.0f);
    EXPECT_TRUE(std::isfinite(view.GetZoom()));
    view.OnSize(60, 60);
    view.OnDraw();
    EXPECT_FALSE(view.GetFrontImage().isNull());
}

TEST_F(View3DTest, show_frame_needs_data_and_an_index_below_both_counts)
{
    NORV_REQUIRE_DISPLAY();
    CGLView view(nullptr);
    metr_.frames.resize(5);
    metr_.recordedFrameCount = 4;
    view.ShowFrame(2); // no data ready yet
    EXPECT_EQ(view.GetShownFrame(), 0);
    metr_.dataReady = true;
    view.ShowFrame(2);
    EXPECT_EQ(view.GetShownFrame(), 2);
    view.ShowFrame(4); // the frame count
    EXPECT_EQ(view.GetShownFrame(), 2);
    view.ShowFrame(3);
    EXPECT_EQ(view.GetShownFrame(), 3);
    metr_.recordedFrameCount = 10;
    view.ShowFrame(5); // the number of frame records
    EXPECT_EQ(view.GetShownFrame(), 3);
    g_pMetr3D = nullptr;
    view.ShowFrame(1);
    EXPECT_EQ(view.GetShownFrame(), 3);
}

TEST_F(View3DTest, wheel_steps_down_pass_zero_without_a_bound)
{
    NORV_REQUIRE_DISPLAY();
    CGLView view(nullptr);
    const float start = view.GetZoom();
    view.OnMouseWheel(0, 120, {});
    EXPECT_NEAR(view.GetZoom(), start + 0.1f, 1e-5f);
    for (int i = 0; i < 20; ++i)
        view.OnMouseWheel(0, -120, {});
    EXPECT_NEAR(view.GetZoom(), start + 0.1f - 2.0f, 1e-4f);
    EXPECT_LT(view.GetZoom(), 0.0f);
    view.OnMouseWheel(0, 0, {}); // zero counts as down
    EXPECT_NEAR(view.GetZoom(), start - 2.0f, 1e-4f);
}

TEST_F(View3DTest, modifier_keys_choose_the_axis_set_of_a_drag)
{
    NORV_REQUIRE_DISPLAY();
    CGLView view(nullptr);
    view.OnSize(200, 200);
    view.OnLButtonDown(kGLMouseLeft | kGLMouseControl, {100, 100});
    EXPECT_EQ(view.Ball().GetAxisSet(), CBallController::kCameraAxes);
    EXPECT_TRUE(view.Ball().IsDragging());
    view.OnLButtonUp(0, {100, 100});
    EXPECT_FALSE(view.Ball().IsDragging());
    view.OnLButtonDown(kGLMouseLeft | kGLMouseShift, {100, 100});
    EXPECT_EQ(view.Ball().GetAxisSet(), CBallController::kBodyAxes);
    view.OnLButtonUp(0, {100, 100});
    view.OnLButtonDown(kGLMouseLeft | kGLMouseControl | kGLMouseShift, {100, 100});
    EXPECT_EQ(view.Ball().GetAxisSet(), CBallController::kCameraAxes);
    view.OnLButtonUp(0, {100, 100});
    view.OnLButtonDown(kGLMouseLeft, {100, 100});
    EXPECT_EQ(view.Ball().GetAxisSet(), CBallController::kNoAxes);
    view.OnLButtonUp(0, {100, 100});
}

// Two live markers and a connection between them, then the same after a drag of the arcball.
TEST_F(View3DTest, live_markers_render_where_the_camera_projects_them)
{
    NORV_REQUIRE_DISPLAY();
    SetPoint(metr_.markers3D[0], 300, 200, 100);   // red
    SetPoint(metr_.markers3D[1], -250, -300, 150); // green
    metr_.markerStyle[0].output = metr_.markerStyle[1].output = true;
    metr_.markerConnections.AddConnection();
    metr_.markerConnections.SetConnectionMarker1(0, 0);
    metr_.markerConnections.SetConnectionMarker2(0, 1);
    metr_.markerConnections.SetConnectionColor(0, 0, 0, 255);
    g_VisualizStruct3D.connect3DPoints = 1;

    CGLView view(nullptr);
    view.OnSize(240, 200);
    view.SetPointRadius(0.08f);
    view.SetLiveSceneValid(true);
    view.OnDraw();
    const QImage first = view.GetFrontImage();
    ASSERT_EQ(first.size(), QSize(240, 200));
    const auto red = Where(view, metr_.markers3D[0].c);
    const auto green = Where(view, metr_.markers3D[1].c);
    EXPECT_TRUE(ColourAt(first, red, QColor(255, 0, 0)));
    EXPECT_TRUE(ColourAt(first, green, QColor(0, 255, 0)));
    // A third of the way along the connection it is blue.
    const float third[3] = {300 + (-250 - 300) / 3.0f, 200 + (-300 - 200) / 3.0f, 100 + (150 - 100) / 3.0f};
    EXPECT_TRUE(ColourAt(first, Where(view, third), QColor(0, 0, 255)));
    EXPECT_TRUE(ColourAt(first, {3, 3, 0}, QColor(0, 0, 0)));
    // The white "0" label sits just above and right of its raster position (t, t, 0).
    const float zeroLabel[3] = {100, 100, 0};
    const auto label = Where(view, zeroLabel);
    int white = 0;
    for (int y = static_cast<int>(label.y) - 25; y <= static_cast<int>(label.y) + 5; ++y)
        for (int x = static_cast<int>(label.x); x <= static_cast<int>(label.x) + 20; ++x)
            white += first.valid(x, y) && first.pixelColor(x, y) == QColor(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 10);

    // A drag turns the scene: the markers move to where the new rotation projects them.
    view.OnLButtonDown(kGLMouseLeft, {60, 100});
    view.OnMouseMove(kGLMouseLeft, {150, 120});
    view.OnLButtonUp(0, {150, 120});
    view.OnDraw();
    const QImage second = view.GetFrontImage();
    const auto red2 = Where(view, metr_.markers3D[0].c);
    EXPECT_GT(std::hypot(red2.x - red.x, red2.y - red.y), 10.0f);
    EXPECT_TRUE(ColourAt(second, red2, QColor(255, 0, 0)));
    EXPECT_TRUE(ColourAt(second, Where(view, metr_.markers3D[1].c), QColor(0, 255, 0)));

    // The connection is skipped once one end is disabled in the colour table.
    metr_.markerStyle[1].output = false;
    view.OnDraw();
    EXPECT_FALSE(ColourAt(view.GetFrontImage(), Where(view, third), QColor(0, 0, 255)));
}

// A recorded scene: the shown frame's marker as a sphere, the trail through the other frames.
TEST_F(View3DTest, recorded_frame_and_its_trail_render_at_the_recorded_places)
{
    NORV_REQUIRE_DISPLAY();
    metr_.frames.resize(3);
    SetPoint(metr_.frames[0].points[0], 300, 250, 0);
    SetPoint(metr_.frames[1].points[0], -500, 250, 0);
    SetPoint(metr_.frames[2].points[0], -500, -150, 0);
    metr_.markerStyle[0].trackColor[0] = 1.0f; // yellow trail, red marker
    metr_.markerStyle[0].trackColor[1] = 1.0f;
    metr_.recordedFrameCount = 3;
    metr_.dataReady = true;
    g_VisualizStruct3D.show3DTrajectory = 1;

    CGLView view(nullptr);
    view.Ball().SetRotation(unitquaternion()); // look straight down the Z axis
    view.OnSize(240, 240);
    view.SetPointRadius(0.06f);
    view.RebuildScene();
    ASSERT_TRUE(view.IsRecordedSceneValid());
    view.ShowFrame(1);
    ASSERT_EQ(view.GetShownFrame(), 1);
    view.OnDraw();
    const QImage image = view.GetFrontImage();
    EXPECT_TRUE(ColourAt(image, Where(view, metr_.frames[1].points[0].c), QColor(255, 0, 0)));
    // Half way from frame 0 to frame 1, and on the way from frame 2 back to frame 0 (the loop
    // closes); both away from the axes.
    const float a[3] = {-100, 250, 0};
    const float b[3] = {100, 150, 0};
    EXPECT_TRUE(ColourAt(image, Where(view, a), QColor(255, 255, 0)));
    EXPECT_TRUE(ColourAt(image, Where(view, b), QColor(255, 255, 0)));
    // No sphere at the frames not shown.
    EXPECT_FALSE(ColourAt(image, Where(view, metr_.frames[0].points[0].c), QColor(255, 0, 0)));

    // Trajectory off: the trail goes.
    g_VisualizStruct3D.show3DTrajectory = 0;
    view.OnDraw();
    EXPECT_FALSE(ColourAt(view.GetFrontImage(), Where(view, a), QColor(255, 255, 0)));
}

// A shorter set of frame records loaded after a frame was chosen must not be read past its end.
TEST_F(View3DTest, shown_frame_beyond_reloaded_records_draws_no_marker_instead_of_reading_past_them)
{
    NORV_REQUIRE_DISPLAY();
    metr_.frames.resize(10);
    for (auto& f : metr_.frames)
        SetPoint(f.points[0], 100, 100, 0);
    metr_.recordedFrameCount = 10;
    metr_.dataReady = true;
    CGLView view(nullptr);
    view.OnSize(100, 100);
    view.RebuildScene();
    view.ShowFrame(8);
    metr_.frames.resize(2);
    view.OnDraw();
    EXPECT_EQ(view.GetShownFrame(), 8);
    EXPECT_FALSE(view.GetFrontImage().isNull());
}

TEST_F(View3DTest, destroyed_window_leaves_a_view_that_draws_nothing_and_goes_cleanly)
{
    NORV_REQUIRE_DISPLAY();
    metr_.frames.resize(4);
    SetPoint(metr_.frames[1].points[3], 10, 10, 10);
    auto view = std::make_unique<CGLView>(nullptr);
    view->OnSize(80, 60);
    view->RebuildScene();
    view->OnDraw();
    ASSERT_EQ(view->GetTrailCount(), CMetr3D::kMarkers);
    EXPECT_TRUE(view->DestroyWindow());
    EXPECT_FALSE(view->IsGLReady());
    const qint64 before = view->GetFrontImage().cacheKey();
    view->OnDraw();
    view->RebuildScene();
    EXPECT_EQ(view->GetFrontImage().cacheKey(), before);
    EXPECT_FALSE(view->IsRecordedSceneValid());
    view.reset();
}

// The view's window on the screen: its size, the keys of a press, the wheel and a paint reach
// the view.
TEST_F(View3DTest, window_events_reach_the_view)
{
    NORV_REQUIRE_DISPLAY();
    CGLView view(nullptr);
    QWidget* w = view.GetWidget();
    ASSERT_NE(w, nullptr);
    w->resize(200, 150);
    w->show();
    EXPECT_EQ(view.GetClientWidth(), 200);
    EXPECT_EQ(view.GetClientHeight(), 150);

    const QPointF at(100, 75);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(w, &press);
    EXPECT_EQ(view.Ball().GetAxisSet(), CBallController::kCameraAxes);
    EXPECT_TRUE(view.Ball().IsDragging());
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    EXPECT_FALSE(view.Ball().IsDragging());
    EXPECT_FALSE(view.HasCapture());

    const float zoom = view.GetZoom();
    QWheelEvent up(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                   false);
    QApplication::sendEvent(w, &up);
    EXPECT_NEAR(view.GetZoom(), zoom + 0.1f, 1e-5f);
    QWheelEvent sideways(at, w->mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &sideways);
    EXPECT_NEAR(view.GetZoom(), zoom + 0.1f, 1e-5f);

    view.RedrawNow();
    EXPECT_EQ(view.GetFrontImage().size(), QSize(200, 150));
    w->hide();
}

TEST_F(View3DTest, pane_publishes_its_view_and_clears_it_when_it_goes)
{
    NORV_REQUIRE_DISPLAY();
    auto pane = std::make_unique<CGLPane>();
    EXPECT_EQ(pane->GetPaneId(), 33244);
    EXPECT_EQ(pane->GetTitle(), "3D View");
    EXPECT_EQ(pane->GetDefaultSize(), QSize(500, 420));
    EXPECT_EQ(GetGLView(), nullptr);
    QWidget* widget = pane->CreateViewFrame(nullptr);
    ASSERT_NE(widget, nullptr);
    pane->AttachView(pane->GetClientWnd());
    ASSERT_NE(GetGLView(), nullptr);
    EXPECT_EQ(GetGLView(), pane->GetView());
    pane.reset();
    EXPECT_EQ(GetGLView(), nullptr);
}

} // namespace
