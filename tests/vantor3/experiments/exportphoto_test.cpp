/*
 * Exports fiber photometry to CSV, with or without the behaviour track, and compares the text and
 * the posted messages with expected ones. The fixture describes a two-wavelength session;
 * WritePhoto encodes records and leaves the file open in the reader of its view, and
 * ExportPhotometry reads from those shared readers. Rows are matched by frame number, so a source
 * without a record for a row leaves its cells empty. Edition flags, photometry kind and program
 * version have to agree with each other, and the needed files have to be open, before an export is
 * called; otherwise no file is written.
 */
#include "exports_fixture.h"

#include "vantor3/experiments/jobthreads.h"
#include "vantor3/model/zone.h"
#include "vantor3/model/experimentfiles.h"

using namespace exports_test;

namespace {

using PhotoRecord = QVX_PhotometryDataFile::Record;

PhotoRecord Photo(std::int32_t frame, double t, std::vector<float> fibers, float led)
{
    PhotoRecord r;
    r.frame = frame;
    r.time = t;
    r.fibers = std::move(fibers);
    r.led = led;
    return r;
}

// A two-wavelength session: behaviour camera 0, 465 nm view 1 and 410 nm view 2 with two fibers
// each (pixel counts 50, 60 and 70, 80).
class PhotoExport : public ExportsFixture {
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        // This flag goes with photometry kind 2 below. The three-wavelength tests switch both
        // flags and set kind 1; changing one without the other describes a session that does not
        // match the edition.
        env.twoWavelength = true;
        env.view465 = 1;
        env.view410 = 2;
        env.view560 = 3;
        Exp().m_programVersion = {2, 0, 0, 0};
        Exp().m_photometryKind = 2;
        QVX_Trial& s = AddSession(0, 0, "S.kttk");
        s.m_view465 = 1;
        s.m_view410 = 2;
        s.m_view560 = 3;
        list.SetCurrentSessionIndex(0);
        list.SetExportJobRunning(true);
        // The count runs on across the views, so view 3 gets 90 and 100. The numbers reach the
        // column names, which shows whether a column took its zone from the right view.
        int pixels = 50;
        for (int v = 1; v <= 3; ++v) {
            // The lock covers one view at a time and is released at the end of each pass.
            QVX_ProcessorLock lock(*processors[v]);
            for (int f = 0; f < 2; ++f) {
                QVX_BasicZOI* z = processors[v]->AddStaticZone();
                z->code = "F" + std::to_string(f + 1);
                z->pixelCount = pixels;
                pixels += 10;
            }
        }
    }
    void WritePhoto(int view, const std::vector<PhotoRecord>& records)
    {
        const std::string path = (dir.path() / "Exp" / ("P" + std::to_string(view) + ".ktpt")).string();
        // A failing ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_TRUE(WriteFileReplacing(path, EncodePhotometryDataFile(2, records), nullptr));
        ASSERT_TRUE(photo[view].Open(path));
    }
    // The session's track: `frames` behaviour records at 30 frames a second, the body at
    // (frame, 10).
    void WriteTrackFrames(int frames)
    {
        std::vector<QVX_TrackRecord> track;
        // X is exported as stored, so it names the behaviour frame of a row. The stored y of 10
        // appears as 470.000 in the files.
        for (int i = 0; i < frames; ++i)
            track.push_back(Rec(i, i / 30.0, {static_cast<float>(i), 10.f}));
        WriteTrack("S.kttk", Header(3, 1), track);
    }
    static std::vector<PhotoRecord> Frames(int count, double rate, float base, float led)
    {
        std::vector<PhotoRecord> r;
        // The first fiber rises by 1 per record and the second stays constant, so a cell tells its
        // record: with base 1, record 10 gives 11.00000 and 1.50000.
        for (int i = 0; i < count; ++i)
            r.push_back(Photo(i, i / rate, {base + static_cast<float>(i), base + 0.5f}, led));
        return r;
    }
};

} // namespace

TEST_F(PhotoExport, one_file_two_wavelengths_golden_csv_longer_465_file_labels_the_last_row)
{
    // The values test rounding to five decimals: 1.123456 becomes 1.12346 and 4.0000049 becomes
    // 4.00000. The 465 nm file has one record more, so the third row takes frame and time from it
    // and leaves the 410 nm fibers and LED empty.
    WritePhoto(1, {Photo(0, 0.0, {1.123456f, 2.5f}, 1.f), Photo(1, 0.1, {1.f, 2.f}, 1.f), Photo(2, 0.2, {7.f, 8.f}, 1.f)});
    WritePhoto(2, {Photo(0, 0.0, {3.f, 4.0000049f}, 0.f), Photo(1, 0.1, {5.f, 6.f}, 0.f)});
    list.ExportPhotometry(0, 0, Out("p.csv").string());
    EXPECT_EQ(ReadText(Out("p.csv")),
              Crlf({"Frame,timestamp,RawF_465nm_F1_50pix,RawF_465nm_F2_60pix,RawF_410nm_F1_70pix,RawF_410nm_F2_80pix,"
                    "LED_465nm,LED_410nm",
                    "1,0.00000,1.12346,2.50000,3.00000,4.00000,1,0", "2,0.10000,1.00000,2.00000,5.00000,6.00000,1,0",
                    "3,0.20000,7.00000,8.00000,,,1,"}));
    // One 3 for each data row, then 1 at the end.
    EXPECT_EQ(Pump(), (std::vector<int>{3, 3, 3, 1}));
}

TEST_F(PhotoExport, exporting_twice_gives_identical_files_and_keeps_the_playback_positions)
{
    WritePhoto(1, Frames(5, 30.0, 1.f, 1.f));
    WritePhoto(2, Frames(5, 30.0, 2.f, 0.f));
    PhotoRecord skipped;
    // Two reads move the reader away from the start. The export must begin at record 0 all the
    // same and then put the position back, or playback would jump.
    ASSERT_TRUE(photo[1].ReadRecord(skipped));
    ASSERT_TRUE(photo[1].ReadRecord(skipped));
    const std::int64_t at = photo[1].GetPosition();
    list.ExportPhotometry(0, 0, Out("a.csv").string());
    EXPECT_EQ(photo[1].GetPosition(), at);
    list.ExportPhotometry(0, 0, Out("b.csv").string());
    EXPECT_EQ(ReadText(Out("a.csv")), ReadText(Out("b.csv")));
    // The first data row holds record 0, although the reader stood at record 2 when the export
    // began.
    EXPECT_NE(ReadText(Out("a.csv")).find("\r\n1,0.00000,1.00000"), std::string::npos);
}

TEST_F(PhotoExport, record_after_a_gap_waits_for_its_row_instead_of_being_lost)
{
    WritePhoto(1, Frames(3, 10.0, 1.f, 1.f));
    // Frame 1 is absent at 410 nm. When row 2 is written the reader already meets frame 2; that
    // record has to be held back for row 3, otherwise its 8.00000 would be dropped or land one row
    // too early.
    WritePhoto(2, {Photo(0, 0.0, {9.f, 9.f}, 0.f), Photo(2, 0.2, {8.f, 8.f}, 0.f)});
    list.ExportPhotometry(0, 0, Out("p.csv").string());
    const std::string text = ReadText(Out("p.csv"));
    EXPECT_NE(text.find("\r\n2,0.10000,2.00000,1.50000,,,1,\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n3,0.20000,3.00000,1.50000,8.00000,8.00000,1,0\r\n"), std::string::npos);
}

TEST_F(PhotoExport, with_track_record_10_gives_rows_21_and_22_from_behaviour_frames_20_and_21)
{
    // At half the behaviour rate each photometry record covers two behaviour frames. Record 10, at
    // 10 / 15 = 0.66667 s, covers frames 20 and 21, printed as 21 and 22 because numbering starts
    // at 1. The second line repeats the fiber values but has its own time, 21 / 30 = 0.7 s, and
    // its own X.
    WritePhoto(1, Frames(11, 15.0, 1.f, 1.f));
    WritePhoto(2, Frames(11, 15.0, 2.f, 0.f));
    WriteTrackFrames(22);
    list.ExportPhotometry(0, 1, Out("t.csv").string());
    const std::string text = ReadText(Out("t.csv"));
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "Frame,timestamp,RawF_465nm_F1_50pix,RawF_465nm_F2_60pix,RawF_410nm_F1_70pix,RawF_410nm_F2_80pix,"
              "LED_465nm,LED_410nm,X,Y");
    EXPECT_NE(text.find("\r\n21,0.66667,11.00000,1.50000,12.00000,2.50000,1,0,20.000,470.000\r\n"
                        "22,0.70000,11.00000,1.50000,12.00000,2.50000,1,0,21.000,470.000\r\n"),
              std::string::npos);
    // The header and 22 data lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 23);
}

TEST_F(PhotoExport, per_wavelength_files_append_the_suffix_to_the_path)
{
    WritePhoto(1, {Photo(0, 0.0, {1.f, 2.f}, 1.f), Photo(1, 0.5, {3.f, 4.f}, 1.f)});
    WritePhoto(2, {Photo(0, 0.0, {5.f, 6.f}, 0.f)});
    const std::string base = Out("run.csv").string();
    // The second argument asks for the track, but the separate files carry no X and Y columns, and
    // no track file is needed here. The suffix follows the full name, extension included:
    // run.csv_465nm.csv. Column names drop the wavelength, since the file name has it.
    list.ExportPhotometry(1, 1, base);
    EXPECT_EQ(ReadText(base + "_465nm.csv"),
              Crlf({"Frame,timestamp,RawF_F1_50pix,RawF_F2_60pix,LED", "1,0.00000,1.00000,2.00000,1",
                    "2,0.50000,3.00000,4.00000,1"}));
    EXPECT_EQ(ReadText(base + "_410nm.csv"),
              Crlf({"Frame,timestamp,RawF_F1_70pix,RawF_F2_80pix,LED", "1,0.00000,5.00000,6.00000,0"}));
    // The rows of both files are added up: 2 + 1 = 3, matching the three 3s posted.
    EXPECT_EQ(list.m_rowTotal, 3u);
    EXPECT_EQ(Pump(), (std::vector<int>{3, 3, 3, 1}));
}

TEST_F(PhotoExport, three_wavelength_session_without_560_file_writes_nothing)
{
    env.twoWavelength = false;
    env.threeWavelength = true;
    Exp().m_photometryKind = 1;
    // View 3 gets no file. One absent wavelength stops the whole export before the output is
    // created, and the closing 1 is the only message.
    WritePhoto(1, Frames(2, 30.0, 1.f, 1.f));
    WritePhoto(2, Frames(2, 30.0, 2.f, 0.f));
    list.ExportPhotometry(0, 0, Out("p.csv").string());
    EXPECT_FALSE(fs::exists(Out("p.csv")));
    EXPECT_EQ(Pump(), std::vector<int>{1});
}

TEST_F(PhotoExport, three_wavelengths_with_the_worker_thread)
{
    env.twoWavelength = false;
    env.threeWavelength = true;
    Exp().m_photometryKind = 1;
    WritePhoto(1, Frames(2, 30.0, 1.f, 1.f));
    // A single record at 410 nm leaves the middle cells of row 2 empty, LED included, while the
    // 560 nm values stay in their own columns.
    WritePhoto(2, Frames(1, 30.0, 2.f, 0.f));
    WritePhoto(3, Frames(2, 30.0, 3.f, 1.f));
    // The worker reads this local object, so it has to stay alive until the wait has returned.
    QVX_ExportJob job{&list, Out("p.csv").string(), 0, 0};
    HANDLE t = CreateThread(nullptr, 0, ExportPhotometryThread, &job, 0, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    const std::string text = ReadText(Out("p.csv"));
    EXPECT_NE(text.find(",RawF_560nm_F2_100pix,LED_465nm,LED_410nm,LED_560nm\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n2,0.03333,2.00000,1.50000,,,4.00000,3.50000,1,,1\r\n"), std::string::npos);
    EXPECT_EQ(Pump(), (std::vector<int>{3, 3, 1}));
}

TEST_F(PhotoExport, sessions_that_do_not_fit_the_edition_write_nothing)
{
    WritePhoto(1, Frames(2, 30.0, 1.f, 1.f));
    WritePhoto(2, Frames(2, 30.0, 2.f, 0.f));
    // Both photometry files are open and the kind fits, so the version alone is what stops this
    // export.
    Exp().m_programVersion = {1, 0, 0, 0};  // not written by program version 2
    list.ExportPhotometry(0, 0, Out("p.csv").string());
    EXPECT_FALSE(fs::exists(Out("p.csv")));
    EXPECT_EQ(Pump(), std::vector<int>{1});
}

TEST_F(PhotoExport, with_track_gap_in_the_track_does_not_shift_later_cells)
{
    WritePhoto(1, Frames(3, 15.0, 1.f, 1.f));
    WritePhoto(2, Frames(3, 15.0, 2.f, 0.f));
    // Behaviour frame 1 was not stored.
    WriteTrack("S.kttk", Header(3, 1),
               {Rec(0, 0.0, {0.f, 10.f}), Rec(2, 0.1, {2.f, 10.f}), Rec(3, 0.1, {3.f, 10.f}), Rec(4, 0.1, {4.f, 10.f}),
                Rec(5, 0.1, {5.f, 10.f})});
    list.ExportPhotometry(0, 1, Out("t.csv").string());
    const std::string text = ReadText(Out("t.csv"));
    // Row 2 belongs to the absent behaviour frame 1. It keeps its number, its time half way
    // between the records at 0 and 0.06667 s, and its fiber values; just X and Y are empty. Taking
    // the next stored record instead would move all later positions up a row.
    EXPECT_NE(text.find(",0.000,470.000\r\n2,0.03333,1.00000,1.50000,2.00000,2.50000,1,0,,\r\n3,"), std::string::npos);
    // The sixth row still shows X = 5, the position of behaviour frame 5.
    EXPECT_NE(text.find(",1,0,5.000,470.000\r\n"), std::string::npos);
}

namespace {

// The first cell of every data line (the header line left out); an empty line gives "".
std::vector<std::string> FrameColumn(const std::string& text)
{
    std::vector<std::string> cells;
    std::size_t at = text.find("\r\n");
    // Starts at the break that ends the header and steps from break to break. A break that ends
    // the text opens no further line, so the usual closing CRLF adds no empty cell; text without a
    // break gives an empty list.
    while (at != std::string::npos && at + 2 < text.size()) {
        // If the last line has no break, end is npos: the length below is then cut to the rest of
        // the text, and the loop stops.
        const std::size_t end = text.find("\r\n", at + 2);
        const std::string line = text.substr(at + 2, end - at - 2);
        cells.push_back(line.substr(0, line.find(',')));
        at = end;
    }
    return cells;
}

// Both ends are included; a range with from above to is empty.
std::vector<std::string> Numbered(int from, int to)
{
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i)
        v.push_back(std::to_string(i));
    return v;
}

} // namespace

// A session of 13 records at 465 nm, 12 at 410 nm and 27 behaviour frames (the fiber cameras
// at half the behaviour rate, the recording stopped between their frames): every export has
// one line per recorded frame of the sources it names, numbered from 1 by that frame.
TEST_F(PhotoExport, every_form_has_one_line_per_recorded_frame_of_its_sources)
{
    WritePhoto(1, Frames(13, 15.0, 1.f, 1.f));
    WritePhoto(2, Frames(12, 15.0, 2.f, 0.f));
    WriteTrackFrames(27);

    list.ExportPhotometry(0, 0, Out("one.csv").string());
    // In the common file the longer source sets the number of rows, here 13 from 465 nm.
    EXPECT_EQ(FrameColumn(ReadText(Out("one.csv"))), Numbered(1, 13));
    list.ExportPhotometry(1, 0, Out("w.csv").string());
    EXPECT_EQ(FrameColumn(ReadText(Out("w.csv_465nm.csv"))), Numbered(1, 13));
    EXPECT_EQ(FrameColumn(ReadText(Out("w.csv_410nm.csv"))), Numbered(1, 12));

    // With the track: two lines per photometry row (behaviour frames 1 to 26), then the
    // behaviour frame after the last record, labelled by its own frame and time.
    list.ExportPhotometry(0, 1, Out("t.csv").string());
    const std::string text = ReadText(Out("t.csv"));
    EXPECT_EQ(FrameColumn(text), Numbered(1, 27));
    // 13 records cover 26 behaviour frames, so frame 27 has no photometry. Its four fiber cells
    // and two LED cells are empty, its time is 26 / 30 = 0.86667 s, and X is 26.
    EXPECT_NE(text.find("\r\n27,0.86667,,,,,,,26.000,470.000\r\n"), std::string::npos) << text.substr(text.size() - 200);
}

// The fiber videos end on a frame of their own after the behaviour video's last frame (three
// records at half the rate of five behaviour frames): the last photometry row has one line, not a
// second one without a behaviour frame and with empty X and Y.
TEST_F(PhotoExport, with_track_no_line_follows_the_last_behaviour_frame)
{
    WritePhoto(1, Frames(3, 15.0, 1.f, 1.f));
    WritePhoto(2, Frames(3, 15.0, 2.f, 0.f));
    // Three records could fill 2 * 3 = 6 lines, but there are five behaviour frames. Record 2, at
    // 2 / 15 = 0.13333 s, is paired with frame 4 and gets no second line.
    WriteTrackFrames(5);
    list.ExportPhotometry(0, 1, Out("t.csv").string());
    const std::string text = ReadText(Out("t.csv"));
    EXPECT_EQ(FrameColumn(text), Numbered(1, 5));
    EXPECT_NE(text.find("\r\n5,0.13333,3.00000,1.50000,4.00000,2.50000,1,0,4.000,470.000\r\n"), std::string::npos) << text;
}
