// Scan-line geometry of zone polygons: the per-row span table that the arena masks are filled
// from, the exact point-in-polygon test, and the model's own mask rasteriser.
//
// Rows are image rows; a row y is the horizontal line through pixel centres at y. An edge from
// y1 to y2 crosses row y when y1 < y <= y2 or y2 < y <= y1, at x = x1 + (y - y1) / (y2 - y1) ×
// (x2 - x1). Both the point test and the rasteriser use this rule, so a mask pixel is set
// exactly when ContainsPoint holds for its coordinates.
#pragma once

#include "vantor3/model/polygonclip.h"

#include <cstdint>
#include <vector>

// A polygon vertex as the span builder takes it: x, x rounded, y, y rounded (rounding adds 0.5
// and truncates).
struct QVX_SpanVertex {
    double x = 0.0;
    int rx = 0;
    double y = 0.0;
    int ry = 0;
};

// One run of a row from column x1 to column x2 inclusive; hole runs clear what region runs set.
struct QVX_PolygonSpan {
    int x1 = 0;
    int x2 = 0;
    std::uint8_t hole = 0;
};

// One list of spans per image row.
using QVX_SpanTable = std::vector<std::vector<QVX_PolygonSpan>>;

// Adds the spans of one polygon to the table: for every row from max(firstRow, 0) to
// min(lastRow, rowCount - 1) the crossings of the row with the polygon's edges (the closing edge
// included), truncated to integers, sorted and paired into spans, marked as hole spans when
// hole is set. The table grows to rowCount rows when it is shorter.
void BuildPolygonSpans(int count, const QVX_SpanVertex* vertices, int firstRow, int lastRow, int rowCount,
                       QVX_SpanTable& table, bool hole);

// The span builder's vertices of a contour, in its order or reversed.
std::vector<QVX_SpanVertex> QVX_MakeSpanVertices(const QVX_Contour& contour, bool reversed = false);

// Appends the exact crossings of row y with the contour's edges.
void QVX_AddRowCrossings(const QVX_Contour& contour, double y, std::vector<double>& crossings);
// True when x lies in one of the pairs of the crossings (sorted here): xs[2k] <= x <= xs[2k+1].
bool QVX_CrossingsContain(std::vector<double>& crossings, double x);
// Point tests of one contour and of a polygon set (even-odd over all its contours).
bool QVX_ContourContains(const QVX_Contour& contour, double x, double y);
bool QVX_PolygonSetContains(const QVX_PolygonSet& set, double x, double y);

// Mask byte layout: one byte per pixel, rows of `stride` bytes, 255 inside a region, 0 outside
// and inside holes.
constexpr std::uint8_t QVX_MaskRegionByte = 255;
constexpr std::uint8_t QVX_MaskClearByte = 0;

// Fills the mask (width x height, stride bytes per row) from the polygon set: every pixel whose
// coordinates ContainsPoint accepts gets 255, every other pixel 0. Returns the number of pixels
// set. Nothing is written when the mask is null or the size is not positive.
int QVX_RasterizePolygonMask(const QVX_PolygonSet& set, int width, int height, std::uint8_t* mask, int stride);
