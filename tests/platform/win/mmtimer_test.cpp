/*
 * Runs the multimedia timer calls against real threads and real time, using kernel events to learn
 * when callbacks have run. A test passes the address of a counter struct, or an event handle, as
 * the timer's user value, and the callback casts it back. Tests wait for the callback's signal
 * before they check counts. To show that a timer has stopped, they start a later one-shot timer
 * and look at the counters once it has fired.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/kernel.h"
#include "platform/win/mmtimer.h"

namespace {

struct Ticks {
    std::atomic<int> count{0};
    int target = 0;
    HANDLE reached = nullptr;
};

// The equality makes the event fire once, on the tick that reaches the target; later ticks only
// raise the count.
void CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* t = reinterpret_cast<Ticks*>(user);
    if (++t->count == t->target)
        SetEvent(t->reached);
}

void SetEventTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    SetEvent(reinterpret_cast<HANDLE>(user));
}

} // namespace

TEST(MediaTimer, PeriodicTimerTicksUntilKilledAndOneShotTicksOnce)
{
    Ticks periodic;
    periodic.target = 5;
    periodic.reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD start = timeGetTime();
    UINT id = timeSetEvent(5, 1, &CountTick, reinterpret_cast<DWORD_PTR>(&periodic), TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(WaitForSingleObject(periodic.reached, INFINITE), WAIT_OBJECT_0);
    EXPECT_GE(timeGetTime() - start, 25u); // five periods at least, deadlines are absolute
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);

    Ticks once;
    once.target = 1;
    once.reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    UINT single = timeSetEvent(1, 0, &CountTick, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
    ASSERT_NE(single, 0u);
    ASSERT_EQ(WaitForSingleObject(once.reached, INFINITE), WAIT_OBJECT_0);
    // A later one-shot timer fires after any further tick of the first would have come.
    HANDLE later = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(timeSetEvent(10, 0, &SetEventTick, reinterpret_cast<DWORD_PTR>(later), TIME_ONESHOT), 0u);
    ASSERT_EQ(WaitForSingleObject(later, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(once.count.load(), 1);

    // A zero delay and a null callback are both refused, and the refusal is the id 0.
    EXPECT_EQ(timeSetEvent(0, 0, &CountTick, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(5, 0, nullptr, 0, TIME_PERIODIC), 0u);
    TIMECAPS caps{};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(caps.wPeriodMax, 1000000u);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    CloseHandle(periodic.reached);
    CloseHandle(once.reached);
    CloseHandle(later);
}

namespace {
// Shared between the test thread and the timer callback, hence the atomics. It lives on the test's
// stack, so no callback may touch it after its round ends.
struct KillCheck {
    std::atomic<bool> inside{false};
    std::atomic<bool> killed{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
    HANDLE running = nullptr;
};

void SlowTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* k = reinterpret_cast<KillCheck*>(user);
    k->inside = true;
    if (k->killed)
        ++k->lateCalls;
    // Waiting for the third call means the kill meets a timer that is already repeating.
    if (++k->calls == 3)
        SetEvent(k->running);
    Sleep(2); // long enough that timeKillEvent often meets a running callback
    k->inside = false;
}

void KillSelf(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* t = reinterpret_cast<Ticks*>(user);
    ++t->count;
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR); // from its own callback: no wait, no deadlock
    SetEvent(t->reached);
}
} // namespace

TEST(MediaTimer, KillEventReturnsOnlyWhenTheCallbackHasFinishedForGood)
{
    for (int round = 0; round < 20; ++round) {
        KillCheck k;
        k.running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        UINT id = timeSetEvent(1, 0, &SlowTick, reinterpret_cast<DWORD_PTR>(&k), TIME_PERIODIC);
        ASSERT_NE(id, 0u);
        ASSERT_EQ(WaitForSingleObject(k.running, INFINITE), WAIT_OBJECT_0);
        ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
        // The callback clears this flag as its last step, so true here would mean timeKillEvent
        // returned while a call was still running.
        EXPECT_FALSE(k.inside.load()) << round;
        // Set only after the kill has returned, so a call that starts from now on counts itself as
        // late.
        k.killed = true;
        HANDLE later = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(timeSetEvent(5, 0, &SetEventTick, reinterpret_cast<DWORD_PTR>(later), TIME_ONESHOT), 0u);
        ASSERT_EQ(WaitForSingleObject(later, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(k.lateCalls.load(), 0) << round;
        CloseHandle(later);
        CloseHandle(k.running);
    }

    Ticks self;
    self.reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(timeSetEvent(1, 0, &KillSelf, reinterpret_cast<DWORD_PTR>(&self), TIME_PERIODIC), 0u);
    ASSERT_EQ(WaitForSingleObject(self.reached, INFINITE), WAIT_OBJECT_0);
    HANDLE later = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(timeSetEvent(5, 0, &SetEventTick, reinterpret_cast<DWORD_PTR>(later), TIME_ONESHOT), 0u);
    ASSERT_EQ(WaitForSingleObject(later, INFINITE), WAIT_OBJECT_0);
    // The 5 ms one-shot leaves room for several more 1 ms ticks, so a count of 1 shows the kill
    // from inside the callback took effect at once.
    EXPECT_EQ(self.count.load(), 1);
    CloseHandle(later);
    CloseHandle(self.reached);
}
