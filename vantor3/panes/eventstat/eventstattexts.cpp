/*
 * Turns one event, together with the facts of its source, into cell texts without touching a
 * window or a processor. The functions for single events pick the wording by the event's target.
 * Where the result is optional, nullopt tells the caller to leave the cell alone, whereas "-" or
 * an empty string overwrites it. Angles arrive in radians and are shown in degrees, and a speed
 * threshold in pixels is scaled only when the calibration is in use.
 */
#include "vantor3/panes/eventstat/eventstattexts.h"

#include <charconv>

#include "vantor3/core/coreutils.h"
#include "vantor3/processing/sourceglobals.h"

namespace {

// Fixed-point text in the "C" locale whatever the process locale is.
std::string Fixed(double value, int decimals)
{
    // to_chars reports an error when 64 characters are too few, as for 1e70 with its 71 digits,
    // and the text becomes "-".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return "-";
    return std::string(buf, r.ptr);
}

// The range checks in EventStatValueText use the same constant, so the largest accepted angle
// comes out as 180.
double Degrees(double radians) { return radians * 180.0 / kEventStatPi; }

const char* const kPlusMinus = "\u00B1";
const char* const kDegree = "\u00B0";

bool IsLedMode(int mode) { return mode == 2; }
bool IsMarkerMode(int mode) { return mode == 3 || mode == 4; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

} // namespace

// Rounds before formatting, so that a half such as 0.0625 becomes 0.063 by the rule of
// RoundToDecimals and is not left to the tie rule of to_chars.
std::string EventStatFormat3(double value) { return Fixed(RoundToDecimals(value, 3), 3); }

std::string EventStatTypeText(const QVX_TrackEvent& e)
{
    switch (e.target) {
    case QVX_EventZone: return "Zone";
    case QVX_EventZoneSequence: return "Sequence";
    case QVX_EventSpeed: return "Speed";
    case QVX_EventHeadDirObject: return "Head Dir Obj";
    case QVX_EventConnectionAngle: return "Connection Angle";
    case QVX_EventHeadDirZone: return "Head Dir Zone";
    case QVX_EventPhotometry: return "Photo";
    default: return "-";
    }
}

std::optional<std::string> EventStatConditionText(const QVX_TrackEvent& e, const EventStatSourceFacts& f)
{
    switch (e.target) {
    case QVX_EventZone: {
        // A negative index gives "-", but an index the arena does not know gives nullopt, so the
        // old text stays.
        if (e.zone < 0)
            return std::string("-");
        const std::optional<std::string> name = f.zoneName ? f.zoneName(e.zone) : std::nullopt;
        if (!name)
            return std::nullopt;
        if (e.condition == QVX_CondPresentIn)
            return "Present in " + Quoted(*name);
        if (e.condition == QVX_CondAbsentFrom)
            return "Absent from " + Quoted(*name);
        return std::nullopt;
    }
    case QVX_EventZoneSequence:
        if (e.zone < 0)
            return std::string("-");
        if (f.sequenceCount <= 0)
            return std::nullopt;
        return "Seq " + Quoted(f.sequenceName ? f.sequenceName(e.zone) : std::string()) + " completed";
    case QVX_EventSpeed: {
        if (e.threshold < 0.0)
            return std::string("-");
        // Any other condition yields an empty string, which clears the cell, unlike the zone case,
        // which leaves it.
        const char* op = e.condition == QVX_CondAtLeast ? ">=" : e.condition == QVX_CondAtMost ? "<=" : nullptr;
        if (op == nullptr)
            return std::string();
        // Example: a threshold of 100 pixel/s with 0.05 cm per pixel and the condition "at least"
        // reads "Speed >= 5.0 cm/s".
        if (f.calibrationUsed)
            return std::string("Speed ") + op + " " + Fixed(e.threshold * f.unitsPerPixel, 1) +
                   (f.calibrationUnits == 1 ? " in./s" : " cm/s");
        return std::string("Speed ") + op + " " + Fixed(e.threshold, 1) + " pixel/s";
    }
    case QVX_EventHeadDirObject: {
        const int mode = f.trackingMode;
        if (!IsLedMode(mode) && !IsMarkerMode(mode))
            return std::string("-");
        const int object = IsLedMode(mode) ? e.activeLed : e.activeMarker;
        const std::string tolerance = Fixed(Degrees(e.angleTolerance), 1);
        // With the averaged CG or an object chosen, only the tolerance is shown. Otherwise the
        // angle comes first: a threshold of 1.5708 and a tolerance of 0.1745 radians read "Head
        // Dir Obj (90.0 ± 10.0°)".
        if (e.useAveragedCG || object >= 0)
            return "Head Dir Obj (" + std::string(kPlusMinus) + " " + tolerance + kDegree + ")";
        return "Head Dir Obj (" + Fixed(Degrees(e.threshold), 1) + " " + kPlusMinus + " " + tolerance + kDegree + ")";
    }
    case QVX_EventConnectionAngle:
        if (!IsLedMode(f.trackingMode) && !IsMarkerMode(f.trackingMode))
            return std::string("-");
        return "Connection Angle (" + Fixed(Degrees(e.threshold), 1) + kDegree + ")";
    case QVX_EventHeadDirZone: {
        if (e.headDirectionZone < 0)
            return std::string("Head Dir Zone");
        const std::optional<std::string> name = f.zoneName ? f.zoneName(e.headDirectionZone) : std::nullopt;
        if (!name)
            return std::nullopt;
        return "Head Dir " + Quoted(*name);
    }
    case QVX_EventPhotometry: {
        const bool dff = e.thresholdKind == 1;
        // thresholdKind selects both the field and the number of decimals, five for dffThreshold
        // and four for rawThreshold.
        const std::string value = dff ? Fixed(e.dffThreshold, 5) : Fixed(e.rawThreshold, 4);
        if (e.condition == QVX_CondAtLeast)
            return ">= " + value;
        if (e.condition == QVX_CondAtMost)
            return "F < " + value;
        return std::string();
    }
    default:
        return std::nullopt;
    }
}

std::string EventStatObjectText(const QVX_TrackEvent& e, const EventStatSourceFacts& f)
{
    // Tested before the tracking mode because a photometry event is named by the code of its zone,
    // whatever the mode.
    if (e.target == QVX_EventPhotometry) {
        const std::optional<std::string> code = f.zoneCode && e.zone >= 0 ? f.zoneCode(e.zone) : std::nullopt;
        return code ? *code : std::string("-");
    }
    const int mode = f.trackingMode;
    if (IsLedMode(mode) || IsMarkerMode(mode)) {
        if (e.useAveragedCG)
            return "ACG";
        const int object = IsLedMode(mode) ? e.activeLed : e.activeMarker;
        if (object < 0)
            return "-";
        // Indices count from 0 and the labels from 1, so activeLed 0 reads "LED 1".
        return std::string(IsLedMode(mode) ? "LED " : "Mrk ") + std::to_string(object + 1);
    }
    if (mode == 1)
        return "CG";
    return "-";
}

std::optional<std::string> EventStatValueText(const QVX_TrackEvent& e, bool objectFound, const EventStatSourceFacts& f)
{
    switch (e.target) {
    case QVX_EventZone:
        if (!objectFound)
            return std::string("-");
        if (e.condition == QVX_CondPresentIn)
            return std::string(e.active ? "Inside zone" : "Outside zone");
        // For an absence event active means outside, so the two texts swap.
        if (e.condition == QVX_CondAbsentFrom)
            return std::string(e.active ? "Outside zone" : "Inside zone");
        return std::nullopt;
    case QVX_EventZoneSequence:
        if (!objectFound)
            return std::string("-");
        return std::string(e.sequenceStarted ? "Started" : "Not started");
    case QVX_EventSpeed:
        // A negative speed is shown as "-"; with calibration in use, both value and scaledValue
        // must be non-negative to give a number.
        if (e.value < 0.0)
            return std::string("-");
        if (f.calibrationUsed)  // the speed with each axis scaled by its own factor
            return e.scaledValue < 0.0 ? std::string("-") : EventStatFormat3(e.scaledValue);
        return EventStatFormat3(e.value);
    case QVX_EventHeadDirObject:
        // Only values from -π to π are taken as directions; the connection angle below has no sign
        // and takes 0 to π.
        if (e.value < -kEventStatPi || e.value > kEventStatPi)
            return std::string("-");
        return EventStatFormat3(Degrees(e.value));
    case QVX_EventConnectionAngle:
        if (e.value < 0.0 || e.value > kEventStatPi)
            return std::string("-");
        return EventStatFormat3(Degrees(e.value));
    case QVX_EventPhotometry:
        // Written as a negation so that NaN, for which the comparison is false, gives "-" just as
        // values of -2 and less do.
        if (!(e.value > -2.0))
            return std::string("-");
        return Fixed(RoundToDecimals(e.value, 5), 5);
    default:
        return std::nullopt;
    }
}

std::string EventStatCombTypeText(int kind, int source, bool photometryRoles)
{
    if (kind == QVX_EventRefGlobalComb)
        return "Global Comb";
    if (!photometryRoles)
        return "Src " + std::to_string(source + 1) + " Comb";
    // View roles of the three- and two-wavelength editions: view 0 is the behaviour camera's.
    if (source == 0)
        return "Beh Comb";
    if (source == View465Index())
        return "465nm Comb";
    if (source == View410Index())
        return "410nm Comb";
    if (source == View560Index())
        return "560nm Comb";
    // A source with none of the roles gets an empty type cell.
    return std::string();
}

std::optional<std::string> EventStatCombConditionText(int operation)
{
    switch (operation) {
    case QVX_CombAnd: return std::string("AND");
    case QVX_CombOr: return std::string("OR");
    case QVX_CombNot: return std::string("NOT");
    case QVX_CombXor: return std::string("XOR");
    default: return std::nullopt;
    }
}

std::string EventStatTrackLengthHeading(bool calibrationUsed, int calibrationUnits)
{
    if (!calibrationUsed)
        return "Track Length, pixel";
    // Units 1 are inches; every other value is headed as cm.
    return calibrationUnits == 1 ? "Track Length, in." : "Track Length, cm";
}
