// The event statistics view through its grid: the rows per event kind and their order, removal
// and renumbering, the live cells, colouring only for animated events, the resets, the grid's
// notices and the pane's global pointer.
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/tracked_animal.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// COLORREF keeps red in the low byte, so this is 0x000000FF. Tests give it to events and then look
// for it in the cells, which makes a red cell proof that the view painted that event's colour.
constexpr COLORREF kRed = RGB(255, 0, 0);

// A trigger box whose outputs are named "DO<line>" and whose output states the test sets.
class FakeBox : public EventStatTrigBox {
public:
    // The box is open unless a test clears the flag, so the Signal column shows output names by
    // default.
    bool IsOpen() const override { return open; }
    std::string GetDigitalOutputShortName(int line) const override { return "DO" + std::to_string(line); }
    // The range check comes before the index, so line -1 or 12 reads as off and the twelve-element
    // array is not read outside its bounds.
    bool GetDigitalOutputState(int line) const override { return line >= 0 && line < 12 && on[line]; }
    bool open = true;
    bool on[12] = {};
};

// Shared setup for the view tests. It changes process-wide state (edition, video configuration,
// trigger box, sources, global combinations) and puts it back afterwards, so tests do not depend
// on their order. The usual course of a test is to make sources, open the view, change the model,
// call the view, then read the grid's texts and colours.
class EventStatViewTest : public ::testing::Test {
protected:
    EventStatViewTest()
    {
        SetSourceEdition(CVantorEdition::Parse("BCH").value());
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        // Registers the address of a fixture member, so the destructor has to unregister it before
        // the box goes away.
        SetEventStatTrigBox(&box);
        parent.resize(900, 400);
        parent.show();
    }
    // The order matters. Closing the pane also clears the open flag on the processors, so it goes
    // first, while the sources and global combinations still exist. The configuration comes back
    // last, as a whole, including the camera flags set by MakeSource.
    ~EventStatViewTest() override
    {
        pane.reset();
        GlobalEventLists().DeleteAllGlobalEventCombs();
        DestroyAllSources();
        SetEventStatTrigBox(nullptr);
        SetSourceEdition(CVantorEdition::BuiltIn());
        TheVideoConfig() = saved_;
    }

    // A camera source in `slot` (whole-body tracking: its objects always count as found) with
    // `events` single events and `combs` combinations.
    QVX_SourceProcessor* MakeSource(int slot, int events, int combs = 0)
    {
        // Adds to the model alone. Events made before OpenView get their rows when the view opens;
        // events added later need an explicit AddEventRow or AddEventRows call.
        QVX_Source* s = CreateSource(slot);
        QVX_SourceProcessor* p = s->CreateProcessor(nullptr, nullptr, 64, 48, slot);
        p->SetTrackingMode(1);
        for (int i = 0; i < events; ++i)
            p->AddEvent();
        for (int i = 0; i < combs; ++i)
            p->AddEventCombination();
        // The view's source count comes from these flags, so a source whose camera is off would
        // not be counted. The tests fill the slots from 0 upwards without gaps.
        TheVideoConfig().cameraOn[static_cast<std::size_t>(slot)] = true;
        return p;
    }

    // Opens the pane in two steps: create the frame inside the parent, then attach the client
    // window as the view. The returned reference comes from the global pointer and is valid until
    // the pane is reset.
    CEventStatView& OpenView()
    {
        pane = std::make_unique<CEventStatPane>();
        EXPECT_NE(pane->CreateViewFrame(&parent), nullptr);
        pane->AttachView(pane->GetClientWnd());
        EXPECT_TRUE(IsEventStatPaneOpen());
        return *EventStatViewPtr;
    }

    std::vector<EventTableInfoStruct> Table() const { return EventStatViewPtr->GetRowTable(); }
    // Arguments are column first, then row. Row -2 and row -1 are the two heading rows, and column
    // -1 is the row heading, so data cells start at (0, 0).
    std::string Text(int col, int row) const { return EventStatViewPtr->GetGrid().QuickGetText(col, row); }
    std::optional<COLORREF> Back(int col, int row) const { return EventStatViewPtr->GetGrid().GetCellBackColor(col, row); }
    // A cell without a background gives an empty optional, which compares unequal to every colour,
    // so such a cell counts as not coloured.
    bool Coloured(int col, int row, COLORREF c) const { return Back(col, row) == std::optional<COLORREF>(c); }

    // Members are built in this order and destroyed in reverse, so the user folders and the
    // application object are in place before the parent widget exists and outlive it.
    norv::test::ScopedUserFolders users_;
    ui::CWinApp app_{"EventStat Test"};
    FakeBox box;
    QWidget parent;
    std::unique_ptr<CEventStatPane> pane;

private:
    // Default member initialisers run before the constructor's body, so this copy holds the
    // configuration as it was before the fixture switched it to cameras.
    VideoConfigState saved_ = TheVideoConfig();
};

using Row = EventTableInfoStruct;

} // namespace

TEST_F(EventStatViewTest, PaneGridHeadingsAndGlobalPointer)
{
    // A pane that was never opened already answers for its title, id and size; no view is needed
    // for these.
    CEventStatPane probe;
    EXPECT_EQ(probe.GetTitle(), "Event Statistics");
    EXPECT_EQ(probe.GetPaneId(), 913);
    EXPECT_EQ(probe.GetDefaultSize(), QSize(500, 200));

    QVX_SourceProcessor* p = MakeSource(0, 0);
    CEventStatView& view = OpenView();
    EXPECT_TRUE(p->IsEventStatViewOpen());
    UGEventStatGrid& g = view.GetGrid();
    EXPECT_EQ(g.GetNumberCols(), 11);
    EXPECT_EQ(g.GetNumberRows(), 0);
    EXPECT_EQ(g.GetWidget()->objectName(), "1234");
    EXPECT_EQ(g.QuickGetText(-1, -2), "No.");
    EXPECT_EQ(g.QuickGetText(0, -2), "Event Name");
    EXPECT_EQ(g.QuickGetText(6, -2), "Count");
    EXPECT_EQ(g.QuickGetText(7, -2), "Time, s");
    EXPECT_EQ(g.QuickGetText(8, -1), "Cumulative");
    EXPECT_EQ(g.GetHeadingColor(), RGB(182, 207, 242));
    // The track-length heading follows source 0's calibration.
    EXPECT_EQ(g.GetTrackLengthHeading(), "Track Length, pixel");

    // Destroys the view together with its grid, so the references view and g must not be used
    // below this line.
    pane.reset();
    EXPECT_EQ(EventStatViewPtr, nullptr);
    EXPECT_FALSE(IsEventStatPaneOpen());
    EXPECT_FALSE(p->IsEventStatViewOpen());
}

TEST_F(EventStatViewTest, NoSourcesNoRowsAndResetsChangeNothing)
{
    CEventStatView& view = OpenView();
    EXPECT_EQ(view.GetGrid().GetNumberRows(), 0);
    view.ResetCounters();
    // Names a row that does not exist: with an empty table the reset must do nothing, and
    // OnResultsReady reports false.
    view.ResetEvent(0, 0, 0);
    EXPECT_FALSE(view.OnResultsReady());
    EXPECT_EQ(view.GetGrid().GetNumberRows(), 0);
}

TEST_F(EventStatViewTest, RebuildOrdersRowsByKindAndSource)
{
    MakeSource(0, 2, 1);
    MakeSource(1, 1, 1);
    GlobalEventLists().AddGlobalEventComb();
    CEventStatView& view = OpenView();
    // Each entry is kind, source, index. Kind 0 is a single event, 3 a source's combination and 1
    // a global combination, which has source -1. The kinds appear in the order 0, 3, 1 and not by
    // number; within a kind the rows go by source, then by index. So source 1's single event is
    // row 2, ahead of source 0's combination in row 3.
    const std::vector<Row> expected = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {3, 0, 0}, {3, 1, 0}, {1, -1, 0}};
    EXPECT_EQ(Table(), expected);
    for (int r = 0; r < 6; ++r) {
        // No expected entry holds a 9, so an output that GetRowInfo failed to write would show up
        // in the comparison.
        int s = 9, i = 9, k = 9;
        view.GetRowInfo(r, s, i, k);
        // GetRowInfo gives source, index, kind, while a table entry starts with the kind, hence
        // the changed order here.
        EXPECT_EQ((Row{k, s, i}), expected[r]);
    }
    EXPECT_EQ(GetSourceProcessor(1)->GetEvent(0)->rowNumber, 2);
    EXPECT_EQ(GetSourceProcessor(1)->GetCombination(0)->rowNumber, 4);
    EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->rowNumber, 5);
    // Row heading, name and the combination texts.
    EXPECT_EQ(Text(-1, 0), GetSourceProcessor(0)->GetEvent(0)->GetLabel());
    EXPECT_EQ(Text(0, 2), GetSourceProcessor(1)->GetEvent(0)->GetName());
    // The text counts sources from one: slot 1 appears as "Src 2".
    EXPECT_EQ(Text(1, 4), "Src 2 Comb");
    EXPECT_EQ(Text(2, 4), "Mult");
    EXPECT_EQ(Text(3, 4), "AND");
    EXPECT_EQ(Text(1, 5), "Global Comb");
    EXPECT_EQ(Text(2, 0), "CG");
    EXPECT_EQ(Text(6, 0), "0");
    EXPECT_EQ(Text(7, 0), "0.000");
    // A negative row leaves the outputs alone.
    int s = 7, i = 7, k = 7;
    view.GetRowInfo(-1, s, i, k);
    EXPECT_EQ(s + i + k, 21);
}

TEST_F(EventStatViewTest, NewSourceCombinationLandsBeforeTheGlobalRows)
{
    MakeSource(0, 1, 1);
    MakeSource(1, 0, 1);
    QVX_SourceProcessor* p2 = MakeSource(2, 0, 0);
    GlobalEventLists().AddGlobalEventComb();
    CEventStatView& view = OpenView();
    // The model gets the combination first and the view its row second, because AddEventRow names
    // an event by source, index and kind that must already be in the list.
    p2->AddEventCombination();
    view.AddEventRow(2, 0, 3);
    const std::vector<Row> expected = {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 0}, {1, -1, 0}};
    EXPECT_EQ(Table(), expected);
    // Rows 0 to 2 hold the single event and the combinations of sources 0 and 1, so source 2's
    // combination takes row 3 and pushes the global one from 3 to 4.
    EXPECT_EQ(p2->GetCombination(0)->rowNumber, 3);
    EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->rowNumber, 4);
    // A second add of the same event keeps its one row.
    view.AddEventRow(2, 0, 3);
    EXPECT_EQ(Table(), expected);
    // A new single event of source 0 goes after source 0's singles; the rows behind move down.
    GetSourceProcessor(0)->AddEvent();
    view.AddEventRow(0, 1, 0);
    EXPECT_EQ(Table()[1], (Row{0, 0, 1}));
    EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->rowNumber, 5);
}

TEST_F(EventStatViewTest, RemovingTheMiddleEventRenumbersTheRowsBehind)
{
    QVX_SourceProcessor* p = MakeSource(0, 3, 1);
    CEventStatView& view = OpenView();
    // Kept as a pointer because the event's index is about to change from 2 to 1; the check below
    // shows that the list still holds the same object after the deletion.
    QVX_TrackEvent* third = p->GetEvent(2);
    const std::string thirdName = third->GetName();
    view.RemoveEventRow(0, 1, 0);  // while the event is still in its list
    p->DeleteEvent(1);
    const std::vector<Row> expected = {{0, 0, 0}, {0, 0, 1}, {3, 0, 0}};
    EXPECT_EQ(Table(), expected);
    EXPECT_EQ(p->GetEvent(1), third);
    // Before the removal the rows were 0, 1, 2 for the events and 3 for the combination. Taking
    // out row 1 moves the third event from 2 to 1 and the combination from 3 to 2.
    EXPECT_EQ(third->rowNumber, 1);
    EXPECT_EQ(p->GetCombination(0)->rowNumber, 2);
    EXPECT_EQ(Text(0, 1), thirdName);
    // An event without a row is left alone.
    view.RemoveEventRow(0, 5, 0);
    EXPECT_EQ(Table(), expected);
    view.RemoveAllRows();
    EXPECT_EQ(view.GetGrid().GetNumberRows(), 0);
    // The event itself survives RemoveAllRows; -1 marks an event that has no row.
    EXPECT_EQ(third->rowNumber, -1);
}

TEST_F(EventStatViewTest, LiveZoneValueCountsAndColourOnlyWhenAnimated)
{
    QVX_SourceProcessor* p = MakeSource(0, 2);
    QVX_TrackEvent* shown = p->GetEvent(0);
    QVX_TrackEvent* plain = p->GetEvent(1);
    // Both events get the same values and differ in the animated flag alone, so any difference
    // between rows 0 and 1 comes from that flag.
    for (QVX_TrackEvent* e : {shown, plain}) {
        e->SetTarget(QVX_EventZone);
        e->condition = QVX_CondPresentIn;
        e->color = kRed;
        e->active = 1;
        e->count = 2;
        e->lastDuration = 1.2345;
        e->cumDuration = 3.0;
        e->lastTrackLength = 10.0;
    }
    plain->animated = 0;
    CEventStatView& view = OpenView();
    EXPECT_TRUE(view.OnResultsReady());
    EXPECT_EQ(Text(4, 0), "Inside zone");
    EXPECT_EQ(Text(6, 0), "2");
    EXPECT_EQ(Text(7, 0), "1.235");
    EXPECT_EQ(Text(8, 0), "3.000");
    EXPECT_EQ(Text(9, 0), "10.000");
    EXPECT_TRUE(Coloured(3, 0, kRed));
    EXPECT_TRUE(shown->conditionMark);
    EXPECT_FALSE(Coloured(3, 1, kRed));
    EXPECT_FALSE(plain->conditionMark);
    // Without animation the texts are still kept up to date; just the colour and its mark are left
    // out.
    EXPECT_EQ(Text(6, 1), "2");

    // Not active any more: the Condition cell gets the row colour back.
    shown->active = 0;
    view.OnResultsReady();
    EXPECT_EQ(Text(4, 0), "Outside zone");
    // The cell is painted with the row colour, not left without a background, so the test compares
    // with GetRowColor. The mark on the event is cleared along with it.
    EXPECT_EQ(Back(3, 0), view.GetGrid().GetRowColor());
    EXPECT_FALSE(shown->conditionMark);

    // An object that is not detected shows "-" even while the event is active.
    p->SetTrackingMode(2);
    shown->activeLed = -1;
    shown->active = 1;
    view.OnResultsReady();
    EXPECT_EQ(Text(4, 0), "-");
}

TEST_F(EventStatViewTest, PulseSignalFollowsTheOutputLineOnlyWhenAnimated)
{
    QVX_SourceProcessor* p = MakeSource(0, 2);
    for (int i = 0; i < 2; ++i) {
        QVX_TrackEvent* e = p->GetEvent(i);
        e->SetTarget(QVX_EventSpeed);
        e->outputLine = i;
        e->signalType = 0;
        e->color = kRed;
    }
    p->GetEvent(1)->animated = 0;
    CEventStatView& view = OpenView();
    EXPECT_EQ(Text(5, 0), "DO0");
    box.on[0] = box.on[1] = true;
    view.OnResultsReady();
    EXPECT_TRUE(Coloured(5, 0, kRed));
    EXPECT_FALSE(Coloured(5, 1, kRed));
    box.on[0] = false;
    view.OnResultsReady();
    EXPECT_FALSE(Coloured(5, 0, kRed));
    EXPECT_FALSE(p->GetEvent(0)->signalMark);
}

TEST_F(EventStatViewTest, SignalShowsDashWithoutATriggerBox)
{
    QVX_SourceProcessor* p = MakeSource(0, 1);
    p->GetEvent(0)->outputLine = 3;
    // Has to precede OpenView, since the text is read straight after opening, with no further
    // update in between.
    box.open = false;
    OpenView();
    EXPECT_EQ(Text(5, 0), "-");
}

TEST_F(EventStatViewTest, ResetAllLeavesNoColourAndZeroCounts)
{
    QVX_SourceProcessor* p = MakeSource(0, 1, 1);
    QVX_EventComb* g = GlobalEventLists().AddGlobalEventComb();
    QVX_TrackEvent* e = p->GetEvent(0);
    QVX_EventComb* c = p->GetCombination(0);
    // The rows are 0 for the single event, 1 for the source's combination and 2 for the global
    // one. The shared fields live in the common base, so one loop can set up the three kinds.
    for (QVX_TrackEventBasic* x : std::vector<QVX_TrackEventBasic*>{e, c, g}) {
        x->color = kRed;
        x->active = 1;
        x->signalType = 1;  // a level signal colours the Signal cell with the condition
        x->count = 4;
        x->cumDuration = 2.5;
    }
    CEventStatView& view = OpenView();
    // Combination rows show "-" in the track-length columns until their first reset.
    EXPECT_EQ(Text(9, 1), "-");
    EXPECT_EQ(Text(10, 2), "-");
    view.OnResultsReady();
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(Coloured(3, r, kRed)) << r;
        EXPECT_TRUE(Coloured(5, r, kRed)) << r;
        EXPECT_EQ(Text(6, r), "4") << r;
    }
    EXPECT_EQ(Text(9, 1), "-");  // combinations write no lengths

    view.ResetCounters();
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 11; ++col)
            EXPECT_FALSE(Coloured(col, r, kRed)) << col << "," << r;
        EXPECT_EQ(Text(6, r), "0") << r;
        EXPECT_EQ(Text(8, r), "0.000") << r;
    }
    EXPECT_EQ(Text(9, 1), "0.000");
    EXPECT_EQ(Text(10, 2), "0.000");
    EXPECT_EQ(Text(4, 0), "-");
    // The marks record which cells are coloured. They must be cleared with the colours, or the
    // event would claim a colour its row no longer shows.
    EXPECT_FALSE(e->conditionMark || e->signalMark || c->conditionMark || g->signalMark);
}

TEST_F(EventStatViewTest, ZoneSequenceKeepsItsColourUntilClearedAndCancelRestores)
{
    QVX_SourceProcessor* p = MakeSource(0, 1);
    QVX_TrackEvent* e = p->GetEvent(0);
    e->SetTarget(QVX_EventZoneSequence);
    e->color = kRed;
    CEventStatView& view = OpenView();
    // A sequence event has two stages: started colours columns 4 and 7, completed colours the
    // Condition cell in column 3 and releases column 4.
    e->sequenceStarted = 1;
    view.OnResultsReady();
    EXPECT_EQ(Text(4, 0), "Seq started");
    EXPECT_TRUE(Coloured(4, 0, kRed));
    EXPECT_TRUE(Coloured(7, 0, kRed));
    // Completed: the Condition cell is coloured and stays so after the event ends.
    e->active = 1;
    e->sequenceStarted = 0;
    view.OnResultsReady();
    EXPECT_TRUE(Coloured(3, 0, kRed));
    EXPECT_FALSE(Coloured(4, 0, kRed));
    // This is where a sequence differs from a plain zone event, whose Condition cell returns to
    // the row colour as soon as the event stops being active. Here it takes ClearEventState.
    e->active = 0;
    view.OnResultsReady();
    EXPECT_TRUE(Coloured(3, 0, kRed));
    view.ClearEventState(0, 0, 0);
    EXPECT_FALSE(Coloured(3, 0, kRed));
    EXPECT_EQ(Text(4, 0), "-");

    e->sequenceStarted = 1;
    view.OnResultsReady();
    e->sequenceStarted = 0;
    e->count = 1;
    // The cancel call must bring the row up to date by itself, as no OnResultsReady follows: it
    // drops the mark and the colour, restores "-" and writes the count of 1.
    view.OnSequenceCancelled(0, 0);
    EXPECT_FALSE(e->sequenceMark);
    EXPECT_FALSE(Coloured(4, 0, kRed));
    EXPECT_EQ(Text(4, 0), "-");
    EXPECT_EQ(Text(6, 0), "1");
}

TEST_F(EventStatViewTest, CalibrationSwitchChangesHeadingAndSpeedTexts)
{
    QVX_SourceProcessor* p = MakeSource(0, 1);
    QVX_TrackEvent* e = p->GetEvent(0);
    e->SetTarget(QVX_EventSpeed);
    e->condition = QVX_CondAtLeast;
    // The threshold is stored in pixels and converted just for display: 12.345 pixels at 0.1 cm
    // each is 1.2345, shown with one decimal as 1.2 cm/s. Without calibration the same value reads
    // 12.3 pixel/s.
    e->threshold = 12.345;
    // The bar is 10 pixels long and stands for a length of 1.0, which gives the 0.1 units per
    // pixel that the expected texts rest on.
    p->SetOneBarEnds(0, 0, 10, 0);
    p->SetOneBarLength(1.0);  // 0.1 units per pixel
    p->SetCalibrationType(0);
    p->SetCalibrationUnits(0);
    p->SetScaleCalibrationUsed(true);
    CEventStatView& view = OpenView();
    const double upp = p->GetMeanUnitsPerPixel();
    ASSERT_NEAR(upp, 0.1, 1e-9);
    EXPECT_EQ(view.GetGrid().GetTrackLengthHeading(), "Track Length, cm");
    EXPECT_EQ(Text(3, 0), "Speed >= 1.2 cm/s");
    p->SetCalibrationUnits(1);
    view.RefreshSourceDescriptions(0);
    // The condition texts and the track-length heading are refreshed by separate calls, so a
    // change of units needs both.
    view.UpdateTrackLengthHeading();
    EXPECT_EQ(view.GetGrid().GetTrackLengthHeading(), "Track Length, in.");
    // The bar keeps its real length in the new unit (1 cm is 0.39 in.): the same threshold.
    EXPECT_EQ(Text(3, 0), "Speed >= 0.5 in./s");
    p->SetScaleCalibrationUsed(false);
    view.RefreshSourceDescriptions(0);
    EXPECT_EQ(Text(3, 0), "Speed >= 12.3 pixel/s");
}

TEST_F(EventStatViewTest, GridNoticesCarryTheRow_even_when_a_second_notice_overwrites_the_shared_integer)
{
    MakeSource(0, 3);
    CEventStatView& view = OpenView();
    ui::CWnd sink;
    ASSERT_TRUE(sink.CreateWnd(new QWidget));
    view.GetGrid().SetNotifyWindow(sink.GetSafeHwnd());

    // Takes one queued message and removes it, without blocking. It returns false when nothing is
    // waiting, so the assertions also prove that a notice was posted.
    auto next = [&sink](MSG& msg) { return PeekMessageA(&msg, sink.GetSafeHwnd(), 0, 0, PM_REMOVE) != FALSE; };
    MSG msg{};
    view.GetGrid().DoubleClickCell(2, 1);
    ASSERT_TRUE(next(msg));
    EXPECT_EQ(msg.message, WM_USER + 9u);
    // lParam is the address of an integer owned by the sender's side, not the row itself; wParam
    // carries the row by value.
    EXPECT_EQ(*reinterpret_cast<int*>(msg.lParam), 1);

    QMenu menu;
    view.GetGrid().FillPopupMenu(menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "Reset Selected Event");
    EXPECT_EQ(menu.actions()[1]->text(), "Reset All Events");
    // The menu action supplies the command id through its data, while the row is passed
    // separately.
    view.GetGrid().OnMenuCommand(menu.actions()[0]->data().toUInt(), 2);
    ASSERT_TRUE(next(msg));
    EXPECT_EQ(msg.message, WM_USER + 10u);
    EXPECT_EQ(*reinterpret_cast<int*>(msg.lParam), 2);
    EXPECT_EQ(msg.wParam, 2u);
    // Two queued notices: the integer holds the last row, each notice keeps its own.
    view.GetGrid().DoubleClickCell(0, 0);
    view.GetGrid().OnMenuCommand(ID_EVENTSTAT_RESET_SELECTED, 2);
    ASSERT_TRUE(next(msg));
    EXPECT_EQ(msg.wParam, 0u);
    // This notice came from the double click on row 0, yet the shared integer already reads 2 from
    // the later command. With several notices queued, wParam is the value that still names the
    // right row.
    EXPECT_EQ(*reinterpret_cast<int*>(msg.lParam), 2);
    ASSERT_TRUE(next(msg));
    EXPECT_EQ(msg.wParam, 2u);
    view.GetGrid().OnMenuCommand(menu.actions()[1]->data().toUInt(), 2);
    ASSERT_TRUE(next(msg));
    EXPECT_EQ(msg.message, WM_USER + 11u);
    EXPECT_EQ(msg.lParam, 0);
    // The sink is local to this test and dies before the fixture closes the pane, so the grid has
    // to let go of its window handle here.
    view.GetGrid().SetNotifyWindow(nullptr);
}

TEST_F(EventStatViewTest, ResetSequenceEventsResetsTheProcessorAndTheRow)
{
    QVX_SourceProcessor* p = MakeSource(0, 2);
    for (int i = 0; i < 2; ++i) {
        QVX_TrackEvent* e = p->GetEvent(i);
        e->SetTarget(QVX_EventZoneSequence);
        // For a zone sequence event this field holds the sequence number, so event 0 belongs to
        // sequence 0 and event 1 to sequence 1.
        e->zone = i;
        e->count = 5;
        e->active = 1;
    }
    CEventStatView& view = OpenView();
    // Writes the count of 5 into both rows first, so that the "0" seen afterwards in row 1 must
    // come from the reset.
    view.OnResultsReady();
    view.ResetSequenceEvents(0, 1);
    EXPECT_EQ(p->GetEvent(1)->count, 0);
    EXPECT_EQ(Text(6, 1), "0");
    EXPECT_EQ(p->GetEvent(0)->count, 5);
    EXPECT_EQ(Text(6, 0), "5");
}

TEST_F(EventStatViewTest, NoticeDispatchReachesTheOpenView)
{
    QVX_SourceProcessor* p = MakeSource(0, 1);
    p->GetEvent(0)->count = 3;
    p->GetEvent(0)->active = 1;
    EXPECT_TRUE(DispatchEventStatNotice(WM_USER + 6, 0, 0));  // no view: nothing to do
    OpenView();
    EXPECT_TRUE(DispatchEventStatNotice(WM_USER + 6, 0, 0));
    EXPECT_EQ(Text(6, 0), "3");
    // An event that occurred (wParam event, lParam source) brings its own row up to date.
    p->GetEvent(0)->count = 4;
    EXPECT_TRUE(DispatchEventStatNotice(WM_USER + 7, 0, 0));
    EXPECT_EQ(Text(6, 0), "4");
    // The return value tells whether the message number is one of the view's notices, not whether
    // a view was there to take it: the first call returned true with no view open.
    EXPECT_FALSE(DispatchEventStatNotice(WM_USER + 12, 0, 0));
}

TEST_F(EventStatViewTest, SourceRangeFollowsTheVideoConfiguration)
{
    // Cameras 0, 1 and 3 are on. The result is the number of switched-on cameras, 3, not the
    // highest slot plus one, which would be 4.
    TheVideoConfig().cameraOn = {true, true, false, true};
    TheVideoConfig().fileOn = {true};
    EXPECT_EQ(CEventStatView::GetTableSourceCount(), 3);
    TheVideoConfig().configuration = VideoConfiguration::Files;
    EXPECT_EQ(CEventStatView::GetTableSourceCount(), 1);
    TheVideoConfig().configuration = VideoConfiguration::None;
    EXPECT_EQ(CEventStatView::GetTableSourceCount(), 0);
}

TEST_F(EventStatViewTest, AddEventRowsAddsOnlyTheMissingRows)
{
    QVX_SourceProcessor* p = MakeSource(0, 2, 1);
    CEventStatView& view = OpenView();
    p->AddEvent();
    // Arguments are source and kind. Rows 0 and 1 already exist and stay; the third event goes in
    // at row 2 and moves the combination from 2 to 3.
    view.AddEventRows(0, 0);
    const std::vector<Row> expected = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {3, 0, 0}};
    EXPECT_EQ(Table(), expected);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(p->GetEvent(r)->rowNumber, r);
}

TEST_F(EventStatViewTest, EventNameColumnTakesTheRemainingWidth)
{
    CEventStatView& view = OpenView();
    UGEventStatGrid& g = view.GetGrid();
    view.SetColumnWidths(2000);
    // The row heading column, -1, takes part of the width too, so it has to be in the sum for the
    // total to come to 2000.
    int sum = g.GetColWidth(-1);
    for (int c = 0; c < 11; ++c)
        sum += g.GetColWidth(c);
    EXPECT_EQ(sum, 2000);
    for (int c = 7; c < 10; ++c)
        EXPECT_EQ(g.GetColWidth(c), g.GetColWidth(10));
    // Every heading whole: a column is widened where its bold heading needs more room.
    const QFontMetrics bold(g.GetWidget()->item(0, 1 + 10)->font());
    EXPECT_GE(g.GetColWidth(10), bold.horizontalAdvance("Cumulative"));
    EXPECT_GE(g.GetColWidth(5), bold.horizontalAdvance("Signal"));
    // Too narrow: the name column keeps its heading's width plus 10, and its bold heading whole.
    view.SetColumnWidths(10);
    const QFontMetrics fm(view.GetWidget()->font());
    EXPECT_GE(g.GetColWidth(0), fm.horizontalAdvance("Event Name") + 10);
    EXPECT_GE(g.GetColWidth(0), bold.horizontalAdvance("Event Name"));
}

namespace {

// An output port that is open and remembers which lines were switched off, in call order; the
// other calls do nothing.
class RecordingPort : public QVX_CombOutputPort {
public:
    bool IsOpen() const override { return true; }
    void SetLineInUse(int, bool) override {}
    void SwitchLineOff(int line) override { offs.push_back(line); }
    void SetChannelTime(int, double) override {}
    void SetDigitalOutputMode(int, int) override {}
    std::vector<int> offs;
};

} // namespace

TEST_F(EventStatViewTest, EventObjectFoundByTrackingMode)
{
    // Walks one event through the tracking modes: 1 always finds the object, 2 asks the chosen LED
    // or the averaged centre, 3 asks the chosen marker and 0 finds nothing.
    QVX_SourceProcessor* p = MakeSource(0, 1);
    QVX_TrackEvent* e = p->GetEvent(0);
    QVX_OneRat& rat = norv::test::TrackedAnimal(*p);
    EXPECT_TRUE(p->IsEventObjectFound(0));  // whole body: always
    p->SetTrackingMode(2);
    e->activeLed = 1;
    rat.leds[1].found = 0;
    EXPECT_FALSE(p->IsEventObjectFound(0));
    rat.leds[1].found = 1;
    EXPECT_TRUE(p->IsEventObjectFound(0));
    e->activeLed = -1;
    EXPECT_FALSE(p->IsEventObjectFound(0));
    // The averaged centre stands in for the LED: the object counts as found although activeLed is
    // still -1.
    e->useAveragedCG = 1;
    rat.avcg.found = 1;
    EXPECT_TRUE(p->IsEventObjectFound(0));
    p->SetTrackingMode(3);
    e->useAveragedCG = 0;
    e->activeMarker = 4;
    rat.markers[4].found = 1;
    EXPECT_TRUE(p->IsEventObjectFound(0));
    p->SetTrackingMode(0);
    // Marker 4 is still marked as found, so this false comes from the mode. An index past the last
    // event also gives false.
    EXPECT_FALSE(p->IsEventObjectFound(0));
    EXPECT_FALSE(p->IsEventObjectFound(5));
}

TEST_F(EventStatViewTest, SequenceResetSwitchesTheOutputLineOff)
{
    QVX_SourceProcessor* p = MakeSource(0, 1);
    RecordingPort port;
    p->SetOutputPort(&port);
    QVX_TrackEvent* e = p->GetEvent(0);
    e->SetTarget(QVX_EventZoneSequence);
    e->zone = 0;
    e->outputLine = 4;
    CEventStatView& view = OpenView();
    view.ResetSequenceEvents(0, 0);
    EXPECT_EQ(port.offs, std::vector<int>{4});
    view.ResetSequenceEvents(0, 1);  // no event uses sequence 1
    EXPECT_EQ(port.offs.size(), 1u);
    // The port is a local of the test while the processor lives until the fixture's destructor, so
    // the pointer must be taken back before the port goes out of scope.
    p->SetOutputPort(nullptr);
}

TEST_F(EventStatViewTest, PhotometryEditionNamesCombinationsByWavelength)
{
    // Set before the index functions are called, because which source carries a wavelength depends
    // on the edition. The fixture restores the built-in edition afterwards.
    SetSourceEdition(CVantorEdition::Parse("BCL").value());
    EXPECT_EQ(EventStatCombTypeText(QVX_EventRefSourceComb, 0, true), "Beh Comb");
    EXPECT_EQ(EventStatCombTypeText(QVX_EventRefSourceComb, View465Index(), true), "465nm Comb");
    EXPECT_EQ(EventStatCombTypeText(QVX_EventRefSourceComb, View410Index(), true), "410nm Comb");
    EXPECT_EQ(EventStatCombTypeText(QVX_EventRefSourceComb, View560Index(), true), "560nm Comb");
    // A source index that belongs to no view of this edition gives an empty text instead of a
    // made-up name.
    EXPECT_EQ(EventStatCombTypeText(QVX_EventRefSourceComb, 6, true), "");
}
