/*
 * Turns calibration bars laid over a video frame into real units per pixel for each axis.
 * InitForFrameSize and Rescale both end in UpdateScale, which divides a bar's real length by its
 * length in pixels. With two bars each axis has its own; with one bar, at whatever angle it lies,
 * both axes share the same factor.
 */
#include "vantor3/devices/calibrdirectview.h"

#include "vantor3/core/norvlog.h"

#include <cmath>
#include <cstdlib>

void QVX_CalibrDirectView::Reset(int width, int height)
{
    useCalibration = 0;
    horizontalBarLength = 100.0;
    verticalBarLength = 100.0;
    oneBarLength = 100.0;
    units = 0;
    barType = 0;
    barParam = 2;
    // For width 640, halfW is 320 and quarterW is 160, so the horizontal bar runs from x 160 to x
    // 480 on the middle row.
    const int halfW = width / 2;
    const int halfH = height / 2;
    const int quarterW = halfW / 2;
    const int quarterH = halfH / 2;
    horizontalBarEnds[0] = {quarterW, halfH};
    horizontalBarEnds[1] = {quarterW + halfW, halfH};
    verticalBarEnds[0] = {halfW, quarterH};
    verticalBarEnds[1] = {halfW, quarterH + halfH};
    oneBarEnds[0] = horizontalBarEnds[0];
    oneBarEnds[1] = horizontalBarEnds[1];
    barColor[0] = 0;
    barColor[1] = 255;
    barColor[2] = 0;
}

void QVX_CalibrDirectView::InitForFrameSize(int width, int height)
{
    if (!barsPlaced)
        Reset(width, height);
    UpdateScale();
}

void QVX_CalibrDirectView::UpdateScale()
{
    // The axes are independent here: a zero extent on one keeps its old factor while the other is
    // still updated. 100 units over 320 pixels give 0.3125.
    if (barType != 0) {
        const int pixelsX = std::abs(horizontalBarEnds[0].x - horizontalBarEnds[1].x);
        const int pixelsY = std::abs(verticalBarEnds[0].y - verticalBarEnds[1].y);
        if (pixelsX > 0)
            unitsPerPixelX = horizontalBarLength / pixelsX;
        if (pixelsY > 0)
            unitsPerPixelY = verticalBarLength / pixelsY;
        if (pixelsX <= 0 || pixelsY <= 0) {
            TheNorvLog().SetLocation(__FILE__, __LINE__, 0);
            TheNorvLog().Log("Calibration bar of zero length refused; previous scale kept");
        }
        return;
    }
    const float dx = static_cast<float>(oneBarEnds[0].x - oneBarEnds[1].x);
    const float dy = static_cast<float>(oneBarEnds[0].y - oneBarEnds[1].y);
    // Truncated to whole pixels: ends 3 apart in x and 4 in y give 5. Whole-number ends give 0
    // only when they coincide.
    const int pixels = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    if (pixels <= 0) {
        TheNorvLog().SetLocation(__FILE__, __LINE__, 0);
        TheNorvLog().Log("Calibration bar of zero length refused; previous scale kept");
        return;
    }
    unitsPerPixelX = oneBarLength / pixels;
    unitsPerPixelY = oneBarLength / pixels;
}

void QVX_CalibrDirectView::Rescale(float fx, float fy)
{
    oneBarLength *= std::sqrt(fx * fx + fy * fy);
    horizontalBarLength *= fx;
    verticalBarLength *= fy;
    for (CalibBarPoint* ends : {horizontalBarEnds, verticalBarEnds, oneBarEnds}) {
        for (int i = 0; i < 2; ++i) {
            // Truncation moves the points, 161 at factor 0.5 becoming 80, so the factors are
            // derived again from the stored ends.
            ends[i].x = static_cast<std::int32_t>(static_cast<float>(ends[i].x) * fx);
            ends[i].y = static_cast<std::int32_t>(static_cast<float>(ends[i].y) * fy);
        }
    }
    UpdateScale();
}
