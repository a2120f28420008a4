// The experiment browser's file work without a window: name checks, cell texts, the files of a
// new experiment (golden bytes and read back), hand-built experiment files of each layout, a
// bounded fuzz of damaged files, renames with their undo, folder deletion that does not follow
// links, and the one-field edits of the experiment file.
#include "vantor3/experiments/trackfile.h"
#include "vantor3/experiments/ui/experedits.h"
#include "vantor3/model/experimentfiles.h"

#include "experiment_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using experui_test::Descr;
using experui_test::MakeExperiment;

namespace {

// Little-endian bytes built field by field, independent of the program's encoder.
struct Bytes {
    // Bytes in file order. The methods append and return the object itself, so a whole record can
    // be written as one chain.
    std::vector<std::uint8_t> b;
    Bytes& u8(int v) { b.push_back(static_cast<std::uint8_t>(v)); return *this; }
    // Low byte first: 2021 is 0x07E5, so E5 is appended before 07.
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& i32(std::int32_t v)
    {
        // The cast to unsigned keeps the shift of a negative number well defined: -1 gives four
        // bytes of 0xFF.
        for (int i = 0; i < 4; ++i)
            u8((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f32(float f)
    {
        // The bit pattern is copied with memcpy because reading a float through an integer pointer
        // is undefined. 21.5 has the bits 0x41AC0000 and is appended as 00 00 AC 41.
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return i32(static_cast<std::int32_t>(bits));
    }
    // A text field of fixed width, filled up with zeros: "C57" in 30 bytes is three characters and
    // 27 zeros. A text as long as the field or longer is cut at the width and has no terminating
    // zero.
    Bytes& text(const std::string& s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
        return *this;
    }
};

// A file that cannot be opened gives an empty vector, not an exception, so a missing file shows up
// as a failed comparison with the expected bytes.
std::vector<std::uint8_t> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary and closes at the end of its statement, so the bytes are in the file
// before the caller reads it. A failed open is not reported here: a read-only target must be made
// writable first.
void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& b)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Looks at the owner's write bit instead of trying to write, because a process running as root
// could write to a read-only file anyway.
bool IsReadOnly(const fs::path& p) { return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none; }

// GoogleTest builds a new fixture object for each test, so files made by one test are not seen by
// the next.
class ExperEditsTest : public ::testing::Test {
protected:
    norv::test::TempDir dir_;
    // Must stay below dir_: members are initialized in the order of their declaration, and this
    // one reads dir_. It ends with a separator because tests append names to it directly.
    std::string root_ = dir_.path().string() + "/";
    fs::path Folder(const std::string& name) const { return dir_.path() / name; }
};

// The two descriptors have values of different size (30 bytes of text, 4 bytes of float), so the
// place of the later records in the file depends on the type of the first. The comment is given as
// bare text; its record name is not part of the request.
NewExperimentRequest SampleSpec()
{
    NewExperimentRequest request;
    request.name = "Exp1";
    request.descriptors.push_back(Descr(2, "Strain", "C57"));
    request.descriptors.push_back(Descr(1, "Weight", "21.5"));
    request.sessionVars.push_back(Descr(2, "Dose"));
    request.comment = "first";
    request.photometryKind = 1;
    request.programVersion = {2, 1, 0, 6};
    request.number = 7;
    request.created = {3, 5, 2021, 5, 10, 20, 30};
    return request;
}

}  // namespace

TEST(ExperimentNames, checks_of_a_new_name_in_their_order)
{
    norv::test::TempDir dir;
    const std::string root = dir.path().string() + "/";
    // "Taken" exists on disk but not in the list, and "Listed" below is in the list without a
    // folder. Both must be refused, so the check has to ask both sources.
    fs::create_directory(dir.path() / "Taken");
    QVX_ExperimentList list;
    list.m_experiments.push_back(MakeExperiment("Listed", 5, 0, 0));
    const struct {
        std::string typed;
        const char* message;  // nullptr: accepted
        std::string stored;
    } cases[] = {
        {"", "Experiment name cannot be blank", ""},
        {"Run.", "Experiment name cannot end with dot symbol", ""},
        {"..", "Experiment name cannot end with dot symbol", ""},
        {"   ", "Folder with such name already exists in the current recording folder. Please pick up a different "
               "experiment name.", ""},
        {"Taken", "Folder with such name already exists in the current recording folder. Please pick up a different "
                  "experiment name.", ""},
        {"Listed", "Folder with such name already exists in the current recording folder. Please pick up a different "
                   "experiment name.", ""},
        {"../up", nullptr, ""},
        {"a/b", nullptr, ""},
        {"a\\b", nullptr, ""},
        {"C:run", nullptr, ""},
        {"/abs", nullptr, ""},
        {"a~b", nullptr, ""},
        {"say \"hi\"", nullptr, ""},
        {"tab\tname", nullptr, ""},
        {"Run. ", "Experiment name cannot end with dot symbol", ""},
        {"nul", "Experiment name cannot be a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)", ""},
        {"Com3.data", "Experiment name cannot be a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)", ""},
        {"LPT9", "Experiment name cannot be a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)", ""},
        {"COM0", nullptr, "COM0"},
        {"Console", nullptr, "Console"},
        {".hidden", nullptr, ".hidden"},
        {"Mice+Rats @1", nullptr, "Mice+Rats @1"},
        {"!$'+=@`", nullptr, "!$'+=@`"},
        {"  Mice 2  ", nullptr, "Mice 2"},
    };
    // A row is read in one of three ways. With a message, the name is refused with exactly that
    // text. With a null message and an empty stored text, it is refused with a text containing
    // "cannot contain". Otherwise it is accepted, and name must hold the stored text afterwards.
    for (const auto& c : cases) {
        // A copy, because the check changes its argument: "  Mice 2  " comes back as "Mice 2". The
        // rows also fix the order of steps. Three spaces get past the blank check and fail on the
        // existing folder, while "Run. " fails on its dot, which is last only after trimming.
        std::string name = c.typed;
        std::string message;
        const bool ok = CheckNewExperimentName(root, list, name, &message);
        if (c.message) {
            EXPECT_FALSE(ok) << c.typed;
            EXPECT_EQ(message, c.message) << c.typed;
        } else if (c.stored.empty()) {
            EXPECT_FALSE(ok) << c.typed << ": a name that could be a path is refused";
            EXPECT_NE(message.find("cannot contain"), std::string::npos) << c.typed;
        } else {
            EXPECT_TRUE(ok) << c.typed << ": " << message;
            EXPECT_EQ(name, c.stored);
        }
    }
    // Refusing "../up" must not leave a folder beside the temp folder either.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "up"));
}

// A rename takes the name as typed in the grid, without trimming: a name that a folder cannot
// hold as it is, is refused there too.
TEST(ExperimentNames, a_renamed_experiment_cannot_take_a_name_a_folder_misreads)
{
    // An empty result means the name is fine. Here a trailing space is refused, and a device name
    // is found in either case, with an extension or with a space behind it.
    for (const char* name : {"Mice ", "Mice.", ".", "..", "a/b", "CON", "aux.txt", "lpt1 ", "x\\y"})
        EXPECT_FALSE(ExperimentNameProblem(name).empty()) << '"' << name << '"';
    // Near misses that must pass: a leading space, dots inside the name, and device words with a
    // number outside 1 to 9 or with none.
    for (const char* name : {" Mice", "Mice 2", "m.a.x", "CON2", "COM10", "LPT", "a!$'+=@`b"})
        EXPECT_TRUE(ExperimentNameProblem(name).empty()) << '"' << name << "\": " << ExperimentNameProblem(name);
}

TEST(ExperimentCellTexts, program_version_date_and_descriptor_values)
{
    // The table pins the special cases of major version 1: {1, 0, 5, 9} hides both last parts, {1,
    // 0, 255, 4} hides just the third, and {1, 3, 2, 7} is shown in full. Four zeros give an empty
    // text.
    const struct {
        std::array<std::uint8_t, 4> v;
        const char* text;
    } versions[] = {{{2, 1, 0, 6}, "2.1.0.6"}, {{1, 0, 5, 9}, "1.0.x.x"}, {{1, 1, 0, 0}, "1.1.x.x"},
                    {{1, 2, 255, 255}, "1.2.x.x"}, {{1, 0, 255, 4}, "1.0.x.4"}, {{1, 3, 2, 7}, "1.3.2.7"},
                    {{0, 0, 0, 0}, ""}};
    for (const auto& c : versions)
        EXPECT_EQ(ProgramVersionText(c.v), c.text);
    QVX_Experiment e;
    // Month first, then day: the text below is 03.05.2021 for March 5.
    e.m_created = {3, 5, 2021, 5, 0, 0, 0};
    EXPECT_EQ(CreationDateText(e), "03.05.2021");
    // The three float results fit a text with two decimals cut to six characters: 123456.50
    // becomes "123456", and 12345.67 becomes "12345." with its dot left at the end.
    EXPECT_EQ(DescriptorValueText(*Descr(1, "a", "3.14159")), "3.14");
    EXPECT_EQ(DescriptorValueText(*Descr(1, "a", "123456.5")), "123456");
    EXPECT_EQ(DescriptorValueText(*Descr(1, "a", "12345.67")), "12345.");
    EXPECT_EQ(DescriptorValueText(*Descr(0, "a", "42")), "42");
    EXPECT_EQ(DescriptorValueText(*Descr(2, "a", "C57")), "C57");
    EXPECT_EQ(DescriptorTypeText(*Descr(0, "a")), "Numeric");
    EXPECT_EQ(DescriptorTypeText(*Descr(2, "a")), "Text");
}

// Without an existing absolute recording folder nothing is made, least of all in the folder the
// program was started from.
TEST_F(ExperEditsTest, a_new_experiment_needs_an_existing_absolute_root)
{
    // The working folder belongs to the whole process, so it is put back before the test ends. The
    // checks in between are EXPECT and not ASSERT, because an ASSERT would return before that
    // step.
    const fs::path working = fs::current_path();
    fs::current_path(dir_.path());
    auto e = BuildNewExperiment(SampleSpec());
    // An empty root and two relative ones, then an absolute one that does not exist. With the temp
    // folder as working folder, files made through a relative root would land there and be seen by
    // the last check.
    for (const std::string& root : {std::string(), std::string("./"), std::string("data/"), root_ + "missing/"}) {
        std::string error;
        EXPECT_FALSE(WriteNewExperimentFiles(root, *e, &error)) << "\"" << root << "\"";
        EXPECT_NE(error.find("recording folder"), std::string::npos) << error;
    }
    fs::current_path(working);
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(ExperEditsTest, a_new_experiment_writes_golden_files_and_reads_back_field_for_field)
{
    QVX_ExperimentList list;
    // An empty list starts at 0; a list whose one experiment has the number 6 gives 7.
    EXPECT_EQ(NextExperimentNumber(list), 0);
    list.m_experiments.push_back(MakeExperiment("A", 5, 0, 0));
    list.m_experiments.back()->m_number = 6;
    EXPECT_EQ(NextExperimentNumber(list), 7);

    auto e = BuildNewExperiment(SampleSpec());
    std::string error;
    ASSERT_TRUE(WriteNewExperimentFiles(root_, *e, &error)) << error;

    // The expected file, 494 bytes: a header of 36, then records of 74, 48 and 244, then a count
    // and two session fields of 44 bytes. A record is a 40-byte name, a 4-byte type and a value
    // whose size follows from the type.
    Bytes x;
    x.u8(5).u8(0).u16(0).i32(7);                       // version 5.0.0, number 7
    x.u8(1).u8(2).u8(1).u8(0).u8(6).u8(0);            // three-wavelength, program 2.1.0.6, not on an overlay
    for (int v : {3, 5, 2021, 5, 10, 20, 30})
        x.u16(v);                                      // month, day, year, day of week, h, m, s
    // The second count covers descriptors and comments together: Strain, Weight and the one
    // comment make 3.
    x.i32(0).i32(3);                                   // sessions, descriptors + comment
    x.text("Strain", 40).i32(2).text("C57", 30);
    x.text("Weight", 40).i32(1).f32(21.5f);
    // The request holds just the text "first"; the name with its number is made while the
    // experiment is built.
    x.text("Experiment Comment 1", 40).i32(3).text("first", 200);
    // Session fields have a name and a type but no value. The count of 2 is the requested Dose
    // plus a session comment that the request does not mention.
    x.i32(2).text("Dose", 40).i32(2).text("Session Comment 1", 40).i32(3);
    const fs::path d = Folder("Exp1");
    EXPECT_EQ(ReadBytes(d / "Exp1.ktxf"), x.b);
    // No sessions yet, so the session index is a single zero count.
    EXPECT_EQ(ReadBytes(d / "Exp1.ktif"), Bytes().i32(0).b);
    // One overlay with id 0, a 40-byte name and a 200-byte comment. The id is also the name of the
    // folder below Overlays in the next check.
    EXPECT_EQ(ReadBytes(d / "Exp1.ktov"), Bytes().i32(1).i32(0).text("Master", 40).text("Overlay for recording", 200).b);
    EXPECT_EQ(ReadBytes(d / "Overlays" / "0" / "Exp1.ktes"), Bytes().i32(0).b);
    EXPECT_TRUE(fs::is_directory(d / "Results"));
    EXPECT_TRUE(IsReadOnly(d / "Exp1.ktxf"));
    // An existing folder is never written into.
    EXPECT_FALSE(WriteNewExperimentFiles(root_, *e, &error));

    QVX_ExperimentList back;
    // The golden bytes check the writer alone. Reading the same files back checks that the reader
    // agrees with it, field by field. The sizes below are asserted before elements are used, so a
    // short list ends the test instead of reading past its end.
    ASSERT_TRUE(experui_test::ReadBack(back, root_, "Exp1"));
    const QVX_Experiment& r = *back.GetExperiment(0);
    EXPECT_TRUE(r.IsVersion(5, 0, 0));
    EXPECT_EQ(r.m_number, 7);
    EXPECT_EQ(r.m_photometryKind, 1);
    EXPECT_EQ(r.m_programVersion, (std::array<std::uint8_t, 4>{2, 1, 0, 6}));
    EXPECT_EQ(r.m_created, e->m_created);
    ASSERT_EQ(r.m_descriptors.size(), 2u);
    EXPECT_EQ(r.m_descriptors[0]->GetName(), "Strain");
    EXPECT_EQ(r.m_descriptors[0]->GetText(), "C57");
    EXPECT_FLOAT_EQ(r.m_descriptors[1]->GetFloat(), 21.5f);
    ASSERT_EQ(r.m_comments.size(), 1u);
    EXPECT_EQ(r.m_comments[0]->GetName(), "Experiment Comment 1");
    EXPECT_EQ(r.m_comments[0]->GetText(), "first");
    ASSERT_EQ(r.m_sessionVars.size(), 1u);
    EXPECT_EQ(r.m_sessionVars[0]->GetName(), "Dose");
    ASSERT_EQ(r.m_sessionComments.size(), 1u);
    EXPECT_EQ(r.m_sessionComments[0]->GetName(), "Session Comment 1");
    ASSERT_EQ(r.m_overlays.size(), 1u);
    EXPECT_EQ(r.m_overlays[0].GetName(), "Master");
    EXPECT_EQ(r.m_overlays[0].GetComment(), "Overlay for recording");
}

// The files below one folder as relative paths with their bytes.
std::map<std::string, std::vector<std::uint8_t>> FilesBelow(const fs::path& top)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    // A folder is entered with a final "/" and no bytes. That makes an empty folder such as
    // Results count in the comparison and keeps a folder from being equal to a file of the same
    // name.
    for (const auto& entry : fs::recursive_directory_iterator(top))
        files[fs::relative(entry.path(), top).generic_string() + (entry.is_directory() ? "/" : "")] =
            entry.is_directory() ? std::vector<std::uint8_t>{} : ReadBytes(entry.path());
    return files;
}

TEST_F(ExperEditsTest, a_root_with_or_without_its_final_separator_gives_the_same_files)
{
    // The same experiment made below three spellings of a recording folder: without a final
    // separator, with "/", and as stored by a Windows build (with '\').
    const std::string base = dir_.path().string();
    // The text handed to the program, and beside it the real folder where the files must appear.
    const std::vector<std::pair<std::string, fs::path>> roots = {
        {base + "/plain", dir_.path() / "plain"},
        {base + "/slash/", dir_.path() / "slash"},
        {base + "\\back\\", dir_.path() / "back"},
    };
    std::map<std::string, std::vector<std::uint8_t>> first;
    for (const auto& [root, folder] : roots) {
        SCOPED_TRACE(root);
        // The root has to exist first, since writing a new experiment refuses a missing recording
        // folder.
        fs::create_directories(folder);
        auto e = BuildNewExperiment(SampleSpec());
        std::string error;
        ASSERT_TRUE(WriteNewExperimentFiles(root, *e, &error)) << error;

        // The list reads the experiment back through the same root and writes a session's
        // worth of change into the same files.
        QVX_ExperimentList list;
        ASSERT_EQ(LoadExperimentList(list, root, 0), 1);
        // Whatever the spelling of the root, the list keeps it with native separators and one
        // final "/".
        EXPECT_EQ(list.m_rootFolder, folder.string() + "/");
        list.SetCurrentExperimentIndex(0);
        EXPECT_EQ(list.GetCurrentExperimentFolder(), (folder / "Exp1").string() + "/");
        // The stored number goes from 7 to 8, so this write has to replace the read-only file from
        // the first write in place.
        list.GetExperiment(0)->m_number = 8;
        ASSERT_TRUE(WriteExperimentFiles(root, *list.GetExperiment(0), &error)) << error;

        const auto files = FilesBelow(folder);
        EXPECT_TRUE(files.count("Exp1/Exp1.ktxf")) << "the experiment folder lies below the root";
        EXPECT_TRUE(files.count("Exp1/Overlays/0/Exp1.ktes"));
        EXPECT_TRUE(files.count("Exp1/Results/"));
        // The files of the first root become the reference, and the other two roots are compared
        // with it byte for byte.
        if (first.empty())
            first = files;
        else
            EXPECT_EQ(files, first);
    }
    // Nothing was made beside the roots (no "plainExp1", no folder named with a '\').
    std::set<std::string> top;
    // Just the top level is listed: joining "plain" and "Exp1" without a separator would show here
    // as a folder "plainExp1".
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"back", "plain", "slash"}));
}

TEST_F(ExperEditsTest, hand_built_experiment_files_of_each_layout_load)
{
    // 4.0.0: 30-byte header, records mixed in file order (comment, integer, text).
    Bytes old;
    // These 8 bytes, seven 16-bit date fields and two counts make the 30 bytes. The six bytes for
    // photometry kind, program version and overlay flag do not exist in this layout.
    old.u8(4).u8(0).u16(0).i32(3);
    for (int v : {6, 1, 2019, 6, 9, 0, 0})
        old.u16(v);
    old.i32(0).i32(3);
    old.text("Comment 1", 40).i32(3).text("old run", 200);
    old.text("Age", 40).i32(0).i32(12);
    old.text("Line", 40).i32(2).text("WT", 30);
    // 4.1.2: 36-byte header, descriptors then comment, session variables; overlay list required.
    auto v41 = [](int build) {
        Bytes b;
        b.u8(4).u8(1).u16(build).i32(1).u8(2).u8(1).u8(0).u8(0).u8(0).u8(1);
        for (int v : {1, 2, 2020, 3, 8, 30, 0})
            b.u16(v);
        // Two records follow the counts, an integer and an empty comment. The comment still takes
        // its full 200 bytes.
        b.i32(0).i32(2).text("Age", 40).i32(0).i32(9).text("Experiment Comment 1", 40).i32(3).text("", 200);
        b.i32(2).text("Dose", 40).i32(1).text("Comment 1", 40).i32(3);
        return b;
    };
    const Bytes overlays = Bytes().i32(1).i32(0).text("Master", 40).text("", 200);
    const struct {
        const char* name;
        Bytes ktxf;
        bool withOverlays;
        int major, minor, build;
    } files[] = {{"V400", old, false, 4, 0, 0}, {"V412", v41(2), true, 4, 1, 2}, {"V416", v41(6), true, 4, 1, 6}};
    for (const auto& f : files) {
        const fs::path d = Folder(f.name);
        WriteBytes(d / (std::string(f.name) + ".ktxf"), f.ktxf.b);
        WriteBytes(d / (std::string(f.name) + ".ktif"), Bytes().i32(0).b);
        // The 4.0.0 experiment gets no overlay file and must load without one.
        if (f.withOverlays)
            WriteBytes(d / (std::string(f.name) + ".ktov"), overlays.b);
    }
    std::vector<std::string> reports;
    QVX_ExperimentList list;
    // The checks below use fixed positions, so the experiments must come back in the order V400,
    // V412, V416. On failure the first report of the loader is printed.
    ASSERT_EQ(LoadExperimentList(list, root_, 0, &reports), 3) << (reports.empty() ? "" : reports[0]);
    const QVX_Experiment& a = *list.GetExperiment(0);
    EXPECT_TRUE(a.IsVersion_4_0_0());
    // Descriptors and comments go into separate lists, so the mixed file order survives just here:
    // comment, integer, text. The integer is the second record of the file and yet the first
    // descriptor.
    EXPECT_EQ(a.m_recordKinds, (std::vector<int>{3, 0, 2}));
    EXPECT_EQ(a.m_descriptors[0]->GetIntValue(), 12);
    EXPECT_EQ(a.m_descriptors[1]->GetText(), "WT");
    EXPECT_EQ(a.m_comments[0]->GetText(), "old run");
    const QVX_Experiment& b = *list.GetExperiment(1);
    EXPECT_TRUE(b.IsVersion(4, 1, 2));
    EXPECT_EQ(b.m_photometryKind, 2);
    EXPECT_EQ(b.m_descriptors[0]->GetIntValue(), 9);
    EXPECT_EQ(b.m_sessionVars[0]->GetType(), 1);
    EXPECT_EQ(b.m_overlays.size(), 1u);
    EXPECT_TRUE(list.GetExperiment(2)->IsVersion(4, 1, 6));
}

TEST_F(ExperEditsTest, damaged_experiment_files_are_refused_with_a_message_and_never_crash)
{
    auto e = BuildNewExperiment(SampleSpec());
    std::string error;
    ASSERT_TRUE(WriteNewExperimentFiles(root_, *e, &error)) << error;
    const fs::path d = Folder("Exp1");
    const fs::path ktxf = d / "Exp1.ktxf";
    const std::vector<std::uint8_t> good = ReadBytes(ktxf);
    // The file was written read-only. Without this the writes in attempt would fail silently and
    // the undamaged file would be read again and again.
    fs::permissions(ktxf, fs::perms::owner_write, fs::perm_options::add);

    QVX_ExperimentList list;
    list.m_experiments.push_back(MakeExperiment("Kept", 5, 0, 0));
    // Tries one set of bytes against a list that already holds "Kept". A refusal must come with a
    // message and must not leave a half-read experiment in the list.
    auto attempt = [&](const std::vector<std::uint8_t>& bytes) {
        WriteBytes(ktxf, bytes);
        std::string why;
        const bool ok = ReadExperiment(list, d.string() + "/", "Exp1", ktxf.string(), (d / "Exp1.ktif").string(),
                                       (d / "Exp1.ktov").string(), 3, &why);
        // A successful read adds the experiment. It is taken out again so that the count is 1
        // after either outcome and the next attempt starts from the same list.
        if (ok)
            list.m_experiments.pop_back();
        else
            EXPECT_FALSE(why.empty());
        EXPECT_EQ(list.GetExperimentCount(), 1);
        return ok;
    };
    // Every truncation is refused.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(attempt(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
    // A descriptor count far beyond what the file holds is refused from the header.
    std::vector<std::uint8_t> huge = good;
    // The count of descriptors and comments starts at byte 32, low byte first. With byte 35 still
    // 0 it becomes 65535, in a file of 494 bytes.
    huge[32] = 0xFF;
    huge[33] = 0xFF;
    huge[34] = 0x00;
    EXPECT_FALSE(attempt(huge));
    // Random mutations: read or refused, never a crash.
    std::mt19937 random(20261227);
    // The seed is fixed and the output of mt19937 is set by the standard, so a failing round comes
    // back on the next run.
    for (int round = 0; round < 400; ++round) {
        // Starts from the good bytes again, so damage does not add up over the rounds: one to four
        // bytes are replaced, and a new value may equal the old one.
        std::vector<std::uint8_t> bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        attempt(bytes);
    }
}

TEST_F(ExperEditsTest, rename_moves_folder_and_files_and_undoes_a_failed_step)
{
    auto e = MakeExperiment("Old", 4, 1, 3, 1, 1, 0);
    std::string error;
    ASSERT_TRUE(WriteExperimentFiles(root_, *e, &error)) << error;
    const fs::path o0 = Folder("Old") / "Overlays" / "0";
    // Numbers 1 and 3 without 2: a gap in the numbered files must not end the rename early or
    // count as a failure.
    for (const char* f : {"Old.ktst", "Old.ktes", "Old.ktap", "Old1.ktbg", "Old3.ktbg"})
        std::ofstream(o0 / f) << "x";
    std::string message;
    ASSERT_TRUE(RenameExperimentFiles(root_, *e, "New", 4, &message)) << message;
    const fs::path n0 = Folder("New") / "Overlays" / "0";
    EXPECT_FALSE(fs::exists(Folder("Old")));
    for (const char* f : {"New.ktst", "New.ktes", "New.ktap", "New1.ktbg", "New3.ktbg"})
        EXPECT_TRUE(fs::exists(n0 / f)) << f;
    EXPECT_FALSE(fs::exists(n0 / "New2.ktbg"));
    for (const char* f : {"New.ktxf", "New.ktif", "New.ktov"})
        EXPECT_TRUE(fs::exists(Folder("New") / f)) << f;

    // A missing session index fails the last steps: everything returns to the name "New".
    e->m_name = "New";
    // The rename takes the old name from the experiment in memory, so m_name was set to "New" to
    // match the disk. With the index gone, a step fails after others have already been done, which
    // forces the undo.
    fs::remove(Folder("New") / "New.ktif");
    EXPECT_FALSE(RenameExperimentFiles(root_, *e, "Third", 4, &message));
    EXPECT_EQ(message, "Cannot rename experiment. Please press ESC to cancel.");
    EXPECT_FALSE(fs::exists(Folder("Third")));
    EXPECT_TRUE(fs::exists(Folder("New") / "New.ktxf"));
    EXPECT_TRUE(fs::exists(n0 / "New1.ktbg"));

    // A folder of the new name exists: nothing is touched.
    fs::create_directory(Folder("Busy"));
    // The index file is put back, so the existing folder is the one reason left for a refusal.
    std::ofstream(Folder("New") / "New.ktif") << "x";
    EXPECT_FALSE(RenameExperimentFiles(root_, *e, "Busy", 4, &message));
    EXPECT_TRUE(fs::exists(Folder("New") / "New.ktxf"));
    // Busy is empty on purpose: a POSIX rename replaces an empty folder without an error, so the
    // refusal needs a check of its own.
    EXPECT_TRUE(fs::is_empty(Folder("Busy")));

    // Versions without a rename layout change nothing and pass.
    auto v3 = MakeExperiment("New", 3, 0, 0);
    // The call reports success although nothing moves: the folder "New" is still there afterwards.
    EXPECT_TRUE(RenameExperimentFiles(root_, *v3, "Other", 4, &message));
    EXPECT_TRUE(fs::exists(Folder("New")));
}

TEST_F(ExperEditsTest, rename_of_a_4_0_experiment_renames_the_files_inside_then_the_folder)
{
    auto e = MakeExperiment("Old", 4, 0, 0, 0, 1, 0);
    std::string error;
    ASSERT_TRUE(WriteExperimentFiles(root_, *e, &error)) << error;
    // In this layout these files lie directly in the experiment folder, not below Overlays/0.
    std::ofstream(Folder("Old") / "Old.ktst") << "x";
    std::ofstream(Folder("Old") / "Old2.ktbg") << "x";
    std::string message;
    ASSERT_TRUE(RenameExperimentFiles(root_, *e, "New", 8, &message)) << message;
    for (const char* f : {"New.ktxf", "New.ktif", "New.ktst", "New2.ktbg"})
        EXPECT_TRUE(fs::exists(Folder("New") / f)) << f;
    // The folder is the last thing to be renamed, so by the time this one blocks it, the files
    // inside already carry the new name.
    fs::create_directory(Folder("Taken"));
    e->m_name = "New";
    EXPECT_FALSE(RenameExperimentFiles(root_, *e, "Taken", 8, &message));
    EXPECT_EQ(message, "Cannot rename experiment.Please press ESC to cancel.");
    EXPECT_TRUE(fs::exists(Folder("New") / "New.ktxf")) << "the files renamed inside are renamed back";
}

TEST_F(ExperEditsTest, deleting_an_experiment_removes_read_only_files_but_never_follows_a_link)
{
    // Lies beside the experiment folder. The links made below lead here, so a deletion that walked
    // through them would remove precious.txt.
    const fs::path outside = dir_.path() / "outside";
    fs::create_directories(outside / "keep");
    std::ofstream(outside / "keep" / "precious.txt") << "data";
    const fs::path d = Folder("Exp");
    fs::create_directories(d / "Results" / "deep");
    std::ofstream(d / "Results" / "deep" / "a.avi") << "x";
    std::ofstream(d / "Exp.ktxf") << "x";
    // The experiment file is normally read-only, and that must not stop the deletion.
    fs::permissions(d / "Exp.ktxf", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directory_symlink(outside / "keep", d / "Results" / "link");
    fs::create_symlink(outside / "keep" / "precious.txt", d / "file-link");

    std::string error;
    ASSERT_TRUE(DeleteExperimentFolder(root_, "Exp", &error)) << error;
    // exists on a plain path follows links; symlink_status looks at the entry itself, so a link
    // left behind would be noticed even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(d)));
    EXPECT_TRUE(fs::exists(outside / "keep" / "precious.txt"));
    // A name that steps out of the root is refused. So is the empty one below, which joined to the
    // root would mean the root itself with its other experiments.
    EXPECT_FALSE(DeleteExperimentFolder(root_, "../outside", &error));
    EXPECT_FALSE(DeleteExperimentFolder(root_, "", &error));
    EXPECT_TRUE(fs::exists(outside / "keep" / "precious.txt"));

    // An experiment folder that is itself a link: only the link goes.
    fs::create_directory_symlink(outside, Folder("Linked"));
    ASSERT_TRUE(DeleteExperimentFolder(root_, "Linked", &error)) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder("Linked"))));
    EXPECT_TRUE(fs::exists(outside / "keep" / "precious.txt"));
}

TEST(ExperimentFileOffsets, descriptor_and_comment_records_by_layout)
{
    QVX_Experiment v41;
    v41.m_versionMajor = 4;
    v41.m_versionMinor = 1;
    v41.m_descriptors.push_back(Descr(0, "i"));
    v41.m_descriptors.push_back(Descr(2, "t"));
    v41.m_descriptors.push_back(Descr(1, "f"));
    v41.m_comments.push_back(Descr(3, "c"));
    // Header 36, integer record 40 + 4 + 4 = 48, text record 40 + 4 + 30 = 74: the third
    // descriptor starts at 36 + 48 + 74 = 158.
    EXPECT_EQ(DescriptorRecordOffset(v41, 2), 158);  // name at 158, value at 202
    // The float record ends at 158 + 48 = 206, where the comment starts; its text follows 44 bytes
    // later.
    EXPECT_EQ(CommentRecordOffset(v41) + 44, 250);
    // There are three descriptors, so index 3 is past the end and gives -1 instead of a position.
    EXPECT_EQ(DescriptorRecordOffset(v41, 3), -1);

    QVX_Experiment old;
    old.m_versionMajor = 4;
    old.m_recordKinds = {3, 0, 2};
    old.m_descriptors.push_back(Descr(0, "i"));
    old.m_descriptors.push_back(Descr(2, "t"));
    old.m_comments.push_back(Descr(3, "c"));
    // Here m_recordKinds decides the way: header 30, comment 244, integer 48 make 322 for the text
    // record. Counting descriptors alone would miss the comment in front of them.
    EXPECT_EQ(DescriptorRecordOffset(old, 1), 322);  // value at 366
    EXPECT_EQ(CommentRecordOffset(old), 30);
}

TEST_F(ExperEditsTest, field_edits_rewrite_one_field_and_refuse_a_file_that_does_not_match)
{
    auto e = BuildNewExperiment(SampleSpec());
    std::string error;
    ASSERT_TRUE(WriteNewExperimentFiles(root_, *e, &error)) << error;
    const fs::path ktxf = Folder("Exp1") / "Exp1.ktxf";
    std::vector<std::uint8_t> expected = ReadBytes(ktxf);

    static_cast<QVX_StringDescr&>(*e->m_descriptors[0]).SetShortText("BALB/c");
    // Longer than the 40-byte field, to show that the name is cut and the type number behind it
    // stays untouched.
    e->m_descriptors[1]->SetName(std::string(45, 'W'));
    static_cast<QVX_StringDescr&>(*e->m_comments[0]).SetText("second");
    // Each call writes the one field named by its index or kind, so three calls are needed for the
    // three changes in memory.
    ASSERT_TRUE(WriteDescriptorValue(root_, *e, 0, &error)) << error;
    ASSERT_TRUE(WriteDescriptorName(root_, *e, 1, &error)) << error;
    ASSERT_TRUE(WriteExperimentComment(root_, *e, &error)) << error;
    const std::string text = "BALB/c";
    // The value of the first record is at 36 + 44 = 80. No terminator is copied: the old text
    // "C57" was shorter, so the bytes behind it are already zero.
    std::memcpy(expected.data() + 36 + 44, text.data(), text.size());
    std::memset(expected.data() + 36 + 74, 'W', 40);  // 40 characters, no terminator
    const std::string comment = "second";
    // The comment record starts at 36 + 74 + 48 = 158 and its text at 202. This copy includes the
    // terminating zero.
    std::memcpy(expected.data() + 36 + 74 + 48 + 44, comment.data(), comment.size() + 1);
    EXPECT_EQ(ReadBytes(ktxf), expected);
    EXPECT_TRUE(IsReadOnly(ktxf));
    EXPECT_FALSE(fs::exists(ktxf.string() + ".tmp"));

    // The file on disk has other records than the experiment in memory: nothing is written.
    QVX_Experiment other;
    other.m_name = "Exp1";
    // An integer record named Int, where the file holds the text record Strain. Writing by
    // position alone would put the number over text.
    other.m_descriptors.push_back(Descr(0, "Int"));
    EXPECT_FALSE(WriteDescriptorValue(root_, other, 0, &error));
    EXPECT_NE(error.find("does not match"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(ktxf), expected);
    // A file cut short is refused as well.
    fs::permissions(ktxf, fs::perms::owner_write, fs::perm_options::add);
    // Byte 100 lies inside the first descriptor's value (80 to 109), far before the comment at
    // 158. The size check afterwards shows that the file was not extended to reach it.
    WriteBytes(ktxf, std::vector<std::uint8_t>(expected.begin(), expected.begin() + 100));
    EXPECT_FALSE(WriteExperimentComment(root_, *e, &error));
    EXPECT_EQ(ReadBytes(ktxf).size(), 100u);
}

TEST_F(ExperEditsTest, analysis_interval_covers_the_first_available_session)
{
    QVX_ExperimentList list;
    list.m_rootFolder = root_;
    auto e = MakeExperiment("Exp", 5, 0, 0, 1, 1, 2);
    fs::create_directories(Folder("Exp") / "Results");
    QVX_TrackFileHeader h;
    h.kind = 1;
    QVX_TrackRecord last;
    last.frame = 1;
    // 3725.9 seconds are 1 hour (3600), 2 minutes (120) and 5.9 seconds; the fraction is dropped,
    // so the end is expected as 1, 2 and 5.
    last.time = 3725.9;
    for (int n = 0; n < 2; ++n)
        ASSERT_TRUE(WriteTrackFile(NativePath(root_ + "Exp\\Results\\S" + std::to_string(n) + ".kttk"), h, {last}));
    e->m_sessions[0]->m_include = 0;  // unavailable: the next one is taken
    // The pointer is empty after the move, so later changes go through list.GetExperiment(0).
    list.m_experiments.push_back(std::move(e));
    list.m_startTotal = 5.0;
    list.m_endTotal = 9.0;
    list.m_wholeSession = 0;

    list.SetAnalysisIntervalFromFirstSession();  // no current experiment: unchanged
    EXPECT_EQ(list.m_wholeSession, 0);
    list.SetCurrentExperimentIndex(0);
    list.SetAnalysisIntervalFromFirstSession();
    EXPECT_EQ(list.m_wholeSession, 1);
    // One sum stands for three checks: hours, minutes and seconds of the start are all expected to
    // be 0.
    EXPECT_EQ(list.m_startHours + list.m_startMinutes + list.m_startSeconds, 0);
    EXPECT_EQ(list.m_endHours, 1);
    EXPECT_EQ(list.m_endMinutes, 2);
    EXPECT_EQ(list.m_endSeconds, 5);
    EXPECT_EQ(list.m_startTotal, 5.0);  // the seconds the analysis reads stay
    EXPECT_EQ(list.m_endTotal, 9.0);

    // Without recorded sessions nothing changes.
    for (auto& s : list.GetExperiment(0)->m_sessions)
        s->m_recordedFileCount = 0;
    // 7 is a marker: a call that recomputed the end would put 1 here again.
    list.m_endHours = 7;
    list.SetAnalysisIntervalFromFirstSession();
    EXPECT_EQ(list.m_endHours, 7);
}

TEST_F(ExperEditsTest, an_experiment_renamed_by_hand_is_found_and_repaired_either_way)
{
    for (const char* name : {"First", "Second"}) {
        auto e = MakeExperiment(name, 4, 1, 3, 1, 1, 0);
        std::string error;
        ASSERT_TRUE(WriteExperimentFiles(root_, *e, &error)) << error;
        std::ofstream(Folder(name) / "Overlays" / "0" / (std::string(name) + ".ktst")) << "x";
    }
    // Just the folder is renamed, as a user would do it in a file manager. The files inside keep
    // the name First, which is how the stored name can still be found.
    fs::rename(Folder("First"), Folder("Moved"));
    fs::rename(Folder("Second"), Folder("Other"));
    const std::vector<RenamedExperimentFolder> found = FindRenamedExperiments(root_);
    ASSERT_EQ(found.size(), 2u);
    // The order matters below: found[0] is Moved and found[1] is Other, and the two are repaired
    // in different ways.
    EXPECT_EQ(found[0].folderName, "Moved");
    EXPECT_EQ(found[0].storedName, "First");
    std::string message;
    // Choice 0: the files take the folder's name.
    ASSERT_TRUE(RepairRenamedExperiment(root_, found[0], 0, 4, &message)) << message;
    EXPECT_TRUE(fs::exists(Folder("Moved") / "Moved.ktxf"));
    EXPECT_TRUE(fs::exists(Folder("Moved") / "Overlays" / "0" / "Moved.ktst"));
    EXPECT_FALSE(fs::exists(Folder("First")));
    // Choice 1: the folder takes the stored name back.
    ASSERT_TRUE(RepairRenamedExperiment(root_, found[1], 1, 4, &message)) << message;
    EXPECT_TRUE(fs::exists(Folder("Second") / "Second.ktxf"));
    QVX_ExperimentList list;
    EXPECT_EQ(LoadExperimentList(list, root_, 0), 2);
    // Both repairs leave folder and file names equal, so the search has nothing more to report.
    EXPECT_TRUE(FindRenamedExperiments(root_).empty());
}

TEST(ExperimentGeneration, experiments_of_this_program_count_as_photometry_generation_two)
{
    QVX_Experiment e;
    e.m_photometryKind = 1;
    const struct {
        std::array<std::uint8_t, 4> program;
        bool v2;
    } cases[] = {{{1, 9, 0, 0}, false}, {{2, 0, 0, 0}, true}, {{3, 0, 0, 0}, true}, {{255, 255, 255, 255}, false}};
    // Program version 2 is the lower limit. 255 in the first byte is above it and still does not
    // count; the fixture stores that value for layouts older than 4.1.
    for (const auto& c : cases) {
        e.m_programVersion = c.program;
        EXPECT_EQ(e.IsPhotometryV2(), c.v2) << int(c.program[0]);
    }
    e.m_programVersion = {3, 0, 0, 0};
    // A recent program is not enough: without a photometry kind the result is false.
    e.m_photometryKind = 0;
    EXPECT_FALSE(e.IsPhotometryV2());
}
