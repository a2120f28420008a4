/*
 * Exercises scanning, indexing and updating a settings store: a 29-byte header followed by
 * records, each a 6-byte head and a payload. SmallStore builds nine records in memory, and
 * ScanStore runs on those bytes whole, damaged or cut. For updates, StoreOnDisk writes them to a
 * temporary file, opens it and builds the index, while a FakeWriter supplies the bytes that an
 * update asks for. The tests then read the file back and compare sizes, bytes and index positions.
 * A position is the offset of the payload, past the head.
 */
#include "golden.h"
#include "support/temp_dir.h"
#include "vantor3/formats/settingsindex.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>

using namespace settings;
using settings_test::Bytes;

namespace {

// The text has 28 characters, so the 29th byte stays zero as its terminator.
Bytes Header() { return Bytes(29).text(0, "Mireval Application Settings"); }

// The version is the first field of a 10000 payload. The other four stay fixed, so stores of two
// versions differ in that field alone.
Bytes Common(int32_t version) { return Bytes(20).i32(0, version).i32(4, 1).i32(8, 30).i32(12, 1).i32(16, 2); }

// A small store for one source, built by hand from the layout tables:
// 10000, 10075 (one byte), 10112 view info, 10008, 10020 byte table (3), 10025 circle of zone 0,
// 10028 freehand with 0 points, 10001 older compression record, 10071 (40 bytes).
Bytes SmallStore(int32_t version = 420)
{
    // The payloads take 20, 1, 36, 8, 11, 36, 36, 12 and 40 bytes, 200 in all; with nine heads and
    // the header the store is 283 bytes long. Tests address records by number and offset, so
    // adding or moving one here changes their expected values.
    Bytes b = Header();
    b.then(Bytes::StoreRecord(10000, Common(version)));
    b.then(Bytes::StoreRecord(10075, Bytes(1).u8(0, 1)));
    b.then(Bytes::StoreRecord(10112, Bytes(36).i32(0, 0).i32(4, 1).i32(8, 30).i32(12, 640).i32(16, 480).i32(20, 1)
                                         .f32(24, 0.5f).i32(28, 0).i32(32, 2)));
    b.then(Bytes::StoreRecord(10008, Bytes(8).i32(0, 0).u8(4, 5).u8(5, 7)));
    b.then(Bytes::StoreRecord(10020, Bytes(8).i32(0, 0).i32(4, 3).then(Bytes(3).u8(0, 1).u8(2, 1))));
    b.then(Bytes::StoreRecord(10025, Bytes(36).i32(0, 0).i32(4, 0).i32(8, 1).i32(12, 0).f32(16, 10).f32(20, 20)));
    // The point count is the last field of the inner 16 bytes, at payload offset 20 + 12 = 32.
    b.then(Bytes::StoreRecord(10028, Bytes(20).i32(0, 0).i32(4, -1).i32(8, 0).then(Bytes(16).i32(0, 0).i32(4, -1)
                                                                                      .i32(8, 0).i32(12, 0))));
    b.then(Bytes::StoreRecord(10001, Bytes(12).i32(0, 1).i32(4, 0).i32(8, 5)));
    b.then(Bytes::StoreRecord(10071, Bytes(40).f64(8, 3.0)));
    return b;
}

// Uses a stream of its own, so a test sees what has reached the file while the store is still
// open. A file that can't be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stands in for the store writer: payloads by (type, keys), appended records by type.
class FakeWriter : public StorePayloadSource {
public:
    std::map<std::tuple<uint16_t, int32_t, int32_t, int32_t>, std::vector<uint8_t>> payloads;
    std::map<uint16_t, std::vector<uint8_t>> appends;

    // All three keys must match. A missing entry gives nullopt, not an empty payload.
    std::optional<std::vector<uint8_t>> CurrentPayload(uint16_t type, int32_t k1, int32_t k2, int32_t k3) override
    {
        auto it = payloads.find({type, k1, k2, k3});
        if (it == payloads.end())
            return std::nullopt;
        return it->second;
    }
    // The keys are ignored. The bytes returned are complete records with their heads, unlike the
    // bare payloads above.
    std::vector<uint8_t> RecordsToAppend(uint16_t type, int32_t, int32_t, int32_t) override
    {
        auto it = appends.find(type);
        return it == appends.end() ? std::vector<uint8_t>{} : it->second;
    }
};

// Members are destroyed in reverse order, so the file object goes before the directory holding its
// file. For the same reason dir must stay ahead of path, which is built from it.
struct StoreOnDisk {
    norv::test::TempDir dir;
    std::filesystem::path path = dir / "overlay.ktst";
    SettingsStoreFile file;
    SettingsIndex index;

    explicit StoreOnDisk(const Bytes& store)
    {
        WriteFile(path, store.v());
        // Non-fatal checks, because the fatal ones return from the function and can't be used in a
        // constructor.
        EXPECT_TRUE(file.Open(path));
        EXPECT_FALSE(index.Build(file).damaged);
    }
};

// The byte ranges where two files differ.
std::vector<std::pair<size_t, size_t>> Diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // Bytes past the end of the shorter input count as different.
        bool same = i < a.size() && i < b.size() && a[i] == b[i];
        if (same)
            continue;
        // A difference right behind the last range widens it. For {1, 2, 3, 4} against {1, 9, 9,
        // 4}, index 1 opens {1, 2} and index 2 makes it {1, 3}; the end is exclusive.
        if (!ranges.empty() && ranges.back().second == i)
            ranges.back().second = i + 1;
        else
            ranges.push_back({i, i + 1});
    }
    return ranges;
}

} // namespace

TEST(SettingsStore, ScanOfSmallStoreFindsEveryRecordWithItsKeys)
{
    Bytes store = SmallStore();
    StoreScan scan = ScanStore(store.v());
    EXPECT_FALSE(scan.damaged) << scan.problem;
    EXPECT_EQ(scan.version, 420);
    // Fatal, since the lines below index up to records[8].
    ASSERT_EQ(scan.records.size(), 9u);
    EXPECT_EQ(scan.records[0].position, 35u);                        // 29 + 6
    EXPECT_EQ(scan.records[1].type, 10075);
    EXPECT_EQ(scan.records[2].position, scan.records[1].position + 1 + 6); // one byte, then the next tag
    EXPECT_EQ(scan.records[4].payloadSize, 11u);                     // 10020: key, count, 3 bytes
    EXPECT_EQ(scan.records[5].key1, 0);
    // The 1 written at payload offset 8 comes back as key3.
    EXPECT_EQ(scan.records[5].key3, 1);
    EXPECT_EQ(scan.records[6].payloadSize, 36u);                     // a freehand shape with 0 points
    EXPECT_EQ(scan.records[6].key2, -1);
    EXPECT_EQ(scan.records[8].payloadSize, 40u);
    // 243 + 40 = 283, so the last payload ends exactly with the store.
    EXPECT_EQ(scan.records[8].position + 40, store.size());
}

TEST(SettingsStore, EveryTypeWithALayoutIsInTheTable)
{
    int types = 0;
    // Asks for each type in the range in turn, so giving another type a layout means changing the
    // 76 below as well.
    for (uint16_t t = kFirstStoreType; t <= kLastStoreType; ++t)
        types += FindStoreType(t) != nullptr;
    EXPECT_EQ(types, 76);
    EXPECT_EQ(FindStoreType(10002), nullptr);
    EXPECT_EQ(FindStoreType(10114), nullptr);
    EXPECT_EQ(FindStoreType(10075)->fixedSize, 1);
    // The table sizes of the writer's fixed counts: 3 LEDs, 12 markers.
    auto length = [](uint16_t type, uint32_t n) {
        // The length depends on the count at offset 4, so the rule needs a payload to read. The
        // 400 spare bytes cover the longest case, 212, and keep the count from running past the
        // end.
        Bytes b = Bytes(8).i32(0, 0).i32(4, static_cast<int32_t>(n)).then(Bytes(400));
        ByteReader r(b.v());
        return *StorePayloadLength(*FindStoreType(type), r);
    };
    // Each size is 8 bytes for key and count plus a fixed share per entry: 8 + 3 x 16, 8 + 12 x
    // 17, 8 + 12 x 11 and 8 + 12 x 8.
    EXPECT_EQ(length(10016, 3), 56u);
    EXPECT_EQ(length(10018, 12), 212u);
    EXPECT_EQ(length(10065, 12), 140u);
    EXPECT_EQ(length(10093, 12), 104u);
}

TEST(SettingsStore, IndexOrderAndFind)
{
    SettingsIndex index;
    // The braces hold the type, three keys and the position. Sorting goes by type and then by the
    // keys as signed numbers, -1 before 0, which puts the positions in the order 3, 4, 2, 1.
    index.Add({10026, -1, -1, -1, 1});
    index.Add({10025, 1, 0, 0, 2});
    index.Add({10025, 1, -1, 3, 3});
    index.Add({10025, 1, -1, 3, 4}); // a duplicate: the first is found
    // Entries with equal keys must keep the order in which they were added, or Find would return 4
    // instead of 3.
    index.Sort();
    EXPECT_EQ(index.Entries()[0].position, 3);
    EXPECT_EQ(index.Entries()[2].position, 2);
    EXPECT_EQ(index.Entries()[3].type, 10026);
    EXPECT_EQ(index.Find(10025, 1, -1, 3), 3);
    EXPECT_EQ(index.Find(10025, 1, 0, 0), 2);
    EXPECT_FALSE(index.Find(10025, 1, 0, 1));
    EXPECT_FALSE(index.Find(10027, -1, -1, -1));

    SettingsIndex built;
    Bytes store = SmallStore();
    built.Build(store.v());
    EXPECT_EQ(built.Entries().size(), 9u);
    // A type with fewer than three keys is looked up with -1 in the unused places.
    EXPECT_EQ(built.Find(10112, 0, -1, -1), static_cast<int64_t>(ScanStore(store.v()).records[2].position));
    EXPECT_EQ(built.Find(10000, -1, -1, -1), 35);
}

TEST(SettingsStore, UnknownVersionIsRefusedNamingBothNumbers)
{
    // Version 500 leaves no records at all, not even the common settings that carry it, whereas
    // 410 is still accepted.
    Bytes store = SmallStore(500);
    StoreScan scan = ScanStore(store.v());
    EXPECT_TRUE(scan.damaged);
    EXPECT_TRUE(scan.records.empty());
    EXPECT_NE(scan.problem.find("500"), std::string::npos) << scan.problem;
    EXPECT_NE(scan.problem.find("420"), std::string::npos) << scan.problem;
    EXPECT_FALSE(ScanStore(SmallStore(410).v()).damaged);
}

TEST(SettingsStore, DamagedStoresKeepTheRecordsBeforeTheDamage)
{
    Bytes base = SmallStore();
    size_t records = ScanStore(base.v()).records.size();
    struct Case {
        const char* what;
        Bytes tail;
    };
    // The 10093 case claims 100 entries, which need 8 + 100 x 8 = 808 bytes. A count of -1 is
    // 4294967295 when read unsigned, and the -5 sits at offset 32, where 10028 keeps its point
    // count.
    Case cases[] = {
        {"type without a layout", Bytes::StoreRecord(10002, Bytes(8))},
        {"type beyond the table", Bytes::StoreRecord(10114, Bytes(8))},
        {"count beyond the payload", Bytes::StoreRecord(10093, Bytes(8).i32(0, 0).i32(4, 100).then(Bytes(16)))},
        {"huge count", Bytes::StoreRecord(10016, Bytes(8).i32(0, 0).i32(4, -1))},
        {"negative point count", Bytes::StoreRecord(10028, Bytes(36).i32(32, -5))},
        {"payload cut short", Bytes::StoreRecord(10107, Bytes(100))},
        {"head cut short", Bytes(5).text(0, "QVX_")},
    };
    for (const Case& c : cases) {
        Bytes b = base;
        // The sound record behind the damage shows that the scan doesn't search for a later head
        // and resume. It also lends 10 bytes to a short payload, so the 10107 case works because
        // that type needs more than 110.
        b.then(c.tail).then(Bytes::StoreRecord(10095, Bytes(4).i32(0, 5)));
        StoreScan scan = ScanStore(b.v());
        EXPECT_TRUE(scan.damaged) << c.what;
        // The offset is that of the damaged record's head, 283, not of its payload.
        EXPECT_EQ(scan.damageOffset, base.size()) << c.what;
        EXPECT_EQ(scan.records.size(), records) << c.what; // nothing after the damage
    }
    // A type 0 ends the store normally.
    Bytes zeroEnd = base;
    zeroEnd.then(Bytes(16));
    EXPECT_FALSE(ScanStore(zeroEnd.v()).damaged);
    // The first record must be the common settings.
    Bytes wrongFirst = Header().then(Bytes::StoreRecord(10003, Bytes(20)));
    EXPECT_TRUE(ScanStore(wrongFirst.v()).damaged);
}

TEST(SettingsStore, TruncatedAtEveryPrefixNeverReadsBeyondTheEnd)
{
    Bytes store = SmallStore();
    StoreScan full = ScanStore(store.v());
    for (size_t len = 0; len < store.size(); ++len) {
        std::span<const uint8_t> cut(store.v().data(), len);
        StoreScan scan = ScanStore(cut);
        size_t whole = 0;
        // Counts the records lying wholly inside the cut, relying on file order. A cut at 61 holds
        // record 0 (35 to 55) and a bare head, so one record; a cut at 62 adds the one-byte
        // record.
        while (whole < full.records.size() && full.records[whole].position + full.records[whole].payloadSize <= len)
            ++whole;
        EXPECT_EQ(scan.records.size(), whole) << len;
        // A cut passes as undamaged just behind a record, such as at 55 or 62. Requiring whole > 0
        // makes an empty input or a bare header count as damaged, and keeps whole - 1 from
        // wrapping.
        bool boundary = whole > 0 && full.records[whole - 1].position + full.records[whole - 1].payloadSize == len;
        EXPECT_EQ(scan.damaged, !boundary) << len;
    }
}

// An in-place update changes exactly the record's payload bytes, nothing else.
TEST(SettingsStore, InPlaceUpdateChangesOnlyThePayloadBytes)
{
    StoreOnDisk s(SmallStore());
    // The payload starts at 68 here, so changes are allowed from 68 up to 104.
    int64_t pos = *s.index.Find(10112, 0, -1, -1);
    FakeWriter writer;
    writer.payloads[{10112, 0, -1, -1}] =
        Bytes(36).i32(0, 0).i32(4, 1).i32(8, 60).i32(12, 752).i32(16, 480).i32(20, 1).f32(24, 0.25f).i32(28, 3).i32(32, 9).v();
    std::vector<uint8_t> before = ReadFile(s.path);
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10112, 0, -1, -1), StoreUpdate::Rewritten);
    std::vector<uint8_t> after = ReadFile(s.path);
    ASSERT_EQ(after.size(), before.size());
    auto diff = Diff(before, after);
    ASSERT_FALSE(diff.empty());
    EXPECT_GE(diff.front().first, static_cast<size_t>(pos));
    EXPECT_LE(diff.back().second, static_cast<size_t>(pos) + 36);
    // The range checks would also pass for a partly written payload; this shows that all 36 bytes
    // arrived.
    EXPECT_TRUE(std::equal(after.begin() + pos, after.begin() + pos + 36,
                           writer.payloads[{10112, 0, -1, -1}].begin()));
}

TEST(SettingsStore, MissingRecordIsAppendedAndIndexed)
{
    StoreOnDisk s(SmallStore());
    FakeWriter writer;
    Bytes rec = Bytes::StoreRecord(10087, Bytes(8).i32(0, 0).i32(4, 1));
    writer.appends[10087] = rec.v();
    size_t size = ReadFile(s.path).size();
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10087, 0, -1, -1), StoreUpdate::Appended);
    EXPECT_EQ(ReadFile(s.path).size(), size + rec.size());
    // The payload starts past the old end and the new head: 283 + 6 = 289.
    EXPECT_EQ(s.index.Find(10087, 0, -1, -1), static_cast<int64_t>(size + 6));
    // The record is last in the file, but its entry belongs between 10075 and 10112.
    EXPECT_TRUE(std::is_sorted(s.index.Entries().begin(), s.index.Entries().end(), SettingsIndex::EntryLess));
    // A request no writer serves changes nothing.
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10060, -1, -1, -1), StoreUpdate::Unchanged);
    EXPECT_EQ(ReadFile(s.path).size(), size + rec.size());
}

TEST(SettingsStore, BrightnessUpdateRaisesVersion410Once)
{
    StoreOnDisk s(SmallStore(410));
    FakeWriter writer;
    writer.payloads[{10008, 0, -1, -1}] = Bytes(8).i32(0, 0).u8(4, 50).u8(5, 70).v();
    writer.payloads[{10000, -1, -1, -1}] = Common(420).v();
    // Rewriting 10008 in a version 410 store also rewrites 10000 from the writer's payload, which
    // brings the version to 420.
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10008, 0, -1, -1), StoreUpdate::Rewritten);
    EXPECT_EQ(ScanStore(ReadFile(s.path)).version, 420);
    std::vector<uint8_t> once = ReadFile(s.path);
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10008, 0, -1, -1), StoreUpdate::Rewritten);
    EXPECT_EQ(ReadFile(s.path), once);
}

TEST(SettingsStore, MpegQualityRewritesTheOlderRecordWithoutAppending)
{
    StoreOnDisk s(SmallStore());
    FakeWriter writer;
    writer.payloads[{10001, -1, -1, -1}] = Bytes(12).i32(0, 1).i32(4, 0).i32(8, 9).v();
    // On offer but not to be used: the store holds 10001 and no 10095, so the older record takes
    // the new value. Appending would add 6 + 4 = 10 bytes.
    writer.appends[10095] = Bytes::StoreRecord(10095, Bytes(4).i32(0, 9)).v();
    size_t size = ReadFile(s.path).size();
    EXPECT_EQ(s.index.UpdateMpegQuality(s.file, writer), StoreUpdate::Rewritten);
    EXPECT_EQ(ReadFile(s.path).size(), size);
    int64_t pos = *s.index.Find(10001, -1, -1, -1);
    // The low byte of a field comes first, so this one byte shows the change from 5 to 9.
    EXPECT_EQ(ReadFile(s.path)[static_cast<size_t>(pos) + 8], 9);
}

TEST(SettingsStore, OlderViewRecordUpdateRewritesTheNewerOneInsteadOfPilingUpCopies)
{
    StoreOnDisk s(SmallStore());
    FakeWriter writer;
    writer.payloads[{10112, 0, -1, -1}] = Bytes(36).i32(32, 4).v();
    // The record offered for 10103 is itself a 10112. If the request weren't redirected to the
    // 10112 already stored, each update would miss 10103 in the index and add another 6 + 36 = 42
    // bytes.
    writer.appends[10103] = Bytes::StoreRecord(10112, Bytes(36)).v();
    size_t size = ReadFile(s.path).size();
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10103, 0, -1, -1), StoreUpdate::Rewritten);
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10103, 0, -1, -1), StoreUpdate::Rewritten);
    EXPECT_EQ(ReadFile(s.path).size(), size);
}

// A freehand shape whose point count changed no longer fits its place: the store is written
// anew through "name.tmp" with the new shape in place, and stays readable.
TEST(SettingsStore, FreehandWithMorePointsDoesNotOverwriteTheFollowingRecords)
{
    StoreOnDisk s(SmallStore());
    FakeWriter writer;
    // The new payload has 20 + 16 + 2 x 8 = 52 bytes against the old 36. Written in place at 183
    // it would reach 235, over the next head at 219 and into the 10001 payload.
    writer.payloads[{10028, 0, -1, 0}] = Bytes(20).i32(0, 0).i32(4, -1).i32(8, 0)
                                             .then(Bytes(16).i32(0, 0).i32(4, -1).i32(8, 0).i32(12, 2))
                                             .then(Bytes(16).f32(0, 1).f32(4, 2).f32(8, 3).f32(12, 4))
                                             .v();
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10028, 0, -1, 0), StoreUpdate::Replaced);
    std::vector<uint8_t> after = ReadFile(s.path);
    StoreScan scan = ScanStore(after);
    EXPECT_FALSE(scan.damaged) << scan.problem;
    ASSERT_EQ(scan.records.size(), 9u);
    EXPECT_EQ(scan.records[6].payloadSize, 36u + 16);
    EXPECT_EQ(scan.records[7].type, 10001);
    EXPECT_EQ(scan.records[8].type, 10071);
    EXPECT_FALSE(std::filesystem::exists(s.dir / "overlay.ktst.tmp"));
    // The index follows the moved records, and the file handle writes to the new file.
    EXPECT_EQ(s.index.Find(10071, -1, -1, -1), static_cast<int64_t>(scan.records[8].position));
    writer.payloads[{10071, -1, -1, -1}] = Bytes(40).f64(8, 6.0).v();
    // With the old position, 243, these 40 bytes would land in the 10001 payload, which now lies
    // at 241 to 253.
    EXPECT_EQ(s.index.UpdateRecord(s.file, writer, 10071, -1, -1, -1), StoreUpdate::Rewritten);
    EXPECT_EQ(ReadFile(s.path).size(), after.size());
}

TEST(SettingsStore, WriteFileReplacingReportsFailure)
{
    norv::test::TempDir dir;
    std::string error;
    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_TRUE(WriteFileReplacing(dir / "a.ktst", bytes, &error));
    EXPECT_EQ(ReadFile(dir / "a.ktst"), bytes);
    // A missing parent directory isn't created; the call returns false and leaves a message in
    // error.
    EXPECT_FALSE(WriteFileReplacing(dir / "missing" / "a.ktst", bytes, &error));
    EXPECT_FALSE(error.empty());
}
