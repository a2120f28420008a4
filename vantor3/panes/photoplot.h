// QVX_PhotoPlot: the child window that draws the scrolling photometry graph of one graph view
// (photographview.h). Its traces, axes and scaling are those of QVX_PhotoPlotCore
// (photoplotdata.h); the window lays them out for its size and paints them with Qt through one
// off-screen image per paint (QVX_MemDC), so the window never flickers.
//
// Threads: user-interface thread only.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>

#include "platform/ui/wnd.h"
#include "vantor3/panes/photoplotdata.h"

class QPaintEvent;
class QWidget;

// Double buffering: callers draw into an off-screen image of the target's clip rectangle in the
// target's coordinates; the picture goes to the target in one copy when this goes away. A
// printing target is drawn into directly.
class QVX_MemDC {
public:
    QVX_MemDC(QPainter& target, const QRect& clip);
    ~QVX_MemDC();
    QVX_MemDC(const QVX_MemDC&) = delete;
    QVX_MemDC& operator=(const QVX_MemDC&) = delete;

    QPainter& GetPainter() { return m_printing ? m_target : *m_painter; }

private:
    QPainter& m_target;
    QRect m_clip;
    bool m_printing = false;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
};

// The plot's drawing calls on a QPainter; with no painter it only measures text.
class QVX_QtPlotCanvas : public QVX_PlotCanvas {
public:
    explicit QVX_QtPlotCanvas(QPainter* painter);

    void SelectDefaultFont() override;
    void SelectFont(const QVX_PlotFont& font) override;
    QVX_PlotSize MeasureText(const std::string& text) override;
    void FillRect(const QVX_PlotRect& rect, COLORREF colour) override;
    void Rectangle(const QVX_PlotRect& rect) override;
    void Line(int x1, int y1, int x2, int y2, const QVX_PlotPen& pen) override;
    void Polyline(const QVX_PlotPixel* points, int count, const QVX_PlotPen& pen) override;
    void DrawText(const std::string& text, const QVX_PlotRect& rect, UINT flags) override;

    static QFont MakeFont(const QVX_PlotFont& font);

private:
    void SetPen(const QVX_PlotPen& pen);
    QPainter* m_painter;
    QFont m_font;
};

class QVX_PhotoPlot : public ui::CWnd, public QVX_PhotoPlotCore {
public:
    QVX_PhotoPlot();
    ~QVX_PhotoPlot() override;

    // Makes the child window of `parent` over `rect` (parent coordinates) with the style
    // (WS_VISIBLE shows it) and lays out the plot for its size. False when the window exists
    // already or cannot be made.
    BOOL Create(DWORD style, const QVX_PlotRect& rect, QWidget* parent, UINT id);
    // Moves the window to `rect` (parent coordinates), lays the plot out again and repaints.
    void Resize(const QVX_PlotRect& rect);
    UINT GetDlgCtrlID() const { return m_id; }

    // The paint of the window (WM_PAINT): one off-screen picture of Draw, copied to the screen.
    void OnPaint(QPaintEvent* event);
    // The same picture into an image of the window's size (a test or a copy of the graph).
    QImage RenderImage();

protected:
    void Invalidate() override;

private:
    void LayoutFor(int width, int height);
    UINT m_id = 0;
};
