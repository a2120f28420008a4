// The definition panes after a settings load, the factory defaults and the experiment changes,
// through the real main frame: the open panes are rebuilt from the loaded values, an edit after
// a load changes the element the row shows, the cameras keep delivering in the 3D trigger-box
// edition, and the rows are read-only while the sources record.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/panes/propbase/panehost.h"
#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include <atomic>
#include <chrono>
#include <thread>
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/core/packedid.h"
#include "platform/ui/cmdui.h"
#include "platform/ui/propgrid.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

// The trigger-box photometry edition with 3D features over three paced chessboard cameras.
class Frame3DPanesTest : public norv::test::RigFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::SetUp());
        UseEdition("BCGK");
        ASSERT_NO_FATAL_FAILURE(InstallRig(norv::test::ChessboardRigText(3), 6));
    }

    void MakeFrame()
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::MakeFrame());
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        ASSERT_TRUE(Delivering(3));
    }

    // Every camera source processes `more` frames beyond what it has processed so far.
    static bool Delivering(int more)
    {
        int from[3];
        for (int i = 0; i < 3; ++i)
            from[i] = GetSourceProcessor(i) ? GetSourceProcessor(i)->GetFramesProcessed() : 0;
        return WaitUntil(
            [&] {
                for (int i = 0; i < 3; ++i)
                    if (!GetSourceProcessor(i) || GetSourceProcessor(i)->GetFramesProcessed() < from[i] + more)
                        return false;
                return true;
            },
            30);
    }

};

TEST_F(Frame3DPanesTest, cameras_keep_delivering_after_a_settings_load_with_the_panes_open)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    for (int id : {901, 905, 909, 911, 1020, 915, 1015, 1016, 914, 33242})
        ASSERT_NE(frame_->PresentPane(id), nullptr) << id;
    Pump();
    ASSERT_TRUE(Delivering(3)) << "with the panes open";
    const std::filesystem::path file = dir_ / "rig.ktst";
    ASSERT_TRUE(frame_->SaveSettingsToFile(file.string()));
    ASSERT_TRUE(frame_->LoadSettingsFile(file.string()));
    Pump();
    EXPECT_TRUE(Delivering(5)) << "after the load";
    frame_->LoadFactoryDefaults(true);
    Pump();
    EXPECT_TRUE(Delivering(5)) << "after the factory defaults";
}

// The file edition without a rig: the definition panes of source 0 over the demo sources.
class FramePanesTest : public norv::test::RigFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::SetUp());
        UseEdition("BCF");
        rig::UninstallRig();
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
        ASSERT_NE(GetSourceProcessor(0), nullptr);
    }

    std::string SettingsPath() const
    {
        const CVantorEdition& e = core_->GetEdition();
        return (dir_ / (e.IsPhotometrySystem() || e.HasEditionFlagIOnly() ? "s.ktst" : "s.txt")).string();
    }

    // Types `text` into a row as the user does: the value, then the grid's change notice.
    static void Type(ui::CPropertyGridItem* item, const std::string& text)
    {
        ASSERT_NE(item, nullptr);
        item->SetValue(text);
        item->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(item));
    }

};

TEST_F(FramePanesTest, an_edit_after_a_load_changes_the_element_the_row_shows)
{
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    // The file holds one event and one sequence.
    {
        QVX_ProcessorLock hold(*p);
        p->ResetArena();
        p->AddArenaRectangle(320, 240, 300, 200, 0, 3);
        p->AddStaticZone();
        p->AddZoneCircle(0, 100, 100, 20, 20, 0, 3);
        p->AddEvent();
        p->SetEventName(0, "kept");
        p->AddZoneSequence()->name = "kept sequence";
        p->AddSequenceZone(0);
        p->SetSequenceZone(0, 0, 0);
    }
    const std::string file = SettingsPath();
    ASSERT_TRUE(frame_->SaveSettingsToFile(file));
    // Three of each on show when the file is loaded again.
    {
        QVX_ProcessorLock hold(*p);
        for (int i = 1; i < 3; ++i) {
            p->AddEvent();
            p->SetEventName(i, "later " + std::to_string(i));
            p->AddZoneSequence()->name = "later sequence " + std::to_string(i);
            p->AddSequenceZone(i);
            p->SetSequenceZone(i, 0, 0);
        }
    }
    for (int id : {909, 911})
        ASSERT_NE(frame_->PresentPane(id), nullptr) << id;
    Pump();
    CTrackEventsPropWnd* events = PaneWndAt(TrackEventsWndTable, 0);
    CZoneSeqPropWnd* sequences = PaneWndAt(ZoneSeqWndTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(events));
    ASSERT_TRUE(IsPaneWndOpen(sequences));
    ASSERT_NE(events->FindItem(MakePackedId16x16(2, defevents::kName)), nullptr);
    ASSERT_NE(sequences->FindItem(ZoneSeqItemId(2, 0, kSeqRowName)), nullptr);

    ASSERT_TRUE(frame_->LoadSettingsFile(file));
    Pump();
    {
        QVX_ProcessorLock hold(*p);
        ASSERT_EQ(p->GetEventCount(), 1);
        ASSERT_EQ(p->GetSequenceCount(), 1);
    }
    // The rows of the elements the load removed are gone; the rows left name the loaded ones.
    EXPECT_EQ(events->FindItem(MakePackedId16x16(2, defevents::kName)), nullptr);
    EXPECT_EQ(sequences->FindItem(ZoneSeqItemId(2, 0, kSeqRowName)), nullptr);
    Type(events->FindItem(MakePackedId16x16(0, defevents::kName)), "renamed");
    Type(sequences->FindItem(ZoneSeqItemId(0, 0, kSeqRowName)), "renamed sequence");
    QVX_ProcessorLock hold(*p);
    EXPECT_EQ(p->GetEvent(0)->name, "renamed");
    EXPECT_EQ(p->GetSequence(0)->name, "renamed sequence");
}

TEST_F(FramePanesTest, definition_rows_are_read_only_while_armed_also_after_a_load)
{
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        QVX_ProcessorLock hold(*p);
        p->ResetArena();
        p->AddArenaRectangle(320, 240, 300, 200, 0, 3);
        p->AddStaticZone();
        p->AddZoneCircle(0, 100, 100, 20, 20, 0, 3);
        p->AddEvent();
        p->AddZoneSequence();
        p->AddSequenceZone(0);
        p->SetSequenceZone(0, 0, 0);
        p->SetRetrackMode(true);  // a file source's settings are edited only while it retracks
    }
    ASSERT_TRUE(frame_->OnCmdMsg(32820, ui::CmdCode::Execute, nullptr));  // whole-body tracking: sequences editable
    for (int id : {909, 911})
        ASSERT_NE(frame_->PresentPane(id), nullptr) << id;
    Pump();
    CTrackEventsPropWnd* events = PaneWndAt(TrackEventsWndTable, 0);
    CZoneSeqPropWnd* sequences = PaneWndAt(ZoneSeqWndTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(events) && IsPaneWndOpen(sequences));
    auto readOnly = [&] {
        ui::CPropertyGridItem* name = events->FindItem(MakePackedId16x16(0, defevents::kName));
        ui::CPropertyGridItem* seq = sequences->FindItem(ZoneSeqItemId(0, 0, kSeqRowName));
        EXPECT_NE(name, nullptr);
        EXPECT_NE(seq, nullptr);
        return name && seq && name->GetReadOnly() && seq->GetReadOnly();
    };
    ASSERT_FALSE(readOnly());
    const std::string file = SettingsPath();
    ASSERT_TRUE(frame_->SaveSettingsToFile(file));
    CTrackModeController* run = GetTrackModeController();
    ASSERT_NE(run, nullptr);
    run->SetArmed(true);
    frame_->DisablePropertyPanes();
    EXPECT_TRUE(readOnly()) << "armed";
    // A load while armed rebuilds the rows; they stay locked.
    ASSERT_TRUE(frame_->LoadSettingsFile(file));
    EXPECT_TRUE(readOnly()) << "rebuilt while armed";
    run->SetArmed(false);
    frame_->EnablePropertyPanes();
    EXPECT_FALSE(readOnly()) << "disarmed";
}

// Stop then Run in the analysis pane: the stopped worker still reads the groups until its next
// session, so the next start waits for it and handles its end notice first (the notice arriving
// later would end the new job's run flags).
TEST_F(FramePanesTest, the_next_analysis_start_waits_for_the_stopped_worker_and_its_end_notice)
{
    struct Worker {
        HWND frame;
        std::atomic<bool> done{false};
    } worker{frame_->GetSafeHwnd()};
    auto body = [](LPVOID p) -> DWORD {
        auto* w = static_cast<Worker*>(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the session it was reading
        w->done = true;
        PostMessageA(w->frame, CMainFrame::WM_EXPORT_PROGRESS, 1, 0);  // the job's end
        return 0;
    };
    MainFrameExperState& s = frame_->GetExperState();
    MainFrameExperState::Thread& slot = s.threads[static_cast<std::size_t>(ExperJob::ParameterTable)];
    ASSERT_EQ(slot.handle, nullptr);
    DWORD id = 0;
    slot.handle = CreateThread(nullptr, 0, body, &worker, 0, &id);
    ASSERT_NE(slot.handle, nullptr);
    QVX_ExperimentList& list = MainExperimentList();
    list.SetParameterJobRunning(true);

    PaneHost().WaitForAnalysisWorker();
    EXPECT_TRUE(worker.done.load());
    EXPECT_EQ(slot.handle, nullptr);
    EXPECT_FALSE(list.IsParameterJobRunning()) << "the old job's end was handled before the next start";
    PaneHost().WaitForAnalysisWorker();  // none runs: returns at once
}

// The window is not frozen while Run waits for a stopped worker: the UI thread goes on serving
// its events (here a timer the worker waits for) until the worker has ended. The window's first
// paints are done before (on a busy machine they may take many seconds, and the timer waits
// behind them); the worker's own limit only ends a wait that would never end.
TEST_F(FramePanesTest, waiting_for_the_stopped_analysis_worker_keeps_the_window_serving_its_events)
{
    ASSERT_NO_FATAL_FAILURE(WaitForSettledLayout());
    struct Worker {
        std::atomic<bool> served{false};
        std::atomic<bool> sawServed{false};
    } worker;
    auto body = [](LPVOID p) -> DWORD {
        auto* w = static_cast<Worker*>(p);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!w->served.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        w->sawServed = w->served.load();
        return 0;
    };
    MainFrameExperState::Thread& slot =
        frame_->GetExperState().threads[static_cast<std::size_t>(ExperJob::ParameterTable)];
    ASSERT_EQ(slot.handle, nullptr);
    DWORD id = 0;
    slot.handle = CreateThread(nullptr, 0, body, &worker, 0, &id);
    ASSERT_NE(slot.handle, nullptr);
    QTimer::singleShot(0, [&worker] { worker.served = true; });
    PaneHost().WaitForAnalysisWorker();
    EXPECT_TRUE(worker.sawServed.load()) << "the timer ran while the UI thread waited";
    EXPECT_EQ(slot.handle, nullptr);
}

// The session-update worker reads the targets it was started with: the UI thread making the
// targets again (a source gone or its processor made anew) does not free them under it.
TEST_F(FramePanesTest, a_jobs_session_targets_outlive_the_frames_next_targets)
{
    const QVX_SessionSources job = frame_->MakeSessionSources();
    QVX_SessionTarget* target = job.Get(0);
    ASSERT_NE(target, nullptr);
    frame_->GetExperState().targets[0].reset();  // as a later MakeSessionSources without source 0
    EXPECT_EQ(job.Get(0), target);
    EXPECT_NE(frame_->MakeSessionSources().Get(0), target) << "the frame makes a new one";
}

} // namespace
