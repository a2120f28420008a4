/*
 * Implements property-grid rows that paint their own value cell and, for two kinds of row, place
 * real QToolButtons over it. Painting drives the layout: OnDrawItemValue works out where swatch
 * and buttons go, and mouse handling later tests clicks against the swatch rectangle of the last
 * paint. A click first updates the item's own flags and only then calls OnValueChanged, so an
 * owner that queries the item during the notification sees the new state. The edit rows work on
 * text instead, and correct or reject it in OnAfterEdit.
 */
#include "vantor3/shell/customgriditems.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>
#include <charconv>

#include "vantor3/core/coreutils.h"
#include "vantor3/shell/shellres.h"

namespace shell {

namespace {

constexpr int kInplaceButtonId = 100;

QColor Q(COLORREF c) { return ui::ToQColor(c); }

} // namespace

// ---- themes and in-place buttons -------------------------------------------------------------

void CQVXButtonThemeBase::Apply(QToolButton* button) const
{
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// Adds the latched look to the base one. The button has to be checkable, since Qt ignores
// setChecked on a button that is not, and the send row shows its active state that way.
void CQVXButtonTheme::Apply(QToolButton* button) const
{
    CQVXButtonThemeBase::Apply(button);
    button->setCheckable(true);
    // The rule applies only while the button is checked and the mouse is elsewhere, so the normal
    // highlight still shows under the mouse.
    button->setStyleSheet(QString("QToolButton:checked:!hover { background-color: rgb(%1,%2,%3); }")
                              .arg(GetRValue(kCheckedBack))
                              .arg(GetGValue(kCheckedBack))
                              .arg(GetBValue(kCheckedBack)));
}

CQVXInplaceButton::CQVXInplaceButton(CQVXCustomGridItem* owner, int number) : owner_(owner), number_(number) {}

// The click handler captures a raw this, so the connection must be cut before this object goes
// away.
CQVXInplaceButton::~CQVXInplaceButton()
{
    DestroyWindow();
}

std::unique_ptr<CQVXButtonThemeBase> CQVXInplaceButton::MakeTheme() const
{
    return std::make_unique<CQVXButtonThemeBase>();
}

// Builds the button from the stored caption, icon and enabled flag, so values set before the
// window existed take effect here. Does nothing if a window already exists or there is no parent.
// The tooltip is not set here; it waits for RefreshTooltip.
void CQVXInplaceButton::CreateWindow(QWidget* parent, const QRect& rect)
{
    if (window_ || !parent)
        return;
    auto* b = new QToolButton(parent);
    b->setObjectName(QString("inplace-button-%1").arg(kInplaceButtonId));
    b->setText(QString::fromStdString(caption_));
    theme_ = MakeTheme();
    theme_->Apply(b);
    if (!icon_.isNull()) {
        b->setIcon(icon_);
        b->setIconSize(iconSize_);
    }
    b->setGeometry(rect);
    b->setEnabled(enabled_);
    QObject::connect(b, &QToolButton::clicked, [this]() { OnClicked(); });
    window_ = b;
    b->show();
}

void CQVXInplaceButton::DestroyWindow()
{
    DestroyTooltip();
    // window_ is a QPointer and turns null by itself if the parent widget was destroyed first and
    // took the button with it.
    if (window_) {
        QObject::disconnect(window_.data(), nullptr, nullptr, nullptr);
        window_->hide();
        // Deletion is deferred because this can run inside the button's own clicked signal, when
        // the owner rebuilds its rows in response.
        window_->deleteLater();
        window_ = nullptr;
    }
    theme_.reset();
}

void CQVXInplaceButton::SetEnabled(bool enabled)
{
    // The flag is kept even without a window and is applied when one is created; the grid is
    // redrawn only if a button exists.
    enabled_ = enabled;
    if (window_) {
        window_->setEnabled(enabled);
        if (owner_)
            owner_->RedrawGrid();
    }
}

void CQVXInplaceButton::SetIcon(const QIcon& icon, int width, int height)
{
    icon_ = icon;
    iconSize_ = QSize(width, height);
    if (window_) {
        window_->setIcon(icon);
        // A zero or negative size leaves a live button's current icon size alone.
        if (width > 0 && height > 0)
            window_->setIconSize(iconSize_);
        window_->update();
    }
}

// The stored text reaches the button only here, so a new SetTooltip text appears at the next
// layout of the row.
void CQVXInplaceButton::RefreshTooltip()
{
    tooltipCreated_ = true;
    if (window_)
        window_->setToolTip(QString::fromStdString(tooltip_));
}

void CQVXInplaceButton::DestroyTooltip()
{
    tooltipCreated_ = false;
    if (window_)
        window_->setToolTip(QString());
}

// Runs the same clicked path as the mouse, synchronously. Returns false without notifying anyone
// when the button is missing, hidden or disabled.
bool CQVXInplaceButton::Click()
{
    if (!window_ || !window_->isVisible() || !window_->isEnabled())
        return false;
    window_->click();
    return true;
}

// ---- base item ---------------------------------------------------------------------------------

CQVXCustomGridItem::CQVXCustomGridItem(std::string caption) : ui::CPropertyGridItem(std::move(caption))
{
    SetReadOnly(false);
}

void CQVXCustomGridItem::Enable(bool enable)
{
    SetReadOnly(!enable);
    RedrawGrid();
}

// Schedules a repaint of this row only, and only while it is visible, whereas RedrawGrid makes the
// whole grid redraw now.
void CQVXCustomGridItem::InvalidateItem()
{
    if (GetGrid() && GetGrid()->GetGridWindow() && IsVisible())
        GetGrid()->GetGridWindow()->update(GetItemRect());
}

void CQVXCustomGridItem::RedrawGrid()
{
    if (GetGrid())
        GetGrid()->RedrawNow();
}

// ---- check box ---------------------------------------------------------------------------------

CQVXCustomCheckBoxItem::CQVXCustomCheckBoxItem(std::string caption) : CQVXCustomGridItem(std::move(caption))
{
    SetFlags(0);
}

// Calls OnValueChanged even when the state does not change, and for calls from the program as well
// as for clicks, so an owner that sets the check from its own handler must expect to be called
// again.
void CQVXCustomCheckBoxItem::SetCheck(bool check)
{
    checked_ = check;
    RedrawGrid();
    OnValueChanged(GetValue()); // the owner may rebuild the grid: nothing after this
}

void CQVXCustomCheckBoxItem::SetCheckEnabled(bool enabled)
{
    checkEnabled_ = enabled;
    RedrawGrid();
}

// Centres a 13 by 13 box vertically in the cell. With left 100, top 20 and height 18, mid is 29
// and the box covers x 99 to 111 and y 23 to 35. The extra -1 on the far corner is there because
// QRect's two-point constructor includes that corner.
QRect CQVXCustomCheckBoxItem::CheckBoxRect(const QRect& v)
{
    // Rectangles here are (left, top, right, bottom) with right and bottom outside.
    int top = v.top(), bottom = v.top() + v.height();
    int mid = (top + bottom) / 2;
    return QRect(QPoint(v.left() - 1, mid - 6), QPoint(v.left() + 12 - 1, mid + 7 - 1));
}

void CQVXCustomCheckBoxItem::DrawCheckBox(QPainter& painter, const QRect& valueRect) const
{
    QStyleOptionButton opt;
    opt.rect = CheckBoxRect(valueRect);
    // The box looks disabled when the whole row is read-only or when just the check is switched
    // off.
    bool enabled = !GetReadOnly() && checkEnabled_;
    opt.state = (checked_ ? QStyle::State_On : QStyle::State_Off) | (enabled ? QStyle::State_Enabled : QStyle::State_None);
    QWidget* w = GetGrid() ? GetGrid()->GetGridWindow() : nullptr;
    QStyle* style = w ? w->style() : QApplication::style();
    painter.save();
    // A visible box on every style: white face, dark frame, a tick when checked.
    painter.fillRect(opt.rect, enabled ? QColor(Qt::white) : QColor(235, 235, 235));
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &painter, w);
    painter.restore();
}

bool CQVXCustomCheckBoxItem::OnDrawItemValue(QPainter& painter, const QRect& valueRect)
{
    DrawCheckBox(painter, valueRect);
    return true; // the plain check box shows no value text
}

// The single place where user input toggles the check: a click on the box and the Space key both
// forward here. The call is virtual, so a derived row can add its own conditions.
bool CQVXCustomCheckBoxItem::OnLButtonDblClk(const QPoint& point)
{
    if (GetValueRect().contains(point) && !GetReadOnly()) {
        SetCheck(!checked_);
        return true;
    }
    return CQVXCustomGridItem::OnLButtonDblClk(point);
}

bool CQVXCustomCheckBoxItem::OnLButtonDown(const QPoint& point)
{
    if (!CQVXCustomGridItem::OnLButtonDown(point))
        return false;
    QRect v = GetValueRect();
    // The sensitive strip is 15 pixels wide and the full height of the row, a little more generous
    // than the box that is drawn.
    QRect box(v.left(), v.top(), 15, v.height());
    if (box.contains(point) && !GetReadOnly())
        OnLButtonDblClk(point);
    return true;
}

bool CQVXCustomCheckBoxItem::OnKeyDown(int key)
{
    if (!GetReadOnly() && key == Qt::Key_Space) {
        // The centre of the value cell is passed so that the contains test in the double-click
        // handler succeeds.
        OnLButtonDblClk(GetValueRect().center());
        return true;
    }
    return false;
}

// ---- colour check box --------------------------------------------------------------------------

CQVXCustomColorCheckBoxItem::CQVXCustomColorCheckBoxItem(std::string caption)
    : CQVXCustomCheckBoxItem(std::move(caption))
{
}

// The colour flag is cleared first, because the base call notifies the owner, who may then ask
// IsColorClicked to tell a check change from a colour click.
void CQVXCustomColorCheckBoxItem::SetCheck(bool check)
{
    MarkColorClicked(false);
    CQVXCustomCheckBoxItem::SetCheck(check);
}

void CQVXCustomColorCheckBoxItem::Enable(bool enable)
{
    SetReadOnly(!enable);
    // The check is switched on for either argument, so an earlier SetCheckEnabled(false) does not
    // survive a call to Enable.
    checkEnabled_ = true;
    RedrawGrid();
}

// Only stores the colour; it becomes visible at the next paint.
void CQVXCustomColorCheckBoxItem::SetColor(BYTE red, BYTE green, BYTE blue)
{
    red_ = red;
    green_ = green;
    blue_ = blue;
}

void CQVXCustomColorCheckBoxItem::EnableColor(bool enable)
{
    colorEnabled_ = enable;
    RedrawGrid();
}

// The swatch is 50 pixels wide, 2 pixels short of the cell at top and bottom, and ends at least 3
// pixels before the cell's right edge. In a cell from 100 with width 120, a swatch at 117 runs to
// 167; with width 60 it is cut at 157 and is 40 wide. In a very narrow cell the width becomes 0
// and DrawSwatch draws nothing.
QRect CQVXCustomColorCheckBoxItem::SwatchRect(const QRect& v, int left)
{
    int valueRight = v.left() + v.width();
    int top = v.top() + 2;
    int bottom = v.top() + v.height() - 2;
    int right = left + 50;
    if (valueRight > 3 && right > valueRight - 3)
        right = valueRight - 3;
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void CQVXCustomColorCheckBoxItem::DrawSwatch(QPainter& painter, QRect s, bool colored, COLORREF labelColor) const
{
    if (s.width() <= 0 || s.height() <= 0)
        return;
    painter.save();
    painter.fillRect(s, Qt::white);
    int l = s.left(), t = s.top(), r = s.left() + s.width() - 1, b = s.top() + s.height() - 1;
    // A live swatch gets a sunken frame, dark at top and left and lighter at bottom and right; a
    // disabled one gets a flat grey frame.
    if (colored) {
        painter.setPen(QColor(108, 108, 108));
        painter.drawLine(l, t, r, t);
        painter.drawLine(l, t, l, b);
        painter.setPen(QColor(172, 172, 172));
        painter.drawLine(r, t, r, b);
        painter.drawLine(l, b, r, b);
    } else {
        painter.setPen(Q(kGreyColor));
        // drawRect with a one-pixel pen covers one pixel more than the given size, hence the -1.
        painter.drawRect(QRect(l, t, s.width() - 1, s.height() - 1));
    }
    // For a 50 by 14 swatch the fill is 47 by 11. It starts 2 pixels in, leaving a white line
    // inside the top and left of the frame.
    QRect inner(l + 2, t + 2, s.width() - 3, s.height() - 3);
    painter.fillRect(inner, colored ? QColor(red_, green_, blue_) : Q(kGreyColor));
    if (!text_.empty()) {
        painter.setPen(Q(labelColor));
        QString label = painter.fontMetrics().elidedText(QString::fromStdString(text_), Qt::ElideRight, inner.width());
        painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, label);
    }
    painter.restore();
}

// Returns false so that the grid still draws the value text, unlike the plain check box.
bool CQVXCustomColorCheckBoxItem::OnDrawItemValue(QPainter& painter, const QRect& v)
{
    if (showCheck_)
        DrawCheckBox(painter, v);
    if (!showColor_)
        return false;
    // The swatch starts after the check box if there is one, at 22 to line up an indented row, or
    // else 2 pixels in.
    int left = v.left() + (showCheck_ ? 17 : indent_ ? 22 : 2);
    swatchRect_ = SwatchRect(v, left);
    bool colored = !GetReadOnly() && colorEnabled_;
    DrawSwatch(painter, swatchRect_, colored, colored ? kLabelColor : RGB(128, 128, 128));
    return false;
}

// Decides what a click meant, with the swatch tested before the check box. With a cell starting at
// 100 and the box shown, the swatch covers 117 to 166: a click at 130 reports the colour, one at
// 105 goes on to toggle the check, and one at 180 only clears the colour flag. Before the first
// paint the swatch rectangle is empty and matches no click.
bool CQVXCustomColorCheckBoxItem::OnLButtonDown(const QPoint& p)
{
    Select();
    if (GetReadOnly())
        return false;
    bool inSwatch = swatchRect_.contains(p);
    if (colorEnabled_ && inSwatch) {
        if (!CQVXCustomGridItem::OnLButtonDown(p))
            return false;
        // Set before the notification, since the owner reads it while handling that call.
        MarkColorClicked(true);
        OnValueChanged(GetValue()); // nothing after this
        return true;
    }
    if (checkEnabled_) {
        MarkColorClicked(false);
        return CQVXCustomCheckBoxItem::OnLButtonDown(p);
    }
    if (colorEnabled_)
        return false;
    MarkColorClicked(false);
    return false;
}

// Box clicks and Space arrive here too, through the virtual call in the base class, so toggling by
// the user needs both the check and the colour enabled.
bool CQVXCustomColorCheckBoxItem::OnLButtonDblClk(const QPoint& p)
{
    Select();
    if (!GetReadOnly() && checkEnabled_ && colorEnabled_)
        return CQVXCustomCheckBoxItem::OnLButtonDblClk(p);
    return false;
}

// ---- colour check box with send button ---------------------------------------------------------

CQVXInplaceSendButton::CQVXInplaceSendButton(CQVXCustomColorCheckBoxButtonItem* owner) : CQVXInplaceButton(owner, 1) {}

// CreateWindow calls this, not the constructor, so the override is already in effect when the
// theme is chosen.
std::unique_ptr<CQVXButtonThemeBase> CQVXInplaceSendButton::MakeTheme() const
{
    return std::make_unique<CQVXButtonTheme>();
}

void CQVXInplaceSendButton::OnClicked()
{
    // The cast holds because the constructor accepts only this type of owner.
    static_cast<CQVXCustomColorCheckBoxButtonItem*>(owner_)->SendClicked();
}

CQVXCustomColorCheckBoxButtonItem::CQVXCustomColorCheckBoxButtonItem(std::string caption)
    : CQVXCustomColorCheckBoxItem(std::move(caption))
{
}

// The button's own destructor calls DestroyWindow again; by then the window is gone and the second
// call has no effect.
CQVXCustomColorCheckBoxButtonItem::~CQVXCustomColorCheckBoxButtonItem()
{
    if (hasSend_)
        send_.DestroyWindow();
}

// Keeps the two flags exclusive: after any colour or check action the send flag is off, and
// SendClicked does the reverse. The owner can therefore tell which part of the row caused the
// notification.
void CQVXCustomColorCheckBoxButtonItem::MarkColorClicked(bool clicked)
{
    colorClicked_ = clicked;
    sendClicked_ = false;
}

void CQVXCustomColorCheckBoxButtonItem::SetCheck(bool check)
{
    MarkColorClicked(false);
    // Goes straight to the check box class, because the colour class would only repeat the flag
    // reset done above.
    CQVXCustomCheckBoxItem::SetCheck(check);
}

void CQVXCustomColorCheckBoxButtonItem::Enable(bool enable)
{
    send_.SetEnabled(enable);
    checkEnabled_ = true;
    RedrawGrid();
    SetReadOnly(!enable);
}

// Only stores the wish and asks for a repaint; LayoutSendButton shows or hides the button during
// that paint.
void CQVXCustomColorCheckBoxButtonItem::ShowSendButton(bool show)
{
    sendVisible_ = show;
    InvalidateItem();
}

void CQVXCustomColorCheckBoxButtonItem::EnableSend(bool enable)
{
    send_.SetEnabled(enable);
}

// Changes the latched state from the program without calling OnValueChanged. The state is kept
// even if there is no button yet, and a later layout copies it to the button.
void CQVXCustomColorCheckBoxButtonItem::SetSendActive(bool active)
{
    send_.SetActive(active);
    if (QToolButton* b = send_.GetWindow()) {
        b->setChecked(active);
        b->update();
        RedrawGrid();
    }
}

bool CQVXCustomColorCheckBoxButtonItem::IsSendActive() const
{
    return send_.HasWindow() && send_.IsActive();
}

void CQVXCustomColorCheckBoxButtonItem::SetSendIconSize(int width, int height)
{
    sendIconWidth_ = width;
    sendIconHeight_ = height;
}

// The icon is loaded at the stored size, so SetSendIconSize has to come first; changing the size
// later does not reload it. The id is kept so that a newly created button can be given its icon
// again.
void CQVXCustomColorCheckBoxButtonItem::SetSendIcon(UINT iconResourceId)
{
    sendIcon_ = iconResourceId;
    send_.SetIcon(LoadResourceIcon(iconResourceId, sendIconWidth_, sendIconHeight_), sendIconWidth_, sendIconHeight_);
}

void CQVXCustomColorCheckBoxButtonItem::DestroySendButton()
{
    if (hasSend_ && send_.HasWindow())
        send_.DestroyWindow();
}

bool CQVXCustomColorCheckBoxButtonItem::OnDrawItemValue(QPainter& painter, const QRect& v)
{
    if (showCheck_)
        DrawCheckBox(painter, v);
    // Start of the content: 17 after a check box, 22 for an indented row, 0 when the swatch opens
    // the cell, and 2 for plain text.
    int offset = showCheck_ ? 17 : indent_ ? 22 : showColorSwatch_ ? 0 : 2;
    int left = v.left() + offset;
    COLORREF label = GetReadOnly() ? kReadOnlyLabelColor : kLabelColor;
    if (showColorSwatch_) {
        swatchRect_ = SwatchRect(v, left);
        DrawSwatch(painter, swatchRect_, colorEnabled_, colorEnabled_ ? label : RGB(128, 128, 128));
    } else if (!text_.empty()) {
        painter.save();
        painter.setPen(Q(label));
        QRect rest(left, v.top(), std::max(0, v.left() + v.width() - left), v.height());
        painter.drawText(rest, Qt::AlignCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(QString::fromStdString(text_), Qt::ElideRight, rest.width()));
        painter.restore();
    }
    if (hasSend_) {
        if (showColorSwatch_) {
            // The button sits 5 pixels right of the swatch: a swatch from 117 to 166 gives sr 167
            // and a button at 172, 17 wide.
            int sr = swatchRect_.left() + swatchRect_.width();
            sendRect_ = QRect(sr + 5, swatchRect_.top(), 17, swatchRect_.height());
        } else {
            sendRect_ = QRect(left, v.top() + 2, 17, std::max(0, v.height() - 4));
        }
        LayoutSendButton();
    }
    return false;
}

// A hidden row is not painted, so without this call its button would stay on screen over other
// rows.
void CQVXCustomColorCheckBoxButtonItem::OnVisibilityChanged()
{
    if (hasSend_)
        LayoutSendButton();
}

// Brings the button in line with the row: hidden with a hidden row, created once a rectangle is
// known, and otherwise positioned, checked and shown or hidden. It runs on every paint, so
// geometry and visibility are changed only when they differ.
void CQVXCustomColorCheckBoxButtonItem::LayoutSendButton()
{
    if (!IsVisible()) {
        if (QToolButton* b = send_.GetWindow())
            b->hide();
        send_.DestroyTooltip();
        return;
    }
    if (!send_.HasWindow()) {
        // sendRect_ stays empty until the row has been painted, which keeps a button from being
        // created with no place to go.
        if (!GetGrid() || sendRect_.isEmpty())
            return;
        send_.CreateWindow(GetGrid()->GetGridWindow(), sendRect_);
        if (sendIcon_)
            SetSendIcon(sendIcon_);
        if (QToolButton* b = send_.GetWindow())
            b->update();
        return;
    }
    QToolButton* b = send_.GetWindow();
    if (sendVisible_) {
        // Centres the icon: in a 17 by 14 rectangle an 11 by 11 icon gets margins of 3 and 1.
        int x = (sendRect_.width() - sendIconWidth_) / 2;
        int y = (sendRect_.height() - 1 - sendIconHeight_) / 2;
        b->setContentsMargins(x, y, x, y);
        b->setChecked(send_.IsActive());
        b->update();
        QRect g(sendRect_.left(), sendRect_.top() + 1, sendRect_.width(), sendRect_.height() - 1);
        if (b->geometry() != g)
            b->setGeometry(g);
        if (!b->isVisible())
            b->show();
        send_.RefreshTooltip();
    } else if (b->isVisible()) {
        b->hide();
    }
}

void CQVXCustomColorCheckBoxButtonItem::SendClicked()
{
    // Qt has already flipped the checkable button when clicked arrives. The item's own flag
    // decides, and writing it back below keeps button and flag equal.
    send_.SetActive(!send_.IsActive());
    sendClicked_ = true;
    colorClicked_ = false;
    if (QToolButton* b = send_.GetWindow()) {
        b->setChecked(send_.IsActive());
        b->update();
    }
    OnValueChanged(GetValue()); // nothing after this
}

// ---- three buttons -----------------------------------------------------------------------------

CQVXInplaceBoxButton::CQVXInplaceBoxButton(CQVXCustom3ButtonBoxItem* owner, int number)
    : CQVXInplaceButton(owner, number)
{
}

void CQVXInplaceBoxButton::OnClicked()
{
    static_cast<CQVXCustom3ButtonBoxItem*>(owner_)->ButtonClicked(GetNumber());
}

CQVXCustom3ButtonBoxItem::CQVXCustom3ButtonBoxItem(std::string caption) : CQVXCustomGridItem(std::move(caption))
{
    SetFlags(0);
    SetReadOnly(false);
}

CQVXCustom3ButtonBoxItem::~CQVXCustom3ButtonBoxItem() = default;

// Numbers start at 1. The null result for other numbers is what lets the setters below ignore a
// bad number.
CQVXInplaceButton* CQVXCustom3ButtonBoxItem::GetButton(int i)
{
    switch (i) {
    case 1:
        return &button1_;
    case 2:
        return &button2_;
    case 3:
        return &button3_;
    default:
        return nullptr;
    }
}

void CQVXCustom3ButtonBoxItem::Enable(bool enable)
{
    // The clamp keeps i within 1 to 3, so GetButton cannot return null here. Buttons beyond the
    // count keep their flag.
    for (int i = 1; i <= std::clamp(buttonCount_, 0, 3); ++i)
        GetButton(i)->SetEnabled(enable);
    SetReadOnly(!enable);
}

void CQVXCustom3ButtonBoxItem::SetIconSize(int width, int height)
{
    iconWidth_ = width;
    iconHeight_ = height;
}

void CQVXCustom3ButtonBoxItem::SetButtonIcon(int i, UINT iconResourceId)
{
    CQVXInplaceButton* b = GetButton(i);
    if (!b)
        return;
    // Kept for reloading when the window is created. A non-zero id also marks the button as an
    // icon button, which fixes its width in ButtonsLeft.
    icons_[i - 1] = iconResourceId;
    b->SetIcon(LoadResourceIcon(iconResourceId, iconWidth_, iconHeight_), iconWidth_, iconHeight_);
}

// Only stores the caption; LayoutButtons copies it to the button and adapts the width.
void CQVXCustom3ButtonBoxItem::SetButtonText(int i, const std::string& text)
{
    if (CQVXInplaceButton* b = GetButton(i))
        b->SetCaption(text);
}

void CQVXCustom3ButtonBoxItem::SetButtonTooltip(int i, const std::string& text)
{
    if (CQVXInplaceButton* b = GetButton(i))
        b->SetTooltip(text);
}

void CQVXCustom3ButtonBoxItem::EnableButton(int i, bool enable)
{
    if (CQVXInplaceButton* b = GetButton(i))
        b->SetEnabled(enable);
}

// Fills widths for all three buttons and returns the x where the first one starts, packing the row
// against the right edge with 4-pixel gaps. Three 19-pixel buttons need 19 + 23 + 23 = 65, so in a
// cell from 100 to 300 they start at 235. ValueTextRect and LayoutButtons both use this result, so
// text and buttons agree.
int CQVXCustom3ButtonBoxItem::ButtonsLeft(const QRect& v, int (&widths)[3]) const
{
    const int base = wideButtons ? 52 : 19;
    const int count = std::clamp(buttonCount_, 0, 3);
    // A button that shows a caption (no icon) is as wide as its caption: the text is never cut.
    const QFontMetrics metrics(GetGrid() ? GetGrid()->GetGridWindow()->font() : QFont());
    const CQVXInplaceButton* buttons[3] = {&button1_, &button2_, &button3_};
    int total = 0;
    for (int i = 1; i <= 3; ++i) {
        widths[i - 1] = base;
        const std::string& caption = buttons[i - 1]->GetCaption();
        // A caption measuring 40 pixels gives a width of 52 with its 12 pixels of padding; a short
        // caption keeps the base width.
        if (i <= count && !icons_[i - 1] && !caption.empty())
            widths[i - 1] = std::max(base, metrics.horizontalAdvance(QString::fromStdString(caption)) + 12);
        if (i <= count)
            total += widths[i - 1] + (i > 1 ? 4 : 0);
    }
    const int right = v.left() + v.width();
    // A lone button is set in from the right edge by half its width: 19 wide in a cell ending at
    // 300, it starts at 271.
    const int left = count > 1 ? right - total : static_cast<int>(right - 1.5 * widths[0]);
    // In a cell too narrow for the row, the buttons start at the cell's left edge and run past the
    // right one.
    return std::max(left, v.left());
}

QRect CQVXCustom3ButtonBoxItem::ValueTextRect(const QRect& valueRect) const
{
    // The state text ("Off", "Started") stops short of the buttons instead of running under them.
    if (buttonCount_ <= 0)
        return valueRect;
    int widths[3] = {0, 0, 0};
    const int left = ButtonsLeft(valueRect, widths);
    // The text ends 2 pixels before the first button: with buttons starting at 235 in a cell from
    // 100, it gets 133 pixels.
    return QRect(valueRect.left(), valueRect.top(), std::max(0, left - valueRect.left() - 2), valueRect.height());
}

bool CQVXCustom3ButtonBoxItem::OnDrawItemValue(QPainter&, const QRect&)
{
    LayoutButtons();
    return false; // the grid draws the value text left of the buttons
}

void CQVXCustom3ButtonBoxItem::OnVisibilityChanged()
{
    LayoutButtons();
}

// Creates missing buttons and moves existing ones to fit the current cell, both on paint and when
// rows change visibility. Enabled state, caption and tooltip are copied to the buttons here, so
// the stored values are what counts.
void CQVXCustom3ButtonBoxItem::LayoutButtons()
{
    if (!IsVisible()) {
        auto hide = [](CQVXInplaceButton& b) {
            if (QToolButton* w = b.GetWindow())
                w->hide();
            b.DestroyTooltip();
        };
        hide(button1_);
        if (buttonCount_ > 1) {
            hide(button2_);
            hide(button3_);
        }
        return;
    }
    QRect v = GetValueRect();
    if (v.isEmpty() || !GetGrid())
        return;
    int top = v.top() + 1;
    int bottom = v.top() + v.height() - 1;
    int height = bottom - top;
    int y = (height - iconHeight_) / 2;
    const int count = std::clamp(buttonCount_, 0, 3);
    int widths[3] = {0, 0, 0};
    int left = ButtonsLeft(v, widths);
    for (int i = 1; i <= 3; ++i) {
        CQVXInplaceButton& b = *GetButton(i);
        // A button above the count may still have a window from when the count was higher; it is
        // hidden, not destroyed.
        if (i > count) {
            if (QToolButton* win = b.GetWindow())
                win->hide();
            continue;
        }
        const int w = widths[i - 1];
        const int x = std::max(0, (w - iconWidth_) / 2);
        QRect g(left, top, w, height);
        if (!b.HasWindow()) {
            b.CreateWindow(GetGrid()->GetGridWindow(), g);
            if (icons_[i - 1])
                SetButtonIcon(i, icons_[i - 1]);
        }
        QToolButton* win = b.GetWindow();
        win->setEnabled(b.IsEnabled());
        // Caption buttons keep their whole width for the text.
        if (icons_[i - 1] || b.GetCaption().empty())
            win->setContentsMargins(x, y, x, y);
        else
            win->setContentsMargins(0, 0, 0, 0);
        if (win->geometry() != g)
            win->setGeometry(g);
        if (!win->isVisible())
            win->show();
        b.RefreshTooltip();
        if (win->text() != QString::fromStdString(b.GetCaption()))
            win->setText(QString::fromStdString(b.GetCaption()));
        // The 4 must match the gap in ButtonsLeft, or the row would no longer end at the right
        // edge: 235, 258 and 281 put the last of three 19-pixel buttons at 281 to 300.
        left += w + 4;
    }
}

void CQVXCustom3ButtonBoxItem::ButtonClicked(int number)
{
    // Stored before the notification, because the owner asks GetClickedButton while handling it.
    clickedButton_ = number;
    if (QToolButton* w = GetButton(number)->GetWindow())
        w->update();
    OnValueChanged(GetValue()); // nothing after this
}

// ---- validated edits ---------------------------------------------------------------------------

CQVXCustomEditFloatGridItem::CQVXCustomEditFloatGridItem(std::string caption, double minimum, double maximum,
                                                         int maxLength, int decimals)
    : CQVXCustomGridItem(std::move(caption)), minimum_(minimum), maximum_(maximum), maxLength_(maxLength),
      decimals_(std::clamp(decimals, 1, 5))
{
}

// Checks and normalises typed text in steps: cut to length, test the characters, parse, round,
// clamp, format. Out-of-range numbers are pulled to the nearest limit, not rejected: "12.5" with
// range 0 to 10 and one decimal becomes "10.0". The text may already be shortened when false is
// returned.
bool CQVXCustomEditFloatGridItem::CheckFloatText(std::string& t, double minimum, double maximum, int maxLength,
                                                 int decimals)
{
    // Repeated here because this static method can be called without an item, whose constructor
    // applies the same limits.
    decimals = std::clamp(decimals, 1, 5);
    if (t.empty())
        return false;
    // Cutting comes before the character test, so with maxLength 4 the text "12.5x" becomes "12.5"
    // and passes. A negative maxLength means no limit.
    if (maxLength >= 0 && t.size() > static_cast<std::size_t>(maxLength))
        t.resize(static_cast<std::size_t>(maxLength));
    int points = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '.')
            ++points;
        else if (c == '-') {
            // A minus counts only as the first character; plus signs, spaces and exponents fail
            // the digit test.
            if (i != 0)
                return false;
        } else if (c < '0' || c > '9')
            return false;
    }
    if (points > 1)
        return false;
    // The decimal value as the C library reads it: a bare "-" or "." reads 0.
    double v = 0;
    {
        const char* b = t.data();
        const char* e = b + t.size();
        // from_chars ignores the locale, so the point is the decimal separator everywhere. A
        // number too large for a double also ends up as 0 and is then clamped like any other.
        if (std::from_chars(b, e, v).ec != std::errc())
            v = 0;
    }
    std::size_t point = t.find('.');
    // Only a fraction of two or more digits is rounded first; "7.5" goes straight to the clamp.
    if (point != std::string::npos && t.size() - point - 1 >= 2)
        v = RoundToDecimals(v, decimals);
    v = v > maximum ? maximum : std::max(minimum, v);
    t = ui::FormatFixed(v, decimals);
    return true;
}

bool CQVXCustomEditFloatGridItem::OnAfterEdit(std::string& text)
{
    return CheckFloatText(text, minimum_, maximum_, maxLength_, decimals_);
}

CQVXCustomEditTextGridItem::CQVXCustomEditTextGridItem(std::string caption, int maxLength)
    : CQVXCustomGridItem(std::move(caption)), maxLength_(maxLength)
{
}

// Cuts the text to length first, then rejects empty text, parentheses, points and any minus after
// the first character: "-ab" passes and "a-b" does not. Apart from the cut the text is left as
// typed.
bool CQVXCustomEditTextGridItem::CheckText(std::string& t, int maxLength)
{
    if (t.empty())
        return false;
    if (maxLength >= 0 && t.size() > static_cast<std::size_t>(maxLength))
        t.resize(static_cast<std::size_t>(maxLength));
    if (t.find_first_of("().") != std::string::npos)
        return false;
    // The search starts at index 1 so that a leading minus is allowed; for a one-character text it
    // simply finds nothing.
    std::size_t minus = t.find('-', 1);
    return minus == std::string::npos;
}

bool CQVXCustomEditTextGridItem::OnAfterEdit(std::string& text)
{
    return CheckText(text, maxLength_);
}

CQVXCustomEnumItem::CQVXCustomEnumItem(std::string caption, int value)
    : ui::CPropertyGridItemEnum(std::move(caption), value)
{
}

} // namespace shell
