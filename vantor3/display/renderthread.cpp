#include "vantor3/display/renderthread.h"

#include <pthread.h>

#include <chrono>
#include <thread>

#include "platform/display/device.h"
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

} // namespace

void CRenderThread::Run()
{
    using clock = std::chrono::steady_clock;
    clock::time_point next{};  // the earliest time of the next render
    while (!stop_) {
        if (WaitForSingleObject(event_, kWaitMs) != WAIT_OBJECT_0 || stop_)
            continue;
        CND3DWnd* window = source_.DisplayWindow();
        CRITICAL_SECTION* lock = source_.ProcessorLock();
        if (!window || !window->IsReady() || !lock)
            continue;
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
        window->RenderAndPresent(flags | QVXD3D::kRenderWithoutWaiting);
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
