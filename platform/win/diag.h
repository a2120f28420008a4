// Diagnostics of the platform layer. platform/win sits below the application's logger, so it
// reports refused input (a damaged registry file, a socket message of the wrong size or from
// another user, ...) through one sink that the application points at its logger at start-up.
// Until then, and in tests that set none, lines go to standard error.
#pragma once

#include <functional>
#include <string>

namespace win {

// Called on whatever thread noticed the problem; must not block for long and must not call
// back into platform/win functions that report diagnostics.
using DiagnosticSink = std::function<void(const std::string& line)>;

void SetDiagnosticSink(DiagnosticSink sink);
void ReportDiagnostic(const std::string& line);

// The per-thread error code behind GetLastError/SetLastError.
unsigned int LastErrorOfThread();
void SetLastErrorOfThread(unsigned int code);

} // namespace win
