// The binary settings store (".ktst"): the complete configuration of all video sources of one
// set-up.
//
// File layout: a 29-byte header (the 28 characters "Mireval Application Settings" and a NUL),
// then records back to back up to the end of the file, each the four characters "QVX_", a
// uint16 record type (10000 to 10113) and the payload. There is no record count, length field
// or end marker: every payload length follows from the type (kStoreTypeTable), for the
// variable types from the counts inside the payload. The first record is always 10000, whose
// first int32 is the store version (420; 410 in older stores).
//
// A record is identified by its type and up to three int32 keys taken from named payload
// fields (-1 where the type has no such key). Its "file position" is the position of its first
// payload byte, just behind the type.
#pragma once

#include "vantor3/formats/bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace settings {

inline constexpr char kStoreHeaderText[] = "Mireval Application Settings";
inline constexpr size_t kStoreHeaderSize = 29;
inline constexpr char kStoreRecordTag[4] = {'Q', 'V', 'X', '_'};
inline constexpr size_t kStoreRecordHeadSize = 6;
inline constexpr uint16_t kFirstStoreType = 10000;
inline constexpr uint16_t kLastStoreType = 10113;
inline constexpr int32_t kStoreVersion = 420;
inline constexpr int32_t kOlderStoreVersion = 410;
// Versions below this are not stores of this system at all.
inline constexpr int32_t kLowestStoreVersion = 30;

// How a payload's length is known.
enum class StorePayload : uint8_t {
    Fixed,            // the table's byte count
    ByteArray,        // int32 key, uint32 n, n uint8
    LedColorTable,    // int32 key, uint32 n, five colour arrays of n colours, n flags
    MarkerColorTable, // as LedColorTable, then n further bytes
    MarkerHsvTable,   // int32 key, uint32 n, five arrays of 2n bytes, n bytes
    MarkerAreaTable,  // int32 key, uint32 n, n int32, n int32
    Freehand,         // 20-byte head, then int32 source, zone, shape index, n; n float pairs
};

struct StoreTypeInfo {
    uint16_t type;
    StorePayload payload;
    uint16_t fixedSize;                   // Fixed: the payload bytes
    std::array<int8_t, 3> keyOffsets;     // payload offset of key1..key3, -1 for none
};

inline constexpr std::array<int8_t, 3> kNoKeys = {-1, -1, -1};
inline constexpr std::array<int8_t, 3> kSourceKey = {0, -1, -1};

// Every type with a record layout, in type order.
inline constexpr StoreTypeInfo kStoreTypeTable[] = {
    {10000, StorePayload::Fixed, 20, kNoKeys},
    {10001, StorePayload::Fixed, 12, kNoKeys},
    {10003, StorePayload::Fixed, 8, kNoKeys},
    {10004, StorePayload::Fixed, 24, kSourceKey},
    {10007, StorePayload::Fixed, 56, kSourceKey},
    {10008, StorePayload::Fixed, 8, kSourceKey},
    {10009, StorePayload::Fixed, 28, kSourceKey},
    {10010, StorePayload::Fixed, 16, kSourceKey},
    {10011, StorePayload::Fixed, 32, {24, -1, -1}},
    {10012, StorePayload::Fixed, 56, {48, -1, -1}},
    {10016, StorePayload::LedColorTable, 0, kSourceKey},
    {10018, StorePayload::MarkerColorTable, 0, kSourceKey},
    {10020, StorePayload::ByteArray, 0, kSourceKey},
    {10021, StorePayload::ByteArray, 0, kSourceKey},
    {10022, StorePayload::Fixed, 80, kSourceKey},
    {10025, StorePayload::Fixed, 36, {0, 4, 8}},
    {10026, StorePayload::Fixed, 36, {0, 4, 8}},
    {10027, StorePayload::Fixed, 36, {0, 4, 8}},
    {10028, StorePayload::Freehand, 0, {0, 4, 8}},
    {10030, StorePayload::Fixed, 76, {0, 4, -1}},
    {10032, StorePayload::ByteArray, 0, kSourceKey},
    {10033, StorePayload::ByteArray, 0, kSourceKey},
    {10034, StorePayload::Fixed, 8, kSourceKey},
    {10035, StorePayload::Fixed, 100, {-1, 4, -1}},
    {10037, StorePayload::Fixed, 8, kNoKeys},
    {10039, StorePayload::Fixed, 8, kNoKeys},
    {10040, StorePayload::Fixed, 52, kSourceKey},
    {10041, StorePayload::Fixed, 12, kSourceKey},
    {10043, StorePayload::ByteArray, 0, kSourceKey},
    {10048, StorePayload::Fixed, 52, kSourceKey},
    {10055, StorePayload::Fixed, 48, kSourceKey},
    {10060, StorePayload::Fixed, 24, kNoKeys},
    {10061, StorePayload::Fixed, 72, {-1, 0, -1}},
    {10062, StorePayload::Fixed, 76, {0, 4, -1}},
    {10063, StorePayload::Fixed, 76, {0, 4, -1}},
    {10065, StorePayload::MarkerHsvTable, 0, kSourceKey},
    {10071, StorePayload::Fixed, 40, kNoKeys},
    {10072, StorePayload::Fixed, 40, kSourceKey},
    {10073, StorePayload::Fixed, 20, kSourceKey},
    {10074, StorePayload::Fixed, 24, kSourceKey},
    {10075, StorePayload::Fixed, 1, kNoKeys},
    {10076, StorePayload::Fixed, 84, {0, 4, -1}},
    {10077, StorePayload::Fixed, 88, {0, 4, -1}},
    {10079, StorePayload::Fixed, 40, kSourceKey},
    {10081, StorePayload::Fixed, 32, kSourceKey},
    {10083, StorePayload::Fixed, 200, {0, 4, -1}},
    {10084, StorePayload::Fixed, 100, {0, 4, -1}},
    {10085, StorePayload::Fixed, 40, kNoKeys},
    {10086, StorePayload::Fixed, 68, {-1, 0, -1}},
    {10087, StorePayload::Fixed, 8, kSourceKey},
    // The older whole-body tracker record: stores of earlier versions hold it, and the
    // loader's tracker check reads it, so its length must be known to read past it.
    {10088, StorePayload::Fixed, 44, kSourceKey},
    {10089, StorePayload::Fixed, 56, kSourceKey},
    {10090, StorePayload::Fixed, 16, {0, 4, 8}},
    {10091, StorePayload::Fixed, 8, kNoKeys},
    {10092, StorePayload::Fixed, 16, kSourceKey},
    {10093, StorePayload::MarkerAreaTable, 0, kSourceKey},
    {10094, StorePayload::Fixed, 8, kNoKeys},
    {10095, StorePayload::Fixed, 4, kNoKeys},
    {10096, StorePayload::Fixed, 32, kSourceKey},
    {10097, StorePayload::Fixed, 48, kSourceKey},
    {10098, StorePayload::Fixed, 32, {0, 4, -1}},
    {10099, StorePayload::Fixed, 16, kSourceKey},
    {10100, StorePayload::Fixed, 108, {0, 4, -1}},
    {10101, StorePayload::Fixed, 108, {-1, 4, -1}},
    {10102, StorePayload::Fixed, 48, kSourceKey},
    {10103, StorePayload::Fixed, 28, kSourceKey},
    {10104, StorePayload::Fixed, 48, kSourceKey},
    {10105, StorePayload::Fixed, 208, {0, 4, -1}},
    {10106, StorePayload::Fixed, 64, {-1, 0, -1}},
    {10107, StorePayload::Fixed, 224, {0, 4, -1}},
    {10108, StorePayload::Fixed, 32, kSourceKey},
    {10109, StorePayload::Fixed, 40, kSourceKey},
    {10110, StorePayload::Fixed, 40, kSourceKey},
    {10111, StorePayload::Fixed, 44, kSourceKey},
    {10112, StorePayload::Fixed, 36, kSourceKey},
    {10113, StorePayload::Fixed, 16, kSourceKey},
};

// None for a type without a record layout.
const StoreTypeInfo* FindStoreType(uint16_t type);

// The length of the payload of a record of that type that begins at r's position, read from the
// payload's own counts for the variable types; none when the payload is cut short or a count
// goes beyond it. r is left at an unspecified position.
std::optional<size_t> StorePayloadLength(const StoreTypeInfo& info, ByteReader& r);

// One record found by a scan.
struct StoreRecordSpan {
    uint16_t type = 0;
    int32_t key1 = -1;
    int32_t key2 = -1;
    int32_t key3 = -1;
    size_t position = 0;    // of the first payload byte
    size_t payloadSize = 0;
};

struct StoreScan {
    std::vector<StoreRecordSpan> records;  // in file order
    int32_t version = 0;                   // of record 10000; 0 when it could not be read
    bool damaged = false;
    size_t damageOffset = 0;               // where the refused record (or header) begins
    std::string problem;                   // why, for the log or a message
};

// Reads a whole store: the header (its text is not compared), record 10000, then every record
// up to the end of the file or a record type 0. Refused as damaged, at that point and with
// every record before it kept: a store shorter than its header, a first record that is not
// 10000, a version this program does not know, a record cut short, a type without a layout, a
// count beyond the payload. Record tags are not compared.
StoreScan ScanStore(std::span<const uint8_t> file);

// The keys of a record from its payload (the table's key fields; -1 where the type has none).
std::array<int32_t, 3> StoreRecordKeys(const StoreTypeInfo& info, std::span<const uint8_t> payload);

// Appends a framed record: "QVX_", the type, the payload.
void AppendStoreRecord(ByteWriter& w, uint16_t type, std::span<const uint8_t> payload);
// Appends the 29-byte store header.
void AppendStoreHeader(ByteWriter& w);

} // namespace settings
