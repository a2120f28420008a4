// CMainFrame: the default layouts on the frame's docking panes, and the removal of the pane
// groups the edition does not offer after every layout application.
#include <QDockWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <map>

#include "vantor3/processing/currentedition.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"

namespace {

const CVantorEdition& LayoutEdition() { return CurrentEdition(); }

// The builders' operations on the frame's docking panes. Panes are made by the frame's pane
// factory. A pane id the factory makes nothing for (a pane this build does not have) leaves
// its place to the pane that is docked or tabbed in relation to it first: a pane tabbed with a
// missing pane takes the missing pane's place, and a pane docked beside a missing one docks
// where the missing one would have stood.
//
// The main window splits only beside a pane that stands alone, so the tabs are put together
// when the builder is done (and the panes it shows are shown then): until then a pane docked
// beside one that is to be a tab docks beside the pane that tab goes to.
class FrameLayoutKit : public ILayoutKit {
public:
    explicit FrameLayoutKit(CMainFrame& frame) : frame_(frame) {}
    ~FrameLayoutKit() override { Finish(); }
    FrameLayoutKit(const FrameLayoutKit&) = delete;
    FrameLayoutKit& operator=(const FrameLayoutKit&) = delete;

    void Finish()
    {
        ui::DockingPaneManager* manager = Manager();
        for (const auto& [paneId, targetId] : tabs_) {
            ui::DockingPane* pane = Docking(paneId);
            ui::DockingPane* target = Docking(targetId);
            if (pane && target && manager)
                manager->AttachPane(pane, target);
        }
        tabs_.clear();
        tabbedInto_.clear();
        for (int paneId : shows_)
            if (ui::DockingPane* docking = Docking(paneId); docking && manager)
                manager->ShowPane(docking, true);
        shows_.clear();
        if (built_ && manager)
            ShareHeightsOnceSettled(*manager);
        built_ = false;
    }

    bool HasPane(int paneId) override { return frame_.FindPane(paneId) != nullptr; }

    void Dock(int paneId, LayoutSide side, int neighbourId) override
    {
        if (paneId <= 0)
            return;
        // A neighbour that is missing: dock where it would have stood.
        if (neighbourId > 0 && !Docking(neighbourId)) {
            if (const int stand = Standing(neighbourId); stand > 0 && stand != paneId) {
                neighbourId = stand;
            } else if (auto it = missing_.find(neighbourId); it != missing_.end()) {
                const Place place = it->second;
                missing_.erase(it);
                Dock(paneId, place.side, place.neighbour);
                if (Docking(paneId))
                    standIn_[neighbourId] = paneId;
                return;
            } else {
                neighbourId = 0;
            }
        }
        neighbourId = GroupOf(neighbourId);
        ui::DockingPane* neighbour = neighbourId > 0 ? Docking(neighbourId) : nullptr;
        built_ = true;
        // A pane that is registered already is moved, never made twice.
        if (CNorvPane* pane = frame_.FindPane(paneId)) {
            if (ui::DockingPane* docking = pane->GetDockingPane(); docking && Manager()) {
                Manager()->DockPane(docking, static_cast<ui::DockSide>(side), neighbour);
                if (docking->IsClosed())
                    Manager()->ShowPane(docking, false);
            }
            return;
        }
        if (CNorvPane* pane = frame_.MakePane(paneId))
            frame_.AddDockingPane(pane, static_cast<int>(side), neighbour);
        else
            missing_[paneId] = {side, neighbourId};
    }

    void Tab(int paneId, int targetId) override
    {
        if (!Docking(targetId)) {
            if (const int stand = Standing(targetId); stand > 0 && stand != paneId) {
                targetId = stand;
            } else if (auto it = missing_.find(targetId); it != missing_.end()) {
                // The pane takes the place of the missing target.
                const Place place = it->second;
                missing_.erase(it);
                Dock(paneId, place.side, place.neighbour);
                if (Docking(paneId))
                    standIn_[targetId] = paneId;
                return;
            }
        }
        Dock(paneId, LayoutSide::Right, 0);
        if (Docking(paneId) && Docking(targetId) && paneId != targetId) {
            tabs_.push_back({paneId, targetId});
            tabbedInto_[paneId] = targetId;
        }
    }

    // The pane keeps the width while the frame is laid out at the size it is shown at.
    void Hold(int paneId, int width) override
    {
        ui::DockingPane* docking = Docking(paneId);
        if (!docking || width <= 0)
            return;
        docking->SetMinTrackSize(QSize(width, 0));
        docking->SetMaxTrackSize(QSize(width, 32767));
        QMainWindow* w = frame_.GetMainWindow();
        if (QDockWidget* dock = docking->GetDockWidget(); w && dock && !dock->isFloating())
            w->resizeDocks({dock}, {width}, Qt::Horizontal);
        held_[paneId] = width;
    }

    // A held pane is freed once that first layout is done; any other pane at once.
    void Free(int paneId) override
    {
        ui::DockingPane* docking = Docking(paneId);
        if (!docking)
            return;
        auto it = held_.find(paneId);
        if (it == held_.end() || !Manager()) {
            FreeNow(docking);
            return;
        }
        const int width = it->second;
        held_.erase(it);
        QPointer<QDockWidget> dock = docking->GetDockWidget();
        ui::DockingPaneManager* manager = Manager();
        const int dockingId = docking->GetID();
        QPointer<QMainWindow> window = frame_.GetMainWindow();
        manager->AfterLayoutSettles([manager, dockingId, dock, width, window] {
            ui::DockingPane* p = manager->FindPane(dockingId);
            if (!p || !dock || p->GetDockWidget() != dock)
                return; // the pane went with another layout
            if (window && !dock->isFloating())
                window->resizeDocks({dock.data()}, {width}, Qt::Horizontal);
            FreeNow(p);
        });
    }

    // The main window's dock areas keep their splitters in proportion by themselves.
    void Normalise() override {}
    void RecalcLayout() override {}

    void Show(int paneId) override
    {
        if (const int stand = Standing(paneId); stand > 0)
            paneId = stand;
        if (Docking(paneId))
            shows_.push_back(paneId);
    }

    // The width the frame's client has when it is shown: a frame not shown yet opens with its
    // stored placement, maximised on its screen when there is none.
    int ClientWidth() override
    {
        QMainWindow* w = frame_.GetMainWindow();
        if (!w)
            return 0;
        if (w->isVisible())
            return w->width();
        const NorvWindowPlacement& p = frame_.GetWindowPlacement();
        const bool stored = p.maxX != 0 || p.maxY != 0;
        if (stored && p.showCmd != SW_SHOWMAXIMIZED && p.right > p.left)
            return p.right - p.left;
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry().width() : w->width();
    }

private:
    struct Place {
        LayoutSide side;
        int neighbour;
    };

    // The main window gives a new split pane half of its neighbour's place, so the panes docked
    // first in a column end up with little more than their captions. Once the frame is laid out
    // at the size it is shown at, the panes stacked in each column share its height by their own
    // default heights (a pane group by the pane in front; a row of panes side by side by the
    // least of theirs, so that the rows above and below it keep theirs), as far as the panes'
    // least sizes allow.
    void ShareHeightsOnceSettled(ui::DockingPaneManager& manager)
    {
        QPointer<QMainWindow> window = frame_.GetMainWindow();
        CMainFrame* frame = &frame_;
        ui::DockingPaneManager* settling = &manager;
        manager.AfterLayoutSettles([window, frame, settling] {
            if (!window)
                return;
            std::vector<std::pair<int, QDockWidget*>> shown;
            for (CNorvPane* pane : frame->GetPanes()) {
                ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
                QDockWidget* dock = docking ? docking->GetDockWidget() : nullptr;
                if (!dock || docking->IsClosed() || dock->isFloating() || !dock->isVisible() ||
                    window->dockWidgetArea(dock) == Qt::NoDockWidgetArea)
                    continue;
                if (const int height = pane->GetDefaultSize().height(); height > 0)
                    shown.push_back({height, dock});
            }
            // A row takes the height given last among its panes: the least one.
            std::stable_sort(shown.begin(), shown.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            QList<QDockWidget*> docks;
            QList<int> heights;
            for (const auto& [height, dock] : shown) {
                docks.push_back(dock);
                heights.push_back(height);
            }
            if (!docks.isEmpty())
                window->resizeDocks(docks, heights, Qt::Vertical);
            if (QLayout* layout = window->layout())
                layout->activate();
            // The panes given room after this settling take it first; the row is shared once
            // that is done.
            settling->AfterLayoutSettles([window, frame] {
                if (!window)
                    return;
                GiveVideoViewsRoom(*window, *frame);
                ShareRowWidths(*window, *frame, SourcePaneKind::Video);
                ShareRowWidths(*window, *frame, SourcePaneKind::Source);
            });
        });
    }

    // The video views of the layout, shown and docked.
    static QList<QDockWidget*> ShownVideoViews(QMainWindow& window, CMainFrame& frame)
    {
        QList<QDockWidget*> views;
        for (int i = 0; i < kMaxVideoSources; ++i) {
            CNorvPane* pane = frame.FindPane(SourcePaneId(SourcePaneKind::Video, i));
            ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
            QDockWidget* dock = docking ? docking->GetDockWidget() : nullptr;
            if (dock && !docking->IsClosed() && !dock->isFloating() && dock->isVisible() &&
                window.dockWidgetArea(dock) != Qt::NoDockWidgetArea)
                views.push_back(dock);
        }
        return views;
    }

    // The panes stacked with the video views by their default heights can leave the views a
    // strip of the window (a row of eight views over the Video Edit, Behavior Definitions and
    // Source panes; the wavelength views over the signal graphs), and the columns' least heights
    // can squeeze the panes along the bottom of the window to their captions. The video views are
    // what the user watches: their rows take together at least a third of the window's height,
    // shared equally, from the panes stacked with them; the panes along the bottom keep at least
    // a sixth of it.
    static void GiveVideoViewsRoom(QMainWindow& window, CMainFrame& frame)
    {
        std::map<int, int> rows;  // top edge -> the row's height
        QList<QDockWidget*> docks = ShownVideoViews(window, frame);
        for (QDockWidget* dock : docks) {
            int& height = rows[dock->geometry().top()];
            height = std::max(height, dock->height());
        }
        int covered = 0;
        for (const auto& [top, height] : rows)
            covered += height;
        const int wanted = window.height() / 3;
        QList<int> heights;
        bool change = false;
        if (!rows.empty()) {
            const int each = wanted / static_cast<int>(rows.size());
            for (QDockWidget* dock : docks)
                heights.push_back(covered >= wanted ? dock->height() : std::max(each, rows[dock->geometry().top()]));
            change = covered < wanted;
        }
        // A pane along the bottom spans the columns above it: the views' column gets its room
        // from it as far as it has more than its sixth. The Messages pane, a log the user glances
        // at, keeps at most a quarter of the window; what it gives up goes to the views' rows.
        const int bottomLeast = window.height() / 6;
        const int messagesMost = window.height() / 4;
        const int lacking = std::max(0, wanted - covered);
        QDockWidget* messages = nullptr;
        if (CNorvPane* pane = frame.FindPane(PaneId::Messages); pane && pane->GetDockingPane())
            messages = pane->GetDockingPane()->GetDockWidget();
        int freed = 0;
        const qsizetype views = docks.size();
        for (QDockWidget* dock : window.findChildren<QDockWidget*>())
            if (dock->isVisible() && !dock->isFloating() && window.dockWidgetArea(dock) == Qt::BottomDockWidgetArea &&
                !docks.contains(dock)) {
                int height = std::max(bottomLeast, lacking > 0 ? dock->height() - lacking : dock->height());
                if (dock == messages && height > messagesMost) {
                    freed += height - messagesMost;
                    height = messagesMost;
                }
                docks.push_back(dock);
                heights.push_back(height);
                change = change || height != dock->height();
            }
        if (freed > 0 && !rows.empty()) {
            const int each = freed / static_cast<int>(rows.size());
            for (qsizetype i = 0; i < views; ++i)
                heights[i] += each;
        }
        if (!change)
            return;
        window.resizeDocks(docks, heights, Qt::Vertical);
        if (QLayout* layout = window.layout())
            layout->activate();
    }

    // Each video view docked beside the one before takes half of that one's place, so in a row
    // of eight the first is a sliver; so do the sources' Source panes in their row below the
    // views, which cuts the buttons of their File Name rows. The panes of one kind that stand
    // side by side in one row share the row's width equally.
    static void ShareRowWidths(QMainWindow& window, CMainFrame& frame, SourcePaneKind kind)
    {
        std::map<int, QList<QDockWidget*>> rows;  // top edge -> the panes on it
        for (int i = 0; i < kMaxVideoSources; ++i) {
            CNorvPane* pane = frame.FindPane(SourcePaneId(kind, i));
            ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
            QDockWidget* dock = docking ? docking->GetDockWidget() : nullptr;
            if (!dock || docking->IsClosed() || dock->isFloating() || !dock->isVisible() ||
                window.dockWidgetArea(dock) == Qt::NoDockWidgetArea)
                continue;
            rows[dock->geometry().top()].push_back(dock);
        }
        for (auto& [top, row] : rows) {
            if (row.size() < 2)
                continue;
            std::sort(row.begin(), row.end(), [](QDockWidget* a, QDockWidget* b) { return a->x() < b->x(); });
            int total = 0;
            for (QDockWidget* dock : row)
                total += dock->width();
            const int each = total / static_cast<int>(row.size());
            int least = total;
            for (QDockWidget* dock : row)
                least = std::min(least, dock->width());
            if (each - least < 8)
                continue;  // near enough already
            window.resizeDocks(row, QList<int>(row.size(), each), Qt::Horizontal);
            if (QLayout* layout = window.layout())
                layout->activate();
        }
    }

    static void FreeNow(ui::DockingPane* docking)
    {
        docking->SetMinTrackSize(QSize(32, 0));
        docking->SetMaxTrackSize(QSize(32767, 32767));
    }

    ui::DockingPaneManager* Manager() const { return frame_.GetDockingPaneManager(); }
    ui::DockingPane* Docking(int paneId) const
    {
        if (paneId <= 0)
            return nullptr;
        CNorvPane* pane = frame_.FindPane(paneId);
        return pane ? pane->GetDockingPane() : nullptr;
    }
    // The pane whose group a pane that is to be a tab goes to (the pane itself otherwise).
    int GroupOf(int paneId) const
    {
        for (int i = 0; i < kMaxLayoutPanes; ++i) {
            auto it = tabbedInto_.find(paneId);
            if (it == tabbedInto_.end())
                break;
            paneId = it->second;
        }
        return paneId;
    }
    // The pane that took a missing pane's place, 0 for none.
    int Standing(int paneId) const
    {
        auto it = standIn_.find(paneId);
        return it == standIn_.end() ? 0 : it->second;
    }

    CMainFrame& frame_;
    std::map<int, Place> missing_;  // panes not made, and where they would have stood
    std::map<int, int> standIn_;    // missing pane -> the pane in its place
    std::map<int, int> held_;       // pane -> held width
    std::vector<std::pair<int, int>> tabs_;  // pane, the pane whose group it joins, in order
    std::map<int, int> tabbedInto_;
    std::vector<int> shows_;
    bool built_ = false;  // a pane was docked: the heights are shared once the frame settles
    static constexpr int kMaxLayoutPanes = 1000;  // bounds a chain of tabs
};

// The property panes made before the sources existed (the default layout is built when the
// frame is created, the sources at its first activation) show the sources' items and values.
void RefreshPanesOfSources()
{
    if (!GetSource(0))
        return;
    const CTrackModeController* c = GetTrackModeController();
    const int mode = c ? c->GetMode() : 0;
    if (CPropWndGlobal* w = PropWndGlobalPtr; IsPaneWndOpen(w)) {
        w->UpdateItems();
        w->BuildGrid(mode);
    }
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* source = GetSource(i);
        if (!source)
            continue;
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w)) {
            w->BuildGrid();
            w->UpdateItems();
            w->ResetSourceState();
        }
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, i); source->IsBehavioral() && IsPaneWndOpen(w)) {
            w->UpdateItems();
            w->BuildGrid(mode);
        }
    }
}

std::array<bool, kMaxVideoSources> ToFlags(const std::array<bool, 8>& flags)
{
    std::array<bool, kMaxVideoSources> out{};
    for (int i = 0; i < kMaxVideoSources && i < 8; ++i)
        out[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(i)];
    return out;
}

}  // namespace

LayoutInputs CMainFrame::GetLayoutInputs() const
{
    LayoutInputs in;
    in.edition = LayoutEdition();
    const VideoConfigState& config = TheVideoConfig();
    in.config = config.configuration;
    if (config.IsCameras())
        in.flags = config.cameraOn;
    else if (config.IsFiles())
        in.flags = config.fileOn;
    if (m_video) {
        in.sourceCount = std::clamp(m_video->sourceCount, 0, kMaxVideoSources);
        in.roles = m_video->roles;
    }
    in.activeCount = 0;
    for (int i = 0; i < in.sourceCount; ++i)
        in.activeCount += in.flags[static_cast<std::size_t>(i)] ? 1 : 0;
    // The editions other than the photometry and workflow ones read their layout while the
    // window is created, before the sources are: a camera view is then taken as the behaviour
    // source every camera view of those editions becomes, so that a first start in Cameras
    // builds its panes instead of none.
    const bool beforeSources =
        config.IsCameras() && !in.edition.IsPhotometrySystem() && !in.edition.HasEditionFlagIOnly();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* source = GetSource(i);
        const auto k = static_cast<std::size_t>(i);
        in.exists[k] = source != nullptr || (beforeSources && i < in.sourceCount);
        in.behavioural[k] = source ? source->IsBehavioral() : in.exists[k];
        in.photometry[k] = source && source->IsPhotometry();
    }
    return in;
}

void CMainFrame::CreateDefaultLayout()
{
    FrameLayoutKit kit(*this);
    BuildDefaultLayout(kit, GetLayoutInputs());
}

void CMainFrame::CreateSingleSourceLayout(const std::array<bool, 8>& flags)
{
    FrameLayoutKit kit(*this);
    LayoutInputs in = GetLayoutInputs();
    in.flags = ToFlags(flags);
    BuildSingleSourceLayout(kit, in);
}

void CMainFrame::CreateFallbackLayout()
{
    FrameLayoutKit kit(*this);
    BuildFallbackLayout(kit, GetLayoutInputs());
}

void CMainFrame::CreatePhotometrySourceLayout(int source)
{
    FrameLayoutKit kit(*this);
    BuildPhotometrySourceLayout(kit, GetLayoutInputs(), source);
}

void CMainFrame::CreateBehaviorSourceLayout(int source)
{
    FrameLayoutKit kit(*this);
    BuildBehaviorSourceLayout(kit, GetLayoutInputs(), source);
}

void CMainFrame::CreateMultiSourceLayout(const std::array<bool, 8>& flags)
{
    FrameLayoutKit kit(*this);
    LayoutInputs in = GetLayoutInputs();
    in.flags = ToFlags(flags);
    BuildMultiSourceLayout(kit, in);
}

void CMainFrame::CreateTwoWavelengthLayout(const std::array<bool, 8>& /*flags*/)
{
    FrameLayoutKit kit(*this);
    BuildTwoWavelengthLayout(kit, GetLayoutInputs());
}

void CMainFrame::CreateThreeWavelengthLayout(const std::array<bool, 8>& /*flags*/)
{
    FrameLayoutKit kit(*this);
    BuildThreeWavelengthLayout(kit, GetLayoutInputs());
}

void CMainFrame::ApplyDockingLayout()
{
    for (int id : PanesOfMissingGroups(OfferedPaneGroups(LayoutEdition())))
        if (CNorvPane* pane = FindPane(id))
            RemovePane(pane);
    // Pane titles that depend on the sources (wavelength and behaviour captions) are known
    // once the sources exist.
    for (CNorvPane* pane : GetPanes())
        if (ui::DockingPane* docking = pane->GetDockingPane(); docking && docking->GetTitle() != pane->GetTitle())
            docking->SetTitle(pane->GetTitle());
    for (int id : PanesSyncingTextBelowIcons())
        if (CNorvPane* pane = FindPane(id); pane && pane->GetFrameWidget())
            pane->SyncTextBelowIcons();
    RefreshPanesOfSources();
}

void CMainFrame::LoadExtraState(const pugi::xml_node& /*root*/) { ApplyDockingLayout(); }
