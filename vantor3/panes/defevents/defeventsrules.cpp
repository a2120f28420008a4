/*
 * Converts between what the event panes store and what their rows show. Targets and pulse
 * durations map to 1-based choices and back, with -1, 0 or an empty text for values that have no
 * counterpart. Captions are built from labels and names, and indices are read back out of
 * captions. No function keeps state, so results depend on the arguments alone.
 */
#include "vantor3/panes/defevents/defeventsrules.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace defevents {


bool IsObjectTrackingMode(int mode) { return mode == 2 || mode == 3 || mode == 4; }

// Must remain the inverse of TargetOfChoice for the same mode. Stored target 2 is choice 4 in mode
// 3 but choice 3 in mode 0, because object modes place target 4 before it; a choice is therefore
// meaningless without its mode.
int TargetChoiceOf(int target, int trackingMode)
{
    if (IsObjectTrackingMode(trackingMode)) {
        switch (target) {
        case 0: return 1;
        case 1: return 2;
        case 4: return 3;
        case 2: return 4;
        case 3: return 5;
        case 5: return 6;
        default: return -1;
        }
    }
    switch (target) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return -1;
    }
}

int TargetOfChoice(int choice, int trackingMode)
{
    if (IsObjectTrackingMode(trackingMode)) {
        static const int kTargets[] = {0, 1, 4, 2, 3, 5};
        return choice >= 1 && choice <= 6 ? kTargets[choice - 1] : -1;
    }
    static const int kTargets[] = {0, 1, 2};
    return choice >= 1 && choice <= 3 ? kTargets[choice - 1] : -1;
}

double RadiansToDegrees(double radians) { return radians * 180.0 / kPiFloat; }
double DegreesToRadians(double degrees) { return degrees * kPiFloat / 180.0; }

int LeadingInt(const std::string& text) { return std::atoi(text.c_str()); }

double LeadingDouble(const std::string& text)
{
    // strtod reads the "C" locale's decimal point as long as nobody changed LC_NUMERIC, which
    // the engine never does; Qt keeps the C library's numeric locale at "C".
    return std::strtod(text.c_str(), nullptr);
}

namespace {
// This table and the texts below are parallel: choice 3 reads index 2 in both, giving 0.5 and
// "0.5".
const double kPulseSeconds[kPulseChoiceCount] = {0.1, 0.2, 0.5, 1.0, 2.0, 5.0};
const char* const kPulseTexts[kPulseChoiceCount] = {"0.1", "0.2", "0.5", "1.0", "2.0", "5.0"};
} // namespace

double PulseDurationOfChoice(int choice)
{
    return choice >= 1 && choice <= kPulseChoiceCount ? kPulseSeconds[choice - 1] : 0.0;
}

int PulseChoiceOf(double seconds)
{
    for (int k = 0; k < kPulseChoiceCount; ++k) {
        // The tolerance lets a duration that passed through single precision still match: 0.2
        // comes back as about 0.200000003 and gives choice 2.
        if (std::fabs(kPulseSeconds[k] - seconds) < 0.00001)
            return k + 1;
    }
    return -1;
}

const char* PulseChoiceText(int choice)
{
    return choice >= 1 && choice <= kPulseChoiceCount ? kPulseTexts[choice - 1] : "";
}

int ObjectIndexFromCaption(const std::string& caption, const std::string& prefix)
{
    std::size_t k = 0;
    // The prefix acts as a set of characters, not as a whole word, so it must contain no digits.
    // "LED 3" with "LED " leaves "3" and gives index 2; a caption without a number gives -1.
    while (k < caption.size() && prefix.find(caption[k]) != std::string::npos)
        ++k;
    return LeadingInt(caption.substr(k)) - 1;
}

int ConnectionIdFromCaption(const std::string& caption)
{
    const std::size_t dot = caption.find('.');
    if (dot == std::string::npos)
        return -1;
    // "Connection 2.3" leaves "3" and gives id 2; the number before the dot is ignored.
    return LeadingInt(caption.substr(dot + 1)) - 1;
}

std::string LabelledNameCaption(const std::string& label, const std::string& name)
{
    return label + " \"" + name + "\"";
}

SpeedRow SpeedRowOf(double threshold, bool calibrationUsed, double u)
{
    SpeedRow row;
    row.calibrated = calibrationUsed;
    if (calibrationUsed) {
        row.low = 0.0f;
        // Range and value are scaled by the same factor, so the slider keeps its meaning. With u =
        // 0.25 and a threshold of 200, high is 250, maxPos 2500 and value 50.
        row.high = static_cast<float>(u * 1000.0);
        row.minPos = 0;
        // Ten slider positions per shown unit, as in the uncalibrated row; the cast drops any
        // fraction.
        row.maxPos = static_cast<int>(u * 1000.0 * 10.0);
        row.value = static_cast<float>(u * threshold);
    } else {
        row.low = 0.0f;
        row.high = 1000.0f;
        row.minPos = 0;
        row.maxPos = 10000;
        row.value = static_cast<float>(threshold);
    }
    return row;
}

std::string CalibratedSpeedCaption(int units)
{
    return units == 0 ? "     Value (cm/s)" : "     Value (in./s)";
}

std::string InputLineConflictMessage(const std::string& lineName, const std::string& otherName,
                                     const std::string& otherLabel)
{
    return "\"" + lineName + "\" cannot be used, since it is already in use by Input Event \"" + otherName +
           "\" (" + otherLabel + ")";
}

} // namespace defevents
