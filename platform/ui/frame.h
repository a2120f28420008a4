// CFrameWnd: a frame window on QMainWindow with command bars (menu bar and named toolbars whose
// actions carry command ids, accelerators), a status bar with panes by id, and a docking-pane
// manager whose layout is saved to and restored from our own XML file.
//
// Commands: a menu item, toolbar button or accelerator sends WM_COMMAND with its id to the
// frame's handle; the frame routes it to OnCmdMsg (see cmdui.h for the command map). The update
// pass (UpdateCommandUI) runs when a menu opens and on an idle timer while the frame is shown:
// for every command id it asks OnCmdMsg for the update handler and applies enabled, checked,
// visible and text to every action of that id.
//
// Layout files: a document with the root "Settings" holding the "CommandBars" section (the
// toolbars' places and the keyboard shortcuts, below), the "DockingPane" section (docking.h)
// and whatever a derived frame adds (SaveLayoutSections / LoadLayoutSections):
//
//     <CommandBars Version="1" ToolBarCount="1" ShortcutCount="1">
//       <ToolBar Name="File" Area="Top" Line="0" Index="0" Visible="1"/>
//       <Shortcut Id="46067" Keys="Ctrl+T"/>
//     </CommandBars>
//
// Toolbars stand in their dock area line by line, in Index order within a line; a toolbar the
// frame does not have is passed over. Keys are in Qt's portable text; empty keys remove the
// command's shortcut. A section that is not version 1, whose counts differ from its entries, or
// with an unknown area, a bad number or keys that do not read refuses the whole layout. A layout
// without the section keeps the toolbars and shortcuts as they are. A
// file is written through "<name>.tmp" and a rename. LoadLayoutFile recreates the panes the
// file names through CreatePaneForId; a pane it cannot make is left out with a diagnostic line
// and the rest of the layout kept. When the file is missing, or damaged in any way (not
// XML, a refused section, no pane that can be made), every pane is destroyed and
// CreateDefaultLayout builds the default layout. A damaged file is reported through
// win::ReportDiagnostic and kept in GetLayoutError(); a missing one is not reported.
//
// UI thread only.
#pragma once

#include <QKeySequence>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/cmdui.h"
#include "platform/ui/docking.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/wnd.h"

class QAction;
class QIcon;
class QKeyEvent;
class QWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;

namespace pugi {
class xml_document;
class xml_node;
}

namespace ui {

// A widget the user types text into (an editable line, text box, spin box or combo box), and a
// key that edits such a field (a typed character, Backspace, Delete, the caret keys, select
// all, copy, cut, paste, undo, redo): the window's accelerators and the panes' own keys leave
// those to the field.
bool IsTextEntry(const QWidget* w);
bool IsEditingKey(const QKeyEvent& e);

class CFrameWnd : public CWnd {
public:
    static constexpr const char* kLayoutRoot = "Settings";
    static constexpr const char* kDockingSection = "DockingPane";
    static constexpr const char* kCommandBarsSection = "CommandBars";

    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the main window, its status bar and docking-pane manager and the handle; WM_CREATE
    // follows (OnCreate). FALSE when the window exists or OnCreate failed.
    BOOL Create(const std::string& title);

    QMainWindow* GetMainWindow() const;
    DockingPaneManager* GetDockingPaneManager() const { return docking_.get(); }
    CStatusBar* GetStatusBar() const { return status_.get(); }

    // ---- command bars ----
    QMenuBar* GetMenuBar() const;
    // A popup on the menu bar (parent null) or in another popup.
    QMenu* AddMenu(const std::string& title, QMenu* parent = nullptr);
    // A context popup of the frame: its items are brought up to date before it opens; show it
    // with popup() or exec() and delete it (or keep it) as the caller likes.
    QMenu* CreateContextMenu();
    QAction* AddCommand(QMenu* menu, UINT id, const std::string& text, const QKeySequence& shortcut = {});
    void AddSeparator(QMenu* menu);
    // A named toolbar; null when the name is taken.
    QToolBar* AddToolBar(const std::string& name, UINT barId = 0, Qt::ToolBarArea area = Qt::TopToolBarArea);
    QAction* AddToolButton(QToolBar* bar, UINT id, const std::string& text, const QIcon* icon = nullptr);
    QToolBar* FindToolBar(const std::string& name) const;
    bool RemoveToolBar(const std::string& name);
    // A keyboard shortcut for a command, active anywhere in the frame.
    QAction* AddAccelerator(UINT id, const QKeySequence& keys);
    // The command's shortcut now (empty for none), and a new one (empty removes it): one
    // action of the command carries it.
    QKeySequence GetCommandShortcut(UINT id) const;
    void SetCommandShortcut(UINT id, const QKeySequence& keys);
    // Every live action that carries the id (menu items, buttons, accelerators).
    std::vector<QAction*> FindCommandActions(UINT id) const;
    // The command id an action carries, 0 for none.
    static UINT CommandIdOf(const QAction* action);
    // Wires an action made elsewhere (a context popup) to the command routing.
    void BindCommand(QAction* action, UINT id);

    // Sends WM_COMMAND for the id to this frame (what a click does).
    void ExecuteCommand(UINT id);
    // The update pass over every command id; see above.
    void UpdateCommandUI();
    // A menu that holds this property (true) makes its items as it opens: the update pass keeps
    // it on the menu bar while it shows nothing.
    static constexpr const char* kFilledOnOpenProperty = "norvFilledOnOpen";
    // The action's own tooltip and status text, followed by "(why)" when why is not empty.
    static void ShowDisabledReason(QAction* action, const std::string& why);
    // The idle timer's period (ms); 0 stops it.
    void SetIdleUpdateInterval(int ms);

    // Routes a command: Execute runs the handler, Update fills *cmdUI, HasHandler only tells.
    // True when handled. The base handles nothing.
    virtual bool OnCmdMsg(UINT id, CmdCode code, CCmdUI* cmdUI);

    // ---- layouts ----
    bool SaveLayoutFile(const std::filesystem::path& path);
    bool LoadLayoutFile(const std::filesystem::path& path);
    // The document parts on their own (the file calls use them).
    void SaveLayoutDocument(pugi::xml_document& doc);
    bool LoadLayoutDocument(const pugi::xml_document& doc, std::string* error);
    const std::string& GetLayoutError() const { return layoutError_; }
    // Set when the last LoadLayoutFile found a file it refused.
    bool LayoutRefused() const { return layoutRefused_; }

protected:
    int OnCreate() override { return 0; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The frame's close box: destroys the window; the application's main window also ends
    // the message loop (PostQuitMessage(0)).
    void OnClose() override;

    // Hooks of the layouts.
    virtual void CreateDefaultLayout() {}
    // A pane for an id named by a layout that does not exist yet; null refuses the layout.
    virtual DockingPane* CreatePaneForId(int iconId, int paneId);
    virtual void DestroyAllPanes();
    virtual void SaveLayoutSections(pugi::xml_node& /*root*/) {}
    virtual bool LoadLayoutSections(const pugi::xml_node& /*root*/, std::string* /*error*/) { return true; }
    // The docking manager's notifications; true when handled.
    virtual bool OnDockingNotify(const DockingNotification& /*n*/) { return false; }

private:
    class FrameWidget;
    struct Command {
        QPointer<QAction> action;
        UINT id;
    };
    void Track(QAction* action, UINT id);
    void FallBackToDefault(const std::string& why, const std::filesystem::path& path);
    void SaveCommandBars(pugi::xml_node& section) const;
    bool LoadCommandBars(const pugi::xml_node& section, std::string* error);

    std::unique_ptr<DockingPaneManager> docking_;
    std::unique_ptr<CStatusBar> status_;
    std::vector<Command> commands_;
    QTimer* idle_ = nullptr;
    std::set<UINT> shortcutsChanged_; // commands whose shortcut was set (kept also when removed)
    std::string layoutError_;
    bool layoutRefused_ = false;
};

} // namespace ui
