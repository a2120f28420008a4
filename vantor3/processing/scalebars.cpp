/*
 * Measures calibration bars from their end points, held as x1, y1, x2, y2, and turns them into
 * units per pixel. BarWithoutLength picks the bars to check by calibration type, and
 * ReportBarWithoutLength keeps its last answer per view to log changes only.
 */
#include "vantor3/processing/scalebars.h"

#include "vantor3/core/norvlog.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace scalebars {

double OneBarPixels(const std::array<std::int32_t, 4>& e)
{
    // The difference is taken in double: ends of any int value give no overflow.
    const float dx = static_cast<float>(static_cast<double>(e[2]) - e[0]);
    const float dy = static_cast<float>(static_cast<double>(e[3]) - e[1]);
    // Ends 3 and 4 pixels apart give 5; ends 1 and 1 apart give 1.41, cut to 1.
    return std::trunc(std::sqrt(dx * dx + dy * dy));
}

double HorizontalBarPixels(const std::array<std::int32_t, 4>& e)
{
    return std::abs(static_cast<double>(e[0]) - e[2]);
}

double VerticalBarPixels(const std::array<std::int32_t, 4>& e)
{
    return std::abs(static_cast<double>(e[1]) - e[3]);
}

double UnitsPerPixel(double units, double pixels)
{
    // Tested before dividing, so that zero units over zero pixels also give infinity and not NaN.
    if (pixels == 0.0)
        return std::numeric_limits<double>::infinity();
    return units / pixels;
}

const char* BarWithoutLength(const SessionScaleCalibration& c)
{
    if (c.type == 0)
        return OneBarPixels(c.oneBarEnds) == 0.0 ? "single" : nullptr;
    if (c.type == 1) {
        if (HorizontalBarPixels(c.horizBarEnds) == 0.0)
            return "horizontal";
        if (VerticalBarPixels(c.vertBarEnds) == 0.0)
            return "vertical";
    }
    return nullptr;
}

namespace {

// Per view, the bar last reported (null none).
std::atomic<const char*> g_reported[8];

} // namespace

void ReportBarWithoutLength(int view, const SessionScaleCalibration& c)
{
    if (view < 0 || view >= 8)
        return;
    const char* bar = BarWithoutLength(c);
    // A bar that has its length back stores null here, so losing it again is logged anew.
    if (g_reported[view].exchange(bar) == bar || bar == nullptr)
        return;
    NorvLog& log = TheNorvLog();
    log.SetLocation("scalebars", __LINE__, 0);
    log.Log("View %d: the %s calibration bar has no length in pixels; calibrated distances and speeds are infinite",
            view + 1, bar);
}

} // namespace scalebars
