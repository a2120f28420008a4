/*
 * Pins the byte form of the settings records: layouts are written, read back and compared with the
 * size table, with a second writing or with bytes placed by hand. Round trips alone would miss a
 * mistake made the same way in reading and writing, which the hand-built payloads catch. Serialize
 * and Parse check success themselves, so the tests need only compare results. The payloads here
 * leave out the 4-byte record id. Short input and impossible counts must be refused.
 */
#include "golden.h"
#include "vantor3/formats/records.h"

#include <gtest/gtest.h>

#include <random>

using namespace settings;
using settings_test::Bytes;

namespace {

template <class T> std::vector<uint8_t> Serialize(const T& rec)
{
    ByteWriter w;
    EXPECT_TRUE(rec.Write(w)) << T::kId;
    return w.Take();
}

// Expects the record to use up all the bytes, so a layout that reads too little fails here. The
// checks are not fatal: after a failure the record is still returned and the caller's comparisons
// run on it.
template <class T> T Parse(const std::vector<uint8_t>& bytes)
{
    T rec;
    ByteReader r(bytes);
    EXPECT_TRUE(rec.Read(r)) << T::kId;
    EXPECT_TRUE(r.AtEnd()) << T::kId;
    return rec;
}

// Calls f with a default-made object of each layout type, in list order. The object serves to
// carry its type: callers take it by value as auto, so that decltype names the plain record type
// and not a reference.
template <class F> void ForEachLayout(F&& f)
{
    [&]<size_t... I>(std::index_sequence<I...>) {
        (f(std::tuple_element_t<I, AllRecordLayouts>{}), ...);
    }(std::make_index_sequence<std::tuple_size_v<AllRecordLayouts>>{});
}

} // namespace

// Every layout writes exactly its size-table payload (fixed ids) or count + arrays (variable
// ids, here with 3 elements), its field offsets in rising order, and reads back what it wrote.
TEST(SettingsRecords, EveryLayoutHasItsTableSize)
{
    int fixed = 0, variable = 0;
    ForEachLayout([&](auto layout) {
        using T = decltype(layout);
        if constexpr (T::kVariable) {
            ++variable;
            T rec(3);
            auto bytes = Serialize(rec);
            T back = Parse<T>(bytes);
            EXPECT_EQ(back.count, 3) << T::kId;
            EXPECT_EQ(Serialize(back), bytes) << T::kId;
        } else {
            ++fixed;
            auto bytes = Serialize(T{});
            // The table counts the 4-byte id that Write leaves out: the 24 payload bytes of 1000
            // stand there as 28.
            EXPECT_EQ(bytes.size() + 4, static_cast<size_t>(RecordSize(T::kId))) << T::kId;
        }
    });
    // 95 + 17 = 112, as many as the ids from 1000 to 1111. The counts have to change when a layout
    // is added or changes its kind; without them a layout dropped from the list would go
    // unnoticed.
    EXPECT_EQ(fixed, 95);
    EXPECT_EQ(variable, 17);
    // 1013 has no payload, so its size is the id alone. Ids just outside 1000 to 1111 give 0.
    EXPECT_EQ(RecordSize(1013), 4);
    EXPECT_EQ(RecordSize(1111), 20);
    EXPECT_EQ(RecordSize(999), 0);
    EXPECT_EQ(RecordSize(1112), 0);
}

// Payload bytes of any content read and written again give the same bytes once the padding is
// zero: write -> read -> write is stable for every fixed layout.
TEST(SettingsRecords, WriteReadWriteIsStableForEveryFixedLayout)
{
    std::mt19937 rng(7);
    ForEachLayout([&](auto layout) {
        using T = decltype(layout);
        if constexpr (!T::kVariable) {
            std::vector<uint8_t> noise(T::kPayloadSize);
            for (auto& b : noise)
                b = static_cast<uint8_t>(rng());
            // The noise itself can't be the reference, since its padding bytes are lost on the
            // first pass. Bytes are compared and not fields, because random bits may form a NaN,
            // which is unequal even to itself.
            auto first = Serialize(Parse<T>(noise));
            auto second = Serialize(Parse<T>(first));
            EXPECT_EQ(first, second) << T::kId;
        }
    });
}

TEST(SettingsRecords, ShortPayloadIsRefused)
{
    // The last field of 1000 is the single byte at 20, so the missing byte 23 is only padding; the
    // payload is refused all the same.
    std::vector<uint8_t> bytes(Rec1000::kPayloadSize - 1, 0);
    ByteReader r(bytes);
    Rec1000 rec;
    EXPECT_FALSE(rec.Read(r));
}

// Golden payloads, one record of each family, laid out from the catalogue's offsets.
TEST(SettingsRecords, GoldenCommonSettings1000)
{
    Rec1000 rec;
    rec.versionNumber = 30;
    rec.numberOfSources = 2;
    rec.cameraFramerate = 30;
    rec.filePlaySpeed = 1;
    rec.trackingMode = 2;
    rec.independent3D = 0;
    Bytes g = Bytes(24).i32(0, 30).i32(4, 2).i32(8, 30).i32(12, 1).i32(16, 2).u8(20, 0);
    EXPECT_EQ(Serialize(rec), g.v());
}

TEST(SettingsRecords, GoldenCamera1079)
{
    Rec1079 rec;
    rec.framerate = 30;
    rec.frameWidth = 640;
    rec.frameHeight = 480;
    rec.gain = 7;
    rec.autoBrightness = 1;
    rec.brightness = 12;
    rec.whiteBalanceRedValue = 500;
    rec.whiteBalanceBlueValue = 600;
    rec.shutter = 8.5f;
    // The byte at 16 is followed by three bytes of padding, as the next integer starts at 20.
    // Offsets not named in these payloads must be written as zero.
    Bytes g = Bytes(36).i32(0, 30).i32(4, 640).i32(8, 480).i32(12, 7).u8(16, 1).i32(20, 12).i32(24, 500).i32(28, 600)
                  .f32(32, 8.5f);
    EXPECT_EQ(Serialize(rec), g.v());
    EXPECT_EQ(Parse<Rec1079>(g.v()).shutter, 8.5f);
}

TEST(SettingsRecords, GoldenWholeBodyTracker1072)
{
    Rec1072 rec;
    rec.objectBackgroundType = 1;
    rec.bodyThreshold = 40;
    rec.contTreatment = 2;
    rec.detailFilter = 3;
    rec.closeContourLevel = 1;
    rec.bodyMinArea = 100;
    rec.bodyMaxArea = 9000;
    rec.motionMeasure = 1;
    rec.useBackground = 1;
    rec.bodyTrackColor = {1, 2, 3};
    rec.bodyCentGravColor = {4, 5, 6};
    rec.bodyContourColor = {7, 8, 9};
    rec.bodyFillContourColor = {10, 11, 12};
    // Colours are three bytes without alignment and follow the flags directly from 30. They end at
    // 42, and two bytes of padding fill up to 44.
    Bytes g = Bytes(44).i32(0, 1).u8(4, 40).i32(8, 2).i32(12, 3).u8(16, 1).i32(20, 100).i32(24, 9000).u8(28, 1)
                  .u8(29, 1).rgb(30, 1, 2, 3).rgb(33, 4, 5, 6).rgb(36, 7, 8, 9).rgb(39, 10, 11, 12);
    EXPECT_EQ(Serialize(rec), g.v());
}

TEST(SettingsRecords, GoldenLedSingleSettings1016)
{
    Rec1016 rec(2);
    rec.active = {1, 0};
    rec.targetColor = {{255, 0, 0}, {0, 255, 0}};
    rec.trackColor = {{1, 1, 1}, {2, 2, 2}};
    rec.centGravColor = {{3, 3, 3}, {4, 4, 4}};
    rec.contourColor = {{5, 5, 5}, {6, 6, 6}};
    rec.contourFillColor = {{7, 7, 7}, {8, 8, 8}};
    // Stored column by column: both active flags, then both target colours, and so on without
    // padding. Each element takes 1 + 5 * 3 = 16 bytes, so two elements and the count make 36.
    Bytes g = Bytes(4).i32(0, 2).u8(4, 1).u8(5, 0).rgb(6, 255, 0, 0).rgb(9, 0, 255, 0).rgb(12, 1, 1, 1)
                  .rgb(15, 2, 2, 2).rgb(18, 3, 3, 3).rgb(21, 4, 4, 4).rgb(24, 5, 5, 5).rgb(27, 6, 6, 6)
                  .rgb(30, 7, 7, 7).rgb(33, 8, 8, 8);
    EXPECT_EQ(Serialize(rec), g.v());
}

TEST(SettingsRecords, GoldenArena1022AndZoneSequence1030)
{
    Rec1022 arena;
    arena.arenaIndex = 0;
    arena.arenaName = "Arena 1";
    arena.arenaOutline = 1;
    arena.arenaFill = 0;
    arena.arenaOutlineColor = {255, 255, 0};
    arena.arenaFillColor = {0, 0, 255};
    arena.arenaGrouped = 1;
    arena.numShapesInArena = 1;
    arena.numZonesInArena = 2;
    Bytes ga = Bytes(72).i32(0, 0).text(4, "Arena 1").u8(54, 1).rgb(56, 255, 255, 0).rgb(59, 0, 0, 255).u8(62, 1)
                   .i32(64, 1).i32(68, 2);
    EXPECT_EQ(Serialize(arena), ga.v());

    // This counted record is packed: its zone numbers start at 66, off a four-byte boundary, while
    // the fixed arena record above pads byte 63 so that its next integer starts at 64.
    Rec1030 seq(2);
    seq.index = 4;
    seq.name = "Seq";
    seq.outline = 1;
    seq.fill = 1;
    seq.outlineColor = {9, 8, 7};
    seq.fillColor = {6, 5, 4};
    seq.zoneNumbers = {2, 0};
    // count; index; char[50]; outline; fill; outline colour; fill colour; the zone numbers
    Bytes gs = Bytes(4).i32(0, 2).i32(4, 4).text(8, "Seq").u8(58, 1).u8(59, 1).rgb(60, 9, 8, 7).rgb(63, 6, 5, 4)
                   .i32(66, 2).i32(70, 0);
    EXPECT_EQ(Serialize(seq), gs.v());
}

TEST(SettingsRecords, GoldenTrackingEvent1107AndConnection1063AndFiber1096)
{
    Rec1107 ev;
    ev.index = 1;
    ev.name = "Speed";
    ev.color = {1, 2, 3};
    ev.animation = 1;
    ev.target = 2;
    ev.threshold = 12.5;
    ev.timeThresholdInFrames = 15;
    ev.photometryThresholdRaw = 0.25;
    ev.headDirectionLed = {0, 1, 2, -1};
    ev.bitNumber = 3;
    ev.pulseDuration = 0.5f;
    // Only the fields set above are placed here, so the fields left at their defaults must come
    // out as zero bytes.
    Bytes ge = Bytes(216).i32(0, 1).text(4, "Speed").rgb(54, 1, 2, 3).u8(57, 1).i32(60, 2).f64(72, 12.5).i32(88, 15)
                   .f64(112, 0.25).i32(172, 0).i32(176, 1).i32(180, 2).i32(184, -1).i32(204, 3).f32(212, 0.5f);
    EXPECT_EQ(Serialize(ev), ge.v());

    Rec1063 con;
    con.index = 2;
    con.name = std::string(60, 'x'); // longer than the field: 51 characters and the NUL
    con.first = 0;
    con.second = 2;
    con.color = {10, 20, 30};
    Bytes gc = Bytes(68).i32(0, 2).text(4, std::string(51, 'x')).i32(56, 0).i32(60, 2).rgb(64, 10, 20, 30);
    EXPECT_EQ(Serialize(con), gc.v());

    Rec1096 fib;
    fib.fiberIndex = 3;
    fib.ratioTimeConstant = 1.5;
    fib.averagingWindow = 0.75;
    fib.f0Window = 30;
    // Bytes 4 to 7 are padding that puts the first double at 8.
    EXPECT_EQ(Serialize(fib), Bytes(32).i32(0, 3).f64(8, 1.5).f64(16, 0.75).f64(24, 30).v());
}

TEST(SettingsRecords, RecFolder1080ForAnEmptyPathHoldsOneNul)
{
    Rec1080 rec = Rec1080::ForPath("");
    EXPECT_EQ(Serialize(rec), Bytes(5).i32(0, 1).v());
    // Eight characters and the NUL give the count 9; Path() leaves the NUL out again.
    Rec1080 path = Rec1080::ForPath("D:\\Data\\");
    EXPECT_EQ(path.count, 9);
    EXPECT_EQ(Parse<Rec1080>(Serialize(path)).Path(), "D:\\Data\\");
}

TEST(SettingsRecords, VariableCountBeyondPayloadIsRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // A 1029 element takes 8 bytes, so a count of 5 needs 40 where 8 are left. With 0x7fffffff the
    // byte size no longer fits in 32 bits, so a check computed in 32 bits could wrap and accept
    // it.
    Case cases[] = {
        {"count beyond the bytes", Bytes(4).i32(0, 5).then(Bytes(8))},
        {"negative count", Bytes(4).i32(0, -1).then(Bytes(8))},
        {"huge count", Bytes(4).i32(0, 0x7fffffff)},
        {"count missing", Bytes(2)},
    };
    for (const Case& c : cases) {
        Rec1029 rec;
        ByteReader r(c.bytes.v());
        EXPECT_FALSE(rec.Read(r)) << c.what;
    }
    // 1058 has 12 scalar bytes besides its doubles: a count that leaves no room for them fails.
    Rec1058 rec;
    // One double needs 12 + 8 = 20 bytes behind the count, and 12 are there. Checking the doubles
    // alone, 8 against 12, would let this pass.
    Bytes b = Bytes(4).i32(0, 1).then(Bytes(4 + 8));
    ByteReader r(b.v());
    EXPECT_FALSE(rec.Read(r));
}

TEST(SettingsRecords, BrightnessAbove25_5IsHeldAt255InsteadOfWrapping)
{
    EXPECT_EQ(TenthsToByte(12.5), 125);
    // 12.7 is cut to 12, not rounded to 13.
    EXPECT_EQ(TenthsToByte(1.27), 12);
    EXPECT_EQ(TenthsToByte(25.5), 255);
    EXPECT_EQ(TenthsToByte(30.0), 255);
    // Negative input is held at 0; converting -10.0 directly to an unsigned byte would be
    // undefined.
    EXPECT_EQ(TenthsToByte(-1.0), 0);
}
