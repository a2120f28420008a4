// The experiment browser pane's host on the main frame (IExperPaneHost), the experiment list at
// the first activation and the experiment values of the application state.
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_exper_host.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/datafolders.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/experiments/ui/experedits.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experhost.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/settings/profilekeys.h"

namespace {

const CVantorEdition& FrameEdition() { return CurrentEdition(); }

bool OfferRenamedExperimentRepairs(CMainFrame& frame);
void ReloadExperimentList();

class CMainFrameExperHost : public IExperPaneHost {
public:
    explicit CMainFrameExperHost(CMainFrame& frame) : m_frame(frame) {}

    bool IsFilesConfiguration() const override { return TheVideoConfig().IsFiles(); }
    bool IsCamerasConfiguration() const override { return TheVideoConfig().IsCameras(); }
    int GetVideoSourceCount() const override { return std::clamp(m_frame.GetVideoState().sourceCount, 1, 8); }
    bool AreSourcesReady() const override { return GetSourceProcessor(0) != nullptr && GetTrackModeController() != nullptr; }
    bool IsIdle() const override
    {
        const CTrackModeController* run = GetTrackModeController();
        if (!run)
            return false;
        return !run->IsArmed() && !run->AreAllActiveSourcesRecording() && !m_frame.GetVideoState().camerasInitialising &&
               !IsLedTestModeOn();
    }
    bool IsArmed() const override
    {
        const CTrackModeController* run = GetTrackModeController();
        return run && run->IsArmed();
    }
    bool IsAnySourceRecording() const override
    {
        const CTrackModeController* run = GetTrackModeController();
        return run && (run->IsArmed() || run->IsAnyActiveSourceRecording());
    }
    bool IsLedTestModeOn() const override
    {
        const CTrackModeController* run = GetTrackModeController();
        return run && run->GetEnvironment() && run->GetEnvironment()->IsLedTestModeOn();
    }
    bool IsExperimentChangeBlocked() const override
    {
        const QVX_ExperimentList& list = MainExperimentList();
        const CTrackModeController* run = GetTrackModeController();
        const MainFrameRecordingState& rec = m_frame.GetRecordingState();
        bool countdown = rec.countdownRunning;
        for (bool b : rec.sourceCountdownRunning)
            countdown = countdown || b;
        return countdown || list.IsExportJobRunning() || list.IsSessionUpdateJobRunning() || IsLedTestModeOn() ||
               (run && run->IsAnyActiveSourceRecording());
    }

    void PostSelectExperiment(int index) override
    {
        m_frame.PostMessage(CMainFrame::WM_SELECT_EXPERIMENT, 0, static_cast<LPARAM>(index));
    }
    void CloseAllVideoFiles() override { m_frame.OnCloseAllVideoFiles(); }
    void RestoreFactorySettings() override { m_frame.OnRestoreFactorySettings(); }
    bool SaveSettingsToFile(const std::string& path) override
    {
        if (!m_frame.SaveSettingsToFile(path))
            return false;
        m_frame.GetSettingsState().currentSettingsFile = path;
        return true;
    }
    void LoadExperimentSettings(const std::string& path) override { m_frame.ApplyExperimentSettingsFile(path, true); }
    bool ChooseRecordingFolder() override
    {
        if (!::ChooseRecordingFolder())
            return false;
        if (OfferRenamedExperimentRepairs(m_frame))
            ReloadExperimentList();
        return true;
    }
    void RefreshExperimentViews() override { m_frame.RefreshExperimentViews(); }
    void AfterExperimentDeleted() override
    {
        QVX_ExperimentList& list = MainExperimentList();
        // No experiment: the source count of the cameras, the sessions view emptied, the views
        // refreshed and the start-up mode entered again (SelectExperiment with none).
        m_frame.SelectExperiment(-1);
        for (int i = 0; i < m_frame.GetVideoState().sourceCount && i < kMaxVideoSources; ++i)
            if (CVideoView* view = GetVideoView(i))
                view->ResetSelection();
        list.SetAnalysisResultsReady(false);
        GlobalAnalElemList().Clear();
        if (IsAnalParamPaneOpen()) {
            AnalParamWndPtr->ClearChartSelection();
            AnalParamWndPtr->RefreshGrid();
        }
        m_frame.OnRestoreFactorySettings();
        // In the Files configuration the start-up session mode is entered again, so the mode and
        // its label are not the deleted experiment's.
        if (TheVideoConfig().IsFiles()) {
            switch (list.GetStartupSessionMode()) {
            case 1:
                m_frame.SwitchToAnalyzeMode();
                m_frame.UnlockRecordedExperimentItems();
                break;
            case 2:
                m_frame.SwitchToAddSessionsMode();
                m_frame.UnlockRecordedExperimentItems();
                break;
            default:
                m_frame.SwitchToViewAsRecordedMode();
                m_frame.DisablePropertyPanes();
                break;
            }
        }
    }

    int GetDefaultSourceCount() const override { return m_frame.GetExperState().defaultSourceCount; }
    void SetDefaultSourceCount(int count) override { m_frame.GetExperState().defaultSourceCount = std::clamp(count, 1, 8); }
    bool GetSessionPromptAlways() const override { return m_frame.GetRecordingState().sessionCommentDialog; }
    void SetSessionPromptAlways(bool on) override { m_frame.GetRecordingState().sessionCommentDialog = on; }

    CMainFrame& Frame() const { return m_frame; }

private:
    CMainFrame& m_frame;
};

std::unique_ptr<CMainFrameExperHost> g_host;

int EditionSelector()
{
    const CVantorEdition& ed = FrameEdition();
    return ed.IsThreeWavelengthPhotometry() ? 2 : ed.IsTwoWavelengthPhotometry() ? 3 : 1;
}

void ReloadExperimentList()
{
    QVX_ExperimentList& list = MainExperimentList();
    if (!list.m_rootFolder.empty())
        LoadExperimentList(list, list.m_rootFolder, EditionSelector());
}

// Offers the name repair for every experiment folder renamed outside the program (while the
// offer is not switched off). True when a folder or its files were renamed.
bool OfferRenamedExperimentRepairs(CMainFrame& frame)
{
    MainFrameExperState& state = frame.GetExperState();
    const std::string root = MainExperimentList().m_rootFolder;
    if (!state.renamedExperimentCheck || root.empty())
        return false;
    bool repaired = false;
    for (const RenamedExperimentFolder& f : FindRenamedExperiments(root)) {
        CRenameExperDialog dlg;
        dlg.m_folderName = f.folderName;
        dlg.m_storedName = f.storedName;
        std::error_code ec;
        dlg.m_storedNameFree = !std::filesystem::exists(JoinPath(root, f.storedName), ec);
        if (dlg.DoModal() != IDOK)
            continue;
        if (dlg.m_doNotOfferAgain)
            state.renamedExperimentCheck = false;
        std::string message;
        if (!RepairRenamedExperiment(root, f, dlg.m_choice, frame.GetVideoState().sourceCount, &message))
            ui::CurrentPrompts().MessageBox(message, MB_OK | MB_ICONWARNING);
        else
            repaired = repaired || dlg.m_choice != 2;
        if (!state.renamedExperimentCheck)
            break;
    }
    return repaired;
}

}  // namespace

void InstallMainFrameExperHost(CMainFrame& frame)
{
    g_host = std::make_unique<CMainFrameExperHost>(frame);
    SetExperPaneHost(g_host.get());
    InstallMainFrameOverlayHost(frame);
    frame.GetRecordingState().sessionPromptRunner = RunSessionValuesPrompt;
    // The exports and the analysis reach this frame's sources from the first one on.
    frame.InstallJobEnvironment();
}

void UninstallMainFrameExperHost(CMainFrame& frame)
{
    UninstallMainFrameOverlayHost(frame);
    if (g_host && &g_host->Frame() == &frame) {
        SetExperPaneHost(nullptr);
        g_host.reset();
    }
    frame.ReleaseJobEnvironment();
}

void LoadExperimentListAtStart(CMainFrame& frame)
{
    // The experiment-workflow edition keeps its experiments in the root as the photometry
    // editions do: without loading them here its user would never see them again.
    const CVantorEdition& ed = FrameEdition();
    if (!ed.IsPhotometrySystem() && !ed.HasEditionFlagIOnly())
        return;
    QVX_ExperimentList& list = MainExperimentList();
    const std::string root = list.m_rootFolder;
    OfferRenamedExperimentRepairs(frame);
    ReloadExperimentList();
    // Sessions are recorded into the experiments of this root.
    if (!root.empty() && frame.GetRecordingFolder().empty())
        frame.SetRecordingFolder(root);
    if (IsExperimentsPaneOpen()) {
        ExperViewWndPtr->ShowRecordingFolder(root);
        ExperViewWndPtr->RefillExperimentGrid();
    }
}

void ReadExperimentAppState(CMainFrame& frame, CVantorApp& app, const char* section)
{
    // The experiments root and the default source count of new experiments; the recording
    // folder, the session prompt, the start-up session mode and the renamed-experiment check are
    // read with the other application state values (CMainFrame::ReadOtherAppState).
    QVX_ExperimentList& list = MainExperimentList();
    const std::string root = FolderPath(app.GetProfileString(section, "ExperimentsRoot", ""));
    // A root that is blank, relative or gone gives way to the data root (the default data folder
    // at a first start); an unusable data root leaves the list without a root.
    const std::string& dataRoot = frame.GetVideoState().app.dataRoot;
    list.m_rootFolder = IsUsableDataFolder(root) ? root : IsUsableDataFolder(dataRoot) ? dataRoot : std::string();
    // Sessions are recorded into the experiments of this root: a recording folder that had to
    // give way to the default follows a root that is still there.
    if (IsUsableDataFolder(root) && !IsUsableDataFolder(app.GetProfileString(section, "RecordingFolder", "")))
        frame.SetRecordingFolder(root);
    const CVantorEdition& ed = FrameEdition();
    // Earlier builds kept the count under "DefaultSources": such a profile's count moves to the one key.
    int sources = static_cast<int>(ReadProfileIntUnderOneKey(app, section, "DefaultSourceCount", "DefaultSources", 1));
    sources = std::clamp(sources, 1, 8);
    if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry())
        sources = 1;
    frame.GetExperState().defaultSourceCount = sources;
    if (ed.IsPhotometrySystem())
        frame.GetExperState().renamedExperimentCheck = app.GetProfileInt(section, "RenamedExperimentCheck", 1) != 0;
}

void WriteExperimentAppState(CMainFrame& frame, CVantorApp& app, const char* section)
{
    const QVX_ExperimentList& list = MainExperimentList();
    app.WriteProfileString(section, "ExperimentsRoot", list.m_rootFolder.c_str());
    app.WriteProfileInt(section, "DefaultSourceCount", frame.GetExperState().defaultSourceCount);
    if (FrameEdition().IsPhotometrySystem())
        app.WriteProfileInt(section, "RenamedExperimentCheck", frame.GetExperState().renamedExperimentCheck ? 1 : 0);
}
