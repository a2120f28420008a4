// Windows, message queues, window timers and copied data between processes.
//
// Window handles come from one process-wide table. A window belongs to the thread that
// registered it; each such thread has a message queue. PostMessageA from any thread appends
// to the owner's queue; SendMessageA calls the handler directly on the owner's thread and,
// from another thread, queues the call and waits for the answer while the owner pumps (the
// waiting thread keeps serving calls sent to its own windows, so two threads that send to each
// other do not lock up). The UI thread registers a wake-up callback that tells its event loop
// to drain the queue (win::PumpMessages); tests pump by hand or run GetMessageA loops.
//
// A window can be published for other processes of the same user (win::PublishWindow): a
// Unix-domain stream socket in the per-user runtime folder ($XDG_RUNTIME_DIR, else a private
// /tmp/norv-<uid>), mode 0600, whose path is stored in the registry under
//     HKEY_CURRENT_USER\Software\Norvek Inc\Windows, value <name> (REG_SZ) = socket path.
// Another process turns the name into a local proxy handle (win::FindPublishedWindow); a
// WM_COPYDATA or WM_USER+n sent to the proxy, and a WM_USER+n posted to it, travel over the
// socket (record layout in platform/win/copydata_wire.h) and reach the window's handler on its
// owner thread, the copied bytes valid for the duration of the call.
//
// Threads, in short:
// - RegisterWindow, DestroyWindow/UnregisterWindow, SetTimer/KillTimer, PublishWindow,
//   SetWakeupCallback, PumpMessages, GetMessageA, PeekMessageA, PostQuitMessage act on the
//   calling thread's queue or windows: call them on the thread that owns the window.
// - IsWindow, PostMessageA, PostThreadMessageA, SendMessageA, SendMessageTimeoutA,
//   FindPublishedWindow and GetWindowThreadProcessId may be called from any thread.
// - Handlers run only on the owner thread, inside SendMessageA from that thread or while it
//   pumps (PumpMessages, GetMessageA, PeekMessageA, DispatchMessageA, or a SendMessageA of its
//   own that waits for another thread).
// Inside the layer no two locks are held together, and no lock is held while a handler or a
// wake-up callback runs.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "platform/win/windef.h"

using ULONG_PTR = std::uintptr_t;
using PVOID = void*;
using PDWORD_PTR = DWORD_PTR*;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// PeekMessageA
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// SendMessageTimeoutA. SMTO_BLOCK: do not serve calls sent to the waiting thread's own windows
// while waiting. SMTO_ABORTIFHUNG: fail at once when the owner thread has not looked at its
// queue for 5 seconds. The other flags are accepted; a window whose thread ends always fails
// the call.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;
constexpr UINT SMTO_ERRORONEXIT = 0x0020;

// Window timers: periods below this are raised to it, as on Windows.
constexpr UINT USER_TIMER_MINIMUM = 10;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// The data of a WM_COPYDATA message (lParam points at it). lpData is valid only during the
// call that delivers it.
struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // milliseconds on the layer's steady clock when the message was queued
};
using LPMSG = MSG*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// The hWnd filter -1 of PeekMessageA/GetMessageA, as on Windows: only thread messages (hwnd 0).
#define NORV_HWND_THREAD_ONLY (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))

BOOL IsWindow(HWND hWnd);
// Sends WM_DESTROY to the window's handler, then removes the window (its timers, queued
// messages, pending calls and publication go with it). Owner thread only; from another thread
// FALSE with ERROR_ACCESS_DENIED, as on Windows.
BOOL DestroyWindow(HWND hWnd);
// The default handling: WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* processId);

// FALSE with ERROR_INVALID_WINDOW_HANDLE for a stale handle, ERROR_MESSAGE_SYNC_ONLY for
// WM_COPYDATA (it carries a pointer: send it). A proxy of a published window takes WM_USER
// and above; the call returns when the other process has queued the message.
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The thread id is that of GetWindowThreadProcessId (the kernel's thread id); a thread that
// never used a message function has no queue: FALSE with ERROR_INVALID_THREAD_ID.
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns the handler's answer; 0 with the last error set when the call could not be made.
// Waits without limit for another thread's window (use SendMessageTimeoutA to bound it).
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Nonzero on success with the answer in *result; 0 on failure with ERROR_TIMEOUT when the
// time-out ran out (the handler may still run later; WM_COPYDATA data were copied, so that is
// safe), ERROR_INVALID_WINDOW_HANDLE for a stale handle.
LRESULT SendMessageTimeoutA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, PDWORD_PTR result);

// Message loops of the calling thread. Calls sent from other threads are served inside these.
// GetMessageA waits; it returns 0 for WM_QUIT, -1 on bad arguments. Posted messages come
// before WM_TIMER, and WM_QUIT after the posted messages.
BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessageA(const MSG* msg);
BOOL TranslateMessage(const MSG* msg); // nothing to translate: returns FALSE
void PostQuitMessage(int exitCode);

// WM_TIMER with wParam = id is queued for hWnd every `elapseMs`; at most one is pending per
// timer (a late pump sees one, not a burst). Setting an existing id again restarts it with the
// new period. Owner thread only. A timer procedure is not supported: pass nullptr.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hWnd, UINT_PTR id);

namespace win {

// A window's handler. Runs on the owner thread; may call any function of this header,
// including SendMessageA and DestroyWindow of its own window.
using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Makes a window owned by the calling thread. The handle value is never handed out again in
// the life of the process (values only grow).
HWND RegisterWindow(WindowProcedure handler);
// Removes the window without a WM_DESTROY (for owners that tear down themselves). Owner thread.
BOOL UnregisterWindow(HWND hWnd);

// Called whenever the calling thread's queue gets work (a posted or sent message, a due
// timer, a quit) while no wake-up is outstanding; a wake-up is outstanding from the call until
// the thread next drains its queue. Runs on the thread that queued the work (any thread), with
// no lock of this layer held; it must not block and must not call the functions of this
// header. Replacing or clearing it waits for a call under way. When the queue already holds
// work, the callback is called once at once.
void SetWakeupCallback(std::function<void()> callback);

struct PumpResult {
    int dispatched = 0;  // messages dispatched (posted, sent and timers)
    bool quit = false;   // WM_QUIT was taken from the queue
    int exitCode = 0;    // its exit code
};
// Drains the calling thread's queue: serves sent calls, dispatches the posted messages and due
// timers that were there when it started. Messages queued meanwhile by the handlers are left
// for the next drain, and the wake-up callback is called for them, so a handler that posts to
// itself cannot hold the event loop.
PumpResult PumpMessages();

// Publishes a window of the calling thread under `name` (letters, digits, '.', '_', '-').
// Starts a listener thread for it. FALSE with ERROR_ALREADY_EXISTS when another live window
// holds the name, ERROR_INVALID_WINDOW_HANDLE for a stale or remote handle, ERROR_ACCESS_DENIED
// when no private runtime folder can be had. The publication ends with the window.
BOOL PublishWindow(HWND hWnd, const std::string& name);
// Any thread. Declares messages whose lParam the handler of hWnd reads as a pointer into this
// process, or that only this process's own threads post: another process can neither send nor
// post them to the window (the listener refuses the record with ERROR_ACCESS_DENIED and logs
// it). Messages that cross carry values only.
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a stale or remote handle.
BOOL DeclarePointerMessages(HWND hWnd, std::initializer_list<UINT> messages);
// Any thread. Declares the only messages another process may send or post to hWnd (its table
// of what crosses): once declared, every other message from another process is refused with
// ERROR_ACCESS_DENIED and logged, before the window sees it; this process's own posts and sends
// are not affected. Declaring again adds to the table.
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a stale or remote handle.
BOOL DeclareRemoteMessages(HWND hWnd, std::initializer_list<UINT> messages);
BOOL UnpublishWindow(HWND hWnd);
// Any thread. A proxy handle for the window published under `name`, or nullptr with
// ERROR_FILE_NOT_FOUND (not published, or nobody listens any more). The same proxy is returned
// while it lives; IsWindow on a proxy checks that the window still listens. UnregisterWindow
// or DestroyWindow on a proxy drops it.
HWND FindPublishedWindow(const std::string& name);
// Where the socket of a published window of this process lies (empty when not published).
std::string PublishedWindowPath(HWND hWnd);

// The registry key under HKEY_CURRENT_USER that holds the published names.
inline constexpr const char* kPublishedWindowsKey = "Software\\Norvek Inc\\Windows";

// Message map: message id -> member function of the window's class. Unlisted messages go to
// DefWindowProcA.
template <class T>
class MessageMap {
public:
    using Member = LRESULT (T::*)(WPARAM, LPARAM);

    MessageMap(std::initializer_list<std::pair<const UINT, Member>> entries) : entries_(entries) {}

    const Member* Find(UINT msg) const
    {
        auto it = entries_.find(msg);
        return it == entries_.end() ? nullptr : &it->second;
    }

    LRESULT Dispatch(T& target, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) const
    {
        if (const Member* m = Find(msg))
            return (target.*(*m))(wParam, lParam);
        return DefWindowProcA(hWnd, msg, wParam, lParam);
    }

    // A handler for RegisterWindow that dispatches through this map to `target`. The map and
    // the target must outlive the window.
    WindowProcedure Bind(T* target) const
    {
        return [this, target](HWND h, UINT msg, WPARAM w, LPARAM l) {
            return Dispatch(*target, h, msg, w, l);
        };
    }

private:
    std::unordered_map<UINT, Member> entries_;
};

} // namespace win
