// The recorded-events workers over recordings of different lengths: a behaviour recording of
// 120 frames at 30 fps beside a fiber recording of 60 frames at 15 fps (the same 4 s). The data
// file has one row per behaviour frame, the fiber columns following the fiber's own frames by
// time; the intervals of an event pass over all frames of its own recording.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/extractor/eventexport.h"
#include "vantor3/extractor/extractdata.h"

using namespace extract;

namespace {

std::vector<std::string> Lines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class EventExportRates : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "fast");
        std::filesystem::create_directories(dir_ / "slow");
        demovideo::Options fast;
        fast.folder = dir_ / "fast";
        fast.frames = 120;
        const demovideo::Result a = demovideo::Write(fast);
        ASSERT_TRUE(a.ok) << a.problem;
        demovideo::Options slow;
        slow.folder = dir_ / "slow";
        slow.frames = 60;
        slow.framesPerSecond = 15;
        const demovideo::Result b = demovideo::Write(slow);
        ASSERT_TRUE(b.ok) << b.problem;
        std::string why;
        ASSERT_TRUE(behaviour_.Open(a.behaviourFile.string(), &why)) << why;
        ASSERT_TRUE(other_.Open(b.behaviourFile.string(), &why)) << why;
        ASSERT_EQ(behaviour_.FrameCount(), 120);
        ASSERT_EQ(other_.FrameCount(), 60);
        readers_ = {&behaviour_, &other_};
        run_.frameCount = 120;
        run_.running = true;
    }

    norv::test::TempDir dir_;
    ExtractFrameReader behaviour_, other_;
    std::vector<ExtractFrameReader*> readers_;
    ExtractRun run_;
};

TEST_F(EventExportRates, data_rows_follow_the_behaviour_frames_and_intervals_each_recordings_own)
{
    // One event of each recording (no value is stored for them: every state reads off).
    EventExportItem first, second;
    first.kind = second.kind = kZoneEvent;
    first.position = 0;
    second.position = 1;
    first.name = "In A";
    second.name = "In B";
    const std::vector<EventExportItem> items = {first, second};

    QVX_CsvFile data;
    ASSERT_TRUE(data.Open((dir_ / "data.csv").string()));
    std::string why;
    ASSERT_TRUE(WriteEventData(readers_, data, items, ExtractFacts{}, run_, {}, &why)) << why;
    const std::vector<std::string> rows = Lines(dir_ / "data.csv");
    ASSERT_EQ(rows.size(), 120u) << "one row per behaviour frame";
    EXPECT_EQ(rows.front().rfind("1,", 0), 0u) << rows.front();
    EXPECT_EQ(rows.back().rfind("120,", 0), 0u) << rows.back();

    // The intervals pass over 120 behaviour frames and 60 of the other recording.
    QVX_CsvFile intervals;
    ASSERT_TRUE(intervals.Open((dir_ / "intervals.csv").string()));
    std::atomic<std::uint64_t> processed{0};
    ASSERT_TRUE(WriteEventIntervals(readers_, intervals, items, run_, processed, {}, &why)) << why;
    EXPECT_EQ(processed.load(), 180u);
}

}  // namespace
