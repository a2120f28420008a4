#include "platform/ui/statusbar.h"

#include <QLabel>
#include <QStatusBar>

namespace ui {

CStatusBar::CStatusBar(QStatusBar* bar) : bar_(bar) {}

CStatusBar::~CStatusBar() = default;

const CStatusBar::Pane* CStatusBar::Find(UINT id) const
{
    for (const Pane& p : panes_)
        if (p.id == id)
            return &p;
    return nullptr;
}

CStatusBar::Pane* CStatusBar::Find(UINT id)
{
    for (Pane& p : panes_)
        if (p.id == id)
            return &p;
    return nullptr;
}

bool CStatusBar::Insert(Pane pane, int index)
{
    if (Find(pane.id)) {
        delete pane.widget;
        return false;
    }
    if (index < 0 || index > GetCount())
        index = GetCount();
    pane.widget->setObjectName(QString("status-pane-%1").arg(pane.id));
    // The panes are the bar's only permanent widgets, so the index is the same in both lists.
    bar_->insertPermanentWidget(index, pane.widget);
    panes_.insert(panes_.begin() + index, pane);
    return true;
}

bool CStatusBar::AddPane(UINT id, int index)
{
    auto* label = new QLabel;
    label->setFrameShape(QFrame::NoFrame);
    label->setAutoFillBackground(true);
    return Insert(Pane{id, label, label, {}, {}, false, -1}, index);
}

bool CStatusBar::AddPaneWidget(UINT id, QWidget* widget, int index)
{
    if (!widget)
        return false;
    Pane pane{id, widget, nullptr, {}, {}, false, -1};
    pane.text = dynamic_cast<CStatusTextWidget*>(widget);
    return Insert(pane, index);
}

bool CStatusBar::RemovePane(UINT id)
{
    for (auto it = panes_.begin(); it != panes_.end(); ++it)
        if (it->id == id) {
            bar_->removeWidget(it->widget);
            delete it->widget;
            panes_.erase(it);
            return true;
        }
    return false;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? panes_[static_cast<std::size_t>(index)].id : 0;
}

bool CStatusBar::SetPaneText(UINT id, const std::string& text)
{
    Pane* p = Find(id);
    if (!p)
        return false;
    if (p->text) {
        p->text->SetPaneText(text);
        p->text->update();
        return true;
    }
    if (!p->label)
        return false;
    p->label->setText(QString::fromStdString(text));
    return true;
}

std::string CStatusBar::GetPaneText(UINT id) const
{
    const Pane* p = Find(id);
    if (p && p->text)
        return p->text->GetPaneText();
    return p && p->label ? p->label->text().toStdString() : std::string();
}

bool CStatusBar::SetPaneWidth(UINT id, int width)
{
    Pane* p = Find(id);
    if (!p || width < 0)
        return false;
    p->width = width;
    p->widget->setFixedWidth(width);
    return true;
}

int CStatusBar::GetPaneWidth(UINT id) const
{
    const Pane* p = Find(id);
    if (!p)
        return -1;
    return p->width >= 0 ? p->width : p->widget->sizeHint().width();
}

void CStatusBar::ApplyLook(Pane& p)
{
    if (p.text) {
        // A drawn pane paints its own colours.
        if (p.textColor)
            p.text->SetPaneTextColor(*p.textColor);
        if (p.backColor)
            p.text->SetPaneBackgroundColor(*p.backColor);
        QFont f = p.widget->font();
        f.setBold(p.bold);
        p.widget->setFont(f);
        p.widget->update();
        return;
    }
    QPalette pal = p.widget->palette();
    if (p.textColor) {
        QColor c(GetRValue(*p.textColor), GetGValue(*p.textColor), GetBValue(*p.textColor));
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::Text, c);
    }
    if (p.backColor) {
        pal.setColor(QPalette::Window, QColor(GetRValue(*p.backColor), GetGValue(*p.backColor), GetBValue(*p.backColor)));
        p.widget->setAutoFillBackground(true);
    }
    p.widget->setPalette(pal);
    QFont f = p.widget->font();
    f.setBold(p.bold);
    p.widget->setFont(f);
}

bool CStatusBar::SetPaneTextColor(UINT id, COLORREF color)
{
    Pane* p = Find(id);
    if (!p)
        return false;
    p->textColor = color;
    ApplyLook(*p);
    return true;
}

bool CStatusBar::SetPaneBackgroundColor(UINT id, COLORREF color)
{
    Pane* p = Find(id);
    if (!p)
        return false;
    p->backColor = color;
    ApplyLook(*p);
    return true;
}

std::optional<COLORREF> CStatusBar::GetPaneTextColor(UINT id) const
{
    const Pane* p = Find(id);
    return p ? p->textColor : std::nullopt;
}

std::optional<COLORREF> CStatusBar::GetPaneBackgroundColor(UINT id) const
{
    const Pane* p = Find(id);
    return p ? p->backColor : std::nullopt;
}

bool CStatusBar::SetPaneBold(UINT id, bool bold)
{
    Pane* p = Find(id);
    if (!p)
        return false;
    p->bold = bold;
    ApplyLook(*p);
    return true;
}

bool CStatusBar::IsPaneBold(UINT id) const
{
    const Pane* p = Find(id);
    return p && p->bold;
}

bool CStatusBar::SetPaneCaption(UINT id, const std::string& caption)
{
    Pane* p = Find(id);
    if (!p)
        return false;
    p->widget->setToolTip(QString::fromStdString(caption));
    return true;
}

bool CStatusBar::ShowPane(UINT id, bool show)
{
    Pane* p = Find(id);
    if (!p)
        return false;
    p->widget->setVisible(show);
    return true;
}

QLabel* CStatusBar::GetPaneLabel(UINT id) const
{
    const Pane* p = Find(id);
    return p ? p->label : nullptr;
}

QWidget* CStatusBar::GetPaneWidget(UINT id) const
{
    const Pane* p = Find(id);
    return p ? p->widget : nullptr;
}

} // namespace ui
