// SettingsTextExporter: writes the live scene of the sources as a text settings file of
// common-block version 40 ("//Kortana Application Settings", then "QVX_<id>\t<title>" block
// lines and one value per line with its comment, CR LF line ends, numbers in the "C" locale).
//
// Written: the common block 1000; per source the view block 1101, the arena 1022 with its shape
// blocks, the zones 1076/1077 with their shapes, the fiber lines of a photometry source, the
// zone sequences 1030, the tracking events 1107 and, in the photometry and experiment-workflow
// editions, the source's combinations 1097; then the global combinations 1098, the input
// events 1086 (editions that read them), the speed window 1037, the frame size 1039 and the
// event options 1092. After block 1000 come the video compression 1093 and experiment settings
// 1003; after each view block the file settings 1008 and DVR settings 1110; a behaviour source
// then has its calibration, tracker, connection, visualisation and averaged-centre blocks
// before its arena, a photometry source its photometry visualisation 1102 after its arena. The
// comments keep their historic wording byte for byte. The recording folder 1080, start and stop
// conditions 1085, trigger-box LEDs 1106, camera blocks, photometry schedules 1111 and external
// sender 1060 come from the values provider given with SetValues; without one they are not
// written. In the 3D edition the reconstruction settings 1071 and 3D connections 1061 follow
// the frame size.
//
// UI thread; each processor's lock is held while its blocks are written, the global event lists'
// lock while the global blocks are.
#pragma once

#include "vantor3/core/edition.h"

#include <cstdio>
#include <string>

class QVX_SourceProcessor;
class QVX_BasicZOI;
class QVX_Shape;
class CMrkConnect;
class RecordBuilderValues;

class SettingsTextExporter {
public:
    // ---- values kept outside the processors (settingstextexport_owners.cpp)
    // The owner of the recording folder, start and stop conditions, trigger-box LEDs, cameras,
    // photometry schedules and external sender, read as record payloads (not owned; null: those
    // blocks are left out). ledTable: write the trigger box's LED table (1106), which the
    // caller decides from the edition, the video configuration and the box's open state.
    void SetValues(RecordBuilderValues* values, bool ledTable)
    {
        values_ = values;
        ledTable_ = ledTable;
    }
    // ---- end of values kept outside the processors
    // The whole file text for sourceCount sources (0 to 8) in the given edition.
    std::string BuildText(int sourceCount, const CVantorEdition& edition) const;
    // Writes BuildText to path ("wb", the line ends are already CR LF); false on any failure.
    bool WriteFile(const std::string& path, int sourceCount, const CVantorEdition& edition, std::string* error) const;

private:
    void WriteSource(std::string& out, int i, const CVantorEdition& edition) const;
    void WriteShape(std::string& out, const QVX_Shape& s, bool forZone, bool dynamicZone) const;
    void WriteZone(std::string& out, const QVX_BasicZOI& z) const;
    void WriteEvents(std::string& out, QVX_SourceProcessor& p) const;
    void WriteSequences(std::string& out, QVX_SourceProcessor& p) const;

    // ---- tracker, visualisation and recording-option blocks (settingstextexport_trackers.cpp)
    // The common options after block 1000: video compression 1093 and experiment settings 1003.
    void WriteCommonOptions(std::string& out) const;
    // After the view block: file settings 1008 and DVR settings 1110.
    void WriteSourceOptions(std::string& out, QVX_SourceProcessor& p) const;
    // A behaviour source's blocks before its arena: sync outputs, calibration, jitter, the three
    // trackers with their connections, the tracking visualisation and the averaged centre.
    void WriteBehaviourTracking(std::string& out, int i, QVX_SourceProcessor& p, const CVantorEdition& edition) const;
    void WriteConnections(std::string& out, int i, const CMrkConnect& list, bool leds) const;
    // A photometry source's visualisation 1102 (after its arena).
    void WritePhotoVisualiz(std::string& out, int i, QVX_SourceProcessor& p) const;
    // The speed window 1037 of the closing section.
    void WriteSpeedWindow(std::string& out) const;
    // ---- end of tracker, visualisation and recording-option blocks

    // ---- 3D blocks (settingstextexport_3d.cpp)
    // With 3D features: the reconstruction settings 1071 when the calibration engine and the
    // reconstruction exist, then one 3D connection block 1061 per marker connection.
    void Write3DBlocks(std::string& out, const CVantorEdition& edition) const;
    // ---- end of 3D blocks

    // ---- blocks of the values kept outside the processors (settingstextexport_owners.cpp)
    // After the common options: recording folder 1080, start and stop conditions 1085 and the
    // trigger box's LED table 1106.
    void WriteRecordingBlocks(std::string& out) const;
    // The camera block 1079, 1081 or 1108 of source i (none without a camera).
    void WriteCameraBlock(std::string& out, int i) const;
    // A photometry source's schedule 1111 (before its arena).
    void WritePhotoSchedule(std::string& out, int i) const;
    // The external data sender 1060 (editions with flag F or I, when the sender exists).
    void WriteExtDataSender(std::string& out, const CVantorEdition& edition) const;

    RecordBuilderValues* values_ = nullptr;
    bool ledTable_ = false;
    // ---- end of blocks of the values kept outside the processors
};
