/*
 * Image work for tracked objects: weighted blob centroids, ellipse fits, search windows, and arena
 * polygons painted into mask images. The centroid and ellipse routines read gray images and
 * contours that are relative to an object's search window, and add the block origin to reach image
 * coordinates. For the masks, contours become spans in a table with one entry per row, and the
 * whole table is then painted, regions before holes. The contour stores and work plane 5 in the
 * drawing are shared scratch, so the order of calls matters: a centroid needs its contour in
 * window coordinates, before ShiftContourPoints rewrites the points in place.
 */
#include "vantor3/processing/trackimage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/ipp/ippi.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/parallel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Smallest principal moment (gray-value weighted, / 255) that still gives an ellipse.
constexpr double kMinPrincipalMoment = 1e-5;

// Uses the row step, not cols times pixel size, so padded rows work. There is no bounds check;
// callers clip first.
Ipp8u* At(cv::Mat& m, int x, int y) { return m.data + static_cast<std::size_t>(y) * m.step + x * m.elemSize(); }

// Turns a run between columns a and c of row b, given in either order, into lo..hi inside the
// image. Row 0 and column 0 are left out: in a 640-wide image a=700, c=10 gives 10..639. False
// means there is nothing to paint, which also covers an empty image.
bool ClampRun(int a, int b, int c, const cv::Mat& image, int& lo, int& hi)
{
    if (image.empty() || b <= 0 || b >= image.rows)
        return false;
    const int last = image.cols - 1;
    if (last < 1)
        return false;
    a = std::clamp(a, 1, last);
    c = std::clamp(c, 1, last);
    lo = std::min(a, c);
    hi = std::max(a, c);
    return true;
}

// Rounds outward so that partly covered rows are included: y from 2.3 to 7.1 gives rows 2 and 8.
// Reads v[0], so count must be at least 1.
void RowRange(int count, const QVX_PolyPoint* v, int& first, int& last)
{
    double lo = v[0].y, hi = v[0].y;
    for (int i = 1; i < count; ++i) {
        lo = std::min(lo, v[i].y);
        hi = std::max(hi, v[i].y);
    }
    first = static_cast<int>(std::floor(lo));
    last = static_cast<int>(std::ceil(hi));
}

// Hands the vertices to the span builder with both their exact and their rounded positions,
// optionally in reverse order. Adding 0.5 before truncation rounds non-negative coordinates to the
// nearest pixel: 10.6 becomes 11.
void AddPolygon(int rowCount, int firstRow, int lastRow, int count, const QVX_PolyPoint* vertices,
                QVX_SpanTable& table, bool hole, bool reversed)
{
    if (count < 2 || !vertices)
        return;
    std::vector<QVX_SpanVertex> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QVX_PolyPoint& p = vertices[reversed ? count - 1 - i : i];
        v[static_cast<std::size_t>(i)] = {p.x, static_cast<int>(p.x + 0.5), p.y, static_cast<int>(p.y + 0.5)};
    }
    BuildPolygonSpans(count, v.data(), firstRow, lastRow, rowCount, table, hole);
}

} // namespace

// Centroid of one stored contour, each pixel weighted by how far its gray value exceeds level. The
// result is in the coordinates of the given image set, so a half-size set gives half-size
// coordinates. (0, 0) is what the caller gets when nothing could be measured.
void ComputeBlobCentroid(QVX_TrackDrawing& drawing, QVX_TrackImages& images, const QVX_WindowBlock& block,
                         int storeIndex, int contourIndex, const cv::Rect& blobRect, int level, float point[2])
{
    point[0] = 0.0f;
    point[1] = 0.0f;
    if (storeIndex < 0 || storeIndex >= QVX_TrackDrawing::kContourStoreCount || images.work5.empty() ||
        images.gray.empty())
        return;
    const QVX_ContourStore& store = drawing.contourStores[static_cast<std::size_t>(storeIndex)];
    if (contourIndex < 0 || contourIndex >= static_cast<int>(store.contours.size()))
        return;
    cv::Mat& plane = images.work5;
    const cv::Rect bounds(0, 0, plane.cols, plane.rows);
    const cv::Rect window = cv::Rect(block.x0, block.y0, block.w, block.h) & bounds;
    if (window.empty())
        return;
    // Plane 5 is cleared inside the window first, so that blobs measured before this one in the
    // same window do not add their pixels to its moments.
    ParallelSetPlane(At(plane, window.x, window.y), static_cast<int>(plane.step), window.width, window.height, 0);
    // Contour points are relative to the search window; the offset moves them to their place in
    // the plane.
    cv::drawContours(plane, store.contours, contourIndex, cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(),
                     INT_MAX, cv::Point(block.x0, block.y0));
    // The filled contour is 255 and the rest 0, so the AND keeps the gray values inside the blob
    // and clears those outside.
    ParallelAndPlane(At(images.gray, window.x, window.y), static_cast<int>(images.gray.step),
                     At(plane, window.x, window.y), static_cast<int>(plane.step), window.width, window.height);
    // The subtraction saturates at 0, so pixels at or below level carry no weight. Scale factor 1
    // halves the result: gray 120 with level 100 leaves 10. Halving affects numerator and
    // denominator alike, so the centroid changes by rounding at most.
    ippiSubC_8u_C1IRSfs(static_cast<Ipp8u>(std::clamp(level, 0, 255)), At(plane, window.x, window.y),
                        static_cast<int>(plane.step), {window.width, window.height}, 1);
    const cv::Rect blob = (blobRect + cv::Point(block.x0, block.y0)) & bounds;
    if (blob.empty())
        return;
    IppiMomentState_64f state;
    if (ippiMoments64f_8u_C1R(At(plane, blob.x, blob.y), static_cast<int>(plane.step), {blob.width, blob.height},
                              &state) != ippStsNoErr)
        return;
    double m00 = 0, m10 = 0, m01 = 0;
    ippiGetSpatialMoment_64f(&state, 0, 0, &m00);
    ippiGetSpatialMoment_64f(&state, 1, 0, &m10);
    ippiGetSpatialMoment_64f(&state, 0, 1, &m01);
    // No pixel weight remains above level; returning here keeps (0, 0) and avoids dividing by
    // zero.
    if (m00 <= 0.0)
        return;
    // The moments count from the corner of the clipped blob rectangle, so that corner is added
    // back.
    point[0] = static_cast<float>(blob.x + m10 / m00);
    point[1] = static_cast<float>(blob.y + m01 / m00);
}

// Fits an ellipse from the gray moments of the contour's bounding rectangle; the contour itself
// does not mask the pixels. The semi-axes go to fitted[0] in full-size pixels, longer one first,
// with the angle in degrees from 0 to 180.
void FitObjectEllipse(QVX_TrackDrawing& drawing, QVX_TrackObject& object, const std::vector<cv::Point>& contour)
{
    const QVX_TrackImages& full = drawing.fullImages;
    // This choice selects both the image set and the block below, which must match because the
    // contour is relative to that block.
    object.halfSize =
        object.ChooseHalfSize(full.halfWidth2, full.halfHeight2, full.quarterWidth, full.quarterHeight) ? 1 : 0;
    // Cleared before the first early return, so a failed fit does not leave the flag of an earlier
    // frame set.
    object.shapeFitted = 0;
    QVX_TrackImages& images = object.halfSize ? drawing.halfImages : drawing.fullImages;
    const QVX_WindowBlock& block = object.blocks[object.halfSize];
    if (contour.empty() || images.gray.empty())
        return;
    const cv::Rect region =
        (cv::boundingRect(contour) + cv::Point(block.x0, block.y0)) & cv::Rect(0, 0, images.gray.cols, images.gray.rows);
    if (region.empty())
        return;
    IppiMomentState_64f state;
    if (ippiMoments64f_8u_C1R(At(images.gray, region.x, region.y), static_cast<int>(images.gray.step),
                              {region.width, region.height}, &state) != ippStsNoErr)
        return;
    double m00 = 0, mu20 = 0, mu02 = 0, mu11 = 0;
    ippiGetSpatialMoment_64f(&state, 0, 0, &m00);
    if (!(m00 > 0.0))
        return;
    ippiGetCentralMoment_64f(&state, 2, 0, &mu20);
    ippiGetCentralMoment_64f(&state, 0, 2, &mu02);
    ippiGetCentralMoment_64f(&state, 1, 1, &mu11);
    // Dividing by 255 makes a full-white pixel count as one unit of area, which the axis formula
    // below assumes.
    mu20 /= 255.0;
    mu02 /= 255.0;
    mu11 /= 255.0;

    // The principal directions: atan2 gives the same pair of axes as atan(2μ11 / (μ02 - μ20))
    // without dividing by a zero difference (a round blob).
    const double theta = 0.5 * std::atan2(2.0 * mu11, mu02 - mu20);
    // Second moment about the line through the centroid at angle phi, counter-clockwise on screen
    // because y grows downward. It is smallest about the long axis.
    auto moment = [&](double phi) {
        const float s2 = std::sin(static_cast<float>(2.0 * phi));
        const float s = std::sin(static_cast<float>(phi));
        const float c = std::cos(static_cast<float>(phi));
        return mu11 * s2 + mu20 * s * s + mu02 * c * c;
    };
    const double ia = moment(theta), ib = moment(theta + kPi / 2);
    const double iMax = std::max(ia, ib), iMin = std::min(ia, ib);
    // A region one pixel high or wide has a zero smallest moment; it is rejected here, before the
    // ratio divides by it.
    if (!std::isfinite(iMax) || !std::isfinite(iMin) || iMin < kMinPrincipalMoment)
        return;
    const double r = iMax / iMin;
    // The long axis is the direction with the smaller moment. For a blob stretched along x with
    // mu11 = 0, theta is 90 degrees, the perpendicular direction wins and the angle is 180.
    double angle = (ia <= ib ? theta : theta + kPi / 2) * 180.0 / kPi;
    // Inverts the moments of a uniform ellipse, iMax = pi*a^3*b/4 and iMin = pi*a*b^3/4, whose
    // ratio r is (a/b)^2. With a = 20 and b = 10, iMin is 5000*pi and r is 4, so a^4 = 4*5000*8 =
    // 160000, giving 20 and then b = 20/2 = 10.
    double a = std::pow(4.0 * iMin * r * std::sqrt(r) / kPi, 0.25);
    double b = a / std::sqrt(r);
    if (b > a) {
        std::swap(a, b);
        angle += 90.0;
    }
    if (angle < 0.0)
        angle += 180.0;
    if (angle > 180.0)
        angle -= 180.0;
    // Lengths measured in the half-size image double in full-size pixels; the angle is unaffected.
    if (object.halfSize) {
        a *= 2.0;
        b *= 2.0;
    }
    object.fitted[0] = {a, b, angle};
    object.shapeFitted = 1;
}

// Rewrites the object's stored contour from half-size window coordinates to full-size image
// coordinates: (10, 5) with offset (100, 40) becomes (220, 90). It works in place, so a second
// call on the same contour would shift and double it again. Nothing is converted unless this
// contour's own outline or fill is to be drawn.
void ShiftContourPoints(QVX_TrackDrawing& drawing, QVX_TrackObject& object, int offsetX, int offsetY)
{
    const QVX_VisualizStruct& vis = drawing.Visualiz();
    if (vis.fillAllContours || !(vis.showContour || vis.fillContour))
        return;
    if (object.storeIndex < 0 || object.storeIndex >= QVX_TrackDrawing::kContourStoreCount)
        return;
    auto& contours = drawing.contourStores[static_cast<std::size_t>(object.storeIndex)].contours;
    if (object.contourIndex < 0 || object.contourIndex >= static_cast<int>(contours.size()))
        return;
    for (cv::Point& p : contours[static_cast<std::size_t>(object.contourIndex)])
        p = (p + cv::Point(offsetX, offsetY)) * 2;
}

// Places the next search window around the position extrapolated from two points as 2p - q: p =
// (100, 50) and q = (90, 48) predict (110, 52).
void ComputeSearchWindow(QVX_WindowBlock& block, std::int32_t p, std::int32_t q, int windowSize,
                         const QVX_Arena* arena, bool halfSize)
{
    const int x = static_cast<std::int16_t>(2 * PackedX(p) - PackedX(q));
    const int y = static_cast<std::int16_t>(2 * PackedY(p) - PackedY(q));
    const bool inside = block.xmin < x && x < block.xmax && block.ymin < y && y < block.ymax;
    // block.w and block.h still hold the previous window's size here, so they must be valid on
    // entry. The whole region is searched when the prediction leaves it, or when a window of that
    // size there lies inside the region clear of the arena shapes.
    if (!inside || IsSearchWindowFree(PackPoint(x, y), block.w, block.h, block.xmin, block.ymin, block.xmax,
                                      block.ymax, arena, halfSize)) {
        block.x0 = block.xmin;
        block.y0 = block.ymin;
        block.w = block.xmax - block.xmin - 1;
        block.h = block.ymax - block.ymin - 1;
    } else {
        // A window of windowSize around the prediction, cut at the region's borders. With size 40
        // and region 0..640, x = 110 gives columns 90..130 (w = 41), and x = 630 gives 610..639 (w
        // = 30).
        const double h = windowSize / 2.0;
        const double x0 = std::max(x - h, static_cast<double>(block.xmin));
        const double y0 = std::max(y - h, static_cast<double>(block.ymin));
        block.w = static_cast<int>(std::floor(std::min(x + h, block.xmax - 1.0) - x0)) + 1;
        block.h = static_cast<int>(std::floor(std::min(y + h, block.ymax - 1.0) - y0)) + 1;
        block.x0 = static_cast<int>(x0);
        block.y0 = static_cast<int>(y0);
    }
    // size and rect repeat the four numbers above and must be refreshed whenever those change.
    block.size = cv::Size(block.w, block.h);
    block.rect = cv::Rect(block.x0, block.y0, block.w, block.h);
}

// True when the window lies strictly inside the region, none of its corners is in the arena and
// its sides do not cross an arena outline. Without an arena or shapes the answer is false, which
// makes ComputeSearchWindow keep the local window.
bool IsSearchWindowFree(std::int32_t centre, int width, int height, int xmin, int ymin, int xmax, int ymax,
                        const QVX_Arena* arena, bool halfSize)
{
    if (!arena || arena->GetShapeCount() == 0)
        return false;
    const auto cx = static_cast<std::uint16_t>(PackedX(centre)), cy = static_cast<std::uint16_t>(PackedY(centre));
    const auto hw = static_cast<std::uint16_t>(static_cast<std::uint16_t>(width) / 2);
    const auto hh = static_cast<std::uint16_t>(static_cast<std::uint16_t>(height) / 2);
    // The sides in unsigned 16-bit arithmetic: a side left of 0 wraps far to the right and
    // counts as outside the region.
    int x1 = static_cast<std::uint16_t>(cx - hw), x2 = static_cast<std::uint16_t>(cx + hw);
    int y1 = static_cast<std::uint16_t>(cy - hh), y2 = static_cast<std::uint16_t>(cy + hh);
    // Both limits are exclusive, so a side on xmin or xmax fails. Centre 10 with half width 20
    // gives x1 = 65526, which fails against xmax.
    auto within = [](int v, int lo, int hi) { return lo < v && v < hi; };
    if (!within(x1, xmin, xmax) || !within(x2, xmin, xmax) || !within(y1, ymin, ymax) || !within(y2, ymin, ymax))
        return false;
    // The region test above uses the tracked image's own pixels, while the arena is tested in
    // full-size coordinates.
    if (halfSize) {
        x1 *= 2;
        x2 *= 2;
        y1 *= 2;
        y2 *= 2;
    }
    const std::int32_t corners[4] = {PackPoint(x1, y1), PackPoint(x2, y1), PackPoint(x2, y2), PackPoint(x1, y2)};
    for (std::int32_t c : corners)
        if (arena->ContainsPoint(PackedX(c), PackedY(c)))
            return false;
    // Corners alone would miss an outline that cuts through a side between two of them.
    return !arena->RectangleCrossesOutline(corners);
}

// Three times a sixth-degree polynomial in the fourth root of area/4, evaluated by Horner's
// scheme. Area 64 gives a = 2 and a result of about 0.445. A negative area gives NaN.
double RadiusPolynomial(double area)
{
    const double a = std::pow(area * 0.25, 0.25);
    return 3.0 * ((((((2.38185939636054e-8 * a - 2.08923581500737e-6) * a + 7.49108049372182e-5) * a -
                     0.00141277258649524) * a + 0.0150118545683949) * a - 0.0893238703708781) * a +
                  0.277108133232458);
}

// Adds one contour to the table in its given vertex order, so several contours can share a table
// before it is painted.
void RasterizePolygon(int rowCount, int, int firstRow, int lastRow, int count, const QVX_PolyPoint* vertices,
                      QVX_SpanTable& table, bool hole)
{
    AddPolygon(rowCount, firstRow, lastRow, count, vertices, table, hole, false);
}

// Same as RasterizePolygon with the vertices walked backwards; RasterizeZoneMasks uses this for
// regions and the forward order for holes.
void RasterizePolygonReversed(int rowCount, int, int firstRow, int lastRow, int count,
                              const QVX_PolyPoint* vertices, QVX_SpanTable& table, bool hole)
{
    AddPolygon(rowCount, firstRow, lastRow, count, vertices, table, hole, true);
}

// Paints four pixels at a time from word and the remainder from byte, so word must be byte
// repeated four times. Columns 1..10 take two words and two single bytes. Images with wider pixels
// are left alone.
void FillSpan8(int a, int b, int c, cv::Mat& image, std::uint32_t word, std::uint8_t byte)
{
    int lo = 0, hi = 0;
    if (image.elemSize() != 1 || !ClampRun(a, b, c, image, lo, hi))
        return;
    std::uint8_t* p = At(image, lo, b);
    int n = hi - lo + 1;
    // memcpy because a run may start at an unaligned address.
    for (; n >= 4; n -= 4, p += 4)
        std::memcpy(p, &word, 4);
    for (; n > 0; --n)
        *p++ = byte;
}

// Writes the value's bytes in memory order, as many as a pixel has: a three-channel image gets the
// first three.
void FillSpan32(int a, int b, int c, cv::Mat& image, std::uint32_t value)
{
    int lo = 0, hi = 0;
    if (!ClampRun(a, b, c, image, lo, hi))
        return;
    const std::size_t bytes = image.elemSize();
    std::uint8_t v[4];
    std::memcpy(v, &value, 4);
    for (int x = lo; x <= hi; ++x) {
        std::uint8_t* p = At(image, x, b);
        for (std::size_t k = 0; k < bytes; ++k)
            p[k] = v[k % 4];
    }
}

// Table index is the mask row. Either mask may be empty, since its spans are then rejected and the
// other is still painted.
void FillPolygonSpans(const QVX_SpanTable& table, cv::Mat& mask8, cv::Mat& mask32, const QVX_VisualizStruct& vis)
{
    // Regions first, then holes, so that a hole clears what its region set. Each span is one run
    // of its row (equal spans of neighbouring rows give the same pixels run by run).
    for (int pass = 0; pass < 2; ++pass) {
        const bool holes = pass == 1;
        const std::uint32_t word = holes ? vis.maskHoleWord : vis.maskRegionWord;
        const std::uint8_t byte = holes ? vis.maskHoleByte : vis.maskRegionByte;
        // Repeats the byte in all four positions: 0x80 becomes 0x80808080.
        const std::uint32_t word8 = byte * 0x01010101u;
        for (std::size_t row = 0; row < table.size(); ++row) {
            for (const QVX_PolygonSpan& s : table[row]) {
                if ((s.hole != 0) != holes)
                    continue;
                FillSpan8(s.x1, static_cast<int>(row), s.x2, mask8, word8, byte);
                FillSpan32(s.x1, static_cast<int>(row), s.x2, mask32, word);
            }
        }
    }
}

// Rebuilds the full-size masks from the arena polygon. A null arena leaves masks and flag as they
// were, whereas an arena without a polygon clears them.
void RasterizeZoneMasks(QVX_TrackDrawing& drawing, const QVX_Arena* arena)
{
    if (!arena)
        return;
    cv::Mat& mask8 = drawing.fullImages.arenaMask;
    cv::Mat& mask32 = drawing.fullImages.arenaMaskC;
    if (!mask8.empty())
        mask8.setTo(cv::Scalar::all(0));
    if (!mask32.empty())
        mask32.setTo(cv::Scalar::all(0));
    const bool hasPolygon = arena->HasPolygon();
    if (hasPolygon && !mask8.empty()) {
        const int rows = mask8.rows, cols = mask8.cols;
        QVX_SpanTable table(static_cast<std::size_t>(rows));
        const QVX_PolygonSet& set = arena->polygon;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < set.ContourCount(); ++i) {
                // A contour with no entry in holes counts as a region.
                const bool hole = i < static_cast<int>(set.holes.size()) && set.holes[static_cast<std::size_t>(i)];
                if (hole != (pass == 1))
                    continue;
                const QVX_Contour& contour = set.contours[static_cast<std::size_t>(i)];
                // Also protects RowRange, which needs at least one vertex.
                if (contour.size() < 2)
                    continue;
                int first = 0, last = 0;
                const int n = static_cast<int>(contour.size());
                RowRange(n, contour.data(), first, last);
                if (hole)
                    RasterizePolygon(rows, cols, first, last, n, contour.data(), table, true);
                else
                    RasterizePolygonReversed(rows, cols, first, last, n, contour.data(), table, false);
            }
        }
        FillPolygonSpans(table, mask8, mask32, drawing.Visualiz());
    }
    // Depends on the arena alone, so it can be 1 even when no mask is allocated.
    drawing.hasZonePolygons = hasPolygon && arena->HasValidBoundingBox() ? 1 : 0;
}
