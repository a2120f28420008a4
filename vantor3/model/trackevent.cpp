/*
 * Implements the setters and state resets of events, combinations and zone sequences. Each
 * ResetState override first runs its parent's, so one virtual call clears every level, while
 * settings such as names, thresholds and zone lists stay.
 */
#include "vantor3/model/trackevent.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Cut(const std::string& text)
{
    return text.size() > QVX_EventNameMax ? text.substr(0, QVX_EventNameMax) : text;
}

std::string Format2(const char* pattern, int a, int b)
{
    // snprintf cuts what does not fit; the longest text made here, "Sequence %d.%d" with two
    // full-length ints, needs 32 characters.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

std::string Format1(const char* pattern, int a)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a);
    return buffer;
}

} // namespace

void QVX_TrackEventBasic::SetName(const std::string& text)
{
    name = Cut(text);
}

void QVX_TrackEventBasic::SetLabel(const std::string& text)
{
    label = Cut(text);
}

void QVX_TrackEventBasic::ResetState()
{
    active = 0;
    lastDuration = 0.0;
    cumDuration = 0.0;
    lastTrackLength = 0.0;
    cumTrackLength = 0.0;
    count = 0;
    conditionMark = 0;
    signalMark = 0;
    sequenceMark = 0;
}

void QVX_TrackEvent::ResetState()
{
    QVX_TrackEventBasic::ResetState();
    sequenceStarted = 0;
    // Depends on target, so the type has to be set before the reset for the matching no-value
    // mark.
    value = target == QVX_EventPhotometry ? -2.0 : -1.0;
    scaledValue = -1.0;
}

void QVX_TrackEvent::SetTarget(int type)
{
    target = type;
    if (type == QVX_EventPhotometry) {
        value = -2.0;
    }
}

void QVX_TrackEventAnal::ResetState()
{
    QVX_TrackEvent::ResetState();
    timeInside = 0.0;
    trackLengthInside = 0.0;
    entries = 0;
    latency = 0.0;
    entered = 0;
    inside = 0;
}

QVX_EventComb::QVX_EventComb()
{
    isCombination = 1;
}

void QVX_EventComb::ResetState()
{
    QVX_TrackEventBasic::ResetState();
    wasActive = 0;
}

void QVX_InputEvent::SetName(const std::string& text)
{
    name = text.size() > QVX_InputEventNameMax ? text.substr(0, QVX_InputEventNameMax) : text;
}

void QVX_EventGlobal::Reset()
{
    computeWhenArmed = 0;
    interruptOnDisappear = 1;
    maxWaitTime = 5.0;
}

QVX_ZoneSeq::QVX_ZoneSeq(int view, int number_) : number(number_)
{
    name = Format2("Sequence %d.%d", view + 1, number_ + 1);
    label = Format2("SQ%d.%d", view + 1, number_ + 1);
    defaultName = Format1("Sequence %d", number_ + 1);
}

void QVX_ZoneSeq::SetIndex(int view, int index)
{
    // Differs from the constructor in the name: view 0 and index 2 give "Sequence 3" here but
    // "Sequence 1.3" there, with label "SQ1.3" in both. defaultName is left as it was.
    number = index;
    label = Format2("SQ%d.%d", view + 1, index + 1);
    name = Format1("Sequence %d", index + 1);
}

bool QVX_ZoneSeq::SetZone(int k, int zone)
{
    if (k < 0 || k >= static_cast<int>(zones.size())) {
        return false;
    }
    zones[k] = zone;
    return true;
}

int QVX_ZoneSeq::GetZone(int k) const
{
    // An out-of-range position reads the same as an undefined slot.
    return (k >= 0 && k < static_cast<int>(zones.size())) ? zones[k] : -1;
}

bool QVX_ZoneSeq::ContainsZone(int zone) const
{
    // Undefined slots hold -1, so without the first test a search for -1 would find one.
    return zone >= 0 && std::find(zones.begin(), zones.end(), zone) != zones.end();
}

void QVX_ZoneSeq::ResetState()
{
    position = 0;
    started = 0;
}
