// Long live runs of the program, each chosen by its test name (scripts/road soak, soak-tsan). Not
// CTest cases: their runs take minutes.
// - The recording soak: the four sources of the three-wavelength rig record at their rates for
//   NORV_SOAK_MINUTES minutes (60 unless set) in one recording; no recorder drops a frame and the
//   AVI files hold every frame the recorders were given. The figures are printed each minute.
// - The sanitizer soak: live video for NORV_SOAK_MINUTES minutes (10 unless set), a short
//   recording of every view once a minute, and the resident size sampled each minute. It fails
//   when a recording does not start or end, or when the program's resident size grows beyond the
//   first minute's by more than a tenth. In a ThreadSanitizer build the program's part leaves out
//   the regions the tool keeps for itself (see ToolRegions); the whole figure is printed too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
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

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// The address ranges that the ThreadSanitizer runtime of x86-64 Linux reserves for itself: the
// shadow of the application's memory, the metadata of heap blocks and synchronisation objects,
// and the threads' traces. The program maps nothing there. The shadow grows with every page the
// program has ever touched (a freed block keeps its shadow, marked as freed, until the tool
// flushes it), so a program whose own memory stays flat still shows a resident size that climbs
// for minutes in these ranges. Empty in the other builds.
struct AddressRange {
    std::uintptr_t begin, end;
};
#if defined(__SANITIZE_THREAD__) && defined(__x86_64__)
constexpr AddressRange kToolRegions[] = {
    {0x010000000000, 0x200000000000}, // shadow
    {0x300000000000, 0x400000000000}, // metadata
    {0x600000000000, 0x620000000000}, // traces
};
#else
constexpr AddressRange kToolRegions[] = {{0, 0}};
#endif

// The resident set of this process in KiB (the Rss lines of /proc/self/smaps), and the part of
// it that lies in the sanitizer's own regions.
struct Resident {
    long total = 0;
    long tool = 0;
    long Program() const { return total - tool; }
};

Resident ReadResident()
{
    Resident r;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inTool = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0, end = 0;
        // A mapping's header ("begin-end perms ..."); its fields follow as "Name: value kB".
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &begin, &end) == 2) {
            inTool = std::any_of(std::begin(kToolRegions), std::end(kToolRegions),
                                 [&](const AddressRange& t) { return begin >= t.begin && end <= t.end; });
            continue;
        }
        if (line.rfind("Rss:", 0) == 0) {
            const long kib = std::strtol(line.c_str() + 4, nullptr, 10);
            r.total += kib;
            if (inTool)
                r.tool += kib;
        }
    }
    return r;
}

// The bytes of heap blocks the program holds (allocated and not yet freed), in KiB.
long HeapInUseKiB()
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
#endif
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

    std::vector<Resident> resident;
    for (int m = 0; m < minutes; ++m) {
        const auto minuteEnd = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::string why;
        ASSERT_TRUE(RecordEveryView(program, views, 30, &why)) << "minute " << m + 1 << ": " << why;
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(minuteEnd - std::chrono::steady_clock::now());
        WaitUntil([] { return false; }, static_cast<int>(std::max<long long>(1, left.count())));
        resident.push_back(ReadResident());
        const Resident& now = resident.back();
        std::printf("soak: minute %d, resident %ld KiB (the program's %ld KiB, the sanitizer's regions %ld KiB), "
                    "heap in use %ld KiB, frames processed by view 1: %d\n",
                    m + 1, now.total, now.Program(), now.tool, HeapInUseKiB(),
                    GetSourceProcessor(views.front())->GetFramesProcessed());
        std::fflush(stdout);
    }
    program.Close();
    ASSERT_GE(resident.size(), 2u);
    const long first = resident.front().Program(), last = resident.back().Program();
    EXPECT_LE(last, first + first / 10) << "the program's resident size after the first minute " << first
                                        << " KiB, at the end " << last << " KiB";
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
