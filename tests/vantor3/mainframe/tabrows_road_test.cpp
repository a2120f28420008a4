// The docked tab rows of the real frame on the simulated three-wavelength rig, on the
// 1920x1080 screen the tests run on: in the default layout of the Cameras and of the Files
// configuration, and in the reduced corner window of Shrink, every tab shows its whole label,
// no row scrolls, and the window stays on the screen.
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/docking.h"
#include "rig_frame_fixture.h"
#include "tab_rows_check.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"
#include "vantor3/mainframe/mainfrm_panereg.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

class TabRowsRoadTest : public norv::test::RigFrameTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The frame on the three-wavelength rig in `configuration`, shown at the screen's size,
    // once its first layout has been freed (the held widths given back).
    void MakeWholeScreenFrame(const char* configuration)
    {
        UseEdition("BCL");
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        // A first start goes to the cameras it finds; Files is chosen in the settings.
        if (std::string(configuration) == "Files") {
            core_->WriteProfileString("MainFrame", "VideoConfig", configuration);
            core_->WriteProfileString("MainFrame", "FileViews", "11110000");
        }
        screen_ = QGuiApplication::primaryScreen()->availableGeometry();
        if (screen_.width() < 1920 || screen_.height() < 1080)
            GTEST_SKIP() << "the screen is smaller than 1920x1080";
        ASSERT_NO_FATAL_FAILURE(MakeFrame(screen_.width(), screen_.height()));
        QMainWindow* window = frame_->GetMainWindow();
        window->move(screen_.topLeft());
        // The pane titles name the wavelengths once the sources exist; the held width of the
        // Global Config pane is given back once the layout settled.
        const bool settled = WaitUntil([&] {
            CNorvPane* global = frame_->FindPane(PaneId::GlobalConfig);
            return HasTab(window, "Source 465nm") && global && global->GetDockingPane() &&
                   global->GetDockingPane()->GetDockWidget()->maximumWidth() >= 32767;
        });
        ASSERT_TRUE(settled);
        Pump();
    }

    static bool HasTab(QMainWindow* window, const char* label)
    {
        for (QTabBar* bar : window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isVisible() && bar->tabText(i) == QLatin1String(label))
                    return true;
        return false;
    }

    void ExpectOnScreen()
    {
        const QRect r = frame_->GetMainWindow()->geometry();
        EXPECT_LE(r.width(), screen_.width()) << "the window is wider than the screen";
        EXPECT_GE(r.left(), screen_.left());
        EXPECT_LE(r.right(), screen_.right()) << "the window runs off the screen";
    }

    QRect screen_;
};

TEST_P(TabRowsRoadTest, every_tab_label_is_whole_in_the_default_layout_and_after_shrink)
{
    ASSERT_NO_FATAL_FAILURE(MakeWholeScreenFrame(GetParam()));
    if (IsSkipped())
        return;
    QMainWindow* window = frame_->GetMainWindow();
    norv::test::ExpectWholeTabRows(window);
    ExpectOnScreen();
    // The frame can be made no wider than the screen.
    EXPECT_LE(window->minimumSizeHint().width(), screen_.width());

    // The reduced window in the corner, and back.
    ASSERT_TRUE(frame_->OnCmdMsg(ID_SHRINK, ui::CmdCode::Execute, nullptr));
    Pump();
    ASSERT_TRUE(frame_->IsShrunk());
    Pump();
    norv::test::ExpectWholeTabRows(window);
    ExpectOnScreen();
    EXPECT_LT(window->width(), screen_.width()) << "the reduced window is as wide as the screen";
    ASSERT_TRUE(frame_->OnCmdMsg(ID_SHRINK, ui::CmdCode::Execute, nullptr));
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return HasTab(window, "Source 465nm"); }));
    Pump();
    norv::test::ExpectWholeTabRows(window);
    ExpectOnScreen();
}

INSTANTIATE_TEST_SUITE_P(Configurations, TabRowsRoadTest, ::testing::Values("Cameras", "Files"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
