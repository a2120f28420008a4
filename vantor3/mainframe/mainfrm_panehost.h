// CMainFramePaneHost: the main frame's implementation of the panes' host interface (IPaneHost,
// vantor3/panes/propbase/panehost.h). It forwards each service to the CMainFrame it was made
// for. The main frame installs one when it is constructed and removes it when it is destroyed
// (InstallMainFramePaneHost / UninstallMainFramePaneHost), so the panes reach the live frame
// only while it exists.
//
// Each helper folder declares its overrides in a marked block of its own below and defines
// them in a file of its own (mainfrm_panehost_<name>.cpp).
//
// UI thread only.
#pragma once

#include <memory>  // proptavima block

#include "vantor3/panes/propbase/panehost.h"

class CMainFrame;

class CMainFramePaneHost : public IPaneHost {
public:
    explicit CMainFramePaneHost(CMainFrame& frame) : m_frame(frame) {}
    CMainFrame& Frame() const { return m_frame; }

    // ---- frames: sources, overlay records, count-downs ----------------------------------------
    void SuspendSources() override;
    void ResumeSources() override;
    void UpdateOverlaySettingsRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3) override;
    bool SaveOverlaySettings() override;
    bool IsAnySourceCountingDown() override;
    bool IsStartCountdownRunning() override;
    void MessageBeep() override;
    // ---- end of the frames block ----------------------------------------------------------------

    // ---- proptavima: the 3D Properties pane (mainfrm_panehost_proptavima.cpp) -----------------
    void Start3DCalibration() override;
    void Stop3DCalibration() override;
    void Set3DPropertiesWindow(class CPropWndTavima* wnd) override;
    bool GetSourceFrameSize(int source, int& width, int& height) override;
    bool AreAllFileSourcesOpen() override;
    void PrintCaptureLog(const char* code, const char* text) override;
    std::string GetDataRootFolder() override;
    void SeekFileSources() override;
    // The 3D Properties window as the frame's calibration steps see it (null while none).
    std::shared_ptr<class I3DCalibrationPane> m_tavimaPane;
    // ---- end of the proptavima block ----------------------------------------------------------

    // ---- proptracker: the Tracking pane (mainfrm_panehost_proptracker.cpp) --------------------
    void SaveOverlayAnalysisParams() override;
    void Set3DObjectColor(int object, uint8_t r, uint8_t g, uint8_t b) override;
    void Set3DObjectTrackColor(int object, uint8_t r, uint8_t g, uint8_t b) override;
    void Set3DObjectEnabled(int view, int object, bool enabled) override;
    void RefreshTrackEventConnectionChoices(int source, bool leds) override;
    void RefreshTrackedObjectChoices(int source) override;
    void RepaintGroupTrackView() override;
    void ClearOverlayForColorPick(int source) override;
    // ---- end of the proptracker block ----------------------------------------------------------

    // ---- tracking set-up tools: colour pick and background image (mainfrm_panehost_setup.cpp) --
    bool ReadFramePixel(int source, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) override;
    void RequestBackgroundImage(int source) override;
    void ShowBackgroundImage(int source) override;
    // ---- end of the tracking set-up tools block -------------------------------------------------

    // ---- propsource: the Source panes (mainfrm_panehost_propsource.cpp) ----------------------
    void CloseFileForView(int view) override;
    void StopFileRecording() override;
    void StopFilePlaybackTimer() override;
    void RewindFilePlayback(int view) override;
    void OnVideoFileOpened(int view, bool experimentEditions) override;
    void ClearViewTile(int view) override;
    void RefreshSceneZoneItems(int view) override;
    void UpdateTrackEventsSpeedUnits(int view) override;
    void Reset3DFrameData() override;
    void PrepareLockStepPlayback() override;
    bool GetExperimentFrameFormat(int view, int& width, int& height, int& fps) override;
    bool GetTrackerBackgroundSize(int view, int& width, int& height) override;
    void SaveSessionCalibration(int view) override;
    // ---- end of the propsource block -----------------------------------------------------------

    // ---- defscene: the Scene and zone-sequence panes (mainfrm_panehost_defscene.cpp) -----------
    void UpdateOverlayArenaRecords() override;
    void UpdateOverlayLastZoneRecords(bool dynamicZone, bool behaviour) override;
    void FillTrackEventZoneChoices(int source) override;
    void FillTrackEventSequenceChoices(int source) override;
    void ShowTrackerStaticZoneColor(int source, bool shown) override;
    void DynamicZoneRadiusChangedWhileAnalyzing(int source) override;
    void RepaintTrackViews(bool singleToo) override;
    void ZoneObjectsCopiedToOtherSources(int source) override;
    // ---- end of the defscene block -------------------------------------------------------------

    // ---- propglobal: the Global Config and Visualizations panes (mainfrm_panehost_propglobal.cpp)
    std::string GetRecordingFolder() override;
    void SetRecordingFolder(const std::string& folder) override;
    void CloseAllVideoFiles() override;
    void RestoreFactorySettings() override;
    void OnMpegQualityChanged() override;
    void OnFrameResolutionChanged(int source, int width, int height) override;
    void SetDisplayArenaCoeff(float value) override;
    void SetDisplayTrackCoeff(float value) override;
    void SetDisplayContourCoeff(float value) override;
    void RenderAndPresent() override;
    class CExtSender* GetExtSender() override;
    int GetCameraCount() override;
    bool IsFireflyMV03Source(int source) override;
    void StopCamera(int source) override;
    void StartCamera(int source) override;
    void UpdateSourcePaneShutterRange(int source) override;
    bool IsLiveRecordingStarted() override;
    void ResetAllEvents() override;
    bool ApplyVideoViewArenaTransparency(int view, float value) override;
    std::string GetEquipmentName() override;
    int GetMaxCameraFrameRate() override;
    void RecreateCamera(int source) override;
    // ---- end of the propglobal block ------------------------------------------------------------

    // ---- defanalysis: combination, analysis and behaviour panes (mainfrm_panehost_defanalysis.cpp)
    void RefreshCombinationEventChoices(int source) override;
    void RefreshAnalParamObjectChoices(bool ledsOnly) override;
    void AnalysisElementsChanged(bool added) override;
    // The grouping-descriptor dialog of the analysis parameter pane.
    bool ChooseGroupingDescriptor(int& index) override;
    void ShowAnalysisGraphView(bool activate) override;
    void ShowAnalysisReportView(bool activate) override;
    void ShowGroupTrackView() override;
    void RelayoutGroupTrackView() override;
    bool IsWizardRunning() override;
    bool IsLiveCommandLocked() override;
    // ---- end of the defanalysis block ---------------------------------------------------------

    // ---- videoedit: the video edit pane's playback controls ------------------------------------
    int GetFilePlaybackState() override;
    int GetCurrentFileFrame() override;
    bool AreAllOpenFilesAtEnd() override;
    void RunFilePlayCommand() override;
    void RunFilePauseCommand() override;
    void SeekFilesTo(int frame) override;
    void SeekAndProcessFilesTo(int frame) override;
    void RestartFilePlaybackTimer() override;
    void SetFileRepeat(bool on) override;
    // ---- end of the videoedit block -------------------------------------------------------------

    // ---- experui: background jobs and experiment views (mainfrm_panehost_experui.cpp) ----------
    void StartParameterTableExportJob() override;
    void StartPerFrameParameterExportJob(const std::string& path) override;
    void RefreshAfterJob() override;
    void StartSessionUpdateJob() override;
    void StartSessionUpdateJob(int kind) override;
    void RefreshExperimentViews() override;
    // ---- end of the experui block ---------------------------------------------------------------

    // ---- eventstat: the event statistics view (mainfrm_panehost_eventstat.cpp) -----------------
    bool IsEventStatPaneOpen() override;
    void UpdateEventStatView(int what, int source, int event) override;
    void UpdateCombinationStatView(int what, int source, int index, int kind) override;
    void ResetSequenceEventStats(int source, int sequence) override;
    void ResetEventStats(int source, int event) override;
    void UpdateZoneEventTexts(int source, int zone) override;
    void UpdateSequenceEventTexts(int source, int sequence) override;
    void RefreshEventStatistics(int view) override;
    // The input events whose lines start and stop the recording (the Input Events pane).
    int GetRecordingInputEventIndex(bool start) override;
    void SetRecordingInputEventIndex(bool start, int index) override;
    // ---- end of the eventstat block -------------------------------------------------------------

private:
    CMainFrame& m_frame;

    // ---- faults: the analysis job's hand-over (mainfrm_panehost_experui.cpp) -------------------
    void WaitForAnalysisWorker() override;
    // ---- end of the faults block ----------------------------------------------------------------
};

// Makes the frame's host and installs it as the panes' host (the constructor of CMainFrame).
void InstallMainFramePaneHost(CMainFrame& frame);
// Removes the frame's host when it is the installed one (the destructor of CMainFrame).
void UninstallMainFramePaneHost(CMainFrame& frame);
// ---- videoshapes: the video views' shape-editing link (mainfrm_panehost_videoshapes.cpp) -----
// Installs (true) or removes the link through which the video views reach the Scene panes and
// the overlay services; with the frame's pane host. The views follow the LED test and
// positioning modes of `frame` (none: neither mode runs).
void InstallMainFrameVideoEditLink(bool install, const CMainFrame* frame = nullptr);
// ---- end of the videoshapes block -----------------------------------------------------------

// The photometry graph views' host that forwards to the Visualizations panes and reads the
// file playback of `frame` (installed with the frame's pane host, removed with null;
// mainfrm_panehost_propglobal.cpp).
void InstallVisualPaneGraphHost(CMainFrame* frame);
