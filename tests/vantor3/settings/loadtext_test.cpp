// Loading a text settings file: header and version checks, refusals, compatibility, apply.
#include "tests/vantor3/settings/textsettings_fixture.h"
#include "vantor3/model/analelem.h"
#include "vantor3/settings/settingstextexport.h"

#include <array>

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
    const std::string text = std::string("//Taviscan Vantor Settings\n//Q 1000 Version\n30\n") + (kHeader + 49);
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
        P()->GetAnimal().leds[1].active = 0;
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
