// The live 3D reconstruction of colour markers, through the real main frame on the paced rig of
// three colour chessboard cameras: the cameras are calibrated with the board, the board is taken
// away and the marked animal put in its place, the user chooses the extended colour-marker
// tracking and sets each marker's hue in the Tracking pane of every view, and the
// synchronisation thread hands every view's markers to the reconstruction, whose points lie on
// the scene's ground truth, also when one view does not track one of the markers.
#include <QApplication>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "calib3d_fixture.h"
#include "frame_ui_wait.h"
#include "platform/rig/rig.h"
#include "platform/rig/scene_chessboard.h"
#include "platform/rig/scene_markers.h"
#include "platform/rig/simcamera.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/syncqueue.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;
using Vec3 = std::array<double, 3>;

constexpr int kViews = 3;
constexpr int kMarkers = 4;

class Marker3DRoadTest : public norv::test::Calib3DFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SetUpRig(norv::test::ChessboardRigText(kViews, /*colour=*/true, kMarkers)));
    }

    void RunTheRoad(int skippingView, int skipped);
    static bool Skipped(int view, int marker, int skippingView, int skipped)
    {
        return view == skippingView && marker == skipped;
    }

    bool Command(UINT id) { return frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    std::shared_ptr<rig::SimCamera> Camera(int view) const { return rig_->CameraBySerial(15230101u + view); }

    // The Tracking pane of a view, opened from its menu command as the user opens it.
    CPropWndTracker* OpenTrackingPane(int view)
    {
        if (!PaneWndAt(PropWndTrackerTable, view))
            Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Tracking, view)));
        WaitUntil([&] { return PaneWndAt(PropWndTrackerTable, view) != nullptr; }, 10);
        return PaneWndAt(PropWndTrackerTable, view);
    }

    // The user ticks marker m of a view's Tracking pane (ticked in one view, a marker is ticked
    // in all) and slides its hue to `hue`, its saturation and value targets and tolerances to
    // the balls' colours.
    void SetMarkerInPane(CPropWndTracker& w, int m, int hue)
    {
        using namespace trk;
        auto* box = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(w.Item(MarkerGroup(m), m, kMarker));
        ASSERT_NE(box, nullptr) << m;
        if (!box->GetCheck())
            box->SetCheck(true);
        const std::pair<int, float> sliders[] = {{kMarkerHue, static_cast<float>(hue)},
                                                 {kMarkerHueTolerance, 20.0f},
                                                 {kMarkerSaturation, 80.0f},
                                                 {kMarkerSaturationTolerance, 30.0f},
                                                 {kMarkerValue, 80.0f},
                                                 {kMarkerValueTolerance, 30.0f}};
        for (const auto& [number, value] : sliders) {
            auto* slider = dynamic_cast<shell::CQVXCustomSliderItem*>(w.Item(MarkerGroup(m), m, number));
            ASSERT_NE(slider, nullptr) << m << " row " << number;
            slider->SetValue(value);
        }
    }

    // A rigid motion of the board frame: board point -> world point.
    static rig::RigidPose BoardFrame(const rig::ChessboardSceneOptions& o, int pose, bool turned)
    {
        rig::RigidPose f = rig::ChessboardScene::BoardPose(pose, o);
        if (!turned)
            return f;
        // The corners found from the other end of the board: its frame turned half about its
        // normal, the origin at the opposite inner corner.
        rig::RigidPose half;
        half.r = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
        half.t = {(o.cornersPerRow - 1) * o.squareMm, (o.cornersPerColumn - 1) * o.squareMm, 0.0};
        return half.Then(f);
    }
};

// The whole road: calibration, the board taken away, the tracking set in the panes, frames
// flowing; in view `skippingView` marker `skipped` (-1: none) is given a hue of no ball.
void Marker3DRoadTest::RunTheRoad(int skippingView, int skipped)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    CMetr3D* metr = g_pMetr3D;
    ASSERT_NE(metr, nullptr);
    for (int v = 0; v < kViews; ++v)
        ASSERT_TRUE(Camera(v) && Camera(v)->Markers() && Camera(v)->Model().color) << v;

    // 1. The calibration with the board, held still for the reference frame.
    const std::uint64_t held = CalibrateWithTheBoardHeldForTheReference();
    ASSERT_TRUE(engine_->IsCalibrated()) << "status " << pane_.status;
    ASSERT_TRUE(metr->HasLiveCalibration());

    // The reconstruction's frame is the board's in its reference pose; which end of the board
    // the corners were counted from is the engine's choice: the camera pose it found for view 0
    // tells (the two candidates lie the board's length apart).
    const rig::ChessboardSceneOptions& layout = Camera(0)->Chessboard()->Options();
    const int pose = Camera(0)->Chessboard()->PoseIndex(held);
    const rig::PinholeCamera truthCamera = Camera(0)->Chessboard()->Camera();
    const cv::Matx44d found = metr->boardToCamera[0];
    double offBy[2] = {0, 0};
    for (int turned = 0; turned < 2; ++turned) {
        const rig::RigidPose expected = BoardFrame(layout, pose, turned != 0).Then(truthCamera.worldToCamera);
        for (int i = 0; i < 3; ++i)
            offBy[turned] += std::pow(found(i, 3) - expected.t[static_cast<std::size_t>(i)], 2);
        offBy[turned] = std::sqrt(offBy[turned]);
    }
    const bool turned = offBy[1] < offBy[0];
    ASSERT_LT(std::min(offBy[0], offBy[1]), 10.0) << "the reference pose " << pose << " as the engine found it";
    const rig::RigidPose worldToReference = BoardFrame(layout, pose, turned).Inverse();

    // 2. The board taken away, the marked animal in its place.
    EXPECT_EQ(rig_->TakeBoardAway(), kViews);

    // 3. The extended colour-marker tracking, and each marker's hue in every view's pane.
    AddCurrentExperiment("Mouse A");
    ASSERT_TRUE(Command(33272));
    Pump();
    ASSERT_EQ(GetTrackModeController()->GetMode(), CTrackModeController::kModeExtendedMarkers);
    for (int v = 0; v < kViews; ++v) {
        SCOPED_TRACE(v);
        CPropWndTracker* w = OpenTrackingPane(v);
        ASSERT_NE(w, nullptr);
        for (int m = 0; m < kMarkers; ++m) {
            // A view that does not see a ball: the opposite hue, of no ball.
            const int hue = rig::MarkerScene::Hue(static_cast<unsigned int>(m));
            ASSERT_NO_FATAL_FAILURE(SetMarkerInPane(*w, m, Skipped(v, m, skippingView, skipped) ? (hue + 180) % 360 : hue));
        }
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        QVX_ProcessorLock lock(*p);
        EXPECT_EQ(p->CountActiveMarkers(), kMarkers);
        EXPECT_EQ(p->GetMarkerHue(3), rig::MarkerScene::Hue(3));
    }

    // 4. Frames flow: the reconstructions of synchronised sets, read under the reconstruction
    // lock, until ten frames each had every marker from every view.
    std::vector<Vec3> truth;
    for (const rig::MarkerBall& b : Camera(0)->Markers()->Markers(0)) {
        const Vec3 r = worldToReference.Apply(b.world);
        truth.push_back({r[1], r[0], r[2]});  // stored as (Y, X, Z) for a horizontal board
    }
    const int packetsBefore = frame_->GetSyncThread()->GetPacketCount();
    int checked = 0, lastFrame = -1;
    double worst = 0.0, worstPixel = 0.0;
    std::string failures;
    const bool done = WaitUntil(
        [&] {
            EnterCriticalSection(&metr->reconstructionLock);
            const int frame = metr->frameNumber;
            const auto points = metr->markers3D;
            const auto observations = metr->observations;
            LeaveCriticalSection(&metr->reconstructionLock);
            if (frame == lastFrame)
                return false;
            lastFrame = frame;
            for (int v = 0; v < kViews; ++v)
                for (int m = 0; m < kMarkers; ++m)
                    if (observations[static_cast<std::size_t>(v)][static_cast<std::size_t>(m)].present ==
                        Skipped(v, m, skippingView, skipped))
                        return false;  // a view still looking for a marker
            ++checked;
            for (int v = 0; v < kViews; ++v)
                for (int m = 0; m < kMarkers; ++m) {
                    if (Skipped(v, m, skippingView, skipped))
                        continue;
                    const CMetr3D::Observation& o = observations[static_cast<std::size_t>(v)][static_cast<std::size_t>(m)];
                    double u = 0, y = 0;
                    Camera(v)->Markers()->ImagePoint(0, static_cast<unsigned int>(m), &u, &y);
                    worstPixel = std::max(worstPixel, std::hypot(o.x - u, o.y - y));
                }
            for (int m = 0; m < kMarkers; ++m) {
                const CMetr3D::Point3& p = points[static_cast<std::size_t>(m)];
                const Vec3& t = truth[static_cast<std::size_t>(m)];
                const double error =
                    p.valid ? std::sqrt(std::pow(p.c[0] - t[0], 2) + std::pow(p.c[1] - t[1], 2) + std::pow(p.c[2] - t[2], 2))
                            : 1e9;
                worst = std::max(worst, error);
                if (error > 2.0 && failures.size() < 2000)
                    failures += "frame " + std::to_string(frame) + " marker " + std::to_string(m) + ": (" +
                                std::to_string(p.c[0]) + ", " + std::to_string(p.c[1]) + ", " + std::to_string(p.c[2]) +
                                ") for (" + std::to_string(t[0]) + ", " + std::to_string(t[1]) + ", " +
                                std::to_string(t[2]) + ")\n";
            }
            return checked >= 10;
        },
        60);
    ASSERT_TRUE(done) << "frames with every marker of every view: " << checked << ", reconstructed frame "
                      << lastFrame << ", packets " << frame_->GetSyncThread()->GetPacketCount();
    EXPECT_GT(frame_->GetSyncThread()->GetPacketCount(), packetsBefore) << "through the synchronisation thread";
    // Each view's slots carry a found flag for every one of the twelve markers and the positions
    // of the found ones: the balls ticked in its pane.
    for (int v = 0; v < kViews; ++v) {
        QVX_SyncSlot slot;
        ASSERT_TRUE(GetSourceProcessor(v)->GetSyncQueue().GetCurrent(slot)) << v;
        ASSERT_EQ(slot.found.size(), static_cast<std::size_t>(CMetr3D::kMarkers)) << v;
        int ticked = 0;
        for (int m = 0; m < CMetr3D::kMarkers; ++m) {
            const bool expected = m < kMarkers && !Skipped(v, m, skippingView, skipped);
            ticked += expected ? 1 : 0;
            EXPECT_EQ(slot.found[static_cast<std::size_t>(m)], expected ? 1 : 0) << v << " marker " << m;
        }
        EXPECT_EQ(slot.positions.size(), static_cast<std::size_t>(ticked)) << v;
    }
    EXPECT_LE(worst, 2.0) << failures;
    EXPECT_LT(worstPixel, 0.5) << "the trackers' centres of the balls";
    RecordProperty("worst_error_mm", std::to_string(worst));
    RecordProperty("worst_image_error_px", std::to_string(worstPixel));
    std::printf("3D markers: worst error %.3f mm, worst image error %.3f px over %d frames; calibration reprojection "
                "errors %.3f %.3f %.3f px\n",
                worst, worstPixel, checked, engine_->overallError[0], engine_->overallError[1], engine_->overallError[2]);
}

TEST_F(Marker3DRoadTest, reconstruction_receives_every_views_markers_from_the_sync_slots_on_the_ground_truth)
{
    RunTheRoad(-1, -1);
}

// View 2 does not see the second ball (its hue is set to no ball's): its slots list three
// positions, which the found flags pair with the first, third and fourth ball; the second is made
// from views 0 and 1 alone.
TEST_F(Marker3DRoadTest, a_marker_one_view_does_not_track_is_made_from_the_others_and_the_rest_stay_paired)
{
    RunTheRoad(2, 1);
}

} // namespace
