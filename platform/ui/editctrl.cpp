/*
 * Key presses on a QLineEdit go through the virtual OnChar before the line edit handles them,
 * while text, limit and colour calls are forwarded straight to it. Before Create, or once a parent
 * has deleted the widget, the QPointer is null and those calls do nothing.
 */
#include "platform/ui/editctrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

class CEdit::Widget : public QLineEdit {
public:
    Widget(CEdit* owner, QWidget* parent) : QLineEdit(parent), owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        QString text = e->text();
        // Stays 0 for keys without text and for Ctrl or Alt combinations other than backspace,
        // which reach QLineEdit without asking OnChar.
        unsigned ch = 0;
        if (e->key() == Qt::Key_Backspace)
            ch = 8;
        else if (!text.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            ch = text.at(0).unicode();
        if (ch != 0 && !owner_->OnChar(ch)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    CEdit* owner_;
};

CEdit::CEdit() = default;

CEdit::~CEdit()
{
    // Null when the parent has already deleted the widget, so it is not deleted twice.
    delete edit_.data();
}

bool CEdit::Create(QWidget* parent)
{
    if (edit_)
        return false;
    edit_ = new Widget(this, parent);
    return true;
}

QLineEdit* CEdit::GetWidget() const
{
    return edit_.data();
}

void CEdit::SetWindowText(const std::string& text)
{
    if (edit_)
        edit_->setText(QString::fromStdString(text));
}

std::string CEdit::GetWindowText() const
{
    return edit_ ? edit_->text().toStdString() : std::string();
}

void CEdit::SetLimitText(int maxChars)
{
    // Zero or a negative limit restores QLineEdit's default, 32767.
    if (edit_)
        edit_->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

void CEdit::Invalidate()
{
    if (edit_)
        edit_->update();
}

void CEdit::SetFaceColors(std::optional<COLORREF> back, std::optional<COLORREF> text)
{
    if (!edit_)
        return;
    // Starts from the parent's palette, not the edit's own, so a colour left out here loses its
    // earlier setting.
    QPalette pal = edit_->parentWidget() ? edit_->parentWidget()->palette() : QApplication::palette();
    if (back)
        pal.setColor(QPalette::Base, QColor(GetRValue(*back), GetGValue(*back), GetBValue(*back)));
    if (text)
        pal.setColor(QPalette::Text, QColor(GetRValue(*text), GetGValue(*text), GetBValue(*text)));
    edit_->setPalette(pal);
    edit_->setAutoFillBackground(back.has_value());
}

bool CEdit::OnChar(unsigned)
{
    return true;
}

void CEdit::TypeText(const std::string& text)
{
    if (!edit_)
        return;
    // Goes by UTF-16 unit: a character outside the BMP makes two key presses, one per surrogate.
    for (QChar ch : QString::fromStdString(text)) {
        int key = ch == QChar('\b') ? Qt::Key_Backspace : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit_.data(), &press);
    }
}

} // namespace ui
