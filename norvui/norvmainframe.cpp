/*
 * Runs the main window: it owns the dockable panes, passes commands and docking notices on to
 * them, and saves and restores the arrangement as XML. Everything goes through m_panes, which maps
 * a docking id to the pane it owns; m_activePane and m_contextPane merely point into it and must
 * be cleared when their pane is freed. Loading starts in LoadLayoutXml, and each failure there
 * ends in FallBack, which builds the default layout. Theme, title bars and window position are
 * read with the layout but take effect only in RestoreWindowPlacement.
 */
#include "norvui/norvmainframe.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <pugixml.hpp>

#include "norvui/customizepages.h"
#include "norvui/modaldlg.h"
#include "norvui/norvapppaths.h"
#include "norvui/toolsmenu.h"
#include "norvui/propexchange.h"
#include "platform/ui/theme.h"
#include "platform/ui/winapp.h"
#include "platform/win/files.h"
#include "vantor3/core/paths.h"

namespace {

// The screen a placement `r` of window `w` is on: the one under its centre, else the window's.
QScreen* ScreenOfPlacement(QRect r, QWidget* w)
{
    // screenAt gives null when the centre lies on no screen, for instance after a monitor was
    // unplugged. The result can still be null when there is no screen at all, so callers test it.
    QScreen* screen = QGuiApplication::screenAt(r.center());
    return screen ? screen : w->screen() ? w->screen() : QGuiApplication::primaryScreen();
}

// A placement stored on a larger screen, or on one that is gone, is brought onto the screen it
// will show on: no larger than that screen's working area, and inside it.
QRect OntoScreen(QRect r, QWidget* w)
{
    QScreen* screen = ScreenOfPlacement(r, w);
    if (!screen)
        return r;
    const QRect area = screen->availableGeometry();
    // The size has to be limited before the position: std::clamp needs its upper bound not to be
    // below the lower one, which holds only once the rectangle fits into the area.
    r.setSize(r.size().boundedTo(area.size()));
    // With an area from 0 to 1920 and a width of 800, the left edge may be at most 1120, so a
    // stored 1500 becomes 1120.
    r.moveLeft(std::clamp(r.left(), area.left(), area.left() + area.width() - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.top() + area.height() - r.height()));
    return r;
}

// True when `r` is as wide or as high as the working area of the screen it is on (or more).
bool FillsItsScreen(QRect r, QWidget* w)
{
    QScreen* screen = ScreenOfPlacement(r, w);
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    // One full dimension is enough, as a window of full height already has no room left for its
    // title bar.
    return r.width() >= area.width() || r.height() >= area.height();
}

// The look of a theme number: 6 "Norvek Blue Vista", 2 "Norvek Blue", any other "Icy Gray".
ui::FrameTheme FrameThemeOf(int themeNumber)
{
    if (themeNumber == kThemeNorvekBlueVista)
        return ui::FrameTheme::NorvekBlueVista;
    if (themeNumber == kThemeNorvekBlue)
        return ui::FrameTheme::NorvekBlue;
    return ui::FrameTheme::IcyGray;
}

// The frame constructed last, not owned. The destructor clears it only when it still points to the
// frame going away, so a newer frame stays registered.
CNorvMainFrame* gMainFrame = nullptr;

constexpr const char* kGuiSection = "NorvGUI";
constexpr const char* kPlacementSection = "WindowPlacement";
// Pairs of description and pattern separated by '|', with "||" marking the end of the list.
constexpr const char* kLayoutFilter = "XML Layout Files (*.xml)|*.xml|All Files (*.*)|*.*||";

// Maps the direction numbers used by AddDockingPane and the dock commands: 1 right, 2 top, 3
// bottom, and 0 or any other number left.
ui::DockSide SideOfDirection(int direction)
{
    switch (direction) {
    case 1:
        return ui::DockSide::Right;
    case 2:
        return ui::DockSide::Top;
    case 3:
        return ui::DockSide::Bottom;
    default:
        return ui::DockSide::Left;
    }
}

} // namespace

// One list serves both directions: the exchange object knows whether it reads or writes. Renaming
// a key here would orphan the value in layouts already saved.
void CNorvGUIOptions::Exchange(CNorvPropExchange& px)
{
    px.ExchangeInt("NorvGUITheme", m_nTheme, kThemeNorvekBlueVista);
    px.ExchangeBool("TextBelowToolbarIcons", m_bTextBelowIcons, false);
    px.ExchangeBool("HideTitleBars", m_bHideTitleBars, false);
    px.ExchangeString("Tools", m_strTools, "");
}

CNorvMainFrame::CNorvMainFrame(int frameResourceId) : m_frameResourceId(frameResourceId)
{
    // Sets the file names right away, because OnCreate may load from m_mainLayoutFile and
    // OnDestroy may save to it.
    ComputeLayoutPaths(ProgramBaseName(), "");
    gMainFrame = this;
}

CNorvMainFrame::~CNorvMainFrame()
{
    if (gMainFrame == this)
        gMainFrame = nullptr;
    // A frame deleted without its window being destroyed still lets go of its panes first.
    m_activePane = nullptr;
    m_contextPane = nullptr;
    m_panes.clear();
}

CNorvMainFrame* CNorvMainFrame::GetMainFrame()
{
    return gMainFrame;
}

int CNorvMainFrame::GetAppOption()
{
    // Can be called before a frame exists or after it is gone; the answer is then the theme that
    // OnCreate starts with.
    return gMainFrame ? gMainFrame->m_currentTheme : kThemeNorvekBlue;
}

std::string CNorvMainFrame::ProgramBaseName()
{
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A failed or cut-off module path gives a fixed name, so that the configuration folder and
    // layout files still get a usable one.
    if (n == 0 || n >= MAX_PATH)
        return "NorvPhoto";
    return RemoveExtension(StripPath(buffer));
}

void CNorvMainFrame::ComputeLayoutPaths(const std::string& baseName, const std::string& suffix)
{
    // GetUserConfigFolder also creates the folder, so the three files can be written later without
    // further preparation. For a base name "Demo" and a suffix "_x" the main one is
    // "Demo_x_gui.xml".
    m_configFolder = GetUserConfigFolder(baseName);
    m_mainLayoutFile = JoinPath(m_configFolder, baseName + suffix + "_gui.xml");
    m_layoutFile1 = JoinPath(m_configFolder, baseName + suffix + "_gui1.xml");
    m_layoutFile2 = JoinPath(m_configFolder, baseName + suffix + "_gui2.xml");
}

// ---- creation and destruction ----

int CNorvMainFrame::OnCreate()
{
    if (CFrameWnd::OnCreate() == -1)
        return -1;
    ui::CStatusBar* status = GetStatusBar();
    if (!status)
        return -1;
    status->AddPane(ID_STATUS_LOGO_PANE, 0);
    status->SetPaneText(ID_STATUS_LOGO_PANE, "Norvek, Inc.");
    status->SetPaneTextColor(ID_STATUS_LOGO_PANE, RGB(54, 95, 145));
    status->SetPaneBold(ID_STATUS_LOGO_PANE, true);
    status->SetPaneCaption(ID_STATUS_LOGO_PANE, "Application Logo");

    AddAccelerator(ID_HIDE_WINDOW_TITLE_BARS, QKeySequence(Qt::CTRL | Qt::Key_T));
    // The toolbar takes its resource from the frame's own id, and creation stops when it cannot be
    // made.
    m_standardToolbar = AddToolBar("Standard", static_cast<UINT>(m_frameResourceId));
    if (!m_standardToolbar)
        return -1;
    CreateCommandBars();
    // The theme is set before the layout is loaded because MakeDockingPane reads m_currentTheme
    // for the caption of each new pane.
    ApplyTheme(kThemeNorvekBlue);
    // Calls LoadLayoutXml rather than ApplyLayoutFile, so the stored window position and theme are
    // read here but not yet applied.
    if (m_loadLayoutOnCreate)
        LoadLayoutXml(m_mainLayoutFile);
    OnFrameCreated();
    return 0;
}

void CNorvMainFrame::OnDestroy()
{
    // Saving comes first, since the pane sections are written from m_panes, which the next step
    // empties.
    if (m_saveLayoutOnDestroy)
        SaveLayoutToFile(m_mainLayoutFile);
    DestroyAllPanes();
    CFrameWnd::OnDestroy();
}

void CNorvMainFrame::RemoveLogoPane()
{
    if (ui::CStatusBar* status = GetStatusBar())
        status->RemovePane(ID_STATUS_LOGO_PANE);
}

void CNorvMainFrame::DockRightOf(QToolBar* toolbar, QToolBar* leftToolbar)
{
    QMainWindow* w = GetMainWindow();
    if (!w || !toolbar || !leftToolbar)
        return;
    // Taking the toolbar out and adding it again puts it last in the area of the left one. A
    // removed toolbar is hidden by Qt, hence the show() that follows.
    w->removeToolBar(toolbar);
    w->addToolBar(w->toolBarArea(leftToolbar), toolbar);
    toolbar->show();
}

// ---- panes ----

ui::DockingPane* CNorvMainFrame::MakeDockingPane(CNorvPane* pane, int dockingId, int direction,
                                                 ui::DockingPane* neighbour)
{
    ui::DockingPaneManager* manager = GetDockingPaneManager();
    if (!manager || !pane)
        return nullptr;
    // From here to the registration in m_panes the pane still belongs to the caller. A null result
    // means ownership was not taken, and both callers then delete the pane.
    const QSize size = pane->GetDefaultSize();
    // A direction of kTabDirection makes the pane a tab of the neighbour; otherwise the direction
    // is a side to dock on.
    ui::DockingPane* docking = direction == kTabDirection
                                   ? manager->CreateTabbedPane(dockingId, size, neighbour, ui::DockSide::Right)
                                   : manager->CreatePane(dockingId, size, SideOfDirection(direction), neighbour);
    if (!docking)
        return nullptr;
    ui::ApplyCaptionTheme(docking->GetDockWidget(), FrameThemeOf(m_currentTheme));
    docking->SetTitle(pane->GetTitle());
    if (pane->GetPaneId() != 0)
        docking->SetIconID(pane->GetPaneId());
    docking->SetMinTrackSize(pane->GetMinTrackSize());
    docking->SetMaxTrackSize(pane->GetMaxTrackSize());
    pane->SetDockingPane(docking);
    // The map owns the pane from now on. An id already in use would have its old pane deleted by
    // this reset, so ids must be unique.
    m_panes[static_cast<UINT>(dockingId)].reset(pane);
    return docking;
}

ui::DockingPane* CNorvMainFrame::AddDockingPane(CNorvPane* pane, int direction, ui::DockingPane* neighbour)
{
    if (!pane)
        return nullptr;
    ++m_dockingCounter;
    // Docking ids start at 101, since the counter is raised first and 100 is added to it. The pane
    // passed in is used up either way: registered on success, deleted on failure.
    ui::DockingPane* docking = MakeDockingPane(pane, m_dockingCounter + 100, direction, neighbour);
    if (!docking) {
        delete pane;
        return nullptr;
    }
    AttachPaneWindow(pane, docking);
    return docking;
}

QRect CNorvMainFrame::ComputeCenteredFloatRect(QSize paneDefaultSize, QSize client)
{
    const int w = paneDefaultSize.width();
    const int h = paneDefaultSize.height();
    const int cx = client.width() / 2;
    const int cy = client.height() / 2;
    // The floating window is 20 wider than the pane's default. A 300 x 200 pane in a 1000 x 800
    // client gives half a width of 160, so left is 340, right 660, top 300 and bottom 500.
    const int a = (w + 20) / 2;
    const int b = h / 2;
    int top = cy - b;
    int bottom = cy + b;
    if (top < 10) {
        top = 10;
        bottom = cy + b + 10;
    }
    const int left = cx - a;
    const int right = cx + a;
    return QRect(left, top, right - left, bottom - top);
}

QRect CNorvMainFrame::CenteredFloatRect(CNorvPane* pane) const
{
    QMainWindow* w = GetMainWindow();
    if (!w || !pane)
        return {};
    // The rectangle is computed relative to the window and then moved to screen coordinates, which
    // a floating pane needs.
    QRect r = ComputeCenteredFloatRect(pane->GetDefaultSize(), w->size());
    return QRect(w->mapToGlobal(r.topLeft()), r.size());
}

void CNorvMainFrame::ShowPane(CNorvPane* pane)
{
    ui::DockingPaneManager* manager = GetDockingPaneManager();
    if (!pane || !manager)
        return;
    ui::DockingPane* docking = pane->GetDockingPane();
    if (!docking) {
        // The new docking pane shows at once and its window was made with it.
        docking = AddDockingPane(pane, 0, nullptr);
        // AddDockingPane has deleted the pane when it fails, so the pointer must not be used after
        // this.
        if (!docking)
            return;
        manager->FloatPane(docking, CenteredFloatRect(pane));
        manager->ActivatePane(docking);
        return;
    }
    if (!docking->IsClosed()) {
        manager->ShowPane(docking);
        return;
    }
    // A closed pane comes back floating where its container last stood, or centred.
    QRect rect;
    if (QDockWidget* dock = docking->GetDockWidget()) {
        QRect g = dock->geometry();
        // A corner at (0, 0) is taken to mean that no position is known. A floating dock widget
        // already has screen coordinates, whereas a docked one is placed relative to the main
        // window and has to be mapped.
        if (g.topLeft() != QPoint(0, 0) && g.isValid())
            rect = dock->isFloating() ? g : QRect(GetMainWindow()->mapToGlobal(g.topLeft()), g.size());
    }
    if (!rect.isValid())
        rect = CenteredFloatRect(pane);
    // The rectangle was settled beforehand because showing the pane may change the geometry it was
    // read from.
    manager->ShowPane(docking);
    manager->FloatPane(docking, rect);
}

CNorvPane* CNorvMainFrame::FindPane(int paneId) const
{
    // Searches by pane id, not by the docking id that is the map's key. When several panes share
    // an id, the one with the lowest docking id is returned.
    for (const auto& [id, pane] : m_panes)
        if (pane->GetPaneId() == paneId)
            return pane.get();
    return nullptr;
}

std::vector<CNorvPane*> CNorvMainFrame::GetPanes() const
{
    std::vector<CNorvPane*> out;
    for (const auto& [id, pane] : m_panes)
        out.push_back(pane.get());
    return out;
}

CNorvPane* CNorvMainFrame::PaneOfDocking(const ui::DockingPane* docking) const
{
    if (!docking)
        return nullptr;
    // A docking pane that is not registered gives null. Notices that arrive while a pane is being
    // made or destroyed therefore find no owner.
    auto it = m_panes.find(static_cast<UINT>(docking->GetID()));
    return it == m_panes.end() ? nullptr : it->second.get();
}

CNorvPane* CNorvMainFrame::GetActivePane()
{
    // The remembered pane is used while there is one. The docking manager is asked only after it
    // was cleared, and its answer is remembered in turn.
    if (m_activePane)
        return m_activePane;
    if (ui::DockingPaneManager* manager = GetDockingPaneManager())
        if (CNorvPane* pane = PaneOfDocking(manager->GetActivePane()))
            m_activePane = pane;
    return m_activePane;
}

void CNorvMainFrame::RemovePane(CNorvPane* pane)
{
    if (!pane || !pane->GetDockingPane())
        return;
    const UINT id = static_cast<UINT>(pane->GetDockingPane()->GetID());
    auto it = m_panes.find(id);
    // Compares the pointer as well, so that a pane whose id now belongs to another one does not
    // remove that other pane.
    if (it == m_panes.end() || it->second.get() != pane)
        return;
    // The pane is taken out of the map before its docking pane is destroyed: a notice sent during
    // the destruction then finds nothing and cannot remove it a second time. The object itself
    // lives until the end, as it is still asked for its docking pane.
    std::unique_ptr<CNorvPane> owned = std::move(it->second);
    m_panes.erase(it);
    if (m_activePane == pane)
        m_activePane = nullptr;
    if (m_contextPane == pane)
        m_contextPane = nullptr;
    if (ui::DockingPaneManager* manager = GetDockingPaneManager())
        manager->DestroyPane(pane->GetDockingPane());
    owned.reset();
}

void CNorvMainFrame::DestroyAllPanes()
{
    // The borrowed pointers go first, so nothing the panes do while being freed can reach a dead
    // pane through them.
    m_activePane = nullptr;
    m_contextPane = nullptr;
    m_panes.clear();
    if (ui::DockingPaneManager* manager = GetDockingPaneManager())
        manager->DestroyAll();
    // Numbering starts again at 101, so a default layout built afresh gives its panes the same
    // docking ids each time, and with them the same section names.
    m_dockingCounter = 0;
}

void CNorvMainFrame::ResetLayout()
{
    QMainWindow* window = GetMainWindow();
    // The rebuild holds the window up for a while: what covered it until now (the menu or list
    // the command was chosen from, a dialog) leaves the screen first, and the window is drawn
    // once as it stands where those were, so no picture of them stays on it meanwhile.
    if (window && window->isVisible())
        window->repaint();
    // While the panes are made and put together one by one, the half-built arrangement (each
    // pane that is to be a tab still on a side of its own) asks for more room than the window
    // has, and the window would grow past its screen to give it: the window keeps its size until
    // the layout stands, then takes the least size of the layout built.
    QLayout* layout = window ? window->layout() : nullptr;
    // The previous constraint is remembered and put back after the rebuild instead of assuming the
    // default one.
    const QLayout::SizeConstraint constraint = layout ? layout->sizeConstraint() : QLayout::SetDefaultConstraint;
    if (layout)
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    DestroyAllPanes();
    CreateDefaultLayout();
    if (layout) {
        // Restoring the constraint alone would leave the old size hints in use; invalidating and
        // activating makes the layout compute them from the new panes.
        layout->setSizeConstraint(constraint);
        layout->invalidate();
        layout->activate();
    }
    // The default layout is made for the screen the window is on: a window that grew while
    // its panes were put together comes back inside the screen once they stand.
    if (ui::DockingPaneManager* manager = GetDockingPaneManager()) {
        manager->AfterLayoutSettles([manager] { manager->KeepFrameOnScreen(); });
        // A shown window keeps its size: the panes get their shares of it before it paints
        // again, so the user goes from the old arrangement straight to the new one.
        manager->SettleNow();
    }
    Repaint();
}

void CNorvMainFrame::Repaint()
{
    if (QMainWindow* w = GetMainWindow())
        w->update();
}

void CNorvMainFrame::NotifyPanes(int code, CNorvPane* sender, LPARAM param)
{
    // A pane may remove itself or others while it is told: walk a copy and look each up again.
    for (CNorvPane* pane : GetPanes()) {
        // The sender already knows what it did. With a null sender no pane is skipped.
        if (pane == sender)
            continue;
        bool alive = false;
        // Only addresses are compared here: the pointer from the copied list may belong to a freed
        // pane and must not be followed until it is found in the map.
        for (const auto& [id, p] : m_panes)
            alive = alive || p.get() == pane;
        if (alive)
            pane->OnPaneAction(sender, code, param);
    }
}

void CNorvMainFrame::AttachPaneWindow(CNorvPane* pane, ui::DockingPane* docking)
{
    QMainWindow* frame = GetMainWindow();
    if (!pane || !docking || !frame)
        return;
    pane->SetDockingPane(docking);
    // A pane gets its content in one of three ways: a view inside a frame, a client below a
    // toolbar of its own, or a bare client widget. When none can be made the docking pane stays
    // without a child, and the next Showing notice tries again.
    if (pane->HasViewClass()) {
        QWidget* view = pane->CreateViewFrame(frame);
        if (view) {
            pane->AttachView(pane->GetClientWnd());
            docking->Attach(pane->GetFrameWidget());
            // Sent only after the view is attached and docked, so its first update runs with its
            // window in place. A view without a window handle is passed over.
            if (ui::CWnd* wnd = pane->GetClientWnd(); wnd && wnd->GetSafeHwnd())
                wnd->SendMessage(WM_INITIALUPDATE);
        }
    } else if (pane->GetToolbarResourceId() != 0) {
        if (pane->CreateToolbarFrame(frame)) {
            QWidget* client = pane->CreateClient(pane->GetFrameWidget());
            // The client becomes the central widget of the toolbar frame, and it is the frame that
            // is docked, so toolbar and content move together.
            if (client)
                pane->GetFrameWidget()->setCentralWidget(client);
            docking->Attach(pane->GetFrameWidget());
        }
    } else if (QWidget* client = pane->CreateClient(frame)) {
        docking->Attach(client);
    }
    pane->UpdateMenuButtonOption();
    SetActivePane(pane);
}

bool CNorvMainFrame::OnDockingNotify(const ui::DockingNotification& n)
{
    CNorvPane* pane = PaneOfDocking(n.pane);
    switch (n.code) {
    case ui::DockingNotify::Showing:
        if (!pane)
            return false;
        // A child means the pane was shown before and is merely told so; without one its window is
        // built now.
        if (n.pane->GetChild())
            pane->OnPaneAction(pane, kPaneActionShownAgain, reinterpret_cast<LPARAM>(pane));
        else
            AttachPaneWindow(pane, n.pane);
        return true;
    case ui::DockingNotify::ContextMenu: {
        // Remembers the pane under the menu, since the commands chosen from it arrive later and
        // carry only their id. A click outside any known pane clears it, which disables those
        // commands.
        m_contextPane = pane;
        if (!pane)
            return false;
        QMenu* menu = CreatePaneContextMenu();
        // popup() returns at once, so the menu cannot be deleted here and has to free itself when
        // it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(n.where ? *n.where : QPoint());
        return true;
    }
    case ui::DockingNotify::Action:
        if (!pane)
            return false;
        if (n.action == ui::DockingAction::Activated) {
            // Skipping the pane that is already active keeps a repeated activation notice from
            // running SetActivePane again.
            if (m_activePane != pane)
                SetActivePane(pane);
        } else if (n.action == ui::DockingAction::Closed) {
            // Closing deletes the pane object, so the pointer is not used after this call.
            RemovePane(pane);
        }
        return true;
    case ui::DockingNotify::MenuButton:
        if (!pane)
            return false;
        if (m_menuButtonTogglesToolbar)
            pane->ToggleToolbar();
        return true;
    }
    return false;
}

QMenu* CNorvMainFrame::CreatePaneContextMenu()
{
    QMenu* menu = CreateContextMenu();
    AddCommand(menu, ID_PANE_TOGGLE_TOOLBAR, "Toggle Toolbar");
    AddCommand(menu, ID_HIDE_WINDOW_TITLE_BARS, "Hide Window Title Bars ");
    AddCommand(menu, ID_PANE_FLOAT_AND_CENTER, "Float and Center");
    QMenu* dock = AddMenu("Dock To", menu);
    AddCommand(dock, ID_PANE_DOCK_TOP, "Top");
    AddCommand(dock, ID_PANE_DOCK_BOTTOM, "Bottom");
    AddCommand(dock, ID_PANE_DOCK_LEFT, "Left");
    AddCommand(dock, ID_PANE_DOCK_RIGHT, "Right");
    // Brings the entries' enabled and checked states up to date for the pane just stored in
    // m_contextPane before the menu is shown.
    UpdateCommandUI();
    return menu;
}

LRESULT CNorvMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NORV_NOTIFY_PANES) {
        // The message carries its values crosswise: lParam holds the action code and wParam the
        // parameter for the panes.
        NotifyPanes(static_cast<int>(lParam), nullptr, static_cast<LPARAM>(wParam));
        return 0;
    }
    return CFrameWnd::OnMessage(msg, wParam, lParam);
}

// ---- commands ----

bool CNorvMainFrame::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    // The same handler performs a command and reports its state, depending on the code. Several
    // cases return false for Update because they set nothing on cmdUI.
    const bool run = code == ui::CmdCode::Execute;
    const bool update = code == ui::CmdCode::Update && cmdUI;
    ui::DockingPaneManager* manager = GetDockingPaneManager();
    switch (id) {
    case ID_NORV_CUSTOMIZE:
    case ID_NORV_CUSTOMIZE_FRAME:
        if (run)
            ShowCustomizeDialog();
        return code != ui::CmdCode::Update;
    case ID_TOOLS_PLACEHOLDER:
        // The placeholder is a button of its own only in the customise mode; otherwise it
        // stands (disabled) for an empty tools list, or hides behind the tools.
        if (update) {
            const bool customizing = m_toolsMenu && m_toolsMenu->IsCustomizeMode();
            cmdUI->Enable(customizing);
            cmdUI->Show(customizing || GetToolsList().empty());
            if (!customizing)
                cmdUI->SetDisabledReason(m_noToolsReason);
        }
        return code == ui::CmdCode::Update;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        if (run) {
            CNorvPane* pane = GetActivePane();
            // Only a pane with a view can print. Direct printing reaches the view as the ordinary
            // print command, while preview keeps its own id.
            if (pane && pane->HasViewClass() && pane->GetClientWnd())
                pane->GetClientWnd()->SendMessage(WM_COMMAND, id == ID_FILE_PRINT_PREVIEW ? ID_FILE_PRINT_PREVIEW : ID_FILE_PRINT);
        }
        return code != ui::CmdCode::Update;
    case ID_LAYOUT_RESET:
        if (run)
            ResetLayout();
        return code != ui::CmdCode::Update;
    case ID_LAYOUT_APPLY_1:
    case ID_LAYOUT_APPLY_2:
        if (run) {
            // The command ids stand for layout files 0 and 1, the same indexes as for saving
            // below.
            const int index = id == ID_LAYOUT_APPLY_1 ? 0 : 1;
            ApplyLayoutCommand(GetLayoutFile(index));
        }
        return code != ui::CmdCode::Update;
    case ID_LAYOUT_LOAD_FROM_FILE:
        if (run) {
            ui::FileRequest request;
            request.open = true;
            request.defaultExt = "xml";
            request.filter = kLayoutFilter;
            request.flags = OFN_HIDEREADONLY;
            if (auto chosen = ui::CurrentPrompts().FileDialog(request))
                ApplyLayoutCommand(*chosen);
        }
        return code != ui::CmdCode::Update;
    case ID_LAYOUT_SAVE_TO_FILE:
        if (run) {
            ui::FileRequest request;
            request.open = false;
            request.defaultExt = "xml";
            request.filter = kLayoutFilter;
            request.flags = OFN_HIDEREADONLY;
            if (auto chosen = ui::CurrentPrompts().FileDialog(request))
                SaveLayoutToFile(*chosen);
        }
        return code != ui::CmdCode::Update;
    case ID_LAYOUT_SAVE_AS_1:
    case ID_LAYOUT_SAVE_AS_2:
        if (run)
            SaveLayoutToFile(GetLayoutFile(id == ID_LAYOUT_SAVE_AS_1 ? 0 : 1));
        return code != ui::CmdCode::Update;
    case ID_THEME_NORVEK_BLUE:
    case ID_THEME_NORVEK_BLUE_VISTA:
    case ID_THEME_ICY_GRAY: {
        // The ids are turned into theme numbers so that the check mark can be compared with
        // m_currentTheme.
        const int theme = id == ID_THEME_NORVEK_BLUE ? kThemeNorvekBlue
                          : id == ID_THEME_NORVEK_BLUE_VISTA ? kThemeNorvekBlueVista
                                                             : kThemeIcyGray;
        if (run)
            ApplyTheme(theme);
        if (update)
            cmdUI->SetCheck(m_currentTheme == theme ? 1 : 0);
        return true;
    }
    case ID_TEXT_BELOW_TOOLBAR_ICONS:
        if (run)
            SetTextBelowToolbarIcons(!m_textBelowIcons);
        if (update)
            cmdUI->SetCheck(m_textBelowIcons ? 1 : 0);
        return true;
    case ID_HIDE_WINDOW_TITLE_BARS:
        if (run && manager)
            manager->ShowCaptions(!manager->CaptionsShown());
        // The check mark means "hidden", the opposite of CaptionsShown(). Without a manager it
        // stays off.
        if (update)
            cmdUI->SetCheck(manager && !manager->CaptionsShown() ? 1 : 0);
        return true;
    case ID_PANE_TOGGLE_TOOLBAR: {
        CNorvPane* pane = m_contextPane;
        // Pane commands work on the pane whose context menu was opened, which need not be the
        // active one. A pane without a toolbar resource leaves the entry disabled and unchecked.
        const bool has = pane && pane->GetToolbarResourceId() != 0;
        if (run && pane)
            pane->ToggleToolbar();
        if (update) {
            cmdUI->Enable(has ? TRUE : FALSE);
            cmdUI->SetCheck(has && pane->IsToolbarVisible() ? 1 : 0);
        }
        return true;
    }
    case ID_PANE_FLOAT_AND_CENTER:
    case ID_PANE_DOCK_TOP:
    case ID_PANE_DOCK_BOTTOM:
    case ID_PANE_DOCK_LEFT:
    case ID_PANE_DOCK_RIGHT: {
        CNorvPane* pane = m_contextPane;
        if (update)
            cmdUI->Enable(pane ? TRUE : FALSE);
        if (run && pane && pane->GetDockingPane() && manager) {
            ui::DockingPane* docking = pane->GetDockingPane();
            if (id == ID_PANE_FLOAT_AND_CENTER) {
                manager->FloatPane(docking, CenteredFloatRect(pane));
            } else {
                // The numbers are those SideOfDirection expects: top 2, bottom 3, left 0, right 1.
                const int direction = id == ID_PANE_DOCK_TOP ? 2 : id == ID_PANE_DOCK_BOTTOM ? 3 : id == ID_PANE_DOCK_LEFT ? 0 : 1;
                manager->DockPane(docking, SideOfDirection(direction));
                manager->ShowPane(docking);
            }
        }
        return true;
    }
    default:
        return CFrameWnd::OnCmdMsg(id, code, cmdUI);
    }
}

bool CNorvMainFrame::ApplyLayoutCommand(const std::filesystem::path& path)
{
    // Tested before anything is torn down, so choosing a missing file leaves the present
    // arrangement untouched.
    if (!IsExistingFile(path.string())) {
        ui::CurrentPrompts().MessageBox("Saved layout does not exist!", MB_OK);
        return false;
    }
    DestroyAllPanes();
    const bool ok = ApplyLayoutFile(path);
    // By now the default layout is already in place through FallBack, so the user is told about
    // the failure but still has working panes.
    if (!ok)
        ui::CurrentPrompts().MessageBox("Unable to load the requested layout!", MB_OK);
    Repaint();
    return ok;
}

void CNorvMainFrame::ApplyTheme(int themeNumber)
{
    // Set before the panes are notified, because a pane that asks GetAppOption while handling the
    // notice must get the new number.
    m_currentTheme = themeNumber;
    ui::ApplyFrameTheme(GetMainWindow(), FrameThemeOf(themeNumber));
    Repaint();
    NotifyPanes(kPaneActionThemeChanged, nullptr, 0);
}

void CNorvMainFrame::SetTextBelowToolbarIcons(bool on)
{
    m_textBelowIcons = on;
    // Only toolbars directly below the main window are changed; those inside the panes' own frames
    // keep their style.
    if (QMainWindow* w = GetMainWindow())
        for (QToolBar* bar : w->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

// ---- layouts ----

std::string CNorvMainFrame::MakeSectionName(const std::string& text)
{
    static const std::string kReplaced = " -*/!,.?=()[]{}:;";
    std::string out = text;
    for (char& c : out)
        if (kReplaced.find(c) != std::string::npos)
            c = '_';
    // An XML element name may not begin with a digit, so "3D View (1)" becomes "N3D_View__1_".
    if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0])))
        out.insert(out.begin(), 'N');
    return out;
}

std::string CNorvMainFrame::PaneSectionName(const CNorvPane* pane) const
{
    const int dockingId = pane->GetDockingPane() ? pane->GetDockingPane()->GetID() : -1;
    char numbers[32];
    // The docking id keeps two panes with the same title and pane id apart. "Layer List" with pane
    // id 5 and docking id 103 gives "Layer_List_5_103", and loading finds that section only if the
    // pane has the same ids again.
    std::snprintf(numbers, sizeof(numbers), "_%d_%d", pane->GetPaneId(), dockingId);
    return MakeSectionName(pane->GetTitle() + numbers);
}

bool CNorvMainFrame::LayoutFileExists(int index) const
{
    return IsExistingFile(GetLayoutFile(index));
}

bool CNorvMainFrame::ApplySavedLayout(int index)
{
    return ApplyLayoutFile(GetLayoutFile(index));
}

bool CNorvMainFrame::SaveLayoutToFile(const std::filesystem::path& path)
{
    return SaveLayoutFile(path);
}

void CNorvMainFrame::SaveLayout(pugi::xml_document& doc)
{
    SaveLayoutDocument(doc);
}

bool CNorvMainFrame::LoadLayout(const pugi::xml_document& doc)
{
    DestroyAllPanes();
    std::string error;
    if (!LoadLayoutDocument(doc, &error)) {
        // There must be a reason even when the loader gives none, as FallBack receives this text.
        m_layoutFailure = error.empty() ? "the layout cannot be applied" : error;
        return false;
    }
    return true;
}

void CNorvMainFrame::FallBack(const std::string& why, bool obsolete)
{
    // The text passed in may be m_layoutFailure itself, so the member must not be cleared before
    // this assignment.
    m_layoutFailure = why;
    m_obsoleteLayout = obsolete;
    // Panes recreated by a load that failed belong to a discarded layout.
    DestroyAllPanes();
    // Built on an empty frame, so the default panes cannot collide with ids left by the failed
    // load.
    CreateDefaultLayout();
    AddDefaultTools();
}

bool CNorvMainFrame::LoadLayoutXml(const std::filesystem::path& path)
{
    m_obsoleteLayout = false;
    // Both results of an earlier load are reset first, so after a success neither can still
    // describe an old failure.
    m_layoutFailure.clear();
    if (!IsExistingFile(path.string())) {
        FallBack("no layout file", false);
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    // A file that could not be opened or read says nothing about its content, so it is not marked
    // obsolete. The failures further down concern a file that was read, and they are.
    if (parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error) {
        FallBack("the layout file cannot be read", false);
        return false;
    }
    if (!parsed) {
        // A file that is there but is no XML document was read and cannot be applied.
        FallBack(std::string("not an XML document (") + parsed.description() + ")", true);
        return false;
    }
    if (!LoadLayout(doc)) {
        FallBack(m_layoutFailure, true);
        return false;
    }
    return true;
}

bool CNorvMainFrame::ApplyLayoutFile(const std::filesystem::path& path)
{
    const bool ok = LoadLayoutXml(path);
    // Runs after a failed load as well, so the fallback layout also gets its window shown, its
    // theme and its title bars.
    RestoreWindowPlacement(m_placement.showCmd);
    return ok;
}

void CNorvMainFrame::ReadWindowPlacement(const std::filesystem::path& path)
{
    pugi::xml_document doc;
    // An unreadable file leaves m_placement as it was. Only the placement is taken from a readable
    // one; panes and options are not touched.
    if (!doc.load_file(path.c_str()))
        return;
    pugi::xml_node section = doc.child(kLayoutRoot).child(kPlacementSection);
    CNorvPropExchange px(section, true);
    ExchangePlacement(px);
}

void CNorvMainFrame::ExchangePlacement(CNorvPropExchange& px)
{
    px.ExchangeInt("NorvWindowPos_flags", m_placement.flags, 0);
    px.ExchangeInt("NorvWindowPos_showCmd", m_placement.showCmd, SW_SHOWNORMAL);
    px.ExchangeInt("NorvWindowPos_ptMinPosition_x", m_placement.minX, 0);
    px.ExchangeInt("NorvWindowPos_ptMinPosition_y", m_placement.minY, 0);
    px.ExchangeInt("NorvWindowPos_ptMaxPosition_x", m_placement.maxX, 0);
    px.ExchangeInt("NorvWindowPos_ptMaxPosition_y", m_placement.maxY, 0);
    px.ExchangeInt("NorvWindowPos_rcNormalPosition_x", m_placement.left, 0);
    px.ExchangeInt("NorvWindowPos_rcNormalPosition_y", m_placement.top, 0);
    px.ExchangeInt("NorvWindowPos_rcNormalPosition_x2", m_placement.right, 0);
    px.ExchangeInt("NorvWindowPos_rcNormalPosition_y2", m_placement.bottom, 0);
}

void CNorvMainFrame::PlacementFromWindow()
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return;
    const bool maximized = w->isMaximized();
    // The size a maximised or minimised window would return to is what gets stored; its present
    // geometry would lose that.
    const QRect normal = (maximized || w->isMinimized()) ? w->normalGeometry() : w->geometry();
    m_placement.flags = 0;
    // A minimised or normal window is stored as normal, so it reopens in its normal state.
    m_placement.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // No minimised or maximised position is kept here; (-1, -1) marks the placement as taken
    // from a window, so it is applied when the layout is restored.
    m_placement.minX = m_placement.minY = -1;
    m_placement.maxX = m_placement.maxY = -1;
    m_placement.left = normal.left();
    m_placement.top = normal.top();
    // Right and bottom are stored as the edge plus the size, because QRect::right() is one less.
    // Left 100 and width 800 store 900, and restoring computes 900 - 100 = 800 again.
    m_placement.right = normal.left() + normal.width();
    m_placement.bottom = normal.top() + normal.height();
}

void CNorvMainFrame::RestoreWindowPlacement(int showCmd)
{
    QMainWindow* w = GetMainWindow();
    int show = showCmd;
    // Both maximum values at zero mean that no placement was stored. The window then keeps its
    // geometry and is shown with the command passed in.
    if (w && (m_placement.maxX != 0 || m_placement.maxY != 0)) {
        const QRect normal(m_placement.left, m_placement.top, m_placement.right - m_placement.left,
                           m_placement.bottom - m_placement.top);
        show = m_placement.showCmd;
        if (normal.width() > 0 && normal.height() > 0) {
            // The geometry is set even if the window will open maximised, so that it has a normal
            // size to return to.
            w->setGeometry(OntoScreen(normal, w));
            // A window as large as its screen's working area (left so on a larger screen) leaves
            // no room for the frame a window manager puts around it, whose title bar would be
            // off the screen: it opens maximised on that area instead.
            if ((show == SW_SHOWNORMAL || show == SW_SHOW || show == SW_RESTORE) && FillsItsScreen(normal, w))
                show = SW_SHOWMAXIMIZED;
        }
    }
    ShowWindow(show);
    // The panes' least sizes may still ask for more than the screen gives while they are put
    // together; once they stand the window comes back inside its screen.
    if (ui::DockingPaneManager* manager = GetDockingPaneManager())
        manager->AfterLayoutSettles([manager] { manager->KeepFrameOnScreen(); });
    // Records what the window really became, since the show command may have been changed to
    // maximised above.
    if (w)
        m_placement.showCmd = w->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // Any unknown number from a layout becomes one of the three themes, so that one of the theme
    // commands always shows a check mark.
    const int theme = m_guiOptions.m_nTheme == kThemeNorvekBlueVista ? kThemeNorvekBlueVista
                      : m_guiOptions.m_nTheme == kThemeNorvekBlue    ? kThemeNorvekBlue
                                                                     : kThemeIcyGray;
    ApplyTheme(theme);
    if (ui::DockingPaneManager* manager = GetDockingPaneManager())
        manager->ShowCaptions(!m_guiOptions.m_bHideTitleBars);
}

ui::DockingPane* CNorvMainFrame::CreatePaneForId(int iconId, int dockingId)
{
    // An id already taken is refused, because registering a second pane under it would delete the
    // first.
    if (m_panes.count(static_cast<UINT>(dockingId)))
        return nullptr;
    // Without an icon id the docking id also serves to tell CreatePane which pane is wanted.
    CNorvPane* pane = CreatePane(iconId != 0 ? iconId : dockingId, dockingId);
    if (!pane)
        return nullptr;
    ui::DockingPane* docking = MakeDockingPane(pane, dockingId, 0, nullptr);
    if (!docking) {
        delete pane;
        return nullptr;
    }
    // Restored ids push the counter up: after a pane with id 107 it is at least 7, so the next
    // pane added by the user gets 108 or more. A lower id leaves it unchanged.
    m_dockingCounter = std::max(m_dockingCounter, dockingId - 100);
    AttachPaneWindow(pane, docking);
    return docking;
}

void CNorvMainFrame::SaveLayoutSections(pugi::xml_node& root)
{
    ui::DockingPaneManager* manager = GetDockingPaneManager();
    // The options are refreshed from the live state before they are written, since commands change
    // the frame's own members and not m_guiOptions.
    m_guiOptions.m_nTheme = m_currentTheme;
    m_guiOptions.m_bTextBelowIcons = m_textBelowIcons ? 1 : 0;
    m_guiOptions.m_bHideTitleBars = manager && !manager->CaptionsShown() ? 1 : 0;
    m_guiOptions.m_strTools = GetToolsText();
    {
        pugi::xml_node section = root.append_child(kGuiSection);
        CNorvPropExchange px(section, false);
        m_guiOptions.Exchange(px);
    }
    SaveExtraState(root);
    for (CNorvPane* pane : GetPanes()) {
        // Panes without options get no section; LoadLayoutSections skips them by the same test.
        if (!pane->GetOptions())
            continue;
        pugi::xml_node section = root.append_child(PaneSectionName(pane).c_str());
        CNorvPropExchange px(section, false);
        pane->ExchangeOptions(px);
    }
    // Without a main window the placement read last is written back unchanged instead of being
    // replaced.
    if (GetMainWindow())
        PlacementFromWindow();
    pugi::xml_node section = root.append_child(kPlacementSection);
    CNorvPropExchange px(section, false);
    ExchangePlacement(px);
}

bool CNorvMainFrame::LoadLayoutSections(const pugi::xml_node& root, std::string* /*error*/)
{
    // Panes the layout found registered already still count for the next docking id.
    for (const auto& [id, pane] : m_panes)
        m_dockingCounter = std::max(m_dockingCounter, static_cast<int>(id) - 100);
    {
        CNorvPropExchange px(root.child(kGuiSection), true);
        m_guiOptions.Exchange(px);
        // Of the options just read, only the toolbar text is applied at once.
        SetTextBelowToolbarIcons(m_guiOptions.m_bTextBelowIcons != 0);
    }
    {
        CNorvPropExchange px(root.child(kPlacementSection), true);
        ExchangePlacement(px);
    }
    // The tools list is rebuilt from the tools text; an empty one gets the default tools.
    SetToolsFromText(m_guiOptions.m_strTools);
    if (GetToolsList().empty())
        AddDefaultTools();
    LoadExtraState(root);
    for (CNorvPane* pane : GetPanes()) {
        if (!pane->GetOptions())
            continue;
        // A pane whose section is missing gets an empty node here, so a layout that lacks it does
        // not make the load fail.
        CNorvPropExchange px(root.child(PaneSectionName(pane).c_str()), true);
        pane->ExchangeOptions(px);
    }
    return true;
}

// ---- tools ----

QMenu* CNorvMainFrame::AddToolsMenu(QMenu* parent, const char* customizeAt)
{
    QMenu* menu = AddMenu("Tools", parent);
    if (!menu)
        return nullptr;
    menu->setObjectName(QString::number(ID_TOOLS_MENU));
    AddToolsEntries(menu, customizeAt);
    return menu;
}

void CNorvMainFrame::AddToolsEntries(QMenu* menu, const char* customizeAt)
{
    if (!menu)
        return;
    // The placeholder is created in every case, because CCustomToolsMenu needs its action to know
    // where the tools belong.
    QAction* placeholder = AddCommand(menu, ID_TOOLS_PLACEHOLDER, "Tools...");
    if (customizeAt) {
        // With the customise command living elsewhere, no entry is added here; the disabled
        // placeholder explains where tools can be added instead.
        m_noToolsReason = std::string("no tools yet: add one on the Run Menu page of ") + customizeAt;
    } else {
        AddSeparator(menu);
        AddCommand(menu, ID_TOOLS_CUSTOMIZE, "Customize...");
    }
    m_toolsMenu = std::make_unique<CCustomToolsMenu>(this, menu, placeholder);
}

void CNorvMainFrame::OnExecuteTool(const CToolRec* tool)
{
    if (!tool)
        return;
    // Expanded before either way of starting, so the program and the failure message both get the
    // final arguments.
    const std::string arguments = ExpandToolArguments(tool->m_strArguments, GetActiveDocumentPath());
    const ToolStarter& starter = GetToolStarter();
    const std::string& command = tool->m_strCommand;
    bool started = false;
    // A full path that does not exist goes to the search below, which refuses names with a folder
    // part, and so ends in the message.
    if (!command.empty() && command[0] == '/' && IsExistingFile(command)) {
        // A program the user chose by its full path is started as it stands; the program
        // search takes plain names only.
        std::string commandLine = "\"" + command + "\"";
        if (!arguments.empty())
            commandLine += " \"" + arguments + "\"";
        started = starter ? starter(command, commandLine) : RunProgramCommandLine(command, commandLine);
    } else {
        // Constructed for each start, so folders and registry values changed since the last one
        // are noticed.
        NorvAppPaths paths;
        if (starter)
            paths.SetStarter(starter);
        started = paths.RunProgram(command, arguments);
    }
    if (started)
        return;
    ui::AfxMessageBox("Unable to run tool\nTitle : " + tool->m_strTitle + "\nCommand : " + tool->m_strCommand +
                          "\nArguments : " + arguments + "\nDirectory : " + tool->m_strInitialDirectory,
                      MB_OK);
}

void CNorvMainFrame::ShowCustomizeDialog()
{
    QMainWindow* window = GetMainWindow();
    if (!window)
        return;
    QDialog dialog(window);
    dialog.setObjectName("Customize");
    dialog.setWindowTitle("Customize");
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    layout->addWidget(tabs);
    CCustomizeToolsPage* toolsPage = nullptr;
    // The pointer stays null when the page is not wanted, and the final step relies on that.
    if (m_showToolsPage) {
        toolsPage = new CCustomizeToolsPage(tabs);
        toolsPage->MarkStoreOnClose();
        toolsPage->OnInitPage();
        tabs->addTab(toolsPage, toolsPage->windowTitle());
    }
    auto* optionsPage = new CCustomizeToolbarsOptionsPage(this, tabs);
    optionsPage->OnInitPage();
    tabs->addTab(optionsPage, optionsPage->windowTitle());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The mode is on only while the dialog runs. It has to be switched off again on every way out,
    // or the placeholder would remain a button of its own.
    if (m_toolsMenu)
        m_toolsMenu->SetCustomizeMode(true);
    // Blocks until the dialog is closed. The pages are children of the dialog, which lives until
    // this method returns, so the tools page can still be used afterwards.
    RunModalDialog(dialog);
    if (m_toolsMenu)
        m_toolsMenu->SetCustomizeMode(false);
    // The sheet has only a close button: the tools page stores its list however it closes.
    if (toolsPage)
        toolsPage->OnClosePage();
}
