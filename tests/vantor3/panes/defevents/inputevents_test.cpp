// The Input Events pane through its grid: rows per edition, add with its numbering and limit,
// name and line refusals, delete with its refusals and the renumbered rows.
#include "support/fake_photographhost.h"
#include "defevents_fixture.h"

#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/defevents/inputeventpropwnd.h"
#include "vantor3/panes/propbase/panetables.h"

namespace {

using defevents_test::EventPaneFixture;

// Open is separate from the setup on purpose: events added before it are shown by the first build
// of the grid, while changes after it have to update rows that already exist.
class InputEventsPane : public EventPaneFixture {
protected:
    void Open()
    {
        pane_ = std::make_unique<CInputEventPropPane>();
        pane_->CreateClient(&parent_);
    }
    CInputEventPropWnd& Wnd() { return pane_->GetWnd(); }
    // Returns null when no row has the id, which the delete test uses to show that the last row is
    // gone.
    ui::CPropertyGridItem* Item(int i, int code) { return Wnd().FindItem(Id(i, code)); }
    std::unique_ptr<CInputEventPropPane> pane_;
};

TEST_F(InputEventsPane, Grid_stays_empty_outside_the_overlay_editions)
{
    UseEdition("BC");
    // With an event in the list, the empty grid can only come from the edition. The later
    // BuildGrid call shows that an explicit rebuild keeps it empty as well.
    AddInputEvent();
    Open();
    EXPECT_TRUE(IsInputEventPaneOpen());
    EXPECT_EQ(0, Wnd().GetGrid().GetCategoryCount());
    Wnd().BuildGrid();
    EXPECT_EQ(0, Wnd().GetGrid().GetCategoryCount());
    pane_.reset();
    // The global window pointer must not outlive the pane, since other code may reach the window
    // through it.
    EXPECT_EQ(nullptr, InputEventWndPtr);
}

TEST_F(InputEventsPane, Rows_show_the_event_and_the_line_choices_without_a_box)
{
    UseEdition("BCL");
    AddInputEvent();
    Open();
    ASSERT_EQ(1, Wnd().GetGrid().GetCategoryCount());
    EXPECT_EQ("Input Event IE1", Item(0, 0)->GetCaption());
    EXPECT_EQ("Input Event 1", Item(0, 1)->GetValue());
    EXPECT_EQ("Name of Input Event IE1", Item(0, 1)->GetDescription());
    EXPECT_EQ("When checked, IE1 shows in photometry graphs in selected color", Item(0, 2)->GetDescription());
    auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(Item(0, 2));
    ASSERT_NE(nullptr, color);
    EXPECT_TRUE(color->GetCheck());
    EXPECT_EQ(255, color->GetGreen());
    // Without a box there are no lines to offer, so the list holds the placeholder alone. Its
    // choice 1 stands for a stored line of -1 and is shown in red.
    EXPECT_EQ(std::vector<std::string>{"Please Select"}, Choices(Item(0, 3)));
    EXPECT_EQ(1, Enum(Item(0, 3)));
    EXPECT_TRUE(IsRed(Item(0, 3)));
    // The fallback 0 is black, so a row without any custom background fails the comparison.
    EXPECT_EQ(RGB(255, 255, 206), Item(0, 1)->GetCustomValueBackColor().value_or(0));
}

TEST_F(InputEventsPane, Add_numbers_after_the_last_event_and_stops_at_twelve)
{
    UseEdition("BCL");
    AddInputEvent();
    AddInputEvent();
    // Moves the last number away from the count, so the two ways of numbering give different
    // results: number 3 leads to 4 and the name "Input Event 5", while counting two events would
    // give "Input Event 3".
    GlobalEventLists().GetInputEvent(1)->number = 3;
    Open();
    Wnd().OnAddInputEvent();
    ASSERT_EQ(3, GlobalEventLists().GetInputEventCount());
    const QVX_InputEvent* e = GlobalEventLists().GetInputEvent(2);
    EXPECT_EQ(4, e->number);
    EXPECT_EQ("Input Event 5", e->name);
    EXPECT_EQ("IE5", e->label);
    EXPECT_EQ(-1, e->inputLine);
    ASSERT_NE(nullptr, Item(2, 0));
    EXPECT_TRUE(Item(2, 0)->IsSelected());
    // The two events added directly to the list write no record; this one comes from the pane's
    // add.
    EXPECT_EQ(1, RecordsOf(10086));
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());

    // The loop ends only if each call really adds an event. The call after it is the thirteenth
    // event and must be refused with a single message.
    while (GlobalEventLists().GetInputEventCount() < 12)
        Wnd().OnAddInputEvent();
    Wnd().OnAddInputEvent();
    EXPECT_EQ(12, GlobalEventLists().GetInputEventCount());
    EXPECT_EQ(std::vector<std::string>{"C807 The number of input events can not exceed 12."}, prompts_.Texts());
    ui::CCmdUI add(ID_ADD_INPUT_EVENT);
    Wnd().OnUpdateAddInputEvent(&add);
    // The fallback is the opposite of the expected answer, so a handler that does not set the
    // state fails the test.
    EXPECT_EQ(false, add.enabled.value_or(true));
}

TEST_F(InputEventsPane, Name_refusals_restore_the_stored_name)
{
    UseEdition("BCL");
    AddInputEvent();
    AddInputEvent();
    Open();
    struct Case {
        const char* typed;
        const char* stored;
        const char* message;
    };
    // The cases run in order on the same event, and the last one is accepted, so its stored name
    // differs from the first two. The comparison is case sensitive: "input event 2" does not clash
    // with "Input Event 2".
    const Case cases[] = {
        {"", "Input Event 1", "Input event name can not be blank."},
        {"Input Event 2", "Input Event 1", "Input event name must be unique."},
        {"input event 2", "input event 2", nullptr},  // another case is another name
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the texts below belong to this change alone.
        prompts_.messageBoxes.clear();
        Change(Item(0, 1), c.typed);
        EXPECT_EQ(c.stored, GlobalEventLists().GetInputEvent(0)->name) << c.typed;
        EXPECT_EQ(c.stored, Item(0, 1)->GetValue()) << c.typed;
        if (c.message)
            EXPECT_EQ(std::vector<std::string>{c.message}, prompts_.Texts());
        else
            EXPECT_TRUE(prompts_.Texts().empty());
    }
    // One record for three edits: the two refused names write nothing.
    EXPECT_EQ(1, RecordsOf(10086));
}

TEST_F(InputEventsPane, Line_conflict_names_the_other_event_and_keeps_the_line)
{
    UseEdition("BCL");
    AddInputEvent();
    AddInputEvent();
    GlobalEventLists().GetInputEvent(1)->inputLine = 6;  // channel 0
    Open();
    auto* line = dynamic_cast<shell::CQVXCustomEnumItem*>(Item(0, 3));
    ASSERT_NE(nullptr, line);
    // Choice 1 is the placeholder and channel c is choice c + 2, so channel 0 is choice 2 and
    // channel 7 is choice 9. The stored value is the line, not the channel.
    line->SetEnum(2);  // channel 0: line 6, used by IE2
    Notify(line);
    EXPECT_EQ(-1, GlobalEventLists().GetInputEvent(0)->inputLine);
    // After the refusal the row returns to the choice of the stored line, here the placeholder for
    // -1.
    EXPECT_EQ(1, line->GetEnum());
    ASSERT_EQ(1u, prompts_.Texts().size());
    // The list without a box has no text for choice 2, so the first name in the message is empty.
    // The next check shows the full sentence with a name given.
    EXPECT_EQ(defevents::InputLineConflictMessage("", "Input Event 2", "IE2"), prompts_.Texts()[0]);
    EXPECT_EQ("\"X\" cannot be used, since it is already in use by Input Event \"Input Event 2\" (IE2)",
              defevents::InputLineConflictMessage("X", "Input Event 2", "IE2"));

    line->SetEnum(9);  // channel 7: line 1
    Notify(line);
    EXPECT_EQ(1, GlobalEventLists().GetInputEvent(0)->inputLine);
    EXPECT_FALSE(IsRed(line));
    // Clearing takes the text path and needs no conflict check. The line goes back to -1 and the
    // row to red.
    Change(line, "Please Select");
    EXPECT_EQ(-1, GlobalEventLists().GetInputEvent(0)->inputLine);
    EXPECT_TRUE(IsRed(line));
}

TEST_F(InputEventsPane, Delete_refuses_the_recording_events_moves_later_rows_up_and_stale_recording_index_fault_is_mended)
{
    UseEdition("BCL");
    for (int k = 0; k < 4; ++k)
        AddInputEvent();
    // Events 1 and 3 are in use by the recording, while event 0 is free. Deleting event 0 moves
    // both used positions, which the end of the test checks.
    host_.startIndex = 1;
    host_.stopIndex = 3;
    Open();

    // The selections in this test use rows 2, 0 and 1 of their events: whichever row is selected,
    // the event it belongs to is the one that counts.
    Select(Item(1, 2));
    EXPECT_EQ(1, Wnd().GetSelectedInputEvent());
    Wnd().DeleteSelectedInputEvent();
    EXPECT_EQ(4, GlobalEventLists().GetInputEventCount());
    EXPECT_EQ(std::vector<std::string>{"Cannot delete this input event, since it is used to start recording."},
              prompts_.Texts());
    Select(Item(3, 0));
    Wnd().DeleteSelectedInputEvent();
    EXPECT_EQ(4, GlobalEventLists().GetInputEventCount());
    EXPECT_EQ("Cannot delete this input event, since it is used to stop recording.", prompts_.Texts().back());

    Select(Item(0, 1));
    Wnd().DeleteSelectedInputEvent();
    ASSERT_EQ(3, GlobalEventLists().GetInputEventCount());
    // The selection is dropped after a delete. Otherwise position 0 would now mean the next event,
    // and a second delete would remove it unasked.
    EXPECT_EQ(-1, Wnd().GetSelectedInputEvent());
    // The label belongs to the event, not to the position, so the first category now reads IE2.
    EXPECT_EQ("Input Event IE2", Item(0, 0)->GetCaption());
    EXPECT_EQ("Input Event 4", Item(2, 1)->GetValue());
    EXPECT_EQ(nullptr, Item(3, 0));
    // The two refusals save nothing, so the single save belongs to the delete that went through.
    EXPECT_EQ(1, host_.saves);
    // The recording's start and stop conditions still name the same input events.
    EXPECT_EQ(0, host_.startIndex);
    // Positions above the deleted one go down by one: with event 0 removed, start 1 becomes 0 and
    // stop 3 becomes 2.
    EXPECT_EQ(2, host_.stopIndex);
    // Nothing selected: nothing deleted.
    Wnd().DeleteSelectedInputEvent();
    EXPECT_EQ(3, GlobalEventLists().GetInputEventCount());
}

TEST_F(InputEventsPane, Colour_dialog_and_graph_visibility)
{
    UseEdition("BCL");
    AddInputEvent();
    Open();
    auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(Item(0, 2));
    ASSERT_NE(nullptr, color);
    prompts_.AnswerColor(RGB(10, 20, 30));
    // Marks the coming notification as a click on the colour, which makes the pane open the
    // dialog. It is set again before the second dialog.
    color->SetColorClicked(true);
    Notify(color);
    ASSERT_EQ(1u, prompts_.colorDialogs.size());
    // The dialog opens with the event's stored colour, the green of a new event.
    EXPECT_EQ(RGB(0, 255, 0), prompts_.colorDialogs[0].initial);
    EXPECT_EQ(RGB(10, 20, 30), GlobalEventLists().GetInputEvent(0)->color);
    EXPECT_EQ(30, color->GetBlue());
    prompts_.AnswerColor(std::nullopt);  // cancelled: nothing changes
    color->SetColorClicked(true);
    Notify(color);
    EXPECT_EQ(RGB(10, 20, 30), GlobalEventLists().GetInputEvent(0)->color);
    // No Notify follows: SetCheck alone brings the change to the pane, unlike the colour click
    // above.
    color->SetCheck(false);
    EXPECT_EQ(0, GlobalEventLists().GetInputEvent(0)->animated);
    EXPECT_EQ(2, RecordsOf(10086));  // the chosen colour and the tick; not the cancelled dialog
}

TEST_F(InputEventsPane, Delete_key_obeys_the_guards)
{
    UseEdition("BCL");
    AddInputEvent();
    AddInputEvent();
    Open();
    // The key press needs the grid's own selection as well as the pane's selected event, so both
    // are set.
    Item(1, 1)->Select();
    Select(Item(1, 1));
    controller_->SetArmed(true);
    Wnd().PressDeleteKey();
    EXPECT_EQ(2, GlobalEventLists().GetInputEventCount());
    controller_->SetArmed(false);
    // The armed state only blocked the key. The selection was kept, so the same press now deletes
    // event 1.
    Wnd().PressDeleteKey();
    EXPECT_EQ(1, GlobalEventLists().GetInputEventCount());
}

TEST_F(InputEventsPane, Commands_are_disabled_with_files)
{
    UseEdition("BCL");
    AddInputEvent();
    Open();
    ui::CCmdUI del(ID_DELETE_INPUT_EVENT);
    Wnd().OnUpdateDeleteInputEvent(&del);
    EXPECT_EQ(true, del.enabled.value_or(false));
    TheVideoConfig().configuration = VideoConfiguration::Files;
    // A fresh object, so that the answer of the first query cannot be mistaken for this one. Only
    // the configuration has changed in between.
    ui::CCmdUI del2(ID_DELETE_INPUT_EVENT);
    Wnd().OnUpdateDeleteInputEvent(&del2);
    EXPECT_EQ(false, del2.enabled.value_or(true));
}

} // namespace

#include <QMainWindow>

#include "vantor3/panes/photographview.h"
#include "vantor3/panes/photoplot.h"

namespace {

using defevents_test::EventPaneFixture;

class InputEventsGraphs : public EventPaneFixture {};

TEST_F(InputEventsGraphs, Add_and_delete_follow_in_the_open_photometry_graphs)
{
    UseEdition("BCL");
    // The graph ids are given to the photometry source in slot 1; slot 0 holds a behaviour source.
    MakeSource(0, 1);
    MakeSource(1, 2);
    GetSource(1)->graphViews = {1040, 1041};
    FakePhotoGraphHost graphHost;
    SetPhotoGraphHost(&graphHost);
    // Resets the global host even when an assertion below leaves the test early. It is declared
    // after graphHost and before the panes, so on exit the panes go first, then the global pointer
    // is cleared, then the host dies.
    struct HostReset {
        ~HostReset() { SetPhotoGraphHost(nullptr); }
    } hostReset;
    QMainWindow frame;
    CPhotoGraphPane graph(1040);
    ASSERT_NE(nullptr, graph.CreateViewFrame(&frame));
    graph.AttachView(graph.GetClientWnd());
    ASSERT_TRUE(IsPhotoGraphPaneOpen(1040));
    CPhotoGraphView* view = GetPhotoGraphView(1040);
    // The checks compare against this count, so they do not depend on how many states the plot has
    // to begin with.
    const int before = view->GetPlot().GetStateCount();

    CInputEventPropPane pane;
    pane.CreateClient(&frame);
    pane.GetWnd().OnAddInputEvent();
    pane.GetWnd().OnAddInputEvent();
    // Two adds give two more states and the delete below takes one away. The graph was open
    // throughout, so it has to follow the list without being reopened.
    EXPECT_EQ(before + 2, view->GetPlot().GetStateCount());
    Select(pane.GetWnd().FindItem(Id(0, 0)));
    pane.GetWnd().DeleteSelectedInputEvent();
    EXPECT_EQ(before + 1, view->GetPlot().GetStateCount());
}

} // namespace
