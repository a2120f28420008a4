// The tracked objects of a source: the common tracked-object record (QVX_TrackObject) and its
// kinds (LED, colour marker, whole body), the averaged centre of gravity and the tracked animal
// (QVX_OneRat) that holds them all.
//
// Threads: the objects belong to one source processor. The trackers and the drawing member read
// and write them on the frame thread under the processor lock; the processor's setters change
// them on the UI thread under the same lock. They hold no lock of their own.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vantor3/processing/frame.h"

class QVX_Arena;

// Velocity value that means "not known yet".
constexpr float kNoVelocity = -100000.0f;

// The tracking region: limits within which the search windows of an object are placed.
struct QVX_TrackRegion {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// The geometry of an object in one image size (full-size or half-size images).
struct QVX_WindowBlock {
    int x0 = 0;  // search window origin and size
    int y0 = 0;
    int w = 0;
    int h = 0;
    cv::Size size;  // copy of the window size
    cv::Rect rect;  // copy of the window rectangle
    int xmin = 0;   // tracking region bounds
    int ymin = 0;
    int xmax = 0;
    int ymax = 0;
    float x = 0.0f;  // position
    float y = 0.0f;
    float prevX = 0.0f;
    float prevY = 0.0f;
    std::int32_t packed = kNoPackedPoint;  // PackRoundedPoint of the position
    std::int32_t prevPacked = kNoPackedPoint;
    int windowSize = 0;
    int minArea = 0;
    int maxArea = 0;
    int objectSize = 0;
    int area = 0;
    float vx = kNoVelocity;
    float vy = kNoVelocity;
    float vx2 = kNoVelocity;  // second velocity pair (colour markers)
    float vy2 = kNoVelocity;
};

// The equivalent ellipse of an object: semi-axes in pixels and angle in degrees (0 .. 180).
struct QVX_FittedShape {
    double majorAxis = 0.0;
    double minorAxis = 0.0;
    double angle = 0.0;
};

// The newest track points of an object, as packed points in a ring. Invariants: 0 <= tail, head
// < capacity <= points.size(); while the first-point flag is set the ring is empty and tail =
// head; otherwise it holds the points from tail to head (wrapping at capacity).
struct QVX_TrackRing {
    std::vector<std::int32_t> points;
    int tail = 0;
    int head = 0;
    std::uint8_t firstPoint = 1;
    int capacity = 0;

    // Empties the ring and gives it the capacity.
    void Reset(int newCapacity);
    // Number of points held.
    int Count() const;
};

class QVX_TrackObject {
public:
    QVX_TrackObject();
    virtual ~QVX_TrackObject() = default;

    // Places the object in the region (the half-size block gets half the bounds), with its
    // windows over the whole region, nothing found, no velocity, an empty track ring.
    virtual void Init(const QVX_TrackRegion& region);

    // The choice between the full-size and the half-size images: true when upWidth is below the
    // full-size window width or upHeight below its height; false when the window is narrower
    // than downWidth and lower than downHeight; otherwise the current half-size flag.
    bool ChooseHalfSize(int upWidth, int upHeight, int downWidth, int downHeight) const;

    // Appends the newest full-size position to the speed ring; once the ring holds a whole speed
    // window, speed = distance from the oldest to the newest point / the time between them.
    void UpdateSpeed();
    // Forwards to the object's UpdateSpeed (the form the trackers' loops call).
    static void UpdateSpeedThunk(QVX_TrackObject& object) { object.UpdateSpeed(); }
    // Sets the speed window (frames, at least 2) and empties the speed ring.
    void SetSpeedWindow(int frames);

    // Colour setters: bytes of 0 are stored as 1, so that black always means "erase".
    void SetTrackColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetCGColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetContourColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetFillColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetTrackingWindowColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Block 0 full-size images, block 1 half-size images.
    std::array<QVX_WindowBlock, 2> blocks;
    QVX_WindowBlock& Full() { return blocks[0]; }
    const QVX_WindowBlock& Full() const { return blocks[0]; }
    QVX_WindowBlock& Half() { return blocks[1]; }

    std::uint8_t halfSize = 0;
    std::uint8_t wasFound = 0;
    std::uint8_t found = 0;
    int lostCount = 0;
    int storeIndex = -1;       // contour store of the accepted contour
    int contourIndex = -1;     // its index in the store, -1 none
    cv::Point contourOffset;   // window origin added to the contour's points
    std::array<QVX_FittedShape, 2> fitted;  // full-size and half-size
    std::uint8_t shapeFitted = 0;
    std::uint8_t threshold = 0;
    std::uint8_t jitterFilter = 1;
    double frameInterval = 1.0 / 30.0;  // seconds between frames
    std::uint8_t active = 0;

    std::int32_t trackColor = 0x010101;  // packed r << 16 | g << 8 | b
    cv::Scalar trackScalar{1, 1, 1, 0};
    cv::Scalar cgScalar{1, 1, 1, 0};
    cv::Scalar contourScalar{1, 1, 1, 0};
    cv::Scalar fillScalar{1, 1, 1, 0};
    cv::Scalar windowScalar{1, 1, 1, 0};

    QVX_TrackRing ring;

    float speed = 0.0f;  // pixels per second
    // The x and y parts of that speed (absolute, pixels per second): a calibration with its own
    // factor per axis scales each.
    float speedX = 0.0f;
    float speedY = 0.0f;
    int speedWindow = 2;
    std::vector<cv::Point2f> speedRing;
    int speedCount = 0;
    int speedHead = 0;
};

class QVX_LED : public QVX_TrackObject {
public:
    QVX_LED();
    void SetDefaults();

    int ledThreshold = 130;
    std::uint8_t upperThreshold = 230;
    float measuredLength = 0.0f;
    std::array<float, 3> measuredUnit{};
    std::array<std::uint8_t, 3> targetColor{};  // red, green, blue
    std::array<float, 3> targetUnit{};
    float targetLength = 0.0f;
    std::array<float, 3> distances{-1.0f, -1.0f, -1.0f};
    float largestDistance = -1.0f;
};

class QVX_Marker : public QVX_TrackObject {
public:
    static constexpr std::size_t kColorTableBytes = 16777216;

    QVX_Marker();
    // Defaults of the fields; frees the colour table.
    void SetDefaults();

    // H, S, V of the target colour by the frames' HSV conversion, then the three ranges.
    void UpdateHsvFromTargetColor();
    void UpdateHueRange();
    void UpdateSaturationRange();
    void UpdateValueRange();

    std::unique_ptr<std::uint8_t[]> colorTable;  // kColorTableBytes when built
    int markerThreshold = 230;
    int sensitivityThreshold = 255;
    std::array<std::uint8_t, 3> targetColor{};  // red, green, blue
    std::array<float, 3> targetUnit{};
    float targetLength = 0.0f;
    std::uint16_t hue = 0;        // degrees
    std::uint8_t hueTolerance = 20;
    std::uint16_t hueLow = 0;     // 0 .. 255 scale
    std::uint16_t hueHigh = 0;
    std::uint8_t saturation = 0;  // percent
    std::uint8_t saturationTolerance = 20;
    std::uint8_t saturationLow = 0;
    std::uint8_t saturationHigh = 0;
    std::uint8_t value = 0;       // percent
    std::uint8_t valueTolerance = 20;
    std::uint8_t valueLow = 0;
    std::uint8_t valueHigh = 0;
    std::array<float, 12> distances{};
    float largestDistance = -1.0f;
};

// The body threshold a source starts with (and gets back with the factory settings). The gray
// value of a pixel is a quarter of the sum of its three colours (0 to 191): with an object
// darker than its background the object is where the gray value lies below 255 - threshold, so
// 150 takes gray values below 105, about the middle of that range. A threshold of 0 would take
// every pixel and the whole view would be one object.
inline constexpr int kDefaultBodyThreshold = 150;

class QVX_WholeBody : public QVX_TrackObject {
public:
    int bodyThreshold = kDefaultBodyThreshold;
    int bodyMinArea = 0;
    int bodyMaxArea = 0;
};

class QVX_AvCG {
public:
    QVX_AvCG();

    // Places the centre at the mean full-frame position of the active, selected and found
    // objects, or at "not found" (-1, -1) when there are none or the mean lies outside a
    // non-empty arena; packs the point.
    template <class Object, std::size_t N>
    void Average(const std::array<Object, N>& objects, const std::array<std::uint8_t, N>& selected)
    {
        float sx = 0.0f, sy = 0.0f;
        int n = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (objects[i].active && selected[i] && objects[i].found) {
                sx += objects[i].Full().x;
                sy += objects[i].Full().y;
                ++n;
            }
        const bool counts = n > 0 && InArena(sx / n, sy / n);
        x = counts ? sx / n : -1.0f;
        y = counts ? sy / n : -1.0f;
        found = counts ? 1 : 0;
        packed = PackRoundedPoint(x, y);
    }
    // True when there is no arena (or it has no shapes) or the point lies in it.
    bool InArena(float px, float py) const;

    float x = 0.0f;
    float y = 0.0f;
    std::int32_t packed = kNoPackedPoint;
    std::int32_t prevPacked = kNoPackedPoint;
    std::uint8_t found = 0;
    std::uint8_t wasFound = 0;
    std::uint8_t show = 0;
    std::array<std::uint8_t, 12> markerSelected{};
    std::array<std::uint8_t, 3> ledSelected{};
    QVX_Arena* arena = nullptr;  // the arena the trackers use (not owned)
};

class QVX_OneRat {
public:
    std::array<QVX_LED, 3> leds;
    std::array<QVX_Marker, 12> markers;
    QVX_WholeBody body;
    QVX_AvCG avcg;
};
