/*
 * An edition is held as a bit set with one bit per letter. Parse() builds the set from text and
 * refuses bad input as a whole, Letters() turns it back into text in a fixed order, and HasFlag()
 * and GetSystemType() query it. ReadEditionSetting() is separate: it returns the raw values of the
 * setting file and does not check the flags, which is the work of Parse().
 */
#include "vantor3/core/edition.h"

#include <cctype>
#include <fstream>

#ifndef NORV_EDITION_FLAGS
#define NORV_EDITION_FLAGS "BCL"
#endif

namespace {

constexpr char kFirstLetter = 'B';
constexpr char kLastLetter = 'M';

// Maps 'B' to bit 0 and 'M' to bit 11. The letter must already be upper case and in range, since a
// smaller one would give an invalid shift count.
std::uint32_t BitOf(char upper)
{
    return 1u << static_cast<unsigned>(upper - kFirstLetter);
}

std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

} // namespace

// "bcl" sets bits 0, 1 and 10, giving 0x403. An empty or blank text succeeds with no flags, and
// *error is written only on refusal.
std::optional<CVantorEdition> CVantorEdition::Parse(std::string_view letters, std::string* error)
{
    std::uint32_t bits = 0;
    for (char c : letters) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper < kFirstLetter || upper > kLastLetter) {
            if (error)
                *error = std::string("unknown edition flag '") + c + "'";
            return std::nullopt;
        }
        bits |= BitOf(upper);
    }
    // Counted after the loop, so the order of the letters does not matter and a repeated K still
    // counts once.
    const int photometry = ((bits & BitOf('K')) ? 1 : 0) + ((bits & BitOf('L')) ? 1 : 0) +
                           ((bits & BitOf('M')) ? 1 : 0);
    if (photometry > 1) {
        if (error)
            *error = "at most one of the photometry flags K, L and M may be set";
        return std::nullopt;
    }
    return CVantorEdition(bits);
}

const char* CVantorEdition::BuiltInLetters()
{
    return NORV_EDITION_FLAGS;
}

CVantorEdition CVantorEdition::BuiltIn()
{
    // The build option is checked when the build is configured, so this parse succeeds.
    return Parse(NORV_EDITION_FLAGS).value_or(CVantorEdition());
}

std::string CVantorEdition::Letters() const
{
    std::string out;
    for (char c = kFirstLetter; c <= kLastLetter; ++c)
        if (bits_ & BitOf(c))
            out += c;
    return out;
}

// Accepts either case; a character outside B to M is answered with false instead of reaching
// BitOf().
bool CVantorEdition::HasFlag(char letter) const
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (upper < kFirstLetter || upper > kLastLetter)
        return false;
    return (bits_ & BitOf(upper)) != 0;
}

int CVantorEdition::GetSystemType() const
{
    if (IsTriggerBoxPhotometry())
        return 6;
    if (IsThreeWavelengthPhotometry())
        return 7;
    if (IsTwoWavelengthPhotometry())
        return 8;
    return 0;
}

// If a key occurs twice, the later line wins. "Flags=" with nothing after it sets flags to an
// empty string, which differs from the unset optional left when the key is absent.
EditionSetting ReadEditionSetting(const std::filesystem::path& path)
{
    EditionSetting setting;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return setting;
    setting.fileFound = true;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trim(line); // also drops the CR of CR LF lines
        if (text.empty() || text[0] == ';' || text[0] == '#')
            continue;
        const auto eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Trim(std::string_view(text).substr(0, eq));
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The split is at the first '=', so "DisplayName=A=B" gives the value "A=B".
        const std::string value = Trim(std::string_view(text).substr(eq + 1));
        if (key == "flags")
            setting.flags = value;
        else if (key == "displayname")
            setting.displayName = value;
    }
    return setting;
}
