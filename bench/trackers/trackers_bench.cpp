// One frame of each tracker and of the photometry function on the rig's synthetic scenes,
// beside the OpenCV pipeline a user would write for the same job over the whole frame:
//   LEDs     inRange per LED colour + connectedComponentsWithStats, largest component's centroid;
//   markers  cvtColor to HSV + inRange per marker + connectedComponentsWithStats;
//   body     cvtColor to gray + threshold + findContours + largest contour's moments;
//   fibers   per fiber a cv::mean of the 16-bit plane inside its bounding box under a circular
//            mask (bench/common/photometry_anchors.h), and a memcpy of the frame; the
//            photometry figure prints its ratio to both.
// The trackers are warmed up on the frame first, so that they run with their search windows
// locked on, as they do on a live video. The colour table is built for one target colour.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <vector>

#include "bench/common/photometry_anchors.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/scene_fiber.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/processing/trackimage.h"

namespace {

// The Mat around rgb only borrows the vector's memory. cvtColor writes into a newly allocated
// image, so the returned frame stays valid after the vector is gone.
cv::Mat Bgra(const rig::ArenaScene& scene, std::uint64_t frame)
{
    std::vector<std::uint8_t> rgb;
    scene.RenderRgb(frame, rgb);
    cv::Mat m(static_cast<int>(scene.Height()), static_cast<int>(scene.Width()), CV_8UC3, rgb.data());
    cv::Mat bgra;
    cv::cvtColor(m, bgra, cv::COLOR_RGB2BGRA);
    return bgra;
}

// One synthetic scene with the drawing, frame sizes and tracked-animal state that the tracker
// benchmarks share. scene must stay declared before frame: members are initialised in declaration
// order, and frame is rendered from scene.
struct Behaviour {
    rig::ArenaScene scene;
    cv::Mat frame;
    QVX_TrackDrawing drawing;
    QVX_Frame full, half;
    QVX_OneRat rat;
    QVX_FrameStepState live;

    Behaviour(unsigned leds, unsigned markers) : scene(Options(leds, markers)), frame(Bgra(scene, 10))
    {
        // These sizes must agree with Options and with the frame data in Load. The half frame is
        // exactly half of each side, and the 4 is the bytes of a BGRA pixel.
        drawing.AllocateImages(640, 480, 4);
        full.width = 640;
        full.height = 480;
        full.ComputeSizes();
        half.width = 320;
        half.height = 240;
        half.ComputeSizes();
        live.acquiring = true;
        Load();
    }
    static rig::ArenaSceneOptions Options(unsigned leds, unsigned markers)
    {
        rig::ArenaSceneOptions o;
        o.width = 640;
        o.height = 480;
        o.seed = 4;
        o.ledCount = leds;
        o.markerCount = markers;
        return o;
    }
    // Runs once, from the constructor, so the tracker loops time the tracking without the load.
    // The OpenCV loops beside them start from the BGRA frame and pay for their colour conversion
    // in each iteration.
    void Load()
    {
        QVX_FrameData f;
        f.data = frame.data;
        f.width = 640;
        f.height = 480;
        f.bytesPerPixel = 4;
        // Bytes per row, not pixels: 640 pixels of 4 bytes give 2560.
        f.stride = static_cast<int>(frame.step);
        LoadColorFrame(drawing, f);
    }
};

void BM_ColorTableBuild(benchmark::State& state)
{
    std::vector<std::uint8_t> table(QVX_Marker::kColorTableBytes);
    // A unit vector: 0.894427 squared is 0.8 and 0.447214 squared is 0.2. The red to green ratio
    // of 2 to 1 is that of an orange such as 255, 128, 0.
    const float orange[3] = {0.894427f, 0.447214f, 0.0f};
    for (auto _ : state) {
        QVX_TrackingFunctionMarkers::BuildColorTable(orange, table.data());
        // Makes the table count as used, so that the compiler cannot drop the build whose result
        // nobody reads.
        benchmark::DoNotOptimize(table.data());
    }
}

void BM_LedFrame(benchmark::State& state)
{
    Behaviour b(3, 0);
    QVX_TrackingFunctionLED t;
    // Red, green and blue in RGB order. BM_LedFrameOpenCV lists the same three colours in the same
    // sequence, but with its channels in BGR order.
    const std::uint8_t colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        QVX_LED& led = b.rat.leds[static_cast<std::size_t>(i)];
        led.Init({0, 0, 640, 480});
        led.active = 1;
        led.targetColor = {colors[i][0], colors[i][1], colors[i][2]};
        led.ledThreshold = 50;
        led.upperThreshold = 100;
        led.Full().minArea = 15;
        led.Full().maxArea = 2000;
        // Area limits of the half-size image, where a blob covers a quarter of the pixels: 2000 /
        // 4 is 500, and 15 / 4 is cut down to 3.
        led.Half().minArea = 3;
        led.Half().maxArea = 500;
    }
    t.SetDrawing(&b.drawing, nullptr);
    t.SetFrames(&b.full, &b.half);
    // The colours, thresholds and area limits are filled in above, because this call and Prepare
    // work from the LEDs as they stand in rat. Both stay outside the timed loop.
    t.UpdateColorVectors(b.rat);
    t.Prepare(b.rat);
    for (int i = 0; i < 3; ++i)
        ProcessLedFrame(t, b.drawing, b.rat, b.live);
    for (auto _ : state)
        ProcessLedFrame(t, b.drawing, b.rat, b.live);
    // Read after the last iteration, so that a run whose tracker lost an LED can be told from a
    // good one; a time alone would not show it.
    state.counters["found"] = b.rat.leds[0].found + b.rat.leds[1].found + b.rat.leds[2].found;
}

void BM_LedFrameOpenCV(benchmark::State& state)
{
    Behaviour b(3, 0);
    cv::Mat bgr, mask, labels, stats, centroids;
    // Bounds are in BGR order: the first pair accepts blue and green up to 90 with red from 150,
    // which is the red LED.
    const cv::Scalar lo[3] = {{0, 0, 150}, {0, 150, 0}, {150, 0, 0}}, hi[3] = {{90, 90, 255}, {90, 255, 90}, {255, 90, 90}};
    for (auto _ : state) {
        cv::cvtColor(b.frame, bgr, cv::COLOR_BGRA2BGR);
        for (int c = 0; c < 3; ++c) {
            cv::inRange(bgr, lo[c], hi[c], mask);
            const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
            int best = -1;
            // Label 0 is the background, and n counts it. An empty mask therefore gives n = 1, the
            // loop does not run, best stays -1 and 0.0 is used below. On equal areas the lower
            // label wins.
            for (int k = 1; k < n; ++k)
                if (best < 0 || stats.at<int>(k, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA))
                    best = k;
            benchmark::DoNotOptimize(best >= 0 ? centroids.at<double>(best, 0) : 0.0);
        }
    }
}

void BM_MarkerFrame(benchmark::State& state)
{
    Behaviour b(0, 4);
    QVX_TrackingFunctionMarkers t;
    // RGB colours whose hues are those in BM_MarkerFrameOpenCV, in the same sequence; change both
    // lists together or the two benchmarks no longer look for the same markers.
    const std::uint8_t colors[4][3] = {{255, 0, 255}, {0, 255, 255}, {255, 128, 0}, {128, 0, 255}};
    for (int i = 0; i < 4; ++i) {
        QVX_Marker& m = b.rat.markers[static_cast<std::size_t>(i)];
        m.Init({0, 0, 640, 480});
        m.active = 1;
        m.targetColor = {colors[i][0], colors[i][1], colors[i][2]};
        m.Full().minArea = 15;
        // As with the LEDs, the half-size limit is a quarter of this one: 3000 / 4 is 750.
        m.Full().maxArea = 3000;
        m.Half().minArea = 3;
        m.Half().maxArea = 750;
    }
    t.SetDrawing(&b.drawing, nullptr);
    t.SetFrames(&b.full, &b.half);
    // The colour setup is done once per marker index and before the timing starts.
    // BM_ColorTableBuild measures the building of a colour table on its own.
    for (int i = 0; i < 4; ++i)
        t.UpdateColorVector(b.rat, i);
    t.Prepare(b.rat);
    for (int i = 0; i < 3; ++i)
        ProcessMarkerFrame(t, b.drawing, b.rat, b.live);
    for (auto _ : state)
        ProcessMarkerFrame(t, b.drawing, b.rat, b.live);
    int found = 0;
    for (int i = 0; i < 4; ++i)
        found += b.rat.markers[static_cast<std::size_t>(i)].found;
    state.counters["found"] = found;
}

void BM_MarkerFrameOpenCV(benchmark::State& state)
{
    Behaviour b(0, 4);
    cv::Mat bgr, hsv, mask, labels, stats, centroids;
    // Each value is degrees * 255 / 360, rounded down: 300 gives 212, 180 gives 127, 30 gives 21
    // and 270 gives 191.
    const int hues[4] = {212, 127, 21, 191};  // magenta, cyan, orange, violet on the 0-255 scale
    for (auto _ : state) {
        cv::cvtColor(b.frame, bgr, cv::COLOR_BGRA2BGR);
        // The FULL variant spreads the hue over the whole byte. The plain conversion ends at 179,
        // and the magenta band from 198 to 226 would then match nothing.
        cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV_FULL);
        for (int hue : hues) {
            // The bands run from 7 to 35 for orange up to 198 to 226 for magenta. None crosses the
            // point where the hue wraps round, so one inRange per marker is enough. The 204 is 80
            // percent of 255.
            cv::inRange(hsv, cv::Scalar(hue - 14, 204, 204), cv::Scalar(hue + 14, 255, 255), mask);
            const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
            int best = -1;
            for (int k = 1; k < n; ++k)
                if (best < 0 || stats.at<int>(k, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA))
                    best = k;
            benchmark::DoNotOptimize(best >= 0 ? centroids.at<double>(best, 0) : 0.0);
        }
    }
}

void BM_BodyFrame(benchmark::State& state)
{
    Behaviour b(0, 0);
    QVX_TrackingFunctionBody t;
    b.rat.body.Init({0, 0, 640, 480});
    b.rat.body.bodyThreshold = 170;
    b.rat.body.bodyMinArea = 500;
    auto arena = std::make_unique<QVX_Arena>(0);
    // Three pixels inside the rendered arena, which keeps its edge out of the search.
    // BM_BodyFrameOpenCV draws its mask with the same reduction, so both search about the same
    // disc.
    const float r = static_cast<float>(b.scene.ArenaRadius() - 3.0);
    arena->AddShape(std::make_unique<QVX_CircleShape>(0, static_cast<float>(b.scene.ArenaCenterX()),
                                                      static_cast<float>(b.scene.ArenaCenterY()), r, r, 0.0f,
                                                      QVX_OpUnion, 0))
        ->Rasterize();
    arena->BuildPolygon();
    arena->UpdateBoundingRect(640, 480);
    // Draws the mask from the arena, so the shape has to be added and rasterised before this.
    RasterizeZoneMasks(b.drawing, arena.get());
    // Nearest-neighbour sampling only copies values that the full mask already holds. An averaging
    // filter would leave in-between values along the edge.
    cv::resize(b.drawing.fullImages.arenaMask, b.drawing.halfImages.arenaMask, cv::Size(320, 240), 0, 0,
               cv::INTER_NEAREST);
    // rat gets a plain pointer while the unique_ptr above keeps ownership, so the arena has to
    // live through all the ProcessBodyFrame calls below.
    b.rat.avcg.arena = arena.get();
    t.SetDrawing(&b.drawing);
    t.SetFrames(&b.full, &b.half);
    t.ResetForGeometry();
    for (int i = 0; i < 3; ++i)
        ProcessBodyFrame(t, b.drawing, b.rat, b.live);
    for (auto _ : state)
        ProcessBodyFrame(t, b.drawing, b.rat, b.live);
    state.counters["found"] = b.rat.body.found;
}

void BM_BodyFrameOpenCV(benchmark::State& state)
{
    Behaviour b(0, 0);
    // Mat::zeros takes rows first, hence 480 before 640. The mask is drawn once, outside the timed
    // loop.
    cv::Mat gray, mask, arenaMask = cv::Mat::zeros(480, 640, CV_8UC1);
    cv::circle(arenaMask, cv::Point(static_cast<int>(b.scene.ArenaCenterX()), static_cast<int>(b.scene.ArenaCenterY())),
               static_cast<int>(b.scene.ArenaRadius() - 3.0), cv::Scalar(255), cv::FILLED);
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) {
        cv::cvtColor(b.frame, gray, cv::COLOR_BGRA2GRAY);
        // The inverted threshold turns pixels of 85 or less into 255, so the dark body becomes the
        // foreground that findContours follows. The arena mask then removes dark pixels outside
        // the disc.
        cv::threshold(gray, mask, 85, 255, cv::THRESH_BINARY_INV);
        mask &= arenaMask;
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        double best = -1.0;
        cv::Point2d centre;
        for (const auto& c : contours) {
            const cv::Moments m = cv::moments(c);
            if (m.m00 > best) {
                best = m.m00;
                centre = {m.m10 / m.m00, m.m01 / m.m00};
            }
        }
        benchmark::DoNotOptimize(centre);
    }
}

// The input of the three photometry benchmarks: one 16-bit plane and an arena with one circular
// zone per disc, eight in all. The plane is rendered once, so every iteration measures the same
// pixels.
struct Fibers {
    rig::FiberScene scene{Options()};
    std::vector<std::uint16_t> plane;
    QVX_Arena arena{0};
    QVX_Frame frame;

    static rig::FiberSceneOptions Options()
    {
        rig::FiberSceneOptions o;
        o.width = 1280;
        o.height = 1024;
        o.fiberCount = 7;
        o.bundleX = 640;
        o.bundleY = 512;
        return o;
    }
    Fibers()
    {
        scene.Render16(3, 465, 0, 0, 1280, 1024, 1, plane);
        frame.width = 1280;
        frame.height = 1024;
        frame.ComputeSizes();
        // The seven fibers of the bundle and an eighth outline over the background.
        std::vector<rig::FiberDisc> discs = scene.Fibers();
        discs.push_back({200.0, 200.0, 45.0});
        for (const rig::FiberDisc& d : discs) {
            auto zone = std::make_unique<QVX_BasicZOI>(0);
            // The outline lies 2 pixels inside the disc, which leaves the rim out of the
            // measurement. The background disc at 200, 200 with radius 45 becomes a circle at
            // 199.5, 199.5 with radius 43.
            const float r = static_cast<float>(d.radius - 2.0);
            zone->AddShape(std::make_unique<QVX_CircleShape>(0, static_cast<float>(d.x - 0.5),
                                                             static_cast<float>(d.y - 0.5), r, r, 0.0f, QVX_OpUnion, 0))
                ->Rasterize();
            zone->BuildPolygon();
            zone->UpdateBoundingRect(1280, 1024);
            arena.AddZone(std::move(zone));
        }
    }
};

// Takes the circles back from the zones instead of from the scene, so that the anchor measures the
// same shrunken and shifted outlines as the photometry function. halfWidth serves as the radius
// because each zone's single shape was made with two equal radii.
std::vector<bench_anchor::Disc> AnchorDiscs(const Fibers& f)
{
    std::vector<bench_anchor::Disc> discs;
    for (int i = 0; i < f.arena.GetZoneCount(); ++i) {
        const QVX_Shape* s = f.arena.GetZone(i)->GetShape(0);
        discs.push_back({s->centerX, s->centerY, s->halfWidth});
    }
    return discs;
}

void BM_PhotometryFrame(benchmark::State& state)
{
    Fibers f;
    QVX_TrackDrawing drawing;
    drawing.AllocateImages(1280, 1024, 4, true);
    // The drawing points into the plane without copying it. f is declared first and so outlives
    // the drawing.
    drawing.fullImages.frame16 = f.plane.data();
    QVX_TrackingFunctionPhoto photo;
    photo.SetDrawing(&drawing);
    photo.SetFrame(&f.frame);
    photo.SetArena(&f.arena, 30);
    // A timer of its own around the whole loop, because PrintRatios needs the loop's time while
    // this function is still running.
    bench_anchor::LoopTimer timer;
    timer.Start();
    for (auto _ : state)
        photo.ProcessFrame(&f.arena, 0, false, false, true);
    const double loop = timer.Stop();
    state.counters["F0"] = photo.GetFiber(0)->F;
    // The length is in bytes, two per pixel: 1280 * 1024 * 2 is 2621440.
    bench_anchor::FrameCopy copy(f.plane.data(), f.plane.size() * 2);
    bench_anchor::BoxMean box(f.plane.data(), 1280, 1024, AnchorDiscs(f));
    // Both anchors are timed right after the loop in the same process, so that the ratios compare
    // figures taken under similar conditions.
    bench_anchor::PrintRatios(state, loop, bench_anchor::TimeAnchor([&] { copy.Run(); }),
                              bench_anchor::TimeAnchor([&] { box.Run(); }));
}

void BM_PhotometryFrameOpenCVBox(benchmark::State& state)
{
    Fibers f;
    bench_anchor::BoxMean box(f.plane.data(), 1280, 1024, AnchorDiscs(f));
    double first = 0.0;
    for (auto _ : state)
        first = box.Run();
    // Published under the same name as in BM_PhotometryFrame, so that the two values can be read
    // side by side.
    state.counters["F0"] = first;
}

void BM_PhotometryFrameMemcpy(benchmark::State& state)
{
    Fibers f;
    bench_anchor::FrameCopy copy(f.plane.data(), f.plane.size() * 2);
    for (auto _ : state)
        copy.Run();
}

// A camera's Bayer mosaic (the rig's 752 x 480) loaded into the whole-body tracker's working
// image, as every live frame is: demosaiced in bands on the calling thread, beside one
// conversion of the whole frame by the image library, which hands it to its worker pool. Both
// count the process's CPU time, so that the pool's threads count too.
cv::Mat Mosaic(int width, int height)
{
    cv::Mat plane(height, width, CV_8UC1);
    // The fixed seed gives both Bayer benchmarks the same pixels in every run. The upper bound of
    // fill is exclusive, so values reach 255.
    cv::RNG rng(7);
    rng.fill(plane, cv::RNG::UNIFORM, 0, 256);
    return plane;
}

void BM_LoadBayerFrame(benchmark::State& state)
{
    const cv::Mat mosaic = Mosaic(752, 480);
    QVX_TrackDrawing drawing;
    drawing.AllocateImages(752, 480, 4);
    QVX_FrameData f;
    f.data = mosaic.data;
    f.width = mosaic.cols;
    f.height = mosaic.rows;
    f.stride = static_cast<int>(mosaic.step);
    f.bytesPerPixel = 1;
    // One byte per pixel alone could also be a grey image; this flag marks the data as a mosaic.
    f.rawBayer = true;
    for (auto _ : state) {
        LoadColorFrame(drawing, f, false);
        benchmark::DoNotOptimize(drawing.fullImages.image0.data);
    }
}

void BM_LoadBayerFrameWholeConversion(benchmark::State& state)
{
    const cv::Mat mosaic = Mosaic(752, 480);
    // Allocated in its final size and type, so that cvtColor reuses the buffer and the loop does
    // not time an allocation.
    cv::Mat bgra(480, 752, CV_8UC4);
    for (auto _ : state) {
        cv::cvtColor(mosaic, bgra, cv::COLOR_BayerBG2BGRA);
        benchmark::DoNotOptimize(bgra.data);
    }
}

} // namespace

// UseRealTime lets elapsed time decide the number of iterations, while the CPU column shows the
// sum over the process's threads. A conversion spread over a pool can thus show less elapsed time
// but more CPU time.
BENCHMARK(BM_LoadBayerFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LoadBayerFrameWholeConversion)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ColorTableBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LedFrameOpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkerFrameOpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BodyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BodyFrameOpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhotometryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhotometryFrameOpenCVBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhotometryFrameMemcpy)->Unit(benchmark::kMicrosecond);
