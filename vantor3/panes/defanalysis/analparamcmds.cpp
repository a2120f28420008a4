// The analysis toolbar: interval, grouping, run, stop, group tracks, chart, table and the CSV
// exports, with their update rules.
#include "vantor3/panes/defanalysis/analparam.h"

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "platform/win/files.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defanalysis/analysisgraph.h"
#include "vantor3/panes/defanalysis/analysisinterval.h"
#include "vantor3/panes/propbase/panehost.h"

using namespace defanal;

namespace {

constexpr const char* kResultFilter = "Result Files (*.csv)|*.csv||";

// Setting open to false asks for a save dialog. The folder and name only seed it; callers write to
// the path the user ends up choosing.
ui::FileRequest SaveRequest(const std::string& name, const std::string& folder)
{
    ui::FileRequest r;
    r.open = false;
    r.defaultExt = "csv";
    r.fileName = name;
    r.filter = kResultFilter;
    r.initialFolder = folder;
    r.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    return r;
}

bool HasMainWindow()
{
    const ui::CWinApp* app = ui::CWinApp::Current();
    return app != nullptr && app->m_pMainWnd != nullptr;
}

} // namespace

// Gathers in one snapshot everything AnalCommandRule may look at, so the rule itself needs no
// globals. Without a track mode controller the recording and armed fields are false. Without a
// current experiment the descriptor and session fields are false and groupingDescr is -1, which
// the rules read as not grouped.
AnalCommandState CAnalParamPropWnd::CommandState() const
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const CTrackModeController* t = GetTrackModeController();
    const VideoConfigState& config = TheVideoConfig();
    AnalCommandState s;
    // When neither test holds the value is 0, and most rules then leave the enabled state unset.
    s.configuration = config.IsCameras() ? 1 : config.IsFiles() ? 2 : 0;
    s.experiment = e != nullptr;
    s.computing = list.IsAnalysisRunning();
    s.results = list.AreAnalysisResultsReady();
    s.sessionUpdate = list.IsSessionUpdateJobRunning();
    s.groups = !list.m_groups.empty();
    s.analysing = list.GetSessionMode() != QVX_ExperimentList::kViewAsRecorded;
    s.allActiveRecording = t != nullptr && t->AreAllActiveSourcesRecording();
    s.allLiveRecordStarted = t != nullptr && t->AreAllLiveSourcesRecordStarted();
    s.mainWindow = HasMainWindow();
    s.wizardRunning = PaneHost().IsWizardRunning();
    s.liveCommandLock = PaneHost().IsLiveCommandLocked();
    s.armed = t != nullptr && t->IsArmed();
    s.groupingDescr = e != nullptr ? e->m_groupingDescr : -1;
    s.hasDescriptors = e != nullptr && !e->m_sessionVars.empty();
    s.hasSessions = e != nullptr && !e->m_sessions.empty();
    s.elementsNotEmpty = GlobalAnalElemList().GetCount() > 0;
    return s;
}

// Serves every toolbar command and rebuilds the snapshot on each call, so the answer follows the
// current state. An unset optional means no call on cmdUI, which is different from disabling or
// hiding the item.
void CAnalParamPropWnd::OnUpdateCommand(ui::CCmdUI* cmdUI)
{
    const CommandRule r = AnalCommandRule(cmdUI->m_nID, CommandState());
    if (r.visible)
        cmdUI->Show(*r.visible);
    if (r.enabled)
        cmdUI->Enable(*r.enabled);
}

// Seeds the dialog from the experiment list and recomputes only on IDOK; cancelling leaves the
// present results alone. Just the clock fields and the whole-session flag are copied. The
// beginTime and endTime values are derived from them by ComputeTimes.
void CAnalParamPropWnd::OnAnalysisInterval()
{
    const QVX_ExperimentList& list = MainExperimentList();
    CAnalysisIntervalDialog dlg(GetWidget());
    AnalysisInterval& in = dlg.m_interval;
    in.wholeSession = list.m_wholeSession;
    in.beginHours = list.m_startHours;
    in.beginMinutes = list.m_startMinutes;
    in.beginSeconds = list.m_startSeconds;
    in.endHours = list.m_endHours;
    in.endMinutes = list.m_endMinutes;
    in.endSeconds = list.m_endSeconds;
    if (dlg.DoModal() == IDOK)
        StartComputation();
}

// Changes how sessions are grouped, then recomputes because the group results depend on the
// grouping. Without descriptors the user gets a message, and a cancelled choice returns before
// anything is stored.
void CAnalParamPropWnd::OnGroupVariable()
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (e == nullptr)
        return;
    if (e->m_sessionVars.empty()) {
        ui::CurrentPrompts().MessageBox("Sessions in the current experiment don't have user-defined descriptors.", MB_OK);
        return;
    }
    // Any negative stored value is passed on as -1, the value for no descriptor.
    int index = e->m_groupingDescr >= 0 ? e->m_groupingDescr : -1;
    if (!PaneHost().ChooseGroupingDescriptor(index))
        return;
    // The descriptor is stored before the groups are rebuilt from the same index. The chart's
    // BuildSeries reads m_groupingDescr to title its axis, so the two must agree. The track view
    // is laid out after the new groups exist.
    e->m_groupingDescr = index;
    list.RebuildSessionGroups(index);
    PaneHost().RelayoutGroupTrackView();
    StartComputation();
}

// Checks only the first element before starting. The run is refused when its m_averagedCentre is 0
// and the object number for the present mode is -1. For example, in mode 2 an m_led of -1 brings
// up the message, while 0 is a real choice and passes. With no element or no controller the check
// is skipped.
void CAnalParamPropWnd::OnRunAnalysis()
{
    const QVX_AnalElemBasic* first = GlobalAnalElemList().GetElement(0);
    const CTrackModeController* t = GetTrackModeController();
    if (first != nullptr && first->m_averagedCentre == 0 && t != nullptr &&
        ((t->IsMode2() && first->m_led == -1) || (t->IsMarkerMode() && first->m_marker == -1))) {
        ui::CurrentPrompts().MessageBox("Cannot start computations, since the object is not selected",
                                        MB_OK | MB_ICONWARNING);
        return;
    }
    StartComputation();
}

void CAnalParamPropWnd::OnStopAnalysis()
{
    // The job tests the flag between sessions; the main frame's job end restores the panes.
    MainExperimentList().SetAnalysisRunning(false);
    PaneHost().RefreshAfterJob();
}

// Hands this pane's chart selection to the open chart before showing the group tracks. Only the
// two selection fields change here; the bars follow when the chart next fills its points.
void CAnalParamPropWnd::OnViewGroups()
{
    QVX_ExperimentList& list = MainExperimentList();
    if (list.GetCurrentExperiment() == nullptr)
        return;
    // The pane test must come first, because it proves that AnalysisGraphViewPtr is not null for
    // the assignments below.
    if (IsAnalysisGraphPaneOpen() && list.FirstGroupHasResults() && IsSelectionValid()) {
        AnalysisGraphViewPtr->m_selectedElement = m_chart.element;
        AnalysisGraphViewPtr->m_selectedParameter = m_chart.parameter;
    }
    if (HasMainWindow())
        PaneHost().ShowGroupTrackView();
}

void CAnalParamPropWnd::OnShowChart()
{
    PaneHost().ShowAnalysisGraphView(true);
}

void CAnalParamPropWnd::OnShowTable()
{
    PaneHost().ShowAnalysisReportView(true);
}

// Shared by both exports; the flag picks the proposed name and the writer. It returns without
// writing when there is no experiment, no valid overlay or no chosen path.
void CAnalParamPropWnd::ExportCsv(bool statistics)
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (e == nullptr)
        return;
    // The folder is made before the dialog opens there, so it stays behind even if the user
    // cancels. CreateDirectoryA makes only the last level of a path, so the experiment's own
    // folder has to exist already.
    const std::string folder = ResultsFolder(list.m_rootFolder, e->m_name);
    if (!FileExists(folder))
        CreateDirectoryA(folder.c_str(), nullptr);
    // The range test guards the index into m_overlays below, including a negative index and an
    // empty overlay list.
    const int overlay = list.GetCurrentOverlayIndex();
    if (overlay < 0 || overlay >= static_cast<int>(e->m_overlays.size()))
        return;
    const std::string name =
        ProposedExportName(folder, e->m_name, e->m_overlays[static_cast<std::size_t>(overlay)].GetName(), statistics);
    const std::optional<std::string> path = ui::CurrentPrompts().FileDialog(SaveRequest(name, folder));
    if (!path)
        return;
    if (statistics)
        list.ExportGroupStatistics(*path);
    else
        list.ExportAnalysisResults(*path);
}

void CAnalParamPropWnd::OnExportResults()
{
    ExportCsv(false);
}

void CAnalParamPropWnd::OnExportStatistics()
{
    ExportCsv(true);
}

// Unlike ExportCsv, this proposes no file name and opens in the root folder instead of the
// experiment's Results folder. The writing is left to a job.
void CAnalParamPropWnd::OnExportSpeedTable()
{
    const std::optional<std::string> path =
        ui::CurrentPrompts().FileDialog(SaveRequest({}, MainExperimentList().m_rootFolder));
    if (path)
        PaneHost().StartPerFrameParameterExportJob(*path);
}

// The map is static, so it is built on the first call and then reused for every message. Each
// command needs two entries, one for its action and one for its update. A new command also needs a
// case in AnalCommandRule, since an unknown id gets an empty rule that changes nothing.
bool CAnalParamPropWnd::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    using W = CAnalParamPropWnd;
    static const ui::CommandMap<W> kMap{
        ui::CommandEntry<W>(ID_ANALYSIS_INTERVAL, &W::OnAnalysisInterval),
        ui::CommandEntry<W>(ID_GROUP_VARIABLE, &W::OnGroupVariable),
        ui::CommandEntry<W>(ID_RUN_ANALYSIS, &W::OnRunAnalysis),
        ui::CommandEntry<W>(ID_STOP_ANALYSIS, &W::OnStopAnalysis),
        ui::CommandEntry<W>(ID_VIEW_GROUPS, &W::OnViewGroups),
        ui::CommandEntry<W>(ID_SHOW_CHART, &W::OnShowChart),
        ui::CommandEntry<W>(ID_SHOW_TABLE, &W::OnShowTable),
        ui::CommandEntry<W>(ID_EXPORT_RESULTS, &W::OnExportResults),
        ui::CommandEntry<W>(ID_EXPORT_STATISTICS, &W::OnExportStatistics),
        ui::CommandEntry<W>(ID_EXPORT_SPEED_TABLE, &W::OnExportSpeedTable),
        ui::UpdateEntry<W>(ID_ANALYSIS_INTERVAL, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_GROUP_VARIABLE, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_RUN_ANALYSIS, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_STOP_ANALYSIS, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_VIEW_GROUPS, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_SHOW_CHART, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_SHOW_TABLE, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_EXPORT_RESULTS, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_EXPORT_STATISTICS, &W::OnUpdateCommand),
        ui::UpdateEntry<W>(ID_EXPORT_SPEED_TABLE, &W::OnUpdateCommand),
    };
    return kMap.Route(*this, id, code, cmdUI);
}
