/*
 * Exercises message queues, sends between threads, timers and wake-ups. A handler runs on the
 * thread that registered its window, when that thread dispatches or waits in a send of its own, so
 * the data it fills there needs no lock. Threads are lined up by a closing thread message, by
 * promises or by a join, and plain results written by another thread are read after its join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/win/window.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kBound = 30s; // generous bound for a loaded machine; never reached when right

struct Seen {
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// Runs GetMessageA/DispatchMessageA until a thread message `stop` arrives (or WM_QUIT).
void PumpUntilThreadMessage(UINT stop)
{
    MSG m;
    // Zero for WM_QUIT and -1 for an error both end the loop.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        // The null window handle marks a thread message; a window message with the same number is
        // dispatched like the rest.
        if (m.hwnd == nullptr && m.message == stop)
            return;
        DispatchMessageA(&m);
    }
}

// Must be called on the thread whose id is wanted, since the probe window belongs to the thread
// that registers it.
DWORD ThisThreadId()
{
    // A window's owner id is the thread id PostThreadMessageA takes.
    HWND probe = win::RegisterWindow(nullptr);
    const DWORD id = GetWindowThreadProcessId(probe, nullptr);
    win::UnregisterWindow(probe);
    return id;
}

} // namespace

TEST(Window, PostsFromAnotherThreadArriveOnceInOrderWithTheirValues)
{
    std::vector<Seen> seen;
    HWND h = win::RegisterWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back({msg, w, l});
        return 0;
    });
    // Taken here, before the poster starts: called inside that thread, it would give the poster's
    // id.
    const DWORD me = ThisThreadId();
    constexpr int kCount = 2000;
    std::thread poster([&] {
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(PostMessageA(h, WM_USER + 1 + (i % 3), static_cast<WPARAM>(i), -i));
        // Posted after the 2000 window messages, so they have been dispatched by the time the pump
        // sees it.
        PostThreadMessageA(me, WM_APP, 0, 0);
    });
    PumpUntilThreadMessage(WM_APP);
    poster.join();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCount));
    // For i = 4 the message is WM_USER + 2, with 4 and -4 as its values.
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(seen[i].msg, static_cast<UINT>(WM_USER + 1 + (i % 3)));
        EXPECT_EQ(seen[i].w, static_cast<WPARAM>(i));
        EXPECT_EQ(seen[i].l, -i);
    }
    DestroyWindow(h);
}

TEST(Window, SendAcrossThreadsReturnsTheAnswerAndCopiesCopyData)
{
    std::vector<std::uint8_t> got;
    ULONG_PTR kind = 0;
    HWND h = win::RegisterWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            const auto* p = static_cast<const std::uint8_t*>(cds->lpData);
            got.assign(p, p + cds->cbData);
            kind = cds->dwData;
            return 77;
        }
        return static_cast<LRESULT>(w) + l;
    });
    const DWORD me = ThisThreadId();
    LRESULT sum = 0, copied = 0;
    std::thread sender([&] {
        sum = SendMessageA(h, WM_USER + 3, 20, 22);
        std::vector<std::uint8_t> data(260);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i ^ 0x5A);
        COPYDATASTRUCT cds{0x3C, static_cast<DWORD>(data.size()), data.data()};
        copied = SendMessageA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        PostThreadMessageA(me, WM_APP, 0, 0);
    });
    PumpUntilThreadMessage(WM_APP);
    sender.join();
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(copied, 77);
    EXPECT_EQ(kind, 0x3Cu);
    ASSERT_EQ(got.size(), 260u);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], static_cast<std::uint8_t>(i ^ 0x5A));
    DestroyWindow(h);
}

// The classic lock-up: thread A sends to B's window, whose handler sends back to A's window.
// A serves B's call while it waits, so both answers arrive.
TEST(Window, SendersServeCallsToTheirOwnWindowsWhileWaiting)
{
    HWND mine = win::RegisterWindow([](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        return static_cast<LRESULT>(w) + 1;
    });
    std::promise<HWND> theirs;
    std::thread other([&] {
        HWND h = win::RegisterWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
            // While the main thread waits in its send of 6, it must run its own handler for this
            // one: 6 + 1 = 7, doubled to 14.
            if (msg == WM_USER + 5)
                return SendMessageA(mine, WM_USER + 6, w, 0) * 2;
            PostQuitMessage(0);
            return 0;
        });
        theirs.set_value(h);
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
    });
    auto f = theirs.get_future();
    ASSERT_EQ(f.wait_for(kBound), std::future_status::ready);
    HWND h = f.get();
    EXPECT_EQ(SendMessageA(h, WM_USER + 5, 6, 0), 14);
    // A message other than WM_USER + 5 makes the handler post the quit that ends the other
    // thread's loop, so the join can return.
    PostMessageA(h, WM_USER + 7, 0, 0);
    other.join();
    EXPECT_FALSE(IsWindow(h)); // its thread ended
    DestroyWindow(mine);
}

TEST(Window, StaleHandlesAreRefusedAndNeverReused)
{
    int destroyed = 0;
    HWND h = win::RegisterWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_DESTROY)
            ++destroyed;
        return 5;
    });
    ASSERT_TRUE(IsWindow(h));
    ASSERT_TRUE(PostMessageA(h, WM_USER, 0, 0)); // dropped with the window
    BOOL fromOther = TRUE;
    DWORD otherError = 0;
    std::thread([&] {
        // Destroying is refused to a thread that does not own the window. The error is read on
        // that same thread, because the last error is kept per thread.
        fromOther = DestroyWindow(h);
        otherError = GetLastError();
    }).join();
    EXPECT_FALSE(fromOther);
    EXPECT_EQ(otherError, ERROR_ACCESS_DENIED);

    ASSERT_TRUE(DestroyWindow(h));
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(IsWindow(h));
    // Cleared so that the error checked next must come from the call in between.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(0);
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(SetTimer(h, 100, 10, nullptr), 0u);
    EXPECT_FALSE(IsWindow(nullptr));

    HWND next = win::RegisterWindow(nullptr);
    EXPECT_NE(next, h);
    EXPECT_EQ(win::PumpMessages().dispatched, 0); // the post to the old window went with it
    win::UnregisterWindow(next);

    SetLastError(0);
    COPYDATASTRUCT cds{1, 0, nullptr};
    // The window is already unregistered, yet the expected error is about the message: posting
    // WM_COPYDATA is refused for its kind before the handle counts.
    EXPECT_FALSE(PostMessageA(next, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
}

TEST(Window, SendTimeoutIsHonouredAndAnEndingThreadFailsWaitingCalls)
{
    std::promise<HWND> made;
    std::promise<void> timedOut, armed, queued, release;
    std::thread idle([&] {
        made.set_value(win::RegisterWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; }));
        // The thread does not pump until the first call has given up, so that call is sure to time
        // out.
        timedOut.get_future().wait();
        win::PumpMessages(); // the abandoned call is skipped, not run
        std::atomic<bool> once{false};
        // The wake-up callback tells this thread that the next call is queued for it.
        win::SetWakeupCallback([&] {
            // A second set_value would throw, so the exchange lets just the first wake-up through.
            if (!once.exchange(true))
                queued.set_value();
        });
        armed.set_value();
        release.get_future().wait(); // never pumps again
        win::SetWakeupCallback(nullptr);
    });
    auto f = made.get_future();
    ASSERT_EQ(f.wait_for(kBound), std::future_status::ready);
    HWND h = f.get();

    // 123 is a marker: a call that times out must leave the answer untouched.
    DWORD_PTR answer = 123;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutA(h, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 30, &answer), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(answer, 123u);
    timedOut.set_value();
    ASSERT_EQ(armed.get_future().wait_for(kBound), std::future_status::ready);

    // A call waiting without limit fails when the window's thread ends.
    std::thread ender([&] {
        // The main thread is blocked in SendMessageA, so a helper has to let the owner go: the
        // wake-up sets queued, this thread then sets release, the owner ends, and the waiting call
        // fails.
        queued.get_future().wait();
        release.set_value();
    });
    SetLastError(0);
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    ender.join();
    idle.join();
    EXPECT_FALSE(IsWindow(h));
}

TEST(Window, TimersTickUntilKilledAndCoalesceWhenNotPumped)
{
    int ticks100 = 0, ticks113 = 0;
    HWND h = win::RegisterWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && w == 100)
            ++ticks100;
        if (msg == WM_TIMER && w == 113)
            ++ticks113;
        return 0;
    });
    ASSERT_EQ(SetTimer(h, 100, 10, nullptr), 100u);
    ASSERT_EQ(SetTimer(h, 113, 15, nullptr), 113u);
    const auto until = std::chrono::steady_clock::now() + kBound;
    MSG m;
    while ((ticks100 < 5 || ticks113 < 3) && std::chrono::steady_clock::now() < until) {
        ASSERT_GT(GetMessageA(&m, nullptr, 0, 0), 0);
        DispatchMessageA(&m);
    }
    EXPECT_GE(ticks100, 5);
    EXPECT_GE(ticks113, 3);
    // With timer 113 gone, timer 100 alone can tick below; a second kill finds nothing and says
    // so.
    ASSERT_TRUE(KillTimer(h, 113));
    EXPECT_FALSE(KillTimer(h, 113));

    // Several periods pass unpumped: one WM_TIMER is pending, not one per period.
    std::promise<void> due;
    std::atomic<bool> once{false};
    // Drains ticks already pending, so that the wake-up below belongs to a new one.
    win::PumpMessages();
    win::SetWakeupCallback([&] {
        if (!once.exchange(true))
            due.set_value();
    });
    ASSERT_EQ(due.get_future().wait_for(kBound), std::future_status::ready);
    std::this_thread::sleep_for(60ms); // lets more periods pass; any length keeps the count at 1
    ticks100 = 0;
    EXPECT_EQ(win::PumpMessages().dispatched, 1);
    EXPECT_EQ(ticks100, 1);
    win::SetWakeupCallback(nullptr);

    ASSERT_TRUE(KillTimer(h, 100));
    // Killing the timer must also take away a tick that was already pending.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    DestroyWindow(h);
}

TEST(Window, WakeupIsCoalescedAndPumpLeavesWorkQueuedMeanwhileForTheNextDrain)
{
    int dispatched = 0;
    // Declared before the registration because the handler captures it by reference and posts to
    // it.
    HWND self = nullptr;
    self = win::RegisterWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        ++dispatched;
        if (msg == WM_USER + 1)
            PostMessageA(self, WM_USER + 2, 0, 0); // queued while the drain runs
        return 0;
    });
    std::atomic<int> wakeups{0};
    win::SetWakeupCallback([&] { ++wakeups; });
    std::thread([&] {
        for (int i = 0; i < 10; ++i)
            PostMessageA(self, WM_USER, 0, 0);
    }).join();
    // The first post into an empty queue asks for a drain; the nine after it add no further
    // wake-up.
    EXPECT_EQ(wakeups.load(), 1);
    EXPECT_EQ(win::PumpMessages().dispatched, 10);
    EXPECT_EQ(wakeups.load(), 1);

    PostMessageA(self, WM_USER + 1, 0, 0);
    EXPECT_EQ(wakeups.load(), 2);
    EXPECT_EQ(win::PumpMessages().dispatched, 1);
    EXPECT_EQ(wakeups.load(), 3); // asked for the next drain of the re-posted message
    win::SetWakeupCallback(nullptr);

    PostQuitMessage(3);
    PostMessageA(self, WM_USER, 0, 0);
    const auto r = win::PumpMessages();
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(r.exitCode, 3);
    // 10 from the first drain, 1 from the second, then the re-posted message and the final post
    // make 13. The quit was posted before that final post but still comes after it.
    EXPECT_EQ(dispatched, 10 + 1 + 2); // the message left over and the last post come first
    win::UnregisterWindow(self);
}

TEST(Window, GetMessageReturnsQuitAfterPostedMessagesAndPeekCanLeaveThem)
{
    HWND h = win::RegisterWindow(nullptr);
    // Posted first but handed out last: the quit waits until the posted messages are taken.
    PostQuitMessage(9);
    PostMessageA(h, WM_USER + 2, 1, 2);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, h, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 9u);
    // The quit was used up by the GetMessageA that returned it.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostThreadMessageA(0xFFFFFFF0u, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    win::UnregisterWindow(h);
}

namespace {

// Routes window messages to member functions through a map bound to this object. The binding uses
// the object's address, so a Frame has to stay in place while its window lives.
class Frame {
public:
    Frame() : hwnd_(win::RegisterWindow(Map().Bind(this))) {}
    HWND hwnd() const { return hwnd_; }
    int notices = 0;
    WPARAM lastTimer = 0;

private:
    LRESULT OnNotice(WPARAM w, LPARAM l)
    {
        notices += static_cast<int>(w + l);
        return 1;
    }
    LRESULT OnTimer(WPARAM id, LPARAM)
    {
        lastTimer = id;
        return 0;
    }
    static const win::MessageMap<Frame>& Map()
    {
        static const win::MessageMap<Frame> map{
            {WM_USER + 4, &Frame::OnNotice},
            {WM_TIMER, &Frame::OnTimer},
        };
        return map;
    }
    // Declared last so that notices and lastTimer are initialised before a window exists that
    // could deliver to them.
    HWND hwnd_;
};

} // namespace

TEST(Window, MessageMapCallsMembersAndLeavesTheRestToTheDefault)
{
    Frame f;
    EXPECT_EQ(SendMessageA(f.hwnd(), WM_USER + 4, 2, 3), 1);
    EXPECT_EQ(f.notices, 5);
    EXPECT_EQ(SendMessageA(f.hwnd(), WM_USER + 9, 0, 0), 0);
    MSG timer{f.hwnd(), WM_TIMER, 102, 0, 0};
    DispatchMessageA(&timer);
    EXPECT_EQ(f.lastTimer, 102u);
    SendMessageA(f.hwnd(), WM_CLOSE, 0, 0); // the default closes the window
    EXPECT_FALSE(IsWindow(f.hwnd()));
}
