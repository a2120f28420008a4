/*
 * Paints status-bar panes from stored fields: setters record text, colours, percentage or picture,
 * and Paint draws them within a given rectangle. QVXStatusTextPane's paintEvent calls the virtual
 * Paint, so the progress pane overrides Paint alone and borrows DrawPaneText for its caption. The
 * text and colour setters request no repaint, so new values show at the next paint. The bitmap
 * pane follows the same pattern without sharing that base class.
 */
#include "vantor3/shell/qvxstatuspanes.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

#include "platform/ui/propgrid.h"
#include "vantor3/shell/shellres.h"

namespace shell {

namespace {

// The system's button-face colour.
COLORREF ButtonFace()
{
    return ui::FromQColor(QApplication::palette().color(QPalette::Button));
}

} // namespace

// ---- text pane ---------------------------------------------------------------------------------

QVXStatusTextPane::QVXStatusTextPane(QWidget* parent)
    : ui::CStatusTextWidget(parent), textColor_(RGB(0, 0, 0)), backColor_(ButtonFace())
{
    style_ |= SBPS_POPOUT;
    alignment_ = DT_CENTER;
    setMinimumHeight(QFontMetrics(font()).height() + 4);
}

void QVXStatusTextPane::SetText(const std::string& text)
{
    text_ = text;
}

void QVXStatusTextPane::SetTextColor(COLORREF c) { textColor_ = c; }
void QVXStatusTextPane::SetBackgroundColor(COLORREF c) { backColor_ = c; }

void QVXStatusTextPane::SetTextFont(const QFont& f)
{
    setFont(f);
}

void QVXStatusTextPane::DrawPaneText(QPainter& painter, QRect r, COLORREF color, bool centred) const
{
    painter.save();
    painter.setFont(font());
    QFontMetrics fm(font());
    int h = fm.height();
    // r.top() cancels out inside the brackets: with top 2, height 22 and text height 15 this is 2
    // + 7 / 2 = 5.
    int top = r.top() + (r.top() + r.height() - h - r.top()) / 2;
    QRect t(r.left(), top, r.width(), h);
    if (!centred)
        t.setLeft(t.left() + 4);
    painter.setPen(ui::ToQColor(color));
    // setLeft moved the left edge alone, so the width already excludes the 4-pixel indent. In a
    // very narrow pane it can turn negative, hence the lower bound of 0.
    QString s = fm.elidedText(QString::fromStdString(text_), Qt::ElideRight, std::max(0, t.width()));
    painter.drawText(t, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, s);
    painter.restore();
}

void QVXStatusTextPane::Paint(QPainter& painter, const QRect& r) const
{
    if (!plain_)
        painter.fillRect(r.adjusted(1, 1, -1, -1), ui::ToQColor(backColor_));
    DrawPaneText(painter, r, textColor_, alignment_ == DT_CENTER);
}

void QVXStatusTextPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p, rect());
}

// ---- progress pane -----------------------------------------------------------------------------

QVXRecordingProgressPane::QVXRecordingProgressPane(QWidget* parent) : QVXStatusTextPane(parent) {}

void QVXRecordingProgressPane::Paint(QPainter& painter, const QRect& r) const
{
    painter.fillRect(r.adjusted(1, 1, -1, -1), ui::ToQColor(backColor_));
    if (!shown_)
        return;
    // Rectangles as (left, top, right, bottom) with right and bottom outside.
    int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    int w = right - left - 1;
    QRect bar(left, top, w, bottom - 1 - top);
    painter.fillRect(bar, ui::ToQColor(track_));
    // For a pane 201 pixels wide w is 200, so 37 percent fills 74 pixels. Percentages outside
    // 0..100 count as the nearer limit, and the wide type keeps the product from overflowing.
    int filled = static_cast<int>(static_cast<long long>(std::clamp(percent_, 0, 100)) * w / 100);
    if (filled > 0)
        painter.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), ui::ToQColor(kGreen));
    int l = bar.left(), t = bar.top(), rr = bar.left() + bar.width() - 1, bb = bar.top() + bar.height() - 1;
    painter.save();
    painter.setPen(QColor(108, 108, 108));
    painter.drawLine(l, t, rr - 1, t);
    painter.drawLine(l, t, l, bb - 1);
    painter.setPen(QColor(172, 172, 172));
    painter.drawLine(rr, t, rr, bb);
    painter.drawLine(l, bb, rr, bb);
    painter.restore();
    // Drawn last to lie over the bar, in black and centred whatever text colour and alignment were
    // set.
    DrawPaneText(painter, r, RGB(0, 0, 0), true);
}

// ---- bitmap pane -------------------------------------------------------------------------------

QVXStatusBitmapPane::QVXStatusBitmapPane(QWidget* parent) : QWidget(parent) {}

void QVXStatusBitmapPane::SetBitmap(UINT resourceId)
{
    // Cleared before loading, so a failed load leaves an empty pane of size 0 rather than the old
    // picture.
    bitmap_ = QPixmap();
    bitmapWidth_ = bitmapHeight_ = 0;
    QPixmap pm = LoadResourceBitmap(resourceId);
    if (pm.isNull())
        return;
    bitmap_ = pm;
    bitmapWidth_ = pm.width();
    bitmapHeight_ = pm.height();
}

void QVXStatusBitmapPane::Paint(QPainter& painter, const QRect& r) const
{
    if (bitmap_.isNull())
        return;
    // A 16-pixel picture in a 30-pixel pane starts 7 pixels in; one wider than the pane starts
    // left of it, as nothing is scaled.
    int x = r.left() + (r.width() - bitmapWidth_) / 2;
    int y = r.top() + (r.top() + r.height() - bitmapHeight_ - r.top()) / 2;
    painter.drawPixmap(x, y, bitmap_);
}

void QVXStatusBitmapPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p, rect());
}

} // namespace shell
