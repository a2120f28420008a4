// The video view's tools on the real frame over the three-wavelength rig: the calibration bars
// drawn at the view's display scale (the behaviour camera's 752-wide frames in a 640-wide tile),
// the fit of the target to the frame aspect, and Copy Fiber through the Scene pane's own fiber
// insertion (numbering gaps, the events of the later fibers, the open graphs' series, refusals).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ui/prompts.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "rig_frame_fixture.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/currentedition.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr int kBehaviourView = 0;
constexpr int kFiberView = 1;  // 465 nm

class VideoToolsTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    void MakeRigFrame()
    {
        UseEdition("BCL");
        winApp_.SetPrompts(&ui_);
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
        ASSERT_NO_FATAL_FAILURE(WaitForSettledLayout());
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        AddCurrentExperiment("Mouse A");
        ASSERT_TRUE(SourcesProcessed(2, 3)) << "the cameras deliver frames";
    }

    // The value of tile pixel (x, y) of view `view`'s arena tile (0 outside the tile).
    std::uint32_t ArenaTexel(int view, int x, int y) const
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        if (!wnd || !wnd->SystemTexture(DisplayLayer::Arena))
            return 0;
        const display::Texture& t = *wnd->SystemTexture(DisplayLayer::Arena);
        const display::Rect tile = wnd->TileRect(view);
        const int tx = tile.left + x, ty = tile.top + y;
        if (x < 0 || y < 0 || tx >= tile.right || ty >= tile.bottom)
            return 0;
        std::uint32_t v = 0;
        std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
        return v & 0x00FFFFFFu;
    }

    // Fibers 0 .. n-1 of the 465 nm view, made as the Scene pane's "Add Fiber" makes them.
    static void AddFibers(int n)
    {
        for (int i = 0; i < n; ++i)
            AddDefaultFiberCircle(kFiberView, AddFiberZone(kFiberView, false, nullptr));
    }

    static std::vector<int> FiberNumbers()
    {
        std::vector<int> numbers;
        QVX_SourceProcessor* p = GetSourceProcessor(kFiberView);
        QVX_ProcessorLock lock(*p);
        if (const QVX_Arena* arena = p->GetArena())
            for (int z = 0; z < arena->GetZoneCount(); ++z)
                numbers.push_back(arena->GetZone(z)->index);
        return numbers;
    }

    // Copy Fiber on fiber index `fiber` of the 465 nm view, as its context menu runs it.
    static void CopyFiber(int fiber)
    {
        CVideoView* v = GetVideoView(kFiberView);
        ASSERT_NE(v, nullptr);
        v->SetArena(GetSourceProcessor(kFiberView)->GetArena());
        v->SetArenaCurrent(false);
        v->SetZoneCurrent(true);
        v->SetCurrentZone(fiber);
        v->OnCommandId(ID_COPY_FIBER);
        Pump();
    }

    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

// On the 465 nm view (800-wide frames in a 640-wide tile, display scale 1.25) a bar from x = 100
// to x = 780 on row 300 lies on tile row 300 / 1.25 and ends at tile column 780 / 1.25, inside
// the tile; the unscaled row 300 stays empty.
TEST_F(VideoToolsTest, calibration_bars_are_drawn_at_the_display_scale_of_the_view)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    QVX_SourceProcessor* p = GetSourceProcessor(kFiberView);
    CVideoView* v = GetVideoView(kFiberView);
    ASSERT_TRUE(p && v);
    const int w = p->GetFrameWidth();
    const float scale = frame_->GetDisplayScale(kFiberView);
    ASSERT_GT(scale, 1.1f) << "frame width " << w;
    const int x1 = 100, x2 = w - 20, y = 300;
    {
        QVX_ProcessorLock lock(*p);
        ASSERT_TRUE(p->SetOneBarEnds(x1, y, x2, y));
    }
    v->SetCalibrationBarFlags(true, false, false);
    ASSERT_EQ(v->DrawCalibrationBars(), 0);
    const int row = static_cast<int>(std::lround(y / scale));
    const int mid = static_cast<int>(std::lround((x1 + x2) / 2 / scale));
    const int right = static_cast<int>(std::lround(x2 / scale));
    EXPECT_NE(ArenaTexel(kFiberView, mid, row), 0u) << "the bar's middle";
    EXPECT_NE(ArenaTexel(kFiberView, right - 1, row), 0u) << "the bar's right end, inside the tile";
    // The end marks: 8 x 10 frame pixels around each end, their top edges 5 frame rows above.
    EXPECT_NE(ArenaTexel(kFiberView, right, static_cast<int>(std::lround((y - 5) / scale))), 0u);
    EXPECT_EQ(ArenaTexel(kFiberView, mid, y), 0u) << "nothing on the unscaled row";
    v->SetCalibrationBarFlags(false, false, false);
}

// The target keeps the frame's aspect: the 640 x 480 behaviour frame in 1000 x 500 is 666 x 500,
// in 400 x 900 is 400 x 300; the 800 x 600 fiber frame in 600 x 600 is 600 x 450.
TEST_F(VideoToolsTest, the_target_is_fitted_to_the_frame_aspect)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    const struct {
        int view, cx, cy, width, height;
    } cases[] = {
        {kBehaviourView, 1000, 500, 666, 500},
        {kBehaviourView, 400, 900, 400, 300},
        {kFiberView, 600, 600, 600, 450},
    };
    for (const auto& c : cases) {
        QVX_SourceProcessor* p = GetSourceProcessor(c.view);
        CVideoView* v = GetVideoView(c.view);
        ASSERT_TRUE(p && v);
        if (c.view == kBehaviourView) {
            ASSERT_EQ(p->GetFrameWidth(), 640);
            ASSERT_EQ(p->GetFrameHeight(), 480);
        }
        v->ResizeToSource(c.cx, c.cy);
        EXPECT_EQ(v->GetClientWidth(), c.width) << c.cx << " x " << c.cy;
        EXPECT_EQ(v->GetClientHeight(), c.height) << c.cx << " x " << c.cy;
        EXPECT_FLOAT_EQ(v->GetScaleX(), static_cast<float>(c.width) / p->GetFrameWidth());
    }
}

// Fibers 0, 1 and 3 (fiber 2 deleted), a photometry event on fiber 3: Copy Fiber makes number 2
// at place 2, below left of the centre; the event still names fiber 3 (now at place 3); the open
// 465 nm graph gets the new fiber's series at its place.
TEST_F(VideoToolsTest, copy_fiber_fills_a_numbering_gap_and_the_later_fibers_keep_their_events)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    QVX_SourceProcessor* p = GetSourceProcessor(kFiberView);
    ASSERT_NE(p, nullptr);
    AddFibers(4);
    ASSERT_EQ(FiberNumbers(), (std::vector<int>{0, 1, 2, 3}));
    DeleteFiberEverywhere(kFiberView, 2);
    ASSERT_EQ(FiberNumbers(), (std::vector<int>{0, 1, 3}));
    QVX_TrackEvent* e = nullptr;
    {
        QVX_ProcessorLock lock(*p);
        e = p->AddEvent();
        ASSERT_NE(e, nullptr);
        e->target = QVX_EventPhotometry;
        e->zone = 2;  // fiber number 3
    }
    CPhotoGraphView* graph = GetPhotoGraphView(0);
    const bool graphOpen = graph && IsPhotoGraphPaneOpen(0) && graph->GetSourceIndex() == kFiberView;
    const int series = graphOpen ? graph->GetPlot().GetSignalCount() : 0;

    ASSERT_NO_FATAL_FAILURE(CopyFiber(0));
    ASSERT_EQ(FiberNumbers(), (std::vector<int>{0, 1, 2, 3}));
    {
        QVX_ProcessorLock lock(*p);
        EXPECT_EQ(e->zone, 3) << "the event follows fiber 3 to its new place";
        EXPECT_EQ(p->GetArena()->GetZone(3)->index, 3);
        const QVX_BasicZOI* copy = p->GetArena()->GetZone(2);
        EXPECT_EQ(copy->name, "Fiber 3");
        EXPECT_EQ(copy->code, "F3");
        ASSERT_EQ(copy->GetShapeCount(), 1);
        const QVX_Shape* s = copy->GetShape(0);
        const int cx = (p->GetFrameWidth() - 60) / 2 + 60, cy = p->GetFrameHeight() / 2;
        EXPECT_FLOAT_EQ(s->centerX, cx - 1.5f * s->halfWidth) << "left of the centre";
        EXPECT_FLOAT_EQ(s->centerY, cy + 1.5f * s->halfHeight) << "below the centre";
    }
    if (graphOpen)
        EXPECT_EQ(graph->GetPlot().GetSignalCount(), series + 1) << "the graph takes the new fiber's series";
    else
        ADD_FAILURE() << "the 465 nm graph is not open in the default layout";
}

// Copy Fiber after the last fiber (0, 1 -> 2 at place 2) and its refusals: the fifth fiber
// (C916), a template without a shape (C231), a newest fiber without a shape (C917).
TEST_F(VideoToolsTest, copy_fiber_appends_after_the_last_fiber_and_refuses_as_told)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    QVX_SourceProcessor* p = GetSourceProcessor(kFiberView);
    ASSERT_NE(p, nullptr);
    AddFibers(2);
    ASSERT_NO_FATAL_FAILURE(CopyFiber(1));
    EXPECT_EQ(FiberNumbers(), (std::vector<int>{0, 1, 2}));

    // A fourth fiber without a shape: as template C231, as the newest fiber C917.
    AddFiberZone(kFiberView, false, nullptr);
    ASSERT_EQ(FiberNumbers().size(), 4u);
    ui_.messageBoxes.clear();
    ASSERT_NO_FATAL_FAILURE(CopyFiber(3));
    ASSERT_FALSE(ui_.messageBoxes.empty());
    EXPECT_EQ(ui_.messageBoxes.back().text.rfind("C231 Cannot copy fiber Fiber 4", 0), 0u)
        << ui_.messageBoxes.back().text;
    ui_.messageBoxes.clear();
    ASSERT_NO_FATAL_FAILURE(CopyFiber(0));
    ASSERT_FALSE(ui_.messageBoxes.empty());
    EXPECT_EQ(ui_.messageBoxes.back().text.rfind("C917", 0), 0u) << ui_.messageBoxes.back().text;
    EXPECT_EQ(FiberNumbers().size(), 4u);

    // With its circle it is a fourth fiber: a fifth is refused.
    AddDefaultFiberCircle(kFiberView, 3);
    ui_.messageBoxes.clear();
    ASSERT_NO_FATAL_FAILURE(CopyFiber(0));
    ASSERT_FALSE(ui_.messageBoxes.empty());
    EXPECT_EQ(ui_.messageBoxes.back().text, "C916 Can not add new fiber: number of fibers can not exceed 4.");
    EXPECT_EQ(FiberNumbers().size(), 4u);
}

// The fiber corner rule on the 465 nm view (800 x 600, display scale 1): a fiber circle of
// radius 45 is dragged or grown by its top-right handle near each corner. A step that would put
// the circle into a corner box (60 wide, the canvas extent high: the heat-map legends) is
// dropped; one that keeps it beside or between the boxes is applied. The mouse moves a fiber
// only where x >= 60 or the row lies between the boxes; elsewhere the cursor is "not allowed".
TEST_F(VideoToolsTest, fiber_circles_keep_out_of_the_legend_corners_and_the_cursor_says_so)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    ASSERT_TRUE(CurrentEdition().IsThreeWavelengthPhotometry());
    QVX_SourceProcessor* p = GetSourceProcessor(kFiberView);
    CVideoView* v = GetVideoView(kFiberView);
    ASSERT_TRUE(p && v);
    const int w = p->GetFrameWidth(), h = p->GetFrameHeight();
    ASSERT_EQ(w, 800);
    const int e = p->GetCanvasExtent();
    // Twice the text height of the legend labels plus the 100-pixel bar.
    EXPECT_GT(e, 100);
    EXPECT_LT(e, 200);
    v->ResizeToSource(w, h);
    ASSERT_FLOAT_EQ(v->GetScaleX(), 1.0f);
    AddFibers(1);

    constexpr int kMove = -1;
    const struct {
        const char* what;
        float cx, cy;      // the circle before the gesture (radius 45)
        int handle;        // kMove: a press at (px, py) inside the circle
        int px, py;        // the press point (for a handle: its offset from the handle)
        int dx, dy;        // the mouse step
        bool applied;
        VideoCursor cursor;  // during the step
    } cases[] = {
        {"move into the top left box", 110, e + 50.0f, kMove, 110, e + 50, -10, -10, false, VideoCursor::SizeAll},
        {"move down beside the top left box", 110, e + 50.0f, kMove, 110, e + 50, -10, 10, true, VideoCursor::SizeAll},
        {"move up right of the top left box", 120, e + 50.0f, kMove, 120, e + 50, -10, -10, true, VideoCursor::SizeAll},
        {"move into the top right box", w - 110.0f, e + 50.0f, kMove, w - 110, e + 50, 10, -10, false,
         VideoCursor::SizeAll},
        {"move into the bottom left box", 110, h - e - 50.0f, kMove, 110, h - e - 50, -10, 10, false,
         VideoCursor::SizeAll},
        {"move into the bottom right box", w - 110.0f, h - e - 50.0f, kMove, w - 110, h - e - 50, 10, 10, false,
         VideoCursor::SizeAll},
        {"grow into the top right box", w - 110.0f, e + 60.0f, 2, 0, 0, 20, 0, false, VideoCursor::SizeNESW},
        {"grow between the boxes", 400, e + 60.0f, 2, 0, 0, 20, 0, true, VideoCursor::SizeNESW},
        {"mouse left of 60 between the boxes", 110, e + 50.0f, kMove, 70, e + 50, -12, 0, true, VideoCursor::SizeAll},
        {"mouse into the top left box", 110, e + 50.0f, kMove, 80, e + 30, -25, -35, false, VideoCursor::No},
        {"mouse into the bottom left box", 110, h - e - 50.0f, kMove, 80, h - e - 30, -25, 35, false,
         VideoCursor::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVX_Shape* s = nullptr;
        {
            QVX_ProcessorLock lock(*p);
            s = p->GetArena()->GetZone(0)->GetShape(0);
            ASSERT_NE(s, nullptr);
            s->centerX = c.cx;
            s->centerY = c.cy;
            s->halfWidth = s->halfHeight = 45;
            s->aspect = 1;
            s->Rasterize();
        }
        v->SetArena(p->GetArena());
        v->SetArenaCurrent(false);
        v->SetZoneCurrent(true);
        v->SetCurrentZone(0);
        v->SetSelectedZoneShape(0);
        QPoint press(c.px, c.py);
        if (c.handle >= 0)
            press = QPoint(static_cast<int>(c.cx + 45), static_cast<int>(c.cy - 45));
        v->OnLButtonDown(press);
        v->OnMouseMove(press + QPoint(c.dx, c.dy));
        EXPECT_EQ(v->GetCursor(), c.cursor);
        const float cx = s->centerX, cy = s->centerY, r = s->halfWidth;
        v->OnLButtonUp(press + QPoint(c.dx, c.dy));
        if (c.applied) {
            EXPECT_TRUE(cx != c.cx || cy != c.cy || r != 45.0f) << "the step is applied";
        } else {
            EXPECT_FLOAT_EQ(cx, c.cx);
            EXPECT_FLOAT_EQ(cy, c.cy);
            EXPECT_FLOAT_EQ(r, 45.0f);
        }
        EXPECT_FALSE(videoshapes::EntersFiberCorner(cx, cy, r, w, h, e)) << cx << ", " << cy << " r " << r;
    }

    // A handle shows its cursor only where the mouse may edit: the top-left handle of a circle
    // whose left edge is at x = 62 and top above the box's bottom, hovered from either side of
    // x = 60.
    {
        QVX_ProcessorLock lock(*p);
        QVX_Shape* s = p->GetArena()->GetZone(0)->GetShape(0);
        s->centerX = 107;
        s->centerY = e + 35.0f;
        s->Rasterize();
    }
    v->SetSelectedZoneShape(0);
    v->OnMouseMove(QPoint(63, e - 10));
    EXPECT_EQ(v->GetCursor(), VideoCursor::SizeNWSE);
    v->OnMouseMove(QPoint(59, e - 10));
    EXPECT_EQ(v->GetCursor(), VideoCursor::No);
}

// A frame that removes its edit link when another frame of the process already took it away
// (or none was installed) leaves things as they are instead of ending the process.
TEST(VideoEditLinkInstall, removing_the_frame_link_when_none_is_installed_does_nothing)
{
    SetVideoEditLink(nullptr);
    EXPECT_NO_THROW(InstallMainFrameVideoEditLink(false));
    EXPECT_EQ(InstalledVideoEditLink(), nullptr);
    InstallMainFrameVideoEditLink(true);
    IVideoEditLink* frameLink = InstalledVideoEditLink();
    ASSERT_NE(frameLink, nullptr);
    InstallMainFrameVideoEditLink(false);
    EXPECT_EQ(InstalledVideoEditLink(), nullptr);
}

} // namespace
