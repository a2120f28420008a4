/*
 * Converts track headers and records to little-endian bytes and back one byte at a time, so
 * neither the host's byte order nor struct padding reaches the file. The header comes first: its
 * kind, motion flag and point count fix the record size, the offsets and how records are walked.
 * Header input is range-checked, while record input carries no length, so the caller has to supply
 * enough bytes.
 */
#include "vantor3/model/trackformat.h"

#include <bit>
#include <cstdio>

namespace {

std::uint32_t GetU32(const std::uint8_t* p)
{
    // The casts come before the shifts because a byte promotes to signed int, where a top byte of
    // 128 or more shifted by 24 would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t GetU64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void AppendU32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void AppendU64(std::vector<std::uint8_t>& b, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace

std::size_t QVX_TrackHeader::RecordBytes() const
{
    // 12 is the 4-byte frame number plus the 8-byte time. Three points with a motion value give 12
    // + 24 + 4 = 40. A negative count is taken as 0, since the cast would turn it into a huge
    // size.
    return 12 + 8 * static_cast<std::size_t>(points < 0 ? 0 : points) + (HasMotionValue() ? 4 : 0);
}

std::int64_t QVX_TrackHeader::RecordOffset(std::int64_t i) const
{
    return static_cast<std::int64_t>(kBytes) + i * static_cast<std::int64_t>(RecordBytes());
}

double QVX_TrackHeader::HeaderValue() const
{
    std::uint8_t b[8];
    // Slots start at offset 17, so slot 7 lies at 24 and slot 11 at 28; the reserved bytes fill 29
    // to 31.
    for (int i = 0; i < 5; ++i)
        b[i] = slots[static_cast<std::size_t>(7 + i)];
    for (int i = 0; i < 3; ++i)
        b[5 + i] = reserved[static_cast<std::size_t>(i)];
    return std::bit_cast<double>(GetU64(b));
}

std::array<std::uint8_t, QVX_TrackHeader::kBytes> EncodeTrackHeader(const QVX_TrackHeader& h)
{
    // Zero-filled so that bytes 1 to 3, which no field covers, are written as 0.
    std::array<std::uint8_t, QVX_TrackHeader::kBytes> b{};
    b[0] = h.format;
    PutU32(&b[4], static_cast<std::uint32_t>(h.records));
    PutU32(&b[8], static_cast<std::uint32_t>(h.kind));
    PutU32(&b[12], static_cast<std::uint32_t>(h.points));
    b[16] = h.motion;
    for (std::size_t i = 0; i < h.slots.size(); ++i)
        b[17 + i] = h.slots[i];
    for (std::size_t i = 0; i < h.reserved.size(); ++i)
        b[29 + i] = h.reserved[i];
    return b;
}

bool DecodeTrackHeader(std::span<const std::uint8_t> bytes, QVX_TrackHeader& out, std::string* error)
{
    auto fail = [&](const char* format, long a, long b) {
        if (error) {
            char text[160];
            std::snprintf(text, sizeof text, format, a, b);
            *error = text;
        }
        return false;
    };
    if (bytes.size() < QVX_TrackHeader::kBytes)
        return fail("The track file is %ld bytes long, shorter than its %ld-byte header", long(bytes.size()),
                    long(QVX_TrackHeader::kBytes));
    const std::uint8_t* p = bytes.data();
    // Filled locally and copied out only after the checks, so a failed call leaves out untouched.
    QVX_TrackHeader h;
    h.format = p[0];
    h.records = static_cast<std::int32_t>(GetU32(p + 4));
    h.kind = static_cast<std::int32_t>(GetU32(p + 8));
    h.points = static_cast<std::int32_t>(GetU32(p + 12));
    h.motion = p[16];
    for (std::size_t i = 0; i < h.slots.size(); ++i)
        h.slots[i] = p[17 + i];
    for (std::size_t i = 0; i < h.reserved.size(); ++i)
        h.reserved[i] = p[29 + i];
    if (h.format > QVX_TrackHeader::kLastFormat)
        return fail("The track file has format %ld; this program reads formats 0 to %ld", long(h.format),
                    long(QVX_TrackHeader::kLastFormat));
    if (h.records < 0)
        return fail("The track file's record count %ld is below %ld", long(h.records), 0L);
    // The cap also bounds a record at 12 + 8 x 64 + 4 = 528 bytes.
    if (h.points < 0 || h.points > QVX_TrackHeader::kMaxPoints)
        return fail("The track file's point count %ld is outside 0 to %ld", long(h.points),
                    long(QVX_TrackHeader::kMaxPoints));
    out = h;
    return true;
}

void AppendTrackRecord(const QVX_TrackHeader& h, const QVX_TrackRecord& r, std::vector<std::uint8_t>& out)
{
    AppendU32(out, static_cast<std::uint32_t>(r.frame));
    AppendU64(out, std::bit_cast<std::uint64_t>(r.time));
    const auto n = 2 * static_cast<std::size_t>(h.points < 0 ? 0 : h.points);
    // Coordinates beyond 2P are dropped and absent ones padded, so the record's length matches
    // RecordBytes whatever xy holds.
    for (std::size_t k = 0; k < n; ++k)
        AppendU32(out, std::bit_cast<std::uint32_t>(k < r.xy.size() ? r.xy[k] : -1.0f));
    if (h.HasMotionValue())
        AppendU32(out, std::bit_cast<std::uint32_t>(r.motion));
}

void DecodeTrackRecord(const QVX_TrackHeader& h, const std::uint8_t* p, QVX_TrackRecord& r)
{
    r.frame = static_cast<std::int32_t>(GetU32(p));
    r.time = std::bit_cast<double>(GetU64(p + 4));
    const auto n = 2 * static_cast<std::size_t>(h.points < 0 ? 0 : h.points);
    r.xy.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        r.xy[k] = std::bit_cast<float>(GetU32(p + 12 + 4 * k));
    // The motion value follows the n floats: with 3 points n is 6 and it sits at byte 36.
    // Otherwise it is reset, so a reused r keeps no value from an earlier record.
    r.motion = h.HasMotionValue() ? std::bit_cast<float>(GetU32(p + 12 + 4 * n)) : 0.0f;
}
