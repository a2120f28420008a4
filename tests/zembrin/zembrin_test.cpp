// Runs the built launcher with a small child program and checks what reaches the child.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/kernel.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Quotes one argument so that the Windows argv rules give it back unchanged.
std::string QuoteArg(const std::string& arg)
{
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(2 * backslashes + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

struct Launch {
    PROCESS_INFORMATION pi{};
    HANDLE out = nullptr; // the launcher's standard output
};

Launch StartZembrin(const std::vector<std::string>& args)
{
    std::string cmd = QuoteArg(ZEMBRIN_PATH);
    for (const auto& a : args)
        cmd += " " + QuoteArg(a);
    Launch run;
    HANDLE outWrite = nullptr;
    EXPECT_TRUE(CreatePipe(&run.out, &outWrite, nullptr, 0));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = outWrite;
    EXPECT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &run.pi))
        << GetLastError();
    CloseHandle(outWrite);
    return run;
}

// Waits for the launcher to end; returns its exit code and what it printed.
std::pair<DWORD, std::string> Finish(Launch& run)
{
    std::string printed;
    char buf[256];
    DWORD n = 0;
    while (ReadFile(run.out, buf, sizeof buf, &n, nullptr))
        printed.append(buf, n);
    EXPECT_EQ(WaitForSingleObject(run.pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(run.pi.hProcess, &code);
    CloseHandle(run.pi.hProcess);
    CloseHandle(run.pi.hThread);
    CloseHandle(run.out);
    return {code, printed};
}

std::vector<std::string> ReadLines(const fs::path& p)
{
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const std::string kFailureLine = "\nCreateProcess failed. \n";

} // namespace

TEST(Zembrin, ProgramThatCannotStartGivesTheFailureLineAndNonZeroExit)
{
    norv::test::TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {""}, {"norv-no-such-program-anywhere arg"}, {QuoteArg((dir / "none").string())}}) {
        Launch run = StartZembrin(args);
        auto [code, printed] = Finish(run);
        EXPECT_EQ(code, 1u) << (args.empty() ? "(no argument)" : args[0]);
        EXPECT_EQ(printed, kFailureLine);
    }
}

TEST(Zembrin, ChildExitCodeIsNotPassedOnAndOnlyTheFirstArgumentRuns)
{
    norv::test::TempDir dir;
    const std::string child = QuoteArg(ZEMBRIN_CHILD_PATH);
    const fs::path first = dir / "first", second = dir / "second";
    Launch run = StartZembrin({child + " " + QuoteArg(first.string()) + " 5",
                            child + " " + QuoteArg(second.string()) + " 0"});
    auto [code, printed] = Finish(run);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST(Zembrin, QuotedProgramPathWithSpaceAndQuotedArgumentsReachTheChildUnchanged)
{
    norv::test::TempDir dir;
    fs::create_directories(dir / "a folder");
    const fs::path program = dir / "a folder" / "the child";
    fs::copy_file(ZEMBRIN_CHILD_PATH, program);
    const fs::path record = dir / "record";
    const std::vector<std::string> args = {"say \"hi\"", "two words", "plain", "back\\slash\\", "\"", ""};
    std::string cmd = QuoteArg(program.string()) + " " + QuoteArg(record.string()) + " 0";
    for (const auto& a : args)
        cmd += " " + QuoteArg(a);
    Launch run = StartZembrin({cmd});
    EXPECT_EQ(Finish(run).first, 0u);
    auto lines = ReadLines(record);
    ASSERT_EQ(lines.size(), args.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), args);
}

TEST(Zembrin, ProgramThatNeverEndsKeepsTheLauncherWaiting)
{
    norv::test::TempDir dir;
    const fs::path record = dir / "record";
    Launch run = StartZembrin({QuoteArg(ZEMBRIN_CHILD_PATH) + " " + QuoteArg(record.string()) + " hang"});
    // The child writes its record (by rename, so it is complete) once it runs.
    for (int i = 0; i < 3000 && !fs::exists(record); ++i)
        Sleep(10);
    ASSERT_TRUE(fs::exists(record)) << "the child did not start";
    auto lines = ReadLines(record);
    ASSERT_FALSE(lines.empty());
    const pid_t child = static_cast<pid_t>(std::stoi(lines[0]));
    EXPECT_EQ(WaitForSingleObject(run.pi.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(run.pi.hProcess, 50), WAIT_TIMEOUT);
    // Ending the child ends the wait; the launcher then ends with 0 by itself.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    if (WaitForSingleObject(run.pi.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(run.pi.hProcess, 1);
        ADD_FAILURE() << "the launcher did not end after its child";
    }
    EXPECT_EQ(Finish(run).first, 0u);
}
