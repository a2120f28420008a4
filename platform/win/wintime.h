// Clocks and calendar time of the Windows API subset.
//
// GetTickCount, GetTickCount64, timeGetTime and QueryPerformanceCounter all read the steady
// clock, so their values agree with each other and never jump with the wall clock.
#pragma once

#include "platform/win/windef.h"

// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

// Milliseconds of the steady clock; GetTickCount wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Ticks of the steady clock at 10,000,000 per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

// The wall clock, in local time and in UTC.
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// wDayOfWeek is ignored; FALSE with ERROR_INVALID_PARAMETER for a date or time out of range.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// FALSE with ERROR_INVALID_PARAMETER for values of 2^63 and more.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
