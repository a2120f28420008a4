// What the two export dialogs of the extractor share: a modal window that Escape and the close
// box end only while no export runs, two lists side by side ("Available ..." and the rows to
// write) with their drags and keys, buttons and a progress row that carry their control ids as
// object names, the replace question and the C995 report of a file that cannot be written, and
// the worker thread of an export that reports to the dialog's thread by queued calls. Each
// dialog adds its rows, its buttons and its exports.
//
// UI thread only (the worker talks to the dialog by queued calls).
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <thread>

#include "platform/ui/uidef.h"
#include "vantor3/extractor/extractdata.h"
#include "vantor3/shell/qvxlistctrlex.h"

class ListPairDrag;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class TessivLog;

class ListExportDialog {
public:
    virtual ~ListExportDialog();
    ListExportDialog(const ListExportDialog&) = delete;
    ListExportDialog& operator=(const ListExportDialog&) = delete;

    shell::QVXListCtrlEx& Available() { return m_available; }
    // Drops the selected rows of `from` onto `to` before row `dropRow` (-1: the end), by the
    // moves the lists allow; the selection of `from` is cleared.
    virtual void DropRows(shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int dropRow) = 0;
    // The Delete key on the active list.
    virtual void OnDeleteKey() = 0;
    // Ctrl+A on the active list.
    void OnSelectAllKey();
    // A click or the focus makes the list active; a double click on `row` of `list` (-1: below
    // the rows) does what each dialog says.
    void OnListActivated(shell::QVXListCtrlEx& list) { m_active = &list; }
    virtual void OnListDoubleClicked(shell::QVXListCtrlEx& list, int row) = 0;
    bool IsActiveList(const shell::QVXListCtrlEx& list) const { return m_active == &list; }
    // A worker's notice of progress or of its end.
    virtual void OnExportProgress(int code) = 0;

    bool IsRunning() const { return m_runningExport; }
    QDialog* GetDialog() const { return m_dialog; }
    QPushButton* GetButton(UINT id) const;
    int GetProgressPercent() const;

protected:
    ListExportDialog(QWidget* parent, const char* title, TessivLog* captureLog);

    // The two lists side by side below `top`, with their control ids.
    void AddLists(QBoxLayout* top, UINT availableId, UINT chosenId);
    // A push button of `id` in `row`, not a default button.
    QPushButton* AddButton(QBoxLayout* row, UINT id, const char* text);
    // The progress row below `top`: its label and its bar, hidden until an export runs.
    void AddProgressRow(QBoxLayout* top, const char* text, UINT labelId, UINT barId);
    // The lists' one column each, their look, and their drags and keys; "Available ..." active.
    void InitLists(const char* availableTitle, const char* chosenTitle);

    // The progress row shown at 0 when an export starts, hidden again when it ends.
    void ShowProgress(bool shown);
    // The per-frame progress of the run in the bar.
    void ShowFrameProgress();
    // A notice poster for the worker: `code` reaches OnExportProgress on the dialog's thread,
    // and nothing once the window is gone.
    std::function<void(int)> ProgressPoster();
    // The run told to stop and its worker joined.
    void StopWorker();
    // The end of an export: the worker joined, the dialog idle again (`setIdleButtons` puts the
    // dialog's buttons back), the progress row hidden and the worker's problem, if any, shown.
    void EndExport(const std::function<void()>& setIdleButtons);
    // False when the file exists and the user does not want it replaced.
    static bool ConfirmReplace(const std::string& path);
    // The C995 box and log line of a file that cannot be written (`where` names the dialog).
    void ReportCannotWrite(const char* where);

    QPointer<QDialog> m_dialog;
    shell::QVXListCtrlEx m_available;
    shell::QVXListCtrlEx m_chosen;
    shell::QVXListCtrlEx* m_active = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    ListPairDrag* m_drag = nullptr;
    TessivLog* m_captureLog = nullptr;

    bool m_runningExport = false;
    extract::ExtractRun m_run;
    std::thread m_worker;
    std::string m_workerProblem;
};
