// The main-frame base: docking ids, showing, closing and removing panes, broadcasts, the layout
// files (saved, frame destroyed and rebuilt, panes in place), damaged layouts, GUI options and
// the layout commands.
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QImage>
#include <QMenu>
#include <QToolBar>

#include <fstream>
#include <thread>

#include <pugixml.hpp>

#include "frame_fixture.h"
#include "norvui/norvapppaths.h"
#include "platform/ui/theme.h"
#include "platform/win/window.h"

namespace norvui_test {
namespace {

void WriteFile(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

using MainFrameTest = FrameTest;

TEST_F(MainFrameTest, docking_ids_start_at_101_and_continue_after_the_largest_loaded_id)
{
    const auto file = dir_ / "ids_gui.xml";
    {
        auto f = MakeFrame();
        for (int id = 2001; id <= 2007; ++id)
            ASSERT_TRUE(f->Add(id, 0));
        EXPECT_EQ(f->Pane(2001)->GetDockingPane()->GetID(), 101);
        EXPECT_EQ(f->Pane(2007)->GetDockingPane()->GetID(), 107);
        for (int id = 2003; id <= 2006; ++id)
            f->RemovePane(f->FindPane(id));
        EXPECT_EQ(f->FindPane(2004), nullptr);
        ASSERT_TRUE(f->SaveLayoutToFile(file));
    }
    auto f = MakeFrame();
    ASSERT_TRUE(f->LoadLayoutXml(file)) << f->GetLayoutFailure();
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2002, 2007}));
    EXPECT_EQ(f->Pane(2007)->GetDockingPane()->GetID(), 107);
    EXPECT_EQ(f->Add(2008, 1)->GetDockingPane()->GetID(), 108);
}

TEST_F(MainFrameTest, layout_saved_frame_destroyed_and_rebuilt_keeps_panes_in_place)
{
    const auto file = dir_ / "round_gui.xml";
    const QRect floatRect(300, 200, 320, 240);
    {
        auto f = MakeFrame();
        ui::DockingPaneManager* m = f->GetDockingPaneManager();
        CTestPane* a = f->Add(2001, 0);
        CTestPane* b = f->Add(2002, 0);
        m->AttachPane(b->GetDockingPane(), a->GetDockingPane()); // tabbed with a
        f->Add(2003, 3);
        CTestPane* d = f->Add(2004, 1);
        m->FloatPane(d->GetDockingPane(), floatRect);
        CTestPane* t = f->Add(kToolbarPaneId, 1);
        t->SetToolbarPosition(1);
        t->SetTextBelowIcons(true);
        f->ApplyTheme(kThemeIcyGray);
        f->ExecuteCommand(ID_HIDE_WINDOW_TITLE_BARS);
        Settle();
        ASSERT_TRUE(f->SaveLayoutToFile(file));
        f->DestroyWindow();
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "round_gui.xml.tmp"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    pugi::xml_node root = doc.child("Settings");
    EXPECT_TRUE(root.child("DockingPane"));
    EXPECT_STREQ(root.child("NorvGUI").attribute("NorvGUITheme").value(), "4");
    EXPECT_STREQ(root.child("NorvGUI").attribute("HideTitleBars").value(), "true");
    EXPECT_STREQ(root.child("Pane_5_2005_105").attribute("m_eToolbarPos").value(), "1");
    EXPECT_TRUE(root.child("WindowPlacement").attribute("NorvWindowPos_rcNormalPosition_x2"));

    auto f = MakeFrame();
    ASSERT_TRUE(f->LoadLayoutXml(file)) << f->GetLayoutFailure();
    f->RestoreWindowPlacement(SW_SHOW);
    Settle();
    EXPECT_EQ(f->defaultLayouts, 0);
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2002, 2003, 2004, 2005}));
    auto docking = [&](int id) { return f->Pane(id)->GetDockingPane(); };
    for (int id = 2001; id <= 2005; ++id) {
        EXPECT_EQ(docking(id)->GetID(), id - 2000 + 100);
        EXPECT_EQ(docking(id)->GetTitle(), TitleOf(id));
        EXPECT_EQ(docking(id)->GetIconID(), id);
        EXPECT_NE(f->Pane(id)->GetClientWidget(), nullptr) << id;
    }
    EXPECT_EQ(docking(2001)->GetSide(), ui::DockSide::Left);
    EXPECT_EQ(docking(2003)->GetSide(), ui::DockSide::Bottom);
    EXPECT_EQ(docking(2005)->GetSide(), ui::DockSide::Right);
    EXPECT_TRUE(docking(2004)->IsFloating());
    EXPECT_EQ(docking(2004)->GetDockWidget()->geometry(), floatRect);
    auto tabbed = f->GetMainWindow()->tabifiedDockWidgets(docking(2001)->GetDockWidget());
    ASSERT_EQ(tabbed.size(), 1);
    EXPECT_EQ(tabbed.front(), docking(2002)->GetDockWidget());
    EXPECT_EQ(f->Pane(kToolbarPaneId)->GetToolbarPosition(), 1);
    EXPECT_TRUE(f->Pane(kToolbarPaneId)->GetTextBelowIcons());
    EXPECT_EQ(f->GetCurrentTheme(), kThemeIcyGray);
    EXPECT_FALSE(f->GetDockingPaneManager()->CaptionsShown());
    EXPECT_FALSE(f->IsObsoleteLayout());
}

TEST_F(MainFrameTest, damaged_layout_files_give_the_default_layout_and_mark_it_obsolete)
{
    const std::string pane = "<Pane Id=\"101\" IconId=\"2001\" Title=\"Pane 1\" Side=\"Left\" Group=\"0\" Tab=\"0\" Floating=\"0\" Visible=\"1\"/>";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"not XML", "this is not a layout"},
        {"wrong root", "<Layout><DockingPane Version=\"1\" PaneCount=\"0\"/></Layout>"},
        {"no docking section", "<Settings/>"},
        {"huge pane count", "<Settings><DockingPane Version=\"1\" PaneCount=\"2147483647\">" + pane + "</DockingPane></Settings>"},
        {"count beyond the panes", "<Settings><DockingPane Version=\"1\" PaneCount=\"2\">" + pane + "</DockingPane></Settings>"},
        {"unknown pane", "<Settings><DockingPane Version=\"1\" PaneCount=\"1\"><Pane Id=\"101\" IconId=\"9999\" Title=\"X\" "
                         "Side=\"Left\" Group=\"0\" Tab=\"0\" Floating=\"0\" Visible=\"1\"/></DockingPane></Settings>"},
    };
    for (const Case& c : cases) {
        const auto file = dir_ / "damaged_gui.xml";
        WriteFile(file, c.text);
        auto f = MakeFrame();
        f->Add(2009, 0); // panes of the frame before the load go
        EXPECT_FALSE(f->LoadLayoutXml(file)) << c.name;
        EXPECT_TRUE(f->IsObsoleteLayout()) << c.name;
        EXPECT_FALSE(f->GetLayoutFailure().empty()) << c.name;
        EXPECT_EQ(f->defaultLayouts, 1) << c.name;
        EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2002})) << c.name;
        EXPECT_EQ(f->GetDockingPaneManager()->GetPanes().size(), 2u) << c.name;
        EXPECT_EQ(f->Add(2003, 0)->GetDockingPane()->GetID(), 103) << c.name;
    }
    auto f = MakeFrame();
    EXPECT_FALSE(f->LoadLayoutXml(dir_ / "missing_gui.xml"));
    EXPECT_FALSE(f->IsObsoleteLayout());
    EXPECT_EQ(f->defaultLayouts, 1);

    // A pane this frame cannot make (another edition's) is left out; the rest of the layout stays.
    const auto file = dir_ / "other_edition_gui.xml";
    WriteFile(file, "<Settings><DockingPane Version=\"1\" PaneCount=\"2\">" + pane +
                        "<Pane Id=\"102\" IconId=\"1\" Title=\"X\" Side=\"Left\" Group=\"1\" Tab=\"0\" Floating=\"0\" "
                        "Visible=\"1\"/></DockingPane></Settings>");
    auto g = MakeFrame();
    EXPECT_TRUE(g->LoadLayoutXml(file)) << g->GetLayoutFailure();
    EXPECT_FALSE(g->IsObsoleteLayout());
    EXPECT_EQ(g->defaultLayouts, 0);
    EXPECT_EQ(PaneIds(*g), (std::vector<int>{2001}));
}

TEST_F(MainFrameTest, missing_keys_give_theme_6_and_pane_options_at_their_defaults)
{
    const auto file = dir_ / "sparse_gui.xml";
    WriteFile(file, "<Settings><DockingPane Version=\"1\" PaneCount=\"1\"><Pane Id=\"101\" IconId=\"2005\" "
                    "Title=\"Pane 5\" Side=\"Left\" Group=\"0\" Tab=\"0\" Floating=\"0\" Visible=\"1\"/></DockingPane></Settings>");
    auto f = MakeFrame();
    ASSERT_TRUE(f->LoadLayoutXml(file)) << f->GetLayoutFailure();
    f->RestoreWindowPlacement(SW_SHOW);
    EXPECT_EQ(f->GetCurrentTheme(), kThemeNorvekBlueVista);
    EXPECT_TRUE(f->GetDockingPaneManager()->CaptionsShown());
    CTestPane* p = f->Pane(kToolbarPaneId);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->IsToolbarVisible());
    EXPECT_EQ(p->GetToolbarPosition(), 0);
    EXPECT_FALSE(p->GetTextBelowIcons());
    EXPECT_FALSE(p->GetLargeIcons());
}

TEST_F(MainFrameTest, placement_with_maximised_position_zero_is_not_applied)
{
    const auto file = dir_ / "placement_gui.xml";
    WriteFile(file, "<Settings><WindowPlacement NorvWindowPos_showCmd=\"3\" NorvWindowPos_rcNormalPosition_x=\"10\" "
                    "NorvWindowPos_rcNormalPosition_y=\"20\" NorvWindowPos_rcNormalPosition_x2=\"410\" "
                    "NorvWindowPos_rcNormalPosition_y2=\"320\"/></Settings>");
    auto f = MakeFrame();
    const QSize before = f->GetMainWindow()->size();
    f->ReadWindowPlacement(file);
    f->RestoreWindowPlacement(SW_SHOWNORMAL);
    EXPECT_EQ(f->GetMainWindow()->size(), before);
    EXPECT_FALSE(f->GetMainWindow()->isMaximized());
    // A placement taken from a window is applied.
    f->GetWindowPlacement().maxX = f->GetWindowPlacement().maxY = -1;
    f->GetWindowPlacement().showCmd = SW_SHOWNORMAL;
    f->RestoreWindowPlacement(SW_SHOWMAXIMIZED);
    EXPECT_EQ(f->GetMainWindow()->geometry(), QRect(10, 20, 400, 300));
}

TEST_F(MainFrameTest, section_names_are_cleaned)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Track View_1012_105", "Track_View_1012_105"},
        {"Messages_46063_103", "Messages_46063_103"},
        {"3D View_33244_101", "N3D_View_33244_101"},
        {"a -*/!,.?=()[]{}:;b", "a_________________b"},
        {"", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(CNorvMainFrame::MakeSectionName(in), out) << in;
    auto f = MakeFrame();
    CTestPane* p = f->Add(2001, 0);
    EXPECT_EQ(f->PaneSectionName(p), "Pane_1_2001_101");
}

TEST_F(MainFrameTest, centred_float_rectangle)
{
    struct Case {
        QSize pane, client;
        QRect expected; // left, top, width, height
    };
    const Case cases[] = {
        {{400, 400}, {1000, 700}, QRect(290, 150, 420, 400)},
        {{401, 301}, {1001, 701}, QRect(290, 200, 420, 300)},
        // Taller than the client: the top stays at 10, the bottom moves 10 further down.
        {{400, 800}, {1000, 700}, QRect(290, 10, 420, 750)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNorvMainFrame::ComputeCenteredFloatRect(c.pane, c.client), c.expected);
}

TEST_F(MainFrameTest, showing_a_new_pane_floats_it_centred_and_showing_again_tells_it)
{
    auto f = MakeFrame();
    auto* pane = new CTestPane(2003, TitleOf(2003));
    f->ShowPane(pane);
    Settle();
    ASSERT_EQ(f->FindPane(2003), pane);
    EXPECT_EQ(pane->GetDockingPane()->GetID(), 101);
    EXPECT_TRUE(pane->GetDockingPane()->IsFloating());
    EXPECT_EQ(pane->GetDockingPane()->GetDockWidget()->geometry(), f->CenteredFloatRect(pane));
    EXPECT_EQ(f->GetActivePane(), pane);
    EXPECT_TRUE(pane->actions.empty());
    f->ShowPane(pane);
    ASSERT_EQ(pane->actions.size(), 1u);
    EXPECT_EQ(pane->actions[0], std::make_tuple(static_cast<CNorvPane*>(pane), kPaneActionShownAgain,
                                                reinterpret_cast<LPARAM>(pane)));
}

TEST_F(MainFrameTest, posted_1175_tells_every_pane_and_closing_a_pane_deletes_it)
{
    auto f = MakeFrame();
    CTestPane* a = f->Add(2001, 0);
    CTestPane* b = f->Add(2002, 1);
    a->actions.clear();
    b->actions.clear();
    // From another thread, as the engine does.
    std::thread poster([&] { ::PostMessageA(f->GetSafeHwnd(), WM_NORV_NOTIFY_PANES, 0, 10); });
    poster.join();
    win::PumpMessages();
    for (CTestPane* p : {a, b}) {
        ASSERT_EQ(p->actions.size(), 1u);
        EXPECT_EQ(p->actions[0], std::make_tuple(static_cast<CNorvPane*>(nullptr), 10, LPARAM(0)));
    }
    // The close box of a docking pane removes and deletes its pane.
    b->GetDockingPane()->GetDockWidget()->close();
    Settle();
    EXPECT_EQ(f->FindPane(2002), nullptr);
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001}));
    f->ResetLayout();
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2002}));
    EXPECT_EQ(f->Pane(2001)->GetDockingPane()->GetID(), 101);
}

TEST_F(MainFrameTest, context_menu_commands_act_on_the_pane_under_the_click)
{
    auto f = MakeFrame();
    CTestPane* a = f->Add(2001, 0);
    CTestPane* t = f->Add(kToolbarPaneId, 0);
    ui::CCmdUI none(ID_PANE_DOCK_TOP);
    f->OnCmdMsg(ID_PANE_DOCK_TOP, ui::CmdCode::Update, &none);
    EXPECT_EQ(none.enabled, std::optional<bool>(false));
    f->SetContextMenuPane(a);
    ui::CCmdUI toggle(ID_PANE_TOGGLE_TOOLBAR);
    f->OnCmdMsg(ID_PANE_TOGGLE_TOOLBAR, ui::CmdCode::Update, &toggle);
    EXPECT_EQ(toggle.enabled, std::optional<bool>(false));
    f->ExecuteCommand(ID_PANE_DOCK_BOTTOM);
    EXPECT_EQ(a->GetDockingPane()->GetSide(), ui::DockSide::Bottom);
    f->ExecuteCommand(ID_PANE_FLOAT_AND_CENTER);
    EXPECT_TRUE(a->GetDockingPane()->IsFloating());
    f->SetContextMenuPane(t);
    t->GetOptions()->m_bShowToolbar = 1;
    t->ApplyOptions();
    f->ExecuteCommand(ID_PANE_TOGGLE_TOOLBAR);
    EXPECT_FALSE(t->IsToolbarVisible());
}

TEST_F(MainFrameTest, right_click_on_a_pane_opens_the_pane_menu_for_it)
{
    auto f = MakeFrame();
    CTestPane* a = f->Add(2001, 0);
    QDockWidget* dock = a->GetDockingPane()->GetDockWidget();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), dock->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(dock, &click);
    EXPECT_EQ(f->GetContextMenuPane(), a);
    QMenu* open = nullptr;
    for (QMenu* m : f->GetMainWindow()->findChildren<QMenu*>())
        if (m->isVisible())
            open = m;
    ASSERT_NE(open, nullptr);
    std::vector<std::string> texts;
    for (QAction* action : open->actions())
        texts.push_back(action->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Toggle Toolbar", "Hide Window Title Bars ", "Float and Center", "Dock To"}));
    EXPECT_FALSE(open->actions()[0]->isEnabled()); // the pane has no toolbar
    open->close();
    Settle();
    // Removing the pane clears the menu's target.
    f->RemovePane(a);
    EXPECT_EQ(f->GetContextMenuPane(), nullptr);
    f->ExecuteCommand(ID_PANE_FLOAT_AND_CENTER); // nothing to act on
}

TEST_F(MainFrameTest, layout_commands_with_their_messages)
{
    auto f = MakeFrame();
    f->Add(2001, 0);
    f->Add(2004, 1);
    f->ExecuteCommand(ID_LAYOUT_APPLY_1);
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"Saved layout does not exist!"}));
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2004}));

    f->ExecuteCommand(ID_LAYOUT_SAVE_AS_1);
    ASSERT_TRUE(f->LayoutFileExists(0));
    EXPECT_EQ(StripPath(f->GetLayoutFile(0)), "norvui_test_gui1.xml");
    EXPECT_EQ(f->GetConfigFolder(), GetUserConfigFolder("norvui_test"));
    f->ResetLayout();
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2002}));
    f->ExecuteCommand(ID_LAYOUT_APPLY_1);
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2004}));
    EXPECT_EQ(prompts_.messageBoxes.size(), 1u);

    WriteFile(f->GetLayoutFile(1), "<Settings><DockingPane Version=\"9\"/></Settings>");
    f->ExecuteCommand(ID_LAYOUT_APPLY_2);
    EXPECT_EQ(prompts_.Texts().back(), "Unable to load the requested layout!");
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2002}));

    // Save and load through the file dialogs.
    const auto chosen = dir_ / "chosen.xml";
    prompts_.AnswerFile(chosen.string());
    f->ExecuteCommand(ID_LAYOUT_SAVE_TO_FILE);
    ASSERT_TRUE(std::filesystem::exists(chosen));
    EXPECT_EQ(prompts_.fileDialogs.back().defaultExt, "xml");
    EXPECT_FALSE(prompts_.fileDialogs.back().open);
    f->Add(2007, 2);
    prompts_.AnswerFile(chosen.string());
    f->ExecuteCommand(ID_LAYOUT_LOAD_FROM_FILE);
    EXPECT_TRUE(prompts_.fileDialogs.back().open);
    EXPECT_EQ(prompts_.fileDialogs.back().filter, "XML Layout Files (*.xml)|*.xml|All Files (*.*)|*.*||");
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{2001, 2002}));
}

TEST_F(MainFrameTest, SaveLayoutToFile_reports_a_failed_write)
{
    auto f = MakeFrame();
    EXPECT_FALSE(f->SaveLayoutToFile(dir_ / "no-such-folder" / "x_gui.xml"));
}

// The blue themes lower the pane captions by a quarter, never below 15 pixels, and every theme
// paints the frame's toolbars in colours of its own.
TEST_F(MainFrameTest, themes_paint_the_command_bars_and_size_the_pane_captions)
{
    struct Case {
        int style;
        int blue;
    };
    for (Case c : {Case{28, 21}, Case{20, 15}, Case{16, 15}, Case{40, 30}, Case{0, 15}})
        EXPECT_EQ(ui::BlueCaptionHeight(c.style), c.blue) << c.style;

    auto f = MakeFrame();
    CTestPane* a = f->Add(2001, 0);
    ASSERT_TRUE(a);
    QDockWidget* dock = a->GetDockingPane()->GetDockWidget();
    QToolBar* bar = f->FindToolBar("Standard");
    ASSERT_NE(bar, nullptr);
    auto barColour = [&] {
        Settle();
        // What the window shows at the toolbar's empty end.
        const QImage image = f->GetMainWindow()->grab().toImage();
        const QRect r = bar->geometry();
        return image.pixel(r.right() - 10, r.center().y());
    };
    auto captionTop = [&] {
        Settle();
        return dock->widget()->geometry().top();
    };
    f->ExecuteCommand(ID_THEME_ICY_GRAY);
    const QRgb gray = barColour();
    const int grayCaption = captionTop();
    f->ExecuteCommand(ID_THEME_NORVEK_BLUE);
    const QRgb blue = barColour();
    const int blueCaption = captionTop();
    EXPECT_NE(gray, blue);
    EXPECT_GT(qBlue(blue), qRed(blue)) << "the blue theme's toolbar is not blue";
    EXPECT_LT(blueCaption, grayCaption) << "the blue caption is not lower";
    // A pane made later gets the theme too.
    CTestPane* b = f->Add(2002, 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetDockingPane()->GetDockWidget()->styleSheet(), dock->styleSheet());
}

TEST_F(MainFrameTest, themes_are_kept_checked_and_broadcast)
{
    auto f = MakeFrame();
    CTestPane* a = f->Add(2001, 0);
    a->actions.clear();
    f->ExecuteCommand(ID_THEME_NORVEK_BLUE_VISTA);
    EXPECT_EQ(CNorvMainFrame::GetAppOption(), kThemeNorvekBlueVista);
    ASSERT_EQ(a->actions.size(), 1u);
    EXPECT_EQ(std::get<1>(a->actions[0]), kPaneActionThemeChanged);
    for (auto [id, checked] : {std::pair{ID_THEME_NORVEK_BLUE_VISTA, true}, std::pair{ID_THEME_ICY_GRAY, false}}) {
        ui::CCmdUI state(id);
        f->OnCmdMsg(id, ui::CmdCode::Update, &state);
        EXPECT_EQ(state.checked, std::optional<bool>(checked)) << id;
    }
    f->ExecuteCommand(ID_TEXT_BELOW_TOOLBAR_ICONS);
    EXPECT_TRUE(f->GetTextBelowToolbarIcons());
    ASSERT_NE(f->FindToolBar("Standard"), nullptr);
    EXPECT_EQ(f->FindToolBar("Standard")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    CTestPane* t = f->Add(kToolbarPaneId, 1);
    EXPECT_FALSE(t->GetTextBelowIcons());
    t->SyncTextBelowIcons();
    EXPECT_TRUE(t->GetTextBelowIcons());
    ui::CStatusBar* status = f->GetStatusBar();
    EXPECT_EQ(status->GetPaneText(ID_STATUS_LOGO_PANE), "Norvek, Inc.");
    EXPECT_EQ(status->GetPaneTextColor(ID_STATUS_LOGO_PANE), std::optional<COLORREF>(RGB(54, 95, 145)));
    EXPECT_TRUE(status->IsPaneBold(ID_STATUS_LOGO_PANE));
    EXPECT_EQ(status->CommandToIndex(ID_STATUS_LOGO_PANE), 0);
    f->RemoveLogoPane();
    EXPECT_FALSE(status->HasPane(ID_STATUS_LOGO_PANE));
}

} // namespace
} // namespace norvui_test
