// Handle table, waits, events, mutexes and semaphores.
//
// All waitable state lives under one kernel lock. A waiting thread registers a KernelWaiter on
// every object it waits for and sleeps on the waiter's own condition variable; whoever changes
// an object's state (SetEvent, ReleaseMutex, a thread ending, ...) completes the waits that the
// new state satisfies right there, in arrival order, acquiring the objects on the waiter's
// behalf. So an auto-reset event releases exactly one waiter, and a wait for all objects takes
// them together or not at all.

#include "platform/win/diag.h"
#include "platform/win/kernel_internal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

struct KernelWaiter {
    DWORD tid = 0;
    bool waitAll = false;
    std::vector<KernelObject*> objects; // kept alive by the waiting call
    std::condition_variable wake;
    bool done = false;
    DWORD result = WAIT_TIMEOUT;
    int acquiredIndex = -1; // wait for any: the index taken; wait for all: -1 (all taken)
};

struct KernelAccess {
    static std::vector<KernelWaiter*>& Waiters(KernelObject& o) { return o.waiters_; }
};

BOOL KernelObject::Read(void*, DWORD, DWORD* done)
{
    if (done)
        *done = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL KernelObject::Write(const void*, DWORD, DWORD* done)
{
    if (done)
        *done = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

std::mutex& KernelLock()
{
    static auto* lock = new std::mutex; // never destroyed: threads may still run at exit
    return *lock;
}

namespace {

// ---- the waiting machinery (kernel lock held) ----

bool TryComplete(KernelWaiter& w)
{
    if (w.waitAll) {
        for (KernelObject* o : w.objects)
            if (!o->IsSignalledFor(w.tid))
                return false;
        int abandoned = -1;
        for (std::size_t i = 0; i < w.objects.size(); ++i)
            if (w.objects[i]->AcquireFor(w.tid) && abandoned < 0)
                abandoned = static_cast<int>(i);
        w.result = abandoned >= 0 ? WAIT_ABANDONED_0 + static_cast<DWORD>(abandoned) : WAIT_OBJECT_0;
        w.acquiredIndex = -1;
        return true;
    }
    for (std::size_t i = 0; i < w.objects.size(); ++i) {
        if (w.objects[i]->IsSignalledFor(w.tid)) {
            bool abandoned = w.objects[i]->AcquireFor(w.tid);
            w.result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
            w.acquiredIndex = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

void Unregister(KernelWaiter& w)
{
    for (KernelObject* o : w.objects) {
        auto& list = KernelAccess::Waiters(*o);
        list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    }
}

// ---- handle table ----

struct HandleTable {
    std::mutex lock; // taken after the kernel lock when both are held, never before it
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    std::uintptr_t next = 0x1000;
};

HandleTable& Table()
{
    static auto* table = new HandleTable;
    return *table;
}

// ---- names of events, mutexes and semaphores (kernel lock held) ----

std::map<std::string, std::weak_ptr<KernelObject>>& Names()
{
    static auto* names = new std::map<std::string, std::weak_ptr<KernelObject>>;
    return *names;
}

std::shared_ptr<KernelObject> FindName(const std::string& name)
{
    auto& names = Names();
    auto it = names.find(name);
    if (it == names.end())
        return nullptr;
    auto object = it->second.lock();
    if (!object)
        names.erase(it);
    return object;
}

void AddName(const std::string& name, const std::shared_ptr<KernelObject>& object)
{
    auto& names = Names();
    if (names.size() > 64) // drop the names of objects that are gone
        std::erase_if(names, [](const auto& entry) { return entry.second.expired(); });
    names[name] = object;
}

// ---- objects ----

class EventObject final : public KernelObject {
public:
    EventObject(bool manual, bool initial) : manual_(manual), signalled(initial) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override { return signalled; }
    bool AcquireFor(DWORD) override
    {
        if (!manual_)
            signalled = false;
        return false;
    }
    const bool manual_;
    bool signalled; // (K)
};

// Holds a named mutex's presence for the other processes of the user: a shared flock() on a
// file in the user's runtime folder for as long as the object lives.
class SystemName {
public:
    SystemName() = default;
    SystemName(const SystemName&) = delete;
    SystemName& operator=(const SystemName&) = delete;
    ~SystemName()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    // Returns whether another process holds the name already.
    bool Take(const std::string& name);

private:
    int fd_ = -1;
};

class MutexObject final : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD tid) const override { return count == 0 || owner == tid; }
    bool AcquireFor(DWORD tid) override
    {
        owner = tid;
        ++count;
        bool wasAbandoned = abandoned;
        abandoned = false;
        return wasAbandoned;
    }
    DWORD owner = 0;        // (K) owning thread while count > 0
    unsigned count = 0;     // (K) recursion depth
    bool abandoned = false; // (K) the owner ended without releasing
    SystemName systemName;
};

class SemaphoreObject final : public KernelObject {
public:
    SemaphoreObject(LONG initial, LONG maximum) : count(initial), maximum_(maximum) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override { return count > 0; }
    bool AcquireFor(DWORD) override
    {
        --count;
        return false;
    }
    LONG count; // (K)
    const LONG maximum_;
};

// The mutexes a thread has acquired, so that they are abandoned (released with a mark) when the
// thread ends while owning them.
struct OwnedMutexes {
    DWORD tid = 0;
    std::vector<std::weak_ptr<MutexObject>> list;

    // Kernel lock held.
    void Abandon()
    {
        for (auto& weak : list) {
            auto mutex = weak.lock();
            if (mutex && mutex->count > 0 && mutex->owner == tid) {
                mutex->count = 0;
                mutex->owner = 0;
                mutex->abandoned = true;
                SignalChanged(*mutex);
            }
        }
        list.clear();
    }
    ~OwnedMutexes()
    {
        if (list.empty())
            return;
        std::scoped_lock lock(KernelLock());
        Abandon();
    }
};

thread_local OwnedMutexes t_owned;

// Kernel lock held.
void NoteOwned(const std::shared_ptr<MutexObject>& mutex)
{
    t_owned.tid = ::GetCurrentThreadId();
    if (t_owned.list.size() > 32)
        std::erase_if(t_owned.list, [&](const std::weak_ptr<MutexObject>& weak) {
            auto m = weak.lock();
            return !m || m->count == 0 || m->owner != t_owned.tid;
        });
    for (auto& weak : t_owned.list)
        if (weak.lock() == mutex)
            return;
    t_owned.list.push_back(mutex);
}

DWORD WaitOn(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD ms)
{
    KernelWaiter w;
    w.tid = ::GetCurrentThreadId();
    w.waitAll = waitAll;
    for (auto& o : objects)
        w.objects.push_back(o.get());

    std::unique_lock lock(KernelLock());
    bool completed = TryComplete(w);
    if (!completed && ms != 0) {
        for (KernelObject* o : w.objects)
            KernelAccess::Waiters(*o).push_back(&w);
        if (ms == INFINITE) {
            w.wake.wait(lock, [&] { return w.done; });
        } else {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            w.wake.wait_until(lock, deadline, [&] { return w.done; });
        }
        if (!w.done)
            Unregister(w);
        completed = w.done;
    }
    if (!completed)
        return WAIT_TIMEOUT;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (w.acquiredIndex >= 0 && static_cast<std::size_t>(w.acquiredIndex) != i)
            continue;
        if (auto mutex = std::dynamic_pointer_cast<MutexObject>(objects[i]))
            NoteOwned(mutex);
    }
    return w.result;
}

std::string Encode(const std::string& name)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out.size() > 180) { // keep file names short: a prefix and a hash of the whole name
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : name)
            h = (h ^ c) * 1099511628211ull;
        char tail[24];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(h));
        out = out.substr(0, 100) + tail;
    }
    return out;
}

int OpenLockFile(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int FlockRetry(int fd, int op)
{
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

bool SystemName::Take(const std::string& name)
{
    std::string dir = UserRuntimeFolder();
    if (dir.empty()) {
        ReportDiagnostic("named mutex \"" + name + "\" is visible to this process only: no runtime folder");
        return false;
    }
    // One guard file serialises the test-and-share step of every process, because turning an
    // exclusive flock into a shared one is not atomic.
    int guard = OpenLockFile(dir + "/mutex.guard");
    int fd = OpenLockFile(dir + "/mutex-" + Encode(name) + ".lock");
    if (guard < 0 || fd < 0 || FlockRetry(guard, LOCK_EX) != 0) {
        ReportDiagnostic("named mutex \"" + name + "\" is visible to this process only: cannot open its lock file");
        if (guard >= 0)
            ::close(guard);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool existed = false;
    if (FlockRetry(fd, LOCK_EX | LOCK_NB) == 0) {
        FlockRetry(fd, LOCK_SH);
    } else {
        existed = true;
        FlockRetry(fd, LOCK_SH | LOCK_NB); // other holders share only, outside the guard
    }
    ::close(guard);
    fd_ = fd;
    return existed;
}

// Creates or finds a named object of type T. make() builds a new one; it runs without the
// kernel lock (a named mutex touches files), so the name is looked up again afterwards.
// *created tells whether the new object was used.
template <class T, class Make>
HANDLE CreateNamed(LPCSTR name, Make make, bool* created = nullptr)
{
    if (created)
        *created = false;
    std::shared_ptr<T> object;
    bool existed = false;
    if (name && *name) {
        std::shared_ptr<KernelObject> found;
        {
            std::scoped_lock lock(KernelLock());
            found = FindName(name);
        }
        std::shared_ptr<T> fresh;
        if (!found) {
            fresh = make();
            std::scoped_lock lock(KernelLock());
            found = FindName(name);
            if (!found)
                AddName(name, fresh);
        }
        if (found) {
            object = std::dynamic_pointer_cast<T>(found);
            if (!object) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            existed = true;
        } else {
            object = std::move(fresh);
        }
    } else {
        object = make();
    }
    if (created)
        *created = !existed;
    HANDLE h = RegisterHandle(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

template <class T>
HANDLE OpenNamed(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<T> object;
    {
        std::scoped_lock lock(KernelLock());
        auto found = FindName(name);
        if (!found) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        object = std::dynamic_pointer_cast<T>(found);
    }
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE h = RegisterHandle(object);
    SetLastError(ERROR_SUCCESS);
    return h;
}

} // namespace

void detail::AbandonMutexesOfThisThread() { t_owned.Abandon(); }

void SignalChanged(KernelObject& object)
{
    auto waiters = KernelAccess::Waiters(object); // a copy: completing a wait edits the list
    for (KernelWaiter* w : waiters) {
        if (w->done || !TryComplete(*w))
            continue;
        Unregister(*w);
        w->done = true;
        w->wake.notify_one();
    }
}

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object)
{
    auto& table = Table();
    std::scoped_lock lock(table.lock);
    std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> ObjectOfHandle(HANDLE handle)
{
    auto& table = Table();
    {
        std::scoped_lock lock(table.lock);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it != table.objects.end())
            return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::string UserRuntimeFolder()
{
    const uid_t uid = ::geteuid();
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
        struct stat st {};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid)
            return xdg;
        ReportDiagnostic(std::string("XDG_RUNTIME_DIR \"") + xdg + "\" is not a folder of this user; using /tmp instead");
    }
    std::string dir = "/tmp/norv-" + std::to_string(uid);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        ReportDiagnostic("cannot make the runtime folder \"" + dir + "\"");
        return {};
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) {
        ReportDiagnostic("the runtime folder \"" + dir + "\" is not a private folder of this user");
        return {};
    }
    return dir;
}

} // namespace win

using namespace win;

BOOL CloseHandle(HANDLE hObject)
{
    if (hObject == detail::PseudoProcessHandle() || hObject == detail::PseudoThreadHandle())
        return TRUE;
    std::shared_ptr<KernelObject> object; // dropped after the table lock is released
    auto& table = Table();
    {
        std::scoped_lock lock(table.lock);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(hObject));
        if (it == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        table.objects.erase(it);
    }
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    return CreateNamed<EventObject>(lpName, [&] {
        return std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE);
    });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR lpName) { return OpenNamed<EventObject>(lpName); }

namespace {
template <class Change>
BOOL ChangeEvent(HANDLE h, Change change)
{
    auto event = ObjectOfHandleAs<EventObject>(h);
    if (!event)
        return FALSE;
    std::scoped_lock lock(KernelLock());
    change(*event);
    return TRUE;
}
} // namespace

BOOL SetEvent(HANDLE hEvent)
{
    return ChangeEvent(hEvent, [](EventObject& e) {
        e.signalled = true;
        SignalChanged(e);
    });
}

BOOL ResetEvent(HANDLE hEvent)
{
    return ChangeEvent(hEvent, [](EventObject& e) { e.signalled = false; });
}

BOOL PulseEvent(HANDLE hEvent)
{
    return ChangeEvent(hEvent, [](EventObject& e) {
        e.signalled = true;
        SignalChanged(e);
        e.signalled = false;
    });
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName)
{
    bool foreign = false;
    bool created = false;
    std::shared_ptr<MutexObject> fresh;
    HANDLE h = CreateNamed<MutexObject>(lpName, [&] {
        fresh = std::make_shared<MutexObject>();
        if (lpName && *lpName)
            foreign = fresh->systemName.Take(lpName);
        // As on Windows, only the creator of a mutex becomes its first owner. Nobody else can
        // see the object yet.
        if (bInitialOwner && !foreign)
            fresh->AcquireFor(::GetCurrentThreadId());
        return fresh;
    }, &created);
    if (!h)
        return nullptr;
    if (created && foreign) {
        SetLastError(ERROR_ALREADY_EXISTS);
    } else if (created && bInitialOwner) {
        std::scoped_lock lock(KernelLock());
        NoteOwned(fresh);
    }
    return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR lpName) { return OpenNamed<MutexObject>(lpName); }

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto mutex = ObjectOfHandleAs<MutexObject>(hMutex);
    if (!mutex)
        return FALSE;
    std::scoped_lock lock(KernelLock());
    if (mutex->count == 0 || mutex->owner != ::GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->count == 0) {
        mutex->owner = 0;
        SignalChanged(*mutex);
    }
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName)
{
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<SemaphoreObject>(lpName, [&] {
        return std::make_shared<SemaphoreObject>(lInitialCount, lMaximumCount);
    });
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
    auto semaphore = ObjectOfHandleAs<SemaphoreObject>(hSemaphore);
    if (!semaphore)
        return FALSE;
    if (lReleaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::scoped_lock lock(KernelLock());
    if (lReleaseCount > semaphore->maximum_ - semaphore->count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (lpPreviousCount)
        *lpPreviousCount = semaphore->count;
    semaphore->count += lReleaseCount;
    SignalChanged(*semaphore);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    objects.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = ObjectOfHandle(lpHandles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (bWaitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    return WaitOn(objects, bWaitAll != FALSE, dwMilliseconds);
}
