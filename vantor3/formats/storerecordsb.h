// Payload layouts of the binary settings store (storeformat.h) for a source's scene and
// tracked objects: arena, zones, shapes and zone sequences, tracking events, combinations and
// input events, the LED and marker connections, the scale calibration, tracker and tracking
// display records, and the older forms that a store of an earlier version may hold. One plain struct per type, read and
// written field by field at the payload offsets (padding written as 0).
#pragma once

#include "vantor3/formats/storerecords.h"

#include <array>
#include <cstdint>
#include <string>

namespace settings {

// 10022 arena
struct Store10022 : StoreFixedRecord<Store10022, 10022> {
    // The struct's memory layout is not the payload layout: name is a std::string here but a
    // 52-byte slot in the store. The offsets in Fields alone decide where a value lands, so
    // members may be reordered but offsets may not change.
    int32_t source = 0;
    int32_t index = 0;
    std::string name;
    // Only the counts are held here. The shapes and zones are records of their own, and nothing in
    // this struct keeps the counts in step with them.
    int32_t numShapes = 0;
    int32_t numZones = 0;
    Rgb outlineColor;
    Rgb fillColor;
    uint8_t outline = 0;
    uint8_t fill = 0;
    uint8_t grouped = 0;
    // One list of offsets serves whichever IO type the template is instantiated with, so reading
    // and writing cannot drift apart. A field left out of this list is neither loaded nor stored.
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, index);
        // The slot runs from 8 up to 60, where numShapes begins. A wider slot would overlap the
        // counts.
        io.Text(8, 52, name);
        io.I32(60, numShapes);
        io.I32(64, numZones);
        io.Colour(68, outlineColor);
        // A colour takes three bytes: 68 to 70 for the outline and 71 to 73 for the fill, which is
        // why the byte flags start at the odd-looking boundary of 74.
        io.Colour(71, fillColor);
        io.U8(74, outline);
        io.U8(75, fill);
        io.U8(76, grouped);
    }
};

// 10076 static zone
struct Store10076 : StoreFixedRecord<Store10076, 10076> {
    int32_t source = 0;
    int32_t position = 0; // in the arena's zone list (key2)
    // Kept apart from position: the two are stored in separate slots, and nothing here requires
    // them to be equal.
    int32_t index = 0;
    std::string name;
    int32_t threshold = 0;
    int32_t numShapes = 0;
    Rgb outlineColor;
    Rgb fillColor;
    uint8_t outline = 0;
    uint8_t fill = 0;
    uint8_t grouped = 0;
    uint8_t hidden = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        // This extra int32 moves the index and name four bytes on from where the arena record has
        // them, so the two offset lists are not interchangeable.
        io.I32(4, position);
        io.I32(8, index);
        io.Text(12, 52, name);
        io.I32(64, threshold);
        io.I32(68, numShapes);
        io.Colour(72, outlineColor);
        io.Colour(75, fillColor);
        io.U8(78, outline);
        io.U8(79, fill);
        io.U8(80, grouped);
        // This flag and grouped have no slot in the dynamic zone record 10077, so they would be
        // lost if a zone were saved in that form.
        io.U8(81, hidden);
    }
};

// 10077 dynamic zone
struct Store10077 : StoreFixedRecord<Store10077, 10077> {
    int32_t source = 0;
    int32_t position = 0;
    int32_t index = 0;
    std::string name;
    int32_t threshold = 0;
    // The LED and marker start at -1, not 0, so a record that was never filled in does not point
    // at number 0.
    int32_t led = -1;
    int32_t marker = -1;
    int32_t numShapes = 0;
    Rgb outlineColor;
    Rgb fillColor;
    uint8_t outline = 0;
    uint8_t fill = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, position);
        io.I32(8, index);
        io.Text(12, 52, name);
        io.I32(64, threshold);
        // Up to the threshold at 64 the layout equals that of the static zone. The LED and marker
        // are inserted here, which moves numShapes from 68 to 76 and the colours and flags after
        // it by the same eight bytes.
        io.I32(68, led);
        io.I32(72, marker);
        io.I32(76, numShapes);
        io.Colour(80, outlineColor);
        io.Colour(83, fillColor);
        io.U8(86, outline);
        io.U8(87, fill);
    }
};

// 10025 circle, 10026 ellipse, 10027 rectangle shape
template <uint16_t Type> struct StoreShape : StoreFixedRecord<StoreShape<Type>, Type> {
    // The three shape types share one layout and differ only in the record number given by Type. A
    // change to an offset here therefore changes circles, ellipses and rectangles together.
    int32_t source = 0;
    int32_t zone = -1; // zone position, -1 for a shape of the arena itself (key2)
    int32_t shapeIndex = 0;
    int32_t operation = 0;
    float centerX = 0;
    float centerY = 0;
    // Both half extents are stored for a circle too, and nothing here makes them equal for type
    // 10025. Code that fills in a circle has to set both.
    float halfWidth = 0;
    float halfHeight = 0;
    float angle = 0;
    template <class IO> void Fields(IO& io)
    {
        // The first four int32 values stand at the same offsets as in the freehand record 10028.
        // After them the layouts part: the angle is at 32 here but at 16 there.
        io.I32(0, source);
        io.I32(4, zone);
        io.I32(8, shapeIndex);
        io.I32(12, operation);
        io.F32(16, centerX);
        io.F32(20, centerY);
        io.F32(24, halfWidth);
        io.F32(28, halfHeight);
        io.F32(32, angle);
    }
};
using Store10025 = StoreShape<10025>;
using Store10026 = StoreShape<10026>;
using Store10027 = StoreShape<10027>;

// 10028 freehand shape: a 20-byte head, then the point table (PointArray)
struct Store10028 {
    // Declared by hand because this struct does not derive from StoreFixedRecord: its point table
    // follows the head, so it has its own Read and Write instead of a list of offsets.
    static constexpr uint16_t kType = 10028;
    int32_t source = 0;
    int32_t zone = -1;
    int32_t shapeIndex = 0;
    int32_t operation = 0;
    // Last value of the head: four int32 values take 16 bytes and this float four more, which
    // gives the 20 bytes before the points.
    float angle = 0;
    PointArray points;
    // Takes the values one after another, so the order of the calls is the layout. It returns
    // false when either the head or the points fail. The head fields are assigned before that
    // check, so after a false result the record may be partly overwritten and should be dropped.
    bool Read(ByteReader& r);
    // Must put out the same fields in the same order and widths as Read takes them. No offsets are
    // given, so one field swapped or added on one side only would shift everything behind it.
    void Write(ByteWriter& w) const;
};

// 10030 zone sequence (without its members, which are 10090 records)
struct Store10030 : StoreFixedRecord<Store10030, 10030> {
    int32_t source = 0;
    int32_t position = 0; // in the source's sequence list (key2)
    int32_t index = 0;
    std::string name;
    Rgb outlineColor;
    Rgb fillColor;
    uint8_t outlined = 0;
    uint8_t filled = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, position);
        // The index is at 12, not 8: bytes 8 to 11 belong to no field of this record. Closing the
        // gap would misplace the index and all that follows it.
        io.I32(12, index);
        // The name slot is 50 bytes here, not the 52 of the zone records: 16 + 50 = 66, where the
        // outline colour starts directly. With 52 it would run over the first two bytes of that
        // colour.
        io.Text(16, 50, name);
        io.Colour(66, outlineColor);
        io.Colour(69, fillColor);
        io.U8(72, outlined);
        io.U8(73, filled);
    }
};

// 10090 zone of a zone sequence
struct Store10090 : StoreFixedRecord<Store10090, 10090> {
    // A sequence of three zones is stored as one 10030 record and three of these. The source and
    // sequence values tie a member to its sequence.
    int32_t source = 0;
    int32_t sequence = 0;
    int32_t member = 0;
    // Starts at -1, the same default as the zone of a shape, so an unfilled member does not name
    // zone 0.
    int32_t zone = -1;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, sequence);
        io.I32(8, member);
        io.I32(12, zone);
    }
};

// 10107 tracking event; thresholds of angles in whole degrees
struct Store10107 : StoreFixedRecord<Store10107, 10107> {
    int32_t source = 0;
    int32_t position = 0;
    // Fields passes this value on unchanged. For an angle the caller has to convert to whole
    // degrees first, which is what StoreDegrees computes: 1.5708 radians becomes 90.
    double threshold = 0;
    double angleTolerance = 0;
    int32_t index = 0;
    std::string name;
    int32_t target = 0;
    int32_t zone = 0;
    int32_t timeThreshold = 0;
    int32_t condition = 0;
    int32_t activeLed = -1;
    int32_t activeMarker = -1;
    int32_t photoDataSource = 0;
    // The raw and the computed threshold are stored side by side. Neither is derived from the
    // other here, so code that changes one has to see to the other itself.
    double photoThresholdRaw = 0;
    double photoThresholdComputed = 0;
    std::array<int32_t, 2> ledVector{};
    std::array<int32_t, 2> markerVector{};
    std::array<int32_t, 2> ledConnection{};
    std::array<int32_t, 2> markerConnection{};
    int32_t headDirectionType = 0;
    int32_t headDirectionZone = -1;
    float headZoneCorrection = 0;
    // These four-element arrays rely on the order left, right, nose, neck. The elements are stored
    // by position, so a swapped pair would load without an error and turn the head direction
    // around.
    std::array<int32_t, 4> headLeds{};    // left, right, nose, neck
    std::array<int32_t, 4> headMarkers{}; // left, right, nose, neck
    int32_t bitNumber = -1;
    int32_t signalType = 0;
    float pulseDuration = 0;
    Rgb color;
    uint8_t animated = 0;
    uint8_t useAveragedCG = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, position);
        // The two doubles come before the index so that they lie on multiples of eight, at 8 and
        // 16.
        io.F64(8, threshold);
        io.F64(16, angleTolerance);
        io.I32(24, index);
        io.Text(28, 52, name);
        io.I32(80, target);
        io.I32(84, zone);
        io.I32(88, timeThreshold);
        io.I32(92, condition);
        io.I32(96, activeLed);
        io.I32(100, activeMarker);
        io.I32(104, photoDataSource);
        // The data source ends at 108, but a double is placed on a multiple of eight, so bytes 108
        // to 111 are padding and this value starts at 112.
        io.F64(112, photoThresholdRaw);
        io.F64(120, photoThresholdComputed);
        // The four pairs take eight bytes each, from 128 to 159. Lengthening one of the arrays
        // would make it overlap the next.
        io.I32s(128, ledVector);
        io.I32s(136, markerVector);
        io.I32s(144, ledConnection);
        io.I32s(152, markerConnection);
        io.I32(160, headDirectionType);
        io.I32(164, headDirectionZone);
        io.F32(168, headZoneCorrection);
        // Four int32 values take 16 bytes, so the LEDs fill 172 to 187 and the markers 188 to 203,
        // right up to the bit number at 204.
        io.I32s(172, headLeds);
        io.I32s(188, headMarkers);
        io.I32(204, bitNumber);
        io.I32(208, signalType);
        io.F32(212, pulseDuration);
        io.Colour(216, color);
        io.U8(219, animated);
        io.U8(220, useAveragedCG);
    }
};

// 10100 event combination of a source, 10101 global event combination (source -1)
template <uint16_t Type> struct StoreCombination : StoreFixedRecord<StoreCombination<Type>, Type> {
    // The default suits the global form 10101, which belongs to no source. For a 10100 record the
    // source has to be set.
    int32_t source = -1;
    int32_t position = 0;
    int32_t index = 0;
    std::string name;
    int32_t operation = 0;
    // Each of the two operands is described by three values: a number, a view and a type. The
    // older forms 10084 and 10035 have only four int32 values for both operands together, so they
    // cannot be copied across one to one.
    int32_t event1Number = -1;
    int32_t event1View = -1;
    int32_t event1Type = -1;
    int32_t event2Number = -1;
    int32_t event2View = -1;
    int32_t event2Type = -1;
    int32_t bitNumber = -1;
    int32_t signalType = 0;
    float pulseDuration = 0;
    Rgb color;
    uint8_t animated = 0;
    template <class IO> void Fields(IO& io)
    {
        // The source slot is present in both types, also where it holds just -1. This keeps the
        // remaining offsets the same for 10100 and 10101.
        io.I32(0, source);
        io.I32(4, position);
        io.I32(8, index);
        io.Text(12, 52, name);
        io.I32(64, operation);
        // The six operand values fill 68 to 91. The bit number follows at 92, eight bytes later
        // than in the older forms with their four values.
        io.I32(68, event1Number);
        io.I32(72, event1View);
        io.I32(76, event1Type);
        io.I32(80, event2Number);
        io.I32(84, event2View);
        io.I32(88, event2Type);
        io.I32(92, bitNumber);
        io.I32(96, signalType);
        io.F32(100, pulseDuration);
        io.Colour(104, color);
        io.U8(107, animated);
    }
};
using Store10100 = StoreCombination<10100>;
using Store10101 = StoreCombination<10101>;

// 10086 input event
struct Store10086 : StoreFixedRecord<Store10086, 10086> {
    // There is no source field: the position is the first int32. Code that takes the first int32
    // of any record as its source would misread this one.
    int32_t position = 0;
    int32_t index = 0;
    std::string name;
    int32_t bitNumber = -1;
    Rgb color;
    uint8_t animated = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, position);
        io.I32(4, index);
        io.Text(8, 52, name);
        io.I32(60, bitNumber);
        io.Colour(64, color);
        // The colour ends at 66, so this flag takes the fourth byte of that group and the fields
        // end at 67.
        io.U8(67, animated);
    }
};

// 10063 LED connection, 10062 marker connection
template <uint16_t Type> struct StoreConnection : StoreFixedRecord<StoreConnection<Type>, Type> {
    int32_t source = 0;
    int32_t position = 0;
    int32_t id = 0;
    std::string name;
    // The two ends of the connection start at -1, so a default record does not join object 0 to
    // itself.
    int32_t first = -1;
    int32_t second = -1;
    Rgb color;
    template <class IO> void Fields(IO& io)
    {
        // LED and marker connections share this list. Only the record number tells them apart, so
        // a record read under the wrong type would give plausible values for the wrong kind of
        // object.
        io.I32(0, source);
        io.I32(4, position);
        io.I32(8, id);
        io.Text(12, 52, name);
        io.I32(64, first);
        io.I32(68, second);
        io.Colour(72, color);
    }
};
using Store10062 = StoreConnection<10062>;
using Store10063 = StoreConnection<10063>;

// ---- Scale calibration ----

// 10010 scale calibration settings
struct Store10010 : StoreFixedRecord<Store10010, 10010> {
    int32_t source = 0;
    int32_t units = 0;
    // Only the choice is stored here. The bar ends and lengths are in 10011 for one bar and in
    // 10012 for two.
    int32_t type = 0; // 0 one bar, 1 two bars
    Rgb barColor;
    uint8_t useCalibration = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, units);
        io.I32(8, type);
        io.Colour(12, barColor);
        io.U8(15, useCalibration);
    }
};

// 10011 one-bar calibration (the source is the last field)
struct Store10011 : StoreFixedRecord<Store10011, 10011> {
    std::array<int32_t, 4> barEnds{}; // x1, y1, x2, y2
    double length = 0;
    // The source is at 24 in the payload, not at 0. Reading the first int32 as the source would
    // yield x1 of the bar.
    int32_t source = 0;
    template <class IO> void Fields(IO& io)
    {
        // Four int32 values fill bytes 0 to 15, which puts the length on a multiple of eight at 16
        // without padding.
        io.I32s(0, barEnds);
        io.F64(16, length);
        io.I32(24, source);
    }
};

// 10012 two-bar calibration
struct Store10012 : StoreFixedRecord<Store10012, 10012> {
    // The ends of both bars come first and the two lengths after them, so a bar's ends and its
    // length are not neighbours in the payload.
    std::array<int32_t, 4> horizontalEnds{};
    std::array<int32_t, 4> verticalEnds{};
    double horizontalLength = 0;
    double verticalLength = 0;
    int32_t source = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32s(0, horizontalEnds);
        io.I32s(16, verticalEnds);
        io.F64(32, horizontalLength);
        io.F64(40, verticalLength);
        // Two arrays of 16 bytes and two doubles of eight come first: 32 + 16 = 48. As in 10011
        // the source is last, but at a different offset.
        io.I32(48, source);
    }
};

// ---- Whole-body tracker ----

// 10072 whole-body tracker
struct Store10072 : StoreFixedRecord<Store10072, 10072> {
    int32_t source = 0;
    int32_t backgroundType = 0;
    // The range is not enforced here: a value outside it is loaded as it stands, so code that uses
    // it as an index has to check it first.
    int32_t contourTreatment = 0; // 0 to 3
    int32_t detailFilter = 0;
    int32_t minArea = 0;
    int32_t maxArea = 0;
    Rgb trackColor;
    Rgb cgColor;
    Rgb contourColor;
    Rgb contourFillColor;
    // A single byte, so it holds 0 to 255, unlike the int32 thresholds of the zones. A larger
    // number would be cut to its low eight bits on assignment.
    uint8_t threshold = 0;
    uint8_t closeContourLevel = 0;
    uint8_t motionMeasure = 0;
    uint8_t useBackground = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, backgroundType);
        io.I32(8, contourTreatment);
        io.I32(12, detailFilter);
        io.I32(16, minArea);
        io.I32(20, maxArea);
        // Four colours of three bytes fill 24 to 35 and the four byte fields 36 to 39, so this
        // layout has no gaps.
        io.Colour(24, trackColor);
        io.Colour(27, cgColor);
        io.Colour(30, contourColor);
        io.Colour(33, contourFillColor);
        io.U8(36, threshold);
        io.U8(37, closeContourLevel);
        io.U8(38, motionMeasure);
        io.U8(39, useBackground);
    }
};

// 10087 whole-body jitter detection
struct Store10087 : StoreFixedRecord<Store10087, 10087> {
    // A record of its own next to 10072, whose 40 bytes have no room for the flag.
    int32_t source = 0;
    uint8_t useJitterDetection = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.U8(4, useJitterDetection);
    }
};

// 10034 whole-body values sent out (first source only)
struct Store10034 : StoreFixedRecord<Store10034, 10034> {
    // The restriction to the first source is not checked by this struct, so it is up to the code
    // that creates the record.
    int32_t source = 0;
    uint8_t sendCG = 0;
    uint8_t sendMotion = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.U8(4, sendCG);
        io.U8(5, sendMotion);
    }
};

// ---- LED and marker trackers ----

// 10073 LED tracker general settings
struct Store10073 : StoreFixedRecord<Store10073, 10073> {
    int32_t source = 0;
    // The limit starts at three LEDs and is stored as a plain number. Nothing here holds it to a
    // range.
    int32_t maxLeds = 3;
    int32_t minArea = 0;
    int32_t maxArea = 0;
    uint8_t threshold = 0; // of the first LED object
    uint8_t autoColors = 0;
    uint8_t detailFilter = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, maxLeds);
        io.I32(8, minArea);
        io.I32(12, maxArea);
        io.U8(16, threshold);
        io.U8(17, autoColors);
        // Stored as one byte here, while the marker records 10092 and 10074 keep their detail
        // filter level as an int32 at 12.
        io.U8(18, detailFilter);
    }
};

// 10092 marker tracker general settings
struct Store10092 : StoreFixedRecord<Store10092, 10092> {
    int32_t source = 0;
    int32_t maxMarkers = 12;
    uint8_t autoColors = 0;
    int32_t detailFilterLevel = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, maxMarkers);
        io.U8(8, autoColors);
        // The flag before it uses only byte 8. Bytes 9 to 11 are padding, so that this int32 lies
        // on a multiple of four.
        io.I32(12, detailFilterLevel);
    }
};

// 10074 marker tracker general settings, oldest form
struct Store10074 : StoreFixedRecord<Store10074, 10074> {
    int32_t source = 0;
    int32_t maxMarkers = 12;
    uint8_t autoColors = 0;
    int32_t detailFilterLevel = 0;
    // The first 16 bytes match 10092. These two areas are what this form has in addition, at 16
    // and 20.
    int32_t firstMinArea = 0;
    int32_t firstMaxArea = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, maxMarkers);
        io.U8(8, autoColors);
        io.I32(12, detailFilterLevel);
        io.I32(16, firstMinArea);
        io.I32(20, firstMaxArea);
    }
};

// ---- Tracking display ----

// The flags of the tracking display records, in the order of the newest forms.
struct StoreDisplayFlags {
    // This struct has no offsets of its own: the display records bind each flag to a byte
    // themselves. The centre-of-gravity flag showCG, for example, is at 40 in 10097 and 10102, at
    // 39 in 10055 and at 47 in 10089. Reordering the members here does not alter what is stored.
    uint8_t showTrack = 0;
    uint8_t showWholeTrack = 0;
    uint8_t showTrackPoints = 0;
    uint8_t showConnections = 0;
    uint8_t showCG = 0;
    uint8_t showAveragedCG = 0;
    uint8_t showTrackingWindow = 0;
    uint8_t showContour = 0;
    uint8_t fillContour = 0;
    uint8_t fillAllContours = 0;
};

// 10097 tracking display, older form; 10102 adds "colour track by zone" at offset 46
template <uint16_t Type> struct StoreTrackDisplay : StoreFixedRecord<StoreTrackDisplay<Type>, Type> {
    int32_t source = 0;
    int32_t trackPointCount = 0;
    int32_t cgShape = 0; // 0 to 4
    int32_t cgSize = 0;
    Rgb averagedCGColor;
    Rgb trackingWindowColor;
    Rgb fillAllColor;
    float contourTransparency = 0;
    float trackTransparency = 0;
    StoreDisplayFlags flags;
    // The member exists in 10097 as well, but there it is neither read nor written: it keeps its
    // default after loading, and a value set in it is lost on saving.
    uint8_t colorTrackByZone = 0; // 10102 only
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, trackPointCount);
        io.I32(8, cgShape);
        io.I32(12, cgSize);
        io.Colour(16, averagedCGColor);
        io.Colour(19, trackingWindowColor);
        io.Colour(22, fillAllColor);
        // The three colours end at 24. Bytes 25 to 27 are padding before this float on a multiple
        // of four.
        io.F32(28, contourTransparency);
        io.F32(32, trackTransparency);
        io.U8(36, flags.showTrack);
        io.U8(37, flags.showWholeTrack);
        io.U8(38, flags.showTrackPoints);
        io.U8(39, flags.showConnections);
        io.U8(40, flags.showCG);
        io.U8(41, flags.showAveragedCG);
        io.U8(42, flags.showTrackingWindow);
        io.U8(43, flags.showContour);
        io.U8(44, flags.fillContour);
        io.U8(45, flags.fillAllContours);
        // Decided at compile time from the record number, so for 10097 byte 46 is not accessed at
        // all, not even with a zero.
        if constexpr (Type == 10102)
            io.U8(46, colorTrackByZone);
    }
};
using Store10097 = StoreTrackDisplay<10097>;
using Store10102 = StoreTrackDisplay<10102>;

// 10055 tracking display, oldest form (no "show points of track")
struct Store10055 : StoreFixedRecord<Store10055, 10055> {
    int32_t source = 0;
    int32_t trackPointCount = 0;
    int32_t cgShape = 0;
    int32_t cgSize = 0;
    Rgb averagedCGColor;
    Rgb trackingWindowColor;
    Rgb fillAllColor;
    float contourTransparency = 0;
    float trackTransparency = 0;
    // Reading leaves that flag at its default of 0, so a loader that wants track points shown for
    // such a store has to set it itself.
    StoreDisplayFlags flags; // showTrackPoints is not stored
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, trackPointCount);
        io.I32(8, cgShape);
        io.I32(12, cgSize);
        io.Colour(16, averagedCGColor);
        io.Colour(19, trackingWindowColor);
        io.Colour(22, fillAllColor);
        io.F32(28, contourTransparency);
        io.F32(32, trackTransparency);
        io.U8(36, flags.showTrack);
        io.U8(37, flags.showWholeTrack);
        // From here on the flags are one byte earlier than in 10097, because the flag for track
        // points is missing: connections are at 38, not 39. Reading with the other list would take
        // the connections flag for the track points flag.
        io.U8(38, flags.showConnections);
        io.U8(39, flags.showCG);
        io.U8(40, flags.showAveragedCG);
        io.U8(41, flags.showTrackingWindow);
        io.U8(42, flags.showContour);
        io.U8(43, flags.fillContour);
        io.U8(44, flags.fillAllContours);
    }
};

// 10089 tracking display with nose and tail
struct Store10089 : StoreFixedRecord<Store10089, 10089> {
    int32_t source = 0;
    int32_t trackPointCount = 0;
    int32_t cgShape = 0;
    int32_t cgSize = 0;
    // One size serves both nose and tail, although each has its own colour and its own flag.
    int32_t noseTailSize = 0;
    float contourTransparency = 0;
    float trackTransparency = 0;
    Rgb averagedCGColor;
    Rgb trackingWindowColor;
    Rgb fillAllColor;
    Rgb noseColor;
    Rgb tailColor;
    StoreDisplayFlags flags;
    uint8_t showNose = 0;
    uint8_t showTail = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, trackPointCount);
        io.I32(8, cgShape);
        io.I32(12, cgSize);
        io.I32(16, noseTailSize);
        // The two floats come before the colours here, unlike in 10097. The five colours then run
        // from 28 to 42 and the flags start at 43, with no padding between.
        io.F32(20, contourTransparency);
        io.F32(24, trackTransparency);
        io.Colour(28, averagedCGColor);
        io.Colour(31, trackingWindowColor);
        io.Colour(34, fillAllColor);
        io.Colour(37, noseColor);
        io.Colour(40, tailColor);
        io.U8(43, flags.showTrack);
        io.U8(44, flags.showWholeTrack);
        io.U8(45, flags.showTrackPoints);
        io.U8(46, flags.showConnections);
        io.U8(47, flags.showCG);
        io.U8(48, flags.showAveragedCG);
        io.U8(49, flags.showTrackingWindow);
        // The nose and tail flags stand between the tracking window and the contour flags, so the
        // three contour flags are at 52 to 54, and a block copy of StoreDisplayFlags would not
        // fit.
        io.U8(50, showNose);
        io.U8(51, showTail);
        io.U8(52, flags.showContour);
        io.U8(53, flags.fillContour);
        io.U8(54, flags.fillAllContours);
    }
};

// ---- Older event and combination forms ----

// 10105 tracking event, older form (the threshold in the processor's units)
struct Store10105 : StoreFixedRecord<Store10105, 10105> {
    int32_t source = 0;
    int32_t position = 0;
    // Same offset and type as in 10107 but not the same unit, so the number must be converted, not
    // just copied, when an old event is turned into the newer form.
    double threshold = 0;
    double angleTolerance = 0;
    int32_t index = 0;
    std::string name;
    int32_t target = 0;
    int32_t zone = 0;
    int32_t timeThreshold = 0;
    int32_t condition = 0;
    int32_t activeLed = -1;
    int32_t activeMarker = -1;
    int32_t photoDataSource = 0;
    std::array<int32_t, 2> ledVector{};
    std::array<int32_t, 2> markerVector{};
    std::array<int32_t, 2> ledConnection{};
    std::array<int32_t, 2> markerConnection{};
    int32_t headDirectionType = 0;
    int32_t headDirectionZone = -1;
    float headZoneCorrection = 0;
    std::array<int32_t, 4> headLeds{};
    std::array<int32_t, 4> headMarkers{};
    int32_t bitNumber = -1;
    int32_t signalType = 0;
    float pulseDuration = 0;
    Rgb color;
    uint8_t animated = 0;
    uint8_t useAveragedCG = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, position);
        io.F64(8, threshold);
        io.F64(16, angleTolerance);
        io.I32(24, index);
        io.Text(28, 52, name);
        io.I32(80, target);
        io.I32(84, zone);
        io.I32(88, timeThreshold);
        io.I32(92, condition);
        io.I32(96, activeLed);
        io.I32(100, activeMarker);
        io.I32(104, photoDataSource);
        // Without the two photometry thresholds there are no doubles to align, so the pairs follow
        // the data source at once. They and the fields after them lie 20 bytes earlier than in
        // 10107: 16 for the two doubles and four for the padding.
        io.I32s(108, ledVector);
        io.I32s(116, markerVector);
        io.I32s(124, ledConnection);
        io.I32s(132, markerConnection);
        io.I32(140, headDirectionType);
        io.I32(144, headDirectionZone);
        io.F32(148, headZoneCorrection);
        io.I32s(152, headLeds);
        io.I32s(168, headMarkers);
        io.I32(184, bitNumber);
        io.I32(188, signalType);
        io.F32(192, pulseDuration);
        io.Colour(196, color);
        io.U8(199, animated);
        io.U8(200, useAveragedCG);
    }
};

// 10083 tracking event, oldest form (10105 without the photometry data source)
struct Store10083 : StoreFixedRecord<Store10083, 10083> {
    int32_t source = 0;
    int32_t position = 0;
    // Stands at 8 as in the two later event forms. The three layouts are the same up to the active
    // marker at 100.
    double threshold = 0;
    double angleTolerance = 0;
    int32_t index = 0;
    std::string name;
    int32_t target = 0;
    int32_t zone = 0;
    int32_t timeThreshold = 0;
    int32_t condition = 0;
    int32_t activeLed = -1;
    int32_t activeMarker = -1;
    std::array<int32_t, 2> ledVector{};
    std::array<int32_t, 2> markerVector{};
    std::array<int32_t, 2> ledConnection{};
    std::array<int32_t, 2> markerConnection{};
    int32_t headDirectionType = 0;
    int32_t headDirectionZone = -1;
    float headZoneCorrection = 0;
    std::array<int32_t, 4> headLeds{};
    std::array<int32_t, 4> headMarkers{};
    int32_t bitNumber = -1;
    int32_t signalType = 0;
    float pulseDuration = 0;
    Rgb color;
    uint8_t animated = 0;
    uint8_t useAveragedCG = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, position);
        io.F64(8, threshold);
        io.F64(16, angleTolerance);
        io.I32(24, index);
        io.Text(28, 52, name);
        io.I32(80, target);
        io.I32(84, zone);
        io.I32(88, timeThreshold);
        io.I32(92, condition);
        io.I32(96, activeLed);
        io.I32(100, activeMarker);
        // The slot at 104 that holds the photometry data source in 10105 already belongs to the
        // LED vector here. The later fields are four bytes earlier as well, down to useAveragedCG
        // at 196 instead of 200.
        io.I32s(104, ledVector);
        io.I32s(112, markerVector);
        io.I32s(120, ledConnection);
        io.I32s(128, markerConnection);
        io.I32(136, headDirectionType);
        io.I32(140, headDirectionZone);
        io.F32(144, headZoneCorrection);
        io.I32s(148, headLeds);
        io.I32s(164, headMarkers);
        io.I32(180, bitNumber);
        io.I32(184, signalType);
        io.F32(188, pulseDuration);
        io.Colour(192, color);
        io.U8(195, animated);
        io.U8(196, useAveragedCG);
    }
};

// 10084 event combination of a source and 10035 global event combination, older forms. The
// four operand fields (68 to 80) are kept as stored; the loader gives them their meaning.
template <uint16_t Type> struct StoreOlderCombination : StoreFixedRecord<StoreOlderCombination<Type>, Type> {
    // The slot is still transferred for 10035, so whatever is stored there shows up in this
    // member. It must not be used as a source number for that type.
    int32_t source = -1; // no value in 10035
    int32_t position = 0;
    int32_t index = 0;
    std::string name;
    int32_t operation = 0;
    std::array<int32_t, 4> operands{};
    int32_t bitNumber = -1;
    int32_t signalType = 0;
    float pulseDuration = 0;
    Rgb color;
    uint8_t animated = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, position);
        io.I32(8, index);
        io.Text(12, 52, name);
        io.I32(64, operation);
        // Four int32 values fill 68 to 83, so the bit number follows at 84. Their meaning is not
        // the same as that of the first four operand values of 10100.
        io.I32s(68, operands);
        io.I32(84, bitNumber);
        io.I32(88, signalType);
        io.F32(92, pulseDuration);
        io.Colour(96, color);
        io.U8(99, animated);
    }
};
using Store10084 = StoreOlderCombination<10084>;
using Store10035 = StoreOlderCombination<10035>;

// 10004 view information, oldest form
struct Store10004 : StoreFixedRecord<Store10004, 10004> {
    int32_t source = 0;
    int32_t sourceType = -1;
    // A yes-or-no value that takes a full int32 here, unlike the one-byte flags of the later
    // records. Reading it as a byte field would not match this layout.
    int32_t hasArena = 0;
    float arenaTransparency = 0;
    int32_t numZoneSequences = 0;
    int32_t numTrackingEvents = 0;
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        io.I32(4, sourceType);
        io.I32(8, hasArena);
        io.F32(12, arenaTransparency);
        io.I32(16, numZoneSequences);
        io.I32(20, numTrackingEvents);
    }
};

// Older records without meaning in this version (10007, 10040, 10048, 10096): the source in
// the first int32, the rest of the payload kept as stored.
template <uint16_t Type> struct StoreOpaqueSourceRecord : StoreFixedRecord<StoreOpaqueSourceRecord<Type>, Type> {
    // Only the source is given a meaning, so that the record can be assigned to one. The bytes
    // after it are carried along without being interpreted.
    int32_t source = 0;
    // The length follows from the record type's fixed size, less the four bytes of the source: a
    // payload of 24 bytes would leave 20 here. It is worked out at compile time, so StoreFixedSize
    // has to know the type.
    std::array<uint8_t, StoreFixedSize(Type) - 4> rest{};
    template <class IO> void Fields(IO& io)
    {
        io.I32(0, source);
        // Starts right behind the source and covers the remainder, so a record that is read and
        // written again keeps these bytes, any padding among them included.
        io.Bytes(4, rest);
    }
};
using Store10007 = StoreOpaqueSourceRecord<10007>;
using Store10040 = StoreOpaqueSourceRecord<10040>;
using Store10048 = StoreOpaqueSourceRecord<10048>;
using Store10096 = StoreOpaqueSourceRecord<10096>;

// Whole degrees of an angle in radians, as the store keeps event thresholds:
// floor(a * 180 / pi + 0.5) with pi in single precision.
double StoreDegrees(double radians);

} // namespace settings
