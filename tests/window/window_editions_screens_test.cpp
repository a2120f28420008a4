// The first start of every edition of the edition table as its user sees it on a 1920x1080
// screen: the program started as main() starts it with an "edition.ini" beside it (on the demo
// rig for the photometry editions, on a machine without cameras for the others). The video views
// of the configuration it starts in are shown and together take at least a quarter of the
// window's height, none of them a strip; every pane in front shows something in its client area
// (more than its toolbar's height of it, and a picture of it is not one colour). A picture of the
// window is kept in the test's temp folder.
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "vantor3/core/editiontable.h"
#include "platform/ui/statusbar.h"
#include "vantor3/panes/videoview.h"
#include "window_app.h"
#include "window_case.h"
#include "window_editions_common.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

class WindowEditionScreensTest : public WindowCase {};

// What the status bar's objects-warning pane shows now.
std::string ObjectsPaneText(QMainWindow* window)
{
    QWidget* pane = window->findChild<QWidget*>(QStringLiteral("status-pane-50155"));
    if (auto* label = qobject_cast<QLabel*>(pane))
        return label->text().toStdString();
    if (auto* text = dynamic_cast<ui::CStatusTextWidget*>(pane))
        return text->GetPaneText();
    return {};
}

// Every edition of a family started in turn.
void LookAtEveryEditionOf(EditionPurpose family, const fs::path& folder, const char* rigName = nullptr)
{
    int started = 0;
    for (const EditionRow& row : EditionTable()) {
        if (row.purpose != family)
            continue;
        SCOPED_TRACE(row.letters);
        ++started;
        const fs::path root = folder / row.letters;
        const char* rigOfStart = rigName ? rigName : FirstStartRig(row);
        WindowApp app(root, rigOfStart);
        app.InstallEdition(std::string("Flags=") + row.letters + "\n");
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << why;
        ASSERT_EQ(GetVantorApp()->GetEdition().Letters(), row.letters) << app.Log().Tail();
        QMainWindow* window = WindowApp::Window();
        ASSERT_NE(window, nullptr);
        FitToScreen(window);

        // The layout settles over a few passes of the event loop; the checks are read once they
        // hold or the time is up.
        ScreenFindings found;
        WaitUntil([&] {
            found = LookAtTheWindow(window);
            return found.Good() && found.viewsHeight >= window->height() / 4;
        }, 15);
        window->grab().save(QString::fromStdString((root / "first-start.png").string()));
        EXPECT_FALSE(found.views.empty()) << "no video view is shown; panes:" << PaneTitles();
        EXPECT_GE(found.viewsHeight, window->height() / 4)
            << "the video views take " << found.viewsHeight << " of " << window->height() << " px:" << found.ViewText();
        EXPECT_TRUE(found.strips.empty()) << "video views shown as strips:" << Joined(found.strips) << found.ViewText();
        EXPECT_TRUE(found.blank.empty()) << "panes that show nothing:" << Joined(found.blank);
        // Nothing has been detected yet where no camera runs: the warning that blinks each
        // second about objects too large to record must not show.
        if (std::string(rigOfStart) == "none") {
            std::string warned;
            WaitUntil([&] {
                if (const std::string t = ObjectsPaneText(window); t.find("Recording disabled") != std::string::npos)
                    warned = t;
                return !warned.empty();
            }, 3);
            EXPECT_TRUE(warned.empty()) << "the status bar shows \"" << warned << "\" before anything was opened";
        }
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
    EXPECT_GT(started, 0) << "the table has no edition of the family " << EditionPurposeName(family);
}

TEST_F(WindowEditionScreensTest, photometry_editions_start_with_their_video_views_and_filled_panes)
{
    LookAtEveryEditionOf(EditionPurpose::Photometry, dir_.path());
}

TEST_F(WindowEditionScreensTest, behaviour_recording_editions_start_with_their_video_views_and_filled_panes)
{
    LookAtEveryEditionOf(EditionPurpose::BehaviourRecording, dir_.path());
}

TEST_F(WindowEditionScreensTest, external_system_editions_start_with_their_video_views_and_filled_panes)
{
    LookAtEveryEditionOf(EditionPurpose::ExternalSystem, dir_.path());
}

TEST_F(WindowEditionScreensTest, three_d_editions_start_with_their_video_views_and_filled_panes)
{
    LookAtEveryEditionOf(EditionPurpose::ThreeD, dir_.path());
}

// A 3D user has cameras: the first start on the rig shows their views and filled panes too.
TEST_F(WindowEditionScreensTest, three_d_editions_on_the_rigs_cameras_start_with_their_views_and_filled_panes)
{
    LookAtEveryEditionOf(EditionPurpose::ThreeD, dir_.path(), "three-wavelength");
}

}  // namespace
