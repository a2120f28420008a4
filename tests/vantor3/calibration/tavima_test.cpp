/*
 * Runs complete calibrations of three cameras on rendered board views and compares the recovered
 * poses and points with the poses the views were made from. LiveRig answers the engine's snapshot
 * requests: it picks a board pose, composes it with each requested camera's pose, renders the view
 * and delivers it bottom-up, until the procedure finishes. The results reach the reconstruction
 * object attached to the engine, which the shared calibtest checks then examine. Shorter tests
 * cover the named events, the settings, a restart after a failed chain, destruction in mid-run and
 * the engine's two locks.
 */
#include "support/fake_calibrationhost.h"
#include "calibhost.h"
#include "rig3d.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using calibtest::SignallingHost;

// Three cameras about a metre from a large board, with the engine, its host and its reconstruction
// object wired together.
struct LiveRig {
    static constexpr int kCameras = 3;
    LiveRig()
    {
        config.configuration = VideoConfiguration::Cameras;
        for (int c = 0; c < kCameras; ++c) {
            config.cameraOn[c] = true;
            // The cameras stand at x = -75, 305 and 685, each 40 mm further along z than the last.
            // They aim at about the middle of the inner corners: 6 x 101.63 / 2 = 304.9 and 3 x
            // 101.63 / 2 = 152.4.
            rig3d::LookAt(cv::Vec3d(305 + (c - 1) * 380.0, -620.0, -760.0 + 40 * c), cv::Vec3d(305, 152, 0),
                          rvec[c], tvec[c]);
        }
        tav.SetVideoConfig(&config);
        tav.SetSourceCount(kCameras);
        tav.SetHost(&host);
        tav.SetSoundsFolder((dir / "Sounds").string());
        tav.SetGrid(3); // 101.63 mm squares: the board fills much of each view at 1 m
        tav.SetSnapshotsRequired(10);
        metr.SetVideoConfig(&config);
        metr.SetSourceCount(kCameras);
        tav.SetReconstruction(&metr);
    }
    // Board pose n (board-to-world): tilted about the board's middle and moved a little.
    void BoardPose(int n, cv::Vec3d& r, cv::Vec3d& t) const
    {
        static const cv::Vec3d tilts[] = {{0, 0, 0},          {0.35, 0, 0},      {-0.35, 0.05, 0},  {0, 0.35, 0.05},
                                          {0.05, -0.35, 0},   {0.25, 0.25, 0.1}, {-0.2, 0.25, -0.1}, {0.25, -0.2, 0.2},
                                          {-0.25, -0.25, 0},  {0.15, 0, 0.3},     {0, -0.15, -0.3}};
        static const cv::Vec3d moves[] = {{0, 0, 0},     {20, -10, 30}, {-25, 15, 0},  {10, 20, -30},
                                          {-15, -5, 20}, {0, 10, 40},   {15, -20, -20}, {-20, 0, 10},
                                          {10, 10, 0},   {-10, -15, 30}, {5, 5, -40}};
        // Pose 0 is the board at rest and is given only for n = 0. Higher numbers cycle through
        // the ten others: 1 to 10 give entries 1 to 10, and 11 gives entry 1 again.
        const int i = n == 0 ? 0 : 1 + (n - 1) % 10;
        cv::Matx33d rot;
        cv::Rodrigues(tilts[i], rot);
        const cv::Vec3d middle(305, 152, 0);
        r = tilts[i];
        // Makes the rotation turn about the board's middle and not its origin corner: the middle
        // is mapped to itself plus the move, so the board stays in front of the cameras.
        t = middle - rot * middle + moves[i];
    }
    // Renders and delivers the requested views of one board pose. It stops with false at the first
    // view the engine refuses, leaving the rest of the set undelivered.
    bool Deliver(const CalibSnapshotRequest& request, int pose)
    {
        cv::Vec3d br, bt;
        BoardPose(pose, br, bt);
        for (int v : request.views) {
            cv::Vec3d r, t;
            // The board's pose in the world comes first, then the camera's view of that world. All
            // cameras of a set get the same board pose, as if they were taking their snapshots at
            // one moment.
            rig3d::Compose(rvec[v], tvec[v], br, bt, r, t);
            cv::Mat image = rig3d::RenderBoard(7, 4, 101.63, r, t, cv::Size(640, 480));
            cv::Mat bottomUp;
            cv::flip(image, bottomUp, 0);
            if (!tav.DeliverSnapshot(request.set, v, bottomUp.data, 640, 480, static_cast<int>(bottomUp.step)))
                return false;
        }
        return true;
    }
    // The main frame's timer step, as fast as the workers answer: requests are taken and answered
    // until the procedure finishes.
    bool Run(int maxRequests)
    {
        int pose = 0;
        return calibtest::RunRequests(tav, host, maxRequests, [&](const CalibSnapshotRequest& request) {
            // In the reference stage the board lies at rest, so the frame it defines is the one in
            // which the rig's true camera poses are given. Every other request takes the next pose
            // and so sees the board moved.
            const bool reference = request.set == kReferenceSet && tav.referenceStage;
            return Deliver(request, reference ? 0 : ++pose);
        });
    }
    norv::test::TempDir dir;
    VideoConfigState config;
    SignallingHost host;
    CMetr3D metr;
    // Declared after the config, host and reconstruction it points to, so that it is destroyed
    // before them.
    CTavima tav{640, 480, 200};
    cv::Vec3d rvec[8], tvec[8];
};

// The 4 x 4 form of a pose: the rotation matrix and the translation beside it, with 0 0 0 1 as the
// last row.
cv::Matx44d PoseOf(const cv::Vec3d& rvec, const cv::Vec3d& tvec)
{
    cv::Matx33d r;
    cv::Rodrigues(rvec, r);
    return cv::Matx44d(r(0, 0), r(0, 1), r(0, 2), tvec[0], r(1, 0), r(1, 1), r(1, 2), tvec[1], r(2, 0), r(2, 1),
                       r(2, 2), tvec[2], 0, 0, 0, 1);
}

} // namespace

TEST(Tavima, EventSetsAreNamedAndPrimedForTheCameraViews)
{
    VideoConfigState config;
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn[1] = true;
    CTavima tav(64, 48, 50);
    tav.SetVideoConfig(&config);
    tav.SetSourceCount(3);
    // Opening by name finds only events that already exist, so a valid handle shows that the
    // engine has created them. The names must be spelled exactly as here.
    HANDLE e0 = OpenEventA(EVENT_ALL_ACCESS, FALSE, "TavFundCalibeadyEvent0");
    HANDLE e1 = OpenEventA(EVENT_ALL_ACCESS, FALSE, "TavRefCalibeadyEvent1");
    ASSERT_NE(e0, nullptr);
    ASSERT_NE(e1, nullptr);
    tav.PrimeEvents(kReferenceSet);
    // A wait of 0 ms does not block; a timeout means that the event is not signalled.
    EXPECT_EQ(WaitForSingleObject(e1, 0), WAIT_TIMEOUT); // the camera view waits
    CloseHandle(e0);
    CloseHandle(e1);

    // No camera views: every event is reset.
    config.cameraOn[1] = false;
    tav.PrimeEvents(kPairwiseSet);
    HANDLE f2 = OpenEventA(EVENT_ALL_ACCESS, FALSE, "TavFundCalibeadyEvent2");
    EXPECT_EQ(WaitForSingleObject(f2, 0), WAIT_TIMEOUT);
    CloseHandle(f2);
}

TEST(Tavima, SettingsGridAndQueries)
{
    VideoConfigState config;
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn = {true, true, false};
    CTavima tav(640, 480, 50);
    tav.SetVideoConfig(&config);
    EXPECT_EQ(tav.GetSnapshotsRequired(), 10);
    EXPECT_FLOAT_EQ(tav.squareSize, 24.88f);
    tav.SetGrid(3);
    EXPECT_FLOAT_EQ(tav.squareSize, 101.63f);
    tav.SetGrid(4);
    EXPECT_FLOAT_EQ(tav.squareSize, 101.63f);
    EXPECT_EQ(tav.cornersPerRow, 7);
    EXPECT_FALSE(tav.IsAnySideBActive());
    // A side set for a view that is switched off must not count in either query.
    tav.cameraSide[2] = 1; // not a camera view
    EXPECT_FALSE(tav.IsAnySideBActive());
    EXPECT_FALSE(tav.HasOppositeSideCamera());
    // Camera 1 is now on side 1 while camera 0 is still on side 0, so both queries turn true.
    tav.cameraSide[1] = 1;
    EXPECT_TRUE(tav.IsAnySideBActive());
    EXPECT_TRUE(tav.HasOppositeSideCamera());
    EXPECT_FALSE(tav.HasAnyPairMatrix());
}

TEST(Tavima, MultiReferenceStartAfterAFailedChainIsClean)
{
    VideoConfigState config;
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn = {true, true, true};
    CTavima tav(64, 48, 50);
    FakeCalibrationHost host;
    tav.SetHost(&host);
    tav.SetVideoConfig(&config);
    tav.SetSourceCount(3);
    tav.SetCalibrationType(1);
    tav.StartCalibration();
    tav.cameraA = 0;
    tav.cameraB = 1;
    // The chain goes on from the pair's second camera: 1 becomes the first of the next pair, and 2
    // is the only camera not yet in the chain.
    tav.RecordGoodChainPair(); // chain 0-1, then 1 looks for a partner: 2
    EXPECT_EQ(tav.GetCameraA(), 1);
    EXPECT_EQ(tav.GetCameraB(), 2);
    EXPECT_TRUE(tav.pairRequest);
    tav.FailChain();
    EXPECT_TRUE(tav.finished);
    EXPECT_FALSE(tav.IsCalibrationRunning());
    tav.StartCalibration();
    // The pair recorded before the failure must be gone, and both camera maps must be back at -1
    // in all eight places, or the new chain would start from remains of the old one.
    EXPECT_TRUE(tav.chainPairs.empty());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(tav.cameraToReference[i], -1);
        EXPECT_EQ(tav.referenceToCamera[i], -1);
    }
    EXPECT_TRUE(tav.chainFirstRequest);
}

// Calibrates the rig's three cameras live (calibration type 0 single-reference, 1 chain) and
// checks the relative camera poses and the reconstruction of known markers against the truth.
void CalibrateAndCheck(int type)
{
    LiveRig rig;
    rig.tav.SetCalibrationType(type);
    rig.tav.StartCalibration();
    // The limit on requests makes a run that never finishes fail instead of going on for ever.
    ASSERT_TRUE(rig.Run(400));
    ASSERT_TRUE(rig.tav.finished);
    ASSERT_FALSE(rig.tav.IsCalibrationRunning());
    for (int c = 0; c < LiveRig::kCameras; ++c) {
        // The reference frame (two for the middle camera of a chain) and the 10 snapshots.
        ASSERT_EQ(rig.tav.poseRows[c].rows, rig.tav.PoseRowCount(c)) << c;
        // One row for each reference frame and one for each snapshot: 1 + 10 = 11, but 2 + 10 = 12
        // for the middle camera of the chain, which belongs to both pairs.
        ASSERT_EQ(rig.tav.poseRows[c].rows, (type == 1 && c == 1) ? 12 : 11) << c;
        EXPECT_LT(rig.tav.overallError[c], 0.5) << c;
    }
    // Pairs are numbered for eight cameras: 0-1 to 0-7 take 0 to 6, so 1-2 is number 7.
    EXPECT_TRUE(rig.tav.pairs[0].present && rig.tav.pairs[1].present && rig.tav.pairs[7].present);
    if (type == 1) {
        EXPECT_EQ(rig.tav.chainPairs.size(), 2u);
        EXPECT_EQ(rig.metr.CountChainCameras(), 3);
    }

    // Each camera's pose in the reference frame against the truth, and markers about 1 m from
    // the cameras reconstructed from the three views.
    calibtest::ExpectRelativePoses(rig.metr, LiveRig::kCameras, [&](int c) { return PoseOf(rig.rvec[c], rig.tvec[c]); });
    // The callback returns a projection for every camera, so each marker counts as seen in all
    // three views.
    calibtest::ReconstructAndCheckMarkers(rig.metr, LiveRig::kCameras, PoseOf(rig.rvec[0], rig.tvec[0]),
                                          [&](int c, const cv::Vec3d& point) -> std::optional<cv::Point2d> {
                                              return rig3d::Project(rig.rvec[c], rig.tvec[c], point);
                                          });
}

TEST(Tavima, LiveCalibrationOfThreeCamerasRecoversPosesAndPoints)
{
    CalibrateAndCheck(0);
}

TEST(Tavima, LiveChainCalibrationOfThreeCamerasRecoversPosesAndPoints)
{
    CalibrateAndCheck(1);
}

// Destroys the engine right after a set is delivered. The moment at which this meets the worker
// varies, so it is tried three times.
TEST(Tavima, DestroyedMidCalibrationNeitherHangsNorCrashes_threads_outlive_engine_fault)
{
    for (int round = 0; round < 3; ++round) {
        // Held by pointer, so that the test chooses the moment of destruction.
        auto rig = std::make_unique<LiveRig>();
        rig->tav.StartCalibration();
        CalibSnapshotRequest request;
        ASSERT_TRUE(rig->tav.TakeSnapshotRequest(request));
        ASSERT_TRUE(rig->Deliver(request, 0));
        rig.reset(); // the worker may be inside its work: the engine waits for it, then goes
    }
}

TEST(Tavima, CalibrationLockHoldsBothEngineLocks)
{
    CTavima tav(64, 48, 50);
    // The attempt must come from another thread: a critical section lets its owner enter again, so
    // trying on the test's own thread would succeed even while it is held. Each lock taken is
    // released at once.
    auto othersCanTake = [&] {
        bool first = false, second = false;
        std::thread other([&] {
            first = TryEnterCriticalSection(&tav.m_lock1);
            if (first)
                LeaveCriticalSection(&tav.m_lock1);
            second = TryEnterCriticalSection(&tav.m_lock2);
            if (second)
                LeaveCriticalSection(&tav.m_lock2);
        });
        // The thread writes the two results by reference, so they are read only after it has
        // ended.
        other.join();
        return std::make_pair(first, second);
    };
    {
        CTavima::CalibrationLock lock(tav);
        CTavima::CalibrationLock again(tav); // the holder may take them again
        EXPECT_EQ(othersCanTake(), std::make_pair(false, false));
    }
    // Both guards have ended with the block above, so every entry has been matched by a leave and
    // the locks are free.
    EXPECT_EQ(othersCanTake(), std::make_pair(true, true));
    // The explicit calls must have the same effect as the guard: both locks are held until the
    // matching unlock.
    tav.LockCalibration();
    EXPECT_EQ(othersCanTake(), std::make_pair(false, false));
    tav.UnlockCalibration();
    EXPECT_EQ(othersCanTake(), std::make_pair(true, true));
}
