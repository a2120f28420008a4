/*
 * Keeps the state an object carries from frame to frame: window geometry in two image sizes, a
 * ring of track points, a speed estimate, drawing colours and, for markers, colour ranges. Init
 * returns an object to the untracked state but leaves its thresholds, colours and area limits
 * alone. UpdateSpeed reads the position in block 0, so that position must be stored before the
 * call. A marker's target colour becomes hue, saturation and value, and the byte range of each
 * must be recomputed when its centre or tolerance changes.
 */
#include "vantor3/processing/trackobject.h"

#include <algorithm>
#include <cmath>

#include "platform/ipp/ippi.h"
#include "vantor3/model/zone.h"

namespace {

std::uint8_t AtLeastOne(std::uint8_t v) { return v ? v : std::uint8_t{1}; }

cv::Scalar ObjectScalar(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return cv::Scalar(AtLeastOne(blue), AtLeastOne(green), AtLeastOne(red), 0);
}

} // namespace

// The storage only grows, so capacity may be smaller than points.size() and indices must wrap at
// capacity. Old points stay in the vector; the first-point flag marks the ring as empty.
void QVX_TrackRing::Reset(int newCapacity)
{
    capacity = std::max(newCapacity, 1);
    if (static_cast<int>(points.size()) < capacity)
        points.resize(static_cast<std::size_t>(capacity), kNoPackedPoint);
    tail = 0;
    head = 0;
    firstPoint = 1;
}

// With tail equal to head, the flag decides between no point and one. A wrapped ring adds both
// runs: capacity 60, tail 50 and head 9 give 60 - 50 + 9 + 1 = 20.
int QVX_TrackRing::Count() const
{
    if (firstPoint && tail == head)
        return 0;
    if (head >= tail)
        return head - tail + 1;
    return capacity - tail + head + 1;
}

QVX_TrackObject::QVX_TrackObject()
{
    ring.Reset(60);
    SetSpeedWindow(2);
}

void QVX_TrackObject::Init(const QVX_TrackRegion& region)
{
    for (int i = 0; i < 2; ++i) {
        QVX_WindowBlock& b = blocks[static_cast<std::size_t>(i)];
        const int div = i == 0 ? 1 : 2;
        // Integer division drops the half pixel, so a bound of 101 becomes 50 in the half-size
        // block.
        b.xmin = region.x0 / div;
        b.ymin = region.y0 / div;
        b.xmax = region.x1 / div;
        b.ymax = region.y1 / div;
        b.x0 = b.xmin;
        b.y0 = b.ymin;
        // The size is one less than the difference of the bounds (0 to 640 gives 639); the clamp
        // keeps an empty region from giving a negative size.
        b.w = std::max(b.xmax - b.xmin - 1, 0);
        b.h = std::max(b.ymax - b.ymin - 1, 0);
        b.size = cv::Size(b.w, b.h);
        b.rect = cv::Rect(b.x0, b.y0, b.w, b.h);
        b.x = b.y = b.prevX = b.prevY = 0.0f;
        b.packed = b.prevPacked = kNoPackedPoint;
        b.objectSize = 0;
        b.area = 0;
        b.vx = b.vy = b.vx2 = b.vy2 = kNoVelocity;
    }
    halfSize = 0;
    wasFound = 0;
    found = 0;
    lostCount = 0;
    storeIndex = -1;
    contourIndex = -1;
    contourOffset = cv::Point();
    shapeFitted = 0;
    ring.Reset(ring.capacity);
    speed = 0.0f;
    speedX = 0.0f;
    speedY = 0.0f;
    // Old positions stay in speedRing, but a count of 0 keeps them out of the result until a whole
    // window has been overwritten.
    speedCount = 0;
    speedHead = 0;
}

// The gap between the two pairs of limits prevents flicker between image sizes. With up limits of
// 100 and down limits of 80, a window 120 wide gives true, 70 x 70 gives false and 90 x 90 keeps
// the flag.
bool QVX_TrackObject::ChooseHalfSize(int upWidth, int upHeight, int downWidth, int downHeight) const
{
    const QVX_WindowBlock& b = blocks[0];
    if (upWidth < b.w || upHeight < b.h)
        return true;
    if (b.w < downWidth && b.h < downHeight)
        return false;
    return halfSize != 0;
}

void QVX_TrackObject::SetSpeedWindow(int frames)
{
    // UpdateSpeed divides by the window minus 1, so a window of 1 would give a time span of zero.
    speedWindow = std::max(frames, 2);
    speedRing.assign(static_cast<std::size_t>(speedWindow), cv::Point2f());
    speedCount = 0;
    speedHead = 0;
}

void QVX_TrackObject::UpdateSpeed()
{
    // The window length is a public field; a direct change is caught here and restarts the ring
    // empty.
    if (speedRing.size() != static_cast<std::size_t>(speedWindow))
        SetSpeedWindow(speedWindow);
    speedRing[static_cast<std::size_t>(speedHead)] = cv::Point2f(blocks[0].x, blocks[0].y);
    speedHead = (speedHead + 1) % speedWindow;
    speedCount = std::min(speedCount + 1, speedWindow);
    // Until the ring is full, the three speeds keep their last values.
    if (speedCount < speedWindow || frameInterval <= 0.0)
        return;
    // After the append the oldest point sits at the head and the newest just before it.
    const cv::Point2f oldest = speedRing[static_cast<std::size_t>(speedHead)];
    const cv::Point2f newest = speedRing[static_cast<std::size_t>((speedHead + speedWindow - 1) % speedWindow)];
    const double dx = newest.x - oldest.x, dy = newest.y - oldest.y;
    // Five points 0.04 s apart span 0.16 s, so a net move of 3 and 4 pixels gives speed 31.25,
    // speedX 18.75 and speedY 25. A path that returns to its start gives 0.
    const double span = (speedWindow - 1) * frameInterval;
    speed = static_cast<float>(std::sqrt(dx * dx + dy * dy) / span);
    speedX = static_cast<float>(std::fabs(dx) / span);
    speedY = static_cast<float>(std::fabs(dy) / span);
}

void QVX_TrackObject::SetTrackColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    trackScalar = ObjectScalar(red, green, blue);
    trackColor = (AtLeastOne(red) << 16) | (AtLeastOne(green) << 8) | AtLeastOne(blue);
}
void QVX_TrackObject::SetCGColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    cgScalar = ObjectScalar(red, green, blue);
}
void QVX_TrackObject::SetContourColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    contourScalar = ObjectScalar(red, green, blue);
}
void QVX_TrackObject::SetFillColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    fillScalar = ObjectScalar(red, green, blue);
}
void QVX_TrackObject::SetTrackingWindowColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    windowScalar = ObjectScalar(red, green, blue);
}

QVX_LED::QVX_LED() { SetDefaults(); }

void QVX_LED::SetDefaults()
{
    jitterFilter = 1;
    ledThreshold = 130;
    upperThreshold = 230;
    distances = {-1.0f, -1.0f, -1.0f};
    largestDistance = -1.0f;
}

QVX_Marker::QVX_Marker() { SetDefaults(); }

void QVX_Marker::SetDefaults()
{
    jitterFilter = 1;
    colorTable.reset();
    markerThreshold = 230;
    sensitivityThreshold = 255;
    hue = 0;
    hueTolerance = 20;
    saturation = 0;
    saturationTolerance = 20;
    value = 0;
    valueTolerance = 20;
    distances.fill(-1.0f);
    largestDistance = -1.0f;
    // The ranges derive from the fields above, so they come last.
    UpdateHueRange();
    UpdateSaturationRange();
    UpdateValueRange();
}

void QVX_Marker::UpdateHsvFromTargetColor()
{
    // The target colour is stored red first, while the conversion expects blue first.
    const Ipp8u bgr[3] = {targetColor[2], targetColor[1], targetColor[0]};
    Ipp8u hsv[3] = {0, 0, 0};
    ippiBGRToHSV_8u_C3R(bgr, 3, hsv, 3, {1, 1});
    hue = static_cast<std::uint16_t>(hsv[0] * 360 / 255);
    saturation = static_cast<std::uint8_t>(hsv[1] * 100 / 255);
    value = static_cast<std::uint8_t>(hsv[2] * 100 / 255);
    UpdateHueRange();
    UpdateSaturationRange();
    UpdateValueRange();
}

// Hue is a circle, so the range may run through 0 and then hueLow exceeds hueHigh. Hue 350 with
// tolerance 20 gives 330 and 10 degrees, stored as 233 and 7.
void QVX_Marker::UpdateHueRange()
{
    int low = hue - hueTolerance;
    if (low < 0)
        low += 360;
    int high = hue + hueTolerance;
    if (high > 360)
        high -= 360;
    hueLow = static_cast<std::uint16_t>(std::floor(low * 255.0 / 360.0));
    hueHigh = static_cast<std::uint16_t>(std::floor(high * 255.0 / 360.0));
}

// floor(percent x 2.55) computed in integers: in double, 100 x 2.55 is 254.99999999999997 and
// floors to 254, so a fully saturated or fully bright pixel (255) could never match.
static std::uint8_t PercentToByte(int percent)
{
    return static_cast<std::uint8_t>(std::clamp(percent, 0, 100) * 255 / 100);
}

// Saturation does not wrap; it stops at 0 and 100 percent. For 90 with tolerance 20 the range is
// 70 to 100 percent, stored as 178 to 255.
void QVX_Marker::UpdateSaturationRange()
{
    saturationLow = PercentToByte(std::max(saturation - saturationTolerance, 0));
    saturationHigh = PercentToByte(std::min(saturation + saturationTolerance, 100));
}

void QVX_Marker::UpdateValueRange()
{
    valueLow = PercentToByte(std::max(value - valueTolerance, 0));
    valueHigh = PercentToByte(std::min(value + valueTolerance, 100));
}

QVX_AvCG::QVX_AvCG()
{
    markerSelected.fill(1);
    ledSelected.fill(1);
}

// An arena without shapes rejects nothing. Otherwise the fractions are cut off, not rounded,
// before the test: 99.9 is tested as 99.
bool QVX_AvCG::InArena(float px, float py) const
{
    if (!arena || arena->GetShapeCount() <= 0)
        return true;
    return arena->ContainsPoint(static_cast<int>(px), static_cast<int>(py));
}
