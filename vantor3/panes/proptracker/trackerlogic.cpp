/*
 * Answers the pane's questions from values the processor holds and keeps no state of its own. The
 * colour, endpoint and name helpers are plain conversions. The usage checks walk the processor's
 * events or zones through two shared templates that stop at the first match. Only the connection
 * repair and the two retrack functions change the processor, and they hold its lock from their
 * first change to their last.
 */
#include "vantor3/panes/proptracker/trackerlogic.h"

#include <cstdio>
#include <cstdlib>

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/pureledcolors.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace trk {

QVX_Rgb GetPureLedColor(int led) { return PureLedColor(led); }

// The colour is written only on success; on false the caller's value stays as it was.
bool GetDefaultMarkerColor(int marker, QVX_Rgb* color)
{
    static constexpr QVX_Rgb kColors[5] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}, {255, 255, 0}};
    if (marker < 0 || marker >= 5)
        return false;
    *color = kColors[marker];
    return true;
}

// Endpoint -1 becomes choice 1, endpoint 0 becomes 2 and endpoint 11 becomes 13. ChoiceEndpoint
// undoes this, so the two offsets must change together.
int EndpointChoice(int endpoint) { return endpoint < 0 ? 1 : endpoint + 2; }
int ChoiceEndpoint(int choice) { return choice <= 1 ? -1 : choice - 2; }

std::string DefaultConnectionName(int sourceIndex, int number)
{
    // Source index 0 with number 3 gives "Connection 1.3". The buffer has room for two ints of
    // full width.
    char text[48];
    std::snprintf(text, sizeof text, "Connection %d.%d", sourceIndex + 1, number);
    return text;
}

ConnectionNameCheck CheckConnectionName(const CMrkConnect& list, int index, const std::string& name)
{
    if (name.empty())
        return ConnectionNameCheck::Blank;
    // The connection's own entry is skipped, so confirming an unchanged name is not reported as a
    // duplicate.
    for (int i = 0; i < list.GetCount(); ++i)
        if (i != index && list.GetConnectionName(i) == name)
            return ConnectionNameCheck::Duplicate;
    return ConnectionNameCheck::Accepted;
}

std::string FormatHsvIntersections(const std::vector<int>& markers)
{
    std::string text;
    for (int m : markers) {
        char part[16];
        // The separator goes in front of every number but the first: {2, 5} gives "#2, #5", and an
        // empty list gives an empty text.
        std::snprintf(part, sizeof part, text.empty() ? "#%d" : ", #%d", m);
        text += part;
    }
    return text;
}

bool DoMarkerHsvRangesIntersect(const QVX_SourceProcessor& p, int a, int b)
{
    // An index outside 0 to 11 counts as no overlap and reaches none of the getters.
    if (a < 0 || a >= 12 || b < 0 || b >= 12)
        return false;
    // The same test as the extended marker tracker: the hue distance goes the short way round.
    int dh = std::abs(p.GetMarkerHue(a) - p.GetMarkerHue(b));
    // Hues 350 and 10 differ by 340, which becomes 20.
    if (dh > 180)
        dh = 360 - dh;
    // All three distances must lie strictly below the sum of the two tolerances. A hue distance of
    // 20 overlaps with tolerances 15 and 10, but not with 10 and 10.
    return dh < p.GetMarkerHueTolerance(a) + p.GetMarkerHueTolerance(b) &&
           std::abs(p.GetMarkerSaturation(a) - p.GetMarkerSaturation(b)) <
               p.GetMarkerSaturationTolerance(a) + p.GetMarkerSaturationTolerance(b) &&
           std::abs(p.GetMarkerValue(a) - p.GetMarkerValue(b)) < p.GetMarkerValueTolerance(a) + p.GetMarkerValueTolerance(b);
}

std::vector<int> HsvIntersectingMarkers(const QVX_SourceProcessor& p, int m)
{
    std::vector<int> out;
    // m is zero-based while the numbers collected are one-based, ready for FormatHsvIntersections.
    // Marker m itself is not tested for being active.
    for (int j = 0; j < 12; ++j)
        if (j != m && p.IsMarkerActive(j) && DoMarkerHsvRangesIntersect(p, m, j))
            out.push_back(j + 1);
    return out;
}

namespace {

bool Holds(const int* values, int count, int v)
{
    for (int i = 0; i < count; ++i)
        if (values[i] == v)
            return true;
    return false;
}

template <class Test>
bool AnyEvent(const QVX_SourceProcessor& p, Test test)
{
    for (int i = 0; i < p.GetEventCount(); ++i)
        if (const QVX_TrackEvent* e = p.GetEvent(i); e != nullptr && test(*e))
            return true;
    return false;
}

template <class Test>
bool AnyDynamicZone(const QVX_SourceProcessor& p, Test test)
{
    for (int i = 0; i < p.GetZoneCount(); ++i) {
        const QVX_BasicZOI* z = p.GetZone(i);
        // The kind is tested before the cast, because static_cast checks nothing at run time.
        if (z != nullptr && z->kind == QVX_ZoneDynamic && test(static_cast<const QVX_DynamicZOI&>(*z)))
            return true;
    }
    return false;
}

} // namespace

bool IsLedUsedByEvent(const QVX_SourceProcessor& p, int led)
{
    return AnyEvent(p, [led](const QVX_TrackEvent& e) {
        // The event's target is not consulted: a match in any of the seven fields counts as use.
        return e.activeLed == led || Holds(e.ledVectorPoints, 2, led) || Holds(e.headLeds, 4, led);
    });
}

bool IsMarkerUsedByEvent(const QVX_SourceProcessor& p, int marker)
{
    return AnyEvent(p, [marker](const QVX_TrackEvent& e) {
        return e.activeMarker == marker || Holds(e.markerVectorPoints, 2, marker) || Holds(e.headMarkers, 4, marker);
    });
}

bool HasDynamicZoneForLed(const QVX_SourceProcessor& p, int led)
{
    return AnyDynamicZone(p, [led](const QVX_DynamicZOI& z) { return z.ledNumber == led; });
}

bool HasDynamicZoneForMarker(const QVX_SourceProcessor& p, int marker)
{
    return AnyDynamicZone(p, [marker](const QVX_DynamicZOI& z) { return z.markerNumber == marker; });
}

int GetSentObjectCount(const QVX_SourceProcessor& p)
{
    // Only the first source sends coordinates over the data link.
    if (p.GetViewIndex() != 0)
        return 0;
    int n = 0;
    // Modes 3 and 4 share the marker count, and a mode without a case gives 0.
    switch (p.GetTrackingMode()) {
    case 1:  // the body's centre and its motion measure
        n = (p.IsBodyCGSentToMmf() ? 1 : 0) + (p.IsMotionMeasureSentToMmf() ? 1 : 0);
        break;
    case 2:
        for (int i = 0; i < 3; ++i)
            n += p.IsLedCGSentToMmf(i) ? 1 : 0;
        break;
    case 3:
    case 4:
        for (int m = 0; m < 12; ++m)
            n += p.IsMarkerCGSentToMmf(m) ? 1 : 0;
        break;
    default:
        break;
    }
    return n;
}

std::vector<int> RepairEventsForRemovedConnection(QVX_SourceProcessor& p, bool leds, int k)
{
    std::vector<int> cleared;
    // Held over the whole loop, so no other holder of the lock sees some events renumbered and
    // others not.
    QVX_ProcessorLock lock(p);
    for (int i = 0; i < p.GetEventCount(); ++i) {
        QVX_TrackEvent* e = p.GetEvent(i);
        if (e == nullptr || e->target != QVX_EventConnectionAngle)
            continue;
        int* refs = leds ? e->ledConnections : e->markerConnections;
        bool lost = false;
        // With k = 2, the references {2, 3} become {-1, 2} and {1, -1} stays as it is. Both are
        // handled before the reset below, so an event that lost both is reset and listed once. Run
        // this exactly once per removal, since a second run would shift the references again.
        for (int r = 0; r < 2; ++r) {
            if (refs[r] == k) {
                refs[r] = -1;
                lost = true;
            } else if (refs[r] > k) {
                --refs[r];
            }
        }
        if (lost) {
            p.ResetEventState(i);
            cleared.push_back(i);
        }
    }
    return cleared;
}

void RetrackLedsAndRedraw(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return;
    // One hold of the lock spans all the steps. The colour vectors come first so that retracking
    // uses the new ones, and drawing comes last so that it shows the new result.
    QVX_ProcessorLock lock(*p);
    p->UpdateLedColorVectors();
    p->RetrackLedsOnCurrentFrame();
    p->RedrawTracks();
}

void RetrackMarkersAndRedraw(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return;
    QVX_ProcessorLock lock(*p);
    p->RetrackMarkersOnCurrentFrame();
    p->RedrawTracks();
}

} // namespace trk
