// Keeping sources, panes and the current overlay in line, through the real main frame: Save
// Settings with an experiment writes the current overlay's store (also while a pane refresh holds
// the auto-save back), and a dynamic zone's LED chosen in one source's Scene pane is switched on
// and shown for the other sources whose zone now follows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using norv::test::Pump;

constexpr UINT ID_FILE_SAVE_OVERLAY_SETTINGS = 33365;
constexpr UINT ID_TRACKER_LED = 32821;

class SourceMaintRoadTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
        if (frame_)
            norv::test::RunWatched("the main frame's close", [&] {
                frame_->SendMessage(WM_CLOSE);
                Pump();
                frame_.reset();
            });
        winApp_.SetPrompts(nullptr);
        MainExperimentList().Clear();
        MainExperimentList().m_rootFolder.clear();
        SetVantorApp(nullptr);
        core_.reset();
        if (box_) {
            g_pTrigBox = nullptr;
            box_.reset();
        }
        if (rig_) {
            rig::UninstallRig();
            rig_.reset();
        }
        ReleaseFrontPanelDeviceList();
        SetDeviceLibraryFolder("");
    }

    // The frame of the edition `letters`; with a rig text on that simulated rig and its trigger
    // box in the Cameras configuration, without one in the Files configuration.
    void MakeFrame(const char* letters, const char* rigText, int systemType, int leds)
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&appPrompts_);
        SetVantorApp(core_.get());
        winApp_.SetPrompts(&ui_);
        if (rigText) {
            std::string error;
            auto description = rig::ParseRigDescription(rigText, &error);
            ASSERT_TRUE(description) << error;
            rig_ = rig::Rig::Create(*description);
            ASSERT_TRUE(rig_);
            rig::InstallRig(rig_);
            ReleaseFrontPanelDeviceList();
            BuildFrontPanelDeviceList();
            SetDeviceLibraryFolder(NORV_FRONTPANEL_DIR);
            ASSERT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
            box_ = std::make_unique<QVX_TrigBox>();
            g_pTrigBox = box_.get();
            ASSERT_TRUE(box_->IdentifyBox());
            box_->m_systemType = systemType;
            if (leds > 0)
                box_->CreateLedTable(leds);
            box_->ReadBoxInfo();
            rig_->StartClock();
        } else {
            rig::UninstallRig();
        }
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1200, 800);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_EQ(TheVideoConfig().IsCameras(), rigText != nullptr);
    }

    // An experiment of this version with its master overlay, current in the main list.
    void MakeExperimentCurrent(const std::string& name)
    {
        QVX_ExperimentList& list = MainExperimentList();
        list.m_rootFolder = dir_.path().string() + "/";
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = name;
        QVX_Overlay master;
        master.SetId(0);
        master.SetName("Master");
        e->m_overlays.push_back(master);
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        list.SetCurrentOverlayIndex(0);
        ASSERT_NE(list.GetCurrentExperiment(), nullptr);
    }

    void Run(UINT id) { EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }

    static void ChooseText(ui::CPropertyGridItem* item, const std::string& text)
    {
        ASSERT_NE(item, nullptr);
        const int i = item->GetConstraints()->FindConstraint(text);
        ASSERT_GE(i, 0) << text;
        item->OnConstraintChosen(i);
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    ui::ScriptedPrompts ui_{"NorvPhoto"};
    RecordingPrompts appPrompts_;
    std::unique_ptr<CVantorApp> core_;
    std::shared_ptr<rig::Rig> rig_;
    std::unique_ptr<QVX_TrigBox> box_;
    std::unique_ptr<CMainFrame> frame_;
};

// "Save settings to the currently selected overlay" writes the overlay's store whatever holds the
// auto-save back; loading that store gives the saved values again.
TEST_F(SourceMaintRoadTest, save_settings_writes_the_current_overlays_store_also_during_a_pane_refresh)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame("BCL", rig::kThreeWavelengthRigText, 7, 3));
    ASSERT_NO_FATAL_FAILURE(MakeExperimentCurrent("Mice"));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(p && p->IsBehaviourView());
    {
        QVX_ProcessorLock lock(*p);
        p->SetBodyThreshold(77);
    }

    QVX_ExperimentList& list = MainExperimentList();
    list.SetRefreshingPanes(true);
    EXPECT_FALSE(frame_->SaveOverlaySettings()) << "the auto-save waits for the refresh";
    Run(ID_FILE_SAVE_OVERLAY_SETTINGS);
    list.SetRefreshingPanes(false);
    const std::filesystem::path store = dir_.path() / "Mice" / "Overlays" / "0" / "Mice.ktst";
    ASSERT_TRUE(std::filesystem::exists(store));

    {
        QVX_ProcessorLock lock(*p);
        p->SetBodyThreshold(5);
    }
    ASSERT_TRUE(frame_->LoadSettingsFile(store.string()));
    Pump();
    EXPECT_EQ(GetSourceProcessor(0)->GetBodyThreshold(), 77);
}

// The experiment edition playing files: two behaviour sources whose arenas hold the same dynamic
// zone. Choosing LED 3 for it in source
// 1's Scene pane gives source 2's zone LED 3 too; source 2 did not track LED 3, so it is switched
// on there, and source 2's Scene pane shows the zone following it (before, the pane found the LED
// inactive and dropped the association again).
TEST_F(SourceMaintRoadTest, a_zones_led_chosen_for_one_source_is_switched_on_and_shown_for_the_other)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame("BCI", nullptr, 0, 0));
    ASSERT_TRUE(GetSourceProcessor(0) && GetSourceProcessor(1));
    ASSERT_TRUE(IsBehaviorTrackingSource(0) && IsBehaviorTrackingSource(1));
    // The experiment edition tracks LEDs for a current experiment.
    ASSERT_NO_FATAL_FAILURE(MakeExperimentCurrent("Rats"));
    Run(ID_TRACKER_LED);
    Pump();
    ASSERT_EQ(GetTrackModeController()->GetMode(), 2);
    for (int i = 0; i < 2; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        {
            QVX_ProcessorLock lock(*p);
            p->ResetArena();
            p->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);
            p->SetLedActive(0, true);
            p->SetLedActive(2, i == 0);
        }
        ASSERT_EQ(AddDynamicZone(i, false, nullptr), 0);
    }
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(frame_->PresentPane(SourcePaneId(SourcePaneKind::Scene, i)), nullptr);
    Pump();
    CArenaZonesPropWnd* first = PaneWndAt(SceneWndTable, 0);
    CArenaZonesPropWnd* second = PaneWndAt(SceneWndTable, 1);
    ASSERT_TRUE(first && second);

    ChooseText(first->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowObjects)), "LED 3");
    Pump();
    auto* own = dynamic_cast<QVX_DynamicZOI*>(GetSourceProcessor(0)->GetZone(0));
    auto* other = dynamic_cast<QVX_DynamicZOI*>(GetSourceProcessor(1)->GetZone(0));
    ASSERT_TRUE(own && other);
    EXPECT_EQ(own->ledNumber, 2);
    EXPECT_EQ(other->ledNumber, 2);
    EXPECT_TRUE(GetSourceProcessor(1)->IsLedActive(2));
    ui::CPropertyGridItem* row = second->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowObjects));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetValue(), "LED 3");
}

}  // namespace
