// CTavima: the one multi-camera calibration engine. It holds the calibration settings, the
// per-camera calibration (camera matrix, distortion, pose rows, errors), the fundamental
// matrices of camera pairs, the reference chain of a multi-reference calibration, the state of
// a running calibration procedure, four event sets with their four worker threads, and the open
// calibration file (".ncf").
//
// A procedure runs in stages. The main frame's timer step turns the request flags into snapshot
// requests; whoever holds the current frame of a view (the processor, or a test) answers with
// DeliverSnapshot, which copies the frame into the view's snapshot image (bottom-up rows, four
// bytes per pixel) and signals that view's event of the stage's set. When every view of a set is
// signalled, the set's worker processes the snapshots (snapshot.cpp), plays the prompts,
// advances the stage and arms the next request.
//
// Threads and locks:
// - The UI thread reads and writes settings and flags without a lock (single bytes and ints,
//   as the rest of the application expects; the stage flags are atomics here so the workers and
//   the UI thread never race on them).
// - Worker threads ("tav-reference", "tav-chainfirst", "tav-chainpair", "tav-pairwise") run
//   their work holding their lock: m_lock1 for the first three, m_lock2 for the pairwise worker.
//   The calibration locks are taken alone (LockCalibration, CalibrationLock: m_lock1, then
//   m_lock2) by the writers of calibration records.
// - DeliverSnapshot copies into a pending image of its own under a leaf lock (nothing is taken
//   inside it) and signals; the set's worker moves the pending images into snapshotImage inside
//   its engine lock before it works. So a frame thread may deliver while it holds its processor
//   lock, and an image is never written while a worker reads it.
// - The destructor stops the workers (stop flag, every event set signalled) and joins them
//   before anything is freed, so a worker never runs on a destroyed engine. Destroy the engine
//   without holding its locks (the destructor's join needs the workers to take them).
// - ICalibrationHost calls come from the worker threads with a lock held: they must be quick,
//   must not wait for the UI thread and must take no other lock of the application (a
//   processor's drawing or prompt goes to the UI thread as a posted message).
#pragma once

#include "platform/win/kernel.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/circlefit.h"
#include "vantor3/devices/tavimasink.h"

#include <opencv2/core.hpp>

#include <array>
#include <memory>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class CMetr3D;

// What the calibration asks of the application around it: sounds, the prompts on the views,
// the calibration timer, the warning box of the file loader. The main frame implements it (its
// calibration host queues each request to the user-interface thread); tests use their fakes.
// How bright a calibration snapshot is, judged when its board was not found: a view whose mean
// grey level (0 to 255) lies above kTooBrightMeanGrey has its white squares run together in
// glare, one below kTooDarkMeanGrey its black squares sink into the background; either way the
// user is told to change the light rather than the board's pose. The two thresholds are our
// choice: a printed board under normal light averages between about 90 and 170.
enum class BoardBrightness : int { Fine = 0, TooDark = 1, TooBright = 2 };
inline constexpr double kTooDarkMeanGrey = 40.0;
inline constexpr double kTooBrightMeanGrey = 215.0;
// The judgement of an 8-bit grey image (Fine for an empty one).
BoardBrightness JudgeBoardBrightness(const cv::Mat& grey);

class ICalibrationHost {
public:
    virtual ~ICalibrationHost() = default;
    // Plays a WAV file asynchronously (the file exists).
    virtual void PlaySoundFile(const std::string& path) = 0;
    // A beep instead of a missing sound file; repeats beeps with pauses of pauseMs between them.
    virtual void Beep(int hz, int ms, int repeats, int pauseMs) = 0;
    // The board quality prompt ("Good" when found, otherwise the processor's judgement from the
    // snapshot's brightness and the corners it did see).
    virtual void ShowBoardQuality(int view, bool found, int cornersSeen, BoardBrightness brightness) = 0;
    virtual void ShowLowAccuracy(int view) = 0;
    // The two display flags of the view's calibration prompt.
    virtual void SetPromptFlags(int view, bool found, bool shown) = 0;
    virtual void ClearPromptShown(int view) = 0;
    // Draws a corner set on the view (circles of radius 4).
    virtual void DrawChessboardCorners(int view, const std::vector<CalibPoint2f>& corners) = 0;
    // Re-arms the main frame's calibration timer (window timer 104).
    virtual void RearmCalibrationTimer(int seconds) = 0;
    // The warning box (the application's display name as title, warning icon). The file loader
    // calls it on the UI thread; the workers call it when a board is not found for long.
    virtual void ShowWarning(const std::string& text) = 0;
};

// The sound layer's side of the prompts, for the host that plays them: a WAV file played
// asynchronously (a file that cannot be played is logged, since the user hears nothing) and
// generated beeps with their repeats and pauses.
void PlayCalibrationSoundFile(const std::string& path);
void PlayCalibrationBeep(int hz, int ms, int repeats, int pauseMs);

// A good pair of the reference chain: the reference indices of its two cameras.
struct CamPair {
    std::int32_t first = -1;
    std::int32_t second = -1;
};

struct CalibPairRecord {
    std::uint8_t present = 0;
    cv::Mat fundamentalMatrix; // 3 x 3 doubles
};

// Indices of the four event sets and their workers.
enum CalibEventSet : int {
    kReferenceSet = 0,
    kChainFirstSet = 1,
    kChainPairSet = 2,
    kPairwiseSet = 3,
    kCalibEventSetCount = 4,
};

// One snapshot request of the calibration timer step: the event set to fill and the views that
// must deliver a snapshot into it.
struct CalibSnapshotRequest {
    int set = -1;
    int kind = -1; // the processor request to raise (CalibSnapshotKind)
    std::vector<int> views;
};

class CTavima : public ICalibrationSnapshotSink {
public:
    static constexpr int kViews = 8;
    static constexpr int kPairs = 28;
    static constexpr const char* kEventBaseNames[kCalibEventSetCount] = {
        "TavRefCalibeadyEvent", "TavMultRefFirstCalibeadyEvent", "TavMultRefCalibeadyEvent",
        "TavFundCalibeadyEvent"};
    static constexpr DWORD kDefaultWorkerWaitMs = 5000;
    // Largest snapshot count a calibration file may carry (bounds every allocation it drives).
    static constexpr int kMaxSnapshots = 1000;

    // Creates the four event sets and worker threads. The worker wait (5000 ms) can be shortened
    // for tests; it only decides how often an idle worker wakes. Exits the process with -2 when a
    // thread cannot be created.
    CTavima(int width, int height, DWORD workerWaitMs = kDefaultWorkerWaitMs);
    virtual ~CTavima();
    CTavima(const CTavima&) = delete;
    CTavima& operator=(const CTavima&) = delete;

    // ---- environment ----
    // Not owned. Installed before a calibration starts or a calibration file is read: the engine
    // has no host of its own, and asking for one that was never installed throws
    // std::logic_error (a start-up fault, not a skipped prompt).
    void SetHost(ICalibrationHost* host) { host_.store(host); }
    bool HasHost() const { return host_.load() != nullptr; }
    ICalibrationHost& Host();
    // The video configuration (TheVideoConfig() unless set; not owned).
    void SetVideoConfig(const VideoConfigState* config) { videoConfig_ = config; }
    const VideoConfigState& VideoConfig() const;
    // The number of video source views (views 0 .. n-1). -1 (default): the active source count
    // of the video configuration.
    void SetSourceCount(int count) { sourceCount_ = count; }
    int GetSourceCount() const;
    // The 3D reconstruction that takes the calibration (g_pMetr3D unless set; not owned).
    void SetReconstruction(CMetr3D* metr) { metr_ = metr; hasMetr_ = true; }
    // The folder of the prompt sounds ("Sounds" beside the program unless set).
    void SetSoundsFolder(const std::string& folder) { soundsFolder_ = folder; }
    // How long a view may go without its board being found before the user is told which board
    // the calibration looks for (a warning and a log line naming the inner corners).
    static constexpr double kDefaultBoardMissingSeconds = 10.0;
    void SetBoardMissingSeconds(double seconds) { boardMissingSeconds_ = seconds; }

    // ---- calibration locks ----
    // Takes both engine locks, m_lock1 then m_lock2, so a writer of calibration records (the
    // settings applier, the file loader on the UI thread) never changes the engine while a
    // worker runs its work or the timer step primes an event set. The calibration locks are
    // taken alone: hold no other lock of the application (processor, timer, display) while
    // holding these. Recursive: a thread may take them again. Any thread.
    void LockCalibration();
    void UnlockCalibration();
    // Holds both engine locks for its scope: CTavima::CalibrationLock lock(*g_pTavima);
    class CalibrationLock {
    public:
        explicit CalibrationLock(CTavima& engine) : engine_(engine) { engine_.LockCalibration(); }
        ~CalibrationLock() { engine_.UnlockCalibration(); }
        CalibrationLock(const CalibrationLock&) = delete;
        CalibrationLock& operator=(const CalibrationLock&) = delete;

    private:
        CTavima& engine_;
    };

    // ---- lifecycle ----
    void ResetSettings(int width, int height);
    void ClearCalibrationData();

    // ---- procedure ----
    void StartCalibration();
    void SelectNextChainPair();
    void AdvancePairIndex();
    void EndPair();
    void FailChain();
    // Ends the procedure; a successful end (success) also completes the calibration file.
    void FinishCalibration(bool success = false);
    void PrimeEvents(int set);
    // Records the current chain pair as good (both maps, chainPairs, pairCount) and selects the
    // next one.
    void RecordGoodChainPair();

    // The timer step's share (window timer 104): takes the first pending request flag
    // (reference, first chain snapshot, chain pair, single camera, pairwise pair), clears it,
    // primes the set and says which views must deliver. False when nothing is requested.
    bool TakeSnapshotRequest(CalibSnapshotRequest& request);

    // The frame path: copies a view's current frame (bottom-up rows, 4 bytes per pixel, stride
    // bytes per row) into the view's pending snapshot of the set and signals the view's event
    // of the set; the set's worker moves it into snapshotImage before it works. Returns false
    // (and signals nothing) when the view or the size does not fit. Any thread, with or without
    // a processor lock held; takes no engine lock.
    bool DeliverSnapshot(int set, int view, const std::uint8_t* bottomUpBgra, int width, int height,
                         int stride);
    // ICalibrationSnapshotSink: the processors' answer to a request of that kind goes to the
    // request's event set (the compute request takes no frame).
    bool DeliverRequestedSnapshot(int kind, int view, const std::uint8_t* bottomUpBgra, int width, int height,
                                  int stride) override;
    static int EventSetOfRequest(int kind);

    // ---- snapshot works (worker threads, lock held) ----
    void ProcessReferenceSnapshot();
    void ProcessChainFirstSnapshot();
    void ProcessChainPairSnapshot();
    void ProcessPairwiseSnapshot();
    void RejectChainFirstSnapshot();
    void RejectChainPairSnapshot();
    // The single-camera stage: one snapshot of currentCamera; when snapshotsRequired good boards
    // are collected the camera is calibrated with OpenCV (intrinsics, distortion, one pose row
    // per board with the reference frame first, errors).
    void ProcessCameraSnapshot();
    void ComputePairFundamental();
    void TrimPairCorners(int view);
    void InitPairMatrices();
    void CreatePoseMatrix(int view, int rows);
    void CreateErrorRow(int view, int count);

    // ---- calibration file (calibfile.cpp) ----
    // Keeps a copy of the path and opens it for binary writing with the header; a failed open
    // leaves no stream. pathLength is kept for callers that pass it and is not needed.
    void OpenCalibrationFile(const char* path, int pathLength = 0);
    void WriteSettingsRecords();
    void WriteCameraRecords(int camera);
    void WriteReferenceChainRecord();
    void WritePairRecord(int pair);
    void WriteCameraSidesRecord();
    // 0 not loaded, 1 loaded, 2 fewer cameras in the file than active sources. The file is read
    // into a copy first; only a file that loads (1) replaces the calibration and its settings,
    // so after 0 or 2 the calibration in force before is unchanged. A file that is empty,
    // damaged or holds a board that cannot be is refused with a warning naming what is wrong.
    int LoadCalibrationFile(const char* path);
    // The two forms, with the same results (the text form is not converted here).
    int ReadBinaryCalibrationFile(const char* path);
    int ReadTextCalibrationFile(const char* path);
    // Closes the open stream once and forgets it. A file that is not complete yet stays the
    // temporary one.
    void CloseCalibrationFile();
    // Deletes the calibration file: an unfinished one is only its temporary file, so the
    // calibration already on disk is kept.
    void DeleteCalibrationFile();
    // Renames the temporary file over the final name: the file is complete.
    void CommitCalibrationFile();
    // Why the last binary read stopped early (empty when it read to the end).
    const std::string& GetLastFileError() const { return lastFileError_; }
    // R: pose rows and errors of a camera for the current settings and chain.
    int PoseRowCount(int camera) const;

    // ---- grid and queries ----
    void SetGrid(int index);
    bool IsAnySideBActive() const;
    bool HasOppositeSideCamera() const;
    bool HasAnyPairMatrix() const;
    std::string GetCalibrationName() const { return calibrationName; }
    void SetCalibrationName(const std::string& name) { calibrationName = name; }
    void UpdateReconstruction();
    // Pair numbering: (0,1), (0,2), ..., (0,7), (1,2), ..., (6,7).
    static int PairIndexOf(int a, int b) { return (15 - a) * a / 2 + (b - a - 1); }
    static void PairViews(int pair, int& a, int& b);

    // ---- accessors ----
    bool IsCalibrated() const { return calibrated; }
    void SetCalibrated(bool v) { calibrated = v; }
    bool HasPairwiseCalibration() const { return pairwisePresent; }
    void SetHasPairwiseCalibration(bool v) { pairwisePresent = v; }
    bool IsCalibrationRunning() const { return running; }
    void SetCalibrationRunning(bool v) { running = v; }
    int GetCalibrationType() const { return calibrationType; }
    void SetCalibrationType(int v) { calibrationType = v; }
    int GetSnapshotsRequired() const { return snapshotsRequired; }
    void SetSnapshotsRequired(int v) { snapshotsRequired = v; }
    int GetSnapshotInterval() const { return snapshotInterval; }
    void SetSnapshotInterval(int v) { snapshotInterval = v; }
    int GetReferenceFrameDelay() const { return referenceDelay; }
    void SetReferenceFrameDelay(int v) { referenceDelay = v; }
    bool IsGridVertical() const { return gridVertical; }
    void SetGridVertical(bool v) { gridVertical = v; }
    bool IsPairwiseCalibration() const { return pairwiseCalibration; }
    void SetPairwiseCalibration(bool v) { pairwiseCalibration = v; }
    bool GetQualityPrompts() const { return qualityPrompts; }
    void SetQualityPrompts(bool v) { qualityPrompts = v; }
    int GetPairwiseSwitchMode() const { return pairwiseSwitchMode; }
    void SetPairwiseSwitchMode(int v) { pairwiseSwitchMode = static_cast<std::uint8_t>(v); }
    int GetPairwiseMaxTrials() const { return pairwiseMaxTrials; }
    void SetPairwiseMaxTrials(int v) { pairwiseMaxTrials = v; }
    void SetNextPairRequest(bool v) { nextPairRequest = v; }
    void SetPairwiseNextPairRequest(bool v) { pairwiseNextPairRequest = v; }
    void SetFrameWidth(int v) { frameWidth = v; }
    void SetFrameHeight(int v) { frameHeight = v; }
    void SetNotifyWindow(HWND w) { notifyWindow = w; }
    int GetSavedTrackingMode() const { return savedTrackingMode; }
    void SetSavedTrackingMode(int v) { savedTrackingMode = v; }
    bool GetSavedFileNameVisible(int view) const { return savedFileNameVisible[view]; }
    void SetSavedFileNameVisible(int view, bool v) { savedFileNameVisible[view] = v; }
    bool GetSavedTimecodeVisible(int view) const { return savedTimecodeVisible[view]; }
    void SetSavedTimecodeVisible(int view, bool v) { savedTimecodeVisible[view] = v; }
    int GetTrialCount() const { return trialCount; }
    int GetCurrentCamera() const { return currentCamera; }
    int GetGoodCount() const { return goodCount; }
    int GetCameraA() const { return cameraA; }
    int GetCameraB() const { return cameraB; }

    // ---- board and image ----
    int imageWidth = 0, imageHeight = 0;
    int frameWidth = 0, frameHeight = 0;
    int cornersPerRow = 7, cornersPerColumn = 4;
    int cornerBytes = 0;
    float squareSize = 24.88f;
    float spareScale = 1.0f, spareOffset = 0.0f;

    // ---- settings ----
    int calibrationType = 0;
    int snapshotsRequired = 10;
    int snapshotInterval = 3;
    int referenceDelay = 3;
    std::uint8_t gridVertical = 0;
    std::uint8_t pairwiseCalibration = 1;
    std::uint8_t qualityPrompts = 1;
    std::uint8_t showCorners = 1;
    std::uint8_t pairwiseSwitchMode = 0;
    int pairwiseMaxTrials = 10;
    std::uint8_t referenceSwitchMode = 0;
    int referenceMaxTrials = 10;
    std::array<std::uint8_t, kViews> cameraSide{};

    // ---- results ----
    std::array<cv::Mat, kViews> snapshotImage;  // imageHeight x imageWidth, CV_8UC4, bottom-up
    std::array<std::vector<std::vector<CalibPoint2f>>, kViews> referenceCorners;
    std::array<std::vector<std::vector<CalibPoint2f>>, kViews> pairCorners;
    std::array<cv::Mat, kViews> cameraMatrix;   // 3 x 3 CV_64F
    std::array<cv::Mat, kViews> distortion;     // 1 x 4 CV_64F: k1, k2, p1, p2
    std::array<cv::Mat, kViews> poseRows;       // R x 6 CV_64F
    std::array<cv::Mat, kViews> errorRow;       // 1 x R CV_64F
    std::array<double, kViews> overallError{};
    std::array<int, kViews> pairCount{};
    std::array<CalibPairRecord, kPairs> pairs;
    std::vector<CamPair> chainPairs;
    std::array<std::int32_t, kViews> cameraToReference{};
    std::array<std::int32_t, kViews> referenceToCamera{};

    // ---- procedure state (written by the workers and the UI thread) ----
    std::atomic<bool> calibrated{false}, pairwisePresent{false}, running{false};
    std::atomic<bool> referenceStage{false}, referenceRequest{false}, chainStage{false},
        pairRequest{false}, chainFirstRequest{false}, chainReversible{false},
        nextPairRequest{false}, cameraStage{false}, cameraRequest{false}, pairwiseStage{false},
        pairwiseRequest{false}, pairwiseNextPairRequest{false}, pairComplete{false},
        finished{false}, cameraStageDone{false}, interruptRequest{false}, stageStart{false};
    std::atomic<int> trialCount{0}, currentCamera{-1}, pairIndex{0}, goodCount{0};
    int referenceA = 0, referenceB = 1;
    std::atomic<int> cameraA{0}, cameraB{0};
    std::array<std::uint8_t, kViews> cameraActive{};
    int cameraCountAtStart = 0;
    int lastCameraView = -1;

    int savedTrackingMode = 0;
    std::array<bool, kViews> savedFileNameVisible{};
    std::array<bool, kViews> savedTimecodeVisible{};

    // ---- file ----
    std::FILE* calibrationStream = nullptr;
    std::string calibrationPath;
    std::string calibrationName;

    HWND notifyWindow = nullptr;

    // Engine locks: m_lock1 for the reference and chain workers, m_lock2 for the pairwise one.
    CRITICAL_SECTION m_lock1;
    CRITICAL_SECTION m_lock2;

private:
    struct Worker {
        CTavima* engine = nullptr;
        int set = 0;
        HANDLE thread = nullptr;
    };
    static DWORD WorkerMain(LPVOID parameter);
    void RunWorker(int set);
    bool StageFlagOfSet(int set) const;
    CRITICAL_SECTION& LockOfSet(int set) { return set == kPairwiseSet ? m_lock2 : m_lock1; }
    void PlayPrompt(const char* file, int hz, int ms, int repeats, int pauseMs);
    bool IsCameraView(int view) const;
    // Common steps of a view: flip, find; then the accuracy, refine and judge steps.
    bool FindBoard(int view, std::vector<CalibPoint2f>& raw);
    // The brightness of each view's last snapshot searched by FindBoard (its worker's).
    std::array<BoardBrightness, kViews> boardBrightness_{};
    // Keeps, per view, since when its board has not been found, and tells the user once per
    // such stretch when it lasts longer than boardMissingSeconds_.
    void NoteBoardSearch(int view, bool found);
    void ResetBoardSearch();
    bool JudgeBoard(int view, const std::vector<CalibPoint2f>& raw, std::vector<CalibPoint2f>& refined,
                    double& q0, double& q1);
    void CalibrateCurrentCamera();
    void WriteBytes(const void* data, std::size_t size);
    void WriteInt32(std::int32_t v);
    void WriteFloat32(float v);
    void WriteFloat64(double v);
    void WriteUInt8(std::uint8_t v);
    void Flush();
    // What a calibration file holds, read before anything of the engine changes.
    struct FileContent;
    bool ParseBinaryFile(const char* path, FileContent& f);
    bool ParseTextFile(const char* path, FileContent& f);
    // Result 2 when the file holds fewer cameras than the configuration's views (nothing
    // changes), else the content replaces the calibration: result 1.
    int TakeFileContent(const char* path, const FileContent& f);
    // Logs and shows why the file is not loaded ("empty", "damaged: ..."); result 0.
    int RefuseFile(const char* path, const std::string& why);

    std::atomic<ICalibrationHost*> host_{nullptr};
    std::atomic<const VideoConfigState*> videoConfig_{nullptr};
    std::atomic<int> sourceCount_{-1};
    CMetr3D* metr_ = nullptr;
    bool hasMetr_ = false;
    std::string soundsFolder_;
    std::string lastFileError_;
    bool fileCommitted_ = false;
    DWORD workerWaitMs_;
    std::array<std::array<HANDLE, kViews>, kCalibEventSetCount> events_{};
    std::array<Worker, kCalibEventSetCount> workers_{};
    std::atomic<bool> stopping_{false};
    // Snapshots delivered and not yet taken by their set's worker. Guarded by pendingMutex_, a
    // leaf lock: DeliverSnapshot takes it (possibly under a processor lock), a worker takes it
    // inside its engine lock, and nothing is taken inside it.
    void AdoptPendingSnapshots(int set);
    void DropPendingSnapshots();
    std::mutex pendingMutex_;
    std::array<std::array<cv::Mat, kViews>, kCalibEventSetCount> pending_;
    std::array<std::array<bool, kViews>, kCalibEventSetCount> pendingFilled_{};
    // Boards of the single-camera stage of the current camera (the reference board first).
    std::vector<std::vector<CalibPoint2f>> cameraBoards_;
    // The board search of each view (worker threads of either engine lock; boardSearchMutex_).
    double boardMissingSeconds_ = kDefaultBoardMissingSeconds;
    std::array<std::chrono::steady_clock::time_point, kViews> boardMissingSince_{};
    std::array<bool, kViews> boardMissing_{};
    std::array<bool, kViews> boardMissingTold_{};
    std::array<int, 8> boardSearchStep_{};
    bool boardMissingBoxShown_ = false;
    std::mutex boardSearchMutex_;
};

// The process-wide engine (null without 3D features). Created and destroyed by the main frame.
extern CTavima* g_pTavima;
