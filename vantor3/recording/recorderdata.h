// What the video recorder takes from around it: the values of its data files (tracking
// descriptor, zones of the arena, input events), the file writer that compresses the frames, and
// the volume queries behind the free-space checks.
//
// The source processor fills the plain structs below and hands them over through
// IRecordingDataSource; the recorder reads them only while it opens the files of a recording
// (on the thread that starts the recording, under the processor's lock). The structs hold
// copies: nothing here points into live model objects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AviEncoderSettings;

// Header block of the version-4 binary data file, the session's track file (24 bytes as stored,
// offsets 8 to 31 of the track header, vantor3/model/trackformat.h):
//   int32 object kind, int32 number of active objects, uint8 motion measure,
//   uint8 active flag per object x 12, 3 bytes 0.
struct RecTrackingDescriptor {
    static constexpr int32_t kKindNone = 0;
    static constexpr int32_t kKindLeds = 1;
    static constexpr int32_t kKindMarkers = 2;
    static constexpr int32_t kKindBody = 3;

    int32_t objectKind = kKindNone;
    int32_t activeObjects = 0;
    uint8_t motionMeasure = 0;  // 1 when whole-body tracking measures motion
    // LEDs use the first three, markers all twelve, the body the first one.
    std::array<uint8_t, 12> active{};
};

// One shape of a zone, as the shape model holds it. Kind 0 circle, 1 ellipse, 2 rectangle,
// 3 freehand (with its points).
struct RecordingZoneShape {
    int32_t kind = 0;
    int32_t operation = 0;  // combine operation, 0 to 3
    float centreX = 0, centreY = 0;
    float halfX = 0, halfY = 0;  // radius for circle and ellipse
    float angle = 0;
    struct Point {
        float x = 0, y = 0;
    };
    std::vector<Point> points;  // freehand only
};

// One zone of the source's arena, the fields of the static-zone record of the settings store.
// Colours are red, green, blue.
struct RecordingZone {
    int32_t index = 0;          // the zone's own index
    std::string name;           // at most 51 characters are stored
    int32_t threshold = 0;
    std::array<uint8_t, 3> outlineColour{};
    std::array<uint8_t, 3> fillColour{};
    bool outlineShown = false;
    bool fillShown = false;
    bool grouped = false;
    bool hidden = false;
    // The zone model's word that follows its LED and marker numbers, copied as it stands.
    int32_t modelWord = 0;
    std::vector<RecordingZoneShape> shapes;
};

// One input event of the event list. Colours are red, green, blue.
struct RecordingInputEvent {
    uint32_t eventNumber = 0;
    std::string name;  // at most 51 characters are stored
    int32_t inputLine = 0;
    std::array<uint8_t, 3> colour{};
    bool enabled = false;
};

// Tracking modes as the processor keeps them (header line of the PVT coordinates file).
constexpr int kRecTrackingNone = 0;
constexpr int kRecTrackingBody = 1;
constexpr int kRecTrackingLeds = 2;
constexpr int kRecTrackingMarkers = 3;
constexpr int kRecTrackingExtendedMarkers = 4;

// What the recorder asks of its source processor when it opens the files of a recording.
// Called on the thread that opens them (the processor's, under its lock); must not block.
class IRecordingDataSource {
public:
    virtual ~IRecordingDataSource() = default;
    // The processor's tracking mode (kRecTracking...).
    virtual int GetTrackingMode() const = 0;
    // The zones of the source's arena in list order (empty when there is no arena).
    virtual std::vector<RecordingZone> GetArenaZones() const = 0;
    // The input-event list (empty when there are none).
    virtual std::vector<RecordingInputEvent> GetInputEvents() const = 0;
    // The first active source of the current video configuration (-1 when none); asked each
    // time the recorder needs it.
    virtual int GetFirstActiveSource() const = 0;
};

// The file writer of the recorded video: CAviWriter's operations. Open runs on the thread that
// starts the recording, WriteFrame and Close on the recorder's writer thread; the recorder never
// calls two of them at once. GetDataBytesWritten is read on the writer thread only.
class IVideoFrameWriter {
public:
    virtual ~IVideoFrameWriter() = default;
    // 0 on success, 1 on failure.
    virtual int Open(const std::string& path, const AviEncoderSettings& settings, int64_t settingsSize,
                     const uint8_t* settingsData, int64_t descriptionSize, const uint8_t* descriptionData,
                     int32_t frameDataSize) = 0;
    // 0, or -1 when the file is not open or a write failed.
    virtual int WriteFrame(const uint8_t* pixels, const uint8_t* frameData) = 0;
    // 0, or -1 when a write of this file failed.
    virtual int Close() = 0;
    // The writer has file state (from Open until Release).
    virtual bool IsOpen() const = 0;
    virtual uint64_t GetDataBytesWritten() const = 0;
    virtual void Release() = 0;
};

// The volume queries of the free-space checks. Any thread; must not block for long.
class IRecordingVolume {
public:
    virtual ~IRecordingVolume() = default;
    // The file-system name of the volume holding the folder ("NTFS", "FAT32", "ext4", ...).
    virtual bool GetFileSystemName(const std::string& folder, std::string& name) = 0;
    // The total free bytes of the volume holding the folder.
    virtual bool GetTotalFreeBytes(const std::string& folder, uint64_t& bytes) = 0;
};
