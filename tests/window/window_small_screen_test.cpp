// The default edition's first start on a 1366x768 screen, as its user sees it: on the demo rig's
// cameras every Source pane in front shows its LED's Start/Stop button without scrolling (the
// grid at its start, the button wholly inside the grid's visible part); in Files, where the
// Sessions toolbar shows its export buttons, every button of that toolbar shows on it and none
// waits behind its extension ("»") button.
//
// Each runs in a program of its own on an X server of that size (the test program runs itself
// again there, its program case set aside from the listing).
#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/processing/sourceglobals.h"
#include "window_app.h"
#include "window_case.h"
#include "window_editions_common.h"
#include "window_own_screen.h"

namespace {

using namespace norv::window;

// The program cases, run on the small screen by the cases at the end of the file.
class WindowSmallScreenProgramRows : public WindowCase {
protected:
    void SetUp() override
    {
        WindowCase::SetUp();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || screen->geometry().size() != QSize(1366, 768))
            GTEST_SKIP() << "run on a 1366x768 screen by the WindowSmallScreenRows cases";
    }
};

// The shown Source panes of the sources (the panes the layout puts in front).
std::vector<QDockWidget*> ShownSourcePanes(CMainFrame* frame)
{
    std::vector<QDockWidget*> out;
    for (int i = 0; frame && i < kMaxVideoSources; ++i) {
        CNorvPane* pane = frame->FindPane(SourcePaneId(SourcePaneKind::Source, i));
        ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
        QDockWidget* dock = docking ? docking->GetDockWidget() : nullptr;
        if (dock && IsShown(dock))
            out.push_back(dock);
    }
    return out;
}

// Why the pane's Start/Stop button is not seen without scrolling; empty when it is.
std::string StartStopHidden(QDockWidget* dock)
{
    const std::string title = Plain(dock->windowTitle());
    for (QTreeWidget* tree : dock->findChildren<QTreeWidget*>()) {
        if (!tree->isVisible())
            continue;
        const QList<QTreeWidgetItem*> rows = tree->findItems("Start/Stop", Qt::MatchExactly | Qt::MatchRecursive, 0);
        if (rows.isEmpty())
            continue;
        if (tree->verticalScrollBar()->value() != tree->verticalScrollBar()->minimum())
            return title + ": the grid is scrolled";
        QWidget* viewport = tree->viewport();
        // What of the viewport the pane shows.
        const QRect seen = viewport->visibleRegion().boundingRect();
        const QRect row = tree->visualItemRect(rows.front());
        if (!seen.contains(row))
            return title + ": the Start/Stop row " + std::to_string(row.top()) + ".." + std::to_string(row.bottom()) +
                   " lies outside the grid's visible part 0.." + std::to_string(seen.bottom());
        for (QToolButton* b : viewport->findChildren<QToolButton*>()) {
            if (b->text() != "Start" && b->text() != "Stop")
                continue;
            const QRect r(b->mapTo(viewport, QPoint(0, 0)), b->size());
            if (!b->isVisible() || !seen.contains(r))
                return title + ": the " + b->text().toStdString() + " button lies outside the grid's visible part";
            return {};
        }
        return title + ": the Start/Stop row shows no button";
    }
    return title + ": no Start/Stop row";
}

// The Sessions pane's toolbar: every shown command is on the toolbar, none behind "»".
std::string SessionsToolbarHidden(int* exportsShown)
{
    QDockWidget* sessions = Pane("Sessions");
    if (!sessions || !IsShown(sessions))
        return "the Sessions pane is not shown";
    QToolBar* bar = sessions->findChild<QToolBar*>(QStringLiteral("Sessions"));
    if (!bar || !bar->isVisible())
        return "the Sessions pane shows no toolbar";
    std::string out;
    *exportsShown = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        if (a->text().startsWith("Export"))
            ++*exportsShown;
        QWidget* w = bar->widgetForAction(a);
        if (!w || !w->isVisible() || !bar->rect().contains(QRect(w->mapTo(bar, QPoint(0, 0)), w->size())))
            out += " \"" + a->text().toStdString() + "\"";
    }
    if (!out.empty())
        out = "not on the toolbar:" + out;
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")); more && more->isVisible())
        out += " (the \"»\" button shows)";
    return out;
}

// Starts the default edition on the rig and lets its first layout settle on the screen.
void StartMaximised(WindowApp& app)
{
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    QMainWindow* window = WindowApp::Window();
    ASSERT_NE(window, nullptr);
    FitToScreen(window);
}

TEST_F(WindowSmallScreenProgramRows, DISABLED_every_source_pane_shows_its_start_stop_button_without_scrolling)
{
    WindowApp app(dir_.path(), "three-wavelength");
    ASSERT_NO_FATAL_FAILURE(StartMaximised(app));
    ASSERT_TRUE(TheVideoConfig().IsCameras()) << "the demo rig starts in Cameras";
    std::vector<std::string> hidden;
    std::size_t panes = 0;
    WaitUntil([&] {
        hidden.clear();
        const std::vector<QDockWidget*> shown = ShownSourcePanes(app.Frame());
        panes = shown.size();
        for (QDockWidget* dock : shown)
            if (Plain(dock->windowTitle()).find("nm") != std::string::npos)
                if (std::string why = StartStopHidden(dock); !why.empty())
                    hidden.push_back(why);
        return panes >= 3 && hidden.empty();
    }, 30);
    EXPECT_GE(panes, 3u) << "the three fiber sources' Source panes are in front; panes:" << PaneTitles();
    EXPECT_TRUE(hidden.empty()) << Joined(hidden);
    std::string why;
    EXPECT_TRUE(app.Exit(&why)) << why;
}

TEST_F(WindowSmallScreenProgramRows, DISABLED_the_sessions_toolbar_shows_every_button_without_the_overflow)
{
    WindowApp app(dir_.path(), "default");
    ASSERT_NO_FATAL_FAILURE(StartMaximised(app));
    ASSERT_TRUE(TheVideoConfig().IsFiles()) << "the default rig starts the default edition in Files";
    std::string hidden;
    int exports = 0;
    WaitUntil([&] {
        hidden = SessionsToolbarHidden(&exports);
        return hidden.empty() && exports == 5;
    }, 30);
    EXPECT_EQ(exports, 5) << "the five export buttons show in Files";
    EXPECT_TRUE(hidden.empty()) << hidden;
    std::string why;
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// ---- the cases: an X server of 1366x768, the program case run again on it --------------------------

class WindowSmallScreenRows : public OwnScreenCase<> {
protected:
    void RunOnTheSmallScreen(const std::string& programCase)
    {
        std::string why;
        ASSERT_TRUE(StartServer("1366x768", &why)) << why;
        const ProgramRun run = RunThisProgramAgain("WindowSmallScreenProgramRows.DISABLED_" + programCase,
                                                   {"DISPLAY=" + display_, "QT_SCALE_FACTOR=1"},
                                                   dir_.path() / "program.log", 240);
        ExpectProgramCasePassed(run, "WindowSmallScreenProgramRows", display_);
    }
};

TEST_F(WindowSmallScreenRows, a_1366x768_screen_shows_every_source_panes_start_stop_button)
{
    RunOnTheSmallScreen("every_source_pane_shows_its_start_stop_button_without_scrolling");
}

TEST_F(WindowSmallScreenRows, a_1366x768_screen_shows_every_sessions_toolbar_button)
{
    RunOnTheSmallScreen("the_sessions_toolbar_shows_every_button_without_the_overflow");
}

}  // namespace
