/*
 * Compares the answers of the Windows-style calls with what the host itself says through /proc,
 * getpid, sysconf and the compiler's CPU checks. Calls that take a size are first made to fail
 * with a bad one, which pins down the error code, and are then repeated with a good one. The last
 * case replaces the diagnostic sink and the current display mode and puts both back at its end.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include <bitset>
#include <climits>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <vector>

#include "platform/win/diag.h"
#include "platform/win/kernel.h"
#include "platform/win/sysinfo.h"
#include "platform/win/toolhelp.h"

namespace {

TEST(Toolhelp, SnapshotFindsThisProcessByItsImageName)
{
    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte of the buffer is held back and the zero goes in at
    // the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    const std::string image = std::filesystem::path(exe).filename().string();

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry - 1;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);

    entry.dwSize = sizeof entry;
    bool found = false;
    int count = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        ++count;
        if (entry.th32ProcessID == static_cast<DWORD>(::getpid())) {
            found = true;
            EXPECT_EQ(strcasecmp(entry.szExeFile, image.c_str()), 0) << entry.szExeFile;
            EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(::getppid()));
            EXPECT_GE(entry.cntThreads, 1u);
        }
    }
    // The Process32Next that ended the loop must have set this error: it tells the end of the list
    // from a call that failed for another reason.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(found);
    EXPECT_GE(count, 1);
    EXPECT_TRUE(CloseHandle(snapshot));
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0), INVALID_HANDLE_VALUE);

    bool named = false;
    // This list must give the name in its exact case, while the snapshot above may differ in case.
    // The |= keeps a match once found, whatever entries follow.
    for (const auto& [pid, name] : win::EnumerateProcessNames())
        named |= pid == static_cast<DWORD>(::getpid()) && name == image;
    EXPECT_TRUE(named);
}

// Processes that end while the list is read are left out: a /proc file of a process reaped
// between its open and its read fails to read, and the listing goes on past it (a busy machine
// starts and ends processes all the time).
TEST(Toolhelp, ProcessesEndingWhileTheListIsReadAreLeftOut)
{
    std::atomic<bool> stop{false};
    // Keeps processes appearing and vanishing beside the reader. The child leaves through _exit,
    // which skips the exit handlers inherited from the parent, and waitpid reaps it so that its
    // /proc entry goes away.
    std::thread churn([&] {
        while (!stop.load()) {
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(0);
            // A failed fork gives -1, which must not reach waitpid, where it means any child.
            if (child > 0)
                ::waitpid(child, nullptr, 0);
        }
    });
    bool self = true;
    // An exception is kept as text and checked after the join, because leaving the test with churn
    // still joinable would end the program in std::terminate.
    std::string threw;
    for (int round = 0; round < 300 && threw.empty(); ++round) {
        try {
            const std::vector<win::ProcessInfo> list = win::EnumerateProcesses();
            self = self && std::any_of(list.begin(), list.end(), [](const win::ProcessInfo& p) {
                       return p.processId == static_cast<DWORD>(::getpid());
                   });
        } catch (const std::exception& e) {
            threw = "round " + std::to_string(round) + ": " + e.what();
        }
    }
    stop = true;
    churn.join();
    EXPECT_EQ(threw, "");
    EXPECT_TRUE(self) << "this process is listed every time";
}

TEST(SysInfo, CoresProcessorsAndInstructionSets)
{
    DWORD length = 0;
    EXPECT_FALSE(GetLogicalProcessorInformation(nullptr, &length));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(length, 0u);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    ASSERT_TRUE(GetLogicalProcessorInformation(info.data(), &length));
    int cores = 0;
    std::size_t logical = 0;
    ULONG_PTR seen = 0;
    // Masks of two cores with two threads each, say 0b0011 and 0b1100, share no bit and give 2
    // cores and 4 logical processors.
    for (const auto& e : info) {
        if (e.Relationship != RelationProcessorCore)
            continue;
        ++cores;
        EXPECT_EQ(seen & e.ProcessorMask, 0u) << "a logical processor belongs to one core";
        seen |= e.ProcessorMask;
        logical += std::bitset<64>(e.ProcessorMask).count();
    }
    EXPECT_GE(cores, 1);

    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_GE(si.dwNumberOfProcessors, static_cast<DWORD>(cores));
    // The masks are counted in 64 bits, so a machine with 96 processors is compared as 64.
    EXPECT_EQ(std::min<std::size_t>(si.dwNumberOfProcessors, 64), logical);
    EXPECT_EQ(si.dwPageSize, static_cast<DWORD>(::sysconf(_SC_PAGESIZE)));

#if defined(__x86_64__)
    EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_TRUE(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
    EXPECT_TRUE(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE));
    EXPECT_TRUE(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE));
    EXPECT_EQ(IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE) != FALSE,
              __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE,
              __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(win::GetCpuVendor().size(), 12u);
    unsigned regs[4];
    EXPECT_TRUE(win::Cpuid(0, 0, regs));
    EXPECT_GE(regs[0], 1u);
    EXPECT_FALSE(win::Cpuid(0x7FFFFFFFu, 0, regs));
#endif
    EXPECT_FALSE(IsProcessorFeaturePresent(9999));
}

TEST(SysInfo, MemoryAndNames)
{
    MEMORYSTATUSEX memory{};
    EXPECT_FALSE(GlobalMemoryStatusEx(&memory)) << "dwLength unset";
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    EXPECT_GT(memory.ullTotalPhys, 0u);
    EXPECT_LE(memory.ullAvailPhys, memory.ullTotalPhys);
    EXPECT_LE(memory.dwMemoryLoad, 100u);

    char name[256];
    DWORD size = 1;
    EXPECT_FALSE(GetComputerNameA(name, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    // The failed call leaves a size that counts the terminator, the good one a size without it:
    // for a name of four letters, 5 and then 4.
    const DWORD needed = size;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, needed - 1);
    EXPECT_EQ(std::strlen(name), size);

    // The user name differs in two ways: another error code, and a size that still counts the
    // terminator on success, so four letters give 5.
    size = 1;
    EXPECT_FALSE(GetUserNameA(name, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_EQ(std::strlen(name) + 1, size);
}

TEST(SysInfo, PowerAndDisplayCallsChangeNothingAndSaySo)
{
    std::vector<std::string> lines;
    win::SetDiagnosticSink([&](const std::string& l) { lines.push_back(l); });
    // The call returns the previous state, so the second answer shows the flags set by the first
    // call.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED), ES_CONTINUOUS);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(lines.size(), 2u);

    win::DisplayMode mode;
    mode.width = 1280;
    mode.height = 1024;
    mode.frequency = 60;
    win::SetCurrentDisplayMode(mode);
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
    EXPECT_EQ(dm.dmPelsWidth, 1280u);
    EXPECT_EQ(dm.dmPelsHeight, 1024u);
    EXPECT_EQ(dm.dmDisplayFrequency, 60u);

    DEVMODEA want{};
    want.dmSize = 156;
    // dmFields names the frequency alone, so the zero width and height do not count as a request.
    want.dmFields = DM_DISPLAYFREQUENCY;
    want.dmDisplayFrequency = 70;
    // Cleared so that the count below covers the refused change alone: 70 differs from the current
    // 60. Asking for 60, or passing null, succeeds.
    lines.clear();
    EXPECT_EQ(ChangeDisplaySettingsA(&want, CDS_GLOBAL | CDS_UPDATEREGISTRY), DISP_CHANGE_FAILED);
    EXPECT_EQ(lines.size(), 1u);
    want.dmDisplayFrequency = 60;
    EXPECT_EQ(ChangeDisplaySettingsA(&want, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    // The sink holds a reference to the local lines, so it must be gone before this function
    // returns.
    win::SetDiagnosticSink(nullptr);
    win::SetCurrentDisplayMode(win::DisplayMode{});
}

} // namespace
