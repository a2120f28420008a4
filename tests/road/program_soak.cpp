// Long live runs of the program, each chosen by its test name (scripts/road soak, soak-tsan). Not
// CTest cases: their runs take minutes.
// - The recording soak: the four sources of the three-wavelength rig record at their rates for
//   NORV_SOAK_MINUTES minutes (60 unless set) in one recording; no recorder drops a frame and the
//   AVI files hold every frame the recorders were given. The figures are printed each minute.
// - The sanitizer soak: live video for NORV_SOAK_MINUTES minutes (10 unless set), a short
//   recording of every view once a minute, and the resident size sampled each minute. It fails
//   when a recording does not start or end, or when the resident size grows beyond the first
//   minute's by more than a tenth.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "road_program.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"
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

// NORV_SOAK_MINUTES, or `unset` minutes.
int SoakMinutes(int unset)
{
    const char* text = std::getenv("NORV_SOAK_MINUTES");
    return text ? std::max(1, std::atoi(text)) : unset;
}

TEST(RoadSoak, live_video_with_a_recording_every_minute_keeps_its_resident_size)
{
    NORV_REQUIRE_DISPLAY();
    const int minutes = std::max(2, SoakMinutes(10));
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

TEST(RoadSoak, four_sources_record_at_their_rates_without_losing_a_frame)
{
    NORV_REQUIRE_DISPLAY();
    const int minutes = SoakMinutes(60);
    norv::test::ScopedUserFolders users;
    norv::test::TempDir dir;
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitUntil([] { return LiveViews().size() >= 4; })) << LastLogLines();
    const std::vector<int> views = LiveViews();
    const std::filesystem::path folder = dir.path() / "rec";
    UseRoadExperiment(*program.Frame(), folder);

    PressOkOnDialogs dialogs;
    ASSERT_TRUE(program.Command(kRecord));
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(views.begin(), views.end(), [](int v) { return GetSourceProcessor(v)->IsRecordStarted(); });
    })) << (program.prompts.messageBoxes.empty() ? "" : program.prompts.messageBoxes.back().text) << LastLogLines();
    // Per view: frames processed, frames the recorder was given, written to the AVI, left out
    // because the queue was full, and missed by the camera timing; per camera the frames it took;
    // and how often the rig's clock skipped triggers.
    const auto report = [&](const char* when) {
        std::printf("soak %s:", when);
        for (int v : views) {
            QVX_SourceProcessor* p = GetSourceProcessor(v);
            if (CVideoRecorder* r = p->GetVideoRecorder())
                std::printf(" view %d processed %d given %d written %d queue-full %d missed %d;", v,
                            p->GetFramesProcessed(), r->GetFramesOffered(), r->GetFramesWritten(),
                            r->GetRingDroppedFrames(), r->GetDroppedFrames());
        }
        if (const std::shared_ptr<rig::Rig> rig = rig::ActiveRig()) {
            std::printf(" cameras took");
            for (const auto& c : rig->Cameras())
                std::printf(" %u", c->FramesTaken());
            std::printf("; rig clock skips %llu", static_cast<unsigned long long>(rig->ClockSkips()));
        }

        std::printf("\n");
        std::fflush(stdout);
    };
    for (int m = 0; m < minutes; ++m) {
        WaitUntil([] { return false; }, 60);
        char when[32];
        std::snprintf(when, sizeof when, "minute %d", m + 1);
        report(when);
        for (int v : views)
            ASSERT_TRUE(GetSourceProcessor(v)->IsRecordStarted()) << "view " << v << " stopped recording";
    }
    ASSERT_TRUE(program.Command(kStop));
    ASSERT_TRUE(WaitUntil([&] {
        return std::none_of(views.begin(), views.end(), [](int v) {
            CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder();
            return r && r->IsRecording();
        });
    }));
    for (int v : views) {
        CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder();
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(r->WaitForPendingStop());
    }
    report("end");
    for (int v : views) {
        CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder();
        const CVideoRecorder::StopCounts counts = r->GetLastStopCounts();
        EXPECT_EQ(r->GetDroppedFrames(), 0) << "view " << v << ": frames missed by the camera timing";
        EXPECT_EQ(counts.dropped, 0) << "view " << v << ": frames left out, the queue full";
        EXPECT_GT(counts.written, 0) << "view " << v;
        EXPECT_EQ(counts.written, counts.captured) << "view " << v;
        CAviReader reader;
        reader.Open(r->GetAviPath());
        EXPECT_TRUE(reader.IsOpenedOk()) << r->GetAviPath();
        std::printf("soak view %d: %d frames given, %d written, AVI %s holds %d frames at %.2f fps\n", v,
                    counts.captured, counts.written, r->GetAviPath().c_str(), reader.GetFrameCount(),
                    reader.GetFrameRate());
        EXPECT_EQ(reader.GetFrameCount(), counts.captured) << "view " << v << ": the AVI holds every frame given";
    }
    std::fflush(stdout);
    program.Close();
}

} // namespace
