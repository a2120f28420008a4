// CPropGridWnd: the window of a property or definition pane. It owns the pane's property grid
// and the grid's update context, knows its pane and its source slot, and turns the grid's
// notification (WM_PROPERTYGRID_NOTIFY, 0x2ADF) into calls of virtual handlers by wParam code:
//
//   2 selection changed  -> OnSelectionChanged(item)
//   3 value changed      -> OnItemValueChanged(item)
//   4 in-place edit text -> OnEditChanged(edit)       (edit->GetItem() is the row)
//   7 in-place button    -> OnInplaceButtonDown(item)
//
// A derived window that must filter notifications (its source missing, all sources recording)
// overrides OnGridNotify and calls the base for the dispatch. Handlers may rebuild the grid:
// the item is not touched after the handler returns.
//
// Creation (Create, called by the pane's CreateClient): a child window of the parent with the
// control id 0xE900; WM_CREATE creates the grid as a child with control id 0, makes this window
// its owner, shows the help panel, switches on variable row heights and applies the grid theme;
// windows that build on creation then reset and build the grid (SetBuildOnCreate). WM_SIZE moves
// the grid over the whole client area and, for windows that ask for it, invalidates it.
//
// Keys: every key press and release that the focused control inside the window leaves
// unhandled reaches PreTranslateMessage (WM_KEYDOWN / WM_KEYUP with the virtual-key code)
// before it goes on; answering TRUE stops it there. CDefGridWnd uses it for the Delete key.
//
// The build idiom: BeginGridUpdate() (reset, the expanded categories and groups, the selected
// row and the top row remembered), categories and items with their ids and descriptions,
// EndGridUpdate() (state restored by item id: a row keeps its expansion and selection across a
// rebuild exactly when it keeps its id). GridUpdateScope does both around a block.
//
// UI thread only.
#pragma once

#include <QPoint>

#include <string>
#include <utility>
#include <vector>

#include "norvui/norvpane.h"
#include "platform/ui/propgrid.h"
#include "platform/ui/wnd.h"
#include "vantor3/panes/propbase/panekinds.h"

// The grid themes: 6 when the main frame's command-bar theme is 4, else 2; read-only text grey.
constexpr int kGridThemeOffice2003 = 2;
constexpr int kGridThemeForIcyGray = 6;
constexpr COLORREF kGridReadOnlyTextColor = RGB(128, 128, 128);

// Applies the grid theme of the main frame's current command-bar theme; nothing while no main
// frame exists.
void ApplyPropGridTheme(ui::CPropertyGrid& grid);

// Rewrites a row's caption when it differs from `text` (exact comparison) and repaints the row;
// sends no notification. False when nothing changed (or no item).
bool SetGridItemText(ui::CPropertyGridItem* item, const std::string& text);

// Keeps the in-place edit's text within `maxChars` characters: when it is longer, the default
// beep sounds (PaneHost().MessageBeep()), the whole text is selected and replaced by its first
// `maxChars` characters. True when the text was cut.
bool LimitInplaceEditText(ui::CPropertyGridInplaceEdit* edit, int maxChars);

// Selects and expands the category row of element `selected` and collapses the category rows
// of every other element 0 .. count-1 (rows found by idOfElement(k)); nothing when count is 0.
void SelectElementCategory(ui::CPropertyGrid& grid, int count, int selected, UINT (*idOfElement)(int));
// The number of rows the grid shows now (visible categories and items).
int CountVisibleRows(const ui::CPropertyGrid& grid);

// The virtual-key code of a Qt key (letters and digits as their upper-case character); 0 for
// keys without one here.
UINT VirtualKeyOfQtKey(int key);

class CPropGridWnd : public ui::CWnd, public CNorvCmdTarget {
public:
    CPropGridWnd();
    ~CPropGridWnd() override;

    // Makes the window as a child of `parent` (WS_CHILD | WS_VISIBLE, empty rectangle) with the
    // control id; WM_CREATE runs. FALSE when the window exists or its creation failed.
    BOOL Create(QWidget* parent, UINT controlId = AFX_IDW_PANE_FIRST);
    // Extended styles: WS_EX_STATICEDGE draws the thin sunken edge.
    void ModifyStyleEx(DWORD remove, DWORD add);
    DWORD GetExStyle() const { return m_exStyle; }
    DWORD GetStyle() const { return m_style; }
    UINT GetDlgCtrlID() const { return m_controlId; }

    ui::CPropertyGrid& GetGrid() { return m_grid; }
    const ui::CPropertyGrid& GetGrid() const { return m_grid; }
    ui::CPropertyGridUpdateContext& GetUpdateContext() { return m_context; }
    // The source slot the window works on (-1: none; single panes keep 0 or -1 as they choose).
    int GetSourceIndex() const { return m_sourceIndex; }
    void SetSourceIndex(int slot) { m_sourceIndex = slot; }
    CNorvPane* GetPane() const { return m_pane; }
    void SetPane(CNorvPane* pane) { m_pane = pane; }

    // ---- building ----
    // The full build of the grid (the pane Parts' BuildGrid); the base builds nothing.
    virtual void BuildGrid() {}
    // Empties the grid and shows the help panel.
    void ResetGrid();
    void BeginGridUpdate();
    void EndGridUpdate();
    class GridUpdateScope {
    public:
        explicit GridUpdateScope(CPropGridWnd& wnd) : m_wnd(wnd) { m_wnd.BeginGridUpdate(); }
        ~GridUpdateScope() { m_wnd.EndGridUpdate(); }
        GridUpdateScope(const GridUpdateScope&) = delete;
        GridUpdateScope& operator=(const GridUpdateScope&) = delete;

    private:
        CPropGridWnd& m_wnd;
    };

    // ---- operations other subsystems call ----
    // The grid item with that id, null when the grid holds none.
    ui::CPropertyGridItem* FindItem(UINT id) const;
    // Invalidates the grid window without erasing (nothing without a grid).
    void Redraw() const;
    // No row of the grid's list is shown selected.
    void ClearListSelection();
    // Applies the grid theme again (pane action 10).
    void ApplyGridTheme();
    // Gives the keyboard focus to the window (pane action 19).
    void FocusWindow();

    // ---- notifications ----
    // The dispatch by code; returns 0. Nothing is dispatched while notifications are silenced.
    virtual LRESULT OnGridNotify(WPARAM code, LPARAM lParam);
    // While one lives, the grid's notifications reach no handler: a refresh that writes values
    // into items whose setters notify (check boxes, sliders) does not re-enter the handlers.
    class SilentScope {
    public:
        explicit SilentScope(CPropGridWnd& wnd) : m_wnd(wnd) { ++m_wnd.m_silent; }
        ~SilentScope() { --m_wnd.m_silent; }
        SilentScope(const SilentScope&) = delete;
        SilentScope& operator=(const SilentScope&) = delete;

    private:
        CPropGridWnd& m_wnd;
    };
    bool IsSilenced() const { return m_silent > 0; }
    virtual void OnSelectionChanged(ui::CPropertyGridItem* /*item*/) {}
    virtual void OnItemValueChanged(ui::CPropertyGridItem* /*item*/) {}
    virtual void OnEditChanged(ui::CPropertyGridInplaceEdit* /*edit*/) {}
    virtual void OnInplaceButtonDown(ui::CPropertyGridItem* /*item*/) {}
    // WM_CONTEXTMENU at a screen point; the base shows nothing.
    virtual void OnContextMenu(const QPoint& /*screenPos*/) {}
    // A key the focused control left unhandled (WM_KEYDOWN / WM_KEYUP, virtual key in wParam);
    // TRUE stops it. The base lets every key go on.
    virtual BOOL PreTranslateMessage(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return FALSE; }
    // Commands of the pane's toolbar reach the window here (CNorvPane routes them); the base
    // handles none.
    bool OnCmdMsg(UINT /*id*/, ui::CmdCode /*code*/, ui::CCmdUI* /*cmdUI*/) override { return false; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    virtual void OnSize(int cx, int cy);
    // Windows whose WM_CREATE also resets and builds the grid (Source, Visualizations).
    void SetBuildOnCreate(bool on) { m_buildOnCreate = on; }
    // Windows whose WM_SIZE invalidates the grid after moving it.
    void SetInvalidateOnSize(bool on) { m_invalidateOnSize = on; }

private:
    class HostFrame;

    ui::CPropertyGrid m_grid;
    ui::CPropertyGridUpdateContext m_context;
    // Kept by BeginGridUpdate for EndGridUpdate: the expanded state of every row with children
    // by item id, and the top row's scroll position.
    std::vector<std::pair<UINT, bool>> m_expandedById;
    int m_scrollTop = 0;
    CNorvPane* m_pane = nullptr;
    int m_sourceIndex = -1;
    UINT m_controlId = 0;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    bool m_buildOnCreate = false;
    bool m_invalidateOnSize = true;
    int m_silent = 0;
};

// CDefGridWnd: the window of a definition pane. Every notification ends with the grid
// invalidated; the Delete key released while the grid has a selected row runs OnDeleteKey
// (the pane's guards and delete operation), and the key then goes on to the focused control.
class CDefGridWnd : public CPropGridWnd {
public:
    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    BOOL PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The Delete key with a selected row; the base does nothing.
    virtual void OnDeleteKey() {}
};
