// IPaneHost: the main-frame services that the property and definition panes call. The panes'
// libraries do not depend on the main frame (the main frame links them), so the main frame
// installs its implementation (CMainFramePaneHost) when it is constructed and removes it when it
// is destroyed. Without one, the built-in host answers: every operation does nothing, queries
// answer false, zero or null, as stated per block.
//
// Each helper folder that needs a service adds its virtual in a marked block of its own, with a
// safe built-in default, and its override in CMainFramePaneHost.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>  // proptavima block

#include "platform/win/windef.h"

class IPaneHost {
public:
    virtual ~IPaneHost() = default;

    // ---- frames: sources, overlay records, count-downs, beep ----------------------------------
    // Suspends / resumes the live sources around a rebuild that must not see frames.
    virtual void SuspendSources() {}
    virtual void ResumeSources() {}
    // Writes one record of the current overlay's settings (the main frame checks its guards).
    virtual void UpdateOverlaySettingsRecord(uint16_t /*type*/, int32_t /*key1*/, int32_t /*key2*/,
                                             int32_t /*key3*/)
    {
    }
    // Writes the whole overlay settings file; false when nothing was written.
    virtual bool SaveOverlaySettings() { return false; }
    // The delayed start of all sources / of one source is counting down.
    virtual bool IsStartCountdownRunning() { return false; }
    virtual bool IsAnySourceCountingDown() { return false; }
    // The default beep (an edit refused a character). The built-in host asks the windowing
    // system for its beep.
    virtual void MessageBeep();
    // ---- end of the frames block ----------------------------------------------------------------

    // ---- defanalysis: analysis jobs, analysis views, grouping ----------------------------------
    // Starts the computation job over the prepared session groups / the per-frame speed export
    // into `path`; ends a job (computation flag and busy flags cleared, panes restored).
    virtual void StartParameterTableExportJob() {}
    virtual void StartPerFrameParameterExportJob(const std::string& /*path*/) {}
    virtual void RefreshAfterJob() {}
    // Shows the chart pane (1014), the results table pane (1017), the group track view (1013);
    // lays the group track view out again.
    virtual void ShowAnalysisGraphView(bool /*activate*/) {}
    virtual void ShowAnalysisReportView(bool /*activate*/) {}
    virtual void ShowGroupTrackView() {}
    virtual void RelayoutGroupTrackView() {}
    // The set-up wizard runs; the live commands are locked (first activation in Cameras).
    virtual bool IsWizardRunning() { return false; }
    virtual bool IsLiveCommandLocked() { return false; }
    // The grouping-descriptor dialog, preset with `index` (-1: none); true on OK with the chosen
    // index (-1 "No Grouping") in `index`. The built-in host answers Cancel.
    virtual bool ChooseGroupingDescriptor(int& /*index*/) { return false; }
    // One row operation of the event statistics view (while IsEventStatPaneOpen) on the row of
    // a combination: source slot and index with kind 3, or -1 and index with kind 1; `what` is a
    // defcomb::CombStatUpdate value (add, remove, refresh, fill, clear state, reset, targets).
    virtual void UpdateCombinationStatView(int /*what*/, int /*source*/, int /*index*/, int /*kind*/) {}
    // ---- end of the defanalysis block -----------------------------------------------------------

    // ---- defevents: recording input events, event statistics, combination choices ------------
    // The input event whose line starts (start true) or stops the recording; -1 none.
    virtual int GetRecordingInputEventIndex(bool /*start*/) { return -1; }
    virtual void SetRecordingInputEventIndex(bool /*start*/, int /*index*/) {}
    // The event statistics view: whether it is open, and one of its row operations on the single
    // event (source, event): `what` is a defevents::EventStatUpdate value (add row, remove row,
    // target cells, object cell, name, whole row, clear state, reset counters).
    virtual bool IsEventStatPaneOpen() { return false; }
    virtual void UpdateEventStatView(int /*what*/, int /*source*/, int /*event*/) {}
    // The event choices of the "Global Combo" pane and of the source's combination pane, each
    // when open (after single events were added, deleted or renamed).
    virtual void RefreshCombinationEventChoices(int /*source*/) {}
    // ---- end of the defevents block -----------------------------------------------------------

    // ---- defscene: Scene and zone-sequence panes ----------------------------------------------
    // The arena records of every behavioural source (an arena was added), the records of the
    // last zone of every source of that kind (a zone was added).
    virtual void UpdateOverlayArenaRecords() {}
    virtual void UpdateOverlayLastZoneRecords(bool /*dynamicZone*/, bool /*behaviour*/) {}
    // Starts the session-update job of the experiment list's request (the caller set it).
    virtual void StartSessionUpdateJob() {}
    // The source's tracking events pane refills its zone / sequence choices (when open).
    virtual void FillTrackEventZoneChoices(int /*source*/) {}
    virtual void FillTrackEventSequenceChoices(int /*source*/) {}
    // The analysis element list gained (added) or lost an element: the analysis parameter pane
    // and the chart follow when open.
    virtual void AnalysisElementsChanged(bool /*added*/) {}
    // The Tracking window's item "Static Zone Color" of the source shown or hidden (when open).
    virtual void ShowTrackerStaticZoneColor(int /*source*/, bool /*shown*/) {}
    // The event statistics view (when open): counters of the source's events that target the
    // sequence / of one event reset; texts of the events naming the zone / sequence rewritten.
    virtual void ResetSequenceEventStats(int /*source*/, int /*sequence*/) {}
    virtual void ResetEventStats(int /*source*/, int /*event*/) {}
    virtual void UpdateZoneEventTexts(int /*source*/, int /*zone*/) {}
    virtual void UpdateSequenceEventTexts(int /*source*/, int /*sequence*/) {}
    // A dynamic zone's radius changed while sessions are analysed from files: the overlay
    // folder of the source's session is copied and the session selected in the sessions pane.
    virtual void DynamicZoneRadiusChangedWhileAnalyzing(int /*source*/) {}
    // ---- end of the defscene block ------------------------------------------------------------

    // ---- proptavima: the 3D Properties pane ----------------------------------------------------
    // Starts the live 3D calibration run (the pane has opened the run's calibration file) and
    // ends it again; the main frame disables and re-enables the pane's items around the run.
    virtual void Start3DCalibration() {}
    virtual void Stop3DCalibration() {}
    // The 3D Properties window registers itself with the main frame's calibration steps while it
    // has a window (null: it is going). The built-in host keeps nothing.
    virtual void Set3DPropertiesWindow(class CPropWndTavima* /*wnd*/) {}
    // The data root folder, where the save dialogs start; empty: the dialog's own folder.
    virtual std::string GetDataRootFolder() { return {}; }
    // The frame size of source i; false when unknown.
    virtual bool GetSourceFrameSize(int /*source*/, int& /*width*/, int& /*height*/) { return false; }
    // Every source of the Files configuration has its video file open.
    virtual bool AreAllFileSourcesOpen() { return false; }
    // Puts every open file source back on its current frame and shows it.
    virtual void SeekFileSources() {}
    // Repeats a coded log line in the capture log file.
    virtual void PrintCaptureLog(const char* /*code*/, const char* /*text*/) {}
    // ---- end of the proptavima block -----------------------------------------------------------

    // ---- propsource: the Source pane's video files, calibration and refreshes -------------------
    // Closes the video file of a view (the main frame's close command for that view).
    virtual void CloseFileForView(int /*view*/) {}
    // Stops the recording from files (every active source records).
    virtual void StopFileRecording() {}
    // Clears the 3D reconstruction's frame data, redraws the 3D view and refreshes the 3D
    // Properties pane, where they exist.
    virtual void Reset3DFrameData() {}
    // Stops the file-playback media timer before a file is opened.
    virtual void StopFilePlaybackTimer() {}
    // A view's file was opened and kept: the video edit view is told and playback rewound.
    virtual void RewindFilePlayback(int /*view*/) {}
    // The main frame applies the opened file of a view and restarts the playback timer
    // (experimentEditions: the photometry and experiment-workflow editions' variant).
    virtual void OnVideoFileOpened(int /*view*/, bool /*experimentEditions*/) {}
    // Lock-step playback restarts from a consistent state: play time recomputed, the
    // play-reference view set to the last view with an open file, every view's frame events
    // reset and marked done.
    virtual void PrepareLockStepPlayback() {}
    // A view whose file was refused: its tile is cleared in every layer and the views presented.
    virtual void ClearViewTile(int /*view*/) {}
    // The current experiment's frame size and rate for a view when the main frame keeps them
    // apart from the processor; false leaves the values the processor held (its reference frame
    // size and recording rate) in place.
    virtual bool GetExperimentFrameFormat(int /*view*/, int& /*width*/, int& /*height*/, int& /*fps*/) { return false; }
    // The size of the background image a view's whole-body tracker compares files with (whole
    // body mode, background image in use, tracker set up); false when it compares none.
    virtual bool GetTrackerBackgroundSize(int /*view*/, int& /*width*/, int& /*height*/) { return false; }
    // Starts the session-update job of a kind (9: calibration used, 10: calibration units).
    virtual void StartSessionUpdateJob(int /*kind*/) {}
    // Writes the calibration file of the session that a view plays.
    virtual void SaveSessionCalibration(int /*view*/) {}
    // After a view's calibration changed: its Scene pane's zone rows, its tracking-events
    // pane's speed rows and the event statistics rows of its events, where those are open.
    virtual void RefreshSceneZoneItems(int /*view*/) {}
    virtual void UpdateTrackEventsSpeedUnits(int /*view*/) {}
    virtual void RefreshEventStatistics(int /*view*/) {}
    // ---- end of the propsource block -----------------------------------------------------------

    // ---- proptracker: the Tracking pane --------------------------------------------------------
    // The tracking-events pane of the source, when open, rebuilds its LED (leds) or marker
    // connection choices.
    virtual void RefreshTrackEventConnectionChoices(int /*source*/, bool /*leds*/) {}
    // The events pane and the zones pane of the source, when open, refresh the tracked objects
    // their events and dynamic zones can follow.
    virtual void RefreshTrackedObjectChoices(int /*source*/) {}
    // The group-track view, when open, is repainted.
    virtual void RepaintGroupTrackView() {}
    // The 3D reconstruction, when it exists: an object's colour, track colour or enabled flag
    // in one view; the 3D view rebuilds its scene when open.
    virtual void Set3DObjectColor(int /*object*/, uint8_t /*r*/, uint8_t /*g*/, uint8_t /*b*/) {}
    virtual void Set3DObjectTrackColor(int /*object*/, uint8_t /*r*/, uint8_t /*g*/, uint8_t /*b*/) {}
    virtual void Set3DObjectEnabled(int /*view*/, int /*object*/, bool /*enabled*/) {}
    // The analysis-parameter pane, when open, refreshes its LED choices (ledsOnly) or all its
    // object choices.
    virtual void RefreshAnalParamObjectChoices(bool /*ledsOnly*/) {}
    // Writes the current overlay's analysis parameters.
    virtual void SaveOverlayAnalysisParams() {}
    // The whole-body tracker of the source takes a new background image / the image is shown
    // in its dialog. The built-in host does nothing.
    virtual void RequestBackgroundImage(int /*source*/) {}
    virtual void ShowBackgroundImage(int /*source*/) {}
    // Picking a colour on the video: the source's overlay layers are cleared and presented
    // before it; the colour of frame pixel (x, y) of the source's current frame (false when it
    // cannot be read; the built-in host reads none).
    virtual void ClearOverlayForColorPick(int /*source*/) {}
    virtual bool ReadFramePixel(int /*source*/, int /*x*/, int /*y*/, uint8_t& /*r*/, uint8_t& /*g*/, uint8_t& /*b*/)
    {
        return false;
    }
    // ---- end of the proptracker block ----------------------------------------------------------

    // ---- propglobal: the Global Config and Visualizations panes --------------------------------
    // Live recording has started (changes of the Global Config pane are ignored then).
    virtual bool IsLiveRecordingStarted() { return false; }
    // The recording folder (ends with a separator); setting it passes it to the recorders.
    virtual std::string GetRecordingFolder() { return {}; }
    virtual void SetRecordingFolder(const std::string& /*folder*/) {}
    virtual void CloseAllVideoFiles() {}
    virtual void RestoreFactorySettings() {}
    // The experiment list was reloaded: the experiment views and the experiments pane refill.
    virtual void RefreshExperimentViews() {}
    virtual void ResetAllEvents() {}
    // The MPEG quality changed: the overlay's record of it is rewritten.
    virtual void OnMpegQualityChanged() {}
    // Every source's frame size changed (source -1) to width x height; the open video views
    // reset their zoom and layout.
    virtual void OnFrameResolutionChanged(int /*source*/, int /*width*/, int /*height*/) {}
    // The display window's layer coefficients; nothing without a display window.
    virtual void SetDisplayArenaCoeff(float /*value*/) {}
    virtual void SetDisplayTrackCoeff(float /*value*/) {}
    virtual void SetDisplayContourCoeff(float /*value*/) {}
    // Presents every view again at once (nothing without a display window).
    virtual void RenderAndPresent() {}
    // The video view of `view`, when its pane is open, applies the arena transparency to its
    // source and redraws; false when the view is not open.
    virtual bool ApplyVideoViewArenaTransparency(int /*view*/, float /*value*/) { return false; }
    // The external data sender (null in editions without one).
    virtual class CExtSender* GetExtSender() { return nullptr; }
    // The main frame's equipment name; the built-in host reads the registry value "Equipment"
    // of section "Config" (default "Norvek VAQ").
    virtual std::string GetEquipmentName();
    // The highest frame rate the connected cameras allow.
    virtual int GetMaxCameraFrameRate() { return 60; }
    // The number of cameras the camera list holds.
    virtual int GetCameraCount() { return 0; }
    // Camera control of a source slot (nothing without a camera).
    virtual void StopCamera(int /*source*/) {}
    virtual void StartCamera(int /*source*/) {}
    virtual void RecreateCamera(int /*source*/) {}
    // The slot's camera is a "Firefly MV FMVU-03MTC" or "Firefly MV FMVU-03MTM".
    virtual bool IsFireflyMV03Source(int /*source*/) { return false; }
    // The Source pane of the slot brings its shutter range up to date (when it is open).
    virtual void UpdateSourcePaneShutterRange(int /*source*/) {}
    // ---- end of the propglobal block -----------------------------------------------------------

    // ---- videoedit: the video edit pane's playback controls ------------------------------------
    // The playback state (0 playing, 1 stopped, 2 paused, 3 recording from files; the built-in
    // host: stopped) and the frame every file source shows.
    virtual int GetFilePlaybackState() { return 1; }
    virtual int GetCurrentFileFrame() { return 0; }
    // Every open file was played to its end.
    virtual bool AreAllOpenFilesAtEnd() { return false; }
    // The main frame's playback and pause commands.
    virtual void RunFilePlayCommand() {}
    virtual void RunFilePauseCommand() {}
    // Every open file source to frame f: without processing it / processed again now.
    virtual void SeekFilesTo(int /*frame*/) {}
    virtual void SeekAndProcessFilesTo(int /*frame*/) {}
    // Starts the playback timer with the current pacing period.
    virtual void RestartFilePlaybackTimer() {}
    // Play again from the first frame at the end of the files.
    virtual void SetFileRepeat(bool /*on*/) {}
    // ---- end of the videoedit block -------------------------------------------------------------

    // ---- faults: the analysis job's hand-over --------------------------------------------------
    // Returns once the previous analysis worker has ended: after a Stop it still reads the
    // groups until it reaches its next session. At once when none runs.
    virtual void WaitForAnalysisWorker() = 0;
    // ---- end of the faults block ----------------------------------------------------------------
};

// The host the panes use; null restores the built-in one. Not owned.
void SetPaneHost(IPaneHost* host);
IPaneHost& PaneHost();
// The installed host, null while the built-in one serves.
IPaneHost* InstalledPaneHost();
