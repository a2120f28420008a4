// Analysis events: zone times, track lengths, entries and latencies, per evaluated frame.
#include "vantor3/processing/analysiseval.h"

#include "vantor3/processing/sourceprocessor.h"

#include <cmath>
#include <unordered_set>

QVX_AnalysisEvaluator::Point QVX_AnalysisEvaluator::FollowedPoint(const QVX_TrackEventAnal& e) const
{
    Point p;
    const QVX_OneRat& rat = m_owner.m_animal;
    const int mode = m_owner.m_trackingMode.load();
    if (!e.useAveragedCG && mode == 2 && e.activeLed >= 0) {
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
    if (m_states.size() > events.size()) {
        std::unordered_set<const QVX_TrackEventAnal*> live;
        for (const auto& e : events)
            live.insert(e.get());
        std::erase_if(m_states, [&](const auto& item) { return live.count(item.first) == 0; });
    }
    for (const auto& owned : events) {
        QVX_TrackEventAnal& e = *owned;
        State& s = m_states[&e];
        if (s.seenTime != e.timeInside || s.seenEntries != e.entries)
            s = State{};  // reset from outside
        double dt = 0.0;
        if (!s.started) {
            s.started = true;
            s.firstTime = seconds;
        } else if (seconds > s.lastTime) {
            dt = seconds - s.lastTime;
        }
        s.lastTime = seconds;

        const Point p = FollowedPoint(e);
        float moved = 0.0f;
        if (p.found) {
            if (s.hasLast)
                moved = static_cast<float>(std::hypot(p.x - s.lastX, p.y - s.lastY));
            s.hasLast = true;
            s.lastX = p.x;
            s.lastY = p.y;
        }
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
        e.inside = 0;
        return;
    }
    if (!p.found)
        return;  // no position: nothing accrues, the state stays
    const bool inside = zone->ContainsPoint(p.x, p.y);
    if (inside) {
        if (!e.inside) {
            ++e.entries;
            if (!e.entered) {
                e.entered = 1;
                e.latency = seconds - s.firstTime;
            }
        } else {
            // Time and length count between two steps that both find the point inside.
            e.timeInside += dt;
            e.trackLengthInside += moved;
        }
    }
    e.inside = inside ? 1 : 0;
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
    if (s.running) {
        s.runTime += dt;
        if (p.found)
            s.runLength += moved;
    }
    if (!p.found)
        return;
    if (s.position < 0 || s.position >= n)
        s.position = 0;
    // The sequence zone the point is in, the expected one first.
    int zone = -1;
    const int expected = seq->GetZone(s.position);
    const QVX_BasicZOI* z = expected >= 0 ? arena->GetZone(expected) : nullptr;
    if (z != nullptr && z->ContainsPoint(p.x, p.y)) {
        zone = expected;
    } else {
        for (int k = 0; k < n && zone < 0; ++k) {
            const int id = seq->GetZone(k);
            const QVX_BasicZOI* other = id >= 0 ? arena->GetZone(id) : nullptr;
            if (other != nullptr && other->ContainsPoint(p.x, p.y))
                zone = id;
        }
    }
    if (zone == s.lastZone || (s.lastZone = zone) < 0)
        return;  // no change, or left a zone for none: the run waits
    if (zone == expected) {
        if (s.position == 0) {
            s.running = true;
            s.runTime = 0.0;
            s.runLength = 0.0;
        }
        ++s.position;
    } else if (zone == seq->GetZone(0)) {
        // Out of order, but the first zone starts a new run.
        s.position = 1;
        s.running = true;
        s.runTime = 0.0;
        s.runLength = 0.0;
    } else {
        s.position = 0;
        s.running = false;
    }
    e.inside = s.running ? 1 : 0;
    if (s.position >= n) {
        ++e.entries;
        e.timeInside += s.runTime;
        e.trackLengthInside += s.runLength;
        if (!e.entered) {
            e.entered = 1;
            e.latency = seconds - s.firstTime;
        }
        s.position = 0;
        s.running = false;
        e.inside = 0;
    }
}
