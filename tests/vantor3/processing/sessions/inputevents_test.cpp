// The input-event data file of a session read back: a hand-built file of the recorder's layout,
// the recorder's own encoding read back, the input events made from its definitions and the
// frame states stored into them, and damaged headers that never allocate beyond the file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "tests/support/temp_dir.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/processing/sessioninputevents.h"
#include "vantor3/recording/recorderfiles.h"

namespace {

// Appends v low byte first: 3 becomes 3, 0, 0, 0. The hand-built layout counts on each number
// taking four bytes.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Two events ("Lever", line 3, red; "Tone", line 7, blue, flag 0) and three frames.
std::vector<std::uint8_t> GoldenFile()
{
    // The header is 12 bytes: four opening bytes, the frame count at offset 4 and the event count
    // at offset 8. The damaged-header test overwrites the two counts at those offsets, so they
    // must stay there.
    std::vector<std::uint8_t> b = {1, 4, 0, 0};
    Put32(b, 3);  // frames
    Put32(b, 2);  // events
    // One definition is 4 + 4 + 52 + 4 + 4 = 68 bytes, so with two events the frame records start
    // at 12 + 2 * 68 = 148.
    auto def = [&](std::uint32_t number, const char* name, std::uint32_t line, std::uint8_t r, std::uint8_t g,
                   std::uint8_t bl, std::uint8_t flag) {
        Put32(b, 0);
        Put32(b, number);
        char text[52] = {};
        std::strncpy(text, name, sizeof text - 1);
        b.insert(b.end(), text, text + sizeof text);
        Put32(b, line);
        b.insert(b.end(), {r, g, bl, flag});
    };
    def(0, "Lever", 3, 255, 0, 0, 1);
    def(1, "Tone", 7, 0, 0, 255, 0);
    // Each record is a frame number, an 8-byte time and one state byte per event: 14 bytes here.
    // Three of them bring the file to 148 + 42 = 190 bytes.
    for (std::uint32_t f = 0; f < 3; ++f) {
        Put32(b, f);
        const double t = f / 20.0;
        std::uint8_t tb[8];
        std::memcpy(tb, &t, 8);
        b.insert(b.end(), tb, tb + 8);
        // Event 0 is on in frame 1 alone and event 1 from frame 1 onwards, so swapped events or a
        // shifted frame show up in the states read back.
        b.push_back(f == 1 ? 1 : 0);
        b.push_back(f >= 1 ? 1 : 0);
    }
    return b;
}

std::string Write(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = (dir / name).string();
    // The stream is a temporary, so it is closed and its bytes are flushed at the end of this
    // statement, before a caller opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

class InputEventFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVX_ExperimentList& list = list_;
        list.m_rootFolder = dir_.path().string() + "/";
        std::filesystem::create_directories(dir_.path() / "Mice");
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Mice";
        auto s = std::make_unique<QVX_Trial>();
        s->m_digitalInputFile = "Session1.ktdi";
        e->m_sessions.push_back(std::move(s));
        e->m_sessions.push_back(std::make_unique<QVX_Trial>());  // no input-event file
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
    }
    // The open data file and the input events are global, not part of the fixture. Left in place
    // they would reach the next test, and the file would still be open while dir_ is destroyed.
    void TearDown() override
    {
        CloseInputEventDataFile();
        DeleteAllInputEvents();
    }

    norv::test::TempDir dir_;
    QVX_ExperimentList list_;
};

TEST_F(InputEventFileTest, golden_file_makes_the_input_events_and_stores_each_frames_states)
{
    Write(dir_.path() / "Mice", "Session1.ktdi", GoldenFile());
    ASSERT_TRUE(LoadSessionInputEvents(list_, 0, true));
    QVX_GlobalEventLists& lists = GlobalEventLists();
    ASSERT_EQ(lists.GetInputEventCount(), 2);
    const QVX_InputEvent& lever = *lists.GetInputEvent(0);
    EXPECT_EQ(lever.GetName(), "Lever");
    EXPECT_EQ(lever.GetLabel(), "IE1");
    EXPECT_EQ(lever.inputLine, 3);
    EXPECT_EQ(lever.color, QVX_MakeColorRef(255, 0, 0));
    EXPECT_EQ(lever.animated, 1);
    EXPECT_EQ(lists.GetInputEvent(1)->GetLabel(), "IE2");
    EXPECT_EQ(lists.GetInputEvent(1)->animated, 0);
    EXPECT_EQ(GetInputEventDataFrameCount(), 3u);

    const std::vector<std::pair<std::uint8_t, std::uint8_t>> expected = {{0, 0}, {1, 1}, {0, 1}};
    for (std::uint32_t f = 0; f < 3; ++f) {
        ReadInputEventFrame(f);
        EXPECT_EQ(lists.GetInputEvent(0)->storedState, expected[f].first) << f;
        EXPECT_EQ(lists.GetInputEvent(1)->storedState, expected[f].second) << f;
    }
    ReadInputEventFrame(3);  // past the end: the states stay
    EXPECT_EQ(lists.GetInputEvent(1)->storedState, 1);

    // Without the trigger box the lines are not taken; a session without a file leaves none.
    ASSERT_TRUE(LoadSessionInputEvents(list_, 0, false));
    EXPECT_EQ(lists.GetInputEvent(0)->inputLine, -1);
    // A failed load still drops what the previous session left: the two events go and the data
    // file closes.
    EXPECT_FALSE(LoadSessionInputEvents(list_, 1, true));
    EXPECT_EQ(lists.GetInputEventCount(), 0);
    EXPECT_FALSE(IsInputEventDataFileOpen());
    ReadInputEventFrame(0);  // nothing open: nothing happens
}

TEST_F(InputEventFileTest, the_recorders_own_encoding_reads_back)
{
    std::vector<RecordingInputEvent> events(3);
    for (int i = 0; i < 3; ++i) {
        events[static_cast<std::size_t>(i)].eventNumber = static_cast<std::uint32_t>(i);
        events[static_cast<std::size_t>(i)].name = "Input " + std::to_string(i);
        events[static_cast<std::size_t>(i)].inputLine = i + 4;
        events[static_cast<std::size_t>(i)].enabled = true;
    }
    std::vector<std::uint8_t> bytes = recfile::EncodeEventHeader(events);
    for (std::uint32_t f = 0; f < 5; ++f) {
        // Event 0 follows the low bit of the frame number, so frame 3 reads back as {1, 0, 1}.
        const std::uint8_t states[3] = {static_cast<std::uint8_t>(f & 1), 0, 1};
        const auto rec = recfile::EncodeEventRecord(f, f * 0.05, states);
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    // The recorder writes the frame count into the header when it closes the file.
    bytes[4] = 5;
    QVX_InputEventDataFile file;
    ASSERT_TRUE(file.Open(Write(dir_.path(), "own.ktdi", bytes)));
    ASSERT_EQ(file.GetEventCount(), 3u);
    EXPECT_EQ(file.GetDefinitions()[2].name, "Input 2");
    EXPECT_EQ(file.GetDefinitions()[2].inputLine, 6);
    EXPECT_EQ(file.GetFrameCount(), 5u);
    std::vector<std::uint8_t> states;
    double t = 0;
    ASSERT_TRUE(file.ReadFrame(3, states, &t));
    EXPECT_EQ(states, (std::vector<std::uint8_t>{1, 0, 1}));
    EXPECT_DOUBLE_EQ(t, 0.15);
    EXPECT_FALSE(file.ReadFrame(5, states));
}

// Damaged headers: counts beyond the file are refused or cut to the records present.
TEST_F(InputEventFileTest, damaged_headers_are_bounded_by_the_file_size)
{
    struct Case {
        const char* what;
        std::uint32_t frames, events;
        std::size_t cut;  // bytes dropped from the end
        bool opens;
        std::uint32_t framesRead;
    };
    // The golden file has 190 bytes with its records from 148. A frame count too high is cut to
    // (190 - 148) / 14 = 3, and five bytes less leave 37 / 14 = 2 whole records. Four events would
    // need 12 + 4 * 68 = 284 bytes before the first record. 0x40000000 * 68 wraps to 0 in 32 bits,
    // so a 32-bit product would let that count pass.
    const Case cases[] = {
        {"intact", 3, 2, 0, true, 3},
        {"frame count far too high", 0xFFFFFFFFu, 2, 0, true, 3},
        {"last record cut short", 3, 2, 5, true, 2},
        {"event count far too high", 3, 0x40000000u, 0, false, 0},
        {"event count a little too high", 3, 4, 0, false, 0},
        {"no events", 3, 0, 0, true, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = GoldenFile();
        std::memcpy(bytes.data() + 4, &c.frames, 4);
        std::memcpy(bytes.data() + 8, &c.events, 4);
        // Without events there are no definitions and a record shrinks to 12 bytes, so the file is
        // cut to 12 + 36 = 48 bytes. The bytes left are not real records; the case rests on the
        // size alone.
        if (c.events == 0)
            bytes.resize(12 + 3 * 12);
        bytes.resize(bytes.size() - c.cut);
        QVX_InputEventDataFile file;
        EXPECT_EQ(file.Open(Write(dir_.path(), "damaged.ktdi", bytes)), c.opens) << c.what;
        EXPECT_EQ(file.GetFrameCount(), c.framesRead) << c.what;
    }
    // Shorter than its header.
    QVX_InputEventDataFile file;
    EXPECT_FALSE(file.Open(Write(dir_.path(), "short.ktdi", {1, 4, 0})));
}

TEST_F(InputEventFileTest, mutated_files_never_crash_and_never_read_past_their_end)
{
    const std::vector<std::uint8_t> golden = GoldenFile();
    // The seed is fixed, so a failing round comes back the same on the next run.
    std::mt19937 random(23);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = golden;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < flips; ++k)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        Write(dir_.path() / "Mice", "Session1.ktdi", bytes);
        if (LoadSessionInputEvents(list_, 0, true)) {
            const std::uint32_t frames = GetInputEventDataFrameCount();
            // Each record takes 12 bytes plus one per event, so the frames reported cannot need
            // more bytes than the file has. The 64-bit product keeps a huge frame count from
            // wrapping and passing unnoticed.
            EXPECT_LE(static_cast<std::uint64_t>(frames) * (12 + GlobalEventLists().GetInputEventCount()), bytes.size());
            for (std::uint32_t f = 0; f < std::min<std::uint32_t>(frames + 2, 8); ++f)
                ReadInputEventFrame(f);
        }
    }
}

}  // namespace
