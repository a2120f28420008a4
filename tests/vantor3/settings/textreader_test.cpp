// The text settings reader: header, scans and block readers on hand-written files.
#include "tests/vantor3/settings/textsettings_fixture.h"
#include "vantor3/model/experiment.h"

#include <memory>
#include <vector>

namespace {

// Adds nothing to the fixture; the name only groups the tests of this file.
class TextReaderTest : public TextSettingsTest {};

// Both line-end forms are loaded one after the other into the same source. The second load meets
// the scene of the first, so the counts of 1 also show that a load replaces the scene and does not
// add to it.
TEST_F(TextReaderTest, SceneBlocksLandInLiveObjectsWithLfAndCrLf)
{
    for (const std::string& text : {std::string(kHeader) + kScene, WithCrLf(std::string(kHeader) + kScene)}) {
        ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
        QVX_SourceProcessor* p = P();
        // The rate comes from the header's 25; the 0 in the view info block does not replace it.
        EXPECT_EQ(p->GetFrameRate(), 25);
        QVX_Arena* a = p->GetArena();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->name, "My arena");
        EXPECT_EQ(a->outlineColor, (QVX_ZoneColor{0, 0, 1, 255}));  // black stored as red 1
        // The file gives red, green, blue and the live colour holds them in reverse with 255
        // added: 10 20 30 becomes 30, 20, 10, 255.
        EXPECT_EQ(a->fillColor, (QVX_ZoneColor{30, 20, 10, 255}));
        EXPECT_FLOAT_EQ(a->transparency, 0.25f);
        ASSERT_EQ(a->GetShapeCount(), 1);
        EXPECT_EQ(a->GetShape(0)->operation, 0);  // operation 7 becomes 0
        ASSERT_EQ(p->GetZoneCount(), 1);
        EXPECT_EQ(p->GetZone(0)->name, "Corner");
        EXPECT_EQ(p->GetZone(0)->threshold, 1200);
        // The code is built from numbers counted from 1: view 0 and zone index 0 give ZS1.1.
        EXPECT_EQ(p->GetZone(0)->code, "ZS1.1");
        EXPECT_EQ(p->GetZone(0)->outlineColor, (QVX_ZoneColor{1, 0, 0, 255}));
        EXPECT_EQ(p->GetZone(0)->GetShapeCount(), 1);
        ASSERT_EQ(p->GetSequenceCount(), 1);
        // The sequence names zone 0 twice, and both entries are kept.
        EXPECT_EQ(p->GetSequenceZoneCount(0), 2);
        ASSERT_EQ(p->GetEventCount(), 1);
        // The event is found at place 0 although its index line says 4: the order in the file
        // decides, not the index.
        EXPECT_EQ(p->GetEventName(0), "Enter");
        EXPECT_EQ(p->GetEventTarget(0), 3);
        // For target 3 the threshold is an angle, stored in radians. The factor is pi in single
        // precision, widened to double; a full double pi would differ by more than
        // EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(p->GetEventThreshold(0), 90 * 3.1415927410125732 / 180);
        // The file's tolerance of 0 is raised to one degree.
        EXPECT_DOUBLE_EQ(p->GetEventAngleTolerance(0), 3.1415927410125732 / 180);
        EXPECT_EQ(p->GetEventTimeThreshold(0), 62);  // floor(25 x 2.5)
        // The file's signal type 2 arrives as 1.
        EXPECT_EQ(p->GetEventSignalType(0), 1);
        EXPECT_EQ(p->GetEventActiveLed(0), 2);
        EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
        EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->name, "Both");
        // The file asks for bit 3, which is not taken over while the box is closed.
        EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->outputLine, -1);  // trigger box closed
        EXPECT_EQ(reader.frameWidth, 320);
        EXPECT_FALSE(IsSourceLoading(0));
    }
}

TEST_F(TextReaderTest, SkippedBlocksConsumeTheirLinesSoValuesAreNotKeyed)
{
    // A zone block while the behaviour switch is off (edition "B"): its value "    1022" must
    // not open an arena block.
    options.edition = *CVantorEdition::Parse("B");
    // A 1076 block has ten lines after its block line: nine empty ones and then the shape count,
    // here written as "    1022". The four blanks put the number where a block line such as "//Q
    // 1022" has its id, so a reader that lost step would take it for an arena.
    std::string text = std::string(kHeader) + "//Q 1076 Zone\n" + std::string(9, '\n') + "    1022\n" +
                       "//Q 1039 Frame size\n100\n200\n";
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
    EXPECT_EQ(P()->GetZoneCount(), 0);
    EXPECT_EQ(reader.frameWidth, 100);
    EXPECT_EQ(reader.frameHeight, 200);
}

// With view -1 no source is current, so the zone block that follows has no owner. It must not fall
// back to source 0, whose zone list has to stay empty.
TEST_F(TextReaderTest, NegativeViewNumberSelectsNoSource)
{
    // The 1004 view info has six lines; unlike 1101 it carries no camera frame rate.
    std::string text = std::string(kHeader) + "//Q 1004 View info\n-1\n0\n1\n0.5\n0\n0\n" +
                       "//Q 1076 Zone\n0\nZ\n1\n1\n1 1 1\n1 1 1\n0\n0\n10\n0\n";
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
    EXPECT_EQ(P()->GetArena(), nullptr);
    EXPECT_EQ(P()->GetZoneCount(), 0);
}

TEST_F(TextReaderTest, HugeCountsEndWithTheFile)
{
    std::string text = std::string(kHeader) + "//Q 1016 LED\n2000000000\n1\n1\n" +
                       "//Q 1028 Freehand\n0\n0\n0\n//Q 1029 Points\n2147483647\n1 2\n";
    options.edition = *CVantorEdition::Parse("BC");
    // The count is read to the end of the file without allocating for it; the block's lines
    // then run out, so the file is refused whole.
    EXPECT_FALSE(LoadTextSettingsFile(reader, Write(text), options, current));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_NE(prompts.shown[0].text.find("line 13"), std::string::npos) << prompts.shown[0].text;
    EXPECT_FALSE(IsSourceLoading(0));
}

// Out-of-range header values: 12 sources are limited to 8, and tracking mode 7 falls back to 0.
TEST_F(TextReaderTest, HeaderClampsSourcesAndModes)
{
    std::string text = "//Kortana Application Settings\n//Q 1000 Version\n40\n12\n120\n6\n7\n1\n";
    // A second source is needed because the frame rate limit depends on the source type: the
    // header's 120 reaches source 0 unchanged, while the camera source 1 gets 60.
    CreateSource(1)->CreateProcessor(nullptr, nullptr, 640, 480, 1);
    GetSource(1)->SetSourceType(kSourceTypeCamera);
    std::FILE* f = std::fopen(Write(text).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The mode starts at -1 so that the 0 expected below can only have been written by ReadHeader.
    int n = 0, mode = -1;
    EXPECT_EQ(reader.ReadHeader(f, n, mode), 1);
    std::fclose(f);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(GetSourceProcessor(0)->GetFrameRate(), 120);
    EXPECT_EQ(GetSourceProcessor(1)->GetFrameRate(), 60);
}

TEST_F(TextReaderTest, FrameSizeScans)
{
    // 320 x 240 is exactly half of the 640 x 480 the fixture gives source 0.
    const std::string half = std::string(kHeader) + "//Q 1039 Frame size\n320\n240\n";
    const std::string none = std::string(kHeader);
    // Each run writes the file anew and resets the reader, so no frame size is left from the run
    // before. The header is read first because the scans go on from the file's current position.
    auto run = [&](const std::string& text, int which) {
        std::FILE* f = std::fopen(Write(text).c_str(), "rb");
        reader.Reset();
        reader.checkPass = 1;
        int n, m;
        reader.ReadHeader(f, n, m);
        const int r = which == 0 ? reader.CheckFrameSize(f) : which == 1 ? reader.CheckFrameSizeOrScaled(f)
                                                                          : reader.CheckDefaultFrameSize(f);
        std::fclose(f);
        return r;
    };
    // The half size gives 2 in the plain scan but 0 in the scan that allows scaling; a file with
    // no frame-size block gives 1 in both.
    EXPECT_EQ(run(half, 0), 2);
    EXPECT_EQ(run(half, 1), 0);
    EXPECT_EQ(run(half, 2), 2);
    EXPECT_EQ(run(none, 0), 1);
    EXPECT_EQ(run(none, 1), 1);
}

// Damages a valid file at random places. Whether a damaged file is accepted or refused is left
// open; the one demand is that the loading flag of source 0 is cleared again on every way out.
TEST_F(TextReaderTest, FuzzedFilesNeverLeaveASourceLoading)
{
    const std::string base = std::string(kHeader) + kScene;
    std::vector<std::string> lines;
    std::string cur;
    for (char c : base) {
        // The line end stays with its line, so the pieces can later be joined without adding
        // anything.
        cur += c;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        }
    }
    // The fixed seed makes all 200 rounds repeat exactly, so a failing round can be run again.
    std::uint32_t seed = 12345;
    // The comma first steps the generator and then returns its upper 24 bits.
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> m = lines;
        for (int k = 0; k < 3; ++k) {
            // Starts at 8 to leave the eight header lines whole; the remainder keeps the index
            // below the current size, which changes as lines are removed or doubled.
            const std::size_t i = 8 + rnd() % (m.size() - 8);
            switch (rnd() % 3) {
            case 0: m.erase(m.begin() + static_cast<long>(i)); break;
            // The 24-bit number less 1000000 gives values from -1000000 to 15777215, so negative
            // and far too large counts both occur.
            case 1: m[i] = std::to_string(static_cast<int>(rnd()) - 1000000) + "\n"; break;
            // Doubles a line, which puts all lines after it one step out of place.
            default: m.insert(m.begin() + static_cast<long>(i), m[i]); break;
            }
        }
        std::string text;
        for (auto& l : m)
            text += l;
        LoadTextSettingsFile(reader, Write(text), options, current);
        ASSERT_FALSE(IsSourceLoading(0));
    }
}

TEST_F(TextReaderTest, EventVersionsAndConversions)
{
    // 1031: target 4 has no parameter line; seconds become frames, limited to 999.
    std::string v1 = "//Q 1031 Tracking event\n0\nA\n1 1 1\n1\n4\n0\n2.5\n0\n0\n-1\n-1\n0 0\n0 0\n-1\n0\n1\n";
    // Target 2 does have a parameter line, the 7.5. Its time of 100 s at 25 frames per second
    // would be 2500 frames and is limited to 999.
    std::string v1b = "//Q 1031 Tracking event\n1\nB\n1 1 1\n1\n2\n7.5\n0\n100\n0\n0\n-1\n-1\n0 0\n0 0\n-1\n7\n1\n";
    std::string after = "//Q 1039 F\n111\n222\n";
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene + v1 + v1b + after), options, current));
    QVX_SourceProcessor* p = P();
    // The first event comes from kScene, so the two added here are at places 1 and 2.
    ASSERT_EQ(p->GetEventCount(), 3);
    EXPECT_EQ(p->GetEventTarget(1), 4);
    EXPECT_EQ(p->GetEventTimeThreshold(1), 62);
    EXPECT_EQ(p->GetEventTarget(2), 2);
    // For target 2 the threshold is no angle and stays 7.5, without the conversion to radians seen
    // for target 3.
    EXPECT_DOUBLE_EQ(p->GetEventThreshold(2), 7.5);
    EXPECT_EQ(p->GetEventTimeThreshold(2), 999);
    EXPECT_EQ(p->GetEventSignalType(2), 0);  // 7 keeps the default
    // The scene's own frame-size block gave 320 before; the later block wins.
    EXPECT_EQ(reader.frameWidth, 111);      // every line consumed in step
}

TEST_F(TextReaderTest, DynamicZoneThresholdInSeconds)
{
    // A 1024 block gives its threshold in seconds, followed by the LED and marker numbers. The
    // text serves as a format string, so a percent sign may stand only where the threshold goes.
    const std::string zone = "//Q 1024 Zone\n0\nD\n1\n0\n1 2 3\n1 2 3\n%s\n2\n-1\n0\n";
    auto make = [&](const char* t) {
        char buf[256];
        std::snprintf(buf, sizeof buf, zone.c_str(), t);
        return std::string(buf);
    };
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene + make("2.5") + make("40")), options, current));
    // Both added zones have index 0 and still become two zones, next to the static one from kScene
    // at place 0.
    ASSERT_EQ(P()->GetZoneCount(), 3);
    EXPECT_EQ(P()->GetZone(1)->threshold, 62);  // 25 fps from the header
    // 40 s at 25 frames per second would be 1000 frames, one above the limit.
    EXPECT_EQ(P()->GetZone(2)->threshold, 999);
    EXPECT_EQ(P()->GetZone(1)->code, "ZD1.1");
    // The LED number belongs to the derived class, so the cast also proves that a dynamic zone was
    // made.
    auto* dz = dynamic_cast<QVX_DynamicZOI*>(P()->GetZone(1));
    ASSERT_NE(dz, nullptr);
    EXPECT_EQ(dz->ledNumber, 2);
}

TEST_F(TextReaderTest, CheckPassChangesNoFrameRate)
{
    const std::string text = std::string(kHeader) + "//Q 1101 View info\n0\n0\n50\n1\n0.5\n0\n0\n";
    std::FILE* f = std::fopen(Write(text).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    reader.checkPass = 1;
    int n, m;
    reader.ReadHeader(f, n, m);
    EXPECT_EQ(reader.CheckTrackingSettings(f, 1), 2);
    std::fclose(f);
    // The processor keeps its own 30, neither the header's 25 nor the 50 of the view info.
    EXPECT_EQ(P()->GetFrameRate(), 30);
}

TEST_F(TextReaderTest, ScansConsumeSceneBlocksAndChangeNothing)
{
    // The zone's name line looks like a frame-size block line; keyed, it would give a frame
    // size of 1 x 1.
    std::string text = std::string(kHeader) + kScene;
    // The new name has four characters before its number, like a block line. Taken for one, the
    // outline and fill lines after it, both 1, would be read as width and height.
    text.replace(text.find("Corner\t//Zone name"), 6, "abcd1039");
    std::FILE* f = std::fopen(Write(text).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    reader.applyScene = reader.applyBehavior = reader.applyInputEvents = 1;  // even so
    int n, m;
    // Needed for the header alone: read outside a check pass, it would set the frame rate to 25
    // and the last check would fail.
    reader.checkPass = 1;
    reader.ReadHeader(f, n, m);
    reader.checkPass = 0;  // the scan is a check pass whatever the caller set
    EXPECT_EQ(reader.CheckFrameSizeOrScaled(f), 0);
    std::fclose(f);
    EXPECT_EQ(reader.frameWidth, 320);
    EXPECT_EQ(P()->GetArena(), nullptr);
    EXPECT_EQ(P()->GetEventCount(), 0);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);
    EXPECT_EQ(P()->GetFrameRate(), 30);
}

TEST_F(TextReaderTest, SessionsBlockIncludesTheListedSessionsOfTheCurrentExperiment)
{
    // Sessions 0 to 4 of which 1, 3 and 4 are excluded; the block's list goes through one walk
    // in ascending order, and the frame-size block after it must still be read in step.
    struct Case {
        // Shown by SCOPED_TRACE, so that a failure inside the loop tells which case it belongs to.
        const char* name;
        // The lines directly after the block line: a count and then that many session numbers, or
        // no list at all.
        std::string list;
        bool current;
        // The expected include flags in session order; sessions that the file does not list keep
        // the flag they had.
        std::vector<int> included;
    };
    const std::vector<Case> cases = {
        {"numbers 3 and 4", "2\t//count\n3\n4\n", true, {1, 0, 1, 1, 1}},
        {"a number already included and one no session has", "3\n2\n3\n7\n", true, {1, 0, 1, 1, 0}},
        {"an older block line at once", "", true, {1, 0, 1, 0, 0}},
        {"a block line of this program at once", "QVX_1039\t//Frame size\n100\n200\n", true, {1, 0, 1, 0, 0}},
        {"no current experiment", "2\n3\n4\n", false, {1, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVX_ExperimentList list;
        auto e = std::make_unique<QVX_Experiment>();
        for (int n = 0; n < 5; ++n) {
            auto t = std::make_unique<QVX_Trial>();
            t->m_sessionNumber = n;
            t->m_include = (n == 1 || n >= 3) ? 0 : 1;
            e->m_sessions.push_back(std::move(t));
        }
        list.m_experiments.push_back(std::move(e));
        // Index -1 stands for no current experiment; the block's lines are then consumed without
        // changing a flag.
        list.SetCurrentExperimentIndex(c.current ? 0 : -1);
        // Set again in every round because each round builds its own list.
        reader.SetExperimentList(&list);
        // Searching backwards from position 0 tests whether the list starts with "QVX_". That case
        // brings its own frame-size block, so none is added.
        const std::string text = std::string(kHeader) + "//Q 5000 Sessions included\n" + c.list +
                                 (c.list.rfind("QVX_", 0) == 0 ? "" : "//Q 1039 Frame size\n100\n200\n");
        ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
        std::vector<int> included;
        for (const auto& t : list.m_experiments[0]->m_sessions)
            included.push_back(t->m_include);
        EXPECT_EQ(included, c.included);
        EXPECT_EQ(reader.frameWidth, 100);
        EXPECT_EQ(reader.frameHeight, 200);
    }
}

TEST_F(TextReaderTest, SessionsBlockInAScanChangesNoFlag)
{
    QVX_ExperimentList list;
    auto e = std::make_unique<QVX_Experiment>();
    e->m_sessions.push_back(std::make_unique<QVX_Trial>());
    // Excluded before the scan. The block lists session 0, so a scan that applied it could turn
    // the flag to 1.
    e->m_sessions[0]->m_include = 0;
    list.m_experiments.push_back(std::move(e));
    list.SetCurrentExperimentIndex(0);
    reader.SetExperimentList(&list);
    std::FILE* f = std::fopen(Write(std::string(kHeader) + "//Q 5000 Sessions\n1\n0\n//Q 1039 Frame size\n320\n240\n").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int n, m;
    reader.checkPass = 1;
    reader.ReadHeader(f, n, m);
    EXPECT_EQ(reader.CheckFrameSizeOrScaled(f), 0);
    std::fclose(f);
    EXPECT_EQ(list.m_experiments[0]->m_sessions[0]->m_include, 0);
}

}  // namespace
