// The photometry function of a source processor (QVX_TrackingFunctionPhoto). In a fiber view of
// a photometry system every frame shows the far ends of the patch cable's fibers; fiber i is
// zone i of the processor's arena, its outline the zone's first shape (a circle). Per frame the
// function measures F, the mean 16-bit intensity inside each fiber's outline, keeps the display
// ranges of F and of (F - F0)/F0, and draws the fiber heat maps through the drawing member.
// Each fiber has a chain of signal stages (moving average, baseline F0, weighted (F - F0)/F0):
// the function measures F, and the photometry frame step (trackerworkers.h) feeds each measured
// F through its fiber's stages; the values of a shown recorded frame are loaded into the chains
// by the processor.
//
// Threads: every operation runs under the owning processor's lock: the per-frame entries on the
// frame thread, the list changes, window setters and readiness queries through processor
// methods (UI thread, settings appliers). Nothing here is atomic or signalled.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/photostages.h"

class QVX_Arena;
class QVX_BasicZOI;

class QVX_TrackingFunctionPhoto {
public:
    static constexpr float kRawRangeMin = 0.0f;
    static constexpr float kRawRangeMax = 1.0f;
    static constexpr float kComputedRangeMin = 10000.0f;
    static constexpr float kComputedRangeMax = -10000.0f;

    QVX_TrackingFunctionPhoto();
    virtual ~QVX_TrackingFunctionPhoto();
    QVX_TrackingFunctionPhoto(const QVX_TrackingFunctionPhoto&) = delete;
    QVX_TrackingFunctionPhoto& operator=(const QVX_TrackingFunctionPhoto&) = delete;

    void SetDrawing(QVX_TrackDrawing* member) { drawing = member; }
    void SetFrame(const QVX_Frame* full) { frame = full; }
    void SetViewIndex(int index) { viewIndex = index; }

    void SetArena(const QVX_Arena* arena, int frameRate);
    void AddFiber(int frameRate, int i);
    void RemoveFiber(int i);
    void RemoveAllFibers();
    void ResetFiber(int i);
    void ResetRanges();
    // Window setters: false (nothing changed) for an index that is not a fiber, a time that is
    // not above 0 or a frame rate below 1; the values come from settings files.
    bool SetRatioTimeConstant(double seconds, int i, int frameRate);
    bool SetAveragingWindow(double seconds, int i, int frameRate);
    bool SetF0Window(double seconds, int i, int frameRate);
    void SetFrameRate(int frameRate);
    void ResetWindowsToDefaults(int frameRate);

    bool HasFiber(int i) const { return i >= 0 && i < FiberCount(); }
    int FiberCount() const { return static_cast<int>(Fibers().size()); }
    QVX_PhotoFiberChain* GetFiber(int i) const { return HasFiber(i) ? Fibers()[static_cast<std::size_t>(i)].get() : nullptr; }
    // The fiber chains are the processor's own list (one list, edited by the processor's fiber
    // setters and measured here); null goes back to the function's own list.
    using FiberList = std::vector<std::unique_ptr<QVX_PhotoFiberChain>>;
    void UseFiberList(FiberList* list) { fiberList_ = list ? list : &fibers; }
    FiberList& Fibers() { return *fiberList_; }
    const FiberList& Fibers() const { return *fiberList_; }
    bool IsFiberReady(int i, bool requireReady) const;
    bool IsBaselineReady(int i) const;
    bool AreFibersReady(const QVX_Arena* arena, bool requireReady) const;
    bool AreBaselinesReady(const QVX_Arena* arena) const;
    // A new averaged raw value (IsRawReady) or a new baseline F0 (IsF0Ready) for every fiber of
    // the arena; false for a null or empty arena or when the fiber count differs.
    bool IsRawReady(const QVX_Arena* arena) const;
    bool IsF0Ready(const QVX_Arena* arena) const;
    bool AreAllFibersOutlined(const QVX_Arena* arena) const;
    void CountMaskPixels(QVX_Arena* arena, int i);

    // The live per-frame entry. fromCameraFrame: measure the 16-bit camera frame handed over in
    // the drawing member's working images; otherwise the file plane below.
    void ProcessFrame(const QVX_Arena* arena, std::int64_t frameTime, bool drawHeatMaps, bool requireReady,
                      bool fromCameraFrame);
    // The per-frame entry while the chains hold a recorded frame's stored values.
    void ProcessStoredFrame(const QVX_Arena* arena, std::int64_t frameTime, bool drawHeatMaps, bool requireReady);

    // The 16-bit plane measured for a file source: width × height samples of the frame
    // geometry. A 16-bit frame is copied; an 8-bit or colour frame (the high bytes that the
    // photometry recording keeps) has its first byte per pixel put back in the high byte.
    // False when the frame does not match the geometry.
    bool LoadFilePlane(const std::uint8_t* data, int width, int height, int bytesPerPixel, int stride);
    const std::vector<std::uint16_t>& FilePlane() const { return filePlane16; }

    const QVX_Frame* frame = nullptr;
    int viewIndex = 0;
    float rawMin = kRawRangeMin;
    float rawMax = kRawRangeMax;
    float computedMin = kComputedRangeMin;
    float computedMax = kComputedRangeMax;
    FiberList fibers;  // the function's own list, used until UseFiberList names another
    QVX_TrackDrawing* drawing = nullptr;
    std::vector<std::uint16_t> filePlane16;

private:
    FiberList* fiberList_ = &fibers;
    // Mean of the samples inside fiber zone's outline (fiber i's); false when the zone has no
    // shape or bounds that are not valid.
    bool MeasureFiber(int i, const QVX_BasicZOI& zone, const std::uint16_t* plane, float& f);
    void UpdateRawRange(float f);
    QVX_VisualizPhotoStruct& Visualiz() const;
    // The drawing member's overlay cleared for a new frame, unless it still is.
    void ClearOverlay();
    // Called before anything is drawn into the overlay: the next frame clears it.
    void NoteOverlayDrawn() { clearOverlay_ = nullptr; }

    // The overlay's pixels when this function left them clear and has drawn nothing since;
    // null when they may hold a drawing. Only this function draws into a photometry view's
    // overlay; its other users clear it or copy it to the display.
    const std::uint8_t* clearOverlay_ = nullptr;

    // The runs of columns inside each fiber's outline, row by row, kept between frames while
    // the fiber's circle, its bounds and the frame's size stay the same: finding them costs
    // more than summing the samples they hold.
    struct FiberRuns {
        bool valid = false;
        float cx = 0.0f, cy = 0.0f, r = 0.0f;
        int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
        std::vector<int> runs;  // y, x0, x1 of each row's run
        std::uint64_t count = 0;  // the pixels of the runs
    };
    std::vector<FiberRuns> runs_;
};

