// File playback on the main frame in the Files configuration with a demo video: the playback
// state through play, pause, stop and seek, the end of the files with and without repeat, the
// refusals, the update handlers, the video edit pane following the frame, a recording from the
// files that keeps every frame, and the pure pacing and command rules.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/panes/sessions/sessionshost.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

TEST(FilePlaybackRules, the_timer_paces_slow_files_by_their_rate_and_others_at_50_ms)
{
    struct Case {
        double fps;
        UINT ms;
    } cases[] = {{10.0, 100}, {20.0, 50}, {15.0, 66}, {21.0, 50}, {30.0, 50}, {200.0, 50}, {0.0, 50}, {-3.0, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(FilePlaybackPeriodFor(c.fps), c.ms) << c.fps;
}

TEST(FilePlaybackRules, files_above_20_fps_move_on_by_their_rate_over_20_frames_a_tick)
{
    struct Case {
        double fps;
        std::vector<int> shown;
    } cases[] = {
        {30.0, {0, 1, 3, 4, 6, 7, 9}},
        {25.0, {0, 1, 2, 3, 5, 6, 7}},
        {20.0, {0, 1, 2, 3, 4, 5, 6}},
        {60.0, {0, 3, 6, 9, 12, 15, 18}},
    };
    for (const Case& c : cases) {
        double fraction = 0.0;
        const double perTick = c.fps >= 21.0 ? c.fps / 20.0 : 1.0;
        std::vector<int> shown{0};
        while (shown.size() < c.shown.size())
            shown.push_back(shown.back() + CVideoSourceSet::PlaybackStepFrames(fraction, perTick));
        EXPECT_EQ(shown, c.shown) << c.fps;
    }
}

TEST(FilePlaybackRules, the_play_time_counts_the_position_in_50_ms_ticks_on_the_whole_second_base)
{
    struct Case {
        int frame, base;
        double seconds;
    } cases[] = {{0, 0, 0.0}, {1, 0, 0.05}, {20, 0, 1.0}, {45, 3, 5.25}, {0, 7, 7.0}};
    for (const Case& c : cases) {
        FilePlaybackGlobals g;
        g.currentFrame = c.frame;
        g.playTimeBase = c.base;
        UpdateFilePlayTime(g);
        EXPECT_DOUBLE_EQ(g.playTime.load(), c.seconds) << c.frame << " + " << c.base;
    }
}

TEST(FilePlaybackRules, command_states_follow_the_playback_state_and_the_edition)
{
    FileCommandInputs in;
    in.files = in.hasSources = in.allOpen = true;
    struct Case {
        bool workflow;
        int state;
        bool playShown, playOn, pauseShown, pauseOn, recordOn, stopOn;
    } cases[] = {
        {false, kFilePlaybackStopped, true, true, false, false, true, false},
        {false, kFilePlaybackPlaying, false, false, true, true, false, true},
        {false, kFilePlaybackPaused, true, true, false, false, true, true},
        {false, kFilePlaybackRecording, false, false, true, false, false, true},
        {true, kFilePlaybackPlaying, true, false, false, false, false, true},
        {true, kFilePlaybackPaused, true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        in.workflow = c.workflow;
        in.state = c.state;
        SCOPED_TRACE(std::to_string(c.state) + (c.workflow ? " workflow" : ""));
        EXPECT_EQ(FilePlayCommandState(in).shown, c.playShown);
        EXPECT_EQ(FilePlayCommandState(in).enabled, c.playOn);
        EXPECT_EQ(FilePauseCommandState(in).shown, c.pauseShown);
        EXPECT_EQ(FilePauseCommandState(in).enabled, c.pauseOn);
        EXPECT_TRUE(FileRecordCommandState(in).shown);
        EXPECT_EQ(FileRecordCommandState(in).enabled, c.recordOn) << "no experiment in the workflow editions";
        EXPECT_EQ(FileStopCommandState(in).enabled, c.stopOn);
    }
    // Without every file open nothing is enabled; outside Files nothing is shown.
    in.workflow = false;
    in.state = kFilePlaybackStopped;
    in.allOpen = false;
    EXPECT_FALSE(FilePlayCommandState(in).enabled);
    EXPECT_FALSE(FileRecordCommandState(in).enabled);
    in.files = false;
    EXPECT_FALSE(FilePlayCommandState(in).shown);
    EXPECT_FALSE(FileStopCommandState(in).shown);
    EXPECT_FALSE(FileRecordCommandState(in).shown);
}

// Answers the recording's file-name dialog with OK.
struct AcceptNameDialog {
    AcceptNameDialog()
    {
        SetModalDialogRunner([this](QDialog& dialog) {
            ++shown;
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "OK")
                    b->click();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
    ~AcceptNameDialog() { SetModalDialogRunner(nullptr); }
    int shown = 0;
};

class FilePlayFrameTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
        if (frame_) {
            frame_->SendMessage(WM_CLOSE);
            Pump();
            frame_.reset();
        }
        SetVantorApp(nullptr);
        core_.reset();
    }

    void MakeFilesFrame(const char* letters, const char* views = "10000000")
    {
        rig::UninstallRig();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", views);
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1000, 700);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
    }

    // Writes a demo video pair of `frames` frames into its own folder.
    demovideo::Result WriteDemo(int frames)
    {
        demovideo::Options options;
        options.folder = dir_.path() / ("demo" + std::to_string(frames));
        std::filesystem::create_directories(options.folder);
        options.frames = frames;
        const demovideo::Result demo = demovideo::Write(options);
        EXPECT_TRUE(demo.ok) << demo.problem;
        return demo;
    }

    // Opens a demo video of `frames` frames in view 1 and stops it on its first frame.
    QVX_SourceProcessor* OpenStopped(int frames)
    {
        demovideo::Options options;
        options.folder = dir_.path();
        options.frames = frames;
        const demovideo::Result demo = demovideo::Write(options);
        EXPECT_TRUE(demo.ok) << demo.problem;
        EXPECT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
        Run(ID_FILE_STOP);
        frame_->SeekAndProcessFileSources(0);
        return GetSourceProcessor(0);
    }

    void Run(UINT id) { EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }

    ui::CCmdUI Update(UINT id)
    {
        ui::CCmdUI cmd(id);
        EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Update, &cmd));
        return cmd;
    }

    // Waits for `n` further ticks of the playback timer (and the notices they post).
    bool WaitTicks(unsigned n)
    {
        CMediaTimer& timer = frame_->GetVideoState().playbackTimer;
        const UINT from = timer.GetTickCount();
        const bool ok = WaitUntil([&] { return timer.GetTickCount() >= from + n; });
        Pump();
        return ok;
    }

    bool Shown(const std::string& text) const
    {
        for (const auto& s : prompts_.shown)
            if (s.text == text)
                return true;
        return false;
    }

    int State() const { return frame_->GetFilePlayback().state.load(); }
    int Current() const { return frame_->GetFilePlayback().currentFrame.load(); }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FilePlayFrameTest, play_pause_stop_and_seek_move_every_file_source_together)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(200);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(State(), kFilePlaybackStopped);
    EXPECT_EQ(p->GetShownFrameIndex(), 0);

    // Stopped: the ticks release nothing new.
    const int processed = p->GetFramesProcessed();
    ASSERT_TRUE(WaitTicks(5));
    EXPECT_EQ(p->GetFramesProcessed(), processed);
    EXPECT_EQ(p->GetShownFrameIndex(), 0);

    // The update handlers while stopped (outside the workflow editions).
    EXPECT_TRUE(Update(ID_FILE_PLAYBACK).enabled.value_or(false));
    EXPECT_FALSE(Update(ID_FILE_PAUSE).visible.value_or(true));
    EXPECT_FALSE(Update(ID_FILE_STOP).enabled.value_or(true));

    // A seek with processing shows the frame at once.
    frame_->SeekAndProcessFileSources(100);
    EXPECT_EQ(p->GetShownFrameIndex(), 100);
    EXPECT_EQ(Current(), 100);
    EXPECT_EQ(p->GetFramesProcessed(), processed + 1);

    // Play goes on from the frame after it.
    Run(ID_FILE_PLAYBACK);
    EXPECT_EQ(State(), kFilePlaybackPlaying);
    ASSERT_TRUE(WaitUntil([&] { return Current() >= 105; })) << "current " << Current();
    EXPECT_GE(p->GetShownFrameIndex(), 101);
    EXPECT_TRUE(Update(ID_FILE_PAUSE).enabled.value_or(false));
    EXPECT_FALSE(Update(ID_FILE_PLAYBACK).visible.value_or(true));

    // Play while playing pauses; the own recording then stands one frame further on.
    Run(ID_FILE_PLAYBACK);
    EXPECT_EQ(State(), kFilePlaybackPaused);
    const int shown = p->GetShownFrameIndex();
    EXPECT_EQ(Current(), shown + 1);
    EXPECT_DOUBLE_EQ(frame_->GetFilePlayback().playTime.load(), (shown + 1) / 20.0) << "the play time follows the seek";
    ASSERT_TRUE(WaitTicks(4));
    EXPECT_EQ(p->GetShownFrameIndex(), shown) << "paused: no advance";
    EXPECT_TRUE(Update(ID_FILE_STOP).enabled.value_or(false));

    // Stop keeps the frame and processes it again.
    const int before = p->GetFramesProcessed();
    Run(ID_FILE_STOP);
    EXPECT_EQ(State(), kFilePlaybackStopped);
    EXPECT_EQ(p->GetFramesProcessed(), before + 1);
    EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front().text;
}

TEST_F(FilePlayFrameTest, a_30_fps_file_plays_in_real_time_and_processes_every_frame)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(300);
    ASSERT_NE(p, nullptr);
    const int processed = p->GetFramesProcessed();
    CMediaTimer& timer = frame_->GetVideoState().playbackTimer;
    const UINT ticks = timer.GetTickCount();
    Run(ID_FILE_PLAYBACK);
    ASSERT_TRUE(WaitUntil([&] { return Current() >= 90; })) << "current " << Current();
    Run(ID_FILE_PLAYBACK);  // pause
    // 1.5 frames a tick on the 50 ms timer: 90 frames (3 s of the file) take at least 60 ticks,
    // and the frame a tick moves over is processed before the one it shows: none is left
    // untracked.
    EXPECT_GE(timer.GetTickCount() - ticks, 59u);
    // The pause processes its frame again on the frame thread: waited for, not assumed done.
    EXPECT_TRUE(WaitUntil([&] { return p->GetFramesProcessed() - processed >= Current(); }))
        << p->GetFramesProcessed() - processed << " frames processed, the position at " << Current();
}

TEST(FilePlaybackRate, the_play_speed_scales_the_files_rate)
{
    struct Case {
        int speed;
        double expected;
    };
    for (const Case& c : {Case{0, 30.0}, Case{1, 60.0}, Case{2, 120.0}, Case{3, 240.0}, Case{4, 480.0},
                          Case{5, 200.0}, Case{6, 30.0}, Case{-1, 30.0}})
        EXPECT_DOUBLE_EQ(FilePlaybackRateFor(30.0, c.speed), c.expected) << c.speed;
}

TEST_F(FilePlayFrameTest, the_play_speed_changes_how_far_each_tick_moves_the_files)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(600);
    ASSERT_NE(p, nullptr);
    // Twice as fast: 3 frames a tick of the 50 ms timer instead of 1.5.
    frame_->GetRecordOwners().SetFilePlaySpeed(0, 1);
    CMediaTimer& timer = frame_->GetVideoState().playbackTimer;
    Run(ID_FILE_PLAYBACK);
    const UINT ticks = timer.GetTickCount();
    const int from = Current();
    ASSERT_TRUE(WaitUntil([&] { return Current() >= from + 150; })) << "current " << Current();
    Run(ID_FILE_PLAYBACK);  // pause
    Pump();
    const double perTick = static_cast<double>(Current() - from) / (timer.GetTickCount() - ticks);
    EXPECT_NEAR(perTick, 3.0, 0.35);
    frame_->GetRecordOwners().SetFilePlaySpeed(0, 0);
}

TEST_F(FilePlayFrameTest, brightness_and_contrast_change_the_played_frame_on_its_tile)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(30);
    ASSERT_NE(p, nullptr);
    CND3DWnd* wnd = frame_->GetDisplayWindow();
    ASSERT_NE(wnd, nullptr);
    // The mean green level of the view's video tile once the shown frame was handed to it again.
    const auto tileMean = [&] {
        frame_->SeekAndProcessFileSources(0);
        Pump();
        const display::Texture* t = wnd->SystemTexture(DisplayLayer::Video);
        EXPECT_NE(t, nullptr);
        if (!t)
            return 0.0;
        const display::Rect r = wnd->TileRect(0);
        double sum = 0;
        int n = 0;
        for (int y = r.top; y < r.bottom; y += 4)
            for (int x = r.left; x < r.right; x += 4) {
                sum += t->Bits()[static_cast<std::ptrdiff_t>(y) * t->Pitch() + x * 4 + 1];
                ++n;
            }
        return n ? sum / n : 0.0;
    };
    // The frame's layout settles after it is shown, and a view resized by it starts black until
    // it is handed the frame again.
    // On a loaded machine the layout may settle between two readings, so each reading waits for a
    // tile that shows the frame again.
    const auto shownMean = [&] {
        double mean = 0.0;
        EXPECT_TRUE(WaitUntil([&] { return (mean = tileMean()) > 10.0; }, 10)) << "the tile stays dark: " << mean;
        return mean;
    };
    double plain = 0.0;
    ASSERT_TRUE(WaitUntil([&] { return (plain = tileMean()) > 10.0; }, 10)) << "the tile stays dark: " << plain;
    ASSERT_LT(plain, 200.0);
    {
        QVX_ProcessorLock lock(*p);
        p->SetBrightness(1.5f);
    }
    const double brighter = shownMean();
    EXPECT_GT(brighter, plain * 1.2) << "plain " << plain;
    {
        QVX_ProcessorLock lock(*p);
        p->SetBrightness(1.0f);
        p->SetContrast(0.2f);
    }
    const double flat = shownMean();
    EXPECT_LT(std::abs(flat - 128.0), std::abs(plain - 128.0)) << "less contrast pulls the levels to the middle";
    {
        QVX_ProcessorLock lock(*p);
        p->SetContrast(1.0f);
    }
    EXPECT_NEAR(shownMean(), plain, 1.0) << "both at 1: the frame as read";
}

TEST_F(FilePlayFrameTest, the_end_of_the_files_stops_and_refuses_play_until_stop)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(40);
    frame_->SeekAndProcessFileSources(34);
    Run(ID_FILE_PLAYBACK);
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return State() == kFilePlaybackStopped;
    })) << "current " << Current();
    EXPECT_EQ(p->GetShownFrameIndex(), 39) << "the last frame stays shown";
    EXPECT_TRUE(frame_->GetFilePlayback().atEnd[0]);

    Run(ID_FILE_PLAYBACK);
    EXPECT_TRUE(Shown("C161 End of File. Can not start playing"));
    EXPECT_EQ(State(), kFilePlaybackStopped);
    Run(ID_FILE_RECORD);
    EXPECT_TRUE(Shown("C160 End of File. Can not start recording"));

    // Stop moves the files back into play: the next Play starts from the first frame.
    prompts_.shown.clear();
    Run(ID_FILE_STOP);
    EXPECT_FALSE(frame_->GetFilePlayback().atEnd[0]);
    Run(ID_FILE_PLAYBACK);
    EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front().text;
    EXPECT_EQ(State(), kFilePlaybackPlaying);
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() >= 1 && p->GetShownFrameIndex() < 30; }))
        << "shown " << p->GetShownFrameIndex();
}

TEST_F(FilePlayFrameTest, a_file_opened_after_the_end_is_not_refused_as_at_its_end)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(30);
    frame_->SeekAndProcessFileSources(26);
    Run(ID_FILE_PLAYBACK);
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return State() == kFilePlaybackStopped;
    }));
    ASSERT_TRUE(frame_->GetFilePlayback().atEnd[0]);
    // A new file starts from its first frame: the old file's end does not refuse it.
    demovideo::Options options;
    options.folder = dir_.path() / "second";
    std::filesystem::create_directories(options.folder);
    options.frames = 30;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    Run(ID_FILE_PLAYBACK);
    EXPECT_FALSE(Shown("C161 End of File. Can not start playing"));
    EXPECT_EQ(State(), kFilePlaybackPlaying);
    EXPECT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() > 0 && p->GetShownFrameIndex() < 29; }));
}

TEST_F(FilePlayFrameTest, with_repeat_the_end_of_the_files_plays_on_from_the_first_frame)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(40);
    frame_->GetFilePlayback().repeat = true;
    frame_->SeekAndProcessFileSources(36);
    Run(ID_FILE_PLAYBACK);
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() == 39; }));
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return p->GetShownFrameIndex() < 10;
    })) << "shown " << p->GetShownFrameIndex();
    EXPECT_EQ(State(), kFilePlaybackPlaying);
    EXPECT_FALSE(frame_->GetFilePlayback().atEnd[0]);
}

// Keeps the logger's lines.
class LogLines : public NorvLogSubscriber {
public:
    LogLines() { TheNorvLog().AddSubscriber(this); }
    ~LogLines() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        lines.push_back(message ? message : "");
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& l : lines)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
};

// The sessions pane's "Trajectory" shows the single track view: an open view takes the frame
// size source 1 has now, after it changed, and each showing is logged.
TEST_F(FilePlayFrameTest, the_single_track_view_takes_the_new_frame_size_when_shown_again)
{
    MakeFilesFrame("BCF");
    const demovideo::Result demo = WriteDemo(10);
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    ISessionsPaneHost* host = SessionsPaneHost();
    ASSERT_NE(host, nullptr);
    LogLines log;
    host->ShowSingleTrackView();
    Pump();
    CSingleTrackView* view = GetSingleTrackView();
    ASSERT_TRUE(view && IsSingleTrackPaneOpen());
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    EXPECT_EQ(view->GetImageWidth(), p->GetFrameWidth());
    EXPECT_EQ(view->GetImageHeight(), p->GetFrameHeight());
    const int firstWidth = p->GetFrameWidth();

    // Source 1 changes its frame size (another camera resolution or file).
    {
        QVX_ProcessorLock lock(*p);
        p->SetFrameGeometry(firstWidth + 160, p->GetFrameHeight() + 120);
    }
    host->ShowSingleTrackView();
    Pump();
    EXPECT_EQ(GetSingleTrackView(), view) << "the open view is reused";
    EXPECT_EQ(view->GetImageWidth(), p->GetFrameWidth());
    EXPECT_EQ(view->GetImageHeight(), p->GetFrameHeight());
    EXPECT_EQ(view->GetImageBufferSize(), p->GetFrameBufferSize());
    EXPECT_EQ(log.Count("Single track  view presented"), 2);
}

TEST_F(FilePlayFrameTest, a_changed_file_stops_playback_and_paces_the_timer_by_its_rate)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(30);
    Run(ID_FILE_PLAYBACK);
    ASSERT_EQ(State(), kFilePlaybackPlaying);
    p->SetRetrackMode(true);
    frame_->RestartFilePlayback(0);
    EXPECT_EQ(State(), kFilePlaybackStopped);
    EXPECT_FALSE(p->IsRetrackMode()) << "an own recording plays its recorded data";
    CMediaTimer& timer = frame_->GetVideoState().playbackTimer;
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetPeriod(), 50u) << "30 frames per second";
}

TEST_F(FilePlayFrameTest, commands_are_refused_before_every_file_is_loaded)
{
    MakeFilesFrame("BCF");
    Run(ID_FILE_PLAYBACK);
    // The refusal names the views without a file and how to switch them off.
    ASSERT_FALSE(prompts_.shown.empty());
    const std::string refusal = prompts_.shown.back().text;
    EXPECT_EQ(refusal.rfind("Cannot play until video files are loaded for all active sources.\nThe view", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("File 1"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("no video file: open one with the File Name row of the view's Source pane, or switch the view off"),
              std::string::npos)
        << refusal;
    // File sources start loaded and stopped: Play is the command shown, and it is disabled, for
    // the same reason.
    EXPECT_TRUE(Update(ID_FILE_PLAYBACK).visible.value_or(false));
    EXPECT_FALSE(Update(ID_FILE_PLAYBACK).enabled.value_or(true));
    std::string reason = refusal.substr(refusal.find('\n') + 1, refusal.size() - refusal.find('\n') - 2);
    reason[0] = 't';
    EXPECT_EQ(Update(ID_FILE_PLAYBACK).disabledReason.value_or(""), reason);
    EXPECT_FALSE(Update(ID_FILE_PAUSE).visible.value_or(true));
    EXPECT_FALSE(Update(ID_FILE_RECORD).enabled.value_or(true));
    EXPECT_FALSE(Update(ID_FILE_STOP).enabled.value_or(true));
    EXPECT_TRUE(Update(ID_FILE_STOP).visible.value_or(false));
}

TEST_F(FilePlayFrameTest, the_video_edit_pane_follows_the_frame_and_steps_it)
{
    MakeFilesFrame("BCF");
    QVX_SourceProcessor* p = OpenStopped(60);
    ASSERT_NE(frame_->PresentPane(kVideoEditPaneId), nullptr);
    Pump();
    CVideoEditView* view = GetVideoEditView();
    ASSERT_NE(view, nullptr);
    view->UpdateControls();
    EXPECT_EQ(view->GetFrameCountEdit()->text().toStdString(), "60");
    EXPECT_EQ(view->GetSlider()->maximum(), 60);

    frame_->SeekAndProcessFileSources(20);
    EXPECT_EQ(view->GetSlider()->value(), 21);
    EXPECT_EQ(view->GetCurrentFrameEdit()->text().toStdString(), "21");
    view->OnForwardButton();
    EXPECT_EQ(p->GetShownFrameIndex(), 21);
    EXPECT_EQ(State(), kFilePlaybackPaused);
    view->OnBackButton();
    EXPECT_EQ(p->GetShownFrameIndex(), 20);

    // The slider seeks without processing: the next Play shows that frame first.
    view->GetSlider()->setValue(41);
    EXPECT_EQ(Current(), 40);
    const int handledBefore = p->GetFramesProcessed() + p->GetFramesSkipped();
    Run(ID_VIDEOEDIT_PLAY);
    EXPECT_EQ(State(), kFilePlaybackPlaying);
    EXPECT_EQ(view->GetToolTip(videoedit::kPlayButton), "Pause");
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() >= 40; }));
    // Play went on from frame 40: a view moves on only once its frame was taken, by at most two
    // frames a tick at this rate, so it got no further than its frames taken since allow (a
    // machine that serves the test late sees it further on, not elsewhere).
    const int shown = p->GetShownFrameIndex();
    const int handled = p->GetFramesProcessed() + p->GetFramesSkipped() - handledBefore;
    EXPECT_LE(shown - 40, 2 * handled + 2) << "frame " << shown << " after " << handled << " frames taken";
    Run(ID_FILE_STOP);
    EXPECT_EQ(view->GetToolTip(videoedit::kPlayButton), "Play");
}

// Two files of different lengths played to the end: the video edit view stands on the last
// frame of the longest file, whichever view holds it.
TEST_F(FilePlayFrameTest, at_the_end_of_two_files_the_edit_view_shows_the_longest_files_last_frame)
{
    MakeFilesFrame("BCF", "11000000");
    ASSERT_NE(frame_->PresentPane(kVideoEditPaneId), nullptr);
    Pump();
    CVideoEditView* view = GetVideoEditView();
    ASSERT_NE(view, nullptr);
    const struct {
        int behaviourFrames, fiberFrames;
    } cases[] = {{20, 40}, {40, 20}};
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.behaviourFrames) + " and " + std::to_string(c.fiberFrames) + " frames");
        auto write = [&](int frames) {
            demovideo::Options options;
            options.folder = dir_.path() / ("pair" + std::to_string(folder++));
            std::filesystem::create_directories(options.folder);
            options.frames = frames;
            const demovideo::Result demo = demovideo::Write(options);
            EXPECT_TRUE(demo.ok) << demo.problem;
            return demo;
        };
        const demovideo::Result behaviour = write(c.behaviourFrames), fiber = write(c.fiberFrames);
        ASSERT_TRUE(frame_->OpenVideoFileForView(0, behaviour.behaviourFile.string()));
        ASSERT_TRUE(frame_->OpenVideoFileForView(1, fiber.fiberFile.string()));
        Run(ID_FILE_STOP);
        frame_->SeekAndProcessFileSources(15);
        Run(ID_FILE_PLAYBACK);
        ASSERT_TRUE(WaitUntil([&] {
            Pump();
            return State() == kFilePlaybackStopped;
        })) << "current " << Current();
        Pump();
        EXPECT_EQ(view->GetSlider()->value(), 40);
        EXPECT_EQ(view->GetCurrentFrameEdit()->text().toStdString(), "40");
    }
}

TEST_F(FilePlayFrameTest, a_recording_from_the_files_keeps_every_frame_and_ends_with_them)
{
    MakeFilesFrame("BCF");
    const std::filesystem::path rec = dir_.path() / "rec";
    std::filesystem::create_directories(rec);
    frame_->SetRecordingFolder(rec.string() + "/");
    QVX_SourceProcessor* p = OpenStopped(45);
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    recorder->SetOutputAvi(true);

    AcceptNameDialog dialog;
    Run(ID_FILE_RECORD);
    ASSERT_EQ(dialog.shown, 1) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    ASSERT_EQ(State(), kFilePlaybackRecording);
    const std::string avi = recorder->GetAviPath();
    EXPECT_FALSE(Update(ID_FILE_PLAYBACK).visible.value_or(true));
    EXPECT_FALSE(Update(ID_FILE_PAUSE).enabled.value_or(true));

    // The files play to their end; the recording ends with them and holds every frame of the
    // file once: the first frame on show is processed again for the recording, and the frame
    // processed to end the recording is not written.
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return State() == kFilePlaybackStopped && !recorder->IsRecording();
    })) << "state " << State() << ", shown " << p->GetShownFrameIndex();
    ASSERT_TRUE(recorder->WaitForPendingStop());
    Pump();
    const CVideoRecorder::StopCounts counts = recorder->GetLastStopCounts();
    EXPECT_EQ(counts.dropped, 0);
    EXPECT_EQ(counts.written, 45);
    CAviReader reader;
    reader.Open(avi);
    ASSERT_TRUE(reader.IsOpenedOk()) << avi;
    EXPECT_EQ(reader.GetFrameCount(), counts.written);
}

TEST_F(FilePlayFrameTest, fault_a_retrack_while_recording_from_the_files_took_a_frame_twice)
{
    MakeFilesFrame("BCF");
    const std::filesystem::path rec = dir_.path() / "rec";
    std::filesystem::create_directories(rec);
    frame_->SetRecordingFolder(rec.string() + "/");
    QVX_SourceProcessor* p = OpenStopped(45);
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    recorder->SetOutputAvi(true);
    AcceptNameDialog dialog;
    Run(ID_FILE_RECORD);
    ASSERT_EQ(State(), kFilePlaybackRecording);
    // Tracker settings changed while the files play: the next frames carry them, no frame is
    // processed (and recorded) again.
    ASSERT_TRUE(WaitUntil([&] {
        p->RetrackLedsOnCurrentFrame();
        Pump();
        return State() == kFilePlaybackStopped && !recorder->IsRecording();
    }));
    ASSERT_TRUE(recorder->WaitForPendingStop());
    Pump();
    const CVideoRecorder::StopCounts counts = recorder->GetLastStopCounts();
    EXPECT_EQ(counts.dropped, 0);
    EXPECT_EQ(counts.written, 45);
}

} // namespace
