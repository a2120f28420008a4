// Kernel objects of the Windows API subset: handles, events, mutexes, semaphores, waits,
// critical sections, threads, processes and anonymous pipes, on POSIX threads and processes.
//
// Every function may be called from any thread. Errors are reported as on Windows: a FALSE,
// NULL or WAIT_FAILED return with the reason in GetLastError(); a closed or unknown handle gives
// ERROR_INVALID_HANDLE. Names of events, semaphores and mutexes are shared by all objects of the
// process; a named mutex is also seen by the other processes of the same user (see CreateMutexA).
#pragma once

#include "platform/win/windef.h"

#include <mutex>
#include <string>
#include <vector>

// ---- common records and constants ---------------------------------------------------------

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using PHANDLE = HANDLE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;

constexpr DWORD STILL_ACTIVE = 259;

constexpr DWORD SYNCHRONIZE = 0x00100000u;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002u;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003u;

// ---- handles ---------------------------------------------------------------------------------

BOOL CloseHandle(HANDLE hObject);

// ---- events ------------------------------------------------------------------------------------

// A name already in use by an event returns that event with ERROR_ALREADY_EXISTS (the manual and
// initial-state arguments are then ignored); in use by another kind of object, NULL with
// ERROR_INVALID_HANDLE.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName);
// NULL with ERROR_FILE_NOT_FOUND when no event has that name.
HANDLE OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// Releases the threads waiting now (all of them for a manual-reset event, one for an
// auto-reset event) and leaves the event reset.
BOOL PulseEvent(HANDLE hEvent);

// ---- mutexes and semaphores ----------------------------------------------------------------------

// Ownership is recursive per thread. A mutex whose owning thread ends is abandoned: the next wait
// that acquires it returns WAIT_ABANDONED_0 + index.
// A named mutex also exists for the other processes of the same user for as long as any process
// holds a handle to it: CreateMutexA then still returns a new handle (owned as asked, within this
// process) and sets ERROR_ALREADY_EXISTS. This is what a single-instance guard needs; ownership
// itself is not shared between processes.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// Opens a mutex of this process by name; NULL with ERROR_FILE_NOT_FOUND when there is none.
HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE hMutex);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount,
                        LONG lMaximumCount, LPCSTR lpName);
// FALSE with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

// ---- waits ---------------------------------------------------------------------------------------

// Events, mutexes, semaphores, threads and processes can be waited on; threads and processes are
// signalled once they have ended.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// With bWaitAll, returns only when every object is signalled at the same moment and then
// acquires all of them together; otherwise acquires the first signalled one (lowest index).
// At most MAXIMUM_WAIT_OBJECTS handles; a handle listed twice in a wait for all is refused
// (ERROR_INVALID_PARAMETER).
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds);

// ---- critical sections ---------------------------------------------------------------------------

// A recursive lock declared as a member. It is usable as soon as it is constructed; the
// Initialize/Delete calls are kept for the code that makes them.
struct CRITICAL_SECTION {
    std::recursive_mutex lock;
    DWORD spinCount = 0;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- threads -------------------------------------------------------------------------------------

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpThreadParameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004u;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040u;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x00004000u;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020u;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x00008000u;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080u;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100u;

// The thread runs lpStartAddress(lpParameter); its return value is the thread's exit code.
// dwStackSize 0 takes the default. The thread id is the system's thread id (as
// GetCurrentThreadId answers inside the thread).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, std::size_t dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId);
// Returns the previous suspend count, or (DWORD)-1 on error.
DWORD ResumeThread(HANDLE hThread);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD GetCurrentThreadId();
// A pseudo handle meaning "the calling thread"; it needs no CloseHandle.
HANDLE GetCurrentThread();
// Best effort: the scheduler is asked for a matching nice value; when it refuses (raising needs
// a privilege) the requested value is still kept, so GetThreadPriority answers it.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);

// A pseudo handle meaning "this process"; it needs no CloseHandle.
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
// Best effort, as SetThreadPriority; only the calling process.
BOOL SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass);
DWORD GetPriorityClass(HANDLE hProcess);

void Sleep(DWORD dwMilliseconds);
BOOL SwitchToThread();

namespace win {
// Names the calling thread for debuggers and top (cut to the system's 15 characters).
void SetCurrentThreadName(const char* name);
} // namespace win

// ---- processes -------------------------------------------------------------------------------------

constexpr DWORD STARTF_USESTDHANDLES = 0x00000100u;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010u;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000u;
constexpr DWORD DETACHED_PROCESS = 0x00000008u;

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program directly (never through a shell). With lpApplicationName null, the command
// line is split by the Windows rules (win::SplitCommandLine) and its first word names the
// program, searched on PATH when it has no '/'; otherwise lpApplicationName is the program (a
// path, not searched) and the whole split command line its arguments. lpEnvironment is a block
// of "NAME=value\0" strings ending in an empty one (null: this process's environment);
// lpCurrentDirectory null keeps ours (a folder that does not exist: ERROR_DIRECTORY).
// With STARTF_USESTDHANDLES and bInheritHandles, the three handles (pipes, files) become the
// child's standard input, output and error; other creation flags are accepted and ignored.
// The process handle is signalled when the child ends; hThread stands for its first thread and is
// signalled at the same time. Both must be closed.
// Errors: ERROR_FILE_NOT_FOUND (no command line, program not found), ERROR_ACCESS_DENIED (not
// executable), ERROR_DIRECTORY, ERROR_INVALID_PARAMETER.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                    BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
// STILL_ACTIVE while the child runs; then its exit status, or 128 + the signal number when a
// signal ended it (the code given to TerminateProcess when that ended it).
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Kills the child at once; its exit code becomes uExitCode.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);

namespace win {
// Splits a command line into words as the C run time of Windows builds argv: words are separated
// by spaces and tabs; a double quote starts or ends a quoted part (in which "" is one literal
// quote); 2n backslashes before a quote give n backslashes and the quote delimits, 2n+1 give n
// backslashes and a literal quote; other backslashes are literal. The first word (the program)
// takes quotes only as delimiters and backslashes always literally.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The per-user folder for run-time files (locks): $XDG_RUNTIME_DIR when it is a folder of this
// user, else /tmp/norv-<uid>, created with mode 0700 and refused (empty answer, with a
// diagnostic) unless it is a real folder of this user closed to others.
std::string UserRuntimeFolder();
} // namespace win

// ---- anonymous pipes -------------------------------------------------------------------------------

// nSize is a hint and may be ignored. Both ends must be closed.
BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes,
                DWORD nSize);
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
// On a pipe: ReadFile blocks until at least one byte is there and returns what is there (up to
// the size asked); it fails with ERROR_BROKEN_PIPE once the write end is closed and the pipe is
// empty. WriteFile writes everything or fails with ERROR_BROKEN_PIPE when the read end is
// closed. Overlapped input is not supported (must be null).
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// Tells how many bytes are waiting in the pipe (lpTotalBytesAvail). Never blocks. The bytes
// themselves are not copied: lpBuffer is left as it is and lpBytesRead is set to 0.
BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                   LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage);
