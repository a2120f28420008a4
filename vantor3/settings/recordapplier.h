// SettingsRecordApplier: turns the records of one SettingsRecordSet (the settings chunk of a
// recorded file) into live settings of one target source and of the objects all sources share.
//
// Built here: the common settings (1000), the global event settings (1075, 1092), the view
// check (1004, 1101), the frame size (1039), the arena with its shapes and every zone with its
// shapes (1022 to 1029, 1076, 1077), the fiber constants (1096), the zone sequences (1030) and the 3D calibration records
// that reach the calibration engine (1042, 1044, 1070, 1056, 1059, 1064, 1067, 1069). Every
// other record of the pass is handed to a RecordApplyTarget, the owner of those values.
//
// Records are taken only when they decode exactly (SettingsRecord::As); a record that does not
// is skipped like a missing one. Singleton records apply only when the set holds exactly one.
//
// UI thread only. Each step that changes a source takes that source's processor lock for the
// step; no step holds two processor locks.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/formats/recordset.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CTavima;
class CMetr3D;

// The owners of the record values the applier does not set itself. Called on the UI thread; the
// record is valid only during the call.
class RecordApplyTarget {
public:
    virtual ~RecordApplyTarget() = default;
    virtual void Apply(int view, const SettingsRecord& record) = 0;
    virtual void SetFilePlaySpeed(int source, int speed) = 0;
};

class SettingsRecordApplier {
public:
    // A recorded value out of range that is not applied: one log line naming its record
    // ("Recorded settings damaged: record 1039: the frame size 0 x 0 is out of range; ...").
    static void LogRefusedValue(int id, const std::string& what);
    // A recorded element number (zone, sequence, event, combination, input event): the number
    // when it is plausible, else the element's position in its list, logged as refused.
    static int RecordedNumber(int id, const char* what, int index, int position);
    struct Options {
        CVantorEdition edition;
        int systemSources = kMaxVideoSources;
        int cameraMaxFrameRate = 0;  // 0: no bound
        VideoConfiguration configuration = VideoConfiguration::Files;
        bool viewingAsRecorded = false;  // the experiment list views sessions as recorded
        RecordApplyTarget* target = nullptr;
        // Version of the recording program that wrote the set: major, minor, build, revision.
        std::array<int, 4> recordingVersion{4, 0, 0, 0};
        // Whether the trigger box is open; unset: ask the process's trigger box.
        std::optional<bool> trigBoxOpen;
    };

    SettingsRecordApplier() { Reset(); }
    explicit SettingsRecordApplier(Options options) : m_options(options) { Reset(); }
    void SetOptions(const Options& options) { m_options = options; }
    const Options& GetOptions() const { return m_options; }
    void Reset();

    // Record 1000 (only when the set holds exactly one): number of sources, frame rate, file
    // play speed; trackingMode takes the stored mode (1 to 4, else 0) unless no source is named.
    void ApplyCommonSettings(const SettingsRecordSet& set, int& trackingMode);
    void ApplyEventSettings(const SettingsRecordSet& set);
    // The per-source pass for the target view: 0 ran to its end, 1 the view info names another
    // view, 2 the set has no view info.
    int ApplySourceRecords(int view, const SettingsRecordSet& set);
    // The view check of ApplySourceRecords alone, changing nothing: 0 the set's view info lets it
    // apply to the view, 1 it names another view, 2 the set has no view info.
    int CheckViewInfo(int view, const SettingsRecordSet& set) const;

    // The calibration records, into the engine (when there is one). Returns whether any record
    // reached it.
    bool Apply3DCalibration(const SettingsRecordSet& set, CTavima* tavima);
    // The per-camera pose rows (1057): 0 applied, 2 fewer records than the camera table names
    // cameras (nothing applied), 3 no records.
    int Apply3DCameraPoses(const SettingsRecordSet& set, CTavima& tavima);
    // The per-camera error rows (1058); true when the set holds any.
    bool Apply3DCameraVectors(const SettingsRecordSet& set, CTavima& tavima);
    // The pose rows a camera has: the reference frame, one per snapshot, and one more for a
    // camera calibrated through another reference.
    static int PoseCount(const CTavima& tavima, int camera);
    // Result of the last Apply3DCalibration's pose step (3 when it did not run).
    int LastPoseResult() const { return m_poseResult; }

    // ---- 3D: the calibration state and the reconstruction (recordapplier_3d.cpp) ----
    // 1068 into the engine's reference-chain state (switch mode byte, trial count).
    void Apply3DCalibrationState(const SettingsRecordSet& set, CTavima& tavima);
    // 1047 or 1071 (and the reconstruction values of 1042) into the reconstruction's options and
    // the 3D visualisation; the pairwise option only when the engine has pairwise data.
    void Apply3DReconstructSettings(const SettingsRecordSet& set, const CTavima* tavima, CMetr3D& metr);
    // The first of 1046, 1051, 1061 with records, appended to the reconstruction's connections.
    void Apply3DConnections(const SettingsRecordSet& set, CMetr3D& metr);
    // The whole 3D pass after the per-source pass: the engine's records under the calibration
    // locks, then the reconstruction's under its lock, and the calibration handed to the
    // reconstruction when poses and error rows were taken. Logs C221 (camera count mismatch)
    // and C222 (no poses) when camera matrices were found. Nothing without the engine.
    void Apply3DRecordSet(const SettingsRecordSet& set, CTavima* tavima, CMetr3D* metr);
    // ---- end of the 3D block ----

    // The global combinations (1035, else 1098) and input events (1086), appended to the
    // global lists. 1035 resolves its operands at once (a missing element or a combination
    // naming itself is none); 1098 keeps index, view and type for a later resolution.
    void ApplyGlobalCombinations(const SettingsRecordSet& set);
    void ApplyInputEvents(const SettingsRecordSet& set);

    // ---- tracker settings (recordapplier_trackers.cpp) ----
    // The target source's trackers: whole-body tracker (first of 1014, 1045, 1072) and its data
    // to the recording server (1034, view 0 only), LED general (first of 1015, 1073) and single
    // settings (1016), LED data (1032), LED connections (first of 1050, 1053, 1063 with
    // records, all in index order), marker general (first of 1017, 1066, 1074, 1088) and
    // single settings (1018), marker data (1033), colour detection (1043, 1065, 1089), marker
    // connections (first of 1049, 1052, 1062), tracking visualisation (first of 1019, 1038,
    // 1055, 1095, 1100) and the averaged centre (1020, 1021). Singleton records apply only
    // when the set holds exactly one; counts are cut to 3 LEDs and 12 markers, and connection
    // elements outside the LEDs or markers are stored as none.
    void ApplyTrackerSettings(int view, const SettingsRecordSet& set);
    // ---- end of tracker settings ----

    int NumberOfSources() const { return m_numberOfSources; }
    int CurrentView() const { return m_currentView; }
    int FrameWidth() const { return m_frameWidth; }
    int FrameHeight() const { return m_frameHeight; }
    int SequenceCount() const { return m_sequenceCount; }
    int EventCount() const { return m_eventCount; }

private:
    template <class T> static std::optional<T> Single(const SettingsRecordSet& set);
    int ApplyViewInfo(int view, const SettingsRecordSet& set);
    void ApplyArenaAndZones(int view, const SettingsRecordSet& set);
    // Walks count shapes placed after the owner record; zone -1 for the arena.
    void ApplyShapes(int view, const SettingsRecordSet& set, const SettingsRecord* owner, int count, int zone);
    void ApplyZone(int view, const SettingsRecordSet& set, const SettingsRecord& record);
    void ApplyFibers(int view, const SettingsRecordSet& set);
    void ApplyZoneSequences(int view, const SettingsRecordSet& set);
    // The tracking events of the first event layout the set holds (1031, 1054, 1078, 1083,
    // 1103, 1107), appended to the source's events; at most the view info's event count.
    void ApplyTrackingEvents(int view, const SettingsRecordSet& set);
    template <class R> void ApplyEventLayout(int view, const SettingsRecordSet& set, bool boxOpen);
    // The source's combinations (1084, else 1097), appended to its list. 1084 resolves its
    // operands at once; 1097 keeps index, view and type for a later resolution.
    void ApplyEventCombinations(int view, const SettingsRecordSet& set);
    template <class R> void ApplySourceCombinationLayout(int view, const SettingsRecordSet& set, bool boxOpen);
    template <class R> void ApplyGlobalCombinationLayout(const SettingsRecordSet& set, bool boxOpen);
    // The recording was written by a version above 3.0.0.3.
    bool VersionAbove3003() const;
    // Step 9: brightness and contrast of the file (1008) by the recording version.
    void ApplyFileSettings(int view, const SettingsRecordSet& set);
    bool TrigBoxOpen() const;
    void Forward(int view, const SettingsRecordSet& set, std::initializer_list<int32_t> ids);

    Options m_options;
    int m_numberOfSources = 0;
    int m_currentView = 0;
    int m_arenaShapeCount = 0;
    int m_arenaZoneCount = 0;
    int m_zoneShapeCount = 0;
    int m_sequenceCount = 0;
    int m_eventCount = 0;
    int m_frameWidth = 640;
    int m_frameHeight = 480;
    int m_poseResult = 3;
};
