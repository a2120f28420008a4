// The main frame's services for the panes that start background jobs or refresh the experiment
// views (analysis parameters, Scene and Source panes, Global Config), and the wait for the
// analysis job's worker before a pane hands the analysis a new job.
#include "vantor3/mainframe/mainfrm_base.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/model/experiment.h"

void CMainFramePaneHost::StartParameterTableExportJob() { m_frame.StartParameterTableExportJob(); }

void CMainFramePaneHost::StartPerFrameParameterExportJob(const std::string& path)
{
    m_frame.GetExperState().perFramePath = path;
    m_frame.StartPerFrameParameterExportJob();
}

void CMainFramePaneHost::RefreshAfterJob() { m_frame.RefreshAfterJob(); }

void CMainFramePaneHost::StartSessionUpdateJob() { m_frame.StartSessionUpdateJob(); }

void CMainFramePaneHost::StartSessionUpdateJob(int kind)
{
    MainExperimentList().m_updateKind = kind;
    m_frame.StartSessionUpdateJob();
}

void CMainFramePaneHost::RefreshExperimentViews() { m_frame.RefreshExperimentViews(); }

void CMainFramePaneHost::WaitForAnalysisWorker()
{
    MainFrameExperState& s = m_frame.GetExperState();
    MainFrameExperState::Thread& t = s.threads[static_cast<std::size_t>(ExperJob::ParameterTable)];
    const HANDLE worker = t.handle;
    if (!worker)
        return;
    // The worker tests the stop between sessions and ends; a long session may keep it a while.
    // The window goes on painting and serving its timers and notices meanwhile (the user's
    // input waits, under the busy cursor); the worker takes no lock the UI thread holds.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    while (t.handle == worker && WaitForSingleObject(worker, 15) == WAIT_TIMEOUT)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    // A notice handled during the wait may have waited for the same worker already.
    if (t.handle != worker)
        return;
    CloseHandle(t.handle);
    t = {};
    // Its end notice is handled now, before the next job starts, so that it cannot end the new
    // job's run flags when it arrives later.
    MSG msg{};
    while (PeekMessageA(&msg, m_frame.GetSafeHwnd(), CMainFrame::WM_EXPORT_PROGRESS, CMainFrame::WM_EXPORT_PROGRESS, PM_REMOVE))
        DispatchMessageA(&msg);
}
