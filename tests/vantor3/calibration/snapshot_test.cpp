/*
 * Feeds rendered chessboard views to the calibration engine and calls its snapshot steps directly,
 * then reads its stage flags, corner lists and pair results. SnapshotRig holds the engine, its
 * host and the true camera poses; Snap renders one view into the engine's snapshot image and
 * returns the true corners. A test starts the calibration, sets stage fields by hand where it
 * wants to begin later, snaps the cameras and then processes the set, in that order. PromptHost
 * notes the prompts as text, so their order can be compared as well. The last tests also collect
 * log lines, to check how often a missing board is reported.
 */
#include "support/fake_calibrationhost.h"
#include "rig3d.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/devices/tavima.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cstring>
#include <mutex>

namespace {

// Stands in for the user's ears: prompts are written down in the order the engine gives them, and
// nothing is played.
class PromptHost : public FakeCalibrationHost {
public:
    void PlaySoundFile(const std::string& path) override
    {
        // Only the file name is kept, so the expected lists do not depend on the temporary
        // folder's path.
        std::scoped_lock lock(m);
        sounds.push_back(std::filesystem::path(path).filename().string());
    }
    void Beep(int hz, int ms, int repeats, int) override
    {
        // A call with 880 Hz, 200 ms and 3 repeats becomes "beep 880 200 x3"; the unnamed fourth
        // argument is left out of the text.
        std::scoped_lock lock(m);
        sounds.push_back("beep " + std::to_string(hz) + " " + std::to_string(ms) + " x" + std::to_string(repeats));
    }
    void ShowLowAccuracy(int view) override { lowAccuracy.push_back(view); }
    std::mutex m;
    std::vector<std::string> sounds;
    std::vector<int> lowAccuracy;
};

// An engine with up to eight cameras, the size of the pose arrays, all turned towards a small
// board with 24.88 mm squares.
struct SnapshotRig {
    explicit SnapshotRig(int cameras)
    {
        config.configuration = VideoConfiguration::Cameras;
        for (int c = 0; c < cameras; ++c) {
            config.cameraOn[c] = true;
            // Cameras stand 150 mm apart along x, at -150, 0, 150 and so on. The target is about
            // the middle of the inner corners: 6 x 24.88 / 2 = 74.6 and 3 x 24.88 / 2 = 37.3.
            rig3d::LookAt(cv::Vec3d(-150.0 + 150 * c, -500.0, -450.0), cv::Vec3d(75, 37, 0), rvec[c], tvec[c]);
        }
        tav.SetVideoConfig(&config);
        tav.SetSourceCount(cameras);
        tav.SetHost(&host);
        // The folder does not exist unless a test creates it, which is why most expectations list
        // beeps in place of sound files.
        tav.SetSoundsFolder((dir / "Sounds").string());
        tav.SetReconstruction(nullptr);
    }
    // Puts camera c's view of the board, bottom-up, into its snapshot image.
    std::vector<cv::Point2f> Snap(int c, bool cutBoard = false)
    {
        std::vector<cv::Point2f> truth;
        cv::Mat image = rig3d::RenderBoard(7, 4, 24.88, rvec[c], tvec[c], cv::Size(640, 480), &truth);
        // Paints the full image height grey from the left edge up to the fourth corner of the
        // first row, so the whole 7 x 4 grid can no longer be seen.
        if (cutBoard)
            image(cv::Rect(0, 0, static_cast<int>(truth[3].x), 480)).setTo(cv::Scalar(160, 160, 160, 255));
        // The renderer's rows run top-down and the engine's image bottom-up. The returned corners
        // stay top-down, so tests comparing them expect the engine to report top-down positions
        // too.
        cv::flip(image, tav.snapshotImage[c], 0);
        return truth;
    }
    norv::test::TempDir dir;
    VideoConfigState config;
    PromptHost host;
    // Declared after the config and the host, whose addresses it is given, so it is destroyed
    // before them.
    CTavima tav{640, 480, 50};
    cv::Vec3d rvec[8], tvec[8];
};

// Largest distance in pixels between found and true corners, taken for the better of the two
// orders. The found list must be at least as long as the true one, as it is indexed by the
// latter's size.
double MaxError(const std::vector<CalibPoint2f>& found, const std::vector<cv::Point2f>& truth)
{
    // The detector may start from either end of the board.
    double forward = 0, backward = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        // For the 28 corners of a 7 x 4 board, found corner 0 is compared with true corner 0 and
        // with true corner 27.
        const auto& b = truth[truth.size() - 1 - i];
        forward = std::max(forward, static_cast<double>(std::hypot(found[i].x - truth[i].x, found[i].y - truth[i].y)));
        backward = std::max(backward, static_cast<double>(std::hypot(found[i].x - b.x, found[i].y - b.y)));
    }
    return std::min(forward, backward);
}

} // namespace

TEST(Snapshot, ReferenceFrameOnRenderedBoards)
{
    SnapshotRig rig(2);
    rig.tav.StartCalibration();
    std::vector<cv::Point2f> truth[2] = {rig.Snap(0), rig.Snap(1)};
    rig.tav.ProcessReferenceSnapshot();
    for (int c = 0; c < 2; ++c) {
        // The sizes are asserted, not just expected, because element 0 is read below. One
        // detection must land in both the reference list and the pair list.
        ASSERT_EQ(rig.tav.referenceCorners[c].size(), 1u) << c;
        ASSERT_EQ(rig.tav.pairCorners[c].size(), 1u) << c;
        EXPECT_LT(MaxError(rig.tav.referenceCorners[c][0], truth[c]), 0.3) << c;
        EXPECT_LT(GridStraightness(7, 4, rig.tav.referenceCorners[c][0].data()), 0.5);
    }
    // A complete reference set ends its stage and opens the camera stage at once, starting with
    // camera 0 and with a request already raised.
    EXPECT_FALSE(rig.tav.referenceStage);
    EXPECT_FALSE(rig.tav.referenceRequest);
    EXPECT_TRUE(rig.tav.cameraStage);
    EXPECT_TRUE(rig.tav.cameraRequest);
    EXPECT_EQ(rig.tav.GetCurrentCamera(), 0);
    EXPECT_EQ(rig.host.sounds, (std::vector<std::string>{"beep 880 200 x3", "beep 220 600 x1"}));
}

TEST(Snapshot, PartBoardAsksAgainSilently)
{
    SnapshotRig rig(2);
    rig.tav.StartCalibration();
    // Cleared by hand, so that finding it set afterwards shows that the processing step raised it.
    rig.tav.referenceRequest = false;
    rig.Snap(0);
    rig.Snap(1, true);
    rig.tav.ProcessReferenceSnapshot();
    EXPECT_TRUE(rig.tav.referenceRequest);
    EXPECT_TRUE(rig.tav.referenceStage);
    EXPECT_TRUE(rig.host.sounds.empty());
    // Camera 0 saw the whole board, yet its corners are not kept: a reference set counts only when
    // every view has found the board.
    EXPECT_TRUE(rig.tav.referenceCorners[0].empty());
}

TEST(Snapshot, SoundFilesArePlayedWhenPresent)
{
    SnapshotRig rig(1);
    std::filesystem::create_directories(rig.dir / "Sounds");
    // Four bytes are no playable sound, but the host here only notes names; what is tested is that
    // a file's presence makes the engine choose it over the beep.
    for (const char* name : {"GoodCalibFrame.wav", "EndCalib.wav"})
        std::ofstream(rig.dir / "Sounds" / name) << "RIFF";
    rig.tav.StartCalibration();
    rig.Snap(0);
    rig.tav.ProcessReferenceSnapshot();
    EXPECT_EQ(rig.host.sounds, (std::vector<std::string>{"GoodCalibFrame.wav", "EndCalib.wav"}));
}

TEST(Snapshot, PairwiseSetsThatDoNotPairUpAreABadSnapshot)
{
    SnapshotRig rig(2);
    rig.tav.SetSnapshotsRequired(1);
    rig.tav.StartCalibration();
    // The stage flags and the camera pair are set by hand, so the test enters the pairwise stage
    // without running the stages before it.
    rig.tav.referenceStage = false;
    rig.tav.pairwiseStage = true;
    rig.tav.cameraA = 0;
    rig.tav.cameraB = 1;
    rig.tav.pairCorners[0].resize(2); // camera 0 already holds one set more
    rig.Snap(0);
    rig.Snap(1);
    // Both views show the board, but afterwards camera 0 holds three sets and camera 1 holds one.
    // The lists cannot be matched set by set, so the trial is counted and the request stays up.
    rig.tav.ProcessPairwiseSnapshot();
    EXPECT_EQ(rig.host.sounds, (std::vector<std::string>{"beep 440 200 x3", "beep 220 200 x3"}));
    EXPECT_TRUE(rig.tav.pairwiseRequest);
    EXPECT_EQ(rig.tav.GetTrialCount(), 1);
    EXPECT_FALSE(rig.tav.pairs[0].present);
}

TEST(Snapshot, PairwisePairCompletesWithAFundamentalMatrix)
{
    SnapshotRig rig(2);
    rig.tav.SetSnapshotsRequired(3);
    rig.tav.StartCalibration();
    rig.tav.referenceStage = false;
    rig.tav.pairwiseStage = true;
    rig.tav.cameraA = 0;
    rig.tav.cameraB = 1;
    for (int c = 0; c < 2; ++c) {
        // The stages before this one are skipped, so both cameras get the renderer's own
        // intrinsics and no distortion here.
        rig.tav.cameraMatrix[c] = cv::Mat(rig3d::Intrinsics()).clone();
        rig.tav.distortion[c] = cv::Mat::zeros(1, 4, CV_64F);
    }
    // The board is tilted and moved between snapshots because points of a single plane do not
    // determine a fundamental matrix.
    const cv::Vec3d boardR[3] = {{0, 0, 0}, {0.3, 0.1, 0.05}, {-0.2, 0.25, -0.1}};
    const cv::Vec3d boardT[3] = {{0, 0, 0}, {-20, 10, 60}, {30, -15, 40}};
    // The camera poses are copied first, since the loop overwrites the rig's poses with composed
    // ones for Snap to render from. Composing from the rig's own arrays would pile each board
    // motion onto the last.
    const cv::Vec3d camR[2] = {rig.rvec[0], rig.rvec[1]}, camT[2] = {rig.tvec[0], rig.tvec[1]};
    for (int s = 0; s < 3; ++s) {
        for (int c = 0; c < 2; ++c) {
            rig3d::Compose(camR[c], camT[c], boardR[s], boardT[s], rig.rvec[c], rig.tvec[c]);
            rig.Snap(c);
        }
        rig.tav.ProcessPairwiseSnapshot();
    }
    ASSERT_TRUE(rig.tav.pairs[0].present);
    // Epipolar residual of a true correspondence is small.
    const cv::Matx33d f(rig.tav.pairs[0].fundamentalMatrix);
    // The check point lies 70 mm off the plane of the first board pose, so it is not one of the
    // corners used for the estimate.
    const cv::Point2d a = rig3d::Project(camR[0], camT[0], {40, 30, 70});
    const cv::Point2d b = rig3d::Project(camR[1], camT[1], {40, 30, 70});
    // The matrix turns the point in camera 0 into a line in camera 1. Dividing by the length of
    // the line's first two terms makes the residual a distance in pixels.
    const cv::Vec3d la = f * cv::Vec3d(a.x, a.y, 1);
    EXPECT_LT(std::fabs(cv::Vec3d(b.x, b.y, 1).dot(la)) / std::hypot(la[0], la[1]), 1.0);
    // The pair has ended: single reference keeps the reference set only; the calibration ends.
    EXPECT_EQ(rig.tav.pairCorners[0].size(), 1u);
    EXPECT_TRUE(rig.tav.finished);
}

TEST(Snapshot, PairwiseGivesUpAfterItsTrials)
{
    SnapshotRig rig(3);
    rig.tav.SetPairwiseSwitchMode(1);
    rig.tav.SetPairwiseMaxTrials(2);
    rig.tav.StartCalibration();
    rig.tav.referenceStage = false;
    rig.tav.pairwiseStage = true;
    // Lets the engine choose the first pair itself, so that its pair index and cameras agree when
    // it later moves on.
    rig.tav.AdvancePairIndex();
    for (int i = 0; i < 2; ++i) {
        rig.tav.snapshotImage[0].setTo(cv::Scalar(0)); // nothing to see
        rig.tav.ProcessPairwiseSnapshot();
    }
    EXPECT_EQ(rig.host.sounds.back(), "beep 220 600 x1"); // "CalibFailed.wav" beep
    // Two failed trials use up the limit of two, and the engine goes on to the next pair, whose
    // second camera is 2, with a new request raised.
    EXPECT_EQ(rig.tav.pairIndex, 1);
    EXPECT_EQ(rig.tav.GetCameraB(), 2);
    EXPECT_TRUE(rig.tav.pairwiseRequest);
}

// A board other than the grid in use (here 9 x 6 inner corners expected, 7 x 4 shown) is never
// found: once the view has gone without it for the set time, the user gets one warning naming
// the corners expected, and the log the same line; a board found again starts the count anew.
namespace {

// The log lines that hold a text (any thread).
class LogLinesWith : public NorvLogSubscriber {
public:
    // Keeps the pointer and not a copy of the text, so the text must outlive the object; a string
    // literal does.
    explicit LogLinesWith(const char* text) : text_(text) { TheNorvLog().AddSubscriber(this); }
    // Unsubscribes in the destructor's body, while the mutex and the list still exist.
    ~LogLinesWith() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::scoped_lock lock(m);
        if (message && std::strstr(message, text_))
            lines.emplace_back(message);
    }
    std::mutex m;
    std::vector<std::string> lines;

private:
    const char* text_;
};

} // namespace

TEST(Snapshot, BoardNotFoundForLongIsToldOnceWithTheCornersExpected)
{
    LogLinesWith told("inner corners");
    SnapshotRig rig(2);
    rig.tav.cornersPerRow = 9;
    rig.tav.cornersPerColumn = 6;
    rig.tav.SetBoardMissingSeconds(0.0); // told at the first miss that lasts "long enough"
    rig.tav.StartCalibration();
    // Three attempts with two views each make six misses, which must still give one warning and
    // two log lines.
    for (int attempt = 0; attempt < 3; ++attempt) {
        rig.Snap(0);
        rig.Snap(1);
        rig.tav.ProcessReferenceSnapshot();
        EXPECT_TRUE(rig.tav.referenceRequest) << attempt;
    }
    std::vector<std::string> warnings;
    {
        // The warnings are copied under the host's lock, so the checks below run without holding
        // it.
        std::scoped_lock lock(rig.host.fakeMutex);
        warnings = rig.host.fakeWarnings;
    }
    ASSERT_EQ(warnings.size(), 1u) << "one warning box for the step, not one per view or snapshot";
    EXPECT_NE(warnings[0].find("9 x 6 inner corners"), std::string::npos) << warnings[0];
    {
        // The log names every view once.
        std::scoped_lock lock(told.m);
        ASSERT_EQ(told.lines.size(), 2u);
        for (int c = 0; c < 2; ++c) {
            // A board has one more square than inner corners in each direction, hence 10 x 7
            // squares for 9 x 6 corners. Views are named by letter, camera 0 being A.
            EXPECT_NE(told.lines[c].find("9 x 6 inner corners (10 x 7 squares)"), std::string::npos) << told.lines[c];
            EXPECT_NE(told.lines[c].find(std::string("camera ") + static_cast<char>('A' + c)), std::string::npos)
                << told.lines[c];
        }
    }

    // The grid set to the board shown: found, and the run moves on without another warning.
    rig.tav.cornersPerRow = 7;
    rig.tav.cornersPerColumn = 4;
    rig.Snap(0);
    rig.Snap(1);
    rig.tav.ProcessReferenceSnapshot();
    EXPECT_FALSE(rig.tav.referenceStage);
    std::scoped_lock lock(rig.host.fakeMutex);
    EXPECT_EQ(rig.host.fakeWarnings.size(), 1u);
}

// Within the set time nothing is said: a few missed snapshots are the normal course of a run.
TEST(Snapshot, BoardMissedBrieflyIsNotTold)
{
    SnapshotRig rig(1);
    rig.tav.cornersPerRow = 9;
    rig.tav.cornersPerColumn = 6;
    // An hour is far longer than three attempts take, so the limit cannot be reached.
    rig.tav.SetBoardMissingSeconds(3600.0);
    rig.tav.StartCalibration();
    for (int attempt = 0; attempt < 3; ++attempt) {
        rig.Snap(0);
        rig.tav.ProcessReferenceSnapshot();
    }
    std::scoped_lock lock(rig.host.fakeMutex);
    EXPECT_TRUE(rig.host.fakeWarnings.empty());
}
