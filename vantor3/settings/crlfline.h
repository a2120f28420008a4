// PutLine: the one line writer of the settings text export. The format is printf's, numbers in
// the "C" locale; every "\n" in the result becomes CR LF, as a Windows text-mode file stores it.
// A line longer than 2047 bytes is cut there.
#pragma once

#include <string>

namespace settings {

void PutLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace settings
