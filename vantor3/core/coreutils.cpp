/*
 * Rounds numbers, queries files and processes through the Windows-style platform layer, and builds
 * text for messages and logs. The functions keep no state between calls. Process names are reduced
 * to one comparable form on both sides before they are matched. Formatting tries a stack buffer
 * first and allocates by the measured length when that is too small, while log escaping walks the
 * bytes and copies or escapes them one sequence at a time.
 */
#include "vantor3/core/coreutils.h"

#include <cstdio>

#include "platform/win/files.h"
#include "platform/win/toolhelp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

int RoundToInt(double x)
{
    // The cast alone cuts toward zero, so floor is needed for negatives: -2.7 + 0.5 = -2.2 becomes
    // -3, not -2. The rounded value must fit an int, since the cast is undefined otherwise.
    return static_cast<int>(std::floor(x + 0.5));
}

double RoundToDecimals(double x, int n)
{
    // 10 to the 19 is the largest power of ten that fits 64 unsigned bits.
    n = std::clamp(n, 0, 19);
    std::uint64_t f = 1;
    for (int i = 0; i < n; ++i)
        f *= 10;
    const double scale = static_cast<double>(f);
    // The last factor moves even whole results by one step: 2.0 with n = 0 comes back slightly
    // above 2.0, so don't compare results with ==.
    return std::round(x * scale) / scale * 1.0000000000000002;
}

int MaxInt(int a, int b)
{
    return a > b ? a : b;
}

int MaxInt3(int a, int b, int c)
{
    return MaxInt(MaxInt(a, b), c);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so the folder bit alone would be true for a
    // missing path.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// The name without a final ".exe" (any case), in lower case.
std::string ComparableProcessName(const std::string& name)
{
    std::string s = name;
    // Taking unsigned char matters: tolower is undefined for negative values other than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The size must exceed 4, so a name that is just ".exe" is kept and does not become empty.
    if (s.size() > 4 && s.compare(s.size() - 4, 4, ".exe") == 0)
        s.resize(s.size() - 4);
    return s;
}

} // namespace

bool IsProcessRunning(const std::string& moduleName)
{
    const std::string wanted = ComparableProcessName(moduleName);
    if (wanted.empty())
        return false;
    for (const auto& [id, name] : win::EnumerateProcessNames())
        if (ComparableProcessName(name) == wanted)
            return true;
    return false;
}

std::string FormatTextV(const char* format, va_list args)
{
    char buffer[512];
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass works on a copy and args stays
    // fresh for the second.
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n leaves out the terminator: 511 characters fit the buffer, 512 do not.
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    // One extra byte takes the terminator and is dropped again by the resize.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = FormatTextV(format, args);
    va_end(args);
    return out;
}

namespace {

// The length of the whole UTF-8 sequence that starts at text[i] (2 to 4 bytes, no overlong form,
// no surrogate, at most U+10FFFF, no C1 control character), 0 when it is none.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned int code = 0;
    // C0 and C1 could only start overlong forms, so lead bytes begin at C2.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07u;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (b(i + k) & 0x3Fu);
    }
    // Below 0xA0 lie the C1 controls: C2 9B decodes to 0x9B and is refused.
    if (code < 0xA0 || (n == 3 && code < 0x800) || (n == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string EscapeForLog(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // When no valid sequence starts here, only this byte is escaped and the scan resumes
            // at the next: E2 82 41 becomes "\xe2\x82A".
            if (const std::size_t n = Utf8SequenceAt(text, i)) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            // Backslash, x, two digits and the terminator.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
        }
        ++i;
    }
    return out;
}
