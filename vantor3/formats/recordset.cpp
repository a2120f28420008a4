#include "vantor3/formats/recordset.h"

#include <cstdio>

using namespace settings;

namespace {

SettingsProblem Problem(const char* format, int32_t id)
{
    char text[128];
    std::snprintf(text, sizeof text, format, id);
    return {kAviDataErrorTitle, text};
}

size_t RoundUpEven(size_t n) { return (n + 1) & ~static_cast<size_t>(1); }

} // namespace

void SettingsRecord::Write(MemoryStream& stream) const
{
    ByteWriter w;
    w.I32(id_);
    w.WriteBytes(payload_.data(), payload_.size());
    WriteToStream(stream, w.Bytes().data(), w.Size());
}

std::unique_ptr<SettingsRecord> SettingsRecordSet::ReadSet(MemoryStream& stream, ReadOutcome* outcome)
{
    auto refuse = [&](int32_t id, size_t at, SettingsProblem problem) -> std::unique_ptr<SettingsRecord> {
        if (outcome) {
            outcome->damaged = true;
            outcome->id = id;
            outcome->offset = at;
            outcome->problem = std::move(problem);
        }
        stream.Seek(stream.Length());
        return nullptr;
    };

    const size_t start = stream.Position();
    std::span<const uint8_t> rest = stream.Rest();
    if (rest.empty())
        return nullptr;
    ByteReader r(rest);
    int32_t id = r.I32();
    if (r.Failed())
        return refuse(0, start, {kAviDataErrorTitle, "Settings record cut short in ReadSet!"});
    if (!IsRecordId(id))
        return refuse(id, start, Problem("Wrong Struct Id in ReadSet : Id = %d!", id));

    // Decoding with the id's layout checks the payload: a fixed payload must be there in full, a
    // variable one must have a count that its bytes can hold.
    bool ok = false;
    VisitRecordLayout(id, [&](auto layout) { ok = layout.Read(r); });
    if (!ok)
        return refuse(id, start, Problem("Damaged settings record in ReadSet : Id = %d!", id));

    std::vector<uint8_t> payload(rest.begin() + 4, rest.begin() + static_cast<std::ptrdiff_t>(r.Position()));
    stream.Seek(start + r.Position());
    return std::make_unique<SettingsRecord>(id, std::move(payload));
}

SettingsRecordSet::ReadOutcome SettingsRecordSet::ReadAll(MemoryStream& stream)
{
    ReadOutcome outcome;
    const size_t end = RoundUpEven(stream.Length());
    while (RoundUpEven(stream.Position()) < end) {
        std::unique_ptr<SettingsRecord> record = ReadSet(stream, &outcome);
        if (!record)
            break;
        Append(std::move(record));
    }
    return outcome;
}

void SettingsRecordSet::Append(std::unique_ptr<SettingsRecord> record)
{
    if (!record || !IsRecordId(record->Id()))
        return;
    size_t slot = static_cast<size_t>(record->Id() - kFirstRecordId);
    byId_[slot].push_back(record.get());
    ++counts_[slot];
    all_.push_back(std::move(record));
}

int SettingsRecordSet::GetRecordCount(int32_t id) const
{
    return IsRecordId(id) ? counts_[static_cast<size_t>(id - kFirstRecordId)] : 0;
}

const SettingsRecord* SettingsRecordSet::GetRecord(int32_t id, int i) const
{
    if (!IsRecordId(id) || i < 0 || i >= GetRecordCount(id))
        return nullptr;
    return byId_[static_cast<size_t>(id - kFirstRecordId)][static_cast<size_t>(i)];
}

const SettingsRecord* SettingsRecordSet::FindNext(const SettingsRecord* record, int k) const
{
    for (size_t i = 0; i < all_.size(); ++i) {
        if (all_[i].get() != record)
            continue;
        long long at = static_cast<long long>(i) + k;
        if (at < 0 || at >= static_cast<long long>(all_.size()))
            return nullptr;
        return all_[static_cast<size_t>(at)].get();
    }
    return nullptr;
}

const SettingsRecord* SettingsRecordSet::FindNth(int32_t anchorId, int anchorCount, int32_t idA, int32_t idB,
                                                 int n) const
{
    size_t pos = 0;
    if (anchorCount > 0) {
        int seen = 0;
        while (pos < all_.size() && seen < anchorCount) {
            if (all_[pos]->Id() == anchorId)
                ++seen;
            ++pos;
        }
        if (seen < anchorCount)
            return nullptr;
    }
    if (n > 0) {
        int seen = 0;
        for (; pos < all_.size(); ++pos) {
            int32_t id = all_[pos]->Id();
            if ((id == idA || id == idB) && ++seen == n)
                return all_[pos].get();
        }
        return nullptr;
    }
    return pos > 0 ? all_[pos - 1].get() : nullptr;
}
