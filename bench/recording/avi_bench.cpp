// Throughput of CAviWriter on 640x480 UYVY frames (the recorder's input), and of the ffmpeg
// command-line program encoding the same frames as MPEG-4 part 2 with the same bit rate, GOP
// and no B-frames. Counter "fps": frames encoded per second of wall time.
#include "vantor3/recording/aviwriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDistinctFrames = 64;
// Longer than the distinct set, so a run cycles through it: nine full passes of 64 and then 24
// more frames, with a jump in the motion at each wrap.
constexpr int kFramesPerRun = 600;

// A moving scene with texture and sensor-like noise, as UYVY.
std::vector<uint8_t> MakeFrame(int n)
{
    std::vector<uint8_t> f(size_t(kWidth) * kHeight * 2);
    // Seeded from n alone, so a frame number yields the same bytes in every run and both encoders
    // get equal input.
    uint32_t noise = 12345u + uint32_t(n) * 7919u;
    // The centre stays within 128..512 across and 96..384 down, so the disc of radius 40 never
    // touches the border.
    const double cx = kWidth * (0.5 + 0.3 * std::sin(n * 0.2)), cy = kHeight * (0.5 + 0.3 * std::cos(n * 0.15));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; x += 2) {
            noise = noise * 1664525u + 1013904223u;
            const double d = std::hypot(x - cx, y - cy);
            const double body = d < 40 ? 90 : 0;
            // Three high bits of the generator give 0..7, shifted to -3.5..3.5. The value is drawn
            // once per pixel pair, so both luma samples share it.
            const double grain = double((noise >> 24) & 7) - 3.5;
            const auto luma = [&](int xx) {
                // With these constants v stays between 26.5 and 183.5; the clamp to 16..235
                // matters only if the amplitudes are raised.
                const double v = 60 + 30 * std::sin(xx * 0.05) * std::cos(y * 0.04) + body + grain;
                return uint8_t(v < 16 ? 16 : v > 235 ? 235 : v);
            };
            uint8_t* p = &f[(size_t(y) * kWidth + x) * 2];
            // UYVY stores U, Y0, V, Y1 for two pixels, which is why x advances by 2 and kWidth has
            // to be even.
            p[0] = uint8_t(128 + (d < 40 ? -20 : 5));
            p[1] = luma(x);
            p[2] = uint8_t(128 + (d < 40 ? 30 : -5));
            p[3] = luma(x + 1);
        }
    return f;
}

const std::vector<std::vector<uint8_t>>& Frames()
{
    // Built on the first call and kept until exit, about 39 MB. Callers fetch it before their
    // timed loop so that generation is not measured.
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> v;
        for (int n = 0; n < kDistinctFrames; ++n)
            v.push_back(MakeFrame(n));
        return v;
    }();
    return frames;
}

// A temp folder for the files written, removed when the program ends.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir()
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string, and
        // path is taken only afterwards.
        std::string templ = (std::filesystem::temp_directory_path() / "norv-bench-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            std::abort();
        path = templ;
    }
    ~ScratchDir()
    {
        // The error_code overload reports failure without throwing a filesystem error, which would
        // otherwise end the program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& BenchDir()
{
    static const ScratchDir dir;
    return dir.path;
}

// Tries the PATH entries in order and returns the first executable match, or an empty string when
// there is none or PATH is unset.
std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':'))
        if (access((d + "/" + name).c_str(), X_OK) == 0)
            return d + "/" + name;
    return {};
}

AviEncoderSettings Settings()
{
    AviEncoderSettings s;
    s.width = kWidth;
    s.height = kHeight;
    return s;  // UYVY, 30 fps, 2,000,000 bit/s, GOP 12
}

// One recording of kFramesPerRun frames through CAviWriter.
void BM_AviWriter_640x480(benchmark::State& state)
{
    const auto& frames = Frames();
    const std::vector<uint8_t> data(40, 0);
    const std::string path = (BenchDir() / "writer.avi").string();
    // One writer is reopened on the same path for every iteration, so Open and Close count towards
    // the time and the file left at the end holds the last run.
    CAviWriter writer;
    for (auto _ : state) {
        if (writer.Open(path, Settings(), 0, nullptr, 0, nullptr, 40) != 0) {
            state.SkipWithError("CAviWriter::Open failed");
            return;
        }
        for (int n = 0; n < kFramesPerRun; ++n)
            writer.WriteFrame(frames[n % kDistinctFrames].data(), data.data());
        writer.Close();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * kFramesPerRun, benchmark::Counter::kIsRate);
    // Read after Close, and covers the whole file, container included. 2,000,000 bit/s at 30 fps
    // would be about 8333 bytes of video per frame.
    state.counters["bytes/frame"] = double(std::filesystem::file_size(path)) / kFramesPerRun;
}
BENCHMARK(BM_AviWriter_640x480)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same frames through the ffmpeg program (arg 1: one encoder thread, 0: its default).
void BM_FfmpegCli_640x480(benchmark::State& state)
{
    const std::string ffmpeg = FindTool("ffmpeg");
    if (ffmpeg.empty()) {
        state.SkipWithError("the ffmpeg program is not on PATH (Debian package ffmpeg)");
        return;
    }
    const auto raw = BenchDir() / "frames.uyvy";
    // Written outside the timed loop and reused by later calls, including the other thread
    // setting. It takes 600 x 614,400 bytes, about 369 MB.
    if (!std::filesystem::exists(raw)) {
        std::ofstream f(raw, std::ios::binary);
        for (int n = 0; n < kFramesPerRun; ++n)
            f.write(reinterpret_cast<const char*>(Frames()[n % kDistinctFrames].data()),
                    std::streamsize(Frames()[0].size()));
    }
    const std::string threads = state.range(0) == 1 ? " -threads 1" : "";
    // Raw video has no header, so format, size and rate are spelled out and must follow Settings()
    // and the frame constants. With -nostdin, -y is needed to overwrite cli.avi from the previous
    // iteration.
    const std::string command = ffmpeg + " -nostdin -v error -f rawvideo -pix_fmt uyvy422 -s 640x480 -r 30 -i '" +
                                raw.string() + "' -c:v mpeg4 -b:v 2000000 -g 12 -bf 0" + threads + " -f avi -y '" +
                                (BenchDir() / "cli.avi").string() + "'";
    for (auto _ : state) {
        // Blocks until ffmpeg exits, so process start and reading the raw file are timed too.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * kFramesPerRun, benchmark::Counter::kIsRate);
    state.counters["bytes/frame"] = double(std::filesystem::file_size(BenchDir() / "cli.avi")) / kFramesPerRun;
}
// Encoding happens in a child process, whose work this process's CPU time would miss; hence real
// time.
BENCHMARK(BM_FfmpegCli_640x480)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
