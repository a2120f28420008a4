// The user's gestures on the main window, shared by the window road tests: a click on a pane's
// tab, on a pane's toolbar button, on a toolbar button of the main window, on a row of a
// property grid; a slider moved with the keys; a drag on a video view; a menu path chosen
// with the mouse. Each acts through the widgets only, as a user does.
#pragma once

#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "platform/ui/frame.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace norv::window {

// The dock (pane) that holds the widget; null when none does.
inline QDockWidget* DockOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* d = qobject_cast<QDockWidget*>(p))
            return d;
    return nullptr;
}

// A modal-dialog runner that answers the "Add New Experiment" dialog as its user does: `name`
// typed into its name field, then a click on OK.
inline ModalDialogRunner NewExperimentAnswer(const char* name)
{
    return [name](QDialog& dialog) {
        if (QLineEdit* edit = dialog.findChild<QLineEdit*>("1106")) {
            QTest::keyClicks(edit, name);
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "OK") {
                    QTest::mouseClick(b, Qt::LeftButton);
                    break;
                }
        }
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    };
}

// Brings the dock that holds `w` to the front the way a user does, when it is behind another:
// a click on its tab.
inline void ClickTabOf(QMainWindow& window, QWidget* w)
{
    QDockWidget* dock = nullptr;
    for (QWidget* p = w; p && !dock; p = p->parentWidget())
        dock = qobject_cast<QDockWidget*>(p);
    if (!dock || !w->visibleRegion().isEmpty())
        return;
    for (QTabBar* bar : window.findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && bar->tabText(i) == dock->windowTitle()) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                norv::test::Pump();
                return;
            }
}

// Clicks the toolbar button of command `id` inside the pane frame `paneId` once it is shown
// and enabled.
inline bool ClickPaneButton(QMainWindow& window, int paneId, UINT id)
{
    auto* pane = window.findChild<QMainWindow*>(QString("pane-frame-%1").arg(paneId));
    QToolButton* button = nullptr;
    if (pane)
        for (QToolBar* bar : pane->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (ui::CFrameWnd::CommandIdOf(a) == id)
                    button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    if (!button)
        return false;
    ClickTabOf(window, button);
    if (!norv::test::WaitUntil([&] { return button->isVisible() && button->isEnabled(); }, 10))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    norv::test::Pump();
    return true;
}

// A drag with the left button on a view's video from one frame point to another.
inline bool DragOnView(QMainWindow& window, int view, QPointF from, QPointF to)
{
    QWidget* target = nullptr;
    for (QWidget* w : window.findChildren<QWidget*>("video-target"))
        if (GetVideoView(view) && GetVideoView(view)->GetWidget()->isAncestorOf(w))
            target = w;
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!target || !p || p->GetFrameWidth() <= 0)
        return false;
    ClickTabOf(window, target);
    const double sx = static_cast<double>(target->width()) / p->GetFrameWidth();
    const double sy = static_cast<double>(target->height()) / p->GetFrameHeight();
    auto at = [&](QPointF f) {
        return QPoint(static_cast<int>(std::lround(f.x() * sx)), static_cast<int>(std::lround(f.y() * sy)));
    };
    QTest::mousePress(target, Qt::LeftButton, {}, at(from));
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(target, at(from + (to - from) * i / 8.0));
    QTest::mouseRelease(target, Qt::LeftButton, {}, at(to));
    norv::test::Pump();
    return true;
}

// The widget view `view` draws its video into; null when the view has none.
inline QWidget* VideoTarget(int view)
{
    CVideoView* v = GetVideoView(view);
    return v && v->GetWidget() ? v->GetWidget()->findChild<QWidget*>("video-target") : nullptr;
}

// The widget's pixels as the X server shows them on the screen (a window over it shows there).
inline QImage ScreenPicture(QWidget* w)
{
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen || w->width() <= 0 || w->height() <= 0)
        return {};
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return screen->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of the picture's pixels that are not near black, in [0, 1].
inline double LitShare(const QImage& image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return 0.0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    long lit = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            lit += qRed(row[x]) > 24 || qGreen(row[x]) > 24 || qBlue(row[x]) > 24;
    }
    return static_cast<double>(lit) / (static_cast<double>(rgb.width()) * rgb.height());
}

// The panes in front that show less than 64 x 64 pixels of their content, as " \"title\" WxH".
inline std::string PaneStrips(QMainWindow& window)
{
    std::string strips;
    for (QDockWidget* d : window.findChildren<QDockWidget*>()) {
        const QWidget* content = d->widget();
        if (!d->isVisible() || d->visibleRegion().isEmpty() || !content)
            continue;
        if (d->width() < 64 || d->height() < 64 || content->width() < 64 || content->height() < 64)
            strips += " \"" + d->windowTitle().remove('&').toStdString() + "\" " + std::to_string(content->width()) +
                      "x" + std::to_string(content->height());
    }
    return strips;
}

// The room the video views' row takes: the rows of the window that a shown video view covers;
// the views' sizes are added to *views.
inline int VideoRowsHeight(QMainWindow* window, std::string* views)
{
    std::vector<bool> covered(static_cast<std::size_t>(std::max(0, window->height())), false);
    for (int i = 0; i < kMaxVideoSources; ++i) {
        CVideoView* view = IsVideoPaneOpen(i) ? GetVideoView(i) : nullptr;
        QWidget* w = view ? view->GetWidget() : nullptr;
        if (!w || !w->isVisible() || w->visibleRegion().isEmpty())
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        *views += " view " + std::to_string(i + 1) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
        for (int y = std::max(0, r.top()); y <= r.bottom() && y < window->height(); ++y)
            covered[static_cast<std::size_t>(y)] = true;
    }
    return static_cast<int>(std::count(covered.begin(), covered.end(), true));
}

// The whole screen's picture kept in `folder` (nothing when it is empty) after step `step` of a
// case, as "<prefix><W>x<H>-managed-<n>-<step>.png" (or "-bare-").
inline void KeepScreenPicture(const std::string& folder, const std::string& prefix, bool managed, int n,
                              const std::string& step)
{
    if (folder.empty())
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen->geometry().size();
    const std::string file = folder + "/" + prefix + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                             (managed ? "-managed-" : "-bare-") + std::to_string(n) + "-" +
                             QString::fromStdString(step).replace(' ', '-').toStdString() + ".png";
    screen->grabWindow(0).save(QString::fromStdString(file));
}

// Chooses a menu item through the menu bar and its submenus with the mouse ("View",
// "Source 1", "Scene"), once.
inline bool ChooseMenuOnce(QMainWindow& window, const std::vector<QString>& path)
{
    auto plain = [](QString t) { return t.remove('&').section('\t', 0, 0).trimmed(); };
    QMenuBar* bar = window.menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->isVisible() && plain(a->text()) == path.front())
            top = a;
    if (!top || !top->menu())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (!norv::test::WaitUntil([&] { return menu->isVisible(); }, 30))
            return false;
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && plain(a->text()) == path[i])
                item = a;
        if (!item) {
            menu->hide();
            return false;
        }
        QMenu* next = item->menu();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        if (next)
            menu = next;
    }
    norv::test::Pump();
    return true;
}

// The entry of command `id` in an open menu or in its submenus (opened with clicks, and left
// open), and the menu that holds it in *holder. Null when no entry has the command.
inline QAction* OpenEntry(QMenu* menu, UINT id, QMenu** holder)
{
    if (!menu || !norv::test::WaitUntil([&] { return menu->isVisible(); }, 30))
        return nullptr;
    for (QAction* a : menu->actions())
        if (!a->menu() && ui::CFrameWnd::CommandIdOf(a) == id) {
            *holder = menu;
            return a;
        }
    for (QAction* a : menu->actions()) {
        if (!a->menu() || !a->isVisible() || !a->isEnabled())
            continue;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
        if (QAction* inner = OpenEntry(a->menu(), id, holder))
            return inner;
    }
    return nullptr;
}

// A busy X server can drop a popup or show it late, and an item's enable state is updated when
// its menu opens: the whole path is chosen again, with every menu closed, up to three times.
inline bool ChooseMenu(QMainWindow& window, const std::vector<QString>& path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (ChooseMenuOnce(window, path))
            return true;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<QMenu*>(top); open && open->isVisible())
                open->hide();
        norv::test::WaitUntil([] { return false; }, 1);
    }
    return false;
}

inline bool ChooseMenu(QMainWindow& window, const QString& menuTitle, const QString& itemTitle)
{
    return ChooseMenu(window, std::vector<QString>{menuTitle, itemTitle});
}

// The visible tool button of a command in any toolbar of the program's windows.
inline QToolButton* ToolButtonFor(UINT id)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QToolBar* bar : top->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (ui::CFrameWnd::CommandIdOf(a) == id && a->isVisible())
                    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && b->isVisible())
                        return b;
    return nullptr;
}

// Clicks a command's tool button once it is shown and enabled.
inline bool ClickToolButton(UINT id, int seconds = 20)
{
    QToolButton* button = nullptr;
    if (!norv::test::WaitUntil([&] {
            button = ToolButtonFor(id);
            return button && button->isEnabled();
        }, seconds))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    norv::test::Pump();
    return true;
}

// The row of a property grid whose caption is `caption`, clicked: its pane brought to the
// front, its parents expanded, scrolled to.
inline QTreeWidgetItem* ClickGridRow(QMainWindow& window, QTreeWidget& tree, const QString& caption)
{
    const QList<QTreeWidgetItem*> rows = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (rows.isEmpty())
        return nullptr;
    QTreeWidgetItem* row = rows.front();
    ClickTabOf(window, &tree);
    for (QTreeWidgetItem* p = row->parent(); p; p = p->parent())
        p->setExpanded(true);
    // A pane that was just brought to the front may still be taking its size: the row is
    // scrolled to until it stands inside the grid's visible rows, as a user scrolls to it.
    for (int tries = 0; tries < 10; ++tries) {
        tree.scrollToItem(row);
        norv::test::Pump();
        if (tree.viewport()->rect().contains(tree.visualItemRect(row).center()))
            break;
    }
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(row).center());
    norv::test::Pump();
    return row;
}

// The selected row's in-place control of type T, once it shows.
template <class T>
T* InplaceControl(QTreeWidget& tree)
{
    T* found = nullptr;
    norv::test::WaitUntil([&] {
        for (T* w : tree.viewport()->findChildren<T*>())
            if (w->isVisible())
                found = w;
        return found != nullptr;
    }, 10);
    return found;
}

// Types `text` over the in-place text field of the selected row (Ctrl+A, the text, Enter), as
// a user replaces a value; false when the row shows no field.
inline bool TypeOverInplaceText(QTreeWidget& tree, const QString& text)
{
    QLineEdit* field = InplaceControl<QLineEdit>(tree);
    if (!field)
        return false;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    norv::test::Pump();
    return true;
}

// Moves the in-place slider of the selected row with the keyboard to `value` (Home, then Right).
inline bool SlideTo(QTreeWidget& tree, int value)
{
    QSlider* slider = InplaceControl<QSlider>(tree);
    if (!slider)
        return false;
    // The trackbar tells its row its value when it paints: it must stand in the grid's visible
    // rows (a small pane's help text may have pushed the row out of them), as a user sees it.
    auto inView = [&] {
        for (int tries = 0; tries < 10; ++tries) {
            if (QTreeWidgetItem* row = tree.currentItem()) {
                tree.scrollToItem(row);
                norv::test::Pump();
                if (tree.viewport()->rect().contains(tree.visualItemRect(row).center()))
                    return;
            }
        }
    };
    inView();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    for (int guard = 0; slider->value() < value && guard < 20000; ++guard)
        QTest::keyClick(slider, Qt::Key_Right);
    inView();
    norv::test::Pump();
    return slider->value() == value;
}

// The gestures on the window of a frame the test built.
inline void ClickTabOf(CMainFrame& frame, QWidget* w) { ClickTabOf(*frame.GetMainWindow(), w); }
inline bool ClickPaneButton(CMainFrame& frame, int paneId, UINT id)
{
    return ClickPaneButton(*frame.GetMainWindow(), paneId, id);
}
inline bool DragOnView(CMainFrame& frame, int view, QPointF from, QPointF to)
{
    return DragOnView(*frame.GetMainWindow(), view, from, to);
}
inline bool ChooseMenu(CMainFrame& frame, const std::vector<QString>& path)
{
    return ChooseMenu(*frame.GetMainWindow(), path);
}
inline bool ChooseMenu(CMainFrame& frame, const QString& menuTitle, const QString& itemTitle)
{
    return ChooseMenu(*frame.GetMainWindow(), menuTitle, itemTitle);
}
inline QTreeWidgetItem* ClickGridRow(CMainFrame& frame, QTreeWidget& tree, const QString& caption)
{
    return ClickGridRow(*frame.GetMainWindow(), tree, caption);
}

}  // namespace norv::window
