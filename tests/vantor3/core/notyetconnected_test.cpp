/*
 * Checks that refusing a service returns a failure value to the caller and logs one entry per
 * service name until the refusals are reset. The tests share process-wide state, the global logger
 * and the list of refusals, so the first one resets both before it starts and the list again at
 * its end. The second test walks the kNotYetConnected table for duplicate names and missing issue
 * numbers.
 */
#include "vantor3/core/notyetconnected.h"

#include "vantor3/core/norvlog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Walks back from the newest entry over at most kRingSize indices, so no slot is counted twice.
// After Clear the last index is -1 and the count is 0.
int CountLogged(const std::string& message)
{
    NorvLog& log = TheNorvLog();
    int count = 0;
    const int last = log.m_lastIndex.load();
    for (int i = last; i >= 0 && i > last - NorvLog::kRingSize; --i)
        if (log.GetEntryMessage(i) == message)
            ++count;
    return count;
}

TEST(NotYetConnected, LogsOncePerServiceAndRefuses)
{
    ResetNotYetConnectedRefusals();
    TheNorvLog().Clear();
    EXPECT_FALSE(NotYetConnected("Probe service A"));
    EXPECT_FALSE(NotYetConnected("Probe service A"));
    EXPECT_EQ(NotYetConnectedOr<int>("Probe service B", -1), -1);
    EXPECT_EQ(NotYetConnectedOr<const char*>("Probe service B", nullptr), nullptr);

    EXPECT_EQ(CountLogged("Not yet connected: Probe service A"), 1);
    EXPECT_EQ(CountLogged("Not yet connected: Probe service B"), 1);
    EXPECT_EQ(NotYetConnectedRefusals(), (std::vector<std::string>{"Probe service A", "Probe service B"}));

    // After a reset the service logs again.
    ResetNotYetConnectedRefusals();
    EXPECT_TRUE(NotYetConnectedRefusals().empty());
    NotYetConnected("Probe service A");
    // The reset empties the list of refusals but not the log, so the entry from before it is
    // counted too.
    EXPECT_EQ(CountLogged("Not yet connected: Probe service A"), 2);
    ResetNotYetConnectedRefusals();
}

TEST(NotYetConnected, TableNamesEachServiceOnceWithAnIssue)
{
    std::set<std::string> names;
    for (const NotYetConnectedEntry& entry : kNotYetConnected) {
        // insert reports false in second when the name is already in the set, which exposes a
        // duplicate row.
        EXPECT_TRUE(names.insert(entry.service).second) << entry.service;
        EXPECT_GT(entry.issue, 0) << entry.service;
        EXPECT_TRUE(IsNamedRefusal(entry.service));
    }
    EXPECT_FALSE(IsNamedRefusal("Probe service A"));
    EXPECT_FALSE(IsNamedRefusal(nullptr));
}

} // namespace
