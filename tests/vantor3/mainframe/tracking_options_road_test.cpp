// A tracking option the user changes in a pane changes what the tracker reports, through the real
// main frame on the three-wavelength rig: the behaviour camera's arena scene is tracked as a whole
// body, the rig is stepped one frame at a time, and the body's speed is checked against the
// scene's ground truth over the window that the Global pane's "Speed Averaging Interval (s)"
// chooses (0 gives instant speeds from two frames).
#include <QApplication>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/simcamera.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kWholeBody = 32820;

class TrackingOptionsRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    // The three-wavelength edition on its rig, the clock stopped: the test steps it. The body is
    // tracked inside the arena drawn over the floor.
    void Start()
    {
        UseEdition("BCL");
        winApp_.SetPrompts(&boxes_);
        ASSERT_NO_FATAL_FAILURE(InstallRig(rig::kThreeWavelengthRigText, 7, 3, /*startClock=*/false));
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 900));
        ASSERT_NO_FATAL_FAILURE(WaitForSettledLayout());
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        AddCurrentExperiment("Mouse A");
        p_ = GetSourceProcessor(0);
        ASSERT_NE(p_, nullptr);
        camera_ = rig_->CameraBySerial(15230001);
        ASSERT_TRUE(camera_ && camera_->Arena());
        const flycap::DeviceControls controls = camera_->GetControls();
        offsetX_ = controls.format7.offsetX;
        offsetY_ = controls.format7.offsetY;
        const rig::ArenaScene& scene = *camera_->Arena();
        {
            QVX_ProcessorLock lock(*p_);
            // The animal is darker than the floor (grey levels: body 45, floor 127).
            p_->SetObjectBackgroundType(0);
            p_->SetBodyThreshold(170);
            p_->SetBodyMinArea(200);
            p_->SetBodyMaxArea(200000);
            p_->ResetArena();
            const float r = static_cast<float>(scene.ArenaRadius() - 4.0);
            p_->AddArenaCircle(static_cast<float>(scene.ArenaCenterX() - 0.5 - offsetX_),
                               static_cast<float>(scene.ArenaCenterY() - 0.5 - offsetY_), r, r, 0.0f, 3);
            p_->RebuildScene();
        }
        ASSERT_TRUE(frame_->OnCmdMsg(kWholeBody, ui::CmdCode::Execute, nullptr));
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1);
        ASSERT_NE(frame_->PresentPane(914), nullptr) << "the Global pane";
        Pump();
        ASSERT_TRUE(IsPaneWndOpen(PropWndGlobalPtr));
    }

    // One tick of the rig: the behaviour camera's next frame, processed. Returns its scene frame.
    std::uint64_t StepOneFrame()
    {
        const int from = p_->GetFramesProcessed();
        rig_->Step(1);
        EXPECT_TRUE(WaitUntil([&] {
            QVX_ProcessorLock lock(*p_);
            return p_->GetFramesProcessed() > from && !g_CameraFrameSlots[0].filled;
        }));
        std::uint32_t counter = 0;
        {
            QVX_ProcessorLock lock(*p_);
            counter = g_CameraFrameSlots[0].frameCounter;
        }
        auto record = camera_->FrameRecordFor(counter);
        EXPECT_TRUE(record.has_value()) << counter;
        return record ? record->sceneFrame : 0;
    }

    // The truth of a scene frame in frame pixel indices (the centre of pixel x is x + 0.5).
    std::pair<double, double> Body(std::uint64_t sceneFrame) const
    {
        const rig::ArenaTruth t = camera_->Arena()->Truth(sceneFrame);
        return {t.bodyX - 0.5 - offsetX_, t.bodyY - 0.5 - offsetY_};
    }

    ui::ScriptedPrompts boxes_{"NorvPhoto"};
    std::shared_ptr<rig::SimCamera> camera_;
    QVX_SourceProcessor* p_ = nullptr;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

TEST_F(TrackingOptionsRoadTest, the_speed_averaging_interval_of_the_global_pane_sets_the_window_of_the_body_speed)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* slider =
        dynamic_cast<shell::CQVXCustomSliderItem*>(PropWndGlobalPtr->GetGrid().FindItem(globalitem::kSpeedInterval));
    ASSERT_NE(slider, nullptr) << "the Global pane's speed averaging row";

    struct Row {
        float seconds;  // the slider's value
        int frames;     // the speed window at 30 frames per second: ceil(seconds * 30), at least 2
    };
    // Changed one after the other as a user slides it: up, down to instant speeds, up again.
    const Row rows[] = {{1.0f, 30}, {0.0f, 2}, {0.5f, 15}, {2.0f, 60}};
    std::vector<std::uint64_t> frames;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        slider->SetValue(row.seconds);
        Pump();
        {
            QVX_ProcessorLock lock(*p_);
            EXPECT_NEAR(p_->GetSpeedWindow(), std::max(static_cast<double>(row.seconds), 1.0 / 30.0), 1e-6);
            ASSERT_EQ(p_->GetAnimal().body.speedWindow, row.frames);
            ASSERT_NEAR(p_->GetAnimal().body.frameInterval, 1.0 / 30.0, 1e-9);
        }
        // A full window of new frames, each one tracked.
        frames.clear();
        for (int k = 0; k < row.frames + 3; ++k) {
            frames.push_back(StepOneFrame());
            QVX_ProcessorLock lock(*p_);
            ASSERT_TRUE(p_->GetAnimal().body.found) << "frame " << k;
        }
        for (std::size_t k = 1; k < frames.size(); ++k)
            ASSERT_EQ(frames[k], frames[k - 1] + 1) << "every scene frame reached the tracker";
        // The truth: the distance the body went between the window's oldest and newest frames
        // over the time between them.
        const auto [x1, y1] = Body(frames.back());
        const auto [x0, y0] = Body(frames[frames.size() - static_cast<std::size_t>(row.frames)]);
        const double span = (row.frames - 1) / 30.0;
        const double truth = std::hypot(x1 - x0, y1 - y0) / span;
        float speed = 0.0f;
        {
            QVX_ProcessorLock lock(*p_);
            speed = p_->GetAnimal().body.speed;
        }
        // The tracked centre lies within a pixel of the truth at each end.
        EXPECT_NEAR(speed, truth, 2.0 / span);
        std::printf("speed window %.1f s (%d frames): tracked %.2f px/s, truth %.2f px/s\n", row.seconds, row.frames,
                    speed, truth);
    }
}

}  // namespace
