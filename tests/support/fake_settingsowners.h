// Fakes of the settings owners for unit tests: each answers "no such record" (no payload, no
// list elements, no camera, no image adjustment, no sender) and applies nothing, with one source
// of the save and play speed 0. A test's owner derives from one and overrides what it checks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vantor3/settings/recordapplier.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/settings/storewriter.h"

class FakeRecordBuilderValues : public RecordBuilderValues {
public:
    std::optional<std::vector<uint8_t>> Payload(int32_t /*id*/, int /*source*/) override { return std::nullopt; }
    int ListCount(int32_t /*id*/, int /*source*/) override { return 0; }
    std::optional<std::vector<uint8_t>> ListPayload(int32_t /*id*/, int /*source*/, int /*i*/) override
    {
        return std::nullopt;
    }
    int32_t CameraRecordId(int /*source*/) override { return 0; }
    int SourceCount() override { return -1; }
    int FilePlaySpeed() override { return 0; }
    FileSettings FileSettingsOf(int /*source*/) override { return {}; }
};

class FakeRecordApplyTarget : public RecordApplyTarget {
public:
    void Apply(int /*view*/, const SettingsRecord& /*record*/) override {}
    void SetFilePlaySpeed(int /*source*/, int /*speed*/) override {}
};

class FakeStoreLiveValues : public StoreLiveValues {
public:
    std::optional<std::vector<uint8_t>> Payload(uint16_t /*type*/, int32_t /*source*/) override { return std::nullopt; }
    int ListCount(uint16_t /*type*/, int32_t /*source*/) override { return 0; }
    std::optional<std::vector<uint8_t>> ListPayload(uint16_t /*type*/, int32_t /*source*/, int /*i*/) override
    {
        return std::nullopt;
    }
    std::optional<ImageAdjust> ImageAdjustment(int /*source*/) override { return std::nullopt; }
    std::optional<ExternalSender> ExternalDataSender() override { return std::nullopt; }
    int SourceCount() override { return 1; }
    int FilePlaySpeed() override { return 0; }
};

class FakeStoreRecordTarget : public StoreRecordTarget {
public:
    void Apply(uint16_t /*type*/, int32_t /*source*/, std::span<const uint8_t> /*payload*/) override {}
    void RequestTriggerBoxFrameRate(int /*fps*/) override {}
    void SetFilePlaySpeed(int /*source*/, int /*speed*/) override {}
    bool IsMotionMeasureOn(int /*source*/) override { return false; }
    void SetStoreSourceCount(int /*count*/) override {}
};

// Both store sides in one object, as the frame's owners are.
class FakeStoreOwners : public FakeStoreLiveValues, public FakeStoreRecordTarget {};
