// The idle worker thread costs no CPU: with its real idle wait, over 2 s without requests its
// own thread CPU time stays under 1% of one core.
#include "trigbox_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The thread of this process with that name; 0 when there is none.
long ThreadByName(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        std::getline(comm, text);
        if (text == name)
            return std::stol(task.path().filename().string());
    }
    return 0;
}

// CPU time the thread has used, in nanoseconds (scheduler statistics, else the tick counts of
// its stat line); -1 when neither can be read.
long long ThreadCpuNs(long tid)
{
    const std::filesystem::path task = "/proc/self/task/" + std::to_string(tid);
    {
        std::ifstream schedstat(task / "schedstat");
        long long ns = -1;
        if (schedstat >> ns)
            return ns;
    }
    std::ifstream statFile(task / "stat");
    std::string stat;
    std::getline(statFile, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    unsigned long long utime = 0, stime = 0;
    // Fields after the name: state, then 10 numbers, then utime and stime (fields 14 and 15).
    if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2)
        return -1;
    return static_cast<long long>((utime + stime) * (1000000000ull / static_cast<unsigned long long>(sysconf(_SC_CLK_TCK))));
}

} // namespace

TEST(TrigBoxWorker, idle_worker_uses_under_1_percent_of_a_core_over_2_s)
{
    norv::test::SimRig rig;
    rig.backend->AddBoard(frontpanel::sim::ThreeWavelengthBox("A1"));
    ASSERT_TRUE(rig.Load());
    QVX_TrigBox box{TrigBoxTiming{}};  // the program's own waits
    ASSERT_TRUE(box.IdentifyBox());
    box.m_systemType = 7;
    ASSERT_TRUE(box.RequestFireOutputLine(0));
    ASSERT_TRUE(box.WaitUntilIdle(10000));

    const long tid = ThreadByName("trigbox-worker");
    ASSERT_NE(0, tid);
    const long long before = ThreadCpuNs(tid);
    ASSERT_GE(before, 0);
    // The measuring window itself: nothing is waited for, the worker is left alone.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long used = ThreadCpuNs(tid) - before;
    EXPECT_LT(used, 20'000'000) << "ns of CPU over 2 s";
    EXPECT_LE(box.WorkerPasses(), 1u) << "no pass over the flags while idle";
}
