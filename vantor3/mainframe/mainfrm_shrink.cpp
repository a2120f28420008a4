// CMainFrame: command 32897 "&Shrink", which toggles between the normal window and a reduced one
// in a corner of the screen. Each size keeps its own docking layout in its file
// ("<B>_Restored_gui.xml", "<B>_Shrinked_gui.xml"), saved when the window leaves that size and
// loaded when it comes back. UI thread only.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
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
#include "vantor3/panes/videoview.h"

using namespace recside;

namespace {

constexpr int kShrunkWidth = 445, kShrunkHeight = 460;
// The settling times Expand waits for the window to come back at its size (a window manager's
// maximise) before the panes are left as the layout file placed them.
constexpr int kArrangementWaits = 16;
// The settlings a window is looked at after its splits were given back.
constexpr int kLooksAfterArrangement = 4;
// The most panes the reduced window closes as strips.
constexpr int kReducedStripRounds = 24;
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

// True when a window manager holds the window: it puts a frame (title bar, borders) around it.
// Without one the window's frame is its client area.
bool Managed(const QMainWindow* w) { return w->frameGeometry().size() != w->size(); }

// Panes in front that the reduced window leaves less than this of their content, in either
// direction, show a caption and a toolbar at most.
constexpr int kLeastPaneContent = 64;

// The frame's bottom-right corner of the reduced window: where the frame's bottom-right corner
// is now, inside the screen's room.
QPoint ReducedCorner(const QMainWindow* w)
{
    QPoint corner = w->frameGeometry().bottomRight();
    if (QScreen* screen = w->screen()) {
        const QRect area = screen->availableGeometry();
        corner.setX(std::clamp(corner.x(), area.left(), area.right()));
        corner.setY(std::clamp(corner.y(), area.top(), area.bottom()));
    }
    return corner;
}

// The client rectangle (as setGeometry takes it) of a window of client size `size` whose frame's
// bottom-right corner is `corner`, with the frame's margins the window has now.
QRect AtCorner(const QMainWindow* w, QSize size, QPoint corner)
{
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    const int right = outer.right() - inner.right(), bottom = outer.bottom() - inner.bottom();
    return QRect(QPoint(corner.x() - right - size.width() + 1, corner.y() - bottom - size.height() + 1), size);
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
    else if (code == ui::CmdCode::Update && cmdUI) {
        // The reduced window's entry says what its next press does.
        cmdUI->SetCheck(m_video->app.shrunk ? 1 : 0);
        cmdUI->SetText(m_video->app.shrunk ? "&Expand" : "&Shrink");
    }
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
    // The panes are made again with the same sources: the views keep their pictures.
    KeepDisplayWhile([this] { ShrinkOrExpand(); });
}

void CMainFrame::ShrinkOrExpand()
{
    MainFrameAppValues& a = m_video->app;
    CCommandBarOptions& options = GetCommandBarOptions();
    if (!a.shrunk) {
        SaveLayoutFile(m_layout.restoredLayoutFile);
        QMainWindow* w = GetMainWindow();
        if (w) {
            m_layout.restoredMaximized = w->isMaximized();
            m_layout.restoredGeometry = m_layout.restoredMaximized ? w->normalGeometry() : w->geometry();
            m_layout.restoredArrangement.clear();
            m_layout.restoredFrame = w->size();
            if (ui::DockingPaneManager* docking = GetDockingPaneManager())
                m_layout.restoredArrangement = docking->GetLayout().arrangement;
            // A window manager keeps a maximised window at its screen's size whatever size the
            // program gives it: the window leaves that state first, at its place and size.
            if (m_layout.restoredMaximized) {
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
                w->setGeometry(w->geometry());
            }
        }
        // The tab rows of the reduced window aim at its width.
        if (ui::DockingPaneManager* docking = GetDockingPaneManager())
            docking->SetTabRowRoom(kShrunkWidth);
        // The reduced window is always made from the normal layout the user has now, as the
        // first Shrink makes it. The reduced layout saved by the last Expand, loaded into the
        // large window, did not take its splits (another size): the panes, placed by their groups
        // alone, grew the window past the screen (1920 x 2085 on a 1920 x 1080 screen) or stood
        // as strips, and a reduced layout left by an earlier run names panes of an arrangement
        // the user no longer has. The file is still written for the record.
        ShrinkToCorner();
        CloseReducedStrips(kReducedStripRounds);
        // A window manager answers the un-maximise and the new size when it gets to them, and
        // the frame it puts around a normal window may be larger than the maximised one's: the
        // reduced window is brought back inside the screen once it has.
        if (w && Managed(w))
            for (int ms : {250, 1000, 2500})
                QTimer::singleShot(ms, w, [this, window = QPointer<QMainWindow>(w)] {
                    if (window && m_video->app.shrunk)
                        KeepOnScreen(window);
                });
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
    // The command bars take their height first: the panes' splits come back in the room they
    // had.
    options.largeIcons = a.largeIcons ? 1 : 0;
    SetToolbarIconSize(GetMainWindow(), a.largeIcons);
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
        // place it takes its size again. The tab rows of a hidden window keep their one-line
        // form until it shows and they are fitted: the window opens without taking its least
        // size from them (a window manager keeps a maximised window at that size, past the
        // screen) and takes it once the layout has settled. The least size the hidden window
        // already took from those rows goes too (2801 px on a 1366 px screen: the window showed
        // that wide).
        QLayout* frameLayout = w->layout();
        const QLayout::SizeConstraint constraint =
            frameLayout ? frameLayout->sizeConstraint() : QLayout::SetDefaultConstraint;
        if (frameLayout) {
            frameLayout->activate();
            frameLayout->setSizeConstraint(QLayout::SetNoConstraint);
            w->setMinimumSize(0, 0);
        }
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
            docking->AfterLayoutSettles([this, window, restored, maximized, constraint] {
                if (!window)
                    return;
                if (QLayout* layout = window->layout()) {
                    layout->setSizeConstraint(constraint);
                    layout->invalidate();
                    layout->activate();
                }
                if (m_video->app.shrunk || !window->isVisible())
                    return;
                GiveBackArrangement(kArrangementWaits);
                QScreen* screen = window->screen();
                // A normal layout whose splits did not come back (its groups side by side) asks
                // for more than the screen has (2803 px wide on a 1920 px screen, seen under a
                // window manager on a busy machine): the default layout takes its place, made
                // for the screen, rather than a window past its edges.
                if (QLayout* layout = window->layout())
                    layout->activate();
                if (screen) {
                    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
                    const QRect room = screen->availableGeometry();
                    if (least.width() > room.width() || least.height() > room.height()) {
                        m_layout.restoredArrangement.clear();
                        OnResetLayout();
                        if (maximized)
                            window->setWindowState(window->windowState() | Qt::WindowMaximized);
                        else
                            window->setGeometry(restored);
                        KeepOnScreen(window);
                        return;
                    }
                }
                const QRect target = maximized && screen ? screen->availableGeometry() : restored;
                // A maximised window that a window manager holds within its screen (its frame
                // there, its client area smaller) is left as it is: a new geometry would
                // un-maximise it. Where a window manager holds the window, it is asked to
                // maximise it (the screen's room given to the client area would put the frame's
                // title bar above the screen).
                if (maximized ? (!screen || target.contains(window->frameGeometry()))
                              : window->size() == target.size())
                    return;
                if (maximized && Managed(window)) {
                    window->setWindowState(window->windowState() | Qt::WindowMaximized);
                    GiveBackArrangement(kArrangementWaits);
                    return;
                }
                if (QLayout* layout = window->layout())
                    layout->activate();
                const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
                if (least.width() <= target.width() && least.height() <= target.height()) {
                    window->setGeometry(target);
                    if (maximized)
                        window->setWindowState(window->windowState() | Qt::WindowMaximized);
                    KeepOnScreen(window);
                    GiveBackArrangement(kArrangementWaits);
                }
            });
        } else if (frameLayout) {
            frameLayout->setSizeConstraint(constraint);
        }
    }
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
        // bottom-right corner whatever size it takes, its frame inside the screen (a window
        // manager's frame lies around the client area). The window's minimum follows the panes
        // still shown (their tab rows among them) once its layout is redone: that is done first.
        const QPoint corner = ReducedCorner(w);
        if (QLayout* layout = w->layout())
            layout->activate();
        w->resize(kShrunkWidth, kShrunkHeight);
        w->setGeometry(AtCorner(w, w->size(), corner));
        KeepOnScreen(w);
        w->update();
    }
}

void CMainFrame::GiveBackArrangement(int waits)
{
    // The layout file's splits are placed again by the dock areas when the window is shown (a
    // few pixels off at each round, and off by the width new tab rows grew the window by while
    // it was shown, which put the Experiments column at 630 px against 416), and a window
    // manager answers a maximise when it gets to it: once the window has the size Shrink found
    // it at, its panes take the splits they had then. Tab rows the main window makes anew for
    // them may grow the window again: it gets its size back and the splits once more.
    QMainWindow* w = GetMainWindow();
    ui::DockingPaneManager* docking = GetDockingPaneManager();
    if (!w || !docking || m_video->app.shrunk || !w->isVisible() || m_layout.restoredArrangement.isEmpty())
        return;
    const QSize size = m_layout.restoredFrame;
    if (w->size() == size && docking->RestoreArrangement(m_layout.restoredArrangement, size)) {
        // The tab rows chosen for the screen afterwards may still grow the window, a few
        // settlings later on a busy machine (a window manager then keeps a maximised window at
        // the least width the rows asked for, past the screen): it is looked at after each of
        // the next settlings, and a window that grew gets its size and the splits back.
        docking->AfterLayoutSettles([this, waits] { LookAfterGivenArrangement(waits, kLooksAfterArrangement); });
        return;
    }
    if (waits <= 0)
        return;
    if (w->size() != size) {
        // The least size the window took while it grew is measured again, with its tab rows in
        // the forms its screen leaves room for.
        docking->RefitTabRows();
        if (QLayout* layout = w->layout()) {
            layout->invalidate();
            layout->activate();
        }
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        QScreen* screen = w->screen();
        if (least.width() <= size.width() && least.height() <= size.height()) {
            if (!(Managed(w) && w->isMaximized())) {
                w->resize(size);
            } else if (screen && !screen->availableGeometry().contains(w->frameGeometry())) {
                // A window manager keeps a maximised window at the least size it asked for
                // while its rows grew it, past the screen: maximised again, it fits the screen.
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
                w->setWindowState(w->windowState() | Qt::WindowMaximized);
            }
        }
    }
    docking->AfterLayoutSettles([this, waits] { GiveBackArrangement(waits - 1); });
}

void CMainFrame::LookAfterGivenArrangement(int waits, int looks)
{
    const QMainWindow* window = GetMainWindow();
    ui::DockingPaneManager* docking = GetDockingPaneManager();
    if (!window || !docking || m_video->app.shrunk)
        return;
    if (window->size() != m_layout.restoredFrame && waits > 0) {
        GiveBackArrangement(waits - 1);
        return;
    }
    if (looks > 1) {
        docking->AfterLayoutSettles([this, waits, looks] { LookAfterGivenArrangement(waits, looks - 1); });
        return;
    }
    m_layout.restoredArrangement.clear();
}

int CMainFrame::LeastVideoPictureHeight(const QMainWindow& w) const
{
    int least = w.height();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CVideoView* view = IsVideoPaneOpen(i) ? GetVideoView(i) : nullptr)
            if (const QWidget* picture = view->GetWidget(); picture && picture->isVisible())
                least = std::min(least, picture->height());
    return least;
}

void CMainFrame::CloseReducedStrips(int rounds, ReducedStep step)
{
    ui::DockingPaneManager* docking = GetDockingPaneManager();
    if (!docking || rounds <= 0)
        return;
    // The reduced box holds what the user watches (the video views, the lists, the graphs) as
    // far as each gets room to show itself; a pane left a strip of caption and toolbar is closed
    // (View brings it back, and Expand the normal layout), the narrowest first, one a settling,
    // so that its room goes to the others before the next is looked at.
    docking->AfterLayoutSettles([this, docking, rounds, step] {
        QMainWindow* w = GetMainWindow();
        if (!w || !m_video->app.shrunk || !w->isVisible())
            return;
        ui::DockingPane* strip = nullptr;
        int least = kLeastPaneContent;
        const std::vector<CNorvPane*> panes = GetPanes();
        for (CNorvPane* pane : panes) {
            ui::DockingPane* d = pane ? pane->GetDockingPane() : nullptr;
            QDockWidget* dock = d ? d->GetDockWidget() : nullptr;
            if (!dock || d->IsClosed() || dock->isFloating() || !dock->isVisible() || dock->visibleRegion().isEmpty())
                continue;
            const QWidget* content = dock->widget();
            const int shown = content ? std::min(content->width(), content->height()) : 0;
            if (shown < least) {
                least = shown;
                strip = d;
            }
        }
        if (!strip) {
            // With no strip left, the video views' pictures keep a quarter of the box's height.
            // Where the sources' Visualizations and Combinations panes between them and the
            // graphs took that, those settings panes go as the other per-source ones did; then
            // the views' rows get their room, and a pane that leaves a strip is closed in the
            // next rounds.
            if (step == ReducedStep::Strips && LeastVideoPictureHeight(*w) < w->height() / 4) {
                for (SourcePaneKind kind : {SourcePaneKind::Visualizations, SourcePaneKind::Combo})
                    for (int i = 0; i < kMaxVideoSources; ++i)
                        if (CNorvPane* pane = FindPane(SourcePaneId(kind, i)); pane && pane->GetDockingPane())
                            docking->ClosePane(pane->GetDockingPane());
                CloseReducedStrips(rounds - 1, ReducedStep::SettingsPanesClosed);
            } else if (step == ReducedStep::SettingsPanesClosed) {
                if (LeastVideoPictureHeight(*w) < w->height() / 4)
                    GiveVideoViewsTheirRoom(false);
                CloseReducedStrips(rounds - 1, ReducedStep::ViewsGivenRoom);
            }
            return;
        }
        // The panes behind its tabs would come to the front in its place, as strips too: the
        // group goes with it.
        const QList<QDockWidget*> tabs = w->tabifiedDockWidgets(strip->GetDockWidget());
        docking->ClosePane(strip);
        for (CNorvPane* pane : panes)
            if (ui::DockingPane* d = pane ? pane->GetDockingPane() : nullptr;
                d && !d->IsClosed() && tabs.contains(d->GetDockWidget()))
                docking->ClosePane(d);
        CloseReducedStrips(rounds - 1, step);
    });
}
