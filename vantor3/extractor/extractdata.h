// The extractor's engine: what a recorded video file of this system carries with each frame
// (its per-frame block, described once by the file's DynHeader) offered as extractable items,
// the CSV header and rows for a chosen list of items, and the DVT 2.0 rows of the tracked
// coordinates.
//
// Rows follow the file's frames in order. "Frame Number" is the frame's frame number entry (2001):
// the recorder's count of the frames the source handed it, which also counts frames not written,
// so it is not the row's frame index (FORMATS.md, "Frame numbers").
//
// Items: "Timestamp", "Frame Number", the tracked coordinates by the recording's tracking mode
// ("Center of Gravity", "LED %d Coords", "Marker %d Coords"), "Motion Measure" when the frames
// hold one, one item per tracking event of the file's settings (records 1107) and one per
// global event combination (records 1098). A tracking event's frame entry is found by its entry
// group and its position among the earlier events of that group: zone and sequence events
// share one group, speed events one, head-direction and angle events one, head-direction-to-
// zone events one.
//
// Frames carry an event's state and its current value (the speed, the angle), not its track
// length: the track-length column keeps its place in the header and each row leaves it empty.
// Cells without a value (an LED beyond the active ones, a value whose unit is unknown for the
// recording's format version) are empty too, so every row has the header's columns.
//
// Numbers are written in the "C" locale; the files are written through QVX_CsvFile (CR LF line
// ends, a temp file renamed over the target when complete).
//
// ExtractFrameReader reads the per-frame blocks with a reader of its own, so the played source
// is never touched while an export runs.
//
// Threads: the item and text functions are pure; a reader and a run belong to one worker thread,
// the run's flags and counters are read by the dialog's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vantor3/formats/dynheader.h"

class CAviReader;
class QVX_CsvFile;
class SettingsRecordSet;

namespace extract {

enum Kind : std::uint8_t {
    kTimestamp = 1,
    kFrameNumber = 2,
    kLedCoords = 3,
    kMarkerCoords = 4,
    kCentreOfGravity = 5,
    kMotionMeasure = 6,
    kZoneEvent = 7,
    kSequenceEvent = 8,
    kSpeedEvent = 9,
    kHeadDirectionEvent = 10,
    kAngleEvent = 11,
    kHeadDirectionToZoneEvent = 12,
    kCombination = 15,
};

struct ExtractItem {
    std::uint8_t kind = 0;
    std::int32_t view = 0;        // the source the value belongs to; -1 for a global combination
    std::uint16_t number = 0;     // the coordinate, event or combination number, from 0
    std::uint16_t entryIndex = 0; // the entry's position among the frame's entries of its group
    std::string name;             // the event's or combination's name from the file's settings
    std::string label;            // the row's text in the lists
};

// What the texts need of the recording and of its source.
struct ExtractFacts {
    int trackingMode = 0;            // 1 whole body, 2 LEDs, 3 and 4 colour markers
    bool calibrated = false;         // the source's scale calibration is used
    int calibrationUnits = 0;        // 0 centimetres, 1 inches
    double unitsPerPixel = 1.0;      // the mean of the two factors (recorded speeds)
    double unitsPerPixelX = 1.0;     // coordinates: each axis by its own factor
    double unitsPerPixelY = 1.0;
    std::int32_t version[4] = {4, 0, 0, 0};  // the recording's file format version
    int frameWidth = 640;
    int recordingView = -1;          // the recording's own view number (records 1004 / 1101)
    std::vector<bool> activeLeds;    // record 1016; empty without it (every pair counts then)
    std::vector<bool> activeMarkers; // record 1018; likewise
};

// The facts the file's settings give (view number, active LEDs and markers); the rest stays.
void ReadFileFacts(const SettingsRecordSet* settings, ExtractFacts& facts);

// The tracking events a recording defines, in record order: the records 1107 of this system's
// recordings, or those of the first older form present (1103, 1083, 1078, 1054, 1031).
struct EventDefinition {
    std::string name;
    int target = 0;
};
std::vector<EventDefinition> RecordedEvents(const SettingsRecordSet* settings);
// The names of the global event combinations: the records 1098, or the older 1035.
std::vector<std::string> RecordedCombinations(const SettingsRecordSet* settings);

// The items of "Available Data" for the source `view`, in list order.
std::vector<ExtractItem> AvailableItems(const DynHeader& frame, const SettingsRecordSet* settings,
                                        const ExtractFacts& facts, int view);

// "#" and the columns of every item, then "\n".
std::string CsvHeader(const std::vector<ExtractItem>& items, const ExtractFacts& facts);
// Frame i's row (numbered i + 1) of the items, with 2 or 3 decimals, then "\n".
std::string CsvRow(std::uint32_t i, const DynHeader& frame, const std::vector<ExtractItem>& items,
                   const ExtractFacts& facts, int decimals);
// Frame i's DVT 2.0 row: number, time and the tracked coordinates scaled to 0..1023.
std::string DvtRow(std::uint32_t i, const DynHeader& frame, const ExtractFacts& facts);

// Whether the recording's calibrated event values are multiplied by the units per pixel.
struct EventScaling {
    bool known = true;    // false: the format version does not say (the cells stay empty)
    bool length = false;
    bool speed = false;
};
EventScaling ScalingFor(const std::int32_t version[4]);

// The per-frame blocks of a recorded file, read in order with a reader of its own.
class ExtractFrameReader {
public:
    ExtractFrameReader();
    ~ExtractFrameReader();
    // False (the reason in *why) when the file does not open or carries no per-frame data.
    bool Open(const std::string& path, std::string* why);
    int FrameCount() const;
    // Reads frame i into Header(); the first read finds its frame through the index, every
    // later one takes the next frame in sequence. False when the frame cannot be read.
    bool Read(int i);
    const DynHeader& Header() const { return m_header; }

private:
    std::unique_ptr<CAviReader> m_reader;
    DynHeader m_header;
    std::vector<std::uint8_t> m_data;
    std::vector<std::uint8_t> m_block;
    int m_next = -1;
};

// One export run: the flags and counters the dialog reads while the worker writes.
struct ExtractRun {
    std::atomic<bool> running{false};
    std::atomic<std::uint32_t> current{0};
    std::atomic<int> decimals{2};
    std::uint32_t frameCount = 0;
};

// The worker loops: every frame while the run is on, one row each; notify(1) after every 100th
// row. The rows written so far stay when the run is stopped. False (the reason in *why) when a
// frame cannot be read or the file not written; the target is then left as it was.
bool WriteDataRows(ExtractFrameReader& reader, QVX_CsvFile& out, const std::vector<ExtractItem>& items,
                   const ExtractFacts& facts, ExtractRun& run, const std::function<void(int)>& notify, std::string* why);
bool WriteDvtRows(ExtractFrameReader& reader, QVX_CsvFile& out, const ExtractFacts& facts, ExtractRun& run,
                  const std::function<void(int)>& notify, std::string* why);

} // namespace extract
