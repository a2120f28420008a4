// Plain value types of the camera layer: errors, identifiers, camera information, video modes,
// Format7 regions, properties, trigger, strobe, embedded image information and time stamps.
// They hold no resources and may be copied freely between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace flycap {

enum class ErrorType : int {
    Ok = 0,
    Failed,
    NotConnected,
    InvalidParameter,
    NotFound,
    NotSupported,
    IsochAlreadyStarted,
    IsochNotStarted,
    BusMasterFailed,
    Timeout,
};

// The result of every call. Compared with ErrorType::Ok where a step depends on it.
struct Error {
    ErrorType type = ErrorType::Ok;

    Error() = default;
    Error(ErrorType t) : type(t) {}  // NOLINT: an error type converts to an error
    bool operator==(ErrorType t) const { return type == t; }
    bool operator!=(ErrorType t) const { return type != t; }
    bool Ok() const { return type == ErrorType::Ok; }
    const char* Description() const;
};

// Identifies one camera on the bus for the life of the process.
struct PGRGuid {
    std::uint32_t value[4] = {0, 0, 0, 0};
    bool operator==(const PGRGuid& o) const
    {
        return value[0] == o.value[0] && value[1] == o.value[1] && value[2] == o.value[2] &&
               value[3] == o.value[3];
    }
    bool IsNull() const { return value[0] == 0 && value[1] == 0 && value[2] == 0 && value[3] == 0; }
};

enum class InterfaceType : int { Usb2 = 0, Usb3 = 1, Unknown = 2 };

struct CameraInfo {
    std::uint32_t serialNumber = 0;
    InterfaceType interfaceType = InterfaceType::Unknown;
    bool isColorCamera = false;
    std::string modelName;
    std::string vendorName;
    std::string sensorInfo;
    std::string sensorResolution;
    std::string firmwareVersion;
    unsigned int maximumBusSpeed = 0;
};

// Fixed video modes and frame rates of the bus standard, by number; 5 / 4 is what the
// enumeration sends to every camera it connects.
enum VideoMode : int {
    VIDEOMODE_160x120YUV444 = 0,
    VIDEOMODE_320x240YUV422,
    VIDEOMODE_640x480YUV411,
    VIDEOMODE_640x480YUV422,
    VIDEOMODE_640x480RGB,
    VIDEOMODE_640x480Y8,
    VIDEOMODE_640x480Y16,
    VIDEOMODE_FORMAT7 = 23,
};

enum FrameRate : int {
    FRAMERATE_1_875 = 0,
    FRAMERATE_3_75,
    FRAMERATE_7_5,
    FRAMERATE_15,
    FRAMERATE_30,
    FRAMERATE_60,
    FRAMERATE_120,
    FRAMERATE_240,
    FRAMERATE_FORMAT7 = 8,
};

enum Mode : int {
    MODE_0 = 0, MODE_1, MODE_2, MODE_3, MODE_4, MODE_5, MODE_6, MODE_7,
    NUM_MODES = 8,
};

// Pixel formats as bits, so a mode can list the formats it supports in one field.
enum PixelFormat : std::uint32_t {
    PIXEL_FORMAT_NONE = 0,
    PIXEL_FORMAT_MONO8 = 0x80000000u,
    PIXEL_FORMAT_MONO16 = 0x04000000u,
    PIXEL_FORMAT_RAW8 = 0x00400000u,
    PIXEL_FORMAT_RAW16 = 0x00040000u,
};

// Bytes per pixel of a format (0 for none).
std::size_t BytesPerPixel(PixelFormat format);

struct Format7Info {
    Mode mode = MODE_0;
    unsigned int maxWidth = 0;
    unsigned int maxHeight = 0;
    unsigned int offsetHStepSize = 0;
    unsigned int offsetVStepSize = 0;
    unsigned int imageHStepSize = 0;
    unsigned int imageVStepSize = 0;
    std::uint32_t pixelFormatBitField = 0;
    unsigned int packetSize = 0;
    unsigned int minPacketSize = 0;
    unsigned int maxPacketSize = 0;
};

struct Format7ImageSettings {
    Mode mode = MODE_0;
    unsigned int offsetX = 0;
    unsigned int offsetY = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    PixelFormat pixelFormat = PIXEL_FORMAT_NONE;
};

struct Format7PacketInfo {
    unsigned int recommendedBytesPerPacket = 0;
    unsigned int maxBytesPerPacket = 0;
    unsigned int unitBytesPerPacket = 0;
};

struct FC2Config {
    unsigned int numBuffers = 10;
    unsigned int numImageNotifications = 1;
    int grabTimeout = -1;
    bool highPerformanceRetrieveBuffer = false;
};

enum PropertyType : int {
    BRIGHTNESS = 0,
    AUTO_EXPOSURE,
    SHARPNESS,
    WHITE_BALANCE,
    HUE,
    SATURATION,
    GAMMA,
    IRIS,
    FOCUS,
    ZOOM,
    PAN,
    TILT,
    SHUTTER,
    GAIN,
    TRIGGER_MODE,
    TRIGGER_DELAY,
    FRAME_RATE,
    TEMPERATURE,
    UNSPECIFIED_PROPERTY_TYPE,
};
constexpr int kPropertyTypeCount = static_cast<int>(UNSPECIFIED_PROPERTY_TYPE);

struct Property {
    PropertyType type = UNSPECIFIED_PROPERTY_TYPE;
    bool present = false;
    bool absControl = false;
    bool onePush = false;
    bool onOff = false;
    bool autoManualMode = false;
    unsigned int valueA = 0;
    unsigned int valueB = 0;
    float absValue = 0.0f;

    Property() = default;
    explicit Property(PropertyType t) : type(t) {}
};

struct PropertyInfo {
    PropertyType type = UNSPECIFIED_PROPERTY_TYPE;
    bool present = false;
    bool autoSupported = false;
    bool manualSupported = false;
    bool onOffSupported = false;
    bool onePushSupported = false;
    bool absValSupported = false;
    bool readOutSupported = false;
    unsigned int min = 0;
    unsigned int max = 0;
    float absMin = 0.0f;
    float absMax = 0.0f;
    std::string units;

    PropertyInfo() = default;
    explicit PropertyInfo(PropertyType t) : type(t) {}
};

struct TriggerMode {
    bool onOff = false;
    unsigned int polarity = 0;
    unsigned int source = 0;
    unsigned int mode = 0;
    unsigned int parameter = 0;
};

struct TriggerDelay {
    bool present = false;
    bool absControl = false;
    bool onOff = false;
    float absValue = 0.0f;  // seconds
    unsigned int valueA = 0;
};

struct StrobeControl {
    unsigned int source = 0;  // GPIO pin
    bool onOff = false;
    unsigned int polarity = 0;
    float delay = 0.0f;     // ms
    float duration = 0.0f;  // ms
};

struct EmbeddedImageInfoProperty {
    bool available = false;
    bool onOff = false;
};

struct EmbeddedImageInfo {
    EmbeddedImageInfoProperty timestamp;
    EmbeddedImageInfoProperty gain;
    EmbeddedImageInfoProperty shutter;
    EmbeddedImageInfoProperty brightness;
    EmbeddedImageInfoProperty exposure;
    EmbeddedImageInfoProperty whiteBalance;
    EmbeddedImageInfoProperty frameCounter;
    EmbeddedImageInfoProperty strobePattern;
    EmbeddedImageInfoProperty GPIOPinState;
    EmbeddedImageInfoProperty ROIPosition;
};

// The time an image was taken: seconds and microseconds since the epoch, and the bus cycle
// time at the start of the frame.
struct TimeStamp {
    std::int64_t seconds = 0;
    std::uint32_t microSeconds = 0;
    std::uint32_t cycleSeconds = 0;
    std::uint32_t cycleCount = 0;
    std::uint32_t cycleOffset = 0;
    std::uint32_t reserved[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// What the camera embedded in an image; fields whose embedding is off are 0.
struct ImageMetadata {
    std::uint32_t embeddedTimeStamp = 0;
    std::uint32_t embeddedGain = 0;
    std::uint32_t embeddedShutter = 0;
    std::uint32_t embeddedBrightness = 0;
    std::uint32_t embeddedExposure = 0;
    std::uint32_t embeddedWhiteBalance = 0;
    std::uint32_t embeddedFrameCounter = 0;
    std::uint32_t embeddedStrobePattern = 0;
    std::uint32_t embeddedGPIOPinState = 0;
    std::uint32_t embeddedROIPosition = 0;
};

enum GpioDirection : unsigned int { GPIO_INPUT = 0, GPIO_OUTPUT = 1 };
constexpr unsigned int kGpioPinCount = 4;

}  // namespace flycap
