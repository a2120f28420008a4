// A service whose owner is not built yet: the caller's entry logs one line naming the service
// ("Not yet connected: <service>", once per service and process) and returns the refusal, so a
// gap is visible in the log and greppable in the code instead of a step that silently does
// nothing.
#pragma once

#include "vantor3/core/norvlog.h"

#include <mutex>
#include <set>
#include <string>

// Always false (the refusal).
inline bool NotYetConnected(const char* service)
{
    static std::mutex lock;
    static std::set<std::string> logged;
    bool first = false;
    {
        std::scoped_lock hold(lock);
        first = logged.insert(service).second;
    }
    if (first)
        TheNorvLog().Log("Not yet connected: %s", service);
    return false;
}
