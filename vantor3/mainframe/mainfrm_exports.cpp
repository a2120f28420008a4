// The main frame's side of the analysis report and the export dialogs: the "Table" pane
// presented and filled, the report rebuilt after an analysis, the extractor dialog and the
// recorded-events export of the current session.
#include "vantor3/core/norvlog.h"
#include "vantor3/mainframe/mainfrm_base.h"

#include <array>
#include <cstdio>

#include "vantor3/core/paths.h"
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

// "&Extractor...": file playback stops, then the dialog runs when the last file source's video
// is open and ready (one of the system's own recordings, which carry the data it extracts).
void CMainFrame::OnExtractor()
{
    CExtractDialog dialog(GetWidget(), &GetVideoState().captureLog);
    OnFileStop();
    const int last = LastFileSourceIndex();
    const QVX_SourceProcessor* p = last >= 0 ? GetSourceProcessor(last) : nullptr;
    if (p && p->IsVideoFileOpen() && p->IsOwnRecordingOpen()) {
        dialog.DoModal();
        return;
    }
    TheNorvLog().SetLocation("mainfrm_exports", __LINE__, 0);
    TheNorvLog().Log("%s", "Extractor needs the last file source to hold an open recording of this system");
}

// The recorded-events export dialog over the recordings the video sources have loaded for a
// session: sessionSources holds, per view, the session's view index of that recording (-1: the
// view takes no part); view 0, the behaviour recording, always takes part. The files are proposed
// in resultsFolder as baseName + "_EventData" / "_EventIntervals".
void CMainFrame::RunRecordedEventsExport(const std::array<int, 8>& sessionSources, const std::string& resultsFolder,
                                         const std::string& baseName)
{
    CExtractEventsLiteDialog dialog(GetWidget(), &GetVideoState().captureLog);
    for (int v = 0; v < extract::kViewPositions; ++v)
        dialog.m_positions[static_cast<std::size_t>(v)] = v == 0 || sessionSources[static_cast<std::size_t>(v)] > 0 ? v : -1;
    dialog.m_initialFolder = resultsFolder;
    dialog.m_baseName = baseName;
    dialog.DoModal();
}

// The same for the current session of the current experiment: the behaviour recording and, in
// the photometry systems, the 465 nm, 410 nm and 560 nm recordings, proposed in the experiment's
// Results folder as "<experiment>_Session<n>_Event...".
void CMainFrame::ExportRecordedEventsOfCurrentSession()
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const int index = list.GetCurrentSessionIndex();
    if (!e || index < 0 || index >= static_cast<int>(e->m_sessions.size()))
        return;
    std::array<int, 8> sources;
    sources.fill(-1);
    sources[0] = 0;
    CVantorApp* app = GetVantorApp();
    if (app && app->GetEdition().IsPhotometrySystem())
        for (int view : {View465Index(), View410Index(), View560Index()})
            if (view > 0 && view < 8)
                sources[static_cast<std::size_t>(view)] = view;
    const std::string results = ResultsFolder(list.m_rootFolder, e->m_name);
    char session[32];
    std::snprintf(session, sizeof session, "_Session%d", e->m_sessions[static_cast<std::size_t>(index)]->m_sessionNumber + 1);
    RunRecordedEventsExport(sources, results, JoinPath(results, e->m_name + session));
}
