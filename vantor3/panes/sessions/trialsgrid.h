// The sessions grid (UGTrialsGrid) inside the Sessions pane: one row per recorded session of the
// current experiment with its descriptor values (editable in place), the sources it was recorded
// with, its date, time and duration, and the "Analyze" box that includes it in the analysis of the
// current overlay. A click on a row opens its session.
//
// Columns 0..n-1 hold the n descriptor values, 20 the sources ("Src" / "Cam #"), 21 the date, 22
// the time, 23 the duration and 24 the Analyze box; columns n..19 stay empty and 0 wide. Heading
// column -1 shows the session number (index + 1); the grid keeps each row's session index, which
// is how every handler finds a row's session and a session's row.
//
// UI thread only.
#pragma once

#include "platform/ui/gridctrl.h"

#include <string>
#include <vector>

class CTrialsView;
class QVX_Experiment;
class QVX_Trial;

namespace trialsgrid {
constexpr int kColumns = 25;
constexpr int kMaxDescriptors = 20;
constexpr int kSourcesCol = 20;
constexpr int kDateCol = 21;
constexpr int kTimeCol = 22;
constexpr int kDurationCol = 23;
constexpr int kAnalyzeCol = 24;
// Edit parameters of the descriptor cells: 1 integer, 2 number, 3 text, 4 comment.
constexpr int kIntParam = 1;
constexpr int kFloatParam = 2;
constexpr int kTextParam = 3;
constexpr int kCommentParam = 4;
constexpr COLORREF kHeadingColor = RGB(182, 207, 242);
constexpr COLORREF kValueColor = RGB(238, 255, 238);
constexpr COLORREF kMismatchColor = RGB(230, 230, 230);
constexpr COLORREF kMissingColor = RGB(210, 210, 210);
constexpr unsigned kMarkAllIncluded = 4200;
constexpr unsigned kMarkAllExcluded = 4201;
}  // namespace trialsgrid

// "h:mm:ss" as the grid shows a track length in seconds: each number below 10 with a leading 0;
// a negative length gives "N/A".
std::string SessionDurationText(double seconds);
// Whether an in-place editor of that parameter takes character ch with `text` typed so far:
// integers 10 digits, numbers 6 characters with one point, texts 30, comments 200; at the limit
// only backspace and delete.
bool TrialsEditAccepts(int param, unsigned ch, const std::string& text);
// The edit parameter of a descriptor value's kind (QVX_BasicDescr kinds 0 to 3).
int TrialsParamOfKind(int kind);
// The cell text of a descriptor value: integers "%d", numbers "%.2f" (cut to 6 characters when
// `cutNumbers`), texts as they are; comments only when `showComments`.
std::string TrialsValueText(const class QVX_BasicDescr& value, bool cutNumbers, bool showComments);
// "%dPh/%dBeh" of a session in the photometry editions.
std::string TrialsSourcesText(const QVX_Trial& session);

class UGTrialsGrid : public ui::CGridCtrl {
public:
    void SetView(CTrialsView* view) { m_view = view; }

    // The session index of a data row, -1 for none; the row of a session, -1 when not shown.
    int SessionOfRow(int row) const;
    int RowOfSession(int session) const;
    // The row that shows the current-row arrow (-1 none).
    int GetCurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row);

    // Rows of every recorded session of the experiment (number values cut to 6 characters,
    // comment values left empty). `lengths` gives each session's track length in seconds;
    // `tracking` whether source 0 has a tracking mode; `boxesReadOnly` the Analyze boxes greyed.
    void FillSessions(const QVX_Experiment& e, const std::vector<double>& lengths, bool tracking, bool boxesReadOnly,
                      bool photometry);
    // One row appended for session n (whole number texts, comments shown, duration empty).
    void AddSessionRow(const QVX_Experiment& e, int n, bool tracking, bool photometry);
    void SetDuration(int row, double seconds);
    // Colours of the rows / one row by the sessions' mismatch and missing flags.
    void ColourRows(const QVX_Experiment& e);
    void ColourRow(const QVX_Experiment& e, int row);
    // The Analyze boxes greyed (read-only) or editable.
    void SetBoxesEnabled(bool enabled);
    // The headings of the experiment's descriptors and of columns 20 to 24.
    void SetHeadings(const QVX_Experiment& e, bool photometry);

    void OnSetup() override;
    void OnLClicked(int col, int row) override;
    void OnDClicked(int col, int row) override;
    // Up and down arrows move the current row and open the session of the row reached.
    bool OnKeyDown(int key) override;
    void OnContextMenu(int col, int row, const QPoint& globalPos) override;
    bool OnEditStart(int col, int row) override;
    bool OnEditVerify(int col, int row, unsigned ch, const std::string& text) override;
    bool OnEditFinish(int col, int row, const std::string& text, bool cancelled) override;

    // The edit parameter of a descriptor column for the row's session (0 for none).
    int ParamOf(int col, int row) const;

private:
    void FillRow(const QVX_Experiment& e, int row, int n, bool cutNumbers, bool showComments, bool photometry);
    void UpdateArrow();

    CTrialsView* m_view = nullptr;
    std::vector<int> m_rowSessions;
    std::vector<std::vector<int>> m_rowParams;  // per row, the parameter of each descriptor column
    int m_currentRow = -1;
};
