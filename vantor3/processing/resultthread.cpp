/*
 * Turns a named event into window messages: Start creates the event and the thread, Run waits and
 * posts, and Stop ends the thread before it closes the handles.
 */
#include "vantor3/processing/resultthread.h"

#include "platform/win/window.h"
#include "vantor3/processing/sourceglobals.h"

QVX_ResultThread::QVX_ResultThread() = default;

QVX_ResultThread::~QVX_ResultThread()
{
    Stop();
}

bool QVX_ResultThread::Start()
{
    if (m_thread != nullptr)
        return false;
    if (m_event == nullptr)
        m_event = CreateEventA(nullptr, FALSE, FALSE, kResultReadyEventName);
    m_stop = false;
    m_posted = 0;
    m_thread = CreateThread(nullptr, 0, &QVX_ResultThread::ThreadMain, this, 0, nullptr);
    if (m_thread == nullptr)
        return false;
    SetThreadPriority(m_thread, THREAD_PRIORITY_LOWEST);
    return true;
}

void QVX_ResultThread::Stop()
{
    if (m_thread != nullptr) {
        m_stop = true;
        // Waits without limit, and Run may need the current processor's lock to finish its round,
        // so the caller must not hold that lock.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    if (m_event != nullptr) {
        CloseHandle(m_event);
        m_event = nullptr;
    }
}

DWORD QVX_ResultThread::ThreadMain(LPVOID self)
{
    win::SetCurrentThreadName("results");
    static_cast<QVX_ResultThread*>(self)->Run();
    return 0;
}

void QVX_ResultThread::Run()
{
    while (!m_stop) {
        if (WaitForSingleObject(m_event, 5) != WAIT_OBJECT_0)
            continue;
        // Looked up again for each signal, so the notice follows a change of the current source.
        HWND wnd = GetResultNoticeWindow(GetResultSource());
        if (wnd != nullptr && PostMessageA(wnd, kNoticeResultsReady, 0, 0))
            ++m_posted;
    }
}
