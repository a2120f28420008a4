#include "vantor3/extractor/ui/listpairdrag.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>

#include "vantor3/shell/qvxlistctrlex.h"

ListPairDrag::ListPairDrag(QDialog& dialog, shell::QVXListCtrlEx& available, shell::QVXListCtrlEx& chosen, Hooks hooks)
    : QObject(&dialog), m_dialog(dialog), m_available(available), m_chosen(chosen), m_hooks(std::move(hooks))
{
    for (std::size_t i = 0; i < m_watched.size(); ++i) {
        QTableWidget* table = (i == 0 ? m_available : m_chosen).GetWidget();
        m_watched[i] = {table, table->viewport()};
        table->installEventFilter(this);
        table->viewport()->installEventFilter(this);
    }
}

shell::QVXListCtrlEx* ListPairDrag::ListOf(QObject* o) const
{
    // The objects are compared as they were when the filter was installed: a table being
    // destroyed still sends events to its filters, and a call of its own would reach a widget
    // whose table part is gone already.
    for (std::size_t i = 0; i < m_watched.size(); ++i)
        if (o && (o == m_watched[i].table || o == m_watched[i].viewport))
            return i == 0 ? &m_available : &m_chosen;
    return nullptr;
}

shell::QVXListCtrlEx* ListPairDrag::ListAt(const QPoint& global) const
{
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget())
        if (shell::QVXListCtrlEx* l = ListOf(w))
            return l;
    return nullptr;
}

bool ListPairDrag::eventFilter(QObject* watched, QEvent* event)
{
    shell::QVXListCtrlEx* list = ListOf(watched);
    if (!list)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_hooks.activated(*list);
        break;
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        QTableWidget* table = list->GetWidget();
        const int row = table->indexAt(table->viewport()->mapFromGlobal(e->globalPosition().toPoint())).row();
        m_pressedSelectedRow = -1;
        m_hooks.doubleClicked(*list, row);
        // The row is the dialog's now: the list's own handling would toggle it once more.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_hooks.activated(*list);
        m_pressedSelectedRow = -1;
        if (e->button() == Qt::LeftButton) {
            m_from = list;
            m_start = e->globalPosition().toPoint();
            m_dragging = false;
            QTableWidget* table = list->GetWidget();
            const int row = table->indexAt(table->viewport()->mapFromGlobal(m_start)).row();
            if (row >= 0 && list->IsItemSelected(row)) {
                // The list would deselect the row at once and leave it out of the drag.
                m_pressedSelectedRow = row;
                table->setFocus(Qt::MouseFocusReason);
                return true;
            }
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_from || !(e->buttons() & Qt::LeftButton))
            break;
        if (!m_dragging && (e->globalPosition().toPoint() - m_start).manhattanLength() >= QApplication::startDragDistance()) {
            // From the available list only while the other list is shown.
            const bool allowed = m_from == &m_chosen || m_chosen.GetWidget()->isVisible();
            m_dragging = allowed && m_from->GetSelectedCount() > 0;
        }
        if (m_dragging) {
            shell::QVXListCtrlEx* over = ListAt(e->globalPosition().toPoint());
            const bool refused = !over || (m_from == &m_available && over == &m_available);
            m_dialog.setCursor(refused ? Qt::ForbiddenCursor : Qt::ArrowCursor);
            return true;
        }
        // The list saw no press: it does not select rows under the moving pointer either.
        if (m_pressedSelectedRow >= 0)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_dragging && m_from) {
            m_dialog.unsetCursor();
            const QPoint global = e->globalPosition().toPoint();
            if (shell::QVXListCtrlEx* to = ListAt(global)) {
                const QPoint local = to->GetWidget()->viewport()->mapFromGlobal(global);
                m_hooks.drop(*m_from, *to, to->GetWidget()->indexAt(local).row());
            }
            m_dragging = false;
            m_from = nullptr;
            m_pressedSelectedRow = -1;
            return true;
        }
        m_from = nullptr;
        if (m_pressedSelectedRow >= 0) {
            // A click on a selected row: the toggle the press held back.
            list->SetItemSelected(m_pressedSelectedRow, false);
            m_pressedSelectedRow = -1;
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Delete)
            m_hooks.deleteKey();
        else if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier))
            m_hooks.selectAllKey();
        break;
    }
    default:
        break;
    }
    return false;
}
