// A canvas that records what the plot draws, with fixed text metrics (every character 7 x 13
// pixels), and a plot laid out on it.
#pragma once

#include "vantor3/core/videoconfig.h"
#include "vantor3/panes/photoplotdata.h"

#include <string>
#include <vector>

namespace plot_test {

struct DrawnText {
    std::string text;
    QVX_PlotRect rect;
    UINT flags;
};

class RecordingCanvas : public QVX_PlotCanvas {
public:
    void SelectDefaultFont() override {}
    void SelectFont(const QVX_PlotFont&) override {}
    QVX_PlotSize MeasureText(const std::string& text) override { return {7 * static_cast<int>(text.size()), 13}; }
    void FillRect(const QVX_PlotRect&, COLORREF) override {}
    void Rectangle(const QVX_PlotRect&) override {}
    void Line(int x1, int y1, int x2, int y2, const QVX_PlotPen& pen) override
    {
        lines.push_back({x1, y1, x2, y2, pen.colour});
    }
    void Polyline(const QVX_PlotPixel* points, int count, const QVX_PlotPen& pen) override
    {
        polylines.push_back({std::vector<QVX_PlotPixel>(points, points + count), pen});
    }
    void DrawText(const std::string& text, const QVX_PlotRect& rect, UINT flags) override
    {
        texts.push_back({text, rect, flags});
    }

    struct DrawnLine {
        int x1, y1, x2, y2;
        COLORREF colour;
    };
    struct DrawnPolyline {
        std::vector<QVX_PlotPixel> points;
        QVX_PlotPen pen;
    };
    std::vector<DrawnLine> lines;
    std::vector<DrawnPolyline> polylines;
    std::vector<DrawnText> texts;
};

// A plot over a 400 x 300 client: margins 40 left (five 7-pixel characters + 5), 10 right and
// 30 top and bottom, so the plot area is (40, 30) - (390, 270), 350 x 240.
inline void LayOut(QVX_PhotoPlotCore& plot, int width = 400, int height = 300)
{
    plot.SetClientRect({0, 0, width, height});
    RecordingCanvas dc;
    plot.RecalcLayout(dc);
}

// Sets and restores the video configuration.
class ScopedConfiguration {
public:
    explicit ScopedConfiguration(VideoConfiguration c) : saved_(TheVideoConfig()) { TheVideoConfig().configuration = c; }
    ~ScopedConfiguration() { TheVideoConfig() = saved_; }

private:
    VideoConfigState saved_;
};

} // namespace plot_test
