// The per-object tables of the LED and colour-marker trackers (active flags, colours,
// thresholds, HSV ranges, sizes) as every loader applies them: through the processor's setters,
// so that the settings the panes and writers read and the copies the trackers draw and match
// with stay one value, followed by the rebuilds the trackers need (colour vectors and tables,
// recoloured tracks, a retrack of the current frame).
#pragma once

#include "vantor3/processing/trackersettings.h"

#include <array>
#include <span>

class QVX_SourceProcessor;

namespace settings {

// One LED or marker of a table: its active flag, its target, track, centre-of-gravity, contour
// and contour fill colours, and (markers only) its threshold.
struct TrackedObjectRow {
    bool active = false;
    std::array<QVX_Rgb, 5> colours{};
    int threshold = 0;
};

// A marker's HSV target and tolerances.
struct MarkerHsvRow {
    int hue = 0;
    int hueTolerance = 0;
    int saturation = 0;
    int saturationTolerance = 0;
    int value = 0;
    int valueTolerance = 0;
};

// A marker's minimum and maximum area.
struct MarkerSizeRow {
    int minArea = 0;
    int maxArea = 0;
};

// Each applies the rows to the first objects of p (rows beyond the tracker's objects are
// ignored) under p's lock, and returns the number of rows applied. A value outside its setter's
// range leaves the object's value as it was.
int ApplyLedRows(QVX_SourceProcessor& p, std::span<const TrackedObjectRow> rows);
int ApplyMarkerRows(QVX_SourceProcessor& p, std::span<const TrackedObjectRow> rows);
int ApplyMarkerHsvRows(QVX_SourceProcessor& p, std::span<const MarkerHsvRow> rows);
int ApplyMarkerSizeRows(QVX_SourceProcessor& p, std::span<const MarkerSizeRow> rows);

} // namespace settings
