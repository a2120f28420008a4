// QVX_SourceProcessor: the processing object of one view. It holds the view's frame geometry,
// the tracked animal, the arena with its zones (fibers in a photometry view), the single events,
// combinations, zone sequences and analysis events, the photometry fiber chains, and the
// hand-offs to the trackers, the recorder, the display and the synchronisation ring; it runs
// every frame of its view through the pipeline and posts its notices to the notify window.
//
// Threads and locks:
// - The processor lock (GetLock(), a recursive critical section) guards every member below
//   except the atomics. The view's frame thread (camera or file playback) holds it for the
//   whole of one frame; the UI thread takes it around every edit (scene, events, settings);
//   the camera callback takes it to fill the view's frame slot. Every public operation takes
//   the lock itself, so a caller that needs several operations to be seen together holds it
//   around them (QVX_ProcessorLock).
// - Lock order (system-wide): media-timer lock, then processor lock, then the global event
//   lists' lock, the trigger-box lock or the Direct3D window lock, then the layer locks.
//   Processor locks are taken by view index, lowest first: a thread that holds the lock of
//   view i takes no lock of a view below i (CVideoSourceSet::SetDisplayWindow takes them all,
//   0 upwards; a 465 nm camera's retiming takes the 410 nm view's after its own). The camera
//   frame rate is read without the lock (an atomic), so a view holding its own lock may read
//   another view's rate. The synchronisation ring is pushed after the processor lock is
//   released.
// - Notices go to the notify window by PostMessageA only, with copied values (the view index
//   by value, never a pointer into the processor: a notice may outlive it).
#pragma once

#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/devices/tavimasink.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/photostages.h"
#include "vantor3/processing/sourcehooks.h"
#include "vantor3/processing/syncqueue.h"
#include "vantor3/processing/trackobject.h"
// tracker and visualisation settings
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/sessioncalib.h"
#include "vantor3/processing/trackersettings.h"
#include "vantor3/processing/vissettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Recorder, video-file and header types of the processor's recording side (processing_io).
class CVideoRecorder;
class DynHeader;
class SettingsRecordSet;
class QVX_RecorderAdapter;
class IRecordingSettingsBuilder;
class QVX_AviFileSource;
struct RecTrackingDescriptor;

// Notices posted to the notify window.
constexpr UINT kNoticeTrackerReady = WM_USER + 2;          // (view index, 0): background image taken
constexpr UINT kNoticeObjectSize = WM_USER + 3;            // (1 reasonable, 0 too large, 0)
constexpr UINT kNoticeResultsReady = WM_USER + 6;         // (0, 0): results of the current source
constexpr UINT kNoticeEventOccurred = WM_USER + 7;        // (event index, source index)
constexpr UINT kNoticeCombinationOccurred = WM_USER + 8;  // (combination index, source index)
constexpr UINT kNoticeBackgroundImageReady = WM_USER + 0x13; // (0, view index + 1)
constexpr UINT kNoticePhotometryGraph = WM_USER + 23;     // (kind 0..3, view index + 1)

// View types.
constexpr int kViewTypeBehaviour = 1;
constexpr int kViewTypePhotometry = 2;

// Source types.
constexpr int kSourceTypeNone = -1;
constexpr int kSourceTypeFile = 0;
constexpr int kSourceTypeCamera = 1;

class QVX_EventEvaluator;
class QVX_AnalysisEvaluator;
class CMrkConnect;
class QVX_TrackingFunctionBody;
class QVX_TrackingFunctionLED;
class QVX_TrackingFunctionMarkers;

class QVX_SourceProcessor : public ITrackModeSource {
public:
    // The processor of view `view` (0 to 7) in the given edition: behaviour view, 640x480,
    // 30 frames per second, tracking mode 0, no arena.
    QVX_SourceProcessor(int view, const CVantorEdition& edition);
    ~QVX_SourceProcessor() override;
    QVX_SourceProcessor(const QVX_SourceProcessor&) = delete;
    QVX_SourceProcessor& operator=(const QVX_SourceProcessor&) = delete;

    // ---- lock -------------------------------------------------------------------------------
    CRITICAL_SECTION& GetLock() { return m_lock; }
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }

    // ---- identity and kind ------------------------------------------------------------------
    int GetViewIndex() const { return m_view; }
    // The view's display scale (frame pixels per tile pixel of the view grid), set by the frame
    // whenever the grid changes; the drawn line thicknesses grow with it above 1.
    void SetDisplayScale(float scale) { m_displayScale.store(scale > 0.0f ? scale : 1.0f); }
    float GetDisplayScale() const { return m_displayScale.load(); }
    int GetSystemType() const { return m_systemType; }
    void SetSystemType(int type);
    int GetViewType() const;
    void SetViewType(int type);  // 1 behaviour, 2 photometry; other values are refused
    bool IsBehaviourView() const { return GetViewType() == kViewTypeBehaviour; }
    bool IsPhotometryView() const { return GetViewType() == kViewTypePhotometry; }
    // System type 7 or 8 and view type 2.
    bool IsMultiWavelengthFiberView() const;
    int GetSourceType() const { return m_sourceType.load(); }
    void SetSourceType(int type);  // -1 none, 0 file, 1 camera
    const CVantorEdition& GetEdition() const { return m_edition; }

    // ---- hand-offs (set by the owners; none by default) -------------------------------------
    void SetNotifyWindow(HWND wnd);
    HWND GetNotifyWindow() const;
    void SetTrackerHooks(QVX_TrackerHooks* hooks);
    void SetRecorder(IRecorderControl* recorder);
    IRecorderControl* GetRecorder() const;
    void SetDisplay(IFrameDisplay* display);
    void SetVideoFile(IVideoFileSource* file);  // null closes it
    bool IsVideoFileOpen() const;
    // The session of the current experiment whose video this source plays (-1 none); a closed
    // video file plays none.
    void SetTrialIndex(int session) { m_trialIndex = session; }
    int GetTrialIndex() const { return m_trialIndex.load(); }
    // The trigger-box side of the events' digital outputs.
    void SetOutputPort(QVX_CombOutputPort* port);
    // Frames are pushed to the synchronisation ring while set.
    void SetSyncEnabled(bool on) { m_syncEnabled = on; }
    QVX_SyncDataQueue& GetSyncQueue() { return m_syncQueue; }

    // ---- frame geometry and rates -----------------------------------------------------------
    // Full-size frame geometry; sizes recomputed.
    void SetFrameGeometry(int width, int height);
    const QVX_Frame& GetFrame() const { return m_frame; }
    int GetFrameWidth() const;
    int GetFrameHeight() const;
    // Bytes of one full-size frame in the display format (width × height × 4).
    int GetFrameBufferSize() const;
    // Height of the heat-map legend boxes in the fiber view's left corners (twice the drawing
    // text height plus 100 pixels): fibers stay out of them.
    int GetCanvasExtent() const;
    void SetReferenceFrameWidth(int width);
    void SetReferenceFrameHeight(int height);
    int GetReferenceFrameWidth() const;
    int GetReferenceFrameHeight() const;
    // Scales the arena by current / stored in each direction and rebuilds its bounds. Stored
    // sizes that are not above 0 change nothing.
    void RescaleScene(int currentWidth, int currentHeight, int storedWidth, int storedHeight);

    int GetFrameRate() const;        // working rate, 30 by default
    int GetCameraFrameRate() const;
    // Camera and working rates; the fiber chains are resized and the recorder's counters
    // restart. A rate below 1 is refused.
    bool SetFrameRate(int fps);
    bool SetWorkingFrameRate(int fps);
    // Recording rate and frames skipped between two recorded frames, max(0, 30 / rate - 1),
    // passed to the recorder. A rate below 1 is refused.
    bool SetRecordingFrameRate(int fps);
    int GetRecordingFrameRate() const;
    int GetRecordingFramesToSkip() const;

    // ---- run state ------------------------------------------------------------------------------
    int GetTrackingMode() const { return m_trackingMode.load(); }
    void SetTrackingMode(int mode) override;  // 0 to 4; others are refused
    bool IsArmed() const override { return m_armed.load(); }
    void SetArmed(bool armed) override { m_armed = armed; }
    bool HasReasonableObjects() const override { return m_reasonableObjects.load(); }
    void SetReasonableObjects(bool on) { m_reasonableObjects = on; }
    // The tracked objects of the mode against a quarter of the full frame: some active, found
    // object (the body, an LED or a marker) has a larger full-size area; false in mode 0.
    bool IsTrackedObjectTooLarge() const;
    // The complement of the check above; false in mode 0.
    bool AreTrackedObjectsSmallEnough() const;
    // Consecutive frames with objects small enough before the reasonable-objects flag is set
    // again after it was cleared.
    static constexpr int kReasonableObjectFrames = 5;
    bool IsRetrackMode() const { return m_retrack.load(); }
    void SetRetrackMode(bool on) { m_retrack = on; }
    bool IsShowStoredData() const { return m_showStoredData.load(); }
    void SetShowStoredData(bool on) { m_showStoredData = on; }
    // Whether the processor is acquiring live frames (cameras run).
    void SetAcquiring(bool on) { m_acquiring = on; }
    bool IsAcquiring() const { return m_acquiring.load(); }

    // ---- tracked animal and arena -------------------------------------------------------------
    // The tracked objects as the trackers left them (read under the processor lock). They are
    // changed only through the setters below and the processor's own trackers: the settings the
    // panes show and the copy the trackers draw and match with stay one.
    const QVX_OneRat& GetAnimal() const { return m_animal; }
    // The factory state of the LEDs and markers: their defaults, none active, none in the
    // averaged centre of gravity.
    void ResetTrackedObjectsToDefaults();
    // The body, the LEDs and the markers forget where they were found.
    void ForgetTrackedObjectPositions();
    QVX_Arena* GetArena() const { return m_arena.get(); }
    // The arena, made (empty, of this view) when there is none.
    QVX_Arena* EnsureArena();
    // Removes the arena: fiber chains and the animal's arena link go with it.
    void DeleteArena();

    // Arena outline shapes; each returns the new shape (owned by the arena) after its outline,
    // the arena polygon and bounds are rebuilt.
    QVX_Shape* AddArenaCircle(float x, float y, float s1, float s2, float angle, int operation);
    QVX_Shape* AddArenaEllipse(float x, float y, float s1, float s2, float angle, int operation);
    QVX_Shape* AddArenaRectangle(float x, float y, float s1, float s2, float angle, int operation);
    // An empty polygon; the caller adds points, calls BuildContour and RebuildScene.
    QVX_FreehandShape* AddArenaFreehand(float angle, int operation);
    // Grows the bounding box of arena shape i to include (x, y); false for a bad index.
    bool ExtendArenaShapeBounds(int i, int x, int y);

    // Zones of the arena (made when there is none). Returns the zone, or null.
    QVX_BasicZOI* AddZone(std::unique_ptr<QVX_BasicZOI> zone);
    QVX_BasicZOI* AddStaticZone();
    QVX_DynamicZOI* AddDynamicZone();
    int GetZoneCount() const;
    QVX_BasicZOI* GetZone(int i) const;
    // Deletes zone i; event and sequence references to it become none and references to later
    // zones move down by one (the analysis events follow through RemoveZoneAnalysisEvent). A
    // photometry view also drops fiber i.
    bool DeleteZone(int i);
    // Every single event's per-zone states sized to the arena's zone count (zero-filled);
    // called after zones are added or deleted.
    void SetEventsZoneCount();
    // Zone shapes on zone `zone` of the arena; null for a zone position that is not valid.
    QVX_Shape* AddZoneCircle(int zone, float x, float y, float s1, float s2, float angle, int operation);
    QVX_Shape* AddZoneEllipse(int zone, float x, float y, float s1, float s2, float angle, int operation);
    QVX_Shape* AddZoneRectangle(int zone, float x, float y, float s1, float s2, float angle, int operation);
    QVX_FreehandShape* AddZoneFreehand(int zone, float angle, int operation);
    bool ExtendArenaZoneShapeBounds(int zone, int shape, int x, int y);
    // Builds the polygons and bounds of the arena and all zones for the current frame.
    void RebuildScene();

    // ---- photometry fibers ------------------------------------------------------------------------
    // Inserts a chain for fiber i (0 to the chain count) sized at the processor's frame rate.
    bool AddPhotometryFiber(int i);
    bool RemoveFiber(int i);
    void RemoveAllFibers();
    int GetFiberCount() const;
    QVX_PhotoFiberChain* GetFiber(int i) const;
    // One chain per arena zone, all fresh.
    void InitPhotometryFunction();
    // Resets fiber i's stages (sizes stay).
    bool ResetPhotometryFiber(int i);
    bool SetFiberRatioTimeConstant(int i, double seconds);
    bool SetFiberAveragingWindow(int i, double seconds);
    bool SetFiberF0Window(int i, double seconds);
    double GetFiberRatioTimeConstant(int i) const;
    double GetFiberAveragingWindow(int i) const;
    double GetFiberF0Window(int i) const;

    // ---- single events ---------------------------------------------------------------------------
    // Appends an event numbered after the last one, named by view and edition (see the .cpp),
    // with a colour unlike every other event's.
    QVX_TrackEvent* AddEvent();
    int GetEventCount() const;
    QVX_TrackEvent* GetEvent(int i) const;
    int GetEventIndex(const QVX_TrackEventBasic* event) const;
    // References to event i in the global and this source's combinations become none; later
    // indices move down by one; its output line is freed. False for a bad index.
    bool DeleteEvent(int i);
    void DeleteAllEvents();
    std::string FormatEventName(int number) const;
    std::string FormatEventShortName(int number) const;

    std::string GetEventName(int i) const;
    bool SetEventName(int i, const std::string& name);
    std::string GetEventLabel(int i) const;
    bool SetEventLabel(int i, const std::string& label);
    int GetEventTarget(int i) const;
    bool SetEventTarget(int i, int target);       // 0 to 6
    int GetEventCondition(int i) const;
    bool SetEventCondition(int i, int condition); // 0 to 3
    int GetEventZone(int i) const;
    bool SetEventZone(int i, int zone);
    double GetEventThreshold(int i) const;
    bool SetEventThreshold(int i, double threshold);
    int GetEventTimeThreshold(int i) const;
    bool SetEventTimeThreshold(int i, int frames);  // frames, 0 or more
    COLORREF GetEventColor(int i) const;
    bool SetEventColor(int i, int red, int green, int blue);
    int GetEventBitNumber(int i) const;
    // Output line -1 (none) or 0..11: the old line is freed, the new one marked used.
    bool SetEventBitNumber(int i, int line);
    int GetEventSignalType(int i) const;
    bool SetEventSignalType(int i, int type);  // 0 pulse, 1 level
    double GetEventPulseDuration(int i) const;
    bool SetEventPulseDuration(int i, double seconds);  // above 0
    int GetEventActiveLed(int i) const;
    bool SetEventActiveLed(int i, int led);  // -1 to 2
    int GetEventActiveMarker(int i) const;
    bool SetEventActiveMarker(int i, int marker);  // -1 to 11
    bool GetEventUseAvCG(int i) const;
    bool SetEventUseAvCG(int i, bool on);
    double GetEventAngleTolerance(int i) const;
    bool SetEventAngleTolerance(int i, double radians);
    double GetEventRawPhotoThreshold(int i) const;
    bool SetEventRawPhotoThreshold(int i, double value);
    double GetEventComputedPhotoThreshold(int i) const;
    bool SetEventComputedPhotoThreshold(int i, double value);
    int GetEventPhotoDataSource(int i) const;
    bool SetEventPhotoDataSource(int i, int source);  // 0 raw, 1 (F - F0)/F0
    bool IsZoneUsedByEvents(int zone) const;
    bool IsSequenceUsedByEvent(int sequence) const;

    // For the source event directory of the global event lists: these take no lock, because
    // the global lists' lock may be held (which comes after the processor lock). A caller that
    // needs a stable view holds the processor locks first.
    int PeekEventCount() const { return static_cast<int>(m_events.size()); }
    const QVX_TrackEventBasic* PeekEvent(int i) const { return Event(i); }
    int PeekCombinationCount() const { return static_cast<int>(m_combinations.size()); }
    const QVX_TrackEventBasic* PeekCombination(int i) const { return Comb(i); }

    // ---- analysis events -------------------------------------------------------------------------
    QVX_TrackEventAnal* AddAnalysisEvent();
    int GetAnalysisEventCount() const;
    QVX_TrackEventAnal* GetAnalysisEvent(int i) const;
    void ResetAnalysisEvents();

    // ---- analysis events: settings, lookups and evaluation ----------------------------------------
    // Setters of analysis event i; false for a bad index. Target 0 zone, 1 zone sequence (others
    // are refused); the zone is a zone position for target 0 and a sequence position for target 1.
    bool SetAnalysisEventTarget(int i, int target);
    bool SetAnalysisEventZone(int i, int zone);
    bool SetAnalysisEventUseAvCG(int i, bool on);
    bool SetAnalysisEventActiveLed(int i, int led);        // -1 none, 0 to 2
    bool SetAnalysisEventActiveMarker(int i, int marker);  // -1 none, 0 to 11
    // Index of the analysis event whose target is that zone or sequence, -1 when none.
    int FindZoneAnalysisEvent(int zone) const;
    int FindSequenceAnalysisEvent(int sequence) const;
    // After sequence s was deleted (DeleteZoneSequence): removes its analysis event; the analysis
    // events of later sequences move down by one. False when it had none.
    bool DeleteSequenceAnalysisEvent(int sequence);
    // After zone z was deleted (negative: nothing): removes the first analysis event of zone z;
    // every later zone analysis event above z moves down by one and starts afresh. False when
    // zone z had none.
    bool RemoveZoneAnalysisEvent(int zone);
    // Removes every analysis event (the single events stay).
    void DeleteAllAnalysisEvents();
    // The per-frame evaluation advances every analysis event with each frame it evaluates
    // (analysiseval.h); the session analysis replays records through them on its own
    // (sessionreplay.h) while the evaluation gate keeps the frame path off.
    // ---- end of analysis events: settings, lookups and evaluation ------------------------------

    // ---- combinations ------------------------------------------------------------------------------
    QVX_EventComb* AddEventCombination();
    int GetCombinationCount() const;
    QVX_EventComb* GetCombination(int i) const;
    // References to combination i in this source's other combinations become none, later
    // indices move down by one; its output line is freed. False for a bad index.
    bool DeleteCombination(int i);
    void DeleteAllCombinations();
    std::string FormatCombinationName(int number) const;
    std::string FormatCombinationShortName(int number) const;
    int GetCombinationBitNumber(int i) const;
    bool SetCombinationBitNumber(int i, int line);
    int GetCombinationSignalType(int i) const;
    bool SetCombinationSignalType(int i, int type);
    bool SetCombinationPulseDuration(int i, double seconds);
    // Sets operand k (0 or 1) of combination i. A reference that would make the combination
    // depend on itself, directly or through other combinations of this source, is refused.
    bool SetCombinationOperand(int i, int k, int kind, int source, int index);
    bool SetCombinationOperation(int i, int operation);  // 0 and, 1 or, 2 not, 3 xor

    // ---- zone sequences ------------------------------------------------------------------------------
    QVX_ZoneSeq* AddZoneSequence();
    int GetSequenceCount() const;
    QVX_ZoneSeq* GetSequence(int i) const;
    bool AddSequenceZone(int i);
    bool SetSequenceZone(int i, int position, int zone);
    bool RemoveSequenceZone(int i, int position);
    int GetSequenceZoneCount(int i) const;
    int GetSequenceZone(int i, int position) const;
    // Removes sequence i; event references to it become none, later ones move down by one (its
    // analysis event goes through DeleteSequenceAnalysisEvent).
    bool DeleteZoneSequence(int i);
    void DeleteAllSequences();
    bool IsZoneInSequences(int zone) const;

    // ---- event states --------------------------------------------------------------------------------
    // Resets every single event's and combination's computed state; with outputsOff the
    // digital outputs of their lines are switched off first.
    void ResetAllEventStates(bool outputsOff);
    bool ResetEventState(int i);
    bool ResetCombinationState(int i);
    void ResetAllCombinationStates();
    // While raised, the per-frame event evaluation does not run unless the recorder has
    // started recording (the analysis jobs raise it).
    void SetEventEvaluationGate(bool raised) { m_evaluationGate = raised; }
    bool GetEventEvaluationGate() const { return m_evaluationGate.load(); }
    // Whether the per-frame worker runs the tracker on a played file's frames (set by the main
    // frame's session modes: off while sessions are added, on otherwise). Camera frames are
    // always tracked, so a mode left behind in the Files configuration never stops a live
    // recording's tracking.
    void SetTrackingEnabled(bool on) { m_trackingEnabled = on; }
    bool IsTrackingEnabled() const { return m_trackingEnabled.load(); }
    // The LED and marker connection lists that connection-angle events measure (not owned;
    // null for none).
    void SetEventConnectionLists(const CMrkConnect* leds, const CMrkConnect* markers);

    // ---- frames ------------------------------------------------------------------------------------
    // Frame thread of a camera view, processor lock not held: takes the slot's frame under the
    // lock, resets the frame-ready event, runs the frame, and afterwards feeds the
    // synchronisation ring. False when the slot was empty or the frame was skipped.
    bool TakeAndProcessCameraFrame(QVX_CameraFrameSlot& slot, HANDLE frameReadyEvent);
    // File-playback thread, processor lock not held: reads and runs the shown frame of the
    // open video file. False with no file, an unreadable frame or a skipped frame.
    bool ProcessCurrentFileFrame();
    // Runs one frame through the pipeline; takes the lock. False when the frame was skipped
    // (the source's loading flag is set). Callers must not hold the processor lock when they
    // want the synchronisation ring fed (it is pushed after the lock is released).
    bool ProcessFrame(const QVX_FrameData& frame);
    // The source's own play state, in the values of the global file playback state (0 playing,
    // 1 stopped, 2 paused, 3 recording from the file): set by the playback commands and when a
    // file is opened in the source; a closed file leaves the source stopped.
    void SetPlayState(int state) { m_playState = state; }
    int GetPlayState() const { return m_playState.load(); }
    // Whether the source's events are shown: set when the source is switched on as a camera or
    // a file, cleared when it is switched off.
    void SetEventDisplayFlag(bool on) { m_eventDisplay = on; }
    bool GetEventDisplayFlag() const { return m_eventDisplay.load(); }
    // The file frame that playback shows next (set by the playback tick).
    void SetShownFrameIndex(int index);
    int GetShownFrameIndex() const;
    // The file frames `first` to `last` are processed next, in order, and `last` is shown: the
    // frames before it are tracked, measured, evaluated and synchronised as every frame is, but
    // not handed to the display (a playback tick that moves a file on by more than one frame).
    // `first` above `last` processes `last` alone. Each frame of the range adds one to the
    // processed or the skipped frames (an unreadable shown frame to neither).
    void SetShownFrameRange(int first, int last);
    // The recorded time (seconds from the recording's start) of frame `index` of the open file:
    // the time its per-frame data carry, or, for files without them, index / frame rate.
    double GetFileFrameTime(int index) const;
    // The last frame of the open file whose recorded time is not after `seconds`; -1 before the
    // first frame or without a file.
    int GetFileFrameIndexAt(double seconds) const;
    // The recorded time of the file frame processed last (0 before any).
    double GetProcessedFileFrameTime() const;
    // A played frame of the open recording shows the track stored with it: a file source with
    // the recording's per-frame data, in system types 5 to 8 while the show-stored-data flag is
    // set, in the others while the retrack flag is clear (processor lock held).
    bool ShowsStoredTrack() const;

    // Counters since the last SetFrameRate or ResetFrameCounters.
    int GetFramesProcessed() const { return m_framesProcessed.load(); }
    int GetFramesSkipped() const { return m_framesSkipped.load(); }
    void ResetFrameCounters();

    // ---- ITrackModeSource ---------------------------------------------------------------------------
    bool HasSourceType() const override { return GetSourceType() != kSourceTypeNone; }
    bool IsCameraSource() const override { return GetSourceType() == kSourceTypeCamera; }
    bool IsFileSource() const override { return GetSourceType() == kSourceTypeFile; }
    bool IsFileOpen() const override { return IsVideoFileOpen(); }
    bool IsBehavioralView() const override { return IsBehaviourView(); }
    bool IsRecording() const override;
    bool IsRecordStarted() const override;
    bool IsPaused() const override;
    bool AreRecordingFilesOpen() const override;
    bool IsRemoteInputBHigh() const override;
    double GetDataBytesWritten() const override;
    double GetRecordedTime() const override;
    double GetRemainingSpace() const override;
    double EstimateSecondsRemaining() override;
    std::string GetRecordingFolder() const override;
    bool IsRetrackAviMode() const override { return IsRetrackMode(); }
    void StartRecordingAt(LONGLONG stamp) override;
    void StopRecordingAt(LONGLONG stamp) override;
    void PauseRecordingAt(LONGLONG stamp) override;
    void ResumeRecordingAt(LONGLONG stamp) override;
    void DiscardRecording() override;
    void OpenRecordingFilesInAdvance() override;
    void PrepareRecordingFiles() override;
    void RefreshRemainingSpace() override;
    void MarkRecordingStarted() override;
    void LockProcessor() override { Lock(); }
    void UnlockProcessor() override { Unlock(); }

    // ---- settings loading (sourceprocessor_settings.cpp) ----------------------------------------
    // Replaces the arena by a new empty one of this view named "Arena"; the fiber chains go.
    QVX_Arena* ResetArena();
    // The arena's transparency (0 when there is no arena); setting it makes no arena.
    void SetArenaTransparency(float transparency);
    float GetArenaTransparency() const;
    // ---- end of settings loading ------------------------------------------------------------------

    // ---- tracker and visualisation settings (sourceprocessor_trackers.cpp) ----------------------
    // The trackers' parameters, the LED and marker connections, the drawing settings of this
    // view (g_VisualizStruct / g_VisualizPhotoStruct of the view), the recording options, the
    // stored camera settings and the scale calibration. Every call takes the processor lock.
    // Setters refuse values outside the ranges given (false, nothing changed); LED indices are
    // 0 to 2 and marker indices 0 to 11. Colours are red, green, blue.
    // Every value of this block back to its factory default: tracker parameters, recording
    // options, source options, stored camera and scale calibration (the connection lists are
    // emptied by their owner, the settings reset).
    void ResetTrackerSettingsToDefaults();
    // Gives the tracked objects the colours of the tracker settings and the view's tracking-window
    // colour (done at construction and by the reset above).
    void ApplySettingsColorsToObjects();
    void ApplyTrackingWindowColorToObjects();
    // Whole-body tracker.
    bool SetObjectBackgroundType(int type);  // 0 or 1
    int GetObjectBackgroundType() const;
    void SetBodyThreshold(int threshold);
    int GetBodyThreshold() const;
    bool SetContourTreatment(int treatment);  // 0 to 3
    int GetContourTreatment() const;
    void SetBodyDetailFilter(int level);
    int GetBodyDetailFilter() const;
    void SetBodyCloseContourLevel(int level);
    int GetBodyCloseContourLevel() const;
    void SetBodyMinArea(int area);
    int GetBodyMinArea() const;
    void SetBodyMaxArea(int area);
    int GetBodyMaxArea() const;
    void SetMotionMeasureOn(bool on);
    bool IsMotionMeasureOn() const;
    void SetBackgroundUse(int use);
    int GetBackgroundUse() const;
    void SetBodyTrackColor(int red, int green, int blue);
    QVX_Rgb GetBodyTrackColor() const;
    void SetBodyCGColor(int red, int green, int blue);
    QVX_Rgb GetBodyCGColor() const;
    void SetBodyContourColor(int red, int green, int blue);
    QVX_Rgb GetBodyContourColor() const;
    void SetBodyFillContourColor(int red, int green, int blue);
    QVX_Rgb GetBodyFillContourColor() const;
    void SetBodyCGSentToMmf(bool on);
    bool IsBodyCGSentToMmf() const;
    void SetMotionMeasureSentToMmf(bool on);
    bool IsMotionMeasureSentToMmf() const;
    // Whether the whole-body tracker's background image has been taken.
    void SetTrackerSetUp(bool on);
    bool IsTrackerSetUp() const;
    // LED tracker.
    void SetAutoLedColors(bool on);
    bool IsAutoLedColors() const;
    void SetLedDetailFilterUsed(bool on);
    bool IsLedDetailFilterOn() const;
    void SetLedMinArea(int area);  // all three LEDs
    int GetLedMinArea() const;
    void SetLedMaxArea(int area);
    int GetLedMaxArea() const;
    bool SetLedThreshold(int led, int threshold);  // 0 to 255
    int GetLedThreshold(int led) const;            // -1 for a bad index
    bool SetLedActive(int led, bool on);
    bool IsLedActive(int led) const;
    int CountActiveLeds() const;
    // The arena holds a dynamic zone that follows LED i (A) / marker i (B).
    bool HasFiberZoneA(int led) const;
    bool HasFiberZoneB(int marker) const;
    bool SetLedTargetColor(int led, int red, int green, int blue);
    QVX_Rgb GetLedTargetColor(int led) const;
    bool SetLedTrackColor(int led, int red, int green, int blue);
    QVX_Rgb GetLedTrackColor(int led) const;
    bool SetLedCGColor(int led, int red, int green, int blue);
    QVX_Rgb GetLedCGColor(int led) const;
    bool SetLedContourColor(int led, int red, int green, int blue);
    QVX_Rgb GetLedContourColor(int led) const;
    bool SetLedContourFillColor(int led, int red, int green, int blue);
    QVX_Rgb GetLedContourFillColor(int led) const;
    bool SetLedCGSentToMmf(int led, bool on);
    bool IsLedCGSentToMmf(int led) const;
    bool SetLedInAvCG(int led, bool on);
    bool IsLedInAvCG(int led) const;
    // The LEDs' unit target colours from their target colours.
    void UpdateLedColorVectors();
    // Colour-marker tracker.
    void SetAutoMarkerColors(bool on);
    bool IsAutoMarkerColors() const;
    void SetMarkerDetailFilter(int level);
    int GetMarkerDetailFilter() const;
    void SetAllMarkersMinArea(int area);
    void SetAllMarkersMaxArea(int area);
    bool SetMarkerMinArea(int marker, int area);
    int GetMarkerMinArea(int marker) const;
    bool SetMarkerMaxArea(int marker, int area);
    int GetMarkerMaxArea(int marker) const;
    bool SetMarkerActive(int marker, bool on);
    bool IsMarkerActive(int marker) const;
    int CountActiveMarkers() const;
    bool SetMarkerTargetColor(int marker, int red, int green, int blue);
    QVX_Rgb GetMarkerTargetColor(int marker) const;
    bool SetMarkerThreshold(int marker, int threshold);  // 0 to 255
    int GetMarkerThreshold(int marker) const;
    bool SetMarkerTrackColor(int marker, int red, int green, int blue);
    QVX_Rgb GetMarkerTrackColor(int marker) const;
    bool SetMarkerCGColor(int marker, int red, int green, int blue);
    QVX_Rgb GetMarkerCGColor(int marker) const;
    bool SetMarkerContourColor(int marker, int red, int green, int blue);
    QVX_Rgb GetMarkerContourColor(int marker) const;
    bool SetMarkerContourFillColor(int marker, int red, int green, int blue);
    QVX_Rgb GetMarkerContourFillColor(int marker) const;
    bool SetMarkerSensitivity(int marker, int threshold);  // 0 to 255
    int GetMarkerSensitivity(int marker) const;
    bool SetMarkerHue(int marker, int degrees);  // 0 to 360
    int GetMarkerHue(int marker) const;
    bool SetMarkerHueTolerance(int marker, int tolerance);  // 0 to 255 each below
    int GetMarkerHueTolerance(int marker) const;
    bool SetMarkerSaturation(int marker, int percent);
    int GetMarkerSaturation(int marker) const;
    bool SetMarkerSaturationTolerance(int marker, int tolerance);
    int GetMarkerSaturationTolerance(int marker) const;
    bool SetMarkerValue(int marker, int percent);
    int GetMarkerValue(int marker) const;
    bool SetMarkerValueTolerance(int marker, int tolerance);
    int GetMarkerValueTolerance(int marker) const;
    bool SetMarkerCGSentToMmf(int marker, bool on);
    bool IsMarkerCGSentToMmf(int marker) const;
    bool SetMarkerInAvCG(int marker, bool on);
    bool IsMarkerInAvCG(int marker) const;
    // The marker's unit target colour; in tracking mode 3 also its colour table (an active
    // marker only, 16 MB).
    bool UpdateMarkerColorVector(int marker);
    // One or several animals (the LED tracker's and the marker tracker's flag).
    void SetMultipleAnimals(bool on);
    bool IsMultipleAnimals() const;
    void SetMarkerMultipleAnimals(bool on);
    bool IsMarkerMultipleAnimals() const;
    // The trackers behind the hooks take these parameters, and the tracked objects their areas,
    // before each frame (frame thread, lock held by the caller's frame step). Null: skipped.
    void CopyTrackerSettingsTo(QVX_TrackingFunctionBody* body, QVX_TrackingFunctionLED* leds,
                               QVX_TrackingFunctionMarkers* markers);
    // ---- retrack and redraw (sourceprocessor_retrack.cpp) ----
    // The tracking region (the full-size frame) passed to the LEDs, the markers and the body;
    // done whenever the frame geometry changes.
    void ApplyTrackingRegion();
    // The tracker runs again on the current frame from the tracking region; when not
    // acquiring, the shown file frame is marked stale so that playback processes it again.
    void RetrackLedsOnCurrentFrame();
    void RetrackMarkersOnCurrentFrame();
    void RetrackBodyOnCurrentFrame();
    // The LEDs or the markers reinitialised for the tracking region and their tracker reset
    // (the shown file frame marked stale when not acquiring).
    void ResetLedTracking();
    void ResetMarkerTracking();
    // The track layers presented again with this view's "Show whole track" setting.
    void RedrawTracks();
    // True once after a retrack or reset marked the shown file frame stale (the flag clears).
    bool TakeShownFrameStale() { return m_shownFrameStale.exchange(false); }
    // ---- end of retrack and redraw ----
    // The LED and the marker connections drawn between tracked LEDs and markers. The lists are
    // guarded by the processor lock: hold it (QVX_ProcessorLock) around their use.
    CMrkConnect& GetLedConnections() { return m_ledConnections; }
    const CMrkConnect& GetLedConnections() const { return m_ledConnections; }
    CMrkConnect& GetMarkerConnections() { return m_markerConnections; }
    const CMrkConnect& GetMarkerConnections() const { return m_markerConnections; }
    // The position in the LED or marker connection list of the connection with that id; -1
    // when there is none.
    int FindLedConnection(int id) const;
    int FindMarkerConnection(int id) const;
    // Tracking visualisation of this view.
    void SetTrackConnected(bool on);
    bool IsTrackShown() const;
    void SetWholeTrackShown(bool on);
    bool IsWholeTrackShown() const;
    bool SetTrackPointCount(int count);  // 1 or more
    int GetTrackPointCount() const;
    void SetTrackPointsShown(bool on);
    bool AreTrackPointsShown() const;
    void SetConnectionsShown(bool on);
    bool AreConnectionsShown() const;
    void SetCGShown(bool on);
    bool IsCGShown() const;
    bool SetCGShape(int shape);  // 0 to 4
    int GetCGShape() const;
    void SetCGSize(int size);
    int GetCGSize() const;
    void SetAvCGShown(bool on);
    bool IsAvCGShown() const;
    void SetAvCGColor(int red, int green, int blue);
    QVX_Rgb GetAvCGColor() const;
    void SetTrackingWindowShown(bool on);
    bool IsTrackingWindowShown() const;
    void SetTrackingWindowColor(int red, int green, int blue);
    QVX_Rgb GetTrackingWindowColor() const;
    void SetNoseShown(bool on);
    bool IsNoseShown() const;
    void SetNoseColor(int red, int green, int blue);
    QVX_Rgb GetNoseColor() const;
    void SetTailShown(bool on);
    bool IsTailShown() const;
    void SetTailColor(int red, int green, int blue);
    QVX_Rgb GetTailColor() const;
    void SetNoseTailPointSize(int size);
    int GetNoseTailPointSize() const;
    void SetContourShown(bool on);
    bool IsContourShown() const;
    void SetContourFilled(bool on);
    bool IsContourFilled() const;
    void SetAllContoursFilled(bool on);
    bool AreAllContoursFilled() const;
    void SetFillAllContoursColor(int red, int green, int blue);
    QVX_Rgb GetFillAllContoursColor() const;
    void SetTrackColoredByZone(bool on);
    bool IsTrackColoredByZone() const;
    float GetContourTransparency() const;
    float GetTrackTransparency() const;
    // Contour and track transparency are one setting for all eight views.
    static void SetContourTransparencyOfAllViews(float transparency);
    static void SetTrackTransparencyOfAllViews(float transparency);
    // Photometry visualisation of this view (heat maps, baseline, image coefficients, Y axes).
    QVX_VisualizPhotoStruct GetPhotoVisualiz() const;
    void SetPhotoVisualiz(const QVX_VisualizPhotoStruct& settings);
    // Recording options: outputs and on-video marks.
    QVX_DvrOptions GetDvrOptions() const;
    void SetAviOutput(bool on);
    bool IsAviOutputOn() const;
    void SetDvtOutput(bool on);
    bool IsDvtOutputOn() const;
    void SetCoordinateFileForAnalysis(bool on);
    bool IsCoordinateFileForAnalysis() const;
    bool SetCoordinateFileKind(int kind);  // 0 PVT, 1 DVT
    int GetCoordinateFileKind() const;
    void SetTimecodeVisible(bool on);
    bool IsTimecodeVisible() const;
    void SetFrameNumberVisible(bool on);
    bool IsFrameNumberVisible() const;
    void SetTimecodeLocation(int location);
    int GetTimecodeLocation() const;
    void SetTimecodeFormat(int format);
    int GetTimecodeFormat() const;
    void SetTimecodeColor(int red, int green, int blue);
    QVX_Rgb GetTimecodeColor() const;
    void SetFilenameVisible(bool on);
    bool IsFilenameVisible() const;
    void SetFilenameLocation(int location);
    int GetFilenameLocation() const;
    void SetFilenameColor(int red, int green, int blue);
    QVX_Rgb GetFilenameColor() const;
    void SetNthFrameMarkVisible(bool on);
    bool IsNthFrameMarkVisible() const;
    void SetNthFrameLocation(int location);
    int GetNthFrameLocation() const;
    void SetNthFrameColor(int red, int green, int blue);
    QVX_Rgb GetNthFrameColor() const;
    // Per-source options of the common blocks.
    void SetMpegQuality(int quality);
    int GetMpegQuality() const;
    bool SetSendCoordsMode(int mode);  // 0 to 3
    int GetSendCoordsMode() const;
    void SetBrightness(float brightness);  // file playback
    float GetBrightness() const;
    void SetContrast(float contrast);
    float GetContrast() const;
    // A settings load puts an open file's playback back to normal: brightness and contrast 1.0,
    // the file's own frame rate, the shown frame redrawn. (The play speed is the main frame's.)
    void ResetFilePlaySpeed();
    void SetJitterDetection(bool on);
    bool IsJitterDetectionOn() const;
    // Speed window in seconds (above 0); the tracked objects' speed windows become that many
    // frames at the working rate (at least 2).
    bool SetSpeedWindow(double seconds);
    double GetSpeedWindow() const;
    // Frames between two sync output pulses, clamped to 0 to 10.
    void SetNthFrameInterval(int frames);
    int GetSyncPulseInterval() const;
    // Stored camera settings: applied to the camera when its capture starts, kept while the
    // source's camera model is not connected.
    void SetStoredCameraSettings(const QVX_StoredCameraSettings& settings);
    bool GetStoredCameraSettings(QVX_StoredCameraSettings& settings) const;  // false: none kept
    bool HasStoredCameraSettings() const;
    void ClearStoredCameraSettings();
    // Scale calibration (the model: model/sessioncalib.h).
    // The calibration of a source nobody calibrated yet (::DefaultScaleCalibration).
    static SessionScaleCalibration DefaultScaleCalibration(int width, int height)
    {
        return ::DefaultScaleCalibration(width, height);
    }
    // The calibration back to those defaults for the current full-size frame.
    void ResetScaleCalibration();
    // The distance of a move of (dx, dy) pixels in calibrated units (per-axis factors) while
    // the calibration is used, else in pixels.
    double ScaledDistance(double dx, double dy) const;
    SessionScaleCalibration GetScaleCalibration() const;
    void SetScaleCalibration(const SessionScaleCalibration& calibration);
    void SetCalibrationChanged(bool changed);
    bool IsCalibrationChanged() const;
    void SetScaleCalibrationUsed(bool on);
    bool IsScaleCalibrationUsed() const;
    bool SetCalibrationUnits(int units);  // 0 or 1
    int GetCalibrationUnits() const;
    bool SetCalibrationType(int type);  // 0, 1 or 2
    int GetCalibrationType() const;
    void SetCalibrationBarColor(int red, int green, int blue);
    COLORREF GetCalibrationBarColor() const;  // 0x00BBGGRR
    // The bar-end setters refuse (false, nothing changed) ends that fail plausible::BarEnds.
    bool SetOneBarEnds(int x1, int y1, int x2, int y2);
    std::array<int, 4> GetOneBarEnds() const;
    void SetOneBarLength(double units);
    double GetOneBarLength() const;
    bool SetHorizontalBarEnds(int x1, int y1, int x2, int y2);
    std::array<int, 4> GetHorizontalBarEnds() const;
    void SetHorizontalBarLength(double units);
    double GetHorizontalBarLength() const;
    bool SetVerticalBarEnds(int x1, int y1, int x2, int y2);
    std::array<int, 4> GetVerticalBarEnds() const;
    void SetVerticalBarLength(double units);
    double GetVerticalBarLength() const;
    // Real units per pixel along x and along y. One bar gives both: its length over its pixel
    // length (single precision, truncated to whole pixels). Two bars: the horizontal bar's
    // length over its x extent, the vertical bar's over its y extent. 1 for a factor whose bar
    // has no pixel length or no real length, and for type 2.
    double GetUnitsPerPixelX() const;
    double GetUnitsPerPixelY() const;
    // The mean of the two factors, for measures that take one factor (speeds, radii).
    double GetMeanUnitsPerPixel() const;
    // Speed events compare the tracked speed with this value (the threshold in calibrated
    // units when the calibration is used). False for a bad index.
    bool SetEventScaledSpeedThreshold(int i, double threshold);
    double GetEventScaledSpeedThreshold(int i) const;
    // Every speed event's scaled threshold from its threshold and the calibration in use.
    void UpdateScaledSpeedThresholds();

    // ---- eventstat: what the event statistics view reads (sourceprocessor_eventstat.cpp) ------
    // Set while the event statistics view exists (it shows this source's events).
    void SetEventStatViewOpen(bool open) { m_eventStatViewOpen = open; }
    bool IsEventStatViewOpen() const { return m_eventStatViewOpen.load(); }
    // True when the object that single event i follows is detected in the current frame: always
    // in whole-body mode (1); in LED mode (2) the averaged centre of gravity when the event uses
    // it, else the event's LED (false for a negative index); in the marker modes (3, 4) the
    // averaged centre or the event's marker alike; false in any other mode or for a bad index.
    bool IsEventObjectFound(int i) const;
    // The name of zone sequence i; empty for a bad index.
    std::string GetSequenceName(int i) const;
    // ResetEventState(i), with switchOff first switching the event's output line off (when the
    // trigger box is open and the event drives a line). False for a bad index.
    bool ResetEventState(int i, bool switchOff);
    // The same for combination i.
    bool ResetCombinationState(int i, bool switchOff);
    // ---- end of the eventstat block --------------------------------------------------------------

private:
    std::atomic<bool> m_eventStatViewOpen{false};  // eventstat block
    QVX_BodyTrackerSettings m_bodySettings;
    QVX_LedTrackerSettings m_ledSettings;
    QVX_MarkerTrackerSettings m_markerSettings;
    QVX_DvrOptions m_dvr;
    std::string m_serverFileName;
    std::uint64_t m_recordingTimeZero = 0;
    std::atomic<int> m_equipmentMode{0};
    bool m_countdownShown = false;
    int m_countdownValue = 0;
    bool m_elapsedCheckArmed = false;
    // Per-frame tests of the recording conditions (under m_lock, frame threads).
    void CheckRecordingConditions();
    bool m_durationNoticePosted = false;
    bool m_startLineWasOn = true;  // a line already high when the test begins is no rising edge
    bool m_stopLineWasOn = true;
    QVX_SourceOptions m_sourceOptions;
    void PushRecordingOptions();  // the output choices and the MPEG quality into the recorder
    void ApplyJitterDetectionToObjects();  // the jitter option into the animal's 16 objects
    void ApplySpeedWindowToObjects();      // the speed window and the frame period into the objects
    void ResetFiberSignalRange();          // the photometry function's (F - F0)/F0 range starts over
    // View helpers (under m_lock).
    bool m_colorPickMode = false;
    bool m_colorPickLatched = false;
    bool m_colorPickFlag = false;
    int m_colorPickX = -1;
    int m_colorPickY = -1;
    bool m_freezeFrame = false;
    bool m_magnifierVisible = false;
    bool m_frameHold = false;
    std::vector<std::uint8_t> m_frozenPixels;  // the kept frame's bytes while frozen
    QVX_FrameData m_frozenFrame;               // its geometry (data points into m_frozenPixels)
    bool m_hasFrozenFrame = false;
    // The frame the display gets: the frame itself, or the kept one while frozen.
    const QVX_FrameData& FrameForDisplay(const QVX_FrameData& frame);
    QVX_StoredCameraSettings m_storedCamera;
    bool m_hasStoredCamera = false;
    bool m_trackerSetUp = false;
    SessionScaleCalibration m_calibration;
    bool m_calibrationChanged = false;
    CMrkConnect m_ledConnections;
    CMrkConnect m_markerConnections;

public:
    // ---- end of tracker and visualisation settings ------------------------------------------

    // ---- recording commands with the processor's own stamp, and the recorded values ------------
    // (sourceprocessor_recordcmds.cpp) Each takes the processor lock and a performance-counter
    // stamp of its own, then acts as the *At operation with that stamp: start (the recorder
    // opens its files), stop, pause, resume. No recorder: nothing.
    void StartRecordingNow();
    void StopRecordingNow();
    void PauseRecording();
    void ResumeRecording();
    // After a remote stop: the recorder opens the files of its next recording in advance, or
    // cancels its arm.
    void RearmRecorder();
    // The file name a recording server left for this source's recording (filled from outside the
    // program; empty when none came). Read when the server says that its name is there.
    std::string GetServerFileName() const;
    void SetServerFileName(std::string name);
    // The recording server's time zero (40 bits) of this source's recordings. The first camera
    // source also keeps it process-wide (GetProcessRecordingTimeZero), the value the server's
    // second form of the notice reports. SetTimeZeroReceived sets the process-wide flag.
    void SetRecordingTimeZero(std::uint64_t timeZero);
    std::uint64_t GetRecordingTimeZero() const;
    static std::uint64_t GetProcessRecordingTimeZero();
    void SetTimeZeroReceived(bool received);
    static bool IsTimeZeroReceived();
    // The experiments root folder, handed on to the recorder (which keeps a copy); "" without
    // a recorder.
    void SetDataRoot(const std::string& root);
    std::string GetDataRoot() const;
    // The delayed start's countdown shown over the video: on or off and the whole seconds left.
    void SetCountdownShown(bool shown);
    bool IsCountdownShown() const;
    void SetCountdownValue(int seconds);
    int GetCountdownValue() const;
    // 0 when external equipment drives the recordings, 3 when this system does (the external
    // recording input is then ignored).
    void SetEquipmentMode(int mode) { m_equipmentMode.store(mode); }
    int GetEquipmentMode() const { return m_equipmentMode.load(); }
    // Arms the per-frame check of a started run (stop after a duration).
    void SetElapsedCheckArmed(bool armed);
    bool IsElapsedCheckArmed() const;
    // The recording conditions the frame threads test, the same for every source: the duration
    // after which a recording stops (0 none), and the input events whose line starts an armed
    // recording and stops a running one (-1 none).
    struct RecordingTriggers {
        double stopAfterSeconds = 0.0;
        int startInputEvent = -1;
        int stopInputEvent = -1;
    };
    static void SetRecordingTriggers(const RecordingTriggers& triggers);
    static RecordingTriggers GetRecordingTriggers();
    // Recorder notices of the conditions (WM_USER+1 codes).
    static constexpr std::uint32_t kNoticeStopDurationElapsed = 7;
    static constexpr std::uint32_t kNoticeStopInputEvent = 8;
    static constexpr std::uint32_t kNoticeStartInputEvent = 9;
    // F of fiber i as the photometry step measured it (the trackers' chain when they keep one,
    // else the processor's own); 0 when there is no such fiber.
    float GetFiberSignal(int i) const;
    // F0 and (F - F0)/F0 of fiber i from its stages, each NaN while that fiber's stages are not
    // all ready (or there is no such fiber): what a recording stores beside F.
    void GetFiberComputedValues(int i, float& f0, float& dff) const;
    // The positions of the tracked objects a behaviour recording stores, in object order: the
    // body (whole-body mode), each active LED (LED mode) or each active marker (marker modes), as
    // x, y pairs into `xy` (-1, -1 for an object not found). Returns the number of objects, at
    // most maxObjects; 0 in tracking mode 0.
    int GetRecordedPositions(float* xy, int maxObjects) const;
    // The tracking descriptor of this view's binary data file (sourceprocessor_recording.cpp).
    RecTrackingDescriptor BuildTrackingDescriptor() const;
    // ---- end of recording commands and recorded values ------------------------------------------

private:
    friend class QVX_EventEvaluator;
    // ---- analysis-event evaluation (analysiseval.h) ----
    friend class QVX_AnalysisEvaluator;
    std::unique_ptr<QVX_AnalysisEvaluator> m_analysisEval;
    // ---- end of analysis-event evaluation ----
    // The event evaluation step of the pipeline (eventeval.h).
    void EvaluateEvents(const QVX_FrameData& frame);
    bool ProcessFrameLocked(const QVX_FrameData& frame, QVX_SyncSlot* sync);
    // The number the synchronisation thread matches this frame by: the frames processed since
    // the counters started plus the camera frames lost on the way to this view, so that the
    // frames of one trigger carry one number in every view.
    int SyncFrameNumber(const QVX_FrameData& frame);
    // After a frame's tracking: the reasonable-objects flag follows the trackers' results and
    // every change is posted to the notify window (WM_USER+3, wParam 1 or 0).
    void UpdateReasonableObjects();
    int m_reasonableFrames = 0;  // consecutive frames with objects small enough
    void ProcessPhotometryFrame(const QVX_FrameData& frame);
    void ProcessBehaviourFrame(const QVX_FrameData& frame);
    void PushSync(const QVX_SyncSlot& slot);
    void SignalResult();
    void AfterShapeAdded(QVX_BasicZOI& owner);
    QVX_Shape* AddShapeTo(QVX_BasicZOI& owner, std::unique_ptr<QVX_Shape> shape);
    QVX_TrackEvent* Event(int i) const;
    QVX_EventComb* Comb(int i) const;
    QVX_ZoneSeq* Seq(int i) const;
    void FreeOutputLine(int line);
    void UseOutputLine(int line, double pulse, int signalType);
    COLORREF PickEventColor();
    bool CombinationReaches(int from, int target, int depth) const;
    // The wavelength text of a photometry view ("465", "560", "410") or "Beh" for the
    // behaviour view in systems 7 and 8; empty elsewhere.
    std::string WavelengthPrefix() const;

    mutable CRITICAL_SECTION m_lock;
    const int m_view;
    CVantorEdition m_edition;
    int m_systemType = 0;
    std::atomic<int> m_viewType{kViewTypeBehaviour};
    std::atomic<int> m_sourceType{kSourceTypeNone};
    std::atomic<float> m_displayScale{1.0f};

    HWND m_notifyWnd = nullptr;
    QVX_TrackerHooks* m_hooks = nullptr;
    IRecorderControl* m_recorder = nullptr;
    IFrameDisplay* m_display = nullptr;
    IVideoFileSource* m_file = nullptr;
    QVX_CombOutputPort* m_outputPort = nullptr;

    QVX_Frame m_frame;
    int m_refWidth = 640;
    int m_refHeight = 480;
    int m_frameRate = 30;
    std::atomic<int> m_cameraFrameRate{30};  // read without the lock (see the lock order above)
    int m_recordingFrameRate = 30;
    int m_recordingSkip = 0;

    std::atomic<int> m_trackingMode{0};
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_reasonableObjects{false};
    std::atomic<bool> m_retrack{false};
    std::atomic<int> m_trialIndex{-1};
    std::atomic<bool> m_showStoredData{false};
    std::atomic<bool> m_acquiring{false};
    std::atomic<bool> m_syncEnabled{false};

    QVX_OneRat m_animal;
    std::unique_ptr<QVX_Arena> m_arena;
    std::vector<std::unique_ptr<QVX_PhotoFiberChain>> m_fibers;
    std::vector<std::unique_ptr<QVX_TrackEvent>> m_events;
    std::vector<std::unique_ptr<QVX_TrackEventAnal>> m_analysisEvents;
    std::vector<std::unique_ptr<QVX_EventComb>> m_combinations;
    std::vector<std::unique_ptr<QVX_ZoneSeq>> m_sequences;
    std::mt19937 m_colorRandom;

    std::vector<std::uint8_t> m_frameBuffer;  // the frame taken from the camera slot
    int m_shownFrame = 0;
    int m_catchUpFrom = 0;  // the first file frame processed before m_shownFrame (SetShownFrameRange)
    bool m_displaySuppressed = false;  // a caught-up file frame: not handed to the display
    // The tracked objects of the mode take the positions of the played frame's per-frame data.
    void LoadStoredTrack();
    double m_processedFileTime = 0.0;
    std::atomic<int> m_playState{1};
    std::atomic<bool> m_eventDisplay{false};
    std::atomic<bool> m_shownFrameStale{false};  // set by a retrack, taken by the playback tick
    int m_frameNumber = 0;
    // The synchronised number of a frame (SyncFrameNumber): frames the camera took that never
    // reached this view, counted from gaps in its embedded counter, and the last counter and
    // the counter's step per frame of this view (0 before the first).
    int m_syncLost = 0;
    std::uint32_t m_lastCounter = 0;
    std::uint32_t m_counterStep = 0;
    std::atomic<int> m_framesProcessed{0};
    std::atomic<int> m_framesSkipped{0};

    std::unique_ptr<QVX_EventEvaluator> m_eval;
    std::atomic<bool> m_evaluationGate{false};
    std::atomic<bool> m_trackingEnabled{true};

    QVX_SyncDataQueue m_syncQueue;
    HANDLE m_syncEvent = nullptr;
    HANDLE m_resultEvent = nullptr;

    // ---- recording and video-file side ----------------------------------------------------------
    // Defined in sourceprocessor_recording.cpp and sourceprocessor_file.cpp, which build the
    // processing_io library (it links the formats and recording libraries): processing's own
    // code does not call these members. Each takes the processor lock.
public:
    // Makes the processor's recorder: a CVideoRecorder of this view at the current frame size
    // (the given one when not null), with the system type, view type and, for system types 7 and
    // 8, a bit rate of 8,000,000; wraps it in its adapter and sets that as the recorder. The
    // processor owns both until DeleteRecorder or its end. `settings` builds the settings chunk
    // of every recording (not owned; it must outlive the recorder): without one no recorder is
    // made, the refusal is logged and null is returned.
    QVX_RecorderAdapter* CreateRecorder(HWND notifyWnd, IRecordingSettingsBuilder* settings,
                                        std::shared_ptr<CVideoRecorder> recorder = nullptr);
    void DeleteRecorder();
    QVX_RecorderAdapter* GetRecorderAdapter() const;
    CVideoRecorder* GetVideoRecorder() const;
    // The remote start, pause and stop requests the recorder latched before the main frame was
    // ready (its command bytes 0, 1 and 2) are cleared, and each one cleared is reported to the
    // notify window as discarded (WM_USER + 4 with 0 start, 2 stop, 1 pause). The number cleared.
    int DiscardEarlyRemoteCommands();

    // ---- the remote inputs of the external equipment ----------------------------------------
    // The recording server and the acquisition system drive a remote recording through two
    // inputs of the recorder: input B (record) and input A (pause). A start raises B, a stop
    // lowers it, a pause raises A and a resume lowers it (the recorder keeps the level and its
    // edge). Under the processor lock:
    // - in equipment mode 3 (this system drives the recording) the input is ignored;
    // - before the main frame is ready (no notify window) a start, pause or stop is latched in
    //   its command byte, for DiscardEarlyRemoteCommands;
    // - a source that is not armed for a remote recording discards the command;
    // - armed: a start starts the recorder (paused when A is high), a pause or resume pauses
    //   or resumes a started recording, a stop ends it (the recorder's stopped notice follows).
    enum RemoteCommand : int { kRemoteStart = 0, kRemotePause = 1, kRemoteStop = 2, kRemoteResume = 3 };
    enum class RemoteResult { Started, Paused, Resumed, Stopped, Unchanged, Latched, Discarded, Ignored };
    RemoteResult ApplyRemoteCommand(int command);

    // The per-frame header of a recording (DynHeader), built when recording starts, for a
    // behaviour or a photometry view; the header bytes go to the recorder's "NVDN" chunk and
    // its block size becomes the size of every frame's "01qk" chunk. False with no recorder or
    // while the recorder records.
    bool BuildBehaviourFrameHeader();
    bool BuildPhotometryFrameHeader();
    // The one of the two that fits the view type.
    bool BuildFrameHeader();
    DynHeader* GetFrameHeader() const;
    // The recorder adapter, for each recorded frame, processor lock held: fills the header's
    // values from the current state (frame time and number, positions, event states).
    void FillFrameHeaderValues(double frameTime, std::int32_t frameNumber);

    // The video file of a file source. OpenVideoFile closes any open file, opens the path
    // through CAviReader and refuses a file that does not open; it takes frame count, frame rate
    // (as the working rate), width and height, and for own recordings rebuilds the settings
    // record set and the per-frame description from the two private chunks. The shown frame
    // goes back to 0. False (and no file) on failure; the reason is logged.
    bool OpenVideoFile(const std::string& path);
    void CloseVideoFile();
    // Takes the open video file's frame size as the frame geometry again (after a settings load
    // of the same size); false without an open file.
    bool ApplyVideoFileGeometry();
    // Rebuild the settings record set ("NVST") and the per-frame header ("NVDN") of the open
    // file; false when the file has no such chunk or it is damaged (nothing is kept then).
    bool LoadFileSettingsChunk();
    bool LoadFileDynHeader();
    // Both valid until the file is closed or another one opened; null when there is none.
    const SettingsRecordSet* GetFileSettings() const;
    // The per-frame header of the open file; after each played frame it holds that frame's values.
    DynHeader* GetFileDynHeader() const;
    bool IsOwnRecordingOpen() const;
    // The open file carries recorded data: its per-frame header was read (own recordings).
    bool HasFileData() const;
    int GetFileFrameCount() const;
    double GetFileFrameRate() const;
    std::string GetVideoFilePath() const;
    // The four reserved words of the file's main header (its file format version).
    void GetFileFormatVersion(std::uint32_t words[4]) const;

private:
    std::shared_ptr<CVideoRecorder> m_videoRecorder;
    std::shared_ptr<QVX_RecorderAdapter> m_recorderAdapter;
    std::shared_ptr<DynHeader> m_frameHeader;
    std::shared_ptr<QVX_AviFileSource> m_aviFile;
    std::shared_ptr<DynHeader> m_fileHeader;
    std::shared_ptr<SettingsRecordSet> m_fileSettings;
    std::string m_videoFilePath;
    double m_fileFrameRate = 0.0;
    // The recorded time of every frame of the open file (own recordings with per-frame data);
    // empty otherwise.
    std::vector<double> m_fileFrameTimes;
    // ---- end of the recording and video-file side -------------------------------------------

    // ---- 3D calibration snapshots (sourceprocessor_snapshot.cpp) ------------------------------
    // Six request bytes (CalibSnapshotKind), raised by the main frame's calibration step; the
    // next frame of the view answers every raised request by handing the frame, turned into
    // bottom-up rows of 4 bytes per pixel, to the snapshot sink, and clears it. Each call takes
    // the processor lock.
public:
    // The calibration engine (not owned; null: requests are cleared unanswered). Set by the main
    // frame after it creates the engine, and to null before it destroys it.
    void SetCalibrationSnapshotSink(ICalibrationSnapshotSink* sink);
    // Raises request `kind` (0 to 5); other values are refused.
    bool RequestCalibrationSnapshot(int kind);
    bool IsCalibrationSnapshotRequested(int kind) const;
    void ClearCalibrationSnapshotRequests();
    // Snapshots handed to the sink and refused by it since the processor was made.
    int GetCalibrationSnapshotsDelivered() const { return m_snapshotsDelivered.load(); }
    int GetCalibrationSnapshotsRefused() const { return m_snapshotsRefused.load(); }

private:
    // The frame path's call, processor lock held, frame thread.
    void AnswerCalibrationSnapshots(const QVX_FrameData& frame);
    ICalibrationSnapshotSink* m_snapshotSink = nullptr;
    std::uint8_t m_snapshotRequest[kSnapshotKindCount] = {};
    std::vector<std::uint8_t> m_snapshotBgra;  // the frame as the engine takes it
    std::atomic<int> m_snapshotsDelivered{0};
    std::atomic<int> m_snapshotsRefused{0};
    // ---- end of 3D calibration snapshots ------------------------------------------------------

    // ---- Source pane: photometry LED schedule and overlay marks (sourceprocessor_sourcepane.cpp)
    // The LED of a photometry view is switched by hand (mode 0) or by its schedule while
    // recording (mode 1), with its on and off times in seconds; ResetLedScheduleClock restarts
    // the schedule. The LED-on flag is 1 after a start from the Source pane and 0 after a stop.
    // "Results in Image" draws the tracking results into the recorded frames. Each call takes
    // the processor lock.
public:
    // 0 manual, 1 scheduled; other values are refused.
    bool SetLedMode(int mode);
    int GetLedMode() const;
    bool IsManualLedMode() const { return GetLedMode() == 0; }
    void SetLedTimeOn(float seconds);
    float GetLedTimeOn() const;
    void SetLedTimeOff(float seconds);
    float GetLedTimeOff() const;
    void ResetLedScheduleClock();
    // How often the schedule clock was restarted, and the steady-clock time of the last restart
    // in nanoseconds.
    int GetLedScheduleClockResets() const;
    long long GetLedScheduleClockStart() const;
    void SetLedOnFlag(int on);
    int GetLedOnFlag() const;
    void SetResultsInImage(bool on);
    bool IsResultsInImage() const;
    // The shown file frame is drawn again with the new overlay: playback processes it once more
    // (the flag TakeShownFrameStale takes).
    void MarkShownFrameStale();
    // The file-name text over the video is drawn again from the recorder's file name, with the
    // current location and colour (the frame step also redraws it whenever that name changes);
    // counted. Callers that change the recorder's names hold the processor lock around both.
    void RenderFilenameOverlay();
    int GetFilenameOverlayRenders() const;

private:
    int m_ledMode = 0;
    float m_ledTimeOn = 1.0f;
    float m_ledTimeOff = 1.0f;
    int m_ledClockResets = 0;
    long long m_ledClockStart = 0;
    int m_ledOnFlag = 0;
    bool m_resultsInImage = false;  // the processor's defaults clear "Results in Image"
    int m_filenameOverlayRenders = 0;
    // ---- end of Source pane: photometry LED schedule and overlay marks ----------------------

    // ---- the recorder's texts over the video (sourceprocessor_dvroverlay.cpp) ------------------
    // Per frame, under the processor lock, before the trackers: the time code (with the frame
    // number), the file name and the Nth-frame mark at their corners (locations 1 upper left,
    // 2 upper right, 3 lower right, 4 lower left; texts of one corner stack away from it), and
    // the delayed start's countdown in the middle, handed to the tracker hooks, which lay them
    // over the overlay as they present it; after the recorder has the frame, the hooks present
    // them themselves when no tracker did. Shown on the display only: the recorded frames do not
    // carry them.
public:
    // The font scale of a frame width: 1 below 640 pixels, then one more for every 320.
    static int OverlayTextScale(int frameWidth);
    // The time code text: format 1 "SSSSS.SSSSSS" (seconds), format 2 "HH:MM:SS.SSS"; another
    // format is taken as 1. With a frame number, " #" and the number follow.
    static std::string FormatOverlayTimecode(double seconds, int format, int frameNumber, bool withFrameNumber);

private:
    void ComposeOverlayTexts(const QVX_FrameData& frame);
    void PresentOverlayTexts(const QVX_FrameData& frame);
    bool RefreshFilenameImage(int scale, bool force);
    QVX_OverlayTextImage m_filenameImage;
    std::string m_filenameShown;
    QVX_Rgb m_filenameImageColor{0, 0, 0};
    int m_filenameImageScale = 0;
    bool m_overlayTextsShown = false;  // the hooks were given texts at the last frame
    bool m_timecodeRecording = false;  // the time code counts a recording
    int m_timecodeStartFrame = 0;      // the frame number that recording started at
    // ---- end of the recorder's texts over the video ---------------------------------------------

    // ---- photometry graph support (sourceprocessor_photo.cpp) ---------------------------------
    // What the photometry graphs read of a fiber view: readiness of (F - F0)/F0, the stored
    // values of the session being shown (its photometry data file), and the display ranges of
    // the photometry function. Each call takes the processor lock.
public:
    // Fiber i's (F - F0)/F0 is valid: there is a current experiment and fiber i's record
    // exists, and, unless the experiment was written by a version-2 photometry system, its
    // averaging, F0 and weighting stages are all ready.
    bool IsDffReady(int i) const;
    // The arena has zones, as many as fiber records, and every fiber whose zone has a shape
    // passes IsDffReady.
    bool IsDffReadyForAll() const;

    // The photometry data file (.ktpt) of the session being shown. Open closes the previous
    // one and reads the header: version 4 or 5, the record count and, for version 5, the fiber
    // count of its zone block (version 4: the arena's zone count); the records end the file.
    // False (and no file) when it cannot be opened or its header or size does not fit.
    bool OpenPhotometryDataFile(const std::string& path);
    void ClosePhotometryDataFile();
    bool IsPhotometryDataFileOpen() const;
    // The stored frames and the time stamp (seconds) of the last one; 0 with no file.
    int GetStoredFrameCount() const;
    double GetLastStoredFrameTime() const;
    // Reads stored frame `frame` into the fiber records (the measured F of every fiber in arena
    // order; with the F0 and (F - F0)/F0 the recording computed for that frame, loaded into the
    // stages with their ready flags set; stages of a frame without them are cleared) and
    // returns its time stamp in seconds; 0.0 with no current experiment, no arena, no open file, or a frame
    // outside the stored ones (the records stay as they were).
    double LoadStoredPhotometryFrame(int frame);

    // The photometry function's display range of (F - F0)/F0 back to empty (minimum 10000,
    // maximum -10000), and its raw range (offset 0, span 1).
    void ResetPhotometryRange();
    void ResetPhotometryOffsetGain();
    // The photometry function starts over: both ranges reset, the fiber chains rebuilt from the
    // arena (one per zone, none for an empty arena) with the default windows (R 0.2 s, averaging
    // 0.75 s, F0 3 s) at the working frame rate; the graphs restart (kind 3 notice).
    void ResetPhotometryFunction();
    // The photometry function takes zone `fiber` of the arena: a chain is made for it when the
    // chains do not cover the zones yet, its stages start again at the working rate, and the
    // (F - F0)/F0 range starts over. False when the arena has no such zone.
    bool SetPhotometryArena(int fiber);
    // The photometry function's ready queries over the arena's fibers (processor lock).
    bool IsPhotometryRawReady() const;
    bool IsPhotometryF0Ready() const;

    // The graph notices (kNoticePhotometryGraph, wParam): 0 new values, 1 new values to be
    // drawn, 2 follow the time (a played file showing its stored values), 3 restart.
    static constexpr WPARAM kGraphNewValues = 0;
    static constexpr WPARAM kGraphDrawValues = 1;
    static constexpr WPARAM kGraphFollowTime = 2;
    static constexpr WPARAM kGraphRestart = 3;
    // The graph notice's view argument: the view index by value (+ 1, so that it is never 0).
    // A queued notice outlives a processor that CreateProcessor replaces, so it carries no
    // pointer into it.
    static constexpr LPARAM GraphNoticeParam(int view) { return static_cast<LPARAM>(view) + 1; }
    static constexpr int GraphNoticeView(LPARAM param) { return static_cast<int>(param - 1); }
    // Live frames are drawn about every 40 ms of frame time: every n-th frame, n from the
    // frame rate (at least 1).
    static int GraphDrawInterval(int frameRate);

private:
    struct StoredPhotometryFile {
        StoredPhotometryFile() = default;
        ~StoredPhotometryFile();
        StoredPhotometryFile(const StoredPhotometryFile&) = delete;
        StoredPhotometryFile& operator=(const StoredPhotometryFile&) = delete;
        std::FILE* file = nullptr;
        std::int64_t firstRecord = 0;
        std::uint32_t records = 0;
        int fibers = 0;
        bool computed = false;  // records carry F0 and (F - F0)/F0 after the LED value
        double lastTime = 0.0;
    };
    // Posts a graph notice when this is a fiber view of a wavelength edition with fiber shapes
    // and a notify window.
    void PostGraphNotice(WPARAM kind);
    // The graph notice of a processed frame (frame thread, lock held).
    WPARAM GraphNoticeKindFor(const QVX_FrameData& frame) const;
    StoredPhotometryFile m_storedPhoto;
    // ---- end of photometry graph support ------------------------------------------------------

    // ---- tracking results on the video (sourceprocessor_drawing.cpp) ----------------------------
    // The drawing member lives with the trackers behind the tracker hooks; these services reach
    // it through them. Every change of the arena or its zones raises the arena generation: the
    // hooks rasterise the arena masks again before the next frame is tracked (so the trackers
    // ignore blobs outside the arena), and the display draws the arena layer again. Each call
    // takes the processor lock.
public:
    // Raised by the panes after the arena, its zones or the connections were edited.
    void SetArenaChanged(bool changed);
    bool IsArenaChanged() const { return m_arenaChanged.load(); }
    unsigned GetArenaGeneration() const { return m_arenaGeneration.load(); }
    // The arena masks rasterised again now (the half-size mask follows).
    void RedrawZoneMasks();
    // The recent track and the overlay cleared; copy: the track tile presented again.
    void ClearOverlay(bool copy);
    // The whole track cleared; copy: the track tile of "Show whole track" presented again.
    void ClearWholeTrack(bool copy);
    // The overlay cleared; copy: the contour tile presented again.
    void RedrawOverlay(bool copy);
    // Track and contour layers presented again for the full-size geometry.
    void RedrawLayers();
    // Drawing layers cleared, every tracked object (3 LEDs, 12 markers, body, averaged centre
    // of gravity) reset for the tracking region; redrawArena: the arena layer drawn again.
    void ResetTracking(bool redrawArena);
    // The track histories of the objects restarted.
    void ClearLedTracks();
    void ClearMarkerTracks();
    void ClearBodyTrack();
    void ClearAvCGTrack();
    // The fiber chains: the one list that the photometry function measures into and the fiber
    // setters edit. Hold the processor lock around its use.
    std::vector<std::unique_ptr<QVX_PhotoFiberChain>>& FiberList() { return m_fibers; }
    // Every fiber's mask pixel count into its zone.
    void CountFiberMaskPixels();
    // The photometry function takes the arena and the working frame rate after fibers were
    // loaded: one chain per zone (chains already there keep their windows, missing ones get the
    // defaults, extra ones go), every chain sized again for the working rate with its stages
    // emptied, both ranges reset, and the graphs restart.
    void RefreshPhotometryArena();
    // The colour of pixel (x, y) of the current frame (colour picking on the video); false when
    // no frame was tracked yet or the point lies outside it.
    bool ReadFramePixel(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
    // ---- view helpers: colour picking, frozen frame, magnifier, frame hold ----
    // Picking a colour on the video: the mode flag (raising it also raises a latched flag that
    // only ClearColorPickLatch lowers), the second picking flag, and the frame point under the
    // cursor ((-1, -1): none yet).
    void SetColorPickMode(bool on);
    bool IsColorPickMode() const;
    bool WasColorPickLatched() const;
    void ClearColorPickLatch();
    void SetColorPickFlag(bool on);
    bool IsColorPickFlag() const;
    void SetColorPickPoint(int x, int y);
    std::pair<int, int> GetColorPickPoint() const;
    // On: the next frame processed is kept and the display shows it in place of the later
    // frames (the trackers still see every frame); off: the display follows the frames again.
    void SetFreezeFrame(bool on);
    bool IsFreezeFrameOn() const;
    bool HasFrozenFrame() const;
    // Whether the processor draws its magnified view of the area around the pick point (the
    // flag only; no Part switches it on).
    void SetMagnifierVisible(bool on);
    bool IsMagnifierVisible() const;
    // Raised when a video view binds its display target to the source.
    void SetFrameHoldFlag(bool on);
    bool IsFrameHoldOn() const;
    // The next behaviour frame becomes the whole-body tracker's background image; the tracker
    // is set up then (IsTrackerSetUp).
    void RequestBackgroundImage();
    bool IsBackgroundImageRequested() const { return m_backgroundRequested.load(); }
    // The background image was taken: the notify window gets the tracker-ready notice and the
    // background-image notice (which writes the image beside the overlay's store).
    void NotifyBackgroundTaken();
    static constexpr LPARAM BackgroundNoticeParam(int view) { return static_cast<LPARAM>(view) + 1; }
    static constexpr int BackgroundNoticeView(LPARAM param) { return static_cast<int>(param) - 1; }
    // Bytes per pixel of the working frames (the background image's format).
    int GetFrameFormat() const { return 4; }
    // The background image with its rows bottom-up into dst (width × height × 4 bytes); false
    // when the tracker is not set up or dst is too small.
    bool CopyBackgroundImage(std::uint8_t* dst, std::size_t bytes);
    // The background image file beside a settings file: int32 width, int32 height, then width x
    // height x 4 pixel bytes, rows top-down. Written through "name.tmp" and a rename, so a
    // failed save keeps the old file; false when the tracker is not set up or the file cannot
    // be written.
    bool SaveBackgroundImage(const std::string& path);
    // Reads such a file into the whole-body tracker's background image, only when its width
    // and height equal the current frame size and the file holds every pixel; true only then
    // (otherwise nothing changes). The size the file declares never sizes a buffer.
    bool LoadBackgroundImageStrict(const std::string& path);
    bool LoadBackgroundImage(const std::string& path) { return LoadBackgroundImageStrict(path); }
    // Record 1036 of a recorded file's settings: header width, height, bytes per pixel (4) and
    // 1, then the pixels top-down. Taken only when its size equals the tracker's background
    // image (the current frame size) and the pixel count matches; true then.
    bool LoadBackgroundFromRecord(const std::array<std::int32_t, 4>& header, const std::vector<std::uint8_t>& pixels);
    // The payload of record 1036 for the tracker's background image; false when it has none.
    bool GetBackgroundRecord(std::array<std::int32_t, 4>& header, std::vector<std::uint8_t>& pixels);
    // When the whole-body tracker is set up, its own copy of the background image is refreshed
    // from the working image (it survives a reallocation of the working images).
    void SaveBodyTrackerImages();
    // The behaviour learning file: the whole-body tracker's request flag (cleared when the
    // tracking is reset) and the frame-read flag (a frame was read since it was cleared).
    void RequestBodyLearning();
    bool IsBodyLearningRequested() const { return m_bodyLearningRequest.load(); }
    void SetFrameReadFlag(bool read) { m_frameRead = read; }
    bool GetFrameReadFlag() const { return m_frameRead.load(); }

private:
    friend class QVX_ProcessorTrackers;
    // The tests' stand-ins for a tracked frame (tests/support/tracked_animal.h).
    friend struct QVX_TrackedAnimalAccess;
    // The tracked objects for the processor's trackers to track and retrack.
    QVX_OneRat& TrackedAnimal() { return m_animal; }
    void ArenaEdited();
    // The frame as queued to the recorder: with "Results in Image" a copy with the frame's
    // drawn results, otherwise the frame itself.
    const QVX_FrameData& FrameForRecorder(const QVX_FrameData& frame);
    void TrackColorChanged(std::int32_t oldPacked, std::int32_t newPacked);
    std::atomic<unsigned> m_arenaGeneration{1};
    std::atomic<bool> m_arenaChanged{false};
    std::atomic<bool> m_backgroundRequested{false};
    std::atomic<bool> m_bodyLearningRequest{false};
    std::atomic<bool> m_frameRead{false};
    std::vector<std::uint8_t> m_resultsFrame;
    QVX_FrameData m_resultsFrameData;
    // ---- end of tracking results on the video -------------------------------------------------

    // ---- fiber-window positioning and the LED test views (sourceprocessor_fiberpos.cpp) --------
    // While the positioning flag or the test-view field is set, a photometry frame is only shown:
    // no fiber is measured, no graph notice is posted and the result event is not signalled. The
    // positioning arena "Arena Fiber Pos" holds one rectangle in half-size picture coordinates
    // over the camera's whole (binned) sensor; the user moves it to where the fiber window lies.
    // Each call takes the processor lock.
public:
    void SetPositioning(bool on);
    bool IsPositioning() const { return m_positioning.load(); }
    // 2 on the 465 nm view during the 410 nm test, otherwise 0.
    void SetTestView(int value);
    int GetTestView() const { return m_testView.load(); }
    // Replaces the positioning arena by one whose rectangle is placed for the window offset
    // (x, y): centre ((x + 400) / 2 - 80, y / 2 + 150), half sizes 200 and 150.
    QVX_Arena* CreateFiberPositionArena(int x, int y);
    void DestroyFiberPositionArena();
    // Null when positioning does not run. Hold the processor lock around its use.
    QVX_Arena* GetFiberPositionArena() const { return m_fiberPosArena.get(); }
    // The window offset the rectangle stands for: x = (cx - hx + 80) * 2 rounded down to a
    // multiple of 4, y = (cy - hy) * 2 rounded down to an even number, neither below 0. False
    // without a positioning arena or rectangle.
    bool GetFiberWindowOffset(int& x, int& y) const;

private:
    // A played file's frame with the picture's brightness and contrast coefficients applied
    // (into m_adjustedFrame; the frame is left as it is while both are 1 or unset).
    void AdjustFileFrame(QVX_FrameData& frame);
    std::vector<std::uint8_t> m_adjustedFrame;
    std::atomic<bool> m_positioning{false};
    std::atomic<int> m_testView{0};
    std::unique_ptr<QVX_Arena> m_fiberPosArena;
    // ---- end of fiber-window positioning ------------------------------------------------------
};

// Holds a processor's lock for a scope.
class QVX_ProcessorLock {
public:
    explicit QVX_ProcessorLock(QVX_SourceProcessor& p) : m_p(p) { m_p.Lock(); }
    ~QVX_ProcessorLock() { m_p.Unlock(); }
    QVX_ProcessorLock(const QVX_ProcessorLock&) = delete;
    QVX_ProcessorLock& operator=(const QVX_ProcessorLock&) = delete;

private:
    QVX_SourceProcessor& m_p;
};
