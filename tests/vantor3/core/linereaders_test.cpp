#include "vantor3/core/linereaders.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An open file holding the given bytes, closed at the end of the test.
class TextFile {
public:
    explicit TextFile(const std::string& content)
    {
        const auto path = dir_ / "lines.txt";
        std::ofstream(path, std::ios::binary) << content;
        file_ = std::fopen(path.c_str(), "rb");
    }
    ~TextFile()
    {
        if (file_)
            std::fclose(file_);
    }
    std::FILE* get() const { return file_; }

private:
    norv::test::TempDir dir_;
    std::FILE* file_ = nullptr;
};

} // namespace

TEST(LineReaders, IntLineTable)
{
    struct Case {
        const char* line;
        int value;
    };
    const std::vector<Case> cases = {
        {"42\n", 42},
        {"-17 // comment\n", -17},
        {"  8\tflag\r\n", 8},
        {"no number\n", 0},
        {"\n", 0},
        {"2147483647\r\n", 2147483647},
    };
    for (const Case& c : cases) {
        TextFile f(c.line);
        EXPECT_EQ(ReadIntLine(f.get()), c.value) << c.line;
    }
    TextFile empty("");
    EXPECT_EQ(ReadIntLine(empty.get()), 0);
}

TEST(LineReaders, PositiveIntLineIsAFlag)
{
    TextFile f("1\n0\n-3\n7 x\nword\n");
    EXPECT_TRUE(ReadPositiveIntLine(f.get()));
    EXPECT_FALSE(ReadPositiveIntLine(f.get()));
    EXPECT_FALSE(ReadPositiveIntLine(f.get()));
    EXPECT_TRUE(ReadPositiveIntLine(f.get()));
    EXPECT_FALSE(ReadPositiveIntLine(f.get()));
    EXPECT_FALSE(ReadPositiveIntLine(f.get()));  // end of file
}

TEST(LineReaders, RealLines)
{
    TextFile f("2.5 // a\r\n-0.125\nx\n1e3\n");
    EXPECT_FLOAT_EQ(ReadFloatLine(f.get()), 2.5f);
    EXPECT_DOUBLE_EQ(ReadDoubleLine(f.get()), -0.125);
    EXPECT_DOUBLE_EQ(ReadDoubleLine(f.get()), 0.0);
    EXPECT_DOUBLE_EQ(ReadDoubleLine(f.get()), 1000.0);
    EXPECT_DOUBLE_EQ(ReadDoubleLine(f.get()), 0.0);
    EXPECT_FLOAT_EQ(ReadFloatLine(f.get()), 0.0f);
}

TEST(LineReaders, MultiValueLinesTakeAnySingleSeparator)
{
    struct Case {
        const char* line;
        int a, b, c, d;
    };
    const std::vector<Case> cases = {
        {"1,2,3,4\n", 1, 2, 3, 4},
        {"1 2 3 4\r\n", 1, 2, 3, 4},
        {"-1;-2x3\t-4 // c\n", -1, -2, 3, -4},
        {"1, 2, 3, 4\n", 1, 2, 3, 4},   // blanks before a number are skipped
        {"5,6\n", 5, 6, 0, 0},          // missing numbers stay 0
        {"7,,8,9\n", 7, 0, 0, 0},       // two separators: the rest does not parse
        {"none\n", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int a = 9, b = 9, cc = 9, d = 9;
        TextFile four(c.line);
        ReadFourIntsLine(four.get(), a, b, cc, d);
        EXPECT_EQ(a, c.a) << c.line;
        EXPECT_EQ(b, c.b) << c.line;
        EXPECT_EQ(cc, c.c) << c.line;
        EXPECT_EQ(d, c.d) << c.line;

        TextFile two(c.line);
        a = b = 9;
        ReadTwoIntsLine(two.get(), a, b);
        EXPECT_EQ(a, c.a) << c.line;
        EXPECT_EQ(b, c.b) << c.line;
    }
    int a = 5, b = 5, c = 5, d = 5;
    TextFile empty("");
    ReadFourIntsLine(empty.get(), a, b, c, d);
    EXPECT_EQ(a + b + c + d, 0);
    ReadTwoIntsLine(empty.get(), a, b);
    EXPECT_EQ(a + b, 0);
}

TEST(LineReaders, ThreeIntsLineKeepsBytes)
{
    TextFile f("255,128,0 // colour\r\n300 -1 7\n12\n");
    std::uint8_t r = 1, g = 1, b = 1;
    ReadThreeIntsLine(f.get(), r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 0);
    ReadThreeIntsLine(f.get(), r, g, b);  // low 8 bits of each value
    EXPECT_EQ(r, 300 & 0xFF);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 7);
    ReadThreeIntsLine(f.get(), r, g, b);
    EXPECT_EQ(r, 12);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    ReadThreeIntsLine(f.get(), r, g, b);  // end of file
    EXPECT_EQ(r + g + b, 0);
}

TEST(LineReaders, TwoFloatsLine)
{
    TextFile f("1.5,-2.25\r\n3.0\n");
    float x = 9, y = 9;
    ReadTwoFloatsLine(f.get(), x, y);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -2.25f);
    ReadTwoFloatsLine(f.get(), x, y);
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    ReadTwoFloatsLine(f.get(), x, y);
    EXPECT_FLOAT_EQ(x + y, 0.0f);
}

TEST(LineReaders, NameAndStringLines)
{
    TextFile f("Left arena // name\r\nZone\tcomment\nPlain name\r\n  first second\r\n");
    EXPECT_EQ(ReadNameLine(f.get()), "Left arena ");
    EXPECT_EQ(ReadNameLine(f.get()), "Zone");
    EXPECT_EQ(ReadNameLine(f.get()), "Plain name");  // no CR kept
    EXPECT_EQ(ReadStringLine(f.get()), "first");
    EXPECT_EQ(ReadNameLine(f.get()), "");
    EXPECT_EQ(ReadStringLine(f.get()), "");

    // The caller's buffer bounds the text.
    TextFile g("abcdefgh/x\nlongword rest\n");
    char small[5];
    ReadNameLine(g.get(), small, sizeof small);
    EXPECT_STREQ(small, "abcd");
    ReadStringLine(g.get(), small, sizeof small);
    EXPECT_STREQ(small, "long");
}

TEST(LineReaders, OverlongLineDoesNotSpillIntoTheNextRead)
{
    // 1023 characters are read; the rest of the line is skipped.
    const std::string longLine = "5" + std::string(1500, ' ') + "99";
    TextFile f(longLine + "\r\n6\n" + std::string(1023, '7') + "\n8\n");
    EXPECT_EQ(ReadIntLine(f.get()), 5);
    EXPECT_EQ(ReadIntLine(f.get()), 6);
    ReadIntLine(f.get());  // exactly 1023 characters plus LF: one line
    EXPECT_EQ(ReadIntLine(f.get()), 8);

    TextFile tag("QVX_1042" + std::string(200, ' ') + "1043\nQVX_1050\n");
    EXPECT_EQ(ReadTypeTagLine(tag.get()), 1042);
    EXPECT_EQ(ReadTypeTagLine(tag.get()), 1050);
}

TEST(LineReaders, ParseTypeTagTable)
{
    struct Case {
        const char* line;
        int id;
    };
    const std::vector<Case> cases = {
        {"QVX_1042", 1042},
        {"QVX_1042 // block\r\n", 1042},
        {"ABCD17", 17},          // the four characters are not examined
        {"QVX_", 0},
        {"QV", 0},
        {"", 0},
        {"QVX_-3", -3},
        {"QVX_70000", static_cast<short>(70000 & 0xFFFF)},  // wraps to 16 bits: 4464
        {"QVX_x12", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTypeTag(c.line), c.id) << c.line;
    EXPECT_EQ(ParseTypeTag(nullptr), 0);
    EXPECT_EQ(ParseTypeTag("QVX_70000"), 4464);

    TextFile f("QVX_1001\r\nQVX_\n");
    EXPECT_EQ(ReadTypeTagLine(f.get()), 1001);
    EXPECT_EQ(ReadTypeTagLine(f.get()), 0);
    EXPECT_EQ(ReadTypeTagLine(f.get()), 0);
}

TEST(LineReaders, TabbedValuesTakeThePreviousValueForABadField)
{
    TextFile f("1\t2\t3\t4.5\tbad\t6\r\n"
               "7\t\t9\n"
               "10\n");
    double m[6];
    ReadTabbedValues(f.get(), m, 2, 3);
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{1, 2, 3, 4.5, 4.5, 6}));

    double e[4] = {-1, -1, -1, -1};
    ReadTabbedValues(f.get(), e, 2, 2);  // an empty field must not take the next field's value
    EXPECT_EQ(std::vector<double>(e, e + 4), (std::vector<double>{7, 7, 9, 9}));

    double s[3] = {-1, -1, -1};
    ReadTabbedValues(f.get(), s, 1, 3);  // a short line: the missing fields repeat the last one
    EXPECT_EQ(std::vector<double>(s, s + 3), (std::vector<double>{10, 10, 10}));

    double untouched[2] = {5, 5};
    ReadTabbedValues(f.get(), untouched, 1, 2);  // end of file: nothing changes
    EXPECT_EQ(untouched[0], 5);
    EXPECT_EQ(untouched[1], 5);
}

TEST(LineReaders, BinaryRecordType)
{
    norv::test::TempDir dir;
    const auto path = dir / "records.bin";
    {
        // tag "QVX_" + type 0x0457 (1111), tag + type 0xFFFE, then a tag without a type.
        const unsigned char bytes[] = {'Q', 'V', 'X', '_', 0x57, 0x04, 'A', 'B', 'C', 'D', 0xFE, 0xFF,
                                       'E', 'F', 'G', 'H', 0x01};
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadBinaryRecordType(f), 1111);
    EXPECT_EQ(std::ftell(f), 6);
    EXPECT_EQ(ReadBinaryRecordType(f), 0xFFFE);
    EXPECT_EQ(ReadBinaryRecordType(f), 0);  // the type cannot be read
    EXPECT_EQ(ReadBinaryRecordType(f), 0);  // the tag cannot be read
    std::fclose(f);
}
