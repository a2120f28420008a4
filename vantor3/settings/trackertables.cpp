/*
 * Copies table rows into the LED and marker trackers of one source processor, row i going to
 * object i. Each of the four functions limits the row count, holds the processor lock for the rest
 * of its body, runs its setters and ends with a single retrack, which therefore works on the
 * complete table. They keep no state between calls, so loading several tables retracks once per
 * table.
 */
#include "vantor3/settings/trackertables.h"

#include "vantor3/processing/sourceprocessor.h"

#include <algorithm>
#include <cstddef>

namespace settings {

namespace {

// The smaller of both counts: with 3 objects, 5 rows give 3 and 2 rows give 2, which leaves the
// third object's settings alone.
int Rows(std::size_t rows, int objects) { return std::min(static_cast<int>(rows), objects); }
// Does no bounds check, so i must stay below a count that came from Rows.
const TrackedObjectRow& Row(std::span<const TrackedObjectRow> rows, int i) { return rows[static_cast<std::size_t>(i)]; }

} // namespace

int ApplyLedRows(QVX_SourceProcessor& p, std::span<const TrackedObjectRow> rows)
{
    const int n = Rows(rows.size(), QVX_LedTrackerSettings::kLeds);
    QVX_ProcessorLock hold(p);
    for (int i = 0; i < n; ++i)
        p.SetLedActive(i, Row(rows, i).active);
    // Counted after the whole pass, when every new flag is in place.
    p.CountActiveLeds();
    // Target colours first, then the track colours and the tracks drawn so far, then the rest.
    for (int i = 0; i < n; ++i) {
        const QVX_Rgb& c = Row(rows, i).colours[0];
        p.SetLedTargetColor(i, c.r, c.g, c.b);
    }
    for (int i = 0; i < n; ++i) {
        const QVX_Rgb& c = Row(rows, i).colours[1];
        p.SetLedTrackColor(i, c.r, c.g, c.b);
    }
    // Must follow the track colour pass, so that one redraw picks up all the new colours.
    p.RedrawTracks();
    for (int i = 0; i < n; ++i) {
        const TrackedObjectRow& r = Row(rows, i);
        // Indexes 2, 3 and 4 are centre of gravity, contour and contour fill, in the order
        // TrackedObjectRow lists them.
        p.SetLedCGColor(i, r.colours[2].r, r.colours[2].g, r.colours[2].b);
        p.SetLedContourColor(i, r.colours[3].r, r.colours[3].g, r.colours[3].b);
        p.SetLedContourFillColor(i, r.colours[4].r, r.colours[4].g, r.colours[4].b);
    }
    p.UpdateLedColorVectors();
    p.CountActiveLeds();
    p.RetrackLedsOnCurrentFrame();
    return n;
}

int ApplyMarkerRows(QVX_SourceProcessor& p, std::span<const TrackedObjectRow> rows)
{
    const int n = Rows(rows.size(), QVX_MarkerTrackerSettings::kMarkers);
    QVX_ProcessorLock hold(p);
    for (int i = 0; i < n; ++i)
        p.SetMarkerActive(i, Row(rows, i).active);
    p.CountActiveMarkers();
    for (int i = 0; i < n; ++i) {
        const QVX_Rgb& c = Row(rows, i).colours[0];
        p.SetMarkerTargetColor(i, c.r, c.g, c.b);
    }
    // Only markers take a threshold; ApplyLedRows ignores that field of the row.
    for (int i = 0; i < n; ++i)
        p.SetMarkerThreshold(i, Row(rows, i).threshold);
    for (int i = 0; i < n; ++i) {
        const QVX_Rgb& c = Row(rows, i).colours[1];
        p.SetMarkerTrackColor(i, c.r, c.g, c.b);
    }
    p.RedrawTracks();
    for (int i = 0; i < n; ++i) {
        const TrackedObjectRow& r = Row(rows, i);
        p.SetMarkerCGColor(i, r.colours[2].r, r.colours[2].g, r.colours[2].b);
        p.SetMarkerContourColor(i, r.colours[3].r, r.colours[3].g, r.colours[3].b);
        p.SetMarkerContourFillColor(i, r.colours[4].r, r.colours[4].g, r.colours[4].b);
    }
    // Covers all markers, including those beyond n that got no row.
    for (int i = 0; i < QVX_MarkerTrackerSettings::kMarkers; ++i)
        p.UpdateMarkerColorVector(i);
    p.CountActiveMarkers();
    p.RetrackMarkersOnCurrentFrame();
    return n;
}

int ApplyMarkerHsvRows(QVX_SourceProcessor& p, std::span<const MarkerHsvRow> rows)
{
    const int n = Rows(rows.size(), QVX_MarkerTrackerSettings::kMarkers);
    QVX_ProcessorLock hold(p);
    for (int i = 0; i < n; ++i) {
        // Each setter refuses a value outside its range and rebuilds the marker's range.
        const MarkerHsvRow& r = rows[static_cast<std::size_t>(i)];
        p.SetMarkerHue(i, r.hue);
        p.SetMarkerHueTolerance(i, r.hueTolerance);
        p.SetMarkerSaturation(i, r.saturation);
        p.SetMarkerSaturationTolerance(i, r.saturationTolerance);
        p.SetMarkerValue(i, r.value);
        p.SetMarkerValueTolerance(i, r.valueTolerance);
    }
    p.RetrackMarkersOnCurrentFrame();
    // Counts the rows gone through, so a row whose values a setter refused is still included.
    return n;
}

int ApplyMarkerSizeRows(QVX_SourceProcessor& p, std::span<const MarkerSizeRow> rows)
{
    const int n = Rows(rows.size(), QVX_MarkerTrackerSettings::kMarkers);
    QVX_ProcessorLock hold(p);
    for (int i = 0; i < n; ++i) {
        p.SetMarkerMinArea(i, rows[static_cast<std::size_t>(i)].minArea);
        p.SetMarkerMaxArea(i, rows[static_cast<std::size_t>(i)].maxArea);
    }
    // Waits until both area limits of all n markers are set, with the lock still held.
    p.RetrackMarkersOnCurrentFrame();
    return n;
}

} // namespace settings
