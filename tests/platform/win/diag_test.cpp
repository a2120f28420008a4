/*
 * Checks that a diagnostic line reaches the installed sink and that each thread has its own last
 * error.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/win/diag.h"
#include "platform/win/windef.h"

TEST(Diag, SinkReceivesLinesAndLastErrorIsPerThread)
{
    std::string got;
    win::SetDiagnosticSink([&](const std::string& l) { got = l; });
    win::ReportDiagnostic("refused");
    // The sink refers to a local, so it is removed before the test ends.
    win::SetDiagnosticSink(nullptr);
    EXPECT_EQ(got, "refused");

    SetLastError(ERROR_ACCESS_DENIED);
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
