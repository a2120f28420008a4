// Threads, priorities, critical sections and sleeping, on POSIX threads.

#include "platform/win/kernel_internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win::detail {

namespace {
// Implements Win32 threads, priorities, critical sections and sleeps with pthreads and Linux nice
// values. CreateThread starts a detached native thread at once and waits until ThreadMain has
// published its tid; a suspended start only holds ThreadMain back from the caller's routine until
// ResumeThread brings suspendCount to 0. Once the thread runs, the code here touches its tid,
// suspendCount, priority, exitCode and ended under KernelLock(), and both waits use the object's
// stateChanged. A thread without a ThreadObject keeps its priority in a thread_local instead.
thread_local ThreadObject* t_threadObject = nullptr;
thread_local int t_priority = THREAD_PRIORITY_NORMAL; // threads not started by CreateThread

// The nice value closest to a Windows thread priority.
int NiceOf(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_NORMAL: return 0;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    default: return -15; // time critical
    }
}

// The named levels from LOWEST to HIGHEST are contiguous, so a range test covers them; IDLE and
// TIME_CRITICAL lie outside that range and are tested separately.
bool IsThreadPriority(int p)
{
    return p == THREAD_PRIORITY_IDLE || p == THREAD_PRIORITY_TIME_CRITICAL
        || (p >= THREAD_PRIORITY_LOWEST && p <= THREAD_PRIORITY_HIGHEST);
}

// Asks the scheduler; a refusal (raising needs a privilege) is not an error for the caller.
void ApplyNice(DWORD tid, int priority)
{
    // For setpriority an id of 0 means the caller, so an unpublished tid must not get through: it
    // would change the wrong thread. On Linux PRIO_PROCESS with a tid affects that one thread.
    if (tid != 0)
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceOf(priority));
}

// Entry point of each thread made by CreateThread. It takes over the heap-allocated shared_ptr
// passed as arg, publishes the tid, waits out a suspended start, runs the routine and then records
// the result.
void* ThreadMain(void* arg)
{
    // The thread keeps its object alive until it has ended, whatever happens to the handles.
    std::shared_ptr<ThreadObject> self(*static_cast<std::shared_ptr<ThreadObject>*>(arg));
    delete static_cast<std::shared_ptr<ThreadObject>*>(arg);
    t_threadObject = self.get();
    {
        std::unique_lock lock(KernelLock());
        // Published before the suspension wait, because CreateThread blocks until tid is nonzero
        // even for a CREATE_SUSPENDED thread.
        self->tid = ::GetCurrentThreadId();
        self->stateChanged.notify_all();
        // The wait releases KernelLock(), which ResumeThread needs to lower the count. With a
        // count of 0 it returns at once without giving up the lock.
        self->stateChanged.wait(lock, [&] { return self->suspendCount == 0; });
        if (self->priority != THREAD_PRIORITY_NORMAL)
            ApplyNice(self->tid, self->priority);
    }
    DWORD code = self->routine(self->parameter);
    {
        std::scoped_lock lock(KernelLock());
        // Mutexes are abandoned and exitCode is stored before SignalChanged, all under one lock,
        // so a waiter that sees the thread as ended also sees its final exit code.
        AbandonMutexesOfThisThread();
        self->exitCode = code;
        self->ended = true;
        SignalChanged(*self);
    }
    t_threadObject = nullptr;
    return nullptr;
}

std::shared_ptr<ThreadObject> ThreadOfHandle(HANDLE h)
{
    return ObjectOfHandleAs<ThreadObject>(h);
}
} // namespace

ThreadObject* CurrentThreadObject() { return t_threadObject; }
void SetCurrentThreadObject(ThreadObject* object) { t_threadObject = object; }

} // namespace win::detail

using namespace win;
using namespace win::detail;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    // Checked before anything is allocated, so this failure has nothing to undo.
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->routine = lpStartAddress;
    object->parameter = lpParameter;
    object->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so small requests are
    // raised to it. A size of 0 leaves the platform default in place.
    if (dwStackSize != 0)
        pthread_attr_setstacksize(&attr, std::max<std::size_t>(dwStackSize, PTHREAD_STACK_MIN));
    // Ownership of this heap copy passes to ThreadMain only if pthread_create succeeds; on failure
    // ThreadMain never runs and the copy is deleted below.
    auto* arg = new std::shared_ptr<ThreadObject>(object);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, &ThreadMain, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD tid;
    {
        std::unique_lock lock(KernelLock());
        // Waiting for the tid lets lpThreadId be filled in before returning. The local shared_ptr
        // keeps the object valid even if the thread finishes before its handle is registered.
        object->stateChanged.wait(lock, [&] { return object->tid != 0; });
        tid = object->tid;
    }
    if (lpThreadId)
        *lpThreadId = tid;
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(object);
}

// Returns the count from before the call: resuming a thread created suspended returns 1 and starts
// it, and a second call returns 0 and changes nothing. Only the step from 1 to 0 wakes ThreadMain.
DWORD ResumeThread(HANDLE hThread)
{
    auto thread = ThreadOfHandle(hThread);
    if (!thread)
        return static_cast<DWORD>(-1);
    std::scoped_lock lock(KernelLock());
    DWORD previous = thread->suspendCount;
    if (thread->suspendCount > 0 && --thread->suspendCount == 0)
        thread->stateChanged.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The pseudo handle means the calling thread, which is still running by definition, so no
    // lookup is needed.
    if (hThread == PseudoThreadHandle()) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto object = ObjectOfHandle(hThread);
    if (!object)
        return FALSE;
    std::scoped_lock lock(KernelLock());
    if (auto thread = std::dynamic_pointer_cast<ThreadObject>(object)) {
        *lpExitCode = thread->exitCode;
        return TRUE;
    }
    // A handle to a process's thread has no exit code of its own here; the code of the process is
    // reported.
    if (auto first = std::dynamic_pointer_cast<ProcessThreadObject>(object)) {
        *lpExitCode = first->process->exitCode;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD GetCurrentThreadId()
{
    // The kernel tid is fetched once per thread and then reused. It is the same kind of id that
    // setpriority accepts, which ApplyNice relies on.
    thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}

HANDLE GetCurrentThread() { return PseudoThreadHandle(); }

// Records the requested level and passes it on as a nice value. The recorded level stays even if
// the scheduler refuses, so GetThreadPriority reports what was asked for.
BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    if (!IsThreadPriority(nPriority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hThread == PseudoThreadHandle()) {
        if (ThreadObject* self = CurrentThreadObject()) {
            std::scoped_lock lock(KernelLock());
            self->priority = nPriority;
        } else {
            t_priority = nPriority;
        }
        ApplyNice(GetCurrentThreadId(), nPriority);
        return TRUE;
    }
    auto thread = ThreadOfHandle(hThread);
    if (!thread)
        return FALSE;
    std::scoped_lock lock(KernelLock());
    thread->priority = nPriority;
    // Both tests run under the lock that ThreadMain takes to set ended, so the tid cannot yet have
    // been reused by an unrelated thread.
    if (!thread->ended && thread->suspendCount == 0) // a suspended thread applies it when it starts
        ApplyNice(thread->tid, nPriority);
    return TRUE;
}

int GetThreadPriority(HANDLE hThread)
{
    if (hThread == PseudoThreadHandle()) {
        ThreadObject* self = CurrentThreadObject();
        if (!self)
            return t_priority;
        std::scoped_lock lock(KernelLock());
        return self->priority;
    }
    auto thread = ThreadOfHandle(hThread);
    if (!thread)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::scoped_lock lock(KernelLock());
    return thread->priority;
}

namespace {
// Atomic because SetPriorityClass and GetPriorityClass access it without KernelLock().
std::atomic<DWORD> g_priorityClass{NORMAL_PRIORITY_CLASS};
} // namespace

HANDLE GetCurrentProcess() { return PseudoProcessHandle(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

BOOL SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass)
{
    // The class is translated before the handle is checked, so an unknown class yields
    // ERROR_INVALID_PARAMETER whatever the handle is.
    int nice;
    switch (dwPriorityClass) {
    case IDLE_PRIORITY_CLASS: nice = 19; break;
    case BELOW_NORMAL_PRIORITY_CLASS: nice = 5; break;
    case NORMAL_PRIORITY_CLASS: nice = 0; break;
    case ABOVE_NORMAL_PRIORITY_CLASS: nice = -5; break;
    case HIGH_PRIORITY_CLASS: nice = -10; break;
    case REALTIME_PRIORITY_CLASS: nice = -15; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    if (hProcess != PseudoProcessHandle()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    g_priorityClass = dwPriorityClass;
    // Best effort; on Linux this sets the nice value of the calling thread, which later threads
    // inherit.
    (void)::setpriority(PRIO_PROCESS, 0, nice);
    return TRUE;
}

DWORD GetPriorityClass(HANDLE hProcess)
{
    if (hProcess != PseudoProcessHandle()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return g_priorityClass;
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

BOOL SwitchToThread()
{
    ::sched_yield();
    return TRUE;
}

void win::SetCurrentThreadName(const char* name)
{
    if (!name)
        return;
    // Linux limits thread names to 16 bytes including the terminator and rejects longer ones.
    // strncpy adds no terminator when it fills all 15 bytes, hence the explicit one.
    char cut[16];
    std::strncpy(cut, name, 15);
    cut[15] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

void InitializeCriticalSection(LPCRITICAL_SECTION) {}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount)
{
    lpCriticalSection->spinCount = dwSpinCount;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { lpCriticalSection->lock.lock(); }

// Never blocks: FALSE means the lock was not obtained, and LeaveCriticalSection must then not be
// called for this attempt.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    return lpCriticalSection->lock.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { lpCriticalSection->lock.unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION) {}
