// Numbers in files and in parsed texts keep the "C" format on a machine whose user locale
// writes decimal commas: once the application object exists the C library formats and reads
// "." decimals again, and the settings text, the CSV exports and the grid's numbers come out
// byte for byte as under "C".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "numberformat_environment.h"
#include "platform/ui/propgrid.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/formats/bytes.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/settings/settingstextwriter.h"

namespace {

using namespace settings;

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Restores the C library's number format when a test changed it.
class NumericLocaleGuard {
public:
    NumericLocaleGuard() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
    ~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

private:
    std::string saved_;
};

void WriteSettingsText(const std::filesystem::path& path)
{
    MemoryStream stream;
    Rec1000 common;
    common.numberOfSources = 1;
    common.cameraFramerate = 30;
    common.filePlaySpeed = 1;
    ASSERT_TRUE(SettingsRecordSet::WriteRecord(stream, common));
    Rec1004 info;
    info.viewNum = 0;
    info.numArenas = 0;
    info.arenaTranspar = 0.5f;
    ASSERT_TRUE(SettingsRecordSet::WriteRecord(stream, info));
    RewindStream(stream);
    SettingsRecordSet set;
    ASSERT_FALSE(set.ReadAll(stream).damaged);
    SettingsTextWriter writer(set);
    writer.SetViewNumber(-1);
    std::string error;
    ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
}

void WriteCsv(const std::filesystem::path& path)
{
    QVX_CsvFile csv;
    ASSERT_TRUE(csv.Open(path.string()));
    csv.Print("Time,Value\n%.3f,%f\n%g,%.2f\n", 1.25, 0.5, 2.5e-3, 1234.5);
    ASSERT_TRUE(csv.Commit());
}

void WriteGridNumbers(const std::filesystem::path& path)
{
    // A grid shows fixed-point texts that are parsed back when the user edits them.
    const std::string shown = ui::FormatFixed(12.345, 2) + " " + ui::FormatFixed(-0.5, 3);
    const double parsed = std::strtod(ui::FormatFixed(7.25, 2).c_str(), nullptr);
    std::ofstream(path, std::ios::binary) << shown << " " << parsed;
}

TEST(NumberFormat, the_application_object_puts_the_C_number_format_back)
{
    if (!norv::test::g_commaLocale)
        GTEST_SKIP() << norv::test::kCommaLocale << " is not installed (scripts/setup makes it)";
    NumericLocaleGuard guard;
    // What Qt left the C library with: the user's decimal comma.
    std::setlocale(LC_NUMERIC, norv::test::kCommaLocale);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    {
        ui::CWinApp app("NumberFormat");
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
        EXPECT_STREQ(std::localeconv()->decimal_point, ".");
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", 0.5);
        EXPECT_STREQ(text, "0.50");
        EXPECT_DOUBLE_EQ(std::strtod("30.5", nullptr), 30.5);
        // The rest of the user's locale (texts, dates) stays theirs.
        EXPECT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)), "C");
    }
}

TEST(NumberFormat, files_and_grid_texts_are_the_same_bytes_as_under_C)
{
    if (!norv::test::g_commaLocale)
        GTEST_SKIP() << norv::test::kCommaLocale << " is not installed (scripts/setup makes it)";
    NumericLocaleGuard guard;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        const char* holds; // a number as it must appear
    };
    const Case cases[] = {
        {"settings text", WriteSettingsText, "0.50"},
        {"csv export", WriteCsv, "1.250,0.500000"},
        {"grid numbers", WriteGridNumbers, "12.35 -0.500 7.25"},
    };
    norv::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::setlocale(LC_NUMERIC, "C");
        c.write(dir / "c.out");
        // The program's state on a German machine: Qt applied the user's locale, then the
        // application object was made.
        std::setlocale(LC_NUMERIC, norv::test::kCommaLocale);
        {
            ui::CWinApp app("NumberFormat");
            c.write(dir / "user.out");
        }
        const std::string expected = ReadBytes(dir / "c.out");
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(ReadBytes(dir / "user.out"), expected);
        EXPECT_NE(expected.find(c.holds), std::string::npos) << expected;
    }
}

} // namespace
