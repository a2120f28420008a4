/*
 * Sets the source location on the process-wide logger before handing it the printf-style
 * arguments, and reads the performance counter as raw ticks, not seconds.
 */
#include "vantor3/core/corelog.h"

#include "platform/win/wintime.h"
#include "vantor3/core/norvlog.h"

#include <cstdarg>

namespace core {

void LogLine(const char* sourceFile, int line, const char* format, ...)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(sourceFile, line, 0);
    va_list args;
    va_start(args, format);
    log.LogV(format, args);
    va_end(args);
}

LONGLONG PerformanceCounterStamp()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace core
