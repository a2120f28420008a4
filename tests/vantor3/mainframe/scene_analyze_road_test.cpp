// The Fibers (Scene) pane follows the session opened for analysis, through the real main frame
// of the three-wavelength edition on its simulated rig: a fiber added with the 465 nm Fibers
// pane's button, one session recorded with the fiber's first circle and one with a wider circle.
// In Files, "Analyze Session Data", a click on a session's row loads that session's circle, and
// the pane shows the pixel count of that circle, whichever session was open before; the behaviour
// view's Scene pane likewise shows the size of the session's own zone. A dynamic zone's radius
// changed while a session is analysed is written into that session's scene file.
#include <QComboBox>
#include <QDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "platform/ui/propgrid.h"
#include "rig_frame_fixture.h"
#include "session_frame_fixture.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/sessionscene.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/customslideritems.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr UINT kRecord = 32813, kStop = 32815, kVideoFile1 = 33041;

class SceneAnalyzeRoadTest : public norv::test::SessionFrameTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpSessionFrame(NameNewExperiment("Mice"))); }

    // The experiment "Mice" made in the browser, with the experiments root in the test folder;
    // the photometry outputs and camera pairs run again afterwards.
    void MakeExperiment()
    {
        ASSERT_NO_FATAL_FAILURE(SessionFrameTest::MakeExperiment());
        frame_->GetRecordingState().sessionPromptRunner = [](const std::string&, const QVX_Experiment&, QVX_Trial& s) {
            s.m_comments.clear();
            s.AddDefaultComment();
            return true;
        };
    }

    // One fiber added with the Add button of the 465 nm Fibers pane: it goes to every fiber view.
    void AddFiberWithPane()
    {
        ASSERT_TRUE(Command(static_cast<UINT>(WavelengthCommandId(Wavelength::nm465, WavelengthViewItem::Fibers))));
        Pump();
        CArenaZonesPropWnd* fibers = PaneWndAt(SceneWndTable, View465Index());
        ASSERT_TRUE(IsPaneWndOpen(fibers)) << Said();
        ASSERT_TRUE(fibers->OnCmdMsg(ID_SCENE_ADD_ZONE, ui::CmdCode::Execute, nullptr));
        Pump();
        for (int view = 1; view <= 3; ++view)
            ASSERT_EQ(GetSourceProcessor(view)->GetArena()->GetZoneCount(), 1) << "view " << view + 1 << Said();
    }

    // The fiber's circle on every fiber view gets radius r (as a drag of its edge on the video
    // leaves it); the cameras then deliver frames with it.
    void WidenFiber(float r)
    {
        for (int view = 1; view <= 3; ++view) {
            QVX_SourceProcessor* p = GetSourceProcessor(view);
            QVX_ProcessorLock lock(*p);
            QVX_Shape* circle = p->GetArena()->GetZone(0)->GetShape(0);
            ASSERT_NE(circle, nullptr);
            circle->halfWidth = circle->halfHeight = r;
            circle->Rasterize();
            p->GetArena()->GetZone(0)->BuildPolygon();
            p->GetArena()->GetZone(0)->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
            p->RefreshPhotometryArena();
            p->SetArenaChanged(true);
        }
        ASSERT_TRUE(SourcesProcessed(4, GetSourceProcessor(0)->GetFramesProcessed() + 5)) << Said();
    }

    // Files with the four file views of the sessions, the experiment made current again in the
    // browser.
    void SwitchToFiles()
    {
        frame_->OnVideoSourceChanged(1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
        for (int i = 0; i < 4; ++i)
            if (!TheVideoConfig().fileOn[static_cast<std::size_t>(i)]) {
                ASSERT_TRUE(Command(kVideoFile1 + static_cast<UINT>(i)));
            }
        Pump();
        if (CExperView* browser = ExperViewWndPtr) {
            browser->GetExperGrid().ClickCell(0, 0);
            ASSERT_TRUE(WaitUntil([&] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 10));
        }
    }

    // The 465 nm Fibers pane's "Number of Pixels" of the fiber.
    static std::string FiberPixelText()
    {
        CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, View465Index());
        ui::CPropertyGridItem* row = IsPaneWndOpen(w) ? w->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowPixels)) : nullptr;
        return row ? row->GetValue() : "(no pixel row)";
    }

    // The behaviour view's arena with one static zone, a circle of radius r (as drawn on its
    // video), or that circle given radius r.
    static void SetBehaviourZone(float r)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        QVX_ProcessorLock lock(*p);
        if (!p->GetArena() || p->GetArena()->GetZoneCount() == 0) {
            p->ResetArena();
            p->AddArenaRectangle(320, 240, 300, 200, 0, 3);
            p->AddStaticZone();
            p->AddZoneCircle(0, 200, 200, r, r, 0, 3);
        }
        QVX_Shape* circle = p->GetArena()->GetZone(0)->GetShape(0);
        circle->halfWidth = circle->halfHeight = r;
        circle->Rasterize();
        p->GetArena()->GetZone(0)->BuildPolygon();
        p->SetArenaChanged(true);
    }

    // The behaviour view's Scene pane's geometry text of the zone's circle.
    static std::string ZoneCircleText()
    {
        CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, 0);
        ui::CPropertyGridItem* row = IsPaneWndOpen(w) ? w->FindItem(SceneItemId(kSceneKindZone, 0, 1, kSceneRowZoneShapes)) : nullptr;
        return row ? row->GetValue() : "(no circle row)";
    }
};

TEST_F(SceneAnalyzeRoadTest, the_fibers_pane_shows_the_geometry_of_the_session_opened_for_analysis)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(AddFiberWithPane());
    const float first = GetSourceProcessor(View465Index())->GetArena()->GetZone(0)->GetShape(0)->halfWidth;
    const float wide = first + 15.0f;
    SetBehaviourZone(20.0f);
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    ASSERT_NO_FATAL_FAILURE(WidenFiber(wide));
    SetBehaviourZone(35.0f);
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    QVX_ExperimentList& list = MainExperimentList();
    ASSERT_EQ(list.GetCurrentExperiment()->m_sessions.size(), 2u) << Said();

    ASSERT_NO_FATAL_FAILURE(SwitchToFiles());
    ASSERT_TRUE(Command(kSessionsPaneId));
    ASSERT_NE(frame_->PresentPane(SourcePaneId(SourcePaneKind::Scene, 0)), nullptr);
    Pump();
    auto* pane = dynamic_cast<CTrialsPane*>(frame_->FindPane(kSessionsPaneId));
    ASSERT_TRUE(pane && pane->GetView());
    UGTrialsGrid& rows = pane->GetView()->GetGrid();
    ASSERT_EQ(rows.GetNumberRows(), 2);
    if (list.GetSessionMode() != QVX_ExperimentList::kAnalyze) {
        ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(QVX_ExperimentList::kAnalyze));
    }
    ASSERT_EQ(list.GetSessionMode(), QVX_ExperimentList::kAnalyze) << Said();

    std::string pixels[2];
    // Each click opens the row's session; the second round shows each again after the other.
    for (int round = 0; round < 2; ++round)
        for (int row : {0, 1}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", session " + std::to_string(row + 1));
            rows.ClickCell(2, row);
            Pump();
            ASSERT_EQ(list.GetCurrentSessionIndex(), row);
            const float r = row == 0 ? first : wide;
            ASSERT_NEAR(GetSourceProcessor(View465Index())->GetArena()->GetZone(0)->GetShape(0)->halfWidth, r, 0.5f)
                << "the session's own fiber is loaded" << Said();
            const std::string count =
                std::to_string(GetSourceProcessor(View465Index())->GetArena()->GetZone(0)->pixelCount) + " pixel";
            EXPECT_EQ(FiberPixelText(), count);
            EXPECT_EQ(ZoneCircleText(), row == 0 ? "D = 40 pixel" : "D = 70 pixel") << "the zone's geometry text";
            if (round == 0)
                pixels[row] = FiberPixelText();
            else
                EXPECT_EQ(FiberPixelText(), pixels[row]);
        }
    EXPECT_NE(pixels[0], pixels[1]) << "the wider fiber covers more pixels";
}

// A dynamic zone's radius changed in the behaviour view's Scene pane while session 2 is analysed
// goes into session 2's scene file in the current overlay; session 1's scene is not touched.
TEST_F(SceneAnalyzeRoadTest, a_dynamic_zone_radius_changed_while_analysing_reaches_that_sessions_scene_file)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    // A dynamic zone follows an LED: the Tracker menu's "LED", its first LED tracked.
    constexpr UINT kLedTracking = 32821;
    ASSERT_TRUE(Command(kLedTracking));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 2) << Said();
    SetBehaviourZone(20.0f);
    {
        QVX_ProcessorLock lock(*GetSourceProcessor(0));
        GetSourceProcessor(0)->SetLedActive(0, true);
    }
    ASSERT_NE(frame_->PresentPane(SourcePaneId(SourcePaneKind::Scene, 0)), nullptr);
    Pump();
    CArenaZonesPropWnd* scene = PaneWndAt(SceneWndTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(scene)) << Said();
    ASSERT_TRUE(scene->OnCmdMsg(ID_SCENE_ADD_DYNAMIC_ZONE, ui::CmdCode::Execute, nullptr));
    Pump();
    QVX_SourceProcessor* behaviour = GetSourceProcessor(0);
    ASSERT_EQ(behaviour->GetArena()->GetZoneCount(), 2) << Said();
    constexpr int kDynamic = 1;
    ASSERT_NE(dynamic_cast<QVX_DynamicZOI*>(behaviour->GetArena()->GetZone(kDynamic)), nullptr);
    const float recorded = behaviour->GetArena()->GetZone(kDynamic)->GetShape(0)->halfWidth;
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    QVX_ExperimentList& list = MainExperimentList();
    ASSERT_EQ(list.GetCurrentExperiment()->m_sessions.size(), 2u) << Said();

    ASSERT_NO_FATAL_FAILURE(SwitchToFiles());
    ASSERT_TRUE(Command(kSessionsPaneId));
    Pump();
    auto* pane = dynamic_cast<CTrialsPane*>(frame_->FindPane(kSessionsPaneId));
    ASSERT_TRUE(pane && pane->GetView());
    if (list.GetSessionMode() != QVX_ExperimentList::kAnalyze) {
        ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(QVX_ExperimentList::kAnalyze));
    }
    ASSERT_EQ(list.GetSessionMode(), QVX_ExperimentList::kAnalyze) << Said();
    pane->GetView()->GetGrid().ClickCell(2, 1);
    Pump();
    ASSERT_EQ(list.GetCurrentSessionIndex(), 1);
    ASSERT_EQ(behaviour->GetTrialIndex(), 1) << "the behaviour source plays session 2";

    const float wider = recorded + 17.0f;
    ASSERT_NE(frame_->PresentPane(SourcePaneId(SourcePaneKind::Scene, 0)), nullptr);
    Pump();
    scene = PaneWndAt(SceneWndTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(scene));
    auto* radius = dynamic_cast<shell::CQVXCustomSliderItem*>(scene->FindItem(SceneItemId(kSceneKindZone, kDynamic, 0, kSceneRowRadius)));
    ASSERT_NE(radius, nullptr) << "the dynamic zone's Radius row";
    radius->SetValue(wider);
    radius->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(radius));
    Pump();

    const std::string folder = SessionSceneFolder(list);
    const struct {
        int session;
        float radius;
    } files[] = {{0, recorded}, {1, wider}};
    for (const auto& f : files) {
        SCOPED_TRACE("session " + std::to_string(f.session + 1));
        const std::string path = StoredFilePath(folder, list.GetCurrentExperiment()->m_sessions[static_cast<std::size_t>(f.session)]->m_sceneFile);
        if (f.session == 0 && !fs::exists(path))
            continue;  // no scene file of its own: session 1 keeps the scene it was recorded with
        SessionScene stored;
        std::string why;
        ASSERT_TRUE(ReadSessionSceneFile(path, stored, &why)) << path << ": " << why;
        ASSERT_GT(stored.zones.size(), static_cast<std::size_t>(kDynamic));
        const SessionSceneZone& zone = stored.zones[static_cast<std::size_t>(kDynamic)];
        EXPECT_EQ(zone.kind, 5) << "a dynamic zone";
        ASSERT_FALSE(zone.shapes.empty());
        EXPECT_NEAR(zone.shapes[0].halfWidth, f.radius, 0.5f);
        EXPECT_NEAR(zone.shapes[0].halfHeight, f.radius, 0.5f);
    }
}

}  // namespace
