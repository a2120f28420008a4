// The pane base: options exchange, toolbar options, key forwarding and command routing.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

#include <pugixml.hpp>

#include "frame_fixture.h"
#include "norvui/modaldlg.h"
#include "norvui/panecustomize.h"
#include "norvui/propexchange.h"

namespace norvui_test {
namespace {

// A client window that records what reaches it.
class CRecordingClient : public ui::CWnd, public CNorvCmdTarget {
public:
    class Widget : public QWidget {
    public:
        std::vector<std::tuple<QEvent::Type, int, QString>> keys;

    protected:
        void keyPressEvent(QKeyEvent* e) override { keys.emplace_back(e->type(), e->key(), e->text()); }
        void keyReleaseEvent(QKeyEvent* e) override { keys.emplace_back(e->type(), e->key(), e->text()); }
    };

    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI*) override
    {
        if (id != kPaneCommand)
            return false;
        if (code == ui::CmdCode::Execute)
            ++executed;
        return true;
    }
    int executed = 0;
};

class PaneTest : public FrameTest {};

TEST_F(PaneTest, options_exchange_round_trip_and_defaults_for_missing_keys)
{
    pugi::xml_document doc;
    pugi::xml_node section = doc.append_child("Pane_5_2005_101");
    CNorvPane::Options written;
    written.m_bShowToolbar = 1;
    written.m_eToolbarPos = 3;
    written.m_bShowTextBelowIcons = 1;
    written.m_bShowLargeIcons = 0;
    CNorvPropExchange out(section, false);
    written.Exchange(out);
    EXPECT_STREQ(section.attribute("m_bShowToolbar").value(), "true");
    EXPECT_STREQ(section.attribute("m_eToolbarPos").value(), "3");

    CNorvPane::Options read;
    CNorvPropExchange in(section, true);
    read.Exchange(in);
    EXPECT_EQ(read.m_bShowToolbar, 1);
    EXPECT_EQ(read.m_eToolbarPos, 3);
    EXPECT_EQ(read.m_bShowTextBelowIcons, 1);
    EXPECT_EQ(read.m_bShowLargeIcons, 0);

    // A missing section: every key at its default.
    CNorvPane::Options fromNothing;
    fromNothing.m_bShowToolbar = fromNothing.m_eToolbarPos = fromNothing.m_bShowTextBelowIcons =
        fromNothing.m_bShowLargeIcons = 7;
    CNorvPropExchange none(pugi::xml_node(), true);
    fromNothing.Exchange(none);
    EXPECT_EQ(fromNothing.m_bShowToolbar + fromNothing.m_eToolbarPos + fromNothing.m_bShowTextBelowIcons +
                  fromNothing.m_bShowLargeIcons,
              0);
}

TEST_F(PaneTest, toolbar_options_apply_and_a_position_of_4_or_more_docks_at_the_top)
{
    auto f = MakeFrame();
    CTestPane* pane = f->Add(kToolbarPaneId, 0);
    ASSERT_TRUE(pane && pane->GetToolbar());
    EXPECT_EQ(pane->GetToolbar()->actions().size(), 1);
    struct Case {
        int stored;
        int docked;
    };
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 0}, Case{4, 0}, Case{99, 0}, Case{-1, 0}}) {
        pane->GetOptions()->m_eToolbarPos = c.stored;
        pane->GetOptions()->m_bShowToolbar = 1;
        pane->ApplyOptions();
        EXPECT_EQ(pane->GetToolbarPosition(), c.docked) << c.stored;
        EXPECT_TRUE(pane->IsToolbarVisible());
    }
    pane->GetOptions()->m_bShowTextBelowIcons = 1;
    pane->GetOptions()->m_bShowLargeIcons = 1;
    pane->ApplyOptions();
    EXPECT_TRUE(pane->GetTextBelowIcons());
    EXPECT_TRUE(pane->GetLargeIcons());
    EXPECT_EQ(pane->GetToolbar()->iconSize(), QSize(24, 24));

    // The commands of the toolbar's context menu.
    pane->ExecuteCommand(ID_PANE_LARGE_ICONS);
    EXPECT_FALSE(pane->GetLargeIcons());
    pane->ExecuteCommand(ID_PANE_TEXT_BELOW_ICONS);
    EXPECT_FALSE(pane->GetTextBelowIcons());
    ui::CCmdUI state(ID_PANE_TEXT_BELOW_ICONS);
    pane->OnCmdMsg(ID_PANE_TEXT_BELOW_ICONS, ui::CmdCode::Update, &state);
    EXPECT_EQ(state.checked, std::optional<bool>(false));
    pane->ExecuteCommand(ID_PANE_HIDE_TOOLBAR);
    EXPECT_FALSE(pane->IsToolbarVisible());
    pane->ToggleToolbar();
    EXPECT_TRUE(pane->IsToolbarVisible());
    EXPECT_TRUE(pane->HasMenuButton());
}

TEST_F(PaneTest, a_pane_without_toolbar_has_no_command_bars_and_its_icon_commands_change_nothing)
{
    auto f = MakeFrame();
    CTestPane* pane = f->Add(2001, 0);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->GetToolbar(), nullptr);
    EXPECT_EQ(pane->GetFrameWidget(), nullptr); // the client sits in the docking pane itself
    EXPECT_EQ(pane->GetDockingPane()->GetChild(), pane->GetClientWidget());
    pane->ExecuteCommand(ID_PANE_LARGE_ICONS);
    pane->ExecuteCommand(ID_PANE_TEXT_BELOW_ICONS);
    for (UINT id : {ID_PANE_LARGE_ICONS, ID_PANE_TEXT_BELOW_ICONS}) {
        ui::CCmdUI state(id);
        pane->OnCmdMsg(id, ui::CmdCode::Update, &state);
        EXPECT_EQ(state.checked, std::optional<bool>(false)) << id;
    }
    EXPECT_FALSE(pane->GetLargeIcons());
    EXPECT_FALSE(pane->HasMenuButton());
    EXPECT_EQ(pane->GetDefaultSize(), QSize(240, 160));
    EXPECT_EQ(pane->GetMinTrackSize(), QSize(30, 30));
    EXPECT_EQ(pane->GetMaxTrackSize(), QSize(32000, 32000));
}

TEST_F(PaneTest, keys_on_the_pane_reach_the_client_unchanged)
{
    auto f = MakeFrame();
    CTestPane* pane = f->Add(kToolbarPaneId, 0);
    ASSERT_TRUE(pane && pane->GetFrameWidget());
    auto* client = new CRecordingClient::Widget;
    pane->GetFrameWidget()->setCentralWidget(client);
    pane->SetClient(client);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(pane->GetFrameWidget(), &down);
    QApplication::sendEvent(pane->GetFrameWidget(), &up);
    ASSERT_EQ(client->keys.size(), 2u);
    EXPECT_EQ(client->keys[0], std::make_tuple(QEvent::KeyPress, int(Qt::Key_A), QString("a")));
    EXPECT_EQ(client->keys[1], std::make_tuple(QEvent::KeyRelease, int(Qt::Key_A), QString("a")));
}

// A key that the client and its children leave travels up to the pane's frame as their parent;
// the frame hands it to the client once and lets it go on (before, the two handed it to each
// other until the stack overflowed).
TEST_F(PaneTest, a_key_the_client_leaves_is_not_handed_back_to_it)
{
    auto f = MakeFrame();
    CTestPane* pane = f->Add(kToolbarPaneId, 0);
    ASSERT_TRUE(pane && pane->GetFrameWidget());
    auto* client = new QWidget;
    auto* child = new QWidget(client);
    pane->GetFrameWidget()->setCentralWidget(client);
    pane->SetClient(client);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(child, &key);
        EXPECT_TRUE(key.isAccepted()) << "the frame takes it in the end";
    }
}

TEST_F(PaneTest, unhandled_commands_reach_the_client_only_once_its_window_exists)
{
    auto f = MakeFrame();
    CTestPane* pane = f->Add(kToolbarPaneId, 0);
    ASSERT_TRUE(pane);
    CRecordingClient client;
    pane->SetClient(nullptr, &client);
    pane->ExecuteCommand(kPaneCommand);
    EXPECT_EQ(client.executed, 0);
    ASSERT_TRUE(client.CreateWnd(new QWidget));
    // The toolbar button runs the command through the pane's routing.
    pane->GetToolbar()->actions().front()->trigger();
    EXPECT_EQ(client.executed, 1);
    pane->SetClient(nullptr, nullptr);
}

// The pane's customise dialog, reached from its toolbar's context menu: the commands page lists
// the toolbar's commands under the toolbar caption; the options page starts from the pane's
// state and a click on a box changes the pane's toolbar at once.
TEST_F(PaneTest, the_toolbar_customise_dialog_lists_the_commands_and_sets_the_icon_options)
{
    auto f = MakeFrame();
    CTestPane* pane = f->Add(kToolbarPaneId, 0);
    ASSERT_TRUE(pane && pane->GetToolbar());
    pane->SetTextBelowIcons(true);
    int runs = 0;
    QStringList categories, commands;
    bool startedChecked = false, largeStartedOff = false;
    SetModalDialogRunner([&](QDialog& dialog) {
        ++runs;
        auto* tabs = dialog.findChild<QTabWidget*>();
        EXPECT_NE(tabs, nullptr);
        if (!tabs)
            return IDCANCEL;
        EXPECT_EQ(tabs->count(), 2);
        for (QListWidget* list : dialog.findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i)
                (list->objectName() == "categories" ? categories : commands) << list->item(i)->text();
        auto* page = dynamic_cast<CNorvPaneCustomizeToolbarOptionsPage*>(
            dialog.findChild<QWidget*>(QString::number(IDD_PANE_CUSTOMIZE_OPTIONS)));
        EXPECT_NE(page, nullptr);
        if (!page)
            return IDCANCEL;
        startedChecked = page->GetBox(IDC_PANE_TEXT_UNDER_ICONS)->isChecked();
        largeStartedOff = !page->GetBox(IDC_PANE_LARGE_ICONS)->isChecked();
        page->GetBox(IDC_PANE_TEXT_UNDER_ICONS)->click();
        page->GetBox(IDC_PANE_LARGE_ICONS)->click();
        return IDCANCEL;
    });
    std::unique_ptr<QMenu> menu(pane->CreateToolbarMenu(nullptr));
    QAction* customize = nullptr;
    for (QAction* a : menu->actions())
        if (a->property("norvCommandId").toUInt() == ID_NORV_CUSTOMIZE)
            customize = a;
    ASSERT_NE(customize, nullptr) << "the toolbar menu offers no Customize...";
    customize->trigger();
    SetModalDialogRunner({});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(categories, QStringList{"Test Bar"});
    EXPECT_EQ(commands, QStringList{"Go"});
    EXPECT_TRUE(startedChecked);
    EXPECT_TRUE(largeStartedOff);
    EXPECT_FALSE(pane->GetTextBelowIcons());
    EXPECT_TRUE(pane->GetLargeIcons());

    // A pane without a toolbar opens no dialog of its own.
    CTestPane* plain = f->Add(2001, 0);
    ASSERT_TRUE(plain);
    SetModalDialogRunner([&](QDialog&) { ++runs; return IDCANCEL; });
    plain->OnCmdMsg(ID_NORV_CUSTOMIZE, ui::CmdCode::Execute, nullptr);
    SetModalDialogRunner({});
    EXPECT_EQ(runs, 1);
}

// The caption of a pane with a toolbar carries a menu button; its click reaches the frame as
// the menu-button notification, which toggles the pane's toolbar. Panes without a toolbar get
// no button.
TEST_F(PaneTest, the_caption_menu_button_toggles_the_toolbar)
{
    auto f = MakeFrame();
    CTestPane* pane = f->Add(kToolbarPaneId, 0);
    CTestPane* plain = f->Add(2001, 0);
    ASSERT_TRUE(pane && plain);
    f->ShowPane(pane);
    Settle();
    EXPECT_FALSE(plain->GetDockingPane()->HasMenuButton());
    QAbstractButton* button = pane->GetDockingPane()->GetMenuButton();
    ASSERT_NE(button, nullptr);
    f->GetDockingPaneManager()->DockPane(pane->GetDockingPane(), ui::DockSide::Left);
    Settle();
    EXPECT_TRUE(button->isVisible());
    // Left of the caption's own buttons, inside the caption.
    QDockWidget* dock = pane->GetDockingPane()->GetDockWidget();
    EXPECT_LT(button->geometry().right(), dock->width() - 20);
    const bool shown = pane->IsToolbarVisible();
    button->click();
    EXPECT_NE(pane->IsToolbarVisible(), shown);
    button->click();
    EXPECT_EQ(pane->IsToolbarVisible(), shown);
    // Hidden pane captions hide the button with them.
    f->GetDockingPaneManager()->ShowCaptions(false);
    Settle();
    EXPECT_FALSE(button->isVisible());
}

} // namespace
} // namespace norvui_test
