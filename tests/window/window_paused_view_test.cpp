// A paused file keeps its picture: the recording edition opens the demo video in view 1 from the
// Source pane, plays it with the Play button and pauses it with DVR > Pause; then the main window
// is made smaller and larger again, as a user drags its border. The view's pixels on the screen
// show the paused frame after each resize: a paused file sends no frame, and a resized view is
// made anew, so it shows black unless the display draws it again by itself. The same after a pane
// opens beside the views and after contour tracking is switched on; and a seek with the Video Edit
// pane's slider while paused shows the frame sought.
#include <QComboBox>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSlider>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/editiontable.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "window_app.h"
#include "window_editions_common.h"
#include "window_widgets.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;
using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kFile1 = 33041;
constexpr UINT kContourButton = 32820;

class WindowPausedViewTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    norv::test::TempDir dir_;
};

TEST_F(WindowPausedViewTest, a_paused_files_view_shows_its_frame_after_the_window_is_resized)
{
    demovideo::Options demo;
    demo.folder = dir_.path();
    demo.frames = 300;
    demo.framesPerSecond = 10;
    const demovideo::Result written = demovideo::Write(demo);
    ASSERT_TRUE(written.ok) << written.problem;

    const EditionRow* row = nullptr;
    for (const EditionRow& r : EditionTable())
        if (std::string(r.letters) == "BCD")
            row = &r;
    ASSERT_NE(row, nullptr);
    WindowApp app(dir_.path() / "program-root", FirstStartRig(*row));
    app.InstallEdition("Flags=BCD\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    QMainWindow* window = WindowApp::Window();
    FitToScreen(window);
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles() && GetSourceProcessor(0) != nullptr; }, 30))
        << app.Log().Tail();

    // The views this road leaves empty are closed with their toolbar buttons, so that the one
    // file plays.
    for (int k = 1; k < kMaxVideoSources; ++k)
        if (TheVideoConfig().fileOn[static_cast<std::size_t>(k)]) {
            ASSERT_TRUE(ClickCommand(kFile1 + static_cast<UINT>(k), &why)) << why;
            ASSERT_TRUE(WaitUntil([&] { return !TheVideoConfig().fileOn[static_cast<std::size_t>(k)]; }, 20))
                << "File " << k + 1 << " stays on" << app.Log().Tail();
        }

    // The demo video opened with the File Name row's open button of the Source pane.
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, written.behaviourFile));
    QVX_SourceProcessor* p = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        p = GetSourceProcessor(0);
        return p && p->IsVideoFileOpen() && p->GetFrameWidth() == demovideo::kBehaviourWidth;
    }, 20)) << app.Log().Tail();

    // Played a little, then paused.
    CMainFrame& frame = *app.Frame();
    if (frame.GetFilePlayback().state.load() != kFilePlaybackPlaying) {
        ASSERT_TRUE(ClickCommand(ID_FILE_PLAYBACK, &why)) << why;
    }
    const int from = p->GetShownFrameIndex();
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() >= from + 5; }, 60)) << "the file plays" << app.Log().Tail();
    ASSERT_TRUE(app.ChooseMenu({"DVR", "Pause"}, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return frame.GetFilePlayback().state.load() != kFilePlaybackPlaying; }, 20))
        << app.Log().Tail();

    QWidget* target = VideoTarget(0);
    ASSERT_NE(target, nullptr);
    double lit = 0;
    ASSERT_TRUE(WaitUntil([&] { return (lit = LitShare(ScreenPicture(target))) > 0.5; }, 20))
        << "the paused frame is not on the screen before any resize (lit share " << lit << ")";

    // The Video Edit pane's slider moved with the keyboard while paused: every view shows the
    // frame sought at once (no tick of the playback comes to show it).
    auto* slider = window->findChild<QSlider*>(QString("videoedit-%1").arg(videoedit::kPositionSlider));
    ASSERT_NE(slider, nullptr) << "the Video Edit pane's slider";
    ASSERT_TRUE(WaitUntil([&] { return slider->isVisible() && slider->isEnabled(); }, 20)) << "the slider is greyed";
    ClickTabOf(*window, slider);
    const QImage beforeSeek = ScreenPicture(target);
    const int shownBefore = p->GetShownFrameIndex();
    slider->setFocus(Qt::MouseFocusReason);
    for (int k = 0; k < 4; ++k)
        QTest::keyClick(slider, Qt::Key_PageUp);
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() == slider->value() - 1; }, 10))
        << "shown frame " << p->GetShownFrameIndex() << ", slider at " << slider->value();
    EXPECT_NE(p->GetShownFrameIndex(), shownBefore) << "the slider did not move";
    EXPECT_TRUE(WaitUntil([&] {
        const QImage now = ScreenPicture(target);
        return now != beforeSeek && LitShare(now) > 0.5;
    }, 10)) << "the view still shows the frame before the seek";

    // The window's border dragged in and out again: each time the view gets a new size and must
    // show the paused frame again.
    const QSize full = window->size();
    for (const QSize size : {QSize(full.width() - 240, full.height() - 160), full}) {
        const QSize before = target->size();
        window->resize(size);
        Pump();
        ASSERT_TRUE(WaitUntil([&] { return target->size() != before; }, 20)) << "the view keeps its size";
        EXPECT_TRUE(WaitUntil([&] { return (lit = LitShare(ScreenPicture(target))) > 0.5; }, 10))
            << "the paused view is black after a resize to " << size.width() << "x" << size.height()
            << " (lit share " << lit << ")";
    }

    // A pane opened beside the views (the Scene pane, from the View menu) and the contour
    // tracking switched on with the view's button: the paused frame stays on the screen.
    const QSize beforePane = target->size();
    ASSERT_TRUE(app.ChooseMenu({"View", "Source 1", "Scene"}, &why)) << why;
    WaitUntil([&] { return target->size() != beforePane; }, 5);
    EXPECT_TRUE(WaitUntil([&] { return (lit = LitShare(ScreenPicture(target))) > 0.5; }, 10))
        << "the paused view is black after the Scene pane opened (lit share " << lit << ")";
    ASSERT_TRUE(ClickCommand(kContourButton, &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetMode() == 1; }, 10)) << app.Log().Tail();
    Pump();
    EXPECT_TRUE(WaitUntil([&] { return (lit = LitShare(ScreenPicture(target))) > 0.5; }, 10))
        << "the paused view is black after contour tracking was switched on (lit share " << lit << ")";

    // Window > Layout > Reset to Default Layout, then Shrink and Expand: the views are laid out
    // anew and the paused view shows its frame again (it stayed black until a frame step), the
    // same frame as before.
    const int paused = p->GetShownFrameIndex();
    ASSERT_TRUE(app.ChooseMenu({"Window", "Layout", "Reset to Default Layout"}, &why)) << why;
    for (const char* step : {"the layout reset", "Shrink", "Expand"}) {
        if (std::string(step) != "the layout reset") {
            ASSERT_TRUE(ClickShrink(window)) << "no " << step << " on the menu bar";
            ASSERT_TRUE(WaitUntil([&] { return app.Frame()->IsShrunk() == (std::string(step) == "Shrink"); }, 20));
        }
        QWidget* shown = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            shown = VideoTarget(0);
            return shown && IsShown(shown) && (lit = LitShare(ScreenPicture(shown))) > 0.5;
        }, 20)) << "the paused view is black after " << step << " (lit share " << lit << ")";
        EXPECT_EQ(p->GetShownFrameIndex(), paused) << "the paused view moved on after " << step;
        EXPECT_NE(frame.GetFilePlayback().state.load(), kFilePlaybackPlaying) << "playing after " << step;
    }
    EXPECT_TRUE(app.Exit(&why)) << why;
}

} // namespace
