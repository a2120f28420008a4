/*
 * Checks the types that turn settings records into payload bytes and back. Fixed-size records are
 * written with their defaults and measured against the type table, and a few are compared with
 * bytes laid out by hand, which pins the offsets of their fields. Tables with a count are written,
 * measured and read back. The last test joins the parts: it writes a whole store, scans it, and
 * passes each span found through Read and Write to rebuild the same bytes.
 */
#include "golden.h"
#include "vantor3/formats/storerecords.h"

#include <gtest/gtest.h>

using namespace settings;
using settings_test::Bytes;

namespace {

// The result of Write isn't looked at, so a failed write shows up as wrong bytes in the caller's
// comparison.
template <class T> std::vector<uint8_t> Serialize(const T& rec)
{
    ByteWriter w;
    rec.Write(w);
    return w.Take();
}

} // namespace

TEST(SettingsStoreRecords, EveryFieldTableWritesItsTypeTableSize)
{
    // The outer lambda is called at once with the tuple's indices, and the fold over the comma
    // runs the inner one for each type. A layout is covered as soon as it joins
    // StoreRecordLayoutsA.
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using T = std::tuple_element_t<I, StoreRecordLayoutsA>;
                ByteWriter w;
                EXPECT_TRUE(T{}.Write(w)) << T::kType;
                // The two sizes are kept apart, one in the fields and one in the type table. If
                // they disagreed, a scan would look for the next head in the wrong place.
                EXPECT_EQ(w.Size(), FindStoreType(T::kType)->fixedSize) << T::kType;
                T back;
                ByteReader r(w.Bytes());
                EXPECT_TRUE(back.Read(r)) << T::kType;
                // Comparing bytes spares the record types an equality operator.
                EXPECT_EQ(Serialize(back), w.Bytes()) << T::kType;
            }(),
            ...);
    }(std::make_index_sequence<std::tuple_size_v<StoreRecordLayoutsA>>{});
}

TEST(SettingsStoreRecords, GoldenViewInformationAndOverlay)
{
    Store10112 view;
    view.source = 1;
    view.sourceType = 1;
    view.cameraFrameRate = 30;
    view.frameWidth = 640;
    view.frameHeight = 480;
    view.hasArena = 1;
    view.arenaTransparency = 0.5f;
    view.numZoneSequences = 2;
    view.numTrackingEvents = 3;
    EXPECT_EQ(Serialize(view), Bytes(36).i32(0, 1).i32(4, 1).i32(8, 30).i32(12, 640).i32(16, 480).i32(20, 1)
                                   .f32(24, 0.5f).i32(28, 2).i32(32, 3).v());

    Store10111 overlay;
    overlay.source = 2;
    overlay.timeCodeVisible = 1;
    overlay.timeCodeLocation = 3;
    overlay.timeCodeFormat = 1;
    overlay.timeCodeColour = {255, 0, 0};
    overlay.coordinateFileForMvz = 1;
    overlay.coordinateFileKind = 1;
    overlay.frameNumberVisible = 1;
    overlay.fileNameVisible = 1;
    overlay.fileNameLocation = 2;
    overlay.fileNameColour = {0, 255, 0};
    overlay.nthFrameVisible = 1;
    overlay.nthFrameLocation = 4;
    overlay.nthFrameColour = {0, 0, 255};
    // The 32-bit fields sit on multiples of 4, so single bytes can leave zero gaps: 5 to 7 after
    // the flag at 4, and 26 to 27 after the flags at 24 and 25. A colour takes three bytes, and a
    // flag may fill the fourth, as at 19.
    EXPECT_EQ(Serialize(overlay), Bytes(44).i32(0, 2).u8(4, 1).i32(8, 3).i32(12, 1).rgb(16, 255, 0, 0).u8(19, 1)
                                      .i32(20, 1).u8(24, 1).u8(25, 1).i32(28, 2).rgb(32, 0, 255, 0).u8(35, 1)
                                      .i32(36, 4).rgb(40, 0, 0, 255).v());

    Store10061 con;
    con.name = std::string(51, 'n'); // 51 characters fill the 52-byte field with the NUL last
    // The name field covers offsets 8 to 59. The -1 defaults right behind it, at 60 and 64, would
    // show an overrun.
    EXPECT_EQ(Serialize(con), Bytes(72).text(8, std::string(51, 'n')).i32(60, -1).i32(64, -1).v());
}

// Each table's own writer and the scan's length rule agree, and what is written reads back.
TEST(SettingsStoreRecords, TablesRoundTripWithTheScanLengths)
{
    LedColorTable leds(3);
    leds.key = 1;
    leds.colours[0] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    leds.active = {1, 0, 1};
    MarkerColorTable markers(12);
    // Index 11 is the last of 12, so a loop that stops one short changes the bytes.
    markers.thresholds[11] = 99;
    MarkerHsvTable hsv(12);
    hsv.hue[0] = 359;
    hsv.bytes[3][11] = 7;
    hsv.valueTolerance[5] = 3;
    MarkerAreaTable areas(12);
    areas.maxArea[0] = 5000;
    ByteArray bytes(3);
    bytes.values = {1, 1, 0};
    PointArray points(2);
    points.points = {{1, 2}, {3, 4}};

    auto check = [](auto table, uint16_t type, size_t size) {
        auto bytes = Serialize(table);
        EXPECT_EQ(bytes.size(), size) << type;
        ByteReader lr(bytes);
        // A PointArray is just the tail of a 10028 payload, from offset 20 on, so the length rule
        // for the whole payload doesn't fit these bytes. The type serves as a label here.
        if (type != 10028) {
            EXPECT_EQ(StorePayloadLength(*FindStoreType(type), lr), size) << type;
        }
        // Made without a count, so Read has to take the size from the bytes.
        decltype(table) back;
        ByteReader r(bytes);
        EXPECT_TRUE(back.Read(r)) << type;
        EXPECT_EQ(Serialize(back), bytes) << type;
    };
    check(leds, 10016, 56);
    check(markers, 10018, 212);
    check(hsv, 10065, 140);
    check(areas, 10093, 104);
    check(bytes, 10020, 11);
    // 16 bytes ahead of the points, then 2 x 8 for the points themselves.
    check(points, 10028, 16 + 16);

    // The three colours fill offsets 8 to 16, 36 zero bytes follow up to 52, and the active flags
    // end the 56 bytes at 53 to 55.
    Bytes golden = Bytes(8).i32(0, 1).i32(4, 3).rgb(8, 1, 2, 3).rgb(11, 4, 5, 6).rgb(14, 7, 8, 9)
                       .then(Bytes(36)).u8(53, 1).u8(54, 0).u8(55, 1);
    EXPECT_EQ(Serialize(leds), golden.v());

    // At 11 bytes per marker, 13 markers would need 143 bytes, but 132 follow the count. Read must
    // report failure.
    Bytes tooMany = Bytes(8).i32(0, 0).i32(4, 13).then(Bytes(11 * 12));
    MarkerHsvTable refused;
    ByteReader r(tooMany.v());
    EXPECT_FALSE(refused.Read(r));
}

// A whole store written from the field tables equals the bytes laid out by hand, and scanning
// it, reading each record and writing it again gives the same file.
TEST(SettingsStoreRecords, WholeStoreWriteScanReadWriteIsIdentical)
{
    ByteWriter w;
    AppendStoreHeader(w);
    // The type comes from the record's kType; decay_t strips the const and the reference from
    // decltype(rec) to reach it.
    auto put = [&](const auto& rec) {
        ByteWriter p;
        rec.Write(p);
        AppendStoreRecord(w, std::decay_t<decltype(rec)>::kType, p.Bytes());
    };
    // The version isn't set here, yet the golden bytes carry 420, which is this record's default.
    Store10000 common;
    common.numberOfSources = 1;
    common.cameraFrameRate = 30;
    common.filePlaySpeed = 1;
    common.trackingMode = 2;
    put(common);
    Store10075 armed;
    armed.computeEventsWhenArmed = 1;
    put(armed);
    Store10112 view;
    view.sourceType = 1;
    view.frameWidth = 640;
    view.frameHeight = 480;
    put(view);
    ByteArray avg(3);
    avg.values = {1, 0, 1};
    ByteWriter tableBytes;
    avg.Write(tableBytes);
    AppendStoreRecord(w, 10020, tableBytes.Bytes());
    Store10060 sender;
    sender.netBiosName = "NoName";
    put(sender);

    Bytes golden = Bytes(29).text(0, "Mireval Application Settings");
    golden.then(Bytes::StoreRecord(10000, Bytes(20).i32(0, 420).i32(4, 1).i32(8, 30).i32(12, 1).i32(16, 2)));
    golden.then(Bytes::StoreRecord(10075, Bytes(1).u8(0, 1)));
    golden.then(Bytes::StoreRecord(10112, Bytes(36).i32(4, 1).i32(12, 640).i32(16, 480)));
    golden.then(Bytes::StoreRecord(10020, Bytes(11).i32(4, 3).u8(8, 1).u8(10, 1)));
    // The -1 at offset 0 is a default too, as the test sets just the name.
    golden.then(Bytes::StoreRecord(10060, Bytes(24).i32(0, -1).text(4, "NoName")));
    ASSERT_EQ(w.Bytes(), golden.v());

    StoreScan scan = ScanStore(w.Bytes());
    ASSERT_FALSE(scan.damaged) << scan.problem;
    ASSERT_EQ(scan.records.size(), 5u);
    ByteWriter again;
    AppendStoreHeader(again);
    for (const StoreRecordSpan& s : scan.records) {
        // The reader gets this payload alone, so a Read that takes too much can't draw on the next
        // record.
        ByteReader r(std::span<const uint8_t>(w.Bytes()).subspan(s.position, s.payloadSize));
        ByteWriter p;
        // Stays false for a type without a case below, so an unexpected record fails the test.
        bool ok = false;
        switch (s.type) {
        case 10000: { Store10000 x; ok = x.Read(r); x.Write(p); break; }
        case 10075: { Store10075 x; ok = x.Read(r); x.Write(p); break; }
        case 10112: { Store10112 x; ok = x.Read(r); x.Write(p); break; }
        case 10020: { ByteArray x; ok = x.Read(r); x.Write(p); break; }
        case 10060: { Store10060 x; ok = x.Read(r); x.Write(p); break; }
        }
        EXPECT_TRUE(ok) << s.type;
        AppendStoreRecord(again, s.type, p.Bytes());
    }
    // Equality covers the header, the heads and the order of records as well as the payloads.
    EXPECT_EQ(again.Bytes(), w.Bytes());
}
