/*
 * Turns camera calls into operations on a replaceable backend and its devices, and brings captured
 * frames to the user's callback on a thread of its own. Settings such as trigger and strobe are
 * changed by reading the device's controls, altering a field and writing them back whole. During
 * capture the device pushes frames into OnFrame, which copies an accepted one into a pooled buffer
 * and queues it; Deliver takes it off the queue, runs the callback and gives the buffer back. Both
 * threads share the buffers, the free list and the queue under one mutex. A camera must be
 * connected before capture, and stopping silences the device before the buffers go.
 */
#include "platform/flycap/flycap.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace flycap {

namespace {

// Guards the pointer alone, not calls made through it.
std::mutex g_backendMutex;
std::shared_ptr<Backend> g_backend;

// A step of 0 means no restriction, and testing it first keeps the modulo from dividing by zero.
// With step 8, 648 fits and 650 (remainder 2) does not.
bool FitsStep(unsigned int value, unsigned int step) { return step == 0 || value % step == 0; }

}  // namespace

void SetBackend(std::shared_ptr<Backend> backend)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = std::move(backend);
}

// Hands out a shared_ptr copy made under the lock, so a caller can go on using its backend even if
// SetBackend replaces it meanwhile.
std::shared_ptr<Backend> GetBackend()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    return g_backend;
}

const char* Error::Description() const
{
    switch (type) {
    case ErrorType::Ok: return "Ok.";
    case ErrorType::Failed: return "Undefined failure.";
    case ErrorType::NotConnected: return "Camera not connected.";
    case ErrorType::InvalidParameter: return "Invalid parameter.";
    case ErrorType::NotFound: return "Camera not found.";
    case ErrorType::NotSupported: return "Not supported by the camera.";
    case ErrorType::IsochAlreadyStarted: return "Capture already started.";
    case ErrorType::IsochNotStarted: return "Capture not started.";
    case ErrorType::BusMasterFailed: return "Bus master failure.";
    case ErrorType::Timeout: return "Timeout.";
    }
    // Reached only by a value outside the cases above.
    return "Unknown error.";
}

// Gives 0 for a format it does not list. StartCapture then computes a frame size of 0 and its
// early check of the user buffers passes for whatever size they have; OnFrame still compares each
// image with its buffer.
std::size_t BytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PIXEL_FORMAT_MONO8:
    case PIXEL_FORMAT_RAW8: return 1;
    case PIXEL_FORMAT_MONO16:
    case PIXEL_FORMAT_RAW16: return 2;
    default: return 0;
    }
}

// ---- bus manager ---------------------------------------------------------------------------

BusManager::BusManager() = default;
BusManager::~BusManager() = default;

// Having no backend is not an error here: the count is 0 and the result Ok.
Error BusManager::GetNumOfCameras(unsigned int* numCameras)
{
    if (!numCameras)
        return ErrorType::InvalidParameter;
    auto backend = GetBackend();
    *numCameras = backend ? static_cast<unsigned int>(backend->Enumerate().size()) : 0u;
    return ErrorType::Ok;
}

// The bus is enumerated anew on each call, so an index obtained from an earlier count may by now
// name another camera or lie past the end, which gives NotFound.
Error BusManager::GetCameraFromIndex(unsigned int index, PGRGuid* guid)
{
    if (!guid)
        return ErrorType::InvalidParameter;
    auto backend = GetBackend();
    if (!backend)
        return ErrorType::NotFound;
    auto guids = backend->Enumerate();
    if (index >= guids.size())
        return ErrorType::NotFound;
    *guid = guids[index];
    return ErrorType::Ok;
}

// Opens the attached devices in turn until one reports the serial number; the first match wins. A
// device that does not open is passed over, and `guid` is left untouched when nothing matches.
Error BusManager::GetCameraFromSerialNumber(unsigned int serialNumber, PGRGuid* guid)
{
    if (!guid)
        return ErrorType::InvalidParameter;
    auto backend = GetBackend();
    if (!backend)
        return ErrorType::NotFound;
    for (const PGRGuid& g : backend->Enumerate()) {
        auto device = backend->Open(g);
        if (device && device->GetInfo().serialNumber == serialNumber) {
            *guid = g;
            return ErrorType::Ok;
        }
    }
    return ErrorType::NotFound;
}

// ---- camera --------------------------------------------------------------------------------

class Camera::Impl : public FrameSink {
public:
    // Destroying a std::thread that is still joinable ends the program, so a capture still running
    // is stopped here. Without one, the call changes nothing.
    ~Impl() override { StopCapture(); }

    std::shared_ptr<Device> device;
    FC2Config config;
    // The caller's memory for images, as `userCount` slots of `userSize` bytes. It is never freed
    // here and must outlive the capture; null selects buffers the camera maps itself.
    unsigned char* userBlock = nullptr;
    std::size_t userSize = 0;
    std::size_t userCount = 0;

    // Checks both that a device is held and that it is still attached: after an unplug the pointer
    // remains but calls get NotConnected.
    Error Ready() const
    {
        if (!device || !device->IsPresent())
            return ErrorType::NotConnected;
        return ErrorType::Ok;
    }

    bool Capturing() const { return capturing_; }

    // Prepares the buffers and lists, starts the worker and only then the device. Every refusal
    // before `capturing_` is set leaves nothing to undo; a later failure goes through Halt.
    Error StartCapture(ImageEventCallback callback, const void* data)
    {
        if (Error e = Ready(); !e.Ok())
            return e;
        if (!callback)
            return ErrorType::InvalidParameter;
        if (capturing_)
            return ErrorType::IsochAlreadyStarted;
        DeviceControls c = device->GetControls();
        // The size is widened to size_t before multiplying, so the product is not computed in
        // unsigned int. For example, 640 × 480 in MONO16 needs 614400 bytes.
        std::size_t frameBytes = static_cast<std::size_t>(c.format7.width) * c.format7.height *
                                 BytesPerPixel(c.format7.pixelFormat);
        buffers_.clear();
        if (userBlock) {
            // Refuses user buffers that could not hold an image of the current format. The format
            // may still change during capture, so OnFrame checks again.
            if (userCount == 0 || userSize < frameBytes)
                return ErrorType::InvalidParameter;
            // Slot i starts i × userSize bytes into the block: with a size of 1000 and 3 slots, at
            // 0, 1000 and 2000.
            for (std::size_t i = 0; i < userCount; ++i)
                buffers_.push_back({userBlock + i * userSize, userSize, {}, true});
        } else {
            // The buffers get their memory when an image first needs them: the images waiting at
            // once, not the configured count, decide what is resident.
            unsigned int n = config.numBuffers ? config.numBuffers : 1u;
            buffers_.resize(n);
        }
        free_.clear();
        pending_.clear();
        // At the start all the buffers are free. From here on an index is in `free_`, in
        // `pending_`, or held by the thread that is filling or delivering it.
        for (std::size_t i = 0; i < buffers_.size(); ++i)
            free_.push_back(i);
        callback_ = callback;
        callbackData_ = data;
        // These fields are written without the mutex, which works because neither the worker nor
        // the device is running yet. Clearing `stop_` is needed after an earlier capture, whose
        // Halt left it set; the new worker would otherwise return at once.
        stop_ = false;
        capturing_ = true;
        worker_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "cam-callback");
            Deliver();
        });
        // The worker already waits at this point, so a frame that arrives before Start returns is
        // delivered as usual.
        Error e = device->Start(this);
        if (!e.Ok()) {
            // The worker is already running, so a device that refuses to start needs the full
            // teardown, which also clears `capturing_` and allows another attempt.
            Halt();
            return e;
        }
        return ErrorType::Ok;
    }

    // Must not be called from the image callback: Halt joins the worker, and a thread cannot join
    // itself.
    Error StopCapture()
    {
        if (!capturing_)
            return ErrorType::IsochNotStarted;
        // The device goes first because its Stop returns only when OnFrame is no longer called.
        // Halt can then discard the buffers without a frame being copied into them.
        if (device)
            device->Stop();
        Halt();
        return ErrorType::Ok;
    }

    // Runs on the device's thread and never waits for the callback to finish. When buffers run
    // short, an image is dropped and counted instead. The copy is made under the mutex, and the
    // pixels have to be copied because the frame's data is valid only during this call.
    void OnFrame(const DeviceFrame& frame) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_ || !frame.data || frame.dataSize == 0)
            return;
        std::size_t index;
        if (!free_.empty()) {
            // The buffer freed last is taken again (its memory is in use already); the others
            // are touched only while several images wait at once.
            index = free_.back();
            free_.pop_back();
        } else if (!pending_.empty()) {
            // Taking over the buffer of the oldest waiting image favours fresh images. With images
            // 5, 6 and 7 waiting and no free buffer, image 8 replaces 5 and the callback sees 6,
            // 7, 8.
            index = pending_.front().buffer;  // drop the oldest waiting image
            pending_.pop_front();
            ++dropped_;
        } else {
            ++dropped_;
            return;  // every buffer is in the callback
        }
        Buffer& b = buffers_[index];
        // A buffer the camera owns starts with size 0, so its first image always comes through
        // here and gets memory mapped.
        if (b.size < frame.dataSize) {
            if (b.user) {
                // The index goes back to the free list; otherwise each oversized image would cost
                // the capture one buffer for good.
                free_.push_back(index);  // a user buffer too small for this image: drop it
                ++dropped_;
                return;
            }
            b.own.Map(frame.dataSize);
            if (!b.own.data) {
                free_.push_back(index);  // no memory for this image: drop it
                ++dropped_;
                return;
            }
            b.data = b.own.data;
            b.size = frame.dataSize;
        }
        std::memcpy(b.data, frame.data, frame.dataSize);
        Pending p;
        p.buffer = index;
        p.image.rows_ = frame.height;
        p.image.cols_ = frame.width;
        p.image.stride_ = frame.stride;
        p.image.pixelFormat_ = frame.pixelFormat;
        // The image refers to the buffer's memory, which is why the index travels with it in
        // Pending and is not freed before the callback has returned.
        p.image.data_ = b.data;
        p.image.dataSize_ = static_cast<unsigned int>(frame.dataSize);
        p.image.timeStamp_ = frame.timeStamp;
        // This copy of the settings is kept up to date by SetEmbedded, so the device need not be
        // asked for its controls at every frame.
        const EmbeddedImageInfo& em = embedded_;
        // Packs the time into 32 bits: 7 bits of seconds from bit 25, 13 bits of cycle count from
        // bit 12, and 12 bits of offset. Seconds 1, count 2 and offset 3 give 0x02002003. The
        // masks keep a large field from spilling into its neighbour.
        if (em.timestamp.onOff)
            p.image.metadata_.embeddedTimeStamp =
                ((frame.timeStamp.cycleSeconds & 0x7Fu) << 25) |
                ((frame.timeStamp.cycleCount & 0x1FFFu) << 12) | (frame.timeStamp.cycleOffset & 0xFFFu);
        if (em.frameCounter.onOff)
            p.image.metadata_.embeddedFrameCounter = frame.frameCounter;
        if (em.GPIOPinState.onOff)
            p.image.metadata_.embeddedGPIOPinState = frame.gpioPinState;
        pending_.push_back(p);
        // Unlocking before the notify lets the woken worker take the mutex without first blocking
        // on this thread.
        lock.unlock();
        cv_.notify_one();
    }

    // Takes the mutex because OnFrame may be reading the settings on the device's thread during a
    // capture.
    void SetEmbedded(const EmbeddedImageInfo& info)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        embedded_ = info;
    }

private:
    // The memory of a buffer the camera owns: pages mapped for it alone, so that a buffer no
    // longer needed gives its memory back to the system whole.
    struct Mapped {
        unsigned char* data = nullptr;
        std::size_t size = 0;
        Mapped() = default;
        // Copying is forbidden because two owners would unmap the same pages twice. Moving empties
        // the source, and the vector of buffers relies on it when it relocates its elements.
        Mapped(const Mapped&) = delete;
        Mapped& operator=(const Mapped&) = delete;
        Mapped(Mapped&& o) noexcept : data(o.data), size(o.size) { o.data = nullptr, o.size = 0; }
        Mapped& operator=(Mapped&& o) noexcept
        {
            if (this != &o) {
                Unmap();
                data = o.data;
                size = o.size;
                o.data = nullptr;
                o.size = 0;
            }
            return *this;
        }
        ~Mapped() { Unmap(); }
        // Gives up any earlier mapping first, without keeping its contents. When mmap fails,
        // `data` stays null, which is how the caller learns of it.
        void Map(std::size_t bytes)
        {
            Unmap();
            void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                data = static_cast<unsigned char*>(p);
                size = bytes;
            }
        }
        // Resetting both fields makes a second call, such as the destructor's, do nothing.
        void Unmap()
        {
            if (data)
                munmap(data, size);
            data = nullptr;
            size = 0;
        }
    };
    struct Buffer {
        unsigned char* data = nullptr;
        std::size_t size = 0;
        Mapped own;
        // Marks memory that belongs to the caller: it is neither enlarged in OnFrame nor released
        // in ReleaseUnneededBuffers.
        bool user = false;
    };
    // Free buffers of its own that keep their memory once no image waits: the images of a
    // burst (a busy moment of the machine) took more, which the rate does not need after it.
    static constexpr std::size_t kSpareBuffers = 2;

    // Called with the mutex held, when no image waits: the free buffers used longest ago give
    // their memory back, all but the spares.
    void ReleaseUnneededBuffers()
    {
        if (free_.size() <= kSpareBuffers)
            return;
        // The last two entries are spared. With `free_` holding 3, 0, 1, 2 the loop visits 3 and 0
        // and leaves 1 and 2 alone. Writing the test as a sum avoids subtracting from an unsigned
        // size.
        for (std::size_t k = 0; k + kSpareBuffers < free_.size(); ++k) {
            Buffer& b = buffers_[free_[k]];
            if (b.user || !b.own.data)
                continue;
            b.own.Unmap();
            // Size 0 makes the next image that takes this buffer map fresh memory; the index
            // itself stays in the free list.
            b.data = nullptr;
            b.size = 0;
        }
    }
    // An image waiting for the callback, with the index of the buffer that holds its pixels so
    // that Deliver can return it.
    struct Pending {
        std::size_t buffer = 0;
        Image image;
    };

    // The worker's loop: takes the oldest image, runs the callback and returns the buffer, until
    // Halt sets `stop_`.
    void Deliver()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            // Stopping takes precedence over waiting images, so those still queued when the
            // capture ends are never delivered.
            if (stop_)
                return;
            Pending p = pending_.front();
            pending_.pop_front();
            // The callback runs without the mutex, so a slow one does not hold up the device's
            // thread in OnFrame. Its buffer is in neither list meanwhile and cannot be taken for
            // another image.
            lock.unlock();
            callback_(&p.image, callbackData_);
            lock.lock();
            free_.push_back(p.buffer);
            // Memory is given back only when the queue is empty, since a backlog means the buffers
            // are still in demand.
            if (pending_.empty())
                ReleaseUnneededBuffers();
        }
    }

    // Ends the worker and empties the lists. It expects that the device no longer calls OnFrame,
    // or never started.
    void Halt()
    {
        {
            // Setting the flag under the mutex keeps the worker from missing the wake-up between
            // testing its condition and going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        // The mutex is released by now, because the worker needs it to leave its wait. The join
        // also waits for a callback that is still running.
        cv_.notify_all();
        if (worker_.joinable())
            worker_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.clear();
        free_.clear();
        // Unmaps the memory the camera owns; a user block is only forgotten by the list and serves
        // again in the next capture.
        buffers_.clear();
        capturing_ = false;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread worker_;
    std::vector<Buffer> buffers_;
    std::deque<std::size_t> free_;
    std::deque<Pending> pending_;
    EmbeddedImageInfo embedded_;
    ImageEventCallback callback_ = nullptr;
    const void* callbackData_ = nullptr;
    bool stop_ = false;
    // Atomic because Capturing and the checks in StartCapture and StopCapture read it without the
    // mutex.
    std::atomic<bool> capturing_{false};

public:
    // Counts over the life of the Camera: neither a new capture nor a new connection resets it.
    // Being atomic, it can be read during a capture without the mutex.
    std::atomic<unsigned long long> dropped_{0};
};

Camera::Camera() : impl_(std::make_unique<Impl>()) {}
Camera::~Camera() { Disconnect(); }

// An existing connection is closed before the new device is looked up, so a failed Connect leaves
// the camera disconnected and not on its former device.
Error Camera::Connect(PGRGuid* guid)
{
    if (!guid)
        return ErrorType::InvalidParameter;
    Disconnect();
    auto backend = GetBackend();
    if (!backend)
        return ErrorType::NotFound;
    auto device = backend->Open(*guid);
    if (!device || !device->IsPresent())
        return ErrorType::NotFound;
    impl_->device = std::move(device);
    // Images of the first capture need the device's present embedding settings even if
    // SetEmbeddedImageInfo is never called.
    impl_->SetEmbedded(impl_->device->GetControls().embedded);
    return ErrorType::Ok;
}

// Tests only whether a device is held, not whether it is still present, so a camera that was
// unplugged can be disconnected too. The configuration and the user buffers stay set for the next
// connection.
Error Camera::Disconnect()
{
    if (!impl_->device)
        return ErrorType::NotConnected;
    // Has to come before the reset, because stopping still calls the device.
    impl_->StopCapture();
    impl_->device.reset();
    return ErrorType::Ok;
}

bool Camera::IsConnected() const { return impl_->device && impl_->device->IsPresent(); }

Error Camera::GetCameraInfo(CameraInfo* info)
{
    if (!info)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    *info = impl_->device->GetInfo();
    return ErrorType::Ok;
}

Error Camera::SetVideoModeAndFrameRate(VideoMode mode, FrameRate rate)
{
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    // Starts from the current controls so that the trigger, strobe and other settings are written
    // back unchanged.
    DeviceControls c = impl_->device->GetControls();
    c.videoMode = mode;
    c.frameRate = rate;
    return impl_->device->SetControls(c);
}

Error Camera::GetVideoModeAndFrameRate(VideoMode* mode, FrameRate* rate)
{
    if (!mode || !rate)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    DeviceControls c = impl_->device->GetControls();
    *mode = c.videoMode;
    *rate = c.frameRate;
    return ErrorType::Ok;
}

// `info` is both input and output: its `mode` selects which mode is asked about.
Error Camera::GetFormat7Info(Format7Info* info, bool* supported)
{
    if (!info || !supported)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    return impl_->device->GetFormat7Info(info->mode, info, supported);
}

// Settings that do not fit still return Ok, with `valid` false; an error means that the check
// could not be made, and `valid` is then not written. The offset is compared with the maximum
// before being subtracted from it, since the unsigned difference would otherwise wrap. With a
// maximum width of 640, offset 600 allows width 40 but not 48, and offset 700 fails before the
// subtraction.
Error Camera::ValidateFormat7Settings(const Format7ImageSettings* settings, bool* valid,
                                      Format7PacketInfo* packetInfo)
{
    if (!settings || !valid || !packetInfo)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    Format7Info info;
    bool supported = false;
    if (Error e = impl_->device->GetFormat7Info(settings->mode, &info, &supported); !e.Ok())
        return e;
    if (!supported)
        return ErrorType::NotSupported;
    *valid = settings->width > 0 && settings->height > 0 &&
             (info.pixelFormatBitField & settings->pixelFormat) == settings->pixelFormat &&
             settings->pixelFormat != PIXEL_FORMAT_NONE &&
             settings->offsetX <= info.maxWidth && settings->width <= info.maxWidth - settings->offsetX &&
             settings->offsetY <= info.maxHeight &&
             settings->height <= info.maxHeight - settings->offsetY &&
             FitsStep(settings->offsetX, info.offsetHStepSize) &&
             FitsStep(settings->offsetY, info.offsetVStepSize) &&
             FitsStep(settings->width, info.imageHStepSize) &&
             FitsStep(settings->height, info.imageVStepSize);
    packetInfo->recommendedBytesPerPacket = info.packetSize;
    packetInfo->maxBytesPerPacket = info.maxPacketSize;
    packetInfo->unitBytesPerPacket = info.minPacketSize;
    return ErrorType::Ok;
}

Error Camera::SetFormat7Configuration(const Format7ImageSettings* settings, unsigned int packetSize)
{
    if (!settings)
        return ErrorType::InvalidParameter;
    bool valid = false;
    Format7PacketInfo packets;
    if (Error e = ValidateFormat7Settings(settings, &valid, &packets); !e.Ok())
        return e;
    // A maximum of 0 is taken as no known limit; a packet size of 0 is refused in either case.
    if (!valid || packetSize == 0 || (packets.maxBytesPerPacket && packetSize > packets.maxBytesPerPacket))
        return ErrorType::InvalidParameter;
    DeviceControls c = impl_->device->GetControls();
    c.format7 = *settings;
    c.packetSize = packetSize;
    // A Format7 configuration replaces any standard video mode, so mode and rate are switched
    // along with it.
    c.videoMode = VIDEOMODE_FORMAT7;
    c.frameRate = FRAMERATE_FORMAT7;
    return impl_->device->SetControls(c);
}

Error Camera::GetFormat7Configuration(Format7ImageSettings* settings, unsigned int* packetSize,
                                      float* percentage)
{
    if (!settings || !packetSize || !percentage)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    DeviceControls c = impl_->device->GetControls();
    *settings = c.format7;
    *packetSize = c.packetSize;
    Format7Info info;
    bool supported = false;
    // The share is relative to the mode's largest packet: 2000 of 8000 bytes gives 25. A maximum
    // of 0 gives 0 instead of a division by zero.
    impl_->device->GetFormat7Info(c.format7.mode, &info, &supported);
    *percentage = info.maxPacketSize ? 100.0f * static_cast<float>(c.packetSize) /
                                           static_cast<float>(info.maxPacketSize)
                                     : 0.0f;
    return ErrorType::Ok;
}

Error Camera::SetConfiguration(const FC2Config* config)
{
    if (!config)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    // Kept here and not sent to the device. StartCapture reads `numBuffers`, so a change made
    // during a capture counts from the next one.
    impl_->config = *config;
    return ErrorType::Ok;
}

Error Camera::GetConfiguration(FC2Config* config)
{
    if (!config)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    *config = impl_->config;
    return ErrorType::Ok;
}

Error Camera::GetPropertyInfo(PropertyInfo* info)
{
    if (!info)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    return impl_->device->GetPropertyInfo(info);
}

Error Camera::GetProperty(Property* prop)
{
    if (!prop)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    return impl_->device->GetProperty(prop);
}

// The unnamed bool is ignored, as it is in the other setters that have one.
Error Camera::SetProperty(const Property* prop, bool)
{
    if (!prop)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    return impl_->device->SetProperty(*prop);
}

Error Camera::GetTriggerMode(TriggerMode* mode)
{
    if (!mode)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    *mode = impl_->device->GetControls().trigger;
    return ErrorType::Ok;
}

Error Camera::SetTriggerMode(const TriggerMode* mode, bool)
{
    if (!mode)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    DeviceControls c = impl_->device->GetControls();
    c.trigger = *mode;
    return impl_->device->SetControls(c);
}

Error Camera::GetTriggerDelay(TriggerDelay* delay)
{
    if (!delay)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    *delay = impl_->device->GetControls().triggerDelay;
    return ErrorType::Ok;
}

Error Camera::SetTriggerDelay(const TriggerDelay* delay, bool)
{
    if (!delay || delay->absValue < 0.0f)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    DeviceControls c = impl_->device->GetControls();
    c.triggerDelay = *delay;
    // Set whatever the caller passed, so the stored delay is always marked as present.
    c.triggerDelay.present = true;
    return impl_->device->SetControls(c);
}

// The caller chooses the pin through `source`, which is checked before it indexes the array; the
// whole struct is then overwritten with that pin's settings.
Error Camera::GetStrobe(StrobeControl* strobe)
{
    if (!strobe || strobe->source >= kGpioPinCount)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    *strobe = impl_->device->GetControls().strobe[strobe->source];
    return ErrorType::Ok;
}

Error Camera::SetStrobe(const StrobeControl* strobe, bool)
{
    if (!strobe || strobe->source >= kGpioPinCount || strobe->delay < 0.0f || strobe->duration < 0.0f)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    DeviceControls c = impl_->device->GetControls();
    c.strobe[strobe->source] = *strobe;
    return impl_->device->SetControls(c);
}

Error Camera::GetGPIOPinDirection(unsigned int pin, unsigned int* direction)
{
    if (!direction || pin >= kGpioPinCount)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    *direction = impl_->device->GetControls().gpioDirection[pin];
    return ErrorType::Ok;
}

Error Camera::SetGPIOPinDirection(unsigned int pin, unsigned int direction, bool)
{
    // Both values are checked first: the pin becomes an array index and the direction is cast to
    // the enum.
    if (pin >= kGpioPinCount || direction > GPIO_OUTPUT)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    DeviceControls c = impl_->device->GetControls();
    c.gpioDirection[pin] = static_cast<GpioDirection>(direction);
    return impl_->device->SetControls(c);
}

Error Camera::ReadRegister(unsigned int address, unsigned int* value)
{
    if (!value)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    // Reading into a local leaves the caller's value untouched when the read fails.
    std::uint32_t v = 0;
    Error e = impl_->device->ReadRegister(address, &v);
    if (e.Ok())
        *value = v;
    return e;
}

Error Camera::WriteRegister(unsigned int address, unsigned int value, bool)
{
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    return impl_->device->WriteRegister(address, value);
}

Error Camera::GetEmbeddedImageInfo(EmbeddedImageInfo* info)
{
    if (!info)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    *info = impl_->device->GetControls().embedded;
    return ErrorType::Ok;
}

Error Camera::SetEmbeddedImageInfo(const EmbeddedImageInfo* info)
{
    if (!info)
        return ErrorType::InvalidParameter;
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    DeviceControls c = impl_->device->GetControls();
    // Only what the camera can embed is switched; the rest stays off.
    auto take = [](EmbeddedImageInfoProperty& have, const EmbeddedImageInfoProperty& want) {
        // `available` stays as the device reported it; the caller's own `available` is not looked
        // at. Asking for an item the camera lacks is therefore no error, it just remains off.
        have.onOff = have.available && want.onOff;
    };
    take(c.embedded.timestamp, info->timestamp);
    take(c.embedded.gain, info->gain);
    take(c.embedded.shutter, info->shutter);
    take(c.embedded.brightness, info->brightness);
    take(c.embedded.exposure, info->exposure);
    take(c.embedded.whiteBalance, info->whiteBalance);
    take(c.embedded.frameCounter, info->frameCounter);
    take(c.embedded.strobePattern, info->strobePattern);
    take(c.embedded.GPIOPinState, info->GPIOPinState);
    take(c.embedded.ROIPosition, info->ROIPosition);
    Error e = impl_->device->SetControls(c);
    // OnFrame's copy changes only once the device has accepted the settings, so a refusal leaves
    // the images' metadata as before.
    if (e.Ok())
        impl_->SetEmbedded(c.embedded);
    return e;
}

// Refused during a capture because the running buffers point into the current block. A null block
// returns to buffers the camera maps itself, and size and count are then ignored.
Error Camera::SetUserBuffers(unsigned char* block, int size, int count)
{
    if (Error e = impl_->Ready(); !e.Ok())
        return e;
    if (impl_->Capturing())
        return ErrorType::IsochAlreadyStarted;
    if (block && (size <= 0 || count <= 0))
        return ErrorType::InvalidParameter;
    impl_->userBlock = block;
    impl_->userSize = block ? static_cast<std::size_t>(size) : 0;
    impl_->userCount = block ? static_cast<std::size_t>(count) : 0;
    return ErrorType::Ok;
}

Error Camera::StartCapture(ImageEventCallback callback, const void* callbackData)
{
    return impl_->StartCapture(callback, callbackData);
}

Error Camera::StopCapture() { return impl_->StopCapture(); }

unsigned long long Camera::GetDroppedImageCount() const { return impl_->dropped_.load(); }

}  // namespace flycap
