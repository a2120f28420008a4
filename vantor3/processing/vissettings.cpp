/*
 * Holds the process-wide display settings and converts between their stored and user-facing forms.
 * The constructors of the per-view settings run SetDefaults, so each view starts with the values a
 * later reset restores. Colours are kept both as bytes and as a drawing scalar, which the setters
 * update together. The 3D point radius is stored as a length, while sliders and settings loads use
 * positions on a logarithmic scale.
 */
#include "vantor3/processing/vissettings.h"

#include <cmath>

QVX_VisualizStruct g_VisualizStruct[kVisualizViewCount];
QVX_VisualizPhotoStruct g_VisualizPhotoStruct[kVisualizViewCount];
QVX_VisualizStruct3D g_VisualizStruct3D;

QVX_VisualizStruct::QVX_VisualizStruct()
    : trackingWindowScalar(0, 0, 0, 0), fillAllScalar(0, 0, 0, 0), eraseScalar(0, 0, 0, 0)
{
    SetDefaults();
}

void QVX_VisualizStruct::SetDefaults()
{
    showTrackingWindow = 1;
    connectTrackPoints = 0;
    showTrackPoints = 0;
    showWholeTrack = 1;
    trackPointsInUse = 60;
    trackPointCount = 60;
    colorTrackByZone = 0;
    showCenterOfGravity = 1;
    showContour = 0;
    fillContour = 0;
    fillAllContours = 0;
    cgSize = 10;
    cgShape = 0;
    noseTailPointSize = 2;
    showNose = 1;
    showTail = 1;
    trackThickness = 1;
    trackingWindowThickness = 1;
    markerThickness = 1;
    trackingWindowColor = {0, 255, 255, 255};
    trackingWindowScalar = cv::Scalar(0, 255, 255, 0);
    fillAllColor = {255, 255, 1, 255};
    fillAllScalar = cv::Scalar(255, 255, 1, 0);
    arenaTransparency = 0.5f;
    trackTransparency = 0.0f;
    contourTransparency = 0.0f;
    eraseColor = 0;
    eraseScalar = cv::Scalar(0, 0, 0, 0);
    shapeHandleOutlineColor = 0xFF005A00u;
    shapeHandleFillColor = 0xFFFFFFFFu;
    // FillSpan8 writes the word over groups of four bytes and the byte over the rest, so each word
    // must repeat its byte four times or a span would hold mixed values.
    maskHoleWord = 0;
    maskRegionWord = 0xFFFFFFFFu;
    maskHoleByte = 0;
    maskRegionByte = 255;
    showConnections = 0;
    connectionThickness = 2;
    trackingWindowsSuppressed = 0;
}

// Reads the stored bytes, so a channel set to 0 comes back as 1.
void QVX_VisualizStruct::GetFillAllColor(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const
{
    blue = fillAllColor[0];
    green = fillAllColor[1];
    red = fillAllColor[2];
}

void QVX_VisualizStruct::SetFillAllColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    fillAllColor = {blue ? blue : std::uint8_t{1}, green ? green : std::uint8_t{1}, red ? red : std::uint8_t{1}, 255};
    fillAllScalar = cv::Scalar(blue, green, red, 0);
}

void QVX_VisualizStruct::GetTrackingWindowColor(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const
{
    blue = trackingWindowColor[0];
    green = trackingWindowColor[1];
    red = trackingWindowColor[2];
}

// Unlike the fill colour, a 0 byte is kept here, so black stays black.
void QVX_VisualizStruct::SetTrackingWindowColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    trackingWindowColor = {blue, green, red, 255};
    trackingWindowScalar = cv::Scalar(blue, green, red, 0);
}

QVX_VisualizPhotoStruct::QVX_VisualizPhotoStruct() { SetDefaults(); }

void QVX_VisualizPhotoStruct::SetDefaults()
{
    showHeatMaps = 0;
    heatMapsSource = 0;
    showBaseline = 0;
    brightnessCoef = 1.0f;
    contrastCoef = 1.0f;
    computedAutoY = 1;
    // The limits lie either side of 0, the value of (F - F0)/F0 when F equals F0.
    computedYMin = -0.01f;
    computedYMax = 0.01f;
    rawAutoY = 1;
    rawYMin = 0.0f;
    rawYMax = 1.0f;
}

// Inverse of SetPointSize, rounded to the nearest position. The limits are tested first, which
// also keeps zero and negative radii out of the logarithm. Radius 0.02 gives q = 12.36 and
// position 13; storing 13 again makes the radius about 0.0183.
int QVX_VisualizStruct3D::GetPointSize() const
{
    if (pointRadius < 0.001f)
        return 1;
    if (pointRadius > 0.1f)
        return 20;
    const float q = std::log(pointRadius / 0.001f) / (std::log(100.0f) / 19.0f);
    return static_cast<int>(std::floor(q + 1.0f + 0.5f));
}

// Each position multiplies the radius by about 1.27, from 0.001 at 1 to 0.1 at 20. The position is
// not checked here.
void QVX_VisualizStruct3D::SetPointSize(int position)
{
    pointRadius = static_cast<float>(std::exp(std::log(100.0) / 19.0 * (position - 1) + std::log(0.001)));
}

// The two values are checked separately, so a rejected one keeps its old setting without blocking
// the other.
void QVX_VisualizStruct3D::ApplyLoadedSizes(int pointSize, int connectionWidth)
{
    if (pointSize >= 1 && pointSize <= 20)
        SetPointSize(pointSize);
    if (connectionWidth > 0)
        connectionsWidth = static_cast<float>(connectionWidth);
    ++loadedSizes;
}

// Both a and b must be above 0 for the logarithms. From 1 to 100 in 3 positions, position 2 gives
// 10. A position outside 1 to n is not clamped and extends the curve.
float LogSliderValue(float a, float b, int n, int i)
{
    if (n < 2)  // a slider of one position has only its minimum
        return a;
    return static_cast<float>(std::exp(std::log(static_cast<double>(b) / a) / (n - 1) * (i - 1) + std::log(a)));
}
