// In-place writes of a session's comment and descriptor values into its experiment-file record,
// checked byte for byte at the offsets the record layout gives and read back through the
// experiment reader.
#include "experiment_fixture.h"

#include "platform/win/files.h"
#include "support/temp_dir.h"
#include "vantor3/experiments/ui/sessionrecordwrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using experui_test::MakeExperiment;
using experui_test::ReadBack;

namespace {

// A file that cannot be opened gives an empty vector, because the stream iterators then start at
// their end. Each call takes a new snapshot, so tests call it again after every write they
// compare.
std::vector<std::uint8_t> Bytes(const fs::path& p)
{
    // Binary mode keeps offsets true: text mode on Windows would turn CR LF pairs into single
    // bytes and shift everything after them.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Session n's record position is a 64-bit little-endian number at byte 12 * n + 8 of the index:
// bytes 8 to 15 for session 0, 20 to 27 for session 1. An index too short for entry n makes at()
// throw.
std::int64_t RecordPosition(const fs::path& index, int n)
{
    const auto b = Bytes(index);
    const std::size_t at = 12 * static_cast<std::size_t>(n) + 8;
    std::int64_t v = 0;
    for (int k = 7; k >= 0; --k)
        v = v << 8 | b.at(at + static_cast<std::size_t>(k));
    return v;
}

std::int32_t I32At(const std::vector<std::uint8_t>& b, std::int64_t at)
{
    // The bytes are gathered unsigned, highest first, so that shifting into the top bit is well
    // defined; the sign appears only in the final cast.
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; --k)
        u = u << 8 | b.at(static_cast<std::size_t>(at + k));
    return static_cast<std::int32_t>(u);
}

float F32At(const std::vector<std::uint8_t>& b, std::int64_t at)
{
    const std::uint32_t u = static_cast<std::uint32_t>(I32At(b, at));
    float f = 0.0f;
    // Copying the bits keeps the stored pattern; a cast from u would convert its numeric value
    // instead.
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Each test gets a fresh folder and an empty list. Write must run before Current, which
// dereferences the list's current experiment, and before the files are read.
class SessionRecordWrite : public ::testing::Test {
protected:
    // Writes the experiment and makes it the list's current one.
    void Write(std::unique_ptr<QVX_Experiment> e)
    {
        std::string error;
        // The files are written from *e before ownership moves into the list. A failed assertion
        // leaves only this helper, not the calling test.
        ASSERT_TRUE(WriteExperimentFiles(root_, *e, &error)) << error;
        list_.m_rootFolder = root_;
        list_.m_experiments.push_back(std::move(e));
        list_.SetCurrentExperimentIndex(0);
    }
    QVX_Experiment& Current() { return *list_.GetCurrentExperiment(); }
    fs::path Data() const { return dir_.path() / "Exp/Exp.ktxf"; }
    fs::path Index() const { return dir_.path() / "Exp/Exp.ktif"; }

    norv::test::TempDir dir_;
    // Initialised from dir_, so it must stay declared after it. The trailing slash lets names be
    // appended directly.
    std::string root_ = dir_.path().string() + "/";
    QVX_ExperimentList list_;
};

TEST_F(SessionRecordWrite, fixed_part_widths_follow_the_record_layout_table)
{
    struct Case {
        int major, minor, build;
        std::uint8_t program;  // 2: photometry-V2 mark
        std::int64_t fixed;
    };
    // Sums show the parts where they are known: 4.1.2 gives 6 + 2 + 94 + 80 = 182, and 4.1.6 gives
    // 474 for program 1. The photometry-V2 mark adds five bytes to that, hence 479.
    const Case cases[] = {
        {4, 0, 0, 1, 102},
        {4, 1, 0, 1, 6 + 2 + 94},
        {4, 1, 1, 1, 142},
        {4, 1, 2, 1, 6 + 2 + 94 + 80},
        {4, 1, 6, 1, 6 + 2 + 4 + 8 + 94 + 80 + 160 + 80 + 40},
        {4, 1, 6, 2, 479},
    };
    for (const Case& c : cases) {
        auto e = MakeExperiment("Exp", c.major, c.minor, c.build, 1, c.program);
        // The program is cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(SessionValuesOffset(*e), c.fixed) << c.major << "." << c.minor << "." << c.build << " " << int(c.program);
    }
}

TEST_F(SessionRecordWrite, number_value_of_a_4_1_6_session_lands_after_the_first_value_and_reads_back)
{
    Write(MakeExperiment("Exp", 4, 1, 6, 1, 1));
    const auto before = Bytes(Data());
    ASSERT_TRUE(SetSessionDescriptorValue(list_, 1, 1, " 3.25kg"));
    const auto after = Bytes(Data());
    // Equal sizes show the write was in place, and keep before[k] in range in the loop below.
    ASSERT_EQ(before.size(), after.size());
    // The fixed part is 474 bytes and the integer value before this one takes 4, so the number
    // starts 478 bytes into session 1's record.
    const std::int64_t at = RecordPosition(Index(), 1) + 6 + 2 + 4 + 8 + 94 + 80 + 160 + 80 + 40 + 4;
    EXPECT_FLOAT_EQ(F32At(after, at), 3.25f);
    // Nothing but those four bytes changed.
    for (std::size_t k = 0; k < after.size(); ++k) {
        if (static_cast<std::int64_t>(k) < at || static_cast<std::int64_t>(k) >= at + 4) {
            ASSERT_EQ(before[k], after[k]) << "byte " << k;
        }
    }
    // Both files are read-only again.
    EXPECT_TRUE(GetFileAttributesA(Data().c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(GetFileAttributesA(Index().c_str()) & FILE_ATTRIBUTE_READONLY);

    // A new list is filled from disk, so the value checked cannot come from the memory of list_.
    QVX_ExperimentList back;
    ASSERT_TRUE(ReadBack(back, root_, "Exp"));
    EXPECT_FLOAT_EQ(back.GetExperiment(0)->m_sessions[1]->m_values[1]->GetFloat(), 3.25f);
}

TEST_F(SessionRecordWrite, integer_and_text_values_convert_and_read_back_for_a_photometry_v2_experiment)
{
    Write(MakeExperiment("Exp", 4, 1, 6, 1, 2));
    ASSERT_TRUE(Current().IsPhotometryV2());
    EXPECT_TRUE(SetSessionDescriptorValue(list_, 0, 0, "42 mice"));
    // The text field holds 30 characters, so the stored text ends after "char".
    EXPECT_TRUE(SetSessionDescriptorValue(list_, 0, 2, "a text longer than thirty characters"));
    EXPECT_TRUE(SetSessionDescriptorValue(list_, 1, 0, "none"));  // no digits: 0
    QVX_ExperimentList back;
    ASSERT_TRUE(ReadBack(back, root_, "Exp"));
    const QVX_Experiment& e = *back.GetExperiment(0);
    EXPECT_EQ(e.m_sessions[0]->m_values[0]->GetIntValue(), 42);
    EXPECT_EQ(e.m_sessions[0]->m_values[2]->GetText(), "a text longer than thirty char");
    EXPECT_EQ(e.m_sessions[1]->m_values[0]->GetIntValue(), 0);
    // The rest of the record is untouched.
    EXPECT_EQ(e.m_sessions[0]->m_comments[0]->GetText(), "note 0");
    EXPECT_EQ(e.m_sessions[1]->m_values[2]->GetText(), "B");
}

TEST_F(SessionRecordWrite, comment_of_200_characters_fills_its_field_and_a_shorter_one_is_zero_padded)
{
    Write(MakeExperiment("Exp", 4, 1, 5, 1, 1));
    // In this layout the comment follows all the values: 4 bytes of integer, 4 of number and 30 of
    // text, 38 bytes past the values offset.
    const std::int64_t at = RecordPosition(Index(), 0) + SessionValuesOffset(Current()) + 4 + 4 + 30;
    auto& comment = static_cast<QVX_StringDescr&>(*Current().m_sessions[0]->m_comments[0]);
    // WriteSessionComment stores what the session already holds, so the text is set in memory
    // first. 200 characters fill the field with no room for a terminator.
    comment.SetText(std::string(200, 'x'));
    ASSERT_TRUE(WriteSessionComment(root_, Current(), 0));
    auto b = Bytes(Data());
    EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 200), std::string(200, 'x'));
    // The long text goes first on purpose: its x characters would still show in bytes 5 to 199 if
    // the shorter write did not clear them.
    comment.SetText("short");
    ASSERT_TRUE(WriteSessionComment(root_, Current(), 0));
    b = Bytes(Data());
    EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 5), "short");
    for (std::int64_t k = at + 5; k < at + 200; ++k)
        ASSERT_EQ(b[static_cast<std::size_t>(k)], 0) << k;
}

TEST_F(SessionRecordWrite, index_entry_pointing_to_another_sessions_record_changes_nothing)
{
    Write(MakeExperiment("Exp", 4, 1, 6, 1, 1));
    // Entry 1 is made to point to session 0's record.
    auto index = Bytes(Index());
    // Bytes 8 to 15, the position of session 0, replace bytes 20 to 27, the position of session 1.
    std::copy(index.begin() + 8, index.begin() + 16, index.begin() + 20);
    // Without write permission the truncating open below would fail and entry 1 would keep its own
    // position.
    fs::permissions(Index(), fs::perms::owner_write, fs::perm_options::add);
    // The temporary stream closes at the end of this statement, so the new index is on disk before
    // the setters read it.
    std::ofstream(Index(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(index.data()),
                                                                      static_cast<std::streamsize>(index.size()));
    const auto before = Bytes(Data());
    const int value = Current().m_sessions[1]->m_values[0]->GetIntValue();
    const std::string comment = Current().m_sessions[1]->m_comments[0]->GetText();
    std::string why;
    // Session indexes count from 0 but the message counts from 1, so index 1 is reported as
    // session 2.
    EXPECT_FALSE(SetSessionDescriptorValue(list_, 1, 0, "77", &why));
    EXPECT_NE(why.find("no valid record of session 2"), std::string::npos) << why;
    // Emptied so that the next search cannot match the text left by the first refusal.
    why.clear();
    EXPECT_FALSE(SetSessionComment(list_, 1, "not stored", &why));
    EXPECT_NE(why.find("no valid record of session 2"), std::string::npos) << why;
    EXPECT_EQ(Bytes(Data()), before);
    // Memory keeps what the file holds.
    EXPECT_EQ(Current().m_sessions[1]->m_values[0]->GetIntValue(), value);
    EXPECT_EQ(Current().m_sessions[1]->m_comments[0]->GetText(), comment);
}

// Unlike WriteSessionComment, the setter gets the text as an argument and changes the session only
// once the file has taken it. A refused write therefore leaves memory and file in agreement.
TEST_F(SessionRecordWrite, comment_setter_writes_first_then_takes_the_text)
{
    Write(MakeExperiment("Exp", 4, 1, 6, 1, 1));
    ASSERT_TRUE(SetSessionComment(list_, 0, "fresh comment"));
    EXPECT_EQ(Current().m_sessions[0]->m_comments[0]->GetText(), "fresh comment");
    {
        QVX_ExperimentList back;
        ASSERT_TRUE(ReadBack(back, root_, "Exp"));
        EXPECT_EQ(back.GetExperiment(0)->m_sessions[0]->m_comments[0]->GetText(), "fresh comment");
    }
    // A missing index file: nothing changes, and the reason names the file.
    fs::remove(Index());
    std::string why;
    EXPECT_FALSE(SetSessionComment(list_, 0, "lost", &why));
    EXPECT_NE(why.find("session index file"), std::string::npos) << why;
    EXPECT_EQ(Current().m_sessions[0]->m_comments[0]->GetText(), "fresh comment");
}

TEST_F(SessionRecordWrite, refusals_without_experiment_out_of_range_or_missing_files)
{
    EXPECT_FALSE(SetSessionDescriptorValue(list_, 0, 0, "1"));  // no current experiment
    Write(MakeExperiment("Exp", 4, 1, 6, 1, 1));
    // Sessions 0 and 1 exist, so 2 is the first index past the end; likewise 3 is the first past
    // values 0 to 2.
    EXPECT_FALSE(SetSessionDescriptorValue(list_, 2, 0, "1"));
    EXPECT_FALSE(SetSessionDescriptorValue(list_, -1, 0, "1"));
    EXPECT_FALSE(SetSessionDescriptorValue(list_, 0, 3, "1"));
    EXPECT_FALSE(WriteSessionComment(root_, Current(), 5));
    fs::remove(Index());
    std::string why;
    EXPECT_FALSE(SetSessionDescriptorValue(list_, 0, 0, "1", &why));
    EXPECT_NE(why.find("cannot be opened"), std::string::npos) << why;
    // The experiment file that exists is read-only again.
    EXPECT_TRUE(GetFileAttributesA(Data().c_str()) & FILE_ATTRIBUTE_READONLY);
}

// In the old layout the comment sits among the values in type-list order. Value indexes skip it:
// value 1 is the third entry and value 2 the fourth.
TEST_F(SessionRecordWrite, old_layout_walks_the_type_list_for_values_and_the_comment)
{
    Write(MakeExperiment("Exp", 4, 0, 0));
    ASSERT_FALSE(Current().IsVersionAtLeast_4_1());
    const std::int64_t record = RecordPosition(Index(), 1);
    // Type list: integer, comment, number, text.
    static_cast<QVX_FloatDescr&>(*Current().m_sessions[1]->m_values[1]).SetValue(9.5f);
    // The V40 writers store what memory holds, so each value is set beforehand;
    // SetSessionDescriptorValue below reaches the same layout from text.
    ASSERT_TRUE(WriteSessionDescriptorValueV40(root_, Current(), 1, 1));
    static_cast<QVX_StringDescr&>(*Current().m_sessions[1]->m_comments[0]).SetText("old comment");
    ASSERT_TRUE(WriteSessionCommentV40(root_, Current(), 1));
    ASSERT_TRUE(SetSessionDescriptorValue(list_, 1, 2, "txt"));
    const auto b = Bytes(Data());
    // After the 102-byte fixed part come the integer (4) and the comment (200), so the number is
    // at 306, the comment at 106 and the text at 310.
    EXPECT_FLOAT_EQ(F32At(b, record + 102 + 4 + 200), 9.5f);
    // Building the string from a pointer stops at the first zero byte, so equality also shows that
    // a zero follows the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[static_cast<std::size_t>(record + 102 + 4)])), "old comment");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[static_cast<std::size_t>(record + 102 + 4 + 200 + 4)])), "txt");
}

TEST(SessionValueText, leading_numbers_are_read_in_the_c_locale)
{
    EXPECT_EQ(ParseLeadingInt("  17abc"), 17);
    EXPECT_EQ(ParseLeadingInt("-5"), -5);
    EXPECT_EQ(ParseLeadingInt("+8"), 8);
    EXPECT_EQ(ParseLeadingInt("abc"), 0);
    EXPECT_EQ(ParseLeadingInt(""), 0);
    // A number too large for 32 bits is held at the largest int instead of wrapping round.
    EXPECT_EQ(ParseLeadingInt("99999999999"), 2147483647);
    EXPECT_FLOAT_EQ(ParseLeadingFloat("2.5e1x"), 25.0f);
    EXPECT_FLOAT_EQ(ParseLeadingFloat(" -0.75"), -0.75f);
    // The comma ends the number whatever decimal sign the user's locale has, so only the 1 is
    // read.
    EXPECT_FLOAT_EQ(ParseLeadingFloat("1,5"), 1.0f);
    EXPECT_FLOAT_EQ(ParseLeadingFloat("x"), 0.0f);
}

}  // namespace
