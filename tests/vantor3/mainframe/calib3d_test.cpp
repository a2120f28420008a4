// The main frame's 3D calibration on a real X display: a 3D edition over a rig of three
// chessboard cameras, the frame's start, timer-104 steps and end running the engine through the
// processors' snapshot path to a calibration, the user's stop, and the frame going away while a
// calibration runs.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "calib3d_fixture.h"
#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_calib3d.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/panes/videoview.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

// Counts the logger's lines that hold a text (any thread).
class LineCounter : public NorvLogSubscriber {
public:
    explicit LineCounter(const char* text) : text_(text) { TheNorvLog().AddSubscriber(this); }
    ~LineCounter() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        if (message && std::strstr(message, text_))
            count.fetch_add(1);
    }
    std::atomic<int> count{0};

private:
    const char* text_;
};

class FrameCalib3DTest : public norv::test::Calib3DFrameTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpRig(norv::test::ChessboardRigText(3))); }
};

TEST_F(FrameCalib3DTest, single_reference_calibration_runs_through_the_snapshot_path_to_a_calibration_file)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    const std::filesystem::path file = dir_ / "rig.ncf";
    engine_->OpenCalibrationFile(file.string().c_str());
    GetSourceProcessor(1)->SetFilenameVisible(true);
    GetSourceProcessor(2)->SetTimecodeVisible(true);
    CTrackModeController* run = GetTrackModeController();
    ASSERT_NE(run, nullptr);
    run->SetMode(CTrackModeController::kModeMarkers);
    LineCounter started("3D calibration started"), done("3D calibration finished successfully");

    frame_->Start3DCalibration();
    EXPECT_TRUE(engine_->IsCalibrationRunning());
    EXPECT_EQ(pane_.disabled, 1);
    EXPECT_EQ(run->GetMode(), 0) << "tracking is off while the boards are taken";
    EXPECT_FALSE(GetSourceProcessor(1)->IsFilenameVisible());
    EXPECT_FALSE(GetSourceProcessor(2)->IsTimecodeVisible());

    // The close is refused while the calibration runs.
    frame_->SendMessage(WM_CLOSE);
    EXPECT_NE(frame_->GetSafeHwnd(), nullptr);
    ASSERT_FALSE(prompts_.shown.empty());
    EXPECT_EQ(prompts_.shown.back().text, "Cannot exit. Stop calibration first.");

    ASSERT_TRUE(WaitUntil([&] { return engine_->IsCalibrated() && !engine_->IsCalibrationRunning() && !frame_->GetCalib3DState().timerArmed; }, 240))
        << "status " << pane_.status << ", delivered " << GetSourceProcessor(0)->GetCalibrationSnapshotsDelivered();

    // The steps, in order: the reference, each camera's snapshots, then the pairs.
    ASSERT_FALSE(pane_.texts.empty());
    EXPECT_EQ(pane_.texts.front(), "R00");
    for (const char* step : {"A01", "A05", "B01", "C01", "C05", "A01 - B01 (01)", "B01 - C01 (01)"})
        EXPECT_TRUE(pane_.Showed(step)) << step;
    EXPECT_LT(std::find(pane_.texts.begin(), pane_.texts.end(), "C05") - pane_.texts.begin(),
              std::find(pane_.texts.begin(), pane_.texts.end(), "A01 - B01 (01)") - pane_.texts.begin());

    EXPECT_TRUE(engine_->HasPairwiseCalibration());
    EXPECT_GE(pane_.enabled, 1);
    EXPECT_GE(pane_.refreshed, 1);
    EXPECT_EQ(started.count.load(), 1);
    EXPECT_EQ(done.count.load(), 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(engine_->poseRows[static_cast<std::size_t>(c)].rows, engine_->PoseRowCount(c)) << c;
        EXPECT_LT(engine_->overallError[static_cast<std::size_t>(c)], 0.5) << c;
        EXPECT_GE(GetSourceProcessor(c)->GetCalibrationSnapshotsDelivered(), 10) << c;
        EXPECT_EQ(GetSourceProcessor(c)->GetCalibrationSnapshotsRefused(), 0) << c;
        EXPECT_FALSE(frame_->GetCalib3DState().views[static_cast<std::size_t>(c)].corners.empty()) << c;
    }
    EXPECT_FALSE(GetSourceProcessor(3)->IsCalibrationSnapshotRequested(kSnapshotReference));
    EXPECT_GT(frame_->GetCalib3DState().soundsPlayed, 0) << "the prompts reach the frame";
    EXPECT_TRUE(std::filesystem::exists(file)) << "the finished calibration's file";
    // The end restores what the start changed.
    EXPECT_EQ(run->GetMode(), CTrackModeController::kModeMarkers);
    EXPECT_TRUE(GetSourceProcessor(1)->IsFilenameVisible());
    EXPECT_TRUE(GetSourceProcessor(2)->IsTimecodeVisible());
    EXPECT_FALSE(GetSourceProcessor(0)->IsFilenameVisible());
    EXPECT_EQ(prompts_.shown.size(), 1u) << prompts_.shown.back().text;
}

TEST_F(FrameCalib3DTest, stop_interrupts_once_keeps_the_earlier_calibration_file_and_restores_tracking)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    // A calibration completed earlier stays on disk when a later run is interrupted.
    const std::filesystem::path file = dir_ / "rig.ncf";
    {
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("earlier", f);
        std::fclose(f);
    }
    engine_->OpenCalibrationFile(file.string().c_str());
    engine_->SetCalibrationType(1);  // the chain of references
    GetTrackModeController()->SetMode(CTrackModeController::kModeLeds);
    LineCounter interrupted("3D calibration interrupted and not ready");

    frame_->Start3DCalibration();
    ASSERT_TRUE(WaitUntil([&] { return pane_.Showed("AR - BR") || pane_.Showed("AR - CR") || pane_.Showed("BR - CR"); }))
        << "status " << pane_.status;
    EXPECT_EQ(pane_.texts.front(), "Main reference");
    frame_->Stop3DCalibration();
    EXPECT_FALSE(engine_->IsCalibrationRunning());
    EXPECT_FALSE(engine_->IsCalibrated());
    EXPECT_EQ(interrupted.count.load(), 1);
    EXPECT_EQ(GetTrackModeController()->GetMode(), CTrackModeController::kModeLeds);
    EXPECT_GE(pane_.enabled, 1);
    EXPECT_FALSE(frame_->GetCalib3DState().timerArmed);
    for (int i = 0; i < 3; ++i)
        for (int kind = 0; kind < kSnapshotKindCount; ++kind)
            EXPECT_FALSE(GetSourceProcessor(i)->IsCalibrationSnapshotRequested(kind)) << i << " " << kind;
    // A second stop changes nothing.
    frame_->Stop3DCalibration();
    Pump();
    EXPECT_EQ(interrupted.count.load(), 1);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 7u) << "the earlier file is untouched";
    EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(FrameCalib3DTest, start_without_cameras_is_refused)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_EQ(frame_->OnVideoSourceChanged(1), 1);  // to Files
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    frame_->Start3DCalibration();
    EXPECT_FALSE(engine_->IsCalibrationRunning());
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].text, "Cannot start 3D calibration: no camera is active.");
    EXPECT_EQ(pane_.disabled, 0);
}

TEST_F(FrameCalib3DTest, failure_for_cameras_without_reference_frame_shows_the_C218_box_and_unlocks_the_pane)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    LineCounter failed("3D calibration failed: there are cameras without reference frame");
    frame_->SendMessage(WM_CALIB3D_FINISHED, 2, 0);
    ASSERT_EQ(prompts_.shown.size(), 1u);
    ASSERT_NE(GetVantorApp(), nullptr);
    EXPECT_EQ(prompts_.shown[0].title, GetVantorApp()->GetMessageTitle());
    EXPECT_EQ(prompts_.shown[0].text, "C218 3D calibration failed: there are cameras without reference frame");
    EXPECT_EQ(failed.count.load(), 1);
    EXPECT_FALSE(engine_->IsCalibrated());
    EXPECT_EQ(pane_.enabled, 1);
    EXPECT_EQ(pane_.refreshed, 1);
    // Any other result changes nothing.
    frame_->SendMessage(WM_CALIB3D_FINISHED, 7, 0);
    EXPECT_EQ(prompts_.shown.size(), 1u);
    EXPECT_FALSE(engine_->IsCalibrated());
}

// A board of 9 x 6 inner corners set (as a settings file's calibration block sets it) while the
// rig shows its 7 x 4 board: the run stays at its reference frame, and after the set time the
// user gets a warning box and the log a line that name the corners the calibration looks for.
TEST_F(FrameCalib3DTest, a_board_the_cameras_do_not_show_is_told_with_the_corners_expected)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    engine_->cornersPerRow = 9;
    engine_->cornersPerColumn = 6;
    engine_->SetBoardMissingSeconds(1.0);
    LineCounter told("no board of 9 x 6 inner corners (10 x 7 squares) was found in camera");
    engine_->OpenCalibrationFile((dir_ / "rig.ncf").string().c_str());
    frame_->Start3DCalibration();
    ASSERT_TRUE(engine_->IsCalibrationRunning());
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return told.count.load() >= 1 && !prompts_.shown.empty();
    }, 60)) << "status " << pane_.status << ", delivered " << GetSourceProcessor(0)->GetCalibrationSnapshotsDelivered();
    ASSERT_EQ(prompts_.shown.size(), 1u) << "one box, not one per camera";
    EXPECT_NE(prompts_.shown.front().text.find("9 x 6 inner corners"), std::string::npos) << prompts_.shown.front().text;
    EXPECT_TRUE(engine_->referenceStage.load()) << "still at the reference frame";
    EXPECT_EQ(pane_.status, "R00");
    frame_->Stop3DCalibration();
    EXPECT_FALSE(engine_->IsCalibrated());
}

// The engine's board-quality and accuracy prompts are written into the top band of the view's
// arena tile, and a cleared prompt empties the band again (the band is drawn on the UI thread's
// next turn after the prompt is taken, so each check waits for it).
TEST_F(FrameCalib3DTest, board_quality_and_accuracy_prompts_are_written_on_the_view)
{
    EXPECT_EQ(BoardQualityPromptText(true, 28), "Good");
    EXPECT_EQ(BoardQualityPromptText(false, 5), "Cannot find all corners");
    EXPECT_EQ(BoardQualityPromptText(false, 0), "Wrong or part board");
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    CND3DWnd* wnd = frame_->GetDisplayWindow();
    ASSERT_TRUE(wnd && wnd->IsReady());
    auto bandDrawn = [&](int view) {
        const display::Texture* t = wnd->SystemTexture(DisplayLayer::Arena);
        if (!t)
            return false;
        const display::Rect tile = wnd->TileRect(view);
        for (int y = tile.top; y < tile.top + 28 && y < tile.bottom; ++y)
            for (int x = tile.left; x < tile.right; ++x) {
                DWORD v;
                std::memcpy(&v, t->Bits() + static_cast<std::ptrdiff_t>(y) * t->Pitch() + x * 4, 4);
                if ((v & 0x00FFFFFFu) != 0)
                    return true;
            }
        return false;
    };
    MainFrameCalib3DState& s = frame_->GetCalib3DState();
    auto promptOf = [&](int view) { return s.views[static_cast<std::size_t>(view)].promptText; };
    EXPECT_FALSE(bandDrawn(1));
    s.host.ShowBoardQuality(1, false, 5, BoardBrightness::Fine);
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return promptOf(1) == "Cannot find all corners" && bandDrawn(1);
    })) << "prompt \"" << promptOf(1) << "\", band drawn " << bandDrawn(1);
    EXPECT_FALSE(bandDrawn(2)) << "only the view the prompt is for";
    // A resize or a zone edit draws the view's arena layer anew: the prompt is written back.
    CVideoView* view1 = GetVideoView(1);
    ASSERT_NE(view1, nullptr);
    view1->UpdateOverlay(GetSourceProcessor(1)->GetArena());
    EXPECT_TRUE(bandDrawn(1)) << "the prompt after the view's arena layer was drawn anew";
    s.host.ShowLowAccuracy(2);
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return promptOf(2) == "Low accuracy" && bandDrawn(2);
    })) << "prompt \"" << promptOf(2) << "\", band drawn " << bandDrawn(2);
    s.host.ClearPromptShown(1);
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return promptOf(1).empty() && !bandDrawn(1);
    })) << "prompt \"" << promptOf(1) << "\", band drawn " << bandDrawn(1);
    EXPECT_TRUE(bandDrawn(2));
}

// The frame goes while the workers may be inside a work on snapshots the cameras just delivered.
TEST_F(FrameCalib3DTest, destroying_the_frame_mid_calibration_neither_hangs_nor_crashes)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
        engine_->SetCalibrationType(round);
        frame_->Start3DCalibration();
        ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetCalibrationSnapshotsDelivered() >= 2 + round; }));
        ASSERT_TRUE(engine_->IsCalibrationRunning());
        CloseWatched([&] { frame_->DestroyWindow(); });
        engine_ = nullptr;
    }
}

} // namespace

namespace {

// The brightness judgement and the prompt it gives a board that was not found, at and around
// the two thresholds; a found board is "Good" whatever the light.
TEST(BoardBrightnessTest, the_mean_grey_level_picks_the_prompt_of_a_board_not_found)
{
    auto uniform = [](int grey) { return cv::Mat(48, 64, CV_8UC1, cv::Scalar(grey)); };
    cv::Mat halfWhite(48, 64, CV_8UC1, cv::Scalar(0));
    halfWhite(cv::Rect(0, 0, 32, 48)).setTo(255);  // mean 127.5: a board of black and white
    const struct {
        const char* what;
        cv::Mat grey;
        BoardBrightness judged;
        int corners;
        const char* prompt;
    } cases[] = {
        {"black", uniform(0), BoardBrightness::TooDark, 0, "Too dark"},
        {"just below the dark threshold", uniform(39), BoardBrightness::TooDark, 12, "Too dark"},
        {"at the dark threshold", uniform(40), BoardBrightness::Fine, 12, "Cannot find all corners"},
        {"half black, half white", halfWhite, BoardBrightness::Fine, 0, "Wrong or part board"},
        {"at the bright threshold", uniform(215), BoardBrightness::Fine, 0, "Wrong or part board"},
        {"just above the bright threshold", uniform(216), BoardBrightness::TooBright, 3, "Too bright"},
        {"white", uniform(255), BoardBrightness::TooBright, 0, "Too bright"},
        {"empty", cv::Mat(), BoardBrightness::Fine, 0, "Wrong or part board"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BoardBrightness b = JudgeBoardBrightness(c.grey);
        EXPECT_EQ(b, c.judged);
        EXPECT_EQ(BoardQualityPromptText(false, c.corners, b), c.prompt);
        EXPECT_EQ(BoardQualityPromptText(true, 28, b), "Good");
    }
}

} // namespace
