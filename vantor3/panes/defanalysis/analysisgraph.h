// The analysis chart (pane 1014, "Chart"): one bar per session group with the group's mean of
// the selected element's selected parameter. CAnalysisGraphView keeps the chart's content as
// data (defanal::ChartContent: series, points, legend, axis titles) and a child widget paints
// it with QPainter: the bars of all groups side by side, each in its series' colour, the axis
// titles and the legend naming the groups.
//
// UI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/ui/wnd.h"
#include "vantor3/panes/defanalysis/analrules.h"
#include "vantor3/panes/propbase/proppaneframe.h"

class CAnalysisGraphView : public ui::CWnd {
public:
    // The legend's back colour, set once at the first initial update.
    static constexpr COLORREF kLegendBackColor = 255;

    CAnalysisGraphView();
    ~CAnalysisGraphView() override;
    // The view class of the pane: a view made as a child of `parent`.
    static std::unique_ptr<ui::CWnd> CreateView(QWidget* parent);

    void OnInitialUpdate();
    // One series per session group, legend and axis titles.
    void BuildSeries();
    // The points of the selected element and parameter.
    void FillSeriesPoints();
    // Removes the points of every series, then FillSeriesPoints.
    void RefreshPoints();
    // Removes all points and series and forgets the value axis.
    void ClearAllSeries();
    // With the chart window known: removes every series, forgets the title and the value axis.
    void RemoveAllSeries();

    const defanal::ChartContent& GetContent() const { return m_content; }
    QWidget* GetChartWindow() const { return m_chartWindow.data(); }
    bool IsInitialised() const { return m_initialised != 0; }
    COLORREF GetLegendBackColor() const { return m_legendBack; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    int m_selectedElement = -1;
    int m_selectedParameter = -1;

private:
    class ChartWidget;
    defanal::ChartContent m_content;
    QPointer<QWidget> m_chartWindow;
    COLORREF m_legendBack = 0;
    std::uint8_t m_initialised = 0;
};

class CAnalysisGraphPane : public CViewPaneFrame<CAnalysisGraphView> {
public:
    CAnalysisGraphPane();
};

bool IsAnalysisGraphPaneOpen();
