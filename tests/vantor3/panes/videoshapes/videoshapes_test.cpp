// Shape drawing and editing on the video view: the pure steps, and a view on a 640 x 480 source
// driven through its mouse handlers (scale 1: window points are frame points).
#include "support/fake_videoeditlink.h"
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using videoshapes::Geometry;

// ---- pure steps ----------------------------------------------------------------------------------

TEST(VideoShapeSteps, ResizeStepsKeepAspectAndMinimumSize)
{
    // The cases show how the handles are numbered: 0 is the top left corner, 1 the top edge, 3 the
    // right edge, 4 the bottom right corner, 5 the bottom edge and 7 the left edge. In Geometry
    // the first value is the kind, here 0 for a circle, 1 for an ellipse and 2 for a rectangle.
    struct Case {
        const char* name;
        Geometry g;
        int handle, dx, dy;
        Geometry want;
    };
    // A half-size changes by half the mouse step and the centre follows by the same amount, so the
    // opposite edge stays put. A circle of 20 about 100 dragged right by 10 becomes 25 about 105,
    // and its left edge is still at 80. The corner row turns 20 x 10 into 24 x 12 and ignores a dy
    // of 99. The floor rows hold the half-size at 4 while the centre still takes its full step.
    const Case cases[] = {
        // A circle dragged by its right handle: left and top edges stay.
        {"circle right", {0, 100, 100, 20, 20, 1}, 3, 10, 0, {0, 105, 105, 25, 25, 1}},
        {"circle left", {0, 100, 100, 20, 20, 1}, 7, -10, 0, {0, 95, 105, 25, 25, 1}},
        {"circle bottom", {0, 100, 100, 20, 20, 1}, 5, 0, 10, {0, 105, 105, 25, 25, 1}},
        // Edge handles of a rectangle change one half-size only.
        {"rect right", {2, 100, 100, 20, 10, 1}, 3, 10, 0, {2, 105, 100, 25, 10, 1}},
        {"rect top", {2, 100, 100, 20, 10, 1}, 1, 0, -6, {2, 100, 97, 20, 13, 1}},
        // Corner handles scale with the aspect, driven by dx only.
        {"rect corner 4", {2, 100, 100, 20, 10, 1}, 4, 8, 99, {2, 104, 102, 24, 12, 1}},
        // Dragging handle 0 inward until the half-width would be 2 leaves 4.
        {"rect corner 0 floor", {2, 100, 100, 10, 10, 1}, 0, 16, 0, {2, 108, 108, 4, 4, 1}},
        {"ellipse bottom floor", {1, 100, 100, 20, 6, 0.3f}, 5, 0, -10, {1, 100, 95, 20, 4, 0.3f}},
    };
    for (const Case& c : cases) {
        const Geometry r = videoshapes::ResizeStep(c.g, c.handle, c.dx, c.dy);
        EXPECT_FLOAT_EQ(c.want.cx, r.cx) << c.name;
        EXPECT_FLOAT_EQ(c.want.cy, r.cy) << c.name;
        EXPECT_FLOAT_EQ(c.want.hw, r.hw) << c.name;
        EXPECT_FLOAT_EQ(c.want.hh, r.hh) << c.name;
    }
}

// An edge may lie on 0 but not on the frame's width or height. 619 + 20 = 639 fits and 620 + 20 =
// 640 does not; 19.5 - 20 falls below 0, and 470 + 10 reaches the height of 480.
TEST(VideoShapeSteps, FrameTestRefusesTheRightEdgeAtTheWidth)
{
    EXPECT_TRUE(videoshapes::FitsFrame({0, 619, 100, 20, 20, 1}, 640, 480));
    EXPECT_FALSE(videoshapes::FitsFrame({0, 620, 100, 20, 20, 1}, 640, 480));
    EXPECT_TRUE(videoshapes::FitsFrame({0, 20, 20, 20, 20, 1}, 640, 480));
    EXPECT_FALSE(videoshapes::FitsFrame({0, 19.5f, 100, 20, 20, 1}, 640, 480));
    EXPECT_FALSE(videoshapes::FitsFrame({2, 100, 470, 20, 10, 1}, 640, 480));
}

TEST(VideoShapeSteps, CreationStepKeepsThePressCorner)
{
    // Pressed at (100, 100): the shape starts there with half-sizes 4.
    Geometry g{2, 100, 100, 4, 4, 1};
    // The arguments are the mouse point and then the press point. The shape spans the box between
    // them, so (100, 100) to (140, 120) gives the centre (120, 110) and half-sizes of 20 and 10.
    g = videoshapes::CreationStep(g, 140, 120, 100, 100);
    EXPECT_FLOAT_EQ(120, g.cx);
    EXPECT_FLOAT_EQ(110, g.cy);
    EXPECT_FLOAT_EQ(20, g.hw);
    EXPECT_FLOAT_EQ(10, g.hh);
    Geometry c{0, 100, 100, 4, 4, 1};
    // A drag of 40 by 2 would make a flat box, but a circle must keep its two half-sizes equal.
    c = videoshapes::CreationStep(c, 140, 102, 100, 100);
    EXPECT_FLOAT_EQ(c.hw, c.hh);
}

TEST(VideoShapeSteps, SizeTexts)
{
    // The first argument is the whole diameter in pixels. With the flag true it is multiplied by
    // the scale, 25 * 0.5 = 12.5; with the flag false the scale is ignored and the number is shown
    // whole. The inch unit ends in a full stop in the box text but not in the circle text.
    EXPECT_EQ("D = 12.5 in", videoshapes::CircleSizeText(25, true, 1, 0.5));
    EXPECT_EQ("D = 5.0 cm", videoshapes::CircleSizeText(10, true, 0, 0.5));
    EXPECT_EQ("D = 25 pixel", videoshapes::CircleSizeText(25, false, 0, 0.5));
    EXPECT_EQ("40 x 20 pixel", videoshapes::BoxSizeText(40, 20, false, 0, 1, 1));
    EXPECT_EQ("20.0 x 10.0 in.", videoshapes::BoxSizeText(40, 20, true, 1, 0.5, 0.5));
    EXPECT_EQ("33 x 7 pixel", videoshapes::PolygonSizeText(33, 7, false, 0, 1, 1));
    // The record type follows from the shape's kind, counted up from 10025, so the circles in the
    // tests below are expected as 10025.
    EXPECT_EQ(10025, videoshapes::RecordTypeOf(0));
    EXPECT_EQ(10028, videoshapes::RecordTypeOf(3));
}

// ---- the view ----------------------------------------------------------------------------------

class RecordingLink : public FakeVideoEditLink {
public:
    bool IsScenePaneOpen(int) override { return sceneOpen; }
    void SetSceneItemText(int, std::uint32_t id, const std::string& text) override { texts.emplace_back(id, text); }
    void UpdateOverlaySettingsRecord(std::uint16_t type, int view, int zone, int shape) override
    {
        records.emplace_back(type, view, zone, shape);
    }
    void StartSessionUpdateJob(int kind, int zone, int shape) override { jobs.emplace_back(kind, zone, shape); }
    void SaveOverlaySettings() override { ++saves; }
    void RemoveShapeRows(int, int zone, int shape) override { removed.emplace_back(zone, shape); }
    void ShapesEditedWhileAnalyzing(int view) override { editedViews.push_back(view); }
    bool IsLedTestModeOn() override { return ledTest; }

    // Off by default; a test that expects size texts in the Scene pane's rows has to switch it on.
    bool sceneOpen = false;
    bool ledTest = false;
    std::vector<std::pair<std::uint32_t, std::string>> texts;
    // Type, view, zone and shape. A zone of -1 means that the shape belongs to the arena.
    std::vector<std::tuple<int, int, int, int>> records;
    // Kind, zone and shape. The tests below see kind 1 after a new arena shape, 2 after a zone
    // copy, 3 after a new zone shape and 4 after an arena shape is deleted; -1 stands where no
    // single zone or shape is meant.
    std::vector<std::tuple<int, int, int>> jobs;
    std::vector<std::pair<int, int>> removed;
    std::vector<int> editedViews;  // views whose reshaped objects went to the frame after their records
    int saves = 0;
};

class VideoShapesTest : public ::testing::Test {
protected:
    // The configuration can be changed here because savedConfig_ took its copy earlier, when the
    // members were initialised.
    VideoShapesTest()
    {
        app_.SetPrompts(&prompts_);
        SetVideoEditLink(&link_);
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
    }
    // Views go before the panes they are attached to, and both before the sources they edit. Each
    // global pointer to a member is cleared while that member still exists, and the shared
    // configuration is put back so that the next test starts clean.
    ~VideoShapesTest() override
    {
        views_.clear();
        panes_.clear();
        DestroyAllSources();
        SetTrackModeController(nullptr);
        SetVideoEditLink(nullptr);
        SetVideoMenuTracker(nullptr);
        app_.SetPrompts(nullptr);
        SetVantorApp(nullptr);
        SetSourceEdition(CVantorEdition::BuiltIn());
        TheVideoConfig() = savedConfig_;
    }

    void UseEdition(const char* letters)
    {
        const CVantorEdition e = CVantorEdition::Parse(letters).value();
        // The global is cleared first because the assignment below frees the app it may still
        // point to. Call UseEdition before Open, since Open hands the new source to the controller
        // made here.
        SetVantorApp(nullptr);
        core_ = std::make_unique<CVantorApp>(e);
        SetVantorApp(core_.get());
        SetSourceEdition(e);
        controller_ = std::make_unique<CTrackModeController>(e);
        SetTrackModeController(controller_.get());
    }

    // A behaviour source in `slot` (640 x 480) with an arena and an open video view editing it.
    CVideoView& Open(int slot = 0, int viewType = 1)
    {
        // Each call overwrites p_, so a test with several sources must copy it after each Open.
        // The returned view stays valid when more are opened, because the vector holds pointers
        // and only those move when it grows.
        QVX_Source* s = CreateSource(slot);
        p_ = s->CreateProcessor(nullptr, nullptr, 640, 480, slot);
        p_->SetViewType(viewType);
        p_->SetFrameGeometry(640, 480);
        p_->EnsureArena();
        TheVideoConfig().cameraOn[static_cast<std::size_t>(slot)] = true;
        if (controller_)
            controller_->SetSource(slot, p_);
        auto pane = std::make_unique<CVideoPane>(kVideoPaneIds[slot]);
        auto view = std::make_unique<CVideoView>(nullptr);
        pane->AttachView(view.get());
        panes_.push_back(std::move(pane));
        views_.push_back(std::move(view));
        CVideoView& v = *views_.back();
        v.UpdateScale();
        v.SetArena(p_->GetArena());
        return v;
    }

    static void Drag(CVideoView& v, QPoint from, QPoint to)
    {
        // The whole drag is one mouse move, and the release comes at the same point, so the
        // shape's final size is set by that single step.
        v.OnLButtonDown(from);
        v.OnMouseMove(to);
        v.OnLButtonUp(to);
    }
    static void Click(CVideoView& v, QPoint at)
    {
        v.OnLButtonDown(at);
        v.OnLButtonUp(at);
    }
    // The list is not cleared during a test, so later checks expect the earlier messages to be in
    // it still.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const auto& b : prompts_.messageBoxes)
            out.push_back(b.text);
        return out;
    }

    // Built first and destroyed last, so the user folders are redirected for the whole life of the
    // app, the sources and the views.
    norv::test::ScopedUserFolders users_;
    VideoConfigState savedConfig_ = TheVideoConfig();
    ui::CWinApp app_{"NorvPhoto"};
    ui::ScriptedPrompts prompts_;
    RecordingLink link_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CTrackModeController> controller_;
    QVX_SourceProcessor* p_ = nullptr;
    std::vector<std::unique_ptr<CVideoPane>> panes_;
    std::vector<std::unique_ptr<CVideoView>> views_;
};

TEST_F(VideoShapesTest, EachDrawingToolDrawsItsShapeAndEndsTheTool)
{
    UseEdition("BC");
    CVideoView& v = Open();
    v.SetArenaCurrent(true);
    // Tool numbers are not the first values of Geometry: tool 2 draws a rectangle and tool 3 an
    // ellipse.
    const std::pair<int, int> tools[] = {{1, QVX_ShapeCircle}, {2, QVX_ShapeRectangle}, {3, QVX_ShapeEllipse}};
    int n = 0;
    for (auto [tool, kind] : tools) {
        v.SetDrawingTool(tool);
        // The presses fall at 100, 220 and 340. The shapes are 40 wide, so none starts on top of
        // an earlier one, where a press could pick it instead.
        const int x = 100 + 120 * n;
        Drag(v, {x, 100}, {x + 40, 120});
        ASSERT_EQ(n + 1, p_->GetArena()->GetShapeCount()) << tool;
        const QVX_Shape* s = p_->GetArena()->GetShape(n);
        EXPECT_EQ(kind, s->kind);
        EXPECT_FLOAT_EQ(static_cast<float>(x + 20), s->centerX);
        EXPECT_FLOAT_EQ(20, s->halfWidth);
        // The drag is 40 x 20, which gives half-sizes of 20 and 10. The circle takes 20 for both,
        // since its height follows its width.
        EXPECT_FLOAT_EQ(kind == QVX_ShapeCircle ? 20.0f : 10.0f, s->halfHeight);
        // The tool ends with each shape, which is why the loop has to set it on every pass.
        EXPECT_EQ(0, v.GetDrawingTool());
        EXPECT_EQ(n, v.GetSelectedArenaShape());
        EXPECT_FALSE(v.IsDragging());
        ++n;
    }
}

TEST_F(VideoShapesTest, ZoneShapeDrawnOnTheCurrentZoneWritesItsRecordInPhotometryEditions)
{
    UseEdition("BCL");
    CVideoView& v = Open();
    // The count before the zone is added is the index the new zone will get.
    const int z = p_->GetZoneCount();
    ASSERT_NE(nullptr, p_->AddStaticZone());
    v.SetZoneCurrent(true);
    v.SetCurrentZone(z);
    v.SetDrawingTool(1);
    Drag(v, {200, 200}, {230, 200});
    QVX_BasicZOI* zone = p_->GetZone(z);
    ASSERT_EQ(1, zone->GetShapeCount());
    EXPECT_TRUE(zone->HasPolygon());
    ASSERT_EQ(1u, link_.records.size());
    // The record names the shape by its index in the zone, while the job names only the zone and
    // leaves the shape at -1.
    EXPECT_EQ(std::make_tuple(10025, 0, z, 0), link_.records[0]);
    ASSERT_EQ(1u, link_.jobs.size());
    EXPECT_EQ(std::make_tuple(3, z, -1), link_.jobs[0]);
}

TEST_F(VideoShapesTest, RightHandleResizesACircleAndShowsTheSize)
{
    UseEdition("BC");
    CVideoView& v = Open();
    link_.sceneOpen = true;
    QVX_Shape* s = p_->AddArenaCircle(200, 200, 20, 20, 0, 3);
    v.SetArenaCurrent(true);
    Click(v, {200, 200});  // inside: selects the circle
    ASSERT_EQ(0, v.GetSelectedArenaShape());
    // A copy, since the handles move with the circle during the resize and the grip must stay
    // where the press was.
    const QVX_PolyPoint h = s->handles[3];
    const QPoint grip(static_cast<int>(h.x), static_cast<int>(h.y));
    v.OnLButtonDown(grip);
    EXPECT_TRUE(v.IsResizing());
    EXPECT_EQ(3, v.GetHeldHandle());
    EXPECT_EQ(VideoCursor::SizeWE, v.GetCursor());
    // Only the step from the press counts, so cutting the grip to whole pixels does no harm. A
    // step of 10 adds 5 to the radius of 20 and moves the centre by 5 both ways, because the top
    // edge stays as well as the left one.
    v.OnMouseMove(grip + QPoint(10, 0));
    EXPECT_FLOAT_EQ(25, s->halfWidth);
    EXPECT_FLOAT_EQ(25, s->halfHeight);
    EXPECT_FLOAT_EQ(205, s->centerX);
    EXPECT_FLOAT_EQ(205, s->centerY);
    ASSERT_FALSE(link_.texts.empty());
    // The text gives the diameter, 2 * 25, and appears during the move, before the button is
    // released.
    EXPECT_EQ("D = 50 pixel", link_.texts.back().second);
    v.OnLButtonUp(grip + QPoint(10, 0));
    EXPECT_FALSE(v.IsResizing());
    EXPECT_EQ(-1, v.GetHeldHandle());
    EXPECT_EQ(VideoCursor::Arrow, v.GetCursor());
}

TEST_F(VideoShapesTest, MovingAShapeStopsAtTheFrameEdge)
{
    UseEdition("BCL");
    CVideoView& v = Open();
    QVX_Shape* s = p_->AddArenaCircle(600, 100, 20, 20, 0, 3);
    v.SetArenaCurrent(true);
    v.OnLButtonDown({600, 100});
    EXPECT_TRUE(v.IsMoving());
    v.OnMouseMove({610, 110});
    EXPECT_FLOAT_EQ(610, s->centerX);
    EXPECT_FLOAT_EQ(110, s->centerY);
    v.OnMouseMove({630, 110});  // the right edge would reach 640
    // The step would put the centre at 630 and the right edge at 650. The whole step is refused;
    // the circle is not pushed up against the edge, so it stays at 610.
    EXPECT_FLOAT_EQ(610, s->centerX);
    v.OnLButtonUp({630, 110});
    EXPECT_FALSE(v.IsMoving());
    // Two moves and one refused step leave a single record, because it is written on release and
    // not on each move.
    ASSERT_EQ(1u, link_.records.size());
    EXPECT_EQ(std::make_tuple(10025, 0, -1, 0), link_.records[0]);
    // After the records the frame is told, so that an analysed session keeps the edit.
    EXPECT_EQ(link_.editedViews, std::vector<int>{0});
}

TEST_F(VideoShapesTest, ReleaseOutsideTheFrameFinishesNothing)
{
    UseEdition("BCL");
    CVideoView& v = Open();
    QVX_Shape* s = p_->AddArenaCircle(300, 300, 20, 20, 0, 3);
    v.SetArenaCurrent(true);
    v.OnLButtonDown({300, 300});
    v.OnMouseMove({320, 300});
    // The release is past the width of 640. The position from the last move is kept, but no record
    // is written and the frame is not told; the drag itself must still end, or later moves would
    // go on dragging the circle.
    v.OnLButtonUp({700, 300});
    EXPECT_FLOAT_EQ(320, s->centerX);
    EXPECT_TRUE(link_.records.empty());
    EXPECT_TRUE(link_.editedViews.empty());
    EXPECT_FALSE(v.IsDragging());
}

TEST_F(VideoShapesTest, PressOnOverlappingShapesKeepsTheSelectionOrTakesTheFirst)
{
    UseEdition("BC");
    CVideoView& v = Open();
    // The circles span 170 to 230 and 190 to 250, so x 210 lies in both and 245 only in the
    // second. With nothing selected the first in the list wins; once the second is selected, a
    // press on the overlap must not switch back.
    p_->AddArenaCircle(200, 200, 30, 30, 0, 3);
    p_->AddArenaCircle(220, 200, 30, 30, 0, 3);
    v.SetArenaCurrent(true);
    Click(v, {210, 200});
    EXPECT_EQ(0, v.GetSelectedArenaShape());
    Click(v, {245, 200});  // only the second one
    EXPECT_EQ(1, v.GetSelectedArenaShape());
    Click(v, {210, 200});  // both: the selection stays
    EXPECT_EQ(1, v.GetSelectedArenaShape());
}

TEST_F(VideoShapesTest, PickingAZoneMakesItCurrent)
{
    UseEdition("BC");
    CVideoView& v = Open();
    p_->AddArenaRectangle(320, 240, 300, 220, 0, 3);
    const int z = p_->GetZoneCount();
    p_->AddStaticZone();
    p_->AddZoneCircle(z, 100, 100, 20, 20, 0, 3);
    // Neither the arena nor the zone is made current beforehand, so the press itself has to choose
    // what is edited.
    Click(v, {100, 100});
    EXPECT_TRUE(v.IsZoneCurrent());
    EXPECT_FALSE(v.IsArenaCurrent());
    EXPECT_EQ(z, v.GetCurrentZoneIndex());
    EXPECT_EQ(0, v.GetSelectedZoneShape());
    // Takes the view out of zone editing, so that the next press can turn to the arena.
    v.SetZoneCurrent(false);
    Click(v, {400, 300});  // inside the arena only
    EXPECT_TRUE(v.IsArenaCurrent());
}

TEST_F(VideoShapesTest, PolygonClosingAndItsRefusals)
{
    UseEdition("BC");
    CVideoView& v = Open();
    v.SetArenaCurrent(true);
    v.SetDrawingTool(4);
    Click(v, {100, 100});
    EXPECT_TRUE(v.IsPolygonInProgress());
    v.OnMouseMove({200, 100});
    Click(v, {200, 100});
    v.OnRButtonUp({200, 100});  // two fixed points
    EXPECT_EQ(std::vector<std::string>{"C909 Polygon can not have less than 3 points."}, Boxes());
    EXPECT_TRUE(v.IsPolygonInProgress());
    // A new point whose edge crosses an earlier one is not added.
    Click(v, {100, 200});
    auto* poly = dynamic_cast<QVX_FreehandShape*>(p_->GetArena()->GetShape(0));
    ASSERT_NE(nullptr, poly);
    const int before = poly->GetPointCount();
    Click(v, {200, 200});  // closing edge (200,200)->(100,100) crosses (200,100)-(100,200)
    // The point itself is accepted, since its edge from (100, 200) crosses nothing. Only the
    // closing edge back to the start does, at (150, 150), so the refusal waits for the right click
    // and the polygon stays open.
    ASSERT_EQ(before + 1, poly->GetPointCount());
    v.OnRButtonUp({200, 200});
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ("C910 Can not create self-intersecting polygons.", Boxes()[1]);
    EXPECT_TRUE(v.IsPolygonInProgress());
    // Replace the crossing point: Delete would abandon the polygon, so draw a valid one anew.
    p_->GetArena()->RemoveAllShapes();
    // The shapes were removed behind the view's back, so its selection and its unfinished polygon
    // must be dropped before it is used again.
    v.ResetSelection();
    v.SetArena(p_->GetArena());
    v.SetArenaCurrent(true);
    v.SetDrawingTool(4);
    for (QPoint q : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200)})
        Click(v, q);
    v.OnRButtonUp({200, 200});
    EXPECT_FALSE(v.IsPolygonInProgress());
    EXPECT_EQ(0, v.GetDrawingTool());
    // Looked up again, because the earlier pointer was to a shape that has been removed.
    poly = dynamic_cast<QVX_FreehandShape*>(p_->GetArena()->GetShape(0));
    ASSERT_NE(nullptr, poly);
    EXPECT_EQ(3, poly->GetPointCount());
    EXPECT_EQ(1, poly->selected);
    EXPECT_TRUE(p_->GetArena()->HasPolygon());
    // The right-click that closed it shows no menu; the next one does.
    int shown = 0;
    // Returning 0 means that no command was chosen, so the menu counts as shown but changes
    // nothing.
    SetVideoMenuTracker([&](const std::vector<VideoMenuItem>&, QPoint) {
        ++shown;
        return 0u;
    });
    v.OnContextMenu({0, 0});
    EXPECT_EQ(0, shown);
    v.OnContextMenu({0, 0});
    EXPECT_EQ(1, shown);
    // With no command chosen the flag stays set after the menu closes, and the next press uses it
    // up instead of starting an edit.
    EXPECT_TRUE(v.IsContextMenuFlagSet());
    Click(v, {150, 120});  // the next press only clears the flag
    EXPECT_FALSE(v.IsContextMenuFlagSet());
}

TEST_F(VideoShapesTest, NewPolygonPointCrossingAnEdgeIsRefused)
{
    UseEdition("BC");
    CVideoView& v = Open();
    v.SetArenaCurrent(true);
    v.SetDrawingTool(4);
    for (QPoint q : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200)})
        Click(v, q);
    auto* poly = dynamic_cast<QVX_FreehandShape*>(p_->GetArena()->GetShape(0));
    ASSERT_NE(nullptr, poly);
    const int before = poly->GetPointCount();
    // The new edge would cut the first one near (167, 100). Here the check is made as the point is
    // placed, so the count does not change.
    Click(v, {150, 50});  // (200,200)->(150,50) crosses (100,100)-(200,100)
    EXPECT_EQ(before, poly->GetPointCount());
    // This text has no full stop at the end, unlike the one given when closing a polygon fails.
    // The two must be kept apart when either is edited.
    EXPECT_EQ(std::vector<std::string>{"C910 Can not create self-intersecting polygons"}, Boxes());
}

TEST_F(VideoShapesTest, VertexReleasedOutsideTheFrameStaysAtTheLastInsidePoint)
{
    UseEdition("BC");
    CVideoView& v = Open();
    QVX_FreehandShape* poly = p_->AddArenaFreehand(0, 3);
    for (QPoint q : {QPoint(100, 100), QPoint(300, 100), QPoint(200, 300)})
        poly->AddPoint(q.x(), q.y());
    // The contour and the raster are built from the points, so they come after the last one is
    // added, and the scene is rebuilt after both.
    poly->BuildContour();
    poly->Rasterize();
    p_->RebuildScene();
    v.SetArenaCurrent(true);
    v.SetSelectedArenaShape(0);
    v.OnLButtonDown({300, 100});  // on vertex 1
    ASSERT_TRUE(v.IsDragging());
    // The last point inside the 640 x 480 frame. The later moves leave it by x, and then by x and
    // y, and are dropped whole: the vertex stays at 500 and is not drawn out to the border.
    v.OnMouseMove({500, 20});
    v.OnMouseMove({700, 20});  // outside
    v.OnMouseMove({720, 500});
    v.OnLButtonUp({700, 20});
    EXPECT_DOUBLE_EQ(500, poly->points[1].x);
    EXPECT_DOUBLE_EQ(20, poly->points[1].y);
    EXPECT_FALSE(v.IsDragging());
}

TEST_F(VideoShapesTest, ContextMenuDeletesTheSelectedArenaShape)
{
    UseEdition("BC");
    CVideoView& v = Open();
    p_->AddArenaCircle(200, 200, 20, 20, 0, 3);
    p_->AddArenaCircle(400, 200, 20, 20, 0, 3);
    v.SetArenaCurrent(true);
    Click(v, {400, 200});
    std::vector<VideoMenuItem> seen;
    // The tracker stands in for the popup menu: it keeps the entries offered and answers with the
    // command, as if the user had picked it.
    SetVideoMenuTracker([&](const std::vector<VideoMenuItem>& items, QPoint) {
        seen = items;
        return ID_DELETE_SHAPE_FROM_ARENA;
    });
    v.OnContextMenu({10, 10});
    ASSERT_EQ(5u, seen.size());
    EXPECT_EQ("Delete Shape from Arena", seen[0].text);
    EXPECT_TRUE(seen[0].enabled);
    EXPECT_EQ("Delete Shape from Zone", seen[1].text);
    EXPECT_FALSE(seen[1].enabled);
    EXPECT_EQ("Copy Zone", seen[2].text);
    // An id of 0 is also the answer for no choice, so this entry cannot stand for a command.
    EXPECT_EQ(0u, seen[3].id);
    EXPECT_EQ("Clear Track", seen[4].text);
    EXPECT_FALSE(seen[4].enabled);  // tracking mode 0
    ASSERT_EQ(1, p_->GetArena()->GetShapeCount());
    // The circle left is the one at 200, so the command removed the selected shape and not simply
    // the first.
    EXPECT_FLOAT_EQ(200, p_->GetArena()->GetShape(0)->centerX);
    EXPECT_EQ(-1, v.GetSelectedArenaShape());
    // Choosing a command clears the flag, whereas a menu closed without a choice leaves it set.
    EXPECT_FALSE(v.IsContextMenuFlagSet());
}

TEST_F(VideoShapesTest, ThreeWavelengthEditionsLockShapeDeletionOutsideTheTestModes)
{
    UseEdition("BCL");
    CVideoView& v = Open();
    p_->AddArenaCircle(200, 200, 20, 20, 0, 3);
    v.SetArenaCurrent(true);
    Click(v, {200, 200});
    EXPECT_FALSE(v.IsCommandEnabled(ID_DELETE_SHAPE_FROM_ARENA));
    // Nothing is called on the view in between, so the command's state is worked out from the link
    // each time it is asked for.
    link_.ledTest = true;
    EXPECT_TRUE(v.IsCommandEnabled(ID_DELETE_SHAPE_FROM_ARENA));
}

TEST_F(VideoShapesTest, DeleteKeyDeletesTheSelectedShapeAndCopiesToLikeSources)
{
    UseEdition("BCI");
    CVideoView& v0 = Open(0);
    // Kept apart, because the second Open makes p_ point to the other source.
    QVX_SourceProcessor* p0 = p_;
    p0->AddArenaCircle(200, 200, 20, 20, 0, 3);
    p0->AddArenaCircle(400, 200, 20, 20, 0, 3);
    Open(1);
    QVX_SourceProcessor* p1 = p_;
    p1->AddArenaCircle(200, 200, 20, 20, 0, 3);
    p1->AddArenaCircle(400, 200, 20, 20, 0, 3);
    v0.SetArenaCurrent(true);
    Click(v0, {200, 200});
    v0.OnDeleteKeyUp();
    EXPECT_EQ(1, p0->GetArena()->GetShapeCount());
    EXPECT_EQ(1, p1->GetArena()->GetShapeCount());
    // The other source loses the shape with the same index, 0, so the circle at 400 is the one
    // left there as well.
    EXPECT_FLOAT_EQ(400, p1->GetArena()->GetShape(0)->centerX);
    EXPECT_EQ(1, link_.saves);
    // One save and one job cover both sources; the copy does not add its own.
    ASSERT_EQ(1u, link_.jobs.size());
    EXPECT_EQ(std::make_tuple(4, -1, 0), link_.jobs[0]);
}

TEST_F(VideoShapesTest, ZoneUsedByEventsRefusesLosingItsLastShape)
{
    UseEdition("BC");
    Open();
    const int z = p_->GetZoneCount();
    p_->AddStaticZone();
    p_->AddZoneCircle(z, 100, 100, 20, 20, 0, 3);
    p_->AddEvent();
    // Ties event 0 to the zone. From here on the zone must keep at least one shape, or the event
    // would have nothing to refer to.
    p_->SetEventTarget(0, QVX_EventZone);
    p_->SetEventZone(0, z);
    CVideoView::DeleteZoneShape(0, z, 0);
    EXPECT_EQ(1, p_->GetZone(z)->GetShapeCount());
    ASSERT_EQ(1u, Boxes().size());
    // A result of 0 from rfind with position 0 means that the text starts with these words; what
    // follows them is left unchecked.
    EXPECT_EQ(0u, Boxes()[0].rfind("C924 Can't delete the last remaining shape from selected zone", 0));
    p_->AddZoneCircle(z, 200, 100, 20, 20, 0, 3);
    // Deleting all is refused even with two shapes, since it would leave the zone empty. It is all
    // or nothing, so both shapes stay.
    CVideoView::DeleteAllZoneShapes(0, z);
    EXPECT_EQ(2, p_->GetZone(z)->GetShapeCount());
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ(0u, Boxes()[1].rfind("C922 Can't delete all shapes from the selected zone", 0));
    CVideoView::DeleteZoneShape(0, z, 0);  // two shapes: allowed
    EXPECT_EQ(1, p_->GetZone(z)->GetShapeCount());
    EXPECT_EQ(std::make_pair(z, 0), link_.removed.back());
}

TEST_F(VideoShapesTest, OutOfRangeDeletionsDoNothing)
{
    UseEdition("BC");
    Open();
    p_->AddArenaCircle(200, 200, 20, 20, 0, 3);
    // An index past the end, a negative one and a zone that does not exist are passed over
    // silently: no shape goes and no message box appears.
    CVideoView::DeleteArenaShape(0, 5);
    CVideoView::DeleteArenaShape(0, -1);
    CVideoView::DeleteZoneShape(0, 7, 0);
    CVideoView::DeleteAllZoneShapes(0, 7);
    EXPECT_EQ(1, p_->GetArena()->GetShapeCount());
    CVideoView::DeleteAllArenaShapes(0);
    EXPECT_EQ(0, p_->GetArena()->GetShapeCount());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(VideoShapesTest, MouseEventsOnTheTargetReachTheView)
{
    UseEdition("BC");
    CVideoView& v = Open();
    v.SetArenaCurrent(true);
    v.SetDrawingTool(2);
    QWidget* target = nullptr;
    // The mouse handlers are reached through a child widget, which is found by its object name;
    // renaming it breaks this test.
    for (QWidget* w : v.GetWidget()->findChildren<QWidget*>())
        if (w->objectName() == "video-target")
            target = w;
    ASSERT_NE(nullptr, target);
    // The target was sized for the frame: scale 1 only when it is 640 x 480.
    v.ResizeToSource(640, 480);
    ASSERT_FLOAT_EQ(1.0f, v.GetScaleX());
    // Qt reports the buttons still held after the event, so the press carries the left button and
    // the release carries none.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 60), QPointF(50, 60), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 60), QPointF(50, 60), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    // No move is sent between the two events, so the press alone already creates the shape.
    ASSERT_EQ(1, p_->GetArena()->GetShapeCount());
    EXPECT_EQ(QVX_ShapeRectangle, p_->GetArena()->GetShape(0)->kind);
}


TEST_F(VideoShapesTest, CopyZoneCentresTheCopyAndCopiesToSourcesWithFewerZones)
{
    UseEdition("BCI");
    CVideoView& v = Open(0);
    QVX_SourceProcessor* p0 = p_;
    p0->AddStaticZone();
    p0->AddZoneCircle(0, 100, 100, 20, 20, 0, 3);
    p0->RebuildScene();
    Open(1);
    QVX_SourceProcessor* p1 = p_;
    v.SetZoneCurrent(true);
    v.SetCurrentZone(0);
    ASSERT_TRUE(v.IsCommandEnabled(ID_COPY_ZONE));
    v.OnCommandId(ID_COPY_ZONE);
    ASSERT_EQ(2, p0->GetZoneCount());
    const QVX_BasicZOI* copy = p0->GetZone(1);
    // The first number is the view and the second the zone, both counted from 1: the second zone
    // of view 1. The label leaves the view out.
    EXPECT_EQ("Zone 1.2", copy->name);
    EXPECT_EQ("ZS1.2", copy->code);
    EXPECT_EQ("Zone 2", copy->label);
    ASSERT_EQ(1, copy->GetShapeCount());
    // The source zone sits at (100, 100), but the copy goes to the middle of the 640 x 480 frame
    // and so does not hide the original.
    EXPECT_FLOAT_EQ(320, copy->GetShape(0)->centerX);
    EXPECT_FLOAT_EQ(240, copy->GetShape(0)->centerY);
    EXPECT_EQ(1, copy->selectedWhole);
    EXPECT_EQ(1, v.GetCurrentZoneIndex());
    // The other source had no zones, fewer than this one, so it receives the new zone alone and
    // not the original too. There it is the first zone of view 2, hence the name 2.1.
    ASSERT_EQ(1, p1->GetZoneCount());
    const QVX_BasicZOI* other = p1->GetZone(0);
    EXPECT_EQ("Zone 2.1", other->name);
    EXPECT_EQ(copy->outlineColor, other->outlineColor);
    EXPECT_FLOAT_EQ(320, other->GetShape(0)->centerX);
    EXPECT_EQ(1, p0->GetAnalysisEventCount());
    EXPECT_EQ(1, link_.saves);
    EXPECT_EQ(std::make_tuple(2, -1, -1), link_.jobs.back());
}

TEST_F(VideoShapesTest, CopyZoneRefusals)
{
    UseEdition("BCI");
    CVideoView& v = Open(0);
    p_->AddStaticZone()->SetName("Nest");
    v.SetZoneCurrent(true);
    v.SetCurrentZone(0);
    v.CopyZone();
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("C231 Cannot copy zone Nest, since its boundary is not defined in View 1.", Boxes()[0]);
    // Gives the zone a boundary, so that the next refusal can come only from the number of zones.
    p_->AddZoneCircle(0, 100, 100, 20, 20, 0, 3);
    while (p_->GetZoneCount() < 100) {
        const int k = p_->GetZoneCount();
        p_->AddStaticZone();
        p_->AddZoneCircle(k, 100, 100, 20, 20, 0, 3);
    }
    v.CopyZone();
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ("C916 Can not add new zone: number of zones of interest can not exceed 100.", Boxes()[1]);
    EXPECT_EQ(100, p_->GetZoneCount());
}


TEST_F(VideoShapesTest, FiberMovesAndResizesAreMirroredToThePartnerSource)
{
    UseEdition("BCL");
    QVX_SourceProcessor* partner = nullptr;
    // Slot 3 is opened first, so that the last view and p_ both belong to slot 1, where the edits
    // are made.
    for (int slot : {3, 1}) {
        Open(slot, 2);
        if (slot == 3)
            partner = p_;
        p_->AddStaticZone();
        p_->AddZoneCircle(0, 300, 200, 20, 20, 0, 3);
        p_->RebuildScene();
    }
    CVideoView& v = *views_.back();  // the 465 nm view
    ASSERT_EQ(3, CVideoView::PartnerOf(1));
    ASSERT_EQ(1, CVideoView::PartnerOf(3));
    v.SetZoneCurrent(true);
    v.SetCurrentZone(0);
    v.OnLButtonDown({300, 200});
    v.OnMouseMove({310, 205});
    // The pointer is kept through the resize below, so the mirroring has to change the partner's
    // circle in place and not replace it. The first checks come before the release, which shows
    // that the partner follows each move.
    const QVX_Shape* mirrored = partner->GetZone(0)->GetShape(0);
    EXPECT_FLOAT_EQ(310, mirrored->centerX);
    EXPECT_FLOAT_EQ(205, mirrored->centerY);
    v.OnLButtonUp({310, 205});
    // Its right handle: the partner's circle grows with it.
    const QVX_PolyPoint h = p_->GetZone(0)->GetShape(0)->handles[3];
    const QPoint grip(static_cast<int>(h.x), static_cast<int>(h.y));
    v.OnLButtonDown(grip);
    ASSERT_TRUE(v.IsResizing());
    v.OnMouseMove(grip + QPoint(10, 0));
    v.OnLButtonUp(grip + QPoint(10, 0));
    EXPECT_FLOAT_EQ(25, mirrored->halfWidth);
    EXPECT_FLOAT_EQ(p_->GetZone(0)->GetShape(0)->centerX, mirrored->centerX);
    // A slot without a partner gives -1, so callers must test for it before using the result as a
    // slot.
    EXPECT_EQ(-1, CVideoView::PartnerOf(0));
}


TEST_F(VideoShapesTest, NewArenaShapeIsCopiedOnlyToSourcesWithFewerShapes)
{
    UseEdition("BCI");
    // After the drawing source 0 has three shapes. Source 1 with two gets the copy, while source 2
    // already has three and is left alone.
    const int before[] = {2, 2, 3};
    std::vector<QVX_SourceProcessor*> ps;
    for (int slot = 0; slot < 3; ++slot) {
        Open(slot);
        for (int n = 0; n < before[slot]; ++n)
            p_->AddArenaCircle(50.0f + 60.0f * n, 50, 20, 20, 0, 3);
        ps.push_back(p_);
    }
    CVideoView& v = *views_[0];
    v.SetArenaCurrent(true);
    v.SetDrawingTool(1);
    Drag(v, {300, 300}, {320, 300});
    EXPECT_EQ(3, ps[0]->GetArena()->GetShapeCount());
    ASSERT_EQ(3, ps[1]->GetArena()->GetShapeCount());
    EXPECT_EQ(3, ps[2]->GetArena()->GetShapeCount());
    const QVX_Shape* copy = ps[1]->GetArena()->GetShape(2);
    EXPECT_EQ(QVX_ShapeCircle, copy->kind);
    EXPECT_FLOAT_EQ(ps[0]->GetArena()->GetShape(2)->centerX, copy->centerX);
    EXPECT_FLOAT_EQ(ps[0]->GetArena()->GetShape(2)->halfWidth, copy->halfWidth);
    ASSERT_EQ(3u, link_.records.size());  // the last shape of every source
    // Records come for source 2 as well, though nothing was added there. The second one names view
    // 1, no zone and shape 2, the index of the copy.
    EXPECT_EQ(std::make_tuple(10025, 1, -1, 2), link_.records[1]);
    EXPECT_EQ(std::make_tuple(1, -1, -1), link_.jobs.back());
}


TEST_F(VideoShapesTest, PressesAreIgnoredWhileFilesPlayWithoutRetrackOrWhileArmed)
{
    UseEdition("BCL");
    CVideoView& v = Open();
    v.SetArenaCurrent(true);
    v.SetDrawingTool(1);
    TheVideoConfig().configuration = VideoConfiguration::Files;
    Click(v, {100, 100});
    EXPECT_EQ(0, p_->GetArena()->GetShapeCount());
    // Retrack is switched on and the cameras are chosen again, so what blocks the next press is
    // the armed state.
    p_->SetRetrackMode(true);
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    controller_->SetArmed(true);
    Click(v, {100, 100});
    EXPECT_EQ(0, p_->GetArena()->GetShapeCount());
    controller_->SetArmed(false);
    // The tool was set only once at the top, so the ignored presses must have left it active for
    // this one to draw.
    Click(v, {100, 100});
    EXPECT_EQ(1, p_->GetArena()->GetShapeCount());
}


TEST_F(VideoShapesTest, DrawnEllipseCornerHandleKeepsItsProportions_fault_stale_aspect)
{
    UseEdition("BC");
    CVideoView& v = Open();
    v.SetArenaCurrent(true);
    v.SetDrawingTool(3);
    Drag(v, {100, 100}, {180, 140});  // 80 x 40 about (140, 120)
    QVX_Shape* e = p_->GetArena()->GetShape(0);
    ASSERT_EQ(QVX_ShapeEllipse, e->kind);
    ASSERT_FLOAT_EQ(40, e->halfWidth);
    ASSERT_FLOAT_EQ(20, e->halfHeight);
    const QVX_PolyPoint h = e->handles[4];
    const QPoint grip(static_cast<int>(h.x), static_cast<int>(h.y));
    v.OnLButtonDown(grip);
    ASSERT_TRUE(v.IsResizing());
    // The corner takes its proportions from the finished shape: 40 + 8 / 2 = 44, and 44 * 20 / 40
    // = 22. A ratio of 1, left from the equal half-sizes a drawn shape starts with, would give 44
    // for both.
    v.OnMouseMove(grip + QPoint(8, 0));
    EXPECT_FLOAT_EQ(44, e->halfWidth);
    EXPECT_FLOAT_EQ(22, e->halfHeight);
}

} // namespace
