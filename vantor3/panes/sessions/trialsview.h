// The Sessions pane (1011, "Sessions"): the sessions of the current experiment in the sessions
// grid and the commands that act on the current session: its trajectory, its videos, its comment,
// its deletion, and the exports of its coordinates, its photometry signals and its recorded
// events into the experiment's Results folder (the exports run as the main frame's background
// jobs). The view is the process-wide sessions view (ISessionsView) while it has a window.
//
// UI thread only.
#pragma once

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/panes/sessions/trialsgrid.h"

#include <memory>
#include <string>

class QVX_Experiment;
class QVX_Trial;

constexpr int kSessionsPaneId = 1011;
constexpr UINT IDR_SESSIONS_TOOLBAR = 370;
constexpr UINT ID_SESSION_TRAJECTORY = 33300;
constexpr UINT ID_SESSION_VIDEO = 33301;
constexpr UINT ID_SESSION_COMMENT = 33355;
constexpr UINT ID_SESSION_DELETE = 33507;
constexpr UINT ID_SESSION_EXPORT_COORDS = 33376;
constexpr UINT ID_SESSION_EXPORT_PHOTO = 33377;
constexpr UINT ID_SESSION_EXPORT_PHOTO_COORDS = 33501;
constexpr UINT ID_SESSION_EXPORT_WAVELENGTHS = 33461;
constexpr UINT ID_SESSION_EXPORT_EVENTS = 33404;

class CTrialsView : public ui::CWnd, public CNorvCmdTarget, public ISessionsView {
public:
    CTrialsView();
    ~CTrialsView() override;
    static std::unique_ptr<ui::CWnd> CreateView(QWidget* parent);

    UGTrialsGrid& GetGrid() { return m_grid; }

    // ---- ISessionsView ----
    void RefillGrid() override;
    void ColourSessionRows() override;
    void OpenSession(int session) override;
    void DisableSessionEditing() override;
    void EnableSessionEditing() override;
    int AddSessionRow(int session) override;
    void UpdateSessionDuration(int session) override;
    void SelectSession(int session) override;

    void SetColumnWidths();
    // Session n becomes the current session of the list and, when not negative, is opened.
    void SelectAndOpenSession(int session);
    // The grid's edit of value i of session n (false keeps the editor open).
    bool SetSessionDescriptorValue(int session, int i, const std::string& text);
    void OnIncludedSessionsChanged();

    // ---- the grid's questions ----
    bool IsLedTestMode() const;
    bool CanEditCell(int col, int row) const;
    bool FinishCellEdit(int col, int row, const std::string& text);
    void OnAnalyzeClicked(int row);
    bool CanMarkAllIncluded() const;
    void MarkAllSessions(bool include);

    // ---- commands ----
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;
    void OnTrajectory();
    void OnSessionVideo();
    void OnSessionComment();
    void OnDeleteSession();
    void OnExportCoordinates();
    void OnExportPhotometry();
    void OnExportPhotometryWithCoordinates();
    void OnExportWavelengthFiles();
    void OnExportEvents();
    void OnUpdateTrajectory(ui::CCmdUI* cmdUI);
    void OnUpdateSessionVideo(ui::CCmdUI* cmdUI);
    void OnUpdateSessionComment(ui::CCmdUI* cmdUI);
    void OnUpdateDeleteSession(ui::CCmdUI* cmdUI);
    void OnUpdateExportCoordinates(ui::CCmdUI* cmdUI);
    void OnUpdateExportPhotometry(ui::CCmdUI* cmdUI);

    // The experiment's Results folder (created when missing), empty without a current experiment.
    static std::string ResultsFolder();
    // The session number of a session's file names (its file number + 1).
    static int FileSessionNumber(const QVX_Trial& session);

protected:
    int OnCreate() override;
    void OnDestroy() override;

private:
    bool SessionsEditable() const;  // the "A" condition of the export commands
    // The exports read the sessions as recorded: only in the session mode that shows them so.
    static bool ExportsAsRecorded();
    void ExportPhotometry(int kind);
    std::vector<double> TrackLengths(const QVX_Experiment& e) const;
    bool HasTrackingMode() const;

    UGTrialsGrid m_grid;
    bool m_boxesEnabled = true;
};

class CTrialsPane : public CNorvPane {
public:
    CTrialsPane();
    ~CTrialsPane() override;
    std::string GetTitle() const override { return "Sessions"; }
    QSize GetDefaultSize() const override { return QSize(600, 250); }
    void AttachView(ui::CWnd* view) override;
    CTrialsView* GetView() const { return m_view; }

protected:
    int OnCreate() override;
    bool LoadToolbar(QToolBar* toolbar, UINT toolbarResourceId) override;

private:
    CTrialsView* m_view = nullptr;
};

// The one sessions view, null while none.
extern CTrialsView* TrialsViewWndPtr;
bool IsSessionsPaneOpen();
