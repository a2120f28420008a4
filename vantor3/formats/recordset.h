// The settings record set of a recorded file: the flat sequence of typed records (ids 1000 to
// 1111) that a source's settings chunk holds, read into memory and looked up by id and order.
//
// Stored form: int32 id, then the payload; a fixed-size id has exactly its size-table payload, a
// variable-length id begins with an int32 element count (layouts in records.h). Records follow
// each other with no alignment; the chunk is padded to an even length.
//
// Relations between records (an arena's shapes follow it, a zone's shapes follow the zone, a
// freehand shape's point list follows it at once) are carried by order only: FindNext and
// FindNth walk the flat vector.
//
// Damaged input: reading stops at the first record that is cut short, has an id outside
// 1000-1111 or a count that goes beyond the stream; that record and everything after it are
// left out, the records before it stay, and the outcome names the problem.
//
// A set is built once on one thread (the processor of the recorded file) and then only read;
// concurrent readers are fine, concurrent reading and ReadAll are not.
#pragma once

#include "vantor3/formats/bytes.h"
#include "vantor3/formats/problem.h"
#include "vantor3/formats/records.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// One record in memory: its id and its payload byte for byte as stored (for a variable-length
// id the payload begins with the count). As<T>() decodes it with the layout of its id.
class SettingsRecord {
public:
    SettingsRecord(int32_t id, std::vector<uint8_t> payload) : id_(id), payload_(std::move(payload)) {}

    int32_t Id() const { return id_; }
    std::span<const uint8_t> Payload() const { return payload_; }
    // The stored size, id included.
    size_t StoredSize() const { return 4 + payload_.size(); }

    // The record decoded with layout T; none when T is the layout of another id.
    template <class T> std::optional<T> As() const
    {
        if (T::kId != id_)
            return std::nullopt;
        T value;
        settings::ByteReader r(payload_);
        if (!value.Read(r) || !r.AtEnd())
            return std::nullopt;
        return value;
    }

    // Writes the id and the payload to the stream.
    void Write(settings::MemoryStream& stream) const;

private:
    int32_t id_;
    std::vector<uint8_t> payload_;
};

class SettingsRecordSet {
public:
    struct ReadOutcome {
        bool damaged = false;
        int32_t id = 0;      // the id of the refused record (0 when it could not be read)
        size_t offset = 0;   // stream position where the refused record begins
        SettingsProblem problem;
    };

    SettingsRecordSet() = default;
    SettingsRecordSet(const SettingsRecordSet&) = delete;
    SettingsRecordSet& operator=(const SettingsRecordSet&) = delete;

    // Reads records from the stream's current position to its end (its length rounded up to
    // even; a record ending one byte before that is the last). Appends them to the set.
    ReadOutcome ReadAll(settings::MemoryStream& stream);

    // Reads the next record; none at the end of the stream or for a damaged record (then
    // *outcome, when given, says why; the stream then stands at the end).
    std::unique_ptr<SettingsRecord> ReadSet(settings::MemoryStream& stream, ReadOutcome* outcome = nullptr);

    // 0 for an id outside 1000-1111.
    int GetRecordCount(int32_t id) const;
    // The i-th (0-based, reading order) record of the id; none for an id outside 1000-1111, a
    // negative i or i not below the id's count.
    const SettingsRecord* GetRecord(int32_t id, int i) const;

    // The record k places after the given one in reading order; none when the record is not in
    // the set or the place lies outside it.
    const SettingsRecord* FindNext(const SettingsRecord* record, int k) const;

    // Skips to just after the anchorCount-th record of anchorId (none when there are fewer; no
    // skip when anchorCount <= 0), then: for n > 0 the n-th following record whose id is idA or
    // idB; for n <= 0 the record just before the position reached (the anchor record).
    const SettingsRecord* FindNth(int32_t anchorId, int anchorCount, int32_t idA, int32_t idB, int n) const;

    size_t Size() const { return all_.size(); }
    const SettingsRecord* At(size_t i) const { return i < all_.size() ? all_[i].get() : nullptr; }

    // Appends a record read or built elsewhere (the set takes it over).
    void Append(std::unique_ptr<SettingsRecord> record);

    // Writes one record of layout T: the id and the payload, in one write. Returns false only
    // for a fault of the layout itself.
    template <class T> static bool WriteRecord(settings::MemoryStream& stream, const T& record)
    {
        settings::ByteWriter w;
        w.I32(T::kId);
        bool ok = record.Write(w);
        settings::WriteToStream(stream, w.Bytes().data(), w.Size());
        return ok;
    }

private:
    std::array<int, settings::kRecordIdCount> counts_{};
    std::array<std::vector<const SettingsRecord*>, settings::kRecordIdCount> byId_;
    std::vector<std::unique_ptr<SettingsRecord>> all_;
};
