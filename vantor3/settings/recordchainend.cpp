/*
 * Answers record requests with nothing found and one log line, so that a builder leaves the record
 * out and an applier drops the values. The methods differ just in their neutral return and in the
 * fixed texts they pass to one shared logging helper; the two accessors hand out a single instance
 * of each class.
 */
#include "vantor3/settings/recordchainend.h"

#include "vantor3/core/norvlog.h"

namespace {

// The one line of a record no owner takes: what it is, whose, and what became of it.
void LogWithoutOwner(int line, const char* kind, long id, int source, const char* outcome)
{
    // The line comes in as a parameter because __LINE__ taken here would name this helper for
    // every record; passed from the caller, it tells which method the record reached.
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.Log("%s %ld of source %d has no owner; %s", kind, id, source, outcome);
}

constexpr const char* kRecord = "Settings record";
constexpr const char* kStoreRecord = "Settings store record";
constexpr const char* kLeftOut = "it is left out";
constexpr const char* kNotApplied = "its values are not applied";

}  // namespace

std::optional<std::vector<uint8_t>> RecordChainEnd::Payload(int32_t id, int source)
{
    LogWithoutOwner(__LINE__, kRecord, id, source, kLeftOut);
    return std::nullopt;
}

int RecordChainEnd::ListCount(int32_t id, int source)
{
    LogWithoutOwner(__LINE__, kRecord, id, source, kLeftOut);
    return 0;
}

std::optional<std::vector<uint8_t>> RecordChainEnd::ListPayload(int32_t id, int source, int /*i*/)
{
    LogWithoutOwner(__LINE__, kRecord, id, source, kLeftOut);
    return std::nullopt;
}

void RecordChainEnd::Apply(int view, const SettingsRecord& record)
{
    // The view fills the log's source place, since the record is asked for its id alone.
    LogWithoutOwner(__LINE__, kRecord, record.Id(), view, kNotApplied);
}

std::optional<std::vector<uint8_t>> StoreChainEnd::Payload(uint16_t type, int32_t source)
{
    LogWithoutOwner(__LINE__, kStoreRecord, type, source, kLeftOut);
    return std::nullopt;
}

int StoreChainEnd::ListCount(uint16_t type, int32_t source)
{
    LogWithoutOwner(__LINE__, kStoreRecord, type, source, kLeftOut);
    return 0;
}

std::optional<std::vector<uint8_t>> StoreChainEnd::ListPayload(uint16_t type, int32_t source, int /*i*/)
{
    LogWithoutOwner(__LINE__, kStoreRecord, type, source, kLeftOut);
    return std::nullopt;
}

void StoreChainEnd::Apply(uint16_t type, int32_t source, std::span<const uint8_t> /*payload*/)
{
    LogWithoutOwner(__LINE__, kStoreRecord, type, source, kNotApplied);
}

RecordChainEnd& TheRecordChainEnd()
{
    // Built on the first call, which C++ does once even when threads race.
    static RecordChainEnd end;
    return end;
}

StoreChainEnd& TheStoreChainEnd()
{
    static StoreChainEnd end;
    return end;
}
