/*
 * Implements grid rows for whole numbers, decimals, yes/no and enum choices, colours and trackbar
 * positions; the numeric, enum, colour and trackbar rows keep a typed value beside the text held
 * by the base item. Typed setters write the text through the base SetValue, while the number and
 * colour text setters parse first and, on failure, show the value already held. For those rows
 * OnAfterEdit refuses typed text that does not parse and rewrites the rest in the setters' own
 * format. The colour dialog and the trackbar store the new typed value first and enter
 * OnValueChanged last, because the item may be gone when that returns.
 */
#include "platform/ui/propgriditems.h"

#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/ui/prompts.h"

namespace ui {

namespace {

// The whole text must be one decimal number, apart from spaces around it and a leading plus, which
// from_chars would refuse: " +42 " gives 42, while "12a", an empty text or a number too large for
// long fails and leaves *out as it was.
bool ParseLong(const std::string& text, long* out)
{
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ')
        ++b;
    while (e > b && e[-1] == ' ')
        --e;
    if (b < e && *b == '+')
        ++b;
    auto res = std::from_chars(b, e, *out);
    return res.ec == std::errc() && res.ptr == e && b < e;
}

// Follows the same rules as ParseLong. from_chars ignores the process locale, so "1.5" parses
// everywhere and "1,5" is refused because parsing stops at the comma.
bool ParseDouble(const std::string& text, double* out)
{
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ')
        ++b;
    while (e > b && e[-1] == ' ')
        --e;
    if (b < e && *b == '+')
        ++b;
    auto res = std::from_chars(b, e, *out);
    return res.ec == std::errc() && res.ptr == e && b < e;
}

} // namespace

// ---- number -----------------------------------------------------------------------------------

CPropertyGridItemNumber::CPropertyGridItemNumber(std::string caption, long value)
    : CPropertyGridItem(std::move(caption))
{
    SetNumber(value);
}

void CPropertyGridItemNumber::SetNumber(long value)
{
    CPropertyGridItem::SetValue(std::to_string(value));
    number_ = value;
}

// Shows the number rather than the text passed in: with 7 held, "abc" leaves 7 in the cell and "
// +08 " turns it into 8.
void CPropertyGridItemNumber::SetValue(const std::string& text)
{
    long v = 0;
    if (ParseLong(text, &v))
        number_ = v;
    CPropertyGridItem::SetValue(std::to_string(number_));
}

bool CPropertyGridItemNumber::OnAfterEdit(std::string& text)
{
    long v = 0;
    if (!ParseLong(text, &v))
        return false;
    text = std::to_string(v);
    return true;
}

// ---- double -----------------------------------------------------------------------------------

CPropertyGridItemDouble::CPropertyGridItemDouble(std::string caption, double value, int decimals)
    : CPropertyGridItem(std::move(caption)), decimals_(std::clamp(decimals, 0, 10))
{
    SetDouble(value);
}

// The number keeps its full precision and only the text is rounded: 1.23456 with two decimals
// shows "1.23".
void CPropertyGridItemDouble::SetDouble(double value)
{
    number_ = value;
    CPropertyGridItem::SetValue(FormatFixed(value, decimals_));
}

void CPropertyGridItemDouble::SetValue(const std::string& text)
{
    double v = 0;
    if (ParseDouble(text, &v))
        number_ = v;
    CPropertyGridItem::SetValue(FormatFixed(number_, decimals_));
}

// Rounds the typed text itself, so with two decimals an entry of 2.345678 is accepted as "2.35".
bool CPropertyGridItemDouble::OnAfterEdit(std::string& text)
{
    double v = 0;
    if (!ParseDouble(text, &v))
        return false;
    text = FormatFixed(v, decimals_);
    return true;
}

// ---- bool -------------------------------------------------------------------------------------

CPropertyGridItemBool::CPropertyGridItemBool(std::string caption, bool value)
    : CPropertyGridItem(std::move(caption))
{
    // Replaces the default edit-box flag, leaving the drop-down as the in-place editor.
    SetFlags(PGF_HAS_COMBO_BUTTON);
    GetConstraints()->AddConstraint("True", 1);
    GetConstraints()->AddConstraint("False", 0);
    SetBool(value);
}

// ---- enum -------------------------------------------------------------------------------------

CPropertyGridItemEnum::CPropertyGridItemEnum(std::string caption, int value)
    : CPropertyGridItem(std::move(caption)), enumValue_(value)
{
    SetFlags(PGF_HAS_COMBO_BUTTON);
}

// A value without a matching entry is still remembered; the current index becomes -1 and the text
// empty. This lets the value be set before the entries are added.
void CPropertyGridItemEnum::SetEnum(int value)
{
    enumValue_ = value;
    int i = GetConstraints()->FindConstraintByData(value);
    GetConstraints()->SetCurrent(i);
    CPropertyGridItem::SetValue(i >= 0 ? GetConstraints()->GetAt(i) : std::string());
}

// Text that matches no entry is displayed, but the number and the current entry stay unchanged.
void CPropertyGridItemEnum::SetValue(const std::string& text)
{
    int i = GetConstraints()->FindConstraint(text);
    if (i >= 0) {
        enumValue_ = GetConstraints()->GetDataAt(i);
        GetConstraints()->SetCurrent(i);
    }
    CPropertyGridItem::SetValue(text);
}

void CPropertyGridItemEnum::OnConstraintsChanged()
{
    // The entry of the current number gets its text as soon as it is there.
    SetEnum(enumValue_);
}

// ---- colour -----------------------------------------------------------------------------------

CPropertyGridItemColor::CPropertyGridItemColor(std::string caption, COLORREF color)
    : CPropertyGridItem(std::move(caption)), color_(color)
{
    SetFlags(PGF_HAS_EDIT | PGF_HAS_EXPAND_BUTTON);
    CPropertyGridItem::SetValue(ColorToText(color));
}

std::string CPropertyGridItemColor::ColorToText(COLORREF c)
{
    return std::to_string(GetRValue(c)) + "; " + std::to_string(GetGValue(c)) + "; " + std::to_string(GetBValue(c));
}

bool CPropertyGridItemColor::TextToColor(const std::string& text, COLORREF* color)
{
    int part[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t end = text.find(';', pos);
        // The first two parts must end in a semicolon and the third must not. "255; 128; 0" splits
        // into "255", " 128" and " 0", whose spaces ParseLong drops; two or four parts fail, and
        // *color is then left untouched.
        if ((i < 2) != (end != std::string::npos))
            return false;
        long v = 0;
        if (!ParseLong(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos), &v) || v < 0 ||
            v > 255)
            return false;
        part[i] = static_cast<int>(v);
        pos = end + 1;
    }
    *color = RGB(part[0], part[1], part[2]);
    return true;
}

void CPropertyGridItemColor::SetColor(COLORREF color)
{
    color_ = color;
    CPropertyGridItem::SetValue(ColorToText(color));
}

void CPropertyGridItemColor::SetValue(const std::string& text)
{
    COLORREF c = 0;
    if (TextToColor(text, &c))
        color_ = c;
    CPropertyGridItem::SetValue(ColorToText(color_));
}

bool CPropertyGridItemColor::OnAfterEdit(std::string& text)
{
    COLORREF c = 0;
    if (!TextToColor(text, &c))
        return false;
    text = ColorToText(c);
    return true;
}

bool CPropertyGridItemColor::OnDrawItemValue(QPainter& painter, const QRect& r)
{
    QRect swatch(r.left() + 2, r.top() + 3, 18, r.height() - 6);
    painter.fillRect(swatch, ToQColor(color_));
    painter.setPen(Qt::black);
    // A one-pixel pen draws the outline one pixel past the rectangle's width and height, so
    // shrinking by one keeps the border on the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    painter.setPen(GetReadOnly() && GetGrid() ? ToQColor(GetGrid()->GetReadOnlyTextColor()) : QColor(Qt::black));
    // The text starts at 24: the 2-pixel margin, the 18-pixel swatch and a 4-pixel gap.
    painter.drawText(r.adjusted(24, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(GetValue()));
    return true;
}

// Opens the colour dialog instead of sending the base's button notification. Without prompts, on
// cancel or when the same colour is picked, nothing changes and the owner hears nothing.
void CPropertyGridItemColor::OnExpandButtonClick()
{
    Prompts* prompts = GetGrid() ? GetGrid()->GetPrompts() : nullptr;
    if (!prompts)
        return;
    std::optional<COLORREF> chosen = prompts->PickColor(ColorRequest{color_});
    if (!chosen || *chosen == color_)
        return;
    color_ = *chosen;
    OnValueChanged(ColorToText(*chosen));
}

// ---- slider -----------------------------------------------------------------------------------

CPropertyGridItemSlider::CPropertyGridItemSlider(std::string caption, int value, int minimum, int maximum)
    : CPropertyGridItem(std::move(caption)), pos_(value), min_(std::min(minimum, maximum)),
      max_(std::max(minimum, maximum))
{
    SetFlags(0);
    SetPos(value);
}

void CPropertyGridItemSlider::SetPos(int value)
{
    // The constructor orders the limits because std::clamp needs min_ <= max_: limits 10 and 0
    // become 0 to 10, and a value of 15 ends at 10.
    pos_ = std::clamp(value, min_, max_);
    CPropertyGridItem::SetValue(std::to_string(pos_));
    if (slider_) {
        // Without blocking, setValue would emit valueChanged and a change made by code would reach
        // the owner as a user's change.
        slider_->blockSignals(true);
        slider_->setValue(pos_);
        slider_->blockSignals(false);
    }
}

// The trackbar lives only while the row is selected and editable. The slider_ check keeps a
// repeated call from creating a second one.
void CPropertyGridItemSlider::OnSelect()
{
    CPropertyGridItem::OnSelect();
    if (GetReadOnly() || !GetGrid() || slider_)
        return;
    QRect r = GetValueRect();
    // Leaves room for about five characters of the number to the left of the trackbar; a cell too
    // narrow for both gets no trackbar.
    int left = r.left() + 2 + QFontMetrics(GetGrid()->GetFont()).horizontalAdvance("XXXXX");
    if (left >= r.right())
        return;
    auto* s = new QSlider(Qt::Horizontal, GetGrid()->GetGridWindow());
    // The range goes first because QSlider clips to its current range, 0 to 99 by default, so 150
    // would become 99. Both calls precede the connection, so setting up notifies nobody.
    s->setRange(min_, max_);
    s->setValue(pos_);
    s->setGeometry(QRect(QPoint(left, r.top()), QPoint(r.right(), r.bottom())));
    QObject::connect(s, &QSlider::valueChanged, [this](int v) {
        pos_ = v;
        OnValueChanged(std::to_string(v));
    });
    slider_ = s;
    s->show();
}

void CPropertyGridItemSlider::OnDeselect()
{
    CPropertyGridItem::OnDeselect();
    if (slider_) {
        // The connected lambda holds a plain pointer to this item, so it must be cut off before
        // the widget outlives the selection.
        QObject::disconnect(slider_.data(), nullptr, nullptr, nullptr);
        slider_->hide();
        // Deferred deletion lets a valueChanged call of this slider that is still running return
        // into a live widget; hiding it removes it from view meanwhile.
        slider_->deleteLater();
        slider_ = nullptr;
    }
}

// Signals stay on here, so the move takes the same path as a user's drag. QSlider clips the
// position to the range, and moving to the current position still returns true but notifies
// nobody.
bool CPropertyGridItemSlider::MoveTrackbar(int position)
{
    if (!slider_)
        return false;
    slider_->setValue(position);
    return true;
}

} // namespace ui
