// The camera frame slots: one per view (eight), where a camera's image callback leaves the
// latest image for the view's camera-frame thread. One writer (a camera's callback thread; the
// split-channel camera writes the slot of another view) and one reader (the view's camera-frame
// thread) per slot. The slot's own lock guards every field: the writer publishes an image (a
// copy of its bytes) and the reader takes it under it (the buffer changes hands with the
// reader's, nothing is copied), so neither depends on which processor lock the other holds. The buffer is allocated when the view's
// camera connects and freed when the sources are destroyed (no image flows then).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/flycap/types.h"
#include "platform/win/windef.h"
#include "platform/win/wintime.h"

// Number of frame slots: one per video source (view).
constexpr int kCameraFrameSlotCount = 8;

// Buffer sizes by camera kind.
constexpr std::size_t kFireflyFrameSlotBytes = 360960;
constexpr std::size_t kGrasshopperFrameSlotBytes = 960000;

// What the reader takes with an image: its geometry and the camera's stamps.
struct QVX_CameraFrameInfo {
    int width = 0;
    int height = 0;
    int stride = 0;
    int bytesPerPixel = 0;
    flycap::PixelFormat pixelFormat = flycap::PIXEL_FORMAT_NONE;
    // Microseconds since the epoch.
    LONGLONG timeStamp = 0;
    std::uint32_t frameCounter = 0;
    std::uint32_t gpioPinState = 0;
    // Performance-counter stamp of the moment the image reached the slot (the host's clock,
    // the one recording starts, pauses and resumes are stamped with).
    LONGLONG hostStamp = 0;
};

struct QVX_CameraFrameSlot {
    // Guards every field below (the slot's state between the writer and the reader). Taken
    // alone: nothing else is locked while it is held.
    mutable std::mutex lock;
    // Image bytes, 16-byte aligned (storage's data); null until allocated.
    unsigned char* buffer = nullptr;
    std::vector<std::uint8_t> storage;
    // Bytes allocated in buffer.
    std::size_t bufferSize = 0;
    // Bytes of the last image copied in (0 when none).
    std::size_t dataSize = 0;
    // Image geometry of the last image (pixels; stride in bytes per row).
    int width = 0;
    int height = 0;
    int stride = 0;
    int bytesPerPixel = 0;
    flycap::PixelFormat pixelFormat = flycap::PIXEL_FORMAT_NONE;
    // The image's time stamp, copied whole.
    flycap::TimeStamp timeStamp{};
    // The embedded frame counter and GPIO pin state of the image.
    std::uint32_t frameCounter = 0;
    std::uint32_t gpioPinState = 0;
    // Performance-counter stamp taken when the image was copied in.
    LONGLONG hostStamp = 0;
    // The slot holds an image the view's thread has not taken yet.
    bool filled = false;

    QVX_CameraFrameSlot() = default;
    ~QVX_CameraFrameSlot() { Free(); }
    QVX_CameraFrameSlot(const QVX_CameraFrameSlot&) = delete;
    QVX_CameraFrameSlot& operator=(const QVX_CameraFrameSlot&) = delete;

    // (Re)allocates a zeroed buffer of that many bytes; keeps a buffer of that size.
    void Allocate(std::size_t bytes)
    {
        std::scoped_lock held(lock);
        AllocateLocked(bytes);
    }
    // Frees the buffer and forgets the last image.
    void Free()
    {
        std::scoped_lock held(lock);
        FreeLocked();
    }
    // Forgets the last image, keeps the buffer.
    void Reset()
    {
        std::scoped_lock held(lock);
        ResetLocked();
    }

    // The camera's callback thread: copies an image of `bytes` bytes into the buffer and marks
    // the slot filled; false (nothing changed) when the slot has no buffer large enough.
    bool Publish(const unsigned char* image, std::size_t bytes, int w, int h, int rowStride, flycap::PixelFormat format,
                 int bpp, const flycap::TimeStamp& stamp, std::uint32_t counter, std::uint32_t gpio)
    {
        std::scoped_lock held(lock);
        if (!buffer || bytes > bufferSize)
            return false;
        std::memcpy(buffer, image, bytes);
        dataSize = bytes;
        width = w;
        height = h;
        stride = rowStride;
        pixelFormat = format;
        bytesPerPixel = bpp;
        timeStamp = stamp;
        frameCounter = counter;
        gpioPinState = gpio;
        hostStamp = HostStamp();
        filled = true;
        return true;
    }

private:
    void AllocateLocked(std::size_t bytes)
    {
        if (buffer && bufferSize == bytes) {
            ResetLocked();
            return;
        }
        FreeLocked();
        if (bytes == 0)
            return;
        // The allocator aligns every block to 16 bytes (the default new alignment here).
        static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16);
        try {
            storage.assign(bytes, 0);
        } catch (const std::bad_alloc&) {
            return;
        }
        buffer = storage.data();
        bufferSize = bytes;
    }
    void FreeLocked()
    {
        std::vector<std::uint8_t>().swap(storage);
        buffer = nullptr;
        bufferSize = 0;
        ResetLocked();
    }
    void ResetLocked()
    {
        dataSize = 0;
        filled = false;
        width = height = stride = bytesPerPixel = 0;
        pixelFormat = flycap::PIXEL_FORMAT_NONE;
        timeStamp = flycap::TimeStamp();
        frameCounter = 0;
        gpioPinState = 0;
        hostStamp = 0;
    }

    static LONGLONG HostStamp()
    {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }

public:
    // Stores an image that does not come from a camera callback (tests, a file frame): copies
    // rowStride x h bytes, growing the buffer when it is too small; stamp is in microseconds.
    void Store(const std::uint8_t* image, int w, int h, int bpp, int rowStride, LONGLONG stamp,
               std::uint32_t counter, std::uint32_t gpio = 0)
    {
        std::scoped_lock held(lock);
        const std::size_t bytes =
            (rowStride > 0 && h > 0) ? static_cast<std::size_t>(rowStride) * static_cast<std::size_t>(h) : 0;
        if (bytes > bufferSize)
            AllocateLocked(bytes);
        if (bytes > bufferSize)
            return;  // out of memory: nothing stored
        if (bytes != 0 && image != nullptr)
            std::memcpy(buffer, image, bytes);
        dataSize = bytes;
        width = w;
        height = h;
        bytesPerPixel = bpp;
        stride = rowStride;
        pixelFormat = bpp == 2 ? flycap::PIXEL_FORMAT_MONO16 : flycap::PIXEL_FORMAT_MONO8;
        timeStamp = flycap::TimeStamp();
        timeStamp.seconds = stamp / 1000000;
        timeStamp.microSeconds = static_cast<std::uint32_t>(stamp % 1000000);
        frameCounter = counter;
        gpioPinState = gpio;
        hostStamp = HostStamp();
        filled = true;
    }
    // The view's camera-frame thread: hands the image over in out (out's buffer and the slot's
    // change hands: out then holds exactly the image's bytes, and the slot keeps out's former
    // buffer, grown to the slot's size when it is smaller, so nothing allocates once every
    // buffer of the view has grown) and its geometry and stamps into info (when given) and
    // empties the slot; false when the slot held no image.
    bool TakeInto(std::vector<std::uint8_t>& out, QVX_CameraFrameInfo* info = nullptr)
    {
        std::scoped_lock held(lock);
        if (!filled)
            return false;
        if (dataSize != 0 && bufferSize != 0) {
            try {
                // The buffer coming in is made the slot's size before anything changes hands:
                // when that fails the image is copied, and the slot stays as it was.
                out.resize(std::max(out.size(), bufferSize));
                out.swap(storage);
                out.resize(dataSize);
                buffer = storage.data();
            } catch (const std::bad_alloc&) {
                out.assign(buffer, buffer + dataSize);
            }
        } else {
            out.clear();
        }
        filled = false;
        if (info) {
            info->width = width;
            info->height = height;
            info->stride = stride;
            info->bytesPerPixel = bytesPerPixel;
            info->pixelFormat = pixelFormat;
            info->timeStamp = TimeStampMicroseconds();
            info->frameCounter = frameCounter;
            info->gpioPinState = gpioPinState;
            info->hostStamp = hostStamp;
        }
        return true;
    }
    // Empties the slot without taking the image.
    void Clear()
    {
        std::scoped_lock held(lock);
        filled = false;
    }
    // The time stamp in microseconds since the epoch.
    LONGLONG TimeStampMicroseconds() const
    {
        return static_cast<LONGLONG>(timeStamp.seconds) * 1000000 + static_cast<LONGLONG>(timeStamp.microSeconds);
    }
};

// The process-wide slots, indexed by view number. Defined here (header only), so the sources
// and processors can use them without linking the devices library.
inline QVX_CameraFrameSlot g_CameraFrameSlots[kCameraFrameSlotCount];
