// The data files that the video recorder writes beside each recording, as bytes and text lines.
//
// Binary files (all integers little-endian, written field by field):
//   Binary data file, 8-byte header: uint8 version (4 or 5), uint8 0, uint16 0, uint32 record
//   count at offset 4 (0 at first, the whole records so far while recording, final at the stop).
//     Version 4 is the session's track file (.kttk): the 8 bytes and the 24-byte tracking
//     descriptor make the 32-byte track header of vantor3/model/trackformat.h (kind, object
//     count, motion flag, 12 slot flags, 3 bytes 0), and its records are the track records
//     (the values are the float bits of x and y per recorded object).
//     Version 5 continues with the zone block: uint32 number of zones; per zone the 84-byte
//     static-zone record of the settings store (source index, zone position, zone index,
//     char[52] name, threshold, number of shapes, outline and fill colours, outline shown, fill
//     shown, grouped, hidden, 2 bytes 0), the zone model's int32 word, then each shape as a
//     settings-store record: "QVX_", uint16 type (10025 circle, 10026 ellipse, 10027 rectangle,
//     10028 freehand) and its payload, the zone's position as second word.
//     Records: uint32 record index (from 0), float64 frame time, the frame's int32 values.
//   Input-event file, 12-byte header: uint8 4, uint8 0, uint16 0, uint32 record count (as in the
//   binary data file), uint32 number of input events; per event 68 bytes: uint32 index, uint32 event
//   number, char[52] name, int32 input line, uint8 red, green, blue, uint8 enabled.
//     Records: uint32 record index, float64 frame time, one byte per input-event state.
// Text files, one line per recorded frame, CR LF line ends, "C" number formatting:
//   tracking text / DVT: "%ld, %lf" then ",%u" per 16-bit value (masked to 10 bits in the
//   tracking text of system type 0);
//   PVT: a header line "Frame,Time..." then "%ld, %.5lf" and ",%.3f" per value (",-10000"
//   for a value below 0).
//
// Pure functions; any thread.
#pragma once

#include "vantor3/model/trackformat.h"
#include "vantor3/recording/recorderdata.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace recfile {

// Offset of the record count in the binary data file and in the input-event file.
constexpr long kRecordCountOffset = 4;
constexpr size_t kDescriptorBytes = 24;
constexpr size_t kZoneRecordBytes = 84;
constexpr size_t kEventEntryBytes = 68;
constexpr size_t kNameBytes = 52;  // 51 characters and a terminating zero
constexpr uint16_t kCircleType = 10025;
constexpr uint16_t kFreehandType = 10028;
// The PVT value written for an object that was not found (a value below 0).
constexpr const char* kPvtMissing = ",-10000";

// The track header that a version-4 data file starts with (record count 0).
QVX_TrackHeader TrackHeaderOf(const RecTrackingDescriptor& d);
// The 24 bytes at offset 8 of that header.
std::vector<uint8_t> EncodeTrackingDescriptor(const RecTrackingDescriptor& d);
// 8-byte header (version 4) and the descriptor: the 32-byte track header.
std::vector<uint8_t> EncodeDataHeaderV4(const RecTrackingDescriptor& d);
// Byte 1 of a version-5 data file's header: 0, or this flag when every record carries, after
// its LED value, one float F0 per fiber and then one float (F - F0)/F0 per fiber (NaN for a
// fiber whose values were not ready at that frame).
constexpr uint8_t kPhotoDataComputedValues = 1;
// 8-byte header (version 5) and the zone block of the source's arena. Shapes of an unknown kind
// are left out (and not counted in the zone's number of shapes). With computedValues, byte 1
// holds kPhotoDataComputedValues.
std::vector<uint8_t> EncodeDataHeaderV5(int32_t sourceIndex, const std::vector<RecordingZone>& zones,
                                        bool computedValues = false);
std::vector<uint8_t> EncodeDataRecord(uint32_t index, double frameTime, std::span<const int32_t> values);

std::vector<uint8_t> EncodeEventHeader(const std::vector<RecordingInputEvent>& events);
std::vector<uint8_t> EncodeEventRecord(uint32_t index, double frameTime, std::span<const uint8_t> states);

// "%ld, %lf" + ",%u" per value (value & 0x3FF when masked) + CR LF.
std::string FormatDataLine(long number, double frameTime, std::span<const uint16_t> values, bool masked);
// "%ld, %.5lf" + ",%.3f" per value at least 0, else ",-10000" + CR LF.
std::string FormatPvtLine(long number, double frameTime, std::span<const float> values);
// "Frame,Time" and the columns of the tracking mode + CR LF: whole body ",X,Y" (and
// ",MotionMeasure" with the motion measure on), LEDs ",LED%d_X,LED%d_Y" per active LED 1-3,
// markers ",Mrk%d_X,Mrk%d_Y" per active marker 1-12.
std::string FormatPvtHeader(int trackingMode, const RecTrackingDescriptor& d);
// The PVT file beside a text path: its last three characters replaced by "PVT".
std::string PvtPathOf(const std::string& textPath);

} // namespace recfile
