/*
 * Implements the bounds-checked decoding and the encoding of little-endian settings records, and
 * the memory stream that carries such records. Typed reads go through ByteReader::Little or
 * ReadBytes, which check the length before touching the span, and the field walkers sit on top,
 * turning payload offsets into skips or zero fill. A variable-length part is read count first:
 * FieldReader::Count bounds the number that the array readers then size their vectors by. Reader
 * and writer calls must follow the same field order, since both only move forward.
 */
#include "vantor3/formats/bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace settings {

bool ByteReader::Seek(size_t pos)
{
    // A position equal to the size is valid and means "at the end". A later successful seek moves
    // the position but leaves failed_ set.
    if (pos > bytes_.size()) {
        pos_ = bytes_.size();
        failed_ = true;
        return false;
    }
    pos_ = pos;
    return true;
}

bool ByteReader::Skip(size_t n)
{
    // Compared with what remains rather than as pos_ + n, which could wrap for a huge n and pass
    // the test.
    if (n > Remaining()) {
        pos_ = bytes_.size();
        failed_ = true;
        return false;
    }
    pos_ += n;
    return true;
}

bool ByteReader::ReadBytes(void* dst, size_t n)
{
    if (n > Remaining()) {
        if (n)
            std::memset(dst, 0, n);
        pos_ = bytes_.size();
        failed_ = true;
        return false;
    }
    // An empty vector may hand in a null dst, which memcpy must not get even for 0 bytes.
    if (n)
        std::memcpy(dst, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

uint64_t ByteReader::Little(size_t n)
{
    if (n > Remaining()) {
        pos_ = bytes_.size();
        failed_ = true;
        return 0;
    }
    uint64_t v = 0;
    // The lowest byte comes first: 34 12 gives 0x34 | 0x12 << 8 = 0x1234. The cast to 64 bits
    // comes before the shift because a promoted int could not be shifted by 32 or more. n must be
    // at most 8.
    for (size_t i = 0; i < n; ++i)
        v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
}

uint8_t ByteReader::U8() { return static_cast<uint8_t>(Little(1)); }
// Assembled unsigned, then reinterpreted, so FF FF becomes -1.
int16_t ByteReader::I16() { return static_cast<int16_t>(static_cast<uint16_t>(Little(2))); }
uint16_t ByteReader::U16() { return static_cast<uint16_t>(Little(2)); }
int32_t ByteReader::I32() { return static_cast<int32_t>(static_cast<uint32_t>(Little(4))); }
uint32_t ByteReader::U32() { return static_cast<uint32_t>(Little(4)); }
int64_t ByteReader::I64() { return static_cast<int64_t>(Little(8)); }
float ByteReader::F32() { return std::bit_cast<float>(static_cast<uint32_t>(Little(4))); }
double ByteReader::F64() { return std::bit_cast<double>(Little(8)); }

Rgb ByteReader::Colour()
{
    Rgb c;
    c.r = U8();
    c.g = U8();
    c.b = U8();
    return c;
}

std::string ByteReader::Text(size_t width)
{
    if (width > Remaining()) {
        pos_ = bytes_.size();
        failed_ = true;
        return {};
    }
    const char* p = reinterpret_cast<const char*>(bytes_.data() + pos_);
    size_t len = 0;
    while (len < width && p[len] != '\0')
        ++len;
    // The whole field is consumed whatever the text length: "ab" in a width of 8 returns 2
    // characters and advances 8.
    pos_ += width;
    return std::string(p, len);
}

void ByteWriter::WriteBytes(const void* src, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(src);
    bytes_.insert(bytes_.end(), p, p + n);
}

void ByteWriter::Little(uint64_t v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::F32(float v) { Little(std::bit_cast<uint32_t>(v), 4); }
void ByteWriter::F64(double v) { Little(std::bit_cast<uint64_t>(v), 8); }

void ByteWriter::Text(const std::string& text, size_t width)
{
    if (width == 0)
        return;
    // Width 4 turns "abcdef" into "abc" and one NUL. The early return for width 0 keeps width - 1
    // from wrapping.
    size_t n = std::min(text.size(), width - 1);
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        n = std::min(n, nul);
    WriteBytes(text.data(), n);
    Zeros(width - n);
}

bool FieldReader::At(size_t off)
{
    // With base_ 8, offset 4 and the reader at 10, the target is 12 and 2 padding bytes are
    // skipped.
    size_t target = base_ + off;
    if (target < r_.Position()) {
        layoutFault_ = true;
        return false;
    }
    return r_.Skip(target - r_.Position());
}

void FieldReader::Count(int32_t& n, size_t unitBytes, size_t fixedBytes)
{
    n = r_.I32();
    if (r_.Failed())
        return;
    size_t rest = r_.Remaining();
    // The order matters: fixedBytes <= rest must hold before the subtraction, and dividing avoids
    // an overflowing product. With 10 bytes left, 4 fixed and units of 2, n may be at most 3.
    bool fits = n >= 0 && fixedBytes <= rest &&
                (unitBytes == 0 || static_cast<uint64_t>(n) <= (rest - fixedBytes) / unitBytes);
    if (!fits) {
        n = 0;
        // One more than what remains cannot be skipped, so this sets the sticky failure and moves
        // to the end.
        r_.Skip(rest + 1); // fail: the count goes beyond the payload
    }
}

void FieldReader::U8s(std::vector<uint8_t>& v, int32_t n)
{
    // A negative n would become an enormous size_t, so it counts as 0. The vector is allocated
    // before any byte is checked, so n should come from Count.
    v.assign(static_cast<size_t>(std::max(n, 0)), 0);
    r_.ReadBytes(v.data(), v.size());
}

void FieldReader::Rgbs(std::vector<Rgb>& v, int32_t n)
{
    v.assign(static_cast<size_t>(std::max(n, 0)), Rgb{});
    // On a short payload the vector keeps its n elements, and those past the end read as zeros.
    for (auto& c : v)
        c = r_.Colour();
}

void FieldReader::I16s(std::vector<int16_t>& v, int32_t n)
{
    v.assign(static_cast<size_t>(std::max(n, 0)), 0);
    for (auto& x : v)
        x = r_.I16();
}

void FieldReader::I32s(std::vector<int32_t>& v, int32_t n)
{
    v.assign(static_cast<size_t>(std::max(n, 0)), 0);
    for (auto& x : v)
        x = r_.I32();
}

void FieldReader::F64s(std::vector<double>& v, int32_t n)
{
    v.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
    for (auto& x : v)
        x = r_.F64();
}

void FieldReader::Points(std::vector<PointF>& v, int32_t n)
{
    v.assign(static_cast<size_t>(std::max(n, 0)), PointF{});
    for (auto& p : v) {
        p.x = r_.F32();
        p.y = r_.F32();
    }
}

bool FieldWriter::At(size_t off)
{
    size_t target = base_ + off;
    if (target < w_.Size()) {
        layoutFault_ = true;
        return false;
    }
    // The gap is appended as zeros, so the next write lands exactly at base_ + off.
    w_.Zeros(target - w_.Size());
    return true;
}

namespace {
template <class T, class F> void WriteN(const std::vector<T>& v, int32_t n, F write)
{
    // n decides the length, not the vector: 2 elements with n = 4 are followed by two zero values,
    // 5 with n = 3 lose the last two, and a negative n writes nothing.
    for (int32_t i = 0; i < n; ++i)
        write(static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : T{});
}
} // namespace

void FieldWriter::U8s(const std::vector<uint8_t>& v, int32_t n)
{
    WriteN(v, n, [&](uint8_t x) { w_.U8(x); });
}
void FieldWriter::Rgbs(const std::vector<Rgb>& v, int32_t n)
{
    WriteN(v, n, [&](Rgb x) { w_.Colour(x); });
}
void FieldWriter::I16s(const std::vector<int16_t>& v, int32_t n)
{
    WriteN(v, n, [&](int16_t x) { w_.I16(x); });
}
void FieldWriter::I32s(const std::vector<int32_t>& v, int32_t n)
{
    WriteN(v, n, [&](int32_t x) { w_.I32(x); });
}
void FieldWriter::F64s(const std::vector<double>& v, int32_t n)
{
    WriteN(v, n, [&](double x) { w_.F64(x); });
}
void FieldWriter::Points(const std::vector<PointF>& v, int32_t n)
{
    WriteN(v, n, [&](PointF p) {
        w_.F32(p.x);
        w_.F32(p.y);
    });
}

// Copies the bytes, so the stream does not depend on the caller's span. A growth of 0 becomes 1
// because Write divides by it.
MemoryStream::MemoryStream(std::span<const uint8_t> bytes, size_t growth)
    : bytes_(bytes.begin(), bytes.end()), growth_(growth ? growth : 1)
{
}

size_t MemoryStream::Read(void* dst, size_t n)
{
    // Seek may have gone past the end, where the subtraction below would wrap.
    if (pos_ >= bytes_.size())
        return 0;
    size_t k = std::min(n, bytes_.size() - pos_);
    std::memcpy(dst, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
}

void MemoryStream::Write(const void* src, size_t n)
{
    if (n == 0)
        return;
    if (pos_ + n > bytes_.size()) {
        size_t need = pos_ + n;
        // Only the capacity is rounded up to a multiple of growth_: 1500 bytes at a growth of 1024
        // reserve 2048, while the length becomes 1500.
        if (need > bytes_.capacity())
            bytes_.reserve((need + growth_ - 1) / growth_ * growth_);
        bytes_.resize(need, 0);
    }
    std::memcpy(bytes_.data() + pos_, src, n);
    pos_ += n;
}

std::span<const uint8_t> MemoryStream::Rest() const
{
    // subspan needs an offset within the span. The view returned is valid only until a write
    // reallocates the bytes.
    if (pos_ >= bytes_.size())
        return {};
    return std::span<const uint8_t>(bytes_).subspan(pos_);
}

size_t GetEvenStreamLength(const MemoryStream& stream)
{
    // 5 gives 6, and 6 stays 6. The stream itself is not padded.
    return (stream.Length() + 1) & ~static_cast<size_t>(1);
}

size_t ReadStreamContents(MemoryStream& stream, std::vector<uint8_t>& buffer)
{
    size_t n = stream.Length();
    stream.Seek(0);
    // The buffer grows but never shrinks, so a larger one keeps old bytes behind the contents; use
    // the returned count, not buffer.size(). The stream is left at its end.
    buffer.resize(std::max(buffer.size(), n));
    return stream.Read(buffer.data(), n);
}

void RewindStream(MemoryStream& stream) { stream.Seek(0); }

void WriteToStream(MemoryStream& stream, const void* bytes, size_t n) { stream.Write(bytes, n); }

} // namespace settings
