/*
 * Draws tracks, markers, contours, windows and photometry legends into images in memory and hands
 * their changed rows to the display's tiles. Drawing code notes the rows it touches through
 * MarkDrawn or MarkOverlayRows; Present copies those row bands and then empties them. The overlay
 * has a second set of bands, the rows drawn since its last clear, which limits clearing and arena
 * clipping to them. AllocateImages comes first, because it records the size and type from which
 * track images are made on demand. Text stamps are put into the overlay only for the copy and
 * removed right after it.
 */
#include "vantor3/processing/drawmember.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "vantor3/core/videoconfig.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/zeroedimage.h"

namespace {

// The low byte becomes channel 0, which is blue in OpenCV's order: 0xFF8000 gives (0, 128, 255), a
// full red with half green.
cv::Scalar ScalarOfPacked(std::int32_t packed)
{
    return cv::Scalar(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, 0);
}

bool IsEraseColor(std::int32_t packed)
{
    return (packed & 0xFF) == 0 || ((packed >> 8) & 0xFF) == 0 || ((packed >> 16) & 0xFF) == 0;
}

const cv::Scalar kWhite(255, 255, 255, 0);
const cv::Scalar kGray(128, 128, 128, 0);
// Lines without smoothing leave each drawn pixel in exactly the given colour. ReplaceTrackColor
// compares whole pixels, so blended edges of track markers would keep their old colour.
constexpr int kLineType = cv::LINE_8;

} // namespace

// Bands are half-open row ranges, kept sorted and apart from each other by at least one row. With
// {0,10} and {20,30} present, adding {10,20} touches both and leaves the single band {0,30}.
void QVX_RowBands::Add(int first, int end)
{
    if (end <= first)
        return;
    // Bands that overlap or touch the new rows join them; the rest keep their order.
    int k = 0;
    // The comparison is strict, so a band that ends exactly where the new rows begin is not passed
    // over but joined.
    while (k < count && bands[static_cast<std::size_t>(k)].bottom < first)
        ++k;
    int last = k;
    QVX_RowSpan joined{first, end};
    while (last < count && bands[static_cast<std::size_t>(last)].top <= end) {
        joined.top = std::min(joined.top, bands[static_cast<std::size_t>(last)].top);
        joined.bottom = std::max(joined.bottom, bands[static_cast<std::size_t>(last)].bottom);
        ++last;
    }
    const int removed = last - k;
    // Nothing to join: the later bands move up one slot to make room. The array is full for a
    // moment when count was kMaxBands, so it needs one slot more than that limit.
    if (removed == 0) {
        for (int i = count; i > k; --i)
            bands[static_cast<std::size_t>(i)] = bands[static_cast<std::size_t>(i - 1)];
        ++count;
    } else {
        // The joined band replaces all the removed ones, so the rest move down by one less than
        // their number: three joined bands shift the followers by two.
        for (int i = last; i < count; ++i)
            bands[static_cast<std::size_t>(i - removed + 1)] = bands[static_cast<std::size_t>(i)];
        count -= removed - 1;
    }
    bands[static_cast<std::size_t>(k)] = joined;
    if (count <= kMaxBands)
        return;
    // One band too many: the two with the smallest gap between them become one.
    int closest = 0;
    // With {0,5}, {8,10} and {50,60} the gaps are 3 and 40, so the first two become {0,10}. A
    // merged band may name rows nobody drew, which costs some copying, but no drawn row is ever
    // lost.
    for (int i = 1; i + 1 < count; ++i)
        if (bands[static_cast<std::size_t>(i + 1)].top - bands[static_cast<std::size_t>(i)].bottom <
            bands[static_cast<std::size_t>(closest + 1)].top - bands[static_cast<std::size_t>(closest)].bottom)
            closest = i;
    bands[static_cast<std::size_t>(closest)].bottom = bands[static_cast<std::size_t>(closest + 1)].bottom;
    for (int i = closest + 1; i + 1 < count; ++i)
        bands[static_cast<std::size_t>(i)] = bands[static_cast<std::size_t>(i + 1)];
    --count;
}

void QVX_ContourStore::Clear()
{
    contours.clear();
    offset = cv::Point();
    halfSize = 0;
    halfOffset = cv::Point();
}

int DrawingTextHeight()
{
    // Measured once, on the first call, and kept for the life of the program.
    static const int height = [] {
        int baseline = 0;
        return cv::getTextSize("1", 2, 1.0, 1, &baseline).height;
    }();
    return height;
}

// The part above 100 is the height of a legend's label field, and the 100 is its bar, one row per
// percent; DrawFiberSignal subtracts the 100 again. A text height of 20 would give 140.
int LegendCanvasExtent() { return 2 * DrawingTextHeight() + 100; }

QVX_TrackDrawing::QVX_TrackDrawing()
{
    std::memset(allOnes, 255, sizeof allOnes);
    textHeight = DrawingTextHeight();
}

QVX_TrackDrawing::~QVX_TrackDrawing() { FreeImages(); }

void QVX_TrackDrawing::SetViewIndex(int index)
{
    if (index == viewIndex)
        return;
    // Another index means another tile, which holds none of these images' rows yet, so they are
    // marked to go whole. The same index returns early and keeps the bands as they are.
    viewIndex = index;
    MarkAllChanged(overlay);
    MarkAllChanged(wholeTrack);
    MarkAllChanged(recentTrack);
}

QVX_VisualizStruct& QVX_TrackDrawing::Visualiz()
{
    // An index outside the global table falls back to this object's own settings, so callers get a
    // valid reference for any view, also before one is set.
    if (viewIndex >= 0 && viewIndex < kVisualizViewCount)
        return g_VisualizStruct[viewIndex];
    return ownVisualiz_;
}

QVX_VisualizPhotoStruct& QVX_TrackDrawing::VisualizPhoto()
{
    if (viewIndex >= 0 && viewIndex < kVisualizViewCount)
        return g_VisualizPhotoStruct[viewIndex];
    return ownVisualizPhoto_;
}

void QVX_TrackDrawing::AllocateImages(int w, int h, int c, bool photometryView)
{
    colorBytesPerPixel = c;
    drawTools.bytesPerPixel = c;
    fullImages.image0.create(h, w, CV_8UC(c));
    if (!photometryView) {
        fullImages.Allocate(w, h, c);
        // Integer division: a frame 641 pixels wide gets a half image of 320.
        halfImages.image0.create(h / 2, w / 2, CV_8UC(c));
        halfImages.Allocate(w / 2, h / 2, c);
    } else {
        fullImages.AllocatePhotometry(w, h, c);
    }
    // Kept because TrackImage and PresentBlankTrackImage make their images later, when no caller
    // passes the geometry any more.
    trackSize_ = cv::Size(w, h);
    trackType_ = CV_8UC(c);
    // A behaviour view draws its tracks from the first found object on; a photometry view gets
    // track images only when something draws or presents one. The blank image is made when it
    // is first presented. Zeroed images take memory only where they are drawn into.
    spareImage.release();
    if (!photometryView) {
        wholeTrack = ZeroedImage(h, w, trackType_);
        recentTrack = ZeroedImage(h, w, trackType_);
        // One 16-bit count for each pixel of the recent track image. The two belong together: same
        // size, and the counts are zeroed whenever the image is.
        countMap.assign(static_cast<std::size_t>(w) * h, 0);
    } else {
        wholeTrack.release();
        recentTrack.release();
        countMap.clear();
        countMap.shrink_to_fit();
    }
    overlay = ZeroedImage(h, w, trackType_);
    // The new overlay is all zero, so no row of it counts as drawn, although its rows still have
    // to reach the tile.
    overlayDrawn_.Reset();
    // New images: their tiles get them whole.
    MarkAllChanged(overlay);
    MarkAllChanged(wholeTrack);
    MarkAllChanged(recentTrack);
    std::memset(allOnes, 255, sizeof allOnes);
}

// Returns the image itself, making it on first use. Before AllocateImages, or after FreeImages,
// there is no size to make it from and the result is empty, so callers test for that.
cv::Mat& QVX_TrackDrawing::TrackImage(bool whole)
{
    cv::Mat& image = whole ? wholeTrack : recentTrack;
    if (!image.empty() || trackSize_.empty())
        return image;
    image = ZeroedImage(trackSize_.height, trackSize_.width, trackType_);
    if (!whole)
        countMap.assign(static_cast<std::size_t>(trackSize_.area()), 0);
    // The tile may still hold an image of an earlier geometry: the new one goes whole.
    MarkAllChanged(image);
    return image;
}

void QVX_TrackDrawing::FreeImages()
{
    fullImages.Free();
    halfImages.Free();
    fullImages.image0.release();
    halfImages.image0.release();
    wholeTrack.release();
    recentTrack.release();
    spareImage.release();
    countMap.clear();
    countMap.shrink_to_fit();
    overlay.release();
    // With no size recorded, TrackImage and PresentBlankTrackImage cannot bring an image back
    // until AllocateImages runs again.
    trackSize_ = cv::Size();
    overlayDrawn_.Reset();
    overlayChanged_.Reset();
    wholeTrackChanged_.Reset();
    recentTrackChanged_.Reset();
    ClearContourStores();
}

void QVX_TrackDrawing::ClearWholeTrackImage()
{
    // Fresh zero memory instead of writing zeros over the image: the rows drawn so far are given
    // back rather than kept resident.
    if (!wholeTrack.empty())
        wholeTrack = ZeroedImage(wholeTrack.rows, wholeTrack.cols, wholeTrack.type());
    // For an empty image this adds the range 0 to 0, which the bands ignore.
    MarkAllChanged(wholeTrack);
}

void QVX_TrackDrawing::ClearRecentTrackImage()
{
    if (!recentTrack.empty())
        recentTrack = ZeroedImage(recentTrack.rows, recentTrack.cols, recentTrack.type());
    // The counts describe the pixels just thrown away; left standing, they would not match the
    // blank image.
    std::fill(countMap.begin(), countMap.end(), std::uint16_t{0});
    MarkAllChanged(recentTrack);
}

void QVX_TrackDrawing::ClearOverlayImage()
{
    if (overlay.empty()) {
        overlayDrawn_.Reset();
        return;
    }
    for (const QVX_RowSpan& band : overlayDrawn_) {
        // Clamped before use, as the bands are plain numbers and the overlay's height decides what
        // may be written.
        const int top = std::clamp(band.top, 0, overlay.rows), bottom = std::clamp(band.bottom, top, overlay.rows);
        if (bottom <= top)
            continue;
        // A continuous image has no gaps between its rows, so one memset covers the band;
        // otherwise the rows are cleared through OpenCV.
        if (overlay.isContinuous())
            std::memset(overlay.ptr(top), 0, static_cast<std::size_t>(bottom - top) * overlay.step[0]);
        else
            overlay.rowRange(top, bottom).setTo(cv::Scalar::all(0));
        // The cleared rows leave the tile at the next presentation.
        overlayChanged_.Add(top, bottom);
    }
    // Emptied after the loop, which walks these very bands.
    overlayDrawn_.Reset();
}

// lastRow is included, unlike the end of a band: rows -3 to 4 become the band {0,5}. Rows outside
// the image are cut off, and a range wholly outside adds nothing.
void QVX_TrackDrawing::MarkOverlayRows(int firstRow, int lastRow)
{
    if (overlay.empty() || lastRow < firstRow)
        return;
    const int top = std::max(firstRow, 0), bottom = std::min(lastRow + 1, overlay.rows);
    if (bottom <= top)
        return;
    overlayDrawn_.Add(top, bottom);
    overlayChanged_.Add(top, bottom);
}

void QVX_TrackDrawing::MarkOverlayDrawn() { MarkOverlayRows(0, overlay.rows - 1); }

// The two rows may come in either order. A line from row 40 to row 20 with margin 2 marks rows 18
// to 42. For images without bands, such as the second overlay, nothing is recorded.
void QVX_TrackDrawing::MarkDrawn(const cv::Mat& image, int top, int bottom, int margin)
{
    const int first = std::min(top, bottom) - margin, last = std::max(top, bottom) + margin;
    if (&image == &overlay) {
        MarkOverlayRows(first, last);
        return;
    }
    if (QVX_RowBands* changed = ChangedRows(image))
        changed->Add(std::max(first, 0), std::min(last + 1, image.rows));
}

// Images are told apart by address, so the member itself must be passed. A copied cv::Mat header
// shares the pixels but is not found here, and its changes would not reach the tile.
QVX_RowBands* QVX_TrackDrawing::ChangedRows(const cv::Mat& image)
{
    if (&image == &overlay)
        return &overlayChanged_;
    if (&image == &wholeTrack)
        return &wholeTrackChanged_;
    if (&image == &recentTrack)
        return &recentTrackChanged_;
    return nullptr;
}

void QVX_TrackDrawing::MarkAllChanged(const cv::Mat& image)
{
    if (QVX_RowBands* changed = ChangedRows(image))
        changed->Add(0, image.rows);
}

void QVX_TrackDrawing::MarkDrawn(const cv::Mat& image, const cv::Rect& box, int margin)
{
    MarkDrawn(image, box.y, box.y + box.height - 1, margin);
}

void QVX_TrackDrawing::DrawOverlayLine(cv::Point from, cv::Point to, const cv::Scalar& color, int thickness)
{
    if (overlay.empty())
        return;
    cv::line(overlay, from, to, color, thickness, kLineType);
    // The thickness spreads to both sides of the line, so it is part of the margin.
    MarkDrawn(overlay, from.y, to.y, thickness + 1);
}

void QVX_TrackDrawing::ClearContourStores()
{
    for (QVX_ContourStore& s : contourStores)
        s.Clear();
}

void QVX_TrackDrawing::ClearContourStore(int index)
{
    if (index >= 0 && index < kContourStoreCount)
        contourStores[static_cast<std::size_t>(index)].Clear();
}

int QVX_TrackDrawing::Scaled(int thickness) const
{
    // Scaling only enlarges and drops the fraction: 3 at scale 1.5 gives 4. At a scale of 1 or
    // less the thickness stays, so it cannot shrink to 0.
    if (displayScale > 1.0f)
        return static_cast<int>(thickness * displayScale);
    return thickness;
}

bool QVX_TrackDrawing::HasShapes(const QVX_Arena* arena) const { return arena && arena->GetShapeCount() > 0; }

// ---- Track lines and rings ---------------------------------------------------------------------

void QVX_TrackDrawing::TrackLine(int x1, int y1, int x2, int y2, cv::Mat& image, std::uint16_t* counts,
                                 int thickness, std::int32_t color, const QVX_Frame& frame, const QVX_Arena* arena)
{
    if (image.empty())
        return;
    const QVX_VisualizStruct& vis = Visualiz();
    const int t = Scaled(thickness);
    const bool showsTrack = vis.connectTrackPoints || vis.showTrackPoints;
    // The track colour gives way to the zone's only when both ends lie in the same static zone;
    // the first such zone in the list wins. Erase colours are left alone, as otherwise erasing
    // would paint the segment in the zone's colour.
    if (!IsEraseColor(color) && vis.colorTrackByZone && vis.showWholeTrack && showsTrack && arena) {
        for (const auto& zone : arena->zones) {
            if (zone->kind == QVX_ZoneStatic && zone->ContainsPoint(static_cast<float>(x1), static_cast<float>(y1)) &&
                zone->ContainsPoint(static_cast<float>(x2), static_cast<float>(y2))) {
                color = (zone->outlineColor.r << 16) | (zone->outlineColor.g << 8) | zone->outlineColor.b;
                break;
            }
        }
    }
    QVX_Frame geometry = frame;
    // DrawThickLine gets a bare data pointer, so this size is the only limit it is told. It is cut
    // to the image in case the frame is larger.
    geometry.width = std::min(frame.width, image.cols);
    geometry.height = std::min(frame.height, image.rows);
    drawTools.DrawThickLine(x1, y1, x2, y2, geometry, image.data, counts, t, color);
    // The copies of a thick line go down (or right) from the line by up to t - 1 pixels.
    MarkDrawn(image, std::min(y1, y2), std::max(y1, y2) + std::max(t, 1) - 1, 1);
    // Only the second end is marked, because a segment starts where the one before it ended.
    if (vis.showTrackPoints)
        DrawMarker(image, x2, y2, ScalarOfPacked(color), Scaled(vis.markerThickness));
}

void QVX_TrackDrawing::DrawSegment(QVX_TrackObject& object, int i, int j, std::int32_t color, const QVX_Frame& frame,
                                   const QVX_Arena* arena)
{
    const std::int32_t a = object.ring.points[static_cast<std::size_t>(i)];
    const std::int32_t b = object.ring.points[static_cast<std::size_t>(j)];
    const int x1 = PackedX(a), y1 = PackedY(a), x2 = PackedX(b), y2 = PackedY(b);
    // A coordinate below 1 is not drawn to or from, which also leaves out segments with an unset
    // point.
    if (x1 < 1 || y1 < 1 || x2 < 1 || y2 < 1)
        return;
    // Inside an arena with shapes, a segment that crosses the outline or has an end outside is
    // skipped. Erasing goes through the same tests as drawing, so a segment that was not drawn is
    // not erased either while the arena stays the same.
    if (HasShapes(arena)) {
        if (arena->SegmentCrossesOutline(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                         static_cast<float>(y2)))
            return;
        if (!arena->ContainsPoint(x1, y1) || !arena->ContainsPoint(x2, y2))
            return;
    }
    cv::Mat& image = TrackImage(false);
    // Taken after TrackImage, which may have just made the image and sized the counts; a pointer
    // fetched before that would be null or stale.
    std::uint16_t* counts = countMap.empty() ? nullptr : countMap.data();
    TrackLine(x1, y1, x2, y2, image, counts, Visualiz().trackThickness, color, frame, arena);
}

// Appends to a ring whose capacity is already the requested one.
void QVX_TrackDrawing::AppendToRing(QVX_TrackObject& object, std::int32_t packed, const QVX_Frame& frame,
                                    const QVX_Arena* arena)
{
    QVX_TrackRing& r = object.ring;
    const int n = r.capacity;
    const std::int32_t erase = Visualiz().eraseColor;
    // The ring runs from tail (oldest) to head (newest), both included. One point and no point
    // both have tail equal to head, so firstPoint tells them apart; the first point is stored
    // without a segment.
    if (r.firstPoint && r.tail == r.head) {
        r.points[static_cast<std::size_t>(r.head)] = packed;
        r.firstPoint = 0;
    } else if (r.head < r.tail || r.head == n - 1) {
        // Full: the oldest segment goes, then the new point takes the freed slot.
        const int oldTail = r.tail;
        // The oldest segment is erased before its slot is overwritten, as its coordinates are
        // still needed. With n = 4, tail 0 and head 3, the tail moves to 1, segment 0-1 is erased,
        // the new point goes into slot 0 and segment 3-0 is drawn.
        r.tail = (r.tail + 1) % n;
        DrawSegment(object, oldTail, r.tail, erase, frame, arena);
        const int oldHead = r.head;
        r.head = (r.head + 1) % n;
        r.points[static_cast<std::size_t>(r.head)] = packed;
        DrawSegment(object, oldHead, r.head, object.trackColor, frame, arena);
    } else {
        ++r.head;
        r.points[static_cast<std::size_t>(r.head)] = packed;
        DrawSegment(object, r.head - 1, r.head, object.trackColor, frame, arena);
    }
}

void QVX_TrackDrawing::AddTrackPoint(QVX_TrackObject& object, std::int32_t packed, const QVX_Frame& frame,
                                     const QVX_Arena* arena)
{
    QVX_VisualizStruct& vis = Visualiz();
    // The ring feeds only the recent track, so no point is stored while tracks are hidden or the
    // whole track is shown.
    if (!(vis.connectTrackPoints || vis.showTrackPoints) || vis.showWholeTrack)
        return;
    QVX_TrackRing& r = object.ring;
    // The ring's own capacity is the layout its points are in; the trackers keep it equal to
    // the view's track points in use.
    const int n = std::max(r.capacity, 1);
    const int requested = std::max(vis.trackPointCount, 1);
    if (static_cast<int>(r.points.size()) < n)
        r.points.resize(static_cast<std::size_t>(n), kNoPackedPoint);
    r.capacity = n;

    if (requested > n) {
        // Not wrapped: the points already lie in order from the tail on, so the larger capacity
        // just adds free slots behind the head.
        if (r.head >= r.tail) {
            r.points.resize(std::max(r.points.size(), static_cast<std::size_t>(requested)), kNoPackedPoint);
            r.capacity = requested;
            vis.trackPointsInUse = requested;
            AppendToRing(object, packed, frame, arena);
            return;
        }
        // Wrapped: unroll so that the oldest point is at index 0, then append at the old capacity.
        std::vector<std::int32_t> unrolled;
        unrolled.reserve(static_cast<std::size_t>(requested));
        // For n = 4, tail 2 and head 1, slots 2, 3, 0 and 1 move to 0 to 3. A wrapped ring is
        // always full, so the new point goes to index 4, which is n, and nothing has to be erased
        // since the capacity grew.
        for (int i = r.tail; i < n; ++i)
            unrolled.push_back(r.points[static_cast<std::size_t>(i)]);
        for (int i = 0; i <= r.head; ++i)
            unrolled.push_back(r.points[static_cast<std::size_t>(i)]);
        unrolled.resize(static_cast<std::size_t>(requested), kNoPackedPoint);
        r.points = std::move(unrolled);
        r.tail = 0;
        r.head = n;
        r.points[static_cast<std::size_t>(n)] = packed;
        r.capacity = requested;
        vis.trackPointsInUse = requested;
        DrawSegment(object, n - 1, n, object.trackColor, frame, arena);
        return;
    }

    if (requested < n) {
        // The points that no longer fit lose their segments; the newest ones move to the front.
        const int count = r.Count();
        std::vector<int> order;
        order.reserve(static_cast<std::size_t>(count));
        // Lists the slots from oldest to newest, so the steps below need not care whether the ring
        // is wrapped.
        for (int k = 0, i = r.tail; k < count; ++k, i = (i + 1) % n)
            order.push_back(i);
        const int drop = std::max(count - requested, 0);
        // Erased while the points are still in their old slots. With six points and four
        // requested, two are dropped and segments 0-1 and 1-2 in order go; the second also frees
        // the line to the oldest point that is kept.
        for (int k = 0; k < drop; ++k)
            DrawSegment(object, order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(k + 1)],
                        vis.eraseColor, frame, arena);
        std::vector<std::int32_t> kept;
        for (int k = drop; k < count; ++k)
            kept.push_back(r.points[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
        // The kept points are copied out first, as moving them directly could overwrite a wrapped
        // ring's points before they are read.
        std::copy(kept.begin(), kept.end(), r.points.begin());
        r.tail = 0;
        r.head = kept.empty() ? 0 : static_cast<int>(kept.size()) - 1;
        r.firstPoint = kept.empty() ? 1 : 0;
        r.capacity = requested;
        vis.trackPointsInUse = requested;
    }
    // Reached with unchanged or reduced capacity. After a reduction the ring is usually full, so
    // this call erases one more segment to make room for the new point.
    AppendToRing(object, packed, frame, arena);
}

// ---- Objects -----------------------------------------------------------------------------------

void QVX_TrackDrawing::DrawMarker(cv::Mat& image, int x, int y, const cv::Scalar& color, int thickness)
{
    if (image.empty())
        return;
    const QVX_VisualizStruct& vis = Visualiz();
    const int s = vis.cgSize;
    // Marked before the shape is chosen, with the full reach of s rows up and down plus the line's
    // thickness. An unknown shape draws nothing and the marked rows are merely copied once more.
    MarkDrawn(image, y - s, y + s, std::max(thickness, 1) + 1);
    switch (vis.cgShape) {
    case 0:
        cv::line(image, {x - s, y}, {x + s, y}, color, thickness, kLineType);
        cv::line(image, {x, y - s}, {x, y + s}, color, thickness, kLineType);
        break;
    case 1:
        cv::circle(image, {x, y}, s, color, thickness, kLineType);
        break;
    case 2:
        cv::circle(image, {x, y}, s, color, cv::FILLED, kLineType);
        break;
    case 3:
        cv::rectangle(image, cv::Point(x - s, y - s), cv::Point(x + s, y + s), color, thickness, kLineType);
        break;
    case 4:
        cv::rectangle(image, cv::Point(x - s, y - s), cv::Point(x + s, y + s), color, cv::FILLED, kLineType);
        break;
    default:
        break;
    }
}

void QVX_TrackDrawing::DrawObject(const QVX_TrackObject& object, const QVX_Frame& frame, const QVX_Arena* arena,
                                  bool suppressWindow)
{
    const QVX_VisualizStruct& vis = Visualiz();
    const QVX_WindowBlock& b = object.Full();
    // A segment needs this frame's point and the previous one; after a gap in detection either is
    // missing, and the track is left open there instead of bridged.
    if (object.wasFound && b.packed != kNoPackedPoint && b.prevPacked != kNoPackedPoint) {
        const int x1 = PackedX(b.prevPacked), y1 = PackedY(b.prevPacked), x2 = PackedX(b.packed),
                  y2 = PackedY(b.packed);
        // Only crossing the outline is tested here, whereas DrawSegment also requires both ends to
        // lie inside.
        if (!HasShapes(arena) || !arena->SegmentCrossesOutline(static_cast<float>(x1), static_cast<float>(y1),
                                                               static_cast<float>(x2), static_cast<float>(y2)))
            TrackLine(x1, y1, x2, y2, TrackImage(true), nullptr, vis.trackThickness, object.trackColor, frame, arena);
    }
    DrawObjectCG(object);
    if (!suppressWindow)
        DrawTrackingWindow(object);
}

void QVX_TrackDrawing::DrawObjectCG(const QVX_TrackObject& object)
{
    if (drawingEnabled && Visualiz().showCenterOfGravity)
        DrawCenterOfGravity(object);
}

void QVX_TrackDrawing::DrawCenterOfGravity(const QVX_TrackObject& object)
{
    DrawCenterOfGravity(object.Full().packed, object.cgScalar);
}

void QVX_TrackDrawing::DrawCenterOfGravity(std::int32_t packed, const cv::Scalar& color)
{
    if (packed == kNoPackedPoint)
        return;
    DrawMarker(overlay, PackedX(packed), PackedY(packed), color, Scaled(Visualiz().markerThickness));
}

void QVX_TrackDrawing::DrawTrackingWindow(const QVX_TrackObject& object)
{
    const QVX_VisualizStruct& vis = Visualiz();
    if (!drawingEnabled || !vis.showTrackingWindow || vis.trackingWindowsSuppressed || overlay.empty())
        return;
    const QVX_WindowBlock& b = object.Full();
    const int thickness = Scaled(vis.trackingWindowThickness);
    // Both corners belong to the rectangle, hence the minus one: x0 = 10 and w = 5 cover columns
    // 10 to 14.
    cv::rectangle(overlay, cv::Point(b.x0, b.y0), cv::Point(b.x0 + b.w - 1, b.y0 + b.h - 1), object.windowScalar,
                  thickness, kLineType);
    MarkDrawn(overlay, b.y0, b.y0 + b.h - 1, std::max(thickness, 1) + 1);
}

void QVX_TrackDrawing::DrawContourInto(cv::Mat& image, const QVX_TrackObject& object)
{
    if (image.empty() || !drawingEnabled || object.contourIndex < 0)
        return;
    const QVX_VisualizStruct& vis = Visualiz();
    const bool show = vis.showContour != 0, fill = vis.fillContour != 0;
    if (!show && !fill)
        return;
    if (object.shapeFitted) {
        const QVX_FittedShape& e = object.fitted[0];
        const cv::Point c(PackedX(object.Full().packed), PackedY(object.Full().packed));
        // Rounded because this form of cv::ellipse takes whole pixels, as half-axes.
        const cv::Size axes(static_cast<int>(std::lround(e.majorAxis)), static_cast<int>(std::lround(e.minorAxis)));
        // The fitted angle turns counter-clockwise on screen (y up); OpenCV turns clockwise
        // (y down), so the ellipse is drawn at the mirrored angle to lie over its blob.
        const double angle = 180.0 - e.angle;
        // The longer axis in both directions covers the ellipse at any angle, so the rows need not
        // be worked out from the rotation.
        MarkDrawn(image, c.y, c.y, std::max(std::abs(axes.width), std::abs(axes.height)) + 2);
        // The filling comes first so that it does not cover the outline.
        if (fill)
            cv::ellipse(image, c, axes, angle, 0, 360, object.fillScalar, cv::FILLED, kLineType);
        if (show)
            cv::ellipse(image, c, axes, angle, 0, 360, object.contourScalar, 1, kLineType);
        return;
    }
    if (object.storeIndex < 0 || object.storeIndex >= kContourStoreCount)
        return;
    const QVX_ContourStore& store = contourStores[static_cast<std::size_t>(object.storeIndex)];
    // The index was stored with the object; when the store has been cleared or refilled with fewer
    // contours it may point past the end, and nothing is drawn.
    if (object.contourIndex >= static_cast<int>(store.contours.size()))
        return;
    const auto& contour = store.contours[static_cast<std::size_t>(object.contourIndex)];
    // Contour points are relative to the region they were found in, so the same offset is applied
    // to the marked rows as to the drawing.
    if (!contour.empty())
        MarkDrawn(image, cv::boundingRect(contour) + object.contourOffset, 2);
    if (fill)
        cv::drawContours(image, store.contours, object.contourIndex, object.fillScalar, cv::FILLED, kLineType,
                         cv::noArray(), INT_MAX, object.contourOffset);
    if (show)
        cv::drawContours(image, store.contours, object.contourIndex, object.contourScalar, 1, kLineType,
                         cv::noArray(), INT_MAX, object.contourOffset);
}

void QVX_TrackDrawing::DrawObjectContour(const QVX_TrackObject& object) { DrawContourInto(overlay, object); }

void QVX_TrackDrawing::DrawObjectContourHalf(const QVX_TrackObject& object)
{
    // The second overlay image exists only while "Results in Image" is set (drawn into the recorded frame).
    DrawContourInto(secondOverlay, object);
}

void QVX_TrackDrawing::DrawStoredInto(cv::Mat& image, const QVX_TrackObject& object, bool fillAllWhenLost)
{
    const QVX_VisualizStruct& vis = Visualiz();
    if (image.empty() || !drawingEnabled || !vis.fillAllContours)
        return;
    if (object.storeIndex < 0 || object.storeIndex >= kContourStoreCount)
        return;
    const QVX_ContourStore& store = contourStores[static_cast<std::size_t>(object.storeIndex)];
    // At most kMaxStoredContoursDrawn contours are drawn, counted from the start of the store,
    // which bounds the time a noisy frame can take.
    const int n = std::min(static_cast<int>(store.contours.size()), kMaxStoredContoursDrawn);
    for (int i = 0; i < n; ++i) {
        // For a found object its own contour is left to DrawContourInto. For a lost one every
        // contour is filled in the second overlay, while the main overlay leaves out those with
        // fewer than four points.
        if (object.found) {
            if (i == object.contourIndex)
                continue;
        } else if (!fillAllWhenLost && store.contours[static_cast<std::size_t>(i)].size() < 4) {
            continue;
        }
        const auto& contour = store.contours[static_cast<std::size_t>(i)];
        if (!contour.empty())
            MarkDrawn(image, cv::boundingRect(contour) + store.offset, 2);
        cv::drawContours(image, store.contours, i, vis.fillAllScalar, cv::FILLED, kLineType, cv::noArray(), INT_MAX,
                         store.offset);
    }
}

void QVX_TrackDrawing::DrawStoredContours(const QVX_TrackObject& object) { DrawStoredInto(overlay, object, false); }

void QVX_TrackDrawing::DrawStoredContoursHalf(const QVX_TrackObject& object)
{
    DrawStoredInto(secondOverlay, object, true);
}

void QVX_TrackDrawing::ClipOverlayToArena(const QVX_Arena* arena)
{
    const QVX_VisualizStruct& vis = Visualiz();
    if (!drawingEnabled || !arena || !arena->HasPolygon() || !(vis.fillContour || vis.fillAllContours))
        return;
    const cv::Mat& mask = fullImages.arenaMaskC;
    // The mask is combined byte by byte with the overlay, so a mask of another size or type cannot
    // be used and the overlay stays unclipped.
    if (overlay.empty() || mask.empty() || mask.size() != overlay.size() || mask.type() != overlay.type())
        return;
    // Rows that were not drawn since the last clear are zero already.
    for (const QVX_RowSpan& band : overlayDrawn_) {
        const int top = std::clamp(band.top, 0, overlay.rows), bottom = std::clamp(band.bottom, top, overlay.rows);
        if (bottom <= top)
            continue;
        // The AND may blank pixels, so these rows are marked for copying. Only overlayChanged_ may
        // grow here, as the loop walks overlayDrawn_.
        overlayChanged_.Add(top, bottom);
        const int w = overlay.cols, h = bottom - top;
        if (overlay.channels() == 4)
            ParallelAndColor4(mask.ptr(top), static_cast<int>(mask.step), overlay.ptr(top),
                              static_cast<int>(overlay.step), w, h);
        else
            ParallelAndPlane(mask.ptr(top), static_cast<int>(mask.step), overlay.ptr(top),
                             static_cast<int>(overlay.step), w * overlay.channels(), h);
    }
}

// ---- Photometry --------------------------------------------------------------------------------

void QVX_TrackDrawing::MapValueToColor(double value, double minimum, double maximum, int& red, int& green,
                                       int& blue) const
{
    double t = 0.0;
    // An empty or reversed range leaves t at 0, the first colour, and avoids a division by zero.
    if (maximum > minimum) {
        const double v = std::clamp(value, minimum, maximum);
        t = (v - minimum) / (maximum - minimum);
    }
    int from = 0;
    double weight = 0.0;
    // Three stretches between four colours. A value of 50 in 0 to 100 gives t = 0.5, the second
    // stretch and a weight of 0.17 / 0.33, about 0.52. The last stretch is 0.34 wide so that t = 1
    // reaches the last colour exactly.
    if (t < 0.33) {
        from = 0;
        weight = t / 0.33;
    } else if (t < 0.66) {
        from = 1;
        weight = (t - 0.33) / 0.33;
    } else {
        from = 2;
        weight = (t - 0.66) / 0.34;
    }
    const auto& a = colorScale[static_cast<std::size_t>(from)];
    const auto& b = colorScale[static_cast<std::size_t>(from + 1)];
    red = static_cast<int>(a[0] + (b[0] - a[0]) * weight);
    green = static_cast<int>(a[1] + (b[1] - a[1]) * weight);
    blue = static_cast<int>(a[2] + (b[2] - a[2]) * weight);
}

void QVX_TrackDrawing::DrawFiberSignal(int fiberIndex, const QVX_BasicZOI* zone, double value, double minimum,
                                       double maximum, const QVX_Frame& frame)
{
    if (!drawingEnabled || !VisualizPhoto().showHeatMaps || overlay.empty() || !zone)
        return;
    if (minimum == maximum)
        return;
    const QVX_Shape* outline = zone->GetShape(0);
    if (!outline)
        return;
    int red = 0, green = 0, blue = 0;
    MapValueToColor(value, minimum, maximum, red, green, blue);
    const cv::Point centre(static_cast<int>(outline->centerX), static_cast<int>(outline->centerY));
    const int radius = static_cast<int>(outline->halfWidth);
    int baseline = 0;
    const cv::Size name = cv::getTextSize(zone->name, fontFace, 1.0, 1, &baseline);
    // The rows drawn: the disc with its name, and the legends' frames with their bars and
    // labels at the top and at the bottom.
    {
        // The name may be taller than a small disc, so the larger of the two sets the rows to
        // mark.
        const int u = LegendCanvasExtent() - 100, h = frame.height, reach = std::max(std::abs(radius), name.height + baseline) + 2;
        MarkOverlayRows(centre.y - reach, centre.y + reach);
        MarkOverlayRows(0, u + 102);
        MarkOverlayRows(h - u - 104, h - 1);
    }
    cv::circle(overlay, centre, radius, cv::Scalar(blue, green, red, 0), cv::FILLED, kLineType);

    // cv::putText starts at the left end of the baseline, so half the width is taken off and half
    // the height added to centre the name.
    cv::putText(overlay, zone->name, cv::Point(centre.x - name.width / 2, centre.y + name.height / 2), fontFace, 1.0,
                kWhite, 1, kLineType);

    // The legend boxes are as high as the canvas extent the video view keeps fibers out of.
    const int u = LegendCanvasExtent() - 100;
    const int h = frame.height;
    // The top box has a label field of u rows over a bar field of 100 rows; the bottom box repeats
    // this at the lower edge. With h = 480 and u = 40 they span rows 0 to 140 and 339 to 479.
    cv::line(overlay, {0, 0}, {60, 0}, kGray, 1, kLineType);
    cv::line(overlay, {0, u}, {60, u}, kGray, 1, kLineType);
    cv::line(overlay, {0, u + 100}, {60, u + 100}, kGray, 1, kLineType);
    cv::line(overlay, {60, 0}, {60, u + 100}, kGray, 1, kLineType);
    cv::line(overlay, {0, h - u - 101}, {60, h - u - 101}, kGray, 1, kLineType);
    cv::line(overlay, {0, h - 101}, {60, h - 101}, kGray, 1, kLineType);
    cv::line(overlay, {0, h - 2}, {60, h - 2}, kGray, 1, kLineType);
    cv::line(overlay, {60, h - u - 101}, {60, h - 1}, kGray, 1, kLineType);

    // There are four bars: fibers 0 and 1 in the top box, 2 and 3 in the bottom one, with even
    // numbers on the left half and odd ones on the right.
    if (!(minimum < maximum) || fiberIndex < 0 || fiberIndex > 3)
        return;
    const double range = maximum - minimum;
    const double clamped = std::clamp(value, minimum, maximum);
    // One row per percent: a value of 50 in 0 to 200 gives 25 rows. The limit of 100 keeps the bar
    // inside its field should the division round up.
    const int steps = std::min(static_cast<int>((clamped - minimum) / (range / 100)), 100);
    const int x0 = (fiberIndex % 2 == 0) ? 0 : 30;
    const int yStart = fiberIndex < 2 ? u + 100 : h - 1;
    for (int i = 0; i < steps; ++i) {
        int r = 0, g = 0, b = 0;
        // Each row gets the colour of its own percentage, so the bar climbs through the scale and
        // ends near the colour of the disc.
        MapValueToColor(minimum + i * range / 100, minimum, maximum, r, g, b);
        cv::line(overlay, {x0, yStart - i}, {x0 + 30, yStart - i}, cv::Scalar(b, g, r, 0), 1, kLineType);
    }
    if (steps > 0) {
        // The bar's label: the zone's name at scale 0.7 centred over the bar.
        const cv::Size small = cv::getTextSize(zone->name, fontFace, 0.7, 1, &baseline);
        const int cx = (fiberIndex % 2 == 0) ? 15 : 45;
        const int y = fiberIndex < 2 ? u / 2 + small.height / 2 : h - u / 2 - 101 + small.height / 2;
        cv::putText(overlay, zone->name, cv::Point(cx - small.width / 2, y), fontFace, 0.7, kWhite, 1, kLineType);
    }
}

void QVX_TrackDrawing::DrawComputingNotice()
{
    if (!drawingEnabled || overlay.empty())
        return;
    MarkOverlayRows(0, 2 * textHeight + 2);
    cv::putText(overlay, "Computing, please wait ...", cv::Point(75, textHeight), fontFace, 0.7, kWhite, 1, kLineType);
}

void QVX_TrackDrawing::DrawDirectionArrow(const QVX_DirectionArrow& arrow)
{
    if (overlay.empty())
        return;
    const double c = std::cos(arrow.angle), s = std::sin(arrow.angle);
    const double l = arrow.length;
    // Barb ends (-L, L/2) and (-L, -L/2), rotated by -angle and moved to the tip.
    auto barb = [&](double x, double y) {
        // Screen rows count downwards, so a positive angle turns the arrow counter-clockwise to
        // the eye. At angle 0 with length 10 and the tip at (100, 50), the barbs end at (90, 55)
        // and (90, 45).
        return cv::Point(arrow.tip.x + static_cast<int>(std::lround(x * c + y * s)),
                         arrow.tip.y + static_cast<int>(std::lround(-x * s + y * c)));
    };
    const cv::Point a = barb(-l, l / 2), b = barb(-l, -l / 2);
    // The barbs can reach beyond both the start and the tip, so all four points decide the rows.
    MarkDrawn(overlay, std::min({arrow.start.y, arrow.tip.y, a.y, b.y}), std::max({arrow.start.y, arrow.tip.y, a.y, b.y}),
              3);
    cv::line(overlay, arrow.start, arrow.tip, arrow.color, 2, kLineType);
    cv::line(overlay, arrow.tip, a, arrow.color, 2, kLineType);
    cv::line(overlay, arrow.tip, b, arrow.color, 2, kLineType);
}

void QVX_TrackDrawing::ReplaceTrackColor(std::uint8_t oldRed, std::uint8_t oldGreen, std::uint8_t oldBlue,
                                         std::uint8_t newRed, std::uint8_t newGreen, std::uint8_t newBlue,
                                         const QVX_Frame& frame)
{
    // Packed like the drawn pixels with a fourth byte of 0; a pixel is replaced only when all four
    // bytes match.
    const std::uint32_t from = (static_cast<std::uint32_t>(oldRed) << 16) | (oldGreen << 8) | oldBlue;
    const std::uint32_t to = (static_cast<std::uint32_t>(newRed) << 16) | (newGreen << 8) | newBlue;
    for (cv::Mat* image : {&wholeTrack, &recentTrack}) {
        // The loop below walks the pixels as one run of 4-byte values, so images with another
        // pixel size or with gaps between rows are left unchanged.
        if (image->empty() || image->elemSize() != 4 || !image->isContinuous())
            continue;
        MarkAllChanged(*image);
        const long long total =
            std::min<long long>(static_cast<long long>(frame.width) * frame.height, image->total());
        const int bands = GetParallelWorkerCount();
        // Ten pixels in four bands give 2 per band, and the last band takes pixels 6 to 9. The
        // bands do not overlap, so the workers need no lock.
        const long long per = total / bands;
        std::uint8_t* data = image->data;
        // Equal bands as the workers; the last one also takes the remainder of the division.
#pragma omp parallel for num_threads(bands) schedule(static, 1) if (kParallelTeams)
        for (int band = 0; band < bands; ++band) {
            const long long first = band * per;
            const long long last = band == bands - 1 ? total : first + per;
            for (long long i = first; i < last; ++i) {
                std::uint32_t px;
                std::memcpy(&px, data + i * 4, 4);
                if (px == from)
                    std::memcpy(data + i * 4, &to, 4);
            }
        }
    }
}

// ---- Presenting --------------------------------------------------------------------------------

void QVX_TrackDrawing::Present(DisplayLayer layer, const cv::Mat& image, QVX_RowBands* changed)
{
    // Without changed rows the call still lets a tile that lost its copy get the image whole.
    if (!changed || changed->Empty()) {
        display->CopyDrawnRows(layer, viewIndex, image.data, 0, 0);
        return;
    }
    for (const QVX_RowSpan& band : *changed)
        display->CopyDrawnRows(layer, viewIndex, image.data, band.top, band.bottom);
    // Emptied only after the copies. While the display is not ready the presenting methods return
    // before this, so the changes pile up and go out with the first copy that succeeds.
    changed->Reset();
}

void QVX_TrackDrawing::PresentOverlayImage()
{
    if (!display || !display->IsReady() || overlay.empty())
        return;
    // Tells that the current stamps have been through a presentation; SetOverlayStamps clears it
    // for a new set.
    stampsPresented_ = true;
    if (TheVideoConfig().IsCameras()) {
        DisplayLayerLock lock(*display, DisplayLayer::Contour);
        PresentOverlayWithStamps();
    } else {
        PresentOverlayWithStamps();
    }
}

void QVX_TrackDrawing::PresentOverlayWithStamps()
{
    // No stamps now and none left in the tile from last time: the plain overlay can go as it is.
    if (stamps_.empty() && stampedRows_.Empty()) {
        Present(DisplayLayer::Contour, overlay, &overlayChanged_);
        return;
    }
    // The rows the tile's old stamps took are copied again (the overlay under them, or the new
    // stamps), and so are the rows of the new stamps.
    for (const QVX_RowSpan& band : stampedRows_)
        overlayChanged_.Add(band.top, band.bottom);
    // From here the bands collect the rows of the new stamps, which the next presentation will
    // have to refresh in turn.
    stampedRows_.Reset();
    const bool fourBytes = overlay.elemSize() == 4;
    if (fourBytes) {
        // The overlay under each stamp is kept and put back after the copy.
        std::size_t bytes = 0;
        for (const QVX_OverlayStamp& s : stamps_)
            bytes += static_cast<std::size_t>(StampBox(s).area()) * 4;
        // One buffer holds the saved pixels of the stamps one after another. It keeps its capacity
        // between frames, so it stops allocating once it has grown.
        stampSaved_.resize(bytes);
        std::uint8_t* save = stampSaved_.data();
        for (const QVX_OverlayStamp& s : stamps_) {
            // The clipped box is saved, not the full stamp, so no byte outside the overlay is
            // read.
            const cv::Rect r = StampBox(s);
            const int x0 = r.x, x1 = r.x + r.width, y0 = r.y, y1 = r.y + r.height;
            for (int y = y0; y < y1; ++y, save += static_cast<std::size_t>(x1 - x0) * 4)
                std::memcpy(save, overlay.ptr(y) + static_cast<std::size_t>(x0) * 4, static_cast<std::size_t>(x1 - x0) * 4);
            if (BlitOverlayText(s.text, overlay.data, overlay.cols, overlay.rows, static_cast<int>(overlay.step[0]), s.x,
                                s.y) > 0) {
                stampedRows_.Add(y0, y1);
                overlayChanged_.Add(y0, y1);
            }
        }
    }
    // Must stand between drawing the stamps and putting the pixels back: earlier the tile would
    // miss the stamps, later it would get the bare overlay.
    Present(DisplayLayer::Contour, overlay, &overlayChanged_);
    if (!fourBytes)
        return;
    // Put back in reverse order: a stamp that overlaps an earlier one saved that one's pixels.
    std::size_t end = 0;
    for (const QVX_OverlayStamp& s : stamps_)
        end += static_cast<std::size_t>(StampBox(s).area()) * 4;
    for (auto it = stamps_.rbegin(); it != stamps_.rend(); ++it) {
        const cv::Rect r = StampBox(*it);
        const std::size_t rowBytes = static_cast<std::size_t>(r.width) * 4;
        // Walks the buffer from its end: with stamps of 400 and 600 bytes, end starts at 1000, the
        // second stamp's pixels are at 400 and the first one's at 0. This relies on StampBox
        // giving the same boxes as when saving.
        end -= rowBytes * static_cast<std::size_t>(r.height);
        const std::uint8_t* saved = stampSaved_.data() + end;
        for (int y = r.y; y < r.y + r.height; ++y, saved += rowBytes)
            std::memcpy(overlay.ptr(y) + static_cast<std::size_t>(r.x) * 4, saved, rowBytes);
    }
}

cv::Rect QVX_TrackDrawing::StampBox(const QVX_OverlayStamp& s) const
{
    // Cuts the stamp to the overlay: a stamp 20 wide at x = 630 in a 640-pixel image leaves 10
    // columns, and one at x = -5 leaves 15. A stamp wholly outside gives an empty box.
    const int x0 = std::clamp(s.x, 0, overlay.cols), x1 = std::clamp(s.x + s.text.Width(), x0, overlay.cols);
    const int y0 = std::clamp(s.y, 0, overlay.rows), y1 = std::clamp(s.y + s.text.Height(), y0, overlay.rows);
    return {x0, y0, x1 - x0, y1 - y0};
}

void QVX_TrackDrawing::SetOverlayStamps(std::vector<QVX_OverlayStamp> stamps)
{
    stamps_ = std::move(stamps);
    stampsPresented_ = false;
}

void QVX_TrackDrawing::EnsureOverlay(int width, int height)
{
    // An overlay that already fits is kept with its contents; only another size or pixel format
    // replaces it, and the drawing in it is then lost.
    if (width <= 0 || height <= 0 || (overlay.cols == width && overlay.rows == height && overlay.elemSize() == 4))
        return;
    overlay = ZeroedImage(height, width, CV_8UC4);
    overlayDrawn_.Reset();
    // The whole new image is marked below, so the rows of old stamps need no separate refresh.
    stampedRows_.Reset();
    MarkAllChanged(overlay);
}

void QVX_TrackDrawing::PresentTrackLayer(bool whole)
{
    if (!display || !display->IsReady())
        return;
    // Makes the image when it does not exist yet, so a view without any track still replaces what
    // its tile held by a blank one.
    cv::Mat& image = TrackImage(whole);
    if (image.empty())
        return;
    DisplayLayerLock lock(*display, DisplayLayer::Track);
    Present(DisplayLayer::Track, image, ChangedRows(image));
}

void QVX_TrackDrawing::PresentBlankTrackImage()
{
    if (!display || !display->IsReady())
        return;
    // Made once and reused until AllocateImages or FreeImages releases it. Without a recorded size
    // it stays empty and nothing is presented.
    if (spareImage.empty() && !trackSize_.empty())
        spareImage = ZeroedImage(trackSize_.height, trackSize_.width, trackType_);
    if (spareImage.empty())
        return;
    // Never drawn: once the tile holds it, nothing changes.
    DisplayLayerLock lock(*display, DisplayLayer::Track);
    Present(DisplayLayer::Track, spareImage, nullptr);
}
