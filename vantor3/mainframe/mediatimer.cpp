/*
 * Wraps one periodic multimedia timer event. Start gives the system a static callback with this
 * object's address as user data; the callback forwards to OnTick, which updates the two counters
 * and then walks the listener list under the lock that AddListener and GetListenerCount also take.
 */
#include "vantor3/mainframe/mediatimer.h"

CMediaTimer::CMediaTimer() { InitializeCriticalSection(&m_lock); }

CMediaTimer::~CMediaTimer()
{
    Stop();
    DeleteCriticalSection(&m_lock);
}

void CMediaTimer::AddListener(CMediaTimerListener* listener)
{
    EnterCriticalSection(&m_lock);
    m_listeners.push_back(listener);
    LeaveCriticalSection(&m_lock);
}

int CMediaTimer::GetListenerCount() const
{
    EnterCriticalSection(&m_lock);
    const int n = static_cast<int>(m_listeners.size());
    LeaveCriticalSection(&m_lock);
    return n;
}

bool CMediaTimer::Start()
{
    if (m_running.load())
        return true;
    // Ticks add this copy, so a SetPeriod call during a run does not distort the elapsed time: 20
    // ticks of an event started at 50 ms add 1000.
    m_runningPeriod = m_period;
    const MMRESULT id = timeSetEvent(m_period, m_resolution, &CMediaTimer::CALLBACK_OnTick,
                                     reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    if (id == 0)
        return false;
    m_timerId = id;
    m_running = true;
    return true;
}

void CMediaTimer::Stop()
{
    if (!m_running.load())
        return;
    timeKillEvent(m_timerId);
    m_timerId = 0;
    m_running = false;
}

void CMediaTimer::CALLBACK_OnTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    reinterpret_cast<CMediaTimer*>(user)->OnTick();
}

void CMediaTimer::OnTick()
{
    m_elapsed += m_runningPeriod;
    ++m_ticks;
    EnterCriticalSection(&m_lock);
    for (CMediaTimerListener* listener : m_listeners)
        if (listener)
            listener->OnMediaTimerTick(this);
    LeaveCriticalSection(&m_lock);
}

void GetTimerDevCaps(TIMECAPS& caps)
{
    caps = TIMECAPS{};
    timeGetDevCaps(&caps, sizeof caps);
}
