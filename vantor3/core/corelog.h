// Small helpers of the application core: log lines without a code through the process-wide
// logger, and the performance-counter stamp of the all-sources recording operations.
#pragma once

#include "platform/win/windef.h"

namespace core {

// One log entry of level 0 at the given location (NorvLog::SetLocation, then NorvLog::Log).
void LogLine(const char* sourceFile, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// A monotonic performance-counter value, the clock of the recorders' time stamps.
LONGLONG PerformanceCounterStamp();

} // namespace core
