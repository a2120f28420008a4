// The grid's ready-made item kinds: whole numbers, decimal numbers, yes/no choices, enumerations
// (choices with a data value each), colours (swatch, "R; G; B" text and a "..." button that asks
// the colour dialog of the grid's prompts) and an integer trackbar. UI thread only.
#pragma once

#include <QPointer>

#include "platform/ui/propgrid.h"

class QSlider;

namespace ui {

// A whole number; typed text that is not one is refused.
class CPropertyGridItemNumber : public CPropertyGridItem {
public:
    CPropertyGridItemNumber(std::string caption, long value = 0);
    long GetNumber() const { return number_; }
    void SetNumber(long value);
    void SetValue(const std::string& text) override;
    bool OnAfterEdit(std::string& text) override;

private:
    long number_ = 0;
};

// A decimal number shown with a fixed count of decimals.
class CPropertyGridItemDouble : public CPropertyGridItem {
public:
    CPropertyGridItemDouble(std::string caption, double value = 0, int decimals = 2);
    double GetDouble() const { return number_; }
    void SetDouble(double value);
    void SetValue(const std::string& text) override;
    bool OnAfterEdit(std::string& text) override;

private:
    double number_ = 0;
    int decimals_;
};

// "True" or "False" from a drop-down.
class CPropertyGridItemBool : public CPropertyGridItem {
public:
    CPropertyGridItemBool(std::string caption, bool value = false);
    bool GetBool() const { return GetValue() == "True"; }
    void SetBool(bool value) { SetValue(value ? "True" : "False"); }
};

// One of the constraints, each with a data value; the item's value is the data value of the
// chosen entry (it keeps its number while the entry list is being filled).
class CPropertyGridItemEnum : public CPropertyGridItem {
public:
    CPropertyGridItemEnum(std::string caption, int value = 0);
    int GetEnum() const { return enumValue_; }
    // Chooses the entry with that data value (the text follows when there is one).
    void SetEnum(int value);
    void SetValue(const std::string& text) override;
    void OnConstraintsChanged() override;

private:
    int enumValue_;
};

// A colour: swatch and "R; G; B"; the "..." button asks the colour dialog.
class CPropertyGridItemColor : public CPropertyGridItem {
public:
    CPropertyGridItemColor(std::string caption, COLORREF color = RGB(0, 0, 0));
    COLORREF GetColor() const { return color_; }
    void SetColor(COLORREF color);
    void SetValue(const std::string& text) override;
    bool OnAfterEdit(std::string& text) override;
    bool OnDrawItemValue(QPainter& painter, const QRect& valueRect) override;
    void OnExpandButtonClick() override;
    static std::string ColorToText(COLORREF color);
    static bool TextToColor(const std::string& text, COLORREF* color);

private:
    COLORREF color_;
};

// An integer with an in-place trackbar right of its text while selected and editable.
class CPropertyGridItemSlider : public CPropertyGridItem {
public:
    CPropertyGridItemSlider(std::string caption, int value, int minimum, int maximum);
    int GetPos() const { return pos_; }
    void SetPos(int value);
    QSlider* GetSlider() const { return slider_.data(); }
    void OnSelect() override;
    void OnDeselect() override;
    // Moves the trackbar as the user drags it: the value-changed path runs.
    bool MoveTrackbar(int position);

private:
    int pos_, min_, max_;
    QPointer<QSlider> slider_;
};

} // namespace ui
