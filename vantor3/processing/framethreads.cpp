/*
 * Runs frame processing on worker threads, one class for a single camera view and one for all file
 * views together. Both loops sleep on kernel events with the stop event first in the wait array,
 * and leave when it or a failed wait ends the wait. Stopping sets a flag, signals that event and
 * joins the threads before closing the handles they wait on. File views also share a busy count
 * and a finished list, through which the last one at work releases the others.
 */
#include "vantor3/processing/framethreads.h"

#include "vantor3/processing/sourceglobals.h"

#include <cstdio>

// ---- QVX_CameraFrameThread ------------------------------------------------------------------

QVX_CameraFrameThread::QVX_CameraFrameThread(int view) : m_view(view) {}

QVX_CameraFrameThread::~QVX_CameraFrameThread()
{
    Stop();
}

bool QVX_CameraFrameThread::Start()
{
    if (m_thread != nullptr || GetSource(m_view) == nullptr)
        return false;
    if (m_stopEvent == nullptr)
        m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // After a failed thread creation the stop event still exists and is used again here. It and
    // the flag are cleared before the thread starts, since Run would otherwise leave at once.
    ResetEvent(m_stopEvent);
    m_stop = false;
    m_thread = CreateThread(nullptr, 0, &QVX_CameraFrameThread::ThreadMain, this, 0, nullptr);
    if (m_thread == nullptr)
        return false;
    SetThreadPriority(m_thread, THREAD_PRIORITY_TIME_CRITICAL);
    return true;
}

void QVX_CameraFrameThread::Stop()
{
    if (m_thread != nullptr) {
        // The flag goes up before the event, so a thread woken by it already sees the stop.
        // Calling this from the frame thread itself would wait forever.
        m_stop = true;
        SetEvent(m_stopEvent);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    if (m_stopEvent != nullptr) {
        CloseHandle(m_stopEvent);
        m_stopEvent = nullptr;
    }
}

DWORD QVX_CameraFrameThread::ThreadMain(LPVOID self)
{
    auto* t = static_cast<QVX_CameraFrameThread*>(self);
    char name[16];
    std::snprintf(name, sizeof name, "cam%d-frames", t->m_view);
    win::SetCurrentThreadName(name);
    t->Run();
    return 0;
}

void QVX_CameraFrameThread::Run()
{
    QVX_Source* source = GetSource(m_view);
    if (source == nullptr)
        return;
    const HANDLE waits[2] = {m_stopEvent, source->GetFrameReadyEvent()};
    while (!m_stop) {
        // When both events are set the lowest index is returned, so a stop wins over a waiting
        // frame.
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0 + 1 || m_stop)
            break;
        QVX_SourceProcessor* p = source->GetProcessor();
        if (p == nullptr) {
            // The frame event is manual-reset; left set without a processor to take the frame, it
            // would make this loop spin.
            ResetEvent(waits[1]);
            continue;
        }
        // Resets the event under the processor lock before taking the slot, so a frame stored
        // meanwhile sets it again.
        p->TakeAndProcessCameraFrame(source->GetFrameSlot(), waits[1]);
    }
}

// ---- QVX_FilePlaybackThreads ---------------------------------------------------------------

std::string ShowFileFrameEventName(int view)
{
    char name[48];
    std::snprintf(name, sizeof name, "ShowFileFrameEvent%d", view);
    return name;
}

std::string ShowFileFrameDoneEventName(int view)
{
    char name[48];
    std::snprintf(name, sizeof name, "ShowFileFrameDoneEvent%d", view);
    return name;
}

QVX_FilePlaybackThreads::QVX_FilePlaybackThreads() = default;

QVX_FilePlaybackThreads::~QVX_FilePlaybackThreads()
{
    Stop();
}

bool QVX_FilePlaybackThreads::Start()
{
    if (m_running)
        return false;
    m_global = CreateEventA(nullptr, TRUE, TRUE, kShowFileFrameEventName);
    m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int v = 0; v < kMaxVideoSources; ++v) {
        const auto i = static_cast<std::size_t>(v);
        m_viewEvents[i] = CreateEventA(nullptr, FALSE, FALSE, ShowFileFrameEventName(v).c_str());
        m_doneEvents[i] = CreateEventA(nullptr, TRUE, TRUE, ShowFileFrameDoneEventName(v).c_str());
        // For a named event that already exists, CreateEventA opens it and ignores the initial
        // state, so the done event is set explicitly.
        SetEvent(m_doneEvents[i]);
    }
    m_stop = false;
    m_busy = 0;
    m_finished.clear();
    m_processed = 0;
    // Set before the threads are made because Stop returns early while this is false, and the
    // failure path below relies on it to clean up.
    m_running = true;
    for (int v = 0; v < kMaxVideoSources; ++v) {
        const auto i = static_cast<std::size_t>(v);
        // The thread gets a pointer to this entry, so it lives in a member array and not on the
        // stack of Start.
        m_args[i] = ThreadArg{this, v};
        m_threads[i] = CreateThread(nullptr, 0, &QVX_FilePlaybackThreads::ThreadMain, &m_args[i], 0, nullptr);
        if (m_threads[i] == nullptr) {
            Stop();
            return false;
        }
    }
    return true;
}

void QVX_FilePlaybackThreads::Stop()
{
    if (!m_running)
        return;
    m_stop = true;
    if (m_stopEvent != nullptr)
        SetEvent(m_stopEvent);
    for (auto& t : m_threads) {
        if (t != nullptr) {
            WaitForSingleObject(t, INFINITE);
            CloseHandle(t);
            t = nullptr;
        }
    }
    for (auto* list : {&m_viewEvents, &m_doneEvents}) {
        for (auto& e : *list) {
            if (e != nullptr) {
                CloseHandle(e);
                e = nullptr;
            }
        }
    }
    for (HANDLE* e : {&m_global, &m_stopEvent}) {
        if (*e != nullptr) {
            CloseHandle(*e);
            *e = nullptr;
        }
    }
    m_running = false;
}

HANDLE QVX_FilePlaybackThreads::GetViewEvent(int view) const
{
    return view >= 0 && view < kMaxVideoSources ? m_viewEvents[static_cast<std::size_t>(view)] : nullptr;
}

HANDLE QVX_FilePlaybackThreads::GetDoneEvent(int view) const
{
    return view >= 0 && view < kMaxVideoSources ? m_doneEvents[static_cast<std::size_t>(view)] : nullptr;
}

void QVX_FilePlaybackThreads::MarkViewDone(int view)
{
    if (HANDLE e = GetDoneEvent(view))
        SetEvent(e);
}

DWORD QVX_FilePlaybackThreads::ThreadMain(LPVOID arg)
{
    auto* a = static_cast<ThreadArg*>(arg);
    char name[16];
    std::snprintf(name, sizeof name, "file%d-play", a->view);
    win::SetCurrentThreadName(name);
    a->owner->Run(a->view);
    return 0;
}

// Each pass waits at most 20 ms before the flag is looked at again. A failed wait returns a value
// beyond the range of views and yields false, which ends the calling thread.
bool QVX_FilePlaybackThreads::WaitAllDone()
{
    // A wait for all cannot include the stop event: short steps let a stop through.
    while (!m_stop) {
        const DWORD r = WaitForMultipleObjects(kMaxVideoSources, m_doneEvents.data(), TRUE, 20);
        if (r == WAIT_TIMEOUT)
            continue;
        return r < WAIT_OBJECT_0 + kMaxVideoSources && !m_stop;
    }
    return false;
}

void QVX_FilePlaybackThreads::Run(int view)
{
    const auto i = static_cast<std::size_t>(view);
    const HANDLE globalWait[2] = {m_stopEvent, m_global};
    const HANDLE viewWait[2] = {m_stopEvent, m_viewEvents[i]};
    while (!m_stop) {
        if (WaitForMultipleObjects(2, globalWait, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            break;
        // The view event is auto-reset, so this wait consumes it and one signal admits one frame.
        if (WaitForMultipleObjects(2, viewWait, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            break;
        if (!WaitAllDone())
            break;
        {
            std::lock_guard<std::mutex> step(m_stepLock);
            ResetEvent(m_doneEvents[i]);
            ++m_busy;
        }
        // Processing runs outside the step lock, so views can work in parallel. A missing
        // processor or an unprocessed frame still passes through the bookkeeping below, otherwise
        // the done event would stay reset and hold up every view.
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        if (p != nullptr && p->ProcessCurrentFileFrame())
            ++m_processed;
        {
            std::lock_guard<std::mutex> step(m_stepLock);
            --m_busy;
            m_finished.push_back(view);
            // With views 0 and 1 busy the count is 2; view 0 finishes, leaving 1, and only joins
            // the list. View 1 brings it to 0 and sets both done events.
            if (m_busy == 0) {
                for (int v : m_finished)
                    SetEvent(m_doneEvents[static_cast<std::size_t>(v)]);
                m_finished.clear();
            }
        }
    }
}
