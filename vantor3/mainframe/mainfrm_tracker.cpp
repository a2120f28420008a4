// The main frame's tracker commands: each of the four toggles its tracking mode for the whole
// system, with the camera sources suspended around the switch, the panes that depend on the
// mode rebuilt, the analysis elements refreshed in the experiment editions, the 3D
// reconstruction's marker table kept in step and the change logged. UI thread only.
#include <QDockWidget>
#include <QMainWindow>

#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/videoview.h"

namespace {

struct TrackerCommand {
    UINT id;
    int mode;
    const char* startCode;
    const char* startText;
    const char* stopCode;
    const char* stopText;
    const char* refusal;
};

constexpr TrackerCommand kTrackerCommands[] = {
    {32820, 1, "C145", "Tracking switched to Object Contour mode", "C146", "Object Contour tracking stopped",
     "Can not switch to Object Contour mode, since experiment is not selected"},
    {32821, 2, "C148", "Tracking switched to LED mode", "C149", "LED tracking stopped",
     "Can not switch to LED mode, since experiment is not selected"},
    {32822, 3, "C151", "Tracking switched to Color Markers mode", "C152", "Color Markers tracking stopped",
     "Can not switch to Color Markers mode, since experiment is not selected"},
    {33272, 4, "C217", "Tracking switched to Extended Color Markers mode", "C216",
     "Extended Color Markers tracking stopped", "Can not switch to Extended Color Markers mode, since experiment is not selected"},
};

const TrackerCommand* FindCommand(UINT id)
{
    for (const TrackerCommand& c : kTrackerCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

const CVantorEdition& Edition() { return CurrentEdition(); }


// A behaviour source: below the source count, with a processor of view type 1.
bool IsBehaviourSourceIndex(int s) { return s < GetActiveSourceCount() && IsBehavioralSource(s); }


} // namespace

bool CMainFrame::OnTrackerCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const TrackerCommand* c = FindCommand(id);
    if (!c)
        return false;
    if (code == ui::CmdCode::Update) {
        if (cmdUI)
            OnUpdateTrackerCommand(cmdUI, c->mode);
        return true;
    }
    if (code != ui::CmdCode::Execute)
        return true;
    switch (c->mode) {
    case 1: OnTrackerObjectContour(); break;
    case 2: OnTrackerLed(); break;
    case 3: OnTrackerColorMarkers(); break;
    default: OnTrackerExtendedColorMarkers(); break;
    }
    return true;
}

void CMainFrame::SwitchTrackingForCommand(UINT id)
{
    const TrackerCommand* command = FindCommand(id);
    if (!command)
        return;
    const TrackerCommand& c = *command;
    CMainFrame& frame = *this;
    CTrackModeController* run = GetTrackModeController();
    if (!run)
        return;
    const CVantorEdition edition = Edition();
    const bool experiments = IsExperimentEdition(edition);
    QVX_ExperimentList& list = MainExperimentList();
    const bool on = run->GetMode() != c.mode;
    // Switching on needs a current experiment in the experiment editions; before anything else.
    if (on && experiments && list.GetCurrentExperimentIndex() < 0) {
        frame.ShowWarning(c.refusal);
        return;
    }
    list.SetSwitchingTrackingMode(true);
    frame.SuspendSources();
    // Played files stand still while the mode changes; their stop, which processes the frame
    // on show again, comes once the new mode is in place, so that the frame goes out (to the
    // views and the synchronised stream) in the new mode. A recording from the files ends first.
    FilePlaybackGlobals& playback = frame.GetFilePlayback();
    const bool recordingFromFiles = playback.state.load() == kFilePlaybackRecording;
    if (recordingFromFiles)
        frame.OnFileStop();
    else
        playback.state = kFilePlaybackStopped;
    const int mode = on ? c.mode : 0;
    run->SetMode(mode);
    frame.ClearTrackingMarks();
    frame.RebuildPanesForTrackingMode(mode, /*globalPane=*/true);
    auto refreshElements = [&] {
        QVX_AnalElemList& elements = GlobalAnalElemList();
        if (!on) {
            elements.Clear();
            return;
        }
        if (QVX_SourceProcessor* p = GetSourceProcessor(0)) {
            QVX_ProcessorLock hold(*p);
            elements.Rebuild(p->GetArena(), p->GetSequenceCount());
        } else {
            elements.Rebuild(nullptr, 0);
        }
    };
    if (experiments && mode != 1)
        refreshElements();
    GetFirstCameraCoordinateCount();
    frame.RebuildPanesForTrackingMode(mode, /*globalPane=*/false);
    if (on) {
        if (experiments && mode == 1)
            refreshElements();
        for (int s = 0; s < kMaxVideoSources; ++s)
            if (IsSourceLoaded(s) && IsBehaviourSourceIndex(s))
                frame.ShowTrackerPaneOf(s);
    }
    if (c.mode >= 2 && g_pMetr3D)
        frame.Sync3DMarkersFromLeds();
    if (on && c.mode >= 2 && experiments)
        refreshElements();
    frame.ResumeSources();
    if (!recordingFromFiles)
        frame.OnFileStop();
    NorvLog& log = TheNorvLog();
    log.SetLocation("mainfrm", __LINE__, 0);
    log.LogCode(on ? c.startCode : c.stopCode, "%s", on ? c.startText : c.stopText);
    frame.GetVideoState().captureLog.Printf(on ? c.startCode : c.stopCode, "%s", on ? c.startText : c.stopText);
    list.SetSwitchingTrackingMode(false);
    // The overlay keeps the new mode.
    if (experiments)
        frame.UpdateOverlaySettingsRecord(10000, -1, -1, -1);
}

// The marks of the mode that ends (the contour, the centre of gravity, the tracking windows and the
// track) leave every behaviour view at once: nothing draws them again once the mode is off, and a
// paused file or a camera between frames would otherwise keep them where the animal no longer is.
// The view is shown again at once, so a paused file shows the change too.
void CMainFrame::ClearTrackingMarks()
{
    for (int s = 0; s < kMaxVideoSources; ++s) {
        QVX_SourceProcessor* p = IsBehaviourSourceIndex(s) ? GetSourceProcessor(s) : nullptr;
        if (!p)
            continue;
        {
            QVX_ProcessorLock lock(*p);
            p->ResetTracking(false);
        }
        if (CVideoView* view = GetVideoView(s))
            view->UpdateOverlay(p->GetArena());
    }
}

void CMainFrame::OnTrackerObjectContour() { SwitchTrackingForCommand(32820); }
void CMainFrame::OnTrackerLed() { SwitchTrackingForCommand(32821); }
void CMainFrame::OnTrackerColorMarkers() { SwitchTrackingForCommand(32822); }
void CMainFrame::OnTrackerExtendedColorMarkers() { SwitchTrackingForCommand(33272); }

void CMainFrame::OnUpdateTrackerCommand(ui::CCmdUI* cmdUI, int mode)
{
    const CVantorEdition e = Edition();
    CTrackModeController* run = GetTrackModeController();
    const VideoConfigState& config = TheVideoConfig();
    // The LED and marker commands are hidden on a photometry rig with cameras; the marker
    // commands also in the editions linked to the other acquisition system.
    const bool camerasRig = e.IsPhotometrySystem() && TheCameraList.count > 0 && config.IsCameras();
    if ((mode == 2 && camerasRig) || (mode >= 3 && (camerasRig || e.IsOrbinLinked()))) {
        cmdUI->Show(FALSE);
        return;
    }
    cmdUI->SetCheck(run && run->GetMode() == mode ? 1 : 0);
    const bool calibrating = g_pTavima && g_pTavima->IsCalibrationRunning();
    // Each condition that keeps the command disabled, with the words its tooltip gives; the
    // first that holds is shown.
    std::string why;
    bool blocked = false;
    auto block = [&](bool holds, const char* reason) {
        if (holds && !blocked) {
            blocked = true;
            why = reason;
        }
    };
    bool enabled = false;
    if (e.HasEditionFlagDOrJ() || e.IsOrbinLinked()) {
        block(!run, "the tracking is not ready");
        block(run && run->AreAllActiveSourcesRecording(), "not while recording");
        block(GetRecordingState().armed, "not while recording is armed");
        block(calibrating, "not while the 3D calibration runs");
        enabled = !blocked;
    } else if (e.HasEditionFlagF() || e.Has3DFeatures() || IsExperimentEdition(e)) {
        // Every 3D edition tracks: its 3D reconstruction is made from the views' tracking.
        if ((e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry()) && config.GetActiveSourceCount() > 0) {
            bool fiber = false;
            for (int s = 0; s < kMaxVideoSources; ++s)
                fiber = fiber || IsPhotometrySource(s);
            if (fiber) {
                cmdUI->Show(FALSE);
                return;
            }
        }
        const MainFrameRecordingState& rec = GetRecordingState();
        bool countdown = rec.countdownRunning;
        for (bool c : rec.sourceCountdownRunning)
            countdown = countdown || c;
        block(!run, "the tracking is not ready");
        block(run && (run->IsAnyLiveSourceRecordStarted() || run->IsAnyActiveSourceRecording()),
              "not while recording");
        block(GetVideoState().camerasInitialising, "the cameras are starting");
        block(calibrating, "not while the 3D calibration runs");
        block(countdown, "not while the recording countdown runs");
        block(MainExperimentList().CurrentExperimentHasRecordedSessions(),
              "the current experiment has recorded sessions; add a new experiment to change the tracking");
        if (IsExperimentEdition(e) && !(e.HasEditionFlagF() || (e.HasEditionFlagI() && e.Has3DFeatures())))
            block(run && run->IsArmed(), "not while recording is armed");
        enabled = !blocked;
    } else {
        why = "not in this edition";
    }
    if (!GetSource(0)) {
        enabled = false;
        why = "no video source";
    }
    cmdUI->Enable(enabled ? TRUE : FALSE);
    cmdUI->SetDisabledReason(enabled ? std::string() : why);
}

void CMainFrame::ShowSourcePaneOf(int n)
{
    if (n >= 0 && n < kMaxVideoSources)
        ShowSourcePane(n, SourcePaneId(SourcePaneKind::Source, n));
}

void CMainFrame::ShowTrackerPaneOf(int n)
{
    if (n < 0 || n >= kMaxVideoSources)
        return;
    const int id = SourcePaneId(SourcePaneKind::Tracking, n);
    // Tracking panes the layout did not have (a layout kept from before tracking was on) for
    // several sources join their sources' Source panes, as the default layouts tab them, or else
    // the Tracking pane of another source: docked on the right one below the other, each new pane
    // took half of the one before it and most came as strips. A single one docks on the right
    // with its room.
    bool several = false;
    for (int s = 0; s < kMaxVideoSources; ++s)
        several = several || (s != n && IsSourceLoaded(s) && IsBehaviourSourceIndex(s));
    ShowTrackerPane(n, id, FindPane(id) || !several ? nullptr : TrackerPaneGroupOf(n));
    // A tracking switch brings the pane to the front of its tab group: the group keeps the place
    // the layout or the user gave it, whatever extent the pane would have on its own, so the
    // window is not laid out again under the user's eyes. A pane without a shown tab beside it
    // (closed, floating or alone in its place) is given room as any pane shown.
    CNorvPane* pane = FindPane(id);
    ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
    ui::DockingPaneManager* manager = GetDockingPaneManager();
    QDockWidget* dock = docking ? docking->GetDockWidget() : nullptr;
    if (!manager || !dock || dock->isFloating())
        return;
    const QList<QDockWidget*> group = GetMainWindow()->tabifiedDockWidgets(dock);
    for (ui::DockingPane* beside : manager->GetPanes())
        if (beside != docking && !beside->IsClosed() && group.contains(beside->GetDockWidget())) {
            manager->KeepGivenSize(docking);
            return;
        }
}

ui::DockingPane* CMainFrame::TrackerPaneGroupOf(int n) const
{
    auto docked = [&](int paneId) -> ui::DockingPane* {
        CNorvPane* pane = FindPane(paneId);
        ui::DockingPane* d = pane ? pane->GetDockingPane() : nullptr;
        return d && d->IsDocked() ? d : nullptr;
    };
    if (ui::DockingPane* source = docked(SourcePaneId(SourcePaneKind::Source, n)))
        return source;
    for (int s = 0; s < kMaxVideoSources; ++s)
        if (s != n)
            if (ui::DockingPane* other = docked(SourcePaneId(SourcePaneKind::Tracking, s)))
                return other;
    return nullptr;
}

void CMainFrame::Sync3DMarkersFromLeds()
{
    CMetr3D* m = g_pMetr3D;
    if (!m)
        return;
    for (int s = 0; s < kMaxVideoSources; ++s)
        if (IsBehaviourSourceIndex(s))
            for (int slot = 0; slot < 12; ++slot)
                m->SetMarkerEnabled(s, slot, false);
    for (int s = 0; s < kMaxVideoSources; ++s) {
        QVX_SourceProcessor* p = IsBehaviourSourceIndex(s) ? GetSourceProcessor(s) : nullptr;
        if (!p)
            continue;
        for (int slot = 0; slot < 3; ++slot)
            m->SetMarkerEnabled(s, slot, p->IsLedActive(slot));
    }
}

void CMainFrame::Sync3DMarkersOfSource(int n)
{
    CMetr3D* m = g_pMetr3D;
    CTrackModeController* run = GetTrackModeController();
    QVX_SourceProcessor* p = GetSourceProcessor(n);
    if (!m || !run || !p)
        return;
    const bool markers = run->IsMarkerMode(), leds = run->GetMode() == 2;
    if (n == 0 && (markers || leds)) {
        for (int i = 0; i < (markers ? 12 : 3); ++i) {
            const QVX_Rgb cg = markers ? p->GetMarkerCGColor(i) : p->GetLedCGColor(i);
            const QVX_Rgb track = markers ? p->GetMarkerTrackColor(i) : p->GetLedTrackColor(i);
            m->SetMarkerColor(i, cg.r, cg.g, cg.b);
            m->SetMarkerTrackColor(i, track.r, track.g, track.b);
        }
    }
    if (markers)
        for (int i = 0; i < 12; ++i)
            m->SetMarkerEnabled(n, i, p->IsMarkerActive(i));
    else if (leds)
        for (int i = 0; i < 3; ++i)
            m->SetMarkerEnabled(n, i, p->IsLedActive(i));
}

void CMainFrame::PassMarkersTo3D()
{
    if (!g_pMetr3D)
        return;
    for (int i = 0; i < kMaxVideoSources; ++i)
        Sync3DMarkersOfSource(i);
}

void CMainFrame::RebuildPanesForTrackingMode(int mode, bool globalPane)
{
    if (globalPane) {
        if (IsPaneWndOpen(PropWndGlobalPtr) && FindPane(914))
            PropWndGlobalPtr->BuildGrid(mode);
        return;
    }
    if (IsExperimentEdition(Edition()) && IsPaneWndOpen(AnalParamWndPtr))
        AnalParamWndPtr->RefreshGrid();
    for (int s = 0; s < kMaxVideoSources; ++s) {
        if (!IsBehaviourSourceIndex(s))
            continue;
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, s); IsPaneWndOpen(w))
            w->ResetSourceState();
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, s); IsPaneWndOpen(w))
            w->BuildGrid(mode);
        if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s); IsPaneWndOpen(w))
            w->RefreshAllEvents(mode);
        if (mode != 1)
            if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, s); IsPaneWndOpen(w))
                w->ForEachDynamicZone();
        if (CZoneSeqPropWnd* w = PaneWndAt(ZoneSeqWndTable, s); IsPaneWndOpen(w))
            w->EnableItemsForTrackMode(mode);
    }
}

// ---- tracker ready ---------------------------------------------------------------------------

// The processor took the background image of source i's whole-body tracker: the Tracking pane
// offers the image (Show, Delete, "Use Background") and the tracking starts over against it.
LRESULT CMainFrame::OnSourceTrackerReady(int source)
{
    QVX_SourceProcessor* p = source >= 0 && source < kMaxVideoSources ? GetSourceProcessor(source) : nullptr;
    if (p == nullptr)
        return 0;
    CPropWndTracker* pane = IsTrackerPaneOpen(source) ? GetTrackerWnd(source) : nullptr;
    if (p->IsTrackerSetUp()) {
        if (pane)
            pane->ShowBackgroundImageReady();
        QVX_ProcessorLock lock(*p);
        p->ResetTracking(IsVideoViewShown(source));
    } else if (pane) {
        pane->Redraw();
    }
    return 0;
}
