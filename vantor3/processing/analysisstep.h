// One step of an analysis event, shared by the live evaluation of each processed frame
// (analysiseval.cpp) and the replay of recorded tracks (sessionreplay.cpp), so that both count
// zone times, track lengths, entries and latencies the same way; the zone-sequence lookup also
// serves the sequence events of the event evaluator (eventeval.cpp), and the live analysis and
// event evaluators measure the distance moved the same way.
//
// Threads and locks: called by those evaluators under the processor lock.
#pragma once

#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"

#include <cmath>

// The distance the followed point moved since the last step that found it (0 for the first
// one), for a state with hasLast, lastX and lastY; a found point becomes the last one.
template <class Last>
float QVX_MovedSinceLast(Last& s, bool found, float x, float y)
{
    float moved = 0.0f;
    if (found) {
        if (s.hasLast)
            moved = static_cast<float>(std::hypot(x - s.lastX, y - s.lastY));
        s.hasLast = true;
        s.lastX = x;
        s.lastY = y;
    }
    return moved;
}

// A zone target with a found point, `inside` the zone or not: an entry counts when the point
// comes in (the first one sets the latency, the time since the first step); time `dt` and track
// length `moved` count between two steps that both find the point inside.
inline void QVX_StepZoneEntry(QVX_TrackEventAnal& e, bool inside, double dt, double moved, double latency)
{
    if (inside) {
        if (!e.inside) {
            ++e.entries;
            if (!e.entered) {
                e.entered = 1;
                e.latency = latency;
            }
        } else {
            e.timeInside += dt;
            e.trackLengthInside += moved;
        }
    }
    e.inside = inside ? 1 : 0;
}

// The zone of sequence `seq` (of `n` zones) that the point (x, y) is in, or -1: the `expected`
// zone first, then the sequence's zones in order. zoneAt(id) gives the arena's zone `id` or null.
// The zone-sequence events step on it too.
template <class ZoneAt>
int QVX_SequenceZoneAt(const QVX_ZoneSeq& seq, int n, int expected, ZoneAt zoneAt, float x, float y)
{
    const QVX_BasicZOI* z = expected >= 0 ? zoneAt(expected) : nullptr;
    if (z != nullptr && z->ContainsPoint(x, y))
        return expected;
    for (int k = 0; k < n; ++k) {
        const int id = seq.GetZone(k);
        const QVX_BasicZOI* other = id >= 0 ? zoneAt(id) : nullptr;
        if (other != nullptr && other->ContainsPoint(x, y))
            return id;
    }
    return -1;
}

// A zone-sequence target of `n` (1 or more) zones with a found point (x, y). `run` holds the
// sequence state (position: the next zone expected; lastZone: the sequence zone the point was last
// in; running, runTime, runLength: the open run, whose time and length the caller accrues);
// zoneAt(id) gives the arena's zone `id` or null. A run opens in the first zone, steps on in
// order, starts again when the first zone comes out of order and ends without counting on any
// other zone; leaving a zone for none changes nothing. A run that reaches the last zone counts
// one entry with its time and length (the first one sets the latency).
template <class Run, class ZoneAt>
void QVX_StepZoneSequence(QVX_TrackEventAnal& e, Run& run, const QVX_ZoneSeq& seq, int n, ZoneAt zoneAt, float x,
                          float y, double latency)
{
    if (run.position < 0 || run.position >= n)
        run.position = 0;
    const int expected = seq.GetZone(run.position);
    const int zone = QVX_SequenceZoneAt(seq, n, expected, zoneAt, x, y);
    if (zone == run.lastZone)
        return;
    run.lastZone = zone;
    if (zone < 0)
        return;  // left a zone for none: the run waits
    if (zone == expected) {
        if (run.position == 0) {
            run.running = true;
            run.runTime = 0.0;
            run.runLength = 0.0;
        }
        ++run.position;
    } else if (zone == seq.GetZone(0)) {
        // Out of order, but the first zone starts a new run.
        run.position = 1;
        run.running = true;
        run.runTime = 0.0;
        run.runLength = 0.0;
    } else {
        run.position = 0;
        run.running = false;
    }
    e.inside = run.running ? 1 : 0;
    if (run.position >= n) {
        ++e.entries;
        e.timeInside += run.runTime;
        e.trackLengthInside += run.runLength;
        if (!e.entered) {
            e.entered = 1;
            e.latency = latency;
        }
        run.position = 0;
        run.running = false;
        e.inside = 0;
    }
}
