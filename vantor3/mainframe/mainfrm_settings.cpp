// The main frame's settings-file commands: loading a text settings file, clearing the scene and
// "Save Settings As". The work is done by the settings library; this file supplies the frame's
// state, the edition and the dialogs.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"

#include "platform/ui/prompts.h"
#include "platform/ui/uidef.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/model/experiment.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/photovisual.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/loadtext.h"
#include "vantor3/settings/savesettings.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/settings/settingstextreader.h"

// The box has only an OK button, so its return value carries no choice and is dropped.
void FrameSettingsPrompts::ShowWarning(const std::string& title, const std::string& text)
{
    ui::CurrentPrompts().MessageBoxWithTitle(title, text, MB_OK | MB_ICONWARNING);
}

namespace {

using FramePrompts = FrameSettingsPrompts;

// Answers the save library's questions with the platform prompts. It holds no state, so an
// instance on the stack serves a single command.
class FrameSaveUi : public ISaveSettingsUi {
public:
    // The library describes the dialog and this copies the description into a file request; `open
    // = false` makes it a save dialog. The caller gets the chosen path, or an empty optional when
    // there is none.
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
        // Only IDYES counts as consent; every other return value is a no.
        return ui::CurrentPrompts().MessageBoxWithTitle(title, text, MB_YESNO) == IDYES;
    }
};

// Gathers the frame, experiment and run state for one load or check. The options keep plain
// pointers to `prompts` and `steps`, so both must outlive them; the callers declare them as locals
// ahead of the options.
TextSettingsLoadOptions MakeLoadOptions(const FrameSettingsState& state, bool startup, IAppPrompts& prompts,
                                        ISettingsLoadSteps& steps)
{
    // This must come first: it fills the whole structure, and the assignments below then replace
    // single fields.
    TextSettingsLoadOptions o = CurrentLoadOptions(startup);
    o.prompts = &prompts;
    o.steps = &steps;
    o.appTitle = ui::CurrentPrompts().GetDisplayName();
    const FrameLoadFacts facts = CurrentFrameLoadFacts();
    o.triggerBoxOpen = facts.triggerBoxOpen;
    o.monochromeFireflyCount = facts.monochromeFireflyCount;
    o.backgroundImages = state.backgroundImages;
    QVX_ExperimentList& list = MainExperimentList();
    o.loadingOverlay = list.IsLoadingOverlay();
    o.loadingSettings = list.IsLoadingSettings();
    o.applyingOverlay = list.IsApplyingOverlay();
    o.upgradingExperiment = list.IsUpgradingExperiment();
    o.experimentHasRecordedSessions = list.CurrentExperimentHasRecordedSessions();
    // Without a run controller the tracking mode stays as CurrentLoadOptions left it.
    if (const CTrackModeController* run = GetTrackModeController())
        o.currentTrackingMode = run->GetMode();
    return o;
}

}  // namespace

// LoadSettingsFile comes here with `startup` false when the file's header is not that of a store,
// and refreshes the panes afterwards whether or not the load succeeded.
bool CMainFrame::LoadTextSettings(const std::string& path, bool startup)
{
    FramePrompts prompts;
    FrameLoadSteps steps(*this);
    TextSettingsLoadOptions o = MakeLoadOptions(GetSettingsState(), startup, prompts, steps);
    return LoadTextSettingsFile(GetSettingsState().reader, path, o, GetSettingsState().currentTextSettingsFile);
}

// Uses the same reader and options as a load that is not at startup, but does not pass on the
// current text settings file.
bool CMainFrame::CheckTextSettingsCompatibility(const std::string& path)
{
    FramePrompts prompts;
    FrameLoadSteps steps(*this);
    TextSettingsLoadOptions o = MakeLoadOptions(GetSettingsState(), false, prompts, steps);
    return ::CheckTextSettingsCompatibility(GetSettingsState().reader, path, o);
}

// The leading `::` selects the library function; without it the member would call itself without
// end. The same holds for ClearSourceScene.
void CMainFrame::ClearScene(int sourceCount, bool resetCalibration)
{
    ::ClearScene(sourceCount, resetCalibration);
}

void CMainFrame::ClearSourceScene(int source) { ::ClearSourceScene(source); }

// Also the fallback that OnSaveSettings hands to RunSaveSettings. The prompts and the save UI are
// locals that the context points to, so the context must not be kept after this call.
void CMainFrame::OnSaveSettingsAs()
{
    FramePrompts prompts;
    FrameSaveUi saveUi;
    SaveSettingsContext c;
    const CVantorEdition e = CurrentLoadOptions(false).edition;
    c.binaryStore = e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
    // Without a current experiment the dialogs start in their own folder (the context's empty
    // recording folder); the experiment's root replaces it below.
    c.appTitle = ui::CurrentPrompts().GetDisplayName();
    c.prompts = &prompts;
    c.ui = &saveUi;
    // The overlay is copied out because the command context it comes from is a temporary that ends
    // with this statement.
    const OverlayState overlay = CurrentSettingsCommandContext(GetSettingsState().layoutRebuild).overlay;
    c.hasCurrentExperiment = overlay.hasExperiment;
    c.experimentName = overlay.experimentName;
    c.experimentAtLeast412 = overlay.atLeast412;
    c.currentOverlayId = overlay.overlayId;
    c.experimentHasSessions = overlay.hasRecordedSessions;
    if (!overlay.root.empty())
        c.recordingFolder = overlay.root;
    // SaveSettingsToFile builds its own context when it is called, so the file is written from the
    // frame's state at that moment and not from `c`.
    c.saveToFile = [this](const std::string& path) { SaveSettingsToFile(path); };
    RunSaveSettingsAs(c, GetSettingsState().currentSettingsFile, GetSettingsState().currentTextSettingsFile);
}

void CMainFrame::Show3DOptionsInView()
{
    // The open 3D view draws with its own point radius and connection width (the 3D pane's
    // sliders set both); a load that changed the 3D options hands the loaded ones over.
    QVX_VisualizStruct3D& v = g_VisualizStruct3D;
    CGLView* view = GetGLView();
    // Equal marks mean these sizes were already handed over, so a later refresh keeps what the
    // sliders have set since. With no view window the mark is left unchanged, and the sizes wait
    // for the next call that finds one.
    if (v.loadedSizes == GetSettingsState().shown3DSizes || !view || !view->GetSafeHwnd())
        return;
    GetSettingsState().shown3DSizes = v.loadedSizes;
    view->SetPointRadius(v.pointRadius);
    view->SetConnectionWidth(v.connectionsWidth);
    view->RedrawNow();
}

// A negative `source` refreshes the panes of every source; otherwise one source's panes are
// refreshed, so 2 skips every pass but `s == 2`. The steps outside the loop run in both cases.
void CMainFrame::RefreshPanesAfterLoad(int source)
{
    Show3DOptionsInView();
    const CTrackModeController* run = GetTrackModeController();
    // Mode 0 stands in when there is no run controller. The mode is read once so that both
    // rebuilds and the tracker grids use the same value.
    const int mode = run ? run->GetMode() : 0;
    RebuildPanesForTrackingMode(mode, /*globalPane=*/true);
    for (int s = 0; s < kMaxVideoSources; ++s) {
        if (source >= 0 && s != source)
            continue;
        // A source whose pane is not open is passed over; each of the three panes is tested
        // separately, so one may be refreshed while another is skipped.
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, s); IsPaneWndOpen(w))
            w->UpdateItems();
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, s); IsPaneWndOpen(w))
            w->BuildGrid(mode);
        if (CPropWndPhotoVisual* w = PaneWndAt(PropWndPhotoVisualTable, s); IsPaneWndOpen(w))
            w->UpdateItems();
    }
    RebuildPanesForTrackingMode(mode, /*globalPane=*/false);
    // The loaded events get their rows (a view opened before the load lists the events it had).
    if (IsEventStatPaneOpen())
        EventStatViewPtr->Rebuild();
}
