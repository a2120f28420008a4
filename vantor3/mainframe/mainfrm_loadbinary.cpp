// The main frame's binary settings store loader, the per-source pass of a recorded file's
// settings chunk, the whole load of an opened file's settings and the master overlay. The work
// is done by the settings library; this file supplies the frame's state, the edition, the run
// state and the dialogs.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/fileversioninfo.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/loadedsettings.h"
#include "vantor3/settings/loadrecordset.h"

#include <array>
#include <cstdio>

namespace {

FrameSettingsState& State() { return FrameSettings(); }

SettingsRecordApplier::Options ApplierOptions()
{
    const BinarySettingsLoadOptions b = CurrentBinaryLoadOptions(false);
    SettingsRecordApplier::Options o;
    o.edition = b.edition;
    o.configuration = b.configuration;
    o.viewingAsRecorded = MainExperimentList().IsViewingAsRecorded();
    o.target = FrameRecordApplyTarget();  // the processors' records, then the frame's owners
    return o;
}

BinarySettingsLoadOptions FrameLoadOptions(bool startup)
{
    BinarySettingsLoadOptions o = CurrentBinaryLoadOptions(startup);
    QVX_ExperimentList& list = MainExperimentList();
    o.loadingSettings = list.IsLoadingSettings();
    o.loadingOverlay = list.IsLoadingOverlay();
    o.applyingOverlay = list.IsApplyingOverlay();
    o.upgradingExperiment = list.IsUpgradingExperiment();
    o.settingsTest = list.m_settingsTest.load();
    o.experimentHasRecordedSessions = list.CurrentExperimentHasRecordedSessions();
    if (const QVX_Experiment* e = list.GetCurrentExperiment()) {
        o.sortIndex = e->IsVersionAtLeast_4_1_3();
        o.experimentIsPhotometryV2 = e->IsPhotometryV2();
    }
    o.backgroundImages = State().backgroundImages;
    if (CTrackModeController* run = GetTrackModeController()) {
        o.currentTrackingMode = run->GetMode();
        o.setTrackingMode = [run](int mode) { run->SetMode(mode); };
    }
    o.appTitle = ui::CurrentPrompts().GetDisplayName();
    o.target = &FrameRecordOwners();
    return o;
}

}  // namespace

bool CMainFrame::LoadBinarySettings(const std::string& path, bool startup)
{
    FrameSettingsPrompts prompts;
    BinarySettingsLoadOptions o = FrameLoadOptions(startup);
    o.prompts = &prompts;
    o.loadFactoryDefaults = [this] { LoadFactoryDefaults(true); };
    const bool loaded = LoadBinarySettingsFile(State().binaryReader, path, o, State().currentSettingsFile);
    // A sorted index of the loaded store serves the record updates of that store.
    if (loaded && o.sortIndex)
        State().commands.SetIndexedStore(path);
    return loaded;
}

void CMainFrame::ReloadBinarySettings(const std::string& path)
{
    BinarySettingsLoadOptions o = FrameLoadOptions(false);
    ::ReloadBinarySettings(State().binaryReader, path, o, State().currentSettingsFile);
}

int CMainFrame::ApplySourceSettings(int view, const SettingsRecordSet& set)
{
    State().applier.SetOptions(ApplierOptions());
    // The whole per-view load: common and event settings, the source's records, the global
    // combinations and input events, and the re-resolution of combination operands.
    int mode = 0;
    const std::array<int, 4> recordingVersion{4, 0, 0, 0};
    return ApplyLoadedRecordSet(State().applier, view, &set, recordingVersion, mode);
}

bool CMainFrame::ApplyLoadedSettings(int view)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return false;
    p->LoadFileSettingsChunk();
    uint32_t words[4] = {};
    p->GetFileFormatVersion(words);
    const std::array<int, 4> version{static_cast<int>(words[0]), static_cast<int>(words[1]),
                                     static_cast<int>(words[2]), static_cast<int>(words[3])};
    FrameSettingsPrompts prompts;
    LoadedSettingsHooks h;
    h.prompts = &prompts;
    h.appTitle = ui::CurrentPrompts().GetDisplayName();
    h.viewingAsRecorded = MainExperimentList().IsViewingAsRecorded();
    if (CTrackModeController* run = GetTrackModeController()) {
        h.setTrackingMode = [run](int mode) { run->SetMode(mode); };
        h.getTrackingMode = [run] { return run->GetMode(); };
    }
    FileVersionInfo info;
    int major = -1, minor = -1;
    if (info.Load() && std::sscanf(info.GetProductVersionText().c_str(), "%d.%d", &major, &minor) == 2) {
        h.productMajor = major;
        h.productMinor = minor;
    }
    info.Release();
    // The panes of the sources and of the global settings are refreshed by their owners once
    // they exist; the frame's own views redraw on their next frame.
    State().applier.SetOptions(ApplierOptions());
    return ApplyLoadedSettingsToView(State().applier, view, p->GetFileSettings(), version, h);
}

void CMainFrame::ApplyMasterOverlay(bool checkSessions)
{
    MasterOverlayHooks h;
    h.loadExperimentSettings = [this](const std::string& path, bool) { LoadBinarySettings(path, false); };
    ::ApplyMasterOverlay(checkSessions, State().currentSettingsFile, h);
    RefreshPanesAfterSettings();
}
