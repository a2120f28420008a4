// Payload layouts of the binary settings store (storeformat.h): the store-wide records, the
// per-source view, camera, overlay, synchronisation and photometry records, and the six table
// encodings of the variable-length types. One plain struct per type, read and written field by
// field at the payload offsets (padding written as 0). The tracker, display, arena, zone,
// shape, sequence and event records are added beside these with the store writer.
#pragma once

#include "vantor3/formats/bytes.h"
#include "vantor3/formats/storeformat.h"

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace settings {

constexpr uint16_t StoreFixedSize(uint16_t type)
{
    for (const StoreTypeInfo& info : kStoreTypeTable)
        if (info.type == type)
            return info.payload == StorePayload::Fixed ? info.fixedSize : 0;
    return 0;
}

template <class Derived, uint16_t Type> struct StoreFixedRecord {
    static_assert(StoreFixedSize(Type) > 0, "a fixed-size store type");
    static constexpr uint16_t kType = Type;
    static constexpr size_t kPayloadSize = StoreFixedSize(Type);

    bool Read(ByteReader& r)
    {
        if (r.Remaining() < kPayloadSize) {
            r.Skip(r.Remaining() + 1);
            return false;
        }
        FieldReader io(r);
        static_cast<Derived*>(this)->Fields(io);
        io.End(kPayloadSize);
        return !r.Failed() && !io.LayoutFault();
    }
    bool Write(ByteWriter& w) const
    {
        FieldWriter io(w);
        const_cast<Derived*>(static_cast<const Derived*>(this))->Fields(io);
        io.End(kPayloadSize);
        return !io.LayoutFault();
    }
};

// 10000 common settings and store version (the first record of every store)
struct Store10000 : StoreFixedRecord<Store10000, 10000> {
    int32_t version = kStoreVersion;
    int32_t numberOfSources = 0;
    int32_t cameraFrameRate = 0; // of the first source's processor
    int32_t filePlaySpeed = 0;
    int32_t trackingMode = 0;    // of the first source: 0 none, 1 whole body, 2 LEDs, 3, 4 markers
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, version);
        io.I32(4, numberOfSources);
        io.I32(8, cameraFrameRate);
        io.I32(12, filePlaySpeed);
        io.I32(16, trackingMode);
    }
};

// 10001 video compression, older form of 10095
struct Store10001 : StoreFixedRecord<Store10001, 10001> {
    int32_t compression = 1;
    int32_t mjpegQuality = 0;
    int32_t mpegQuality = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, compression);
        io.I32(4, mjpegQuality);
        io.I32(8, mpegQuality);
    }
};

// 10095 MPEG-4 quality, 1 to 10
struct Store10095 : StoreFixedRecord<Store10095, 10095> {
    int32_t mpegQuality = 0;
    template <class IO> void Fields(IO& io) { io.I32(0, mpegQuality); }
};

// 10037 speed averaging window in seconds (0: instant speed)
struct Store10037 : StoreFixedRecord<Store10037, 10037> {
    double speedWindow = 0;
    template <class IO> void Fields(IO& io) { io.F64(0, speedWindow); }
};

// 10003 experiment common settings
struct Store10003 : StoreFixedRecord<Store10003, 10003> {
    int32_t sendingCoordsMode = 0;
    uint8_t multipleAnimals = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, sendingCoordsMode);
        io.U8(4, multipleAnimals);
    }
};

// 10094 event interruption settings
struct Store10094 : StoreFixedRecord<Store10094, 10094> {
    int32_t interruptIfObjectDisappears = 0;
    int32_t maxWaitTime = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, interruptIfObjectDisappears);
        io.I32(4, maxWaitTime);
    }
};

// 10075 compute events when armed (exactly one byte)
struct Store10075 : StoreFixedRecord<Store10075, 10075> {
    uint8_t computeEventsWhenArmed = 0;
    template <class IO> void Fields(IO& io) { io.U8(0, computeEventsWhenArmed); }
};

// 10085 recording start and stop conditions
struct Store10085 : StoreFixedRecord<Store10085, 10085> {
    int32_t startMode = 0, startHours = 0, startMinutes = 0, startSeconds = 0, startInput = 0;
    int32_t stopMode = 0, stopHours = 0, stopMinutes = 0, stopSeconds = 0, stopInput = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, startMode);
        io.I32(4, startHours);
        io.I32(8, startMinutes);
        io.I32(12, startSeconds);
        io.I32(16, startInput);
        io.I32(20, stopMode);
        io.I32(24, stopHours);
        io.I32(28, stopMinutes);
        io.I32(32, stopSeconds);
        io.I32(36, stopInput);
    }
};

// 10039 frame size of the first source
struct Store10039 : StoreFixedRecord<Store10039, 10039> {
    int32_t width = 0;
    int32_t height = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, width);
        io.I32(4, height);
    }
};

// 10091 experiment display settings
struct Store10091 : StoreFixedRecord<Store10091, 10091> {
    int32_t groupNamePosition = 0;   // 0 top left, 1 bottom left
    int32_t groupBackground = 0;     // 0 black, 1 white
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, groupNamePosition);
        io.I32(4, groupBackground);
    }
};

// 10060 external data sender
struct Store10060 : StoreFixedRecord<Store10060, 10060> {
    int32_t externalSystem = -1; // -1 none, 0 TDT system
    std::string netBiosName;     // "NoName" when the sender has none
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, externalSystem);
        io.Text(4, 20, netBiosName);
    }
};

// 10106 photometry LED (one per entry of the trigger box's LED table)
struct Store10106 : StoreFixedRecord<Store10106, 10106> {
    int32_t ledIndex = 0;
    std::string name;
    double power = 0;
    double maximum = 0;
    uint8_t switchedOn = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, ledIndex);
        io.Text(4, 36, name);
        io.F64(40, power);
        io.F64(48, maximum);
        io.U8(56, switchedOn);
    }
};

// 10071 3D reconstruction and 3D display settings
struct Store10071 : StoreFixedRecord<Store10071, 10071> {
    double reconstructionThreshold = 0;
    double preciseReconstructionThreshold = 0;
    int32_t pointSize = 1;        // slider position 1 to 20
    int32_t connectionWidth = 0;  // whole part of the setting
    uint8_t useAdvancedCalibration = 0;
    uint8_t recordOnline = 0;
    uint8_t dataSource2D = 0;
    uint8_t connect3DPoints = 0;
    uint8_t show3DTrajectory = 0;
    template <class IO> void Fields(IO& io)
    {
        io.F64(8, reconstructionThreshold);
        io.F64(16, preciseReconstructionThreshold);
        io.I32(24, pointSize);
        io.I32(28, connectionWidth);
        io.U8(32, useAdvancedCalibration);
        io.U8(33, recordOnline);
        io.U8(34, dataSource2D);
        io.U8(35, connect3DPoints);
        io.U8(36, show3DTrajectory);
    }
};

// 10061 3D marker connection
struct Store10061 : StoreFixedRecord<Store10061, 10061> {
    int32_t position = 0;
    int32_t id = 0;
    std::string name;
    int32_t firstMarker = -1;
    int32_t secondMarker = -1;
    Rgb colour;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, position);
        io.I32(4, id);
        io.Text(8, 52, name);
        io.I32(60, firstMarker);
        io.I32(64, secondMarker);
        io.Colour(68, colour);
    }
};

// 10112 view information
struct Store10112 : StoreFixedRecord<Store10112, 10112> {
    int32_t source = 0;
    int32_t sourceType = -1; // -1 none, 0 video file, 1 camera
    int32_t cameraFrameRate = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t hasArena = 0;
    float arenaTransparency = 0;
    int32_t numZoneSequences = 0;
    int32_t numTrackingEvents = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, sourceType);
        io.I32(8, cameraFrameRate);
        io.I32(12, frameWidth);
        io.I32(16, frameHeight);
        io.I32(20, hasArena);
        io.F32(24, arenaTransparency);
        io.I32(28, numZoneSequences);
        io.I32(32, numTrackingEvents);
    }
};

// 10103 view information, older form
struct Store10103 : StoreFixedRecord<Store10103, 10103> {
    int32_t source = 0;
    int32_t sourceType = -1;
    int32_t cameraFrameRate = 0;
    int32_t hasArena = 0;
    float arenaTransparency = 0;
    int32_t numZoneSequences = 0;
    int32_t numTrackingEvents = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, sourceType);
        io.I32(8, cameraFrameRate);
        io.I32(12, hasArena);
        io.F32(16, arenaTransparency);
        io.I32(20, numZoneSequences);
        io.I32(24, numTrackingEvents);
    }
};

// 10079 camera FireFly MV colour
struct Store10079 : StoreFixedRecord<Store10079, 10079> {
    int32_t source = 0;
    int32_t frameRate = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t gain = 0;
    int32_t brightness = 0;
    int32_t whiteBalanceRed = 0;
    int32_t whiteBalanceBlue = 0;
    float shutter = 0;
    uint8_t autoBrightness = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, frameRate);
        io.I32(8, frameWidth);
        io.I32(12, frameHeight);
        io.I32(16, gain);
        io.I32(20, brightness);
        io.I32(24, whiteBalanceRed);
        io.I32(28, whiteBalanceBlue);
        io.F32(32, shutter);
        io.U8(36, autoBrightness);
    }
};

// 10081 camera FireFly MV monochrome, 10108 camera Grasshopper3 monochrome
template <uint16_t Type> struct StoreMonoCamera : StoreFixedRecord<StoreMonoCamera<Type>, Type> {
    int32_t source = 0;
    int32_t frameRate = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t gain = 0;
    int32_t brightness = 0;
    float shutter = 0;
    uint8_t autoBrightness = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, frameRate);
        io.I32(8, frameWidth);
        io.I32(12, frameHeight);
        io.I32(16, gain);
        io.I32(20, brightness);
        io.F32(24, shutter);
        io.U8(28, autoBrightness);
    }
};
using Store10081 = StoreMonoCamera<10081>;
using Store10108 = StoreMonoCamera<10108>;

// 10008 video file image adjustment: tenths in a version-420 store, whole units in 410
struct Store10008 : StoreFixedRecord<Store10008, 10008> {
    int32_t source = 0;
    uint8_t brightness = 0;
    uint8_t contrast = 0;
    uint8_t zero = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.U8(4, brightness);
        io.U8(5, contrast);
        io.U8(6, zero);
    }
};

// 10111 recording overlay
struct Store10111 : StoreFixedRecord<Store10111, 10111> {
    int32_t source = 0;
    uint8_t timeCodeVisible = 0;
    int32_t timeCodeLocation = 0;
    int32_t timeCodeFormat = 0;
    Rgb timeCodeColour;
    uint8_t coordinateFileForMvz = 0;
    int32_t coordinateFileKind = 0; // 0 PVT, 1 DVT
    uint8_t frameNumberVisible = 0;
    uint8_t fileNameVisible = 0;
    int32_t fileNameLocation = 0;
    Rgb fileNameColour;
    uint8_t nthFrameVisible = 0;
    int32_t nthFrameLocation = 0;
    Rgb nthFrameColour;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.U8(4, timeCodeVisible);
        io.I32(8, timeCodeLocation);
        io.I32(12, timeCodeFormat);
        io.Colour(16, timeCodeColour);
        io.U8(19, coordinateFileForMvz);
        io.I32(20, coordinateFileKind);
        io.U8(24, frameNumberVisible);
        io.U8(25, fileNameVisible);
        io.I32(28, fileNameLocation);
        io.Colour(32, fileNameColour);
        io.U8(35, nthFrameVisible);
        io.I32(36, nthFrameLocation);
        io.Colour(40, nthFrameColour);
    }
};

// 10109 and 10110 recording overlay, older forms (10110 has the DVT flag at 19)
template <uint16_t Type> struct StoreOlderOverlay : StoreFixedRecord<StoreOlderOverlay<Type>, Type> {
    int32_t source = 0;
    uint8_t timeCodeVisible = 0;
    int32_t timeCodeLocation = 0;
    int32_t timeCodeFormat = 0;
    Rgb timeCodeColour;
    uint8_t dvtOutput = 0; // 10110 only
    uint8_t frameNumberVisible = 0;
    uint8_t fileNameVisible = 0;
    int32_t fileNameLocation = 0;
    Rgb fileNameColour;
    uint8_t nthFrameVisible = 0;
    int32_t nthFrameLocation = 0;
    Rgb nthFrameColour;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.U8(4, timeCodeVisible);
        io.I32(8, timeCodeLocation);
        io.I32(12, timeCodeFormat);
        io.Colour(16, timeCodeColour);
        if constexpr (Type == 10110) {
            io.U8(19, dvtOutput);
            io.U8(20, frameNumberVisible);
            io.U8(21, fileNameVisible);
        } else {
            io.U8(19, frameNumberVisible);
            io.U8(20, fileNameVisible);
        }
        io.I32(24, fileNameLocation);
        io.Colour(28, fileNameColour);
        io.U8(31, nthFrameVisible);
        io.I32(32, nthFrameLocation);
        io.Colour(36, nthFrameColour);
    }
};
using Store10109 = StoreOlderOverlay<10109>;
using Store10110 = StoreOlderOverlay<10110>;

// 10009 recording overlay, oldest form
struct Store10009 : StoreFixedRecord<Store10009, 10009> {
    int32_t source = 0;
    int32_t timeCodeLocation = 0;
    int32_t timeCodeFormat = 0;
    int32_t fileNameLocation = 0;
    Rgb timeCodeColour;
    Rgb fileNameColour;
    uint8_t aviOutput = 0;
    uint8_t dvtOutput = 0;
    uint8_t timeCodeVisible = 0;
    uint8_t frameNumberVisible = 0;
    uint8_t fileNameVisible = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, timeCodeLocation);
        io.I32(8, timeCodeFormat);
        io.I32(12, fileNameLocation);
        io.Colour(16, timeCodeColour);
        io.Colour(19, fileNameColour);
        io.U8(22, aviOutput);
        io.U8(23, dvtOutput);
        io.U8(24, timeCodeVisible);
        io.U8(25, frameNumberVisible);
        io.U8(26, fileNameVisible);
    }
};

// 10041 synchronisation digital outputs
struct Store10041 : StoreFixedRecord<Store10041, 10041> {
    int32_t source = 0;
    int32_t framesBetweenPulses = 0;
    uint8_t outputSyncPulse = 1;
    uint8_t outputRecordLevel = 1;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, framesBetweenPulses);
        io.U8(8, outputSyncPulse);
        io.U8(9, outputRecordLevel);
    }
};

// 10113 photometry LED schedule
struct Store10113 : StoreFixedRecord<Store10113, 10113> {
    int32_t source = 0;
    int32_t scheduled = 0; // 1 switched by schedule, 0 manually
    float timeOn = 0;
    float timeOff = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, scheduled);
        io.F32(8, timeOn);
        io.F32(12, timeOff);
    }
};

// 10104 photometry display settings
struct Store10104 : StoreFixedRecord<Store10104, 10104> {
    int32_t source = 0;
    uint8_t showHeatMaps = 0;
    int32_t heatMapSource = 0;
    uint8_t showBaseline = 0;
    float imageBrightness = 0;
    float imageContrast = 0;
    uint8_t autoYRaw = 0;
    float minYRaw = 0;
    float maxYRaw = 0;
    uint8_t autoYComputed = 0;
    float minYComputed = 0;
    float maxYComputed = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.U8(4, showHeatMaps);
        io.I32(8, heatMapSource);
        io.U8(12, showBaseline);
        io.F32(16, imageBrightness);
        io.F32(20, imageContrast);
        io.U8(24, autoYRaw);
        io.F32(28, minYRaw);
        io.F32(32, maxYRaw);
        io.U8(36, autoYComputed);
        io.F32(40, minYComputed);
        io.F32(44, maxYComputed);
    }
};

// 10099 photometry display, oldest form
struct Store10099 : StoreFixedRecord<Store10099, 10099> {
    int32_t source = 0;
    uint8_t showHeatMaps = 0;
    uint8_t autoYComputed = 0;
    float minYComputed = 0;
    float maxYComputed = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.U8(4, showHeatMaps);
        io.U8(5, autoYComputed);
        io.F32(8, minYComputed);
        io.F32(12, maxYComputed);
    }
};

// 10098 photometry fiber signal settings
struct Store10098 : StoreFixedRecord<Store10098, 10098> {
    int32_t source = 0;
    int32_t fiber = 0;
    double tau0 = 0; // ratio time constant
    double tau1 = 0; // averaging window
    double tau2 = 0; // F0 window
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, fiber);
        io.F64(8, tau0);
        io.F64(16, tau1);
        io.F64(24, tau2);
    }
};

using StoreRecordLayoutsA =
    std::tuple<Store10000, Store10001, Store10003, Store10008, Store10009, Store10037, Store10039, Store10041,
               Store10060, Store10061, Store10071, Store10075, Store10079, Store10081, Store10085, Store10091,
               Store10094, Store10095, Store10098, Store10099, Store10103, Store10104, Store10106, Store10108,
               Store10109, Store10110, Store10111, Store10112, Store10113>;

// ---- The six table encodings of the variable types ----
// Each is allocated for n entries (constructor), cleared (Clear), read, written and freed (its
// destructor). Read refuses a count that the remaining bytes cannot hold.

// 10020, 10021, 10032, 10033, 10043: key, count, n bytes
struct ByteArray {
    int32_t key = 0;
    std::vector<uint8_t> values;
    ByteArray() = default;
    explicit ByteArray(uint32_t n) : values(n) {}
    void Clear() { values.clear(); }
    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;
};

// 10016: key, count, five colour arrays (target, track, centre of gravity, contour, contour
// fill), n active flags
struct LedColorTable {
    int32_t key = 0;
    std::array<std::vector<Rgb>, 5> colours;
    std::vector<uint8_t> active;
    LedColorTable() = default;
    explicit LedColorTable(uint32_t n);
    uint32_t Count() const { return static_cast<uint32_t>(active.size()); }
    void Clear();
    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;
};

// 10018: as LedColorTable, then n thresholds
struct MarkerColorTable {
    int32_t key = 0;
    std::array<std::vector<Rgb>, 5> colours;
    std::vector<uint8_t> active;
    std::vector<uint8_t> thresholds;
    MarkerColorTable() = default;
    explicit MarkerColorTable(uint32_t n);
    uint32_t Count() const { return static_cast<uint32_t>(active.size()); }
    void Clear();
    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;
};

// 10065: key, count, n uint16 hues; four arrays of 2n bytes whose first n bytes hold the hue
// tolerance, saturation, saturation tolerance and value (the last n reserved); n value
// tolerances
struct MarkerHsvTable {
    int32_t key = 0;
    std::vector<uint16_t> hue;
    std::array<std::vector<uint8_t>, 4> bytes; // hue tolerance, saturation, its tolerance, value
    std::vector<uint8_t> valueTolerance;
    MarkerHsvTable() = default;
    explicit MarkerHsvTable(uint32_t n);
    uint32_t Count() const { return static_cast<uint32_t>(hue.size()); }
    void Clear();
    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;
};

// 10093: key, count, n minimum areas, n maximum areas
struct MarkerAreaTable {
    int32_t key = 0;
    std::vector<int32_t> minArea;
    std::vector<int32_t> maxArea;
    MarkerAreaTable() = default;
    explicit MarkerAreaTable(uint32_t n) : minArea(n), maxArea(n) {}
    void Clear();
    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;
};

// The point table behind a 10028 freehand shape's 20-byte head: source, zone position (-1 for
// the arena), shape index, count, then the points.
struct PointArray {
    int32_t source = 0;
    int32_t zone = -1;
    int32_t shapeIndex = 0;
    std::vector<PointF> points;
    PointArray() = default;
    explicit PointArray(uint32_t n) : points(n) {}
    void Clear() { points.clear(); }
    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;
};

} // namespace settings

// The names the store readers use for the LED and marker tables.
using SettingsLedRecord = settings::LedColorTable;
using SettingsMarkerRecord = settings::MarkerColorTable;
