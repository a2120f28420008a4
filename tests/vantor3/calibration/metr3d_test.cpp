/*
 * Checks marker reconstruction from several views, the marker connection list, and the reading and
 * writing of dv3 and dvt files. The reconstruction tests share a Rig, which poses up to four
 * cameras on a CTavima; UpdateReconstruction carries those poses over to the CMetr3D. A test then
 * projects known 3D points into observations, synchronised views or host tracks, runs the matching
 * reconstruction call and compares the result with the truth. After a change to poses, sides or
 * pair matrices on the CTavima, UpdateReconstruction has to run again before the next
 * reconstruction. Results for a horizontal board are stored as (Y, X, Z), so the comparisons swap
 * the first two indices.
 */
#include "support/fake_reconstructionhost.h"
#include "rig3d.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/mrkconnect.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Host whose answers are plain public fields, so a test can switch mode or supply recorded tracks
// between two calls on the same CMetr3D.
class FakeHost : public FakeReconstructionHost {
public:
    int GetTrackingMode() const override { return mode; }
    bool IsFileViewUsable(int view) const override { return fileUsable[view]; }
    // An unusable view reports 0 frames whatever frameCount holds, so the one shared count cannot
    // give frames to a view without a file.
    int GetFileFrameCount(int view) const override { return fileUsable[view] ? frameCount : 0; }
    int GetFirstOpenFileSource() const override { return firstFile; }
    bool ReadVideoTrack(int view, int, std::vector<RecordedTrackFrame>& frames) override
    {
        // Hands out a copy and reports success even for a view whose track was left empty.
        frames = tracks[view];
        return true;
    }
    int mode = 3;
    std::array<bool, 8> fileUsable{};
    int frameCount = 0;
    int firstFile = -1;
    std::array<std::vector<RecordedTrackFrame>, 8> tracks;
};

// Reads in binary mode so that the \r\n line ends stay visible to exact comparisons on platforms
// that translate text.
std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cameras around the board at about 1 m, looking at its middle.
struct Rig {
    // Takes at most 4 cameras, since eyes has four entries. The CTavima and CMetr3D are given the
    // addresses of config, host and metr, so a Rig must stay where it was built and not be copied.
    explicit Rig(int cameras, VideoConfiguration kind = VideoConfiguration::Cameras)
    {
        config.configuration = kind;
        for (int c = 0; c < cameras; ++c) {
            (kind == VideoConfiguration::Cameras ? config.cameraOn : config.fileOn)[c] = true;
            // Camera centres in general position (no three of them in line with a marker).
            static const cv::Vec3d eyes[4] = {{-420, -880, 510}, {30, -690, 560}, {380, -930, 720}, {760, -640, 990}};
            const cv::Vec3d eye = eyes[c];
            rig3d::LookAt(eye, cv::Vec3d(75, 40, 0), rvec[c], tvec[c]);
            rig3d::SetCamera(tav, c, rvec[c], tvec[c]);
        }
        tav.SetVideoConfig(&config);
        tav.SetSourceCount(cameras);
        metr.SetVideoConfig(&config);
        metr.SetSourceCount(cameras);
        metr.SetHost(&host);
        tav.SetReconstruction(&metr);
        // Comes last because it needs the poses, the source count and the link to metr set above.
        tav.UpdateReconstruction();
    }
    // Sets the marker in views 0 to cameras - 1 and leaves later views as they were. Pixels are
    // rounded to float, which is why the tests compare 3D results with a tolerance.
    void Observe(int marker, const cv::Vec3d& p, int cameras)
    {
        for (int c = 0; c < cameras; ++c) {
            const cv::Point2d q = rig3d::Project(rvec[c], tvec[c], p);
            metr.observations[c][marker] = {static_cast<float>(q.x), static_cast<float>(q.y), true};
        }
    }
    VideoConfigState config;
    FakeHost host;
    CTavima tav{640, 480, 50};
    CMetr3D metr;
    cv::Vec3d rvec[8], tvec[8];
};

} // namespace

TEST(MrkConnect, IdsColoursAndRemoval)
{
    CMrkConnect list;
    list.AddConnection();
    EXPECT_EQ(list.GetConnectionId(0), 0);
    EXPECT_EQ(list.GetConnectionMarker1(0), -1);
    EXPECT_FLOAT_EQ(list.GetConnectionGreen(0), 1.0f);
    list.AddConnection();
    list.AddConnection();
    EXPECT_EQ(list.GetConnectionId(2), 2);
    list.RemoveConnection(1);
    list.AddConnection();
    // Ids 0 and 2 are left after the removal, and the new entry at index 2 gets id 3: an id is not
    // reused, nor derived from the count. RemoveAll below does restart the numbering at 0.
    EXPECT_EQ(list.GetConnectionId(2), 3);
    list.SetConnectionColor(0, 10, 20, 30);
    const MarkerConnection& c = list.GetConnection(0);
    // The colour is set as red, green, blue but its bytes are stored blue first, with 255 as the
    // fourth. The doubles keep the same order and the 0 to 255 scale but have 0 in fourth place,
    // while the float getters scale to 0 to 1.
    EXPECT_EQ(c.colorBytes[0], 30);
    EXPECT_EQ(c.colorBytes[2], 10);
    EXPECT_EQ(c.colorBytes[3], 255);
    EXPECT_DOUBLE_EQ(c.colorDoubles[0], 30);
    EXPECT_DOUBLE_EQ(c.colorDoubles[3], 0);
    EXPECT_FLOAT_EQ(list.GetConnectionRed(0), 10 / 255.0f);
    std::uint8_t r, g, b;
    list.GetConnectionColor(0, r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(b, 30);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    list.AddConnection();
    EXPECT_EQ(list.GetConnectionId(0), 0);
}

TEST(Metr3D, PairNumberingMatchesTheTable)
{
    // Both directions must agree, because tests and results index pairs by number: (0, 1) is 0,
    // (0, 2) is 1, (0, 3) is 2 and (1, 2) is 7.
    for (int k = 0; k < CMetr3D::kPairs; ++k) {
        int a, b;
        CMetr3D::PairViews(k, a, b);
        EXPECT_EQ(CTavima::PairIndexOf(a, b), k);
    }
}

TEST(Metr3D, TriangulationMidpointGapAndParallelRays_parallel_rays_fault)
{
    cv::Vec4d p;
    float gap;
    // Two rays 3 units apart: the midpoint.
    ASSERT_TRUE(CMetr3D::Triangulate({0, 0, 0, 1}, {1, 0, 0, 1}, {5, -4, 3, 1}, {0, 1, 0, 1}, p, gap));
    EXPECT_NEAR(p[0], 5, 1e-9);
    EXPECT_NEAR(p[1], 0, 1e-9);
    EXPECT_NEAR(p[2], 1.5, 1e-9);
    EXPECT_NEAR(gap, 3.0f, 1e-6);
    // Parallel rays give no point, never a NaN stored as valid.
    EXPECT_FALSE(CMetr3D::Triangulate({0, 0, 0, 1}, {1, 0, 0, 1}, {0, 3, 0, 1}, {1, 0, 0, 1}, p, gap));
    // Opposite directions are parallel too, so a test on the sign of the directions' dot product
    // would not be enough.
    EXPECT_FALSE(CMetr3D::Triangulate({0, 0, 0, 1}, {1, 0, 0, 1}, {0, 3, 0, 1}, {-1, 0, 0, 1}, p, gap));
}

TEST(Metr3D, LiveReconstructionOfKnownPoints)
{
    Rig rig(3);
    const cv::Vec3d truth[] = {{0, 0, 0}, {150, 75, 40}, {-60, 120, 200}};
    for (int m = 0; m < 3; ++m)
        rig.Observe(m, truth[m], 3);
    rig.Observe(3, {10, 10, 10}, 1); // marker 3 seen by camera 0 only
    rig.metr.ReconstructFrame();
    for (int m = 0; m < 3; ++m) {
        const auto& p = rig.metr.markers3D[m];
        ASSERT_TRUE(p.valid) << m;
        // Stored (Y, X, Z) for a horizontal board.
        EXPECT_NEAR(p.c[0], truth[m][1], 1e-2) << m;
        EXPECT_NEAR(p.c[1], truth[m][0], 1e-2) << m;
        EXPECT_NEAR(p.c[2], truth[m][2], 1e-2) << m;
    }
    EXPECT_FALSE(rig.metr.markers3D[3].valid);
    // -10000 marks a marker that fewer than two views saw, so no pair could be formed. It differs
    // from the -11000 used when pairs existed but all were rejected.
    EXPECT_EQ(rig.metr.markers3D[3].c[0], -10000.0f);
    EXPECT_EQ(rig.metr.markers3D[4].c[2], -10000.0f); // not seen at all

    // Vertical board: (Y, Z, X).
    rig.tav.SetGridVertical(true);
    rig.tav.UpdateReconstruction();
    rig.metr.ReconstructFrame();
    // Marker 1 is at (150, 75, 40), so the vertical order stores it as (75, 40, 150). The
    // observations are unchanged; only the order of the stored axes differs.
    EXPECT_NEAR(rig.metr.markers3D[1].c[1], 40, 1e-2);
    EXPECT_NEAR(rig.metr.markers3D[1].c[2], 150, 1e-2);
}

// The synchronisation slots list the positions of the found objects only: each view's found
// flags pair them with their markers, so every marker seen by two views is reconstructed, also
// when a view lost markers before it.
TEST(Metr3D, SyncedFramePairsEveryViewsPositionsWithTheirFoundFlags)
{
    Rig rig(3);
    rig.host.mode = 3;
    std::vector<cv::Vec3d> truth;
    for (int m = 0; m < CMetr3D::kMarkers; ++m)
        truth.emplace_back(-100.0 + 25.0 * m, 60.0 - 10.0 * m, 15.0 * (m % 4));
    // View 0 lost markers 0 and 5, view 1 lost marker 5, view 2 lost markers 3 and 11.
    const std::vector<std::vector<int>> lost = {{0, 5}, {5}, {3, 11}};
    std::vector<std::vector<std::uint8_t>> found(3);
    std::vector<std::vector<std::pair<float, float>>> positions(3);
    std::vector<CMetr3D::SyncedView> views;
    for (int c = 0; c < 3; ++c) {
        for (int m = 0; m < CMetr3D::kMarkers; ++m) {
            const bool seen = std::find(lost[c].begin(), lost[c].end(), m) == lost[c].end();
            found[c].push_back(seen ? 1 : 0);
            if (seen) {
                const cv::Point2d q = rig3d::Project(rig.rvec[c], rig.tvec[c], truth[m]);
                positions[c].emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
            }
        }
        // The view holds pointers into found and positions. Both outer vectors got their full size
        // before the loop, so these addresses stay valid while views are added.
        views.push_back({c, &found[c], &positions[c]});
    }
    ASSERT_TRUE(rig.metr.ReconstructSyncedFrame(17, 0.5, views));
    EXPECT_EQ(rig.metr.frameNumber, 17);
    EXPECT_DOUBLE_EQ(rig.metr.frameTime, 0.5);
    for (int m = 0; m < CMetr3D::kMarkers; ++m) {
        const auto& p = rig.metr.markers3D[m];
        if (m == 5) {
            // Seen by view 2 only.
            EXPECT_FALSE(p.valid);
            continue;
        }
        ASSERT_TRUE(p.valid) << m;
        EXPECT_NEAR(p.c[0], truth[m][1], 1e-2) << m;
        EXPECT_NEAR(p.c[1], truth[m][0], 1e-2) << m;
        EXPECT_NEAR(p.c[2], truth[m][2], 1e-2) << m;
    }

    // Nothing is reconstructed in whole-body mode, nor without a calibration applied.
    rig.host.mode = 1;
    EXPECT_FALSE(rig.metr.ReconstructSyncedFrame(18, 0.6, views));
    rig.host.mode = 3;
    rig.metr.ResetCameraPoses();
    EXPECT_FALSE(rig.metr.ReconstructSyncedFrame(18, 0.6, views));
    // Both refused calls passed frame 18, so 17 here shows that a refusal leaves the frame number
    // of the last accepted frame alone.
    EXPECT_EQ(rig.metr.frameNumber, 17);
}

TEST(Metr3D, ThreeCamerasGiveThePlainMeanAndRejectedPairsGiveMinus11000)
{
    Rig rig(3);
    rig.Observe(0, {30, 40, 50}, 3);
    // With exact observations the three pair points would coincide and any weighting would give
    // the same result; the 3 pixel shift makes them differ, so the plain mean can be told apart.
    rig.metr.observations[2][0].x += 3.0f; // camera 2 a little off: its pairs move
    rig.metr.ReconstructFrame();
    cv::Vec4d sum(0, 0, 0, 0);
    // Pairs (0, 1), (0, 2) and (1, 2). Dividing by 3 below relies on all three passing the default
    // ray gap. pairPoint is in board order X, Y, Z, so sum[0] belongs to c[1].
    for (int k : {0, 1, 7})
        sum += rig.metr.pairPoint[k];
    EXPECT_NEAR(rig.metr.markers3D[0].c[1], sum[0] / 3, 1e-3);
    EXPECT_NEAR(rig.metr.markers3D[0].c[0], sum[1] / 3, 1e-3);

    rig.metr.maxRayGap = 1e-4; // every pair with camera 2 is rejected, and (0, 1) barely passes
    // Shifting camera 1 as well pulls the rays of pair (0, 1) apart, so no pair is left and the
    // marker gets -11000 rather than a mean.
    rig.metr.observations[1][0].y += 3.0f;
    rig.metr.ReconstructFrame();
    EXPECT_FALSE(rig.metr.markers3D[0].valid);
    EXPECT_EQ(rig.metr.markers3D[0].c[0], -11000.0f);
    EXPECT_EQ(rig.metr.markers3D[0].c[2], -11000.0f);
}

TEST(Metr3D, EpipolarCheckReplacesTheGapTestOnlyWhereAMatrixExists)
{
    Rig rig(2);
    rig.Observe(0, {30, 40, 50}, 2);
    rig.metr.maxRayGap = 1e-9; // the gap test rejects everything
    rig.metr.useEpipolarCheck = true;
    rig.metr.ReconstructFrame();
    EXPECT_EQ(rig.metr.markers3D[0].c[0], -11000.0f); // no matrix: still the gap test
    // A zero fundamental matrix gives a residual of 0: accepted without the gap.
    rig.tav.InitPairMatrices();
    // Any two image points give 0 with this matrix, so acceptance can only come from the epipolar
    // test: the gap limit of 1e-9 has just refused the same observations.
    rig.tav.pairs[0].fundamentalMatrix = cv::Mat::zeros(3, 3, CV_64F);
    rig.tav.pairs[0].present = 1;
    rig.tav.UpdateReconstruction();
    rig.metr.ReconstructFrame();
    EXPECT_TRUE(rig.metr.markers3D[0].valid);
}

// Lenses with a strong barrel distortion (k1 about -0.29): the pair's fundamental matrix is
// fitted on undistorted corners, as the calibration fits it, and the epipolar check must test
// the observations on the same undistorted positions, so that every true point passes it.
TEST(Metr3D, EpipolarCheckOnDistortedLensesKeepsEveryTrueCorner)
{
    Rig rig(2);
    // Wide lenses: the corners reach far from the image centre, where the distortion is large.
    const cv::Matx33d wide(400, 0, 320, 0, 400, 240, 0, 0, 1);
    const cv::Mat dist = (cv::Mat_<double>(1, 4) << -0.29, 0.0, 0.0, 0.0);
    for (int c = 0; c < 2; ++c) {
        rig.tav.cameraMatrix[c] = cv::Mat(wide).clone();
        // Assigning a cv::Mat shares its data, so the clone gives each camera its own
        // coefficients.
        rig.tav.distortion[c] = dist.clone();
    }
    rig.tav.UpdateReconstruction();
    // The corners of a 13 x 12 board (156 points) in two poses, seen through both lenses.
    std::vector<cv::Vec3d> truth;
    // X runs from -225 to 375 and Y from -235 to 315, while Z alternates between 0 and 120. The
    // two depths matter: the 8-point fit below is degenerate when all points lie in one plane.
    for (int r = 0; r < 12; ++r)
        for (int k = 0; k < 13; ++k)
            truth.emplace_back(-225.0 + 50.0 * k, -235.0 + 50.0 * r, (r + k) % 2 ? 0.0 : 120.0);
    // Applies the lens distortion, which Rig::Observe cannot do here because rig3d::Project
    // receives only the pose and the point.
    auto project = [&](int c, const cv::Vec3d& p) {
        std::vector<cv::Point3d> in{cv::Point3d(p[0], p[1], p[2])};
        std::vector<cv::Point2d> out;
        cv::projectPoints(in, rig.rvec[c], rig.tvec[c], cv::Mat(wide), dist, out);
        return out[0];
    };
    std::vector<cv::Point2f> ua, ub;
    for (const cv::Vec3d& p : truth) {
        const cv::Point2d a = project(0, p), b = project(1, p);
        // Keeps the layout honest: if poses or lenses change and a corner leaves the 640 x 480
        // image, the test stops here instead of judging a view no camera could have.
        ASSERT_TRUE(a.x > 0 && a.y > 0 && a.x < 640 && a.y < 480 && b.x > 0 && b.y > 0 && b.x < 640 && b.y < 480);
        std::vector<cv::Point2d> da{a}, db{b}, oa, ob;
        // Passing the camera matrix again as the last argument returns pixels. Without it the
        // points would be normalised coordinates, and the matrix fitted from them would not suit
        // pixel positions.
        cv::undistortPoints(da, oa, cv::Mat(wide), dist, cv::noArray(), cv::Mat(wide));
        cv::undistortPoints(db, ob, cv::Mat(wide), dist, cv::noArray(), cv::Mat(wide));
        ua.emplace_back(static_cast<float>(oa[0].x), static_cast<float>(oa[0].y));
        ub.emplace_back(static_cast<float>(ob[0].x), static_cast<float>(ob[0].y));
    }
    rig.tav.InitPairMatrices();
    // View 0 goes first and view 1 second, so the matrix satisfies b^T F a = 0 with a from view 0.
    // Swapping the arguments would give the transpose.
    cv::findFundamentalMat(ua, ub, cv::FM_8POINT).convertTo(rig.tav.pairs[0].fundamentalMatrix, CV_64F);
    rig.tav.pairs[0].present = 1;
    rig.tav.UpdateReconstruction();
    rig.metr.useEpipolarCheck = true;
    rig.metr.maxRayGap = 1e-9; // only the epipolar test decides
    // A strict tolerance (about half a pixel here): the true corners lie on their epipolar
    // lines once undistorted, while the lens moves the raw positions off them by pixels.
    rig.metr.maxEpipolarResidual = 0.005;

    int kept = 0;
    double worst = 0.0;
    for (const cv::Vec3d& p : truth) {
        for (int c = 0; c < 2; ++c) {
            const cv::Point2d q = project(c, p);
            // Raw, distorted pixels go in, as a camera would deliver them. Marker 0 is reused for
            // every corner, so each result has to be read before the next ReconstructFrame.
            rig.metr.observations[c][0] = {static_cast<float>(q.x), static_cast<float>(q.y), true};
        }
        rig.metr.ReconstructFrame();
        const auto& m = rig.metr.markers3D[0];
        if (!m.valid)
            continue;
        ++kept;
        worst = std::max({worst, std::fabs(m.c[0] - p[1]), std::fabs(m.c[1] - p[0]), std::fabs(m.c[2] - p[2])});
    }
    // Rejected corners were skipped above and do not affect worst, so this count is what catches
    // them.
    EXPECT_EQ(kept, static_cast<int>(truth.size())) << "true corners kept by the epipolar check";
    EXPECT_LT(worst, 0.5) << "millimetres off the truth";

    // Two views of different corners are still refused: the pair furthest off each other's
    // epipolar lines.
    const cv::Matx33d f(rig.tav.pairs[0].fundamentalMatrix);
    std::size_t first = 0, second = 0;
    double largest = 0.0;
    for (std::size_t i = 0; i < truth.size(); ++i)
        for (std::size_t j = 0; j < truth.size(); ++j) {
            // An algebraic value, not a distance in pixels: it grows with the scale of F, so a
            // tolerance that fits this matrix need not fit another one.
            const double r = std::fabs(cv::Vec3d(ub[j].x, ub[j].y, 1.0).dot(f * cv::Vec3d(ua[i].x, ua[i].y, 1.0)));
            if (r > largest) {
                largest = r;
                first = i;
                second = j;
            }
        }
    // Demands a mismatch of more than 0.05, ten times the tolerance, so that the refusal below is
    // not a borderline case.
    ASSERT_GT(largest, 10 * rig.metr.maxEpipolarResidual);
    const cv::Point2d a = project(0, truth[first]), b = project(1, truth[second]);
    rig.metr.observations[0][0] = {static_cast<float>(a.x), static_cast<float>(a.y), true};
    rig.metr.observations[1][0] = {static_cast<float>(b.x), static_cast<float>(b.y), true};
    rig.metr.ReconstructFrame();
    EXPECT_FALSE(rig.metr.markers3D[0].valid);
    EXPECT_EQ(rig.metr.markers3D[0].c[0], -11000.0f);
}

TEST(Metr3D, SideBAndMultiReferencePoses)
{
    Rig rig(3);
    rig.tav.cameraSide[1] = 1;
    rig.tav.UpdateReconstruction();
    // Maps (x, y, z) to (74.64 - x, y, -z), a half turn that takes (0, 0, 0) to (74.64, 0, 0). It
    // stands to the right of the pose, so it acts on the board point first. The f suffix matters:
    // 74.64f is about 6e-7 away from the double 74.64, far more than the 1e-9 tolerance.
    const cv::Matx44d s(-1, 0, 0, 74.64f, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    // A copy, because the next UpdateReconstruction overwrites boardToCamera[1] with the pose for
    // side 0.
    const cv::Matx44d m0 = rig.metr.boardToCamera[1];
    rig.tav.cameraSide[1] = 0;
    rig.tav.UpdateReconstruction();
    const cv::Matx44d expected = rig.metr.boardToCamera[1] * s;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m0.val[i], expected.val[i], 1e-9);

    // Chain a=0, b=1, c=2: W of a and b is I, W of c is M_b^-1 * N_b.
    rig.tav.SetCalibrationType(1);
    // The two tables are inverses of each other, with -1 for unused places; a test that reorders
    // the chain has to change both.
    rig.tav.referenceToCamera = {0, 1, 2, -1, -1, -1, -1, -1};
    rig.tav.cameraToReference = {0, 1, 2, -1, -1, -1, -1, -1};
    rig.tav.CreatePoseMatrix(1, 2);
    for (int k = 0; k < 6; ++k) {
        // The two rows differ on purpose. With equal poses M_b^-1 * N_b would be the identity, and
        // a chain step left out would go unnoticed.
        rig.tav.poseRows[1].at<double>(0, k) = 0.1 * (k + 1);
        rig.tav.poseRows[1].at<double>(1, k) = -0.05 * (k + 2);
    }
    rig.tav.UpdateReconstruction();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(rig.metr.boardToReference[0].val[i], cv::Matx44d::eye().val[i], 1e-12);
        EXPECT_NEAR(rig.metr.boardToReference[1].val[i], cv::Matx44d::eye().val[i], 1e-12);
    }
    // Takes a point from the next board position into camera 1 and back out to the first one,
    // which links camera 2 to the common reference.
    const cv::Matx44d w = rig.metr.boardToCamera[1].inv() * rig.metr.nextBoardToCamera[1];
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(rig.metr.boardToReference[2].val[i], w.val[i], 1e-9);
    EXPECT_EQ(rig.metr.CountChainCameras(), 3);
}

TEST(Metr3D, SingularPoseGivesNoRay_singular_pose_fault)
{
    Rig rig(2);
    rig.Observe(0, {30, 40, 50}, 2);
    // Written straight into metr, with no UpdateReconstruction afterwards, since that would put
    // the rig's pose back. A zero matrix has no inverse, so BackProject has to report false.
    rig.metr.boardToCamera[1] = cv::Matx44d::zeros(); // e.g. a pose that was never set
    cv::Vec4d o, d;
    EXPECT_FALSE(rig.metr.BackProject(1, 100, 100, o, d));
}

TEST(Dv3File, LiveLines)
{
    norv::test::TempDir dir;
    Rig rig(2);
    rig.Observe(0, {30, 40, 50}, 2);
    rig.metr.markerStyle[0].output = true;
    rig.metr.markerStyle[2].output = true; // marker 2 unseen
    rig.metr.SetDv3FileName((dir / "live.dv3").c_str());
    // The name is set before the file is opened, and recording is switched on before the first
    // ReconstructFrame, the call that adds a line with the number and time from SetFrame.
    rig.metr.OpenDv3File();
    rig.metr.SetRecordingActive(true);
    rig.metr.SetFrame(120, 4.0);
    rig.metr.ReconstructFrame();
    rig.host.mode = 1; // whole body: head only
    rig.metr.SetFrame(121, 4.5);
    rig.metr.ReconstructFrame();
    rig.metr.SetRecordingActive(false);
    rig.metr.ReconstructFrame(); // not recording: no line
    rig.metr.CloseDv3File();
    char group[128];
    // Read after two more ReconstructFrame calls in mode 1, so the match also relies on those
    // calls leaving the coordinates of frame 120 in place.
    std::snprintf(group, sizeof group, ",%f,%f,%f,1", rig.metr.markers3D[0].c[0], rig.metr.markers3D[0].c[1],
                  rig.metr.markers3D[0].c[2]);
    // The unseen marker 2 still gets a group, with flag 0, which keeps the number of groups per
    // line equal to the number of output markers.
    EXPECT_EQ(ReadText(dir / "live.dv3"), std::string("120,4.000000") + group +
                                              ",-10000.000000,-10000.000000,-10000.000000,0\r\n121,4.500000\r\n");
    rig.metr.DeleteDv3File();
    EXPECT_FALSE(std::filesystem::exists(dir / "live.dv3"));
    rig.metr.DeleteDv3File(); // nothing there: silent
}

TEST(Dv3File, LoadingByGroupCount)
{
    norv::test::TempDir dir;
    {
        std::ofstream out(dir / "three.dv3", std::ios::binary);
        // Three groups per line against five output markers. One line ends in \r\n and the other
        // in \n, and both must load.
        out << "1,0.5,1,2,3,1,4,5,6,1,7,8,9,0\r\n2,1.0,-1,-2,-3,1,10,11,12,1,0,0,0,0\n";
    }
    CMetr3D metr;
    for (int m : {0, 3, 5, 7, 9})
        metr.markerStyle[m].output = true;
    ASSERT_TRUE(metr.LoadDv3File((dir / "three.dv3").string()));
    ASSERT_EQ(metr.frames.size(), 2u);
    EXPECT_TRUE(metr.dataReady);
    EXPECT_FLOAT_EQ(metr.frames[0].points[1].c[1], 5);
    EXPECT_FALSE(metr.frames[0].points[2].valid);
    // As the counts differ, the groups go to markers 0, 1 and 2, whose output is switched on;
    // marker 9 keeps its setting.
    EXPECT_TRUE(metr.markerStyle[1].output && metr.markerStyle[2].output && metr.markerStyle[9].output);
    // bounds[0] and bounds[1] are the lowest and highest first coordinate, -1 and 10, both from
    // the second line; bounds[5] is the highest third coordinate, 12.
    EXPECT_FLOAT_EQ(metr.bounds[0], -1);
    EXPECT_FLOAT_EQ(metr.bounds[1], 10);
    EXPECT_FLOAT_EQ(metr.bounds[5], 12);

    // Group count equal to the outputs: the groups go to the output markers in order.
    CMetr3D equal;
    equal.markerStyle[2].output = true;
    equal.markerStyle[4].output = true;
    {
        std::ofstream out(dir / "two.dv3", std::ios::binary);
        out << "5,0.2,1,2,3,1,4,5,6,1\r\n";
    }
    ASSERT_TRUE(equal.LoadDv3File((dir / "two.dv3").string()));
    // Two groups for the two outputs 2 and 4, so the second group (4, 5, 6) lands on marker 4, and
    // marker 0 keeps the -10000 of an unseen marker.
    EXPECT_FLOAT_EQ(equal.frames[0].points[4].c[0], 4);
    EXPECT_FALSE(equal.frames[0].points[0].valid);
    EXPECT_FLOAT_EQ(equal.frames[0].points[0].c[0], -10000);
}

TEST(Dv3File, MalformedFileStopsAtTheFirstBadLine_dv3_loop_fault)
{
    norv::test::TempDir dir;
    struct Case {
        const char* text;
        std::size_t frames;
    } cases[] = {
        {"1,0.5,1,2,3,1\r\ngarbage\r\n2,0.6,1,2,3,1\r\n", 1},
        {"1,0.5,1,2,3,1\r\n2,0.6,1,2,3\r\n", 1},              // a group cut short
        {"1,0.5,1,2,3,1\r\n2,0.6,1,2,3,1,4,5,6,1\r\n", 1},    // group count changes
        {"1,,1,2,3,1\r\n", 0},                                 // no time
        {"", 0},
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(dir / "bad.dv3", std::ios::binary);
            out << c.text;
        }
        // A new object for each case, so frames of an earlier case cannot be counted. The return
        // value is left unchecked; the test fixes only how many frames survive.
        CMetr3D metr;
        metr.LoadDv3File((dir / "bad.dv3").string());
        EXPECT_EQ(metr.frames.size(), c.frames) << c.text;
    }
}

TEST(DvtFile, NamesAndTrackLines)
{
    std::string out = "kept";
    // An empty video name leaves the output string untouched. Below, the three-letter .AVI is
    // replaced, while .mpeg stays and gets .dvt added behind it.
    CMetr3D::MakeDvtFileName("", out);
    EXPECT_EQ(out, "kept");
    CMetr3D::MakeDvtFileName("C:\\rec\\Exp5.AVI", out);
    EXPECT_EQ(out, "C:\\rec\\Exp5.dvt");
    CMetr3D::MakeDvtFileName("/rec/take.mpeg", out);
    EXPECT_EQ(out, "/rec/take.mpeg.dvt");

    norv::test::TempDir dir;
    {
        std::ofstream f(dir / "a.dvt", std::ios::binary);
        f << "17, 0.566667,512,384\r\n18, 0.6,10,20\r\n19, 0.7,1,1\r\n";
    }
    CMetr3D metr;
    metr.markerCount = 2;
    // The file does not name its markers: the present flags say which ones the coordinate columns
    // belong to. The single pair goes to marker 1, and marker 0 stays at 0.
    metr.observations[0][1].present = true; // the view carries marker 1 only
    metr.recordedFrameCount = 18;
    std::FILE* f = std::fopen((dir / "a.dvt").c_str(), "r");
    metr.ReadTrackDataFromDvt(f, 0);
    std::fclose(f);
    ASSERT_EQ(metr.recordedTracks[0].size(), 2u); // stops after frame 18
    // Frame numbers count from 1 in the file and from 0 in memory, so 17 becomes 16. Positions are
    // scaled by 0.625 on reading: (512, 384) becomes (320, 240).
    EXPECT_EQ(metr.recordedTracks[0][0].frameNumber, 16);
    EXPECT_FLOAT_EQ(metr.recordedTracks[0][0].points[1].x, 320);
    EXPECT_FLOAT_EQ(metr.recordedTracks[0][0].points[1].y, 240);
    EXPECT_FLOAT_EQ(metr.recordedTracks[0][0].points[0].x, 0);
}

TEST(Dv3File, OfflineReconstructionWritesAFileThatLoadsBack)
{
    norv::test::TempDir dir;
    Rig rig(3, VideoConfiguration::Files);
    rig.host.fileUsable = {true, true, true};
    rig.host.frameCount = 3;
    rig.host.firstFile = 0;
    const cv::Vec3d truth[3] = {{0, 0, 0}, {100, 50, 20}, {-30, 80, 60}};
    for (int c = 0; c < 3; ++c)
        for (int f = 0; f < 3; ++f) {
            // Marker 0 moves to another known point in each frame, so a frame mixed up between
            // views or on reloading shows as a wrong position.
            RecordedTrackFrame frame{f, f / 30.0, std::vector<CalibPoint2f>(12)};
            const cv::Point2d q = rig3d::Project(rig.rvec[c], rig.tvec[c], truth[f]);
            frame.points[0] = {static_cast<float>(q.x), static_cast<float>(q.y)};
            rig.host.tracks[c].push_back(frame);
        }
    for (int c = 0; c < 3; ++c)
        rig.metr.SetMarkerEnabled(c, 0, true);
    rig.tav.UpdateReconstruction();
    const auto out = dir / "off.dv3";
    ASSERT_TRUE(rig.metr.ProcessRecordedFiles(out.string()));
    ASSERT_EQ(rig.metr.frames.size(), 3u);
    EXPECT_NEAR(rig.metr.frames[1].points[0].c[0], 50, 1e-2);
    EXPECT_NEAR(rig.metr.frames[1].points[0].c[1], 100, 1e-2);
    CMetr3D loaded;
    // Loading assigns groups by comparing their count with the output markers, so the reader needs
    // the same marker styles as the writer.
    loaded.markerStyle = rig.metr.markerStyle;
    ASSERT_TRUE(loaded.LoadDv3File(out.string()));
    ASSERT_EQ(loaded.frames.size(), 3u);
    EXPECT_NEAR(loaded.frames[2].points[0].c[2], 60, 1e-2);
    // The track's frame 2 is written as 3, and loading keeps the file's number; dvt reading, by
    // contrast, subtracts 1.
    EXPECT_EQ(loaded.frames[2].frameNumber, 3);
}

TEST(Dv3File, OfflineOutlierPairIsLeftOutOfTheMean)
{
    // Four file views; camera 3 sees the marker where camera 0's ray is 300 mm further on, so
    // the pair (0, 3) agrees on a point far from the others, and the pairs (1, 3) and (2, 3)
    // do not meet at all.
    Rig rig(4, VideoConfiguration::Files);
    rig.host.fileUsable = {true, true, true, true};
    rig.host.frameCount = 1;
    rig.host.firstFile = 0;
    rig.tav.UpdateReconstruction();
    const cv::Vec3d truth(100, 50, 20);
    cv::Vec4d o0, d0;
    const cv::Point2d q0 = rig3d::Project(rig.rvec[0], rig.tvec[0], truth);
    ASSERT_TRUE(rig.metr.BackProject(0, static_cast<float>(q0.x), static_cast<float>(q0.y), o0, d0));
    // Camera 0 sees far and truth at the same pixel, so the rays of pair (0, 3) really meet and
    // the gap test cannot remove that pair.
    const cv::Vec3d far = truth + 300.0 * cv::Vec3d(d0[0], d0[1], d0[2]);
    for (int c = 0; c < 4; ++c) {
        const cv::Point2d q = rig3d::Project(rig.rvec[c], rig.tvec[c], c == 3 ? far : truth);
        RecordedTrackFrame frame{0, 0.0, std::vector<CalibPoint2f>(12)};
        frame.points[0] = {static_cast<float>(q.x), static_cast<float>(q.y)};
        rig.host.tracks[c].push_back(frame);
        rig.metr.SetMarkerEnabled(c, 0, true);
    }
    norv::test::TempDir dir;
    ASSERT_TRUE(rig.metr.ProcessRecordedFiles((dir / "o.dv3").string()));
    ASSERT_EQ(rig.metr.frames.size(), 1u);
    EXPECT_TRUE(rig.metr.pairAccepted[0] && rig.metr.pairAccepted[1] && rig.metr.pairAccepted[7]);
    // Were this pair kept, the mean of four points would move by 300 / 4 = 75 mm along camera 0's
    // ray, far outside the 1e-2 allowed below.
    EXPECT_FALSE(rig.metr.pairAccepted[2]); // (0, 3): left out by the outlier test
    const auto& p = rig.metr.frames[0].points[0];
    ASSERT_TRUE(p.valid);
    EXPECT_NEAR(p.c[0], truth[1], 1e-2);
    EXPECT_NEAR(p.c[1], truth[0], 1e-2);
    EXPECT_NEAR(p.c[2], truth[2], 1e-2);
}
