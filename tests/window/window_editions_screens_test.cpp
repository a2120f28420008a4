// The first start of every edition of the edition table as its user sees it on a 1920x1080
// screen: the program started as main() starts it with an "edition.ini" beside it (on the demo
// rig for the photometry editions, on a machine without cameras for the others). The video views
// of the configuration it starts in are shown and together take at least a third of the
// window's height, none of them a strip, and the Messages pane, where it is shown, at most a
// quarter of it; every pane in front shows something in its client area
// (more than its toolbar's height of it, a picture of it is not one colour, and a source's Source
// pane shows rows). A picture of the window is kept in the test's temp folder.
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTreeWidget>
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
#include "vantor3/mainframe/mainfrm_panereg.h"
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

// The sources' Source panes in front whose property grid shows no row (a source always has
// settings to show; lists that fill as the user works, occurrences or analysis parameters, may
// start empty). The grid's frame and its help line differ in colour from its empty rows, so the
// picture alone does not tell it.
std::vector<std::string> SourcePanesWithEmptyGrids(CMainFrame* frame)
{
    std::vector<std::string> out;
    for (int i = 0; frame && i < kMaxVideoSources; ++i) {
        CNorvPane* pane = frame->FindPane(SourcePaneId(SourcePaneKind::Source, i));
        ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
        QDockWidget* dock = docking ? docking->GetDockWidget() : nullptr;
        if (!dock || !IsShown(dock))
            continue;
        for (QLabel* help : dock->findChildren<QLabel*>(QStringLiteral("property-grid-help"))) {
            QWidget* grid = help->parentWidget();
            for (QTreeWidget* tree : grid ? grid->findChildren<QTreeWidget*>(QString(), Qt::FindDirectChildrenOnly)
                                          : QList<QTreeWidget*>()) {
                if (!tree->isVisible())
                    continue;
                bool row = false;
                for (int r = 0; r < tree->topLevelItemCount() && !row; ++r)
                    row = !tree->topLevelItem(r)->isHidden();
                if (!row)
                    out.push_back(Plain(dock->windowTitle()) + " (a property grid without rows)");
            }
        }
    }
    return out;
}

// The height of the Messages pane where it is shown, 0 where it is not; a splitter's width of
// slack is allowed on its bound.
constexpr int kSplitterSlack = 8;
int MessagesHeight()
{
    QDockWidget* messages = Pane("Messages");
    return messages && IsShown(messages) ? messages->height() : 0;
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
        std::vector<std::string> emptyGrids;
        WaitUntil([&] {
            found = LookAtTheWindow(window);
            emptyGrids = SourcePanesWithEmptyGrids(app.Frame());
            return found.Good() && emptyGrids.empty() && found.viewsHeight >= window->height() / 3 &&
                   MessagesHeight() <= window->height() / 4 + kSplitterSlack;
        }, 15);
        window->grab().save(QString::fromStdString((root / "first-start.png").string()));
        EXPECT_FALSE(found.views.empty()) << "no video view is shown; panes:" << PaneTitles();
        EXPECT_GE(found.viewsHeight, window->height() / 3)
            << "the video views take " << found.viewsHeight << " of " << window->height() << " px:" << found.ViewText();
        EXPECT_LE(MessagesHeight(), window->height() / 4 + kSplitterSlack)
            << "the Messages pane takes " << MessagesHeight() << " of " << window->height() << " px";
        EXPECT_TRUE(found.strips.empty()) << "video views shown as strips:" << Joined(found.strips) << found.ViewText();
        EXPECT_TRUE(found.blank.empty()) << "panes that show nothing:" << Joined(found.blank);
        EXPECT_TRUE(emptyGrids.empty()) << "panes that show nothing:" << Joined(emptyGrids);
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

// A 3D user has cameras: the first start on the rig shows their views and filled panes too, on
// the paced rig's three cameras and on the default rig (one behaviour camera in front, where the
// one-source layout stacks the views over the Messages pane).
TEST_F(WindowEditionScreensTest, three_d_editions_on_the_rigs_cameras_start_with_their_views_and_filled_panes)
{
    LookAtEveryEditionOf(EditionPurpose::ThreeD, dir_.path() / "paced", "three-wavelength");
    LookAtEveryEditionOf(EditionPurpose::ThreeD, dir_.path() / "default", "default");
}

}  // namespace
