// The frame threads of the sources.
//
// QVX_CameraFrameThread, one per camera view, time-critical priority ("cam<view>-frames"):
// waits on the view's manual-reset event "PGRFrameReadyEvent<view>", then, under the
// processor lock, resets it, takes the frame from the view's QVX_CameraFrameSlot and runs it
// through the processor.
//
// QVX_FilePlaybackThreads, one thread per view ("file<view>-play"): each waits on the global
// manual-reset event "ShowFileFrameEvent", then on its own auto-reset event
// "ShowFileFrameEvent<view>", then on all manual-reset events "ShowFileFrameDoneEvent<view>";
// it resets its own done event, processes one frame of its file under its processor's lock and
// marks itself done; the last view to finish sets the done events of all views that took part
// again, so file sources advance in lock-step. The playback tick (the main frame's media timer)
// resets the global event, sets each processor's shown frame and the per-view events of the
// open file sources, then sets the global event again.
//
// Locks: a thread takes its processor's lock only inside the processor's frame operations;
// the lock-step state has its own lock, taken alone. Sources must outlive the threads: stop the
// threads before the sources are destroyed.
#pragma once

#include "platform/win/kernel.h"
#include "vantor3/core/videoconfig.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class QVX_CameraFrameThread {
public:
    explicit QVX_CameraFrameThread(int view);
    ~QVX_CameraFrameThread();
    QVX_CameraFrameThread(const QVX_CameraFrameThread&) = delete;
    QVX_CameraFrameThread& operator=(const QVX_CameraFrameThread&) = delete;

    // Starts the thread for the source of the view (which must exist). False when it runs
    // already, there is no source or the thread cannot be made.
    bool Start();
    // Ends the thread after the frame under way; frames set meanwhile stay in the slot.
    void Stop();
    bool IsRunning() const { return m_thread != nullptr; }
    int GetView() const { return m_view; }

private:
    static DWORD ThreadMain(LPVOID self);
    void Run();

    const int m_view;
    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr;
    std::atomic<bool> m_stop{false};
};

// "ShowFileFrameEvent", "ShowFileFrameEvent<view>", "ShowFileFrameDoneEvent<view>".
constexpr const char* kShowFileFrameEventName = "ShowFileFrameEvent";
std::string ShowFileFrameEventName(int view);
std::string ShowFileFrameDoneEventName(int view);

class QVX_FilePlaybackThreads {
public:
    QVX_FilePlaybackThreads();
    ~QVX_FilePlaybackThreads();
    QVX_FilePlaybackThreads(const QVX_FilePlaybackThreads&) = delete;
    QVX_FilePlaybackThreads& operator=(const QVX_FilePlaybackThreads&) = delete;

    // Creates the events (the global one set, the done events set, the per-view ones clear) and
    // one thread per view. False when they run already or a thread cannot be made.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_running; }

    HANDLE GetFrameEvent() const { return m_global; }
    HANDLE GetViewEvent(int view) const;
    HANDLE GetDoneEvent(int view) const;
    // Sets the view's done event (a view that stops playing must not hold the others).
    void MarkViewDone(int view);

    // Frames processed by all views since Start.
    int GetFramesProcessed() const { return m_processed.load(); }

private:
    struct ThreadArg {
        QVX_FilePlaybackThreads* owner;
        int view;
    };
    static DWORD ThreadMain(LPVOID arg);
    void Run(int view);
    // Waits for all done events; false when stopping.
    bool WaitAllDone();

    std::array<ThreadArg, kMaxVideoSources> m_args{};
    std::array<HANDLE, kMaxVideoSources> m_threads{};
    std::array<HANDLE, kMaxVideoSources> m_viewEvents{};
    std::array<HANDLE, kMaxVideoSources> m_doneEvents{};
    HANDLE m_global = nullptr;
    HANDLE m_stopEvent = nullptr;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
    std::atomic<int> m_processed{0};

    std::mutex m_stepLock;       // the lock-step state, taken alone
    int m_busy = 0;              // views processing a frame now
    std::vector<int> m_finished; // views done in the current cycle
};
