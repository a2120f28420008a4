/*
 * Formats into a fixed stack buffer, then appends the characters one by one to the caller's
 * string.
 */
#include "vantor3/settings/crlfline.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace settings {

void PutLine(std::string& out, const char* format, ...)
{
    char buf[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the uncut length, so 3000 becomes 2047 here.
    const int len = std::min<int>(n, static_cast<int>(sizeof buf) - 1);
    for (int i = 0; i < len; ++i) {
        if (buf[i] == '\n')
            out += '\r';
        out += buf[i];
    }
}

} // namespace settings
