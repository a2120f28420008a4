/*
 * Builds a main window in which each menu item, tool button and accelerator is a QAction tagged
 * with a command id, and saves and restores its arrangement as XML. A triggered action goes
 * through ExecuteCommand as WM_COMMAND to OnCommand, which hands the low 16 bits of the id to the
 * virtual OnCmdMsg. UpdateCommandUI runs the other way: it asks OnCmdMsg for the state of each
 * tracked id and writes the answer to the actions kept in commands_. Create has to succeed first,
 * because the bar and layout methods work on its window and docking manager. Loading a layout
 * checks a section before applying it, and a failed file load ends in the default layout.
 */
#include "platform/ui/frame.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <system_error>

#include <pugixml.hpp>

#include "platform/ui/commandicons.h"
#include "platform/ui/winapp.h"
#include "platform/win/diag.h"

namespace ui {

namespace {

constexpr const char* kCommandIdProperty = "norvCommandId";
// Set on the actions that only carry a command's accelerator (no menu or toolbar shows them).
constexpr const char* kAcceleratorProperty = "norvAccelerator";

} // namespace

// The main window: its close box becomes WM_CLOSE to the frame's handle.
class CFrameWnd::FrameWidget : public QMainWindow {
public:
    explicit FrameWidget(CFrameWnd* owner) : owner_(owner) {}

    // Called from the frame's destructor, so that a close event arriving after it finds a null
    // owner instead of a dead frame.
    void Disown() { owner_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // The event is refused so that Qt does not hide the window by itself. The window goes only
        // when the WM_CLOSE handler destroys it, as OnClose does, so an override of OnClose that
        // does not destroy it keeps the window open.
        e->ignore();
        if (owner_ && owner_->GetSafeHwnd())
            owner_->SendMessage(WM_CLOSE);
    }

private:
    CFrameWnd* owner_;
};

namespace {

// An edit box, read-only or not: a line edit, a text edit, a spin box or an editable combo.
bool IsEditBox(const QWidget* w)
{
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable();
    // The read-only state is not asked here, unlike in IsTextEntry. A null widget gives false,
    // since qobject_cast passes null through.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// Ctrl, with or without Shift, and a letter.
bool IsControlLetter(const QKeyEvent& e)
{
    // Shift and the keypad flag are masked out, so Ctrl+Shift+S passes. Ctrl+Alt+S does not,
    // because the Alt bit stays in m.
    const Qt::KeyboardModifiers m = e.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return m == Qt::ControlModifier && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z;
}

// The window's accelerators give way to a text field that has the focus: there Ctrl+A selects
// the field's text, Backspace and Delete edit it, and so on, as in any edit field. In any edit
// box (a read-only one too) Ctrl and a letter stay the box's: Ctrl+S, Ctrl+L or Ctrl+A typed
// into a box never save or load settings.
class EditKeysFirst : public QObject {
protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        // Qt sends ShortcutOverride to the focused widget before it matches shortcuts. Accepting
        // it makes Qt deliver the key as an ordinary key press instead of firing the accelerator.
        if (e->type() == QEvent::ShortcutOverride) {
            const QWidget* focus = QApplication::focusWidget();
            const auto& key = *static_cast<QKeyEvent*>(e);
            // Ctrl+S in a read-only text box is held back by the second test alone, as IsTextEntry
            // is false there. F5 in a line edit meets neither test, so an accelerator on F5 still
            // fires.
            if ((IsTextEntry(focus) && IsEditingKey(key)) || (IsEditBox(focus) && IsControlLetter(key))) {
                e->accept();
                return true;
            }
        }
        return QObject::eventFilter(obj, e);
    }
};

} // namespace

// Decides by widget class and then by whether the user can change the text, so a read-only field
// gives false and leaves plain keys to the accelerators. Null, meaning no focus, gives false too.
bool IsTextEntry(const QWidget* w)
{
    if (!w)
        return false;
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return !e->isReadOnly();
    if (auto* e = qobject_cast<const QAbstractSpinBox*>(w))
        return !e->isReadOnly();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable();
    return false;
}

bool IsEditingKey(const QKeyEvent& e)
{
    // matches() uses the platform's own bindings, so alternatives such as Shift+Insert for paste
    // on Windows count as well as the Ctrl+letter forms.
    for (QKeySequence::StandardKey k : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                        QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
        if (e.matches(k))
            return true;
    // With Shift masked out, Shift+Home (select to the start) counts like Home. Ctrl+Left (by
    // word) is accepted below, while Alt+Left keeps its Alt bit and stays free for an accelerator.
    const Qt::KeyboardModifiers m = e.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    switch (e.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return m == Qt::NoModifier || m == Qt::ControlModifier;
    // Function keys have no text, and Enter, Tab and Escape carry control characters that are not
    // printable, so none of them counts as typing and accelerators can use them.
    default:
        // A typed character.
        return m == Qt::NoModifier && !e.text().isEmpty() && e.text().at(0).isPrint();
    }
}

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // The widget may outlive this object, so its back pointer is cut before anything else is torn
    // down.
    if (auto* w = dynamic_cast<FrameWidget*>(GetWidget()))
        w->Disown();
    // The explicit resets fix the order: the docking manager goes before the status bar. Member
    // destruction alone would run the other way round, as status_ is declared after docking_.
    docking_.reset();
    status_.reset();
}

BOOL CFrameWnd::Create(const std::string& title)
{
    if (GetSafeHwnd())
        return FALSE;
    auto* w = new FrameWidget(this);
    w->setWindowTitle(QString::fromStdString(title));
    // The frame's client view draws nothing and takes no room: a hidden central widget leaves
    // the whole frame to the docked panes.
    auto* client = new QWidget(w);
    client->setObjectName("frame-client");
    w->setCentralWidget(client);
    client->hide();
    w->statusBar()->setObjectName("status-bar");
    // The status bar, docking manager and timer are all made before CreateWnd, because OnCreate
    // runs as part of that call and an override may already use them.
    status_ = std::make_unique<CStatusBar>(w->statusBar());
    docking_ = std::make_unique<DockingPaneManager>(w);
    docking_->SetNotifier([this](const DockingNotification& n) { return OnDockingNotify(n); });
    // The timer is a child of the window and the connection has the window as its context, so Qt
    // ends both with the window; idle_ only refers to it.
    idle_ = new QTimer(w);
    // At 100 ms a shown frame runs about ten update passes a second, which is why the pass avoids
    // writing texts that have not changed. A hidden frame skips the work but keeps the timer
    // running.
    idle_->setInterval(100);
    QObject::connect(idle_, &QTimer::timeout, w, [this] {
        if (IsWindowVisible())
            UpdateCommandUI();
    });
    idle_->start();
    // On failure the members go back to their state before the call: a null idle_ makes
    // SetIdleUpdateInterval do nothing, and a null docking_ makes LoadLayoutDocument refuse.
    if (!CreateWnd(w)) {
        docking_.reset();
        status_.reset();
        idle_ = nullptr;
        return FALSE;
    }
    return TRUE;
}

QMainWindow* CFrameWnd::GetMainWindow() const
{
    // Null stays null through the cast, so callers test the result to learn whether there is a
    // window.
    return static_cast<QMainWindow*>(GetWidget());
}

// ---- command bars ----

QMenuBar* CFrameWnd::GetMenuBar() const
{
    QMainWindow* w = GetMainWindow();
    return w ? w->menuBar() : nullptr;
}

QMenu* CFrameWnd::AddMenu(const std::string& title, QMenu* parent)
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return nullptr;
    QMenu* menu = parent ? parent->addMenu(QString::fromStdString(title))
                         : w->menuBar()->addMenu(QString::fromStdString(title));
    // The menu's items are brought up to date before it opens; an item given a tooltip of its
    // own (a disabled command's reason) shows it.
    QObject::connect(menu, &QMenu::aboutToShow, w, [this] { UpdateCommandUI(); });
    menu->setToolTipsVisible(true);
    return menu;
}

// The window is the popup's parent, so a popup the caller keeps is deleted with the window at the
// latest. It is not on the menu bar, so the hiding of empty submenus in UpdateCommandUI does not
// reach it.
QMenu* CFrameWnd::CreateContextMenu()
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return nullptr;
    auto* menu = new QMenu(w);
    QObject::connect(menu, &QMenu::aboutToShow, w, [this] { UpdateCommandUI(); });
    return menu;
}

// Joins an action to the command routing: the property answers CommandIdOf, the list entry lets
// the update pass find it, and the connection runs the command. Track an action once only, since a
// second call adds a second connection and one click would then run two commands.
void CFrameWnd::Track(QAction* action, UINT id)
{
    action->setProperty(kCommandIdProperty, static_cast<uint>(id));
    commands_.push_back({action, id});
    // The action is also the connection's context, so the connection ends with it. The lambda
    // holds a plain pointer to the frame, so a tracked action must not be triggered after the
    // frame is gone.
    QObject::connect(action, &QAction::triggered, action, [this, id] { ExecuteCommand(id); });
}

// Id 0 stands for no command and is ignored here, in line with CommandIdOf returning 0 and
// UpdateCommandUI passing over 0.
void CFrameWnd::BindCommand(QAction* action, UINT id)
{
    if (action && id)
        Track(action, id);
}

// Keys given here live on the menu item itself, which makes it a candidate to carry the command's
// shortcut when SetCommandShortcut changes it later.
QAction* CFrameWnd::AddCommand(QMenu* menu, UINT id, const std::string& text, const QKeySequence& shortcut)
{
    if (!menu)
        return nullptr;
    QAction* a = menu->addAction(QString::fromStdString(text));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    Track(a, id);
    return a;
}

void CFrameWnd::AddSeparator(QMenu* menu)
{
    if (menu)
        menu->addSeparator();
}

QToolBar* CFrameWnd::AddToolBar(const std::string& name, UINT barId, Qt::ToolBarArea area)
{
    QMainWindow* w = GetMainWindow();
    if (!w || FindToolBar(name))
        return nullptr;
    auto* bar = new QToolBar(QString::fromStdString(name), w);
    // The object name is the bar's key: FindToolBar compares it, and the layout file stores it as
    // Name. A bar with an empty name is left out of saved layouts.
    bar->setObjectName(QString::fromStdString(name));
    bar->setProperty("norvBarId", static_cast<uint>(barId));
    w->addToolBar(area, bar);
    return bar;
}

QAction* CFrameWnd::AddToolButton(QToolBar* bar, UINT id, const std::string& text, const QIcon* icon)
{
    if (!bar)
        return nullptr;
    // A button without a picture of its own gets the command's picture.
    QAction* a = bar->addAction(icon ? *icon : CommandIcon(id, text), QString::fromStdString(text));
    Track(a, id);
    return a;
}

QToolBar* CFrameWnd::FindToolBar(const std::string& name) const
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return nullptr;
    // Only direct children of the window are searched, so a toolbar placed inside a pane or
    // another widget is not found. The comparison is exact, case included.
    for (QToolBar* bar : w->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->objectName().toStdString() == name)
            return bar;
    return nullptr;
}

bool CFrameWnd::RemoveToolBar(const std::string& name)
{
    QToolBar* bar = FindToolBar(name);
    if (!bar)
        return false;
    // A bar was found, so the window exists and needs no test. Deleting the bar also deletes the
    // button actions it owns; their QPointers in commands_ turn null and the next update pass
    // drops them.
    GetMainWindow()->removeToolBar(bar);
    delete bar;
    return true;
}

QAction* CFrameWnd::AddAccelerator(UINT id, const QKeySequence& keys)
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return nullptr;
    // One filter serves the whole application, made with the first accelerator of any frame.
    // Installed on the application object it sees the key events of every widget, so it covers
    // fields in other windows too, and the application owns it.
    static EditKeysFirst* editKeysFirst = nullptr;
    if (!editKeysFirst && QCoreApplication::instance()) {
        editKeysFirst = new EditKeysFirst;
        editKeysFirst->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(editKeysFirst);
    }
    auto* a = new QAction(w);
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setProperty(kAcceleratorProperty, true);
    // A shortcut works only while its action belongs to a widget. Adding the action to the window
    // is what makes the keys active, as being its child is not enough.
    w->addAction(a);
    Track(a, id);
    return a;
}

// Gives the live actions in the order they were tracked, so the null check spares callers from
// testing each pointer. GetCommandShortcut and SetCommandShortcut depend on that order to pick the
// same action.
std::vector<QAction*> CFrameWnd::FindCommandActions(UINT id) const
{
    std::vector<QAction*> out;
    for (const Command& c : commands_)
        if (c.id == id && c.action)
            out.push_back(c.action.data());
    return out;
}

UINT CFrameWnd::CommandIdOf(const QAction* action)
{
    if (!action)
        return 0;
    QVariant v = action->property(kCommandIdProperty);
    return v.isValid() ? v.toUInt() : 0;
}

void CFrameWnd::ExecuteCommand(UINT id)
{
    SendMessage(WM_COMMAND, id, 0);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/)
{
    // Only the low word carries the id: a value of 0x10001 would arrive as command 1. Command ids
    // must therefore lie in 1 to 0xFFFF, the range LoadCommandBars accepts.
    UINT id = static_cast<UINT>(wParam & 0xFFFF);
    return OnCmdMsg(id, CmdCode::Execute, nullptr) ? TRUE : FALSE;
}

bool CFrameWnd::OnCmdMsg(UINT /*id*/, CmdCode /*code*/, CCmdUI* /*cmdUI*/)
{
    return false;
}

namespace {

constexpr const char* kHiddenAsEmptyProperty = "norvHiddenAsEmpty";

// Hides each submenu of `menu` whose items are all hidden, so that no popup arrow leads to an
// empty menu, and shows again a submenu hidden so once one of its items is shown. A submenu
// hidden by its owner stays as it is. True when `menu` has a shown item.
bool HideEmptySubmenus(QMenu* menu)
{
    bool anyShown = false;
    for (QAction* a : menu->actions()) {
        // Separators do not count as content, so a menu with nothing but separators shown is
        // treated as empty.
        if (a->isSeparator())
            continue;
        if (QMenu* sub = a->menu()) {
            // The inner menu is settled first, so emptiness travels upwards: a submenu whose only
            // item is an empty submenu is hidden in the same pass.
            const bool filled = HideEmptySubmenus(sub);
            if (!filled && a->isVisible()) {
                // The mark records that this pass did the hiding. When an item inside is shown
                // again, only a marked entry comes back; an entry hidden by its owner has no mark
                // and is left alone.
                a->setVisible(false);
                a->setProperty(kHiddenAsEmptyProperty, true);
            } else if (filled && !a->isVisible() && a->property(kHiddenAsEmptyProperty).toBool()) {
                a->setVisible(true);
                a->setProperty(kHiddenAsEmptyProperty, false);
            }
        }
        // Read after the changes above, so a submenu just hidden no longer counts as a shown item
        // of this menu.
        anyShown = anyShown || a->isVisible();
    }
    return anyShown;
}

}  // namespace

void CFrameWnd::UpdateCommandUI()
{
    // Actions deleted since the last pass, such as those of a removed toolbar or a closed popup,
    // leave null pointers that are swept out here, so the list does not grow with each popup.
    commands_.erase(std::remove_if(commands_.begin(), commands_.end(), [](const Command& c) { return !c.action; }),
                    commands_.end());
    // The ids are collected into a set first. Each command is then asked once per pass however
    // many actions share it, and a handler that adds commands during the pass does not disturb the
    // loop over commands_.
    std::set<UINT> ids;
    for (const Command& c : commands_)
        if (c.id)
            ids.insert(c.id);
    for (UINT id : ids) {
        CCmdUI cmdUI(id);
        OnCmdMsg(id, CmdCode::Update, &cmdUI);
        // A handler that leaves enabled unset lets the presence of a command handler decide, so a
        // command nobody handles is greyed. From here on enabled holds a value, which the
        // dereferences below need; checked, visible, text and disabledReason may stay unset and
        // then change nothing.
        if (!cmdUI.enabled)
            cmdUI.enabled = OnCmdMsg(id, CmdCode::HasHandler, nullptr);
        for (QAction* a : FindCommandActions(id)) {
            a->setEnabled(*cmdUI.enabled);
            if (cmdUI.checked) {
                // Only a checkable action shows a tick, so this comes before setChecked.
                // setChecked emits toggled and not triggered, so updating the tick does not run
                // the command.
                a->setCheckable(true);
                a->setChecked(*cmdUI.checked);
            }
            // A hidden command leaves the command bars; its accelerator, which no bar shows,
            // keeps working by the command's enabled state.
            if (cmdUI.visible && !a->property(kAcceleratorProperty).toBool())
                a->setVisible(*cmdUI.visible);
            // The text is set before the disabled reason, because ShowDisabledReason builds its
            // default tooltip from the action's current text.
            if (cmdUI.text)
                a->setText(QString::fromStdString(*cmdUI.text));
            if (cmdUI.disabledReason)
                ShowDisabledReason(a, *cmdUI.enabled ? std::string() : *cmdUI.disabledReason);
        }
    }
    // A menu of the menu bar with nothing shown in it leaves the bar too, unless its items are
    // made as it opens.
    if (QMenuBar* bar = GetMenuBar())
        for (QAction* top : bar->actions())
            if (QMenu* menu = top->menu()) {
                // HideEmptySubmenus has to be the left operand: it also shows and hides nested
                // submenus, and that work would be skipped if the property were tested first. It
                // runs after the loop over the ids because it judges by the visibility set there.
                const bool filled = HideEmptySubmenus(menu) || menu->property(kFilledOnOpenProperty).toBool();
                if (!filled && top->isVisible()) {
                    top->setVisible(false);
                    top->setProperty(kHiddenAsEmptyProperty, true);
                } else if (filled && !top->isVisible() && top->property(kHiddenAsEmptyProperty).toBool()) {
                    top->setVisible(true);
                    top->setProperty(kHiddenAsEmptyProperty, false);
                }
            }
}

void CFrameWnd::ShowDisabledReason(QAction* a, const std::string& why)
{
    // The action's own texts are kept the first time, so that the reason is added to them,
    // not to an earlier reason.
    // A tooltip that is only the action's text (Qt's default) is kept as none, so that a menu
    // item shows no tooltip again once the reason is gone.
    if (!a->property("norvPlainToolTip").isValid()) {
        // The probe shows what Qt would derive from the text alone: for "&Save" that is "Save". If
        // the action's tooltip equals it, an empty string is stored, which is still a valid
        // property, so this capture happens only once.
        QAction probe;
        probe.setText(a->text());
        a->setProperty("norvPlainToolTip", a->toolTip() == probe.toolTip() ? QString() : a->toolTip());
        a->setProperty("norvPlainStatusTip", a->statusTip());
    }
    const QString plainTip = a->property("norvPlainToolTip").toString();
    const QString plainStatus = a->property("norvPlainStatusTip").toString();
    const QString reason = QStringLiteral(" (") + QString::fromStdString(why) + QStringLiteral(")");
    if (why.empty()) {
        // Texts are compared before they are set, so a repeated pass leaves an unchanged action
        // alone. Setting an empty tooltip brings Qt's default from the action's text back.
        if (a->toolTip() != (plainTip.isEmpty() ? QAction(a->text()).toolTip() : plainTip))
            a->setToolTip(plainTip);
        if (a->statusTip() != plainStatus)
            a->setStatusTip(plainStatus);
        return;
    }
    QAction named(a->text());
    // With the text "&Save", no tooltip of its own and the reason "no file", the tooltip becomes
    // "Save (no file)". The status text falls back to the same words when the action has none of
    // its own.
    const QString own = plainTip.isEmpty() ? named.toolTip() : plainTip;
    if (a->toolTip() != own + reason)
        a->setToolTip(own + reason);
    const QString status = (plainStatus.isEmpty() ? own : plainStatus) + reason;
    if (a->statusTip() != status)
        a->setStatusTip(status);
}

void CFrameWnd::SetIdleUpdateInterval(int ms)
{
    if (!idle_)
        return;
    // Zero or a negative period stops only the timer; opening a menu made by AddMenu or
    // CreateContextMenu still runs the update pass.
    if (ms <= 0) {
        idle_->stop();
        return;
    }
    idle_->setInterval(ms);
    idle_->start();
}

void CFrameWnd::OnClose()
{
    CWinApp* app = CWinApp::Current();
    // Settled before DestroyWindow, so that afterwards only local variables are used and no member
    // of the frame is read.
    bool mainWindow = app && app->m_pMainWnd == this;
    DestroyWindow();
    if (mainWindow) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}

// ---- layouts ----

DockingPane* CFrameWnd::CreatePaneForId(int /*iconId*/, int /*paneId*/)
{
    // With this base version only panes that already exist can take part in a loaded layout; the
    // others are left out.
    return nullptr;
}

// CreateDefaultLayout runs right after this in the fallback paths, so an override must leave no
// pane behind that the default layout would make again.
void CFrameWnd::DestroyAllPanes()
{
    if (docking_)
        docking_->DestroyAll();
}

QKeySequence CFrameWnd::GetCommandShortcut(UINT id) const
{
    for (QAction* a : FindCommandActions(id))
        if (!a->shortcut().isEmpty())
            return a->shortcut();
    return {};
}

void CFrameWnd::SetCommandShortcut(UINT id, const QKeySequence& keys)
{
    // Noted even when keys is empty. SaveCommandBars then writes an entry with empty Keys, and so
    // a removed shortcut stays removed after the next load.
    shortcutsChanged_.insert(id);
    QAction* holder = nullptr;
    for (QAction* a : FindCommandActions(id)) {
        if (a->shortcut().isEmpty())
            continue;
        if (!holder)
            holder = a;
        else
            a->setShortcut({}); // one action carries it, or Qt finds the keys ambiguous
    }
    // The first action that had keys keeps the role. If a menu item has Ctrl+T and an accelerator
    // has F5, the menu item gets the new keys and the accelerator ends up with none. If no action
    // has keys, a new accelerator is added below.
    if (holder) {
        holder->setShortcut(keys);
        return;
    }
    if (!keys.isEmpty())
        AddAccelerator(id, keys);
}

namespace {

const char* AreaName(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::BottomToolBarArea:
        return "Bottom";
    case Qt::LeftToolBarArea:
        return "Left";
    case Qt::RightToolBarArea:
        return "Right";
    default:
        return "Top";
    }
}

bool ParseArea(const char* text, Qt::ToolBarArea* area)
{
    // Names are compared through AreaName, so reading and writing share one spelling. A missing
    // attribute reads as an empty string, matches no area and is refused by the caller.
    for (Qt::ToolBarArea a : {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea, Qt::RightToolBarArea})
        if (std::strcmp(text, AreaName(a)) == 0) {
            *area = a;
            return true;
        }
    return false;
}

bool ReadNumber(const pugi::xml_node& node, const char* name, int lo, int hi, int* out, std::string* error)
{
    const char* s = node.attribute(name).value();
    const char* end = s + std::strlen(s);
    long long v = 0;
    auto [p, ec] = std::from_chars(s, end, v);
    // The whole text must be one integer: "12px" stops before the end, an empty or missing
    // attribute has no digits, and a value too big for long long sets ec. *out is written only on
    // success, so the caller's default survives a failure.
    if (!*s || ec != std::errc() || p != end || v < lo || v > hi) {
        *error = std::string("command bars: attribute ") + name + " is not a number in range: \"" + s + "\"";
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

constexpr int kMaxCommandBarEntries = 10000;

} // namespace

void CFrameWnd::SaveCommandBars(pugi::xml_node& section) const
{
    QMainWindow* w = GetMainWindow();
    section.append_attribute("Version") = 1;
    std::vector<QToolBar*> bars;
    if (w)
        for (QToolBar* bar : w->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->toolBarArea(bar) != Qt::NoToolBarArea && !bar->objectName().isEmpty())
                bars.push_back(bar);
    // Line and place within the line of every toolbar of an area, from where it stands.
    struct Place {
        QToolBar* bar;
        Qt::ToolBarArea area;
        int line = 0, index = 0;
    };
    std::vector<Place> places;
    for (Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea, Qt::RightToolBarArea}) {
        const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        std::vector<QToolBar*> in;
        for (QToolBar* bar : bars)
            if (w->toolBarArea(bar) == area)
                in.push_back(bar);
        // "across" tells the lines of an area apart and "along" gives the order within one. For
        // the top and bottom areas these are the top and left edges; for the side areas they swap,
        // so a line there is a column.
        auto across = [&](QToolBar* b) { return horizontal ? b->geometry().top() : b->geometry().left(); };
        auto along = [&](QToolBar* b) { return horizontal ? b->geometry().left() : b->geometry().top(); };
        std::stable_sort(in.begin(), in.end(), [&](QToolBar* a, QToolBar* b) {
            return across(a) != across(b) ? across(a) < across(b) : along(a) < along(b);
        });
        int line = -1, index = 0, lastAcross = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            // Bars at (left 0, top 0), (left 200, top 0) and (left 0, top 30) get line/index 0/0,
            // 0/1 and 1/0. The break test also starts a line where the positions alone do not show
            // one.
            if (i == 0 || across(in[i]) != lastAcross || w->toolBarBreak(in[i])) {
                ++line;
                index = 0;
            }
            lastAcross = across(in[i]);
            places.push_back({in[i], area, line, index++});
        }
    }
    section.append_attribute("ToolBarCount") = static_cast<int>(places.size());
    std::vector<std::pair<UINT, QKeySequence>> shortcuts;
    std::set<UINT> seen;
    // An id enters seen only when it is written, so an action without keys does not hide a later
    // one that has them. A command whose shortcut was removed passes through shortcutsChanged_.
    for (const Command& c : commands_)
        if (c.action && !seen.count(c.id) && (!c.action->shortcut().isEmpty() || shortcutsChanged_.count(c.id))) {
            seen.insert(c.id);
            shortcuts.push_back({c.id, GetCommandShortcut(c.id)});
        }
    section.append_attribute("ShortcutCount") = static_cast<int>(shortcuts.size());
    for (const Place& p : places) {
        pugi::xml_node n = section.append_child("ToolBar");
        n.append_attribute("Name") = p.bar->objectName().toStdString().c_str();
        n.append_attribute("Area") = AreaName(p.area);
        n.append_attribute("Line") = p.line;
        n.append_attribute("Index") = p.index;
        // Visibility is asked relative to the window, so a layout saved while the frame itself is
        // hidden still records its bars as shown.
        n.append_attribute("Visible") = p.bar->isVisibleTo(w) ? 1 : 0;
    }
    for (const auto& [id, keys] : shortcuts) {
        pugi::xml_node n = section.append_child("Shortcut");
        n.append_attribute("Id") = static_cast<unsigned>(id);
        n.append_attribute("Keys") = keys.toString(QKeySequence::PortableText).toStdString().c_str();
    }
}

bool CFrameWnd::LoadCommandBars(const pugi::xml_node& section, std::string* error)
{
    QMainWindow* w = GetMainWindow();
    int version = 0, barCount = 0, shortcutCount = 0;
    if (!ReadNumber(section, "Version", 0, 1 << 30, &version, error))
        return false;
    if (version != 1) {
        *error = "command bars version " + std::to_string(version) + " is not the supported version 1";
        return false;
    }
    if (!ReadNumber(section, "ToolBarCount", 0, kMaxCommandBarEntries, &barCount, error) ||
        !ReadNumber(section, "ShortcutCount", 0, kMaxCommandBarEntries, &shortcutCount, error))
        return false;
    // Everything is read and checked before anything changes.
    struct Place {
        QToolBar* bar;
        Qt::ToolBarArea area;
        int line, index;
        bool visible;
    };
    std::vector<Place> places;
    std::vector<std::pair<UINT, QKeySequence>> shortcuts;
    int bars = 0, keys = 0;
    for (pugi::xml_node n = section.first_child(); n; n = n.next_sibling()) {
        const std::string name = n.name();
        if (name == "ToolBar") {
            // Leaving the loop one past the announced count is enough to refuse: with a count of 1
            // and two entries, bars is 2 here and the comparison after the loop fails. Too few
            // entries fail there as well.
            if (++bars > barCount)
                break;
            Qt::ToolBarArea area = Qt::TopToolBarArea;
            int line = 0, index = 0, visible = 1;
            if (!ParseArea(n.attribute("Area").value(), &area)) {
                *error = std::string("command bars: unknown toolbar area \"") + n.attribute("Area").value() + "\"";
                return false;
            }
            if (!ReadNumber(n, "Line", 0, kMaxCommandBarEntries, &line, error) ||
                !ReadNumber(n, "Index", 0, kMaxCommandBarEntries, &index, error) ||
                !ReadNumber(n, "Visible", 0, 1, &visible, error))
                return false;
            // A bar this frame lacks has still been counted and its attributes checked; only its
            // placing is dropped.
            if (QToolBar* bar = FindToolBar(n.attribute("Name").value()))
                places.push_back({bar, area, line, index, visible != 0});
        } else if (name == "Shortcut") {
            if (++keys > shortcutCount)
                break;
            int id = 0;
            if (!ReadNumber(n, "Id", 1, 0xFFFF, &id, error))
                return false;
            const QString text = QString::fromUtf8(n.attribute("Keys").value());
            const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
            // Empty text is valid and means no shortcut. Text that is present must give keys that
            // can be written back, otherwise a misspelt key would silently remove the shortcut.
            if (!text.isEmpty() && (sequence.isEmpty() || sequence.toString(QKeySequence::PortableText).isEmpty())) {
                *error = "command bars: the keys \"" + text.toStdString() + "\" do not read";
                return false;
            }
            shortcuts.push_back({static_cast<UINT>(id), sequence});
        }
    }
    if (bars != barCount || keys != shortcutCount) {
        *error = "command bars: the counts differ from the entries present";
        return false;
    }
    if (w) {
        std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
            if (a.area != b.area)
                return a.area < b.area;
            return a.line != b.line ? a.line < b.line : a.index < b.index;
        });
        // All listed bars are taken out before any is put back, so their new order comes only from
        // the sorted list. Bars the section does not name stay where they are.
        for (const Place& p : places)
            w->removeToolBar(p.bar);
        for (std::size_t i = 0; i < places.size(); ++i) {
            const Place& p = places[i];
            if (i > 0 && places[i - 1].area == p.area && places[i - 1].line != p.line)
                w->addToolBarBreak(p.area);
            w->addToolBar(p.area, p.bar);
            // removeToolBar hid the bar, so its visibility has to be set again even when it was
            // shown before.
            p.bar->setVisible(p.visible);
        }
    }
    // Entries are applied in file order, so the last one wins when an id occurs twice.
    for (const auto& [id, sequence] : shortcuts)
        SetCommandShortcut(id, sequence);
    return true;
}

void CFrameWnd::SaveLayoutDocument(pugi::xml_document& doc)
{
    doc.reset();
    pugi::xml_node root = doc.append_child(kLayoutRoot);
    pugi::xml_node bars = root.append_child(kCommandBarsSection);
    SaveCommandBars(bars);
    pugi::xml_node section = root.append_child(kDockingSection);
    if (docking_)
        docking_->GetLayout().Save(section);
    SaveLayoutSections(root);
}

bool CFrameWnd::LoadLayoutDocument(const pugi::xml_document& doc, std::string* error)
{
    std::string dummy;
    // A caller may pass null. From here on error points at a string, so the code below and the
    // methods it calls can write to it freely.
    if (!error)
        error = &dummy;
    pugi::xml_node root = doc.child(kLayoutRoot);
    if (!root) {
        *error = std::string("the root element is not \"") + kLayoutRoot + "\"";
        return false;
    }
    if (!docking_) {
        *error = "the frame has no window";
        return false;
    }
    DockingLayout layout;
    // The docking section is parsed before the command bars are applied, so a bad docking section
    // is refused while toolbars and shortcuts are still untouched.
    if (!layout.Load(root.child(kDockingSection), error))
        return false;
    if (pugi::xml_node bars = root.child(kCommandBarsSection); bars && !LoadCommandBars(bars, error))
        return false;
    // A shown frame keeps its size while the panes are made and put in their places, so that
    // an arrangement taken at that size still fits.
    FrameSizeHold hold(GetMainWindow());
    // A pane this frame cannot make (another edition's pane, a pane of a later version) is left
    // out of the layout and the rest of it is kept; a layout none of whose panes can be made
    // is refused.
    std::vector<std::string> leftOut;
    // erase returns the next entry, so the iterator moves on by itself only when an entry is kept.
    // Panes that already exist are reused, not made again.
    for (auto it = layout.panes.begin(); it != layout.panes.end();) {
        if (docking_->FindPane(it->id)) {
            ++it;
            continue;
        }
        DockingPane* made = CreatePaneForId(it->iconId, it->id);
        if (made && made->GetID() != it->id) {
            *error = "pane " + std::to_string(it->id) + " was made with id " + std::to_string(made->GetID());
            return false;
        }
        if (!made) {
            leftOut.push_back("pane " + std::to_string(it->id) + " (icon id " + std::to_string(it->iconId) + ")");
            it = layout.panes.erase(it);
            continue;
        }
        ++it;
    }
    // Both conditions count: a layout that names no panes at all is accepted, while one emptied by
    // leaving panes out is refused.
    if (!leftOut.empty() && layout.panes.empty()) {
        *error = "no pane of the layout can be made";
        return false;
    }
    for (const std::string& pane : leftOut)
        win::ReportDiagnostic("layout: no pane can be made for " + pane + "; it is left out, the rest of the layout is kept");
    if (!docking_->SetLayout(layout, error))
        return false;
    // The derived frame's sections come last, so its override finds the toolbars and panes already
    // in place.
    return LoadLayoutSections(root, error);
}

bool CFrameWnd::SaveLayoutFile(const std::filesystem::path& path)
{
    pugi::xml_document doc;
    SaveLayoutDocument(doc);
    std::filesystem::path tmp = path;
    // Appends to the full name, so "a.xml" becomes "a.xml.tmp" in the same directory. The rename
    // then stays within that directory, and a failed write leaves the existing file as it was.
    tmp += ".tmp";
    if (!doc.save_file(tmp.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
        win::ReportDiagnostic("layout: cannot write " + tmp.string());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        win::ReportDiagnostic("layout: cannot replace " + path.string() + ": " + ec.message());
        // ec is reused here, which is why the rename error is reported first. The outcome of the
        // removal is not looked at.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

void CFrameWnd::FallBackToDefault(const std::string& why, const std::filesystem::path& path)
{
    layoutError_ = why;
    layoutRefused_ = true;
    win::ReportDiagnostic("layout file " + path.string() + " refused: " + why + "; the default layout is used");
    // A load can fail after some panes were made, so all of them are cleared before the default
    // layout is built.
    DestroyAllPanes();
    CreateDefaultLayout();
}

bool CFrameWnd::LoadLayoutFile(const std::filesystem::path& path)
{
    layoutError_.clear();
    layoutRefused_ = false;
    std::error_code ec;
    // The overload with ec does not throw. A missing path, a directory or a failed query all count
    // as no file, and layoutRefused_ stays false, which lets a caller tell this from a refused
    // file although both return false.
    if (!std::filesystem::is_regular_file(path, ec)) {
        layoutError_ = "no layout file";
        DestroyAllPanes();
        CreateDefaultLayout();
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) {
        FallBackToDefault(std::string("not an XML document (") + parsed.description() + ")", path);
        return false;
    }
    std::string error;
    if (!LoadLayoutDocument(doc, &error)) {
        FallBackToDefault(error, path);
        return false;
    }
    return true;
}

} // namespace ui
