// The analysis parameters pane (id 1016, "Analysis Parameters"): one category of parameter
// check boxes for the global element and for each zone and zone sequence element of the
// analysis element list, the tracked object the computations follow, the chart selection, and
// the toolbar (interval, grouping, run, stop, group tracks, chart, table, the CSV exports).
//
// Item ids: MakePackedId4x8x20(kind, code, zone or sequence index) (analrules.h).
//
// The chart selection (m_chart) names the element and parameter that the chart shows; the main
// frame and the chart read and write it too.
//
// UI thread only. The computation job (started through the pane host) reads the element list,
// the interval and the groups on its own thread; Run, the interval and the grouping are
// disabled while it runs, and a start is refused while the previous job still runs.
#pragma once

#include <string>

#include "vantor3/panes/defanalysis/analrules.h"
#include "vantor3/panes/propbase/proppaneframe.h"

class QVX_AnalElemBasic;

constexpr UINT ID_ANALYSIS_INTERVAL = 33342;
constexpr UINT ID_GROUP_VARIABLE = 33304;
constexpr UINT ID_RUN_ANALYSIS = 33312;
constexpr UINT ID_STOP_ANALYSIS = 33340;
constexpr UINT ID_VIEW_GROUPS = 33305;
constexpr UINT ID_SHOW_CHART = 33313;
constexpr UINT ID_SHOW_TABLE = 33357;
constexpr UINT ID_EXPORT_RESULTS = 33344;
constexpr UINT ID_EXPORT_STATISTICS = 33358;
constexpr UINT ID_EXPORT_SPEED_TABLE = 33375;

class CAnalParamPropWnd : public CPropGridWnd {
public:
    CAnalParamPropWnd() { SetInvalidateOnSize(false); }
    // Rebuilds the grid from the current experiment and the element list; returns 0.
    int RefreshGrid();
    void BuildGrid() override { RefreshGrid(); }
    // Element, parameter, zone and sequence -1 (the kind stays).
    void ClearChartSelection();
    bool IsSelectionValid() const;
    // Selects the check box of a valid selection.
    void ApplySelection();
    void RefreshObjectChoices();
    void RefreshLedChoices();
    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    // Regroups the sessions and starts the computation job (nothing without sessions, or while
    // a computation runs).
    void StartComputation();

    // ---- the toolbar's commands ----
    void OnAnalysisInterval();
    void OnGroupVariable();
    void OnRunAnalysis();
    void OnStopAnalysis();
    void OnViewGroups();
    void OnShowChart();
    void OnShowTable();
    void OnExportResults();
    void OnExportStatistics();
    void OnExportSpeedTable();
    // The update rules of all ten commands.
    void OnUpdateCommand(ui::CCmdUI* cmdUI);
    // The state the rules read, from the experiment list, the controller and the host.
    defanal::AnalCommandState CommandState() const;
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // The chart selection.
    defanal::ChartSelection m_chart;

protected:
    void BuildObjectCategory();
    void BuildGlobalCategory();
    void BuildZoneCategory(int zone, QVX_AnalElemBasic& element);
    void BuildSequenceCategory(int sequence, QVX_AnalElemBasic& element);
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void OnObjectItemChanged(ui::CPropertyGridItem* item);

private:
    void AddCheckBox(ui::CPropertyGridItem* category, std::uint32_t kind, int parameter, int number,
                     const std::string& caption, const std::string& help, bool checked);
    void Tint(ui::CPropertyGridItem* item) const;
    void FillObjectChoices(bool leds);
    // The chart takes the pane's selection and refreshes its points (results and chart there).
    void RefreshChart();
    void ExportCsv(bool statistics);
};

class CAnalParamPropPane : public CPropPaneFrame<CAnalParamPropWnd> {
public:
    CAnalParamPropPane();

protected:
    std::string GetToolButtonText(UINT id) const override;
    void FillClient() override;
};

bool IsAnalParamPaneOpen();
