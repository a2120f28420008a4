#include "platform/win/diag.h"
#include "platform/win/windef.h"

#include <cstdio>
#include <mutex>

namespace win {
namespace {
std::mutex g_sinkLock;
DiagnosticSink g_sink;
thread_local DWORD t_lastError = ERROR_SUCCESS;
} // namespace

void SetDiagnosticSink(DiagnosticSink sink)
{
    std::scoped_lock lock(g_sinkLock);
    g_sink = std::move(sink);
}

void ReportDiagnostic(const std::string& line)
{
    DiagnosticSink sink;
    {
        std::scoped_lock lock(g_sinkLock);
        sink = g_sink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "platform: %s\n", line.c_str());
}

unsigned int LastErrorOfThread() { return t_lastError; }
void SetLastErrorOfThread(unsigned int code) { t_lastError = code; }

} // namespace win

DWORD GetLastError() { return win::LastErrorOfThread(); }
void SetLastError(DWORD code) { win::SetLastErrorOfThread(code); }
