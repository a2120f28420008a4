// How tracking results and photometry are drawn: the per-view visualisation settings, the
// per-view photometry display settings and the one set of 3D view settings.
//
// The per-view settings live in two process-wide arrays of eight, indexed by view number, and
// the 3D settings in one global; they exist for the life of the process. They are read and
// written field by field by the drawing member and the trackers (on a source's frame thread,
// under that source's processor lock), the processor's setters, the property panes and the
// settings readers and writers (UI thread, under the processor lock where the processor says
// so). The classes hold no lock and no tracking state.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

constexpr int kVisualizViewCount = 8;

class QVX_VisualizStruct {
public:
    QVX_VisualizStruct();
    virtual ~QVX_VisualizStruct() = default;

    // Writes every default below (also when a source's visualisation is reset).
    void SetDefaults();

    void GetFillAllColor(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;
    // A 0 byte is stored as 1 (black stands for "erase"); the drawing scalar takes the given values.
    void SetFillAllColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void GetTrackingWindowColor(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;
    void SetTrackingWindowColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    std::uint8_t showTrackingWindow = 1;     // "Show tracking wnd"
    std::uint8_t connectTrackPoints = 0;     // "Connect Points"
    std::uint8_t showTrackPoints = 0;        // "Show points of track"
    std::uint8_t showWholeTrack = 1;         // "Show whole track"
    int trackPointsInUse = 60;               // capacity of the objects' track rings
    int trackPointCount = 60;                // "Number of track points to show when part of trajectory"
    std::uint8_t colorTrackByZone = 0;       // "Color track by zone"
    std::uint8_t showCenterOfGravity = 1;    // "Show cent. grav."
    std::uint8_t showContour = 0;            // "Show contour"
    std::uint8_t fillContour = 0;            // "Fill contour"
    // "Fill all contours"; while a recording locks the Tracking pane, the pane keeps the user's
    // choice and puts it back when it unlocks.
    std::uint8_t fillAllContours = 0;
    int cgSize = 10;                         // "Cent. grav. size" (half size in pixels)
    int cgShape = 0;                         // 0 cross-hair, 1 circle, 2 filled circle, 3 square, 4 filled square
    int noseTailPointSize = 2;               // "Size of nose and tail point "
    std::uint8_t showNose = 1;
    std::uint8_t showTail = 1;
    int trackThickness = 1;
    int trackingWindowThickness = 1;
    int markerThickness = 1;
    // "Color of tracking wnd": blue, green, red, 255, and the drawing colour (b, g, r, 0).
    std::array<std::uint8_t, 4> trackingWindowColor{0, 255, 255, 255};
    cv::Scalar trackingWindowScalar;
    // "Color to fill all found contours", same layout.
    std::array<std::uint8_t, 4> fillAllColor{255, 255, 1, 255};
    cv::Scalar fillAllScalar;
    float arenaTransparency = 0.5f;
    float trackTransparency = 0.0f;
    float contourTransparency = 0.0f;
    // Colour in which old track segments are erased (packed r << 16 | g << 8 | b) and its scalar.
    std::int32_t eraseColor = 0;
    cv::Scalar eraseScalar;
    // Handle dots of a selected zone shape in the arena layer (packed blue, green, red, fourth byte).
    std::uint32_t shapeHandleOutlineColor = 0xFF005A00u;
    std::uint32_t shapeHandleFillColor = 0xFFFFFFFFu;
    // Values written when zone polygons are filled into the arena masks.
    std::uint32_t maskHoleWord = 0;
    std::uint32_t maskRegionWord = 0xFFFFFFFFu;
    std::uint8_t maskHoleByte = 0;
    std::uint8_t maskRegionByte = 255;
    std::uint8_t showConnections = 0;        // "Show LED and marker connections"
    int connectionThickness = 2;
    // Set by the group track view while every source redraws; no tracking window is drawn then.
    std::uint8_t trackingWindowsSuppressed = 0;
};

class QVX_VisualizPhotoStruct {
public:
    QVX_VisualizPhotoStruct();
    virtual ~QVX_VisualizPhotoStruct() = default;
    void SetDefaults();

    std::uint8_t showHeatMaps = 0;
    int heatMapsSource = 0;                 // 0 raw F, 1 computed (F - F0)/F0
    std::uint8_t showBaseline = 0;
    float brightnessCoef = 1.0f;
    float contrastCoef = 1.0f;
    std::uint8_t computedAutoY = 1;
    float computedYMin = -0.01f;
    float computedYMax = 0.01f;
    std::uint8_t rawAutoY = 1;
    float rawYMin = 0.0f;
    float rawYMax = 1.0f;
};

class QVX_VisualizStruct3D {
public:
    virtual ~QVX_VisualizStruct3D() = default;

    // Slider position 1 .. 20 of the point radius (logarithmic over 0.001 .. 0.1).
    int GetPointSize() const;
    // Stores the radius of slider position 1 .. 20.
    void SetPointSize(int position);

    // A settings load's point size (slider position 1 .. 20) and connection width (above 0);
    // a value outside its range is not applied. Every call counts loadedSizes up, by which the
    // frame knows to hand the sizes to an open 3D view (that keeps its own copies).
    void ApplyLoadedSizes(int pointSize, int connectionWidth);

    std::uint8_t connect3DPoints = 0;
    std::uint8_t show3DTrajectory = 1;
    float pointRadius = 0.02f;
    float connectionsWidth = 5.0f;
    unsigned loadedSizes = 0;
};

// Value of position i of a logarithmic slider of n positions from a to b.
float LogSliderValue(float a, float b, int n, int i);

// The per-view settings (index = view number) and the 3D settings.
extern QVX_VisualizStruct g_VisualizStruct[kVisualizViewCount];
extern QVX_VisualizPhotoStruct g_VisualizPhotoStruct[kVisualizViewCount];
extern QVX_VisualizStruct3D g_VisualizStruct3D;
