// CMainFrame: command 32897 "&Shrink", which toggles between the normal window and a reduced one
// in a corner of the screen. Each size keeps its own docking layout in its file
// ("<B>_Restored_gui.xml", "<B>_Shrinked_gui.xml"), saved when the window leaves that size and
// loaded when it comes back. UI thread only.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"

#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <filesystem>

#include "norvui/customizepages.h"
#include "platform/ui/commandicons.h"
#include "platform/ui/statusbar.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "platform/ui/docking.h"
#include "vantor3/mainframe/mainfrm_panereg.h"

using namespace recside;

namespace {

constexpr int kShrunkWidth = 445, kShrunkHeight = 460;
constexpr int kMessagesPane = 46063, kEventStatPane = 913, kGlobalConfigPane = 914, kGlobalCombPane = 915;

// The command bars' icons at their large (24 x 24) or small (16 x 16) size, as the command-bar
// options give them; the panes' own toolbars keep their icons.
void SetToolbarIconSize(QMainWindow* window, bool large)
{
    if (!window)
        return;
    const int size = large ? ui::kToolbarIconSize : ui::kSmallIconSize;
    for (QToolBar* bar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setIconSize(QSize(size, size));
}

// The window grows to the minimum of the layout that comes back; it stays on its screen,
// moving left and up where it would run over the right or bottom edge.
void KeepOnScreen(QMainWindow* w)
{
    if (!w || w->isMaximized() || w->isFullScreen())
        return;
    if (QLayout* layout = w->layout())
        layout->activate();
    QScreen* screen = w->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = w->frameGeometry();
    const int dx = std::min(0, area.right() - frame.right());
    const int dy = std::min(0, area.bottom() - frame.bottom());
    if (dx != 0 || dy != 0)
        w->move(std::max(area.left(), w->x() + dx), std::max(area.top(), w->y() + dy));
}

// The window is named by the application's display name, as its title bar names it.
void LogShrink(const char* code, const char* what)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    const CVantorApp* app = GetVantorApp();
    const std::string name = app ? app->GetMessageTitle() : std::string(CVantorApp::kAppName);
    log.LogCode(code, "%s window size %s", name.c_str(), what);
}

} // namespace

bool CMainFrame::OnShrinkCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (id != ID_SHRINK)
        return false;
    if (code == ui::CmdCode::Execute)
        OnShrink();
    else if (code == ui::CmdCode::Update && cmdUI)
        cmdUI->SetCheck(m_video->app.shrunk ? 1 : 0);
    return true;
}

bool CMainFrame::IsShrunk() const { return m_video->app.shrunk; }

void CMainFrame::ShowShrinkPanes(bool shown)
{
    ui::CStatusBar* bar = GetStatusBar();
    if (!bar)
        return;
    for (UINT id : {StatusPaneId::Maker, StatusPaneId::FrameSize, StatusPaneId::Fdm})
        if (bar->HasPane(id))
            bar->ShowPane(id, shown);
    bar->GetBar()->update();
    LayoutStatusBarPanes(false);
}

void CMainFrame::OnShrink()
{
    MainFrameAppValues& a = m_video->app;
    CCommandBarOptions& options = GetCommandBarOptions();
    if (!a.shrunk) {
        SaveLayoutFile(m_layout.restoredLayoutFile);
        if (QMainWindow* w = GetMainWindow()) {
            m_layout.restoredMaximized = w->isMaximized();
            m_layout.restoredGeometry = m_layout.restoredMaximized ? w->normalGeometry() : w->geometry();
        }
        // The tab rows of the reduced window aim at its width.
        if (ui::DockingPaneManager* docking = GetDockingPaneManager())
            docking->SetTabRowRoom(kShrunkWidth);
        if (std::filesystem::exists(m_layout.shrinkedLayoutFile)) {
            DestroyAllPanes();
            LoadLayoutFile(m_layout.shrinkedLayoutFile);
        } else {
            ShrinkToCorner();
        }
        LogShrink("C165", "reduced by Shrink button");
        a.shrunk = true;
        ShowShrinkPanes(false);
        if (ui::CStatusBar* bar = GetStatusBar())
            bar->SetPaneText(StatusPaneId::StatusText, "");
        a.largeIcons = options.largeIcons != 0;
        options.largeIcons = 0;
        SetToolbarIconSize(GetMainWindow(), false);
        SaveLayoutFile(m_layout.shrinkedLayoutFile);
        return;
    }
    SaveLayoutFile(m_layout.shrinkedLayoutFile);
    if (ui::DockingPaneManager* docking = GetDockingPaneManager())
        docking->SetTabRowRoom(0);
    // The restored layout is put together while the window is hidden, at its place and size
    // from before Shrink: the docking manager sets the panes' splits as they were saved when
    // the window shows at the size they were saved at. Loaded into the shown reduced window,
    // the splits did not apply (another size) and the panes, placed by their groups alone,
    // grew the window and stood as strips.
    QMainWindow* w = GetMainWindow();
    const bool rebuild = w && m_layout.restoredGeometry.isValid();
    if (rebuild) {
        w->hide();
        w->setGeometry(m_layout.restoredGeometry);
    }
    if (std::filesystem::exists(m_layout.restoredLayoutFile)) {
        DestroyAllPanes();
        LoadLayoutFile(m_layout.restoredLayoutFile);
    } else {
        CreateDefaultLayout();
    }
    if (rebuild) {
        // The panes added one by one may have grown the hidden window; with the splits in
        // place it takes its size again.
        if (QLayout* layout = w->layout())
            layout->activate();
        w->setGeometry(m_layout.restoredGeometry);
        if (m_layout.restoredMaximized)
            w->showMaximized();
        else
            w->show();
        // While it is shown the window takes its minimum from the rebuilt layout before its tab
        // rows are fitted, and could grow past its screen by a few hundred pixels (a maximised
        // one too, where no window manager holds it): once the layout has settled it takes its
        // size from before Shrink again (a maximised one its screen's room), when its panes fit.
        if (ui::DockingPaneManager* docking = GetDockingPaneManager()) {
            QPointer<QMainWindow> window = w;
            const QRect restored = m_layout.restoredGeometry;
            const bool maximized = m_layout.restoredMaximized;
            docking->AfterLayoutSettles([this, window, restored, maximized] {
                if (!window || m_video->app.shrunk || !window->isVisible())
                    return;
                QScreen* screen = window->screen();
                const QRect target = maximized && screen ? screen->availableGeometry() : restored;
                // A maximised window that a window manager holds within its screen (its frame
                // there, its client area smaller) is left as it is: a new geometry would
                // un-maximise it.
                if (maximized ? (!screen || target.contains(window->frameGeometry()))
                              : window->size() == target.size())
                    return;
                if (QLayout* layout = window->layout())
                    layout->activate();
                const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
                if (least.width() <= target.width() && least.height() <= target.height()) {
                    window->setGeometry(target);
                    if (maximized)
                        window->setWindowState(window->windowState() | Qt::WindowMaximized);
                    KeepOnScreen(window);
                }
            });
        }
    }
    options.largeIcons = a.largeIcons ? 1 : 0;
    SetToolbarIconSize(GetMainWindow(), a.largeIcons);
    KeepOnScreen(GetMainWindow());
    a.shrunk = false;
    ShowShrinkPanes(true);
    if (ui::CStatusBar* bar = GetStatusBar()) {
        const CVantorEdition& ed = Edition();
        if (ed.HasEditionFlagIOnly() || ed.IsPhotometrySystem()) {
            const QVX_ExperimentList& list = MainExperimentList();
            const QVX_Experiment* e = list.GetCurrentExperiment();
            const int overlay = list.GetCurrentOverlayIndex();
            if (e && overlay >= 0 && overlay < static_cast<int>(e->m_overlays.size()))
                bar->SetPaneText(StatusPaneId::StatusText,
                                 "Current Overlay: " + e->m_overlays[static_cast<std::size_t>(overlay)].GetName());
        } else {
            bar->SetPaneText(StatusPaneId::StatusText, GetCurrentSettingsFile());
        }
    }
    LogShrink("C166", "restored by Expand button");
}

void CMainFrame::ShrinkToCorner()
{
    std::vector<int> panes{kGlobalConfigPane, kEventStatPane, kGlobalCombPane, kMessagesPane};
    for (SourcePaneKind kind : {SourcePaneKind::Scene, SourcePaneKind::Events, SourcePaneKind::Sequences,
                                SourcePaneKind::Source, SourcePaneKind::Tracking})
        for (int i = 0; i < kMaxVideoSources; ++i)
            panes.push_back(SourcePaneId(kind, i));
    ui::DockingPaneManager* docking = GetDockingPaneManager();
    for (int id : panes)
        if (CNorvPane* pane = FindPane(id); pane && docking && pane->GetDockingPane())
            docking->ClosePane(pane->GetDockingPane());
    if (QMainWindow* w = GetMainWindow()) {
        // The menu and toolbars may need more room than the box: the window keeps its
        // bottom-right corner whatever size it takes.
        const QRect r = w->geometry();
        // The window's minimum follows the panes still shown (their tab rows among them) once
        // its layout is redone: that is done first.
        if (QLayout* layout = w->layout())
            layout->activate();
        w->resize(kShrunkWidth, kShrunkHeight);
        const QSize got = w->size();
        w->move(w->pos() + QPoint(r.right() - (r.left() + got.width() - 1), r.bottom() - (r.top() + got.height() - 1)));
        w->update();
    }
}
