// The camera wrapper: connect rules, video modes, trigger, start settings, shutter limits,
// and the image callbacks that fill the frame slots and set the frame-ready events.
#include "camera_fixture.h"

#include <cmath>
#include <functional>
#include <thread>

namespace {

using camtest::CameraFixture;

constexpr const char* kMTC = "Firefly MV FMVU-03MTC";
constexpr const char* kMTM = "Firefly MV FMVU-03MTM";
constexpr const char* kG3 = "Grasshopper3 GS3-U3-23S6M";

class CameraTest : public CameraFixture {
protected:
    // The default rig in an edition, enumerated.
    void DefaultRig(const char* edition)
    {
        InstallRig(std::string(rig::kDefaultRigText));
        UseEdition(edition);
        TheCameraList.EnumerateCameras();
    }
    // Sets a camera up as its source does and starts it.
    QVX_Camera* StartView(int view, int systemType, int viewType)
    {
        host_.viewType[view] = viewType;
        QVX_Camera* c = MakeCamera(view, systemType);
        EXPECT_TRUE(c->Connect());
        c->ConfigureTrigger();
        c->ApplyStartSettings();
        c->ConfigureVideoMode();
        c->StartCapture();
        return c;
    }
    flycap::Format7ImageSettings Format7Of(QVX_Camera* c)
    {
        flycap::Format7ImageSettings s;
        unsigned int packet = 0;
        float pct = 0;
        EXPECT_TRUE(c->GetSdkCamera()->GetFormat7Configuration(&s, &packet, &pct).Ok());
        return s;
    }
};

TEST_F(CameraTest, ConnectAcceptsModelsBySystemTypeAndSizesTheSlot)
{
    struct Case {
        const char* model;
        int systemType;
        bool accepted;
        std::size_t slotBytes;
        bool userBuffers;
        const char* edition = "BCL";
    } cases[] = {
        {kG3, 6, false, 0, false},       {kG3, 7, true, 960000, false}, {kG3, 8, true, 960000, false},
        {kMTC, 6, true, 360960, true},   {kMTM, 7, true, 360960, true}, {kMTC, 0, false, 0, false},
        {"Chameleon CM3-U3-13S2M", 7, false, 0, false},
        // The acquisition-system edition takes its Firefly MV cameras, and only those.
        {kMTC, 0, true, 360960, true, "BCE"}, {kMTM, 0, true, 360960, true, "BCE"}, {kG3, 0, false, 0, false, "BCE"},
        // So do the 3D editions and the recording-system editions, but not an edition that
        // takes no camera at all.
        {kMTC, 0, true, 360960, true, "BCG"}, {kG3, 0, false, 0, false, "BCG"}, {kMTC, 0, true, 360960, true, "BCFG"},
        {kMTM, 0, true, 360960, true, "BCF"}, {kG3, 0, false, 0, false, "BCJ"}, {kMTC, 0, false, 0, false, "BC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " in system type " + std::to_string(c.systemType) + ", edition " + c.edition);
        TearDown();
        SetUp();
        InstallRig({{c.model, 77}});
        UseEdition(c.edition);
        TheCameraList.EnumerateCameras();
        TheCameraList.entry[0].busIndex = 0;  // an unknown model is not listed; point at it anyway
        QVX_Camera* cam = MakeCamera(0, c.systemType);
        EXPECT_EQ(cam->Connect(), c.accepted);
        EXPECT_EQ(cam->GetSerialNumber(), 77u);
        EXPECT_EQ(cam->GetModelName(), c.model);
        EXPECT_EQ(g_CameraFrameSlots[0].bufferSize, c.slotBytes);
        EXPECT_EQ(cam->UsesUserBuffers(), c.userBuffers);
        if (c.slotBytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g_CameraFrameSlots[0].buffer) % 16, 0u);
        }
    }
}

// A camera left waiting for external triggers (by a photometry run before) runs on its own
// clock again in an edition without a trigger box.
TEST_F(CameraTest, FreeRunTurnsAnExternalTriggerOff)
{
    DefaultRig("BCE");
    QVX_Camera* c = MakeCamera(0, 0);
    ASSERT_TRUE(c->Connect());
    c->ConfigureTrigger();
    flycap::TriggerMode t;
    c->GetSdkCamera()->GetTriggerMode(&t);
    ASSERT_TRUE(t.onOff);
    c->ConfigureFreeRun();
    c->GetSdkCamera()->GetTriggerMode(&t);
    EXPECT_FALSE(t.onOff);
    c->ConfigureFreeRun();  // already free: left as it is
    c->GetSdkCamera()->GetTriggerMode(&t);
    EXPECT_FALSE(t.onOff);
}

TEST_F(CameraTest, ConnectWithAnEmptyBusFails)
{
    UseEdition("BCL");
    QVX_Camera* cam = MakeCamera(0, 7);
    EXPECT_FALSE(cam->Connect());
    EXPECT_EQ(g_CameraFrameSlots[0].buffer, nullptr);
    // Nothing of the SDK is there: getters give 0 and setters do nothing.
    EXPECT_EQ(cam->GetBrightness(), 0);
    EXPECT_EQ(cam->GetGain(), 0.0f);
    cam->SetShutter(5.0f);
    EXPECT_EQ(cam->GetShutter(), 0.0f);
}

TEST_F(CameraTest, VirtualCameraOnlyForTheSplitViewWithTheRightGrasshopperCount)
{
    InstallRig({{kMTC, 1}, {kG3, 2}});
    UseEdition("BCM");
    TheCameraList.EnumerateCameras();
    ASSERT_EQ(TheCameraList.grasshopper3Count, 1);
    EXPECT_FALSE(MakeCamera(3, 8)->ConnectVirtual());  // the split view is 2 in type 8
    EXPECT_FALSE(MakeCamera(2, 7)->ConnectVirtual());  // type 7 needs two Grasshopper3
    QVX_Camera* v = MakeCamera(2, 8);
    ASSERT_TRUE(v->ConnectVirtual());
    EXPECT_TRUE(v->IsVirtualGrasshopper3());
    EXPECT_EQ(v->GetSerialNumber(), 111u);
    EXPECT_EQ(g_CameraFrameSlots[2].bufferSize, 960000u);
    EXPECT_EQ(v->GetFrameWidth(), 800);
    EXPECT_EQ(v->GetFrameHeight(), 600);
    EXPECT_FALSE(v->HasSdkCamera());
    EXPECT_EQ(v->GetGainMax(), 0.0f);
    v->StartCapture();  // nothing to start
    v->Release();
}

TEST_F(CameraTest, MaxShutterByEditionModelAndFrameRate)
{
    struct Case {
        int systemType;
        const char* model;
        int fps;
        float expect;
    } cases[] = {
        {7, kG3, 30, 31.999f}, {8, kG3, 30, 32.996f}, {6, kG3, 30, 0.0f},  {7, kMTC, 30, 16.0f},
        {7, kMTC, 60, 0.0f},   {8, kMTM, 30, 16.0f},  {6, kMTC, 60, 0.1f}, {6, kMTC, 50, 3.0f},
        {6, kMTC, 40, 8.0f},   {6, kMTM, 30, 16.0f},  {6, kMTC, 20, 33.0f}, {6, kMTC, 15, 49.0f},
        {6, kMTC, 10, 65.0f},  {6, kMTC, 25, 0.0f},   {0, kMTC, 30, 0.0f}, {7, "Other", 30, 0.0f},
    };
    QVX_Camera cam;
    for (const Case& c : cases) {
        cam.SetSystemType(c.systemType);
        cam.SetModelName(c.model);
        cam.SetFrameRate(c.fps);
        EXPECT_FLOAT_EQ(cam.GetMaxShutter(), c.expect) << c.systemType << " " << c.model << " " << c.fps;
    }
}

TEST_F(CameraTest, ApplyMaxShutterSetsGrasshopperWhateverTheFlag)
{
    DefaultRig("BCL");
    QVX_Camera* g = MakeCamera(1, 8);
    ASSERT_TRUE(g->Connect());
    g->SetShutter(5.0f);
    ASSERT_NEAR(g->GetShutter(), 5.0f, 1e-4);
    g->ApplyMaxShutter(false);
    EXPECT_NEAR(g->GetShutter(), 31.999f, 1e-4);

    QVX_Camera* f = MakeCamera(0, 7);
    ASSERT_TRUE(f->Connect());
    f->SetFrameRate(30);
    f->SetShutter(5.0f);
    f->ApplyMaxShutter(false);
    EXPECT_NEAR(f->GetShutter(), 5.0f, 1e-4);
    f->ApplyMaxShutter(true);
    EXPECT_NEAR(f->GetShutter(), 16.0f, 1e-4);
}

TEST_F(CameraTest, PhotometryEditionSetUpOfBothCameras)
{
    DefaultRig("BCM");
    host_.viewType[0] = 1;
    host_.viewType[1] = 2;
    QVX_Camera* f = MakeCamera(0, 8);
    QVX_Camera* g = MakeCamera(1, 8);
    ASSERT_TRUE(f->Connect());
    ASSERT_TRUE(g->Connect());
    flycap::Camera* sdk = g->GetSdkCamera();
    sdk->WriteRegister(0x1110, 5);
    for (QVX_Camera* c : {f, g}) {
        c->SetFrameRate(90);
        c->ConfigureTrigger();
        c->ApplyStartSettings();
        c->ConfigureVideoMode();
    }
    // Trigger: external, mode 14 on the Grasshopper3, 0 on the Firefly; GPIO registers cleared.
    flycap::TriggerMode t;
    sdk->GetTriggerMode(&t);
    EXPECT_TRUE(t.onOff);
    EXPECT_EQ(t.mode, 14u);
    EXPECT_EQ(t.polarity, 1u);
    f->GetSdkCamera()->GetTriggerMode(&t);
    EXPECT_EQ(t.mode, 0u);
    unsigned int reg = 1;
    sdk->ReadRegister(0x1110, &reg);
    EXPECT_EQ(reg, 0u);

    // Frame rate capped at the list's 60; sizes and properties by view type.
    EXPECT_EQ(g->GetFrameRate(), 60);
    EXPECT_EQ(g->GetMaxFrameRate(), 60);
    EXPECT_EQ(g->GetFrameWidth(), 800);
    EXPECT_EQ(g->GetBrightness(), 1);
    EXPECT_EQ(g->GetGain(), g->GetGainMax());
    EXPECT_GT(g->GetGainMax(), 0.0f);
    EXPECT_NEAR(g->GetShutter(), 31.999f, 1e-4);
    EXPECT_EQ(f->GetFrameWidth(), 640);
    EXPECT_EQ(f->GetFrameHeight(), 480);
    EXPECT_EQ(f->GetBrightness(), f->GetBrightnessMin() + (f->GetBrightnessMax() - f->GetBrightnessMin()) / 2);
    EXPECT_EQ(f->GetWhiteBalanceRed(), 470);
    EXPECT_EQ(f->GetWhiteBalanceBlue(), 650);
    EXPECT_EQ(f->GetGain(), f->GetGainMin());  // 0 asked, the camera's lowest given
    flycap::EmbeddedImageInfo em;
    sdk->GetEmbeddedImageInfo(&em);
    EXPECT_TRUE(em.timestamp.onOff && em.frameCounter.onOff && em.GPIOPinState.onOff);
    EXPECT_FALSE(em.gain.onOff || em.shutter.onOff || em.ROIPosition.onOff);

    // Format7: the fiber window in 16-bit mono, the behaviour camera's 640 x 480 raw.
    flycap::Format7ImageSettings s = Format7Of(g);
    EXPECT_EQ(s.mode, flycap::MODE_7);
    EXPECT_EQ(s.offsetX, 600u);
    EXPECT_EQ(s.offsetY, 200u);
    EXPECT_EQ(s.width, 800u);
    EXPECT_EQ(s.height, 600u);
    EXPECT_EQ(s.pixelFormat, flycap::PIXEL_FORMAT_MONO16);
    s = Format7Of(f);
    EXPECT_EQ(s.width, 640u);
    EXPECT_EQ(s.pixelFormat, flycap::PIXEL_FORMAT_RAW8);

    // Positioning mode: the binned sensor (960 x 600) less 80 pixels each side, 8-bit.
    g->SetPositioningMode(true);
    g->ConfigureVideoMode();
    s = Format7Of(g);
    EXPECT_EQ(s.mode, flycap::MODE_1);
    EXPECT_EQ(s.offsetX, 80u);
    EXPECT_EQ(s.offsetY, 0u);
    EXPECT_EQ(s.width, 800u);
    EXPECT_EQ(s.height, 600u);
    EXPECT_EQ(s.pixelFormat, flycap::PIXEL_FORMAT_MONO8);

    // Stored settings from the source.
    QVX_CameraSettings stored;
    stored.frameRate = 20;
    stored.gain = 30;
    stored.autoBrightness = true;
    stored.brightness = 100;
    stored.whiteBalanceRed = 500;
    stored.whiteBalanceBlue = 600;
    stored.shutter = 12.5f;
    f->ApplyCameraSettings(stored);
    EXPECT_EQ(f->GetFrameRate(), 20);
    EXPECT_EQ(f->GetGain(), 30.0f);
    EXPECT_TRUE(f->GetBrightnessAuto());
    EXPECT_EQ(f->GetBrightness(), 100);
    EXPECT_NEAR(f->GetShutter(), 12.5f, 1e-4);
    EXPECT_EQ(f->GetWhiteBalanceRed(), 500);
    EXPECT_EQ(f->GetWhiteBalanceBlue(), 600);

    // Strobe on pin 1: on, polarity 1, 10 ms, delay kept.
    flycap::StrobeControl st;
    st.source = 1;
    st.delay = 2.0f;
    f->GetSdkCamera()->SetStrobe(&st);
    f->EnableStrobe(1);
    flycap::StrobeControl back;
    back.source = 1;
    f->GetSdkCamera()->GetStrobe(&back);
    EXPECT_TRUE(back.onOff);
    EXPECT_EQ(back.polarity, 1u);
    EXPECT_FLOAT_EQ(back.duration, 10.0f);
    EXPECT_FLOAT_EQ(back.delay, 2.0f);
    f->DisableStrobe(1);
    f->GetSdkCamera()->GetStrobe(&back);
    EXPECT_FALSE(back.onOff);
}

TEST_F(CameraTest, OtherEditionsUseTheWholeSensor)
{
    InstallRig({{kMTM, 1}, {kG3, 2}});
    UseEdition("BK");
    TheCameraList.EnumerateCameras();
    QVX_Camera* f = MakeCamera(0, 6);
    ASSERT_TRUE(f->Connect());
    f->ApplyStartSettings();
    f->ConfigureVideoMode();
    EXPECT_EQ(f->GetFrameWidth(), 752);
    flycap::Format7ImageSettings s = Format7Of(f);
    EXPECT_EQ(s.width, 752u);
    EXPECT_EQ(s.height, 480u);
    EXPECT_EQ(s.pixelFormat, flycap::PIXEL_FORMAT_MONO8);
}

// Mean level inside each fiber of a 16-bit fiber-window image.
std::vector<double> FiberMeans(const QVX_CameraFrameSlot& slot, const rig::FiberScene& scene, unsigned int x0,
                               unsigned int y0)
{
    std::vector<double> means;
    for (const rig::FiberDisc& d : scene.Fibers()) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < slot.height; ++y)
            for (int x = 0; x < slot.width; ++x)
                if (std::hypot(x + x0 + 0.5 - d.x, y + y0 + 0.5 - d.y) < d.radius - 1.0) {
                    std::size_t i = (static_cast<std::size_t>(y) * slot.width + x) * 2;
                    sum += slot.buffer[i] | slot.buffer[i + 1] << 8;
                    ++n;
                }
        means.push_back(n ? sum / n : -1.0);
    }
    return means;
}

TEST_F(CameraTest, CaptureFillsTheSlotsAtTheSteppedRateAndSplitsTheFiberChannels)
{
    DefaultRig("BCM");
    ASSERT_TRUE(TheCameraList.IsVirtualGrasshopper3(2));
    host_.splitView = 2;
    host_.viewType[2] = 2;
    QVX_Camera* v = MakeCamera(2, 8);
    ASSERT_TRUE(v->ConnectVirtual());
    StartView(0, 8, 1);
    StartView(1, 8, 2);
    const rig::FiberScene& scene = *rig_->Cameras()[1]->Fiber();

    flycap::TimeStamp last{};
    for (std::uint32_t tick = 0; tick < 6; ++tick) {
        rig_->Step(1);
        ASSERT_TRUE(WaitFrame(0)) << tick;
        const int fiberView = tick % 2 == 0 ? 1 : 2;  // 465 nm lit: GPIO bit 28 set -> view 1
        ASSERT_TRUE(WaitFrame(fiberView)) << tick;
        std::lock_guard<std::mutex> l0(host_.locks[0]);
        std::lock_guard<std::mutex> l1(host_.locks[1]);
        const QVX_CameraFrameSlot& b = g_CameraFrameSlots[0];
        EXPECT_EQ(b.frameCounter, tick + 1);
        EXPECT_EQ(b.dataSize, 640u * 480u);
        if (tick > 0) {
            EXPECT_EQ((b.timeStamp.seconds - last.seconds) * 1000000 + b.timeStamp.microSeconds - last.microSeconds,
                      33333);
        }
        last = b.timeStamp;

        const QVX_CameraFrameSlot& f = g_CameraFrameSlots[fiberView];
        EXPECT_EQ(f.frameCounter, tick + 1);
        EXPECT_EQ((f.gpioPinState >> 28) & 1u, fiberView == 1 ? 1u : 0u);
        EXPECT_EQ(f.dataSize, 960000u);
        EXPECT_EQ(f.width, 800);
        EXPECT_EQ(f.bytesPerPixel, 2);
        EXPECT_TRUE(f.filled);
        EXPECT_EQ(f.timeStamp.seconds, b.timeStamp.seconds);
        EXPECT_EQ(f.timeStamp.microSeconds, b.timeStamp.microSeconds);
        std::vector<double> truth = scene.Truth(tick, fiberView == 1 ? 465 : 410);
        std::vector<double> means = FiberMeans(f, scene, 600, 200);
        for (std::size_t i = 0; i < truth.size(); ++i)
            EXPECT_NEAR(means[i], truth[i], 0.5) << "tick " << tick << " fiber " << i;
        // The camera delivers in order: the other fiber view got nothing this tick.
        EXPECT_FALSE(EventSet(fiberView == 1 ? 2 : 1));
    }
}

TEST_F(CameraTest, ImagesAreDroppedWhileAnyViewIsSuspendedOrTheViewIsBusyOrInFiles)
{
    DefaultRig("BCM");
    StartView(0, 8, 1);
    struct Block {
        const char* what;
        std::function<void(camtest::FakeHost&, bool)> set;
    } blocks[] = {
        {"another view suspended", [](camtest::FakeHost& h, bool on) { h.suspended[5] = on; }},
        {"view busy", [](camtest::FakeHost& h, bool on) { h.busy[0] = on; }},
        {"Files configuration", [](camtest::FakeHost& h, bool on) { h.camerasConfiguration = !on; }},
    };
    int expected = 0;
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.what);
        b.set(host_, true);
        rig_->Step(1);
        ASSERT_TRUE(host_.WaitRefusals(expected + 1));
        b.set(host_, false);
        rig_->Step(1);
        ASSERT_TRUE(WaitFrame(0));
        // Only the second image reached the slot: the processor lock was taken once.
        EXPECT_EQ(host_.lockCount[0].load(), ++expected);
        std::lock_guard<std::mutex> l(host_.locks[0]);
        EXPECT_EQ(g_CameraFrameSlots[0].frameCounter, rig_->Cameras()[0]->FramesTaken());
    }
}

TEST_F(CameraTest, AnImageWaitsForTheViewToTakeTheOneBeforeInsteadOfReplacingIt)
{
    // Three images come at once (the driver hands over what it queued while the view's thread
    // was kept off the processor): each reaches the view, in order, none written over another.
    DefaultRig("BCM");
    StartView(0, 8, 1);
    rig_->Step(3);
    std::vector<std::uint8_t> image;
    for (std::uint32_t expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(WaitFrame(0)) << expected;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a slow view
        QVX_CameraFrameInfo info;
        std::lock_guard<std::mutex> l(host_.locks[0]);
        ASSERT_TRUE(g_CameraFrameSlots[0].TakeInto(image, &info));
        EXPECT_EQ(info.frameCounter, expected);
    }
}

TEST_F(CameraTest, SplitFramesWithoutASplitCameraAreDroppedNotWrittenToANullSlot)
{
    // Three wavelengths with one Grasshopper3: there is no virtual camera, so the split view
    // (3) has no slot buffer; its frames must be dropped instead of copied to nowhere.
    DefaultRig("BCL");
    host_.splitView = 3;
    StartView(1, 7, 2);
    rig_->Step(3);  // 465, 410, 465
    // Wait until the third frame has reached view 1 (the first may or may not be seen apart).
    for (;;) {
        ASSERT_TRUE(WaitFrame(1));
        std::lock_guard<std::mutex> l(host_.locks[1]);
        if (g_CameraFrameSlots[1].frameCounter == 3)
            break;
    }
    std::lock_guard<std::mutex> l(host_.locks[1]);
    EXPECT_EQ(g_CameraFrameSlots[1].frameCounter, 3u);
    EXPECT_EQ(g_CameraFrameSlots[3].buffer, nullptr);
    EXPECT_FALSE(EventSet(3));
}

TEST_F(CameraTest, CameraIndexFourConnectsButDoesNotCapture)
{
    InstallRig({{kMTC, 1}, {kMTC, 2}, {kMTC, 3}, {kMTC, 4}, {kMTC, 5}});
    UseEdition("BE");
    TheCameraList.EnumerateFireflyCameras();
    QVX_Camera* c = MakeCamera(4, 6);
    ASSERT_TRUE(c->Connect());
    EXPECT_EQ(g_CameraFrameSlots[4].bufferSize, 360960u);
    c->ConfigureVideoMode();
    c->StartCapture();
    // Not capturing: the layer lets a capture start now, and stopping reports none running.
    EXPECT_EQ(c->GetSdkCamera()->StopCapture(), flycap::ErrorType::IsochNotStarted);
}

TEST_F(CameraTest, LiveClockPacesTheCamerasOnAGridOfPeriods)
{
    DefaultRig("BCM");
    rig_->SetPeriodUs(20000);
    StartView(0, 8, 1);
    rig_->StartClock();
    // The images are taken as the view's thread takes them.
    std::uint32_t lastCounter = 0;
    LONGLONG last = 0;
    std::vector<std::uint8_t> image;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WaitFrame(0));
        std::lock_guard<std::mutex> l(host_.locks[0]);
        QVX_CameraFrameInfo b;
        ASSERT_TRUE(g_CameraFrameSlots[0].TakeInto(image, &b));
        ASSERT_GT(b.frameCounter, lastCounter);
        if (lastCounter != 0) {
            const std::int64_t delta = b.timeStamp - last;
            EXPECT_EQ(delta % 20000, 0);
            EXPECT_GE(delta, 20000 * static_cast<std::int64_t>(b.frameCounter - lastCounter));
        }
        lastCounter = b.frameCounter;
        last = b.timeStamp;
    }
    rig_->StopClock();
}

TEST_F(CameraTest, ReleaseStopsCaptureAndGivesTheCameraBack)
{
    DefaultRig("BCM");
    QVX_Camera* c = StartView(0, 8, 1);
    rig_->Step(1);
    ASSERT_TRUE(WaitFrame(0));
    c->Release();
    EXPECT_FALSE(c->HasSdkCamera());
    rig_->Step(2);
    EXPECT_EQ(rig_->Cameras()[0]->FramesTaken(), 1u);
}

}  // namespace
