/*
 * Shows one table row per listed session and turns clicks, keys and edits into calls on the view.
 * Unrecorded sessions are left out when the table is filled, so a row number is not a session
 * number: m_rowSessions translates between them, and m_rowParams holds the value kind of each cell
 * for editing. Both grow with the rows and must be reset together with them. Choosing a row moves
 * the arrow first and then has the view open the session. An edit is permitted by the view,
 * filtered key by key here and handed back to the view at the end.
 */
#include "vantor3/panes/sessions/trialsgrid.h"

#include <QMenu>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vantor3/model/experiment.h"
#include "vantor3/panes/sessions/trialsview.h"

using namespace trialsgrid;

namespace {

// Pads to at least two digits: 5 gives "05" and 100 stays "100".
std::string Format2(int v) { return v > 9 ? std::to_string(v) : "0" + std::to_string(v); }

QFont TahomaFont(int weight)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(weight >= 700);
    return f;
}

}  // namespace

std::string SessionDurationText(double seconds)
{
    if (seconds < 0.0)
        return "N/A";
    // 3725.9 seconds give 1 hour, 2 minutes and 5 seconds, so "01:02:05". Fractions are dropped,
    // not rounded, and hours may run past two digits.
    const double h = std::floor(seconds / 3600.0);
    const double m = std::floor((seconds - 3600.0 * h) / 60.0);
    const double s = std::floor(seconds - 3600.0 * h - 60.0 * m);
    return Format2(static_cast<int>(h)) + ":" + Format2(static_cast<int>(m)) + ":" + Format2(static_cast<int>(s));
}

// The text is the content before the key takes effect, so an integer of 9 digits still accepts a
// tenth and then only erasing.
bool TrialsEditAccepts(int param, unsigned ch, const std::string& text)
{
    // The codes of backspace and delete, which must pass even when the text is full.
    const bool erase = ch == 8 || ch == 127;
    std::size_t limit = 0;
    switch (param) {
    case kIntParam: limit = 10; break;
    case kFloatParam: limit = 6; break;
    case kTextParam: limit = 30; break;
    case kCommentParam: limit = 200; break;
    default: return true;
    }
    // The size counts bytes, so a character stored in several bytes uses up more of the limit.
    if (text.size() >= limit)
        return erase;
    if (param == kIntParam)
        return erase || (ch >= '0' && ch <= '9');
    // Digits and a single decimal point pass: after "3.5" another point is refused. Signs are
    // refused here as well as for integers.
    if (param == kFloatParam)
        return erase || (ch >= '0' && ch <= '9') || (ch == '.' && text.find('.') == std::string::npos);
    return true;
}

// 0 stands for a cell without an editable value. OnDClicked starts no edit on it, and
// TrialsEditAccepts sets no limit for it.
int TrialsParamOfKind(int kind)
{
    switch (kind) {
    case QVX_BasicDescr::kInt: return kIntParam;
    case QVX_BasicDescr::kFloat: return kFloatParam;
    case QVX_BasicDescr::kString: return kTextParam;
    case QVX_BasicDescr::kComment: return kCommentParam;
    default: return 0;
    }
}

std::string TrialsValueText(const QVX_BasicDescr& value, bool cutNumbers, bool showComments)
{
    char buf[64];
    switch (value.GetType()) {
    case QVX_BasicDescr::kInt:
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value.GetIntValue()));
        return buf;
    case QVX_BasicDescr::kFloat: {
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value.GetFloat()));
        std::string s = buf;
        // The text is cut, not rounded: 1234.56 becomes "1234.5".
        if (cutNumbers && s.size() > 6)
            s.resize(6);
        return s;
    }
    case QVX_BasicDescr::kString: return value.GetText();
    // FillSessions leaves comments blank, while AddSessionRow shows them.
    case QVX_BasicDescr::kComment: return showComments ? value.GetText() : std::string();
    default: return {};
    }
}

std::string TrialsSourcesText(const QVX_Trial& session)
{
    int photometry = 0;
    // Only views above 0 count, so the values 1, 2 and 0 give "2Ph/1Beh". The second number is
    // fixed at 1.
    for (int v : {session.m_view465, session.m_view410, session.m_view560})
        if (v > 0)
            ++photometry;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dPh/%dBeh", photometry, 1);
    return buf;
}

// ---- rows ------------------------------------------------------------------------------------------------

int UGTrialsGrid::SessionOfRow(int row) const
{
    // -1 covers heading rows and rows past the end; callers take it as "no session".
    return row >= 0 && row < static_cast<int>(m_rowSessions.size()) ? m_rowSessions[static_cast<std::size_t>(row)] : -1;
}

int UGTrialsGrid::RowOfSession(int session) const
{
    // A session that was left out as unrecorded has no row and gives -1.
    const auto it = std::find(m_rowSessions.begin(), m_rowSessions.end(), session);
    return it == m_rowSessions.end() ? -1 : static_cast<int>(it - m_rowSessions.begin());
}

void UGTrialsGrid::SetCurrentRow(int row)
{
    // A row outside the table clears the current row, which also removes the arrow.
    m_currentRow = row >= 0 && row < GetNumberRows() ? row : -1;
    UpdateArrow();
    // The Qt table counts the heading row and the side columns as ordinary cells. With one heading
    // row and two side columns, grid row 3 is table row 4 and the first value column is table
    // column 2.
    if (QTableWidget* t = GetWidget(); t && m_currentRow >= 0)
        t->setCurrentCell(m_currentRow + GetHeadingRowCount(), GetSideHeadingCount());
}

void UGTrialsGrid::UpdateArrow()
{
    // Every row is rewritten, so the arrow of the previous row goes without having to be
    // remembered.
    for (int r = 0; r < GetNumberRows(); ++r)
        QuickSetText(-2, r, r == m_currentRow ? "\xE2\x96\xB6" : "");
}

int UGTrialsGrid::ParamOf(int col, int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rowParams.size()) || col < 0)
        return 0;
    const std::vector<int>& p = m_rowParams[static_cast<std::size_t>(row)];
    return col < static_cast<int>(p.size()) ? p[static_cast<std::size_t>(col)] : 0;
}

void UGTrialsGrid::SetHeadings(const QVX_Experiment& e, bool photometry)
{
    // Columns past the experiment's variables get an empty heading, so no name of an earlier
    // experiment remains.
    for (int c = 0; c < kMaxDescriptors; ++c)
        QuickSetText(c, -1, c < static_cast<int>(e.m_sessionVars.size()) ? e.m_sessionVars[static_cast<std::size_t>(c)]->GetName()
                                                                        : std::string());
    QuickSetText(kSourcesCol, -1, photometry ? "Src" : "Cam #");
    QuickSetText(kDateCol, -1, "Date");
    QuickSetText(kTimeCol, -1, "Time");
    QuickSetText(kDurationCol, -1, "Duration");
    QuickSetText(kAnalyzeCol, -1, "Analyze");
    QuickSetText(-1, -1, "#");
    QuickSetText(-2, -1, "");
    for (int c = -2; c < kColumns; ++c)
        SetCellBackColor(c, -1, kHeadingColor);
}

// Needs an existing row and a valid session index n; both callers see to that. Duration and the
// Analyze cell are left to them.
void UGTrialsGrid::FillRow(const QVX_Experiment& e, int row, int n, bool cutNumbers, bool showComments, bool photometry)
{
    const QVX_Trial& s = *e.m_sessions[static_cast<std::size_t>(n)];
    QuickSetText(-1, row, std::to_string(n + 1));
    SetCellAlignment(-1, row, ui::GA_RIGHT | ui::GA_VCENTER);
    // Starts as all zeros, so columns without a value count as not editable.
    std::vector<int> params(static_cast<std::size_t>(kMaxDescriptors), 0);
    // Values beyond kMaxDescriptors are not shown, as the columns after them hold the fixed
    // fields.
    const int values = std::min(static_cast<int>(s.m_values.size()), kMaxDescriptors);
    for (int c = 0; c < values; ++c) {
        const QVX_BasicDescr& v = *s.m_values[static_cast<std::size_t>(c)];
        QuickSetText(c, row, TrialsValueText(v, cutNumbers, showComments));
        SetCellAlignment(c, row, ui::GA_LEFT | ui::GA_VCENTER);
        params[static_cast<std::size_t>(c)] = TrialsParamOfKind(v.GetType());
        SetCellEditable(c, row, true);
    }
    // Rows are appended in order, so this normally adds one entry.
    if (row >= static_cast<int>(m_rowParams.size()))
        m_rowParams.resize(static_cast<std::size_t>(row) + 1);
    m_rowParams[static_cast<std::size_t>(row)] = std::move(params);
    char buf[64];
    if (photometry) {
        QuickSetText(kSourcesCol, row, TrialsSourcesText(s));
        SetCellAlignment(kSourcesCol, row, ui::GA_CENTER | ui::GA_VCENTER);
    } else {
        // The camera index is zero-based and shown from 1.
        std::snprintf(buf, sizeof buf, "%d", s.m_cameraIndex + 1);
        QuickSetText(kSourcesCol, row, buf);
        SetCellAlignment(kSourcesCol, row, ui::GA_LEFT | ui::GA_VCENTER);
    }
    const auto& d = s.m_dateTime;  // year, month, day, day of week, hour, minute, second
    // Shown as month, day, year, although the array starts with the year.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d[1], d[2], d[0]);
    QuickSetText(kDateCol, row, buf);
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d[4], d[5], d[6]);
    QuickSetText(kTimeCol, row, buf);
    for (int c : {kDateCol, kTimeCol, kDurationCol})
        SetCellAlignment(c, row, ui::GA_LEFT | ui::GA_VCENTER);
}

void UGTrialsGrid::FillSessions(const QVX_Experiment& e, const std::vector<double>& lengths, bool tracking,
                                bool boxesReadOnly, bool photometry)
{
    QTableWidget* t = GetWidget();
    if (t)
        t->setUpdatesEnabled(false);
    // Rows, both row maps and the current row are reset together; a leftover entry would tie a new
    // row to a session of the old list.
    SetNumberRows(0);
    m_rowSessions.clear();
    m_rowParams.clear();
    m_currentRow = -1;
    SetHeadings(e, photometry);
    for (int n = 0; n < static_cast<int>(e.m_sessions.size()); ++n) {
        // If session 1 of sessions 0 to 2 has no files, m_rowSessions becomes {0, 2} and row 1
        // shows the number 3.
        if (e.m_sessions[static_cast<std::size_t>(n)]->m_recordedFileCount == 0)
            continue;
        const int row = GetNumberRows();
        SetNumberRows(row + 1);
        m_rowSessions.push_back(n);
        FillRow(e, row, n, true, false, photometry);
        // The lengths are indexed by session, not by row. A missing entry counts as -1, which
        // shows as "N/A".
        const double length = n < static_cast<int>(lengths.size()) ? lengths[static_cast<std::size_t>(n)] : -1.0;
        QuickSetText(kDurationCol, row, SessionDurationText(length));
        if (length < 0.0)
            SetCellAlignment(kDurationCol, row, ui::GA_CENTER | ui::GA_VCENTER);
        // A box needs both a positive length and tracking. A positive length alone gives "No
        // track", while zero or unknown gives "N/A" whatever the tracking.
        if (length > 0.0 && tracking) {
            QuickSetText(kAnalyzeCol, row, "");
            SetCellCheck(kAnalyzeCol, row, e.m_sessions[static_cast<std::size_t>(n)]->m_include != 0, !boxesReadOnly);
        } else {
            QuickSetText(kAnalyzeCol, row, length > 0.0 ? "No track" : "N/A");
        }
        SetCellAlignment(kAnalyzeCol, row, ui::GA_CENTER | ui::GA_VCENTER);
    }
    if (t)
        t->setUpdatesEnabled(true);
    // This moves only the table's own cell. m_currentRow is not set here, so no arrow is drawn.
    if (e.HasRecordedSessions() && GetNumberRows() > 0 && t)
        t->setCurrentCell(GetHeadingRowCount(), GetSideHeadingCount());
}

// Appends the row without looking at the recorded file count and leaves the duration blank for
// SetDuration to fill. Numbers are shown uncut, and the box can be used at once.
void UGTrialsGrid::AddSessionRow(const QVX_Experiment& e, int n, bool tracking, bool photometry)
{
    if (n < 0 || n >= static_cast<int>(e.m_sessions.size()))
        return;
    const int row = GetNumberRows();
    SetNumberRows(row + 1);
    m_rowSessions.push_back(n);
    FillRow(e, row, n, false, true, photometry);
    if (tracking) {
        SetCellCheck(kAnalyzeCol, row, e.m_sessions[static_cast<std::size_t>(n)]->m_include != 0, true);
    } else {
        QuickSetText(kAnalyzeCol, row, "No track");
    }
    SetCellAlignment(kAnalyzeCol, row, ui::GA_CENTER | ui::GA_VCENTER);
    // Colouring looks the session up through m_rowSessions, so the entry must have been pushed
    // before.
    ColourRow(e, row);
    UpdateArrow();
}

void UGTrialsGrid::SetDuration(int row, double seconds)
{
    if (row < 0 || row >= GetNumberRows())
        return;
    QuickSetText(kDurationCol, row, SessionDurationText(seconds));
    // The alignment is set both ways, because a cell centred for "N/A" must return to the left
    // once a length is known. The Analyze cell is not touched.
    SetCellAlignment(kDurationCol, row, (seconds < 0.0 ? ui::GA_CENTER : ui::GA_LEFT) | ui::GA_VCENTER);
}

void UGTrialsGrid::ColourRow(const QVX_Experiment& e, int row)
{
    const int n = SessionOfRow(row);
    if (n < 0 || n >= static_cast<int>(e.m_sessions.size()))
        return;
    const QVX_Trial& s = *e.m_sessions[static_cast<std::size_t>(n)];
    for (int c = -2; c < kColumns; ++c) {
        COLORREF colour = c < 0 || c >= kSourcesCol ? kHeadingColor : kValueColor;
        // The missing test comes second and therefore wins when both flags are set. Either colour
        // covers the whole row, side headings included.
        if (s.m_sceneMismatch)
            colour = kMismatchColor;
        if (s.m_sceneMissing)
            colour = kMissingColor;
        SetCellBackColor(c, row, colour);
    }
}

void UGTrialsGrid::ColourRows(const QVX_Experiment& e)
{
    for (int r = 0; r < GetNumberRows(); ++r)
        ColourRow(e, r);
    RedrawAll();
}

void UGTrialsGrid::SetBoxesEnabled(bool enabled)
{
    // Cells with "No track" or "N/A" have no check state and are skipped, so no box appears in
    // them. The tick itself is kept.
    for (int r = 0; r < GetNumberRows(); ++r)
        if (std::optional<bool> checked = GetCellCheck(kAnalyzeCol, r)) {
            SetCellCheck(kAnalyzeCol, r, *checked, enabled);
            SetCellAlignment(kAnalyzeCol, r, ui::GA_CENTER | ui::GA_VCENTER);
        }
    RedrawAll();
}

// ---- notifications ----------------------------------------------------------------------------------------

void UGTrialsGrid::OnSetup()
{
    SetNumberCols(kColumns);
    SetNumberRows(0);
    SetHeadingRowCount(1);
    SetSideHeadingCount(2);
    SetRowHeight(-1, 20);
    SetHeadingColor(kHeadingColor);
    SetHeadingFont(TahomaFont(700));
    SetDefaultFont(TahomaFont(400));
    // All columns start at width 0, and only the two side headings get a width here.
    for (int c = -2; c < kColumns; ++c) {
        SetCellAlignment(c, -1, ui::GA_CENTER | ui::GA_VCENTER);
        SetColWidth(c, 0);
    }
    SetColWidth(-2, 10);
    SetColWidth(-1, 50);
    QuickSetText(-1, -1, "#");
    QuickSetText(-2, -1, "");
    if (QTableWidget* t = GetWidget())
        t->setObjectName(QStringLiteral("1234"));
}

void UGTrialsGrid::OnLClicked(int col, int row)
{
    // Clicks are ignored during the LED test mode, so the open session cannot change under it.
    if (!m_view || row < 0 || m_view->IsLedTestMode())
        return;
    const int n = SessionOfRow(row);
    if (n < 0)
        return;
    if (col == -1 || col == -2) {
        SetCurrentRow(row);
        m_view->SelectAndOpenSession(n);
        return;
    }
    // Leaves before the row is made current, so ticking a box neither moves the arrow nor opens
    // the session.
    if (col == kAnalyzeCol) {
        m_view->OnAnalyzeClicked(row);
        return;
    }
    SetCurrentRow(row);
    m_view->SelectAndOpenSession(n);
}

void UGTrialsGrid::OnDClicked(int col, int row)
{
    if (!m_view || row < 0 || m_view->IsLedTestMode() || !MainExperimentList().GetCurrentExperiment())
        return;
    const int n = SessionOfRow(row);
    if (n < 0)
        return;
    SetCurrentRow(row);
    m_view->SelectAndOpenSession(n);
    // The edit starts only after the session has been opened, so it falls on the current session.
    // Side headings and the fixed columns have the kind 0 and only open it.
    if (ParamOf(col, row) != 0)
        StartEdit(col, row);
}

bool UGTrialsGrid::OnKeyDown(int key)
{
    if (key != ui::GK_UP && key != ui::GK_DOWN)
        return false;
    // Without a current row the table moves its cell as any table does; nothing opens.
    if (!m_view || m_currentRow < 0)
        return false;
    // The step starts from m_currentRow, not from the table's own cell, so the keys follow the
    // arrow.
    const int row = m_currentRow + (key == ui::GK_UP ? -1 : 1);
    // At the first or last row the current session stays open as it is.
    if (row < 0 || row >= GetNumberRows())
        return true;
    const int n = SessionOfRow(row);
    if (n < 0)
        return true;
    SetCurrentRow(row);
    m_view->SelectAndOpenSession(n);
    return true;
}

void UGTrialsGrid::OnContextMenu(int /*col*/, int /*row*/, const QPoint& globalPos)
{
    if (!m_view || !GetWidget())
        return;
    QMenu menu(GetWidget());
    QAction* include = menu.addAction(QStringLiteral("Mark All Sessions as Included to Analysis"));
    QAction* exclude = menu.addAction(QStringLiteral("Mark All Sessions as Excluded from Analysis"));
    // Only including depends on the view's answer; excluding stays available.
    include->setEnabled(m_view->CanMarkAllIncluded());
    // Waits until the menu closes and gives null when it is dismissed, in which case neither
    // branch runs.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == include)
        m_view->MarkAllSessions(true);
    else if (chosen == exclude)
        m_view->MarkAllSessions(false);
}

// Without a view no cell can be edited.
bool UGTrialsGrid::OnEditStart(int col, int row) { return m_view && m_view->CanEditCell(col, row); }

bool UGTrialsGrid::OnEditVerify(int col, int row, unsigned ch, const std::string& text)
{
    // The kind recorded by FillRow for this cell selects the character rule and the length limit.
    return TrialsEditAccepts(ParamOf(col, row), ch, text);
}

bool UGTrialsGrid::OnEditFinish(int col, int row, const std::string& text, bool /*cancelled*/)
{
    // The view decides whether the text is taken; without a view the edit simply ends.
    return !m_view || m_view->FinishCellEdit(col, row, text);
}
