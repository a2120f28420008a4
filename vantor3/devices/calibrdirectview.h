// Direct-view scale calibration of one behaviour view: one or two calibration bars laid over the
// video on marks of known real length give the real units (centimetres or inches) per pixel.
// Every source processor holds its instances; its setters write the bars and lengths and call
// UpdateScale; the video view draws the bars; the settings files store them.
//
// Threads: owned and changed by the processor's owner under the processor's lock; no locking
// of its own.
#pragma once

#include <cstdint>

struct CalibBarPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class QVX_CalibrDirectView {
public:
    QVX_CalibrDirectView() = default;
    virtual ~QVX_CalibrDirectView() = default;

    // Every field to its default for a frame of width x height, except the two factors and
    // barsPlaced, which are left as they are. Quarter and half positions use integer division;
    // three quarters is (W/2)/2 + W/2.
    void Reset(int width, int height);
    // Without placed bars: Reset, then derive the factors; with placed bars (loaded settings):
    // keep them and only derive the factors.
    void InitForFrameSize(int width, int height);
    // Derives unitsPerPixelX and unitsPerPixelY from the current bars. A bar whose pixel length
    // is 0 is refused: the factor it would give keeps its previous value (and a log line says
    // so), so no infinite factor reaches distances and speeds.
    void UpdateScale();
    // Follows a change of frame size by fx = new width / old width and fy = new height / old
    // height: lengths and end points scaled in single precision (ends truncated), then derived.
    void Rescale(float fx, float fy);

    std::uint8_t useCalibration = 0;       // "Use calib"
    double unitsPerPixelX = 1.0;
    double unitsPerPixelY = 1.0;
    double horizontalBarLength = 100.0;
    double verticalBarLength = 100.0;
    double oneBarLength = 100.0;           // "Num units"
    std::int32_t units = 0;                // "Calib units": 0 centimetres, 1 inches
    std::int32_t barType = 0;              // "Calib type": 0 one bar, 1 two bars
    std::uint8_t barsPlaced = 0;           // set by the settings readers when bars were loaded
    std::int32_t barParam = 2;
    CalibBarPoint horizontalBarEnds[2];
    CalibBarPoint verticalBarEnds[2];
    CalibBarPoint oneBarEnds[2];
    std::uint8_t barColor[3] = {0, 255, 0}; // "Calib bars color": red, green, blue
};
