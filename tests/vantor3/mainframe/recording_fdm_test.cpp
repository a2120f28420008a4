// The frame-drop measure pane (50151) of the main frame on a real X display: the trigger-box
// photometry edition over a rig of two behaviour cameras paced by the box. Timer 100 writes one
// value per active camera, the frames due at the source's rate for each frame that came.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kFdmPane = 50151;

class FrameDropMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCK").value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        std::string text = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
        for (int c = 0; c < 2; ++c)
            text += "camera model=\"Firefly MV FMVU-03MTM\" serial=" + std::to_string(15230101 + c) + " scene=arena seed=" +
                    std::to_string(c + 1) + "\n";
        std::string error;
        auto description = rig::ParseRigDescription(text, &error);
        ASSERT_TRUE(description) << error;
        rig_ = rig::Rig::Create(*description);
        ASSERT_TRUE(rig_);
        rig::InstallRig(rig_);
        ReleaseFrontPanelDeviceList();
        BuildFrontPanelDeviceList();
        SetDeviceLibraryFolder(NORV_FRONTPANEL_DIR);
        ASSERT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
        box_ = std::make_unique<QVX_TrigBox>();
        g_pTrigBox = box_.get();
        ASSERT_TRUE(box_->IdentifyBox());
        box_->m_systemType = 6;
        box_->ReadBoxInfo();
        rig_->StartClock();

        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1400, 800);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        frame_->KillTimer(100);  // the test ticks it
    }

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
        if (box_) {
            g_pTrigBox = nullptr;
            box_.reset();
        }
        if (rig_) {
            rig::UninstallRig();
            rig_.reset();
        }
        ReleaseFrontPanelDeviceList();
        SetDeviceLibraryFolder("");
    }

    // Both recorders measured a window of frames since `after` (frames processed).
    static bool Measured(int after)
    {
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            CVideoRecorder* r = p ? p->GetVideoRecorder() : nullptr;
            if (!r || p->GetFramesProcessed() < after + 65 || r->GetMeasuredFrameRate() <= 0.0)
                return false;
        }
        return true;
    }

    // The pane's values after one tick of timer 100.
    std::vector<double> Values()
    {
        frame_->SendMessage(WM_TIMER, 100);
        Pump();
        const std::string text = frame_->GetStatusBar()->GetPaneText(kFdmPane);
        EXPECT_EQ(text.rfind("FDM: ", 0), 0u) << text;
        std::vector<double> values;
        const char* s = text.c_str() + std::min<std::size_t>(5, text.size());
        double v = 0;
        int used = 0;
        while (std::sscanf(s, "%lf%n", &v, &used) == 1) {
            values.push_back(v);
            s += used;
            if (*s != '/')
                break;
            ++s;
        }
        return values;
    }

    norv::test::ScopedUserFolders users_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::shared_ptr<rig::Rig> rig_;
    std::unique_ptr<QVX_TrigBox> box_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FrameDropMeasureTest, the_pane_shows_each_cameras_frames_due_per_frame_delivered)
{
    ui::CStatusBar* bar = frame_->GetStatusBar();
    ASSERT_TRUE(bar->HasPane(kFdmPane)) << "the editions other than the wavelength ones have the pane";
    ASSERT_TRUE(WaitUntil([] { return Measured(0); })) << "the cameras deliver and their rates are measured";
    std::vector<double> v = Values();
    ASSERT_EQ(v.size(), 2u) << bar->GetPaneText(kFdmPane);
    EXPECT_EQ(bar->GetPaneText(kFdmPane).find('/'), 9u) << "\"%3.2f\" then \"/%3.2f\": " << bar->GetPaneText(kFdmPane);
    for (double x : v)
        EXPECT_NEAR(x, 1.0, 0.15) << "every frame due comes";

    // The second source expects twice the frames the box gives it: every other one missing.
    QVX_SourceProcessor* second = GetSourceProcessor(1);
    ASSERT_TRUE(second->SetWorkingFrameRate(60));
    const int now = second->GetFramesProcessed();
    ASSERT_TRUE(WaitUntil([&] { return Measured(now); }));
    v = Values();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], 1.0, 0.15);
    EXPECT_NEAR(v[1], 2.0, 0.3) << bar->GetPaneText(kFdmPane);
    second->SetWorkingFrameRate(30);
}

} // namespace
