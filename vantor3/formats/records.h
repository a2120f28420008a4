// The payload layouts of the settings records, one plain struct per record id, each read and
// written field by field (little-endian, payload offsets as stored, padding written as 0).
//
// A struct of a fixed-size id reads exactly its payload (the size table's entry less the id);
// a struct of a variable-length id reads its element count first and refuses a count that is
// negative or needs more bytes than remain. Read() returns false on a short or refused payload;
// the struct is then not to be used. Write() appends the payload (without the id).
//
// Field names follow the comments of the text settings file; where a record is an older or
// newer layout of the same settings, each has its own struct named by its id.
#pragma once

#include "vantor3/formats/bytes.h"
#include "vantor3/formats/recordtables.h"

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace settings {

// The base for records whose payload length is fixed by the size table. The derived struct passes
// itself as Derived and supplies one Fields() template, which names each stored field with its
// payload offset; Read() runs that list with a FieldReader and Write() runs the same list with a
// FieldWriter, so the two directions cannot drift apart. To add or move a field, change the member
// and its line in Fields() together.
template <class Derived, int32_t Id> struct FixedRecord {
    // A variable-length id has the table entry -1, so giving one to this base by mistake stops the
    // build here instead of producing a wrong payload size below.
    static_assert(RecordSize(Id) > 0, "a fixed-size record id");
    static constexpr int32_t kId = Id;
    static constexpr bool kVariable = false;
    static constexpr size_t kPayloadSize = RecordPayloadSize(Id);

    // Reads one payload from the reader's position; what follows it is not judged here, and
    // DecodeRecord() adds the test that nothing is left over. The result is true only if the
    // payload was long enough, no read failed and the field list raised no layout fault.
    bool Read(ByteReader& r)
    {
        // The length is tested before Fields() runs, so a short payload leaves the members as they
        // were.
        if (r.Remaining() < kPayloadSize) {
            // Asks for one byte more than is left, a skip that cannot be met, so that the short
            // payload shows in the reader's own state and not just in this return value.
            r.Skip(r.Remaining() + 1);
            return false;
        }
        FieldReader io(r);
        // The cast down is valid because Derived inherits from FixedRecord<Derived, Id>. It takes
        // the place of a virtual call, which is not possible here because a member template cannot
        // be virtual.
        static_cast<Derived*>(this)->Fields(io);
        // The last field may end before the payload does, so the full size is passed here to
        // settle the bytes behind it. In Rec1003, for instance, the last field ends at byte 5.
        io.End(kPayloadSize);
        return !r.Failed() && !io.LayoutFault();
    }
    // Returns false only on a fault of the layout table itself.
    bool Write(ByteWriter& w) const
    {
        FieldWriter io(w);
        // Fields() is not const because the reader fills the members through it. The const_cast
        // lets the const Write() share that list, which holds only as long as running it with a
        // FieldWriter changes no member; a Fields() that assigned to a member itself would break
        // this rule.
        const_cast<Derived*>(static_cast<const Derived*>(this))->Fields(io);
        io.End(kPayloadSize);
        return !io.LayoutFault();
    }
};

// The base for records whose length depends on a count stored in front. It has no size to compare
// with, so unlike FixedRecord it makes no length test of its own and no call to End(). The derived
// Fields() must begin with Count(), because the arrays behind it take their length from that
// value.
template <class Derived, int32_t Id> struct VariableRecord {
    static_assert(RecordSize(Id) == -1, "a variable-length record id");
    static constexpr int32_t kId = Id;
    static constexpr bool kVariable = true;

    bool Read(ByteReader& r)
    {
        FieldReader io(r);
        static_cast<Derived*>(this)->Fields(io);
        // Fields() has no early exit, so after a refused count its remaining lines still run. The
        // reader's failed state is therefore the one sign of a bad payload, and members may have
        // been changed by then.
        return !r.Failed();
    }
    bool Write(ByteWriter& w) const
    {
        // The count member and the arrays are separate, so the caller has to keep them equal. The
        // constructors that take n set both at once; code that resizes an array later must also
        // set count.
        FieldWriter io(w);
        const_cast<Derived*>(static_cast<const Derived*>(this))->Fields(io);
        return true;
    }
};

// Ids whose payload no code interprets: the bytes are kept as stored.
template <int32_t Id> struct OpaqueRecord : FixedRecord<OpaqueRecord<Id>, Id> {
    // The array takes its length from the size table and so covers exactly the payload. For an id
    // without payload the length is 0, which std::array allows, and the record then carries
    // nothing but its id.
    std::array<uint8_t, RecordPayloadSize(Id)> bytes{};
    template <class IO> void Fields(IO& io) { io.Bytes(0, bytes); }
};

// ---- General and per-source records ----

// 1000 Common settings
struct Rec1000 : FixedRecord<Rec1000, 1000> {
    int32_t versionNumber = 0;
    int32_t numberOfSources = 0;
    int32_t cameraFramerate = 0;
    int32_t filePlaySpeed = 0;
    int32_t trackingMode = 0;
    uint8_t independent3D = 0;
    template <class IO> void Fields(IO& io)
    {
        // Offsets count from behind the record id, so the first field is at 0. Five int32 fields
        // fill bytes 0 to 19 without a gap, and the one flag byte follows at 20.
        io.I32(0, versionNumber);
        io.I32(4, numberOfSources);
        io.I32(8, cameraFramerate);
        io.I32(12, filePlaySpeed);
        io.I32(16, trackingMode);
        io.U8(20, independent3D);
    }
};

// 1001 Video compression common settings
struct Rec1001 : FixedRecord<Rec1001, 1001> {
    int32_t compression = 0;
    int32_t mjpegQuality = 0;
    int32_t mpegQuality = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, compression);
        io.I32(4, mjpegQuality);
        io.I32(8, mpegQuality);
    }
};

// 1093 Video compression common settings
struct Rec1093 : FixedRecord<Rec1093, 1093> {
    int32_t mpegQuality = 0;
    // Holds just the last of the three values of 1001, which moves from offset 8 there to offset 0
    // here.
    template <class IO> void Fields(IO& io) { io.I32(0, mpegQuality); }
};

// 1003 Experiment common settings
struct Rec1003 : FixedRecord<Rec1003, 1003> {
    int32_t sendingCoordsToNRV = 0;
    uint8_t singleOrMultipleAnimals = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, sendingCoordsToNRV);
        io.U8(4, singleOrMultipleAnimals);
    }
};

// 1004 View info
struct Rec1004 : FixedRecord<Rec1004, 1004> {
    int32_t viewNum = 0;
    int32_t srcType = 0;
    int32_t numArenas = 0;
    float arenaTranspar = 0;
    int32_t numZoneSequences = 0;
    int32_t numTrackingEvents = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, viewNum);
        io.I32(4, srcType);
        io.I32(8, numArenas);
        // A float between int32 fields of the same width: a wrong accessor here would keep all
        // offsets right and still give a meaningless value, so the type of the call matters as
        // much as its offset.
        io.F32(12, arenaTranspar);
        io.I32(16, numZoneSequences);
        io.I32(20, numTrackingEvents);
    }
};

// 1101 View info
struct Rec1101 : FixedRecord<Rec1101, 1101> {
    int32_t viewNum = 0;
    int32_t srcType = 0;
    int32_t cameraFramerate = 0;
    int32_t numArenas = 0;
    float arenaTranspar = 0;
    int32_t numZoneSequences = 0;
    int32_t numTrackingEvents = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, viewNum);
        io.I32(4, srcType);
        // This insertion is the difference from 1004. The fields behind it stand 4 bytes later
        // than there, numArenas at 12 instead of 8 and numTrackingEvents at 24 instead of 20, so
        // the two payloads cannot be read with each other's struct.
        io.I32(8, cameraFramerate);
        io.I32(12, numArenas);
        io.F32(16, arenaTranspar);
        io.I32(20, numZoneSequences);
        io.I32(24, numTrackingEvents);
    }
};

// 1099 view role: 0 behaviour view; photometry 1 465 nm, 2 560 nm, 3 410 nm
struct Rec1099 : FixedRecord<Rec1099, 1099> {
    int32_t viewNumber = 0;
    int32_t viewRole = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, viewNumber);
        io.I32(4, viewRole);
    }
};

// 1037 Speed window size common settings
struct Rec1037 : FixedRecord<Rec1037, 1037> {
    double speedWindowSize = 0;
    template <class IO> void Fields(IO& io) { io.F64(0, speedWindowSize); }
};

// 1039 Frame size size common settings
struct Rec1039 : FixedRecord<Rec1039, 1039> {
    int32_t frameW = 0;
    int32_t frameH = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, frameW);
        io.I32(4, frameH);
    }
};

// 1041 Sync digital outputs
struct Rec1041 : FixedRecord<Rec1041, 1041> {
    uint8_t outputSyncPulse = 0;
    int32_t nFramesBetweenSyncOutputPulses = 0;
    uint8_t outputRecordLevel = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, outputSyncPulse);
        // The flag in front takes one byte, but the int32 starts at the next multiple of 4, so
        // bytes 1 to 3 are padding. The same rule explains most gaps between the offsets in the
        // structs below.
        io.I32(4, nFramesBetweenSyncOutputPulses);
        io.U8(8, outputRecordLevel);
    }
};

// 1060 Ext Data Sender Param: -1 no external system, 0 TDT system
struct Rec1060 : FixedRecord<Rec1060, 1060> {
    // The default is -1 and not 0, because 0 already names a system. A default-constructed record
    // thus means that no external system is used.
    int32_t externalSystem = -1;
    std::string netBiosName;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, externalSystem);
        // The text has a fixed field of 20 bytes, 4 to 23, whatever the length of the name, so the
        // payload size does not depend on it.
        io.Text(4, 20, netBiosName);
    }
};

// 1075 Common settings for events
struct Rec1075 : FixedRecord<Rec1075, 1075> {
    uint8_t computeEventsWhenArmed = 0;
    template <class IO> void Fields(IO& io) { io.U8(0, computeEventsWhenArmed); }
};

// 1092 Common settings for events
struct Rec1092 : FixedRecord<Rec1092, 1092> {
    uint8_t computeEventsWhenArmed = 0;
    uint8_t interruptEventsIfObjectDisappears = 0;
    int32_t maxWaitTimeBeforeInterrupting = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, computeEventsWhenArmed);
        // Two flags share the first four bytes: they stand at 0 and 1, bytes 2 and 3 are padding,
        // and the int32 follows at 4. The first flag has the same place as in 1075.
        io.U8(1, interruptEventsIfObjectDisappears);
        io.I32(4, maxWaitTimeBeforeInterrupting);
    }
};

// 1082 Start and Stop Conditions (byte modes)
struct Rec1082 : FixedRecord<Rec1082, 1082> {
    uint8_t startMode = 0;
    int32_t startHours = 0;
    int32_t startMinutes = 0;
    int32_t startSeconds = 0;
    uint8_t stopMode = 0;
    int32_t stopHours = 0;
    int32_t stopMinutes = 0;
    int32_t stopSeconds = 0;
    template <class IO> void Fields(IO& io)
    {
        // The start and stop groups have the same shape, a mode byte with three bytes of padding
        // and then three int32 times. The stop group is the start group moved by 16 bytes, so
        // startHours at 4 matches stopHours at 20.
        io.U8(0, startMode);
        io.I32(4, startHours);
        io.I32(8, startMinutes);
        io.I32(12, startSeconds);
        io.U8(16, stopMode);
        io.I32(20, stopHours);
        io.I32(24, stopMinutes);
        io.I32(28, stopSeconds);
    }
};

// 1085 Start and Stop Conditions
struct Rec1085 : FixedRecord<Rec1085, 1085> {
    int32_t startMode = 0;
    int32_t startHours = 0;
    int32_t startMinutes = 0;
    int32_t startSeconds = 0;
    int32_t startInput = 0;
    int32_t stopMode = 0;
    int32_t stopHours = 0;
    int32_t stopMinutes = 0;
    int32_t stopSeconds = 0;
    int32_t stopInput = 0;
    template <class IO> void Fields(IO& io)
    {
        // The modes are int32 here, where 1082 stores single bytes, and each group ends with an
        // input number that 1082 does not have. A group therefore takes 20 bytes instead of 16:
        // the stop mode is at 20, not 16, and the last field ends at 40, not 32.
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

// 1087 Jitter Detection
struct Rec1087 : FixedRecord<Rec1087, 1087> {
    uint8_t useJitterDetection = 0;
    template <class IO> void Fields(IO& io) { io.U8(0, useJitterDetection); }
};

// ---- Cameras, recorded file and video output ----

// 1007 Stingray camera
struct Rec1007 : FixedRecord<Rec1007, 1007> {
    uint8_t trig = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    uint8_t autoGain = 0;
    int32_t gain = 0;
    uint8_t autoWhiteBalance = 0;
    int32_t whiteBalanceCR = 0;
    int32_t whiteBalanceCB = 0;
    uint8_t autoBrightness = 0;
    int32_t brightness = 0;
    int32_t shutter = 0;
    int32_t gamma = 0;
    int32_t sharpness = 0;
    int32_t saturation = 0;
    int32_t hue = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, trig);
        // The width is at 8, not at 4, so the seven bytes from 1 to 7 carry no field. This gap is
        // wider than alignment asks for and must be kept, since closing it would move everything
        // behind it by 4 bytes.
        io.I32(8, frameWidth);
        io.I32(12, frameHeight);
        io.U8(16, autoGain);
        io.I32(20, gain);
        io.U8(24, autoWhiteBalance);
        io.I32(28, whiteBalanceCR);
        io.I32(32, whiteBalanceCB);
        // The flag at 36 with its padding puts brightness at 40. The Pike layout below has no such
        // flag and holds brightness at 36 itself.
        io.U8(36, autoBrightness);
        io.I32(40, brightness);
        io.I32(44, shutter);
        io.I32(48, gamma);
        io.I32(52, sharpness);
        io.I32(56, saturation);
        io.I32(60, hue);
    }
};

// 1040 Pike camera, 1048 Pike camera high res
template <int32_t Id> struct PikeCameraRecord : FixedRecord<PikeCameraRecord<Id>, Id> {
    // One template serves both ids because their payloads have the same fields at the same
    // offsets. The id remains part of the type, so the two records are still distinct types for
    // overloads and for the list at the end.
    uint8_t trig = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    uint8_t autoGain = 0;
    int32_t gain = 0;
    uint8_t autoWhiteBalance = 0;
    int32_t whiteBalanceCR = 0;
    int32_t whiteBalanceCB = 0;
    int32_t brightness = 0;
    int32_t shutter = 0;
    int32_t gamma = 0;
    int32_t saturation = 0;
    int32_t hue = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, trig);
        io.I32(8, frameWidth);
        io.I32(12, frameHeight);
        io.U8(16, autoGain);
        io.I32(20, gain);
        io.U8(24, autoWhiteBalance);
        io.I32(28, whiteBalanceCR);
        io.I32(32, whiteBalanceCB);
        // Up to whiteBalanceCB the offsets match those of 1007. From here on they differ, because
        // this layout has neither an automatic brightness flag nor a sharpness: saturation is at
        // 48 instead of 56, and the last field ends at 56 instead of 64.
        io.I32(36, brightness);
        io.I32(40, shutter);
        io.I32(44, gamma);
        io.I32(48, saturation);
        io.I32(52, hue);
    }
};
using Rec1040 = PikeCameraRecord<1040>;
using Rec1048 = PikeCameraRecord<1048>;

// 1079 PGR FireFly color camera
struct Rec1079 : FixedRecord<Rec1079, 1079> {
    int32_t framerate = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t gain = 0;
    uint8_t autoBrightness = 0;
    int32_t brightness = 0;
    int32_t whiteBalanceRedValue = 0;
    int32_t whiteBalanceBlueValue = 0;
    float shutter = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, framerate);
        io.I32(4, frameWidth);
        io.I32(8, frameHeight);
        io.I32(12, gain);
        // A single byte here, with padding up to 20, while the monochrome layout below stores the
        // same setting as an int32 at the same offset.
        io.U8(16, autoBrightness);
        io.I32(20, brightness);
        io.I32(24, whiteBalanceRedValue);
        io.I32(28, whiteBalanceBlueValue);
        io.F32(32, shutter);
    }
};

// 1081 PGR FireFly monochrome camera, 1108 PGR Grasshopper GS3-23S6M monochrome camera
template <int32_t Id> struct MonoCameraRecord : FixedRecord<MonoCameraRecord<Id>, Id> {
    int32_t framerate = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t gain = 0;
    int32_t autoBrightness = 0;
    int32_t brightness = 0;
    float shutter = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, framerate);
        io.I32(4, frameWidth);
        io.I32(8, frameHeight);
        io.I32(12, gain);
        // Stored as a full int32, although it is named like the one-byte flags of the other
        // cameras. Using U8 would take one of the four bytes and leave the other three to be
        // treated as padding.
        io.I32(16, autoBrightness);
        io.I32(20, brightness);
        // The monochrome layout has no white balance values, so the shutter stands at 24, 8 bytes
        // earlier than in 1079.
        io.F32(24, shutter);
    }
};
using Rec1081 = MonoCameraRecord<1081>;
using Rec1108 = MonoCameraRecord<1108>;

// A brightness or contrast as the byte of its tenths (the fraction of a tenth cut off), held
// to 0..255 so that a value above 25.5 is stored as 25.5 rather than wrapping around.
uint8_t TenthsToByte(double value);

// 1008 File settings: brightness and contrast times 10
struct Rec1008 : FixedRecord<Rec1008, 1008> {
    std::string fileName;
    uint8_t brightness = 0;
    uint8_t contrast = 0;
    uint8_t reserved = 0;
    template <class IO> void Fields(IO& io)
    {
        // The name has a fixed field of 512 bytes, which is why the next fields start at 512
        // however short the name is.
        io.Text(0, 512, fileName);
        // The value is in tenths, as TenthsToByte() produces it: a setting of 12.5 is stored as
        // 125. Code that shows the value has to divide by 10, and the step that can be stored is
        // 0.1.
        io.U8(512, brightness);
        io.U8(513, contrast);
        io.U8(514, reserved);
    }
};

// 1009 DVR settings
struct Rec1009 : FixedRecord<Rec1009, 1009> {
    uint8_t outputAvi = 0;
    uint8_t outputDvt = 0;
    uint8_t timecodeVisible = 0;
    int32_t timecodeLocation = 0;
    int32_t timecodeFormat = 0;
    Rgb timecodeColor;
    uint8_t frameNumberVisible = 0;
    uint8_t filenameVisible = 0;
    int32_t filenameLocation = 0;
    Rgb filenameColor;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, outputAvi);
        io.U8(1, outputDvt);
        io.U8(2, timecodeVisible);
        io.I32(4, timecodeLocation);
        io.I32(8, timecodeFormat);
        // A colour takes three bytes and needs no alignment. It fills 12 to 14, and the flag
        // behind it uses byte 15, so the two together make up one group of four bytes.
        io.Colour(12, timecodeColor);
        io.U8(15, frameNumberVisible);
        io.U8(16, filenameVisible);
        // The flag at 16 leaves bytes 17 to 19 as padding, since the int32 location needs a
        // multiple of 4.
        io.I32(20, filenameLocation);
        io.Colour(24, filenameColor);
    }
};

// 1109 DVR settings with the Nth-frame mark
struct Rec1109 : FixedRecord<Rec1109, 1109> {
    uint8_t outputAvi = 0;
    uint8_t outputDvt = 0;
    uint8_t timecodeVisible = 0;
    int32_t timecodeLocation = 0;
    int32_t timecodeFormat = 0;
    Rgb timecodeColor;
    uint8_t frameNumberVisible = 0;
    uint8_t filenameVisible = 0;
    int32_t filenameLocation = 0;
    Rgb filenameColor;
    uint8_t nthFrameVisible = 0;
    int32_t nthFrameLocation = 0;
    Rgb nthFrameColor;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, outputAvi);
        io.U8(1, outputDvt);
        io.U8(2, timecodeVisible);
        io.I32(4, timecodeLocation);
        io.I32(8, timecodeFormat);
        io.Colour(12, timecodeColor);
        io.U8(15, frameNumberVisible);
        io.U8(16, filenameVisible);
        io.I32(20, filenameLocation);
        io.Colour(24, filenameColor);
        // The first 27 bytes have the layout of 1009. The flag of the Nth-frame mark follows at
        // 27, directly behind the filename colour at 24 to 26, and the location comes at 28
        // without a gap.
        io.U8(27, nthFrameVisible);
        io.I32(28, nthFrameLocation);
        io.Colour(32, nthFrameColor);
    }
};

// 1110 DVR settings (locations and formats one-based)
struct Rec1110 : FixedRecord<Rec1110, 1110> {
    uint8_t outputAvi = 0;
    uint8_t outputDvt = 0;
    uint8_t outputDvtOrPvtForMvz = 0;
    int32_t coordinatesFileKind = 0; // 0 "Output Pvt", 1 "Output Dvt"
    uint8_t timecodeVisible = 0;
    int32_t timecodeLocation = 0;
    int32_t timecodeFormat = 0;
    Rgb timecodeColor;
    uint8_t frameNumberVisible = 0;
    uint8_t filenameVisible = 0;
    int32_t filenameLocation = 0;
    Rgb filenameColor;
    uint8_t nthFrameVisible = 0;
    int32_t nthFrameLocation = 0;
    Rgb nthFrameColor;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, outputAvi);
        io.U8(1, outputDvt);
        // Byte 2 holds the timecode flag in 1009 and 1109 but this output flag here, so reading
        // one layout as the other would fail without any length error at this point. The id has to
        // select the struct.
        io.U8(2, outputDvtOrPvtForMvz);
        io.I32(4, coordinatesFileKind);
        // The file kind at 4 pushes the overlay settings back. The timecode flag moves from 2 to
        // 8, and the fields behind it stand 8 bytes later than in 1109, for example
        // timecodeLocation at 12 instead of 4 and nthFrameColor at 40 instead of 32.
        io.U8(8, timecodeVisible);
        io.I32(12, timecodeLocation);
        io.I32(16, timecodeFormat);
        io.Colour(20, timecodeColor);
        io.U8(23, frameNumberVisible);
        io.U8(24, filenameVisible);
        io.I32(28, filenameLocation);
        io.Colour(32, filenameColor);
        io.U8(35, nthFrameVisible);
        io.I32(36, nthFrameLocation);
        io.Colour(40, nthFrameColor);
    }
};

// ---- Scale calibration ----

// 1010 Calib settings
struct Rec1010 : FixedRecord<Rec1010, 1010> {
    uint8_t useCalib = 0;
    int32_t calibUnits = 0;
    int32_t calibType = 0;
    Rgb calibBarsColor;
    template <class IO> void Fields(IO& io)
    {
        // One flag byte, three bytes of padding, two int32 values and then the three colour bytes
        // at 12 to 14.
        io.U8(0, useCalib);
        io.I32(4, calibUnits);
        io.I32(8, calibType);
        io.Colour(12, calibBarsColor);
    }
};

// 1011 One-bar calib: bar ends x1, y1, x2, y2 in pixels
struct Rec1011 : FixedRecord<Rec1011, 1011> {
    std::array<int32_t, 4> barEnds{};
    double numUnits = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32s(0, barEnds);
        // The four int32 bar ends take 16 bytes, so the double falls on 16, a multiple of 8, and
        // needs no padding in front.
        io.F64(16, numUnits);
    }
};

// 1012 Two-bar calib (horiz and vert)
struct Rec1012 : FixedRecord<Rec1012, 1012> {
    std::array<int32_t, 4> horizBarEnds{};
    double numHorizUnits = 0;
    std::array<int32_t, 4> vertBarEnds{};
    double numVertUnits = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32s(0, horizBarEnds);
        io.F64(16, numHorizUnits);
        // The vertical bar repeats the 24-byte group of the horizontal one: four int32 ends and a
        // double. Each of its offsets is the horizontal offset plus 24, so 0 becomes 24 and 16
        // becomes 40.
        io.I32s(24, vertBarEnds);
        io.F64(40, numVertUnits);
    }
};

// ---- Whole-body tracker ----

// 1014 Whole body tracker
struct Rec1014 : FixedRecord<Rec1014, 1014> {
    int32_t objectBackgroundType = 0;
    uint8_t bodyThreshold = 0;
    int32_t detailFilter = 0;
    uint8_t closeContourLevel = 0;
    int32_t bodyMinArea = 0;
    uint8_t motionMeasure = 0;
    uint8_t useBackground = 0;
    Rgb bodyTrackColor;
    Rgb bodyCentGravColor;
    Rgb bodyContourColor;
    Rgb bodyFillContourColor;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, objectBackgroundType);
        io.U8(4, bodyThreshold);
        io.I32(8, detailFilter);
        io.U8(12, closeContourLevel);
        io.I32(16, bodyMinArea);
        io.U8(20, motionMeasure);
        io.U8(21, useBackground);
        // Four colours of three bytes each are packed without padding from 22 to 33, straight
        // after the two flags at 20 and 21. The start at an even but not 4-aligned offset is
        // right, because colours are stored as single bytes.
        io.Colour(22, bodyTrackColor);
        io.Colour(25, bodyCentGravColor);
        io.Colour(28, bodyContourColor);
        io.Colour(31, bodyFillContourColor);
    }
};

// 1045 Whole body tracker
struct Rec1045 : FixedRecord<Rec1045, 1045> {
    int32_t objectBackgroundType = 0;
    uint8_t bodyThreshold = 0;
    int32_t contTreatment = 0;
    int32_t detailFilter = 0;
    uint8_t closeContourLevel = 0;
    int32_t bodyMinArea = 0;
    uint8_t motionMeasure = 0;
    uint8_t useBackground = 0;
    Rgb bodyTrackColor;
    Rgb bodyCentGravColor;
    Rgb bodyContourColor;
    Rgb bodyFillContourColor;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, objectBackgroundType);
        io.U8(4, bodyThreshold);
        // This field is the addition to 1014. It takes bytes 8 to 11, and what follows is 4 bytes
        // later than there: detailFilter goes from 8 to 12 and the first colour from 22 to 26.
        io.I32(8, contTreatment);
        io.I32(12, detailFilter);
        io.U8(16, closeContourLevel);
        io.I32(20, bodyMinArea);
        io.U8(24, motionMeasure);
        io.U8(25, useBackground);
        io.Colour(26, bodyTrackColor);
        io.Colour(29, bodyCentGravColor);
        io.Colour(32, bodyContourColor);
        io.Colour(35, bodyFillContourColor);
    }
};

// 1072 Whole body tracker
struct Rec1072 : FixedRecord<Rec1072, 1072> {
    int32_t objectBackgroundType = 0;
    uint8_t bodyThreshold = 0;
    int32_t contTreatment = 0;
    int32_t detailFilter = 0;
    uint8_t closeContourLevel = 0;
    int32_t bodyMinArea = 0;
    int32_t bodyMaxArea = 0;
    uint8_t motionMeasure = 0;
    uint8_t useBackground = 0;
    Rgb bodyTrackColor;
    Rgb bodyCentGravColor;
    Rgb bodyContourColor;
    Rgb bodyFillContourColor;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, objectBackgroundType);
        io.U8(4, bodyThreshold);
        io.I32(8, contTreatment);
        io.I32(12, detailFilter);
        io.U8(16, closeContourLevel);
        io.I32(20, bodyMinArea);
        // The upper area limit stands directly behind the lower one and moves the flags and
        // colours 4 bytes further than in 1045. The first colour is at 30, and the last one covers
        // 39 to 41.
        io.I32(24, bodyMaxArea);
        io.U8(28, motionMeasure);
        io.U8(29, useBackground);
        io.Colour(30, bodyTrackColor);
        io.Colour(33, bodyCentGravColor);
        io.Colour(36, bodyContourColor);
        io.Colour(39, bodyFillContourColor);
    }
};

// 1034 MMF data for for whole body tracking
struct Rec1034 : FixedRecord<Rec1034, 1034> {
    uint8_t sendBodyCentGravToMMF = 0;
    uint8_t sendMotionMeasureToMMF = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, sendBodyCentGravToMMF);
        io.U8(1, sendMotionMeasureToMMF);
    }
};

// ---- LED tracker ----

// 1015 LED tracker - general settings
struct Rec1015 : FixedRecord<Rec1015, 1015> {
    int32_t maxNumLED = 0;
    uint8_t useAutoColorsLED = 0;
    uint8_t useDetailFilterLED = 0;
    int32_t ledMinArea = 0;
    uint8_t ledThreshold = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, maxNumLED);
        io.U8(4, useAutoColorsLED);
        io.U8(5, useDetailFilterLED);
        io.I32(8, ledMinArea);
        // The threshold is a byte at 12. In 1073 the same place holds the maximum area, an int32,
        // and the threshold comes after it at 16.
        io.U8(12, ledThreshold);
    }
};

// 1073 LED tracker - general settings
struct Rec1073 : FixedRecord<Rec1073, 1073> {
    int32_t maxNumLED = 0;
    uint8_t useAutoColorsLED = 0;
    uint8_t useDetailFilterLED = 0;
    int32_t ledMinArea = 0;
    int32_t ledMaxArea = 0;
    uint8_t ledThreshold = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, maxNumLED);
        io.U8(4, useAutoColorsLED);
        io.U8(5, useDetailFilterLED);
        io.I32(8, ledMinArea);
        // Added between the minimum area and the threshold. The fields in front keep the offsets
        // they have in 1015, so only the threshold has moved, from 12 to 16.
        io.I32(12, ledMaxArea);
        io.U8(16, ledThreshold);
    }
};

// 1016 LED tracker - single LED settings
struct Rec1016 : VariableRecord<Rec1016, 1016> {
    // The arrays below belong together by index: element i of each describes the same LED. Every
    // one of them must hold count elements.
    int32_t count = 0; // "Max num LED"
    std::vector<uint8_t> active;
    std::vector<Rgb> targetColor;
    std::vector<Rgb> trackColor;
    std::vector<Rgb> centGravColor;
    std::vector<Rgb> contourColor;
    std::vector<Rgb> contourFillColor;
    Rec1016() = default;
    // The arrays get n default elements each, so n must not be negative: the conversion to the
    // vector's unsigned size would turn -1 into an enormous length.
    explicit Rec1016(int32_t n)
        : count(n), active(n), targetColor(n), trackColor(n), centGravColor(n), contourColor(n), contourFillColor(n)
    {
    }
    template <class IO> void Fields(IO& io)
    {
        // The second argument is the number of bytes per LED, 1 for active and 3 for each of the
        // five colours: 1 + 5 * 3 = 16. It lets a count be refused before the arrays are read.
        // Four LEDs need 4 * 16 = 64 bytes behind the count. Adding an array here means raising
        // this number as well.
        io.Count(count, 16, 0);
        io.U8s(active, count);
        // The payload goes array by array, not LED by LED. With two LEDs, active takes the first 2
        // bytes behind the count, targetColor the next 6 and trackColor the 6 after those, so
        // changing the order of these lines changes the stored form.
        io.Rgbs(targetColor, count);
        io.Rgbs(trackColor, count);
        io.Rgbs(centGravColor, count);
        io.Rgbs(contourColor, count);
        io.Rgbs(contourFillColor, count);
    }
};

// One byte per LED or marker: 1020 LED for averaged cent. grav., 1021 Markers for averaged
// cent. grav., 1032 MMF data for for LED tracking, 1033 MMF data for for marker tracking,
// 1043 Marker tracker - single marker sensitivity settings.
template <int32_t Id> struct ByteArrayRecord : VariableRecord<ByteArrayRecord<Id>, Id> {
    int32_t count = 0;
    std::vector<uint8_t> values;
    ByteArrayRecord() = default;
    // As in the other constructors that take a count, the elements start as 0 and n must be zero
    // or more.
    explicit ByteArrayRecord(int32_t n) : count(n), values(n) {}
    template <class IO> void Fields(IO& io)
    {
        // One byte per element and nothing else behind the count, so a count of 6 needs exactly 6
        // bytes. A count of 0 is a valid record with no values.
        io.Count(count, 1, 0);
        io.U8s(values, count);
    }
};
using Rec1020 = ByteArrayRecord<1020>; // " selected for computation of Averaged CG"
using Rec1021 = ByteArrayRecord<1021>; // " selected for computation of Averaged CG"
using Rec1032 = ByteArrayRecord<1032>; // " cent. grav. to MMF"
using Rec1033 = ByteArrayRecord<1033>; // " cent. grav. to MMF"
using Rec1043 = ByteArrayRecord<1043>; // " sensitivity threshold"

// ---- Colour-marker tracker ----

// 1017 Marker tracker - general settings
struct Rec1017 : FixedRecord<Rec1017, 1017> {
    int32_t maxNumMarkers = 0;
    uint8_t useAutoColorsMarkers = 0;
    uint8_t useDetailFilterMarkers = 0;
    int32_t markersMinArea = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, maxNumMarkers);
        io.U8(4, useAutoColorsMarkers);
        // The detail filter is a flag in byte 5 here. The layouts 1066, 1074 and 1088 store a
        // level as an int32 at 8 instead, so a caller cannot treat the two as the same value.
        io.U8(5, useDetailFilterMarkers);
        io.I32(8, markersMinArea);
    }
};

// 1066 Marker tracker - general settings
struct Rec1066 : FixedRecord<Rec1066, 1066> {
    int32_t maxNumMarkers = 0;
    uint8_t useAutoColorsMarkers = 0;
    int32_t detailFilterLevelMarkers = 0;
    int32_t markersMinArea = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, maxNumMarkers);
        io.U8(4, useAutoColorsMarkers);
        // The level takes the place that the minimum area has in 1017, and the area moves on to
        // 12. Byte 5 becomes part of the padding between the flag at 4 and this field.
        io.I32(8, detailFilterLevelMarkers);
        io.I32(12, markersMinArea);
    }
};

// 1074 Marker tracker - general settings
struct Rec1074 : FixedRecord<Rec1074, 1074> {
    int32_t maxNumMarkers = 0;
    uint8_t useAutoColorsMarkers = 0;
    int32_t detailFilterLevelMarkers = 0;
    int32_t markersMinArea = 0;
    int32_t markersMaxArea = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, maxNumMarkers);
        io.U8(4, useAutoColorsMarkers);
        io.I32(8, detailFilterLevelMarkers);
        io.I32(12, markersMinArea);
        // The maximum area is appended, so the first 16 bytes have the same meaning as in 1066.
        io.I32(16, markersMaxArea);
    }
};

// 1088 Marker tracker - general settings
struct Rec1088 : FixedRecord<Rec1088, 1088> {
    int32_t maxNumMarkers = 0;
    uint8_t useAutoColorsMarkers = 0;
    int32_t detailFilterLevelMarkers = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, maxNumMarkers);
        io.U8(4, useAutoColorsMarkers);
        // The layout ends with the detail filter level and has no areas. Sizes are held per marker
        // instead, in the arrays of 1089.
        io.I32(8, detailFilterLevelMarkers);
    }
};

// 1018 Marker tracker - single marker settings
struct Rec1018 : VariableRecord<Rec1018, 1018> {
    int32_t count = 0;
    std::vector<uint8_t> active;
    std::vector<Rgb> targetColor;
    // One threshold byte per marker. It is stored between the target colours and the track
    // colours, which is why this record is not simply the LED layout of 1016 with something
    // appended.
    std::vector<uint8_t> threshold;
    std::vector<Rgb> trackColor;
    std::vector<Rgb> centGravColor;
    std::vector<Rgb> contourColor;
    std::vector<Rgb> contourFillColor;
    Rec1018() = default;
    explicit Rec1018(int32_t n)
        : count(n), active(n), targetColor(n), threshold(n), trackColor(n), centGravColor(n), contourColor(n),
          contourFillColor(n)
    {
    }
    template <class IO> void Fields(IO& io)
    {
        // Each marker needs 17 bytes: active and threshold with 1 each, and five colours with 3
        // each, so 2 + 15. That is one byte more than an LED in 1016, and three markers take 51
        // bytes.
        io.Count(count, 17, 0);
        io.U8s(active, count);
        io.Rgbs(targetColor, count);
        io.U8s(threshold, count);
        io.Rgbs(trackColor, count);
        io.Rgbs(centGravColor, count);
        io.Rgbs(contourColor, count);
        io.Rgbs(contourFillColor, count);
    }
};

// 1065 Marker tracker - single marker advanced tracking settings
struct Rec1065 : VariableRecord<Rec1065, 1065> {
    int32_t count = 0;
    // The one array here with 16-bit elements; the other five hold single bytes, so their values
    // end at 255.
    std::vector<int16_t> hThreshold;
    std::vector<uint8_t> dhThreshold;
    std::vector<uint8_t> sThreshold;
    std::vector<uint8_t> dsThreshold;
    std::vector<uint8_t> vThreshold;
    std::vector<uint8_t> dvThreshold;
    Rec1065() = default;
    explicit Rec1065(int32_t n)
        : count(n), hThreshold(n), dhThreshold(n), sThreshold(n), dsThreshold(n), vThreshold(n), dvThreshold(n)
    {
    }
    template <class IO> void Fields(IO& io)
    {
        // 7 bytes per marker: 2 for hThreshold and 1 for each of the five byte arrays. With three
        // markers the 16-bit values take the first 6 bytes and the byte arrays 3 each, 21 in all.
        io.Count(count, 7, 0);
        io.I16s(hThreshold, count);
        io.U8s(dhThreshold, count);
        io.U8s(sThreshold, count);
        io.U8s(dsThreshold, count);
        io.U8s(vThreshold, count);
        io.U8s(dvThreshold, count);
    }
};

// 1089 Marker tracker - single marker size settings
struct Rec1089 : VariableRecord<Rec1089, 1089> {
    int32_t count = 0;
    std::vector<int32_t> minSize;
    std::vector<int32_t> maxSize;
    Rec1089() = default;
    explicit Rec1089(int32_t n) : count(n), minSize(n), maxSize(n) {}
    template <class IO> void Fields(IO& io)
    {
        // 8 bytes per marker, an int32 in each of the two arrays. All minimum sizes come first and
        // the maximum sizes after them, so with four markers the maximum of marker 0 stands 16
        // bytes behind its minimum.
        io.Count(count, 8, 0);
        io.I32s(minSize, count);
        io.I32s(maxSize, count);
    }
};

// ---- Tracking visualisation ----

// 1019 Tracking visualiz
struct Rec1019 : FixedRecord<Rec1019, 1019> {
    uint8_t showTrack = 0;
    uint8_t showWholeTrack = 0;
    // A single byte, so at most 255 points can be stored. The layouts 1038, 1055 and 1095 use an
    // int32 for the number.
    uint8_t trackPointsToShow = 0;
    uint8_t showCentGrav = 0;
    int32_t centGravShape = 0;
    int32_t centGravSize = 0;
    uint8_t showAverageCentGrav = 0;
    Rgb colorOfAveragedCentGrav;
    uint8_t showTrackingWnd = 0;
    Rgb colorOfTrackingWnd;
    uint8_t showContour = 0;
    uint8_t fillContour = 0;
    uint8_t fillAllContours = 0;
    Rgb colorToFillAllFoundContours;
    float contourTranspar = 0;
    float trackTranspar = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, showTrack);
        io.U8(1, showWholeTrack);
        io.U8(2, trackPointsToShow);
        io.U8(3, showCentGrav);
        // The four one-byte fields in front fill bytes 0 to 3 completely, so the int32 follows
        // without padding.
        io.I32(4, centGravShape);
        io.I32(8, centGravSize);
        io.U8(12, showAverageCentGrav);
        io.Colour(13, colorOfAveragedCentGrav);
        io.U8(16, showTrackingWnd);
        io.Colour(17, colorOfTrackingWnd);
        io.U8(20, showContour);
        io.U8(21, fillContour);
        io.U8(22, fillAllContours);
        io.Colour(23, colorToFillAllFoundContours);
        // The fill colour ends at byte 25, and bytes 26 and 27 are padding that brings the float
        // to a multiple of 4.
        io.F32(28, contourTranspar);
        io.F32(32, trackTranspar);
    }
};

// 1038 Tracking visualiz
struct Rec1038 : FixedRecord<Rec1038, 1038> {
    uint8_t showTrack = 0;
    uint8_t showWholeTrack = 0;
    int32_t trackPointsToShow = 0;
    uint8_t showCentGrav = 0;
    int32_t centGravShape = 0;
    int32_t centGravSize = 0;
    uint8_t showAverageCentGrav = 0;
    Rgb colorOfAveragedCentGrav;
    uint8_t showTrackingWnd = 0;
    Rgb colorOfTrackingWnd;
    uint8_t showContour = 0;
    uint8_t fillContour = 0;
    uint8_t fillAllContours = 0;
    Rgb colorToFillAllFoundContours;
    float contourTranspar = 0;
    float trackTranspar = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, showTrack);
        io.U8(1, showWholeTrack);
        // Widened to an int32, the number of points no longer fits beside the flags and gets bytes
        // 4 to 7. From centGravShape onwards the fields stand 8 bytes later than in 1019, for
        // example 12 instead of 4, and the last float is at 40 instead of 32.
        io.I32(4, trackPointsToShow);
        io.U8(8, showCentGrav);
        io.I32(12, centGravShape);
        io.I32(16, centGravSize);
        io.U8(20, showAverageCentGrav);
        io.Colour(21, colorOfAveragedCentGrav);
        io.U8(24, showTrackingWnd);
        io.Colour(25, colorOfTrackingWnd);
        io.U8(28, showContour);
        io.U8(29, fillContour);
        io.U8(30, fillAllContours);
        io.Colour(31, colorToFillAllFoundContours);
        io.F32(36, contourTranspar);
        io.F32(40, trackTranspar);
    }
};

// 1055 Tracking visualiz
struct Rec1055 : FixedRecord<Rec1055, 1055> {
    uint8_t showTrack = 0;
    uint8_t showWholeTrack = 0;
    int32_t trackPointsToShow = 0;
    uint8_t showLedAndMarkerConnections = 0;
    uint8_t showCentGrav = 0;
    int32_t centGravShape = 0;
    int32_t centGravSize = 0;
    uint8_t showAverageCentGrav = 0;
    Rgb colorOfAveragedCentGrav;
    uint8_t showTrackingWnd = 0;
    Rgb colorOfTrackingWnd;
    uint8_t showContour = 0;
    uint8_t fillContour = 0;
    uint8_t fillAllContours = 0;
    Rgb colorToFillAllFoundContours;
    float contourTranspar = 0;
    float trackTranspar = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, showTrack);
        io.U8(1, showWholeTrack);
        io.I32(4, trackPointsToShow);
        // The new flag takes byte 8, and showCentGrav gives way to byte 9. Both lie in the four
        // bytes that 1038 uses for one flag and padding, so the offsets from 12 on are the same in
        // both layouts.
        io.U8(8, showLedAndMarkerConnections);
        io.U8(9, showCentGrav);
        io.I32(12, centGravShape);
        io.I32(16, centGravSize);
        io.U8(20, showAverageCentGrav);
        io.Colour(21, colorOfAveragedCentGrav);
        io.U8(24, showTrackingWnd);
        io.Colour(25, colorOfTrackingWnd);
        io.U8(28, showContour);
        io.U8(29, fillContour);
        io.U8(30, fillAllContours);
        io.Colour(31, colorToFillAllFoundContours);
        io.F32(36, contourTranspar);
        io.F32(40, trackTranspar);
    }
};

// 1095 Tracking visualiz; 1100 adds "Color track by zone"
template <int32_t Id> struct TrackingVisualizRecord : FixedRecord<TrackingVisualizRecord<Id>, Id> {
    uint8_t showTrack = 0;
    uint8_t showWholeTrack = 0;
    int32_t numberOfTrackPointsToShow = 0;
    uint8_t showPointsOfTrack = 0;
    uint8_t showLedAndMarkerConnections = 0;
    uint8_t showCentGrav = 0;
    int32_t centGravShape = 0;
    int32_t centGravSize = 0;
    uint8_t showAverageCentGrav = 0;
    Rgb colorOfAveragedCentGrav;
    uint8_t showTrackingWnd = 0;
    Rgb colorOfTrackingWnd;
    uint8_t showContour = 0;
    uint8_t fillContour = 0;
    uint8_t fillAllContours = 0;
    Rgb colorToFillAllFoundContours;
    // The member is there for both ids because they share the template. In a 1095 record it is
    // neither read nor written and keeps its default 0.
    uint8_t colorTrackByZone = 0; // 1100 only
    float contourTranspar = 0;
    float trackTranspar = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, showTrack);
        io.U8(1, showWholeTrack);
        io.I32(4, numberOfTrackPointsToShow);
        // Three flags stand at 8, 9 and 10. Their order matters against 1055, where byte 8 is the
        // connections flag and byte 9 the centre of gravity flag: here showPointsOfTrack comes
        // first and each of the other two is one byte later.
        io.U8(8, showPointsOfTrack);
        io.U8(9, showLedAndMarkerConnections);
        io.U8(10, showCentGrav);
        io.I32(12, centGravShape);
        io.I32(16, centGravSize);
        io.U8(20, showAverageCentGrav);
        io.Colour(21, colorOfAveragedCentGrav);
        io.U8(24, showTrackingWnd);
        io.Colour(25, colorOfTrackingWnd);
        io.U8(28, showContour);
        io.U8(29, fillContour);
        io.U8(30, fillAllContours);
        io.Colour(31, colorToFillAllFoundContours);
        // Byte 34 lies in the gap between the fill colour, which ends at 33, and the float at 36.
        // The flag can therefore be added for 1100 without moving another field; for 1095 the byte
        // stays padding.
        if constexpr (Id == 1100)
            io.U8(34, colorTrackByZone);
        io.F32(36, contourTranspar);
        io.F32(40, trackTranspar);
    }
};
using Rec1095 = TrackingVisualizRecord<1095>;
using Rec1100 = TrackingVisualizRecord<1100>;

// ---- Arena, zones and shapes ----

// 1022 Arena
struct Rec1022 : FixedRecord<Rec1022, 1022> {
    int32_t arenaIndex = 0;
    std::string arenaName;
    uint8_t arenaOutline = 0;
    uint8_t arenaFill = 0;
    Rgb arenaOutlineColor;
    Rgb arenaFillColor;
    uint8_t arenaGrouped = 0;
    int32_t numShapesInArena = 0;
    int32_t numZonesInArena = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, arenaIndex);
        // The name field covers bytes 4 to 53. Its length of 50 is no multiple of 4, and the two
        // flags that follow at 54 and 55 bring the colours to 56.
        io.Text(4, 50, arenaName);
        io.U8(54, arenaOutline);
        io.U8(55, arenaFill);
        io.Colour(56, arenaOutlineColor);
        io.Colour(59, arenaFillColor);
        io.U8(62, arenaGrouped);
        // Byte 63 is padding here, between the grouped flag and the int32. The zone records have a
        // field in that byte.
        io.I32(64, numShapesInArena);
        io.I32(68, numZonesInArena);
    }
};

// 1023 Zone (static zone, float threshold), 1076 Zone (static zone, int32 threshold)
template <int32_t Id, class Threshold> struct StaticZoneRecord : FixedRecord<StaticZoneRecord<Id, Threshold>, Id> {
    int32_t index = 0;
    std::string name;
    uint8_t outline = 0;
    uint8_t fill = 0;
    Rgb outlineColor;
    Rgb fillColor;
    uint8_t grouped = 0;
    uint8_t hidden = 0;
    // The type comes from the template argument: float for 1023 and int32 for 1076. Code written
    // for both ids should not assume one of the two.
    Threshold threshold = 0;
    int32_t numShapesInZone = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.U8(54, outline);
        io.U8(55, fill);
        io.Colour(56, outlineColor);
        io.Colour(59, fillColor);
        io.U8(62, grouped);
        // This flag uses the byte that is padding in the arena record 1022; up to byte 62 the
        // arena and zone offsets agree.
        io.U8(63, hidden);
        // Both types are 4 bytes wide, so both ids have the same offsets, and only the way the
        // bits are read differs. The float 1.0 of a 1023 record, read as an int32, would be
        // 1065353216. The choice is made at compile time, so just the branch that suits the type
        // of threshold is instantiated.
        if constexpr (std::is_same_v<Threshold, float>)
            io.F32(64, threshold);
        else
            io.I32(64, threshold);
        io.I32(68, numShapesInZone);
    }
};
using Rec1023 = StaticZoneRecord<1023, float>;
using Rec1076 = StaticZoneRecord<1076, int32_t>;

// 1024 Zone (dynamic zone, float threshold), 1077 Zone (dynamic zone, int32 threshold)
template <int32_t Id, class Threshold> struct DynamicZoneRecord : FixedRecord<DynamicZoneRecord<Id, Threshold>, Id> {
    int32_t index = 0;
    std::string name;
    uint8_t outline = 0;
    uint8_t fill = 0;
    Rgb outlineColor;
    Rgb fillColor;
    // In the static zone record the bytes 62 and 63 are the grouped and hidden flags. Here they
    // are kept as two plain values, so reading a record and writing it again preserves whatever
    // was stored in them.
    uint8_t reserved62 = 0;
    uint8_t reserved63 = 0;
    Threshold threshold = 0;
    int32_t ledNum = 0;
    int32_t markerNum = 0;
    int32_t numShapesInZone = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.U8(54, outline);
        io.U8(55, fill);
        io.Colour(56, outlineColor);
        io.Colour(59, fillColor);
        io.U8(62, reserved62);
        io.U8(63, reserved63);
        if constexpr (std::is_same_v<Threshold, float>)
            io.F32(64, threshold);
        else
            io.I32(64, threshold);
        // The LED and marker numbers are what this layout has beyond the static zone. They push
        // the number of shapes from 68 to 76, and the last field ends at 80 instead of 72.
        io.I32(68, ledNum);
        io.I32(72, markerNum);
        io.I32(76, numShapesInZone);
    }
};
using Rec1024 = DynamicZoneRecord<1024, float>;
using Rec1077 = DynamicZoneRecord<1077, int32_t>;

// 1025 Circle shape, 1026 Ellipse shape, 1027 Rect shape: owner 1 "for zone", 0 "for arena"
template <int32_t Id> struct ShapeRecord : FixedRecord<ShapeRecord<Id>, Id> {
    uint8_t owner = 0;
    int32_t operation = 0;
    float x = 0;
    float y = 0;
    float firstSize = 0;
    float secondSize = 0;
    float angle = 0;
    template <class IO> void Fields(IO& io)
    {
        // The three shape ids share all offsets, so the payload itself does not say which kind of
        // shape it holds. That is known from the record id alone. The last field, the angle, ends
        // at byte 28.
        io.U8(0, owner);
        io.I32(4, operation);
        io.F32(8, x);
        io.F32(12, y);
        io.F32(16, firstSize);
        io.F32(20, secondSize);
        io.F32(24, angle);
    }
};
using Rec1025 = ShapeRecord<1025>;
using Rec1026 = ShapeRecord<1026>;
using Rec1027 = ShapeRecord<1027>;

// 1028 Freehand shape (its point list 1029 follows it at once)
struct Rec1028 : FixedRecord<Rec1028, 1028> {
    uint8_t owner = 0;
    int32_t operation = 0;
    float angle = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, owner);
        io.I32(4, operation);
        // A freehand shape stores no position and no sizes, so the angle follows the operation at
        // once. At offset 8 the other shape records hold x, a float as well, which is why mixing
        // up the structs would not be noticed from the type.
        io.F32(8, angle);
    }
};

// 1029 Points in freehand shape
struct Rec1029 : VariableRecord<Rec1029, 1029> {
    int32_t count = 0; // "Num point in freehand shape"
    std::vector<PointF> points;
    Rec1029() = default;
    explicit Rec1029(int32_t n) : count(n), points(n) {}
    template <class IO> void Fields(IO& io)
    {
        // 8 bytes per point, so 100 points need 800 bytes behind the count. A shape without points
        // is stored with a count of 0.
        io.Count(count, 8, 0);
        io.Points(points, count);
    }
};

// 1030 Zone sequence
struct Rec1030 : VariableRecord<Rec1030, 1030> {
    int32_t count = 0; // " number of zones"
    int32_t index = 0;
    std::string name;
    uint8_t outline = 0;
    uint8_t fill = 0;
    Rgb outlineColor;
    Rgb fillColor;
    std::vector<int32_t> zoneNumbers;
    Rec1030() = default;
    explicit Rec1030(int32_t n) : count(n), zoneNumbers(n) {}
    template <class IO> void Fields(IO& io)
    {
        // The third argument is the number of fixed bytes behind the count, apart from the array:
        // index 4, name 50, two flags 2 and two colours 6, which makes 62. With three zones the
        // record needs 62 + 3 * 4 = 74 bytes behind the count. The two numbers must be kept in
        // step with the lines below.
        io.Count(count, 4, 62);
        // Seq() takes no offset, so here the order of the lines is the layout. The fields are
        // packed one behind another; the zone numbers start 62 bytes behind the count, which is
        // not a multiple of 4, and no padding is put in front of them.
        io.Seq(index);
        io.SeqText(50, name);
        io.Seq(outline);
        io.Seq(fill);
        io.Seq(outlineColor);
        io.Seq(fillColor);
        io.I32s(zoneNumbers, count);
    }
};

// ---- Tracking events ----

// 1031 Tracking event
struct Rec1031 : FixedRecord<Rec1031, 1031> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t target = 0;
    int32_t zoneNumber = 0; // zone or zone sequence (targets 0 and 1)
    double threshold = 0;   // speed or angle threshold (targets 2 and 3), also shown as " time window"
    double angleTolerance = 0;
    double timeThreshold = 0;
    int32_t condition = 0;
    uint8_t useAveragedCentGrav = 0;
    int32_t activeLED = 0;
    int32_t activeMarker = 0;
    std::array<int32_t, 2> vectorPointsForLED{};
    std::array<int32_t, 2> vectorPointsForMarkers{};
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        // The name ends at byte 53, the colour fills 54 to 56 and this byte 57. Bytes 58 and 59
        // are padding before the int32 at 60.
        io.U8(57, animation);
        io.I32(60, target);
        io.I32(64, zoneNumber);
        // zoneNumber ends at byte 67, and the double goes to the next multiple of 8, so bytes 68
        // to 71 are padding.
        io.F64(72, threshold);
        io.F64(80, angleTolerance);
        io.F64(88, timeThreshold);
        io.I32(96, condition);
        io.U8(100, useAveragedCentGrav);
        io.I32(104, activeLED);
        io.I32(108, activeMarker);
        io.I32s(112, vectorPointsForLED);
        io.I32s(120, vectorPointsForMarkers);
        io.I32(128, bitNumber);
        io.I32(132, signalType);
        io.F32(136, pulseDuration);
    }
};

// 1054 Tracking event
struct Rec1054 : FixedRecord<Rec1054, 1054> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t target = 0;
    int32_t zoneNumber = 0;
    double threshold = 0;
    double angleTolerance = 0;
    double timeThreshold = 0;
    int32_t condition = 0;
    uint8_t useAveragedCentGrav = 0;
    int32_t activeLED = 0;
    int32_t activeMarker = 0;
    std::array<int32_t, 2> vectorPointsForLED{};
    std::array<int32_t, 2> vectorPointsForMarkers{};
    std::array<int32_t, 2> ledConnections{};
    std::array<int32_t, 2> markerConnections{};
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        io.U8(57, animation);
        io.I32(60, target);
        io.I32(64, zoneNumber);
        io.F64(72, threshold);
        io.F64(80, angleTolerance);
        io.F64(88, timeThreshold);
        io.I32(96, condition);
        io.U8(100, useAveragedCentGrav);
        io.I32(104, activeLED);
        io.I32(108, activeMarker);
        io.I32s(112, vectorPointsForLED);
        io.I32s(120, vectorPointsForMarkers);
        // The two pairs of connections, 16 bytes together, are inserted before the output fields.
        // Up to byte 127 the layout is that of 1031; bitNumber then moves from 128 to 144 and the
        // last field ends at 156 instead of 140.
        io.I32s(128, ledConnections);
        io.I32s(136, markerConnections);
        io.I32(144, bitNumber);
        io.I32(148, signalType);
        io.F32(152, pulseDuration);
    }
};

// 1078 Tracking event
struct Rec1078 : FixedRecord<Rec1078, 1078> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t target = 0;
    int32_t zoneNumber = 0;
    double threshold = 0;
    double angleTolerance = 0;
    int32_t timeThresholdInFrames = 0;
    int32_t condition = 0;
    uint8_t useAveragedCentGrav = 0;
    int32_t activeLED = 0;
    int32_t activeMarker = 0;
    std::array<int32_t, 2> vectorPointsForLED{};
    std::array<int32_t, 2> vectorPointsForMarkers{};
    std::array<int32_t, 2> ledConnections{};
    std::array<int32_t, 2> markerConnections{};
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        io.U8(57, animation);
        io.I32(60, target);
        io.I32(64, zoneNumber);
        io.F64(72, threshold);
        io.F64(80, angleTolerance);
        // The time threshold is a number of frames in an int32, where 1054 has a double. The field
        // is 4 bytes shorter, so condition and the fields behind it stand 4 bytes earlier than
        // there: condition at 92 instead of 96, bitNumber at 140 instead of 144.
        io.I32(88, timeThresholdInFrames);
        io.I32(92, condition);
        // The flag has a slot of four bytes to itself: bytes 97 to 99 are padding, and the LED
        // number starts at 100.
        io.U8(96, useAveragedCentGrav);
        io.I32(100, activeLED);
        io.I32(104, activeMarker);
        io.I32s(108, vectorPointsForLED);
        io.I32s(116, vectorPointsForMarkers);
        io.I32s(124, ledConnections);
        io.I32s(132, markerConnections);
        io.I32(140, bitNumber);
        io.I32(144, signalType);
        io.F32(148, pulseDuration);
    }
};

// Head-direction LEDs and markers: left, right, nose, neck.
using HeadDirectionPoints = std::array<int32_t, 4>;

// 1083 Tracking event
struct Rec1083 : FixedRecord<Rec1083, 1083> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t target = 0;
    int32_t zoneNumber = 0;
    double threshold = 0;
    double angleTolerance = 0;
    int32_t timeThresholdInFrames = 0;
    int32_t condition = 0;
    uint8_t useAveragedCentGrav = 0;
    int32_t activeLED = 0;
    int32_t activeMarker = 0;
    std::array<int32_t, 2> vectorPointsForLED{};
    std::array<int32_t, 2> vectorPointsForMarkers{};
    std::array<int32_t, 2> ledConnections{};
    std::array<int32_t, 2> markerConnections{};
    int32_t headDirectionType = 0;
    int32_t headDirectionZone = 0;
    HeadDirectionPoints headDirectionLed{};
    HeadDirectionPoints headDirectionMrk{};
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        io.U8(57, animation);
        io.I32(60, target);
        io.I32(64, zoneNumber);
        io.F64(72, threshold);
        io.F64(80, angleTolerance);
        io.I32(88, timeThresholdInFrames);
        io.I32(92, condition);
        io.U8(96, useAveragedCentGrav);
        io.I32(100, activeLED);
        io.I32(104, activeMarker);
        io.I32s(108, vectorPointsForLED);
        io.I32s(116, vectorPointsForMarkers);
        io.I32s(124, ledConnections);
        io.I32s(132, markerConnections);
        // The first 140 bytes are laid out as in 1078. The head direction fields stand between the
        // connections and the output fields, which puts bitNumber at 184 instead of 140.
        io.I32(140, headDirectionType);
        io.I32(144, headDirectionZone);
        // headDirectionZone ends at byte 147, but the points start at 152, so bytes 148 to 151
        // carry no field. An int32 array would not need this gap; it belongs to the stored layout
        // and has to stay.
        io.I32s(152, headDirectionLed);
        io.I32s(168, headDirectionMrk);
        io.I32(184, bitNumber);
        io.I32(188, signalType);
        io.F32(192, pulseDuration);
    }
};

// 1103 tracking event (1107 without the photometry thresholds)
struct Rec1103 : FixedRecord<Rec1103, 1103> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t target = 0;
    int32_t zoneNumber = 0;
    double threshold = 0;
    double angleTolerance = 0;
    int32_t timeThresholdInFrames = 0;
    int32_t condition = 0;
    uint8_t useAveragedCentGrav = 0;
    int32_t activeLED = 0;
    int32_t activeMarker = 0;
    int32_t photometryDataSource = 0;
    std::array<int32_t, 2> vectorPointsForLED{};
    std::array<int32_t, 2> vectorPointsForMarkers{};
    std::array<int32_t, 2> ledConnections{};
    std::array<int32_t, 2> markerConnections{};
    int32_t headDirectionToZoneType = 0;
    int32_t headDirectionZone = 0;
    float headDirectionZoneCorrectionAngle = 0;
    HeadDirectionPoints headDirectionLed{};
    HeadDirectionPoints headDirectionMrk{};
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        io.U8(57, animation);
        io.I32(60, target);
        io.I32(64, zoneNumber);
        io.F64(72, threshold);
        io.F64(80, angleTolerance);
        io.I32(88, timeThresholdInFrames);
        io.I32(92, condition);
        io.U8(96, useAveragedCentGrav);
        io.I32(100, activeLED);
        io.I32(104, activeMarker);
        // The source number is inserted behind the marker number. The pairs that follow start 4
        // bytes later than in 1083, vectorPointsForLED at 112 instead of 108.
        io.I32(108, photometryDataSource);
        io.I32s(112, vectorPointsForLED);
        io.I32s(120, vectorPointsForMarkers);
        io.I32s(128, ledConnections);
        io.I32s(136, markerConnections);
        io.I32(144, headDirectionToZoneType);
        io.I32(148, headDirectionZone);
        // The correction angle fills bytes 152 to 155, so the eight head direction points follow
        // without a gap: LEDs at 156 to 171 and markers at 172 to 187.
        io.F32(152, headDirectionZoneCorrectionAngle);
        io.I32s(156, headDirectionLed);
        io.I32s(172, headDirectionMrk);
        io.I32(188, bitNumber);
        io.I32(192, signalType);
        io.F32(196, pulseDuration);
    }
};

// 1107 Tracking event
struct Rec1107 : FixedRecord<Rec1107, 1107> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t target = 0;
    int32_t zoneNumber = 0; // zone or zone-sequence number (targets 0, 1 and 6)
    double threshold = 0;   // speed (target 2) or angle in whole degrees (targets 3 and 4)
    // A double, unlike the time threshold next to it, which is an int32 counting frames.
    double angleTolerance = 0;
    int32_t timeThresholdInFrames = 0;
    int32_t condition = 0;
    uint8_t useAveragedCentGrav = 0;
    int32_t activeLED = 0;
    int32_t activeMarker = 0;
    int32_t photometryDataSource = 0;
    double photometryThresholdRaw = 0;
    double photometryThresholdComputed = 0;
    std::array<int32_t, 2> vectorPointsForLED{};
    std::array<int32_t, 2> vectorPointsForMarkers{};
    std::array<int32_t, 2> ledConnections{};
    std::array<int32_t, 2> markerConnections{};
    int32_t headDirectionToZoneType = 0;
    int32_t headDirectionZone = 0;
    float headDirectionZoneCorrectionAngle = 0;
    HeadDirectionPoints headDirectionLed{};
    HeadDirectionPoints headDirectionMrk{};
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        io.U8(57, animation);
        io.I32(60, target);
        io.I32(64, zoneNumber);
        io.F64(72, threshold);
        io.F64(80, angleTolerance);
        io.I32(88, timeThresholdInFrames);
        io.I32(92, condition);
        io.U8(96, useAveragedCentGrav);
        io.I32(100, activeLED);
        io.I32(104, activeMarker);
        io.I32(108, photometryDataSource);
        // The data source ends at byte 111, so the two doubles fall on multiples of 8 without
        // padding. They add 16 bytes: each field behind them stands 16 later than in 1103, for
        // example vectorPointsForLED at 128 instead of 112, and the last one ends at 216 instead
        // of 200.
        io.F64(112, photometryThresholdRaw);
        io.F64(120, photometryThresholdComputed);
        io.I32s(128, vectorPointsForLED);
        io.I32s(136, vectorPointsForMarkers);
        io.I32s(144, ledConnections);
        io.I32s(152, markerConnections);
        io.I32(160, headDirectionToZoneType);
        io.I32(164, headDirectionZone);
        // A float between int32 fields, at the 1103 offset plus 16. The point arrays start
        // directly behind it at 172.
        io.F32(168, headDirectionZoneCorrectionAngle);
        io.I32s(172, headDirectionLed);
        io.I32s(188, headDirectionMrk);
        io.I32(204, bitNumber);
        io.I32(208, signalType);
        io.F32(212, pulseDuration);
    }
};

// ---- Event combinations and input events ----

// 1035 Event combination
struct Rec1035 : FixedRecord<Rec1035, 1035> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t operation = 0;
    int32_t ev1N = 0;
    int32_t ev1ViewN = 0;
    int32_t ev2N = 0;
    int32_t ev2ViewN = 0;
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        io.U8(57, animation);
        io.I32(60, operation);
        // Each of the two events is given by a number and a view number, 8 bytes per event: the
        // first at 64 to 71, the second at 72 to 79.
        io.I32(64, ev1N);
        io.I32(68, ev1ViewN);
        io.I32(72, ev2N);
        io.I32(76, ev2ViewN);
        io.I32(80, bitNumber);
        io.I32(84, signalType);
        io.F32(88, pulseDuration);
    }
};

// 1084 event combination for one camera
struct Rec1084 : FixedRecord<Rec1084, 1084> {
    int32_t viewN = 0;
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t operation = 0;
    int32_t ev1N = 0;
    int32_t ev1ViewN = 0;
    int32_t ev2N = 0;
    int32_t ev2ViewN = 0;
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        // The view number stands in front of the index, so the rest is the layout of 1035 moved by
        // 4 bytes. The name is at 8 instead of 4 and the last field ends at 96 instead of 92.
        io.I32(0, viewN);
        io.I32(4, index);
        io.Text(8, 50, name);
        io.Colour(58, color);
        io.U8(61, animation);
        io.I32(64, operation);
        io.I32(68, ev1N);
        io.I32(72, ev1ViewN);
        io.I32(76, ev2N);
        io.I32(80, ev2ViewN);
        io.I32(84, bitNumber);
        io.I32(88, signalType);
        io.F32(92, pulseDuration);
    }
};

// 1097 Event combination for one camera
struct Rec1097 : FixedRecord<Rec1097, 1097> {
    int32_t viewN = 0;
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t operation = 0;
    int32_t ev1N = 0;
    int32_t ev1ViewN = 0;
    int32_t ev1Type = 0;
    int32_t ev2N = 0;
    int32_t ev2ViewN = 0;
    int32_t ev2Type = 0;
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, viewN);
        io.I32(4, index);
        io.Text(8, 50, name);
        io.Colour(58, color);
        io.U8(61, animation);
        io.I32(64, operation);
        io.I32(68, ev1N);
        io.I32(72, ev1ViewN);
        // Each event now has three values, number, view number and type, and so takes 12 bytes
        // instead of the 8 in 1084. The first type moves the second event by 4 bytes, and both
        // types together move bitNumber by 8, from 84 to 92.
        io.I32(76, ev1Type);
        io.I32(80, ev2N);
        io.I32(84, ev2ViewN);
        io.I32(88, ev2Type);
        io.I32(92, bitNumber);
        io.I32(96, signalType);
        io.F32(100, pulseDuration);
    }
};

// 1098 Event combination
struct Rec1098 : FixedRecord<Rec1098, 1098> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t operation = 0;
    int32_t ev1N = 0;
    int32_t ev1ViewN = 0;
    int32_t ev1Type = 0;
    int32_t ev2N = 0;
    int32_t ev2ViewN = 0;
    int32_t ev2Type = 0;
    int32_t bitNumber = 0;
    int32_t signalType = 0;
    float pulseDuration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        io.U8(57, animation);
        io.I32(60, operation);
        io.I32(64, ev1N);
        io.I32(68, ev1ViewN);
        // The same types as in 1097, but without the view number at the front, so each offset is 4
        // less than there. Compared with 1035, the second event starts at 76 instead of 72 and
        // bitNumber is at 88 instead of 80.
        io.I32(72, ev1Type);
        io.I32(76, ev2N);
        io.I32(80, ev2ViewN);
        io.I32(84, ev2Type);
        io.I32(88, bitNumber);
        io.I32(92, signalType);
        io.F32(96, pulseDuration);
    }
};

// 1086 Input Event
struct Rec1086 : FixedRecord<Rec1086, 1086> {
    int32_t index = 0;
    std::string name;
    Rgb color;
    uint8_t animation = 0;
    int32_t bitNumber = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        io.Text(4, 50, name);
        io.Colour(54, color);
        io.U8(57, animation);
        // Up to the animation byte at 57 the offsets are those of 1035. An input event has no
        // operation and no pair of events, so its bit number already follows at 60.
        io.I32(60, bitNumber);
    }
};

// ---- Connections (element numbers zero-based) ----

// 1050 LED Connection, 1049 Marker Connection, 1046 3D Connection: two elements and a colour.
template <int32_t Id> struct PairConnectionRecord : FixedRecord<PairConnectionRecord<Id>, Id> {
    int32_t first = 0;  // " LED 1", " Marker 1" or " Mrk 1"
    int32_t second = 0; // " LED 2", " Marker 2" or " Mrk 2"
    Rgb color;
    template <class IO> void Fields(IO& io)
    {
        // The three ids store LEDs, markers and 3D points in the same form, and the meaning of the
        // two element numbers follows from the id alone. The colour is the last field and ends at
        // byte 11.
        io.I32(0, first);
        io.I32(4, second);
        io.Colour(8, color);
    }
};
using Rec1046 = PairConnectionRecord<1046>;
using Rec1049 = PairConnectionRecord<1049>;
using Rec1050 = PairConnectionRecord<1050>;

// 1053 LED Connection, 1052 Marker Connection, 1051 3D Connection: with an index.
template <int32_t Id> struct IndexedConnectionRecord : FixedRecord<IndexedConnectionRecord<Id>, Id> {
    int32_t index = 0;
    int32_t first = 0;
    int32_t second = 0;
    Rgb color;
    template <class IO> void Fields(IO& io)
    {
        // The index comes first and moves the two element numbers and the colour 4 bytes on from
        // where the pair records have them. The offsets 0 and 4 are int32 fields in both forms, so
        // the id must decide which struct is used.
        io.I32(0, index);
        io.I32(4, first);
        io.I32(8, second);
        io.Colour(12, color);
    }
};
using Rec1051 = IndexedConnectionRecord<1051>;
using Rec1052 = IndexedConnectionRecord<1052>;
using Rec1053 = IndexedConnectionRecord<1053>;

// 1063 LED Connection, 1062 Marker Connection, 1061 3D Connection: with an index and a name.
template <int32_t Id> struct NamedConnectionRecord : FixedRecord<NamedConnectionRecord<Id>, Id> {
    int32_t index = 0;
    std::string name;
    int32_t first = 0;
    int32_t second = 0;
    Rgb color;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, index);
        // This name field is 52 bytes long, not 50 as in the zone and event records. It covers 4
        // to 55, so the element number at 56 needs no padding.
        io.Text(4, 52, name);
        io.I32(56, first);
        io.I32(60, second);
        io.Colour(64, color);
    }
};
using Rec1061 = NamedConnectionRecord<1061>;
using Rec1062 = NamedConnectionRecord<1062>;
using Rec1063 = NamedConnectionRecord<1063>;

// ---- 3D calibration and reconstruction ----

// 1044 3D settings
struct Rec1044 : FixedRecord<Rec1044, 1044> {
    int32_t boardWidth = 0;
    int32_t boardHeight = 0;
    float squareSize = 0;
    int32_t nCalibFrames = 0;
    int32_t timeDelayBetweenCalibrationFrames = 0;
    int32_t timeDelayAfterReferenceFrame = 0;
    uint8_t measureReferenceFrameQuality = 0;
    uint8_t verticalReference = 0;
    uint8_t doAdvancedCalib = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, boardWidth);
        io.I32(4, boardHeight);
        io.F32(8, squareSize);
        io.I32(12, nCalibFrames);
        io.I32(16, timeDelayBetweenCalibrationFrames);
        io.I32(20, timeDelayAfterReferenceFrame);
        io.U8(24, measureReferenceFrameQuality);
        // Bytes 24 to 26 are three flags whose order differs between the calibration records. In
        // 1042 byte 25 is doAdvancedCalib and byte 26 is useAdvancedCalib, so the flags have to be
        // converted by name and never copied by position.
        io.U8(25, verticalReference);
        io.U8(26, doAdvancedCalib);
    }
};

// 1042 3D settings
struct Rec1042 : FixedRecord<Rec1042, 1042> {
    int32_t boardWidth = 0;
    int32_t boardHeight = 0;
    float squareSize = 0;
    int32_t nCalibFrames = 0;
    int32_t timeDelayBetweenCalibrationFrames = 0;
    int32_t timeDelayAfterReferenceFrame = 0;
    uint8_t measureReferenceFrameQuality = 0;
    uint8_t doAdvancedCalib = 0;
    uint8_t useAdvancedCalib = 0;
    uint8_t connect3DPoints = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, boardWidth);
        io.I32(4, boardHeight);
        io.F32(8, squareSize);
        io.I32(12, nCalibFrames);
        io.I32(16, timeDelayBetweenCalibrationFrames);
        io.I32(20, timeDelayAfterReferenceFrame);
        io.U8(24, measureReferenceFrameQuality);
        // There is no verticalReference in this layout, so doAdvancedCalib stands at 25, one byte
        // earlier than in 1044. The four flags fill bytes 24 to 27 completely.
        io.U8(25, doAdvancedCalib);
        io.U8(26, useAdvancedCalib);
        io.U8(27, connect3DPoints);
    }
};

// 1070 3D calib settings
struct Rec1070 : FixedRecord<Rec1070, 1070> {
    int32_t boardWidth = 0;
    int32_t boardHeight = 0;
    float squareSize = 0;
    int32_t nCalibFrames = 0;
    int32_t timeDelayBetweenCalibrationFrames = 0;
    int32_t timeDelayAfterReferenceFrame = 0;
    uint8_t measureSnapshotsQuality = 0;
    uint8_t verticalReference = 0;
    uint8_t doAdvancedCalib = 0;
    uint8_t useAllTrialsForPairwise = 0;
    int32_t nPairwiseTrials = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, boardWidth);
        io.I32(4, boardHeight);
        io.F32(8, squareSize);
        io.I32(12, nCalibFrames);
        io.I32(16, timeDelayBetweenCalibrationFrames);
        io.I32(20, timeDelayAfterReferenceFrame);
        io.U8(24, measureSnapshotsQuality);
        io.U8(25, verticalReference);
        io.U8(26, doAdvancedCalib);
        // The first three flags keep the places they have in 1044. This fourth one takes byte 27
        // behind them, and the number of trials follows at 28 without padding.
        io.U8(27, useAllTrialsForPairwise);
        io.I32(28, nPairwiseTrials);
    }
};

// 1047 3D reconstruct settings
struct Rec1047 : FixedRecord<Rec1047, 1047> {
    uint8_t useAdvancedCalib = 0;
    uint8_t record3DReconstructionOnline = 0;
    uint8_t connect3DPoints = 0;
    uint8_t dataSource2D = 0;
    double reconstructionThreshold = 0;
    double reconstructionPreciseThreshold = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, useAdvancedCalib);
        io.U8(1, record3DReconstructionOnline);
        io.U8(2, connect3DPoints);
        io.U8(3, dataSource2D);
        // Four one-byte fields take bytes 0 to 3; bytes 4 to 7 are padding so that the first
        // double stands on a multiple of 8.
        io.F64(8, reconstructionThreshold);
        io.F64(16, reconstructionPreciseThreshold);
    }
};

// 1071 3D reconstruct settings
struct Rec1071 : FixedRecord<Rec1071, 1071> {
    uint8_t useAdvancedCalib = 0;
    uint8_t record3DReconstructionOnline = 0;
    uint8_t dataSource2D = 0;
    double reconstructionThreshold = 0;
    double reconstructionPreciseThreshold = 0;
    uint8_t connect3DPoints = 0;
    uint8_t show3DTrajectory = 0;
    int32_t pointSize3D = 0;
    int32_t connectionsWidth3D = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, useAdvancedCalib);
        io.U8(1, record3DReconstructionOnline);
        // dataSource2D stands at 2, where 1047 has connect3DPoints; in 1047 it is at 3. The two
        // doubles behind keep their offsets 8 and 16.
        io.U8(2, dataSource2D);
        io.F64(8, reconstructionThreshold);
        io.F64(16, reconstructionPreciseThreshold);
        // The display settings are gathered behind the thresholds. connect3DPoints moves here from
        // byte 2 of 1047, next to the trajectory flag, and the two int32 sizes follow at 28 and 32
        // after two bytes of padding.
        io.U8(24, connect3DPoints);
        io.U8(25, show3DTrajectory);
        io.I32(28, pointSize3D);
        io.I32(32, connectionsWidth3D);
    }
};

// 1067 3D calibration type: 1 multi-reference, 0 single-reference
struct Rec1067 : FixedRecord<Rec1067, 1067> {
    uint8_t multiReference = 0;
    template <class IO> void Fields(IO& io) { io.U8(0, multiReference); }
};

// 1068 3D calibration state: two values of the calibration engine's state
struct Rec1068 : FixedRecord<Rec1068, 1068> {
    uint8_t stateFlag = 0;
    int32_t stateValue = 0;
    template <class IO> void Fields(IO& io)
    {
        io.U8(0, stateFlag);
        // The flag fills one byte, and the value follows at 4 after three bytes of padding.
        io.I32(4, stateValue);
    }
};

// 1069 3D camera assignment: the two halves of a 16-entry table
struct Rec1069 : VariableRecord<Rec1069, 1069> {
    int32_t count = 0;
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    Rec1069() = default;
    explicit Rec1069(int32_t n) : count(n), first(n), second(n) {}
    template <class IO> void Fields(IO& io)
    {
        // Each count step stands for one int32 in both arrays, so 8 bytes. A count of 8 gives 16
        // values in 64 bytes, the whole first half stored ahead of the second.
        io.Count(count, 8, 0);
        io.I32s(first, count);
        io.I32s(second, count);
    }
};

// 1056 3D camera parameters
struct Rec1056 : FixedRecord<Rec1056, 1056> {
    int32_t cameraIndex = 0;
    std::array<double, 9> firstTable{};
    std::array<double, 4> secondTable{};
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, cameraIndex);
        // Nine doubles fill bytes 8 to 79, and the four of the second table start right behind
        // them at 80 and end at 112. Bytes 4 to 7 are padding behind the camera index.
        io.F64s(8, firstTable);
        io.F64s(80, secondTable);
    }
};

// 1057 3D camera matrix: rows x columns values, row by row
struct Rec1057 : VariableRecord<Rec1057, 1057> {
    // The total number of values, not the number of rows. The record does not hold the shape of
    // the matrix, so a reader of the values has to know the number of columns from elsewhere.
    int32_t count = 0;
    int32_t cameraIndex = 0;
    std::vector<double> values;
    Rec1057() = default;
    explicit Rec1057(int32_t n) : count(n), values(n) {}
    template <class IO> void Fields(IO& io)
    {
        // 8 bytes per double, and 4 fixed bytes for the camera index. A matrix of 3 x 4 has a
        // count of 12 and needs 4 + 12 * 8 = 100 bytes behind the count.
        io.Count(count, 8, 4);
        io.Seq(cameraIndex);
        io.F64s(values, count);
    }
};

// 1058 3D camera matrix with offset: the values, then two float values of the camera
struct Rec1058 : VariableRecord<Rec1058, 1058> {
    int32_t count = 0;
    int32_t cameraIndex = 0;
    std::vector<double> values;
    float offset1 = 0;
    float offset2 = 0;
    Rec1058() = default;
    explicit Rec1058(int32_t n) : count(n), values(n) {}
    template <class IO> void Fields(IO& io)
    {
        // The fixed part is 12 bytes: the camera index with 4 and two floats with 4 each. It has
        // to include the floats although they come after the array, or a count could pass the test
        // while the payload has no room left for them. Twelve values need 12 + 96 = 108 bytes.
        io.Count(count, 8, 12);
        io.Seq(cameraIndex);
        io.F64s(values, count);
        // The offsets stand behind the array, so their place in the payload depends on the count,
        // and they can be reached only after the values were read.
        io.Seq(offset1);
        io.Seq(offset2);
    }
};

// 1064 3D per-source values
struct Rec1064 : VariableRecord<Rec1064, 1064> {
    int32_t count = 0;
    std::vector<int32_t> values;
    Rec1064() = default;
    explicit Rec1064(int32_t n) : count(n), values(n) {}
    template <class IO> void Fields(IO& io)
    {
        // 4 bytes per source, one int32 each, and no other field behind the count.
        io.Count(count, 4, 0);
        io.I32s(values, count);
    }
};

// 1059 3D camera pair: entry 0 to 27 of the pairwise table, its 3 x 3 matrix row by row
struct Rec1059 : FixedRecord<Rec1059, 1059> {
    // The range 0 to 27 gives 28 entries, the number of pairs that can be formed from eight items:
    // 8 * 7 / 2. The struct does not check it, so code that uses the number as an index has to.
    int32_t entryIndex = 0;
    std::array<double, 9> matrix{};
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, entryIndex);
        // The matrix starts at 8, after four bytes of padding, and its nine doubles end at byte
        // 80. Element row * 3 + column is the value at that row and column: row 1, column 2 is
        // element 5, at offset 8 + 5 * 8 = 48.
        io.F64s(8, matrix);
    }
};

// ---- Photometry ----

// 1096 fiber signal settings (times in seconds)
struct Rec1096 : FixedRecord<Rec1096, 1096> {
    int32_t fiberIndex = 0;
    double ratioTimeConstant = 0;
    double averagingWindow = 0;
    double f0Window = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, fiberIndex);
        // The index ends at byte 3 and the doubles need a multiple of 8, so bytes 4 to 7 are
        // padding. The three values then follow without gaps and end at 32.
        io.F64(8, ratioTimeConstant);
        io.F64(16, averagingWindow);
        io.F64(24, f0Window);
    }
};

// 1102 Photo visualiz settings
struct Rec1102 : FixedRecord<Rec1102, 1102> {
    int32_t viewNum = 0;
    uint8_t showHeatMaps = 0;
    int32_t heatMapsSource = 0;
    uint8_t showBaseline = 0;
    float imageBrightnessCoefficient = 0;
    float imageContrastCoefficient = 0;
    uint8_t autoYAxisRaw = 0;
    float minYRaw = 0;
    float maxYRaw = 0;
    uint8_t autoYAxisComputedF = 0;
    float minYComputedF = 0;
    float maxYComputedF = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, viewNum);
        // Each flag in this record is followed by a 4-byte field and so has a slot of four bytes,
        // of which the last three are padding.
        io.U8(4, showHeatMaps);
        io.I32(8, heatMapsSource);
        io.U8(12, showBaseline);
        io.F32(16, imageBrightnessCoefficient);
        io.F32(20, imageContrastCoefficient);
        // The axis settings are two groups of the same shape, a flag, a minimum and a maximum, 12
        // bytes each. The group for the computed signal at 36 is this one moved by 12.
        io.U8(24, autoYAxisRaw);
        io.F32(28, minYRaw);
        io.F32(32, maxYRaw);
        io.U8(36, autoYAxisComputedF);
        io.F32(40, minYComputedF);
        io.F32(44, maxYComputedF);
    }
};

// 1106 Photo LED info
struct Rec1106 : FixedRecord<Rec1106, 1106> {
    int32_t ledNumber = 0;
    std::string ledName;
    double ledCurrent = 0;
    double ledMaximumCurrent = 0;
    uint8_t ledEnabled = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, ledNumber);
        // The name field of 36 bytes covers 4 to 39, so the double behind it falls on 40, a
        // multiple of 8.
        io.Text(4, 36, ledName);
        io.F64(40, ledCurrent);
        io.F64(48, ledMaximumCurrent);
        io.U8(56, ledEnabled);
    }
};

// 1111 Photo schedule settings: LED switching 1 scheduled, 0 manual
struct Rec1111 : FixedRecord<Rec1111, 1111> {
    int32_t viewNum = 0;
    int32_t ledSwitching = 0;
    float ledTimeOn = 0;
    float ledTimeOff = 0;
    template <class IO> void Fields(IO& io)
    {
        // Four fields of 4 bytes each, 16 bytes without padding.
        io.I32(0, viewNum);
        io.I32(4, ledSwitching);
        io.F32(8, ledTimeOn);
        io.F32(12, ledTimeOff);
    }
};

// 1105 photometry system record (written before the 1106 records)
struct Rec1105 : FixedRecord<Rec1105, 1105> {
    std::string setupText;
    double setupValue = 0;
    int32_t numberOfPhotometryLeds = 0;
    template <class IO> void Fields(IO& io)
    {
        io.Text(0, 32, setupText);
        // The text field is 32 bytes long, so the double stands at 32 without padding, and the
        // number of LEDs follows at 40.
        io.F64(32, setupValue);
        io.I32(40, numberOfPhotometryLeds);
    }
};

// ---- Other records ----

// 1080 Rec Folder: the path with its terminating NUL, n counting the NUL
struct Rec1080 : VariableRecord<Rec1080, 1080> {
    // Counts the terminating NUL too, so it is one more than the length of the text: a path of 10
    // characters has the count 11, and an empty path has 1.
    int32_t count = 0; // "Path String Length"
    std::vector<uint8_t> chars;
    Rec1080() = default;
    explicit Rec1080(int32_t n) : count(n), chars(n) {}
    // A record for a path: n = length + 1.
    static Rec1080 ForPath(const std::string& path);
    // The text up to the first NUL (or all characters when there is none).
    std::string Path() const;
    // The stored count alone sets the number of characters; whether a NUL is among them is not
    // tested here. Path() copes with both cases.
    template <class IO> void Fields(IO& io)
    {
        io.Count(count, 1, 0);
        io.U8s(chars, count);
    }
};

// 1036 background image of the whole-body tracker: three header values (dimensions and
// layout), a fourth written 1, then the pixel bytes
struct Rec1036 : VariableRecord<Rec1036, 1036> {
    // Covers the pixel bytes only, not the 16 header bytes, and must equal the size of pixels. It
    // is not compared with the dimensions in the header here.
    int32_t count = 0; // the image's byte size
    std::array<int32_t, 4> header{};
    std::vector<uint8_t> pixels;
    Rec1036() = default;
    explicit Rec1036(int32_t n) : count(n), pixels(n) {}
    template <class IO> void Fields(IO& io)
    {
        // One byte per count step and 16 fixed bytes for the four int32 header values. An image of
        // 100 bytes needs 16 + 100 = 116 bytes behind the count.
        io.Count(count, 1, 16);
        // The loop goes by reference, so the same lines fill the values on reading and emit them
        // on writing. A copy in h would lose what was read.
        for (auto& h : header)
            io.Seq(h);
        io.U8s(pixels, count);
    }
};

// 1104 equipment names: two texts of the recording set-up
struct Rec1104 : FixedRecord<Rec1104, 1104> {
    std::string firstText;
    std::string secondText;
    template <class IO> void Fields(IO& io)
    {
        io.Text(0, 33, firstText);
        // The first text ends at byte 32, and the second starts at the odd offset 33. Texts need
        // no alignment, so there is no padding between them; the second one ends at byte 44.
        io.Text(33, 11, secondText);
    }
};

// 1013 empty record (no payload); 1002, 1094 text block ids; 1091 a text block id of the
// tracking visualisation; 1005, 1006, 1090 reserved. Their payloads are kept as stored.
using Rec1002 = OpaqueRecord<1002>;
using Rec1005 = OpaqueRecord<1005>;
using Rec1006 = OpaqueRecord<1006>;
using Rec1013 = OpaqueRecord<1013>;
using Rec1090 = OpaqueRecord<1090>;
using Rec1091 = OpaqueRecord<1091>;
using Rec1094 = OpaqueRecord<1094>;

// Every record layout, in id order.
using AllRecordLayouts = std::tuple<
    Rec1000, Rec1001, Rec1002, Rec1003, Rec1004, Rec1005, Rec1006, Rec1007, Rec1008, Rec1009,
    Rec1010, Rec1011, Rec1012, Rec1013, Rec1014, Rec1015, Rec1016, Rec1017, Rec1018, Rec1019,
    Rec1020, Rec1021, Rec1022, Rec1023, Rec1024, Rec1025, Rec1026, Rec1027, Rec1028, Rec1029,
    Rec1030, Rec1031, Rec1032, Rec1033, Rec1034, Rec1035, Rec1036, Rec1037, Rec1038, Rec1039,
    Rec1040, Rec1041, Rec1042, Rec1043, Rec1044, Rec1045, Rec1046, Rec1047, Rec1048, Rec1049,
    Rec1050, Rec1051, Rec1052, Rec1053, Rec1054, Rec1055, Rec1056, Rec1057, Rec1058, Rec1059,
    Rec1060, Rec1061, Rec1062, Rec1063, Rec1064, Rec1065, Rec1066, Rec1067, Rec1068, Rec1069,
    Rec1070, Rec1071, Rec1072, Rec1073, Rec1074, Rec1075, Rec1076, Rec1077, Rec1078, Rec1079,
    Rec1080, Rec1081, Rec1082, Rec1083, Rec1084, Rec1085, Rec1086, Rec1087, Rec1088, Rec1089,
    Rec1090, Rec1091, Rec1092, Rec1093, Rec1094, Rec1095, Rec1096, Rec1097, Rec1098, Rec1099,
    Rec1100, Rec1101, Rec1102, Rec1103, Rec1104, Rec1105, Rec1106, Rec1107, Rec1108, Rec1109,
    Rec1110, Rec1111>;

// Catches a layout that was left out of the list or added without its entry in the tables. The
// order and the kind of each layout are tested separately below.
static_assert(std::tuple_size_v<AllRecordLayouts> == kRecordIdCount);

namespace detail {
// Walks the list at compile time, one entry per instantiation, and ends with true behind the last
// one. Each step joins its own result with that of the rest, so one wrong entry makes the whole
// result false.
template <size_t I = 0> constexpr bool LayoutsInIdOrder()
{
    if constexpr (I == std::tuple_size_v<AllRecordLayouts>)
        return true;
    else {
        using T = std::tuple_element_t<I, AllRecordLayouts>;
        return T::kId == kFirstRecordId + static_cast<int32_t>(I) && T::kVariable == IsVariableRecordId(T::kId) &&
               LayoutsInIdOrder<I + 1>();
    }
}
} // namespace detail
// Code may rely on this and take position id - kFirstRecordId in the list as the layout of an id.
// A new record has to be appended with the next id; putting it elsewhere stops the build here.
static_assert(detail::LayoutsInIdOrder(), "one layout per id, in id order, variable exactly for the listed ids");

// Calls f(T{}) with the layout type of id; false for an id outside 1000-1111.
template <class F> bool VisitRecordLayout(int32_t id, F&& f)
{
    return [&]<size_t... I>(std::index_sequence<I...>) {
        // Set next to the call of f inside the fold below. The ids in the list are distinct, so f
        // runs once at most, with a new default-constructed layout.
        bool found = false;
        ((id == std::tuple_element_t<I, AllRecordLayouts>::kId
              ? (f(std::tuple_element_t<I, AllRecordLayouts>{}), found = true)
              : false),
         ...);
        // Says whether a layout with this id exists. What f returned is discarded, so a failure
        // inside f has to be passed out by f itself, for example through a captured variable.
        return found;
    }(std::make_index_sequence<std::tuple_size_v<AllRecordLayouts>>{});
}

} // namespace settings
