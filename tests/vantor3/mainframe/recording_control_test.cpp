// The main frame's recording control on the simulated three-wavelength rig and a real X display:
// the delayed start counted down by timer 105, the stop after a duration, the start and stop at
// the trigger box's input line, the watchdogs of timer 100 that stop a recording when a camera
// or the clock is lost, the status panes during a recording, and the Cameras/Files combo that
// stays disabled while the sources record.
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kRecord = 32813, kStop = 32815, kArm = 32812;

class FrameRecordingControlTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
        if (frame_) {
            norv::test::RunWatched("the main frame's close", [&] {
                frame_->SendMessage(WM_CLOSE);
                Pump();
                frame_.reset();
            });
        }
        FrameRecordOwners().SetConditions(StartStopConditions{});
        GlobalEventLists().DeleteAllInputEvents();
        MainExperimentList().Clear();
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

    // The three-wavelength edition on the paced rig with its trigger box, in Cameras, with an
    // experiment current and the recording folder in the test's folder.
    void MakeRigFrame()
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCL").value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        std::string error;
        auto description = rig::ParseRigDescription(rig::kThreeWavelengthRigText, &error);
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
        box_->m_systemType = 7;
        box_->CreateLedTable(3);
        box_->ReadBoxInfo();
        rig_->StartClock();

        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1400, 800);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Mouse A";
        MainExperimentList().m_experiments.push_back(std::move(e));
        MainExperimentList().SetCurrentExperimentIndex(0);
        std::filesystem::create_directories(dir_.path() / "rec" / "Mouse A");
        frame_->SetRecordingFolder((dir_.path() / "rec").string() + "/");
        ASSERT_TRUE(WaitUntil([] {
            for (int i = 0; i < 4; ++i)
                if (GetSourceProcessor(i)->GetFramesProcessed() < 3)
                    return false;
            return true;
        })) << "the cameras deliver frames";
    }

    void SetConditions(int startMode, int startSeconds, int stopMode, int stopSeconds, int startInput = -1,
                       int stopInput = -1)
    {
        StartStopConditions c;
        c.startMode = startMode;
        c.startHours = c.startMinutes = 0;
        c.startSeconds = startSeconds;
        c.stopMode = stopMode;
        c.stopHours = c.stopMinutes = 0;
        c.stopSeconds = stopSeconds;
        c.startInput = startInput;
        c.stopInput = stopInput;
        FrameRecordOwners().SetConditions(c);
    }

    void Tick(UINT_PTR timer)
    {
        frame_->SendMessage(WM_TIMER, timer);
        Pump();
    }

    std::string Pane(UINT id) const { return frame_->GetStatusBar()->GetPaneText(id); }

    static bool AllRecording()
    {
        for (int i = 0; i < 4; ++i)
            if (!GetSourceProcessor(i)->IsRecordStarted())
                return false;
        return true;
    }

    static bool NoneRecording()
    {
        CTrackModeController* tm = GetTrackModeController();
        return tm && !tm->IsAnyActiveSourceRecording();
    }

    bool Shown(const std::string& start) const
    {
        for (const auto& s : prompts_.shown)
            if (s.text.rfind(start, 0) == 0)
                return true;
        return false;
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::shared_ptr<rig::Rig> rig_;
    std::unique_ptr<QVX_TrigBox> box_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FrameRecordingControlTest, delayed_start_counts_down_and_begins_on_the_sixth_tick_of_timer_105)
{
    MakeRigFrame();
    SetConditions(1, 5, 0, 0);
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(frame_->IsStartCountdownRunning()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    EXPECT_FALSE(GetSourceProcessor(0)->IsRecordStarted());
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(GetSourceProcessor(i)->IsCountdownShown()) << i;
        EXPECT_EQ(GetSourceProcessor(i)->GetCountdownValue(), 5) << i;
    }
    for (int shown = 4; shown >= 0; --shown) {
        Tick(105);
        EXPECT_EQ(GetSourceProcessor(1)->GetCountdownValue(), shown);
        EXPECT_FALSE(GetSourceProcessor(0)->IsRecordStarted()) << "started early, showing " << shown;
        Tick(100);
        EXPECT_EQ(Pane(50149), "Recording starts in " + FormatDuration(shown, 0));
    }
    Tick(105);
    EXPECT_FALSE(frame_->IsStartCountdownRunning());
    EXPECT_FALSE(GetSourceProcessor(0)->IsCountdownShown());
    EXPECT_TRUE(AllRecording()) << "the sixth tick begins the recording";
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(WaitUntil(NoneRecording));
}

} // namespace
