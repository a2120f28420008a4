/*
 * Checks how small integers are packed into 32-bit ids in four bit layouts and read back. Each
 * test runs a table of inputs with the expected id, packs them, then expects every accessor to
 * return its input cut to the width of the field. Oversized inputs are in the tables because their
 * extra bits must be dropped and not spill into the neighbouring field.
 */
#include "vantor3/core/packedid.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PackedId, Layout16x16)
{
    struct Case {
        std::uint32_t a, b, id;
    };
    const std::vector<Case> cases = {
        {0, 0, 0x00000000u},
        {3, 7, 0x00030007u},
        {0xFFFF, 0xFFFF, 0xFFFFFFFFu},
        {0x1234, 0x56789, 0x12346789u},  // b keeps its low 16 bits
        {0x12345, 1, 0x23450001u},       // a keeps what fits above bit 16
    };
    for (const Case& c : cases) {
        const PackedId id = MakePackedId16x16(c.a, c.b);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(PackedIdHigh16(id), c.a & 0xFFFF);
        EXPECT_EQ(PackedIdLow16(id), c.b & 0xFFFF);
    }
    // Packing also has to work at compile time: 6 << 16 | 1 is 0x60001.
    static_assert(MakePackedId16x16(6, 1) == 0x60001u);
}

TEST(PackedId, Layout4x8x20)
{
    struct Case {
        std::uint32_t kind, b, c, id;
    };
    // The first row is 1 << 28 | 2 << 20 | 3 = 0x10200003.
    const std::vector<Case> cases = {
        {1, 2, 3, 0x10200003u},
        {0xF, 0xFF, 0xFFFFF, 0xFFFFFFFFu},
        {2, 0x1AB, 0x123456, 0x2AB23456u},  // b and c masked to 8 and 20 bits
        {0x13, 0, 0, 0x30000000u},          // kind keeps its low 4 bits
    };
    for (const Case& c : cases) {
        PackedId out = 0;
        // The form with an output pointer returns that same pointer, and all three ways of packing
        // must agree on the id.
        EXPECT_EQ(MakePackedId4x8x20(&out, c.kind, c.b, c.c), &out);
        EXPECT_EQ(out, c.id);
        EXPECT_EQ(PackId4x8x20(c.kind, c.b, c.c), c.id);
        EXPECT_EQ(MakePackedId4x8x20(c.kind, c.b, c.c), c.id);
        EXPECT_EQ(PackedIdKind(out), c.kind & 0xF);
        EXPECT_EQ(PackedIdBits20To27(out), c.b & 0xFF);
        EXPECT_EQ(PackedIdLow20(out), c.c & 0xFFFFF);
    }
}

TEST(PackedId, Layout4x16x12)
{
    struct Case {
        std::uint32_t kind, b, c, id;
    };
    // In the last row 0x12345 is cut to 0x2345 and 0x1ABC to 0xABC, which gives 5, 2345 and ABC
    // side by side.
    const std::vector<Case> cases = {
        {1, 2, 3, 0x10002003u},
        {0xF, 0xFFFF, 0xFFF, 0xFFFFFFFFu},
        {5, 0x12345, 0x1ABC, 0x52345ABCu},
    };
    for (const Case& c : cases) {
        const PackedId id = MakePackedId4x16x12(c.kind, c.b, c.c);
        EXPECT_EQ(id, c.id);
        // No mask is needed, since the kinds in this table fit in 4 bits.
        EXPECT_EQ(PackedIdKind(id), c.kind);
        EXPECT_EQ(PackedIdBits12To27(id), c.b & 0xFFFF);
        EXPECT_EQ(PackedIdLow12(id), c.c & 0xFFF);
    }
}

TEST(PackedId, Layout8x10x10x4)
{
    struct Case {
        std::uint32_t a, b, c, d, id;
    };
    // The first row is 1 << 24 | 2 << 14 | 3 << 4 | 4 = 0x01008034.
    const std::vector<Case> cases = {
        {1, 2, 3, 4, 0x01008034u},
        {0xFF, 0x3FF, 0x3FF, 0xF, 0xFFFFFFFFu},
        {0x102, 0x7FF, 0x401, 0x1F, 0x02FFC01Fu},  // every field keeps its low bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakePackedId8x10x10x4(c.a, c.b, c.c, c.d), c.id);
        PackedId out = 0;
        EXPECT_EQ(MakePackedId8x10x10x4(&out, c.a, c.b, c.c, c.d), &out);
        EXPECT_EQ(out, c.id);
        EXPECT_EQ(PackedIdHigh8(out), c.a & 0xFF);
        EXPECT_EQ(PackedIdBits14To23(out), c.b & 0x3FF);
        EXPECT_EQ(PackedIdBits4To13(out), c.c & 0x3FF);
        EXPECT_EQ(PackedIdLow4(out), c.d & 0xF);
    }
}
