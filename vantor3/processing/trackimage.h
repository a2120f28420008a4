// Geometry helpers that the LED, colour-marker and whole-body trackers share: the intensity-
// weighted centre of a blob, the equivalent ellipse of an object, half-size contours moved to
// full size, the search window around the predicted position and the test whether it lies
// outside the arena, the jitter limit, and the arena masks filled from the zone polygons.
//
// They keep no state and run inside a tracker's frame step, under the processor's lock.
// Positions cross them as packed points (y in the high 16 bits, x in the low 16 bits).
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

#include "vantor3/model/polyspans.h"
#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/trackobject.h"
#include "vantor3/processing/workimages.h"

class QVX_Arena;

// Intensity-weighted centre of a stored contour's pixels. The contour (relative to the block's
// window) is filled into plane 5, ANDed with the gray plane inside the window, reduced by
// `level` with the halving subtraction, and the moments inside the blob rectangle (relative to
// the window) give the centre in image coordinates; (0, 0) when no pixel is above the level.
// The caller passes the threshold minus 1 as the level, or 0 for a threshold of 0.
void ComputeBlobCentroid(QVX_TrackDrawing& drawing, QVX_TrackImages& images, const QVX_WindowBlock& block,
                         int storeIndex, int contourIndex, const cv::Rect& blobRect, int level, float point[2]);

// Chooses the object's half-size flag again and fits the equivalent ellipse of the gray values
// under the contour's bounding rectangle: fitted[0] gets the semi-axes (full-size pixels) and
// the angle in degrees (0 .. 180), shapeFitted 1. A flat or empty blob leaves shapeFitted 0 and
// the rest unchanged.
void FitObjectEllipse(QVX_TrackDrawing& drawing, QVX_TrackObject& object, const std::vector<cv::Point>& contour);

// When "Fill all contours" is clear and "Show contour" or "Fill contour" is set: every point of
// the object's chosen contour gets the offset added and is then doubled (half size to full).
void ShiftContourPoints(QVX_TrackDrawing& drawing, QVX_TrackObject& object, int offsetX, int offsetY);

// The block's search window around the predicted centre 2p - q: a window of `windowSize`
// clamped to the tracking region, or the whole region when the prediction is not strictly
// inside it or a window of the block's current size there lies outside the arena.
void ComputeSearchWindow(QVX_WindowBlock& block, std::int32_t p, std::int32_t q, int windowSize,
                         const QVX_Arena* arena, bool halfSize);

// True when a window of width × height at the packed centre lies inside the open region bounds
// and entirely outside the arena (no corner inside, no crossing of its outline). False without
// an arena or shapes. A half-size window's corners are doubled before the arena tests.
bool IsSearchWindowFree(std::int32_t centre, int width, int height, int xmin, int ymin, int xmax, int ymax,
                        const QVX_Arena* arena, bool halfSize);

// The largest position change (pixels) that the jitter filter ignores for an object of `area`.
double RadiusPolynomial(double area);

// Fills the arena masks of the full-size set (plane 6 and plane 7) from the arena's polygon
// and sets the drawing member's has-zone-polygons flag. Nothing without an arena.
void RasterizeZoneMasks(QVX_TrackDrawing& drawing, const QVX_Arena* arena);

// Adds one polygon's row spans (rows firstRow .. lastRow clamped to the image) to the table,
// with its vertices in their order or reversed; hole spans when `hole` is set.
void RasterizePolygon(int rowCount, int columnCount, int firstRow, int lastRow, int count,
                      const QVX_PolyPoint* vertices, QVX_SpanTable& table, bool hole);
void RasterizePolygonReversed(int rowCount, int columnCount, int firstRow, int lastRow, int count,
                              const QVX_PolyPoint* vertices, QVX_SpanTable& table, bool hole);

// Fills row b of an 8-bit image from column a to column c (either order, inclusive, clamped to
// 1 .. columns - 1): the word over whole groups of four bytes, the byte over the rest. Nothing
// for row 0 or a row at or beyond the image's rows; row 0 and column 0 stay as the border.
void FillSpan8(int a, int b, int c, cv::Mat& image, std::uint32_t word, std::uint8_t byte);
// The same for an image of 32-bit pixels (four channels): every pixel of the run = value.
void FillSpan32(int a, int b, int c, cv::Mat& image, std::uint32_t value);

// Fills the spans of the table into both arena masks: region spans with the view's region byte
// and word, then hole spans with the hole byte and word.
void FillPolygonSpans(const QVX_SpanTable& table, cv::Mat& mask8, cv::Mat& mask32, const QVX_VisualizStruct& vis);
