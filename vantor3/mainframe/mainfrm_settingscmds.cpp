// The main frame's settings, overlay and background-image commands: Save, Save As, Load and
// Restore Factory Settings with their update handlers, the whole settings file, the overlay
// auto-save and the background images. The work is done by the settings library
// (settingscmds.h); this file supplies the frame's state, the experiment list, the run state,
// the media timer and the dialogs.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"
#include "vantor3/mainframe/mainfrm_video.h"

#include "platform/ui/cmdui.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/uidef.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptavima/propwndtavima.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/savesettings.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/panes/wizard/wizardview.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr UINT ID_FILE_SAVE_SETTINGS = 32773;
constexpr UINT ID_FILE_SAVE_SETTINGS_AS = 32774;
constexpr UINT ID_FILE_LOAD_SETTINGS = 32775;
constexpr UINT ID_FILE_RESTORE_FACTORY_SETTINGS = 32776;
constexpr UINT ID_FILE_SAVE_OVERLAY_SETTINGS = 33365;


class FrameYesNo : public ISaveSettingsUi {
public:
    std::optional<std::string> ChooseSaveFile(const SaveSettingsDialog& d) override
    {
        ui::FileRequest r;
        r.open = false;
        r.defaultExt = d.defaultExtension;
        r.filter = d.filter;
        r.initialFolder = d.initialFolder;
        r.flags = OFN_EXPLORER;
        return ui::CurrentPrompts().FileDialog(r);
    }
    bool AskYesNo(const std::string& title, const std::string& text) override
    {
        return ui::CurrentPrompts().MessageBoxWithTitle(title, text, MB_YESNO) == IDYES;
    }
};

std::string OverlayFile(const OverlayState& o, const char* extension)
{
    if (!o.hasExperiment)
        return {};
    return JoinPath(o.root, o.experimentName, "Overlays", std::to_string(o.overlayId), o.experimentName + extension);
}

}  // namespace

namespace {

// The context of the running system with the frame's owners, prompts and status pane.
struct FrameContext {
    FrameSettingsPrompts prompts;
    SettingsCommandContext c;
    explicit FrameContext(CMainFrame& frame)
    {
        const FrameSettingsState& state = frame.GetSettingsState();
        c = CurrentSettingsCommandContext(state.layoutRebuild);
        c.appTitle = ui::CurrentPrompts().GetDisplayName();
        c.prompts = &prompts;
        c.values = state.storeValues;
        c.backgrounds = state.backgroundImages;
        c.showStatus = [&frame](const std::string& text) {
            if (ui::CStatusBar* bar = frame.GetStatusBar())
                bar->SetPaneText(StatusPaneId::StatusText, text);
        };
    }
};

// Writes one of the current overlay's own files (`extension`) with `write`; an overlay of an
// experiment older than 4.1.3 keeps everything in its settings file, which is saved instead.
// Nothing while there is no experiment or the overlay is guarded.
using OverlayListWriter = bool (QVX_ExperimentList::*)(const std::string&, int, int, std::string*) const;
void SaveOverlayListFile(CMainFrame& frame, const char* extension, OverlayListWriter write)
{
    FrameContext f(frame);
    if (!f.c.overlay.hasExperiment || f.c.overlay.guarded)
        return;
    if (!f.c.overlay.atLeast413) {
        frame.GetSettingsState().commands.SaveOverlaySettings(f.c);
        return;
    }
    QVX_ExperimentList& list = MainExperimentList();
    (list.*write)(OverlayFile(f.c.overlay, extension), list.GetCurrentExperimentIndex(),
                  list.GetCurrentOverlayIndex(), nullptr);
}

}  // namespace

void CMainFrame::SetLayoutRebuilding(bool on) { GetSettingsState().layoutRebuild = on; }

const std::string& CMainFrame::GetCurrentSettingsFile() const { return GetSettingsState().currentSettingsFile; }

bool CMainFrame::SaveSettingsToFile(const std::string& path)
{
    FrameContext f(*this);
    return GetSettingsState().commands.SaveSettingsToFile(path, f.c);
}

bool CMainFrame::WriteTextSettings(const std::string& path)
{
    FrameContext f(*this);
    std::string error;
    return GetSettingsState().commands.WriteTextSettings(path, f.c, &error);
}

bool CMainFrame::WriteBinarySettings(const std::string& path)
{
    FrameContext f(*this);
    std::string error;
    return GetSettingsState().commands.WriteBinarySettings(path, f.c, &error);
}

void CMainFrame::SaveBackgroundImages(const std::string& settingsPath)
{
    FrameContext f(*this);
    GetSettingsState().commands.SaveBackgroundImages(settingsPath, f.c);
}

bool CMainFrame::LoadSettingsFile(const std::string& path)
{
    // The file's own header decides its form: an overlay of an older experiment keeps text
    // under the store's extension, and a store may have been renamed.
    const bool loaded = IsSettingsStoreFile(path) ? LoadBinarySettings(path, false) : LoadTextSettings(path, false);
    RefreshPanesAfterSettings();
    // The 3D reconstruction takes the markers these settings enable (an experiment's master
    // overlay comes this way when the experiment is picked), not the previous ones.
    PassMarkersTo3D();
    return loaded;
}

void CMainFrame::OnSaveSettings()
{
    FrameContext f(*this);
    // Store editions with a current experiment: the settings go to the current overlay.
    if (f.c.IsStoreEdition() && f.c.overlay.hasExperiment) {
        SaveCurrentOverlaySettings();
        return;
    }
    FrameYesNo ui;
    RunSaveSettings(GetSettingsState().commands, f.c, GetSettingsState().currentSettingsFile, ui, [this] { OnSaveSettingsAs(); });
}

void CMainFrame::OnLoadSettings()
{
    FrameContext f(*this);
    ui::FileRequest r;
    r.open = true;
    if (f.c.IsStoreEdition()) {
        r.filter = "Settings Files (*.ktst)|*.ktst||";
        r.defaultExt = "ktst";
        r.flags = OFN_FILEMUSTEXIST | OFN_EXPLORER;
        r.initialFolder = f.c.overlay.root;
        if (f.c.overlay.hasExperiment) {
            const std::string folder = FolderPath(f.c.overlay.root, f.c.overlay.experimentName);
            std::error_code ec;
            if (std::filesystem::is_directory(folder, ec))
                r.initialFolder = folder;
        }
    } else {
        r.filter = "Text Files (*.txt)|*.txt||";
        r.defaultExt = "txt";
        r.flags = OFN_FILEMUSTEXIST;
    }
    const std::optional<std::string> chosen = ui::CurrentPrompts().FileDialog(r);
    if (!chosen)
        return;
    // The chosen file becomes the current settings file only when it was loaded.
    const std::string previous = GetSettingsState().currentSettingsFile;
    if (LoadSettingsFile(*chosen)) {
        if (f.c.IsStoreEdition())
            GetSettingsState().currentSettingsFile = *chosen;
    } else if (GetSettingsState().currentSettingsFile == *chosen) {
        GetSettingsState().currentSettingsFile = previous;
    }
}

void CMainFrame::OnRestoreFactorySettings()
{
    FrameContext f(*this);
    if (!f.c.IsStoreEdition()) {
        ResetDataRootFolder();
        LoadFactoryDefaults(true);
        PassDataRootToSources();
        return;
    }
    QVX_ExperimentList& list = MainExperimentList();
    list.SetRefreshingPanes(true);
    LoadFactoryDefaults(true);
    list.SetRefreshingPanes(false);
    SaveOverlaySettings();
}

namespace {

// The frame's owners of the factory-default steps that the settings library does not hold.
class FrameFactorySteps final : public IFactoryDefaultsSteps {
public:
    explicit FrameFactorySteps(CMainFrame& frame) : m_frame(frame) {}

    bool SuspendSources() override
    {
        m_frame.SuspendSources();
        return true;
    }
    void ResumeSources() override { m_frame.ResumeSources(); }
    void StopMediaTimer() override { m_frame.GetVideoState().playbackTimer.Stop(); }
    void StartMediaTimer() override { m_frame.GetVideoState().playbackTimer.Start(); }
    void SetTrackingMode(int mode) override
    {
        if (CTrackModeController* run = GetTrackModeController())
            run->SetMode(mode);
    }
    void DisconnectExternalSender() override { m_frame.GetRecordOwners().ResetExternalSender(); }
    // The calibration engine forgets its calibration and takes source 0's frame size; the 3D
    // reconstruction, its view and its pane go back to their defaults.
    void Refresh3DSetup() override { m_frame.Refresh3DSetup(); }
    void ResetStartStopConditions() override { m_frame.GetRecordOwners().SetConditions(StartStopConditions{}); }
    void ResetTracker(int source) override
    {
        // The tracked objects forget where they were; the shown frame is left as it is.
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        if (!p)
            return;
        p->ForgetTrackedObjectPositions();
    }
    void ResetTrigBoxConfiguration() override
    {
        if (g_pTrigBox)
            g_pTrigBox->PostRequest(QVX_TrigBox::ReqConfigurationReset);
    }
    void SwitchFileMode() override
    {
        if (!TheVideoConfig().IsFiles()) {
            m_frame.EnablePropertyPanes();
            return;
        }
        bool retrack = false;
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i))
                retrack = retrack || p->IsRetrackMode();
        if (retrack) {
            m_frame.SwitchToRetrackAviMode();
            m_frame.EnablePropertyPanes();
        } else {
            m_frame.SwitchToDataFromAviMode();
            m_frame.DisablePropertyPanes();
        }
    }
    void ResetSourceSettings(int source) override
    {
        // The frame keeps the file play speed per source beside the engine's settings.
        m_frame.GetRecordOwners().SetFilePlaySpeed(source, 0);
    }
    void CloseAllVideoFiles() override { m_frame.OnCloseAllVideoFiles(); }
    void ApplyKeptFrameSize() override
    {
        const MainFrameVideoState& v = m_frame.GetVideoState();
        const bool files = TheVideoConfig().IsFiles();
        for (int i = 0; i < kMaxVideoSources; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            if (!p || (files ? !p->IsVideoFileOpen() : !p->IsCameraSource()))
                continue;
            const int w = v.frameWidth[static_cast<size_t>(i)], h = v.frameHeight[static_cast<size_t>(i)];
            if (w > 0 && h > 0 && (p->GetFrameWidth() != w || p->GetFrameHeight() != h))
                m_frame.OnFrameResolutionChanged(-1, w, h, files);
            return;
        }
    }
    void DeselectExperiment() override
    {
        QVX_ExperimentList& list = MainExperimentList();
        list.ClearExperimentMarks();
        list.SetCurrentExperimentIndex(-1);
        list.SetCurrentOverlayIndex(-1);
        m_frame.SelectExperiment(-1);
    }
    void RefreshPanes(int source) override { m_frame.RefreshPanesAfterLoad(source); }

private:
    CMainFrame& m_frame;
};

}  // namespace

void CMainFrame::LoadFactoryDefaults(bool resetExperiment)
{
    FrameContext f(*this);
    FrameFactorySteps steps(*this);
    ::LoadFactoryDefaults(f.c, resetExperiment, steps, GetSettingsState().currentSettingsFile);
    RefreshPanesAfterSettings();
}

void CMainFrame::LoadSourceFactoryDefaults(int source)
{
    FrameContext f(*this);
    FrameFactorySteps steps(*this);
    ::LoadSourceFactoryDefaults(f.c, source, steps);
    RefreshPanesAfterSettings();
}

int CMainFrame::SaveCurrentOverlaySettings()
{
    FrameContext f(*this);
    return GetSettingsState().commands.SaveCurrentOverlaySettings(f.c);
}

bool CMainFrame::SaveOverlaySettings()
{
    FrameContext f(*this);
    return GetSettingsState().commands.SaveOverlaySettings(f.c);
}

void CMainFrame::SaveOverlayAnalysisParams()
{
    SaveOverlayListFile(*this, ".ktap", &QVX_ExperimentList::WriteAnalysisParams);
}

void CMainFrame::SaveOverlayIncludedSessions()
{
    SaveOverlayListFile(*this, ".ktes", &QVX_ExperimentList::WriteIncludedSessions);
}

void CMainFrame::UpdateOverlaySettingsRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3)
{
    FrameContext f(*this);
    GetSettingsState().commands.UpdateOverlaySettingsRecord(f.c, type, key1, key2, key3);
}

void CMainFrame::OnArenaAdded()
{
    FrameContext f(*this);
    GetSettingsState().commands.OnArenaAdded(f.c);
}

void CMainFrame::OnArenaShapeAdded()
{
    FrameContext f(*this);
    GetSettingsState().commands.OnArenaShapeAdded(f.c);
}

void CMainFrame::OnZoneShapeChanged(int zone, int shape, bool behaviour)
{
    FrameContext f(*this);
    GetSettingsState().commands.OnZoneShapeChanged(f.c, zone, shape, behaviour);
}

void CMainFrame::OnZoneAdded(bool dynamicZone, bool behaviour)
{
    FrameContext f(*this);
    GetSettingsState().commands.OnZoneAdded(f.c, dynamicZone, behaviour);
}

void CMainFrame::OnMpegQualityChanged()
{
    FrameContext f(*this);
    GetSettingsState().commands.OnMpegQualityChanged(f.c);
}

LRESULT CMainFrame::OnBackgroundImageReady(WPARAM, LPARAM lParam)
{
    const int source = QVX_SourceProcessor::BackgroundNoticeView(lParam);
    if (source < 0 || source >= kMaxVideoSources)
        return 0;
    FrameContext f(*this);
    GetSettingsState().commands.OnBackgroundImageReady(f.c, source);
    return 0;
}

bool CMainFrame::OnSettingsCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (id != ID_FILE_SAVE_SETTINGS && id != ID_FILE_SAVE_SETTINGS_AS && id != ID_FILE_LOAD_SETTINGS &&
        id != ID_FILE_RESTORE_FACTORY_SETTINGS && id != ID_FILE_SAVE_OVERLAY_SETTINGS)
        return false;
    if (code == ui::CmdCode::Execute) {
        switch (id) {
        case ID_FILE_SAVE_SETTINGS:
        case ID_FILE_SAVE_OVERLAY_SETTINGS:
            OnSaveSettings();
            break;
        case ID_FILE_SAVE_SETTINGS_AS:
            OnSaveSettingsAs();
            break;
        case ID_FILE_LOAD_SETTINGS:
            OnLoadSettings();
            break;
        default:
            OnRestoreFactorySettings();
            break;
        }
        return true;
    }
    if (code != ui::CmdCode::Update || !cmdUI)
        return true;
    const CVantorEdition e = SourceEdition();
    const bool storeEdition = e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
    // Commands 32773 and 33365 are one command, Save Settings (Ctrl+S), under two ids: the menus
    // and the File toolbar show one of them. The store editions hide 32773 and save into the
    // current overlay with 33365, always available; the others keep 32773 with its rule below.
    if (id == ID_FILE_SAVE_OVERLAY_SETTINGS) {
        cmdUI->Show(storeEdition);
        return true;
    }
    CTrackModeController* run = GetTrackModeController();
    const bool calibrating = g_pTavima != nullptr && g_pTavima->IsCalibrationRunning();
    const bool armed = run && run->IsArmed();
    const bool startingCameras = m_video && m_video->camerasInitialising;
    const bool countingDown = IsStartCountdownRunning() || IsAnySourceCountingDown();
    // The tracking wizard stands in place of the layout while it runs.
    const bool wizard = FindPane(kWizardPaneId) != nullptr;
    const bool isLoad = id == ID_FILE_LOAD_SETTINGS;
    if (e.HasEditionFlagDOrJ() || e.IsOrbinLinked()) {
        const bool busy = (run && (run->AreAllLiveSourcesRecordStarted() || run->AreAllActiveSourcesRecording())) ||
                          startingCameras || calibrating;
        cmdUI->Enable(!(busy || (isLoad && wizard)));
    } else if (e.HasEditionFlagF() || e.Has3DFeatures()) {
        // The 3D tracking edition (no F or I flag) follows the 3D editions' rule: its user saves
        // and loads a text settings file as theirs do.
        const bool busy = (run && (run->IsAnyLiveSourceRecordStarted() || run->IsAnyActiveSourceRecording())) ||
                          startingCameras || calibrating || countingDown;
        if (id == ID_FILE_RESTORE_FACTORY_SETTINGS)
            cmdUI->Enable(!(busy || armed || IsLedTestModeOn() || IsFiberWindowPositioningOn() ||
                            MainExperimentList().CurrentExperimentHasRecordedSessions()));
        else
            cmdUI->Enable(!(busy || (isLoad && wizard)));
    } else if (storeEdition) {
        if (id == ID_FILE_RESTORE_FACTORY_SETTINGS) {
            const bool busy = armed ||
                              (run && (run->IsAnyLiveSourceRecordStarted() || run->IsAnyActiveSourceRecording())) ||
                              startingCameras || calibrating || countingDown || IsLedTestModeOn() ||
                              IsFiberWindowPositioningOn();
            const QVX_ExperimentList& list = MainExperimentList();
            const bool filesSession = TheVideoConfig().IsFiles() && list.IsViewingOrAnalyzing();
            cmdUI->Enable(!(busy || filesSession));
        } else {
            // Hidden: the current experiment's overlay keeps these settings (Save Settings,
            // command 33365, saves them; choosing an experiment or overlay loads them). The
            // enabled state is left alone: a store saved while no experiment was current is
            // loaded back with the accelerator (Ctrl+L), which no command bar holds.
            cmdUI->Show(FALSE);
        }
    } else {
        cmdUI->Enable(FALSE);
    }
    return true;
}
