// The grid kit: a table of rows and columns on QTableWidget with heading rows on top and
// heading columns at the side, cells joined across columns and rows (two-row headings with a
// spanned upper row), cell text, alignment, text and background colours, fonts, and number
// cells shown with a fixed count of decimals. In-place editing of a cell asks the hooks: start
// (may refuse), every typed character (may refuse), finish (may refuse the text).
//
// Addressing: data columns 0..cols-1 and rows 0..rows-1; heading columns are -1 (next to the
// data) and -2, heading rows -1 (just above the data) and -2. Heading rows and columns are
// cells of the same table, drawn in the heading colour and never selected.
//
// UI thread only.
#pragma once

#include <QFont>
#include <QPointer>

#include <optional>
#include <string>

#include "platform/ui/uidef.h"

class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace ui {

// Cell alignment flags.
constexpr int GA_LEFT = 0x01;
constexpr int GA_CENTER = 0x02;
constexpr int GA_RIGHT = 0x04;
constexpr int GA_TOP = 0x08;
constexpr int GA_VCENTER = 0x10;
constexpr int GA_BOTTOM = 0x20;

// The keys the key hook is told of (virtual-key codes).
constexpr int GK_LEFT = 0x25;
constexpr int GK_UP = 0x26;
constexpr int GK_RIGHT = 0x27;
constexpr int GK_DOWN = 0x28;
// Tab, told only to a grid whose TakesTabKey is true.
constexpr int GK_TAB = 0x09;

class CGridCtrl {
public:
    CGridCtrl();
    virtual ~CGridCtrl();
    CGridCtrl(const CGridCtrl&) = delete;
    CGridCtrl& operator=(const CGridCtrl&) = delete;

    // Makes the table (child of `parent`, may be null); OnSetup runs. False when it exists.
    bool Create(QWidget* parent);
    QTableWidget* GetWidget() const;

    // ---- shape ----
    void SetNumberCols(int n);
    int GetNumberCols() const { return cols_; }
    void SetNumberRows(int n);
    int GetNumberRows() const { return rows_; }
    // Heading rows on top (0 to 2) and heading columns at the side (0 to 2).
    void SetHeadingRowCount(int n);
    int GetHeadingRowCount() const { return headRows_; }
    void SetSideHeadingCount(int n);
    int GetSideHeadingCount() const { return sideCols_; }
    bool SetColWidth(int col, int width);
    int GetColWidth(int col) const;
    bool SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    void SetDefaultRowHeight(int height);
    // Joins the cells of the rectangle into one (its text is the top-left cell's).
    bool JoinCells(int col1, int row1, int col2, int row2);
    // True when the cell is covered by a joined cell other than its own corner.
    bool IsCovered(int col, int row) const;

    // ---- cells ----
    bool QuickSetText(int col, int row, const std::string& text);
    std::string QuickGetText(int col, int row) const;
    bool SetCellAlignment(int col, int row, int align);
    int GetCellAlignment(int col, int row) const;
    bool SetCellTextColor(int col, int row, COLORREF c);
    bool SetCellBackColor(int col, int row, COLORREF c);
    std::optional<COLORREF> GetCellBackColor(int col, int row) const;
    std::optional<COLORREF> GetCellTextColor(int col, int row) const;
    bool SetCellFont(int col, int row, const QFont& font);
    QFont GetCellFont(int col, int row) const;
    // A number cell shows its value with `decimals` decimals ("C" locale).
    bool SetNumberCell(int col, int row, int decimals);
    bool SetCellNumber(int col, int row, double value);
    std::optional<double> GetCellNumber(int col, int row) const;
    bool IsNumberCell(int col, int row) const;
    // A cell the user may edit (double-click or StartEdit); data cells only.
    bool SetCellEditable(int col, int row, bool editable);

    // A check box in a data cell, shown checked or not, and enabled (editable) or greyed; the
    // click hook decides what a click does. Get: nothing for a cell without a box.
    bool SetCellCheck(int col, int row, bool checked, bool enabled);
    std::optional<bool> GetCellCheck(int col, int row) const;
    bool IsCellCheckEnabled(int col, int row) const;
    void ClearCellCheck(int col, int row);

    // ---- look ----
    void SetHeadingColor(COLORREF c);
    COLORREF GetHeadingColor() const { return headingColor_; }
    void SetDefaultBackColor(COLORREF c);
    COLORREF GetDefaultBackColor() const { return defaultBack_; }
    void SetHeadingFont(const QFont& font);
    void SetDefaultFont(const QFont& font);
    void RedrawAll();
    int GetVScrollBarWidth() const;

    // ---- editing ----
    // Opens the in-place editor on a data cell when OnEditStart agrees.
    bool StartEdit(int col, int row);
    // The current cell (a side heading cell too); false outside the grid.
    bool SetCurrentCell(int col, int row);
    // The current cell's row, -1 when none (heading rows count as none).
    int GetCurrentRow() const;
    // Selects the data cells of the row as a whole.
    void SelectRow(int row);
    // The open editor, null when none.
    QWidget* GetEditor() const;
    // Test driver: types into the open editor (each character through OnEditVerify) and
    // presses Enter.
    bool TypeIntoEditor(const std::string& text);

    // ---- hooks ----
    virtual void OnSetup() {}
    virtual void OnLClicked(int /*col*/, int /*row*/) {}
    virtual void OnDClicked(int /*col*/, int /*row*/) {}
    virtual void OnContextMenu(int /*col*/, int /*row*/, const QPoint& /*globalPos*/) {}
    virtual bool OnEditStart(int /*col*/, int /*row*/) { return true; }
    // A typed character of the editor with its current text: false drops it.
    virtual bool OnEditVerify(int /*col*/, int /*row*/, unsigned /*ch*/, const std::string& /*text*/) { return true; }
    // The finished text: false keeps the old text. `cancelled` when the user pressed Escape.
    virtual bool OnEditFinish(int /*col*/, int /*row*/, const std::string& /*text*/, bool /*cancelled*/) { return true; }
    // An arrow key pressed on the table (not in the cell editor): true when the hook handled
    // it, and the table then does not move its own current cell.
    virtual bool OnKeyDown(int /*key*/) { return false; }
    // True: Tab on the table, or in the cell editor once its text was finished, goes to OnKeyDown
    // as GK_TAB instead of moving to the next cell.
    virtual bool TakesTabKey() const { return false; }
    // The current cell moved (row -1 and below: a heading row).
    virtual void OnCurrentCellChanged(int /*col*/, int /*row*/) {}

    // Test drivers: a click and a double-click on a cell.
    void ClickCell(int col, int row);
    void DoubleClickCell(int col, int row);
    // Test driver: a key pressed on the table (GK_UP, GK_DOWN, GK_LEFT, GK_RIGHT, GK_TAB).
    void PressKey(int key);

private:
    class Delegate;
    class EditorFilter;
    class KeyFilter;
    friend class Delegate;
    QTableWidgetItem* Cell(int col, int row) const;
    bool ToTable(int col, int row, int* tc, int* tr) const;
    void FromTable(int tc, int tr, int* col, int* row) const;
    void Reshape();
    void StyleHeadings();
    // A shown column is never narrower than the text of its own heading cells (a heading
    // joined over several columns is left to them); a hidden (zero-width) column stays hidden.
    int HeadingTextWidth(int col) const;
    void FitColumnToHeading(int col);
    class TipFilter;

    QPointer<QTableWidget> table_;
    Delegate* delegate_ = nullptr;
    int cols_ = 0, rows_ = 0, headRows_ = 1, sideCols_ = 1;
    COLORREF headingColor_ = RGB(182, 207, 242);
    COLORREF defaultBack_ = RGB(255, 255, 255);
    QFont headingFont_;
    QFont defaultFont_;
    int editCol_ = 0, editRow_ = 0;
    QPointer<QWidget> editor_;
};

} // namespace ui
