// The three-wavelength edition on a rig paced by its trigger box, end to end: the driver
// configures the box (system type 7) and switches the LEDs on, the camera list finds the rig's
// cameras, the wrappers capture in external-trigger mode, the image callbacks fill the frame
// slots at the box's pace with time stamps and counters, the photometry camera's frames go by
// the LED phase (GPIO bit 28) to the 465 nm view or the split-channel 410 nm view, the second
// photometry camera gives the 560 nm view, and every frame reaches its processor's
// camera-frame thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/rig/rig.h"
#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/processing/camerahost.h"
#include "vantor3/processing/framethreads.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

constexpr int kBehaviour = 0, k465 = 1, k560 = 2, k410 = 3;

// What each processor's camera-frame thread ran: the frame counter and time stamp per view.
class SeenFrames : public QVX_TrackerHooks {
public:
    void ProcessPhotometryFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override { Seen(p, f); }
    void ProcessLedFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override { Seen(p, f); }
    struct Frame {
        std::uint32_t counter;
        LONGLONG stamp;
        int width, height, bytesPerPixel;
    };
    bool WaitFor(int view, std::size_t n)
    {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_[view].size() >= n; });
    }
    std::vector<Frame> Of(int view)
    {
        std::lock_guard<std::mutex> lock(m_);
        return frames_[view];
    }

private:
    void Seen(QVX_SourceProcessor& p, const QVX_FrameData& f)
    {
        std::lock_guard<std::mutex> lock(m_);
        frames_[p.GetViewIndex()].push_back({f.frameCounter, f.timeStamp, f.width, f.height, f.bytesPerPixel});
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::map<int, std::vector<Frame>> frames_;
};

class PacedRigTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override
    {
        for (auto& t : threads_)
            t->Stop();
        for (auto& c : cameras_)
            c->Release();
        QVX_SetCameraHost(nullptr);
        box_.reset();
        ReleaseFrontPanelDeviceList();
        rig::UninstallRig();
        Clean();
        unsetenv("NORV_RIG");
    }
    static void Clean()
    {
        DestroyAllSources();
        for (auto& slot : g_CameraFrameSlots)
            slot.Free();
        for (int v = 0; v < kMaxVideoSources; ++v)
            ResetEvent(QVX_GetFrameReadyEvent(v));
        TheVideoConfig() = VideoConfigState{};
        SetSourceEdition(CVantorEdition::BuiltIn());
        TheCameraList = QVX_CameraList();
        QVX_Camera::ForgetBusCameraCount();
    }

    // Writes the rig file to the temp folder and installs it as the program does.
    void InstallRigFile(const std::string& text)
    {
        const auto file = folders_.path() / "paced.rig";
        std::ofstream(file) << text;
        setenv("NORV_RIG", file.string().c_str(), 1);
        rig_ = rig::InstallRigFromSettings();
        ASSERT_TRUE(rig_);
        rig_->StopClock();  // stepped, so every frame can be followed
        ASSERT_TRUE(rig_->TriggerBox());
    }

    // The trigger box found and configured for system type 7, every LED switched on.
    void ConfigureBox()
    {
        BuildFrontPanelDeviceList();
        ASSERT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
        TrigBoxTiming timing;
        timing.workerIdleTimeoutMs = 600000;
        timing.sleep = [](DWORD) {};
        box_ = std::make_unique<QVX_TrigBox>(timing);
        ASSERT_TRUE(box_->IdentifyBox());
        box_->m_systemType = 7;
        box_->CreateLedTable(3);
        box_->ReadBoxInfo();
        std::uint8_t flags[8] = {};
        for (int v = 0; v < 8; ++v)
            flags[v] = TheVideoConfig().cameraOn[v] ? 1 : 0;
        ASSERT_TRUE(box_->RequestApplyConfiguration(TheCameraList.GetCount(), flags));
        ASSERT_TRUE(box_->WaitUntilIdle(20000));
        for (int e = 0; e < 3; ++e)
            ASSERT_TRUE(box_->RequestLed(e, true));
        ASSERT_TRUE(box_->WaitUntilIdle(20000));
    }

    // A camera source of view v with its processor, wrapper and camera-frame thread.
    void StartView(int view, int width, int height, bool virtualCamera = false)
    {
        QVX_Source* s = CreateSource(view);
        QVX_SourceProcessor* p = s->CreateProcessor(window_, nullptr, width, height, view);
        s->SetSourceType(kSourceTypeCamera);
        p->SetTrackerHooks(&seen_);
        if (view == kBehaviour)
            p->SetTrackingMode(2);
        cameras_.push_back(std::make_unique<QVX_Camera>());
        QVX_Camera& c = *cameras_.back();
        c.SetCameraIndex(view);
        c.SetSystemType(SourceEdition().GetSystemType());
        if (virtualCamera) {
            ASSERT_TRUE(c.ConnectVirtual()) << view;
        } else {
            ASSERT_TRUE(c.Connect()) << view;
            c.ConfigureTrigger();
            c.ApplyStartSettings();
            c.ConfigureVideoMode();
        }
        host_.SetCamera(view, &c);
        threads_.push_back(std::make_unique<QVX_CameraFrameThread>(view));
        ASSERT_TRUE(threads_.back()->Start()) << view;
    }
    void StartCapture()
    {
        for (auto& c : cameras_)
            c->StartCapture();
    }

    norv::test::ScopedUserFolders folders_;
    HWND window_ = win::RegisterWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    std::shared_ptr<rig::Rig> rig_;
    std::unique_ptr<QVX_TrigBox> box_;
    QVX_SourceCameraHost host_;
    SeenFrames seen_;
    std::vector<std::unique_ptr<QVX_Camera>> cameras_;
    std::vector<std::unique_ptr<QVX_CameraFrameThread>> threads_;
};

const char* const kFullRig =
    "clock period_us=33333\n"
    "trigger_box serial=1733000ABC type=7\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=900 scene=arena seed=1 usb_bus=3\n"
    "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=500 scene=fiber seed=2 usb_bus=4 excitation=465,410\n"
    "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=700 scene=fiber seed=3 usb_bus=4 excitation=560\n";

std::int64_t Delta(const SeenFrames::Frame& a, const SeenFrames::Frame& b) { return b.stamp - a.stamp; }

}  // namespace

TEST_F(PacedRigTest, ThreeWavelengthRigDeliversEveryViewAtTheBoxPaceToItsProcessor)
{
    InstallRigFile(kFullRig);
    TheCameraList.SetEdition(CVantorEdition::BuiltIn());
    TheCameraList.EnumerateCameras();
    ASSERT_EQ(TheCameraList.GetCount(), 3);
    EXPECT_TRUE(TheCameraList.IsFireflyMV03MTC(kBehaviour));
    EXPECT_TRUE(TheCameraList.IsGrasshopper3(k465));
    EXPECT_TRUE(TheCameraList.IsGrasshopper3(k560));
    EXPECT_TRUE(TheCameraList.IsVirtualGrasshopper3(k410));
    EXPECT_EQ(TheCameraList.entry[k465].serialNumber, 500u);

    VideoConfigState& config = TheVideoConfig();
    config.configuration = VideoConfiguration::Cameras;
    for (int v : {kBehaviour, k465, k560, k410})
        config.cameraOn[v] = true;
    ASSERT_NO_FATAL_FAILURE(ConfigureBox());
    QVX_SetCameraHost(&host_);
    ASSERT_NO_FATAL_FAILURE(StartView(kBehaviour, 640, 480));
    ASSERT_NO_FATAL_FAILURE(StartView(k465, 800, 600));
    ASSERT_NO_FATAL_FAILURE(StartView(k560, 800, 600));
    ASSERT_NO_FATAL_FAILURE(StartView(k410, 800, 600, true));
    StartCapture();

    // Twelve box events, 33333 us apart: the behaviour camera and the 465/410 camera at each,
    // the 560 nm camera at every second one (with the 465 nm phase).
    constexpr int kEvents = 12;
    for (int e = 0; e < kEvents; ++e) {
        rig_->Step(1);
        ASSERT_TRUE(seen_.WaitFor(kBehaviour, std::size_t(e + 1))) << e;
        ASSERT_TRUE(seen_.WaitFor(e % 2 == 0 ? k465 : k410, std::size_t(e / 2 + 1))) << e;
        ASSERT_TRUE(seen_.WaitFor(k560, std::size_t(e / 2 + 1))) << e;
    }
    const auto beh = seen_.Of(kBehaviour), blue = seen_.Of(k465), uv = seen_.Of(k410), lime = seen_.Of(k560);
    ASSERT_EQ(beh.size(), std::size_t(kEvents));
    ASSERT_EQ(blue.size(), std::size_t(kEvents / 2));
    ASSERT_EQ(uv.size(), std::size_t(kEvents / 2));
    ASSERT_EQ(lime.size(), std::size_t(kEvents / 2));
    for (std::size_t i = 1; i < beh.size(); ++i) {
        EXPECT_EQ(Delta(beh[i - 1], beh[i]), 33333) << i;
        EXPECT_EQ(beh[i].counter, beh[i - 1].counter + 1) << i;
    }
    auto fiber = rig_->CameraBySerial(500), red = rig_->CameraBySerial(700);
    for (std::size_t i = 0; i < blue.size(); ++i) {
        // One photometry camera, alternate frames: odd counters lit by 465 nm with bit 28 set
        // (view 1), even counters by 410 nm (the split-channel view), 33333 us later.
        EXPECT_EQ(blue[i].counter, 2 * i + 1);
        EXPECT_EQ(uv[i].counter, 2 * i + 2);
        EXPECT_EQ(fiber->FrameRecordFor(blue[i].counter)->wavelength, 465);
        EXPECT_TRUE(fiber->FrameRecordFor(blue[i].counter)->gpio28);
        EXPECT_EQ(fiber->FrameRecordFor(uv[i].counter)->wavelength, 410);
        EXPECT_FALSE(fiber->FrameRecordFor(uv[i].counter)->gpio28);
        EXPECT_EQ(Delta(blue[i], uv[i]), 33333);
        EXPECT_EQ(red->FrameRecordFor(lime[i].counter)->wavelength, 560);
        EXPECT_EQ(lime[i].stamp, blue[i].stamp);
        if (i > 0) {
            EXPECT_EQ(Delta(blue[i - 1], blue[i]), 66666);
            EXPECT_EQ(Delta(lime[i - 1], lime[i]), 66666);
        }
        EXPECT_EQ(blue[i].width, 800);
        EXPECT_EQ(blue[i].bytesPerPixel, 2);
    }
    // The slots hold the last frames with their stamps, counters and GPIO states.
    {
        QVX_ProcessorLock lock(*GetSource(k465)->GetProcessor());
        EXPECT_EQ(g_CameraFrameSlots[k465].frameCounter, blue.back().counter);
        EXPECT_EQ(g_CameraFrameSlots[k465].gpioPinState, 1u << 28);
        EXPECT_EQ(g_CameraFrameSlots[k465].dataSize, 960000u);
    }
    {
        QVX_ProcessorLock lock(*GetSource(k410)->GetProcessor());
        EXPECT_EQ(g_CameraFrameSlots[k410].frameCounter, uv.back().counter);
        EXPECT_EQ(g_CameraFrameSlots[k410].gpioPinState, 0u);
    }

    // A frame-rate request reprograms the channels (60 fps: a period of 16667 us) and restarts
    // them; the cameras follow. The restart's first edge comes too soon after the last frame
    // for the behaviour camera, which misses it, as a camera does.
    ASSERT_TRUE(box_->RequestFrameRate(60));
    ASSERT_TRUE(box_->WaitUntilIdle(20000));
    auto firefly = rig_->CameraBySerial(900);
    for (int e = 0; e < 10 && firefly->FramesTaken() < kEvents + 3; ++e) {
        rig_->Step(1);
        ASSERT_TRUE(seen_.WaitFor(kBehaviour, firefly->FramesTaken())) << e;
    }
    const auto faster = seen_.Of(kBehaviour);
    ASSERT_EQ(faster.size(), std::size_t(kEvents + 3));
    EXPECT_EQ(Delta(faster[kEvents + 1], faster[kEvents + 2]), 16667);
    EXPECT_EQ(rig_->Ticks(), std::uint64_t(kEvents + 4)) << "one edge missed";
}

TEST_F(PacedRigTest, OneBehaviourAndOneFiberCameraAlternateTheFiberFramesWithTheLedPhase)
{
    InstallRigFile("trigger_box serial=1733000ABC type=7\n"
                   "camera model=\"Firefly MV FMVU-03MTC\" serial=900 scene=arena seed=1\n"
                   "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=500 scene=fiber seed=2\n");
    TheCameraList.SetEdition(CVantorEdition::BuiltIn());
    TheCameraList.EnumerateCameras();
    ASSERT_EQ(TheCameraList.GetCount(), 2);
    EXPECT_FALSE(TheCameraList.IsVirtualGrasshopper3(2)) << "one Grasshopper3: no split-channel camera";
    VideoConfigState& config = TheVideoConfig();
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn[kBehaviour] = config.cameraOn[k465] = true;
    ASSERT_NO_FATAL_FAILURE(ConfigureBox());
    QVX_SetCameraHost(&host_);
    ASSERT_NO_FATAL_FAILURE(StartView(kBehaviour, 640, 480));
    ASSERT_NO_FATAL_FAILURE(StartView(k465, 800, 600));
    StartCapture();

    constexpr int kEvents = 8;
    for (int e = 0; e < kEvents; ++e) {
        rig_->Step(1);
        ASSERT_TRUE(seen_.WaitFor(kBehaviour, std::size_t(e + 1))) << e;
        if (e % 2 == 0) {
            ASSERT_TRUE(seen_.WaitFor(k465, std::size_t(e / 2 + 1))) << e;
        }
    }
    // The camera took a frame at every event; with no filter it sees the first lit LED: 465 nm
    // (lit together with 560 nm) and 410 nm in turn, with bit 28 on the 465 nm phase. Only
    // those reach view 1; the 410 nm frames have no split-channel view to go to.
    auto fiber = rig_->CameraBySerial(500);
    EXPECT_EQ(fiber->FramesTaken(), std::uint32_t(kEvents));
    for (std::uint32_t n = 1; n <= kEvents; ++n) {
        EXPECT_EQ(fiber->FrameRecordFor(n)->wavelength, n % 2 ? 465 : 410) << n;
        EXPECT_EQ(fiber->FrameRecordFor(n)->gpio28, n % 2 == 1) << n;
    }
    const auto blue = seen_.Of(k465);
    ASSERT_EQ(blue.size(), std::size_t(kEvents / 2));
    for (std::size_t i = 0; i < blue.size(); ++i) {
        EXPECT_EQ(blue[i].counter, 2 * i + 1);
        if (i > 0) {
            EXPECT_EQ(Delta(blue[i - 1], blue[i]), 66666);
        }
    }
    EXPECT_TRUE(seen_.Of(k410).empty());
}
