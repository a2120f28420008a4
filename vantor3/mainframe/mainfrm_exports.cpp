// The main frame's side of the analysis report and the export dialogs: the "Table" pane
// presented and filled, the report rebuilt after an analysis.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/report/reportview.h"

void CMainFramePaneHost::ShowAnalysisReportView(bool activate)
{
    QVX_ExperimentList& list = MainExperimentList();
    if (list.GetCurrentExperimentIndex() < 0 || list.m_groups.empty())
        return;
    if (!IsReportPaneOpen()) {
        Frame().PresentPane(PaneId::Table);
        Frame().LogPresentation("mainfrm", __LINE__, "C241", "Analysis report view presented", "Analysis report view presented");
    }
    if (activate)
        if (CNorvPane* pane = Frame().FindPane(PaneId::Table))
            Frame().ShowPane(pane);
    if (!IsReportPaneOpen())
        return;
    ReportViewPtr->Refresh();
    if (list.FirstGroupHasSessions())
        ReportViewPtr->Rebuild();
}

void CMainFrame::RebuildReportView()
{
    if (IsReportPaneOpen())
        ReportViewPtr->Rebuild();
}

void CMainFrame::RefreshReportView()
{
    if (IsReportPaneOpen())
        ReportViewPtr->Refresh();
}
