// QVX_RecorderAdapter: the processor's recorder (IRecorderControl) over its CVideoRecorder, and
// what the recorder asks of the processor when it opens the files of a recording
// (IRecordingDataSource).
//
// Per frame (QueueFrame, the view's frame thread, processor lock held) it runs the recorder's
// order: UpdateRecordingState, StopRecording, one timing update; then, only when the recorder
// writes this frame: the data record or line of the system type, the frame picture into the
// current ring slot (UYVY), the frame's header values (the processor's DynHeader) into the
// slot's "01qk" buffer, and QueueFrame, which takes the recorder's lock (lock order: processor,
// then recorder). A frame whose size is not the recorder's is not recorded; it is counted and
// the first one is logged.
//
// Frame times: camera frames are timed by their time stamps, from the first frame after the
// last counter reset (seconds); file frames by their frame number over the working rate. The
// frame number handed to the recorder counts the frames since that reset, from 1.
//
// Recording commands (the *At operations, discard, open in advance, mark started, refresh) run
// on the UI thread under the processor lock (CTrackModeController takes it around them); the
// stamp given to each is kept, so the sources of one start, stop, pause or resume share it.
#pragma once

#include "vantor3/processing/recordingsettingsbuilder.h"
#include "vantor3/processing/sourcehooks.h"
#include "vantor3/recording/recorderdata.h"
#include "vantor3/recording/videorecorder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QVX_SourceProcessor;

class QVX_RecorderAdapter : public IRecorderControl, public IRecordingDataSource {
public:
    // `settings` builds the settings chunk of each recording; it must outlive the adapter.
    QVX_RecorderAdapter(QVX_SourceProcessor& processor, std::shared_ptr<CVideoRecorder> recorder,
                        IRecordingSettingsBuilder& settings);
    ~QVX_RecorderAdapter() override;
    QVX_RecorderAdapter(const QVX_RecorderAdapter&) = delete;
    QVX_RecorderAdapter& operator=(const QVX_RecorderAdapter&) = delete;

    CVideoRecorder& Recorder() { return *m_recorder; }
    const CVideoRecorder& Recorder() const { return *m_recorder; }

    // ---- IRecorderControl ----
    void QueueFrame(int view, const QVX_FrameData& frame) override;
    bool IsRecording() const override;      // files open
    bool IsRecordStarted() const override;  // started
    bool IsPaused() const override;
    bool AreRecordingFilesOpen() const override;
    bool IsRemoteInputBHigh() const override;
    double GetDataBytesWritten() const override;
    double GetRecordedTime() const override;
    double GetRemainingSpace() const override;
    double EstimateSecondsRemaining() override;
    std::string GetRecordingFolder() const override;
    void StartRecordingAt(LONGLONG stamp) override;
    void StopRecordingAt(LONGLONG stamp) override;
    void PauseRecordingAt(LONGLONG stamp) override;
    void ResumeRecordingAt(LONGLONG stamp) override;
    // Stops the recording now (the data files are closed at once, the AVI file by the writer
    // thread) and deletes the recording's AVI, data, text and event files.
    void DiscardRecording() override;
    void OpenRecordingFilesInAdvance() override;
    void PrepareRecordingFiles() override;
    // After a remote stop: the recorder opens the files of its next recording in advance, or
    // cancels its arm (CVideoRecorder::OpenOrCancelArmed); files open is cleared when they do not
    // open.
    void RearmRecorder() override;
    void RefreshRemainingSpace() override;
    void MarkRecordingStarted() override;
    void ResetCounters(int frameRate) override;
    void SetRecordingFrameRate(int frameRate, int framesToSkip) override;

    // ---- IRecordingDataSource ----
    int GetTrackingMode() const override;
    std::vector<RecordingZone> GetArenaZones() const override;
    std::vector<RecordingInputEvent> GetInputEvents() const override;
    int GetFirstActiveSource() const override;

    // The stamps of the last commands (0 before the first) and the start result.
    LONGLONG GetStartStamp() const { return m_startStamp.load(); }
    // The arrival stamp of the first frame the last recording took (0 before one, and for a
    // file frame).
    LONGLONG GetFirstRecordedFrameStamp() const { return m_firstRecordedStamp.load(); }
    // The arrival stamp of the frame handed in just before that one (0 when there was none, or
    // it was not a camera frame): a recording left out no frame after its start stamp when this
    // lies before it.
    LONGLONG GetStampBeforeFirstRecordedFrame() const { return m_stampBeforeFirstRecorded.load(); }
    // The camera's own time stamp of that first frame (microseconds; 0 for a file frame).
    LONGLONG GetFirstRecordedFrameCameraStamp() const { return m_firstRecordedCameraStamp.load(); }
    LONGLONG GetStopStamp() const { return m_stopStamp.load(); }
    LONGLONG GetPauseStamp() const { return m_pauseStamp.load(); }
    LONGLONG GetResumeStamp() const { return m_resumeStamp.load(); }
    // Whether a frame that reached the host at `stamp` lies in a pause of the recording.
    bool InPauseAt(LONGLONG stamp) const;
    bool IsMarkedStarted() const { return m_markedStarted.load(); }
    bool DidLastStartSucceed() const { return m_lastStartOk.load(); }
    // Frames refused because their size was not the recorder's.
    int GetSizeMismatchedFrames() const { return m_sizeMismatched.load(); }

private:
    bool FillSlot(const QVX_FrameData& frame);
    // The frame's values for the data files: per fiber F and the LED value (photometry data
    // file), the active objects' positions (behaviour data and PVT files) and the input-event
    // states (first active source).
    void AddFrameValues(const QVX_FrameData& frame);
    static float FrameLedValue(const QVX_FrameData& frame);
    // The tracking descriptor of a behaviour view's binary data file, before its files open.
    void FillTrackingDescriptor();
    void WriteDataRecords();

    // Fills the recorder's settings buffer before the recording's files open.
    void WriteSettingsIntoRecording();

    QVX_SourceProcessor& m_processor;
    std::shared_ptr<CVideoRecorder> m_recorder;
    IRecordingSettingsBuilder& m_settings;

    // Frame thread (processor lock).
    std::uint32_t m_frameNumber = 0;
    bool m_haveFirstStamp = false;
    LONGLONG m_lastHostStamp = 0;  // arrival stamp of the last frame handed in
    LONGLONG m_firstStamp = 0;
    int m_frameRate = 30;
    std::vector<std::uint8_t> m_bgr;  // a frame converted for the slot, kept between frames

    std::atomic<LONGLONG> m_startStamp{0}, m_stopStamp{0}, m_pauseStamp{0}, m_resumeStamp{0};
    std::atomic<bool> m_pausedLast{false};  // the last of pause and resume was a pause
    std::atomic<LONGLONG> m_firstRecordedStamp{0}, m_stampBeforeFirstRecorded{0}, m_firstRecordedCameraStamp{0};
    std::atomic<bool> m_markedStarted{false};
    std::atomic<bool> m_lastStartOk{false};
    // A recording of files opened in advance was stopped: its files are used up, and the next
    // re-arm opens the files of the next recording instead of cancelling the arm.
    std::atomic<bool> m_armedRecordingStopped{false};
    std::atomic<int> m_sizeMismatched{0};
};
