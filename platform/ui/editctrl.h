// An edit control on QLineEdit whose typed characters pass through OnChar first, as the
// character message reaches an edit before it inserts the character. Text set by the program
// or pasted is not filtered. Colours: SetColors gives the face its own background and text
// colour. UI thread only.
#pragma once

#include <QPointer>

#include <optional>
#include <string>

#include "platform/ui/uidef.h"

class QLineEdit;
class QWidget;

namespace ui {

class CEdit {
public:
    CEdit();
    virtual ~CEdit();
    CEdit(const CEdit&) = delete;
    CEdit& operator=(const CEdit&) = delete;

    // Makes the edit as a child of `parent` (may be null). False when it exists already.
    bool Create(QWidget* parent);
    QLineEdit* GetWidget() const;

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetLimitText(int maxChars);
    // Repaints the whole control.
    void Invalidate();
    // The background (and text) colour of the face; nothing: the parent's colours.
    void SetFaceColors(std::optional<COLORREF> back, std::optional<COLORREF> text = std::nullopt);

    // A typed character (8 for backspace): true passes it on to the edit, false drops it.
    virtual bool OnChar(unsigned ch);

    // Types the characters as a user would (each through OnChar).
    void TypeText(const std::string& text);

private:
    class Widget;
    QPointer<QLineEdit> edit_;
};

} // namespace ui
