/*
 * Measures, scans and writes the records of the binary settings store, with the type table as the
 * source of payload lengths and key offsets. ScanStore walks the file from front to back: it reads
 * a type, finds its row, measures the payload, takes the keys from it and jumps to the next
 * record. Since no record states its own length, one that cannot be measured ends the walk.
 */
#include "vantor3/formats/storeformat.h"

#include <algorithm>
#include <cstdio>

namespace settings {

namespace {

// The >= refuses a repeated type as well as a misplaced one, since the binary search in
// FindStoreType relies on rising types.
constexpr bool TableInTypeOrder()
{
    for (size_t i = 1; i < std::size(kStoreTypeTable); ++i)
        if (kStoreTypeTable[i - 1].type >= kStoreTypeTable[i].type)
            return false;
    return true;
}
static_assert(TableInTypeOrder());

// Both values arrive as long long, so a format must use %lld whatever type the caller has. A
// format with one placeholder ignores b, and text beyond 199 characters is cut.
std::string Format(const char* format, long long a, long long b = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

const StoreTypeInfo* FindStoreType(uint16_t type)
{
    auto end = std::end(kStoreTypeTable);
    auto it = std::lower_bound(std::begin(kStoreTypeTable), end, type,
                               [](const StoreTypeInfo& info, uint16_t t) { return info.type < t; });
    // The search yields the nearest row at or above the type: 10002 has no row and lands on 10003,
    // so the types must be compared.
    return it != end && it->type == type ? &*it : nullptr;
}

std::optional<size_t> StorePayloadLength(const StoreTypeInfo& info, ByteReader& r)
{
    const size_t start = r.Position();
    // unitBytes is what one element takes across all arrays of the table, for LedColorTable 5 * 3
    // + 1 = 16, so n = 10 gives 8 + 160 = 168 bytes. Dividing the remaining bytes, rather than
    // multiplying n, lets a huge count be refused before the product is formed.
    auto table = [&](uint64_t unitBytes) -> std::optional<size_t> {
        r.I32(); // the key
        uint64_t n = r.U32();
        if (r.Failed() || n > r.Remaining() / unitBytes)
            return std::nullopt;
        return 8 + static_cast<size_t>(n * unitBytes);
    };
    switch (info.payload) {
    case StorePayload::Fixed:
        if (r.Remaining() < info.fixedSize)
            return std::nullopt;
        return info.fixedSize;
    case StorePayload::ByteArray: return table(1);
    case StorePayload::LedColorTable: return table(16);
    case StorePayload::MarkerColorTable: return table(17);
    case StorePayload::MarkerHsvTable: return table(11);
    case StorePayload::MarkerAreaTable: return table(8);
    case StorePayload::Freehand: {
        if (!r.Skip(20 + 12))
            return std::nullopt;
        int32_t n = r.I32();
        // This count is signed, so a negative one is refused before the cast would turn it into a
        // huge number.
        if (r.Failed() || n < 0 || static_cast<uint64_t>(n) > r.Remaining() / 8)
            return std::nullopt;
        return r.Position() - start + static_cast<size_t>(n) * 8;
    }
    }
    return std::nullopt;
}

std::array<int32_t, 3> StoreRecordKeys(const StoreTypeInfo& info, std::span<const uint8_t> payload)
{
    std::array<int32_t, 3> keys = {-1, -1, -1};
    for (size_t k = 0; k < 3; ++k) {
        if (info.keyOffsets[k] < 0)
            continue;
        // Offsets count from the payload start, hence a new reader for each key. Type 10035 has
        // offsets -1, 4, -1: key2 comes from byte 4 and the others stay -1.
        ByteReader r(payload);
        r.Skip(static_cast<size_t>(info.keyOffsets[k]));
        int32_t v = r.I32();
        keys[k] = r.Failed() ? -1 : v;
    }
    return keys;
}

StoreScan ScanStore(std::span<const uint8_t> file)
{
    StoreScan scan;
    ByteReader r(file);
    auto refuse = [&](size_t at, std::string why) {
        scan.damaged = true;
        scan.damageOffset = at;
        scan.problem = std::move(why);
        return scan;
    };

    if (!r.Skip(kStoreHeaderSize))
        return refuse(0, "The settings store is shorter than its header.");

    // Record 10000 comes first and carries the store version.
    r.Skip(4);
    uint16_t first = r.U16();
    if (r.Failed() || first != kFirstStoreType)
        return refuse(kStoreHeaderSize, Format("The settings store begins with record type %lld instead of %lld.",
                                               first, kFirstStoreType));
    const StoreTypeInfo* head = FindStoreType(kFirstStoreType);
    if (r.Remaining() < head->fixedSize)
        return refuse(kStoreHeaderSize, "The settings store ends inside its first record.");
    StoreRecordSpan common{kFirstStoreType, -1, -1, -1, r.Position(), head->fixedSize};
    scan.version = r.I32();
    // Tested before the record is added, so an unsupported version yields no records, though
    // scan.version keeps the number read.
    if (scan.version < kLowestStoreVersion || scan.version > kStoreVersion)
        return refuse(kStoreHeaderSize,
                      Format("The settings store has version %lld; this program reads versions up to %lld.",
                             scan.version, kStoreVersion));
    scan.records.push_back(common);
    // The reader has passed just the version. The payload begins at 29 + 6 = 35, so the next
    // record head is at 55.
    r.Seek(common.position + common.payloadSize);

    while (!r.AtEnd()) {
        const size_t at = r.Position();
        if (r.Remaining() < kStoreRecordHeadSize)
            return refuse(at, Format("The settings store ends inside a record head at byte %lld.", at));
        r.Skip(4); // the tag is not compared
        uint16_t type = r.U16();
        // A type of 0 ends the scan without marking damage, and whatever follows it is not looked
        // at.
        if (type == 0)
            break;
        const StoreTypeInfo* info = FindStoreType(type);
        if (!info)
            return refuse(at, Format("The settings store holds an unknown record type %lld at byte %lld.", type, at));
        const size_t payloadAt = r.Position();
        std::optional<size_t> length = StorePayloadLength(*info, r);
        if (!length)
            return refuse(at, Format("The settings store record of type %lld at byte %lld is cut short or has a "
                                     "count beyond its payload.",
                                     type, at));
        StoreRecordSpan span{type, -1, -1, -1, payloadAt, *length};
        auto keys = StoreRecordKeys(*info, file.subspan(payloadAt, *length));
        span.key1 = keys[0];
        span.key2 = keys[1];
        span.key3 = keys[2];
        scan.records.push_back(span);
        r.Seek(payloadAt + *length);
    }
    return scan;
}

// The payload is written unchecked and no length is stored, so it must have the size that its
// type's row or its own counts imply, or a scan would look for the next record in the wrong place.
void AppendStoreRecord(ByteWriter& w, uint16_t type, std::span<const uint8_t> payload)
{
    w.WriteBytes(kStoreRecordTag, 4);
    w.U16(type);
    w.WriteBytes(payload.data(), payload.size());
}

void AppendStoreHeader(ByteWriter& w)
{
    w.WriteBytes(kStoreHeaderText, kStoreHeaderSize); // the text and its NUL
}

} // namespace settings
