// SettingsTextReader: reads a text settings file and applies it to the live sources.
//
// A text settings file is a sequence of blocks: a block line whose id follows the first four
// characters of the line ("//Q 1022 Arena"), then the block's value lines, one value per line
// with a trailing comment. Every pass over a file starts with Reset and reads from the file's
// start; the header (first eight lines) comes first (ReadHeader), then either a compatibility
// scan (frame size, tracking settings; with checkPass set nothing is applied) or the full read
// (ReadBlocks), which hands every block to its reader.
//
// Every block reader consumes exactly the value lines of its block, also when the block does not
// apply (its source is not valid, checkPass is set, its apply switch is off), so that a value
// line is never keyed as a block line. Counts read from a file are bounded by the end of the
// file: a huge count consumes the rest of the file and allocates nothing.
//
// Threads: the UI thread only. Changes of a processor are made under its lock; the global
// combination and input-event lists under their own lock.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class QVX_SourceProcessor;
class QVX_BasicZOI;

class SettingsTextReader {
public:
    SettingsTextReader();

    void Reset();

    // The environment the reader applies to (set by the main frame before a pass).
    void SetEdition(const CVantorEdition& edition) { m_edition = edition; }
    const CVantorEdition& GetEdition() const { return m_edition; }
    // The number of source slots (video sources of the configuration), at most 8.
    void SetSlotCount(int count);
    int GetSlotCount() const { return m_slotCount; }
    // Whether the trigger box is open: output and input lines are taken from the file only then.
    void SetTriggerBoxOpen(bool open) { m_triggerBoxOpen = open; }
    // The experiment list whose current experiment the sessions block of older files changes
    // (the main list unless set; null: the block is consumed).
    void SetExperimentList(class QVX_ExperimentList* list) { m_experiments = list; }

    // Consumes the eight header lines; applies the frame rate and play speed unless checkPass.
    // Returns the "Independent 3D" flag.
    int ReadHeader(std::FILE* file, int& sourceCountOut, int& trackingModeOut);
    int ReadHeaderFrameRate(std::FILE* file);
    int ReadHeaderSourceCount(std::FILE* file, int& countOut);

    // 0 fits, 1 no frame-size block, 2 does not fit.
    int CheckFrameSize(std::FILE* file);
    int CheckFrameSizeOrScaled(std::FILE* file);
    int CheckDefaultFrameSize(std::FILE* file);
    // 0 same, 1 different, 2 the block that holds the settings is missing.
    int CheckTrackingSettings(std::FILE* file, int trackingMode);

    void ReadBlocks(std::FILE* file);

    // The values of the last pass that were out of range and not applied, one problem line
    // each ("block 1039: frame size 0 x 0 is out of range"); Reset empties the list.
    const std::vector<std::string>& Refused() const { return m_refused; }
    // Whether the last pass read a frame-size block whose size is out of range (the reader's
    // frameWidth and frameHeight then keep their previous values).
    bool FrameSizeRefused() const { return m_frameSizeRefused; }

    // True when every source below the current one has an arena with more zones than position.
    bool IsZoneInEarlierSources(int position) const;

    // Apply switches.
    std::uint8_t applyScene = 0;
    std::uint8_t applyBehavior = 0;
    std::uint8_t apply3D = 0;
    std::uint8_t applyInputEvents = 0;
    std::uint8_t applyPhotometryEvents = 0;
    int sourceCount = 0;
    int currentSource = 0;
    int ledCount = 3;
    int markerCount = 12;
    int frameWidth = 640;
    int frameHeight = 480;
    std::uint8_t checkPass = 0;

    // Counts of the last arena and zone blocks (kept, not used).
    int shapesInArena = 0;
    int zonesInArena = 0;
    int shapesInZone = 0;

private:
    enum class Scan { FrameSize, Led, Marker, Body };

    // The block before left its value lines to the pass-over up to the next block line.
    bool m_looseLines = false;

    // The processor of the current source when it is a valid source, else null.
    QVX_SourceProcessor* CurrentProcessor() const;
    bool IsValidSource(int i) const { return i >= 0 && i < m_slotCount; }
    // The apply switches as the block readers see them: a check pass applies nothing.
    bool ApplySceneNow() const { return applyScene && !checkPass; }
    bool ApplyBehaviorNow() const { return applyBehavior && !checkPass; }
    bool ApplyInputEventsNow() const { return applyInputEvents && !checkPass; }

    // A block the pass does not apply: consumes its value lines. False for an id without a
    // known layout.
    bool SkipBlock(std::FILE* file, int id);
    void SkipLines(std::FILE* file, long long count);
    // The count line, then count * perItem lines.
    void SkipCounted(std::FILE* file, int perItem, int extraPerItem = 0);
    void DispatchBlock(std::FILE* file, int id);
    // 5000: with a current experiment, the listed sessions are included in analysis again;
    // without one the list is consumed.
    void ReadIncludedSessions(std::FILE* file);
    int RunFrameSizeScan(std::FILE* file, int mode);
    int RunTrackingScan(std::FILE* file, Scan scan);
    void ScanMpegQuality(std::FILE* file);

    // Block readers.
    void ReadViewInfo(std::FILE* file, bool v2);
    void ReadFrameSize(std::FILE* file);
    void ReadArena(std::FILE* file);
    void ReadZone(std::FILE* file, bool v2);
    void ReadDynamicZone(std::FILE* file, bool v2);
    void ReadShape(std::FILE* file, int kind);  // 1025 circle, 1026 ellipse, 1027 rectangle
    void ReadFreehandShape(std::FILE* file);
    void ReadZoneSequence(std::FILE* file);
    void ReadTrackingEvent(std::FILE* file, int version);  // 1 (1031) to 6 (1107)
    void ReadViewCombination(std::FILE* file, bool v2);
    void ReadEventCombination(std::FILE* file, bool v2);
    void ReadInputEvent(std::FILE* file);
    void ReadEventSettings(std::FILE* file, bool v2);
    void ReadFiberConstants(std::FILE* file);
    void ReadPhotoSchedule(std::FILE* file);  // 1111
    void ReadAnalysisElements(std::FILE* file);  // 5001, older files
    void ReadExperVisualiz(std::FILE* file);  // 10091
    void ReadLedMarkerAvCG(std::FILE* file, bool markers);
    void ReadRecFolder(std::FILE* file);
    void AddZoneAnalysis(QVX_SourceProcessor& p, int position, int target);

    // ---- tracker, visualisation, camera and recording-option blocks (settingstextreader_trackers.cpp)
    // Each consumes exactly its block's lines whether it applies or not. A count above the live
    // limit (3 LEDs, 12 markers) is read in full and its surplus lines are dropped, so the
    // lists that follow stay in step; element numbers of connections outside the LEDs or
    // markers are stored as none (-1).
    // True when the current source is valid and the pass applies (no check pass).
    QVX_SourceProcessor* ApplyingProcessor() const;
    bool HasConnectionEditions() const;
    void ReadVideoCompression(std::FILE* file, bool v2);           // 1001, 1093
    void ReadExperimentSettings(std::FILE* file);                  // 1003
    void ReadFileSettings(std::FILE* file);                        // 1008
    void ReadDvrSettings(std::FILE* file, int id);                 // 1009, 1109, 1110
    void ReadCalibSettings(std::FILE* file);                       // 1010
    void ReadOneBarCalib(std::FILE* file);                         // 1011
    void ReadTwoBarCalib(std::FILE* file);                         // 1012
    void UpdateSpeedThresholds(QVX_SourceProcessor& p);
    void ReadCamera(std::FILE* file, int id);                      // 1079, 1081, 1108
    void ReadSpeedWindow(std::FILE* file);                         // 1037
    void ReadSyncOutputs(std::FILE* file);                         // 1041
    void ReadJitterDetection(std::FILE* file);                     // 1087
    void ReadBodyTracker(std::FILE* file, int id);                 // 1014, 1045, 1072
    void ReadBodyMmf(std::FILE* file);                             // 1034
    void ReadLedGeneral(std::FILE* file, bool v2);                 // 1015, 1073
    void ReadLedSingle(std::FILE* file);                           // 1016
    void ReadLedMmf(std::FILE* file);                              // 1032
    void ReadConnection(std::FILE* file, int id);                  // 1049, 1050, 1052, 1053, 1062, 1063
    void ReadMarkerGeneral(std::FILE* file, int id);               // 1017, 1066, 1074, 1088
    void ReadMarkerPerMarker(std::FILE* file, int id);             // 1033, 1043, 1065, 1089
    void ReadMarkerSingle(std::FILE* file);                        // 1018
    void ReadTrackingVisualiz(std::FILE* file, int id);            // 1019, 1038, 1055, 1091, 1095, 1100
    void ReadPhotoVisualiz(std::FILE* file);                       // 1102
    void ReadPhotoLedInfo(std::FILE* file);                        // 1106
    // The reconstruction's enable flags of the current view's first count LEDs or markers take
    // their active flags (when there is a reconstruction).
    void EnableReconstructionObjects(QVX_SourceProcessor& p, int count, bool leds);
    // ---- end of tracker, visualisation, camera and recording-option blocks

    // ---- 3D blocks (settingstextreader_3d.cpp) ----
    // 1042 (older calibration settings, into the calibration engine under its locks), 1047 and
    // 1071 (reconstruction settings), 1046, 1051 and 1061 (3D connections, into the
    // reconstruction under its lock). Each consumes its lines whether it applies or not; a check
    // pass, or an edition without 3D features, applies nothing.
    void Read3DBlock(std::FILE* file, int id);
public:
    // The calibration engine and reconstruction the blocks go to (default g_pTavima and
    // g_pMetr3D).
    void Set3DTargets(class CTavima* tavima, class CMetr3D* metr)
    {
        m_tavima = tavima;
        m_metr = metr;
        m_3dTargetsSet = true;
    }

private:
    // ---- end of the 3D blocks

    // ---- blocks of the main frame's record owners (settingstextreader_owners.cpp) ----
    // The recording folder (1080), the start and stop conditions (1082, 1085), the external
    // sender (1060) and the trigger box's LEDs (1106) are handed, as the settings records of
    // the same ids, to the owner of those values. Each block consumes exactly its lines; a
    // check pass, or a reader without an owner, hands nothing on.
public:
    void SetRecordTarget(class RecordApplyTarget* target) { m_recordTarget = target; }
    class RecordApplyTarget* GetRecordTarget() const { return m_recordTarget; }

private:
    void ReadStartStopConditions(std::FILE* file, bool v2);  // 1082, 1085
    void ReadExtDataSender(std::FILE* file);                  // 1060
    // Hands a record to the owner unless this is a check pass.
    void HandToOwner(int32_t id, std::vector<std::uint8_t> payload);
    class RecordApplyTarget* m_recordTarget = nullptr;
    // ---- end of the record owners' blocks

    // Notes a value that is out of range; the caller of the pass logs the lines.
    void Refuse(int block, const std::string& what);
    // An index line: the number read when it is plausible, else fallback (refused).
    int TakeIndex(std::FILE* file, int block, const char* what, int fallback);
    std::vector<std::string> m_refused;
    bool m_frameSizeRefused = false;

    CVantorEdition m_edition;
    class QVX_ExperimentList* m_experiments = nullptr;
    int m_slotCount = kMaxVideoSources;
    bool m_triggerBoxOpen = false;
    float m_viewTransparency[kMaxVideoSources] = {};  // "Arena transpar" of each view-info block
    class CTavima* m_tavima = nullptr;  // 3D blocks
    class CMetr3D* m_metr = nullptr;
    bool m_3dTargetsSet = false;
    // The 3D marker connections of the file replace the reconstruction's: the list is emptied
    // at the first connection block of a pass (Reset starts a pass).
    bool m_3dConnectionsTaken = false;
};

// The largest number of lines a counted block may announce: a count above it is read as this
// many (the file ends long before).
constexpr int kMaxTextBlockCount = 100000;
