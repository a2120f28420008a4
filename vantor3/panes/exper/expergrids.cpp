/*
 * Sets up five grids and turns clicks and typed characters into calls on CExperView or
 * CAddNewExperDlg. A double click opens a cell editor, a verify handler judges a character against
 * the text typed so far, and a finish handler passes the result on. The grids hold display text;
 * the experiments and descriptors behind them are changed by the view or the dialog, whose refusal
 * comes back as false from the finish handler. Grids with a value column keep one edit kind per
 * row in m_valueKinds, which must stay in step with the rows. CanChangeExperiment guards selecting
 * and renaming an experiment.
 */
#include "vantor3/panes/exper/expergrids.h"

#include <QFont>
#include <QFontMetrics>
#include <QTableWidget>

#include <algorithm>
#include <cstring>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/experiments/ui/experedits.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experhost.h"
#include "vantor3/panes/exper/experview.h"

namespace {

// The same colour as UGExperConfigGrid::kLabelColor; change both together to keep headings and
// configuration labels alike.
constexpr COLORREF kHeading = RGB(182, 207, 242);
constexpr unsigned kBackspace = 8;
constexpr unsigned kDelete = 127;

// The look shared by the four grids with headings. `headings` and `widths` need at least `cols`
// entries, since the loop reads both by column number.
void SetUpLook(ui::CGridCtrl& g, int cols, const char* const* headings, const int* widths, COLORREF back)
{
    QFont heading("Tahoma");
    heading.setPixelSize(13);
    heading.setBold(true);
    QFont normal("Tahoma");
    normal.setPixelSize(13);
    g.SetHeadingFont(heading);
    g.SetDefaultFont(normal);
    g.SetHeadingColor(kHeading);
    g.SetDefaultBackColor(back);
    g.SetSideHeadingCount(1);
    g.SetHeadingRowCount(1);
    g.SetNumberCols(cols);
    // Starts without rows, so calling a grid's OnSetup again empties it.
    g.SetNumberRows(0);
    // Index -1 addresses the heading row here and the side heading column in the next line.
    g.SetRowHeight(-1, 20);
    g.SetColWidth(-1, 10);
    for (int c = 0; c < cols; ++c) {
        g.QuickSetText(c, -1, headings[c]);
        g.SetCellAlignment(c, -1, ui::GA_CENTER | ui::GA_VCENTER);
        g.SetColWidth(c, widths[c]);
    }
    if (QTableWidget* t = g.GetWidget())
        t->setSelectionMode(QAbstractItemView::SingleSelection);
}

// The type column is as wide as the longest type name in the grid's font (never cut).
void FitTypeColumn(ui::CGridCtrl& g, int col)
{
    // The font must equal the default font given in SetUpLook; measured in another one, the names
    // could be cut.
    QFont normal("Tahoma");
    normal.setPixelSize(13);
    const QFontMetrics metrics(normal);
    int widest = 0;
    for (const char* type : {"Integer", "Numeric", "Text", "Comment"})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(type)));
    // The column can grow but not shrink: with a widest name of 52 pixels a column of 50 becomes
    // 64, while a widest name of 30 asks for 42 and leaves it at 50.
    g.SetColWidth(col, std::max(g.GetColWidth(col), widest + 12));
}

// Both keys shorten the text, so the filters let them through before any length test. Otherwise a
// name at its full length could not be corrected.
bool IsEditKey(unsigned ch) { return ch == kBackspace || ch == kDelete; }

}  // namespace

bool ExperNameEditAccepts(unsigned ch, std::size_t length)
{
    if (IsEditKey(ch))
        return true;
    // `length` counts the characters before ch is added: with a limit of 40, ch is taken at 39 and
    // refused at 40.
    if (length >= QVX_BasicDescr::kMaxNameChars)
        return false;
    // strchr converts its argument to char, so a code above 127 could match an ASCII character by
    // its low byte: 0x13A would be looked up as 0x3A, the colon. The ch < 128 test keeps such
    // codes out of the lookup, and they are accepted.
    return ch >= 32 && ch != 127 && !(ch < 128 && std::strchr(kExperimentNameRefused, static_cast<int>(ch)) != nullptr);
}

bool DescriptorEditAccepts(int kind, unsigned ch, const std::string& text)
{
    if (IsEditKey(ch))
        return true;
    // The size before ch is added, so each limit below tells whether there is room for one more
    // character.
    const std::size_t n = text.size();
    switch (kind) {
    case expergrid::kName: return n < 40;
    // With nine digits typed a tenth is still taken. A minus sign or a point is refused.
    case expergrid::kInteger: return n <= 9 && ch >= '0' && ch <= '9';
    case expergrid::kFloat:
        // Six characters at most, the point included: "123.45" is full, and "1.5" takes further
        // digits but no second point.
        if (n > 5)
            return false;
        return (ch >= '0' && ch <= '9') || (ch == '.' && text.find('.') == std::string::npos);
    case expergrid::kText: return n < 30;
    case expergrid::kComment: return n < 200;
    default: return true;
    }
}

bool CanChangeExperiment()
{
    IExperPaneHost* host = ExperPaneHost();
    // NoExperPaneHost logs the missing host and returns false, which serves as the refusal here.
    if (!host)
        return NoExperPaneHost();
    // This refusal shows a message box, so a caller should ask once per user action and only when
    // a change is really meant.
    if (host->IsArmed()) {
        ui::CurrentPrompts().MessageBox("Cannot switch to another experiment, since the system is in the Armed mode.",
                                        MB_OK | MB_ICONWARNING);
        return false;
    }
    return !host->IsExperimentChangeBlocked();
}

// ---- UGExperGrid -----------------------------------------------------------------------------------

void UGExperGrid::OnSetup()
{
    static const char* const kHeadings[] = {"Name", "N Sessions", "Date", "Sft"};
    static const int kWidths[] = {100, 70, 65, 55};
    SetUpLook(*this, 4, kHeadings, kWidths, kBackColor);
    // The date column shows a whole date ("12.29.2026") in the grid's font, never cut.
    QFont normal("Tahoma");
    // The same font as in SetUpLook, or the measured date would not match the drawn one.
    normal.setPixelSize(13);
    const QFontMetrics metrics(normal);
    SetColWidth(2, std::max(GetColWidth(2), metrics.horizontalAdvance(QStringLiteral("00.00.0000")) + 12));
    m_nameEditing = false;
}

// Gives the name column what the side heading, the other three columns and the scroll bar leave
// over. With a width of 600, a side heading of 10, columns of 70, 80 and 55 and a scroll bar of 17
// that is 368. It does not go below 20, however narrow the pane is.
void UGExperGrid::FitNameColumn(int width)
{
    SetColWidth(0, std::max(20, width - GetColWidth(-1) - GetColWidth(1) - GetColWidth(2) - GetColWidth(3) -
                                    GetVScrollBarWidth()));
}

void UGExperGrid::ClearHighlight()
{
    for (int r = 0; r < GetNumberRows(); ++r)
        for (int c = 0; c < 4; ++c)
            SetCellTextColor(c, r, RGB(0, 0, 0));
    // No experiment is chosen: no row stays selected either (a click on it chooses it again).
    if (QTableWidget* t = GetWidget()) {
        t->clearSelection();
        // clearSelection leaves the current cell where it was; an invalid cell index drops that as
        // well.
        t->setCurrentCell(-1, -1);
    }
    RedrawAll();
}

// Recolours the whole grid, so the row that was red before needs no record of its own. A row
// outside the grid leaves all rows black.
void UGExperGrid::HighlightRow(int row)
{
    for (int r = 0; r < GetNumberRows(); ++r)
        for (int c = 0; c < 4; ++c)
            SetCellTextColor(c, r, r == row ? RGB(255, 0, 0) : RGB(0, 0, 0));
    // The current experiment is the red row: the selection a click left on another row (the
    // one clicked before, or a row whose switch was refused) does not stay highlighted.
    if (QTableWidget* t = GetWidget()) {
        t->clearSelection();
        t->setCurrentCell(-1, -1);
    }
    RedrawAll();
}

void UGExperGrid::OnLClicked(int /*col*/, int row)
{
    // The current row is sorted out before CanChangeExperiment, so a click on it while armed
    // brings no warning.
    if (row < 0 || row == MainExperimentList().GetCurrentExperimentIndex())
        return;
    if (!CanChangeExperiment())
        return;
    // The selection is posted to the main frame, not made here. The red row changes when the frame
    // handles the message.
    if (IExperPaneHost* host = ExperPaneHost())
        host->PostSelectExperiment(row);
}

void UGExperGrid::OnDClicked(int col, int row)
{
    if (col != 0 || row < 0 || !CanChangeExperiment())
        return;
    // Set before StartEdit so that the flag already holds while the editor opens. When no editor
    // starts, no OnEditFinish follows to clear it, so it is taken back at once.
    m_nameEditing = true;
    if (!StartEdit(0, row))
        m_nameEditing = false;
}

bool UGExperGrid::OnEditStart(int col, int row)
{
    // The index is -1 when no experiment is current; the row >= 0 test below keeps a heading row
    // from matching it.
    const int current = MainExperimentList().GetCurrentExperimentIndex();
    // Only the current experiment's name is edited.
    return col == 0 && row >= 0 && row == current;
}

bool UGExperGrid::OnEditVerify(int /*col*/, int /*row*/, unsigned ch, const std::string& text)
{
    return ExperNameEditAccepts(ch, text.size());
}

bool UGExperGrid::OnEditFinish(int /*col*/, int row, const std::string& text, bool cancelled)
{
    IExperPaneHost* host = ExperPaneHost();
    // Windows can refuse to rename a file that is still open, so the played files are closed
    // before RenameExperiment runs. This comes ahead of the cancel test.
    if (host && host->IsFilesConfiguration())
        host->CloseAllVideoFiles();
    if (!cancelled) {
        // Asked again, because the system may have been armed or blocked since the double click
        // opened the editor. The cell then goes back to the stored name.
        if (!CanChangeExperiment()) {
            if (const QVX_Experiment* e = MainExperimentList().GetExperiment(row))
                QuickSetText(0, row, e->m_name);
            m_nameEditing = false;
            return false;
        }
        // On a refused name the flag stays set, since the editor remains open for another text.
        if (m_view && !m_view->RenameExperiment(row, text))
            return false;
    }
    m_nameEditing = false;
    return true;
}

// ---- UGExperInfoGrid -------------------------------------------------------------------------------

void UGExperInfoGrid::OnSetup()
{
    static const char* const kHeadings[] = {"Descriptor", "Value", "Type"};
    static const int kWidths[] = {100, 100, 50};
    SetUpLook(*this, 3, kHeadings, kWidths, kBackColor);
    FitTypeColumn(*this, 2);
}

void UGExperInfoGrid::FitValueColumn(int width)
{
    // Works like FitNameColumn: the value column takes the remaining width, with 20 pixels as its
    // lower limit.
    SetColWidth(1, std::max(20, width - GetColWidth(-1) - GetColWidth(0) - GetColWidth(2) - GetVScrollBarWidth()));
}

void UGExperInfoGrid::OnDClicked(int col, int row)
{
    if (row >= 0 && (col == 0 || col == 1))
        StartEdit(col, row);
}

bool UGExperInfoGrid::OnEditStart(int col, int /*row*/) { return col == 0 || col == 1; }

bool UGExperInfoGrid::OnEditVerify(int col, int row, unsigned ch, const std::string& text)
{
    int kind = expergrid::kName;
    // The value column is filtered by the kind that FillDescriptorGrid recorded for the row. A row
    // without a recorded kind is treated as text.
    if (col == 1)
        kind = row >= 0 && row < static_cast<int>(m_valueKinds.size()) ? m_valueKinds[static_cast<std::size_t>(row)]
                                                                       : expergrid::kText;
    return DescriptorEditAccepts(kind, ch, text);
}

bool UGExperInfoGrid::OnEditFinish(int col, int row, const std::string& text, bool cancelled)
{
    if (cancelled || !m_view)
        return true;
    // The view's answer is passed on unchanged: false keeps the editor open with the text that was
    // not stored.
    if (col == 0)
        return m_view->RenameDescriptor(row, text);
    if (col == 1)
        return m_view->SetDescriptorValue(row, text);
    return true;
}

// ---- UGExperConfigGrid -------------------------------------------------------------------------------

void UGExperConfigGrid::OnSetup()
{
    QFont bold("Tahoma");
    bold.setPixelSize(13);
    bold.setBold(true);
    SetDefaultFont(bold);
    // Without heading row and side heading the row numbers are plain: 0 the folder, 1 the
    // experiment, 2 the overlay. CExperView addresses the values by these numbers.
    SetHeadingRowCount(0);
    SetSideHeadingCount(0);
    SetDefaultBackColor(kValueColor);
    SetNumberCols(2);
    // CExperView::LayoutGrids reserves the height of exactly three rows; a further row needs a
    // change there too.
    SetNumberRows(3);
    SetColWidth(0, 130);
    // A fixed width, so a narrow pane gets a horizontal scroll bar, for which LayoutGrids adds
    // height.
    SetColWidth(1, 500);
    // The second label is the starting text; in the Files configuration
    // CExperView::ShowSessionModeLabel replaces it.
    static const char* const kLabels[] = {"Recording Folder", "Showing Sessions in", "Current Overlay"};
    for (int r = 0; r < 3; ++r) {
        QuickSetText(0, r, kLabels[r]);
        for (int c = 0; c < 2; ++c) {
            SetCellAlignment(c, r, ui::GA_LEFT | ui::GA_VCENTER);
            SetCellBackColor(c, r, c == 0 ? kLabelColor : kValueColor);
        }
    }
    if (QTableWidget* t = GetWidget())
        t->setSelectionMode(QAbstractItemView::SingleSelection);
}

// ---- the new experiment's grids ---------------------------------------------------------------------

void UGExperDescriptGrid::OnSetup()
{
    static const char* const kHeadings[] = {"Descriptor", "Value", "Type"};
    static const int kWidths[] = {120, 150, 50};
    SetUpLook(*this, 3, kHeadings, kWidths, RGB(255, 255, 240));
    FitTypeColumn(*this, 2);
}

// Appends one row and makes it the dialog's selected descriptor. A comment descriptor gets its
// name alone; its value and type cells stay empty.
void UGExperDescriptGrid::AddDescriptorRow(const QVX_BasicDescr& d)
{
    const int row = GetNumberRows();
    SetNumberRows(row + 1);
    QuickSetText(0, row, d.GetName());
    int kind = expergrid::kComment;
    if (d.GetType() != QVX_BasicDescr::kComment) {
        // snprintf cuts a longer text to 63 bytes and ends it with a null. The cut concerns the
        // cell, not the descriptor.
        char text[64];
        if (d.GetType() == QVX_BasicDescr::kInt)
            std::snprintf(text, sizeof text, "%d", d.GetIntValue());
        else if (d.GetType() == QVX_BasicDescr::kFloat)
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(d.GetFloat()));
        else
            std::snprintf(text, sizeof text, "%s", d.GetText().c_str());
        QuickSetText(1, row, text);
        QuickSetText(2, row, d.GetType() == QVX_BasicDescr::kString ? "Text" : "Numeric");
        // Relies on the descriptor types being numbered in the order of the expergrid kinds, one
        // lower: text is type 2 and kind 3. FillDescriptorGrid uses the same step.
        kind = d.GetType() + 1;
    }
    // Besides making room for the new row, resize drops kinds left over from rows that have since
    // been removed.
    m_valueKinds.resize(static_cast<std::size_t>(row + 1));
    m_valueKinds[static_cast<std::size_t>(row)] = kind;
    // Name and value can be edited; the type is fixed when the descriptor is added.
    for (int c = 0; c < 3; ++c)
        SetCellEditable(c, row, c < 2);
    if (m_dialog)
        m_dialog->SelectDescriptorRow(row);
    RedrawAll();
}

void UGExperDescriptGrid::OnLClicked(int /*col*/, int row)
{
    if (row >= 0 && m_dialog)
        m_dialog->SelectDescriptorRow(row);
}

void UGExperDescriptGrid::OnDClicked(int col, int row)
{
    if (row >= 0 && (col == 0 || col == 1))
        StartEdit(col, row);
}

bool UGExperDescriptGrid::OnEditVerify(int col, int row, unsigned ch, const std::string& text)
{
    if (col == 0)
        return DescriptorEditAccepts(expergrid::kName, ch, text);
    const int kind = row >= 0 && row < static_cast<int>(m_valueKinds.size()) ? m_valueKinds[static_cast<std::size_t>(row)]
                                                                             : expergrid::kText;
    // Float and text values go through the filter. The dialog's two add buttons create just these
    // kinds, kFloat and kString.
    return kind == expergrid::kInteger || kind == expergrid::kComment ? true : DescriptorEditAccepts(kind, ch, text);
}

bool UGExperDescriptGrid::OnEditFinish(int col, int row, const std::string& text, bool cancelled)
{
    if (cancelled || !m_dialog)
        return true;
    if (col == 0) {
        // Tested before SetDescriptorName, so after a refusal the dialog still holds the previous
        // name, and the editor stays open.
        if (m_dialog->IsDescriptorNameTaken(text, row)) {
            ui::CurrentPrompts().MessageBox("Descriptor with such name already exists. Please pick up a different name",
                                            MB_OK);
            return false;
        }
        m_dialog->SetDescriptorName(text, row);
    } else if (col == 1) {
        m_dialog->SetDescriptorValue(text, row);
    }
    return true;
}

void UGTrialDescriptGrid::OnSetup()
{
    static const char* const kHeadings[] = {"Variable", "Type"};
    static const int kWidths[] = {270, 50};
    SetUpLook(*this, 2, kHeadings, kWidths, RGB(238, 255, 238));
    FitTypeColumn(*this, 1);
}

void UGTrialDescriptGrid::AddVariableRow(const QVX_BasicDescr& d)
{
    const int row = GetNumberRows();
    SetNumberRows(row + 1);
    QuickSetText(0, row, d.GetName());
    // Indexed by the descriptor type, so the order must follow the type numbers 0 to 3. A type
    // outside that range leaves the cell empty.
    static const char* const kTypes[] = {"Integer", "Numeric", "Text", "Comment"};
    if (d.GetType() >= 0 && d.GetType() <= 3)
        QuickSetText(1, row, kTypes[d.GetType()]);
    SetCellEditable(0, row, true);
    if (m_dialog)
        m_dialog->SelectVariableRow(row);
    RedrawAll();
}

void UGTrialDescriptGrid::OnLClicked(int /*col*/, int row)
{
    if (row >= 0 && m_dialog)
        m_dialog->SelectVariableRow(row);
}

void UGTrialDescriptGrid::OnDClicked(int col, int row)
{
    if (col == 0 && row >= 0) {
        StartEdit(0, row);
        // The edited row also becomes the selected one, so that a following delete acts on the row
        // the user last worked on.
        if (m_dialog)
            m_dialog->SelectVariableRow(row);
    }
}

bool UGTrialDescriptGrid::OnEditVerify(int /*col*/, int /*row*/, unsigned ch, const std::string& text)
{
    return DescriptorEditAccepts(expergrid::kName, ch, text);
}

bool UGTrialDescriptGrid::OnEditFinish(int col, int row, const std::string& text, bool cancelled)
{
    // Column 1 shows the type and has nothing to store, so its edit just ends.
    if (cancelled || !m_dialog || col != 0)
        return true;
    if (m_dialog->IsVariableNameTaken(text, row)) {
        ui::CurrentPrompts().MessageBox("Variable with such name already exists. Please pick up a different name", MB_OK);
        return false;
    }
    m_dialog->SetVariableName(text, row);
    return true;
}
