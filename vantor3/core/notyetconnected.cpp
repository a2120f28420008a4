/*
 * Answers false for every service asked for, and logs each distinct name once by remembering it in
 * a mutex-guarded set. After a reset, a name is logged again on its next refusal.
 */
#include "vantor3/core/notyetconnected.h"

#include "vantor3/core/corelog.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

std::mutex& RefusalMutex()
{
    // Built on first use, so calls from static initialisers work too.
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& Refusals()
{
    static std::set<std::string> refused;
    return refused;
}

} // namespace

bool NotYetConnected(const char* service)
{
    const std::string name = service != nullptr ? service : "";
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(RefusalMutex());
        // insert reports true only for a new name, so of several threads refusing the same service
        // just one logs it, after releasing the lock.
        first = Refusals().insert(name).second;
    }
    if (first)
        core::LogLine(__FILE__, __LINE__, "Not yet connected: %s", name.c_str());
    return false;
}

std::vector<std::string> NotYetConnectedRefusals()
{
    std::lock_guard<std::mutex> lock(RefusalMutex());
    return {Refusals().begin(), Refusals().end()};
}

void ResetNotYetConnectedRefusals()
{
    std::lock_guard<std::mutex> lock(RefusalMutex());
    Refusals().clear();
}

bool IsNamedRefusal(const char* service)
{
    if (service == nullptr)
        return false;
    for (const NotYetConnectedEntry& entry : kNotYetConnected)
        if (std::strcmp(entry.service, service) == 0)
            return true;
    return false;
}
