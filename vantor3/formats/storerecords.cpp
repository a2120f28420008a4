/*
 * Turns the variable-length tables and the point list into payload bytes and back. The tables
 * store a key and an entry count, then whole arrays one after another, so every entry of one array
 * precedes the first of the next. Reading checks the count against the bytes left before
 * allocating, then fills the arrays in the order that writing emits them. In tables with several
 * arrays, one array sets the count and the others are fitted to it, so Read and Write must change
 * together.
 */
#include "vantor3/formats/storerecords.h"

namespace settings {

namespace {

// Reads the key and the uint32 count; false when n entries of unitBytes do not fit.
bool ReadHead(ByteReader& r, int32_t& key, uint32_t& n, uint64_t unitBytes)
{
    key = r.I32();
    n = r.U32();
    // The test runs before the caller allocates, so a corrupt count cannot request a huge vector.
    // With 40 bytes left and 16-byte units, 2 entries pass and 3 are refused.
    if (r.Failed() || n > r.Remaining() / unitBytes) {
        n = 0;
        // Requests one byte more than is left, which the reader cannot supply.
        r.Skip(r.Remaining() + 1);
        return false;
    }
    return true;
}

void ReadColours(ByteReader& r, std::vector<Rgb>& v, uint32_t n)
{
    v.assign(n, Rgb{});
    for (auto& c : v) {
        c.r = r.U8();
        c.g = r.U8();
        c.b = r.U8();
    }
}

void ReadBytes(ByteReader& r, std::vector<uint8_t>& v, uint32_t n)
{
    v.assign(n, 0);
    r.ReadBytes(v.data(), n);
}

// Emits exactly n entries whatever the length of v: a longer vector is cut, a shorter one padded
// with T{}. With n = 3 and two bytes held, the third byte written is 0. This keeps later arrays at
// the offsets the count implies.
template <class T> void WriteFitted(ByteWriter& w, const std::vector<T>& v, uint32_t n, void (*put)(ByteWriter&, T))
{
    for (uint32_t i = 0; i < n; ++i)
        put(w, i < v.size() ? v[i] : T{});
}

void PutColour(ByteWriter& w, Rgb c) { w.Colour(c); }
void PutByte(ByteWriter& w, uint8_t b) { w.U8(b); }
void PutI32(ByteWriter& w, int32_t v) { w.I32(v); }

} // namespace

bool ByteArray::Read(ByteReader& r)
{
    uint32_t n = 0;
    if (!ReadHead(r, key, n, 1))
        return false;
    ReadBytes(r, values, n);
    return !r.Failed();
}

void ByteArray::Write(ByteWriter& w) const
{
    w.I32(key);
    w.U32(static_cast<uint32_t>(values.size()));
    w.WriteBytes(values.data(), values.size());
}

LedColorTable::LedColorTable(uint32_t n) : active(n)
{
    for (auto& c : colours)
        c.assign(n, Rgb{});
}

// The key survives; only the entries go.
void LedColorTable::Clear()
{
    for (auto& c : colours)
        c.clear();
    active.clear();
}

bool LedColorTable::Read(ByteReader& r)
{
    uint32_t n = 0;
    // An entry takes 16 bytes: five colours of 3 bytes plus one active flag. On refusal the key is
    // already replaced but the arrays keep their old contents.
    if (!ReadHead(r, key, n, 16))
        return false;
    for (auto& c : colours)
        ReadColours(r, c, n);
    ReadBytes(r, active, n);
    return !r.Failed();
}

void LedColorTable::Write(ByteWriter& w) const
{
    // The length of active decides the count, so colours beyond it are not written.
    uint32_t n = Count();
    w.I32(key);
    w.U32(n);
    for (const auto& c : colours)
        WriteFitted(w, c, n, PutColour);
    WriteFitted(w, active, n, PutByte);
}

MarkerColorTable::MarkerColorTable(uint32_t n) : active(n), thresholds(n)
{
    for (auto& c : colours)
        c.assign(n, Rgb{});
}

void MarkerColorTable::Clear()
{
    for (auto& c : colours)
        c.clear();
    active.clear();
    thresholds.clear();
}

bool MarkerColorTable::Read(ByteReader& r)
{
    uint32_t n = 0;
    // 17 bytes per entry: the 16 of the LED table plus one threshold.
    if (!ReadHead(r, key, n, 17))
        return false;
    for (auto& c : colours)
        ReadColours(r, c, n);
    ReadBytes(r, active, n);
    ReadBytes(r, thresholds, n);
    return !r.Failed();
}

void MarkerColorTable::Write(ByteWriter& w) const
{
    uint32_t n = Count();
    w.I32(key);
    w.U32(n);
    for (const auto& c : colours)
        WriteFitted(w, c, n, PutColour);
    WriteFitted(w, active, n, PutByte);
    WriteFitted(w, thresholds, n, PutByte);
}

MarkerHsvTable::MarkerHsvTable(uint32_t n) : hue(n), valueTolerance(n)
{
    for (auto& b : bytes)
        b.assign(n, 0);
}

void MarkerHsvTable::Clear()
{
    hue.clear();
    for (auto& b : bytes)
        b.clear();
    valueTolerance.clear();
}

bool MarkerHsvTable::Read(ByteReader& r)
{
    uint32_t n = 0;
    // 11 bytes per entry: 2 for the hue, 4 × 2 for the byte arrays with their reserved halves, 1
    // for the value tolerance. Four entries need 44 bytes.
    if (!ReadHead(r, key, n, 11))
        return false;
    hue.assign(n, 0);
    for (auto& h : hue)
        h = r.U16();
    for (auto& b : bytes) {
        ReadBytes(r, b, n);
        r.Skip(n); // reserved half
    }
    ReadBytes(r, valueTolerance, n);
    return !r.Failed();
}

void MarkerHsvTable::Write(ByteWriter& w) const
{
    uint32_t n = Count();
    w.I32(key);
    w.U32(n);
    // Needs no fitting, since n is the length of hue itself.
    for (uint16_t h : hue)
        w.U16(h);
    for (const auto& b : bytes) {
        WriteFitted(w, b, n, PutByte);
        // Fills the half that Read skips; without it the following arrays would shift by n bytes.
        w.Zeros(n);
    }
    WriteFitted(w, valueTolerance, n, PutByte);
}

void MarkerAreaTable::Clear()
{
    minArea.clear();
    maxArea.clear();
}

bool MarkerAreaTable::Read(ByteReader& r)
{
    uint32_t n = 0;
    // Two int32 areas per entry.
    if (!ReadHead(r, key, n, 8))
        return false;
    minArea.assign(n, 0);
    maxArea.assign(n, 0);
    for (auto& v : minArea)
        v = r.I32();
    for (auto& v : maxArea)
        v = r.I32();
    return !r.Failed();
}

void MarkerAreaTable::Write(ByteWriter& w) const
{
    // minArea sets the count; maxArea is cut or zero-padded to match.
    uint32_t n = static_cast<uint32_t>(minArea.size());
    w.I32(key);
    w.U32(n);
    WriteFitted(w, minArea, n, PutI32);
    WriteFitted(w, maxArea, n, PutI32);
}

bool PointArray::Read(ByteReader& r)
{
    source = r.I32();
    zone = r.I32();
    shapeIndex = r.I32();
    int32_t n = r.I32();
    // The count is signed here, so negatives are refused before the cast; each point takes two
    // 4-byte floats. On refusal the three head fields are already overwritten, while points stays
    // as it was.
    if (r.Failed() || n < 0 || static_cast<uint64_t>(n) > r.Remaining() / 8) {
        r.Skip(r.Remaining() + 1);
        return false;
    }
    points.assign(static_cast<size_t>(n), PointF{});
    for (auto& p : points) {
        p.x = r.F32();
        p.y = r.F32();
    }
    return !r.Failed();
}

void PointArray::Write(ByteWriter& w) const
{
    w.I32(source);
    w.I32(zone);
    w.I32(shapeIndex);
    w.I32(static_cast<int32_t>(points.size()));
    for (const PointF& p : points) {
        w.F32(p.x);
        w.F32(p.y);
    }
}

} // namespace settings
