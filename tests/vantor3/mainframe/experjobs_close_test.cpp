// The frame's background jobs at close: a running job is told to stop through the list's cancel
// flag and its thread is joined, so the close neither blocks on a long job nor lets the job run
// on while the sources it reads go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/model/experiment.h"

namespace {

struct LongJob {
    QVX_ExperimentList* list = nullptr;
    std::atomic<int> rows{0};
    std::atomic<bool> ended{false};
};

// A job that would run for minutes: one "row" per millisecond until it is cancelled.
DWORD LongJobThread(LPVOID p)
{
    auto* job = static_cast<LongJob*>(p);
    for (int r = 0; r < 600000 && !job->list->IsJobCancelled(); ++r) {
        job->rows = r;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    job->ended = true;
    return 0;
}

TEST(ExperJobsAtClose, running_jobs_are_cancelled_and_joined_and_the_flag_is_lowered_again)
{
    QVX_ExperimentList list;
    LongJob export1, export2;
    export1.list = export2.list = &list;
    MainFrameExperState state;
    DWORD id = 0;
    state.threads[static_cast<std::size_t>(ExperJob::PhotometryExport)].handle =
        CreateThread(nullptr, 0, LongJobThread, &export1, 0, &id);
    // A handle given up at a restart of the same kind is joined as well.
    state.closedHandleThreads.push_back(CreateThread(nullptr, 0, LongJobThread, &export2, 0, &id));
    while (export1.rows < 5 || export2.rows < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto start = std::chrono::steady_clock::now();
    state.CancelAndJoinJobs(list);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(export1.ended);
    EXPECT_TRUE(export2.ended);
    EXPECT_EQ(state.threads[static_cast<std::size_t>(ExperJob::PhotometryExport)].handle, nullptr);
    EXPECT_TRUE(state.closedHandleThreads.empty());
    // The next run's jobs are not cancelled from the start.
    EXPECT_FALSE(list.IsJobCancelled());
}

// A job stuck outside its cancel checks: it ends only when the test lets it.
struct StuckJob {
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
};

DWORD StuckJobThread(LPVOID p)
{
    auto* job = static_cast<StuckJob*>(p);
    job->started = true;
    while (!job->release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

TEST(ExperJobsAtClose, a_job_that_never_reaches_a_cancel_check_is_given_up_after_the_bound)
{
    QVX_ExperimentList list;
    StuckJob stuck;
    LongJob other;
    other.list = &list;
    MainFrameExperState state;
    state.joinBoundMs = 300;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, StuckJobThread, &stuck, 0, &id);
    state.threads[static_cast<std::size_t>(ExperJob::ParameterTable)].handle = h;
    state.threads[static_cast<std::size_t>(ExperJob::TrackExport)].handle =
        CreateThread(nullptr, 0, LongJobThread, &other, 0, &id);
    while (!stuck.started || other.rows < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    state.CancelAndJoinJobs(list);
    // The close went on: the stuck thread was given up, the one that checks the flag joined.
    EXPECT_TRUE(other.ended);
    ASSERT_EQ(state.abandonedThreads.size(), 1u);
    EXPECT_EQ(state.abandonedThreads[0], h);
    EXPECT_EQ(state.threads[static_cast<std::size_t>(ExperJob::ParameterTable)].handle, nullptr);
    EXPECT_FALSE(list.IsJobCancelled());

    stuck.release = true;
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    CloseHandle(h);
    state.abandonedThreads.clear();
}

}  // namespace
