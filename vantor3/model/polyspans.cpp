/*
 * Finds where polygon edges cross image rows and pairs the sorted crossings into inside runs.
 * Crosses and CrossingX are the common base of the span builder, the point tests and the mask
 * rasteriser. The point tests and the rasteriser keep crossings as doubles and must agree pixel
 * for pixel, while the span builder truncates them to integers. For a polygon set, the crossings
 * of its contours go into one list before sorting, which is what makes holes come out empty; the
 * span builder instead takes one polygon per call and marks its spans.
 */
#include "vantor3/model/polyspans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The lower end is excluded and the upper end included, so a vertex on the row is not counted
// twice where the outline passes through it: at y = 5 the edge 2 to 5 crosses and the edge 5 to 9
// does not. Horizontal edges never cross. A closed contour therefore yields an even number of
// crossings, which the pairing relies on.
inline bool Crosses(double y1, double y2, double y)
{
    return (y1 < y && y <= y2) || (y2 < y && y <= y1);
}

// Call only after Crosses has held, which rules out y1 == y2 and a division by zero. The edge (2,
// 0) to (6, 8) meets y = 2 at 2 + 2 / 8 * 4 = 3.
inline double CrossingX(double x1, double y1, double x2, double y2, double y)
{
    return x1 + (y - y1) / (y2 - y1) * (x2 - x1);
}

} // namespace

void BuildPolygonSpans(int count, const QVX_SpanVertex* vertices, int firstRow, int lastRow, int rowCount,
                       QVX_SpanTable& table, bool hole)
{
    if (count < 2 || vertices == nullptr || rowCount <= 0) {
        return;
    }
    // The table only grows and keeps its spans, so calls for several polygons add up in one table.
    if (static_cast<int>(table.size()) < rowCount) {
        table.resize(rowCount);
    }
    const int from = std::max(firstRow, 0);
    const int to = std::min(lastRow, rowCount - 1);
    std::vector<int> xs;
    for (int row = from; row <= to; ++row) {
        xs.clear();
        const double y = row;
        for (int i = 0; i < count; ++i) {
            const QVX_SpanVertex& a = vertices[i];
            const QVX_SpanVertex& b = vertices[(i + 1) % count];
            if (Crosses(a.y, b.y, y)) {
                // Truncation comes before sorting: crossings at 3.9 and 7.2 give the span 3 to 7.
                xs.push_back(static_cast<int>(CrossingX(a.x, a.y, b.x, b.y, y)));
            }
        }
        std::sort(xs.begin(), xs.end());
        // Written as k + 1 < size because size() - 1 would wrap around on an empty list.
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            table[row].push_back({xs[k], xs[k + 1], static_cast<std::uint8_t>(hole ? 1 : 0)});
        }
    }
}

std::vector<QVX_SpanVertex> QVX_MakeSpanVertices(const QVX_Contour& contour, bool reversed)
{
    std::vector<QVX_SpanVertex> out;
    out.reserve(contour.size());
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const QVX_PolyPoint& p = reversed ? contour[contour.size() - 1 - i] : contour[i];
        out.push_back({p.x, static_cast<int>(p.x + 0.5), p.y, static_cast<int>(p.y + 0.5)});
    }
    return out;
}

// Does not clear the list, so a caller can gather several contours into it.
void QVX_AddRowCrossings(const QVX_Contour& contour, double y, std::vector<double>& crossings)
{
    const std::size_t n = contour.size();
    if (n < 2) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const QVX_PolyPoint& a = contour[i];
        const QVX_PolyPoint& b = contour[(i + 1) % n];
        if (Crosses(a.y, b.y, y)) {
            crossings.push_back(CrossingX(a.x, a.y, b.x, b.y, y));
        }
    }
}

bool QVX_CrossingsContain(std::vector<double>& crossings, double x)
{
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
        if (crossings[k] <= x && x <= crossings[k + 1]) {
            return true;
        }
    }
    return false;
}

bool QVX_ContourContains(const QVX_Contour& contour, double x, double y)
{
    std::vector<double> xs;
    QVX_AddRowCrossings(contour, y, xs);
    return QVX_CrossingsContain(xs, x);
}

bool QVX_PolygonSetContains(const QVX_PolygonSet& set, double x, double y)
{
    std::vector<double> xs;
    for (const QVX_Contour& c : set.contours) {
        // With an outer contour crossing at 0 and 10 and a hole at 3 and 6, the sorted pairs are 0
        // to 3 and 6 to 10, so x = 4 is outside. Testing contour by contour would lose this.
        QVX_AddRowCrossings(c, y, xs);
    }
    return QVX_CrossingsContain(xs, x);
}

int QVX_RasterizePolygonMask(const QVX_PolygonSet& set, int width, int height, std::uint8_t* mask, int stride)
{
    if (mask == nullptr || width <= 0 || height <= 0 || stride < width) {
        return 0;
    }
    // Non-horizontal edges, each entered in the first row it can cross (the smallest row above
    // its lower y) and dropped after its upper y. Crossings are computed from the edge's own end
    // points in its own order, exactly as the point test computes them.
    struct Edge {
        QVX_PolyPoint a, b;
        double yMax;
    };
    std::vector<std::vector<Edge>> starting(height);
    for (const QVX_Contour& c : set.contours) {
        const std::size_t n = c.size();
        for (std::size_t i = 0; n >= 2 && i < n; ++i) {
            const QVX_PolyPoint& a = c[i];
            const QVX_PolyPoint& b = c[(i + 1) % n];
            if (a.y == b.y) {
                continue;
            }
            const double yMin = std::min(a.y, b.y);
            const double yMax = std::max(a.y, b.y);
            // An edge with yMin = height - 1 would first cross row height, past the end of
            // starting; this test also keeps the index below in range.
            if (yMax < 0.0 || yMin >= height - 1) {
                continue;  // crosses no row of the mask
            }
            // The smallest whole row strictly above yMin, as Crosses demands: both 2.0 and 2.3
            // give row 3.
            const double first = std::floor(yMin) + 1.0;
            const int row = first < 0.0 ? 0 : static_cast<int>(first);
            starting[row].push_back({a, b, yMax});
        }
    }
    int count = 0;
    std::vector<Edge> active;
    std::vector<double> xs;
    for (int row = 0; row < height; ++row) {
        std::uint8_t* line = mask + static_cast<std::size_t>(row) * stride;
        // Clears width bytes only; the padding up to stride is left as it was.
        std::memset(line, QVX_MaskClearByte, width);
        const double y = row;
        active.insert(active.end(), starting[row].begin(), starting[row].end());
        // An edge whose yMax equals the row stays, because Crosses includes the upper end.
        std::erase_if(active, [y](const Edge& e) { return e.yMax < y; });
        if (active.empty()) {
            continue;
        }
        xs.clear();
        for (const Edge& e : active) {
            if (Crosses(e.a.y, e.b.y, y)) {
                xs.push_back(CrossingX(e.a.x, e.a.y, e.b.x, e.b.y, y));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Rounding inward keeps just the columns the point test accepts: a pair 2.3 to 5.8
            // fills columns 3 to 5.
            const double a = std::ceil(xs[k]);
            const double b = std::floor(xs[k + 1]);
            // Clamping before the cast keeps far-off crossings within int range. A pair wholly
            // left of the mask ends up as 0 to -1 and one wholly right as width to width - 1, so
            // the loop below runs zero times.
            const int x1 = static_cast<int>(std::clamp(a, 0.0, static_cast<double>(width)));
            const int x2 = static_cast<int>(std::clamp(b, -1.0, static_cast<double>(width - 1)));
            // Pairs can share a column when two contours touch; count each pixel once.
            for (int x = x1; x <= x2; ++x) {
                if (line[x] != QVX_MaskRegionByte) {
                    line[x] = QVX_MaskRegionByte;
                    ++count;
                }
            }
        }
    }
    return count;
}
