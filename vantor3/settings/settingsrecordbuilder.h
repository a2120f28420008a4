// SettingsRecordBuilder: writes the live configuration of a source as settings records (ids 1000
// to 1111, layouts in records.h) into the memory stream of a record set, the settings chunk
// ("NVST") that a recording carries and that SettingsRecordApplier reads back when the file is
// opened again.
//
// Where the values come from:
// - the scene of a source (arena, shapes, zones, fibers, zone sequences, tracking events, the
//   source's combinations), its tracked objects (LED and marker tables), its view information
//   and frame geometry: the source's processor;
// - the global combinations, input events and event options: the global event lists;
// - the tracking and photometry visualisation: g_VisualizStruct, g_VisualizPhotoStruct;
// - the 3D records: the calibration engine (g_pTavima) and the reconstruction (g_pMetr3D), or
//   the objects given with SetCalibration;
// - every record whose values live outside these objects (cameras, recording options and
//   conditions, the recording folder, the tracker options, the trigger box, the external data
//   sender, connections): a RecordBuilderValues provider, which hands the record's payload as
//   the owner of those values fills it. Without a provider, or when it has none, the record is
//   left out: a recording never carries invented values that would overwrite live settings
//   when the file is opened. Every record the builder does not fill itself goes to the
//   provider, whose chain of owners ends in one that names a record nobody owns in the log
//   (recordchainend.h).
//
// A record of the builder's own that it cannot fill (no processor, no calibration engine)
// writes nothing and reports nothing.
//
// Threads: the UI thread, or the thread that arms the recording while it holds the processor's
// lock (the lock is recursive; the builder takes each processor's lock while it reads it, and
// the global event lists' lock after it, in the system's lock order). The calibration engine
// and the reconstruction are read without their locks, as their settings belong to the UI
// thread.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/formats/bytes.h"
#include "vantor3/processing/recordingsettingsbuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CTavima;
class CMetr3D;

// The values of the records that the processors and the global objects do not hold. Each answers
// a record's payload (without the id) exactly as records.h lays it out, or none.
class RecordBuilderValues {
public:
    virtual ~RecordBuilderValues() = default;
    // Records of one source or of the whole system (source is the index the list asks for).
    virtual std::optional<std::vector<uint8_t>> Payload(int32_t id, int source) = 0;
    // List records: 1062 and 1063 the marker and LED connections of a source, 1106 the trigger
    // box's LED table (source -1). Count, then the payload of element i.
    virtual int ListCount(int32_t id, int source) = 0;
    virtual std::optional<std::vector<uint8_t>> ListPayload(int32_t id, int source, int i) = 0;
    // The camera record of a source: 1079, 1081 or 1108 by the camera's model, 0 without a camera.
    virtual int32_t CameraRecordId(int source) = 0;
    // Record 1000: the number of sources (-1: the sources that exist) and the file play speed.
    virtual int SourceCount() = 0;
    virtual int FilePlaySpeed() = 0;
    // Record 1008: the played file and its image adjustment in whole units.
    struct FileSettings {
        std::string fileName;
        float brightness = 0;
        float contrast = 0;
    };
    virtual FileSettings FileSettingsOf(int source) = 0;
};

class SettingsRecordBuilder {
public:
    explicit SettingsRecordBuilder(RecordBuilderValues* values = nullptr) : values_(values) {}
    void SetValues(RecordBuilderValues* values) { values_ = values; }
    // The calibration engine and reconstruction to read (default: g_pTavima and g_pMetr3D).
    void SetCalibration(CTavima* tavima, CMetr3D* metr)
    {
        tavima_ = tavima;
        metr_ = metr;
        calibrationSet_ = true;
    }

    // Writes the record of that id for that source; ids of list records and unknown ids write
    // nothing.
    void AddRecord(settings::MemoryStream& set, int16_t id, int source);

    void Add3DConnections(settings::MemoryStream& set);
    void AddCameraPairMatrices(settings::MemoryStream& set);
    void AddArenaShapes(settings::MemoryStream& set, int source);
    void AddArenaZones(settings::MemoryStream& set, int source);
    void AddFiberParameters(settings::MemoryStream& set, int source);
    void AddZoneSequences(settings::MemoryStream& set, int source);
    void AddTrackingEvents(settings::MemoryStream& set, int source);
    void AddCameraCombinations(settings::MemoryStream& set, int source);
    void AddEventCombinations(settings::MemoryStream& set);
    void AddInputEvents(settings::MemoryStream& set);
    void AddLedConnections(settings::MemoryStream& set, int source);
    void AddMarkerConnections(settings::MemoryStream& set, int source);
    void AddExternalSender(settings::MemoryStream& set);
    void AddPhotoLedInfo(settings::MemoryStream& set);
    void AddPhotoSchedule(settings::MemoryStream& set, int source);
    void AddPhotoVisualisation(settings::MemoryStream& set, int source);

private:
    CTavima* Tavima() const;
    CMetr3D* Metr() const;
    // Writes the record of that id when its values are the builder's own; false for a record
    // whose values live with an owner outside (the provider's).
    bool AddOwnRecord(settings::MemoryStream& set, int16_t id, int source);
    void FromProvider(settings::MemoryStream& set, int32_t id, int source);
    void ProviderList(settings::MemoryStream& set, int32_t id, int source);

    RecordBuilderValues* values_;
    CTavima* tavima_ = nullptr;
    CMetr3D* metr_ = nullptr;
    bool calibrationSet_ = false;
};

// What decides the record list of a recording.
struct RecordingSettingsOptions {
    CVantorEdition edition;
    VideoConfiguration configuration = VideoConfiguration::Cameras;
    bool trigBoxOpen = false;
};

// The whole record list of a recording of source i: the behaviour list for a behaviour source,
// the photometry list for a photometry source, in the order the recorded files have always
// held them. Returns the settings chunk's bytes padded to an even length (empty for a source
// that does not exist).
std::vector<uint8_t> BuildRecordingSettings(SettingsRecordBuilder& builder, int source,
                                            const RecordingSettingsOptions& options);

// The options of the running system (the sources' edition, the video configuration, whether the
// process's trigger box is open).
RecordingSettingsOptions CurrentRecordingSettingsOptions();

// The provider of the running system that the recording side uses when it arms a recording
// (null: only the values the processors and global objects hold). Set by the main frame when it
// builds its owners of those values; not owned.
void SetRecordingValuesProvider(RecordBuilderValues* values);
RecordBuilderValues* GetRecordingValuesProvider();

// The settings chunk of a recording of source i as the recording side fills it when it arms: the
// records of the running system, the processors' option and tracker records included.
std::vector<uint8_t> BuildSourceRecordingSettings(int source);

// The builder of the running system's chunks (BuildSourceRecordingSettings) that the main frame
// hands to every processor's recorder; one for the process.
class SourceRecordingSettingsBuilder : public IRecordingSettingsBuilder {
public:
    std::vector<uint8_t> BuildRecordingSettingsChunk(int source) override;
};
IRecordingSettingsBuilder& TheRecordingSettingsBuilder();
