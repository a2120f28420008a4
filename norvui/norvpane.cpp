/*
 * Builds a pane's own window, a frame with an optional toolbar and one client widget, and carries
 * keys and commands from it to the client. CreateViewFrame and CreateToolbarFrame both go through
 * MakeFrame, and OnCreate then builds the toolbar and applies the stored options. Button and menu
 * clicks run through ExecuteCommand to OnCmdMsg, which handles the pane's own ids and passes the
 * others to the client. The live toolbar holds the current state; m_options is brought up to date
 * from it only when ExchangeOptions saves.
 */
#include "norvui/norvpane.h"

#include "platform/ui/commandicons.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include "norvui/norvmainframe.h"
#include "norvui/panecustomize.h"
#include "norvui/propexchange.h"
#include "platform/ui/frame.h"

namespace {

// The inverse of GetToolbarPosition for 0 to 3. A stored 7 puts the bar at the top and is saved as
// 0 the next time.
Qt::ToolBarArea AreaOfPosition(int position)
{
    switch (position) {
    case 1:
        return Qt::BottomToolBarArea;
    case 2:
        return Qt::LeftToolBarArea;
    case 3:
        return Qt::RightToolBarArea;
    default:
        return Qt::TopToolBarArea; // 0 and every other value
    }
}

// The pane toolbars' two icon sizes, the same as the main command bars' small and large icons.
constexpr int kSmallIcon = ui::kSmallIconSize;
constexpr int kLargeIcon = ui::kToolbarIconSize;

} // namespace

// The pane's own frame: keys it receives go on to the client unchanged. A key the client leaves
// (a key release, say) comes back up to the frame as its parent: it is not sent down again, or
// the two would hand it to each other without end.
class CNorvPane::PaneFrame : public QMainWindow {
public:
    explicit PaneFrame(CNorvPane* owner, QWidget* parent) : QMainWindow(parent, Qt::Widget), owner_(owner)
    {
        // A plain widget takes no focus by default; with this the frame can get it by click or Tab
        // and so receive keys to forward.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override { Forward(e); }
    void keyReleaseEvent(QKeyEvent* e) override { Forward(e); }

private:
    void Forward(QKeyEvent* e)
    {
        // Reached when the client ignored the copy and Qt offers it to the parent. Ignoring it
        // here as well lets Qt carry it further up.
        if (forwarding_) {
            e->ignore();
            return;
        }
        QWidget* client = owner_->GetClientWidget();
        if (client && client != this) {
            // The client gets a copy with its own accepted flag. sendEvent returns only after
            // delivery, so a local object is enough and forwarding_ covers the whole trip.
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                           e->nativeModifiers(), e->text(), e->isAutoRepeat(), static_cast<quint16>(e->count()));
            forwarding_ = true;
            QCoreApplication::sendEvent(client, &copy);
            forwarding_ = false;
        }
        // The original key ends here whether or not there is a client, so the frame's parent does
        // not see it.
        e->accept();
    }

    // Not owned. The client is asked for at each key, so one set later by SetClient gets the next
    // key.
    CNorvPane* owner_;
    bool forwarding_ = false;
};

// The defaults matter only when reading: a section without these attributes gives a hidden toolbar
// at the top, with small icons and no texts.
void CNorvPane::Options::Exchange(CNorvPropExchange& px)
{
    px.ExchangeBool("m_bShowToolbar", m_bShowToolbar, false);
    px.ExchangeInt("m_eToolbarPos", m_eToolbarPos, 0);
    px.ExchangeBool("m_bShowTextBelowIcons", m_bShowTextBelowIcons, false);
    px.ExchangeBool("m_bShowLargeIcons", m_bShowLargeIcons, false);
}

CNorvPane::CNorvPane(int paneId) : m_paneId(paneId) {}

CNorvPane::~CNorvPane() = default;

void CNorvPane::OnPaneAction(CNorvPane* /*sender*/, int /*code*/, LPARAM /*param*/) {}

void CNorvPane::AttachView(ui::CWnd* view)
{
    SetClient(view ? view->GetWidget() : nullptr, view);
}

QWidget* CNorvPane::CreateClient(QWidget* /*parent*/)
{
    return nullptr;
}

// The widget is held by a QPointer, which turns null when Qt deletes the widget; the window object
// is a plain pointer that stays until the next SetClient.
void CNorvPane::SetClient(QWidget* widget, ui::CWnd* wnd)
{
    m_clientWidget = widget;
    m_clientWnd = wnd;
}

void CNorvPane::SetToolbar(UINT toolbarResourceId, const std::string& caption)
{
    m_toolbarId = toolbarResourceId;
    m_toolbarCaption = caption;
}

// The cast relies on MakeFrame being what makes the pane's window. Without a window the result is
// null, and callers test for that.
QMainWindow* CNorvPane::GetFrameWidget() const
{
    return static_cast<QMainWindow*>(GetWidget());
}

bool CNorvPane::MakeFrame(QWidget* parent)
{
    // One frame per pane: a second call fails before anything is made.
    if (GetSafeHwnd())
        return false;
    auto* frame = new PaneFrame(this, parent);
    frame->setWindowTitle(QString());
    frame->setObjectName(QString("pane-frame-%1").arg(m_paneId));
    return CreateWnd(frame) != FALSE;
}

QWidget* CNorvPane::CreateViewFrame(QWidget* parent)
{
    // The view class is tested first, so a pane without one makes no frame. The frame has to exist
    // before the view, which is created as its child.
    if (!m_viewClass || !MakeFrame(parent))
        return nullptr;
    m_view = m_viewClass(GetFrameWidget());
    if (!m_view || !m_view->GetWidget())
        return nullptr;
    GetFrameWidget()->setCentralWidget(m_view->GetWidget());
    // Both forms are needed: keys go to the widget, commands to the window object.
    SetClient(m_view->GetWidget(), m_view.get());
    return m_view->GetWidget();
}

bool CNorvPane::CreateToolbarFrame(QWidget* parent)
{
    return MakeFrame(parent);
}

int CNorvPane::OnCreate()
{
    // No toolbar is made here, and ApplyOptions then changes nothing.
    if (m_toolbarId == 0) {
        ApplyOptions();
        return 0;
    }
    QMainWindow* frame = GetFrameWidget();
    auto* bar = new QToolBar(QString::fromStdString(m_toolbarCaption), frame);
    bar->setObjectName(QString::fromStdString(m_toolbarCaption));
    bar->setIconSize(QSize(kSmallIcon, kSmallIcon));
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setFloatable(true);
    bar->setMovable(true);
    // Without this policy Qt does not emit customContextMenuRequested, and the menu below would
    // not open.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    frame->addToolBar(Qt::TopToolBarArea, bar);
    // Set before LoadToolbar, because AddToolButton and AddToolButtons return at once while
    // m_toolbar is null.
    m_toolbar = bar;
    if (!LoadToolbar(bar, m_toolbarId)) {
        // Deleting the bar also clears the QPointer m_toolbar, so the other methods see a pane
        // without a toolbar.
        delete bar;
        return -1;
    }
    QObject::connect(bar, &QToolBar::customContextMenuRequested, bar, [this, bar](const QPoint& at) {
        // The menu is made anew for each request, so its check marks show the current state. exec
        // blocks until the menu closes, and only then is it deleted.
        QMenu* menu = CreateToolbarMenu(bar);
        menu->exec(bar->mapToGlobal(at));
        delete menu;
    });
    // A toolbar whose pictures load at the large size starts with the large-icons option on, so
    // the option and the icons shown agree until the stored options say otherwise.
    m_largeIcons = bar->iconSize().width() >= kLargeIcon;
    ApplyOptions();
    return 0;
}

bool CNorvPane::LoadToolbar(QToolBar* /*toolbar*/, UINT /*toolbarResourceId*/)
{
    return true;
}

void CNorvPane::AddToolButton(UINT id, const std::string& text)
{
    if (!m_toolbar)
        return;
    QAction* a = m_toolbar->addAction(ui::CommandIcon(id, text), QString::fromStdString(text));
    // The property ties a button to its command. The update pass, the tooltip search and the
    // customise dialog read it back; a separator has none and reads as 0.
    a->setProperty("norvCommandId", static_cast<uint>(id));
    QObject::connect(a, &QAction::triggered, a, [this, id] { ExecuteCommand(id); });
}

void CNorvPane::AddToolButtons(std::span<const ToolButton> buttons)
{
    if (!m_toolbar)
        return;
    for (const ToolButton& b : buttons) {
        if (b.id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        AddToolButton(b.id, b.text);
        // AddToolButton does not return its action, so the button is found by id. If a list holds
        // id 5 twice, with tips "A" and then "B", both buttons end with "B".
        for (QAction* a : m_toolbar->actions())
            if (a->property("norvCommandId").toUInt() == b.id)
                a->setToolTip(QString::fromUtf8(b.tip));
    }
}

void CNorvPane::StartToolbarUpdates()
{
    QToolBar* bar = m_toolbar.data();
    if (!bar)
        return;
    // As a child of the bar the timer ends with it. Each call makes another timer.
    auto* idle = new QTimer(bar);
    idle->setInterval(200);
    QObject::connect(idle, &QTimer::timeout, bar, [this] { UpdateToolbarState(); });
    idle->start();
}

void CNorvPane::UpdateToolbarState()
{
    // The client is asked directly and not through the pane's OnCmdMsg. A client that is not a
    // CNorvCmdTarget leaves the buttons as they are.
    auto* target = dynamic_cast<CNorvCmdTarget*>(m_clientWnd);
    if (!m_toolbar || !target)
        return;
    for (QAction* a : m_toolbar->actions()) {
        const UINT id = a->property("norvCommandId").toUInt();
        if (id == 0)
            continue;
        ui::CCmdUI cmdUI(id);
        target->OnCmdMsg(id, ui::CmdCode::Update, &cmdUI);
        // A command whose handler sets no enabled state counts as enabled, while an unset check or
        // visible state leaves the button unchanged.
        a->setEnabled(cmdUI.enabled.value_or(true));
        if (cmdUI.checked) {
            // Qt flips a checkable button by itself on a click; the next pass puts back the state
            // the handler reports.
            a->setCheckable(true);
            a->setChecked(*cmdUI.checked);
        }
        if (cmdUI.visible)
            a->setVisible(*cmdUI.visible);
        // A handler that names the button gives its caption and tooltip at once.
        if (cmdUI.text && a->text() != QString::fromStdString(*cmdUI.text)) {
            a->setText(QString::fromStdString(*cmdUI.text));
            a->setToolTip(a->text());
            a->setProperty("norvPlainToolTip", QVariant());  // the reason is added to the new tooltip
        }
        // An enabled command passes an empty reason even if its handler filled one in, so the text
        // is given only for a disabled button.
        if (cmdUI.disabledReason)
            ui::CFrameWnd::ShowDisabledReason(a, cmdUI.enabled.value_or(true) ? std::string() : *cmdUI.disabledReason);
    }
}

void CNorvPane::ExecuteCommand(UINT id)
{
    // With a window the command goes as WM_COMMAND, the message OnCommand serves; before that it
    // is routed directly.
    if (GetSafeHwnd())
        SendMessage(WM_COMMAND, id, 0);
    else
        OnCmdMsg(id, ui::CmdCode::Execute, nullptr);
}

BOOL CNorvPane::OnCommand(WPARAM wParam, LPARAM /*lParam*/)
{
    // The id is the low word alone: 0x188B9 gives 0x88B9, which is 35001.
    return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF), ui::CmdCode::Execute, nullptr) ? TRUE : FALSE;
}

// The pane's three menu commands return true for every code, so the client never sees them, even
// when there was nothing to do. The result tells the caller whether the command was taken.
bool CNorvPane::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    switch (id) {
    case ID_PANE_LARGE_ICONS:
        if (code == ui::CmdCode::Execute)
            SetLargeIcons(!GetLargeIcons());
        else if (code == ui::CmdCode::Update && cmdUI)
            cmdUI->SetCheck(GetLargeIcons() ? 1 : 0);
        return true;
    case ID_PANE_TEXT_BELOW_ICONS:
        if (code == ui::CmdCode::Execute)
            SetTextBelowIcons(!GetTextBelowIcons());
        else if (code == ui::CmdCode::Update && cmdUI)
            cmdUI->SetCheck(GetTextBelowIcons() ? 1 : 0);
        return true;
    case ID_PANE_HIDE_TOOLBAR:
        // Only the bar is hidden; the stored option follows at the next save.
        if (code == ui::CmdCode::Execute && m_toolbar)
            m_toolbar->hide();
        return true;
    case ID_NORV_CUSTOMIZE:
        // The customise dialog of the pane's own toolbar; panes without one pass it on.
        if (!m_toolbar)
            break;
        if (code == ui::CmdCode::Execute)
            RunPaneCustomizeDialog(*this);
        return true;
    default:
        break;
    }
    // Not the pane's: the client's routing, once its window exists.
    if (m_clientWnd && m_clientWnd->GetSafeHwnd()) {
        // Tested before CFrameWnd, so a client that is both is routed through its CNorvCmdTarget
        // side.
        if (auto* target = dynamic_cast<CNorvCmdTarget*>(m_clientWnd))
            return target->OnCmdMsg(id, code, cmdUI);
        if (auto* frame = dynamic_cast<ui::CFrameWnd*>(m_clientWnd))
            return frame->OnCmdMsg(id, code, cmdUI);
    }
    return false;
}

QMenu* CNorvPane::CreateToolbarMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QMenu* popup = menu; // the "_CUSTOMIZE_" popup's items
    struct Item {
        UINT id;
        const char* text;
    };
    for (const Item& item : {Item{ID_PANE_LARGE_ICONS, "Large Icons"}, Item{ID_PANE_TEXT_BELOW_ICONS, "Text Below Icons"},
                             Item{ID_PANE_HIDE_TOOLBAR, "Hide Toolbar"}}) {
        QAction* a = popup->addAction(QString::fromUtf8(item.text));
        a->setProperty("norvCommandId", static_cast<uint>(item.id));
        // The state comes from the same routing that runs the command. Hide Toolbar sets no check
        // there and so stays a plain item.
        ui::CCmdUI state(item.id);
        OnCmdMsg(item.id, ui::CmdCode::Update, &state);
        if (state.checked) {
            a->setCheckable(true);
            a->setChecked(*state.checked);
        }
        // Copied by value for the lambda, because item refers to a list that is gone once the loop
        // ends.
        const UINT id = item.id;
        QObject::connect(a, &QAction::triggered, a, [this, id] { ExecuteCommand(id); });
    }
    // The command bars' own entry after the pane's popup: the toolbar's customise dialog.
    menu->addSeparator();
    QAction* customize = menu->addAction(QStringLiteral("&Customize..."));
    customize->setProperty("norvCommandId", static_cast<uint>(ID_NORV_CUSTOMIZE));
    QObject::connect(customize, &QAction::triggered, customize, [this] { ExecuteCommand(ID_NORV_CUSTOMIZE); });
    return menu;
}

void CNorvPane::RelayoutBars()
{
    // Icon size and text style change the size the bar needs, so the frame tells its parent's
    // layout that its size hint may have changed.
    if (QMainWindow* frame = GetFrameWidget(); frame && m_toolbar)
        frame->updateGeometry();
}

void CNorvPane::SetToolbarPosition(int barPosition)
{
    QMainWindow* frame = GetFrameWidget();
    if (!m_toolbar || !frame)
        return;
    // removeToolBar hides the bar and addToolBar does not show it again, so the state is kept
    // across the move. isHidden is used because a bar in a frame not yet shown is not visible
    // either, though nobody hid it.
    const bool visible = !m_toolbar->isHidden();
    frame->removeToolBar(m_toolbar);
    frame->addToolBar(AreaOfPosition(barPosition), m_toolbar);
    m_toolbar->setVisible(visible);
}

int CNorvPane::GetToolbarPosition() const
{
    QMainWindow* frame = GetFrameWidget();
    if (!m_toolbar || !frame)
        return 0;
    switch (frame->toolBarArea(m_toolbar)) {
    case Qt::BottomToolBarArea:
        return 1;
    case Qt::LeftToolBarArea:
        return 2;
    case Qt::RightToolBarArea:
        return 3;
    default:
        return 0;
    }
}

void CNorvPane::ToggleToolbar()
{
    // isHidden is true exactly when the bar was hidden itself, so passing it to setVisible flips
    // the state even while the whole pane is out of sight.
    if (m_toolbar)
        m_toolbar->setVisible(m_toolbar->isHidden());
}

bool CNorvPane::IsToolbarVisible() const
{
    return m_toolbar && !m_toolbar->isHidden();
}

bool CNorvPane::GetLargeIcons() const
{
    // The answer comes from the flag, not from the bar's icon size; OnCreate and SetLargeIcons
    // keep it up to date.
    return m_toolbar && m_largeIcons;
}

bool CNorvPane::GetTextBelowIcons() const
{
    return m_toolbar && m_toolbar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
}

void CNorvPane::SetLargeIcons(bool on)
{
    if (!m_toolbar)
        return;
    m_largeIcons = on;
    const int extent = on ? kLargeIcon : kSmallIcon;
    m_toolbar->setIconSize(QSize(extent, extent));
    RelayoutBars();
}

void CNorvPane::SetTextBelowIcons(bool on)
{
    if (!m_toolbar)
        return;
    m_toolbar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    RelayoutBars();
}

void CNorvPane::ApplyOptions()
{
    // A pane without an options object keeps the toolbar as OnCreate made it. With a fresh object
    // that was never loaded the bar is hidden, since m_bShowToolbar starts at 0.
    if (!m_options)
        return;
    if (m_toolbar) {
        SetToolbarPosition(m_options->m_eToolbarPos);
        m_toolbar->setVisible(m_options->m_bShowToolbar != 0);
        SetTextBelowIcons(m_options->m_bShowTextBelowIcons != 0);
        SetLargeIcons(m_options->m_bShowLargeIcons != 0);
    }
}

void CNorvPane::ExchangeOptions(CNorvPropExchange& px)
{
    if (!m_options)
        return;
    // A pane whose window was never made keeps the options it read: its toolbar's state is
    // not there to take.
    if (!px.IsLoading() && m_toolbar) {
        m_options->m_eToolbarPos = GetToolbarPosition();
        m_options->m_bShowToolbar = IsToolbarVisible() ? 1 : 0;
        m_options->m_bShowTextBelowIcons = GetTextBelowIcons() ? 1 : 0;
        m_options->m_bShowLargeIcons = GetLargeIcons() ? 1 : 0;
    }
    // Saving takes the toolbar's state first and then writes it; loading reads first and then
    // applies. If the options are read before the window exists, ApplyOptions does nothing and
    // OnCreate applies them later.
    m_options->Exchange(px);
    if (px.IsLoading())
        ApplyOptions();
}

void CNorvPane::UpdateMenuButtonOption()
{
    // Tests the resource id and not the bar, so it works before the window exists, but only after
    // SetToolbar and SetDockingPane. The flag is never cleared here.
    if (m_dockingPane && m_toolbarId != 0) {
        m_menuButton = true;
        m_dockingPane->SetMenuButton(true);
    }
}

void CNorvPane::SyncTextBelowIcons()
{
    if (CNorvMainFrame* frame = CNorvMainFrame::GetMainFrame(); frame && m_toolbar)
        SetTextBelowIcons(frame->GetTextBelowToolbarIcons());
}
