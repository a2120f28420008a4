// Names of recorded files: the dated folder with its counter, file sequences, server names,
// session names, the derived UDP header and DV3 names, the status-bar formatters, and the
// renaming of a temporary recording file (including a rename that fails and loses nothing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/temp_dir.h"
#include "vantor3/mainframe/recnaming.h"

namespace {

// Checks the recording name functions against literal strings, then the renaming of a temporary
// file on a real disk. The searches for a free counter or sequence number take an existence
// predicate instead of looking at the disk, so a set of paths stands for the folder's content. The
// predicate built here holds its own copy of that set and stays valid after a temporary argument
// is gone. Only the two rename tests touch files, each in its own temporary folder.
PathExists In(const std::set<std::string>& present)
{
    return [present](const std::string& p) { return present.count(p) != 0; };
}

// The remaining fields, time of day and day of week included, stay zero, so a name that depended
// on them would show up in the expected strings.
SYSTEMTIME Day(WORD y, WORD m, WORD d)
{
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = m;
    t.wDay = d;
    return t;
}

void WriteFile(const std::filesystem::path& p, const std::string& text)
{
    // Binary mode keeps the bytes as given, and the stream closes on return, so the file is
    // complete and no longer held open when the rename under test runs.
    std::ofstream f(p, std::ios::binary);
    f << text;
}

std::string ReadFile(const std::filesystem::path& p)
{
    // A missing file reads as an empty string, so comparing the result with non-empty text also
    // proves that the file exists.
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace

TEST(RecNaming, dated_scheme_counter_and_camera_suffix)
{
    const std::string date = FormatRecordingDate(Day(2025, 3, 7));
    EXPECT_EQ(date, "20250307");
    // A folder stored with '\' and without its final separator gives the same names.
    const RecordingNameSet one = DatedNames("D:\\Rec", date, 1, 0);
    // Fields in order: AVI path, AVI name, DVT path, DVT name. The counter is padded to three
    // digits, and camera 0 adds no suffix.
    EXPECT_EQ(one, (RecordingNameSet{"D:/Rec/20250307001.AVI", "20250307001.AVI", "D:/Rec/20250307001.DVT",
                                     "20250307001.DVT"}));
    EXPECT_EQ(DatedNames("D:/Rec/", date, 1, 3).aviName, "20250307001_3.AVI");

    struct Case {
        std::set<std::string> present;
        int camera;
        int expected;
    };
    // With counter 1 taken for camera 3, the search for camera 3 moves on to 2, while camera 1
    // looks for names ending in _1 and still gets 1.
    const Case cases[] = {
        {{}, 0, 1},
        {{"D:/Rec/20250307001.DVT"}, 0, 2},  // a DVT alone takes the counter
        {{"D:/Rec/20250307001_3.AVI"}, 3, 2},
        {{"D:/Rec/20250307001_3.AVI"}, 1, 1},  // each source searches on its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFreeDatedCounter("D:/Rec/", date, c.camera, In(c.present)), c.expected) << c.camera;
    // Every counter of the day taken: no name.
    EXPECT_EQ(FindFreeDatedCounter("D:/Rec/", date, 0, [](const std::string&) { return true; }), -1);
}

TEST(RecNaming, accepted_dialog_name_gives_the_other_pair_and_the_extension_rule)
{
    // The flag tells which kind of name was accepted: false for a DVT name, true for an AVI name.
    // Either way both pairs are filled from the same stem.
    const RecordingNameSet dvt = NamesFromAcceptedName("D:/Rec/", "trial.DVT", false);
    EXPECT_EQ(dvt, (RecordingNameSet{"D:/Rec/trial.AVI", "trial.AVI", "D:/Rec/trial.DVT", "trial.DVT"}));
    EXPECT_EQ(NamesFromAcceptedName("/r/", "x.AVI", true).dvtPath, "/r/x.DVT");

    struct Case {
        const char* typed;
        bool avi;
        const char* stored;
    };
    // An accepted name is stored as typed, so "trial.avi" keeps its lower case. With the flag
    // false only ".DVT" counts, which is why "trial.AVI" gets a second extension.
    const Case cases[] = {
        {"trial", true, "trial.AVI"},
        {"trial.avi", true, "trial.avi"},        // the test runs on the upper-case copy
        {"a.AVI.bak", true, "a.AVI.bak"},        // ".AVI" anywhere inside counts
        {"trial", false, "trial.DVT"},
        {"trial.AVI", false, "trial.AVI.DVT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyRecordingExtension(c.typed, c.avi), c.stored) << c.typed;
}

TEST(RecNaming, header_and_dv3_names_from_the_avi_path)
{
    // The camera suffix "_1" is cut before the new ending is added, so the cameras of one
    // recording lead to the same header name. Unlike the dated names, the backslashes are kept.
    EXPECT_EQ(UdpHeaderNameFor("D:\\Rec\\20250307001_1.AVI"), "D:\\Rec\\20250307001_UDPHeader.txt");
    EXPECT_EQ(Dv3NameFor("D:\\Rec\\20250307001_1.AVI"), "D:\\Rec\\20250307001.DV3");
    // No "_" in the file name (a single camera, a typed name): beside the video, never cut inside
    // the folder.
    EXPECT_EQ(UdpHeaderNameFor("D:\\my_rec\\20250307001.AVI"), "D:\\my_rec\\20250307001_UDPHeader.txt");
    EXPECT_EQ(Dv3NameFor("D:\\my_rec\\trial.AVI"), "D:\\my_rec\\trial.DV3");
}

TEST(RecNaming, file_sequence_titles_numbers_and_suffixes)
{
    EXPECT_EQ(FileSourceTitle("C:\\Videos\\rat 12.avi"), "rat 12");
    // The dot belongs to the folder "a.b" and must not be taken for the start of an extension.
    EXPECT_EQ(FileSourceTitle("/v/a.b/clip"), "clip");
    EXPECT_EQ(SequenceNames("D:/Rec/", "rat 12", 1).aviPath, "D:/Rec/rat 12-01.AVI");
    // Two digits are a minimum width: 1 becomes 01, 12 stays, and 100 widens the name instead of
    // being cut.
    EXPECT_EQ(SequenceNames("D:/Rec/", "t", 12).dvtName, "t-12.DVT");
    EXPECT_EQ(SequenceNames("D:/Rec/", "t", 100).aviName, "t-100.AVI");
    EXPECT_EQ(FindFreeSequenceNumber("D:/Rec/", {"rat 12"}, In({"D:/Rec/rat 12-01.DVT"})), 2);
    // Several file sources share one number.
    EXPECT_EQ(FindFreeSequenceNumber("D:/Rec/", {"a", "b"}, In({"D:/Rec/b-01.AVI"})), 2);
}

TEST(RecNaming, server_names_keep_every_dot_but_the_last)
{
    EXPECT_EQ(GetNameWithoutExtension("Exp5.dat"), "Exp5");
    EXPECT_EQ(GetNameWithoutExtension("a.b.c"), "a.b");
    EXPECT_EQ(GetNameWithoutExtension("plain"), "plain");
}

TEST(RecNaming, server_name_that_names_folders_stays_in_the_recording_folder)
{
    EXPECT_EQ(ServerFileBaseName("Exp5.dat"), "Exp5");
    // Both separators end a folder part and only the last part is kept, so the result cannot lead
    // out of the recording folder.
    EXPECT_EQ(ServerFileBaseName("..\\..\\Windows\\evil.dat"), "evil");
    EXPECT_EQ(ServerFileBaseName("/etc/x.y.z"), "x.y");
    // The last part here is "..", which names a folder and not a file, so the result is empty, as
    // for an empty name.
    EXPECT_EQ(ServerFileBaseName("sub/.."), "");
    EXPECT_EQ(ServerFileBaseName(""), "");
    EXPECT_EQ(ServerFileBaseName("Exp\n5.dat"), "");
    EXPECT_EQ(ServerFileBaseName("Exp\t5.dat"), "");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the 5
    // would become part of the escape.
    EXPECT_EQ(ServerFileBaseName("Exp\x7f" "5.dat"), "");
    // The two bytes are one UTF-8 letter. They are negative where char is signed, so a control
    // character test must not compare them as signed values with 0x20.
    EXPECT_EQ(ServerFileBaseName("Messung \xc3\xa4.dat"), "Messung \xc3\xa4");
}

TEST(RecNaming, server_names_for_one_and_several_cameras)
{
    EXPECT_EQ(ServerNames("D:/Rec/", "Exp5", 0).aviPath, "D:/Rec/Exp5.AVI");
    EXPECT_EQ(ServerNames("D:/Rec/", "Exp5", 2),
              (RecordingNameSet{"D:/Rec/Exp5_2.AVI", "Exp5_2.AVI", "D:/Rec/Exp5_2.DVT", "Exp5_2.DVT"}));
}

TEST(RecNaming, session_numbers_and_names)
{
    // Sessions stored as 0 to 4 (shown 1 to 5): the new one is 6; none stored: 1.
    EXPECT_EQ(NextSessionNumber(4), 6);
    // The argument is the highest stored number, counted from 0, and -1 stands for none, so the
    // result is the argument plus 2.
    EXPECT_EQ(NextSessionNumber(-1), 1);
    const std::string exp = ExperimentFolder("D:\\Exp\\", "Mouse A");
    const std::string res = ResultsFolder("D:\\Exp\\", "Mouse A");
    EXPECT_EQ(exp, "D:/Exp/Mouse A/");
    EXPECT_EQ(res, "D:/Exp/Mouse A/Results/");
    // The session number goes into the names unchanged. Only the coordinates go to the results
    // folder; video and track stay in the experiment folder.
    const SessionSourceNames single = SessionNames(exp, res, 4, 0);
    EXPECT_EQ(single.video, (NamePair{"D:/Exp/Mouse A/Session4.AVI", "Session4.AVI"}));
    EXPECT_EQ(single.track.path, "D:/Exp/Mouse A/Session4.kttk");
    EXPECT_EQ(single.coordinates.path, "D:/Exp/Mouse A/Results/Session4.DVT");
    EXPECT_EQ(single.scene.name, "Session4.ktsc");
    EXPECT_EQ(single.combinations.name, "Session4.ktcb");
    EXPECT_EQ(SessionNames(exp, res, 4, 2).video.name, "Session4_2.AVI");
    const SessionSourceNames beh = PhotometryBehaviourNames(exp, 4);
    EXPECT_EQ(beh.video.name, "Session4_Beh.AVI");
    EXPECT_EQ(beh.track.name, "Session4.kttk");
    // No results folder is passed to this function, and the coordinates pair stays empty.
    EXPECT_TRUE(beh.coordinates.empty());
    EXPECT_EQ(PhotometryVideoName(exp, 4, 560).name, "Session4_560nm.AVI");
    EXPECT_EQ(PhotometryDataName(exp, 4, 410).name, "Session4_410nm.ktpt");
    EXPECT_EQ(DigitalInputName(exp, 4).path, "D:/Exp/Mouse A/Session4.ktdi");
}

TEST(RecNaming, status_bar_formatters)
{
    EXPECT_EQ(FormatDuration(-3, 0), "00:00:00");
    // 3725.9 s is 1 h, 2 min and 5.9 s; the fraction is cut, not rounded.
    EXPECT_EQ(FormatDuration(3725.9, 0), "01:02:05");
    EXPECT_EQ(FormatDuration(3725.9, 2), "01 hr 02 min");
    // Cut to milliseconds as well: rounding would give 00012.346.
    EXPECT_EQ(FormatDuration(12.3456, 1), "00012.345");
    // Units are steps of 1024, and sizes below one KB are still shown in KB: 512 / 1024 = 0.50.
    EXPECT_EQ(FormatByteCount(512), "0.50 KB");
    EXPECT_EQ(FormatByteCount(1048576.0 * 3), "3.00 MB");
    EXPECT_EQ(FormatByteCount(1073741824.0 * 1.5), "1.50 GB");
}

TEST(RecNaming, temporary_file_is_renamed_but_never_over_another_recordings_file)
{
    norv::test::TempDir dir;
    const auto temp = dir.path() / "temp001.AVI";
    const auto final = dir.path() / "Exp5.AVI";
    WriteFile(temp, "recording");
    const RenameWaits fast{1, 5};
    EXPECT_EQ(RenameTemporaryFile(temp.string(), final.string(), fast), RenameOutcome::Renamed);
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(ReadFile(final), "recording");
    // No temporary file: skipped.
    EXPECT_EQ(RenameTemporaryFile(temp.string(), final.string(), fast), RenameOutcome::Skipped);
    // The next recording's temporary file under the same final name: both files stay.
    WriteFile(temp, "next recording");
    // The final name is still taken by the first recording, so the outcome is Failed and not
    // Skipped, which stands for a missing temporary file.
    EXPECT_EQ(RenameTemporaryFile(temp.string(), final.string(), fast), RenameOutcome::Failed);
    EXPECT_EQ(ReadFile(temp), "next recording");
    EXPECT_EQ(ReadFile(final), "recording");
}

TEST(RecNaming, failed_rename_keeps_the_temporary_file_and_the_final_file)
{
    norv::test::TempDir dir;
    const auto temp = dir.path() / "temp001.AVI";
    WriteFile(temp, "recording");
    const RenameWaits fast{1, 5};
    // A final name whose folder does not exist.
    EXPECT_EQ(RenameTemporaryFile(temp.string(), (dir.path() / "missing" / "Exp5.AVI").string(), fast),
              RenameOutcome::Failed);
    EXPECT_EQ(ReadFile(temp), "recording");
    // A read-only final file cannot be replaced: both stay as they were (nothing is removed first).
    const auto final = dir.path() / "Exp5.AVI";
    WriteFile(final, "older");
    // On POSIX systems a rename needs write access to the folder, not to the file it replaces, so
    // there the refusal has to come from RenameTemporaryFile itself.
    std::filesystem::permissions(final, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(RenameTemporaryFile(temp.string(), final.string(), fast), RenameOutcome::Failed);
    EXPECT_EQ(ReadFile(temp), "recording");
    EXPECT_EQ(ReadFile(final), "older");
    // Windows refuses to delete a read-only file, so the write permission is given back before the
    // temporary folder goes out of scope.
    std::filesystem::permissions(final, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST(RecNaming, recording_status_text_prefers_paused_then_recording_then_ready)
{
    RecordingStatusRequest r;
    r.aviName = "a.AVI";
    r.dvtName = "a.DVT";
    r.dvtWritten = r.dvtNamed = true;
    // The flags are paused, recording and ready, in that order. Paused wins even without a text of
    // its own: it does not fall back to the DVT name.
    EXPECT_EQ(RecordingStatusText(r, true, true, true), "") << "paused shows only a written, named AVI";
    EXPECT_EQ(RecordingStatusText(r, false, true, false), "Recording a.DVT");
    // The request is changed in place, so from here on both files are written and named, and the
    // AVI name takes precedence over the DVT name.
    r.aviWritten = r.aviNamed = true;
    EXPECT_EQ(RecordingStatusText(r, true, true, true), "Paused recording a.AVI");
    EXPECT_EQ(RecordingStatusText(r, false, true, true), "Recording a.AVI");
    EXPECT_EQ(RecordingStatusText(r, false, false, true), "Ready to record a.AVI");
    EXPECT_EQ(RecordingStatusText(r, false, false, false), "");
}
