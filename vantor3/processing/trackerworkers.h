// The per-frame workers that run a source's trackers and its photometry function, the retrack
// and reset operations on them, and QVX_ProcessorTrackers, which holds one processor's drawing
// member, trackers and photometry function and plugs them into the processor's tracker hooks.
//
// Threads: every worker runs on the frame thread (or the UI thread for a retrack) with the
// processor lock held by the caller; the hooks are called by the processor in its frame step,
// under its lock. Pointers into a frame are used only during the call.
#pragma once

#include <cstdint>
#include <vector>

#include "vantor3/processing/bodytracker.h"
#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/ledtracker.h"
#include "vantor3/processing/markertracker.h"
#include "vantor3/processing/photometryfunction.h"
#include "vantor3/processing/sourcehooks.h"
#include "vantor3/processing/trackobject.h"

class QVX_Arena;

// What decides between tracking a frame and redisplaying stored results.
struct QVX_FrameStepState {
    bool acquiring = false;       // live frames from cameras
    int systemType = 0;
    bool showStoredData = false;  // a played file of system types 5 to 8 shows stored results
    bool retrack = false;         // "Retrack AVI" of a played file
};

// True when the frame is tracked: while acquiring; otherwise for system types 5 to 8 while
// stored data is not shown, and for the other types while the retrack flag is set.
bool ShouldTrackFrame(const QVX_FrameStepState& state);

// A one-byte frame (grey levels, or a colour sensor's Bayer mosaic when rawBayer is set) into a
// four-channel image of its size; false for another frame.
bool ToWorkingColor(const QVX_FrameData& frame, cv::Mat& bgra);
// A Bayer mosaic (red at even rows and columns) into four-channel colour of its size, the same
// bytes as one conversion of the whole mosaic, converted on the calling thread in bands of
// DemosaicBandRows(width) rows (even) that the image library converts without its worker pool.
void DemosaicInBands(const cv::Mat& mosaic, cv::Mat& bgra);
int DemosaicBandRows(int width);
// Copies a frame of the working colour format (four bytes per pixel) into image 0 of the
// full-size set and, with threeChannel, makes its three-channel copy; false when the frame does
// not fit the set.
bool LoadColorFrame(QVX_TrackDrawing& drawing, const QVX_FrameData& frame, bool threeChannel = true);
// The three-channel copy of image 0 of the full-size set.
void FillThreeChannelImage(QVX_TrackDrawing& drawing);
// Fills the half-size set from the full-size one by taking every second pixel of every second
// row: image 0, and with threeChannel also the three-channel image.
void FillHalfSizeImages(QVX_TrackDrawing& drawing, bool threeChannel);

void ProcessBodyFrame(QVX_TrackingFunctionBody& tracker, QVX_TrackDrawing& drawing, QVX_OneRat& rat,
                      const QVX_FrameStepState& state);
void ProcessLedFrame(QVX_TrackingFunctionLED& tracker, QVX_TrackDrawing& drawing, QVX_OneRat& rat,
                     const QVX_FrameStepState& state);
void ProcessMarkerFrame(QVX_TrackingFunctionMarkers& tracker, QVX_TrackDrawing& drawing, QVX_OneRat& rat,
                        const QVX_FrameStepState& state);

// The photometry frame step of a fiber view (system types 7 and 8 with an arena): the live
// entry for a camera frame, for a file frame while stored data is not shown; the stored-frame
// entry when it is shown and there is a current experiment (requireReady unless that experiment
// was written by a version-2 photometry system). A measured F of a fiber with shapes and valid
// bounds is then fed through that fiber's stages (average, F0, (F - F0)/F0). Then every such
// fiber's F and the LED phase (1.0 on, 0.0 off) are appended to `values`.
struct QVX_PhotometryStep {
    bool fromCamera = false;
    bool showStoredData = false;
    bool hasCurrentExperiment = false;
    bool experimentIsPhotometryV2 = false;
    bool drawHeatMaps = false;
    bool ledOn = false;
    std::int64_t frameTime = 0;
};
void ProcessPhotometryFrame(QVX_TrackingFunctionPhoto& photo, const QVX_Arena* arena, int systemType,
                            const QVX_PhotometryStep& step, std::vector<float>& values);

// Retrack: the objects go back to the tracking region and the tracker recounts; the caller then
// processes the current frame again (and marks a shown file frame stale).
void RetrackLeds(QVX_TrackingFunctionLED& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region);
void RetrackMarkers(QVX_TrackingFunctionMarkers& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region);
void RetrackBody(QVX_TrackingFunctionBody& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region);
// Reset: the objects are reinitialised for the region and the tracker's settings reset.
void ResetLedTracking(QVX_TrackingFunctionLED& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region);
void ResetMarkerTracking(QVX_TrackingFunctionMarkers& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region);

// One processor's trackers behind its tracker hooks. The processor calls the hooks in its frame
// step under its lock; the hooks read the processor's run state, animal, arena and frame
// geometry, load the frame into the working images and run the worker of the mode.
class QVX_ProcessorTrackers : public QVX_TrackerHooks {
public:
    QVX_ProcessorTrackers();

    void ProcessPhotometryFrame(QVX_SourceProcessor& processor, const QVX_FrameData& frame) override;
    void ProcessBodyFrame(QVX_SourceProcessor& processor, const QVX_FrameData& frame) override;
    void ProcessLedFrame(QVX_SourceProcessor& processor, const QVX_FrameData& frame) override;
    void ProcessMarkerFrame(QVX_SourceProcessor& processor, const QVX_FrameData& frame) override;
    // The photometry function's chain of fiber i (its F is what the photometry step measured),
    // for the photometry events.
    const QVX_PhotoFiberChain* GetMeasuredFiber(int i) const override { return photometry.GetFiber(i); }
    // ---- photometry function upkeep ----
    QVX_PhotoFiberChain* GetMeasuredFiberRecord(int i) override { return photometry.GetFiber(i); }
    void ResetPhotometryComputedRange() override
    {
        photometry.computedMin = QVX_TrackingFunctionPhoto::kComputedRangeMin;
        photometry.computedMax = QVX_TrackingFunctionPhoto::kComputedRangeMax;
    }
    void ResetPhotometryRawRange() override
    {
        photometry.rawMin = QVX_TrackingFunctionPhoto::kRawRangeMin;
        photometry.rawMax = QVX_TrackingFunctionPhoto::kRawRangeMax;
    }
    void ResetPhotometryFunction() override
    {
        photometry.ResetRanges();
        for (int i = 0; i < photometry.FiberCount(); ++i)
            photometry.GetFiber(i)->ResetStages();
    }
    // ---- end of photometry function upkeep ----
    // Retrack and reset of the tracker of a mode, and the track layer presented again.
    bool RetrackCurrentFrame(QVX_SourceProcessor& processor, int trackingMode) override;
    void ResetObjectTracking(QVX_SourceProcessor& processor, int trackingMode) override;
    void RedrawTracks(QVX_SourceProcessor& processor, bool wholeTrack) override;
    // ---- tracking results on the video ----
    void RedrawZoneMasks(QVX_SourceProcessor& processor) override;
    void ClearOverlay(QVX_SourceProcessor& processor, bool copy) override;
    void ClearWholeTrack(QVX_SourceProcessor& processor, bool copy) override;
    void RedrawOverlay(QVX_SourceProcessor& processor, bool copy) override;
    void ReplaceTrackColor(QVX_SourceProcessor& processor, std::uint32_t oldRgb, std::uint32_t newRgb) override;
    bool DrawResultsInto(QVX_SourceProcessor& processor, std::uint8_t* image, int width, int height,
                         int stride) override;
    bool ReadFramePixel(QVX_SourceProcessor& processor, int x, int y, std::uint8_t& r, std::uint8_t& g,
                        std::uint8_t& b) override;
    bool CopyBackgroundImage(QVX_SourceProcessor& processor, std::uint8_t* dst, std::size_t bytes) override;
    // The second overlay (the marker contours of a file's recorded frames) has the file's frame
    // size while the file is open, and is released when it closes.
    void VideoFileOpened(QVX_SourceProcessor& processor, int width, int height) override;
    void VideoFileClosed(QVX_SourceProcessor& processor) override;
    bool ReadBackgroundImage(QVX_SourceProcessor& processor, std::vector<std::uint8_t>& pixels, int& width,
                             int& height) override;
    bool WriteBackgroundImage(QVX_SourceProcessor& processor, const std::uint8_t* pixels, int width,
                              int height) override;
    void KeepBackgroundImages(QVX_SourceProcessor& processor) override;
    void SetOverlayTexts(QVX_SourceProcessor& processor, std::vector<QVX_OverlayStamp> stamps) override;
    void PresentOverlayTexts(QVX_SourceProcessor& processor, const QVX_FrameData& frame) override;
    // Binds the photometry function to the processor's one fiber list; the owner calls it when
    // it installs the hooks (the frame step binds it again).
    void AttachTo(QVX_SourceProcessor& processor);
    // ---- end of tracking results on the video ----

    // The photometry step's experiment facts (set by the owner when the experiment changes).
    void SetExperimentState(bool hasCurrentExperiment, bool photometryV2);
    void SetLedOn(bool on) { ledOn_ = on; }
    // Every fiber's F and the LED phase of the last photometry frame (for the recorder).
    const std::vector<float>& LastPhotometryValues() const { return values_; }

    QVX_TrackDrawing drawing;
    QVX_TrackingFunctionBody body;
    QVX_TrackingFunctionLED leds;
    QVX_TrackingFunctionMarkers markers;
    QVX_TrackingFunctionPhoto photometry;

private:
    // Allocates the working images when the frame size changed and binds the trackers.
    void Bind(QVX_SourceProcessor& processor, const QVX_FrameData& frame, bool photometryView);
    QVX_FrameStepState State(QVX_SourceProcessor& processor) const;
    // True when the working images hold a frame of the processor's full-size geometry.
    bool HoldsFrameOf(const QVX_SourceProcessor& processor) const;
    // The arena masks rasterised again when the processor's arena changed since the last time:
    // its generation was raised, the images were reallocated, or (tracking views) the arena was
    // replaced or its polygon rebuilt by an edit. Photometry views count their fibers' mask
    // pixels.
    void SyncArenaMasks(QVX_SourceProcessor& processor, bool photometryView);
    // The frame's overlay and track images copied into the view's tiles.
    void PresentResults(bool trackLayer);
    unsigned maskGeneration_ = 0;  // the arena generation the masks were rasterised for
    std::uint64_t maskRevision_ = 0;  // the arena polygon's revision stamp they were made from
    // A requested background image is taken from the frame just loaded (both image sets).
    void TakeBackgroundIfRequested(QVX_SourceProcessor& processor);

    QVX_Frame halfFrame_;
    bool hasExperiment_ = false;
    bool photometryV2_ = false;
    bool ledOn_ = false;
    bool loaded_ = false;  // the working images hold the last behaviour frame
    // The three-channel image holds that frame too (the colour trackers read it; the whole-body
    // tracker loads frames without it).
    bool threeChannelLoaded_ = false;
    void EnsureThreeChannel();
    // The whole-body tracker's own copy of its background image (full size, four channels): it
    // goes back into the working images when they are allocated again at its size.
    cv::Mat keptBackground_;
    std::vector<float> values_;
};
