// The rows of the export dialogs' lists: each list row's data points at a row object that the
// dialog owns here (the list keeps only the pointer). Row derives from shell::QVXListRowOwner
// and shows item.label.
//
// UI thread only.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "vantor3/shell/qvxlistctrlex.h"

template <class Row>
class OwnedListRows {
public:
    // The row inserted at index (its list position, or a negative answer of the list).
    int Add(shell::QVXListCtrlEx& list, int index, std::unique_ptr<Row> row)
    {
        const int at = list.AddRow(index, row->item.label.c_str());
        if (at < 0)
            return at;
        list.SetRowData(at, row.get());
        rows_.push_back(std::move(row));
        return at;
    }
    Row* At(const shell::QVXListCtrlEx& list, int row) const { return static_cast<Row*>(list.GetRowData(row)); }
    void Delete(shell::QVXListCtrlEx& list, int row)
    {
        Row* r = At(list, row);
        list.DeleteRow(row);
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [r](const auto& p) { return p.get() == r; }), rows_.end());
    }
    void Clear() { rows_.clear(); }

    // The selected rows of `list`, in list order.
    std::vector<Row*> Selected(const shell::QVXListCtrlEx& list) const
    {
        std::vector<Row*> selected;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.IsItemSelected(i))
                selected.push_back(At(list, i));
        return selected;
    }
    // Where a drop before row `dropRow` of `list` lands: that row, or the end for -1 or a row
    // past it.
    static int DropIndex(const shell::QVXListCtrlEx& list, int dropRow)
    {
        return dropRow < 0 || dropRow > list.GetItemCount() ? list.GetItemCount() : dropRow;
    }
    // The rows `moving` of `list` moved, in their order, to stand before row `drop` of the same
    // list; a row already there stays.
    void MoveWithin(shell::QVXListCtrlEx& list, const std::vector<Row*>& moving, int drop)
    {
        for (Row* r : moving) {
            int at = -1;
            for (int i = 0; i < list.GetItemCount(); ++i)
                if (At(list, i) == r)
                    at = i;
            if (at < 0)
                continue;
            if (at == drop) {
                ++drop;
                continue;
            }
            list.DeleteRow(at);
            const int row = list.AddRow(at < drop ? drop - 1 : drop, r->item.label.c_str());
            list.SetRowData(row, r);
            drop = row + 1;
        }
    }

private:
    std::vector<std::unique_ptr<Row>> rows_;
};
