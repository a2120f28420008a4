// SettingsStoreWriter: turns the live settings into records of the binary settings store.
//
// It writes to a ByteWriter that stands for the store stream (its size is the stream
// position), so that a whole save is built in memory and written through "name.tmp" and a
// rename (WriteStoreFile), and a failed save leaves the old store as it was and is reported.
// Every record written is also entered into the SettingsIndex given at construction (type,
// keys, payload position), unsorted; the caller sorts it after a whole save.
//
// Where the values come from:
// - the scene of a source (arena, its shapes, zones with their shapes, zone sequences,
//   tracking events, the source's combinations), its tracked objects (LED and marker tables)
//   and its view information: the source's processor (GetSourceProcessor);
// - the global combinations, input events and event options (10075, 10094): the global event
//   lists;
// - the video file image adjustment (10008) and the external data sender (10060): typed
//   values of a StoreLiveValues provider, converted here (tenths in a byte, "NoName");
// - every other record (cameras, recording conditions, the trigger box's LED table, the
//   tracker options, display and 3D settings): the provider, which hands the record payload
//   as the owner of those values fills it. Without a provider those records are not written.
//
// UI thread only: it reads the processors under their locks, one at a time, and takes the
// global event lists' lock while it reads them.
#pragma once

#include "vantor3/formats/settingsindex.h"
#include "vantor3/formats/storerecordsb.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QVX_SourceProcessor;

// A video image brightness or contrast as the store keeps it: tenths in one byte, the fraction
// of a tenth cut off, held to 0..255 (a value above 25.5 is kept as 25.5 instead of wrapping).
uint8_t StoreTenthsByte(float value);

// The store record type of a shape of the given kind: 10025 circle, 10026 ellipse, 10027
// rectangle, 10028 polygon; 0 for any other kind.
uint16_t StoreShapeType(int kind);

// The values of the store records that the processors do not hold. Each answers the payload of
// one record (type, source) exactly as the store holds it, or none when it has no such record
// (the record is then left out).
class StoreLiveValues {
public:
    virtual ~StoreLiveValues() = default;
    virtual std::optional<std::vector<uint8_t>> Payload(uint16_t type, int32_t source) = 0;
    // The lists whose elements live outside the processors: 10106 the trigger box's LED table
    // (source -1), 10063 and 10062 a source's LED and marker connections, 10061 the 3D
    // reconstruction's marker connections (source -1; 0 entries when there is no
    // reconstruction). ListCount is the number of elements, ListPayload the record of one.
    virtual int ListCount(uint16_t type, int32_t source) = 0;
    virtual std::optional<std::vector<uint8_t>> ListPayload(uint16_t type, int32_t source, int i) = 0;
    // The video file image adjustment of a source (record 10008), in whole units; none for a
    // source without one.
    struct ImageAdjust {
        float brightness = 0;
        float contrast = 0;
    };
    virtual std::optional<ImageAdjust> ImageAdjustment(int source) = 0;
    // The external data sender (record 10060): its system (-1 none, 0 TDT) and receiver name;
    // none when no sender exists.
    struct ExternalSender {
        int32_t system = -1;
        std::string receiverName;
    };
    virtual std::optional<ExternalSender> ExternalDataSender() = 0;
    // The number of sources of the save (record 10000).
    virtual int SourceCount() = 0;
    // The file play speed (record 10000).
    virtual int FilePlaySpeed() = 0;
};

class SettingsStoreWriter : public StorePayloadSource {
public:
    explicit SettingsStoreWriter(SettingsIndex& index, StoreLiveValues* values = nullptr)
        : index_(index), values_(values)
    {
    }

    // The 29-byte header and record 10000: the first call of a whole save.
    void WriteCommonSettings(settings::ByteWriter& out);
    // The record of that type for that source (ignored by store-wide types). A type the writer
    // has no values for writes nothing and adds no index entry.
    void WriteRecord(settings::ByteWriter& out, uint16_t type, int source);

    // The list writers, one record per element in list order.
    void WritePhotometryLeds(settings::ByteWriter& out);
    void WriteArenaShapes(settings::ByteWriter& out, int source);
    void WriteZones(settings::ByteWriter& out, int source);
    void WriteZoneSequences(settings::ByteWriter& out, int source);
    void WriteTrackingEvents(settings::ByteWriter& out, int source);
    void WriteEventCombinations(settings::ByteWriter& out, int source);
    void WriteGlobalEventCombinations(settings::ByteWriter& out);
    void WriteInputEvents(settings::ByteWriter& out);
    void WriteLedConnections(settings::ByteWriter& out, int source);
    void WriteMarkerConnections(settings::ByteWriter& out, int source);
    void Write3DConnections(settings::ByteWriter& out);

    // The update path's dispatcher: the record identified by type and keys, at the end of out.
    void AppendRecord(settings::ByteWriter& out, uint16_t type, int32_t key1, int32_t key2, int32_t key3);

    // StorePayloadSource, for SettingsIndex::UpdateRecord.
    std::optional<std::vector<uint8_t>> CurrentPayload(uint16_t type, int32_t key1, int32_t key2,
                                                       int32_t key3) override;
    std::vector<uint8_t> RecordsToAppend(uint16_t type, int32_t key1, int32_t key2, int32_t key3) override;

    // Writes a whole store built in out to path through "path.tmp" and a rename; false, with
    // the reason in *error, when any step fails (the old store then stays).
    static bool WriteStoreFile(const std::filesystem::path& path, const settings::ByteWriter& out,
                               std::string* error);

    // The payload of one record built from the live values; none when there is nothing to write.
    std::optional<std::vector<uint8_t>> BuildPayload(uint16_t type, int32_t key1, int32_t key2, int32_t key3);

private:
    void Emit(settings::ByteWriter& out, uint16_t type, const std::vector<uint8_t>& payload);
    void EmitShape(settings::ByteWriter& out, int source, int zone, int shapeIndex);
    void EmitZone(settings::ByteWriter& out, int source, int zone, bool withShapes);
    // rewrite: the payload for an in-place rewrite (a circle of a zone other than a static one
    // keeps only its sizes).
    std::optional<std::vector<uint8_t>> Build(uint16_t type, int32_t key1, int32_t key2, int32_t key3, bool rewrite);

    SettingsIndex& index_;
    void WriteList(settings::ByteWriter& out, uint16_t type, int32_t source);

    StoreLiveValues* values_;
    bool indexing_ = true;
};
