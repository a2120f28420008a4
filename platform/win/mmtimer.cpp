// The timer thread behind timeSetEvent.

#include "platform/win/mmtimer.h"

#include "platform/win/kernel.h"
#include "platform/win/wintime.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    Clock::time_point next;
    Clock::duration period;
    bool periodic;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
};

// Guarded by lock: timers, nextId, running, threadStarted.
struct TimerService {
    std::mutex lock;
    std::condition_variable changed;     // the timer thread waits on it for new or earlier timers
    std::condition_variable callbackDone; // timeKillEvent waits on it for a running callback
    std::map<UINT, Timer> timers;
    UINT nextId = 1;
    UINT running = 0;                     // id whose callback runs now, 0 when none
    std::thread::id timerThread;
    bool threadStarted = false;

    void Run()
    {
        win::SetCurrentThreadName("media-timer");
        std::unique_lock guard(lock);
        for (;;) {
            if (timers.empty()) {
                changed.wait(guard);
                continue;
            }
            auto due = timers.begin();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.next < due->second.next)
                    due = it;
            Clock::time_point when = due->second.next;
            if (Clock::now() < when) {
                changed.wait_until(guard, when); // new, earlier or killed timers wake us too
                continue;
            }
            UINT id = due->first;
            Timer timer = due->second;
            if (timer.periodic) {
                due->second.next += timer.period;
                // After a long stall (a stopped process, a suspended machine) the ticks missed by
                // more than a second are dropped rather than delivered in a burst; the timer stays
                // on its grid of deadlines.
                Clock::time_point now = Clock::now();
                if (now - due->second.next > std::chrono::seconds(1))
                    due->second.next += (now - due->second.next) / timer.period * timer.period;
            } else {
                timers.erase(due);
            }
            running = id;
            guard.unlock();
            timer.callback(id, 0, timer.user, 0, 0);
            guard.lock();
            running = 0;
            callbackDone.notify_all();
        }
    }
};

TimerService& Service()
{
    static auto* service = new TimerService; // never destroyed: its thread runs until exit
    return *service;
}

} // namespace

MMRESULT timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent)
{
    constexpr UINT kCallbackKinds = 0x0070; // event set / event pulse instead of a function
    if (!lpTimeProc || uDelay < 1 || uDelay > 1000000 || (fuEvent & kCallbackKinds) != 0)
        return 0;
    auto& s = Service();
    std::scoped_lock guard(s.lock);
    if (!s.threadStarted) {
        std::thread thread([&s] { s.Run(); });
        s.timerThread = thread.get_id();
        thread.detach();
        s.threadStarted = true;
    }
    UINT id = s.nextId;
    while (id == 0 || s.timers.count(id) || id == s.running)
        ++id;
    s.nextId = id + 1;
    Timer timer;
    timer.period = std::chrono::milliseconds(uDelay);
    timer.next = Clock::now() + timer.period;
    timer.periodic = (fuEvent & TIME_PERIODIC) != 0;
    timer.callback = lpTimeProc;
    timer.user = dwUser;
    s.timers.emplace(id, timer);
    s.changed.notify_all();
    return id;
}

MMRESULT timeKillEvent(UINT uTimerID)
{
    auto& s = Service();
    std::unique_lock guard(s.lock);
    bool known = s.timers.erase(uTimerID) > 0;
    if (!known && s.running != uTimerID) // a one-shot timer whose callback runs is known too
        return MMSYSERR_INVALPARAM;
    s.changed.notify_all();
    if (std::this_thread::get_id() != s.timerThread)
        s.callbackDone.wait(guard, [&] { return s.running != uTimerID; });
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc)
{
    if (!ptc || cbtc < sizeof(TIMECAPS))
        return MMSYSERR_INVALPARAM;
    ptc->wPeriodMin = 1;
    ptc->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

DWORD timeGetTime() { return GetTickCount(); }
