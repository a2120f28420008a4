// The Tracking pane's connections: adding, removing with the rows and events renumbered,
// names, endpoints, and the lists of the other behaviour sources kept in step.
#include "tracker_fixture.h"

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/panes/proptracker/trackerlogic.h"

namespace tracker_test {
namespace {

using namespace shell;

// Checks the connection lists of a behaviour source together with the grid rows that show them. A
// test sets up an edition and its sources, opens one or two pane windows, and drives the window
// methods or rows as a user would. It then compares three places that must agree: the source's
// list, the rows of the window acted on, and the rows of another open window. List indices,
// selections and event references count from 0, while names and captions count from 1. The last
// test calls the conversion helpers directly, with no window.
TEST_F(TrackerPaneTest, Adding_a_connection_names_it_by_source_and_spreads_in_experiment_editions)
{
    Setup("BCI", 2);
    AddExperiment();
    CPropWndTracker& w0 = Open(901);
    CPropWndTracker& w1 = Open(902);
    w0.BuildGrid(2);
    auto* box = Row<CQVXCustom3ButtonBoxItem>(w0, kGroupLedConnections, 0, kLedAddRemove);
    // One click in the first window has to reach both sources, so the second source's list and the
    // second window's rows are checked without touching them.
    ASSERT_TRUE(ClickInplace(w0, box, box->GetButton(1)));
    ASSERT_EQ(P(0).GetLedConnections().GetCount(), 1);
    EXPECT_EQ(P(0).GetLedConnections().GetConnectionName(0), "Connection 1.1");
    ASSERT_EQ(P(1).GetLedConnections().GetCount(), 1);
    EXPECT_EQ(P(1).GetLedConnections().GetConnectionName(0), "Connection 2.1");
    EXPECT_EQ(Row(w0, kGroupLedConnections, 0, kLedConnection)->GetValue(), "Connection 1.1");
    EXPECT_EQ(Row(w1, kGroupLedConnections, 0, kLedConnection)->GetValue(), "Connection 2.1");
    EXPECT_EQ(Row(w1, kGroupLedConnections, 0, kLedAddRemove)->GetValue(), "1");
    // One save covers the click although two lists changed.
    EXPECT_EQ(host.overlaySaves, 1);
    EXPECT_TRUE(host.records.empty());
}

TEST_F(TrackerPaneTest, Removing_connection_2_of_3_renumbers_rows_and_repairs_angle_events)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    for (int i = 0; i < 3; ++i)
        w.AddLedConnection();
    QVX_TrackEvent* usesThird = P(0).AddEvent();
    usesThird->SetTarget(QVX_EventConnectionAngle);
    // Events refer to connections by zero-based index. Removing index 1 leaves reference 0 alone
    // and must shift reference 2 down to 1, or the event would point past the end of the list.
    usesThird->ledConnections[0] = 0;
    usesThird->ledConnections[1] = 2;
    QVX_TrackEvent* usesSecond = P(0).AddEvent();
    usesSecond->SetTarget(QVX_EventConnectionAngle);
    usesSecond->ledConnections[0] = 1;
    // A non-zero count makes the later reset visible.
    usesSecond->count = 5;
    QVX_TrackEvent* zoneEvent = P(0).AddEvent();  // not an angle event: left alone
    zoneEvent->ledConnections[0] = 2;

    // Removal acts on the selected connection, so selecting the row of index 1 has to come first.
    w.OnSelectionChanged(Row(w, kGroupLedConnections, 1, kLedConnection));
    EXPECT_EQ(w.GetSelectedLedConnection(), 1);
    w.RemoveLedConnection();

    ASSERT_EQ(P(0).GetLedConnections().GetCount(), 2);
    // The name moves with its connection: the former index 2 now sits at index 1 and is still
    // "Connection 1.3".
    EXPECT_EQ(P(0).GetLedConnections().GetConnectionName(1), "Connection 1.3");
    // The row is looked up by its new index, which works only if its id was renumbered; the
    // endpoint row below it must follow as well.
    ui::CPropertyGridItem* moved = Row(w, kGroupLedConnections, 1, kLedConnection);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetCaption(), "3");  // captions are not renumbered
    EXPECT_EQ(moved->GetValue(), "Connection 1.3");
    EXPECT_NE(Row(w, kGroupLedConnections, 1, kLedConnectionEnd2), nullptr);
    EXPECT_EQ(Row(w, kGroupLedConnections, 2, kLedConnection), nullptr);
    EXPECT_EQ(Row(w, kGroupLedConnections, 0, kLedAddRemove)->GetValue(), "2");
    EXPECT_EQ(w.GetSelectedLedConnection(), -1);

    EXPECT_EQ(usesThird->ledConnections[0], 0);
    EXPECT_EQ(usesThird->ledConnections[1], 1);
    // -1 marks a reference whose connection is gone.
    EXPECT_EQ(usesSecond->ledConnections[0], -1);
    EXPECT_EQ(usesSecond->count, 0);  // its state was reset
    EXPECT_EQ(zoneEvent->ledConnections[0], 2);
    // Just one reset is reported: shifting the reference of usesThird does not count as one.
    ASSERT_EQ(host.statResets.size(), 1u);
    EXPECT_EQ(host.statResets[0], std::make_pair(0, 1));

    // With nothing selected, remove does nothing.
    w.RemoveLedConnection();
    EXPECT_EQ(P(0).GetLedConnections().GetCount(), 2);
    EXPECT_TRUE(prompts.messageBoxes.empty());
}

TEST_F(TrackerPaneTest, Removing_spreads_only_to_sources_that_hold_the_connection)
{
    Setup("BCI", 3);
    AddExperiment();
    // The lists hold 3, 3 and 1 connections, so the third source has nothing at index 2.
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < (s == 2 ? 1 : 3); ++i)
            P(s).GetLedConnections().AddConnection();
    CPropWndTracker& w0 = Open(901);
    CPropWndTracker& w1 = Open(902);
    w0.SetSelectedLedConnection(2);
    w0.RemoveLedConnection();
    EXPECT_EQ(P(0).GetLedConnections().GetCount(), 2);
    EXPECT_EQ(P(1).GetLedConnections().GetCount(), 2);
    EXPECT_EQ(P(2).GetLedConnections().GetCount(), 1);  // had no connection 3
    EXPECT_EQ(Row(w1, kGroupLedConnections, 2, kLedConnection), nullptr);
    EXPECT_EQ(Row(w1, kGroupLedConnections, 0, kLedAddRemove)->GetValue(), "2");
    EXPECT_EQ(w1.GetSelectedLedConnection(), -1);
}

TEST_F(TrackerPaneTest, Connection_names_must_be_set_and_unique_within_their_list)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    w.AddLedConnection();
    w.AddLedConnection();
    w.AddMarkerConnection();
    struct Case {
        int group, index, number;
        const char* typed;
        const char* message;  // null: accepted
    };
    // The cases run in order on the same lists, so an accepted name stays for the cases after it.
    // Three spaces count as a name; just the empty text is blank.
    const Case cases[] = {
        {kGroupLedConnections, 1, kLedConnection, "Connection 1.1", "Connection name must be unique."},
        {kGroupLedConnections, 1, kLedConnection, "", "Connection name can not be blank."},
        {kGroupLedConnections, 1, kLedConnection, "   ", nullptr},
        {kGroupMarkerConnections, 0, kMarkerConnection, "Connection 1.1", nullptr},  // the other list
        {kGroupLedConnections, 0, kLedConnection, "Connection 1.1", nullptr},        // its own name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.messageBoxes.clear();
        ui::CPropertyGridItem* row = Row(w, c.group, c.index, c.number);
        // The row and the list must belong to the same group, because both are compared after the
        // edit.
        CMrkConnect& list = c.group == kGroupLedConnections ? P(0).GetLedConnections() : P(0).GetMarkerConnections();
        const std::string before = list.GetConnectionName(c.index);
        row->OnValueChanged(c.typed);
        if (c.message) {
            ASSERT_EQ(prompts.messageBoxes.size(), 1u);
            EXPECT_EQ(prompts.messageBoxes[0].text, c.message);
            EXPECT_EQ(list.GetConnectionName(c.index), before);
            // A refused name must leave the row too, or the grid would show a name the list does
            // not hold.
            EXPECT_EQ(row->GetValue(), before);
        } else {
            EXPECT_TRUE(prompts.messageBoxes.empty());
            EXPECT_EQ(list.GetConnectionName(c.index), c.typed);
        }
    }
}

TEST_F(TrackerPaneTest, Equal_endpoints_show_C984_and_leave_the_endpoint_unset)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    w.AddLedConnection();
    auto* first = Row<CQVXCustomEnumItem>(w, kGroupLedConnections, 0, kLedConnectionEnd1);
    auto* second = Row<CQVXCustomEnumItem>(w, kGroupLedConnections, 0, kLedConnectionEnd2);
    // Choice 1 is "Please Select", so LED n is choice n + 1 and is stored as n - 1: choice 3 is
    // LED 2, stored as 1.
    UserChoose(first, 3);  // LED 2
    EXPECT_EQ(P(0).GetLedConnections().GetConnectionMarker1(0), 1);
    UserChoose(second, 3);
    ASSERT_EQ(prompts.messageBoxes.size(), 1u);
    EXPECT_EQ(prompts.messageBoxes[0].text, "C984 Connection points must be different.");
    // The clashing row falls back to choice 1, which matches the stored -1.
    EXPECT_EQ(second->GetEnum(), 1);
    EXPECT_EQ(P(0).GetLedConnections().GetConnectionMarker2(0), -1);
    // "Please Select" never clashes.
    UserChoose(first, 1);
    // Both ends are now unset and therefore equal, yet the box count stays at the 1 left from the
    // clash above.
    UserChoose(second, 1);
    EXPECT_EQ(prompts.messageBoxes.size(), 1u);
    EXPECT_EQ(P(0).GetLedConnections().GetConnectionMarker1(0), -1);
}

// ---- the decisions without a grid -------------------------------------------------------------------

TEST(TrackerLogic, Conversions_and_texts)
{
    // A stored endpoint becomes a choice by adding 2: -1 gives 1 and 11 gives 13. ChoiceEndpoint
    // goes the other way, so 4 gives 2.
    EXPECT_EQ(EndpointChoice(-1), 1);
    EXPECT_EQ(EndpointChoice(0), 2);
    EXPECT_EQ(EndpointChoice(11), 13);
    EXPECT_EQ(ChoiceEndpoint(1), -1);
    EXPECT_EQ(ChoiceEndpoint(4), 2);
    // The source is passed zero-based but the connection number is used as given: (1, 3) gives
    // "2.3".
    EXPECT_EQ(DefaultConnectionName(1, 3), "Connection 2.3");
    EXPECT_EQ(FormatHsvIntersections({}), "");
    EXPECT_EQ(FormatHsvIntersections({5}), "#5");
    // The numbers are printed unchanged, with a separator only between two of them.
    EXPECT_EQ(FormatHsvIntersections({2, 5, 7}), "#2, #5, #7");
    QVX_Rgb c;
    EXPECT_TRUE(GetDefaultMarkerColor(3, &c));
    EXPECT_EQ(c, (QVX_Rgb{255, 0, 255}));
    // Marker index 5 has no default colour, so the return value has to be checked before the
    // colour is used.
    EXPECT_FALSE(GetDefaultMarkerColor(5, &c));
    EXPECT_EQ(GetPureLedColor(1), (QVX_Rgb{0, 255, 0}));
}

} // namespace
} // namespace tracker_test
