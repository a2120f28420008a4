// The camera layer: a bus manager that enumerates the attached cameras and a camera object
// that connects to one, describes it, sets its video mode, Format7 region, properties,
// trigger, strobe, GPIO and registers, and captures: while capturing, every image is handed
// to the image callback on a thread of the camera's own. Which cameras exist is the business
// of the installed backend (platform/flycap/backend.h); nothing here depends on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/flycap/backend.h"
#include "platform/flycap/types.h"

namespace flycap {

// One captured image as the image callback sees it. The data belong to the camera and stay
// valid until the callback returns.
class Image {
public:
    unsigned int GetRows() const { return rows_; }
    unsigned int GetCols() const { return cols_; }
    unsigned int GetStride() const { return stride_; }
    PixelFormat GetPixelFormat() const { return pixelFormat_; }
    unsigned char* GetData() const { return data_; }
    unsigned int GetDataSize() const { return dataSize_; }
    TimeStamp GetTimeStamp() const { return timeStamp_; }
    ImageMetadata GetMetadata() const { return metadata_; }

private:
    friend class Camera;
    unsigned int rows_ = 0;
    unsigned int cols_ = 0;
    unsigned int stride_ = 0;
    PixelFormat pixelFormat_ = PIXEL_FORMAT_NONE;
    unsigned char* data_ = nullptr;
    unsigned int dataSize_ = 0;
    TimeStamp timeStamp_;
    ImageMetadata metadata_;
};

using ImageEventCallback = void (*)(Image* image, const void* callbackData);

class BusManager {
public:
    BusManager();
    ~BusManager();
    BusManager(const BusManager&) = delete;
    BusManager& operator=(const BusManager&) = delete;

    Error GetNumOfCameras(unsigned int* numCameras);
    Error GetCameraFromIndex(unsigned int index, PGRGuid* guid);
    Error GetCameraFromSerialNumber(unsigned int serialNumber, PGRGuid* guid);

private:
    std::shared_ptr<Backend> backend_;
};

class Camera {
public:
    Camera();
    ~Camera();  // stops capture and disconnects
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    Error Connect(PGRGuid* guid);
    Error Disconnect();
    bool IsConnected() const;

    Error GetCameraInfo(CameraInfo* info);
    Error SetVideoModeAndFrameRate(VideoMode mode, FrameRate rate);
    Error GetVideoModeAndFrameRate(VideoMode* mode, FrameRate* rate);

    Error GetFormat7Info(Format7Info* info, bool* supported);
    // Checks a region against the mode; *valid tells whether it fits, the packet information
    // is filled in either way when the mode exists.
    Error ValidateFormat7Settings(const Format7ImageSettings* settings, bool* valid,
                                  Format7PacketInfo* packetInfo);
    Error SetFormat7Configuration(const Format7ImageSettings* settings, unsigned int packetSize);
    Error GetFormat7Configuration(Format7ImageSettings* settings, unsigned int* packetSize,
                                  float* percentage);

    Error SetConfiguration(const FC2Config* config);
    Error GetConfiguration(FC2Config* config);

    Error GetPropertyInfo(PropertyInfo* info);
    Error GetProperty(Property* prop);
    Error SetProperty(const Property* prop, bool broadcast = false);

    Error GetTriggerMode(TriggerMode* mode);
    Error SetTriggerMode(const TriggerMode* mode, bool broadcast = false);
    Error GetTriggerDelay(TriggerDelay* delay);
    Error SetTriggerDelay(const TriggerDelay* delay, bool broadcast = false);

    Error GetStrobe(StrobeControl* strobe);
    Error SetStrobe(const StrobeControl* strobe, bool broadcast = false);
    Error GetGPIOPinDirection(unsigned int pin, unsigned int* direction);
    Error SetGPIOPinDirection(unsigned int pin, unsigned int direction, bool broadcast = false);

    Error ReadRegister(unsigned int address, unsigned int* value);
    Error WriteRegister(unsigned int address, unsigned int value, bool broadcast = false);

    Error GetEmbeddedImageInfo(EmbeddedImageInfo* info);
    Error SetEmbeddedImageInfo(const EmbeddedImageInfo* info);

    // Capture into caller-owned buffers: count buffers of size bytes each, one block; a null
    // block gives the buffers back. Refused while capturing.
    Error SetUserBuffers(unsigned char* block, int size, int count);

    // Starts capture; every image goes to callback(image, callbackData) on the camera's own
    // thread ("cam-callback"), one at a time, in order. The image and its data stay valid until
    // the callback returns; the callback may block briefly (take a lock) but should not call
    // back into this camera's capture. Images that arrive while all buffers wait are dropped
    // oldest first, and counted.
    Error StartCapture(ImageEventCallback callback, const void* callbackData = nullptr);
    // Stops capture; returns when the callback is no longer running. Must not be called from
    // the image callback.
    Error StopCapture();
    // Images dropped since connect because every buffer was still waiting or in the callback.
    unsigned long long GetDroppedImageCount() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace flycap
