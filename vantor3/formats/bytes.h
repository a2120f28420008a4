// Little-endian byte reading and writing for the settings formats, field by field.
//
// ByteReader reads from a fixed span and checks the remaining length before every read: a read
// past the end yields zeros, leaves the position at the end and sets a sticky failure flag, so a
// caller reads a whole layout and tests Failed() once. ByteWriter appends to a growing buffer.
// FieldReader and FieldWriter walk a layout given as (payload offset, field) pairs: the bytes
// between fields are padding, skipped on reading and written as 0.
//
// MemoryStream is the seekable in-memory stream that the recording and processing code hand
// settings records through (settings chunk of a recorded file), with the helpers they use.
//
// None of these types is shared between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace settings {

// A colour as stored: red, green, blue.
struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

struct PointF {
    float x = 0;
    float y = 0;
    bool operator==(const PointF&) const = default;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t Size() const { return bytes_.size(); }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    // True once any read or skip went past the end.
    bool Failed() const { return failed_; }

    // Moves to an absolute position; a position beyond the end fails.
    bool Seek(size_t pos);
    bool Skip(size_t n);
    // All or nothing: on a short buffer dst is zeroed and the reader fails.
    bool ReadBytes(void* dst, size_t n);
    std::span<const uint8_t> Bytes(size_t from, size_t n) const { return bytes_.subspan(from, n); }

    uint8_t U8();
    int16_t I16();
    uint16_t U16();
    int32_t I32();
    uint32_t U32();
    int64_t I64();
    float F32();
    double F64();
    Rgb Colour();
    // A NUL-terminated text in a fixed field of width bytes; the bytes behind the NUL are not
    // significant. A field without a NUL gives all width characters.
    std::string Text(size_t width);

private:
    uint64_t Little(size_t n);

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

class ByteWriter {
public:
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

    void WriteBytes(const void* src, size_t n);
    void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void U8(uint8_t v) { bytes_.push_back(v); }
    void I16(int16_t v) { Little(static_cast<uint16_t>(v), 2); }
    void U16(uint16_t v) { Little(v, 2); }
    void I32(int32_t v) { Little(static_cast<uint32_t>(v), 4); }
    void U32(uint32_t v) { Little(v, 4); }
    void I64(int64_t v) { Little(static_cast<uint64_t>(v), 8); }
    void F32(float v);
    void F64(double v);
    void Colour(Rgb c)
    {
        U8(c.r);
        U8(c.g);
        U8(c.b);
    }
    // Writes text into a fixed field of width bytes: at most width - 1 characters, then NUL
    // bytes up to the width, so the field always ends in a NUL and never spills over.
    void Text(const std::string& text, size_t width);

private:
    void Little(uint64_t v, size_t n);

    std::vector<uint8_t> bytes_;
};

// Walks a record layout for reading. Offsets are payload offsets; base is the reader position
// of payload offset 0. A field offset behind the current position is a fault of the layout
// table itself (LayoutFault), which the size tests catch.
class FieldReader {
public:
    explicit FieldReader(ByteReader& r) : r_(r), base_(r.Position()) {}

    bool LayoutFault() const { return layoutFault_; }
    ByteReader& Reader() { return r_; }

    void U8(size_t off, uint8_t& v) { if (At(off)) v = r_.U8(); }
    void I16(size_t off, int16_t& v) { if (At(off)) v = r_.I16(); }
    void I32(size_t off, int32_t& v) { if (At(off)) v = r_.I32(); }
    void F32(size_t off, float& v) { if (At(off)) v = r_.F32(); }
    void F64(size_t off, double& v) { if (At(off)) v = r_.F64(); }
    void Colour(size_t off, Rgb& v)
    {
        if (!At(off))
            return;
        uint8_t red = r_.U8(), green = r_.U8(), blue = r_.U8();
        v.r = red;
        v.g = green;
        v.b = blue;
    }
    void Text(size_t off, size_t width, std::string& v) { if (At(off)) v = r_.Text(width); }
    template <size_t N> void Bytes(size_t off, std::array<uint8_t, N>& v)
    {
        if (At(off))
            r_.ReadBytes(v.data(), N);
    }
    template <size_t N> void I32s(size_t off, std::array<int32_t, N>& v)
    {
        if (At(off))
            for (auto& x : v)
                x = r_.I32();
    }
    template <size_t N> void F64s(size_t off, std::array<double, N>& v)
    {
        if (At(off))
            for (auto& x : v)
                x = r_.F64();
    }
    // Moves to the end of a payload of the given size (trailing padding).
    void End(size_t size) { At(size); }

    // Sequential parts of variable-length payloads (no offsets).
    // The element count: must be 0 or more and leave room for n elements of unitBytes each
    // plus fixedBytes; otherwise the reader fails and n is 0.
    void Count(int32_t& n, size_t unitBytes, size_t fixedBytes);
    void U8s(std::vector<uint8_t>& v, int32_t n);
    void Rgbs(std::vector<Rgb>& v, int32_t n);
    void I16s(std::vector<int16_t>& v, int32_t n);
    void I32s(std::vector<int32_t>& v, int32_t n);
    void F64s(std::vector<double>& v, int32_t n);
    void Points(std::vector<PointF>& v, int32_t n);
    void Seq(int32_t& v) { v = r_.I32(); }
    void Seq(uint8_t& v) { v = r_.U8(); }
    void Seq(float& v) { v = r_.F32(); }
    void Seq(Rgb& v) { Colour(r_.Position() - base_, v); }
    void SeqText(size_t width, std::string& v) { v = r_.Text(width); }

private:
    bool At(size_t off);

    ByteReader& r_;
    size_t base_;
    bool layoutFault_ = false;
};

// Walks a record layout for writing: padding up to each offset is written as 0.
class FieldWriter {
public:
    explicit FieldWriter(ByteWriter& w) : w_(w), base_(w.Size()) {}

    bool LayoutFault() const { return layoutFault_; }

    void U8(size_t off, const uint8_t& v) { if (At(off)) w_.U8(v); }
    void I16(size_t off, const int16_t& v) { if (At(off)) w_.I16(v); }
    void I32(size_t off, const int32_t& v) { if (At(off)) w_.I32(v); }
    void F32(size_t off, const float& v) { if (At(off)) w_.F32(v); }
    void F64(size_t off, const double& v) { if (At(off)) w_.F64(v); }
    void Colour(size_t off, const Rgb& v) { if (At(off)) w_.Colour(v); }
    void Text(size_t off, size_t width, const std::string& v) { if (At(off)) w_.Text(v, width); }
    template <size_t N> void Bytes(size_t off, const std::array<uint8_t, N>& v)
    {
        if (At(off))
            w_.WriteBytes(v.data(), N);
    }
    template <size_t N> void I32s(size_t off, const std::array<int32_t, N>& v)
    {
        if (At(off))
            for (auto x : v)
                w_.I32(x);
    }
    template <size_t N> void F64s(size_t off, const std::array<double, N>& v)
    {
        if (At(off))
            for (auto x : v)
                w_.F64(x);
    }
    void End(size_t size) { At(size); }

    // Writes the count; arrays are then written with exactly n elements (missing ones as 0).
    void Count(const int32_t& n, size_t, size_t) { w_.I32(n); }
    void U8s(const std::vector<uint8_t>& v, int32_t n);
    void Rgbs(const std::vector<Rgb>& v, int32_t n);
    void I16s(const std::vector<int16_t>& v, int32_t n);
    void I32s(const std::vector<int32_t>& v, int32_t n);
    void F64s(const std::vector<double>& v, int32_t n);
    void Points(const std::vector<PointF>& v, int32_t n);
    void Seq(const int32_t& v) { w_.I32(v); }
    void Seq(const uint8_t& v) { w_.U8(v); }
    void Seq(const float& v) { w_.F32(v); }
    void Seq(const Rgb& v) { w_.Colour(v); }
    void SeqText(size_t width, const std::string& v) { w_.Text(v, width); }

private:
    bool At(size_t off);

    ByteWriter& w_;
    size_t base_;
    bool layoutFault_ = false;
};

// A seekable in-memory byte stream: length, position, read, write. Writing past the end grows
// it (in steps of the growth size); reading stops at the end.
class MemoryStream {
public:
    explicit MemoryStream(size_t growth = 1024) : growth_(growth ? growth : 1) {}
    explicit MemoryStream(std::span<const uint8_t> bytes, size_t growth = 1024);

    size_t Length() const { return bytes_.size(); }
    size_t Position() const { return pos_; }
    // Positions beyond the end are allowed (as for a file); a later write fills the gap with 0.
    void Seek(size_t pos) { pos_ = pos; }
    // Reads up to n bytes; returns how many were read.
    size_t Read(void* dst, size_t n);
    void Write(const void* src, size_t n);
    std::span<const uint8_t> Contents() const { return bytes_; }
    // The bytes from the current position to the end.
    std::span<const uint8_t> Rest() const;

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    size_t growth_;
};

// The stream's length rounded up to an even number of bytes (the settings chunk size).
size_t GetEvenStreamLength(const MemoryStream& stream);
// Takes the length, seeks to the start and reads that many bytes into buffer (resized to fit).
size_t ReadStreamContents(MemoryStream& stream, std::vector<uint8_t>& buffer);
void RewindStream(MemoryStream& stream);
void WriteToStream(MemoryStream& stream, const void* bytes, size_t n);

} // namespace settings
