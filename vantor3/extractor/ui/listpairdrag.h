// The mouse and key handling the export dialogs share over their two lists ("available" and
// "to export"): a drag with the left button from one list onto a list (the selection stays as
// it was when the drag began, the row pressed on among it; the cursor shows whether a drop is
// allowed), the active list on a click, a double click and the focus, and Delete and Ctrl+A on
// key release. A press on a selected row deselects it only when the button comes up without a
// drag (the lists toggle a row per click): pressed to be dragged, it goes with the others. What
// a drop, a double click on a row or a key does is the dialog's, through the hooks.
//
// UI thread only.
#pragma once

#include <QObject>
#include <QPoint>

#include <array>
#include <functional>

class QDialog;

namespace shell {
class QVXListCtrlEx;
}

class ListPairDrag : public QObject {
public:
    struct Hooks {
        std::function<void(shell::QVXListCtrlEx&)> activated;
        // The list and the row double-clicked (-1: below the rows).
        std::function<void(shell::QVXListCtrlEx&, int row)> doubleClicked;
        std::function<void(shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int dropRow)> drop;
        std::function<void()> deleteKey;
        std::function<void()> selectAllKey;
    };

    ListPairDrag(QDialog& dialog, shell::QVXListCtrlEx& available, shell::QVXListCtrlEx& chosen, Hooks hooks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    shell::QVXListCtrlEx* ListOf(QObject* o) const;
    shell::QVXListCtrlEx* ListAt(const QPoint& global) const;

    // The table and the viewport of each list (available, chosen), as the filter watches them.
    struct Watched {
        const QObject* table = nullptr;
        const QObject* viewport = nullptr;
    };
    std::array<Watched, 2> m_watched{};
    QDialog& m_dialog;
    shell::QVXListCtrlEx& m_available;
    shell::QVXListCtrlEx& m_chosen;
    Hooks m_hooks;
    shell::QVXListCtrlEx* m_from = nullptr;
    QPoint m_start;
    bool m_dragging = false;
    // The selected row a press fell on, deselected at the release when no drag followed; -1.
    int m_pressedSelectedRow = -1;
};
