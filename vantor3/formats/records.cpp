/*
 * Converts settings values to their record form: scaled numbers held to a byte, and paths to and
 * from NUL-terminated characters.
 */
#include "vantor3/formats/records.h"

#include <cmath>

namespace settings {

uint8_t TenthsToByte(double value)
{
    double tenths = std::floor(value * 10.0 + 1e-9); // 12.5 is 125 despite binary rounding
    // Written as a negation so that NaN also gives 0.
    if (!(tenths > 0))
        return 0;
    return tenths >= 255 ? 255 : static_cast<uint8_t>(tenths);
}

Rec1080 Rec1080::ForPath(const std::string& path)
{
    std::string text = path.substr(0, path.find('\0'));
    // The extra element stays 0 and is the terminator.
    Rec1080 rec(static_cast<int32_t>(text.size() + 1));
    for (size_t i = 0; i < text.size(); ++i)
        rec.chars[i] = static_cast<uint8_t>(text[i]);
    return rec;
}

std::string Rec1080::Path() const
{
    std::string text;
    for (uint8_t c : chars) {
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

} // namespace settings
