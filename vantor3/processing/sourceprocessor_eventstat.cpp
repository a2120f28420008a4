// What the event statistics view reads of a source processor: whether an event's object is
// detected in the current frame, and the names of the zone sequences.
#include "vantor3/processing/sourceprocessor.h"

#include "platform/win/heldlock.h"

using win::Held;

// Answers questions about events, zone sequences and event combinations by index, and resets the
// state of events and combinations. m_lock is held for the whole call, so the pointer looked up is
// used only under it; a null lookup gives false or an empty name. Detection depends on the
// tracking mode: 1 counts as found, 2 to 4 read m_animal, and others give false.
bool QVX_SourceProcessor::IsEventObjectFound(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    const int mode = m_trackingMode.load();
    if (mode == 1)
        return true;
    if (mode != 2 && mode != 3 && mode != 4)
        return false;
    if (e->useAveragedCG)
        return m_animal.avcg.found != 0;
    // Mode 2 indexes the LEDs, modes 3 and 4 the markers. With activeMarker 5 and five markers the
    // range check fails and the answer is false.
    const int index = mode == 2 ? e->activeLed : e->activeMarker;
    if (mode == 2)
        return index >= 0 && index < static_cast<int>(m_animal.leds.size()) &&
               m_animal.leds[static_cast<std::size_t>(index)].found != 0;
    return index >= 0 && index < static_cast<int>(m_animal.markers.size()) &&
           m_animal.markers[static_cast<std::size_t>(index)].found != 0;
}

std::string QVX_SourceProcessor::GetSequenceName(int i) const
{
    Held h(m_lock);
    const QVX_ZoneSeq* s = Seq(i);
    return s != nullptr ? s->name : std::string();
}

bool QVX_SourceProcessor::ResetEventState(int i, bool switchOff)
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    // A negative outputLine, or a missing or closed port, skips only the switching; the reset
    // below still runs.
    if (switchOff && e->outputLine >= 0 && m_outputPort != nullptr && m_outputPort->IsOpen())
        m_outputPort->SwitchLineOff(e->outputLine);
    return ResetEventState(i);
}

bool QVX_SourceProcessor::ResetCombinationState(int i, bool switchOff)
{
    Held h(m_lock);
    const QVX_EventComb* c = Comb(i);
    if (c == nullptr)
        return false;
    if (switchOff && c->outputLine >= 0 && m_outputPort != nullptr && m_outputPort->IsOpen())
        m_outputPort->SwitchLineOff(c->outputLine);
    return ResetCombinationState(i);
}
