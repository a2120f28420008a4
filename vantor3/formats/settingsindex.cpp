/*
 * Keeps a sorted list of where the records of a settings store lie and uses it to patch single
 * records in the file. An update looks up the position, asks the payload source for bytes, checks
 * them against the type's layout and writes them over the old ones, or appends framed records when
 * the lookup finds nothing. A payload of a new length makes the file be written anew and the index
 * rebuilt from the same bytes. Index and file hold no link to each other, so the index must be
 * filled from that very file and sorted before an update.
 */
#include "vantor3/formats/settingsindex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <tuple>

using namespace settings;

namespace {

void Say(std::string* message, std::string text)
{
    if (message)
        *message = std::move(text);
}

// The records of a run of framed records, with positions relative to its start; none when a
// record is cut short or of a type without a layout.
std::optional<std::vector<StoreRecordSpan>> ParseFramedRecords(std::span<const uint8_t> bytes)
{
    std::vector<StoreRecordSpan> out;
    ByteReader r(bytes);
    while (!r.AtEnd()) {
        r.Skip(4);
        uint16_t type = r.U16();
        const StoreTypeInfo* info = FindStoreType(type);
        if (r.Failed() || !info)
            return std::nullopt;
        // Measuring the payload moves the reader by an amount that depends on the type, so the
        // start is kept here and the reader is set to start plus length afterwards. A lone 10112
        // record gives position 6, length 36 and an end at 42.
        size_t at = r.Position();
        std::optional<size_t> length = StorePayloadLength(*info, r);
        if (!length)
            return std::nullopt;
        auto keys = StoreRecordKeys(*info, bytes.subspan(at, *length));
        out.push_back({type, keys[0], keys[1], keys[2], at, *length});
        r.Seek(at + *length);
    }
    return out;
}

} // namespace

// The file must exist, since "r+b" does not create one. path_ changes only on success and outlives
// Close, which ReplaceContents needs for reopening.
bool SettingsStoreFile::Open(const std::filesystem::path& path)
{
    Close();
    file_ = std::fopen(path.c_str(), "r+b");
    if (file_)
        path_ = path;
    return file_ != nullptr;
}

void SettingsStoreFile::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

std::optional<std::vector<uint8_t>> SettingsStoreFile::ReadAll()
{
    if (!file_ || fseeko(file_, 0, SEEK_END) != 0)
        return std::nullopt;
    off_t size = ftello(file_);
    if (size < 0 || fseeko(file_, 0, SEEK_SET) != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return std::nullopt;
    return bytes;
}

bool SettingsStoreFile::ReadAt(int64_t position, std::span<uint8_t> dst)
{
    return file_ && fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0 &&
           std::fread(dst.data(), 1, dst.size(), file_) == dst.size();
}

// Overwrites as many bytes as it is given and shifts nothing, so the caller must match the length
// of what lies there. The seek also meets the C rule that an update stream needs a reposition
// between a read and a following write.
bool SettingsStoreFile::WriteAt(int64_t position, std::span<const uint8_t> bytes)
{
    return file_ && fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0 &&
           std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::fflush(file_) == 0;
}

std::optional<int64_t> SettingsStoreFile::Append(std::span<const uint8_t> bytes)
{
    if (!file_ || fseeko(file_, 0, SEEK_END) != 0)
        return std::nullopt;
    // Taken before the write, because the index adds this offset to the positions within the
    // appended run.
    off_t at = ftello(file_);
    if (at < 0 || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
        return std::nullopt;
    return static_cast<int64_t>(at);
}

bool SettingsStoreFile::ReplaceContents(std::span<const uint8_t> bytes)
{
    if (!file_)
        return false;
    std::filesystem::path path = path_;
    // A handle left open would go on pointing at the replaced file after the rename. The reopening
    // below is tried even when the writing failed, to get back to the old contents.
    Close();
    std::string error;
    bool written = WriteFileReplacing(path, bytes, &error);
    bool reopened = Open(path);
    return written && reopened;
}

bool WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string* error)
{
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        Say(error, "cannot create " + tmp.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The flush and the close stand left of && so that they run even after a short write: buffered
    // data can still fail at either step, and the handle must be released in any case.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        Say(error, "cannot write " + tmp.string());
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::error_code ec;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::filesystem::rename(tmp, path, ec);
        if (!ec)
            return true;
    }
    // The message is built before the remove, which overwrites ec with its own result.
    Say(error, "cannot rename " + tmp.string() + " to " + path.string() + ": " + ec.message());
    std::filesystem::remove(tmp, ec);
    return false;
}

// The position takes no part, so records with the same type and keys count as equal. The stable
// sort then keeps them in the order they were added, and Find returns the earliest in the file
// after a scan.
bool SettingsIndex::EntryLess(const SettingsIndexEntry& a, const SettingsIndexEntry& b)
{
    return std::tie(a.type, a.key1, a.key2, a.key3) < std::tie(b.type, b.key1, b.key2, b.key3);
}

void SettingsIndex::Sort() { std::stable_sort(entries_.begin(), entries_.end(), EntryLess); }

StoreScan SettingsIndex::Build(std::span<const uint8_t> store)
{
    Clear();
    StoreScan scan = ScanStore(store);
    for (const StoreRecordSpan& s : scan.records)
        Add({s.type, s.key1, s.key2, s.key3, static_cast<int64_t>(s.position)});
    Sort();
    return scan;
}

StoreScan SettingsIndex::Build(SettingsStoreFile& file)
{
    std::optional<std::vector<uint8_t>> bytes = file.ReadAll();
    // An unreadable file leaves the index empty, so no positions of an earlier store linger.
    if (!bytes) {
        Clear();
        StoreScan scan;
        scan.damaged = true;
        scan.problem = "The settings store cannot be read.";
        return scan;
    }
    return Build(*bytes);
}

// The entries must be sorted. lower_bound yields the first entry not less than the probe, which
// may be a different record, hence the comparison of all four fields.
std::optional<int64_t> SettingsIndex::Find(uint16_t type, int32_t key1, int32_t key2, int32_t key3) const
{
    SettingsIndexEntry probe{type, key1, key2, key3, 0};
    auto it = std::lower_bound(entries_.begin(), entries_.end(), probe, EntryLess);
    if (it == entries_.end() || it->type != type || it->key1 != key1 || it->key2 != key2 || it->key3 != key3)
        return std::nullopt;
    return it->position;
}

// The payload is fetched before the file is touched. position must be the payload start as the
// index holds it, not the start of the tag six bytes earlier.
StoreUpdate SettingsIndex::RewritePayload(SettingsStoreFile& file, StorePayloadSource& source, uint16_t type,
                                          int32_t key1, int32_t key2, int32_t key3, int64_t position,
                                          std::string* message)
{
    const StoreTypeInfo* info = FindStoreType(type);
    if (!info) {
        Say(message, "no record layout for type " + std::to_string(type));
        return StoreUpdate::Unchanged;
    }
    std::optional<std::vector<uint8_t>> payload = source.CurrentPayload(type, key1, key2, key3);
    if (!payload)
        return StoreUpdate::Unchanged;

    if (type == 10008) {
        // A version-410 store holds brightness and contrast in whole units; this record holds
        // tenths, so the store's version is raised first.
        if (std::optional<int64_t> common = Find(kFirstStoreType, -1, -1, -1)) {
            std::array<uint8_t, 4> v{};
            if (!file.ReadAt(*common, v)) {
                Say(message, "cannot read the store version");
                return StoreUpdate::Failed;
            }
            ByteReader vr(v);
            if (vr.I32() == kOlderStoreVersion) {
                std::optional<std::vector<uint8_t>> head = source.CurrentPayload(kFirstStoreType, -1, -1, -1);
                // 20 is the fixed size of record 10000, so the write stays within that record. A
                // failure returns before the 10008 payload is written, which keeps tenths out of a
                // store still marked 410.
                if (head && head->size() == 20 && !file.WriteAt(*common, *head)) {
                    Say(message, "cannot write record 10000");
                    return StoreUpdate::Failed;
                }
            }
        }
    }

    if (info->payload == StorePayload::Fixed) {
        // Records carry no length, so a byte too many would run over the tag of the next record,
        // and a byte too few would leave an old one in place.
        if (payload->size() != info->fixedSize) {
            Say(message, "the payload of type " + std::to_string(type) + " has the wrong size");
            return StoreUpdate::Failed;
        }
        if (!file.WriteAt(position, *payload)) {
            Say(message, "cannot write the record of type " + std::to_string(type));
            return StoreUpdate::Failed;
        }
        return StoreUpdate::Rewritten;
    }

    // A table payload: in place only when its length is unchanged.
    std::optional<std::vector<uint8_t>> bytes = file.ReadAll();
    // A position equal to the file size passes this test, but the empty rest then yields no old
    // length and is reported as damage.
    if (!bytes || position < 0 || static_cast<size_t>(position) > bytes->size()) {
        Say(message, "cannot read the settings store");
        return StoreUpdate::Failed;
    }
    ByteReader old(std::span<const uint8_t>(*bytes).subspan(static_cast<size_t>(position)));
    std::optional<size_t> oldLength = StorePayloadLength(*info, old);
    ByteReader fresh(*payload);
    std::optional<size_t> newLength = StorePayloadLength(*info, fresh);
    if (!oldLength) {
        Say(message, "the record in the store is damaged");
        return StoreUpdate::Failed;
    }
    // The count inside must account for exactly the bytes supplied, as a later scan would take
    // surplus bytes for the next record head.
    if (!newLength || *newLength != payload->size()) {
        Say(message, "the payload of type " + std::to_string(type) + " is not a valid payload");
        return StoreUpdate::Failed;
    }
    if (*oldLength == *newLength) {
        if (!file.WriteAt(position, *payload)) {
            Say(message, "cannot write the record of type " + std::to_string(type));
            return StoreUpdate::Failed;
        }
        return StoreUpdate::Rewritten;
    }
    // The prefix ends just behind the type, so tag and type stay and the payload alone is
    // exchanged. A freehand record going from 3 to 5 points grows from 36 + 3 * 8 = 60 to 76
    // bytes, and what follows moves by 16.
    std::vector<uint8_t> replaced(bytes->begin(), bytes->begin() + position);
    replaced.insert(replaced.end(), payload->begin(), payload->end());
    replaced.insert(replaced.end(), bytes->begin() + position + static_cast<std::ptrdiff_t>(*oldLength), bytes->end());
    if (!file.ReplaceContents(replaced)) {
        Say(message, "cannot write the settings store anew");
        return StoreUpdate::Failed;
    }
    // Positions a caller fetched earlier for those records no longer hold after this.
    Build(replaced); // the records behind it moved
    return StoreUpdate::Replaced;
}

StoreUpdate SettingsIndex::Append(SettingsStoreFile& file, StorePayloadSource& source, uint16_t type, int32_t key1,
                                  int32_t key2, int32_t key3, std::string* message)
{
    std::vector<uint8_t> records = source.RecordsToAppend(type, key1, key2, key3);
    if (records.empty())
        return StoreUpdate::Unchanged;
    // Checked before the write, because a scan stops at a record it cannot measure and would not
    // reach anything appended later.
    std::optional<std::vector<StoreRecordSpan>> spans = ParseFramedRecords(records);
    if (!spans) {
        Say(message, "the records to append for type " + std::to_string(type) + " are not valid records");
        return StoreUpdate::Failed;
    }
    std::optional<int64_t> at = file.Append(records);
    if (!at) {
        Say(message, "cannot append to the settings store");
        return StoreUpdate::Failed;
    }
    // One run may hold several records, and each gets its own entry. If a run lands at byte 1000
    // and starts with a 10112, the first payload is at 1006 and the second at 1000 + 42 + 6 =
    // 1048.
    for (const StoreRecordSpan& s : *spans)
        Add({s.type, s.key1, s.key2, s.key3, *at + static_cast<int64_t>(s.position)});
    Sort();
    return StoreUpdate::Appended;
}

// The fallback for 10103 searches by key1 alone, as 10112 has just a source key, and it asks the
// source for a 10112 payload, whose size differs (36 bytes against 28).
StoreUpdate SettingsIndex::UpdateRecord(SettingsStoreFile& file, StorePayloadSource& source, uint16_t type,
                                        int32_t key1, int32_t key2, int32_t key3, std::string* message)
{
    if (std::optional<int64_t> pos = Find(type, key1, key2, key3))
        return RewritePayload(file, source, type, key1, key2, key3, *pos, message);
    // A store without the older view record 10103 holds the newer 10112, which is what an
    // append would add: rewrite that one instead of piling up copies.
    if (type == 10103)
        if (std::optional<int64_t> pos = Find(10112, key1, -1, -1))
            return RewritePayload(file, source, 10112, key1, -1, -1, *pos, message);
    return Append(file, source, type, key1, key2, key3, message);
}

// The order of the lookups matters: in a store that holds both types, only 10095 is changed. The
// keys are -1 because neither type has key fields.
StoreUpdate SettingsIndex::UpdateMpegQuality(SettingsStoreFile& file, StorePayloadSource& source,
                                             std::string* message)
{
    if (std::optional<int64_t> pos = Find(10095, -1, -1, -1))
        return RewritePayload(file, source, 10095, -1, -1, -1, *pos, message);
    if (std::optional<int64_t> pos = Find(10001, -1, -1, -1))
        return RewritePayload(file, source, 10001, -1, -1, -1, *pos, message);
    return Append(file, source, 10095, -1, -1, -1, message);
}
