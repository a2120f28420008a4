// The render thread of the display: waits up to 500 ms at a time on the auto-reset event
// "RendEvent", which a source processor sets after it copied a frame into its tiles or handed
// one over for the render thread to make its tile (only the frames that set the display's pace
// set it, CPresentPacer; a wait that times out renders what was left over, if anything); when
// the event fires and the display window
// is ready (and no sooner than one refresh of the display after the previous render, so that
// frames arriving faster are composed together), it makes the tiles of the newest frames handed
// over (only those: a frame replaced meanwhile costs nothing), takes the current source's
// processor lock for the arena flag and renders and presents the views whose tiles changed
// (every view when the processor marked its arena as changed, which it clears). Its first present
// is reported in the log and on standard error with the time since the program started.
//
// Threads: Start and Stop on the user-interface thread; the source's calls run on the render
// thread ("display-rend"). The lock order is the processor lock, then the display's own locks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/win/kernel.h"

class CND3DWnd;

// What the render thread needs of frame processing.
class IRenderSource {
public:
    virtual ~IRenderSource() = default;
    // The display window (null while there is none); read on the render thread.
    virtual CND3DWnd* DisplayWindow() = 0;
    // The lock of the current source's processor; null when no source is bound.
    virtual CRITICAL_SECTION* ProcessorLock() = 0;
    // Under the processor lock: whether the arena changed since the last render; clears it.
    // The render itself runs outside the processor lock.
    virtual bool TakeArenaChanged() = 0;
    // Outside every processor lock, before each render: the tiles of the frames handed over
    // since the last render are made from the newest frame of each view.
    virtual void MakeNewTiles() = 0;
};

class CRenderThread {
public:
    static constexpr DWORD kWaitMs = 500;
    static constexpr const char* kEventName = "RendEvent";
    // Renders a second when the display reports no refresh rate.
    static constexpr unsigned kFallbackRefreshHz = 60;

    explicit CRenderThread(IRenderSource& source);
    ~CRenderThread();
    CRenderThread(const CRenderThread&) = delete;
    CRenderThread& operator=(const CRenderThread&) = delete;

    bool Start();
    // Ends the thread and waits for it.
    void Stop();

    // Renders carried out so far, and a wait until that count reaches `count` (tests).
    std::uint64_t RenderCount() const { return renders_; }
    bool WaitForRenders(std::uint64_t count, DWORD timeoutMs);

private:
    static DWORD WINAPI_ThreadProc(LPVOID self);
    void Run();

    IRenderSource& source_;
    HANDLE event_ = nullptr;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> renders_{0};
    std::mutex mutex_;
    std::condition_variable rendered_;
};
