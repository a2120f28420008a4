// The option lists of the tracking events grid (active objects, connections, zone sequences,
// zones), the option a row shows for the stored value, and the red marking of unset choices.
#include "vantor3/panes/defevents/trackeventspropwnd.h"

#include <QSlider>  // propgriditems.h uses QSlider through a QPointer

#include "vantor3/core/packedid.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/defevents/trackeventsfields.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"

using namespace defevents;

// ---- markers --------------------------------------------------------------------------------------

namespace {

// Which tracking modes a marker depends on: mode 2 tests the LED field, modes 3 and 4 the marker
// field; other modes leave the colour as it is.
bool ModeFields(bool* markers)
{
    // The flag is written in each case, and is false for modes that return false, so callers may
    // test the result alone.
    const int mode = TrackingMode();
    *markers = mode == 3 || mode == 4;
    return mode == 2 || *markers;
}

} // namespace

// The zone field is shared: for a zone sequence event it holds a sequence index. That is why the
// target is tested as well as the sign; a sequence event with the value 2 has chosen sequence 2,
// not zone 2, and its zone row stays red.
void CTrackEventsPropWnd::MarkZoneItem(int i)
{
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    const bool red = (e->target != QVX_EventZone && e->target != QVX_EventPhotometry) || e->zone < 0;
    SetRowColor(Row(i, kZone), red);
}

// The counterpart of MarkZoneItem on the same field: a value of 0 or more counts as a chosen
// sequence just for a zone sequence event.
void CTrackEventsPropWnd::MarkSequenceItem(int i)
{
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    SetRowColor(Row(i, kSequence), e->target != QVX_EventZoneSequence || e->zone < 0);
}

void CTrackEventsPropWnd::MarkOutputItem(int i)
{
    // Needs neither target nor tracking mode, since the output line is one field for all of them.
    if (const QVX_TrackEvent* e = Ev(i))
        SetRowColor(Row(i, kOutput), e->outputLine < 0);
}

// A mode-dependent marker: the LED row in mode 2, the marker row in modes 3 and 4, painted red
// while its field is below 0, only for the given target (-1: any).
#define DEFEVENTS_MODE_MARKER(Name, LedCode, MarkerCode, Target)                                      \
    void CTrackEventsPropWnd::Name(int i)                                                            \
    {                                                                                                \
        const QVX_TrackEvent* e = Ev(i);                                                             \
        bool markers = false;                                                                        \
        if (e == nullptr || !ModeFields(&markers))                                                   \
            return;                                                                                  \
        if ((Target) >= 0 && e->target != (Target))                                                  \
            return;                                                                                  \
        const int code = markers ? (MarkerCode) : (LedCode);                                         \
        SetRowColor(Row(i, code), ChoiceValue(*e, code, markers) < 0);                               \
    }

// Start, end, head zone, connections and object have one row for both kinds of tracking, so the
// same code stands twice and the markers flag alone picks the field. The four head points have
// separate LED and marker rows, hence two codes. For an event with another target the colour is
// left as it was; MarkObjectItem passes -1 and paints for any target.
DEFEVENTS_MODE_MARKER(MarkStartItem, kStart, kStart, QVX_EventHeadDirObject)
DEFEVENTS_MODE_MARKER(MarkEndItem, kEnd, kEnd, QVX_EventHeadDirObject)
DEFEVENTS_MODE_MARKER(MarkHeadDirectionZoneItem, kHeadZone, kHeadZone, QVX_EventHeadDirZone)
DEFEVENTS_MODE_MARKER(MarkLeftItem, kLedLeft, kMarkerLeft, QVX_EventHeadDirZone)
DEFEVENTS_MODE_MARKER(MarkRightItem, kLedRight, kMarkerRight, QVX_EventHeadDirZone)
DEFEVENTS_MODE_MARKER(MarkNeckItem, kLedNeck, kMarkerNeck, QVX_EventHeadDirZone)
DEFEVENTS_MODE_MARKER(MarkNoseItem, kLedNose, kMarkerNose, QVX_EventHeadDirZone)
DEFEVENTS_MODE_MARKER(MarkConnection1Item, kConnection1, kConnection1, QVX_EventConnectionAngle)
DEFEVENTS_MODE_MARKER(MarkConnection2Item, kConnection2, kConnection2, QVX_EventConnectionAngle)
DEFEVENTS_MODE_MARKER(MarkObjectItem, kObjectChoice, kObjectChoice, -1)

#undef DEFEVENTS_MODE_MARKER

// ---- option builders --------------------------------------------------------------------------------

void CTrackEventsPropWnd::FillObjectRow(int i, int code, int stored, bool markers)
{
    // Lists the active objects alone, numbered without gaps from 2, so an option value is not an
    // object index. With LEDs 1 and 3 active, they get the options 2 and 3, and a stored index 2
    // (LED 3) shows option 3. Code that turns an option back into an object has to count the
    // active ones in the same order.
    shell::CQVXCustomEnumItem* row = ListRow(i, code);
    QVX_SourceProcessor* p = Proc();
    if (row == nullptr || p == nullptr)
        return;
    row->GetConstraints()->RemoveAll();
    row->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
    int value = 2;
    // Stays in place when nothing is stored or the stored object is no longer active; the model's
    // field is not changed by this.
    int shown = kPleaseSelect;
    const int count = markers ? 12 : 3;
    for (int k = 0; k < count; ++k) {
        const bool active = markers ? p->IsMarkerActive(k) : p->IsLedActive(k);
        if (!active)
            continue;
        row->GetConstraints()->AddConstraint(FormatText(markers ? "Marker %d" : "LED %d", k + 1), value);
        if (k == stored)
            shown = value;
        // Moves on for active objects alone, as the continue above skips the others.
        ++value;
    }
    row->SetEnum(shown);
}

// Refills every LED-based row of event i, the head points included, and marks each row right after
// filling it. The markers look at the current tracking mode themselves, so this belongs to mode 2;
// in mode 3 or 4 they would test the marker fields instead.
void CTrackEventsPropWnd::FillStartEndLedChoices(int i)
{
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    FillObjectRow(i, kObjectChoice, e->activeLed, false);
    MarkObjectItem(i);
    // Vector point 0 is the start and 1 the end, for LEDs and markers alike.
    FillObjectRow(i, kStart, e->ledVectorPoints[0], false);
    MarkStartItem(i);
    FillObjectRow(i, kEnd, e->ledVectorPoints[1], false);
    MarkEndItem(i);
    FillHeadPointLedChoices(i);
}

// The marker twin of FillStartEndLedChoices, for modes 3 and 4, working on the separate marker
// fields, so the LED choices of the event are kept.
void CTrackEventsPropWnd::FillStartEndMarkerChoices(int i)
{
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    FillObjectRow(i, kObjectChoice, e->activeMarker, true);
    MarkObjectItem(i);
    FillObjectRow(i, kStart, e->markerVectorPoints[0], true);
    MarkStartItem(i);
    FillObjectRow(i, kEnd, e->markerVectorPoints[1], true);
    MarkEndItem(i);
    FillHeadPointMarkerChoices(i);
}

// The stored order is left, right, nose, neck, with the nose before the neck; an index mixed up
// here would show one point's choice in the other's row.
void CTrackEventsPropWnd::FillHeadPointLedChoices(int i)
{
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    FillObjectRow(i, kLedLeft, e->headLeds[0], false);
    MarkLeftItem(i);
    FillObjectRow(i, kLedRight, e->headLeds[1], false);
    MarkRightItem(i);
    FillObjectRow(i, kLedNose, e->headLeds[2], false);
    MarkNoseItem(i);
    FillObjectRow(i, kLedNeck, e->headLeds[3], false);
    MarkNeckItem(i);
}

// Same index order as for the LEDs, but on rows of their own.
void CTrackEventsPropWnd::FillHeadPointMarkerChoices(int i)
{
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    FillObjectRow(i, kMarkerLeft, e->headMarkers[0], true);
    MarkLeftItem(i);
    FillObjectRow(i, kMarkerRight, e->headMarkers[1], true);
    MarkRightItem(i);
    FillObjectRow(i, kMarkerNose, e->headMarkers[2], true);
    MarkNoseItem(i);
    FillObjectRow(i, kMarkerNeck, e->headMarkers[3], true);
    MarkNeckItem(i);
}

// Here an option value is the position in the connection list plus 2, while the caption is built
// from the connection's id. In slot 0, the entry at position 1 with id 4 reads "Connection 1.5"
// and has the value 3.
void CTrackEventsPropWnd::FillConnectionRows(int i, bool markers)
{
    QVX_SourceProcessor* p = Proc();
    const QVX_TrackEvent* e = Ev(i);
    if (p == nullptr || e == nullptr)
        return;
    const CMrkConnect& list = markers ? p->GetMarkerConnections() : p->GetLedConnections();
    const int* stored = markers ? e->markerConnections : e->ledConnections;
    for (int k = 0; k < 2; ++k) {
        const int code = k == 0 ? kConnection1 : kConnection2;
        if (shell::CQVXCustomEnumItem* row = ListRow(i, code)) {
            row->GetConstraints()->RemoveAll();
            row->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
            for (int c = 0; c < list.GetCount(); ++c)
                row->GetConstraints()->AddConstraint(
                    FormatText("Connection %d.%d", GetSourceIndex() + 1, list.GetConnectionId(c) + 1), c + 2);
            const int x = stored[k];
            // A stored position past the end of the list, as after a connection was removed, falls
            // back to "Please Select" instead of naming an option that does not exist.
            row->SetEnum(x >= 0 && x < list.GetCount() ? x + 2 : kPleaseSelect);
        }
        if (k == 0)
            MarkConnection1Item(i);
        else
            MarkConnection2Item(i);
    }
}

void CTrackEventsPropWnd::FillLedConnectionChoices(int i) { FillConnectionRows(i, false); }

void CTrackEventsPropWnd::FillMarkerConnectionChoices(int i) { FillConnectionRows(i, true); }

void CTrackEventsPropWnd::FillAllLedConnectionChoices()
{
    QVX_SourceProcessor* p = Proc();
    // The null test is part of the loop condition and comes first, so a slot without a processor
    // runs no pass.
    for (int i = 0; p != nullptr && i < p->GetEventCount(); ++i)
        FillLedConnectionChoices(i);
}

void CTrackEventsPropWnd::FillAllMarkerConnectionChoices()
{
    QVX_SourceProcessor* p = Proc();
    for (int i = 0; p != nullptr && i < p->GetEventCount(); ++i)
        FillMarkerConnectionChoices(i);
}

// Brings the object rows of all events in line with the active LEDs or markers. In a mode without
// either, the rows keep their options and the grid is just repainted.
void CTrackEventsPropWnd::RefreshObjectChoices()
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    {
        // Held over the whole loop, so the events and the active flags cannot change between two
        // rows; the repaint waits until it is released.
        QVX_ProcessorLock lock(*p);
        const int mode = TrackingMode();
        for (int i = 0; i < p->GetEventCount(); ++i) {
            if (mode == 2)
                FillStartEndLedChoices(i);
            else if (mode == 3 || mode == 4)
                FillStartEndMarkerChoices(i);
        }
    }
    InvalidateGrid();
}

// Rebuilds the sequence options of every event and then marks the row, whatever the event's target
// is.
void CTrackEventsPropWnd::FillSequenceChoices()
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    for (int i = 0; i < p->GetEventCount(); ++i) {
        if (shell::CQVXCustomEnumItem* row = ListRow(i, kSequence)) {
            row->GetConstraints()->RemoveAll();
            row->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
            for (int k = 0; k < p->GetSequenceCount(); ++k) {
                const QVX_ZoneSeq* q = p->GetSequence(k);
                row->GetConstraints()->AddConstraint(LabelledNameCaption(q->label, q->name), k + 2);
            }
            // The sequence index is read from the shared zone field. The offset of 2 matches the
            // options above: sequence 0 is option 2, and an unset -1 gives 1, which relies on
            // kPleaseSelect having that value.
            row->SetEnum(p->GetEventZone(i) + 2);
        }
        MarkSequenceItem(i);
    }
}

// Fills two rows per event from one zone list: the watched zone and the zone of the head
// direction. Each is followed by its marker.
void CTrackEventsPropWnd::FillZoneChoices()
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    // Without an arena no zones are offered, and both rows hold "Please Select" alone.
    const int zones = p->GetArena() ? p->GetZoneCount() : 0;
    auto fill = [&](shell::CQVXCustomEnumItem* row, int stored) {
        row->GetConstraints()->RemoveAll();
        row->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
        for (int k = 0; k < zones; ++k) {
            const QVX_BasicZOI* z = p->GetZone(k);
            row->GetConstraints()->AddConstraint(LabelledNameCaption(z->code, z->name), k + 2);
        }
        // Zone 3 shows option 5; as in the sequence row, a stored -1 becomes 1.
        row->SetEnum(stored + 2);
    };
    for (int i = 0; i < p->GetEventCount(); ++i) {
        const QVX_TrackEvent* e = p->GetEvent(i);
        if (shell::CQVXCustomEnumItem* row = ListRow(i, kZone))
            fill(row, e->zone);
        MarkZoneItem(i);
        if (shell::CQVXCustomEnumItem* row = ListRow(i, kHeadZone))
            fill(row, e->HeadZone(TrackingMode() == 3 || TrackingMode() == 4));
        MarkHeadDirectionZoneItem(i);
    }
}
