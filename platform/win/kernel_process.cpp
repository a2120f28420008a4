// Child processes (posix_spawn, never a shell) and anonymous pipes.

#include "platform/win/kernel_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts child processes, splits command lines into arguments, and serves pipes through the
// generic read and write calls. CreateProcessA turns the Windows-style arguments into posix_spawn
// calls, then hands the new pid to a detached ReapChild thread. That thread collects the exit
// status, stores it in the shared ProcessObject and completes waits on it, so GetExitCodeProcess
// and TerminateProcess work on state guarded by the kernel lock. ReadFile and WriteFile look up
// the object and forward to its virtual Read or Write without that lock, because either may block.
extern char** environ;

namespace win {

namespace detail {
// An errno value without a case becomes ERROR_INVALID_PARAMETER, so a failure is not reported as
// success. Pass the code itself: posix_spawn returns it, while read, write and ioctl leave it in
// errno.
DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_INVALID_PARAMETER;
    }
}
} // namespace detail

// Splits by the Windows argument rules, with the first word treated differently from the rest. A
// blank line gives an empty list, and an unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    const char* p = line.c_str();
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (isBlank(*p))
        ++p;
    if (!*p)
        return words;

    // The program: quotes only delimit, backslashes are literal.
    std::string word;
    bool quoted = false;
    for (; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && isBlank(*p))
            break;
        word += *p;
    }
    words.push_back(word);

    // Each pass of the inner loop takes a run of backslashes plus the character after it.
    // Backslashes count as escapes only directly before a quote. With two of them and a quote, one
    // backslash is kept and the quote opens or closes; with three, the result is one backslash and
    // a literal quote.
    for (;;) {
        while (isBlank(*p))
            ++p;
        if (!*p)
            break;
        word.clear();
        quoted = false;
        for (;;) {
            std::size_t backslashes = 0;
            while (*p == '\\') {
                ++p;
                ++backslashes;
            }
            bool copy = true;
            if (*p == '"') {
                if (backslashes % 2 == 0) {
                    if (quoted && p[1] == '"') {
                        ++p; // "" inside quotes: one literal quote
                    } else {
                        copy = false;
                        quoted = !quoted;
                    }
                }
                backslashes /= 2;
            }
            word.append(backslashes, '\\');
            // Tested after the backslashes are appended, so a word ending in backslashes keeps
            // them all. Blanks end the word only outside quotes, and a bare "" still yields an
            // empty argument.
            if (!*p || (!quoted && isBlank(*p)))
                break;
            if (copy)
                word += *p;
            ++p;
        }
        words.push_back(word);
    }
    return words;
}

} // namespace win

using namespace win;
using namespace win::detail;

namespace {

// Waits for one child on a thread of its own and marks its object ended.
void* ReapChild(void* arg)
{
    // The heap-allocated shared_ptr carries a reference through the void* argument, and this
    // thread owns it. The local copy keeps the object alive until the child ends, even if the
    // program closes its handles earlier.
    std::shared_ptr<ProcessObject> process(*static_cast<std::shared_ptr<ProcessObject>*>(arg));
    delete static_cast<std::shared_ptr<ProcessObject>*>(arg);
    SetCurrentThreadName("proc-wait");
    int status = 0;
    pid_t rc;
    do {
        rc = ::waitpid(process->pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    std::scoped_lock lock(KernelLock());
    // A code given to TerminateProcess wins over the real status. After TerminateProcess(h, 5) the
    // child dies of SIGKILL, which would otherwise read as 128 + 9 = 137, but callers get 5.
    if (process->terminated)
        process->exitCode = process->terminateCode;
    else if (rc < 0)
        process->exitCode = 0;
    else if (WIFEXITED(status))
        process->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        process->exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
    // The exit code and this flag are stored before SignalChanged, which tests the object's state
    // at once and may release waiters that go on to read the code.
    process->ended = true;
    SignalChanged(*process);
    // The thread object has a waiter list of its own, so it needs its own signal. The reference is
    // weak: once that object is gone there is nobody to wake.
    if (auto first = process->firstThread.lock())
        SignalChanged(*first);
    return nullptr;
}

// Releases the action list on every early return of CreateProcessA. Copying is disabled because
// two copies would destroy the same list twice.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD, LPVOID lpEnvironment,
                    LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation)
{
    if (!lpProcessInformation)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<std::string> words = SplitCommandLine(lpCommandLine ? lpCommandLine : "");
    std::string program;
    // The application name chooses the file to run, while argv[0] still comes from the command
    // line. With "/bin/sh" and the line "x -c y", /bin/sh runs with the arguments x, -c and y.
    if (lpApplicationName && *lpApplicationName) {
        program = lpApplicationName;
        if (words.empty())
            words.push_back(program);
    } else {
        if (words.empty() || words[0].empty())
            return Fail(ERROR_FILE_NOT_FOUND);
        program = words[0];
    }
    // These pointers lead into the strings of words, so words must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    std::vector<char*> envp;
    if (lpEnvironment) {
        // The block is a run of zero-terminated strings closed by an empty one: "A=1", "B=2", ""
        // gives two entries.
        for (const char* e = static_cast<const char*>(lpEnvironment); *e; e += std::strlen(e) + 1)
            envStrings.emplace_back(e);
        // A second loop, because growing envStrings can move its strings and leave earlier
        // pointers dangling.
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }

    SpawnActions actions;
    // Checked up front so that a bad folder is reported as ERROR_DIRECTORY; a failed chdir inside
    // the spawn would look like a missing program.
    if (lpCurrentDirectory && *lpCurrentDirectory) {
        struct stat st {};
        if (::stat(lpCurrentDirectory, &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(ERROR_DIRECTORY);
        posix_spawn_file_actions_addchdir_np(&actions.actions, lpCurrentDirectory);
    }
    std::vector<std::shared_ptr<KernelObject>> stdObjects; // kept open until the child has them
    if (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESTDHANDLES) && bInheritHandles) {
        HANDLE handles[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput, lpStartupInfo->hStdError};
        for (int target = 0; target < 3; ++target) {
            if (!handles[target] || handles[target] == INVALID_HANDLE_VALUE)
                continue; // the child keeps ours
            auto object = ObjectOfHandle(handles[target]);
            if (!object || object->DescriptorForChild() < 0)
                return Fail(ERROR_INVALID_HANDLE);
            // The duplicate made by dup2 does not carry close-on-exec, so it survives the exec
            // while the pipe descriptor it came from does not.
            posix_spawn_file_actions_adddup2(&actions.actions, object->DescriptorForChild(), target);
            stdObjects.push_back(std::move(object));
        }
    }
    // The child starts with default signal handling and no blocked signals, whatever this
    // process (or the calling thread) has set up.
    SpawnAttributes attributes;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setsigdefault(&attributes.attributes, &all);
    // Without these flags posix_spawn ignores both signal sets.
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // glibc reports a failed exec (not found, not executable) as the result of posix_spawn.
    // A program from the command line is searched on PATH; an application name is taken as it
    // stands (relative to the current folder), as Windows does.
    pid_t pid = 0;
    char** envArray = lpEnvironment ? envp.data() : environ;
    int rc = lpApplicationName && *lpApplicationName
        ? ::posix_spawn(&pid, program.c_str(), &actions.actions, &attributes.attributes, argv.data(), envArray)
        : ::posix_spawnp(&pid, program.c_str(), &actions.actions, &attributes.attributes, argv.data(), envArray);
    if (rc != 0)
        return Fail(ErrorFromErrno(rc));

    auto process = std::make_shared<ProcessObject>();
    process->pid = pid;
    auto firstThread = std::make_shared<ProcessThreadObject>(process);
    process->firstThread = firstThread;
    // ReapChild deletes this once it runs; if the thread cannot be created, it is deleted below.
    auto* arg = new std::shared_ptr<ProcessObject>(process);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins the reaper, so it must free its own resources when it ends.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, std::max<std::size_t>(64 * 1024, PTHREAD_STACK_MIN));
    pthread_t reaper;
    int trc = pthread_create(&reaper, &attr, &ReapChild, arg);
    pthread_attr_destroy(&attr);
    if (trc != 0) {
        // Without a reaper the handle could never be signalled: do not leave a child behind.
        delete arg;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // Each handle must be closed separately. A child that has already ended is no problem, since
    // its end is recorded in the object and not just announced.
    lpProcessInformation->hProcess = RegisterHandle(process);
    lpProcessInformation->hThread = RegisterHandle(firstThread);
    lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    if (!lpExitCode)
        return Fail(ERROR_INVALID_PARAMETER);
    // Handled before the lookup, because the pseudo handle is not an entry of the handle table.
    if (hProcess == PseudoProcessHandle()) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = ObjectOfHandleAs<ProcessObject>(hProcess);
    if (!process)
        return FALSE;
    std::scoped_lock lock(KernelLock());
    *lpExitCode = process->exitCode;
    return TRUE;
}

// Success means that the kill was requested, not that the child is gone: the end is recorded
// later, when ReapChild has collected it. On a repeated call the first exit code stands.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    // _exit runs no atexit handlers or static destructors.
    if (hProcess == PseudoProcessHandle())
        ::_exit(static_cast<int>(uExitCode));
    auto process = ObjectOfHandleAs<ProcessObject>(hProcess);
    if (!process)
        return FALSE;
    std::scoped_lock lock(KernelLock());
    if (process->ended)
        return Fail(ERROR_ACCESS_DENIED); // as Windows answers for a process that has ended
    // The pid cannot have been reused: the reaper has not collected the child yet, and it
    // marks it ended under this lock right after.
    if (!process->terminated) {
        process->terminated = true;
        process->terminateCode = uExitCode;
    }
    ::kill(process->pid, SIGKILL);
    return TRUE;
}

// ---- anonymous pipes ----

namespace {

// Owns one descriptor and closes it with the last reference, so a Read in progress keeps it open
// even if another thread closes the handle. It does not override IsWaitable, so waiting on a pipe
// handle fails.
class PipeEnd final : public KernelObject {
public:
    explicit PipeEnd(int fd) : fd_(fd) {}
    ~PipeEnd() override { ::close(fd_); }
    int DescriptorForChild() const override { return fd_; }

    BOOL Read(void* buffer, DWORD size, DWORD* done) override
    {
        if (done)
            *done = 0;
        // A zero-byte read must stop here, or its result of 0 would be taken for the end of the
        // pipe below.
        if (size == 0)
            return TRUE;
        // One successful read is enough: asking for 100 bytes when 10 are there returns TRUE with
        // 10.
        ssize_t n;
        do {
            n = ::read(fd_, buffer, size);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return Fail(ErrorFromErrno(errno));
        // End of data, when no write end is open any more, is a failure with ERROR_BROKEN_PIPE, as
        // on Windows.
        if (n == 0)
            return Fail(ERROR_BROKEN_PIPE);
        if (done)
            *done = static_cast<DWORD>(n);
        return TRUE;
    }

    BOOL Write(const void* buffer, DWORD size, DWORD* done) override
    {
        if (done)
            *done = 0;
        // Writing to a pipe without reader raises SIGPIPE; block it on this thread and take back
        // the pending signal, so the caller gets ERROR_BROKEN_PIPE instead.
        sigset_t pipeSet, old;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
        const char* p = static_cast<const char*>(buffer);
        DWORD written = 0;
        int error = 0;
        // Unlike Read, this goes on until everything is written or an error occurs, since write
        // may take just a part.
        while (written < size) {
            ssize_t n = ::write(fd_, p + written, size - written);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            written += static_cast<DWORD>(n);
        }
        if (error == EPIPE) {
            // The signal has to be taken before the old mask returns, or unblocking would deliver
            // it. The zero timeout keeps sigtimedwait from blocking, and the check skips it when
            // nothing is pending, for instance when SIGPIPE is ignored.
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE)) {
                struct timespec zero {};
                sigtimedwait(&pipeSet, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        // Set on failure too, so the caller learns how much went out before the error.
        if (done)
            *done = written;
        if (error != 0)
            return Fail(ErrorFromErrno(error));
        return TRUE;
    }

    // FIONREAD counts the waiting bytes without consuming them. No data is copied, hence a read
    // count of 0.
    BOOL Peek(DWORD* read, DWORD* available)
    {
        int count = 0;
        if (::ioctl(fd_, FIONREAD, &count) != 0)
            return Fail(ErrorFromErrno(errno));
        if (read)
            *read = 0;
        if (available)
            *available = static_cast<DWORD>(count);
        return TRUE;
    }

private:
    const int fd_;
};

} // namespace

BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES, DWORD)
{
    if (!hReadPipe || !hWritePipe)
        return Fail(ERROR_INVALID_PARAMETER);
    // pipe2 sets close-on-exec in the same step, leaving no gap in which a child spawned by
    // another thread could inherit an end. A stray copy of the write end would keep the reader
    // from seeing the end of data.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Fail(ErrorFromErrno(errno));
    *hReadPipe = RegisterHandle(std::make_shared<PipeEnd>(fds[0]));
    *hWritePipe = RegisterHandle(std::make_shared<PipeEnd>(fds[1]));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    if (lpOverlapped)
        return Fail(ERROR_INVALID_PARAMETER);
    // The local reference keeps the object alive during a blocking call. On a failed lookup
    // ObjectOfHandle has set the last error already.
    auto object = ObjectOfHandle(hFile);
    if (!object) {
        if (lpNumberOfBytesRead)
            *lpNumberOfBytesRead = 0;
        return FALSE;
    }
    return object->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpOverlapped)
        return Fail(ERROR_INVALID_PARAMETER);
    auto object = ObjectOfHandle(hFile);
    if (!object) {
        if (lpNumberOfBytesWritten)
            *lpNumberOfBytesWritten = 0;
        return FALSE;
    }
    return object->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
}

BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID, DWORD, LPDWORD lpBytesRead,
                   LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage)
{
    auto pipe = ObjectOfHandleAs<PipeEnd>(hNamedPipe);
    if (!pipe)
        return FALSE;
    // The pipe is a plain byte stream without message boundaries, so nothing is left of a message.
    if (lpBytesLeftThisMessage)
        *lpBytesLeftThisMessage = 0;
    return pipe->Peek(lpBytesRead, lpTotalBytesAvail);
}
