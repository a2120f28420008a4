// A connection to the X display held open while a test program's QApplication connects.
//
// An X server started without -noreset resets when its last client leaves, and a reset drops
// every connection still in its setup. With many short test programs sharing one virtual
// server, a program now and then connects just as another one leaves as the last client: its
// connection is closed at once and Qt aborts the program ("could not connect to display")
// before its first test. While this connection is open the server keeps a client and cannot
// reset; the connection itself is tried again for a while, since a reset is over in moments.
//
// libxcb is opened at run time (the Qt platform plugin loads the same library), so the test
// programs need no link of their own to it.
#pragma once

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace norv::test {

class XDisplayHold {
public:
    // Connects to the display DISPLAY names, trying for up to `seconds`; without a display, or
    // when no connection could be made, nothing is held and Qt reports the problem itself.
    explicit XDisplayHold(int seconds = 10)
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        lib_ = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib_)
            return;
        connect_ = reinterpret_cast<Connect>(dlsym(lib_, "xcb_connect"));
        hasError_ = reinterpret_cast<HasError>(dlsym(lib_, "xcb_connection_has_error"));
        disconnect_ = reinterpret_cast<Disconnect>(dlsym(lib_, "xcb_disconnect"));
        if (!connect_ || !hasError_ || !disconnect_)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            void* c = connect_(nullptr, nullptr);
            if (c && hasError_(c) == 0) {
                connection_ = c;
                return;
            }
            // A failed connection still has to be freed.
            if (c)
                disconnect_(c);
            if (std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~XDisplayHold()
    {
        if (connection_)
            disconnect_(connection_);
        if (lib_)
            dlclose(lib_);
    }

    XDisplayHold(const XDisplayHold&) = delete;
    XDisplayHold& operator=(const XDisplayHold&) = delete;

    bool Held() const { return connection_ != nullptr; }

private:
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);

    void* lib_ = nullptr;
    Connect connect_ = nullptr;
    HasError hasError_ = nullptr;
    Disconnect disconnect_ = nullptr;
    void* connection_ = nullptr;
};

} // namespace norv::test
