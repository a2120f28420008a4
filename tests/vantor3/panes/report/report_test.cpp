// The analysis report: column widths of its two shapes, the rows the table makes from the
// analysis results (switched-off parameters and groups without results make none), and Refresh
// leaving the table empty until the next Rebuild.
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/report/reportview.h"

namespace {

// The grouped widths add up to 673, which is 700 - 10 - 17: after 240 and 100 the remaining 333
// are split into three times 111. Per session the three columns share 690, which is 700 - 10, so
// the 17 is not taken off there.
TEST(ReportColumns, widths_of_the_grouped_and_the_per_session_shapes)
{
    // A width of 0 stands for a hidden column; the per-session shape has no use for the last two.
    struct Case {
        bool perSession;
        int widths[kReportColumnCount];
    } cases[] = {
        {false, {240, 100, 111, 111, 111}},
        {true, {230, 230, 230, 0, 0}},
    };
    for (const Case& c : cases) {
        const ReportColumnWidths w = ComputeReportColumnWidths(700, 10, 17, c.perSession);
        for (int i = 0; i < kReportColumnCount; ++i)
            EXPECT_EQ(w.columns[i], c.widths[i]) << "column " << i << (c.perSession ? " per session" : " grouped");
    }
}

// Fills the global experiment and element lists with small, predictable results. The lists outlive
// a test, so what SetUp adds must be removed again in TearDown.
class ReportGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVX_ExperimentList& list = MainExperimentList();
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "E";
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        // The global element and one zone element with only time and latency on.
        QVX_AnalElemList& elements = GlobalAnalElemList();
        // The elements must exist before AddGroup runs, because it sizes each group's results by
        // the number of elements.
        elements.Rebuild(1, 0);
        QVX_AnalElemBasic& zone = *elements.GetElement(1);
        // Only the zone loses these parameters; the global element keeps its own switches. The
        // stats keep their positions, so the zone's remaining rows carry the labels P1.0 and P1.4.
        zone.m_trackLength = zone.m_speed = zone.m_entries = 0;
        AddGroup("G1", 2, 1.23456);
        AddGroup("G2", 1, 7.0);
        // This group has a name but no results, so it must not add a row. Otherwise the count of
        // 10 in the test would be wrong.
        list.m_groups.push_back(std::make_unique<QVX_Group>());  // a group without results
        list.m_groups.back()->m_name = "Empty";
    }
    void TearDown() override
    {
        // Both lists are shared by the whole program; groups left behind would give the next test
        // extra rows.
        MainExperimentList().Clear();
        GlobalAnalElemList().Clear();
    }
    // Gives each parameter its own mean and label, so a cell shows where it came from. The mean
    // grows by 1 per parameter: for G1, parameter 4 has 1.23456 + 4 = 5.23456, shown as 5.235.
    static void AddGroup(const char* name, int sessions, double mean)
    {
        auto g = std::make_unique<QVX_Group>();
        g->m_name = name;
        g->m_results.resize(GlobalAnalElemList().GetCount());
        for (std::size_t el = 0; el < g->m_results.size(); ++el) {
            QVX_GroupResult& r = g->m_results[el];
            // The sessions stay empty, as only their number matters here: it appears in the last
            // column.
            r.sessions.resize(static_cast<std::size_t>(sessions));
            for (std::size_t b = 0; b < r.stats.size(); ++b) {
                r.stats[b].mean = mean + static_cast<double>(b);
                r.stats[b].sd = 0.5;
                r.stats[b].longLabel = "P" + std::to_string(el) + "." + std::to_string(b);
            }
        }
        MainExperimentList().m_groups.push_back(std::move(g));
    }
};

TEST_F(ReportGridTest, rows_per_switched_on_parameter_and_group_with_results)
{
    QWidget parent;
    parent.resize(700, 300);
    std::unique_ptr<ui::CWnd> wnd = CReportView::CreateView(&parent);
    ASSERT_TRUE(wnd);
    // CreateView returns the general window type, so the cast is needed to reach the grid. The
    // unique_ptr keeps ownership and view only borrows it.
    auto* view = dynamic_cast<CReportView*>(wnd.get());
    ASSERT_NE(view, nullptr);
    UGReportGrid& grid = view->GetGrid();
    // An index of 0 or above selects the grouped shape; -1, used further down, selects the
    // per-session one.
    MainExperimentList().GetCurrentExperiment()->m_groupingDescr = 0;
    view->Rebuild();

    // Cells are addressed by column first and row second, and row -1 holds the headings.
    EXPECT_EQ(grid.QuickGetText(1, -1), "Group");
    EXPECT_EQ(grid.QuickGetText(2, -1), "Mean");
    // Global: three parameters x two groups; zone: time and latency x two groups.
    ASSERT_EQ(grid.GetNumberRows(), 10);
    // Rows run by element, then parameter, then group. Row 5 is thus the third global parameter
    // for G2, with mean 7 + 2 = 9, and row 8 comes after the six global rows and the two for the
    // zone's time.
    const struct {
        int row;
        const char* parameter;
        const char* group;
        const char* mean;
        const char* n;
    } rows[] = {
        {0, "P0.0", "G1", "1.235", "2"}, {1, "P0.0", "G2", "7.000", "1"}, {5, "P0.2", "G2", "9.000", "1"},
        {6, "P1.0", "G1", "1.235", "2"}, {8, "P1.4", "G1", "5.235", "2"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(grid.QuickGetText(0, r.row), r.parameter) << r.row;
        EXPECT_EQ(grid.QuickGetText(1, r.row), r.group) << r.row;
        EXPECT_EQ(grid.QuickGetText(2, r.row), r.mean) << r.row;
        EXPECT_EQ(grid.QuickGetText(3, r.row), "0.500") << r.row;
        EXPECT_EQ(grid.QuickGetText(4, r.row), r.n) << r.row;
    }

    // Ungrouped: the per-session headings; Refresh empties the table until the next Rebuild.
    MainExperimentList().GetCurrentExperiment()->m_groupingDescr = -1;
    view->Rebuild();
    EXPECT_EQ(grid.QuickGetText(1, -1), "Session");
    EXPECT_EQ(grid.QuickGetText(2, -1), "Value");
    EXPECT_EQ(grid.GetColWidth(3), 0) << "the deviation column is hidden per session";
    view->Refresh();
    EXPECT_EQ(grid.GetNumberRows(), 0);
    view->Rebuild();
    // The switch to the per-session shape changes headings and widths but not the number of rows
    // in this data.
    EXPECT_EQ(grid.GetNumberRows(), 10);
}

} // namespace
