// Per-frame evaluation of a source's zone sequences, single tracking events and event
// combinations, and (once per frame for the whole program) of the input events and the global
// combinations.
//
// What one frame does, in order (QVX_EventEvaluator::EvaluateFrame):
//   1. zone sequences advance with the source's followed point (body in whole-body mode, the
//      averaged centre of gravity otherwise); a sequence completes in the frame in which its
//      last zone is entered in order;
//   2. every single event computes its condition for the frame: a condition that has held for
//      the event's time threshold (frames, at least one) makes the event active; the frame it
//      becomes active counts as an occurrence;
//   3. the source's combinations are computed from their operands (AND, OR, XOR, NOT of the
//      first operand), nested combinations first, with a depth bound;
//   4. the source's results are published for the other sources' combinations;
//   5. on the one source that evaluates the global elements: the input events read their
//      trigger-box input lines, then the global combinations are computed.
// An occurrence posts its notice to the notify window (kNoticeEventOccurred or
// kNoticeCombinationOccurred with the element index and the source index, -1 for a global
// combination), sends its event word to the recording-server client, and starts its output: a
// pulse stays on for the pulse duration in frames (at least one), a level while the element is
// active.
//
// Zone membership of a zone event is debounced by the zone's own time threshold: a change of
// inside/outside is taken once it has lasted that many frames. An object that is not found
// keeps the last condition; with "Interrupt events if object disappears" on, it ends the
// condition once it has been missing for longer than the maximum wait time.
//
// Restart: a definition change resets the element's computed state (QVX_TrackEventBasic::
// ResetState); the evaluator notices the reset (or is told, Forget) and starts the element
// afresh, so its time threshold counts from the next frame.
//
// Threads and locks: a processor's evaluator runs on its frame thread under the processor lock;
// the global pass and any read of the global lists also hold the global event lists' lock
// (after the processor lock). Results of other sources are read from the published table,
// never from the other processor's objects.
#pragma once

#include "platform/win/windef.h"

#include <cstdint>
#include <unordered_map>

class QVX_SourceProcessor;
class QVX_TrackEventBasic;
class QVX_TrackEvent;
class QVX_EventComb;
class QVX_TrackObject;
struct QVX_FrameData;
class CMrkConnect;

// ---- outside ends -------------------------------------------------------------------------------

// Where event words go. The default sends them to the recording-server client
// (QK_SendTimestampedUserEventWord, which does nothing until a client is initialised).
class QVX_EventWordSink {
public:
    virtual ~QVX_EventWordSink() = default;
    // word: 16-bit event word; the time stamp in 1/40000 s split into its low 32 and high 8 bits.
    virtual void SendEventWord(int word, int timeLow, int timeHigh) = 0;
};

// The trigger box's digital output lines as the events drive them (table index 0..11).
class QVX_EventOutputLines {
public:
    virtual ~QVX_EventOutputLines() = default;
    virtual void SetOutputLevel(int line, bool on) = 0;
};

// The trigger box's digital input lines (table index 0..11).
class QVX_InputLineReader {
public:
    virtual ~QVX_InputLineReader() = default;
    virtual bool IsInputLineOn(int line) const = 0;
};

// Process-wide ends; null restores the default (the client for words, nothing for the lines).
// Set while no frame thread runs, or before the sources start.
void SetEventWordSink(QVX_EventWordSink* sink);
void SetEventOutputLines(QVX_EventOutputLines* lines);
void SetInputLineReader(QVX_InputLineReader* reader);
// The level of input line `line` through the installed reader; false without one.
bool IsInputLineOn(int line);

// The event word of an element: bits 0..7 the element index (0..255), bits 8..11 the view
// (0..7, 0 for global elements), bits 12..13 the kind (0 single event, 1 combination of a
// source, 2 global combination, 3 input event).
enum QVX_EventWordKind : int {
    QVX_WordSingleEvent = 0,
    QVX_WordSourceComb = 1,
    QVX_WordGlobalComb = 2,
    QVX_WordInputEvent = 3,
};
int MakeEventWord(int kind, int view, int index);

// Seconds to the 40-bit time stamp of the recording server (1/40000 s): low 32 bits, high 8.
void SplitEventTime(double seconds, int& timeLow, int& timeHigh);

// Nested combinations are followed this deep at most; a deeper chain (only a cycle that escaped
// the add-time check can make one) counts as inactive.
constexpr int kMaxCombinationDepth = 16;

// A combination's state from its two operands (their defined flags and states): AND needs both
// defined and on, OR either defined one on, NOT the first defined and off, XOR the defined ones
// differing. The recorded-events export computes a recording's own combinations by this rule.
bool CombineOperands(int operation, bool defA, bool a, bool defB, bool b);

// Results of every source as the other sources' combinations and the global combinations read
// them: per view, per list (single events, combinations), the first kMaxPublishedElements.
constexpr int kMaxPublishedElements = 256;
bool IsPublishedActive(int view, bool combination, int index);
void PublishActive(int view, bool combination, int index, bool active);
void ClearPublished(int view);

// ---- the per-source evaluator ---------------------------------------------------------------

class QVX_EventEvaluator {
public:
    explicit QVX_EventEvaluator(QVX_SourceProcessor& owner) : m_owner(owner) {}

    // Runs steps 1 to 5 for the frame. Called by the processor's pipeline under its lock.
    void EvaluateFrame(const QVX_FrameData& frame);

    // Forgets the computed state of one element (after a reset or a delete) or of all.
    // A pulse or level still on is switched off.
    void Forget(const void* element);
    void ForgetAll();

    // The LED and marker connection lists of the source (not owned; may be null).
    void SetConnectionLists(const CMrkConnect* leds, const CMrkConnect* markers)
    {
        m_ledConnections = leds;
        m_markerConnections = markers;
    }

    // The state that carries from frame to frame for one element.
    struct State {
        int held = 0;            // frames the condition has held
        int pulseLeft = 0;       // frames the output pulse still stays on
        bool lineOn = false;
        int line = -1;           // the output line driven
        bool condition = false;  // condition of the last frame
        bool zoneInside = false; // debounced zone membership
        bool zoneKnown = false;
        int zoneCount = 0;
        int lostFrames = 0;
        bool hasLast = false;    // last position of the followed object
        float lastX = 0.0f;
        float lastY = 0.0f;
        // What the evaluator last wrote into the element; any difference is a reset from outside.
        std::uint8_t seenActive = 0;
        int seenCount = 0;
        double seenCum = 0.0;
        // Zone sequences: the zone the followed point was last in, completion this frame.
        int lastZone = -1;
        bool completed = false;
    };

private:
    struct Point {
        bool found = false;
        float x = 0.0f;
        float y = 0.0f;
        double speed = -1.0;  // pixels per second, -1 unknown
        double speedX = 0.0;  // its x and y parts (absolute), pixels per second
        double speedY = 0.0;
    };
    struct FrameInfo {
        double seconds = 0.0;
        double period = 1.0 / 30.0;
        int timeLow = 0;
        int timeHigh = 0;
        double maxWait = 5.0;
        bool interrupt = true;
    };

    State& StateOf(const QVX_TrackEventBasic* e) { return StateIn(m_states, e); }
    static State& StateIn(std::unordered_map<const void*, State>& states, const QVX_TrackEventBasic* e);
    static void DriveLine(int line, bool on);
    void SendWord(int word) const;
    void Prune();
    void FollowDynamicZones();
    void AdvanceSequences();
    bool SingleCondition(QVX_TrackEvent& e, State& s, bool& decided);
    Point ObjectPoint(const QVX_TrackEvent& e, State& s) const;
    Point DefaultPoint() const;
    Point TrackedPoint(int index) const;  // LED (mode 2) or marker (modes 3, 4) index
    bool HeadDirectionToObject(QVX_TrackEvent& e, bool& decided);
    bool ConnectionAngle(QVX_TrackEvent& e, bool& decided);
    bool HeadDirectionToZone(QVX_TrackEvent& e, bool& decided);
    bool PhotometryCondition(QVX_TrackEvent& e, bool& decided);
    // Applies one frame's result to an element: activity, statistics, occurrence, output.
    void Apply(QVX_TrackEventBasic& e, State& s, bool active, float moved, int wordKind, int index,
               UINT notice, int noticeSource);
    bool SourceCombActive(int index, int depth, std::unordered_map<int, bool>& memo, bool globalLocked);
    bool OperandActive(int kind, int source, int index, int depth, std::unordered_map<int, bool>& memo,
                       bool globalLocked);
    void EvaluateGlobals();
    bool GlobalCombActive(int index, int depth, std::unordered_map<int, bool>& memo);
    bool ShouldEvaluateGlobals() const;

    QVX_SourceProcessor& m_owner;
    const CMrkConnect* m_ledConnections = nullptr;
    const CMrkConnect* m_markerConnections = nullptr;
    std::unordered_map<const void*, State> m_states;
    FrameInfo m_info;
    int m_publishedEvents = 0;
    int m_publishedCombs = 0;
};

// The state of the global elements (input events, global combinations), guarded by the global
// event lists' lock; the evaluator of the source that runs the global pass uses it.
std::unordered_map<const void*, QVX_EventEvaluator::State>& GlobalEvaluationStates();
