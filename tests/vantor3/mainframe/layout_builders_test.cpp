// The default layouts on a recording docking kit: which panes each builder makes, which are
// tabbed together, where each is docked, and that every width a builder held is freed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/mainframe/mainfrm_panereg.h"

namespace {

// Keeps the dock tree the operations build: each pane's side and neighbour and its tab group.
class RecordingKit : public ILayoutKit {
public:
    // The starting limits match neither what Hold nor what Free writes, so a pane that was held
    // and then left alone cannot pass for a freed one. A group of 0 is never handed out: Dock
    // numbers groups from 1.
    struct Pane {
        LayoutSide side = LayoutSide::Left;
        int neighbour = 0;
        int group = 0;
        int minWidth = 30, minHeight = 30, maxWidth = 32000, maxHeight = 32000;
        bool everHeld = false;
    };

    // Lookups go through count or find and not operator[], which would add an empty pane and spoil
    // the tests that check the size of the map.
    bool HasPane(int id) override { return panes.count(id) != 0; }

    // Records one docking. An id that is not positive or is listed in unmakeable leaves no trace
    // and reports nothing, so a builder can notice only through HasPane.
    void Dock(int id, LayoutSide side, int neighbourId) override
    {
        if (id <= 0 || unmakeable.count(id))
            return;
        Pane& p = panes[id];
        // Docking a pane again updates its entry but keeps its first place in this list.
        if (std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
        p.side = side;
        // A neighbour that has no pane at this moment is stored as 0, the frame's edge. The order
        // of the calls therefore matters: docking 903 right of 907 before 907 exists records 0 for
        // good.
        p.neighbour = panes.count(neighbourId) ? neighbourId : 0;
        // The fresh number puts the pane alone in its group. Docking it again also takes it out of
        // the tabs it was in.
        p.group = ++groups_;
    }

    // Docks first and joins the target's group afterwards, so an unmakeable pane stays out here
    // too. If the target has no pane, the new one remains in a group of its own at the right edge.
    void Tab(int id, int target) override
    {
        Dock(id, LayoutSide::Right, 0);
        if (panes.count(id) && panes.count(target)) {
            panes[id].group = panes[target].group;
            panes[id].neighbour = 0;
        }
    }

    // Pins the width by making both limits equal and leaves the height open. The everHeld mark is
    // never taken back, which lets AllHeldFreed find the pane after any later call.
    void Hold(int id, int width) override
    {
        if (!panes.count(id))
            return;
        Pane& p = panes[id];
        p.minWidth = width, p.minHeight = 0, p.maxWidth = width, p.maxHeight = 32767;
        p.everHeld = true;
    }

    // Writes the exact limits that AllHeldFreed compares with; changing a number here means
    // changing it there as well.
    void Free(int id) override
    {
        if (!panes.count(id))
            return;
        Pane& p = panes[id];
        p.minWidth = 32, p.minHeight = 0, p.maxWidth = 32767, p.maxHeight = 32767;
    }

    // Neither this nor RecalcLayout touches the recorded tree, so these tests do not see when or
    // how often a builder calls them.
    void Normalise() override {}
    void RecalcLayout() override {}
    // Keeps repeats and ids that have no pane, because the tests read the order of the calls from
    // the end of this list.
    void Show(int id) override { shown.push_back(id); }
    // A fixed width keeps every size a builder may derive from it the same on each run.
    int ClientWidth() override { return 1500; }

    // The set contains the pane itself: a pane without tabs gives just its own id, and a pane that
    // was never made gives an empty set.
    std::set<int> GroupOf(int id) const
    {
        std::set<int> out;
        auto it = panes.find(id);
        if (it == panes.end())
            return out;
        for (const auto& [other, p] : panes)
            if (p.group == it->second.group)
                out.insert(other);
        return out;
    }
    // Asks for the last docking recorded. A pane placed by Tab answers to the right side and
    // neighbour 0, so a tab is better checked with GroupOf.
    bool DockedAt(int id, LayoutSide side, int neighbour) const
    {
        auto it = panes.find(id);
        return it != panes.end() && it->second.side == side && it->second.neighbour == neighbour;
    }
    // True also when nothing was ever held. A pane that is held again after being freed fails,
    // since only its final limits count.
    bool AllHeldFreed() const
    {
        for (const auto& [id, p] : panes)
            if (p.everHeld && (p.minWidth != 32 || p.minHeight != 0 || p.maxWidth != 32767 || p.maxHeight != 32767))
                return false;
        return true;
    }

    std::map<int, Pane> panes;
    std::vector<int> order;
    std::vector<int> shown;
    std::set<int> unmakeable;

private:
    int groups_ = 0;
};

// Makes the inputs of one case. Every source exists unless the test clears the flags, and the
// lists hold zero-based source indices, which must be below kMaxVideoSources because they are not
// checked here. The active count is left at its default, so the flags decide how many sources run.
LayoutInputs Inputs(const char* letters, VideoConfiguration config, std::vector<int> active,
                    std::vector<int> behavioural = {}, std::vector<int> photometry = {})
{
    LayoutInputs in;
    in.edition = CVantorEdition::Parse(letters).value();
    in.config = config;
    for (int i : active)
        in.flags[static_cast<std::size_t>(i)] = true;
    for (int i = 0; i < kMaxVideoSources; ++i)
        in.exists[static_cast<std::size_t>(i)] = true;
    for (int i : behavioural)
        in.behavioural[static_cast<std::size_t>(i)] = true;
    for (int i : photometry)
        in.photometry[static_cast<std::size_t>(i)] = true;
    // The wavelength layout needs to know which source has which role. Here source 0 is the
    // behavioural one, 1 and 2 carry 465 nm and 410 nm, and -1 marks the 560 nm role as unfilled.
    // Other editions keep the default roles.
    if (in.edition.IsTwoWavelengthPhotometry())
        in.roles = PhotometryViewAssignment{0, 1, -1, 2};
    return in;
}

using Ids = std::set<int>;

// Several letters in one case test which row wins: BDF must give the result of D, without the
// fourth group, while BCFG turns all four on.
TEST(LayoutGroups, EditionTableFirstTrueRowDecides)
{
    struct Case {
        const char* letters;
        PaneGroups groups;
    } cases[] = {
        {"BDF", {true, true, true, false}},  // D before F
        {"BE", {true, false, false, false}},
        {"BCFG", {true, true, true, true}},
        {"BJ", {true, true, false, true}},
        {"BI", {true, true, false, true}},
        {"BCL", {true, true, false, true}},
        {"BK", {true, true, false, true}},
        {"BC", {false, false, false, false}},
        {"BCG", {true, false, true, false}},  // 3D alone: what it tracks and reconstructs
    };
    for (const Case& c : cases)
        EXPECT_EQ(OfferedPaneGroups(CVantorEdition::Parse(c.letters).value()), c.groups) << c.letters;
}

TEST(LayoutGroups, MissingGroupsListTheirPanesOfAllEightSources)
{
    // The argument says which groups are offered, so an empty value offers none and the result
    // lists the panes of every group.
    const std::vector<int> none = PanesOfMissingGroups({});
    const Ids all(none.begin(), none.end());
    for (int id : {913, 915, 33242, 33244, 33249, 33260, 905, 933, 901, 921, 909, 945, 911, 1008})
        EXPECT_TRUE(all.count(id)) << id;
    // Video, Source and Combo panes belong to no group.
    for (int id : {903, 907, 1020, 1050, 914, 1010})
        EXPECT_FALSE(all.count(id)) << id;
    EXPECT_TRUE(PanesOfMissingGroups({true, true, true, true}).empty());
    // BCL offers all groups but the third, as the table in the test above has it, which leaves
    // exactly the two panes of that group.
    const std::vector<int> photometry = PanesOfMissingGroups(OfferedPaneGroups(CVantorEdition::Parse("BCL").value()));
    EXPECT_EQ(Ids(photometry.begin(), photometry.end()), Ids({33242, 33244}));
}

// The number of active sources matters, not their position: source 3 alone is still a single
// source. The wavelength editions go to their own builder whatever the count, as BCL with two
// cameras shows.
TEST(LayoutDispatch, ChoosesTheBuilderFromConfigurationCountAndEdition)
{
    struct Case {
        const char* letters;
        VideoConfiguration config;
        std::vector<int> active;
        DefaultLayoutKind kind;
    } cases[] = {
        {"BCF", VideoConfiguration::None, {0, 1}, DefaultLayoutKind::Fallback},
        {"BCF", VideoConfiguration::Cameras, {}, DefaultLayoutKind::Fallback},
        {"BCF", VideoConfiguration::Files, {3}, DefaultLayoutKind::SingleSource},
        {"BCF", VideoConfiguration::Cameras, {0, 2}, DefaultLayoutKind::MultiSource},
        // Two cameras in the three-wavelength edition, one of them behavioural.
        {"BCL", VideoConfiguration::Cameras, {0, 1}, DefaultLayoutKind::ThreeWavelength},
        {"BCM", VideoConfiguration::Files, {0, 1, 2}, DefaultLayoutKind::TwoWavelength},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDefaultLayout(Inputs(c.letters, c.config, c.active)), c.kind) << c.letters;

    // A nonzero count is trusted; flags are counted only when the count is 0.
    LayoutInputs in = Inputs("BCF", VideoConfiguration::Cameras, {0, 1});
    // Two flags are set, yet the count of 1 wins and the single-source builder is chosen.
    in.activeCount = 1;
    EXPECT_EQ(ChooseDefaultLayout(in), DefaultLayoutKind::SingleSource);
    // Flags beyond the configured sources are not counted.
    in = Inputs("BCF", VideoConfiguration::Cameras, {0, 5});
    // With four configured sources the flag of index 5 drops out, only index 0 is left, and the
    // answer is a single source.
    in.sourceCount = 4;
    EXPECT_EQ(ChooseDefaultLayout(in), DefaultLayoutKind::SingleSource);
}

// BCK has experiments, so 1010 leads the left tabs and 1011 takes the bottom edge, the place 46063
// has in an edition without them. Its third group is not offered, hence no 33242 among the tabs.
TEST(DefaultLayouts, SingleBehaviouralCameraInPhotometryEdition)
{
    RecordingKit kit;
    EXPECT_EQ(BuildDefaultLayout(kit, Inputs("BCK", VideoConfiguration::Cameras, {0}, {0})),
              DefaultLayoutKind::SingleSource);
    EXPECT_EQ(kit.GroupOf(1010), Ids({1010, 914, 1015, 915}));
    EXPECT_EQ(kit.GroupOf(907), Ids({907, 901, 905, 911, 909, 1020}));
    EXPECT_TRUE(kit.DockedAt(907, LayoutSide::Right, 915));
    EXPECT_FALSE(kit.HasPane(33242));
    EXPECT_EQ(kit.GroupOf(1013), Ids({1013, 1014, 1017}));
    EXPECT_TRUE(kit.DockedAt(1013, LayoutSide::Right, 903));
    EXPECT_TRUE(kit.DockedAt(1016, LayoutSide::Bottom, 1013));
    EXPECT_TRUE(kit.DockedAt(1011, LayoutSide::Bottom, 0));
    EXPECT_TRUE(kit.DockedAt(913, LayoutSide::Right, 1011));
    EXPECT_TRUE(kit.DockedAt(903, LayoutSide::Right, 907));
    for (int id : {46063, 33253, 33249, 33260})
        EXPECT_FALSE(kit.HasPane(id)) << id;
    EXPECT_TRUE(kit.AllHeldFreed());
    // Guards the index below: with fewer than two entries, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(kit.shown.size(), 2u);
    EXPECT_EQ(kit.shown[kit.shown.size() - 2], 1010);
    EXPECT_EQ(kit.shown.back(), 907);
}

// The counterpart without experiments: 914 starts the left column in place of 1010, 46063 takes
// the bottom edge, and the Files configuration adds 33253 between the video and 33249.
TEST(DefaultLayouts, SingleFileSourceInFlagFEditionWithoutExperiments)
{
    RecordingKit kit;
    BuildDefaultLayout(kit, Inputs("BCFG", VideoConfiguration::Files, {0}));
    EXPECT_TRUE(kit.DockedAt(914, LayoutSide::Left, 0));
    EXPECT_EQ(kit.GroupOf(914), Ids({914, 915, 33242}));
    EXPECT_TRUE(kit.DockedAt(33260, LayoutSide::Right, 914));
    EXPECT_EQ(kit.GroupOf(907), Ids({907, 901, 905, 911, 909}));
    EXPECT_TRUE(kit.DockedAt(903, LayoutSide::Right, 907));
    EXPECT_TRUE(kit.DockedAt(33253, LayoutSide::Bottom, 903));
    EXPECT_TRUE(kit.DockedAt(33249, LayoutSide::Bottom, 33253));
    EXPECT_TRUE(kit.DockedAt(46063, LayoutSide::Bottom, 0));
    EXPECT_TRUE(kit.DockedAt(913, LayoutSide::Right, 46063));
    for (int id : {1010, 1011, 1015, 1020, 1013})
        EXPECT_FALSE(kit.HasPane(id)) << id;
    EXPECT_TRUE(kit.AllHeldFreed());
}

TEST(DefaultLayouts, SingleCameraThatIsNeitherBehaviouralNorPhotometryGetsNoPane)
{
    RecordingKit kit;
    BuildDefaultLayout(kit, Inputs("BCF", VideoConfiguration::Cameras, {2}));
    EXPECT_TRUE(kit.panes.empty());
    // A camera whose source does not exist is skipped too.
    LayoutInputs in = Inputs("BCF", VideoConfiguration::Cameras, {2}, {2});
    // The source is marked behavioural this time, so its missing existence is the only thing that
    // can keep the panes out.
    in.exists = {};
    // The same kit can serve again because the first build left it empty.
    BuildDefaultLayout(kit, in);
    EXPECT_TRUE(kit.panes.empty());
}

TEST(DefaultLayouts, SinglePhotometryCameraReusesExperimentsAndSessions)
{
    RecordingKit kit;
    kit.Dock(1010, LayoutSide::Left, 0);
    kit.Dock(1011, LayoutSide::Bottom, 0);
    // Every Dock call hands out a new group number, so finding the old number after the build
    // proves that the pane was not docked a second time.
    const int experimentsGroup = kit.panes[1010].group;
    BuildDefaultLayout(kit, Inputs("BCL", VideoConfiguration::Cameras, {1}, {}, {1}));
    // Found ones are not docked again.
    EXPECT_EQ(kit.panes[1010].group, experimentsGroup);
    EXPECT_TRUE(kit.DockedAt(1010, LayoutSide::Left, 0));
    EXPECT_EQ(kit.GroupOf(1010), Ids({1010, 914}));
    EXPECT_EQ(kit.GroupOf(908), Ids({908, 906, 1051, 910, 1021}));
    EXPECT_TRUE(kit.DockedAt(904, LayoutSide::Right, 908));
    EXPECT_FALSE(kit.HasPane(46063));
    EXPECT_TRUE(kit.AllHeldFreed());
}

// The active indices 0, 1 and 3 own the Video panes 903, 904 and 923 and the Source panes 907, 908
// and 935. They line up in that order, and 923 follows 904 directly because index 2 is off. Only
// index 1 is behavioural and gets further tabs.
TEST(DefaultLayouts, MultiSourceGivesNonBehaviouralSourcesOnlyVideoAndSource)
{
    RecordingKit kit;
    BuildDefaultLayout(kit, Inputs("BCFG", VideoConfiguration::Cameras, {0, 1, 3}, {1}));
    EXPECT_TRUE(kit.DockedAt(903, LayoutSide::Right, 914));
    EXPECT_TRUE(kit.DockedAt(907, LayoutSide::Bottom, 903));
    EXPECT_TRUE(kit.DockedAt(904, LayoutSide::Right, 903));
    EXPECT_TRUE(kit.DockedAt(908, LayoutSide::Right, 907));
    EXPECT_TRUE(kit.DockedAt(923, LayoutSide::Right, 904));
    EXPECT_TRUE(kit.DockedAt(935, LayoutSide::Right, 908));
    EXPECT_EQ(kit.GroupOf(907), Ids({907}));
    EXPECT_EQ(kit.GroupOf(935), Ids({935}));
    EXPECT_EQ(kit.GroupOf(908), Ids({908, 902, 906, 912, 910}));
    EXPECT_EQ(kit.GroupOf(914), Ids({914, 915, 33242}));
    EXPECT_TRUE(kit.DockedAt(913, LayoutSide::Right, 46063));
    EXPECT_FALSE(kit.HasPane(922));  // source 3 is not active
    EXPECT_FALSE(kit.HasPane(33253)); // Cameras: no Video Edit
    EXPECT_TRUE(kit.AllHeldFreed());
}

// An edition with no letters offers no group, in either configuration. The last two checks show
// that the builder did run, since an empty kit would satisfy the loop as well.
TEST(DefaultLayouts, EditionWithoutGroupsBuildsNoGroupPane)
{
    for (auto config : {VideoConfiguration::Files, VideoConfiguration::Cameras}) {
        RecordingKit kit;
        BuildDefaultLayout(kit, Inputs("", config, {0, 1}, {0, 1}));
        const std::vector<int> groupPanes = PanesOfMissingGroups({});
        for (int id : groupPanes)
            EXPECT_FALSE(kit.HasPane(id)) << id;
        EXPECT_TRUE(kit.HasPane(903));
        EXPECT_TRUE(kit.HasPane(908));
    }
}

// The videos run from left to right as 904, 923, 922 and 903, that is 465, 410 and 560 nm and then
// the behavioural camera. The raw graphs 1040, 1042 and 1044 form their own row above 913, and
// 1013 closes it.
TEST(DefaultLayouts, ThreeWavelengthLayoutHasTheRawGraphsAndFibersOfTheWavelengthSources)
{
    RecordingKit kit;
    BuildDefaultLayout(kit, Inputs("BCL", VideoConfiguration::Cameras, {0, 1, 2, 3}, {0}, {1, 2, 3}));
    EXPECT_EQ(kit.GroupOf(1010), Ids({1010, 914, 1015, 915}));
    EXPECT_TRUE(kit.DockedAt(1011, LayoutSide::Bottom, 1010));
    EXPECT_TRUE(kit.DockedAt(913, LayoutSide::Right, 0));
    // 465 nm is source 1, 410 nm source 3, 560 nm source 2.
    EXPECT_TRUE(kit.DockedAt(904, LayoutSide::Top, 913));
    EXPECT_TRUE(kit.DockedAt(908, LayoutSide::Bottom, 904));
    EXPECT_TRUE(kit.DockedAt(923, LayoutSide::Right, 904));
    EXPECT_TRUE(kit.DockedAt(922, LayoutSide::Right, 923));
    EXPECT_TRUE(kit.DockedAt(903, LayoutSide::Right, 922));
    EXPECT_TRUE(kit.DockedAt(907, LayoutSide::Right, 934));
    EXPECT_EQ(kit.GroupOf(908), Ids({908, 906, 1051, 910, 1021}));
    EXPECT_EQ(kit.GroupOf(935), Ids({935, 929, 1053, 941, 1023}));
    EXPECT_EQ(kit.GroupOf(907), Ids({907, 901, 905, 911, 909, 1020}));
    EXPECT_TRUE(kit.DockedAt(1040, LayoutSide::Top, 913));
    EXPECT_TRUE(kit.DockedAt(1042, LayoutSide::Right, 1040));
    EXPECT_TRUE(kit.DockedAt(1044, LayoutSide::Right, 1042));
    EXPECT_TRUE(kit.DockedAt(1013, LayoutSide::Right, 1044));
    EXPECT_EQ(kit.GroupOf(1013), Ids({1013, 1016, 1014, 1017}));
    // The computed graphs have the odd ids next to the raw ones and stay out unless the inputs ask
    // for them; 33253 is missing because cameras are running.
    for (int id : {1041, 1043, 1045, 33253})
        EXPECT_FALSE(kit.HasPane(id)) << id;
    EXPECT_TRUE(kit.AllHeldFreed());
    EXPECT_EQ(std::vector<int>(kit.shown.end() - 2, kit.shown.end()), (std::vector<int>{1010, 1011}));
}

// An experiment that shows its (F - F0)/F0 graphs keeps them in a layout made anew: each below
// its raw graph, or, on a low screen, behind the raw graph's tab (raw in front), with Event
// Statistics among the Track Group View's tabs there.
TEST(DefaultLayouts, ThreeWavelengthLayoutKeepsTheComputedGraphsBelowOrBehindTheRawOnes)
{
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "low screen" : "full screen");
        RecordingKit kit;
        LayoutInputs in = Inputs("BCL", VideoConfiguration::Cameras, {0, 1, 2, 3}, {0}, {1, 2, 3});
        in.computedGraphs = true;
        in.compact = compact;
        BuildDefaultLayout(kit, in);
        // Each computed graph has the id of its raw graph plus one, so 1040 is paired with 1041.
        for (int raw : {1040, 1042, 1044}) {
            ASSERT_TRUE(kit.HasPane(raw + 1)) << raw + 1;
            if (compact) {
                EXPECT_EQ(kit.GroupOf(raw), Ids({raw, raw + 1}));
                EXPECT_NE(std::find(kit.shown.begin(), kit.shown.end(), raw), kit.shown.end()) << raw;
            } else {
                EXPECT_TRUE(kit.DockedAt(raw + 1, LayoutSide::Bottom, raw)) << raw + 1;
            }
        }
        EXPECT_EQ(kit.GroupOf(1013).count(913), compact ? 1u : 0u) << "Event Statistics";
        EXPECT_TRUE(kit.AllHeldFreed());
    }
}

// All eight sources exist and are configured here, but only the first four are active and hold a
// role. Indices 4 to 7 must not receive any pane of the four kinds listed.
TEST(DefaultLayouts, ThreeWavelengthLayout_makes_no_fiber_panes_for_sources_beyond_the_wavelength_sources)
{
    RecordingKit kit;
    LayoutInputs in = Inputs("BCL", VideoConfiguration::Files, {0, 1, 2, 3}, {0}, {1, 2, 3});
    in.sourceCount = kMaxVideoSources;
    BuildDefaultLayout(kit, in);
    for (int s = 4; s < kMaxVideoSources; ++s)
        for (SourcePaneKind k : {SourcePaneKind::Scene, SourcePaneKind::Visualizations, SourcePaneKind::Events,
                                 SourcePaneKind::Combo})
            EXPECT_FALSE(kit.HasPane(SourcePaneId(k, s))) << SourcePaneId(k, s);
    EXPECT_TRUE(kit.DockedAt(33253, LayoutSide::Right, 913));
}

// Inputs assigns the roles for this edition, with 410 nm on source 2. That source therefore stands
// directly after 904, and 1013 follows 1042, where the three-wavelength layout would still have
// 1044.
TEST(DefaultLayouts, TwoWavelengthLayoutLeavesOutThe560nmSource)
{
    RecordingKit kit;
    BuildDefaultLayout(kit, Inputs("BCM", VideoConfiguration::Cameras, {0, 1, 2}, {0}, {1, 2}));
    EXPECT_TRUE(kit.DockedAt(922, LayoutSide::Right, 904));  // 410 nm is source 2
    EXPECT_TRUE(kit.DockedAt(903, LayoutSide::Right, 922));
    EXPECT_TRUE(kit.DockedAt(907, LayoutSide::Right, 934));
    EXPECT_TRUE(kit.DockedAt(1013, LayoutSide::Right, 1042));
    EXPECT_FALSE(kit.HasPane(1044));
    EXPECT_FALSE(kit.HasPane(923));
    EXPECT_EQ(kit.GroupOf(934), Ids({934, 928, 1052, 940, 1022}));
    EXPECT_TRUE(kit.AllHeldFreed());
}

// Both ways into the fallback are covered: no configuration at all, and a configuration without an
// active source. The pane counts make sure that nothing is built beyond the two panes named.
TEST(DefaultLayouts, FallbackByEdition)
{
    RecordingKit exp;
    EXPECT_EQ(BuildDefaultLayout(exp, Inputs("BCL", VideoConfiguration::None, {})), DefaultLayoutKind::Fallback);
    EXPECT_EQ(exp.GroupOf(1010), Ids({1010, 914}));
    EXPECT_EQ(exp.shown, std::vector<int>{1010});
    EXPECT_EQ(exp.panes.size(), 2u);

    RecordingKit plain;
    BuildDefaultLayout(plain, Inputs("BCF", VideoConfiguration::Files, {}));
    EXPECT_TRUE(plain.DockedAt(914, LayoutSide::Left, 0));
    EXPECT_TRUE(plain.DockedAt(46063, LayoutSide::Bottom, 0));
    EXPECT_EQ(plain.panes.size(), 2u);
}

// The kit ignores the docking of 907, so 903, which is docked against it, ends at the edge with
// neighbour 0. Hold and Free skip the missing pane too, which keeps the width check meaningful for
// the rest.
TEST(DefaultLayouts, PaneTheFactoryCannotMakeIsSkippedAndItsNeighboursDockAtTheEdge)
{
    RecordingKit kit;
    kit.unmakeable = {907};
    BuildDefaultLayout(kit, Inputs("BCFG", VideoConfiguration::Files, {0}));
    EXPECT_FALSE(kit.HasPane(907));
    EXPECT_TRUE(kit.DockedAt(903, LayoutSide::Right, 0));
    EXPECT_TRUE(kit.AllHeldFreed());
}

} // namespace
