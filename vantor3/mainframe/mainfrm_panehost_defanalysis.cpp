// The pane host's services for the combination, analysis and behaviour panes (the defanalysis
// panes): the event and object choices of the combination and analysis parameter panes, and what
// the analysis parameter pane's commands reach: the grouping-descriptor dialog, the chart (the
// report is in mainfrm_exports.cpp), the group-track view, and the wizard and live-command locks
// that refuse those commands.
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defanalysis/analysisgraph.h"
#include "vantor3/panes/defanalysis/defanalysispanes.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/trackviews/trackviews.h"

void CMainFramePaneHost::RefreshCombinationEventChoices(int source)
{
    if (IsEventCombPaneOpen())
        EventCombWndPtr->RefreshEventChoices();
    if (IsCombEventsPaneOpen(source))
        EventCombLiteWndTable[static_cast<std::size_t>(source)]->RefreshEventChoices();
}

void CMainFramePaneHost::RefreshAnalParamObjectChoices(bool ledsOnly)
{
    if (!IsAnalParamPaneOpen())
        return;
    if (ledsOnly)
        AnalParamWndPtr->RefreshLedChoices();
    else
        AnalParamWndPtr->RefreshObjectChoices();
}

bool CMainFramePaneHost::ChooseGroupingDescriptor(int& index) { return ::ChooseGroupingDescriptor(index); }

void CMainFramePaneHost::AnalysisElementsChanged(bool /*added*/)
{
    if (IsAnalParamPaneOpen())
        AnalParamWndPtr->RefreshGrid();
    if (IsAnalysisGraphPaneOpen())
        AnalysisGraphViewPtr->RefreshPoints();
}

// ---- the analysis parameter pane's commands: chart, group-track view, locks ----------------------

void CMainFramePaneHost::ShowAnalysisGraphView(bool activate)
{
    QVX_ExperimentList& list = MainExperimentList();
    if (list.GetCurrentExperimentIndex() < 0 || list.m_groups.empty())
        return;
    if (!IsAnalysisGraphPaneOpen()) {
        Frame().PresentPane(PaneId::Chart);
        Frame().LogPresentation("mainfrm", __LINE__, "C228", "Group track view presented", "Group track view presented");
    }
    if (activate)
        if (CNorvPane* pane = Frame().FindPane(PaneId::Chart))
            Frame().ShowPane(pane);
    if (!IsAnalysisGraphPaneOpen())
        return;
    CAnalysisGraphView& view = *AnalysisGraphViewPtr;
    view.ClearAllSeries();
    if (!list.FirstGroupHasSessions())
        return;
    const bool selection = IsAnalParamPaneOpen() && AnalParamWndPtr->IsSelectionValid();
    if (selection) {
        view.m_selectedElement = AnalParamWndPtr->m_chart.element;
        view.m_selectedParameter = AnalParamWndPtr->m_chart.parameter;
    }
    view.BuildSeries();
    view.FillSeriesPoints();
    if (selection)
        AnalParamWndPtr->ApplySelection();
}

// ShowAnalysisReportView is in mainfrm_exports.cpp.

void CMainFramePaneHost::ShowGroupTrackView()
{
    if (!Frame().FindPane(PaneId::GroupTrack)) {
        Frame().PresentPane(PaneId::GroupTrack);
    } else if (IsGroupTrackPaneOpen()) {
        Frame().ShowPane(Frame().FindPane(PaneId::GroupTrack));
        LayoutOpenGroupTrackView();
    }
    Frame().LogPresentation("mainfrm", __LINE__, "C228", "Group track view presented", "Group track view presented");
}

void CMainFramePaneHost::RelayoutGroupTrackView()
{
    if (!IsGroupTrackPaneOpen())
        return;
    Frame().ShowPane(Frame().FindPane(PaneId::GroupTrack));
    LayoutOpenGroupTrackView();
}

// The tracking set-up wizard runs while its pane is registered.
bool CMainFramePaneHost::IsWizardRunning() { return Frame().FindPane(PaneId::Wizard) != nullptr; }

bool CMainFramePaneHost::IsLiveCommandLocked() { return Frame().GetVideoState().liveCommandLock; }

