/*
 * Checks the per-frame speed export, which writes one row per frame and one column per included
 * session. Each test writes track files, lets a Begin call or direct assignments set the frame
 * count and the running flag, runs the export and compares the whole CSV text and the posted
 * notices. A speed is the distance between two neighbouring records divided by their time
 * difference, so n records give n - 1 rows. The shortest included track sets the row count, and a
 * speed that cannot be worked out is written as -10000.
 */
#include "exports_fixture.h"

#include "vantor3/experiments/jobthreads.h"
#include "vantor3/model/sessioncalib.h"
#include "vantor3/model/sessionscene.h"
#include "vantor3/processing/sessionload.h"

using namespace exports_test;

namespace {

// The tracks are made so that each rule shows in the output: A repeats the time 0.5, B would lower
// the row count to 2 records if it were not excluded, and C is the shortest included track with 3.
class SpeedExport : public ExportsFixture {
protected:
    // Session 1 on camera 0 (4 records), session 2 excluded, session 3 on camera 1 (3 records).
    void ThreeSessions()
    {
        AddSession(0, 0, "A.kttk");
        AddSession(1, 0, "B.kttk").m_include = 0;
        AddSession(2, 1, "C.kttk");
        WriteTrack("A.kttk", Header(3, 1),
                   {Rec(0, 0.0, {0.f, 0.f}), Rec(1, 0.5, {3.f, 4.f}), Rec(2, 0.5, {6.f, 8.f}), Rec(3, 1.0, {-1.f, 0.f})});
        WriteTrack("B.kttk", Header(3, 1), {Rec(0, 0.0, {0.f, 0.f}), Rec(1, 0.1, {1.f, 1.f})});
        WriteTrack("C.kttk", Header(3, 1),
                   {Rec(0, 0.0, {10.f, 10.f}), Rec(1, 0.25, {10.f, 11.f}), Rec(2, 0.5, {10.f, 12.f})});
    }
};

} // namespace

TEST_F(SpeedExport, included_sessions_golden_csv_with_equal_times_and_missing_points)
{
    // A moves from (0, 0) to (3, 4) in 0.5 s, which is 5 / 0.5 = 10 pixels per second. Its next
    // record has the same time, so there is no interval to divide by and the cell is -10000. C
    // moves 1 pixel in 0.25 s, which is 4. The time column follows A, the first session, as C is
    // only at 0.25 in row 1.
    ThreeSessions();
    list.BeginFrameSpeedJob(window, kMaxVideoSources);
    EXPECT_EQ(list.m_frameCount, 3u);
    list.ExportFrameSpeeds(Out("speed.csv").string());
    EXPECT_EQ(ReadText(Out("speed.csv")),
              Crlf({"Frame,time,Session1_Cam1,Session3_Cam3", "1,0.50000,10.00000,4.00000", "2,0.50000,-10000,4.00000"}));
    // Two sessions by two rows make four cells, each with a notice 0 and a count in m_jobCounter,
    // then the end notice.
    EXPECT_EQ(Pump(), (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(list.m_jobCounter, 4u);
}

TEST_F(SpeedExport, frame_total_counts_only_the_tracks_of_the_sources_that_run)
{
    ThreeSessions();
    // With one video source the camera-1 session (3 records) is not exported: camera 0's 4 count.
    list.BeginFrameSpeedJob(window, 1);
    EXPECT_EQ(list.m_frameCount, 4u);
    list.BeginExportJob(window, 1);
    EXPECT_EQ(list.m_frameCount, 4u);
    list.BeginExportJob(window, 2);
    EXPECT_EQ(list.m_frameCount, 3u);
}

TEST_F(SpeedExport, centimetre_calibration_gives_metres_per_second)
{
    // A's 10 pixels per second become 10 * 0.001 = 0.01 m/s. The inch calibration is not turned
    // into metres: C's 4 pixels per second become 0.4 inch per second.
    ThreeSessions();
    processors[0]->SetScaleCalibration(OneBar(0, 10.0));  // 0.1 cm = 0.001 m per pixel
    processors[0]->SetScaleCalibrationUsed(true);
    processors[1]->SetScaleCalibration(OneBar(1, 10.0));  // 0.1 inch per pixel
    processors[1]->SetScaleCalibrationUsed(true);
    list.BeginFrameSpeedJob(window, kMaxVideoSources);
    list.ExportFrameSpeeds(Out("speed.csv").string());
    EXPECT_EQ(ReadText(Out("speed.csv")),
              Crlf({"Frame,time,Session1_Cam1,Session3_Cam3", "1,0.50000,0.01000,0.40000", "2,0.50000,-10000,0.40000"}));
}

TEST_F(SpeedExport, shortest_track_sets_the_rows_1000_and_900_records_give_899)
{
    std::vector<QVX_TrackRecord> a, b;
    for (int i = 0; i < 1000; ++i)
        a.push_back(Rec(i, i / 30.0, {static_cast<float>(i), 1.f}));
    for (int i = 0; i < 900; ++i)
        b.push_back(Rec(i, i / 30.0, {1.f, static_cast<float>(i)}));
    AddSession(0, 0, "A.kttk");
    AddSession(1, 1, "B.kttk");
    WriteTrack("A.kttk", Header(3, 1), a);
    WriteTrack("B.kttk", Header(3, 1), b);
    list.BeginFrameSpeedJob(window, kMaxVideoSources);
    list.ExportFrameSpeeds(Out("speed.csv").string());
    const std::string text = ReadText(Out("speed.csv"));
    // One header line and rows 1 to 899 make 900 line ends. Both tracks move 1 pixel per 1/30 s,
    // hence 30 in both columns, and the last time is 899 / 30 = 29.96667.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 900);
    EXPECT_NE(text.find("\r\n899,29.96667,30.00000,30.00000\r\n"), std::string::npos);
}

TEST_F(SpeedExport, first_session_without_track_keeps_cells_under_their_headers)
{
    AddSession(0, 0, "");
    AddSession(1, 1, "C.kttk");
    WriteTrack("C.kttk", Header(3, 1), {Rec(0, 0.0, {0.f, 0.f}), Rec(1, 1.0, {0.f, 2.f})});
    // The count and the flag are set directly, without BeginFrameSpeedJob. Frame and time come
    // from the first session, which has no track here, so both cells stay empty, but its speed
    // cell must still be written or the 2.0 would slide under the wrong header.
    list.m_frameCount = 2;
    list.SetFrameSpeedJobRunning(true);
    list.ExportFrameSpeeds(Out("speed.csv").string());
    EXPECT_EQ(ReadText(Out("speed.csv")), Crlf({"Frame,time,Session1_Cam1,Session2_Cam2", ",,-10000,2.00000"}));
}

TEST_F(SpeedExport, unwritable_file_is_reported_and_the_job_ends)
{
    ThreeSessions();
    list.BeginFrameSpeedJob(window, kMaxVideoSources);
    // The folder "none" does not exist, so the open fails before any cell is worked out and only
    // the end notice follows.
    list.ExportFrameSpeeds((dir.path() / "none" / "s.csv").string());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Cannot open file for writing");
    EXPECT_EQ(Pump(), std::vector<int>{1});
}

TEST_F(SpeedExport, worker_thread_stops_when_the_running_flag_is_cleared)
{
    ThreeSessions();
    list.BeginFrameSpeedJob(window, kMaxVideoSources);
    list.SetFrameSpeedJobRunning(false);  // as "Stop Analysis" does
    // The thread gets a pointer to this local, so the test must wait for the thread to end before
    // job goes out of scope and before it reads the file.
    QVX_ExportJob job{&list, Out("speed.csv").string()};
    HANDLE t = CreateThread(nullptr, 0, ExportPerFrameParametersThread, &job, 0, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    EXPECT_EQ(ReadText(Out("speed.csv")), Crlf({"Frame,time,Session1_Cam1,Session3_Cam3"}));
    EXPECT_EQ(Pump(), std::vector<int>{1});
}

TEST_F(SpeedExport, each_cell_uses_the_sessions_own_scene_and_calibration_of_the_current_overlay)
{
    // Version 4.1.2: the session's scene and calibration lie in "Overlays\3\". Its scene moves
    // the arena away from the track and its calibration is in inches.
    Exp().m_versionBuild = 2;
    QVX_Overlay overlay;
    overlay.SetId(3);
    Exp().m_overlays.push_back(overlay);
    list.SetCurrentOverlayIndex(0);
    QVX_SourceProcessor& p = *processors[0];
    {
        // The lock covers the change of the arena and the rebuild together, and the block releases
        // it before the export uses the processor.
        QVX_ProcessorLock lock(p);
        p.AddArenaRectangle(50.f, 50.f, 50.f, 50.f, 0.f, 3);  // 0..100: holds the track
        p.RebuildScene();
    }
    QVX_ProcessorSessionTarget target(p);
    SessionScaleCalibration applied;
    target.SetCalibrationHooks([](SessionScaleCalibration&) { return false; },
                               [&](const SessionScaleCalibration& c) { applied = c; });
    env.sessionSources.count = kViews;
    env.sessionSources.target = [&](int v) -> QVX_SessionTarget* { return v == 0 ? &target : nullptr; };
    SessionScene moved = CaptureSessionScene(p.GetArena());
    // The half width stays 50, so the arena now covers x from 350 to 450 and the track near (10,
    // 10) is outside. With the processor's own arena the cell would hold a speed instead of
    // -10000.
    moved.arenaShapes[0].centerX = 400.f;
    const fs::path folder = dir.path() / "Exp" / "Overlays" / "3";
    fs::create_directories(folder);
    ASSERT_TRUE(WriteSessionSceneFile((folder / "A.ktsc").string(), moved));
    ASSERT_TRUE(WriteSessionCalibrationFile((folder / "A.ktcb").string(), OneBar(1, 10.0)));
    QVX_Trial& s = AddSession(0, 0, "A.kttk");
    s.m_sceneFile = "A.ktsc";
    s.m_calibFile = "A.ktcb";
    WriteTrack("A.kttk", Header(3, 1), {Rec(0, 0.0, {10.f, 10.f}), Rec(1, 1.0, {13.f, 14.f})});
    list.m_frameCount = 2;
    list.SetFrameSpeedJobRunning(true);
    list.ExportFrameSpeeds(Out("speed.csv").string());
    EXPECT_EQ(ReadText(Out("speed.csv")), Crlf({"Frame,time,Session1_Cam1", "1,1.00000,-10000"}));
    EXPECT_EQ(applied, OneBar(1, 10.0));
    // The session's scene stays loaded in the processor after the export; the earlier arena is not
    // put back.
    EXPECT_TRUE(p.GetArena()->ContainsPoint(400, 50));
    EXPECT_FALSE(p.GetArena()->ContainsPoint(10, 10));
}
