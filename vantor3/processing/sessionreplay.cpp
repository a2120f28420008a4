/*
 * Replays a recorded track through the analysis events of one processor. Each session begins with
 * ResetReplayObjects; each record then goes through ReplayRecord, which stores its points, and
 * UpdateAnalysisEvents, which derives position, step length and elapsed time per event and hands
 * them to the zone or sequence step function. FinishSequences closes the replay. StepDistance
 * stands apart: it reads the points it is given and leaves the stored record and the event states
 * alone.
 */
#include "vantor3/processing/sessionreplay.h"

#include "vantor3/model/analelem.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/analysisstep.h"
#include "vantor3/processing/sourceprocessor.h"

#include <cmath>

namespace {

constexpr QVX_PolyPoint kMissing{-1.0, -1.0};

// Zero is a valid coordinate, so a point on the top or left frame edge counts as found; a NaN
// fails the comparison and counts as missing.
bool Found(const QVX_PolyPoint& p) { return p.x >= 0.0 && p.y >= 0.0; }

// A null pointer or a negative count gives an empty list; otherwise the buffer must hold 2 *
// pointCount floats.
std::vector<QVX_PolyPoint> ReadPoints(const float* points, const QVX_TrackHeaderValues& h)
{
    std::vector<QVX_PolyPoint> out;
    const int n = points ? std::max(0, h.pointCount) : 0;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back({points[2 * i], points[2 * i + 1]});
    return out;
}

// For a body track the averaging flag and both selections are ignored. Averaging skips missing
// points: (10, 20), (-1, -1), (30, 40) gives (20, 30).
QVX_PolyPoint FollowedIn(const std::vector<QVX_PolyPoint>& pts, int kind, bool averaged, int led, int marker)
{
    if (pts.empty())
        return kMissing;
    if (kind == 3)
        return Found(pts[0]) ? pts[0] : kMissing;
    // The selected LED or marker, or the averaged centre when none is selected.
    const int selected = kind == 1 ? led : kind == 2 ? marker : -1;
    // A selected index beyond the record's points, or one not found, yields missing and does not
    // fall back to the average; only a negative selection does.
    if (!averaged && selected >= 0)
        return selected < static_cast<int>(pts.size()) && Found(pts[selected]) ? pts[selected] : kMissing;
    {
        double sx = 0.0, sy = 0.0;
        int n = 0;
        for (const QVX_PolyPoint& p : pts)
            if (Found(p)) {
                sx += p.x;
                sy += p.y;
                ++n;
            }
        return n ? QVX_PolyPoint{sx / n, sy / n} : kMissing;
    }
}

double Distance(const QVX_PolyPoint& a, const QVX_PolyPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

QVX_PolyPoint QVX_GroupReplay::Followed(bool averaged, int led, int marker) const
{
    return FollowedIn(m_points, m_header.kind, averaged, led, marker);
}

// Clearing m_started makes the next record's time the origin that latencies are measured from.
void QVX_GroupReplay::ResetReplayObjects()
{
    m_processor.ResetAnalysisEvents();
    m_points.clear();
    m_states.assign(static_cast<std::size_t>(m_processor.GetAnalysisEventCount()), EventState{});
    m_started = false;
    m_firstTime = m_lastTime = 0.0;
}

void QVX_GroupReplay::ReplayRecord(const float* points, const QVX_TrackHeaderValues& header)
{
    m_header = header;
    m_points = ReadPoints(points, header);
}

// A missing position also replaces `previous`, so a gap breaks the path: found, missing, found
// adds 0 twice.
double QVX_GroupReplay::StepDistance(QVX_PolyPoint& previous, const float* points, const QVX_TrackHeaderValues& header,
                                     const QVX_AnalElemBasic& global) const
{
    const QVX_PolyPoint now = FollowedIn(ReadPoints(points, header), header.kind, global.m_averagedCentre != 0,
                                         global.m_led, global.m_marker);
    const double d = Found(now) && Found(previous) ? Distance(now, previous) : 0.0;
    previous = now;
    return d;
}

void QVX_GroupReplay::UpdateAnalysisEvents(double t)
{
    QVX_ProcessorLock lock(m_processor);
    const int count = m_processor.GetAnalysisEventCount();
    if (static_cast<int>(m_states.size()) != count)
        m_states.resize(static_cast<std::size_t>(count));
    // The first record, and a time stamp that repeats or runs back, give no elapsed time. Times
    // 5.0, 5.5, 5.25, 6.0 give dt 0, 0.5, 0, 0.75.
    double dt = 0.0;
    if (!m_started) {
        m_started = true;
        m_firstTime = t;
    } else if (t > m_lastTime) {
        dt = t - m_lastTime;
    }
    m_lastTime = t;
    for (int i = 0; i < count; ++i) {
        QVX_TrackEventAnal* e = m_processor.GetAnalysisEvent(i);
        if (!e)
            continue;
        EventState& s = m_states[static_cast<std::size_t>(i)];
        const QVX_PolyPoint p = Followed(e->useAveragedCG != 0, e->activeLed, e->activeMarker);
        const bool found = Found(p);
        // Unlike in StepDistance, the last found point survives a gap: (0, 0), missing, (3, 4)
        // gives a step of 5 on the third record.
        const double moved = found && s.hasLast ? Distance(p, s.last) : 0.0;
        if (found) {
            s.last = p;
            s.hasLast = true;
        }
        if (e->target != QVX_EventZoneSequence) {
            const QVX_BasicZOI* zone = e->zone >= 0 ? m_processor.GetZone(e->zone) : nullptr;
            if (!zone) {
                e->inside = 0;
                continue;
            }
            if (!found)
                continue;  // no position: nothing accrues, the state stays
            QVX_StepZoneEntry(*e, zone->ContainsPoint(static_cast<float>(p.x), static_cast<float>(p.y)), dt, moved,
                              t - m_firstTime);
            continue;
        }
        // Zone sequence.
        const QVX_ZoneSeq* seq = e->zone >= 0 ? m_processor.GetSequence(e->zone) : nullptr;
        const int n = seq ? seq->GetZoneCount() : 0;
        if (n == 0) {
            s.running = false;
            e->inside = 0;
            continue;
        }
        // This comes before the test for a missing point, so an open run keeps gaining time
        // through a gap, and before the step, so the interval ending at this record belongs to the
        // run that was already open.
        if (s.running) {
            s.runTime += dt;
            s.runLength += moved;
        }
        if (!found)
            continue;
        QVX_StepZoneSequence(*e, s, *seq, n, [this](int id) { return m_processor.GetZone(id); },
                             static_cast<float>(p.x), static_cast<float>(p.y), t - m_firstTime);
    }
}

// Only sequence events are touched; a zone event keeps its inside state.
void QVX_GroupReplay::FinishSequences()
{
    QVX_ProcessorLock lock(m_processor);
    for (int i = 0; i < static_cast<int>(m_states.size()); ++i) {
        QVX_TrackEventAnal* e = m_processor.GetAnalysisEvent(i);
        if (e && e->target != 0) {
            EventState& st = m_states[static_cast<std::size_t>(i)];
            st.position = 0;
            st.running = false;
            st.runTime = st.runLength = 0.0;
            e->inside = 0;
        }
    }
}
