// The binary store's records whose values the source processors and the sources' drawing
// settings hold beside the scene: the MPEG quality (10095), speed window (10037) and common
// options (10003) of every source, and per source the recording overlay (10111), sync outputs
// (10041), scale calibration (10010, 10011, 10012), whole-body tracker (10072, 10087, 10034),
// LED and marker trackers (10073, 10092), LED and marker connections (10063, 10062 lists),
// tracking display (10102; 10089, the layout with nose and tail, for the in-place updates of the
// transparencies), photometry LED schedule (10113) and photometry display (10104), and
// the first source's LED and marker centres of gravity sent to the recording server (10032,
// 10033).
//
// One object answers both directions: StoreLiveValues gives the store writer the payloads from
// the live values, StoreRecordTarget takes the records a loaded store hands on. Each hands
// every record it does not own to the next owner it was given (none: left out, or dropped with a
// log line naming it), so it stands behind the main frame's owners of cameras, conditions,
// trigger box and sender.
//
// A value the processor refuses (out of its range) keeps the processor's value. UI thread;
// each call takes the processor lock of its source while it reads or writes.
#pragma once

#include "vantor3/settings/recordchainend.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/storewriter.h"

class ProcessorStoreOwners : public StoreLiveValues, public StoreRecordTarget {
public:
    ProcessorStoreOwners() = default;
    void SetNext(StoreLiveValues* values, StoreRecordTarget* target)
    {
        m_nextValues = values;
        m_nextTarget = target;
    }

    // ---- StoreLiveValues ----
    std::optional<std::vector<uint8_t>> Payload(uint16_t type, int32_t source) override;
    int ListCount(uint16_t type, int32_t source) override;
    std::optional<std::vector<uint8_t>> ListPayload(uint16_t type, int32_t source, int i) override;
    std::optional<ImageAdjust> ImageAdjustment(int source) override;
    std::optional<ExternalSender> ExternalDataSender() override
    {
        return Values().ExternalDataSender();
    }
    int SourceCount() override { return Values().SourceCount(); }
    int FilePlaySpeed() override { return Values().FilePlaySpeed(); }

    // ---- StoreRecordTarget ----
    void Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload) override;
    void RequestTriggerBoxFrameRate(int fps) override { Target().RequestTriggerBoxFrameRate(fps); }
    void SetFilePlaySpeed(int source, int speed) override { Target().SetFilePlaySpeed(source, speed); }
    bool IsMotionMeasureOn(int source) override;
    // The store-wide records (10095, 10037, 10003) go to the sources below this count.
    void SetStoreSourceCount(int count) override;

private:
    // The next owners; without them the end of the owners.
    StoreLiveValues& Values() { return m_nextValues ? *m_nextValues : TheStoreChainEnd(); }
    StoreRecordTarget& Target() { return m_nextTarget ? *m_nextTarget : TheStoreChainEnd(); }

    StoreLiveValues* m_nextValues = nullptr;
    StoreRecordTarget* m_nextTarget = nullptr;
    int m_storeSources = kMaxVideoSources;
};
