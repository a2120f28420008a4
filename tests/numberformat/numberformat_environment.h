#pragma once

namespace norv::test {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";
// True when the QApplication was made under kCommaLocale.
extern bool g_commaLocale;

} // namespace norv::test
