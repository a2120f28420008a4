// CNorvPane: the base of every docking pane of the application. The main frame (CNorvMainFrame)
// places it in one docking pane of its docking-pane manager. Its content is one client window:
// a view made from the pane's view class, a control that the derived pane creates
// (CreateClient), or nothing. A pane may carry its own toolbar, with options (visible, side,
// texts below icons, large icons) that the main frame saves and restores with the layout.
//
// The pane's own window exists only for panes with a view class or a toolbar: a frame (a
// QMainWindow used as a child widget) that holds the toolbar and the client, forwards the keys
// it gets to the client, and routes the toolbar's commands: first its own (the toolbar context
// menu's commands), then the client's when the client window exists. A pane with neither hands
// the client control to the docking pane directly.
//
// UI thread only.
#pragma once

#include <QPointer>
#include <QToolBar>
#include <QSize>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/ui/cmdui.h"
#include "platform/ui/docking.h"
#include "platform/ui/wnd.h"

class QMainWindow;
class QMenu;
class QWidget;
class CNorvPropExchange;

// Command ids of the pane base.
constexpr UINT ID_NORV_CUSTOMIZE = 35001;
constexpr UINT ID_PANE_LARGE_ICONS = 46074;
constexpr UINT ID_PANE_TEXT_BELOW_ICONS = 46075;
constexpr UINT ID_PANE_HIDE_TOOLBAR = 46077;
// The pane actions the main frame sends.
constexpr int kPaneActionThemeChanged = 10;
constexpr int kPaneActionShownAgain = 19;
// The class library's initial-update message that a new view gets.
constexpr UINT WM_INITIALUPDATE = 0x0364;

// A client window that takes commands the pane does not handle.
class CNorvCmdTarget {
public:
    virtual ~CNorvCmdTarget() = default;
    virtual bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) = 0;
};

class CNorvPane : public ui::CWnd {
public:
    // The toolbar options of a pane, saved with the layout in the pane's own section.
    class Options {
    public:
        virtual ~Options() = default;
        // Writes or reads "m_bShowToolbar", "m_eToolbarPos", "m_bShowTextBelowIcons",
        // "m_bShowLargeIcons" (defaults false, 0, false, false).
        virtual void Exchange(CNorvPropExchange& px);

        int m_bShowToolbar = 0;
        int m_eToolbarPos = 0; // 0 top, 1 bottom, 2 left, 3 right
        int m_bShowTextBelowIcons = 0;
        int m_bShowLargeIcons = 0;
    };

    // Makes the view of a pane with a view class, as a child of `parent`; the pane owns it.
    using ViewFactory = std::function<std::unique_ptr<ui::CWnd>(QWidget* parent)>;

    explicit CNorvPane(int paneId);
    ~CNorvPane() override;

    // ---- overridables ----
    // Code 10: the colour theme changed; 19: the docking pane was shown again while it hosted
    // the pane's window (sender and parameter are then the pane itself).
    virtual void OnPaneAction(CNorvPane* sender, int code, LPARAM param);
    virtual bool CanClose() { return true; }
    virtual bool CanHide() { return true; }
    // Title of the docking pane and its tab, part of the options section's name.
    virtual std::string GetTitle() const = 0;
    virtual QSize GetMinTrackSize() const { return QSize(30, 30); }
    virtual QSize GetMaxTrackSize() const { return QSize(32000, 32000); }
    virtual QSize GetDefaultSize() const { return QSize(400, 400); }
    // Called once after the view was created; keeps it as the client window.
    virtual void AttachView(ui::CWnd* view);
    // The client control of a pane without a view class (null: none).
    virtual QWidget* CreateClient(QWidget* parent);
    virtual void ExchangeOptions(CNorvPropExchange& px);
    virtual bool IsFloatingOnly() const { return false; }
    virtual bool HasCaptionButtons() const { return false; }
    // Routes a command: the pane's own commands, then the client window's (when it exists).
    virtual bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);

    // ---- set-up (before the window exists) ----
    void SetToolbar(UINT toolbarResourceId, const std::string& caption = {});
    void SetViewClass(ViewFactory factory) { m_viewClass = std::move(factory); }
    bool HasViewClass() const { return static_cast<bool>(m_viewClass); }
    void SetOptions(std::unique_ptr<Options> options) { m_options = std::move(options); }
    Options* GetOptions() const { return m_options.get(); }

    // ---- toolbar ----
    void SetToolbarPosition(int barPosition);
    void ToggleToolbar();
    void ApplyOptions();
    bool GetLargeIcons() const;
    bool GetTextBelowIcons() const;
    bool IsToolbarVisible() const;
    void SetLargeIcons(bool on);
    void SetTextBelowIcons(bool on);
    // Copies the main frame's text-below-icons option to the pane's toolbar (nothing without one
    // or without a main frame).
    void SyncTextBelowIcons();
    // The toolbar's side (0 top, 1 bottom, 2 left, 3 right), 0 without a toolbar.
    int GetToolbarPosition() const;
    void UpdateMenuButtonOption();
    bool HasMenuButton() const { return m_menuButton; }
    // The context menu of the toolbar (its items' states set), owned by the caller.
    QMenu* CreateToolbarMenu(QWidget* parent);

    // ---- the pane's window (the main frame calls these when the docking pane is first shown) ----
    // Makes the pane's frame as a child of `parent` with the view in it; returns the view's
    // window widget (null when the view could not be made).
    QWidget* CreateViewFrame(QWidget* parent);
    // Makes the pane's frame (for panes with a toolbar and no view class).
    bool CreateToolbarFrame(QWidget* parent);
    // The pane's frame, null for panes without a window of their own.
    QMainWindow* GetFrameWidget() const;

    // Runs a command as a toolbar click does.
    void ExecuteCommand(UINT id);

    int GetPaneId() const { return m_paneId; }
    UINT GetToolbarResourceId() const { return m_toolbarId; }
    const std::string& GetToolbarCaption() const { return m_toolbarCaption; }
    QToolBar* GetToolbar() const { return m_toolbar.data(); }
    ui::DockingPane* GetDockingPane() const { return m_dockingPane; }
    void SetDockingPane(ui::DockingPane* pane) { m_dockingPane = pane; }
    // The client window: its widget, and its window object when it is one (views, lists).
    QWidget* GetClientWidget() const { return m_clientWidget.data(); }
    ui::CWnd* GetClientWnd() const { return m_clientWnd; }
    void SetClient(QWidget* widget, ui::CWnd* wnd = nullptr);

protected:
    // WM_CREATE of the pane's frame: builds the toolbar when a toolbar resource is set; -1 when
    // it cannot be built. Derived panes call it first.
    int OnCreate() override;
    // Fills the toolbar made for the resource id with its buttons (AddToolButton); false when
    // the resource cannot be loaded. The base adds none.
    virtual bool LoadToolbar(QToolBar* toolbar, UINT toolbarResourceId);
    // A button of the pane's toolbar that runs the command through the pane's routing.
    void AddToolButton(UINT id, const std::string& text);
    // One entry of a toolbar's button list: a command with its text and tooltip; id 0 is a
    // separator.
    struct ToolButton {
        UINT id;
        const char* text;
        const char* tip;
    };
    // The buttons of the list added to the toolbar in order, each with its tooltip.
    void AddToolButtons(std::span<const ToolButton> buttons);
    // The toolbar's update pass, as the frame runs one for its own bars: every 200 ms each
    // button takes the enabled, checked and visible state and the text its command's update
    // handler gives in the client view's routing. Started once, after the toolbar was built.
    void StartToolbarUpdates();
    void UpdateToolbarState();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    class PaneFrame;
    bool MakeFrame(QWidget* parent);
    void RelayoutBars();

    ui::DockingPane* m_dockingPane = nullptr;
    ViewFactory m_viewClass;
    QPointer<QWidget> m_clientWidget;
    ui::CWnd* m_clientWnd = nullptr;
    std::unique_ptr<ui::CWnd> m_view; // the view made from the view class
    std::unique_ptr<Options> m_options;
    int m_paneId;
    UINT m_toolbarId = 0;
    std::string m_toolbarCaption;
    QPointer<QToolBar> m_toolbar;
    bool m_largeIcons = false; // the pane's command bars' large-icons option
    bool m_menuButton = false;
};
