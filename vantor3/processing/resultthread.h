// The result thread: lowest priority ("results"), waits on the auto-reset event
// "ResultReadyEvent" in 5 ms steps; when the current source's processor has set it after a
// frame, posts WM_USER+6 (0, 0) to that processor's notify window, which refreshes the event
// statistics on the UI thread.
//
// Locks: the thread reads the current source under the source table's lock and takes its
// processor's lock only to read its notify window (GetResultNoticeWindow).
#pragma once

#include "platform/win/kernel.h"

#include <atomic>

constexpr const char* kResultReadyEventName = "ResultReadyEvent";

class QVX_ResultThread {
public:
    QVX_ResultThread();
    ~QVX_ResultThread();
    QVX_ResultThread(const QVX_ResultThread&) = delete;
    QVX_ResultThread& operator=(const QVX_ResultThread&) = delete;

    bool Start();
    void Stop();
    bool IsRunning() const { return m_thread != nullptr; }

    // Notices posted since Start.
    int GetPostedCount() const { return m_posted.load(); }

private:
    static DWORD ThreadMain(LPVOID self);
    void Run();

    HANDLE m_thread = nullptr;
    HANDLE m_event = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_posted{0};
};
