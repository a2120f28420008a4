// The main frame's side of the overlay dialogs (IOverlayHost): loading an overlay's settings
// store, applying it as the experiment's settings, reading its analysis parameters and included
// sessions, and opening the current session again. Installed with the experiment pane's host.
// UI thread only.
#include "vantor3/mainframe/mainfrm_exper_host.h"

#include <memory>

#include "vantor3/experiments/ui/experpaths.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/exper/overlayhost.h"

namespace {

// Passes the overlay dialogs' requests to the frame and the experiment list. It keeps a reference
// to the frame, so it must be uninstalled before the frame is destroyed.
class CMainFrameOverlayHost final : public IOverlayHost {
public:
    explicit CMainFrameOverlayHost(CMainFrame& frame) : m_frame(frame) {}

    // Never a startup load, as an overlay is chosen while the program runs.
    bool LoadOverlayStore(const std::string& path) override { return m_frame.LoadBinarySettings(path, false); }
    void ApplyOverlaySettings(const std::string& path, bool warn) override
    {
        m_frame.ApplyExperimentSettingsFile(path, warn);
    }
    // Does nothing without a current experiment or for one older than version 4.1.3. Both files
    // are read into the experiment list first; only then are the parameter grid refreshed and the
    // session rows coloured, so that they show the new contents.
    void ReadCurrentOverlayFiles() override
    {
        QVX_ExperimentList& list = MainExperimentList();
        const QVX_Experiment* e = list.GetCurrentExperiment();
        if (!e || !e->IsVersionAtLeast_4_1_3())
            return;
        const int overlay = list.GetCurrentOverlayIndex();
        list.ReadAnalysisParametersFile(NativePath(OverlayAnalysisParamsPath(list.m_rootFolder, *e, overlay)));
        list.ReadIncludedSessionsFile(NativePath(OverlayIncludedSessionsPath(list.m_rootFolder, *e, overlay)));
        if (IsAnalParamPaneOpen())
            AnalParamWndPtr->RefreshGrid();
        if (ISessionsView* view = FrameSessionsView())
            view->ColourSessionRows();
    }
    void ReopenCurrentSession() override
    {
        const int session = MainExperimentList().GetCurrentSessionIndex();
        // A negative index means that no session is current, so there is nothing to reopen.
        if (session >= 0)
            if (ISessionsView* view = FrameSessionsView())
                view->OpenSession(session);
    }

    CMainFrame& Frame() const { return m_frame; }

private:
    CMainFrame& m_frame;
};

std::unique_ptr<CMainFrameOverlayHost> g_overlayHost;

}  // namespace

void InstallMainFrameOverlayHost(CMainFrame& frame)
{
    g_overlayHost = std::make_unique<CMainFrameOverlayHost>(frame);
    // The dialogs get a bare pointer; g_overlayHost remains the owner.
    SetOverlayHost(g_overlayHost.get());
}

void UninstallMainFrameOverlayHost(CMainFrame& frame)
{
    // A host made for another frame stays installed. For this frame's own host the dialogs'
    // pointer is cleared before the object is destroyed.
    if (g_overlayHost && &g_overlayHost->Frame() == &frame) {
        SetOverlayHost(nullptr);
        g_overlayHost.reset();
    }
}
