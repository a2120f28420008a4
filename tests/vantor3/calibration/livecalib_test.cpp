// Live 3D calibration on the simulated rig: chessboard cameras -> camera frame slot -> source
// processor -> snapshot sink -> calibration engine and its workers, checked against the rig's
// ground truth.
#include "calibhost.h"
#include "platform/rig/rig.h"
#include "platform/rig/scene_chessboard.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/processing/sourceprocessor.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>

namespace {

constexpr int kWidth = 752, kHeight = 480;  // the mono behaviour camera's sensor

// Records what the processors hand over.
class RecordingSink : public ICalibrationSnapshotSink {
public:
    bool DeliverRequestedSnapshot(int kind, int view, const std::uint8_t* bottomUpBgra, int width, int height,
                                  int stride) override
    {
        kinds.push_back(kind);
        views.push_back(view);
        image = cv::Mat(height, width, CV_8UC4, const_cast<std::uint8_t*>(bottomUpBgra), stride).clone();
        return accept;
    }
    std::vector<int> kinds, views;
    cv::Mat image;
    bool accept = true;
};

QVX_FrameData FrameOf(const cv::Mat& m)
{
    QVX_FrameData f;
    f.data = m.data;
    f.width = m.cols;
    f.height = m.rows;
    f.bytesPerPixel = static_cast<int>(m.elemSize());
    f.stride = static_cast<int>(m.step);
    return f;
}

} // namespace

// The processor turns each pixel format it sees into bottom-up B, G, R, A rows.
TEST(CalibrationSnapshotPath, FramesAreHandedOverBottomUpInFourBytes)
{
    struct Case {
        int type;
        cv::Scalar pixel;     // the frame's pixel value at (row 0) and its double at the last row
        cv::Vec4b expected0;  // snapshot pixel of the frame's first row
    };
    const Case cases[] = {
        {CV_8UC1, cv::Scalar(40), cv::Vec4b(40, 40, 40, 255)},
        {CV_16UC1, cv::Scalar(40 * 256 + 7), cv::Vec4b(40, 40, 40, 255)},  // the high byte
        {CV_8UC3, cv::Scalar(10, 20, 30), cv::Vec4b(10, 20, 30, 255)},
        {CV_8UC4, cv::Scalar(10, 20, 30, 40), cv::Vec4b(10, 20, 30, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QVX_SourceProcessor p(2, CVantorEdition());
        RecordingSink sink;
        p.SetCalibrationSnapshotSink(&sink);
        // Odd width, and a stride larger than the row.
        cv::Mat big(5, 9, c.type, cv::Scalar::all(0));
        cv::Mat frame = big(cv::Rect(0, 0, 7, 5));
        frame.row(0).setTo(c.pixel);
        ASSERT_TRUE(p.ProcessFrame(FrameOf(frame)));
        EXPECT_TRUE(sink.kinds.empty()) << "no request, no snapshot";

        ASSERT_TRUE(p.RequestCalibrationSnapshot(kSnapshotPairwise));
        ASSERT_TRUE(p.ProcessFrame(FrameOf(frame)));
        ASSERT_EQ(sink.kinds, std::vector<int>{kSnapshotPairwise});
        EXPECT_EQ(sink.views, std::vector<int>{2});
        ASSERT_EQ(sink.image.size(), cv::Size(7, 5));
        EXPECT_EQ(sink.image.at<cv::Vec4b>(4, 6), c.expected0) << "the frame's first row comes last";
        EXPECT_EQ(sink.image.at<cv::Vec4b>(0, 0)[0], 0);
        EXPECT_FALSE(p.IsCalibrationSnapshotRequested(kSnapshotPairwise));

        // One request is answered once.
        ASSERT_TRUE(p.ProcessFrame(FrameOf(frame)));
        EXPECT_EQ(sink.kinds.size(), 1u);
        EXPECT_EQ(p.GetCalibrationSnapshotsDelivered(), 1);
    }
}

TEST(CalibrationSnapshotPath, RequestsWithoutEngineOrFrameAreClearedAndCounted)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    cv::Mat frame(4, 4, CV_8UC1, cv::Scalar(1));
    EXPECT_FALSE(p.RequestCalibrationSnapshot(kSnapshotKindCount));
    EXPECT_FALSE(p.RequestCalibrationSnapshot(-1));

    // No engine: the request is cleared, counted as not taken.
    p.RequestCalibrationSnapshot(kSnapshotReference);
    p.ProcessFrame(FrameOf(frame));
    EXPECT_FALSE(p.IsCalibrationSnapshotRequested(kSnapshotReference));
    EXPECT_EQ(p.GetCalibrationSnapshotsRefused(), 1);

    // The compute request takes no frame; the engine refusing a frame is counted.
    RecordingSink sink;
    sink.accept = false;
    p.SetCalibrationSnapshotSink(&sink);
    p.RequestCalibrationSnapshot(kSnapshotCompute);
    p.RequestCalibrationSnapshot(kSnapshotCamera);
    p.ProcessFrame(FrameOf(frame));
    EXPECT_EQ(sink.kinds, std::vector<int>{kSnapshotCamera});
    EXPECT_FALSE(p.IsCalibrationSnapshotRequested(kSnapshotCompute));
    EXPECT_EQ(p.GetCalibrationSnapshotsRefused(), 2);
    EXPECT_EQ(p.GetCalibrationSnapshotsDelivered(), 0);

    // The engine refuses a frame of another size and signals nothing.
    CTavima tav(kWidth, kHeight, 50);
    p.SetCalibrationSnapshotSink(&tav);
    p.RequestCalibrationSnapshot(kSnapshotReference);
    p.ProcessFrame(FrameOf(frame));
    EXPECT_EQ(p.GetCalibrationSnapshotsRefused(), 3);
}

// The scene's truth is what a corner detector finds, for every camera of the layouts and every
// board pose it finds the board in; as with a board held by hand, a pose seen too obliquely may
// be missed by a camera now and then.
TEST(ChessboardScene, CornersMatchWhatTheDetectorFinds)
{
    for (int cameras = 2; cameras <= 4; ++cameras) {
        for (int view = 0; view < cameras; ++view) {
            rig::ChessboardSceneOptions o;
            o.width = kWidth;
            o.height = kHeight;
            o.cameraCount = cameras;
            o.view = view;
            o.holdFrames = 1;
            const rig::ChessboardScene scene(o);
            int foundPoses = 0;
            for (int pose = 0; pose < rig::ChessboardScene::kPoseCount; ++pose) {
                SCOPED_TRACE(testing::Message() << cameras << " cameras, view " << view << ", pose " << pose);
                std::vector<std::array<double, 2>> truth;
                ASSERT_TRUE(scene.Corners(pose, truth)) << "the whole board is in view";
                std::vector<std::uint8_t> grey;
                scene.RenderGrey(pose, grey);
                ASSERT_EQ(grey.size(), static_cast<std::size_t>(kWidth) * kHeight);
                cv::Mat image(kHeight, kWidth, CV_8UC1, grey.data());
                std::vector<cv::Point2f> found;
                if (!cv::findChessboardCorners(image, cv::Size(7, 4), found, 3))
                    continue;
                ++foundPoses;
                cv::cornerSubPix(image, found, cv::Size(5, 5), cv::Size(-1, -1),
                                 cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01));
                ASSERT_EQ(found.size(), truth.size());
                // No bias; a corner of an oblique board strays in the refinement now and then.
                double dx = 0, dy = 0;
                int close = 0;
                for (std::size_t k = 0; k < found.size(); ++k) {
                    if (std::hypot(found[k].x - truth[k][0], found[k].y - truth[k][1]) >= 0.4)
                        continue;
                    ++close;
                    dx += found[k].x - truth[k][0];
                    dy += found[k].y - truth[k][1];
                }
                EXPECT_GE(close, 26);
                EXPECT_LT(std::hypot(dx, dy) / std::max(close, 1), 0.08);
            }
            EXPECT_GE(foundPoses, rig::ChessboardScene::kPoseCount - 2) << cameras << " cameras, view " << view;
        }
    }
}

TEST(ChessboardScene, RigFileCamerasAndTheirKeys)
{
    std::string error;
    auto d = rig::ParseRigDescription(
        "camera model=\"Firefly MV FMVU-03MTM\" serial=1 scene=chessboard board_view=1 board_cameras=2 board_hold=5\n",
        &error);
    ASSERT_TRUE(d) << error;
    ASSERT_EQ(d->cameras.size(), 1u);
    EXPECT_EQ(d->cameras[0].scene, rig::SceneKind::Chessboard);
    EXPECT_EQ(d->cameras[0].boardView, 1);
    EXPECT_EQ(d->cameras[0].boardCameras, 2);
    EXPECT_EQ(d->cameras[0].boardHold, 5u);
    auto r = rig::Rig::Create(*d);
    const rig::ChessboardScene* scene = r->Cameras()[0]->Chessboard();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->Width(), 752u);
    EXPECT_EQ(scene->PoseIndex(4), 0);
    EXPECT_EQ(scene->PoseIndex(5), 1);

    for (const char* bad : {"board_view=2 board_cameras=2", "board_cameras=5", "board_hold=0"}) {
        const std::string text = std::string("camera model=m serial=1 scene=chessboard ") + bad + "\n";
        EXPECT_FALSE(rig::ParseRigDescription(text, &error)) << bad;
    }
}

namespace {

using calibtest::SignallingHost;

// A camera's image callback as the camera wrapper does it: the frame goes into the view's slot
// under the processor lock, and the view's frame thread (here the same thread) processes it.
class SlotSink : public flycap::FrameSink {
public:
    explicit SlotSink(QVX_SourceProcessor& p) : processor(p) {}
    void OnFrame(const flycap::DeviceFrame& f) override
    {
        {
            QVX_ProcessorLock lock(processor);
            if (slot.bufferSize < f.dataSize)
                slot.Allocate(f.dataSize);
            std::memcpy(slot.buffer, f.data, f.dataSize);
            slot.dataSize = f.dataSize;
            slot.width = static_cast<int>(f.width);
            slot.height = static_cast<int>(f.height);
            slot.stride = static_cast<int>(f.stride);
            slot.pixelFormat = f.pixelFormat;
            slot.bytesPerPixel = static_cast<int>(flycap::BytesPerPixel(f.pixelFormat));
            slot.frameCounter = f.frameCounter;
            slot.filled = true;
        }
        processor.TakeAndProcessCameraFrame(slot, nullptr);
    }
    QVX_SourceProcessor& processor;
    QVX_CameraFrameSlot slot;
};

struct ChessboardRig {
    static constexpr int kCameras = 3;
    explicit ChessboardRig(DWORD workerWaitMs = 200) : tav(kWidth, kHeight, workerWaitMs)
    {
        rig::RigDescription d;
        for (int c = 0; c < kCameras; ++c) {
            rig::RigCameraEntry e;
            e.model = "Firefly MV FMVU-03MTM";
            e.serial = 100 + static_cast<std::uint32_t>(c);
            e.scene = rig::SceneKind::Chessboard;
            e.boardView = c;
            e.boardCameras = kCameras;
            e.boardHold = 1;  // a new board pose on every tick
            d.cameras.push_back(e);
        }
        bench = rig::Rig::Create(d);
        config.configuration = VideoConfiguration::Cameras;
        for (int c = 0; c < kCameras; ++c) {
            config.cameraOn[c] = true;
            processors.push_back(std::make_unique<QVX_SourceProcessor>(c, CVantorEdition()));
            processors[c]->SetCalibrationSnapshotSink(&tav);
            sinks.push_back(std::make_unique<SlotSink>(*processors[c]));
            EXPECT_EQ(bench->Cameras()[c]->Start(sinks[c].get()), flycap::ErrorType::Ok);
        }
        tav.SetVideoConfig(&config);
        tav.SetSourceCount(kCameras);
        tav.SetHost(&host);
        tav.SetSoundsFolder("/nonexistent-sounds");
        tav.SetGrid(3);  // 101.63 mm squares: the board of the rig's scene
        metr.SetVideoConfig(&config);
        metr.SetSourceCount(kCameras);
        tav.SetReconstruction(&metr);
    }
    ~ChessboardRig()
    {
        // The cameras stop before the processors and the engine go.
        for (auto& cam : bench->Cameras())
            cam->Stop();
    }
    const rig::ChessboardScene& Scene(int c) const { return *bench->Cameras()[c]->Chessboard(); }

    // The main frame's calibration step, as fast as the workers answer: each request raises the
    // processors' request bytes and the rig's next tick answers it.
    bool Run(int maxRequests)
    {
        return calibtest::RunRequests(tav, host, maxRequests, [&](const CalibSnapshotRequest& request) {
            if (request.kind == kSnapshotReference)
                referenceTick = bench->Ticks();
            for (int v : request.views)
                processors[v]->RequestCalibrationSnapshot(request.kind);
            bench->Step(1);
            return true;
        });
    }

    VideoConfigState config;
    SignallingHost host;
    CMetr3D metr;
    CTavima tav;
    std::shared_ptr<rig::Rig> bench;
    std::vector<std::unique_ptr<QVX_SourceProcessor>> processors;
    std::vector<std::unique_ptr<SlotSink>> sinks;
    std::uint64_t referenceTick = 0;
};

cv::Matx44d Matrix(const rig::RigidPose& p)
{
    return cv::Matx44d(p.r[0], p.r[1], p.r[2], p.t[0], p.r[3], p.r[4], p.r[5], p.t[1], p.r[6], p.r[7], p.r[8],
                       p.t[2], 0, 0, 0, 1);
}

void CalibrateLiveAndCheck(int type)
{
    ChessboardRig rig;
    rig.tav.SetCalibrationType(type);
    rig.tav.StartCalibration();
    ASSERT_TRUE(rig.Run(400));
    ASSERT_FALSE(rig.tav.IsCalibrationRunning());
    for (int c = 0; c < ChessboardRig::kCameras; ++c) {
        ASSERT_EQ(rig.tav.poseRows[c].rows, rig.tav.PoseRowCount(c)) << c;
        EXPECT_LT(rig.tav.overallError[c], 0.5) << c;
        EXPECT_GT(rig.processors[c]->GetCalibrationSnapshotsDelivered(), 10) << c;
        EXPECT_EQ(rig.processors[c]->GetCalibrationSnapshotsRefused(), 0) << c;
    }
    EXPECT_TRUE(rig.tav.pairs[0].present && rig.tav.pairs[1].present && rig.tav.pairs[7].present);

    // Each camera in the calibration's frame (the reference board) against the truth: the
    // camera's world pose after the board's pose at the reference frame.
    const cv::Matx44d referenceBoard = Matrix(rig::ChessboardScene::BoardPose(
        rig.Scene(0).PoseIndex(rig.referenceTick), rig.Scene(0).Options()));
    calibtest::ExpectRelativePoses(rig.metr, ChessboardRig::kCameras, [&](int c) {
        return Matrix(rig.Scene(c).Camera().worldToCamera) * referenceBoard;
    });

    // Markers about 1 m from the cameras, seen by the three cameras as the rig projects them.
    const cv::Matx44d cam0 = Matrix(rig.Scene(0).Camera().worldToCamera);
    for (const cv::Vec3d& m : calibtest::kMarkers)
        EXPECT_GT((cam0 * cv::Vec4d(m[0], m[1], m[2], 1))[2], 900.0) << "about 1 m from the camera";
    calibtest::ReconstructAndCheckMarkers(
        rig.metr, ChessboardRig::kCameras, cam0, [&](int c, const cv::Vec3d& point) -> std::optional<cv::Point2d> {
            double u = 0, v = 0;
            if (!rig.Scene(c).Camera().Project({point[0], point[1], point[2]}, &u, &v))
                return std::nullopt;
            return cv::Point2d(u, v);
        });
}

} // namespace

TEST(LiveCalibration, ThreeRigCamerasThroughTheProcessorsRecoverPosesAndMarkers)
{
    CalibrateLiveAndCheck(0);
}

TEST(LiveCalibration, ThreeRigCamerasChainCalibrationRecoversPosesAndMarkers)
{
    CalibrateLiveAndCheck(1);
}

// The engine goes while its workers may be inside a work on snapshots the rig just delivered.
TEST(LiveCalibration, EngineDestroyedMidCalibrationNeitherHangsNorCrashes)
{
    for (int round = 0; round < 4; ++round) {
        auto rig = std::make_unique<ChessboardRig>(20);
        rig->tav.SetCalibrationType(round % 2);
        rig->tav.StartCalibration();
        // A few requests answered; then everything goes at once, requests still pending.
        for (int n = 0; n < 3 + round; ++n) {
            CalibSnapshotRequest request;
            if (rig->tav.TakeSnapshotRequest(request))
                for (int v : request.views)
                    rig->processors[v]->RequestCalibrationSnapshot(request.kind);
            rig->bench->Step(1);
        }
        // The main frame's order: the processors forget the engine, then it is destroyed.
        for (auto& p : rig->processors)
            p->SetCalibrationSnapshotSink(nullptr);
        rig.reset();
    }
}
