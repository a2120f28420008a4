// The window table and the per-thread queues' life.
#include "platform/win/window_internal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "platform/win/diag.h"

namespace win::detail {
namespace {

// Process-wide state, made once and never destroyed: threads of the layer (timer service,
// listeners) and thread-exit cleanup may still use it while static objects are torn down.
struct Table {
    // Guards both maps and nextValue. The mutex is not recursive, so code holding it must not call
    // FindWindowEntry, QueueOfThread or UnregisterWindow, which take it themselves.
    std::mutex m;
    std::unordered_map<std::uintptr_t, std::shared_ptr<WindowEntry>> windows;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    // Handle values only grow, so a stale handle is never mistaken for a newer window. They
    // start above the small numbers that uninitialised or truncated values tend to hold.
    std::uintptr_t nextValue = 0x10010;
};

Table& table()
{
    // Initialisation of a function-local static is thread-safe, so two threads racing here still
    // share one table.
    static Table* t = new Table;
    return *t;
}

// Ends the thread's queue when the thread ends: its windows go (without WM_DESTROY: no
// handler runs on a dying thread), calls still queued for it fail, and it leaves the map.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> q;
    ~QueueHolder()
    {
        if (!q)
            return;
        // The handles are collected first and removed afterwards, because UnregisterWindow locks
        // the table again and erases from the map that this loop walks.
        std::vector<std::uintptr_t> owned;
        {
            std::scoped_lock lock(table().m);
            for (auto& [value, e] : table().windows)
                if (e->owner == q)
                    owned.push_back(value);
        }
        for (std::uintptr_t v : owned)
            UnregisterWindow(ToHwnd(v));
        {
            std::scoped_lock lock(q->m);
            q->dead = true;
        }
        FailAllSent(*q);
        {
            std::scoped_lock lock(table().m);
            auto it = table().queues.find(q->threadId);
            // The entry goes only if it is still this queue, so another queue registered under the
            // same thread id would stay.
            if (it != table().queues.end() && it->second == q)
                table().queues.erase(it);
        }
        {
            // CallWakeup holds wakeMutex while the callback runs, so this waits for a call under
            // way. Later calls find the callback empty and do nothing.
            std::scoped_lock lock(q->wakeMutex);
            q->wakeup = nullptr;
        }
        int fd = -1;
        {
            std::scoped_lock lock(q->m);
            fd = q->wakeFd;
            // The descriptor is taken out under q->m, the lock SignalWakeFd relies on. Nobody can
            // then write to the number after it is closed and perhaps reused for another file.
            q->wakeFd = -1;
        }
        if (fd >= 0)
            ::close(fd);
    }
};

thread_local QueueHolder t_queue;

} // namespace

DWORD CurrentThreadId() { return static_cast<DWORD>(::gettid()); }

DWORD NowMs()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the value wraps to 0 after 4294967296 ms, about 49.7
    // days.
    return static_cast<DWORD>(duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
}

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (!t_queue.q) {
        auto q = std::make_shared<ThreadQueue>();
        // The id is set before the queue enters the map, so other threads can read it without the
        // queue's lock.
        q->threadId = CurrentThreadId();
        {
            std::scoped_lock lock(table().m);
            table().queues[q->threadId] = q;
        }
        t_queue.q = std::move(q);
    }
    return t_queue.q;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId)
{
    std::scoped_lock lock(table().m);
    auto it = table().queues.find(threadId);
    return it == table().queues.end() ? nullptr : it->second;
}

std::shared_ptr<WindowEntry> FindWindowEntry(HWND h)
{
    if (!h)
        return nullptr;
    std::scoped_lock lock(table().m);
    auto it = table().windows.find(ToValue(h));
    // The shared_ptr is copied under the lock, so the entry stays usable for the caller even if
    // the window is removed right afterwards.
    return it == table().windows.end() ? nullptr : it->second;
}

HWND AddProxy(const std::string& socketPath)
{
    auto e = std::make_shared<WindowEntry>();
    e->remote = true;
    e->socketPath = socketPath;
    std::scoped_lock lock(table().m);
    // Proxies and local windows draw from the same counter, under the lock that also covers the
    // insertion, so their values cannot collide.
    e->value = table().nextValue++;
    table().windows[e->value] = e;
    return ToHwnd(e->value);
}

// Returns true only when wakePending goes from false to true. With a callback set, three messages
// queued before a drain give true, false, false, so the callback runs once.
bool NoteWork(ThreadQueue& q)
{
    q.cv.notify_all();
    SignalWakeFd(q);
    if (q.hasWakeup && !q.wakePending) {
        q.wakePending = true;
        return true;
    }
    return false;
}

void CallWakeup(ThreadQueue& q)
{
    // Held for the whole callback, which is why replacing the callback waits for it. It may have
    // been cleared since NoteWork returned true, hence the test.
    std::scoped_lock lock(q.wakeMutex);
    if (q.wakeup)
        q.wakeup();
}

void SignalWakeFd(ThreadQueue& q)
{
    if (q.wakeFd >= 0) {
        const std::uint64_t one = 1;
        // An eventfd write only fails when the counter would overflow; it is read long before.
        [[maybe_unused]] ssize_t n = ::write(q.wakeFd, &one, sizeof one);
    }
}

void EnsureWakeFd(ThreadQueue& q)
{
    std::scoped_lock lock(q.m);
    // Repeated calls keep the first descriptor. After a failure wakeFd stays negative, so
    // SignalWakeFd skips it and the next call here tries again.
    if (q.wakeFd < 0) {
        q.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (q.wakeFd < 0)
            ReportDiagnostic("cannot make a wake-up descriptor: errno " + std::to_string(errno));
    }
}

LRESULT Invoke(const WindowEntry& e, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A proxy has no handler, and calling an empty std::function would throw, so both cases answer
    // 0.
    if (!e.proc || !*e.proc)
        return 0;
    return (*e.proc)(ToHwnd(e.value), msg, wParam, lParam);
}

namespace {

BOOL removeWindow(HWND h, bool sendDestroy)
{
    // This reference keeps the entry and its handler alive even when the handler removes its own
    // window while it runs.
    auto e = FindWindowEntry(h);
    if (!e) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Proxies must be dealt with before the owner check, since their owner is null. Any thread may
    // therefore drop one.
    if (e->remote) {
        ForgetProxy(*e);
        std::scoped_lock lock(table().m);
        table().windows.erase(e->value);
        return TRUE;
    }
    if (e->owner != CurrentQueue()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The window is still in the table while WM_DESTROY is handled, so the handler can use its own
    // handle.
    if (sendDestroy)
        Invoke(*e, WM_DESTROY, 0, 0);
    bool erased = false;
    {
        std::scoped_lock lock(table().m);
        erased = table().windows.erase(e->value) > 0;
    }
    // If the handler called UnregisterWindow, that inner call erased the entry and did the
    // clean-up below; this erase then removes 0 entries and the outer call just reports success.
    if (!erased) // the handler removed its window itself
        return TRUE;
    EndPublication(e->value);
    // Purging follows the erase, when the handle can no longer be looked up.
    PurgeWindow(*e->owner, h);
    return TRUE;
}

} // namespace
} // namespace win::detail

using namespace win::detail;

BOOL IsWindow(HWND hWnd)
{
    auto e = FindWindowEntry(hWnd);
    if (!e)
        return FALSE;
    if (e->remote)
        return RemoteAlive(*e) ? TRUE : FALSE;
    return TRUE;
}

BOOL DestroyWindow(HWND hWnd) { return removeWindow(hWnd, true); }

LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_CLOSE)
        DestroyWindow(hWnd);
    return 0;
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* processId)
{
    auto e = FindWindowEntry(hWnd);
    // A proxy has no owner whose thread id could be read below. On failure *processId is left
    // untouched.
    if (!e || e->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return e->owner->threadId;
}

namespace win {

HWND RegisterWindow(WindowProcedure handler)
{
    auto e = std::make_shared<WindowEntry>();
    // CurrentQueue may lock the table to add a new queue, so it has to run before the lock below
    // is taken.
    e->owner = CurrentQueue();
    e->proc = std::make_shared<WindowProcedure>(std::move(handler));
    std::scoped_lock lock(table().m);
    e->value = table().nextValue++;
    table().windows[e->value] = e;
    return ToHwnd(e->value);
}

BOOL UnregisterWindow(HWND hWnd) { return removeWindow(hWnd, false); }

void SetWakeupCallback(std::function<void()> callback)
{
    auto q = CurrentQueue();
    // Recorded before the move, which leaves the callback in an unspecified state.
    const bool set = static_cast<bool>(callback);
    {
        std::scoped_lock lock(q->wakeMutex);
        q->wakeup = std::move(callback);
    }
    bool callNow = false;
    {
        std::scoped_lock lock(q->m);
        q->hasWakeup = set;
        // A wake-up given to the previous callback does not count for the new one, so the state
        // starts afresh.
        q->wakePending = false;
        const bool timerDue = [&] {
            for (const Timer& t : q->timers)
                if (t.pending)
                    return true;
            return false;
        }();
        // Work queued before the callback existed woke nobody. With two messages already posted,
        // the new callback is called once, not twice.
        if (set && (!q->posted.empty() || !q->sent.empty() || q->quit || timerDue)) {
            q->wakePending = true;
            callNow = true;
        }
    }
    // Called after q->m is released, since the callback must run without the queue's lock.
    if (callNow)
        CallWakeup(*q);
}

} // namespace win
