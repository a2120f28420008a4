// The kernel objects behind HANDLE values, for the parts of platform/win that add their own
// kinds (files, for instance). Application code uses kernel.h and never this header.
//
// A HANDLE is a number from one process-wide table, never a pointer that is dereferenced: a
// closed or made-up handle value is simply not found (ERROR_INVALID_HANDLE), and values are never
// reused within a process. The table holds a shared reference to the object; a call in progress
// holds another, so an object lives until its last handle is closed and the last call on it ends.
//
// Locking: one process-wide kernel lock guards the state of every waitable object and every wait.
// IsSignalledFor/AcquireFor are called with it held and must not block or call back into the
// kernel; an object whose state changes calls SignalChanged with the lock held, which completes
// the waits that can now finish. Read/Write are called without the lock. An object's destructor
// may run with the kernel lock held, so it must not take that lock (closing a descriptor is fine).
#pragma once

#include "platform/win/windef.h"

#include <memory>
#include <mutex>
#include <vector>

namespace win {

struct KernelWaiter;

class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;

    // Waits. An object that cannot be waited on answers false to IsWaitable, and waiting on it
    // fails with ERROR_INVALID_HANDLE. Kernel lock held for the three calls below.
    virtual bool IsWaitable() const { return false; }
    // Whether a wait by thread `tid` would be satisfied now.
    virtual bool IsSignalledFor(DWORD tid) const { (void)tid; return false; }
    // Consumes the signal on behalf of thread `tid` (an auto-reset event resets, a semaphore
    // counts down, a mutex becomes owned). Returns true when a mutex was abandoned by its owner.
    virtual bool AcquireFor(DWORD tid) { (void)tid; return false; }

    // ReadFile/WriteFile on the object; the default refuses with ERROR_INVALID_HANDLE. Called
    // without the kernel lock, may block. Set the last error on failure.
    virtual BOOL Read(void* buffer, DWORD size, DWORD* done);
    virtual BOOL Write(const void* buffer, DWORD size, DWORD* done);
    // The file descriptor a child process may receive as its standard input, output or error
    // (CreateProcessA with STARTF_USESTDHANDLES); -1 when the object has none.
    virtual int DescriptorForChild() const { return -1; }

private:
    friend struct KernelAccess;
    std::vector<KernelWaiter*> waiters_; // threads blocked on this object, in arrival order
};

// The process-wide kernel lock (see above). Never destroyed, so threads still running at exit
// may take it.
std::mutex& KernelLock();

// With the kernel lock held: completes the waits on `object` that its new state satisfies, in
// the order the waiters arrived.
void SignalChanged(KernelObject& object);

// Enters an object in the handle table and returns its new handle (never null).
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null with ERROR_INVALID_HANDLE set when the handle is closed,
// unknown or of another kind.
std::shared_ptr<KernelObject> ObjectOfHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> ObjectOfHandleAs(HANDLE handle)
{
    auto object = std::dynamic_pointer_cast<T>(ObjectOfHandle(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

} // namespace win
