#include "vantor3/core/coreutils.h"
#include "vantor3/core/namedvaluearray.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

TEST(CoreUtils, RoundToIntTakesHalvesUp)
{
    struct Case {
        double x;
        int rounded;
    };
    const std::vector<Case> cases = {
        {0.0, 0}, {0.49, 0}, {0.5, 1}, {2.5, 3}, {-0.5, 0}, {-2.5, -2}, {-2.51, -3}, {44.999, 45}, {-7.2, -7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt(c.x), c.rounded) << c.x;
}

TEST(CoreUtils, RoundToDecimalsTakesHalvesAwayFromZero)
{
    struct Case {
        double x;
        int n;
        const char* printed;  // "%.*f" with n decimals
    };
    const std::vector<Case> cases = {
        {1.25, 1, "1.3"},   {-1.25, 1, "-1.3"}, {2.675, 2, "2.68"}, {0.12345, 3, "0.123"},
        {-0.0005, 3, "-0.001"}, {123.456785, 5, "123.45679"}, {7.5, 0, "8"}, {-7.5, 0, "-8"},
    };
    for (const Case& c : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", c.n, RoundToDecimals(c.x, c.n));
        EXPECT_STREQ(text, c.printed) << c.x << " to " << c.n;
    }
    // The result is the rounded value nudged up by one part in 2^52.
    EXPECT_EQ(RoundToDecimals(0.5, 1), 0.5 * 1.0000000000000002);
    EXPECT_DOUBLE_EQ(RoundToDecimals(3.14159, 2), 3.14);
}

TEST(CoreUtils, MaxOfIntegers)
{
    EXPECT_EQ(MaxInt(3, -4), 3);
    EXPECT_EQ(MaxInt(-5, -4), -4);
    EXPECT_EQ(MaxInt3(1, 9, 4), 9);
    EXPECT_EQ(MaxInt3(1, 2, 3), 3);
    EXPECT_EQ(MaxInt3(-1, -2, -3), -1);
}

TEST(CoreUtils, FileAndDirectoryExist)
{
    norv::test::TempDir dir;
    const std::string file = (dir / "a.txt").string();
    std::ofstream(file) << "x";
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(dir.path().string()));  // a folder has attributes too
    EXPECT_FALSE(FileExists((dir / "missing").string()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(dir.path().string()));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_FALSE(DirectoryExists((dir / "missing").string()));
}

TEST(CoreUtils, ProcessRunningMatchesWithOrWithoutExe)
{
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    ASSERT_FALSE(self.empty());
    std::string upper = self;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(IsProcessRunning(self));
    EXPECT_TRUE(IsProcessRunning(self + ".exe"));
    EXPECT_TRUE(IsProcessRunning(upper + ".EXE"));
    EXPECT_FALSE(IsProcessRunning("NoSuchProcessHere123.exe"));
    EXPECT_FALSE(IsProcessRunning(""));
}

TEST(CoreUtils, EscapeForLogKeepsTextAndWholeUtf8AndEscapesTheRest)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"Exp5.dat", "Exp5.dat"},
        {"C:\\data\\Exp5.dat", "C:\\data\\Exp5.dat"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x81", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x81"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"cut \xc3", "cut \\xc3"},                          // a sequence the text ends in
        {"\xc0\xaf", "\\xc0\\xaf"},                          // overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                 // a surrogate
        {"\xc2\x9b", "\\xc2\\x9b"},                          // C1 control (CSI)
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForLog(c.in), c.out) << c.in;
}

TEST(NamedValueArray, ConstructedEmptyAndElementsDefaulted)
{
    NamedValueArray info;
    EXPECT_EQ(info.value, -1.0);
    EXPECT_EQ(info.flag, 1);
    EXPECT_FALSE(info.HasElements());
    EXPECT_EQ(info.GetNameAt(0), "");
    EXPECT_EQ(info.GetValueAt(0), "");

    info.AllocateElements(3);
    ASSERT_EQ(info.GetCount(), 3);
    const NamedValueArray::Element& e = info.At(2);
    EXPECT_EQ(e.first, 0.0);
    EXPECT_EQ(e.index, -1);
    EXPECT_EQ(e.flag, 0);
    EXPECT_EQ(e.coefficients[3], 0.0);
    EXPECT_EQ(e.words[2], 0u);
    info.At(1).name = "UV";
    info.At(1).value = "410";
    EXPECT_EQ(info.GetNameAt(1), "UV");
    EXPECT_EQ(info.GetValueAt(1), "410");
    EXPECT_EQ(info.GetNameAt(3), "");  // past the last element: empty instead of a stray read
    info.FreeElements();
    EXPECT_FALSE(info.HasElements());
    EXPECT_EQ(info.GetNameAt(1), "");
}
