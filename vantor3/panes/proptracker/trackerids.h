// Item ids of the Tracking pane. Every row of the pane's grid has a packed 4/8/20 id: the group
// (one per category) in the top 4 bits, an index in the next 8 bits (the zero-based LED, marker
// or connection; 0 for single rows) and the row's number in the low 20 bits. A category's id is
// (group, 0, group).
#pragma once

#include <cstdint>

#include "vantor3/core/packedid.h"

namespace trk {

// Groups, in the order in which their categories are created and shown.
constexpr int kGroupNoMode = 1;
constexpr int kGroupBody = 2;
constexpr int kGroupLedProps = 3;
constexpr int kGroupLedColors = 4;
constexpr int kGroupLedConnections = 5;
constexpr int kGroupMarkerProps = 6;
constexpr int kGroupMarkerColors = 7;
constexpr int kGroupMoreMarkerColors = 8;
constexpr int kGroupMarkerConnections = 9;
constexpr int kGroupVisualization = 10;

constexpr int kLedCount = 3;
constexpr int kMarkerCount = 12;
// Markers 0-4 are in group 7, markers 5-11 in group 8.
constexpr int kFirstMarkerOfGroup8 = 5;

// Object contour tracker (group 2).
constexpr int kBackgroundImage = 801;
constexpr int kObjectVsBackground = 802;
constexpr int kUseBackground = 803;
constexpr int kBodyThreshold = 804;
constexpr int kContourTreatment = 805;
constexpr int kCloseContour = 806;
constexpr int kDetailFilter = 807;
constexpr int kBodyMinSize = 808;
constexpr int kMotionMeasure = 810;
constexpr int kNoseAndTail = 811;

// LED properties (group 3) and LED colours (group 4, index LED).
constexpr int kPureColors = 851;
constexpr int kLedMinSize = 852;
constexpr int kLedMaxSize = 853;
constexpr int kLedFilterDetails = 855;
constexpr int kLedThreshold = 856;
constexpr int kLed = 857;
constexpr int kLedVisualizations = 858;
constexpr int kLedTrack = 859;
constexpr int kLedCG = 860;
constexpr int kLedContour = 861;
constexpr int kLedFill = 862;

// LED connections (group 5, index connection).
constexpr int kLedAddRemove = 863;
constexpr int kLedConnection = 864;
constexpr int kLedConnectionColor = 865;
constexpr int kLedConnectionEnd1 = 866;
constexpr int kLedConnectionEnd2 = 867;

// Marker properties (group 6).
constexpr int kDefaultColors = 901;
constexpr int kMarkerFilterDetails = 905;

// Marker rows (groups 7 and 8, index marker).
constexpr int kMarker = 906;
constexpr int kMarkerVisualizations = 907;
constexpr int kMarkerTrack = 908;
constexpr int kMarkerCG = 909;
constexpr int kMarkerContour = 910;
constexpr int kMarkerFill = 911;
constexpr int kMarkerThreshold = 912;
constexpr int kAdjustHsv = 914;
constexpr int kMarkerHue = 915;
constexpr int kMarkerSaturation = 916;
constexpr int kMarkerValue = 917;
constexpr int kMarkerHueTolerance = 918;
constexpr int kMarkerSaturationTolerance = 919;
constexpr int kMarkerValueTolerance = 920;
constexpr int kMarkerHsvIntersects = 921;
constexpr int kMarkerObjectSize = 922;
constexpr int kMarkerMinSize = 923;
constexpr int kMarkerMaxSize = 924;

// Marker connections (group 9, index connection).
constexpr int kMarkerAddRemove = 925;
constexpr int kMarkerConnection = 926;
constexpr int kMarkerConnectionColor = 927;
constexpr int kMarkerConnectionEnd1 = 928;
constexpr int kMarkerConnectionEnd2 = 929;

// Visualisations (group 10; 1015 indexed by LED, 1016 by marker).
constexpr int kVisTrack = 1001;
constexpr int kVisConnectPointsColor = 1002;
constexpr int kVisConnectPoints = 1003;
constexpr int kVisShowPoints = 1004;
constexpr int kVisTrackPortion = 1005;
constexpr int kVisPointsToShow = 1006;
constexpr int kVisStaticZoneColor = 1007;
constexpr int kVisShowConnections = 1010;
constexpr int kVisTrackingWindow = 1011;
constexpr int kVisCGColor = 1012;
constexpr int kVisCG = 1013;
constexpr int kVisAvCG = 1014;
constexpr int kVisLedInAvCG = 1015;
constexpr int kVisMarkerInAvCG = 1016;
constexpr int kVisCGShape = 1017;
constexpr int kVisCGSize = 1018;
constexpr int kVisContourColor = 1020;
constexpr int kVisContour = 1021;
constexpr int kVisFillContourColor = 1022;
constexpr int kVisFillContour = 1023;
constexpr int kVisFillAll = 1024;

// Overlay settings records the pane's changes rewrite.
constexpr std::uint16_t kRecordLedObjects = 10016;
constexpr std::uint16_t kRecordMarkerObjects = 10018;
constexpr std::uint16_t kRecordMarkerConnections = 10062;
constexpr std::uint16_t kRecordLedConnections = 10063;
constexpr std::uint16_t kRecordMarkerHsv = 10065;
constexpr std::uint16_t kRecordBodyTracker = 10072;
constexpr std::uint16_t kRecordLedTracker = 10073;
constexpr std::uint16_t kRecordMarkerTracker = 10092;
constexpr std::uint16_t kRecordMarkerSizes = 10093;
constexpr std::uint16_t kRecordVisualization = 10102;

// The id of row `number` of `group` with `index`.
constexpr std::uint32_t ItemId(int group, int index, int number)
{
    return PackId4x8x20(static_cast<std::uint32_t>(group), static_cast<std::uint32_t>(index),
                        static_cast<std::uint32_t>(number));
}
constexpr std::uint32_t CategoryId(int group) { return ItemId(group, 0, group); }
constexpr int GroupOf(std::uint32_t id) { return static_cast<int>(PackedIdKind(id)); }
constexpr int IndexOf(std::uint32_t id) { return static_cast<int>(PackedIdBits20To27(id)); }
constexpr int NumberOf(std::uint32_t id) { return static_cast<int>(PackedIdLow20(id)); }
// The group of marker m's rows: 7 for markers 0-4, 8 for 5-11.
constexpr int MarkerGroup(int marker) { return marker < kFirstMarkerOfGroup8 ? kGroupMarkerColors : kGroupMoreMarkerColors; }
constexpr std::uint32_t MarkerItemId(int marker, int number) { return ItemId(MarkerGroup(marker), marker, number); }

} // namespace trk
