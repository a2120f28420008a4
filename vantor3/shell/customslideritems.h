// Property-grid rows that show a number as text and, while the row is selected and editable, an
// in-place trackbar right of the text: CQVXCustomSliderItem (any float range, linear or
// logarithmic), CQVXCustomShutterSliderItem (shutter times from a fixed table with an exact
// upper limit) and CQVXCustomFloatValueSliderItem (0.05 to 1.0 in 15 steps). Rows whose text is
// their value also take a number typed into a field over the text (Enter), limited to the row's
// range; a table row keeps a typed value between two entries as typed.
//
// Every value change runs the grid's value-changed path, so the owner gets PGN_VALUE_CHANGED and
// reads the value back. The trackbar notices its new position when it paints and then hands the
// value to its item (whose setter notifies) and runs the value-changed path once more: one move
// notifies the owner twice. UI thread only.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include "vantor3/shell/customgriditems.h"

namespace shell {

class CQVXSliderRowItem;

// The in-place trackbar of a slider row (child of the grid window, id 0). Up-arrow moves the
// thumb toward the maximum, down-arrow toward the minimum.
class CQVXInplaceSliderBase : public QSlider {
public:
    CQVXInplaceSliderBase(CQVXSliderRowItem* owner, QWidget* parent);
    // The row lets go of its trackbar (the trackbar may outlive it until it is deleted).
    void Release() { owner_ = nullptr; }
    int GetLastReported() const { return lastReported_; }
    void SetLastReported(int pos) { lastReported_ = pos; }
    COLORREF GetBrushColor() const { return brushColor_; }
    void SetPos(int pos) { setValue(pos); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void UpdateBrush();

    CQVXSliderRowItem* owner_;
    int lastReported_ = 0;
    COLORREF brushColor_ = 0;
    bool hasBrush_ = false;
};

// The in-place number field over a slider row's value text: Enter hands the typed text to its
// row, Escape puts the row's text back.
class CQVXInplaceNumberEdit : public QLineEdit {
public:
    CQVXInplaceNumberEdit(CQVXSliderRowItem* owner, QWidget* parent);
    void Release() { owner_ = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    CQVXSliderRowItem* owner_;
};

class CQVXInplaceSlider : public CQVXInplaceSliderBase {
public:
    using CQVXInplaceSliderBase::CQVXInplaceSliderBase;
    int rangeSpan = 0;
};
class CQVXInplaceShutterSlider : public CQVXInplaceSliderBase {
public:
    using CQVXInplaceSliderBase::CQVXInplaceSliderBase;
};
class CQVXInplaceFloatSlider : public CQVXInplaceSliderBase {
public:
    using CQVXInplaceSliderBase::CQVXInplaceSliderBase;
};

// What the three rows share: the trackbar, its integer range and page size, the float range,
// the stored value and the measured text width.
class CQVXSliderRowItem : public CQVXCustomGridItem {
public:
    explicit CQVXSliderRowItem(std::string caption) : CQVXCustomGridItem(std::move(caption)) {}
    ~CQVXSliderRowItem() override;

    // The value as stored (the logarithm on a logarithmic CQVXCustomSliderItem).
    float GetStoredValue() const { return value_; }
    int GetMinPos() const { return minPos_; }
    int GetMaxPos() const { return maxPos_; }
    int GetPageSize() const { return pageSize_; }
    float GetLow() const { return low_; }
    float GetHigh() const { return high_; }
    // The trackbar while the row is selected and editable, else null.
    CQVXInplaceSliderBase* GetSlider() const { return slider_.data(); }
    // The number field over the value text while the row is selected and editable and takes
    // typed values, else null.
    QLineEdit* GetNumberEdit() const { return edit_.data(); }
    // A typed value: a number is taken (limited to the row's range) as a trackbar move would
    // take it; anything else is refused with a message and the row keeps its value. True when
    // taken.
    bool TakeTypedText(const std::string& text);
    // Moves the thumb as the user does and lets the trackbar notice it (it paints at once).
    bool MoveTrackbar(int position);

    void OnSelect() override;
    void OnDeselect() override;

    // The trackbar's position for the stored value.
    virtual int PositionFromValue() const = 0;
    // The trackbar reached a new position: hand its value to the row.
    virtual void OnTrackbarMoved(int position) = 0;
    // Rows whose value text is the value itself take typed numbers.
    virtual bool TakesTypedValues() const { return false; }
    // The range a typed number is limited to, and the typed number taken as the value.
    virtual void TypedRange(double& low, double& high) const { low = high = 0; }
    virtual void SetTypedValue(double v) { (void)v; }
    // A bound of that range as the refusal names it.
    virtual std::string TypedBoundText(double v) const;

protected:
    virtual CQVXInplaceSliderBase* MakeSlider(QWidget* parent) = 0;
    // Range, page and ticks of a new trackbar.
    virtual void SetUpSlider(CQVXInplaceSliderBase* slider) = 0;
    void DropSlider();
    // The field over the value text follows a value set from elsewhere (the trackbar, the
    // pane) unless the user is typing into it.
    void FollowInField(const std::string& text);

    QPointer<CQVXInplaceSliderBase> slider_;
    QPointer<CQVXInplaceNumberEdit> edit_;
    int minPos_ = 0, maxPos_ = 0;
    int pageSize_ = 1;
    float low_ = 0, high_ = 0;
    float value_ = 0;
    int textWidth_ = 0;

private:
    friend class CQVXInplaceSliderBase;
    void TrackbarPainted(CQVXInplaceSliderBase* slider);
};

class CQVXCustomSliderItem : public CQVXSliderRowItem {
public:
    // The item whose value text is a point radius on a geometric scale.
    static constexpr UINT kPointRadiusId = 1537;

    CQVXCustomSliderItem(std::string caption, float low, float high, bool logarithmic);

    using ui::CPropertyGridItem::SetValue;
    void SetRange(int minPos, int maxPos);
    void SetFloatRange(float low, float high);
    void SetPageSize(int n);
    void SetSliderPos(int position);
    void SetOptionFlag(bool wholeNumbers) { wholeNumbers_ = wholeNumbers; }
    void SetValue(float v);
    double GetValue() const;
    bool IsLogarithmic() const { return logarithmic_; }
    float GetSpan() const { return span_; }

    int PositionFromValue() const override;
    void OnTrackbarMoved(int position) override;
    bool TakesTypedValues() const override { return GetID() != kPointRadiusId; }
    void TypedRange(double& low, double& high) const override;
    void SetTypedValue(double v) override;

protected:
    CQVXInplaceSliderBase* MakeSlider(QWidget* parent) override;
    void SetUpSlider(CQVXInplaceSliderBase* slider) override;

private:
    std::string ValueText(float v) const;

    float span_ = 0;
    bool wholeNumbers_ = true;
    bool logarithmic_;
};

class CQVXCustomFloatValueSliderItem : public CQVXSliderRowItem {
public:
    static constexpr int kCount = 15;
    static const float kTable[kCount];

    explicit CQVXCustomFloatValueSliderItem(std::string caption);

    using ui::CPropertyGridItem::SetValue;
    void SetValue(float v);
    float GetValue() const { return value_; }
    void SetFloatRange(float low, float high);

    int PositionFromValue() const override;
    void OnTrackbarMoved(int position) override;
    bool TakesTypedValues() const override { return true; }
    void TypedRange(double& low, double& high) const override;
    void SetTypedValue(double v) override;
    std::string TypedBoundText(double v) const override;

protected:
    CQVXInplaceSliderBase* MakeSlider(QWidget* parent) override;
    void SetUpSlider(CQVXInplaceSliderBase* slider) override;
};

class CQVXCustomShutterSliderItem : public CQVXSliderRowItem {
public:
    static constexpr int kCount = 23;

    // Camera kind 0 or 1 chooses the first entry (0.032 or 0.031 ms).
    CQVXCustomShutterSliderItem(std::string caption, int cameraKind);

    using ui::CPropertyGridItem::SetValue;
    void SetValue(float v);
    float GetValue() const { return value_; }
    void SetMaxShutter(float x);
    float GetTableEntry(int i) const { return i >= 0 && i < kCount ? table_[i] : 0.0f; }

    int PositionFromValue() const override;
    void OnTrackbarMoved(int position) override;
    bool TakesTypedValues() const override { return true; }
    void TypedRange(double& low, double& high) const override;
    void SetTypedValue(double v) override;
    std::string TypedBoundText(double v) const override;

protected:
    CQVXInplaceSliderBase* MakeSlider(QWidget* parent) override;
    void SetUpSlider(CQVXInplaceSliderBase* slider) override;

private:
    float table_[kCount];
};

// The trackbar position of a value in a step table (shared by the table rows): the last index
// when the value is the entry at maxPos, the entry's own index for a value on an entry, else
// the upper neighbour (0 when the value lies outside the table).
int TablePosition(const float* table, int count, int maxPos, float value);

} // namespace shell
