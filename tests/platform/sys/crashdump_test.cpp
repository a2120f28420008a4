/*
 * Checks crash reports by really crashing: each case forks a child that installs the handlers and
 * then fails in the chosen way, while the parent waits, checks the signal that ended it and reads
 * the report left in the folder. The child is needed because the signal ends the whole process.
 * The parameter list at the end supplies the kinds of crash with their expected signal and thread
 * name. A last test stays in the test process and checks that installation is refused for unusable
 * arguments.
 */
#include "platform/sys/crashdump.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Kept out of line so that the crash has a call frame of its own for the backtrace.
__attribute__((noinline)) void DereferenceNull()
{
    // The pointer itself is volatile, so the compiler cannot work out that it is null and replace
    // or drop the write.
    int* volatile p = nullptr;
    *static_cast<volatile int*>(p) = 42;
}

// Never reached: keeps the compiler from proving the recursion endless.
volatile int g_depthLimit = 1 << 30;

__attribute__((noinline)) int Recurse(int depth)
{
    if (depth > g_depthLimit)
        return 0;
    // Uses up at least 4 KiB of stack per call, so a stack of 8 MiB is full after about 2,000
    // calls. Being volatile, the array cannot be optimised away.
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    pad[sizeof(pad) - 1] = pad[0];
    // The addition after the call keeps it from being a tail call, which could be turned into a
    // loop that never fills the stack.
    return Recurse(depth + 1) + pad[sizeof(pad) - 1];
}

void CrashOnNamedThread()
{
    // The thread names and prepares itself before it crashes. Linux allows 15 characters for a
    // thread name, and "crash-worker" has 12, so the report can show it whole.
    std::thread t([] {
        pthread_setname_np(pthread_self(), "crash-worker");
        sys::PrepareThreadForCrashDumps();
        DereferenceNull();
    });
    t.join();
}

enum class Crash { NullPointer, Abort, StackOverflow, WorkerThread };

struct Case {
    const char* label;
    Crash crash;
    int signal;
    const char* signalName;
    const char* threadName; // expected in the report; null: not checked
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

// Runs the crash in a child process that installed the handlers; returns how the child ended.
int RunCrashingChild(const fs::path& folder, Crash crash)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit() so that it does not run the test program's exit
        // handlers or flush output buffers copied by the fork. The codes tell what went wrong: 3
        // for a failed installation, 2 for a crash that did not happen, 4 or 5 for a recursion
        // that returned.
        if (!sys::InstallCrashHandlers(folder.string(), "crashtest"))
            _exit(3);
        switch (crash) {
        case Crash::NullPointer: DereferenceNull(); break;
        case Crash::Abort: std::abort();
        case Crash::StackOverflow: _exit(Recurse(0) == 0 ? 4 : 5);
        case Crash::WorkerThread: CrashOnNamedThread(); break;
        }
        _exit(2); // the crash did not happen
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
}

std::vector<fs::path> Reports(const fs::path& folder)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".dmp")
            out.push_back(e.path());
    return out;
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CrashDumpTest : public ::testing::TestWithParam<Case> {};

TEST_P(CrashDumpTest, child_leaves_report_with_backtrace_and_dies_by_the_signal)
{
    const Case& c = GetParam();
    norv::test::TempDir dir;
    // The folder does not exist yet, so installing the handlers has to create it.
    const fs::path folder = dir / "Norvek";

    const int status = RunCrashingChild(folder, c.crash);
    // A child that exited normally fails here with its code. The handler must let the signal end
    // the process after writing the report, or the parent could not tell a crash from an ordinary
    // exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const auto reports = Reports(folder);
    ASSERT_EQ(reports.size(), 1u);
    const std::string name = reports[0].filename().string();
    // crashtest_YYYYMMDD_HHMMSS.dmp
    ASSERT_EQ(name.size(), std::string("crashtest_20260101_000000.dmp").size()) << name;
    EXPECT_EQ(name.rfind("crashtest_", 0), 0u) << name;
    // The prefix takes positions 0 to 9 and the eight digits of the date 10 to 17, so the
    // separator before the time is at 18.
    EXPECT_EQ(name[18], '_') << name;

    const std::string text = ReadAll(reports[0]);
    EXPECT_NE(text.find(std::string("Signal: ") + std::to_string(c.signal) + " (" + c.signalName + ")"),
              std::string::npos) << text.substr(0, 400);
    // The frames are the text between the two headings; the first heading is 11 characters long
    // with its line feed, which is the offset used to skip it.
    const auto bt = text.find("Backtrace:\n");
    const auto maps = text.find("Memory map:\n");
    ASSERT_NE(bt, std::string::npos);
    ASSERT_NE(maps, std::string::npos);
    // At least two frames between the headings, each a line with an address.
    const std::string frames = text.substr(bt + 11, maps - bt - 11);
    EXPECT_GE(std::count(frames.begin(), frames.end(), '\n'), 2) << frames;
    EXPECT_NE(frames.find("[0x"), std::string::npos) << frames;
    if (c.threadName) {
        EXPECT_NE(text.find(std::string("Thread: ") + c.threadName + " ("), std::string::npos) << text.substr(0, 400);
    }
    if (c.crash == Crash::NullPointer) {
        EXPECT_NE(text.find("Address: 0x0000000000000000"), std::string::npos);
    }
}

// The label becomes part of each test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Signals, CrashDumpTest,
    ::testing::Values(Case{"NullPointer", Crash::NullPointer, SIGSEGV, "SIGSEGV", nullptr},
                      Case{"Abort", Crash::Abort, SIGABRT, "SIGABRT", nullptr},
                      Case{"StackOverflow", Crash::StackOverflow, SIGSEGV, "SIGSEGV", nullptr},
                      Case{"WorkerThread", Crash::WorkerThread, SIGSEGV, "SIGSEGV", "crash-worker"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

TEST(CrashDump, install_refuses_a_folder_that_cannot_be_created)
{
    norv::test::TempDir dir;
    // A regular file stands where a parent folder would be needed, so creating "sub" below it
    // fails whatever rights the user has.
    const fs::path blocker = dir / "file";
    std::ofstream(blocker) << "x";
    EXPECT_FALSE(sys::InstallCrashHandlers((blocker / "sub").string(), "crashtest"));
    EXPECT_FALSE(sys::InstallCrashHandlers(dir.path().string(), ""));
}

} // namespace
