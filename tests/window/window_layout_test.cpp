// The window's layout and its File menu, as a user meets them on the default edition and the
// three-wavelength demo rig: the panes come back as they were left after File > Exit and a new
// start in the same home; Window > Layout > Reset to Default Layout keeps the window on its
// screen; the Files configuration's layout keeps the Sessions pane; the File menu offers what
// the edition offers, Restore Factory Settings asks nothing and leaves no experiment marked, and
// settings saved and loaded through the menu come back. Menus, combos and grids are driven as
// the user drives them (menu entries triggered, keys on the combo, clicks on the grid).
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "norvui/norvpane.h"
#include "platform/ui/docking.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/experiments/ui/experiment_fixture.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"

namespace {

using namespace norv::road;
using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kExit = 57665;
constexpr UINT kResetLayout = 46011;
constexpr UINT kSaveSettings = 32773;
constexpr UINT kSaveOverlaySettings = 33365;
constexpr int kSessionsPane = 1011;
constexpr int kExperimentsPane = 1010;
constexpr UINT kRecFolder = 33364;  // the experiments browser's Rec Folder button
// The Video panes of the behaviour, 465 nm, 560 nm and 410 nm sources, and the raw graphs.
constexpr int kVideoPanes[] = {903, 904, 922, 923};
constexpr int kGraphPanes[] = {1040, 1042, 1044};

QMenu* TopMenu(CMainFrame& frame, const char* caption)
{
    for (QAction* a : frame.GetMenuBar()->actions())
        if (a->menu() && a->text().remove('&') == caption)
            return a->menu();
    return nullptr;
}

// The entry of a menu (or of its submenus) for a command, as the menu shows it once opened.
QAction* Entry(QMenu* menu, UINT id)
{
    if (!menu)
        return nullptr;
    Q_EMIT menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* inner = Entry(a->menu(), id))
                return inner;
        } else if (ui::CFrameWnd::CommandIdOf(a) == id) {
            return a;
        }
    }
    return nullptr;
}

// Chooses a menu entry as a click does: shown and enabled, then triggered.
void Choose(QAction* entry)
{
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isVisible()) << entry->text().toStdString() << " is hidden";
    ASSERT_TRUE(entry->isEnabled()) << entry->text().toStdString() << " is disabled";
    entry->trigger();
    Pump();
}

QDockWidget* Dock(CMainFrame& frame, int paneId)
{
    CNorvPane* pane = frame.FindPane(paneId);
    return pane && pane->GetDockingPane() ? pane->GetDockingPane()->GetDockWidget() : nullptr;
}

// Shown with room for its content: not closed, not behind another tab, not squeezed away.
bool Shown(CMainFrame& frame, int paneId)
{
    QDockWidget* dock = Dock(frame, paneId);
    return dock && dock->isVisible() && !frame.FindPane(paneId)->GetDockingPane()->IsClosed() &&
           dock->width() >= 40 && dock->height() >= 40;
}

// Where every docked pane in view stands in the window (the tabs behind others stand outside).
std::map<int, QRect> PaneGeometry(CMainFrame& frame)
{
    std::map<int, QRect> out;
    const QRect window = frame.GetMainWindow()->rect();
    for (CNorvPane* p : frame.GetPanes())
        if (QDockWidget* dock = Dock(frame, p->GetPaneId());
            dock && dock->isVisible() && !dock->isFloating() && window.contains(dock->geometry()))
            out[p->GetPaneId()] = dock->geometry();
    return out;
}

std::string Describe(const std::map<int, QRect>& g)
{
    std::ostringstream s;
    for (const auto& [id, r] : g)
        s << "\n  " << id << ": " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return s.str();
}

// Each shown pane's place and the least room it asks for, for a failure's message.
std::string DescribeRoom(CMainFrame& frame)
{
    std::ostringstream s;
    for (CNorvPane* p : frame.GetPanes())
        if (QDockWidget* dock = Dock(frame, p->GetPaneId()); dock && dock->isVisible()) {
            const QSize least = dock->minimumSizeHint().expandedTo(dock->minimumSize());
            s << "\n  " << p->GetPaneId() << " \"" << p->GetTitle() << "\": " << dock->x() << "," << dock->y() << " "
              << dock->width() << "x" << dock->height() << " (least " << least.width() << "x" << least.height() << ")";
        }
    return s.str();
}

// The layout waits for the window to settle before it frees its held columns.
void LetTheLayoutSettle()
{
    const QDeadlineTimer until(4 * ui::DockingPaneManager::kSettleMs);
    WaitUntil([&] { return until.hasExpired(); }, 10);
    Pump();
}

// The panes a user looks at hold room: the video views and the graphs are not collapsed.
void ExpectViewsOpen(CMainFrame& frame, const char* when)
{
    for (int id : kVideoPanes) {
        CNorvPane* pane = frame.FindPane(id);
        ASSERT_NE(pane, nullptr) << when << ": no video pane " << id;
        QWidget* client = pane->GetClientWidget();
        ASSERT_NE(client, nullptr);
        EXPECT_GT(client->height(), 60) << when << ": video pane " << id << " collapsed";
        EXPECT_GT(client->width(), 60) << when << ": video pane " << id << " collapsed";
    }
    for (int id : kGraphPanes) {
        QDockWidget* dock = Dock(frame, id);
        ASSERT_NE(dock, nullptr) << when << ": no graph pane " << id;
        EXPECT_GT(dock->height(), 60) << when << ": graph pane " << id << " collapsed";
    }
}

class WindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    static QRect Screen(CMainFrame& frame)
    {
        QMainWindow* w = frame.GetMainWindow();
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        return screen->availableGeometry();
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
};

// File > Exit keeps the layout; the next start in the same home shows every pane where it was,
// at its size, with the video views and graphs open; the window keeps its place.
TEST_F(WindowLayoutTest, the_layout_left_by_file_exit_comes_back_at_the_next_start)
{
    std::map<int, QRect> before;
    QRect windowBefore;
    {
        Program program("three-wavelength");
        ASSERT_TRUE(program.Start());
        CMainFrame& frame = *program.Frame();
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }));
        LetTheLayoutSettle();
        ASSERT_NO_FATAL_FAILURE(ExpectViewsOpen(frame, "first start"));
        // The user gives the first video view more room: the splitter beside it moves.
        QMainWindow* window = frame.GetMainWindow();
        QDockWidget* video = Dock(frame, kVideoPanes[0]);
        ASSERT_NE(video, nullptr);
        window->resizeDocks({video}, {video->height() + 40}, Qt::Vertical);
        Pump();
        before = PaneGeometry(frame);
        windowBefore = window->geometry();
        Choose(Entry(TopMenu(frame, "File"), kExit));
        ASSERT_TRUE(WaitUntil([&] { return !frame.GetSafeHwnd(); }, 30)) << "File > Exit did not close the window";
    }
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }));
    LetTheLayoutSettle();
    ASSERT_NO_FATAL_FAILURE(ExpectViewsOpen(frame, "after the restart"));
    EXPECT_EQ(frame.GetMainWindow()->geometry(), windowBefore);
    const std::map<int, QRect> after = PaneGeometry(frame);
    ASSERT_EQ(after.size(), before.size()) << "before:" << Describe(before) << "\nafter:" << Describe(after);
    constexpr int kSlack = 6;  // splitter handles rounded by the dock areas
    for (const auto& [id, r] : before) {
        auto it = after.find(id);
        ASSERT_NE(it, after.end()) << "pane " << id << " is not shown after the restart";
        const QRect& a = it->second;
        EXPECT_LE(std::abs(a.x() - r.x()), kSlack) << "pane " << id << Describe(before) << Describe(after);
        EXPECT_LE(std::abs(a.y() - r.y()), kSlack) << "pane " << id;
        EXPECT_LE(std::abs(a.width() - r.width()), kSlack) << "pane " << id;
        EXPECT_LE(std::abs(a.height() - r.height()), kSlack) << "pane " << id;
    }
}

// Window > Layout > Reset to Default Layout builds the default panes inside the screen's working
// area, with the views open, in Cameras and in Files. Files without a file source has the
// layout of no active source (Experiments with Global Config); View > Sessions shows Sessions.
TEST_F(WindowLayoutTest, a_reset_layout_fits_the_screen_in_cameras_and_in_files)
{
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }));
    LetTheLayoutSettle();
    const QRect screen = Screen(frame);
    QMainWindow* window = frame.GetMainWindow();
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << "first start: " << window->width() << "x" << window->height();

    Choose(Entry(TopMenu(frame, "Window"), kResetLayout));
    LetTheLayoutSettle();
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << "after the reset: " << window->width() << "x" << window->height() << " on " << screen.width() << "x"
        << screen.height() << DescribeRoom(frame);
    ASSERT_NO_FATAL_FAILURE(ExpectViewsOpen(frame, "after the reset"));
    EXPECT_TRUE(Shown(frame, kSessionsPane)) << DescribeRoom(frame);
    EXPECT_TRUE(Shown(frame, kExperimentsPane));

    // Files, picked in the video-source combo with the keyboard.
    auto* combo = frame.GetMainWindow()->findChild<QComboBox*>(QString::number(32992));
    ASSERT_NE(combo, nullptr) << "no video-source combo";
    const int files = combo->findText("Files");
    ASSERT_GE(files, 0);
    combo->setFocus();
    while (combo->currentIndex() != files) {
        const int was = combo->currentIndex();
        QTest::keyClick(combo, combo->currentIndex() < files ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(combo->currentIndex(), was);
    }
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); })) << LastLogLines();
    LetTheLayoutSettle();
    EXPECT_TRUE(Shown(frame, kExperimentsPane)) << DescribeRoom(frame);
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << "in Files: " << window->width() << "x" << window->height() << DescribeRoom(frame);
    if (!Shown(frame, kSessionsPane)) {
        Choose(Entry(TopMenu(frame, "View"), kSessionsPane));
        LetTheLayoutSettle();
    }
    EXPECT_TRUE(Shown(frame, kSessionsPane)) << "View > Sessions" << DescribeRoom(frame);
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
}

// Whether a log line with this code was written since `from`.
bool Logged(const std::string& code, int from)
{
    NorvLog& log = TheNorvLog();
    for (int i = std::max(0, from + 1); i <= log.m_lastIndex.load(); ++i)
        if (log.GetEntryCode(i) == code)
            return true;
    return false;
}

bool EntryShown(CMainFrame& frame, UINT id)
{
    QAction* a = Entry(TopMenu(frame, "File"), id);
    return a && a->isVisible();
}

// The photometry edition keeps its settings with the current experiment's overlay: the File
// menu offers Save Settings and Restore Factory Settings, not Save As or Load (nor their
// toolbar buttons). Save Settings without an experiment asks for a file. An experiment chosen
// with a click in the browser is let go by the factory settings, which ask nothing: no
// experiment is current and its row is no longer marked.
TEST_F(WindowLayoutTest, the_photometry_file_menu_saves_and_restores_factory_settings_without_a_question)
{
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }));
    frame.UpdateCommandUI();
    EXPECT_TRUE(EntryShown(frame, kSaveOverlaySettings));
    EXPECT_TRUE(EntryShown(frame, kRestoreFactorySettings));
    for (UINT hidden : {kSaveSettings, kSaveSettingsAs, kLoadSettings}) {
        EXPECT_FALSE(EntryShown(frame, hidden)) << hidden;
        for (QAction* a : frame.FindCommandActions(hidden))
            EXPECT_FALSE(a->isVisible()) << hidden << " shows in a toolbar";
    }

    // An experiment of this system on disk (a fixture), its master overlay's settings saved
    // with File > Save Settings, which asks for the file while no experiment is current.
    const std::filesystem::path root = dir_.path() / "experiments";
    const std::filesystem::path master = root / "Mice" / "Overlays" / "0";
    {
        auto e = experui_test::MakeExperiment("Mice", 5, 0, 0, 1, 2);
        ASSERT_TRUE(WriteExperimentFiles(root.string() + "/", *e, nullptr));
        ASSERT_TRUE(WriteFileReplacing((master / "Mice.ktes").string(), EncodeIncludedSessions({0}), nullptr));
        ASSERT_TRUE(WriteFileReplacing((master / "Mice.ktap").string(), EncodeIncludedSessions({}), nullptr));
    }
    program.prompts.AnswerFile((master / "Mice.ktst").string());
    Choose(Entry(TopMenu(frame, "File"), kSaveOverlaySettings));
    ASSERT_EQ(program.prompts.fileDialogs.size(), 1u) << "Save Settings without an experiment asks for a file";
    ASSERT_TRUE(std::filesystem::exists(master / "Mice.ktst")) << LastLogLines();

    // The browser's Rec Folder button, the folder answered in its dialog; a click on the row.
    CNorvPane* browser = frame.FindPane(kExperimentsPane);
    ASSERT_NE(browser, nullptr);
    QAction* recFolder = nullptr;
    if (QToolBar* bar = browser->GetToolbar())
        for (QAction* a : bar->actions())
            if (ui::CFrameWnd::CommandIdOf(a) == kRecFolder)
                recFolder = a;
    ASSERT_NE(recFolder, nullptr) << "no Rec Folder button";
    program.prompts.AnswerFolder(root.string());
    recFolder->trigger();
    Pump();
    auto* grid = browser->GetClientWidget()->findChild<QTableWidget*>(QStringLiteral("1090"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !grid->findItems("Mice", Qt::MatchExactly).isEmpty(); }, 20))
        << "folder dialogs " << program.prompts.folderDialogs.size() << ", root \"" << MainExperimentList().m_rootFolder
        << "\", experiments " << MainExperimentList().GetExperimentCount() << ", rows " << grid->rowCount()
        << (program.prompts.messageBoxes.empty() ? "" : "\n" + program.prompts.messageBoxes.back().text) << LastLogLines();
    QVX_ExperimentList& list = MainExperimentList();
    const QRect cell = grid->visualItemRect(grid->findItems("Mice", Qt::MatchExactly).front());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 20))
        << LastLogLines() << (program.prompts.messageBoxes.empty() ? "" : "\n" + program.prompts.messageBoxes.back().text);
    const std::size_t boxes = program.prompts.messageBoxes.size();

    const int from = TheNorvLog().m_lastIndex.load();
    Choose(Entry(TopMenu(frame, "File"), kRestoreFactorySettings));
    Pump();
    EXPECT_EQ(program.prompts.messageBoxes.size(), boxes) << program.prompts.messageBoxes.back().text;
    EXPECT_TRUE(Logged("C107", from)) << LastLogLines();
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
    // Neither selected nor current nor drawn in the current experiment's red.
    EXPECT_TRUE(grid->selectedItems().isEmpty()) << "the experiment's row stays selected after the factory settings";
    EXPECT_EQ(grid->currentRow(), -1) << "the experiment's row stays current after the factory settings";
    for (QTableWidgetItem* item : grid->findItems("Mice", Qt::MatchExactly))
        EXPECT_NE(item->foreground().color(), QColor(255, 0, 0)) << "the experiment's name stays red";
    ASSERT_TRUE(EveryViewMovesOn(LiveViews(), 3)) << "live video after the factory settings";
}

// An edition that keeps its settings in files the user names: Save Settings As... and Load
// Settings... in the File menu, each answered in its file dialog, bring back what the factory
// settings reset; the factory settings ask nothing.
TEST_F(WindowLayoutTest, settings_saved_as_and_loaded_through_the_file_menu_come_back_after_the_factory_settings)
{
    Program program("three-wavelength", "BCF");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    Pump();
    frame.UpdateCommandUI();
    for (UINT shown : {kSaveSettingsAs, kLoadSettings, kRestoreFactorySettings})
        EXPECT_TRUE(EntryShown(frame, shown)) << shown;

    const std::filesystem::path file = dir_.path() / "rig-settings.txt";
    program.prompts.AnswerFile(file.string());
    int from = TheNorvLog().m_lastIndex.load();
    Choose(Entry(TopMenu(frame, "File"), kSaveSettingsAs));
    ASSERT_TRUE(std::filesystem::exists(file)) << LastLogLines();
    EXPECT_TRUE(Logged("C116", from)) << LastLogLines();

    from = TheNorvLog().m_lastIndex.load();
    Choose(Entry(TopMenu(frame, "File"), kRestoreFactorySettings));
    EXPECT_TRUE(program.prompts.messageBoxes.empty()) << program.prompts.messageBoxes.front().text;
    EXPECT_TRUE(Logged("C107", from)) << LastLogLines();

    from = TheNorvLog().m_lastIndex.load();
    program.prompts.AnswerFile(file.string());
    Choose(Entry(TopMenu(frame, "File"), kLoadSettings));
    Pump();
    EXPECT_TRUE(Logged("C114", from)) << LastLogLines();
    EXPECT_TRUE(program.prompts.messageBoxes.empty()) << program.prompts.messageBoxes.front().text;
}

} // namespace
