// Readers of the settings files: each text reader takes one line from an open text file and
// parses its leading value with the C library's scanf family; whatever follows the value (the
// comment of a settings line) is never read. Numbers are parsed in the "C" locale: the program
// never changes the C library's locale, so sscanf always reads '.' as the decimal point.
//
// Lines may end with LF or CR LF; the CR is dropped before parsing. A text reader reads at most
// 1023 characters of a line (99 for ReadTypeTagLine, 1024 for ReadDoubleLine and
// ReadTabbedValues); the rest of a longer line is skipped, so the next reader starts at the next
// line. At end of file every reader yields 0 or an empty text.
//
// A line that holds no number where one is expected gives 0 (ReadIntLine, ReadFloatLine,
// ReadDoubleLine); an output that its line does not fill is 0.
//
// A strict pass: while a LineCheck lives on the calling thread, the number readers (ReadIntLine
// to ReadThreeIntsLine) note the first line of its file that does not hold all the numbers they
// expect, or that is missing (end of file); they still return what they return otherwise. The
// loader that made the check then refuses the file naming that line (Message). Other threads and
// other files are not affected.
//
// Separators: the two-, three- and four-value readers take any one character between the values
// ("%d%c%d"); blanks before a number are skipped as scanf does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class LineCheck {
public:
    explicit LineCheck(std::FILE* file);
    ~LineCheck();
    LineCheck(const LineCheck&) = delete;
    LineCheck& operator=(const LineCheck&) = delete;

    bool Failed() const { return failed_; }
    // "line 12: \"Corner\" is not a number" (the line counted from 1 in the file); empty when
    // nothing failed. Moves the file's position.
    std::string Message() const;
    // For a reader outside this file: the line that starts at `offset` of `file` (its text
    // without the line end, empty at end of file) is not what the reader expected.
    static void Note(std::FILE* file, long offset, const char* text, const char* expected);

private:
    friend struct LineCheckAccess;
    std::FILE* file_;
    LineCheck* previous_;
    bool failed_ = false;
    long offset_ = -1;
    bool atEnd_ = false;
    std::string text_;
    std::string expected_;
};

int ReadIntLine(std::FILE* file);                  // "%d"
bool ReadPositiveIntLine(std::FILE* file);         // "%d", true when above 0
float ReadFloatLine(std::FILE* file);              // "%f"
double ReadDoubleLine(std::FILE* file);            // "%lf"
void ReadTwoIntsLine(std::FILE* file, int& a, int& b);                      // "%d%c%d"
void ReadFourIntsLine(std::FILE* file, int& a, int& b, int& c, int& d);     // "%d%c%d%c%d%c%d"
void ReadTwoFloatsLine(std::FILE* file, float& x, float& y);                // "%f%c%f"
// "%d%c%d%c%d", each value kept in a byte (its low 8 bits): red, green, blue.
void ReadThreeIntsLine(std::FILE* file, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// The line's characters up to the first '/' or tab (the whole line when it has neither), cut to
// fit text (size includes the terminating zero).
void ReadNameLine(std::FILE* file, char* text, std::size_t size);
std::string ReadNameLine(std::FILE* file);
// The line's first blank-separated word ("%s"), cut to fit text.
void ReadStringLine(std::FILE* file, char* text, std::size_t size);
std::string ReadStringLine(std::FILE* file);

// The block id of a settings line: the first four characters are skipped unexamined and the
// rest is read as a signed 16-bit number ("%c%c%c%c%hd", so a larger number wraps to 16 bits);
// 0 when no number follows.
int ParseTypeTag(const char* line);
// Reads a line of at most 99 characters and returns ParseTypeTag of it.
int ReadTypeTagLine(std::FILE* file);

// Reads one line and parses rows x cols tab-separated "%lf" values into values (row by row,
// values[r * cols + c]). A field that does not parse, or is missing, takes the value parsed just
// before it (0 for the first field). Nothing is changed when no line can be read. Returns the
// number of fields that held a number (rows x cols when the line was complete).
int ReadTabbedValues(std::FILE* file, double* values, int rows, int cols);

// From an open binary file: a 4-byte record tag (not examined), then the 16-bit little-endian
// record type, which is returned; 0 when the tag or the type cannot be read. The file then
// stands behind both fields (or at its end).
std::uint16_t ReadBinaryRecordType(std::FILE* file);
