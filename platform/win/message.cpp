// Posting, sending, pumping and window timers.
#include "platform/win/window_internal.h"

#include <pthread.h>

#include <algorithm>
#include <thread>

namespace win::detail {
namespace {

// Moves messages between threads through one ThreadQueue per thread, holding sent calls, posted
// messages, a quit flag and timers. Senders queue a SendRequest and sleep in QueueAndWait; the
// owner picks it up in GetMessageA, PeekMessageA, PumpMessages, ServeSentMessages or its own
// QueueAndWait, and RunSent invokes the window. A request's atomic state decides who gets it:
// whoever moves it out of kQueued, to kRunning or kAbandoned, wins. Queue contents are guarded by
// the queue's m, which is released before window code or a wakeup callback runs, since either may
// use the queue again.
constexpr auto kHungAfter = std::chrono::seconds(5);

bool failWith(DWORD code)
{
    SetLastError(code);
    return false;
}

BOOL failBool(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// Publishes the outcome and wakes the sender. result or error must be written before this call,
// because the release store is what makes them visible to the sender.
void finish(const std::shared_ptr<SendRequest>& r, int state)
{
    r->state.store(state, std::memory_order_release);
    if (r->sender) {
        {
            // The empty lock closes a gap: a sender that has just read the old state still holds m
            // until it is inside cv.wait, so the notification cannot fall between its check and
            // its sleep.
            std::scoped_lock lock(r->sender->m);
        }
        r->sender->cv.notify_all();
    }
}

// A null filter accepts any window, while NORV_HWND_THREAD_ONLY accepts only messages without one.
// The bounds are inclusive, and 0 for both turns the range test off.
bool matches(HWND filter, UINT lo, UINT hi, HWND h, UINT msg)
{
    if (filter == NORV_HWND_THREAD_ONLY) {
        if (h != nullptr)
            return false;
    } else if (filter != nullptr && filter != h) {
        return false;
    }
    if (lo == 0 && hi == 0)
        return true;
    return msg >= lo && msg <= hi;
}

// Takes the next message for GetMessageA/PeekMessageA with q.m held (via `l`); serves sent
// calls first (unlocking while each runs). Returns false when nothing matches.
bool take(ThreadQueue& q, std::unique_lock<std::mutex>& l, LPMSG out, HWND filter, UINT lo,
          UINT hi, bool remove)
{
    // lastService feeds the hung check in QueueAndWait, so looking at the queue counts as a sign
    // of life even if nothing matches.
    q.lastService = Clock::now();
    q.wakePending = false;
    while (!q.sent.empty()) {
        // The request is popped before unlocking, because the handler may pump this same queue and
        // must not find the request again.
        auto r = q.sent.front();
        q.sent.pop_front();
        l.unlock();
        RunSent(r);
        l.lock();
    }
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (matches(filter, lo, hi, it->hwnd, it->message)) {
            *out = *it;
            if (remove)
                q.posted.erase(it);
            return true;
        }
    }
    // Quit is looked at only after no posted message matched, so matching posts are delivered
    // first. It ignores the window filter but honours the range: 0x0100 to 0x0108 does not contain
    // WM_QUIT (0x0012), so the flag stays set for a later call.
    if (q.quit && (lo == 0 && hi == 0 ? true : (WM_QUIT >= lo && WM_QUIT <= hi))) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, NowMs()};
        if (remove)
            q.quit = false;
        return true;
    }
    for (Timer& t : q.timers) {
        if (t.pending && matches(filter, lo, hi, t.hwnd, WM_TIMER)) {
            *out = MSG{t.hwnd, WM_TIMER, t.id, 0, NowMs()};
            if (remove)
                t.pending = false;
            return true;
        }
    }
    return false;
}

// Must be called with q.m held. It ignores filters, so it reports work even if a filtered
// GetMessageA would not return it.
bool hasWork(const ThreadQueue& q)
{
    if (!q.posted.empty() || !q.sent.empty() || q.quit)
        return true;
    return std::any_of(q.timers.begin(), q.timers.end(), [](const Timer& t) { return t.pending; });
}

// Timers of every thread are paced by one thread that marks a timer pending when it is due
// and wakes the owner; the owner turns a pending timer into WM_TIMER when it looks at its
// queue. Pending is one flag per timer, so late pumping sees one WM_TIMER, not a burst.
class TimerService {
public:
    static TimerService& instance()
    {
        static TimerService* s = new TimerService; // lives for the process, see Table
        return *s;
    }

    void add(const std::shared_ptr<ThreadQueue>& q)
    {
        std::scoped_lock lock(m_);
        // Each queue is listed once however many timers it sets; the timers themselves stay in the
        // queue.
        if (std::none_of(queues_.begin(), queues_.end(),
                         [&](const std::weak_ptr<ThreadQueue>& w) { return w.lock() == q; }))
            queues_.push_back(q);
        changed_ = true;
        // Tested and set under m_, so concurrent first timers start only one thread.
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
        cv_.notify_all();
    }

private:
    void run()
    {
        pthread_setname_np(pthread_self(), "win-timers");
        for (;;) {
            std::vector<std::shared_ptr<ThreadQueue>> qs;
            {
                std::scoped_lock lock(m_);
                // Cleared before the scan, so an add() that arrives during the scan leaves it true
                // and the wait below returns at once to take in the new timer.
                changed_ = false;
                std::erase_if(queues_, [](const std::weak_ptr<ThreadQueue>& w) { return w.expired(); });
                // Strong references are collected under m_ and the queues are visited after it is
                // released, so m_ is never held while a queue's m is taken.
                for (auto& w : queues_)
                    if (auto q = w.lock())
                        qs.push_back(std::move(q));
            }
            const auto now = Clock::now();
            auto next = Clock::time_point::max();
            for (auto& q : qs) {
                bool wake = false;
                {
                    std::scoped_lock lock(q->m);
                    if (q->dead)
                        continue;
                    bool becamePending = false;
                    for (Timer& t : q->timers) {
                        if (t.next <= now) {
                            if (!t.pending) {
                                t.pending = true;
                                becamePending = true;
                            }
                            // Adding the period to the old due time keeps the rhythm. With a 100
                            // ms period due at 1000, a pass at 1030 sets 1100; a pass at 1250 also
                            // gets 1100, which is already past, so it sets 1350 instead.
                            t.next += t.period;
                            if (t.next <= now) // fell behind: no catching up, as ticks coalesce
                                t.next = now + t.period;
                        }
                        next = std::min(next, t.next);
                    }
                    // Only a new pending flag counts as work; a timer whose last tick has not been
                    // consumed does not wake its owner again.
                    if (becamePending)
                        wake = NoteWork(*q);
                }
                if (wake)
                    CallWakeup(*q);
            }
            // Drops the strong references before sleeping; otherwise this thread would keep the
            // queues of ended threads alive for the whole wait.
            qs.clear();
            std::unique_lock lock(m_);
            // No timer is left, so only add() can end the wait. KillTimer does not notify: the
            // thread then just wakes at the old due time and works out the next one.
            if (next == Clock::time_point::max())
                cv_.wait(lock, [&] { return changed_; });
            else
                cv_.wait_until(lock, next, [&] { return changed_; });
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::weak_ptr<ThreadQueue>> queues_;
    bool changed_ = false;
    bool started_ = false;
};

} // namespace

void RunSent(const std::shared_ptr<SendRequest>& r)
{
    // This exchange competes with the sender's timeout and with PurgeWindow. A request that was
    // abandoned first is dropped without calling the window.
    int expected = kQueued;
    if (!r->state.compare_exchange_strong(expected, kRunning))
        return; // the sender gave up before the call started
    // The window may have been destroyed since the request was queued, so it is looked up again,
    // and it is invoked only on the thread that owns it.
    auto e = FindWindowEntry(r->hwnd);
    if (!e || e->remote || e->owner != CurrentQueue()) {
        r->error = ERROR_INVALID_WINDOW_HANDLE;
        finish(r, kFailed);
        return;
    }
    // For WM_COPYDATA the handler gets the request's own copy. The shared_ptr keeps that copy
    // alive through the call even if the sender has timed out.
    const LPARAM l = r->hasCopy ? reinterpret_cast<LPARAM>(&r->cds) : r->lParam;
    r->result = Invoke(*e, r->msg, r->wParam, l);
    finish(r, kDone);
}

// Runs sent calls until none is left, including those that arrive meanwhile. The count covers each
// request taken, also one RunSent dropped because its sender had given up.
int ServeSentMessages(ThreadQueue& q)
{
    int n = 0;
    std::unique_lock l(q.m);
    q.lastService = Clock::now();
    while (!q.sent.empty()) {
        auto r = q.sent.front();
        q.sent.pop_front();
        l.unlock();
        RunSent(r);
        ++n;
        l.lock();
    }
    return n;
}

// Queues r for the window's owner and blocks until it is done, failed, aborted or past the
// deadline. It is meant for windows of other threads; sendImpl calls windows of the current thread
// directly. Without a deadline it can wait indefinitely.
bool QueueAndWait(const std::shared_ptr<WindowEntry>& e, const std::shared_ptr<SendRequest>& r,
                  UINT flags, std::optional<Clock::time_point> deadline, LRESULT* result)
{
    auto self = CurrentQueue();
    r->sender = self;
    ThreadQueue& owner = *e->owner;
    bool wake = false;
    {
        std::scoped_lock lock(owner.m);
        if (owner.dead)
            return failWith(ERROR_INVALID_WINDOW_HANDLE);
        // Tested before the push, since the new request would itself count as work. An owner last
        // active 6 seconds ago with a post still queued is refused at once; one with an empty
        // queue, or one that is blocked waiting, is not considered hung.
        if ((flags & SMTO_ABORTIFHUNG) && !owner.waiting &&
            Clock::now() - owner.lastService > kHungAfter && hasWork(owner))
            return failWith(ERROR_TIMEOUT);
        owner.sent.push_back(r);
        wake = NoteWork(owner);
    }
    if (wake)
        CallWakeup(owner);

    const bool serveOwn = !(flags & SMTO_BLOCK);
    std::unique_lock l(self->m);
    // The old value is restored at the end because waits nest: a call served below may itself send
    // and enter this function again.
    const bool wasWaiting = self->waiting;
    self->waiting = true;
    auto done = [&](bool ok, DWORD error) {
        self->waiting = wasWaiting;
        if (!ok)
            return failWith(error);
        return true;
    };
    for (;;) {
        // The acquire load pairs with the release store in finish(), so result and error can be
        // read once the final state is seen.
        const int s = r->state.load(std::memory_order_acquire);
        if (s == kDone) {
            if (result)
                *result = r->result;
            return done(true, 0);
        }
        if (s == kFailed)
            return done(false, r->error);
        if (self->abortWaits) {
            // If the call is already running this exchange fails and changes nothing; the handler
            // finishes on its own and its result is ignored.
            int expected = kQueued;
            r->state.compare_exchange_strong(expected, kAbandoned);
            return done(false, ERROR_TIMEOUT);
        }
        // Serving calls to this thread while it waits prevents deadlock when two threads send to
        // each other. SMTO_BLOCK turns this off.
        if (serveOwn && !self->sent.empty()) {
            auto mine = self->sent.front();
            self->sent.pop_front();
            self->lastService = Clock::now();
            l.unlock();
            RunSent(mine);
            l.lock();
            continue;
        }
        if (deadline) {
            if (self->cv.wait_until(l, *deadline) == std::cv_status::timeout &&
                Clock::now() >= *deadline) {
                // The call may have finished just as time ran out. Going round the loop once more
                // then returns its real outcome instead of a timeout.
                const int now = r->state.load(std::memory_order_acquire);
                if (now == kDone || now == kFailed)
                    continue;
                int expected = kQueued;
                r->state.compare_exchange_strong(expected, kAbandoned);
                return done(false, ERROR_TIMEOUT);
            }
        } else {
            self->cv.wait(l);
        }
    }
}

// Removes everything queued for window h and fails its waiting senders with
// ERROR_INVALID_WINDOW_HANDLE. A call already taken off the queue is not affected.
void PurgeWindow(ThreadQueue& q, HWND h)
{
    std::vector<std::shared_ptr<SendRequest>> failed;
    {
        std::scoped_lock lock(q.m);
        std::erase_if(q.posted, [&](const MSG& m) { return m.hwnd == h; });
        std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == h; });
        for (auto it = q.sent.begin(); it != q.sent.end();) {
            if ((*it)->hwnd == h) {
                failed.push_back(*it);
                it = q.sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Done after q.m is released, because finish() locks the sender's queue and holding two queue
    // mutexes could deadlock with a thread locking them in reverse. Claiming kRunning first keeps
    // the sender from abandoning the request while error is written.
    for (auto& r : failed) {
        int expected = kQueued;
        if (r->state.compare_exchange_strong(expected, kRunning)) {
            r->error = ERROR_INVALID_WINDOW_HANDLE;
            finish(r, kFailed);
        }
    }
}

// Empties the whole queue in the manner of PurgeWindow, but for all windows. Swapping the deque
// out keeps the locked section short.
void FailAllSent(ThreadQueue& q)
{
    std::deque<std::shared_ptr<SendRequest>> failed;
    {
        std::scoped_lock lock(q.m);
        failed.swap(q.sent);
        q.posted.clear();
        q.timers.clear();
    }
    for (auto& r : failed) {
        int expected = kQueued;
        if (r->state.compare_exchange_strong(expected, kRunning)) {
            r->error = ERROR_INVALID_WINDOW_HANDLE;
            finish(r, kFailed);
        }
    }
}

} // namespace win::detail

using namespace win::detail;

BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // WM_COPYDATA carries a pointer that is only good for the duration of a synchronous send, so
    // it cannot be posted.
    if (msg == WM_COPYDATA)
        return failBool(ERROR_MESSAGE_SYNC_ONLY);
    auto e = FindWindowEntry(hWnd);
    if (!e)
        return failBool(ERROR_INVALID_WINDOW_HANDLE);
    if (e->remote)
        return RemotePost(*e, msg, wParam, lParam) ? TRUE : FALSE;
    ThreadQueue& q = *e->owner;
    bool wake = false;
    {
        std::scoped_lock lock(q.m);
        // The owner may have ended between the lookup and this lock, so the flag has to be tested
        // under m, together with the push.
        if (q.dead)
            return failBool(ERROR_INVALID_WINDOW_HANDLE);
        q.posted.push_back(MSG{hWnd, msg, wParam, lParam, NowMs()});
        wake = NoteWork(q);
    }
    if (wake)
        CallWakeup(q);
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA)
        return failBool(ERROR_MESSAGE_SYNC_ONLY);
    auto q = QueueOfThread(threadId);
    if (!q)
        return failBool(ERROR_INVALID_THREAD_ID);
    bool wake = false;
    {
        std::scoped_lock lock(q->m);
        if (q->dead)
            return failBool(ERROR_INVALID_THREAD_ID);
        // A null hwnd marks a thread message. GetMessageA returns it to its caller, while
        // PumpMessages takes it off the queue without dispatching it.
        q->posted.push_back(MSG{nullptr, msg, wParam, lParam, NowMs()});
        wake = NoteWork(*q);
    }
    if (wake)
        CallWakeup(*q);
    return TRUE;
}

namespace {

// Chooses between three routes: remote windows go to RemoteSend, windows of this thread are
// invoked directly, and the rest go through QueueAndWait. The direct route ignores flags and
// deadline, as the handler runs inside this call.
bool sendImpl(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
              std::optional<Clock::time_point> deadline, LRESULT* result)
{
    auto e = FindWindowEntry(hWnd);
    if (!e)
        return failWith(ERROR_INVALID_WINDOW_HANDLE);
    if (e->remote)
        return RemoteSend(*e, msg, wParam, lParam, flags, deadline, result);
    if (e->owner == CurrentQueue()) {
        const LRESULT r = Invoke(*e, msg, wParam, lParam);
        if (result)
            *result = r;
        return true;
    }
    auto r = std::make_shared<SendRequest>();
    r->hwnd = hWnd;
    r->msg = msg;
    r->wParam = wParam;
    r->lParam = lParam;
    // The payload is copied because a sender that times out may free its buffer while the receiver
    // is still reading it.
    if (msg == WM_COPYDATA && lParam != 0) {
        const auto* src = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        r->hasCopy = true;
        r->cds.dwData = src->dwData;
        r->cds.cbData = src->cbData;
        if (src->cbData > 0 && src->lpData) {
            const auto* p = static_cast<const std::uint8_t*>(src->lpData);
            r->bytes.assign(p, p + src->cbData);
            // Set only after assign(), which may allocate new storage for the bytes.
            r->cds.lpData = r->bytes.data();
        } else {
            // A size without data, such as cbData 16 with a null lpData, is passed on as 0 bytes
            // so the receiver does not read through a null pointer.
            r->cds.cbData = 0;
            r->cds.lpData = nullptr;
        }
    }
    return QueueAndWait(e, r, flags, deadline, result);
}

} // namespace

// Failure gives 0, which a handler may also return; SendMessageTimeoutA keeps the two apart by
// returning its status separately.
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (!sendImpl(hWnd, msg, wParam, lParam, SMTO_NORMAL, std::nullopt, &r))
        return 0;
    return r;
}

LRESULT SendMessageTimeoutA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, PDWORD_PTR result)
{
    // The deadline is fixed once, so time spent serving other calls or waking without a result
    // counts against it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    LRESULT r = 0;
    if (!sendImpl(hWnd, msg, wParam, lParam, flags, deadline, &r))
        return 0;
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    return 1;
}

// Blocks until a message matches; sent calls are run inside take() and do not make it return. The
// result is FALSE for WM_QUIT and -1 for a null msg, so callers must test for more than nonzero.
BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto q = CurrentQueue();
    std::unique_lock l(q->m);
    for (;;) {
        if (take(*q, l, msg, hWnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // Marks the thread as idle rather than hung while it sleeps. m stays held from the failed
        // take() until the wait begins, so work added in between cannot be missed.
        q->waiting = true;
        q->cv.wait(l);
        q->waiting = false;
    }
}

BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = CurrentQueue();
    std::unique_lock l(q->m);
    // Without PM_REMOVE the message, quit flag or timer tick stays for the next call, but waiting
    // sent calls are run either way.
    return take(*q, l, msg, hWnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                        : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    // Looked up at dispatch time, since the window may have been destroyed after the message was
    // taken from the queue.
    auto e = FindWindowEntry(msg->hwnd);
    if (!e || e->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return Invoke(*e, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

// Sets a flag instead of queueing a message, which lets posts go first. A second call before the
// flag is consumed just replaces the exit code.
void PostQuitMessage(int exitCode)
{
    auto q = CurrentQueue();
    bool wake = false;
    {
        std::scoped_lock lock(q->m);
        q->quit = true;
        q->quitCode = exitCode;
        wake = NoteWork(*q);
    }
    if (wake)
        CallWakeup(*q);
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    // Ticks are delivered only as WM_TIMER messages, so a callback is refused rather than silently
    // ignored.
    if (proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto e = FindWindowEntry(hWnd);
    if (!e || e->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto q = CurrentQueue();
    if (e->owner != q) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    elapseMs = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    {
        std::scoped_lock lock(q->m);
        // Setting an existing timer again restarts it with the new period instead of adding a
        // second one, and a tick not yet delivered is dropped.
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hWnd && t.id == id; });
        if (it == q->timers.end()) {
            q->timers.push_back(Timer{});
            it = q->timers.end() - 1;
        }
        it->hwnd = hWnd;
        it->id = id;
        it->period = std::chrono::milliseconds(elapseMs);
        it->next = Clock::now() + it->period;
        it->pending = false;
    }
    // Called after q->m is released, and needed even for a queue already listed: it makes the
    // timer thread recompute its next wake, which may now be earlier.
    TimerService::instance().add(q);
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id)
{
    auto e = FindWindowEntry(hWnd);
    if (!e || e->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto q = e->owner;
    std::scoped_lock lock(q->m);
    const auto before = q->timers.size();
    // The pending flag lives in the timer, so erasing it also cancels a tick that was due but not
    // yet delivered.
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == id; });
    if (q->timers.size() == before) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

namespace win {

// Drains the current thread's queue once without blocking: sent calls first, then the posts
// present at the start, then quit, then the timers due at the start. Returns the number of items
// handled and, if reached, the quit code.
PumpResult PumpMessages()
{
    PumpResult res;
    auto q = CurrentQueue();
    std::unique_lock l(q->m);
    q->wakePending = false;
    q->lastService = Clock::now();
    // Limits the drain to what was there at the start. With 3 posts whose handlers each post
    // another, 3 are handled and 3 stay, so a handler that reposts cannot trap the caller here.
    std::size_t postedBudget = q->posted.size();
    // Keys are copied instead of iterators because handlers run unlocked and may set or kill
    // timers, which changes the vector.
    std::vector<std::pair<HWND, UINT_PTR>> dueTimers;
    for (const Timer& t : q->timers)
        if (t.pending)
            dueTimers.emplace_back(t.hwnd, t.id);
    std::size_t nextTimer = 0;
    for (;;) {
        if (!q->sent.empty()) {
            auto r = q->sent.front();
            q->sent.pop_front();
            l.unlock();
            RunSent(r);
            ++res.dispatched;
            l.lock();
            continue;
        }
        if (postedBudget > 0 && !q->posted.empty()) {
            --postedBudget;
            MSG m = q->posted.front();
            q->posted.pop_front();
            l.unlock();
            if (m.hwnd)
                DispatchMessageA(&m);
            ++res.dispatched;
            l.lock();
            continue;
        }
        // Quit is held back while posts remain, including those beyond the budget, so it may
        // surface only in a later drain. It also ends this one before any due timer is delivered.
        if (q->quit && q->posted.empty()) {
            q->quit = false;
            res.quit = true;
            res.exitCode = q->quitCode;
            break;
        }
        if (nextTimer < dueTimers.size()) {
            // Plain names, not a structured binding: the lambda below captures them.
            const HWND h = dueTimers[nextTimer].first;
            const UINT_PTR id = dueTimers[nextTimer].second;
            ++nextTimer;
            auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) {
                return t.hwnd == h && t.id == id && t.pending;
            });
            if (it == q->timers.end())
                continue; // killed meanwhile
            // Cleared before dispatch, so a tick that falls due while the handler runs is kept for
            // the next drain.
            it->pending = false;
            MSG m{h, WM_TIMER, id, 0, NowMs()};
            l.unlock();
            DispatchMessageA(&m);
            ++res.dispatched;
            l.lock();
            continue;
        }
        break;
    }
    // Work queued by the handlers meanwhile waits for the next drain; ask for it.
    bool wake = false;
    // wakePending was cleared on entry; if it is set again by now, a wakeup has already been
    // requested and a second one is not needed.
    if (hasWork(*q) && q->hasWakeup && !q->wakePending) {
        q->wakePending = true;
        wake = true;
    }
    l.unlock();
    if (wake)
        CallWakeup(*q);
    return res;
}

} // namespace win
