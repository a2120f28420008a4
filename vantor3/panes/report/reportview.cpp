/*
 * Hosts the report grid in a window and keeps its columns fitted to the width. Creating the view
 * builds the grid and fills it through Rebuild, and each layout callback of the window stretches
 * the grid and computes the columns again. The pane publishes its view through ReportViewPtr when
 * it is attached, and both destructors withdraw it.
 */
#include "vantor3/panes/report/reportview.h"
#include "vantor3/panes/propbase/viewwindow.h"

#include <QResizeEvent>
#include <QTableWidget>
#include <QWidget>

#include "vantor3/model/experiment.h"

CReportView* ReportViewPtr = nullptr;

ReportColumnWidths ComputeReportColumnWidths(int width, int headingWidth, int scrollBarWidth, bool valuesPerSession)
{
    ReportColumnWidths w;
    w.heading = headingWidth;
    if (valuesPerSession) {
        // A width of 610 with a heading of 10 gives three columns of 200. The last two columns
        // shrink to 0, as one session has no deviation or session count worth showing.
        const int each = (width - headingWidth) / 3;
        w.columns[0] = w.columns[1] = w.columns[2] = each;
        w.columns[3] = w.columns[4] = 0;
    } else {
        w.columns[0] = 240;
        w.columns[1] = 100;
        // A width of 667 with a heading of 10 and a scroll bar of 17 leaves 300, so 100 for each
        // of the three number columns. The division drops up to two pixels.
        const int each = (width - headingWidth - 240 - 100 - scrollBarWidth) / 3;
        w.columns[2] = w.columns[3] = w.columns[4] = each;
    }
    return w;
}

CReportView::CReportView() = default;

CReportView::~CReportView()
{
    // The comparison keeps an older view from clearing the pointer after a newer one was attached.
    if (ReportViewPtr == this)
        ReportViewPtr = nullptr;
}

std::unique_ptr<ui::CWnd> CReportView::CreateView(QWidget* parent)
{
    // The callback captures the view's bare pointer and does not keep the view alive. If the
    // window cannot be created, the view is destroyed on return.
    auto view = std::make_unique<CReportView>();
    // The view's window: the view lays its grids out in it at every resize.
    if (!view->CreateWnd(new ViewWindow(parent, [v = view.get()](QWidget& w) {
            if (QTableWidget* t = v->m_grid.GetWidget()) {
                CoverWindow(t, w);
                t->update();
            }
            v->AdjustColumns();
        })))
        return nullptr;
    return view;
}

int CReportView::OnCreate()
{
    if (m_grid.GetWidget() == nullptr) {
        if (!m_grid.Create(GetWidget()))
            return -1;
        m_grid.GetWidget()->setObjectName(QString::number(kReportGridId));
        m_grid.GetWidget()->setGeometry(GetWidget()->rect());
        m_grid.GetWidget()->show();
    }
    Rebuild();
    return 0;
}

void CReportView::Refresh()
{
    m_grid.ClearRows();
    m_grid.RedrawAll();
    if (QWidget* w = GetWidget())
        w->update();
}

void CReportView::Rebuild()
{
    // The rows are emptied first, then the columns are laid out, then the rows are filled from the
    // main experiment list.
    Refresh();
    AdjustColumns();
    m_grid.FillResults(MainExperimentList());
    m_grid.RedrawAll();
}

void CReportView::AdjustColumns()
{
    if (GetWidget() == nullptr || m_grid.GetWidget() == nullptr)
        return;
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    // This must agree with the grouping test in FillResults, or the headings and widths would
    // describe different report shapes. Without an experiment the grouped layout applies.
    const bool perSession = e != nullptr && e->m_groupingDescr < 0;
    // Set before the call below, which reads the same width back as the heading width.
    m_grid.SetColWidth(-1, 10);
    const ReportColumnWidths w =
        ComputeReportColumnWidths(GetWidget()->width(), m_grid.GetColWidth(-1), m_grid.GetVScrollBarWidth(), perSession);
    for (int c = 0; c < kReportColumnCount; ++c)
        m_grid.SetColWidth(c, w.columns[c]);
}

// ---- the pane -------------------------------------------------------------------------------------

CReportPane::CReportPane() : CNorvPane(kReportPaneId)
{
    SetViewClass([](QWidget* parent) { return CReportView::CreateView(parent); });
}

CReportPane::~CReportPane()
{
    // m_view is only compared here, not followed.
    if (m_view != nullptr && ReportViewPtr == m_view)
        ReportViewPtr = nullptr;
}

void CReportPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // Null, or a view of another type, gives null, and the public pointer is then cleared too.
    m_view = dynamic_cast<CReportView*>(view);
    ReportViewPtr = m_view;
}

bool IsReportPaneOpen() { return ReportViewPtr != nullptr && ReportViewPtr->GetSafeHwnd() != nullptr; }
