// The editions as their users meet them: the program started as main() starts it with an
// "edition.ini" beside it, on a demo rig. A flag set that names no edition is refused at the
// start with the editions that exist named; in each edition family a settings file saved with
// the toolbar's Save Settings is loaded back (toolbar, menu or Ctrl+L), also though the save
// left it read-only; the window offers no empty submenu; a camera button without a camera turns nothing
// on. Only the window's widgets and keys are used.
#include <QAction>
#include <QLabel>
#include <QDockWidget>
#include <QMainWindow>
#include <QToolButton>
#include <QTreeWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "platform/ui/statusbar.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/editiontable.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "window_app.h"
#include "window_case.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

constexpr UINT kSaveSettings = 32773;
constexpr UINT kSaveOverlaySettings = 33365;
constexpr UINT kLoadSettings = 32775;
constexpr UINT kCamera1 = 33033;
constexpr UINT kShrink = 32897;

class WindowEditionsTest : public WindowCase {};

// What the status bar's status text pane shows now.
std::string StatusLine()
{
    QMainWindow* main = WindowApp::Window();
    QWidget* pane = main ? main->findChild<QWidget*>(QStringLiteral("status-pane-50158")) : nullptr;
    if (auto* label = qobject_cast<QLabel*>(pane))
        return label->text().toStdString();
    if (auto* text = dynamic_cast<ui::CStatusTextWidget*>(pane))
        return text->GetPaneText();
    return {};
}

bool Writable(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// The shown submenus of the menu bar's menus (one level down) that hold no shown item.
std::vector<std::string> EmptySubmenus()
{
    std::vector<std::string> empty;
    QMainWindow* main = WindowApp::Window();
    if (!main)
        return empty;
    for (QAction* top : main->menuBar()->actions()) {
        if (!top->menu() || !top->isVisible())
            continue;
        for (QAction* a : top->menu()->actions()) {
            if (!a->menu() || !a->isVisible())
                continue;
            bool filled = false;
            for (QAction* item : a->menu()->actions())
                filled = filled || (!item->isSeparator() && item->isVisible());
            if (!filled)
                empty.push_back(Plain(top->text()) + " > " + Plain(a->text()));
        }
    }
    return empty;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += " \"" + t + "\"";
    return out;
}

TEST_F(WindowEditionsTest, a_flag_set_that_names_no_edition_is_refused_at_the_start_with_the_editions_named)
{
    WindowApp app(dir_.path(), "none");
    app.InstallEdition("Flags=BC\nDisplayName=NorvPhoto\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    const std::vector<std::string> lines = app.Log().Lines();
    std::string refusal;
    for (const std::string& line : lines)
        if (line.find("Flags=BC\"") != std::string::npos && line.find("refused") != std::string::npos)
            refusal = line;
    ASSERT_FALSE(refusal.empty()) << app.Log().Tail();
    for (const EditionRow& row : EditionTable())
        EXPECT_NE(refusal.find(row.letters), std::string::npos) << row.letters << " not named in: " << refusal;
    // The built-in edition runs instead, with its window.
    EXPECT_EQ(GetVantorApp()->GetEdition(), CVantorEdition::BuiltIn());
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// Per edition family: Save Settings from the toolbar asks for the file and writes it; the file
// is loaded back by the way the edition offers (the toolbar's Load Settings and the File menu,
// or Ctrl+L where the store editions hide the command); no submenu of the window is empty.
TEST_F(WindowEditionsTest, settings_saved_in_each_edition_family_are_loaded_back)
{
    const struct {
        const char* letters;
        const char* rig;
        const char* file;
        bool loadInBars;  // Load Settings in the toolbar and the File menu (else only Ctrl+L)
    } cases[] = {
        {"BCL", "three-wavelength", "store.ktst", false},
        {"BCD", "none", "external.txt", true},
        {"BCF", "none", "recording.txt", true},
        {"BCG", "none", "threed.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        const fs::path root = dir_.path() / c.letters;
        WindowApp app(root, c.rig);
        app.InstallEdition(std::string("Flags=") + c.letters + "\n");
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << why;
        ASSERT_EQ(GetVantorApp()->GetEdition().Letters(), c.letters) << app.Log().Tail();

        // One Save Settings button, named by its tooltip, not by its command number: the store
        // editions save into the overlay (33365), the others keep 32773.
        const UINT save = c.loadInBars ? kSaveSettings : kSaveOverlaySettings;
        QWidget* saveButton = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (saveButton = CommandButton(save)) != nullptr; }, 20)) << save;
        EXPECT_NE(saveButton->toolTip().toStdString().find("ave"), std::string::npos)
            << save << " shows tooltip \"" << saveButton->toolTip().toStdString() << "\"";
        EXPECT_TRUE(WaitUntil([&] { return CommandButton(save == kSaveSettings ? kSaveOverlaySettings : kSaveSettings) == nullptr; }, 20))
            << "two Save Settings buttons";

        const fs::path file = root / c.file;
        app.Prompts().AnswerFile(file.string());
        ASSERT_TRUE(ClickCommand(save, &why)) << why;
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(file); }, 20)) << app.Log().Tail() << BoxTexts(app.Prompts());
        EXPECT_FALSE(Writable(file)) << "a saved settings file is kept read-only";
        // The status line tells the user who opens the file in an editor why it refuses.
        if (c.loadInBars) {
            EXPECT_TRUE(WaitUntil([&] { return StatusLine() == file.string() + " (saved read-only)"; }, 10))
                << "the status line shows \"" << StatusLine() << "\"";
        }

        const std::size_t from = app.Log().Count();
        app.Prompts().AnswerFile(file.string());
        if (c.loadInBars) {
            ASSERT_TRUE(app.ChooseMenu({"File", "Load Settings"}, &why)) << why;
        } else {
            EXPECT_EQ(CommandButton(kLoadSettings), nullptr) << "the store edition shows Load Settings";
            // The keys go to the window the user works in: it is the active one.
            QMainWindow* main = WindowApp::Window();
            // Asked again each second: on a machine busy with other tests a single request can
            // be lost before the X server gives the window the focus.
            ASSERT_TRUE(WaitUntil([&] {
                main->raise();
                main->activateWindow();
                return QTest::qWaitForWindowActive(main, 1000);
            }, 60));
            QTest::keyClick(main, Qt::Key_L, Qt::ControlModifier);
            Pump();
        }
        EXPECT_TRUE(WaitUntil([&] { return Logged(app, "Settings loaded from \"" + file.string() + "\"", from); }, 20))
            << app.Log().Tail() << BoxTexts(app.Prompts());
        if (c.loadInBars) {
            // Again from the toolbar.
            const std::size_t again = app.Log().Count();
            app.Prompts().AnswerFile(file.string());
            ASSERT_TRUE(ClickCommand(kLoadSettings, &why)) << why;
            EXPECT_TRUE(WaitUntil([&] { return Logged(app, "Settings loaded from", again); }, 20)) << app.Log().Tail();
        }

        EXPECT_TRUE(WaitUntil([] { return EmptySubmenus().empty(); }, 10)) << Joined(EmptySubmenus());
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
}

// A camera button of a view without a camera leaves the view off and says why; it reports no
// camera started.
TEST_F(WindowEditionsTest, a_camera_button_without_a_camera_turns_nothing_on)
{
    WindowApp app(dir_.path(), "none");
    app.InstallEdition("Flags=BCD\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    QWidget* cam1 = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (cam1 = CommandButton(kCamera1)) != nullptr && cam1->isEnabled(); }, 10))
        << "no enabled Cam 1 button";
    const std::size_t from = app.Log().Count();
    Click(cam1);
    EXPECT_TRUE(WaitUntil([&] { return Logged(app, "Camera 1 not started", from); }, 10)) << app.Log().Tail();
    EXPECT_FALSE(Logged(app, "Camera 1 started", from)) << app.Log().Tail();
    EXPECT_FALSE(TheVideoConfig().cameraOn[0]);
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace

namespace {

// The recording edition's first start at 1920x1080: its eight video views stand in one row that
// takes at least a quarter of the window's height, side by side at one width; the Source panes'
// File Name rows show their open and close pictures (no cut caption); a demo video chosen with
// the open button of Source 1 opens in its view.
TEST_F(WindowEditionsTest, the_recording_edition_shows_its_eight_video_views_at_one_width_and_opens_a_file)
{
    WindowApp app(dir_.path(), "none");
    app.InstallEdition("Flags=BCD\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    QMainWindow* window = WindowApp::Window();
    window->resize(1920, 1050);
    // The views found, once the layout has settled and given them their widths.
    std::vector<QDockWidget*> views;
    auto spread = [&] {
        int least = window->width(), most = 0;
        for (QDockWidget* v : views)
            least = std::min(least, v->width()), most = std::max(most, v->width());
        return most - least;
    };
    ASSERT_TRUE(WaitUntil([&] {
        views.clear();
        for (int i = 0; i < 8; ++i)
            for (QDockWidget* dock : window->findChildren<QDockWidget*>())
                if (dock->isVisible() && dock->windowTitle() == QString("Video %1").arg(i + 1))
                    views.push_back(dock);
        return views.size() == 8 && spread() <= 8;
    }, 30)) << views.size() << " video views shown, widths " << spread() << " apart";
    Pump();
    int least = window->width(), most = 0;
    std::string widths;
    for (QDockWidget* v : views) {
        least = std::min(least, v->width());
        most = std::max(most, v->width());
        widths += " " + std::to_string(v->width()) + "x" + std::to_string(v->height());
        EXPECT_EQ(v->y(), views.front()->y()) << "one row";
        EXPECT_GE(v->height(), window->height() / 4) << "the views take a quarter of the window's height:" << widths;
    }
    EXPECT_LE(most - least, 8) << "the views share the row at one width:" << widths;

    CPropWndRec* source = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return IsPaneWndOpen(source = GetSourcePaneWindow(0)); }, 20)) << "the Source pane";
    auto* tree = source->GetWidget() ? source->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    // The row's buttons show on the row clicked.
    const QList<QTreeWidgetItem*> rows = tree->findItems("File Name", Qt::MatchExactly | Qt::MatchRecursive, 0);
    ASSERT_FALSE(rows.isEmpty());
    tree->scrollToItem(rows.front());
    Pump();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(rows.front()).center());
    Pump();
    QToolButton* open = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QToolButton* b : tree->viewport()->findChildren<QToolButton*>())
            if (b->isVisible() && b->isEnabled() && (b->toolTip() == "Open video file" || b->text() == "Open video file"))
                open = b;
        return open != nullptr;
    }, 10)) << "the File Name row's open button";
    EXPECT_FALSE(open->icon().isNull()) << "the open button shows its picture, not a cut caption";

    demovideo::Options demo;
    demo.folder = dir_.path();
    demo.frames = 20;
    const demovideo::Result written = demovideo::Write(demo);
    ASSERT_TRUE(written.ok) << written.problem;
    app.Prompts().AnswerFile(written.behaviourFile.string());
    QTest::mouseClick(open, Qt::LeftButton);
    Pump();
    ASSERT_TRUE(WaitUntil([] {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        return p && p->IsVideoFileOpen() && p->GetFrameWidth() == demovideo::kBehaviourWidth;
    }, 20)) << app.Log().Tail();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// The log names the window by the display name the edition setting gives, when Shrink in the
// menu bar reduces it and when the same entry (now Expand) restores it.
TEST_F(WindowEditionsTest, shrink_and_expand_name_the_window_by_its_display_name)
{
    WindowApp app(dir_.path(), "none");
    app.InstallEdition("Flags=BCD\nDisplayName=Norvek Recorder\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    QMenuBar* bar = WindowApp::Window()->menuBar();
    auto clickShrink = [&] {
        for (QAction* a : bar->actions())
            if (a->isVisible() && ui::CFrameWnd::CommandIdOf(a) == kShrink) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(a).center());
                Pump();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(clickShrink()) << "no Shrink entry in the menu bar";
    EXPECT_TRUE(WaitUntil([&] { return Logged(app, "C165 Norvek Recorder window size reduced by Shrink button"); }, 10))
        << app.Log().Tail();
    ASSERT_TRUE(clickShrink());
    EXPECT_TRUE(WaitUntil([&] { return Logged(app, "C166 Norvek Recorder window size restored by Expand button"); }, 10))
        << app.Log().Tail();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace
