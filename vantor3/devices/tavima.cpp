/*
 * Runs the camera calibration as a state machine with one worker thread for each event set. A
 * stage raises a request flag; TakeSnapshotRequest consumes it and primes the events of its set,
 * and DeliverSnapshot stores a view's picture and signals that view's event. Once all events of a
 * set are signalled, its worker adopts the pictures and processes them under the engine lock of
 * the set. The processing then raises the next request, moves to the next stage or ends the run
 * through FinishCalibration. The host has to be installed before anything plays a prompt or rearms
 * the timer.
 */
#include "vantor3/devices/tavima.h"

#include "platform/win/shell.h"
#include "platform/win/sound.h"
#include "platform/win/window.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/devices/metr3d.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

CTavima* g_pTavima = nullptr;

void PlayCalibrationSoundFile(const std::string& path)
{
    // Played asynchronously through the sound layer, which names the prompt in its line; a
    // damaged file is logged here as well, since the user hears nothing.
    if (!PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT)) {
        TheNorvLog().SetLocation(__FILE__, __LINE__, 1);
        TheNorvLog().Log("Sound \"%s\" could not be played", path.c_str());
    }
}

// Negative pitches and times are raised to 0 before the cast, since -1 as a DWORD would be a pause
// of about 49 days.
void PlayCalibrationBeep(int hz, int ms, int repeats, int pauseMs)
{
    // The beeps stand in for a prompt file that is missing: one sound of the repeats and pauses.
    if (!win::PlayBeeps(static_cast<DWORD>(std::max(hz, 0)), static_cast<DWORD>(std::max(ms, 0)), repeats,
                        static_cast<DWORD>(std::max(pauseMs, 0)))) {
        TheNorvLog().SetLocation(__FILE__, __LINE__, 1);
        TheNorvLog().Log("Beep %d Hz, %d ms, %d times could not be played", hz, ms, repeats);
    }
}

ICalibrationHost& CTavima::Host()
{
    // Loaded once, so the pointer tested is also the one returned, even if another thread changes
    // the host in between.
    ICalibrationHost* host = host_.load();
    if (!host)
        throw std::logic_error("The calibration engine was used before its host was installed");
    return *host;
}

CTavima::CTavima(int width, int height, DWORD workerWaitMs) : workerWaitMs_(workerWaitMs)
{
    // Runs before the two critical sections exist, so ResetSettings must not take an engine lock.
    ResetSettings(width, height);
    frameWidth = width;
    frameHeight = height;
    for (int v = 0; v < kViews; ++v) {
        cameraMatrix[v] = cv::Mat::zeros(3, 3, CV_64F);
        distortion[v] = cv::Mat::zeros(1, 4, CV_64F);
        poseRows[v].release();
        errorRow[v].release();
        referenceCorners[v].clear();
        pairCorners[v].clear();
    }
    for (auto& p : pairs) {
        p.fundamentalMatrix.release();
        p.present = 0;
    }
    InitializeCriticalSectionAndSpinCount(&m_lock1, 0x700);
    InitializeCriticalSectionAndSpinCount(&m_lock2, 0x800);
    soundsFolder_ = JoinPath(win::GetProgramFolder(), "Sounds");

    for (int set = 0; set < kCalibEventSetCount; ++set) {
        for (int v = 0; v < kViews; ++v) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%d", kEventBaseNames[set], v);
            // Auto-reset events that start unsignalled: a completed wait for a whole set consumes
            // the signals of all its views in one step, so no picture is counted twice.
            events_[set][v] = CreateEventA(nullptr, FALSE, FALSE, name);
        }
        workers_[set].engine = this;
        workers_[set].set = set;
        // The thread starts last because it reads engine and set from its Worker entry at once and
        // then waits on all events of the set. Without a worker the stages of that set could not
        // advance, so a failure here ends the program.
        workers_[set].thread = CreateThread(nullptr, 0, &CTavima::WorkerMain, &workers_[set], 0, nullptr);
        if (!workers_[set].thread)
            std::exit(-2);
    }
}

CTavima::~CTavima()
{
    // Stop the workers before anything they use goes away: every set is signalled so a waiting
    // worker wakes, sees the stop flag and ends.
    stopping_ = true;
    // The workers wait for all views together, so signalling only some events of a set would not
    // wake its worker before the timeout.
    for (auto& set : events_)
        for (HANDLE e : set)
            if (e)
                SetEvent(e);
    for (auto& w : workers_) {
        if (w.thread) {
            // A worker in the middle of a snapshot finishes it first. The events, the calibration
            // data and the critical sections are still in use until then, so they go only after
            // this loop.
            WaitForSingleObject(w.thread, INFINITE);
            CloseHandle(w.thread);
            w.thread = nullptr;
        }
    }
    for (auto& set : events_)
        for (HANDLE& e : set)
            if (e) {
                CloseHandle(e);
                e = nullptr;
            }
    ClearCalibrationData();
    CloseCalibrationFile();
    DeleteCriticalSection(&m_lock1);
    DeleteCriticalSection(&m_lock2);
}

// Code that needs both locks has to take them in this order, m_lock1 first; the opposite order in
// another thread could deadlock with this one.
void CTavima::LockCalibration()
{
    EnterCriticalSection(&m_lock1);
    EnterCriticalSection(&m_lock2);
}

void CTavima::UnlockCalibration()
{
    LeaveCriticalSection(&m_lock2);
    LeaveCriticalSection(&m_lock1);
}

const VideoConfigState& CTavima::VideoConfig() const
{
    // An installed configuration wins over the global one. The result is a reference to live
    // state, so two reads during a run may differ; cameraActive holds the choice fixed at the
    // start.
    const VideoConfigState* config = videoConfig_.load();
    return config ? *config : TheVideoConfig();
}

int CTavima::GetSourceCount() const
{
    // A negative count means that none was set, and the active sources of the configuration are
    // counted instead. The cap at kViews keeps loops over the result inside the per-view arrays.
    const int count = sourceCount_.load();
    const int n = count >= 0 ? count : VideoConfig().GetActiveSourceCount();
    return std::min(n, static_cast<int>(kViews));
}

bool CTavima::IsCameraView(int view) const
{
    return view >= 0 && view < kViews && VideoConfig().cameraOn[static_cast<std::size_t>(view)];
}

// Returns the settings and the state of the run to their defaults and closes an open calibration
// file. Corner sets, images and matrices are left alone; ClearCalibrationData drops those.
void CTavima::ResetSettings(int width, int height)
{
    // DeliverSnapshot accepts only pictures of exactly this size, and the camera calibration is
    // computed for it.
    imageWidth = width;
    imageHeight = height;
    cornersPerRow = 7;
    cornersPerColumn = 4;
    squareSize = 24.88f;
    spareScale = 1.0f;
    spareOffset = 0.0f;
    calibrationType = 0;
    snapshotsRequired = 10;
    snapshotInterval = 3;
    referenceDelay = 3;
    gridVertical = 0;
    pairwiseCalibration = 1;
    qualityPrompts = 1;
    showCorners = 1;
    pairwiseSwitchMode = 0;
    pairwiseMaxTrials = 10;
    referenceSwitchMode = 0;
    referenceMaxTrials = 10;
    calibrated = pairwisePresent = running = false;
    referenceStage = referenceRequest = chainStage = pairRequest = chainFirstRequest = false;
    cameraStage = cameraRequest = pairwiseStage = pairwiseRequest = pairComplete = false;
    finished = cameraStageDone = interruptRequest = stageStart = false;
    trialCount = 0;
    currentCamera = 0;
    pairIndex = 0;
    goodCount = 0;
    referenceA = referenceB = 0;
    cameraA = cameraB = 0;
    if (calibrationStream) {
        std::fclose(calibrationStream);
        calibrationStream = nullptr;
    }
    calibrationPath.clear();
    calibrationName.clear();
    cameraSide.fill(0);
    chainPairs.clear();
    // -1 marks a camera without a place in the reference chain and, in the reverse table, a place
    // without a camera.
    cameraToReference.fill(-1);
    referenceToCamera.fill(-1);
}

// Drops the results and inputs of a run but leaves cameraMatrix and distortion, which keep their
// values until a camera is calibrated again.
void CTavima::ClearCalibrationData()
{
    const int n = GetSourceCount();
    for (int v = 0; v < n; ++v) {
        snapshotImage[v].release();
        referenceCorners[v].clear();
        pairCorners[v].clear();
        pairs[v].present = 0;
    }
    for (auto& p : pairs) {
        p.fundamentalMatrix.release();
        p.present = 0;
    }
    for (int v = 0; v < kViews; ++v) {
        poseRows[v].release();
        errorRow[v].release();
    }
}

void CTavima::InitPairMatrices()
{
    for (auto& p : pairs) {
        // create allocates without filling, so the numbers mean nothing until
        // ComputePairFundamental writes them and sets present.
        p.fundamentalMatrix.create(3, 3, CV_64F);
        p.present = 0;
    }
}

void CTavima::CreatePoseMatrix(int view, int rows)
{
    if (view < 0 || view >= kViews || rows < 0)
        return;
    // One row per board, with the rotation vector in columns 0 to 2 and the translation in 3 to 5.
    // With one reference frame and 10 snapshots a camera gets 11 rows.
    poseRows[view] = cv::Mat::zeros(rows, 6, CV_64F);
}

void CTavima::CreateErrorRow(int view, int count)
{
    if (view < 0 || view >= kViews || count < 0)
        return;
    errorRow[view] = cv::Mat::zeros(1, count, CV_64F);
}

// Taken from the reconstruction class so that a pair number means the same two views on both
// sides.
void CTavima::PairViews(int pair, int& a, int& b)
{
    CMetr3D::PairViews(pair, a, b);
}

// ---- procedure --------------------------------------------------------------------------------

void CTavima::StartCalibration()
{
    // The settings are read as they stand, so the grid, the calibration type and the snapshot
    // count must be chosen before this call.
    calibrated = false;
    trialCount = 0;
    goodCount = 0;
    currentCamera = -1;
    chainPairs.clear();
    cameraToReference.fill(-1);
    referenceToCamera.fill(-1);
    running = true;
    // A non-zero type links the cameras two at a time into a chain, beginning with places 0 and 1.
    // Type 0 instead needs one frame in which all cameras see the board.
    if (calibrationType != 0) {
        chainStage = true;
        chainFirstRequest = true;
        referenceStage = referenceRequest = pairRequest = chainReversible = false;
        cameraA = cameraB = 0;
        stageStart = true;
        referenceA = 0;
        referenceB = 1;
    } else {
        referenceStage = true;
        referenceRequest = true;
        chainStage = pairRequest = chainFirstRequest = false;
        stageStart = false;
    }
    nextPairRequest = cameraStage = cameraRequest = pairwiseNextPairRequest = false;
    pairwiseStage = pairwiseRequest = pairComplete = false;
    finished = interruptRequest = cameraStageDone = false;
    // Eight bytes for each corner: 7 x 4 corners give 224.
    cornerBytes = cornersPerRow * cornersPerColumn * 8;
    // Has to come before the blank images and the pair matrices are created below, since it would
    // release them again.
    ClearCalibrationData();
    // A picture left from an earlier run would otherwise be adopted as the first snapshot of this
    // one.
    DropPendingSnapshots();
    const VideoConfigState& config = VideoConfig();
    const int n = GetSourceCount();
    for (int v = 0; v < n; ++v) {
        snapshotImage[v] = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC4);
        pairs[v].present = 0;
        // Fixed for the whole run: the choice of the next camera, chain link and pair goes by this
        // copy and not by the live configuration.
        cameraActive[v] = config.cameraOn[v] ? 1 : 0;
        pairCount[v] = 0;
    }
    for (int v = n; v < kViews; ++v)
        cameraActive[v] = 0;
    InitPairMatrices();
    pairIndex = 0;
    // PrimeEvents picks its views from the stage flags, cameraA, cameraB and currentCamera, so
    // these must be set by now.
    for (int set = 0; set < kCalibEventSetCount; ++set)
        PrimeEvents(set);
    cameraCountAtStart = config.CameraCount();
    lastCameraView = -1;
    for (int v = 0; v < kViews; ++v)
        if (config.cameraOn[v])
            lastCameraView = v;
    cameraBoards_.clear();
    ResetBoardSearch();
    // The run's file opens with the settings the run works with: its board, square and
    // snapshot count give the reader the size of every record that follows.
    WriteSettingsRecords();
}

// Arms one set for its next snapshot: the events of the views that must deliver are reset and all
// others are set, so the worker's wait for all views ends with the last needed picture.
void CTavima::PrimeEvents(int set)
{
    if (set < 0 || set >= kCalibEventSetCount)
        return;
    const VideoConfigState& config = VideoConfig();
    const int n = GetSourceCount();
    // With no camera on, the rule below would set all events and wake the worker again and again
    // for nothing; reset events let it sleep.
    if (config.CameraCount() == 0) {
        for (HANDLE e : events_[set])
            ResetEvent(e);
        return;
    }
    // The views that deliver this set's snapshot: every camera view for the reference frame and
    // the first chain snapshot, the current camera in the single-camera stage, the current pair
    // for the chain-pair and pairwise snapshots. Every other view's event is set, so a worker
    // waiting for all views waits for those only.
    std::array<bool, kViews> waits{};
    // This set serves two stages, and only the single-camera stage narrows it to one view. With
    // current camera 2, all events but that of view 2 are set, and its picture alone completes the
    // wait.
    if ((set == kReferenceSet && !referenceStage && cameraStage)) {
        const int c = currentCamera;
        if (c >= 0 && c < kViews)
            waits[c] = true;
    } else if (set == kChainPairSet || set == kPairwiseSet) {
        const int a = cameraA, b = cameraB;
        if (a >= 0 && a < kViews)
            waits[a] = config.cameraOn[a];
        if (b >= 0 && b < kViews)
            waits[b] = config.cameraOn[b];
    } else {
        for (int v = 0; v < kViews; ++v)
            waits[v] = config.cameraOn[v];
    }
    // Reset first, then set: setting a view's event while another view's stale event is still
    // set could complete a waiting worker's wait with no new snapshot.
    for (int v = 0; v < kViews; ++v)
        if (waits[v] && v < std::max(n, 1))
            ResetEvent(events_[set][v]);
    // A view at or beyond the source count is set even if its camera is on, because no source
    // would deliver it. The lower bound of 1 keeps view 0 waitable when the count is 0.
    for (int v = 0; v < kViews; ++v)
        if (!(waits[v] && v < std::max(n, 1)))
            SetEvent(events_[set][v]);
}

// Hands out at most one request per call, in the order of the tests below, and primes its events
// before returning. Pictures may be delivered only after that, since priming would wipe out a
// signal that came earlier.
bool CTavima::TakeSnapshotRequest(CalibSnapshotRequest& request)
{
    request.views.clear();
    const VideoConfigState& config = VideoConfig();
    auto allCameras = [&] {
        for (int v = 0; v < kViews; ++v)
            if (config.cameraOn[v])
                request.views.push_back(v);
    };
    // Tested before the flags, so a call outside a run consumes no request.
    if (!running)
        return false;
    // exchange reads and clears in one step: two callers cannot take the same request, and one
    // raised by a worker just afterwards stays for the next call.
    if (referenceRequest.exchange(false)) {
        request.kind = kSnapshotReference;
        allCameras();
    } else if (chainFirstRequest.exchange(false)) {
        request.kind = kSnapshotMainReference;
        allCameras();
    } else if (pairRequest.exchange(false)) {
        request.kind = kSnapshotPairReference;
        request.views = {cameraA, cameraB};
    } else if (cameraRequest.exchange(false)) {
        request.kind = kSnapshotCamera;
        request.views = {currentCamera};
    } else if (pairwiseRequest.exchange(false)) {
        request.kind = kSnapshotPairwise;
        request.views = {cameraA, cameraB};
    } else {
        return false;
    }
    request.set = EventSetOfRequest(request.kind);
    // The worker holds this lock while it processes and then primes the set itself. Waiting for it
    // puts that priming before this one; if it came later, it could clear the signals of pictures
    // already delivered for this request.
    EnterCriticalSection(&LockOfSet(request.set));
    PrimeEvents(request.set);
    LeaveCriticalSection(&LockOfSet(request.set));
    return true;
}

// Copies one picture into the waiting slot of its set and view and signals the view. True means
// stored, not processed; a second picture that arrives before the worker adopts the first replaces
// it. Only pendingMutex_ is held, so the caller does not wait for a calibration in progress.
bool CTavima::DeliverSnapshot(int set, int view, const std::uint8_t* bottomUpBgra, int width, int height,
                              int stride)
{
    if (set < 0 || set >= kCalibEventSetCount || view < 0 || view >= kViews || !bottomUpBgra ||
        width != imageWidth || height != imageHeight || stride < width * 4)
        return false;
    {
        std::scoped_lock lock(pendingMutex_);
        cv::Mat& image = pending_[set][view];
        image.create(height, width, CV_8UC4); // keeps a buffer of that size
        // Copied row by row because the source rows may be padded: at width 640 a row has 2560
        // bytes of pixels, whatever the stride. The order stays bottom-up, and FindBoard flips it.
        for (int r = 0; r < height; ++r)
            std::memcpy(image.ptr(r),
                        bottomUpBgra + static_cast<std::size_t>(r) * static_cast<std::size_t>(stride),
                        static_cast<std::size_t>(width) * 4);
        pendingFilled_[set][view] = true;
    }
    // Signalled after the filled flag is set and the mutex released, so the woken worker finds the
    // picture and need not wait for this thread.
    SetEvent(events_[set][view]);
    return true;
}

// Maps a request to the events, and so the worker, that handle it. The reference and single-camera
// requests share a set, and RunWorker tells them apart by the stage flags. An unknown kind gives
// -1, which DeliverRequestedSnapshot answers with false.
int CTavima::EventSetOfRequest(int kind)
{
    switch (kind) {
    case kSnapshotReference:
    case kSnapshotCamera:
        return kReferenceSet;
    case kSnapshotMainReference:
        return kChainFirstSet;
    case kSnapshotPairReference:
        return kChainPairSet;
    case kSnapshotPairwise:
        return kPairwiseSet;
    default:
        return -1;
    }
}

bool CTavima::DeliverRequestedSnapshot(int kind, int view, const std::uint8_t* bottomUpBgra, int width,
                                       int height, int stride)
{
    const int set = EventSetOfRequest(kind);
    return set >= 0 && DeliverSnapshot(set, view, bottomUpBgra, width, height, stride);
}

// Called by the worker under its engine lock. Swapping instead of copying keeps pendingMutex_ held
// only briefly, so deliveries are hardly delayed.
void CTavima::AdoptPendingSnapshots(int set)
{
    std::scoped_lock lock(pendingMutex_);
    for (int v = 0; v < kViews; ++v) {
        // A view with nothing new keeps the snapshot image it had.
        if (!pendingFilled_[set][v])
            continue;
        // The swap hands the old image's buffer to the next delivery.
        cv::swap(snapshotImage[v], pending_[set][v]);
        pendingFilled_[set][v] = false;
    }
}

void CTavima::DropPendingSnapshots()
{
    std::scoped_lock lock(pendingMutex_);
    for (auto& set : pending_)
        for (cv::Mat& image : set)
            image.release();
    // The flags must go with the images; one left set would make the next adoption swap in an
    // empty image.
    for (auto& set : pendingFilled_)
        set.fill(false);
}

// Enters the pair just accepted into the chain and looks for the next one. If cameras 0 and 2 form
// the first link, they take places 0 and 1, the link is stored as places (0, 1), and camera 2 then
// seeks a partner for place 2.
void CTavima::RecordGoodChainPair()
{
    const int a = cameraA, b = cameraB;
    cameraToReference[a] = referenceA;
    cameraToReference[b] = referenceB;
    if (referenceA >= 0 && referenceA < kViews)
        referenceToCamera[referenceA] = a;
    if (referenceB >= 0 && referenceB < kViews)
        referenceToCamera[referenceB] = b;
    chainPairs.push_back({referenceA, referenceB});
    referenceA = referenceB;
    referenceB = referenceB + 1;
    // A camera shared by two links reaches 2, a camera at the end of the chain 1, and 0 marks one
    // that is still to be linked.
    pairCount[a] += 1;
    pairCount[b] += 1;
    // The second camera of this link becomes the first of the next, and the search for its partner
    // starts again at view 0.
    cameraA = b;
    cameraB = 0;
    SelectNextChainPair();
}

// Looks for a partner for cameraA among the cameras without a link. If none are left to link, the
// chain is complete and the single-camera stage begins; if some are left but cannot be offered, a
// chain of one link is turned round once, and otherwise the run fails.
void CTavima::SelectNextChainPair()
{
    for (;;) {
        trialCount = 0;
        int free = -1;
        for (int v = 0; v < kViews; ++v)
            if (cameraActive[v] && pairCount[v] == 0) {
                free = v;
                break;
            }
        if (free < 0) {
            // The single-camera stage starts with the first active camera, and its state must be
            // ready before cameraRequest is raised, because another thread may take the request at
            // once.
            currentCamera = 0;
            while (currentCamera < kViews && !cameraActive[currentCamera])
                currentCamera = currentCamera + 1;
            stageStart = true;
            chainStage = pairRequest = false;
            cameraA = cameraB = 0;
            pairIndex = 0;
            trialCount = 0;
            cameraBoards_.clear();
            // The chain is complete: it goes to the file before the cameras, whose row counts
            // depend on their places in it.
            WriteReferenceChainRecord();
            cameraStage = true;
            cameraRequest = true;
            PlayPrompt("EndCalib.wav", 220, 600, 1, 0);
            Host().RearmCalibrationTimer(referenceDelay);
            return;
        }
        // Starts at cameraB, not at 0: a rejected pair comes back with cameraB raised by one, so
        // partners already tried with this cameraA are skipped.
        for (int v = cameraB; v < kViews; ++v) {
            if (v != cameraA && cameraActive[v] && pairCount[v] == 0) {
                // Set before pairRequest, since TakeSnapshotRequest reads the pair as soon as it
                // sees the flag.
                cameraB = v;
                stageStart = true;
                pairRequest = true;
                return;
            }
        }
        // A single link can be read from either end, so its two cameras swap places and the other
        // one seeks the partner. If 0 and 1 are linked and 1 shares no view with 2, camera 1 moves
        // to place 0, camera 0 to place 1, and 0 is tried with 2. Clearing chainReversible limits
        // this to one turn.
        if (chainPairs.size() == 1 && chainReversible) {
            chainReversible = false;
            const int c0 = referenceToCamera[0], c1 = referenceToCamera[1];
            referenceToCamera[0] = c1;
            referenceToCamera[1] = c0;
            if (c0 >= 0)
                cameraToReference[c0] = 1;
            if (c1 >= 0)
                cameraToReference[c1] = 0;
            cameraA = referenceToCamera[1];
            cameraB = 0;
            continue;
        }
        // At least one active camera could not be linked, and the chain has to hold all of them.
        FailChain();
        return;
    }
}

// Moves on from the present pairIndex, itself included, to the first pair whose cameras are both
// active, and loads it into cameraA and cameraB. If there is none, pairIndex ends at kPairs, which
// callers test as the end of the stage.
void CTavima::AdvancePairIndex()
{
    while (pairIndex <= kPairs - 1) {
        int a, b;
        PairViews(pairIndex, a, b);
        if (cameraActive[a] && cameraActive[b]) {
            cameraA = a;
            cameraB = b;
            return;
        }
        pairIndex = pairIndex + 1;
    }
}

// Closes the current pair, whether it was completed or given up, and goes to the next one or ends
// the run.
void CTavima::EndPair()
{
    const bool complete = pairComplete.exchange(false);
    // Needs the corner sets that the trimming below removes, and the pairIndex before it is
    // raised.
    if (complete)
        ComputePairFundamental();
    // Has to precede AdvancePairIndex, which overwrites cameraA and cameraB.
    TrimPairCorners(cameraA);
    TrimPairCorners(cameraB);
    pairIndex = pairIndex + 1;
    if (pairIndex <= kPairs - 1)
        AdvancePairIndex();
    // The run counts as successful even if some pairs were given up; those simply have no matrix.
    if (pairIndex > kPairs - 1) {
        UpdateReconstruction();
        FinishCalibration(true);
        PlayPrompt("EndCalib.wav", 220, 400, 1, 0);
        // Posted, not sent, so the worker does not wait for the window's thread while it holds its
        // engine lock. The first parameter is 1 for success, and FailChain passes 2.
        if (notifyWindow)
            PostMessageA(notifyWindow, WM_USER + 20, 1, 0);
        return;
    }
    if (complete)
        PlayPrompt("EndCalib.wav", 220, 600, 1, 0);
    else
        PlayPrompt("CalibFailed.wav", 220, 600, 1, 0);
    // The counters belong to one pair, so they are cleared before the request for the next pair
    // goes out.
    trialCount = 0;
    goodCount = 0;
    stageStart = true;
    pairwiseRequest = true;
}

// Ends the run without calling UpdateReconstruction, so the reconstruction is handed nothing from
// the broken chain.
void CTavima::FailChain()
{
    FinishCalibration(false);
    PlayPrompt("CalibFail.wav", 220, 400, 1, 0);
    if (notifyWindow)
        PostMessageA(notifyWindow, WM_USER + 20, 2, 0);
}

// Ends the run for good or bad. With the stage flags and running cleared, TakeSnapshotRequest
// hands out nothing more and the workers skip their processing.
void CTavima::FinishCalibration(bool success)
{
    pairwiseStage = pairwiseRequest = chainStage = pairRequest = chainFirstRequest = false;
    cameraStage = cameraRequest = referenceStage = referenceRequest = false;
    running = false;
    for (auto& image : snapshotImage)
        image.release();
    DropPendingSnapshots();
    finished = true;
    // A finished run's file ends with the camera sides, as a saved file does, and only then
    // replaces the file on disk.
    if (success)
        WriteCameraSidesRecord();
    CloseCalibrationFile();
}

// ---- workers ------------------------------------------------------------------------------------

DWORD CTavima::WorkerMain(LPVOID parameter)
{
    // Points into the engine's own workers_ array, which stays valid because the destructor waits
    // for the thread.
    auto* w = static_cast<Worker*>(parameter);
    static const char* const names[kCalibEventSetCount] = {"tav-reference", "tav-chainfirst", "tav-chainpair",
                                                           "tav-pairwise"};
    win::SetCurrentThreadName(names[w->set]);
    w->engine->RunWorker(w->set);
    return 0;
}

// Tells RunWorker whether a set is still needed. Both chain sets follow the one chain flag, so
// each stays primed until the chain stage ends.
bool CTavima::StageFlagOfSet(int set) const
{
    switch (set) {
    case kReferenceSet:
        return referenceStage || cameraStage;
    case kChainFirstSet:
    case kChainPairSet:
        return chainStage;
    case kPairwiseSet:
        return pairwiseStage;
    default:
        return false;
    }
}

// The loop of one worker: wait for all views of the set, adopt the pictures, process them for the
// current stage and prime the set again.
void CTavima::RunWorker(int set)
{
    while (!stopping_) {
        // Every view's event: priming sets the events of the views that deliver nothing.
        const DWORD r = WaitForMultipleObjects(kViews, events_[set].data(), TRUE, workerWaitMs_);
        // The destructor signals the events too, so a completed wait may mean the end and not a
        // snapshot.
        if (stopping_)
            break;
        // A timeout only leads back to the test of stopping_. A failed wait returns at once, and
        // the short sleep keeps the loop from taking a whole processor core.
        if (r == WAIT_TIMEOUT || r == WAIT_FAILED) {
            if (r == WAIT_FAILED)
                Sleep(10);
            continue;
        }
        CRITICAL_SECTION& lock = LockOfSet(set);
        EnterCriticalSection(&lock);
        AdoptPendingSnapshots(set);
        // Tested under the lock, because the run may have ended between the signal and this point.
        if (running) {
            switch (set) {
            case kReferenceSet:
                // One step per wake: when the reference step switches to the camera stage, the
                // else keeps the same pictures from being processed again as a camera snapshot.
                if (referenceStage)
                    ProcessReferenceSnapshot();
                else if (cameraStage)
                    ProcessCameraSnapshot();
                break;
            case kChainFirstSet:
                if (chainStage)
                    ProcessChainFirstSnapshot();
                break;
            case kChainPairSet:
                if (chainStage)
                    ProcessChainPairSnapshot();
                break;
            case kPairwiseSet:
                if (pairwiseStage)
                    ProcessPairwiseSnapshot();
                break;
            default:
                break;
            }
        }
        // The processing may have changed the stage or the camera, so priming goes by the new
        // state. Once the stage is over the events stay reset, as the wait left them, and the
        // worker sleeps until the set is primed again.
        if (StageFlagOfSet(set))
            PrimeEvents(set);
        LeaveCriticalSection(&lock);
    }
}

// Plays the named file from the sounds folder or, if it is not there, the beeps described by the
// other arguments: 880, 200, 3, 200 means three tones of 880 Hz and 200 ms with pauses of 200 ms.
void CTavima::PlayPrompt(const char* file, int hz, int ms, int repeats, int pauseMs)
{
    const std::string path = JoinPath(soundsFolder_, file ? file : "");
    if (FileExists(path))
        Host().PlaySoundFile(path);
    else
        Host().Beep(hz, ms, repeats, pauseMs);
}

// ---- grid and queries ---------------------------------------------------------------------------

void CTavima::SetGrid(int index)
{
    // The grids differ only in the size of their squares; all have 7 x 4 inner corners, that is 8
    // x 5 squares. Index 1 is the default of ResetSettings, and an index outside 0 to 3 changes
    // nothing.
    static const float sizes[4] = {19.99f, 24.88f, 50.63f, 101.63f};
    if (index < 0 || index > 3)
        return;
    squareSize = sizes[index];
    cornersPerRow = 7;
    cornersPerColumn = 4;
}

bool CTavima::IsAnySideBActive() const
{
    const VideoConfigState& config = VideoConfig();
    for (int v = 0; v < kViews; ++v)
        if (config.IsSourceActive(v) && cameraSide[v])
            return true;
    return false;
}

// Compares with the first camera that is on, so only a difference counts: sides 0, 0, 1 give true,
// while 1, 1, 1 give false. Without a camera the answer is false.
bool CTavima::HasOppositeSideCamera() const
{
    const VideoConfigState& config = VideoConfig();
    int first = -1;
    for (int v = 0; v < kViews; ++v)
        if (config.cameraOn[v]) {
            first = v;
            break;
        }
    if (first < 0)
        return false;
    for (int v = 0; v < kViews; ++v)
        if (v != first && config.IsSourceActive(v) && cameraSide[v] != cameraSide[first])
            return true;
    return false;
}

// Goes by present and not by an empty matrix, since InitPairMatrices allocates the matrices before
// they hold a result.
bool CTavima::HasAnyPairMatrix() const
{
    for (const auto& p : pairs)
        if (p.present)
            return true;
    return false;
}

void CTavima::UpdateReconstruction()
{
    // With hasMetr_ set, metr_ is used even if it is null, which turns the update off; only
    // without it does the global object serve.
    CMetr3D* metr = hasMetr_ ? metr_ : g_pMetr3D;
    if (!metr)
        return;
    // The synchronisation thread reconstructs with these poses: never with half of them.
    EnterCriticalSection(&metr->reconstructionLock);
    // The type must still be the one the run was started with, because it decides whether the
    // poses are read against one common frame or along the chain.
    if (calibrationType == 0)
        metr->SetSingleReferenceCalibration(*this);
    else
        metr->SetMultiReferenceCalibration(*this);
    LeaveCriticalSection(&metr->reconstructionLock);
}
