/*
 * Connects the plot to Qt: it creates the child widget, buffers its painting and turns the plot's
 * drawing calls into QPainter calls. A paint event goes from the widget to OnPaint, which draws
 * through a canvas into an off-screen image that is copied to the window when the buffer object is
 * destroyed. RenderImage takes the same path into a picture instead of a window. A canvas made
 * without a painter can still measure text, and the layout uses this before anything is drawn.
 */
#include "vantor3/panes/photoplot.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPen>
#include <QPolygon>
#include <QWidget>

#include <algorithm>

namespace {

// A COLORREF holds red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255.
QColor ToColor(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The plot's window: every paint goes to the plot.
class PlotWidget : public QWidget {
public:
    PlotWidget(QVX_PhotoPlot& plot, QWidget* parent) : QWidget(parent), plot_(plot)
    {
        // Qt then skips erasing the background before a paint, which avoids flicker but means each
        // paint must cover its whole area. The buffer image copied over the clip does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName("photo-plot");
    }

protected:
    void paintEvent(QPaintEvent* e) override { plot_.OnPaint(e); }

private:
    // Held by reference, so the plot has to exist for as long as the widget can be painted.
    QVX_PhotoPlot& plot_;
};

} // namespace

// ---- QVX_MemDC -----------------------------------------------------------------------------------

QVX_MemDC::QVX_MemDC(QPainter& target, const QRect& clip) : m_target(target), m_clip(clip)
{
    QPaintDevice* device = target.device();
    // For a printer no image is made and the destructor copies nothing.
    m_printing = device && device->devType() == QInternal::Printer;
    if (m_printing)
        return;
    // At least one pixel each way, since a QPainter cannot be opened on an empty image.
    m_image = QImage(std::max(1, clip.width()), std::max(1, clip.height()), QImage::Format_RGB32);
    m_painter = std::make_unique<QPainter>(&m_image);
    // Lets the caller draw in the target's coordinates. With a clip starting at (100, 50), a point
    // at (120, 60) lands on image pixel (20, 10).
    m_painter->translate(-clip.topLeft());
}

QVX_MemDC::~QVX_MemDC()
{
    if (m_printing)
        return;
    // Painting on the image has to end before it is copied. The target painter must still be
    // active here, so this object has to be destroyed before it.
    m_painter->end();
    m_target.drawImage(m_clip.topLeft(), m_image);
}

// ---- QVX_QtPlotCanvas ----------------------------------------------------------------------------

QVX_QtPlotCanvas::QVX_QtPlotCanvas(QPainter* painter) : m_painter(painter), m_font(QApplication::font())
{
    if (m_painter) {
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
}

QFont QVX_QtPlotCanvas::MakeFont(const QVX_PlotFont& f)
{
    QFont font(QString::fromStdString(f.faceName));
    // A negative height is the character height in pixels.
    font.setPixelSize(std::max(1, f.height < 0 ? -f.height : f.height));
    // The weight is reduced to two steps: 700 and above is bold, so 600 comes out normal.
    font.setWeight(f.weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

void QVX_QtPlotCanvas::SelectDefaultFont()
{
    m_font = QApplication::font();
    if (m_painter)
        m_painter->setFont(m_font);
}

void QVX_QtPlotCanvas::SelectFont(const QVX_PlotFont& font)
{
    m_font = MakeFont(font);
    if (m_painter)
        m_painter->setFont(m_font);
}

// Measures with the font kept in the canvas, not the painter's, so it also works without a
// painter. Select the font first.
QVX_PlotSize QVX_QtPlotCanvas::MeasureText(const std::string& text)
{
    const QFontMetrics fm(m_font);
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

void QVX_QtPlotCanvas::FillRect(const QVX_PlotRect& r, COLORREF colour)
{
    if (m_painter)
        m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToColor(colour));
}

// drawRect with a one-pixel pen reaches one pixel beyond the width it is given, so the size is
// reduced by one: left 10 and width 10 outline columns 10 to 19.
void QVX_QtPlotCanvas::Rectangle(const QVX_PlotRect& r)
{
    if (!m_painter || r.Width() <= 0 || r.Height() <= 0)
        return;
    m_painter->setPen(QPen(Qt::black, 1));
    m_painter->setBrush(Qt::white);
    // The outline covers left .. right - 1 and top .. bottom - 1.
    m_painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    // Clears the white brush so that shapes drawn later are not filled with it.
    m_painter->setBrush(Qt::NoBrush);
}

// Uses the painter without testing it, so callers check for null first, as Line and Polyline do.
// Any style but PS_DASH is drawn solid.
void QVX_QtPlotCanvas::SetPen(const QVX_PlotPen& pen)
{
    QPen p(ToColor(pen.colour));
    p.setWidth(pen.width);  // 0: a cosmetic one-pixel pen
    p.setStyle(pen.style == PS_DASH ? Qt::DashLine : Qt::SolidLine);
    // Qt's default square cap would lengthen wide lines by half their width at each end.
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    m_painter->setPen(p);
}

void QVX_QtPlotCanvas::Line(int x1, int y1, int x2, int y2, const QVX_PlotPen& pen)
{
    if (!m_painter)
        return;
    SetPen(pen);
    m_painter->drawLine(x1, y1, x2, y2);
}

void QVX_QtPlotCanvas::Polyline(const QVX_PlotPixel* points, int count, const QVX_PlotPen& pen)
{
    if (!m_painter || count <= 0)
        return;
    SetPen(pen);
    QPolygon polygon(count);
    for (int i = 0; i < count; ++i)
        polygon.setPoint(i, points[i].x, points[i].y);
    // A single point makes no segment, so it is drawn as a dot to stay visible.
    if (count == 1)
        m_painter->drawPoint(polygon.point(0));
    else
        m_painter->drawPolyline(polygon);
}

void QVX_QtPlotCanvas::DrawText(const std::string& text, const QVX_PlotRect& r, UINT flags)
{
    if (!m_painter)
        return;
    // Text without DT_RIGHT or DT_BOTTOM goes to the left or top; other flags have no effect.
    int align = Qt::TextSingleLine;
    align |= (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    align |= (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    m_painter->setPen(QPen(Qt::black));
    m_painter->drawText(QRect(r.left, r.top, r.Width(), r.Height()), align, QString::fromStdString(text));
}

// ---- QVX_PhotoPlot -------------------------------------------------------------------------------

QVX_PhotoPlot::QVX_PhotoPlot() = default;

QVX_PhotoPlot::~QVX_PhotoPlot() = default;

BOOL QVX_PhotoPlot::Create(DWORD style, const QVX_PlotRect& rect, QWidget* parent, UINT id)
{
    // A plot has one window at a time, and a second call leaves the existing one as it is.
    if (GetSafeHwnd())
        return FALSE;
    auto* widget = new PlotWidget(*this, parent);
    widget->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    if (!CreateWnd(widget))
        return FALSE;
    m_id = id;
    // The layout is computed before the widget is shown, so the first paint already finds it.
    LayoutFor(rect.Width(), rect.Height());
    if (style & WS_VISIBLE)
        widget->show();
    return TRUE;
}

// Negative sizes become 0. The canvas has no painter because only text measurement is needed here.
void QVX_PhotoPlot::LayoutFor(int width, int height)
{
    SetClientRect({0, 0, std::max(0, width), std::max(0, height)});
    QVX_QtPlotCanvas measure(nullptr);
    RecalcLayout(measure);
}

// The layout is updated even when no window exists, so RenderImage follows the new size too.
void QVX_PhotoPlot::Resize(const QVX_PlotRect& rect)
{
    LayoutFor(rect.Width(), rect.Height());
    if (QWidget* w = GetWidget()) {
        w->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
        w->update();
    }
}

void QVX_PhotoPlot::Invalidate()
{
    // update() only schedules a paint, and Qt merges several requests into one.
    if (QWidget* w = GetWidget())
        w->update();
}

void QVX_PhotoPlot::OnPaint(QPaintEvent* event)
{
    QWidget* w = GetWidget();
    if (!w)
        return;
    QPainter screen(w);
    // Declared after the screen painter and so destroyed before it, which is when the image
    // reaches the window. Only the event's rectangle is buffered.
    QVX_MemDC memDC(screen, event ? event->rect() : w->rect());
    QVX_QtPlotCanvas canvas(&memDC.GetPainter());
    Draw(canvas);
}

QImage QVX_PhotoPlot::RenderImage()
{
    const QVX_PlotRect& c = GetClientRect();
    QImage image(std::max(1, c.Width()), std::max(1, c.Height()), QImage::Format_RGB32);
    QPainter painter(&image);
    {
        // The inner scope destroys the buffer, and so copies it into the image, before the painter
        // is ended.
        QVX_MemDC memDC(painter, QRect(0, 0, image.width(), image.height()));
        QVX_QtPlotCanvas canvas(&memDC.GetPainter());
        Draw(canvas);
    }
    painter.end();
    return image;
}
