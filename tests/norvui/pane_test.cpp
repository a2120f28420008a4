// The pane base: options exchange, toolbar options, key forwarding and command routing.
#include <QKeyEvent>
#include <QToolBar>

#include <pugixml.hpp>

#include "frame_fixture.h"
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
    EXPECT_EQ(pane->GetToolbar()->iconSize(), QSize(32, 32));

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

} // namespace
} // namespace norvui_test
