// Analysis events: zone times, track lengths, entries and latencies, per evaluated frame.
#include "vantor3/processing/analysiseval.h"

#include "vantor3/processing/analysisstep.h"
#include "vantor3/processing/sourceprocessor.h"

#include <cmath>
#include <unordered_set>

// Picks the position by tracking mode, reading the mode once so that every test here sees the same
// value.
QVX_AnalysisEvaluator::Point QVX_AnalysisEvaluator::FollowedPoint(const QVX_TrackEventAnal& e) const
{
    Point p;
    const QVX_OneRat& rat = m_owner.m_animal;
    const int mode = m_owner.m_trackingMode.load();
    if (!e.useAveragedCG && mode == 2 && e.activeLed >= 0) {
        // An index past the end of the list gives a point that is not found; only a negative index
        // falls back to the averaged centre.
        if (e.activeLed < static_cast<int>(rat.leds.size())) {
            const QVX_LED& o = rat.leds[static_cast<std::size_t>(e.activeLed)];
            p = {o.found != 0, o.Full().x, o.Full().y};
        }
        return p;
    }
    if (!e.useAveragedCG && (mode == 3 || mode == 4) && e.activeMarker >= 0) {
        if (e.activeMarker < static_cast<int>(rat.markers.size())) {
            const QVX_Marker& o = rat.markers[static_cast<std::size_t>(e.activeMarker)];
            p = {o.found != 0, o.Full().x, o.Full().y};
        }
        return p;
    }
    if (mode == 1)
        return {rat.body.found != 0, rat.body.Full().x, rat.body.Full().y};
    return {rat.avcg.found != 0, rat.avcg.x, rat.avcg.y};
}

void QVX_AnalysisEvaluator::Advance(double seconds)
{
    auto& events = m_owner.m_analysisEvents;
    // More states than events means some events are gone. Their keys are only compared as
    // pointers, never followed.
    if (m_states.size() > events.size()) {
        std::unordered_set<const QVX_TrackEventAnal*> live;
        for (const auto& e : events)
            live.insert(e.get());
        std::erase_if(m_states, [&](const auto& item) { return live.count(item.first) == 0; });
    }
    for (const auto& owned : events) {
        QVX_TrackEventAnal& e = *owned;
        State& s = m_states[&e];
        // Exact comparison works because both values were copied from the event after its last
        // step.
        if (s.seenTime != e.timeInside || s.seenEntries != e.entries)
            s = State{};  // reset from outside
        double dt = 0.0;
        if (!s.started) {
            s.started = true;
            s.firstTime = seconds;
        } else if (seconds > s.lastTime) {
            // Stays 0 on the first step and when time stands still or runs back. Times of 10.0,
            // 9.5 and 9.6 add 0, 0 and 0.1, since lastTime follows every step.
            dt = seconds - s.lastTime;
        }
        s.lastTime = seconds;

        const Point p = FollowedPoint(e);
        // Runs before the target is looked at, so the last position stays current even for an
        // event without a usable zone. After a gap it spans the whole jump: found at (0, 0), lost,
        // then found at (3, 4) gives 5.
        const float moved = QVX_MovedSinceLast(s, p.found, p.x, p.y);
        if (e.target == QVX_EventZoneSequence)
            StepSequence(e, s, p, dt, moved, seconds);
        else
            StepZone(e, s, p, dt, moved, seconds);
        s.seenTime = e.timeInside;
        s.seenEntries = e.entries;
    }
}

void QVX_AnalysisEvaluator::StepZone(QVX_TrackEventAnal& e, State& s, const Point& p, double dt, float moved,
                                     double seconds)
{
    const QVX_Arena* arena = m_owner.m_arena.get();
    const QVX_BasicZOI* zone = arena != nullptr && e.zone >= 0 ? arena->GetZone(e.zone) : nullptr;
    if (zone == nullptr) {
        // Once the zone is available again, a point found in it counts as a new entry.
        e.inside = 0;
        return;
    }
    if (!p.found)
        return;  // no position: nothing accrues, the state stays
    // The latency counts from the event's first step: first step at 12.0 and entry at 15.5 give
    // 3.5.
    QVX_StepZoneEntry(e, zone->ContainsPoint(p.x, p.y), dt, moved, seconds - s.firstTime);
}

void QVX_AnalysisEvaluator::StepSequence(QVX_TrackEventAnal& e, State& s, const Point& p, double dt, float moved,
                                         double seconds)
{
    const auto& sequences = m_owner.m_sequences;
    const QVX_ZoneSeq* seq =
        e.zone >= 0 && e.zone < static_cast<int>(sequences.size()) ? sequences[static_cast<std::size_t>(e.zone)].get() : nullptr;
    const QVX_Arena* arena = m_owner.m_arena.get();
    const int n = seq != nullptr ? seq->GetZoneCount() : 0;
    if (seq == nullptr || arena == nullptr || n == 0) {
        s.running = false;
        e.inside = 0;
        return;
    }
    // Accrues before the zone step, so the interval that ends in the last zone still belongs to
    // the run: opened at 2.0 and completed at 5.0, it lasts 3.0. Time also runs while the point is
    // lost, length does not.
    if (s.running) {
        s.runTime += dt;
        if (p.found)
            s.runLength += moved;
    }
    if (!p.found)
        return;
    QVX_StepZoneSequence(e, s, *seq, n, [arena](int id) { return arena->GetZone(id); }, p.x, p.y,
                         seconds - s.firstTime);
}
