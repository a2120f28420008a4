// What the Tracking pane decides without a window: the fixed colours of the LED and marker
// trackers, the conversions between the processor's values and the pane's choices, the
// connection names, the HSV-overlap text of a marker, the checks that keep an LED or marker in
// use, and the repair of the angle events after a connection was removed.
//
// The functions that take a processor read and write it through its public operations, each of
// which takes the processor's lock; callers that need several of them to be seen together hold
// the lock around them (QVX_ProcessorLock). UI thread.
#pragma once

#include <string>
#include <vector>

#include "vantor3/processing/trackersettings.h"

class CMrkConnect;
class QVX_SourceProcessor;

namespace trk {

// The colours the LED tracker looks for while "Pure Colors" is on: LED 0 red, 1 green, 2 blue.
QVX_Rgb GetPureLedColor(int led);
// The default colours of markers 0-4 (red, green, blue, magenta, yellow); false for markers
// without one (5-11).
bool GetDefaultMarkerColor(int marker, QVX_Rgb* color);

// A connection endpoint as its choice: 1 "Please Select" for an unset (negative) endpoint,
// otherwise endpoint + 2; and back (-1 for "Please Select").
int EndpointChoice(int endpoint);
int ChoiceEndpoint(int choice);

// "Connection %d.%d" with the source number (index + 1) and the connection number.
std::string DefaultConnectionName(int sourceIndex, int number);

// Why a typed connection name is refused.
enum class ConnectionNameCheck { Accepted, Blank, Duplicate };
// Empty names are refused, and names equal (exactly) to another connection's of the list.
ConnectionNameCheck CheckConnectionName(const CMrkConnect& list, int index, const std::string& name);
constexpr int kConnectionNameMax = 50;

// The text of a marker's "HSV Intersects" row: "#a, #b, ..." with the one-based numbers.
std::string FormatHsvIntersections(const std::vector<int>& markers);

// The HSV ranges of two markers overlap (hue through 0, saturation and value as distances).
bool DoMarkerHsvRangesIntersect(const QVX_SourceProcessor& p, int a, int b);
// The one-based numbers of the other active markers whose ranges overlap marker m's.
std::vector<int> HsvIntersectingMarkers(const QVX_SourceProcessor& p, int m);

// A single event of the source is computed from the LED / marker (its object, the points of
// its direction vector or its head points).
bool IsLedUsedByEvent(const QVX_SourceProcessor& p, int led);
bool IsMarkerUsedByEvent(const QVX_SourceProcessor& p, int marker);
// A dynamic zone of the source's arena moves with the LED / marker.
bool HasDynamicZoneForLed(const QVX_SourceProcessor& p, int led);
bool HasDynamicZoneForMarker(const QVX_SourceProcessor& p, int marker);
// The tracked objects of the first source whose coordinates are sent to the recording system
// (body mode: the centre and the motion measure; LED mode: the LEDs; marker modes: the markers,
// at most three of them); 0 for any other source.
int GetSentObjectCount(const QVX_SourceProcessor& p);
constexpr int kMaxSentObjects = 3;

// After connection k of the LED list (leds) or the marker list was removed: every angle event
// of the source that referred to k loses that reference (-1) and its state is reset; references
// to later connections move down by one. Returns the indexes of the events that lost one.
std::vector<int> RepairEventsForRemovedConnection(QVX_SourceProcessor& p, bool leds, int k);

// After an LED / marker setting changed: under the source's lock the tracker runs again on the
// current frame and the tracks are drawn anew (LEDs: their colour vectors first). Nothing when
// the source has no processor.
void RetrackLedsAndRedraw(int source);
void RetrackMarkersAndRedraw(int source);

} // namespace trk
