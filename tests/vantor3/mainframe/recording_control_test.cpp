// The main frame's recording control on the simulated three-wavelength rig and a real X display:
// the delayed start counted down by timer 105, the stop after a duration, the start and stop at
// the trigger box's input line, the watchdogs of timer 100 that stop a recording when a camera
// or the clock is lost, the status panes during a recording, and the Cameras/Files combo that
// stays disabled while the sources record.
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <array>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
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
#include "vantor3/devices/camera.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/qvxstatuspanes.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kRecord = 32813, kStop = 32815, kArm = 32812;

class FrameRecordingControlTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        GlobalEventLists().DeleteAllInputEvents();
        RigFrameTest::TearDown();
    }

    // The three-wavelength edition on the paced rig with its trigger box, in Cameras, with an
    // experiment current and the recording folder in the test's folder.
    void MakeRigFrame()
    {
        UseEdition("BCL");
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        // The test drives timer 100 itself.
        frame_->KillTimer(100);
        AddCurrentExperiment("Mouse A");
        std::filesystem::create_directories(dir_.path() / "rec" / "Mouse A");
        frame_->SetRecordingFolder((dir_.path() / "rec").string() + "/");
        ASSERT_TRUE(SourcesProcessed(4, 3)) << "the cameras deliver frames";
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
        frame_->GetRecordOwners().SetConditions(c);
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

    // No source records any more (an armed system keeps the next recording's files open).
    static bool NoneStarted()
    {
        for (int i = 0; i < 4; ++i)
            if (GetSourceProcessor(i)->IsRecordStarted())
                return false;
        return true;
    }

    static bool NoneRecording()
    {
        CTrackModeController* tm = GetTrackModeController();
        return tm && !tm->IsAnyActiveSourceRecording();
    }

    // The log lines from entry `from` on that say a recording stopped, with their codes.
    static std::vector<std::string> StopLinesSince(int from)
    {
        NorvLog& log = TheNorvLog();
        std::vector<std::string> lines;
        for (int i = from + 1; i <= log.m_lastIndex.load(); ++i)
            if (const std::string m = log.GetEntryMessage(i); m.rfind("Recording \"", 0) == 0 && m.find(" stopped") != std::string::npos)
                lines.push_back(log.GetEntryCode(i) + " " + m);
        return lines;
    }

    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines)
            text += "\n  " + l;
        return text;
    }

    bool Shown(const std::string& start) const
    {
        for (const auto& s : prompts_.shown)
            if (s.text.rfind(start, 0) == 0)
                return true;
        return false;
    }

};

TEST_F(FrameRecordingControlTest, delayed_start_counts_down_and_begins_on_the_sixth_tick_of_timer_105)
{
    MakeRigFrame();
    SetConditions(1, 5, 0, 0);
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(frame_->IsStartCountdownRunning()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    frame_->KillTimer(105);  // the ticks below stand for it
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

TEST_F(FrameRecordingControlTest, the_status_panes_follow_a_recording_of_the_four_sources_and_the_combo_waits_for_its_end)
{
    MakeRigFrame();
    QComboBox* combo = frame_->GetVideoSourceCombo();
    ASSERT_NE(combo, nullptr);
    Tick(100);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(Pane(50145), " Norvek Inc. ");
    EXPECT_FALSE(frame_->GetStatusBar()->HasPane(50151)) << "no frame-drop measure in the wavelength editions";
    EXPECT_EQ(Pane(50157), "Pht: 800x600 / Beh: 640x480 ");

    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(AllRecording()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    EXPECT_FALSE(combo->isEnabled()) << "no switch to Files while the cameras record";
    // A switch asked for anyway (the combo's notice) changes nothing.
    frame_->OnVideoSourceChanged(1);
    EXPECT_TRUE(TheVideoConfig().IsCameras());
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetLongestRecordedTime() >= 1.0; }));
    Tick(100);
    EXPECT_EQ(Pane(50149), "Recording...");
    const std::string progress = Pane(50150);
    EXPECT_EQ(progress.rfind("00:00:0", 0), 0u) << progress;
    // The progress is a bar on the recording's light-green track; its text carries no percent.
    auto* bar = dynamic_cast<shell::QVXRecordingProgressPane*>(frame_->GetStatusBar()->GetPaneWidget(50150));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsProgressShown());
    EXPECT_EQ(bar->GetTrackColor(), shell::QVXRecordingProgressPane::kLightGreen);
    EXPECT_EQ(progress.find('%'), std::string::npos) << progress;
    EXPECT_NE(progress.find(" recorded - est. "), std::string::npos) << progress;
    EXPECT_NE(progress.find(" remaining"), std::string::npos) << progress;
    EXPECT_EQ(Pane(50152).rfind("Drops: ", 0), 0u) << Pane(50152);
    EXPECT_EQ(Pane(50159).rfind("MQU: ", 0), 0u) << Pane(50159);
    EXPECT_EQ(Pane(50156).rfind("FPS: ", 0), 0u) << Pane(50156);
    EXPECT_EQ(frame_->GetRecordStateBitmap(), 139u);

    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil(NoneRecording));
    Tick(100);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(frame_->GetRecordStateBitmap(), 141u);
    EXPECT_FALSE(bar->IsProgressShown()) << "the bar goes with the recording";
    EXPECT_EQ(bar->GetPercent(), 0);
}

TEST_F(FrameRecordingControlTest, stop_after_a_duration_ends_the_recording_by_itself)
{
    MakeRigFrame();
    SetConditions(0, 0, 1, 10);
    const int from = TheNorvLog().m_lastIndex.load();
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(AllRecording());
    // The rig is stepped instead of paced: ten seconds of frames in far less time.
    rig_->StopClock();
    const auto recorded = [] { return GetTrackModeController()->GetLongestRecordedTime(); };
    bool ended = false;
    double lastSeen = 0.0;
    for (int round = 0; round < 400 && !ended; ++round) {
        rig_->Step(3);
        Pump();
        ended = !GetSourceProcessor(0)->IsRecordStarted();
        if (!ended)
            lastSeen = recorded();
    }
    EXPECT_TRUE(ended) << "recorded " << recorded() << " s";
    EXPECT_GE(lastSeen, 9.0) << "not before its time";
    EXPECT_LE(lastSeen, 10.5);
    // The recorders carry out the stop at their next frame.
    rig_->StartClock();
    ASSERT_TRUE(WaitUntil(NoneRecording));
    Pump();
    // Each recording's stop line names the stop condition, not the user.
    const std::vector<std::string> lines = StopLinesSince(from);
    EXPECT_EQ(lines.size(), 4u) << Joined(lines);
    for (const std::string& l : lines)
        EXPECT_NE(l.find("stopped by its stop condition ("), std::string::npos) << l;
}

TEST_F(FrameRecordingControlTest, armed_recording_starts_and_stops_at_the_trigger_box_input_lines)
{
    MakeRigFrame();
    for (int line : {0, 1}) {
        QVX_InputEvent* e = GlobalEventLists().AddInputEvent();
        ASSERT_NE(e, nullptr);
        e->inputLine = line;
    }
    SetConditions(2, 0, 2, 0, 0, 1);
    ASSERT_TRUE(frame_->OnCmdMsg(kArm, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(frame_->GetRecordingState().armed) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    EXPECT_FALSE(frame_->GetVideoSourceCombo()->isEnabled()) << "armed: no switch";
    Tick(100);
    EXPECT_EQ(Pane(50149), "Ready to record...");
    EXPECT_FALSE(WaitUntil(AllRecording, 1)) << "nothing starts before the line rises";

    rig_->TriggerBox()->SetInputLine(0, true);
    ASSERT_TRUE(WaitUntil(AllRecording, 10)) << "the start line's rise starts the recording";
    rig_->TriggerBox()->SetInputLine(0, false);
    rig_->TriggerBox()->SetInputLine(1, true);
    EXPECT_TRUE(WaitUntil(NoneStarted, 10)) << "the stop line's rise stops it";
    rig_->TriggerBox()->SetInputLine(1, false);
}

TEST_F(FrameRecordingControlTest, watchdogs_stop_a_recording_when_a_fiber_camera_or_the_clock_is_lost)
{
    MakeRigFrame();
    CTrackModeController* tm = GetTrackModeController();
    // Timer 100 once a second, while the other cameras keep delivering: each tick comes after
    // every view but the unplugged one (source 2) delivered again and measured its rate, as in a
    // second of the rig (the fiber views run at half the behaviour camera's rate, and a
    // recorder's rate is known once its first window of frames is in).
    auto seconds = [&](int n) {
        for (int k = 0; k < n; ++k) {
            std::array<int, 4> before{};
            for (int i = 0; i < 4; ++i)
                before[static_cast<std::size_t>(i)] = GetSourceProcessor(i)->GetFramesProcessed();
            // A tick before every other view delivered would count that view as silent too.
            ASSERT_TRUE(WaitUntil([&] {
                for (const int i : {0, 1, 3}) {
                    QVX_SourceProcessor* p = GetSourceProcessor(i);
                    CVideoRecorder* rec = p->GetVideoRecorder();
                    if (p->GetFramesProcessed() <= before[static_cast<std::size_t>(i)] + 1 || !rec ||
                        rec->GetMeasuredFrameRate() <= 0.0)
                        return false;
                }
                return true;
            }));
            Tick(100);
        }
    };

    // The 560 nm fiber camera unplugged during a recording: C822 after ten seconds without it.
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(AllRecording());
    const auto camera560 = rig_->CameraBySerial(17420002);
    camera560->Unplug();
    // The frames on their way are processed; then the view's counter stands still. The camera
    // took its last frame before the unplug; the driver's callback thread may still hold it
    // (or frames before it) on a loaded machine, so the wait is until that very frame reached
    // the slot and the view's thread took it. The thread takes its slot and processes the frame
    // under the processor lock, so with that lock held nothing of the camera is left to count.
    const std::uint32_t lastFrame = camera560->FramesTaken();
    QVX_SourceProcessor* fiber560 = GetSourceProcessor(2);
    QVX_CameraFrameSlot& slot560 = GetSource(2)->GetFrameSlot();
    ASSERT_TRUE(WaitUntil([&] {
        QVX_ProcessorLock hold(*fiber560);
        std::scoped_lock held(slot560.lock);
        return !slot560.filled && slot560.frameCounter == lastFrame;
    }));
    Tick(100);  // the counters taken: from here on that camera sends no frame
    seconds(9);
    EXPECT_TRUE(AllRecording()) << "ten seconds are allowed";
    seconds(2);
    EXPECT_TRUE(tm->IsClockLost());
    EXPECT_TRUE(WaitUntil(NoneStarted, 10));
    EXPECT_TRUE(Shown("C822 VIDEO SIGNAL NOT DETECTED for Photometry camera 2!"))
        << prompts_.shown.size() << (prompts_.shown.empty() ? "" : ": " + prompts_.shown.front().text);
    // The unplugged camera's recording ends with the others, without a frame of its own.
    EXPECT_FALSE(fiber560->GetVideoRecorder()->IsRecording()) << "its files still open";
    EXPECT_TRUE(WaitUntil(NoneRecording, 10));
}

TEST_F(FrameRecordingControlTest, a_lost_clock_stops_the_recording_with_C900)
{
    MakeRigFrame();
    CTrackModeController* tm = GetTrackModeController();
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(AllRecording());
    const int from = TheNorvLog().m_lastIndex.load();
    rig_->StopClock();
    Tick(100);
    for (int k = 0; k < 9; ++k)
        Tick(100);
    EXPECT_FALSE(tm->IsClockLost());
    EXPECT_TRUE(AllRecording());
    Tick(100);
    Tick(100);
    EXPECT_TRUE(tm->IsClockLost());
    EXPECT_TRUE(NoneStarted());
    EXPECT_TRUE(Shown("C822 VIDEO SIGNAL NOT DETECTED for Behavioral camera!")) << "the first camera without frames";
    // Fault: the recordings ended only at the next frame, which never comes without the clock.
    // The writer threads complete the files and report it; the clock stays stopped meanwhile.
    EXPECT_TRUE(WaitUntil(NoneRecording)) << "the files close at the watchdog's stop";
    // Each recording's stop line names the lost signal, not the user.
    const std::vector<std::string> lines = StopLinesSince(from);
    EXPECT_EQ(lines.size(), 4u) << Joined(lines);
    for (const std::string& l : lines)
        EXPECT_NE(l.find("stopped: the clock signal was lost ("), std::string::npos) << l;
    Tick(100);
    EXPECT_EQ(Pane(50156), "N/A");
    // The lost clock's "N/A" blinks: highlighted yellow in one second, plain in the next.
    auto* fps = dynamic_cast<shell::QVXStatusTextPane*>(frame_->GetStatusBar()->GetPaneWidget(50156));
    ASSERT_NE(fps, nullptr);
    const bool first = fps->IsPlain();
    Tick(100);
    EXPECT_EQ(Pane(50156), "N/A");
    EXPECT_NE(fps->IsPlain(), first);
    const bool lit = !fps->IsPlain();
    if (!lit)
        Tick(100);
    EXPECT_FALSE(fps->IsPlain());
    EXPECT_EQ(fps->GetBackgroundColor(), RGB(255, 255, 0));
    rig_->StartClock();
    EXPECT_TRUE(WaitUntil(NoneRecording, 10));
}

TEST_F(FrameRecordingControlTest, every_recorder_times_its_frames_at_its_own_cameras_rate_and_misses_none)
{
    MakeRigFrame();
    // The behaviour view at 30 frames per second; the 465 and 560 nm cameras at 15, and the
    // 410 nm view, which shows every other frame of the 465 nm camera, at 15 too.
    const std::array<int, 4> rate{30, 15, 15, 15};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetSourceProcessor(i)->GetCameraFrameRate(), rate[static_cast<std::size_t>(i)]) << "view " << i;
    // Stepped, not paced, so that a busy machine cannot make the rig skip a trigger; one box
    // event at a time, each view taking its frame before the next event (a frame stepped in
    // before its view took the last one would replace that one in the view's slot).
    rig_->StopClock();
    const auto taken = [&] {
        long n = 0;
        for (const auto& c : rig_->Cameras())
            n += c->FramesTaken();
        return n;
    };
    const auto processed = [] {
        long n = 0;
        for (int i = 0; i < 4; ++i)
            n += GetSourceProcessor(i)->GetFramesProcessed();
        return n;
    };
    WaitUntil([] { return false; }, 1);  // the frames paced before the stop are taken
    const long taken0 = taken(), processed0 = processed();
    const auto step = [&] {
        rig_->Step(1);
        return WaitUntil([&] { return processed() - processed0 >= taken() - taken0; }, 5);
    };
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(AllRecording()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    for (int event = 0; event < 240; ++event)
        ASSERT_TRUE(step()) << "event " << event << ": " << taken() - taken0 << " frames taken, "
                            << processed() - processed0 << " processed";
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    for (int event = 0; event < 100 && !NoneRecording(); ++event)
        ASSERT_TRUE(step());
    ASSERT_TRUE(NoneRecording());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("view " + std::to_string(i));
        CVideoRecorder* r = GetSourceProcessor(i)->GetVideoRecorder();
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(r->WaitForPendingStop());
        EXPECT_EQ(r->GetRecordingFrameRate(), rate[static_cast<std::size_t>(i)]);
        EXPECT_EQ(r->GetDroppedFrames(), 0) << "frames missed by the camera timing";
        const CVideoRecorder::StopCounts counts = r->GetLastStopCounts();
        EXPECT_GE(counts.captured, 50);
        EXPECT_EQ(counts.dropped, 0);
        EXPECT_EQ(counts.written, counts.captured);
        CAviReader reader;
        reader.Open(r->GetAviPath());
        ASSERT_TRUE(reader.IsOpenedOk()) << r->GetAviPath();
        EXPECT_EQ(reader.GetFrameCount(), counts.captured) << "every frame given to the recorder is in its AVI";
        EXPECT_DOUBLE_EQ(reader.GetFrameRate(), rate[static_cast<std::size_t>(i)]);
    }
    rig_->StartClock();
}

TEST_F(FrameRecordingControlTest, a_rate_given_to_every_source_keeps_each_view_at_its_cameras_rate_also_through_a_load)
{
    MakeRigFrame();
    const std::array<int, 4> rate{30, 15, 15, 15};
    const auto expectRates = [&](const char* when) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(when) + ", view " + std::to_string(i));
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            EXPECT_EQ(p->GetCameraFrameRate(), rate[static_cast<std::size_t>(i)]);
            if (CVideoRecorder* r = p->GetVideoRecorder()) {
                EXPECT_EQ(r->GetRecordingFrameRate(), rate[static_cast<std::size_t>(i)]);
            }
        }
    };
    // A settings file's header gives its rate to every source, as the Global Config pane does.
    for (int i = 0; i < 4; ++i)
        GetSource(i)->ApplyFrameRate(30);
    expectRates("the rate of 30 given to every source");
    // A store saved and loaded again.
    const std::string file = (dir_.path() / "rates.ktst").string();
    ASSERT_TRUE(frame_->SaveSettingsToFile(file));
    ASSERT_TRUE(frame_->LoadSettingsFile(file));
    Pump();
    expectRates("after the load");
}

// The delayed start of one source, from its own Record command with start kind 1: its own timer
// (106 + i) counts it down, the other sources show no countdown, Restore Factory Settings and
// the conditions wait meanwhile, and with a delay of 2 the source alone begins on the third
// tick.
TEST_F(FrameRecordingControlTest, a_source_countdown_runs_on_its_own_timer_and_begins_that_source_only)
{
    MakeRigFrame();
    SetConditions(1, 2, 0, 0);
    constexpr UINT kRecordSource1 = 33152, kStopSource1 = 33155, kRestoreFactory = 32776, kConditions = 33278;
    auto enabled = [&](UINT id) {
        ui::CCmdUI cmd(id);
        EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Update, &cmd));
        return cmd.enabled.value_or(true);
    };
    ASSERT_TRUE(enabled(kRestoreFactory));
    ASSERT_TRUE(frame_->OnCmdMsg(kRecordSource1, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(frame_->IsAnySourceCountingDown()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    frame_->KillTimer(107);  // the ticks below stand for it
    EXPECT_FALSE(frame_->IsStartCountdownRunning());
    EXPECT_TRUE(GetSourceProcessor(1)->IsCountdownShown());
    EXPECT_EQ(GetSourceProcessor(1)->GetCountdownValue(), 2);
    for (int i : {0, 2, 3})
        EXPECT_FALSE(GetSourceProcessor(i)->IsCountdownShown()) << i;
    EXPECT_FALSE(enabled(kRestoreFactory));
    EXPECT_FALSE(enabled(kConditions));
    Tick(106);  // another source's timer counts nothing
    for (int shown = 1; shown >= 0; --shown) {
        Tick(107);
        EXPECT_EQ(GetSourceProcessor(1)->GetCountdownValue(), shown);
        EXPECT_FALSE(GetSourceProcessor(1)->IsRecordStarted()) << "started early, showing " << shown;
    }
    Tick(107);
    EXPECT_FALSE(frame_->IsAnySourceCountingDown());
    EXPECT_FALSE(GetSourceProcessor(1)->IsCountdownShown());
    EXPECT_TRUE(GetSourceProcessor(1)->IsRecordStarted()) << "the third tick begins source 2";
    for (int i : {0, 2, 3})
        EXPECT_FALSE(GetSourceProcessor(i)->IsRecordStarted()) << i;
    ASSERT_TRUE(frame_->OnCmdMsg(kStopSource1, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(WaitUntil(NoneRecording));
}

// The behaviour camera's strobe output (pin 1) as the camera has it, and the fiber camera's.
bool StrobeOn(rig::Rig& rig, std::uint32_t serial) { return rig.CameraBySerial(serial)->GetControls().strobe[1].onOff; }
constexpr std::uint32_t kBehaviourSerial = 15230001, kFiberSerial = 17420001;

// The behaviour camera's strobe output pulses exactly while that camera records: on at an
// input-event start, off after the armed stop. The fiber cameras' strobes are never touched.
TEST_F(FrameRecordingControlTest, the_behaviour_cameras_strobe_follows_an_armed_input_event_recording)
{
    MakeRigFrame();
    ASSERT_TRUE(IsBehavioralSource(0)) << "the rig's first camera is the behaviour camera";
    ASSERT_FALSE(StrobeOn(*rig_, kBehaviourSerial));
    for (int line : {0, 1}) {
        QVX_InputEvent* e = GlobalEventLists().AddInputEvent();
        ASSERT_NE(e, nullptr);
        e->inputLine = line;
    }
    SetConditions(2, 0, 2, 0, 0, 1);
    ASSERT_TRUE(frame_->OnCmdMsg(kArm, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(frame_->GetRecordingState().armed);
    EXPECT_FALSE(StrobeOn(*rig_, kBehaviourSerial)) << "armed, not recording";
    rig_->TriggerBox()->SetInputLine(0, true);
    ASSERT_TRUE(WaitUntil(AllRecording, 10));
    EXPECT_TRUE(StrobeOn(*rig_, kBehaviourSerial)) << "input-event start";
    rig_->TriggerBox()->SetInputLine(0, false);
    rig_->TriggerBox()->SetInputLine(1, true);
    ASSERT_TRUE(WaitUntil(NoneStarted, 10));
    EXPECT_TRUE(WaitUntil([&] { return !StrobeOn(*rig_, kBehaviourSerial); }, 10)) << "armed stop";
    rig_->TriggerBox()->SetInputLine(1, false);
    EXPECT_FALSE(StrobeOn(*rig_, kFiberSerial));
}

// The same for the behaviour source's own delayed start: off after Stop, and after a lost clock.
TEST_F(FrameRecordingControlTest, the_behaviour_cameras_strobe_follows_a_delayed_start_to_stop_or_a_lost_clock)
{
    MakeRigFrame();
    ASSERT_TRUE(IsBehavioralSource(0));
    constexpr UINT kRecordSource0 = 33147, kTimerSource0 = 106;
    SetConditions(1, 1, 0, 0);
    for (const bool byClock : {false, true}) {
        SCOPED_TRACE(byClock ? "lost clock" : "Stop");
        ASSERT_TRUE(frame_->OnCmdMsg(kRecordSource0, ui::CmdCode::Execute, nullptr));
        frame_->KillTimer(kTimerSource0);  // the ticks below stand for it
        for (int k = 0; k < 3 && !GetSourceProcessor(0)->IsRecordStarted(); ++k)
            Tick(kTimerSource0);
        ASSERT_TRUE(GetSourceProcessor(0)->IsRecordStarted());
        EXPECT_TRUE(StrobeOn(*rig_, kBehaviourSerial)) << "delayed start";
        if (!byClock) {
            ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
            EXPECT_TRUE(WaitUntil([&] { return !StrobeOn(*rig_, kBehaviourSerial); }, 10)) << "Stop";
            ASSERT_TRUE(WaitUntil(NoneRecording, 10));
        } else {
            // The watchdog stops a recording of every source: the others join in.
            ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
            ASSERT_TRUE(WaitUntil(AllRecording, 10));
            rig_->StopClock();
            for (int k = 0; k < 12 && !GetTrackModeController()->IsClockLost(); ++k)
                Tick(100);
            ASSERT_TRUE(GetTrackModeController()->IsClockLost());
            EXPECT_FALSE(StrobeOn(*rig_, kBehaviourSerial)) << "lost clock";
            rig_->StartClock();
            EXPECT_TRUE(WaitUntil(NoneRecording, 10));
        }
    }
    EXPECT_FALSE(StrobeOn(*rig_, kFiberSerial));
}

} // namespace
