// The LED tracker of a source processor (QVX_TrackingFunctionLED): finds up to three coloured
// LEDs of the tracked animal in every frame. Each active LED's search window is segmented into
// bright pixels, the largest blobs become candidates with their mean colour, and the candidates
// are given to the LEDs by the angle between colour vectors (the target colours of inactive LEDs
// compete too, so a blob of their colour is thrown away). Then every LED's window is updated
// (found, predicted, placed at a partner or reset), the averaged centre of gravity is computed
// and the results are drawn through the drawing member.
//
// Files: ledtracker.cpp (segmentation, blobs, candidates, redisplay, averaged centre, drawing),
// ledcolor.cpp (identification by colour and accepting a candidate), searchwindow.cpp (windows).
//
// Threads: every operation runs on the thread that holds the source processor's lock (the
// frame thread, or the UI thread for a retrack). The image steps fork OpenMP bands and join
// before they return. Nothing here is shared between processors.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/trackobject.h"

class CMrkConnect;
class QVX_Arena;

// One blob of the current frame that may be an LED.
struct QVX_LedCandidate {
    std::vector<cv::Point> contour;  // relative to its window
    int storeIndex = -1;
    int contourIndex = -1;
    float meanRed = 0.0f;
    float meanGreen = 0.0f;
    float meanBlue = 0.0f;
    float colorLength = 0.0f;
    std::array<float, 3> unit{};  // red, green, blue
    float x = 0.0f;               // full-size image coordinates
    float y = 0.0f;
    int blobSize = 0;
    double area = 0.0;
    int windowX = 0;
    int windowY = 0;
    std::uint8_t halfSize = 0;
    std::array<QVX_FittedShape, 2> fitted{};
    std::uint8_t shapeFitted = 0;
};

class QVX_TrackingFunctionLED {
public:
    static constexpr int kLedCount = 3;
    static constexpr int kMaxCandidates = 9;

    QVX_TrackingFunctionLED();
    virtual ~QVX_TrackingFunctionLED() = default;

    void SetDrawing(QVX_TrackDrawing* drawing, const CMrkConnect* connections);
    void SetFrames(const QVX_Frame* full, const QVX_Frame* half)
    {
        fullFrame = full;
        halfFrame = half;
    }
    void SetViewIndex(int index) { viewIndex = index; }

    int CountActiveLeds(const QVX_OneRat& rat);
    void Prepare(const QVX_OneRat& rat);
    void Reset(const QVX_OneRat& rat);
    void AssignSlots(const QVX_OneRat& rat);
    bool NeedsHalfSizeImages(const QVX_OneRat& rat) const;
    void TrackFrame(QVX_OneRat& rat);
    void RedisplayFrame(QVX_OneRat& rat);
    void UpdateColorVectors(QVX_OneRat& rat);
    bool IsAnyLedTooLarge(const QVX_OneRat& rat) const;
    bool AreAllLedsSmallEnough(const QVX_OneRat& rat) const;

    // ---- detection (ledtracker.cpp) -------------------------------------------------------------
    bool WindowsCoincide(const QVX_OneRat& rat) const;
    void SegmentWindow(QVX_OneRat& rat, int led);
    void FindBlobs(QVX_OneRat& rat, int led, int keep, int store);
    void FindBlobsShared(QVX_OneRat& rat, int keep);
    void AddCandidates(QVX_OneRat& rat, const std::vector<std::pair<int, int>>& pairs, int led);
    void MeasureCandidateColor(QVX_OneRat& rat, int led, QVX_LedCandidate& candidate);

    // ---- identification (ledcolor.cpp) ------------------------------------------------------------
    void IdentifyThree(QVX_OneRat& rat);
    void IdentifyTwo(QVX_OneRat& rat);
    // The matcher for the active LED count and the selected candidates k[0 .. places - 1].
    void MatchLeds(QVX_OneRat& rat, const int* k, int places);
    void AcceptCandidate(QVX_OneRat& rat, int led, int candidate);
    // Angle in degrees between the candidate's unit colour and the LED's target unit colour
    // (not a number when either has no direction).
    double ColorAngle(const QVX_OneRat& rat, int led, int candidate) const;

    // ---- windows (searchwindow.cpp) ------------------------------------------------------------------
    void UpdateWindows(QVX_OneRat& rat, const QVX_Arena* arena);
    void UpdateLedWindow(QVX_OneRat& rat, int led, const QVX_Arena* arena);

    // ---- results and drawing (ledtracker.cpp) -------------------------------------------------------
    void UpdateAveragedCG(QVX_OneRat& rat);
    void DrawLeds(QVX_OneRat& rat);
    void ScaleHalfSizeContours();
    void DrawConnections(const QVX_OneRat& rat);
    void MoveDynamicZones(QVX_OneRat& rat, int led, QVX_Arena* arena);
    // The window pass's call for a found LED: its dynamic zones moved on the frame in progress.
    static void MoveZonesOf(void* tracker, int led);

    std::array<float, 3> grayWeights{0.25f, 0.25f, 0.25f};
    std::uint8_t useAutoColors = 1;
    std::uint8_t singleAnimal = 1;
    std::uint8_t detailFilter = 0;
    std::array<int, 3> slots{-1, -1, -1};
    const QVX_Frame* fullFrame = nullptr;
    const QVX_Frame* halfFrame = nullptr;
    std::array<QVX_LedCandidate, kMaxCandidates> candidates;
    int candidateCount = 0;
    float duplicateDistance = 5.0f;
    int viewIndex = 0;
    int activeCount = 0;
    const CMrkConnect* connections = nullptr;
    QVX_TrackDrawing* drawing = nullptr;

private:
    bool DrawingEnabled() const { return drawing && drawing->drawingEnabled; }
    QVX_TrackImages& ImagesOf(const QVX_TrackObject& led) const
    {
        return led.halfSize ? drawing->halfImages : drawing->fullImages;
    }
    void Finish(QVX_OneRat& rat);
    // The inactive LED indices X and Y (the lowest index not in use first).
    void InactiveLeds(int& x, int& y) const;

    QVX_Arena* currentArena_ = nullptr;
    QVX_OneRat* currentRat_ = nullptr;
};

// Helpers shared by the LED and marker trackers.
// The window rectangle of a block clipped to the image; empty when nothing is left.
cv::Rect ClippedWindow(const QVX_WindowBlock& block, const cv::Mat& image);
// Erodes then dilates the mask inside rect `iterations` times each (3 × 3, constant border).
void OpenMaskInWindow(cv::Mat& mask, const cv::Rect& rect, int iterations);
// Moves the first shape of every dynamic zone bound to LED (or marker) `index` to (x, y) and
// rebuilds the zone's outline for the frame.
void MoveDynamicZonesTo(QVX_Arena* arena, bool led, int index, float x, float y, const QVX_Frame* frame);
// While drawing is enabled: every shown dynamic zone bound to LED (or marker) `index` drawn as
// its circle round the packed point into the overlay image, so that the video shows where the
// zone is and how wide it is now.
void DrawDynamicZonesAt(QVX_TrackDrawing* drawing, const QVX_Arena* arena, bool led, int index, std::int32_t packed);
// The line colour of a connection (blue, green, red).
cv::Scalar ConnectionColor(const CMrkConnect& list, int index);
