/*
 * Tests Win32-style handles, events, mutexes, semaphores, critical sections, threads, pipes and
 * processes. For checks that need a second process the test program starts itself again: StartPeer
 * puts a command in an environment variable, the initializer of g_peerChecked finds it before main
 * and runs RunPeer, and the result comes back as the exit code through WaitAndClose. Pipes set the
 * timing between the two, since a waiting peer runs until its stdin is closed. Infinite waits
 * order the steps, so a lost signal shows up as a hang, while short timeouts check that something
 * stays unsignalled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/win/kernel.h"
#include "support/temp_dir.h"

namespace {

// ---- the test program as a second process --------------------------------------------------
// Started with NORV_KERNEL_PEER set, this program does one thing before gtest starts and exits:
//   probe:<name>  exit 10 when CreateMutexA(name) says ERROR_ALREADY_EXISTS, else 0
//   hold:<name>   create the mutex, write 'N' (new) or 'E' (existed) to stdout, then read stdin
//                 until it is closed
//   wait:         read stdin until it is closed, exit 0
//   pwd:          write the current folder to stdout
//   exit:<code>   exit with that code
int RunPeer(const std::string& what)
{
    // The argument is what follows the first colon, so it may contain more of them: "hold:a:b"
    // gives "a:b".
    auto arg = what.substr(what.find(':') + 1);
    if (what.rfind("probe:", 0) == 0) {
        HANDLE h = CreateMutexA(nullptr, FALSE, arg.c_str());
        // Exit code 2 means the mutex could not be created, which keeps a failure apart from both
        // answers, 0 and 10.
        return h && GetLastError() == ERROR_ALREADY_EXISTS ? 10 : (h ? 0 : 2);
    }
    if (what.rfind("hold:", 0) == 0) {
        HANDLE h = CreateMutexA(nullptr, TRUE, arg.c_str());
        // The last error is read before the write, which could change it. The byte also tells the
        // test that the mutex now exists.
        char c = GetLastError() == ERROR_ALREADY_EXISTS ? 'E' : 'N';
        if (!h || ::write(1, &c, 1) != 1)
            return 2;
        char buf[16];
        // The mutex handle stays open through this loop. A read of zero bytes means that no write
        // end is open any more.
        while (::read(0, buf, sizeof buf) > 0) {
        }
        return 0;
    }
    if (what.rfind("wait:", 0) == 0) {
        char buf[16];
        while (::read(0, buf, sizeof buf) > 0) {
        }
        return 0;
    }
    if (what.rfind("pwd:", 0) == 0) {
        auto here = std::filesystem::current_path().string();
        // A partly written path counts as a failure rather than being continued.
        return ::write(1, here.data(), here.size()) == static_cast<ssize_t>(here.size()) ? 0 : 2;
    }
    if (what.rfind("exit:", 0) == 0)
        return std::atoi(arg.c_str());
    // An unknown command gets its own code, so a misspelt one cannot pass for success.
    return 3;
}

// Runs while statics are being initialized. _Exit skips destructors and exit handlers, so a peer
// never reaches gtest. Statics of other source files may not be ready yet, so RunPeer must not
// depend on them.
const bool g_peerChecked = [] {
    if (const char* what = std::getenv("NORV_KERNEL_PEER"))
        std::_Exit(RunPeer(what));
    return true;
}();

// Reading the link gives the program's real path whatever the current folder or argv[0] is.
std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// An environment block: ours plus NORV_KERNEL_PEER=<what>.
std::string PeerEnvironment(const std::string& what)
{
    // Built from the environment as it is at the call, so variables a test has set by then reach
    // the peer too.
    std::string block;
    // An inherited peer command is left out, or the child could find the variable twice. 17 is the
    // length of "NORV_KERNEL_PEER=".
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "NORV_KERNEL_PEER=", 17) != 0)
            block.append(*e).push_back('\0');
    block.append("NORV_KERNEL_PEER=" + what).push_back('\0');
    // Each entry ends in a zero byte and one more ends the block: A=1, zero, B=2, zero, zero.
    block.push_back('\0');
    return block;
}

// Starts this program as a peer; stdin/stdout may be pipe handles (null: ours).
PROCESS_INFORMATION StartPeer(const std::string& what, HANDLE in = nullptr, HANDLE out = nullptr,
                              const char* folder = nullptr)
{
    std::string env = PeerEnvironment(what);
    // The quotes keep a program path with spaces together as one word.
    std::string cmd = "\"" + SelfPath() + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // One given end is enough to set the flag; the other field is then passed as null.
    if (in || out) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
    }
    // Zeroed, so after a failed start the caller holds null handles rather than garbage. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value.
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, env.data(), folder, &si, &pi))
        << GetLastError();
    return pi;
}

// The wait must come before the exit code is read, since a running process reports STILL_ACTIVE.
// Both handles are closed here, so the caller must not use them again.
DWORD WaitAndClose(PROCESS_INFORMATION& pi)
{
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

DWORD RunPeerToEnd(const std::string& what)
{
    PROCESS_INFORMATION pi = StartPeer(what);
    return WaitAndClose(pi);
}

} // namespace

TEST(KernelHandles, ClosedUnknownAndWrongKindHandlesFailCleanly)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    // The handle is open but of the wrong kind, which is reported just like a handle that does not
    // exist.
    EXPECT_FALSE(ReleaseMutex(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseSemaphore(event, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(event));

    // Covers a handle closed a moment ago, a made-up number, null and the invalid value.
    for (HANDLE stale : {event, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x12345678)),
                         static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        // Cleared first, so an error left from the previous round cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(SetEvent(stale));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(WaitForSingleObject(stale, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        if (stale != INVALID_HANDLE_VALUE) { // that one is also "this process", as on Windows
            EXPECT_FALSE(CloseHandle(stale));
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        }
    }
    // A pipe end cannot be waited on.
    HANDLE r, w;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    EXPECT_EQ(WaitForSingleObject(r, 0), WAIT_FAILED);
    CloseHandle(r);
    CloseHandle(w);
}

TEST(KernelEvents, AutoResetEventSetOnceReleasesExactlyOneOfTwoWaiters)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Counts the waiters that got through, so the test can wait for one and then look for a
    // second.
    HANDLE released = CreateSemaphoreA(nullptr, 0, 10, nullptr);
    std::atomic<int> passed{0};
    auto waiter = [&] {
        EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        ++passed;
        ReleaseSemaphore(released, 1, nullptr);
    };
    std::thread a(waiter), b(waiter);
    // It does not matter whether the waiters have arrived: an auto-reset event stays set until one
    // wait takes it.
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(released, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(released, 200), WAIT_TIMEOUT); // the other one still waits
    EXPECT_EQ(passed.load(), 1);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);      // and the signal was consumed
    // Without this second signal the remaining waiter would block for ever, and so would its join.
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(released, INFINITE), WAIT_OBJECT_0);
    a.join();
    b.join();
    EXPECT_EQ(passed.load(), 2);
    CloseHandle(event);
    CloseHandle(released);
}

TEST(KernelEvents, ManualResetEventReleasesEveryWaiterUntilReset)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] { EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0); });
    // Threads that start waiting only after this call pass as well, because the event stays set.
    SetEvent(event);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    PulseEvent(event); // no waiter: nothing is released and the event stays reset
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(KernelEvents, NamedEventOpenedByNameInAnotherThreadIsReleased)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", "PGRFrameReadyEvent", 0);
    // Opening does not create: an unused name is an error.
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    HANDLE created = CreateEventA(nullptr, FALSE, FALSE, name);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The call asks for manual reset and initially set, but neither takes effect. The timeout
    // below shows the event is still unset, and the one after the join shows it still resets by
    // itself.
    HANDLE again = CreateEventA(nullptr, TRUE, TRUE, name); // the same event, its kind unchanged
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);

    HANDLE opened = nullptr;
    // Holds back the signal until the thread has opened its own handle, so the signal has to
    // travel from one handle to another.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        opened = OpenEventA(SYNCHRONIZE, FALSE, name);
        SetEvent(ready);
        EXPECT_EQ(WaitForSingleObject(opened, INFINITE), WAIT_OBJECT_0);
    });
    WaitForSingleObject(ready, INFINITE);
    SetEvent(created);
    other.join();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT); // auto reset: consumed by the thread

    // A name belongs to one object of one kind.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A single handle left open would keep the name in use and make the next check fail.
    for (HANDLE h : {created, again, opened, ready})
        CloseHandle(h);
    // Once every handle is closed the name is free again.
    HANDLE fresh = CreateEventA(nullptr, TRUE, FALSE, name);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(fresh);
}

TEST(KernelWaits, WaitAnyTakesLowestSignalledAndTimesOut)
{
    HANDLE e[3];
    for (auto& h : e)
        h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 30), WAIT_TIMEOUT);
    // The events are set in the order 2, 1, yet the waits return 1 and then 2: position in the
    // array decides, not time. Each wait consumes only the event it reports, so the third times
    // out.
    SetEvent(e[2]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, INFINITE), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_TIMEOUT);

    // The signal may come before or during the wait; both must end with index 0.
    std::thread setter([&] { SetEvent(e[0]); });
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, INFINITE), WAIT_OBJECT_0);
    setter.join();

    // An empty list is an error, not a wait that ends at once.
    EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    for (auto h : e)
        CloseHandle(h);
}

TEST(KernelWaits, WaitAllConsumesAutoResetEventsOnlyWhenAllAreReady)
{
    HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Starts full, with a count of 1 out of 1. A release therefore fails as long as nobody has
    // taken the count, which reveals whether a failed wait took it.
    HANDLE sem = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    HANDLE all[3] = {a, b, sem};
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 20), WAIT_TIMEOUT);
    // Nothing was taken by the failed wait: a is still set, the semaphore still counts 1.
    LONG previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);

    // Written by the waiter and read only after the join, so it needs no lock.
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForMultipleObjects(3, all, TRUE, INFINITE); });
    // A second thread takes b and a single handle competes for a: the wait for all must not
    // have consumed a in between.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    SetEvent(a);
    SetEvent(b);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    // The finished wait took all three objects: both events are unset again and the semaphore is
    // down to 0.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    // The release reports the count before it was added, here 0.
    EXPECT_TRUE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(previous, 0);

    // The same handle twice in a wait for all is refused.
    HANDLE twice[2] = {a, a};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    for (HANDLE h : all)
        CloseHandle(h);
}

TEST(KernelMutex, OwnershipIsRecursivePerThreadAndAbandonedWhenTheOwnerEnds)
{
    // Creating it as owner counts as one acquisition and the two waits add two more, so three
    // releases are needed before another thread gets in.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    // A fresh thread is needed because the owner would always get through. If it gets the mutex it
    // gives it back, so as not to abandon it; if not, it checks that a thread that is not the
    // owner cannot release it.
    auto otherTakes = [&] {
        DWORD r = 0;
        std::thread t([&] {
            r = WaitForSingleObject(m, 0);
            if (r == WAIT_OBJECT_0)
                ReleaseMutex(m);
            else
                EXPECT_FALSE(ReleaseMutex(m));
        });
        t.join();
        return r;
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(otherTakes(), WAIT_TIMEOUT) << i;
        EXPECT_TRUE(ReleaseMutex(m));
    }
    EXPECT_EQ(otherTakes(), WAIT_OBJECT_0);
    // A fourth release has no acquisition to match.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // A thread that ends owning the mutex abandons it; the next owner is told so once.
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
    }, m, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, WAIT_OBJECT_0);
    // An abandoned result still grants ownership, so a release has to follow. The next wait gives
    // the normal result.
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(t);
    CloseHandle(m);
}

TEST(KernelMutex, NamedMutexIsSeenByAnotherProcessUntilTheHolderClosesOrDies)
{
    norv::test::ScopedUserFolders folders;
    // The process id keeps test runs going on at the same time from sharing the name.
    const std::string name = "NorvPhoto test " + std::to_string(::getpid());

    HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(RunPeerToEnd("probe:" + name), 10u);
    ReleaseMutex(mine);
    EXPECT_EQ(RunPeerToEnd("probe:" + name), 10u); // released but still open: the name exists
    CloseHandle(mine);
    EXPECT_EQ(RunPeerToEnd("probe:" + name), 0u);

    // Another process holds it: we see it exist, until that process is killed.
    HANDLE inRead, inWrite, outRead, outWrite;
    // The first pipe keeps the peer running, the second carries its one-byte answer.
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    ASSERT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
    PROCESS_INFORMATION holder = StartPeer("hold:" + name, inRead, outWrite);
    // The peer's ends are closed on this side. With outWrite still open here, a peer that died
    // early would leave the read below blocked instead of failing.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    char said = 0;
    DWORD got = 0;
    // Blocks until the peer has made the mutex, so the create that follows is sure to come second.
    ASSERT_TRUE(ReadFile(outRead, &said, 1, &got, nullptr));
    EXPECT_EQ(said, 'N');
    HANDLE second = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Closed before the peer is killed, or this handle would itself keep the name in existence.
    CloseHandle(second);
    // A killed process runs no cleanup of its own, so the name has to disappear with it. The wait
    // comes before the next create because the end of a process takes time.
    EXPECT_TRUE(TerminateProcess(holder.hProcess, 9));
    EXPECT_EQ(WaitAndClose(holder), 9u);
    second = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(second);
    // Kept open until now, so that the peer could not leave its read loop by itself and the kill
    // was what ended it.
    CloseHandle(inWrite);
    CloseHandle(outRead);
}

TEST(KernelMutex, MutexNameCannotEscapeTheRuntimeFolder)
{
    norv::test::ScopedUserFolders folders;
    const auto runtime = folders.path() / "runtime";
    // The name mixes parent steps, both kinds of separator and a space.
    HANDLE m = CreateMutexA(nullptr, FALSE, "../../escape/..\\x y");
    ASSERT_NE(m, nullptr);
    // The second process must map the same name to the same object, however it is rewritten.
    EXPECT_EQ(RunPeerToEnd("probe:../../escape/..\\x y"), 10u);
    // The mutex is still open during the walk, so a file standing for its name would still be
    // there. Regular files may lie only directly in the runtime folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path(), runtime) << entry.path();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folders.path() / "escape"));
    CloseHandle(m);
}

TEST(KernelCriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSectionAndSpinCount(&cs, 4000);
    EnterCriticalSection(&cs);
    // The owner may enter again, which makes the depth 2. The other thread is refused at depth 2
    // and at 1, and gets in at 0.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    auto otherEnters = [&] {
        BOOL r = FALSE;
        std::thread t([&] {
            // Whoever enters must also leave, and on the same thread; the section has to be free
            // when it is deleted.
            r = TryEnterCriticalSection(&cs);
            if (r)
                LeaveCriticalSection(&cs);
        });
        t.join();
        return r;
    };
    EXPECT_FALSE(otherEnters());
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(otherEnters());
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(otherEnters());
    DeleteCriticalSection(&cs);
}

TEST(KernelThreads, SuspendedThreadRunsOnResumeAndEndsWithItsCode)
{
    // Lives on the test's stack, so the thread must have ended before the test returns.
    struct Shared {
        std::atomic<bool> ran{false};
        DWORD seenId = 0;
    } shared;
    DWORD id = 0;
    // A lambda without captures converts to a plain function pointer, so the shared data travels
    // through the void pointer.
    HANDLE t = CreateThread(nullptr, 256 * 1024, [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        s->seenId = GetCurrentThreadId();
        s->ran = true;
        // 42 means that the thread saw the priority given to it from outside before it first ran;
        // 1 means it did not.
        return GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_BELOW_NORMAL ? 42 : 1;
    }, &shared, CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A short wait gives a thread that wrongly started time to show itself before the flag is
    // checked.
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(shared.ran.load());
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
    // A refused level leaves the earlier one in place, as the exit code 42 confirms.
    EXPECT_FALSE(SetThreadPriority(t, 7));
    // Returns the suspend count from before the call, so 1 means the thread now runs.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    // A plain field is enough, as it is read only after the wait has seen the thread end.
    EXPECT_EQ(shared.seenId, id);
    EXPECT_TRUE(CloseHandle(t));

    // Raising a priority may be refused by the system; the requested value is kept anyway.
    std::thread([] {
        // Done on a thread of its own, so the priority of the test thread stays as it was.
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
    }).join();
}

TEST(KernelPipes, RoundTripPartialReadsAndBrokenPipe)
{
    HANDLE r, w;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    // Zero bytes and a byte with the high bit set must pass through unchanged, as data rather than
    // text.
    const unsigned char command[4] = {1, 0, 0, 0x80};
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(w, command, 4, &n, nullptr));
    EXPECT_EQ(n, 4u);
    ASSERT_TRUE(WriteFile(w, "abcdef", 6, &n, nullptr));
    DWORD avail = 0;
    // The two writes add up, 4 + 6 = 10 bytes, and looking at them removes nothing.
    ASSERT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
    EXPECT_EQ(avail, 10u);
    unsigned char got[4] = {};
    // A pipe is a plain stream of bytes: this read takes the first 4 of 10 and the next one gets
    // the other 6.
    ASSERT_TRUE(ReadFile(r, got, 4, &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::memcmp(got, command, 4), 0);
    char rest[64] = {};
    ASSERT_TRUE(ReadFile(r, rest, sizeof rest, &n, nullptr)); // returns what is there
    EXPECT_EQ(std::string(rest, n), "abcdef");

    // A reader blocked on the pipe is released by data from another thread.
    std::thread writer([&] { WriteFile(w, "z", 1, nullptr, nullptr); });
    ASSERT_TRUE(ReadFile(r, rest, sizeof rest, &n, nullptr));
    EXPECT_EQ(n, 1u);
    writer.join();

    CloseHandle(w);
    // With the write end closed and nothing left to read, the call fails, where a POSIX read would
    // return 0. The byte count is still set to 0.
    EXPECT_FALSE(ReadFile(r, rest, sizeof rest, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    EXPECT_EQ(n, 0u);
    CloseHandle(r);

    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    CloseHandle(r);
    EXPECT_FALSE(WriteFile(w, command, 4, &n, nullptr)); // and no SIGPIPE ends the program
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    CloseHandle(w);
}

TEST(KernelProcesses, ExitCodesTerminationAndStartFailures)
{
    EXPECT_EQ(RunPeerToEnd("exit:7"), 7u);

    // The child waits for its stdin, a pipe we keep open, so it runs until terminated.
    HANDLE inRead, inWrite;
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    PROCESS_INFORMATION pi = StartPeer("wait:", inRead, nullptr);
    // The child has its own copy of this end; the test keeps only the write end.
    CloseHandle(inRead);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 3));
    // The thread handle is signalled when the process ends, and a finished process stays
    // signalled, so WaitAndClose can wait once more.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitAndClose(pi), 3u);
    CloseHandle(inWrite);

    // Closing its stdin lets the next one end by itself.
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    pi = StartPeer("wait:", inRead, nullptr);
    CloseHandle(inRead);
    // This ends the child's input only if the child did not inherit the write end; a copy of its
    // own would keep it waiting for ever.
    CloseHandle(inWrite);
    EXPECT_EQ(WaitAndClose(pi), 0u);

    // The child starts in the folder asked for.
    norv::test::TempDir dir;
    HANDLE outRead, outWrite;
    ASSERT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
    pi = StartPeer("pwd:", nullptr, outWrite, dir.path().c_str());
    // The loop below stops only when the last write end is closed, so this copy must go first.
    CloseHandle(outWrite);
    std::string printed;
    char buf[256];
    // The output may arrive in several pieces; they are joined until a read fails. That must be
    // the broken pipe, so the last error is checked right after the loop.
    for (DWORD n = 0; ReadFile(outRead, buf, sizeof buf, &n, nullptr);)
        printed.append(buf, n);
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    EXPECT_EQ(WaitAndClose(pi), 0u);
    // The child reports its folder with symbolic links resolved.
    EXPECT_EQ(printed, std::filesystem::canonical(dir.path()).string());
    CloseHandle(outRead);
    {
        STARTUPINFOA si{};
        PROCESS_INFORMATION none{};
        std::string cmd = "\"" + SelfPath() + "\"";
        const std::string missing = (dir / "missing-folder").string();
        // The program itself exists, so the error must name the folder as the cause.
        EXPECT_FALSE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, missing.c_str(), &si, &none));
        EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    }

    // fopen gives a new file no execute permission, so starting it must be refused as access
    // denied, not as missing.
    const std::string plain = (dir / "not-a-program").string();
    { FILE* f = std::fopen(plain.c_str(), "w"); std::fputs("data\n", f); std::fclose(f); }
    // Each command line is paired with the last error expected after the failed start.
    struct Case {
        std::string cmd;
        DWORD error;
    } cases[] = {
        {"", ERROR_FILE_NOT_FOUND},
        {"   ", ERROR_FILE_NOT_FOUND},
        {"norv-no-such-program-here --x", ERROR_FILE_NOT_FOUND},
        {"\"" + (dir / "missing").string() + "\"", ERROR_FILE_NOT_FOUND},
        {"\"" + plain + "\" arg", ERROR_ACCESS_DENIED},
    };
    for (auto& c : cases) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION none{};
        // Copied because the call takes a writable buffer, while the message needs the original
        // text.
        std::string cmd = c.cmd;
        SetLastError(0);
        EXPECT_FALSE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &none))
            << c.cmd;
        EXPECT_EQ(GetLastError(), c.error) << c.cmd;
    }
    STARTUPINFOA si{};
    PROCESS_INFORMATION none{};
    // With neither a program nor a command line the call must fail in the normal way too.
    EXPECT_FALSE(CreateProcessA(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &none));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(KernelProcesses, SplitCommandLineFollowsTheWindowsArgvRules)
{
    using V = std::vector<std::string>;
    // Backslashes count only in front of a quote, where each pair becomes one. In a\\"b c" the
    // pair gives one backslash and the quote opens, so the word is a\b c. In a\\\"b an odd one is
    // left over and makes the quote a literal character. In a\\\b no quote follows, so all three
    // stay.
    struct Case {
        const char* line;
        // Two quotes in a row inside a quoted part give one literal quote and the part stays open:
        // a"b"" c d is the single word ab" c d.
        V words;
    } cases[] = {
        {"p a b", {"p", "a", "b"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {R"(p a\"b)", {"p", "a\"b"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p "a\\\"b")", {"p", R"(a\"b)"}},
        {R"(p "")", {"p", ""}},
        {"p a   \t b  \t ", {"p", "a", "b"}},
        {"  p", {"p"}},
        {"", {}},
        {"   ", {}},
        {R"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
        {R"(p "ab\"c" "\\" d)", {"p", "ab\"c", "\\", "d"}},
        {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
        {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
        {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
        {R"(p a"b"" c d)", {"p", "ab\" c d"}},
        {R"(p a\b\)", {"p", R"(a\b\)"}},
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
        // The program name: quotes delimit, backslashes stay.
        {R"("C:\Program Files\x.exe" -a)", {R"(C:\Program Files\x.exe)", "-a"}},
        {R"(/opt/my" "dir/prog x)", {"/opt/my dir/prog", "x"}},
        {R"(c:\dir\ x)", {R"(c:\dir\)", "x"}},
        {R"("" x)", {"", "x"}},
    };
    // Blank lines give no words, while a pair of quotes gives one empty word.
    for (const auto& c : cases)
        EXPECT_EQ(win::SplitCommandLine(c.line), c.words) << c.line;
}
