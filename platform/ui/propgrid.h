// The property grid: a tree of categories and items shown in two columns (caption, value) on a
// QTreeWidget. Every item has a numeric id (the panes pack several fields into it), a caption,
// a value text, a description, in-place flags (edit box, "..." button, drop-down list of
// constraints), read-only and hidden states, optional colours and in-place buttons.
//
// Notifications: the grid sends its owner window WM_PROPERTYGRID_NOTIFY (0x2ADF) with a code in
// wParam and, in lParam, the item (CPropertyGridItem*) or, for PGN_EDIT_CHANGED, the in-place
// edit (CPropertyGridInplaceEdit*). A value changed by the user reaches the owner through the
// item's value-changed path (CPropertyGridItem::OnValueChanged): the item stores the text and
// the grid notifies PGN_VALUE_CHANGED. The owner may rebuild the grid from its handler, so the
// grid touches neither the item nor its editors after sending a notification.
//
// Item hooks (virtual, the grid calls them): value drawing, left button down, double-click, key,
// edit accepted, selection and deselection (which build and remove the in-place controls),
// visibility changes. Items that draw their own controls (check boxes, swatches, in-place button
// rows, trackbars) override them; the base implementations are the grid's own behaviour.
//
// Test drivers: TypeText, ChooseConstraint, ClickExpandButton and ClickInplaceButton act on the
// real in-place widgets as a user would (text typed and Enter pressed, an entry chosen, a button
// clicked); LButtonDown, DoubleClick and PressKey send real mouse and key events to the grid.
//
// UI thread only. Items are owned by their parent (categories by the grid) and destroyed with it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"

class QComboBox;
class QLineEdit;
class QPainter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace ui {

class Prompts;
class CPropertyGrid;
class CPropertyGridItem;

// The grid's notification to its owner and its codes.
constexpr UINT WM_PROPERTYGRID_NOTIFY = WM_USER + 9951; // 0x2ADF
constexpr WPARAM PGN_SELECTION_CHANGED = 2;
constexpr WPARAM PGN_VALUE_CHANGED = 3;
constexpr WPARAM PGN_EDIT_CHANGED = 4;
constexpr WPARAM PGN_INPLACE_BUTTON_DOWN = 7; // "..." or an in-place button of the item

// In-place flags of an item.
constexpr UINT PGF_HAS_EDIT = 0x1;
constexpr UINT PGF_HAS_EXPAND_BUTTON = 0x2; // the "..." button
constexpr UINT PGF_HAS_COMBO_BUTTON = 0x4;  // drop-down list of the constraints

// Colour helpers shared by the grid and the items that draw themselves.
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// A number as text with exactly `decimals` digits after the point, in the "C" locale whatever
// the process locale ("%.*f").
std::string FormatFixed(double value, int decimals);

// The choices of an item: a text and a data value each, and the current one.
class CPropertyGridConstraints {
public:
    explicit CPropertyGridConstraints(CPropertyGridItem* owner) : owner_(owner) {}

    // Appends a choice; returns its index.
    int AddConstraint(const std::string& text, int data = 0);
    bool RemoveConstraint(int index);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    // Empty text / 0 for an index outside the list.
    std::string GetAt(int index) const;
    int GetDataAt(int index) const;
    // -1 when none matches.
    int FindConstraint(const std::string& text) const;
    int FindConstraintByData(int data) const;
    int GetCurrent() const { return current_; }
    void SetCurrent(int index) { current_ = index >= 0 && index < GetCount() ? index : -1; }

private:
    struct Entry {
        std::string text;
        int data;
    };
    void Changed();

    CPropertyGridItem* owner_;
    std::vector<Entry> entries_;
    int current_ = -1;
};

// The in-place edit box of the selected item (lParam of PGN_EDIT_CHANGED).
class CPropertyGridInplaceEdit {
public:
    CPropertyGridInplaceEdit(CPropertyGridItem* item, QLineEdit* edit);
    ~CPropertyGridInplaceEdit();
    CPropertyGridItem* GetItem() const { return item_; }
    QLineEdit* GetEdit() const;
    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);
    // Selects characters [start, end); end -1 selects to the end.
    void SetSel(int start, int end);
    void ReplaceSel(const std::string& text);

private:
    CPropertyGridItem* item_;
    QPointer<QLineEdit> edit_;
};

class CPropertyGridItem {
public:
    explicit CPropertyGridItem(std::string caption, std::string value = {});
    virtual ~CPropertyGridItem();
    CPropertyGridItem(const CPropertyGridItem&) = delete;
    CPropertyGridItem& operator=(const CPropertyGridItem&) = delete;

    // ---- tree ----
    // Takes ownership and returns the item; it joins the grid of this item.
    template <class T>
    T* AddChildItem(std::unique_ptr<T> item)
    {
        T* raw = item.get();
        AdoptChild(std::move(item));
        return raw;
    }
    CPropertyGridItem* GetParentItem() const { return parent_; }
    int GetChildCount() const { return static_cast<int>(children_.size()); }
    CPropertyGridItem* GetChild(int index) const;
    bool HasChilds() const { return !children_.empty(); }
    virtual bool IsCategory() const { return false; }
    // Removes the item (and its children) from the grid and deletes it.
    void Remove();
    CPropertyGrid* GetGrid() const { return grid_; }

    // ---- data ----
    UINT GetID() const { return id_; }
    void SetID(UINT id) { id_ = id; }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption);
    const std::string& GetDescription() const { return description_; }
    void SetDescription(const std::string& text) { description_ = text; }
    const std::string& GetValue() const { return value_; }
    // Stores the value text and repaints; the owner is not notified.
    virtual void SetValue(const std::string& text);
    // The value-changed path: what a user's change runs. Stores the text and notifies the owner
    // (PGN_VALUE_CHANGED). The item may be gone when it returns.
    virtual void OnValueChanged(const std::string& text);

    UINT GetFlags() const { return flags_; }
    void SetFlags(UINT flags);
    virtual void SetReadOnly(bool readOnly);
    bool GetReadOnly() const { return readOnly_; }
    // Why the row is greyed, in words the user can act on; the row's tooltip then shows its
    // caption followed by the reason in parentheses. Empty: no reason (the default).
    void SetDisabledReason(std::string why) { disabledReason_ = std::move(why); }
    const std::string& GetDisabledReason() const { return disabledReason_; }
    void SetHidden(bool hidden);
    bool IsHidden() const { return hidden_; }
    // In a grid, not hidden, and every ancestor expanded and not hidden.
    bool IsVisible() const;
    void Expand();
    void Collapse();
    bool IsExpanded() const { return expanded_; }
    void Select();
    bool IsSelected() const;

    CPropertyGridConstraints* GetConstraints() { return &constraints_; }
    const CPropertyGridConstraints* GetConstraints() const { return &constraints_; }

    // Custom colours of the value and caption cells; unset colours are the grid's.
    void SetValueTextColor(COLORREF c);
    void SetValueBackColor(COLORREF c);
    void SetCaptionTextColor(COLORREF c);
    void SetCaptionBackColor(COLORREF c);
    void ResetColors();
    std::optional<COLORREF> GetCustomValueBackColor() const { return valueBack_; }
    std::optional<COLORREF> GetCustomValueTextColor() const { return valueText_; }
    std::optional<COLORREF> GetCustomCaptionBackColor() const { return captionBack_; }
    // The background the value cell is drawn with (custom or the grid's).
    COLORREF GetBackColor() const;

    // In-place buttons at the right of the value cell, shown while the item is selected and
    // editable. A click runs OnInplaceButtonDown with the button's index.
    int AddInplaceButton(UINT id, const std::string& caption);
    int GetInplaceButtonCount() const { return static_cast<int>(buttons_.size()); }
    UINT GetInplaceButtonId(int index) const;
    // Id of the in-place button clicked last, 0 before any click.
    UINT GetClickedInplaceButton() const { return clickedButton_; }

    // Cell rectangles in the grid window's coordinates; empty while the row is not shown.
    QRect GetItemRect() const;
    QRect GetValueRect() const;
    void Redraw() const;

    // ---- hooks ----
    // Draws the value cell; false lets the grid draw the value text (right of whatever the
    // hook drew). The base draws nothing.
    virtual bool OnDrawItemValue(QPainter& painter, const QRect& valueRect);
    // The part of the value cell that the grid's value text takes (the text is cut to fit it):
    // the whole cell unless the item keeps controls of its own there.
    virtual QRect ValueTextRect(const QRect& valueRect) const { return valueRect; }
    // A left button press in the row (grid window coordinates): the base selects the item and
    // reports it handled.
    virtual bool OnLButtonDown(const QPoint& point);
    // A double-click in the row; the base does nothing (not handled).
    virtual bool OnLButtonDblClk(const QPoint& point);
    // A key pressed while the item is selected (Qt key code); not handled by the base.
    virtual bool OnKeyDown(int key);
    // The user finished editing `text` in the in-place edit: true accepts it (the hook may
    // rewrite it), false keeps the old value. The base accepts everything.
    virtual bool OnAfterEdit(std::string& text);
    // The item became selected / lost the selection: the base builds / removes the in-place
    // editors (edit box, drop-down, "..." button, in-place buttons) for an editable item.
    virtual void OnSelect();
    virtual void OnDeselect();
    // The item was shown or hidden, or the grid refreshed its rows.
    virtual void OnVisibilityChanged() {}
    // An entry of the drop-down was chosen: the base runs the value-changed path with its text.
    virtual void OnConstraintChosen(int index);
    // The "..." button: the base notifies the owner (PGN_INPLACE_BUTTON_DOWN).
    virtual void OnExpandButtonClick();
    // An in-place button: the base records its id and notifies PGN_INPLACE_BUTTON_DOWN.
    virtual void OnInplaceButtonDown(int index);
    // The constraints changed.
    virtual void OnConstraintsChanged() {}

protected:
    // The grid joined (item added to an attached parent) / left.
    virtual void OnAddedToGrid() {}
    // The expanded state before the item joins a grid.
    void InitExpanded(bool expanded) { expanded_ = expanded; }

private:
    friend class CPropertyGrid;
    friend class CPropertyGridConstraints;
    void AdoptChild(std::unique_ptr<CPropertyGridItem> item);
    void Attach(CPropertyGrid* grid, QTreeWidgetItem* parentNode, int index);
    void Detach();
    void ApplyNodeState();

    struct Button {
        UINT id;
        std::string caption;
    };

    std::string caption_;
    std::string value_;
    std::string description_;
    std::string disabledReason_;
    UINT id_ = 0;
    UINT flags_ = PGF_HAS_EDIT;
    bool readOnly_ = false;
    bool hidden_ = false;
    bool expanded_ = false;
    CPropertyGridConstraints constraints_{this};
    std::optional<COLORREF> valueText_, valueBack_, captionText_, captionBack_;
    std::vector<Button> buttons_;
    UINT clickedButton_ = 0;

    CPropertyGridItem* parent_ = nullptr;
    std::vector<std::unique_ptr<CPropertyGridItem>> children_;
    CPropertyGrid* grid_ = nullptr;
    QTreeWidgetItem* node_ = nullptr;
};

// A category row: bold caption across both columns, expanded when made.
class CPropertyGridItemCategory : public CPropertyGridItem {
public:
    explicit CPropertyGridItemCategory(std::string caption);
    bool IsCategory() const override { return true; }
};

// Keeps which categories were expanded and which item was selected across a rebuild.
struct CPropertyGridUpdateContext {
    std::vector<std::pair<std::string, bool>> categories; // caption, expanded
    UINT selectedId = 0;
    bool hadSelection = false;
};

class CPropertyGrid {
public:
    CPropertyGrid();
    ~CPropertyGrid();
    CPropertyGrid(const CPropertyGrid&) = delete;
    CPropertyGrid& operator=(const CPropertyGrid&) = delete;

    // Makes the grid widget (child of `parent`, may be null); notifications go to `owner`.
    // False when the grid exists already.
    bool Create(QWidget* parent, HWND owner = nullptr);
    bool IsCreated() const { return tree_ != nullptr; }
    QWidget* GetWidget() const;
    // The window that in-place controls are children of (the rows' viewport).
    QWidget* GetGridWindow() const;
    QTreeWidget* GetTree() const;
    void SetOwner(HWND owner) { owner_ = owner; }
    HWND GetOwner() const { return owner_; }
    // The seam for the colour dialog of colour items; may be null (no dialog).
    void SetPrompts(Prompts* prompts) { prompts_ = prompts; }
    Prompts* GetPrompts() const { return prompts_; }

    // ---- content ----
    CPropertyGridItemCategory* AddCategory(const std::string& caption);
    int GetCategoryCount() const { return static_cast<int>(categories_.size()); }
    CPropertyGridItem* GetCategory(int index) const;
    // The first item with that id in tree order, null when none.
    CPropertyGridItem* FindItem(UINT id) const;
    CPropertyGridItem* FindItem(const std::string& caption) const;
    void ResetContent();
    void BeginUpdate(CPropertyGridUpdateContext& context, bool reset = true);
    void EndUpdate(const CPropertyGridUpdateContext& context);

    CPropertyGridItem* GetSelectedItem() const;
    void ClearSelection();
    // Rebuilds the in-place controls of the selected item (after a change of its state).
    void RefreshInplaceControls();
    // Tells every item that rows were shown, hidden, expanded or collapsed, and repaints.
    void RefreshRows();

    // ---- look ----
    void ShowHelp(bool show);
    bool IsHelpVisible() const { return helpVisible_; }
    // The help line's text (rich text) for a selected row, empty for none.
    static QString HelpText(const CPropertyGridItem* item);
    void SetVariableItemsHeight(bool on) { variableHeight_ = on; }
    void SetTheme(int theme);
    int GetTheme() const { return theme_; }
    void SetReadOnlyTextColor(COLORREF c);
    COLORREF GetReadOnlyTextColor() const { return readOnlyText_; }
    COLORREF GetStandardBackColor() const { return standardBack_; }
    void SetStandardBackColor(COLORREF c);
    QFont GetFont() const;
    // Repaints the rows later / at once.
    void Invalidate() const;
    void RedrawNow() const;

    // Sends WM_PROPERTYGRID_NOTIFY to the owner; 0 without an owner.
    LRESULT Notify(WPARAM code, LPARAM lParam) const;

    // ---- in-place editors of the selected item (null when not shown) ----
    QLineEdit* GetInplaceEdit() const;
    QComboBox* GetInplaceList() const;
    QToolButton* GetExpandButton() const;
    QToolButton* GetInplaceButton(int index) const;

    // ---- test drivers ----
    // Selects the item, types `text` into its edit box and presses Enter; false when the item
    // offers no edit box (read-only, hidden, no edit flag).
    bool TypeText(CPropertyGridItem* item, const std::string& text);
    // Selects the item and chooses a drop-down entry; false when there is no drop-down or no
    // such entry.
    bool ChooseConstraint(CPropertyGridItem* item, const std::string& text);
    bool ClickExpandButton(CPropertyGridItem* item);
    bool ClickInplaceButton(CPropertyGridItem* item, int index);
    // Mouse and key events as the user makes them, at a point of the grid window.
    void LButtonDown(const QPoint& point);
    void DoubleClick(const QPoint& point);
    void PressKey(int key);

private:
    class Tree;
    class Delegate;
    friend class CPropertyGridItem;

    CPropertyGridItem* ItemOf(QTreeWidgetItem* node) const;
    void OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void BuildInplaceControls(CPropertyGridItem* item);
    void RemoveInplaceControls();
    void CommitInplaceEdit();
    void PlaceInplaceControls();
    void SetInplaceControlsShown(bool shown);
    void OnNodeExpanded(QTreeWidgetItem* node, bool expanded);
    void OnTreeDestroyed();
    void CollectFind(CPropertyGridItem* item, UINT id, CPropertyGridItem** found) const;

    Tree* tree_ = nullptr;
    Delegate* delegate_ = nullptr;
    QPointer<QWidget> widget_;
    HWND owner_ = nullptr;
    Prompts* prompts_ = nullptr;
    std::vector<std::unique_ptr<CPropertyGridItemCategory>> categories_;
    CPropertyGridItem* selected_ = nullptr;

    // The in-place controls of the selected item.
    CPropertyGridItem* inplaceItem_ = nullptr;
    QPointer<QLineEdit> edit_;
    QPointer<QComboBox> list_;
    QPointer<QToolButton> expandButton_;
    std::vector<QPointer<QToolButton>> buttons_;
    std::unique_ptr<CPropertyGridInplaceEdit> inplaceEdit_;
    bool committing_ = false;

    bool helpVisible_ = false;
    bool variableHeight_ = false;
    int theme_ = 0;
    COLORREF readOnlyText_ = RGB(128, 128, 128);
    COLORREF standardBack_ = RGB(255, 255, 255);
};

} // namespace ui
