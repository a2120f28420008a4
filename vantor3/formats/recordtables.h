// The tables of the settings record stream of recorded files: the byte size of every record id
// 1000 to 1111 (the int32 id included; -1 for the variable-length ids) and the list of the 17
// variable-length ids.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace settings {

inline constexpr int32_t kFirstRecordId = 1000;
inline constexpr int32_t kLastRecordId = 1111;
inline constexpr int kRecordIdCount = kLastRecordId - kFirstRecordId + 1; // 112

// Indexed by id - 1000.
inline constexpr std::array<int32_t, kRecordIdCount> kRecordSizeTable = {
    28,  16, 16,  12,  28,  20,  56,  68,  520, 32,  // 1000-1009
    20,  28, 52,  4,   40,  20,  -1,  16,  -1,  40,  // 1010-1019
    -1,  -1, 76,  76,  84,  32,  32,  32,  16,  -1,  // 1020-1029
    -1,  148, -1, -1,  8,   96,  -1,  12,  48,  12,  // 1030-1039
    60,  16, 32,  -1,  32,  44,  16,  28,  60,  16,  // 1040-1049
    16,  20, 20,  20,  164, 48,  116, -1,  -1,  84,  // 1050-1059
    28,  72, 72,  72,  -1,  -1,  20,  8,   12,  -1,  // 1060-1069
    36,  44, 48,  24,  24,  8,   76,  84,  156, 40,  // 1070-1079
    -1,  32, 36,  204, 100, 44,  68,  8,   16,  -1,  // 1080-1089
    48,  60, 12,  8,   32,  48,  36,  108, 104, 12,  // 1090-1099
    48,  32, 52,  204, 48,  52,  68,  220, 32,  40,  // 1100-1109
    48,  20,                                         // 1110-1111
};

inline constexpr std::array<int32_t, 17> kVariableRecordIds = {
    1016, 1018, 1020, 1021, 1029, 1030, 1032, 1033, 1036, 1043, 1057, 1058, 1064, 1065, 1069, 1080, 1089,
};

constexpr bool IsRecordId(int32_t id)
{
    return static_cast<uint32_t>(id) - static_cast<uint32_t>(kFirstRecordId) <=
           static_cast<uint32_t>(kLastRecordId - kFirstRecordId);
}

constexpr bool IsVariableRecordId(int32_t id)
{
    for (int32_t v : kVariableRecordIds)
        if (v == id)
            return true;
    return false;
}

// The table entry of an id (id included); -1 for a variable-length id, 0 for an id outside
// 1000-1111.
constexpr int32_t RecordSize(int32_t id)
{
    return IsRecordId(id) ? kRecordSizeTable[static_cast<size_t>(id - kFirstRecordId)] : 0;
}

// The payload size of a fixed-size id (the table entry less the id).
constexpr size_t RecordPayloadSize(int32_t id)
{
    return RecordSize(id) > 0 ? static_cast<size_t>(RecordSize(id) - 4) : 0;
}

} // namespace settings
