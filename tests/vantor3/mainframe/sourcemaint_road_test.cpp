// Keeping sources, panes and the current overlay in line, through the real main frame: Save
// Settings with an experiment writes the current overlay's store (also while a pane refresh holds
// the auto-save back), and a dynamic zone's LED chosen in one source's Scene pane is switched on
// and shown for the other sources whose zone now follows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/prompts.h"
#include "rig_frame_fixture.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/shell/customslideritems.h"
#include "platform/ui/propgrid.h"

namespace {

using norv::test::Pump;

constexpr UINT ID_FILE_SAVE_OVERLAY_SETTINGS = 33365;
constexpr UINT ID_TRACKER_LED = 32821;

class SourceMaintRoadTest : public norv::test::RigFrameTest {
protected:
    void SetUp() override
    {
        RigFrameTest::SetUp();
        winApp_.SetPrompts(&ui_);
    }
    void TearDown() override
    {
        RigFrameTest::TearDown();
        MainExperimentList().m_rootFolder.clear();
        winApp_.SetPrompts(nullptr);
    }

    // The current experiment with its master overlay, below the test's folder.
    void MakeExperimentCurrent(const char* name)
    {
        MainExperimentList().m_rootFolder = dir_.path().string() + "/";
        AddCurrentExperiment(name);
        QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
        ASSERT_NE(e, nullptr);
        QVX_Overlay master;
        master.SetId(0);
        master.SetName("Master");
        e->m_overlays.push_back(master);
        MainExperimentList().SetCurrentOverlayIndex(0);
    }

    void Run(UINT id) { EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }

    static void ChooseText(ui::CPropertyGridItem* item, const std::string& text)
    {
        ASSERT_NE(item, nullptr);
        const int i = item->GetConstraints()->FindConstraint(text);
        ASSERT_GE(i, 0) << text;
        item->OnConstraintChosen(i);
    }

    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

// "Save settings to the currently selected overlay" writes the overlay's store whatever holds the
// auto-save back; loading that store gives the saved values again.
TEST_F(SourceMaintRoadTest, save_settings_writes_the_current_overlays_store_also_during_a_pane_refresh)
{
    UseEdition("BCL");
    ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_TRUE(TheVideoConfig().IsCameras());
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
    UseEdition("BCI");
    rig::UninstallRig();
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_TRUE(TheVideoConfig().IsFiles());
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

    // The video of both sources draws the zone round its new LED: their arena layers are
    // composed again.
    const unsigned before[] = {GetSourceProcessor(0)->GetArenaGeneration(), GetSourceProcessor(1)->GetArenaGeneration()};
    ChooseText(first->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowObjects)), "LED 3");
    Pump();
    EXPECT_GT(GetSourceProcessor(0)->GetArenaGeneration(), before[0]);
    EXPECT_GT(GetSourceProcessor(1)->GetArenaGeneration(), before[1]);
    auto* own = dynamic_cast<QVX_DynamicZOI*>(GetSourceProcessor(0)->GetZone(0));
    auto* other = dynamic_cast<QVX_DynamicZOI*>(GetSourceProcessor(1)->GetZone(0));
    ASSERT_TRUE(own && other);
    EXPECT_EQ(own->ledNumber, 2);
    EXPECT_EQ(other->ledNumber, 2);
    EXPECT_TRUE(GetSourceProcessor(1)->IsLedActive(2));
    ui::CPropertyGridItem* row = second->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowObjects));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetValue(), "LED 3");

    // A new radius: the zone's circle has it and the video is drawn again.
    auto* radius = dynamic_cast<shell::CQVXCustomSliderItem*>(first->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowRadius)));
    ASSERT_NE(radius, nullptr);
    const unsigned generation = GetSourceProcessor(0)->GetArenaGeneration();
    radius->SetValue(37.0f);
    radius->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(radius));
    Pump();
    {
        QVX_ProcessorLock lock(*GetSourceProcessor(0));
        ASSERT_NE(own->GetShape(0), nullptr);
        EXPECT_NEAR(own->GetShape(0)->halfWidth, 37.0f, 0.5f);
    }
    EXPECT_GT(GetSourceProcessor(0)->GetArenaGeneration(), generation);
}

}  // namespace
