// Frame-sized primitives (640 x 480 and 1280 x 1024) beside the OpenCV function that does the
// same job and beside memcpy of the source frame. The serial primitives are compared with
// single-threaded OpenCV; the row-band versions (six workers) with OpenCV's own threading.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

#include "platform/ipp/ippi.h"
#include "vantor3/processing/parallel.h"

namespace {

// Working images for one benchmark, sized by its two arguments as width, then height. The
// constructor allocates and fills them, so it has to run ahead of the timed loop. The out images
// already have the size and type their callers write, so OpenCV's own allocation of a destination
// finds nothing to do and stays out of the timing.
struct Frame {
    explicit Frame(const benchmark::State& state)
        : w(int(state.range(0))), h(int(state.range(1))), bgra(h, w, CV_8UC4), plane(h, w, CV_8UC1),
          mask(h, w, CV_8UC1), bgr(h, w, CV_8UC3), out1(h, w, CV_8UC1), out4(h, w, CV_8UC4), out3(h, w, CV_8UC3)
    {
        // The fixed seed gives each benchmark of the same size identical pixels, so a primitive
        // and its OpenCV counterpart work on the same data. The order of the fills matters too,
        // since both draw from one generator.
        cv::RNG rng(7);
        // The upper bound is exclusive for integer images: values run from 0 to 255.
        rng.fill(bgra, cv::RNG::UNIFORM, 0, 256);
        rng.fill(plane, cv::RNG::UNIFORM, 0, 256);
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
        mask.setTo(0);
        // Only part of the frame is selected: at 640 x 480 the radius is 160, about 80,000 of
        // 307,200 pixels, or roughly a quarter.
        cv::circle(mask, {w / 2, h / 2}, h / 3, cv::Scalar(255), cv::FILLED);
    }
    // Declared ahead of the images because members are initialised in declaration order and the
    // images are built from w and h.
    int w, h;
    cv::Mat bgra, plane, mask, bgr, out1, out4, out3;
};

// Sets the mode for the benchmark that calls it. OpenCV's thread count is process-wide and
// outlives a benchmark, so each one sets it again instead of relying on the order they run in.
void Serial(benchmark::State& state)
{
    cv::setNumThreads(0);
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

void Threads(benchmark::State& state)
{
    // A negative count restores OpenCV's default threading, undoing the 0 an earlier serial
    // benchmark may have left.
    cv::setNumThreads(-1);
    SetParallelWorkerCount(kMaxParallelWorkers);
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + " threads");
}

// The weights add up to 0.75, not 1, so a white pixel gives about 191 (255 x 0.75).
const Ipp32f kQuarter[3] = {0.25f, 0.25f, 0.25f};

// ---- copies of the frame -------------------------------------------------------------------

void BM_MemcpyPlane(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state) {
        std::memcpy(f.out1.data, f.plane.data, size_t(f.w) * f.h);
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyColour(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state) {
        // Four bytes a pixel: 1,228,800 bytes at 640 x 480. One flat copy is enough because a
        // freshly allocated cv::Mat has no padding between its rows.
        std::memcpy(f.out4.data, f.bgra.data, size_t(f.w) * f.h * 4);
        benchmark::ClobberMemory();
    }
}

// ---- colour to grey ------------------------------------------------------------------------

void BM_ColorToGray_Ipp(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state)
        ippiColorToGray_8u_AC4C1R(f.bgra.data, int(f.bgra.step), f.out1.data, int(f.out1.step), {f.w, f.h}, kQuarter);
}

// cvtColor applies its own fixed luma weights, so this does the same kind of job but yields other
// grey values than kQuarter.
void BM_ColorToGray_OpenCV(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state)
        cv::cvtColor(f.bgra, f.out1, cv::COLOR_BGRA2GRAY);
}

void BM_ColorToGray_OpenCVTransform(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    // The matrix repeats the weights of kQuarter with 0 for alpha, which makes this the OpenCV
    // call with matching arithmetic.
    for (auto _ : state)
        cv::transform(f.bgra, f.out1, cv::Matx14f(0.25f, 0.25f, 0.25f, 0.0f));
}

void BM_ColorToGray_Parallel(benchmark::State& state)
{
    Frame f(state);
    Threads(state);
    for (auto _ : state)
        ParallelColorToGray(f.bgra.data, int(f.bgra.step), f.out1.data, int(f.out1.step), f.w, f.h, kQuarter);
}

void BM_ColorToGray_OpenCVThreads(benchmark::State& state)
{
    Frame f(state);
    Threads(state);
    for (auto _ : state)
        cv::cvtColor(f.bgra, f.out1, cv::COLOR_BGRA2GRAY);
}

// ---- threshold -----------------------------------------------------------------------------

// Pixels at or below 129 become 0, the others keep their value (the LED threshold step).
void BM_Threshold_Ipp(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state)
        ippiThreshold_Val_8u_C1R(f.plane.data, int(f.plane.step), f.out1.data, int(f.out1.step), {f.w, f.h}, 130, 0,
                                 ippCmpLess);
}

void BM_Threshold_OpenCV(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    // TOZERO keeps values strictly above its threshold, so 129 here pairs with "less than 130" in
    // the primitive: 129 becomes 0 and 130 stays 130 in both. The 0 after it is the maximum value,
    // which this mode ignores.
    for (auto _ : state)
        cv::threshold(f.plane, f.out1, 129, 0, cv::THRESH_TOZERO);
}

void BM_Threshold_Parallel(benchmark::State& state)
{
    Frame f(state);
    Threads(state);
    for (auto _ : state)
        ParallelThreshold(f.plane.data, int(f.plane.step), f.out1.data, int(f.out1.step), f.w, f.h, 130, 0, 0);
}

void BM_Threshold_OpenCVThreads(benchmark::State& state)
{
    Frame f(state);
    Threads(state);
    for (auto _ : state)
        cv::threshold(f.plane, f.out1, 129, 0, cv::THRESH_TOZERO);
}

// ---- masked mean ---------------------------------------------------------------------------

// Mean colour of the pixels under a mask: three channels of the three-channel frame.
void BM_MaskedMean_Ipp(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state) {
        Ipp64f m[3];
        // Each call averages one channel, numbered from 1, so the colour mean takes three passes
        // over frame and mask where cv::mean takes one.
        for (int c = 0; c < 3; ++c)
            ippiMean_8u_C3CMR(f.bgr.data, int(f.bgr.step), f.mask.data, int(f.mask.step), {f.w, f.h}, c + 1, &m[c]);
        benchmark::DoNotOptimize(m);
    }
}

void BM_MaskedMean_OpenCV(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::mean(f.bgr, f.mask));
}

void BM_MaskedMeanPlane_Ipp(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state) {
        Ipp64f m;
        ippiMean_8u_C1MR(f.plane.data, int(f.plane.step), f.mask.data, int(f.mask.step), {f.w, f.h}, &m);
        benchmark::DoNotOptimize(m);
    }
}

void BM_MaskedMeanPlane_OpenCV(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::mean(f.plane, f.mask));
}

// ---- HSV -----------------------------------------------------------------------------------

void BM_Hsv_Ipp(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    for (auto _ : state)
        ippiBGRToHSV_8u_AC4R(f.bgra.data, int(f.bgra.step), f.out4.data, int(f.out4.step), {f.w, f.h});
}

void BM_Hsv_OpenCV(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    // The conversion accepts the four-channel source and ignores alpha, but writes three channels,
    // hence out3 where the primitive uses out4. FULL spreads hue over the whole byte range instead
    // of 0 to 179.
    for (auto _ : state)
        cv::cvtColor(f.bgra, f.out3, cv::COLOR_BGR2HSV_FULL);
}

void BM_Hsv_Parallel(benchmark::State& state)
{
    Frame f(state);
    Threads(state);
    for (auto _ : state)
        ParallelColorToHsv(f.bgra.data, int(f.bgra.step), f.out4.data, int(f.out4.step), f.w, f.h);
}

void BM_Hsv_OpenCVThreads(benchmark::State& state)
{
    Frame f(state);
    Threads(state);
    for (auto _ : state)
        cv::cvtColor(f.bgra, f.out3, cv::COLOR_BGR2HSV_FULL);
}

// ---- 3 x 3 Gaussian ------------------------------------------------------------------------

// The primitive reads the neighbours around its region: filter the inner (w - 2) x (h - 2).
void BM_Gaussian_Ipp(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    // Source and destination both start at pixel (1, 1), so at 640 x 480 the 638 x 478 region
    // reads exactly up to the frame's edges.
    const int step = int(f.plane.step);
    for (auto _ : state)
        ippiFilterGaussian3x3_8u_C1R(f.plane.ptr(1, 1), step, f.out1.ptr(1, 1), int(f.out1.step), {f.w - 2, f.h - 2},
                                     0.35f);
}

void BM_Gaussian_OpenCV(benchmark::State& state)
{
    Frame f(state);
    Serial(state);
    // OpenCV filters the border pixels as well, extrapolating their missing neighbours, so it
    // covers 307,200 pixels against the primitive's 304,964.
    for (auto _ : state)
        cv::GaussianBlur(f.plane, f.out1, cv::Size(3, 3), 0.35, 0.35);
}

} // namespace

// Begins with an arrow because it continues the expression BENCHMARK returns. The two Args sets
// become range(0) and range(1), which Frame and the labels read.
#define FRAMES ->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMicrosecond)

BENCHMARK(BM_MemcpyPlane) FRAMES;
BENCHMARK(BM_MemcpyColour) FRAMES;
BENCHMARK(BM_ColorToGray_Ipp) FRAMES;
BENCHMARK(BM_ColorToGray_OpenCV) FRAMES;
BENCHMARK(BM_ColorToGray_OpenCVTransform) FRAMES;
BENCHMARK(BM_Threshold_Ipp) FRAMES;
BENCHMARK(BM_Threshold_OpenCV) FRAMES;
BENCHMARK(BM_MaskedMean_Ipp) FRAMES;
BENCHMARK(BM_MaskedMean_OpenCV) FRAMES;
BENCHMARK(BM_MaskedMeanPlane_Ipp) FRAMES;
BENCHMARK(BM_MaskedMeanPlane_OpenCV) FRAMES;
BENCHMARK(BM_Hsv_Ipp) FRAMES;
BENCHMARK(BM_Hsv_OpenCV) FRAMES;
BENCHMARK(BM_Gaussian_Ipp) FRAMES;
BENCHMARK(BM_Gaussian_OpenCV) FRAMES;
BENCHMARK(BM_ColorToGray_Parallel) FRAMES;
BENCHMARK(BM_ColorToGray_OpenCVThreads) FRAMES;
BENCHMARK(BM_Threshold_Parallel) FRAMES;
BENCHMARK(BM_Threshold_OpenCVThreads) FRAMES;
BENCHMARK(BM_Hsv_Parallel) FRAMES;
BENCHMARK(BM_Hsv_OpenCVThreads) FRAMES;
