// Builds byte fixtures by hand from the layout tables: a zeroed buffer of the payload size into
// which a test puts each field at its table offset, little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace settings_test {

class Bytes {
public:
    explicit Bytes(size_t size = 0) : b_(size, 0) {}
    Bytes& u8(size_t off, uint8_t v) { return put(off, v, 1); }
    Bytes& u16(size_t off, uint16_t v) { return put(off, v, 2); }
    Bytes& i32(size_t off, int32_t v) { return put(off, static_cast<uint32_t>(v), 4); }
    Bytes& f32(size_t off, float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return put(off, u, 4);
    }
    Bytes& f64(size_t off, double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        return put(off, u, 8);
    }
    Bytes& rgb(size_t off, uint8_t r, uint8_t g, uint8_t b) { return u8(off, r).u8(off + 1, g).u8(off + 2, b); }
    Bytes& text(size_t off, const std::string& s)
    {
        grow(off + s.size());
        std::memcpy(b_.data() + off, s.data(), s.size());
        return *this;
    }
    // Appends another fixture at the end.
    Bytes& then(const Bytes& o)
    {
        b_.insert(b_.end(), o.b_.begin(), o.b_.end());
        return *this;
    }
    const std::vector<uint8_t>& v() const { return b_; }
    size_t size() const { return b_.size(); }

    // A record of the settings record stream: int32 id and the payload.
    static Bytes Record(int32_t id, const Bytes& payload) { return Bytes(4).i32(0, id).then(payload); }
    // A framed record of the settings store: "QVX_", uint16 type, payload.
    static Bytes StoreRecord(uint16_t type, const Bytes& payload)
    {
        return Bytes(6).text(0, "QVX_").u16(4, type).then(payload);
    }

private:
    void grow(size_t n)
    {
        if (b_.size() < n)
            b_.resize(n, 0);
    }
    Bytes& put(size_t off, uint64_t v, size_t n)
    {
        grow(off + n);
        for (size_t i = 0; i < n; ++i)
            b_[off + i] = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }
    std::vector<uint8_t> b_;
};

} // namespace settings_test
