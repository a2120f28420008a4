/*
 * Draws the mean of one parameter per session group as bars, from chart content held as plain
 * data. The view reads the group list afresh on each build or fill, copies names and means into
 * m_content and asks the child widget to repaint. Painting only reads that content. Series and
 * groups are matched by position, so a change of groups calls for clearing and rebuilding the
 * series before the points are filled.
 */
#include "vantor3/panes/defanalysis/analysisgraph.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "vantor3/model/experiment.h"
#include "vantor3/panes/defanalysis/analparam.h"

#include <algorithm>

using namespace defanal;

namespace {

// The pointers are borrowed from m_groups and are good only until that list changes. Callers use
// them within one call and do not keep them.
std::vector<const QVX_Group*> CurrentGroups()
{
    std::vector<const QVX_Group*> out;
    for (const auto& g : MainExperimentList().m_groups)
        out.push_back(g.get());
    return out;
}

// Six colours repeat, so series 6 looks like series 0. Bars and legend pass the same index and
// therefore match.
QColor SeriesColor(std::size_t i)
{
    static const QColor kColors[] = {QColor(79, 129, 189), QColor(192, 80, 77),  QColor(155, 187, 89),
                                     QColor(128, 100, 162), QColor(75, 172, 198), QColor(247, 150, 70)};
    return kColors[i % (sizeof kColors / sizeof kColors[0])];
}

} // namespace

// Paints the view's content: Y title at the left, bars in the middle, X title below, legend
// at the right.
class CAnalysisGraphView::ChartWidget : public QWidget {
public:
    ChartWidget(CAnalysisGraphView& view, QWidget* parent) : QWidget(parent), m_view(view) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const ChartContent& c = m_view.m_content;
        // The wider right margin of 140 makes room for the legend, which is drawn outside the plot
        // area.
        const QRect area = rect().adjusted(40, 20, c.legendVisible && !c.series.empty() ? -140 : -20, -40);
        if (c.yTitleVisible && !c.yTitle.empty()) {
            p.save();
            p.translate(14, area.center().y());
            // After the quarter turn, the text's width runs along the plot's height, hence the
            // swapped rectangle. The save and restore keep the turn away from later drawing.
            p.rotate(-90);
            p.drawText(QRect(-area.height() / 2, -10, area.height(), 20), Qt::AlignCenter, QString::fromStdString(c.yTitle));
            p.restore();
        }
        if (c.xTitleVisible)
            p.drawText(QRect(area.left(), area.bottom() + 16, area.width(), 20), Qt::AlignCenter,
                       QString::fromStdString(c.xTitle));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        p.drawLine(area.bottomLeft(), area.topLeft());
        // Starting at 0 means that without a positive mean no bar is drawn, which also avoids
        // dividing by zero below.
        double top = 0.0;
        for (const ChartSeries& s : c.series)
            for (const ChartPoint& pt : s.points)
                top = std::max(top, pt.value);
        const int n = static_cast<int>(c.series.size());
        if (n > 0 && top > 0.0) {
            // Dividing by n + 1 leaves half a slot free at each side. For 4 series in 400 pixels a
            // slot is 80, and the first bar starts 40 from the axis.
            const int width = std::max(2, area.width() / (n + 1));
            for (int i = 0; i < n; ++i) {
                const auto& points = c.series[static_cast<std::size_t>(i)].points;
                // Skipping an empty series leaves its slot blank, so the other bars keep their
                // positions.
                if (points.empty())
                    continue;
                // The tallest bar stops 10 pixels below the top. In a plot 300 high, a value of 5
                // with a top of 20 gives 72.
                const int h = static_cast<int>(points.front().value / top * (area.height() - 10));
                p.fillRect(QRect(area.left() + width / 2 + i * width, area.bottom() - h, width - 2, h),
                           SeriesColor(static_cast<std::size_t>(i)));
            }
        }
        if (c.legendVisible && n > 0) {
            // Rounds up so an odd count fits, and fills the first column before the second. With
            // 11 series there are 6 rows, and series 6 starts column two.
            const int rows = c.legendColumns > 1 ? (n + 1) / 2 : n;
            const QRect legend(area.right() + 10, area.top(), 60 * c.legendColumns + 20,
                               rows * 16 + 6);
            p.fillRect(legend, ui::ToQColor(m_view.m_legendBack).lighter(190));
            for (int i = 0; i < n; ++i) {
                const int col = c.legendColumns > 1 ? i / rows : 0;
                const int row = c.legendColumns > 1 ? i % rows : i;
                const QRect box(legend.left() + 4 + col * 60, legend.top() + 4 + row * 16, 10, 10);
                p.fillRect(box, SeriesColor(static_cast<std::size_t>(i)));
                p.drawText(box.right() + 4, box.bottom(), QString::fromStdString(c.series[static_cast<std::size_t>(i)].name));
            }
        }
    }

private:
    // The widget does not own the view, which must outlive any painting.
    CAnalysisGraphView& m_view;
};

CAnalysisGraphView::CAnalysisGraphView() = default;

CAnalysisGraphView::~CAnalysisGraphView()
{
    if (m_chartWindow)
        RemoveAllSeries();
}

// The view is made first because the chart widget keeps a reference to it. The widgets belong to
// their Qt parents; the view holds the chart through a QPointer, which turns null when the widget
// is deleted.
std::unique_ptr<ui::CWnd> CAnalysisGraphView::CreateView(QWidget* parent)
{
    auto view = std::make_unique<CAnalysisGraphView>();
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* chart = new ChartWidget(*view, widget);
    chart->setObjectName("1112");
    layout->addWidget(chart);
    view->m_chartWindow = chart;
    if (!view->CreateWnd(widget))
        return nullptr;
    return view;
}

LRESULT CAnalysisGraphView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return CWnd::OnMessage(msg, wParam, lParam);
}

// Runs once. The flag is set before the window test, so a call without a chart window uses up that
// one run.
void CAnalysisGraphView::OnInitialUpdate()
{
    if (m_initialised)
        return;
    m_initialised = 1;
    if (!m_chartWindow)
        return;
    m_content.legendVisible = true;
    m_legendBack = kLegendBackColor;
    m_content.titleAdded = true;
    // Titles and legend appear even when no parameter is selected. With a valid selection the
    // series are cleared first, because BuildSeries appends.
    BuildSeries();
    if (IsAnalParamPaneOpen() && AnalParamWndPtr->IsSelectionValid()) {
        m_selectedElement = AnalParamWndPtr->m_chart.element;
        m_selectedParameter = AnalParamWndPtr->m_chart.parameter;
        m_content.ClearAllSeries();
        BuildSeries();
        FillSeriesPoints();
    }
}

void CAnalysisGraphView::BuildSeries()
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    m_content.BuildSeries(CurrentGroups(), e == nullptr || e->m_groupingDescr >= 0);
    if (m_chartWindow)
        m_chartWindow->update();
}

void CAnalysisGraphView::FillSeriesPoints()
{
    m_content.FillSeriesPoints(CurrentGroups(), m_selectedElement, m_selectedParameter);
    if (m_chartWindow)
        m_chartWindow->update();
}

// Filling appends and painting uses the first point of each series, so without the removal the old
// means would stay on screen.
void CAnalysisGraphView::RefreshPoints()
{
    m_content.RemoveAllPoints();
    FillSeriesPoints();
}

void CAnalysisGraphView::ClearAllSeries()
{
    m_content.ClearAllSeries();
    if (m_chartWindow)
        m_chartWindow->update();
}

// Unlike ClearAllSeries, this does nothing once the chart window is gone, and it also resets
// titleAdded.
void CAnalysisGraphView::RemoveAllSeries()
{
    if (!m_chartWindow)
        return;
    m_content.series.clear();
    m_content.titleAdded = false;
    m_content.valueAxis = false;
    m_chartWindow->update();
}

CAnalysisGraphPane::CAnalysisGraphPane()
    : CViewPaneFrame<CAnalysisGraphView>(PaneKind::AnalysisGraph, AnalysisGraphViewPtr, &CAnalysisGraphView::CreateView)
{
}

// Both the pointer and its window must exist. Callers test this before using AnalysisGraphViewPtr.
bool IsAnalysisGraphPaneOpen()
{
    return AnalysisGraphViewPtr != nullptr && AnalysisGraphViewPtr->GetSafeHwnd() != nullptr;
}
