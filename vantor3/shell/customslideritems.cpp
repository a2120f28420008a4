/*
 * These slider rows keep a number in value_ and map it to and from thumb positions. Selecting an
 * editable row builds a trackbar, plus a number field where typing is allowed, and deselecting or
 * destroying the row releases both. A moved thumb is noticed in paintEvent, which compares it with
 * the last reported position and sends it through TrackbarPainted to the row's OnTrackbarMoved and
 * SetValue. Typed text goes through TakeTypedText instead, which places the thumb and marks it as
 * reported so that the next paint does not overwrite the typed number.
 */
#include "vantor3/shell/customslideritems.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/ui/winapp.h"

namespace shell {

namespace {

// Two floats closer than this count as the same table entry, so a value that went through a
// conversion still finds its step.
constexpr float kTableEpsilon = 0.00001f;

// The value texts of the table rows: a tolerance with two decimals; a shutter time with three
// below 0.05 ms, one below 1 ms, else none.
std::string FloatValueText(double v) { return ui::FormatFixed(v, 2); }
std::string ShutterText(double v) { return ui::FormatFixed(v, v < 0.05 ? 3 : v < 1.0 ? 1 : 0); }

// a x (b / a)^((i - 1) / (n - 1)): step i of n on a geometric scale from a to b, computed in
// single precision as exp(ln(b / a) / (n - 1) x (i - 1) + ln(a)).
float GeometricStep(float a, float b, int n, int i)
{
    // A scale of one step has no ratio to spread, and n - 1 would be a zero divisor.
    if (n <= 1)
        return a;
    return std::exp(std::log(b / a) / static_cast<float>(n - 1) * static_cast<float>(i - 1) + std::log(a));
}

// A position computed in floating point, truncated toward zero and kept inside [lo, hi]; a
// value that is not a number (the logarithm of 0) gives lo.
int ClampedPosition(double pos, int lo, int hi)
{
    if (!std::isfinite(pos))
        return pos > 0 ? hi : lo;
    // The bounds are tested while pos is still a double, because converting a double outside the
    // range of int is undefined behaviour.
    if (pos <= lo)
        return lo;
    if (pos >= hi)
        return hi;
    return static_cast<int>(std::trunc(pos));
}

} // namespace

// ---- trackbar ----------------------------------------------------------------------------------

CQVXInplaceSliderBase::CQVXInplaceSliderBase(CQVXSliderRowItem* owner, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), owner_(owner)
{
    setObjectName("inplace-slider");
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::StrongFocus);
}

// triggerAction just moves the thumb. The row learns of the new position at the next paint, as it
// does after a mouse drag.
void CQVXInplaceSliderBase::keyPressEvent(QKeyEvent* e)
{
    // Up toward the maximum, down toward the minimum.
    if (e->key() == Qt::Key_Up) {
        triggerAction(QAbstractSlider::SliderSingleStepAdd);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Down) {
        triggerAction(QAbstractSlider::SliderSingleStepSub);
        e->accept();
        return;
    }
    QSlider::keyPressEvent(e);
}

void CQVXInplaceSliderBase::UpdateBrush()
{
    if (!owner_)
        return;
    COLORREF c = owner_->GetBackColor();
    // Setting a palette schedules another paint, so an unchanged colour has to return here or
    // paintEvent would keep triggering itself. hasBrush_ is needed because the initial brushColor_
    // of 0 is also a real colour, black.
    if (hasBrush_ && c == brushColor_)
        return;
    brushColor_ = c;
    hasBrush_ = true;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ui::ToQColor(c));
    setPalette(pal);
    setAutoFillBackground(true);
}

void CQVXInplaceSliderBase::paintEvent(QPaintEvent* e)
{
    UpdateBrush();
    // Any position that was not recorded with SetLastReported counts as a move, whether it came
    // from the user or from a setValue call. Code that places the thumb without wanting a report
    // must record the position itself.
    if (owner_ && value() != lastReported_)
        owner_->TrackbarPainted(this);
    QSlider::paintEvent(e);
}

// ---- number field ------------------------------------------------------------------------------

CQVXInplaceNumberEdit::CQVXInplaceNumberEdit(CQVXSliderRowItem* owner, QWidget* parent)
    : QLineEdit(parent), owner_(owner)
{
    setObjectName("inplace-number");
    setFrame(false);
}

void CQVXInplaceNumberEdit::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && owner_) {
        e->accept();
        owner_->TakeTypedText(text().toStdString());  // may let go of this field and its row
        return;
    }
    if (e->key() == Qt::Key_Escape && owner_) {
        e->accept();
        // Escape changes the field alone; the stored value and the thumb were not touched by the
        // typing, so nothing has to be notified.
        setText(QString::fromStdString(owner_->GetValueText()));
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- shared row --------------------------------------------------------------------------------

CQVXSliderRowItem::~CQVXSliderRowItem()
{
    DropSlider();
}

// Release comes first so that a late paint or key event finds no owner and does not call into the
// row. The widgets are deleted through the event loop because this can run inside one of their own
// event handlers, for example when a notification rebuilds the grid.
void CQVXSliderRowItem::DropSlider()
{
    if (edit_) {
        edit_->Release();
        edit_->hide();
        edit_->deleteLater();
        edit_ = nullptr;
    }
    if (slider_) {
        slider_->Release();
        slider_->hide();
        slider_->deleteLater();
        slider_ = nullptr;
    }
}

void CQVXSliderRowItem::OnSelect()
{
    CQVXCustomGridItem::OnSelect();
    if (GetReadOnly() || !GetGrid())
        return;
    QRect v = GetValueRect();
    // Seven wide letters reserve the room for the value text. The trackbar gets what is left of
    // the value column, and a column too narrow for that gets neither trackbar nor field.
    textWidth_ = QFontMetrics(GetGrid()->GetFont()).horizontalAdvance("XXXXXXX");
    int left = v.left() + 2 + textWidth_;
    int right = v.left() + v.width();
    if (left >= right)
        return;
    if (!slider_) {
        slider_ = MakeSlider(GetGrid()->GetGridWindow());
        SetUpSlider(slider_.data());
    }
    int pos = PositionFromValue();
    slider_->setValue(pos);
    // The value is read back from the trackbar because QSlider limits it to its range. Recording
    // it keeps the first paint from reporting the initial placement as a user move.
    slider_->SetLastReported(slider_->value());
    slider_->setGeometry(QRect(left, v.top(), right - left, v.height()));
    slider_->show();
    if (TakesTypedValues()) {
        if (!edit_)
            edit_ = new CQVXInplaceNumberEdit(this, GetGrid()->GetGridWindow());
        edit_->setText(QString::fromStdString(GetValueText()));
        // The field ends exactly where the trackbar begins, since left was computed from the same
        // textWidth_ + 2.
        edit_->setGeometry(QRect(v.left(), v.top(), textWidth_ + 2, v.height()));
        edit_->show();
    }
}

bool CQVXSliderRowItem::TakeTypedText(const std::string& text)
{
    double low = 0, high = 0;
    TypedRange(low, high);
    const char* begin = text.c_str();
    // Leading blanks are skipped here so that end == begin still means "no number found" after the
    // trailing blanks are skipped below. Otherwise a field of blanks alone would pass as 0.
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Refuses empty text, trailing characters such as "12x", numbers out of the range of double,
    // and the words "inf" and "nan", which strtod accepts.
    if (end == begin || !end || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
        ui::Prompts* own = GetGrid() ? GetGrid()->GetPrompts() : nullptr;
        (own ? *own : ui::CurrentPrompts()).MessageBox("\"" + text + "\" is not a number. Type a number from " + TypedBoundText(low) +
                                            " to " + TypedBoundText(high) + " for \"" + GetCaption() + "\".",
                                        MB_OK | MB_ICONEXCLAMATION);
        if (edit_)
            edit_->setText(QString::fromStdString(GetValueText()));
        return false;
    }
    // std::clamp requires low not to exceed high, which is why the TypedRange overrides put their
    // bounds in order.
    SetTypedValue(std::clamp(v, low, high));
    if (edit_)
        edit_->setText(QString::fromStdString(GetValueText()));  // the value taken, limited and truncated
    if (slider_) {
        slider_->blockSignals(true);
        slider_->setValue(PositionFromValue());
        slider_->blockSignals(false);
        // Without this the next paint would replace the typed number by the one for the thumb's
        // step. A shutter time of 7 puts the thumb on the step for 10, and reporting that step
        // would turn 7 into 10.
        slider_->SetLastReported(slider_->value());
    }
    ui::CPropertyGrid* grid = GetGrid();
    OnValueChanged(GetValueText());  // the owner may rebuild the grid: only the grid after this
    if (grid)
        grid->Invalidate();
    return true;
}

std::string CQVXSliderRowItem::TypedBoundText(double v) const { return ui::FormatFixed(v, 0); }

void CQVXSliderRowItem::FollowInField(const std::string& text)
{
    if (edit_ && !edit_->hasFocus())
        edit_->setText(QString::fromStdString(text));
}

void CQVXSliderRowItem::OnDeselect()
{
    CQVXCustomGridItem::OnDeselect();
    DropSlider();
}

void CQVXSliderRowItem::TrackbarPainted(CQVXInplaceSliderBase* slider)
{
    int p = slider->value();
    // Recorded before the row is told, so a repaint during the notifications does not report the
    // same position again.
    slider->SetLastReported(p);
    QPointer<CQVXInplaceSliderBase> guard(slider);
    OnTrackbarMoved(p);
    // The first notification may have let go of the trackbar (and of this row).
    if (!guard || slider_ != slider)
        return;
    ui::CPropertyGrid* grid = GetGrid();
    OnValueChanged(GetValueText()); // the owner may rebuild the grid: only the grid after this
    if (grid)
        grid->Invalidate();
}

bool CQVXSliderRowItem::MoveTrackbar(int position)
{
    if (!slider_)
        return false;
    QPointer<CQVXInplaceSliderBase> s = slider_;
    s->setValue(position);
    // repaint runs paintEvent before it returns, so the row has taken the new position and
    // notified its owner by the time this method ends. A hidden trackbar reports at its next paint
    // instead.
    if (s && s->isVisible())
        s->repaint();
    return true;
}

// ---- CQVXCustomSliderItem ----------------------------------------------------------------------

CQVXCustomSliderItem::CQVXCustomSliderItem(std::string caption, float low, float high, bool logarithmic)
    : CQVXSliderRowItem(std::move(caption)), logarithmic_(logarithmic)
{
    minPos_ = 0;
    maxPos_ = 1000;
    pageSize_ = 100;
    SetFlags(0);
    SetReadOnly(false);
    // A logarithmic row keeps low_, high_ and value_ as natural logarithms, so 1 to 1000 is stored
    // as 0 to about 6.91. A bound of 0 has no finite logarithm and is replaced by 1.
    if (logarithmic) {
        if (low == 0)
            low = 1;
        if (high == 0)
            high = 1;
        low = std::log(low);
        high = std::log(high);
    }
    low_ = low;
    high_ = high;
    span_ = high_ - low_;
}

CQVXInplaceSliderBase* CQVXCustomSliderItem::MakeSlider(QWidget* parent)
{
    return new CQVXInplaceSlider(this, parent);
}

void CQVXCustomSliderItem::SetUpSlider(CQVXInplaceSliderBase* s)
{
    s->setRange(minPos_, maxPos_);
    // The cast relies on MakeSlider of this class creating a CQVXInplaceSlider; the two must be
    // changed together.
    static_cast<CQVXInplaceSlider*>(s)->rangeSpan = maxPos_ - minPos_;
    s->setPageStep(pageSize_);
    s->setTickInterval(s->pageStep());
}

void CQVXCustomSliderItem::SetRange(int minPos, int maxPos)
{
    minPos_ = minPos;
    maxPos_ = maxPos;
    if (slider_) {
        slider_->blockSignals(true);
        slider_->setRange(minPos, maxPos);
        slider_->blockSignals(false);
        static_cast<CQVXInplaceSlider*>(slider_.data())->rangeSpan = maxPos - minPos;
    }
}

void CQVXCustomSliderItem::SetFloatRange(float low, float high)
{
    // Takes plain units and converts them like the constructor. The stored value and the thumb
    // stay as they are.
    if (logarithmic_) {
        if (low == 0)
            low = 1;
        if (high == 0)
            high = 1;
        low = std::log(low);
        high = std::log(high);
    }
    low_ = low;
    high_ = high;
    span_ = high_ - low_;
}

void CQVXCustomSliderItem::SetPageSize(int n)
{
    pageSize_ = n;
    if (slider_)
        slider_->setPageStep(n);
}

void CQVXCustomSliderItem::SetSliderPos(int position)
{
    if (slider_) {
        slider_->setValue(position);
        // The position is not recorded as reported, so the paint requested here hands it to the
        // row and notifies the owner.
        slider_->update();
    }
}

std::string CQVXCustomSliderItem::ValueText(float v) const
{
    if (GetID() == kPointRadiusId) {
        // For this id value_ is a step number from 1 to 20, not a radius. Step 1 shows 1, step 10
        // gives about 0.00886 and shows 9, and step 20 shows 100.
        const float step = GeometricStep(0.001f, 0.1f, 20, static_cast<int>(std::trunc(value_)));
        return std::to_string(static_cast<long long>(std::floor(1000.0 * static_cast<double>(step) + 0.5)));
    }
    if (logarithmic_)
        return ui::FormatFixed(v, 0);
    return ui::FormatFixed(value_, wholeNumbers_ ? 0 : 1);
}

void CQVXCustomSliderItem::SetValue(float v)
{
    // value_ has to be set before ValueText is called, which reads it for linear and point radius
    // rows and uses the argument for logarithmic ones.
    value_ = logarithmic_ ? std::log(v) : v;
    FollowInField(ValueText(v));
    OnValueChanged(ValueText(v)); // stores the text and notifies the owner
}

double CQVXCustomSliderItem::GetValue() const
{
    return logarithmic_ ? std::exp(static_cast<double>(value_)) : static_cast<double>(value_);
}

int CQVXCustomSliderItem::PositionFromValue() const
{
    int rangeSpan = maxPos_ - minPos_;
    // An empty float range would make the division below divide by zero.
    if (span_ == 0)
        return minPos_;
    // Inverse of OnTrackbarMoved. With a logarithmic range of 1 to 1000 on positions 0 to 1000,
    // the value 10 is stored as about 2.303 and gives 2.303 / 6.908 x 1000, truncated to 333.
    double pos = static_cast<double>(rangeSpan) / span_ * value_;
    return ClampedPosition(pos, minPos_, maxPos_);
}

void CQVXCustomSliderItem::TypedRange(double& low, double& high) const
{
    // The stored bounds of a logarithmic row are turned back into the units the user types.
    low = logarithmic_ ? std::exp(static_cast<double>(low_)) : low_;
    high = logarithmic_ ? std::exp(static_cast<double>(high_)) : high_;
    if (low > high)
        std::swap(low, high);
}

void CQVXCustomSliderItem::SetTypedValue(double v)
{
    // The fraction is dropped before storing, so value and text agree: 12.9 is kept and shown as
    // 12.
    if (wholeNumbers_ && !logarithmic_)
        v = std::trunc(v);
    value_ = logarithmic_ ? static_cast<float>(std::log(v)) : static_cast<float>(v);
    // Calls the base item's text setter, not this row's SetValue(float), which would run
    // OnValueChanged itself; TakeTypedText does that once afterwards.
    ui::CPropertyGridItem::SetValue(ValueText(static_cast<float>(v)));
}

void CQVXCustomSliderItem::OnTrackbarMoved(int position)
{
    int rangeSpan = slider_ ? static_cast<CQVXInplaceSlider*>(slider_.data())->rangeSpan : maxPos_ - minPos_;
    if (rangeSpan == 0)
        return;
    // On the same 1 to 1000 logarithmic scale, position 500 gives about 3.454 and, after exp,
    // 31.6. SetValue takes plain units and applies the logarithm again.
    double v = static_cast<double>(span_) / rangeSpan * position;
    if (logarithmic_)
        v = std::exp(v);
    SetValue(static_cast<float>(v));
}

// ---- table rows --------------------------------------------------------------------------------

int TablePosition(const float* table, int count, int maxPos, float value)
{
    if (count <= 0)
        return 0;
    int top = std::clamp(maxPos, 0, count - 1);
    // Tested first, so a match at maxPos answers count - 1 even when maxPos is smaller; the
    // callers limit the result to their own maxPos_.
    if (std::fabs(value - table[top]) < kTableEpsilon)
        return count - 1;
    if (std::fabs(value - table[0]) < kTableEpsilon)
        return 0;
    // A value on an entry sits on that entry (read literally, "table[i] <= value < table[i+1]
    // gives i + 1" would put every entry one step too high).
    for (int i = 1; i < count; ++i)
        if (std::fabs(value - table[i]) < kTableEpsilon)
            return i;
    // Needs ascending entries. In the tolerance table 0.35 lies between entry 7 (0.3) and entry 8
    // (0.4) and gives 8.
    for (int i = 0; i + 1 < count; ++i)
        if (table[i] <= value && value < table[i + 1])
            return i + 1;
    return 0;
}

// Hundredths up to 0.1, then tenths. The entries must stay in ascending order for the search in
// TablePosition, and their number must match kCount.
const float CQVXCustomFloatValueSliderItem::kTable[kCount] = {0.05f, 0.06f, 0.07f, 0.08f, 0.09f,
                                                               0.1f,  0.2f,  0.3f,  0.4f,  0.5f,
                                                               0.6f,  0.7f,  0.8f,  0.9f,  1.0f};

CQVXCustomFloatValueSliderItem::CQVXCustomFloatValueSliderItem(std::string caption)
    : CQVXSliderRowItem(std::move(caption))
{
    minPos_ = 0;
    maxPos_ = kCount - 1;
    pageSize_ = 1;
    low_ = 0.05f;
    high_ = 1.0f;
    SetFlags(0);
}

void CQVXCustomFloatValueSliderItem::SetValue(float v)
{
    value_ = v;
    FollowInField(FloatValueText(v));
    OnValueChanged(FloatValueText(v));
}

void CQVXCustomFloatValueSliderItem::TypedRange(double& low, double& high) const
{
    low = std::min(low_, high_);
    high = std::max(low_, high_);
}

void CQVXCustomFloatValueSliderItem::SetTypedValue(double v)
{
    // value_ keeps the number as typed, even between two table entries, while the text shows two
    // decimals.
    value_ = static_cast<float>(v);
    ui::CPropertyGridItem::SetValue(FloatValueText(v));
}

std::string CQVXCustomFloatValueSliderItem::TypedBoundText(double v) const { return FloatValueText(v); }

void CQVXCustomFloatValueSliderItem::SetFloatRange(float low, float high)
{
    // Changes the typed limits and the value of the last thumb position; the table and the number
    // of positions stay the same.
    low_ = low;
    high_ = high;
}

CQVXInplaceSliderBase* CQVXCustomFloatValueSliderItem::MakeSlider(QWidget* parent)
{
    return new CQVXInplaceFloatSlider(this, parent);
}

void CQVXCustomFloatValueSliderItem::SetUpSlider(CQVXInplaceSliderBase* s)
{
    s->setRange(minPos_, maxPos_);
    s->setPageStep(pageSize_);
    s->setTickInterval(1);
}

int CQVXCustomFloatValueSliderItem::PositionFromValue() const
{
    return std::clamp(TablePosition(kTable, kCount, maxPos_, value_), minPos_, maxPos_);
}

void CQVXCustomFloatValueSliderItem::OnTrackbarMoved(int p)
{
    // The last position stands for high_ rather than for its table entry, so the upper limit can
    // be reached exactly.
    SetValue(p == maxPos_ ? high_ : kTable[std::clamp(p, 0, kCount - 1)]);
}

// The table is a member, not a shared constant, because its first entry depends on cameraKind. The
// initializer list fills it before the body reads the limits from it.
CQVXCustomShutterSliderItem::CQVXCustomShutterSliderItem(std::string caption, int cameraKind)
    : CQVXSliderRowItem(std::move(caption)),
      table_{cameraKind == 0 ? 0.032f : 0.031f, 0.1f, 0.2f, 0.3f, 0.5f, 1, 2, 3, 5, 10, 20, 30,
             50, 100, 200, 300, 500, 1000, 2000, 3000, 5000, 10000, 20000}
{
    minPos_ = 0;
    maxPos_ = kCount - 1;
    pageSize_ = 1;
    low_ = table_[0];
    high_ = table_[kCount - 1];
    SetFlags(0);
}

void CQVXCustomShutterSliderItem::SetValue(float v)
{
    value_ = v;
    FollowInField(ShutterText(v));
    OnValueChanged(ShutterText(v));
}

// From the first table entry up to the camera's longest shutter (the last entry until the pane
// gives it).
void CQVXCustomShutterSliderItem::TypedRange(double& low, double& high) const
{
    // After SetMaxShutter(750) a typed 1000 is taken as 750.
    low = std::min(low_, high_);
    high = std::max(low_, high_);
}

void CQVXCustomShutterSliderItem::SetTypedValue(double v)
{
    // The text can show fewer digits than value_ holds: 7.4 is stored in full but shown without
    // decimals.
    value_ = static_cast<float>(v);
    ui::CPropertyGridItem::SetValue(ShutterText(v));
}

std::string CQVXCustomShutterSliderItem::TypedBoundText(double v) const { return ShutterText(v); }

void CQVXCustomShutterSliderItem::SetMaxShutter(float x)
{
    high_ = x;
    // Finds the last entry not above x and allows one position more, which stands for x itself.
    // For 750 that is entry 16 (500), so maxPos_ becomes 17 and position 17 yields 750 instead of
    // the table's 1000.
    int i = kCount - 1;
    while (i > 0 && table_[i] > x)
        --i;
    maxPos_ = std::min(i + 1, kCount - 1);
    // A thumb beyond the new maximum is pulled back to it, and the next paint then gives the row
    // high_ as its value. high_ and maxPos_ must therefore be set before this call.
    if (slider_)
        slider_->setMaximum(maxPos_);
}

CQVXInplaceSliderBase* CQVXCustomShutterSliderItem::MakeSlider(QWidget* parent)
{
    return new CQVXInplaceShutterSlider(this, parent);
}

void CQVXCustomShutterSliderItem::SetUpSlider(CQVXInplaceSliderBase* s)
{
    s->setRange(minPos_, maxPos_);
    s->setPageStep(pageSize_);
    s->setTickInterval(1);
}

int CQVXCustomShutterSliderItem::PositionFromValue() const
{
    // The clamp matters when maxPos_ is below the last index: with maxPos_ 17 a stored 1000
    // matches entry 17, TablePosition answers 22, and the thumb goes to 17.
    return std::clamp(TablePosition(table_, kCount, maxPos_, value_), minPos_, maxPos_);
}

void CQVXCustomShutterSliderItem::OnTrackbarMoved(int p)
{
    SetValue(p == maxPos_ ? high_ : table_[std::clamp(p, 0, kCount - 1)]);
}

} // namespace shell
