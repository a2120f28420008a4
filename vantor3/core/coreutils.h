// Small helpers shared by every subsystem: rounding, the larger of integers, file and folder
// checks and the process check.
#pragma once

#include <cstdarg>
#include <string>

// floor(x + 0.5) as an integer: halves round up (2.5 -> 3, -2.5 -> -2).
int RoundToInt(double x);

// x rounded to n decimals, halves away from zero: round(x * f) / f with f = 10 to the n (n is
// taken as 0 to 19), times 1.0000000000000002 so that a result printed with n decimals never
// falls one unit short.
double RoundToDecimals(double x, int n);

int MaxInt(int a, int b);
int MaxInt3(int a, int b, int c);

// True when the file system reports attributes for the path: a file or folder of that name
// exists. Paths may use '\' or '/' as separators.
bool FileExists(const std::string& path);
// True when the path exists and is a folder.
bool DirectoryExists(const std::string& path);

// True when a process with that executable name is running. Names are compared without case and
// with or without the ".exe" ending ("NorvControl.exe" finds a process "norvcontrol").
bool IsProcessRunning(const std::string& moduleName);

// printf-style text in the "C" locale rules of the C library's formatter, of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);

// Text from outside (another process, a file) as one log line shows it: printable characters
// and whole UTF-8 sequences as they are; control characters and bytes that are not UTF-8 as
// escapes ("\n", "\t", "\x1b", "\xff"), so the text can neither break the line nor fake
// another one. A backslash stays (Windows paths read as they are).
std::string EscapeForLog(const std::string& text);
