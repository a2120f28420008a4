// The user's main roads through the program as it starts: the application object over the
// default edition and the simulated three-wavelength rig with its trigger box, driven the way
// the window drives it (commands, the video-source combo, the file playback commands) and
// checked by what a user would see or find on disk. The same program runs under the
// sanitizers through scripts/road; in the normal build it is one CTest case (label "road").
//
// The roads: live video in Cameras on every view, a recording of every source, settings saved,
// restored to the factory defaults and loaded again, the recording played in Files with a seek,
// back to Cameras, and the close; and a 3D calibration on the chessboard rig, whose file the
// 3D Properties pane loads back after the program was started again.
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gl_environment.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/mainframe/mainfrm_calib3d.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptavima/propwndtavima.h"
#include "vantor3/panes/proptavima/tavimaitems.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using namespace norv::road;
using norv::test::Pump;
using norv::test::WaitUntil;

class RoadTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
};

TEST_F(RoadTest, live_record_settings_factory_files_and_back_on_the_three_wavelength_rig)
{
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    MainFrameVideoState& video = frame.GetVideoState();

    // Cameras: every view of the rig shows live frames.
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }))
        << "live views: " << LiveViews().size();
    const std::vector<int> views = LiveViews();
    ASSERT_TRUE(EveryViewMovesOn(views, 10));

    // A recording of every source into the recording folder.
    const std::filesystem::path recordings = dir_.path() / "rec";
    UseRoadExperiment(frame, recordings);
    QVX_ExperimentList& experiments = MainExperimentList();
    std::string why;
    ASSERT_TRUE(RecordEveryView(program, views, 30, &why)) << why;
    for (int v : views) {
        if (CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder()) {
            EXPECT_EQ(r->GetLastStopCounts().dropped, 0) << "view " << v + 1;
        }
    }
    const std::vector<std::filesystem::path> avis = FilesIn(recordings, ".AVI");
    EXPECT_GE(avis.size(), views.size()) << "one recording per source";

    // Settings: saved, the factory defaults, loaded again.
    const std::filesystem::path settings = dir_.path() / "road-settings";
    program.prompts.AnswerFile(settings.string());
    ASSERT_TRUE(program.Command(kSaveSettingsAs));
    std::vector<std::filesystem::path> saved;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.path().filename().string().rfind("road-settings", 0) == 0)
            saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u) << "the settings file is written";
    ASSERT_TRUE(program.Command(kRestoreFactorySettings));
    Pump();
    program.prompts.AnswerFile(saved.front().string());
    ASSERT_TRUE(program.Command(kLoadSettings));
    Pump();
    ASSERT_TRUE(EveryViewMovesOn(views, 5)) << "live video after the load";

    // Files: the behaviour recording plays, seeks and plays on.
    const int files = IndexOf(video, VideoConfiguration::Files);
    const int cameras = IndexOf(video, VideoConfiguration::Cameras);
    ASSERT_GE(files, 0);
    ASSERT_GE(cameras, 0);
    frame.OnVideoSourceChanged(files);
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }));
    ASSERT_FALSE(avis.empty());
    // The behaviour file view is on (its toolbar button).
    constexpr UINT kBehaviourFile = 33460;
    if (!TheVideoConfig().fileOn[0]) {
        ASSERT_TRUE(program.Command(kBehaviourFile));
    }
    ASSERT_TRUE(TheVideoConfig().fileOn[0]);
    // One recording plays alone: the fiber file views that the switch turned on go off with
    // their toolbar buttons, which turn them off while no experiment is current (the factory
    // defaults leave none). Playback waits for a file in every view that is on.
    ASSERT_LT(experiments.GetCurrentExperimentIndex(), 0);
    const PhotometryViewAssignment& roles = video.roles;
    for (const auto& [toggle, view] : {std::pair{33457u, roles.view465}, std::pair{33459u, roles.view560},
                                       std::pair{33458u, roles.view410}}) {
        ASSERT_TRUE(TheVideoConfig().fileOn[static_cast<std::size_t>(view)]) << "view " << view + 1 << " is on in Files";
        ASSERT_TRUE(program.Command(toggle));
        EXPECT_FALSE(TheVideoConfig().fileOn[static_cast<std::size_t>(view)]) << "command " << toggle;
    }
    // The recording's experiment is current again to play its session files.
    if (experiments.GetCurrentExperimentIndex() < 0)
        experiments.SetCurrentExperimentIndex(0);
    // The recording with the most frames: on a heavily loaded machine one source may have
    // recorded too few frames to play on and seek in.
    const auto frameCount = [](const std::filesystem::path& avi) {
        CAviReader reader;
        reader.Open(avi.string());
        return reader.IsOpenedOk() ? reader.GetFrameCount() : 0;
    };
    const std::filesystem::path playedFile = *std::max_element(
        avis.begin(), avis.end(), [&](const auto& a, const auto& b) { return frameCount(a) < frameCount(b); });
    ASSERT_TRUE(frame.OpenVideoFileForView(0, playedFile.string()))
        << (program.prompts.messageBoxes.empty() ? "" : program.prompts.messageBoxes.back().text) << LastLogLines();
    QVX_SourceProcessor* played = GetSourceProcessor(0);
    ASSERT_TRUE(played->IsVideoFileOpen());
    // A file plays as soon as it is open; Play starts it when it stands still.
    if (!IsFilePlaybackAdvancing(frame.GetFilePlayback().state)) {
        ASSERT_TRUE(program.Command(ID_FILE_PLAYBACK));
    }
    ASSERT_TRUE(WaitUntil([&] { return played->GetShownFrameIndex() >= 5; }, 20))
        << LastLogLines();
    // Pause (a short recording may have played to its end and stopped by then), seek back,
    // play on.
    if (frame.GetFilePlayback().state.load() == kFilePlaybackPlaying) {
        ASSERT_TRUE(program.Command(ID_FILE_PLAYBACK));
    }
    ASSERT_NE(frame.GetFilePlayback().state.load(), kFilePlaybackPlaying);
    frame.SeekAndProcessFileSources(2);
    EXPECT_EQ(played->GetShownFrameIndex(), 2);
    if (frame.GetFilePlayback().state.load() == kFilePlaybackStopped) {
        // Play after the end of the files starts again after Stop.
        ASSERT_TRUE(program.Command(ID_FILE_STOP));
        frame.SeekAndProcessFileSources(2);
    }
    ASSERT_TRUE(program.Command(ID_FILE_PLAYBACK));
    ASSERT_TRUE(WaitUntil([&] { return played->GetShownFrameIndex() >= 4; }, 20));

    // Back to Cameras: live video again.
    frame.OnVideoSourceChanged(cameras);
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }));
    ASSERT_TRUE(EveryViewMovesOn(LiveViews(), 5));

    program.Close();
    EXPECT_EQ(program.Frame()->GetSafeHwnd(), nullptr);
}

TEST_F(RoadTest, a_3d_calibration_on_the_chessboard_rig_writes_its_calibration_file)
{
    // Three chessboard cameras paced by the trigger box, in the trigger-box edition with 3D.
    std::string rigText = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
    for (int c = 0; c < 3; ++c)
        rigText += "camera model=\"Firefly MV FMVU-03MTM\" serial=" + std::to_string(15230101 + c) +
                   " scene=chessboard board_view=" + std::to_string(c) + " board_cameras=3 board_hold=1\n";
    const std::filesystem::path rigFile = dir_.path() / "chessboard-rig.txt";
    {
        std::ofstream out(rigFile);
        out << rigText;
    }
    Program program(rigFile.c_str(), "BCGK");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; }))
        << "live views: " << LiveViews().size() << LastLogLines();
    ASSERT_TRUE(EveryViewMovesOn(LiveViews(), 3));

    CTavima* engine = g_pTavima;
    ASSERT_NE(engine, nullptr);
    engine->SetSoundsFolder((dir_.path() / "no-sounds").string());
    engine->SetGrid(3);  // the rig's board
    engine->SetReferenceFrameDelay(0);
    engine->SetSnapshotInterval(0);
    engine->SetSnapshotsRequired(5);
    frame.GetCalib3DState().startWaitMs = 0;
    const std::filesystem::path file = dir_.path() / "rig.ncf";
    engine->OpenCalibrationFile(file.string().c_str());
    frame.Start3DCalibration();
    ASSERT_TRUE(engine->IsCalibrationRunning()) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return engine->IsCalibrated() && !engine->IsCalibrationRunning() && !frame.GetCalib3DState().timerArmed; }, 280))
        << LastLogLines();
    EXPECT_TRUE(engine->HasPairwiseCalibration());
    EXPECT_TRUE(std::filesystem::exists(file)) << "the finished calibration's file";

    program.Close();
    EXPECT_EQ(program.Frame()->GetSafeHwnd(), nullptr);
}

// A run of 8 snapshots per camera on the rig's board (8 x 5 squares of 101.63 mm): the program is
// closed and started again with the same home, the 3D Properties pane is opened from its
// command and its "Load from NCF File" button loads the run's file, which brings back the board,
// the square, the snapshot count, every camera's poses and errors and the pairs' matrices.
TEST_F(RoadTest, a_3d_calibration_runs_file_loads_back_through_the_3d_pane_after_a_restart)
{
    std::string rigText = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
    for (int c = 0; c < 3; ++c)
        rigText += "camera model=\"Firefly MV FMVU-03MTM\" serial=" + std::to_string(15230101 + c) +
                   " scene=chessboard board_view=" + std::to_string(c) + " board_cameras=3 board_hold=1\n";
    const std::filesystem::path rigFile = dir_.path() / "chessboard-rig.txt";
    std::ofstream(rigFile) << rigText;
    const std::filesystem::path file = dir_.path() / "rig.ncf";
    struct Result {
        int cornersPerRow = 0, cornersPerColumn = 0, snapshots = 0;
        float squareSize = 0;
        std::array<cv::Mat, CTavima::kViews> poses, errors, intrinsics, distortion;
        std::array<double, CTavima::kViews> overall{};
        std::array<cv::Mat, CTavima::kPairs> pairs;
    };
    auto take = [](const CTavima& e) {
        Result r;
        r.cornersPerRow = e.cornersPerRow;
        r.cornersPerColumn = e.cornersPerColumn;
        r.snapshots = e.GetSnapshotsRequired();
        r.squareSize = e.squareSize;
        for (std::size_t v = 0; v < CTavima::kViews; ++v) {
            r.poses[v] = e.poseRows[v].clone();
            r.errors[v] = e.errorRow[v].clone();
            r.intrinsics[v] = e.cameraMatrix[v].clone();
            r.distortion[v] = e.distortion[v].clone();
            r.overall[v] = e.overallError[v];
        }
        for (std::size_t k = 0; k < CTavima::kPairs; ++k)
            if (e.pairs[k].present)
                r.pairs[k] = e.pairs[k].fundamentalMatrix.clone();
        return r;
    };
    auto startOnTheRig = [&](std::unique_ptr<Program>& program) {
        program = std::make_unique<Program>(rigFile.c_str(), "BCGK");
        ASSERT_TRUE(program->Start());
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; }))
            << "live views: " << LiveViews().size() << LastLogLines();
        ASSERT_TRUE(EveryViewMovesOn(LiveViews(), 3));
        ASSERT_NE(g_pTavima, nullptr);
        g_pTavima->SetSoundsFolder((dir_.path() / "no-sounds").string());
    };

    Result run;
    {
        std::unique_ptr<Program> program;
        ASSERT_NO_FATAL_FAILURE(startOnTheRig(program));
        CMainFrame& frame = *program->Frame();
        CTavima* engine = g_pTavima;
        engine->SetGrid(3); // the rig's board
        engine->SetReferenceFrameDelay(0);
        engine->SetSnapshotInterval(0);
        engine->SetSnapshotsRequired(8);
        frame.GetCalib3DState().startWaitMs = 0;
        engine->OpenCalibrationFile(file.string().c_str());
        frame.Start3DCalibration();
        ASSERT_TRUE(engine->IsCalibrationRunning()) << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] { return engine->IsCalibrated() && !engine->IsCalibrationRunning() && !frame.GetCalib3DState().timerArmed; }, 280))
            << LastLogLines();
        ASSERT_TRUE(std::filesystem::exists(file)) << LastLogLines();
        run = take(*engine);
        ASSERT_EQ(run.poses[0].rows, 9) << "the reference frame and eight snapshots";
        program->Close();
    }

    std::unique_ptr<Program> program;
    ASSERT_NO_FATAL_FAILURE(startOnTheRig(program));
    CTavima& engine = *g_pTavima;
    if (!PropWndTavimaPtr)
        program->Command(static_cast<UINT>(PaneId::Properties3D));
    ASSERT_TRUE(WaitUntil([] { return PropWndTavimaPtr != nullptr; }, 10)) << "the 3D Properties pane";
    CPropWndTavima& pane = *PropWndTavimaPtr;
    auto* load = dynamic_cast<shell::CQVXCustom3ButtonBoxItem*>(pane.FindItem(0, tavima::kLoadNcf));
    ASSERT_NE(load, nullptr);
    load->Select();
    Pump();
    pane.GetGrid().RedrawNow();
    program->prompts.AnswerFile(file.string());
    ASSERT_TRUE(load->GetButton(1) && load->GetButton(1)->Click()) << "the Load button";
    Pump();
    ASSERT_TRUE(engine.IsCalibrated()) << engine.GetLastFileError() << LastLogLines();

    const Result loaded = take(engine);
    EXPECT_EQ(loaded.cornersPerRow, 7);
    EXPECT_EQ(loaded.cornersPerColumn, 4);
    EXPECT_FLOAT_EQ(loaded.squareSize, run.squareSize);
    EXPECT_FLOAT_EQ(loaded.squareSize, 101.63f);
    EXPECT_EQ(loaded.snapshots, 8);
    for (std::size_t v = 0; v < 3; ++v) {
        ASSERT_EQ(loaded.poses[v].rows, run.poses[v].rows) << v;
        ASSERT_EQ(loaded.errors[v].cols, run.errors[v].cols) << v;
        EXPECT_EQ(cv::norm(loaded.poses[v], run.poses[v], cv::NORM_INF), 0.0) << v;
        EXPECT_EQ(cv::norm(loaded.errors[v], run.errors[v], cv::NORM_INF), 0.0) << v;
        EXPECT_EQ(cv::norm(loaded.intrinsics[v], run.intrinsics[v], cv::NORM_INF), 0.0) << v;
        EXPECT_EQ(cv::norm(loaded.distortion[v], run.distortion[v], cv::NORM_INF), 0.0) << v;
        EXPECT_DOUBLE_EQ(loaded.overall[v], run.overall[v]) << v;
    }
    for (std::size_t k = 0; k < CTavima::kPairs; ++k) {
        ASSERT_EQ(loaded.pairs[k].empty(), run.pairs[k].empty()) << "pair " << k;
        if (!run.pairs[k].empty()) {
            EXPECT_EQ(cv::norm(loaded.pairs[k], run.pairs[k], cv::NORM_INF), 0.0) << "pair " << k;
        }
    }
    EXPECT_EQ(engine.GetCalibrationName(), file.string());
    program->Close();
}

} // namespace

