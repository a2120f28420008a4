// The Tracking pane's rows as they are made: ids, captions, edition-dependent rows, send
// buttons, highlighting, and the connection rows that follow the source's lists.
#include "tracker_fixture.h"

#include "vantor3/devices/mrkconnect.h"

namespace tracker_test {
namespace {

using namespace shell;

// Opens panes for various editions and source counts and checks the rows they create. A row is
// addressed by group, index and number packed into one id, and the tests look rows up by these
// parts instead of by position. Walk and AllRows flatten the grid, parents before children, for
// checks that must cover all rows. Each test calls Setup before it opens a pane, since the edition
// letters and sources decide which rows are hidden, coloured or given a send button. The
// connection tests also change a source's list and the rows separately, to show when the two are
// brought together.
void Walk(ui::CPropertyGridItem* item, std::vector<ui::CPropertyGridItem*>& out)
{
    out.push_back(item);
    for (int i = 0; i < item->GetChildCount(); ++i)
        Walk(item->GetChild(i), out);
}
// Categories are part of the result, so a caller interested in plain rows has to skip those where
// IsCategory is true.
std::vector<ui::CPropertyGridItem*> AllRows(CPropWndTracker& w)
{
    std::vector<ui::CPropertyGridItem*> out;
    for (int c = 0; c < w.GetGrid().GetCategoryCount(); ++c)
        Walk(w.GetGrid().GetCategory(c), out);
    return out;
}

TEST_F(TrackerPaneTest, Pane_902_works_on_source_1_with_packed_marker_ids)
{
    Setup("BC", 2);
    // The pane is created by hand here, so that the test can also destroy it and check what
    // remains.
    auto pane = std::make_unique<CPropPaneTracker>(902);
    EXPECT_EQ(pane->GetTitle(), "Tracking 2");
    EXPECT_EQ(pane->GetDefaultSize(), QSize(300, 500));
    QWidget parent;
    pane->CreateClient(&parent);
    CPropWndTracker& w = pane->GetWnd();
    // Pane ids start at 901 for source 0, so 902 works on source 1.
    EXPECT_EQ(w.GetSourceIndex(), 1);
    EXPECT_EQ(GetTrackerWnd(1), &w);
    EXPECT_TRUE(IsTrackerPaneOpen(1));
    EXPECT_EQ(w.GetSelectedLedConnection(), -1);
    EXPECT_EQ(w.GetSelectedMarkerConnection(), -1);
    // Suspends and resumes must balance: creation makes one of each.
    EXPECT_EQ(host.suspends, 1);
    EXPECT_EQ(host.resumes, 1);

    // The id reads group 7, index 2, number 906. The index counts from 0 and the caption from 1,
    // hence "Marker 3".
    ui::CPropertyGridItem* marker3 = w.GetGrid().FindItem(MakePackedId4x8x20(7, 2, 906));
    ASSERT_NE(marker3, nullptr);
    EXPECT_EQ(marker3->GetCaption(), "Marker 3");
    ui::CPropertyGridItem* threshold = w.GetGrid().FindItem(MakePackedId4x8x20(7, 2, 912));
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->GetParentItem(), marker3);
    EXPECT_EQ(threshold->GetCaption(), "Mrk 3 Threshold");
    EXPECT_EQ(w.GetGrid().FindItem(MakePackedId4x8x20(7, 0, 916))->GetCaption(), "Mrk 1 S (%)");
    // The marker index runs on across the two groups: Marker 7 is index 6 in group 8, not index 0
    // of that group.
    ui::CPropertyGridItem* marker7 = w.GetGrid().FindItem(MakePackedId4x8x20(8, 6, 906));
    ASSERT_NE(marker7, nullptr);
    EXPECT_EQ(marker7->GetCaption(), "Marker 7");
    EXPECT_EQ(marker7->GetParentItem()->GetCaption(), "Additional Marker Colors");

    // Numbers 809, 854 and 913 are never used; every row of a group carries its group.
    for (ui::CPropertyGridItem* row : AllRows(w)) {
        const int number = NumberOf(row->GetID());
        EXPECT_NE(number, 809);
        EXPECT_NE(number, 854);
        EXPECT_NE(number, 913);
    }
    pane.reset();
    // Destroying the pane must also remove its window from the lookup, or GetTrackerWnd would hand
    // out a dangling pointer.
    EXPECT_EQ(GetTrackerWnd(1), nullptr);
    EXPECT_FALSE(IsTrackerPaneOpen(1));
}

TEST_F(TrackerPaneTest, Created_state_of_the_object_contour_rows)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    // Mode 0 runs at creation; the created states of the rows below are untouched by it.
    EXPECT_TRUE(Row(w, 2, 0, kCloseContour)->IsHidden());
    EXPECT_TRUE(Row(w, 2, 0, kDetailFilter)->IsHidden());
    EXPECT_TRUE(Row(w, 2, 0, kNoseAndTail)->IsHidden());
    // This row is read-only where the three above are hidden.
    EXPECT_TRUE(Row(w, 2, 0, kUseBackground)->GetReadOnly());
    // The leading spaces belong to the caption, so a comparison has to include them.
    EXPECT_EQ(Row(w, 2, 0, kCloseContour)->GetCaption(), "     Close Contour");
    auto* box = Row<CQVXCustom3ButtonBoxItem>(w, 2, 0, kBackgroundImage);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetButtonCount(), 3);
    // Buttons are numbered from 1. With no image set, just the first one can be pressed.
    EXPECT_TRUE(box->GetButton(1)->IsEnabled());
    EXPECT_FALSE(box->GetButton(2)->IsEnabled());
    EXPECT_FALSE(box->GetButton(3)->IsEnabled());
    EXPECT_EQ(box->GetButton(2)->GetTooltipText(), "Show background image in another window");
    EXPECT_EQ(box->GetValue(), "No image");
    EXPECT_NE(Row(w, 2, 0, kBodyThreshold)->GetDescription().find("\"ShowContours\""), std::string::npos);
}

TEST_F(TrackerPaneTest, Send_buttons_only_on_source_0_of_editions_with_D_J_or_Orbin)
{
    struct Case {
        const char* letters;
        int paneId;
        bool send;
    };
    // The fourth case keeps the letters of the first and changes only the pane, which shows that
    // source 1 gets no send buttons even where source 0 has them.
    const Case cases[] = {{"BCD", 901, true}, {"BCJ", 901, true}, {"BCE", 901, true},
                          {"BCD", 902, false}, {"BC", 901, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.letters) + " " + std::to_string(c.paneId));
        // Each case needs a fresh setup, so the fixture is torn down inside the loop, before the
        // first Setup as well. The last setup is left to the framework's own TearDown.
        TearDown();
        Setup(c.letters, 2);
        CPropWndTracker& w = Open(c.paneId);
        for (int i = 0; i < kLedCount; ++i) {
            auto* led = Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupLedColors, i, kLed);
            ASSERT_NE(led, nullptr);
            EXPECT_EQ(led->HasSendButton(), c.send);
            // The send button is fetched only where one exists.
            if (c.send) {
                EXPECT_EQ(led->GetSendButton().GetTooltipText(),
                          "Press to send coordinates of LED " + std::to_string(i + 1) + " to NRV file");
            }
        }
        // Index 11 is the last of the twelve markers.
        EXPECT_EQ(Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupMoreMarkerColors, 11, kMarker)->HasSendButton(), c.send);
        EXPECT_EQ(Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupBody, 0, kMotionMeasure)->HasSendButton(), c.send);
        EXPECT_EQ(Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupVisualization, 0, kVisCGColor)->HasSendButton(), c.send);
    }
}

TEST_F(TrackerPaneTest, Orbin_linked_edition_hides_markers_6_to_12)
{
    Setup("BCE", 1);
    CPropWndTracker& w = Open(901);
    int notHidden = 0;
    // MarkerGroup supplies the group for each index, as the markers are split over two categories.
    for (int m = 0; m < kMarkerCount; ++m)
        notHidden += Row(w, MarkerGroup(m), m, kMarker)->IsHidden() ? 0 : 1;
    EXPECT_EQ(notHidden, 5);
    // The count of 5 does not tell which markers stay, so this pins index 5, Marker 6, as a hidden
    // one.
    EXPECT_TRUE(Row(w, kGroupMoreMarkerColors, 5, kMarker)->IsHidden());
}

TEST_F(TrackerPaneTest, Photometry_rows_are_light_blue_and_have_no_HSV_adjustment)
{
    Setup("BCL", 1);
    auto pane = std::make_unique<CPropPaneTracker>(901);
    EXPECT_EQ(pane->GetTitle(), "Tracking");
    // The pane made for the title check is gone before Open creates another for the same source.
    pane.reset();
    CPropWndTracker& w = Open(901);
    for (ui::CPropertyGridItem* row : AllRows(w)) {
        if (row->IsCategory()) {
            EXPECT_FALSE(row->GetCustomValueBackColor().has_value()) << row->GetCaption();
            continue;
        }
        // The assertion must precede the dereference below, since reading an empty optional is
        // undefined.
        ASSERT_TRUE(row->GetCustomValueBackColor().has_value()) << row->GetCaption();
        EXPECT_EQ(*row->GetCustomValueBackColor(), RGB(236, 236, 255));
        EXPECT_EQ(*row->GetCustomCaptionBackColor(), RGB(221, 221, 255));
    }
    for (int m = 0; m < kMarkerCount; ++m)
        EXPECT_TRUE(Row(w, MarkerGroup(m), m, kAdjustHsv)->IsHidden());
}

TEST_F(TrackerPaneTest, Pane_of_a_missing_source_shows_categories_1_to_9_until_built)
{
    Setup("BC", 1);
    // The one source is index 0, while pane 902 asks for index 1; opening it must still work.
    CPropWndTracker& w = Open(902);  // slot 1 has no source
    for (int group = 1; group <= 9; ++group)
        EXPECT_TRUE(Shown(w, group, 0, group)) << group;
    EXPECT_FALSE(Shown(w, kGroupVisualization, 0, kGroupVisualization));
}

// ---- connection rows ------------------------------------------------------------------------------

TEST_F(TrackerPaneTest, Connection_rows_follow_the_lists_and_are_cleared_and_rebuilt)
{
    Setup("BCD", 2);
    // The list is filled before the pane opens, so the values in the rows can only come from the
    // source.
    CMrkConnect& leds = P(1).GetLedConnections();
    leds.AddConnection();
    leds.SetConnectionName(0, "Connection 2.1");
    leds.SetConnectionMarker1(0, 2);  // the third LED
    leds.AddConnection();
    leds.SetConnectionName(1, "Connection 2.2");
    CPropWndTracker& w = Open(902);
    w.BuildGrid(2);

    EXPECT_EQ(Row(w, kGroupLedConnections, 0, kLedAddRemove)->GetValue(), "2");
    ui::CPropertyGridItem* first = Row(w, kGroupLedConnections, 0, kLedConnection);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCaption(), "1");
    EXPECT_EQ(first->GetValue(), "Connection 2.1");
    EXPECT_EQ(Row(w, kGroupLedConnections, 1, kLedConnection)->GetValue(), "Connection 2.2");
    // Stored endpoint 2 becomes choice 4, because choice 1 is "Please Select" and the LEDs start
    // at choice 2.
    EXPECT_EQ(Row<CQVXCustomEnumItem>(w, kGroupLedConnections, 0, kLedConnectionEnd1)->GetEnum(), 4);
    EXPECT_EQ(Row<CQVXCustomEnumItem>(w, kGroupLedConnections, 0, kLedConnectionEnd1)->GetValue(), "LED 3");
    EXPECT_EQ(Row<CQVXCustomEnumItem>(w, kGroupLedConnections, 0, kLedConnectionEnd2)->GetValue(), "Please Select");
    // "LED 2" names the second end of the connection, not a chosen LED; this end was left unset.
    EXPECT_EQ(Row(w, kGroupLedConnections, 1, kLedConnectionEnd2)->GetDescription(), "LED 2 for Connection 2");

    // A selection is made first so that the clear has one to drop.
    w.SetSelectedLedConnection(1);
    w.ClearLedConnectionItems();
    ui::CPropertyGridItem* cat = Row(w, kGroupLedConnections, 0, kGroupLedConnections);
    // The add/remove row stays and reads "0", although the source still holds both connections:
    // the clear touches rows, not the list.
    ASSERT_EQ(cat->GetChildCount(), 1);
    EXPECT_EQ(cat->GetChild(0)->GetValue(), "0");
    EXPECT_EQ(w.GetSelectedLedConnection(), -1);

    w.RebuildConnections();
    // The add/remove row plus one row for each of the two connections makes 3; the endpoint rows
    // are not direct children of the category.
    EXPECT_EQ(cat->GetChildCount(), 3);
    EXPECT_EQ(Row(w, kGroupLedConnections, 0, kLedAddRemove)->GetValue(), "2");

    // A list emptied before the clear leaves no rows behind either.
    leds.RemoveAll();
    // The list is empty but its two rows are still in the grid, so the clear cannot rely on the
    // list's count to find them.
    w.ClearLedConnectionItems();
    EXPECT_EQ(cat->GetChildCount(), 1);
}

TEST_F(TrackerPaneTest, Marker_endpoint_choices_offer_twelve_markers)
{
    Setup("BCD", 1);
    P(0).GetMarkerConnections().AddConnection();
    CPropWndTracker& w = Open(901);
    auto* end = Row<CQVXCustomEnumItem>(w, kGroupMarkerConnections, 0, kMarkerConnectionEnd2);
    ASSERT_NE(end, nullptr);
    const ui::CPropertyGridConstraints* c = end->GetConstraints();
    // Twelve markers plus "Please Select" make 13 choices.
    ASSERT_EQ(c->GetCount(), 13);
    EXPECT_EQ(c->GetAt(0), "Please Select");
    EXPECT_EQ(c->GetDataAt(0), 1);
    for (int k = 1; k <= 12; ++k) {
        EXPECT_EQ(c->GetAt(k), "Mrk " + std::to_string(k));
        // The data value is one above the position: "Mrk 12" is at position 12 and carries 13.
        EXPECT_EQ(c->GetDataAt(k), k + 1);
    }
    EXPECT_EQ(end->GetCaption(), "Marker 2");
}

TEST_F(TrackerPaneTest, Show_Connections_never_visible_without_behaviour_features)
{
    // The two editions are run through the same modes, so the difference in the result comes from
    // the letters alone.
    for (const char* letters : {"B", "BC"}) {
        TearDown();
        Setup(letters, 1);
        CPropWndTracker& w = Open(901);
        for (int mode = 0; mode <= 4; ++mode) {
            // The grid is rebuilt for each mode before visibility is read, as the mode affects
            // which rows show: with "BC" the row must be visible in mode 4, with "B" in none of
            // the five.
            w.BuildGrid(mode);
            const bool shown = Shown(w, kGroupVisualization, 0, kVisShowConnections);
            if (std::string(letters) == "B") {
                EXPECT_FALSE(shown) << mode;
            } else if (mode == 4) {
                EXPECT_TRUE(shown);
            }
        }
    }
}

} // namespace
} // namespace tracker_test
