// CMainFrame: the default layouts on the frame's docking panes, and the removal of the pane
// groups the edition does not offer after every layout application.
#include <QDockWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTabBar>

#include <algorithm>
#include <map>
#include <optional>

#include "vantor3/processing/currentedition.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/videoview.h"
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
            ShareRowsOnceSourcesShow(window, frame, settling, kSourceWaits);
        });
    }

    // The rows of the views' column are given their heights once the sources' Source panes show
    // their rows (the frame makes the sources at its first activation, which a busy machine may
    // bring after the layout has settled), so that the room a Start/Stop row needs is known;
    // without sources (a layout without video), after a few settling times.
    static constexpr int kSourceWaits = 20;
    static void ShareRowsOnceSourcesShow(QPointer<QMainWindow> window, CMainFrame* frame,
                                         ui::DockingPaneManager* settling, int waits)
    {
        settling->AfterLayoutSettles([window, frame, settling, waits] {
            if (!window)
                return;
            if (!GetSource(0) && waits > 0) {
                ShareRowsOnceSourcesShow(window, frame, settling, waits - 1);
                return;
            }
            GiveVideoViewsRoom(*window, *frame);
            ShareRowWidths(*window, *frame, SourcePaneKind::Video);
            ShareRowWidths(*window, *frame, SourcePaneKind::Source);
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

    // A pane docked in the window, shown and on the screen (the panes behind a tab are moved off
    // it).
    static bool InFront(QMainWindow& window, QDockWidget* dock)
    {
        return dock && dock->isVisible() && !dock->isFloating() &&
               window.dockWidgetArea(dock) != Qt::NoDockWidgetArea && window.rect().intersects(dock->geometry());
    }

    // The bottom edge of the place a pane takes in its column: a pane group's tab row lies under
    // its pane in front.
    static int PlaceBottom(QMainWindow& window, QDockWidget* dock)
    {
        const QRect r = dock->geometry();
        int bottom = r.bottom();
        for (QTabBar* bar : window.findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect b = bar->geometry();
            if (bar->isVisible() && b.top() > r.bottom() && b.top() <= r.bottom() + 3 && b.left() < r.right() &&
                b.right() > r.left())
                bottom = std::max(bottom, b.bottom());
        }
        return bottom;
    }

    // The least height of the place a pane takes: the most any pane of its group needs, and its
    // tab row.
    static int LeastPlaceHeight(QMainWindow& window, QDockWidget* dock)
    {
        int least = std::max(dock->minimumHeight(), dock->minimumSizeHint().height());
        for (QDockWidget* tab : window.tabifiedDockWidgets(dock))
            least = std::max({least, tab->minimumHeight(), tab->minimumSizeHint().height()});
        return least + (PlaceBottom(window, dock) - dock->geometry().bottom());
    }

    // The most pixels a Source pane of the row lacks to show its LED's Start/Stop row whole
    // (negative: what the row has to spare for them); none where no pane of the row shows one.
    static std::optional<int> StartStopLack(CMainFrame& frame, const QList<QDockWidget*>& row)
    {
        std::optional<int> lack;
        for (int i = 0; i < kMaxVideoSources; ++i) {
            CNorvPane* pane = frame.FindPane(SourcePaneId(SourcePaneKind::Source, i));
            ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
            if (!docking || !row.contains(docking->GetDockWidget()))
                continue;
            if (const CPropWndRec* w = GetSourcePaneWindow(i); IsPaneWndOpen(w))
                if (const std::optional<int> l = w->StartStopRowLack(); l && (!lack || *l > *lack))
                    lack = l;
        }
        if (lack)
            *lack += kStartStopMargin;
        return lack;
    }
    static constexpr int kStartStopMargin = 2;

public:
    // The panes stacked with the video views by their default heights can leave the views a
    // strip of the window (a row of eight views over the Video Edit, Behavior Definitions and
    // Source panes; the wavelength views over the signal graphs), and the columns' least heights
    // can squeeze the panes along the bottom of the window to their captions. The video views are
    // what the user watches: their rows take together at least a third of the window's height,
    // shared equally, from the panes stacked with them; the panes along the bottom keep at least
    // a sixth of it, and the Messages pane, a log the user glances at, at most a quarter; what it
    // gives up goes to the views' rows.
    //
    // The main window fits a column whose parts ask for more than it has by taking the excess
    // from every part equally, the views' rows too; so every row of the views' column is given
    // its new height, and the heights add up to what the column has.
    //
    // A pane docked into the column later (the computed graphs an experiment brings) takes its
    // room from every row of it; the views' rows are given back `part` of `partOf` of the
    // window's height, which may be less than the third the layout gave them.
    static void GiveVideoViewsRoom(QMainWindow& window, CMainFrame& frame, int part = 1, int partOf = 3)
    {
        struct Row {
            int top = 0;
            int height = 0;  // the place the row takes in its column
            int least = 0;
            int keep = 0;    // the least height that shows its Start/Stop rows whole; then its floor
            bool views = false;
            QList<QDockWidget*> docks;
        };
        const QList<QDockWidget*> views = ShownVideoViews(window, frame);
        if (views.isEmpty())
            return;
        const Qt::DockWidgetArea area = window.dockWidgetArea(views.front());
        int left = views.front()->geometry().left();
        int right = views.front()->geometry().right();
        for (QDockWidget* dock : views) {
            left = std::min(left, dock->geometry().left());
            right = std::max(right, dock->geometry().right());
        }
        // The rows of the views' column, by their top edges: the views' rows and the panes of
        // their area below or above them, within the column's width.
        std::map<int, Row> rows;
        for (QDockWidget* dock : views) {
            Row& row = rows[dock->geometry().top()];
            row.views = true;
            row.docks.push_back(dock);
        }
        constexpr int kSlack = 8;
        QList<QDockWidget*> bottom;  // the panes along the bottom of the window, under the column
        for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
            if (!InFront(window, dock) || views.contains(dock))
                continue;
            const QRect r = dock->geometry();
            const Qt::DockWidgetArea at = window.dockWidgetArea(dock);
            if (at == Qt::BottomDockWidgetArea && area != Qt::BottomDockWidgetArea) {
                bottom.push_back(dock);
            } else if (at == area && r.left() >= left - kSlack && r.right() <= right + kSlack) {
                if (auto it = rows.find(r.top()); it == rows.end() || !it->second.views)
                    rows[r.top()].docks.push_back(dock);
            }
        }
        int separator = 0;
        int covered = 0;
        std::vector<Row*> order;
        for (auto& [top, row] : rows) {
            row.top = top;
            int bottomEdge = top;
            for (QDockWidget* dock : row.docks) {
                bottomEdge = std::max(bottomEdge, PlaceBottom(window, dock));
                row.least = std::max(row.least, LeastPlaceHeight(window, dock));
            }
            row.height = bottomEdge - top + 1;
            if (!order.empty()) {
                // A row ends where the separator before the next one starts.
                Row& before = *order.back();
                separator = std::max(0, top - (before.top + before.height));
            }
            order.push_back(&row);
        }
        for (std::size_t i = 0; i + 1 < order.size(); ++i)
            order[i]->height = order[i + 1]->top - order[i]->top - separator;
        for (Row* row : order)
            if (const std::optional<int> lack = row->views ? std::nullopt : StartStopLack(frame, row->docks))
                row->keep = std::max(0, row->height + *lack);
        int viewRows = 0;
        for (Row* row : order)
            if (row->views) {
                covered += row->height;
                ++viewRows;
            }
        const int wanted = window.height() * part / partOf;
        const int lacking = std::max(0, wanted - covered);

        // The panes along the bottom form one row; it stands under the column where it spans it.
        const int bottomLeast = window.height() / 6;
        const int messagesMost = window.height() / 4;
        QDockWidget* messages = nullptr;
        if (CNorvPane* pane = frame.FindPane(PaneId::Messages); pane && pane->GetDockingPane())
            messages = pane->GetDockingPane()->GetDockWidget();
        int bottomHeight = 0;
        int bottomFloor = 0;
        bool bottomUnder = false;
        for (QDockWidget* dock : bottom) {
            bottomHeight = std::max(bottomHeight, PlaceBottom(window, dock) - dock->geometry().top() + 1);
            bottomFloor = std::max(bottomFloor, LeastPlaceHeight(window, dock));
            bottomUnder = bottomUnder || (dock->geometry().left() < right && dock->geometry().right() > left);
        }
        int bottomNew = bottomHeight;
        if (!bottom.isEmpty()) {
            bottomNew = std::max(bottomLeast, bottomHeight - lacking);
            if (bottom.contains(messages))
                bottomNew = std::min(bottomNew, messagesMost);
            bottomNew = std::max(bottomNew, bottomFloor);
        }
        bool belowKeep = false;
        for (Row* row : order)
            belowKeep = belowKeep || (!row->views && row->height < row->keep);
        if (lacking == 0 && bottomNew == bottomHeight && !belowKeep)
            return;

        // What the column has once the bottom row has its height, and what its rows get: the
        // views' rows a share of the third each (more where they have it); the other rows what is
        // left, each at least its floor (its least height, or the height that shows its Start/Stop
        // row), taken from each in proportion to what it has above its floor. Where the floors
        // leave the views less, the bottom row gives first, down to its least, then the views.
        int column = 0;
        int floors = 0;
        int spare = 0;
        for (Row* row : order) {
            column += row->height;
            if (!row->views) {
                row->keep = std::max(row->least, row->keep);
                floors += row->keep;
                spare += std::max(0, row->height - row->keep);
            }
        }
        int viewsWant = 0;
        for (Row* row : order)
            if (row->views)
                viewsWant += std::max(row->height, wanted / viewRows);
        auto othersGet = [&](int bottomRow) {
            return column + (bottomUnder ? bottomHeight - bottomRow : 0) - viewsWant;
        };
        int others = othersGet(bottomNew);
        if (others < floors && bottomUnder && bottomNew > bottomFloor) {
            bottomNew = std::max(bottomFloor, bottomNew - (floors - others));
            others = othersGet(bottomNew);
        }
        int viewsExtra = 0;
        if (others < floors) {
            viewsExtra = others - floors;
            others = floors;
        } else if (others - floors > spare) {
            viewsExtra = others - floors - spare;
            others = floors + spare;
        }
        const int extraEach = viewsExtra / viewRows;
        int extraLeft = viewsExtra - extraEach * viewRows;
        int givenLeft = others - floors;
        int spareLeft = spare;
        QList<QDockWidget*> docks;
        QList<int> heights;
        for (Row* row : order) {
            int height = 0;
            if (row->views) {
                height = std::max(row->least, std::max(row->height, wanted / viewRows) + extraEach + extraLeft);
                extraLeft = 0;
            } else {
                const int above = std::max(0, row->height - row->keep);
                const int share =
                    spareLeft > 0 ? static_cast<int>(static_cast<long long>(givenLeft) * above / spareLeft) : 0;
                height = row->keep + share;
                givenLeft -= share;
                spareLeft -= above;
            }
            for (QDockWidget* dock : row->docks) {
                docks.push_back(dock);
                heights.push_back(height);
            }
        }
        for (QDockWidget* dock : bottom) {
            docks.push_back(dock);
            heights.push_back(bottomNew);
        }
        window.resizeDocks(docks, heights, Qt::Vertical);
        if (QLayout* layout = window.layout())
            layout->activate();
    }

private:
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
    // The editions other than the photometry ones read their layout while the window is
    // created, before the sources are: a camera view is then taken as the behaviour source every
    // camera view of those editions becomes, so that a first start in Cameras builds its panes
    // instead of none.
    const bool beforeSources = config.IsCameras() && !in.edition.IsPhotometrySystem();
    in.compact = OnCompactScreen();
    if (const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment())
        in.computedGraphs = (in.edition.IsThreeWavelengthPhotometry() && e->IsPhotometryV2KindOne()) ||
                            (in.edition.IsTwoWavelengthPhotometry() && e->IsPhotometryV2KindTwo());
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* source = GetSource(i);
        const auto k = static_cast<std::size_t>(i);
        in.exists[k] = source != nullptr || (beforeSources && i < in.sourceCount);
        in.behavioural[k] = source ? source->IsBehavioral() : in.exists[k];
        in.photometry[k] = source && source->IsPhotometry();
    }
    return in;
}

void CMainFrame::GiveVideoViewsTheirRoom(bool upToAThird)
{
    QMainWindow* w = GetMainWindow();
    if (!w || !w->isVisible())
        return;
    // The views' pictures keep a quarter of the window's height: their rows get that and the
    // caption and toolbar over each picture, up to the third the default layouts give them
    // (unless `upToAThird` is false: the Shrink box, whose captions and toolbars take more than
    // a twelfth of it); the graphs and the panes along the bottom keep the rest.
    int chrome = 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        CVideoView* view = IsVideoPaneOpen(i) ? GetVideoView(i) : nullptr;
        QWidget* picture = view ? view->GetWidget() : nullptr;
        QDockWidget* dock = nullptr;
        for (QWidget* p = picture; p && !dock; p = p->parentWidget())
            dock = qobject_cast<QDockWidget*>(p);
        if (dock && picture->isVisible())
            chrome = std::max(chrome, dock->height() - picture->height());
    }
    constexpr int kSpare = 4;
    const int wanted = upToAThird ? std::min(w->height() / 3, w->height() / 4 + chrome + kSpare)
                                  : w->height() / 4 + chrome + kSpare;
    FrameLayoutKit::GiveVideoViewsRoom(*w, *this, wanted, std::max(1, w->height()));
}

bool CMainFrame::OnCompactScreen() const
{
    constexpr int kLeastFullHeight = 900;
    const QMainWindow* w = GetMainWindow();
    QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen && screen->availableGeometry().height() < kLeastFullHeight;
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
