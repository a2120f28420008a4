// Evaluation of a source's analysis events (QVX_TrackEventAnal): for one zone or one zone
// sequence each, the time the followed point spent in it, the track length it covered there, the
// number of entries (for a sequence: completions) and the latency to the first of them.
//
// One step (Advance) takes one evaluated frame, with its time in seconds; the tracked objects of
// the processor hold its positions. The followed point
// of an event is the averaged centre of gravity (the body in whole-body mode) when the event
// uses it, otherwise its selected LED (LED mode) or colour marker (marker modes), falling back
// to the averaged centre when none is selected.
//
// - Zone target: the point is inside when the zone contains it. Each step that finds it inside
//   adds the time since the previous step and the distance from the previous found position; the
//   step in which it enters (it was outside, or the first step finds it inside) counts one entry,
//   and the first entry sets the latency: its time less the time of the first step after the
//   last reset. A step whose point is missing adds nothing and keeps the inside state, so an
//   object lost and found again inside is not a new entry.
// - Sequence target: the event follows the sequence's zones in order with its own point (its
//   progress is its own, apart from the live sequence state). The run starts when the first zone
//   is entered; time and length accumulate while it runs and are added to the event when the
//   last zone is entered (one entry, the latency of the first completion). A run broken by a
//   zone out of order is dropped, so only completed runs count.
//
// Reset: ResetAnalysisEvents clears the events and this state together; an event reset from
// outside (QVX_TrackEventAnal::ResetState) is noticed and starts afresh.
//
// Threads and locks: called on the frame thread under the processor lock.
#pragma once

#include <unordered_map>

class QVX_SourceProcessor;
class QVX_TrackEventAnal;

class QVX_AnalysisEvaluator {
public:
    explicit QVX_AnalysisEvaluator(QVX_SourceProcessor& owner) : m_owner(owner) {}

    // Advances every analysis event of the processor by one step at `seconds`.
    void Advance(double seconds);

    void Forget(const QVX_TrackEventAnal* event) { m_states.erase(event); }
    void ForgetAll() { m_states.clear(); }

private:
    struct Point {
        bool found = false;
        float x = 0.0f;
        float y = 0.0f;
    };
    struct State {
        bool started = false;     // a step has been taken since the last reset
        double firstTime = 0.0;   // time of that first step
        double lastTime = 0.0;    // time of the previous step
        bool hasLast = false;     // previous found position
        float lastX = 0.0f;
        float lastY = 0.0f;
        // Sequence target.
        int position = 0;         // next zone expected
        int lastZone = -1;        // sequence zone the point was last in
        bool running = false;
        double runTime = 0.0;
        double runLength = 0.0;
        // What this evaluator last wrote: a difference means a reset from outside.
        double seenTime = 0.0;
        int seenEntries = 0;
    };

    Point FollowedPoint(const QVX_TrackEventAnal& e) const;
    void StepZone(QVX_TrackEventAnal& e, State& s, const Point& p, double dt, float moved, double seconds);
    void StepSequence(QVX_TrackEventAnal& e, State& s, const Point& p, double dt, float moved, double seconds);

    QVX_SourceProcessor& m_owner;
    std::unordered_map<const QVX_TrackEventAnal*, State> m_states;
};
