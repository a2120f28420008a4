// The recorder tests' notify window: it keeps every notice the recorder posts, with the source
// index it names, and is pumped on the test thread.
#pragma once

#include "platform/win/window.h"
#include "vantor3/recording/videorecorder.h"

#include <cstdint>
#include <deque>

namespace recordertest {

class NoticeWindow {
public:
    struct Notice {
        uint32_t code;
        int32_t source;
    };
    NoticeWindow()
    {
        hwnd = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == CVideoRecorder::kNoticeMessage)
                notices.push_back({uint32_t(w), CVideoRecorder::NoticeSource(l)});
            if (msg == WM_TIMER)
                timedOut = true;
            return 0;
        });
    }
    ~NoticeWindow() { win::UnregisterWindow(hwnd); }
    void Pump() { win::PumpMessages(); }
    int Count(uint32_t code)
    {
        Pump();
        int n = 0;
        for (auto& x : notices)
            n += x.code == code;
        return n;
    }
    // Waits for the notice with a 30 s watchdog timer; the notice is taken off the list.
    bool WaitFor(uint32_t code, int32_t* source = nullptr)
    {
        timedOut = false;
        SetTimer(hwnd, 1, 30000, nullptr);
        for (;;) {
            Pump();
            for (auto it = notices.begin(); it != notices.end(); ++it)
                if (it->code == code) {
                    if (source)
                        *source = it->source;
                    notices.erase(it);
                    KillTimer(hwnd, 1);
                    return true;
                }
            if (timedOut)
                return false;
            MSG msg;
            if (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
        }
    }
    HWND hwnd;
    std::deque<Notice> notices;
    bool timedOut = false;
};

} // namespace recordertest
