// The main frame's side of the analysis report and the export dialogs: the "Table" pane
// presented and filled, the report rebuilt after an analysis, and the extractor dialog.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/extractor/ui/extractdialog.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/report/reportview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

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

// "&Extractor...": file playback stops, then the dialog runs over the first file source whose
// video file is open; with none open it does not run.
void CMainFrame::OnExtractor()
{
    CExtractDialog dialog(GetWidget(), &GetVideoState().captureLog);
    OnFileStop();
    bool ready = false;
    const VideoConfigState& config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources && !ready; ++i)
        if (config.fileOn[static_cast<std::size_t>(i)])
            if (QVX_SourceProcessor* p = GetSourceProcessor(i))
                ready = p->IsVideoFileOpen();
    if (ready)
        dialog.DoModal();
}
