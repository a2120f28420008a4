// The "&PHT Tools" modes of the main frame on the simulated three-wavelength rig and a real X
// display: an LED test mode switches the trigger box's LED to its steady setting and the other
// cameras off, and its end brings both back (offering to restore a raised current); the
// fiber-window positioning lets the video view move the window's rectangle, and its end moves
// the cameras' fiber windows and keeps them for the next start.
#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/cmdui.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kTest465 = 33493, kTest410 = 33494, kTest560 = 33495, kPositioning = 33505, kBehaviourCamera = 33407;
constexpr UINT kFpsPane = 50156;

class FrameTestModesTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        SetModalDialogRunner(nullptr);
        RigFrameTest::TearDown();
    }

    // The three-wavelength edition on the paced rig with its trigger box, in Cameras, with an
    // experiment current.
    void MakeRigFrame()
    {
        if (!core_) {
            UseEdition("BCL");
            ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
            AddCurrentExperiment("Mouse A");
        }
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        frame_->KillTimer(100);
        ASSERT_TRUE(SourcesProcessed(4, 3)) << "the cameras deliver frames";
    }

    void Run(UINT id)
    {
        ASSERT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr));
        Pump();
    }

    ui::CCmdUI Update(UINT id)
    {
        ui::CCmdUI cmd(id);
        EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Update, &cmd));
        return cmd;
    }

    void Tick()
    {
        frame_->SendMessage(WM_TIMER, 100);
        Pump();
    }

    static std::array<bool, 4> CamerasOn()
    {
        const VideoConfigState& c = TheVideoConfig();
        return {c.cameraOn[0], c.cameraOn[1], c.cameraOn[2], c.cameraOn[3]};
    }

    // The board's on-time register of the LED of entry e once the box worker has served every
    // request.
    std::uint32_t LedTimingRegister(int e)
    {
        EXPECT_TRUE(box_->WaitUntilIdle(2000));
        const int h = box_->m_boxInfo.At(e).index;
        return rig_->TriggerBox()->Register(50 + 3 * h);
    }

    double LedCurrent(int e) const { return box_->m_boxInfo.At(e).first; }

};

TEST_F(FrameTestModesTest, the_465_nm_test_lights_its_led_steadily_with_the_other_cameras_off_and_its_end_restores_both)
{
    MakeRigFrame();
    const std::array<bool, 4> allOn{true, true, true, true};
    ASSERT_EQ(CamerasOn(), allOn);
    EXPECT_EQ(LedTimingRegister(0), 31999u) << "the scheduled on-time before the test";
    const double current = LedCurrent(0);

    Run(kTest465);
    EXPECT_EQ(frame_->GetLedTestMode(), 1);
    EXPECT_EQ(LedTimingRegister(0), 66666u) << "the 465 nm LED in its steady test setting";
    EXPECT_EQ(CamerasOn(), (std::array<bool, 4>{false, true, false, false})) << "only the 465 nm camera stays on";
    EXPECT_TRUE(GetTrackModeController()->GetEnvironment()->IsLedTestModeOn());
    Tick();
    EXPECT_EQ(frame_->GetStatusBar()->GetPaneText(kFpsPane), "465 nm Test Mode");
    EXPECT_EQ(frame_->GetStatusBar()->GetPaneTextColor(kFpsPane), std::optional<COLORREF>(65280));
    // Only its own command stays enabled, with the check mark; recording waits for its end.
    const ui::CCmdUI own = Update(kTest465);
    EXPECT_EQ(own.checked, std::optional<bool>(true));
    EXPECT_EQ(own.enabled, std::optional<bool>(true));
    for (UINT other : {kTest410, kTest560, kPositioning})
        EXPECT_EQ(Update(other).enabled, std::optional<bool>(false)) << other;
    // The test switches the cameras itself: the user's camera toggles wait for its end.
    EXPECT_EQ(Update(kBehaviourCamera).enabled, std::optional<bool>(false));

    Run(kTest465);
    EXPECT_EQ(frame_->GetLedTestMode(), 0);
    EXPECT_EQ(LedTimingRegister(0), 31999u) << "the LED timing restored";
    EXPECT_EQ(CamerasOn(), allOn) << "the cameras the test switched off are on again";
    EXPECT_EQ(LedCurrent(0), current);
    EXPECT_TRUE(prompts_.shown.empty()) << "no question while the current did not change";
    EXPECT_EQ(frame_->GetStatusBar()->GetPaneTextColor(kFpsPane), std::optional<COLORREF>(255));
    EXPECT_FALSE(Update(kTest465).checked.value_or(true));
    EXPECT_TRUE(Update(kPositioning).enabled.value_or(false));
    EXPECT_TRUE(Update(kBehaviourCamera).enabled.value_or(false));
    EXPECT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->GetFramesProcessed() > 3; }));
}

TEST_F(FrameTestModesTest, the_410_nm_test_keeps_the_shared_camera_on_showing_its_picture_only)
{
    MakeRigFrame();
    Run(kTest410);
    EXPECT_EQ(frame_->GetLedTestMode(), 2);
    EXPECT_EQ(LedTimingRegister(1), 66666u);
    // The behaviour and 560 nm cameras go off; the 465/410 nm camera carries the test.
    EXPECT_EQ(CamerasOn(), (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(GetSourceProcessor(1)->GetTestView(), 2);
    Run(kTest410);
    EXPECT_EQ(GetSourceProcessor(1)->GetTestView(), 0);
    EXPECT_EQ(CamerasOn(), (std::array<bool, 4>{true, true, true, true}));
}

TEST_F(FrameTestModesTest, ending_the_560_nm_test_after_the_current_was_raised_offers_to_restore_it)
{
    MakeRigFrame();
    QVX_Camera* cam = frame_->GetVideoSources()->GetCamera(2);
    ASSERT_NE(cam, nullptr);
    const float shutter = cam->GetShutter();
    const double before = LedCurrent(2);
    const double maximum = box_->m_boxInfo.At(2).second;
    Run(kTest560);
    EXPECT_EQ(CamerasOn(), (std::array<bool, 4>{false, false, true, false}));
    EXPECT_FLOAT_EQ(cam->GetShutter(), cam->GetMaxShutter()) << "the longest shutter during the test";
    // The user turns the LED up beyond half its maximum during the test.
    EnterCriticalSection(&box_->m_lock);
    ASSERT_TRUE(box_->SetLedPower(2, maximum * 0.8));
    LeaveCriticalSection(&box_->m_lock);
    int asked = 0;
    SetModalDialogRunner([&](QDialog& dialog) {
        ++asked;
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->text() == "Restore to its previous value")
                b->click();
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->text() == "OK")
                b->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    Run(kTest560);
    EXPECT_EQ(asked, 1);
    EXPECT_DOUBLE_EQ(LedCurrent(2), before) << "the current from before the test";
    EXPECT_FLOAT_EQ(cam->GetShutter(), shutter);
    EXPECT_EQ(CamerasOn(), (std::array<bool, 4>{true, true, true, true}));
}

TEST_F(FrameTestModesTest, positioning_moves_the_fiber_windows_and_the_next_start_opens_them_there)
{
    MakeRigFrame();
    QVX_Camera* cam465 = frame_->GetVideoSources()->GetCamera(1);
    ASSERT_NE(cam465, nullptr);
    const int x0 = cam465->GetRoiOffsetX(), y0 = cam465->GetRoiOffsetY();

    Run(kPositioning);
    ASSERT_TRUE(frame_->IsFiberWindowPositioningOn());
    EXPECT_TRUE(cam465->GetPositioningMode()) << "the whole sensor, binned";
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    ASSERT_TRUE(p->IsPositioning());
    QVX_Shape* rect = p->GetFiberPositionArena() ? p->GetFiberPositionArena()->GetShape(0) : nullptr;
    ASSERT_NE(rect, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(p->GetFiberWindowOffset(x, y));
    EXPECT_EQ(x, x0) << "the rectangle starts on the camera's window";
    EXPECT_EQ(y, y0);
    Tick();
    EXPECT_EQ(frame_->GetStatusBar()->GetPaneText(kFpsPane), "Fiber Window Positioning");
    for (UINT test : {kTest465, kTest410, kTest560})
        EXPECT_FALSE(Update(test).enabled.value_or(true)) << test;

    // The user drags the rectangle 20 pixels left and 10 up on the 465 nm video view.
    CVideoView* view = GetVideoView(1);
    ASSERT_NE(view, nullptr) << "the 465 nm video pane is open";
    const auto window = [&](float fx, float fy) {
        return QPoint(static_cast<int>(fx * view->GetScaleX()) + 1, static_cast<int>(fy * view->GetScaleY()) + 1);
    };
    const float cx = rect->centerX, cy = rect->centerY;
    view->OnLButtonDown(window(cx, cy));
    ASSERT_TRUE(view->IsMoving()) << "grabbed at " << cx << "," << cy << " scale " << view->GetScaleX() << " arena "
                                  << (view->GetFiberWindowTarget() != nullptr) << " current " << view->IsArenaCurrent();
    view->OnMouseMove(window(cx - 20, cy - 10));
    view->OnLButtonUp(window(cx - 20, cy - 10));
    // The move lands within one window pixel, in frame pixels, of where the mouse went.
    const double tolerance = std::max(1.0, 1.0 / std::min(view->GetScaleX(), view->GetScaleY())) + 0.01;
    EXPECT_NEAR(rect->centerX, cx - 20, tolerance);
    EXPECT_NEAR(rect->centerY, cy - 10, tolerance);
    QVX_Shape* partner = GetSourceProcessor(3)->GetFiberPositionArena()->GetShape(0);
    EXPECT_FLOAT_EQ(partner->centerX, rect->centerX) << "the 410 nm window lies on the same camera";
    EXPECT_FLOAT_EQ(partner->centerY, rect->centerY) << "the 410 nm window lies on the same camera";
    // What the rectangle moved by, in binned frame pixels: the mouse's move read through the
    // view's scale, so a small view moves it in steps of more than one pixel.
    const double movedX = rect->centerX - cx, movedY = rect->centerY - cy;

    Run(kPositioning);
    EXPECT_FALSE(frame_->IsFiberWindowPositioningOn());
    EXPECT_FALSE(p->IsPositioning());
    EXPECT_EQ(p->GetFiberPositionArena(), nullptr);
    EXPECT_FALSE(cam465->GetPositioningMode());
    const int x1 = cam465->GetRoiOffsetX(), y1 = cam465->GetRoiOffsetY();
    // The camera's window moves by twice the rectangle's move on the binned picture, down to
    // the camera's offset steps (4 across, 2 down).
    EXPECT_NEAR(x1, x0 + 2.0 * movedX, 4) << "the window moved by twice the binned picture's move";
    EXPECT_NEAR(y1, y0 + 2.0 * movedY, 2);
    EXPECT_EQ(x1 % 4, 0);
    EXPECT_EQ(y1 % 2, 0);
    EXPECT_EQ(core_->GetProfileString("MainFrame", "FiberWindow1", ""), std::to_string(x1) + "," + std::to_string(y1));
    EXPECT_TRUE(WaitUntil([&] { return p->GetFramesProcessed() > 3; })) << "the frames come again";

    // The next start opens the cameras' windows where positioning left them.
    CloseFrame();
    MakeRigFrame();
    QVX_Camera* again = frame_->GetVideoSources()->GetCamera(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRoiOffsetX(), x1);
    EXPECT_EQ(again->GetRoiOffsetY(), y1);
}

} // namespace
