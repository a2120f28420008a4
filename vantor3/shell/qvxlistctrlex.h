// The report list of the export dialogs, where the user moves columns between an "available"
// and a "selected" list. Every row added with AddRow keeps a record with the texts of all its
// cells and the owner's object for the row; rows whose owner is in use are drawn grey. Header
// clicks move the sort arrow but never reorder the rows. UI thread only.
#pragma once

#include <QPixmap>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/listctrl.h"

namespace shell {

// What the list reads of the owner's object of a row: its in-use flag.
struct QVXListRowOwner {
    virtual ~QVXListRowOwner() = default;
    bool inUse = false;
};

class QVXListCtrlEx : public ui::CListCtrl {
public:
    static constexpr COLORREF kInUseColor = RGB(128, 128, 128);
    static constexpr COLORREF kHeaderKey = RGB(0, 255, 0);

    struct RowRecord {
        std::vector<std::string> texts;
        QVXListRowOwner* owner = nullptr; // not owned
    };
    // A row filter: true lets the row go.
    using RowFilter = bool (*)(QVXListRowOwner* owner, LPARAM parameter);

    QVXListCtrlEx();
    ~QVXListCtrlEx() override;

    // Inserts a row at `index` with one text per column (null: an empty cell; missing texts
    // give empty cells, texts beyond the column count are ignored) and a record with a null
    // owner. The new row's index, negative when the insertion failed.
    int AddRow(int index, const std::vector<const char*>& texts);
    template <class... T>
    int AddRow(int index, T... texts)
    {
        return AddRow(index, std::vector<const char*>{static_cast<const char*>(texts)...});
    }
    int InsertColumn(int column, const std::string& heading, int format = ui::LVCFMT_LEFT, int width = -1,
                     int subItem = -1) override;
    // Refills every record from its row's cell texts.
    void SyncRowTexts();
    bool SetRowData(int row, QVXListRowOwner* owner);
    QVXListRowOwner* GetRowData(int row) const;
    const RowRecord* GetRowRecord(int row) const;
    bool DeleteRow(int row, bool selectAfter = false, RowFilter filter = nullptr, LPARAM filterParameter = 0);
    int DeleteRows(RowFilter filter = nullptr, LPARAM filterParameter = 0);
    void SelectRow(int row, bool clamp);
    bool SelectAll();
    bool DeselectAll();
    void SetFullRowSelect(bool on);
    void SetGridLines(bool on);
    // Header images 167, 169, 168 on columns 0, 1, 2 (green is see-through); the columns fit
    // the client width once.
    void InitHeader();
    // The picture of the selected visible rows on green (the see-through colour); null when no
    // row is selected. `cursor`, when given, gets the cursor position relative to its corner.
    QPixmap CreateSelectionDragImage(QPoint* cursor = nullptr) const;
    // Number of records held.
    int GetRecordCount() const { return static_cast<int>(records_.size()); }

    std::optional<COLORREF> GetRowTextColor(int row) const override;
    void OnColumnClick(int column) override;
    void OnDestroy() override;

private:
    RowRecord* RecordOf(int row) const;
    void FreeRecord(int row);

    std::vector<std::unique_ptr<RowRecord>> records_;
};

} // namespace shell
