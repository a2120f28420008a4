// CTrackModeController: the one process-wide run-state object. It holds the tracking mode, the
// Armed flag, the reasonable-objects flag, the clock-lost and video-lost watchdog state and the
// performance-counter stamps of the last all-sources start, stop and pause/resume, and answers
// the recording queries over the up to eight video sources of the current video configuration.
//
// The sources and processors belong to the frame-processing and recording code. The controller
// sees each one through ITrackModeSource, and the main frame's state (video configuration,
// whether cameras or files run, experiment and test modes, photometry graphs) through
// ITrackModeEnvironment; both are registered by their owners.
//
// Threads: every operation runs on the UI thread (commands, timers, posted notices). The flags
// are atomics so a frame thread may read them too. Lock order: the caller may hold the media-timer
// lock; the controller takes one processor lock at a time (StopRecordingAll), never two, and the
// ITrackModeSource calls other than LockProcessor/UnlockProcessor must not take the media-timer
// lock.
#pragma once

#include "platform/win/windef.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>

// What the controller needs of one video source (its QVX_Source, its QVX_SourceProcessor and the
// processor's CVideoRecorder). Implemented by the source code; tests use fakes.
class ITrackModeSource {
public:
    virtual ~ITrackModeSource() = default;

    // Source object.
    virtual bool HasSourceType() const = 0;   // the source's type is not -1
    virtual bool IsCameraSource() const = 0;  // the source is a live camera
    virtual bool IsFileSource() const = 0;    // the source plays a video file
    virtual bool IsFileOpen() const = 0;      // its video file is open
    virtual bool IsBehavioralView() const = 0; // a behaviour view (not a photometry fiber view)

    // Recorder state.
    virtual bool IsRecording() const = 0;
    virtual bool IsRecordStarted() const = 0;
    virtual bool IsPaused() const = 0;
    virtual bool AreRecordingFilesOpen() const = 0;
    virtual bool IsRemoteInputBHigh() const = 0;
    virtual double GetDataBytesWritten() const = 0; // the AVI writer's data bytes
    virtual double GetRecordedTime() const = 0;     // seconds
    virtual double GetRemainingSpace() const = 0;   // bytes, as last computed
    // The recorder's estimate of the seconds left on its volume; also stores the recorder's
    // bytes written for its writer thread's free-space check.
    virtual double EstimateSecondsRemaining() = 0;
    virtual std::string GetRecordingFolder() const = 0;

    // Processor state and operations.
    virtual bool IsArmed() const = 0;
    virtual void SetArmed(bool armed) = 0;
    virtual bool HasReasonableObjects() const = 0;
    virtual bool IsRetrackAviMode() const = 0;
    virtual void SetTrackingMode(int mode) = 0;
    virtual void StartRecordingAt(LONGLONG stamp) = 0;
    virtual void StopRecordingAt(LONGLONG stamp) = 0;
    virtual void PauseRecordingAt(LONGLONG stamp) = 0;
    virtual void ResumeRecordingAt(LONGLONG stamp) = 0;
    virtual void DiscardRecording() = 0;
    virtual void OpenRecordingFilesInAdvance() = 0;
    // Opens the files of the recording about to start (not armed), so that the start itself
    // does no file work; nothing when they are open already.
    virtual void PrepareRecordingFiles() = 0;
    virtual void RefreshRemainingSpace() = 0;
    virtual void MarkRecordingStarted() = 0;

    // The processor lock (recursive).
    virtual void LockProcessor() = 0;
    virtual void UnlockProcessor() = 0;
};

// What the controller needs of the main frame. Implemented by the main frame; tests use fakes.
class ITrackModeEnvironment {
public:
    virtual ~ITrackModeEnvironment() = default;

    virtual VideoConfigState GetVideoConfig() const = 0;
    virtual bool AreCamerasRunning() const = 0;
    virtual bool AreFilesActive() const = 0;

    // For each photometry view, each of its two photometry graph views that is open restarts its
    // time axis and is repainted.
    virtual void RestartPhotometryGraphs() = 0;

    // Experiment workflow and test modes, read by the settings-lock rule.
    virtual bool HasCurrentExperiment() const = 0;
    virtual bool CurrentExperimentHasRecordedSessions() const = 0;
    virtual bool AreSessionsViewedAsRecorded() const = 0;
    virtual bool IsLedTestModeOn() const = 0;
    virtual bool IsFiberWindowPositioningOn() const = 0;
};

class CTrackModeController {
public:
    // Tracking modes.
    static constexpr int kModeNone = 0;
    static constexpr int kModeWholeBody = 1;
    static constexpr int kModeLeds = 2;
    static constexpr int kModeMarkers = 3;
    static constexpr int kModeExtendedMarkers = 4;

    using StampClock = std::function<LONGLONG()>;

    // The edition is fixed for the run. Without an environment the controller sees no running
    // configuration (configuration None, nothing runs).
    explicit CTrackModeController(const CVantorEdition& edition, ITrackModeEnvironment* environment = nullptr);

    CTrackModeController(const CTrackModeController&) = delete;
    CTrackModeController& operator=(const CTrackModeController&) = delete;

    // Registration by the owners. A null source is a slot without a source object.
    void SetEnvironment(ITrackModeEnvironment* environment) { environment_ = environment; }
    ITrackModeEnvironment* GetEnvironment() const { return environment_; }
    void SetSource(int index, ITrackModeSource* source);
    ITrackModeSource* GetSource(int index) const;
    // The clock of the performance-counter stamps (QueryPerformanceCounter by default).
    void SetStampClock(StampClock clock) { clock_ = std::move(clock); }

    // Tracking mode.
    int GetMode() const { return mode_.load(); }
    // Stores the mode and applies it to every active source of the current configuration;
    // a mode outside 0 to 4 is refused with a log line and changes nothing.
    void SetMode(int mode);
    bool IsMode(int mode) const { return GetMode() == mode; }
    bool IsMode2() const { return IsMode(kModeLeds); }
    bool IsMarkerMode() const { return IsMode(kModeMarkers) || IsMode(kModeExtendedMarkers); }

    // Armed state.
    bool IsArmed() const { return armed_.load(); }
    void SetArmed(bool armed) { armed_.store(armed); }
    // Sets the Armed flag and then every existing processor's armed flag.
    void SetArmedState(bool armed);
    bool IsNoSourceArmed() const;

    // Reasonable objects (set from the main frame's WM_USER+3 notice).
    bool HasReasonableObjects() const { return reasonableObjects_.load(); }
    void SetReasonableObjects(bool reasonable) { reasonableObjects_.store(reasonable); }
    bool AllActiveSourcesHaveReasonableObjects() const;

    // Watchdog state; false and 0 after construction.
    bool IsClockLost() const { return clockLost_.load(); }
    void SetClockLost(bool lost) { clockLost_.store(lost); }
    int GetClockLossSeconds() const { return clockLossSeconds_.load(); }
    void SetClockLossSeconds(int seconds) { clockLossSeconds_.store(seconds); }
    bool IsVideoLost() const { return videoLost_.load(); }
    void SetVideoLost(bool lost) { videoLost_.store(lost); }
    int GetVideoLossSeconds() const { return videoLossSeconds_.load(); }
    void SetVideoLossSeconds(int seconds) { videoLossSeconds_.store(seconds); }

    // The stamps taken by the last StartRecordingAll, StopRecordingAll and PauseAll/ResumeAll.
    LONGLONG GetStartStamp() const { return startStamp_.load(); }
    LONGLONG GetStopStamp() const { return stopStamp_.load(); }
    LONGLONG GetPauseResumeStamp() const { return pauseStamp_.load(); }

    // Recording queries over the active sources of the current video configuration.
    bool IsAnyActiveSourceRecording() const;
    bool AreAllActiveSourcesRecording() const;
    bool IsAnyLiveSourceRecordStarted() const;
    bool AreAllLiveSourcesRecordStarted() const;
    bool AreAllLiveSourceFilesOpen() const;
    bool IsAnyLiveSourceFileOpen() const;
    bool AreAllSourcesPaused() const;
    bool IsAnySourcePaused() const;
    bool IsNoOtherSourceRecording(int index) const;
    bool IsRecordingRunning() const;

    // Recording figures.
    double EstimateRemainingTime();
    double GetLongestRecordedTime() const;
    std::string GetRecordingFolder(int index) const;
    double GetSourceRemainingSpace(int index) const;
    double GetFreeDiskSpace(int index) const { return GetSourceRemainingSpace(index); }
    double GetFirstRecordingRemainingSpace() const;
    double GetTotalBytesWritten() const;

    // All-sources operations.
    void StartRecordingAll();
    void StopRecordingAll();
    void PauseAll();
    void ResumeAll();
    void DiscardRecordingAll();
    void OpenRecordingFilesAll();
    void UpdateFreeDiskSpaceAll();
    void AfterRecordingStarted();

    // Settings lock of one source: true when its settings must not be changed now.
    bool AreSourceSettingsLocked(int index) const;
    bool IsSourceSettingsLocked(int index) const { return AreSourceSettingsLocked(index); }
    bool CanChangeSourceSettings(int index) const { return !AreSourceSettingsLocked(index); }

private:
    VideoConfigState Config() const;
    bool CamerasRunning() const;
    bool FilesActive() const;
    // True when the configuration's sources run (Cameras with cameras, Files with files).
    bool ConfigurationRunning(const VideoConfigState& config) const;
    ITrackModeSource* Typed(int index) const; // the source when it exists and has a source type
    LONGLONG TakeStamp() const;

    CVantorEdition edition_;
    ITrackModeEnvironment* environment_ = nullptr;
    std::array<ITrackModeSource*, kMaxVideoSources> sources_{};
    StampClock clock_;

    std::atomic<int> mode_{kModeNone};
    std::atomic<bool> armed_{false};
    std::atomic<bool> reasonableObjects_{false};
    std::atomic<bool> clockLost_{false};
    std::atomic<int> clockLossSeconds_{0};
    std::atomic<bool> videoLost_{false};
    std::atomic<int> videoLossSeconds_{0};
    std::atomic<LONGLONG> startStamp_{0};
    std::atomic<LONGLONG> stopStamp_{0};
    std::atomic<LONGLONG> pauseStamp_{0};
};

// The process-wide instance: created by the main frame after device detection and deleted in its
// destructor, which register it here (null while there is none).
CTrackModeController* GetTrackModeController();
void SetTrackModeController(CTrackModeController* controller);
