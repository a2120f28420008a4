/*
 * Drives the FlyCapture cameras of the views, from finding one on the bus to handing its images to
 * the view's thread. SetCameraIndex and Connect come first, because the video mode, trigger and
 * start settings all depend on the model name read while connecting; StartCapture then lets the
 * driver call back with images. The callbacks are static and find their camera through the
 * registered host, so without a host images are dropped. Each accepted image is published into a
 * shared frame slot, and the view's frame-ready event is set. Property setters read the camera's
 * present state, change a few fields and write it back.
 */
#include "vantor3/devices/camera.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/win/kernel.h"

namespace {

// Held without ownership: image callbacks load this pointer on the driver's threads, so the host
// must stay alive for as long as a callback may still be using it.
std::atomic<QVX_CameraHost*> g_host{nullptr};
// Zero means not yet known. Connect asks the bus only then, and a failed or empty answer stays
// zero, so the next Connect asks again.
std::atomic<unsigned int> g_busCameraCount{0};

std::once_flag g_eventsOnce;
HANDLE g_frameReadyEvents[kCameraFrameSlotCount] = {};

// Number of images the driver can keep in the user buffers while a callback is waiting for its
// slot to be taken.
constexpr unsigned int kUserBufferCount = 30;

// How long an image callback waits for a view's thread to take the image before it; a slot
// whose wait ran out is not waited for again until its thread takes an image.
constexpr auto kSlotTakeWait = std::chrono::milliseconds(100);
std::atomic<bool> g_slotStalled[kCameraFrameSlotCount] = {};

// A slot holds one image. When the view's thread has not taken the last one yet (it was kept
// off the processor by a busy machine, or the driver hands over images it queued meanwhile),
// writing the next one over it would lose a frame: the callback waits for the take instead,
// while the driver keeps the images that come meanwhile in its buffers.
void WaitUntilSlotTaken(QVX_CameraHost& host, int target)
{
    // There is nobody to wait for when the target has no camera object or its view is busy;
    // waiting would only hold up the driver's callback.
    if (target < 0 || target >= kCameraFrameSlotCount || host.GetCamera(target) == nullptr || host.IsViewBusy(target))
        return;
    QVX_CameraFrameSlot& slot = g_CameraFrameSlots[target];
    const auto until = std::chrono::steady_clock::now() + kSlotTakeWait;
    for (;;) {
        {
            // The slot lock is held for the check alone and released before the sleep, otherwise
            // the view's thread could not get in to take the image.
            std::scoped_lock held(slot.lock);
            if (!slot.filled) {
                g_slotStalled[target].store(false);
                return;
            }
        }
        // A stalled slot gets a single check per image instead of another 100 ms wait, so a hung
        // view delays the driver once and not on every frame. The flag clears as soon as a check
        // finds the slot empty. In both cases the function just returns, and the caller goes on to
        // publish.
        if (g_slotStalled[target].load() || std::chrono::steady_clock::now() >= until) {
            g_slotStalled[target].store(true);
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
// Bytes of one 8-bit image at the sizes set in ConfigureVideoMode: 640 x 480 = 307200 and 752 x
// 480 = 360960.
constexpr unsigned int kMultiWavelengthFireflyImageBytes = 307200;
constexpr unsigned int kFireflyImageBytes = 360960;

}  // namespace

void QVX_SetCameraHost(QVX_CameraHost* host) { g_host.store(host); }
QVX_CameraHost* QVX_GetCameraHost() { return g_host.load(); }

HANDLE QVX_GetFrameReadyEvent(int view)
{
    if (view < 0 || view >= kCameraFrameSlotCount)
        return nullptr;
    // All events are created together on the first valid request, and call_once keeps simultaneous
    // callers from creating them twice. They are manual-reset and start unsignalled, so a set
    // event stays set until someone resets it.
    std::call_once(g_eventsOnce, [] {
        for (int i = 0; i < kCameraFrameSlotCount; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "%s%d", "PGRFrameReadyEvent", i);
            g_frameReadyEvents[i] = CreateEventA(nullptr, TRUE, FALSE, name);
        }
    });
    return g_frameReadyEvents[view];
}

QVX_Camera::QVX_Camera() = default;

QVX_Camera::~QVX_Camera() { Release(); }

// Makes the next Connect count the cameras on the bus again, which is needed after cameras were
// plugged in or removed.
void QVX_Camera::ForgetBusCameraCount() { g_busCameraCount.store(0); }

void QVX_Camera::SetCameraIndex(int view)
{
    // A camera object of an earlier index is given back whole (capture, user buffers).
    Release();
    cameraIndex_ = view;
}

// Returns true only for a model that the system type or edition can use. Its frame slot is then
// allocated, which has to happen before capture because an image that does not fit the slot is not
// published. When a later step fails, camera_ stays set until the next Connect or Release drops
// it.
bool QVX_Camera::Connect()
{
    if (cameraIndex_ < 0 || cameraIndex_ >= kCameraFrameSlotCount)
        return false;
    if (g_busCameraCount.load() == 0) {
        flycap::BusManager bus;
        unsigned int n = 0;
        if (bus.GetNumOfCameras(&n) == flycap::ErrorType::Ok)
            g_busCameraCount.store(n);
        if (g_busCameraCount.load() == 0)
            return false;
    }
    if (camera_)
        Release();
    camera_ = std::make_unique<flycap::Camera>();
    flycap::BusManager bus;
    flycap::PGRGuid guid;
    // The view index is not the bus position: the camera list maps one to the other.
    if (bus.GetCameraFromIndex(TheCameraList.entry[cameraIndex_].busIndex, &guid) != flycap::ErrorType::Ok)
        return false;
    camera_->Connect(&guid);
    flycap::CameraInfo info;
    if (camera_->GetCameraInfo(&info) != flycap::ErrorType::Ok)
        return false;
    SetModelName(info.modelName);
    serialNumber_ = info.serialNumber;
    QVX_CameraFrameSlot& slot = g_CameraFrameSlots[cameraIndex_];
    // The editions without photometry (acquisition-system, 3D and recording-system editions) list
    // their Firefly MV cameras (and only those) as the views' cameras: they deliver its live
    // frames like a photometry system's behaviour camera. Without them its Cameras configuration
    // would show nothing.
    const bool behaviourSystemCamera = TheCameraList.Edition().TakesBehaviourCameras();
    // The Firefly MV path also marks the camera as using user buffers, which Release checks when
    // it decides whether to detach and free them.
    if (IsFireflyMV() && (systemType_ == 6 || IsMultiWavelength() || behaviourSystemCamera)) {
        slot.Allocate(kFireflyFrameSlotBytes);
        usesUserBuffers_ = true;
        return true;
    }
    if (IsGrasshopper3() && IsMultiWavelength()) {
        slot.Allocate(kGrasshopperFrameSlotBytes);
        usesUserBuffers_ = false;
        return true;
    }
    return false;
}

// Sets up a view that has no hardware of its own. camera_ stays null, so the methods that need a
// device return early, and the slot is filled by the callback of camera 1 through the
// split-channel view.
bool QVX_Camera::ConnectVirtual()
{
    // The split view comes right after the real ones: index 3 for system type 7 with two
    // Grasshopper3 cameras, index 2 for type 8 with one. Other system types get -1 and are
    // refused.
    int split = systemType_ == 7 ? 3 : systemType_ == 8 ? 2 : -1;
    bool fits = (systemType_ == 7 && TheCameraList.grasshopper3Count == 2) ||
                (systemType_ == 8 && TheCameraList.grasshopper3Count == 1);
    if (!fits || cameraIndex_ != split)
        return false;
    modelName_ = kModelVirtualGrasshopper3;
    serialNumber_ = 111;
    // The view shows the second channel of camera 1's photometry frame.
    frameWidth_ = 800;
    frameHeight_ = 600;
    g_CameraFrameSlots[cameraIndex_].Allocate(kGrasshopperFrameSlotBytes);
    return true;
}

void QVX_Camera::ConfigureTrigger()
{
    if (!camera_)
        return;
    flycap::TriggerMode mode;
    // Read first so that fields not set below keep the camera's values. For a model that is
    // neither Grasshopper3 nor Firefly MV, that includes the mode number.
    camera_->GetTriggerMode(&mode);
    mode.onOff = true;
    mode.polarity = 1;
    mode.source = 0;
    mode.parameter = 0;
    if (IsGrasshopper3())
        mode.mode = 14;
    else if (IsFireflyMV())
        mode.mode = 0;
    camera_->SetTriggerMode(&mode);
    for (unsigned int reg : {0x11F8u, 0x1110u, 0x1120u, 0x1130u, 0x1140u})
        camera_->WriteRegister(reg, 0, false);
}

void QVX_Camera::ConfigureFreeRun()
{
    if (!camera_)
        return;
    // A camera that an earlier run left waiting for external triggers keeps waiting until it is
    // told otherwise; without a trigger source it would never deliver a frame.
    flycap::TriggerMode mode;
    camera_->GetTriggerMode(&mode);
    // A camera that already runs freely is left alone, with no needless write.
    if (!mode.onOff)
        return;
    mode.onOff = false;
    camera_->SetTriggerMode(&mode);
}

void QVX_Camera::FreeUserBuffers()
{
    // The driver must let go of the buffers before they are freed, or it could still write an
    // image into released memory. With no buffers allocated, free receives null and does nothing.
    if (camera_)
        camera_->SetUserBuffers(nullptr, 0, 0);
    std::free(userBuffers_);
    userBuffers_ = nullptr;
}

// Gives the driver one aligned block divided into kUserBufferCount buffers. The old block is
// released first, so repeated calls do not leak, and a packet size of 0 or a failed allocation
// leaves the camera without user buffers.
void QVX_Camera::SetUserBuffersFor(unsigned int packetSize)
{
    FreeUserBuffers();
    if (packetSize == 0)
        return;
    unsigned int imageBytes = IsMultiWavelength() ? kMultiWavelengthFireflyImageBytes : kFireflyImageBytes;
    // Rounds the image up to whole packets: 360960 bytes with 2000-byte packets need 181 packets,
    // so each buffer gets 362000 bytes.
    unsigned int size = packetSize * ((imageBytes + packetSize - 1) / packetSize);
    std::size_t total = static_cast<std::size_t>(size) * kUserBufferCount;
    // aligned_alloc requires a size that is a multiple of the alignment. The total is computed in
    // size_t so that the multiplication is not limited to 32 bits.
    total = (total + 15) / 16 * 16;
    userBuffers_ = static_cast<unsigned char*>(std::aligned_alloc(16, total));
    if (!userBuffers_)
        return;
    camera_->SetUserBuffers(userBuffers_, static_cast<int>(size), static_cast<int>(kUserBufferCount));
}

// Applies one Format7 image mode, and the caller must have checked camera_. An unsupported mode or
// pixel format, or settings that fail validation, end the call before anything is written to the
// camera. With useModeMaximum, w and h are ignored and the size comes from the mode's limits.
void QVX_Camera::ConfigureFormat7(flycap::Mode mode, unsigned int x, unsigned int y, unsigned int w,
                                  unsigned int h, bool useModeMaximum, unsigned int trimWidth,
                                  flycap::PixelFormat format, bool userBuffers)
{
    flycap::Format7Info info;
    info.mode = mode;
    bool supported = false;
    if (camera_->GetFormat7Info(&info, &supported) != flycap::ErrorType::Ok || !supported ||
        (info.pixelFormatBitField & format) == 0)
        return;
    flycap::Format7ImageSettings s;
    s.mode = mode;
    s.offsetX = x;
    s.offsetY = y;
    if (useModeMaximum) {
        // The comparison keeps the unsigned subtraction from wrapping. In positioning mode the
        // trim is 160 and the offset 80, so a maximum width of 960 would give 800 columns with 80
        // left out on each side.
        s.width = info.maxWidth > trimWidth ? info.maxWidth - trimWidth : 0;
        s.height = info.maxHeight;
    } else {
        s.width = w;
        s.height = h;
    }
    s.pixelFormat = format;
    bool valid = false;
    flycap::Format7PacketInfo packets;
    if (camera_->ValidateFormat7Settings(&s, &valid, &packets) != flycap::ErrorType::Ok)
        return;
    camera_->SetFormat7Configuration(&s, packets.recommendedBytesPerPacket);
    flycap::FC2Config config;
    config.numImageNotifications = 1;
    if (camera_->SetConfiguration(&config) != flycap::ErrorType::Ok)
        return;
    // Comes last because the buffer size depends on the packet size the camera recommended during
    // validation.
    if (userBuffers)
        SetUserBuffersFor(packets.recommendedBytesPerPacket);
}

void QVX_Camera::ConfigureVideoMode()
{
    if (!camera_)
        return;
    // The model tests below use the name stored by Connect or ConnectVirtual; a model they do not
    // recognise keeps its present video mode.
    flycap::CameraInfo info;
    camera_->GetCameraInfo(&info);
    const bool multi = IsMultiWavelength();
    if (IsFireflyMV03MTC() || IsFireflyMV03MTM()) {
        flycap::PixelFormat format = IsFireflyMV03MTC() ? flycap::PIXEL_FORMAT_RAW8 : flycap::PIXEL_FORMAT_MONO8;
        ConfigureFormat7(flycap::MODE_0, 0, 0, multi ? 640 : 752, 480, false, 0, format, true);
    } else if (IsGrasshopper3()) {
        if (positioningMode_)
            ConfigureFormat7(flycap::MODE_1, 80, 0, 0, 0, true, 160, flycap::PIXEL_FORMAT_MONO8, false);
        else if (multi)
            ConfigureFormat7(flycap::MODE_7, static_cast<unsigned int>(std::max(roiOffsetX_, 0)),
                             static_cast<unsigned int>(std::max(roiOffsetY_, 0)), 800, 600, false, 0,
                             flycap::PIXEL_FORMAT_MONO16, false);
        else
            ConfigureFormat7(flycap::MODE_7, 0, 0, 0, 0, true, 0, flycap::PIXEL_FORMAT_MONO16, false);
    }
}

// Brings a connected camera to its starting state: control modes first, then frame size and image
// values by view type, then shutter and embedded data. The later setters read each property back
// from the camera, so they build on the modes written here.
void QVX_Camera::ApplyStartSettings()
{
    maxFrameRate_ = TheCameraList.maxFrameRate;
    // The limit must be applied before the shutter is chosen further down, because GetMaxShutter
    // looks the value up by frameRate_.
    if (frameRate_ > maxFrameRate_)
        frameRate_ = maxFrameRate_;
    if (!camera_)
        return;

    // Manual frame rate, and the image properties in the control modes the camera offers.
    flycap::Property fr(flycap::FRAME_RATE);
    if (camera_->GetProperty(&fr) == flycap::ErrorType::Ok) {
        // Only the automatic mode is switched off; the rate value just read is written back
        // unchanged, and frameRate_ is not sent here.
        fr.autoManualMode = false;
        camera_->SetProperty(&fr, false);
    }
    flycap::PropertyInfo info;
    if (ReadProperty(flycap::BRIGHTNESS, &info, &brightness_) && info.present) {
        brightness_.absControl = info.absValSupported;
        brightness_.autoManualMode = info.autoSupported;
        camera_->SetProperty(&brightness_, false);
    }
    if (ReadProperty(flycap::GAIN, &info, &gain_) && info.present) {
        gain_.autoManualMode = false;
        gain_.absControl = info.absValSupported;
        camera_->SetProperty(&gain_, false);
    }
    if (ReadProperty(flycap::SHUTTER, &info, &shutter_) && info.present) {
        shutter_.autoManualMode = false;
        shutter_.absControl = true;
        camera_->SetProperty(&shutter_, false);
    }
    if (ReadProperty(flycap::WHITE_BALANCE, &info, &whiteBalance_) && info.present) {
        whiteBalance_.autoManualMode = false;
        whiteBalance_.absControl = info.absValSupported;
        whiteBalance_.onOff = info.onOffSupported;
        camera_->SetProperty(&whiteBalance_, false);
    }

    auto midBrightness = [this] {
        int lo = GetBrightnessMin(), hi = GetBrightnessMax();
        // Midpoint of the reported range: 0 to 255 gives 127. If the property cannot be read, both
        // ends are 0 and so is the result.
        return lo + (hi - lo) / 2;
    };
    if (IsMultiWavelength()) {
        QVX_CameraHost* host = g_host.load();
        // Without a host the view type is 0, which matches neither branch, so frame size,
        // brightness and gain stay as they are. The sizes below match the image sizes
        // ConfigureVideoMode requests for multi-wavelength systems.
        int viewType = host ? host->GetViewType(cameraIndex_) : 0;
        if (viewType == 1) {
            frameWidth_ = 640;
            frameHeight_ = 480;
            SetBrightness(midBrightness());
            if (IsFireflyMV03MTC())
                SetWhiteBalance(470, 650);
            SetGain(0.0f);
        } else if (viewType == 2) {
            frameWidth_ = 800;
            frameHeight_ = 600;
            SetBrightness(1);
            SetGain(GetGainMax());
        }
    } else {
        frameWidth_ = 752;
        frameHeight_ = 480;
        SetBrightness(midBrightness());
        if (IsFireflyMV03MTC())
            SetWhiteBalance(470, 650);
        SetGain(0.0f);
    }

    if (IsGrasshopper3())
        SetShutter(31.999f);
    else if (IsFireflyMV())
        SetShutter(GetMaxShutter());

    flycap::EmbeddedImageInfo em;
    if (camera_->GetEmbeddedImageInfo(&em) == flycap::ErrorType::Ok) {
        // OnImage needs the pin state to tell the two channels apart and passes the frame counter
        // on with each image. The fields switched off below are not read there.
        em.timestamp.onOff = true;
        em.frameCounter.onOff = true;
        em.GPIOPinState.onOff = true;
        em.gain.onOff = false;
        em.shutter.onOff = false;
        em.brightness.onOff = false;
        em.exposure.onOff = false;
        em.whiteBalance.onOff = false;
        em.strobePattern.onOff = false;
        em.ROIPosition.onOff = false;
        camera_->SetEmbeddedImageInfo(&em);
    }
}

void QVX_Camera::ApplyCameraSettings(const QVX_CameraSettings& settings)
{
    frameRate_ = settings.frameRate;
    // Stored settings may come with a higher rate than the camera list allows, so the same limit
    // applies as at start.
    if (frameRate_ > TheCameraList.maxFrameRate)
        frameRate_ = TheCameraList.maxFrameRate;
    SetGain(static_cast<float>(settings.gain));
    flycap::PropertyInfo info;
    if (ReadProperty(flycap::BRIGHTNESS, &info, &brightness_)) {
        // Written before SetBrightness, which reads the property back from the camera and
        // therefore carries this automatic mode along with the new value.
        brightness_.autoManualMode = settings.autoBrightness;
        camera_->SetProperty(&brightness_, false);
    }
    SetBrightness(settings.brightness);
    SetShutter(settings.shutter);
    SetWhiteBalance(settings.whiteBalanceRed, settings.whiteBalanceBlue);
}

void QVX_Camera::StartCapture()
{
    if (!camera_ || cameraIndex_ < 0 || cameraIndex_ > 3)
        return;
    // Capture starts with a null context pointer, so the view index has to be built into the
    // function: one callback for each index from 0 to 3. That is why an index above 3 is refused,
    // and adding a view needs another callback here.
    static const flycap::ImageEventCallback callbacks[4] = {ImageCallback0, ImageCallback1, ImageCallback2,
                                                            ImageCallback3};
    flycap::Error e = camera_->StartCapture(callbacks[cameraIndex_], nullptr);
    if (e != flycap::ErrorType::Ok)
        std::fprintf(stderr, "Camera %d: capture could not be started (%s)\n", cameraIndex_, e.Description());
}

void QVX_Camera::StartCaptureUnless(bool skip)
{
    if (!skip)
        StartCapture();
}

void QVX_Camera::StopCapture()
{
    if (camera_)
        camera_->StopCapture();
}

// Can be called repeatedly, since camera_ is null after the first call and the rest is skipped.
// The order matters: capture stops before the user buffers are freed, because the driver fills
// them while capturing, and the buffers are detached while the camera is still connected.
void QVX_Camera::Release()
{
    if (IsVirtualGrasshopper3() || !camera_) {
        camera_.reset();
        return;
    }
    camera_->StopCapture();
    if (usesUserBuffers_ || userBuffers_)
        FreeUserBuffers();
    camera_->Disconnect();
    camera_.reset();
}

// Reads the strobe settings of the pin, changes them and writes them back; if the pin cannot be
// read, nothing is written.
void QVX_Camera::EnableStrobe(unsigned int pin)
{
    if (!camera_)
        return;
    flycap::StrobeControl s;
    s.source = pin;
    if (camera_->GetStrobe(&s) != flycap::ErrorType::Ok)
        return;
    s.onOff = true;
    s.polarity = 1;
    s.duration = 10.0f;
    camera_->SetStrobe(&s, false);
}

void QVX_Camera::DisableStrobe(unsigned int pin)
{
    if (!camera_)
        return;
    flycap::StrobeControl s;
    s.source = pin;
    if (camera_->GetStrobe(&s) != flycap::ErrorType::Ok)
        return;
    s.onOff = false;
    camera_->SetStrobe(&s, false);
}

// ---- properties ----------------------------------------------------------------------------

bool QVX_Camera::ReadProperty(flycap::PropertyType type, flycap::PropertyInfo* info, flycap::Property* prop)
{
    // Common first step of the getters and setters. It fetches the property's limits and then its
    // present value, so a setter that changes one field writes the others back as the camera holds
    // them. False means there is no camera or a read failed, and the value must not be used.
    if (!camera_)
        return false;
    *info = flycap::PropertyInfo(type);
    if (camera_->GetPropertyInfo(info) != flycap::ErrorType::Ok)
        return false;
    *prop = flycap::Property(type);
    return camera_->GetProperty(prop) == flycap::ErrorType::Ok;
}

int QVX_Camera::GetBrightness()
{
    flycap::PropertyInfo info;
    // Refreshes the cached brightness_ as a side effect. A result of 0 can be a real value or a
    // failed read.
    return ReadProperty(flycap::BRIGHTNESS, &info, &brightness_) ? static_cast<int>(brightness_.valueA) : 0;
}

void QVX_Camera::SetBrightness(int value)
{
    flycap::PropertyInfo info;
    if (!ReadProperty(flycap::BRIGHTNESS, &info, &brightness_))
        return;
    // Absolute control must be off for the camera to take the integer valueA instead of absValue.
    // Negative input becomes 0; the upper limit is not checked here.
    if (info.absValSupported)
        brightness_.absControl = false;
    brightness_.valueA = static_cast<unsigned int>(std::max(value, 0));
    camera_->SetProperty(&brightness_, false);
}

int QVX_Camera::GetBrightnessMin()
{
    flycap::PropertyInfo info;
    // Read into a local so that a query for the limits leaves the cached brightness_ untouched.
    flycap::Property p;
    return ReadProperty(flycap::BRIGHTNESS, &info, &p) ? static_cast<int>(info.min) : 0;
}

int QVX_Camera::GetBrightnessMax()
{
    flycap::PropertyInfo info;
    flycap::Property p;
    return ReadProperty(flycap::BRIGHTNESS, &info, &p) ? static_cast<int>(info.max) : 0;
}

bool QVX_Camera::GetBrightnessAuto()
{
    flycap::PropertyInfo info;
    return ReadProperty(flycap::BRIGHTNESS, &info, &brightness_) && brightness_.autoManualMode;
}

void QVX_Camera::SetBrightnessAuto(bool on)
{
    flycap::PropertyInfo info;
    if (!ReadProperty(flycap::BRIGHTNESS, &info, &brightness_))
        return;
    brightness_.autoManualMode = on;
    camera_->SetProperty(&brightness_, false);
}

float QVX_Camera::GetGain()
{
    // Gain is handled in the camera's integer units although the interface uses float; GetGainMin
    // and GetGainMax report limits in the same units.
    flycap::PropertyInfo info;
    return ReadProperty(flycap::GAIN, &info, &gain_) ? static_cast<float>(gain_.valueA) : 0.0f;
}

void QVX_Camera::SetGain(float value)
{
    flycap::PropertyInfo info;
    if (!ReadProperty(flycap::GAIN, &info, &gain_))
        return;
    // The fraction is cut off, so 2.9 is sent as 2, and zero or negative input becomes 0.
    gain_.valueA = value > 0.0f ? static_cast<unsigned int>(value) : 0u;
    if (info.absValSupported)
        gain_.absControl = false;
    camera_->SetProperty(&gain_, false);
}

float QVX_Camera::GetGainMin()
{
    flycap::PropertyInfo info;
    flycap::Property p;
    return ReadProperty(flycap::GAIN, &info, &p) ? static_cast<float>(info.min) : 0.0f;
}

float QVX_Camera::GetGainMax()
{
    flycap::PropertyInfo info;
    flycap::Property p;
    return ReadProperty(flycap::GAIN, &info, &p) ? static_cast<float>(info.max) : 0.0f;
}

float QVX_Camera::GetShutter()
{
    flycap::PropertyInfo info;
    if (!ReadProperty(flycap::SHUTTER, &info, &shutter_))
        return 0.0f;
    // Takes the same branch as SetShutter, so value and limits are absolute where the camera
    // supports that and raw integer units elsewhere.
    return info.absValSupported ? shutter_.absValue : static_cast<float>(shutter_.valueA);
}

void QVX_Camera::SetShutter(float ms)
{
    flycap::PropertyInfo info;
    if (!ReadProperty(flycap::SHUTTER, &info, &shutter_))
        return;
    shutter_.onOff = true;
    shutter_.autoManualMode = false;
    // Cameras with absolute support keep the fraction, such as 31.999; the others get the whole
    // part, with negative input raised to 0.
    if (info.absValSupported) {
        shutter_.absControl = true;
        shutter_.absValue = ms;
    } else {
        shutter_.absControl = false;
        shutter_.valueA = ms > 0.0f ? static_cast<unsigned int>(ms) : 0u;
    }
    camera_->SetProperty(&shutter_, false);
}

float QVX_Camera::GetShutterMin()
{
    flycap::PropertyInfo info;
    flycap::Property p;
    if (!ReadProperty(flycap::SHUTTER, &info, &p))
        return 0.0f;
    return info.absValSupported ? info.absMin : static_cast<float>(info.min);
}

// Looks up the longest shutter by system type, model and frame rate, so frameRate_ must be settled
// before the call. For example, type 6 with a Firefly MV gives 3.0 at rate 50 and 16.0 at 30,
// while types 7 and 8 know only rate 30 for that model. A combination without an entry gives 0.
float QVX_Camera::GetMaxShutter() const
{
    const bool firefly = IsFireflyMV();
    switch (systemType_) {
    case 7:
        if (IsGrasshopper3())
            return 31.999f;
        return firefly && frameRate_ == 30 ? 16.0f : 0.0f;
    case 8:
        if (IsGrasshopper3())
            return 32.996f;
        return firefly && frameRate_ == 30 ? 16.0f : 0.0f;
    case 6:
        if (!firefly)
            return 0.0f;
        switch (frameRate_) {
        case 60: return 0.1f;
        case 50: return 3.0f;
        case 40: return 8.0f;
        case 30: return 16.0f;
        case 20: return 33.0f;
        case 15: return 49.0f;
        case 10: return 65.0f;
        default: return 0.0f;
        }
    default:
        return 0.0f;
    }
}

void QVX_Camera::ApplyMaxShutter(bool apply)
{
    // The flag matters only to the Firefly MV; a Grasshopper3 gets its fixed shutter either way.
    if (IsGrasshopper3())
        SetShutter(31.999f);
    else if (IsFireflyMV() && apply)
        SetShutter(GetMaxShutter());
}

int QVX_Camera::GetWhiteBalanceRed()
{
    flycap::PropertyInfo info;
    return ReadProperty(flycap::WHITE_BALANCE, &info, &whiteBalance_) ? static_cast<int>(whiteBalance_.valueA) : 0;
}

int QVX_Camera::GetWhiteBalanceBlue()
{
    flycap::PropertyInfo info;
    return ReadProperty(flycap::WHITE_BALANCE, &info, &whiteBalance_) ? static_cast<int>(whiteBalance_.valueB) : 0;
}

void QVX_Camera::SetWhiteBalanceRed(int value)
{
    flycap::PropertyInfo info;
    if (!ReadProperty(flycap::WHITE_BALANCE, &info, &whiteBalance_))
        return;
    // Red is held in valueA and blue in valueB of the same property, so blue goes back with the
    // value just read.
    whiteBalance_.valueA = static_cast<unsigned int>(std::max(value, 0));
    camera_->SetProperty(&whiteBalance_, false);
}

void QVX_Camera::SetWhiteBalanceBlue(int value)
{
    flycap::PropertyInfo info;
    if (!ReadProperty(flycap::WHITE_BALANCE, &info, &whiteBalance_))
        return;
    whiteBalance_.valueB = static_cast<unsigned int>(std::max(value, 0));
    camera_->SetProperty(&whiteBalance_, false);
}

void QVX_Camera::SetWhiteBalance(int red, int blue)
{
    flycap::PropertyInfo info;
    if (!ReadProperty(flycap::WHITE_BALANCE, &info, &whiteBalance_))
        return;
    // Both channels go out in a single write, so the camera never runs with one new and one old
    // value in between.
    whiteBalance_.valueA = static_cast<unsigned int>(std::max(red, 0));
    whiteBalance_.valueB = static_cast<unsigned int>(std::max(blue, 0));
    camera_->SetProperty(&whiteBalance_, false);
}

int QVX_Camera::GetWhiteBalanceMin()
{
    flycap::PropertyInfo info;
    flycap::Property p;
    if (!ReadProperty(flycap::WHITE_BALANCE, &info, &p))
        return 0;
    // Absolute limits lose their fraction in the conversion to int.
    return info.absValSupported ? static_cast<int>(info.absMin) : static_cast<int>(info.min);
}

int QVX_Camera::GetWhiteBalanceMax()
{
    flycap::PropertyInfo info;
    flycap::Property p;
    if (!ReadProperty(flycap::WHITE_BALANCE, &info, &p))
        return 0;
    return info.absValSupported ? static_cast<int>(info.absMax) : static_cast<int>(info.max);
}

// ---- image callbacks -------------------------------------------------------------------------

void QVX_Camera::ImageCallback0(flycap::Image* image, const void*) { OnImage(0, image); }
void QVX_Camera::ImageCallback1(flycap::Image* image, const void*) { OnImage(1, image); }
void QVX_Camera::ImageCallback2(flycap::Image* image, const void*) { OnImage(2, image); }
void QVX_Camera::ImageCallback3(flycap::Image* image, const void*) { OnImage(3, image); }

// Runs on the driver's thread for each image of camera k. Images are dropped while any view is
// suspended, outside the cameras configuration, or while view k is busy. Otherwise it waits for
// the target slot to be free, publishes under the processor's lock and signals the view that owns
// the slot.
void QVX_Camera::OnImage(int k, flycap::Image* image)
{
    QVX_CameraHost* host = g_host.load();
    if (!host || !image)
        return;
    QVX_Camera* cam = host->GetCamera(k);
    if (!cam || !cam->camera_)
        return;
    if (host->IsAnyViewSuspended() || !host->IsCamerasConfiguration() || host->IsViewBusy(k))
        return;
    const unsigned char* data = image->GetData();
    const std::size_t size = image->GetDataSize();
    if (!data || size == 0)
        return;
    const flycap::ImageMetadata md = image->GetMetadata();
    const auto targetView = [&] {
        // On a multi-wavelength system camera 1 may deliver two channels in turn, told apart by
        // bit 28 of the pin state: 0x10000000 goes to view 1, and 0 goes to the split-channel
        // view. All other images stay with view k.
        if (k == 1 && cam->IsMultiWavelength() && host->GetViewType(1) == 2)
            return (md.embeddedGPIOPinState & (1u << 28)) ? 1 : host->GetSplitChannelView();
        return k;
    };
    // Outside the processor's lock: the view's thread takes the image under it.
    WaitUntilSlotTaken(*host, targetView());

    host->LockProcessor(k);
    // Worked out again under the lock, because the host's view type or split-channel view may have
    // changed during the wait.
    const int target = targetView();
    // A target view without a slot buffer large enough (no split-channel camera was set up,
    // or an image larger than the configured mode) gets nothing rather than a write past
    // the buffer.
    if (target >= 0 && target < kCameraFrameSlotCount) {
        const flycap::PixelFormat format = image->GetPixelFormat();
        // The event is set only when Publish reports success, so a rejected image does not wake
        // the view's thread.
        if (g_CameraFrameSlots[target].Publish(data, size, static_cast<int>(image->GetCols()),
                                               static_cast<int>(image->GetRows()), static_cast<int>(image->GetStride()),
                                               format, static_cast<int>(flycap::BytesPerPixel(format)),
                                               image->GetTimeStamp(), md.embeddedFrameCounter, md.embeddedGPIOPinState))
            SetEvent(QVX_GetFrameReadyEvent(target));
    }
    // The lock is of processor k even when the image went to the split-channel view. Every path
    // after LockProcessor must reach this line, so a new early return in between would have to
    // unlock first.
    host->UnlockProcessor(k);
}
