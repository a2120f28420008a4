// FakePaneHost: a pane host for unit tests that answers every entry of IPaneHost neutrally
// (operations do nothing; queries answer false, zero, null or empty; playback stopped; the
// equipment name "Norvek VAQ"). A test's fake derives from it and overrides only the entries it
// checks. Including this header also installs one shared FakePaneHost as the pane host of the
// test program, so panes made by a test without a fake of its own still find a host;
// ScopedPaneHost installs a test's fake and puts the shared one back afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "vantor3/panes/propbase/panehost.h"

class FakePaneHost : public IPaneHost {
public:
    // ---- frames: sources, overlay records, count-downs, beep ----------------------------------
    void SuspendSources() override {}
    void ResumeSources() override {}
    void UpdateOverlaySettingsRecord(uint16_t /*type*/, int32_t /*key1*/, int32_t /*key2*/,
                                             int32_t /*key3*/) override {}
    bool SaveOverlaySettings() override { return false; }
    bool IsStartCountdownRunning() override { return false; }
    bool IsAnySourceCountingDown() override { return false; }
    void MessageBeep() override {}
    // ---- end of the frames block ----------------------------------------------------------------

    // ---- defanalysis: analysis jobs, analysis views, grouping ----------------------------------
    void StartParameterTableExportJob() override {}
    void StartPerFrameParameterExportJob(const std::string& /*path*/) override {}
    void RefreshAfterJob() override {}
    void ShowAnalysisGraphView(bool /*activate*/) override {}
    void ShowAnalysisReportView(bool /*activate*/) override {}
    void ShowGroupTrackView() override {}
    void RelayoutGroupTrackView() override {}
    bool IsWizardRunning() override { return false; }
    bool IsLiveCommandLocked() override { return false; }
    bool ChooseGroupingDescriptor(int& /*index*/) override { return false; }
    void UpdateCombinationStatView(int /*what*/, int /*source*/, int /*index*/, int /*kind*/) override {}
    // ---- end of the defanalysis block -----------------------------------------------------------

    // ---- defevents: recording input events, event statistics, combination choices ------------
    int GetRecordingInputEventIndex(bool /*start*/) override { return -1; }
    void SetRecordingInputEventIndex(bool /*start*/, int /*index*/) override {}
    bool IsEventStatPaneOpen() override { return false; }
    void UpdateEventStatView(int /*what*/, int /*source*/, int /*event*/) override {}
    void RefreshCombinationEventChoices(int /*source*/) override {}
    // ---- end of the defevents block -----------------------------------------------------------

    // ---- defscene: Scene and zone-sequence panes ----------------------------------------------
    void UpdateOverlayArenaRecords() override {}
    void UpdateOverlayLastZoneRecords(bool /*dynamicZone*/, bool /*behaviour*/) override {}
    void StartSessionUpdateJob() override {}
    void FillTrackEventZoneChoices(int /*source*/) override {}
    void FillTrackEventSequenceChoices(int /*source*/) override {}
    void AnalysisElementsChanged(bool /*added*/) override {}
    void ShowTrackerStaticZoneColor(int /*source*/, bool /*shown*/) override {}
    void ResetSequenceEventStats(int /*source*/, int /*sequence*/) override {}
    void ResetEventStats(int /*source*/, int /*event*/) override {}
    void UpdateZoneEventTexts(int /*source*/, int /*zone*/) override {}
    void UpdateSequenceEventTexts(int /*source*/, int /*sequence*/) override {}
    void DynamicZoneRadiusChangedWhileAnalyzing(int /*source*/) override {}
    void RepaintTrackViews(bool /*singleToo*/) override {}
    // ---- end of the defscene block ------------------------------------------------------------

    // ---- proptavima: the 3D Properties pane ----------------------------------------------------
    void Start3DCalibration() override {}
    void Stop3DCalibration() override {}
    void Set3DPropertiesWindow(class CPropWndTavima* /*wnd*/) override {}
    std::string GetDataRootFolder() override { return {}; }
    bool GetSourceFrameSize(int /*source*/, int& /*width*/, int& /*height*/) override { return false; }
    bool AreAllFileSourcesOpen() override { return false; }
    void SeekFileSources() override {}
    void PrintCaptureLog(const char* /*code*/, const char* /*text*/) override {}
    // ---- end of the proptavima block -----------------------------------------------------------

    // ---- propsource: the Source pane's video files, calibration and refreshes -------------------
    void CloseFileForView(int /*view*/) override {}
    void StopFileRecording() override {}
    void Reset3DFrameData() override {}
    void StopFilePlaybackTimer() override {}
    void RewindFilePlayback(int /*view*/) override {}
    void OnVideoFileOpened(int /*view*/, bool /*experimentEditions*/) override {}
    void PrepareLockStepPlayback() override {}
    void ClearViewTile(int /*view*/) override {}
    bool GetExperimentFrameFormat(int /*view*/, int& /*width*/, int& /*height*/, int& /*fps*/) override { return false; }
    bool GetTrackerBackgroundSize(int /*view*/, int& /*width*/, int& /*height*/) override { return false; }
    void StartSessionUpdateJob(int /*kind*/) override {}
    void SaveSessionCalibration(int /*view*/) override {}
    void RefreshSceneZoneItems(int /*view*/) override {}
    void UpdateTrackEventsSpeedUnits(int /*view*/) override {}
    void RefreshEventStatistics(int /*view*/) override {}
    // ---- end of the propsource block -----------------------------------------------------------

    // ---- proptracker: the Tracking pane --------------------------------------------------------
    void RefreshTrackEventConnectionChoices(int /*source*/, bool /*leds*/) override {}
    void RefreshTrackedObjectChoices(int /*source*/) override {}
    void RepaintGroupTrackView() override {}
    void Set3DObjectColor(int /*object*/, uint8_t /*r*/, uint8_t /*g*/, uint8_t /*b*/) override {}
    void Set3DObjectTrackColor(int /*object*/, uint8_t /*r*/, uint8_t /*g*/, uint8_t /*b*/) override {}
    void Set3DObjectEnabled(int /*view*/, int /*object*/, bool /*enabled*/) override {}
    void RefreshAnalParamObjectChoices(bool /*ledsOnly*/) override {}
    void SaveOverlayAnalysisParams() override {}
    void RequestBackgroundImage(int /*source*/) override {}
    void ShowBackgroundImage(int /*source*/) override {}
    void ClearOverlayForColorPick(int /*source*/) override {}
    bool ReadFramePixel(int /*source*/, int /*x*/, int /*y*/, uint8_t& /*r*/, uint8_t& /*g*/, uint8_t& /*b*/) override
    {
        return false;
    }
    // ---- end of the proptracker block ----------------------------------------------------------

    // ---- propglobal: the Global Config and Visualizations panes --------------------------------
    bool IsLiveRecordingStarted() override { return false; }
    std::string GetRecordingFolder() override { return {}; }
    void SetRecordingFolder(const std::string& /*folder*/) override {}
    void CloseAllVideoFiles() override {}
    void RestoreFactorySettings() override {}
    void RefreshExperimentViews() override {}
    void ResetAllEvents() override {}
    void OnMpegQualityChanged() override {}
    void OnFrameResolutionChanged(int /*source*/, int /*width*/, int /*height*/) override {}
    void SetDisplayArenaCoeff(float /*value*/) override {}
    void SetDisplayTrackCoeff(float /*value*/) override {}
    void SetDisplayContourCoeff(float /*value*/) override {}
    void RenderAndPresent() override {}
    bool ApplyVideoViewArenaTransparency(int /*view*/, float /*value*/) override { return false; }
    class CExtSender* GetExtSender() override { return nullptr; }
    std::string GetEquipmentName() override { return "Norvek VAQ"; }
    int GetMaxCameraFrameRate() override { return 60; }
    int GetCameraCount() override { return 0; }
    void StopCamera(int /*source*/) override {}
    void StartCamera(int /*source*/) override {}
    void RecreateCamera(int /*source*/) override {}
    bool IsFireflyMV03Source(int /*source*/) override { return false; }
    void UpdateSourcePaneShutterRange(int /*source*/) override {}
    // ---- end of the propglobal block -----------------------------------------------------------

    // ---- videoedit: the video edit pane's playback controls ------------------------------------
    int GetFilePlaybackState() override { return 1; }
    int GetCurrentFileFrame() override { return 0; }
    bool AreAllOpenFilesAtEnd() override { return false; }
    void RunFilePlayCommand() override {}
    void RunFilePauseCommand() override {}
    void SeekFilesTo(int /*frame*/) override {}
    void SeekAndProcessFilesTo(int /*frame*/) override {}
    void RestartFilePlaybackTimer() override {}
    void SetFileRepeat(bool /*on*/) override {}
    // ---- end of the videoedit block -------------------------------------------------------------
    // ---- faults: the analysis job's hand-over --------------------------------------------------
    void WaitForAnalysisWorker() override {}
    // ---- end of the faults block ----------------------------------------------------------------
};

// The shared neutral host of the test program.
inline FakePaneHost& DefaultFakePaneHost()
{
    static FakePaneHost host;
    return host;
}

// Installs `host` (null: the shared neutral one) while it lives; the shared one afterwards.
class ScopedPaneHost {
public:
    explicit ScopedPaneHost(IPaneHost* host) { SetPaneHost(host ? host : &DefaultFakePaneHost()); }
    ~ScopedPaneHost() { SetPaneHost(&DefaultFakePaneHost()); }
    ScopedPaneHost(const ScopedPaneHost&) = delete;
    ScopedPaneHost& operator=(const ScopedPaneHost&) = delete;
};

// Puts the shared neutral host in place before the tests run.
inline const bool kDefaultFakePaneHostInstalled = [] {
    SetPaneHost(&DefaultFakePaneHost());
    return true;
}();
