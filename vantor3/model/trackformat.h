// Track file (.kttk) of a recorded session: the one layout that the video recorder writes (its
// version-4 binary data file), the model's length and frame-count queries, the track views, the
// exports and the session analysis read.
//
// Little-endian, fields written one by one, records packed:
//   offset 0   uint8    format: 4 as the recorder writes it; 0 to 3 from older programs are read
//                       the same way; bytes 1 to 3 are 0
//   offset 4   int32    record count N (the whole records so far while recording, final at the stop)
//   offset 8   int32    object kind: 0 none, 1 LED points, 2 colour-marker points, 3 body point
//   offset 12  int32    point count P per record (the number of recorded objects)
//   offset 16  uint8    motion-measure flag (kind 3: every record ends with a motion value)
//   offset 17  12 x uint8  one byte per object slot 0 to 11, non-zero for a recorded slot; the
//                       P recorded slots appear in each record in slot order
//   offset 29  3 bytes  0
//   offset 32  N records: int32 frame number (the record index, from 0), double time stamp in
//              seconds, P x (float x, float y) in image pixels with y downward, then for kind 3
//              with the flag one float motion value. Record size 8P + 12, or 8P + 16.
// A point is missing when x < 0 or y < 0.
//
// The replay takes "the header value", the 8 bytes at offset 24 read as a double. They are not
// a field of their own: they hold slot flags 7 to 11 and the three zero bytes, so the value is
// derived from those (HeaderValue) and is never written separately.
//
// Pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct QVX_TrackHeader {
    static constexpr std::size_t kBytes = 32;
    static constexpr std::uint8_t kFormat = 4;      // written by the recorder
    static constexpr std::uint8_t kLastFormat = 4;  // the highest format read
    static constexpr int kSlots = 12;
    static constexpr int kMaxPoints = 64;  // more points per record than any tracker writes

    static constexpr std::int32_t kKindNone = 0;
    static constexpr std::int32_t kKindLeds = 1;
    static constexpr std::int32_t kKindMarkers = 2;
    static constexpr std::int32_t kKindBody = 3;

    std::uint8_t format = kFormat;
    std::int32_t records = 0;
    std::int32_t kind = kKindNone;
    std::int32_t points = 0;
    std::uint8_t motion = 0;
    std::array<std::uint8_t, kSlots> slots{};
    std::array<std::uint8_t, 3> reserved{};  // offsets 29 to 31: written as 0, kept as read

    // Kind 3 with the flag set: each record carries a motion value.
    bool HasMotionValue() const { return kind == kKindBody && motion != 0; }
    std::size_t RecordBytes() const;
    // Where record i begins: 32 + i x record size.
    std::int64_t RecordOffset(std::int64_t i) const;
    // The 8 bytes at offset 24 as a double (slot flags 7 to 11 and the reserved bytes).
    double HeaderValue() const;
};

struct QVX_TrackRecord {
    std::int32_t frame = 0;
    double time = 0.0;
    std::vector<float> xy;  // P points, x then y
    float motion = 0.0f;
};

// The 32 header bytes.
std::array<std::uint8_t, QVX_TrackHeader::kBytes> EncodeTrackHeader(const QVX_TrackHeader& h);
// Reads the header from the first 32 bytes. False, with a message in error when given, when the
// bytes are fewer, the format is above kLastFormat, the record or point count is negative or
// the point count is above kMaxPoints.
bool DecodeTrackHeader(std::span<const std::uint8_t> bytes, QVX_TrackHeader& h, std::string* error = nullptr);

// Appends one record of h's layout; missing points (xy shorter than 2P) are written as -1.
void AppendTrackRecord(const QVX_TrackHeader& h, const QVX_TrackRecord& r, std::vector<std::uint8_t>& out);
// Reads one record of h's layout from h.RecordBytes() bytes.
void DecodeTrackRecord(const QVX_TrackHeader& h, const std::uint8_t* bytes, QVX_TrackRecord& r);
