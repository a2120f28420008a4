/*
 * Turns each active marker's search window into a binary mask, finds the mask's contours and takes
 * the largest blob of acceptable area as the marker. TrackFrame drives this marker by marker: a
 * segmentation by colour table or by HSV ranges fills binaryA and contourInput, and FindAndAccept
 * reads the latter. Overlay drawing, window updates, the averaged centre and the connections
 * follow once the loop over the markers is done. The image planes and contour stores are reached
 * through the drawing object and shared by the markers, which is why they are handled one after
 * another. TrackFrame does nothing until SetDrawing has supplied a drawing and CountActiveMarkers
 * has found an active marker.
 */
#include "vantor3/processing/markertracker.h"

#include <opencv2/imgproc.hpp>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ipp/ippi.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/ledtracker.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/windowops.h"
#include "vantor3/processing/searchwindow.h"
#include "vantor3/processing/trackersteps.h"
#include "vantor3/processing/trackimage.h"

namespace {

// x counts pixels, not bytes: elemSize lets the same helper address one-byte masks and colour
// images of three or four channels. There is no bounds check, so callers pass corners and rows of
// a clipped window.
Ipp8u* At(cv::Mat& m, int x, int y) { return m.data + static_cast<std::size_t>(y) * m.step + x * m.elemSize(); }
int Step(const cv::Mat& m) { return static_cast<int>(m.step); }

} // namespace

QVX_TrackingFunctionMarkers::QVX_TrackingFunctionMarkers() = default;

void QVX_TrackingFunctionMarkers::SetDrawing(QVX_TrackDrawing* member, const CMrkConnect* list)
{
    // A zero count keeps TrackFrame idle until CountActiveMarkers has run again for the new
    // drawing.
    activeCount = 0;
    drawing = member;
    connections = list;
    if (drawing)
        drawing->ClearContourStores();
}

// The count is stored as well as returned. TrackFrame leaves early while it is zero, so a marker
// switched on in that state is not tracked until this has run.
int QVX_TrackingFunctionMarkers::CountActiveMarkers(const QVX_OneRat& rat)
{
    activeCount = 0;
    for (const QVX_Marker& m : rat.markers)
        activeCount += m.active ? 1 : 0;
    return activeCount;
}

void QVX_TrackingFunctionMarkers::Reset(const QVX_OneRat& rat)
{
    if (drawing)
        drawing->ClearContourStores();
    CountActiveMarkers(rat);
    detailFilterLevel = 0;
    useAutoColors = 0;
    singleAnimal = 1;
    activeCount = 0;
}

bool QVX_TrackingFunctionMarkers::NeedsHalfSizeImages(const QVX_OneRat& rat) const
{
    return trackersteps::AnyNeedsHalfSizeImages(drawing, rat.markers);
}

bool QVX_TrackingFunctionMarkers::IsAnyMarkerTooLarge(const QVX_OneRat& rat) const
{
    return trackersteps::AnyTooLarge(fullFrame, rat.markers);
}

bool QVX_TrackingFunctionMarkers::DoHsvRangesOverlap(int a, int b, const QVX_OneRat& rat) const
{
    if (a < 0 || a >= kMarkerCount || b < 0 || b >= kMarkerCount)
        return false;
    const QVX_Marker& ma = rat.markers[static_cast<std::size_t>(a)];
    const QVX_Marker& mb = rat.markers[static_cast<std::size_t>(b)];
    // Hue is an angle, so the distance goes the shorter way round the circle: hues 350 and 10
    // differ by 340, which becomes 20.
    int dh = std::abs(ma.hue - mb.hue);
    if (dh > 180)
        dh = 360 - dh;
    // Two ranges of centre plus or minus tolerance overlap when the centres lie closer than the
    // sum of the tolerances, and all three components have to overlap. The comparison is strict:
    // with hue tolerances of 10 and 10, a distance of 19 overlaps and 20 does not.
    return dh < ma.hueTolerance + mb.hueTolerance &&
           std::abs(ma.saturation - mb.saturation) < ma.saturationTolerance + mb.saturationTolerance &&
           std::abs(ma.value - mb.value) < ma.valueTolerance + mb.valueTolerance;
}

// ---- Per frame -------------------------------------------------------------------------------

void QVX_TrackingFunctionMarkers::TrackFrame(QVX_OneRat& rat)
{
    if (activeCount <= 0 || !drawing)
        return;
    currentRat_ = &rat;
    currentArena_ = rat.avcg.arena;
    for (int i = 0; i < kMarkerCount; ++i) {
        if (!rat.markers[static_cast<std::size_t>(i)].active)
            continue;
        if (extendedMarkers)
            SegmentByHsv(rat, i);
        else
            SegmentByTable(rat, i);
        // Has to follow this marker's own segmentation directly: the next marker may use the same
        // planes, and its BeginSegment clears whatever lies in its window.
        FindAndAccept(rat, i);
    }
    if (DrawingEnabled())
        trackersteps::DrawTrackedContours(*drawing, rat.markers);
    if (drawing->resultsInImage && !drawing->secondOverlay.empty()) {
        // Two passes, so that the contour of a found marker is drawn over the stored contours of
        // all markers, not just those with a lower index.
        for (const QVX_Marker& m : rat.markers)
            if (m.active)
                drawing->DrawStoredContoursHalf(m);
        for (const QVX_Marker& m : rat.markers)
            if (m.active && m.found)
                drawing->DrawObjectContourHalf(m);
    }
    // Comes after the contour drawing so that it covers it; the connections are drawn further
    // down, after this call.
    if (DrawingEnabled())
        drawing->ClipOverlayToArena(rat.avcg.arena);
    QVX_TrackObject* objects[kMarkerCount];
    for (int i = 0; i < kMarkerCount; ++i)
        objects[i] = &rat.markers[static_cast<std::size_t>(i)];
    // Window updates wait until every marker has its result for this frame, because the update of
    // one marker is handed the whole array.
    ForEachActiveWithTrackPoints(drawing, objects, kMarkerCount,
                                 [&](int i) { UpdateMarkerWindow(rat, i, rat.avcg.arena); });
    UpdateAveragedCG(rat);
    if (DrawingEnabled() && drawing->Visualiz().showConnections)
        DrawConnections(rat);
    for (int s = 0; s < QVX_TrackDrawing::kContourStoreCount; ++s)
        if (!drawing->contourStores[static_cast<std::size_t>(s)].contours.empty())
            drawing->ClearContourStore(s);
}

bool QVX_TrackingFunctionMarkers::BeginSegment(QVX_Marker& m, bool clearGray)
{
    const QVX_TrackImages& full = drawing->fullImages;
    // The choice is kept in the marker because FinishSegment and FindAndAccept must pick the same
    // image set and the same window block as this method.
    m.halfSize = m.ChooseHalfSize(full.halfWidth2, full.halfHeight2, full.quarterWidth, full.quarterHeight) ? 1 : 0;
    QVX_TrackImages& im = m.halfSize ? drawing->halfImages : drawing->fullImages;
    const cv::Rect r = ClippedWindow(m.blocks[m.halfSize], im.binaryA);
    if (r.empty() || im.image0.empty())
        return false;
    // Only the table path writes similarities to the gray plane; HSV classification goes straight
    // to binaryA and asks for no clearing here.
    if (clearGray) {
        for (cv::Mat* p : {&im.gray, &im.smoothed})
            trackwin::SetPlane(At(*p, r.x, r.y), Step(*p), r.width, r.height, 0);
    }
    // The HSV loop writes matching pixels only, so without this clearing, matches of an earlier
    // frame or marker would survive in the mask. Just the window is cleared, not the whole plane.
    for (cv::Mat* p : {&im.binaryA, &im.contourInput, &im.work5})
        trackwin::SetPlane(At(*p, r.x, r.y), Step(*p), r.width, r.height, 0);
    return true;
}

void QVX_TrackingFunctionMarkers::FinishSegment(QVX_Marker& m)
{
    QVX_TrackImages& im = m.halfSize ? drawing->halfImages : drawing->fullImages;
    const cv::Rect r = ClippedWindow(m.blocks[m.halfSize], im.binaryA);
    // The order matters: the arena mask is applied after the opening, so the opened result is
    // still cut to the arena, and the copy comes last so that contourInput holds the finished
    // mask.
    OpenMaskInWindow(im.binaryA, r, detailFilterLevel);
    if (drawing->hasZonePolygons)
        trackwin::AndPlane(At(im.arenaMask, r.x, r.y), Step(im.arenaMask), At(im.binaryA, r.x, r.y), Step(im.binaryA),
                         r.width, r.height);
    trackwin::CopyPlane(At(im.binaryA, r.x, r.y), Step(im.binaryA), At(im.contourInput, r.x, r.y),
                      Step(im.contourInput), r.width, r.height);
}

void QVX_TrackingFunctionMarkers::SegmentByTable(QVX_OneRat& rat, int i)
{
    QVX_Marker& m = rat.markers[static_cast<std::size_t>(i)];
    if (!BeginSegment(m, true))
        return;
    // An active marker whose table was never built gets it now, so that it is tracked rather
    // than read through a missing table.
    if (!m.colorTable)
        UpdateColorVector(rat, i);
    QVX_TrackImages& im = m.halfSize ? drawing->halfImages : drawing->fullImages;
    const cv::Rect r = ClippedWindow(m.blocks[m.halfSize], im.binaryA);
    const std::uint8_t* table = m.colorTable.get();
    const int channels = im.image0.channels();
    for (int y = r.y; y < r.y + r.height; ++y) {
        const std::uint8_t* src = At(im.image0, r.x, y);
        std::uint8_t* dst = At(im.gray, r.x, y);
        for (int x = 0; x < r.width; ++x, src += channels) {
            // The index puts the third byte in the top position, where the table has red, so
            // pixels lie in memory as blue, green, red. Bytes 1, 2, 3 give 3 × 65536 + 2 × 256 + 1
            // = 197121.
            const int c1 = src[0], c2 = src[1], c3 = src[2];
            // Dark pixels have an unreliable direction and share the entry for black. With a
            // threshold of 80, bytes 20, 30, 29 (sum 79) read table[0], while 20, 30, 30 are
            // looked up.
            dst[x] = c1 + c2 + c3 < darkThreshold ? table[0]
                                                  : table[(static_cast<std::size_t>(c3) << 16) | (c2 << 8) | c1];
        }
    }
    // Similarities below the threshold become 0 and the others keep their value, so any non-zero
    // pixel belongs to the marker. The clamp keeps the cast from wrapping: 300 would otherwise
    // turn into 44.
    trackwin::Threshold(At(im.gray, r.x, r.y), Step(im.gray), At(im.binaryA, r.x, r.y), Step(im.binaryA), r.width,
                      r.height, static_cast<Ipp8u>(std::clamp(m.markerThreshold, 0, 255)), 0, ippCmpLess);
    FinishSegment(m);
}

void QVX_TrackingFunctionMarkers::SegmentByHsv(QVX_OneRat& rat, int i)
{
    QVX_Marker& m = rat.markers[static_cast<std::size_t>(i)];
    if (!BeginSegment(m, false))
        return;
    QVX_TrackImages& im = m.halfSize ? drawing->halfImages : drawing->fullImages;
    // Without a buffer for the HSV pixels nothing is classified; BeginSegment has already cleared
    // contourInput in the window, so the contour search finds no blob there.
    if (!im.spareBuffer)
        return;
    const cv::Rect r = ClippedWindow(m.blocks[m.halfSize], im.binaryA);
    const int channels = im.image0.channels();
    const int hsvStep = im.colorRowBytes;
    std::uint8_t* hsv0 = im.spareBuffer + static_cast<std::size_t>(r.y) * hsvStep + r.x * channels;
    if (channels == 4)
        trackwin::ColorToHsv(At(im.image0, r.x, r.y), Step(im.image0), hsv0, hsvStep, r.width, r.height);
    else
        ippiBGRToHSV_8u_C3R(At(im.image0, r.x, r.y), Step(im.image0), hsv0, hsvStep, {r.width, r.height});
    const int hl = m.hueLow, hh = m.hueHigh, sl = m.saturationLow, sh = m.saturationHigh, vl = m.valueLow,
              vh = m.valueHigh;
    // A low bound above the high one means that the hue range passes through 0: with 170 to 10,
    // hues 175 and 5 match and 90 does not.
    const bool wraps = hh < hl;
    const int bands = std::clamp(bandCount, 1, std::max(r.height, 1));
    // The first bands take the leftover rows: 11 rows in 3 bands give 4, 4 and 3 rows, starting at
    // 0, 4 and 8. Each band writes its own rows of binaryA, so no locking is needed.
    const int base = r.height / bands, extra = r.height % bands;
#pragma omp parallel for num_threads(bands) schedule(static, 1) if (kParallelTeams && !trackwin::Small(r.width, r.height))
    for (int band = 0; band < bands; ++band) {
        const int first = band * base + std::min(band, extra);
        const int rows = base + (band < extra ? 1 : 0);
        for (int y = r.y + first; y < r.y + first + rows; ++y) {
            const std::uint8_t* p = hsv0 + static_cast<std::size_t>(y - r.y) * hsvStep;
            std::uint8_t* dst = At(im.binaryA, r.x, y);
            for (int x = 0; x < r.width; ++x, p += channels) {
                const int h = p[0], s = p[1], v = p[2];
                const bool hueOk = wraps ? (h >= hl || h <= hh) : (hl <= h && h <= hh);
                if (hueOk && sl <= s && s <= sh && vl <= v && v <= vh)
                    dst[x] = 255;
            }
        }
    }
    FinishSegment(m);
}

void QVX_TrackingFunctionMarkers::FindAndAccept(QVX_OneRat& rat, int i)
{
    QVX_Marker& m = rat.markers[static_cast<std::size_t>(i)];
    // Cleared first, so that a frame without an acceptable blob leaves the marker as not found,
    // with its last position untouched.
    m.found = 0;
    const bool half = m.halfSize != 0;
    QVX_TrackImages& im = half ? drawing->halfImages : drawing->fullImages;
    QVX_WindowBlock& b = m.blocks[half ? 1 : 0];
    QVX_ContourStore& store = trackersteps::FindWindowContours(*drawing, i, m.halfSize, b, im.contourInput);
    int best = -1, bestArea = -1;
    for (int c = 0; c < static_cast<int>(store.contours.size()); ++c) {
        const double area = cv::contourArea(store.contours[static_cast<std::size_t>(c)]);
        // Both limits are exclusive: a blob of exactly minArea or maxArea is rejected.
        if (area > b.minArea && area < b.maxArea && area > bestArea) {
            bestArea = static_cast<int>(area);
            best = c;
        }
    }
    const QVX_VisualizStruct& vis = drawing->Visualiz();
    if (best >= 0) {
        const std::vector<cv::Point>& contour = store.contours[static_cast<std::size_t>(best)];
        const cv::Rect box = cv::boundingRect(contour);
        const int blob = std::max(box.width, box.height);
        const cv::Moments mo = cv::moments(contour);
        // One 64th of the frame separates small from large blobs: 4800 pixels for 640 x 480. The
        // blob's area is compared at full size, hence the factor of four for half-size images.
        const int area64 = fullFrame ? fullFrame->width * fullFrame->height / 64 : 0;
        const double fullArea = half ? 4.0 * mo.m00 : mo.m00;
        float cx = 0.0f, cy = 0.0f;
        if (mo.m00 > 0.0) {
            // Contour points are relative to the search window, so its corner is added to the
            // centre of mass.
            cx = static_cast<float>(b.x0 + mo.m10 / mo.m00);
            cy = static_cast<float>(b.y0 + mo.m01 / mo.m00);
        }
        // The gray-based centroid is meant for small blobs in table mode, the one mode that fills
        // the gray plane. Large blobs and HSV mode keep the centre from the contour's moments.
        if (!extendedMarkers && !(fullArea > area64)) {
            float p[2] = {0.0f, 0.0f};
            const int level = m.markerThreshold > 0 ? m.markerThreshold - 1 : 0;
            ComputeBlobCentroid(*drawing, im, b, i, best, box, level, p);
            // A zero in either coordinate counts as no result, and the moment centre stays.
            if (p[0] != 0.0f && p[1] != 0.0f) {
                cx = p[0];
                cy = p[1];
            }
        }
        m.storeIndex = i;
        m.contourIndex = best;
        if (DrawingEnabled() && (vis.showContour || vis.fillContour) && fullArea >= area64)
            FitObjectEllipse(*drawing, m, contour);
        else
            m.shapeFitted = 0;
        const float fx = half ? 2.0f * cx : cx, fy = half ? 2.0f * cy : cy;
        bool take = true;
        // Against jitter, a marker found before moves only when the new centre is farther away
        // than a radius derived from its area. Otherwise the old position stays, but the marker
        // still counts as found and its size and area are updated.
        if (m.jitterFilter && m.wasFound) {
            const double dx = fx - m.Full().x, dy = fy - m.Full().y;
            take = std::sqrt(dx * dx + dy * dy) > RadiusPolynomial(fullArea);
        }
        if (take) {
            m.Full().x = fx;
            m.Full().y = fy;
            m.Half().x = fx * 0.5f;
            m.Half().y = fy * 0.5f;
            m.Full().packed = PackRoundedPoint(m.Full().x, m.Full().y);
            m.Half().packed = PackRoundedPoint(m.Half().x, m.Half().y);
        }
        m.found = 1;
        if (half) {
            m.Half().objectSize = blob;
            // Lengths double and areas quadruple from half to full size: a blob 10 pixels wide
            // with area 60 is recorded as 20 and 240.
            m.Full().objectSize = 2 * blob;
            m.Half().area = static_cast<int>(mo.m00);
            m.Full().area = static_cast<int>(4.0 * mo.m00);
            m.contourOffset = cv::Point();
            if (!m.shapeFitted)
                ShiftContourPoints(*drawing, m, b.x0, b.y0);
        } else {
            m.Full().objectSize = blob;
            m.Full().area = static_cast<int>(mo.m00);
            m.contourOffset = cv::Point(b.x0, b.y0);
        }
    }
    if (half && DrawingEnabled() && vis.fillAllContours) {
        // Takes window points to full-frame coordinates: in a window at (100, 40), the point (10,
        // 5) becomes (220, 90). This also runs when no blob was accepted.
        for (auto& contour : store.contours)
            for (cv::Point& p : contour)
                p = (p + cv::Point(b.x0, b.y0)) * 2;
    }
}

void QVX_TrackingFunctionMarkers::UpdateMarkerWindow(QVX_OneRat& rat, int i, const QVX_Arena* arena)
{
    QVX_TrackObject* objects[kMarkerCount];
    for (int k = 0; k < kMarkerCount; ++k)
        objects[k] = &rat.markers[static_cast<std::size_t>(k)];
    // The window pass reports a found marker through MoveZonesOf, which receives just the tracker
    // and an index, so the rat and arena must be set before the pass runs. The const is cast away
    // because moving dynamic zones takes a modifiable arena.
    currentRat_ = &rat;
    currentArena_ = const_cast<QVX_Arena*>(arena);
    const QVX_WindowPass pass = trackersteps::WindowPass(this, arena, true);
    QVX_Marker& m = rat.markers[static_cast<std::size_t>(i)];
    UpdateObjectWindow(objects, kMarkerCount, i, m.distances.data(), m.largestDistance, pass);
}

void QVX_TrackingFunctionMarkers::RedisplayFrame(QVX_OneRat& rat)
{
    QVX_Arena* arena = rat.avcg.arena;
    QVX_TrackObject* objects[kMarkerCount];
    for (int i = 0; i < kMarkerCount; ++i)
        objects[i] = &rat.markers[static_cast<std::size_t>(i)];
    // Nothing is segmented again here; the callbacks work from the positions stored in the
    // markers. The arena is passed to MoveDynamicZones directly, so this path does not depend on
    // currentRat_ or currentArena_.
    trackersteps::RedisplayObjects(
        drawing, fullFrame, arena, objects, kMarkerCount, true, [&](int i) { MoveDynamicZones(rat, i, arena); },
        [&] {
            UpdateAveragedCG(rat);
            if (DrawingEnabled() && drawing->Visualiz().showConnections)
                DrawConnections(rat);
        });
}

void QVX_TrackingFunctionMarkers::UpdateAveragedCG(QVX_OneRat& rat)
{
    // With drawing disabled, a null drawing is passed and the averaging call is still made.
    trackersteps::UpdateAveragedCG(rat.avcg, rat.markers, rat.avcg.markerSelected,
                                   DrawingEnabled() ? drawing : nullptr);
}

void QVX_TrackingFunctionMarkers::DrawConnections(const QVX_OneRat& rat)
{
    trackersteps::DrawConnections(drawing, connections, rat.markers);
}

void QVX_TrackingFunctionMarkers::MoveDynamicZones(QVX_OneRat& rat, int i, QVX_Arena* arena)
{
    const QVX_Marker& m = rat.markers[static_cast<std::size_t>(i)];
    // Zones follow the full-size position, which FindAndAccept also fills when the marker was
    // tracked in the half-size images.
    MoveDynamicZonesTo(arena, false, i, m.Full().x, m.Full().y, fullFrame);
    DrawDynamicZonesAt(fullFrame ? drawing : nullptr, arena, false, i, m.Full().packed);
}

void QVX_TrackingFunctionMarkers::MoveZonesOf(void* tracker, int index)
{
    // The pointer must be the tracker that built the pass. currentRat_ is dereferenced unchecked,
    // so this is valid only once TrackFrame or UpdateMarkerWindow has set it.
    auto* self = static_cast<QVX_TrackingFunctionMarkers*>(tracker);
    self->MoveDynamicZones(*self->currentRat_, index, self->currentArena_);
}
