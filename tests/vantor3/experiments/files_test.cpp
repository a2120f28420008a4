/*
 * Checks the files the experiments read and write, at the level of bytes: track files, photometry
 * data files and CSV output. The binary tests build a file with the encoders, often change single
 * header bytes to fake a damaged or finished file, and then open it with the reader class. Readers
 * must take records only from whole, in-range positions and refuse counts the file cannot hold.
 * The CSV tests follow the path from Open through a temp file to Commit, which alone replaces the
 * old file.
 */
#include "vantor3/experiments/csvfile.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/recording/recorderfiles.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF as stored, which the CSV tests depend on. A missing file reads as an
// empty string.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(TrackFileBytes, golden_header_and_body_record_with_motion)
{
    QVX_TrackFileHeader h;
    h.format = 3;
    h.kind = 3;
    h.points = 1;
    h.motion = 1;
    h.slots[0] = 1;
    h.value = 2.0;  // not written: offsets 24 to 31 are slot flags and reserved bytes
    QVX_TrackRecord r;
    r.frame = 7;
    r.time = 0.5;
    r.xy = {1.0f, -1.0f};
    r.motion = 3.0f;
    // All numbers are little-endian. The header takes 32 bytes, and N is 1 although h.records was
    // never set, because the encoder counts the records passed in. A change to any offset here
    // breaks track files that already exist.
    const std::vector<std::uint8_t> golden = {
        3, 0, 0, 0,  1, 0, 0, 0,  3, 0, 0, 0,  1, 0, 0, 0,            // format, N, kind, P
        1, 1, 0, 0, 0, 0, 0, 0,                                        // motion flag, slots 0-6
        0, 0, 0, 0, 0, 0, 0, 0,                                        // slots 7-11, 3 bytes 0
        7, 0, 0, 0,                                                    // frame
        0, 0, 0, 0, 0, 0, 0xE0, 0x3F,                                  // 0.5 s
        0, 0, 0x80, 0x3F,  0, 0, 0x80, 0xBF,                           // x 1, y -1
        0, 0, 0x40, 0x40};                                             // motion 3
    EXPECT_EQ(EncodeTrackFile(h, {r}), golden);
    // 4 bytes of frame, 8 of time, 8 for one x, y pair and 4 of motion.
    EXPECT_EQ(h.RecordBytes(), 24u);
}

TEST(TrackFileBytes, round_trip_and_reads_past_the_end_fail)
{
    norv::test::TempDir dir;
    QVX_TrackFileHeader h;
    h.kind = 1;
    h.points = 2;
    // Slot flags start at offset 17, so the last one lies at offset 28, inside the eight bytes
    // from 24 on that are also read as a double. This is why value is not 0 below.
    h.slots = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::vector<QVX_TrackRecord> recs(3);
    for (int i = 0; i < 3; ++i) {
        recs[i].frame = 100 + i;
        recs[i].time = i * 0.25;
        recs[i].xy = {1.f * i, 2.f, 3.f, -1.f};
    }
    const std::string path = (dir.path() / "t.kttk").string();
    ASSERT_TRUE(WriteTrackFile(path, h, recs));
    QVX_TrackFile f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_EQ(f.Header().records, 3);
    EXPECT_EQ(f.Header().slots, h.slots);
    EXPECT_EQ(f.Header().value, f.Header().HeaderValue());  // the bytes at 24, for the replay
    EXPECT_NE(f.Header().value, 0.0);
    EXPECT_FALSE(f.Header().HasMotionValue());
    QVX_TrackRecord r;
    ASSERT_TRUE(f.ReadRecord(2, r));
    EXPECT_EQ(r.frame, 102);
    EXPECT_EQ(r.xy, recs[2].xy);
    // Indexes count from 0, so 3 is the first one past the end of three records.
    EXPECT_FALSE(f.ReadRecord(3, r));
    std::vector<QVX_TrackRecord> all;
    ASSERT_TRUE(f.ReadRecords(1, 2, all));
    EXPECT_EQ(all[0].time, 0.25);
    // The arguments are first record and count. Records 2 and 3 are wanted but 3 does not exist,
    // and the call fails as a whole instead of giving the one record it could read.
    EXPECT_FALSE(f.ReadRecords(2, 2, all));
}

TEST(TrackFileBytes, short_or_damaged_header_is_refused)
{
    norv::test::TempDir dir;
    const fs::path p = dir / "bad.kttk";
    // 20 bytes are fewer than the 32 of a full header.
    std::vector<std::uint8_t> bytes(20, 0);
    ASSERT_TRUE(WriteFileReplacing(p.string(), bytes, nullptr));
    QVX_TrackFile f;
    EXPECT_FALSE(f.Open(p.string()));
    QVX_TrackFileHeader h;
    h.kind = 1;
    h.points = 100000;  // no tracker writes this many points
    ASSERT_TRUE(WriteFileReplacing(p.string(), EncodeTrackFile(h, {}), nullptr));
    EXPECT_FALSE(f.Open(p.string()));
    // The same reader object is used again after failed opens, and a missing file must also leave
    // an error text.
    EXPECT_FALSE(f.Open((dir / "none.kttk").string()));
    EXPECT_FALSE(f.Error().empty());
}

TEST(TrackFileBytes, ReadRecords_refuses_a_damaged_count_beyond_the_file_without_allocating_it)
{
    norv::test::TempDir dir;
    const fs::path p = dir / "big.kttk";
    QVX_TrackFileHeader h;
    h.kind = 1;
    h.points = 12;
    // The two records have no points of their own, yet both must read back at the end, so the
    // encoder has to write each at the full size for 12 points.
    std::vector<std::uint8_t> bytes = EncodeTrackFile(h, {QVX_TrackRecord{}, QVX_TrackRecord{}});
    bytes[4] = 0x00, bytes[5] = 0x94, bytes[6] = 0x35, bytes[7] = 0x77;  // 2,000,000,000 records
    ASSERT_TRUE(WriteFileReplacing(p.string(), bytes, nullptr));
    QVX_TrackFile f;
    // Open accepts the false count, so the check against the file size falls to ReadRecords. It
    // must come before the rows are sized: at 108 bytes or more per record, 2,000,000,000 records
    // would need over 200 GB.
    ASSERT_TRUE(f.Open(p.string()));
    EXPECT_EQ(f.Header().records, 2000000000);
    std::vector<QVX_TrackRecord> rows;
    EXPECT_FALSE(f.ReadRecords(0, f.Header().records, rows));
    EXPECT_TRUE(rows.empty());
    // The same reader still works after the refusal, and the two records that are there can be
    // read.
    EXPECT_TRUE(f.ReadRecords(0, 2, rows));
}

TEST(PhotometryDataFile, reads_the_recorders_version_5_file)
{
    norv::test::TempDir dir;
    RecordingZone fiber;
    fiber.name = "F1";
    RecordingZoneShape circle;
    circle.halfX = circle.halfY = 10.f;
    fiber.shapes = {circle};
    // Names and shapes are part of this header, so its length varies, and the reader has to walk
    // through it to find the first record.
    auto bytes = recfile::EncodeDataHeaderV5(1, {fiber, fiber});
    bytes[4] = 2;  // the record count the recorder writes at the stop
    for (std::uint32_t i = 0; i < 2; ++i) {
        // The record encoder takes 32-bit integers, so the floats are passed as their bit
        // patterns. The order is one value per fiber, then the LED value.
        const std::int32_t values[] = {std::bit_cast<std::int32_t>(1.5f + i), std::bit_cast<std::int32_t>(2.5f),
                                       std::bit_cast<std::int32_t>(1.0f)};
        const auto rec = recfile::EncodeDataRecord(i, i / 30.0, values);
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    const std::string path = (dir / "p.ktpt").string();
    ASSERT_TRUE(WriteFileReplacing(path, bytes, nullptr));
    QVX_PhotometryDataFile f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_EQ(f.GetFiberCount(), 2);
    EXPECT_EQ(f.GetRecordCount(), 2u);
    // With two fibers a record takes 4 + 8 + 2 * 4 + 4 = 24 bytes, so the first one starts 48
    // bytes before the end.
    EXPECT_EQ(f.GetFirstRecordPosition(), static_cast<std::int64_t>(bytes.size() - 2 * 24));
    QVX_PhotometryDataFile::Record r;
    ASSERT_TRUE(f.ReadRecord(r));
    // Reads go forward one record at a time. The second overwrites the first in r, so the checks
    // see 1.5 + 1 = 2.5 for the first fiber.
    ASSERT_TRUE(f.ReadRecord(r));
    EXPECT_EQ(r.frame, 1);
    EXPECT_EQ(r.fibers, (std::vector<float>{2.5f, 2.5f}));
    EXPECT_EQ(r.led, 1.0f);
    EXPECT_FALSE(f.ReadRecord(r));
}

TEST(PhotometryDataFile, a_file_with_computed_values_carries_F0_and_dff_after_the_led_value)
{
    norv::test::TempDir dir;
    RecordingZone fiber;
    auto bytes = recfile::EncodeDataHeaderV5(1, {fiber, fiber}, true);
    EXPECT_EQ(bytes[1], recfile::kPhotoDataComputedValues);
    bytes[4] = 2;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Per row: two fiber values, the LED value, two F0 values, then two dff values. The dff
    // numbers are made up, since (11 - 9) / 9 is about 0.22 and not 0.25, so the test passes only
    // if the reader returns what is stored and computes nothing.
    const float rows[2][7] = {{10.f, 20.f, 1.f, nan, nan, nan, nan}, {11.f, 22.f, 0.f, 9.f, 18.f, 0.25f, -0.5f}};
    for (std::uint32_t i = 0; i < 2; ++i) {
        std::int32_t values[7];
        for (int k = 0; k < 7; ++k)
            values[k] = std::bit_cast<std::int32_t>(rows[i][k]);
        const auto rec = recfile::EncodeDataRecord(i, i / 30.0, values);
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    const std::string path = (dir / "p.ktpt").string();
    ASSERT_TRUE(WriteFileReplacing(path, bytes, nullptr));
    QVX_PhotometryDataFile f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_TRUE(f.HasComputedValues());
    // Frame, time and LED value take 4 + 8 + 4 = 16 bytes, and each fiber adds three floats, which
    // makes 40 for two fibers.
    EXPECT_EQ(f.RecordBytes(), 16u + 12u * 2u);
    EXPECT_EQ(f.GetFirstRecordPosition(), static_cast<std::int64_t>(bytes.size() - 2 * 40));
    QVX_PhotometryDataFile::Record r;
    ASSERT_TRUE(f.ReadRecord(r));
    EXPECT_EQ(r.fibers, (std::vector<float>{10.f, 20.f}));
    EXPECT_EQ(r.led, 1.0f);
    ASSERT_EQ(r.f0.size(), 2u);
    // NaN is not equal to itself, so comparing the vectors would fail even for correct data; isnan
    // is needed here.
    EXPECT_TRUE(std::isnan(r.f0[0]) && std::isnan(r.dff[1]));
    ASSERT_TRUE(f.ReadRecord(r));
    EXPECT_EQ(r.fibers, (std::vector<float>{11.f, 22.f}));
    EXPECT_EQ(r.led, 0.0f);
    EXPECT_EQ(r.f0, (std::vector<float>{9.f, 18.f}));
    EXPECT_EQ(r.dff, (std::vector<float>{0.25f, -0.5f}));
    EXPECT_FALSE(f.ReadRecord(r));
}

// A file with bytes after its last record (a copy or a crash can leave them) reads its records
// from the header on, each whole and aligned, and counts the rest; the tail is never a record.
TEST(PhotometryDataFile, bytes_after_the_last_record_are_counted_not_read_as_records)
{
    norv::test::TempDir dir;
    RecordingZone fiber;
    fiber.name = "F1";
    RecordingZoneShape circle, polygon;
    circle.halfX = circle.halfY = 10.f;
    polygon.kind = 3;
    polygon.points = {{1.f, 2.f}, {30.f, 2.f}, {15.f, 40.f}};
    fiber.shapes = {circle, polygon};
    const auto header5 = recfile::EncodeDataHeaderV5(1, {fiber, fiber});
    // This 32-byte header holds nothing but the version, so the number of fibers has to come from
    // the second argument of Open.
    std::vector<std::uint8_t> header4(32, 0);
    header4[0] = 4;
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* header;
        int fibers;
        std::size_t tail;
    };
    // A version 5 record with two fibers takes 24 bytes, so a tail of 61 would pass for two more
    // records and 13 bytes. Only the count in the header shows that it is none. Positions worked
    // out from the end of the file would be off by the tail in the first three cases.
    const Case cases[] = {{"version 5, 7 bytes", &header5, 2, 7},
                          {"version 5, more than a record", &header5, 2, 61},
                          {"version 4, 3 bytes", &header4, 1, 3},
                          {"version 5, none", &header5, 2, 0}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = *c.header;
        bytes[4] = 3;
        for (std::uint32_t i = 0; i < 3; ++i) {
            // Each record has its own value, 1.5, 2.5 and 3.5, so a read that is shifted by some
            // bytes or by a whole record shows up.
            std::vector<std::int32_t> values(static_cast<std::size_t>(c.fibers), std::bit_cast<std::int32_t>(1.5f + i));
            values.push_back(std::bit_cast<std::int32_t>(7.0f));
            const auto rec = recfile::EncodeDataRecord(i, i / 30.0, values);
            bytes.insert(bytes.end(), rec.begin(), rec.end());
        }
        bytes.insert(bytes.end(), c.tail, 0x99);
        const std::string path = (dir / "p.ktpt").string();
        ASSERT_TRUE(WriteFileReplacing(path, bytes, nullptr));
        QVX_PhotometryDataFile f;
        ASSERT_TRUE(f.Open(path, c.fibers)) << c.name;
        EXPECT_EQ(f.GetFirstRecordPosition(), static_cast<std::int64_t>(c.header->size())) << c.name;
        EXPECT_EQ(f.GetTrailingBytes(), static_cast<std::int64_t>(c.tail)) << c.name;
        QVX_PhotometryDataFile::Record r;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(f.ReadRecord(r)) << c.name << " record " << i;
            EXPECT_EQ(r.frame, i) << c.name;
            EXPECT_DOUBLE_EQ(r.time, i / 30.0) << c.name;
            EXPECT_EQ(r.fibers, std::vector<float>(static_cast<std::size_t>(c.fibers), 1.5f + i)) << c.name;
            EXPECT_EQ(r.led, 7.0f) << c.name;
        }
        EXPECT_FALSE(f.ReadRecord(r)) << c.name << ": the tail is no record";
    }
}

TEST(PhotometryDataFile, count_beyond_the_file_or_another_version_is_refused)
{
    norv::test::TempDir dir;
    auto bytes = EncodePhotometryDataFile(1, {});
    bytes[4] = 9;  // nine records claimed, none there
    const std::string path = (dir / "p.ktpt").string();
    ASSERT_TRUE(WriteFileReplacing(path, bytes, nullptr));
    QVX_PhotometryDataFile f;
    // Unlike a track file, a photometry file with a count it cannot hold is refused as early as
    // Open.
    EXPECT_FALSE(f.Open(path));
    // The count is made right again first, so that the version is the only reason left for the
    // second refusal.
    bytes[4] = 0;
    bytes[0] = 6;
    ASSERT_TRUE(WriteFileReplacing(path, bytes, nullptr));
    EXPECT_FALSE(f.Open(path));
}

TEST(CsvFile, writes_crlf_and_replaces_the_old_file_only_when_complete)
{
    norv::test::TempDir dir;
    const fs::path p = dir / "out.csv";
    {
        std::ofstream old(p);
        old << "old";
    }
    {
        QVX_CsvFile f;
        ASSERT_TRUE(f.Open(p.string()));
        f.Print("%d,%.5f\n", 1, 0.5);
        EXPECT_EQ(ReadText(p), "old");  // nothing replaced before Commit
    }  // destroyed uncommitted: the temp file goes, the old file stays
    EXPECT_EQ(ReadText(p), "old");
    EXPECT_FALSE(fs::exists(dir / "out.csv.tmp"));
    // The destroyed object removed its temp file, so the same name can be opened again for the run
    // that commits.
    QVX_CsvFile f;
    ASSERT_TRUE(f.Open(p.string()));
    f.Print("%d,%.5f\n", 1, 0.5);
    // Write turns line feeds into CR LF just as Print does, so callers of both pass a plain line
    // feed.
    f.Write("a\nb\n");
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(ReadText(p), "1,0.50000\r\na\r\nb\r\n");
}

TEST(CsvFile, failed_write_is_reported_and_leaves_the_old_file)
{
    norv::test::TempDir dir;
    // The temp file is a link to a device that refuses every write.
    fs::create_symlink("/dev/full", dir / "full.csv.tmp");
    QVX_CsvFile f;
    ASSERT_TRUE(f.Open((dir / "full.csv").string()));
    f.Write(std::string(100000, 'x'));
    // Buffered output can seem to succeed until it reaches the device, so the flush brings the
    // error out before Failed is asked.
    f.Flush();
    EXPECT_TRUE(f.Failed());
    // After a failed write Commit must not rename the temp file, or an incomplete file would take
    // the final name.
    EXPECT_FALSE(f.Commit());
    EXPECT_FALSE(fs::exists(dir / "full.csv"));
}
