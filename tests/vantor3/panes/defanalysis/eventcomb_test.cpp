// The combination panes through their grids: rows and operand lists, operand choices and their
// refusals, the formula, outputs, names, adding and deleting with renumbered references, the
// global pane's messages, and the copies to a second behaviour source in an overlay edition.
#include <QApplication>
#include <QSlider>

#include "defpane_fixture.h"
#include "vantor3/core/packedid.h"
#include "vantor3/panes/defanalysis/eventcomb.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/shell/customgriditems.h"

using namespace defanalysis_test;
using namespace defcomb;

namespace {

// Drives the pane of the source in slot 0. Tests act through the grid and the commands, then check
// the model through p0; where the pane would refuse a state, they write it into the model and call
// BuildGrid.
class EventCombPaneTest : public DefPaneFixture {
protected:
    // A helper rather than SetUp, because the edition and the number of events differ between
    // tests. The order matters: the edition creates the controller that SetMode uses, and the
    // source exists before the pane that shows it.
    void SetUpPane(const char* edition, int events)
    {
        UseEdition(edition);
        SetMode(2);
        p0 = MakeSource(0, events);
        pane = std::make_unique<CEventCombLitePropPane>(1020);
        pane->CreateClient(&parent);
    }
    CEventCombLitePropWnd& Wnd() { return pane->GetWnd(); }
    // Finds a row by the zero-based position of the combination and a row code. The result is null
    // when there is no such row, which the delete test uses to show that no stale rows remain.
    ui::CPropertyGridItem* Item(int i, int code) { return Wnd().FindCombItem(i, code); }
    std::string OptionOf(int event) const
    {
        // Builds the text from the name and the label, the same form the operand lists offer, so
        // tests need not spell out default names.
        return ChoiceText(p0->GetEventName(event), p0->GetEventLabel(event));
    }
    std::string CombOption(int i) const
    {
        const QVX_EventComb* c = p0->GetCombination(i);
        return ChoiceText(c->name, c->label);
    }
    // True means that the grid offered the text and took the choice, not that the model accepted
    // it. Refused choices also return true, so those tests go on to check the message, the operand
    // and the value shown.
    bool Choose(int i, int code, const std::string& text)
    {
        return Wnd().GetGrid().ChooseConstraint(Item(i, code), text);
    }
    // Adds a combination through the command and gives it the two events (or leaves it).
    void AddComplete(int first = 0, int second = 1)
    {
        Wnd().OnAddCombination();
        // Read after the add, so repeated calls fill in the newest combination. A failed assertion
        // here leaves just this helper, and the calling test goes on.
        const int i = p0->GetCombinationCount() - 1;
        ASSERT_TRUE(Choose(i, kCodeEvent1, OptionOf(first)));
        ASSERT_TRUE(Choose(i, kCodeEvent2, OptionOf(second)));
    }

    // Not owned here; the source goes in the base destructor, after pane has been destroyed.
    QVX_SourceProcessor* p0 = nullptr;
    std::unique_ptr<CEventCombLitePropPane> pane;
};

} // namespace

TEST_F(EventCombPaneTest, NewCombinationRowsOperandListsAndHiddenOutputRows)
{
    SetUpPane("BC", 2);
    ASSERT_EQ(EventCombLiteWndTable[0], &Wnd());
    EXPECT_TRUE(IsCombEventsPaneOpen(0));
    EXPECT_EQ(pane->GetTitle(), "Combo 1");
    Wnd().OnAddCombination();
    ASSERT_EQ(p0->GetCombinationCount(), 1);
    const std::string label = p0->GetCombination(0)->label;
    EXPECT_EQ(label, "EC1.1");
    ui::CPropertyGridItem* cat = Item(0, kCodeCategory);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->GetCaption(), "Event Combination EC1.1");
    ui::CPropertyGridItem* e1 = Item(0, kCodeEvent1);
    // Three options: "Please Select" and the two single events. The new combination itself is not
    // among them.
    ASSERT_EQ(e1->GetConstraints()->GetCount(), 3);
    EXPECT_EQ(e1->GetConstraints()->GetAt(0), "Please Select");
    EXPECT_EQ(e1->GetConstraints()->GetAt(1), OptionOf(0));
    EXPECT_EQ(e1->GetValue(), "Please Select");
    // As a COLORREF, 255 is pure red, since red is the lowest byte. It marks a value that still
    // has to be chosen.
    EXPECT_EQ(e1->GetCustomValueTextColor(), std::optional<COLORREF>(255));
    EXPECT_EQ(Item(0, kCodeFormula)->GetValue(), "Not Defined");
    EXPECT_EQ(Item(0, kCodeFormula)->GetFlags(), 0u);
    // Without a trigger box the output offers "Please Select" only; no output: no signal rows.
    EXPECT_EQ(Item(0, kCodeOutput)->GetConstraints()->GetCount(), 1);
    EXPECT_EQ(Item(0, kCodeOutput)->GetCustomValueTextColor(), std::optional<COLORREF>(255));
    EXPECT_TRUE(Item(0, kCodeSignalType)->IsHidden());
    EXPECT_TRUE(Item(0, kCodePulseDuration)->IsHidden());
    EXPECT_EQ(Item(0, kCodeSignalType)->GetDescription(), "Digital output signal for Event EC1.1 is a pulse");

    // A second combination lists the first one, not itself.
    ASSERT_TRUE(Choose(0, kCodeEvent1, OptionOf(0)));
    // Both operands must be set before the next add, which would otherwise be refused with C933.
    // The second combination then has four options: "Please Select", two events and the first
    // combination at position 3.
    ASSERT_TRUE(Choose(0, kCodeEvent2, OptionOf(1)));
    Wnd().OnAddCombination();
    ui::CPropertyGridItem* e1b = Item(1, kCodeEvent1);
    ASSERT_EQ(e1b->GetConstraints()->GetCount(), 4);
    EXPECT_EQ(e1b->GetConstraints()->GetAt(3), CombOption(0));
    EXPECT_TRUE(prompts.Texts().empty());
}

TEST_F(EventCombPaneTest, OperandsFormulaAndNotClearsTheSecondOperand)
{
    SetUpPane("BC", 2);
    AddComplete();
    const QVX_EventComb* c = p0->GetCombination(0);
    // An operand holds both a pointer to the event and its position; the two have to agree, so the
    // tests check them side by side.
    EXPECT_EQ(c->operands[0].event, p0->GetEvent(0));
    EXPECT_EQ(c->operands[1].kind, QVX_EventRefSource);
    EXPECT_EQ(c->operands[1].index, 1);
    EXPECT_EQ(Item(0, kCodeFormula)->GetValue(), "(" + p0->GetEventLabel(0) + " & " + p0->GetEventLabel(1) + ")");
    EXPECT_FALSE(Item(0, kCodeEvent1)->GetCustomValueTextColor().has_value());

    ASSERT_TRUE(Choose(0, kCodeOperation, "NOT"));
    EXPECT_EQ(c->operation, QVX_CombNot);
    // Choosing NOT clears the second operand and does not merely hide its row. That is why going
    // back to AND shows "Please Select" and an undefined formula instead of the old event.
    EXPECT_EQ(c->operands[1].event, nullptr);
    EXPECT_EQ(c->operands[1].index, -1);
    EXPECT_TRUE(Item(0, kCodeEvent2)->IsHidden());
    // The space before the exclamation mark belongs to the expected text.
    EXPECT_EQ(Item(0, kCodeFormula)->GetValue(), " !(" + p0->GetEventLabel(0) + ")");

    ASSERT_TRUE(Choose(0, kCodeOperation, "AND"));
    EXPECT_FALSE(Item(0, kCodeEvent2)->IsHidden());
    EXPECT_EQ(Item(0, kCodeEvent2)->GetValue(), "Please Select");
    EXPECT_EQ(Item(0, kCodeFormula)->GetValue(), "Not Defined");
}

TEST_F(EventCombPaneTest, OperandRefusals_used_incomplete_and_loop)
{
    SetUpPane("BC", 2);
    AddComplete();
    Wnd().OnAddCombination();
    // Combination 2 takes combination 1: combination 1 cannot lose an operand any more.
    ASSERT_TRUE(Choose(1, kCodeEvent1, CombOption(0)));
    ASSERT_TRUE(Choose(1, kCodeEvent2, OptionOf(0)));
    // The choice is taken by the grid and then refused by the pane, so the message appears,
    // operand 1 keeps event index 1 and the row shows its old text again.
    ASSERT_TRUE(Choose(0, kCodeEvent2, "Please Select"));
    EXPECT_EQ(Texts().back(),
              "Cannot unselect \"Event 2\" item, since this combination event is used in other events. If the item is "
              "unselected, this combination event and other combinations where it is used will stop happening.");
    EXPECT_EQ(p0->GetCombination(0)->operands[1].index, 1);
    EXPECT_EQ(Item(0, kCodeEvent2)->GetValue(), OptionOf(1));

    // Combination 1 cannot take combination 2, which already depends on it.
    ASSERT_TRUE(Choose(0, kCodeEvent1, CombOption(1)));
    // Position 1 already uses position 0, so letting position 0 use position 1 would make each
    // depend on the other. The text names EC1.1, the combination being edited.
    EXPECT_NE(Texts().back().find("cannot be used in combination event EC1.1"), std::string::npos);
    EXPECT_EQ(p0->GetCombination(0)->operands[0].kind, QVX_EventRefSource);
    EXPECT_EQ(Item(0, kCodeEvent1)->GetValue(), OptionOf(0));

    // A NOT combination without its first event cannot be an operand (either item).
    p0->AddEventCombination();
    // These two are added straight to the model, because the add command refuses while the last
    // combination is incomplete. BuildGrid is then needed to give positions 2 and 3 their rows.
    p0->SetCombinationOperation(2, QVX_CombNot);
    p0->AddEventCombination();
    Wnd().BuildGrid();
    // The flag is true for both rows here; in the global pane the two rows need different values.
    const std::string expected = IncompleteOperandMessage(*p0->GetCombination(2), true);
    for (int code : {kCodeEvent1, kCodeEvent2}) {
        ASSERT_TRUE(Choose(3, code, CombOption(2)));
        EXPECT_EQ(Texts().back(), expected);
    }
    EXPECT_EQ(p0->GetCombination(3)->operands[0].kind, QVX_EventRefNone);
}

TEST_F(EventCombPaneTest, StatisticsRowsFollowAddEditAndDelete)
{
    SetUpPane("BC", 2);
    // Set before the add, since the pane reports to the statistics view just while that view is
    // open.
    host.statOpen = true;
    AddComplete();
    using R = RecordingHost::Record;
    using U = CombStatUpdate;
    auto op = [](U u) { return static_cast<int>(u); };
    ASSERT_FALSE(host.stats.empty());
    // Only the first call is checked, because the operand choices in AddComplete may report more
    // after it.
    EXPECT_EQ(host.stats.front(), (R{op(U::AddRow), 0, 0, QVX_EventRefSourceComb}));
    host.stats.clear();
    ASSERT_TRUE(Choose(0, kCodeOperation, "OR"));
    // One change of the operation gives exactly two calls, in this order: the cells are refreshed,
    // then the event is reset.
    EXPECT_EQ(host.stats, (std::vector<R>{{op(U::RefreshTargetCells), 0, 0, 3}, {op(U::ResetEvent), 0, 0, 3}}));
    host.stats.clear();
    // The delete command works on the selected combination, so a row of it has to be selected
    // first.
    Item(0, kCodeCategory)->Select();
    Wnd().OnDeleteCombination();
    EXPECT_EQ(host.stats, (std::vector<R>{{op(U::RemoveRow), 0, 0, 3}}));
    // Closed view: no calls.
    host.statOpen = false;
    host.stats.clear();
    Wnd().OnAddCombination();
    EXPECT_TRUE(host.stats.empty());
}

TEST_F(EventCombPaneTest, AddRefusalsInOrder)
{
    SetUpPane("BC", 2);
    // The source has events, so the missing tracking mode is the reason left for refusing the
    // first add.
    SetMode(0);
    Wnd().OnAddCombination();
    EXPECT_EQ(Texts().back(), "C931 Can not add event combination since tracking mode is not selected.");
    SetMode(2);
    Wnd().OnAddCombination();
    EXPECT_EQ(p0->GetCombinationCount(), 1);
    // The last combination lacks its events; a NOT with only its second event is incomplete too.
    Wnd().OnAddCombination();
    EXPECT_EQ(Texts().back(),
              "C933 Can not add new event combination since not all events for the last combination are defined.");
    ASSERT_TRUE(Choose(0, kCodeOperation, "NOT"));
    // Writes event, index, source and kind directly into the second operand. The grid cannot
    // produce this state, as NOT hides that row, yet the add must still see that the first operand
    // is missing.
    p0->GetCombination(0)->operands[1] = {p0->GetEvent(1), 1, 0, QVX_EventRefSource};
    Wnd().OnAddCombination();
    EXPECT_EQ(p0->GetCombinationCount(), 1);
    // With its first event set, a NOT combination counts as complete, so the next add succeeds and
    // the count goes from 1 to 2.
    ASSERT_TRUE(Choose(0, kCodeEvent1, OptionOf(0)));
    Wnd().OnAddCombination();
    EXPECT_EQ(p0->GetCombinationCount(), 2);
    // 100 is the most; the limit is told before the completeness test.
    while (p0->GetCombinationCount() < kMaxCombinations)
        p0->AddEventCombination();
    Wnd().OnAddCombination();
    // The combinations added by the loop have no operands, so C933 would fit as well. Getting C804
    // proves which test comes first.
    EXPECT_EQ(Texts().back(), "C804 The number of event combinations can not exceed 100.");
    EXPECT_EQ(p0->GetCombinationCount(), kMaxCombinations);
}

TEST_F(EventCombPaneTest, AddWithoutSingleEventsIsRefused)
{
    // The tracking mode is set but there are no events, so the refusal comes from the second test,
    // C932.
    SetUpPane("BC", 0);
    Wnd().OnAddCombination();
    EXPECT_EQ(Texts().back(), "C932 Can not add event combination since no single events are defined.");
    EXPECT_EQ(p0->GetCombinationCount(), 0);
}

TEST_F(EventCombPaneTest, DeleteRenumbersLaterReferencesAndRefusesUsedOnes)
{
    SetUpPane("BC", 2);
    for (int i = 0; i < 3; ++i)
        AddComplete();
    Wnd().OnAddCombination();
    ASSERT_TRUE(Choose(3, kCodeEvent1, CombOption(2)));
    ASSERT_TRUE(Choose(3, kCodeEvent2, OptionOf(1)));
    // Kept as a pointer so that the test can later tell this very object from another one that
    // took its position.
    QVX_EventComb* third = p0->GetCombination(2);

    // Combination 3 is used by combination 4: refused with its position.
    Item(2, kCodeName)->Select();
    // Selecting the name row is enough; the selection is worked out from whichever row of the
    // combination is chosen.
    EXPECT_EQ(Wnd().GetSelectedCombination(), 2);
    Wnd().OnDeleteCombination();
    // The message counts from one: the user at position 3 is called #4.
    EXPECT_EQ(Texts().back(),
              "Cannot delete selected combination event, since it is included into the Combination Event #4 of each "
              "video source.");
    EXPECT_EQ(p0->GetCombinationCount(), 4);

    // Deleting combination 2: combination 4 (now 3) refers to the former 3, now 2, still defined.
    Item(1, kCodeCategory)->Select();
    Wnd().OnDeleteCombination();
    ASSERT_EQ(p0->GetCombinationCount(), 3);
    EXPECT_EQ(Wnd().GetSelectedCombination(), -1);
    const QVX_EventComb* last = p0->GetCombination(2);
    // Positions 0, 1, 2, 3 lose 1, so old 2 becomes 1 and old 3 becomes 2. The operand index drops
    // from 2 to 1 while its pointer stays the same; if just one of them changed, the reference
    // would name two different combinations.
    EXPECT_EQ(last->operands[0].index, 1);
    EXPECT_EQ(last->operands[0].event, third);
    // The grid follows: three categories, ids renumbered, the option shows the same combination.
    EXPECT_EQ(Wnd().GetGrid().GetCategoryCount(), 3);
    EXPECT_EQ(Item(3, kCodeCategory), nullptr);
    EXPECT_EQ(Item(2, kCodeEvent1)->GetValue(), ChoiceText(third->name, third->label));
    EXPECT_EQ(Item(2, kCodeCategory)->GetCaption(), "Event Combination " + last->label);

    // The Delete key with nothing selected does nothing.
    Wnd().OnDeleteKey();
    // Nothing is selected because the deletion reset the selection to -1, so the key must leave
    // the three remaining combinations alone.
    EXPECT_EQ(p0->GetCombinationCount(), 3);
}

TEST_F(EventCombPaneTest, NameRefusalsAndLengthLimit)
{
    SetUpPane("BC", 2);
    p0->AddEventCombination();
    p0->AddEventCombination();
    Wnd().BuildGrid();
    const std::string first = p0->GetCombination(0)->name;
    ui::CPropertyGrid& grid = Wnd().GetGrid();
    ASSERT_TRUE(grid.TypeText(Item(1, kCodeName), first));
    EXPECT_EQ(Texts().back(), "Event combination name must be unique.");
    // TypeText returns true even when the name is refused, so the model has to be checked
    // separately.
    EXPECT_NE(p0->GetCombination(1)->name, first);
    ASSERT_TRUE(grid.TypeText(Item(1, kCodeName), ""));
    EXPECT_EQ(Texts().back(), "Event combination name can not be blank.");
    EXPECT_EQ(Item(1, kCodeName)->GetValue(), p0->GetCombination(1)->name);
    ASSERT_TRUE(grid.TypeText(Item(1, kCodeName), "Rearing (both)"));
    EXPECT_EQ(p0->GetCombination(1)->name, "Rearing (both)");
    // A name with parentheses is still chosen by its option.
    p0->SetCombinationOperand(1, 0, QVX_EventRefSource, 0, 0);
    // Position 1 gets both its events in the model first, since an incomplete combination would be
    // refused as an operand.
    p0->SetCombinationOperand(1, 1, QVX_EventRefSource, 0, 1);
    // Taken before the choice; an unchanged count afterwards shows that no refusal was displayed.
    const std::size_t shown = Texts().size();
    // The option is the name followed by the label in parentheses. With parentheses in the name
    // too, cutting the text at the first one would give the wrong name and label.
    ASSERT_TRUE(Choose(0, kCodeEvent1, "Rearing (both) (EC1.2)"));
    EXPECT_EQ(p0->GetCombination(0)->operands[0].kind, QVX_EventRefSourceComb);
    EXPECT_EQ(p0->GetCombination(0)->operands[0].index, 1);
    EXPECT_EQ(Texts().size(), shown);
    // A typed name keeps 50 characters.
    ASSERT_TRUE(grid.TypeText(Item(1, kCodeName), std::string(51, 'n')));
    EXPECT_EQ(p0->GetCombination(1)->name, std::string(50, 'n'));
}

TEST_F(EventCombPaneTest, OutputLineSignalTypeAndTheBox)
{
    // The box is set before the pane is created, so that the output list is filled from it when
    // the rows are built.
    OpenTrigBox box;
    SetCombTrigBox(&box);
    SetUpPane("BC", 2);
    Wnd().OnAddCombination();
    ui::CPropertyGridItem* output = Item(0, kCodeOutput);
    // "Please Select" and twelve lines. Position 12 holds "Out 5" while position 1 holds "Out 6",
    // so the list does not follow the index order.
    ASSERT_EQ(output->GetConstraints()->GetCount(), 13);
    EXPECT_EQ(output->GetConstraints()->GetAt(1), "Out 6");  // channel 0 is table index 6
    EXPECT_EQ(output->GetConstraints()->GetAt(12), "Out 5");
    ASSERT_TRUE(Choose(0, kCodeOutput, "Out 6"));
    const QVX_EventComb* c = p0->GetCombination(0);
    // The combination stores the table index 6, not the list position 1 that was chosen.
    EXPECT_EQ(c->outputLine, 6);
    EXPECT_FALSE(Item(0, kCodeSignalType)->IsHidden());
    EXPECT_FALSE(Item(0, kCodePulseDuration)->IsHidden());
    EXPECT_FALSE(output->GetCustomValueTextColor().has_value());

    ASSERT_TRUE(Choose(0, kCodeSignalType, "Level"));
    EXPECT_EQ(c->signalType, 1);
    EXPECT_TRUE(Item(0, kCodePulseDuration)->IsHidden());
    // The 1 is the level flag that OpenTrigBox returns, so the description follows the box.
    EXPECT_EQ(Item(0, kCodeSignalType)->GetDescription(), LevelSignalDescription("EC1.1", 1));
    ASSERT_TRUE(Choose(0, kCodeSignalType, "Pulse"));
    // Earlier edits switched the line off too; clearing the list leaves just what the change of
    // duration does. The signal is back on Pulse by then, because Level hides the duration row.
    box.offs.clear();
    ASSERT_TRUE(Choose(0, kCodePulseDuration, "0.5"));
    EXPECT_DOUBLE_EQ(c->pulseDuration, 0.5);
    // Every edit of the operation or output rows restarts the combination with its line off.
    EXPECT_EQ(box.offs, std::vector<int>{6});

    // A line an event drives already is refused with the list's warning.
    ASSERT_TRUE(p0->SetEventBitNumber(0, 7));
    ASSERT_TRUE(Choose(0, kCodeOutput, "Out 7"));
    EXPECT_NE(Texts().back().find("cannot be used, since it is already in use by Event"), std::string::npos);
    EXPECT_EQ(c->outputLine, 6);
    EXPECT_EQ(output->GetValue(), "Out 6");

    // "Please Select" frees the line and hides the signal rows; the value turns red.
    ASSERT_TRUE(Choose(0, kCodeOutput, "Please Select"));
    EXPECT_EQ(c->outputLine, -1);
    EXPECT_TRUE(Item(0, kCodeSignalType)->IsHidden());
    EXPECT_EQ(output->GetCustomValueTextColor(), std::optional<COLORREF>(255));

    // A stored duration no option holds is shown as it is.
    p0->SetCombinationPulseDuration(0, 0.3);
    // The line was freed just above, so it is set again; without a line the duration row would be
    // hidden.
    p0->SetCombinationBitNumber(0, 6);
    Wnd().BuildGrid();
    EXPECT_EQ(Item(0, kCodePulseDuration)->GetValue(), "0.3");
    ASSERT_FALSE(box.times.empty());
    EXPECT_EQ(box.times.back(), (std::pair<int, double>(6, 0.3)));
}

namespace {

// Tests the pane for combinations that belong to no single source. They live in GlobalEventLists
// and outlast the pane, so the base destructor deletes them; the single events they use come from
// the source in slot 0.
class GlobalCombPaneTest : public DefPaneFixture {
protected:
    void SetUp() override
    {
        UseEdition("BC");
        SetMode(2);
        p0 = MakeSource(0, 2);
        pane = std::make_unique<CEventCombPropPane>();
        pane->CreateClient(&parent);
    }
    CEventCombPropWnd& Wnd() { return pane->GetWnd(); }
    ui::CPropertyGridItem* Item(int i, int code) { return Wnd().FindCombItem(i, code); }
    bool Choose(int i, int code, const std::string& text) { return Wnd().GetGrid().ChooseConstraint(Item(i, code), text); }
    std::string Global(int i) const
    {
        const QVX_EventComb* c = GlobalEventLists().GetGlobalComb(i);
        return ChoiceText(c->name, c->label);
    }
    std::string EventOption(int e) const { return ChoiceText(p0->GetEventName(e), p0->GetEventLabel(e)); }
    void AddComplete()
    {
        Wnd().OnAddCombination();
        // The count is read from the global lists, not from p0, whose own combinations are
        // numbered separately.
        const int i = GlobalEventLists().GetGlobalCombCount() - 1;
        ASSERT_TRUE(Choose(i, kCodeEvent1, EventOption(0)));
        ASSERT_TRUE(Choose(i, kCodeEvent2, EventOption(1)));
    }
    QVX_SourceProcessor* p0 = nullptr;
    std::unique_ptr<CEventCombPropPane> pane;
};

} // namespace

TEST_F(GlobalCombPaneTest, FirstItemMessageHasNoFullStopSecondHasOne)
{
    EXPECT_EQ(pane->GetTitle(), "Global Combo");
    EXPECT_TRUE(IsEventCombPaneOpen());
    Wnd().OnAddCombination();
    ASSERT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    // A global label has no source part, unlike "EC1.1" in the pane of a source.
    EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->label, "EC1");
    Wnd().GetGrid().ClearSelection();
    // The first global combination is incomplete: C933 for the next one.
    Wnd().OnAddCombination();
    EXPECT_EQ(Texts().back(),
              "C933 Can not add new event combination since not all events for the last combination are defined.");
    // Goes past the command, which has just refused, and so gives the grid a second combination to
    // edit.
    GlobalEventLists().AddGlobalEventComb();
    Wnd().BuildGrid();
    const QVX_EventComb& first = *GlobalEventLists().GetGlobalComb(0);
    ASSERT_TRUE(Choose(1, kCodeEvent1, Global(0)));
    // Both rows refuse the same incomplete combination, but the flag passed for the message
    // differs: false for the first event and true for the second. The flag decides whether the
    // text ends with a full stop.
    EXPECT_EQ(Texts().back(), IncompleteOperandMessage(first, false));
    ASSERT_TRUE(Choose(1, kCodeEvent2, Global(0)));
    EXPECT_EQ(Texts().back(), IncompleteOperandMessage(first, true));
    EXPECT_EQ(Texts().back().back(), '.');
    // The list offers the source's events and the other global combination.
    EXPECT_EQ(Item(1, kCodeEvent1)->GetConstraints()->GetCount(), 4);
}

TEST_F(GlobalCombPaneTest, SessionsViewedAsRecordedShowStoredReferences)
{
    AddComplete();
    // A reference to an event that this source does not hold now (a recorded session's).
    QVX_EventComb* c = GlobalEventLists().GetGlobalComb(0);
    // The source holds events 0 and 1, so index 4 has no event and the pointer is null. When
    // sessions are viewed as recorded, the text comes from the stored index, so the row is not
    // shown as unselected or in red.
    c->operands[1] = {nullptr, 4, 0, QVX_EventRefSource};
    TheVideoConfig().configuration = VideoConfiguration::Files;
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
    Wnd().BuildGrid();
    const std::string shortLabel = p0->FormatEventShortName(4);
    EXPECT_EQ(Item(0, kCodeEvent2)->GetValue(), shortLabel);
    EXPECT_FALSE(Item(0, kCodeEvent2)->GetCustomValueTextColor().has_value());
    // In this view the formula is made of short names and has no outer parentheses, unlike the
    // formula of a source combination.
    EXPECT_EQ(Item(0, kCodeFormula)->GetValue(), p0->FormatEventShortName(0) + " & " + shortLabel);
    // Put back here because the fixture's destructor restores the video configuration but not the
    // session mode.
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kAnalyze);
}

TEST_F(GlobalCombPaneTest, DeletingTheFirstOfThreeRenumbersOnce)
{
    AddComplete();
    AddComplete();
    AddComplete();
    ASSERT_TRUE(Choose(2, kCodeEvent1, Global(1)));
    QVX_EventComb* second = GlobalEventLists().GetGlobalComb(1);
    // The second one is used by the third: refused.
    Item(1, kCodeCategory)->Select();
    Wnd().OnDeleteCombination();
    EXPECT_EQ(Texts().back(),
              "Cannot delete selected combination event, since it is included into the Combination Event #3 of each "
              "video source.");
    Item(0, kCodeCategory)->Select();
    Wnd().OnDeleteCombination();
    ASSERT_EQ(GlobalEventLists().GetGlobalCombCount(), 2);
    const QVX_EventComb* last = GlobalEventLists().GetGlobalComb(1);
    // The reference moves down by exactly one, from 1 to 0. Renumbering twice would give -1 and
    // lose the operand, while the pointer must still name the former second combination.
    EXPECT_EQ(last->operands[0].index, 0);
    EXPECT_EQ(last->operands[0].event, second);
    EXPECT_EQ(Item(1, kCodeEvent1)->GetValue(), ChoiceText(second->name, second->label));
    EXPECT_EQ(Wnd().GetSelectedCombination(), -1);
}

TEST_F(GlobalCombPaneTest, SourceCombinationDeleteClearsGlobalReferences)
{
    // Open beside the global pane, so that deleting in one can be seen to update the references
    // and rows of the other.
    CEventCombLitePropPane lite(1020);
    lite.CreateClient(&parent);
    p0->AddEventCombination();
    p0->AddEventCombination();
    p0->SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0);
    p0->SetCombinationOperand(0, 1, QVX_EventRefSource, 0, 1);
    p0->SetCombinationOperand(1, 0, QVX_EventRefSource, 0, 0);
    p0->SetCombinationOperand(1, 1, QVX_EventRefSource, 0, 1);
    // The combinations were written straight to the model, so both grids are rebuilt; the global
    // lists must offer them before one can be chosen below.
    Wnd().BuildGrid();
    lite.GetWnd().BuildGrid();
    AddComplete();
    const std::string option = ChoiceText(p0->GetCombination(1)->name, p0->GetCombination(1)->label);
    ASSERT_TRUE(Choose(0, kCodeEvent1, option));
    // The source's first combination goes: the global reference to the second moves down.
    lite.GetWnd().FindCombItem(0, kCodeCategory)->Select();
    lite.GetWnd().OnDeleteCombination();
    const QVX_EventComb* g = GlobalEventLists().GetGlobalComb(0);
    // The reference goes from 1 to 0 and points to the combination now at position 0. The text of
    // the row is the same as before, so moving a combination does not change its label.
    EXPECT_EQ(g->operands[0].index, 0);
    EXPECT_EQ(g->operands[0].event, p0->GetCombination(0));
    EXPECT_EQ(Item(0, kCodeEvent1)->GetValue(), option);
    // The one it refers to cannot go.
    lite.GetWnd().FindCombItem(0, kCodeCategory)->Select();
    lite.GetWnd().OnDeleteCombination();
    // Use by a global combination has its own wording and its own numbering, starting at #1.
    EXPECT_EQ(Texts().back(),
              "Cannot delete selected combination event, since it is included into the Global Combination Event #1.");
    EXPECT_EQ(p0->GetCombinationCount(), 1);
}

namespace {

// The experiment-workflow edition: overlay records, and two behaviour sources kept parallel.
class MirroredCombTest : public DefPaneFixture {
protected:
    void SetUp() override
    {
        UseEdition("BCI");
        environment.experiment = true;
        SetMode(2);
        p0 = MakeSource(0, 2);
        p1 = MakeSource(1, 2);
        // Pane 1020 belongs to slot 0 and pane 1021 to slot 1. Both are created, so a test can
        // check the grid of the second source as well as its model.
        pane0 = std::make_unique<CEventCombLitePropPane>(1020);
        pane1 = std::make_unique<CEventCombLitePropPane>(1021);
        pane0->CreateClient(&parent);
        pane1->CreateClient(&parent);
    }
    QVX_SourceProcessor* p0 = nullptr;
    QVX_SourceProcessor* p1 = nullptr;
    std::unique_ptr<CEventCombLitePropPane> pane0, pane1;
};

} // namespace

TEST_F(MirroredCombTest, AddOperandPulseAndDeleteFollowInTheOtherSource)
{
    CEventCombLitePropWnd& w0 = pane0->GetWnd();
    w0.OnAddCombination();
    ASSERT_EQ(p1->GetCombinationCount(), 1);
    EXPECT_NE(pane1->GetWnd().FindCombItem(0, kCodeCategory), nullptr);
    using R = RecordingHost::Record;
    // One record for each source: the second number is 0 and then 1, and the rest is equal.
    EXPECT_EQ(host.records, (std::vector<R>{{10100, 0, 0, -1}, {10100, 1, 0, -1}}));
    // The refreshing flag is shared by the whole program, so it has to be down again once the
    // other pane has been updated.
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());

    host.records.clear();
    ui::CPropertyGrid& grid = w0.GetGrid();
    ASSERT_TRUE(grid.ChooseConstraint(w0.FindCombItem(0, kCodeEvent1), ChoiceText(p0->GetEventName(1), p0->GetEventLabel(1))));
    const QVX_EventComb* twin = p1->GetCombination(0);
    // The copy must refer to event 1 of its own source, with source number 1. Copying the operand
    // unchanged would tie it to an event of source 0.
    EXPECT_EQ(twin->operands[0].event, p1->GetEvent(1));
    EXPECT_EQ(twin->operands[0].source, 1);
    EXPECT_EQ(host.records, (std::vector<R>{{10100, 0, 0, -1}, {10100, 1, 0, -1}}));

    OpenTrigBox box;
    SetCombTrigBox(&box);
    // The line is set in the model and the grid is rebuilt, since the duration row is hidden until
    // the combination has an output line.
    p0->SetCombinationBitNumber(0, 3);
    w0.BuildGrid();
    ASSERT_TRUE(grid.ChooseConstraint(w0.FindCombItem(0, kCodePulseDuration), "2.0"));
    EXPECT_DOUBLE_EQ(twin->pulseDuration, 2.0);

    ASSERT_TRUE(grid.ChooseConstraint(w0.FindCombItem(0, kCodeOperation), "XOR"));
    EXPECT_EQ(twin->operation, QVX_CombXor);

    w0.FindCombItem(0, kCodeCategory)->Select();
    w0.OnDeleteCombination();
    EXPECT_EQ(p0->GetCombinationCount(), 0);
    EXPECT_EQ(p1->GetCombinationCount(), 0);
    EXPECT_EQ(pane1->GetWnd().GetGrid().GetCategoryCount(), 0);
    // The count runs over the whole test, so the add and the edits saved nothing and the deletion
    // saved once for both sources.
    EXPECT_EQ(host.saves, 1);
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());
}

TEST_F(EventCombPaneTest, ColourSwatchAndTick)
{
    SetUpPane("BC", 2);
    Wnd().OnAddCombination();
    // The cast is null if the row is of another type, and the following check stops the test
    // before the pointer is used.
    auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(Item(0, kCodeColor));
    ASSERT_NE(color, nullptr);
    // A click on the swatch asks the colour dialog; Cancel keeps the colour.
    prompts.AnswerColor(RGB(10, 20, 30));
    // Marks the next value change as a click on the swatch, so that OnValueChanged opens the
    // colour dialog although the value itself is unchanged.
    color->SetColorClicked(true);
    color->OnValueChanged(color->GetValue());
    EXPECT_EQ(p0->GetCombination(0)->color, RGB(10, 20, 30));
    EXPECT_EQ(color->GetRed(), 10);
    // One colour was scripted and has been used, so this second dialog ends as a cancel and the
    // old colour must stay.
    color->SetColorClicked(true);
    color->OnValueChanged(color->GetValue());
    EXPECT_EQ(p0->GetCombination(0)->color, RGB(10, 20, 30));
    // The tick switches the animation colour off.
    color->SetCheck(false);
    EXPECT_EQ(p0->GetCombination(0)->animated, 0);
    color->SetCheck(true);
    EXPECT_EQ(p0->GetCombination(0)->animated, 1);
}

TEST_F(EventCombPaneTest, CommandStatesAndTheDeleteKey)
{
    SetUpPane("BC", 2);
    // This answers just the controller. The command still starts disabled, because it looks at the
    // experiment list, which is empty until an experiment is added and made current below.
    environment.experiment = true;
    // The per-source commands need a current experiment in every edition.
    auto state = [&](UINT id) {
        // The enabled field is optional: an empty value would mean that no handler answered.
        // Comparing with a filled optional tells that case from a command that was disabled.
        ui::CCmdUI cmd(id);
        Wnd().OnCmdMsg(id, ui::CmdCode::Update, &cmd);
        return cmd.enabled;
    };
    EXPECT_EQ(state(ID_ADD_EVENT_COMB_LITE), std::optional<bool>(false));
    MainExperimentList().m_experiments.push_back(std::make_unique<QVX_Experiment>());
    MainExperimentList().SetCurrentExperimentIndex(0);
    EXPECT_EQ(state(ID_ADD_EVENT_COMB_LITE), std::optional<bool>(true));
    EXPECT_EQ(state(ID_DELETE_EVENT_COMB_LITE), std::optional<bool>(false));
    // The toolbar's command reaches the window through the pane.
    pane->ExecuteCommand(ID_ADD_EVENT_COMB_LITE);
    EXPECT_EQ(p0->GetCombinationCount(), 1);
    // Delete is available right after the add, with no row selected by the test in between.
    EXPECT_EQ(state(ID_DELETE_EVENT_COMB_LITE), std::optional<bool>(true));

    // The Delete key deletes the selected one, but not while the system is armed.
    Item(0, kCodeName)->Select();
    // While armed, both ways are closed: the key does nothing and the command is disabled.
    // Disarming is enough to make the same key work on the same selection.
    GetTrackModeController()->SetArmed(true);
    Wnd().OnDeleteKey();
    EXPECT_EQ(p0->GetCombinationCount(), 1);
    EXPECT_EQ(state(ID_DELETE_EVENT_COMB_LITE), std::optional<bool>(false));
    GetTrackModeController()->SetArmed(false);
    Wnd().OnDeleteKey();
    EXPECT_EQ(p0->GetCombinationCount(), 0);
    // The experiment list is global and the fixture's destructor does not empty it, so the test
    // does.
    MainExperimentList().Clear();
}

TEST_F(EventCombPaneTest, PhotometryRowsAreTintedAndWriteTheirRecords)
{
    SetUpPane("BCL", 2);
    environment.experiment = true;
    EXPECT_EQ(pane->GetTitle(), "Behav Combo");
    Wnd().OnAddCombination();
    ui::CPropertyGridItem* name = Item(0, kCodeName);
    ASSERT_NE(name, nullptr);
    // The value and caption cells have different tints, and the category row has none.
    EXPECT_EQ(name->GetCustomValueBackColor(), std::optional<COLORREF>(RGB(255, 233, 210)));
    EXPECT_EQ(name->GetCustomCaptionBackColor(), std::optional<COLORREF>(RGB(255, 201, 147)));
    EXPECT_FALSE(Item(0, kCodeCategory)->GetCustomValueBackColor().has_value());
    EXPECT_EQ(Item(0, kCodeEvent1)->GetCustomValueTextColor(), std::optional<COLORREF>(255));
    using R = RecordingHost::Record;
    // With one source there is one record; the mirrored test gets two for the same command.
    EXPECT_EQ(host.records, (std::vector<R>{{10100, 0, 0, -1}}));
    ASSERT_TRUE(Choose(0, kCodeEvent1, OptionOf(0)));
    // In this edition a chosen operand turns explicitly black, where the "BC" edition leaves the
    // colour unset.
    EXPECT_EQ(Item(0, kCodeEvent1)->GetCustomValueTextColor(), std::optional<COLORREF>(RGB(0, 0, 0)));
    EXPECT_EQ(host.records.back(), (R{10100, 0, 0, -1}));
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());
}
