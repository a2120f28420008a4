// Little-endian fields of the model's byte formats: appenders that write one field at a time,
// and a reader over a byte range that checks what is left before every field, so a short or
// damaged block fails cleanly instead of reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qvx_le {

inline void PutU16(std::vector<std::uint8_t>& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutI32(std::vector<std::uint8_t>& b, std::int32_t v) { PutU32(b, static_cast<std::uint32_t>(v)); }

inline void PutF32(std::vector<std::uint8_t>& b, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(b, bits);
}

inline void PutF64(std::vector<std::uint8_t>& b, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU32(b, static_cast<std::uint32_t>(bits));
    PutU32(b, static_cast<std::uint32_t>(bits >> 32));
}

// Reads fields in order from a byte range that outlives the reader. A read that does not fit in
// what is left returns false and leaves the position where it was.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& b) : m_b(b) {}
    std::size_t Left() const { return m_b.size() - m_pos; }
    std::size_t Pos() const { return m_pos; }
    bool Skip(std::size_t n)
    {
        if (Left() < n)
            return false;
        m_pos += n;
        return true;
    }
    bool U8(std::uint8_t& v)
    {
        if (Left() < 1)
            return false;
        v = m_b[m_pos++];
        return true;
    }
    bool U16(std::uint16_t& v)
    {
        if (Left() < 2)
            return false;
        v = static_cast<std::uint16_t>(m_b[m_pos] | m_b[m_pos + 1] << 8);
        m_pos += 2;
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(m_b[m_pos + i]) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool I32(std::int32_t& v)
    {
        std::uint32_t u;
        if (!U32(u))
            return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool F32(float& v)
    {
        std::uint32_t u;
        if (!U32(u))
            return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool F64(double& v)
    {
        std::uint32_t lo, hi;
        if (Left() < 8 || !U32(lo) || !U32(hi))
            return false;
        const std::uint64_t bits = lo | static_cast<std::uint64_t>(hi) << 32;
        std::memcpy(&v, &bits, 8);
        return true;
    }
    bool Bytes(void* out, std::size_t n)
    {
        if (Left() < n)
            return false;
        std::memcpy(out, m_b.data() + m_pos, n);
        m_pos += n;
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_b;
    std::size_t m_pos = 0;
};

} // namespace qvx_le
