// CMediaTimer: a periodic multimedia timer (timeSetEvent with TIME_PERIODIC) that calls every
// registered CMediaTimerListener on each tick. The main frame owns two: the playback timer of
// 50 ms, which paces file playback, and the service timer of 200 ms.
//
// Threads and locks: Start, Stop, SetPeriod and SetResolution run on the user-interface thread
// and take no lock. Ticks arrive on the multimedia timer thread ("media-timer"): OnTick adds the
// period to the elapsed time and counts the tick, then calls the listeners in registration order
// under the timer's lock. AddListener takes the same lock, so a listener may be added while the
// timer runs. Lock order: the media-timer lock comes before any source processor's lock (the
// frame's listener takes processor locks inside the tick). Stop returns only when no tick runs
// any more (unless it is called from inside a tick).
#pragma once

#include <atomic>
#include <list>

#include "platform/win/kernel.h"
#include "platform/win/mmtimer.h"

class CMediaTimer;

class CMediaTimerListener {
public:
    virtual ~CMediaTimerListener() = default;
    // Multimedia timer thread, media-timer lock held: must return quickly and never wait for the
    // user-interface thread.
    virtual void OnMediaTimerTick(CMediaTimer* timer) = 0;
};

class CMediaTimer {
public:
    CMediaTimer();
    // Kills a running timer's event first.
    virtual ~CMediaTimer();
    CMediaTimer(const CMediaTimer&) = delete;
    CMediaTimer& operator=(const CMediaTimer&) = delete;

    // Stored; a running timer keeps its old values until it is stopped and started again.
    void SetPeriod(UINT ms) { m_period = ms; }
    void SetResolution(UINT ms) { m_resolution = ms; }
    UINT GetPeriod() const { return m_period; }
    UINT GetResolution() const { return m_resolution; }

    // Appends the listener (not owned; the same one may be listed more than once).
    void AddListener(CMediaTimerListener* listener);
    int GetListenerCount() const;

    // True when running (already running: nothing changes); false when the system refused.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_running.load(); }

    // Sum of the periods of all ticks so far, and the ticks; neither start nor stop resets them.
    UINT GetElapsed() const { return m_elapsed.load(); }
    UINT GetTickCount() const { return m_ticks.load(); }

private:
    static void CALLBACK_OnTick(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    void OnTick();

    UINT m_timerId = 0;
    UINT m_period = 0;      // period of the running event (copied at Start)
    UINT m_resolution = 0;
    UINT m_runningPeriod = 0;
    std::atomic<UINT> m_elapsed{0};
    std::atomic<UINT> m_ticks{0};
    std::atomic<bool> m_running{false};
    std::list<CMediaTimerListener*> m_listeners;
    mutable CRITICAL_SECTION m_lock;
};

// Fills the record from the multimedia timer device.
void GetTimerDevCaps(TIMECAPS& caps);
