// The last owner of every chain of settings-record owners. The owners of a record's values stand
// in a chain (the source processors', the main frame's, the 3D reconstruction's); each answers
// the records it owns and hands every other record to the next one. The chain ends here: a
// record that reaches this owner has no owner before it, so it writes nothing, applies nothing
// and logs one line naming the record and its source, which is how a setting lost on its way
// between a file and its owner is found.
//
// RecordChainEnd ends the chains of the settings records (a recording's settings chunk, the text
// files); StoreChainEnd ends the chains of the binary store's records. The calls that name no
// record (source count, play speed, camera kind, image adjustment, sender, ...) answer the
// neutral value of their interface and log nothing. Both hold no state; any thread.
#pragma once

#include "vantor3/settings/recordapplier.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/settings/storewriter.h"

class RecordChainEnd : public RecordBuilderValues, public RecordApplyTarget {
public:
    // ---- RecordBuilderValues: the record is left out ----
    std::optional<std::vector<uint8_t>> Payload(int32_t id, int source) override;
    int ListCount(int32_t id, int source) override;
    std::optional<std::vector<uint8_t>> ListPayload(int32_t id, int source, int i) override;
    int32_t CameraRecordId(int /*source*/) override { return 0; }
    int SourceCount() override { return -1; }  // the sources that exist
    int FilePlaySpeed() override { return 0; }
    FileSettings FileSettingsOf(int /*source*/) override { return {}; }

    // ---- RecordApplyTarget: the record is dropped ----
    void Apply(int view, const SettingsRecord& record) override;
    void SetFilePlaySpeed(int /*source*/, int /*speed*/) override {}
};

class StoreChainEnd : public StoreLiveValues, public StoreRecordTarget {
public:
    // ---- StoreLiveValues: the record is left out ----
    std::optional<std::vector<uint8_t>> Payload(uint16_t type, int32_t source) override;
    int ListCount(uint16_t type, int32_t source) override;
    std::optional<std::vector<uint8_t>> ListPayload(uint16_t type, int32_t source, int i) override;
    std::optional<ImageAdjust> ImageAdjustment(int /*source*/) override { return std::nullopt; }
    std::optional<ExternalSender> ExternalDataSender() override { return std::nullopt; }
    int SourceCount() override { return 1; }
    int FilePlaySpeed() override { return 0; }

    // ---- StoreRecordTarget: the record is dropped ----
    void Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload) override;
    void RequestTriggerBoxFrameRate(int /*fps*/) override {}
    void SetFilePlaySpeed(int /*source*/, int /*speed*/) override {}
    bool IsMotionMeasureOn(int /*source*/) override { return false; }
    void SetStoreSourceCount(int /*count*/) override {}
};

// The ends every owner hands on to when it was given no next owner.
RecordChainEnd& TheRecordChainEnd();
StoreChainEnd& TheStoreChainEnd();
