// The whole-body tracker of a source processor (QVX_TrackingFunctionBody): tracks the animal as
// one object. Each frame it segments the body inside its tracking window, by a gray threshold or
// by the difference from a background image, cleans the mask with morphology, takes the largest
// contour above the minimum area, places the body's centre there, measures motion as the
// changed share of the body mask and moves the window, predicting the position while the body
// is lost.
//
// Threads: called only from the processor's frame step (or a retrack) under the processor lock;
// the image primitives run OpenMP bands internally and return when done.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/trackobject.h"

class QVX_Arena;

class QVX_TrackingFunctionBody {
public:
    QVX_TrackingFunctionBody();
    virtual ~QVX_TrackingFunctionBody();
    QVX_TrackingFunctionBody(const QVX_TrackingFunctionBody&) = delete;
    QVX_TrackingFunctionBody& operator=(const QVX_TrackingFunctionBody&) = delete;

    void SetDrawing(QVX_TrackDrawing* drawing);
    void SetFrames(const QVX_Frame* full, const QVX_Frame* half)
    {
        fullFrame = full;
        halfFrame = half;
    }
    void SetViewIndex(int index) { viewIndex = index; }
    void ResetRegions();
    void ResetForGeometry();
    void SetDefaults();
    bool ChooseHalfSize(const QVX_OneRat& rat) const;
    void ProcessFrame(QVX_OneRat& rat);
    void ProcessStoredFrame(QVX_OneRat& rat);
    bool IsBodyLarge(const QVX_OneRat& rat) const;
    bool IsBodySmall(const QVX_OneRat& rat) const { return !IsBodyLarge(rat); }

    void SegmentThreshold(QVX_OneRat& rat);
    void SegmentBackground(QVX_OneRat& rat);
    void FindBodyContour(QVX_OneRat& rat);
    void UpdateWindows(QVX_OneRat& rat);
    void MeasureMotion();

    int contourTreatment = 0;        // "Cont treatment"
    int detailFilter = 0;            // "Detail filter"
    int closeContourLevel = 0;       // "Close contour level"
    int objectBackgroundType = 0;    // "Object background type": 0 darker, 1 brighter
    std::uint8_t useBackground = 0;  // "Use background"
    std::uint8_t setUpComputed = 0;  // the background image has been taken
    std::uint8_t motionMeasureOn = 0;
    std::uint16_t motionValue = 0;
    float motionFraction = 0.0f;
    cv::Rect bodyRect;
    int colorOffset = 0;
    int planeOffset = 0;
    const QVX_Frame* fullFrame = nullptr;
    const QVX_Frame* halfFrame = nullptr;
    cv::Mat* currentMask = nullptr;
    cv::Mat* previousMask = nullptr;
    cv::Rect currentRect;
    cv::Rect previousRect;
    int viewIndex = 0;
    std::array<int, 3> clearValue{0, 0, 0};
    std::array<float, 4> grayWeights{0.25f, 0.25f, 0.25f, 0.25f};
    // Background image copies kept by the processor (16-byte aligned pair) and the unused pair.
    std::uint8_t* buffers[4] = {nullptr, nullptr, nullptr, nullptr};
    QVX_TrackDrawing* drawing = nullptr;

private:
    bool DrawingEnabled() const { return drawing && drawing->drawingEnabled; }
    QVX_TrackImages& Images(const QVX_OneRat& rat) const
    {
        return rat.body.halfSize ? drawing->halfImages : drawing->fullImages;
    }
    cv::Rect Window(const QVX_OneRat& rat, const cv::Mat& image) const;
    void FinishMask(QVX_OneRat& rat);
};
