// The client's reads of the data ring and the parameter block, on blocks built in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "norvclient/shared_blocks.h"

using namespace norvclient;

namespace {

// Builds rings in ordinary memory and checks that RingState refuses bad geometry, delivers only
// new records and copes with wrap-around, overwritten slots and a restarted index; the last test
// covers the gain arithmetic. Ring lays out the header and empty slots, Write plays the server by
// stamping records and moving the write index at byte 28, and RingState reads the same bytes in
// place. Record n carries the number n four bytes into its slot, so a test can tell which record
// it was given. Attach counts everything up to the current write index as read, so records written
// before it are not delivered.
void Put(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v)
{
    // Unsigned, so the shifts also work for negative values: -5 is stored as FB FF FF FF, low byte
    // first.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// A ring: header of 13 words, slot 0 at `slot0`, `length` records of `size` bytes.
std::vector<std::uint8_t> Ring(std::int32_t size, std::int32_t length, std::int32_t slot0 = 64,
                               std::size_t extra = 0)
{
    // The sum is formed in 32 bits and widened afterwards, so slot0 + size * length must fit an
    // int32. With size 128, length 4 and the default slot0 the block has 64 + 512 = 576 bytes.
    std::vector<std::uint8_t> b(static_cast<std::size_t>(slot0 + size * length) + extra, 0);
    Put(b, 0, 120);
    Put(b, 12, size);
    Put(b, 16, length);
    Put(b, 20, slot0);
    Put(b, 24, static_cast<std::int32_t>(b.size()));
    return b;
}

// Continues from the stored write index, and record n goes to slot n % length, so in a ring of 8
// record 8 replaces record 0. When upTo is not above the stored index, no record is written and
// only the index changes.
void Write(std::vector<std::uint8_t>& ring, std::int32_t upTo)
{
    const std::int32_t size = ReadWord(&ring[12]), length = ReadWord(&ring[16]), slot0 = ReadWord(&ring[20]);
    for (std::int32_t n = ReadWord(&ring[28]); n < upTo; ++n)
        Put(ring, static_cast<std::size_t>(slot0 + (n % length) * size + 4), n);
    Put(ring, 28, upTo);
}

} // namespace

TEST(NorvClientRingHeader, GoldenHeaderBytesAreReadWordByWord)
{
    // version 110, words 4/8, record size 128, length 2, slot 0 at 52, size 308, write index 3,
    // word 32, word 36 = -1, words 40-48.
    const std::uint8_t header[52] = {
        0x6E, 0, 0, 0,  1, 0, 0, 0,  2, 0, 0, 0,  0x80, 0, 0, 0,  2, 0, 0, 0,
        0x34, 0, 0, 0,  0x34, 0x01, 0, 0,  3, 0, 0, 0,  0, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF,
        4, 0, 0, 0,  5, 0, 0, 0,  6, 0, 0, 0};
    std::vector<std::uint8_t> block(52 + 2 * 128, 0);
    std::memcpy(block.data(), header, sizeof header);
    RingState ring;
    ASSERT_TRUE(ring.Attach(block.data(), block.size()));
    EXPECT_EQ(ring.version(), 110);
    EXPECT_EQ(ring.recordSize(), 128);
    EXPECT_EQ(ring.headerWord(6), 308);
    EXPECT_EQ(ring.headerWord(12), 6);
    // No record has been taken yet; Attach itself sets the last-read index to the header's write
    // index.
    EXPECT_EQ(ring.lastRead(), 3);
    EXPECT_EQ(ring.LiveWord36(), -1);
    // 4 % 2 is 0, so record 4 lies in the first slot, directly behind the 52-byte header.
    EXPECT_EQ(ring.Record(4), block.data() + 52);
}

TEST(NorvClientRingHeader, Attach_refuses_ring_geometry_outside_mapping)
{
    struct Case { const char* what; std::int32_t size, length, slot0; std::size_t mapped; };
    // The mapped sizes isolate the rule under test: with slot 0 at 16 both records fit the 272
    // bytes, so only the overlap with the 52-byte header can refuse it. In the last row 2^20 *
    // 2^12 is 2^32, which wraps to 0 in 32-bit arithmetic and would seem to fit.
    const Case cases[] = {
        {"ring length 0 (a division by zero)", 128, 0, 64, 64 + 128},
        {"negative ring length", 128, -1, 64, 64 + 128},
        {"record shorter than a time stamp", 8, 4, 64, 64 + 32},
        {"slot 0 inside the header", 128, 2, 16, 16 + 256},
        {"last slot past the mapping", 128, 4, 64, 64 + 3 * 128},
        {"slot 0 past the mapping", 16, 1, 1 << 30, 256},
        {"length x size overflows 32 bits", 1 << 20, 1 << 12, 64, 4096},
    };
    for (const Case& c : cases) {
        // The buffer is never smaller than a header, so the Puts stay in bounds; Attach is told
        // c.mapped, not the buffer's size.
        std::vector<std::uint8_t> b(std::max<std::size_t>(c.mapped, 52), 0);
        Put(b, 12, c.size);
        Put(b, 16, c.length);
        Put(b, 20, c.slot0);
        RingState ring;
        EXPECT_FALSE(ring.Attach(b.data(), c.mapped)) << c.what;
        EXPECT_FALSE(ring.attached()) << c.what;
    }
    std::vector<std::uint8_t> tiny(40, 0);
    RingState ring;
    EXPECT_FALSE(ring.Attach(tiny.data(), tiny.size())) << "mapping shorter than the header";
    // The same RingState was refused just above, so this also shows that a failed Attach does not
    // spoil a later one.
    std::vector<std::uint8_t> exact = Ring(128, 4);
    EXPECT_TRUE(ring.Attach(exact.data(), exact.size())) << "a ring that exactly fills its mapping";
}

TEST(NorvClientRingReader, TakesOnlyWhatIsNewAndTheNewestMaximum)
{
    std::vector<std::uint8_t> b = Ring(16, 2000);
    Write(b, 5);
    RingState ring;
    ASSERT_TRUE(ring.Attach(b.data(), b.size()));
    auto t = ring.Next(100);
    EXPECT_EQ(t.end - t.begin, 0) << "nothing new since connection";

    Write(b, 1005); // 1000 since the last read, at most 100 taken
    // The last read is 5 and the index 1005; a maximum of 100 moves the start to 905, which skips
    // 905 - 5 = 900 records.
    t = ring.Next(100);
    EXPECT_EQ(t.begin, 905);
    EXPECT_EQ(t.end, 1005);
    EXPECT_EQ(t.lost, 900);
    EXPECT_EQ(ReadWord(ring.Record(905) + 4), 905);

    Write(b, 1010);
    t = ring.Next(0);
    EXPECT_EQ(t.end - t.begin, 0) << "a maximum of 0 copies nothing";
    EXPECT_EQ(ring.lastRead(), 1010) << "and still moves the last-read index";
}

TEST(NorvClientRingReader, ReadingAcrossTheEndContinuesAtSlotZero)
{
    std::vector<std::uint8_t> b = Ring(32, 8);
    RingState ring;
    ASSERT_TRUE(ring.Attach(b.data(), b.size()));
    Write(b, 6);
    ring.Next(100);
    // Records 6 to 10 land in slots 6, 7, 0, 1 and 2. Five unread records are fewer than the 8
    // slots, so none is lost.
    Write(b, 11);
    const auto t = ring.Next(100);
    ASSERT_EQ(t.begin, 6);
    ASSERT_EQ(t.end, 11);
    for (std::int64_t n = t.begin; n < t.end; ++n)
        EXPECT_EQ(ReadWord(ring.Record(n) + 4), n);
    EXPECT_EQ(ring.Record(8), b.data() + 64);
}

TEST(NorvClientRingReader, Next_never_delivers_slots_already_overwritten)
{
    // 20 records written into a ring of 8 while the caller takes up to 100: only the 8 that
    // still exist are delivered, the other 12 are lost, none is delivered twice.
    std::vector<std::uint8_t> b = Ring(16, 8);
    RingState ring;
    ASSERT_TRUE(ring.Attach(b.data(), b.size()));
    Write(b, 20);
    // The ring's length is the tighter limit here: 20 - 8 = 12, while a maximum of 100 would allow
    // a start at 0.
    const auto t = ring.Next(100);
    EXPECT_EQ(t.begin, 12);
    EXPECT_EQ(t.end, 20);
    EXPECT_EQ(t.lost, 12);
}

TEST(NorvClientRingReader, Restart_lowering_write_index_delivers_the_new_ring_not_a_negative_count)
{
    std::vector<std::uint8_t> b = Ring(16, 64);
    RingState ring;
    ASSERT_TRUE(ring.Attach(b.data(), b.size()));
    Write(b, 50);
    ring.Next(100);
    Put(b, 28, 0); // the server's ring began again
    // Write starts at the stored index, so it stamps records 0 to 2 only because the index was
    // reset first. The reader still remembers 50, and 3 - 50 would be a negative count.
    Write(b, 3);
    const auto t = ring.Next(100);
    EXPECT_EQ(t.begin, 0);
    EXPECT_EQ(t.end, 3);
    EXPECT_EQ(t.lost, 0);
    Put(b, 28, -5);
    const auto neg = ring.Next(100);
    EXPECT_EQ(neg.end - neg.begin, 0) << "a negative write index counts as 0";
}

// TotalGain ignores a second factor of 0, whereas VoltageScaler multiplies it in and returns 0 for
// the zero product. The scaler's limit applies to the product: 100000 is still divided, 100001
// gives 0, and -10 * -10 passes as 100.
TEST(NorvClientContinuous, TotalGainAndVoltageScaler)
{
    EXPECT_EQ(TotalGain(1000, 0), 1000);
    EXPECT_EQ(TotalGain(10, 2), 20);
    EXPECT_EQ(TotalGain(10, 1), 10);
    EXPECT_EQ(VoltageScaler(1000, 0), 0.0f) << "a plain product, without the total-gain rule";
    EXPECT_EQ(VoltageScaler(1, 1), 0.00244140625f);
    EXPECT_EQ(VoltageScaler(10, 2), 0.00244140625f / 20.0f);
    EXPECT_EQ(VoltageScaler(100000, 1), 0.00244140625f / 100000.0f);
    EXPECT_EQ(VoltageScaler(100001, 1), 0.0f);
    EXPECT_EQ(VoltageScaler(-10, -10), 0.00244140625f / 100.0f);
}
