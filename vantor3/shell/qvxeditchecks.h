// Edit controls of the dialogs and panes: a digits-only edit, an experiment-name edit that
// drops the characters folder and file names cannot hold, and a comment edit painted on a
// background colour of its dialog's choosing. Only typed characters are filtered: text pasted
// or set by the program is not checked. UI thread only.
#pragma once

#include <optional>

#include "platform/ui/editctrl.h"

namespace shell {

// Digits 0-9 and backspace pass; every other typed character is dropped.
class CQVXEditCheck : public ui::CEdit {
public:
    CQVXEditCheck();
    ~CQVXEditCheck() override;
    bool OnChar(unsigned ch) override;
};

// ~ # % & * { } / : < > ? \ | and the double quote are dropped; everything else passes.
class CQVXExperNameEditCheck : public ui::CEdit {
public:
    CQVXExperNameEditCheck();
    ~CQVXExperNameEditCheck() override;
    bool OnChar(unsigned ch) override;
};

class CQVXCommentEdit : public ui::CEdit {
public:
    // Stores the colour, replaces the brush held and repaints the whole control.
    void SetBackgroundColor(COLORREF color);
    COLORREF GetBackgroundColor() const { return color_; }
    // The brush colour the control paints its face with; nothing until a colour is set (the
    // parent's colours then apply).
    virtual std::optional<COLORREF> CtlColor() const { return brush_; }

private:
    COLORREF color_ = 0;
    std::optional<COLORREF> brush_;
};

} // namespace shell
