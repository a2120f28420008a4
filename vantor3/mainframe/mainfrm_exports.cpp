// The main frame's side of the analysis report and the export dialogs: the "Table" pane
// presented and filled, the report rebuilt after an analysis, the extractor dialog and the
// recorded-events export of the current session.
#include "vantor3/mainframe/mainfrm_base.h"

#include <cstdio>

#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/extractor/ui/extractdialog.h"
#include "vantor3/extractor/ui/extracteventsdialog.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/recnaming.h"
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

// The recorded-events export of the current session, for the session whose recordings the
// video sources have loaded: the behaviour recording at view position 0 and, in the photometry
// systems, the 465 nm, 560 nm and 410 nm recordings at positions 1, 2 and 3. The files are
// proposed in the experiment's Results folder as "<experiment>_Session<n>_Event...".
void CMainFrame::ExportRecordedEventsOfCurrentSession()
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const int index = list.GetCurrentSessionIndex();
    if (!e || index < 0 || index >= static_cast<int>(e->m_sessions.size()))
        return;
    CExtractEventsLiteDialog dialog(GetWidget(), &GetVideoState().captureLog);
    dialog.m_positions[0] = 0;
    CVantorApp* app = GetVantorApp();
    if (app && app->GetEdition().IsPhotometrySystem()) {
        dialog.m_positions[1] = View465Index() > 0 ? View465Index() : -1;
        dialog.m_positions[2] = View560Index() > 0 ? View560Index() : -1;
        dialog.m_positions[3] = View410Index() > 0 ? View410Index() : -1;
    }
    const std::string results = ResultsFolder(list.m_rootFolder, e->m_name);
    dialog.m_initialFolder = results;
    char base[64];
    std::snprintf(base, sizeof base, "_Session%d", e->m_sessions[static_cast<std::size_t>(index)]->m_sessionNumber + 1);
    dialog.m_baseName = results + e->m_name + base;
    dialog.DoModal();
}
