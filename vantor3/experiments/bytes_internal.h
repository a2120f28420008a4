// Little-endian field helpers of the experiment files read and written here.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace qvx_bytes {

// Builds the value by shifts, so neither the machine's byte order nor the alignment of p matters:
// bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513. The caller must have 4 readable bytes at p.
inline std::uint32_t U32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t I32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }
// The bits are taken over unchanged; no number is converted.
inline float F32(const unsigned char* p) { return std::bit_cast<float>(U32(p)); }
inline double F64(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return std::bit_cast<double>(v);
}

inline void PutU8(std::vector<std::uint8_t>& b, std::uint8_t v) { b.push_back(v); }
// The reverse of U32, lowest byte first: 513 is appended as 1, 2, 0, 0. The vector grows at its
// end, so the call order is the field order.
inline void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutI32(std::vector<std::uint8_t>& b, std::int32_t v) { PutU32(b, static_cast<std::uint32_t>(v)); }
inline void PutF32(std::vector<std::uint8_t>& b, float v) { PutU32(b, std::bit_cast<std::uint32_t>(v)); }
inline void PutF64(std::vector<std::uint8_t>& b, double v)
{
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

} // namespace qvx_bytes
