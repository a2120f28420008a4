// The experiment paths by version and the job arithmetic.
#include "experiment_fixture.h"

#include "vantor3/experiments/ui/experjobmath.h"
#include "vantor3/experiments/ui/experpaths.h"

#include <gtest/gtest.h>

using experui_test::MakeExperiment;

namespace {

// Up to 4.1.1 the master and overlay 1 share the one file R/E/E.ktst; from 4.1.2 on each overlay
// has a folder of its own under Overlays, so the rows sit on both sides of that step.
TEST(ExperimentPaths, settings_files_by_version)
{
    struct Case {
        int major, minor, build;
        const char* master;
        const char* overlay1;  // overlay index 1 (folder number 7)
        const char* included;
    };
    const Case cases[] = {
        {4, 0, 0, "R/E/E.ktst", "R/E/E.ktst", ""},
        {4, 1, 1, "R/E/E.ktst", "R/E/E.ktst", ""},
        {4, 0, 5, "", "", ""},
        {4, 1, 2, "R/E/Overlays/0/E.ktst", "R/E/Overlays/7/E.ktst", ""},
        {4, 1, 3, "R/E/Overlays/0/E.ktst", "R/E/Overlays/7/E.ktst", "R/E/Overlays/7/E.ktes"},
    };
    for (const Case& c : cases) {
        auto e = MakeExperiment("E", c.major, c.minor, c.build);
        QVX_Overlay o;
        o.SetId(7);
        // The added overlay lands at index 1, behind the one the fixture makes, but has id 7. The
        // path must therefore be built from the id: index 1 gives Overlays/7, not Overlays/1.
        e->m_overlays.push_back(o);
        SCOPED_TRACE(std::to_string(c.minor) + "." + std::to_string(c.build));
        EXPECT_EQ(MasterSettingsPath("R/", *e), c.master);
        EXPECT_EQ(OverlaySettingsPath("R/", *e, 1), c.overlay1);
        EXPECT_EQ(OverlayIncludedSessionsPath("R/", *e, 1), c.included);
    }
    auto e = MakeExperiment("E", 4, 1, 3);
    EXPECT_EQ(OverlayAnalysisParamsPath("R/", *e, 0), "R/E/Overlays/0/E.ktap");
    EXPECT_EQ(OverlaySettingsPath("R/", *e, 5), "");  // no such overlay
    EXPECT_EQ(OverlaySettingsPath("R/", *e, -1), "");
    // A root stored with backslashes, or without its final separator, names the same files.
    for (const char* root : {"R\\", "R", "R//"}) {
        EXPECT_EQ(OverlaySettingsPath(root, *e, 0), "R/E/Overlays/0/E.ktst") << root;
        EXPECT_EQ(OverlayFolderPath(root, *e, 0), "R/E/Overlays/0/") << root;
        EXPECT_EQ(ExperimentFilePath(root, *e), "R/E/E.ktxf") << root;
    }
}

TEST(JobArithmetic, percent_truncates_and_an_empty_total_gives_zero)
{
    // 7 * 100 / 9 is 77.7, and the fraction is dropped.
    EXPECT_EQ(JobPercent(7, 9), 77);
    EXPECT_EQ(JobPercent(9, 9), 100);
    EXPECT_EQ(JobPercent(3, 0), 0);
    EXPECT_EQ(JobPercent(4000000000u, 4000000000u), 100);  // no overflow in done * 100
    EXPECT_EQ(JobPercentText(77), "77 %");
}

TEST(JobArithmetic, playback_timer_period_by_file_frame_rate)
{
    // 1000 / 20 gives 50 ms and 1000 / 15 gives 66.6, cut to 66. At 25 frames the plain quotient
    // would be 40, yet 50 is expected: the period does not go below 50 here.
    EXPECT_EQ(PlaybackTimerPeriodMs(20.0), 50);
    EXPECT_EQ(PlaybackTimerPeriodMs(25.0), 50);
    EXPECT_EQ(PlaybackTimerPeriodMs(15.0), 66);
    EXPECT_EQ(PlaybackTimerPeriodMs(0.0), 50);  // an unknown rate does not divide by zero
}

TEST(JobArithmetic, startup_session_mode_rules)
{
    struct Case {
        int startup;
        bool sessions, v2;
        int mode;
    };
    // With sessions present the start-up value stands if v2 is set and falls back to 0 if not.
    // Without sessions the v2 flag alone decides between the rows: 2 with it, 0 without.
    const Case cases[] = {{0, true, true, 0}, {1, true, true, 1}, {1, true, false, 0}, {2, true, true, 2},
                          {2, true, false, 0}, {0, false, true, 2}, {0, false, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(StartupSessionModeFor(c.startup, c.sessions, c.v2), c.mode)
            << c.startup << " " << c.sessions << " " << c.v2;
}

}  // namespace
