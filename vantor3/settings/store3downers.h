// The binary store's records of the 3D reconstruction: its options with the 3D display's
// (10071) and its marker connections (10061, one record per connection). Both are store-wide
// (source -1).
//
// StoreLiveValues gives the store writer their payloads from the reconstruction and the 3D
// display settings; StoreRecordTarget takes them from a loaded store: 10071 sets the options
// (a threshold that is not a positive number, a point size outside 1 to 20 and a width not above
// 0 keep the live value; the pairwise-calibration byte is written and not read back), each 10061
// appends a connection to the reconstruction's list. Without a reconstruction none is written
// and a loaded one is dropped. Every other record goes to the next owner; at the end of the
// owners a record is named in the log.
//
// UI thread; the reconstruction's lock is held around each read and write of it.
#pragma once

#include "vantor3/settings/recordchainend.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/storewriter.h"

#include <functional>

class CMetr3D;

class Reconstruction3DStoreOwners : public StoreLiveValues, public StoreRecordTarget {
public:
    // reconstruction: where the reconstruction lives (default g_pMetr3D).
    explicit Reconstruction3DStoreOwners(std::function<CMetr3D*()> reconstruction = {})
        : m_reconstruction(std::move(reconstruction))
    {
    }
    void SetNext(StoreLiveValues* values, StoreRecordTarget* target)
    {
        m_nextValues = values;
        m_nextTarget = target;
    }

    // ---- StoreLiveValues ----
    std::optional<std::vector<uint8_t>> Payload(uint16_t type, int32_t source) override;
    int ListCount(uint16_t type, int32_t source) override;
    std::optional<std::vector<uint8_t>> ListPayload(uint16_t type, int32_t source, int i) override;
    std::optional<ImageAdjust> ImageAdjustment(int source) override
    {
        return Values().ImageAdjustment(source);
    }
    std::optional<ExternalSender> ExternalDataSender() override
    {
        return Values().ExternalDataSender();
    }
    int SourceCount() override { return Values().SourceCount(); }
    int FilePlaySpeed() override { return Values().FilePlaySpeed(); }

    // ---- StoreRecordTarget ----
    void Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload) override;
    void RequestTriggerBoxFrameRate(int fps) override { Target().RequestTriggerBoxFrameRate(fps); }
    void SetStoreSourceCount(int count) override { Target().SetStoreSourceCount(count); }
    void SetFilePlaySpeed(int source, int speed) override { Target().SetFilePlaySpeed(source, speed); }
    bool IsMotionMeasureOn(int source) override { return Target().IsMotionMeasureOn(source); }

private:
    CMetr3D* Reconstruction() const;

    std::function<CMetr3D*()> m_reconstruction;
    // The next owners; without them the end of the owners.
    StoreLiveValues& Values() { return m_nextValues ? *m_nextValues : TheStoreChainEnd(); }
    StoreRecordTarget& Target() { return m_nextTarget ? *m_nextTarget : TheStoreChainEnd(); }

    StoreLiveValues* m_nextValues = nullptr;
    StoreRecordTarget* m_nextTarget = nullptr;
};
