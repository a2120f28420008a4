// The video view's shape editing through the main frame's link: the view edits what the Scene
// pane chose (its editing target), and the Scene pane's rows follow the view's edits.
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

class VideoSceneLinkTest : public ::testing::Test {
protected:
    VideoSceneLinkTest()
    {
        app_.SetPrompts(&prompts_);
        const CVantorEdition e = CVantorEdition::Parse("BC").value();
        core_ = std::make_unique<CVantorApp>(e);
        SetVantorApp(core_.get());
        SetSourceEdition(e);
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        TheVideoConfig().cameraOn[0] = true;
        ResetSceneEditTargets();
        InstallMainFrameVideoEditLink(true);
        QVX_Source* s = CreateSource(0);
        p_ = s->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        p_->SetViewType(1);
        p_->SetFrameGeometry(640, 480);
        p_->EnsureArena();
        pane_ = std::make_unique<CVideoPane>(kVideoPaneIds[0]);
        view_ = std::make_unique<CVideoView>(nullptr);
        pane_->AttachView(view_.get());
        view_->UpdateScale();
        scene_ = std::make_unique<CArenaZonesPropPane>(905);
        scene_->CreateClient(&parent_);
    }
    ~VideoSceneLinkTest() override
    {
        scene_.reset();
        view_.reset();
        pane_.reset();
        DestroyAllSources();
        InstallMainFrameVideoEditLink(false);
        ResetSceneEditTargets();
        app_.SetPrompts(nullptr);
        SetVantorApp(nullptr);
        SetSourceEdition(CVantorEdition::BuiltIn());
        TheVideoConfig() = saved_;
    }

    norv::test::ScopedUserFolders users_;
    VideoConfigState saved_ = TheVideoConfig();
    ui::CWinApp app_{"NorvPhoto"};
    ui::ScriptedPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    QVX_SourceProcessor* p_ = nullptr;
    QWidget parent_;
    std::unique_ptr<CVideoPane> pane_;
    std::unique_ptr<CVideoView> view_;
    std::unique_ptr<CArenaZonesPropPane> scene_;
};

TEST_F(VideoSceneLinkTest, ShapeDrawnWithTheScenePanesToolGetsItsRowAndEndsTheTool)
{
    CSceneEditTarget& t = SceneEditTarget(0);
    t.arenaSelected = true;
    t.drawingMode = kDrawRectangle;
    view_->OnLButtonDown({100, 100});
    view_->OnMouseMove({140, 120});
    view_->OnLButtonUp({140, 120});
    ASSERT_EQ(1, p_->GetArena()->GetShapeCount());
    EXPECT_EQ(QVX_ShapeRectangle, p_->GetArena()->GetShape(0)->kind);
    EXPECT_EQ(kDrawNone, t.drawingMode);
    EXPECT_EQ(0, t.selectedArenaShape);
    CArenaZonesPropWnd& w = scene_->GetWnd();
    EXPECT_NE(nullptr, w.FindItem(SceneItemId(kSceneKindArena, 0, 1, kSceneRowShapes)));
    view_->OnDeleteKeyUp();
    EXPECT_EQ(0, p_->GetArena()->GetShapeCount());
    EXPECT_EQ(nullptr, w.FindItem(SceneItemId(kSceneKindArena, 0, 1, kSceneRowShapes)));
    EXPECT_EQ(-1, t.selectedArenaShape);
}

// A load, the factory defaults or a scene clear frees the arena and zones the view and the Scene
// pane's target held; the next mouse moves and presses work on the source's new scene.
TEST_F(VideoSceneLinkTest, PressesAfterTheArenaWasReplacedEditTheNewArena)
{
    p_->AddArenaRectangle(320, 240, 200, 200, 0, 3);
    p_->AddStaticZone();
    p_->AddZoneCircle(0, 100, 100, 20, 20, 0, 3);
    CSceneEditTarget& t = SceneEditTarget(0);
    t.zoneSelected = true;
    t.currentZoneIndex = 0;
    view_->OnLButtonDown({100, 100});
    view_->OnLButtonUp({100, 100});
    ASSERT_EQ(view_->GetCurrentZone(), p_->GetZone(0));

    // A new scene in place of the old one: every object the view held is freed.
    p_->ResetArena();
    p_->AddStaticZone();
    p_->AddZoneCircle(0, 400, 300, 20, 20, 0, 3);
    EXPECT_EQ(view_->GetArena(), p_->GetArena());
    EXPECT_EQ(view_->GetCurrentZone(), p_->GetZone(0));
    view_->OnMouseMove({120, 120});
    EXPECT_FALSE(view_->IsCommandEnabled(ID_DELETE_SHAPE_FROM_ARENA));

    // The arena drawn next lands in the new arena.
    t.zoneSelected = false;
    t.arenaSelected = true;
    t.drawingMode = kDrawRectangle;
    view_->OnLButtonDown({100, 100});
    view_->OnMouseMove({140, 120});
    view_->OnLButtonUp({140, 120});
    EXPECT_EQ(1, p_->GetArena()->GetShapeCount());
}

} // namespace
