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

private:
    std::vector<std::unique_ptr<Row>> rows_;
};
