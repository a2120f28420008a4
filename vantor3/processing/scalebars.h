// The pixel side of a view's scale calibration: the bars' lengths in pixels, the real units
// per pixel they give, and the bar in use that has no length. One rule for the processor's
// factors, its rescale after a frame-size change and the report of a bar without length.
#pragma once

#include "vantor3/model/sessioncalib.h"

#include <array>
#include <cstdint>

namespace scalebars {

// The single bar's length: sqrt(dx² + dy²) in single precision from the integer differences,
// truncated to whole pixels.
double OneBarPixels(const std::array<std::int32_t, 4>& ends);
// The two-bar type counts only its own axis: |x1 - x2| of the horizontal bar, |y1 - y2| of
// the vertical one.
double HorizontalBarPixels(const std::array<std::int32_t, 4>& ends);
double VerticalBarPixels(const std::array<std::int32_t, 4>& ends);
// Real units over pixels. A bar without length in pixels gives an infinite factor: every
// calibrated distance then shows that the calibration measures nothing.
double UnitsPerPixel(double units, double pixels);
// The name of the bar that the calibration's type uses and that has no length in pixels
// ("single", "horizontal", "vertical"); null when every bar in use has a length.
const char* BarWithoutLength(const SessionScaleCalibration& c);
// Logs, when a view's calibration comes to use a bar without length, the line that names the
// bar; nothing more while that bar stays without length.
void ReportBarWithoutLength(int view, const SessionScaleCalibration& c);

} // namespace scalebars
