/*
 * Provides the Windows clock and calendar calls on top of POSIX clocks and std::chrono. Tick
 * counts and performance counters scale one steady nanosecond reading, while the calendar
 * functions read CLOCK_REALTIME. File times count 100 ns ticks from 1601, and both conversions
 * shift by the same day offset to reach the 1970 epoch of the C++ calendar types. Nothing is kept
 * between calls.
 */
#include "platform/win/wintime.h"

#include <chrono>
#include <ctime>

namespace {

using namespace std::chrono;

std::int64_t SteadyNanoseconds()
{
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysTo1970 = 134774;
// 86400 seconds times 10,000,000 ticks.
constexpr std::int64_t kTicksPerDay = 864000000000LL;

void FillFromTm(const std::tm& t, int milliseconds, SYSTEMTIME* st)
{
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. Weekdays
    // start at Sunday = 0 on both sides.
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    st->wSecond = static_cast<WORD>(t.tm_sec);
    st->wMilliseconds = static_cast<WORD>(milliseconds);
}

void WallClock(bool local, SYSTEMTIME* st)
{
    if (!st)
        return;
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm t {};
    if (local)
        localtime_r(&ts.tv_sec, &t);
    else
        gmtime_r(&ts.tv_sec, &t);
    // Whole milliseconds only: 999999999 ns gives 999, never 1000.
    FillFromTm(t, static_cast<int>(ts.tv_nsec / 1000000), st);
}

} // namespace

// Keeps the low 32 bits. Unsigned subtraction still gives the right interval across a wrap: from
// 4294967290 to 4 is 10 ms.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(SteadyNanoseconds() / 1000000); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    // One tick per 100 ns has to match the 10,000,000 per second that QueryPerformanceFrequency
    // reports.
    lpPerformanceCount->QuadPart = SteadyNanoseconds() / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = 10000000;
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) { WallClock(true, lpSystemTime); }
void GetSystemTime(LPSYSTEMTIME lpSystemTime) { WallClock(false, lpSystemTime); }

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    if (!lpSystemTimeAsFileTime)
        return;
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // At the 1970 epoch the first term alone gives 116444736000000000.
    std::uint64_t ticks = static_cast<std::uint64_t>(kDaysTo1970 * kTicksPerDay)
        + static_cast<std::uint64_t>(ts.tv_sec) * 10000000u + static_cast<std::uint64_t>(ts.tv_nsec / 100);
    lpSystemTimeAsFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    lpSystemTimeAsFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft)
{
    if (!st || !ft) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Building the date checks nothing; date.ok() below rejects dates such as 30 February.
    year_month_day date{year(st->wYear), month(st->wMonth), day(st->wDay)};
    if (st->wYear < 1601 || st->wYear > 30827 || !date.ok() || st->wHour > 23 || st->wMinute > 59
        || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Days before 1970 are negative until the offset is added: 1601-01-01 is -134774 and becomes
    // 0.
    std::int64_t days = sys_days(date).time_since_epoch().count() + kDaysTo1970;
    // For 1601-01-02 00:00:01.500 this is 864000000000 + 10000000 + 5000000 = 864015000000.
    std::uint64_t ticks = static_cast<std::uint64_t>(days) * kTicksPerDay
        + ((st->wHour * 60ull + st->wMinute) * 60ull + st->wSecond) * 10000000ull + st->wMilliseconds * 10000ull;
    ft->dwLowDateTime = static_cast<DWORD>(ticks);
    ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st)
{
    if (!ft || !st) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
    std::uint64_t ticks = (static_cast<std::uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    if (ticks >= (1ull << 63)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For 864015000000 ticks, days is 1 and rest is 15000000, which below becomes 1500 ms, so 1
    // second and 500 ms.
    std::int64_t days = static_cast<std::int64_t>(ticks / kTicksPerDay);
    std::uint64_t rest = ticks % kTicksPerDay;
    sys_days d{std::chrono::days(days - kDaysTo1970)};
    year_month_day date(d);
    weekday wd(d);
    st->wYear = static_cast<WORD>(static_cast<int>(date.year()));
    st->wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    st->wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    st->wDayOfWeek = static_cast<WORD>(wd.c_encoding());
    // Ticks below a millisecond are dropped, so converting back can give a slightly smaller file
    // time.
    std::uint64_t ms = rest / 10000;
    st->wMilliseconds = static_cast<WORD>(ms % 1000);
    std::uint64_t s = ms / 1000;
    st->wSecond = static_cast<WORD>(s % 60);
    st->wMinute = static_cast<WORD>((s / 60) % 60);
    st->wHour = static_cast<WORD>(s / 3600);
    return TRUE;
}
