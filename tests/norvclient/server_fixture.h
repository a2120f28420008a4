// The recording-server simulator as a second process, for the client-library tests: start it,
// wait (on its posted notices, never on a clock) until it is up, give it control commands, and
// read the command records it logged.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "norvclient/server_names.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"

namespace norv::test {

inline constexpr ULONG_PTR kControlDataKind = 0x4E435452;
inline constexpr UINT kStageMessage = WM_USER + 1;
inline constexpr WPARAM kStageUp = 1;
inline constexpr WPARAM kStagePublished = 2;
inline constexpr const char* kWaiterName = "NorvTestWaiter";

// A window of the test thread that the simulator posts its start-up stages to.
class StageWaiter {
public:
    StageWaiter()
    {
        window_ = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg == kStageMessage)
                stages_.push_back(w);
            if (msg == WM_TIMER)
                timedOut_ = true;
            return 0;
        });
        EXPECT_TRUE(win::PublishWindow(window_, kWaiterName));
    }
    ~StageWaiter() { DestroyWindow(window_); }

    // Pumps the test thread's messages until the stage has arrived (true) or `timeoutMs` ran out.
    bool Wait(WPARAM stage, UINT timeoutMs = 20000)
    {
        timedOut_ = false;
        SetTimer(window_, 1, timeoutMs, nullptr);
        MSG m;
        while (!Seen(stage) && !timedOut_ && GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
        KillTimer(window_, 1);
        return Seen(stage);
    }
    bool Seen(WPARAM stage) const
    {
        for (WPARAM s : stages_)
            if (s == stage)
                return true;
        return false;
    }
    void Forget() { stages_.clear(); }

private:
    HWND window_ = nullptr;
    std::vector<WPARAM> stages_;
    bool timedOut_ = false;
};

inline std::string QuoteWord(const std::string& w) { return "\"" + w + "\""; }

// Sends a control command to the simulator published as `name`; its answer (1 done), or -1
// when it could not be delivered.
inline long ControlServer(const std::string& command, const std::string& name = norvclient::kServerWindowName)
{
    HWND h = win::FindPublishedWindow(name);
    if (!h)
        return -1;
    std::string text = command;
    COPYDATASTRUCT cds{kControlDataKind, static_cast<DWORD>(text.size() + 1), text.data()};
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &answer))
        return -1;
    return static_cast<long>(answer);
}

// The simulator, started by the test.
class ServerProcess {
public:
    // Starts it with `switches` (each one word) and waits until it posts `stage`.
    ServerProcess(StageWaiter& waiter, const std::vector<std::string>& switches,
                  WPARAM stage = kStagePublished)
    {
        std::string commandLine = QuoteWord(NORV_RECORDING_SERVER_PATH) +
                                  " --exit-with-parent --notify-window " + kWaiterName;
        for (const std::string& s : switches)
            commandLine += " " + QuoteWord(s);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        waiter.Forget();
        started_ = CreateProcessA(NORV_RECORDING_SERVER_PATH, commandLine.data(), nullptr, nullptr,
                                  FALSE, 0, nullptr, nullptr, &si, &pi_) != 0;
        EXPECT_TRUE(started_) << "error " << GetLastError();
        if (started_)
            ready_ = waiter.Wait(stage);
        EXPECT_TRUE(ready_) << "the simulator did not come up";
    }
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ready() const { return ready_; }

    // Asks it to quit and waits for its end; kills it when it does not answer.
    void Stop()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT)
            ControlServer("quit", publishName_);
        if (WaitForSingleObject(pi_.hProcess, 5000) != WAIT_OBJECT_0)
            TerminateProcess(pi_.hProcess, 9);
        WaitForSingleObject(pi_.hProcess, INFINITE);
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
        started_ = false;
    }
    // Waits for its end after it was told to vanish or quit.
    DWORD WaitForEnd(DWORD ms = 10000) { return WaitForSingleObject(pi_.hProcess, ms); }
    void SetPublishName(const std::string& n) { publishName_ = n; }
    void Kill()
    {
        TerminateProcess(pi_.hProcess, 9);
        WaitForSingleObject(pi_.hProcess, INFINITE);
    }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
    bool ready_ = false;
    std::string publishName_ = norvclient::kServerWindowName;
};

inline int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The command records the simulator logged, in arrival order.
inline std::vector<std::vector<std::uint8_t>> LoggedRecords()
{
    std::vector<std::vector<std::uint8_t>> out;
    std::ifstream in(win::UserRuntimeFolder() + "/recording-server.log");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("record ", 0) != 0)
            continue;
        const std::size_t space = line.find(' ', 7);
        const std::string hex = line.substr(space + 1);
        std::vector<std::uint8_t> bytes(hex.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
        out.push_back(std::move(bytes));
    }
    return out;
}

inline std::int32_t WordAt(const std::vector<std::uint8_t>& r, std::size_t offset)
{
    return static_cast<std::int32_t>(std::uint32_t(r[offset]) | std::uint32_t(r[offset + 1]) << 8 |
                                     std::uint32_t(r[offset + 2]) << 16 | std::uint32_t(r[offset + 3]) << 24);
}

// Writes a text value of the server's registry section, as a server would.
inline void WriteServerValue(const char* name, const std::string& text)
{
    HKEY key = nullptr;
    const std::string path = std::string(norvclient::kServerRegistryPath) + "\\" + norvclient::kServerSection;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace norv::test
