// The docking-pane manager of a frame: panes are QDockWidgets with numeric ids, a title (also
// the tab caption), an icon id, a dock side, tab groups, floating rectangles, and show / close /
// activate. The layout (every pane's id, icon id, side, tab group and place in it, floating
// state and rectangle, docked size, visibility) is written to and read from our own XML
// section, "DockingPane":
//
//     <DockingPane Version="1" PaneCount="2" CaptionsHidden="0">
//       <Pane Id="101" IconId="46063" Title="Messages" Side="Bottom" Group="0" Tab="0"
//             Selected="1" Floating="0" Visible="1" Width="400" Height="200"
//             FloatX="0" FloatY="0" FloatWidth="0" FloatHeight="0"/>
//     </DockingPane>
//
// Panes on one side with the same Group are tabbed together, in Tab order; groups of a side
// follow each other along it (top to bottom on the left and right, left to right at the top
// and bottom) in Group order. A floating pane is a group of its own. Reading refuses the whole
// section (never guessing) when it is not version 1, when PaneCount differs from the panes
// present, when a pane id repeats or is not positive, when a value is out of range (negative
// sizes, unknown side, more than kMaxLayoutPanes panes). Only the panes present are read: the
// count is checked, never looped on.
//
// The groups and sides say where each pane goes; how the main window split its dock areas
// (panes docked beside each other inside a side, and every splitter's place) is kept as well,
// in the optional child <Arrangement Version="1" FrameWidth="w" FrameHeight="h">, the main
// window's own state in base64 and the window's size then. It is applied on top of the groups
// when the window has that size: panes it does not name keep their groups' places, and one the
// main window does not take leaves the groups' arrangement. A window not shown yet opens with
// it (so it asks for no more room than the panes as they were left), gets it again when it
// shows at that size and once more when it has settled there (what was added to the window in
// between, toolbars or status panes, moves no splitter); a window that settles at another size
// without having had that one gets the groups' places back. Text that is not base64, or an
// unknown version, refuses the section.
//
// Notifications (the owner's callback, UI thread): Showing before a pane is shown by ShowPane,
// Action with DockingAction::Activated when a pane becomes active and DockingAction::Closed
// when the user closed it (the pane still exists; the owner may DestroyPane it), ContextMenu on
// a right click on a pane or a tab, MenuButton when the menu button in a pane's caption was
// clicked (only panes given one with SetMenuButton have it; it shows while the pane is docked
// with its caption drawn, left of the caption's float and close buttons).
//
// UI thread only.
#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"


class QFontMetrics;
class QIcon;
class QPoint;
class QTabBar;
class QTimer;
class QWidget;

namespace pugi {
class xml_node;
}

namespace ui {

// The docking directions, numbered as the frames pass them.
enum class DockSide { Left = 0, Right = 1, Top = 2, Bottom = 3 };

const char* DockSideName(DockSide side);

class DockingPaneManager;

class DockingPane {
public:
    int GetID() const { return id_; }
    int GetIconID() const { return iconId_; }
    void SetIconID(int id) { iconId_ = id; }
    std::string GetTitle() const;
    void SetTitle(const std::string& title);
    // The icon of its caption and tab (the owner loads it from the icon id).
    void SetIcon(const QIcon& icon);
    // The least size of the pane (the hosted window keeps kLeastContent in each direction besides).
    void SetMinTrackSize(QSize size);
    void SetMaxTrackSize(QSize size);

    // The menu button in the pane's caption (off in a new pane). A click notifies MenuButton.
    void SetMenuButton(bool on);
    bool HasMenuButton() const { return menuButton_ != nullptr; }
    QAbstractButton* GetMenuButton() const { return menuButton_.data(); }

    // The window the pane hosts (owned by the dock widget from then on); null detaches.
    void Attach(QWidget* child);
    QWidget* GetChild() const;

    bool IsClosed() const { return closed_; }
    bool IsFloating() const;
    // Open and docked in one of the frame's dock areas (not floating).
    bool IsDocked() const;
    // Where the pane stands now.
    DockSide GetSide() const;

    QDockWidget* GetDockWidget() const { return dock_.data(); }

    // The width the caption needs for its whole title with its buttons, and whether `at`
    // (dock widget coordinates) is on a caption drawn narrower than that (its tooltip then
    // names the pane).
    int CaptionRoom() const;
    bool CaptionCutAt(QPoint at) const;

    // The least width and height of the window a pane hosts.
    static constexpr int kLeastContent = 64;

    // Room the caption's float and close buttons take beside the title, and the menu button.
    static constexpr int kCaptionButtonsRoom = 48;
    static constexpr int kMenuButtonRoom = 20;

private:
    friend class DockingPaneManager;
    void ApplyMinimumSize();
    // The height of the caption above the hosted window (measured again once the pane is laid out).
    int CaptionExtent() const;
    // The caption's height as the dock's style draws it; MeasureCaption takes it from the
    // docked pane as laid out.
    int CaptionAsDrawn();
    void MeasureCaption();
    // Puts the menu button left of the caption's float and close buttons (hidden while the
    // caption is not drawn or the pane floats).
    void PlaceMenuButton();
    DockingPane(DockingPaneManager* manager, int id, QDockWidget* dock) : manager_(manager), id_(id), dock_(dock) {}

    DockingPaneManager* manager_;
    int id_;
    int iconId_ = 0;
    QPointer<QDockWidget> dock_; // the frame owns it
    QPointer<QAbstractButton> menuButton_; // a child of the dock widget
    bool closed_ = true;
    DockSide lastSide_ = DockSide::Left; // the side it was put at (floating panes keep it)
    QSize defaultSize_;
    QSize minTrack_{0, 0}; // the owner's minimum; the title may ask for more width
    int captionExtent_ = 0; // the caption's height (as the pane was made, then as laid out)
    QRect floatRect_;      // the last floating rectangle (frame coordinates of the screen)
    long long order_ = 0;  // creation order, the tie-break of layouts
};

// One pane of a layout as written and read.
struct DockingPaneState {
    int id = 0;
    int iconId = 0;
    std::string title;
    DockSide side = DockSide::Left;
    int group = 0;
    int tab = 0;
    bool selected = false;
    bool floating = false;
    bool visible = true;
    QSize size;        // docked size
    QRect floatRect;   // floating rectangle
};

struct DockingLayout {
    static constexpr int kVersion = 1;
    static constexpr int kMaxLayoutPanes = 1000;
    static constexpr int kMaxExtent = 100000;

    static constexpr int kArrangementVersion = 1;
    static constexpr std::size_t kMaxArrangementBytes = 1 << 20;

    bool captionsHidden = false;
    std::vector<DockingPaneState> panes;
    // The main window's arrangement of its dock areas (QMainWindow::saveState), empty when
    // the layout has none, and the size of the window it was taken from.
    QByteArray arrangement;
    QSize arrangementFrame;

    // Reads the section; on refusal returns false with the reason in *error and leaves the
    // layout empty.
    bool Load(const pugi::xml_node& section, std::string* error);
    void Save(pugi::xml_node& section) const;
};

enum class DockingNotify { Showing = 1, ContextMenu = 2, Action = 4, MenuButton = 5 };
enum class DockingAction { None = 0, Closed = 3, Activated = 14 };

struct DockingNotification {
    DockingNotify code;
    DockingPane* pane;
    DockingAction action = DockingAction::None;
    const QPoint* where = nullptr; // ContextMenu: the global cursor position, valid during the call
};

// Keeps a shown frame at its size while panes are made and put together: the half-built
// arrangement (panes docked one by one, each on a side of its own until it is tabbed or split
// into its place) asks for more room than the frame has, and a frame that grew for it would
// leave its screen, or the maximised state its window manager gave it. When the hold ends the
// frame takes the least size of the arrangement built. A hidden frame is not held.
class FrameSizeHold {
public:
    explicit FrameSizeHold(QMainWindow* frame);
    ~FrameSizeHold();
    FrameSizeHold(const FrameSizeHold&) = delete;
    FrameSizeHold& operator=(const FrameSizeHold&) = delete;

private:
    QPointer<QLayout> layout_;
    QLayout::SizeConstraint constraint_ = QLayout::SetDefaultConstraint;
};

class DockingPaneManager {
public:
    explicit DockingPaneManager(QMainWindow* frame);
    ~DockingPaneManager();
    DockingPaneManager(const DockingPaneManager&) = delete;
    DockingPaneManager& operator=(const DockingPaneManager&) = delete;

    // The owner's notification handler, called on the UI thread from inside the manager's
    // calls and Qt's events; its answer tells whether it handled the notification. On Closed it
    // may DestroyPane the pane (the manager touches the pane no more after the call).
    using Notifier = std::function<bool(const DockingNotification&)>;
    void SetNotifier(Notifier n) { notifier_ = std::move(n); }

    // Makes a pane with a new id (null when the id is taken or not positive), docked at `side`
    // beside `neighbour` (split, not tabbed) or at the frame edge. It starts shown.
    DockingPane* CreatePane(int id, QSize size, DockSide side, DockingPane* neighbour = nullptr);
    // Makes a pane with a new id tabbed straight into the group of `target`, a docked pane, and
    // in front of it: the group keeps its place and the rest of the frame its sizes (a pane
    // docked first and tabbed afterwards makes a split for that moment, which moves the other
    // splitters). Without such a target it is docked as CreatePane docks it at `side`.
    DockingPane* CreateTabbedPane(int id, QSize size, DockingPane* target, DockSide side);
    DockingPane* FindPane(int id) const;
    std::vector<DockingPane*> GetPanes() const; // in creation order

    // Tabs `pane` into the group of `target`.
    void AttachPane(DockingPane* pane, DockingPane* target);
    void DockPane(DockingPane* pane, DockSide side, DockingPane* neighbour = nullptr);
    // Floats the pane in `rect` (screen coordinates of the frame's screen); an invalid rect
    // uses the pane's last floating rectangle.
    void FloatPane(DockingPane* pane, QRect rect);
    // Shows (notifying Showing first), raises its tab and, when `activate`, gives it the focus.
    // A docked pane that comes up squeezed gets room (GiveRoom).
    void ShowPane(DockingPane* pane, bool activate = true);
    // A docked pane shown with less than half of its default width or height (the panes that
    // share its split left it no more than its caption or toolbar) gets its default extent
    // back in that direction, taken from the panes beside it; the main window keeps its size.
    // On a shown frame, where that would squeeze another pane in front under its least size or
    // 64 pixels of its client, it gets its own least extent (64 pixels of its client) on the
    // same terms, or keeps what it has and nothing moves.
    // On a frame not shown yet it is done once the frame has settled. A pane that already has
    // half of its default extent keeps the size the user or the layout gave it.
    void GiveRoom(DockingPane* pane);
    // The extent along `o` (height for vertical) of the place a docked pane stands in: its own
    // dock's, or its tab group's with the tab row; 0 when it is not docked.
    int PlaceExtent(DockingPane* pane, Qt::Orientation o) const;
    // `pane` was just split off `neighbour` along `o` (CreatePane beside it), whose place was
    // `placeBefore` long: the two share that place, the pane with its default extent but no
    // more than half of it and the neighbour with the rest, so nothing outside the place moves
    // (the main window sizes a new split from its panes' size hints otherwise).
    void ShareSplit(DockingPane* pane, DockingPane* neighbour, int placeBefore, Qt::Orientation o);
    // The pane's size was just given on purpose (a split shared with a neighbour): room that
    // waits to be given to it is not.
    void KeepGivenSize(DockingPane* pane);
    void ClosePane(DockingPane* pane);
    void ActivatePane(DockingPane* pane);
    DockingPane* GetActivePane() const { return active_; }
    // Removes and deletes the pane (later, when called from one of its own events).
    void DestroyPane(DockingPane* pane);
    void DestroyAll();

    // Runs `task` once the frame is shown and its size has settled (no resize for
    // kSettleMs), or kSettleMs after the call when that happened already. Layouts use it to
    // hold panes at fixed widths while the frame is laid out at the size it is shown at, and
    // free them afterwards. The tasks of a frame that is destroyed first never run.
    static constexpr int kSettleMs = 300;
    void AfterLayoutSettles(std::function<void()> task);
    // Does now, before the frame paints again, what waits for a shown frame to settle (the
    // tasks, and the room for panes shown squeezed), when the frame is shown at the size it
    // keeps: a layout rebuilt on a shown window then shows at once as it stands once settled,
    // with no stage in between. Nothing is done while a stored arrangement waits for the
    // frame's size.
    void SettleNow();
    // True while work waits for the frame to settle: tasks given to AfterLayoutSettles, or a
    // stored arrangement waiting for the frame to open at the size it was taken at.
    bool SettlePending() const
    {
        return !afterSettle_.empty() || pendingArrangement_.has_value() || !roomPending_.empty();
    }

    // Brings a shown frame (not full screen) that grew past its screen's working area back
    // inside it: no bigger than the area where its panes' least sizes allow, and moved onto
    // it. A layout built on a shown frame can make it grow while its panes are put together.
    void KeepFrameOnScreen();

    // Pane captions (title bars) shown or hidden for every pane.
    void ShowCaptions(bool show);
    bool CaptionsShown() const { return captionsShown_; }

    // The current layout of every pane.
    DockingLayout GetLayout() const;
    // Puts the panes of the shown frame back in the splits and splitters' places of `state`
    // (a layout's arrangement, GetLayout), when the frame has the size `frame` they were taken
    // at; the panes stay shown or closed as they are. False when the frame has another size
    // (nothing changes) or when it grew while they were put in place (new tab rows ask for
    // more width at first), which leaves them squeezed back: the caller tries again once the
    // frame has its size back.
    bool RestoreArrangement(const QByteArray& state, QSize frame);
    // Applies a layout. Every pane it names must exist already (the owner creates them first);
    // otherwise nothing changes and false is returned with the reason. Panes the layout does
    // not name are closed.
    bool SetLayout(const DockingLayout& layout, std::string* error);

    QMainWindow* GetFrame() const { return frame_.data(); }

    // Tab rows. A docked group's tab row shows every label whole: while the screen has room,
    // the group is at least as wide as its row, which makes that row part of the frame's
    // minimum width. Where the rows in one-line form would make the frame wider than its
    // screen, the rows that gain most are drawn compact, one after another, until the frame
    // fits: less padding beside each label, and a label of several words on two lines, split at
    // the space nearest its middle. Where even that is wider than the screen's working area,
    // the widest rows scroll, one after another, with arrow buttons at their end (labels stay
    // whole and are scrolled into view; each tab's tooltip names its pane), and when that is
    // not enough the captions' titles give up their width too (cut, named whole in the
    // caption's tooltip). The frame then never needs more width than its screen gives.
    static constexpr int kCompactTabPadding = 10;
    static QStringList SplitTabLabel(const QString& label, const QFontMetrics& metrics);
    // The lines a tab's label is drawn on.
    static QStringList TabLabelLines(const QTabBar* bar, int index);
    static bool IsCompactTabRow(const QTabBar* bar);
    // The row scrolls with arrow buttons (its screen is too narrow for it).
    static bool IsScrollingTabRow(const QTabBar* bar);
    // The captions' titles may be cut (the screen is too narrow for them whole).
    bool CaptionsCut() const { return captionsCut_; }
    // Chooses the form of every tab row of the frame again (soon, once the current event is
    // handled). The manager does it itself when panes are made, moved, shown, closed or
    // renamed, when a layout is applied and when the frame is shown.
    void RefitTabRows();
    // The widest the frame is meant to be, when narrower than its screen (a reduced window);
    // 0 for the screen's width. Rows go compact for it as they do for the screen.
    void SetTabRowRoom(int width);

private:
    // A pane with a new dock, registered and not placed yet (null when the id is taken or not
    // positive).
    DockingPane* NewPane(int id, QSize size);
    void RefitTabRowsLater();
    // Gives the panes waiting for room theirs (GiveRoom), on a shown frame.
    void GiveRoomPending();
    // Gives the pane `want` pixels along `o` (height for vertical), or else its least extent,
    // unless that squeezes another pane in front under its least extent.
    // A pane given room while a layout is put together on a hidden window (not `guarded`)
    // takes the room as the main window gives it: the shares are made again as the window settles.
    void GiveRoomAlong(DockingPane* pane, Qt::Orientation o, int want, bool guarded);
    // What a pane in front keeps when another is given room: its least size and kLeastClient
    // pixels of its client. A few pixels of rounding in the splits are not a squeeze.
    static constexpr int kLeastClient = 64;
    static constexpr int kRoundingSlack = 4;
    int LeastExtent(const DockingPane* pane, Qt::Orientation o) const;
    // The place of a dock in its dock area: the dock with its group's tab row.
    QRect PlaceOf(QDockWidget* dock) const;
    // The dock in front in `dock`'s place: its tab group's shown tab, or the dock itself when it
    // is not tabbed or its group's tab row is not made yet.
    QDockWidget* PlaceFront(QDockWidget* dock) const;
    // The docked panes in front (shown, and on top of their tabs).
    std::vector<DockingPane*> FrontDockedPanes() const;
    class Filter;
    friend class DockingPane;

    bool Notify(const DockingNotification& n) { return notifier_ ? notifier_(n) : false; }
    void OnUserClosed(DockingPane* pane);
    void OnContextMenu(DockingPane* pane, QPoint global);
    DockingPane* PaneOfDock(const QDockWidget* dock) const;
    void FitTabRows();
    static void SetScrolling(QTabBar* bar, bool on);
    void SetCaptionsCut(bool cut);
    void PlaceDocked(DockingPane* pane, DockSide side, DockingPane* neighbour);
    // The docks tabbed together with `dock`, in tab order (empty when it stands alone), and
    // the one on top.
    std::vector<QDockWidget*> TabGroupOf(QDockWidget* dock, QDockWidget** current = nullptr) const;

    QPointer<QMainWindow> frame_;
    std::unique_ptr<Filter> filter_;
    std::vector<std::unique_ptr<DockingPane>> panes_;
    DockingPane* active_ = nullptr;
    Notifier notifier_;
    QTimer* settle_ = nullptr; // owned by filter_
    QTimer* tabFit_ = nullptr; // owned by filter_
    bool fittingTabs_ = false;
    bool captionsCut_ = false;
    int tabRowRoom_ = 0;
    std::vector<std::function<void()>> afterSettle_;
    std::vector<int> roomPending_; // pane ids that get room once the frame has settled
    std::vector<int> roomGuarded_; // of those, the panes shown on a shown frame (GiveRoomAlong)
    bool settlingRoom_ = false;    // the room waiting for the frame to settle is being given
    // The arrangement of a layout set while the frame was hidden: applied when the frame shows
    // at the size it was taken at, dropped when the frame settles at another size.
    struct Arrangement {
        QByteArray state;
        QSize frame;
        std::vector<int> raised; // pane ids brought to the top of their tabs
        std::vector<DockingPaneState> groups; // the layout's groups, for a frame of another size
        bool appliedAtItsSize = false;        // the frame had the size since the layout was set
        int maximiseWaits = 0;                // settling times waited for a maximise to arrive
    };
    static constexpr int kMaximiseWaits = 5;
    std::optional<Arrangement> pendingArrangement_;
    // Restores the arrangement's splits (the panes stay shown or closed as they are); true when
    // they were placed at the frame's size (a shown frame that grew while they were put in
    // place has them squeezed back).
    bool ApplyArrangement(const Arrangement& a);
    // Builds the sides group by group from the layout's docked panes and gives each group its
    // size; returns the panes brought to the top of their tabs. With `keepShown` the panes keep
    // being shown or closed as they are now (the layout was set a while ago), and panes gone
    // or floated since are left out.
    std::vector<DockingPane*> PlaceGroups(const std::vector<DockingPaneState>& panes, bool keepShown);
    void ApplyPendingArrangementAtItsSize();
    bool applyingArrangement_ = false; // the frame's events while an arrangement is put in place
    // The frame and its least size are within its screen's working area.
    bool FitsItsScreen() const;
    bool captionsShown_ = true;
    long long nextOrder_ = 0;
};

} // namespace ui
