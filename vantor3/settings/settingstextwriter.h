// SettingsTextWriter: writes the settings record set of a recorded video file as a text
// settings file ("//Kortana Application Settings", then one block per record: a block line
// "QVX_<id>\t<title>" and one value line per field with its comment).
//
// The block writers run in a fixed order; each writes its block only when the set holds the
// record(s) it serves, and some set counts that later blocks use (view number, LED and marker
// counts, zones, zone sequences, tracking events). Besides the older record ids, the writers
// also serve the newest ids this system records (view info 1101, DVR 1110, tracking display
// 1100, events 1107, combinations 1097 and 1098, marker sizes 1089, ...), in the line forms of
// the live-settings text export, so that extracting the settings of a file recorded here
// loses nothing.
//
// The text is produced as a Windows text-mode file would be: every line ends in CR LF, and
// numbers are formatted in the "C" locale (snprintf; the engine never changes the locale).
// WriteFile writes it through "name.tmp" and a rename and reports every failure.
//
// One writer serves one export on one thread (the UI thread); the record set must not change
// while it writes.
#pragma once

#include "vantor3/formats/recordset.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

// The file format version of a recorded file: the four reserved words of its main AVI header.
struct RecordingFileVersion {
    int32_t major = 4;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t revision = 0;
};

class SettingsTextWriter {
public:
    explicit SettingsTextWriter(const SettingsRecordSet& set) : set_(set) {}

    // The file's view number (its 1004 or 1101 "View num"), -1 without one; block 1004 or
    // 1101 replaces it when the set holds one.
    void SetViewNumber(int view) { viewNumber_ = view; }
    int ViewNumber() const { return viewNumber_; }
    void SetFileVersion(const RecordingFileVersion& version) { version_ = version; }

    // Runs every block writer in order and returns the whole text (CR LF line ends).
    std::string BuildText();
    // Writes BuildText() to path through "path.tmp" and a rename. False, with the reason in
    // *error, when the file could not be created, written or renamed; the old file then stays.
    bool WriteFile(const std::filesystem::path& path, std::string* error);
    // Writes BuildText() to an open stream ("wb"); false when a write or the flush fails.
    bool WriteTo(std::FILE* file, std::string* error);

    // The block writers, in the order BuildText calls them. Each appends to the text.
    void WriteCommonSettings();
    void WriteVideoCompression();
    void WriteExperimentSettings();
    void WriteRecFolder();
    void WriteStartStopConditions();
    void WritePhotoLedInfo();
    void WriteViewInfo();
    void WriteStingrayCamera();
    void WritePikeCamera();
    void WriteFireFlyCamera();
    void WriteMonochromeCamera();
    void WriteFileSettings();
    void WriteDvrSettings();
    void WriteSyncOutputs();
    void WritePhotoSchedule();
    void WriteCalibSettings();
    void WriteOneBarCalib();
    void WriteTwoBarCalib();
    void WriteJitterDetection();
    void WriteBodyTracker();
    void WriteBodyMmf();
    void WriteLedGeneral();
    void WriteLedSingle();
    void WriteLedMmf();
    void WriteLedConnections();
    void WriteMarkerGeneral();
    void WriteMarkerSingle();
    void WriteMarkerSensitivity();
    void WriteMarkerAdvanced();
    void WriteMarkerSizes();
    void WriteMarkerMmf();
    void WriteMarkerConnections();
    void WriteTrackingVisualiz();
    void WriteLedAveragedCG();
    void WriteMarkerAveragedCG();
    void WriteArena();
    void WriteZones();
    void WriteZoneSequences();
    void WritePhotoVisualiz();
    void WriteTrackingEvents();
    void WriteEventCombinations();
    void WriteInputEvents();
    void WriteSpeedWindow();
    void WriteFrameSize();
    void Write3DSettings();
    void Write3DReconstruct();
    void Write3DConnections();
    void WriteExtDataSender();
    void WriteEventSettings();

private:
    template <class T> std::optional<T> One(int32_t id) const;
    template <class T> std::optional<T> First(int32_t id) const;
    void Out(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Block(int32_t id, const char* title);
    void Int(int32_t value, const std::string& comment);
    void Real(double value, const std::string& comment);
    void Real2(double value, const std::string& comment);
    void Real3(double value, const std::string& comment);
    void Text(const std::string& value, const std::string& comment);
    void Colour(settings::Rgb c, const std::string& comment);
    void Pair(int32_t a, int32_t b, const std::string& comment);
    void Four(const std::array<int32_t, 4>& v, const std::string& comment);
    // Writes the shape blocks that follow `owner` in the set (count of them); freehand shapes
    // with their point lists. dynamicZone: a circle's position and angle are written as 0.
    void WriteShapesAfter(const SettingsRecord* owner, int count, bool dynamicZone);
    bool ShowTimeWindow() const;
    bool ShowAngleTolerance() const;
    int KeyView() const { return viewNumber_ + 1; }

    const SettingsRecordSet& set_;
    std::string text_;
    int viewNumber_ = -1;
    int ledCount_ = 0;
    int markerCount_ = 0;
    int zoneCount_ = 0;
    int sequenceCount_ = 0;
    int eventCount_ = 0;
    RecordingFileVersion version_;
};
