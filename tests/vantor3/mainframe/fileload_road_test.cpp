// Video files loaded into and closed from file sources through the real main frame in the Files
// configuration: a file opened stands still on its first frame with the pace of its own rate, a
// file of another size resizes its view, a session's file opened again stops and takes its
// rate, a settings load puts the played files back to normal speed, the photometry channel of
// a fiber video decides the view it may go to, "Close All Video Files" follows the session
// mode, and a recording from the files that the DVR's Stop ends leaves them stopped.
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <thread>

#include "norvui/modaldlg.h"
#include "platform/ui/cmdui.h"
#include "platform/ui/prompts.h"
#include "rig_frame_fixture.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/settings/loadrecordset.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kCloseAllVideoFiles = 33499;
constexpr UINT kDvrRecord = 32813, kDvrStop = 32815;
constexpr UINT kSaveSettingsAs = 32774, kLoadSettings = 32775, kRestoreFactorySettings = 32776;

class FileLoadRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        SetModalDialogRunner(nullptr);
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    // The frame of the edition in the Files configuration with the file sources of `views`
    // (no rig: nothing to detect, so the stored configuration stands).
    void MakeFilesFrame(const char* letters, const char* views = "10000000")
    {
        rig::UninstallRig();
        UseEdition(letters);
        winApp_.SetPrompts(&ui_);
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", views);
        MakeFrame(1000, 700);
        ASSERT_TRUE(TheVideoConfig().IsFiles());
    }

    // A demo recording of `frames` frames at `fps` in its own folder below the test's.
    demovideo::Result MakeVideo(const std::string& folder, int frames, int fps = 30, bool viewRoles = false)
    {
        demovideo::Options options;
        options.folder = dir_.path() / folder;
        std::filesystem::create_directories(options.folder);
        options.frames = frames;
        options.framesPerSecond = fps;
        options.viewRoles = viewRoles;
        demovideo::Result demo = demovideo::Write(options);
        EXPECT_TRUE(demo.ok) << demo.problem;
        return demo;
    }

    ui::CCmdUI Update(UINT id)
    {
        ui::CCmdUI cmd(id);
        EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Update, &cmd)) << id;
        return cmd;
    }

    void Run(UINT id)
    {
        EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id;
        Pump();
    }

    bool Shown(const std::string& text) const
    {
        for (const auto& s : prompts_.shown)
            if (s.text == text)
                return true;
        return false;
    }

    std::string Said() const
    {
        std::string all;
        for (const auto& s : prompts_.shown)
            all += " {" + s.text + "}";
        for (const auto& t : ui_.Texts())
            all += " [" + t + "]";
        return all;
    }

    CMediaTimer& PlaybackTimer() { return frame_->GetVideoState().playbackTimer; }

    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

// A file opened in its view (the Source pane's choice) stands still on its first frame however
// the files were playing, the AVI data mode may change again, and the playback timer runs at
// the pace of the file's rate: every 66 ms at 15 frames per second, every 50 ms at 25.
TEST_F(FileLoadRoadTest, an_opened_file_stops_on_its_first_frame_and_paces_playback_by_its_rate)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCF"));
    const struct {
        int fps;
        UINT period;
    } cases[] = {{15, 66}, {25, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        const demovideo::Result demo = MakeVideo("fps" + std::to_string(c.fps), 40, c.fps);
        frame_->GetFilePlayback().state = kFilePlaybackPlaying;
        frame_->GetFilePlayback().currentFrame = 17;
        frame_->GetExperState().settingsApplied = true;
        ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        EXPECT_EQ(p->GetPlayState(), kFilePlaybackStopped);
        EXPECT_EQ(frame_->GetFilePlayback().state.load(), kFilePlaybackStopped);
        EXPECT_EQ(frame_->GetFilePlayback().currentFrame.load(), 0);
        EXPECT_EQ(p->GetShownFrameIndex(), 0);
        EXPECT_FALSE(frame_->GetExperState().settingsApplied);
        EXPECT_EQ(p->GetFrameRate(), c.fps);
        EXPECT_EQ(PlaybackTimer().GetPeriod(), c.period);
        EXPECT_TRUE(PlaybackTimer().IsRunning());
    }
}

// A file of another frame size resizes its view and the view keeps the file's size.
TEST_F(FileLoadRoadTest, a_file_of_another_size_resizes_its_view)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCF", "11000000"));
    const demovideo::Result demo = MakeVideo("sizes", 10);
    MainFrameVideoState& v = frame_->GetVideoState();
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string())) << Said();
    EXPECT_EQ(v.frameWidth[0], demovideo::kBehaviourWidth);
    EXPECT_EQ(v.frameHeight[0], demovideo::kBehaviourHeight);
    ASSERT_TRUE(frame_->OpenVideoFileForView(1, demo.fiberFile.string())) << Said();
    EXPECT_EQ(v.frameWidth[1], demovideo::kFiberWidth);
    EXPECT_EQ(v.frameHeight[1], demovideo::kFiberHeight);
    EXPECT_EQ(GetSourceProcessor(1)->GetFrameWidth(), demovideo::kFiberWidth);
    EXPECT_EQ(v.frameWidth[0], demovideo::kBehaviourWidth) << "the other view keeps its size";
}

// A recording of view 1 chosen for view 2, in the edition that applies a recording's own
// settings: its settings are refused with their message and the file is closed again; view 2
// keeps its scene and events, view 1 its file, and the playback timer runs on for it.
TEST_F(FileLoadRoadTest, a_recording_of_another_view_is_refused_and_the_other_view_keeps_its_file)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCF", "11000000"));
    const demovideo::Result demo = MakeVideo("views", 20);
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string())) << Said();
    QVX_SourceProcessor* refusing = GetSourceProcessor(1);
    {
        QVX_ProcessorLock hold(*refusing);
        refusing->ResetArena();
        refusing->AddArenaRectangle(320, 240, 300, 200, 0, 3);
        refusing->AddStaticZone();
        refusing->AddZoneCircle(0, 100, 100, 20, 20, 0, 3);
        refusing->AddEvent();
    }
    EXPECT_FALSE(frame_->OpenVideoFileForView(1, demo.behaviourFile.string()));
    {
        QVX_ProcessorLock hold(*refusing);
        ASSERT_NE(refusing->GetArena(), nullptr) << "view 2 keeps its scene";
        EXPECT_EQ(refusing->GetArena()->GetZoneCount(), 1);
        EXPECT_EQ(refusing->GetEventCount(), 1);
    }
    bool told = Shown(kRecordSetOtherViewText);
    for (const auto& t : ui_.Texts())
        told = told || t == kRecordSetOtherViewText;
    EXPECT_TRUE(told) << Said();
    EXPECT_FALSE(GetSourceProcessor(1)->IsVideoFileOpen());
    QVX_SourceProcessor* kept = GetSourceProcessor(0);
    ASSERT_TRUE(kept->IsVideoFileOpen());
    EXPECT_EQ(kept->GetVideoFilePath(), demo.behaviourFile.string());
    EXPECT_TRUE(PlaybackTimer().IsRunning());
}

// A session's file opened again in its view stops the files and lets the AVI data mode change
// again; the view works at the file's rate.
TEST_F(FileLoadRoadTest, a_file_opened_again_stops_and_takes_its_rate)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCF"));
    const demovideo::Result demo = MakeVideo("again", 30, 15);
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    Run(ID_FILE_PLAYBACK);
    ASSERT_EQ(frame_->GetFilePlayback().state.load(), kFilePlaybackPlaying);
    frame_->GetExperState().settingsApplied = true;
    ASSERT_TRUE(frame_->ReopenVideoFileForView(0, demo.behaviourFile.string()));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    EXPECT_EQ(p->GetPlayState(), kFilePlaybackStopped);
    EXPECT_EQ(frame_->GetFilePlayback().state.load(), kFilePlaybackStopped);
    EXPECT_FALSE(frame_->GetExperState().settingsApplied);
    EXPECT_EQ(p->GetFrameRate(), 15);
}

// A settings file loaded while a file plays at 8 times its speed puts it back to its own speed:
// the next Play runs the files at their rate. The factory settings pass the experiments root on.
TEST_F(FileLoadRoadTest, a_settings_load_puts_the_played_file_back_to_its_own_speed)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCF"));
    const demovideo::Result demo = MakeVideo("speed", 60);
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    const std::string settings = (dir_.path() / "speed.txt").string();
    ui_.AnswerFile(settings);
    Run(kSaveSettingsAs);
    ASSERT_TRUE(std::filesystem::exists(settings));

    frame_->GetRecordOwners().SetFilePlaySpeed(0, 3);
    Run(ID_FILE_PLAYBACK);
    EXPECT_DOUBLE_EQ(frame_->GetFilePlayback().playbackRate.load(), 240.0);
    Run(ID_FILE_STOP);

    ui_.AnswerFile(settings);
    Run(kLoadSettings);
    EXPECT_EQ(frame_->GetRecordOwners().GetFilePlaySpeed(0), 0);
    Run(ID_FILE_PLAYBACK);
    EXPECT_DOUBLE_EQ(frame_->GetFilePlayback().playbackRate.load(), 30.0);
    Run(ID_FILE_STOP);

    // The factory settings hand the experiments root to the sources' recorders again.
    MainExperimentList().m_rootFolder = dir_.path().string() + "/";
    Run(kRestoreFactorySettings);
    EXPECT_EQ(GetSourceProcessor(0)->GetDataRoot(), MainExperimentList().m_rootFolder);
    MainExperimentList().m_rootFolder.clear();
}

// Three-wavelength edition: a fiber video of the 465 nm channel is refused by the 560 nm view
// with the text that names its view and closed again; the 465 nm view takes it, stopped.
TEST_F(FileLoadRoadTest, a_fiber_video_goes_only_to_the_view_of_its_channel)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCL"));
    const demovideo::Result demo = MakeVideo("fiber", 10, 30, true);
    const PhotometryViewAssignment& roles = frame_->GetVideoState().roles;
    ASSERT_EQ(roles.view560, 2);
    EXPECT_FALSE(frame_->OpenVideoFileForView(roles.view560, demo.fiberFile.string()));
    EXPECT_TRUE(Shown("This video needs to be loaded to 465 nm photometry source.")) << Said();
    EXPECT_FALSE(GetSourceProcessor(roles.view560)->IsVideoFileOpen());

    frame_->GetExperState().settingsApplied = true;
    ASSERT_TRUE(frame_->OpenVideoFileForView(roles.view465, demo.fiberFile.string()));
    EXPECT_EQ(GetSourceProcessor(roles.view465)->GetPlayState(), kFilePlaybackStopped);
    EXPECT_FALSE(frame_->GetExperState().settingsApplied);
    EXPECT_TRUE(PlaybackTimer().IsRunning());
}

// The photometry edition's Source pane: the file chosen in its dialog is loaded stopped on its
// first frame, the file item shows it, the AVI data mode may change again and the playback
// timer runs; "Close All Video Files" empties the view again.
TEST_F(FileLoadRoadTest, a_file_chosen_in_the_source_pane_of_the_photometry_edition_is_loaded_stopped)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCL"));
    AddCurrentExperiment("Mice");
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kAddSessions);
    const demovideo::Result demo = MakeVideo("pane", 20, 30, true);
    ASSERT_NE(frame_->PresentPane(907), nullptr);
    Pump();
    CPropWndRec* pane = PaneWndAt(PropWndRecTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(pane));
    frame_->GetFilePlayback().state = kFilePlaybackPlaying;
    frame_->GetExperState().settingsApplied = true;
    ui_.AnswerFile(demo.behaviourFile.string());
    pane->OpenVideoFile();
    Pump();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(p->IsVideoFileOpen()) << Said();
    EXPECT_EQ(p->GetPlayState(), kFilePlaybackStopped);
    EXPECT_EQ(frame_->GetFilePlayback().state.load(), kFilePlaybackStopped);
    EXPECT_FALSE(frame_->GetExperState().settingsApplied);
    EXPECT_TRUE(PlaybackTimer().IsRunning());
    EXPECT_EQ(PlaybackTimer().GetPeriod(), 50u);

    Run(kCloseAllVideoFiles);
    EXPECT_FALSE(p->IsVideoFileOpen());
    EXPECT_TRUE(PlaybackTimer().IsRunning());

}

// Closing the files says once, in the log and in the capture log, which file left which view;
// a view that had no file says nothing. The capture log's time has two-digit seconds.
TEST_F(FileLoadRoadTest, a_closed_file_is_logged_once_by_name_and_an_empty_view_not_at_all)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCF", "11000000"));
    const demovideo::Result demo = MakeVideo("closed", 10);
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string())) << Said();
    ASSERT_FALSE(GetSourceProcessor(1)->IsVideoFileOpen());
    TessivLog& capture = frame_->GetVideoState().captureLog;
    capture.Open(dir_.path());
    ASSERT_TRUE(capture.IsOpen());
    NorvLog& log = TheNorvLog();
    const int from = log.m_lastIndex.load() + 1;

    Run(kCloseAllVideoFiles);

    std::vector<std::string> closed;
    for (int i = from; i <= log.m_lastIndex.load(); ++i)
        if (log.GetEntryCode(i) == "C109")
            closed.push_back(log.GetEntryMessage(i));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], "File " + demo.behaviourFile.string() + " closed for View 1");
    const std::filesystem::path file = capture.GetPath();
    capture.Close();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        if (line.find("\tC109\t") != std::string::npos) {
            ++lines;
            EXPECT_EQ(line.substr(line.find('\t')), "\tC109\t" + closed[0] + "\r");
            EXPECT_EQ(line.find('\t'), 11u) << "hh:mm:ss.hh: " << line;
        }
    EXPECT_EQ(lines, 1);
}

// "Close All Video Files" is shown in Files; it is disabled while the sessions are viewed as
// recorded or analysed, enabled while new sessions are added.
TEST_F(FileLoadRoadTest, close_all_video_files_follows_the_session_mode)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCL"));
    AddCurrentExperiment("Mice");
    QVX_ExperimentList& list = MainExperimentList();
    const struct {
        int mode;
        bool enabled;
    } cases[] = {{QVX_ExperimentList::kViewAsRecorded, false},
                 {QVX_ExperimentList::kAnalyze, false},
                 {QVX_ExperimentList::kAddSessions, true}};
    for (const auto& c : cases) {
        list.SetSessionMode(c.mode);
        const ui::CCmdUI cmd = Update(kCloseAllVideoFiles);
        EXPECT_EQ(cmd.visible, std::optional<bool>(true)) << c.mode;
        EXPECT_EQ(cmd.enabled, std::optional<bool>(c.enabled)) << c.mode;
    }
}

// Answers the recording's file-name dialog with OK.
struct AcceptNameDialog {
    AcceptNameDialog()
    {
        SetModalDialogRunner([](QDialog& dialog) {
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "OK")
                    b->click();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
    ~AcceptNameDialog() { SetModalDialogRunner(nullptr); }
};

// A recording of the played files ended by the DVR's Stop leaves the files stopped where they
// are: the source's play state and the playback state are stopped once its recorder has
// stopped, and "Close All Video Files", held while it recorded, is enabled again.
TEST_F(FileLoadRoadTest, a_recording_of_the_played_files_stopped_leaves_them_stopped)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame("BCF"));
    const std::filesystem::path folder = dir_.path() / "rec";
    std::filesystem::create_directories(folder);
    frame_->SetRecordingFolder(folder.string() + "/");
    const demovideo::Result demo = MakeVideo("record", 300);
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    Run(ID_FILE_PLAYBACK);
    {
        AcceptNameDialog dialog;
        Run(kDvrRecord);
    }
    ASSERT_TRUE(p->IsRecordStarted());
    ASSERT_TRUE(WaitUntil([&] { return recorder->GetFramesQueued() >= 5; }));
    EXPECT_EQ(Update(kCloseAllVideoFiles).enabled, std::optional<bool>(false));

    Run(kDvrStop);
    ASSERT_TRUE(WaitUntil([&] { return !recorder->IsRecording(); }));
    ASSERT_TRUE(recorder->WaitForPendingStop());
    ASSERT_TRUE(WaitUntil([&] { return p->GetPlayState() == kFilePlaybackStopped; }));
    EXPECT_EQ(frame_->GetFilePlayback().state.load(), kFilePlaybackStopped);
    // The files stay where they stopped: over a wait of many playback ticks at the file's rate
    // neither the frame shown nor the playback's frame moves on, and no frame is processed but
    // the one that was in flight at the stop.
    Pump();
    const int shown = p->GetShownFrameIndex();
    const int current = frame_->GetFilePlayback().currentFrame.load();
    const int processed = p->GetFramesProcessed();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(p->GetShownFrameIndex(), shown);
    EXPECT_EQ(frame_->GetFilePlayback().currentFrame.load(), current);
    EXPECT_LE(p->GetFramesProcessed(), processed + 1);
    EXPECT_EQ(p->GetPlayState(), kFilePlaybackStopped);
    EXPECT_EQ(frame_->GetFilePlayback().state.load(), kFilePlaybackStopped);
    EXPECT_EQ(Update(kCloseAllVideoFiles).enabled, std::optional<bool>(true));
}

}  // namespace
