// The main frame's services for the panes that start background jobs or refresh the experiment
// views (analysis parameters, Scene and Source panes, Global Config).
#include "vantor3/mainframe/mainfrm_base.h"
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
