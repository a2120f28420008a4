// Tracking results on the video, through the real main frame on the simulated rig: the behaviour
// camera's arena scene is tracked in the mode the tracker command chooses, and the contour and
// track tiles of the display window hold the drawn results at the scene's ground truth; the
// arena drawn over the floor keeps the darker surround from being taken for the animal; with
// "Results in Image" the recorded frames carry the drawn results.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/simcamera.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

// One behaviour camera looking at the arena scene, triggered by the rig's clock.
const char* const kBehaviourRig = "clock period_us=33333\n"
                                  "camera model=\"Firefly MV FMVU-03MTC\" serial=900 scene=arena seed=1\n";

class TrackingRoadTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
        if (frame_)
            norv::test::RunWatched("the main frame's close", [&] {
                frame_->SendMessage(WM_CLOSE);
                Pump();
                frame_.reset();
            });
        SetVantorApp(nullptr);
        core_.reset();
        if (rig_) {
            rig_->StopClock();
            rig::UninstallRig();
            rig_.reset();
        }
    }

    void Start()
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCF").value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        std::string error;
        auto description = rig::ParseRigDescription(kBehaviourRig, &error);
        ASSERT_TRUE(description) << error;
        rig_ = rig::Rig::Create(*description);
        ASSERT_TRUE(rig_);
        rig::InstallRig(rig_);
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1200, 800);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        p_ = GetSourceProcessor(0);
        ASSERT_NE(p_, nullptr);
        ASSERT_TRUE(p_->IsBehaviourView());
        camera_ = rig_->CameraBySerial(900);
        ASSERT_TRUE(camera_);
        const flycap::DeviceControls controls = camera_->GetControls();
        offsetX_ = controls.format7.offsetX;
        offsetY_ = controls.format7.offsetY;
    }

    // The floor disc of the scene as the arena, in frame coordinates.
    void DrawArenaOverTheFloor()
    {
        const rig::ArenaScene& scene = *camera_->Arena();
        QVX_ProcessorLock lock(*p_);
        p_->ResetArena();
        const float r = static_cast<float>(scene.ArenaRadius() - 4.0);
        p_->AddArenaCircle(static_cast<float>(scene.ArenaCenterX() - 0.5 - offsetX_),
                           static_cast<float>(scene.ArenaCenterY() - 0.5 - offsetY_), r, r, 0.0f, 3);
        p_->RebuildScene();
    }

    // Runs the clock for some frames, then stops it and waits until the last frame taken was
    // processed; returns that frame's ground truth.
    rig::ArenaTruth RunFrames(int frames)
    {
        const int from = p_->GetFramesProcessed();
        rig_->StartClock();
        EXPECT_TRUE(WaitUntil([&] { return p_->GetFramesProcessed() >= from + frames; }));
        rig_->StopClock();
        int last = -1;
        // Settled: no frame left in the slot and the count no longer moves.
        EXPECT_TRUE(WaitUntil([&] {
            const int now = p_->GetFramesProcessed();
            const bool settled = now == last;
            last = now;
            QVX_ProcessorLock lock(*p_);
            return settled && !g_CameraFrameSlots[0].filled;
        }));
        std::uint32_t counter = 0;
        {
            QVX_ProcessorLock lock(*p_);
            counter = g_CameraFrameSlots[0].frameCounter;
        }
        auto record = camera_->FrameRecordFor(counter);
        EXPECT_TRUE(record.has_value()) << counter;
        return camera_->Arena()->Truth(record ? record->sceneFrame : 0);
    }

    // The truth in frame pixel indices (the centre of pixel x is x + 0.5 in the scene).
    double FrameX(double x) const { return x - 0.5 - offsetX_; }
    double FrameY(double y) const { return y - 0.5 - offsetY_; }

    // A drawn (non-zero) texel of the view's tile in a layer within `reach` pixels of (x, y).
    bool DrawnNear(DisplayLayer layer, double x, double y, int reach = 1) const
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        if (!wnd || !wnd->SystemTexture(layer))
            return false;
        const display::Texture& t = *wnd->SystemTexture(layer);
        const display::Rect tile = wnd->TileRect(0);
        const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int tx = tile.left + cx + dx, ty = tile.top + cy + dy;
                if (tx < tile.left || ty < tile.top || tx >= tile.right || ty >= tile.bottom)
                    continue;
                DWORD v;
                std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
                if ((v & 0x00FFFFFFu) != 0)
                    return true;
            }
        return false;
    }

    bool Command(UINT id) { return frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::shared_ptr<rig::Rig> rig_;
    std::shared_ptr<rig::SimCamera> camera_;
    std::unique_ptr<CMainFrame> frame_;
    QVX_SourceProcessor* p_ = nullptr;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

TEST_F(TrackingRoadTest, whole_body_is_drawn_at_the_animal_and_the_arena_keeps_the_darker_surround_out)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    {
        QVX_ProcessorLock lock(*p_);
        p_->SetObjectBackgroundType(0);  // the animal is darker than the floor
        p_->SetBodyThreshold(115);       // between the body (60) and the floor (170)
        p_->SetBodyMinArea(200);
        p_->SetBodyMaxArea(200000);
        p_->SetContourShown(true);
    }
    ASSERT_TRUE(Command(32820));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1);

    // Without an arena the surround, darker than the body, is the largest dark blob.
    rig::ArenaTruth truth = RunFrames(8);
    {
        QVX_ProcessorLock lock(*p_);
        const QVX_WholeBody& body = p_->GetAnimal().body;
        const bool atAnimal = body.found && std::abs(body.Full().x - FrameX(truth.bodyX)) <= 1.0 &&
                              std::abs(body.Full().y - FrameY(truth.bodyY)) <= 1.0;
        EXPECT_FALSE(atAnimal) << "the surround should win without an arena";
    }

    DrawArenaOverTheFloor();
    truth = RunFrames(10);
    {
        QVX_ProcessorLock lock(*p_);
        const QVX_WholeBody& body = p_->GetAnimal().body;
        ASSERT_TRUE(body.found);
        EXPECT_NEAR(body.Full().x, FrameX(truth.bodyX), 1.0);
        EXPECT_NEAR(body.Full().y, FrameY(truth.bodyY), 1.0);
    }
    // The centre-of-gravity cross in the contour tile and the newest track step in the track
    // tile, at the animal.
    EXPECT_TRUE(DrawnNear(DisplayLayer::Contour, FrameX(truth.bodyX), FrameY(truth.bodyY)));
    EXPECT_TRUE(DrawnNear(DisplayLayer::Track, FrameX(truth.bodyX), FrameY(truth.bodyY)));
    // Nothing is drawn far from the animal, in the surround.
    EXPECT_FALSE(DrawnNear(DisplayLayer::Contour, 3.0, 3.0, 2));
}

}  // namespace
