// The snapshot works of the calibration workers: finding the chessboard in each view's snapshot,
// refining and judging its corners, prompting, collecting the corner sets, advancing the stage,
// calibrating each camera and computing the fundamental matrix of a camera pair. Every work
// runs on its worker thread with that worker's engine lock held.
#include "vantor3/devices/tavima.h"

#include "platform/win/window.h"
#include "vantor3/core/norvlog.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::vector<CalibPoint2f> ToCalib(const std::vector<cv::Point2f>& in)
{
    std::vector<CalibPoint2f> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = {in[i].x, in[i].y};
    return out;
}

std::vector<cv::Point2f> ToCv(const std::vector<CalibPoint2f>& in)
{
    std::vector<cv::Point2f> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = {in[i].x, in[i].y};
    return out;
}

} // namespace

// Steps 1 and 2: the snapshot (bottom-up) turned top-down, then the board searched.
BoardBrightness JudgeBoardBrightness(const cv::Mat& grey)
{
    if (grey.empty())
        return BoardBrightness::Fine;
    const double mean = cv::mean(grey)[0];
    if (mean > kTooBrightMeanGrey)
        return BoardBrightness::TooBright;
    if (mean < kTooDarkMeanGrey)
        return BoardBrightness::TooDark;
    return BoardBrightness::Fine;
}

bool CTavima::FindBoard(int view, std::vector<CalibPoint2f>& raw)
{
    raw.clear();
    cv::Mat& image = snapshotImage[view];
    if (image.empty() || image.type() != CV_8UC4)
        return false;
    cv::flip(image, image, 0);
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    boardBrightness_[static_cast<std::size_t>(view)] = JudgeBoardBrightness(grey);
    std::vector<cv::Point2f> corners;
    const bool found = cv::findChessboardCorners(grey, cv::Size(cornersPerRow, cornersPerColumn), corners,
                                                 cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE);
    raw = ToCalib(corners);
    const bool whole = found && static_cast<int>(raw.size()) == cornersPerRow * cornersPerColumn;
    NoteBoardSearch(view, whole);
    return whole;
}

void CTavima::ResetBoardSearch()
{
    std::lock_guard<std::mutex> lock(boardSearchMutex_);
    boardMissing_.fill(false);
    boardMissingTold_.fill(false);
    boardMissingBoxShown_ = false;
}

// A board the detector never finds (another board than the grid in use, a board out of view)
// would otherwise leave the run waiting at its step without a word: after boardMissingSeconds_
// the log names the view and the board the calibration expects, once until the board is found
// again, and the first such view of a step also gets the warning box.
void CTavima::NoteBoardSearch(int view, bool found)
{
    if (view < 0 || view >= kViews)
        return;
    const auto v = static_cast<std::size_t>(view);
    const auto now = std::chrono::steady_clock::now();
    bool tell = false, box = false;
    double seconds = 0.0;
    // The step the run is at: a view's stretch of misses counts within one step only (a view
    // that was not asked for a board while other cameras had their turn has not been missing).
    const std::array<int, 8> step = {referenceStage ? 1 : 0, chainStage ? 1 : 0, cameraStage ? 1 : 0,
                                     pairwiseStage ? 1 : 0, currentCamera.load(), cameraA.load(),
                                     cameraB.load(), pairIndex.load()};
    {
        // The reference, chain and pairwise workers hold different engine locks.
        std::lock_guard<std::mutex> lock(boardSearchMutex_);
        if (step != boardSearchStep_) {
            boardSearchStep_ = step;
            boardMissing_.fill(false);
            boardMissingTold_.fill(false);
            boardMissingBoxShown_ = false;
        }
        if (found) {
            boardMissing_[v] = false;
            boardMissingTold_[v] = false;
            return;
        }
        if (!boardMissing_[v]) {
            boardMissing_[v] = true;
            boardMissingSince_[v] = now;
        }
        seconds = std::chrono::duration<double>(now - boardMissingSince_[v]).count();
        if (!boardMissingTold_[v] && seconds >= boardMissingSeconds_) {
            boardMissingTold_[v] = true;
            tell = true;
            // One box per step: the other views of the same step go to the log only.
            box = !boardMissingBoxShown_;
            boardMissingBoxShown_ = true;
        }
    }
    if (!tell)
        return;
    char text[320];
    std::snprintf(text, sizeof text,
                  "3D calibration: no board of %d x %d inner corners (%d x %d squares) was found in camera %c for %.0f s. "
                  "Show the board of the grid in use, or choose the grid of the board shown.",
                  cornersPerRow, cornersPerColumn, cornersPerRow + 1, cornersPerColumn + 1, 'A' + view, seconds);
    TheNorvLog().SetLocation(__FILE__, __LINE__, 0);
    TheNorvLog().Log("%s", text);
    if (box)
        Host().ShowWarning(text);
}

// Steps 3 to 8: accuracy before and after sub-pixel refinement; the view is good when either is
// below 0.5 pixel.
bool CTavima::JudgeBoard(int view, const std::vector<CalibPoint2f>& raw, std::vector<CalibPoint2f>& refined,
                         double& q0, double& q1)
{
    q0 = GridStraightness(cornersPerRow, cornersPerColumn, raw.data());
    float smallest = 1e30f;
    for (std::size_t i = 0; i < raw.size(); ++i)
        for (std::size_t j = i + 1; j < raw.size(); ++j) {
            const float dx = raw[i].x - raw[j].x, dy = raw[i].y - raw[j].y;
            smallest = std::min(smallest, std::sqrt(dx * dx + dy * dy));
        }
    const int window = static_cast<int>(std::floor(0.8f * smallest));
    refined = raw;
    if (window < 1) {
        // Corners closer than 1.25 pixels: no refinement is possible and the board is refused.
        q1 = q0 = std::numeric_limits<double>::infinity();
        return false;
    }
    cv::Mat grey;
    cv::cvtColor(snapshotImage[view], grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::Point2f> corners = ToCv(raw);
    // The window spans w pixels in all (OpenCV counts its half-size): a window of 2w + 1 would
    // reach the neighbouring corners and pull the refinement away from the true corner.
    const int half = std::max(window / 2, 1);
    cv::cornerSubPix(grey, corners, cv::Size(half, half), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 30, 0.1));
    refined = ToCalib(corners);
    q1 = GridStraightness(cornersPerRow, cornersPerColumn, refined.data());
    return q1 < 0.5 || q0 < 0.5;
}

void CTavima::ProcessReferenceSnapshot()
{
    const int n = GetSourceCount();
    std::array<std::vector<CalibPoint2f>, kViews> raw;
    bool all = true;
    for (int v = 0; v < n; ++v) {
        if (!IsCameraView(v))
            continue;
        const bool found = FindBoard(v, raw[v]);
        if (qualityPrompts)
            Host().ShowBoardQuality(v, found, static_cast<int>(raw[v].size()),
                                    boardBrightness_[static_cast<std::size_t>(v)]);
        Host().SetPromptFlags(v, found, true);
        all = all && found;
    }
    if (!all) {
        referenceRequest = true;
        return;
    }
    std::array<std::vector<CalibPoint2f>, kViews> kept;
    bool allGood = true;
    for (int v = 0; v < n; ++v) {
        if (!IsCameraView(v))
            continue;
        std::vector<CalibPoint2f> refined;
        double q0, q1;
        const bool good = JudgeBoard(v, raw[v], refined, q0, q1);
        if (!good) {
            allGood = false;
            if (qualityPrompts)
                Host().ShowLowAccuracy(v);
        }
        kept[v] = q1 < 0.5 ? refined : raw[v];
    }
    if (!allGood) {
        PlayPrompt("BadCalibFrame.wav", 220, 200, 3, 200);
        referenceRequest = true;
        return;
    }
    PlayPrompt("GoodCalibFrame.wav", 880, 200, 3, 200);
    for (int v = 0; v < n; ++v) {
        if (!IsCameraView(v))
            continue;
        referenceCorners[v].push_back(kept[v]);
        pairCorners[v].push_back(kept[v]);
    }
    for (int v = 0; v < n; ++v)
        Host().ClearPromptShown(v);
    int first = 0;
    while (first < kViews && !cameraActive[first])
        ++first;
    currentCamera = first;
    cameraBoards_.clear();
    stageStart = true;
    referenceStage = false;
    referenceRequest = false;
    cameraStage = true;
    cameraRequest = true;
    PlayPrompt("EndCalib.wav", 220, 600, 1, 0);
    Host().RearmCalibrationTimer(referenceDelay);
}

void CTavima::RejectChainFirstSnapshot()
{
    PlayPrompt("BadCalibFrame.wav", 220, 200, 3, 200);
    chainFirstRequest = true;
}

void CTavima::ProcessChainFirstSnapshot()
{
    const int n = GetSourceCount();
    std::array<std::vector<CalibPoint2f>, kViews> raw;
    std::array<bool, kViews> found{};
    int foundCount = 0;
    for (int v = 0; v < n; ++v) {
        if (!IsCameraView(v))
            continue;
        found[v] = FindBoard(v, raw[v]);
        foundCount += found[v] ? 1 : 0;
    }
    if (foundCount < 2) {
        RejectChainFirstSnapshot();
        return;
    }
    std::vector<int> goodViews;
    std::array<std::vector<CalibPoint2f>, kViews> kept;
    for (int v = 0; v < n; ++v) {
        if (!found[v])
            continue;
        std::vector<CalibPoint2f> refined;
        double q0, q1;
        if (JudgeBoard(v, raw[v], refined, q0, q1)) {
            goodViews.push_back(v);
            kept[v] = q1 < 0.5 ? refined : raw[v];
        }
    }
    if (goodViews.size() < 2) {
        RejectChainFirstSnapshot();
        return;
    }
    cameraA = goodViews[0];
    cameraB = goodViews[1];
    for (int v : {goodViews[0], goodViews[1]}) {
        if (showCorners)
            Host().DrawChessboardCorners(v, raw[v]);
        referenceCorners[v].push_back(kept[v]);
    }
    PlayPrompt("GoodCalibFrame.wav", 440, 200, 3, 200);
    chainReversible = true;
    RecordGoodChainPair();
}

void CTavima::RejectChainPairSnapshot()
{
    PlayPrompt("BadCalibFrame.wav", 220, 200, 3, 200);
    if (referenceSwitchMode != 0) {
        if (trialCount < referenceMaxTrials) {
            pairRequest = true;
        } else {
            cameraB = cameraB + 1;
            SelectNextChainPair();
        }
    } else if (nextPairRequest.exchange(false)) {
        cameraB = cameraB + 1;
        SelectNextChainPair();
    } else {
        pairRequest = true;
    }
}

void CTavima::ProcessChainPairSnapshot()
{
    trialCount = trialCount + 1;
    const int a = cameraA, b = cameraB;
    std::vector<CalibPoint2f> rawA, rawB, refA, refB;
    if (!FindBoard(a, rawA) || !FindBoard(b, rawB)) {
        RejectChainPairSnapshot();
        return;
    }
    double q0, q1;
    if (!JudgeBoard(a, rawA, refA, q0, q1) || !JudgeBoard(b, rawB, refB, q0, q1)) {
        RejectChainPairSnapshot();
        return;
    }
    if (showCorners) {
        Host().DrawChessboardCorners(a, rawA);
        Host().DrawChessboardCorners(b, rawB);
    }
    referenceCorners[a].push_back(refA);
    referenceCorners[b].push_back(refB);
    PlayPrompt("GoodCalibFrame.wav", 440, 200, 3, 200);
    RecordGoodChainPair();
}

void CTavima::ProcessPairwiseSnapshot()
{
    const int a = cameraA, b = cameraB;
    std::vector<CalibPoint2f> rawA, rawB, refA, refB;
    double q0, q1;
    bool good = FindBoard(a, rawA) && FindBoard(b, rawB);
    good = good && JudgeBoard(a, rawA, refA, q0, q1) && JudgeBoard(b, rawB, refB, q0, q1);
    if (good) {
        if (showCorners) {
            Host().DrawChessboardCorners(a, refA);
            Host().DrawChessboardCorners(b, refB);
        }
        pairCorners[a].push_back(refA);
        pairCorners[b].push_back(refB);
        PlayPrompt("GoodCalibFrame.wav", 440, 200, 3, 200);
        if (goodCount == snapshotsRequired - 1) {
            if (pairCorners[a].size() == pairCorners[b].size()) {
                pairComplete = true;
                EndPair();
                return;
            }
            good = false; // the sets do not pair up: counted as a bad snapshot
        } else {
            goodCount = goodCount + 1;
            trialCount = trialCount + 1;
            pairwiseRequest = true;
            return;
        }
    }
    PlayPrompt("BadCalibFrame.wav", 220, 200, 3, 200);
    if (pairwiseSwitchMode != 0) {
        if (trialCount < pairwiseMaxTrials - 1) {
            trialCount = trialCount + 1;
            pairwiseRequest = true;
        } else {
            trialCount = 0;
            goodCount = 0;
            EndPair();
        }
    } else if (pairwiseNextPairRequest.exchange(false)) {
        trialCount = 0;
        goodCount = 0;
        EndPair();
    } else {
        trialCount = trialCount + 1;
        pairwiseRequest = true;
    }
}

void CTavima::TrimPairCorners(int view)
{
    if (view < 0 || view >= kViews)
        return;
    auto& sets = pairCorners[view];
    if (calibrationType == 0) {
        if (sets.size() > 1)
            sets.resize(1);
    } else {
        sets.clear();
    }
}

void CTavima::ComputePairFundamental()
{
    const int a = cameraA, b = cameraB;
    const std::size_t sets = std::min(pairCorners[a].size(), pairCorners[b].size());
    std::vector<cv::Point2f> pa, pb;
    for (std::size_t s = 0; s < sets; ++s) {
        const auto& sa = pairCorners[a][s];
        const auto& sb = pairCorners[b][s];
        if (sa.size() != sb.size())
            continue;
        for (std::size_t k = 0; k < sa.size(); ++k) {
            pa.emplace_back(sa[k].x, sa[k].y);
            pb.emplace_back(sb[k].x, sb[k].y);
        }
    }
    if (pa.size() < 8)
        return;
    std::vector<cv::Point2f> ua, ub;
    cv::undistortPoints(pa, ua, cameraMatrix[a], distortion[a], cv::noArray(), cameraMatrix[a]);
    cv::undistortPoints(pb, ub, cameraMatrix[b], distortion[b], cv::noArray(), cameraMatrix[b]);
    const cv::Mat f = cv::findFundamentalMat(ua, ub, cv::FM_RANSAC, 3.0, 0.99);
    if (f.rows != 3 || f.cols != 3)
        return; // no solution: the pair stays without a matrix
    const int k = pairIndex;
    f.convertTo(pairs[k].fundamentalMatrix, CV_64F);
    pairs[k].present = 1;
    WritePairRecord(k);
}

// The single-camera stage. The camera's boards are its reference corner sets (one, or two for
// a middle camera of a chain) followed by snapshotsRequired good snapshots; when they are
// collected, OpenCV's calibration gives the camera matrix, the four distortion coefficients
// (k1, k2, p1, p2), one pose row (rotation vector, translation) per board and the per-board
// reprojection errors, which are the fields the calibration file holds.
void CTavima::ProcessCameraSnapshot()
{
    const int c = currentCamera;
    if (c < 0 || c >= kViews)
        return;
    std::vector<CalibPoint2f> raw, refined;
    double q0, q1;
    if (!FindBoard(c, raw) || !JudgeBoard(c, raw, refined, q0, q1)) {
        PlayPrompt("BadCalibFrame.wav", 220, 200, 3, 200);
        cameraRequest = true;
        return;
    }
    if (showCorners)
        Host().DrawChessboardCorners(c, refined);
    PlayPrompt("GoodCalibFrame.wav", 440, 200, 3, 200);
    cameraBoards_.push_back(refined);
    if (static_cast<int>(cameraBoards_.size()) < snapshotsRequired) {
        cameraRequest = true;
        Host().RearmCalibrationTimer(snapshotInterval);
        return;
    }
    CalibrateCurrentCamera();
    WriteCameraRecords(c);
    cameraBoards_.clear();
    int next = c + 1;
    while (next < kViews && !cameraActive[next])
        ++next;
    if (next < kViews) {
        currentCamera = next;
        stageStart = true;
        cameraRequest = true;
        PlayPrompt("EndCalib.wav", 220, 600, 1, 0);
        Host().RearmCalibrationTimer(referenceDelay);
        return;
    }
    cameraStage = false;
    cameraRequest = false;
    cameraStageDone = true;
    if (pairwiseCalibration) {
        pairIndex = 0;
        AdvancePairIndex();
        if (pairIndex <= kPairs - 1) {
            // Single-reference: every view's first pair set is its reference frame.
            for (int v = 0; v < kViews; ++v)
                TrimPairCorners(v);
            pairwiseStage = true;
            trialCount = 0;
            goodCount = 0;
            stageStart = true;
            pairwiseRequest = true;
            PlayPrompt("EndCalib.wav", 220, 600, 1, 0);
            Host().RearmCalibrationTimer(snapshotInterval);
            return;
        }
    }
    UpdateReconstruction();
    FinishCalibration(true);
    PlayPrompt("EndCalib.wav", 220, 400, 1, 0);
    if (notifyWindow)
        PostMessageA(notifyWindow, WM_USER + 20, 1, 0);
}

void CTavima::CalibrateCurrentCamera()
{
    const int c = currentCamera;
    std::vector<std::vector<cv::Point3f>> objectPoints;
    std::vector<std::vector<cv::Point2f>> imagePoints;
    std::vector<cv::Point3f> board;
    for (int r = 0; r < cornersPerColumn; ++r)
        for (int k = 0; k < cornersPerRow; ++k)
            board.emplace_back(static_cast<float>(k) * squareSize, static_cast<float>(r) * squareSize, 0.0f);
    for (const auto& set : referenceCorners[c]) {
        objectPoints.push_back(board);
        imagePoints.push_back(ToCv(set));
    }
    for (const auto& set : cameraBoards_) {
        objectPoints.push_back(board);
        imagePoints.push_back(ToCv(set));
    }
    cv::Mat k, d;
    std::vector<cv::Mat> rvecs, tvecs;
    std::vector<double> stdIn, stdEx, perView;
    const double rms = cv::calibrateCamera(objectPoints, imagePoints, cv::Size(imageWidth, imageHeight), k, d,
                                           rvecs, tvecs, stdIn, stdEx, perView, cv::CALIB_FIX_K3);
    k.convertTo(cameraMatrix[c], CV_64F);
    distortion[c] = cv::Mat::zeros(1, 4, CV_64F);
    for (int i = 0; i < 4 && i < static_cast<int>(d.total()); ++i)
        distortion[c].at<double>(0, i) = d.at<double>(i);
    const int rows = static_cast<int>(rvecs.size());
    CreatePoseMatrix(c, rows);
    CreateErrorRow(c, rows);
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < 3; ++i) {
            poseRows[c].at<double>(r, i) = rvecs[r].at<double>(i);
            poseRows[c].at<double>(r, 3 + i) = tvecs[r].at<double>(i);
        }
        errorRow[c].at<double>(0, r) = r < static_cast<int>(perView.size()) ? perView[r] : 0.0;
    }
    overallError[c] = rms;
    TheNorvLog().SetLocation(__FILE__, __LINE__, 0);
    TheNorvLog().Log("Camera %c calibrated: reprojection error %.3f pixels", 'A' + c, rms);
}
