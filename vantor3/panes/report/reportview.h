// The analysis report view and its docking pane "Table" (1017). CReportView hosts the report
// table (UGReportGrid) as a child filling its client area, lays out the table's columns for the
// two report shapes (values per session, or mean and deviation per group) and empties or
// rebuilds the report on request; the table fills itself from the main experiment list.
//
// ReportViewPtr is the process-wide pointer to the open view: set when the pane attaches its
// view, cleared when the pane or the view goes. Callers test it (IsReportPaneOpen) before use.
//
// UI thread only.
#pragma once

#include <QSize>

#include <memory>
#include <string>

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"
#include "vantor3/panes/report/reportgrid.h"

constexpr int kReportPaneId = 1017;

// The column widths for a client `width` pixels wide: the row-heading column, then columns 0 to 4.
// `grouped` is false only when an experiment is current and its sessions are not grouped.
struct ReportColumnWidths {
    int heading = 10;
    int columns[kReportColumnCount] = {};
};
ReportColumnWidths ComputeReportColumnWidths(int width, int headingWidth, int scrollBarWidth, bool valuesPerSession);

class CReportView : public ui::CWnd {
public:
    CReportView();
    ~CReportView() override;
    static std::unique_ptr<ui::CWnd> CreateView(QWidget* parent);

    UGReportGrid& GetGrid() { return m_grid; }

    // Empties the report (no rows) and redraws; nothing is refilled.
    void Refresh();
    // Empties the report, lays out the columns and fills the rows from the analysis results.
    void Rebuild();
    // The column widths for the view's client width and the current experiment's grouping.
    void AdjustColumns();

protected:
    int OnCreate() override;

private:
    UGReportGrid m_grid;
};

class CReportPane : public CNorvPane {
public:
    CReportPane();
    ~CReportPane() override;
    std::string GetTitle() const override { return "Table"; }
    QSize GetDefaultSize() const override { return QSize(500, 200); }
    void AttachView(ui::CWnd* view) override;
    CReportView* GetView() const { return m_view; }

private:
    CReportView* m_view = nullptr;
};

extern CReportView* ReportViewPtr;
bool IsReportPaneOpen();
