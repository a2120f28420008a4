// The busy state of a session update, through the real main frame on the trigger-box photometry
// rig with two behaviour cameras: the current experiment has recorded sessions with their scene
// files; "Add static zone" in the Scene pane starts the job that appends the zone to every
// session's scene. While the job runs the dynamic zone's rows of the Scene pane and the Source
// pane's rows are read-only, the progress pane shows and the Scene pane takes no other edit; at
// its end the rows are editable again, the video view redraws its overlay and every session's
// scene file holds the new zone.
//
// The job is held on the experiment list's lock, which its worker takes around each session: the
// test holds it from before the click until it has looked at the busy panes.
#include <QApplication>
#include <QSlider>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/ui/prompts.h"
#include "platform/ui/propgrid.h"
#include "platform/ui/winapp.h"
#include "platform/ui/statusbar.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/experiments/ui/experiment_fixture.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/sessionscene.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/propsource/sourcepanerules.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr int kSessions = 6;

class JobsBusyRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        MainExperimentList().m_rootFolder.clear();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    void Start()
    {
        UseEdition("BCK");
        winApp_.SetPrompts(&boxes_);
        std::string text = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
        for (int c = 0; c < 2; ++c)
            text += "camera model=\"Firefly MV FMVU-03MTC\" serial=" + std::to_string(15230101 + c) +
                    " scene=arena seed=" + std::to_string(c + 1) + "\n";
        ASSERT_NO_FATAL_FAILURE(InstallRig(text, 6));
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        ASSERT_TRUE(SourcesProcessed(2, 3)) << "the cameras deliver frames";
        p_ = GetSourceProcessor(0);
        // The live scene of source 0: an arena with one dynamic zone.
        {
            QVX_ProcessorLock hold(*p_);
            p_->ResetArena();
            p_->AddArenaRectangle(320, 240, 300, 200, 0, 3);
            p_->AddDynamicZone();
            p_->AddZoneCircle(0, 250, 200, 30, 30, 0, 3);
            p_->RebuildScene();
        }
        // The experiment of version 5 with recorded sessions of camera 0, each with its scene
        // file (the live scene) in the master overlay's folder, current with its master overlay.
        auto e = experui_test::MakeExperiment("Mice", 5, 0, 0, 0, 1, kSessions);
        for (int n = 0; n < kSessions; ++n) {
            QVX_Trial& s = *e->m_sessions[static_cast<std::size_t>(n)];
            s.m_recordedFileCount = 3;
            s.m_cameraIndex = 0;
            s.m_sceneFile = "S" + std::to_string(n) + ".ktsc";
        }
        fs::create_directories(root_);
        ASSERT_TRUE(WriteExperimentFiles(root_, *e, nullptr));
        const fs::path master = fs::path(root_) / "Mice" / "Overlays" / "0";
        fs::create_directories(master);
        SessionScene scene;
        {
            QVX_ProcessorLock hold(*p_);
            scene = CaptureSessionScene(p_->GetArena());
        }
        ASSERT_EQ(scene.zones.size(), 1u);
        for (int n = 0; n < kSessions; ++n)
            ASSERT_TRUE(WriteSessionSceneFile(ScenePath(n), scene, nullptr)) << n;
        ASSERT_TRUE(frame_->SaveSettingsToFile((master / "Mice.ktst").string()));
        QVX_ExperimentList& list = MainExperimentList();
        list.m_rootFolder = root_;
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        list.SetCurrentOverlayIndex(0);
        list.m_experiments[0]->m_mark = 1;
        for (int id : {914, 907, 908, 905, 906})
            ASSERT_NE(frame_->PresentPane(id), nullptr) << id;
        frame_->RefreshPanesAfterSettings();
        Pump();
        scenePane_ = PaneWndAt(SceneWndTable, 0);
        ASSERT_TRUE(IsPaneWndOpen(scenePane_));
        ASSERT_TRUE(IsPaneWndOpen(PaneWndAt(PropWndRecTable, 0)));
    }

    std::string ScenePath(int n) const
    {
        return (fs::path(root_) / "Mice" / "Overlays" / "0" / ("S" + std::to_string(n) + ".ktsc")).string();
    }

    // The dynamic zone's radius and objects rows and the Source pane's sync-pulse row, each
    // "read-only" or "editable" (or "missing").
    std::string Rows() const
    {
        std::string out;
        CPropWndRec* source = PaneWndAt(PropWndRecTable, 0);
        ui::CPropertyGridItem* rows[] = {scenePane_->FindItem(SceneItemId(1, 0, 0, kSceneRowRadius)),
                                         scenePane_->FindItem(SceneItemId(1, 0, 0, kSceneRowObjects)),
                                         IsPaneWndOpen(source) ? source->FindItem(propsource::kPulseEveryNth) : nullptr};
        for (ui::CPropertyGridItem* row : rows)
            out += !row ? "missing " : row->GetReadOnly() ? "read-only " : "editable ";
        return out;
    }

    // The Scene pane's command as its button offers it: enabled or not.
    bool SceneCommandEnabled(UINT id) const
    {
        ui::CCmdUI state(id);
        scenePane_->OnCmdMsg(id, ui::CmdCode::Update, &state);
        return state.enabled.value_or(true);
    }

    // Whether view 0's arena tile of the display window holds any drawn texel.
    bool ArenaTileDrawn() const
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        if (!wnd || !wnd->SystemTexture(DisplayLayer::Arena))
            return false;
        const display::Texture& t = *wnd->SystemTexture(DisplayLayer::Arena);
        const display::Rect tile = wnd->TileRect(0);
        for (int y = tile.top; y < tile.bottom; ++y)
            for (int x = tile.left; x < tile.right; ++x) {
                DWORD v;
                std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(y) * t.Pitch() + x * 4, 4);
                if ((v & 0x00FFFFFFu) != 0)
                    return true;
            }
        return false;
    }

    std::string Said() const
    {
        std::string all;
        for (const auto& t : boxes_.Texts())
            all += " [" + t + "]";
        return all;
    }

    std::string root_ = (dir_.path() / "experiments").string() + "/";
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
    QVX_SourceProcessor* p_ = nullptr;
    CArenaZonesPropWnd* scenePane_ = nullptr;
};

TEST_F(JobsBusyRoadTest, a_session_update_keeps_the_panes_busy_until_its_end_and_then_redraws_the_views)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QVX_ExperimentList& list = MainExperimentList();
    ASSERT_EQ(Rows(), "editable editable editable ");
    ASSERT_TRUE(SceneCommandEnabled(ID_SCENE_ADD_ZONE));
    ASSERT_TRUE(WaitUntil([&] { return ArenaTileDrawn(); })) << "the arena is drawn over the video";

    // The job is held on its first session while the user looks at the panes.
    EnterCriticalSection(&list.m_lock);
    const bool started = scenePane_->OnCmdMsg(ID_SCENE_ADD_ZONE, ui::CmdCode::Execute, nullptr);
    const bool running = list.IsSessionUpdateJobRunning();
    const std::string busyRows = Rows();
    const bool addOffered = SceneCommandEnabled(ID_SCENE_ADD_ZONE);
    const bool progressShown = frame_->GetExperState().progressShown;
    const int zones = p_->GetZoneCount();
    // The tile is wiped: only the redraw at the job's end can fill it again.
    frame_->GetDisplayWindow()->ClearArenaLayer(0);
    const bool wiped = !ArenaTileDrawn();
    LeaveCriticalSection(&list.m_lock);

    ASSERT_TRUE(started);
    ASSERT_TRUE(running) << "the session update did not start:" << Said();
    EXPECT_EQ(zones, 2) << "the static zone is added to the live scene";
    EXPECT_EQ(busyRows, "read-only read-only read-only ");
    EXPECT_FALSE(addOffered) << "the Scene pane takes no edit while the sessions are rewritten";
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(wiped);

    ASSERT_TRUE(WaitUntil([&] { return !list.IsSessionUpdateJobRunning(); }, 30)) << "the job never ended";
    Pump();
    EXPECT_EQ(Rows(), "editable editable editable ");
    EXPECT_TRUE(SceneCommandEnabled(ID_SCENE_ADD_ZONE));
    EXPECT_FALSE(frame_->GetExperState().progressShown);
    EXPECT_TRUE(ArenaTileDrawn()) << "the video view redraws its overlay at the end";
    EXPECT_EQ(list.m_jobCounter.load(), static_cast<std::uint32_t>(kSessions));
    for (int n = 0; n < kSessions; ++n) {
        SessionScene stored;
        ASSERT_TRUE(ReadSessionSceneFile(ScenePath(n), stored, nullptr)) << n;
        ASSERT_EQ(stored.zones.size(), 2u) << "session " << n;
        EXPECT_EQ(stored.zones[0].kind, QVX_ZoneDynamic) << n;
        EXPECT_EQ(stored.zones[1].kind, QVX_ZoneStatic) << n;
    }
}

}  // namespace
