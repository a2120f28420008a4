// A report-style list control on QTableWidget: columns with headings, widths and alignment,
// rows with a text per column and a data value, several selected rows at a time, full-row
// selection and grid lines as switchable extended styles, header images, and a per-row text
// colour chosen by a hook at paint time. A header click moves the sort arrow (a new column
// starts ascending, the same column toggles) and calls OnColumnClick; the rows are never
// reordered by the list itself. UI thread only.
#pragma once

#include <QPixmap>
#include <QPointer>

#include <optional>
#include <string>

#include "platform/ui/uidef.h"

class QTableWidget;
class QWidget;

namespace ui {

// Column formats and extended styles.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;

class CListCtrl {
public:
    CListCtrl();
    virtual ~CListCtrl();
    CListCtrl(const CListCtrl&) = delete;
    CListCtrl& operator=(const CListCtrl&) = delete;

    bool Create(QWidget* parent);
    QTableWidget* GetWidget() const;

    // ---- columns ----
    // Inserts a column at `column` (clamped to the end); its index, -1 without a window.
    virtual int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1,
                             int subItem = -1);
    int GetColumnCount() const;
    bool SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // An image in a column heading; pixels of `transparent` become see-through.
    bool SetHeaderBitmap(int column, const QPixmap& bitmap, COLORREF transparent);
    bool HasHeaderBitmap(int column) const;
    // Shares the client width (less the vertical scroll bar when one shows) among the columns
    // in proportion to their widths.
    void FitColumnsToClient();
    int GetSortColumn() const { return sortColumn_; }
    bool IsSortAscending() const { return sortAscending_; }

    // ---- rows ----
    // Inserts a row (index clamped to the end) with the text of column 0; its index, or -1.
    int InsertItem(int index, const std::string& text);
    bool SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    bool SetItemData(int row, DWORD_PTR data);
    DWORD_PTR GetItemData(int row) const;
    bool DeleteItem(int row);
    bool DeleteAllItems();
    int GetItemCount() const;

    // ---- selection ----
    bool SetItemSelected(int row, bool selected);
    bool IsItemSelected(int row) const;
    int GetSelectedCount() const;
    int GetTopIndex() const;
    int GetCountPerPage() const;
    QRect GetItemRect(int row) const;
    // The picture of one row (what a drag shows); null for an unknown row.
    QPixmap CreateDragImage(int row) const;

    DWORD GetExtendedStyle() const { return exStyle_; }
    void SetExtendedStyle(DWORD style);

    // Redraws the rows.
    void Invalidate();

    // A click on a column heading (after the sort arrow moved).
    virtual void OnColumnClick(int /*column*/) {}
    // The text colour of a row; nothing: the normal colour.
    virtual std::optional<COLORREF> GetRowTextColor(int /*row*/) const { return std::nullopt; }
    // The window is being destroyed.
    virtual void OnDestroy() {}
    // Destroys the window (OnDestroy runs first).
    void DestroyWindow();

    // Test driver: a click on a column heading.
    void ClickHeader(int column);

private:
    class Delegate;
    void HeaderClicked(int column);

    QPointer<QTableWidget> table_;
    DWORD exStyle_ = 0;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};

} // namespace ui
