/*
 * Finds one body per frame inside its search window and places the window for the next frame.
 * ProcessFrame picks the full or half scale, segments the window into a mask, lets FinishMask
 * clean it, has FindBodyContour turn it into a position in rat.body, and ends with UpdateWindows
 * for motion, speed and window. body.halfSize selects the images, the window block and the area
 * limit, so it must not change within a frame. ProcessStoredFrame skips the segmentation and works
 * from a position already in the body.
 */
#include "vantor3/processing/bodytracker.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "platform/ipp/ippi.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/windowops.h"
#include "vantor3/processing/searchwindow.h"
#include "vantor3/processing/trackimage.h"

namespace {

// The x offset uses the element size, so the same call serves gray planes and colour images.
Ipp8u* At(cv::Mat& m, int x, int y) { return m.data + static_cast<std::size_t>(y) * m.step + x * m.elemSize(); }
int Step(const cv::Mat& m) { return static_cast<int>(m.step); }

// The empty kernel means a 3 x 3 square, so one iteration moves an edge by one pixel. With no
// iterations dst is not written at all, which matters when it is a different image from src.
void Morph(cv::Mat& src, cv::Mat& dst, bool dilate, int iterations)
{
    if (iterations <= 0)
        return;
    if (dilate)
        cv::dilate(src, dst, cv::Mat(), cv::Point(-1, -1), iterations, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());
    else
        cv::erode(src, dst, cv::Mat(), cv::Point(-1, -1), iterations, cv::BORDER_CONSTANT,
                  cv::morphologyDefaultBorderValue());
}

} // namespace

QVX_TrackingFunctionBody::QVX_TrackingFunctionBody() = default;

// The buffers belong to this object, whoever filled the slots.
QVX_TrackingFunctionBody::~QVX_TrackingFunctionBody()
{
    for (std::uint8_t*& b : buffers)
        FreeAlignedBuffer(b);
}

// The drawing is borrowed and not freed here; null detaches it. Both scales start again with
// binaryA as the mask to write.
void QVX_TrackingFunctionBody::SetDrawing(QVX_TrackDrawing* member)
{
    drawing = member;
    if (!drawing)
        return;
    drawing->ClearContourStores();
    drawing->fullImages.currentMask = &drawing->fullImages.binaryA;
    drawing->halfImages.currentMask = &drawing->halfImages.binaryA;
}

void QVX_TrackingFunctionBody::ResetRegions()
{
    if (!drawing)
        return;
    drawing->fullImages.ClearWorkPlanes();
    drawing->halfImages.ClearWorkPlanes();
    const cv::Mat& image0 = drawing->fullImages.image0;
    // An image not yet allocated has 0 columns and rows; the clamp keeps the size at 0 instead of
    // -1.
    const cv::Rect whole(0, 0, std::max(image0.cols - 1, 0), std::max(image0.rows - 1, 0));
    currentRect = whole;
    previousRect = whole;
}

void QVX_TrackingFunctionBody::ResetForGeometry()
{
    ResetRegions();
    if (drawing) {
        drawing->fullImages.currentMask = &drawing->fullImages.binaryA;
        drawing->halfImages.currentMask = &drawing->halfImages.binaryA;
    }
    // Masks from before the change must not be compared with new ones. MeasureMotion reports 0
    // until it has two masks again.
    currentMask = nullptr;
    previousMask = nullptr;
}

void QVX_TrackingFunctionBody::SetDefaults()
{
    contourTreatment = 0;
    detailFilter = 0;
    closeContourLevel = 0;
    objectBackgroundType = 0;
    useBackground = 0;
    setUpComputed = 0;
    motionMeasureOn = 0;
    motionValue = 0;
    motionFraction = 0.0f;
    currentMask = nullptr;
    previousMask = nullptr;
    ResetRegions();
}

bool QVX_TrackingFunctionBody::ChooseHalfSize(const QVX_OneRat& rat) const
{
    if (!drawing)
        return false;
    const QVX_TrackImages& full = drawing->fullImages;
    return rat.body.ChooseHalfSize(full.halfWidth2, full.halfHeight2, full.quarterWidth, full.quarterHeight);
}

// Large means more than a quarter of the full frame: above 76800 pixels for 640 x 480. A body that
// was not found, or a missing frame, is not large, so IsBodySmall is then true.
bool QVX_TrackingFunctionBody::IsBodyLarge(const QVX_OneRat& rat) const
{
    if (!fullFrame)
        return false;
    return rat.body.found && rat.body.Full().area > fullFrame->width * fullFrame->height / 4;
}

// Clips the window of the current scale to the image. A window wholly outside gives an empty
// rectangle, which the segmenting methods test before they form pixel addresses.
cv::Rect QVX_TrackingFunctionBody::Window(const QVX_OneRat& rat, const cv::Mat& image) const
{
    const QVX_WindowBlock& b = rat.body.blocks[rat.body.halfSize ? 1 : 0];
    return cv::Rect(b.x0, b.y0, b.w, b.h) & cv::Rect(0, 0, image.cols, image.rows);
}

void QVX_TrackingFunctionBody::ProcessFrame(QVX_OneRat& rat)
{
    if (!drawing)
        return;
    // Must come first: Images and Window read this flag in the steps that follow.
    rat.body.halfSize = ChooseHalfSize(rat) ? 1 : 0;
    // The option alone is not enough; until a background image has been taken, the gray threshold
    // is used.
    if (useBackground && setUpComputed)
        SegmentBackground(rat);
    else
        SegmentThreshold(rat);
    FindBodyContour(rat);
    if (DrawingEnabled()) {
        drawing->ClearOverlayImage();
        drawing->DrawStoredContours(rat.body);
        if (rat.body.found)
            drawing->DrawObjectContour(rat.body);
        drawing->ClipOverlayToArena(rat.avcg.arena);
    }
    UpdateWindows(rat);
    // Cleared last, because the body refers to its contour by index into these stores while it is
    // drawn.
    drawing->ClearContourStores();
}

void QVX_TrackingFunctionBody::SegmentThreshold(QVX_OneRat& rat)
{
    QVX_TrackImages& im = Images(rat);
    if (!im.currentMask)
        im.currentMask = &im.binaryA;
    cv::Mat& mask = *im.currentMask;
    const cv::Rect r = Window(rat, im.gray);
    if (r.empty() || im.image0.empty())
        return;
    // Only the window is cleared, so a step that writes nothing there leaves zeros and not pixels
    // of an earlier frame.
    for (cv::Mat* m : {&im.gray, &im.smoothed, &im.morphology, &mask, &im.work5})
        trackwin::SetPlane(At(*m, r.x, r.y), Step(*m), r.width, r.height, 0);
    trackwin::ColorToGray(At(im.image0, r.x, r.y), Step(im.image0), At(im.gray, r.x, r.y), Step(im.gray), r.width,
                        r.height, grayWeights.data());
    // The threshold is mirrored for dark objects: with 200, type 0 keeps gray values below 55,
    // while type 1 keeps those above 200. Any other type leaves the cleared mask empty, so no body
    // is found.
    const int t = std::clamp(rat.body.bodyThreshold, 0, 255);
    bool segmented = true;
    if (objectBackgroundType == 0)
        trackwin::Threshold(At(im.gray, r.x, r.y), Step(im.gray), At(mask, r.x, r.y), Step(mask), r.width, r.height,
                          static_cast<Ipp8u>(255 - t), 255, ippCmpLess);
    else if (objectBackgroundType == 1)
        trackwin::Threshold(At(im.gray, r.x, r.y), Step(im.gray), At(mask, r.x, r.y), Step(mask), r.width, r.height,
                          static_cast<Ipp8u>(t), 255, ippCmpGreater);
    else
        segmented = false;
    if (segmented)
        trackwin::ThresholdInPlace(At(mask, r.x, r.y), Step(mask), r.width, r.height, 255, 0, ippCmpLess);
    FinishMask(rat);
}

// Uses the absolute difference from the background, so a body may be darker or brighter than it;
// objectBackgroundType plays no part here.
void QVX_TrackingFunctionBody::SegmentBackground(QVX_OneRat& rat)
{
    QVX_TrackImages& im = Images(rat);
    if (!im.currentMask)
        im.currentMask = &im.binaryA;
    cv::Mat& mask = *im.currentMask;
    const cv::Rect r = Window(rat, im.gray);
    if (r.empty() || im.image0.empty() || im.background.empty())
        return;
    const Ipp8u clear[3] = {static_cast<Ipp8u>(clearValue[0]), static_cast<Ipp8u>(clearValue[1]),
                            static_cast<Ipp8u>(clearValue[2])};
    if (im.difference.channels() == 4)
        trackwin::SetColor3(At(im.difference, r.x, r.y), Step(im.difference), r.width, r.height, clear);
    for (cv::Mat* m : {&im.gray, &im.smoothed, &mask, &im.morphology, &im.work5})
        trackwin::SetPlane(At(*m, r.x, r.y), Step(*m), r.width, r.height, 0);
    cv::absdiff(im.image0, im.background, im.difference);
    trackwin::ColorToGray(At(im.difference, r.x, r.y), Step(im.difference), At(im.gray, r.x, r.y), Step(im.gray),
                        r.width, r.height, grayWeights.data());
    // The filtered area stays two pixels away from the image edges, and x2 and y2 are inclusive. A
    // window from x = 0 with width 100 in a 640 pixel image is filtered from 2 to 99. Window
    // pixels left out remain 0 in the smoothed plane and so never pass the threshold.
    const int x1 = std::max(r.x, 2), x2 = std::min(r.x + r.width - 1, im.gray.cols - 3);
    const int y1 = std::max(r.y, 2), y2 = std::min(r.y + r.height - 1, im.gray.rows - 3);
    cv::Mat* source = &im.gray;
    // An area under 5 pixels in either direction is not smoothed, and the threshold then reads the
    // gray plane directly.
    if (x2 - x1 + 1 >= 5 && y2 - y1 + 1 >= 5) {
        ippiFilterGaussian3x3_8u_C1R(At(im.gray, x1, y1), Step(im.gray), At(im.smoothed, x1, y1), Step(im.smoothed),
                                     {x2 - x1 + 1, y2 - y1 + 1}, 0.35f);
        source = &im.smoothed;
    }
    // The comparison is strict, so even a threshold of 0 leaves out pixels equal to the
    // background.
    trackwin::Threshold(At(*source, r.x, r.y), Step(*source), At(mask, r.x, r.y), Step(mask), r.width, r.height,
                      static_cast<Ipp8u>(std::clamp(rat.body.bodyThreshold, 0, 255)), 255, ippCmpGreater);
    trackwin::ThresholdInPlace(At(mask, r.x, r.y), Step(mask), r.width, r.height, 255, 0, ippCmpLess);
    FinishMask(rat);
}

// Cleans the mask, limits it to the arena and hands a copy to FindBodyContour. Treatment 1 closes
// gaps by growing and then shrinking; 2 only shrinks, which removes specks but also thins the
// body; 3 removes thin parts yet keeps the outline of the rest.
void QVX_TrackingFunctionBody::FinishMask(QVX_OneRat& rat)
{
    QVX_TrackImages& im = Images(rat);
    cv::Mat& mask = *im.currentMask;
    const cv::Rect r = Window(rat, mask);
    switch (contourTreatment) {
    case 1:
        Morph(mask, mask, true, closeContourLevel);
        Morph(mask, mask, false, closeContourLevel);
        break;
    case 2:
        Morph(mask, mask, false, detailFilter);
        break;
    case 3:
        // With level 0 Morph would not write the morphology plane, and the AND with its cleared
        // pixels would wipe the mask.
        if (closeContourLevel > 0) {
            Morph(mask, im.morphology, false, closeContourLevel);
            // Grows 4 pixels more than was eroded, and the AND below cuts the result back to the
            // original mask. At level 2 a 3 pixel wide tail vanishes, while a core 20 wide shrinks
            // to 16, grows to 28 and ends at 20 again.
            Morph(im.morphology, im.morphology, true, closeContourLevel + 4);
            trackwin::AndPlane(At(im.morphology, r.x, r.y), Step(im.morphology), At(mask, r.x, r.y), Step(mask),
                             r.width, r.height);
        }
        break;
    default:
        break;
    }
    // Done after the morphology, since growing can push the mask across the arena border.
    if (drawing->hasZonePolygons)
        trackwin::AndPlane(At(im.arenaMask, r.x, r.y), Step(im.arenaMask), At(mask, r.x, r.y), Step(mask), r.width,
                         r.height);
    // Contours are searched in a copy, which leaves the mask itself for the motion measurement.
    trackwin::CopyPlane(At(mask, r.x, r.y), Step(mask), At(im.contourInput, r.x, r.y), Step(im.contourInput), r.width,
                      r.height);
}

// Takes the largest contour above the minimum area and writes size, area and centre for both
// scales, whichever one was searched. found stays 0 when no contour qualifies, and the old
// position is then left as it was.
void QVX_TrackingFunctionBody::FindBodyContour(QVX_OneRat& rat)
{
    QVX_WholeBody& body = rat.body;
    body.found = 0;
    const bool half = body.halfSize != 0;
    QVX_TrackImages& im = Images(rat);
    QVX_WindowBlock& b = body.blocks[half ? 1 : 0];
    const cv::Rect r = Window(rat, im.contourInput);
    QVX_ContourStore& store = drawing->contourStores[0];
    store.contours.clear();
    store.halfSize = body.halfSize;
    // Contour points count from the window corner, so the store remembers that corner in the slot
    // of the scale in use.
    store.offset = half ? cv::Point() : cv::Point(b.x0, b.y0);
    store.halfOffset = half ? cv::Point(b.x0, b.y0) : cv::Point();
    if (!r.empty()) {
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(im.contourInput(r), store.contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    }
    // Half scale halves both directions, so a minimum area of 400 becomes 100.
    const double minArea = half ? body.bodyMinArea / 4 : body.bodyMinArea;
    int chosen = -1;
    double best = -1.0;
    for (int c = 0; c < static_cast<int>(store.contours.size()); ++c) {
        const double area = cv::contourArea(store.contours[static_cast<std::size_t>(c)]);
        // Of equal areas the first wins. The strict test against a minimum of 0 or more also keeps
        // out contours without area, which the centre computation could not divide by.
        if (area > best && area > minArea) {
            best = area;
            chosen = c;
        }
    }
    if (chosen < 0) {
        // With no mask, motion reads 0 for this frame and also for the next found one, which has
        // nothing to be compared with.
        currentMask = nullptr;
    } else {
        const std::vector<cv::Point>& contour = store.contours[static_cast<std::size_t>(chosen)];
        bodyRect = cv::boundingRect(contour);
        const cv::Moments mo = cv::moments(contour);
        // The centroid is relative to the window corner, so the corner is added to get image
        // coordinates.
        const float cx = static_cast<float>(mo.m10 / mo.m00 + b.x0), cy = static_cast<float>(mo.m01 / mo.m00 + b.y0);
        const int size = std::max(bodyRect.width, bodyRect.height);
        // Lengths scale by 2 and areas by 4: a half-size body of 30 pixels and area 500 is stored
        // as 60 and 2000 at full size.
        if (half) {
            body.Half().objectSize = size;
            body.Full().objectSize = 2 * size;
            body.Half().area = static_cast<int>(mo.m00);
            body.Full().area = static_cast<int>(mo.m00) * 4;
        } else {
            body.Full().objectSize = size;
            body.Half().objectSize = size / 2;
            body.Full().area = static_cast<int>(mo.m00);
            body.Half().area = static_cast<int>(mo.m00 * 0.25);
        }
        const float fx = half ? 2.0f * cx : cx, fy = half ? 2.0f * cy : cy;
        bool take = true;
        // A centre that moved no further than the radius for this area keeps its old position,
        // though the body still counts as found. Distance and area are both taken at full scale,
        // so the filter acts alike at either size.
        if (body.jitterFilter && body.wasFound) {
            const double dx = fx - body.Full().x, dy = fy - body.Full().y;
            take = std::sqrt(dx * dx + dy * dy) > RadiusPolynomial(half ? mo.m00 * 4.0 : mo.m00);
        }
        if (take) {
            body.Full().x = fx;
            body.Full().y = fy;
            body.Half().x = fx * 0.5f;
            body.Half().y = fy * 0.5f;
            body.Full().packed = PackRoundedPoint(body.Full().x, body.Full().y);
            body.Half().packed = PackRoundedPoint(body.Half().x, body.Half().y);
        }
        body.found = 1;
        body.storeIndex = 0;
        body.contourIndex = chosen;
        if (half) {
            body.contourOffset = cv::Point();
            ShiftContourPoints(*drawing, body, b.x0, b.y0);
        } else {
            body.contourOffset = cv::Point(b.x0, b.y0);
        }
        // The mask just used is kept for comparison, and the next frame writes the other plane.
        // Without the swap both pointers would name the same image and no change would be seen.
        if (motionMeasureOn) {
            currentMask = im.currentMask;
            currentRect = r;
            im.currentMask = im.currentMask == &im.binaryA ? &im.binaryB : &im.binaryA;
        }
    }
    if (DrawingEnabled() && half && drawing->Visualiz().fillAllContours) {
        for (auto& c : store.contours)
            for (cv::Point& p : c)
                p = (p + cv::Point(b.x0, b.y0)) * 2;
    }
}

// Motion is the share of changed pixels in the union of the last two masks. Two masks of 175
// pixels that share 150 have a union of 200 and 50 changed pixels, so the fraction is 0.25 and
// motionValue is 255.
void QVX_TrackingFunctionBody::MeasureMotion()
{
    // A change between full and half size also ends here, as masks of different height cannot be
    // compared.
    if (!currentMask || !previousMask || currentMask->rows != previousMask->rows || !drawing) {
        motionValue = 0;
    } else {
        // The work planes must match the masks in size, so the scale is told from the mask's
        // dimensions.
        QVX_TrackImages& im = currentMask->rows == drawing->halfImages.binaryA.rows &&
                                      currentMask->cols == drawing->halfImages.binaryA.cols
                                  ? drawing->halfImages
                                  : drawing->fullImages;
        // Covers both windows, because the body may have left the previous one.
        const cv::Rect u = (currentRect | previousRect) & cv::Rect(0, 0, currentMask->cols, currentMask->rows);
        double unionSum = 0.0, changeSum = 0.0;
        if (!u.empty()) {
            trackwin::OrPlanes(At(*previousMask, u.x, u.y), Step(*previousMask), At(*currentMask, u.x, u.y),
                             Step(*currentMask), At(im.motionUnion, u.x, u.y), Step(im.motionUnion), u.width,
                             u.height);
            trackwin::SumPlane(At(im.motionUnion, u.x, u.y), Step(im.motionUnion), u.width, u.height, &unionSum);
        }
        if (!(unionSum > 0.0)) {
            motionValue = 0;
            motionFraction = 0.0f;
        } else {
            trackwin::XorPlanes(At(*previousMask, u.x, u.y), Step(*previousMask), At(*currentMask, u.x, u.y),
                              Step(*currentMask), At(im.motionChange, u.x, u.y), Step(im.motionChange), u.width,
                              u.height);
            trackwin::SumPlane(At(im.motionChange, u.x, u.y), Step(im.motionChange), u.width, u.height, &changeSum);
            const double fraction = std::min(changeSum / unionSum, 1.0);
            motionFraction = fraction == 0.0 ? 1.0f : static_cast<float>(fraction);
            motionValue = static_cast<std::uint16_t>(fraction * 1023.0);
            // At least 1 after a measurement, so a still body differs from the 0 that stands for
            // no measurement.
            if (motionValue == 0)
                motionValue = 1;
        }
    }
    // Also stored when null, so a lost frame breaks the chain of comparisons.
    previousMask = currentMask;
    previousRect = currentRect;
}

// Works on the block of the scale in use. A found body sets the window size, the speed and a
// window around its path; a lost one is carried on at its last speed for a few frames and is then
// given up.
void QVX_TrackingFunctionBody::UpdateWindows(QVX_OneRat& rat)
{
    QVX_WholeBody& body = rat.body;
    const QVX_Arena* arena = rat.avcg.arena;
    const bool half = body.halfSize != 0;
    QVX_WindowBlock& b = body.blocks[half ? 1 : 0];
    QVX_WindowBlock& o = body.blocks[half ? 0 : 1];
    const double dt = body.frameInterval;
    const int m = half ? kMinWindowHalf : kMinWindowFull;
    const bool canDraw = drawing && fullFrame;
    QVX_TrackObject::UpdateSpeedThunk(body);
    // A component at or below kNoVelocity marks an unknown speed; one valid component is enough to
    // predict.
    auto known = [&] { return b.vx > kNoVelocity || b.vy > kNoVelocity; };
    // Moves the position by one frame interval at constant speed and puts the window there: from x
    // = 100 at 50 per second, 0.04 s gives 102.
    auto advance = [&] {
        b.x = static_cast<float>(b.x + b.vx * dt);
        b.y = static_cast<float>(b.y + b.vy * dt);
        b.packed = PackRoundedPoint(b.x, b.y);
        ComputeSearchWindow(b, b.packed, b.packed, b.windowSize, arena, half);
    };
    if (body.found) {
        if (canDraw) {
            drawing->AddTrackPoint(body, body.Full().packed, *fullFrame, arena);
            drawing->DrawObject(body, *fullFrame, arena, false);
        }
        // One and a half times the body, but not under the scale's minimum: a body of 60 asks for
        // 90.
        const int size = std::max(static_cast<int>(1.5 * b.objectSize), m);
        // The size follows only changes above 20 percent, so it does not flicker with the outline.
        // A window of 100 stays when 90 is asked for and changes for 70. Testing for 0 first also
        // guards the division.
        if (b.windowSize <= 0 ||
            std::fabs(static_cast<float>(b.windowSize - size)) / static_cast<float>(b.windowSize) > 0.2f) {
            b.windowSize = size;
            o.windowSize = half ? 2 * size : size / 2;
        }
        body.lostCount = 0;
        MeasureMotion();
        if (body.wasFound) {
            // Window and speed both need the previous position, so they come before it is
            // overwritten below.
            ComputeSearchWindow(b, b.packed, b.prevPacked, b.windowSize, arena, half);
            // Without a time step the last speed is kept.
            if (dt > 0.0) {
                b.vx = static_cast<float>((b.x - b.prevX) / dt);
                b.vy = static_cast<float>((b.y - b.prevY) / dt);
            }
            b.prevX = b.x;
            b.prevY = b.y;
            b.prevPacked = b.packed;
        } else {
            // First sighting after a loss: the stored previous point is no measured neighbour, so
            // speed restarts at 0 and the window is built from the current point alone.
            b.prevX = b.x;
            b.prevY = b.y;
            b.prevPacked = b.packed;
            ComputeSearchWindow(b, b.packed, b.packed, b.windowSize, arena, half);
            b.vx = b.vy = 0.0f;
            body.wasFound = 1;
        }
    } else {
        if (canDraw) {
            drawing->AddTrackPoint(body, kNoPackedPoint, *fullFrame, arena);
            drawing->DrawTrackingWindow(body);
        }
        MeasureMotion();
        if (body.wasFound) {
            // First lost frame: the predicted place also becomes the previous one, and clearing
            // wasFound makes the next sighting start afresh.
            if (known())
                advance();
            b.prevX = b.x;
            b.prevY = b.y;
            b.prevPacked = b.packed;
            ++body.lostCount;
            body.wasFound = 0;
        } else {
            // Holds the count before this frame. After a found frame the first loss makes it 1,
            // the next four see 1 to 4 and go on predicting, and the sixth sees 5 and resets the
            // position to 0.
            const int old = body.lostCount++;
            if (old > 4) {
                b.x = b.y = b.prevX = b.prevY = 0.0f;
                b.packed = b.prevPacked = 0;
                ComputeSearchWindow(b, 0, 0, b.windowSize, arena, half);
            } else if (known()) {
                // A window at its minimum leaves little room for an error in the prediction, so it
                // is widened before the search goes on.
                if (b.windowSize <= m) {
                    b.windowSize = half ? 100 : 200;
                    o.windowSize = half ? 2 * b.windowSize : b.windowSize / 2;
                }
                advance();
            }
        }
    }
    // Only the block in use was moved above, so this has to come last for the other scale to
    // follow the final values.
    MirrorObjectBlocks(body, arena);
}

// Runs a frame whose position is already in the body, without segmenting or moving the search
// window.
void QVX_TrackingFunctionBody::ProcessStoredFrame(QVX_OneRat& rat)
{
    QVX_WholeBody& body = rat.body;
    const QVX_Arena* arena = rat.avcg.arena;
    if (drawing)
        drawing->ClearOverlayImage();
    QVX_TrackObject::UpdateSpeedThunk(body);
    QVX_WindowBlock& f = body.Full();
    // A position outside the arena counts as not found; an arena without shapes sets no limit.
    if (body.found && arena && arena->GetShapeCount() > 0 &&
        !arena->ContainsPoint(static_cast<int>(f.x), static_cast<int>(f.y)))
        body.found = 0;
    if (drawing && fullFrame) {
        // A lost frame still adds an entry, marked with kNoPackedPoint.
        drawing->AddTrackPoint(body, body.found ? f.packed : kNoPackedPoint, *fullFrame, arena);
        if (body.found)
            drawing->DrawObject(body, *fullFrame, arena, true);
    }
    body.wasFound = body.found;
    // Renewed at the end, after the speed update at the top has run with the values of the frame
    // before.
    f.prevX = f.x;
    f.prevY = f.y;
    f.prevPacked = f.packed;
}
