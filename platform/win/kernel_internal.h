// Shared between the kernel_*.cpp files of platform/win; not for use elsewhere.
#pragma once

#include "platform/win/kernel.h"
#include "platform/win/kernel_object.h"

#include <condition_variable>
#include <memory>
#include <string>

namespace win::detail {

// The pseudo handles of GetCurrentProcess and GetCurrentThread.
inline HANDLE PseudoProcessHandle() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }
inline HANDLE PseudoThreadHandle() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }

// A thread started by CreateThread. Members marked (K) are guarded by the kernel lock.
class ThreadObject final : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override { return ended; }

    DWORD tid = 0;              // (K) the system's thread id, 0 until the thread has started
    bool ended = false;         // (K)
    DWORD exitCode = STILL_ACTIVE; // (K)
    DWORD suspendCount = 0;     // (K) the thread runs its routine once this is 0
    int priority = THREAD_PRIORITY_NORMAL; // (K) as last requested
    std::condition_variable stateChanged;  // start-up hand-shake and resume, with the kernel lock
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;
};

class ProcessThreadObject;

// A child process from CreateProcessA. (K) as above.
class ProcessObject final : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override { return ended; }

    int pid = 0;
    bool ended = false;          // (K)
    DWORD exitCode = STILL_ACTIVE; // (K)
    bool terminated = false;     // (K) TerminateProcess asked for terminateCode
    DWORD terminateCode = 0;     // (K)
    std::weak_ptr<ProcessThreadObject> firstThread; // set before the child is watched
};

// The first thread of a child process: signalled when the process ends.
class ProcessThreadObject final : public KernelObject {
public:
    explicit ProcessThreadObject(std::shared_ptr<ProcessObject> p) : process(std::move(p)) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD tid) const override { return process->IsSignalledFor(tid); }
    std::shared_ptr<ProcessObject> process;
};

// With the kernel lock held: the thread object of the calling thread when CreateThread started
// it, else null.
ThreadObject* CurrentThreadObject();
void SetCurrentThreadObject(ThreadObject* object);

// With the kernel lock held: marks every mutex the calling thread still owns as abandoned and
// releases it. Called as a thread started by CreateThread ends, before it is signalled; other
// threads do it when their thread-local storage is destroyed.
void AbandonMutexesOfThisThread();

// Fills in ERROR_* from an errno value of a file or process call.
DWORD ErrorFromErrno(int error);

} // namespace win::detail
