/*
 * Exercises the experiment model mainly through its files: a sample experiment is built in memory,
 * encoded or written to a temporary folder, read back and compared, while separate tests pin exact
 * bytes and offsets. The sample builder fills fields according to the requested version, so that
 * an experiment holds what its layout can store. Damaged copies of good files check that a failed
 * read reports an error and changes nothing in the list. The later tests drive the experiment list
 * itself: loading, grouping, track files, version conversion and job flags. Operations on the
 * current experiment need its index to be set first, because a new or cleared list has index -1.
 */
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"

#include "platform/win/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Builds one descriptor from text. The type has to be 0 to 3: CreateDescriptor returns null for 4,
// as a later test shows, and the result is dereferenced at once. An empty value becomes 0 for the
// two number types.
std::unique_ptr<QVX_BasicDescr> Descr(int type, const std::string& name, const std::string& value = "")
{
    auto d = CreateDescriptor(type);
    d->SetName(name);
    // Type 3, a comment, shares the last branch with type 2, so that cast relies on a comment
    // descriptor being a string descriptor too. std::stoi and std::stof throw on text that is not
    // a number, so a mistyped literal fails the test that passed it.
    if (type == QVX_BasicDescr::kInt)
        static_cast<QVX_IntDescr&>(*d).SetValue(value.empty() ? 0 : std::stoi(value));
    else if (type == QVX_BasicDescr::kFloat)
        static_cast<QVX_FloatDescr&>(*d).SetValue(value.empty() ? 0.0f : std::stof(value));
    else
        static_cast<QVX_StringDescr&>(*d).SetShortText(value);
    return d;
}

QVX_Overlay Overlay(int id, const std::string& name, const std::string& comment)
{
    QVX_Overlay o;
    o.SetId(id);
    o.SetName(name);
    o.SetComment(comment);
    return o;
}

// An experiment of the given version with two descriptors, a comment, three session variables
// and two sessions.
std::unique_ptr<QVX_Experiment> SampleExperiment(const std::string& name, int major, int minor, int build,
                                                 std::uint8_t kind = 1, std::uint8_t program = 1)
{
    // Fields are filled according to the version, because the round trip compares the experiment
    // with what was read back: a value set for a layout that has no room for it would come back
    // different.
    auto e = std::make_unique<QVX_Experiment>();
    e->m_name = name;
    e->m_versionMajor = static_cast<std::uint8_t>(major);
    e->m_versionMinor = static_cast<std::uint8_t>(minor);
    e->m_versionBuild = static_cast<std::uint16_t>(build);
    e->m_number = 4;
    e->m_photometryKind = kind;
    e->m_programVersion = {program, 2, 3, 4};
    // The creation stamp starts with month, day and year, while the session time further down
    // starts with year, month and day. The two lists are not interchangeable.
    e->m_created = {7, 14, 2026, 2, 10, 20, 30};
    // The query reads the version fields, so those have to be assigned before it.
    const bool v41 = e->IsVersionAtLeast_4_1();
    if (!v41) {
        // A layout before 4.1 does not store these two fields, so the kind and program arguments
        // are overridden. Kind 0 and four times 255 are what the 4.0 round trip expects the reader
        // to report.
        e->m_photometryKind = 0;
        e->m_programVersion = {255, 255, 255, 255};
    }
    e->m_descriptors.push_back(Descr(0, "Age", "12"));
    e->m_descriptors.push_back(Descr(2, "Strain", "C57BL/6"));
    e->m_comments.push_back(Descr(3, "Experiment Comment 1", "first run"));
    if (v41) {
        // From 4.1 on, the experiment lists its session variables by name and type alone. The
        // values sit in each session, in this same order.
        e->m_sessionVars.push_back(Descr(0, "Dose"));
        e->m_sessionVars.push_back(Descr(1, "Weight"));
        e->m_sessionVars.push_back(Descr(2, "Group"));
        e->m_sessionComments.push_back(Descr(3, "Comment 1"));
    } else {
        // Older files mix descriptors and comments in one run of records, and this list keeps
        // their order by type: 0 is Age, 3 is the comment, 2 is Strain. It needs one entry for
        // each descriptor and comment above.
        e->m_recordKinds = {0, 3, 2};
        // Before 4.1 the sessions have no variable list of their own, so the experiment's
        // descriptors and comments serve for both. The copies match what the reader hands back.
        e->m_sessionVars = CloneDescrList(e->m_descriptors);
        e->m_sessionComments = CloneDescrList(e->m_comments);
    }
    for (int n = 0; n < 2; ++n) {
        auto t = std::make_unique<QVX_Trial>();
        t->m_sessionNumber = n;
        t->m_indexEntryNumber = n;
        // Session 0 has recorded files and session 1 has none. Other tests build on this
        // difference: the sample counts 1 analysed session, not 2, until a test raises the count
        // of session 1.
        t->m_recordedFileCount = static_cast<std::uint16_t>(n == 0 ? 3 : 0);
        t->m_cameraIndex = static_cast<std::uint16_t>(n);
        t->m_dateTime = {2026, 7, 14, 2, 10, 20, static_cast<std::uint16_t>(30 + n)};
        t->m_videoFile = "Results\\S" + std::to_string(n) + ".avi";
        t->m_trackFile = "Results\\S" + std::to_string(n) + ".kttk";
        if (e->IsVersionAtLeast_4_1_4()) {
            t->m_view465 = 1;
            t->m_video465File = "Results\\S465.avi";
            t->m_photo465File = "Results\\S465.ktpt";
        }
        if (e->IsVersionAtLeast_4_1_5()) {
            t->m_view410 = 2;
            t->m_view560 = -1;
            t->m_video410File = "v410";
            t->m_photo410File = "p410";
            t->m_video560File = "v560";
            t->m_photo560File = "p560";
        }
        // The two queries together cover every version from 4.1.1 on: the first answers for 4.1.1
        // exactly, the second for 4.1.2 and later.
        if (e->IsVersion_4_1_1() || e->IsVersionAtLeast_4_1_2())
            t->m_sceneFile = "S.ktsc";
        if (e->IsVersionAtLeast_4_1_2())
            t->m_calibFile = "S.ktcb";
        if (e->IsVersionAtLeast_4_1_6())
            t->m_digitalInputFile = "S.ktdi";
        if (e->IsPhotometryV2())
            t->m_photometryV2Bytes = {1, 2, 3, 4, 5};
        if (v41) {
            // Types and order have to follow m_sessionVars. A session record stores bare values
            // without names or types, so a reader needs that list to tell where one value ends and
            // the next starts.
            t->m_values.push_back(Descr(0, "Dose", std::to_string(10 + n)));
            t->m_values.push_back(Descr(1, "Weight", "21.5"));
            t->m_values.push_back(Descr(2, "Group", n ? "B" : "A"));
            t->m_comments.push_back(Descr(3, "Comment 1", "note " + std::to_string(n)));
        } else {
            t->m_values.push_back(Descr(0, "Age", std::to_string(5 + n)));
            t->m_values.push_back(Descr(2, "Strain", "X"));
            t->m_comments.push_back(Descr(3, "Experiment Comment 1", "old note"));
        }
        e->m_lastSessionNumber = n;
        e->m_sessions.push_back(std::move(t));
    }
    // The count is a field of its own, stored in the file header, and does not follow m_sessions.
    // A test that empties the sessions before writing has to reset this as well.
    e->m_sessionCount = 2;
    e->m_overlays.push_back(Overlay(0, "Master", "Overlay for recording"));
    // The id 3 at position 1 shows that an overlay's id is not its place in the list. Its folder
    // is named after the id, Overlays/3.
    e->m_overlays.push_back(Overlay(3, "Second", ""));
    return e;
}

// Compares two lists pairwise. The fatal size check comes first so that the loop cannot index past
// the end of b. It leaves this helper alone, so the calling test goes on. Elements must not be
// null.
void ExpectSameDescrs(const DescrList& a, const DescrList& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->GetName(), b[i]->GetName());
        EXPECT_EQ(a[i]->GetType(), b[i]->GetType());
        EXPECT_EQ(a[i]->GetText(), b[i]->GetText());
        EXPECT_EQ(a[i]->GetIntValue(), b[i]->GetIntValue());
        EXPECT_EQ(a[i]->GetFloat(), b[i]->GetFloat());
    }
}

// Compares two experiments field by field, stopping before the session loop if the session counts
// differ. m_include is left out, because the reader sets it from the files it finds on disk and
// the round trip writes no videos.
void ExpectSameExperiment(const QVX_Experiment& a, const QVX_Experiment& b)
{
    EXPECT_EQ(a.m_name, b.m_name);
    EXPECT_EQ(a.m_versionMajor, b.m_versionMajor);
    EXPECT_EQ(a.m_versionMinor, b.m_versionMinor);
    EXPECT_EQ(a.m_versionBuild, b.m_versionBuild);
    EXPECT_EQ(a.m_number, b.m_number);
    EXPECT_EQ(a.m_sessionCount, b.m_sessionCount);
    EXPECT_EQ(a.m_created, b.m_created);
    EXPECT_EQ(a.m_photometryKind, b.m_photometryKind);
    EXPECT_EQ(a.m_programVersion, b.m_programVersion);
    EXPECT_EQ(a.m_basedOnOverlay, b.m_basedOnOverlay);
    ExpectSameDescrs(a.m_descriptors, b.m_descriptors);
    ExpectSameDescrs(a.m_comments, b.m_comments);
    ExpectSameDescrs(a.m_sessionVars, b.m_sessionVars);
    ExpectSameDescrs(a.m_sessionComments, b.m_sessionComments);
    EXPECT_EQ(a.m_recordKinds, b.m_recordKinds);
    EXPECT_EQ(a.m_overlays, b.m_overlays);
    EXPECT_EQ(a.m_lastSessionNumber, b.m_lastSessionNumber);
    ASSERT_EQ(a.m_sessions.size(), b.m_sessions.size());
    for (std::size_t i = 0; i < a.m_sessions.size(); ++i) {
        const QVX_Trial& s = *a.m_sessions[i];
        const QVX_Trial& t = *b.m_sessions[i];
        SCOPED_TRACE("session " + std::to_string(i));
        EXPECT_EQ(s.m_sessionNumber, t.m_sessionNumber);
        EXPECT_EQ(s.m_indexEntryNumber, t.m_indexEntryNumber);
        EXPECT_EQ(s.m_recordedFileCount, t.m_recordedFileCount);
        EXPECT_EQ(s.m_cameraIndex, t.m_cameraIndex);
        EXPECT_EQ(s.m_view465, t.m_view465);
        EXPECT_EQ(s.m_view410, t.m_view410);
        EXPECT_EQ(s.m_view560, t.m_view560);
        EXPECT_EQ(s.m_dateTime, t.m_dateTime);
        EXPECT_EQ(s.m_videoFile, t.m_videoFile);
        EXPECT_EQ(s.m_trackFile, t.m_trackFile);
        EXPECT_EQ(s.m_video465File, t.m_video465File);
        EXPECT_EQ(s.m_photo465File, t.m_photo465File);
        EXPECT_EQ(s.m_video410File, t.m_video410File);
        EXPECT_EQ(s.m_photo560File, t.m_photo560File);
        EXPECT_EQ(s.m_sceneFile, t.m_sceneFile);
        EXPECT_EQ(s.m_calibFile, t.m_calibFile);
        EXPECT_EQ(s.m_digitalInputFile, t.m_digitalInputFile);
        EXPECT_EQ(s.m_photometryV2Bytes, t.m_photometryV2Bytes);
        ExpectSameDescrs(s.m_values, t.m_values);
        ExpectSameDescrs(s.m_comments, t.m_comments);
    }
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<std::uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Appends s padded with zero bytes to a fixed width. The text must not be longer than the width,
// since the subtraction is unsigned and would wrap. A text that fills the width gets no
// terminating zero.
void AppendText(std::vector<std::uint8_t>& v, const std::string& s, std::size_t width)
{
    v.insert(v.end(), s.begin(), s.end());
    v.insert(v.end(), width - s.size(), 0);
}

// Appends the low byte first, whatever the byte order of the host. The cast to unsigned keeps the
// shift free of sign extension: -2 is 0xFFFFFFFE and comes out as FE FF FF FF.
void AppendI32(std::vector<std::uint8_t>& v, std::int32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) >> (8 * i)));
}

bool IsReadOnly(const fs::path& p) { return (GetFileAttributesA(p.c_str()) & FILE_ATTRIBUTE_READONLY) != 0; }

// ---- golden bytes ----------------------------------------------------------------------------------

TEST(ExperimentFile, new_experiment_header_and_records_match_the_layout_bytes)
{
    // The version is not set here, so the golden bytes also fix the version a new experiment gets:
    // 5, 0 and a two-byte build of 0.
    QVX_Experiment e;
    e.m_number = 3;
    e.m_photometryKind = 1;
    e.m_programVersion = {2, 1, 0, 7};
    e.m_basedOnOverlay = 1;
    e.m_created = {12, 26, 2026, 6, 7, 8, 9};
    e.m_descriptors.push_back(Descr(0, "Age", "-2"));
    e.m_comments.push_back(Descr(3, "Experiment Comment 1", "hi"));
    e.m_sessionVars.push_back(Descr(2, "Strain"));
    e.m_sessionComments.push_back(Descr(3, "Comment 1"));

    // The header takes 36 bytes: version 4, number 4, photometry kind 1, program version 4,
    // overlay 1, seven two-byte date fields 14, session count 4 and record count 4. The year 2026
    // is 0x07EA, hence EA before 07. The final count of 2 covers the descriptor and the comment
    // together.
    std::vector<std::uint8_t> g = Bytes({5, 0, 0, 0, 3, 0, 0, 0, 1, 2, 1, 0, 7, 1, 12, 0, 26, 0, 0xEA, 0x07, 6, 0,
                                         7, 0, 8, 0, 9, 0, 0, 0, 0, 0, 2, 0, 0, 0});
    ASSERT_EQ(g.size(), 36u);
    AppendText(g, "Age", 40);
    // After the 40-byte name come the type in 4 bytes and the value, whose width depends on the
    // type: 4 bytes for a number, 30 for a short text, 200 for a comment.
    AppendI32(g, 0);
    AppendI32(g, -2);
    AppendText(g, "Experiment Comment 1", 40);
    AppendI32(g, 3);
    AppendText(g, "hi", 200);
    // A second count opens the session variables and session comments, again added together: 1 + 1
    // = 2. These entries stop after name and type, 44 bytes each, because their values belong to
    // the sessions.
    AppendI32(g, 2);
    AppendText(g, "Strain", 40);
    AppendI32(g, 2);
    AppendText(g, "Comment 1", 40);
    AppendI32(g, 3);
    EXPECT_EQ(EncodeExperimentFile(e), g);

    std::vector<std::uint8_t> ov = Bytes({1, 0, 0, 0, 0, 0, 0, 0});
    AppendText(ov, "Master", 40);
    AppendText(ov, "Overlay for recording", 200);
    // One overlay gives 248 bytes: count 4, id 4, name 40 and comment 200.
    EXPECT_EQ(ov.size(), 248u);
    EXPECT_EQ(EncodeOverlayList({Overlay(0, "Master", "Overlay for recording")}), ov);
    EXPECT_EQ(EncodeSessionIndex({}), Bytes({0, 0, 0, 0}));
    // An index entry is the session number in 4 bytes and the file offset in 8, both low byte
    // first, so an offset of 0x0102030405 reads 5, 4, 3, 2, 1, 0, 0, 0.
    EXPECT_EQ(EncodeSessionIndex({{2, 0x0102030405LL}}),
              Bytes({1, 0, 0, 0, 2, 0, 0, 0, 5, 4, 3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(EncodeIncludedSessions({0, 7}), Bytes({2, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(ExperimentFile, descriptor_field_offsets_of_the_in_place_editors)
{
    // 4.1: integer, text, numeric, then the comment: descriptor 2's name at 158, value at 202,
    // the comment text at 250.
    QVX_Experiment e;
    e.m_versionMajor = 4;
    e.m_versionMinor = 1;
    e.m_descriptors.push_back(Descr(0, "a", "1"));
    e.m_descriptors.push_back(Descr(2, "b", "x"));
    e.m_descriptors.push_back(Descr(1, "ThirdName", "2.5"));
    e.m_comments.push_back(Descr(3, "c", "CommentText"));
    // The offsets add up from the 36-byte header: the integer record takes 48 bytes and ends at
    // 84, the text record takes 74 and ends at 158. The third value follows its name and type at
    // 158 + 44 = 202. The comment record starts at 206, so its text is at 206 + 44 = 250.
    auto bytes = EncodeExperimentFile(e);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[158]), 9), "ThirdName");
    float f;
    std::memcpy(&f, &bytes[202], 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[250]), 11), "CommentText");

    // Older file, records comment, integer, text: descriptor 1 (text) name at 322, value at 366.
    QVX_Experiment old;
    old.m_versionMajor = 4;
    old.m_versionMinor = 0;
    // The record kinds put the comment first although it is held in a separate list. Before 4.1
    // the header is 30 bytes, so the text descriptor starts at 30 + 244 + 48 = 322 and its value
    // at 322 + 44 = 366.
    old.m_recordKinds = {3, 0, 2};
    old.m_comments.push_back(Descr(3, "c", "x"));
    old.m_descriptors.push_back(Descr(0, "i", "1"));
    old.m_descriptors.push_back(Descr(2, "TextDescr", "Value"));
    bytes = EncodeExperimentFile(old);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[322]), 9), "TextDescr");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[366]), 5), "Value");
}

TEST(ExperimentFile, session_record_fixed_widths_by_version)
{
    struct Case {
        int major, minor, build;
        std::uint8_t program;
        std::size_t fixed;
    };
    // Each step adds what its version introduced, with 40 bytes for a file name: 4.1.1 the scene,
    // 4.1.2 the calibration, 4.1.4 one view number and two names (84), 4.1.5 two view numbers and
    // four names (168), 4.1.6 the digital input. Program version 2 adds the 5 photometry bytes,
    // 474 to 479.
    const Case cases[] = {
        {4, 0, 0, 1, 102}, {4, 1, 0, 1, 102}, {4, 1, 1, 1, 142}, {4, 1, 2, 1, 182},
        {4, 1, 4, 1, 266}, {4, 1, 5, 1, 434}, {4, 1, 6, 1, 474}, {4, 1, 6, 2, 479},
    };
    for (const Case& c : cases) {
        auto e = SampleExperiment("E", c.major, c.minor, c.build, 1, c.program);
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.build));
        EXPECT_EQ(SessionFixedBytes(*e), c.fixed);
    }
    // 4.1.6 without the photometry-V2 mark: the second value (a number) lies at fixed + 4.
    auto e = SampleExperiment("E", 4, 1, 6, 1, 1);
    // The values follow the fixed part without names or types: integer at 474, number at 478, text
    // at 482 for 30 bytes, comment at 512 for 200. That makes 474 + 38 the start of the comment
    // text.
    const auto record = EncodeSessionRecord(*e, *e->m_sessions[0]);
    float f;
    std::memcpy(&f, &record[474 + 4], 4);
    EXPECT_EQ(f, 21.5f);
    EXPECT_EQ(record.size(), 474u + 4 + 4 + 30 + 200);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[474 + 38]), 6), "note 0");
}

// ---- round trips -----------------------------------------------------------------------------------

TEST(ExperimentFile, experiment_folder_round_trips_for_every_layout_version)
{
    struct Case {
        int major, minor, build;
        std::uint8_t program;
    };
    // The rows cover layouts on both sides of the changes in the record format. Program version 2
    // in the 4.1.5 and 4.1.6 rows also puts the photometry bytes into the session records.
    const Case cases[] = {{4, 0, 0, 1}, {4, 1, 1, 1}, {4, 1, 2, 1}, {4, 1, 4, 1},
                          {4, 1, 5, 2}, {4, 1, 6, 2}, {5, 0, 0, 1}};
    for (const Case& c : cases) {
        // A fresh folder for each row keeps the files of one version from being found by the next,
        // since all rows use the name Exp.
        norv::test::TempDir dir;
        const std::string root = dir.path().string() + "/";
        auto e = SampleExperiment("Exp", c.major, c.minor, c.build, 1, c.program);
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.build));
        std::string error;
        ASSERT_TRUE(WriteExperimentFiles(root, *e, &error)) << error;
        EXPECT_TRUE(fs::is_directory(dir / "Exp/Results"));
        EXPECT_TRUE(fs::is_directory(dir / "Exp/Overlays/3"));
        for (const char* ext : {".ktxf", ".ktif", ".ktov"}) {
            EXPECT_TRUE(IsReadOnly(dir / (std::string("Exp/Exp") + ext))) << ext;
            // No .tmp file may remain next to a finished one, or a later look into the folder
            // would find a half-way product beside the real file.
            EXPECT_FALSE(fs::exists(dir / (std::string("Exp/Exp") + ext + ".tmp")));
        }
        QVX_ExperimentList list;
        const std::string folder = root + "Exp\\";
        ASSERT_TRUE(ReadExperiment(list, folder, "Exp", folder + "Exp.ktxf", folder + "Exp.ktif",
                                   folder + "Exp.ktov", 3, &error))
            << error;
        ASSERT_EQ(list.GetExperimentCount(), 1);
        ExpectSameExperiment(*e, *list.GetExperiment(0));
        // Rewriting replaces the read-only files.
        ASSERT_TRUE(WriteExperimentFiles(root, *list.GetExperiment(0), &error)) << error;
    }
}

TEST(ExperimentFile, reader_marks_sessions_with_missing_video_or_foreign_camera_excluded)
{
    norv::test::TempDir dir;
    const std::string root = dir.path().string() + "/";
    auto e = SampleExperiment("Exp", 5, 0, 0);
    // With a file count above 0 session 1 would be a candidate for inclusion, so the exclusion
    // expected below does not come from the count of 0 that the sample gives it.
    e->m_sessions[1]->m_recordedFileCount = 1;
    e->m_sessions[1]->m_cameraIndex = 9;
    ASSERT_TRUE(WriteExperimentFiles(root, *e, nullptr));
    QVX_ExperimentList list;
    const std::string f = root + "Exp\\";
    ASSERT_TRUE(ReadExperiment(list, f, "Exp", f + "Exp.ktxf", f + "Exp.ktif", f + "Exp.ktov", 3));
    EXPECT_EQ(list.GetExperiment(0)->m_sessions[0]->m_include, 0); // its video is missing
    // The temporary stream is destroyed at the end of this statement, which closes the file, so it
    // exists on disk before the next read looks for it.
    std::ofstream(dir / "Exp/Results/S0.avi") << "x";
    // Emptying the list first makes index 0 the new reading rather than the earlier one. The
    // include flag is worked out during the read, so it takes another read to notice the video.
    list.Clear();
    ASSERT_TRUE(ReadExperiment(list, f, "Exp", f + "Exp.ktxf", f + "Exp.ktif", f + "Exp.ktov", 3));
    EXPECT_EQ(list.GetExperiment(0)->m_sessions[0]->m_include, 1);
    EXPECT_EQ(list.GetExperiment(0)->m_sessions[1]->m_include, 0); // camera 10 of 8
}

// ---- damaged files ------------------------------------------------------------------------------------

TEST(ExperimentFile, damaged_or_truncated_files_give_an_error_and_leave_the_list_as_it_was)
{
    norv::test::TempDir dir;
    const std::string root = dir.path().string() + "/";
    // Program version 2 selects the longest session record, 479 fixed bytes, and the three good
    // files are kept in memory as the source of the damaged variants.
    ASSERT_TRUE(WriteExperimentFiles(root, *SampleExperiment("Exp", 4, 1, 6, 1, 2), nullptr));
    const fs::path xf = dir / "Exp/Exp.ktxf";
    const fs::path ixf = dir / "Exp/Exp.ktif";
    const fs::path ov = dir / "Exp/Exp.ktov";
    std::vector<std::uint8_t> x, ix, o;
    ASSERT_TRUE(ReadWholeFile(xf.string(), x, nullptr));
    ASSERT_TRUE(ReadWholeFile(ixf.string(), ix, nullptr));
    ASSERT_TRUE(ReadWholeFile(ov.string(), o, nullptr));

    struct Case {
        const char* what;
        fs::path file;
        std::vector<std::uint8_t> bytes;
        const char* expect; // a part of the message
    };
    // Both helpers take the bytes by value, so each row damages a copy and the good files stay
    // available for the restore.
    auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(n);
        return b;
    };
    auto patch = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    // Positions come from the layouts. Byte 100 of the experiment file lies in the second
    // descriptor, which spans 84 to 158; byte 76 is the type of the first; byte 35 is the top byte
    // of the record count, and 0x80 makes it negative. In the index, byte 4 is the first session
    // number and byte 11 the fourth byte of its offset, so 0x7F there gives an offset above two
    // billion.
    const std::vector<Case> cases = {
        {"header cut", xf, cut(x, 20), "shorter than its header"},
        {"descriptors cut", xf, cut(x, 100), "cut short"},
        {"last session cut", xf, cut(x, x.size() - 1), "cut short"},
        {"unknown descriptor kind", xf, patch(x, 36 + 40, 9), "unknown kind 9"},
        {"negative descriptor count", xf, patch(x, 35, 0x80), "header is damaged"},
        {"index cut", ixf, cut(ix, ix.size() - 3), "session index is damaged"},
        {"index points past the end", ixf, patch(ix, 4 + 4 + 3, 0x7F), "outside the file"},
        {"index names another session", ixf, patch(ix, 4, 1), "is not that of session"},
        {"overlay list cut", ov, cut(o, 100), "overlay list is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The writer leaves its files read-only, and the stream below could not open them for
        // writing until the attribute is replaced.
        SetFileAttributesA(c.file.c_str(), FILE_ATTRIBUTE_ARCHIVE);
        {
            // The inner block closes the stream before the read, so the reader sees all the bytes
            // and not what happened to be flushed.
            std::ofstream out(c.file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        QVX_ExperimentList list;
        // An experiment already in the list makes a partial change visible: after the failed read
        // it has to be the single entry, under the same name.
        list.m_experiments.push_back(SampleExperiment("Before", 5, 0, 0));
        list.SetCurrentExperimentIndex(0);
        const std::string f = root + "Exp\\";
        std::string error;
        EXPECT_FALSE(ReadExperiment(list, f, "Exp", f + "Exp.ktxf", f + "Exp.ktif", f + "Exp.ktov", 3, &error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_EQ(list.GetExperimentCount(), 1);
        EXPECT_EQ(list.GetExperiment(0)->m_name, "Before");
        // Put the good file back for the next case.
        std::ofstream out(c.file, std::ios::binary | std::ios::trunc);
        // The file of the case decides which of the three good images is written back. Without
        // this the next case would meet two damaged files and might report the wrong one.
        const auto& good = c.file == xf ? x : c.file == ixf ? ix : o;
        out.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    }
}

TEST(IncludedSessions, damaged_file_changes_no_include_flag)
{
    norv::test::TempDir dir;
    QVX_ExperimentList list;
    list.m_experiments.push_back(SampleExperiment("E", 5, 0, 0));
    // A file count above 0 makes session 1 eligible, so that both sessions are listed in the file:
    // count 2, then the numbers 0 and 1.
    list.GetExperiment(0)->m_sessions[1]->m_recordedFileCount = 2;
    list.SetCurrentExperimentIndex(0);
    const std::string path = (dir / "E.ktes").string();
    ASSERT_TRUE(list.WriteIncludedSessions(path, 0, 0));
    std::vector<std::uint8_t> b;
    ASSERT_TRUE(ReadWholeFile(path, b, nullptr));
    EXPECT_EQ(b, Bytes({2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(IsReadOnly(path));

    ASSERT_TRUE(list.WriteIncludedSessions(path, 0, -1)); // no overlay: the count 0 alone
    ASSERT_TRUE(ReadWholeFile(path, b, nullptr));
    EXPECT_EQ(b, Bytes({0, 0, 0, 0}));
    // A valid but empty list is not an error: it clears the flag of session 0, which it does not
    // name.
    ASSERT_TRUE(list.ReadIncludedSessionsFile(path));
    EXPECT_EQ(list.GetExperiment(0)->m_sessions[0]->m_include, 0);

    // The count promises 3 numbers, 12 bytes, and one number follows. The flag is set to 1
    // beforehand, so a reader that cleared flags before checking the length would be caught by the
    // last line.
    ASSERT_TRUE(WriteFileReplacing(path, Bytes({3, 0, 0, 0, 1, 0, 0, 0}), nullptr));
    list.GetExperiment(0)->m_sessions[0]->m_include = 1;
    std::string error;
    EXPECT_FALSE(list.ReadIncludedSessionsFile(path, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos);
    EXPECT_EQ(list.GetExperiment(0)->m_sessions[0]->m_include, 1);
}

// ---- adding sessions -------------------------------------------------------------------------------

TEST(ExperimentList, stored_session_is_appended_to_both_files_and_the_overlays)
{
    norv::test::TempDir dir;
    const std::string root = dir.path().string() + "/";
    auto e = SampleExperiment("Exp", 5, 0, 0);
    // Sessions, count and last number are reset together, so the files describe an experiment
    // without sessions and the first one appended gets index 0.
    e->m_sessions.clear();
    e->m_sessionCount = 0;
    e->m_lastSessionNumber = -1;
    ASSERT_TRUE(WriteExperimentFiles(root, *e, nullptr));
    // The Master overlay starts with an empty list of included sessions. Storing a session has to
    // extend this file too, which the final check reads back as 0 and 1.
    ASSERT_TRUE(WriteFileReplacing(root + "Exp\\Overlays\\0\\Exp.ktes", EncodeIncludedSessions({}), nullptr));

    QVX_ExperimentList list;
    list.m_rootFolder = root;
    const std::string f = root + "Exp\\";
    ASSERT_TRUE(ReadExperiment(list, f, "Exp", f + "Exp.ktxf", f + "Exp.ktif", f + "Exp.ktov", 3));
    list.SetCurrentExperimentIndex(0);
    EXPECT_TRUE(list.CurrentExperimentHasNoSessions());
    std::string error;
    EXPECT_FALSE(list.StoreAddedSession(0, &error)); // nothing appended yet

    for (int n = 0; n < 2; ++n) {
        // The sample experiment is a temporary that is gone at the end of this statement, so the
        // trial is copied out of it. Its values match the session variables of the experiment
        // under test, as both samples are 5.0.0.
        auto t = std::make_unique<QVX_Trial>(*SampleExperiment("x", 5, 0, 0)->m_sessions[0]);
        t->m_sessionNumber = n;
        t->m_cameraIndex = static_cast<std::uint16_t>(n);
        t->m_recordedFileCount = 1;
        // Append and store go in pairs: AppendSession adds the trial to the list in memory and
        // returns its index, and StoreAddedSession then writes that index to the files.
        ASSERT_EQ(list.AppendSession(std::move(t)), n);
        ASSERT_TRUE(list.StoreAddedSession(n, &error)) << error;
    }
    EXPECT_FALSE(list.StoreAddedSession(1, &error)); // already stored
    EXPECT_TRUE(IsReadOnly(dir / "Exp/Exp.ktxf"));
    EXPECT_TRUE(IsReadOnly(dir / "Exp/Exp.ktif"));

    // A second list read from disk proves that the session count, the index and the records were
    // all updated, and not just the copy in memory.
    QVX_ExperimentList again;
    ASSERT_TRUE(ReadExperiment(again, f, "Exp", f + "Exp.ktxf", f + "Exp.ktif", f + "Exp.ktov", 3, &error)) << error;
    const QVX_Experiment& read = *again.GetExperiment(0);
    EXPECT_EQ(read.m_sessionCount, 2);
    ASSERT_EQ(read.m_sessions.size(), 2u);
    EXPECT_EQ(read.m_sessions[1]->m_cameraIndex, 1);
    ExpectSameDescrs(read.m_sessions[1]->m_values, list.GetExperiment(0)->m_sessions[1]->m_values);
    std::vector<std::uint8_t> b;
    std::vector<std::int32_t> numbers;
    ASSERT_TRUE(ReadWholeFile(f + "Overlays\\0\\Exp.ktes", b, nullptr));
    ASSERT_TRUE(DecodeIncludedSessions(b, numbers, nullptr));
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{0, 1}));
}

// ---- loading the list ------------------------------------------------------------------------------

TEST(ExperimentList, loader_keeps_the_edition_s_experiments_and_reports_the_others)
{
    norv::test::TempDir dir;
    const std::string root = dir.path().string() + "/";
    ASSERT_TRUE(WriteExperimentFiles(root, *SampleExperiment("Alpha", 5, 0, 0, 1), nullptr));
    ASSERT_TRUE(WriteExperimentFiles(root, *SampleExperiment("Beta", 4, 1, 6, 2), nullptr));
    ASSERT_TRUE(WriteExperimentFiles(root, *SampleExperiment("Gamma", 5, 0, 0, 1), nullptr));
    auto obsolete = SampleExperiment("Old", 3, 0, 0);
    ASSERT_TRUE(WriteExperimentFiles(root, *obsolete, nullptr));
    ASSERT_TRUE(WriteExperimentFiles(root, *SampleExperiment("Moved", 5, 0, 0, 1), nullptr));
    // The folder takes a new name while the files inside are still called Moved, a mismatch the
    // loader reports as a rename.
    fs::rename(dir / "Moved", dir / "Renamed");
    fs::create_directories(dir / "NotAnExperiment");
    SetFileAttributesA((dir / "Gamma/Gamma.ktif").c_str(), FILE_ATTRIBUTE_ARCHIVE);
    // Two bytes are less than the 4-byte count an index begins with, so Gamma is unreadable
    // although its experiment file is intact.
    std::ofstream(dir / "Gamma/Gamma.ktif", std::ios::trunc) << "xx";

    QVX_ExperimentList list;
    list.m_experiments.push_back(SampleExperiment("Stale", 5, 0, 0));
    list.SetCurrentExperimentIndex(0);
    std::vector<std::string> reports;
    // The edition number selects by photometry kind: 2 keeps kind 1, which is Alpha, and 3 keeps
    // kind 2, which is Beta. Loading replaces the contents, so the Stale entry goes and the
    // current index falls back to -1.
    EXPECT_EQ(LoadExperimentList(list, root, 2, &reports), 1);
    ASSERT_EQ(list.GetExperimentCount(), 1);
    EXPECT_EQ(list.GetExperiment(0)->m_name, "Alpha");
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
    // One report comes for each rejected experiment, in the order of the folder names. The folder
    // without experiment files is passed over without a report.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NE(reports[0].find("Beta is incompatible"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("Gamma cannot be read"), std::string::npos) << reports[1];
    EXPECT_NE(reports[2].find("Old is obsolete"), std::string::npos) << reports[2];
    EXPECT_NE(reports[3].find("Renamed was renamed"), std::string::npos) << reports[3];

    // A null report list is allowed. The same folder now yields Beta instead of Alpha, again as
    // the one entry.
    EXPECT_EQ(LoadExperimentList(list, root, 3, nullptr), 1);
    EXPECT_EQ(list.GetExperiment(0)->m_name, "Beta");
    EXPECT_TRUE(list.HasExperimentNamed("Beta"));
    EXPECT_FALSE(list.HasExperimentNamed("beta"));
}

// ---- list state and queries ----------------------------------------------------------------------

TEST(ExperimentList, modes_source_count_and_selection)
{
    QVX_ExperimentList list;
    // Without a current experiment the queries answer instead of failing. Both "has recorded
    // sessions" and "has no sessions" are false then, so one is not the negation of the other.
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
    EXPECT_FALSE(list.CurrentExperimentHasRecordedSessions());
    EXPECT_FALSE(list.CurrentExperimentHasNoSessions());
    EXPECT_EQ(list.CountAnalysedSessions(), 0);
    EXPECT_EQ(list.GetSourceCount(), 1);
    EXPECT_TRUE(list.IsViewingOrAnalyzing());
    list.SetSessionMode(1);
    EXPECT_TRUE(list.IsAnalyzing());
    list.SetSessionMode(2);
    EXPECT_TRUE(list.IsAddingSessions());
    EXPECT_FALSE(list.IsViewingOrAnalyzing());
    // A mode outside the known ones is ignored and the previous mode stays, here 2. The startup
    // mode treats -1 the same way.
    list.SetSessionMode(7);
    EXPECT_EQ(list.GetSessionMode(), 2);
    list.SetStartupSessionMode(1);
    list.SetStartupSessionMode(-1);
    EXPECT_EQ(list.GetStartupSessionMode(), 1);

    list.m_experiments.push_back(SampleExperiment("E", 5, 0, 0));
    list.SetCurrentExperimentIndex(0);
    list.SetCurrentOverlayIndex(0);
    EXPECT_TRUE(list.CurrentExperimentHasRecordedSessions());
    EXPECT_EQ(list.CountAnalysedSessions(), 1);
    // The session on camera index 5 is counted for that source even though it has no recorded
    // file, and it does not lift the source count above the 4 passed in. Slots count from 0, so
    // with 4 sources slot 3 is used and slot 4 is not.
    list.GetExperiment(0)->m_sessions[1]->m_cameraIndex = 5;
    list.UpdateSourceCount(4);
    EXPECT_EQ(list.GetSourceCount(), 4);
    EXPECT_EQ(list.GetSourceSessionCount(5), 1);
    EXPECT_TRUE(list.IsSourceSlotUsed(3));
    EXPECT_FALSE(list.IsSourceSlotUsed(4));
    list.GetExperiment(0)->m_mark = 1;
    list.ClearExperimentMarks();
    EXPECT_EQ(list.GetExperiment(0)->m_mark, 0);
    list.Clear();
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
    EXPECT_EQ(list.GetCurrentOverlayIndex(), -1);
    EXPECT_EQ(list.GetExperimentCount(), 0);
}

// Major decides before minor and minor before build: 5.0.0 passes the 4.1.2 check despite its
// smaller minor, and 3.9.9 fails the 4.1 check despite its larger one. The 4.1.5 to 4.1.7 query is
// a closed range, so 5.0.0 is outside it.
TEST(ExperimentVersion, comparisons_by_major_minor_build)
{
    QVX_Experiment e;
    struct Case {
        int major, minor, build;
        bool atLeast41, atLeast412, exactly411, v415to7;
    };
    const Case cases[] = {
        {4, 0, 9, false, false, false, false}, {4, 1, 0, true, false, false, false},
        {4, 1, 1, true, false, true, false},   {4, 1, 2, true, true, false, false},
        {4, 1, 7, true, true, false, true},    {5, 0, 0, true, true, false, false},
        {3, 9, 9, false, false, false, false},
    };
    for (const Case& c : cases) {
        e.m_versionMajor = static_cast<std::uint8_t>(c.major);
        e.m_versionMinor = static_cast<std::uint8_t>(c.minor);
        e.m_versionBuild = static_cast<std::uint16_t>(c.build);
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.build));
        EXPECT_EQ(e.IsVersionAtLeast_4_1(), c.atLeast41);
        EXPECT_EQ(e.IsVersionAtLeast_4_1_2(), c.atLeast412);
        EXPECT_EQ(e.IsVersion_4_1_1(), c.exactly411);
        EXPECT_EQ(e.IsVersion_4_1_5to7(), c.v415to7);
    }
    // The experiment still has version 3.9.9 from the last row, so these answers come from the
    // program version and the photometry kind. Kind 0 turns the V2 query off even while the
    // program version begins with 2.
    e.m_programVersion = {2, 0, 0, 0};
    e.m_photometryKind = 2;
    EXPECT_TRUE(e.IsPhotometryV2KindTwo());
    EXPECT_FALSE(e.IsPhotometryV2KindOne());
    e.m_photometryKind = 0;
    EXPECT_FALSE(e.IsPhotometryV2());
    e.m_programVersion = {0, 5, 1, 0};
    EXPECT_TRUE(e.HasTriggerBoxProgramVersionA());
    e.m_programVersion = {0, 5, 2, 0};
    EXPECT_TRUE(e.HasTriggerBoxProgramVersionB());
}

// Setters shorten long input to the width of the file field instead of rejecting it: 40 for names,
// 30 for short texts and 200 for comments. This keeps the encoded records at their fixed size.
TEST(Descriptors, setters_cut_texts_to_their_fields)
{
    QVX_StringDescr s;
    s.SetName(std::string(45, 'n'));
    EXPECT_EQ(s.GetName().size(), 40u);
    s.SetShortText(std::string(50, 't'));
    EXPECT_EQ(s.GetText().size(), 30u);
    QVX_CommentDescr c;
    c.SetShortText(std::string(250, 'c'));
    EXPECT_EQ(c.GetText().size(), 200u);
    EXPECT_EQ(c.GetType(), 3);
    QVX_FloatDescr f;
    f.SetValue(2.345f);
    // Two decimals are shown. The float nearest to 2.345 lies slightly above it, at about
    // 2.34500003, so it rounds up to 2.35.
    EXPECT_EQ(f.GetText(), "2.35");
    EXPECT_EQ(CreateDescriptor(4), nullptr);
    QVX_Trial t;
    t.AddDefaultComment();
    // Adding the default comment a second time has no effect, so callers may repeat it without
    // making duplicates.
    t.AddDefaultComment();
    ASSERT_EQ(t.m_comments.size(), 1u);
    EXPECT_EQ(t.m_comments[0]->GetName(), "Comment 1");
}

// A track file (.kttk) with n body-point records of one point each, time stamps 0.1 * i.
void WriteTrackFile(const fs::path& p, int n, std::uint8_t format = 1)
{
    // A 32-byte header is followed by 20 bytes for each record: index 4, time stamp 8 and two zero
    // integers. The record count goes into a single byte here, so n must stay below 256.
    std::vector<std::uint8_t> b(32, 0);
    b[0] = format;
    b[4] = static_cast<std::uint8_t>(n);
    b[8] = 3;
    b[12] = 1;
    for (int i = 0; i < n; ++i) {
        AppendI32(b, i);
        double t = 0.1 * i;
        // The double is copied into an integer to reach its bits without breaking the aliasing
        // rules, and then written low byte first like the integers.
        std::uint64_t bits;
        std::memcpy(&bits, &t, 8);
        for (int k = 0; k < 8; ++k)
            b.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
        AppendI32(b, 0);
        AppendI32(b, 0);
    }
    // The folder may not exist yet, as some tests write track files without having written an
    // experiment, and an output stream does not create folders.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(ExperimentList, groups_track_lengths_and_interval_from_track_files)
{
    norv::test::TempDir dir;
    QVX_ExperimentList list;
    list.m_rootFolder = dir.path().string() + "/";
    auto e = SampleExperiment("E", 5, 0, 0);
    // The third session starts as a copy of session 0, with the same camera and values, and
    // differs by its number and track file. Session 1 gets a file count of 1 so that it takes part
    // as well.
    auto third = std::make_unique<QVX_Trial>(*e->m_sessions[0]);
    third->m_sessionNumber = 2;
    third->m_trackFile = "Results\\S2.kttk";
    e->m_sessions.push_back(std::move(third));
    e->m_sessions[1]->m_recordedFileCount = 1;
    list.m_experiments.push_back(std::move(e));
    list.SetCurrentExperimentIndex(0);
    WriteTrackFile(dir / "E/Results/S0.kttk", 11);
    WriteTrackFile(dir / "E/Results/S1.kttk", 0);
    WriteTrackFile(dir / "E/Results/S2.kttk", 5, 5); // format 5 is unknown

    const QVX_Experiment& x = *list.GetExperiment(0);
    const std::string folder = list.GetCurrentExperimentFolder();
    // The length is the time stamp of the last record: 11 records run from 0 to 0.1 * 10 = 1.0. A
    // file without records and one of unknown format both give -1.
    EXPECT_NEAR(x.ReadSessionTrackLength(0, folder), 1.0, 1e-12);
    EXPECT_EQ(x.ReadSessionTrackLength(1, folder), -1.0);
    EXPECT_EQ(x.ReadSessionTrackLength(2, folder), -1.0);
    EXPECT_EQ(x.GetShortestTrackFrameCount(folder, 8), 0u); // S1 has no record
    // With one source the session on camera index 1 falls outside, and S0 sets the result with its
    // 11 records. The 5 records claimed by the file of unknown format do not lower it.
    EXPECT_EQ(x.GetShortestTrackFrameCount(folder, 1), 11u);

    // With -1 no session variable is used for grouping, and the name shows the session and camera
    // numbers counted from 1. Grouping by variable 1 gives one group, since all sessions weigh
    // 21.5.
    list.RebuildSessionGroups(-1);
    ASSERT_EQ(list.m_groups.size(), 1u);
    EXPECT_EQ(list.m_groups[0]->m_name, "Session1_Cam1");
    EXPECT_TRUE(list.FirstGroupHasSessions());
    list.RebuildSessionGroups(1); // by the number "Weight": "21.50"
    ASSERT_EQ(list.m_groups.size(), 1u);
    EXPECT_EQ(list.m_groups[0]->m_name, "21.50");

    list.ResetAnalysisInterval();
    EXPECT_NEAR(list.m_endTotal, 1.0, 1e-12);
    list.m_wholeSession = 0;
    // At 30 frames per second the start is 0.5 * 30 = 15 and the end 1.0 * 30 = 30, both beyond
    // the 11 frames, so both are held at 11. The next interval fits: 0.1 * 30 = 3 and 0.2 * 30 =
    // 6.
    list.m_startTotal = 0.5;
    std::uint32_t first = 0, last = 0;
    list.GetIntervalFrames(&first, &last, 11, 30.0);
    EXPECT_EQ(first, 11u);
    EXPECT_EQ(last, 11u);
    list.m_startTotal = 0.1;
    list.m_endTotal = 0.2;
    list.GetIntervalFrames(&first, &last, 11, 30.0);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(last, 6u);
}

TEST(ExperimentFile, session_names_that_climb_out_of_the_folder_read_as_missing_files)
{
    // The experiment root is one level below the temp folder, so "..\\..\\" from the experiment
    // folder lands on files that exist, in the temp folder itself.
    norv::test::TempDir dir;
    fs::create_directories(dir / "data");
    const std::string root = (dir / "data").string() + "/";
    std::ofstream(dir / "secret.AVI") << "x";
    WriteTrackFile(dir / "secret.kttk", 11);
    auto e = SampleExperiment("Exp", 5, 0, 0);
    e->m_sessions[0]->m_videoFile = "..\\..\\secret.AVI";
    e->m_sessions[0]->m_trackFile = "..\\..\\secret.kttk";
    // The second form uses forward slashes and begins with an ordinary folder: one step up leaves
    // Results, the next two leave Exp and data. A check of the first characters or of backslashes
    // alone would let it through.
    e->m_sessions[1]->m_trackFile = "Results/../../../secret.kttk";
    ASSERT_TRUE(WriteExperimentFiles(root, *e, nullptr));
    QVX_ExperimentList list;
    const std::string f = root + "Exp\\";
    ASSERT_TRUE(ReadExperiment(list, f, "Exp", f + "Exp.ktxf", f + "Exp.ktif", f + "Exp.ktov", 3));
    const QVX_Experiment& x = *list.GetExperiment(0);
    // The name is kept as stored; it is refused when the file is looked up. If the track were
    // opened, its 11 records would give a length of 1.0 instead of -1.
    ASSERT_EQ(x.m_sessions[0]->m_videoFile, "..\\..\\secret.AVI");
    EXPECT_EQ(x.m_sessions[0]->m_include, 0); // its video is missing
    EXPECT_EQ(x.ReadSessionTrackLength(0, f), -1.0);
    EXPECT_EQ(x.ReadSessionTrackLength(1, f), -1.0);
    list.GetExperiment(0)->m_sessions[0]->m_include = 1; // counted even so: still no track read
    EXPECT_EQ(x.GetShortestTrackFrameCount(f, 1), 0u);
}

} // namespace

namespace {

// Walks one experiment through the conversion steps in version order. Each step works on the
// current experiment and rewrites its files, and each is followed by a fresh read, so the checks
// see the disk and not leftovers in memory.
TEST(ExperimentList, conversion_steps_from_4_0_to_4_1_3_rewrite_readable_files)
{
    norv::test::TempDir dir;
    const std::string root = dir.path().string() + "/";
    auto old = SampleExperiment("Exp", 4, 0, 0);
    old->m_overlays.clear();
    ASSERT_TRUE(WriteExperimentFiles(root, *old, nullptr));
    // The experiment has to be readable without an overlay list here; the step to 4.1.2 is the one
    // that brings in the Master overlay and its folder.
    fs::remove(dir / "Exp/Exp.ktov");
    QVX_ExperimentList list;
    list.m_rootFolder = root;
    const std::string f = root + "Exp\\";
    // Clearing the list also drops the current index, so it is set again after the read; otherwise
    // the next conversion step would have no experiment to work on.
    auto reread = [&]() {
        list.Clear();
        std::string error;
        EXPECT_TRUE(ReadExperiment(list, f, "Exp", f + "Exp.ktxf", f + "Exp.ktif", f + "Exp.ktov", 3, &error)) << error;
        list.SetCurrentExperimentIndex(0);
    };
    reread();
    std::string error;
    ASSERT_TRUE(list.ConvertTo_4_1_0(&error)) << error;
    reread();
    // This pointer is good until the next reread, which empties the list that holds the
    // experiment. The checks after that fetch the current experiment again.
    const QVX_Experiment* e = list.GetCurrentExperiment();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsVersion_4_1_0());
    EXPECT_EQ(e->m_comments[0]->GetName(), "Experiment Comment 1");
    ASSERT_EQ(e->m_sessionComments.size(), 1u);
    // The session comments get a name of their own, while the experiment comment keeps its old
    // one. The texts and values in the sessions survive: Age in session 1 is still 5 + 1 = 6.
    EXPECT_EQ(e->m_sessionComments[0]->GetName(), "Comment 1");
    EXPECT_EQ(e->m_sessions[0]->m_comments[0]->GetText(), "old note");
    EXPECT_EQ(e->m_sessions[1]->m_values[0]->GetIntValue(), 6);

    ASSERT_TRUE(list.ConvertTo_4_1_1(&error)) << error;
    reread();
    EXPECT_EQ(list.GetCurrentExperiment()->m_sessions[0]->m_sceneFile, "Results\\S0.ktsc");
    ASSERT_TRUE(list.ConvertTo_4_1_2(&error)) << error;
    reread();
    ASSERT_EQ(list.GetCurrentExperiment()->m_overlays.size(), 1u);
    EXPECT_EQ(list.GetCurrentExperiment()->m_overlays[0].GetComment(), "Overlay for recording");
    EXPECT_TRUE(fs::is_directory(dir / "Exp/Overlays/0"));
    // The video has to exist before the reread, since the read decides the include flag and the
    // next step writes the included sessions. The resulting file holds the count 1 and session
    // number 0.
    std::ofstream(dir / "Exp/Results/S0.avi") << "x";
    reread();
    ASSERT_TRUE(list.ConvertTo_4_1_3(&error)) << error;
    reread();
    EXPECT_TRUE(list.GetCurrentExperiment()->IsVersionAtLeast_4_1_3());
    std::vector<std::uint8_t> b;
    ASSERT_TRUE(ReadWholeFile(f + "Overlays\\0\\Exp.ktes", b, nullptr));
    EXPECT_EQ(b, Bytes({1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(fs::exists(dir / "Exp/Overlays/0/Exp.ktap"));
    // A later experiment is left alone.
    EXPECT_TRUE(list.ConvertTo_4_1_0(&error));
    EXPECT_TRUE(list.GetCurrentExperiment()->IsVersionAtLeast_4_1_3());
}

TEST(ExperimentList, job_starters_set_counters_and_raise_the_gates)
{
    QVX_ExperimentList list;
    int gates = 0;
    list.m_raiseProcessorGates = [&] { ++gates; };
    list.m_experiments.push_back(SampleExperiment("E", 4, 1, 1));
    list.SetCurrentExperimentIndex(0);
    list.SetAnalysisResultsReady(true);
    list.BeginAnalysisJob(nullptr);
    // One of the two sessions has recorded files, so the analysis has a total of 1. Starting it
    // also withdraws the results flagged as ready before.
    EXPECT_EQ(list.m_jobTotal, 1u);
    EXPECT_TRUE(list.IsAnalysisRunning());
    EXPECT_FALSE(list.AreAnalysisResultsReady());
    list.BeginExportJob(nullptr, QVX_ExperimentList::kMaxSources);
    EXPECT_TRUE(list.IsExportJobRunning());
    EXPECT_EQ(list.m_frameCount, 0u); // no track file
    list.BeginPerFrameJob(nullptr, 5);
    EXPECT_EQ(list.m_jobTotal, 5u);
    EXPECT_EQ(gates, 3);
    EXPECT_TRUE(list.BeginSessionUpdateJob(nullptr));
    // The update job counts both sessions, including the one without recorded files, unlike the
    // analysis job above.
    EXPECT_EQ(list.m_jobTotal, 2u);
    list.GetExperiment(0)->m_versionBuild = 0;
    EXPECT_FALSE(list.BeginSessionUpdateJob(nullptr)); // 4.1.0 has no per-session scenes
}

// The parameter table runs as the session analysis and the per-frame export as the frame-speed
// walk: their workers stop when those flags are down, so the starters raise them and the end of
// the jobs lowers every one of them.
TEST(ExperimentList, parameter_table_and_per_frame_starters_raise_the_flags_their_workers_run_under)
{
    QVX_ExperimentList list;
    int gates = 0;
    list.m_raiseProcessorGates = [&] { ++gates; };
    list.m_experiments.push_back(SampleExperiment("E", 4, 1, 1));
    list.SetCurrentExperimentIndex(0);

    // The ready flag is raised first so that the start can be seen to lower it.
    list.SetAnalysisResultsReady(true);
    list.BeginParameterTableJob(nullptr);
    EXPECT_TRUE(list.IsParameterJobRunning());
    EXPECT_TRUE(list.IsAnalysisRunning());
    EXPECT_FALSE(list.AreAnalysisResultsReady());
    EXPECT_EQ(list.m_jobTotal, 1u);

    // A leftover row index of 9 has to return to 0 when the job starts, or the export would begin
    // in the middle. The count passed in becomes both the frame count and the job total.
    list.m_rowIndex = 9;
    list.BeginPerFrameJob(nullptr, 7);
    EXPECT_TRUE(list.IsFrameSpeedJobRunning());
    EXPECT_EQ(list.m_frameCount, 7u);
    EXPECT_EQ(list.m_jobTotal, 7u);
    EXPECT_EQ(list.m_rowIndex, 0u);
    EXPECT_EQ(gates, 2) << "each start raises the gates once";

    list.BeginExportJob(nullptr, QVX_ExperimentList::kMaxSources);
    // With the export started too, four flags are up, and this one call has to lower them all.
    list.EndExportAndAnalysisJobs();
    EXPECT_FALSE(list.IsParameterJobRunning());
    EXPECT_FALSE(list.IsAnalysisRunning());
    EXPECT_FALSE(list.IsFrameSpeedJobRunning());
    EXPECT_FALSE(list.IsExportJobRunning());
}

} // namespace
