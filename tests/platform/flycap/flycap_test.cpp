// The camera layer: bus, connect, Format7 checks, properties, controls and the capture thread.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/flycap/flycap.h"
#include "platform/rig/rig.h"

namespace {

using flycap::ErrorType;

// Each test gets a newly created rig, installed before its body runs and uninstalled after it. The
// tests rely on the order of the default description: index 0 is the Firefly MV, index 1 the
// Grasshopper3.
class FlycapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig_ = rig::Rig::Create(*rig::ParseRigDescription(rig::kDefaultRigText, nullptr));
        rig::InstallRig(rig_);
    }
    void TearDown() override { rig::UninstallRig(); }

    // An ASSERT that fails in here returns from this helper only: the test is marked as failed,
    // but its body goes on.
    void ConnectTo(unsigned int index, flycap::Camera& cam)
    {
        flycap::BusManager bus;
        flycap::PGRGuid guid;
        ASSERT_TRUE(bus.GetCameraFromIndex(index, &guid).Ok());
        ASSERT_TRUE(cam.Connect(&guid).Ok());
    }

    // Kept so that a test can act on the rig behind the camera layer: Step makes frames, and
    // Cameras() gives access to a camera to unplug.
    std::shared_ptr<rig::Rig> rig_;
};

// With two cameras the valid indices are 0 and 1, so 2 is the first one past the end. The guid
// found by serial number is then connected, and the information read back must carry that same
// serial.
TEST_F(FlycapTest, BusListsTheRigCamerasAndFindsThemBySerial)
{
    flycap::BusManager bus;
    unsigned int n = 0;
    ASSERT_TRUE(bus.GetNumOfCameras(&n).Ok());
    EXPECT_EQ(n, 2u);
    flycap::PGRGuid guid;
    EXPECT_EQ(bus.GetCameraFromIndex(2, &guid), ErrorType::NotFound);
    ASSERT_TRUE(bus.GetCameraFromSerialNumber(17420001, &guid).Ok());
    flycap::Camera cam;
    ASSERT_TRUE(cam.Connect(&guid).Ok());
    flycap::CameraInfo info;
    ASSERT_TRUE(cam.GetCameraInfo(&info).Ok());
    EXPECT_EQ(info.modelName, "Grasshopper3 GS3-U3-23S6M");
    EXPECT_EQ(info.serialNumber, 17420001u);
    EXPECT_EQ(bus.GetCameraFromSerialNumber(1, &guid), ErrorType::NotFound);
}

// An unplugged camera answers with the same NotConnected as one that was never connected, and it
// also leaves the bus, whose count goes from 2 to 1. The unplug is done through the rig while cam
// still holds its connection.
TEST_F(FlycapTest, CallsOnAnUnconnectedOrUnpluggedCameraFail)
{
    flycap::Camera cam;
    flycap::CameraInfo info;
    EXPECT_EQ(cam.GetCameraInfo(&info), ErrorType::NotConnected);
    flycap::Property p(flycap::GAIN);
    EXPECT_EQ(cam.GetProperty(&p), ErrorType::NotConnected);
    ConnectTo(0, cam);
    EXPECT_TRUE(cam.IsConnected());
    rig_->Cameras()[0]->Unplug();
    EXPECT_FALSE(cam.IsConnected());
    EXPECT_EQ(cam.GetCameraInfo(&info), ErrorType::NotConnected);
    flycap::BusManager bus;
    unsigned int n = 0;
    bus.GetNumOfCameras(&n);
    EXPECT_EQ(n, 1u);
}

// Validation gives two answers: the returned error says whether the mode can be judged at all, and
// the bool says whether the settings fit it. Settings that do not fit still return Ok from the
// validate call.
TEST_F(FlycapTest, Format7SettingsAreCheckedAgainstTheMode)
{
    flycap::Camera cam;
    ConnectTo(1, cam);  // Grasshopper3: modes 0, 1 (binned 960 x 600) and 7
    // In MODE_1, x 80 plus width 800 ends at 880, inside 960, while 80 + 960 = 1040 is refused. In
    // MODE_7, 1200 + 800 = 2000 passes the sensor width of 1920. An offset of 1, a zero width and
    // RAW16 are refused too.
    struct Case {
        flycap::Mode mode;
        unsigned int x, y, w, h;
        flycap::PixelFormat format;
        ErrorType result;
        bool valid;
    } cases[] = {
        {flycap::MODE_7, 600, 200, 800, 600, flycap::PIXEL_FORMAT_MONO16, ErrorType::Ok, true},
        {flycap::MODE_1, 80, 0, 800, 600, flycap::PIXEL_FORMAT_MONO8, ErrorType::Ok, true},
        {flycap::MODE_1, 80, 0, 960, 600, flycap::PIXEL_FORMAT_MONO8, ErrorType::Ok, false},
        {flycap::MODE_7, 1200, 0, 800, 600, flycap::PIXEL_FORMAT_MONO16, ErrorType::Ok, false},
        {flycap::MODE_7, 0, 0, 800, 600, flycap::PIXEL_FORMAT_RAW16, ErrorType::Ok, false},
        {flycap::MODE_7, 0, 0, 0, 600, flycap::PIXEL_FORMAT_MONO8, ErrorType::Ok, false},
        {flycap::MODE_7, 1, 0, 800, 600, flycap::PIXEL_FORMAT_MONO8, ErrorType::Ok, false},
        {flycap::MODE_3, 0, 0, 800, 600, flycap::PIXEL_FORMAT_MONO8, ErrorType::NotSupported, false},
    };
    for (const Case& c : cases) {
        flycap::Format7ImageSettings s;
        s.mode = c.mode;
        s.offsetX = c.x;
        s.offsetY = c.y;
        s.width = c.w;
        s.height = c.h;
        s.pixelFormat = c.format;
        // Starts as the opposite of the expected answer, so a validate call that never wrote it
        // would fail the check below.
        bool valid = !c.valid;
        flycap::Format7PacketInfo packets;
        EXPECT_EQ(cam.ValidateFormat7Settings(&s, &valid, &packets).type, c.result) << c.mode << " " << c.x;
        // For an unsupported mode neither the verdict nor the packet size is checked, and nothing
        // is configured.
        if (c.result != ErrorType::Ok)
            continue;
        EXPECT_EQ(valid, c.valid) << c.mode << " " << c.x << " " << c.w;
        // This holds for refused settings as well: the packet information is filled in whenever
        // the call itself returns Ok.
        EXPECT_GT(packets.recommendedBytesPerPacket, 0u);
        // Here the refusal does come back as an error, so the set call has to agree with the bool
        // from validation, not with its return value.
        flycap::Error set = cam.SetFormat7Configuration(&s, packets.recommendedBytesPerPacket);
        EXPECT_EQ(set.Ok(), c.valid);
        if (c.valid) {
            flycap::Format7ImageSettings got;
            unsigned int packet = 0;
            float percent = 0;
            ASSERT_TRUE(cam.GetFormat7Configuration(&got, &packet, &percent).Ok());
            EXPECT_EQ(got.mode, c.mode);
            EXPECT_EQ(got.offsetX, c.x);
            EXPECT_EQ(got.width, c.w);
            EXPECT_EQ(packet, packets.recommendedBytesPerPacket);
        }
    }
}

// Where a setting is read back, it goes into a separate object, so the check sees what the camera
// kept and not the caller's own copy.
TEST_F(FlycapTest, PropertiesControlsAndRegistersRoundTrip)
{
    flycap::Camera cam;
    ConnectTo(0, cam);  // Firefly MV colour
    flycap::PropertyInfo info(flycap::WHITE_BALANCE);
    ASSERT_TRUE(cam.GetPropertyInfo(&info).Ok());
    ASSERT_TRUE(info.present);
    flycap::Property wb(flycap::WHITE_BALANCE);
    // Read first, so that the fields the test does not touch hold the camera's current values when
    // wb is passed to SetProperty.
    ASSERT_TRUE(cam.GetProperty(&wb).Ok());
    wb.valueA = 470;
    wb.valueB = 650;
    ASSERT_TRUE(cam.SetProperty(&wb).Ok());
    flycap::Property back(flycap::WHITE_BALANCE);
    cam.GetProperty(&back);
    EXPECT_EQ(back.valueA, 470u);
    EXPECT_EQ(back.valueB, 650u);
    wb.valueA = info.max + 1;  // brought into range
    ASSERT_TRUE(cam.SetProperty(&wb).Ok());
    cam.GetProperty(&back);
    EXPECT_EQ(back.valueA, info.max);
    // The test has changed nothing else in wb since the accepted call, so absControl alone brings
    // the refusal.
    wb.absControl = true;  // white balance has no absolute values
    EXPECT_EQ(cam.SetProperty(&wb), ErrorType::InvalidParameter);

    flycap::Property shutter(flycap::SHUTTER);
    cam.GetProperty(&shutter);
    shutter.absControl = true;
    shutter.absValue = 16.0f;
    ASSERT_TRUE(cam.SetProperty(&shutter).Ok());
    // The type given to the constructor selects which property GetProperty reads, and back still
    // stood for WHITE_BALANCE.
    back = flycap::Property(flycap::SHUTTER);
    cam.GetProperty(&back);
    EXPECT_FLOAT_EQ(back.absValue, 16.0f);

    flycap::TriggerMode trig;
    trig.onOff = true;
    trig.mode = 14;
    trig.polarity = 1;
    ASSERT_TRUE(cam.SetTriggerMode(&trig).Ok());
    flycap::TriggerMode trigBack;
    cam.GetTriggerMode(&trigBack);
    EXPECT_TRUE(trigBack.onOff);
    EXPECT_EQ(trigBack.mode, 14u);
    flycap::TriggerDelay delay;
    delay.absValue = 0.002f;
    ASSERT_TRUE(cam.SetTriggerDelay(&delay).Ok());
    // A negative delay is refused, not brought into range as the white balance value was.
    delay.absValue = -1.0f;
    EXPECT_EQ(cam.SetTriggerDelay(&delay), ErrorType::InvalidParameter);

    flycap::StrobeControl strobe;
    // The source selects which strobe GetStrobe fills in, so it is set before the call, here and
    // for strobeBack.
    strobe.source = 1;
    ASSERT_TRUE(cam.GetStrobe(&strobe).Ok());
    strobe.onOff = true;
    strobe.duration = 10.0f;
    ASSERT_TRUE(cam.SetStrobe(&strobe).Ok());
    flycap::StrobeControl strobeBack;
    strobeBack.source = 1;
    cam.GetStrobe(&strobeBack);
    EXPECT_TRUE(strobeBack.onOff);
    EXPECT_FLOAT_EQ(strobeBack.duration, 10.0f);
    // Apart from the source this is the strobe accepted above, so the refusal is due to source 4.
    strobe.source = 4;
    EXPECT_EQ(cam.SetStrobe(&strobe), ErrorType::InvalidParameter);

    ASSERT_TRUE(cam.SetGPIOPinDirection(2, flycap::GPIO_OUTPUT).Ok());
    unsigned int dir = 0;
    cam.GetGPIOPinDirection(2, &dir);
    EXPECT_EQ(dir, static_cast<unsigned int>(flycap::GPIO_OUTPUT));
    EXPECT_EQ(cam.SetGPIOPinDirection(4, 0), ErrorType::InvalidParameter);

    // The two addresses differ by one: 0x1110 is a multiple of four and is accepted, 0x1111 is not
    // and is refused.
    ASSERT_TRUE(cam.WriteRegister(0x1110, 0xABCD).Ok());
    unsigned int reg = 0;
    cam.ReadRegister(0x1110, &reg);
    EXPECT_EQ(reg, 0xABCDu);
    EXPECT_EQ(cam.WriteRegister(0x1111, 1), ErrorType::InvalidParameter);

    // Settings survive a reconnect, as on a camera that stays powered.
    cam.Disconnect();
    ConnectTo(0, cam);
    cam.GetTriggerMode(&trigBack);
    EXPECT_EQ(trigBack.mode, 14u);
}

// What the image callback saw.
struct Seen {
    // Guards the fields below, which the callback writes on the capture thread and the test reads
    // on its own.
    std::mutex m;
    std::condition_variable cv;
    std::vector<flycap::ImageMetadata> meta;
    std::vector<unsigned int> sizes;
    std::vector<std::thread::id> threads;
    // The user pointer given to StartCapture, as the callback last received it.
    const void* data = nullptr;
};
// Leads the callback to the test's Seen, which leaves the data argument free to be checked. It
// points to a local variable, so a test sets it before StartCapture and clears it only after
// StopCapture.
Seen* g_seen = nullptr;

// Adds one entry to each vector per image under one lock, so index i means the same image in all
// three.
void Callback(flycap::Image* image, const void* data)
{
    std::lock_guard<std::mutex> l(g_seen->m);
    g_seen->meta.push_back(image->GetMetadata());
    g_seen->sizes.push_back(image->GetDataSize());
    g_seen->threads.push_back(std::this_thread::get_id());
    g_seen->data = data;
    g_seen->cv.notify_all();
}

// Returns true once at least n images have arrived, or false after 20 seconds, so a stalled
// capture fails the test and does not hang it. The count is tested under the lock, so images that
// came before the wait are seen too.
bool WaitFor(Seen& s, std::size_t n)
{
    std::unique_lock<std::mutex> l(s.m);
    return s.cv.wait_for(l, std::chrono::seconds(20), [&] { return s.meta.size() >= n; });
}

TEST_F(FlycapTest, CaptureDeliversEveryImageInOrderOnItsOwnThread)
{
    Seen seen;
    g_seen = &seen;
    flycap::Camera cam;
    ConnectTo(1, cam);
    flycap::EmbeddedImageInfo em;
    cam.GetEmbeddedImageInfo(&em);
    // Only these two values are switched on over the settings just read; the time stamp stays off
    // and must arrive as 0.
    em.frameCounter.onOff = true;
    em.GPIOPinState.onOff = true;
    ASSERT_TRUE(cam.SetEmbeddedImageInfo(&em).Ok());
    // Only the address matters: it has to come out again as the callback's data argument.
    int tag = 7;
    ASSERT_TRUE(cam.StartCapture(Callback, &tag).Ok());
    // Both refusals must leave the running capture undisturbed, because the four images below come
    // from it.
    EXPECT_EQ(cam.StartCapture(Callback, &tag), ErrorType::IsochAlreadyStarted);
    EXPECT_EQ(cam.SetUserBuffers(nullptr, 0, 0), ErrorType::IsochAlreadyStarted);
    for (int i = 0; i < 4; ++i) {
        rig_->Step(1);
        ASSERT_TRUE(WaitFor(seen, static_cast<std::size_t>(i) + 1));  // one at a time: no drops
    }
    ASSERT_TRUE(cam.StopCapture().Ok());
    // Frames made after the stop must not reach the callback, so the count below stays at 4.
    rig_->Step(3);
    EXPECT_EQ(cam.StopCapture(), ErrorType::IsochNotStarted);
    std::lock_guard<std::mutex> l(seen.m);
    ASSERT_EQ(seen.meta.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // Counters begin at 1, so i = 0 to 3 expects 1, 2, 3, 4; a lost or swapped image would
        // break the sequence.
        EXPECT_EQ(seen.meta[i].embeddedFrameCounter, i + 1);
        // The pin state alternates from frame to frame: bit 28 is set for counters 1 and 3 and
        // clear for 2 and 4.
        EXPECT_EQ(seen.meta[i].embeddedGPIOPinState, i % 2 == 0 ? 1u << 28 : 0u);
        EXPECT_EQ(seen.meta[i].embeddedTimeStamp, 0u);  // not embedded
        EXPECT_NE(seen.threads[i], std::this_thread::get_id());
        EXPECT_EQ(seen.sizes[i], 1920u * 1200u);  // default mode: full sensor, 8-bit
    }
    EXPECT_EQ(seen.data, &tag);
    g_seen = nullptr;
}

// The buffer size is judged when capture starts, not when the buffers are set: 360959 bytes, one
// less than 752 x 480 = 360960, is accepted by SetUserBuffers and refused by StartCapture.
TEST_F(FlycapTest, UserBuffersMustHoldTheImage)
{
    Seen seen;
    g_seen = &seen;
    flycap::Camera cam;
    ConnectTo(0, cam);  // Firefly: 752 x 480, 8-bit by default
    // Room for two images end to end, 721920 bytes. The test owns this memory, so it has to stay
    // alive until capture has stopped.
    std::vector<unsigned char> block(752 * 480 * 2);
    ASSERT_TRUE(cam.SetUserBuffers(block.data(), 752 * 480 - 1, 2).Ok());
    EXPECT_EQ(cam.StartCapture(Callback), ErrorType::InvalidParameter);
    ASSERT_TRUE(cam.SetUserBuffers(block.data(), 752 * 480, 2).Ok());
    ASSERT_TRUE(cam.StartCapture(Callback).Ok());
    rig_->Step(1);
    ASSERT_TRUE(WaitFor(seen, 1));
    cam.StopCapture();
    // Capture has stopped by now, so the null callback is what is refused; a running capture would
    // give IsochAlreadyStarted.
    EXPECT_EQ(cam.StartCapture(nullptr), ErrorType::InvalidParameter);
    g_seen = nullptr;
}

// A callback that holds the first image until the test lets it go.
struct Gate {
    // Guards the fields below. Waiting on cv releases it, so the test can read them while the
    // callback is held.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    // Once set it stays set, so the images after the first pass through without being held.
    bool open = false;
    std::vector<std::uint32_t> counters;
    // Image addresses, kept to tell the buffers apart.
    std::vector<const unsigned char*> data;
};
Gate* g_gate = nullptr;

// Records the image before it waits, so the test can see which image is being held. The held image
// keeps its buffer for as long as the callback does not return.
void GatedCallback(flycap::Image* image, const void*)
{
    std::unique_lock<std::mutex> l(g_gate->m);
    g_gate->counters.push_back(image->GetMetadata().embeddedFrameCounter);
    g_gate->data.push_back(image->GetData());
    g_gate->entered = true;
    g_gate->cv.notify_all();
    g_gate->cv.wait(l, [] { return g_gate->open; });
}

// Image 1 stays in the callback and occupies one of the two buffers, which leaves room for a
// single waiting image. Each newer frame takes the place of the one waiting, so only 5 is left
// when the gate opens.
TEST_F(FlycapTest, WhenEveryBufferWaitsTheOldestWaitingImageIsDroppedAndCounted)
{
    Gate gate;
    g_gate = &gate;
    flycap::Camera cam;
    ConnectTo(0, cam);
    flycap::FC2Config config;
    config.numBuffers = 2;
    ASSERT_TRUE(cam.SetConfiguration(&config).Ok());
    flycap::EmbeddedImageInfo em;
    cam.GetEmbeddedImageInfo(&em);
    em.frameCounter.onOff = true;
    cam.SetEmbeddedImageInfo(&em);
    ASSERT_TRUE(cam.StartCapture(GatedCallback).Ok());
    // The first frame goes alone and the test waits until the callback holds it; with more frames
    // at once, image 1 could itself be waiting and be dropped.
    rig_->Step(1);
    {
        std::unique_lock<std::mutex> l(gate.m);
        ASSERT_TRUE(gate.cv.wait_for(l, std::chrono::seconds(20), [&] { return gate.entered; }));
    }
    rig_->Step(4);  // frames 2..5 with one free buffer: 2, 3 and 4 are pushed out in turn
    // Read while the callback is still held, so the count must not depend on the callback
    // returning.
    EXPECT_EQ(cam.GetDroppedImageCount(), 3u);
    {
        std::lock_guard<std::mutex> l(gate.m);
        gate.open = true;
        gate.cv.notify_all();
    }
    {
        std::unique_lock<std::mutex> l(gate.m);
        // Image 5 has to reach the callback before StopCapture, or the list below could end at 1.
        ASSERT_TRUE(gate.cv.wait_for(l, std::chrono::seconds(20), [&] { return gate.counters.size() >= 2; }));
    }
    cam.StopCapture();
    // The counter also runs on for dropped frames, so the jump from 1 to 5 shows which ones were
    // lost.
    EXPECT_EQ(gate.counters, (std::vector<std::uint32_t>{1, 5}));
    g_gate = nullptr;
}

// The images of a burst take buffers of their own; once none waits, the buffers used longest
// ago give their memory back, and two spares keep theirs (their pages are mapped still).
TEST_F(FlycapTest, BuffersOfABurstGiveTheirMemoryBackOnceNoImageWaits)
{
    Gate gate;
    gate.open = false;
    g_gate = &gate;
    flycap::Camera cam;
    ConnectTo(0, cam);
    flycap::EmbeddedImageInfo em;
    cam.GetEmbeddedImageInfo(&em);
    em.frameCounter.onOff = true;
    cam.SetEmbeddedImageInfo(&em);
    // No buffer count is configured here, unlike in the drop test, and the held image and the four
    // waiting ones must each find a buffer.
    ASSERT_TRUE(cam.StartCapture(GatedCallback).Ok());
    rig_->Step(1);
    {
        std::unique_lock<std::mutex> l(gate.m);
        ASSERT_TRUE(gate.cv.wait_for(l, std::chrono::seconds(20), [&] { return gate.entered; }));
    }
    rig_->Step(4);  // four images wait in four more buffers
    {
        std::lock_guard<std::mutex> l(gate.m);
        gate.open = true;
        gate.cv.notify_all();
    }
    {
        std::unique_lock<std::mutex> l(gate.m);
        ASSERT_TRUE(gate.cv.wait_for(l, std::chrono::seconds(20), [&] { return gate.counters.size() >= 5; }));
    }
    // The buffers go back after the callback returns: wait until no more than the spares hold
    // their pages.
    const long page = sysconf(_SC_PAGESIZE);
    // Counts the distinct image buffers whose first page is still mapped. mincore returns 0 for a
    // mapped page and fails for an unmapped one; whether the page is resident, reported in its
    // last argument, does not matter here.
    auto mapped = [&] {
        std::lock_guard<std::mutex> l(gate.m);
        int n = 0;
        for (const std::set<const unsigned char*> distinct(gate.data.begin(), gate.data.end());
             const unsigned char* p : distinct) {
            unsigned char in = 0;
            // mincore needs an address on a page boundary, so the pointer is rounded down: with
            // 4096-byte pages, 0x5010 becomes 0x5000.
            const auto start = reinterpret_cast<std::uintptr_t>(p) / static_cast<std::uintptr_t>(page) *
                               static_cast<std::uintptr_t>(page);
            n += mincore(reinterpret_cast<void*>(start), static_cast<std::size_t>(page), &in) == 0 ? 1 : 0;
        }
        return n;
    };
    // Five addresses for five images show that no buffer was used twice during the burst.
    EXPECT_EQ(std::set<const unsigned char*>(gate.data.begin(), gate.data.end()).size(), 5u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Nothing signals that memory was given back, so the test polls, for 20 seconds at the
    // longest.
    while (mapped() > 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    // The loop also ends below 2, so this check catches a spare that lost its memory as well as a
    // buffer that kept it.
    EXPECT_EQ(mapped(), 2);
    cam.StopCapture();
    EXPECT_EQ(gate.counters, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    g_gate = nullptr;
}

}  // namespace
