// Command 32897 "&Shrink" on the real main frame: the reduced window closes the property panes,
// moves to a 445 x 460 box in the corner and hides the normal window's status panes; the second
// use brings the normal window back; each size keeps its layout file.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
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

class FrameShrinkTest : public norv::test::RigFrameTest {
protected:
    // The behaviour-and-files edition without a rig, in Files with the first file view on.
    void MakeFilesFrame()
    {
        rig::UninstallRig();
        UseEdition("BCF");
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
    }

    void Shrink()
    {
        ASSERT_TRUE(frame_->OnCmdMsg(ID_SHRINK, ui::CmdCode::Execute, nullptr));
        Pump();
    }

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
