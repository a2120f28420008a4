// The rig description file, the rig clock and its LED phase, the cameras' pacing, the clock
// thread, the USB devices and the choice of rig from the environment and the registry.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/flycap/flycap.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/win/registry.h"
#include "support/temp_dir.h"

namespace {

using rig::ParseRigDescription;
using rig::RigDescription;

TEST(RigFile, DefaultRigHasOneBehaviourAndOneFiberCameraOnControllers)
{
    std::string error;
    auto d = ParseRigDescription(rig::kDefaultRigText, &error);
    ASSERT_TRUE(d) << error;
    // The period is kept in whole microseconds, so a rate that does not divide a second evenly
    // shows up rounded here; every tick of the clock then lasts exactly this long.
    EXPECT_EQ(d->periodUs, 33333);
    EXPECT_EQ(d->ledCycle, (std::vector<int>{465, 410}));
    ASSERT_EQ(d->cameras.size(), 2u);
    EXPECT_EQ(d->cameras[0].model, "Firefly MV FMVU-03MTC");
    EXPECT_EQ(d->cameras[0].scene, rig::SceneKind::Arena);
    EXPECT_EQ(d->cameras[1].model, "Grasshopper3 GS3-U3-23S6M");
    EXPECT_EQ(d->cameras[1].scene, rig::SceneKind::Fiber);
    EXPECT_EQ(d->usbControllerBuses, (std::vector<int>{2, 3, 4}));
}

TEST(RigFile, ReadsEveryItemWithCrLfCommentsAndHexNumbers)
{
    // Each line carries one trap for the parser: carriage returns before the line feeds, a blank
    // line, a comment after values, a '#' inside quotes that belongs to the model name, and
    // numbers in hexadecimal. A carriage return left on the last value would spoil "none" or the
    // address 9.
    const char* text =
        "# a rig\r\n"
        "clock fps=60\r\n"
        "\r\n"
        "leds 465 410 560   # three LEDs\r\n"
        "camera model=\"Odd # Model\" serial=0x10 scene=none\r\n"
        "usb_device vid=0x1E10 pid=0x2000 bus=5 address=9\r\n";
    std::string error;
    auto d = ParseRigDescription(text, &error);
    ASSERT_TRUE(d) << error;
    // 1,000,000 / 60 is 16666.67, so the expected 16667 pins rounding to the nearest microsecond;
    // plain truncation would give 16666.
    EXPECT_EQ(d->periodUs, 16667);
    EXPECT_EQ(d->ledCycle.size(), 3u);
    ASSERT_EQ(d->cameras.size(), 1u);
    EXPECT_EQ(d->cameras[0].model, "Odd # Model");
    EXPECT_EQ(d->cameras[0].serial, 16u);
    ASSERT_EQ(d->usbDevices.size(), 1u);
    EXPECT_EQ(d->usbDevices[0].vendorId, 0x1E10);
    EXPECT_EQ(d->usbDevices[0].address, 9);
}

TEST(RigFile, RefusesBadLinesNamingTheLine)
{
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"clock period_us=5\n", "line 1: period_us"},
        {"\nbogus x=1\n", "line 2: unknown item"},
        {"camera serial=1\n", "needs a model"},
        {"camera model=\"A\"\n", "needs a serial"},
        {"camera model=\"A serial=1\n", "unterminated quote"},
        {"camera model=A serial=1 scene=moon\n", "unknown scene"},
        {"camera model=A serial=1\ncamera model=B serial=1\n", "line 2: serial 1 given twice"},
        {"camera model=A serial=1 colour=red\n", "unknown key \"colour\""},
        {"usb_controller bus=0\n", "bus=1..255"},
        {"usb_device vid=0x10000 pid=1 bus=1\n", "vid"},
        {"leds\n", "at least one"},
        {"camera model=A serial=1 fibers=9\n", "fibers"},
        {"camera model=A serial=1 scene=chessboard board_away=2\n", "board_away must be 0 or 1"},
        {"clock period_us\n", "key=value"},
    };
    // Every text must both fail to parse and fail for its own reason; without the second check, a
    // text refused for an unrelated mistake would pass unnoticed.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseRigDescription(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.text << " -> " << error;
    }
}

// Dereferences the parse result without a check and gives up the error text, so it relies on the
// default text being valid, which the first test establishes. The description comes back by value,
// and a test may change its copy before creating the rig.
RigDescription TwoCameraRig()
{
    return *ParseRigDescription(rig::kDefaultRigText, nullptr);
}

// Collects the frames a simulated camera hands out.
struct Sink : flycap::FrameSink {
    // There is no lock here: the tests using this sink drive the rig with Step() and read the
    // vectors after it has returned. A test that runs the clock thread needs a guarded sink such
    // as CountingSink below.
    std::vector<flycap::DeviceFrame> frames;
    std::vector<std::vector<unsigned char>> pixels;
    void OnFrame(const flycap::DeviceFrame& f) override
    {
        frames.push_back(f);
        // The image bytes are copied during the callback, so later checks do not depend on what
        // the buffer behind f.data holds by then.
        pixels.emplace_back(f.data, f.data + f.dataSize);
    }
};

TEST(Rig, LedPhaseSetsGpio28OnTheFirstLedAndFrameCountersAndTimeStampsFollowTheClock)
{
    auto r = rig::Rig::Create(TwoCameraRig());
    auto fiber = r->Cameras()[1];
    Sink sink;
    ASSERT_TRUE(fiber->Start(&sink).Ok());
    // One tick per frame is expected here, and the results are read right after the call, so
    // Step() has to deliver the frames before it returns.
    r->Step(6);
    ASSERT_EQ(sink.frames.size(), 6u);
    // Ticks count from 0 but frame counters from 1. Even ticks light 465 nm and set pin 28, odd
    // ticks light 410 nm and clear it, so tick 3 gives counter 4, a clear bit and 410.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sink.frames[i].frameCounter, i + 1);
        EXPECT_EQ((sink.frames[i].gpioPinState >> 28) & 1u, i % 2 == 0 ? 1u : 0u);
        EXPECT_EQ(r->LedWavelength(i), i % 2 == 0 ? 465 : 410);
        if (i > 0) {
            const auto& a = sink.frames[i - 1].timeStamp;
            const auto& b = sink.frames[i].timeStamp;
            // The seconds must be part of the difference because the microseconds start again at
            // each full second: from 0 s 999990 us to 1 s 33323 us, this gives 1000000 + 33323 -
            // 999990 = 33333.
            EXPECT_EQ((b.seconds - a.seconds) * 1000000 + b.microSeconds - a.microSeconds, 33333);
        }
    }
    // The clock goes on ticking after the camera is stopped, but the sink must get nothing more.
    fiber->Stop();
    r->Step(2);
    EXPECT_EQ(sink.frames.size(), 6u);
}

TEST(Rig, TriggersFasterThanTheCameraCanTakeAreMissed)
{
    auto r = rig::Rig::Create(TwoCameraRig());
    r->SetPeriodUs(10000);  // 100 Hz: more than a Firefly's 60 fps, less than a Grasshopper3's
    Sink behaviour, fiber;
    // The controls are read, changed and written back as a whole, so only the trigger switch
    // differs from the camera's own settings. The same variable is filled afresh for the second
    // camera, so nothing carries over from the first.
    auto controls = r->Cameras()[0]->GetControls();
    controls.trigger.onOff = true;
    r->Cameras()[0]->SetControls(controls);
    controls = r->Cameras()[1]->GetControls();
    controls.trigger.onOff = true;
    r->Cameras()[1]->SetControls(controls);
    r->Cameras()[0]->Start(&behaviour);
    r->Cameras()[1]->Start(&fiber);
    r->Step(10);
    // At 60 fps a frame needs about 16.7 ms, so a trigger 10 ms after an accepted one comes too
    // early and the one at 20 ms is taken. Of the triggers at 0, 10, ... 90 ms, those at 0, 20,
    // 40, 60 and 80 count, which makes five.
    EXPECT_EQ(behaviour.frames.size(), 5u);
    EXPECT_EQ(fiber.frames.size(), 10u);
    r->Cameras()[0]->Stop();
    r->Cameras()[1]->Stop();
}

TEST(Rig, FreeRunningCameraTakesFramesAtItsOwnRate)
{
    auto r = rig::Rig::Create(TwoCameraRig());
    r->SetPeriodUs(16667);  // 60 Hz clock
    auto cam = r->Cameras()[0];
    // The property type is set before the read because it selects which property GetProperty()
    // fills in; the rest of the structure is then kept for the write.
    flycap::Property fr(flycap::FRAME_RATE);
    ASSERT_TRUE(cam->GetProperty(&fr).Ok());
    // Selects the absolute value, in frames per second, as the one that applies; absValue alone
    // would not make the switch.
    fr.absControl = true;
    fr.absValue = 30.0f;
    ASSERT_TRUE(cam->SetProperty(fr).Ok());
    Sink sink;
    cam->Start(&sink);
    r->Step(12);
    // Without a trigger the camera keeps its own pace: 30 fps is one frame for every two ticks of
    // 16667 us, so 12 ticks give 6 frames.
    EXPECT_EQ(sink.frames.size(), 6u);
    cam->Stop();
}

TEST(Rig, FiberFramesShowTheLitWavelength)
{
    auto r = rig::Rig::Create(TwoCameraRig());
    auto cam = r->Cameras()[1];
    auto c = cam->GetControls();
    // Cuts an 800 x 600 window out of the sensor at (600, 200), with two bytes per pixel. The
    // index arithmetic further down depends on exactly these numbers.
    c.format7.mode = flycap::MODE_7;
    c.format7.offsetX = 600;
    c.format7.offsetY = 200;
    c.format7.width = 800;
    c.format7.height = 600;
    c.format7.pixelFormat = flycap::PIXEL_FORMAT_MONO16;
    cam->SetControls(c);
    Sink sink;
    cam->Start(&sink);
    r->Step(2);
    cam->Stop();
    ASSERT_EQ(sink.frames.size(), 2u);
    for (std::uint64_t tick = 0; tick < 2; ++tick) {
        const rig::FiberDisc& d = cam->Fiber()->Fibers()[0];
        // Fiber positions are in sensor coordinates, so the window's offset comes off first: a
        // fiber centred at (1084, 446) lies at (484, 246) in the image.
        unsigned int x = static_cast<unsigned int>(d.x) - 600, y = static_cast<unsigned int>(d.y) - 200;
        const auto& px = sink.pixels[tick];
        // Rows are 800 pixels of two bytes with no padding, low byte first. Pixel (484, 246) is
        // number 246 * 800 + 484 = 197284, so its value is in bytes 394568 and 394569.
        unsigned int v = px[(y * 800 + x) * 2] | px[(y * 800 + x) * 2 + 1] << 8;
        // The truth is asked for the same tick and LED as the frame. Tick 0 is lit by 465 nm and
        // tick 1 by 410 nm, so a frame drawn one LED phase off would not match.
        EXPECT_EQ(v, cam->Fiber()->Truth(tick, r->LedWavelength(tick))[0]);
    }
}

TEST(Rig, ClockThreadTicksOnItsOwnAndStops)
{
    auto r = rig::Rig::Create(TwoCameraRig());
    r->SetPeriodUs(2000);
    // Frames arrive on the clock thread while the test waits on its own, so the count is guarded
    // by the mutex and each frame wakes the waiter.
    struct CountingSink : flycap::FrameSink {
        std::mutex m;
        std::condition_variable cv;
        int n = 0;
        void OnFrame(const flycap::DeviceFrame&) override
        {
            std::lock_guard<std::mutex> l(m);
            ++n;
            cv.notify_all();
        }
    } sink;
    r->Cameras()[1]->Start(&sink);
    r->StartClock();
    EXPECT_TRUE(r->ClockRunning());
    {
        // Five ticks of 2 ms take about 10 ms; the 20 seconds only bound the wait on a heavily
        // loaded machine. The block ends before StopClock() so that the mutex is free and a
        // callback still waiting for it can finish.
        std::unique_lock<std::mutex> l(sink.m);
        ASSERT_TRUE(sink.cv.wait_for(l, std::chrono::seconds(20), [&] { return sink.n >= 5; }));
    }
    r->StopClock();
    EXPECT_FALSE(r->ClockRunning());
    // The count is read after the clock has stopped and compared again after the camera has
    // stopped; a tick that came late from the thread in between would show as a difference.
    std::uint64_t ticks = r->Ticks();
    r->Cameras()[1]->Stop();
    EXPECT_EQ(r->Ticks(), ticks);
}

TEST(Rig, UsbDevicesListControllersAndCamerasWithAddresses)
{
    auto d = TwoCameraRig();
    // Address 0 leaves the choice to the rig. The camera on bus 3 has address 2, so this device is
    // expected to get the next one, 3.
    d.usbDevices.push_back({0x1234, 0x5678, 3, 0});
    auto r = rig::Rig::Create(d);
    auto devs = r->UsbDevices();
    // Three controllers, two cameras and the added device make six, listed in that order; the
    // fixed indices below rely on it.
    ASSERT_EQ(devs.size(), 6u);
    EXPECT_EQ(devs[0].vendorId, rig::kUsbControllerVendor);
    EXPECT_EQ(devs[3].bus, 3);
    EXPECT_EQ(devs[3].productId, rig::kBehaviourCameraProduct);
    EXPECT_EQ(devs[3].address, 2);
    EXPECT_EQ(devs[4].bus, 4);
    EXPECT_EQ(devs[4].productId, rig::kPhotometryCameraProduct);
    EXPECT_EQ(devs[5].bus, 3);
    EXPECT_EQ(devs[5].address, 3);
    // An unplugged camera leaves the census.
    r->Cameras()[0]->Unplug();
    EXPECT_EQ(r->UsbDevices().size(), 5u);
}

// Sets NORV_RIG for one scope, or removes it when given null, and puts the former value back at
// the end. The environment belongs to the whole process, so a value left behind would change which
// rig later tests get.
struct ScopedEnv {
    explicit ScopedEnv(const char* value)
    {
        // The old value is copied into a string before the variable is changed, because the
        // pointer from getenv() may no longer be valid after setenv() or unsetenv().
        if (const char* old = std::getenv("NORV_RIG"))
            saved = old;
        if (value)
            setenv("NORV_RIG", value, 1);
        else
            unsetenv("NORV_RIG");
    }
    ~ScopedEnv()
    {
        if (saved.empty())
            unsetenv("NORV_RIG");
        else
            setenv("NORV_RIG", saved.c_str(), 1);
    }
    std::string saved;
};

TEST(RigSettings, NoSettingMeansNoRigAndTheBusIsEmpty)
{
    norv::test::ScopedUserFolders folders;
    ScopedEnv env(nullptr);
    std::string error;
    EXPECT_FALSE(rig::RigFromSettings(&error));
    // No setting at all is a normal state: there is no rig, but no error text either. That is how
    // a caller tells it from a rig file that could not be read.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(rig::InstallRigFromSettings(), nullptr);
    flycap::BusManager bus;
    // Starts at a value that is not expected, so a call that reports success without writing the
    // count cannot pass for an empty bus.
    unsigned int n = 99;
    ASSERT_TRUE(bus.GetNumOfCameras(&n).Ok());
    EXPECT_EQ(n, 0u);
}

TEST(RigSettings, EnvironmentNamesDefaultOrAFileAndWinsOverTheRegistry)
{
    norv::test::ScopedUserFolders folders;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Rig", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string file = (folders.path() / "one.rig").string();
    {
        // The stream lives in its own block so that the file is flushed and closed before anything
        // reads it.
        std::ofstream out(file);
        out << "camera model=\"Firefly MV FMVU-03MTM\" serial=5 scene=arena\n";
    }
    // The size of a REG_SZ value includes the terminating null, hence the one byte more than the
    // string's length.
    ASSERT_EQ(RegSetValueExA(key, "File", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                             static_cast<DWORD>(file.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    {
        // With the variable removed, the registry's file decides: one camera with serial 5. The
        // next block expects two cameras, so the two sources cannot be mistaken for each other.
        ScopedEnv env(nullptr);
        auto d = rig::RigFromSettings(nullptr);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->cameras.size(), 1u);
        EXPECT_EQ(d->cameras[0].serial, 5u);
    }
    {
        ScopedEnv env("default");
        auto r = rig::InstallRigFromSettings();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->ClockRunning());
        flycap::BusManager bus;
        unsigned int n = 0;
        bus.GetNumOfCameras(&n);
        EXPECT_EQ(n, 2u);
        // Removing the rig must both stop its clock and take its cameras off the bus, which the
        // same bus object then sees as empty.
        rig::UninstallRig();
        EXPECT_FALSE(r->ClockRunning());
        bus.GetNumOfCameras(&n);
        EXPECT_EQ(n, 0u);
    }
    {
        // "none" is the real machine only, even with a rig file in the registry.
        ScopedEnv env("none");
        std::string error;
        EXPECT_FALSE(rig::RigFromSettings(&error));
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(rig::InstallRigFromSettings(), nullptr);
    }
    {
        // A named file that is missing gives an error text, unlike "none" or no setting, although
        // in all three cases no rig is installed.
        ScopedEnv env((folders.path() / "missing.rig").c_str());
        std::string error;
        EXPECT_FALSE(rig::RigFromSettings(&error));
        EXPECT_NE(error.find("cannot open"), std::string::npos);
        EXPECT_EQ(rig::InstallRigFromSettings(), nullptr);
    }
}

// The paced rigs by their names: each photometry edition's cameras and the box of its system.
TEST(RigSettings, ThePacedRigsOfThePhotometryEditionsByTheirNames)
{
    norv::test::ScopedUserFolders folders;
    struct Case {
        const char* name;
        int boxType;
        std::size_t behaviourCameras, fiberCameras;
    };
    for (const Case& c : {Case{"three-wavelength", 7, 1, 2}, Case{"two-wavelength", 8, 1, 1}, Case{"trigger-box", 6, 3, 0}}) {
        ScopedEnv env(c.name);
        std::string error;
        const auto d = rig::RigFromSettings(&error);
        ASSERT_TRUE(d) << c.name << ": " << error;
        ASSERT_TRUE(d->triggerBox) << c.name;
        EXPECT_EQ(d->triggerBox->type, c.boxType) << c.name;
        std::size_t arena = 0, fiber = 0;
        for (const rig::RigCameraEntry& camera : d->cameras) {
            // The comparison adds 1 or 0 to the count. rfind() with position 0 looks only at the
            // start of the model, so it is a prefix test.
            arena += camera.scene == rig::SceneKind::Arena && camera.model.rfind("Firefly MV", 0) == 0;
            fiber += camera.scene == rig::SceneKind::Fiber && camera.model.rfind("Grasshopper3", 0) == 0;
        }
        EXPECT_EQ(arena, c.behaviourCameras) << c.name;
        EXPECT_EQ(fiber, c.fiberCameras) << c.name;
        // Rules out a camera that fits neither group, such as an arena scene on the wrong model:
        // for "three-wavelength", 1 + 2 must account for all three cameras.
        EXPECT_EQ(arena + fiber, d->cameras.size()) << c.name;
        // The rig is made: every camera has its scene and the box is the board layer's.
        auto r = rig::Rig::Create(*d, &error);
        ASSERT_NE(r, nullptr) << c.name << ": " << error;
        EXPECT_NE(r->TriggerBox(), nullptr) << c.name;
    }
}

// The edition families' built-in rigs, named in NORV_RIG: the behaviour rig's one arena camera
// and the 3D rig's three chessboard cameras, one from each place of the board layout.
TEST(RigSettings, EditionFamilyRigsAreNamedInTheEnvironment)
{
    norv::test::ScopedUserFolders folders;
    struct Case {
        const char* name;
        rig::SceneKind scene;
        std::size_t cameras;
    };
    for (const Case& c : {Case{"behaviour", rig::SceneKind::Arena, 1}, Case{"chessboard", rig::SceneKind::Chessboard, 3}}) {
        // Adds the rig's name to every failure in this pass, as the checks below do not print it
        // themselves.
        SCOPED_TRACE(c.name);
        ScopedEnv env(c.name);
        std::string error;
        auto d = rig::RigFromSettings(&error);
        ASSERT_TRUE(d) << error;
        ASSERT_EQ(d->cameras.size(), c.cameras);
        EXPECT_FALSE(d->triggerBox);
        for (std::size_t i = 0; i < d->cameras.size(); ++i) {
            EXPECT_EQ(d->cameras[i].model, "Firefly MV FMVU-03MTC");
            EXPECT_EQ(d->cameras[i].scene, c.scene);
            if (c.scene == rig::SceneKind::Chessboard) {
                // Each camera must look at the board from its own place, so the views are 0, 1 and
                // 2 in the order of the cameras, each knowing that there are three in total.
                EXPECT_EQ(d->cameras[i].boardView, static_cast<int>(i));
                EXPECT_EQ(d->cameras[i].boardCameras, 3);
            }
        }
    }
}

}  // namespace
