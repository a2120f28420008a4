#include "vantor3/processing/trackerworkers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/ipp/ippi.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackimage.h"

namespace {

void Subsample(const cv::Mat& src, cv::Mat& dst)
{
    if (src.empty() || dst.empty() || src.type() != dst.type())
        return;
    const int rows = std::min(dst.rows, src.rows / 2), cols = std::min(dst.cols, src.cols / 2);
    const std::size_t bpp = src.elemSize();
    // On the calling thread: the copy of every second pixel is quicker than waking a team of
    // workers for it, which the whole-body tracker would do with every frame it tracks at half
    // size.
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* s = src.ptr<std::uint8_t>(2 * y);
        std::uint8_t* d = dst.ptr<std::uint8_t>(y);
        if (bpp == 4) {
            for (int x = 0; x < cols; ++x)
                std::memcpy(d + 4 * x, s + 8 * x, 4);
        } else if (bpp == 1) {
            for (int x = 0; x < cols; ++x)
                d[x] = s[2 * x];
        } else {
            for (int x = 0; x < cols; ++x)
                std::memcpy(d + x * bpp, s + 2 * x * bpp, bpp);
        }
    }
}

// The demosaicing of a band is done on the calling thread when the band has fewer pixels than
// this: the image library splits a conversion into stripes of 65536 pixels and hands two stripes
// or more to its worker pool.
constexpr long kSerialDemosaicPixels = 3L * 65536 / 2 - 1;
// Rows above and below a band that its interpolation reads (one), rounded up to keep the band's
// first row even, so that the band starts with the frame's mosaic pattern.
constexpr int kDemosaicMargin = 2;

} // namespace

int DemosaicBandRows(int width)
{
    const long rows = kSerialDemosaicPixels / std::max(width, 1) - 2 * kDemosaicMargin;
    // Even, so that every band starts on an even row; at least two rows.
    return std::max(2, static_cast<int>(rows) & ~1);
}

void DemosaicInBands(const cv::Mat& mosaic, cv::Mat& bgra)
{
    // The mosaic has red at even rows and columns (RGGB), which OpenCV names by its second row.
    // Each band is converted with the rows around it that the interpolation reads, straight into
    // the colour image: the band's interior rows equal those of one conversion of the whole
    // frame (the frame's first and last rows are the band's own edges, as they are the whole
    // frame's). Its edge rows are not: the ones above the band belong to the band before, which
    // is done, and are put back; the ones below are converted again by the next band.
    if (mosaic.type() != CV_8UC1 || bgra.type() != CV_8UC4 || bgra.size() != mosaic.size()) {
        cv::cvtColor(mosaic, bgra, cv::COLOR_BayerBG2BGRA);
        return;
    }
    const int rows = DemosaicBandRows(mosaic.cols);
    const std::size_t rowBytes = static_cast<std::size_t>(bgra.cols) * bgra.elemSize();
    thread_local std::vector<std::uint8_t> above;  // kept from frame to frame: no allocation per frame
    above.resize(rowBytes * kDemosaicMargin);
    for (int y0 = 0; y0 < mosaic.rows; y0 += rows) {
        const int y1 = std::min(y0 + rows, mosaic.rows);
        const int top = std::max(y0 - kDemosaicMargin, 0), bottom = std::min(y1 + kDemosaicMargin, mosaic.rows);
        for (int y = top; y < y0; ++y)
            std::memcpy(above.data() + (y - top) * rowBytes, bgra.ptr(y), rowBytes);
        cv::Mat band = bgra.rowRange(top, bottom);
        cv::cvtColor(mosaic.rowRange(top, bottom), band, cv::COLOR_BayerBG2BGRA);
        for (int y = top; y < y0; ++y)
            std::memcpy(bgra.ptr(y), above.data() + (y - top) * rowBytes, rowBytes);
    }
}

bool ShouldTrackFrame(const QVX_FrameStepState& state)
{
    if (state.acquiring)
        return true;
    if (state.systemType >= 5 && state.systemType <= 8)
        return !state.showStoredData;
    return state.retrack;
}

bool ToWorkingColor(const QVX_FrameData& frame, cv::Mat& bgra)
{
    if (!frame.data || frame.bytesPerPixel != 1 || frame.width <= 0 || frame.height <= 0 ||
        frame.stride < frame.width || bgra.cols != frame.width || bgra.rows != frame.height || bgra.type() != CV_8UC4)
        return false;
    if (!frame.rawBayer) {
        // Grey levels into blue = green = red, opaque. Done here on the calling thread rather
        // than by the image library, whose conversion hands every frame to its own pool of
        // worker threads: the pool's threads then spin between frames, which cost more than
        // the conversion of a camera frame itself.
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t* in = frame.data + static_cast<std::size_t>(y) * frame.stride;
            std::uint8_t* out = bgra.ptr<std::uint8_t>(y);
            for (int x = 0; x < frame.width; ++x, out += 4) {
                out[0] = out[1] = out[2] = in[x];
                out[3] = 255;
            }
        }
        return true;
    }
    const cv::Mat plane(frame.height, frame.width, CV_8UC1, const_cast<std::uint8_t*>(frame.data),
                        static_cast<std::size_t>(frame.stride));
    DemosaicInBands(plane, bgra);
    return true;
}

void FillThreeChannelImage(QVX_TrackDrawing& drawing)
{
    const cv::Mat& image0 = drawing.fullImages.image0;
    cv::Mat& color3 = drawing.fullImages.color3;
    if (!color3.empty() && image0.channels() == 4 && color3.size() == image0.size())
        ippiCopy_8u_AC4C3R(image0.data, static_cast<int>(image0.step), color3.data, static_cast<int>(color3.step),
                           {image0.cols, image0.rows});
}

bool LoadColorFrame(QVX_TrackDrawing& drawing, const QVX_FrameData& frame, bool threeChannel)
{
    cv::Mat& image0 = drawing.fullImages.image0;
    // A one-byte camera frame (grey levels, or a colour sensor's Bayer mosaic) becomes the
    // working colour format first.
    if (frame.bytesPerPixel == 1 && !image0.empty() && image0.channels() == 4 && ToWorkingColor(frame, image0)) {
        if (threeChannel)
            FillThreeChannelImage(drawing);
        return true;
    }
    if (!frame.data || image0.empty() || frame.width != image0.cols || frame.height != image0.rows ||
        frame.bytesPerPixel != static_cast<int>(image0.elemSize()) || frame.stride < frame.width * frame.bytesPerPixel)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * frame.bytesPerPixel;
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(image0.ptr(y), frame.data + static_cast<std::size_t>(y) * frame.stride, rowBytes);
    if (threeChannel)
        FillThreeChannelImage(drawing);
    return true;
}

void FillHalfSizeImages(QVX_TrackDrawing& drawing, bool threeChannel)
{
    Subsample(drawing.fullImages.image0, drawing.halfImages.image0);
    if (threeChannel)
        Subsample(drawing.fullImages.color3, drawing.halfImages.color3);
}

void ProcessBodyFrame(QVX_TrackingFunctionBody& tracker, QVX_TrackDrawing& drawing, QVX_OneRat& rat,
                      const QVX_FrameStepState& state)
{
    if (tracker.ChooseHalfSize(rat))
        FillHalfSizeImages(drawing, false);
    if (ShouldTrackFrame(state))
        tracker.ProcessFrame(rat);
    else
        tracker.ProcessStoredFrame(rat);
}

void ProcessLedFrame(QVX_TrackingFunctionLED& tracker, QVX_TrackDrawing& drawing, QVX_OneRat& rat,
                     const QVX_FrameStepState& state)
{
    if (tracker.NeedsHalfSizeImages(rat))
        FillHalfSizeImages(drawing, true);
    if (ShouldTrackFrame(state))
        tracker.TrackFrame(rat);
    else
        tracker.RedisplayFrame(rat);
}

void ProcessMarkerFrame(QVX_TrackingFunctionMarkers& tracker, QVX_TrackDrawing& drawing, QVX_OneRat& rat,
                        const QVX_FrameStepState& state)
{
    if (tracker.NeedsHalfSizeImages(rat))
        FillHalfSizeImages(drawing, true);
    if (ShouldTrackFrame(state))
        tracker.TrackFrame(rat);
    else
        tracker.RedisplayFrame(rat);
}

void ProcessPhotometryFrame(QVX_TrackingFunctionPhoto& photo, const QVX_Arena* arena, int systemType,
                            const QVX_PhotometryStep& step, std::vector<float>& values)
{
    values.clear();
    if (!arena || (systemType != 7 && systemType != 8))
        return;
    const bool measured = step.fromCamera || !step.showStoredData;
    if (step.fromCamera)
        photo.ProcessFrame(arena, step.frameTime, step.drawHeatMaps, false, true);
    else if (!step.showStoredData)
        photo.ProcessFrame(arena, step.frameTime, step.drawHeatMaps, false, false);
    else if (step.hasCurrentExperiment)
        photo.ProcessStoredFrame(arena, step.frameTime, step.drawHeatMaps, !step.experimentIsPhotometryV2);
    for (int i = 0; i < photo.FiberCount() && i < arena->GetZoneCount(); ++i) {
        const QVX_BasicZOI& zone = *arena->GetZone(i);
        if (zone.GetShapeCount() > 0 && zone.HasValidBounds()) {
            QVX_PhotoFiberChain& chain = *photo.GetFiber(i);
            // A measured F goes through the fiber's stages: its average, F0 and (F - F0)/F0
            // follow every frame. Stored values of a recorded frame are shown as they are.
            if (measured)
                chain.AddSample(chain.F);
            values.push_back(chain.F);
        }
    }
    values.push_back(step.ledOn ? 1.0f : 0.0f);
}

void RetrackLeds(QVX_TrackingFunctionLED& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region)
{
    for (QVX_LED& led : rat.leds)
        led.Init(region);
    tracker.Prepare(rat);
}

void RetrackMarkers(QVX_TrackingFunctionMarkers& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region)
{
    for (QVX_Marker& m : rat.markers)
        m.Init(region);
    tracker.Prepare(rat);
}

void RetrackBody(QVX_TrackingFunctionBody& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region)
{
    rat.body.Init(region);
    tracker.ResetForGeometry();
}

void ResetLedTracking(QVX_TrackingFunctionLED& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region)
{
    for (QVX_LED& led : rat.leds)
        led.Init(region);
    tracker.Reset(rat);
}

void ResetMarkerTracking(QVX_TrackingFunctionMarkers& tracker, QVX_OneRat& rat, const QVX_TrackRegion& region)
{
    for (QVX_Marker& m : rat.markers)
        m.Init(region);
    tracker.Reset(rat);
}

// ---- The hooks ---------------------------------------------------------------------------------

QVX_ProcessorTrackers::QVX_ProcessorTrackers()
{
    body.SetDrawing(&drawing);
    leds.SetDrawing(&drawing, nullptr);
    markers.SetDrawing(&drawing, nullptr);
    markers.SetBandCount(GetParallelWorkerCount());
    photometry.SetDrawing(&drawing);
}

void QVX_ProcessorTrackers::SetExperimentState(bool hasCurrentExperiment, bool photometryV2)
{
    hasExperiment_ = hasCurrentExperiment;
    photometryV2_ = photometryV2;
}

void QVX_ProcessorTrackers::Bind(QVX_SourceProcessor& processor, const QVX_FrameData& frame, bool photometryView)
{
    drawing.displayScale = processor.GetDisplayScale();
    const QVX_Frame& full = processor.GetFrame();
    const bool sized = drawing.fullImages.width == frame.width && drawing.fullImages.height == frame.height &&
                       (photometryView ? drawing.fullImages.aligned8 != nullptr : !drawing.halfImages.gray.empty());
    if (!sized) {
        drawing.AllocateImages(frame.width, frame.height, 4, photometryView);
        body.SetDrawing(&drawing);
        body.ResetForGeometry();
        // The objects' search windows are placed within the frame they are tracked in.
        if (!photometryView)
            processor.ApplyTrackingRegion();
        loaded_ = false;
        threeChannelLoaded_ = false;
        maskGeneration_ = 0;  // fresh masks are empty: rasterise them for the arena
        // Fresh images have an empty background: the tracker's kept image returns when it fits.
        QVX_TrackImages& full = drawing.fullImages;
        if (!photometryView && !keptBackground_.empty() && !full.background.empty() &&
            keptBackground_.size() == full.background.size() && keptBackground_.type() == full.background.type()) {
            keptBackground_.copyTo(full.background);
            Subsample(full.background, drawing.halfImages.background);
        }
    }
    // The results are drawn while the processor runs the view's frames.
    drawing.drawingEnabled = 1;
    drawing.sourceType = processor.GetSourceType();
    photometry.UseFiberList(&processor.FiberList());
    // "Results in Image": while a video file is open the marker contours go into the second
    // overlay too, which is drawn into the recorded frame with the other results; it starts
    // every frame empty.
    drawing.resultsInImage = processor.IsResultsInImage() && !photometryView ? 1 : 0;
    if (drawing.resultsInImage && drawing.secondOverlay.cols == frame.width &&
        drawing.secondOverlay.rows == frame.height)
        drawing.secondOverlay.setTo(cv::Scalar::all(0));
    SyncArenaMasks(processor, photometryView);
    halfFrame_ = full;
    halfFrame_.width = full.halfWidth;
    halfFrame_.height = full.halfHeight;
    halfFrame_.ComputeSizes();
    drawing.SetViewIndex(processor.GetViewIndex());
    body.SetFrames(&full, &halfFrame_);
    body.SetViewIndex(processor.GetViewIndex());
    leds.SetFrames(&full, &halfFrame_);
    leds.SetViewIndex(processor.GetViewIndex());
    markers.SetFrames(&full, &halfFrame_);
    markers.SetViewIndex(processor.GetViewIndex());
    photometry.SetFrame(&full);
    photometry.SetViewIndex(processor.GetViewIndex());
    // The trackers' parameters and connections are the processor's settings.
    if (!photometryView)
        processor.CopyTrackerSettingsTo(&body, &leds, &markers);
}

QVX_FrameStepState QVX_ProcessorTrackers::State(QVX_SourceProcessor& processor) const
{
    QVX_FrameStepState s;
    s.acquiring = processor.IsAcquiring();
    s.systemType = processor.GetSystemType();
    s.showStoredData = processor.IsShowStoredData();
    s.retrack = processor.IsRetrackMode();
    return s;
}

void QVX_ProcessorTrackers::ProcessPhotometryFrame(QVX_SourceProcessor& processor, const QVX_FrameData& frame)
{
    Bind(processor, frame, true);
    QVX_PhotometryStep step;
    step.fromCamera = processor.GetSourceType() == kSourceTypeCamera;
    step.showStoredData = processor.IsShowStoredData();
    step.hasCurrentExperiment = hasExperiment_;
    step.experimentIsPhotometryV2 = photometryV2_;
    step.drawHeatMaps = drawing.VisualizPhoto().showHeatMaps != 0;
    step.ledOn = ledOn_;
    step.frameTime = frame.timeStamp;
    if (step.fromCamera && frame.bytesPerPixel == 2)
        drawing.fullImages.frame16 = reinterpret_cast<const std::uint16_t*>(frame.data);
    else if (!step.fromCamera)
        photometry.LoadFilePlane(frame.data, frame.width, frame.height, frame.bytesPerPixel, frame.stride);
    const QVX_Arena* arena = processor.GetArena();
    // The chains follow the arena; the processor rebuilds them with its frame rate when the
    // fibers change, this only catches an arena that was replaced without it.
    if (arena && photometry.FiberCount() != arena->GetZoneCount())
        photometry.SetArena(arena, processor.GetFrameRate());
    ::ProcessPhotometryFrame(photometry, arena, processor.GetSystemType(), step, values_);
    drawing.fullImages.frame16 = nullptr;  // the frame is valid only during the call
    PresentResults(false);
}

void QVX_ProcessorTrackers::ProcessBodyFrame(QVX_SourceProcessor& processor, const QVX_FrameData& frame)
{
    Bind(processor, frame, false);
    // The whole-body tracker reads only the four-channel image: the three-channel copy is made
    // when a colour tracker needs this frame (EnsureThreeChannel).
    if (!LoadColorFrame(drawing, frame, false))
        return;
    loaded_ = true;
    threeChannelLoaded_ = false;
    TakeBackgroundIfRequested(processor);
    processor.TrackedAnimal().avcg.arena = processor.GetArena();
    ::ProcessBodyFrame(body, drawing, processor.TrackedAnimal(), State(processor));
    PresentResults(true);
}

void QVX_ProcessorTrackers::ProcessLedFrame(QVX_SourceProcessor& processor, const QVX_FrameData& frame)
{
    Bind(processor, frame, false);
    if (!LoadColorFrame(drawing, frame))
        return;
    loaded_ = true;
    threeChannelLoaded_ = true;
    TakeBackgroundIfRequested(processor);
    processor.TrackedAnimal().avcg.arena = processor.GetArena();
    ::ProcessLedFrame(leds, drawing, processor.TrackedAnimal(), State(processor));
    PresentResults(true);
}

void QVX_ProcessorTrackers::ProcessMarkerFrame(QVX_SourceProcessor& processor, const QVX_FrameData& frame)
{
    Bind(processor, frame, false);
    if (!LoadColorFrame(drawing, frame))
        return;
    loaded_ = true;
    threeChannelLoaded_ = true;
    TakeBackgroundIfRequested(processor);
    processor.TrackedAnimal().avcg.arena = processor.GetArena();
    markers.SetExtendedMarkers(processor.GetTrackingMode() == 4 ? 1 : 0);
    ::ProcessMarkerFrame(markers, drawing, processor.TrackedAnimal(), State(processor));
    PresentResults(true);
}

// ---- Retrack and redraw ------------------------------------------------------------------------

bool QVX_ProcessorTrackers::HoldsFrameOf(const QVX_SourceProcessor& processor) const
{
    const QVX_Frame& f = processor.GetFrame();
    return loaded_ && !drawing.fullImages.image0.empty() && drawing.fullImages.width == f.width &&
           drawing.fullImages.height == f.height;
}

bool QVX_ProcessorTrackers::RetrackCurrentFrame(QVX_SourceProcessor& processor, int trackingMode)
{
    const QVX_Frame& f = processor.GetFrame();
    const QVX_TrackRegion region{0, 0, f.width, f.height};
    QVX_OneRat& rat = processor.TrackedAnimal();
    const bool again = HoldsFrameOf(processor);
    if (again) {
        processor.CopyTrackerSettingsTo(&body, &leds, &markers);
        // The frame is tracked again inside the arena as it is now (it was just edited).
        SyncArenaMasks(processor, false);
    }
    rat.avcg.arena = processor.GetArena();
    switch (trackingMode) {
    case 1:
        ::RetrackBody(body, rat, region);
        if (again) {
            if (body.ChooseHalfSize(rat))
                FillHalfSizeImages(drawing, false);
            body.ProcessFrame(rat);
        }
        return again;
    case 2:
        ::RetrackLeds(leds, rat, region);
        if (again) {
            EnsureThreeChannel();
            if (leds.NeedsHalfSizeImages(rat))
                FillHalfSizeImages(drawing, true);
            leds.TrackFrame(rat);
        }
        return again;
    case 3:
    case 4:
        ::RetrackMarkers(markers, rat, region);
        if (again) {
            EnsureThreeChannel();
            markers.SetExtendedMarkers(trackingMode == 4 ? 1 : 0);
            if (markers.NeedsHalfSizeImages(rat))
                FillHalfSizeImages(drawing, true);
            markers.TrackFrame(rat);
        }
        return again;
    default:
        return false;
    }
}

void QVX_ProcessorTrackers::ResetObjectTracking(QVX_SourceProcessor& processor, int trackingMode)
{
    const QVX_Frame& f = processor.GetFrame();
    const QVX_TrackRegion region{0, 0, f.width, f.height};
    if (trackingMode == 2)
        ::ResetLedTracking(leds, processor.TrackedAnimal(), region);
    else if (trackingMode == 3 || trackingMode == 4)
        ::ResetMarkerTracking(markers, processor.TrackedAnimal(), region);
}

void QVX_ProcessorTrackers::RedrawTracks(QVX_SourceProcessor& /*processor*/, bool wholeTrack)
{
    drawing.PresentTrackLayer(wholeTrack);
}

// ---- Tracking results on the video -------------------------------------------------------------

void QVX_ProcessorTrackers::AttachTo(QVX_SourceProcessor& processor)
{
    QVX_ProcessorLock lock(processor);
    photometry.UseFiberList(&processor.FiberList());
    drawing.SetViewIndex(processor.GetViewIndex());
}

void QVX_ProcessorTrackers::SyncArenaMasks(QVX_SourceProcessor& processor, bool photometryView)
{
    const unsigned generation = processor.GetArenaGeneration();
    QVX_Arena* arena = processor.GetArena();
    // Every editor rebuilds the arena's polygon after a change (a shape drawn, moved, resized or
    // deleted, values typed, settings loaded), and every rebuild gives it a new revision stamp:
    // the tracking masks follow from the next frame on, whether or not the editor also raised
    // the generation. Photometry views count their fibers when they are set up and on the
    // generation.
    const std::uint64_t revision = arena && !photometryView ? arena->GetRevision() : 0;
    if (generation == maskGeneration_ && revision == maskRevision_)
        return;
    maskGeneration_ = generation;
    maskRevision_ = revision;
    if (!arena) {
        // Without an arena every blob counts: no mask is applied.
        drawing.hasZonePolygons = 0;
        return;
    }
    RasterizeZoneMasks(drawing, arena);
    if (photometryView) {
        for (int i = 0; i < arena->GetZoneCount(); ++i)
            photometry.CountMaskPixels(arena, i);
        return;
    }
    Subsample(drawing.fullImages.arenaMask, drawing.halfImages.arenaMask);
}

void QVX_ProcessorTrackers::RedrawZoneMasks(QVX_SourceProcessor& processor)
{
    maskGeneration_ = 0;
    SyncArenaMasks(processor, processor.IsPhotometryView());
    // The half-size working image follows the current frame.
    if (HoldsFrameOf(processor)) {
        EnsureThreeChannel();
        FillHalfSizeImages(drawing, true);
    }
}

void QVX_ProcessorTrackers::EnsureThreeChannel()
{
    if (threeChannelLoaded_)
        return;
    FillThreeChannelImage(drawing);
    threeChannelLoaded_ = true;
}

void QVX_ProcessorTrackers::PresentResults(bool trackLayer)
{
    drawing.PresentOverlayImage();
    if (trackLayer)
        drawing.PresentTrackLayer(drawing.Visualiz().showWholeTrack != 0);
}

void QVX_ProcessorTrackers::ClearOverlay(QVX_SourceProcessor& processor, bool copy)
{
    drawing.ClearRecentTrackImage();
    drawing.ClearOverlayImage();
    if (copy)
        drawing.PresentTrackLayer(processor.IsWholeTrackShown());
}

void QVX_ProcessorTrackers::ClearWholeTrack(QVX_SourceProcessor& processor, bool copy)
{
    drawing.ClearWholeTrackImage();
    if (copy)
        drawing.PresentTrackLayer(processor.IsWholeTrackShown());
}

void QVX_ProcessorTrackers::RedrawOverlay(QVX_SourceProcessor& /*processor*/, bool copy)
{
    drawing.ClearOverlayImage();
    if (copy)
        drawing.PresentOverlayImage();
}

void QVX_ProcessorTrackers::ReplaceTrackColor(QVX_SourceProcessor& processor, std::uint32_t oldRgb,
                                             std::uint32_t newRgb)
{
    drawing.ReplaceTrackColor(static_cast<std::uint8_t>(oldRgb >> 16), static_cast<std::uint8_t>(oldRgb >> 8),
                              static_cast<std::uint8_t>(oldRgb), static_cast<std::uint8_t>(newRgb >> 16),
                              static_cast<std::uint8_t>(newRgb >> 8), static_cast<std::uint8_t>(newRgb),
                              processor.GetFrame());
    drawing.PresentTrackLayer(processor.IsWholeTrackShown());
}

namespace {

// Every drawn (non-zero) pixel of `layer` over the frame image; false when the layer does not
// fit the frame.
bool DrawLayerInto(const cv::Mat& layer, std::uint8_t* image, int width, int height, int stride)
{
    if (layer.empty() || layer.cols != width || layer.rows != height || layer.elemSize() != 4)
        return false;
#pragma omp parallel for num_threads(GetParallelWorkerCount()) schedule(static) if (kParallelTeams)
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = layer.ptr<std::uint32_t>(y);
        std::uint8_t* dst = image + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t px = src[x] & 0x00FFFFFFu;
            if (px != 0)
                std::memcpy(dst + 4 * x, &px, 3);
        }
    }
    return true;
}

} // namespace

bool QVX_ProcessorTrackers::DrawResultsInto(QVX_SourceProcessor& processor, std::uint8_t* image, int width,
                                            int height, int stride)
{
    if (!image || stride < width * 4)
        return false;
    bool drawn = DrawLayerInto(processor.IsWholeTrackShown() ? drawing.wholeTrack : drawing.recentTrack, image,
                               width, height, stride);
    drawn = DrawLayerInto(drawing.overlay, image, width, height, stride) || drawn;
    if (drawing.resultsInImage)
        drawn = DrawLayerInto(drawing.secondOverlay, image, width, height, stride) || drawn;
    return drawn;
}

bool QVX_ProcessorTrackers::ReadFramePixel(QVX_SourceProcessor& processor, int x, int y, std::uint8_t& r,
                                           std::uint8_t& g, std::uint8_t& b)
{
    const cv::Mat& image = drawing.fullImages.image0;
    if (!HoldsFrameOf(processor) || x < 0 || y < 0 || x >= image.cols || y >= image.rows || image.channels() < 3)
        return false;
    const std::uint8_t* px = image.ptr<std::uint8_t>(y) + static_cast<std::size_t>(x) * image.elemSize();
    b = px[0];
    g = px[1];
    r = px[2];
    return true;
}

void QVX_ProcessorTrackers::TakeBackgroundIfRequested(QVX_SourceProcessor& processor)
{
    if (!processor.m_backgroundRequested.exchange(false))
        return;
    QVX_TrackImages& full = drawing.fullImages;
    if (full.background.empty() || full.background.size() != full.image0.size() ||
        full.background.type() != full.image0.type())
        return;
    full.image0.copyTo(full.background);
    Subsample(full.background, drawing.halfImages.background);
    keptBackground_ = full.background.clone();
    processor.SetTrackerSetUp(true);
    processor.NotifyBackgroundTaken();
}

void QVX_ProcessorTrackers::VideoFileOpened(QVX_SourceProcessor& /*processor*/, int width, int height)
{
    if (width <= 0 || height <= 0) {
        drawing.secondOverlay.release();
        return;
    }
    drawing.secondOverlay = cv::Mat::zeros(height, width, CV_8UC4);
}

void QVX_ProcessorTrackers::VideoFileClosed(QVX_SourceProcessor& /*processor*/)
{
    drawing.secondOverlay.release();
    drawing.frameBuffer = nullptr;
}

bool QVX_ProcessorTrackers::ReadBackgroundImage(QVX_SourceProcessor& /*processor*/, std::vector<std::uint8_t>& pixels,
                                                int& width, int& height)
{
    const cv::Mat& image = drawing.fullImages.background.empty() ? keptBackground_ : drawing.fullImages.background;
    if (image.empty() || image.type() != CV_8UC4)
        return false;
    width = image.cols;
    height = image.rows;
    const std::size_t row = static_cast<std::size_t>(image.cols) * 4;
    pixels.resize(row * static_cast<std::size_t>(image.rows));
    for (int y = 0; y < image.rows; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * row, image.ptr(y), row);
    return true;
}

bool QVX_ProcessorTrackers::WriteBackgroundImage(QVX_SourceProcessor& processor, const std::uint8_t* pixels, int width,
                                                 int height)
{
    if (!pixels || width <= 0 || height <= 0 || width != processor.GetFrameWidth() ||
        height != processor.GetFrameHeight())
        return false;
    // The caller's buffer holds exactly width x height x 4 bytes; the copy owns its pixels.
    keptBackground_ = cv::Mat(height, width, CV_8UC4, const_cast<std::uint8_t*>(pixels)).clone();
    QVX_TrackImages& full = drawing.fullImages;
    if (!full.background.empty() && full.background.size() == keptBackground_.size() &&
        full.background.type() == keptBackground_.type()) {
        keptBackground_.copyTo(full.background);
        Subsample(full.background, drawing.halfImages.background);
    }
    return true;
}

void QVX_ProcessorTrackers::KeepBackgroundImages(QVX_SourceProcessor& /*processor*/)
{
    const cv::Mat& full = drawing.fullImages.background;
    if (!full.empty() && full.type() == CV_8UC4)
        keptBackground_ = full.clone();
}

bool QVX_ProcessorTrackers::CopyBackgroundImage(QVX_SourceProcessor& /*processor*/, std::uint8_t* dst,
                                                std::size_t bytes)
{
    const cv::Mat& image = drawing.fullImages.background;
    const std::size_t row = static_cast<std::size_t>(image.cols) * image.elemSize();
    if (image.empty() || !dst || bytes < row * static_cast<std::size_t>(image.rows))
        return false;
    // Rows bottom-up, as a device-independent bitmap holds them.
    for (int y = 0; y < image.rows; ++y)
        std::memcpy(dst + static_cast<std::size_t>(image.rows - 1 - y) * row, image.ptr(y), row);
    return true;
}

// ---- The recorder's texts over the video --------------------------------------------------------

void QVX_ProcessorTrackers::SetOverlayTexts(QVX_SourceProcessor& /*processor*/, std::vector<QVX_OverlayStamp> stamps)
{
    drawing.SetOverlayStamps(std::move(stamps));
}

void QVX_ProcessorTrackers::PresentOverlayTexts(QVX_SourceProcessor& processor, const QVX_FrameData& frame)
{
    if (drawing.StampsPresented() || !drawing.HasStampWork())
        return;
    // No tracker drew this frame: the overlay the texts lie on may not exist yet.
    drawing.EnsureOverlay(frame.width, frame.height);
    drawing.SetViewIndex(processor.GetViewIndex());
    drawing.PresentOverlayImage();
}
