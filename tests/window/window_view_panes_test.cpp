// Panes opened from the View menu one after another in the behaviour-recording edition on its
// camera rig, as a user who works with a second source does: source 1's items (its panes are
// there, behind one another's tabs), then source 2's (made anew), then the single panes (Global
// Configuration, Global Combo, Event Statistics, Video Edit), then source 2's Source pane closed
// with its caption's close button and opened again. After each one: no pane in front shows less
// than 64 x 64 pixels of itself, the Messages pane keeps its height, the video views' row keeps
// at least a quarter of the window's height, the window stays on the screen, the pane just opened
// is in front, and it stands where the default layouts put it: in its tab group, and a new
// source's Source pane and video view beside those of the source before it (not as a new column
// at the window's right edge). Each screen (1920 x 1080 and 1366 x 768, with and without a window
// manager) is an X server of its own, where the test program runs itself again. With NORV_ARRANGEMENT_SHOTS set to a folder, a picture of the
// screen is kept there after each step.
#include <QAbstractButton>
#include <QDockWidget>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "window_app.h"
#include "window_case.h"
#include "window_editions_common.h"
#include "window_own_screen.h"
#include "window_widgets.h"

namespace {

using namespace norv::window;

constexpr const char* kScreenVariable = "NORV_VIEW_PANES_SCREEN";
// A splitter's width of slack on the Messages pane's height.
constexpr int kSlack = 8;

// One View menu item and what its pane must look like once chosen.
struct ViewStep {
    std::vector<QString> path;  // the menu path
    std::string title;          // the pane it shows
    std::string tabbedWith;     // a pane of its tab group, or empty
    std::string after;          // the pane it stands right of on the same row, or empty
};

std::vector<ViewStep> SourceSteps(int n)
{
    const QString source = QString("Source %1").arg(n);
    const std::string s = " " + std::to_string(n);
    const std::string first = n > 1 ? std::to_string(n - 1) : std::string();
    return {
        {{"View", source, "Source"}, "Source" + s, "", n > 1 ? "Source " + first : ""},
        {{"View", source, "Tracking"}, "Tracking" + s, "Source" + s, ""},
        {{"View", source, "Scene"}, "Scenes" + s, "Source" + s, ""},
        {{"View", source, "Zone Sequences"}, "Sequences" + s, "Source" + s, ""},
        {{"View", source, "Tracking Events"}, "Events" + s, "Source" + s, ""},
        {{"View", source, "Video"}, "Video" + s, "", n > 1 ? "Video " + first : ""},
    };
}

// The shown dock titled `title` whose place is in the window (a tab behind another is not).
QDockWidget* InFront(const std::string& title)
{
    QDockWidget* d = Pane(title);
    return d && IsShown(d) ? d : nullptr;
}

// The place of the pane titled `title` in the window: its own, or its tab group's front pane's.
QRect PlaceOf(QMainWindow& window, const std::string& title)
{
    QDockWidget* d = Pane(title);
    if (!d)
        return {};
    if (!IsShown(d))
        for (QDockWidget* mate : window.tabifiedDockWidgets(d))
            if (IsShown(mate))
                return mate->geometry();
    return d->geometry();
}

class WindowViewPanesProgram : public WindowCase {
protected:
    void SetUp() override
    {
        WindowCase::SetUp();
        const char* screen = std::getenv(kScreenVariable);
        if (!screen)
            GTEST_SKIP() << "run on a screen of its own by the WindowViewPanes cases";
        screen_ = screen;
        if (const char* shots = std::getenv("NORV_ARRANGEMENT_SHOTS"))
            shots_ = shots;
    }

    void Shot(const std::string& name) { KeepScreenPicture(shots_, "view-panes-", screen_ == "managed", ++shotCount_, name); }

    std::string screen_;
    std::string shots_;
    int shotCount_ = 0;
};

TEST_F(WindowViewPanesProgram, DISABLED_panes_opened_from_the_view_menu_come_up_usable_in_their_groups)
{
    WindowApp app(dir_.path(), "behaviour");
    app.InstallEdition("Flags=BCF\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    QMainWindow* window = WindowApp::Window();
    ASSERT_NE(window, nullptr);
    FitToScreen(window);
    ui::DockingPaneManager* docking = app.Frame()->GetDockingPaneManager();
    ASSERT_NE(docking, nullptr);
    WaitUntil([&] { return !docking->SettlePending(); }, 30);
    ASSERT_TRUE(WaitUntil([] { return InFront("Messages") && InFront("Video 1"); }, 20)) << PaneTitles();
    const int messages = InFront("Messages")->height();

    // What is wrong with the window after a step; empty when nothing is.
    auto faults = [&](const ViewStep& step) {
        std::string f;
        if (const std::string strips = PaneStrips(*window); !strips.empty())
            f += " panes under 64 x 64:" + strips + ";";
        QDockWidget* m = InFront("Messages");
        if (!m || std::abs(m->height() - messages) > kSlack)
            f += " Messages " + (m ? std::to_string(m->height()) + " px high" : std::string("gone")) + ", was " +
                 std::to_string(messages) + ";";
        std::string views;
        if (VideoRowsHeight(window, &views) * 4 < window->height())
            f += " the video views take less than a quarter of " + std::to_string(window->height()) + " px:" + views + ";";
        if (!window->screen()->geometry().contains(window->frameGeometry()))
            f += " the window runs off the screen;";
        QDockWidget* pane = InFront(step.title);
        if (!pane)
            return f + " \"" + step.title + "\" is not in front;";
        if (!step.tabbedWith.empty()) {
            bool mate = false;
            for (QDockWidget* d : window->tabifiedDockWidgets(pane))
                mate = mate || Plain(d->windowTitle()) == step.tabbedWith;
            if (!mate)
                f += " \"" + step.title + "\" is not tabbed with \"" + step.tabbedWith + "\";";
        }
        const QRect r = pane->geometry();
        if (!step.after.empty()) {
            const QRect before = PlaceOf(*window, step.after);
            if (before.isNull() || std::abs(r.top() - before.top()) > kSlack || r.left() <= before.left())
                f += " \"" + step.title + "\" does not stand right of \"" + step.after + "\";";
        }
        return f;
    };
    auto choose = [&](const ViewStep& step) {
        ASSERT_TRUE(ChooseMenu(*window, step.path)) << "no enabled View item for \"" << step.title << "\"";
        WaitUntil([&] { return !docking->SettlePending(); }, 30);
        std::string found;
        const bool sound = WaitUntil([&] { return (found = faults(step)).empty(); }, 20);
        Shot(step.title);
        EXPECT_TRUE(sound) << "after View > " << step.path[1].toStdString() << " > " << step.path.back().toStdString()
                           << ":" << found << "\npanes:" << PaneTitles();
    };

    std::vector<ViewStep> steps = SourceSteps(1);
    for (const ViewStep& s : SourceSteps(2))
        steps.push_back(s);
    steps.push_back({{"View", "Global Configuration"}, "Global Config", "Global Combo", ""});
    steps.push_back({{"View", "Global Combo"}, "Global Combo", "Global Config", ""});
    steps.push_back({{"View", "Event Statistics"}, "Event Statistics", "", "Messages"});
    steps.push_back({{"View", "Video Edit"}, "Video Edit", "", ""});
    for (const ViewStep& step : steps)
        ASSERT_NO_FATAL_FAILURE(choose(step));

    // Closed with its caption's button, source 2's Source pane comes back into its group.
    QDockWidget* source2 = InFront("Source 2");
    if (!source2) {
        ASSERT_NO_FATAL_FAILURE(choose(SourceSteps(2).front()));
        source2 = InFront("Source 2");
    }
    ASSERT_NE(source2, nullptr);
    auto* close = source2->findChild<QAbstractButton*>("qt_dockwidget_closebutton");
    ASSERT_TRUE(close && close->isVisible()) << "Source 2 has no close button";
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return !Pane("Source 2"); }, 10)) << "Source 2 stays after its close button";
    ASSERT_NO_FATAL_FAILURE(choose({{"View", "Source 2", "Source"}, "Source 2", "Tracking 2", ""}));
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// ---- the cases: an X server of each screen, bare and with the window manager --------------------

class WindowViewPanes : public OwnScreenCase<::testing::TestWithParam<CaseScreen>> {};

TEST_P(WindowViewPanes, panes_opened_from_the_view_menu_come_up_usable_in_their_groups)
{
    const CaseScreen screen = GetParam();
    std::string why;
    ASSERT_TRUE(StartServer(screen.size, &why, screen.managed)) << why;
    const ProgramRun run = RunThisProgramAgain(
        "WindowViewPanesProgram.DISABLED_*",
        {"DISPLAY=" + display_, "QT_SCALE_FACTOR=1", std::string(kScreenVariable) + "=" + (screen.managed ? "managed" : "bare")},
        dir_.path() / "program.log", 280);
    ExpectProgramCasePassed(run, "WindowViewPanesProgram", display_);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowViewPanes, ::testing::ValuesIn(kArrangementScreens), CaseScreenName);

}  // namespace
