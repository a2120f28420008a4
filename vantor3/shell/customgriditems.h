// The program's own property-grid rows: a base item with an enable switch, a check box, a check
// box with a colour swatch, the same with a latching "send" button, a row of one to three icon
// buttons, validated float and text edits and an enumeration that can be disabled.
//
// Changes are pulled: when the user changes an item, the item runs the grid's value-changed
// path with its current value text, so the owner gets WM_PROPERTYGRID_NOTIFY with
// PGN_VALUE_CHANGED and the item, then asks the item what happened (GetCheck, IsColorClicked,
// IsSendClicked, IsSendActive, GetClickedButton).
//
// In-place buttons are child windows of the grid window, made at the first paint that shows
// them and laid out at every paint of their row and whenever rows are shown, hidden or
// refreshed. All items run on the UI thread and are owned by their grid.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QToolButton>

#include <memory>
#include <string>

#include "platform/ui/propgrid.h"
#include "platform/ui/propgriditems.h"

namespace shell {

// The look of an in-place button: flat, with a highlight under the mouse. The send button's
// theme adds the orange face of its latched state while the mouse is not over it.
class CQVXButtonThemeBase {
public:
    virtual ~CQVXButtonThemeBase() = default;
    virtual void Apply(QToolButton* button) const;
};
class CQVXButtonTheme : public CQVXButtonThemeBase {
public:
    static constexpr COLORREF kCheckedBack = RGB(255, 179, 94);
    void Apply(QToolButton* button) const override;
};

class CQVXCustomGridItem;

// One in-place button of an item: its window (made on first use), caption, tooltip and enabled
// flag. The tooltip is made on first refresh and dropped while the row is hidden.
class CQVXInplaceButton {
public:
    CQVXInplaceButton(CQVXCustomGridItem* owner, int number);
    virtual ~CQVXInplaceButton();
    CQVXInplaceButton(const CQVXInplaceButton&) = delete;
    CQVXInplaceButton& operator=(const CQVXInplaceButton&) = delete;

    int GetNumber() const { return number_; }
    QToolButton* GetWindow() const { return window_.data(); }
    bool HasWindow() const { return !window_.isNull(); }
    bool HasTooltip() const { return tooltipCreated_; }
    const std::string& GetCaption() const { return caption_; }
    const std::string& GetTooltipText() const { return tooltip_; }
    bool IsEnabled() const { return enabled_; }

    // Makes the window (child of `parent`, control id 100) with a new theme; it is visible.
    void CreateWindow(QWidget* parent, const QRect& rect);
    void DestroyWindow();
    void SetCaption(const std::string& text) { caption_ = text; }
    void SetTooltip(const std::string& text) { tooltip_ = text; }
    void SetEnabled(bool enabled);
    void SetIcon(const QIcon& icon, int width, int height);
    void RefreshTooltip();
    void DestroyTooltip();
    // Clicks the button as the user does.
    bool Click();

protected:
    virtual std::unique_ptr<CQVXButtonThemeBase> MakeTheme() const;
    virtual void OnClicked() = 0;

    CQVXCustomGridItem* owner_;

private:
    int number_;
    QPointer<QToolButton> window_;
    std::unique_ptr<CQVXButtonThemeBase> theme_;
    std::string tooltip_;
    std::string caption_;
    bool enabled_ = true;
    bool tooltipCreated_ = false;
    QIcon icon_;
    QSize iconSize_;
};

class CQVXCustomGridItem : public ui::CPropertyGridItem {
public:
    explicit CQVXCustomGridItem(std::string caption);

    // Read-only = !enable; the grid rebuilds the in-place controls of a selected item.
    virtual void Enable(bool enable);
    std::string GetValueText() const { return GetValue(); }
    void InvalidateItem();
    void RedrawGrid();
};

class CQVXCustomCheckBoxItem : public CQVXCustomGridItem {
public:
    explicit CQVXCustomCheckBoxItem(std::string caption);

    // Stores the state, notifies the owner and redraws the grid at once.
    virtual void SetCheck(bool check);
    bool GetCheck() const { return checked_; }
    void SetCheckEnabled(bool enabled);
    bool IsCheckEnabled() const { return checkEnabled_; }

    // The box of a value rectangle: (left - 1, mid - 6, left + 12, mid + 7).
    static QRect CheckBoxRect(const QRect& value);

    bool OnDrawItemValue(QPainter& painter, const QRect& valueRect) override;
    bool OnLButtonDown(const QPoint& point) override;
    bool OnLButtonDblClk(const QPoint& point) override;
    bool OnKeyDown(int key) override;

protected:
    void DrawCheckBox(QPainter& painter, const QRect& valueRect) const;

    bool checked_ = false;
    bool checkEnabled_ = true;
};

class CQVXCustomColorCheckBoxItem : public CQVXCustomCheckBoxItem {
public:
    static constexpr COLORREF kLabelColor = RGB(9, 0, 0);
    static constexpr COLORREF kGreyColor = RGB(202, 200, 187);

    explicit CQVXCustomColorCheckBoxItem(std::string caption);

    void SetCheck(bool check) override;
    void Enable(bool enable) override;

    void SetColor(BYTE red, BYTE green, BYTE blue);
    BYTE GetRed() const { return red_; }
    BYTE GetGreen() const { return green_; }
    BYTE GetBlue() const { return blue_; }
    bool IsColorClicked() const { return colorClicked_; }
    void SetColorClicked(bool clicked) { MarkColorClicked(clicked); }
    void EnableColor(bool enable);
    bool IsColorEnabled() const { return colorEnabled_; }
    void ShowCheckBox(bool show) { showCheck_ = show; }
    void SetCheckBoxShown(bool show) { ShowCheckBox(show); }
    void SetIndent(bool indent) { indent_ = indent; }
    void ShowColor(bool show) { showColor_ = show; }
    void SetText(const std::string& text) { text_ = text; }
    const std::string& GetText() const { return text_; }
    // The swatch of the last paint (used for hit tests).
    QRect GetSwatchRect() const { return swatchRect_; }

    bool OnDrawItemValue(QPainter& painter, const QRect& valueRect) override;
    bool OnLButtonDown(const QPoint& point) override;
    bool OnLButtonDblClk(const QPoint& point) override;

protected:
    // Every change of colourClicked goes through here (the send item clears sendClicked too).
    virtual void MarkColorClicked(bool clicked) { colorClicked_ = clicked; }
    // The swatch rectangle for a value rectangle and a left offset.
    static QRect SwatchRect(const QRect& value, int left);
    // Draws the swatch and its label; `colored` chooses colour or grey.
    void DrawSwatch(QPainter& painter, QRect swatch, bool colored, COLORREF labelColor) const;

    BYTE red_ = 0, green_ = 0, blue_ = 0;
    bool colorEnabled_ = true;
    bool colorClicked_ = false;
    bool showCheck_ = true;
    bool indent_ = false;
    bool showColor_ = true;
    std::string text_;
    QRect swatchRect_;
};

class CQVXCustomColorCheckBoxButtonItem;

// The latching send button: a click toggles its active state.
class CQVXInplaceSendButton : public CQVXInplaceButton {
public:
    explicit CQVXInplaceSendButton(CQVXCustomColorCheckBoxButtonItem* owner);
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

protected:
    std::unique_ptr<CQVXButtonThemeBase> MakeTheme() const override;
    void OnClicked() override;

private:
    bool active_ = false;
};

class CQVXCustomColorCheckBoxButtonItem : public CQVXCustomColorCheckBoxItem {
public:
    static constexpr COLORREF kReadOnlyLabelColor = RGB(17, 0, 0);

    explicit CQVXCustomColorCheckBoxButtonItem(std::string caption);
    ~CQVXCustomColorCheckBoxButtonItem() override;

    void SetCheck(bool check) override;
    void Enable(bool enable) override;

    void ShowColorSwatch(bool show) { showColorSwatch_ = show; }
    void SetSendButton(bool has) { hasSend_ = has; }
    bool HasSendButton() const { return hasSend_; }
    void ShowSendButton(bool show);
    bool IsSendButtonShown() const { return sendVisible_; }
    void EnableSend(bool enable);
    void SetSendActive(bool active);
    // The latched state; false while the button window does not exist.
    bool IsSendActive() const;
    bool IsSendClicked() const { return sendClicked_; }
    void SetSendIconSize(int width, int height);
    void SetSendIcon(UINT iconResourceId);
    void SetSendTooltip(const std::string& text) { send_.SetTooltip(text); }
    void DestroySendButton();
    CQVXInplaceSendButton& GetSendButton() { return send_; }
    QRect GetSendRect() const { return sendRect_; }

    // Names some panes use for the same operations.
    void CloseInplaceButton() { DestroySendButton(); }
    void EnableButton(bool enable) { EnableSend(enable); }
    bool IsButtonClicked() const { return IsSendClicked(); }

    bool OnDrawItemValue(QPainter& painter, const QRect& valueRect) override;
    void OnVisibilityChanged() override;

protected:
    void MarkColorClicked(bool clicked) override;

private:
    friend class CQVXInplaceSendButton;
    void LayoutSendButton();
    void SendClicked();

    int sendIconWidth_ = 0, sendIconHeight_ = 0;
    QRect sendRect_;
    CQVXInplaceSendButton send_{this};
    bool sendClicked_ = false;
    bool showColorSwatch_ = true;
    bool hasSend_ = false;
    bool sendVisible_ = false;
    UINT sendIcon_ = 0;
};

class CQVXCustom3ButtonBoxItem;

// One button of a three-button row.
class CQVXInplaceBoxButton : public CQVXInplaceButton {
public:
    CQVXInplaceBoxButton(CQVXCustom3ButtonBoxItem* owner, int number);

protected:
    void OnClicked() override;
};

class CQVXCustom3ButtonBoxItem : public CQVXCustomGridItem {
public:
    explicit CQVXCustom3ButtonBoxItem(std::string caption);
    ~CQVXCustom3ButtonBoxItem() override;

    void Enable(bool enable) override;

    void SetButtonCount(int n) { buttonCount_ = n; }
    int GetButtonCount() const { return buttonCount_; }
    void SetIconSize(int width, int height);
    void SetButtonIcon(int i, UINT iconResourceId);
    void SetButtonText(int i, const std::string& text);
    void SetButtonTooltip(int i, const std::string& text);
    void EnableButton(int i, bool enable);
    // The number (1 to 3) of the button clicked last; -1 before any click.
    int GetClickedButton() const { return clickedButton_; }
    // Button i (1 to 3), null otherwise.
    CQVXInplaceButton* GetButton(int i);

    // Names some panes use for the same operations.
    void InitButtonCount(int n) { SetButtonCount(n); }
    void SetButtonSize(int width, int height) { SetIconSize(width, height); }
    int GetPressedButton() const { return GetClickedButton(); }

    // Set by the owner: 52-pixel buttons instead of 19.
    bool wideButtons = false;

    bool OnDrawItemValue(QPainter& painter, const QRect& valueRect) override;
    QRect ValueTextRect(const QRect& valueRect) const override;
    void OnVisibilityChanged() override;

private:
    friend class CQVXInplaceBoxButton;
    // The buttons' widths and the left edge of the first in the value cell `v`.
    int ButtonsLeft(const QRect& v, int (&widths)[3]) const;
    void LayoutButtons();
    void ButtonClicked(int number);

    int iconWidth_ = 0, iconHeight_ = 0;
    int buttonCount_ = 3;
    CQVXInplaceBoxButton button1_{this, 1};
    CQVXInplaceBoxButton button2_{this, 2};
    CQVXInplaceBoxButton button3_{this, 3};
    UINT icons_[3] = {0, 0, 0};
    int clickedButton_ = -1;
};

class CQVXCustomEditFloatGridItem : public CQVXCustomGridItem {
public:
    CQVXCustomEditFloatGridItem(std::string caption, double minimum, double maximum, int maxLength, int decimals);
    int GetDecimals() const { return decimals_; }
    bool OnAfterEdit(std::string& text) override;
    // The check of a finished edit: false rejects; on acceptance `text` is rewritten with
    // exactly `decimals` decimals, clamped to [minimum, maximum].
    static bool CheckFloatText(std::string& text, double minimum, double maximum, int maxLength, int decimals);

private:
    double minimum_, maximum_;
    int maxLength_;
    int decimals_;
};

class CQVXCustomEditTextGridItem : public CQVXCustomGridItem {
public:
    CQVXCustomEditTextGridItem(std::string caption, int maxLength);
    bool OnAfterEdit(std::string& text) override;
    static bool CheckText(std::string& text, int maxLength);

private:
    int maxLength_;
};

class CQVXCustomEnumItem : public ui::CPropertyGridItemEnum {
public:
    CQVXCustomEnumItem(std::string caption, int value);
    virtual void Enable(bool enable) { SetReadOnly(!enable); }
};

} // namespace shell
