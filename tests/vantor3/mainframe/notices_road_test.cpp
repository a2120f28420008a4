// The notices the main frame gets from its processors and from the recording server, through the
// real main frame on the simulated three-wavelength rig: the whole-body tracker's background
// taken with the Tracking pane's button turns the pane "Ready" and writes the image beside the
// current overlay's store; the server's time zero reaches every camera source.
#include <QApplication>
#include <QSlider>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/rig/rig.h"
#include "platform/win/window.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"

namespace {

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kWholeBodyTracking = 32820;

class NoticesRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        MainExperimentList().m_rootFolder.clear();
        RigFrameTest::TearDown();
    }

    // The three-wavelength edition on its paced rig, then the experiment "Mouse A" made current
    // in the experiments root below the test's folder, its master overlay (0) current.
    void Start()
    {
        UseEdition("BCL");
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 900));
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        root_ = dir_.path() / "experiments";
        fs::create_directories(OverlayFolder());
        QVX_ExperimentList& list = MainExperimentList();
        list.m_rootFolder = root_.string() + "/";
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Mouse A";
        QVX_Overlay master;
        master.SetId(0);
        e->m_overlays.push_back(master);
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(static_cast<int>(list.m_experiments.size()) - 1);
        list.SetCurrentOverlayIndex(0);
        ASSERT_TRUE(SourcesProcessed(1, 3)) << "the behaviour camera delivers frames";
    }

    fs::path OverlayFolder() const { return root_ / "Mouse A" / "Overlays" / "0"; }

    bool Command(UINT id) { return frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    // The Tracking pane of a view, opened from its menu command as the user opens it.
    CPropWndTracker* OpenTrackingPane(int view)
    {
        if (!PaneWndAt(PropWndTrackerTable, view))
            Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Tracking, view)));
        WaitUntil([&] { return PaneWndAt(PropWndTrackerTable, view) != nullptr; }, 10);
        return PaneWndAt(PropWndTrackerTable, view);
    }

    // Clicks button `button` of a row's in-place buttons, the row selected first as a click on
    // it selects it.
    static bool ClickRowButton(CPropWndTracker& w, shell::CQVXCustom3ButtonBoxItem* row, int button)
    {
        for (ui::CPropertyGridItem* i = row->GetParentItem(); i != nullptr; i = i->GetParentItem())
            i->Expand();
        row->Select();
        for (int k = 0; k < 3; ++k) {
            QApplication::processEvents();
            w.GetGrid().RefreshRows();
            w.GetGrid().RedrawNow();
        }
        shell::CQVXInplaceButton* b = row->GetButton(button);
        return b != nullptr && b->IsEnabled() && b->Click();
    }

    fs::path root_;
};

// "Take" in the Tracking pane's background row: the next frame becomes the tracker's
// background, the row reads "Ready" with Show and Delete enabled, "Use Background" can be
// ticked, and the image is written beside the current overlay's store, so that it is there
// after a restart without a whole save.
TEST_F(NoticesRoadTest, background_taken_in_the_tracking_pane_makes_it_ready_and_is_written_beside_the_overlay)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The tracker command toggles: whole-body tracking on, unless the overlay already chose it.
    if (GetTrackModeController()->GetMode() != 1) {
        ASSERT_TRUE(Command(kWholeBodyTracking));
    }
    Pump();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    CPropWndTracker* w = OpenTrackingPane(0);
    ASSERT_NE(w, nullptr);
    using namespace trk;
    auto* row = w->ItemAs<shell::CQVXCustom3ButtonBoxItem>(kGroupBody, 0, kBackgroundImage);
    auto* use = w->ItemAs<shell::CQVXCustomCheckBoxItem>(kGroupBody, 0, kUseBackground);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(use, nullptr);
    ASSERT_FALSE(p->IsTrackerSetUp());
    EXPECT_NE(row->GetValue(), "Ready");
    EXPECT_TRUE(use->GetReadOnly()) << "no background to use yet";

    ASSERT_TRUE(ClickRowButton(*w, row, 1));
    const fs::path image = OverlayFolder() / "Mouse A1.ktbg";
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return row->GetValue() == "Ready";
    })) << "the pane never showed the image ready";
    EXPECT_TRUE(p->IsTrackerSetUp());
    EXPECT_TRUE(row->GetButton(2)->IsEnabled());
    EXPECT_TRUE(row->GetButton(3)->IsEnabled());
    EXPECT_FALSE(use->GetReadOnly());
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return fs::exists(image);
    })) << "no image beside the overlay's store";
    const std::size_t pixels = static_cast<std::size_t>(p->GetFrameWidth()) * p->GetFrameHeight() * 4;
    EXPECT_EQ(fs::file_size(image), 8 + pixels);
    EXPECT_FALSE(fs::exists(OverlayFolder() / "Mouse A2.ktbg")) << "only the behaviour view has a tracker image";
}

// The server's time zero (kind 0x3D: 32 low bits, then bits 32-39 in the low byte of the next
// word) reaches every camera source's processor, the first one keeps it for the process, and
// the second form of the notice reports that value.
TEST_F(NoticesRoadTest, server_time_zero_reaches_every_camera_source_and_its_variant_reports_it)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::uint8_t zero[8] = {0x10, 0x20, 0x30, 0x40, 0x5A, 0xEE, 0x01, 0x00};
    COPYDATASTRUCT cds{0x3D, sizeof zero, const_cast<std::uint8_t*>(zero)};
    frame_->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    constexpr std::uint64_t kZero = 0x5A40302010ull;
    int cameras = 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!TheVideoConfig().cameraOn[static_cast<std::size_t>(i)])
            continue;
        ++cameras;
        ASSERT_NE(GetSourceProcessor(i), nullptr) << i;
        EXPECT_EQ(GetSourceProcessor(i)->GetRecordingTimeZero(), kZero) << i;
    }
    EXPECT_EQ(cameras, 4);
    EXPECT_TRUE(QVX_SourceProcessor::IsTimeZeroReceived());
    EXPECT_EQ(QVX_SourceProcessor::GetProcessRecordingTimeZero(), kZero);

    NorvLog& log = TheNorvLog();
    frame_->SendMessage(WM_USER + 15);
    const int last = log.m_lastIndex.load();
    EXPECT_EQ(log.GetEntryCode(last), "C187");
    EXPECT_EQ(log.GetEntryMessage(last), "Recording time zero " + std::to_string(kZero) + " received from Halvorin Server");
}

// Restore Factory Settings and Start/Stop Conditions wait for the end of an LED test and of
// the fiber-window positioning: a factory reset meanwhile would leave the test's cameras and
// LED as the test set them, and the conditions would be edited mid-test.
TEST_F(NoticesRoadTest, restore_factory_and_the_conditions_wait_for_the_end_of_a_test_mode)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(SourcesProcessed(4, 3)) << "every camera delivers frames";
    constexpr UINT kRestoreFactory = 32776, kConditions = 33278, kTest465 = 33493, kPositioning = 33505;
    auto enabled = [&](UINT id) {
        ui::CCmdUI cmd(id);
        EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Update, &cmd));
        return cmd.enabled.value_or(true);
    };
    ASSERT_TRUE(enabled(kRestoreFactory));
    CTrackModeController* tm = GetTrackModeController();
    ASSERT_TRUE(enabled(kConditions)) << tm->IsAnyLiveSourceFileOpen() << frame_->GetRecordingState().armed
                                      << tm->AllActiveSourcesHaveReasonableObjects() << tm->IsClockLost()
                                      << tm->IsVideoLost() << frame_->GetVideoState().camerasInitialising
                                      << frame_->IsAnySourceCountingDown();
    for (UINT mode : {kTest465, kPositioning}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(Command(mode));
        Pump();
        ASSERT_TRUE(frame_->IsLedTestModeOn() || frame_->IsFiberWindowPositioningOn());
        EXPECT_FALSE(enabled(kRestoreFactory));
        EXPECT_FALSE(enabled(kConditions));
        ASSERT_TRUE(Command(mode));  // the same command ends it
        Pump();
        ASSERT_FALSE(frame_->IsLedTestModeOn() || frame_->IsFiberWindowPositioningOn());
        EXPECT_TRUE(enabled(kRestoreFactory));
        EXPECT_TRUE(enabled(kConditions));
    }
}

// A behaviour recording's data files closed (recorder code 10): once no behaviour source writes
// a data file any more, the group track view shows the current experiment's groups again, with
// the session just recorded among them, in cells of source 0's frame.
TEST_F(NoticesRoadTest, data_files_closed_after_a_behaviour_recording_rebuild_the_group_track_view)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    frame_->SetRecordingFolder(root_.string() + "/");
    PaneHost().ShowGroupTrackView();
    ASSERT_TRUE(WaitUntil([] { return IsGroupTrackPaneOpen(); }));
    ASSERT_TRUE(SourcesProcessed(4, 3)) << "every camera delivers frames";
    if (GetTrackModeController()->GetMode() != 1) {
        ASSERT_TRUE(Command(kWholeBodyTracking));
    }
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1);
    QVX_ExperimentList& list = MainExperimentList();
    ASSERT_TRUE(list.m_groups.empty());
    constexpr UINT kRecord = 32813, kStop = 32815;
    ASSERT_TRUE(Command(kRecord));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(WaitUntil([&] { return p->IsRecordStarted(); }));
    const int from = p->GetFramesProcessed();
    ASSERT_TRUE(WaitUntil([&] { return p->GetFramesProcessed() > from + 15; }));
    ASSERT_TRUE(Command(kStop));
    ASSERT_TRUE(WaitUntil([] {
        CTrackModeController* tm = GetTrackModeController();
        return tm && !tm->IsAnyActiveSourceRecording();
    }));
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return !list.m_groups.empty();
    })) << "the group track view was not rebuilt";
    const QVX_Experiment* e = list.GetCurrentExperiment();
    ASSERT_NE(e, nullptr);
    ASSERT_FALSE(e->m_sessions.empty());
    ASSERT_EQ(list.m_groups.size(), 1u);
    EXPECT_EQ(list.m_groups[0]->m_sessions, (std::vector<int>{0})) << "the behaviour session just recorded";
    // The cells take source 0's frame: its size, and its buffer of four bytes a pixel.
    CGroupTrackView* view = GetGroupTrackView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCellWidth(), p->GetFrameWidth());
    EXPECT_EQ(view->GetCellHeight(), p->GetFrameHeight());
    EXPECT_EQ(view->GetCellBufferSize(), p->GetFrameWidth() * p->GetFrameHeight() * 4);
}

}  // namespace
