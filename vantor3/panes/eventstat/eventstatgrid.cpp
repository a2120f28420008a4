/*
 * Lays out the event table with its two heading rows and turns clicks and menu choices into window
 * messages. Data rows count from 0, with the heading rows at -2 and -1 and the side heading in
 * column -1. Double clicks and menu commands end in Notify, which posts to the chosen window, so
 * the grid changes no event itself.
 */
#include "vantor3/panes/eventstat/eventstatgrid.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QTableWidget>

#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "platform/win/window.h"

int& EventStatNoticeRow()
{
    // Static because Notify posts its address: the message is handled after the sender has
    // returned, when a local would be gone.
    static int row = -1;
    return row;
}

UGEventStatGrid::UGEventStatGrid() = default;

void UGEventStatGrid::OnSetup()
{
    QFont heading("Tahoma");
    heading.setPixelSize(13);
    heading.setBold(true);
    QFont normal("Tahoma");
    normal.setPixelSize(13);
    SetHeadingFont(heading);
    SetDefaultFont(normal);
    SetHeadingColor(RGB(182, 207, 242));
    SetSideHeadingCount(1);
    SetHeadingRowCount(2);
    SetNumberCols(kEventStatColumnCount);
    SetNumberRows(0);
    SetRowHeight(-2, 20);
    SetRowHeight(-1, 20);
    if (QTableWidget* t = GetWidget())
        t->setSelectionMode(QAbstractItemView::SingleSelection);

    JoinCells(-1, -2, -1, -1);
    QuickSetText(-1, -2, "No.");
    const char* single[7] = {"Event Name", "Type", "Object", "Condition", "Value", "Signal", "Count"};
    for (int c = 0; c < 7; ++c) {
        JoinCells(c, -2, c, -1);
        QuickSetText(c, -2, single[c]);
    }
    JoinCells(7, -2, 8, -2);
    QuickSetText(7, -2, "Time, s");
    JoinCells(9, -2, 10, -2);
    QuickSetText(9, -2, "Track Length, pix");
    // Runs for c = 7 and 9, so columns 7 and 9 read Last and columns 8 and 10 Cumulative.
    for (int c = 7; c <= 10; c += 2) {
        QuickSetText(c, -1, "Last");
        QuickSetText(c + 1, -1, "Cumulative");
    }
}

bool UGEventStatGrid::SetNumberCell(int col, int row, int decimals)
{
    // The base call is qualified because this method hides it; an unqualified call would recurse.
    if (!ui::CGridCtrl::SetNumberCell(col, row, decimals))
        return false;
    if (decimals >= 0 && decimals <= 3)
        SetCellNumber(col, row, 0.0);
    return true;
}

bool UGEventStatGrid::InsertRow(int row)
{
    QTableWidget* t = GetWidget();
    const int rows = GetNumberRows();
    if (t == nullptr || row < 0 || row > rows)
        return false;
    // The table widget counts the heading rows as ordinary rows: data row 3 under two heading rows
    // is widget row 5.
    t->insertRow(GetHeadingRowCount() + row);
    SetNumberRows(rows + 1);  // fills the new row with fresh cells
    return true;
}

bool UGEventStatGrid::DeleteRow(int row)
{
    QTableWidget* t = GetWidget();
    const int rows = GetNumberRows();
    if (t == nullptr || row < 0 || row >= rows)
        return false;
    // Taken out at its own position first; SetNumberRows is told only a count, not which row goes.
    t->removeRow(GetHeadingRowCount() + row);
    SetNumberRows(rows - 1);
    return true;
}

void UGEventStatGrid::DeleteAllRows()
{
    SetNumberRows(0);
}

void UGEventStatGrid::SetTrackLengthHeading(const std::string& text) { QuickSetText(9, -2, text); }

std::string UGEventStatGrid::GetTrackLengthHeading() const { return QuickGetText(9, -2); }

void UGEventStatGrid::Notify(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    // Without a notify window the main window is used, and with neither the notice is dropped.
    HWND wnd = m_notify;
    if (wnd == nullptr) {
        ui::CWinApp* app = ui::CWinApp::Current();
        if (app != nullptr && app->m_pMainWnd != nullptr)
            wnd = app->m_pMainWnd->GetSafeHwnd();
    }
    if (wnd != nullptr)
        PostMessageA(wnd, msg, wParam, lParam);
}

void UGEventStatGrid::OnDClicked(int /*col*/, int row)
{
    // Negative rows are headings and stand for no event.
    if (row < 0)
        return;
    EventStatNoticeRow() = row;
    Notify(kNoticeEventStatRowSelected, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&EventStatNoticeRow()));
}

void UGEventStatGrid::FillPopupMenu(QMenu& menu) const
{
    menu.clear();
    menu.addAction("Reset Selected Event")->setData(ID_EVENTSTAT_RESET_SELECTED);
    menu.addAction("Reset All Events")->setData(ID_EVENTSTAT_RESET_ALL);
}

void UGEventStatGrid::OnMenuCommand(UINT id, int row)
{
    if (id == ID_EVENTSTAT_RESET_SELECTED) {
        EventStatNoticeRow() = row;
        Notify(kNoticeEventStatResetSelected, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&EventStatNoticeRow()));
    } else if (id == ID_EVENTSTAT_RESET_ALL) {
        Notify(kNoticeEventStatResetAll, 0, 0);
    }
}

void UGEventStatGrid::OnContextMenu(int col, int row, const QPoint& globalPos)
{
    // Only the cell area has the menu; the headings show none.
    if (col < 0 || row < 0 || GetWidget() == nullptr)
        return;
    QMenu menu(GetWidget());
    FillPopupMenu(menu);
    // exec blocks until the menu closes and returns null when nothing was chosen.
    if (QAction* chosen = menu.exec(globalPos))
        OnMenuCommand(chosen->data().toUInt(), row);
}
