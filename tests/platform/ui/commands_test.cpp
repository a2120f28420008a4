// Command bars, the command map with its update pass, and the status-bar panes.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/frame.h"
#include "platform/ui/winapp.h"

namespace {

// The ids differ in which handlers the command map below holds for them, so each one shows a
// different result of the update pass.
constexpr UINT ID_RUN = 1001;      // command and update handler
constexpr UINT ID_PLAIN = 1002;    // command handler only
constexpr UINT ID_NOTHING = 1003;  // no handler at all
constexpr UINT ID_HIDDEN = 1004;   // update handler hides it
constexpr UINT ID_THEME_A = 1010;  // a range of commands
// Both ends belong to the range: 1010, 1011 and 1012 share one pair of handlers, and the tests
// check the last id as well as the first.
constexpr UINT ID_THEME_C = 1012;

// The public fields work in two directions: a test sets the run fields and reads the counters,
// while theme is both written by a command and read by the update handler.
class CCommandFrame : public ui::CFrameWnd {
public:
    void OnRun() { ++runs; }
    void OnUpdateRun(ui::CCmdUI* cmdUI)
    {
        cmdUI->Enable(runEnabled);
        cmdUI->SetCheck(runChecked ? 1 : 0);
        // The reason is passed on only when a test has set one, so the other tests run without any
        // reason given. Once the command is enabled an empty string goes out instead, which takes
        // the old reason away although runReason still holds it.
        if (!runReason.empty())
            cmdUI->SetDisabledReason(runEnabled ? std::string() : runReason);
    }
    void OnPlain() { ++plains; }
    void OnUpdateHidden(ui::CCmdUI* cmdUI) { cmdUI->Show(FALSE); }
    void OnTheme(UINT id) { theme = id; }
    void OnUpdateTheme(ui::CCmdUI* cmdUI)
    {
        // Runs once for each id of the range, so m_nID tells which item is being updated. With
        // theme at 1012, item 1012 is marked and reads "current", while 1010 and 1011 are unmarked
        // and read "other".
        cmdUI->SetRadio(cmdUI->m_nID == theme);
        cmdUI->SetText(cmdUI->m_nID == theme ? "current" : "other");
    }

    // The frame's own map is asked first, and the base class sees only what the map did not route.
    // The table is static, built on the first call and shared by all frames of this class; it
    // holds member pointers, so the object to call is passed in as *this.
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override
    {
        static const ui::CommandMap<CCommandFrame> kCommands{
            ui::CommandEntry(ID_RUN, &CCommandFrame::OnRun),
            ui::UpdateEntry(ID_RUN, &CCommandFrame::OnUpdateRun),
            ui::CommandEntry(ID_PLAIN, &CCommandFrame::OnPlain),
            ui::UpdateEntry(ID_HIDDEN, &CCommandFrame::OnUpdateHidden),
            ui::CommandRangeEntry(ID_THEME_A, ID_THEME_C, &CCommandFrame::OnTheme),
            ui::UpdateRangeEntry(ID_THEME_A, ID_THEME_C, &CCommandFrame::OnUpdateTheme)};
        return kCommands.Route(*this, id, code, cmdUI) || ui::CFrameWnd::OnCmdMsg(id, code, cmdUI);
    }

    int runs = 0;
    int plains = 0;
    UINT theme = ID_THEME_A;
    bool runEnabled = true;
    bool runChecked = false;
    std::string runReason;
};

// The application object is declared before the frame, so it is constructed first and destroyed
// last. Each test gets a fresh pair with the same menus and one toolbar.
class UiCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame_.Create("Commands"));
        frame_.SetIdleUpdateInterval(0); // the test runs the update pass itself
        QMenu* file = frame_.AddMenu("&File");
        frame_.AddCommand(file, ID_RUN, "&Run");
        frame_.AddCommand(file, ID_PLAIN, "&Plain");
        frame_.AddCommand(file, ID_NOTHING, "&Nothing");
        frame_.AddCommand(file, ID_HIDDEN, "&Hidden");
        QMenu* themes = frame_.AddMenu("&Themes", file);
        for (UINT id = ID_THEME_A; id <= ID_THEME_C; ++id)
            frame_.AddCommand(themes, id, "theme");
        bar_ = frame_.AddToolBar("Standard", 59392);
        // Added after the menu item with the same id. The tests count on that order: for ID_RUN,
        // index 0 is the menu item and index 1 is this button.
        frame_.AddToolButton(bar_, ID_RUN, "Run");
    }

    QAction* Action(UINT id, std::size_t i = 0) { return frame_.FindCommandActions(id).at(i); }

    ui::CWinApp app_{"Commands Test"};
    CCommandFrame frame_;
    QToolBar* bar_ = nullptr;
};

TEST_F(UiCommandsTest, update_pass_enables_checks_and_hides_by_the_handlers)
{
    frame_.runChecked = true;
    // Setting the fields changes no action by itself. With the idle pass off, the new state shows
    // only after this call.
    frame_.UpdateCommandUI();
    ASSERT_EQ(frame_.FindCommandActions(ID_RUN).size(), 2u); // menu item and button
    for (QAction* a : frame_.FindCommandActions(ID_RUN)) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(a->isChecked());
    }
    EXPECT_TRUE(Action(ID_PLAIN)->isEnabled());    // a command handler enables it
    EXPECT_FALSE(Action(ID_NOTHING)->isEnabled()); // no handler: disabled
    EXPECT_FALSE(Action(ID_HIDDEN)->isVisible());
    EXPECT_FALSE(Action(ID_HIDDEN)->isEnabled());  // hidden, and it has no command handler

    frame_.runEnabled = false;
    frame_.runChecked = false;
    frame_.UpdateCommandUI();
    for (QAction* a : frame_.FindCommandActions(ID_RUN)) {
        EXPECT_FALSE(a->isEnabled());
        EXPECT_FALSE(a->isChecked());
    }

    frame_.theme = ID_THEME_C;
    frame_.UpdateCommandUI();
    EXPECT_FALSE(Action(ID_THEME_A)->isChecked());
    EXPECT_TRUE(Action(ID_THEME_C)->isChecked());
    EXPECT_EQ(Action(ID_THEME_C)->text().toStdString(), "current");
    EXPECT_EQ(Action(ID_THEME_A)->text().toStdString(), "other");
}

// A disabled command's reason follows its own tooltip and status text on the menu item and the
// button, once (not piled up over update passes), and goes when the command is enabled again.
TEST_F(UiCommandsTest, disabled_reason_is_shown_after_the_tooltip_and_goes_when_enabled)
{
    // Only the button gets a tooltip of its own. The menu item falls back on its text without the
    // ampersand, hence "Run (...)" for one and "Run it (...)" for the other.
    Action(ID_RUN, 1)->setToolTip("Run it");
    frame_.runReason = "not while recording";
    frame_.runEnabled = false;
    frame_.UpdateCommandUI();
    frame_.UpdateCommandUI();
    EXPECT_EQ(Action(ID_RUN, 0)->toolTip().toStdString(), "Run (not while recording)");
    EXPECT_EQ(Action(ID_RUN, 0)->statusTip().toStdString(), "Run (not while recording)");
    EXPECT_EQ(Action(ID_RUN, 1)->toolTip().toStdString(), "Run it (not while recording)");
    // A QMenu does not show its actions' tooltips by default, so without this flag the reason
    // would be set but not seen on the menu item.
    EXPECT_TRUE(frame_.GetMenuBar()->actions().front()->menu()->toolTipsVisible());
    frame_.runEnabled = true;
    frame_.UpdateCommandUI();
    EXPECT_EQ(Action(ID_RUN, 1)->toolTip().toStdString(), "Run it");
    EXPECT_EQ(Action(ID_RUN, 1)->statusTip().toStdString(), "");
    EXPECT_EQ(Action(ID_PLAIN)->statusTip().toStdString(), "");  // no reason given: untouched
}

TEST_F(UiCommandsTest, triggered_actions_reach_the_command_map_through_wm_command)
{
    frame_.UpdateCommandUI();
    Action(ID_RUN, 1)->trigger(); // the toolbar button
    Action(ID_PLAIN)->trigger();
    // 1011 has no entry of its own and is reached through the range; the handler stores the id it
    // receives, moving theme from 1010 to 1011.
    Action(ID_THEME_A + 1)->trigger();
    EXPECT_EQ(frame_.runs, 1);
    EXPECT_EQ(frame_.plains, 1);
    EXPECT_EQ(frame_.theme, ID_THEME_A + 1);
    // Sent straight to the frame, with no action involved, so runs goes from 1 to 2. The result is
    // 0 for a handled command and 1 for an unhandled one.
    EXPECT_EQ(frame_.SendMessage(WM_COMMAND, ID_RUN, 0), 0); // handled
    EXPECT_EQ(frame_.runs, 2);
    EXPECT_EQ(frame_.SendMessage(WM_COMMAND, ID_NOTHING, 0), 1); // not handled
    EXPECT_EQ(ui::CFrameWnd::CommandIdOf(Action(ID_PLAIN)), ID_PLAIN);

    // A disabled command cannot be triggered.
    frame_.runEnabled = false;
    frame_.UpdateCommandUI();
    Action(ID_RUN)->trigger();
    EXPECT_EQ(frame_.runs, 2);
}

TEST_F(UiCommandsTest, toolbars_by_name_and_accelerators)
{
    EXPECT_EQ(frame_.FindToolBar("Standard"), bar_);
    EXPECT_EQ(frame_.AddToolBar("Standard"), nullptr);
    ASSERT_NE(frame_.AddToolBar("Layout", 46016), nullptr);
    EXPECT_TRUE(frame_.RemoveToolBar("Layout"));
    EXPECT_EQ(frame_.FindToolBar("Layout"), nullptr);
    EXPECT_FALSE(frame_.RemoveToolBar("Layout"));

    QAction* accel = frame_.AddAccelerator(ID_PLAIN, QKeySequence("Ctrl+T"));
    ASSERT_NE(accel, nullptr);
    // The accelerator is an action of its own beside the menu item: 1 + 1 = 2. Triggering it
    // stands for the key press.
    EXPECT_EQ(frame_.FindCommandActions(ID_PLAIN).size(), 2u);
    accel->trigger();
    EXPECT_EQ(frame_.plains, 1);
}

TEST_F(UiCommandsTest, menu_opening_runs_the_update_pass)
{
    frame_.runEnabled = false;
    QMenu* file = frame_.GetMenuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    // No explicit update pass comes before this, so only the menu's opening signal can have
    // disabled the item.
    Q_EMIT file->aboutToShow();
    EXPECT_FALSE(Action(ID_RUN)->isEnabled());

    // A context popup's items too, and they run their commands.
    QMenu* popup = frame_.CreateContextMenu();
    QAction* item = frame_.AddCommand(popup, ID_PLAIN, "Plain");
    // A new action starts enabled, so it is disabled by hand first; otherwise the check below
    // would hold even if no pass ran.
    item->setEnabled(false);
    Q_EMIT popup->aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(frame_.plains, 1);
}

TEST_F(UiCommandsTest, status_bar_panes_by_id)
{
    ui::CStatusBar* sb = frame_.GetStatusBar();
    ASSERT_NE(sb, nullptr);
    EXPECT_TRUE(sb->AddPane(59145));
    EXPECT_TRUE(sb->AddPane(200));
    // Position 0 puts this pane before the two already there, giving the order 300, 59145, 200.
    // The refused duplicate below leaves the count at 3.
    EXPECT_TRUE(sb->AddPane(300, 0)); // first
    EXPECT_FALSE(sb->AddPane(200));   // taken
    EXPECT_EQ(sb->GetCount(), 3);
    EXPECT_EQ(sb->CommandToIndex(300), 0);
    EXPECT_EQ(sb->CommandToIndex(59145), 1);
    EXPECT_EQ(sb->GetItemID(2), 200u);

    EXPECT_TRUE(sb->SetPaneText(59145, "Norvek, Inc."));
    EXPECT_EQ(sb->GetPaneText(59145), "Norvek, Inc.");
    EXPECT_TRUE(sb->SetPaneTextColor(59145, RGB(54, 95, 145)));
    EXPECT_TRUE(sb->SetPaneBold(59145, true));
    EXPECT_TRUE(sb->SetPaneWidth(200, 120));
    EXPECT_TRUE(sb->SetPaneBackgroundColor(200, RGB(255, 0, 0)));
    QLabel* logo = sb->GetPaneLabel(59145);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->palette().color(QPalette::WindowText), QColor(54, 95, 145));
    EXPECT_TRUE(logo->font().bold());
    EXPECT_TRUE(sb->IsPaneBold(59145));
    EXPECT_EQ(sb->GetPaneWidth(200), 120);
    EXPECT_EQ(sb->GetPaneLabel(200)->width(), 120);
    EXPECT_EQ(sb->GetPaneBackgroundColor(200), RGB(255, 0, 0));
    EXPECT_EQ(sb->GetPaneLabel(200)->palette().color(QPalette::Window), QColor(255, 0, 0));

    EXPECT_TRUE(sb->AddPaneWidget(400, new QLabel("drawn")));
    // The label getter gives null for a pane added as a widget, even though the widget here
    // happens to be a QLabel.
    EXPECT_EQ(sb->GetPaneLabel(400), nullptr);
    EXPECT_NE(sb->GetPaneWidget(400), nullptr);

    EXPECT_TRUE(sb->RemovePane(59145));
    EXPECT_FALSE(sb->HasPane(59145));
    EXPECT_FALSE(sb->SetPaneText(59145, "gone"));
    EXPECT_EQ(sb->GetPaneText(59145), "");
    // Removing 59145 closes the gap, so pane 200 moves from index 2 to index 1.
    EXPECT_EQ(sb->CommandToIndex(200), 1);
}

TEST_F(UiCommandsTest, closing_the_main_frame_ends_the_loop)
{
    app_.m_pMainWnd = &frame_;
    // The handle is kept from before the close, so that the window can be checked as gone
    // afterwards.
    HWND h = frame_.GetSafeHwnd();
    frame_.ShowWindow(SW_SHOW);
    frame_.GetMainWindow()->close(); // the close box
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(app_.m_pMainWnd, nullptr);
    // The exit code differs from the expected 0, so a loop that misses the quit message ends after
    // 20 seconds with a failed check instead of hanging the test run.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(-99); }); // a stuck loop fails
    // The quit message is posted before the loop starts, so it has to stay queued until Run reads
    // it.
    EXPECT_EQ(app_.Run(), 0); // the WM_QUIT posted by the close ends the loop at once
}

} // namespace
