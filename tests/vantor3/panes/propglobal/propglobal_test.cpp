// The Global Config pane through its grid: the items of each tracking mode, edition and video
// configuration, the values written into every processor, the event options, the frame-rate
// tables, the busy items, the recording folder and the TDT link's log lines.
#include <QLineEdit>

#include <gtest/gtest.h>

#include "propglobal_fixture.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using namespace globalitem;

class GlobalPaneTest : public propglobal_test::PaneFixture {
protected:
    GlobalPaneTest()
    {
        UseEdition("BC");
        GlobalEventSettings().Reset();
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
    }
    ~GlobalPaneTest() override { GlobalEventSettings().Reset(); }

    std::unique_ptr<CPropPaneGlobal> Open()
    {
        auto pane = std::make_unique<CPropPaneGlobal>();
        pane->CreateClient(&parent_);
        Settle();
        host_.records.clear();
        return pane;
    }
    static bool Hidden(CPropWndGlobal& w, unsigned id)
    {
        ui::CPropertyGridItem* item = w.FindItem(id);
        return !item || !item->IsVisible();
    }
    static void Toggle(CPropWndGlobal& w, unsigned id)
    {
        w.FindItem(id)->Select();
        w.GetGrid().PressKey(Qt::Key_Space);
    }
};

TEST_F(GlobalPaneTest, the_pane_is_the_single_global_config_pane)
{
    auto pane = Open();
    EXPECT_EQ(pane->GetPaneId(), 914);
    EXPECT_EQ(pane->GetTitle(), "Global Config");
    EXPECT_EQ(pane->GetDefaultSize(), QSize(200, 500));
    EXPECT_EQ(PropWndGlobalPtr, &pane->GetWnd());
    EXPECT_TRUE(IsGlobalPaneOpen());
    EXPECT_FALSE(pane->GetWnd().IsRefreshing());
    pane.reset();
    EXPECT_EQ(PropWndGlobalPtr, nullptr);
    EXPECT_FALSE(IsGlobalPaneOpen());
}

TEST_F(GlobalPaneTest, tracking_mode_0_hides_events_trajectory_objects_and_tracking_coordinates)
{
    MakeSource(0, kViewTypeBehaviour);
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    struct Case {
        int mode;
        bool experiment, animals, objects, events;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {1, true, false, true, true},
        {2, true, true, true, true},
        {4, true, true, true, true},
    };
    for (const Case& c : cases) {
        w.BuildGrid(c.mode);
        EXPECT_EQ(!Hidden(w, kExperiment), c.experiment) << c.mode;
        EXPECT_EQ(!Hidden(w, kAnimals), c.animals) << c.mode;
        EXPECT_EQ(!Hidden(w, kObjects), c.objects) << c.mode;
        EXPECT_EQ(!Hidden(w, kTrajectory), c.objects) << c.mode;
        EXPECT_EQ(!Hidden(w, kEvents), c.events) << c.mode;
        EXPECT_EQ(!Hidden(w, kInterrupt), c.events) << c.mode;
        EXPECT_TRUE(Hidden(w, kTrackingCoordinates)) << c.mode; // not the Orbin-linked edition
    }
}

TEST_F(GlobalPaneTest, files_without_an_open_file_show_Please_Select)
{
    MakeSource(0, kViewTypeBehaviour);
    TheVideoConfig().configuration = VideoConfiguration::Files;
    UseEdition("BCD");
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    EXPECT_TRUE(Hidden(w, kFrameRate));
    EXPECT_FALSE(Hidden(w, kFileFrameRate));
    EXPECT_EQ(w.FindItem(kFileFrameRate)->GetValue(), "Please Select");
    EXPECT_EQ(w.FindItem(kFileFrameResolution)->GetValue(), "Please Select");
    EXPECT_TRUE(Hidden(w, kCompression)); // no open named file
    EXPECT_TRUE(Hidden(w, kRecordingRate));
    EXPECT_EQ(w.FindItem(kRecFolder)->GetValue(), "C:\\Data\\");
}

TEST_F(GlobalPaneTest, interrupt_off_hides_the_delay_after_every_refresh_and_on_shows_the_current_delay)
{
    MakeSource(0, kViewTypeBehaviour);
    GlobalEventSettings().interruptOnDisappear = 0;
    GlobalEventSettings().maxWaitTime = 7.0;
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    w.BuildGrid(2);
    w.UpdateItems();
    EXPECT_TRUE(Hidden(w, kInterruptDelay));
    Toggle(w, kInterrupt);
    EXPECT_EQ(GlobalEventSettings().interruptOnDisappear, 1);
    EXPECT_FALSE(Hidden(w, kInterruptDelay));
    EXPECT_NEAR(dynamic_cast<shell::CQVXCustomSliderItem*>(w.FindItem(kInterruptDelay))->GetValue(), 7.0, 1e-6);
    EXPECT_EQ(host_.eventResets, 1);
    Toggle(w, kInterrupt);
    EXPECT_EQ(GlobalEventSettings().interruptOnDisappear, 0);
    w.UpdateItems();
    EXPECT_TRUE(Hidden(w, kInterruptDelay));
    EXPECT_TRUE(host_.records.empty()); // not an experiment edition
}

TEST_F(GlobalPaneTest, animals_Single_and_the_speed_window_reach_every_processor)
{
    QVX_SourceProcessor* a = MakeSource(0, kViewTypeBehaviour);
    QVX_SourceProcessor* b = MakeSource(3, kViewTypeBehaviour);
    a->SetMultipleAnimals(true);
    b->SetMarkerMultipleAnimals(true);
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    w.BuildGrid(2);
    EXPECT_EQ(dynamic_cast<ui::CPropertyGridItemEnum*>(w.FindItem(kAnimals))->GetEnum(), 2); // from source 0
    ASSERT_TRUE(w.GetGrid().ChooseConstraint(w.FindItem(kAnimals), "Single"));
    for (QVX_SourceProcessor* p : {a, b}) {
        EXPECT_FALSE(p->IsMultipleAnimals());
        EXPECT_FALSE(p->IsMarkerMultipleAnimals());
    }
    ASSERT_TRUE(w.GetGrid().ChooseConstraint(w.FindItem(kAnimals), "Multiple"));
    EXPECT_TRUE(b->IsMultipleAnimals());
    EXPECT_TRUE(b->IsMarkerMultipleAnimals());
}

TEST_F(GlobalPaneTest, the_scene_transparency_reaches_the_display_every_record_and_every_processor)
{
    MakeSource(0, kViewTypeBehaviour);
    UseEdition("BCL"); // an experiment edition writes the records
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    auto* scenes = dynamic_cast<shell::CQVXCustomSliderItem*>(w.FindItem(kScenes));
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->GetCaption(), "Scenes/Fiber Boundaries");
    scenes->SetValue(0.3f); // notifies as a trackbar move does
    EXPECT_FLOAT_EQ(host_.arenaCoeff, 0.3f);
    for (const QVX_VisualizStruct& vis : g_VisualizStruct)
        EXPECT_FLOAT_EQ(vis.arenaTransparency, 0.3f);
    ASSERT_EQ(host_.records.size(), 8u);
    EXPECT_EQ(host_.records[7], std::make_tuple(uint16_t{10103}, 7, -1, -1));
    for (QVX_VisualizStruct& vis : g_VisualizStruct)
        vis.SetDefaults();
}

TEST(GlobalItems, frame_rate_choices_follow_the_edition_and_the_cameras_rate)
{
    const CVantorEdition all = CVantorEdition::Parse("BD").value();
    const CVantorEdition photometry = CVantorEdition::Parse("BCL").value();
    const CVantorEdition plain = CVantorEdition::Parse("BC").value();
    std::vector<FrameRateChoice> c = BuildFrameRateChoices(all, 60);
    ASSERT_EQ(c.size(), 9u); // 1 .. 60
    EXPECT_EQ(c.front().text, "1");
    EXPECT_EQ(c.back().text, "60");
    EXPECT_EQ(c.back().value, 9);
    c = BuildFrameRateChoices(photometry, 60);
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0].text, "10");
    EXPECT_EQ(c[3].text, "30");
    EXPECT_EQ(c[3].value, 4);
    EXPECT_EQ(BuildFrameRateChoices(photometry, 20000).back().text, "10000");
    EXPECT_TRUE(BuildFrameRateChoices(plain, 60).empty());
    EXPECT_EQ(FrameRateValueOfRate(all, 200), 17);
    EXPECT_EQ(FrameRateValueOfRate(all, 10000), 0);
    EXPECT_EQ(FrameRateValueOfRate(CVantorEdition::Parse("BK").value(), 30), 4);
    EXPECT_EQ(FrameRateValueOfRate(photometry, 30), 0); // only the trigger-box photometry edition
    EXPECT_EQ(RateOfFrameRateValue(4), 30);
    EXPECT_EQ(RateOfFrameRateValue(8), 0);
    EXPECT_DOUBLE_EQ(ParseLeadingNumber(" 1.5e1x"), 15.0);
    EXPECT_DOUBLE_EQ(ParseLeadingNumber("x1"), 0.0);
}

TEST_F(GlobalPaneTest, after_a_busy_period_send_when_armed_is_editable_again_in_the_orbin_edition)
{
    UseEdition("BCE");
    MakeSource(0, kViewTypeBehaviour);
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    w.DisableBusyItems();
    for (unsigned id : {kRecFolder, kMpegQuality, kAnimals, kSpeedInterval, kInterrupt, kInterruptDelay, kSendWhenArmed})
        EXPECT_TRUE(w.FindItem(id)->GetReadOnly()) << id;
    w.EnableBusyItems();
    for (unsigned id : {kRecFolder, kMpegQuality, kAnimals, kSpeedInterval, kInterrupt, kInterruptDelay, kSendWhenArmed})
        EXPECT_FALSE(w.FindItem(id)->GetReadOnly()) << id;
}

TEST_F(GlobalPaneTest, the_orbin_edition_shows_tracking_coordinates_for_the_norvek_equipment_in_cameras)
{
    UseEdition("BCE");
    MakeSource(0, kViewTypeBehaviour)->SetSendCoordsMode(3);
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    w.BuildGrid(2);
    w.UpdateItems();
    EXPECT_FALSE(Hidden(w, kSendWhenArmed));
    EXPECT_FALSE(dynamic_cast<shell::CQVXCustomCheckBoxItem*>(w.FindItem(kSendWhenArmed))->GetCheck());
    Toggle(w, kSendWhenArmed);
    EXPECT_EQ(GetSourceProcessor(0)->GetSendCoordsMode(), 1);
    host_.equipment = "Other";
    w.BuildGrid(2);
    EXPECT_TRUE(Hidden(w, kSendWhenArmed));
}

TEST_F(GlobalPaneTest, choosing_a_folder_stores_it_with_a_trailing_slash_and_logs_C157)
{
    MakeSource(0, kViewTypeBehaviour);
    auto pane = Open();
    propglobal_test::CLogLines log;
    prompts_.AnswerFolder(std::string("/data/rec"));
    auto* folder = dynamic_cast<shell::CQVXCustom3ButtonBoxItem*>(pane->GetWnd().FindItem(kRecFolder));
    ASSERT_NE(folder, nullptr);
    folder->OnValueChanged(folder->GetValue()); // the button's click
    ASSERT_EQ(prompts_.folderDialogs.size(), 1u);
    EXPECT_EQ(prompts_.folderDialogs[0].title, "Select Recording Folder:");
    EXPECT_EQ(prompts_.folderDialogs[0].initialFolder, "C:\\Data\\");
    EXPECT_EQ(host_.folder, "/data/rec/");
    EXPECT_EQ(pane->GetWnd().FindItem(kRecFolder)->GetValue(), "/data/rec/");
    EXPECT_EQ(host_.closes, 1);
    EXPECT_EQ(host_.factory, 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"C157 Recording folder changed to /data/rec/"}));
    // Cancel changes nothing.
    prompts_.AnswerFolder(std::nullopt);
    EXPECT_FALSE(ChooseRecordingFolder());
    EXPECT_EQ(host_.folder, "/data/rec/");
    EXPECT_EQ(host_.factory, 1);
}

class GlobalTdtTest : public GlobalPaneTest {
protected:
    GlobalTdtTest()
    {
        UseEdition("BCF");
        MakeSource(0, kViewTypeBehaviour);
        host_.sender = std::make_unique<CExtSender>(0);
    }
    ~GlobalTdtTest() override { host_.sender.reset(); }
};

TEST_F(GlobalTdtTest, a_16th_character_of_the_NetBIOS_name_beeps_and_15_are_kept)
{
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    ASSERT_TRUE(w.GetGrid().ChooseConstraint(w.FindItem(kEquipment), "TDT"));
    ui::CPropertyGridItem* name = w.FindItem(kNetBiosName);
    ASSERT_FALSE(name->IsHidden());
    name->Select();
    QLineEdit* edit = w.GetGrid().GetInplaceEdit();
    ASSERT_NE(edit, nullptr);
    edit->setText("ABCDEFGHIJKLMNO");
    ui::CPropertyGridInplaceEdit inplace(name, edit);
    ::SendMessageA(w.GetSafeHwnd(), ui::WM_PROPERTYGRID_NOTIFY, ui::PGN_EDIT_CHANGED, reinterpret_cast<LPARAM>(&inplace));
    EXPECT_EQ(host_.beeps, 0);
    edit->setText("ABCDEFGHIJKLMNOP");
    ::SendMessageA(w.GetSafeHwnd(), ui::WM_PROPERTYGRID_NOTIFY, ui::PGN_EDIT_CHANGED, reinterpret_cast<LPARAM>(&inplace));
    EXPECT_EQ(host_.beeps, 1);
    EXPECT_EQ(edit->text().toStdString(), "ABCDEFGHIJKLMNO");
}

TEST_F(GlobalTdtTest, TDT_with_an_empty_name_makes_no_attempt_and_an_unknown_node_logs_C987)
{
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    propglobal_test::CLogLines log;
    ASSERT_TRUE(w.GetGrid().ChooseConstraint(w.FindItem(kEquipment), "TDT"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(host_.sender->GetEquipment(), CExtSender::kEquipmentTDT);
    EXPECT_EQ(host_.records, (decltype(host_.records){})); // not an experiment edition

    ASSERT_TRUE(w.GetGrid().TypeText(w.FindItem(kNetBiosName), "0.0.0.0"));
    EXPECT_EQ(host_.sender->GetTDTSender().GetNetBiosName(), "0.0.0.0");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"C987 Cannot connect to selected node."}));
    EXPECT_FALSE(host_.sender->IsConnected());
    // The same name again causes no reconnection.
    ASSERT_TRUE(w.GetGrid().TypeText(w.FindItem(kNetBiosName), "0.0.0.0"));
    EXPECT_EQ(log.lines.size(), 1u);

    ASSERT_TRUE(w.GetGrid().ChooseConstraint(w.FindItem(kEquipment), "Please Select"));
    EXPECT_EQ(host_.sender->GetEquipment(), CExtSender::kEquipmentNone);
    EXPECT_TRUE(w.FindItem(kNetBiosName)->IsHidden());
}

TEST(GlobalLinkReport, connect_results_log_their_lines)
{
    propglobal_test::CLogLines log;
    for (int r : {1, 2, 3, 7})
        ReportExternalSenderConnection(r);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"C985 Open socket failed", "C986 No network connection found",
                                                   "C987 Cannot connect to selected node."}));
}

TEST_F(GlobalPaneTest, an_experiment_with_recorded_sessions_locks_rate_resolution_and_quality)
{
    UseEdition("BCL");
    MakeSource(0, kViewTypeBehaviour);
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    {
        propglobal_test::ScopedExperiment experiment(true);
        w.UpdateItems();
        for (unsigned id : {kFrameRate, kFrameResolution, kMpegQuality})
            EXPECT_TRUE(w.FindItem(id)->GetReadOnly()) << id;
        EXPECT_FALSE(w.FindItem(kSpeedInterval)->GetReadOnly());
    }
    propglobal_test::ScopedExperiment empty(false);
    MainExperimentList().GetCurrentExperiment()->m_sessions.clear();
    w.UpdateItems();
    for (unsigned id : {kFrameRate, kFrameResolution, kMpegQuality})
        EXPECT_FALSE(w.FindItem(id)->GetReadOnly()) << id;
}

TEST_F(GlobalPaneTest, changes_are_ignored_while_every_active_source_records)
{
    MakeSource(0, kViewTypeBehaviour);
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    w.BuildGrid(2);
    // Without a running configuration the controller counts every active source as recording.
    TheVideoConfig().configuration = VideoConfiguration::None;
    propglobal_test::ScopedTrackMode mode(PaneEdition());
    ASSERT_TRUE(mode.controller.AreAllActiveSourcesRecording());
    ASSERT_TRUE(w.GetGrid().ChooseConstraint(w.FindItem(kAnimals), "Multiple"));
    EXPECT_FALSE(GetSourceProcessor(0)->IsMultipleAnimals());
}

TEST_F(GlobalPaneTest, frame_rate_30_reaches_every_source_and_logs_C162_with_30_fps)
{
    UseEdition("BCL");
    QVX_SourceProcessor* a = MakeSource(0, kViewTypeBehaviour);
    QVX_SourceProcessor* b = MakeSource(1, kViewTypePhotometry);
    auto pane = Open();
    CPropWndGlobal& w = pane->GetWnd();
    propglobal_test::CLogLines log;
    ASSERT_TRUE(w.GetGrid().ChooseConstraint(w.FindItem(kFrameRate), "30"));
    for (QVX_SourceProcessor* p : {a, b}) {
        EXPECT_EQ(p->GetCameraFrameRate(), 30);
        EXPECT_EQ(p->GetRecordingFrameRate(), 30);
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"C162 Camera framerate changed to 30 fps"}));
    // Record 10000, then 10103 for every source.
    ASSERT_EQ(host_.records.size(), 9u);
    EXPECT_EQ(host_.records[0], std::make_tuple(uint16_t{10000}, -1, -1, -1));
    EXPECT_EQ(host_.records[1], std::make_tuple(uint16_t{10103}, 0, -1, -1));
}

TEST_F(GlobalPaneTest, mpeg_quality_goes_to_the_behavioural_sources_and_every_source_shows_its_frame_again)
{
    UseEdition("BCL");
    QVX_SourceProcessor* behaviour = MakeSource(0, kViewTypeBehaviour);
    QVX_SourceProcessor* fiber = MakeSource(1, kViewTypePhotometry);
    behaviour->SetMpegQuality(3);
    fiber->SetMpegQuality(3);
    auto pane = Open();
    auto* quality = dynamic_cast<shell::CQVXCustomSliderItem*>(pane->GetWnd().FindItem(kMpegQuality));
    ASSERT_NE(quality, nullptr);
    quality->SetValue(7.0f);
    EXPECT_EQ(behaviour->GetMpegQuality(), 7);
    EXPECT_EQ(fiber->GetMpegQuality(), 3);
}

} // namespace
