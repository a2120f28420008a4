// The track file's header and records (trackformat.h): golden bytes from the layout table, the
// header value read from the slot bytes, refusals.
#include "vantor3/model/trackformat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TrackFormat, golden_header_of_a_marker_track_from_the_layout_table)
{
    QVX_TrackHeader h;
    h.records = 258;
    h.kind = QVX_TrackHeader::kKindMarkers;
    h.points = 3;
    h.motion = 0;
    h.slots = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1};  // markers 1, 9 and 12
    const std::array<std::uint8_t, 32> golden = {
        4, 0, 0, 0,                    // 0: format 4, bytes 1 to 3 zero
        2, 1, 0, 0,                    // 4: record count 258
        2, 0, 0, 0,                    // 8: kind 2, colour markers
        3, 0, 0, 0,                    // 12: three points per record
        0,                             // 16: motion-measure flag
        1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1,  // 17: slot flags 0 to 11
        0, 0, 0};                      // 29: zero
    EXPECT_EQ(EncodeTrackHeader(h), golden);

    QVX_TrackHeader back;
    std::string error;
    ASSERT_TRUE(DecodeTrackHeader(golden, back, &error)) << error;
    EXPECT_EQ(back.format, 4);
    EXPECT_EQ(back.records, 258);
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.points, 3);
    EXPECT_EQ(back.slots, h.slots);
    EXPECT_EQ(back.RecordBytes(), 36u);
    EXPECT_EQ(back.RecordOffset(2), 32 + 72);
}

// The value the replay takes at offset 24 is not a field of its own: it is slot flags 7 to 11 and
// the three reserved bytes, so writing a header can never overwrite the slots with it.
TEST(TrackFormat, HeaderValue_at_offset_24_overlaps_slot_flags_and_is_read_from_them)
{
    std::array<std::uint8_t, 32> bytes{};
    bytes[0] = 4;
    bytes[8] = 2;
    bytes[12] = 2;
    bytes[17 + 8] = 1;  // marker 9
    bytes[17 + 11] = 1; // marker 12
    QVX_TrackHeader h;
    ASSERT_TRUE(DecodeTrackHeader(bytes, h));
    // The double's bytes are the file's bytes 24 to 31 (the test host is little-endian).
    const double value = h.HeaderValue();
    EXPECT_EQ(std::memcmp(&value, &bytes[24], 8), 0);
    EXPECT_NE(value, 0.0);
    EXPECT_EQ(EncodeTrackHeader(h), bytes);  // slots and reserved bytes round-trip unchanged
}

TEST(TrackFormat, formats_0_to_4_are_read_and_damaged_headers_are_refused)
{
    struct Case {
        const char* what;
        std::size_t size;
        std::uint8_t format;
        std::int32_t records, points;
        bool read;
    } cases[] = {
        {"format 0 of older programs", 32, 0, 1, 1, true},
        {"format 3 of older programs", 32, 3, 1, 1, true},
        {"format 4 as the recorder writes it", 32, 4, 1, 1, true},
        {"format 5 is the photometry data file, not a track", 32, 5, 1, 1, false},
        {"format 255", 32, 255, 1, 1, false},
        {"short header", 31, 4, 1, 1, false},
        {"negative record count", 32, 4, -1, 1, false},
        {"negative point count", 32, 4, 1, -1, false},
        {"64 points", 32, 4, 1, 64, true},
        {"65 points", 32, 4, 1, 65, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVX_TrackHeader h;
        h.format = c.format;
        h.records = c.records;
        h.kind = 1;
        h.points = c.points;
        const auto bytes = EncodeTrackHeader(h);
        QVX_TrackHeader out;
        out.records = 77;
        std::string error;
        EXPECT_EQ(DecodeTrackHeader(std::span<const std::uint8_t>(bytes.data(), c.size), out, &error), c.read);
        if (c.read) {
            EXPECT_EQ(out.records, c.records);
        } else {
            EXPECT_EQ(out.records, 77);  // a refused header leaves the output as it was
            EXPECT_FALSE(error.empty());
        }
    }
    QVX_TrackHeader h;
    h.format = 5;
    std::string error;
    ASSERT_FALSE(DecodeTrackHeader(EncodeTrackHeader(h), h, &error));
    EXPECT_NE(error.find("format 5"), std::string::npos) << error;
    EXPECT_NE(error.find("0 to 4"), std::string::npos) << error;
}

TEST(TrackFormat, records_round_trip_with_motion_and_missing_points)
{
    QVX_TrackHeader h;
    h.kind = QVX_TrackHeader::kKindBody;
    h.points = 1;
    h.motion = 1;
    QVX_TrackRecord r;
    r.frame = 7;
    r.time = 0.5;
    r.xy = {1.0f, -1.0f};
    r.motion = 3.0f;
    std::vector<std::uint8_t> b;
    AppendTrackRecord(h, r, b);
    const std::vector<std::uint8_t> golden = {
        7, 0, 0, 0,                      // frame
        0, 0, 0, 0, 0, 0, 0xE0, 0x3F,    // 0.5 s
        0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF,  // x 1, y -1
        0, 0, 0x40, 0x40};               // motion 3
    EXPECT_EQ(b, golden);
    EXPECT_EQ(h.RecordBytes(), 24u);
    QVX_TrackRecord back;
    DecodeTrackRecord(h, b.data(), back);
    EXPECT_EQ(back.frame, 7);
    EXPECT_EQ(back.time, 0.5);
    EXPECT_EQ(back.xy, r.xy);
    EXPECT_EQ(back.motion, 3.0f);

    // Points the record lacks are written missing.
    h.kind = QVX_TrackHeader::kKindLeds;
    h.points = 2;
    r.xy = {5.0f, 6.0f};
    b.clear();
    AppendTrackRecord(h, r, b);
    ASSERT_EQ(b.size(), h.RecordBytes());
    DecodeTrackRecord(h, b.data(), back);
    EXPECT_EQ(back.xy, (std::vector<float>{5.0f, 6.0f, -1.0f, -1.0f}));
    EXPECT_EQ(back.motion, 0.0f);
}

} // namespace
