// The two anchors a photometry figure is read against, on the same 16-bit frame:
//   memcpy   one copy of the whole frame (the least any per-frame path that touches it costs),
//            over the same frames in turn as the figure takes them;
//   box mean the OpenCV pipeline a user would write for the fibers: per fiber a cv::mean of the
//            plane inside the fiber's bounding box under a circular mask of the box's size,
//            the masks drawn once ahead.
// Each benchmark times the anchors in its own run (TimeAnchor) and prints its figure's ratio to
// them, so that the ratios do not depend on how busy the machine was between two benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace bench_anchor {

struct Disc {
    double x, y, radius;
};

// Copies the frames in turn, as a camera hands them over: each one is read from memory, not
// from the cache the previous copy left it in (when the frames together exceed the cache).
class FrameCopy {
public:
    FrameCopy(std::vector<const void*> frames, std::size_t bytes) : frames_(std::move(frames)), dst_(bytes) {}
    FrameCopy(const void* frame, std::size_t bytes) : FrameCopy(std::vector<const void*>{frame}, bytes) {}
    void Run()
    {
        std::memcpy(dst_.data(), frames_[next_], dst_.size());
        next_ = (next_ + 1) % frames_.size();
        benchmark::DoNotOptimize(dst_.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<const void*> frames_;
    std::vector<std::uint8_t> dst_;
    std::size_t next_ = 0;
};

class BoxMean {
public:
    BoxMean(const std::uint16_t* plane, int width, int height, const std::vector<Disc>& discs)
        : plane_(height, width, CV_16UC1, const_cast<std::uint16_t*>(plane))
    {
        const cv::Rect frame(0, 0, width, height);
        for (const Disc& d : discs) {
            const int r = static_cast<int>(d.radius);
            const int cx = static_cast<int>(d.x), cy = static_cast<int>(d.y);
            const cv::Rect box = cv::Rect(cx - r, cy - r, 2 * r + 1, 2 * r + 1) & frame;
            if (box.empty())
                continue;
            cv::Mat mask = cv::Mat::zeros(box.height, box.width, CV_8UC1);
            cv::circle(mask, cv::Point(cx - box.x, cy - box.y), r, cv::Scalar(255), cv::FILLED);
            boxes_.push_back(box);
            masks_.push_back(mask);
        }
    }
    // The mean of the first fiber.
    double Run()
    {
        double first = 0.0;
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            const double v = cv::mean(plane_(boxes_[i]), masks_[i])[0];
            if (i == 0)
                first = v;
            benchmark::DoNotOptimize(v);
        }
        return first;
    }

private:
    cv::Mat plane_;
    std::vector<cv::Rect> boxes_;
    std::vector<cv::Mat> masks_;
};

// Microseconds per call of f: the best of a few rounds of enough calls to last a few
// milliseconds each, so a preempted round does not count.
template <class F>
double TimeAnchor(F&& f)
{
    using clock = std::chrono::steady_clock;
    int calls = 1;
    for (;;) {
        const auto t0 = clock::now();
        for (int i = 0; i < calls; ++i)
            f();
        if (clock::now() - t0 > std::chrono::milliseconds(5) || calls > (1 << 20))
            break;
        calls *= 2;
    }
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        const auto t0 = clock::now();
        for (int i = 0; i < calls; ++i)
            f();
        best = std::min(best, std::chrono::duration<double, std::micro>(clock::now() - t0).count() / calls);
    }
    return best;
}

// The figure's ratios to the anchors: microseconds per iteration of the state's loop over the
// anchors' microseconds per call. Time is the real time of the loop.
inline void PrintRatios(benchmark::State& state, double loopMicros, double memcpyMicros, double boxMeanMicros)
{
    const double per = state.iterations() > 0 ? loopMicros / static_cast<double>(state.iterations()) : 0.0;
    state.counters["us_memcpy"] = memcpyMicros;
    state.counters["us_boxmean"] = boxMeanMicros;
    state.counters["x_memcpy"] = memcpyMicros > 0.0 ? per / memcpyMicros : 0.0;
    state.counters["x_boxmean"] = boxMeanMicros > 0.0 ? per / boxMeanMicros : 0.0;
}

// Real microseconds of a benchmark loop.
class LoopTimer {
public:
    void Start() { t0_ = std::chrono::steady_clock::now(); }
    double Stop() const
    {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0_).count();
    }

private:
    std::chrono::steady_clock::time_point t0_;
};

} // namespace bench_anchor
