// UGEventStatGrid: the table of the event statistics view. Eleven columns under two heading rows
// ("Event Name" ... "Count" over both rows; "Time, s" and the track-length heading each over
// "Last" and "Cumulative"), the corner "No.", no rows at set-up. A double click on a row, and the
// pop-up menu's "Reset Selected Event" (4000) and "Reset All Events" (5000), go to the notify
// window (the main frame): WM_USER+9 and WM_USER+10 carry the address of one process-wide
// integer holding the row (lParam) and the row itself (wParam), so a handler that sees two
// queued notices reads each one's own row; WM_USER+11 carries 0.
//
// Rows are inserted and deleted at any position (the view keeps its rows in event order).
//
// UI thread only.
#pragma once

#include <string>

#include "platform/ui/gridctrl.h"
#include "platform/win/windef.h"

class QMenu;

constexpr UINT kEventStatGridId = 1234;
constexpr UINT kNoticeEventStatRowSelected = WM_USER + 9;
constexpr UINT kNoticeEventStatResetSelected = WM_USER + 10;
constexpr UINT kNoticeEventStatResetAll = WM_USER + 11;
constexpr UINT ID_EVENTSTAT_RESET_SELECTED = 4000;
constexpr UINT ID_EVENTSTAT_RESET_ALL = 5000;
constexpr int kEventStatColumnCount = 11;

// The row handed to the main frame with WM_USER+9 and WM_USER+10; read by its handler when the
// message arrives (UI thread).
int& EventStatNoticeRow();

class UGEventStatGrid : public ui::CGridCtrl {
public:
    UGEventStatGrid();

    // The default cell background that the view restores coloured cells with.
    void SetRowColor(COLORREF c) { m_rowColor = c; }
    COLORREF GetRowColor() const { return m_rowColor; }
    COLORREF GetHeadingColor() const { return ui::CGridCtrl::GetHeadingColor(); }

    // Sets the cell's number of decimals; with 0 to 3 decimals the cell's value becomes 0.
    bool SetNumberCell(int col, int row, int decimals);

    // Inserts an empty data row before `row` (row == the row count appends); deletes a row.
    bool InsertRow(int row);
    bool DeleteRow(int row);
    // Deletes every data row.
    void DeleteAllRows();

    // The heading over the track-length columns (upper heading row over columns 9 and 10).
    void SetTrackLengthHeading(const std::string& text);
    std::string GetTrackLengthHeading() const;

    // The window that gets the grid's notices; null: the application's main window.
    void SetNotifyWindow(HWND wnd) { m_notify = wnd; }

    // The pop-up menu over the cell area: emptied, then "Reset Selected Event" (4000) and
    // "Reset All Events" (5000).
    void FillPopupMenu(QMenu& menu) const;
    // A command of the pop-up menu opened over `row`.
    void OnMenuCommand(UINT id, int row);

    void OnSetup() override;
    void OnDClicked(int col, int row) override;
    void OnContextMenu(int col, int row, const QPoint& globalPos) override;

private:
    void Notify(UINT msg, WPARAM wParam, LPARAM lParam) const;

    COLORREF m_rowColor = RGB(255, 255, 255);
    HWND m_notify = nullptr;
};
