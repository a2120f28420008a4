// What the cases that run on a screen of their own share: a child process (started, waited for
// with a limit, stopped), this process's environment with a few variables changed, and an X
// server of a chosen size on a display number it picks itself. The case runs the test program
// again on that display, with a filter for the program case that does the work there.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace norv::window {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               posix_spawn_file_actions_t* actions)
    {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> vars;
        for (const std::string& e : env)
            vars.push_back(const_cast<char*>(e.c_str()));
        vars.push_back(nullptr);
        return posix_spawnp(&pid_, args[0], actions, nullptr, args.data(), vars.data()) == 0;
    }

    // The exit status, or -1 when the process did not end within `seconds` (it is killed then).
    int Wait(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (pid_ > 0) {
            int status = 0;
            const pid_t got = waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (got < 0 || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Stop();
        return -1;
    }

    void Stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The environment of this process with `changes` ("NAME=value") put in.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string var(*e);
        bool replaced = false;
        for (const std::string& c : changes)
            replaced = replaced || var.substr(0, var.find('=') + 1) == c.substr(0, c.find('=') + 1);
        if (!replaced)
            out.push_back(var);
    }
    out.insert(out.end(), changes.begin(), changes.end());
    return out;
}

// What a run of this test program again came to.
struct ProgramRun {
    bool started = false;
    int status = -1;   // the exit status; -1 when it did not end in time
    std::string said;  // what it wrote
};

// Runs this test program again with `filter` (its set-aside cases included) and the environment
// changed by `changes`, its output into `output`, for `seconds` at the most.
inline ProgramRun RunThisProgramAgain(const std::string& filter, const std::vector<std::string>& changes,
                                      const std::filesystem::path& output, int seconds)
{
    ProgramRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ChildProcess program;
    run.started = program.Start({std::filesystem::read_symlink("/proc/self/exe").string(),
                                 "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter},
                                EnvironmentWith(changes), &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (!run.started)
        return run;
    run.status = program.Wait(seconds);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    run.said = text.str();
    return run;
}

// The window manager the managed-screen cases run under: a light one from Debian (the openbox
// package, which scripts/setup installs). It decorates, places and maximises the windows as a
// desktop does.
inline constexpr const char* kWindowManager = "openbox";

// A program case run again (RunThisProgramAgain) checked as the case's own result: it started,
// ended with status 0 and passed its case of suite `suite`. CTest takes gtest's skip marker
// anywhere in the output for a skip: the program case's own output is shown with it reworded,
// so that its skip is a failure here.
inline void ExpectProgramCasePassed(const ProgramRun& run, const std::string& suite, const std::string& display)
{
    ASSERT_TRUE(run.started) << "the test program did not start again";
    std::string said = run.said;
    for (std::size_t at = said.find("[  SKIPPED ]"); at != std::string::npos; at = said.find("[  SKIPPED ]", at))
        said.replace(at, 12, "[ skipped ]");
    EXPECT_EQ(run.status, 0) << "the program case on " << display << " (status " << run.status << "):\n" << said;
    EXPECT_NE(said.find("[       OK ] " + suite + "."), std::string::npos) << said;
    EXPECT_EQ(said.find("[ skipped ]"), std::string::npos) << "the program case was skipped:\n" << said;
}

// A screen a case runs on: its size ("1366x768"), with the window manager or bare.
struct CaseScreen {
    const char* size;
    bool managed;
};

// The screens of the arrangement cases: a desktop's and a laptop's, each with and without the
// window manager.
inline constexpr CaseScreen kArrangementScreens[] = {
    {"1920x1080", true}, {"1366x768", true}, {"1920x1080", false}, {"1366x768", false}};

// The case name of a screen: "1366x768_managed".
inline std::string CaseScreenName(const ::testing::TestParamInfo<CaseScreen>& info)
{
    return std::string(info.param.size) + (info.param.managed ? "_managed" : "_bare");
}

// An X server of one screen size, stopped with its owner.
class ScreenServer {
public:
    // Starts the server with a screen of `size` ("1366x768"), its messages into `log`; false
    // with the reason when none started. With `managed`, the window manager runs on it too
    // (its messages into a log beside `log`), and false when it did not start.
    bool Start(const std::string& size, const std::filesystem::path& log, std::string* why, bool managed = false)
    {
        if (!StartServer(size, log, why))
            return false;
        if (managed && !StartWindowManager(log.parent_path() / "window-manager.log", why))
            return false;
        return true;
    }

    // ":N", empty until the server started.
    const std::string& Display() const { return display_; }

private:
    bool StartServer(const std::string& size, const std::filesystem::path& log, std::string* why)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            *why = "no pipe";
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string logPath = log.string();
        posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool started = process_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             size + "x24", "-nolisten", "tcp", "-noreset"},
                                            EnvironmentWith({}), &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        if (started) {
            // The server writes its display number when it is ready for clients.
            char ch = 0;
            while (read(fds[0], &ch, 1) == 1 && ch != '\n')
                number += ch;
        }
        close(fds[0]);
        if (!started || number.empty()) {
            *why = "no X server of " + size + " started (Xvfb, from the xvfb package)";
            return false;
        }
        display_ = ":" + number;
        return true;
    }

    // The window manager on the server's display, its own files below the log's folder. It
    // manages the windows that are there and every one that comes: the program started after
    // it finds it holding the screen (a case checks the frame it puts around the window).
    bool StartWindowManager(const std::filesystem::path& log, std::string* why)
    {
        const std::string logPath = log.string();
        const std::string home = log.parent_path().string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const bool started = manager_.Start({kWindowManager, "--sm-disable"},
                                            EnvironmentWith({"DISPLAY=" + display_, "XDG_CACHE_HOME=" + home,
                                                             "XDG_CONFIG_HOME=" + home}),
                                            &actions);
        posix_spawn_file_actions_destroy(&actions);
        if (!started)
            *why = std::string("the window manager ") + kWindowManager + " did not start (run scripts/setup)";
        return started;
    }

    // Stopped before the server (members end in reverse order): the manager leaves a display
    // that is still there.
    ChildProcess process_;
    ChildProcess manager_;
    std::string display_;
};

// A case on a screen of its own: its temp folder, its X server and the server's display.
template <class Base = ::testing::Test>
class OwnScreenCase : public Base {
protected:
    // An X server of `size` ("1366x768"), its log in the case's temp folder, with the window
    // manager on it when `managed` (without it: when NORV_WINDOW_MANAGER names it, as for the
    // cases on the harness's own servers); false with the reason when either did not start.
    bool StartServer(const std::string& size, std::string* why, std::optional<bool> managed = std::nullopt)
    {
        const char* named = std::getenv("NORV_WINDOW_MANAGER");
        const bool withManager = managed.value_or(named && std::string(named) == kWindowManager);
        if (!server_.Start(size, dir_.path() / "xvfb.log", why, withManager))
            return false;
        display_ = server_.Display();
        return true;
    }

    norv::test::TempDir dir_;
    ScreenServer server_;
    std::string display_;
};

}  // namespace norv::window
