// Event definitions: single tracking events of a source (QVX_TrackEvent), analysis events
// (QVX_TrackEventAnal), combinations of events (QVX_EventComb), input events on the trigger
// box's digital inputs (QVX_InputEvent), the global event options (QVX_EventGlobal) and zone
// sequences (QVX_ZoneSeq).
//
// These objects hold their settings and the state that frame-by-frame evaluation keeps; the
// evaluation itself belongs to the source processor. A source's events, combinations and
// sequences are used under that source processor's lock; the global combinations and input
// events under the lock of the global event lists (eventlists.h).
#pragma once

#include "platform/win/windef.h"

#include <cstdint>
#include <string>
#include <vector>

// A colour value with red in the low byte, then green, then blue.
using COLORREF = DWORD;

constexpr COLORREF QVX_MakeColorRef(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Pure green, the default colour of new events.
constexpr COLORREF QVX_DefaultEventColor = QVX_MakeColorRef(0, 255, 0);

// Names of events and combinations are kept to this many characters; input event names to 51
// (what their records hold).
constexpr std::size_t QVX_EventNameMax = 50;
constexpr std::size_t QVX_InputEventNameMax = 51;

// Which list an event reference points into.
enum QVX_EventRefKind : int {
    QVX_EventRefNone = -1,
    QVX_EventRefSource = 0,       // a single event of a source
    QVX_EventRefGlobalComb = 1,   // a global combination
    QVX_EventRefInput = 2,        // an input event (older files)
    QVX_EventRefSourceComb = 3,   // a combination of a source
};

// Base of every event and combination: texts, output, colour and the per-frame statistics.
class QVX_TrackEventBasic {
public:
    virtual ~QVX_TrackEventBasic() = default;

    std::string GetName() const { return name; }
    std::string GetLabel() const { return label; }
    // Stores the text cut to QVX_EventNameMax characters.
    void SetName(const std::string& text);
    void SetLabel(const std::string& text);

    // Resets the computed state: not active, durations, lengths and count 0, and the three marks
    // of the event statistics view cleared.
    virtual void ResetState();

    int number = 0;
    std::string name;
    std::string label;
    int rowNumber = -1;      // row in the event statistics table, -1 none (written by that view)
    int outputLine = -1;     // trigger-box digital output table index 0..11, -1 none
    int signalType = 0;      // 0 pulse, 1 level
    double pulseDuration = 1.0;  // seconds
    COLORREF color = QVX_DefaultEventColor;
    std::uint8_t animated = 1;   // colour shown
    std::uint8_t conditionMark = 0;
    std::uint8_t signalMark = 0;
    std::uint8_t sequenceMark = 0;
    std::uint8_t active = 0;     // happening in the current frame
    double lastDuration = 0.0;   // seconds
    double cumDuration = 0.0;
    double lastTrackLength = 0.0;  // pixels
    double cumTrackLength = 0.0;
    int count = 0;               // occurrences
    std::uint8_t isCombination = 0;

protected:
    QVX_TrackEventBasic() = default;
    QVX_TrackEventBasic(const QVX_TrackEventBasic&) = default;
    QVX_TrackEventBasic& operator=(const QVX_TrackEventBasic&) = default;
};

enum QVX_TrackEventType : int {
    QVX_EventZone = 0,
    QVX_EventZoneSequence = 1,
    QVX_EventSpeed = 2,
    QVX_EventHeadDirObject = 3,
    QVX_EventConnectionAngle = 4,
    QVX_EventHeadDirZone = 5,
    QVX_EventPhotometry = 6,
};

enum QVX_TrackEventCondition : int {
    QVX_CondPresentIn = 0,
    QVX_CondAbsentFrom = 1,
    QVX_CondAtMost = 2,
    QVX_CondAtLeast = 3,
};

// A single event of a source.
class QVX_TrackEvent : public QVX_TrackEventBasic {
public:
    QVX_TrackEvent() = default;
    QVX_TrackEvent(const QVX_TrackEvent&) = default;
    QVX_TrackEvent& operator=(const QVX_TrackEvent&) = default;

    // Also clears the sequence-started flag and the current value (-2.0 for photometry, -1.0
    // otherwise: no value yet).
    void ResetState() override;
    // Sets the event type; the photometry type also sets the current value to -2.0.
    void SetTarget(int type);

    int target = QVX_EventZone;      // event type 0..6
    int condition = QVX_CondPresentIn;
    int zone = -1;                   // zone, sequence or fiber index, -1 none
    double threshold = 0.0;          // speed (pixels per second) or angle (radians)
    // Speed events: the threshold in calibrated units per second (threshold times the units
    // per pixel) while the scale calibration is used, else the threshold itself (set by the
    // processor when the calibration changes).
    double scaledThreshold = 0.0;
    double angleTolerance = 0.0;     // radians (head direction to an object)
    double value = -1.0;             // current speed, angle or photometry value; see ResetState
    // Speed events while the scale calibration is used: the current speed in calibrated units
    // per second, each axis scaled by its own factor (-1.0: no value yet).
    double scaledValue = -1.0;
    int timeThreshold = 0;           // frames
    int activeLed = -1;
    int activeMarker = -1;
    std::uint8_t useAveragedCG = 0;
    int ledVectorPoints[2] = {-1, -1};
    int markerVectorPoints[2] = {-1, -1};
    int ledConnections[2] = {-1, -1};
    int markerConnections[2] = {-1, -1};
    // Head direction to a zone: the LED variant and the marker variant are stored apart; the
    // setters below write both, the evaluation and the panes read the one of the tracking mode.
    int headDirectionType = 0;
    int headDirectionZone = -1;
    float headZoneCorrection = 0.0f;
    int headMarkerZoneType = 0;
    int headMarkerZone = -1;
    float headMarkerZoneCorrection = 0.0f;
    int headLeds[4] = {-1, -1, -1, -1};     // left, right, nose, neck
    int headMarkers[4] = {-1, -1, -1, -1};  // left, right, nose, neck
    void SetHeadZoneType(int type) { headDirectionType = headMarkerZoneType = type; }
    void SetHeadZone(int zone) { headDirectionZone = headMarkerZone = zone; }
    void SetHeadZoneCorrection(float degrees) { headZoneCorrection = headMarkerZoneCorrection = degrees; }
    int HeadZoneType(bool markers) const { return markers ? headMarkerZoneType : headDirectionType; }
    int HeadZone(bool markers) const { return markers ? headMarkerZone : headDirectionZone; }
    float HeadZoneCorrection(bool markers) const { return markers ? headMarkerZoneCorrection : headZoneCorrection; }
    double rawThreshold = 1000.0;    // photometry, raw signal
    double dffThreshold = 0.02;      // photometry, (F - F0)/F0
    std::int32_t thresholdKind = 0;  // 0 raw signal, 1 (F - F0)/F0
    std::uint8_t sequenceStarted = 0;
    // One state per zone of the source's arena, sized by the processor whenever the zone count
    // changes (a zone added or deleted, a settings store applied); all zero after each sizing.
    std::vector<std::uint8_t> zoneStates;
    void SizeZoneStates(int zoneCount) { zoneStates.assign(static_cast<std::size_t>(zoneCount > 0 ? zoneCount : 0), 0); }
};

// An analysis event: time, track length, entries and latency of a zone or zone sequence over a
// session (target 0 zone, 1 zone sequence).
class QVX_TrackEventAnal : public QVX_TrackEvent {
public:
    QVX_TrackEventAnal() = default;
    // Also clears the accumulated results.
    void ResetState() override;

    double timeInside = 0.0;        // seconds
    double trackLengthInside = 0.0; // pixels
    std::int32_t entries = 0;
    double latency = 0.0;           // seconds to the first entry; valid when entered is set
    std::uint8_t entered = 0;
    std::uint8_t inside = 0;        // the followed point is inside in the current record
};

// One operand of a combination.
struct QVX_EventOperand {
    QVX_TrackEventBasic* event = nullptr;  // resolved reference, null when undefined
    int index = -1;
    int source = -1;                       // source slot, -1 none or global
    int kind = QVX_EventRefNone;

    bool IsDefined() const { return kind != QVX_EventRefNone && index >= 0; }
};

enum QVX_CombOperation : int {
    QVX_CombAnd = 0,
    QVX_CombOr = 1,
    QVX_CombNot = 2,  // only operand 1 counts
    QVX_CombXor = 3,
};

enum QVX_CombScope : int {
    QVX_ScopeGlobal = 1,
    QVX_ScopeSource = 3,
};

class QVX_EventComb : public QVX_TrackEventBasic {
public:
    QVX_EventComb();
    QVX_EventComb(const QVX_EventComb&) = default;
    QVX_EventComb& operator=(const QVX_EventComb&) = default;

    // Also clears the previous-frame result.
    void ResetState() override;

    int scope = QVX_ScopeSource;
    QVX_EventOperand operands[2];
    int operation = QVX_CombAnd;
    std::uint8_t wasActive = 0;  // result of the previous frame
};

// An event raised by a digital input line of the trigger box. The list of input events is one
// for the whole application (eventlists.h).
class QVX_InputEvent {
public:
    std::string GetName() const { return name; }
    std::string GetLabel() const { return label; }
    // Stores the text cut to QVX_InputEventNameMax characters.
    void SetName(const std::string& text);
    // Clears the live state (off).
    void ResetState() { state = 0; }

    int number = 0;
    std::string label;
    std::string name;
    int inputLine = -1;          // trigger-box digital input table index 0..11, -1 none
    COLORREF color = QVX_DefaultEventColor;
    std::uint8_t animated = 1;   // shown in graphs
    std::uint8_t state = 0;      // the input is on in the current frame
    std::uint8_t storedState = 0;  // state of the frame last loaded from a recording (0 or 1)
};

// Options that apply to the events of every source.
class QVX_EventGlobal {
public:
    // Compute events when armed off, interrupt events when the object disappears on, 5.0 s.
    void Reset();

    std::uint8_t computeWhenArmed = 0;
    std::uint8_t interruptOnDisappear = 1;
    double maxWaitTime = 5.0;  // seconds before an event is interrupted
};

// An ordered list of zones that the tracked object must visit in turn.
class QVX_ZoneSeq {
public:
    // Sequence `number` (from 0) of view `view` (from 0): name "Sequence %d.%d", label
    // "SQ%d.%d", common name "Sequence %d", all shown plus 1.
    QVX_ZoneSeq(int view, int number);

    // Stores the index and rebuilds the label "SQ%d.%d" and the name "Sequence %d".
    void SetIndex(int view, int index);
    // Appends an undefined zone slot (-1).
    void AddZone() { zones.push_back(-1); }
    // Sets the zone at position k; false when k is out of range.
    bool SetZone(int k, int zone);
    int GetZoneCount() const { return static_cast<int>(zones.size()); }
    int GetZone(int k) const;
    bool ContainsZone(int zone) const;
    // Back to the first position, not started.
    void ResetState();

    int number = 0;
    std::string name;
    std::string label;
    std::string defaultName;
    std::uint8_t outlined = 1;
    std::uint8_t filled = 0;
    std::uint8_t outlineColor[3] = {0, 255, 0};  // red, green, blue
    std::uint8_t fillColor[3] = {0, 255, 0};
    std::vector<int> zones;
    int position = 0;            // next zone expected
    std::uint8_t started = 0;
};
