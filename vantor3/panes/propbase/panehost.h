// IPaneHost: the main-frame services that the property and definition panes call. The panes'
// libraries do not depend on the main frame (the main frame links them), so the main frame
// installs its implementation (CMainFramePaneHost) when it is constructed and removes it when it
// is destroyed. Every entry is pure: a service the main frame does not provide yet answers there
// through NotYetConnected (vantor3/core/notyetconnected.h), never by a silent default here.
// Unit tests of the panes derive their fakes from tests/support/fake_panehost.h.
//
// Each helper folder that needs a service adds its pure virtual in a marked block of its own and
// its override in CMainFramePaneHost.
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
    virtual void SuspendSources() = 0;
    virtual void ResumeSources() = 0;
    // Writes one record of the current overlay's settings (the main frame checks its guards).
    virtual void UpdateOverlaySettingsRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3) = 0;
    // Writes the whole overlay settings file; false when nothing was written.
    virtual bool SaveOverlaySettings() = 0;
    // The delayed start of all sources / of one source is counting down.
    virtual bool IsStartCountdownRunning() = 0;
    virtual bool IsAnySourceCountingDown() = 0;
    // The default beep (an edit refused a character).
    virtual void MessageBeep() = 0;
    // ---- end of the frames block ----------------------------------------------------------------

    // ---- defanalysis: analysis jobs, analysis views, grouping ----------------------------------
    // Starts the computation job over the prepared session groups / the per-frame speed export
    // into `path`; ends a job (computation flag and busy flags cleared, panes restored).
    virtual void StartParameterTableExportJob() = 0;
    virtual void StartPerFrameParameterExportJob(const std::string& path) = 0;
    virtual void RefreshAfterJob() = 0;
    // Shows the chart pane (1014), the results table pane (1017), the group track view (1013);
    // lays the group track view out again.
    virtual void ShowAnalysisGraphView(bool activate) = 0;
    virtual void ShowAnalysisReportView(bool activate) = 0;
    virtual void ShowGroupTrackView() = 0;
    virtual void RelayoutGroupTrackView() = 0;
    // The set-up wizard runs; the live commands are locked (first activation in Cameras).
    virtual bool IsWizardRunning() = 0;
    virtual bool IsLiveCommandLocked() = 0;
    // The grouping-descriptor dialog, preset with `index` (-1: none); true on OK with the chosen
    // index (-1 "No Grouping") in `index`.
    virtual bool ChooseGroupingDescriptor(int& index) = 0;
    // One row operation of the event statistics view (while IsEventStatPaneOpen) on the row of
    // a combination: source slot and index with kind 3, or -1 and index with kind 1; `what` is a
    // defcomb::CombStatUpdate value (add, remove, refresh, fill, clear state, reset, targets).
    virtual void UpdateCombinationStatView(int what, int source, int index, int kind) = 0;
    // ---- end of the defanalysis block -----------------------------------------------------------

    // ---- defevents: recording input events, event statistics, combination choices ------------
    // The input event whose line starts (start true) or stops the recording; -1 none.
    virtual int GetRecordingInputEventIndex(bool start) = 0;
    virtual void SetRecordingInputEventIndex(bool start, int index) = 0;
    // The event statistics view: whether it is open, and one of its row operations on the single
    // event (source, event): `what` is a defevents::EventStatUpdate value (add row, remove row,
    // target cells, object cell, name, whole row, clear state, reset counters).
    virtual bool IsEventStatPaneOpen() = 0;
    virtual void UpdateEventStatView(int what, int source, int event) = 0;
    // The event choices of the "Global Combo" pane and of the source's combination pane, each
    // when open (after single events were added, deleted or renamed).
    virtual void RefreshCombinationEventChoices(int source) = 0;
    // ---- end of the defevents block -----------------------------------------------------------

    // ---- defscene: Scene and zone-sequence panes ----------------------------------------------
    // The arena records of every behavioural source (an arena was added), the records of the
    // last zone of every source of that kind (a zone was added).
    virtual void UpdateOverlayArenaRecords() = 0;
    virtual void UpdateOverlayLastZoneRecords(bool dynamicZone, bool behaviour) = 0;
    // Starts the session-update job of the experiment list's request (the caller set it).
    virtual void StartSessionUpdateJob() = 0;
    // The source's tracking events pane refills its zone / sequence choices (when open).
    virtual void FillTrackEventZoneChoices(int source) = 0;
    virtual void FillTrackEventSequenceChoices(int source) = 0;
    // The analysis element list gained (added) or lost an element: the analysis parameter pane
    // and the chart follow when open.
    virtual void AnalysisElementsChanged(bool added) = 0;
    // The Tracking window's item "Static Zone Color" of the source shown or hidden (when open).
    virtual void ShowTrackerStaticZoneColor(int source, bool shown) = 0;
    // The event statistics view (when open): counters of the source's events that target the
    // sequence / of one event reset; texts of the events naming the zone / sequence rewritten.
    virtual void ResetSequenceEventStats(int source, int sequence) = 0;
    virtual void ResetEventStats(int source, int event) = 0;
    virtual void UpdateZoneEventTexts(int source, int zone) = 0;
    virtual void UpdateSequenceEventTexts(int source, int sequence) = 0;
    // A dynamic zone's radius changed while sessions are analysed from files: the overlay
    // folder of the source's session is copied and the session selected in the sessions pane.
    virtual void DynamicZoneRadiusChangedWhileAnalyzing(int source) = 0;
    // The group-track view and, with `singleToo`, the single-track view repainted when open.
    virtual void RepaintTrackViews(bool singleToo) = 0;
    // The dynamic zones of the other sources were given the LED or marker that a zone of
    // `source` follows: the LEDs and markers they follow become active, and the panes of every
    // source but `source` show it.
    virtual void ZoneObjectsCopiedToOtherSources(int source) = 0;
    // ---- end of the defscene block ------------------------------------------------------------

    // ---- proptavima: the 3D Properties pane ----------------------------------------------------
    // Starts the live 3D calibration run (the pane has opened the run's calibration file) and
    // ends it again; the main frame disables and re-enables the pane's items around the run.
    virtual void Start3DCalibration() = 0;
    virtual void Stop3DCalibration() = 0;
    // The 3D Properties window registers itself with the main frame's calibration steps while it
    // has a window (null: it is going).
    virtual void Set3DPropertiesWindow(class CPropWndTavima* wnd) = 0;
    // The data root folder, where the save dialogs start; empty: the dialog's own folder.
    virtual std::string GetDataRootFolder() = 0;
    // The frame size of source i; false when unknown.
    virtual bool GetSourceFrameSize(int source, int& width, int& height) = 0;
    // Every source of the Files configuration has its video file open.
    virtual bool AreAllFileSourcesOpen() = 0;
    // Puts every open file source back on its current frame and shows it.
    virtual void SeekFileSources() = 0;
    // Repeats a coded log line in the capture log file.
    virtual void PrintCaptureLog(const char* code, const char* text) = 0;
    // ---- end of the proptavima block -----------------------------------------------------------

    // ---- propsource: the Source pane's video files, calibration and refreshes -------------------
    // Closes the video file of a view (the main frame's close command for that view).
    virtual void CloseFileForView(int view) = 0;
    // Stops the recording from files (every active source records).
    virtual void StopFileRecording() = 0;
    // Clears the 3D reconstruction's frame data, redraws the 3D view and refreshes the 3D
    // Properties pane, where they exist.
    virtual void Reset3DFrameData() = 0;
    // Stops the file-playback media timer before a file is opened.
    virtual void StopFilePlaybackTimer() = 0;
    // A view's file was opened and kept: the video edit view is told and playback rewound.
    virtual void RewindFilePlayback(int view) = 0;
    // The main frame applies the opened file of a view and restarts the playback timer
    // (experimentEditions: the photometry and experiment-workflow editions' variant).
    virtual void OnVideoFileOpened(int view, bool experimentEditions) = 0;
    // Lock-step playback restarts from a consistent state: play time recomputed and every
    // view's frame events reset and marked done (the play-reference view, the last view with an
    // open file, is read from the open files where it is needed).
    virtual void PrepareLockStepPlayback() = 0;
    // A view whose file was refused: its tile is cleared in every layer and the views presented.
    virtual void ClearViewTile(int view) = 0;
    // The current experiment's frame size and rate for a view when the main frame keeps them
    // apart from the processor; false leaves the values the processor held (its reference frame
    // size and recording rate) in place.
    virtual bool GetExperimentFrameFormat(int view, int& width, int& height, int& fps) = 0;
    // The size of the background image a view's whole-body tracker compares files with (whole
    // body mode, background image in use, tracker set up); false when it compares none.
    virtual bool GetTrackerBackgroundSize(int view, int& width, int& height) = 0;
    // Starts the session-update job of a kind (9: calibration used, 10: calibration units).
    virtual void StartSessionUpdateJob(int kind) = 0;
    // Writes the calibration file of the session that a view plays.
    virtual void SaveSessionCalibration(int view) = 0;
    // After a view's calibration changed: its Scene pane's zone rows, its tracking-events
    // pane's speed rows and the event statistics rows of its events, where those are open.
    virtual void RefreshSceneZoneItems(int view) = 0;
    virtual void UpdateTrackEventsSpeedUnits(int view) = 0;
    virtual void RefreshEventStatistics(int view) = 0;
    // ---- end of the propsource block -----------------------------------------------------------

    // ---- proptracker: the Tracking pane --------------------------------------------------------
    // The tracking-events pane of the source, when open, rebuilds its LED (leds) or marker
    // connection choices.
    virtual void RefreshTrackEventConnectionChoices(int source, bool leds) = 0;
    // The events pane and the zones pane of the source, when open, refresh the tracked objects
    // their events and dynamic zones can follow.
    virtual void RefreshTrackedObjectChoices(int source) = 0;
    // The group-track view, when open, is repainted.
    virtual void RepaintGroupTrackView() = 0;
    // The 3D reconstruction, when it exists: an object's colour, track colour or enabled flag
    // in one view; the 3D view rebuilds its scene when open.
    virtual void Set3DObjectColor(int object, uint8_t r, uint8_t g, uint8_t b) = 0;
    virtual void Set3DObjectTrackColor(int object, uint8_t r, uint8_t g, uint8_t b) = 0;
    virtual void Set3DObjectEnabled(int view, int object, bool enabled) = 0;
    // The analysis-parameter pane, when open, refreshes its LED choices (ledsOnly) or all its
    // object choices.
    virtual void RefreshAnalParamObjectChoices(bool ledsOnly) = 0;
    // Writes the current overlay's analysis parameters.
    virtual void SaveOverlayAnalysisParams() = 0;
    // The whole-body tracker of the source takes a new background image / the image is shown
    // in its dialog.
    virtual void RequestBackgroundImage(int source) = 0;
    virtual void ShowBackgroundImage(int source) = 0;
    // Picking a colour on the video: the source's overlay layers are cleared and presented
    // before it; the colour of frame pixel (x, y) of the source's current frame (false when it
    // cannot be read).
    virtual void ClearOverlayForColorPick(int source) = 0;
    virtual bool ReadFramePixel(int source, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) = 0;
    // ---- end of the proptracker block ----------------------------------------------------------

    // ---- propglobal: the Global Config and Visualizations panes --------------------------------
    // Live recording has started (changes of the Global Config pane are ignored then).
    virtual bool IsLiveRecordingStarted() = 0;
    // The recording folder (ends with a separator); setting it passes it to the recorders.
    virtual std::string GetRecordingFolder() = 0;
    virtual void SetRecordingFolder(const std::string& folder) = 0;
    virtual void CloseAllVideoFiles() = 0;
    virtual void RestoreFactorySettings() = 0;
    // The experiment list was reloaded: the experiment views and the experiments pane refill.
    virtual void RefreshExperimentViews() = 0;
    virtual void ResetAllEvents() = 0;
    // The MPEG quality changed: the overlay's record of it is rewritten.
    virtual void OnMpegQualityChanged() = 0;
    // Every source's frame size changed (source -1) to width x height; the open video views
    // reset their zoom and layout.
    virtual void OnFrameResolutionChanged(int source, int width, int height) = 0;
    // The display window's layer coefficients; nothing without a display window.
    virtual void SetDisplayArenaCoeff(float value) = 0;
    virtual void SetDisplayTrackCoeff(float value) = 0;
    virtual void SetDisplayContourCoeff(float value) = 0;
    // Presents every view again at once (nothing without a display window).
    virtual void RenderAndPresent() = 0;
    // The video view of `view`, when its pane is open, applies the arena transparency to its
    // source and redraws; false when the view is not open.
    virtual bool ApplyVideoViewArenaTransparency(int view, float value) = 0;
    // The external data sender (null in editions without one).
    virtual class CExtSender* GetExtSender() = 0;
    // The main frame's equipment name.
    virtual std::string GetEquipmentName() = 0;
    // The highest frame rate the connected cameras allow.
    virtual int GetMaxCameraFrameRate() = 0;
    // The number of cameras the camera list holds.
    virtual int GetCameraCount() = 0;
    // Camera control of a source slot (nothing without a camera).
    virtual void StopCamera(int source) = 0;
    virtual void StartCamera(int source) = 0;
    virtual void RecreateCamera(int source) = 0;
    // The slot's camera is a "Firefly MV FMVU-03MTC" or "Firefly MV FMVU-03MTM".
    virtual bool IsFireflyMV03Source(int source) = 0;
    // The Source pane of the slot brings its shutter range up to date (when it is open).
    virtual void UpdateSourcePaneShutterRange(int source) = 0;
    // ---- end of the propglobal block -----------------------------------------------------------

    // ---- videoedit: the video edit pane's playback controls ------------------------------------
    // The playback state (0 playing, 1 stopped, 2 paused, 3 recording from files) and the frame
    // every file source shows.
    virtual int GetFilePlaybackState() = 0;
    virtual int GetCurrentFileFrame() = 0;
    // Every open file was played to its end.
    virtual bool AreAllOpenFilesAtEnd() = 0;
    // The main frame's playback and pause commands.
    virtual void RunFilePlayCommand() = 0;
    virtual void RunFilePauseCommand() = 0;
    // Every open file source to frame f: without processing it / processed again now.
    virtual void SeekFilesTo(int frame) = 0;
    virtual void SeekAndProcessFilesTo(int frame) = 0;
    // Starts the playback timer with the current pacing period.
    virtual void RestartFilePlaybackTimer() = 0;
    // Play again from the first frame at the end of the files.
    virtual void SetFileRepeat(bool on) = 0;
    // ---- end of the videoedit block -------------------------------------------------------------

    // ---- faults: the analysis job's hand-over --------------------------------------------------
    // Returns once the previous analysis worker has ended: after a Stop it still reads the
    // groups until it reaches its next session. At once when none runs.
    virtual void WaitForAnalysisWorker() = 0;
    // ---- end of the faults block ----------------------------------------------------------------
};

// The host the panes use (null: none). Not owned.
void SetPaneHost(IPaneHost* host);
// The installed host. Calling it while none is installed is a programming error: the pane
// outlived the main frame or a test forgot its fake; it is logged and the process ends.
IPaneHost& PaneHost();
// The installed host, null while none is installed.
IPaneHost* InstalledPaneHost();
