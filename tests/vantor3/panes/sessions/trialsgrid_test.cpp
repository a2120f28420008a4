// The sessions grid: duration and value texts, the in-place editors' key rules, the rows of an
// experiment with a session that has no recorded files, and the session files a deletion may
// remove.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/temp_dir.h"
#include "vantor3/experiments/ui/sessionrecordwrite.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/trackformat.h"

#include "vantor3/experiments/ui/sessiondelete.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/sessions/trialsgrid.h"

using namespace trialsgrid;

namespace {

TEST(TrialsGridTexts, durations_values_and_sources)
{
    // Seconds are cut, not rounded: 9.99 gives 9, and 3725.5 is one hour, two minutes and five
    // seconds. A length of 0 is a valid duration; only the negative one becomes "N/A".
    const std::pair<double, const char*> durations[] = {
        {0.0, "00:00:00"}, {9.99, "00:00:09"}, {61.0, "00:01:01"}, {3725.5, "01:02:05"}, {36000.0, "10:00:00"},
        {-1.0, "N/A"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(SessionDurationText(seconds), text) << seconds;

    QVX_FloatDescr number;
    number.SetValue(1234.567f);
    // The cut drops characters without rounding, so "1234.57" turns into "1234.5" and not
    // "1234.6".
    EXPECT_EQ(TrialsValueText(number, true, false), "1234.5");   // a refilled grid cuts to 6 characters
    EXPECT_EQ(TrialsValueText(number, false, false), "1234.57"); // a row added after recording does not
    QVX_IntDescr integer;
    integer.SetValue(-42);
    EXPECT_EQ(TrialsValueText(integer, true, false), "-42");
    QVX_CommentDescr comment;
    comment.SetText("note");
    // The first flag shortens the text and the second asks for comments. Without the second a
    // comment gives an empty text, so the caller has to request it.
    EXPECT_EQ(TrialsValueText(comment, true, false), "");
    EXPECT_EQ(TrialsValueText(comment, false, true), "note");

    // A view of -1 means not used and is left out of the count, so views 465 and 410 make the 2 in
    // "2Ph".
    QVX_Trial s;
    s.m_view465 = 1;
    s.m_view410 = 3;
    s.m_view560 = -1;
    EXPECT_EQ(TrialsSourcesText(s), "2Ph/1Beh");
}

TEST(TrialsGridTexts, editors_take_keys_by_kind_and_limit)
{
    // text is what the editor holds before the key ch arrives, so a limit is reached when text
    // already has that length.
    struct Case {
        int param;
        unsigned ch;
        std::string text;
        bool accepted;
    };
    // The limits are 10 characters for whole numbers, 6 for decimals with the point counted, 30
    // for text and 200 for comments. Keys 8 and 127 pass even when the editor is full, or the user
    // could not shorten the entry. Kind 0 has no limit.
    const Case cases[] = {
        {kIntParam, '7', "123", true},
        {kIntParam, 'a', "123", false},
        {kIntParam, '.', "1", false},
        {kIntParam, '1', "1234567890", false},  // an eleventh digit
        {kIntParam, 8, "1234567890", true},     // backspace still works
        {kFloatParam, '.', "12", true},
        {kFloatParam, '.', "1.2", false},       // one point only
        {kFloatParam, '5', "12.345", false},    // six characters
        {kFloatParam, 127, "12.345", true},
        {kTextParam, 'x', std::string(29, 'a'), true},
        {kTextParam, 'x', std::string(30, 'a'), false},
        {kCommentParam, 'x', std::string(199, 'a'), true},
        {kCommentParam, 'x', std::string(200, 'a'), false},
        {0, 'x', std::string(500, 'a'), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrialsEditAccepts(c.param, c.ch, c.text), c.accepted) << c.param << " " << c.ch << " " << c.text.size();
}

// Makes a session with one "Weight" value, matching the variable that the experiments below
// declare. A file count of 0 stands for a session with nothing recorded.
std::unique_ptr<QVX_Trial> Session(int number, std::uint16_t files, float weight)
{
    auto s = std::make_unique<QVX_Trial>();
    s->m_sessionNumber = number;
    s->m_recordedFileCount = files;
    // The order is year, month, day, one field that the grid texts do not show, then hour, minute
    // and second. The single digits 9, 5 and 7 test that the time is padded with zeros.
    s->m_dateTime = {2026, 12, 27, 0, 9, 5, 7};
    auto v = std::make_unique<QVX_FloatDescr>();
    v->SetName("Weight");
    v->SetValue(weight);
    s->m_values.push_back(std::move(v));
    return s;
}

// Once a session is skipped, row and session numbers differ. Row 1 holds session 2 here, so code
// that works on a row must go through SessionOfRow instead of using the row as an index.
TEST(TrialsGridRows, sessions_without_files_are_left_out_and_rows_keep_their_sessions)
{
    QVX_Experiment e;
    e.m_name = "Mice";
    auto var = std::make_unique<QVX_FloatDescr>();
    var->SetName("Weight");
    e.m_sessionVars.push_back(std::move(var));
    e.m_sessions.push_back(Session(0, 2, 21.5f));
    e.m_sessions.push_back(Session(1, 0, 0.0f));  // nothing recorded
    e.m_sessions.push_back(Session(2, 2, 1234.567f));
    // The missing scene affects only the colour: the row is still filled, and ColourRows marks it
    // later.
    e.m_sessions[2]->m_sceneMissing = true;

    UGTrialsGrid grid;
    ASSERT_TRUE(grid.Create(nullptr));
    // The lengths are indexed by session, not by row: -1.0 belongs to the skipped session 1, and
    // row 1 takes the 0.0 of session 2. The flags mean tracked, read-only boxes, and the "Src"
    // heading in place of "Cam #".
    grid.FillSessions(e, {12.0, -1.0, 0.0}, true, false, true);
    ASSERT_EQ(grid.GetNumberRows(), 2);
    // The row heading is the session index plus one, so the gap left by session 1 stays visible as
    // "1" followed by "3".
    EXPECT_EQ(grid.QuickGetText(-1, 0), "1");
    EXPECT_EQ(grid.QuickGetText(-1, 1), "3");
    EXPECT_EQ(grid.SessionOfRow(1), 2);
    // A session that has no row gives -1, which callers must test before using it as a row number.
    EXPECT_EQ(grid.RowOfSession(1), -1);
    EXPECT_EQ(grid.QuickGetText(0, -1), "Weight");
    EXPECT_EQ(grid.QuickGetText(kSourcesCol, -1), "Src");
    EXPECT_EQ(grid.QuickGetText(0, 1), "1234.5");
    EXPECT_EQ(grid.QuickGetText(kDateCol, 0), "12.27.2026");
    EXPECT_EQ(grid.QuickGetText(kTimeCol, 0), "09:05:07");
    EXPECT_EQ(grid.QuickGetText(kDurationCol, 0), "00:00:12");
    // A tracked session with a length has its box; a length of 0 shows "N/A".
    EXPECT_EQ(grid.GetCellCheck(kAnalyzeCol, 0), std::optional<bool>(true));
    EXPECT_TRUE(grid.IsCellCheckEnabled(kAnalyzeCol, 0));
    EXPECT_EQ(grid.QuickGetText(kAnalyzeCol, 1), "N/A");
    EXPECT_EQ(grid.ParamOf(0, 0), kFloatParam);

    // Colouring is a separate pass over rows that are already filled, so it has to come after
    // FillSessions.
    grid.ColourRows(e);
    EXPECT_EQ(grid.GetCellBackColor(0, 0), std::optional<COLORREF>(kValueColor));
    EXPECT_EQ(grid.GetCellBackColor(kDateCol, 0), std::optional<COLORREF>(kHeadingColor));
    EXPECT_EQ(grid.GetCellBackColor(0, 1), std::optional<COLORREF>(kMissingColor));

    // Without tracking the box is "No track"; read-only boxes while viewing as recorded.
    grid.FillSessions(e, {12.0, -1.0, 0.0}, false, false, false);
    EXPECT_EQ(grid.QuickGetText(kAnalyzeCol, 0), "No track");
    EXPECT_EQ(grid.QuickGetText(kSourcesCol, -1), "Cam #");
    // Session 2 now has a length of 5, so both rows get a real box; with the earlier 0 the second
    // row would have shown "N/A" and had nothing to enable.
    grid.FillSessions(e, {12.0, -1.0, 5.0}, true, true, true);
    EXPECT_FALSE(grid.IsCellCheckEnabled(kAnalyzeCol, 0));
    // Enables the boxes in place, without filling the grid again.
    grid.SetBoxesEnabled(true);
    EXPECT_TRUE(grid.IsCellCheckEnabled(kAnalyzeCol, 1));

    // A row added after a recording keeps the whole number text.
    grid.AddSessionRow(e, 2, true, true);
    EXPECT_EQ(grid.QuickGetText(0, 2), "1234.57");
}

// File names come from the session record and may point elsewhere, so a name that climbs out of
// the folder or is absolute gives no path to delete. Backslashes count as separators too,
// otherwise the drive path and the mixed name would pass as plain names where only "/" separates.
TEST(SessionDelete, only_names_inside_the_experiment_folder_are_removed)
{
    QVX_Trial s;
    s.m_videoFile = "Session1_Beh.AVI";
    s.m_trackFile = "../other/Session1.kttk";
    s.m_photo465File = "/etc/passwd";
    s.m_digitalInputFile = "C:\\x.ktdi";
    s.m_sceneFile = "Session1.ktsc";
    s.m_calibFile = "sub\\..\\..\\Session1.ktcb";
    // The numbers 0 and 3 are overlay folders: the scene file has a copy in each, so one scene
    // name yields three paths. The comparison includes the order, with the video first.
    const std::vector<std::string> paths = SessionFilePaths("/root/Mice", {0, 3}, s);
    const std::vector<std::string> expected = {"/root/Mice/Session1_Beh.AVI", "/root/Mice/Session1.ktsc",
                                               "/root/Mice/Overlays/0/Session1.ktsc",
                                               "/root/Mice/Overlays/3/Session1.ktsc"};
    EXPECT_EQ(paths, expected);
}

// Damaged session files (experiment file, session index, track file): the experiment is read or
// refused, its grid rows are filled and its in-place edits are written or refused, never a crash.
TEST(SessionFiles, mutated_session_files_never_crash_the_grid_or_the_record_writers)
{
    namespace fs = std::filesystem;
    norv::test::TempDir dir;
    const std::string root = dir.path().string() + "/";
    QVX_Experiment e;
    e.m_name = "Fuzz";
    e.m_versionMajor = 4;
    e.m_versionMinor = 1;
    e.m_versionBuild = 6;
    auto var = std::make_unique<QVX_FloatDescr>();
    var->SetName("Weight");
    e.m_sessionVars.push_back(std::move(var));
    // Each session gets a track file name, so that its length can be read, and a comment, so that
    // WriteSessionComment has something to replace.
    for (int n = 0; n < 3; ++n) {
        auto s = Session(n, 1, 1.0f + static_cast<float>(n));
        s->m_trackFile = "S" + std::to_string(n) + ".kttk";
        s->AddDefaultComment();
        e.m_sessions.push_back(std::move(s));
    }
    // The count is stored beside the vector and has to be set by hand to match the three sessions.
    e.m_sessionCount = 3;
    std::string error;
    ASSERT_TRUE(WriteExperimentFiles(root, e, &error)) << error;
    QVX_TrackHeader h;
    // The header states the number of records in advance, so it must agree with the 20 that the
    // loop appends.
    h.records = 20;
    h.kind = QVX_TrackHeader::kKindLeds;
    h.points = 1;
    h.slots[0] = 1;
    std::vector<std::uint8_t> track;
    const auto head = EncodeTrackHeader(h);
    track.assign(head.begin(), head.end());
    for (int i = 0; i < 20; ++i) {
        QVX_TrackRecord r;
        r.frame = i;
        r.time = i / 20.0;
        r.xy = {10.0f + i, 20.0f};
        AppendTrackRecord(h, r, track);
    }
    const fs::path folder = dir.path() / "Fuzz";
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    auto write = [](const fs::path& p, const std::vector<std::uint8_t>& b) {
        // The file may be read-only, and an ofstream that cannot open it would fail silently and
        // leave the old bytes in place. permissions throws when the file is missing, so this
        // helper is only for files that exist.
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()),
                                                                    static_cast<std::streamsize>(b.size()));
    };
    // The track files are created with a plain stream, as they do not exist yet and the write
    // helper needs them to.
    for (int n = 0; n < 3; ++n)
        std::ofstream(folder / ("S" + std::to_string(n) + ".kttk"), std::ios::binary)
            .write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(track.size()));
    // Only the track of session 1 is damaged; sessions 0 and 2 keep good tracks beside it.
    const std::vector<fs::path> files = {folder / "Fuzz.ktxf", folder / "Fuzz.ktif", folder / "S1.kttk"};
    std::vector<std::vector<std::uint8_t>> good;
    for (const fs::path& f : files)
        good.push_back(read(f));

    UGTrialsGrid grid;
    ASSERT_TRUE(grid.Create(nullptr));
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(1011);
    for (int round = 0; round < 300; ++round) {
        const std::size_t which = random() % files.size();
        // The three files are restored each round, because the edits at the end of the previous
        // one may have rewritten them and damage would otherwise pile up.
        for (std::size_t k = 0; k < files.size(); ++k)
            write(files[k], good[k]);
        std::vector<std::uint8_t> bytes = good[which];
        // Between 1 and 6 bytes are overwritten, possibly the same one twice. The remainder needs
        // a size above 0, so the good copies must not be empty.
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < changes; ++k)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        // About one round in five also cuts the file, to a length from 0 up to one byte less than
        // before.
        if (random() % 5 == 0)
            bytes.resize(random() % bytes.size());
        write(files[which], bytes);

        QVX_ExperimentList list;
        // Refusing a damaged experiment is a correct outcome, so the round just ends here.
        if (LoadExperimentList(list, root, 0) != 1)
            continue;
        list.SetCurrentExperimentIndex(0);
        const QVX_Experiment& loaded = *list.GetCurrentExperiment();
        // Built from the sessions that were really loaded, whose number may differ from 3 after
        // the damage, so that lengths has one entry per session.
        std::vector<double> lengths;
        for (int n = 0; n < static_cast<int>(loaded.m_sessions.size()); ++n)
            lengths.push_back(loaded.ReadSessionTrackLength(n, list.GetCurrentExperimentFolder()));
        grid.FillSessions(loaded, lengths, true, false, true);
        // Fewer rows than sessions are allowed, since damage can turn a file count into 0 and such
        // sessions are left out.
        EXPECT_LE(grid.GetNumberRows(), static_cast<int>(loaded.m_sessions.size()));
        for (int n = 0; n < static_cast<int>(loaded.m_sessions.size()); ++n) {
            // The results are not checked, because either writing or refusing is fine; the test
            // passes by getting through. The loop runs over sessions and not rows, so those
            // without a row are edited too.
            SetSessionDescriptorValue(list, n, 0, "3.5");
            WriteSessionComment(root, loaded, n);
        }
    }
}

}  // namespace
