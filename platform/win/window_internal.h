// Internals shared by window.cpp, message.cpp and copydata.cpp. Not for use outside
// platform/win.
//
// Locks: the window table's lock, a thread queue's lock (ThreadQueue::m), the timer service's
// lock, the publications' and the proxies' locks are never held two at a time, except that
// FindPublishedWindow looks a proxy up in the table under the proxies' lock (proxies, then
// table). A queue's wake-up callback has its own lock (ThreadQueue::wakeMutex), taken with no
// other lock held, so the callback must not call back into the layer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace win::detail {

using Clock = std::chrono::steady_clock;

struct ThreadQueue;

// One SendMessage call waiting for another thread. `state` moves Queued -> Running -> Done or
// Failed on the receiving thread, or Queued -> Abandoned on the sender (time-out, stop); the
// CAS from Queued decides who owns the call. result/error are written before the state store.
enum SendState : int { kQueued, kRunning, kDone, kFailed, kAbandoned };

struct SendRequest {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // WM_COPYDATA between threads carries a copy of the caller's data: valid until the
    // receiver's handler returns even when the sender gave up waiting.
    bool hasCopy = false;
    COPYDATASTRUCT cds{};
    std::vector<std::uint8_t> bytes;

    std::atomic<int> state{kQueued};
    LRESULT result = 0;
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<ThreadQueue> sender; // woken on completion
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    Clock::duration period{};
    Clock::time_point next{};
    bool pending = false;
};

// The queue of one thread. Everything below `m` is guarded by it.
struct ThreadQueue {
    DWORD threadId = 0;

    std::mutex m;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SendRequest>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    bool dead = false;          // the thread has ended
    bool abortWaits = false;    // waits of this thread give up (listener stop)
    bool hasWakeup = false;     // a wake-up callback is set
    bool wakePending = false;   // the callback was called and the queue not drained since
    bool waiting = false;       // the thread waits in a call that serves sent messages
    Clock::time_point lastService = Clock::now();
    int wakeFd = -1;            // eventfd signalled on sent messages and aborts; -1 until needed

    std::mutex wakeMutex;
    std::function<void()> wakeup; // guarded by wakeMutex
};

struct WindowEntry {
    std::uintptr_t value = 0;
    std::shared_ptr<ThreadQueue> owner;        // null for a proxy of a remote window
    std::shared_ptr<WindowProcedure> proc;     // immutable after registration
    bool remote = false;
    std::string socketPath;                    // proxy: where the window listens
};

inline HWND ToHwnd(std::uintptr_t v) { return reinterpret_cast<HWND>(v); }
inline std::uintptr_t ToValue(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
DWORD CurrentThreadId();
DWORD NowMs();

std::shared_ptr<WindowEntry> FindWindowEntry(HWND h);
HWND AddProxy(const std::string& socketPath);

// With q.m held: wakes waiters of q and says whether the wake-up callback must be called
// (then call CallWakeup after unlocking).
bool NoteWork(ThreadQueue& q);
void CallWakeup(ThreadQueue& q);
void SignalWakeFd(ThreadQueue& q); // with q.m held
void EnsureWakeFd(ThreadQueue& q);

// Runs one sent call on the calling (owner) thread.
void RunSent(const std::shared_ptr<SendRequest>& r);
// Pops and runs every sent call queued for the calling thread.
int ServeSentMessages(ThreadQueue& q);

// Queues `r` to the owner of `e` and waits (serving the caller's own sent calls unless
// SMTO_BLOCK) until it is answered, the deadline passes or the waiting thread is told to stop.
// Returns true with *result on an answer; false with the last error set otherwise.
bool QueueAndWait(const std::shared_ptr<WindowEntry>& e, const std::shared_ptr<SendRequest>& r,
                  UINT flags, std::optional<Clock::time_point> deadline, LRESULT* result);

LRESULT Invoke(const WindowEntry& e, UINT msg, WPARAM wParam, LPARAM lParam);

// copydata.cpp
void EndPublication(std::uintptr_t value);
bool RemoteSend(const WindowEntry& e, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                std::optional<Clock::time_point> deadline, LRESULT* result);
bool RemotePost(const WindowEntry& e, UINT msg, WPARAM wParam, LPARAM lParam);
bool RemoteAlive(const WindowEntry& e);
void ForgetProxy(const WindowEntry& e);

// message.cpp: drops queued messages, timers and sent calls of a window being removed.
void PurgeWindow(ThreadQueue& q, HWND h);
// Fails every sent call still queued (the thread ends).
void FailAllSent(ThreadQueue& q);

} // namespace win::detail
