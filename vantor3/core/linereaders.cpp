/*
 * Parses a file one line per call, so a bad or over-long line never shifts the readers after it.
 * The text readers fetch their line through ReadLine, which also notes where the line started
 * while a LineCheck lives on the thread. ReadIntLine to ReadThreeIntsLine then compare the number
 * of sscanf conversions with the expected one and pass the verdict to Check, which records a
 * mismatch in that LineCheck. Both the current check and the line start are thread-local, so a
 * strict pass needs no extra argument.
 */
#include "vantor3/core/linereaders.h"

#include <cstring>
#include <vector>

namespace {

// The strict pass of this thread, and where the line a reader took last started.
thread_local LineCheck* t_check = nullptr;
thread_local long t_lineStart = -1;

}  // namespace

// LineCheck names this struct as its friend, which lets the file-local Check reach the private
// fields.
struct LineCheckAccess {
    static void Fail(LineCheck& c, long offset, const char* text, const char* expected)
    {
        // Only the first failure is kept, so Message names the earliest bad line of the pass.
        if (c.failed_)
            return;
        c.failed_ = true;
        c.offset_ = offset;
        c.atEnd_ = text == nullptr;
        c.text_ = text ? text : "";
        c.expected_ = expected;
    }
    static std::FILE* File(const LineCheck& c) { return c.file_; }
};

namespace {

// A number reader's verdict on the line it just took (line null: none was left).
void Check(std::FILE* file, bool ok, const char* line, const char* expected)
{
    // With a LineCheck on one file, a bad line read from another file is not recorded.
    if (ok || !t_check || LineCheckAccess::File(*t_check) != file)
        return;
    LineCheckAccess::Fail(*t_check, t_lineStart, line, expected);
}

constexpr std::size_t kSettingsLine = 1023;
constexpr std::size_t kTypeTagLine = 99;
constexpr std::size_t kLongLine = 1024;

// Reads one line of at most maxChars characters into line (which holds maxChars + 1) without
// its LF and CR; skips the rest of a longer line. False at end of file.
bool ReadLine(std::FILE* file, char* line, std::size_t maxChars)
{
    // Terminated before anything can fail, so line is an empty text even when false is returned.
    line[0] = '\0';
    // Must come before fgets moves the position; Check uses the value right after the same read.
    if (file && t_check)
        t_lineStart = std::ftell(file);
    if (!file || !std::fgets(line, static_cast<int>(maxChars + 1), file))
        return false;
    std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
        line[--n] = '\0';
    } else {
        // Over-long line (or the last line without an end): drop the rest of it.
        int ch;
        // With maxChars 99, a line of exactly 99 characters lands here too: its LF is still
        // unread. If it stayed in the file, the next reader would get an empty line.
        while ((ch = std::fgetc(file)) != EOF && ch != '\n') {
        }
    }
    while (n > 0 && line[n - 1] == '\r')
        line[--n] = '\0';
    return true;
}

void CopyText(const char* from, std::size_t length, char* to, std::size_t size)
{
    if (!to || size == 0)
        return;
    // size is at least 1 here, so size - 1 cannot wrap. Length 10 into size 4 copies 3 characters
    // and puts the zero at index 3.
    if (length > size - 1)
        length = size - 1;
    std::memcpy(to, from, length);
    to[length] = '\0';
}

} // namespace

int ReadIntLine(std::FILE* file)
{
    char line[kSettingsLine + 1];
    int value = 0;
    const bool read = ReadLine(file, line, kSettingsLine);
    // When nothing matches, sscanf leaves value at 0, so the result is the same with or without a
    // strict pass. A null line tells Check that the file ended, which Message words differently
    // from a bad line.
    Check(file, read && std::sscanf(line, "%d", &value) == 1, read ? line : nullptr, "a whole number");
    return value;
}

bool ReadPositiveIntLine(std::FILE* file)
{
    return ReadIntLine(file) > 0;
}

float ReadFloatLine(std::FILE* file)
{
    char line[kSettingsLine + 1];
    float value = 0.0f;
    const bool read = ReadLine(file, line, kSettingsLine);
    Check(file, read && std::sscanf(line, "%f", &value) == 1, read ? line : nullptr, "a number");
    return value;
}

double ReadDoubleLine(std::FILE* file)
{
    char line[kLongLine + 1];
    double value = 0.0;
    const bool read = ReadLine(file, line, kLongLine);
    Check(file, read && std::sscanf(line, "%lf", &value) == 1, read ? line : nullptr, "a number");
    return value;
}

void ReadTwoIntsLine(std::FILE* file, int& a, int& b)
{
    char line[kSettingsLine + 1];
    char sep;
    a = b = 0;
    const bool read = ReadLine(file, line, kSettingsLine);
    // The separator counts as a conversion, hence 3. "640, 480" fills both; in "640 , 480" the
    // blank is taken as the separator, the second %d stops at the comma and b stays 0.
    Check(file, read && std::sscanf(line, "%d%c%d", &a, &sep, &b) == 3, read ? line : nullptr, "two whole numbers");
}

void ReadFourIntsLine(std::FILE* file, int& a, int& b, int& c, int& d)
{
    char line[kSettingsLine + 1];
    char sep;
    a = b = c = d = 0;
    const bool read = ReadLine(file, line, kSettingsLine);
    // Four numbers and three separators make 7; outputs after the first mismatch keep the 0 set
    // above.
    Check(file, read && std::sscanf(line, "%d%c%d%c%d%c%d", &a, &sep, &b, &sep, &c, &sep, &d) == 7,
          read ? line : nullptr, "four whole numbers");
}

void ReadTwoFloatsLine(std::FILE* file, float& x, float& y)
{
    char line[kSettingsLine + 1];
    char sep;
    x = y = 0.0f;
    const bool read = ReadLine(file, line, kSettingsLine);
    Check(file, read && std::sscanf(line, "%f%c%f", &x, &sep, &y) == 3, read ? line : nullptr, "two numbers");
}

void ReadThreeIntsLine(std::FILE* file, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    char line[kSettingsLine + 1];
    char sep;
    int r = 0, g = 0, b = 0;
    const bool read = ReadLine(file, line, kSettingsLine);
    Check(file, read && std::sscanf(line, "%d%c%d%c%d", &r, &sep, &g, &sep, &b) == 5, read ? line : nullptr,
          "three whole numbers");
    // 300 is stored as 44 (300 - 256). A strict pass accepts it, since it counts the numbers and
    // does not test their range.
    red = static_cast<std::uint8_t>(r);
    green = static_cast<std::uint8_t>(g);
    blue = static_cast<std::uint8_t>(b);
}

void ReadNameLine(std::FILE* file, char* text, std::size_t size)
{
    char line[kSettingsLine + 1];
    if (!ReadLine(file, line, kSettingsLine)) {
        CopyText("", 0, text, size);
        return;
    }
    // strcspn gives the full length when neither character occurs. Blanks inside the name are
    // kept, and no Check follows, so a missing name does not fail a strict pass.
    CopyText(line, std::strcspn(line, "/\t"), text, size);
}

std::string ReadNameLine(std::FILE* file)
{
    char text[kSettingsLine + 1];
    ReadNameLine(file, text, sizeof text);
    return text;
}

void ReadStringLine(std::FILE* file, char* text, std::size_t size)
{
    char line[kSettingsLine + 1];
    char word[kSettingsLine + 1];
    // Stays empty when the line is blank or missing, because nothing is then written to word.
    word[0] = '\0';
    if (ReadLine(file, line, kSettingsLine))
        std::sscanf(line, "%1023s", word);
    CopyText(word, std::strlen(word), text, size);
}

std::string ReadStringLine(std::FILE* file)
{
    char text[kSettingsLine + 1];
    ReadStringLine(file, text, sizeof text);
    return text;
}

int ParseTypeTag(const char* line)
{
    if (!line)
        return 0;
    char skipped;
    short id = 0;
    // %c takes blanks as well, so exactly four characters go: "ABC 12" gives 12. A shorter line
    // converts fewer than 5 items and gives 0.
    if (std::sscanf(line, "%c%c%c%c%hd", &skipped, &skipped, &skipped, &skipped, &id) != 5)
        return 0;
    return id;
}

int ReadTypeTagLine(std::FILE* file)
{
    char line[kTypeTagLine + 1];
    if (!ReadLine(file, line, kTypeTagLine))
        return 0;
    return ParseTypeTag(line);
}

int ReadTabbedValues(std::FILE* file, double* values, int rows, int cols)
{
    char line[kLongLine + 1];
    // The arguments are tested before ReadLine, so a refused call consumes no line.
    if (!values || rows <= 0 || cols <= 0 || !ReadLine(file, line, kLongLine))
        return 0;
    // Each field is cut at its tab before parsing, so an empty field cannot take the number of
    // the field after it (scanf would skip the tab as a blank).
    char* field = line;
    // Carried from field to field. For 1 x 4 values and the fields 1, empty, 3, the array becomes
    // 1, 1, 3, 3 and the result is 2.
    double value = 0.0;
    int parsedCount = 0;
    for (int i = 0; i < rows * cols; ++i) {
        if (field) {
            char* tab = std::strchr(field, '\t');
            if (tab)
                *tab = '\0';
            double parsed;
            if (std::sscanf(field, "%lf", &parsed) == 1) {
                value = parsed;
                ++parsedCount;
            }
            field = tab ? tab + 1 : nullptr;
        }
        values[i] = value;
    }
    return parsedCount;
}

std::uint16_t ReadBinaryRecordType(std::FILE* file)
{
    unsigned char tag[4];
    unsigned char type[2];
    if (!file || std::fread(tag, 1, sizeof tag, file) != sizeof tag)
        return 0;
    if (std::fread(type, 1, sizeof type, file) != sizeof type)
        return 0;
    // Built byte by byte, so the host's byte order does not matter: 0x34 then 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(type[0] | (type[1] << 8));
}

// Checks nest: each remembers the one before it and the destructor puts that back. They must
// therefore end in reverse order on the thread that made them, as local objects do.
LineCheck::LineCheck(std::FILE* file) : file_(file), previous_(t_check) { t_check = this; }

LineCheck::~LineCheck() { t_check = previous_; }

void LineCheck::Note(std::FILE* file, long offset, const char* text, const char* expected)
{
    if (t_check && t_check->file_ == file)
        LineCheckAccess::Fail(*t_check, offset, text, expected);
}

std::string LineCheck::Message() const
{
    if (!failed_)
        return {};
    // The line's number: the line ends before its start, counted from the file's start.
    long number = 1;
    if (file_ && offset_ >= 0 && std::fseek(file_, 0, SEEK_SET) == 0) {
        // Each LF before the line adds one. If the file starts with "5", LF, "abc", the second
        // line has offset 2 with one LF before it, so number is 2.
        for (long at = 0; at < offset_; ++at) {
            const int ch = std::fgetc(file_);
            if (ch == EOF)
                break;
            number += ch == '\n';
        }
    }
    if (atEnd_)
        return "line " + std::to_string(number) + ": the file ends where " + expected_ + " was expected";
    std::string text = text_.size() > 60 ? text_.substr(0, 60) + "..." : text_;
    return "line " + std::to_string(number) + ": \"" + text + "\" is not " + expected_;
}
