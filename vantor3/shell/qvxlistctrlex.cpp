/*
 * Keeps a list control and a set of per-row records in step. A row's item data holds the address
 * of its record, while records_ owns the record; RecordOf leads from a row index to the record.
 * AddRow creates both halves, DeleteRow and DeleteRows drop the record before the row, and
 * OnDestroy clears the addresses before the records. Owner objects are borrowed: the list reads
 * their in-use flag and leaves their lifetime to the caller.
 */
#include "vantor3/shell/qvxlistctrlex.h"

#include <QBitmap>
#include <QCursor>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>

#include "vantor3/shell/shellres.h"

namespace shell {

QVXListCtrlEx::QVXListCtrlEx() = default;

QVXListCtrlEx::~QVXListCtrlEx() = default;

QVXListCtrlEx::RowRecord* QVXListCtrlEx::RecordOf(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    auto* rec = reinterpret_cast<RowRecord*>(GetItemData(row));
    if (!rec)
        return nullptr;
    // Item data is a plain number, so the address is looked up among the records held before
    // anyone follows it. The search takes time in proportion to the number of records.
    for (const auto& r : records_)
        if (r.get() == rec)
            return rec;
    return nullptr;
}

void QVXListCtrlEx::FreeRecord(int row)
{
    RowRecord* rec = RecordOf(row);
    if (!rec)
        return;
    SetItemData(row, 0);
    records_.erase(std::remove_if(records_.begin(), records_.end(), [rec](const auto& r) { return r.get() == rec; }),
                   records_.end());
}

int QVXListCtrlEx::AddRow(int index, const std::vector<const char*>& texts)
{
    const char* first = texts.empty() || !texts[0] ? "" : texts[0];
    int row = InsertItem(index, first);
    if (row < 0)
        return row;
    int columns = GetColumnCount();
    for (int c = 1; c < columns; ++c) {
        const char* t = static_cast<std::size_t>(c) < texts.size() && texts[static_cast<std::size_t>(c)]
                            ? texts[static_cast<std::size_t>(c)]
                            : "";
        SetItemText(row, c, t);
    }
    auto rec = std::make_unique<RowRecord>();
    rec->texts.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        rec->texts[static_cast<std::size_t>(c)] = GetItemText(row, c);
    // The address stays valid when the unique_ptr moves into records_ and when that vector grows,
    // because the record itself does not move.
    SetItemData(row, reinterpret_cast<DWORD_PTR>(rec.get()));
    records_.push_back(std::move(rec));
    return row;
}

int QVXListCtrlEx::InsertColumn(int column, const std::string& heading, int format, int width, int subItem)
{
    int c = ui::CListCtrl::InsertColumn(column, heading, format, width, subItem);
    // A new column shifts the positions of the texts: inserting at 1 turns the old text 1 into
    // text 2. Rebuilding from the cells keeps text index and column equal.
    if (c >= 0)
        SyncRowTexts();
    return c;
}

void QVXListCtrlEx::SyncRowTexts()
{
    int columns = GetColumnCount();
    for (int r = 0; r < GetItemCount(); ++r)
        if (RowRecord* rec = RecordOf(r)) {
            rec->texts.assign(static_cast<std::size_t>(columns), std::string());
            for (int c = 0; c < columns; ++c)
                rec->texts[static_cast<std::size_t>(c)] = GetItemText(r, c);
        }
}

bool QVXListCtrlEx::SetRowData(int row, QVXListRowOwner* owner)
{
    RowRecord* rec = RecordOf(row);
    if (!rec)
        return false;
    rec->owner = owner;
    Invalidate();
    return true;
}

QVXListRowOwner* QVXListCtrlEx::GetRowData(int row) const
{
    RowRecord* rec = RecordOf(row);
    return rec ? rec->owner : nullptr;
}

const QVXListCtrlEx::RowRecord* QVXListCtrlEx::GetRowRecord(int row) const
{
    return RecordOf(row);
}

bool QVXListCtrlEx::DeleteRow(int row, bool selectAfter, RowFilter filter, LPARAM filterParameter)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    // The filter must accept a null owner, which a row has until SetRowData gives it one.
    if (filter && !filter(GetRowData(row), filterParameter))
        return false;
    // Has to precede DeleteItem: the record is found by row index, and afterwards that index
    // belongs to the next row.
    FreeRecord(row);
    if (!DeleteItem(row))
        return false;
    // Of five rows, deleting row 4 selects row 3, the new last one; deleting row 1 selects the
    // former row 2.
    if (selectAfter && GetItemCount() > 0)
        SetItemSelected(std::min(row, GetItemCount() - 1), true);
    return true;
}

int QVXListCtrlEx::DeleteRows(RowFilter filter, LPARAM filterParameter)
{
    int deleted = 0;
    // Works on row 0 throughout, since the rows behind move up after a deletion. The first refusal
    // ends the run: if the filter rejects the second of three rows, one row goes and 1 is
    // returned.
    while (GetItemCount() > 0) {
        if (filter && !filter(GetRowData(0), filterParameter))
            break;
        FreeRecord(0);
        if (!DeleteItem(0))
            break;
        ++deleted;
    }
    return deleted;
}

void QVXListCtrlEx::SelectRow(int row, bool clamp)
{
    int n = GetItemCount();
    // std::clamp needs an upper bound not below the lower one, and n - 1 would be -1 here.
    if (n == 0)
        return;
    if (row < 0 || row >= n) {
        if (!clamp)
            return;
        row = std::clamp(row, 0, n - 1);
    }
    SetItemSelected(row, true);
}

bool QVXListCtrlEx::SelectAll()
{
    bool ok = true;
    // SetItemSelected stands before && so that it still runs for the remaining rows after one has
    // failed.
    for (int r = 0; r < GetItemCount(); ++r)
        if (!IsItemSelected(r))
            ok = SetItemSelected(r, true) && ok;
    return ok;
}

bool QVXListCtrlEx::DeselectAll()
{
    bool ok = true;
    for (int r = 0; r < GetItemCount(); ++r)
        if (IsItemSelected(r))
            ok = SetItemSelected(r, false) && ok;
    return ok;
}

void QVXListCtrlEx::SetFullRowSelect(bool on)
{
    DWORD s = GetExtendedStyle();
    SetExtendedStyle(on ? (s | ui::LVS_EX_FULLROWSELECT) : (s & ~ui::LVS_EX_FULLROWSELECT));
}

void QVXListCtrlEx::SetGridLines(bool on)
{
    DWORD s = GetExtendedStyle();
    SetExtendedStyle(on ? (s | ui::LVS_EX_GRIDLINES) : (s & ~ui::LVS_EX_GRIDLINES));
}

void QVXListCtrlEx::InitHeader()
{
    SetHeaderBitmap(0, LoadResourceBitmap(167), kHeaderKey);
    SetHeaderBitmap(1, LoadResourceBitmap(169), kHeaderKey);
    SetHeaderBitmap(2, LoadResourceBitmap(168), kHeaderKey);
    FitColumnsToClient();
}

QPixmap QVXListCtrlEx::CreateSelectionDragImage(QPoint* cursor) const
{
    if (GetSelectedCount() == 0 || !GetWidget())
        return {};
    int first = GetTopIndex();
    int last = std::min(first + GetCountPerPage() - 1, GetItemCount() - 1);
    int clientWidth = GetWidget()->viewport()->width();
    QRect united;
    std::vector<std::pair<int, QRect>> rows;
    for (int r = first; r <= last; ++r)
        if (IsItemSelected(r)) {
            QRect rr = GetItemRect(r);
            rr.setLeft(std::max(0, rr.left()));
            rr.setRight(std::min(clientWidth - 1, rr.right()));
            if (rr.isEmpty())
                continue;
            rows.emplace_back(r, rr);
            united = united.united(rr);
        }
    if (united.isEmpty())
        return {};
    QPixmap image(united.size());
    image.fill(QColor(0, 255, 0));
    {
        QPainter p(&image);
        for (const auto& [r, rr] : rows) {
            QPixmap rowImage = CreateDragImage(r);
            // A row scrolled 30 pixels to the left has an item left of -30 and rr.left() of 0, so
            // copying starts 30 pixels into its picture.
            p.drawPixmap(rr.topLeft() - united.topLeft(), rowImage, QRect(QPoint(rr.left() - GetItemRect(r).left(), 0), rr.size()));
        }
    }
    // Gaps left by unselected rows still hold the fill colour and become transparent here. The
    // inner block has ended the painter by now, as Qt refuses to set a mask on a pixmap that is
    // being painted.
    image.setMask(image.createMaskFromColor(QColor(0, 255, 0)));
    if (cursor)
        *cursor = GetWidget()->viewport()->mapFromGlobal(QCursor::pos()) - united.topLeft();
    return image;
}

std::optional<COLORREF> QVXListCtrlEx::GetRowTextColor(int row) const
{
    RowRecord* rec = RecordOf(row);
    if (rec && rec->owner && rec->owner->inUse)
        return kInUseColor;
    return std::nullopt;
}

void QVXListCtrlEx::OnColumnClick(int)
{
    // Handled: the rows keep their order.
}

void QVXListCtrlEx::OnDestroy()
{
    for (int r = 0; r < GetItemCount(); ++r)
        SetItemData(r, 0);
    records_.clear();
}

} // namespace shell
