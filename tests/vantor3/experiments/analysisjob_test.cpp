/*
 * Analyses small synthetic tracks and checks the times, lengths, group statistics, labels and
 * posted messages that come out. Tests write their track files first; then the groups are
 * prepared, the job is begun and the sessions are replayed, in that order, because each step works
 * on what the one before left in the shared list. Run does the three steps on the calling thread,
 * while the cancellation test hands the last one to a worker thread. Results are then read by
 * group index and element index, 0 for the global element and 1 for the zone. Interval,
 * calibration and callbacks are set before the replay starts.
 */
#include "exports_fixture.h"

#include "vantor3/experiments/jobthreads.h"

#include <cmath>

using namespace exports_test;

namespace {

// Sessions on camera 0 grouped by one integer variable; the analysis elements are the global
// element and one zone element, with an analysis event of view 0 on that zone.
class AnalysisJob : public ExportsFixture {
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        auto v = std::make_unique<QVX_IntDescr>();
        v->SetName("Group");
        Exp().m_sessionVars.push_back(std::move(v));
        QVX_SourceProcessor& p = *processors[0];
        p.SetTrackingMode(1);
        {
            // The inner block ends the lock once zone and event are complete, before the element
            // list is rebuilt from them.
            QVX_ProcessorLock lock(p);
            p.AddStaticZone()->label = "Zone 1";
            // The rectangle is given by centre and half size: 5 - 2 = 3 to 5 + 2 = 7. A body that
            // starts at x = 0 and moves along y = 10 passes through it once, hence the single
            // entry expected below.
            p.AddZoneRectangle(0, 5.f, 10.f, 2.f, 20.f, 0.f, 3);  // x 3..7
            p.RebuildScene();
            p.AddAnalysisEvent();
            p.SetAnalysisEventTarget(0, 0);
            p.SetAnalysisEventZone(0, 0);
        }
        GlobalAnalElemList().Rebuild(1, 0);
    }
    // A body track of `records` records 1/rate s apart moving one pixel to the right each.
    void AddMovingSession(int number, int records, double rate, int group = 1)
    {
        const std::string name = "S" + std::to_string(number) + ".kttk";
        QVX_Trial& s = AddSession(number, 0, name);
        auto g = std::make_unique<QVX_IntDescr>();
        // This value belongs to the variable at the same index, "Group". Sessions given the same
        // number land in one group, which is the default here.
        g->SetValue(group);
        s.m_values.push_back(std::move(g));
        std::vector<QVX_TrackRecord> r;
        // The last record lies at (records - 1) / rate seconds and x = records - 1. So 11 records
        // at rate 1 make 10 s and 10 pixels, not 11.
        for (int i = 0; i < records; ++i)
            r.push_back(Rec(i, i / rate, {static_cast<float>(i), 10.f}));
        WriteTrack(name, Header(3, 1), r);
    }
    void Run(int grouping = 0)
    {
        // The grouping is an index into the session variables: 0 groups by "Group", -1 by no
        // variable, so that a session forms its own group.
        Exp().m_groupingDescr = grouping;
        list.PrepareAnalysisGroups();
        list.BeginAnalysisJob(window);
        list.RunSessionAnalysis();
    }
    // Neither index is checked, so a test that is unsure of the group count asserts it first.
    const QVX_GroupResult& Result(int group, int element) { return list.m_groups[group]->m_results[element]; }
};

} // namespace

TEST_F(AnalysisJob, two_sessions_of_10_and_20_s_give_mean_15_and_sd_7071)
{
    // Mean (10 + 20) / 2 = 15. The deviation divides by n - 1: sqrt((25 + 25) / 1) = 7.0711, where
    // dividing by n would give 5. Both bodies move 1 pixel a second, so the mean speed is 1.
    AddMovingSession(0, 11, 1.0);
    AddMovingSession(1, 21, 1.0);
    Run();
    ASSERT_EQ(list.m_groups.size(), 1u);
    const QVX_GroupResult& g = Result(0, 0);
    ASSERT_EQ(g.sessions.size(), 2u);
    EXPECT_DOUBLE_EQ(g.sessions[0].time, 10.0);
    EXPECT_DOUBLE_EQ(g.sessions[1].trackLength, 20.0);
    EXPECT_DOUBLE_EQ(g.stats[0].mean, 15.0);
    EXPECT_NEAR(g.stats[0].sd, 7.0711, 1e-4);
    EXPECT_DOUBLE_EQ(g.stats[2].mean, 1.0);
    EXPECT_EQ(g.stats[1].longLabel, "Total Track Length (pix) for CG");
    EXPECT_EQ(g.stats[2].longLabel, "Average Speed (pix/s) for CG");
    const QVX_GroupResult& z = Result(0, 1);
    EXPECT_EQ(z.sessions[0].entries, 1);
    EXPECT_GT(z.sessions[0].time, 0.0);
    EXPECT_EQ(z.stats[2].longLabel, "Average Speed for 'Zone 1' Zone (pix) for CG");
    EXPECT_EQ(z.caption, " for 'Zone 1' Zone for CG");
    EXPECT_TRUE(list.AreAnalysisResultsReady());
    // One 0 for each of the two replayed sessions, then a 2 at the end of the job.
    EXPECT_EQ(Pump(), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(list.m_jobCounter, 2u);
}

TEST_F(AnalysisJob, one_session_group_has_sd_0_and_its_own_values_as_means)
{
    // With n = 1 the divisor n - 1 is 0; the deviation has to come out as 0 and not as NaN.
    AddMovingSession(0, 11, 1.0);
    Run(-1);
    ASSERT_EQ(list.m_groups.size(), 1u);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(Result(0, 0).stats[b].sd, 0.0);
    EXPECT_DOUBLE_EQ(Result(0, 0).stats[1].mean, 10.0);
}

TEST_F(AnalysisJob, interval_10_to_20_s_at_30_fps_replays_records_300_to_599)
{
    // 10 s * 30 = record 300, and record 600 at exactly 20 s is left out. The 300 records replayed
    // have 299 steps between them: 299 / 30 s and 299 pixels.
    AddMovingSession(0, 900, 30.0);
    list.m_wholeSession = 0;
    list.m_startTotal = 10.0;
    list.m_endTotal = 20.0;
    Run();
    EXPECT_NEAR(Result(0, 0).sessions[0].time, 299.0 / 30.0, 1e-9);
    EXPECT_DOUBLE_EQ(Result(0, 0).sessions[0].trackLength, 299.0);
}

TEST_F(AnalysisJob, whole_session_flag_replays_every_record_whatever_the_interval)
{
    AddMovingSession(0, 900, 30.0);
    list.m_wholeSession = 1;
    // The interval stays set to show that the flag overrides it: all 900 records give 899 steps.
    list.m_startTotal = 10.0;
    list.m_endTotal = 20.0;
    Run();
    EXPECT_NEAR(Result(0, 0).sessions[0].time, 899.0 / 30.0, 1e-9);
    EXPECT_DOUBLE_EQ(Result(0, 0).sessions[0].trackLength, 899.0);
}

TEST_F(AnalysisJob, interval_beyond_the_session_leaves_zero_records)
{
    // The last record is at 29 / 30 s, well before the start at 5 s. The session stays in the
    // group with zeros.
    AddMovingSession(0, 30, 30.0);
    list.m_wholeSession = 0;
    list.m_startTotal = 5.0;
    list.m_endTotal = 9.0;
    Run();
    EXPECT_EQ(Result(0, 0).sessions[0].time, 0.0);
    EXPECT_EQ(Result(0, 0).stats[0].mean, 0.0);
}

TEST_F(AnalysisJob, centimetre_calibration_gives_metres_and_m_labels)
{
    processors[0]->SetScaleCalibration(OneBar(0, 10.0));  // 0.1 cm per pixel
    processors[0]->SetScaleCalibrationUsed(true);
    AddMovingSession(0, 11, 1.0);
    Run();
    // 10 pixels * 0.1 cm = 1 cm = 0.01 m.
    EXPECT_NEAR(Result(0, 0).sessions[0].trackLength, 0.01, 1e-12);
    EXPECT_EQ(Result(0, 0).stats[1].longLabel, "Total Track Length (m) for CG");
    EXPECT_EQ(Result(0, 0).stats[2].longLabel, "Average Speed (m/s) for CG");
    EXPECT_EQ(Result(0, 1).stats[1].longLabel, "Track Length for 'Zone 1' Zone (m) for CG");
}

TEST_F(AnalysisJob, led_track_without_averaged_centre_or_led_gives_duration_and_speed_0)
{
    QVX_AnalElemBasic& global = *GlobalAnalElemList().GetElement(0);
    // With the averaged centre off and no LED chosen there is no position to follow, so even the 2
    // s between the two records do not count as duration.
    global.m_averagedCentre = 0;
    global.m_led = -1;
    QVX_Trial& s = AddSession(0, 0, "L.kttk");
    s.m_values.push_back(std::make_unique<QVX_IntDescr>());
    WriteTrack("L.kttk", Header(1, 2), {Rec(0, 0.0, {1.f, 1.f, 5.f, 5.f}), Rec(1, 2.0, {2.f, 1.f, 6.f, 5.f})});
    Run();
    EXPECT_EQ(Result(0, 0).sessions[0].time, 0.0);
    EXPECT_EQ(Result(0, 0).sessions[0].speed, 0.0);
}

TEST_F(AnalysisJob, excluded_or_missing_sessions_keep_zero_records_and_count_in_n)
{
    AddMovingSession(0, 11, 1.0);
    AddMovingSession(1, 21, 1.0);
    Exp().m_groupingDescr = 0;
    list.PrepareAnalysisGroups();
    // The track disappears after grouping, so the session is already a member of its group. It
    // keeps zeros and still counts: (10 + 0) / 2 = 5, and just one 0 is posted.
    fs::remove(dir.path() / "Exp" / "S1.kttk");
    list.BeginAnalysisJob(window);
    list.RunSessionAnalysis();
    const QVX_GroupResult& g = Result(0, 0);
    ASSERT_EQ(g.sessions.size(), 2u);
    EXPECT_EQ(g.sessions[1].time, 0.0);
    EXPECT_DOUBLE_EQ(g.stats[0].mean, 5.0);
    EXPECT_EQ(Pump(), (std::vector<int>{0, 2}));
}

TEST_F(AnalysisJob, cancelled_job_posts_1_then_still_forms_labels_and_ends_with_2)
{
    AddMovingSession(0, 11, 1.0);
    Exp().m_groupingDescr = 0;
    list.PrepareAnalysisGroups();
    list.BeginAnalysisJob(window);
    // Clearing the flag before the worker starts makes it replay nothing. It posts 1 instead of a
    // 0 for the session, yet the labels are still formed for the results.
    list.SetAnalysisRunning(false);
    // The thread works on this local object, so the test must wait for it to end before leaving.
    QVX_ExportJob job{&list, ""};
    HANDLE t = CreateThread(nullptr, 0, ExportParameterTableThread, &job, 0, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    EXPECT_EQ(Pump(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Result(0, 0).sessions[0].time, 0.0);
    EXPECT_EQ(Result(0, 0).stats[0].longLabel, "Duration (s)");
}

TEST_F(AnalysisJob, scenes_are_given_back_through_the_refresh_in_the_cameras_configuration)
{
    int refreshed = 0, redrawn = 0;
    env.videoConfig.configuration = VideoConfiguration::Cameras;
    env.refreshBehaviorSourceScenes = [&] { ++refreshed; };
    env.redrawTracking = [&](int) { ++redrawn; };
    AddMovingSession(0, 11, 1.0);
    Run();
    // One refresh for the whole job, but one redraw per view.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(redrawn, kViews);
}
