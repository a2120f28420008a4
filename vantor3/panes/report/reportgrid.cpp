/*
 * Turns the analysis results into table rows. Two lists must line up for this: element i of the
 * global analysis list belongs to entry i of each group's results. OnSetup fixes the columns,
 * fonts and first headings, while FillResults empties the table, adapts two headings to the
 * grouping and appends the rows one at a time.
 */
#include "vantor3/panes/report/reportgrid.h"

#include <QFont>
#include <QHeaderView>
#include <QTableWidget>

#include <cstdio>

#include "vantor3/core/coreutils.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"

namespace {

constexpr COLORREF kValueColor = RGB(255, 255, 255);

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The block number picks the switch here and also indexes the group's stats in FillResults, so
// this order must match the order of the stats.
bool ParameterOn(const QVX_AnalElemBasic& e, int block)
{
    switch (block) {
    case 0: return e.m_time != 0;
    case 1: return e.m_trackLength != 0;
    case 2: return e.m_speed != 0;
    case 3: return e.m_entries != 0;
    case 4: return e.m_latency != 0;
    default: return false;
    }
}

} // namespace

UGReportGrid::UGReportGrid() = default;

void UGReportGrid::OnSetup()
{
    QFont heading("Tahoma");
    heading.setPixelSize(13);
    heading.setBold(true);
    QFont normal("Tahoma");
    normal.setPixelSize(13);
    SetHeadingFont(heading);
    SetDefaultFont(normal);
    SetHeadingColor(RGB(182, 207, 242));
    SetDefaultBackColor(kValueColor);
    SetSideHeadingCount(1);
    SetHeadingRowCount(1);
    SetNumberCols(kReportColumnCount);
    SetNumberRows(0);
    SetRowHeight(-1, 20);
    SetColWidth(-1, 10);
    SetColWidth(0, 240);
    SetColWidth(1, 100);
    const char* headings[kReportColumnCount] = {"Parameter", "Group", "Mean", "Std Dev", "N Sessions"};
    for (int c = 0; c < kReportColumnCount; ++c) {
        QuickSetText(c, -1, headings[c]);
        SetCellAlignment(c, -1, ui::GA_CENTER | ui::GA_VCENTER);
    }
    if (QTableWidget* t = GetWidget()) {
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setWordWrap(true);
        // Columns follow the top heading when dragged; rows keep their height.
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
}

void UGReportGrid::ClearRows()
{
    SetNumberRows(0);
    RedrawAll();
}

void UGReportGrid::FillResults(const QVX_ExperimentList& list)
{
    QTableWidget* t = GetWidget();
    // Painting is held back while the rows are rebuilt, and the end of the function switches it on
    // again. An early return added in between would leave the table frozen.
    if (t != nullptr)
        t->setUpdatesEnabled(false);
    SetNumberRows(0);
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (e != nullptr) {
        // A negative grouping descriptor means no grouping. Without a current experiment both
        // headings keep their last texts.
        const bool grouped = e->m_groupingDescr >= 0;
        QuickSetText(1, -1, grouped ? "Group" : "Session");
        QuickSetText(2, -1, grouped ? "Mean" : "Value");
    }
    const QVX_AnalElemList& elements = GlobalAnalElemList();
    int row = 0;
    for (std::size_t i = 0; i < elements.GetCount(); ++i) {
        const QVX_AnalElemBasic& el = *elements.GetElement(i);
        // Global elements stop after time, track length and speed; entries and latency are
        // reported only for the other kinds.
        const int blocks = el.GetKind() == QVX_AnalElemBasic::kGlobal ? 3 : 5;
        for (int b = 0; b < blocks; ++b) {
            if (!ParameterOn(el, b))
                continue;
            // Groups form the innermost loop, so the groups of one parameter stand next to each
            // other. Groups A and B with time and speed switched on give time A, time B, speed A,
            // speed B.
            for (const auto& g : list.m_groups) {
                // A group without results, or with fewer results than there are elements, gets no
                // row here; this also keeps the index below in range.
                if (g->m_results.empty() || i >= g->m_results.size())
                    continue;
                const QVX_GroupResult& r = g->m_results[i];
                const QVX_GroupStat& st = r.stats[static_cast<std::size_t>(b)];
                // The table grows before its cells are written, and row is the index of the next
                // free row.
                SetNumberRows(row + 1);
                QuickSetText(0, row, st.longLabel);
                QuickSetText(1, row, g->m_name);
                QuickSetText(2, row, Format("%.3f", RoundToDecimals(st.mean, 3)));
                QuickSetText(3, row, Format("%.3f", RoundToDecimals(st.sd, 3)));
                QuickSetText(4, row, std::to_string(r.sessions.size()));
                for (int c = 2; c < kReportColumnCount; ++c) {
                    SetCellAlignment(c, row, ui::GA_LEFT | ui::GA_VCENTER);
                    SetCellBackColor(c, row, kValueColor);
                }
                ++row;
            }
        }
    }
    if (t != nullptr)
        t->setUpdatesEnabled(true);
    RedrawAll();
}
