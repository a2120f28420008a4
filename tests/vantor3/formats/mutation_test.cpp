// Bounded random mutation of valid inputs (fixed seed): the record-set reader, the per-frame
// header decoder and the store scan must refuse or accept every mutant without reading outside
// it, and what they accept must be consistent with the bytes.
#include "golden.h"
#include "vantor3/formats/dynheader.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/formats/storeformat.h"

#include <gtest/gtest.h>

#include <random>

using namespace settings;
using settings_test::Bytes;

namespace {

constexpr int kMutants = 3000;

// Returns a changed copy of b after one to four random edits. The randomness comes from rng alone,
// whose sequence for a given seed is fixed by the C++ standard, so the mutant number in a failure
// message names the same input on every run. Edits add up and a cut may leave nothing, so the
// edits that index into the buffer first check its size.
std::vector<uint8_t> Mutate(std::vector<uint8_t> b, std::mt19937& rng)
{
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        size_t at = b.empty() ? 0 : rng() % b.size();
        switch (rng() % 6) {
        case 0:
            if (!b.empty())
                b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            if (!b.empty())
                b[at] = static_cast<uint8_t>(rng());
            break;
        case 2: // a boundary value over four bytes
            if (b.size() >= 4) {
                static const uint32_t values[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1000, 1112, 2004, 10113};
                uint32_t v = values[rng() % std::size(values)];
                // Leaves room for all four bytes: with 10 bytes the start lies in 0 to 6, with 4
                // bytes it is 0.
                at = rng() % (b.size() - 3);
                for (int i = 0; i < 4; ++i)
                    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
            }
            break;
        case 3:
            // Keeps the first at bytes; at is below the size, so a non-empty buffer gets shorter.
            b.resize(at);
            break;
        case 4:
            // Needs no check for an empty buffer: at is 0 there, and inserting at the beginning is
            // valid.
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
            break;
        case 5:
            if (!b.empty())
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        }
    }
    return b;
}

} // namespace

TEST(SettingsMutation, ReadAllAcceptsOnlyWholeRecordsOfTheInput)
{
    // Fixed records are mixed with counted ones whose counts match their data, so edits hit ids,
    // counts and contents alike. For 1030 a count of 1 means 62 fixed bytes and one 4-byte zone
    // number, 66 in all.
    Bytes seed;
    seed.then(Bytes::Record(1000, Bytes(24).i32(0, 30)));
    seed.then(Bytes::Record(1016, Bytes(4).i32(0, 3).then(Bytes(48))));
    seed.then(Bytes::Record(1022, Bytes(72)));
    seed.then(Bytes::Record(1028, Bytes(12)));
    seed.then(Bytes::Record(1029, Bytes(4).i32(0, 2).then(Bytes(16))));
    seed.then(Bytes::Record(1030, Bytes(4).i32(0, 1).then(Bytes(66))));
    seed.then(Bytes::Record(1058, Bytes(4).i32(0, 2).then(Bytes(4 + 16 + 8))));
    seed.then(Bytes::Record(1080, Bytes(7).i32(0, 3).text(4, "ab")));
    std::mt19937 rng(20261226);
    for (int m = 0; m < kMutants; ++m) {
        std::vector<uint8_t> input = Mutate(seed.v(), rng);
        MemoryStream stream(input);
        SettingsRecordSet set;
        auto outcome = set.ReadAll(stream);
        // The records read are the input's bytes, one after another, from the start.
        MemoryStream out;
        for (size_t i = 0; i < set.Size(); ++i)
            set.At(i)->Write(out);
        // Has to come before the comparison: std::equal is given no end for the input and would
        // read past it if more bytes came out than went in.
        ASSERT_LE(out.Length(), input.size()) << m;
        ASSERT_TRUE(std::equal(out.Contents().begin(), out.Contents().end(), input.begin())) << m;
        // An undamaged read is not required to cover the whole input, because one pad byte may be
        // left over at its end.
        if (outcome.damaged) {
            ASSERT_EQ(outcome.offset, out.Length()) << m;
        }
    }
}

TEST(SettingsMutation, DecodeDynHeaderStaysWithinItsBounds)
{
    DynHeader built;
    built.AddFrameTime();
    built.AddFrameNumber();
    built.AddPositions(3);
    built.AddEntry3000();
    for (int32_t id : {2004, 2005, 2006, 2011, 2010})
        built.AddEvent2header(id);
    std::vector<uint8_t> seed = built.BuildHeader();
    std::mt19937 rng(4105);
    for (int m = 0; m < kMutants; ++m) {
        std::vector<uint8_t> input = Mutate(seed, rng);
        DynHeader h;
        // The result is not looked at: a refused header keeps the entries before the damage, and
        // that layout must be just as usable as a complete one.
        h.DecodeDynHeader(input);
        ASSERT_LE(h.BlockSize(), DynHeader::kMaxBlockSize) << m;
        h.MakeBuffers4DynValues();
        std::vector<uint8_t> block(h.BlockSize(), 0x5A);
        ASSERT_TRUE(h.LoadValues(block));
        h.GetTime();
        h.GetFrameNumber();
        h.GetEntry3000();
        // The indexes go one step outside at both ends, -1 and the count itself. The event ids
        // below do the same around 2004 to 2011.
        for (int i = -1; i <= h.PositionCount(); ++i)
            h.GetPosition(i);
        for (int32_t id = 2003; id <= 2012; ++id)
            for (int i = 0; i <= h.GetEventCount(id); ++i)
                h.GetEventValue(id, i);
    }
}

TEST(SettingsMutation, StoreScanRecordsLieInsideTheFile)
{
    // The text has 28 characters and a NUL, so the first record starts at 29.
    Bytes store = Bytes(29).text(0, "Mireval Application Settings");
    store.then(Bytes::StoreRecord(10000, Bytes(20).i32(0, 420).i32(4, 1)));
    store.then(Bytes::StoreRecord(10075, Bytes(1)));
    store.then(Bytes::StoreRecord(10016, Bytes(8).i32(4, 3).then(Bytes(48))));
    store.then(Bytes::StoreRecord(10065, Bytes(8).i32(4, 12).then(Bytes(132))));
    store.then(Bytes::StoreRecord(10028, Bytes(36).i32(32, 1).then(Bytes(8))));
    store.then(Bytes::StoreRecord(10107, Bytes(224)));
    std::mt19937 rng(4201);
    for (int m = 0; m < kMutants; ++m) {
        std::vector<uint8_t> input = Mutate(store.v(), rng);
        StoreScan scan = ScanStore(input);
        size_t next = 29;
        for (const StoreRecordSpan& r : scan.records) {
            // position is the start of the payload, behind the 6 bytes of mark and type, so the
            // records must follow one another without a gap.
            ASSERT_EQ(r.position, next + 6) << m;
            ASSERT_LE(r.position + r.payloadSize, input.size()) << m;
            next = r.position + r.payloadSize;
        }
        // Damage is reported where the last accepted payload ends. Without an accepted record the
        // offset is left unchecked.
        if (scan.damaged && !scan.records.empty()) {
            ASSERT_EQ(scan.damageOffset, next) << m;
        }
    }
}
