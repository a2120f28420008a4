/*
 * Stateless arithmetic; the functions do not call one another.
 */
#include "vantor3/experiments/ui/experjobmath.h"

#include <cstdio>

int JobPercent(std::uint32_t done, std::uint32_t total)
{
    if (total == 0)
        return 0;
    // The 64-bit product keeps done * 100 from wrapping once done exceeds 42949672.
    return static_cast<int>(static_cast<std::uint64_t>(done) * 100u / total);
}

std::string JobPercentText(int percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d %%", percent);
    return text;
}

int PlaybackTimerPeriodMs(double fileFrameRate)
{
    // Zero, negative and NaN rates fail this test and get 50.
    if (fileFrameRate > 0.0 && fileFrameRate <= 20.0)
        return static_cast<int>(1000.0 / fileFrameRate);
    return 50;
}

int StartupSessionModeFor(int startupMode, bool hasSessions, bool photometryV2)
{
    // Tested first, so start-up mode 1 without sessions gives 2, not 1, under photometryV2.
    if (!hasSessions || startupMode == 2)
        return photometryV2 ? 2 : 0;
    if (startupMode == 1)
        return photometryV2 ? 1 : 0;
    return 0;
}
