// The one answer of a service whose other end is not connected yet: logs
// "Not yet connected: <service>" once per service and refuses (false).
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "vantor3/core/norvlog.h"

inline bool NotYetConnected(const char* service)
{
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> g(lock);
    if (told.insert(service ? service : "").second)
        TheNorvLog().Log("Not yet connected: %s", service ? service : "");
    return false;
}
