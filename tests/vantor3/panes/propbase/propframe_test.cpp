// The pane frames: pane ids to slots, captions per edition and source, default sizes and
// toolbars as data; a pane pair made without a main frame (window, grid, table entry over the
// pane's life, notifications by code, the Delete key); the theme broadcast of a main frame;
// the edit-length limit, caption rewrite, refresh guard and command lock tests.
#include <QApplication>
#include <QLineEdit>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvui/norvmainframe.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "propframe_fixture.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "support/fake_panehost.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propbase/proppaneframe.h"

namespace {

using propbase_test::EditionFixture;

// Drives the pane frames with small test windows that build a few known rows and count or record
// what reaches them. A pane is constructed from a kind, a pane id and a window table; CreateClient
// then makes the window, builds its grid and fills the table entry of the pane's slot, and
// destroying the pane clears that entry. Captions, default sizes and locks are free functions that
// read process-wide state, so their tests select an edition before asking, and the fixtures put
// edition, sources and, for the lock tests, the video configuration back.
constexpr UINT kCategoryId = 1;
// The test windows share these two ids, so FindItem reaches the category or its "Name" row in
// whichever window a test opens.
constexpr UINT kNameId = 11;

// A property window that records what reaches its handlers.
class CTestWnd : public CPropGridWnd {
public:
    // With this set, BuildGrid already runs while the window is being created, ahead of the pane's
    // fill step. The count of two builds in the CreateClient test depends on it.
    CTestWnd() { SetBuildOnCreate(true); }
    void BuildGrid() override
    {
        ++builds;
        slotAtBuild = GetSourceIndex();
        GridUpdateScope update(*this);
        auto* cat = GetGrid().AddCategory("Category");
        cat->SetID(kCategoryId);
        auto* name = cat->AddChildItem(std::make_unique<ui::CPropertyGridItem>("Name", "first"));
        name->SetID(kNameId);
        auto* locked = cat->AddChildItem(std::make_unique<ui::CPropertyGridItem>("Locked", "x"));
        locked->SetID(12);
        locked->SetReadOnly(true);
    }
    // The first number of a note is the notification code the handler stands for: 2 selection, 3
    // value, 4 edit text, 7 in-place button. A null item is noted as id 0, which no row of this
    // grid has.
    void OnSelectionChanged(ui::CPropertyGridItem* item) override { notes.push_back({2, item ? item->GetID() : 0}); }
    void OnItemValueChanged(ui::CPropertyGridItem* item) override { notes.push_back({3, item ? item->GetID() : 0}); }
    void OnEditChanged(ui::CPropertyGridInplaceEdit* edit) override
    {
        notes.push_back({4, edit && edit->GetItem() ? edit->GetItem()->GetID() : 0});
    }
    void OnInplaceButtonDown(ui::CPropertyGridItem* item) override { notes.push_back({7, item ? item->GetID() : 0}); }

    struct Note {
        WPARAM code;
        UINT id;
        // Equality over code and id lets a test compare a whole vector of notes at once, order
        // included.
        bool operator==(const Note&) const = default;
    };
    std::vector<Note> notes;
    int builds = 0;
    // -2 is neither a slot nor the -1 of a foreign pane id, so a window that never built cannot be
    // mistaken for one that built without a slot.
    int slotAtBuild = -2;
};

class CTestPane : public CPropPaneFrame<CTestWnd> {
public:
    CTestPane(PaneKind kind, int paneId, PaneWndTable<CTestWnd>& table) : CPropPaneFrame(kind, paneId, table) {}
    int fills = 0;

protected:
    // Counts the fill step and then lets the base class do it. Without the forwarded call the grid
    // would see only the build made on creation.
    void FillClient() override
    {
        ++fills;
        CPropPaneFrame::FillClient();
    }
};

// Stands in for a definition window: the base class turns the Delete key into OnDeleteKey, and the
// override counts the calls instead of removing anything.
class CTestDefWnd : public CDefGridWnd {
public:
    void BuildGrid() override
    {
        GridUpdateScope update(*this);
        auto* cat = GetGrid().AddCategory("Sequence 1");
        cat->SetID(kCategoryId);
        cat->AddChildItem(std::make_unique<ui::CPropertyGridItem>("Name", "Seq"))->SetID(kNameId);
    }
    void OnDeleteKey() override { ++deletes; }
    int deletes = 0;
};

class CTestDefPane : public CPropPaneFrame<CTestDefWnd> {
public:
    CTestDefPane(PaneKind kind, int paneId, PaneWndTable<CTestDefWnd>& table) : CPropPaneFrame(kind, paneId, table) {}
};

// Takes the beep requests of the code under test and counts them, once it is installed with
// SetPaneHost.
class CBeepHost : public FakePaneHost {
public:
    void MessageBeep() override { ++beeps; }
    int beeps = 0;
};

// Handling one event can post further ones, for example when a resize leads to a new layout, so
// the queue is run three times instead of once.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// ---- tables ------------------------------------------------------------------------------------

TEST(PaneKinds, pane_ids_give_the_slot_of_their_position_and_foreign_ids_none)
{
    struct Case {
        PaneKind kind;
        int id;
        int slot;
    };
    // Ids do not run in step with slots: 907 and 908 are slots 0 and 1, but slot 2 is 934 and slot
    // 7 is 939, so a slot cannot be had by subtracting a base. The last three rows ask a kind for
    // an id that is not its own and expect -1; 901, for instance, is slot 0 of Tracking and
    // nothing to Source.
    const Case cases[] = {
        {PaneKind::Source, 907, 0},        {PaneKind::Source, 908, 1},         {PaneKind::Source, 934, 2},
        {PaneKind::Source, 939, 7},        {PaneKind::Tracking, 901, 0},       {PaneKind::Tracking, 921, 7},
        {PaneKind::PhotoVisual, 1050, 0},  {PaneKind::PhotoVisual, 1057, 7},   {PaneKind::Scene, 906, 1},
        {PaneKind::Scene, 933, 7},         {PaneKind::ZoneSeq, 912, 1},        {PaneKind::ZoneSeq, 1003, 2},
        {PaneKind::TrackEvents, 945, 7},   {PaneKind::EventCombLite, 1027, 7}, {PaneKind::Global, 914, 0},
        {PaneKind::Tavima, 33242, 0},      {PaneKind::AnalysisGraph, 1014, 0}, {PaneKind::Source, 901, -1},
        {PaneKind::Global, 907, -1},       {PaneKind::ZoneSeq, 1009, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaneSlotOf(c.kind, c.id), c.slot) << c.id;
    // The reverse lookup works from the id alone and answers nullopt for an id without a kind, so
    // callers have to handle an empty result.
    EXPECT_EQ(PaneKindOfId(1016), PaneKind::AnalParam);
    EXPECT_EQ(PaneKindOfId(33260), PaneKind::BehavOcc);
    EXPECT_EQ(PaneKindOfId(903), std::nullopt); // a video pane, not a property pane
    EXPECT_TRUE(IsPerSourcePaneKind(PaneKind::EventCombLite));
    EXPECT_FALSE(IsPerSourcePaneKind(PaneKind::EventComb));
}

TEST(PaneKinds, toolbars_hold_their_buttons_with_separators_and_the_scene_toolbar_is_Tools)
{
    const PaneToolbarInfo* seq = PaneToolbarOf(PaneKind::ZoneSeq);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->resourceId, 32928u);
    // A 0 in the list is a separator, so four commands make five entries. The toolbar test further
    // down reads the same sequence back from a real QToolBar.
    EXPECT_EQ(seq->buttons, (std::vector<UINT>{32929, 32930, 0, 32931, 32932}));
    EXPECT_EQ(seq->iconBitmap, 249u);
    const PaneToolbarInfo* anal = PaneToolbarOf(PaneKind::AnalParam);
    ASSERT_NE(anal, nullptr);
    EXPECT_EQ(anal->buttonHeight, 15);
    EXPECT_EQ(anal->buttons.size(), 10u);
    EXPECT_EQ(PaneToolbarOf(PaneKind::BehavProp)->pictureCommands.size(), 6u);
    // Null is the normal answer for a kind without a toolbar; a pane of such a kind reports
    // toolbar resource id 0.
    EXPECT_EQ(PaneToolbarOf(PaneKind::Source), nullptr);
    EXPECT_EQ(PaneToolbarOf(PaneKind::AnalysisGraph), nullptr);
    // The second argument is the pane's own caption. It comes back unchanged for ZoneSeq, while
    // Scene replaces it with a fixed word.
    EXPECT_EQ(PaneToolbarCaptionOf(PaneKind::Scene, "Scenes 1"), "Tools");
    EXPECT_EQ(PaneToolbarCaptionOf(PaneKind::ZoneSeq, "Sequences 1"), "Sequences 1");
}

class PaneCaptions : public EditionFixture {};

TEST_F(PaneCaptions, outside_the_multi_wavelength_editions_panes_are_numbered)
{
    UseEdition("BC");
    // Only slots 0 and 7 get a source, so the slots between them show what each kind does without
    // one: Source, Tracking and Sequences still give slot + 1 as the number, and Scene gives
    // nothing.
    MakeSource(0, kViewTypeBehaviour);
    MakeSource(7, kViewTypeBehaviour);
    EXPECT_EQ(PaneCaptionOf(PaneKind::Source, PaneSlotOf(PaneKind::Source, 907)), "Source 1");
    EXPECT_EQ(PaneCaptionOf(PaneKind::Source, PaneSlotOf(PaneKind::Source, 939)), "Source 8");
    EXPECT_EQ(PaneCaptionOf(PaneKind::Source, 3), "Source 4"); // no source in the slot
    EXPECT_EQ(PaneCaptionOf(PaneKind::Tracking, 2), "Tracking 3");
    EXPECT_EQ(PaneCaptionOf(PaneKind::Scene, 7), "Scenes 8");
    EXPECT_EQ(PaneCaptionOf(PaneKind::Scene, 3), ""); // no source: no caption
    EXPECT_EQ(PaneCaptionOf(PaneKind::TrackEvents, 0), "Events 1");
    EXPECT_EQ(PaneCaptionOf(PaneKind::EventCombLite, 7), "Combo 8");
    EXPECT_EQ(PaneCaptionOf(PaneKind::ZoneSeq, 1), "Sequences 2");
    EXPECT_EQ(PaneCaptionOf(PaneKind::PhotoVisual, 1), "");
    EXPECT_EQ(PaneCaptionOf(PaneKind::Global, 0), "Global Config");
    EXPECT_EQ(PaneCaptionOf(PaneKind::BehavOcc, 0), "Behavior Ocurrences");
}

TEST_F(PaneCaptions, three_wavelength_panes_name_the_behaviour_camera_and_the_wavelengths)
{
    UseEdition("BCL");
    MakeSource(0, kViewTypeBehaviour);
    MakeSource(1, kViewTypePhotometry);
    MakeSource(2, kViewTypePhotometry);
    MakeSource(3, kViewTypePhotometry);
    MakeSource(4, kViewTypeBehaviour);
    MakeSource(5, kViewTypePhotometry);
    struct Case {
        PaneKind kind;
        int slot;
        const char* caption;
    };
    // The view type of the source in a slot decides together with the slot number. Photometry in
    // slot 1 gives "Source 465nm", while behaviour in slot 0 gives the camera caption. Tracking
    // and ZoneSeq take no part in this: slot 5 has no wavelength, yet both keep their plain
    // caption.
    const Case cases[] = {
        {PaneKind::Source, 0, kBehaviorCameraCaption},
        {PaneKind::Source, 1, "Source 465nm"},
        {PaneKind::Source, 2, "Source 560nm"}, // no trigger box: the default wavelength text
        {PaneKind::Source, 3, "Source 410nm"},
        {PaneKind::Source, 4, ""},             // another behavioural slot
        {PaneKind::Source, 5, ""},             // a photometry slot of no wavelength
        {PaneKind::Source, 6, "Source 7"},     // no source
        {PaneKind::Scene, 0, "Scenes"},
        {PaneKind::Scene, 1, "Fibers 465nm"},
        {PaneKind::TrackEvents, 0, "Behav Events"},
        {PaneKind::TrackEvents, 3, "Events 410nm"},
        {PaneKind::EventCombLite, 0, "Behav Combo"},
        {PaneKind::EventCombLite, 2, "Combo 560nm"},
        {PaneKind::Tracking, 5, "Tracking"},
        {PaneKind::ZoneSeq, 5, "Sequences"},
        {PaneKind::PhotoVisual, 2, "Visualizations 560nm"},
        {PaneKind::PhotoVisual, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaneCaptionOf(c.kind, c.slot), c.caption) << static_cast<int>(c.kind) << " slot " << c.slot;
}

TEST_F(PaneCaptions, two_wavelength_slot_3_matches_no_wavelength)
{
    UseEdition("BCM");
    // The same slots mean other wavelengths here than in "BCL": slot 2 is 410nm instead of 560nm,
    // and slot 3, which was 410nm, has none left. A slot's wavelength must therefore be looked up
    // for the edition.
    MakeSource(1, kViewTypePhotometry);
    MakeSource(2, kViewTypePhotometry);
    MakeSource(3, kViewTypePhotometry);
    EXPECT_EQ(PaneCaptionOf(PaneKind::Scene, 1), "Fibers 465nm");
    EXPECT_EQ(PaneCaptionOf(PaneKind::Scene, 2), "Fibers 410nm");
    EXPECT_EQ(PaneCaptionOf(PaneKind::Scene, 3), "");
    EXPECT_EQ(PaneCaptionOf(PaneKind::PhotoVisual, 2), "Visualizations 410nm");
    EXPECT_EQ(PaneCaptionOf(PaneKind::Source, 3), "");
}

TEST_F(PaneCaptions, default_sizes_follow_the_edition)
{
    struct Case {
        const char* edition;
        PaneKind kind;
        QSize size;
    };
    // "BCL" and "BCM" lower the Source pane from 300 to 250, while "BCK" keeps 300. AnalParam goes
    // the other way in "BCL", from 300 to 400.
    const Case cases[] = {
        {"BC", PaneKind::Source, QSize(350, 300)},      {"BCL", PaneKind::Source, QSize(350, 250)},
        {"BCM", PaneKind::Source, QSize(350, 250)},     {"BCK", PaneKind::Source, QSize(350, 300)},
        {"BC", PaneKind::AnalParam, QSize(300, 300)},   {"BCL", PaneKind::AnalParam, QSize(300, 400)},
        {"BC", PaneKind::Global, QSize(200, 500)},      {"BC", PaneKind::Tracking, QSize(300, 500)},
        {"BC", PaneKind::ZoneSeq, QSize(250, 500)},     {"BC", PaneKind::BehavOcc, QSize(250, 300)},
        {"BC", PaneKind::AnalysisGraph, QSize(500, 400)},
    };
    for (const Case& c : cases) {
        // PaneDefaultSizeOf takes only the kind, so the edition has to be switched before each row
        // is asked.
        UseEdition(c.edition);
        EXPECT_EQ(PaneDefaultSizeOf(c.kind), c.size) << c.edition << " " << static_cast<int>(c.kind);
    }
}

// ---- a pane pair without a main frame ------------------------------------------------------------

class PaneFrameTest : public EditionFixture {
protected:
    // The edition comes first because a pane's title and default size depend on it. The parent is
    // shown because Qt holds back the resize events of hidden widgets, and one test resizes the
    // client and expects the grid to follow.
    PaneFrameTest()
    {
        UseEdition("BC");
        parent_.resize(400, 300);
        parent_.show();
    }
    QWidget parent_;
    // The braces set every entry to null, the state the tests compare against before a window
    // exists and after it is gone.
    PaneWndTable<CTestWnd> table_{};
};

TEST_F(PaneFrameTest, CreateClient_makes_the_window_fills_its_table_entry_and_destruction_clears_it)
{
    auto pane = std::make_unique<CTestPane>(PaneKind::Source, 939, table_);
    EXPECT_EQ(pane->GetSourceIndex(), 7);
    EXPECT_EQ(pane->GetTitle(), "Source 8");
    EXPECT_EQ(pane->GetDefaultSize(), QSize(350, 300));
    EXPECT_EQ(table_[7], nullptr); // constructed: no window yet
    // The window object belongs to the pane and can be reached from construction on; only its
    // handle is missing until CreateClient.
    EXPECT_EQ(pane->GetWnd().GetSafeHwnd(), nullptr);

    QWidget* client = pane->CreateClient(&parent_);
    ASSERT_NE(client, nullptr);
    CTestWnd& wnd = pane->GetWnd();
    EXPECT_EQ(table_[7], &wnd);
    EXPECT_TRUE(IsPaneWndOpen(PaneWndAt(table_, 7)));
    EXPECT_EQ(wnd.GetSourceIndex(), 7);
    EXPECT_EQ(wnd.slotAtBuild, 7); // the build on creation already sees the slot
    EXPECT_EQ(wnd.GetPane(), pane.get());
    EXPECT_EQ(wnd.GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(wnd.GetStyle(), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(wnd.GetExStyle() & WS_EX_STATICEDGE, WS_EX_STATICEDGE);
    EXPECT_EQ(pane->GetClientWnd(), &wnd);
    EXPECT_EQ(client->parentWidget(), &parent_);
    EXPECT_TRUE(wnd.GetGrid().IsCreated());
    EXPECT_EQ(wnd.GetGrid().GetOwner(), wnd.GetSafeHwnd());
    EXPECT_TRUE(wnd.GetGrid().IsHelpVisible());
    EXPECT_EQ(pane->fills, 1);
    EXPECT_EQ(wnd.builds, 2); // WM_CREATE and the fill step
    EXPECT_NE(wnd.FindItem(kNameId), nullptr);
    EXPECT_EQ(wnd.FindItem(999), nullptr);

    // The grid follows the window's size.
    client->resize(320, 240);
    Settle();
    // contentsRect leaves out the frame of the client, so the grid has to fill the area inside the
    // window's edge and not cover it.
    EXPECT_EQ(wnd.GetGrid().GetWidget()->geometry(), client->contentsRect());

    pane.reset();
    // The table holds plain pointers to windows that live inside their panes, so an entry that
    // outlasted its pane would point at freed memory.
    EXPECT_EQ(table_[7], nullptr);
    EXPECT_FALSE(IsPaneWndOpen(PaneWndAt(table_, 7)));
}

TEST_F(PaneFrameTest, a_foreign_pane_id_gets_no_slot_and_no_table_entry)
{
    {
        // 901 is a Tracking id, so the Source pane gets slot -1. The window must still be created,
        // but -1 must not be used as an index into the table, neither on creation nor on
        // destruction.
        CTestPane pane(PaneKind::Source, 901, table_);
        EXPECT_EQ(pane.GetSourceIndex(), -1);
        pane.CreateClient(&parent_);
        EXPECT_TRUE(pane.GetWnd().GetSafeHwnd());
        for (CTestWnd* w : table_)
            EXPECT_EQ(w, nullptr);
    }
    for (CTestWnd* w : table_)
        EXPECT_EQ(w, nullptr);
}

TEST_F(PaneFrameTest, destroying_a_pane_leaves_an_entry_that_another_pane_took_over)
{
    auto first = std::make_unique<CTestPane>(PaneKind::Source, 907, table_);
    first->CreateClient(&parent_);
    // Both panes have id 907 and so slot 0; the one created later owns the entry.
    CTestPane second(PaneKind::Source, 907, table_);
    second.CreateClient(&parent_);
    ASSERT_EQ(table_[0], &second.GetWnd());
    // The first pane may clear the entry only if it still points to its own window. Clearing it by
    // slot alone would hide the second window, which is still open.
    first.reset();
    EXPECT_EQ(table_[0], &second.GetWnd());
}

TEST_F(PaneFrameTest, grid_notifications_reach_the_handler_of_their_code)
{
    CTestPane pane(PaneKind::Source, 908, table_);
    pane.CreateClient(&parent_);
    CTestWnd& wnd = pane.GetWnd();
    ui::CPropertyGridItem* name = wnd.FindItem(kNameId);
    ASSERT_NE(name, nullptr);
    // Creating the pane may already have left notes; from here on the list holds only what the
    // edit causes.
    wnd.notes.clear();

    // A user's edit: the grid selects the row (code 2) and reports the value (code 3).
    ASSERT_TRUE(wnd.GetGrid().TypeText(name, "second"));
    // Only the first and last notes are fixed, because the grid may report more between selecting
    // the row and storing the value.
    ASSERT_GE(wnd.notes.size(), 2u);
    EXPECT_EQ(wnd.notes.front(), (CTestWnd::Note{2, kNameId}));
    EXPECT_EQ(wnd.notes.back(), (CTestWnd::Note{3, kNameId}));

    wnd.notes.clear();
    // The messages are sent by hand, with the code in wParam and a pointer in lParam whose type
    // depends on the code: the in-place edit for an edit change, the row for a button press. Code
    // 99 belongs to no handler and must leave no note.
    ui::CPropertyGridInplaceEdit edit(name, nullptr);
    ::SendMessageA(wnd.GetSafeHwnd(), ui::WM_PROPERTYGRID_NOTIFY, ui::PGN_EDIT_CHANGED, reinterpret_cast<LPARAM>(&edit));
    ::SendMessageA(wnd.GetSafeHwnd(), ui::WM_PROPERTYGRID_NOTIFY, ui::PGN_INPLACE_BUTTON_DOWN, reinterpret_cast<LPARAM>(name));
    ::SendMessageA(wnd.GetSafeHwnd(), ui::WM_PROPERTYGRID_NOTIFY, 99, reinterpret_cast<LPARAM>(name));
    EXPECT_EQ(wnd.notes, (std::vector<CTestWnd::Note>{{4, kNameId}, {7, kNameId}}));
}

TEST_F(PaneFrameTest, the_delete_key_runs_the_delete_only_with_a_selected_row_and_edits_an_open_field_instead)
{
    // The fixture's table is typed for CTestWnd, so panes with another window class need a table
    // of their own.
    PaneWndTable<CTestDefWnd> table{};
    CTestDefPane pane(PaneKind::ZoneSeq, 1003, table);
    EXPECT_EQ(pane.GetSourceIndex(), 2);
    pane.CreateClient(&parent_);
    CTestDefWnd& wnd = pane.GetWnd();
    ASSERT_NE(wnd.FindItem(kNameId), nullptr);
    wnd.GetGrid().ClearSelection();
    wnd.GetGrid().PressKey(Qt::Key_Delete);
    EXPECT_EQ(wnd.deletes, 0);
    // A selected row without an edit field (the category's heading): Delete runs the delete.
    ASSERT_NE(wnd.FindItem(kCategoryId), nullptr);
    wnd.FindItem(kCategoryId)->Select();
    wnd.GetGrid().PressKey(Qt::Key_Delete);
    EXPECT_EQ(wnd.deletes, 1);
    // The heading is still selected here, so the unchanged count shows that the key matters and
    // not just the selection.
    wnd.GetGrid().PressKey(Qt::Key_A);
    EXPECT_EQ(wnd.deletes, 1);
    // A selected row whose edit field is open: Delete edits the field and deletes nothing.
    wnd.FindItem(kNameId)->Select();
    wnd.GetGrid().PressKey(Qt::Key_Delete);
    EXPECT_EQ(wnd.deletes, 1);
    EXPECT_EQ(table[2], &wnd);
}

TEST_F(PaneFrameTest, ClearListSelection_leaves_no_row_selected_and_notifies_nothing)
{
    CTestPane pane(PaneKind::Source, 907, table_);
    pane.CreateClient(&parent_);
    CTestWnd& wnd = pane.GetWnd();
    wnd.FindItem(kNameId)->Select();
    ASSERT_NE(wnd.GetGrid().GetSelectedItem(), nullptr);
    // Select is itself reported as a selection change. Emptying the list after it makes the final
    // check speak for ClearListSelection alone.
    wnd.notes.clear();
    wnd.ClearListSelection();
    EXPECT_EQ(wnd.GetGrid().GetSelectedItem(), nullptr);
    EXPECT_TRUE(wnd.notes.empty());
}

TEST_F(PaneFrameTest, a_definition_pane_has_its_fixed_toolbar_of_the_table)
{
    PaneWndTable<CTestDefWnd> table{};
    CTestDefPane pane(PaneKind::ZoneSeq, 911, table);
    // The toolbar is made without CreateClient, so it does not depend on the pane's window or
    // grid.
    ASSERT_TRUE(pane.CreateToolbarFrame(&parent_));
    QToolBar* bar = pane.GetToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(pane.GetToolbarResourceId(), 32928u);
    EXPECT_EQ(pane.GetToolbarCaption(), "Sequences 1");
    std::vector<UINT> ids;
    // Qt keeps a separator as an action too. Writing it as 0 gives the form of the table's button
    // list, and the command id is read from a property set on each action.
    for (QAction* a : bar->actions())
        ids.push_back(a->isSeparator() ? 0u : a->property("norvCommandId").toUInt());
    EXPECT_EQ(ids, (std::vector<UINT>{32929, 32930, 0, 32931, 32932}));
    EXPECT_FALSE(bar->isMovable());
    EXPECT_TRUE(pane.IsToolbarVisible());

    CTestDefPane scene(PaneKind::Scene, 905, table);
    EXPECT_EQ(scene.GetToolbarCaption(), "Tools");
    CTestPane source(PaneKind::Source, 907, table_);
    EXPECT_EQ(source.GetToolbarResourceId(), 0u);
}

// A view pane keeps its view in its pointer while it lives.
class CTestView : public ui::CWnd {
public:
    explicit CTestView(QWidget* parent) { CreateWnd(new QWidget(parent)); }
};

TEST_F(PaneFrameTest, a_view_pane_sets_its_global_pointer_when_the_view_attaches_and_clears_it)
{
    // The pointer is declared outside the block that holds the pane, so it can still be read after
    // the pane has cleared it.
    CTestView* pointer = nullptr;
    {
        CViewPaneFrame<CTestView> pane(PaneKind::AnalysisGraph, pointer,
                                        [](QWidget* p) { return std::make_unique<CTestView>(p); });
        EXPECT_EQ(pane.GetTitle(), "Chart");
        EXPECT_EQ(pane.GetToolbarResourceId(), 0u);
        ASSERT_NE(pane.CreateViewFrame(&parent_), nullptr);
        pane.AttachView(pane.GetClientWnd());
        EXPECT_NE(pointer, nullptr);
        EXPECT_EQ(pointer, pane.GetView());
    }
    EXPECT_EQ(pointer, nullptr);
}

// ---- the theme broadcast of a main frame ------------------------------------------------------

class CThemeFrame : public CNorvMainFrame {
public:
    CThemeFrame() : CNorvMainFrame(128)
    {
        // With both switched off, the frame neither takes over a layout from an earlier run nor
        // leaves one for the next.
        SetLoadLayoutOnCreate(false);
        SetSaveLayoutOnDestroy(false);
    }
};

class PaneThemeTest : public EditionFixture {
protected:
    PaneThemeTest()
    {
        UseEdition("BC");
        app_.SetPrompts(&prompts_);
    }
    // Runs before the members are destroyed. prompts_ is declared after app_ and so goes first,
    // which would leave app_ with a pointer to a destroyed object.
    ~PaneThemeTest() override { app_.SetPrompts(nullptr); }

    // This is the toolkit's application object and hides the base fixture's app_ of the same name,
    // which UseEdition continues to set.
    ui::CWinApp app_{"Frame Test"};
    ui::ScriptedPrompts prompts_;
    PaneWndTable<CTestWnd> table_{};
};

TEST_F(PaneThemeTest, a_theme_switch_reaches_every_pane_grid_and_keeps_the_grey_read_only_text)
{
    CThemeFrame frame;
    ASSERT_TRUE(frame.Create("Frame Test"));
    // Both panes are handed to the frame and are not deleted here. After DestroyWindow the test
    // reads only the table and no longer touches a or b.
    auto* a = new CTestPane(PaneKind::Source, 907, table_);
    // Both kinds share one table, and 902 falls on slot 1 like the Source id 908 that is used
    // further down.
    auto* b = new CTestPane(PaneKind::Tracking, 902, table_); // another kind, same frame
    ASSERT_NE(frame.AddDockingPane(a, 0), nullptr);
    ASSERT_NE(frame.AddDockingPane(b, 1), nullptr);
    Settle();
    ASSERT_TRUE(a->GetWnd().GetSafeHwnd());
    ASSERT_TRUE(b->GetWnd().GetSafeHwnd());
    EXPECT_EQ(a->GetWnd().GetGrid().GetTheme(), kGridThemeOffice2003);

    // A pane that exists but has no window yet is told as well and changes nothing.
    CTestPane later(PaneKind::Source, 908, table_);
    frame.ApplyTheme(kThemeIcyGray);
    // This pane was never added to the frame, so the broadcast does not reach it and the notice is
    // delivered by hand.
    later.OnPaneAction(nullptr, kPaneActionThemeChanged, 0);
    for (CTestPane* p : {a, b}) {
        EXPECT_EQ(p->GetWnd().GetGrid().GetTheme(), kGridThemeForIcyGray);
        // The grey of read-only rows is the pane's own choice and has to hold after the theme has
        // changed.
        EXPECT_EQ(p->GetWnd().GetGrid().GetReadOnlyTextColor(), RGB(128, 128, 128));
    }
    EXPECT_FALSE(later.GetWnd().GetGrid().IsCreated());
    // Its grid takes the current theme when it is created.
    QWidget parent;
    later.CreateClient(&parent);
    EXPECT_EQ(later.GetWnd().GetGrid().GetTheme(), kGridThemeForIcyGray);

    frame.ApplyTheme(kThemeNorvekBlueVista);
    EXPECT_EQ(a->GetWnd().GetGrid().GetTheme(), kGridThemeOffice2003);
    // A notice whose sender is the pane itself has no effect.
    frame.ApplyTheme(kThemeIcyGray);
    // 0 is set by hand so that the outcome can be told apart: had the notice been acted on, the
    // grid would be back at the theme for kThemeIcyGray.
    a->GetWnd().GetGrid().SetTheme(0);
    a->OnPaneAction(a, kPaneActionThemeChanged, 0);
    EXPECT_EQ(a->GetWnd().GetGrid().GetTheme(), 0);
    frame.DestroyWindow();
    // The frame's panes cleared their entries, except slot 1, which the later pane took over.
    EXPECT_EQ(table_[0], nullptr);
    EXPECT_EQ(table_[1], &later.GetWnd());
}

TEST_F(PaneThemeTest, without_a_main_frame_no_theme_is_applied)
{
    QWidget parent;
    CTestPane pane(PaneKind::Source, 907, table_);
    pane.CreateClient(&parent);
    // With no frame to ask, the grid keeps theme 0, while a grid created under a main frame takes
    // that frame's current theme.
    EXPECT_EQ(pane.GetWnd().GetGrid().GetTheme(), 0);
}

// ---- helpers ------------------------------------------------------------------------------------

TEST(PaneHelpers, LimitInplaceEditText_beeps_and_keeps_the_first_characters)
{
    CBeepHost host;
    // The host is global and this one lives on the stack, so the last line of the test has to put
    // the default back.
    SetPaneHost(&host);
    QLineEdit line;
    ui::CPropertyGridInplaceEdit edit(nullptr, &line);
    // Exactly 50 characters are within the limit: nothing is cut, no beep sounds and the result is
    // false. The 51st character below is the first to be cut.
    line.setText(QString(50, 'a'));
    EXPECT_FALSE(LimitInplaceEditText(&edit, 50));
    EXPECT_EQ(host.beeps, 0);
    line.setText(QString(50, 'a') + "b");
    EXPECT_TRUE(LimitInplaceEditText(&edit, 50));
    EXPECT_EQ(line.text(), QString(50, 'a'));
    EXPECT_EQ(host.beeps, 1);
    // Ten digits and six two-byte letters are 22 bytes but 16 characters. The limit counts
    // characters, so 15 keeps the digits and five whole letters.
    line.setText(QString::fromUtf8("0123456789\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9")); // 16 characters
    EXPECT_TRUE(LimitInplaceEditText(&edit, 15));
    EXPECT_EQ(line.text().size(), 15);
    EXPECT_FALSE(LimitInplaceEditText(nullptr, 15));
    SetPaneHost(&DefaultFakePaneHost());
}

TEST(PaneHelpers, SetGridItemText_rewrites_only_a_different_caption_and_notifies_nothing)
{
    ui::CPropertyGridItem item("Zone 1");
    // The result tells whether the caption was written. An equal caption and a null item both give
    // false, so a caller can see that nothing changed.
    EXPECT_FALSE(SetGridItemText(&item, "Zone 1"));
    EXPECT_TRUE(SetGridItemText(&item, "zone 1")); // case counts
    EXPECT_EQ(item.GetCaption(), "zone 1");
    EXPECT_FALSE(SetGridItemText(nullptr, "x"));
}

class PaneLocks : public EditionFixture {
protected:
    ~PaneLocks() override { TheVideoConfig() = saved_; }
    // Copied when the fixture is constructed, before a test body can change the configuration, and
    // written back before the base fixture destroys the sources.
    VideoConfigState saved_ = TheVideoConfig();
};

TEST_F(PaneLocks, refresh_guard_is_raised_in_overlay_editions_and_restores_an_outer_guard)
{
    QVX_ExperimentList& list = MainExperimentList();
    // The flag sits in the process-wide experiment list, so the test starts from a known lowered
    // state.
    list.SetRefreshingPanes(false);
    UseEdition("BC");
    {
        PaneRefreshGuard guard;
        EXPECT_FALSE(IsRefreshingPanes());
    }
    UseEdition("BCL");
    {
        PaneRefreshGuard outer;
        EXPECT_TRUE(IsRefreshingPanes());
        {
            // A guard has to put back the value it found. If it simply lowered the flag, the rest
            // of the outer refresh would run unguarded.
            PaneRefreshGuard inner;
        }
        EXPECT_TRUE(IsRefreshingPanes()); // the inner refresh did not lower the outer guard
    }
    EXPECT_FALSE(IsRefreshingPanes());
}

TEST_F(PaneLocks, the_standard_update_handler_follows_source_condition_and_file_lock)
{
    UseEdition("BC");
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    {
        // enabled is optional: without a value the handler has left the command alone, which
        // differs from having disabled it.
        ui::CCmdUI ui(1);
        UpdateStandardCommand(&ui, 2, true); // no source in slot 2: unchanged
        EXPECT_FALSE(ui.enabled.has_value());
    }
    QVX_SourceProcessor* p = MakeSource(2, kViewTypeBehaviour);
    ASSERT_NE(p, nullptr);
    struct Case {
        VideoConfiguration config;
        bool retrack;
        bool condition;
        bool enabled;
    };
    // Rows three and four differ only in retracking: with Files and a true condition the command
    // is off, and with retracking it is on again. Slot -1 just returns the condition in all four
    // rows.
    const Case cases[] = {
        {VideoConfiguration::Cameras, false, true, true},
        {VideoConfiguration::Cameras, false, false, false},
        {VideoConfiguration::Files, false, true, false}, // the file lock
        {VideoConfiguration::Files, true, true, true},   // retracking lifts it
    };
    for (const Case& c : cases) {
        TheVideoConfig().configuration = c.config;
        p->SetRetrackMode(c.retrack);
        ui::CCmdUI ui(1);
        UpdateStandardCommand(&ui, 2, c.condition);
        EXPECT_EQ(ui.enabled, std::optional<bool>(c.enabled)) << static_cast<int>(c.config) << c.retrack << c.condition;
        ui::CCmdUI single(1);
        UpdateStandardCommand(&single, -1, c.condition); // single windows know no file lock
        EXPECT_EQ(single.enabled, std::optional<bool>(c.condition));
    }
    // In an overlay edition, no current experiment is the workflow lock.
    UseEdition("BCL");
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    // The source, the camera configuration and the true condition would all allow the command.
    // Making sure that the experiment index is negative leaves the missing experiment as the
    // reason for the disabled result.
    ASSERT_LT(MainExperimentList().GetCurrentExperimentIndex(), 0);
    ui::CCmdUI ui(1);
    UpdateStandardCommand(&ui, 2, true);
    EXPECT_EQ(ui.enabled, std::optional<bool>(false));
}

// Maps an element's index to its category id, 0 to 100 and 2 to 102. It is handed over as a
// function, since the helper cannot know the ids of a pane; the rows use 200 and up, so the two
// ranges do not meet.
UINT CategoryIdOf(int k) { return 100 + static_cast<UINT>(k); }

TEST_F(PaneFrameTest, SelectElementCategory_selects_one_category_collapses_the_others_and_rows_count_what_shows)
{
    PaneWndTable<CTestDefWnd> table{};
    CTestDefPane pane(PaneKind::TrackEvents, 909, table);
    pane.CreateClient(&parent_);
    ui::CPropertyGrid& grid = pane.GetWnd().GetGrid();
    // Removes the rows the window built for itself, so the counts below cover only the three
    // events.
    grid.ResetContent();
    for (int k = 0; k < 3; ++k) {
        auto* c = grid.AddCategory("Event " + std::to_string(k + 1));
        c->SetID(CategoryIdOf(k));
        c->AddChildItem(std::make_unique<ui::CPropertyGridItem>("Name", "e"))->SetID(200 + static_cast<UINT>(k));
    }
    // Three headings and three rows make 6. Once two categories are collapsed, the three headings
    // and one row remain, which makes 4.
    EXPECT_EQ(CountVisibleRows(grid), 6);
    SelectElementCategory(grid, 3, 1, &CategoryIdOf);
    EXPECT_FALSE(grid.FindItem(CategoryIdOf(0))->IsExpanded());
    EXPECT_TRUE(grid.FindItem(CategoryIdOf(1))->IsExpanded());
    EXPECT_FALSE(grid.FindItem(CategoryIdOf(2))->IsExpanded());
    EXPECT_EQ(grid.GetSelectedItem(), grid.FindItem(CategoryIdOf(1)));
    EXPECT_EQ(CountVisibleRows(grid), 4);
    // The second argument is the number of elements. With 0 of them, index 2 must be ignored and
    // the earlier selection has to stay.
    SelectElementCategory(grid, 0, 2, &CategoryIdOf); // an empty list: nothing happens
    EXPECT_EQ(grid.GetSelectedItem(), grid.FindItem(CategoryIdOf(1)));
}

TEST_F(PaneLocks, the_delete_key_guards_a_negative_selection_and_the_playback_lock)
{
    UseEdition("BC");
    TheVideoConfig().configuration = VideoConfiguration::Files;
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
    // The first argument says whether the window keeps a selection, the second is the selected
    // index and the third asks for the playback lock. Index 0 is a valid selection; only a
    // negative one blocks the key.
    EXPECT_TRUE(IsDeleteKeyBlocked(true, -1, false));
    EXPECT_FALSE(IsDeleteKeyBlocked(true, 0, false));
    EXPECT_FALSE(IsDeleteKeyBlocked(false, -1, false)); // a window that keeps no selection
    // An edition without sessions keeps the session mode at "view as recorded": it locks nothing.
    EXPECT_FALSE(IsPlaybackLocked());
    EXPECT_FALSE(IsDeleteKeyBlocked(false, -1, true));
    // The experiment editions play sessions: viewed as recorded, their files keep their elements.
    UseEdition("BCL");
    EXPECT_TRUE(IsPlaybackLocked());
    EXPECT_TRUE(IsDeleteKeyBlocked(false, -1, true));
    // Session mode and configuration each lift the lock on their own. The mode is therefore set
    // back to "view as recorded" before the configuration changes, so that the last check rests on
    // Cameras alone.
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kAddSessions);
    EXPECT_FALSE(IsDeleteKeyBlocked(false, -1, true));
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    EXPECT_FALSE(IsDeleteKeyBlocked(false, -1, true));
}

// A window whose rebuild renames its category (same id) and adds one with a new id.
class CRenamingWnd : public CPropGridWnd {
public:
    void BuildGrid() override
    {
        // BuildGrid does not save or restore any row state itself; what the rebuild test finds
        // preserved has to come from the update around the added rows.
        GridUpdateScope update(*this);
        // The counter goes up before it is used, so the first build gives "Zone 1" and the second
        // "Zone 2", both under the same id.
        auto* cat = GetGrid().AddCategory("Zone " + std::to_string(++builds));
        cat->SetID(kCategoryId);
        cat->AddChildItem(std::make_unique<ui::CPropertyGridItem>("Name", "z"))->SetID(kNameId);
        auto* group = cat->AddChildItem(std::make_unique<ui::CPropertyGridItem>("Shape"));
        group->SetID(13);
        group->AddChildItem(std::make_unique<ui::CPropertyGridItem>("Width", "1"))->SetID(14);
        // Every build opens the group, so a group found collapsed after a rebuild can only have
        // had its earlier state put back.
        group->Expand();
        auto* other = GetGrid().AddCategory("Other");
        // The first build gives id 101 and the second 201, so this row never finds its earlier
        // self.
        other->SetID(kCategoryId + static_cast<UINT>(builds) * 100); // a new id every build
    }
    int builds = 0;
};

TEST_F(PaneFrameTest, a_rebuild_keeps_expansion_and_selection_of_rows_that_keep_their_id)
{
    PaneWndTable<CRenamingWnd> table{};
    CPropPaneFrame<CRenamingWnd> pane(PaneKind::Scene, 905, table);
    // Unlike CTestWnd, this window does not ask for a build on creation. CreateClient builds it
    // once, and the explicit BuildGrid below is the second build.
    pane.CreateClient(&parent_);
    CRenamingWnd& wnd = pane.GetWnd();
    ui::CPropertyGrid& grid = wnd.GetGrid();
    grid.FindItem(kNameId)->Select();
    grid.FindItem(13)->Collapse();
    grid.GetCategory(1)->Collapse(); // "Other", whose id changes
    wnd.BuildGrid();
    // Rows are looked up by id again after each rebuild, because a pointer from before it may
    // belong to a row that has been replaced.
    ASSERT_EQ(grid.FindItem(kCategoryId)->GetCaption(), "Zone 2"); // renamed, same id
    EXPECT_TRUE(grid.FindItem(kCategoryId)->IsExpanded());
    EXPECT_FALSE(grid.FindItem(13)->IsExpanded()); // the collapsed group stays collapsed
    EXPECT_EQ(grid.GetSelectedItem(), grid.FindItem(kNameId));
    // The other direction for the category itself: the collapsed state has to follow the id into
    // the third build, although the caption changes once more.
    grid.FindItem(kCategoryId)->Collapse();
    wnd.BuildGrid();
    EXPECT_FALSE(grid.FindItem(kCategoryId)->IsExpanded());
}

} // namespace
