// The settings records whose values the source processors hold beside their scene and trackers:
// the per-source options (1001, 1003, 1093), the file record (1008, handed on for its name; the
// applier sets brightness and contrast by the recording version), recording options (1009,
// 1109, 1110), sync outputs (1041), scale calibration (1010, 1011, 1012), jitter detection
// (1087), speed window (1037), the whole-body tracker's background image (1036), the photometry
// LED schedule (1111) and display (1102; its payload is the record builder's own), the tracker
// options of the provider records (1034, 1072, 1073, 1088, 1032, 1033) and the LED and marker
// connections (1063, 1062).
//
// ProcessorRecordValues answers the record builder with these payloads from the live values;
// ProcessorRecordTarget takes them from a record set the applier forwards. Each hands every
// other record to the next provider or target it was given (none: the end of the owners,
// recordchainend.h, which names the record in the log), so the owners of cameras, the recording
// folder and conditions, the trigger box and the external sender keep theirs.
//
// UI thread (or the thread that arms a recording); each call takes the processor's lock of its
// source while it reads or writes.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/settings/recordapplier.h"
#include "vantor3/settings/recordchainend.h"
#include "vantor3/settings/settingsrecordbuilder.h"

// The coordinate-file output that recording-options record `id` (1009, 1109, 1110) gives a
// source in `edition`, `recorded` being the record's own choice: the two- and three-wavelength
// editions write none from 1009; the photometry and I-only editions always one from 1109 and
// none from 1110.
bool DvtOutputOfRecord(int32_t id, bool recorded, const CVantorEdition& edition);

class ProcessorRecordValues : public RecordBuilderValues {
public:
    explicit ProcessorRecordValues(RecordBuilderValues* next = nullptr) : m_next(next) {}

    std::optional<std::vector<uint8_t>> Payload(int32_t id, int source) override;
    int ListCount(int32_t id, int source) override;
    std::optional<std::vector<uint8_t>> ListPayload(int32_t id, int source, int i) override;
    int32_t CameraRecordId(int source) override { return Next().CameraRecordId(source); }
    int SourceCount() override { return Next().SourceCount(); }
    int FilePlaySpeed() override { return Next().FilePlaySpeed(); }
    FileSettings FileSettingsOf(int source) override;

private:
    RecordBuilderValues& Next() { return m_next ? *m_next : TheRecordChainEnd(); }

    RecordBuilderValues* m_next;
};

class ProcessorRecordTarget : public RecordApplyTarget {
public:
    explicit ProcessorRecordTarget(const CVantorEdition& edition, RecordApplyTarget* next = nullptr)
        : m_edition(edition), m_next(next)
    {
    }
    void Apply(int view, const SettingsRecord& record) override;
    void SetFilePlaySpeed(int source, int speed) override { Next().SetFilePlaySpeed(source, speed); }

private:
    RecordApplyTarget& Next() { return m_next ? *m_next : TheRecordChainEnd(); }

    CVantorEdition m_edition;
    RecordApplyTarget* m_next;
};
