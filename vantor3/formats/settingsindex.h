// SettingsIndex: the sorted index of one binary settings store, and the single-record update
// that rewrites a record's payload where it lies (or appends a record the store lacks), so that
// one changed setting costs one positioned write instead of a whole save.
//
// The index describes one store at a time: the one last saved whole (the store writer fills
// it), scanned (Build) or loaded (the loader clears it, adds each record read and sorts it).
// Callers must not update a store through an index that describes another one. The main frame
// owns the one index of the process.
//
// SettingsStoreFile is the store opened for reading and writing. A rewrite that cannot stay in
// place (a record whose payload length changed, such as a freehand shape with another number of
// points) writes the whole file again through "name.tmp" and a rename, so the store never holds
// a half-written record.
//
// UI thread only; no lock is taken.
#pragma once

#include "vantor3/formats/storeformat.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SettingsIndexEntry {
    uint16_t type = 0;
    int32_t key1 = -1;
    int32_t key2 = -1;
    int32_t key3 = -1;
    int64_t position = 0; // of the record's first payload byte
    bool operator==(const SettingsIndexEntry&) const = default;
};

// A store file opened for binary reading and writing ("r+b"). Every write is checked and
// flushed; failures are returned, never ignored.
class SettingsStoreFile {
public:
    SettingsStoreFile() = default;
    ~SettingsStoreFile() { Close(); }
    SettingsStoreFile(const SettingsStoreFile&) = delete;
    SettingsStoreFile& operator=(const SettingsStoreFile&) = delete;

    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }

    std::optional<std::vector<uint8_t>> ReadAll();
    bool ReadAt(int64_t position, std::span<uint8_t> dst);
    bool WriteAt(int64_t position, std::span<const uint8_t> bytes);
    // Appends and returns the position where the bytes begin.
    std::optional<int64_t> Append(std::span<const uint8_t> bytes);
    // Writes the whole file anew through "name.tmp" and a rename, then reopens it.
    bool ReplaceContents(std::span<const uint8_t> bytes);

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// Writes bytes to path through "path.tmp" and a rename (bounded retries). False, with the reason
// in *error, when any step fails; the old file then stays as it was.
bool WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string* error);

// What the update asks of the store writer: the payloads it would write now from the live
// settings. The store writer implements it.
class StorePayloadSource {
public:
    virtual ~StorePayloadSource() = default;
    // The payload of that one record as the writer would write it now (key1 selects the source,
    // key2 and key3 list elements): for a zone or a sequence only its own record; for 10001 and
    // 10103 their older layouts. None when the writer has no payload writer for it.
    virtual std::optional<std::vector<uint8_t>> CurrentPayload(uint16_t type, int32_t key1, int32_t key2,
                                                               int32_t key3) = 0;
    // The framed records ("QVX_" + type + payload each, back to back) that the writer appends for
    // a record the store does not hold yet; empty when it serves none.
    virtual std::vector<uint8_t> RecordsToAppend(uint16_t type, int32_t key1, int32_t key2, int32_t key3) = 0;
};

enum class StoreUpdate {
    Rewritten,  // the payload was rewritten where it lies
    Replaced,   // the payload changed length: the file was written anew with it in its place
    Appended,   // the store lacked the record: appended at the end
    Unchanged,  // no writer serves the request; nothing was written
    Failed,     // a write failed or the store is damaged; see the message
};

class SettingsIndex {
public:
    // By type as an unsigned number, then key1, key2, key3 as signed numbers.
    static bool EntryLess(const SettingsIndexEntry& a, const SettingsIndexEntry& b);

    void Clear() { entries_.clear(); }
    void Add(const SettingsIndexEntry& entry) { entries_.push_back(entry); }
    void Sort();
    const std::vector<SettingsIndexEntry>& Entries() const { return entries_; }

    // Rebuilds the index from a whole store's bytes (or its file) and sorts it. On a damaged
    // store the records before the damage are indexed and the scan's problem is returned.
    settings::StoreScan Build(std::span<const uint8_t> store);
    settings::StoreScan Build(SettingsStoreFile& file);

    // Binary search of the sorted index; the first of equal entries. Found: its position.
    std::optional<int64_t> Find(uint16_t type, int32_t key1, int32_t key2, int32_t key3) const;

    // Brings one record of the store up to date with the writer's current payload: rewritten
    // where the index finds it, else appended (and the index sorted).
    StoreUpdate UpdateRecord(SettingsStoreFile& file, StorePayloadSource& source, uint16_t type, int32_t key1,
                             int32_t key2, int32_t key3, std::string* message = nullptr);
    // The same for the MPEG-4 quality: 10095 in place, else the older 10001 in place, else a
    // 10095 appended.
    StoreUpdate UpdateMpegQuality(SettingsStoreFile& file, StorePayloadSource& source,
                                  std::string* message = nullptr);
    // Writes the writer's current payload of the record at position (the record's payload
    // position). Before a 10008 record in a version-410 store, record 10000 is rewritten with
    // the current common settings (version 420).
    StoreUpdate RewritePayload(SettingsStoreFile& file, StorePayloadSource& source, uint16_t type, int32_t key1,
                               int32_t key2, int32_t key3, int64_t position, std::string* message = nullptr);

private:
    StoreUpdate Append(SettingsStoreFile& file, StorePayloadSource& source, uint16_t type, int32_t key1,
                       int32_t key2, int32_t key3, std::string* message);

    std::vector<SettingsIndexEntry> entries_;
};
