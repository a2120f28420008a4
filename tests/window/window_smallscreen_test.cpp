// The window on the small screens a lab uses: the program as main() starts it on the demo rig, on
// a 1366x768 screen and on a 1920x1080 screen at 150% scale (1280x720 of room), each in a program
// of its own on an X server of that size (the test program runs itself again there). The main
// window stands within the screen's working area, every shown pane's client area is on the
// screen, and every tab label is whole or reached with its row's arrow buttons (clicked as a user
// clicks them). A picture of the window is saved in the test's temp folder.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "platform/ui/docking.h"
#include "platform/ui/frame.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "window_own_screen.h"
#include "window_widgets.h"

namespace {

using norv::road::LiveViews;
using norv::road::Program;
using norv::test::Pump;
using norv::window::OpenEntry;
using norv::test::WaitUntil;

// Where the program that runs on the small screen keeps its picture; set only for that program.
constexpr const char* kShotVariable = "NORV_SMALL_SCREEN_SHOT";

std::string Text(const QRect& r)
{
    std::ostringstream s;
    s << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    return s.str();
}

// ---- the program on the small screen --------------------------------------------------------------

// The part of a tab row where tabs show: left of its arrow buttons when it scrolls.
QRect TabView(QTabBar* bar)
{
    QRect view = bar->rect();
    for (QAbstractButton* arrow : bar->findChildren<QAbstractButton*>())
        if (arrow->isVisible())
            view.setRight(std::min(view.right(), arrow->geometry().left() - 1));
    return view;
}

bool LabelWhole(QTabBar* bar, int index)
{
    const QRect tab = bar->tabRect(index);
    if (!TabView(bar).contains(tab))
        return false;
    const QFontMetrics fm = bar->fontMetrics();
    const QStringList lines = ui::DockingPaneManager::TabLabelLines(bar, index);
    if (lines.size() * fm.height() > tab.height())
        return false;
    for (const QString& line : lines)
        if (fm.horizontalAdvance(line) > tab.width())
            return false;
    return true;
}

QToolButton* Arrow(QTabBar* bar, Qt::ArrowType type)
{
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->isVisible() && b->arrowType() == type)
            return b;
    return nullptr;
}

// Clicks the row's arrow buttons toward the tab until its label shows whole; false when it
// never does.
bool ScrollIntoView(QTabBar* bar, int index)
{
    for (int click = 0; click < 3 * bar->count() + 3 && !LabelWhole(bar, index); ++click) {
        const bool left = bar->tabRect(index).left() < TabView(bar).left();
        QToolButton* arrow = Arrow(bar, left ? Qt::LeftArrow : Qt::RightArrow);
        if (!arrow || !arrow->isEnabled())
            return false;
        QTest::mouseClick(arrow, Qt::LeftButton);
        Pump();
    }
    return LabelWhole(bar, index);
}

constexpr UINT kExit = 57665;
constexpr UINT kResetLayout = 46011;

// Chooses command `id` from the menu bar's menu `caption` with clicks, as a user does.
void Choose(CMainFrame& frame, const char* caption, UINT id)
{
    QMenuBar* bar = frame.GetMenuBar();
    QMenu* menu = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->text().remove('&') == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(a).center());
            menu = a->menu();
        }
    QMenu* holder = nullptr;
    QAction* entry = OpenEntry(menu, id, &holder);
    if (!entry || !entry->isEnabled()) {
        for (int i = 0; i < 4; ++i)
            if (QWidget* popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
        FAIL() << "no enabled entry " << id << " in the \"" << caption << "\" menu";
    }
    QTest::mouseClick(holder, Qt::LeftButton, Qt::NoModifier, holder->actionGeometry(entry).center());
    Pump();
}

// The program's window once its layout has settled, with live views.
void LetTheLayoutSettle(CMainFrame& frame)
{
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }));
    ui::DockingPaneManager* manager = frame.GetDockingPaneManager();
    ASSERT_NE(manager, nullptr);
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return !manager->SettlePending(); }, 30)) << "the layout never settled";
    Pump();
}

// The window within the screen's working area, every pane's client area on the screen (each
// tab clicked to show its pane), every tab label whole or reached with its row's arrows.
void ExpectTheWindowFits(CMainFrame& frame, const char* when)
{
    SCOPED_TRACE(when);
    QMainWindow* window = frame.GetMainWindow();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    std::cout << when << ": screen " << Text(screen->geometry()) << ", working area " << Text(area) << ", scale "
              << window->devicePixelRatioF() << ", window " << Text(window->frameGeometry()) << std::endl;
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << "the window " << Text(window->frameGeometry()) << " runs past the working area " << Text(area)
        << "; its least size is " << window->minimumSizeHint().width() << "x" << window->minimumSizeHint().height();

    // A pane's client area, on the screen and with room.
    auto expectOnScreen = [&](QDockWidget* dock, const char* how) {
        QWidget* client = dock->widget();
        const std::string title = dock->windowTitle().toStdString();
        ASSERT_NE(client, nullptr) << "pane \"" << title << "\" has no client";
        const QRect onScreen(client->mapToGlobal(QPoint(0, 0)), client->size());
        EXPECT_TRUE(area.contains(onScreen)) << "pane \"" << title << "\" " << how << " at " << Text(onScreen)
                                             << " is off the screen";
        EXPECT_TRUE(client->isVisible() && !dock->visibleRegion().isEmpty())
            << "pane \"" << title << "\" " << how << " cannot be seen";
        EXPECT_GT(client->width(), 0) << "pane \"" << title << "\" has no room";
        EXPECT_GT(client->height(), 0) << "pane \"" << title << "\" has no room";
    };

    // Every tab label, whole where it stands or once its row is scrolled to it; a click on the
    // tab shows its pane.
    std::set<QDockWidget*> tabbed;
    int tabs = 0;
    for (QTabBar* bar : window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isVisible() || bar->count() == 0)
            continue; // a row the window keeps for later groups, with nothing on it
        const QRect row(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        EXPECT_TRUE(area.contains(row)) << "the tab row of \"" << bar->tabText(0).toStdString() << "\" is off the screen";
        for (int i = 0; i < bar->count(); ++i, ++tabs) {
            const std::string label = bar->tabText(i).toStdString();
            auto* dock = reinterpret_cast<QDockWidget*>(bar->tabData(i).value<quintptr>());
            tabbed.insert(dock);
            if (!LabelWhole(bar, i)) {
                EXPECT_TRUE(ui::DockingPaneManager::IsScrollingTabRow(bar)) << "tab \"" << label << "\" is cut";
                EXPECT_EQ(bar->tabToolTip(i).toStdString(), label) << "the cut tab's tooltip";
                if (!ScrollIntoView(bar, i)) {
                    ADD_FAILURE() << "tab \"" << label << "\" is not reached with the arrows";
                    continue;
                }
            }
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
            Pump();
            ASSERT_NE(dock, nullptr);
            EXPECT_TRUE(WaitUntil([&] { return bar->currentIndex() == i && !dock->visibleRegion().isEmpty(); }, 30))
                << "a click on tab \"" << label << "\" does not show its pane";
            expectOnScreen(dock, "shown by its tab");
        }
    }
    // The panes that stand alone.
    int panes = 0;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (dock->isVisible() && !tabbed.count(dock)) {
            ++panes;
            expectOnScreen(dock, "alone");
        }
    EXPECT_GE(panes, 3) << "the default layout shows its panes";
    EXPECT_GT(tabs, 0);
}

// The layout files the program keeps in its home (the main one and those of its window sizes).
std::vector<std::filesystem::path> LayoutFiles(const std::filesystem::path& home)
{
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.is_regular_file() && entry.path().filename().string().ends_with("_gui.xml"))
            out.push_back(entry.path());
    return out;
}

// The first start, Window > Layout > Reset to Default Layout, and a start whose stored window is
// as large as a 1920x1080 screen (left there by a session on a larger screen).
TEST(WindowSmallScreenProgram, DISABLED_the_window_its_panes_and_tabs_fit_the_screen)
{
    const char* shotPath = std::getenv(kShotVariable);
    if (!shotPath)
        GTEST_SKIP() << "run by the small-screen cases on a screen of their own";
    NORV_REQUIRE_DISPLAY();
    norv::test::ScopedUserFolders users;
    {
        Program program("three-wavelength");
        ASSERT_TRUE(program.Start());
        CMainFrame& frame = *program.Frame();
        ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
        ASSERT_TRUE(frame.GetMainWindow()->grab().save(QString::fromLocal8Bit(shotPath), "PNG"));
        ExpectTheWindowFits(frame, "first start");

        Choose(frame, "Window", kResetLayout);
        ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
        ExpectTheWindowFits(frame, "after Reset to Default Layout");

        Choose(frame, "File", kExit);
        ASSERT_TRUE(WaitUntil([&] { return !frame.GetSafeHwnd(); }, 30)) << "File > Exit did not close the window";
    }
    // The stored window of a larger screen.
    const std::vector<std::filesystem::path> layouts = LayoutFiles(users.path());
    ASSERT_FALSE(layouts.empty()) << "File > Exit kept no layout";
    for (const std::filesystem::path& file : layouts) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str())) << file;
        pugi::xml_node placement = doc.child("Settings").child("WindowPlacement");
        if (!placement)
            continue;
        for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
                 {"NorvWindowPos_showCmd", 1},
                 {"NorvWindowPos_ptMaxPosition_x", -1},
                 {"NorvWindowPos_ptMaxPosition_y", -1},
                 {"NorvWindowPos_rcNormalPosition_x", 40},
                 {"NorvWindowPos_rcNormalPosition_y", 30},
                 {"NorvWindowPos_rcNormalPosition_x2", 1960},
                 {"NorvWindowPos_rcNormalPosition_y2", 1110}}) {
            pugi::xml_attribute a = placement.attribute(key);
            ASSERT_TRUE(a) << key << " missing in " << file;
            a.set_value(value);
        }
        ASSERT_TRUE(doc.save_file(file.c_str()));
    }
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_NO_FATAL_FAILURE(LetTheLayoutSettle(frame));
    ExpectTheWindowFits(frame, "restored from a larger screen");
}

// ---- the cases: an X server of the size, the program run again on it --------------------------------

class WindowSmallScreen : public norv::window::OwnScreenCase<> {
protected:
    // Runs the program's case on the display with `scale` and checks its outcome.
    void RunProgramCase(const std::string& display, const char* scale)
    {
        const std::filesystem::path shot = dir_.path() / "window.png";
        const std::filesystem::path output = dir_.path() / "program.log";
        std::vector<std::string> changes{"DISPLAY=" + display, std::string(kShotVariable) + "=" + shot.string()};
        if (scale)
            changes.push_back(std::string("QT_SCALE_FACTOR=") + scale);
        else
            changes.push_back("QT_SCALE_FACTOR=1");
        const norv::window::ProgramRun run =
            norv::window::RunThisProgramAgain("WindowSmallScreenProgram.*", changes, output, 240);
        ASSERT_TRUE(run.started) << "the test program did not start again";
        const int status = run.status;
        const std::string& said = run.said;
        EXPECT_EQ(status, 0) << "the program on " << display << (scale ? " at scale " : "") << (scale ? scale : "")
                             << " (status " << status << "):\n"
                             << said;
        EXPECT_NE(said.find("[       OK ] WindowSmallScreenProgram."), std::string::npos) << said;
        const QImage picture(QString::fromStdString(shot.string()));
        EXPECT_FALSE(picture.isNull()) << "no picture of the window at " << shot;
        std::cout << said.substr(0, said.find('\n', said.find("screen "))) << "\npicture: " << shot << std::endl;
    }
};

TEST_F(WindowSmallScreen, a_1366x768_screen_shows_the_whole_window_every_pane_and_every_tab)
{
    std::string why;
    ASSERT_TRUE(StartServer("1366x768", &why)) << why;
    RunProgramCase(display_, nullptr);
}

TEST_F(WindowSmallScreen, a_1920x1080_screen_at_150_percent_shows_the_whole_window_every_pane_and_every_tab)
{
    std::string why;
    ASSERT_TRUE(StartServer("1920x1080", &why)) << why;
    RunProgramCase(display_, "1.5");
}

}  // namespace
