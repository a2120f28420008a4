// Replaying a recorded session's track through the analysis events of its camera's processor:
// the per-record steps of the session analysis job (the group operations of a session group).
//
// A track record holds P points (x, y in frame pixels, y downward; a point with x < 0 or y < 0
// was not found). The point an analysis event or element follows is, by its settings: the
// averaged centre of the found points (averaged-centre flag), else point `LED index` of an LED
// track or point `marker index` of a marker track, and the one point of a body track.
//
// Rules per record (time stamp t, previous record's time t0):
// - zone events (target 0): the followed point is inside when the zone contains it; a point
//   that was not found keeps the last state. While the point stays inside from one record to
//   the next, the time t - t0 and the step from the previous found point count towards the zone. Each move from outside to inside is an
//   entry; the first entry's latency is its time minus the first replayed record's time.
// - sequence events (target 1): the followed point must enter the sequence's zones in order;
//   entering its first zone starts a run, entering the last completes it: one entry, the run's
//   time and track length added, latency at the first completion. A run that is still open when
//   the replay ends (FinishSequences) is dropped.
// The live tracked objects are not touched: the replay keeps its own points, so the live track
// drawing of the source is not disturbed.
//
// Threads: the analysis job's worker thread, with the experiment list's lock held and every
// processor's event-evaluation gate raised (the live evaluation does not touch the analysis
// events meanwhile); the processor's accessors take its lock.
#pragma once

#include "vantor3/model/polygonclip.h"

#include <cstdint>
#include <vector>

class QVX_AnalElemBasic;
class QVX_SourceProcessor;

// Header values of a track file as the replay uses them.
struct QVX_TrackHeaderValues {
    std::int32_t kind = 0;        // 1 LED points, 2 colour-marker points, 3 body point
    std::int32_t pointCount = 0;  // P
    double value = 0.0;           // the 8 bytes at offset 24, passed on unchanged
};

class QVX_GroupReplay {
public:
    explicit QVX_GroupReplay(QVX_SourceProcessor& processor) : m_processor(processor) {}

    // Before a session: the processor's analysis events reset and the replay's own state
    // (points, memberships, sequence runs) cleared.
    void ResetReplayObjects();
    // Takes one record's points (pointCount x, y pairs) as the current points.
    void ReplayRecord(const float* points, const QVX_TrackHeaderValues& header);
    // Pixels moved by the point the global element follows since `previous`; 0 when either is
    // missing (x or y below 0). The new position (or (-1, -1)) becomes `previous`.
    double StepDistance(QVX_PolyPoint& previous, const float* points, const QVX_TrackHeaderValues& header,
                        const QVX_AnalElemBasic& global) const;
    // Advances every analysis event of the processor by the current record at time t (seconds).
    void UpdateAnalysisEvents(double t);
    // At the end of the replay: open sequence runs are dropped.
    void FinishSequences();

private:
    struct EventState {
        bool hasLast = false;
        QVX_PolyPoint last;
        int position = 0;       // sequences: the next zone to enter
        int lastZone = -1;      // sequences: the zone the point was in
        bool running = false;   // sequences: a run is open
        double runTime = 0.0;
        double runLength = 0.0;
    };

    QVX_PolyPoint Followed(bool averaged, int led, int marker) const;

    QVX_SourceProcessor& m_processor;
    QVX_TrackHeaderValues m_header;
    std::vector<QVX_PolyPoint> m_points;
    std::vector<EventState> m_states;
    bool m_started = false;
    double m_firstTime = 0.0;
    double m_lastTime = 0.0;
};
