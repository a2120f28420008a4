// The recorded-events export's engine: the events the recordings of a session carry per frame
// (tracking events of every taking-part view, and the behaviour recording's global event
// combinations and input events) offered as items, and the two files made of them: the state
// of every chosen event in every frame ("_EventData") and the intervals during which each was
// on ("_EventIntervals").
//
// View positions: position 0 is the behaviour recording; in the photometry systems 1, 2 and 3
// are the 465 nm, 560 nm and 410 nm recordings. An item names its position and its entry among
// that recording's frame entries of the item's value class; kinds sharing a class share its
// count, in the order of the event definitions.
//
// Frames carry an event's state and its current value (speed, angle), not its track length:
// the track-length column keeps its place and each row leaves it empty.
//
// A source's own event combinations (records 1097, or the older 1084) have no frame entry of
// their own: the frames' class 2010 entries are the zone sequences' states. A combination is
// computed again in every frame from the recorded states of its operands, by the rule the
// processor followed while recording (CombineOperands, nested combinations in index order with
// one memo per frame, a cycle or a chain deeper than kMaxCombinationDepth inactive): its
// operands are the recording's own single events, evaluated in the same frame before the
// combinations, and its own combinations. A combination that reads another view's results, a
// global combination or an input event is not offered: the processor read those as another
// thread had last published them, a moment no frame records. Nor is one that reads an event
// without a frame entry.
// The "Nth Frame" sync pulse is offered when the behaviour recording's sync settings give a
// pulse interval N above 0; a frame is an Nth frame when its number + 1 is a multiple of N, the
// rule the video overlay's Nth-frame mark follows.
//
// Threads: the texts are pure; the worker loops run on the export's worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vantor3/extractor/extractdata.h"

class QVX_CsvFile;
class SettingsRecordSet;

namespace extract {

constexpr int kViewPositions = 8;

enum EventKind : std::uint8_t {
    kPhotometryEvent = 13,
    kSourceCombination = 14,
    kGlobalCombination = 15,
    kInputEvent = 16,
    kNthFrame = 17,
};

// The own event combinations of one recording, as its frames let them be computed.
struct SourceCombinationTable {
    struct Operand {
        enum Kind : std::uint8_t { kNone, kEvent, kCombination };
        std::uint8_t kind = kNone;
        std::int32_t entryClass = 0;  // kEvent: the event's frame entry (class and index)
        int index = 0;                // kEvent: within its class; kCombination: the combination
    };
    struct Combination {
        std::string name;
        int operation = 0;
        Operand operands[2];
        bool computable = true;  // every operand is none or can be computed from the frames
    };
    std::vector<Combination> list;
};

// The recording's own combinations, in record order; `frame` tells which events have entries.
SourceCombinationTable ReadSourceCombinations(const DynHeader& frame, const SettingsRecordSet* settings);
// Every combination's state in this frame (0 or 1, in list order); a combination that cannot
// be computed reads 0.
std::vector<std::uint8_t> SourceCombinationStates(const DynHeader& frame, const SourceCombinationTable& table);

struct EventExportItem {
    std::uint8_t kind = 0;      // 7-12 tracking events by target, 13 photometry, 14-17
    std::int32_t position = 0;  // the view position whose recording holds it
    std::uint16_t valueIndex = 0;  // kind 14: the combination's index in its table
    std::string name;
    std::string label;  // the name in double quotes
    std::int32_t pulseInterval = 0;  // kind 17: the frames between sync pulses (above 0)
    std::shared_ptr<const SourceCombinationTable> combinations;  // kind 14: its recording's table
};

// Frame number n (from 0) is an Nth frame of the pulse interval (false for an interval of 0).
bool IsNthFrame(std::int32_t frameNumber, std::int32_t interval);

// The items of one recording: its tracking events (records 1107) and its own event
// combinations that can be computed, and for the behaviour recording (position 0) first the
// "Nth Frame" pulse (record 1041 with an interval above 0) and after the combinations its
// global combinations (1098) and input events (1086). Only events whose entry the frames carry
// are offered.
std::vector<EventExportItem> RecordingEventItems(int position, const DynHeader& frame, const SettingsRecordSet* settings);

// "#,Timestamp" and every item's headings, then "\n"; units from the behaviour source's facts.
std::string EventDataHeader(const std::vector<EventExportItem>& items, const ExtractFacts& facts);
// One frame's row: the behaviour frame's number and time, then every item's cells.
std::string EventDataRow(const std::vector<const DynHeader*>& frames, const std::vector<EventExportItem>& items,
                         const ExtractFacts& facts);

// The open interval of the event being written and its last on time.
struct IntervalState {
    bool open = false;
    double lastOn = 0.0;
};
// The text one frame adds for the item: the start of an interval when the state turns on, its
// end (the last on time) when it turns off, and the end at the last frame.
std::string IntervalStep(const EventExportItem& item, bool on, double time, bool lastFrame, IntervalState& state);

// The worker loops over the taking-part recordings (readers by position, null where a position
// takes no part). The data file has one row per frame of run.frameCount, the behaviour
// recording's (position 0), each other recording's columns showing its latest frame at or before
// that frame's time; the intervals of each event cover all frames of its own recording.
// notify(1) / notify(2) after every 100 frames; false (the reason in *why) when
// a frame cannot be read or the file not written (the target then stays as it was).
bool WriteEventData(std::vector<ExtractFrameReader*>& readers, QVX_CsvFile& out, const std::vector<EventExportItem>& items,
                    const ExtractFacts& facts, ExtractRun& run, const std::function<void(int)>& notify, std::string* why);
bool WriteEventIntervals(std::vector<ExtractFrameReader*>& readers, QVX_CsvFile& out,
                         const std::vector<EventExportItem>& items, ExtractRun& run, std::atomic<std::uint64_t>& processed,
                         const std::function<void(int)>& notify, std::string* why);

} // namespace extract
