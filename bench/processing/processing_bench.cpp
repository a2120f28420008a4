// The whole per-frame path of QVX_SourceProcessor::ProcessFrame on one thread, as a camera-frame
// thread runs it:
//   behaviour  640x480 BGRA frames of the rig's arena scene, LED tracking (3 LEDs) through the
//              processor's trackers, 10 zones, 10 events (zone presence, absence, speed, a
//              sequence), 2 combinations, 10 analysis events, the display hand-off (a copy of
//              the frame into a tile, as the video layer takes it) and the tracking results
//              drawn and copied into the contour and track tiles;
//   photometry 1280x1024 16-bit frames of the rig's fiber bundle, 8 fibers (7 in the bundle, 1
//              on the background), 8 photometry events, taken from the view's camera slot as the
//              camera-frame thread takes them, and the display hand-off (the frame handed to the
//              render thread by buffer exchange; the render thread's resize into the 640x480
//              grey tile is timed apart).
// The photometry figures print their ratios to a memcpy of the frame and to the bounding-box
// OpenCV pipeline for the same fibers (bench/common/photometry_anchors.h), timed in the same run.
// Every benchmark runs on one core: the parallel module's worker count is set to 1 (run with
// OMP_NUM_THREADS=1 as well, for the trackers' own OpenMP loops).
// Frames per second of a view = 1e6 / (microseconds per frame); four sources at 100 fps need
// 400 frames per second of the mix.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/common/photometry_anchors.h"
#include "tests/support/tracked_animal.h"
#include "platform/ipp/ippi.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/scene_fiber.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/display/frameexchange.h"
#include "vantor3/display/greytile.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"

namespace {

class NoWords : public QVX_EventWordSink {
public:
    void SendEventWord(int, int, int) override {}
};
NoWords g_words;

// The display layer's part of the path: the frame copied into the view's tile.
class TileCopy : public IFrameDisplay {
public:
    void HandVideoFrame(int, const QVX_FrameData& f) override
    {
        tile.resize(static_cast<std::size_t>(f.stride) * static_cast<std::size_t>(f.height));
        std::memcpy(tile.data(), f.data, tile.size());
    }
    // A four-byte frame is copied into its tile however it comes.
    void HandVideoBuffer(int view, const QVX_FrameData& f, std::vector<std::uint8_t>&) override { HandVideoFrame(view, f); }
    void MarkArenaChanged(int) override {}
    void ClearVideoAndTrackLayers(int) override {}
    std::vector<std::uint8_t> tile;
};

// The display layer's part of the path for a fiber view, as the photometry editions show it
// (CFrameDisplayHandOff): the frame thread hands its 16-bit frame to the render thread through
// the view's frame exchange (the processor's buffer changes hands; a frame the caller keeps is
// copied), and the render thread makes the 640x480 video tile from the newest frame when it
// renders (greytile::ResizeSamplesToTile into the texture's memory, here `tile`). The frame
// figures time the frame thread only; MakeNewTile is the render thread's share of a shown frame
// (BM_PhotometryTileFromSamples and BM_PhotometryRenderSide time it).
class PhotometryTile : public IFrameDisplay {
public:
    static constexpr int kTileW = 640, kTileH = 480;
    PhotometryTile(int frameW, int frameH) : tile(static_cast<std::size_t>(kTileW) * kTileH * 4)
    {
        ippiResizeLinearInit_8u(IppiSize{frameW, frameH}, IppiSize{kTileW, kTileH}, &spec);
        work.resize(greytile::ResizeWorkWords(spec));
    }
    static CFrameExchange::Frame FrameOf(const QVX_FrameData& f)
    {
        CFrameExchange::Frame e;
        e.width = f.width;
        e.height = f.height;
        e.stride = f.stride;
        e.bytesPerPixel = f.bytesPerPixel;
        e.timeStamp = f.timeStamp;
        e.fromCamera = f.fromCamera;
        return e;
    }
    void HandVideoFrame(int, const QVX_FrameData& f) override
    {
        exchange.Copy(f.data, static_cast<std::size_t>(f.stride) * static_cast<std::size_t>(f.height), FrameOf(f));
        ++copied;
    }
    void HandVideoBuffer(int, const QVX_FrameData& f, std::vector<std::uint8_t>& buffer) override
    {
        if (f.data != buffer.data())
            return HandVideoFrame(0, f);
        exchange.Exchange(buffer, FrameOf(f));
        ++exchanged;
    }
    void MarkArenaChanged(int) override {}
    void ClearVideoAndTrackLayers(int) override {}
    // The render thread's share: the newest frame into the tile.
    bool MakeNewTile()
    {
        CFrameExchange::Frame f;
        const std::vector<std::uint8_t>* bytes = exchange.TakeNewest(&f);
        if (!bytes)
            return false;
        greytile::ResizeSamplesToTile(bytes->data(), f.stride, spec, tile.data(), kTileW * 4, work.data());
        ++tiled;
        return true;
    }
    CFrameExchange exchange;
    long long copied = 0, exchanged = 0, tiled = 0;
    IppiResizeSpec spec;
    std::vector<std::uint16_t> work;
    std::vector<std::uint8_t> tile;
};

// The display's contour and track tiles as the drawing member fills them: a copy of the image,
// whole when the tile holds another image, else of the rows the drawing member names.
class DrawnTiles : public IDisplayTiles {
public:
    DrawnTiles(int width, int height)
        : contour(static_cast<std::size_t>(width) * height * 4), track(contour.size()),
          rowBytes_(static_cast<std::size_t>(width) * 4), rows_(height)
    {
    }
    bool IsReady() const override { return true; }
    void LockLayer(DisplayLayer) override {}
    void UnlockLayer(DisplayLayer) override {}
    void CopyContourTile(int, const std::uint8_t* image) override { Copy(contour, contourImage_, image, 0, rows_); }
    void CopyTrackTile(int, const std::uint8_t* image) override { Copy(track, trackImage_, image, 0, rows_); }
    void CopyDrawnRows(DisplayLayer layer, int, const std::uint8_t* image, int firstRow, int endRow) override
    {
        if (layer == DisplayLayer::Contour)
            Copy(contour, contourImage_, image, firstRow, endRow);
        else
            Copy(track, trackImage_, image, firstRow, endRow);
    }
    std::vector<std::uint8_t> contour, track;

private:
    void Copy(std::vector<std::uint8_t>& tile, const std::uint8_t*& held, const std::uint8_t* image, int first, int end)
    {
        if (held != image) {
            held = image;
            first = 0;
            end = rows_;
        }
        first = std::max(first, 0);
        end = std::min(end, rows_);
        if (end > first)
            std::memcpy(tile.data() + first * rowBytes_, image + first * rowBytes_, (end - first) * rowBytes_);
    }
    std::size_t rowBytes_;
    int rows_;
    const std::uint8_t* contourImage_ = nullptr;
    const std::uint8_t* trackImage_ = nullptr;
};

struct BehaviourView {
    static constexpr int kW = 640, kH = 480, kFrames = 16;
    QVX_SourceProcessor p{0, CVantorEdition::BuiltIn()};
    QVX_ProcessorTrackers trackers;
    TileCopy display;
    DrawnTiles tiles{kW, kH};
    std::vector<cv::Mat> frames;

    BehaviourView()
    {
        // The tracking results are drawn and presented with every frame, as on the screen.
        trackers.drawing.display = &tiles;
        rig::ArenaSceneOptions o;
        o.width = kW;
        o.height = kH;
        o.seed = 4;
        o.ledCount = 3;
        o.markerCount = 0;
        rig::ArenaScene scene(o);
        for (int k = 0; k < kFrames; ++k) {
            std::vector<std::uint8_t> rgb;
            scene.RenderRgb(static_cast<std::uint64_t>(10 + k), rgb);
            cv::Mat bgra;
            cv::cvtColor(cv::Mat(kH, kW, CV_8UC3, rgb.data()), bgra, cv::COLOR_RGB2BGRA);
            frames.push_back(bgra);
        }

        p.SetFrameGeometry(kW, kH);
        p.SetFrameRate(100);
        p.SetTrackingMode(2);
        p.SetAcquiring(true);
        p.SetTrackerHooks(&trackers);
        p.SetDisplay(&display);
        const int colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int i = 0; i < 3; ++i) {
            norv::test::TrackedAnimal(p).leds[static_cast<std::size_t>(i)].Init({0, 0, kW, kH});
            p.SetLedActive(i, true);
            p.SetLedTargetColor(i, colors[i][0], colors[i][1], colors[i][2]);
            p.SetLedThreshold(i, 50);
        }
        p.SetLedMinArea(15);
        p.SetLedMaxArea(2000);
        for (QVX_LED& led : norv::test::TrackedAnimal(p).leds)
            led.upperThreshold = 100;

        // Ten zones in a 5 x 2 grid over the arena.
        for (int z = 0; z < 10; ++z) {
            p.AddStaticZone();
            p.AddZoneRectangle(z, 64.0f + 128.0f * static_cast<float>(z % 5), 120.0f + 240.0f * static_cast<float>(z / 5),
                               60.0f, 110.0f, 0.0f, QVX_OpUnion);
        }
        p.RebuildScene();
        p.AddZoneSequence();
        for (int k = 0; k < 3; ++k) {
            p.AddSequenceZone(0);
            p.SetSequenceZone(0, k, k);
        }
        for (int e = 0; e < 10; ++e) {
            p.AddEvent();
            if (e < 6) {
                p.SetEventTarget(e, QVX_EventZone);
                p.SetEventZone(e, e);
                p.SetEventCondition(e, e % 2 == 0 ? QVX_CondPresentIn : QVX_CondAbsentFrom);
                p.SetEventTimeThreshold(e, 3);
            } else if (e < 9) {
                p.SetEventTarget(e, QVX_EventSpeed);
                p.SetEventCondition(e, QVX_CondAtLeast);
                p.SetEventThreshold(e, 50.0 * (e - 5));
            } else {
                p.SetEventTarget(e, QVX_EventZoneSequence);
                p.SetEventZone(e, 0);
            }
        }
        for (int c = 0; c < 2; ++c) {
            p.AddEventCombination();
            p.SetCombinationOperand(c, 0, QVX_EventRefSource, 0, 2 * c);
            p.SetCombinationOperand(c, 1, QVX_EventRefSource, 0, 2 * c + 6);
            p.SetCombinationOperation(c, c == 0 ? QVX_CombAnd : QVX_CombOr);
        }
        for (int a = 0; a < 10; ++a) {
            p.AddAnalysisEvent();
            p.SetAnalysisEventTarget(a, QVX_EventZone);
            p.SetAnalysisEventZone(a, a);
            p.SetAnalysisEventUseAvCG(a, true);
        }
        // The first frame binds the trackers to the view; the LED tracker then takes its
        // colour vectors and locks on over the next frames, as on a live video.
        Run(0);
        trackers.leds.UpdateColorVectors(norv::test::TrackedAnimal(p));
        trackers.leds.Prepare(norv::test::TrackedAnimal(p));
        for (int k = 1; k < 3; ++k)
            Run(k);
    }
    void Run(int k)
    {
        const cv::Mat& m = frames[static_cast<std::size_t>(k % kFrames)];
        QVX_FrameData f;
        f.data = m.data;
        f.width = kW;
        f.height = kH;
        f.bytesPerPixel = 4;
        f.stride = static_cast<int>(m.step);
        f.timeStamp = static_cast<LONGLONG>(k) * 10000;
        f.frameCounter = static_cast<std::uint32_t>(k);
        f.fromCamera = true;
        p.ProcessFrame(f);
    }
};

struct PhotometryView {
    static constexpr int kW = 1280, kH = 1024, kFrames = 4;
    QVX_SourceProcessor p{1, CVantorEdition::BuiltIn()};
    QVX_ProcessorTrackers trackers;
    PhotometryTile display{kW, kH};
    QVX_CameraFrameSlot slot;
    std::vector<std::vector<std::uint16_t>> planes;
    std::vector<bench_anchor::Disc> discs;

    std::vector<const void*> Planes() const
    {
        std::vector<const void*> out;
        for (const auto& plane : planes)
            out.push_back(plane.data());
        return out;
    }

    PhotometryView()
    {
        rig::FiberSceneOptions o;
        o.width = kW;
        o.height = kH;
        o.fiberCount = 7;
        o.bundleX = 640;
        o.bundleY = 512;
        rig::FiberScene scene(o);
        planes.resize(kFrames);
        for (int k = 0; k < kFrames; ++k)
            scene.Render16(static_cast<std::uint64_t>(k), 465, 0, 0, kW, kH, 1, planes[static_cast<std::size_t>(k)]);

        p.SetViewType(kViewTypePhotometry);
        p.SetFrameGeometry(kW, kH);
        p.SetFrameRate(100);
        p.SetSourceType(kSourceTypeCamera);
        p.SetAcquiring(true);
        p.SetTrackerHooks(&trackers);
        p.SetDisplay(&display);
        std::vector<rig::FiberDisc> discs = scene.Fibers();
        discs.push_back({200.0, 200.0, 45.0});
        for (std::size_t i = 0; i < discs.size(); ++i) {
            const rig::FiberDisc& d = discs[i];
            p.AddStaticZone();
            const float r = static_cast<float>(d.radius - 2.0);
            p.AddZoneCircle(static_cast<int>(i), static_cast<float>(d.x - 0.5), static_cast<float>(d.y - 0.5), r, r, 0.0f,
                            QVX_OpUnion);
            this->discs.push_back({d.x - 0.5, d.y - 0.5, r});
        }
        p.RebuildScene();
        p.InitPhotometryFunction();
        for (int e = 0; e < 8; ++e) {
            p.AddEvent();
            p.SetEventTarget(e, QVX_EventPhotometry);
            p.SetEventZone(e, e);
            p.SetEventCondition(e, QVX_CondAtLeast);
            p.SetEventRawPhotoThreshold(e, 2000.0);
        }
        for (int k = 0; k < 3; ++k)
            Run(k);
    }
    // The camera's share of a frame (its callback thread): the frame into the view's slot.
    void Deliver(int k)
    {
        const std::vector<std::uint16_t>& plane = planes[static_cast<std::size_t>(k % kFrames)];
        slot.Store(reinterpret_cast<const std::uint8_t*>(plane.data()), kW, kH, 2, kW * 2, static_cast<LONGLONG>(k) * 10000,
                   static_cast<std::uint32_t>(k));
    }
    // The frame thread's share: the frame taken from the slot and processed, as the view's
    // camera-frame thread does it (QVX_CameraFrameThread).
    void Take() { p.TakeAndProcessCameraFrame(slot, nullptr); }
    void Run(int k)
    {
        Deliver(k);
        Take();
    }
};

void BM_BehaviourFrameLed10Zones10Events(benchmark::State& state)
{
    SetParallelWorkerCount(1);
    SetEventWordSink(&g_words);
    BehaviourView v;
    int k = 3;
    for (auto _ : state)
        v.Run(k++);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["leds_found"] = v.p.GetAnimal().leds[0].found + v.p.GetAnimal().leds[1].found +
                                   v.p.GetAnimal().leds[2].found;
    SetEventWordSink(nullptr);
}

// The frame thread's time of a fiber frame (the camera's copy into the slot is left out: it is
// the camera callback's); the render thread's tile of a shown frame is timed apart
// (BM_PhotometryRenderSide).
void BM_PhotometryFrame8Fibers(benchmark::State& state)
{
    SetParallelWorkerCount(1);
    SetEventWordSink(&g_words);
    PhotometryView v;
    const long long exchangedBefore = v.display.exchanged;
    int k = 3;
    double loop = 0.0;
    for (auto _ : state) {
        v.Deliver(k++);
        bench_anchor::LoopTimer timer;
        timer.Start();
        v.Take();
        const double us = timer.Stop();
        loop += us;
        state.SetIterationTime(us * 1e-6);
    }
    state.counters["fps"] = state.iterations() > 0 ? 1e6 * static_cast<double>(state.iterations()) / loop : 0.0;
    state.counters["F0"] = v.p.GetFiberSignal(0);
    state.counters["exchanged_per_frame"] =
        state.iterations() > 0 ? static_cast<double>(v.display.exchanged - exchangedBefore) / static_cast<double>(state.iterations()) : 0.0;
    bench_anchor::FrameCopy copy(v.Planes(), v.planes[0].size() * 2);
    bench_anchor::BoxMean box(v.planes[0].data(), PhotometryView::kW, PhotometryView::kH, v.discs);
    bench_anchor::PrintRatios(state, loop, bench_anchor::TimeAnchor([&] { copy.Run(); }),
                              bench_anchor::TimeAnchor([&] { box.Run(); }));
    SetEventWordSink(nullptr);
}

// The render thread's share of a shown fiber frame: the newest frame handed over made into the
// view's tile (at 100 fps on a 60 Hz display, every other frame is shown; the rest cost the
// render thread nothing).
void BM_PhotometryRenderSide(benchmark::State& state)
{
    SetParallelWorkerCount(1);
    SetEventWordSink(&g_words);
    PhotometryView v;
    int k = 3;
    for (auto _ : state) {
        state.PauseTiming();
        v.Run(k++);
        state.ResumeTiming();
        v.display.MakeNewTile();
        benchmark::ClobberMemory();
    }
    SetEventWordSink(nullptr);
}

// The drawing share of a behaviour frame: what the frame step draws and presents for the three
// LEDs (overlay cleared, track step, centre-of-gravity mark, tracking window, contour, both
// tiles presented), on the state the tracker left. Compare with BM_BehaviourFrameLed10Zones10Events,
// which includes it: the share is this time over that one.
void BM_BehaviourResultsDrawing(benchmark::State& state)
{
    SetParallelWorkerCount(1);
    SetEventWordSink(&g_words);
    BehaviourView v;
    for (int k = 3; k < 8; ++k)
        v.Run(k);
    QVX_TrackDrawing& d = v.trackers.drawing;
    const QVX_Frame& frame = v.p.GetFrame();
    QVX_OneRat& rat = norv::test::TrackedAnimal(v.p);
    for (auto _ : state) {
        d.ClearOverlayImage();
        for (QVX_LED& led : rat.leds) {
            if (!led.active)
                continue;
            d.AddTrackPoint(led, led.found ? led.Full().packed : kNoPackedPoint, frame, v.p.GetArena());
            d.DrawObject(led, frame, v.p.GetArena(), false);
            d.DrawObjectContour(led);
        }
        d.PresentOverlayImage();
        d.PresentTrackLayer(d.Visualiz().showWholeTrack != 0);
        benchmark::ClobberMemory();
    }
    state.counters["leds_found"] = rat.leds[0].found + rat.leds[1].found + rat.leds[2].found;
    SetEventWordSink(nullptr);
}

// One frame of each of four sources, as a 100 fps rig of one behaviour camera and three fiber
// views delivers them: the rate of this set must reach 100 per second.
void BM_FourSourceFrameSet(benchmark::State& state)
{
    SetParallelWorkerCount(1);
    SetEventWordSink(&g_words);
    BehaviourView b;
    PhotometryView f[3];
    int k = 3;
    double loop = 0.0;
    for (auto _ : state) {
        // The cameras' copies into their slots are their callbacks' share, not the frame threads'.
        for (PhotometryView& v : f)
            v.Deliver(k);
        bench_anchor::LoopTimer timer;
        timer.Start();
        b.Run(k);
        for (PhotometryView& v : f)
            v.Take();
        const double us = timer.Stop();
        loop += us;
        state.SetIterationTime(us * 1e-6);
        ++k;
    }
    state.counters["sets_per_s"] = state.iterations() > 0 ? 1e6 * static_cast<double>(state.iterations()) / loop : 0.0;
    SetEventWordSink(nullptr);
}

// The display's share of one shown fiber frame: the 1280x1024 frame into its 640x480 tile,
// straight from the samples (what the hand-off does now), and through a four-byte grey image of
// the whole frame resized afterwards (what it did before; the same pixels).
void BM_PhotometryTileFromSamples(benchmark::State& state)
{
    PhotometryView v;
    PhotometryTile t(PhotometryView::kW, PhotometryView::kH);
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& plane = v.planes[k++ % v.planes.size()];
        greytile::ResizeSamplesToTile(reinterpret_cast<const std::uint8_t*>(plane.data()), PhotometryView::kW * 2, t.spec,
                                      t.tile.data(), PhotometryTile::kTileW * 4, t.work.data());
        benchmark::ClobberMemory();
    }
}

void BM_PhotometryTileThroughFullImage(benchmark::State& state)
{
    PhotometryView v;
    PhotometryTile t(PhotometryView::kW, PhotometryView::kH);
    std::vector<std::uint8_t> full(static_cast<std::size_t>(PhotometryView::kW) * PhotometryView::kH * 4);
    int bytes = 0;
    ippiResizeGetBufferSize_8u(&t.spec, 4, &bytes);
    std::vector<Ipp8u> buffer(static_cast<std::size_t>(bytes));
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& plane = v.planes[k++ % v.planes.size()];
        for (std::size_t i = 0; i < plane.size(); ++i) {
            const std::uint8_t g = static_cast<std::uint8_t>(plane[i] >> 8);
            full[4 * i] = full[4 * i + 1] = full[4 * i + 2] = g;
            full[4 * i + 3] = 255;
        }
        ippiResizeLinear_8u_C4R(full.data(), PhotometryView::kW * 4, t.tile.data(), PhotometryTile::kTileW * 4, &t.spec,
                                buffer.data());
        benchmark::ClobberMemory();
    }
}

// The anchors on their own, for the record.
void BM_PhotometryFrameOpenCVBox(benchmark::State& state)
{
    PhotometryView v;
    bench_anchor::BoxMean box(v.planes[0].data(), PhotometryView::kW, PhotometryView::kH, v.discs);
    for (auto _ : state)
        box.Run();
}

void BM_PhotometryFrameMemcpy(benchmark::State& state)
{
    PhotometryView v;
    bench_anchor::FrameCopy copy(v.Planes(), v.planes[0].size() * 2);
    for (auto _ : state)
        copy.Run();
}

} // namespace

BENCHMARK(BM_BehaviourFrameLed10Zones10Events)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BehaviourResultsDrawing)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PhotometryFrame8Fibers)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_PhotometryRenderSide)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PhotometryTileFromSamples)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PhotometryTileThroughFullImage)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PhotometryFrameOpenCVBox)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PhotometryFrameMemcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FourSourceFrameSet)->Unit(benchmark::kMicrosecond)->UseManualTime();
