// The rig paced by its trigger box: the cameras take frames at the rising edges of the channel
// outputs they are wired to, on the board's clock; the LEDs the box lights pick what each fiber
// camera sees through its emission filter; GPIO bit 28 follows the LED phase line; the clock
// thread keeps the box's grid; the box joins the board layer when the rig is installed.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/flycap/flycap.h"
#include "platform/frontpanel/frontpanel.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"

namespace {

// The order of the camera lines fixes the indices used in the tests: 0 is the behaviour camera, 1
// the 465/410 nm fiber camera, 2 the 560 nm one.
const char* const kPacedRig =
    "clock period_us=33333\n"
    "trigger_box serial=PACE1 type=7\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=100 scene=arena seed=1\n"
    "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=200 scene=fiber seed=2 fibers=3 excitation=465,410\n"
    "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=300 scene=fiber seed=3 fibers=3 excitation=560\n";

// A parse failure is recorded as a test failure and gives a null pointer, which callers that
// dereference the result directly do not expect.
std::shared_ptr<rig::Rig> MakeRig(const char* text = kPacedRig)
{
    std::string error;
    auto d = rig::ParseRigDescription(text, &error);
    EXPECT_TRUE(d) << error;
    return d ? rig::Rig::Create(*d) : nullptr;
}

// Drives the board's endpoints as the driver does.
struct Board {
    // The rig must have a trigger box, since its serial is read here to open the device.
    explicit Board(rig::Rig& r) : board(r.TriggerBox()), device(r.BoardBackend()->Open(board->Config().serial)) {}
    // SetWireInValue only stages the value; UpdateWireIns sends it. The mask limits a wire to its
    // low 16 bits.
    void Wire(int e, std::uint32_t v)
    {
        device.SetWireInValue(e, v, 0xFFFF);
        device.UpdateWireIns();
    }
    // A 32-bit value travels as two 16-bit halves: 66666 is 0x1046A, so wire 0x01 gets 0x1 and
    // wire 0x00 gets 0x046A. The trigger comes last because it makes the board take up the address
    // and value now on the wires.
    void Reg(int address, std::uint32_t value)
    {
        Wire(0x02, static_cast<std::uint32_t>(address));
        Wire(0x01, value >> 16);
        Wire(0x00, value & 0xFFFF);
        device.ActivateTriggerIn(0x40, 1);
    }
    // Arguments a to c describe the train of the channel's first output and d to f that of its
    // second; each triple begins with the period and the time of the first rise, in microseconds.
    // Channel 4 uses registers 24 to 29, then 136 and 137.
    void Channel(int k, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                 std::uint32_t f, std::uint32_t cycle)
    {
        const std::uint32_t v[6] = {a, b, c, d, e, f};
        for (int i = 0; i < 6; ++i)
            Reg(6 * k + i, v[i]);
        Reg(128 + 2 * k, cycle);
        Reg(129 + 2 * k, 1);
    }
    // Acts only on the bits that are set, so a zero mask leaves that group as it was. This is what
    // allows channels and LEDs to be switched in separate calls. Output o of channel k is bit 2 *
    // k + o - 1.
    void Switch(std::uint32_t channels, std::uint32_t leds, bool on)
    {
        Wire(0x08, channels);
        Wire(0x09, leds);
        device.ActivateTriggerIn(0x40, on ? 13 : 14);
    }
    void Apply() { device.ActivateTriggerIn(0x40, 10); }
    // The timing of the three-wavelength configuration with every LED switched on.
    void ThreeWavelength()
    {
        for (int k = 0; k < 8; ++k)
            Channel(k, 33333, 1, 20000, 33333, 1, 20000, 66666);
        // Replaces what the loop wrote for channel 4: its second output runs at twice the period,
        // so the camera wired to it fires at every second event.
        Channel(4, 33333, 1, 20000, 66666, 1, 40000, 66666);
        // The first and third LEDs start at 1 and the second half a period later at 33334, so
        // successive camera events at 1, 33334, 66667 meet them in turn.
        const std::uint32_t led[3][3] = {{66666, 1, 31999}, {66666, 33334, 65333}, {66666, 1, 31999}};
        for (int h = 0; h < 3; ++h)
            for (int i = 0; i < 3; ++i)
                Reg(48 + 3 * h + i, led[h][i]);
        Reg(0x4E, 0x7);
        Apply();
        // 0x40 is the first output of channel 3. 0x5700 is both outputs of channel 4 and the first
        // outputs of channels 5, 6 and 7.
        Switch(0x5700 | 0x40, 0, true);
        Switch(0, 0x7, true);
    }
    // Must stay declared before device, whose initializer reads board's serial.
    std::shared_ptr<frontpanel::sim::SimXem7001> board;
    frontpanel::Device device;
};

// Collects frame metadata. With the clock thread running, frames arrive on another thread, so
// access goes through the mutex; tests read frames directly only when no clock is running.
struct Sink : flycap::FrameSink {
    std::mutex m;
    std::condition_variable cv;
    std::vector<flycap::DeviceFrame> frames;
    void OnFrame(const flycap::DeviceFrame& f) override
    {
        std::lock_guard<std::mutex> l(m);
        frames.push_back(f);
        // The stored copy must not lead anyone to the pixels after the callback. A test that needs
        // them copies them inside OnFrame, as Keep does below.
        frames.back().data = nullptr;
        cv.notify_all();
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> l(m);
        return frames.size();
    }
    // The predicate also counts frames that arrived before the wait began. Returns false if fewer
    // than n have come after 20 seconds.
    bool WaitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(20), [&] { return frames.size() >= n; });
    }
};

// Reads the current controls and changes only the trigger switch, so the other settings are
// written back as they were.
void Trigger(rig::SimCamera& cam, bool on)
{
    auto c = cam.GetControls();
    c.trigger.onOff = on;
    ASSERT_TRUE(cam.SetControls(c).Ok());
}

std::int64_t Micros(const flycap::TimeStamp& t) { return t.seconds * 1000000 + t.microSeconds; }

}  // namespace

TEST(RigPacing, DefaultWiringAndRigFileKeys)
{
    auto r = MakeRig();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->TriggerBox());
    EXPECT_EQ(r->TriggerBox()->Config().serial, "PACE1");
    EXPECT_EQ(r->TriggerBox()->Config().modules[2].text, "Lime LED 560nm");
    // Wiring is a pair of channel and output. Both fiber cameras share channel 4, and the 560 nm
    // one takes the second output, which can have a period of its own.
    EXPECT_EQ(r->TriggerWiring(0), std::make_pair(3, 1));
    EXPECT_EQ(r->TriggerWiring(1), std::make_pair(4, 1));
    EXPECT_EQ(r->TriggerWiring(2), std::make_pair(4, 2));
    auto wired = rig::ParseRigDescription(
        "trigger_box\ncamera model=X serial=1 trigger_channel=6 trigger_output=2 excitation=410\n", nullptr);
    ASSERT_TRUE(wired);
    EXPECT_EQ(wired->triggerBox, (rig::RigTriggerBoxEntry{"1733000ABC", 7}));
    EXPECT_EQ(rig::Rig::Create(*wired)->TriggerWiring(0), std::make_pair(6, 2));
    EXPECT_EQ(wired->cameras[0].excitation, std::vector<int>{410});
    EXPECT_FALSE(MakeRig("camera model=X serial=1\n")->TriggerBox());
    // Plain trigger box: the behaviour cameras on the pairs' lower channels by serial.
    auto plain = MakeRig("trigger_box type=6\ncamera model=X serial=30\ncamera model=X serial=10\n"
                         "camera model=X serial=20\n");
    // The index follows the file's order, the channel follows the serial: serials 10, 20 and 30
    // get channels 3, 2 and 1, so the first camera listed, serial 30, is on channel 1.
    EXPECT_EQ(plain->TriggerWiring(0), std::make_pair(1, 1));
    EXPECT_EQ(plain->TriggerWiring(1), std::make_pair(3, 1));
    EXPECT_EQ(plain->TriggerWiring(2), std::make_pair(2, 1));
    EXPECT_EQ(plain->TriggerBox()->Config().partNumber, "");
    auto builtIn = rig::ParseRigDescription(rig::kThreeWavelengthRigText, nullptr);
    ASSERT_TRUE(builtIn);
    EXPECT_TRUE(builtIn->triggerBox);
    EXPECT_EQ(builtIn->cameras.size(), 3u);

    struct Bad {
        const char* text;
        const char* expect;
    };
    // Each expect is a fragment that must occur somewhere in the error message, so the rest of the
    // wording may change.
    const Bad bad[] = {
        {"trigger_box type=5\n", "type must be 6, 7 or 8"},
        {"trigger_box\ntrigger_box\n", "at most one trigger_box"},
        {"camera model=X serial=1 trigger_channel=8\n", "trigger_channel must be 0 to 7"},
        {"camera model=X serial=1 trigger_output=3\n", "trigger_output must be 1 or 2"},
        {"camera model=X serial=1 excitation=465,\n", "bad excitation wavelength"},
        {"camera model=X serial=1 scene=video\n", "needs file="},
        {"camera model=X serial=1 file=a.avi\n", "file= belongs to scene=video"},
    };
    for (const Bad& b : bad) {
        std::string error;
        EXPECT_FALSE(rig::ParseRigDescription(b.text, &error)) << b.text;
        EXPECT_NE(error.find(b.expect), std::string::npos) << b.text << " -> " << error;
    }
}

TEST(RigPacing, ThreeWavelengthTimingPacesTheCamerasAndPicksWhatEachFiberCameraSees)
{
    auto r = MakeRig();
    Board box(*r);
    box.ThreeWavelength();
    Sink sinks[3];
    for (int i = 0; i < 3; ++i) {
        Trigger(*r->Cameras()[i], true);
        ASSERT_TRUE(r->Cameras()[i]->Start(&sinks[i]).Ok());
    }
    // Events at 1, 33334, 66667, ... : the behaviour and 465/410 cameras at each, the 560 nm
    // camera (channel 4's outer train) at every second one.
    r->Step(8);
    // A step moves to the next event, so eight steps end on the eighth one, at 233332, and not a
    // full period after it.
    EXPECT_EQ(r->TimeUs(), 1 + 7 * 33333);
    // The 560 nm camera fires at 1, 66667, 133333 and 199999, four of the eight events.
    ASSERT_EQ(sinks[0].Count(), 8u);
    ASSERT_EQ(sinks[1].Count(), 8u);
    ASSERT_EQ(sinks[2].Count(), 4u);
    for (int i = 0; i < 3; ++i) {
        const auto& frames = sinks[i].frames;
        const std::int64_t step = i == 2 ? 66666 : 33333;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(frames[k].frameCounter, k + 1) << i;
            if (k > 0) {
                EXPECT_EQ(Micros(frames[k].timeStamp) - Micros(frames[k - 1].timeStamp), step) << i << " " << k;
            }
        }
    }
    for (std::uint32_t n = 1; n <= 8; ++n) {
        const auto rec = r->Cameras()[1]->FrameRecordFor(n);
        ASSERT_TRUE(rec);
        // Odd frames fall at 1, 66667 and so on, while the first LED is lit; even ones fall in the
        // second LED's half. The third LED is lit in the odd frames too, but 560 is not among this
        // camera's excitation wavelengths.
        const bool blue = n % 2 == 1;
        EXPECT_EQ(rec->wavelength, blue ? 465 : 410) << n;
        EXPECT_EQ(rec->gpio28, blue) << n;
        EXPECT_EQ(sinks[1].frames[n - 1].gpioPinState, blue ? 1u << 28 : 0u) << n;
        EXPECT_EQ(rec->timeUs, 1 + (n - 1) * 33333);
        EXPECT_EQ(rec->sceneFrame, n - 1);
    }
    for (std::uint32_t n = 1; n <= 4; ++n) {
        const auto rec = r->Cameras()[2]->FrameRecordFor(n);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->wavelength, 560) << n;
        // The scene frame counts the rig's events, not this camera's own frames: its third frame
        // shows scene frame 4.
        EXPECT_EQ(rec->sceneFrame, 2 * (n - 1));
    }
    // The behaviour camera has no fiber scene: no wavelength.
    EXPECT_EQ(r->Cameras()[0]->FrameRecordFor(2)->wavelength, 0);

    // The UV LED switched off: the 410 nm frames show no excitation any more.
    box.Switch(0, 0x2, false);
    r->Step(2);
    // Frame 9 is a 465 nm frame and must be unaffected, which shows that switching off one LED
    // leaves the others and the channels running.
    EXPECT_EQ(r->Cameras()[1]->FrameRecordFor(9)->wavelength, 465);
    EXPECT_EQ(r->Cameras()[1]->FrameRecordFor(10)->wavelength, 0);
    // The sinks are declared after the rig and so destroyed before it; the cameras are stopped
    // while their sinks still exist.
    for (auto& c : r->Cameras())
        c->Stop();
}

TEST(RigPacing, FiberPixelsFollowTheTruthOfTheWavelengthSeen)
{
    auto r = MakeRig();
    Board box(*r);
    box.ThreeWavelength();
    auto cam = r->Cameras()[1];
    struct Keep : flycap::FrameSink {
        std::vector<std::vector<unsigned char>> px;
        void OnFrame(const flycap::DeviceFrame& f) override { px.emplace_back(f.data, f.data + f.dataSize); }
    } sink;
    // Pixel format and trigger are changed in one set of controls, before the camera starts, so
    // both frames arrive as 16-bit pixels.
    auto c = cam->GetControls();
    c.format7.pixelFormat = flycap::PIXEL_FORMAT_MONO16;
    c.trigger.onOff = true;
    cam->SetControls(c);
    cam->Start(&sink);
    r->Step(2);
    cam->Stop();
    ASSERT_EQ(sink.px.size(), 2u);
    const rig::FiberDisc& d = cam->Fiber()->Fibers()[0];
    const unsigned int x = static_cast<unsigned int>(d.x), y = static_cast<unsigned int>(d.y);
    for (std::uint32_t n = 1; n <= 2; ++n) {
        const auto rec = cam->FrameRecordFor(n);
        const auto& px = sink.px[n - 1];
        // Two bytes per pixel, hence the factor 2 on the pixel index at the first fiber's centre.
        const std::size_t i = (static_cast<std::size_t>(y) * c.format7.width + x) * 2;
        // The low byte comes first: bytes 0x34, 0x12 read as 0x1234. Frame 1 is compared with the
        // 465 nm truth and frame 2 with the 410 nm one.
        EXPECT_EQ(px[i] | px[i + 1] << 8, cam->Fiber()->Truth(rec->sceneFrame, rec->wavelength)[0]);
    }
}

TEST(RigPacing, NothingIsTriggeredUntilTheBoxRunsAndFreeRunningCamerasKeepTheirRate)
{
    auto r = MakeRig();
    Sink triggered, free;
    Trigger(*r->Cameras()[1], true);
    r->Cameras()[1]->Start(&triggered);
    r->Step(3);
    EXPECT_EQ(triggered.Count(), 0u) << "the box has not been programmed";
    EXPECT_EQ(r->TimeUs(), 3 * 33333) << "idle steps move on by the clock period";

    // A free-running Firefly at 30 fps beside it.
    auto ff = r->Cameras()[0];
    // Reads the property first so that only its absolute value and that mode are changed.
    flycap::Property fr(flycap::FRAME_RATE);
    ASSERT_TRUE(ff->GetProperty(&fr).Ok());
    fr.absControl = true;
    fr.absValue = 30.0f;
    ASSERT_TRUE(ff->SetProperty(fr).Ok());
    ff->Start(&free);
    r->Step(3);
    ASSERT_EQ(free.Count(), 3u);
    // The spacing comes from the camera's own frame rate, not from the rig's 33333 clock period.
    EXPECT_EQ(Micros(free.frames[2].timeStamp) - Micros(free.frames[1].timeStamp), 33334);
    EXPECT_EQ(triggered.Count(), 0u);

    // A 60 fps frame-rate programme (period 16667) on channel 4 with the first output on.
    Board box(*r);
    box.Channel(4, 16667, 1, 10001, 16667, 1, 10001, 16667);
    box.Apply();
    // Bit 8 is the first output of channel 4, where camera 1 is wired.
    box.Switch(1u << 8, 0, true);
    // With the free-running camera stopped, the four steps below land on the box's edges alone,
    // one triggered frame each.
    ff->Stop();
    r->Step(4);
    ASSERT_EQ(triggered.Count(), 4u);
    EXPECT_EQ(Micros(triggered.frames[3].timeStamp) - Micros(triggered.frames[2].timeStamp), 16667);
    EXPECT_FALSE(r->Cameras()[1]->FrameRecordFor(1)->gpio28) << "no LED timing: the phase line is low";
    r->Cameras()[1]->Stop();
}

TEST(RigPacing, ClockThreadKeepsTheBoxGrid)
{
    auto r = MakeRig();
    r->SetPeriodUs(2000);
    Board box(*r);
    // The second train has twice the period of the first, so six frames of one span about the same
    // time as three of the other.
    box.Channel(4, 2000, 1, 1000, 4000, 1, 1000, 0);
    box.Apply();
    box.Switch(0x3u << 8, 0, true);
    Sink a, b;
    Trigger(*r->Cameras()[1], true);
    Trigger(*r->Cameras()[2], true);
    r->Cameras()[1]->Start(&a);
    r->Cameras()[2]->Start(&b);
    r->StartClock();
    ASSERT_TRUE(a.WaitFor(6));
    ASSERT_TRUE(b.WaitFor(3));
    // The clock has to stop before the loops below read the frame lists without the lock.
    r->StopClock();
    r->Cameras()[1]->Stop();
    r->Cameras()[2]->Stop();
    // However late the thread woke, every frame lies on its train's grid.
    for (const auto& f : a.frames)
        EXPECT_EQ((r->Cameras()[1]->FrameRecordFor(f.frameCounter)->timeUs - 1) % 2000, 0);
    // The trains first rise at 1, not 0, so valid times are 1, 4001, 8001; subtracting 1 makes
    // them multiples of the period.
    for (const auto& f : b.frames)
        EXPECT_EQ((r->Cameras()[2]->FrameRecordFor(f.frameCounter)->timeUs - 1) % 4000, 0);
    // The box and the rig must agree on the time once the clock is stopped.
    EXPECT_EQ(static_cast<std::int64_t>(r->TriggerBox()->NowMicroseconds()), r->TimeUs());
}

TEST(RigPacing, InstallingTheRigAttachesItsBoxToTheBoardLayer)
{
    auto r = MakeRig();
    // Installation is global: the device list below takes no rig and finds the box through the
    // installed backend.
    rig::InstallRig(r);
    frontpanel::DeviceList list;
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetSerial(0), "PACE1");
    rig::InstallRig(MakeRig("camera model=X serial=1\n"));
    EXPECT_NE(frontpanel::GetBackend(), r->BoardBackend()) << "the next rig has no box";
    // Removes the global installation so that later tests do not start with this rig in place.
    rig::UninstallRig();
}
