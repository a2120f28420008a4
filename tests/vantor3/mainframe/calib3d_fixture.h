// The main frame of a 3D edition over a paced rig of three chessboard cameras, ready for the
// 3D calibration: the cameras deliver, the engine takes its snapshots without waits, and the
// frame tells a recording 3D properties pane what it shows. TearDown stops a running
// calibration and closes the frame under a watchdog. The 3D road tests derive from it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/rig/scene_chessboard.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/mainframe/mainfrm_calib3d.h"
#include "vantor3/mainframe/mainfrm_sources.h"

namespace norv::test {

// The 3D properties pane as the frame sees it: records what it is told.
class RecordingCalib3DPane : public I3DCalibrationPane {
public:
    void DisableItems() override { ++disabled; }
    void EnableItems() override { ++enabled; }
    void RefreshAll() override { ++refreshed; }
    std::string GetCalibrationStatus() const override { return status; }
    void SetCalibrationStatus(const std::string& text) override
    {
        status = text;
        texts.push_back(text);
    }
    bool Showed(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    int disabled = 0, enabled = 0, refreshed = 0;
    std::string status;
    std::vector<std::string> texts;
};

class Calib3DFrameTest : public RigFrameTest {
protected:
    // The trigger-box photometry edition with 3D features over the three chessboard cameras of
    // `rigText` (ChessboardRigText), paced by the box.
    void SetUpRig(const std::string& rigText)
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::SetUp());
        UseEdition("BCGK");
        ASSERT_NO_FATAL_FAILURE(InstallRig(rigText, 6));
    }

    void TearDown() override
    {
        if (frame_)
            CloseWatched([&] {
                if (g_pTavima && g_pTavima->IsCalibrationRunning())
                    frame_->Stop3DCalibration();
                frame_->SendMessage(WM_CLOSE);
                Pump();
            });
        RigFrameTest::TearDown();
    }

    // A frame whose three cameras deliver, with a fast calibration: no waits between the steps.
    void MakeFrame()
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::MakeFrame());
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(TheVideoConfig().cameraOn[static_cast<std::size_t>(i)]) << i;
        ASSERT_TRUE(WaitUntil([] {
            for (int i = 0; i < 3; ++i)
                if (!GetSourceProcessor(i) || GetSourceProcessor(i)->GetFramesProcessed() < 3)
                    return false;
            return true;
        })) << "the cameras' frames reach the processors: connected " << frame_->GetVideoSources()->IsCameraConnected(0)
            << ", camera " << frame_->GetVideoSources()->GetCamera(0) << ", processed "
            << (GetSourceProcessor(0) ? GetSourceProcessor(0)->GetFramesProcessed() : -1) << ", acquiring "
            << (GetSourceProcessor(0) ? GetSourceProcessor(0)->IsAcquiring() : false) << ", list " << TheCameraList.GetCount()
            << ", known " << TheCameraList.IsKnownModel(0);
        engine_ = g_pTavima;
        ASSERT_NE(engine_, nullptr);
        ASSERT_EQ(engine_->imageWidth, 752);
        engine_->SetSoundsFolder((dir_ / "no-sounds").string());
        engine_->SetGrid(3);  // the rig's board: 101.63 mm squares
        engine_->SetReferenceFrameDelay(0);
        engine_->SetSnapshotInterval(0);
        engine_->SetSnapshotsRequired(5);
        MainFrameCalib3DState& s = frame_->GetCalib3DState();
        s.startWaitMs = 0;
        frame_->Set3DCalibrationPane(&pane_);
    }

    // Runs `close`; a watchdog ends the process when it does not return.
    void CloseWatched(const std::function<void()>& close)
    {
        RunWatched("the main frame's end", [&] {
            close();
            frame_.reset();
        });
        EXPECT_EQ(g_pTavima, nullptr);
        for (int i = 0; i < kMaxVideoSources; ++i)
            EXPECT_EQ(GetSource(i), nullptr) << i;
    }

    // The single-reference calibration as a person makes it: the board held still while the
    // reference frame is taken (every camera must see it in one pose), then moved about for
    // each camera's snapshots and the pairs; waits for the calibration file. Returns the scene
    // frame whose board pose was the reference.
    std::uint64_t CalibrateWithTheBoardHeldForTheReference()
    {
        const std::filesystem::path file = dir_ / "rig.ncf";
        engine_->OpenCalibrationFile(file.string().c_str());
        // A pose in which every camera sees the whole board: the first one from the front.
        const rig::ChessboardScene* board = rig_->Cameras().front()->Chessboard();
        std::int64_t frame = -1;
        std::vector<std::array<double, 2>> corners;
        for (int pose = 0; pose < rig::ChessboardScene::kPoseCount && frame < 0 && board; ++pose) {
            const std::uint64_t f = static_cast<std::uint64_t>(pose) * board->Options().holdFrames;
            bool all = true;
            for (const auto& c : rig_->Cameras())
                all = all && c->Chessboard() && c->Chessboard()->Corners(f, corners);
            if (all)
                frame = static_cast<std::int64_t>(f);
        }
        EXPECT_GE(frame, 0) << "a pose that every camera sees";
        const std::uint64_t held = rig_->HoldBoardStill(true, frame);
        // The person starts once the cameras show the board held: images the cameras took before
        // the hold may still be on their way (the capture's ten buffers, its callback, the frame
        // slot and the frame being processed), and a snapshot answered by one of them would show
        // the board moving. Each view handles more frames than that pipeline holds first.
        constexpr int kFramesInFlight = 10 + 3;
        std::array<int, 3> handled{};
        for (int i = 0; i < 3; ++i)
            handled[static_cast<std::size_t>(i)] =
                GetSourceProcessor(i)->GetFramesProcessed() + GetSourceProcessor(i)->GetFramesSkipped();
        EXPECT_TRUE(WaitUntil([&] {
            for (int i = 0; i < 3; ++i)
                if (GetSourceProcessor(i)->GetFramesProcessed() + GetSourceProcessor(i)->GetFramesSkipped() <=
                    handled[static_cast<std::size_t>(i)] + kFramesInFlight)
                    return false;
            return true;
        })) << "the cameras show the held board";
        frame_->Start3DCalibration();
        EXPECT_TRUE(engine_->IsCalibrationRunning());
        EXPECT_TRUE(WaitUntil([&] { return !engine_->referenceStage.load() || !engine_->IsCalibrationRunning(); }))
            << "status " << pane_.status;
        rig_->HoldBoardStill(false);
        EXPECT_TRUE(WaitUntil(
            [&] { return engine_->IsCalibrated() && !engine_->IsCalibrationRunning() && !frame_->GetCalib3DState().timerArmed; },
            240))
            << "status " << pane_.status << ", delivered " << GetSourceProcessor(0)->GetCalibrationSnapshotsDelivered();
        EXPECT_TRUE(std::filesystem::exists(file));
        return held;
    }

    RecordingCalib3DPane pane_;
    CTavima* engine_ = nullptr;
};

}  // namespace norv::test
