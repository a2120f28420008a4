// QVX_SourceProcessor: the settings, lookups and removals of the analysis events (their
// per-frame evaluation is in analysiseval.cpp).
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "vantor3/processing/analysiseval.h"

#include <algorithm>

using win::Held;

// A matching target leaves the event's state alone, so applying the same settings twice does not
// interrupt a running analysis. Only the zone and the zone sequence are accepted; the zone field
// is then read as a zone index or a sequence index.
bool QVX_SourceProcessor::SetAnalysisEventTarget(int i, int target)
{
    // GetAnalysisEvent takes the same lock again, which works because the lock is recursive.
    // Holding it here keeps the returned event alive until the change is done.
    Held h(m_lock);
    QVX_TrackEventAnal* a = GetAnalysisEvent(i);
    if (a == nullptr || (target != QVX_EventZone && target != QVX_EventZoneSequence))
        return false;
    if (a->target != target) {
        a->SetTarget(target);
        a->ResetState();
    }
    return true;
}

bool QVX_SourceProcessor::SetAnalysisEventZone(int i, int zone)
{
    Held h(m_lock);
    QVX_TrackEventAnal* a = GetAnalysisEvent(i);
    if (a == nullptr)
        return false;
    if (a->zone != zone) {
        // Any negative zone is stored as -1, so -7 and -1 both mean no zone.
        a->zone = zone < 0 ? -1 : zone;
        a->ResetState();
    }
    return true;
}

bool QVX_SourceProcessor::SetAnalysisEventUseAvCG(int i, bool on)
{
    Held h(m_lock);
    QVX_TrackEventAnal* a = GetAnalysisEvent(i);
    if (a == nullptr)
        return false;
    a->useAveragedCG = on ? 1 : 0;
    return true;
}

bool QVX_SourceProcessor::SetAnalysisEventActiveLed(int i, int led)
{
    Held h(m_lock);
    QVX_TrackEventAnal* a = GetAnalysisEvent(i);
    if (a == nullptr || led < -1 || led > 2)
        return false;
    a->activeLed = led;
    return true;
}

bool QVX_SourceProcessor::SetAnalysisEventActiveMarker(int i, int marker)
{
    Held h(m_lock);
    QVX_TrackEventAnal* a = GetAnalysisEvent(i);
    if (a == nullptr || marker < -1 || marker > 11)
        return false;
    a->activeMarker = marker;
    return true;
}

// Returns the first matching event. A negative zone is refused first, because events without a
// zone hold -1 and would otherwise match.
int QVX_SourceProcessor::FindZoneAnalysisEvent(int zone) const
{
    Held h(m_lock);
    if (zone < 0)
        return -1;
    for (std::size_t k = 0; k < m_analysisEvents.size(); ++k)
        if (m_analysisEvents[k]->target == QVX_EventZone && m_analysisEvents[k]->zone == zone)
            return static_cast<int>(k);
    return -1;
}

int QVX_SourceProcessor::FindSequenceAnalysisEvent(int sequence) const
{
    Held h(m_lock);
    if (sequence < 0)
        return -1;
    for (std::size_t k = 0; k < m_analysisEvents.size(); ++k)
        if (m_analysisEvents[k]->target == QVX_EventZoneSequence && m_analysisEvents[k]->zone == sequence)
            return static_cast<int>(k);
    return -1;
}

// The result only says whether an event was removed. With events on sequences 0, 2 and 3, deleting
// sequence 1 returns false, yet the events end up on 0, 1 and 2.
bool QVX_SourceProcessor::DeleteSequenceAnalysisEvent(int sequence)
{
    Held h(m_lock);
    if (sequence < 0)
        return false;
    const int k = FindSequenceAnalysisEvent(sequence);
    if (k >= 0) {
        // The evaluator is told while the event still exists, since the erase destroys the object
        // behind this pointer.
        m_analysisEval->Forget(m_analysisEvents[static_cast<std::size_t>(k)].get());
        m_analysisEvents.erase(m_analysisEvents.begin() + k);
    }
    // The later sequences moved down whether or not this one had an event.
    for (auto& a : m_analysisEvents) {
        if (a->target == QVX_EventZoneSequence && a->zone > sequence)
            --a->zone;
    }
    return k >= 0;
}

// As with sequences, false can still mean that later events were renumbered, so a caller should
// not take it as "nothing changed".
bool QVX_SourceProcessor::RemoveZoneAnalysisEvent(int zone)
{
    Held h(m_lock);
    if (zone < 0)
        return false;
    const int k = FindZoneAnalysisEvent(zone);
    if (k >= 0) {
        m_analysisEval->Forget(m_analysisEvents[static_cast<std::size_t>(k)].get());
        m_analysisEvents.erase(m_analysisEvents.begin() + k);
    }
    // The later zones moved down whether or not this one had an event.
    for (std::size_t j = static_cast<std::size_t>(std::max(k, 0)); j < m_analysisEvents.size(); ++j) {
        QVX_TrackEventAnal& a = *m_analysisEvents[j];
        if (a.target == QVX_EventZone && a.zone > zone) {
            --a.zone;
            // A renumbered event restarts its state, as it does when SetAnalysisEventZone gives it
            // another zone.
            a.ResetState();
        }
    }
    return k >= 0;
}

void QVX_SourceProcessor::DeleteAllAnalysisEvents()
{
    Held h(m_lock);
    // Working from the back means no remaining element has to shift, and each event is forgotten
    // before it is destroyed.
    while (!m_analysisEvents.empty()) {
        m_analysisEval->Forget(m_analysisEvents.back().get());
        m_analysisEvents.pop_back();
    }
}
