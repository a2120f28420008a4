// Packed 32-bit ids of property-grid items: small fields packed into one unsigned word, with
// a maker and a reader per field for each layout (high field first):
//   16/16      a (16) | b (16)
//   4/8/20     kind (4) | b (8) | c (20)
//   4/16/12    kind (4) | b (16) | c (12)
//   8/10/10/4  a (8) | b (10) | c (10) | d (4)
// A value too wide for its field keeps only the field's low bits (the top field by the shift
// itself), so it never spills into a neighbouring field. The arithmetic is unsigned: a negative
// argument is taken modulo 2^32 before masking.
#pragma once

#include <cstdint>

using PackedId = std::uint32_t;

// 16/16 ---------------------------------------------------------------------------------------
constexpr PackedId MakePackedId16x16(std::uint32_t a, std::uint32_t b)
{
    return (a << 16) | (b & 0xFFFFu);
}
constexpr std::uint32_t PackedIdHigh16(PackedId id) { return id >> 16; }
constexpr std::uint32_t PackedIdLow16(PackedId id) { return id & 0xFFFFu; }

// 4/8/20 --------------------------------------------------------------------------------------
constexpr PackedId PackId4x8x20(std::uint32_t kind, std::uint32_t b, std::uint32_t c)
{
    return (kind << 28) | ((b & 0xFFu) << 20) | (c & 0xFFFFFu);
}
// Writes the id to *out and returns out.
constexpr PackedId* MakePackedId4x8x20(PackedId* out, std::uint32_t kind, std::uint32_t b, std::uint32_t c)
{
    *out = PackId4x8x20(kind, b, c);
    return out;
}
constexpr PackedId MakePackedId4x8x20(std::uint32_t kind, std::uint32_t b, std::uint32_t c)
{
    return PackId4x8x20(kind, b, c);
}
constexpr std::uint32_t PackedIdKind(PackedId id) { return id >> 28; }
constexpr std::uint32_t PackedIdBits20To27(PackedId id) { return (id >> 20) & 0xFFu; }
constexpr std::uint32_t PackedIdLow20(PackedId id) { return id & 0xFFFFFu; }

// 4/16/12 (the kind is read with PackedIdKind) --------------------------------------------------
constexpr PackedId MakePackedId4x16x12(std::uint32_t kind, std::uint32_t b, std::uint32_t c)
{
    return (kind << 28) | ((b & 0xFFFFu) << 12) | (c & 0xFFFu);
}
constexpr std::uint32_t PackedIdBits12To27(PackedId id) { return (id >> 12) & 0xFFFFu; }
constexpr std::uint32_t PackedIdLow12(PackedId id) { return id & 0xFFFu; }

// 8/10/10/4 -----------------------------------------------------------------------------------
constexpr PackedId MakePackedId8x10x10x4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return (a << 24) | ((b << 14) & 0xFFFFFFu) | ((c << 4) & 0x3FF0u) | (d & 0xFu);
}
// Writes the id to *out and returns out.
constexpr PackedId* MakePackedId8x10x10x4(PackedId* out, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                          std::uint32_t d)
{
    *out = MakePackedId8x10x10x4(a, b, c, d);
    return out;
}
constexpr std::uint32_t PackedIdHigh8(PackedId id) { return id >> 24; }
constexpr std::uint32_t PackedIdBits14To23(PackedId id) { return (id >> 14) & 0x3FFu; }
constexpr std::uint32_t PackedIdBits4To13(PackedId id) { return (id >> 4) & 0x3FFu; }
constexpr std::uint32_t PackedIdLow4(PackedId id) { return id & 0xFu; }
