// The main frame's experiment selection: the message that asks for an experiment, the frame-size
// check that may refuse it, the current overlay's settings header, the reset of sources and panes
// for the new experiment, the apply of an experiment's settings file and the refresh of the
// experiment views. UI thread only.
#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"
#include "vantor3/mainframe/mainfrm_video.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/experiments/ui/experjobmath.h"
#include "vantor3/experiments/ui/experpaths.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/photovisual.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptavima/propwndtavima.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/settingstextreader.h"
#include "vantor3/shell/checkfibersdlg.h"

#include <cstdio>

namespace {

const CVantorEdition& ExperEdition() { return CurrentEdition(); }

// Photometry or experiment-workflow edition.
bool IsExperimentEdition() { return ::IsExperimentEdition(ExperEdition()); }

// Decides three things below: whether there are photometry graphs to clear, which frame-size
// record is checked, and whether the fiber check can appear.
bool IsWavelengthEdition()
{
    const CVantorEdition& ed = ExperEdition();
    return ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
}

// Calls f with the index and the processor while that processor's lock is held, so the callbacks
// don't take it themselves. One lock is held at a time and released before the next source;
// sources without a processor are skipped.
template <class F>
void ForEachProcessor(F&& f)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            f(i, *p);
        }
}

// The number of camera sources of the configuration (at least 1).
int CountCameraSources()
{
    const VideoConfigState& c = TheVideoConfig();
    int n = 0;
    for (bool on : c.cameraOn)
        n += on ? 1 : 0;
    return n > 0 ? n : 1;
}

void ClearPhotometryGraphs()
{
    if (!IsWavelengthEdition())
        return;
    // Graph numbers run from 0 to 5; a number without a view is passed over.
    for (int number = 0; number < 6; ++number)
        if (CPhotoGraphView* view = GetPhotoGraphView(number)) {
            view->ClearSeries();
        }
}

}  // namespace

namespace {

// Every source's processor is told which session it plays (-1: none).
void SetSessionOfAllSources(int session)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetTrialIndex(session);
}

}  // namespace

// ---- the message -------------------------------------------------------------------------------

LRESULT CMainFrame::OnSelectExperimentMsg(WPARAM, LPARAM lParam)
{
    // LPARAM carries the experiment's index in the list. A negative one clears the selection.
    SelectExperiment(static_cast<int>(lParam));
    return 0;
}

// ---- selection -----------------------------------------------------------------------------------

void CMainFrame::SelectExperiment(int index)
{
    // Runs in two halves. First the pick is checked (frame size, then the overlay's settings
    // header) while the previous experiment is still the current one, so that a refusal can go
    // back to it. Only then does the new experiment become current, and sources, panes, zones and
    // views are brought in line with it.
    QVX_ExperimentList& list = MainExperimentList();
    const VideoConfigState& config = TheVideoConfig();
    QVX_Experiment* picked = list.GetExperiment(index);

    // Leaves no experiment and no overlay current. The marks go too, because a mark left behind
    // would make the next pick of that experiment count as picking the current one again.
    auto clearSelection = [&] {
        list.ClearExperimentMarks();
        list.SetCurrentExperimentIndex(-1);
        list.SetCurrentOverlayIndex(-1);
        list.SetSourceCount(CountCameraSources());
        SetSessionOfAllSources(-1);
        if (IExperimentBrowserView* view = FrameExperimentView()) {
            view->ShowNoExperiment();
            view->ShowCurrentOverlay();
        }
        ClearPhotometryGraphs();
        RefreshExperimentViews();
    };
    auto refillSessions = [this] {
        if (ISessionsView* view = FrameSessionsView())
            view->RefillGrid();
        UpdateExperimentCombos();
        RefreshPanesAfterSettings();
    };

    // Steps 1 and 2: no experiment, the current one picked again, or an empty list.
    if (list.GetExperimentCount() == 0 || index < 0 || !picked || picked->m_mark) {
        // clearSelection doesn't touch the session index, so it is dropped here when the list has
        // no experiments at all.
        if (list.GetExperimentCount() == 0)
            list.SetCurrentSessionIndex(-1);
        clearSelection();
        refillSessions();
        return;
    }

    // Refusal: the previous experiment is loaded again, or the selection cleared without one.
    auto refuse = [&] {
        // Reloading the current experiment that itself fails now (its files went away) clears
        // the selection instead of trying it again and again.
        QVX_Experiment* current = list.GetCurrentExperiment();
        // Example: 1 is current and 3 is refused. The mark of 1 is removed, since a marked
        // experiment would be taken as picked again and deselected, and 1 is then selected anew.
        // If 1 fails too, index equals the current index and the selection is cleared, so the
        // recursion ends after one step.
        if (current && index != list.GetCurrentExperimentIndex()) {
            current->m_mark = 0;
            SelectExperiment(list.GetCurrentExperimentIndex());
        } else {
            clearSelection();
            refillSessions();
        }
    };

    // Must come before anything is changed for the new experiment. Other editions and
    // configurations go straight on to the settings header.
    if (IsExperimentEdition() && (config.IsCameras() || config.IsFiles()) && !CheckExperimentFrameSize(index)) {
        refuse();
        return;
    }
    // ReadOverlaySettingsHeader builds its path from the current overlay index, so the index has
    // to be set before that call.
    if (picked->IsVersionAtLeast_4_1_2())
        list.SetCurrentOverlayIndex(0);
    if (!ReadOverlaySettingsHeader(index)) {
        // Takes back the overlay index set for the refused experiment before refuse selects
        // another one or clears the selection.
        list.SetCurrentOverlayIndex(-1);
        refuse();
        return;
    }
    // The open video files are closed only after the picked experiment has passed both checks.
    if (config.IsFiles())
        OnCloseAllVideoFiles();

    // The experiment becomes current.
    list.SetCurrentExperimentIndex(index);
    // The old marks are cleared before the new one is set, so that one experiment at most is
    // marked. The mark is what tells a second pick of the same experiment from a first one.
    list.ClearExperimentMarks();
    picked->m_mark = 1;
    for (auto& s : picked->m_sessions)
        s->ClearShapes();
    list.SetAnalysisIntervalFromFirstSession();
    list.ClearGroups();
    if (IExperimentBrowserView* view = FrameExperimentView())
        view->SelectExperimentRow(index);

    // Sessions and trackers.
    list.SetCurrentSessionIndex(picked->FindFirstRecordedSession());
    // In the Files configuration no source plays a session yet, whatever session the list has just
    // made current.
    if (config.IsFiles())
        SetSessionOfAllSources(-1);
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            // The lock covers the whole step: the source is flagged as loading, both trackings are
            // reset, and the flag is down again before the lock is released.
            QVX_ProcessorLock lock(*p);
            SetSourceLoading(i, true);
            p->ResetLedTracking();
            p->ResetMarkerTracking();
            SetSourceLoading(i, false);
        }
    // The sources and panes the experiment needs, before its settings are applied to them.
    ApplyExperimentSourceLayout();

    if (config.IsCameras()) {
        // The digital outputs of the previous experiment's events go off (with the LEDs, as
        // in the factory reset); the camera channels keep running, so the views stay live.
        if (g_pTrigBox && g_pTrigBox->IsOpen())
            g_pTrigBox->PostRequest(QVX_TrigBox::ReqConfigurationReset);
        // Comes after the source layout, so that the settings meet the sources and panes they are
        // meant for.
        ApplyMasterOverlay(true);
    }
    if (IExperimentBrowserView* view = FrameExperimentView())
        view->ShowCurrentExperiment();

    // Step 10: views, overlay files, session zones, pane locks, analysis and the fiber check.
    list.SetSelectingExperiment(true);
    // In the Files configuration this refresh can switch the session mode, so it runs before the
    // session mode is tested further down. The selecting flag is up for this call only.
    RefreshExperimentViews();
    list.SetSelectingExperiment(false);
    const std::string root = list.m_rootFolder;
    const int overlay = list.GetCurrentOverlayIndex();
    // Both files belong to the overlay, and only experiments from 4.1.3 on have them read here.
    if (picked->IsVersionAtLeast_4_1_3()) {
        list.ReadIncludedSessionsFile(NativePath(OverlayIncludedSessionsPath(root, *picked, overlay)));
        list.ReadAnalysisParametersFile(NativePath(OverlayAnalysisParamsPath(root, *picked, overlay)));
    }
    // No session's scene counts as loaded until the zones are loaded next, also for session -1.
    picked->m_sceneSession = -1;
    LoadSessionZones(list, -1, MakeSessionSources());
    if (!picked->m_sessions.empty()) {
        LockRecordedExperimentItems();
    } else {
        UnlockRecordedExperimentItems();
    }
    // In the Files configuration with session mode 0 the analysis elements and the report stay as
    // they are.
    if (config.IsCameras() || (config.IsFiles() && list.GetSessionMode() != 0)) {
        UpdateAnalysisElements();
        RefreshReportView();
    }
    LayoutOpenGroupTrackView();
    if (IsWavelengthEdition() && config.IsCameras() && GetExperState().showCheckFibers) {
        const int v465 = View465Index();
        // The check needs zone 0 of this view's arena with valid bounds. If the processor, the
        // arena or the zone is missing, the flag stays set, and a later selection can still show
        // the dialog.
        QVX_SourceProcessor* p = GetSourceProcessor(v465);
        const QVX_Arena* arena = p ? p->GetArena() : nullptr;
        const QVX_BasicZOI* first = arena && arena->GetZoneCount() > 0 ? arena->GetZone(0) : nullptr;
        if (first && first->HasValidBounds()) {
            // Once per run: the fibers may have moved since the cable was connected again.
            GetExperState().showCheckFibers = false;
            CCheckFibersDlg dialog(GetWidget());
            dialog.DoModal();
        }
    }
    // Comes last, so that the grid, the combos and the panes are filled from the zones and
    // included sessions read above.
    refillSessions();
}

bool CMainFrame::IsTrackEventsPaneOpen(int source) const { return ::IsTrackEventsPaneOpen(source); }

std::string CMainFrame::GetMasterSettingsPath(const QVX_Experiment& experiment) const
{
    return MasterSettingsPath(MainExperimentList().m_rootFolder, experiment);
}

// Answers whether the experiment may be selected, and shows the warning itself when frame sizes
// are the reason for a refusal; an unknown index is refused silently. Only the settings header and
// the frame-size records are looked at, and nothing is applied to the sources.
bool CMainFrame::CheckExperimentFrameSize(int index)
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetExperiment(index);
    if (!e)
        return false;
    const VideoConfigState& config = TheVideoConfig();
    const std::string path = NativePath(GetMasterSettingsPath(*e));
    const std::string missing = "Cannot load this experiment, since it doesn't contain information about frame resolution.";
    const int liveWidth = m_video->frameWidth[0];
    const int liveHeight = m_video->frameHeight[0];

    if (e->IsVersionAtLeast_4_1_3()) {
        // 0 accepted, 1 no frame-size record or no stored source, 2 a different size.
        int outcome = 1;
        SettingsBinaryReader& reader = GetSettingsState().binaryReader;
        // An empty path or an unreadable file skips the block, so outcome stays 1 and the
        // experiment is refused with the missing-information warning.
        if (auto bytes = path.empty() ? std::nullopt : ReadStoreFile(path)) {
            BinaryReaderOptions o;
            o.edition = ExperEdition();
            o.systemSources = kMaxVideoSources;
            reader.SetOptions(o);
            reader.Reset();
            // The reader is shared with ReadOverlaySettingsHeader, so this flag must be down again
            // when the block ends. The same holds for the list's loading flag. Don't add a return
            // between setting and clearing them.
            reader.checkOnly = true;
            reader.photometrySystem = ExperEdition().IsPhotometrySystem();
            reader.multiWavelength = IsWavelengthEdition();
            list.SetLoadingSettings(true);
            settings::ByteReader store(*bytes);
            int sources = 0, mode = 0;
            // A header that can't be read also leaves outcome at 1.
            if (reader.ReadHeader(store, sources, mode)) {
                // The frame-size record the edition keeps: the first source's (10039), or the
                // per-source records (10112) of photometry-V2 experiments in the wavelength
                // editions. The Files configuration takes any stored size.
                if (!IsWavelengthEdition()) {
                    // The settings a new experiment is made with carry the frame size in each
                    // source's view record (10112) only: without the store-wide record the
                    // view records are compared, source by source.
                    settings::ByteReader views(store);
                    // The second check reads from its own copy of the position right after the
                    // header, so it doesn't matter how much of store the first one has consumed.
                    outcome = reader.CheckFirstSourceFrameSize(store);
                    if (outcome == 1)
                        outcome = reader.CheckFrameSizes(views);
                } else if (e->IsPhotometryV2KindOne() || e->IsPhotometryV2KindTwo())
                    outcome = reader.CheckPhotometryFrameSizes(store);
                else
                    outcome = reader.CheckFirstSourceIs640x480(store);
                // Only a different size is forgiven here. A file without a frame-size record keeps
                // outcome 1 and is refused in the Files configuration as well.
                if (!config.IsCameras() && outcome == 2)
                    outcome = 0;
            }
            reader.checkOnly = false;
            list.SetLoadingSettings(false);
        }
        if (outcome == 1) {
            ShowWarning(missing);
            return false;
        }
        // A different size can only get here with cameras. The message sets the stored size of
        // source 0 against the live size of source 0.
        if (outcome == 2 && config.IsCameras()) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "Cannot load this experiment, since it has been created with a different frame resolution "
                          "(%dx%d) than current camera(s) (%dx%d).",
                          reader.StoredFrameWidth(0), reader.StoredFrameHeight(0), liveWidth, liveHeight);
            ShowWarning(text);
            return false;
        }
        return true;
    }

    // Earlier versions keep a text settings file, which holds no frame-size record.
    if (config.IsCameras()) {
        // With cameras an experiment before 4.1.3 is therefore refused without its file being
        // opened.
        ShowWarning(missing);
        return false;
    }
    // This pass doesn't affect the answer: the experiment is accepted even if the file can't be
    // opened. checkPass goes back to 0 because the reader is shared with
    // ReadOverlaySettingsHeader.
    if (IsWavelengthEdition() && !path.empty())
        if (std::FILE* f = std::fopen(path.c_str(), "rt")) {
            SettingsTextReader& reader = GetSettingsState().reader;
            reader.Reset();
            reader.checkPass = 1;
            int sources = 0, mode = 0;
            reader.ReadHeader(f, sources, mode);
            reader.checkPass = 0;
            std::fclose(f);
        }
    return true;
}

// Reads the header of the current overlay's settings into the shared reader, binary from 4.1.3 on
// and text before. The answer depends on the file being there to read: an unknown index, an empty
// path or a file that can't be opened gives false, and SelectExperiment then refuses the
// experiment.
bool CMainFrame::ReadOverlaySettingsHeader(int index)
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetExperiment(index);
    if (!e)
        return false;
    const std::string path = NativePath(OverlaySettingsPath(list.m_rootFolder, *e, list.GetCurrentOverlayIndex()));
    if (path.empty())
        return false;
    if (e->IsVersionAtLeast_4_1_3()) {
        auto bytes = ReadStoreFile(path);
        if (!bytes)
            return false;
        // The same reader has just served the frame-size check, so its options are set again and
        // its state is reset before the header is read.
        SettingsBinaryReader& reader = GetSettingsState().binaryReader;
        BinaryReaderOptions o;
        o.edition = ExperEdition();
        o.systemSources = kMaxVideoSources;
        reader.SetOptions(o);
        reader.Reset();
        list.SetLoadingSettings(true);
        settings::ByteReader store(*bytes);
        int sources = 0, mode = 0;
        reader.ReadHeader(store, sources, mode);
        list.SetLoadingSettings(false);
        return true;
    }
    std::FILE* f = std::fopen(path.c_str(), "rt");
    if (!f)
        return false;
    SettingsTextReader& reader = GetSettingsState().reader;
    reader.Reset();
    // The loading flag is raised only once the file is open, so the early returns above never
    // leave it up.
    list.SetLoadingSettings(true);
    int sources = 0, mode = 0;
    reader.ReadHeader(f, sources, mode);
    list.SetLoadingSettings(false);
    std::fclose(f);
    return true;
}

// ---- applying a settings file -------------------------------------------------------------------

void CMainFrame::ApplyExperimentSettingsFile(const std::string& path, bool warn)
{
    // Works in a fixed order: hold the sources, load the file with the reader that fits, check the
    // sessions' scenes, let sources, panes and analysis follow, then let the sources go again.
    QVX_ExperimentList& list = MainExperimentList();
    const VideoConfigState& config = TheVideoConfig();
    const bool experimentEdition = IsExperimentEdition();
    // Paired with ResumeSources at the end. There is no return in between, and a new one would
    // leave the cameras suspended.
    if (config.IsCameras())
        SuspendSources();
    if (config.IsFiles() && !experimentEdition) {
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                // The lock protects only the change of the flag and is released before the file is
                // loaded. The flag itself stays up until the loop near the end.
                QVX_ProcessorLock lock(*p);
                SetSourceLoading(i, true);
            }
        SwitchToRetrackAviMode();
    }

    const QVX_Experiment* e = list.GetCurrentExperiment();
    // The edition is asked first, then the version. In an experiment edition 4.1.3 takes the
    // binary file and the scene check, 4.1.2 the text file and the scene check, and 4.1.1 the text
    // file alone.
    if (!experimentEdition) {
        LoadTextSettings(path, false);
    } else if (e && e->IsVersionAtLeast_4_1_3()) {
        LoadBinarySettings(path, false);
        // Sessions of 4.1.2 and later carry their own scene files: each recorded session's
        // file is checked (the readers keep no flag of their own for it).
        CheckSessionScenes(list, true, MakeSessionSources());
    } else {
        LoadTextSettings(path, false);
        if (e && e->IsVersionAtLeast_4_1_2())
            CheckSessionScenes(list, true, MakeSessionSources());
    }

    if (experimentEdition && e && e->IsVersionAtLeast_4_1_2()) {
        if (warn) {
            // One warning at most is shown: unreadable scenes go before missing ones. The text for
            // missing scenes speaks of adjusting zones only if the first source has an arena.
            if (list.HasUnreadableSessionScenes()) {
                ShowWarning("Problem reading arena and zones information for some sessions.\nThere will be no possibility to "
                            "adjust zones and arenas for this sessions individually.\nThese sessions will be marked by light "
                            "gray in the Sessions View. Moving arena or zones shapes may fix the problem.");
            } else if (list.HasMissingSessionScenes()) {
                QVX_SourceProcessor* first = GetSourceProcessor(0);
                if (first && first->GetArena())
                    ShowWarning("Problem finding arena and zones information for some sessions.\nThere will be no possibility "
                                "to adjust zones and arenas for this sessions individually.\nThese sessions will be marked by "
                                "dark gray in the Sessions View. Moving arena or zones shapes may fix the problem.");
                else
                    ShowWarning("Problem finding arena and zones information for some individual sessions.\nThese sessions "
                                "will be marked by dark gray in the Sessions View.");
            }
        }
        // The rows are coloured even when warn is false, so the state of the scenes shows without
        // a message box.
        if (ISessionsView* view = FrameSessionsView())
            view->ColourSessionRows();
    }
    RepaintTrackViews(false);

    PassDataRootToSources();
    // Panes and sources follow the loaded settings.
    const bool sourcesFollow = config.IsCameras() || (config.IsFiles() && list.GetSessionMode() != 0);
    // sourcesFollow was worked out before the mode switch below and is not asked again, so frame
    // rates, panes and analysis all go by the same answer. It is false only when neither cameras
    // are in use nor files in a session mode other than 0.
    if (sourcesFollow)
        ForEachProcessor([](int i, QVX_SourceProcessor& p) {
            if (QVX_Source* s = GetSource(i))
                s->ApplyFrameRate(p.GetFrameRate());
        });
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); sourcesFollow && IsPaneWndOpen(w))
            w->UpdateItems();
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, i); sourcesFollow && IsPaneWndOpen(w))
            w->UpdateItems();
    }
    if (config.IsFiles()) {
        RetrackCurrentFrames();
        SwitchToRetrackAviMode();
        GetExperState().settingsApplied = true;
    }
    if (experimentEdition) {
        if (sourcesFollow) {
            // The elements must be up to date first, since the next call builds the events of each
            // source from them.
            UpdateAnalysisElements();
            AddAnalysisEventsToSources();
        }
        if (list.CurrentExperimentHasRecordedSessions())
            LockRecordedExperimentItems();
        else
            EnablePropertyPanes();
    }
    // The 3D reconstruction takes the markers these settings enable, not the previous ones.
    PassMarkersTo3D();
    // Lowers the loading flag on every existing processor, whether or not it was raised above. It
    // comes after the panes and events are updated, so the sources count as loading until then.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*GetSourceProcessor(i));
            SetSourceLoading(i, false);
        }
    if (config.IsCameras())
        ResumeSources();
}

// ---- views -------------------------------------------------------------------------------------------

void CMainFrame::RefreshExperimentViews()
{
    QVX_ExperimentList& list = MainExperimentList();
    const bool guard = IsExperimentEdition();
    // The old value is kept and put back at the end, so a call made while panes are already being
    // refreshed doesn't end the outer refresh early.
    const bool wasRefreshing = list.IsRefreshingPanes();
    if (guard)
        list.SetRefreshingPanes(true);
    list.ResetAnalysisInterval();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (TheVideoConfig().IsFiles() && list.GetExperimentCount() > 0 && e) {
        const bool v2 = e->IsPhotometryV2KindOne() || e->IsPhotometryV2KindTwo();
        // The startup mode, the presence of sessions and the photometry version decide together: 2
        // adds sessions, 1 analyzes, and anything else shows them as recorded.
        switch (StartupSessionModeFor(list.GetStartupSessionMode(), !e->m_sessions.empty(), v2)) {
        case 2: SwitchToAddSessionsMode(); break;
        case 1: SwitchToAnalyzeMode(); break;
        default: SwitchToViewAsRecordedMode(); break;
        }
    }
    RefreshTrackerPaneLocks();
    LayoutOpenGroupTrackView();
    RepaintTrackViews(true);
    RebuildReportView();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
            w->UpdateCalibrationItems();
    if (guard)
        list.SetRefreshingPanes(wasRefreshing);
}

// Sets each open tracker pane by the first rule that fits. No experiment, or a source held by a
// recording, locks everything; recorded sessions lock part of it; otherwise the pane is free.
// Example: with recorded sessions, the Files configuration locks only the object selection in
// session mode 2, but uses the recorded-sessions lock in mode 1.
void CMainFrame::RefreshTrackerPaneLocks()
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const VideoConfigState& config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, i);
        if (!IsPaneWndOpen(w))
            continue;
        // A recording that holds the source keeps its rows read-only.
        if (!e || IsSourceHeldByRecording(i))
            w->LockItems();
        else if (e->HasRecordedSessions()) {
            if (config.IsCameras() || list.GetSessionMode() == 2)
                w->LockObjectSelection();
            else
                w->LockForRecordedSessions();
        } else {
            w->UnlockItems();
        }
    }
}

// ---- analysis elements and events ------------------------------------------------------------------

void CMainFrame::UpdateAnalysisElements()
{
    QVX_ExperimentList& list = MainExperimentList();
    const CVantorEdition& ed = ExperEdition();
    // Without a video block or a controller the mode counts as 0, which leads to the branch that
    // clears the list.
    CTrackModeController* run = m_video ? m_video->trackMode.get() : nullptr;
    const int mode = run ? run->GetMode() : 0;
    QVX_AnalElemList& elements = GlobalAnalElemList();
    if ((!TheVideoConfig().IsFiles() || list.GetSessionMode() != 0) &&
        (ed.HasEditionFlagB() || ed.HasBehaviorFeatures()) && mode != 0) {
        // The list is built only when it is empty, from the arena and sequences of source 0.
        // Elements already there are kept, so a changed arena shows up only after the list has
        // been cleared.
        if (elements.GetCount() == 0)
            if (QVX_SourceProcessor* p = GetSourceProcessor(0)) {
                QVX_ProcessorLock lock(*p);
                elements.Rebuild(p->GetArena(), p->GetSequenceCount());
            }
    } else {
        elements.Clear();
    }
    // The grid is refreshed in both cases, since the list may have been filled or cleared. The
    // chart selection is dropped first because it may belong to elements that are gone.
    if (IsAnalParamPaneOpen()) {
        AnalParamWndPtr->ClearChartSelection();
        AnalParamWndPtr->RefreshGrid();
    }
}

// Adds only the events a source lacks and deletes none, unlike AddAnalysisEventsToSources.
// Example: with elements for zones 0 and 1 and sequence 0, a source that already has an event for
// zone 0 gets two more.
void CMainFrame::CompleteAnalysisEventsOfSources()
{
    const QVX_AnalElemList& elements = GlobalAnalElemList();
    for (std::size_t k = 0; k < elements.GetCount(); ++k) {
        const QVX_AnalElemBasic* el = elements.GetElement(k);
        // Only zones and sequences become analysis events; empty entries and other kinds are
        // skipped.
        if (!el || (el->GetKind() != QVX_AnalElemBasic::kZone && el->GetKind() != QVX_AnalElemBasic::kSequence))
            continue;
        const bool zone = el->GetKind() == QVX_AnalElemBasic::kZone;
        ForEachProcessor([&](int, QVX_SourceProcessor& p) {
            const int found = zone ? p.FindZoneAnalysisEvent(el->m_index) : p.FindSequenceAnalysisEvent(el->m_index);
            if (found >= 0 || !p.AddAnalysisEvent())
                return;
            // The new event is the last one: if the count goes from 3 to 4, its index is 3. The
            // lock held by ForEachProcessor covers the adding and the setters that follow.
            const int i = p.GetAnalysisEventCount() - 1;
            p.SetAnalysisEventTarget(i, zone ? 0 : 1);
            // The element's index is stored here for sequences too; the target set just before, 0
            // or 1, tells which of the two it refers to.
            p.SetAnalysisEventZone(i, el->m_index);
            p.SetAnalysisEventUseAvCG(i, el->m_averagedCentre != 0);
            p.SetAnalysisEventActiveLed(i, el->m_led);
            p.SetAnalysisEventActiveMarker(i, el->m_marker);
        });
    }
}

// Builds the analysis events of every source anew from the global elements.
void CMainFrame::AddAnalysisEventsToSources()
{
    const QVX_AnalElemList& elements = GlobalAnalElemList();
    // The old events go first, so calling this again leaves no duplicates and no events of
    // elements that no longer exist.
    ForEachProcessor([](int, QVX_SourceProcessor& p) { p.DeleteAllAnalysisEvents(); });
    for (std::size_t k = 0; k < elements.GetCount(); ++k) {
        const QVX_AnalElemBasic* el = elements.GetElement(k);
        if (!el || (el->GetKind() != QVX_AnalElemBasic::kZone && el->GetKind() != QVX_AnalElemBasic::kSequence))
            continue;
        ForEachProcessor([&](int, QVX_SourceProcessor& p) {
            // If a source can't take another event, only this element is left out for it; the
            // other sources and elements go on.
            if (!p.AddAnalysisEvent())
                return;
            const int i = p.GetAnalysisEventCount() - 1;
            p.SetAnalysisEventTarget(i, el->GetKind() == QVX_AnalElemBasic::kZone ? 0 : 1);
            p.SetAnalysisEventZone(i, el->m_index);
            p.SetAnalysisEventUseAvCG(i, el->m_averagedCentre != 0);
            p.SetAnalysisEventActiveLed(i, el->m_led);
            p.SetAnalysisEventActiveMarker(i, el->m_marker);
        });
    }
}

// ---- sources as session targets -------------------------------------------------------------------

QVX_SessionSources CMainFrame::MakeSessionSources()
{
    // The targets are kept in the frame's state and used again from call to call, so a target is
    // made only for a source whose processor is new.
    MainFrameExperState& s = GetExperState();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        auto& target = s.targets[static_cast<std::size_t>(i)];
        if (!p) {
            // A source without a processor gives up its old target, and the lookup below then
            // returns null for it.
            target.reset();
            continue;
        }
        // Compared by address: a processor that has been replaced needs a new target, because the
        // old one still refers to the previous processor.
        if (!target || &target->Processor() != p) {
            target = std::make_shared<QVX_ProcessorSessionTarget>(*p);
            // Both hooks hold the plain processor pointer, so the target may be used only while
            // that processor exists.
            target->SetCalibrationHooks(
                [p](SessionScaleCalibration& c) {
                    c = p->GetScaleCalibration();
                    return true;
                },
                [p](const SessionScaleCalibration& c) { p->SetScaleCalibration(c); });
        }
    }
    QVX_SessionSources sources;
    sources.count = kMaxVideoSources;
    // The targets of this moment, by value: the caller (a worker thread too) reads only these.
    sources.target = [targets = s.targets](int view) -> QVX_SessionTarget* {
        // view must be in 0..count-1, as it isn't checked here, and the result can be null. The
        // copied pointers keep the targets alive if the frame replaces its own later, but they
        // don't keep the processors alive.
        return targets[static_cast<std::size_t>(view)].get();
    };
    return sources;
}
