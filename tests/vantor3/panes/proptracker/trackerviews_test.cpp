// The rows the Tracking pane shows per tracking mode and edition.
#include "tracker_fixture.h"

#include <set>

namespace tracker_test {
namespace {

using namespace shell;

// The ids of every row that is shown (itself and its ancestors not hidden).
std::set<std::uint32_t> ShownIds(CPropWndTracker& w)
{
    // Walks the tree with its own stack, starting from the categories. The order of the visit does
    // not matter because the ids end up in a set, which also lets two states of the grid be
    // compared with one EXPECT_EQ.
    std::set<std::uint32_t> out;
    std::vector<ui::CPropertyGridItem*> stack;
    for (int c = 0; c < w.GetGrid().GetCategoryCount(); ++c)
        stack.push_back(w.GetGrid().GetCategory(c));
    while (!stack.empty()) {
        ui::CPropertyGridItem* item = stack.back();
        stack.pop_back();
        // Skipping a hidden item also skips its children, which are never pushed. A row that is
        // not hidden itself but sits in a hidden category is therefore left out.
        if (item->IsHidden())
            continue;
        out.insert(item->GetID());
        for (int i = 0; i < item->GetChildCount(); ++i)
            stack.push_back(item->GetChild(i));
    }
    return out;
}

// The set must hold exactly one id, so a stray row under another category, or a visible child of
// this one, would fail the test as well.
TEST_F(TrackerPaneTest, Mode_0_shows_only_the_no_mode_category)
{
    Setup("BCD", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(0);
    EXPECT_EQ(ShownIds(w), std::set<std::uint32_t>{CategoryId(kGroupNoMode)});
    w.BuildGrid(7);  // outside 1 to 4: as mode 0
    EXPECT_EQ(ShownIds(w), std::set<std::uint32_t>{CategoryId(kGroupNoMode)});
}

TEST_F(TrackerPaneTest, Categories_per_mode_and_edition)
{
    // Shown categories 1..10 as a bit string per mode, for an edition with D and one without.
    struct Case {
        const char* letters;
        int mode;
        const char* categories;  // '1' shown, index 0 is category 1
        const char* visCaption;
    };
    // The two mode 3 lines differ only in the edition: with D categories 6 to 10 are shown,
    // without it 8 and 9 drop out. Mode 4 shows them even without D.
    const Case cases[] = {
        {"BCD", 1, "0100000001", "Whole Body Visualizations"},
        {"BCD", 2, "0011100001", "LED Visualizations"},
        {"BCD", 3, "0000011111", "Marker Visualizations"},
        {"BC", 3, "0000011001", "Marker Visualizations"},
        {"BC", 4, "0000011111", "Marker Visualizations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.letters) + " mode " + std::to_string(c.mode));
        TearDown();
        Setup(c.letters, 1);
        CPropWndTracker& w = Open(901);
        w.BuildGrid(c.mode);
        // A category is addressed by its own number as the row number, hence group appears twice
        // in the call.
        for (int group = 1; group <= 10; ++group)
            EXPECT_EQ(Shown(w, group, 0, group), c.categories[group - 1] == '1') << "category " << group;
        // The visualization category serves the different modes, so its caption has to be
        // rewritten on each build.
        EXPECT_EQ(Row(w, kGroupVisualization, 0, kGroupVisualization)->GetCaption(), c.visCaption);
    }
}

// With letter B alone the LED connections can be edited, but the row that would draw them is
// absent. The averaged centre row is present, and its description speaks of LEDs.
TEST_F(TrackerPaneTest, Led_mode_without_behaviour_features)
{
    Setup("B", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    EXPECT_TRUE(Shown(w, kGroupLedConnections, 0, kGroupLedConnections));
    EXPECT_FALSE(Shown(w, kGroupVisualization, 0, kVisShowConnections));
    ui::CPropertyGridItem* avcg = Row(w, kGroupVisualization, 0, kVisAvCG);
    EXPECT_TRUE(Shown(avcg));
    EXPECT_EQ(avcg->GetDescription(), "When checked, the averaged center of gravity for selected LEDs will be shown.");
    // The averaged centre has check rows for LEDs and for markers under the same category. In LED
    // mode the marker ones must be hidden, or both kinds would be offered together.
    for (int i = 0; i < kLedCount; ++i)
        EXPECT_TRUE(Shown(w, kGroupVisualization, i, kVisLedInAvCG));
    for (int m = 0; m < kMarkerCount; ++m)
        EXPECT_FALSE(Shown(w, kGroupVisualization, m, kVisMarkerInAvCG));
    EXPECT_FALSE(Shown(w, kGroupVisualization, 0, kVisContourColor));
    EXPECT_TRUE(Shown(w, kGroupVisualization, 0, kVisContour));
}

// Compares two editions in mode 3: "BCD" offers the complete set of markers, while "BCE" stops
// after the first five and loses the second colour category and the marker connections.
TEST_F(TrackerPaneTest, Marker_mode_selected_rows_by_edition)
{
    Setup("BCD", 1);
    {
        // The inner block ends the life of this reference before TearDown, so the window of the
        // first Setup cannot be used by mistake further down.
        CPropWndTracker& w = Open(901);
        w.BuildGrid(3);
        for (int m = 0; m < kMarkerCount; ++m) {
            EXPECT_TRUE(Shown(w, kGroupVisualization, m, kVisMarkerInAvCG)) << m;
            // MarkerGroup(m) gives the category that holds marker m, because the markers are
            // spread over two colour categories.
            EXPECT_TRUE(Shown(w, MarkerGroup(m), m, kMarkerThreshold)) << m;
            EXPECT_FALSE(Shown(w, MarkerGroup(m), m, kMarkerHueTolerance)) << m;
        }
    }
    TearDown();
    Setup("BCE", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(3);
    EXPECT_FALSE(Shown(w, kGroupMoreMarkerColors, 0, kGroupMoreMarkerColors));
    EXPECT_FALSE(Shown(w, kGroupMarkerConnections, 0, kGroupMarkerConnections));
    // Markers count from 0, so m = 4 is the last one shown and m = 5 the first one hidden.
    for (int m = 0; m < kMarkerCount; ++m)
        EXPECT_EQ(Shown(w, kGroupVisualization, m, kVisMarkerInAvCG), m < 5) << m;
}

// Mode 4 swaps the marker rows: the tolerances and the intersection row take the place of the
// plain threshold that mode 3 shows. With letter L the HSV adjustment and the default colours stay
// hidden.
TEST_F(TrackerPaneTest, Extended_marker_mode_in_photometry_shows_tolerances_without_HSV_adjustment)
{
    Setup("BCL", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(4);
    for (int m = 0; m < kMarkerCount; ++m) {
        const int g = MarkerGroup(m);
        for (int number : {kMarkerHueTolerance, kMarkerSaturationTolerance, kMarkerValueTolerance, kMarkerHsvIntersects})
            EXPECT_TRUE(Shown(w, g, m, number)) << m << " " << number;
        EXPECT_FALSE(Shown(w, g, m, kAdjustHsv));
        EXPECT_FALSE(Shown(w, g, m, kMarkerThreshold));
    }
    EXPECT_FALSE(Shown(w, kGroupMarkerProps, 0, kDefaultColors));
}

// What is shown must depend on the mode and not on the path to it. A build that hides rows for its
// own mode but forgets to show those hidden by the previous one would fail here.
TEST_F(TrackerPaneTest, Switching_mode_4_to_1_and_back_gives_the_same_rows)
{
    for (const char* letters : {"BCD", "BC", "BCE", "BCL"}) {
        SCOPED_TRACE(letters);
        TearDown();
        Setup(letters, 1);
        CPropWndTracker& w = Open(901);
        w.BuildGrid(4);
        const std::set<std::uint32_t> first = ShownIds(w);
        w.BuildGrid(1);
        // Without this check a BuildGrid that did nothing would pass, since the set would simply
        // stay the same.
        EXPECT_NE(ShownIds(w), first);
        w.BuildGrid(4);
        EXPECT_EQ(ShownIds(w), first);
        // Mode 3 after 4 and after 2 gives the same rows as well.
        w.BuildGrid(3);
        const std::set<std::uint32_t> three = ShownIds(w);
        // Mode 3 is now reached from mode 2 instead of mode 4, so leftovers of either one would
        // show up as a difference.
        w.BuildGrid(2);
        w.BuildGrid(3);
        EXPECT_EQ(ShownIds(w), three);
    }
}

// The object versus background choice has no place while the background is in use, so its row
// disappears and comes back when the use is set to 0. Treatment 2 also brings the detail filter in
// place of the close slider.
TEST_F(TrackerPaneTest, Whole_body_mode_hides_object_vs_background_while_the_background_is_used)
{
    Setup("BC", 1);
    P(0).SetTrackerSetUp(true);
    P(0).SetBackgroundUse(1);
    P(0).SetContourTreatment(2);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(1);
    EXPECT_FALSE(Shown(w, kGroupBody, 0, kObjectVsBackground));
    EXPECT_TRUE(Shown(w, kGroupBody, 0, kDetailFilter));
    EXPECT_FALSE(Shown(w, kGroupBody, 0, kCloseContour));
    EXPECT_TRUE(Shown(w, kGroupBody, 0, kMotionMeasure));
    // Whole body mode offers the centre of gravity through the row with a colour, so the plain row
    // must be hidden or the same setting would appear twice.
    EXPECT_TRUE(Shown(w, kGroupVisualization, 0, kVisCGColor));
    EXPECT_FALSE(Shown(w, kGroupVisualization, 0, kVisCG));
    EXPECT_FALSE(Shown(w, kGroupVisualization, 0, kVisAvCG));
    EXPECT_FALSE(Shown(w, kGroupVisualization, 0, kVisShowConnections));
    P(0).SetBackgroundUse(0);
    w.BuildGrid(1);
    EXPECT_TRUE(Shown(w, kGroupBody, 0, kObjectVsBackground));
}

// Each of the two rows follows a condition of its own: the number of points matters only when part
// of the track is drawn, and the zone colour only when a static zone exists.
TEST_F(TrackerPaneTest, Points_to_show_and_static_zone_colour_follow_the_track_settings)
{
    Setup("BC", 1);
    P(0).SetWholeTrackShown(false);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    EXPECT_TRUE(Shown(w, kGroupVisualization, 0, kVisPointsToShow));
    EXPECT_FALSE(Shown(w, kGroupVisualization, 0, kVisStaticZoneColor));  // no zones
    EXPECT_EQ(Row<CQVXCustomEnumItem>(w, kGroupVisualization, 0, kVisTrackPortion)->GetEnum(), 2);
    // Both conditions are turned round before a single build, so the first row must vanish and the
    // second appear in the same pass.
    P(0).SetWholeTrackShown(true);
    P(0).AddStaticZone();
    w.BuildGrid(2);
    EXPECT_FALSE(Shown(w, kGroupVisualization, 0, kVisPointsToShow));
    EXPECT_TRUE(Shown(w, kGroupVisualization, 0, kVisStaticZoneColor));
}

} // namespace
} // namespace tracker_test
