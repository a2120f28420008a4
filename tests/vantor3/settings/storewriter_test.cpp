/*
 * Checks the store writer against a live scene: the order and keys of its records, their bytes
 * against layouts built by hand, and the rewriting of single records in a saved file. StoreScene
 * puts source 0 and the global event lists in a known state and empties them afterwards; what the
 * processor does not hold reaches the writer through a fake passed by pointer. The writer fills a
 * byte buffer and enters each record in a SettingsIndex with its keys and payload offset.
 * ScanStore and SettingsIndex::Build then read the finished bytes back, so the two sides can be
 * compared.
 */
#include "support/fake_settingsowners.h"
#include "tests/vantor3/formats/golden.h"
#include "support/temp_dir.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/settings/storewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sys/stat.h>

using namespace settings;
using settings_test::Bytes;

namespace {

// The values the processors do not hold: a whole-body tracker record and the start and stop
// conditions, filled as their owners would.
class FakeLiveValues : public FakeStoreLiveValues {
public:
    std::map<std::pair<uint16_t, int32_t>, std::vector<uint8_t>> payloads;
    // Looks for the exact source first and then for an entry under -1, which serves whatever
    // source is asked for. 10085 for source 0 is found under -1; 10072 for source 1 is found under
    // neither and gives nullopt.
    std::optional<std::vector<uint8_t>> Payload(uint16_t type, int32_t source) override
    {
        auto it = payloads.find({type, source});
        if (it == payloads.end())
            it = payloads.find({type, -1});
        if (it == payloads.end())
            return std::nullopt;
        return it->second;
    }
    int SourceCount() override { return 1; }
    int FilePlaySpeed() override { return 2; }
    // Two LED connections of source 0.
    int ListCount(uint16_t type, int32_t source) override { return type == 10063 && source == 0 ? 2 : 0; }
    // type is not looked at because ListCount is above zero for 10063 alone. Connection i joins 0
    // to i + 1, so i = 1 gives "LED Connection 2" from 0 to 2.
    std::optional<std::vector<uint8_t>> ListPayload(uint16_t type, int32_t source, int i) override
    {
        Store10063 c;
        c.source = source;
        c.position = i;
        c.id = i;
        c.name = "LED Connection " + std::to_string(i + 1);
        c.first = 0;
        c.second = i + 1;
        ByteWriter w;
        c.Write(w);
        (void)type;
        return w.Take();
    }
};

template <class T> std::vector<uint8_t> PayloadOf(const T& r)
{
    ByteWriter w;
    r.Write(w);
    return w.Take();
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Source 0 with an arena (a circle and a freehand shape of three points), a static zone with a
// circle, an ellipse and a rectangle, a dynamic zone with a circle, a zone sequence of two
// zones, three events (angle, speed, photometry), one combination of the source, one global
// combination and one input event.
class StoreScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVX_Source* s = CreateSource(0);
        p = s->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs with a
        // null p.
        ASSERT_NE(p, nullptr);
        p->SetSourceType(kSourceTypeFile);
        p->SetTrackingMode(2);
        p->SetLedActive(1, true);
        p->SetLedTargetColor(1, 10, 20, 30);
        p->SetMarkerThreshold(11, 77);

        p->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);
        QVX_FreehandShape* f = p->AddArenaFreehand(0, QVX_OpDifference);
        f->AddPoint(10, 10);
        f->AddPoint(50, 10);
        f->AddPoint(30, 40);
        f->BuildContour();
        QVX_BasicZOI* zone = p->AddStaticZone();
        zone->name = "Left";
        zone->threshold = 12;
        p->AddZoneCircle(0, 100, 100, 20, 20, 0, QVX_OpUnion);
        p->AddZoneEllipse(0, 150, 100, 30, 20, 15, QVX_OpUnion);
        p->AddZoneRectangle(0, 200, 100, 10, 10, 0, QVX_OpIntersection);
        QVX_DynamicZOI* dyn = p->AddDynamicZone();
        dyn->ledNumber = 1;
        // Static and dynamic zones share one numbering in the order they are added, so index 1 is
        // the dynamic zone. The sequence below uses the same numbers.
        p->AddZoneCircle(1, 300, 300, 25, 25, 45, QVX_OpUnion);
        p->RebuildScene();

        p->AddZoneSequence();
        p->AddSequenceZone(0);
        p->AddSequenceZone(0);
        p->SetSequenceZone(0, 0, 0);
        p->SetSequenceZone(0, 1, 1);

        // The order of adding is the key the tests use: angle is 0, speed 1, photometry 2, and the
        // next free position is 3. Angles are held live in radians, 0.5 and pi/4 here.
        QVX_TrackEvent* angle = p->AddEvent();
        angle->SetTarget(QVX_EventHeadDirObject);
        angle->threshold = 0.5;
        angle->angleTolerance = 3.14159265358979 / 4;
        QVX_TrackEvent* speed = p->AddEvent();
        speed->SetTarget(QVX_EventSpeed);
        speed->threshold = 25.0;
        QVX_TrackEvent* photo = p->AddEvent();
        photo->SetTarget(QVX_EventPhotometry);
        photo->zone = 1;
        photo->threshold = 9.0;
        p->AddEventCombination();
        AddGlobalEventComb();
        AddInputEvent()->inputLine = 3;

        Store10072 body;
        body.source = 0;
        body.threshold = 90;
        body.minArea = 50;
        values.payloads[{10072, 0}] = PayloadOf(body);
        Store10085 conditions;
        values.payloads[{10085, -1}] = PayloadOf(conditions);
    }
    void TearDown() override
    {
        // These lists are global, so anything left would add records to the next test's save.
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
        DestroyAllSources();
    }

    // A whole save in the order the main frame asks for it.
    ByteWriter Save(SettingsStoreWriter& writer)
    {
        // One buffer takes the whole save, because the index notes each payload's offset in it.
        // The common settings come first, and the expected type list in the scan test follows this
        // order of calls, so the two change together.
        ByteWriter out;
        writer.WriteCommonSettings(out);
        writer.WriteRecord(out, 10085, 0);
        writer.WriteRecord(out, 10112, 0);
        writer.WriteRecord(out, 10072, 0);
        writer.WriteRecord(out, 10016, 0);
        writer.WriteLedConnections(out, 0);
        writer.WriteMarkerConnections(out, 0); // none
        writer.WriteRecord(out, 10018, 0);
        writer.WriteRecord(out, 10065, 0);
        writer.WriteRecord(out, 10093, 0);
        writer.WriteRecord(out, 10022, 0);
        writer.WriteArenaShapes(out, 0);
        writer.WriteZones(out, 0);
        writer.WriteZoneSequences(out, 0);
        writer.WriteTrackingEvents(out, 0);
        writer.WriteEventCombinations(out, 0);
        writer.WriteGlobalEventCombinations(out);
        writer.WriteInputEvents(out);
        writer.WriteRecord(out, 10079, 0); // no camera: nothing
        return out;
    }

    QVX_SourceProcessor* p = nullptr;
    FakeLiveValues values;
};

// The writer's index is in the order of writing, the one made by Build in EntryLess order. A copy
// is sorted to compare them, and the index itself stays as it is.
std::vector<SettingsIndexEntry> Sorted(std::vector<SettingsIndexEntry> v)
{
    std::stable_sort(v.begin(), v.end(), SettingsIndex::EntryLess);
    return v;
}

} // namespace

TEST_F(StoreScene, WholeSaveScansBackToTheEntriesTheSaveProduced)
{
    // Two ways lead to an index: the writer fills one while saving, Build makes the other from the
    // file's bytes. Their equality shows that the keys and offsets noted during the save fit what
    // is on disk.
    SettingsIndex index;
    SettingsStoreWriter writer(index, &values);
    ByteWriter out = Save(writer);

    norv::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(SettingsStoreWriter::WriteStoreFile(dir / "a.ktst", out, &error)) << error;
    std::vector<uint8_t> file = ReadFile(dir / "a.ktst");
    ASSERT_EQ(file, out.Bytes());

    StoreScan scan = ScanStore(file);
    ASSERT_FALSE(scan.damaged) << scan.problem;
    EXPECT_EQ(scan.version, 420);

    std::vector<uint16_t> types;
    for (const StoreRecordSpan& r : scan.records)
        types.push_back(r.type);
    // A container record is followed directly by its parts, zone before shapes and sequence before
    // members. A call with nothing to write, as for marker connections or 10079, leaves no trace
    // here.
    const std::vector<uint16_t> expected = {
        10000, 10085, 10112, 10072, 10016, 10063, 10063, 10018, 10065, 10093, 10022,
        10025, 10028,                       // arena shapes
        10076, 10025, 10026, 10027,         // static zone with its shapes
        10077, 10025,                       // dynamic zone with its circle
        10030, 10090, 10090,                // the sequence and its members
        10107, 10107, 10107, 10100, 10101, 10086,
    };
    EXPECT_EQ(types, expected);

    SettingsIndex rebuilt;
    rebuilt.Build(file);
    EXPECT_EQ(rebuilt.Entries(), Sorted(index.Entries()));

    // The keys: an arena circle has zone -1; the dynamic zone's circle zone 1.
    EXPECT_TRUE(rebuilt.Find(10025, 0, -1, 0));
    EXPECT_TRUE(rebuilt.Find(10025, 0, 1, 0));
    // Keys run source, position, then the place inside it: here member 1 of sequence 0 of source
    // 0. Store-wide lists such as 10101 have -1 as the source, and a key that is not used is -1.
    EXPECT_TRUE(rebuilt.Find(10090, 0, 0, 1));
    EXPECT_TRUE(rebuilt.Find(10101, -1, 0, -1));
    EXPECT_TRUE(rebuilt.Find(10086, -1, 0, -1));
    EXPECT_TRUE(rebuilt.Find(10063, 0, 1, -1));
}

TEST_F(StoreScene, RecordsMatchTheHandBuiltLayouts)
{
    SettingsIndex index;
    SettingsStoreWriter writer(index, &values);

    // Angle event: 0.5 radians is 28.65 degrees, stored 29.0; pi/4 as the tolerance is 45.0.
    const QVX_TrackEvent* e = p->GetEvent(0);
    Bytes angle(224);
    angle.i32(0, 0).i32(4, 0).f64(8, 29.0).f64(16, 45.0).i32(24, e->number).text(28, e->name).i32(80, 3);
    angle.i32(84, 0).i32(88, e->timeThreshold).i32(92, e->condition).i32(96, -1).i32(100, -1);
    for (size_t off = 128; off < 160; off += 4)
        angle.i32(off, -1);
    angle.i32(160, 0).i32(164, -1).f32(168, 0);
    for (size_t off = 172; off < 204; off += 4)
        angle.i32(off, -1);
    angle.i32(204, -1).i32(208, 0).f32(212, 1.0f);
    // The colour's lowest byte is stored first: 0x1E140A would give 10, 20, 30.
    angle.rgb(216, e->color & 0xFF, (e->color >> 8) & 0xFF, (e->color >> 16) & 0xFF).u8(219, 1);
    EXPECT_EQ(writer.BuildPayload(10107, 0, 0, -1), angle.v());

    // Photometry event: 0 at offset 8, its zone and both thresholds; speed: no thresholds.
    auto photo = writer.BuildPayload(10107, 0, 2, -1);
    ASSERT_TRUE(photo);
    ByteReader r(*photo);
    r.Seek(8);
    EXPECT_EQ(r.F64(), 0.0);
    r.Seek(84);
    EXPECT_EQ(r.I32(), 1);
    r.Seek(112);
    // Each F64 moves the reader on by 8 bytes, so the two values come from offsets 112 and 120.
    EXPECT_EQ(r.F64(), 1000.0);
    EXPECT_DOUBLE_EQ(r.F64(), 0.02);
    auto speed = writer.BuildPayload(10107, 0, 1, -1);
    ByteReader s(*speed);
    s.Seek(8);
    EXPECT_EQ(s.F64(), 25.0);
    s.Seek(112);
    EXPECT_EQ(s.F64(), 0.0);

    // The arena circle: zone position -1 at offset 4.
    Bytes circle(36);
    circle.i32(0, 0).i32(4, -1).i32(8, 0).i32(12, QVX_OpUnion).f32(16, 320).f32(20, 240).f32(24, 200).f32(28, 200);
    EXPECT_EQ(writer.BuildPayload(10025, 0, -1, 0), circle.v());

    // Fixed table counts whatever is active: 56, 212, 140 bytes.
    EXPECT_EQ(writer.BuildPayload(10016, 0, -1, -1)->size(), 56u);
    EXPECT_EQ(writer.BuildPayload(10018, 0, -1, -1)->size(), 212u);
    EXPECT_EQ(writer.BuildPayload(10065, 0, -1, -1)->size(), 140u);
    // A freehand shape of three points: 20-byte head, 16-byte table head, 3 points.
    EXPECT_EQ(writer.BuildPayload(10028, 0, -1, 1)->size(), 20u + 16u + 24u);
}

TEST_F(StoreScene, AppendRecordDispatchesByTypeAndKeys)
{
    SettingsIndex index;
    SettingsStoreWriter writer(index, &values);
    // A request by type and keys, with the record types it must add; an empty list means that
    // nothing is written. The type asked for need not be the one written: shape 0 of zone 0 is a
    // circle, so 10026 gives 10025.
    struct Case {
        uint16_t type;
        int32_t k1, k2, k3;
        std::vector<uint16_t> written;
    };
    const Case cases[] = {
        {10103, 0, -1, -1, {10112}},                       // the current view record
        {10076, 0, 0, -1, {10076, 10025, 10026, 10027}},  // a zone with its three shapes
        {10026, 0, 0, 0, {10025}},                         // the shape's own kind
        {10030, 0, 0, -1, {10030}},                        // without its members
        {10101, 5, 0, -1, {10101}},
        {10060, -1, -1, -1, {}},                           // not served
        {10063, 0, 0, -1, {}},
        {10079, 0, -1, -1, {}},                            // no camera
    };
    for (const Case& c : cases) {
        index.Clear();
        ByteWriter out;
        writer.AppendRecord(out, c.type, c.k1, c.k2, c.k3);
        // The appended bytes have no header of their own, so they are put behind one and a 10000
        // record with version 420 for the scan. That added record is why the loop below starts at
        // 1.
        StoreScan scan = ScanStore([&] {
            ByteWriter whole;
            AppendStoreHeader(whole);
            AppendStoreRecord(whole, 10000, Bytes(20).i32(0, 420).v());
            whole.WriteBytes(out.Bytes().data(), out.Size());
            return whole.Take();
        }());
        ASSERT_FALSE(scan.damaged) << c.type << ": " << scan.problem;
        std::vector<uint16_t> types;
        for (size_t i = 1; i < scan.records.size(); ++i)
            types.push_back(scan.records[i].type);
        EXPECT_EQ(types, c.written) << c.type;
        EXPECT_EQ(index.Entries().size(), c.written.size()) << c.type;
    }
    index.Clear();
    ByteWriter out;
    writer.AppendRecord(out, 10103, 0, -1, -1);
    ASSERT_EQ(index.Entries().size(), 1u);
    EXPECT_EQ(index.Entries()[0].type, 10112);
    EXPECT_EQ(index.Entries()[0].key1, 0);
}

TEST_F(StoreScene, UpdatesRewriteOnlyThePayloadAndAppendWhatIsMissing)
{
    SettingsIndex index;
    SettingsStoreWriter writer(index, &values);
    ByteWriter out = Save(writer);
    // The save leaves the entries in writing order; they are put in key order before the lookups
    // below.
    index.Sort();
    norv::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(SettingsStoreWriter::WriteStoreFile(dir / "a.ktst", out, &error)) << error;
    std::vector<uint8_t> before = ReadFile(dir / "a.ktst");

    // An edited speed threshold: only the 224 payload bytes of that event may change.
    p->GetEvent(1)->threshold = 40.0;
    SettingsStoreFile file;
    ASSERT_TRUE(file.Open(dir / "a.ktst"));
    EXPECT_EQ(index.UpdateRecord(file, writer, 10107, 0, 1, -1, &error), StoreUpdate::Rewritten) << error;
    file.Close();
    std::vector<uint8_t> after = ReadFile(dir / "a.ktst");
    ASSERT_EQ(after.size(), before.size());
    // Find gives the start of the payload, not of the record. A change in the bytes in front of
    // it, or in a neighbouring record, therefore fails the check.
    int64_t at = *index.Find(10107, 0, 1, -1);
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            EXPECT_TRUE(static_cast<int64_t>(i) >= at && static_cast<int64_t>(i) < at + 224) << i;
        }
    }
    // The loop would also pass if nothing had been written.
    EXPECT_NE(after, before);

    // The dynamic zone's circle rewritten in place: centre and angle 0, sizes kept.
    ASSERT_TRUE(file.Open(dir / "a.ktst"));
    EXPECT_EQ(index.UpdateRecord(file, writer, 10025, 0, 1, 0, &error), StoreUpdate::Rewritten) << error;
    file.Close();
    after = ReadFile(dir / "a.ktst");
    int64_t circle = *index.Find(10025, 0, 1, 0);
    // Five floats are read from offset 16: centre x and y, the two sizes, the angle. SetUp gave
    // 300, 300, 25, 25 and 45.
    ByteReader r(std::span<const uint8_t>(after).subspan(static_cast<size_t>(circle), 36));
    r.Seek(16);
    EXPECT_EQ(r.F32(), 0.0f);
    EXPECT_EQ(r.F32(), 0.0f);
    EXPECT_EQ(r.F32(), 25.0f);
    EXPECT_EQ(r.F32(), 25.0f);
    EXPECT_EQ(r.F32(), 0.0f);

    // A new event is appended and indexed.
    p->AddEvent();
    ASSERT_TRUE(file.Open(dir / "a.ktst"));
    // The three events of SetUp take positions 0 to 2, so the new one is 3 and has no entry to
    // rewrite.
    EXPECT_EQ(index.UpdateRecord(file, writer, 10107, 0, 3, -1, &error), StoreUpdate::Appended) << error;
    file.Close();
    StoreScan scan = ScanStore(ReadFile(dir / "a.ktst"));
    EXPECT_FALSE(scan.damaged) << scan.problem;
    // Found without another Sort, so appending must leave the index fit for lookups.
    EXPECT_TRUE(index.Find(10107, 0, 3, -1));
}

TEST_F(StoreScene, WriteFailuresAreReportedAndKeepTheOldStore)
{
    SettingsIndex index;
    SettingsStoreWriter writer(index, &values);
    ByteWriter out = Save(writer);
    norv::test::TempDir dir;
    std::string error;

    { std::ofstream(dir / "plain") << "x"; }
    // plain is a file, so nothing can be created below it, whatever rights the user has.
    EXPECT_FALSE(SettingsStoreWriter::WriteStoreFile(dir / "plain" / "a.ktst", out, &error));
    EXPECT_FALSE(error.empty());

    // A read-only folder holds the old store (only meaningful without root rights).
    if (geteuid() != 0) {
        std::filesystem::create_directory(dir / "ro");
        { std::ofstream(dir / "ro" / "a.ktst") << "old"; }
        // 0500 forbids new entries in the folder but does not stop a write into the existing
        // a.ktst. The failure expected next therefore rests on the writer needing to create
        // something in the folder first.
        chmod((dir / "ro").c_str(), 0500);
        error.clear();
        EXPECT_FALSE(SettingsStoreWriter::WriteStoreFile(dir / "ro" / "a.ktst", out, &error));
        EXPECT_FALSE(error.empty());
        // The checks above are EXPECT and not ASSERT, so this line is reached even if they fail;
        // without it the folder's contents could not be deleted.
        chmod((dir / "ro").c_str(), 0700);
        EXPECT_EQ(ReadFile(dir / "ro" / "a.ktst"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
}

// Hand-built golden bytes of the tracker and display records, read back and written again.
TEST(StoreRecordsB, TrackerAndDisplayRecordsRoundTripTheirGoldenBytes)
{
    Bytes body(40);
    // The twelve colour bytes all differ, so contourFillColor can only match if the last triple,
    // at 33, is read into it.
    body.i32(0, 1).i32(4, 1).i32(8, 2).i32(12, 3).i32(16, 50).i32(20, 5000).rgb(24, 1, 2, 3).rgb(27, 4, 5, 6)
        .rgb(30, 7, 8, 9).rgb(33, 10, 11, 12).u8(36, 90).u8(37, 1).u8(38, 1).u8(39, 0);
    Store10072 r;
    ByteReader br(body.v());
    ASSERT_TRUE(r.Read(br));
    EXPECT_EQ(r.maxArea, 5000);
    EXPECT_EQ(r.contourFillColor, (Rgb{10, 11, 12}));
    EXPECT_EQ(PayloadOf(r), body.v());

    Bytes display(48);
    display.i32(0, 2).i32(4, 60).i32(8, 1).i32(12, 10).rgb(16, 1, 2, 3).rgb(19, 4, 5, 6).rgb(22, 7, 8, 9)
        .f32(28, 0.25f).f32(32, 0.5f).u8(36, 1).u8(37, 1).u8(45, 1).u8(46, 1);
    Store10102 d;
    ByteReader dr(display.v());
    ASSERT_TRUE(d.Read(dr));
    EXPECT_EQ(d.flags.fillAllContours, 1);
    EXPECT_EQ(d.colorTrackByZone, 1);
    EXPECT_EQ(PayloadOf(d), display.v());

    Bytes zone(88);
    zone.i32(0, 0).i32(4, 1).i32(8, 7).text(12, "Moving").i32(64, 3).i32(68, 2).i32(72, -1).i32(76, 1)
        .rgb(80, 255, 0, 0).rgb(83, 0, 0, 255).u8(86, 1).u8(87, 0);
    Store10077 z;
    ByteReader zr(zone.v());
    ASSERT_TRUE(z.Read(zr));
    EXPECT_EQ(z.name, "Moving");
    EXPECT_EQ(z.led, 2);
    EXPECT_EQ(PayloadOf(z), zone.v());

    Bytes older(208);
    older.i32(0, 0).i32(4, 2).f64(8, 0.5).i32(80, 6).i32(84, 4).i32(104, 1).i32(184, 3).f32(192, 2.0f)
        .rgb(196, 9, 8, 7).u8(199, 1).u8(200, 1);
    Store10105 o;
    ByteReader orr(older.v());
    ASSERT_TRUE(o.Read(orr));
    EXPECT_EQ(o.target, 6);
    EXPECT_EQ(o.zone, 4);
    EXPECT_EQ(o.bitNumber, 3);
    EXPECT_EQ(PayloadOf(o), older.v());
}

TEST(StoreRecordsB, AnglesBecomeWholeDegrees)
{
    EXPECT_EQ(StoreDegrees(3.14159265358979 / 4), 45.0);
    EXPECT_EQ(StoreDegrees(0.7854), 45.0);
    // 0.0087 is about 0.498 degrees and goes down to 0; 0.5 is about 28.65 and goes up to 29, so
    // this is rounding to the nearest degree.
    EXPECT_EQ(StoreDegrees(0.0087), 0.0);
    EXPECT_EQ(StoreDegrees(0.5), 29.0);
}

namespace {

class ConvertingValues : public FakeStoreLiveValues {
public:
    std::optional<std::vector<uint8_t>> Payload(uint16_t, int32_t) override { return std::nullopt; }
    std::optional<ImageAdjust> ImageAdjustment(int source) override
    {
        if (source != 0)
            return std::nullopt;
        return ImageAdjust{12.5f, 30.0f};
    }
    std::optional<ExternalSender> ExternalDataSender() override { return ExternalSender{0, ""}; }
};

} // namespace

TEST_F(StoreScene, ConversionsOfTheLiveValues)
{
    SettingsIndex index;
    ConvertingValues converting;
    SettingsStoreWriter writer(index, &converting);

    // Brightness 12.5 is 125 tenths; a contrast of 30 does not fit a byte and is held at 255
    // instead of wrapping round to 44.
    EXPECT_EQ(writer.BuildPayload(10008, 0, -1, -1), Bytes(8).i32(0, 0).u8(4, 125).u8(5, 255).v());
    // Without an adjustment for the source there is no payload at all, not one filled with zeros.
    EXPECT_FALSE(writer.BuildPayload(10008, 1, -1, -1));

    // An empty receiver name is stored as "NoName".
    EXPECT_EQ(writer.BuildPayload(10060, -1, -1, -1), Bytes(24).i32(0, 0).text(4, "NoName").v());

    // The maximum wait time's whole part.
    QVX_EventGlobal options;
    options.interruptOnDisappear = 1;
    options.maxWaitTime = 7.9;
    GlobalEventLists().SetEventOptions(options);
    EXPECT_EQ(writer.BuildPayload(10094, -1, -1, -1), Bytes(8).i32(0, 1).i32(4, 7).v());
    // The options are global and TearDown does not reset them.
    GlobalEventLists().ResetEventOptions();

    // A fiber's signal settings from the processor's chain.
    ASSERT_TRUE(p->AddPhotometryFiber(0));
    ASSERT_TRUE(p->SetFiberRatioTimeConstant(0, 2.0));
    auto fiber = writer.BuildPayload(10098, 0, 0, -1);
    ASSERT_TRUE(fiber);
    ByteReader r(*fiber);
    r.Seek(8);
    EXPECT_EQ(r.F64(), 2.0);
    // Only fiber 0 was added; a position without a fiber gives no payload.
    EXPECT_FALSE(writer.BuildPayload(10098, 0, 5, -1));
}

TEST(StoreWriterConversions, TenthsByteFaultOfWrappingAbove25_5IsHeld)
{
    EXPECT_EQ(StoreTenthsByte(12.5f), 125);
    EXPECT_EQ(StoreTenthsByte(25.5f), 255);
    EXPECT_EQ(StoreTenthsByte(30.0f), 255);
    EXPECT_EQ(StoreTenthsByte(-1.0f), 0);
    // Tenths are cut, not rounded: 0.19 is 1.9 tenths and gives 1. The result is held to 0 to 255,
    // so 25.5 is the largest value that fits.
    EXPECT_EQ(StoreTenthsByte(0.19f), 1);
}

// One source without an arena: the header, 10000 first, one 10112 for source 0, and no arena,
// shape, zone or sequence record.
TEST(StoreWriterWholeSave, SourceWithoutArena)
{
    QVX_Source* s = CreateSource(0);
    s->CreateProcessor(nullptr, nullptr, 320, 240, 0);
    SettingsIndex index;
    SettingsStoreWriter writer(index);
    ByteWriter out;
    writer.WriteCommonSettings(out);
    writer.WriteRecord(out, 10112, 0);
    writer.WriteRecord(out, 10039, 0);
    writer.WriteRecord(out, 10022, 0);
    writer.WriteArenaShapes(out, 0);
    writer.WriteZones(out, 0);
    writer.WriteZoneSequences(out, 0);
    writer.WriteRecord(out, 10004, 0); // not a type the whole save writes
    // Done before the checks, as this test has no fixture to clean up and a failed ASSERT would
    // return early.
    DestroyAllSources();

    // The header is 28 characters and a closing zero.
    Bytes expected = Bytes(29).text(0, "Mireval Application Settings");
    expected.then(Bytes::StoreRecord(10000, Bytes(20).i32(0, 420).i32(4, 1).i32(8, 30).i32(12, 0).i32(16, 0)));
    expected.then(Bytes::StoreRecord(10112, Bytes(36).i32(0, 0).i32(4, -1).i32(8, 30).i32(12, 320).i32(16, 240)
                                                .i32(20, 0).f32(24, 0.5f).i32(28, 0).i32(32, 0)));
    expected.then(Bytes::StoreRecord(10039, Bytes(8).i32(0, 320).i32(4, 240)));
    EXPECT_EQ(out.Bytes(), expected.v());
    ASSERT_EQ(index.Entries().size(), 3u);
    // Offsets point at payloads, each behind 6 leading bytes: 29 + 6 = 35, then 35 + 20 + 6 = 61.
    EXPECT_EQ(index.Entries()[0], (SettingsIndexEntry{10000, -1, -1, -1, 35}));
    EXPECT_EQ(index.Entries()[1], (SettingsIndexEntry{10112, 0, -1, -1, 61}));
}
