/*
 * Moves single values between variables and XML attributes of m_section, in the direction
 * m_loading gives; a missing attribute loads as the caller's default.
 */
#include "norvui/propexchange.h"

#include <charconv>
#include <cstring>

namespace {

bool ParseInt(const char* text, int* out)
{
    const char* end = text + std::strlen(text);
    int v = 0;
    auto [p, ec] = std::from_chars(text, end, v);
    // The whole text must be a number in range: "12" gives 12, while "12px" and an empty text fail
    // and leave *out alone.
    if (ec != std::errc() || p != end || text == end)
        return false;
    *out = v;
    return true;
}

} // namespace

void CNorvPropExchange::ExchangeBool(const char* key, int& value, bool defaultValue)
{
    if (!m_loading) {
        // append_attribute does not replace, so removing first keeps one attribute per key.
        m_section.remove_attribute(key);
        m_section.append_attribute(key) = value ? "true" : "false";
        return;
    }
    pugi::xml_attribute a = m_section.attribute(key);
    value = defaultValue ? 1 : 0;
    if (!a)
        return;
    const std::string text = a.value();
    // Other text, such as "yes", leaves the default set above.
    if (text == "true" || text == "1")
        value = 1;
    else if (text == "false" || text == "0")
        value = 0;
}

void CNorvPropExchange::ExchangeInt(const char* key, int& value, int defaultValue)
{
    if (!m_loading) {
        // The longest int, -2147483648, takes 11 characters.
        char buffer[16];
        auto [p, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
        (void)ec;
        m_section.remove_attribute(key);
        m_section.append_attribute(key) = std::string(buffer, p).c_str();
        return;
    }
    pugi::xml_attribute a = m_section.attribute(key);
    int v = 0;
    value = a && ParseInt(a.value(), &v) ? v : defaultValue;
}

void CNorvPropExchange::ExchangeString(const char* key, std::string& value, const std::string& defaultValue)
{
    if (!m_loading) {
        m_section.remove_attribute(key);
        m_section.append_attribute(key) = value.c_str();
        return;
    }
    pugi::xml_attribute a = m_section.attribute(key);
    value = a ? std::string(a.value()) : defaultValue;
}
