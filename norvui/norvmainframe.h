// CNorvMainFrame: the main-window base from which the application's main frame derives. It
// keeps the registry of docking panes (CNorvPane objects, owned, by docking id), creates,
// shows, docks, floats and removes them, makes a pane's window when its docking pane is first
// shown, offers the pane context menu, keeps the active pane, broadcasts pane actions, and
// keeps the whole window layout in XML files in the per-user configuration folder:
//
//   <config>/<B><suffix>_gui.xml    the main layout (loaded at creation, written at the end)
//   <config>/<B><suffix>_gui1.xml   "Layout 1"
//   <config>/<B><suffix>_gui2.xml   "Layout 2"
//
// with <config> = GetUserConfigFolder(B) and B the program's file name without folder and
// extension. A layout document has the root "Settings" and the sections "DockingPane" (every
// docking pane with its docking id, icon id = pane id, and place), "NorvGUI" (theme, texts
// below toolbar icons, hidden pane title bars, tools text), one section per pane with options
// (MakeSectionName("<title>_<pane id>_<docking id>")) and "WindowPlacement". A file is written
// through "<name>.tmp" and a rename; a failed write is reported (false and a diagnostic).
//
// Docking ids: 100 plus a counter (101, 102, ...); after a layout was loaded the counter is the
// largest docking id minus 100, so new panes never reuse a loaded id.
//
// Themes: 2 "Norvek Blue", 6 "Norvek Blue Vista", 4 "Icy Gray". The theme number is kept, saved
// and broadcast to the panes (pane action 10); the command bars and pane captions take the
// theme's colours (platform/ui/theme.h).
//
// Message 1175 (WM_USER + 151) may be posted from any thread: NotifyPanes(lParam, none, wParam).
// Everything else runs on the UI thread.
#pragma once

#include <QRect>
#include <QSize>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "norvui/norvpane.h"
#include "platform/ui/frame.h"

class CCustomToolsMenu;
class CNorvPropExchange;
class CToolRec;
class QMenu;
class QToolBar;

// Command and resource ids of the main-frame base.
constexpr UINT ID_NORV_CUSTOMIZE_FRAME = 46004;
constexpr UINT ID_TEXT_BELOW_TOOLBAR_ICONS = 46005;
constexpr UINT ID_THEME_ICY_GRAY = 46009;
constexpr UINT ID_THEME_NORVEK_BLUE = 46010;
constexpr UINT ID_LAYOUT_RESET = 46011;
constexpr UINT ID_LAYOUT_SAVE_TO_FILE = 46012;
constexpr UINT ID_LAYOUT_LOAD_FROM_FILE = 46013;
constexpr UINT ID_LAYOUT_APPLY_1 = 46014;
constexpr UINT ID_LAYOUT_APPLY_2 = 46015;
constexpr UINT ID_LAYOUT_TOOLBAR = 46016;
constexpr UINT ID_THEME_NORVEK_BLUE_VISTA = 46062;
constexpr UINT ID_LAYOUT_SAVE_AS_1 = 46065;
constexpr UINT ID_LAYOUT_SAVE_AS_2 = 46066;
constexpr UINT ID_HIDE_WINDOW_TITLE_BARS = 46067;
constexpr UINT ID_PANE_TOGGLE_TOOLBAR = 46091;
constexpr UINT ID_PANE_FLOAT_AND_CENTER = 46099;
constexpr UINT ID_PANE_DOCK_TOP = 46100;
constexpr UINT ID_PANE_DOCK_BOTTOM = 46101;
constexpr UINT ID_PANE_DOCK_LEFT = 46102;
constexpr UINT ID_PANE_DOCK_RIGHT = 46103;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_STATUS_LOGO_PANE = 59145;
constexpr UINT WM_NORV_NOTIFY_PANES = WM_USER + 151; // 1175

constexpr int kThemeNorvekBlue = 2;
constexpr int kThemeIcyGray = 4;
constexpr int kThemeNorvekBlueVista = 6;

// The GUI options of the layout's "NorvGUI" section.
class CNorvGUIOptions {
public:
    virtual ~CNorvGUIOptions() = default;
    // "NorvGUITheme" (default 6), "TextBelowToolbarIcons", "HideTitleBars" (false), "Tools" ("").
    virtual void Exchange(CNorvPropExchange& px);

    int m_nTheme = kThemeNorvekBlue;
    int m_bTextBelowIcons = 0;
    int m_bHideTitleBars = 0;
    std::string m_strTools;
};

// The main window's placement as the "WindowPlacement" section keeps it (screen pixels; the
// normal rectangle's right and bottom are exclusive).
struct NorvWindowPlacement {
    int flags = 0;
    int showCmd = SW_SHOW;
    int minX = 0, minY = 0;
    int maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CNorvMainFrame : public ui::CFrameWnd {
public:
    explicit CNorvMainFrame(int frameResourceId);
    ~CNorvMainFrame() override;

    // The one main frame of the process (null when none lives).
    static CNorvMainFrame* GetMainFrame();
    // The current theme number of the main frame (2, 4 or 6; 2 when there is no frame).
    static int GetAppOption();

    void SetLoadLayoutOnCreate(bool on) { m_loadLayoutOnCreate = on; }
    void SetSaveLayoutOnDestroy(bool on) { m_saveLayoutOnDestroy = on; }
    void SetMenuButtonTogglesToolbar(bool on) { m_menuButtonTogglesToolbar = on; }
    int GetFrameResourceId() const { return m_frameResourceId; }
    void RemoveLogoPane();
    // Docks `toolbar` on the dock line of `leftToolbar`, after it.
    void DockRightOf(QToolBar* toolbar, QToolBar* leftToolbar);

    // ---- panes ----
    // Creates and registers a docking pane for `pane` (the frame owns the pane from then on):
    // docking id 100 + the incremented counter, the pane's default size, docked at `direction`
    // (0 left, 1 right, 2 top, 3 bottom) beside `neighbour` or at the frame edge, or with
    // kTabDirection as a tab of the docked `neighbour`, in front (on the right without one); title,
    // icon id (the pane id) and track sizes from the pane. The pane's window is made at once, since
    // the docking pane shows from the start.
    static constexpr int kTabDirection = 4;
    ui::DockingPane* AddDockingPane(CNorvPane* pane, int direction, ui::DockingPane* neighbour = nullptr);
    // Shows the pane (the frame owns it from then on): a pane without a docking pane gets one at
    // the left edge and floats centred in the frame; a closed pane comes back floating where it
    // was (or centred); a pane on view is raised and activated.
    void ShowPane(CNorvPane* pane);
    CNorvPane* FindPane(int paneId) const;
    CNorvPane* GetActivePane();
    // Unregisters and deletes the pane and its docking pane.
    void RemovePane(CNorvPane* pane);
    void DestroyAllPanes() override;
    void ResetLayout();
    // The registered panes in docking-id order.
    std::vector<CNorvPane*> GetPanes() const;
    int GetDockingCounter() const { return m_dockingCounter; }
    CNorvPane* GetContextMenuPane() const { return m_contextPane; }
    // The pane under the last right click (the target of the context-menu commands).
    void SetContextMenuPane(CNorvPane* pane) { m_contextPane = pane; }
    // The context menu of panes (menu 14418), items brought up to date; owned by the caller.
    QMenu* CreatePaneContextMenu();

    // Calls OnPaneAction on every registered pane except the sender.
    virtual void NotifyPanes(int code, CNorvPane* sender, LPARAM param);
    virtual void SetActivePane(CNorvPane* pane) { m_activePane = pane; }

    // The floating rectangle centred in a client area of `client` size, in client coordinates.
    static QRect ComputeCenteredFloatRect(QSize paneDefaultSize, QSize client);
    // The same for a pane of this frame, in screen coordinates.
    QRect CenteredFloatRect(CNorvPane* pane) const;

    // ---- layouts ----
    // Loads and applies a layout file. Missing or unreadable: the default layout (false). Read
    // but not applicable (not a layout document, a pane that cannot be recreated): every pane
    // is removed, the default layout is built, the obsolete-layout flag is set (false).
    bool LoadLayoutXml(const std::filesystem::path& path);
    // LoadLayoutXml, then placement, theme and title bars as RestoreWindowPlacement does.
    bool ApplyLayoutFile(const std::filesystem::path& path);
    // Applies the placement read last (when its maximised position is not (0, 0)) and shows
    // the frame; then the theme and the title bars of the GUI options.
    void RestoreWindowPlacement(int showCmd);
    bool ApplySavedLayout(int index);
    bool LayoutFileExists(int index) const;
    bool SaveLayoutToFile(const std::filesystem::path& path);
    void ReadWindowPlacement(const std::filesystem::path& path);
    bool LoadLayout(const pugi::xml_document& doc);
    void SaveLayout(pugi::xml_document& doc);
    bool IsObsoleteLayout() const { return m_obsoleteLayout; }
    // The names other parts of the program use for the same operations.
    bool HasSavedLayout(int index) const { return LayoutFileExists(index); }
    bool LoadSavedLayout(int index) { return ApplySavedLayout(index); }
    bool LoadLayoutFile(const std::filesystem::path& path) { return LoadLayoutXml(path); }
    void LoadWindowPlacement(const std::filesystem::path& path) { ReadWindowPlacement(path); }
    void DockBarRightOf(QToolBar* toolbar, QToolBar* leftToolbar) { DockRightOf(toolbar, leftToolbar); }
    int GetResourceId() const { return m_frameResourceId; }
    // Why the last LoadLayoutXml fell back to the default layout ("" when it did not).
    const std::string& GetLayoutFailure() const { return m_layoutFailure; }

    // Each of " -*/!,.?=()[]{}:;" becomes '_'; a leading digit gets an 'N' in front.
    static std::string MakeSectionName(const std::string& text);
    std::string PaneSectionName(const CNorvPane* pane) const;

    const std::string& GetConfigFolder() const { return m_configFolder; }
    const std::string& GetMainLayoutFile() const { return m_mainLayoutFile; }
    // Layout file 1 (index 0) or 2 (index 1).
    const std::string& GetLayoutFile(int index) const { return index == 0 ? m_layoutFile1 : m_layoutFile2; }

    void ApplyTheme(int themeNumber);
    int GetCurrentTheme() const { return m_currentTheme; }
    CNorvGUIOptions& GetGUIOptions() { return m_guiOptions; }
    NorvWindowPlacement& GetWindowPlacement() { return m_placement; }
    bool GetTextBelowToolbarIcons() const { return m_textBelowIcons; }
    void SetTextBelowToolbarIcons(bool on);

    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // ---- tools ----
    // Adds the Tools menu (14003 "Tools": the tools placeholder 46003, a separator and
    // 46004 "Customize...") to `parent` (the menu bar when null).
    // `customizeAt` as for AddToolsEntries.
    QMenu* AddToolsMenu(QMenu* parent = nullptr, const char* customizeAt = nullptr);
    // Puts the Tools menu's entries (the placeholder, a separator and "Customize...") at the end
    // of an existing menu, which then expands the tools as the Tools menu does. A frame whose
    // menus hold 46004 "Customize..." elsewhere names that place (`customizeAt`, "Window >
    // Customize...") and the entries are the placeholder alone: the placeholder of an empty
    // list sends the user there, and no menu repeats the command.
    void AddToolsEntries(QMenu* menu, const char* customizeAt = nullptr);
    CCustomToolsMenu* GetToolsMenu() const { return m_toolsMenu.get(); }
    // Runs a tool with its arguments expanded for GetActiveDocumentPath; when it cannot be
    // started, "Unable to run tool..." names the title, command, arguments and folder. Nothing
    // happens without a record.
    void OnExecuteTool(const CToolRec* tool);
    // Whether the customise dialog offers the tools page (on at start).
    void SetShowToolsPage(bool on) { m_showToolsPage = on; }
    bool GetShowToolsPage() const { return m_showToolsPage; }

protected:
    // Window creation: status bar with the maker's name, Ctrl+T, the "Standard" toolbar, the
    // derived frame's command bars, the "Norvek Blue" theme, then the main layout when
    // load-layout-on-create is set, then OnFrameCreated. 0, or -1 on failure.
    int OnCreate() override;
    // Writes the main layout when save-layout-on-destroy is set, then removes every pane.
    void OnDestroy() override;

    // Hooks of the derived frame.
    virtual int CreateCommandBars() { return 0; }
    // The customise dialog: the tools page (when show-tools-page is set; it stores its list
    // when the dialog closes with OK) and the toolbar options page.
    virtual void ShowCustomizeDialog();
    void CreateDefaultLayout() override {}
    // A new, unregistered pane for a pane id named by a layout (null refuses the layout).
    virtual CNorvPane* CreatePane(int /*paneId*/, int /*dockingId*/) { return nullptr; }
    virtual void AddDefaultTools() {}
    virtual void OnFrameCreated() {}
    virtual std::string GetActiveDocumentPath() { return {}; }
    virtual void LoadExtraState(const pugi::xml_node& /*root*/) {}
    virtual void SaveExtraState(pugi::xml_node& /*root*/) {}

    // Computes the layout file names for the base name B and a name suffix.
    void ComputeLayoutPaths(const std::string& baseName, const std::string& suffix);
    // The program's file name without folder and extension.
    static std::string ProgramBaseName();
    QToolBar* GetStandardToolbar() const { return m_standardToolbar; }
    void ClearStandardToolbar() { m_standardToolbar = nullptr; }

private:
    ui::DockingPane* CreatePaneForId(int iconId, int dockingId) final;
    void SaveLayoutSections(pugi::xml_node& root) final;
    bool LoadLayoutSections(const pugi::xml_node& root, std::string* error) final;
    bool OnDockingNotify(const ui::DockingNotification& n) override;

    ui::DockingPane* MakeDockingPane(CNorvPane* pane, int dockingId, int direction, ui::DockingPane* neighbour);
    void AttachPaneWindow(CNorvPane* pane, ui::DockingPane* docking);
    CNorvPane* PaneOfDocking(const ui::DockingPane* docking) const;
    bool ApplyLayoutCommand(const std::filesystem::path& path);
    void PlacementFromWindow();
    void ExchangePlacement(CNorvPropExchange& px);
    void Repaint();
    void FallBack(const std::string& why, bool obsolete);

    std::map<UINT, std::unique_ptr<CNorvPane>> m_panes; // by docking id
    std::unique_ptr<CCustomToolsMenu> m_toolsMenu;
    // Why the tools placeholder of an empty list is greyed: where the user adds a tool.
    std::string m_noToolsReason = "no tools yet: add one with Customize...";
    bool m_showToolsPage = true;
    int m_dockingCounter = 0;
    QToolBar* m_standardToolbar = nullptr;
    NorvWindowPlacement m_placement;
    CNorvGUIOptions m_guiOptions;
    int m_frameResourceId;
    CNorvPane* m_activePane = nullptr;
    CNorvPane* m_contextPane = nullptr;
    std::string m_configFolder;
    std::string m_mainLayoutFile;
    std::string m_layoutFile1;
    std::string m_layoutFile2;
    std::string m_layoutFailure;
    bool m_loadLayoutOnCreate = true;
    bool m_saveLayoutOnDestroy = true;
    bool m_obsoleteLayout = false;
    bool m_menuButtonTogglesToolbar = true;
    bool m_textBelowIcons = false;
    int m_currentTheme = kThemeNorvekBlue;
};
