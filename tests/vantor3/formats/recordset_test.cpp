#include "golden.h"
#include "vantor3/formats/recordset.h"

#include <gtest/gtest.h>

using namespace settings;
using settings_test::Bytes;

namespace {

// A settings chunk as the recording code writes it for a source with an arena: common settings,
// the recording folder, the arena with one circle, a static zone with a freehand shape and its
// points, a dynamic zone, the empty record and a reserved id. Built by hand from the tables.
Bytes ChunkExample()
{
    Bytes b;
    b.then(Bytes::Record(1000, Bytes(24).i32(0, 30).i32(4, 1).i32(8, 30).i32(12, 1).i32(16, 2)));
    b.then(Bytes::Record(1080, Bytes(8).i32(0, 4).text(4, "C:\\")));      // n = 4 with the NUL
    b.then(Bytes::Record(1022, Bytes(72).text(4, "Arena").i32(64, 1).i32(68, 2)));
    b.then(Bytes::Record(1025, Bytes(28).u8(0, 0).f32(8, 100).f32(12, 80).f32(16, 20).f32(20, 20)));
    b.then(Bytes::Record(1076, Bytes(72).i32(0, 0).text(4, "Zone 1").i32(64, 5).i32(68, 1)));
    b.then(Bytes::Record(1028, Bytes(12).u8(0, 1).f32(8, 0)));
    b.then(Bytes::Record(1029, Bytes(4).i32(0, 2).f32(4, 1).f32(8, 2).f32(12, 3).f32(16, 4)));
    b.then(Bytes::Record(1077, Bytes(80).i32(0, 1).text(4, "Zone 2").i32(68, 0).i32(72, -1)));
    b.then(Bytes::Record(1013, Bytes(0)));
    b.then(Bytes::Record(1005, Bytes(16).i32(0, 77)));
    b.then(Bytes::Record(1092, Bytes(8).u8(0, 1).u8(1, 1).i32(4, 5)));
    return b;
}

struct Loaded {
    SettingsRecordSet set;
    SettingsRecordSet::ReadOutcome outcome;
};

std::unique_ptr<Loaded> Load(const std::vector<uint8_t>& bytes)
{
    auto l = std::make_unique<Loaded>();
    MemoryStream stream(bytes);
    l->outcome = l->set.ReadAll(stream);
    return l;
}

std::vector<uint8_t> WriteBack(const SettingsRecordSet& set)
{
    MemoryStream out;
    for (size_t i = 0; i < set.Size(); ++i)
        set.At(i)->Write(out);
    return {out.Contents().begin(), out.Contents().end()};
}

} // namespace

TEST(SettingsRecordSet, ReadsChunkExampleAndWritesItBackByteForByte)
{
    Bytes chunk = ChunkExample();
    auto l = Load(chunk.v());
    EXPECT_FALSE(l->outcome.damaged) << l->outcome.problem.text;
    ASSERT_EQ(l->set.Size(), 11u);
    EXPECT_EQ(l->set.GetRecordCount(1022), 1);
    EXPECT_EQ(l->set.GetRecordCount(1013), 1);
    EXPECT_EQ(l->set.GetRecord(1013, 0)->StoredSize(), 4u);
    EXPECT_EQ(l->set.GetRecord(1080, 0)->As<Rec1080>()->Path(), "C:\\");
    auto points = l->set.GetRecord(1029, 0)->As<Rec1029>();
    ASSERT_TRUE(points);
    EXPECT_EQ(points->points[1], (PointF{3, 4}));
    // The reserved id is skipped by its table size: the record after it is intact.
    EXPECT_EQ(l->set.GetRecord(1092, 0)->As<Rec1092>()->maxWaitTimeBeforeInterrupting, 5);
    EXPECT_FALSE(l->set.GetRecord(1022, 0)->As<Rec1076>()); // another id's layout
    EXPECT_EQ(WriteBack(l->set), chunk.v());
}

TEST(SettingsRecordSet, WriterOutputReadsBackToTheSameBytes)
{
    MemoryStream stream;
    Rec1000 common;
    common.versionNumber = 30;
    common.numberOfSources = 1;
    SettingsRecordSet::WriteRecord(stream, common);
    Rec1073 led;
    led.maxNumLED = 3;
    led.ledThreshold = 200;
    SettingsRecordSet::WriteRecord(stream, led);
    Rec1016 leds(3);
    leds.active = {1, 1, 0};
    SettingsRecordSet::WriteRecord(stream, leds);
    SettingsRecordSet::WriteRecord(stream, Rec1080::ForPath("/data/x"));
    EXPECT_EQ(stream.Length(), 28u + 24u + (8u + 48u) + (8u + 8u));

    std::vector<uint8_t> first(stream.Contents().begin(), stream.Contents().end());
    auto l = Load(first);
    EXPECT_FALSE(l->outcome.damaged);
    EXPECT_EQ(l->set.Size(), 4u);
    EXPECT_EQ(WriteBack(l->set), first);
    EXPECT_EQ(l->set.GetRecord(1016, 0)->As<Rec1016>()->active, (std::vector<uint8_t>{1, 1, 0}));
}

// A chunk whose records end on an odd byte is padded to even: the pad byte is not read as a
// record, with or without the pad present in the stream.
TEST(SettingsRecordSet, OddLengthEndRule)
{
    Bytes odd = Bytes::Record(1093, Bytes(4).i32(0, 5)).then(Bytes::Record(1080, Bytes(5).i32(0, 1)));
    ASSERT_EQ(odd.size() % 2, 1u);
    auto unpadded = Load(odd.v());
    EXPECT_FALSE(unpadded->outcome.damaged);
    EXPECT_EQ(unpadded->set.Size(), 2u);

    Bytes padded = odd;
    padded.then(Bytes(1));
    MemoryStream stream(padded.v());
    EXPECT_EQ(GetEvenStreamLength(stream), padded.size());
    SettingsRecordSet set;
    EXPECT_FALSE(set.ReadAll(stream).damaged);
    EXPECT_EQ(set.Size(), 2u);
}

TEST(SettingsRecordSet, FindNthAndFindNext)
{
    // Two arenas, each followed by zones: A1 Z Z A2 Z (zones of both kinds).
    Bytes b;
    b.then(Bytes::Record(1022, Bytes(72).i32(0, 0)));
    b.then(Bytes::Record(1023, Bytes(72).i32(0, 0)));
    b.then(Bytes::Record(1024, Bytes(80).i32(0, 1)));
    b.then(Bytes::Record(1022, Bytes(72).i32(0, 1)));
    b.then(Bytes::Record(1023, Bytes(72).i32(0, 2)));
    auto l = Load(b.v());
    const SettingsRecordSet& s = l->set;
    ASSERT_EQ(s.Size(), 5u);

    EXPECT_EQ(s.FindNth(1022, 0, 1023, 1024, 3), s.At(4)); // counted from the start of the vector
    EXPECT_EQ(s.FindNth(1022, 0, 1023, 1024, 4), nullptr);
    EXPECT_EQ(s.FindNth(1022, 2, 1023, 1024, 0), s.At(3)); // the second arena
    EXPECT_EQ(s.FindNth(1022, 2, 1023, 1024, 1), s.At(4));
    EXPECT_EQ(s.FindNth(1022, 3, 1023, 1024, 0), nullptr);
    EXPECT_EQ(s.FindNth(1022, 0, 1023, 1024, 0), nullptr);

    EXPECT_EQ(s.FindNext(s.At(0), 1), s.At(1));
    EXPECT_EQ(s.FindNext(s.At(1), 3), s.At(4));
    EXPECT_EQ(s.FindNext(s.At(4), 1), nullptr);
    SettingsRecord stranger(1022, std::vector<uint8_t>(72));
    EXPECT_EQ(s.FindNext(&stranger, 1), nullptr);

    EXPECT_EQ(s.GetRecord(1044, -1), nullptr);
    EXPECT_EQ(s.GetRecord(1022, 2), nullptr);
    EXPECT_EQ(s.GetRecord(999, 0), nullptr);
    EXPECT_EQ(s.GetRecordCount(1112), 0);

    // With only one arena, the second is none.
    auto one = Load(Bytes::Record(1022, Bytes(72)).v());
    EXPECT_EQ(one->set.FindNth(1022, 2, 1023, 1024, 0), nullptr);
}

// A chunk cut at any byte keeps exactly the records that end before the cut; a cut inside a
// record refuses it as damaged.
TEST(SettingsRecordSet, TruncatedAtEveryPrefixKeepsWholeRecordsOnly)
{
    Bytes chunk = ChunkExample();
    // Record ends, from a clean read.
    std::vector<size_t> ends;
    {
        MemoryStream s(chunk.v());
        SettingsRecordSet set;
        while (auto r = set.ReadSet(s))
            ends.push_back(s.Position());
    }
    ASSERT_EQ(ends.size(), 11u);
    for (size_t len = 0; len < chunk.size(); ++len) {
        std::vector<uint8_t> cut(chunk.v().begin(), chunk.v().begin() + static_cast<std::ptrdiff_t>(len));
        auto l = Load(cut);
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= len)
            ++whole;
        bool atBoundary = len == 0 || (whole > 0 && (ends[whole - 1] == len || ends[whole - 1] + 1 == len));
        // A cut one byte behind a record end on an odd position is that record's pad byte.
        if (whole > 0 && ends[whole - 1] + 1 == len && ends[whole - 1] % 2 == 0)
            atBoundary = false;
        EXPECT_EQ(l->set.Size(), whole) << "cut at " << len;
        EXPECT_EQ(l->outcome.damaged, !atBoundary) << "cut at " << len;
    }
}

TEST(SettingsRecordSet, DamagedRecordsAreRefusedAtThatPoint)
{
    Bytes good = Bytes::Record(1093, Bytes(4).i32(0, 5));
    struct Case {
        const char* what;
        Bytes bad;
        int32_t id;
        const char* text;
    };
    Case cases[] = {
        {"id below the range", Bytes(4).i32(0, 999), 999, "Wrong Struct Id in ReadSet : Id = 999!"},
        {"id above the range", Bytes(4).i32(0, 1112), 1112, "Wrong Struct Id in ReadSet : Id = 1112!"},
        {"count beyond payload", Bytes::Record(1029, Bytes(4).i32(0, 1000).then(Bytes(16))), 1029,
         "Damaged settings record in ReadSet : Id = 1029!"},
        {"negative count", Bytes::Record(1064, Bytes(4).i32(0, -3)), 1064,
         "Damaged settings record in ReadSet : Id = 1064!"},
        {"fixed payload cut", Bytes::Record(1107, Bytes(100)), 1107,
         "Damaged settings record in ReadSet : Id = 1107!"},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        b.then(c.bad).then(good); // nothing after the damage is used
        auto l = Load(b.v());
        EXPECT_EQ(l->set.Size(), 1u) << c.what;
        EXPECT_TRUE(l->outcome.damaged) << c.what;
        EXPECT_EQ(l->outcome.id, c.id) << c.what;
        EXPECT_EQ(l->outcome.offset, good.size()) << c.what;
        EXPECT_EQ(l->outcome.problem.text, c.text) << c.what;
        EXPECT_EQ(l->outcome.problem.title, "Error in reading AVI data!") << c.what;
    }
}

TEST(SettingsRecordSet, StreamHelpers)
{
    MemoryStream s;
    WriteToStream(s, "abc", 3);
    EXPECT_EQ(GetEvenStreamLength(s), 4u);
    std::vector<uint8_t> buf;
    EXPECT_EQ(ReadStreamContents(s, buf), 3u);
    EXPECT_EQ(buf, (std::vector<uint8_t>{'a', 'b', 'c'}));
    RewindStream(s);
    EXPECT_EQ(s.Position(), 0u);
}
