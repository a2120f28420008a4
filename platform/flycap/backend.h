// The one small interface behind the camera layer: a backend enumerates and opens devices, a
// device answers for one camera (information, Format7 modes, properties, controls, registers)
// and, while started, hands every frame it takes to a sink. The camera layer above does the
// bookkeeping (validation, buffers, the image callback thread), so a backend only has to
// describe its cameras and produce pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/flycap/types.h"

namespace flycap {

// One frame as a device produces it. The pixels stay valid only during FrameSink::OnFrame.
struct DeviceFrame {
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int stride = 0;
    PixelFormat pixelFormat = PIXEL_FORMAT_NONE;
    TimeStamp timeStamp;
    std::uint32_t frameCounter = 0;
    std::uint32_t gpioPinState = 0;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Called on the device's own thread for every frame while started; must not block long.
    virtual void OnFrame(const DeviceFrame& frame) = 0;
};

// Settings a camera keeps beside its properties; the camera layer reads and writes them whole.
struct DeviceControls {
    VideoMode videoMode = VIDEOMODE_FORMAT7;
    FrameRate frameRate = FRAMERATE_FORMAT7;
    Format7ImageSettings format7;
    unsigned int packetSize = 0;
    TriggerMode trigger;
    TriggerDelay triggerDelay;
    StrobeControl strobe[kGpioPinCount];
    GpioDirection gpioDirection[kGpioPinCount] = {GPIO_INPUT, GPIO_INPUT, GPIO_INPUT, GPIO_INPUT};
    EmbeddedImageInfo embedded;
};

class Device {
public:
    virtual ~Device() = default;
    // False once the device is gone (unplugged); every call then fails with NotConnected.
    virtual bool IsPresent() const = 0;
    virtual CameraInfo GetInfo() const = 0;
    virtual Error GetFormat7Info(Mode mode, Format7Info* info, bool* supported) const = 0;
    virtual Error GetPropertyInfo(PropertyInfo* info) const = 0;
    virtual Error GetProperty(Property* prop) const = 0;
    virtual Error SetProperty(const Property& prop) = 0;
    virtual DeviceControls GetControls() const = 0;
    // Takes effect from the next frame.
    virtual Error SetControls(const DeviceControls& controls) = 0;
    virtual Error ReadRegister(std::uint32_t address, std::uint32_t* value) const = 0;
    virtual Error WriteRegister(std::uint32_t address, std::uint32_t value) = 0;
    // Start handing frames to the sink; Stop returns only when the sink is no longer called.
    virtual Error Start(FrameSink* sink) = 0;
    virtual Error Stop() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The devices attached now, in bus order.
    virtual std::vector<PGRGuid> Enumerate() = 0;
    // The device of that identifier, or null when it is not attached.
    virtual std::shared_ptr<Device> Open(const PGRGuid& guid) = 0;
};

// The backend the camera layer uses. None by default: the bus is empty. Installing another one
// affects bus managers and cameras that connect afterwards.
void SetBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> GetBackend();

}  // namespace flycap
