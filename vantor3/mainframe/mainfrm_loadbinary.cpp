// The main frame's binary settings store loader, the per-source pass of a recorded file's
// settings chunk, the whole load of an opened file's settings and the master overlay. The work
// is done by the settings library; this file supplies the frame's state, the edition, the run
// state and the dialogs.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "platform/ui/statusbar.h"
#include "vantor3/core/fileversioninfo.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/videoview.h"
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

// The applier is kept in the frame's settings state and serves one load after another, so both
// callers build fresh options just before they use it. Only the edition and the video
// configuration come from the general load options. Whether the experiment is viewed as recorded
// is read from the experiment list at that moment.
SettingsRecordApplier::Options ApplierOptions(const CMainFrame& frame)
{
    const BinarySettingsLoadOptions b = CurrentBinaryLoadOptions(false);
    SettingsRecordApplier::Options o;
    o.edition = b.edition;
    o.configuration = b.configuration;
    o.viewingAsRecorded = MainExperimentList().IsViewingAsRecorded();
    o.target = frame.GetRecordApplyTarget();  // the processors' records, then the frame's owners
    return o;
}

// Flags and figures are copied at the moment of the call, so the options are built anew for each
// load. The prompts and the steps are left to the caller, because they are objects on its stack:
// LoadBinarySettings adds both, ReloadBinarySettings only the steps.
BinarySettingsLoadOptions FrameLoadOptions(const CMainFrame& frame, bool startup)
{
    BinarySettingsLoadOptions o = CurrentBinaryLoadOptions(startup);
    QVX_ExperimentList& list = MainExperimentList();
    o.loadingSettings = list.IsLoadingSettings();
    o.loadingOverlay = list.IsLoadingOverlay();
    o.applyingOverlay = list.IsApplyingOverlay();
    o.upgradingExperiment = list.IsUpgradingExperiment();
    o.settingsTest = list.IsPickingOverlay();
    o.experimentHasRecordedSessions = list.CurrentExperimentHasRecordedSessions();
    // With no current experiment both fields keep what CurrentBinaryLoadOptions gave them.
    // sortIndex counts twice: it goes into the load, and LoadBinarySettings tests it again
    // afterwards.
    if (const QVX_Experiment* e = list.GetCurrentExperiment()) {
        o.sortIndex = e->IsVersionAtLeast_4_1_3();
        o.experimentIsPhotometryV2 = e->IsPhotometryV2();
    }
    o.backgroundImages = frame.GetSettingsState().backgroundImages;
    if (CTrackModeController* run = GetTrackModeController())
        o.currentTrackingMode = run->GetMode();
    const FrameLoadFacts facts = CurrentFrameLoadFacts();
    o.triggerBoxOpen = facts.triggerBoxOpen;
    o.cameraMaxFrameRate = facts.cameraMaxFrameRate;
    o.monochromeFireflyCount = facts.monochromeFireflyCount;
    o.appTitle = ui::CurrentPrompts().GetDisplayName();
    // Only a pointer is stored, so the record owners must outlive the options.
    o.target = &frame.GetRecordOwners();
    return o;
}

}  // namespace

// The options point to two locals, the prompts and the steps, so they must not be used after this
// call returns. The store becomes the indexed one only when the load succeeded and a sorted index
// was asked for; otherwise the indexed store set earlier is left as it is.
bool CMainFrame::LoadBinarySettings(const std::string& path, bool startup)
{
    FrameSettingsPrompts prompts;
    FrameLoadSteps steps(*this);
    BinarySettingsLoadOptions o = FrameLoadOptions(*this, startup);
    o.prompts = &prompts;
    o.steps = &steps;
    const bool loaded = LoadBinarySettingsFile(GetSettingsState().binaryReader, path, o, GetSettingsState().currentSettingsFile);
    // A sorted index of the loaded store serves the record updates of that store.
    if (loaded && o.sortIndex)
        GetSettingsState().commands.SetIndexedStore(path);
    return loaded;
}

// Unlike LoadBinarySettings, this sets no prompts, never counts as a startup load, leaves the
// indexed store alone and reports no result. The leading :: on the library call is needed, since
// this member hides the free function of the same name.
void CMainFrame::ReloadBinarySettings(const std::string& path)
{
    FrameLoadSteps steps(*this);
    BinarySettingsLoadOptions o = FrameLoadOptions(*this, false);
    o.steps = &steps;
    ::ReloadBinarySettings(GetSettingsState().binaryReader, path, o, GetSettingsState().currentSettingsFile);
}

int CMainFrame::ApplySourceSettings(int view, const SettingsRecordSet& set)
{
    GetSettingsState().applier.SetOptions(ApplierOptions(*this));
    // The whole per-view load: common and event settings, the source's records, the global
    // combinations and input events, and the re-resolution of combination operands.
    int mode = 0;
    // The set comes without a version of its own, so it is applied as version 4.0.0.0.
    // ApplyLoadedSettings instead passes the version read from the file.
    const std::array<int, 4> recordingVersion{4, 0, 0, 0};
    return ApplyLoadedRecordSet(GetSettingsState().applier, view, &set, recordingVersion, mode);
}

// ---- the frame's steps of a settings load ----------------------------------------------------------

FrameLoadFacts CurrentFrameLoadFacts()
{
    FrameLoadFacts f;
    // The null test must come first, as the trigger box object may not exist; a missing box counts
    // as closed.
    f.triggerBoxOpen = g_pTrigBox != nullptr && g_pTrigBox->IsOpen();
    f.cameraMaxFrameRate = TheCameraList.maxFrameRate;
    f.monochromeFireflyCount = TheCameraList.GetMonochromeFireflyCount();
    return f;
}

void FrameLoadSteps::SetTrackingMode(int mode)
{
    if (CTrackModeController* run = GetTrackModeController())
        run->SetMode(mode);
}
void FrameLoadSteps::LoadFactoryDefaults() { m_frame.LoadFactoryDefaults(true); }
void FrameLoadSteps::StopMediaTimer() { m_frame.GetVideoState().playbackTimer.Stop(); }
void FrameLoadSteps::StartMediaTimer() { m_frame.GetVideoState().playbackTimer.Start(); }
// This form names no source (-1) and passes false as the last argument; ImposeSourceFrameSize
// names its source and passes true.
void FrameLoadSteps::ImposeFrameSize(int width, int height) { m_frame.OnFrameResolutionChanged(-1, width, height, false); }
void FrameLoadSteps::ImposeSourceFrameSize(int source, int width, int height)
{
    m_frame.OnFrameResolutionChanged(source, width, height, true);
}
void FrameLoadSteps::ApplyVideoFileGeometry(int source)
{
    if (QVX_SourceProcessor* p = GetSourceProcessor(source))
        p->ApplyVideoFileGeometry();
}
void FrameLoadSteps::FrameResolutionChanged(int source, int width, int height, int kind)
{
    // The frame takes only a yes or no here, so every nonzero kind has the same effect: kinds 1
    // and 2 both become true.
    m_frame.OnFrameResolutionChanged(source, width, height, kind != 0);
}
// The overlay is redrawn from the arena the view already holds. The graphs are set up even when
// the source has no video view.
void FrameLoadSteps::RefreshSourceViews(int source)
{
    if (CVideoView* v = GetVideoView(source))
        v->UpdateOverlay(v->GetArena());
    SetUpPhotometryGraphsAfterLoad(source);
}
void FrameLoadSteps::ShowSettingsFile(const std::string& text)
{
    const CVantorEdition e = SourceEdition();
    std::string shown = text;
    if (e.IsPhotometrySystem() || e.HasEditionFlagIOnly()) {
        // The store editions show the current overlay instead of the path.
        const QVX_ExperimentList& list = MainExperimentList();
        const QVX_Experiment* x = list.GetCurrentExperiment();
        const int overlay = list.GetCurrentOverlayIndex();
        // Without an experiment or a chosen overlay the status text stays as it was, and the path
        // is not shown instead.
        if (!x || overlay < 0)
            return;
        // The overlay index is held to the last entry, so an index beyond the list still names an
        // overlay: with 3 overlays, index 5 gives min(5, 2) = 2. The empty list is handled first,
        // because its last index would be -1 and would turn into a huge size_t.
        shown = x->m_overlays.empty() ? std::string("No overlays in the currently selected experiment")
                                      : "Current Overlay: " + x->m_overlays[static_cast<size_t>(
                                                                  std::min<int>(overlay, static_cast<int>(x->m_overlays.size()) - 1))]
                                                                  .GetName();
    }
    if (ui::CStatusBar* bar = m_frame.GetStatusBar())
        bar->SetPaneText(StatusPaneId::StatusText, shown);
}
void FrameLoadSteps::RefreshPanesAfterLoad() { m_frame.RefreshPanesAfterLoad(-1); }

namespace {

// The frame's side of applying a recorded file's settings to the view that opened it.
class FrameLoadedSteps final : public ILoadedSettingsSteps {
public:
    explicit FrameLoadedSteps(CMainFrame& frame) : m_frame(frame) {}

    void SetTrackingMode(int mode) override
    {
        if (CTrackModeController* run = GetTrackModeController())
            run->SetMode(mode);
    }
    // The controller's mode wins. Without a controller the mode of source 0's processor stands for
    // the whole frame, and without that processor the result is 0.
    int GetTrackingMode() override
    {
        if (const CTrackModeController* run = GetTrackModeController())
            return run->GetMode();
        const QVX_SourceProcessor* p = GetSourceProcessor(0);
        return p ? p->GetTrackingMode() : 0;
    }
    // Nothing is emptied here: the open tracker pane of this view has its LED and marker values
    // updated. The other views' panes are not touched.
    void ResetScenePanes(int view) override
    {
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, view); IsPaneWndOpen(w)) {
            w->UpdateLedValues();
            w->UpdateMarkerValues();
        }
    }
    void ResetGlobalCombinationPane() override { m_frame.RefreshPanesAfterLoad(-1); }
    // Rebuilds the statistics view, whereas the step of the same name for a scene clearing
    // (mainfrm_loadviews.cpp) removes its rows.
    void ClearEventStatistics() override
    {
        if (EventStatViewPtr)
            EventStatViewPtr->Rebuild();
    }
    // Takes no view, so the calibration items of every open recording pane are updated, not just
    // those of the view being loaded.
    void ResetCalibrationPane() override
    {
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
                w->UpdateCalibrationItems();
    }
    void UpdateVideoOverlay(int view) override
    {
        if (CVideoView* v = GetVideoView(view))
            v->UpdateOverlay(v->GetArena());
    }
    void RefreshPhotometryGraphs(int view, bool) override { SetUpPhotometryGraphsAfterLoad(view); }
    void ApplyBackgroundImage(int view, const SettingsRecordSet& set) override
    {
        ApplyRecordedBackgroundImage(view, set);
    }
    void RefreshPanes(int view, int) override { m_frame.RefreshPanesAfterLoad(view); }

private:
    CMainFrame& m_frame;
};

// Links the library's master overlay routine to the frame. The flag given to
// LoadExperimentSettings is ignored; the settings file is loaded the same way for both values.
class FrameMasterOverlaySteps final : public IMasterOverlaySteps {
public:
    explicit FrameMasterOverlaySteps(CMainFrame& frame) : m_frame(frame) {}
    void LoadExperimentSettings(const std::string& path, bool) override { m_frame.LoadSettingsFile(path); }
    void ReloadSceneIntoProcessors() override
    {
        // The processors take the scene before the panes are refreshed; in the reverse order the
        // panes could show values from before the reload.
        m_frame.ReloadSceneIntoProcessors();
        m_frame.RefreshPanesAfterLoad(-1);
    }
    void UpdateGlobalPane() override
    {
        if (IsPaneWndOpen(PropWndGlobalPtr))
            PropWndGlobalPtr->UpdateItems();
    }

private:
    CMainFrame& m_frame;
};

}  // namespace

// Applies the settings stored in the view's own recorded file. The chunk has to be loaded first,
// as the version and the record set are taken from the processor afterwards. Returns false without
// a processor, otherwise the library's result.
bool CMainFrame::ApplyLoadedSettings(int view)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return false;
    p->LoadFileSettingsChunk();
    // Zeroed, so that any word the processor does not fill in counts as 0.
    uint32_t words[4] = {};
    p->GetFileFormatVersion(words);
    const std::array<int, 4> version{static_cast<int>(words[0]), static_cast<int>(words[1]),
                                     static_cast<int>(words[2]), static_cast<int>(words[3])};
    FrameSettingsPrompts prompts;
    FrameLoadedSteps steps(*this);
    LoadedSettingsHooks h(steps);
    h.prompts = &prompts;
    h.appTitle = ui::CurrentPrompts().GetDisplayName();
    h.viewingAsRecorded = MainExperimentList().IsViewingAsRecorded();
    FileVersionInfo info;
    int major = -1, minor = -1;
    // Both numbers must be read before either is handed on. "4.1.3" gives 4 and 1, and the rest is
    // ignored; "4" yields one number, so the hooks keep their defaults and the -1 values never
    // leave this function.
    if (info.Load() && std::sscanf(info.GetProductVersionText().c_str(), "%d.%d", &major, &minor) == 2) {
        h.productMajor = major;
        h.productMinor = minor;
    }
    // Runs whether or not Load succeeded, and only after the version text has been read.
    info.Release();
    GetSettingsState().applier.SetOptions(ApplierOptions(*this));
    return ApplyLoadedSettingsToView(GetSettingsState().applier, view, p->GetFileSettings(), version, h);
}

void CMainFrame::ApplyMasterOverlay(bool checkSessions)
{
    FrameMasterOverlaySteps steps(*this);
    ::ApplyMasterOverlay(checkSessions, GetSettingsState().currentSettingsFile, steps);
    // The library call gives no result to test, so the panes are refreshed in every case, even if
    // no overlay was applied.
    RefreshPanesAfterSettings();
}
