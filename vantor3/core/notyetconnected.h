// The one way a service that is not built yet answers: NotYetConnected logs one line
// "Not yet connected: <service>" through the process-wide logger (once per service per run),
// remembers the service, and returns the refusal value. Every entry that waits for a part of
// the program that is not built yet calls it, so the gaps are visible in the log and greppable
// in the source.
//
// kNotYetConnected is the one table of those named refusals, each with the open issue that
// builds it. A test drives every service entry of the real main frame and compares the refusals
// it saw against this table: an entry missing from the table, or a table entry that is no longer
// refused, fails it. The table shrinks as the waiting work lands.
//
// Threads: every function may be called from any thread.
#pragma once

#include <array>
#include <string>
#include <vector>

struct NotYetConnectedEntry {
    const char* service;
    int issue; // the open issue that builds the service
};

// Keep sorted by issue, then by name; the count is the number of entries (0: every service is
// connected).
inline constexpr std::array<NotYetConnectedEntry, 0> kNotYetConnected{};

// Logs "Not yet connected: <service>" (the first time only for each service) and returns false.
bool NotYetConnected(const char* service);

// The same, returning the given refusal value (a null pointer, an empty text, a zero size).
template <typename T>
T NotYetConnectedOr(const char* service, T refusal)
{
    NotYetConnected(service);
    return refusal;
}

// The services refused since the start of the run (or since the last reset), sorted.
std::vector<std::string> NotYetConnectedRefusals();
// Forgets the refused services, so each logs again; for tests that count the refusals.
void ResetNotYetConnectedRefusals();
// True when the service is listed in kNotYetConnected.
bool IsNamedRefusal(const char* service);
