#include "vantor3/display/renderthread.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/display/device.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/display/nd3dwnd.h"

CRenderThread::CRenderThread(IRenderSource& source) : source_(source)
{
    event_ = CreateEventA(nullptr, FALSE, FALSE, kEventName);
}

CRenderThread::~CRenderThread()
{
    Stop();
    if (event_)
        CloseHandle(event_);
}

bool CRenderThread::Start()
{
    if (thread_ || !event_)
        return false;
    stop_ = false;
    thread_ = CreateThread(nullptr, 0, &CRenderThread::WINAPI_ThreadProc, this, 0, nullptr);
    return thread_ != nullptr;
}

void CRenderThread::Stop()
{
    if (!thread_)
        return;
    stop_ = true;
    SetEvent(event_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

DWORD CRenderThread::WINAPI_ThreadProc(LPVOID self)
{
    pthread_setname_np(pthread_self(), "display-rend");
    static_cast<CRenderThread*>(self)->Run();
    return 0;
}

namespace {

// One refresh of the display the window is on.
std::chrono::microseconds RefreshPeriod(CND3DWnd& window)
{
    display::DisplayMode mode;
    const display::Direct3D* d3d = window.GetDirect3D();
    const UINT hz = d3d != nullptr && d3d->GetAdapterDisplayMode(0, &mode) == 0 ? mode.RefreshRate : 0;
    return std::chrono::microseconds(hz > 0 ? 1000000 / hz : 1000000 / CRenderThread::kFallbackRefreshHz);
}

// Seconds since this process started (its start time in /proc against the boot clock); -1 when
// either cannot be read.
double SecondsSinceProcessStart()
{
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    // Field 22 (start time in clock ticks after boot) is the 20th after the command name.
    const char* p = stat.c_str() + close + 1;
    unsigned long long ticks = 0;
    for (int field = 3; field <= 22 && *p; ++field) {
        while (*p == ' ')
            ++p;
        if (field == 22)
            ticks = std::strtoull(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
    }
    timespec now{};
    const long hz = sysconf(_SC_CLK_TCK);
    if (ticks == 0 || hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           static_cast<double>(ticks) / static_cast<double>(hz);
}

// The first frame the render thread presented, in the log and on standard error (where the
// program reports its start): how long the program took from its start to a live picture.
void ReportFirstPresent()
{
    // Once a process: a render thread made again later (another video configuration) does not
    // start the program again.
    static std::atomic<bool> reported{false};
    if (reported.exchange(true))
        return;
    const double seconds = SecondsSinceProcessStart();
    char text[128];
    std::snprintf(text, sizeof text, "Display: first frame presented %.3f s after the program started", seconds);
    NorvLog& log = TheNorvLog();
    log.SetLocation("renderthread", __LINE__, 0);
    log.Log("%s", text);
    std::fprintf(stderr, "%s\n", text);
}

} // namespace

void CRenderThread::Run()
{
    using clock = std::chrono::steady_clock;
    clock::time_point next{};  // the earliest time of the next render
    bool presented = false;    // the first present was reported
    while (!stop_) {
        const DWORD woken = WaitForSingleObject(event_, kWaitMs);
        if (stop_ || (woken != WAIT_OBJECT_0 && woken != WAIT_TIMEOUT))
            continue;
        CND3DWnd* window = source_.DisplayWindow();
        CRITICAL_SECTION* lock = source_.ProcessorLock();
        if (!window || !window->IsReady() || !lock)
            continue;
        if (woken == WAIT_TIMEOUT) {
            // A frame that did not wake this thread (its source does not set the display's pace)
            // is shown by the next render at the latest; when no render came for a whole wait,
            // a frame left over is shown now. Nothing left over: nothing is done.
            source_.MakeNewTiles();
            if (!window->HasChangedView())
                continue;
        }
        // At most one render a refresh: tiles that change before it are shown by the same
        // render (an event set meanwhile brings one more render a refresh later).
        if (clock::now() < next) {
            std::this_thread::sleep_until(next);
            if (stop_)
                break;
        }
        next = clock::now() + RefreshPeriod(*window);
        // The newest frames become tiles now, just before they are composed: frames that came
        // while this thread waited for the refresh were replaced without costing anything.
        source_.MakeNewTiles();
        // The processor lock is held only to take the arena flag: the pass itself takes the
        // window and layer locks, and a frame thread (which holds its processor lock while it
        // copies its tiles) must never wait for the renderer behind this thread.
        EnterCriticalSection(lock);
        const int flags = source_.TakeArenaChanged() ? 1 : 0;
        LeaveCriticalSection(lock);
        const display::Device* device = window->GetDevice();
        const std::uint64_t presentsBefore = device ? device->PresentCount() : 0;
        window->RenderAndPresent(flags | QVXD3D::kRenderWithoutWaiting);
        if (!presented && device && device->PresentCount() > presentsBefore) {
            presented = true;
            ReportFirstPresent();
        }
        {
            std::scoped_lock guard(mutex_);
            ++renders_;
        }
        rendered_.notify_all();
    }
}

bool CRenderThread::WaitForRenders(std::uint64_t count, DWORD timeoutMs)
{
    std::unique_lock guard(mutex_);
    return rendered_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return renders_ >= count; });
}
