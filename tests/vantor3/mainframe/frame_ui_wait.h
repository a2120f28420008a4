// UI-thread helpers of the main-frame tests: pumping both message loops, waiting on a condition
// while pumping, and a watchdog that ends the process when a frame's close hangs.
#pragma once

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/win/kernel.h"
#include "platform/win/window.h"

namespace norv::test {

// One round of the frame's own message loop and of Qt's.
inline void Pump()
{
    win::PumpMessages();
    QApplication::processEvents();
}

// Pumps the UI thread until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int seconds = 60)
{
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ok = false;
    while (std::chrono::steady_clock::now() < deadline) {
        Pump();
        if (condition()) {
            ok = true;
            break;
        }
        WaitForSingleObject(never, 10);
    }
    CloseHandle(never);
    return ok;
}

// Runs `body` on this thread; a watchdog ends the process when it does not return within 60 s,
// so a hang fails loudly instead of holding the run. `what` names it in that message.
inline void RunWatched(const char* what, const std::function<void()>& body)
{
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread watchdog([done, what] {
        if (WaitForSingleObject(done, 60000) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "%s did not return within 60 s\n", what);
            std::_Exit(3);
        }
    });
    body();
    SetEvent(done);
    watchdog.join();
    CloseHandle(done);
}

} // namespace norv::test
