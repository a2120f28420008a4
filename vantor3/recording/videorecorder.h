// CVideoRecorder: records one video source. Every source processor owns one.
//
// The processor's frame thread fills the current slot of an 80-slot ring (one UYVY frame and
// its per-frame data each) and queues it; the recorder tells its writer thread ("rec<i>-writer")
// through an anonymous pipe which slot to write (two 4-byte words: 1 and the slot index; the
// word 2 finishes the file), and the writer thread compresses the slot into the source's AVI
// file through its IVideoFrameWriter (CAviWriter by default). Beside the video the recorder
// writes the source's data files (recorderfiles.h): the tracking text file (system types 0-4),
// the binary data file (5-8), a DVT or PVT coordinates file (5 and 6) and, for the first active
// source, the input-event file. It keeps the recording state flags, measures the frame rate and
// the frames the camera timing missed, watches the free space of the recording volume and the
// 4,000,000,000-byte limit of FAT volumes, and posts its state changes as WM_USER+1 notices.
//
// Data files and crashes: the frame thread only appends each frame's records and lines to the
// data file's pending bytes in memory (no file call per frame). About twice a second it asks
// the writer thread (the pipe word 3), which moves the pending bytes of every data file into
// the file, sets the binary files' record count at offset 4 to the whole records the file now
// holds, and flushes. The file layout is the one the stop leaves, so a process that ends during
// a recording leaves data files that every reader takes as they are, short of at most the last
// second of records (the video file keeps every frame but the one being written, each chunk
// being flushed as it is written).
//
// Back-pressure: a slot is taken for a frame only when the writer thread has given it back. A
// counting semaphore holds the free slots (79: the ring less the slot being filled), the writer
// thread gives one back after each encoded frame, and UpdateRecordingState takes one for the
// frame about to be recorded. When none is free the frame is not recorded at all (no AVI frame,
// no data record, so the files stay in step), it is counted, the first such frame of a
// recording is logged and notified (kNoticeFramesDropped), and the stop logs the frames
// captured, written and dropped. A slot is therefore never refilled while the writer encodes it.
//
// Threads and locks:
// - The processor's frame thread calls the per-frame operations (UpdateRecordingState,
//   StopRecording, the timing updates, the Add... and Write... calls, the slot access,
//   QueueFrame) and the start/stop operations, under the processor's lock. QueueFrame takes the
//   recorder's lock itself (lock order: processor, then recorder).
// - The writer thread takes the recorder's lock only to close the file and reset the ring, and
//   to clear files open and started when the disk is full or a write fails; WriteFrame runs
//   without it.
// - The UI thread reads the state and figures (Is..., Get..., EstimateSecondsRemaining,
//   RefreshRemainingSpace). Everything the writer thread or the UI thread reads or writes is an
//   atomic; the rest belongs to the frame thread.
// Ring invariants: 0 <= write index, read index < 80; the frames queued and not yet encoded are
// at most 79, so the slot at the write index is never one the writer still needs.
#pragma once

#include "platform/win/windef.h"
#include "platform/win/window.h"
#include "vantor3/recording/aviwriter.h"
#include "vantor3/recording/recorderdata.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

class QVX_SourceProcessor;

// IVideoFrameWriter over CAviWriter.
class CAviFrameWriter : public IVideoFrameWriter {
public:
    int Open(const std::string& path, const AviEncoderSettings& settings, int64_t settingsSize,
             const uint8_t* settingsData, int64_t descriptionSize, const uint8_t* descriptionData,
             int32_t frameDataSize) override
    {
        return m_writer.Open(path, settings, settingsSize, settingsData, descriptionSize, descriptionData,
                             frameDataSize);
    }
    int WriteFrame(const uint8_t* pixels, const uint8_t* frameData) override
    {
        return m_writer.WriteFrame(pixels, frameData);
    }
    int Close() override { return m_writer.Close(); }
    bool IsOpen() const override { return m_writer.IsOpen(); }
    uint64_t GetDataBytesWritten() const override { return m_writer.GetDataBytesWritten(); }
    void Release() override { m_writer.Release(); }
    CAviWriter& Writer() { return m_writer; }

private:
    CAviWriter m_writer;
};

// IRecordingVolume over GetVolumeInformationA and GetDiskFreeSpaceExA.
class CWinRecordingVolume : public IRecordingVolume {
public:
    bool GetFileSystemName(const std::string& folder, std::string& name) override;
    bool GetTotalFreeBytes(const std::string& folder, uint64_t& bytes) override;
};

class CVideoRecorder {
public:
    static constexpr int kRingSlots = 80;
    static constexpr int kFreeSlotTokens = kRingSlots - 1;
    static constexpr int kMaxValues = 24;
    static constexpr int kMaxInputEventStates = 256;
    static constexpr uint64_t kReserveBytes = 10737418240ull;  // kept free on the volume
    static constexpr uint64_t kFatFileLimit = 4000000000ull;   // one file on a FAT volume
    static constexpr int kSpaceCheckCountdown = 100;           // a check every 102nd frame
    // How often the frame thread asks the writer thread to flush the data files.
    static constexpr int kDataFlushIntervalMs = 500;
    static constexpr size_t kDisplayNameChars = 256;            // 257-byte texts
    static constexpr DWORD kPipeBufferBytes = 640;              // 80 commands of 8 bytes
    // How long opening the files of a recording waits for the writer thread to finish the
    // previous file, and Resize for the writer to give back every slot.
    static constexpr DWORD kWriterWaitMs = 30000;

    // Notices: WM_USER+1, wParam the code, lParam the source index by value (NoticeParam), so
    // that a notice still queued when its recorder or processor is gone names no freed memory.
    static constexpr UINT kNoticeMessage = WM_USER + 1;
    // The lParam of a notice of source `index` (0 to 7): index + 1, or 0 for no source.
    static constexpr LPARAM NoticeParam(int index) { return index >= 0 && index < 8 ? LPARAM(index) + 1 : 0; }
    // The source a notice's lParam names, or -1 for none (0, or a value no source has).
    static constexpr int NoticeSource(LPARAM param) { return param >= 1 && param <= 8 ? int(param - 1) : -1; }
    static constexpr uint32_t kNoticeStopped = 0;          // files closed
    static constexpr uint32_t kNoticeStarted = 1;          // first recorded frame
    static constexpr uint32_t kNoticeDiskFull = 2;         // no space left or a write failed; stopping
    static constexpr uint32_t kNoticeVolumeUnreadable = 3;
    static constexpr uint32_t kNoticeNoFileName = 4;
    static constexpr uint32_t kNoticeNoSpaceAtStart = 5;
    static constexpr uint32_t kNoticeDataFilesClosed = 10; // binary data file of a behaviour view
    static constexpr uint32_t kNoticeFramesDropped = 11;   // the ring was full (first drop)
    static constexpr uint32_t kNoticeFatLimit = 0xFFFFFFFFu; // 4,000,000,000 bytes on FAT; stopping

    // OpenRecordingFiles results.
    static constexpr int kOpenOk = 0;
    static constexpr int kOpenNoAviName = -1;
    static constexpr int kOpenWriterFailed = 1;
    static constexpr int kOpenDataFileFailed = 2;
    static constexpr int kOpenNoSpace = 3;
    static constexpr int kOpenNothingSelected = 4;
    static constexpr int kOpenVolumeUnreadable = 5;

    // What a recorder may be given instead of the defaults (tests): the frame writer, the volume
    // queries and the performance counter.
    struct Services {
        std::unique_ptr<IVideoFrameWriter> writer;  // CAviFrameWriter when null
        IRecordingVolume* volume = nullptr;         // CWinRecordingVolume when null; not owned
        std::function<int64_t()> counter;           // QueryPerformanceCounter when empty
        int64_t counterFrequency = 0;               // QueryPerformanceFrequency when 0
    };

    // Frames of the last stopped recording, logged at the stop.
    struct StopCounts {
        int captured = 0;  // frames that were to be recorded
        int written = 0;   // frames the writer wrote
        int dropped = 0;   // frames left out because the ring was full
    };

    CVideoRecorder(int sourceIndex, int width, int height, QVX_SourceProcessor* processor);
    CVideoRecorder(int sourceIndex, int width, int height, QVX_SourceProcessor* processor, Services services);
    // Ends the writer thread (a stop still in the pipe is carried out first), closes both pipe
    // ends and a file still open, and frees the ring.
    ~CVideoRecorder();
    CVideoRecorder(const CVideoRecorder&) = delete;
    CVideoRecorder& operator=(const CVideoRecorder&) = delete;

    // ---- set-up (processor, after construction) ----
    void SetSystemType(int32_t type) { m_systemType = type; }
    int32_t GetSystemType() const { return m_systemType; }
    void SetViewType(int32_t type) { m_viewType = type; }
    int32_t GetViewType() const { return m_viewType; }
    void SetNotifyWindow(HWND hwnd) { m_notifyWnd.store(hwnd); }
    void SetDataSource(IRecordingDataSource* source) { m_dataSource = source; }
    QVX_SourceProcessor* GetProcessor() const { return m_processor; }
    int GetSourceIndex() const { return m_sourceIndex; }
    // Filled by the processor before the files are opened.
    RecTrackingDescriptor& TrackingDescriptor() { return m_descriptor; }
    void SetTrackingDescriptor(const RecTrackingDescriptor& d) { m_descriptor = d; }

    // Settings chunk ("NVST") buffer: zeroed, of the given size; the processor fills it.
    bool SetSettingsBufferSize(int64_t size);
    uint8_t* GetSettingsBuffer() { return m_settings.data(); }
    int64_t GetSettingsBufferSize() const { return int64_t(m_settings.size()); }
    // Per-frame description ("NVDN"), copied.
    void SetFrameDescription(const uint8_t* data, int64_t size);
    // Allocates the 80 per-frame data buffers of the size ("01qk"), zeroed. Refused while a
    // recording runs; waits for the writer to finish the frames still queued.
    bool AllocFrameDataBuffers(int32_t size);
    int32_t GetFrameDataSize() const { return m_frameDataSize; }

    // ---- names ----
    // Null texts leave the file unnamed. The event names apply only when this source is the
    // given first active source.
    void SetFileNames(const char* aviPath, const char* aviName, const char* textPath, const char* textName,
                      const char* eventPath, const char* eventName, int firstActiveSource);
    void SetFileNamesWithData(const char* aviPath, const char* aviName, const char* dataPath,
                              const char* dataName, const char* textPath, const char* textName,
                              const char* eventPath, const char* eventName, int firstActiveSource);
    // The final names a temporary recording is renamed to at its end (kept for the processor).
    void SetExtraFileNames(const char* path1, const char* name1, const char* path2, const char* name2);
    void SetRecordingFolder(const char* text, size_t length);
    void SetRecordingFolder(const std::string& folder) { SetRecordingFolder(folder.c_str(), folder.size()); }
    void FreeFileNames();
    // Forgets the final names of the recording that ended, so that the next one is renamed only
    // to names given for it.
    void ClearFinalFileNames();
    std::string GetAviPath() const;
    const std::string& GetTextPath() const { return m_textPath; }
    const std::string& GetDataPath() const { return m_dataPath; }
    const std::string& GetEventPath() const { return m_eventPath; }
    const std::string& GetExtraPath1() const { return m_extraPath[0]; }
    const std::string& GetExtraPath2() const { return m_extraPath[1]; }
    const std::string& GetExtraName1() const { return m_extraName[0]; }
    const std::string& GetExtraName2() const { return m_extraName[1]; }
    std::string GetRecordingFolder() const;
    // The experiments root folder the main frame hands every source (kept as a copy).
    void SetDataRoot(const char* text, size_t length);
    std::string GetDataRoot() const;
    const char* GetDisplayName() const { return m_displayName[0].c_str(); }
    const char* GetTextDisplayName() const { return m_displayName[1].c_str(); }
    const char* GetEventDisplayName() const { return m_eventDisplayName.c_str(); }

    // ---- recording control ----
    // Sets files open, then opens the files; files open is cleared again when that fails.
    int RequestOpenRecordingFiles();
    int OpenRecordingFiles();
    int OpenOrCancelArmed();
    bool Start();
    void ClearStartedAndPaused();
    // Pause while paused and Resume while running change nothing.
    void Pause();
    void Resume();
    // mayBegin false: a started recording does not begin with this frame (it came before the
    // recording's start stamp); the frame is not written.
    // inPause: whether the frame's own time lies in a pause (a recording that follows its pause
    // writes no such frame), which the caller knows from the pause and resume stamps; without it
    // the pause state at the moment of the call holds.
    void UpdateRecordingState(bool mayBegin = true, std::optional<bool> inPause = std::nullopt);
    void StopRecording();
    // Ends a recording that was started and stopped before its first frame, as StopRecording
    // ends one at a frame: the stop at the next frame finds nothing recording and would leave
    // its files open, and the source recording, for good. Nothing happens otherwise. Called
    // under the processor lock, as the frame path is.
    void StopBeforeFirstFrame();
    // Waits (bounded) until the writer thread has finished the file of the last stop, if one is
    // still being finished; false when it has not within the time. Any thread except the writer's.
    bool WaitForPendingStop(DWORD timeoutMs = kWriterWaitMs);
    // Closes the files of a recording that was opened (in advance, or by a start) but has not
    // recorded: the data files and the AVI writer, with no stop notice, after any earlier stop
    // has been finished. Does nothing while a recording runs (false then, or when an earlier
    // stop is not finished in time). Frame thread or a command under the processor's lock.
    bool CloseUnusedFiles();
    // Whether the files opened last have received no recorded frame: opened (in advance, or by a
    // start) and neither recorded into nor completed by a stop since. Only such files may be
    // removed when their recording is discarded; a file that holds frames is a recording.
    bool HoldsUnrecordedFiles() const { return m_unrecordedFiles.load(); }

    // ---- timing ----
    void UpdateFrameTime(double seconds, uint32_t frameNumber);
    void UpdateFrameTimeMs(int64_t milliseconds, uint32_t frameNumber);
    // The stream's time base starts again (its frame numbers do with the next frame): the frame
    // time is 0 from now on, not the previous stream's last time until the next frame comes, and
    // outside a recording the last recording's start and paused time no longer count, so the
    // elapsed time counts from the new stream's first frame.
    void RestartTimeBase();
    void UpdateSyncFrameTime(double seconds, uint32_t frameNumber);
    double GetElapsedRecordingTime() const;
    double GetMeasuredFrameRate() const;
    double GetMeasuredFrameRate2() const;
    int32_t GetDroppedFrames() const { return m_dropped.load(); }
    int32_t GetDroppedFrames2() const { return m_dropped2.load(); }
    int32_t GetExpectedFrames() const { return m_expectedFrames.load(); }

    // ---- per-frame values and writers ----
    void AddTextValue(uint16_t v);
    void AddRecordValue(int32_t v);
    void AddPvtValue(float v);
    void AddInputEventState(uint8_t state);
    void WriteDataLine();        // DVT coordinates file
    void WriteDataLineMasked();  // tracking text file of system type 0
    void WriteRecord();          // binary data file
    void WritePvtLine();         // PVT coordinates file
    void WriteEventRecord();     // input-event file

    // ---- ring ----
    // The current slot: width * height * 2 bytes of UYVY and the per-frame data buffer.
    uint8_t* GetCurrentSlotBuffer() { return SlotBuffer(m_writeIndex.load()); }
    uint8_t* GetCurrentFrameData() { return m_frameData.empty() ? nullptr : FrameData(m_writeIndex.load()); }
    size_t GetSlotBytes() const { return size_t(m_width) * size_t(m_height) * 2; }
    // Convert a processed frame (blue, green, red and, for BGRA, a fourth byte) into the slot.
    bool FillCurrentSlotFromBGR(const uint8_t* bgr, int step);
    bool FillCurrentSlotFromBGRA(const uint8_t* bgra, int step);
    void QueueFrame();
    void ResetQueue();
    // Reallocates the slots for a new frame size; refused (false) while a recording runs or
    // when the writer does not give back its slots in time.
    bool Resize(int width, int height);
    static int RingFill(int writeIndex, int readIndex);
    int GetWriteIndex() const { return m_writeIndex.load(); }
    int GetReadIndex() const { return m_readIndex.load(); }
    int GetHighestRingFill() const { return m_highestFill.load(); }
    int GetRingDroppedFrames() const { return m_ringDropped.load(); }
    // Frames of the current (or last) recording that were to be recorded.
    int GetFramesOffered() const { return m_framesOffered.load(); }
    int GetFramesWritten() const { return m_framesWritten.load(); }
    StopCounts GetLastStopCounts() const;
    int GetWidth() const { return m_width; }
    // Whether the frame ring's slots exist (made when a recording first opens its files).
    bool HasRing() const { return m_slots != nullptr; }
    int GetHeight() const { return m_height; }
    int64_t GetFrameBytes() const { return int64_t(m_width) * m_height * 3; }

    // ---- volume and space ----
    bool CheckRecordingVolume();
    bool ComputeSpaceAtStart();
    uint64_t RefreshRemainingSpace();
    double EstimateSecondsRemaining();
    bool IsNtfsVolume() const { return m_ntfs.load(); }
    // A FAT-family volume: one file may not pass 4,000,000,000 bytes.
    bool IsSizeLimitedVolume() const { return m_sizeLimited.load(); }
    uint64_t GetSpaceAtStart() const { return m_spaceAtStart.load(); }
    uint64_t GetRemainingSpace() const { return m_remaining.load(); }
    uint64_t GetDataBytesWritten() const { return m_bytesWritten.load(); }

    // ---- inputs ----
    bool SetInputLevelA(bool level);
    void SetInputLevelB(bool level);
    bool GetInputLevelA() const { return m_levelA.load(); }
    bool GetInputLevelB() const { return m_levelB.load(); }
    bool IsRisingA() const { return m_risingA; }
    bool IsFallingA() const { return m_fallingA; }
    bool IsRisingB() const { return m_risingB; }
    bool IsFallingB() const { return m_fallingB; }
    bool GetCommandByte(int i) const { return i >= 0 && i < 5 && m_commandBytes[size_t(i)]; }
    void SetCommandByte(int i, bool v)
    {
        if (i >= 0 && i < 5)
            m_commandBytes[size_t(i)] = v;
    }

    // ---- plain accessors ----
    void SetFilesOpen(bool v) { m_filesOpen.store(v); }
    bool AreFilesOpen() const { return m_filesOpen.load(); }
    void SetArmed(bool v) { m_armed.store(v); }
    bool IsArmed() const { return m_armed.load(); }
    void SetHold(bool v) { m_hold = v; }
    bool GetHold() const { return m_hold; }
    void SetRelease(bool v) { m_release = v; }
    void SetFollowPause(bool v) { m_followPause = v; }
    void SetStopRequest(bool v) { m_stopRequest = v; }
    void SetOutputAvi(bool v) { m_outputAvi = v; }
    bool GetOutputAvi() const { return m_outputAvi; }
    void SetOutputDvt(bool v) { m_outputDvt = v; }
    bool GetOutputDvt() const { return m_outputDvt; }
    void SetCoordinateFileOn(bool v) { m_coordinateFileOn = v; }
    bool GetCoordinateFileOn() const { return m_coordinateFileOn; }
    void SetCoordinateFileKind(int32_t kind) { m_coordinateFileKind = kind; }
    int32_t GetCoordinateFileKind() const { return m_coordinateFileKind; }
    void SetRecordingFrameRate(int32_t rate) { m_recordingRate = rate; }
    int32_t GetRecordingFrameRate() const { return m_recordingRate; }
    // The rate the frames reach the recorder at (the camera's, before frames are skipped for a
    // lower recording rate): a gap between two frames counts as missed frames against it. 0
    // until it is set: the recording rate is used.
    void SetSourceFrameRate(int32_t rate) { m_sourceRate.store(rate); }
    void SetFramesToSkip(int32_t n) { m_framesToSkip = n; }
    int32_t GetFramesToSkip() const { return m_framesToSkip; }
    void SetWriterFrameRate(int32_t rate) { m_encoder.frameRate = float(rate); }
    void SetWriterBitRate(int32_t bitRate) { m_encoder.bitRate = bitRate; }
    const AviEncoderSettings& GetEncoderSettings() const { return m_encoder; }
    void SetMaxFrameRate(int32_t rate) { m_maxFrameRate = rate; }
    int32_t GetMaxFrameRate() const { return m_maxFrameRate; }
    void SetFrameTime(double t) { m_frameTime.store(t); }
    double GetFrameTime() const { return m_frameTime.load(); }
    // The current frame's time counted from the first frame of the recording (0 for that
    // frame): the time written into the recorded files. The stream's own times count from its
    // first frame, which may lie long before the recording (the cameras run from the start).
    double GetRecordingFrameTime() const { return m_frameTime.load() - m_recordingOrigin.load(); }
    uint32_t GetFrameNumber() const { return m_frameNumber.load(); }
    void SetSpareCounter(int32_t v) { m_spareCounter.store(v); }
    int32_t GetSpareCounter() const { return m_spareCounter.load(); }
    bool GetFirstLineFlag() const { return m_firstLine; }
    void SetFirstLineFlag(bool v) { m_firstLine = v; }
    bool IsPaused() const { return m_paused.load(); }
    bool IsStarted() const { return m_started.load(); }
    bool IsRecording() const { return m_recording.load(); }
    bool GetWriteThisFrame() const { return m_writeThisFrame && m_frameAccepted; }
    int32_t GetFramesQueued() const { return m_framesQueued.load(); }
    int32_t GetRecordsWritten() const { return m_recordsWritten.load(); }
    bool IsAviWriterOpen() const { return m_writer->IsOpen(); }
    bool IsDataFileOpen() const;
    bool WritesBinaryData() const { return m_systemType >= 5 && m_systemType <= 8; }
    bool WritesCoordinateFile() const { return m_systemType == 5 || m_systemType == 6; }
    bool IsPhotometryDataFile() const { return (m_systemType == 7 || m_systemType == 8) && m_viewType == 2; }
    bool IsStartedNotRecording() const { return m_started.load() && !m_recording.load(); }
    bool IsFirstActiveSource() const;

    // The recorder's lock (recursive); the processor's lock comes first.
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    IVideoFrameWriter& Writer() { return *m_writer; }

private:
    // The rate a gap between two frames is judged against when missed frames are counted.
    double GapRate() const;
    // One data file. The frame thread opens and closes it and appends to `pending`; the writer
    // thread moves the pending bytes into the file (FlushDataFile). `fileLock` guards the file
    // (every file call is made under it), `pendingLock` only the pending bytes, so that a frame
    // never waits for a file call. Writes after a failure are skipped; the first failure is logged.
    struct DataFile {
        std::FILE* file = nullptr;  // set and cleared by the frame thread under fileLock
        std::string path;
        bool counted = false;            // a binary file with its record count at offset 4
        std::atomic<bool> failed{false};
        std::mutex fileLock;
        uint32_t fileRecords = 0;        // whole records in the file (under fileLock)
        std::vector<uint8_t> writing;    // the bytes being moved into the file (under fileLock)
        std::mutex pendingLock;
        std::vector<uint8_t> pending;    // appended by the frame thread (under pendingLock)
        uint32_t pendingRecords = 0;
        bool IsOpen() const { return file != nullptr; }
    };

    static DWORD WriterThreadMain(LPVOID self);
    void WriterLoop();
    bool ReadWord(uint32_t& word);
    void WriteCommand(const uint32_t* words, DWORD count);
    void CheckSpaceFromWriter();
    void StopFromWriter(uint32_t notice);
    void FinishFileFromWriter();
    // Takes back every free-slot token, waiting (bounded) for the writer thread; returns how
    // many were taken (kFreeSlotTokens when the writer holds no slot). The caller gives them back.
    int TakeBackSlots();

    void Notify(uint32_t code);
    void LogStopCounts(const StopCounts& c);
    void ClearRateStatistics();
    // Takes the current stream time as the recording's origin when the recording has just begun.
    void TakeRecordingOrigin(double seconds);
    void ReleaseReservedSlot();
    bool ReserveSlot();
    void AllocateRing(int width, int height);
    uint8_t* SlotBuffer(int i) { return m_slots.get() + size_t(i) * m_slotStride; }
    // Makes the ring's slots (once; false when there is no memory for them).
    bool EnsureRing();
    uint8_t* FrameData(int i) { return m_frameData.data() + size_t(i) * size_t(m_frameDataSize); }
    std::string VolumeFolder() const;
    uint64_t UsableBytes(uint64_t freeBytes) const;
    uint64_t ComputeRemaining(uint64_t freeBytes, uint64_t bytesWritten) const;

    bool OpenDataFile(DataFile& f, const std::string& path, const char* what, bool counted = false);
    // Appends to the pending bytes; `records` whole records of a counted file end with them.
    void WriteDataBytes(DataFile& f, const void* data, size_t size, uint32_t records = 0);
    // Moves the pending bytes into the file, sets a counted file's record count to the records
    // it holds, and flushes. Any thread; nothing when the file is not open.
    void FlushDataFile(DataFile& f);
    void FlushDataFiles();
    // The pending bytes into the file (under fileLock), then the record count `count`.
    void WriteRecordCount(DataFile& f, uint32_t count);
    // Under fileLock: the pending bytes into the file; false when a write failed.
    bool MovePendingLocked(DataFile& f);
    bool PutRecordCountLocked(DataFile& f, uint32_t count);
    // Frame thread, after each recorded frame: asks the writer thread for a flush of the data
    // files when the last request is kDataFlushIntervalMs old and has been carried out.
    void RequestDataFlushWhenDue();
    // Flushes and closes; when `readOnly`, marks the file read-only (keeping its archive mark).
    void CloseDataFile(DataFile& f, bool readOnly);
    void CloseAllFiles();
    int OpenCoordinateFile();
    void TimingWindow(double t, uint32_t n, double& start, double& end, double& rate, int32_t& count);

    // identity
    QVX_SourceProcessor* m_processor;
    const int m_sourceIndex;
    int32_t m_systemType = 1;
    int32_t m_viewType = 0;
    std::atomic<HWND> m_notifyWnd{nullptr};
    IRecordingDataSource* m_dataSource = nullptr;
    int m_firstActiveSource = -1;

    // options
    bool m_outputAvi = true;
    bool m_outputDvt = false;
    bool m_coordinateFileOn = false;
    int32_t m_coordinateFileKind = 0;
    int32_t m_recordingRate = 30;
    std::atomic<int32_t> m_sourceRate{0};
    int32_t m_framesToSkip = 0;
    int32_t m_maxFrameRate = 200;

    // names (the AVI path is read by the writer thread: under the lock)
    mutable std::recursive_mutex m_lock;
    std::string m_aviPath, m_textPath, m_dataPath, m_eventPath, m_pvtPath;
    std::string m_openAviPath;  // the AVI file of the running recording
    std::string m_extraPath[2], m_extraName[2];
    std::string m_recordingFolder;
    std::string m_dataRoot;
    std::string m_displayName[2], m_displayNameCopy[2];
    std::string m_eventDisplayName = "filename";

    // state
    std::atomic<bool> m_filesOpen{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_recording{false};
    bool m_noFrameSinceStart = false;  // started, and no frame has begun the recording yet
    std::atomic<bool> m_unrecordedFiles{false};  // see HoldsUnrecordedFiles
    bool m_stopRequest = false;
    bool m_hold = false, m_release = false, m_followPause = false;
    bool m_writeThisFrame = false;
    bool m_frameAccepted = true;  // the ring had a slot for this frame
    bool m_slotReserved = false;

    // input latches
    std::atomic<bool> m_levelA{false}, m_levelB{false};
    bool m_risingA = false, m_fallingA = false, m_risingB = false, m_fallingB = false;
    std::array<bool, 5> m_commandBytes{};

    // counters
    std::atomic<int32_t> m_framesQueued{0};
    std::atomic<int32_t> m_recordsWritten{0};
    std::atomic<int32_t> m_expectedFrames{0};
    std::atomic<int32_t> m_spareCounter{0};
    int32_t m_eventRecords = 0;

    // timing
    std::atomic<double> m_frameTime{0};
    // The stream time of the recording's first frame, taken by the timing update that follows
    // the start of the recording (m_takeOrigin set by UpdateRecordingState).
    std::atomic<double> m_recordingOrigin{0};
    bool m_takeOrigin = false;
    // Written by the processing thread with each frame, read by the status bar and the watchdogs.
    std::atomic<uint32_t> m_frameNumber{0};
    int32_t m_rateWindow = 30;
    std::atomic<double> m_rate{0}, m_rate2{0};
    double m_winStart = 0, m_winEnd = 0, m_winStart2 = 0, m_winEnd2 = 0;
    int32_t m_winCount = 0, m_winCount2 = 0;
    std::atomic<int32_t> m_dropped{0}, m_dropped2{0};
    double m_prevTime2 = 0;

    // elapsed
    std::atomic<double> m_recordedTime{0}, m_resumeTime{0};
    std::function<int64_t()> m_counter;
    int64_t m_counterFrequency = 1;
    int64_t m_startCount = 0;
    std::atomic<bool> m_firstQuery{true};
    double m_lastElapsed = 0, m_elapsed = 0;

    // disk
    std::unique_ptr<IRecordingVolume> m_ownVolume;
    IRecordingVolume* m_volume = nullptr;
    std::atomic<bool> m_ntfs{false}, m_sizeLimited{false};
    std::atomic<uint64_t> m_spaceAtStart{0}, m_remaining{0}, m_bytesWritten{0};
    std::atomic<int32_t> m_checkCountdown{kSpaceCheckCountdown};

    // data files
    DataFile m_textFile, m_pvtFile, m_dataFile, m_eventFile;
    RecTrackingDescriptor m_descriptor;
    std::array<uint16_t, kMaxValues> m_textValues{};
    std::array<int32_t, kMaxValues> m_recordValues{};
    std::array<float, kMaxValues> m_pvtValues{};
    int m_textCount = 0, m_recordCount = 0, m_pvtCount = 0;
    std::array<uint8_t, kMaxInputEventStates> m_eventStates{};
    int m_eventStateCount = 0;
    bool m_firstLine = true;

    // ring
    int m_width = 0, m_height = 0;
    size_t m_slotStride = 0;
    struct AlignedFree {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], AlignedFree> m_slots;
    std::array<double, kRingSlots> m_slotTimes{};
    std::vector<uint8_t> m_frameData;
    int32_t m_frameDataSize = 0;
    std::atomic<int> m_writeIndex{0}, m_readIndex{0}, m_highestFill{0};
    AviEncoderSettings m_encoder;
    std::vector<uint8_t> m_settings;
    std::vector<uint8_t> m_description;
    std::unique_ptr<IVideoFrameWriter> m_writer;

    // back-pressure and recording statistics
    HANDLE m_freeSlots = nullptr;       // counting semaphore, kFreeSlotTokens at most
    std::atomic<int> m_framesOffered{0};
    std::atomic<int> m_ringDropped{0};
    std::atomic<int> m_framesWritten{0};
    mutable std::mutex m_statsLock;
    StopCounts m_stopCounts;  // snapshot at the stop (frame thread), completed by the writer
    StopCounts m_lastStopCounts;

    // writer thread and pipe
    HANDLE m_pipeRead = nullptr, m_pipeWrite = nullptr;
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    HANDLE m_stopDone = nullptr;  // manual-reset, set while no stop is pending
    std::atomic<bool> m_writeFailed{false};
    // Data flushes: the time of the last request (frame thread) and whether one is in the pipe.
    int64_t m_lastFlushRequestMs = 0;
    std::atomic<bool> m_flushQueued{false};
};
