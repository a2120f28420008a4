// One display frame of four 640 × 480 views: each view's video tile copied in (as the frame
// threads do), the layers uploaded, blended by the shader, each tile stretched into its view's
// back buffer and presented into its window. items_per_second is frames per second; tiles_ms
// is the time per frame in the tile copies (with the wait for the layer's previous upload to
// be done), render_ms the time per frame in RenderAndPresent, both on the calling thread, and
// cpu_ms the processor time per frame of the whole process (every thread, the renderer's too:
// the work a frame costs, which a busy machine changes less than the frame rate).
// "Painted" shows the view windows, so that each present is also painted on this (the UI)
// thread; run it on a 24-bit screen (xvfb-run -a -s "-screen 0 1920x1080x24"), as the default
// 8-bit screen of xvfb-run makes every paint convert to a palette.
#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display/viewwindow.h"
#include "platform/ui/prompts.h"
#include "platform/ui/wnd.h"
#include "vantor3/display/nd3dwnd.h"

namespace {

// Processor time of the whole process so far, in milliseconds.
double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

QApplication* App()
{
    static int argc = 1;
    static char name[] = "display_bench";
    static char* argv[] = {name, nullptr};
    // Made once and kept until the process ends: the benchmark library has no hook to take it
    // down before static destruction.
    static QApplication* app = nullptr;
    if (!app) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return nullptr;
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = new QApplication(argc, argv);
    }
    return app;
}

// `pass`: the flags of each frame's render, 0 for the render of an edit (the layers uploaded and
// blended by the shader), QVXD3D::kRenderWithoutWaiting for the render thread's pass (the drawn
// tiles blended on the processor); `viewWidth` × `viewHeight`: the size of the views the tiles are
// stretched into (640 × 480: the tile's own size). cpu_per_present_ms is the processor time of
// the whole process per view presented (a render thread's pass may skip a frame while the
// renderer is behind).
void BM_ComposeAndPresentFourViews(benchmark::State& state, bool openGL, bool shown, int pass = 0,
                                   int viewWidth = 640, int viewHeight = 480)
{
    if (!App()) {
        state.SkipWithError("no X display: run under xvfb-run -a");
        return;
    }
    constexpr int kViews = 4, kW = 640, kH = 480;
    ui::ScriptedPrompts prompts("NorvPhoto");
    std::vector<std::unique_ptr<ui::CWnd>> windows;
    CND3DWnd wnd(kViews, 2);
    wnd.SetPrompts(&prompts);
    if (!openGL)
        wnd.SetDirect3DFactory([] {
            display::AdapterSurvey survey = display::SurveyMachine();
            survey.hardware = false;
            return std::make_unique<display::Direct3D>(std::vector<display::AdapterSurvey>{survey});
        });
    wnd.SetTileSize(kW, kH);
    for (int i = 0; i < kViews; ++i) {
        wnd.SetSourceSize(i, kW, kH);
        auto window = std::make_unique<ui::CWnd>();
        auto* widget = new QWidget;
        widget->resize(kW, kH);
        window->CreateWnd(widget);
        if (shown)
            widget->show();
        wnd.SetViewWindow(i, window->GetSafeHwnd());
        wnd.SetViewShown(i, true);
        windows.push_back(std::move(window));
    }
    if (display::Failed(wnd.RecreateDevice(0)) || wnd.GetDevice()->IsOpenGL() != openGL) {
        state.SkipWithError("no device");
        return;
    }
    for (int i = 0; i < kViews; ++i)
        wnd.MoveViewWindow(i, 0, 0, viewWidth, viewHeight);
    std::vector<DWORD> frame(static_cast<std::size_t>(kW) * kH);
    std::vector<DWORD> track(frame.size(), 0);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<DWORD>(i * 2654435761u) | 0xFF000000u;
        if (i % 97 == 0)
            track[i] = 0xFF00FF00u;
    }
    wnd.RenderAndPresent(1);
    using Clock = std::chrono::steady_clock;
    Clock::duration tiles{}, render{};
    const std::uint64_t presentsStart = wnd.GetDevice()->PresentCount();
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kViews; ++i) {
            wnd.CopyVideoTile(i, frame.data());
            wnd.CopyTrackTile(i, track.data());
        }
        const Clock::time_point copied = Clock::now();
        wnd.RenderAndPresent(pass);
        render += Clock::now() - copied;
        tiles += copied - start;
        QCoreApplication::processEvents();
    }
    // The presents of the last frame land after the loop (the calling thread is at most about
    // a frame ahead of the device's thread); they are waited for outside the timing.
    const double cpu = ProcessCpuMs() - cpuStart;
    for (const auto& window : windows)
        display::LastPresentedFrame(window->GetSafeHwnd());
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    auto perFrameMs = [&](Clock::duration d) {
        return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count(),
                                  benchmark::Counter::kAvgIterations);
    };
    state.counters["tiles_ms"] = perFrameMs(tiles);
    state.counters["render_ms"] = perFrameMs(render);
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    const std::uint64_t presents = wnd.GetDevice()->PresentCount() - presentsStart;
    state.counters["cpu_per_present_ms"] = presents > 0 ? cpu / static_cast<double>(presents) : 0.0;
}

BENCHMARK_CAPTURE(BM_ComposeAndPresentFourViews, OpenGL, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ComposeAndPresentFourViews, OpenGLPainted, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ComposeAndPresentFourViews, Processor, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();
// The live program's case: views shown at 276 × 207, each frame rendered as an edit's render
// (the shader's blend) and as the render thread's pass.
BENCHMARK_CAPTURE(BM_ComposeAndPresentFourViews, OpenGLEditPass276, true, false, 0, 276, 207)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ComposeAndPresentFourViews, OpenGLRenderThreadPass276, true, false,
                  QVXD3D::kRenderWithoutWaiting, 276, 207)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

namespace {

// The pieces of a frame on their own: uploading one 1280 × 960 layer (the upload is queued; each
// lock waits for the one before to be done, so this is the rate of uploads), and blending into
// the render target with the read-back that waits for it.
void BM_UploadLayer(benchmark::State& state)
{
    if (!App()) {
        state.SkipWithError("no X display: run under xvfb-run -a");
        return;
    }
    ui::CWnd window;
    auto* widget = new QWidget;
    widget->resize(64, 64);
    window.CreateWnd(widget);
    auto d3d = display::Direct3D::Create(0);
    display::PresentParameters pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    std::unique_ptr<display::Device> device;
    if (display::Failed(d3d->CreateDevice(0, display::DeviceType::Hardware, window.GetSafeHwnd(), 0, &pp, &device))) {
        state.SkipWithError("no device");
        return;
    }
    std::unique_ptr<display::Texture> sys, pool;
    device->CreateTexture(1280, 960, 1, 0, display::Format::A8R8G8B8, display::Pool::SystemMem, &sys);
    device->CreateTexture(1280, 960, 1, 0, display::Format::A8R8G8B8, display::Pool::Default, &pool);
    for (auto _ : state) {
        display::LockedRect locked;
        sys->LockRect(&locked, nullptr, 0);
        sys->UnlockRect();
        device->UpdateTexture(sys.get(), pool.get());
    }
    sys.reset();
    pool.reset();
}
BENCHMARK(BM_UploadLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The phases of a frame of four 640 × 480 views after the uploads, each ended by a read-back
// that waits for it: the blend into the 1280 × 960 target (arg 0), the blend and the four
// stretch copies (arg 1), and both with the four presents (arg 2).
void BM_FramePhases(benchmark::State& state)
{
    if (!App()) {
        state.SkipWithError("no X display: run under xvfb-run -a");
        return;
    }
    constexpr int kViews = 4, kW = 640, kH = 480;
    ui::ScriptedPrompts prompts("NorvPhoto");
    std::vector<std::unique_ptr<ui::CWnd>> windows;
    CND3DWnd wnd(kViews, 2);
    wnd.SetPrompts(&prompts);
    wnd.SetTileSize(kW, kH);
    for (int i = 0; i < kViews; ++i) {
        auto window = std::make_unique<ui::CWnd>();
        auto* widget = new QWidget;
        widget->resize(kW, kH);
        window->CreateWnd(widget);
        wnd.SetViewWindow(i, window->GetSafeHwnd());
        wnd.SetViewShown(i, state.range(0) >= 1);
        windows.push_back(std::move(window));
    }
    if (display::Failed(wnd.RecreateDevice(0))) {
        state.SkipWithError("no device");
        return;
    }
    for (int i = 0; i < kViews; ++i)
        wnd.MoveViewWindow(i, 0, 0, kW, kH);
    const display::Rect pixel{0, 0, 1, 1};
    std::unique_ptr<display::Surface> probe;
    wnd.GetDevice()->CreateRenderTarget(1, 1, display::Format::A8R8G8B8, &probe);
    for (auto _ : state) {
        if (state.range(0) == 2) {
            wnd.RenderAndPresent(0);
        } else {
            wnd.Render(0);
            wnd.GetDevice()->StretchRect(wnd.RenderTarget(), &pixel, probe.get(), &pixel, display::TextureFilter::Point);
            benchmark::DoNotOptimize(probe->ReadPixels());
        }
    }
    probe.reset();
}
BENCHMARK(BM_FramePhases)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
