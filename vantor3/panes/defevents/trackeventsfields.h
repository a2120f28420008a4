// The event fields that the object, head-point, connection and head-zone rows of a tracking event
// carry, by item code, for LEDs (tracking mode 2) or markers (modes 3 and 4). UI thread, under
// the event's processor lock where the caller writes.
#pragma once

#include "vantor3/model/trackevent.h"
#include "vantor3/panes/defevents/defeventsrules.h"

namespace defevents {

// The int field of a row's choice, null for a code without one. The head points are stored
// left, right, nose, neck.
inline int* ChoiceField(QVX_TrackEvent& e, int code, bool markers)
{
    int* head = markers ? e.headMarkers : e.headLeds;
    switch (code) {
    case kStart: return markers ? &e.markerVectorPoints[0] : &e.ledVectorPoints[0];
    case kEnd: return markers ? &e.markerVectorPoints[1] : &e.ledVectorPoints[1];
    case kObjectChoice: return markers ? &e.activeMarker : &e.activeLed;
    case kLedLeft: case kMarkerLeft: return &head[0];
    case kLedRight: case kMarkerRight: return &head[1];
    case kLedNose: case kMarkerNose: return &head[2];
    case kLedNeck: case kMarkerNeck: return &head[3];
    case kConnection1: return markers ? &e.markerConnections[0] : &e.ledConnections[0];
    case kConnection2: return markers ? &e.markerConnections[1] : &e.ledConnections[1];
    case kHeadZone: return &e.headDirectionZone;
    default: return nullptr;
    }
}

inline int ChoiceValue(const QVX_TrackEvent& e, int code, bool markers)
{
    const int* f = ChoiceField(const_cast<QVX_TrackEvent&>(e), code, markers);
    return f ? *f : -1;
}

} // namespace defevents
