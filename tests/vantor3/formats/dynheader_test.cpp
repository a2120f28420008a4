/*
 * Checks the per-frame layout from both ends: the recording side adds entries, makes its buffers,
 * sets values and stores a block; the playback side decodes the header, makes its buffers and
 * loads that block. A header is a run of 8-byte pairs of id and count, and it alone fixes the
 * order and size of the values in a block. Expected bytes are placed by hand at absolute offsets,
 * so a layout change shows even when writer and reader still agree.
 */
#include "golden.h"
#include "vantor3/formats/dynheader.h"

#include <gtest/gtest.h>

using settings_test::Bytes;

// The three positions share one header pair with count 3, so the header takes 3 * 8 = 24 bytes. In
// the block each position repeats the id 2002 before its x and y: 16 for the time, 8 for the
// number and 3 * 12 for the positions make 60.
TEST(DynHeader, ThreeLedsNoEventsGive24ByteHeaderAnd60ByteBlock)
{
    DynHeader h;
    h.AddFrameTime();
    h.AddFrameNumber();
    h.AddPositions(3);
    h.MakeBuffers4DynValues();
    std::vector<uint8_t> header = h.BuildHeader();
    Bytes golden = Bytes(24).i32(0, 2000).i32(4, 1).i32(8, 2001).i32(12, 1).i32(16, 2002).i32(20, 3);
    EXPECT_EQ(header, golden.v());
    EXPECT_EQ(h.HeaderSize(), 24u);
    EXPECT_EQ(h.BlockSize(), 60u);

    h.SetFrameTime(1.25);
    h.SetFrameNumber(77);
    h.SetPosition(0, 1.5f, 2.5f);
    h.SetPosition(2, 10.f, 20.f);
    std::vector<uint8_t> block(60);
    ASSERT_TRUE(h.StoreValues(block));
    // The time is a double at offset 8, so bytes 4 to 7 behind its id are padding. Position 1 was
    // not set: its id still stands at 36 and its coordinates stay zero.
    Bytes expected = Bytes(60).i32(0, 2000).f64(8, 1.25).i32(16, 2001).i32(20, 77).i32(24, 2002).f32(28, 1.5f)
                         .f32(32, 2.5f).i32(36, 2002).i32(48, 2002).f32(52, 10.f).f32(56, 20.f);
    EXPECT_EQ(block, expected.v());
}

// Build -> decode -> build gives the same header, and a block stored by the recording side is
// read back with the same values on the playback side.
TEST(DynHeader, DecodeOfBuiltHeaderGivesTheSameLayoutAndValues)
{
    DynHeader rec;
    rec.AddFrameTime();
    rec.AddFrameNumber();
    rec.AddPositions(1);
    rec.AddEntry3000();
    rec.AddEntry3001();
    for (int32_t id : {2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2004})
        EXPECT_TRUE(rec.AddEvent2header(id));
    rec.MakeBuffers4DynValues();
    std::vector<uint8_t> header = rec.BuildHeader();
    // Five fixed entries and nine events make 14 pairs. Unlike positions, a repeated event id gets
    // its own pair; the second 2004 is reached by index 1 below.
    EXPECT_EQ(header.size(), 8u * 14);
    // Event values differ in size by id: 16 bytes for 2005 and 2006, 8 for 2011 and 12 for the
    // others.
    EXPECT_EQ(rec.BlockSize(), 16u + 8 + 12 + 8 + 8 + (12 + 16 + 16 + 12 + 12 + 12 + 12 + 8 + 12));
    rec.SetFrameTime(3.5);
    rec.SetFrameNumber(12);
    rec.SetPosition(0, 4.f, 5.f);
    rec.SetEntry3000(0x12345);
    rec.SetEntry3001(0x1FF);
    rec.SetEventValue(2005, 0, {1, 7.5f, 2.5f});
    rec.SetEventValue(2004, 1, {1, 9.f, 0});
    rec.SetEventValue(2011, 0, {1, 0, 0});
    std::vector<uint8_t> block(rec.BlockSize());
    ASSERT_TRUE(rec.StoreValues(block));

    DynHeader play;
    ASSERT_TRUE(play.DecodeDynHeader(header));
    play.MakeBuffers4DynValues();
    EXPECT_EQ(play.BuildHeader(), header);
    EXPECT_EQ(play.BlockSize(), rec.BlockSize());
    ASSERT_TRUE(play.LoadValues(block));
    EXPECT_EQ(play.GetTime(), 3.5);
    EXPECT_EQ(play.GetFrameNumber(), 12);
    EXPECT_EQ(play.GetPosition(0)->x, 4.f);
    EXPECT_FALSE(play.GetPosition(1));
    EXPECT_EQ(play.GetEntry3000(), 0x2345); // the low 16 bits
    EXPECT_EQ(play.GetEntry3001(), 0xFF);
    EXPECT_EQ(play.GetEventValue(2005, 0), (DynEventValue{1, 7.5f, 2.5f}));
    EXPECT_EQ(play.GetEventValue(2004, 1), (DynEventValue{1, 9.f, 0}));
    EXPECT_EQ(play.GetEventValue(2011, 0), (DynEventValue{1, 0, 0}));
    EXPECT_FALSE(play.GetEventValue(2004, 2));
    EXPECT_EQ(play.GetEventCount(), 9);
    EXPECT_EQ(play.GetEventCount(2004), 2);
}

TEST(DynHeader, HeaderOrders)
{
    // Events right after 3001: their values follow the 3001 value.
    Bytes h1 = Bytes(8 * 4).i32(0, 2000).i32(4, 1).i32(8, 2001).i32(12, 1).i32(16, 3001).i32(20, 1).i32(24, 2010)
                   .i32(28, 1);
    DynHeader a;
    ASSERT_TRUE(a.DecodeDynHeader(h1.v()));
    a.MakeBuffers4DynValues();
    EXPECT_EQ(a.BlockSize(), 16u + 8 + 8 + 12);
    // The ids of the time and the number stay zero in this block and it still loads: loading goes
    // by the decoded layout, not by the ids in the block.
    Bytes block = Bytes(44).i32(24, 3001).i32(28, 5).i32(32, 2010).u8(36, 1).f32(40, 0);
    ASSERT_TRUE(a.LoadValues(block.v()));
    EXPECT_EQ(a.GetEntry3001(), 5);
    EXPECT_EQ(a.GetEventValue(2010, 0)->state, 1);

    // A header whose first entry is an event is events only.
    Bytes h2 = Bytes(16).i32(0, 2007).i32(4, 1).i32(8, 2004).i32(12, 3);
    DynHeader b;
    ASSERT_TRUE(b.DecodeDynHeader(h2.v()));
    EXPECT_EQ(b.GetEventCount(), 2); // the count 3 of an event entry is not used
    EXPECT_EQ(b.BlockSize(), 24u);
    EXPECT_EQ(b.PositionCount(), 0);
}

TEST(DynHeader, WrongEventIdIsReportedAndNotAdded)
{
    DynHeader h;
    EXPECT_FALSE(h.AddEvent2header(2012));
    auto problems = h.TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "Wrong Event Id in AddEvent2header : Id = 2012!");
    EXPECT_EQ(problems[0].title, "Error in reading AVI data!");
    EXPECT_EQ(h.GetEventCount(), 0);
    EXPECT_EQ(h.BlockSize(), 0u);
}

TEST(DynHeader, ShortValueBlockIsNotLoaded)
{
    DynHeader h;
    h.AddFrameTime();
    h.AddFrameNumber();
    h.MakeBuffers4DynValues();
    // Time and number need 16 + 8 = 24 bytes. At 23 the number lacks its last byte; a partial copy
    // would leave 0xAA bytes in it, so the number must still read 0.
    std::vector<uint8_t> shortBlock(23, 0xAA);
    EXPECT_FALSE(h.LoadValues(shortBlock));
    EXPECT_EQ(h.GetFrameNumber(), 0);
    std::vector<uint8_t> smallDst(10);
    EXPECT_FALSE(h.StoreValues(smallDst));
}

TEST(DynHeader, DamagedHeadersStopAtTheDamage)
{
    struct Case {
        const char* what;
        Bytes header;
        // Block size of the entries accepted before the damage: 16 for the time alone, 28 for the
        // time and one 2004 event.
        size_t blockKept;
        const char* text;
    };
    // In the unknown entry case a valid 2001 follows the bad id. Adding it would give 24, so 16
    // shows that decoding ended there.
    Case cases[] = {
        {"entry cut short", Bytes(12).i32(0, 2000).i32(4, 1).i32(8, 2001), 16,
         "Per-frame header cut short in DecodeDynHeader : Id = 2001!"},
        {"negative count", Bytes(16).i32(0, 2000).i32(4, 1).i32(8, 2002).i32(12, -2), 16,
         "Damaged per-frame header in DecodeDynHeader : Id = 2002!"},
        {"huge count", Bytes(16).i32(0, 2000).i32(4, 1).i32(8, 2002).i32(12, 0x7fffffff), 16,
         "Damaged per-frame header in DecodeDynHeader : Id = 2002!"},
        {"unknown entry", Bytes(24).i32(0, 2000).i32(4, 1).i32(8, 2500).i32(12, 1).i32(16, 2001).i32(20, 1), 16,
         "Wrong Entry Id in DecodeDynHeader : Id = 2500!"},
        {"fixed entry among events", Bytes(24).i32(0, 2000).i32(4, 1).i32(8, 2004).i32(12, 1).i32(16, 2002).i32(20, 1),
         28, "Wrong Event Id in DecodeDynHeader : Id = 2002!"},
        {"empty", Bytes(0), 0, "Empty per-frame header in DecodeDynHeader : Id = 0!"},
    };
    for (const Case& c : cases) {
        DynHeader h;
        EXPECT_FALSE(h.DecodeDynHeader(c.header.v())) << c.what;
        EXPECT_EQ(h.BlockSize(), c.blockKept) << c.what;
        auto problems = h.TakeProblems();
        ASSERT_EQ(problems.size(), 1u) << c.what;
        EXPECT_EQ(problems[0].text, c.text) << c.what;
    }
}
