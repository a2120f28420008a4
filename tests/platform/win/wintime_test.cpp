/*
 * Pins the calendar conversions to known instants and checks that the tick count and the
 * performance counter run from the same start.
 */
#include <gtest/gtest.h>

#include "platform/win/wintime.h"

TEST(WinTime, FileTimeAndSystemTimeConvertBothWays)
{
    // 1 January 1970 is 116444736000000000 ticks after 1601.
    SYSTEMTIME epoch{1970, 1, 0, 1, 0, 0, 0, 0};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
    EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 116444736000000000ull);

    // The weekday goes in as 0, so the 4 read back below is worked out from the date.
    SYSTEMTIME leap{2024, 2, 0, 29, 23, 59, 58, 789};
    ASSERT_TRUE(SystemTimeToFileTime(&leap, &ft));
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 4); // a Thursday
    EXPECT_EQ(back.wHour, 23);
    EXPECT_EQ(back.wMinute, 59);
    EXPECT_EQ(back.wSecond, 58);
    EXPECT_EQ(back.wMilliseconds, 789);

    // In turn: 2023 has no 29 February, there is no month 13, hours end at 23, and 1600 lies
    // before the first FILETIME year.
    for (SYSTEMTIME bad : {SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{2024, 13, 0, 1, 0, 0, 0, 0},
                           SYSTEMTIME{2024, 1, 0, 1, 24, 0, 0, 0}, SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0}})
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;

    GetSystemTimeAsFileTime(&ft);
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    SYSTEMTIME now{};
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
    // New Year may fall between the two reads, so a difference of 1 passes.
    EXPECT_LE(now.wYear - back.wYear, 1);
}

TEST(WinTime, SteadyClocksAgree)
{
    LARGE_INTEGER f{}, a{}, b{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 10000000);
    ULONGLONG t0 = GetTickCount64();
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    ULONGLONG t1 = GetTickCount64();
    EXPECT_LE(a.QuadPart, b.QuadPart);
    // 10,000,000 counts a second make 10,000 a millisecond, so a count of 25,000 is 2 ms.
    EXPECT_LE(t0, static_cast<ULONGLONG>(a.QuadPart / 10000));
    EXPECT_GE(t1, static_cast<ULONGLONG>(b.QuadPart / 10000));
}
