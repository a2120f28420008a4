// A long live run of the program for the sanitizer builds (scripts/road soak): live video on the
// three-wavelength rig for NORV_SOAK_MINUTES minutes (10 unless set), a short recording of every
// view once a minute, and the resident size sampled each minute. It fails when a recording does
// not start or end, or when the resident size grows beyond the first minute's by more than a
// tenth. Not a CTest case: its run takes minutes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "gl_environment.h"
#include "road_program.h"
#include "support/temp_dir.h"

namespace {

using namespace norv::road;
using norv::test::WaitUntil;

// The resident set of this process in KiB (VmRSS of /proc/self/status).
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

TEST(RoadSoak, live_video_with_a_recording_every_minute_keeps_its_resident_size)
{
    NORV_REQUIRE_DISPLAY();
    const char* minutesText = std::getenv("NORV_SOAK_MINUTES");
    const int minutes = minutesText ? std::max(2, std::atoi(minutesText)) : 10;
    norv::test::ScopedUserFolders users;
    norv::test::TempDir dir;
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitUntil([] { return LiveViews().size() >= 4; })) << LastLogLines();
    const std::vector<int> views = LiveViews();
    UseRoadExperiment(*program.Frame(), dir.path() / "rec");

    std::vector<long> resident;
    for (int m = 0; m < minutes; ++m) {
        const auto minuteEnd = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::string why;
        ASSERT_TRUE(RecordEveryView(program, views, 30, &why)) << "minute " << m + 1 << ": " << why;
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(minuteEnd - std::chrono::steady_clock::now());
        WaitUntil([] { return false; }, static_cast<int>(std::max<long long>(1, left.count())));
        resident.push_back(ResidentKiB());
        std::printf("soak: minute %d, resident %ld KiB, frames processed by view 1: %d\n", m + 1, resident.back(),
                    GetSourceProcessor(views.front())->GetFramesProcessed());
        std::fflush(stdout);
    }
    program.Close();
    ASSERT_GE(resident.size(), 2u);
    EXPECT_LE(resident.back(), resident.front() + resident.front() / 10)
        << "resident size after the first minute " << resident.front() << " KiB, at the end " << resident.back() << " KiB";
}

} // namespace
