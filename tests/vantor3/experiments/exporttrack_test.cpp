/*
 * Checks the export of the current session's track to CSV, one row per record. The fixture sets
 * the running flag, each test writes a track file and selects a session, and the export then reads
 * records, flips y, applies arena and calibration, and posts notices. Rows are numbered from 1
 * whatever frame numbers the file holds, and missing points become -10000. The last notice is 1 on
 * success, failure and cancellation alike, so the window can rely on it to learn that the job is
 * over.
 */
#include "exports_fixture.h"

#include "vantor3/experiments/jobthreads.h"

#include <limits>

using namespace exports_test;

namespace {

class TrackExport : public ExportsFixture {
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        // These tests call ExportTrack without a Begin call, so the flag is set here; with it
        // cleared, the export stops before its first row.
        list.SetExportJobRunning(true);
    }
};

} // namespace

TEST_F(TrackExport, body_track_with_motion_golden_csv)
{
    // The session names its file with a backslash while the file is written with a slash, so the
    // export has to turn the stored path into one the platform can open.
    AddSession(0, 0, "Results\\Session0.kttk");
    list.SetCurrentSessionIndex(0);
    WriteTrack("Results/Session0.kttk", Header(3, 1, true),
               {Rec(10, 0.0, {100.f, 80.f}, 5.f), Rec(11, 1.0 / 30, {-1.f, 50.f}, 7.f), Rec(12, 2.0 / 30, {0.f, 0.f}, 9.f)});
    list.ExportTrack(Out("track.csv").string());
    // Y counts from the bottom of a 480 line picture: 80 becomes 480 - 80 = 400. The x of -1 makes
    // the whole row missing, its motion value 7 included, while (0, 0) is a real point and gives 0
    // and 480.
    EXPECT_EQ(ReadText(Out("track.csv")), Crlf({"Frame,Time,X,Y,MotionMeasure", "1,0.00000,100.000,400.000,5",
                                                "2,0.03333,-10000,-10000,-10000", "3,0.06667,0.000,480.000,9"}));
    EXPECT_EQ(Pump(), (std::vector<int>{3, 3, 3, 1}));
    EXPECT_EQ(list.m_rowTotal, 3u);
    EXPECT_FALSE(fs::exists(Out("track.csv.tmp")));
}

TEST_F(TrackExport, led_track_lists_active_leds_but_writes_every_recorded_point)
{
    // Recorded with three LEDs; LED 2 was switched off before the export.
    processors[0]->SetLedActive(0, true);
    processors[0]->SetLedActive(1, false);
    processors[0]->SetLedActive(2, true);
    AddSession(0, 0, "S.kttk");
    list.SetCurrentSessionIndex(0);
    // Each point is judged by itself: the second is missing, while the first gives 480 - 470 = 10
    // and the third 480 - 0 = 480.
    WriteTrack("S.kttk", Header(1, 3), {Rec(0, 0.5, {10.f, 470.f, -1.f, 3.f, 20.f, 0.f})});
    list.ExportTrack(Out("leds.csv").string());
    EXPECT_EQ(ReadText(Out("leds.csv")),
              Crlf({"Frame,time,X1,Y1,X3,Y3", "1,0.50000,10.000,10.000,-10000,-10000,20.000,480.000"}));
}

TEST_F(TrackExport, calibrated_body_track_is_in_calibration_units_and_outside_arena_is_missing)
{
    QVX_SourceProcessor& p = *processors[0];
    p.SetScaleCalibration(OneBar(0, 10.0));  // 0.1 cm per pixel
    p.SetScaleCalibrationUsed(true);
    {
        QVX_ProcessorLock lock(p);
        p.AddArenaRectangle(200.f, 200.f, 100.f, 100.f, 0.f, 3);  // 100..300 x 100..300
        p.RebuildScene();
    }
    AddSession(0, 0, "S.kttk");
    list.SetCurrentSessionIndex(0);
    WriteTrack("S.kttk", Header(3, 1), {Rec(0, 0.0, {150.f, 200.f}), Rec(1, 0.1, {20.f, 20.f})});
    list.ExportTrack(Out("cm.csv").string());
    // Y is flipped before it is scaled: 150 * 0.1 = 15 and (480 - 200) * 0.1 = 28. The values stay
    // in centimetres, unlike speeds, which are turned into metres. The second point, (20, 20),
    // lies outside the arena.
    EXPECT_EQ(ReadText(Out("cm.csv")), Crlf({"Frame,Time,X,Y", "1,0.00000,15.000,28.000", "2,0.10000,-10000,-10000"}));
}

TEST_F(TrackExport, points_not_a_number_or_beyond_any_frame_are_written_as_missing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // No arena: every point counts as inside, so only the point's own check can find these missing.
    AddSession(0, 0, "S.kttk");
    list.SetCurrentSessionIndex(0);
    WriteTrack("S.kttk", Header(3, 1),
               {Rec(0, 0.0, {nan, 50.f}), Rec(1, 0.1, {50.f, nan}), Rec(2, 0.2, {inf, 50.f}), Rec(3, 0.3, {1e38f, 50.f}),
                Rec(4, 0.4, {50.f, 3e9f}), Rec(5, 0.5, {100.f, 80.f})});
    list.ExportTrack(Out("hostile.csv").string());
    // The good last record shows that the bad points before it neither stop the export nor upset
    // the rows that follow.
    EXPECT_EQ(ReadText(Out("hostile.csv")),
              Crlf({"Frame,Time,X,Y", "1,0.00000,-10000,-10000", "2,0.10000,-10000,-10000", "3,0.20000,-10000,-10000",
                    "4,0.30000,-10000,-10000", "5,0.40000,-10000,-10000", "6,0.50000,100.000,400.000"}));
}

TEST_F(TrackExport, unusable_sessions_end_the_job_without_a_file_or_with_an_empty_one)
{
    struct Case {
        const char* name;
        const char* track;
        int camera;
        int current;
        bool file;   // an output file is left
        bool warned; // a message box was shown
    };
    const Case cases[] = {
        {"no current session", "S.kttk", 0, -1, false, false},
        {"camera beyond the sources", "S.kttk", 7, 0, false, false},
        {"not a track file name", "S.avi", 0, 0, true, false},
        {"track file missing", "Missing.kttk", 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sessions, notices and prompts pile up on the fixture, so each case clears them first;
        // otherwise session 0 would still be the one from the first case.
        Exp().m_sessions.clear();
        notices.clear();
        prompts.shown.clear();
        AddSession(0, c.camera, c.track);
        list.SetCurrentSessionIndex(c.current);
        // A file name of its own for each case keeps a file left by one case from answering the
        // existence check of another.
        const fs::path out = Out(std::string(c.name) + ".csv");
        list.ExportTrack(out.string());
        EXPECT_EQ(fs::exists(out), c.file);
        if (c.file) {
            EXPECT_EQ(ReadText(out), "");
        }
        EXPECT_EQ(!prompts.shown.empty(), c.warned);
        EXPECT_EQ(Pump(), std::vector<int>{1});
    }
}

TEST_F(TrackExport, cancelled_export_keeps_the_rows_written)
{
    AddSession(0, 0, "S.kttk");
    list.SetCurrentSessionIndex(0);
    WriteTrack("S.kttk", Header(3, 1), {Rec(0, 0.0, {1.f, 1.f}), Rec(1, 0.1, {2.f, 2.f})});
    // Cleared before the first row, so the header is the only line, yet the file is still put in
    // place under its final name.
    list.SetExportJobRunning(false);
    list.ExportTrack(Out("c.csv").string());
    EXPECT_EQ(ReadText(Out("c.csv")), Crlf({"Frame,Time,X,Y"}));
    EXPECT_EQ(Pump(), std::vector<int>{1});
}

TEST_F(TrackExport, output_that_cannot_be_created_is_reported)
{
    AddSession(0, 0, "S.kttk");
    list.SetCurrentSessionIndex(0);
    WriteTrack("S.kttk", Header(3, 1), {Rec(0, 0.0, {1.f, 1.f})});
    list.ExportTrack((dir.path() / "no-folder" / "t.csv").string());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Cannot open file for writing");
    // The title is the environment's displayName, so a change in the fixture's SetUp changes this
    // check too.
    EXPECT_EQ(prompts.shown[0].title, "NorvPhoto");
    EXPECT_EQ(Pump(), std::vector<int>{1});
}

TEST_F(TrackExport, worker_thread_posts_rows_and_end_to_the_window)
{
    AddSession(0, 0, "S.kttk");
    list.SetCurrentSessionIndex(0);
    std::vector<QVX_TrackRecord> recs;
    for (int i = 0; i < 50; ++i)
        recs.push_back(Rec(i, i / 30.0, {static_cast<float>(i), 10.f}));
    WriteTrack("S.kttk", Header(3, 1), recs);
    QVX_ExportJob job{&list, Out("thread.csv").string()};
    HANDLE t = CreateThread(nullptr, 0, ExportTracksThread, &job, 0, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    const std::vector<int> seen = Pump();
    // With fewer than 100 rows each row moves the percentage, so all 50 rows post a notice, and
    // the end notice makes 51.
    ASSERT_EQ(seen.size(), 51u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 3), 50);
    EXPECT_EQ(seen.back(), 1);
}

// The window shows the row index over the total as a percentage: a long export tells it at its
// first row and once a hundredth of its rows after that, not once a row, and ends on its last row.
TEST_F(TrackExport, long_export_posts_a_row_notice_per_hundredth_of_its_rows)
{
    AddSession(0, 0, "S.kttk");
    list.SetCurrentSessionIndex(0);
    std::vector<QVX_TrackRecord> recs;
    // The remainder keeps x below 600, so no row is close to the check for points beyond any
    // frame.
    for (int i = 0; i < 1234; ++i)
        recs.push_back(Rec(i, i / 30.0, {static_cast<float>(i % 600), 10.f}));
    WriteTrack("S.kttk", Header(3, 1), recs);
    list.SetExportJobRunning(true);
    list.ExportTrack(Out("long.csv").string());
    const std::vector<int> seen = Pump();
    // Row index * 100 / 1234 in whole numbers takes the values 0 to 99, which gives 100 notices.
    // The last row, 1233, is still at 99, reached at row 1222, so its own notice makes 101.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 3), 101);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1);
    // The index counts from 0, so it ends one below the total.
    EXPECT_EQ(list.m_rowIndex.load(), 1233u);
    EXPECT_EQ(list.m_rowTotal.load(), 1234u);
}
