// SettingsBinaryReader: reads a binary settings store (".ktst", storeformat.h) and turns its
// records into live settings.
//
// The store is read from memory: the caller reads the file whole (ReadStoreFile bounds its
// size) and hands the bytes in a ByteReader that stands for the open store; the reader never
// reads beyond it. Two modes:
// - applying: every record read is entered into the settings index and applied;
// - check-only: records are consumed and nothing else happens (the frame-size records still
//   keep their sizes for the frame-size checks), so a loader can examine a store first.
//
// What is applied where:
// - the scene of a source (arena, its shapes, zones with their shapes, zone sequences,
//   tracking events, the source's combinations), its tracked objects (LED and marker tables),
//   the view information and the fiber constants: the source's processor (GetSourceProcessor),
//   under its lock;
// - the global combinations, input events and event options: the global event lists, under
//   their lock;
// - every other record (cameras, recording conditions, tracker options, display, 3D and
//   synchronisation settings): a StoreRecordTarget, the owner of those values, which receives
//   the payload exactly as the store holds it. Without a target those records are consumed only.
//
// Damage: the store carries no record lengths, so a record that is cut short, a type without a
// layout or a count beyond the payload cannot be stepped over. The reader then stops at that
// record, marks the store damaged (Damaged, DamageOffset, Problem) and reads nothing more:
// what was applied before the damage stays applied, nothing after it is.
//
// UI thread only.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/formats/bytes.h"
#include "vantor3/formats/settingsindex.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The owners of the store values that the processors and the global event lists do not hold.
// Every method is called on the UI thread while a store is read; the payload span is valid only
// during the call.
namespace settings {
struct Store10107;
}

class StoreRecordTarget {
public:
    virtual ~StoreRecordTarget() = default;
    // A record of a type the reader does not apply itself; source is its source key (-1 for a
    // store-wide record). Called only when applying.
    virtual void Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload) = 0;
    // Record 10000: the trigger box is asked for the stored camera frame rate (only outside
    // the photometry editions, with a rate above 0 and the box open).
    virtual void RequestTriggerBoxFrameRate(int fps) = 0;
    // Record 10000: the file play speed (0 to 5) of source i.
    virtual void SetFilePlaySpeed(int source, int speed) = 0;
    // The whole-body tracker's motion-measure flag of a source, for the tracker check.
    virtual bool IsMotionMeasureOn(int source) = 0;
    // The number of sources of the store about to be applied (its header's count bounded by
    // the system's): the store-wide records reach those sources only.
    virtual void SetStoreSourceCount(int count) = 0;
};

struct BinaryReaderOptions {
    CVantorEdition edition;
    int systemSources = kMaxVideoSources;  // the system's number of sources
    bool triggerBoxOpen = false;
    int cameraMaxFrameRate = 0;            // the camera list's maximum (0: no bound)
    StoreRecordTarget* target = nullptr;
};

class SettingsBinaryReader {
public:
    // Largest store read into memory; a larger file is refused as damaged.
    static constexpr size_t kMaxStoreSize = 64u * 1024u * 1024u;

    SettingsBinaryReader(SettingsIndex& index, BinaryReaderOptions options);

    void SetOptions(const BinaryReaderOptions& options) { m_options = options; }
    const BinaryReaderOptions& Options() const { return m_options; }

    // All flags clear, counts to their defaults, stored frame sizes 640 x 480, no damage.
    void Reset();

    // The feature flags, set by the loader before records are applied.
    bool trackingSettings = false;
    bool behaviorSettings = false;
    bool threeDSettings = false;
    bool behaviorDefinitions = false;
    bool photometrySystem = false;
    bool multiWavelength = false;
    bool checkOnly = false;

    // Positions the store at its start, reads the header and record 10000 and applies its
    // global values. False when the store is too short for them (damaged). sourceCount is the
    // stored count bounded by the system's; trackingMode 1 to 4, else 0 (untouched with a
    // source count of 0).
    bool ReadHeader(settings::ByteReader& store, int& sourceCount, int& trackingMode);
    // The camera frame rate of record 10000 of a store just opened; 0 when it cannot be read.
    static int ReadStoredFrameRate(settings::ByteReader& store);
    // Reads forward to the next record of the type and leaves the store at its payload (true),
    // passing every other record to its reader on the way. False at the end or on damage.
    bool SeekRecord(settings::ByteReader& store, uint16_t type);
    // Reads and applies every record from the current position to the end of the store (or to
    // the damage).
    void ApplyAll(settings::ByteReader& store);

    // Compatibility checks, after ReadHeader with checkOnly set: 0 compatible, 1 information
    // missing, 2 frame size different, 3 motion measure different.
    int CheckFrameSizes(settings::ByteReader& store);
    int CheckFirstSourceFrameSize(settings::ByteReader& store);
    int CheckFirstSourceFrameSizeExact(settings::ByteReader& store);
    int CheckFirstSourceIs640x480(settings::ByteReader& store);
    int CheckPhotometryFrameSizes(settings::ByteReader& store);
    int CheckTrackerSettings(settings::ByteReader& store, int trackingMode);

    bool Damaged() const { return m_damaged; }
    size_t DamageOffset() const { return m_damageOffset; }
    const std::string& Problem() const { return m_problem; }

    int SourceCount() const { return m_sourceCount; }
    int LedCount() const { return m_ledCount; }
    int MarkerCount() const { return m_markerCount; }
    int StoredFrameWidth(int slot) const { return InSlots(slot) ? m_storedWidth[slot] : 0; }
    int StoredFrameHeight(int slot) const { return InSlots(slot) ? m_storedHeight[slot] : 0; }
    int StoredVersion() const { return m_version; }
    SettingsIndex& GetIndex() { return m_index; }

private:
    static bool InSlots(int i) { return i >= 0 && i < kMaxVideoSources; }
    // A source of the system that the store's header counts: the loader cleared and blocked
    // exactly those, so a record of another source is not applied.
    bool IsSystemSource(int s) const
    {
        return s >= 0 && s < m_options.systemSources && s < kMaxVideoSources && s < m_sourceCount;
    }

    // Reads the next record header. 0 at the end of the store, for a type 0, or on damage.
    uint16_t ReadType(settings::ByteReader& store);
    // The payload of a record of that type at the store's position, with the store moved behind
    // it; none (store damaged) when it is cut short or its counts go beyond it.
    std::optional<std::span<const uint8_t>> TakePayload(settings::ByteReader& store, uint16_t type);
    void MarkDamaged(size_t offset, std::string problem);
    // A frame-size record (10039, 10112) whose size no frame has: the store is damaged there.
    bool RefuseFrameSize(size_t position, uint16_t type, long long width, long long height);
    // Throws (the store is damaged at the record being applied) for a stored element number
    // (zone, sequence, event, combination, input event) no list can have.
    static void CheckStoredNumber(const char* what, int32_t index);
    // Reads and applies one record whose type has been read; false on damage.
    bool ReadRecord(settings::ByteReader& store, uint16_t type);
    void Index(uint16_t type, std::span<const uint8_t> payload, size_t position);
    void ApplyRecord(uint16_t type, std::span<const uint8_t> payload);
    int FrameSizeOfRecord(std::span<const uint8_t> payload);  // 10112: the record's source
    int CheckFirstSource(settings::ByteReader& store, int rule);

    // The per-record appliers.
    void ApplyArena(std::span<const uint8_t> payload);
    void ApplyShape(uint16_t type, std::span<const uint8_t> payload);
    void ApplyStaticZone(std::span<const uint8_t> payload);
    void ApplyDynamicZone(std::span<const uint8_t> payload);
    void ApplySequence(std::span<const uint8_t> payload);
    void ApplySequenceZone(std::span<const uint8_t> payload);
    void ApplyTrackingEvent(std::span<const uint8_t> payload);
    void ApplyCombination(uint16_t type, std::span<const uint8_t> payload);
    // The older layouts: tracking events 10083 and 10105, combinations 10084 (of a source) and
    // 10035 (global), whose operand references are resolved at once, and view information 10004
    // and 10103.
    void ApplyOlderTrackingEvent(uint16_t type, std::span<const uint8_t> payload);
    void ApplyOlderCombination(uint16_t type, std::span<const uint8_t> payload);
    void ApplyOlderViewInfo(uint16_t type, std::span<const uint8_t> payload);
    // One tracking event in the fullest layout (the older ones are widened into it): rawStored
    // and dataSourceStored tell whether the layout holds the photometry raw threshold and the
    // photometry data source.
    void AddTrackingEvent(const settings::Store10107& r, bool rawStored, bool dataSourceStored);
    // The view information common to every layout; rate 0 keeps the source's rate, and
    // fiberRate15 turns a stored 30 into 15 for the 465 and 560 nm views.
    void ApplyViewCounts(int source, int rate, bool fiberRate15, float transparency, int sequences, int events);
    void ApplyInputEvent(std::span<const uint8_t> payload);
    void ApplyEventOptions(uint16_t type, std::span<const uint8_t> payload);
    void ApplyLedTable(std::span<const uint8_t> payload);
    void ApplyMarkerTable(std::span<const uint8_t> payload);
    void ApplyByteArray(uint16_t type, std::span<const uint8_t> payload);
    void ApplyMarkerHsv(std::span<const uint8_t> payload);
    void ApplyMarkerAreas(std::span<const uint8_t> payload);
    void ApplyViewInfo(std::span<const uint8_t> payload);
    void ApplyFiberConstants(std::span<const uint8_t> payload);
    // 10008 by the store's version (420 tenths, 410 whole units, others not applied).
    void ApplyBrightnessContrast(std::span<const uint8_t> payload);

    SettingsIndex& m_index;
    BinaryReaderOptions m_options;
    int m_sourceCount = 0;
    int m_ledCount = 3;
    int m_markerCount = 12;
    int m_arenaShapeCount = 0;
    int m_arenaZoneCount = 0;
    int m_zoneShapeCount = 0;
    int m_sequenceCount = 0;
    int m_eventCount = 0;
    int m_version = 0;
    std::array<int, kMaxVideoSources> m_storedWidth{};
    std::array<int, kMaxVideoSources> m_storedHeight{};
    bool m_damaged = false;
    size_t m_damageOffset = 0;
    std::string m_problem;
};

// Reads a whole store file into memory; none when it cannot be opened or read, or is larger
// than SettingsBinaryReader::kMaxStoreSize (error says which).
std::optional<std::vector<uint8_t>> ReadStoreFile(const std::filesystem::path& path, std::string* error = nullptr);
