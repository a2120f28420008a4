// CMainFrame: NorvPhoto's main window on the main-frame base. Its members are declared in blocks
// by concern, each naming the files that define it; README.md beside this header maps every
// concern to its files, its state and the panes and libraries it talks to. UI thread only.
#pragma once

#include <array>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "norvui/norvmainframe.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mainfrm_layoutstate.h"
#include "vantor3/mainframe/mainfrm_statusstate.h"
#include "vantor3/mainframe/mainfrm_testmodestate.h"
#include "vantor3/mainframe/mediatimer.h"
#include "vantor3/panes/videoview.h"

constexpr UINT ID_APP_EXIT = 57665;

struct MainFrameVideoState;
class CVideoSourceSet;
enum class RecordingStopCause : int;

class CMainFrame : public CNorvMainFrame, public CMediaTimerListener, public IVideoViewHost {
public:
    explicit CMainFrame(int frameResourceId);
    ~CMainFrame() override;

    const std::string& GetShrinkedLayoutFile() const { return m_layout.shrinkedLayoutFile; }
    const std::string& GetRestoredLayoutFile() const { return m_layout.restoredLayoutFile; }

    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // ---- settings files (mainfrm_settings.cpp) ---------------------------------------------
    bool LoadTextSettings(const std::string& path, bool startup);
    bool CheckTextSettingsCompatibility(const std::string& path);
    void ClearScene(int sourceCount, bool resetCalibration);
    void ClearSourceScene(int source);
    void OnSaveSettingsAs();

    // ---- binary settings store and recorded record sets (mainfrm_loadbinary.cpp) ----------
    bool LoadBinarySettings(const std::string& path, bool startup);
    void ReloadBinarySettings(const std::string& path);
    // The per-source pass of a recorded file's settings chunk for view: 0 applied, 1 the chunk
    // belongs to another view, 2 it has no view information.
    int ApplySourceSettings(int view, const class SettingsRecordSet& set);
    // The opened file's settings chunk applied to its view (false: refused, or no chunk).
    bool ApplyLoadedSettings(int view);
    // The current experiment's master overlay, under the loading-settings guard.
    void ApplyMasterOverlay(bool checkSessions);
    // ---- end of the binary settings block ----------------------------------------------------

    // ---- settings, overlay and background-image commands (mainfrm_settingscmds.cpp) --------
    // Commands 32773 and 33365 (Save), 32774 (Save As), 32775 (Load), 32776 (Factory); true
    // when the id is one of them.
    bool OnSettingsCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void OnSaveSettings();
    void OnLoadSettings();
    void OnRestoreFactorySettings();
    // Loads a settings file by its kind: a binary store (".ktst") or a text file.
    bool LoadSettingsFile(const std::string& path);
    bool SaveSettingsToFile(const std::string& path);
    bool WriteTextSettings(const std::string& path);
    bool WriteBinarySettings(const std::string& path);
    void SaveBackgroundImages(const std::string& settingsPath);
    void LoadFactoryDefaults(bool resetExperiment);
    void LoadSourceFactoryDefaults(int source);
    bool SaveOverlaySettings();
    void SaveOverlayAnalysisParams();
    void SaveOverlayIncludedSessions();
    void UpdateOverlaySettingsRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3);
    void OnArenaAdded();
    void OnArenaShapeAdded();
    void OnZoneShapeChanged(int zone, int shape, bool behaviour);
    void OnZoneAdded(bool dynamicZone, bool behaviour);
    void OnMpegQualityChanged();
    // WM_USER+0x13: lParam is the source index + 1 (QVX_SourceProcessor::BackgroundNoticeParam).
    LRESULT OnBackgroundImageReady(WPARAM wParam, LPARAM lParam);
    // WM_USER+2: source i's whole-body tracker has its background image (mainfrm_tracker.cpp).
    LRESULT OnSourceTrackerReady(int source);
    // While set, no overlay is auto-saved (the frame rebuilds its docking layout).
    void SetLayoutRebuilding(bool on);
    // After a settings load or the factory defaults: the open panes show the live values again
    // (the global pane rebuilt; per source, -1 for every source: its source, tracker and
    // photometry visualisation panes and the definition panes for the current tracking mode;
    // mainfrm_settings.cpp).
    void RefreshPanesAfterLoad(int source);
    // The loaded 3D point radius and connection width reach the open 3D view.
    void Show3DOptionsInView();
    // The settings file that Save Settings writes and the last load took (empty after the
    // factory defaults).
    const std::string& GetCurrentSettingsFile() const;
    // The current overlay's settings of all sources, saved whatever the guards, with the store
    // index built again from the file; 1 when saved (store editions only).
    int SaveCurrentOverlaySettings();
    // ---- source and pane maintenance (mainfrm_sourcemaint.cpp) ----
    // The active sources, their view types and the panes in line with the current experiment;
    // true when the layout was rebuilt.
    bool ApplyExperimentSourceLayout();
    // The panes of every source but `source` show their live values again.
    void RefreshOtherSourcePanes(int source);
    // With tracking features: every inactive LED (0-2) / marker (0-11) that a dynamic zone of
    // its source's arena follows becomes active.
    void ActivateLedsWithFiberZones();
    void ActivateMarkersWithFiberZones();
    // ---- end of the settings commands block ---------------------------------------------------

    // ---- video sources, devices and the video view (mainfrm_video*.cpp, mainfrm_videofiles.cpp,
    // mainfrm_close.cpp) ----
    // The frame's window messages, routed to the blocks (mainfrm_base.cpp).
    static constexpr UINT WM_ACTIVATE_FRAME = 0x0006;  // WM_ACTIVATE
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The late start-up, once, on the first activation: sources, threads, configuration.
    void OnActivate();
    void CreateVideoSources();
    void ComputeViewScale();
    void ComputeSourceViewScale(int i);
    // Each source processor takes its view's display scale of the grid.
    void PushDisplayScales();
    // The video part of the application state (configuration and per-view flags).
    void ReadAppState();
    void WriteAppState();
    // The state values beyond the video configuration (workers, equipment, folders, window,
    // icons, source count, prompts, session mode, fiber windows).
    void ReadOtherAppState();
    void SetDefaultDataRoot();
    // The data root (and the experiments root that the sources get) back at the default folder.
    void ResetDataRootFolder();
    void SetDefaultRecordingFolder();
    // Device detection and the allowed configurations.
    void ResolveVideoConfig();
    void DetectTriggerBoxPhotometryDevices();
    void DetectMultiWavelengthPhotometryDevices();
    void CheckThreeWavelengthCameraStart(int source);
    void CheckTwoWavelengthCameraStart(int source);
    void AllowCamerasAndFiles();
    void AllowFilesOnly();
    // The Cameras/Files combo: enabled only while a switch would not cut a recording, a
    // delayed start, a calibration or a background job short (refreshed by timer 100 and after
    // the recording commands).
    bool IsVideoSourceChangeAllowed();
    void OnUpdateVideoSource();
    // Switching between cameras and files: item of the video-source combo; the result as the
    // notification's (0 after a refusal message).
    LRESULT OnVideoSourceChanged(int item);
    bool SelectThreeWavelengthConfig(int item);
    bool SelectTwoWavelengthConfig(int item);
    void ApplyVideoConfig();
    void AssignViewTypes();
    void StopSource(int i);
    void ReleaseCameraOf(int i);
    void StartCameraSource(int i);
    void StartFileSource(int i);
    void DeactivateSource(int i);
    // Source commands.
    void OnVideoCamera(int i);
    void OnVideoFile(int i);
    void ToggleCameraSource(int i);
    void ActivateFileSource(int i);
    // Shown, checked and enabled state of the camera and file commands of view i.
    void UpdateCameraSourceCommand(ui::CCmdUI* cmdUI, int i);
    void UpdateFileSourceCommand(ui::CCmdUI* cmdUI, int i);
    // Frame sizes and suspension.
    void OnFrameResolutionChanged(int n, int width, int height, bool flag);
    void RestoreCameraFrameSizes();
    void RaiseProcessPriority();
    // The "&PHT Tools" menu: shown in Cameras in the wavelength editions, hidden in Files.
    void ShowPhtToolsMenu(bool show);
    void RebuildLayoutForConfiguration(bool resumeSources);
    void WatchCameraInitialisation();
    // Status pane 50157: " WxH ".
    void ShowFrameSizeInStatusBar(int w, int h);
    void FitOverlayTextsToFrames();
    void SuspendSources();
    void ResumeSources();
    // ---- window timers, delayed starts, conditions, equipment, the manual and the status bar
    // (mainfrm_timers.cpp, mainfrm_conditions.cpp, mainfrm_equipment.cpp, mainfrm_help.cpp,
    // mainfrm_statusbar.cpp) ------------------------------------------------------------------------
    // Timers 100 and 102-113; true when the id is one of them.
    bool OnWindowTimer(UINT_PTR id);
    // Timers 100 (status and watchdogs), 102 and 103 (date check), set at the first activation.
    void StartWindowTimers();
    // The delayed start of all sources (timer 105) and of one source (timer 106 + source).
    void SetStartCountdown(bool on);
    void SetSourceStartCountdown(int source, bool on);
    bool IsStartCountdownRunning();
    bool IsAnySourceCountingDown();
    // Command 33278 (Start/Stop Conditions); true when the id is it.
    bool OnConditionsCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void OnStartStopConditions();
    void OnUpdateStartStopConditions(ui::CCmdUI* cmdUI);
    // Command 32830 (External Equipment); true when the id is it.
    bool OnEquipmentCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void OnExternalEquipment();
    void OnUpdateExternalEquipment(ui::CCmdUI* cmdUI);
    void ApplyEquipment(const std::string& name);
    // The layout commands 46011 (reset), 46014 and 46015 (apply layout 1 or 2) and 46013 (load
    // from a file), with the sources suspended across the rebuild; true when the id is one of
    // them (mainfrm_layoutcmds.cpp).
    bool OnLayoutCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    // The enabling rule of the Window menu's commands (text below icons, layouts, themes,
    // title bars, customise) and of About: off while sources record, the frame is armed or a
    // LED test mode or positioning runs, by edition. Update requests only.
    bool OnWindowCommandsUpdate(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    bool AreWindowCommandsEnabled();
    void OnResetLayout();
    // Slot 0 or 1: C912 when it was never saved, C913 when it cannot be applied (the default
    // layout stands then).
    void OnApplyLayout(int slot);
    void OnLoadLayoutFromFile();
    // Command 46005 (text below toolbar icons): the panes' own toolbars follow
    // (mainfrm_layoutcmds.cpp).
    void SyncPaneToolbarOptions();
    // Command 32891: the manual beside the program ("<program folder's parent>/Manual/..."); true
    // when the id is it.
    bool OnHelpCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void OnUserManual();
    static std::string UserManualPath();
    // The status bar's panes 50145-50159, built at the first activation.
    void CreateStatusBarPanes();
    void LayoutStatusBarPanes(bool recordingPaneShown);
    // The progress pane fills what the other panes leave of the new client width.
    void OnStatusBarResized(int clientWidth);
    // Timer 100: the panes' once-a-second refresh, then the edition's signal watchdogs.
    void UpdateStatusIndicators();
    void UpdateRecordStateIcon();
    void UpdateRecordingStatus();
    void UpdateRecordingStateText();
    void UpdateRecordingProgress(bool outputAvi, bool aviOpen, bool outputDvt, bool dataOpen);
    void UpdateFrameRatePane();
    // The objects warning pane: the run state's objects flag (remote-linked editions), or each
    // active source's (editions with flag F or I, naming the sources).
    void UpdateObjectSizeWarning();
    void UpdateObjectSizeWarningPerSource();
    void UpdateSourceFrameRates();
    // Each recording file source's frames per second since the last refresh (timer 100).
    void MeasureFileRecordingRates();
    void UpdateFdmPane();
    void UpdateRemotePanes();
    // The bitmap the recording indicator (pane 50147) shows: 139, 141 or 142.
    UINT GetRecordStateBitmap() const { return m_statusBar.recordStateBitmap; }
    // ---- end of the timers and status bar block ------------------------------------------------
    // ---- LED test modes and fiber-window positioning (mainfrm_testmodes.cpp) -------------------
    // Commands 33493-33495 (465, 410, 560 nm LED test modes) and 33505 (fiber-window
    // positioning), each toggling its own mode; true when the id is one of them.
    bool OnTestModeCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void OnLedTestMode465();
    void OnLedTestMode410();
    void OnLedTestMode560();
    void OnFiberWindowPositioning();
    void OnUpdateLedTestMode(ui::CCmdUI* cmdUI, int mode);
    void OnUpdateFiberWindowPositioning(ui::CCmdUI* cmdUI);
    // 0 none, 1 the 465 nm test, 2 the 410 nm test, 3 the 560 nm test.
    int GetLedTestMode() const { return m_testModes.ledTestMode; }
    bool IsLedTestModeOn() const { return m_testModes.ledTestMode != 0; }
    bool Is465TestModeOn() const { return m_testModes.ledTestMode == 1; }
    bool Is410TestModeOn() const { return m_testModes.ledTestMode == 2; }
    bool Is560TestModeOn() const { return m_testModes.ledTestMode == 3; }
    bool IsFiberWindowPositioningOn() const { return m_testModes.fiberPositioning; }
    // The per-source forms of SuspendSources and ResumeSources (mainfrm_videosrc.cpp).
    void SuspendSource(int i);
    void ResumeSource(int i);
    // The frame-rate pane names the running test or positioning mode (mainfrm_statusbar.cpp).
    void ShowTestModeInFrameRatePane();
    // ---- end of the test modes block -----------------------------------------------------------
    // Command 32897 "&Shrink" (mainfrm_shrink.cpp): the normal and the reduced window, each with
    // its own layout file; true when the id is it.
    bool OnShrinkCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void OnShrink();
    void ShrinkOrExpand();
    void ShrinkToCorner();
    // The steps of arranging the reduced window: its strips closed; the sources' settings panes
    // closed where the video views' pictures lack room; the views given their room.
    enum class ReducedStep { Strips, SettingsPanesClosed, ViewsGivenRoom };
    // Closes the panes the reduced window leaves as strips, one a layout settling, `rounds` at
    // the most; then gives the video views' pictures their room (`step` says how far it got).
    void CloseReducedStrips(int rounds, ReducedStep step = ReducedStep::Strips);
    // The lowest of the shown video views' pictures (the window's height when none shows).
    int LeastVideoPictureHeight(const QMainWindow& w) const;
    // Gives the panes the splits they had when Shrink reduced the window, once the window has
    // the size it had then (waiting `waits` settling times at most).
    void GiveBackArrangement(int waits);
    // Looks at the window after its splits were given back, once a settling for `looks` more
    // settlings: a window that no longer has its size from before Shrink gets it and the splits
    // again (GiveBackArrangement with `waits`).
    void LookAfterGivenArrangement(int waits, int looks);
    bool IsShrunk() const;
    // ---- video block, continued ----------------------------------------------------------------
    // WM_USER+16: the digital I/O board's driver reported an error of kind 0-2 (mainfrm_videosrc.cpp).
    LRESULT OnDioBoardError(WPARAM kind, LPARAM);
    // Video files of file sources (mainfrm_videofiles.cpp). OpenVideoFileForView stands for the
    // Source pane's file choice (with the follow-up of the edition); ReopenVideoFileForView opens
    // a session's file again. Both return whether the file is open afterwards.
    bool OpenVideoFileForView(int i, const std::string& path);
    bool ReopenVideoFileForView(int i, const std::string& path);
    // The follow-ups after a file was opened in view i: outside the experiment editions (its
    // settings applied, playback restarted), opened again by the sessions, and in the experiment
    // editions (its record set taken, its photometry channel checked, the timer re-paced).
    void OnVideoFileOpened(int i);
    void OnVideoFileReopened(int i);
    void OnVideoFileLoadedWithSettings(int i);
    bool CheckPhotometryVideoKind(int i, const class SettingsRecordSet* records);
    void CloseFileForView(int i);
    void CloseFileOfSource(int i);
    void OnCloseAllVideoFiles();
    // Source n before a session is viewed as recorded: marked closing while the playback timer
    // stops and a file it still plays is closed (its view and Source pane then show no file;
    // mainfrm_sessions_host.cpp).
    void ResetSourceForSessionView(int n);
    void OnUpdateCloseAllVideoFiles(ui::CCmdUI* cmdUI);
    // Every open file back to its first frame (the playback timer is stopped by the caller).
    void RewindFilePlayback();
    // The experiments root handed to every source's processor (and its recorder).
    void PassDataRootToSources();
    // The calibration engine, the 3D reconstruction, the 3D view and the 3D properties pane start
    // again from source 0's frame size.
    void Refresh3DSetup();
    // The source and file commands (33033-33048, 33499); true when the id is one of them.
    bool OnVideoCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    // Recorder notices (WM_USER+1); the stop may complete a deferred close (mainfrm_close.cpp).
    LRESULT OnRecordingNotice(WPARAM code, LPARAM source);
    // ---- CMediaTimerListener ----
    void OnMediaTimerTick(CMediaTimer* timer) override;
    // ---- IVideoViewHost ----
    CND3DWnd* AcquireDisplayWindow() override;
    void ReleaseDisplayView(int view) override;
    float GetDisplayScale(int view) const override;
    // The video pane's per-source toolbar (mainfrm_videotoolbar.cpp).
    void RecordSourceFromToolbar(int view) override;
    void PauseSourceFromToolbar(int view) override;
    void StopSourceFromToolbar(int view) override;
    void UpdateSourceToolbarButton(unsigned id, int view, ui::CCmdUI* cmdUI) override;
    bool RouteMainFrameCommand(unsigned id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;
    bool AreTrackingButtonsAllowed() override;
    void ArenaLayerDrawn(int view) override;
    // Inspection (tests, other folders).
    MainFrameVideoState& GetVideoState() { return *m_video; }
    // The settings readers, index, applier and commands and the current settings files.
    struct FrameSettingsState& GetSettingsState() const;
    // The owners of the settings records whose values live outside the processors, and the
    // record-set applier's target (the processors' records, then these owners; valid until the
    // next call).
    class CMainFrameRecordOwners& GetRecordOwners() const;
    class RecordApplyTarget* GetRecordApplyTarget() const;
    // File playback in the Files configuration: state, current frame, repeat, end markers.
    struct FilePlaybackGlobals& GetFilePlayback() const;
    CVideoSourceSet* GetVideoSources() const;
    CND3DWnd* GetDisplayWindow() const;
    // ---- end of the video block ----------------------------------------------------------------

    // ---- recording (mainfrm_recording*.cpp) ------------------------------------------------------
    // The flags the recording side shares, the recording folder (a prefix ending with a
    // separator; recorders get it too) and the "DVR" commands. UI thread only.
    struct MainFrameRecordingState& GetRecordingState();
    const std::string& GetRecordingFolder();
    void SetRecordingFolder(const std::string& folder);
    // The DVR commands (32812-32815, 33146-33189); true when the id is one of them.
    bool OnRecordingCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void AddRecordingMenu();
    // Messages of the recording side (recording server, clock, tracker ready, discarded remote
    // commands); true when msg was one of them, with its result in `result`.
    bool OnRecordingMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Recorder notices other than the stop, and the stop when the frame is not closing.
    LRESULT OnRecorderNotice(WPARAM code, int source);
    // Code 1 of the recorder notice: the first recorded frame of a source, in a started run or
    // otherwise; the started message (disk space and file names) when the remote input is on.
    void OnRecordingStartedInRun(int source);
    void OnRecordingStarted(int source);
    void LogRecordingStartedMessage(int source, const char* code, const char* text);
    // Code 10: a behaviour source's data files are closed.
    void OnBehaviourDataFilesClosed(int source);
    void OnRecordingStoppedNotice(int source);
    // File naming.
    bool PrepareRecordingFileNames(int source);
    bool NameDatedRecordingSingleCamera(int source, bool udpHeader);
    bool NameDatedRecordingOneCamera(int source, bool udpHeader);
    bool NameDatedRecordingsAllCameras(bool udpHeader, bool dv3);
    bool NameFileSequenceRecordingSingle(int source);
    bool NameFileSequenceRecordingsAll();
    void ApplyServerFileName(const std::string& name);
    void ApplyServerFileNameSingle(int source, const std::string& base);
    void ApplyServerFileNameAll(const std::string& base);
    void LogRecordingFileNames(int source, const char* code, const char* format);
    void LogRecordingStopped(int source, const char* code, const char* format);
    bool IsSourceRecordingNamed(int source);
    int CountOpenSourcePanes();
    int CountOpenVideoViews();
    // Session naming.
    bool NameSessionRecordingSingleSource(int source);
    bool NameSessionRecordingOneSource(int source);
    bool NameSessionRecordingsAllSources();
    bool NameThreeWavelengthSession();
    bool NameTwoWavelengthSession();
    // Commands and their update handlers.
    void OnArm();
    void OnRecord();
    void OnPause();
    void OnStop();
    // OnStop's stop of every recording, and a source's stop, for the user (the commands) or for
    // the stop condition; the stop's log line names which.
    void StopRecordings(RecordingStopCause cause);
    void StopSourceRecording(int source, RecordingStopCause cause);
    void OnSourceRecord(int source);
    void ToggleSourcePause(int source);
    void StopSourceRecording(int source);
    void OnUpdateArm(ui::CCmdUI* cmdUI);
    void OnUpdateRecord(ui::CCmdUI* cmdUI);
    void OnUpdatePause(ui::CCmdUI* cmdUI);
    void OnUpdateStop(ui::CCmdUI* cmdUI);
    void UpdateSourceRecordCommand(ui::CCmdUI* cmdUI, int source);
    void UpdateSourcePauseCommand(ui::CCmdUI* cmdUI, int source);
    void UpdateSourceStopCommand(ui::CCmdUI* cmdUI, int source);
    bool IsArenaDefinitionOpen();
    // Sequences.
    void ArmRecording();
    void ToggleRemoteArm();
    void ArmForStartCondition();
    void Disarm();
    void StartRecordingAllSources(bool startNow);
    void StartRecordingSource(int source, bool startNow);
    // False when the recording was refused or its files were discarded.
    bool BeginRecordingAllSources();
    bool BeginSourceRecording(int source);
    // The current experiment's session count, and the sessions from `count` on (those a
    // recording that did not start had added) taken out again with their files.
    int CurrentSessionCount() const;
    void RemoveSessionsFrom(int count);
    void EndRecordingAllSources();
    void EndSourceRecording(int source);
    // `cause` says what ended the recordings ("the clock signal was lost", ...) in their log lines.
    void StopRecordingOnSignalLoss(const char* cause);
    // Once a second during a remote recording: whether the recording server's window still
    // listens; its loss is logged and shown, and lets the user stop (OnUpdateStop).
    void WatchRecordingServer();
    // Marks the stop of every active source (or of `source` alone) as caused by `cause`.
    void NoteRecordingStopCause(RecordingStopCause cause, int source = -1);
    // The photometry systems' behaviour camera pulses its strobe output (pin 1) exactly while it
    // records: on restarts the camera with the strobe on, off switches it off. Nothing for other
    // editions, other sources or a source without a camera. `source` -1: every behaviour source
    // with its camera flag set.
    void SwitchBehaviourStrobe(int source, bool on);
    void CheckRemoteSynchronisation();
    void PrepareFrameDataHeaders();
    void ResetEventStatistics();
    void ResetSourceEventStatistics(int source, bool all);
    // End of a recording.
    void OnLocalRecordingStopped(int source);
    void OnArmedRecordingStopped(int source);
    void OnRemoteRecordingStopped(int source);
    // The remote start, pause, resume and stop of the external equipment (mainfrm_remote.cpp):
    // a WM_COPYDATA record of data kind kRemoteCommandDataKind, checked before it is used.
    static constexpr ULONG_PTR kRemoteCommandDataKind = 0x3E;
    bool OnRemoteCommandRecord(const void* data, DWORD bytes);
    void ApplyRemoteCommand(int command);
    void RenameTemporaryRecordingFiles(int source);
    void AppendSessionsForRecording();
    void AppendSourceSession(int source);
    // The recording status text of the status bar's " DVR Status " pane (50149) for one source;
    // textSet tells whether an earlier source of this round already wrote a text.
    void FormatRecordingStatusAny(const struct RecordingStatusRequest& request, bool& textSet);
    void FormatRecordingStatusAll(const struct RecordingStatusRequest& request, bool& textSet);
    // Once-a-second watchdogs of the clock and video signals (the status indicators' timer).
    void WatchClockAndVideoSignals();
    void WatchThreeWavelengthCameras();
    void WatchTwoWavelengthCameras();
    // Both logs (the logger and the capture log) with the code; a warning box.
    void LogRecording(int line, const char* code, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void RecordingWarning(const std::string& text);
    // True when the folder (the frame's recording folder, or with `ofSource0` the one source 0's
    // recorder holds) is an existing absolute folder; otherwise the C911 box and false. Checked
    // before a recording is named or its sessions are added, so a Record that cannot start
    // leaves no session behind.
    bool RecordingFolderReady(bool ofSource0 = false);
    int FirstCameraSource() const;
    // ---- end of the recording block ----------------------------------------------------------------

    // ---- tracker start and stop (mainfrm_tracker.cpp) ----
    // The four tracker commands (32820 object contour, 32821 LEDs, 32822 colour markers, 33272
    // extended colour markers) toggle their mode; true when the id is one of them.
    bool OnTrackerCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void OnTrackerObjectContour();
    void OnTrackerLed();
    void OnTrackerColorMarkers();
    void OnTrackerExtendedColorMarkers();
    void OnUpdateTrackerCommand(ui::CCmdUI* cmdUI, int mode);
    // Presents the Source or Tracking pane of a source (0 to 7; others do nothing).
    void ShowSourcePaneOf(int n);
    void ShowTrackerPaneOf(int n);
    // The docked, shown pane a new Tracking pane of source n joins as a tab: the source's Source
    // pane, else another source's Tracking pane; null when there is none.
    ui::DockingPane* TrackerPaneGroupOf(int n) const;
    // The drawn tracking results leave the behaviour views (a tracking mode ends).
    void ClearTrackingMarks();
    // The 3D reconstruction's marker table from the behaviour sources' LED flags, and one
    // source's colours and flags by the tracking mode.
    void Sync3DMarkersFromLeds();
    void Sync3DMarkersOfSource(int n);
    // Every source's LED and marker enables and colours go to the 3D reconstruction (nothing
    // without one).
    void PassMarkersTo3D();
    // The panes that follow the tracking mode: before the sources' panes, the Global Config
    // pane; afterwards each behaviour source's Source, Tracking, Events, Scene (not for mode 1)
    // and Sequences panes, and in the experiment editions the analysis-parameter pane.
    void RebuildPanesForTrackingMode(int mode, bool globalPane);
    // Switches the tracking mode of command id on, or off when it runs already.
    void SwitchTrackingForCommand(UINT id);
    // ---- end of tracker start and stop ----
    // ---- pane rebuilds and run locks (mainfrm_panerefresh.cpp) ----
    // Every open property and definition pane is built again from the live values (after a
    // settings file, the factory defaults, an experiment, overlay or session-mode change), so
    // that no grid row still addresses an element by a position the load changed. The rebuilt
    // rows stay read-only while the run locks them.
    void RefreshPanesAfterSettings();
    // The Global pane (914), when open, shows the current values again.
    void RefreshGlobalPaneItems();
    // The sources record or the system is armed: definition rows, the global items and the 3D
    // items are read-only.
    bool IsEditingLockedByRun() const;
    // Every open definition pane (Scene, Sequences, Events, Combo, Global Combo, Input Events,
    // Analysis Parameters) editable or read-only.
    void SetDefinitionPanesEditable(bool editable);
    // ---- end of pane rebuilds and run locks ----
    // ---- settings duplication between sources (mainfrm_duplicate.cpp) ----
    // Commands 33223-33230 copy from camera source n - 1, 33231-33238 from file source n - 1;
    // true when the id is one of them and it ran.
    bool OnDuplicateCommand(UINT id, ui::CmdCode code);
    void DuplicateCameraSettings(int n);
    void DuplicateFileSettings(int n);
    // Every other source loses its arena, zones, sequences, events, combinations and
    // connections; the global combinations go too.
    void ClearDuplicationTargets(int n);
    // The copy steps, from source n to every other source of the configuration.
    void CopySourceSettings(int n);
    void CopyTrackingSettings(int n);
    void CopySceneSettings(int n);
    void CopySequenceSettings(int n);
    void CopyTrackingEventSettings(int n);
    void CopyEventCombination(int target, int n, int j, bool boxOpen);
    // Appends a copy of every connection of `from` to `to`, named for view `view`.
    static void CopyConnections(const class CMrkConnect& from, class CMrkConnect& to, int view);
    // ---- end of settings duplication ----
    // ---- 3D calibration steps (mainfrm_calib3d.cpp) ------------------------------------------------
    // Timer 104, the engine's WM_USER+0x14 / +0x15 and the host's queue; true when msg was one of
    // them, with its result in `result`.
    bool OnCalib3DMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The engine's host and sounds folder (after the engine is made).
    void InstallCalib3DEngine();
    // Every processor hands its snapshots to the engine; the engine reports to this window.
    void AttachCalib3DSources();
    // No processor knows the engine any more (before the engine goes).
    void DetachCalib3DSources();
    // The 3D properties pane's Start (after it has opened the calibration file) and Stop.
    void Start3DCalibration();
    void On3DCalibrationStarted();
    void Stop3DCalibration();
    // One tick of timer 104.
    void Step3DCalibration();
    void End3DCalibration();
    LRESULT On3DCalibrationFinished(WPARAM wParam, LPARAM lParam);
    LRESULT On3DReconstructionReady(WPARAM wParam, LPARAM lParam);
    void Cleanup3DCalibrationFailure();
    void Discard3DCalibrationFile();
    // The pane registers itself while it has a window (null: none).
    void Set3DCalibrationPane(class I3DCalibrationPane* pane);
    struct MainFrameCalib3DState& GetCalib3DState();
    // ---- end of the 3D calibration block -------------------------------------------------------------

    // ---- the tracking set-up wizard (mainfrm_wizard.cpp) --------------------------------------------
    // The tracking wizard's command (32823) while its pane is open: it ends the wizard; true when
    // the id was handled.
    bool OnWizardEndCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    // The tracking wizard's command (32823) while no wizard is open: asks, then shows the
    // wizard in place of the layout.
    bool OnWizardCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    // The wizard view's Done (WM_USER + 5) ends the wizard; true when msg was it.
    bool OnWizardMessage(UINT msg);
    // The tracking mode chosen in the open wizard (0 when none is open), and what follows the
    // wizard's end: the chosen mode is tracked.
    int ChosenWizardMode() const;
    void AfterWizard(int chosenMode);
    // Command 32823: the wizard replaces the layout (after a question), or ends when it is
    // open. Its end (the command again, its Done button through WM_USER + 5) removes the pane
    // and brings the replaced layout back. Both rebuilds run with the sources suspended.
    void OnWizard();
    void OnWizardFinished();
    // The layout the wizard replaces is kept (as its layout document) and put back at the
    // wizard's end; the default layout stands in when it cannot be. A close with the wizard
    // open ends it first without starting the chosen mode.
    void KeepLayoutBeforeWizard();
    void RestoreLayoutAfterWizard();
    void EndWizardForClose();
    // ---- end of the wizard block ---------------------------------------------------------------------

    // ---- external data sender and synchronisation thread (mainfrm_sync.cpp) ------------------------
    // At construction: the sender (editions with flag F or I) and the synchronisation thread (with
    // the sender or with 3D features); the process ends when the thread cannot be made.
    void CreateExtSenderAndSyncThread();
    // (Re)starts the synchronisation thread over the rings of the active sources and switches
    // each processor's feed on or off to match; after the sources exist or the set changes.
    void UpdateSyncFeed();
    // Stops and joins the thread, switches the feeds off, then deletes the sender (before the
    // sources go).
    void DestroyExtSenderAndSyncThread();
    class CExtSender* GetExtSender() const;
    class QVX_SyncThread* GetSyncThread() const;
    // The views the synchronisation thread matches, in view order.
    std::vector<int> GetSyncViews() const;
    // The UDP port of the TDT system for senders made from now on (22022 unless a test sets a
    // loopback receiver's port).
    static void SetExtSenderPort(unsigned short port);
    // ---- end of the sync block ---------------------------------------------------------------------

    // ---- layouts, pane registry, view commands and command bars (mainfrm_layout*.cpp,
    // mainfrm_panereg*.cpp, mainfrm_cmdbars*.cpp) ------------------------------------------------
    // Default layouts: the builders of mainfrm_layout.h run on this frame's docking panes.
    void CreateSingleSourceLayout(const std::array<bool, 8>& flags);
    void CreateFallbackLayout();
    void CreatePhotometrySourceLayout(int source);
    void CreateBehaviorSourceLayout(int source);
    void CreateMultiSourceLayout(const std::array<bool, 8>& flags);
    void CreateTwoWavelengthLayout(const std::array<bool, 8>& flags);
    void CreateThreeWavelengthLayout(const std::array<bool, 8>& flags);
    // After every layout application: removes the panes of the groups the edition does not offer
    // and lets the surviving property panes' toolbars follow the text-below-icons option.
    void ApplyDockingLayout();
    struct LayoutInputs GetLayoutInputs() const;
    // Runs `rebuild` (panes destroyed and made again with the same sources) with the display
    // window kept across the views' ends (MainFrameVideoState::keepDisplay).
    void KeepDisplayWhile(const std::function<void()>& rebuild);
    // The window's screen has less than 900 px of height for it (LayoutInputs::compact).
    bool OnCompactScreen() const;
    // The video views' rows get their share of the window's height again (after the panes
    // docked among them later, less than the third the default layouts give them), and the
    // Source panes the room that shows their Start/Stop rows, from the other panes of the
    // views' column.
    void GiveVideoViewsTheirRoom(bool upToAThird = true);
    // The pane factory's product for a pane id (null when it makes none); the pane is not
    // registered.
    CNorvPane* MakePane(int paneId) { return CreatePane(paneId, 0); }
    // Presents pane P: shows and focuses it when registered, otherwise makes it, docks it on the
    // right (or as a tab of `tabInto`, a docked pane, when given) and shows it. Returns the pane
    // (null when the factory makes none).
    CNorvPane* PresentPane(int paneId, ui::DockingPane* tabInto = nullptr);
    void ShowVideoPane(int n, int paneId);
    void ShowSourcePane(int n, int paneId);
    void ShowTrackerPane(int n, int paneId, ui::DockingPane* tabInto = nullptr);
    void ShowScenePane(int n, int paneId);
    void ShowZoneSeqPane(int n, int paneId);
    void ShowTrackEventsPane(int n, int paneId);
    void ShowCombEventsPane(int n, int paneId);
    void ShowPhotoVisualPane(int n, int paneId);
    // Registered and open.
    bool IsVideoViewShown(int n) const;
    bool IsSourceViewShown(int n) const;
    bool IsCombEventsViewShown(int n) const;
    bool IsEventStatViewShown() const;
    // A presentation's line in the logger (with its source file and code) and the capture log.
    void LogPresentation(const char* file, int line, const char* code, const std::string& loggerText,
                         const std::string& captureText);
    // The View commands of the per-source panes, the wavelength items, "All Windows", the
    // single panes' commands by id and the "Duplicate All Settings from" updates; true when the
    // id is one of them.
    bool OnViewCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    struct ViewCommandInputs GetViewCommandInputs() const;
    // Command bars: menus and toolbars by frame resource, the combos, the customise sheet and the
    // menu arrangement by edition and configuration.
    void CustomizeCommandBars();
    // The base's Customize command opens this frame's sheet.
    void ShowCustomizeDialog() override;
    void ArrangeMenusByEdition();
    void ArrangeViewMenu();
    void HideDvrSourceMenus();
    void HideUnusedDvrSourceMenus();
    void HideDuplicateSettingsMenu();
    void UpdateExperimentMenus();
    void UpdateAnalysisParametersMenu();
    void HideTrackerMenu();
    // The menu steps of the first activation: the arrangement by edition, the Tracker menu of
    // editions without tracking features (and of the wavelength editions with an active
    // source), the experiment and analysis entries, the duplication menu of photometry editions.
    void ArrangeMenusAtFirstActivation();
    // After the frame's creation (the layout is in place): the menu steps of the first
    // activation, which depend only on the edition and the stored configuration.
    void OnFrameCreated() override;
    // A layout read from a file: the panes of groups the edition does not offer go at once.
    void LoadExtraState(const pugi::xml_node& root) override;
    class QComboBox* GetVideoSourceCombo() const { return m_layout.videoSourceCombo; }
    class QComboBox* GetFileDataCombo() const { return m_layout.fileDataCombo; }
    class QComboBox* GetSessionModeCombo() const { return m_layout.sessionModeCombo; }
    // Fills the video-source combo from the allowed configurations.
    void FillVideoSourceCombo();
    // With no allowed configuration the combo's one entry names the current one; false (and
    // nothing done) when there are configurations to choose from.
    bool NameFixedVideoConfig();
    // ---- end of the layout block ---------------------------------------------------------------

    // ---- file playback and recording from files (mainfrm_fileplay*.cpp) -----------------------
    // Commands 32938 (record from files), 32939 (playback; the video edit pane's Play 1088
    // too), 32940 (pause), 32941 (stop) with their update handlers; true when the id is one.
    bool OnFilePlayCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    void OnFilePlay();
    void StartFilePlayback();
    void OnFilePause();
    // Stops file playback: a recording from files ends; otherwise the files stop where they are.
    void OnFileStop();
    void OnFileRecord();
    void PrepareFileSourcesForRecording();
    void StartFileRecordingPlayback();
    // Every open file source to frame f: without processing it (it is shown by the next
    // advance), or processed again now.
    void SeekFileSources(int frame);
    void SeekAndProcessFileSources(int frame);
    // Media timer thread: all files reached their end while playing. True: play on from the
    // first frame (repeat on); false: playback stopped.
    bool OnFilesEnded();
    // After source i's video file changed / a session was opened for viewing.
    void RestartFilePlayback(int source);
    // A recording from the files ended for `source`: the files and the source stand still.
    void OnFileRecordingStopped(int source);
    void RestartSessionPlayback();
    // The playback timer's period for the files' rate and a start of it.
    void RestartPlaybackTimer();
    void OnUpdateFilePlay(ui::CCmdUI* cmdUI);
    void OnUpdateFilePause(ui::CCmdUI* cmdUI);
    void OnUpdateFileRecord(ui::CCmdUI* cmdUI);
    void OnUpdateFileStop(ui::CCmdUI* cmdUI);
    // Media timer thread, from OnMediaTimerTick: releases or advances the file sources by the
    // playback state.
    void OnFilePlaybackTick(CVideoSourceSet& sources);
    // WM_USER+12 (playback position changed, end of files); true when msg was it.
    bool OnFilePlayMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // ---- end of the file playback block ----------------------------------------------------------

    // ---- experiments: selection, data modes, background jobs (mainfrm_exper*.cpp) ------------
    // The messages of this block: select an experiment (lParam = index, negative none), export
    // progress (wParam code 0 to 3), session-update progress (wParam 0 progress, 1 finished).
    static constexpr UINT WM_SELECT_EXPERIMENT = WM_USER + 0x16;
    static constexpr UINT WM_EXPORT_PROGRESS = WM_USER + 0x11;
    static constexpr UINT WM_SESSION_UPDATE_PROGRESS = WM_USER + 0x12;
    // True when msg was one of them, with its result in `result`.
    bool OnExperimentMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Commands 33500 (session-mode combo), 33014 (AVI data combo) and 32973 ("&Extractor...");
    // true when the id is one of them.
    bool OnExperimentCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    // The combos' selection signals and their periodic update (after the command bars exist).
    void ConnectExperimentCombos();
    void UpdateExperimentCombos();
    // Selection (mainfrm_exper.cpp).
    LRESULT OnSelectExperimentMsg(WPARAM wParam, LPARAM lParam);
    void SelectExperiment(int index);
    bool CheckExperimentFrameSize(int index);
    std::string GetMasterSettingsPath(const class QVX_Experiment& experiment) const;
    bool ReadOverlaySettingsHeader(int index);
    void ApplyExperimentSettingsFile(const std::string& path, bool warnAboutSessionScenes);
    void RefreshExperimentViews();
    void UpdateAnalysisElements();
    void AddAnalysisEventsToSources();
    // Every processor gets the analysis event of each zone and sequence element it lacks (the
    // ones it has keep their settings), so an analysis job finds one for every element even
    // after a source's settings were loaded again from a file.
    void CompleteAnalysisEventsOfSources();
    bool IsTrackEventsPaneOpen(int source) const;
    // The run locks of the property panes (mainfrm_panerefresh.cpp). The whole set while the
    // system is armed, every source records, a test mode or a job runs; while single sources
    // record, the panes of the sources their recordings hold (IsSourceHeldByRecording,
    // panelocks.h: the recording source itself, and in the photometry and experiment-workflow
    // editions every source). The enables end with the recorded-experiment lock: an
    // experiment with recorded sessions keeps its frame rate, frame size, animals in area and
    // fixed tracker items read-only.
    void EnablePropertyPanes();
    void DisablePropertyPanes();
    void EnableSourcePropertyPanes(int n);
    void DisableSourcePropertyPanes(int n);
    // The per-source steps of the two above: source n's Source, Tracker and definition rows
    // read-only, or editable again unless a recording holds them.
    void LockSourceRows(int n);
    bool UnlockSourceRows(int n);
    void LockRecordedExperimentItems();
    void LockRecordedExperimentSourceItems(int n);
    void UnlockRecordedExperimentItems();
    // After a pane rebuild: the locks of the run in force put back.
    void ReapplyRunLocks();
    // Data modes (mainfrm_expermodes.cpp).
    void SwitchToViewAsRecordedMode();
    void SwitchToAnalyzeMode();
    void SwitchToAddSessionsMode();
    void SwitchToDataFromAviMode();
    void SwitchToRetrackAviMode();
    // Every played recording that carries its stored values (the photometry data file of a
    // fiber view, the per-frame data of a behaviour view) shows them rather than measuring and
    // tracking its pictures again: in the experiment editions while the sessions are viewed as
    // recorded, in the others in "Data from AVI". "Analyze Session Data" and "Retrack AVI"
    // measure and track again.
    void ApplyStoredDataDisplay();
    // The combos' selections r (-1 ignored); the notification's result.
    LRESULT OnSessionModeChanged(int r);
    LRESULT OnAviDataModeChanged(int r);
    void OnUpdateSessionMode(ui::CCmdUI* cmdUI);
    void OnUpdateAviDataMode(ui::CCmdUI* cmdUI);
    // The extractor dialog (mainfrm_exports.cpp) and its update rule.
    void OnExtractor();
    void OnUpdateExtractor(ui::CCmdUI* cmdUI);
    void ReloadSceneIntoProcessors();
    void RestoreProcessorScenes();
    void OnSourceVideoOpened(int source);
    void OnSessionVideoOpened(int source);
    // In the Files configuration with a current experiment: the file sources the session mode
    // loads the experiment's recorded sessions into are made active (source 0 or each session's
    // camera source, and the photometry views of the wavelength editions). Sources the user
    // activated stay active; the experiment list's source count is left as it is (the event
    // panes use it for the sources of the experiment).
    void AdaptSourcesToSessionMode();
    // Background jobs (mainfrm_experjobs.cpp).
    void StartTrackExportJob();
    void StartPhotometryExportJob();
    void StartParameterTableExportJob();
    void StartPerFrameParameterExportJob();
    bool StartSessionUpdateJob();
    LRESULT OnExportProgress(WPARAM code);
    LRESULT OnSessionUpdateProgress(WPARAM code);
    void RefreshAfterJob();
    // Helpers of the block: a warning box; the Scene and Source panes' busy state during a
    // session update; the sources as session targets; the analysis panes after new results.
    void ShowWarningText(const std::string& text) { ShowWarning(text); }
    void SetExperimentPanesBusy(bool busy);
    struct QVX_SessionSources MakeSessionSources();
    // Hands the main experiment list a new job environment: this frame's sources, their session
    // targets of this moment, the message boxes and the scene refresh. At start-up and before
    // every job start; ReleaseJobEnvironment takes it back when the frame goes.
    void InstallJobEnvironment();
    void ReleaseJobEnvironment();
    void PresentAnalysisResults();
    // The open report view ("Table", 1017) filled again from the analysis results / emptied
    // (mainfrm_exports.cpp).
    void RebuildReportView();
    void RefreshReportView();
    // The recorded-events export dialog over a session's loaded recordings (the sessions pane's
    // "Export events" command): per view the session's view index of its recording (-1 none),
    // the Results folder and the base file name; and the same for the current session.
    void RunRecordedEventsExport(const std::array<int, 8>& sessionSources, const std::string& resultsFolder,
                                 const std::string& baseName);
    void ExportRecordedEventsOfCurrentSession();
    // The analysis chart pane (1014) / the analysis report pane (1017) is registered, has its
    // view and is the active pane.
    bool IsAnalysisGraphPaneActive();
    bool IsReportPaneActive();
    // The group-track view repainted; the single-track view, when `clearSingle`, frees its image.
    void RepaintTrackViews(bool clearSingle);
    // The tracking panes' locks after a change of experiment, session mode or AVI data mode.
    void RefreshTrackerPaneLocks();
    // Per source under its lock: the current frame tracked again by the tracking mode and the
    // tracking reset (behaviour), or the photometry function re-initialised (photometry).
    void RetrackCurrentFrames();
    // The AVI data mode may change: every assigned file open and ready, playback stopped or
    // paused, and no settings file applied since the files were opened.
    bool IsAviDataModeChangeAllowed();
    // Why the toolbar's data combo is greyed, in words the user can act on; empty when it is not.
    std::string AviDataModeReason();
    // The last source of the configuration with a video file assigned (-1 none).
    int LastFileSourceIndex() const;
    // The block's state: job paths and options, thread handles, frame flags (made on first use).
    struct MainFrameExperState& GetExperState();
    std::shared_ptr<struct MainFrameExperState> m_exper;
    // ---- end of the experiments block ---------------------------------------------------------

    // ---- event statistics notices and event resets (mainfrm_eventstat.cpp) ---------------------
    // The grid's notices WM_USER+9 (row picked), +10 (reset the row's event) and +11 (reset all):
    // lParam points to the row number (+9, +10); true when msg was one of them.
    bool OnEventStatMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // A picked row presents its event's pane and selects the event there.
    void OnEventStatRowSelected(int row);
    // Resets the counters and state of one event (kind 0 single, 3 combination of the source,
    // 1 global combination with source -1), switching its output off.
    void ResetEventCounters(int source, int index, int kind);
    void OnEventStatResetSelected(int row);
    // Every output off, every event and combination reset, the statistics counters cleared.
    void ResetAllEvents();
    // ---- end of the event statistics block -------------------------------------------------------

protected:
    int OnCreate() override;
    // Video block: the close (deferred while every active source records) and the end of the
    // window (every thread of the video side stopped and joined).
    void OnClose() override;
    void OnDestroy() override;
    void InitVideoSide();
    void SetUpMediaTimers();
    void ShutdownVideoSide();
    void ShowWarning(const std::string& text);
    void LogVideo(int line, const char* code, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int CreateCommandBars() override;
    void CreateDefaultLayout() override;
    CNorvPane* CreatePane(int paneId, int dockingId) override;

private:
    // Steps the device detection and the recording sequences share.
    void RefuseCameraStartWithoutTriggerBox();
    bool CheckRecordingDisk(int source);
    bool PrepareConfiguredRecordingNames();
    void PrepareArmedRecordings();
    bool SelectWavelengthConfig(int a, bool threeWavelength);
    // Opening a video file into file view i (the timer stopped; rewound when it opened), and the
    // steps every follow-up of an opened file shares: its settings, rate and frame size. False
    // when its stored settings were refused (the file is closed again).
    bool OpenFileIntoView(int i, const std::string& path);
    // Log and status line: view i took its recording's settings over a loaded settings file.
    void TellRecordedSettingsApplied(int i);
    bool AdaptSourceToOpenedFile(int i);
    // Settings, the owners of the settings records outside the processors, file playback (also
    // read by the media timer thread): made with the frame, gone after every other block.
    std::unique_ptr<struct FrameSettingsState> m_settings;
    std::unique_ptr<struct FrameRecordOwnerChains> m_recordOwners;
    std::unique_ptr<struct FilePlaybackGlobals> m_filePlayback;
    // Layout and command bars, status bar, LED test modes and positioning: one state each.
    MainFrameLayoutState m_layout;
    MainFrameStatusBarState m_statusBar;
    MainFrameTestModeState m_testModes;
    // Video block.
    std::unique_ptr<MainFrameVideoState> m_video;
    // Recording block: made on first use (shared_ptr: its type is complete only there).
    std::shared_ptr<struct MainFrameRecordingState> m_recording;
    // 3D calibration block: made on first use.
    std::shared_ptr<struct MainFrameCalib3DState> m_calib3d;
    // Sync block: the sender and the synchronisation thread (null in editions without them).
    std::shared_ptr<struct MainFrameSyncState> m_sync;
    void StartLedTestMode(int mode);
    void StopLedTestMode(int mode);
    void StartFiberPositioning();
    void EndFiberPositioning();
    void SwitchPhotometryLedsOff();
    void ResetPhotometryGraphs();
    // The maker, frame-size and frame-drop panes of the normal window.
    void ShowShrinkPanes(bool shown);
    void ShowSourceViewPane(int item, int n, int paneId);
    // Shows a View command by the rule `evaluate` (of the inputs of GetViewCommandInputs) for the
    // pane `paneId` of source `source` (-1: of no source); a command the rule greys with nothing
    // recording either is one the edition does not offer and is hidden, any other greyed one
    // names its reason.
    void UpdateViewItem(ui::CCmdUI* cmdUI, const std::function<struct ViewItemState(const struct ViewCommandInputs&)>& evaluate,
                        int paneId, int source);
    void ApplyViewPrompt(UINT id, const std::string& prompt);
    // A single pane's View command (Global Configuration, 3D View, Messages ...) by its rule,
    // hidden where the edition does not offer the pane.
    void UpdateSingleViewItem(ui::CCmdUI* cmdUI, int paneId);
    // ---- reasons of greyed commands (mainfrm_reasons.cpp) ----
    // The frame's command routing behind OnCmdMsg.
    bool RouteCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    // The first state that greys most commands (recording, armed, a countdown, cameras starting,
    // calibration, a test mode, an export); empty when none holds.
    std::string BusyReason();
    // Why command `id` is greyed now, for an update handler that gave no reason.
    std::string DisabledReasonOf(UINT id);
    // Why the Window menu's commands are greyed (AreWindowCommandsEnabled false).
    void ExplainWindowCommand(ui::CCmdUI* cmdUI);
};
