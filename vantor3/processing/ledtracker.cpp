/*
 * Turns each active LED's search window into a mask of bright pixels, ranks the blobs in it by
 * area and stores the best as candidates with a centre and a mean colour. TrackFrame drives this:
 * it segments, collects candidates, has them matched to LEDs, then draws and updates windows
 * through Finish. The steps communicate through members: slots and activeCount say which LEDs take
 * part, candidates and candidateCount hold the blobs of the frame, and the drawing member owns the
 * images and contour stores. Slots and count must therefore agree with the active flags before a
 * frame is tracked, and SetDrawing must have supplied a drawing member. The free functions at file
 * level do the window clipping, mask opening and dynamic zone work.
 */
#include "vantor3/processing/ledtracker.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/ipp/ippi.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/windowops.h"
#include "vantor3/processing/searchwindow.h"
#include "vantor3/processing/trackersteps.h"
#include "vantor3/processing/trackimage.h"

namespace {

// Address of pixel (x, y). The row step is in bytes and elemSize covers all channels, so x = 10 in
// a four-channel 8-bit image is 40 bytes into the row. The position is not checked: pass the
// corner of a clipped, non-empty window.
Ipp8u* At(cv::Mat& m, int x, int y) { return m.data + static_cast<std::size_t>(y) * m.step + x * m.elemSize(); }

int Step(const cv::Mat& m) { return static_cast<int>(m.step); }

} // namespace

// Intersects the block with the image, so a block at x0 = -5 with w = 20 becomes x = 0 with width
// 15. The clipped corner can thus differ from the block's own x0 and y0.
cv::Rect ClippedWindow(const QVX_WindowBlock& block, const cv::Mat& image)
{
    return cv::Rect(block.x0, block.y0, block.w, block.h) & cv::Rect(0, 0, image.cols, image.rows);
}

void OpenMaskInWindow(cv::Mat& mask, const cv::Rect& rect, int iterations)
{
    // The rectangle must already lie inside the mask, because taking a submatrix beyond the image
    // raises an OpenCV error.
    if (iterations <= 0 || rect.empty())
        return;
    // The submatrix shares its pixels with the mask, so both operations below change the mask in
    // place.
    cv::Mat roi = mask(rect);
    // BORDER_ISOLATED stops the filter from reading mask pixels outside the window, which may hold
    // older data. With the default border value the outside neither erodes a blob at the edge nor
    // grows into the window.
    const int border = cv::BORDER_CONSTANT | cv::BORDER_ISOLATED;
    cv::erode(roi, roi, cv::Mat(), cv::Point(-1, -1), iterations, border, cv::morphologyDefaultBorderValue());
    cv::dilate(roi, roi, cv::Mat(), cv::Point(-1, -1), iterations, border, cv::morphologyDefaultBorderValue());
}

cv::Scalar ConnectionColor(const CMrkConnect& list, int index)
{
    const MarkerConnection& c = list.GetConnection(index);
    return cv::Scalar(c.colorDoubles[0], c.colorDoubles[1], c.colorDoubles[2], 0);
}

QVX_TrackingFunctionLED::QVX_TrackingFunctionLED() = default;

// Stores the pointers and zeroes the active count, which makes TrackFrame return at once until the
// LEDs have been counted again by Prepare, Reset or CountActiveLeds.
void QVX_TrackingFunctionLED::SetDrawing(QVX_TrackDrawing* member, const CMrkConnect* list)
{
    drawing = member;
    connections = list;
    activeCount = 0;
    if (drawing)
        drawing->ClearContourStores();
}

// Updates the count only and leaves the slots as they were. Prepare does both; TrackFrame repairs
// the slots if they no longer fit.
int QVX_TrackingFunctionLED::CountActiveLeds(const QVX_OneRat& rat)
{
    activeCount = 0;
    for (const QVX_LED& led : rat.leds)
        activeCount += led.active ? 1 : 0;
    return activeCount;
}

void QVX_TrackingFunctionLED::Prepare(const QVX_OneRat& rat)
{
    CountActiveLeds(rat);
    AssignSlots(rat);
}

// Puts the option flags back to their initial values and rebuilds count and slots from the active
// flags. The gray weights and the duplicate distance keep their current values.
void QVX_TrackingFunctionLED::Reset(const QVX_OneRat& rat)
{
    useAutoColors = 1;
    singleAnimal = 1;
    activeCount = 0;
    detailFilter = 0;
    if (drawing)
        drawing->ClearContourStores();
    CountActiveLeds(rat);
    AssignSlots(rat);
}

// Packs the indices of the active LEDs to the front in ascending order and leaves -1 in the rest:
// with LEDs 0 and 2 active the slots are {0, 2, -1}.
void QVX_TrackingFunctionLED::AssignSlots(const QVX_OneRat& rat)
{
    slots = {-1, -1, -1};
    int n = 0;
    for (int i = 0; i < kLedCount; ++i)
        if (rat.leds[static_cast<std::size_t>(i)].active)
            slots[static_cast<std::size_t>(n++)] = i;
}

// Relies on slots and activeCount being in step. With only LED 1 active x = 0 and y = 2; with LEDs
// 0 and 2 active x = 1 and y stays -1, which means there is no second inactive LED.
void QVX_TrackingFunctionLED::InactiveLeds(int& x, int& y) const
{
    x = y = -1;
    for (int i = 0; i < kLedCount; ++i) {
        bool used = false;
        for (int s = 0; s < activeCount && s < 3; ++s)
            used = used || slots[static_cast<std::size_t>(s)] == i;
        if (used)
            continue;
        if (x < 0)
            x = i;
        else if (y < 0)
            y = i;
    }
}

bool QVX_TrackingFunctionLED::NeedsHalfSizeImages(const QVX_OneRat& rat) const
{
    return trackersteps::AnyNeedsHalfSizeImages(drawing, rat.leds);
}

// Stores length and direction of each target colour, so it has to run again after a target colour
// changes. A target of (255, 0, 0) gives length 255 and unit (1, 0, 0).
void QVX_TrackingFunctionLED::UpdateColorVectors(QVX_OneRat& rat)
{
    for (QVX_LED& led : rat.leds) {
        const float r = led.targetColor[0], g = led.targetColor[1], b = led.targetColor[2];
        led.targetLength = std::sqrt(r * r + g * g + b * b);
        // A black target has no direction: its unit components are not numbers and every
        // assignment that uses it loses.
        led.targetUnit = {r / led.targetLength, g / led.targetLength, b / led.targetLength};
    }
}

bool QVX_TrackingFunctionLED::IsAnyLedTooLarge(const QVX_OneRat& rat) const
{
    return trackersteps::AnyTooLarge(fullFrame, rat.leds);
}

bool QVX_TrackingFunctionLED::AreAllLedsSmallEnough(const QVX_OneRat& rat) const { return !IsAnyLedTooLarge(rat); }

// True when at least two LEDs are active and their current blocks have equal position and size,
// which lets TrackFrame segment once for all. It runs before SegmentWindow picks the resolution
// for the frame, so it compares the blocks named by the halfSize values already in the LEDs.
bool QVX_TrackingFunctionLED::WindowsCoincide(const QVX_OneRat& rat) const
{
    if (activeCount < 2)
        return false;
    const QVX_LED* first = nullptr;
    for (const QVX_LED& led : rat.leds) {
        if (!led.active)
            continue;
        const QVX_WindowBlock& b = led.blocks[led.halfSize ? 1 : 0];
        if (!first) {
            first = &led;
            continue;
        }
        const QVX_WindowBlock& f = first->blocks[first->halfSize ? 1 : 0];
        if (b.x0 != f.x0 || b.y0 != f.y0 || b.w != f.w || b.h != f.h)
            return false;
    }
    return true;
}

// ---- Per frame -------------------------------------------------------------------------------

void QVX_TrackingFunctionLED::TrackFrame(QVX_OneRat& rat)
{
    if (activeCount <= 0 || !drawing)
        return;
    // The slots must name the active LEDs: an active count changed without a Prepare would
    // otherwise leave an empty slot in use.
    bool stale = activeCount > kLedCount;
    for (int s = 0; s < activeCount && s < kLedCount && !stale; ++s) {
        const int i = slots[static_cast<std::size_t>(s)];
        stale = i < 0 || !rat.leds[static_cast<std::size_t>(i)].active;
    }
    if (stale) {
        CountActiveLeds(rat);
        AssignSlots(rat);
        if (activeCount <= 0)
            return;
    }
    // MoveZonesOf receives only a tracker pointer and an index, so the rat and arena of the frame
    // in progress are kept here for it.
    currentRat_ = &rat;
    currentArena_ = rat.avcg.arena;
    const int a = activeCount;
    const int l0 = slots[0], l1 = slots[1], l2 = slots[2];
    // A single LED still collects up to three blobs, so the largest one does not win merely by
    // size: colour decides among them.
    if (a == 1) {
        candidateCount = 0;
        SegmentWindow(rat, l0);
        FindBlobs(rat, l0, 3, l0);
        IdentifyThree(rat);
        Finish(rat);
        drawing->ClearContourStore(l0);
    } else if (WindowsCoincide(rat)) {
        // One segmentation and one contour search serve all active LEDs, using the threshold and
        // area limits of the LED in slot 0. The number of blobs kept equals the number of LEDs.
        SegmentWindow(rat, l0);
        candidateCount = 0;
        if (a == 2) {
            FindBlobsShared(rat, 2);
            IdentifyTwo(rat);
        } else {
            FindBlobsShared(rat, 3);
            IdentifyThree(rat);
        }
        Finish(rat);
        drawing->ClearContourStore(0);
    } else {
        // The count is reset once, before the loop, so that the candidates of all windows pile up
        // in one list. Three LEDs with three blobs each give 9, exactly kMaxCandidates. Each LED
        // uses its own contour store, as a shared one would be overwritten by the next window.
        candidateCount = 0;
        for (int s = 0; s < a; ++s) {
            SegmentWindow(rat, slots[static_cast<std::size_t>(s)]);
            FindBlobs(rat, slots[static_cast<std::size_t>(s)], 3, slots[static_cast<std::size_t>(s)]);
        }
        IdentifyThree(rat);
        Finish(rat);
        // The stores are emptied only after Finish, which still scales the contours in them for
        // drawing.
        drawing->ClearContourStore(l0);
        drawing->ClearContourStore(l1);
        if (a == 3)
            drawing->ClearContourStore(l2);
    }
    if (DrawingEnabled() && drawing->Visualiz().showConnections)
        DrawConnections(rat);
}

// The order matters: half-size contours are brought to full size before the LEDs are drawn, and
// the overlay is clipped to the arena before the window update, so dynamic zones drawn during that
// update are not cut by this clipping.
void QVX_TrackingFunctionLED::Finish(QVX_OneRat& rat)
{
    ScaleHalfSizeContours();
    DrawLeds(rat);
    if (DrawingEnabled())
        drawing->ClipOverlayToArena(rat.avcg.arena);
    UpdateWindows(rat, rat.avcg.arena);
    UpdateAveragedCG(rat);
}

void QVX_TrackingFunctionLED::SegmentWindow(QVX_OneRat& rat, int i)
{
    QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
    const QVX_TrackImages& full = drawing->fullImages;
    // The resolution must be chosen first, because ImagesOf and the block index both depend on
    // halfSize.
    led.halfSize = led.ChooseHalfSize(full.halfWidth2, full.halfHeight2, full.quarterWidth, full.quarterHeight) ? 1 : 0;
    QVX_TrackImages& im = ImagesOf(led);
    const cv::Rect r = ClippedWindow(led.blocks[led.halfSize], im.gray);
    if (r.empty() || im.image0.empty())
        return;
    // Only the window is cleared; the rest of each plane keeps whatever it held.
    for (cv::Mat* m : {&im.gray, &im.smoothed, &im.binaryA, &im.contourInput, &im.work5})
        trackwin::SetPlane(At(*m, r.x, r.y), Step(*m), r.width, r.height, 0);
    // The default weights add up to 0.75, so a fully white pixel reaches only about 191. A
    // threshold has to be judged against that range, not against 255.
    trackwin::ColorToGray(At(im.image0, r.x, r.y), Step(im.image0), At(im.gray, r.x, r.y), Step(im.gray), r.width,
                        r.height, grayWeights.data());
    // Pixels below the threshold become 0 and the others keep their gray value: at 120, a 119 is
    // removed and a 120 stays 120. The clamp comes before the narrowing cast, which would turn 300
    // into 44.
    trackwin::Threshold(At(im.gray, r.x, r.y), Step(im.gray), At(im.binaryA, r.x, r.y), Step(im.binaryA), r.width,
                      r.height, static_cast<Ipp8u>(std::clamp(led.ledThreshold, 0, 255)), 0, ippCmpLess);
    // One pass of opening removes specks too small to hold the 3 × 3 element. It works on gray
    // values, so it has to precede the upper limit, which would otherwise punch holes for the
    // erosion to widen.
    if (detailFilter)
        OpenMaskInWindow(im.binaryA, r, 1);
    trackwin::ThresholdInPlace(At(im.binaryA, r.x, r.y), Step(im.binaryA), r.width, r.height, led.upperThreshold, 0,
                             ippCmpGreater);
    // Where the arena mask is 0 the pixel is dropped, so blobs cannot arise there.
    if (drawing->hasZonePolygons)
        trackwin::AndPlane(At(im.arenaMask, r.x, r.y), Step(im.arenaMask), At(im.binaryA, r.x, r.y), Step(im.binaryA),
                         r.width, r.height);
    // The contour search reads contourInput, which leaves binaryA as a separate copy of the
    // finished mask.
    trackwin::CopyPlane(At(im.binaryA, r.x, r.y), Step(im.binaryA), At(im.contourInput, r.x, r.y),
                      Step(im.contourInput), r.width, r.height);
}

// Ranks the contours of one window by area and hands the largest to AddCandidates. `keep` must not
// exceed 3, the size of the ranking arrays, and `store` selects the contour store that is filled.
void QVX_TrackingFunctionLED::FindBlobs(QVX_OneRat& rat, int i, int keep, int store)
{
    QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
    led.found = 0;
    QVX_TrackImages& im = ImagesOf(led);
    const QVX_WindowBlock& b = led.blocks[led.halfSize];
    QVX_ContourStore& s = trackersteps::FindWindowContours(*drawing, store, led.halfSize, b, im.contourInput);
    // The `keep` largest contours strictly between the minimum and maximum area.
    int placeIndex[3] = {-1, -1, -1};
    // The start value -1 lies below any contour area, so the first accepted contour takes place 0.
    int placeArea[3] = {-1, -1, -1};
    for (int c = 0; c < static_cast<int>(s.contours.size()); ++c) {
        const double area = cv::contourArea(s.contours[static_cast<std::size_t>(c)]);
        if (!(area > b.minArea && area < b.maxArea))
            continue;
        for (int p = 0; p < keep; ++p) {
            if (area > placeArea[p]) {
                // Moves smaller entries down one place to make room. With keep = 2 and areas 40,
                // 90, 60 the list goes from 40 to 90, 40 and then to 90, 60.
                for (int q = keep - 1; q > p; --q) {
                    placeArea[q] = placeArea[q - 1];
                    placeIndex[q] = placeIndex[q - 1];
                }
                placeArea[p] = static_cast<int>(area);
                placeIndex[p] = c;
                break;
            }
        }
    }
    // The pairs run from largest to smallest, so larger blobs enter the candidate list first and
    // win when a duplicate follows.
    std::vector<std::pair<int, int>> pairs;
    for (int p = 0; p < keep; ++p)
        if (placeIndex[p] >= 0)
            pairs.emplace_back(store, placeIndex[p]);
    AddCandidates(rat, pairs, i);
}

void QVX_TrackingFunctionLED::FindBlobsShared(QVX_OneRat& rat, int keep) { FindBlobs(rat, slots[0], keep, 0); }

// Computes centre, shape and colour for each listed contour and appends it to the candidates.
// Positions are converted to full-size coordinates, so blobs from half-size and full-size windows
// can be compared. Contours beyond the capacity, empty contours, contours without area and
// duplicates are skipped.
void QVX_TrackingFunctionLED::AddCandidates(QVX_OneRat& rat, const std::vector<std::pair<int, int>>& pairs, int i)
{
    QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
    const bool half = led.halfSize != 0;
    QVX_TrackImages& im = ImagesOf(led);
    const QVX_WindowBlock& b = led.blocks[half ? 1 : 0];
    // One sixty-fourth of the frame area separates small from large blobs: 640 × 480 gives 4800.
    // Without a frame the limit is 0, so any blob with area counts as large.
    const int area64 = fullFrame ? fullFrame->width * fullFrame->height / 64 : 0;
    const QVX_VisualizStruct& vis = drawing->Visualiz();
    for (const auto& [store, index] : pairs) {
        if (store < 0 || index < 0 || candidateCount >= kMaxCandidates)
            continue;
        const auto& contours = drawing->contourStores[static_cast<std::size_t>(store)].contours;
        if (index >= static_cast<int>(contours.size()) || contours[static_cast<std::size_t>(index)].empty())
            continue;
        const std::vector<cv::Point>& contour = contours[static_cast<std::size_t>(index)];
        const cv::Moments mo = cv::moments(contour);
        const cv::Rect box = cv::boundingRect(contour);
        // A half-size pixel covers four full-size pixels, so an area of 50 there is compared as
        // 200.
        const double fullArea = half ? 4.0 * mo.m00 : mo.m00;
        float x = 0.0f, y = 0.0f;
        // Contour points are relative to the window, so the block origin is added: a centroid of
        // 12.5 in a block at x0 = 100 gives 112.5. The test avoids dividing by a zero area.
        if (mo.m00 > 0.0) {
            x = static_cast<float>(b.x0 + mo.m10 / mo.m00);
            y = static_cast<float>(b.y0 + mo.m01 / mo.m00);
        }
        // Blobs up to the limit get their centre from ComputeBlobCentroid instead of the contour
        // moments. The level passed is one below the LED threshold, so 120 becomes 119, and never
        // falls below 0.
        if (!(fullArea > area64)) {
            float p[2] = {0.0f, 0.0f};
            const int level = led.ledThreshold > 0 ? led.ledThreshold - 1 : 0;
            ComputeBlobCentroid(*drawing, im, b, store, index, box, level, p);
            // The result starts at zero, and the moment centre stays in use unless both
            // coordinates come back non-zero.
            if (p[0] != 0.0f && p[1] != 0.0f) {
                x = p[0];
                y = p[1];
            }
        }
        // Doubling comes after the window origin was added, since that origin is in half-size
        // pixels too: 112.5 becomes 225.
        if (half) {
            x *= 2.0f;
            y *= 2.0f;
        }
        // The LED serves as scratch space for the fit, which is copied to the candidate below.
        // Clearing shapeFitted keeps the fit of an earlier blob from being taken for this one's.
        if (DrawingEnabled() && (vis.showContour || vis.fillContour) && fullArea >= area64)
            FitObjectEllipse(*drawing, led, contour);
        else
            led.shapeFitted = 0;
        // Overlapping windows can find the same blob twice. Both axes must be within the distance:
        // with 5, a blob at (105, 95) duplicates one at (100, 100), but one at (106, 100) does
        // not.
        bool duplicate = false;
        for (int k = 0; k < candidateCount && !duplicate; ++k) {
            const QVX_LedCandidate& c = candidates[static_cast<std::size_t>(k)];
            duplicate = std::fabs(c.x - x) <= duplicateDistance && std::fabs(c.y - y) <= duplicateDistance;
        }
        if (duplicate || !(mo.m00 > 0.0))
            continue;
        QVX_LedCandidate& c = candidates[static_cast<std::size_t>(candidateCount)];
        c.contour = contour;
        c.storeIndex = store;
        c.contourIndex = index;
        c.x = x;
        c.y = y;
        // Blob size, area and window origin stay in the resolution of the window, unlike x and y;
        // halfSize tells a reader which one applies.
        c.blobSize = std::max(box.width, box.height);
        c.area = mo.m00;
        c.windowX = b.x0;
        c.windowY = b.y0;
        c.halfSize = led.halfSize;
        c.fitted = led.fitted;
        c.shapeFitted = led.shapeFitted;
        MeasureCandidateColor(rat, i, c);
        // A black mean has length 0, so the unit components below are not numbers and the colour
        // has no direction to match.
        c.colorLength = std::sqrt(c.meanRed * c.meanRed + c.meanGreen * c.meanGreen + c.meanBlue * c.meanBlue);
        c.unit = {c.meanRed / c.colorLength, c.meanGreen / c.colorLength, c.meanBlue / c.colorLength};
        // The count rises only once the entry is complete; a skipped blob leaves no gap.
        ++candidateCount;
    }
}

// Averages the colour image over the filled contour only, so dark background in the window does
// not dilute the colour. If the window is empty or there is no colour image, the means stay 0.
void QVX_TrackingFunctionLED::MeasureCandidateColor(QVX_OneRat& rat, int i, QVX_LedCandidate& c)
{
    QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
    QVX_TrackImages& im = ImagesOf(led);
    const QVX_WindowBlock& b = led.blocks[led.halfSize];
    const cv::Rect r = ClippedWindow(b, im.meanMask);
    c.meanRed = c.meanGreen = c.meanBlue = 0.0f;
    if (r.empty() || im.color3.empty())
        return;
    // Wipes the mask of the previous candidate, whose pixels would otherwise enter this mean.
    trackwin::SetPlane(At(im.meanMask, r.x, r.y), Step(im.meanMask), r.width, r.height, 0);
    // drawContours expects a list of contours. The offset is the block's own origin, not the
    // clipped corner, because the contour points are relative to the block.
    const std::vector<std::vector<cv::Point>> one{c.contour};
    cv::drawContours(im.meanMask, one, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), INT_MAX,
                     cv::Point(b.x0, b.y0));
    double mean[3] = {0, 0, 0};
    for (int coi = 1; coi <= 3; ++coi)
        ippiMean_8u_C3CMR(At(im.color3, r.x, r.y), Step(im.color3), At(im.meanMask, r.x, r.y), Step(im.meanMask),
                          {r.width, r.height}, coi, &mean[coi - 1]);
    // The channels are stored blue, green, red, so the first mean is blue.
    c.meanBlue = static_cast<float>(mean[0]);
    c.meanGreen = static_cast<float>(mean[1]);
    c.meanRed = static_cast<float>(mean[2]);
}

// ---- Redisplay, averaged centre, drawing -------------------------------------------------------

void QVX_TrackingFunctionLED::RedisplayFrame(QVX_OneRat& rat)
{
    QVX_Arena* arena = rat.avcg.arena;
    QVX_TrackObject* objects[kLedCount] = {&rat.leds[0], &rat.leds[1], &rat.leds[2]};
    // Both lambdas capture locals by reference and are valid only until this call returns.
    trackersteps::RedisplayObjects(
        drawing, fullFrame, arena, objects, kLedCount, false, [&](int i) { MoveDynamicZones(rat, i, arena); },
        [&] {
            UpdateAveragedCG(rat);
            if (DrawingEnabled() && drawing->Visualiz().showConnections)
                DrawConnections(rat);
        });
}

void QVX_TrackingFunctionLED::UpdateAveragedCG(QVX_OneRat& rat)
{
    trackersteps::UpdateAveragedCG(rat.avcg, rat.leds, rat.avcg.ledSelected, DrawingEnabled() ? drawing : nullptr);
}

void QVX_TrackingFunctionLED::DrawLeds(QVX_OneRat& rat)
{
    if (DrawingEnabled())
        trackersteps::DrawTrackedContours(*drawing, rat.leds);
}

// Converts stored window points to full-size image points: (10, 5) with offset (100, 50) becomes
// (220, 110). The points change in place and the halfSize flag stays set, so a second run on the
// same contours would double them again. Candidates hold their own copies and are unaffected.
void QVX_TrackingFunctionLED::ScaleHalfSizeContours()
{
    if (!DrawingEnabled() || !drawing->Visualiz().fillAllContours)
        return;
    for (int s = 0; s < 3; ++s) {
        QVX_ContourStore& store = drawing->contourStores[static_cast<std::size_t>(s)];
        if (!store.halfSize)
            continue;
        for (auto& contour : store.contours)
            for (cv::Point& p : contour)
                p = (p + store.halfOffset) * 2;
    }
}

void QVX_TrackingFunctionLED::DrawConnections(const QVX_OneRat& rat)
{
    if (activeCount > 0)
        trackersteps::DrawConnections(drawing, connections, rat.leds);
}

void MoveDynamicZonesTo(QVX_Arena* arena, bool led, int index, float x, float y, const QVX_Frame* frame)
{
    if (!arena)
        return;
    for (auto& zone : arena->zones) {
        // A zone without shapes is skipped because GetShape(0) below needs one.
        if (zone->kind != QVX_ZoneDynamic || zone->GetShapeCount() == 0)
            continue;
        auto* dyn = dynamic_cast<QVX_DynamicZOI*>(zone.get());
        if (!dyn || (led ? dyn->ledNumber : dyn->markerNumber) != index)
            continue;
        // The centre is set before the shape is rasterized, and the polygon and bounding rectangle
        // follow, as each is rebuilt for the moved shape. Without a frame the bounding rectangle
        // is left as it is.
        QVX_Shape* shape = dyn->GetShape(0);
        shape->centerX = x;
        shape->centerY = y;
        shape->Rasterize();
        // The zone's point tests use its combined polygon: rebuild it so that the zone moves.
        dyn->BuildPolygon();
        if (frame)
            dyn->UpdateBoundingRect(frame->width, frame->height);
    }
}

void DrawDynamicZonesAt(QVX_TrackDrawing* drawing, const QVX_Arena* arena, bool led, int index, std::int32_t packed)
{
    if (!drawing || !drawing->drawingEnabled || !arena || packed == kNoPackedPoint)
        return;
    cv::Mat& overlay = drawing->overlay;
    // DrawAtPoint gets a 32-bit pixel pointer with width and height but no row step, so the
    // overlay must have four-byte pixels and no padding between rows.
    if (overlay.empty() || overlay.elemSize() != 4 || !overlay.isContinuous())
        return;
    for (const auto& zone : arena->zones) {
        if (zone->kind != QVX_ZoneDynamic || zone->GetShapeCount() == 0 || !zone->outline)
            continue;
        const auto* dyn = dynamic_cast<const QVX_DynamicZOI*>(zone.get());
        if (!dyn || (led ? dyn->ledNumber : dyn->markerNumber) != index)
            continue;
        // The overlay has the frame's size: the zone is drawn at scale 1.
        dyn->DrawAtPoint(reinterpret_cast<std::uint32_t*>(overlay.data), overlay.cols, overlay.rows, QVX_ZoneDrawStyle{},
                         packed);
        // Rows above and below the point that the drawing may touch: a half width of 20.3 with an
        // outline of 2 gives 21 + 2 + 1 = 24, so a point at y = 100 marks rows 76 to 124.
        const int reach = static_cast<int>(std::ceil(dyn->GetShape(0)->halfWidth)) + dyn->outlineWidth + 1;
        drawing->MarkOverlayRows(PackedY(packed) - reach, PackedY(packed) + reach);
    }
}

// Moves the zones first and then draws them at the LED's packed position. Without a full frame the
// null drawing pointer suppresses the drawing, but the zones still move.
void QVX_TrackingFunctionLED::MoveDynamicZones(QVX_OneRat& rat, int i, QVX_Arena* arena)
{
    const QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
    MoveDynamicZonesTo(arena, true, i, led.Full().x, led.Full().y, fullFrame);
    DrawDynamicZonesAt(fullFrame ? drawing : nullptr, arena, true, i, led.Full().packed);
}

// ---- Windows -----------------------------------------------------------------------------------

void QVX_TrackingFunctionLED::UpdateWindows(QVX_OneRat& rat, const QVX_Arena* arena)
{
    QVX_TrackObject* objects[kLedCount] = {&rat.leds[0], &rat.leds[1], &rat.leds[2]};
    // Set here as well as in TrackFrame, so that MoveZonesOf finds the right rat when the windows
    // are updated outside a tracked frame. The const_cast is needed because moving zones changes
    // the arena.
    currentRat_ = &rat;
    currentArena_ = const_cast<QVX_Arena*>(arena);
    ForEachActiveWithTrackPoints(drawing, objects, kLedCount, [&](int i) { UpdateLedWindow(rat, i, arena); });
}

void QVX_TrackingFunctionLED::UpdateLedWindow(QVX_OneRat& rat, int i, const QVX_Arena* arena)
{
    // All three LEDs are passed along with the index, since the window of a lost LED may be placed
    // at a partner.
    QVX_TrackObject* objects[kLedCount] = {&rat.leds[0], &rat.leds[1], &rat.leds[2]};
    currentRat_ = &rat;
    currentArena_ = const_cast<QVX_Arena*>(arena);
    const QVX_WindowPass pass = trackersteps::WindowPass(this, arena, false);
    QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
    UpdateObjectWindow(objects, kLedCount, i, led.distances.data(), led.largestDistance, pass);
}

// The pointer must be the QVX_TrackingFunctionLED that started the window pass. currentRat_ is
// dereferenced without a test, so UpdateWindows, UpdateLedWindow or TrackFrame must have set it,
// and that rat must still exist.
void QVX_TrackingFunctionLED::MoveZonesOf(void* tracker, int index)
{
    auto* self = static_cast<QVX_TrackingFunctionLED*>(tracker);
    self->MoveDynamicZones(*self->currentRat_, index, self->currentArena_);
}
