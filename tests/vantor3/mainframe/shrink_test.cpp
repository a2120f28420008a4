// Command 32897 "&Shrink" on the real main frame: the reduced window closes the property panes,
// moves to a 445 x 460 box in the corner and hides the normal window's status panes; the second
// use brings the normal window back; each size keeps its layout file.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "norvui/norvpane.h"
#include "platform/ui/docking.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"
#include "vantor3/mainframe/mainfrm_video.h"

namespace {

using norv::test::Pump;

class FrameShrinkTest : public ::testing::Test {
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

    void MakeFilesFrame()
    {
        rig::UninstallRig();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCF").value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1200, 800);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
    }

    void Shrink()
    {
        ASSERT_TRUE(frame_->OnCmdMsg(ID_SHRINK, ui::CmdCode::Execute, nullptr));
        Pump();
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FrameShrinkTest, shrink_reduces_the_window_to_a_corner_and_the_second_use_restores_it)
{
    MakeFilesFrame();
    ui::CStatusBar* bar = frame_->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    frame_->ShowSourcePaneOf(0);
    Pump();
    CNorvPane* source = frame_->FindPane(907);
    ASSERT_TRUE(source && source->GetDockingPane());
    ASSERT_FALSE(source->GetDockingPane()->IsClosed());
    const QRect before = frame_->GetMainWindow()->geometry();
    ASSERT_FALSE(std::filesystem::exists(frame_->GetShrinkedLayoutFile())) << "no reduced layout saved yet";

    Shrink();
    EXPECT_TRUE(frame_->IsShrunk());
    EXPECT_TRUE(source->GetDockingPane()->IsClosed()) << "the property panes close";
    // A 445 x 460 box, or what the menu and toolbars need at least.
    const QRect reduced = frame_->GetMainWindow()->geometry();
    EXPECT_LT(reduced.width(), before.width());
    EXPECT_LT(reduced.height(), before.height());
    EXPECT_GE(reduced.width(), 445);
    EXPECT_NEAR(reduced.right(), before.right(), 2) << "the bottom-right corner stays";
    EXPECT_NEAR(reduced.bottom(), before.bottom(), 2);
    EXPECT_FALSE(bar->GetPaneWidget(50145)->isVisibleTo(frame_->GetMainWindow())) << "no maker pane";
    EXPECT_TRUE(std::filesystem::exists(frame_->GetRestoredLayoutFile())) << "the normal layout kept";
    EXPECT_TRUE(std::filesystem::exists(frame_->GetShrinkedLayoutFile()));

    Shrink();
    EXPECT_FALSE(frame_->IsShrunk());
    EXPECT_TRUE(bar->GetPaneWidget(50145)->isVisibleTo(frame_->GetMainWindow()));
    ui::CCmdUI cmd(ID_SHRINK);
    ASSERT_TRUE(frame_->OnCmdMsg(ID_SHRINK, ui::CmdCode::Update, &cmd));
    EXPECT_EQ(cmd.checked, std::optional<bool>(false));
}

} // namespace
