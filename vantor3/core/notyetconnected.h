// A service whose provider is built by later work refuses through this one helper: it logs
// "Not yet connected: <service>" once per service and returns false, so a caller can write
// `return NotYetConnected("...")` where the provider's answer belongs.
#pragma once

#include "vantor3/core/norvlog.h"

#include <mutex>
#include <set>
#include <string>

inline bool NotYetConnected(const char* service)
{
    static std::mutex lock;
    static std::set<std::string> logged;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!logged.insert(service ? service : "").second)
            return false;
    }
    TheNorvLog().SetLocation(__FILE__, __LINE__, 0);
    TheNorvLog().Log("Not yet connected: %s", service ? service : "");
    return false;
}
