/*
 * Turns ticks of the rig clock into camera frames. The constructor builds the scene named by the
 * rig entry and fills the property table and default controls for the model. Start stores a sink;
 * from then on Tick decides whether a frame is due, Render draws the scene through the current
 * Format7 window into frame_, and the sink receives a DeviceFrame that points at that buffer.
 * mutex_ guards the state that changes after construction, and Tick holds it until the sink
 * returns, so a sink must not call a locking method of the same camera from inside OnFrame.
 */
#include "platform/rig/simcamera.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace rig {

using namespace flycap;

// The text must match exactly. Any other text keeps the struct's defaults, a 640 x 480 mono USB 2
// camera with a top rate of 60 frames per second, so an unknown model is not an error. The two
// Firefly names share one branch and differ in colour alone.
CameraModelInfo ModelInfoFor(const std::string& model)
{
    CameraModelInfo m;
    if (model == "Firefly MV FMVU-03MTC" || model == "Firefly MV FMVU-03MTM") {
        m.sensorWidth = 752;
        m.sensorHeight = 480;
        m.color = model == "Firefly MV FMVU-03MTC";
        m.interface = InterfaceType::Usb2;
        m.maxFrameRate = 60.0;
        m.usbProduct = kBehaviourCameraProduct;
    } else if (model == "Grasshopper3 GS3-U3-23S6M") {
        m.sensorWidth = 1920;
        m.sensorHeight = 1200;
        m.color = false;
        m.interface = InterfaceType::Usb3;
        m.maxFrameRate = 163.0;
        m.usbProduct = kPhotometryCameraProduct;
        m.grasshopper = true;
    }
    return m;
}

namespace {

// Default packet sizes that ModeInfo reports and the constructor copies into controls_.packetSize.
// Each lies inside the minimum and maximum that ModeInfo gives for the same model, and must stay
// there if changed.
constexpr unsigned int kFireflyPacket = 3004;
constexpr unsigned int kGrasshopperPacket = 24000;

}  // namespace

// model_ is worked out in the initialiser list because the scene sizes, the property table and the
// default format below are all taken from it.
SimCamera::SimCamera(const RigCameraEntry& entry, const PGRGuid& guid, double scenePeriodUs)
    : entry_(entry), model_(ModelInfoFor(entry.model)), guid_(guid)
{
    // Converts a period in microseconds into a rate: 40000 gives 25 frames per second. A zero or
    // negative period falls back to 30, which also avoids dividing by zero.
    const double fps = scenePeriodUs > 0.0 ? 1e6 / scenePeriodUs : 30.0;
    if (entry_.scene == SceneKind::Arena) {
        ArenaSceneOptions o;
        o.width = model_.sensorWidth;
        o.height = model_.sensorHeight;
        o.seed = entry_.seed;
        o.ledCount = entry_.leds;
        o.markerCount = entry_.markers;
        o.framesPerSecond = fps;
        arena_ = std::make_unique<ArenaScene>(o);
    } else if (entry_.scene == SceneKind::Fiber) {
        FiberSceneOptions o;
        o.width = model_.sensorWidth;
        o.height = model_.sensorHeight;
        o.seed = entry_.seed;
        o.fiberCount = entry_.fibers;
        o.framesPerSecond = fps;
        if (!model_.grasshopper) {
            // A small sensor is read whole, at most 640 columns wide: the bundle sits 30
            // pixels right of that picture's centre, as on the large sensor's window.
            const unsigned int readWidth = std::min(model_.sensorWidth, 640u);
            // For a sensor 752 or 640 columns wide readWidth is 640, so this gives (640 - 60) / 2
            // + 60 = 350, which is 30 to the right of the centre column 320.
            o.bundleX = (readWidth - 60) / 2 + 60;
            o.bundleY = model_.sensorHeight / 2;
        }
        fiber_ = std::make_unique<FiberScene>(o);
    } else if (entry_.scene == SceneKind::Chessboard) {
        ChessboardSceneOptions o;
        o.width = model_.sensorWidth;
        o.height = model_.sensorHeight;
        o.view = entry_.boardView;
        o.cameraCount = entry_.boardCameras;
        o.holdFrames = entry_.boardHold;
        chessboard_ = std::make_unique<ChessboardScene>(o);
        // A chessboard camera owns two scenes at once, and boardAway_ decides in Render which one
        // is shown. The marker scene takes the board's options as its layout, so both are built
        // for the same picture size.
        MarkerSceneOptions m;
        m.layout = o;
        // At least one marker is asked for, even when the entry gives none, so the picture without
        // the board still has something to find.
        m.markerCount = std::max(entry_.markers, 1u);
        markers_ = std::make_unique<MarkerScene>(m);
        boardAway_ = entry_.boardAway;
    } else if (entry_.scene == SceneKind::Video) {
        // When Open yields no scene, video_ stays null and Render falls through to its plain grey
        // pattern; the reason is left in sceneError_.
        video_ = VideoScene::Open(entry_.videoFile, model_.sensorWidth, model_.sensorHeight, &sceneError_);
    }

    // The raw range and the absolute range of a property are two scales for the same setting,
    // converted linearly into each other. A type that is not added here is refused by SetProperty
    // with NotSupported.
    if (model_.grasshopper) {
        AddProperty(BRIGHTNESS, 0, 4095, true, 0.0f, 12.5f, false, false, 0);
        AddProperty(GAIN, 0, 511, true, 0.0f, 47.99f, true, false, 0);
        AddProperty(SHUTTER, 1, 4095, true, 0.006f, 4000.0f, true, false, 1000);
        // The initial raw value also sets the free-running rate at power-on: 1 + 162 * 999 / 4094
        // is about 40.5 frames per second here.
        AddProperty(FRAME_RATE, 1, 4095, true, 1.0f, static_cast<float>(model_.maxFrameRate), true, true, 1000);
    } else if (model_.sensorWidth == 752) {
        // This branch is chosen by sensor width, which works because 752 belongs to the two
        // Firefly models alone in ModelInfoFor. A new model of that width would get these ranges
        // too.
        AddProperty(BRIGHTNESS, 0, 255, true, 0.0f, 6.24f, true, false, 0);
        AddProperty(GAIN, 16, 64, true, 0.0f, 12.04f, true, false, 16);
        AddProperty(SHUTTER, 1, 1087, true, 0.02f, 66.63f, true, false, 480);
        AddProperty(FRAME_RATE, 1, 480, true, 1.0f, static_cast<float>(model_.maxFrameRate), true, true, 240);
        if (model_.color)
            AddProperty(WHITE_BALANCE, 0, 1023, false, 0.0f, 0.0f, true, true, 512);
    } else {
        AddProperty(BRIGHTNESS, 0, 255, false, 0.0f, 0.0f, false, false, 0);
        AddProperty(GAIN, 0, 255, false, 0.0f, 0.0f, false, false, 0);
        AddProperty(SHUTTER, 1, 1000, true, 0.01f, 100.0f, false, false, 500);
        // With these ranges the raw value equals the rate, so the initial 30 means 30 frames per
        // second.
        AddProperty(FRAME_RATE, 1, 60, true, 1.0f, static_cast<float>(model_.maxFrameRate), false, true, 30);
    }

    // The camera starts with the full picture of mode 0. ModeInfo accepts MODE_0 for each model,
    // so its result needs no check here.
    Format7Info info;
    ModeInfo(MODE_0, &info);
    controls_.format7.mode = MODE_0;
    controls_.format7.width = info.maxWidth;
    controls_.format7.height = info.maxHeight;
    controls_.format7.pixelFormat = model_.color ? PIXEL_FORMAT_RAW8 : PIXEL_FORMAT_MONO8;
    controls_.packetSize = info.packetSize;
    for (EmbeddedImageInfoProperty* p :
         {&controls_.embedded.timestamp, &controls_.embedded.gain, &controls_.embedded.shutter,
          &controls_.embedded.brightness, &controls_.embedded.exposure, &controls_.embedded.whiteBalance,
          &controls_.embedded.frameCounter, &controls_.embedded.strobePattern,
          &controls_.embedded.GPIOPinState, &controls_.embedded.ROIPosition})
        p->available = true;
    for (unsigned int i = 0; i < kGpioPinCount; ++i)
        controls_.strobe[i].source = i;
}

// Registers one property as present, switched on and manually settable, with its raw value at
// initial. The absolute value is derived from that, so the two agree before the first SetProperty.
void SimCamera::AddProperty(PropertyType type, unsigned int min, unsigned int max, bool absSupported,
                            float absMin, float absMax, bool autoSupported, bool onOffSupported,
                            unsigned int initial)
{
    PropertyState s;
    s.info.type = type;
    s.info.present = true;
    s.info.autoSupported = autoSupported;
    s.info.manualSupported = true;
    s.info.onOffSupported = onOffSupported;
    s.info.absValSupported = absSupported;
    s.info.readOutSupported = true;
    s.info.min = min;
    s.info.max = max;
    s.info.absMin = absMin;
    s.info.absMax = absMax;
    s.value.type = type;
    s.value.present = true;
    s.value.onOff = true;
    s.value.valueA = initial;
    s.value.valueB = initial;
    // Firefly shutter: 0.02 + 66.61 * (480 - 1) / (1087 - 1) is about 29.4. The subtraction is
    // unsigned, so initial must not be below min. Equal limits would divide by zero and give
    // absMin instead.
    s.value.absValue = max > min ? absMin + (absMax - absMin) * static_cast<float>(initial - min) /
                                                static_cast<float>(max - min)
                                 : absMin;
    properties_[type] = s;
}

// Reads model_ alone, which is fixed after construction, and so needs no lock; the constructor and
// GetFormat7Info both rely on that. For a mode the model lacks it returns false and leaves info at
// its defaults apart from the mode.
bool SimCamera::ModeInfo(Mode mode, Format7Info* info) const
{
    *info = Format7Info();
    info->mode = mode;
    if (model_.grasshopper) {
        if (mode != MODE_0 && mode != MODE_1 && mode != MODE_7)
            return false;
        // MODE_1 joins 2 x 2 sensor pixels, so 1920 x 1200 becomes 960 x 600. Render works out the
        // same factor to get back to sensor positions, and the two must agree or it would read
        // outside the scene image.
        unsigned int bin = mode == MODE_1 ? 2 : 1;
        info->maxWidth = model_.sensorWidth / bin;
        info->maxHeight = model_.sensorHeight / bin;
        info->offsetHStepSize = 4;
        info->offsetVStepSize = 2;
        info->imageHStepSize = 16;
        info->imageVStepSize = 2;
        info->pixelFormatBitField = PIXEL_FORMAT_MONO8 | PIXEL_FORMAT_MONO16 |
                                    (mode == MODE_1 ? 0u : static_cast<std::uint32_t>(PIXEL_FORMAT_RAW8));
        info->packetSize = kGrasshopperPacket;
        info->minPacketSize = 4;
        info->maxPacketSize = 49152;
        return true;
    }
    if (mode != MODE_0)
        return false;
    info->maxWidth = model_.sensorWidth;
    info->maxHeight = model_.sensorHeight;
    info->offsetHStepSize = 2;
    info->offsetVStepSize = 2;
    info->imageHStepSize = 4;
    info->imageVStepSize = 2;
    info->pixelFormatBitField = model_.color ? (PIXEL_FORMAT_RAW8 | PIXEL_FORMAT_MONO8)
                                             : (PIXEL_FORMAT_MONO8 | PIXEL_FORMAT_MONO16);
    info->packetSize = kFireflyPacket;
    info->minPacketSize = 4;
    info->maxPacketSize = 4096;
    return true;
}

// Waits for a Tick in progress, because that holds the mutex, so no frame reaches the old sink
// after this returns. Nothing sets present_ back to true, so the object stays unplugged for the
// rest of its life.
void SimCamera::Unplug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    present_ = false;
    sink_ = nullptr;
}

std::uint32_t SimCamera::FramesTaken() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Start and Stop leave the counter alone, so the numbering runs on across captures.
    return frameCounter_;
}

bool SimCamera::IsPresent() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return present_;
}

// Takes no lock and does not look at present_, since the answer comes from entry_ and model_,
// which do not change after construction.
CameraInfo SimCamera::GetInfo() const
{
    CameraInfo info;
    info.serialNumber = entry_.serial;
    info.interfaceType = model_.interface;
    info.isColorCamera = model_.color;
    info.modelName = entry_.model;
    info.vendorName = "Simulated";
    info.sensorInfo = model_.color ? "Colour CMOS" : "Mono CMOS";
    info.sensorResolution = std::to_string(model_.sensorWidth) + "x" + std::to_string(model_.sensorHeight);
    info.firmwareVersion = "1.0.0";
    info.maximumBusSpeed = model_.interface == InterfaceType::Usb3 ? 5000 : 480;
    return info;
}

// An unsupported mode is not an error: the call returns Ok with *supported false. IsPresent takes
// the mutex and releases it again, so this method must not hold it already.
Error SimCamera::GetFormat7Info(Mode mode, Format7Info* info, bool* supported) const
{
    if (!IsPresent())
        return ErrorType::NotConnected;
    *supported = ModeInfo(mode, info);
    return ErrorType::Ok;
}

Error SimCamera::GetPropertyInfo(PropertyInfo* info) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!present_)
        return ErrorType::NotConnected;
    // The argument is both question and answer, so the type is saved before *info is overwritten.
    // A property the model lacks still returns Ok, with a fresh PropertyInfo for that type.
    PropertyType type = info->type;
    auto it = properties_.find(type);
    if (it == properties_.end()) {
        *info = PropertyInfo(type);
        return ErrorType::Ok;
    }
    *info = it->second.info;
    return ErrorType::Ok;
}

// Returns the value as last stored. Automatic mode is kept as a flag and does not move the value
// over time.
Error SimCamera::GetProperty(Property* prop) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!present_)
        return ErrorType::NotConnected;
    PropertyType type = prop->type;
    auto it = properties_.find(type);
    if (it == properties_.end()) {
        *prop = Property(type);
        return ErrorType::Ok;
    }
    *prop = it->second.value;
    return ErrorType::Ok;
}

// The new value is built in a copy and stored at the very end, so a refused call leaves the old
// setting whole. Whichever scale the caller used, the other one is recomputed, so raw and absolute
// values stay in step.
Error SimCamera::SetProperty(const Property& prop)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!present_)
        return ErrorType::NotConnected;
    auto it = properties_.find(prop.type);
    if (it == properties_.end())
        return ErrorType::NotSupported;
    const PropertyInfo& info = it->second.info;
    // Asking for a mode the property does not have is refused, whereas a number outside the range
    // is clamped further down.
    if ((prop.absControl && !info.absValSupported) || (prop.autoManualMode && !info.autoSupported))
        return ErrorType::InvalidParameter;
    Property v = prop;
    v.present = true;
    // A property without a switch is kept on, whatever the caller passed, rather than failing the
    // call.
    if (!info.onOffSupported)
        v.onOff = true;
    if (v.absControl) {
        // Out-of-range values are brought into range, as the camera itself does.
        if (!std::isfinite(v.absValue))
            return ErrorType::InvalidParameter;
        // NaN compares false with both limits and would pass through clamp unchanged, which is why
        // the finite check must come first.
        v.absValue = std::clamp(v.absValue, info.absMin, info.absMax);
        double f = info.absMax > info.absMin ? (v.absValue - info.absMin) / (info.absMax - info.absMin) : 0.0;
        // Firefly frame rate: 30.5 on the scale 1 to 60 gives f = 0.5, and 0.5 * 479 = 239.5
        // rounds to 240, so valueA becomes 241.
        v.valueA = info.min + static_cast<unsigned int>(std::lround(f * (info.max - info.min)));
        // The absolute scale maps to valueA alone, so the stored valueB is kept and the caller's
        // is ignored.
        if (prop.type != WHITE_BALANCE)
            v.valueB = it->second.value.valueB;
    } else {
        // Clamping has to come before the unsigned valueA - info.min below, which would wrap round
        // to a huge number for a value under the minimum.
        v.valueA = std::clamp(v.valueA, info.min, info.max);
        if (prop.type == WHITE_BALANCE)
            v.valueB = std::clamp(v.valueB, info.min, info.max);
        // Firefly gain: raw 40 in 16 to 64 is half way, so 12.04 * 24 / 48 gives 6.02.
        v.absValue = info.max > info.min
                         ? info.absMin + (info.absMax - info.absMin) * static_cast<float>(v.valueA - info.min) /
                                             static_cast<float>(info.max - info.min)
                         : info.absMin;
    }
    it->second.value = v;
    return ErrorType::Ok;
}

DeviceControls SimCamera::GetControls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return controls_;
}

// Replaces the whole set in one step, so Tick sees either the old controls or the new ones.
// Nothing is checked against ModeInfo here: the caller must pass a window that fits the mode,
// because Render indexes the scene image with it.
Error SimCamera::SetControls(const DeviceControls& controls)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!present_)
        return ErrorType::NotConnected;
    controls_ = controls;
    return ErrorType::Ok;
}

Error SimCamera::ReadRegister(std::uint32_t address, std::uint32_t* value) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!present_)
        return ErrorType::NotConnected;
    if (address % 4 != 0)
        return ErrorType::InvalidParameter;
    // An address not written before reads as zero, and reading does not add it to the map.
    auto it = registers_.find(address);
    *value = it == registers_.end() ? 0u : it->second;
    return ErrorType::Ok;
}

// Registers are plain storage keyed by address. A write changes neither controls_ nor properties_,
// and changes to those do not show up here.
Error SimCamera::WriteRegister(std::uint32_t address, std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!present_)
        return ErrorType::NotConnected;
    if (address % 4 != 0)
        return ErrorType::InvalidParameter;
    registers_[address] = value;
    return ErrorType::Ok;
}

// The sink is borrowed, not owned, and must live until Stop or Unplug has returned. A second Start
// without a Stop is refused and keeps the first sink.
Error SimCamera::Start(FrameSink* sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!present_)
        return ErrorType::NotConnected;
    if (sink_)
        return ErrorType::IsochAlreadyStarted;
    sink_ = sink;
    // Forgets the time of the previous capture, so the first tick after Start gives a frame
    // without waiting for a period to pass.
    lastFrameUs_ = -1;
    return ErrorType::Ok;
}

Error SimCamera::Stop()
{
    // Tick holds the mutex while it calls the sink, so after this the sink is free.
    std::lock_guard<std::mutex> lock(mutex_);
    // Also the answer after Unplug, which has already cleared the sink.
    if (!sink_)
        return ErrorType::IsochNotStarted;
    sink_ = nullptr;
    return ErrorType::Ok;
}

void SimCamera::TakeBoardAway(bool away)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps the rule that boardAway_ is true only for a camera with a chessboard scene, whatever
    // the caller asks.
    boardAway_ = away && chessboard_ != nullptr;
}

bool SimCamera::IsBoardAway() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return boardAway_;
}

void SimCamera::HoldBoard(std::optional<std::uint64_t> frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A held pose survives the board being taken away. Render does not use it meanwhile, and shows
    // it again once the board is back.
    heldBoardFrame_ = chessboard_ ? frame : std::nullopt;
}

// Searches from the oldest record on. The result is nullopt for a counter not reached yet and for
// one already pushed out of the list.
std::optional<SimCamera::FrameRecord> SimCamera::FrameRecordFor(std::uint32_t frameCounter) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const FrameRecord& r : records_)
        if (r.frameCounter == frameCounter)
            return r;
    return std::nullopt;
}

std::vector<SimCamera::FrameRecord> SimCamera::FrameRecords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Copies the records while the lock is held, so the caller can walk through them while new
    // frames arrive.
    return {records_.begin(), records_.end()};
}

bool SimCamera::IsCapturing() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return present_ && sink_ != nullptr;
}

bool SimCamera::IsTriggered() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return controls_.trigger.onOff;
}

// The caller must hold mutex_. A triggered camera is limited by the model's top rate alone; a
// free-running one also by its frame-rate property. The result is above zero, so callers can
// divide by it.
double SimCamera::FrameRateLocked() const
{
    double fps = model_.maxFrameRate;
    if (!controls_.trigger.onOff) {
        auto it = properties_.find(FRAME_RATE);
        if (it != properties_.end() && it->second.value.absValue > 0.0f)
            fps = std::min(fps, static_cast<double>(it->second.value.absValue));
    }
    return fps;
}

std::int64_t SimCamera::NextFreeRunUs(std::int64_t afterUs) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // With no frame since Start the camera is due at once, at the next microsecond.
    if (lastFrameUs_ < 0)
        return afterUs + 1;
    // Rounded up so that the tick planned here is not too early for Tick: at 60 frames per second
    // 16666.67 becomes 16667, which passes the check there.
    const auto period = static_cast<std::int64_t>(std::ceil(1e6 / FrameRateLocked()));
    // The result is later than afterUs even when the frame is long overdue, so a clock that steps
    // from one due time to the next keeps moving.
    return std::max(afterUs + 1, lastFrameUs_ + period);
}

void SimCamera::Tick(std::uint64_t tick, std::int64_t timeUs, std::int64_t epochUs, int wavelength,
                     bool gpio28)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!present_ || !sink_)
        return;
    // At 30 frames per second the gap is 33333.3 us, so with the slack a tick 33333 us after the
    // last frame is taken and one after 20000 us is dropped.
    const double fps = FrameRateLocked();
    // A trigger sooner than the camera can take frames is missed, as is a free-running frame
    // that is not due yet (1 us of slack for the rounding of the clock period).
    if (lastFrameUs_ >= 0 && static_cast<double>(timeUs - lastFrameUs_) < 1e6 / fps - 1.0)
        return;
    // Set for frames taken, not for dropped ticks; otherwise a fast trigger would keep pushing the
    // next frame back.
    lastFrameUs_ = timeUs;
    Render(tick, wavelength);
    // Counted before the frame is filled in, so the first frame carries number 1 and FramesTaken
    // agrees with the last frame delivered.
    ++frameCounter_;
    DeviceFrame f;
    f.data = frame_.data();
    f.dataSize = frame_.size();
    f.width = controls_.format7.width;
    f.height = controls_.format7.height;
    f.stride = static_cast<unsigned int>(f.width * BytesPerPixel(controls_.format7.pixelFormat));
    f.pixelFormat = controls_.format7.pixelFormat;
    std::int64_t us = epochUs + timeUs;
    f.timeStamp.seconds = us / 1000000;
    f.timeStamp.microSeconds = static_cast<std::uint32_t>(us % 1000000);
    // These fields follow the IEEE 1394 cycle timer: seconds modulo 128, cycles of 125 us, and
    // 3072 steps in a cycle. For 500300 us the count is 4002 with 50 us left over, and 50 * 3072 /
    // 125 gives the offset 1228.
    f.timeStamp.cycleSeconds = static_cast<std::uint32_t>(f.timeStamp.seconds % 128);
    f.timeStamp.cycleCount = f.timeStamp.microSeconds / 125;
    f.timeStamp.cycleOffset = static_cast<std::uint32_t>((f.timeStamp.microSeconds % 125) * 3072 / 125);
    f.frameCounter = frameCounter_;
    f.gpioPinState = gpio28 ? (1u << 28) : 0u;
    // Recorded before the sink is called. The wavelength is stored as 0 unless the camera has a
    // fiber scene, since the other scenes are drawn without it.
    records_.push_back({frameCounter_, timeUs, tick, fiber_ ? wavelength : 0, gpio28});
    if (records_.size() > kFrameRecords)
        records_.pop_front();
    // The frame points into frame_, which the next Render overwrites, so a sink that needs the
    // pixels later must copy them before it returns.
    sink_->OnFrame(f);
}

// Runs under the mutex held by Tick, because it reads controls_ and reuses the scene buffers
// between frames. The scenes differ in what they deliver, and each branch brings that to the
// window and pixel format asked for.
void SimCamera::Render(std::uint64_t tick, int wavelength)
{
    const Format7ImageSettings& s = controls_.format7;
    const unsigned int bin = (model_.grasshopper && s.mode == MODE_1) ? 2 : 1;
    // A format whose pixel size comes back as zero is handled as one byte a pixel.
    const std::size_t bpp = BytesPerPixel(s.pixelFormat) ? BytesPerPixel(s.pixelFormat) : 1;
    const unsigned int w = s.width, h = s.height;
    // Every pixel is written below: only the bytes a pixel leaves (formats of more than two bytes
    // a pixel, fiber samples short of the frame) are cleared, not the whole frame each time.
    const std::size_t frameBytes = static_cast<std::size_t>(w) * h * bpp;
    frame_.resize(frameBytes);
    if (bpp > 2)
        std::fill(frame_.begin(), frame_.end(), 0);
    // Takes a full-range 16-bit value for pixel i. 0xABCD is stored as CD AB in a two-byte format,
    // and as AB, the high byte, in a one-byte format.
    auto put = [&](std::size_t i, unsigned int value16) {
        if (bpp == 2) {
            frame_[i * 2] = static_cast<unsigned char>(value16 & 0xFF);
            frame_[i * 2 + 1] = static_cast<unsigned char>(value16 >> 8);
        } else {
            frame_[i] = static_cast<unsigned char>(value16 >> 8);
        }
    };
    if (fiber_) {
        // This scene does its own cropping and binning, so it gets the offset in sensor pixels and
        // mono16_ holds the window alone. The other scenes draw the whole sensor and are cropped
        // here.
        fiber_->Render16(tick, wavelength, s.offsetX * bin, s.offsetY * bin, w, h, bin, mono16_);
        // The smaller of the two counts bounds the copy, so neither buffer is overrun if the scene
        // returns more or fewer samples than the window has.
        const std::size_t samples = std::min(mono16_.size(), static_cast<std::size_t>(w) * h);
        if (bpp <= 2)
            std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(samples * bpp), frame_.end(), 0);
        // One block copy replaces the loop where the byte order already matches. On a big-endian
        // host put() produces the same bytes one sample at a time.
        if (bpp == 2 && std::endian::native == std::endian::little) {
            // The samples are the frame's little-endian bytes already.
            std::memcpy(frame_.data(), mono16_.data(), samples * 2);
        } else {
            for (std::size_t i = 0; i < samples; ++i)
                put(i, mono16_[i]);
        }
    } else if (chessboard_ && !boardAway_) {
        // The board's pose follows the rig's ticks, so cameras triggered together see one pose.
        chessboard_->RenderGrey(heldBoardFrame_.value_or(tick), grey_);
        const unsigned int sw = chessboard_->Width();
        for (unsigned int y = 0; y < h; ++y)
            for (unsigned int x = 0; x < w; ++x) {
                // Window positions count binned pixels. In MODE_1 with offsetX 100, column 10
                // reads sensor column (10 + 100) * 2 = 220.
                const std::size_t at = static_cast<std::size_t>((y + s.offsetY) * bin) * sw + (x + s.offsetX) * bin;
                const unsigned int g = grey_[at];
                // Repeating the byte spreads 8 bits over the full 16-bit range: 255 becomes 65535,
                // and a one-byte format gets g back unchanged.
                put(static_cast<std::size_t>(y) * w + x, g << 8 | g);
            }
    } else if (arena_ || video_ || markers_) {
        // markers_ is reached here while the board is away, since the branch above handles the
        // board itself. A video that delivers no picture gives a black frame instead of repeating
        // the last one.
        if (arena_)
            arena_->RenderRgb(tick, rgb_);
        else if (markers_)
            markers_->RenderRgb(tick, rgb_);
        else if (!video_->NextRgb(rgb_))
            rgb_.assign(static_cast<std::size_t>(model_.sensorWidth) * model_.sensorHeight * 3, 0);
        const unsigned int sw = model_.sensorWidth;
        // Other formats get the luma, even on a colour camera. Its weights 77 + 150 + 29 add up to
        // 256, so white stays at 255 after the shift by 8.
        const bool bayer = s.pixelFormat == PIXEL_FORMAT_RAW8 || s.pixelFormat == PIXEL_FORMAT_RAW16;
        for (unsigned int y = 0; y < h; ++y) {
            // The colour pattern is fixed to the sensor, not to the window: with offsetY 1 and no
            // binning the first line of the picture holds green and blue samples.
            const unsigned int sy = (y + s.offsetY) * bin;
            const std::uint8_t* row = &rgb_[static_cast<std::size_t>(sy) * sw * 3];
            std::uint8_t* out = frame_.data() + static_cast<std::size_t>(y) * w * bpp;
            for (unsigned int x = 0; x < w; ++x) {
                const unsigned int sx = (x + s.offsetX) * bin;
                const std::uint8_t* p = row + static_cast<std::size_t>(sx) * 3;
                // Bayer RGGB by sensor position, or the luma of the colour.
                const unsigned int c = bayer ? ((sy % 2 == 0) ? (sx % 2 == 0 ? p[0] : p[1]) : (sx % 2 == 0 ? p[1] : p[2]))
                                             : (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
                // As put() writes the 16-bit value c << 8 | c: its high byte is c, its low byte c.
                if (bpp == 2) {
                    out[x * 2] = static_cast<std::uint8_t>(c);
                    out[x * 2 + 1] = static_cast<std::uint8_t>(c);
                } else if (bpp == 1) {
                    out[x] = static_cast<std::uint8_t>(c);
                } else {
                    put(static_cast<std::size_t>(y) * w + x, c << 8 | c);
                }
            }
        }
    } else {
        // Without a scene the whole picture has one grey level that follows the tick, so
        // neighbouring ticks can be told apart: tick 300 gives level 44.
        unsigned int level = static_cast<unsigned int>(tick % 256);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
            put(i, level << 8 | level);
    }
}

}  // namespace rig
