#include "vantor3/core/tessivlog.h"

#include "vantor3/core/norvlog.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

// True when text has the shape, in which '#' stands for one decimal digit. (Used instead of
// std::regex, whose inlined code draws a false -Wmaybe-uninitialized from GCC 12 under
// -fsanitize=address.)
bool MatchesShape(const std::string& text, std::string_view shape)
{
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == '#' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Touch(const std::filesystem::path& path, std::filesystem::file_time_type when)
{
    std::ofstream(path, std::ios::binary) << "old";
    std::filesystem::last_write_time(path, when);
}

} // namespace

TEST(TessivLog, LineFormatIsTimeTabCodeTabMessageCrLf)
{
    norv::test::TempDir dir;
    TessivLog capture;
    capture.Open(dir.path());
    ASSERT_TRUE(capture.IsOpen());
    EXPECT_EQ(capture.GetPath(), dir / "CaptureLog1.log");
    capture.Printf("C108", "File %s opened for View %d", "a.avi", 2);
    // Flushed at once: the line is in the file while it is still open.
    const std::string text = ReadAll(capture.GetPath());
    const char* const line = "\tC108\tFile a.avi opened for View 2\r\n";
    EXPECT_TRUE(MatchesShape(text, std::string("##:##:##.##") + line)) << text;

    const std::string longText(1500, 'm');
    capture.Printf("C109", "%s", longText.c_str());
    const std::string after = ReadAll(capture.GetPath());
    EXPECT_NE(after.find("\tC109\t" + std::string(1024, 'm') + "\r\n"), std::string::npos);
}

TEST(TessivLog, TimeTextPadsEveryField)
{
    struct Case {
        WORD hour, minute, second, millis;
        const char* text;
    };
    const Case cases[] = {
        {20, 22, 1, 20, "20:22:01.02"},   // a second below ten keeps its leading zero
        {9, 5, 0, 0, "09:05:00.00"},
        {23, 59, 59, 999, "23:59:59.99"}, // hundredths are cut, never rounded up to 60
        {0, 0, 9, 995, "00:00:09.99"},
    };
    for (const Case& c : cases) {
        SYSTEMTIME t{};
        t.wHour = c.hour;
        t.wMinute = c.minute;
        t.wSecond = c.second;
        t.wMilliseconds = c.millis;
        EXPECT_EQ(TessivLog::TimeText(t), c.text);
    }
}

TEST(TessivLog, RotatesOverThreeFiles)
{
    norv::test::TempDir dir;
    using namespace std::chrono_literals;
    const auto now = std::filesystem::file_time_type::clock::now();

    // The first missing file is taken.
    Touch(dir / "CaptureLog1.log", now - 3h);
    Touch(dir / "CaptureLog3.log", now - 1h);
    EXPECT_EQ(TessivLog::ChooseFile(dir.path()), dir / "CaptureLog2.log");

    // All three exist: the oldest one is replaced.
    Touch(dir / "CaptureLog2.log", now - 2h);
    EXPECT_EQ(TessivLog::ChooseFile(dir.path()), dir / "CaptureLog1.log");
    std::filesystem::last_write_time(dir / "CaptureLog1.log", now);
    EXPECT_EQ(TessivLog::ChooseFile(dir.path()), dir / "CaptureLog2.log");

    TessivLog capture;
    capture.Open(dir.path());
    EXPECT_EQ(capture.GetPath(), dir / "CaptureLog2.log");
    capture.Printf("C100", "new run");
    capture.Close();
    EXPECT_EQ(ReadAll(dir / "CaptureLog2.log").find("old"), std::string::npos);  // truncated
    EXPECT_EQ(ReadAll(dir / "CaptureLog3.log"), "old");                           // others kept
    EXPECT_EQ(TessivLog::ChooseFile(dir.path()), dir / "CaptureLog3.log");
}

TEST(TessivLog, OpenFailureGoesToTheLoggerOnceAndNothingIsWritten)
{
    norv::test::TempDir dir;
    NorvLog log;
    TessivLog capture(&log);
    capture.Open(dir / "missing-folder");
    EXPECT_FALSE(capture.IsOpen());
    capture.Printf("C100", "lost");  // no file: dropped without a report
    EXPECT_EQ(log.m_lastIndex.load(), 0);
    EXPECT_NE(log.GetEntryMessage(0).find("Cannot open capture log"), std::string::npos);
}

TEST(TessivLog, WriteFailureGoesToTheLoggerOnce)
{
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    NorvLog log;
    TessivLog capture(&log);
    // A folder whose capture files are links to a device that refuses every write.
    norv::test::TempDir dir;
    for (int n = 1; n <= 3; ++n)
        std::filesystem::create_symlink("/dev/full", dir / TessivLog::FileName(n));
    capture.Open(dir.path());
    ASSERT_TRUE(capture.IsOpen());
    capture.Printf("C100", "first");
    capture.Printf("C100", "second");
    EXPECT_EQ(log.m_lastIndex.load(), 0);
    EXPECT_NE(log.GetEntryMessage(0).find("Cannot write capture log"), std::string::npos);
}
