// The rules of the input-event and tracking-event panes that need no window: the values of the
// drop-down rows, the conversions between stored and shown values, the texts built from an
// event's label, and the reading of option captions. Pure functions, any thread.
#pragma once

#include "vantor3/core/coreutils.h"
#include <string>

namespace defevents {


// ---- item codes of a tracking or photometry event's rows ------------------------------------
enum ItemCode : int {
    kCategory = 0,
    kName = 1,
    kColor = 2,
    kTarget = 3,
    kZone = 4,          // zone of a zone event, fiber of a photometry event
    kZoneCondition = 5,
    kSequence = 6,
    kSpeedValue = 7,
    kValueCondition = 8,
    kTimeThreshold = 9,
    kHeadAngle = 10,
    kTolerance = 11,
    kConnectionAngle = 12,
    kStart = 13,
    kEnd = 14,
    kHeadMounting = 15,
    kHeadZone = 16,
    kCorrection = 17,
    kLedLeft = 18,
    kLedRight = 19,
    kLedNeck = 20,
    kLedNose = 21,
    kMarkerLeft = 22,
    kMarkerRight = 23,
    kMarkerNeck = 24,
    kMarkerNose = 25,
    kConnection1 = 26,
    kConnection2 = 27,
    kObjectMode = 28,
    kObjectChoice = 29,
    kOutput = 31,
    kSignalType = 32,
    kPulseDuration = 33,
    kRawThreshold = 35,
};

// Input-event rows.
enum InputItemCode : int {
    kInputCategory = 0,
    kInputName = 1,
    kInputColor = 2,
    kInputLine = 3,
};

// The first value of every drop-down: "Please Select".
constexpr int kPleaseSelect = 1;

// Input events: as many as the trigger box has digital inputs.
constexpr int kMaxInputEvents = 12;
// Single events per source.
constexpr int kMaxEvents = 100;

// ---- targets ---------------------------------------------------------------------------------
// Whether a tracking mode offers the object targets (LEDs and markers: 2, 3, 4).
bool IsObjectTrackingMode(int mode);
// The "Target" value that stands for a stored target in a tracking mode; -1 when the mode does
// not offer it (photometry events, object targets in modes 0 and 1, unknown codes).
int TargetChoiceOf(int target, int trackingMode);
// The stored target of a "Target" value in a tracking mode; -1 for a value outside the mode's.
int TargetOfChoice(int choice, int trackingMode);

// ---- numbers ---------------------------------------------------------------------------------
// Radians shown in degrees and back, with pi as a single-precision value, in double precision.
constexpr double kPiFloat = 3.1415927410125732;
double RadiansToDegrees(double radians);
double DegreesToRadians(double degrees);
// C-style reading of the leading number of a text (atoi, atof): 0 when it starts with none.
int LeadingInt(const std::string& text);
double LeadingDouble(const std::string& text);

// Pulse-duration choices: "0.1" = 1 ... "5.0" = 6.
constexpr int kPulseChoiceCount = 6;
double PulseDurationOfChoice(int choice);  // 0 for a value outside 1 to 6
// The choice whose duration differs from `seconds` by less than 0.00001; -1 when none.
int PulseChoiceOf(double seconds);
const char* PulseChoiceText(int choice);

// ---- option captions ---------------------------------------------------------------------------
// The object index an option names: the caption with every leading character that occurs in the
// prefix ("LED " or "Marker ") removed, read as a decimal integer, minus 1.
int ObjectIndexFromCaption(const std::string& caption, const std::string& prefix);
// The connection id an option "Connection %d.%d" names: the integer after the first ".", minus 1;
// -1 when there is no ".".
int ConnectionIdFromCaption(const std::string& caption);
// "<label> \"<name>\"": the caption of a zone, fiber or sequence option.
std::string LabelledNameCaption(const std::string& label, const std::string& name);

// ---- speed row ---------------------------------------------------------------------------------
// What the speed slider shows for a stored threshold in pixels per second.
struct SpeedRow {
    bool calibrated = false;
    float low = 0.0f, high = 1000.0f;  // float range
    int minPos = 0, maxPos = 10000;    // integer range
    float value = 0.0f;
};
SpeedRow SpeedRowOf(double thresholdPixelsPerSecond, bool calibrationUsed, double unitsPerPixel);
// "     Value (cm/s)" for units 0, "     Value (in./s)" otherwise.
std::string CalibratedSpeedCaption(int units);

// ---- messages -----------------------------------------------------------------------------------
std::string InputLineConflictMessage(const std::string& lineName, const std::string& otherName,
                                     const std::string& otherLabel);

} // namespace defevents
