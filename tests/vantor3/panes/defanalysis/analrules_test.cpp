/*
 * Checks the rules behind the analysis parameters pane on plain data, without opening a window.
 * Grid row ids are turned into a chart selection and back, and that selection is judged against an
 * element list. Other tests cover the object choices, the state of the commands, the export names,
 * the chart's series and points, and the interval limits. The chart tests follow a fixed order:
 * series are built from the groups first, and points are filled into them afterwards.
 */
#include "vantor3/panes/defanalysis/analrules.h"

#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"

#include <gtest/gtest.h>

using namespace defanal;

namespace {

// Global element, zones 0 and 1, sequence 0.
QVX_AnalElemList MakeList()
{
    QVX_AnalElemList list;
    // Zones come before sequences after the global element. Zone z is element 1 + z, and sequence
    // q is 1 + 2 + q, so sequence 0 is element 3.
    list.Rebuild(2, 1);
    return list;
}

} // namespace

TEST(AnalSelection, ValidityByKindAndFlag)
{
    QVX_AnalElemList list = MakeList();
    ASSERT_EQ(list.GetCount(), 4u);
    // Latency is switched off for zone 1 alone, so parameter 4 of element 2 turns invalid while
    // the other parameters of that element stay valid.
    list.GetElement(2)->m_latency = 0;
    // The selection's fields are element, parameter, kind, zone and sequence. Kind 0 is global, 1
    // a zone and 2 a sequence, and the element must agree with it: {1, 3, 1, 1, -1} fails because
    // element 1 is zone 0, not zone 1. Parameter 3 fails on the global element, which has 0 to 2,
    // and element 4 lies past the end of the list.
    const struct {
        ChartSelection s;
        bool valid;
    } cases[] = {
        {{0, 0, 0, -1, -1}, true},   {{0, 3, 0, -1, -1}, false}, {{-1, 0, 0, -1, -1}, false},
        {{4, 0, 0, -1, -1}, false},  {{1, 3, 1, 0, -1}, true},   {{1, 3, 1, 1, -1}, false},
        {{2, 4, 1, 1, -1}, false},   {{2, 2, 1, 1, -1}, true},   {{3, 4, 2, -1, 0}, true},
        {{3, 4, 1, 0, -1}, false},   {{1, 0, 2, -1, 0}, false},  {{0, 0, 5, -1, -1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSelectionValid(c.s, list), c.valid) << c.s.element << "/" << c.s.parameter << "/" << c.s.kind;
}

TEST(AnalSelection, RowsMoveTheSelectionAndIdsComeBack)
{
    QVX_AnalElemList list = MakeList();
    ChartSelection s;
    // The row's kind is one higher than the selection's, and its code is 102 above the parameter.
    // Kind 2, code 105, number 1 therefore gives kind 1, parameter 3 and element 1 + 1 = 2.
    EXPECT_TRUE(SelectionFromRow(MakePackedId4x8x20(2, 105, 1), true, list, s));
    EXPECT_EQ(s.element, 2);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.zone, 1);
    EXPECT_EQ(s.sequence, -1);
    EXPECT_EQ(s.parameter, 3);
    EXPECT_EQ(SelectedCheckBoxId(s, list), MakePackedId4x8x20(2, 105, 1));

    // The same selection is used again, so a sequence row has to replace what the zone row left in
    // it.
    EXPECT_TRUE(SelectionFromRow(MakePackedId4x8x20(3, 106, 0), true, list, s));
    EXPECT_EQ(s.element, 3);
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(SelectedCheckBoxId(s, list), MakePackedId4x8x20(3, 106, 0));

    // Category and object rows leave it alone; the global box has three parameters only.
    const ChartSelection before = s;
    // A false result means the row does not affect the chart. Code 105 is refused under kind 1
    // because it would be parameter 3.
    EXPECT_FALSE(SelectionFromRow(MakePackedId4x8x20(1, 1, 0), true, list, s));
    EXPECT_FALSE(SelectionFromRow(MakePackedId4x8x20(0, 100, 0), true, list, s));
    EXPECT_FALSE(SelectionFromRow(MakePackedId4x8x20(1, 105, 0), true, list, s));
    EXPECT_EQ(s.element, before.element);

    EXPECT_TRUE(SelectionFromRow(MakePackedId4x8x20(1, 103, 0), true, list, s));
    EXPECT_EQ(s.element, 0);
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.parameter, 1);
    EXPECT_EQ(SelectedCheckBoxId(s, list), MakePackedId4x8x20(1, 103, 0));
    // Unticking clears element and parameter.
    EXPECT_TRUE(SelectionFromRow(MakePackedId4x8x20(1, 103, 0), false, list, s));
    EXPECT_EQ(s.element, -1);
    EXPECT_EQ(s.parameter, -1);
    EXPECT_FALSE(SelectedCheckBoxId(s, list).has_value());
}

TEST(AnalObjects, ChoicesOfActiveObjectsAndTheirNumbers)
{
    int selected = 0;
    // Entry 0 is "N/A", so two active objects give three choices. The inactive second LED is
    // skipped, but the third keeps its own number in the text.
    auto choices = MakeObjectChoices({true, false, true}, false, 2, &selected);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[1].text, "LED 1");
    EXPECT_EQ(choices[2].text, "LED 3");
    // The value is the entry's position counted from 1, not the LED number: "N/A" is 1, "LED 1" is
    // 2 and "LED 3" is 3. This is why the object is read back from the text.
    EXPECT_EQ(choices[2].value, 3);
    EXPECT_EQ(selected, 3);
    // A selected LED that is not active shows "N/A".
    MakeObjectChoices({true, false, true}, false, 1, &selected);
    EXPECT_EQ(selected, 1);
    choices = MakeObjectChoices(std::vector<bool>(12, true), true, 11, &selected);
    EXPECT_EQ(choices.back().text, "Marker 12");
    // Marker 12 is the thirteenth entry after "N/A". Its two digits also test that the text is
    // parsed to its end further down.
    EXPECT_EQ(selected, 13);
    EXPECT_EQ(ObjectOfChoiceText("LED 2", false), 1);
    EXPECT_EQ(ObjectOfChoiceText("Marker 12", true), 11);
}

TEST(AnalCommands, RulesOfTheTenCommands)
{
    // The starting state allows as much as possible, so each later case copies it and changes what
    // it wants to test.
    AnalCommandState idle;
    idle.configuration = 1;
    idle.experiment = idle.results = idle.groups = idle.analysing = true;
    idle.groupingDescr = 0;
    idle.hasDescriptors = idle.hasSessions = idle.elementsNotEmpty = true;
    // These eight commands are enabled in the starting state. The remaining two, 33340 and 33375,
    // are checked separately because they are hidden there.
    const UINT all[] = {33342, 33304, 33312, 33305, 33313, 33357, 33344, 33358};
    for (UINT id : all)
        EXPECT_EQ(AnalCommandRule(id, idle).enabled, std::optional<bool>(true)) << id;
    EXPECT_EQ(AnalCommandRule(33340, idle).visible, std::optional<bool>(false));
    EXPECT_EQ(AnalCommandRule(33312, idle).visible, std::optional<bool>(true));
    EXPECT_EQ(AnalCommandRule(33375, idle).visible, std::optional<bool>(false));

    // While a computation runs Stop shows and Run hides; everything else is off.
    AnalCommandState running = idle;
    running.computing = true;
    EXPECT_EQ(AnalCommandRule(33340, running).visible, std::optional<bool>(true));
    EXPECT_EQ(AnalCommandRule(33340, running).enabled, std::optional<bool>(true));
    EXPECT_EQ(AnalCommandRule(33312, running).visible, std::optional<bool>(false));
    for (UINT id : {33342u, 33304u, 33305u, 33313u, 33357u, 33344u, 33358u})
        EXPECT_EQ(AnalCommandRule(id, running).enabled, std::optional<bool>(false)) << id;

    // Cameras: the live locks disable everything but Stop.
    for (auto lock : {&AnalCommandState::liveCommandLock, &AnalCommandState::wizardRunning,
                      &AnalCommandState::allActiveRecording}) {
        // Each pass starts from a fresh copy with a single flag set, which shows that one lock is
        // enough to disable the commands.
        AnalCommandState s = idle;
        s.*lock = true;
        for (UINT id : all)
            EXPECT_EQ(AnalCommandRule(id, s).enabled, std::optional<bool>(false)) << id;
    }
    // Files viewed as recorded: Run hidden, interval, chart, table and exports off.
    AnalCommandState files = idle;
    files.configuration = 2;
    files.analysing = false;
    EXPECT_EQ(AnalCommandRule(33312, files).visible, std::optional<bool>(false));
    for (UINT id : {33342u, 33304u, 33313u, 33357u, 33344u, 33358u})
        EXPECT_EQ(AnalCommandRule(id, files).enabled, std::optional<bool>(false)) << id;
    EXPECT_EQ(AnalCommandRule(33305, files).enabled, std::optional<bool>(true));
    // Statistics need a grouping descriptor.
    AnalCommandState ungrouped = idle;
    ungrouped.groupingDescr = -1;
    EXPECT_EQ(AnalCommandRule(33358, ungrouped).enabled, std::optional<bool>(false));
    EXPECT_EQ(AnalCommandRule(33344, ungrouped).enabled, std::optional<bool>(true));
    // Another configuration leaves most of them to the class library.
    AnalCommandState none = idle;
    none.configuration = 0;
    none.results = false;
    // An empty optional means that the rule gives no verdict, which is different from disabling
    // the command.
    EXPECT_FALSE(AnalCommandRule(33344, none).enabled.has_value());
}

TEST(AnalExport, ProposedNamesInTheResultsFolder)
{
    // A root stored with '\' and one without its final separator name the same folder.
    const std::string folder = ResultsFolder("C:\\Data\\", "Exp1");
    EXPECT_EQ(folder, "C:/Data/Exp1/Results/");
    EXPECT_EQ(ProposedExportName(folder, "Exp1", "Master", false), "C:/Data/Exp1/Results/Exp1_Master.csv");
    EXPECT_EQ(ProposedExportName(folder, "Exp1", "Master", true), "C:/Data/Exp1/Results/Exp1_Master_Stat.csv");
    EXPECT_EQ(ResultsFolder("/data/", "E"), "/data/E/Results/");
    EXPECT_EQ(ResultsFolder("/data", "E"), "/data/E/Results/");
}

namespace {

std::vector<std::unique_ptr<QVX_Group>> MakeGroups(int n, int elements)
{
    std::vector<std::unique_ptr<QVX_Group>> groups;
    for (int i = 0; i < n; ++i) {
        auto g = std::make_unique<QVX_Group>();
        g->m_name = "G" + std::to_string(i + 1);
        g->m_results.resize(static_cast<std::size_t>(elements));
        for (auto& r : g->m_results) {
            // Group i has the mean 1.23456 + i, and only statistic 1 is filled, so the chart tests
            // ask for that one.
            r.stats[1].mean = 1.23456 + i;
            r.stats[1].longLabel = "Total Track Length (cm)";
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

std::vector<const QVX_Group*> View(const std::vector<std::unique_ptr<QVX_Group>>& groups)
{
    // The pointers do not own the groups, so the vector passed in must outlive the view.
    std::vector<const QVX_Group*> out;
    for (const auto& g : groups)
        out.push_back(g.get());
    return out;
}

} // namespace

TEST(AnalChart, SeriesLegendTitlesAndRoundedPoints)
{
    // The sizes sit on the limits: ten groups fit one legend column, eleven to twenty take two,
    // and twenty-one hide the legend. The column count is not checked once it is hidden.
    const struct {
        int groups;
        bool legend;
        int columns;
    } legends[] = {{10, true, 1}, {11, true, 2}, {20, true, 2}, {21, false, 2}};
    for (const auto& l : legends) {
        auto groups = MakeGroups(l.groups, 1);
        ChartContent chart;
        chart.BuildSeries(View(groups), false);
        EXPECT_EQ(chart.series.size(), static_cast<std::size_t>(l.groups));
        EXPECT_EQ(chart.legendVisible, l.legend) << l.groups;
        if (l.legend) {
            EXPECT_EQ(chart.legendColumns, l.columns) << l.groups;
        }
        EXPECT_EQ(chart.xTitle, "Sessions");
    }
    auto groups = MakeGroups(2, 2);
    ChartContent chart;
    chart.BuildSeries(View(groups), true);
    EXPECT_EQ(chart.xTitle, "Groups");
    chart.FillSeriesPoints(View(groups), -1, 1);
    EXPECT_EQ(chart.yTitle, "No data");
    EXPECT_TRUE(chart.series[0].points.empty());
    chart.FillSeriesPoints(View(groups), 1, 1);
    EXPECT_EQ(chart.yTitle, "Total Track Length (cm)");
    ASSERT_EQ(chart.series[1].points.size(), 1u);
    EXPECT_EQ(chart.series[1].points[0].argument, " ");
    // The second group's mean 2.23456 is rounded to three decimals, 2.235. The factor is the next
    // double above 1, and the comparison accepts such a last-bit difference.
    EXPECT_DOUBLE_EQ(chart.series[1].points[0].value, 2.235 * 1.0000000000000002);
    // An element group 0 has no record for: no points, the title stays.
    chart.RemoveAllPoints();
    // Element 5 lies beyond the two records of each group. Unlike element -1, which sets "No
    // data", it leaves the earlier title in place.
    chart.FillSeriesPoints(View(groups), 5, 1);
    EXPECT_TRUE(chart.series[0].points.empty());
    EXPECT_EQ(chart.yTitle, "Total Track Length (cm)");
    // After the series are cleared nothing is added until they are built again.
    chart.ClearAllSeries();
    chart.FillSeriesPoints(View(groups), 1, 1);
    EXPECT_TRUE(chart.series.empty());
}

TEST(AnalInterval, ClampingAndTheOrderOfBeginAndEnd)
{
    std::optional<std::string> shown;
    EXPECT_EQ(ClampIntervalText("75", 59, &shown), 59);
    EXPECT_EQ(shown, std::optional<std::string>("59"));
    // The variable still holds "59" from the call before, so this also checks that an accepted
    // number clears it.
    EXPECT_EQ(ClampIntervalText("42", 99, &shown), 42);
    EXPECT_FALSE(shown.has_value());
    EXPECT_EQ(ClampIntervalText("", 59, &shown), 0);

    AnalysisInterval in;
    in.wholeSession = 0;
    in.beginSeconds = 59;
    // The totals are computed again after the fields change and before the interval is judged. A
    // begin of 59 s is accepted against the default end of 60 s, while 0:01:00 equals the end and
    // is refused.
    in.ComputeTimes();
    EXPECT_TRUE(in.IsAcceptable());
    in.beginSeconds = 0;
    in.beginMinutes = 1;
    in.ComputeTimes();
    EXPECT_FALSE(in.IsAcceptable());
    // With the whole session chosen the times no longer count, so even a begin of 5:01:00 passes.
    in.wholeSession = 1;
    in.beginHours = 5;
    in.ComputeTimes();
    EXPECT_TRUE(in.IsAcceptable());
}
