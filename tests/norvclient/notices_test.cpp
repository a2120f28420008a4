// The simulator's notices to a running main application: the file name and the time zero as
// WM_COPYDATA kinds 0x3C and 0x3D, and WM_USER+14 and +15, received by a window that the test
// publishes as "NorvPhoto".
#include <gtest/gtest.h>

#include <cstring>

#include "server_fixture.h"

using namespace norv::test;

// Plays the main application: it publishes a window, starts the simulator with a list of notices
// to send, and records what arrives. The test's own thread must run the message loop, because the
// simulator's sends wait for the window's answer. The loop ends with the process, and only then
// are the exit code and the five notices compared, in the order of the command line.
TEST(NorvClientNotices, ReachTheWindowPublishedAsNorvPhoto)
{
    ScopedUserFolders folders;
    unsetenv("NORV_RECORDING_SERVER_OPTIONS");
    struct Notice { UINT msg; ULONG_PTR kind; std::vector<std::uint8_t> data; };
    std::vector<Notice> got;
    HWND app = win::RegisterWindow([&](HWND, UINT msg, WPARAM, LPARAM l) -> LRESULT {
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            const auto* p = static_cast<const std::uint8_t*>(cds->lpData);
            // The data is copied because the sender's buffer is valid only while the message is
            // being handled.
            got.push_back({msg, cds->dwData, std::vector<std::uint8_t>(p, p + cds->cbData)});
        } else if (msg == WM_USER + 14 || msg == WM_USER + 15) {
            got.push_back({msg, 0, {}});
        }
        return 1;
    });
    ASSERT_TRUE(win::PublishWindow(app, "NorvPhoto"));

    std::string commandLine = QuoteWord(NORV_RECORDING_SERVER_PATH) +
        " --exit-with-parent --only-notify --command \"notify-filename D:/rec/mouse 1.avi\""
        " --command \"notify-time0 1099511627775\" --command \"notify-time0 4294967297\""
        " --command notify-user14 --command notify-user15";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(NORV_RECORDING_SERVER_PATH, commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &si, &pi));
    // The sends are synchronous: serve them until the simulator has ended.
    SetTimer(app, 1, 50, nullptr);
    MSG m;
    // GetMessageA blocks without a message, so the 50 ms timer wakes the loop to look at the
    // process again after the last notice.
    while (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT && GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    DestroyWindow(app);
    EXPECT_EQ(code, 0u) << "every notice was delivered";

    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].msg, WM_COPYDATA);
    EXPECT_EQ(got[0].kind, 0x3Cu);
    ASSERT_EQ(got[0].data.size(), 256u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[0].data.data()), "D:/rec/mouse 1.avi");
    EXPECT_EQ(got[1].kind, 0x3Du);
    EXPECT_EQ(got[1].data, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}))
        << "40-bit time zero: low word, then bits 32-39";
    // 4294967297 is 2^32 + 1, so both words are 1; swapped halves would not show here but do in
    // the case before.
    EXPECT_EQ(got[2].data, (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(got[3].msg, WM_USER + 14);
    EXPECT_EQ(got[4].msg, WM_USER + 15);
}
