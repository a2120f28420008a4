/*
 * Fills the sessions grid from the current experiment and carries out what the user does with a
 * session: opening it, editing its values, including it in the analysis, commenting, deleting and
 * exporting it. The pane creates the view through CreateView, and the view owns the grid, which
 * keeps a pointer back to it. The selected session is not stored here: it is the current session
 * index of MainExperimentList(), which CurrentSession() resolves anew on each call. Opening
 * sessions, playback state and running exports belong to the ISessionsPaneHost set with
 * SetSessionsPaneHost; without one, commands that need it only log. OnCmdMsg routes the toolbar
 * commands, whose update handlers read host and job state to show and enable the buttons.
 */
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/panes/propbase/viewwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>

#include <cstdio>
#include <filesystem>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/experiments/ui/sessiondelete.h"
#include "vantor3/experiments/ui/sessionrecordwrite.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/sessions/sessionshost.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"

using namespace trialsgrid;

// The registered sessions view, or null. OnCreate and AttachView set it; OnDestroy and both
// destructors clear it, each only while it still points to their own view, so the end of an old
// view does not unregister a newer one.
CTrialsView* TrialsViewWndPtr = nullptr;

namespace {

// Borrowed, never deleted here, and null until SetSessionsPaneHost is called, so its users test it
// for null first.
ISessionsPaneHost* g_host = nullptr;

// Decides whether the grid shows photometry sources, how export files are named and which export
// buttons appear.
bool IsWavelengthEdition() { return CurrentEdition().IsThreeWavelengthPhotometry() || CurrentEdition().IsTwoWavelengthPhotometry(); }

// Also asks questions: the flags replace the default OK button and warning icon, and the result is
// the button pressed, such as IDYES.
int Warn(const std::string& text, UINT flags = MB_OK | MB_ICONWARNING)
{
    return ui::CurrentPrompts().MessageBox(text, flags);
}

// A missing host is written to the log and not shown to the user; the caller then gives up its
// action.
bool NoHost()
{
    TheNorvLog().SetLocation("trialsview", __LINE__, 0);
    TheNorvLog().Log("%s", "The sessions pane has no main frame to work with");
    return false;
}

// Either job blocks commenting, deleting and exporting, because the update handlers below disable
// their buttons while this is true.
bool JobRunning()
{
    const QVX_ExperimentList& list = MainExperimentList();
    return list.IsExportJobRunning() || list.IsSessionUpdateJobRunning();
}

// Null when there is no experiment or the index is outside its sessions, for instance -1 after
// RefillGrid without an experiment. The pointer is borrowed from the experiment's session list, so
// it must not be kept across a deletion.
QVX_Trial* CurrentSession()
{
    const QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    const int n = list.GetCurrentSessionIndex();
    if (!e || n < 0 || n >= static_cast<int>(e->m_sessions.size()))
        return nullptr;
    return e->m_sessions[static_cast<std::size_t>(n)].get();
}

// The save dialog of the exports: "csv", the Results folder, the default name.
std::optional<std::string> AskSavePath(const std::string& folder, const std::string& defaultPath)
{
    // An empty result means that no path was chosen, and the callers then start no export. The
    // file name passed in is already a full path inside the initial folder.
    ui::FileRequest r;
    r.open = false;
    r.defaultExt = "csv";
    r.fileName = defaultPath;
    r.filter = "Result Files (*.csv)|*.csv||";
    r.initialFolder = folder;
    r.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    return ui::CurrentPrompts().FileDialog(r);
}

}  // namespace

ISessionsPaneHost* SessionsPaneHost() { return g_host; }
void SetSessionsPaneHost(ISessionsPaneHost* host) { g_host = host; }

// A registered view alone is not enough: its window must exist too, since AttachView can register
// a view independently of its window.
bool IsSessionsPaneOpen() { return TrialsViewWndPtr != nullptr && TrialsViewWndPtr->GetSafeHwnd() != nullptr; }

// ---- the window ------------------------------------------------------------------------------------------

CTrialsView::CTrialsView() { m_grid.SetView(this); }

// Repeats the clearing of OnDestroy for a view that goes away without that call. The two
// registrations are compared separately because either may already belong to another view.
CTrialsView::~CTrialsView()
{
    if (TrialsViewWndPtr == this)
        TrialsViewWndPtr = nullptr;
    if (TrialsViewPtr() == this)
        SetTrialsViewPtr(nullptr);
}

// Factory the pane registers with SetViewClass. The resize callback holds a raw pointer to the
// view, so the window must not call it after the view is gone. A window that cannot be created
// gives null, and the unfinished view is freed by its unique_ptr.
std::unique_ptr<ui::CWnd> CTrialsView::CreateView(QWidget* parent)
{
    auto view = std::make_unique<CTrialsView>();
    // The view's window: the view lays its grids out in it at every resize.
    if (!view->CreateWnd(new ViewWindow(parent, [v = view.get()](QWidget& w) {
            CoverWindow(v->GetGrid().GetWidget(), w);
            v->SetColumnWidths();
        })))
        return nullptr;
    return view;
}

int CTrialsView::OnCreate()
{
    // An existing grid is kept, so the view is registered and refilled again without a second grid
    // widget. A return of -1 reports that the grid could not be created, and in that case nothing
    // has been registered yet.
    if (!m_grid.GetWidget()) {
        if (!m_grid.Create(GetWidget()))
            return -1;
        m_grid.GetWidget()->setGeometry(0, 0, GetWidget()->width(), GetWidget()->height());
        m_grid.GetWidget()->show();
    }
    SetTrialsViewPtr(this);
    TrialsViewWndPtr = this;
    RefillGrid();
    return 0;
}

void CTrialsView::OnDestroy()
{
    if (TrialsViewPtr() == this)
        SetTrialsViewPtr(nullptr);
    if (TrialsViewWndPtr == this)
        TrialsViewWndPtr = nullptr;
}

// ---- the grid ----------------------------------------------------------------------------------------------

bool CTrialsView::HasTrackingMode() const
{
    const ISessionsPaneHost* host = SessionsPaneHost();
    return host && host->AreSourcesReady() && host->GetTrackingMode() != 0;
}

// Sessions without recorded files keep -1, which SessionDurationText shows as "N/A". The result
// has one entry per session, in the same order as m_sessions, so with three sessions of which the
// second has no files it is {length, -1, length}.
std::vector<double> CTrialsView::TrackLengths(const QVX_Experiment& e) const
{
    const std::string folder = MainExperimentList().GetCurrentExperimentFolder();
    std::vector<double> lengths(e.m_sessions.size(), -1.0);
    for (std::size_t i = 0; i < e.m_sessions.size(); ++i)
        if (e.m_sessions[i]->m_recordedFileCount != 0)
            lengths[i] = e.ReadSessionTrackLength(static_cast<int>(i), folder);
    return lengths;
}

// Rebuilds all rows and moves the selection to the first session, so a caller that wants another
// session selected must set the index and the current row again afterwards, as OnDeleteSession
// does. The session itself is not opened here.
void CTrialsView::RefillGrid()
{
    QVX_ExperimentList& list = MainExperimentList();
    // The former flag is put back at the end rather than cleared, so a refill that runs inside
    // another pane refresh does not end that refresh early.
    const bool was = list.IsRefreshingPanes();
    list.SetRefreshingPanes(true);
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e) {
        SetColumnWidths();
        m_grid.SetNumberRows(0);
        m_grid.RedrawAll();
        list.SetCurrentSessionIndex(-1);
    } else {
        SetColumnWidths();
        const ISessionsPaneHost* host = SessionsPaneHost();
        // Two independent causes grey the boxes: viewing recorded files as recorded, or an earlier
        // DisableSessionEditing, which m_boxesEnabled remembers across refills.
        const bool readOnly = (host && host->IsFilesConfiguration() && list.IsViewingAsRecorded()) || !m_boxesEnabled;
        m_grid.FillSessions(*e, TrackLengths(*e), HasTrackingMode(), readOnly, IsWavelengthEdition());
        if (!e->m_sessions.empty())
            list.SetCurrentSessionIndex(0);
        // The rows must exist before this lookup, and the index must already be reset, because
        // RowOfSession searches the sessions just filled in.
        m_grid.SetCurrentRow(m_grid.RowOfSession(list.GetCurrentSessionIndex()));
        m_grid.ColourRows(*e);
    }
    list.SetRefreshingPanes(was);
}

void CTrialsView::ColourSessionRows()
{
    if (const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment())
        m_grid.ColourRows(*e);
}

// Gives the row of the new session, which is the last one because the grid appends it, or -1
// without an experiment. Unlike RefillGrid it leaves the selection alone.
int CTrialsView::AddSessionRow(int session)
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!e)
        return -1;
    m_grid.AddSessionRow(*e, session, HasTrackingMode(), IsWavelengthEdition());
    m_grid.RedrawAll();
    return m_grid.GetNumberRows() - 1;
}

// Updates a single row in place, for example once a session's track length is known, so that the
// other rows and the selected session stay as they are. A session that has no row is ignored.
void CTrialsView::UpdateSessionDuration(int session)
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e)
        return;
    const int row = m_grid.RowOfSession(session);
    if (row < 0)
        return;
    m_grid.SetDuration(row, e->ReadSessionTrackLength(session, list.GetCurrentExperimentFolder()));
    m_grid.RedrawAll();
}

// Only marks the row: the list's current session index does not change and the host opens nothing.
// Use SelectAndOpenSession to make the session current for the commands.
void CTrialsView::SelectSession(int session)
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!e || session < 0 || session >= static_cast<int>(e->m_sessions.size()))
        return;
    const int row = m_grid.RowOfSession(session);
    if (row < 0)
        return;
    m_grid.ColourRow(*e, row);
    m_grid.SetCurrentRow(row);
    m_grid.RedrawAll();
}

void CTrialsView::DisableSessionEditing()
{
    // Remembered as well as applied, since the next RefillGrid builds the boxes anew and would
    // otherwise make them editable again.
    m_boxesEnabled = false;
    m_grid.SetBoxesEnabled(false);
}

void CTrialsView::EnableSessionEditing()
{
    m_boxesEnabled = true;
    m_grid.SetBoxesEnabled(true);
}

// Runs at each resize as well as before a refill, so it must cope with a grid that has no widget
// yet and with no experiment, where every column including the two heading columns -2 and -1
// collapses to 0.
void CTrialsView::SetColumnWidths()
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!m_grid.GetWidget())
        return;
    if (!e) {
        for (int c = -2; c < kColumns; ++c)
            m_grid.SetColWidth(c, 0);
        return;
    }
    m_grid.SetColWidth(-2, 10);
    m_grid.SetColWidth(-1, 50);
    m_grid.SetColWidth(kSourcesCol, 50);
    m_grid.SetColWidth(kDateCol, 65);
    m_grid.SetColWidth(kTimeCol, 55);
    m_grid.SetColWidth(kDurationCol, 60);
    m_grid.SetColWidth(kAnalyzeCol, 60);
    // Descriptors beyond the 20 columns reserved for them get no column; without this limit they
    // would run into the sources column at index 20.
    const int n = std::min(static_cast<int>(e->m_sessionVars.size()), kMaxDescriptors);
    const int client = GetWidget() ? GetWidget()->width() : 0;
    // The fixed 60 covers the heading columns (10 + 50). With a client width of 800, three
    // descriptors and a scroll bar of 20, the share is (800 - 240 - 60 - 20) / 3 = 160. In a
    // narrow pane it can turn out negative, which the test further down rejects.
    const int share = n > 0 ? (client - (65 + 55 + 60 + 60) - 60 - m_grid.GetVScrollBarWidth()) / n : 0;
    const QFontMetrics metrics(m_grid.GetWidget()->font());
    for (int c = 0; c < kMaxDescriptors; ++c) {
        if (c >= n) {
            m_grid.SetColWidth(c, 0);
            continue;
        }
        // The heading text plus 10 pixels is the minimum, so a name is not cut off. With a share
        // of 160, a heading that needs 90 gets 160 and one that needs 200 keeps 200, in which case
        // the columns together may be wider than the pane.
        int w = metrics.horizontalAdvance(QString::fromStdString(e->m_sessionVars[static_cast<std::size_t>(c)]->GetName())) + 10;
        if (share > 9 && share > w)
            w = share;
        m_grid.SetColWidth(c, w);
    }
}

// The index is set first because CurrentSession(), and with it the commands and cell edits,
// depends on it. A negative index clears the selection and opens nothing.
void CTrialsView::SelectAndOpenSession(int session)
{
    MainExperimentList().SetCurrentSessionIndex(session);
    if (session >= 0)
        OpenSession(session);
}

// Moves the arrow and hands the session to the host, but does not touch the list's current index;
// that is the caller's part, as in SelectAndOpenSession. Without a host even the arrow stays where
// it was.
void CTrialsView::OpenSession(int session)
{
    ISessionsPaneHost* host = SessionsPaneHost();
    if (!host) {
        NoHost();
        return;
    }
    m_grid.SetCurrentRow(m_grid.RowOfSession(session));
    host->OpenSession(session);
}

bool CTrialsView::SetSessionDescriptorValue(int session, int i, const std::string& text)
{
    std::string why;
    // The leading :: is needed: this member has the same name and would hide the free function
    // that writes the value.
    if (::SetSessionDescriptorValue(MainExperimentList(), session, i, text, &why))
        return true;
    // The session keeps its former value; the grid refuses the edit.
    Warn("The session value could not be written into the experiment file: " + why + ".");
    return false;
}

bool CTrialsView::IsLedTestMode() const
{
    const ISessionsPaneHost* host = SessionsPaneHost();
    return host && host->IsLedTestModeOn();
}

// The column limit comes from the current session's values, whereas the edit parameter comes from
// the row. A parameter of 0 means that the cell has no editor.
bool CTrialsView::CanEditCell(int col, int row) const
{
    const QVX_Trial* s = CurrentSession();
    if (!s || m_grid.SessionOfRow(row) < 0)
        return false;
    return col >= 0 && col < static_cast<int>(s->m_values.size()) && m_grid.ParamOf(col, row) != 0;
}

// False, which makes the grid refuse the edit, comes only from a failed write. When there is no
// session or value behind the cell, nothing is written and the edit simply ends.
bool CTrialsView::FinishCellEdit(int col, int row, const std::string& text)
{
    const QVX_Trial* s = CurrentSession();
    const int n = m_grid.SessionOfRow(row);
    if (!s || n < 0 || col < 0 || col >= static_cast<int>(s->m_values.size()))
        return true;
    return SetSessionDescriptorValue(n, col, text);
}

// Excluding a session always works, while including it first needs its scene file and, in newer
// experiments, its calibration file. Whatever the outcome, the host is told and the session is
// opened, so a click on the box also selects the row.
void CTrialsView::OnAnalyzeClicked(int row)
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    const int n = m_grid.SessionOfRow(row);
    // Empty for a cell without a box. A greyed box is rejected as well, so such a click changes
    // nothing and does not open the session from here.
    const std::optional<bool> checked = m_grid.GetCellCheck(kAnalyzeCol, row);
    if (!e || n < 0 || !checked || !m_grid.IsCellCheckEnabled(kAnalyzeCol, row))
        return;
    QVX_Trial& s = *e->m_sessions[static_cast<std::size_t>(n)];
    const bool nowChecked = !*checked;  // the click toggles the box
    if (nowChecked) {
        std::string problem;
        if (e->IsVersionAtLeast_4_1_2() || e->IsVersion_4_1_1()) {
            const int o = list.GetCurrentOverlayIndex();
            // Version 4.1.1 is looked up in the experiment folder itself, later ones in the folder
            // of the current overlay. The folder is named by the overlay's id and not by its
            // index: if the overlay at index 1 has id 3, the path ends in Overlays/3. An index
            // outside the list falls back to 0.
            const std::string folder =
                e->IsVersion_4_1_1() ? list.GetCurrentExperimentFolder()
                                     : FolderPath(list.GetCurrentExperimentFolder(), "Overlays",
                                                  std::to_string(o >= 0 && o < static_cast<int>(e->m_overlays.size())
                                                                     ? e->m_overlays[static_cast<std::size_t>(o)].GetId()
                                                                     : 0));
            // Tests that the file exists and can be opened for reading; its contents are not
            // examined.
            auto readable = [](const std::string& path) {
                std::FILE* f = path.empty() ? nullptr : std::fopen(NativePath(path).c_str(), "rb");
                if (f)
                    std::fclose(f);
                return f != nullptr;
            };
            if (s.m_sceneFile.empty() || !readable(StoredFilePath(folder, s.m_sceneFile)))
                problem = "Cannot include this trial into analysis, since scenes information for this trial is either "
                          "damaged or cannot be found.";
            else if (!e->IsVersion_4_1_1() && (s.m_calibFile.empty() || !readable(StoredFilePath(folder, s.m_calibFile))))
                problem = "Cannot include this trial into analysis, since calibration information for this trial is "
                          "either damaged or cannot be found.";
            if (problem.empty()) {
                s.m_include = 1;
                m_grid.SetCellCheck(kAnalyzeCol, row, true, true);
            } else {
                // A refused include also resets the flag, so the flag and the box agree even if
                // they differed before the click.
                s.m_include = 0;
                m_grid.SetCellCheck(kAnalyzeCol, row, false, true);
                Warn(problem);
            }
        }
        // Experiments older than 4.1.1 keep their flag and box as they were.
    } else {
        s.m_include = 0;
        m_grid.SetCellCheck(kAnalyzeCol, row, false, true);
    }
    // The flag has its new value before the host is notified, and the session is opened last,
    // after the host knows the new set of included sessions.
    m_grid.RedrawAll();
    OnIncludedSessionsChanged();
    SelectAndOpenSession(n);
}

bool CTrialsView::CanMarkAllIncluded() const
{
    return MainExperimentList().GetCurrentExperiment() && HasTrackingMode() && !MainExperimentList().IsExportJobRunning();
}

// Sessions without recorded files keep their flag. A flag is changed even when its session has no
// row or no box, and a greyed box keeps its greyed state while its tick changes. The host is
// notified once after the loop, not per session.
void CTrialsView::MarkAllSessions(bool include)
{
    QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!e || !HasTrackingMode())
        return;
    for (std::size_t i = 0; i < e->m_sessions.size(); ++i) {
        QVX_Trial& s = *e->m_sessions[i];
        if (s.m_recordedFileCount == 0)
            continue;
        s.m_include = include ? 1 : 0;
        const int row = m_grid.RowOfSession(static_cast<int>(i));
        if (row >= 0 && m_grid.GetCellCheck(kAnalyzeCol, row))
            m_grid.SetCellCheck(kAnalyzeCol, row, include, m_grid.IsCellCheckEnabled(kAnalyzeCol, row));
    }
    m_grid.RedrawAll();
    OnIncludedSessionsChanged();
}

void CTrialsView::OnIncludedSessionsChanged()
{
    if (ISessionsPaneHost* host = SessionsPaneHost())
        host->OnIncludedSessionsChanged();
    else
        NoHost();
}

// ---- commands --------------------------------------------------------------------------------------------

namespace {

// Of these commands only the photometry ones depend on the edition, so OnCmdMsg asks this first
// and gives them a reason of their own.
bool IsPhotometryExportCommand(UINT id)
{
    return id == ID_SESSION_EXPORT_PHOTO || id == ID_SESSION_EXPORT_PHOTO_COORDS || id == ID_SESSION_EXPORT_WAVELENGTHS;
}

bool IsExportCommand(UINT id)
{
    return id == ID_SESSION_EXPORT_COORDS || id == ID_SESSION_EXPORT_PHOTO || id == ID_SESSION_EXPORT_PHOTO_COORDS ||
           id == ID_SESSION_EXPORT_WAVELENGTHS || id == ID_SESSION_EXPORT_EVENTS;
}

} // namespace

bool CTrialsView::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    // Built once and shared by all views, as the entries hold member pointers and not objects.
    // Events share the update handler of the coordinates, and the three photometry exports share
    // another, so a change to either handler affects several buttons.
    static const ui::CommandMap<CTrialsView> kCommands{
        ui::CommandEntry(ID_SESSION_TRAJECTORY, &CTrialsView::OnTrajectory),
        ui::CommandEntry(ID_SESSION_VIDEO, &CTrialsView::OnSessionVideo),
        ui::CommandEntry(ID_SESSION_COMMENT, &CTrialsView::OnSessionComment),
        ui::CommandEntry(ID_SESSION_DELETE, &CTrialsView::OnDeleteSession),
        ui::CommandEntry(ID_SESSION_EXPORT_COORDS, &CTrialsView::OnExportCoordinates),
        ui::CommandEntry(ID_SESSION_EXPORT_PHOTO, &CTrialsView::OnExportPhotometry),
        ui::CommandEntry(ID_SESSION_EXPORT_PHOTO_COORDS, &CTrialsView::OnExportPhotometryWithCoordinates),
        ui::CommandEntry(ID_SESSION_EXPORT_WAVELENGTHS, &CTrialsView::OnExportWavelengthFiles),
        ui::CommandEntry(ID_SESSION_EXPORT_EVENTS, &CTrialsView::OnExportEvents),
        ui::UpdateEntry(ID_SESSION_TRAJECTORY, &CTrialsView::OnUpdateTrajectory),
        ui::UpdateEntry(ID_SESSION_VIDEO, &CTrialsView::OnUpdateSessionVideo),
        ui::UpdateEntry(ID_SESSION_COMMENT, &CTrialsView::OnUpdateSessionComment),
        ui::UpdateEntry(ID_SESSION_DELETE, &CTrialsView::OnUpdateDeleteSession),
        ui::UpdateEntry(ID_SESSION_EXPORT_COORDS, &CTrialsView::OnUpdateExportCoordinates),
        ui::UpdateEntry(ID_SESSION_EXPORT_EVENTS, &CTrialsView::OnUpdateExportCoordinates),
        ui::UpdateEntry(ID_SESSION_EXPORT_PHOTO, &CTrialsView::OnUpdateExportPhotometry),
        ui::UpdateEntry(ID_SESSION_EXPORT_PHOTO_COORDS, &CTrialsView::OnUpdateExportPhotometry),
        ui::UpdateEntry(ID_SESSION_EXPORT_WAVELENGTHS, &CTrialsView::OnUpdateExportPhotometry)};
    const bool handled = kCommands.Route(*this, id, code, cmdUI);
    // A greyed button says why: the first of the states its update handler reads that holds;
    // an enabled one loses the reason it had.
    if (handled && code == ui::CmdCode::Update && cmdUI && !(cmdUI->enabled && !*cmdUI->enabled))
        cmdUI->SetDisabledReason({});
    // cmdUI->enabled is optional: while it is unset, no handler has enabled or disabled the button
    // and it does not count as greyed. The order of the tests matters, because several states can
    // hold at once and the user should see the one to solve first, such as the missing experiment
    // before the missing session.
    if (handled && code == ui::CmdCode::Update && cmdUI && cmdUI->enabled && !*cmdUI->enabled) {
        const ISessionsPaneHost* host = SessionsPaneHost();
        if (!MainExperimentList().GetCurrentExperiment())
            cmdUI->SetDisabledReason("add or select an experiment in the Experiments pane first");
        else if (!CurrentSession())
            cmdUI->SetDisabledReason("select a session in the list first");
        else if (JobRunning())
            cmdUI->SetDisabledReason("not while an export or a session update runs");
        else if (host && host->IsWizardRunning())
            cmdUI->SetDisabledReason("not while the tracking wizard runs");
        else if (host && host->IsArmed())
            cmdUI->SetDisabledReason("not while recording is armed");
        else if (host && !host->AreSourcesReady())
            cmdUI->SetDisabledReason("the sources are not ready");
        else if (IsPhotometryExportCommand(id) && !IsWavelengthEdition())
            cmdUI->SetDisabledReason("this edition records no photometry views");
        else if (IsExportCommand(id) && !ExportsAsRecorded())
            cmdUI->SetDisabledReason("sessions are exported as recorded: choose \"View Sessions As Recorded\" in the "
                                     "toolbar's combo first");
        else
            cmdUI->SetDisabledReason("not while recording");
    }
    return handled;
}

// Creates the folder on demand, with the error_code overload so that a failure does not throw. The
// result is empty without an experiment, which the exports rule out before calling this.
std::string CTrialsView::ResultsFolder()
{
    const QVX_ExperimentList& list = MainExperimentList();
    if (!list.GetCurrentExperiment())
        return {};
    const std::string folder = FolderPath(list.GetCurrentExperimentFolder(), "Results");
    std::error_code ec;
    std::filesystem::create_directories(NativePath(folder), ec);  // a failure shows in the export job
    return folder;
}

// Uses the number stored in the session, not its place in the list: a stored number of 4 gives
// "Session5" in file names wherever the row stands.
int CTrialsView::FileSessionNumber(const QVX_Trial& session) { return session.m_sessionNumber + 1; }

void CTrialsView::OnTrajectory()
{
    if (ISessionsPaneHost* host = SessionsPaneHost())
        host->ShowSingleTrackView();
    else
        NoHost();
}

void CTrialsView::OnSessionVideo()
{
    if (ISessionsPaneHost* host = SessionsPaneHost())
        host->LoadSessionVideos();
    else
        NoHost();
}

void CTrialsView::OnSessionComment()
{
    CEditCommentDialog dialog;
    dialog.SetCommentKind(1);
    // The experiment and session are looked up after the dialog closes, so no pointer is held
    // while its modal loop handles other events.
    if (dialog.DoModal() != IDOK)
        return;
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    QVX_Trial* s = CurrentSession();
    if (!e || !s)
        return;
    // Only the first comment is compared, and a session without one counts as empty text. An
    // unchanged comment returns here without writing the experiment file.
    const std::string current = s->m_comments.empty() ? std::string() : s->m_comments.front()->GetText();
    if (dialog.m_comment == current)
        return;
    std::string why;
    if (!SetSessionComment(list, list.GetCurrentSessionIndex(), dialog.m_comment, &why))
        Warn("The session comment could not be written into the experiment file: " + why + ".");
}

void CTrialsView::OnDeleteSession()
{
    QVX_ExperimentList& list = MainExperimentList();
    // Kept as an index for the question and the deletion; the user sees it counted from 1, so
    // index 4 is announced as session 5.
    const int n = list.GetCurrentSessionIndex();
    if (!CurrentSession()) {
        Warn("No sessions selected. Please select a session by clicking on its in the sessions list.",
             MB_OK | MB_ICONINFORMATION);
        return;
    }
    char question[256];
    std::snprintf(question, sizeof question,
                  "Selected session %d with all its files will be deleted. Undo operation will not be possible. Proceed?",
                  n + 1);
    if (Warn(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    ISessionsPaneHost* host = SessionsPaneHost();
    if (!host) {
        NoHost();
        return;
    }
    // Must come before the deletion, since Windows can refuse to delete a file that is still open.
    // By this point the user has agreed and a host is known to exist.
    host->CloseAllVideoFiles();
    std::string error;
    if (!DeleteSessionWithFiles(list, n, &error)) {
        Warn("The session could not be deleted: " + error);
        return;
    }
    // The selection that the deletion left behind is saved because RefillGrid moves the index back
    // to the first session. It is therefore set again, together with the arrow, once the rows are
    // rebuilt. If it is negative, no session is opened.
    const int first = list.GetCurrentSessionIndex();
    if (first >= 0)
        OpenSession(first);
    RefillGrid();
    list.SetCurrentSessionIndex(first);
    m_grid.SetCurrentRow(m_grid.RowOfSession(first));
    if (IsExperimentsPaneOpen())
        ExperViewWndPtr->UpdateSessionCount();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    // True tells the host that no recorded session remains, which includes the case of no current
    // experiment.
    host->AfterSessionDeleted(!e || !e->HasRecordedSessions());
}

// The checks run from general to specific, each with its own message, and the folder is created
// and the path asked for only after they all pass. A cancelled dialog therefore starts no export,
// though the Results folder may have been created.
void CTrialsView::OnExportCoordinates()
{
    ISessionsPaneHost* host = SessionsPaneHost();
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const QVX_Trial* s = CurrentSession();
    if (!host) {
        NoHost();
        return;
    }
    if (!e || !s)
        return;
    if (list.GetSessionMode() != 0) {
        Warn("To export coordinates for the selected session please switch to \"View Sessions As Recorded\" mode.");
        return;
    }
    if (!host->HasTrackingCoordinates()) {
        Warn("This session doesn't have any tracking data, so tracking coordinates cannot be exported.");
        return;
    }
    if (host->IsFilePlaybackRunning()) {
        Warn("Please stop file playing first to be able to export coordinates.");
        return;
    }
    const std::string folder = ResultsFolder();
    char name[2048];
    // Outside the wavelength editions the name also carries the camera, counted from 1: experiment
    // "Maze", stored number 4 and camera index 0 give "Maze_Session5_1_Coords". A name too long
    // for the buffer is cut by snprintf.
    if (IsWavelengthEdition())
        std::snprintf(name, sizeof name, "%s_Session%d_Coords", e->m_name.c_str(), FileSessionNumber(*s));
    else
        std::snprintf(name, sizeof name, "%s_Session%d_%d_Coords", e->m_name.c_str(), FileSessionNumber(*s),
                      s->m_cameraIndex + 1);
    const std::optional<std::string> path = AskSavePath(folder, JoinPath(folder, name));
    if (!path)
        return;
    host->StartTrackExport(*path);
}

// Shared by the three photometry commands; kind is the command id and selects the message, the
// file name and the export flags.
void CTrialsView::ExportPhotometry(int kind)
{
    ISessionsPaneHost* host = SessionsPaneHost();
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const QVX_Trial* s = CurrentSession();
    if (!host) {
        NoHost();
        return;
    }
    if (!e || !s)
        return;
    if (list.GetSessionMode() != 0) {
        Warn(kind == ID_SESSION_EXPORT_PHOTO_COORDS
                 ? "To export photometry and coordinate data for the selected session please switch to \"View Sessions As "
                   "Recorded\" mode."
                 : "To export photometry data for the selected session please switch to \"View Sessions As Recorded\" mode.");
        return;
    }
    const bool three = CurrentEdition().IsThreeWavelengthPhotometry();
    const bool two = CurrentEdition().IsTwoWavelengthPhotometry();
    // A negative view index means that the session lacks that view. The two-wavelength edition
    // does not ask for the 560 view, so a session with only 465 and 410 passes there and is
    // refused in the three-wavelength edition.
    if ((three && (s->m_view465 < 0 || s->m_view560 < 0 || s->m_view410 < 0)) ||
        (two && (s->m_view465 < 0 || s->m_view410 < 0))) {
        Warn("This session doesn't have all photometry data to export.");
        return;
    }
    if (host->IsFilePlaybackRunning()) {
        Warn("Please stop file playing first to be able to export photometry data.");
        return;
    }
    const std::string folder = ResultsFolder();
    const int number = FileSessionNumber(*s);
    if (kind == ID_SESSION_EXPORT_WAVELENGTHS) {
        // A base name without suffix, because one export writes several files: "Maze" with number
        // 5 gives Maze_Session5_465nm.csv, Maze_Session5_410nm.csv and so on. This is why the user
        // confirms the names here and gets no save dialog.
        const std::string base = JoinPath(folder, e->m_name + "_Session" + std::to_string(number));
        // The files of the edition's wavelengths: the two-wavelength system writes no 560 nm file.
        char question[8192];
        if (two)
            std::snprintf(question, sizeof question, "Export photometry data per wavelength to files %s and %s.",
                          (base + "_465nm.csv").c_str(), (base + "_410nm.csv").c_str());
        else
            std::snprintf(question, sizeof question, "Export photometry data per wavelength to files %s, %s and %s.",
                          (base + "_465nm.csv").c_str(), (base + "_410nm.csv").c_str(), (base + "_560nm.csv").c_str());
        if (Warn(question, MB_YESNO) != IDYES)
            return;
        host->StartPhotometryExport(base, true, false);
        return;
    }
    const char* suffix = kind == ID_SESSION_EXPORT_PHOTO ? "_PhotoData" : "_Photo_Coords";
    const std::optional<std::string> path =
        AskSavePath(folder, JoinPath(folder, e->m_name + "_Session" + std::to_string(number) + suffix));
    if (!path)
        return;
    // Here the path is a single file; the last flag adds the tracking coordinates to it and is set
    // for the combined export alone.
    host->StartPhotometryExport(*path, false, kind == ID_SESSION_EXPORT_PHOTO_COORDS);
}

void CTrialsView::OnExportPhotometry() { ExportPhotometry(ID_SESSION_EXPORT_PHOTO); }
void CTrialsView::OnExportPhotometryWithCoordinates() { ExportPhotometry(ID_SESSION_EXPORT_PHOTO_COORDS); }
void CTrialsView::OnExportWavelengthFiles() { ExportPhotometry(ID_SESSION_EXPORT_WAVELENGTHS); }

// There is no save dialog: the host gets the Results folder and a base name. The behaviour video
// must be open, and playback must already be stopped by the user.
void CTrialsView::OnExportEvents()
{
    ISessionsPaneHost* host = SessionsPaneHost();
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const QVX_Trial* s = CurrentSession();
    if (!host) {
        NoHost();
        return;
    }
    if (!e || !s)
        return;
    if (list.GetSessionMode() != 0) {
        Warn("To export events for the selected session please switch to \"View Sessions As Recorded\" mode.");
        return;
    }
    if (host->IsFilePlaybackRunning()) {
        Warn("Please stop file playing first to be able to export coordinates.");
        return;
    }
    host->StopFilePlayback();
    const std::string folder = ResultsFolder();
    if (!host->IsBehaviourVideoOpen()) {
        Warn("Problem loading video file the selected trial. Video file is required for the event data export in \"View "
             "Sessions As Recorded\" mode");
        return;
    }
    // Maps view slots to the session's source indexes, with -1 for unused slots. Slot 0 is fixed
    // to source 0, so the loop skips view 0 as well as anything outside the 8 slots. If the 465
    // view sits in slot 2 and m_view465 is 1, sources[2] becomes 1.
    std::array<int, 8> sources;
    sources.fill(-1);
    sources[0] = 0;
    const std::array<std::pair<int, int>, 3> wavelengths{
        {{View465Index(), s->m_view465}, {View410Index(), s->m_view410}, {View560Index(), s->m_view560}}};
    for (const auto& [view, index] : wavelengths)
        if (view > 0 && view < 8)
            sources[static_cast<std::size_t>(view)] = index;
    host->RunRecordedEventsExport(sources, folder,
                                  JoinPath(folder, e->m_name + "_Session" + std::to_string(FileSessionNumber(*s))));
}

// ---- update handlers -----------------------------------------------------------------------------------

bool CTrialsView::SessionsEditable() const
{
    const ISessionsPaneHost* host = SessionsPaneHost();
    return host && MainExperimentList().GetCurrentExperiment() && CurrentSession() && !JobRunning() &&
           host->AreSourcesReady() && !host->AreAllActiveSourcesRecording() && !host->IsWizardRunning() &&
           !host->IsCameraLinkSet();
}

// Hidden entirely in editions without behaviour tracking features. With cameras the live recording
// states block it as well, whereas in other configurations only a running job does.
void CTrialsView::OnUpdateTrajectory(ui::CCmdUI* cmdUI)
{
    const CVantorEdition& ed = CurrentEdition();
    if (ed.GetFlag212() && !ed.HasEditionFlagB() && !ed.HasBehaviorFeatures()) {
        cmdUI->Show(false);
        return;
    }
    const ISessionsPaneHost* host = SessionsPaneHost();
    if (!host || !CurrentSession()) {
        cmdUI->Enable(false);
        return;
    }
    if (host->IsCamerasConfiguration())
        cmdUI->Enable(!host->AreAllLiveSourcesRecordStarted() && !host->IsArmed() && !host->AreAllActiveSourcesRecording() &&
                      !host->IsWizardRunning() && !host->IsCameraLinkSet() && !JobRunning());
    else
        cmdUI->Enable(!JobRunning());
}

// The button stays hidden in all states, although its command is still routed to OnSessionVideo.
void CTrialsView::OnUpdateSessionVideo(ui::CCmdUI* cmdUI) { cmdUI->Show(false); }

void CTrialsView::OnUpdateSessionComment(ui::CCmdUI* cmdUI)
{
    cmdUI->Show(true);
    const ISessionsPaneHost* host = SessionsPaneHost();
    if (!host || !CurrentSession() || JobRunning()) {
        cmdUI->Enable(false);
        return;
    }
    // In a configuration that is neither cameras nor files, Enable is not called, so the button
    // keeps the state it already had.
    if (host->IsCamerasConfiguration())
        cmdUI->Enable(!host->IsArmed() && !host->AreAllLiveSourcesRecordStarted() && SessionsEditable());
    else if (host->IsFilesConfiguration())
        cmdUI->Enable(SessionsEditable());
}

void CTrialsView::OnUpdateDeleteSession(ui::CCmdUI* cmdUI)
{
    cmdUI->Show(true);
    const ISessionsPaneHost* host = SessionsPaneHost();
    if (!host || !CurrentSession()) {
        cmdUI->Enable(false);
        return;
    }
    // Does not use SessionsEditable: with cameras it also excludes the LED test mode, and
    // otherwise a running job is the one obstacle, so a session can be deleted even while the
    // sources are not ready.
    if (host->IsCamerasConfiguration())
        cmdUI->Enable(!host->IsArmed() && !host->AreAllActiveSourcesRecording() && !host->IsWizardRunning() &&
                      !host->IsCameraLinkSet() && !host->IsLedTestModeOn() && !JobRunning());
    else
        cmdUI->Enable(!JobRunning());
}

void CTrialsView::OnUpdateExportCoordinates(ui::CCmdUI* cmdUI)
{
    const ISessionsPaneHost* host = SessionsPaneHost();
    // No host is treated like the cameras configuration, which hides the button instead of showing
    // one that cannot work.
    const bool cameras = !host || host->IsCamerasConfiguration();
    cmdUI->Show((CurrentEdition().IsPhotometrySystem() || CurrentEdition().HasEditionFlagIOnly()) && !cameras);
    if (host && host->IsFilesConfiguration())
        cmdUI->Enable(SessionsEditable() && ExportsAsRecorded());
}

void CTrialsView::OnUpdateExportPhotometry(ui::CCmdUI* cmdUI)
{
    const ISessionsPaneHost* host = SessionsPaneHost();
    // Other editions do not set the visibility here; with files they get the button disabled by
    // the last term below.
    if (IsWavelengthEdition())
        cmdUI->Show(host && !host->IsCamerasConfiguration());
    if (host && host->IsFilesConfiguration())
        cmdUI->Enable(SessionsEditable() && ExportsAsRecorded() && IsWavelengthEdition());
}

bool CTrialsView::ExportsAsRecorded() { return MainExperimentList().GetSessionMode() == 0; }

// ---- the pane ----------------------------------------------------------------------------------------------

namespace {

// The pane's toolbar holds nine buttons; on a screen narrower than this its column leaves them
// room at the small icon size only, and at the large size the last of them would wait behind the
// toolbar's extension button.
constexpr int kLargeIconsScreenWidth = 1600;

// The limit is inclusive and compares the usable width in Qt's logical pixels: with 150% scaling
// active, a 1920 pixel wide screen counts as 1280 and gets small icons. If no screen is known,
// large icons are assumed.
bool ScreenHasRoomForLargeIcons()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return !screen || screen->availableGeometry().width() >= kLargeIconsScreenWidth;
}

} // namespace

// Other editions get neither toolbar nor options from here, so OnCreate must not assume a toolbar.
// The view is not built yet; the registered factory does that later.
CTrialsPane::CTrialsPane() : CNorvPane(kSessionsPaneId)
{
    if (CurrentEdition().IsPhotometrySystem() || CurrentEdition().HasEditionFlagIOnly()) {
        SetToolbar(IDR_SESSIONS_TOOLBAR, "Sessions");
        auto options = std::make_unique<Options>();
        options->m_bShowToolbar = 1;
        // The stored options, once read, hold the user's own choice.
        options->m_bShowLargeIcons = ScreenHasRoomForLargeIcons() ? 1 : 0;
        SetOptions(std::move(options));
    }
    SetViewClass([](QWidget* parent) { return CTrialsView::CreateView(parent); });
}

// Compares addresses without using the view, so it does not matter here whether the view has
// already been destroyed.
CTrialsPane::~CTrialsPane()
{
    if (m_view && TrialsViewWndPtr == m_view)
        TrialsViewWndPtr = nullptr;
    if (m_view && TrialsViewPtr() == m_view)
        SetTrialsViewPtr(nullptr);
}

void CTrialsPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // A window of another class gives null, which also clears TrialsViewWndPtr, while the other
    // registration is left as it was.
    m_view = dynamic_cast<CTrialsView*>(view);
    TrialsViewWndPtr = m_view;
    if (m_view)
        SetTrialsViewPtr(m_view);
}

int CTrialsPane::OnCreate()
{
    if (CNorvPane::OnCreate() == -1)
        return -1;
    // Without a toolbar there are no buttons whose state needs updating.
    if (GetToolbar()) {
        StartToolbarUpdates();
    }
    return 0;
}

// The ids must match the entries of CTrialsView::OnCmdMsg, which run the commands and keep the
// buttons' state. The entry with id 0 has no command there. A false result says that the resource
// id is not this pane's toolbar.
bool CTrialsPane::LoadToolbar(QToolBar* /*toolbar*/, UINT toolbarResourceId)
{
    if (toolbarResourceId != IDR_SESSIONS_TOOLBAR)
        return false;
    static const ToolButton kButtons[] = {
        {ID_SESSION_TRAJECTORY, "View trajectory", "View trajectory for one session"},
        {ID_SESSION_VIDEO, "Video for session", "Open session video"},
        {ID_SESSION_COMMENT, "Comment", "View or edit session comment"},
        {ID_SESSION_DELETE, "Delete Session", "Delete selected session"},
        {0, nullptr, nullptr},
        {ID_SESSION_EXPORT_COORDS, "Export coords", "Export coordinate values per frame single session"},
        {ID_SESSION_EXPORT_PHOTO, "Export photo One File",
         "Export all photometry results per frame for a single session into one file"},
        {ID_SESSION_EXPORT_PHOTO_COORDS, "Export photo  and coords",
         "Export all photometry results and tracking coordinates per frame for a single session into one file"},
        {ID_SESSION_EXPORT_WAVELENGTHS, "Export Wavelength Files",
         "Export all photometry results per frame for a single session into a separate file for each wavelength"},
        {ID_SESSION_EXPORT_EVENTS, "Export Events", "Export events for selected single session"},
    };
    AddToolButtons(kButtons);
    return true;
}
