// Loading a text settings file: header and version checks, refusals, compatibility, apply.
#include "tests/vantor3/settings/textsettings_fixture.h"
#include "vantor3/model/analelem.h"
#include "vantor3/settings/settingstextexport.h"

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class LoadTextTest : public TextSettingsTest {};

TEST_F(LoadTextTest, SecondLoadReplacesTheScene)
{
    const std::string path = Write(std::string(kHeader) + kScene);
    ASSERT_TRUE(LoadTextSettingsFile(reader, path, options, current));
    ASSERT_TRUE(LoadTextSettingsFile(reader, path, options, current));
    EXPECT_EQ(P()->GetZoneCount(), 1);
    EXPECT_EQ(P()->GetEventCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
}

// The media timer that paces file playback is stopped for the whole apply, so the played files
// stay where they are while their sources are cleared and rebuilt, and runs again afterwards.
TEST_F(LoadTextTest, PlaybackTimerIsStoppedWhileTheSourcesAreRebuilt)
{
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene), options, current));
    EXPECT_EQ(steps.timerStops, 1);
    EXPECT_EQ(steps.timerStarts, 1);
    EXPECT_TRUE(steps.timerRunning);
    EXPECT_GT(steps.sourceRefreshes, 0);
    EXPECT_EQ(steps.stepsWhileTimerRuns, 0);
}

TEST_F(LoadTextTest, RefusedHeadersShowTheirMessageAndLeaveTheScene)
{
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene), options, current));
    struct Case {
        std::string text;
        const char* code;
    } cases[] = {
        {"//Kortana Vantor Settings\n//Q 1000 Version\n40\n", "C904"},
        {"//Kortana Application Settings\n//Q 1000 Version\n29\n", "C962"},
        {"//Kortana Application Settings\n//Q 1001 Version\n40\n", "C962"},
        {"", "C904"},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        EXPECT_FALSE(LoadTextSettingsFile(reader, Write(c.text), options, current));
        ASSERT_EQ(prompts.shown.size(), 1u) << c.text;
        EXPECT_EQ(prompts.shown[0].text.substr(0, 4), c.code);
        EXPECT_EQ(P()->GetZoneCount(), 1);
        EXPECT_EQ(P()->GetEventCount(), 1);
    }
}

TEST_F(LoadTextTest, MissingFileLoadsDefaultsOrShowsTheOverlayMessage)
{
    int& defaults = steps.factoryLoads;
    current = "old.txt";
    const std::string missing = (dir.path() / "none.txt").string();
    EXPECT_FALSE(LoadTextSettingsFile(reader, missing, options, current));
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(current, "");
    EXPECT_TRUE(prompts.shown.empty());

    options.loadingOverlay = true;
    current = "old.txt";
    EXPECT_FALSE(LoadTextSettingsFile(reader, missing, options, current));
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(current, "old.txt");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Cannot apply selected overlay, since its settings file \"" + missing + "\" is missing");
}

TEST_F(LoadTextTest, OldHeaderWordsAndVersionThirtyAreAccepted)
{
    // The older header words and version 30, then the header's own lines after its version.
    const std::string header = kHeader;
    const std::string text = std::string("//Taviscan Vantor Settings\n//Q 1000 Version\n30\n") +
                             header.substr(header.find("1\t//Num sources"));
    EXPECT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(LoadTextTest, CheckOnlyModeAppliesNothing)
{
    const std::string path = Write(std::string(kHeader) + kScene);  // frame 320 x 240
    options.checkOnly = true;
    options.configuration = VideoConfiguration::Files;
    EXPECT_TRUE(LoadTextSettingsFile(reader, path, options, current));
    EXPECT_EQ(current, path);
    options.configuration = VideoConfiguration::Cameras;
    EXPECT_TRUE(LoadTextSettingsFile(reader, path, options, current));  // half size fits
    EXPECT_EQ(P()->GetArena(), nullptr);
    EXPECT_EQ(P()->GetFrameRate(), 30);
    const std::string noSize = Write(std::string(kHeader));
    EXPECT_FALSE(LoadTextSettingsFile(reader, noSize, options, current));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Cannot use this settings file, since it doesn't contain information about frame resolution.");
}

TEST_F(LoadTextTest, CompatibilityRefusalsInOrderAndNothingApplied)
{
    options.experimentHasRecordedSessions = true;
    options.applyingOverlay = true;
    options.loadingOverlay = true;
    struct Case {
        int currentMode;
        int fireflies;
        std::string text;
        const char* message;  // null: accepted
    } cases[] = {
        {2, 0, std::string(kHeader) + kScene,
         "Cannot use this overlay, since tracking mode defined there is different from the one in the currently selected "
         "experiment."},
        {1, 0, std::string(kHeader),
         "Cannot use this overlay. The tracking mode is the same as in the currently selected experiment, but some tracking "
         "settings are missing in this overlay."},
        // The motion measure of the file (on) differs from the source's (off).
        {1, 0, std::string(kHeader) + "//Q 1072 Body\n0\n0\n0\n0\n0\n0\n0\n1\n0\n0\n0\n0\n0\n",
         "Cannot use this overlay, since its tracking settings are different from the ones in the currently selected "
         "experiment."},
        {1, 0, std::string(kHeader) + "//Q 1072 Body\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n",
         "Cannot use this overlay, since it doesn't contain information about frame resolution."},
        {1, 0, std::string(kHeader) + "//Q 1072 Body\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n//Q 1039 F\n640\n480\n",
         "Cannot use this overlay, since it has been created for a different framerate than currently selected "
         "experiment."},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        options.currentTrackingMode = c.currentMode;
        options.monochromeFireflyCount = c.fireflies;
        EXPECT_FALSE(LoadTextSettingsFile(reader, Write(c.text), options, current));
        ASSERT_EQ(prompts.shown.size(), 1u) << c.message;
        EXPECT_EQ(prompts.shown[0].text, c.message);
        EXPECT_EQ(P()->GetArena(), nullptr);
        EXPECT_EQ(P()->GetFrameRate(), 30);
    }
}

TEST_F(LoadTextTest, PhotometrySystemLoadsColourMarkersAsExtended)
{
    options.edition = *CVantorEdition::Parse("BCL");
    std::string text = kHeader;
    text.replace(text.find("1\t//Tracking mode"), 1, "3");
    int& mode = steps.runMode;
    TextSettingsLoadResult result;
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current, &result));
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(result.trackingMode, 4);
    EXPECT_EQ(P()->GetTrackingMode(), 4);
}

// After a text load the analysis elements are those of the loaded scene, none of the previous
// one, and a dynamic zone follows its LED at once even when the file left that LED switched off.
TEST_F(LoadTextTest, LoadedSceneBringsItsAnalysisElementsAndTheLedsDynamicZonesFollow)
{
    options.edition = *CVantorEdition::Parse("BCI");
    {
        QVX_ProcessorLock hold(*P());
        P()->ResetArena();
        QVX_DynamicZOI* d = P()->AddDynamicZone();
        ASSERT_NE(d, nullptr);
        d->ledNumber = 1;
        d->markerNumber = -1;
        P()->SetLedActive(1, false);
    }
    const std::string text = SettingsTextExporter().BuildText(1, options.edition);
    QVX_AnalElemList& list = GlobalAnalElemList();
    list.Rebuild(6, 3);  // the elements of a previous, larger scene
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
    ASSERT_EQ(P()->GetZoneCount(), 1);
    EXPECT_EQ(P()->GetAnimal().leds[1].active, 1);
    EXPECT_FALSE(list.HasZoneElement(5));
    EXPECT_FALSE(list.HasSequenceElement(2));
    list.Clear();
}

// Older experiment files carry the Analysis Parameters of each element (block 5001); a block
// whose count does not fit the loaded scene's elements changes none of them.
TEST_F(LoadTextTest, AnalysisElementsOfOlderFilesComeBackWhenTheyFitTheScene)
{
    options.edition = *CVantorEdition::Parse("BCI");
    // The scene's elements: the global one, zone 0, sequence 0.
    const std::string block = "//Q 5001 Analysis elements\n3\n"
                              "0\n2\n-1\n" "1\n-1\n4\n" "0\n-1\n-1\n"
                              "0\n0\n" "0\n1\n0\n"
                              "1\n1\n" "0\n" "1\n0\n1\n" "0\n1\n"
                              "2\n2\n" "0\n" "0\n0\n0\n" "1\n0\n";
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene + block), options, current));
    QVX_AnalElemList& list = GlobalAnalElemList();
    ASSERT_EQ(list.GetCount(), 3u);
    const QVX_AnalElemBasic& global = *list.GetElement(0);
    const QVX_AnalElemBasic& zone = *list.GetElement(1);
    const QVX_AnalElemBasic& sequence = *list.GetElement(2);
    EXPECT_EQ(global.m_averagedCentre, 0);
    EXPECT_EQ(global.m_led, 2);
    EXPECT_EQ((std::array<int, 3>{global.m_time, global.m_trackLength, global.m_speed}), (std::array<int, 3>{0, 1, 0}));
    EXPECT_EQ(zone.m_marker, 4);
    EXPECT_EQ((std::array<int, 5>{zone.m_time, zone.m_trackLength, zone.m_speed, zone.m_entries, zone.m_latency}),
              (std::array<int, 5>{1, 0, 1, 0, 1}));
    EXPECT_EQ((std::array<int, 5>{sequence.m_time, sequence.m_trackLength, sequence.m_speed, sequence.m_entries,
                                  sequence.m_latency}),
              (std::array<int, 5>{0, 0, 0, 1, 0}));

    std::string misfit = block;
    misfit.replace(misfit.find("\n3\n"), 3, "\n5\n");
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene + misfit), options, current));
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetElement(0)->m_led, -1);  // the rebuilt element's default
    EXPECT_EQ(P()->GetZoneCount(), 1);
    list.Clear();
}

}  // namespace

namespace {

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// A line lost or doubled shifts every later value of its block: the load refuses the file
// before anything is applied, names the line, and the file stays as it was.
TEST_F(LoadTextTest, ALineLostOrDoubledRefusesTheWholeFileNamingTheLine)
{
    const std::string good = std::string(kHeader) + kScene;
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(good), options, current));
    const int zones = P()->GetZoneCount(), events = P()->GetEventCount(), rate = P()->GetFrameRate();
    const auto lines = SplitLines(good);
    ASSERT_GT(lines.size(), 80u);

    int refusedByLine = 0;
    std::vector<std::string> loaded;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const bool doubled : {false, true}) {
            auto damaged = lines;
            if (doubled)
                damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(i), lines[i]);
            else
                damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(i));
            SCOPED_TRACE((doubled ? "doubled line " : "lost line ") + std::to_string(i + 1) + ": " + lines[i]);
            const std::string text = JoinLines(damaged);
            const std::string path = Write(text);
            prompts.shown.clear();
            current = "kept.txt";
            if (LoadTextSettingsFile(reader, path, options, current)) {
                // A block whose layout follows one of its values can take the shifted lines
                // and end exactly at the next block line: nothing the lines show is wrong.
                loaded.push_back((doubled ? "doubled " : "lost ") + std::to_string(i + 1));
                ASSERT_TRUE(LoadTextSettingsFile(reader, Write(good), options, current));
                continue;
            }
            ASSERT_EQ(prompts.shown.size(), 1u);
            const std::string& shown = prompts.shown[0].text;
            // The first lines are the header's: its own checks refuse those.
            const bool header = shown.rfind("C904", 0) == 0 || shown.rfind("C962", 0) == 0;
            EXPECT_TRUE(header || shown.find("is damaged (line ") != std::string::npos) << shown;
            refusedByLine += !header;
            EXPECT_EQ(current, "kept.txt");
            EXPECT_EQ(P()->GetZoneCount(), zones);
            EXPECT_EQ(P()->GetEventCount(), events);
            EXPECT_EQ(P()->GetFrameRate(), rate);
            EXPECT_EQ(ReadBytes(path), text);
        }
    }
    EXPECT_GT(refusedByLine, 150);
    // Of 180 damaged files one still loads: the tracking event's animation line lost.
    EXPECT_LE(loaded.size(), 2u) << ::testing::PrintToString(loaded);

    // The line named is the damaged file's own: with the arena transparency lost, the view's
    // last two lines take the next block line, and the arena's first value line stands where
    // the next block line should.
    auto lost = lines;
    lost.erase(lost.begin() + 13);
    prompts.shown.clear();
    EXPECT_FALSE(LoadTextSettingsFile(reader, Write(JoinLines(lost)), options, current));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_NE(prompts.shown[0].text.find("line 17: \"0\t//Arena index\" is not a block line"), std::string::npos)
        << prompts.shown[0].text;
    // A value that is not a number where one is expected, and a file that ends inside a block.
    auto word = lines;
    word[12] = "many\t//Num arenas";
    prompts.shown.clear();
    EXPECT_FALSE(LoadTextSettingsFile(reader, Write(JoinLines(word)), options, current));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_NE(prompts.shown[0].text.find("line 13: \"many\t//Num arenas\" is not a whole number"), std::string::npos)
        << prompts.shown[0].text;
    const std::string cut = good.substr(0, good.size() - std::string("240\t//Frame H\n").size());
    prompts.shown.clear();
    EXPECT_FALSE(LoadTextSettingsFile(reader, Write(cut), options, current));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_NE(prompts.shown[0].text.find("the file ends where a whole number was expected"), std::string::npos)
        << prompts.shown[0].text;
    EXPECT_EQ(P()->GetZoneCount(), zones);
}
