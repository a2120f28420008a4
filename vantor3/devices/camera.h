// The camera wrapper of one camera view: connects to the camera the camera list assigns to
// the view, sets its Format7 mode, trigger and image properties, and captures. Every image
// arrives on the camera layer's thread at the image callback of the camera index (0 to 3),
// which copies it with its time stamp, frame counter and GPIO pin state into the view's frame
// slot under the view's source processor lock and sets the view's "PGRFrameReadyEvent<n>".
// In the two- and three-wavelength photometry editions the photometry camera of view 1
// carries two excitation channels in alternate frames: its callback sends a frame with GPIO
// bit 28 set to view 1 and any other to the split-channel view, whose wrapper is a virtual
// camera without hardware.
//
// Set-up, property and strobe calls come from the user-interface thread; the wrapper holds
// no lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/flycap/flycap.h"
#include "platform/win/windef.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/devices/cameralist.h"

class QVX_Camera;

// What the image callbacks and the start-up settings need of the video sources and their
// processors. The sources install one host; the callbacks read its flags without a lock, as
// the sources change them only while the affected views are stopped or skipped.
class QVX_CameraHost {
public:
    virtual ~QVX_CameraHost() = default;
    // The camera wrapper of view k; null when the view has no source or no camera.
    virtual QVX_Camera* GetCamera(int view) = 0;
    // Any view's suspended flag is set.
    virtual bool IsAnyViewSuspended() = 0;
    // The video configuration is Cameras.
    virtual bool IsCamerasConfiguration() = 0;
    // Any of the view's three busy flags or its suspended flag is set.
    virtual bool IsViewBusy(int view) = 0;
    // The processor view type: 1 behaviour, 2 photometry, anything else neither.
    virtual int GetViewType(int view) = 0;
    // The split-channel view: 3 in the three-wavelength edition, 2 in the two-wavelength one.
    virtual int GetSplitChannelView() = 0;
    // The source processor lock of the view.
    virtual void LockProcessor(int view) = 0;
    virtual void UnlockProcessor(int view) = 0;
};

// Installs the host the image callbacks use (null: every image is dropped).
void QVX_SetCameraHost(QVX_CameraHost* host);
QVX_CameraHost* QVX_GetCameraHost();

// The manual-reset frame-ready event of a view, "PGRFrameReadyEvent<view>", created on first
// use and kept for the life of the process (the same object as the sources' event of that name).
HANDLE QVX_GetFrameReadyEvent(int view);

// The camera settings a source stores and applies when its capture starts.
struct QVX_CameraSettings {
    int frameRate = 30;
    int gain = 0;
    bool autoBrightness = false;
    int brightness = 0;
    int whiteBalanceRed = 470;
    int whiteBalanceBlue = 650;
    float shutter = 0.0f;
};

class QVX_Camera {
public:
    QVX_Camera();
    ~QVX_Camera();
    QVX_Camera(const QVX_Camera&) = delete;
    QVX_Camera& operator=(const QVX_Camera&) = delete;

    // ---- life cycle, in the order the source calls them
    void SetCameraIndex(int view);
    void SetSystemType(int systemType) { systemType_ = systemType; }
    bool Connect();
    bool ConnectVirtual();
    // External trigger: the photometry editions, whose trigger box paces the cameras.
    void ConfigureTrigger();
    // Free run at the camera's own frame rate (trigger mode off): every other edition, where
    // nothing gives the camera a trigger.
    void ConfigureFreeRun();
    void SetFrameRate(int fps) { frameRate_ = fps; }
    void SetMaxFrameRate(int fps) { maxFrameRate_ = fps; }
    void ApplyStartSettings();
    void ConfigureVideoMode();
    void ApplyCameraSettings(const QVX_CameraSettings& settings);
    void StartCapture();
    void StartCaptureUnless(bool skip);
    void StopCapture();
    void Release();

    // ---- strobe
    void EnableStrobe(unsigned int pin);
    void DisableStrobe(unsigned int pin);

    // ---- properties (0 from a getter, nothing from a setter, on any camera failure)
    int GetBrightness();
    void SetBrightness(int value);
    int GetBrightnessMin();
    int GetBrightnessMax();
    bool GetBrightnessAuto();
    void SetBrightnessAuto(bool on);
    float GetGain();
    void SetGain(float value);
    float GetGainMin();
    float GetGainMax();
    float GetShutter();
    void SetShutter(float ms);
    float GetShutterMin();
    float GetMaxShutter() const;
    void ApplyMaxShutter(bool apply);
    int GetWhiteBalanceRed();
    void SetWhiteBalanceRed(int value);
    int GetWhiteBalanceBlue();
    void SetWhiteBalanceBlue(int value);
    void SetWhiteBalance(int red, int blue);
    int GetWhiteBalanceMin();
    int GetWhiteBalanceMax();

    // ---- plain accessors
    int GetFrameRate() const { return frameRate_; }
    int GetMaxFrameRate() const { return maxFrameRate_; }
    int GetFrameWidth() const { return frameWidth_; }
    int GetFrameHeight() const { return frameHeight_; }
    void SetModelName(const std::string& name) { modelName_ = name.substr(0, 99); }
    const std::string& GetModelName() const { return modelName_; }
    std::uint32_t GetSerialNumber() const { return serialNumber_; }
    int GetCameraIndex() const { return cameraIndex_; }
    int GetSystemType() const { return systemType_; }
    bool UsesUserBuffers() const { return usesUserBuffers_; }
    bool HasSdkCamera() const { return camera_ != nullptr; }
    flycap::Camera* GetSdkCamera() { return camera_.get(); }

    bool IsFireflyMV03MTC() const { return modelName_ == kModelFireflyMV03MTC; }
    bool IsFireflyMV03MTM() const { return modelName_ == kModelFireflyMV03MTM; }
    bool IsFireflyMV() const { return IsFireflyMV03MTC() || IsFireflyMV03MTM(); }
    bool IsGrasshopper3() const { return modelName_ == kModelGrasshopper3; }
    bool IsVirtualGrasshopper3() const { return modelName_ == kModelVirtualGrasshopper3; }

    // The fiber window of a Grasshopper3 photometry camera and the positioning mode.
    void SetRoiOffset(int x, int y)
    {
        roiOffsetX_ = x;
        roiOffsetY_ = y;
    }
    int GetRoiOffsetX() const { return roiOffsetX_; }
    int GetRoiOffsetY() const { return roiOffsetY_; }
    void SetPositioningMode(bool on) { positioningMode_ = on; }
    bool GetPositioningMode() const { return positioningMode_; }

    // The image callbacks of camera indexes 0 to 3 (the callback data is not used).
    static void ImageCallback0(flycap::Image* image, const void* data);
    static void ImageCallback1(flycap::Image* image, const void* data);
    static void ImageCallback2(flycap::Image* image, const void* data);
    static void ImageCallback3(flycap::Image* image, const void* data);

    // The number of cameras on the bus, asked once by the first Connect and kept; Forget makes
    // the next Connect ask again (after the bus changed, e.g. between tests).
    static void ForgetBusCameraCount();

private:
    static void OnImage(int k, flycap::Image* image);
    bool IsMultiWavelength() const { return systemType_ == 7 || systemType_ == 8; }
    bool ReadProperty(flycap::PropertyType type, flycap::PropertyInfo* info, flycap::Property* prop);
    void SetUserBuffersFor(unsigned int packetSize);
    void FreeUserBuffers();
    void ConfigureFormat7(flycap::Mode mode, unsigned int x, unsigned int y, unsigned int w,
                          unsigned int h, bool useModeMaximum, unsigned int trimWidth,
                          flycap::PixelFormat format, bool userBuffers);

    int cameraIndex_ = 0;
    int systemType_ = 0;
    std::unique_ptr<flycap::Camera> camera_;
    bool usesUserBuffers_ = false;
    unsigned char* userBuffers_ = nullptr;
    std::string modelName_;
    std::uint32_t serialNumber_ = 0;
    int frameRate_ = 30;
    int maxFrameRate_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    flycap::Property brightness_;
    flycap::Property gain_;
    flycap::Property shutter_;
    flycap::Property whiteBalance_;
    int roiOffsetX_ = 600;
    int roiOffsetY_ = 200;
    bool positioningMode_ = false;
};
