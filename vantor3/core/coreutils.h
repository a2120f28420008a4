// Small helpers shared by every subsystem: rounding, the larger of integers, file and folder
// checks and the process check.
#pragma once

#include <cstdarg>
#include <initializer_list>
#include <string>
#include <string_view>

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

// ---- paths ---------------------------------------------------------------------------------------
// Every file and folder path of the program is built here, with '/' as the separator. A path read
// from a stored file (experiment files, settings files, session lists, recorded file names) may
// hold '\' (written on Windows or by earlier builds): it is taken as '/' here, so such a path names
// the same file.

// The path with every '\' turned into '/'; nothing else changes.
std::string NormalizePath(std::string_view path);

// The parts joined with exactly one '/' between two of them: the separators at the end of a part
// and at the start of the next are merged into one, '\' counts as '/', and empty parts are left
// out. The first part keeps its leading separator (an absolute path stays absolute); a later part
// is always taken below the ones before it. Separators inside a part are kept as they are (after
// the '\' -> '/' turn); a final separator of the last part is kept.
// JoinPath({"/data/", "Exp1", "Overlays\\0"}) == "/data/Exp1/Overlays/0".
std::string JoinPath(std::initializer_list<std::string_view> parts);
template <class... Parts>
std::string JoinPath(const Parts&... parts)
{
    return JoinPath({std::string_view(parts)...});
}

// A folder path for appending names to: the joined parts ending with exactly one '/'. Empty when
// every part is empty (no folder: a caller must not build a path relative to the working folder
// from it by accident).
std::string FolderPath(std::initializer_list<std::string_view> parts);
template <class... Parts>
std::string FolderPath(const Parts&... parts)
{
    return FolderPath({std::string_view(parts)...});
}

// True when a process with that executable name is running. Names are compared without case and
// with or without the ".exe" ending ("NorvControl.exe" finds a process "norvcontrol").
bool IsProcessRunning(const std::string& moduleName);

// printf-style text in the "C" locale rules of the C library's formatter, of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);
