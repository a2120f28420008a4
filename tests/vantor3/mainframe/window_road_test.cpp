// The window's own controls on the real main frame (X display): the Tools menu with the user's
// tools, the customise sheet of the frame, the customise dialog of a pane's own toolbar reached
// from its context menu, the menu button in a pane's caption, and the layout commands when a
// saved layout is missing or damaged, the Window menu's enabling rule by edition, and the panes'
// large-icons option against the icons they show, across a restart.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDockWidget>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "norvui/panecustomize.h"
#include "norvui/toolsmenu.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_video.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

class WindowRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        winApp_.SetPrompts(&scripted_);
    }

    void TearDown() override
    {
        SetModalDialogRunner({});
        SetToolStarter({});
        GetToolsList().clear();
        if (frame_) {
            norv::test::RunWatched("the main frame's close", [&] {
                frame_->SendMessage(WM_CLOSE);
                Pump();
                frame_.reset();
            });
        }
        TheVideoConfig() = VideoConfigState{};
        SetVantorApp(nullptr);
        core_.reset();
        winApp_.SetPrompts(nullptr);
    }

    void Make(const char* letters)
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&warnings_);
        SetVantorApp(core_.get());
        MakeFrame();
    }

    // The program closed with its layout saved, and started again.
    void Restart()
    {
        frame_->SetSaveLayoutOnDestroy(true);
        norv::test::RunWatched("the main frame's close", [&] {
            frame_->SendMessage(WM_CLOSE);
            Pump();
            frame_.reset();
        });
        MakeFrame();
    }

    void MakeFrame()
    {
        frame_ = std::make_unique<CMainFrame>(core_->GetMainFrameResourceId());
        frame_->SetSaveLayoutOnDestroy(false);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1400, 900);
        frame_->RestoreWindowPlacement(SW_SHOW);
        Pump();
    }

    QMenu* TopMenu(const std::string& caption) const
    {
        for (QAction* a : frame_->GetMenuBar()->actions())
            if (a->menu() && a->text().toStdString() == caption)
                return a->menu();
        return nullptr;
    }

    static QAction* CommandIn(QMenu* menu, UINT id)
    {
        for (QAction* a : menu->actions())
            if (ui::CFrameWnd::CommandIdOf(a) == id)
                return a;
        return nullptr;
    }

    // A registered pane that carries its own toolbar.
    CNorvPane* ToolbarPane() const
    {
        for (CNorvPane* p : frame_->GetPanes())
            if (p->GetToolbar() && p->GetDockingPane())
                return p;
        return nullptr;
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> out;
        for (const auto& s : warnings_.shown)
            out.push_back(s.text);
        return out;
    }

    norv::test::ScopedUserFolders users_;
    ui::CWinApp winApp_{"NorvPhoto"};
    ui::ScriptedPrompts scripted_{"NorvPhoto"};
    RecordingPrompts warnings_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
};

// The Tools menu after PHT Tools: an empty list shows the placeholder disabled, sending the user
// to the sheet of Window > Customize... (the Tools menu does not repeat that command); tools read
// with a layout expand into buttons that start their program, and the sheet has the tools page.
TEST_F(WindowRoadTest, the_tools_menu_runs_the_users_tools_and_the_window_menus_sheet_adds_them)
{
    Make("BCL");
    QMenu* tools = TopMenu("Tools");
    ASSERT_NE(tools, nullptr) << "no Tools menu";
    QAction* placeholder = CommandIn(tools, ID_TOOLS_PLACEHOLDER);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(CommandIn(tools, ID_TOOLS_CUSTOMIZE), nullptr);
    QMenu* window = TopMenu("&Window");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(CommandIn(window, ID_TOOLS_CUSTOMIZE), nullptr);
    Q_EMIT tools->aboutToShow();
    frame_->UpdateCommandUI();
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(placeholder->isEnabled());
    EXPECT_NE(placeholder->toolTip().toStdString().find("Run Menu page of Window > Customize..."), std::string::npos)
        << placeholder->toolTip().toStdString();

    ASSERT_TRUE(SetToolsFromText("1 : (Notes,-n,/bin/true,) "));
    std::vector<std::string> started;
    SetToolStarter([&](const std::string&, const std::string& commandLine) {
        started.push_back(commandLine);
        return true;
    });
    Q_EMIT tools->aboutToShow();
    ASSERT_NE(frame_->GetToolsMenu(), nullptr);
    const std::vector<QAction*> buttons = frame_->GetToolsMenu()->GetToolButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->text().toStdString(), "Notes");
    EXPECT_FALSE(placeholder->isVisible());
    buttons[0]->trigger();
    EXPECT_EQ(started, (std::vector<std::string>{"\"/bin/true\" \"-n\""}));

    QStringList pages;
    bool placeholderLive = false;
    SetModalDialogRunner([&](QDialog& dialog) {
        if (auto* tabs = dialog.findChild<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                pages << tabs->tabText(i);
        // In the customise mode the placeholder stands as a button of its own.
        frame_->UpdateCommandUI();
        placeholderLive = placeholder->isEnabled() && placeholder->isVisible();
        return IDCANCEL;
    });
    CommandIn(window, ID_TOOLS_CUSTOMIZE)->trigger();
    EXPECT_EQ(pages, (QStringList{"Commands", "Keyboard", "Run Menu", "Options"}));
    EXPECT_TRUE(placeholderLive);
}

// A pane's own toolbar: its context menu opens the pane's customise dialog, whose options page
// changes that toolbar; the menu button in the pane's caption hides and shows the toolbar.
TEST_F(WindowRoadTest, a_panes_toolbar_is_customised_from_its_menu_and_toggled_from_its_caption)
{
    Make("BCL");
    CNorvPane* pane = ToolbarPane();
    ASSERT_NE(pane, nullptr) << "the default layout has no pane with a toolbar";
    QToolBar* bar = pane->GetToolbar();
    const QSize iconsBefore = bar->iconSize();
    const bool largeBefore = pane->GetLargeIcons();
    bool boxShowedThePane = false;

    QStringList commands;
    QString category;
    SetModalDialogRunner([&](QDialog& dialog) {
        for (QListWidget* list : dialog.findChildren<QListWidget*>()) {
            if (list->objectName() == "categories" && list->count() > 0)
                category = list->item(0)->text();
            if (list->objectName() == "commands")
                for (int i = 0; i < list->count(); ++i)
                    commands << list->item(i)->text();
        }
        auto* page = dynamic_cast<CNorvPaneCustomizeToolbarOptionsPage*>(
            dialog.findChild<QWidget*>(QString::number(IDD_PANE_CUSTOMIZE_OPTIONS)));
        if (!page)
            return IDCANCEL;
        boxShowedThePane = page->GetBox(IDC_PANE_LARGE_ICONS)->isChecked() == largeBefore;
        page->GetBox(IDC_PANE_LARGE_ICONS)->click();
        return IDCANCEL;
    });
    std::unique_ptr<QMenu> menu(pane->CreateToolbarMenu(bar));
    QAction* customize = nullptr;
    for (QAction* a : menu->actions())
        if (a->property("norvCommandId").toUInt() == ID_NORV_CUSTOMIZE)
            customize = a;
    ASSERT_NE(customize, nullptr);
    customize->trigger();
    EXPECT_EQ(category.toStdString(), pane->GetToolbarCaption());
    EXPECT_FALSE(commands.isEmpty());
    EXPECT_TRUE(boxShowedThePane);
    EXPECT_NE(pane->GetLargeIcons(), largeBefore);
    EXPECT_NE(bar->iconSize(), iconsBefore);

    // The caption's menu button: the frame turns its click into a toolbar toggle.
    QAbstractButton* button = pane->GetDockingPane()->GetMenuButton();
    ASSERT_NE(button, nullptr) << "a pane with a toolbar has no caption menu button";
    QDockWidget* dock = pane->GetDockingPane()->GetDockWidget();
    if (dock->isFloating())
        frame_->GetDockingPaneManager()->DockPane(pane->GetDockingPane(), ui::DockSide::Right);
    frame_->GetDockingPaneManager()->ShowPane(pane->GetDockingPane());
    ASSERT_TRUE(WaitUntil([&] { return button->isVisible(); }, 30));
    const bool shown = pane->IsToolbarVisible();
    button->click();
    EXPECT_NE(pane->IsToolbarVisible(), shown);
    button->click();
    EXPECT_EQ(pane->IsToolbarVisible(), shown);
}

// Apply Layout 2 without a saved layout 2 keeps the panes (C912); a damaged layout 1, and a
// damaged file chosen with Load Layout From File, leave the default layout (C913), no crash.
TEST_F(WindowRoadTest, missing_and_damaged_layouts_give_C912_and_C913_and_the_default_layout)
{
    Make("BCL");
    const std::size_t defaultPanes = frame_->GetPanes().size();
    ASSERT_GT(defaultPanes, 0u);

    frame_->ExecuteCommand(ID_LAYOUT_APPLY_2);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"C912 Saved layout does not exist!"}));
    EXPECT_EQ(frame_->GetPanes().size(), defaultPanes);

    warnings_.shown.clear();
    {
        std::ofstream damaged(frame_->GetLayoutFile(0), std::ios::binary);
        damaged << "<Settings><DockingPane Version=\"1\" PaneCount=\"3\"><Pane Id=";
    }
    frame_->ExecuteCommand(ID_LAYOUT_APPLY_1);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"C913 Unable to load the requested layout! The default layout applied."}));
    EXPECT_EQ(frame_->GetPanes().size(), defaultPanes);

    // A layout document that names a pane no factory makes: read, not applicable.
    warnings_.shown.clear();
    norv::test::TempDir dir;
    const std::filesystem::path file = dir / "foreign.xml";
    {
        std::ofstream out(file, std::ios::binary);
        out << "<Settings><DockingPane Version=\"1\" PaneCount=\"1\">"
               "<Pane Id=\"101\" IconId=\"46901\" Title=\"X\" Side=\"Left\" Group=\"0\" Tab=\"0\" Floating=\"0\" "
               "Visible=\"1\"/></DockingPane></Settings>";
    }
    scripted_.AnswerFile(file.string());
    frame_->ExecuteCommand(ID_LAYOUT_LOAD_FROM_FILE);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"C913 Unable to load the requested layout!"}));
    EXPECT_EQ(frame_->GetPanes().size(), defaultPanes);

    // A chosen name that is not a file changes nothing.
    warnings_.shown.clear();
    scripted_.AnswerFile((dir / "missing.xml").string());
    frame_->ExecuteCommand(ID_LAYOUT_LOAD_FROM_FILE);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"C912 Saved layout does not exist!"}));
    EXPECT_EQ(frame_->GetPanes().size(), defaultPanes);
}

// The Window menu's commands share one rule: enabled in the photometry and user-started
// editions and in those tied to an external clock while nothing records; disabled in the plain
// tracking edition. The update pass of the real frame sets the menu items.
TEST_F(WindowRoadTest, the_window_menus_commands_are_enabled_by_the_editions_rule)
{
    const UINT commands[] = {ID_TEXT_BELOW_TOOLBAR_ICONS, ID_LAYOUT_RESET, ID_LAYOUT_APPLY_1, ID_LAYOUT_APPLY_2,
                             ID_LAYOUT_LOAD_FROM_FILE, ID_LAYOUT_SAVE_AS_1, ID_LAYOUT_SAVE_AS_2, ID_LAYOUT_SAVE_TO_FILE,
                             ID_THEME_NORVEK_BLUE, ID_THEME_ICY_GRAY, ID_HIDE_WINDOW_TITLE_BARS,
                             ID_NORV_CUSTOMIZE_FRAME, 57664};
    const struct {
        const char* letters;
        bool enabled;
    } cases[] = {{"BCL", true}, {"BCF", true}, {"BCD", true}, {"BC", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        Make(c.letters);
        frame_->UpdateCommandUI();
        for (UINT id : commands) {
            const std::vector<QAction*> actions = frame_->FindCommandActions(id);
            ASSERT_FALSE(actions.empty()) << id << " is in no menu";
            for (QAction* a : actions)
                EXPECT_EQ(a->isEnabled(), c.enabled) << id;
        }
        // The theme's check mark stays the base frame's.
        bool checked = false;
        for (UINT id : {ID_THEME_NORVEK_BLUE, ID_THEME_NORVEK_BLUE_VISTA, ID_THEME_ICY_GRAY})
            for (QAction* a : frame_->FindCommandActions(id))
                checked = checked || a->isChecked();
        EXPECT_TRUE(checked) << "no theme is checked";
        // About names the program.
        for (QAction* a : frame_->FindCommandActions(57664))
            EXPECT_EQ(a->text().toStdString(), "About " + AppDisplayName() + " ...");
        TearDown();
        winApp_.SetPrompts(&scripted_);
    }
}

// A pane's large-icons option is what its toolbar shows (24 px on, 16 px off), from the first
// start on; a change survives a restart.
TEST_F(WindowRoadTest, a_panes_large_icons_option_matches_its_icons_and_survives_a_restart)
{
    Make("BCL");
    auto agree = [&] {
        for (CNorvPane* p : frame_->GetPanes())
            if (QToolBar* bar = p->GetToolbar()) {
                const int extent = p->GetLargeIcons() ? 24 : 16;
                EXPECT_EQ(bar->iconSize(), QSize(extent, extent)) << "pane " << p->GetPaneId();
            }
    };
    agree();
    CNorvPane* pane = nullptr;
    for (CNorvPane* p : frame_->GetPanes())
        if (p->GetToolbar() && p->GetOptions() && p->GetLargeIcons())
            pane = p;
    ASSERT_NE(pane, nullptr) << "no pane with stored options starts with large icons";
    const int id = pane->GetPaneId();
    pane->SetLargeIcons(false);
    agree();

    Restart();
    agree();
    pane = frame_->FindPane(id);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetToolbar(), nullptr);
    EXPECT_FALSE(pane->GetLargeIcons());
    EXPECT_EQ(pane->GetToolbar()->iconSize(), QSize(16, 16));
    pane->SetLargeIcons(true);

    Restart();
    pane = frame_->FindPane(id);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->GetLargeIcons());
    EXPECT_EQ(pane->GetToolbar()->iconSize(), QSize(24, 24));
}

} // namespace
