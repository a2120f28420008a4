// The window's layout and its File menu, as a user meets them on the default edition and the
// three-wavelength demo rig: the panes come back as they were left after File > Exit and a new
// start in the same home; Window > Layout > Reset to Default Layout keeps the window on its
// screen; the Files configuration's layout keeps the Sessions pane; the File menu offers what
// the edition offers, Restore Factory Settings asks nothing and leaves no experiment marked, and
// settings saved and loaded through the menu come back. Menus, combos and grids are driven as
// the user drives them (clicks on the menus and buttons, keys on the combo, clicks on the grid,
// the splitter dragged with the mouse).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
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
#include "window_widgets.h"

namespace {

using namespace norv::road;
using norv::test::Pump;
using norv::window::OpenEntry;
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

// Opens a menu of the menu bar with a click, as a user does.
QMenu* OpenMenu(CMainFrame& frame, const char* caption)
{
    QMenuBar* bar = frame.GetMenuBar();
    for (QAction* a : bar->actions())
        if (a->menu() && a->text().remove('&') == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(a).center());
            return a->menu();
        }
    return nullptr;
}

// Closes every open menu with Escape.
void CloseMenus()
{
    for (int i = 0; i < 4; ++i)
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
    Pump();
}

// Chooses the entry of a menu of the menu bar with clicks: shown and enabled, then clicked.
void Choose(CMainFrame& frame, const char* caption, UINT id)
{
    QMenu* holder = nullptr;
    QAction* entry = OpenEntry(OpenMenu(frame, caption), id, &holder);
    if (!entry) {
        CloseMenus();
        FAIL() << "no entry " << id << " in the \"" << caption << "\" menu";
    }
    if (!entry->isVisible() || !entry->isEnabled()) {
        const std::string text = entry->text().toStdString();
        const bool visible = entry->isVisible();
        CloseMenus();
        FAIL() << text << (visible ? " is disabled" : " is hidden");
    }
    QTest::mouseClick(holder, Qt::LeftButton, Qt::NoModifier, holder->actionGeometry(entry).center());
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

// The width of the separators between docked panes.
int SeparatorExtent(QMainWindow& window)
{
    return std::max(1, window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &window));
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

// The layout waits for the window to settle before it frees its held columns: the docking
// manager says when nothing waits for that any more.
void LetTheLayoutSettle(CMainFrame& frame)
{
    Pump();
    ui::DockingPaneManager* manager = frame.GetDockingPaneManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !manager->SettlePending(); }, 30)) << "the layout never settled";
    Pump();
}

// The panes a user looks at hold room: the video views and the graphs are not collapsed, and
// the row of video panes has a fifth of the window's height at least.
void ExpectViewsOpen(CMainFrame& frame, const char* when)
{
    const int window = frame.GetMainWindow()->height();
    for (int id : kVideoPanes) {
        CNorvPane* pane = frame.FindPane(id);
        ASSERT_NE(pane, nullptr) << when << ": no video pane " << id;
        QWidget* client = pane->GetClientWidget();
        ASSERT_NE(client, nullptr);
        EXPECT_GT(client->height(), 60) << when << ": video pane " << id << " collapsed";
        EXPECT_GT(client->width(), 60) << when << ": video pane " << id << " collapsed";
        QDockWidget* dock = Dock(frame, id);
        ASSERT_NE(dock, nullptr);
        EXPECT_GE(dock->height(), window / 5)
            << when << ": video pane " << id << " squeezed in a window " << window << " high" << DescribeRoom(frame);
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
        ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
        ASSERT_NO_FATAL_FAILURE(ExpectViewsOpen(frame, "first start"));
        // The user drags the splitter below the first video view.
        QMainWindow* window = frame.GetMainWindow();
        QDockWidget* video = Dock(frame, kVideoPanes[0]);
        ASSERT_NE(video, nullptr);
        const int height = video->height();
        // The separator is where the window shows the split cursor over the video view's lower edge.
        QPoint grip(video->geometry().center().x(), video->geometry().bottom() + 1 + SeparatorExtent(*window) / 2);
        for (int y = video->geometry().bottom() - 2; y <= video->geometry().bottom() + 12; ++y) {
            QTest::mouseMove(window, QPoint(grip.x(), y));
            QApplication::processEvents();
            if (window->cursor().shape() == Qt::SplitVCursor) {
                grip.setY(y);
                break;
            }
        }
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grip);
        for (int dy = 10; dy <= 40; dy += 10) {
            // A move with the button held (QTest's move carries no button on every platform).
            const QPoint at = grip + QPoint(0, dy);
            QMouseEvent move(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &move);
            QApplication::processEvents();
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 40));
        Pump();
        // The dock areas keep the panes' least sizes, so the splitter may stop short of the mouse.
        ASSERT_GE(std::abs(video->height() - height), 10)
            << "the splitter below the first video view did not move (grip at " << grip.y() << ", the view ends at "
            << video->geometry().bottom() << ", cursor " << window->cursor().shape() << ")" << DescribeRoom(frame);
        before = PaneGeometry(frame);
        windowBefore = window->geometry();
        Choose(frame, "File", kExit);
        ASSERT_TRUE(WaitUntil([&] { return !frame.GetSafeHwnd(); }, 30)) << "File > Exit did not close the window";
    }
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }));
    ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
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
    ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
    const QRect screen = Screen(frame);
    QMainWindow* window = frame.GetMainWindow();
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << "first start: " << window->width() << "x" << window->height();

    Choose(frame, "Window", kResetLayout);
    ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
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
    ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
    EXPECT_TRUE(Shown(frame, kExperimentsPane)) << DescribeRoom(frame);
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << "in Files: " << window->width() << "x" << window->height() << DescribeRoom(frame);
    if (!Shown(frame, kSessionsPane)) {
        Choose(frame, "View", kSessionsPane);
        ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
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

// Whether the File menu, opened with a click, shows the entry.
bool EntryShown(CMainFrame& frame, UINT id, bool enabledToo = false)
{
    QMenu* holder = nullptr;
    QAction* a = OpenEntry(OpenMenu(frame, "File"), id, &holder);
    const bool shown = a && a->isVisible() && (!enabledToo || a->isEnabled());
    CloseMenus();
    return shown;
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
    // The window's idle pass shows and hides the entries and buttons of the edition (the
    // accelerators, which no bar shows, keep working).
    EXPECT_TRUE(WaitUntil([&] {
        for (UINT hidden : {kSaveSettings, kSaveSettingsAs, kLoadSettings})
            for (QAction* a : frame.FindCommandActions(hidden))
                for (QObject* holder : a->associatedObjects())
                    if (a->isVisible() && (qobject_cast<QToolBar*>(holder) || qobject_cast<QMenu*>(holder)))
                        return false;
        return true;
    })) << "a toolbar shows Save Settings, Save Settings As or Load Settings";
    EXPECT_TRUE(EntryShown(frame, kSaveOverlaySettings));
    EXPECT_TRUE(EntryShown(frame, kRestoreFactorySettings));
    for (UINT hidden : {kSaveSettings, kSaveSettingsAs, kLoadSettings})
        EXPECT_FALSE(EntryShown(frame, hidden)) << hidden;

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
    Choose(frame, "File", kSaveOverlaySettings);
    ASSERT_EQ(program.prompts.fileDialogs.size(), 1u) << "Save Settings without an experiment asks for a file";
    ASSERT_TRUE(std::filesystem::exists(master / "Mice.ktst")) << LastLogLines();

    // The browser's Rec Folder button, the folder answered in its dialog; a click on the row.
    CNorvPane* browser = frame.FindPane(kExperimentsPane);
    ASSERT_NE(browser, nullptr);
    QWidget* recFolder = nullptr;
    if (QToolBar* bar = browser->GetToolbar())
        for (QAction* a : bar->actions())
            if (ui::CFrameWnd::CommandIdOf(a) == kRecFolder)
                recFolder = bar->widgetForAction(a);
    ASSERT_NE(recFolder, nullptr) << "no Rec Folder button";
    ASSERT_TRUE(WaitUntil([&] { return recFolder->isVisible() && recFolder->isEnabled(); }))
        << "the Rec Folder button is hidden or disabled";
    program.prompts.AnswerFolder(root.string());
    QTest::mouseClick(recFolder, Qt::LeftButton, Qt::NoModifier, recFolder->rect().center());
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
    Choose(frame, "File", kRestoreFactorySettings);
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
    // The edition starts its camera first: the entries are free once it delivers.
    for (UINT shown : {kSaveSettingsAs, kLoadSettings, kRestoreFactorySettings})
        EXPECT_TRUE(WaitUntil([&] { return EntryShown(frame, shown, true); }, 30)) << shown;

    const std::filesystem::path file = dir_.path() / "rig-settings.txt";
    program.prompts.AnswerFile(file.string());
    int from = TheNorvLog().m_lastIndex.load();
    Choose(frame, "File", kSaveSettingsAs);
    ASSERT_TRUE(std::filesystem::exists(file)) << LastLogLines();
    EXPECT_TRUE(Logged("C116", from)) << LastLogLines();

    from = TheNorvLog().m_lastIndex.load();
    Choose(frame, "File", kRestoreFactorySettings);
    EXPECT_TRUE(program.prompts.messageBoxes.empty()) << program.prompts.messageBoxes.front().text;
    EXPECT_TRUE(Logged("C107", from)) << LastLogLines();

    from = TheNorvLog().m_lastIndex.load();
    program.prompts.AnswerFile(file.string());
    Choose(frame, "File", kLoadSettings);
    Pump();
    EXPECT_TRUE(Logged("C114", from)) << LastLogLines();
    EXPECT_TRUE(program.prompts.messageBoxes.empty()) << program.prompts.messageBoxes.front().text;
}

// The same file with one line lost, loaded through the File menu: the load is refused with a
// message naming the line, nothing of it is applied and the file is left as it was.
TEST_F(WindowLayoutTest, a_settings_file_with_a_line_lost_is_refused_naming_the_line_and_left_unchanged)
{
    Program program("three-wavelength", "BCF");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    // The edition starts its camera first: the entries are free once it delivers.
    for (UINT shown : {kSaveSettingsAs, kLoadSettings})
        EXPECT_TRUE(WaitUntil([&] { return EntryShown(frame, shown, true); }, 30)) << shown;

    const std::filesystem::path file = dir_.path() / "rig-settings.txt";
    program.prompts.AnswerFile(file.string());
    Choose(frame, "File", kSaveSettingsAs);
    ASSERT_TRUE(std::filesystem::exists(file)) << LastLogLines();
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The twelfth line goes: a value line of the first block after the header.
    std::size_t at = 0;
    for (int line = 1; line < 12; ++line)
        at = text.find('\n', at) + 1;
    const std::string damaged = text.substr(0, at) + text.substr(text.find('\n', at) + 1);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << damaged;
    }

    const int from = TheNorvLog().m_lastIndex.load();
    const std::size_t boxes = program.prompts.messageBoxes.size();
    program.prompts.AnswerFile(file.string());
    Choose(frame, "File", kLoadSettings);
    Pump();
    EXPECT_FALSE(Logged("C114", from)) << LastLogLines();
    ASSERT_EQ(program.prompts.messageBoxes.size(), boxes + 1) << LastLogLines();
    EXPECT_NE(program.prompts.messageBoxes.back().text.find("is damaged (line "), std::string::npos)
        << program.prompts.messageBoxes.back().text;
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), damaged);
    ASSERT_TRUE(EveryViewMovesOn(LiveViews(), 3)) << "live video after the refused load";
}

} // namespace
