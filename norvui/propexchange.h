// The property exchange of the layout files: one XML element per section, one attribute per key.
// The same code writes and reads a section (Exchange* with the exchange's direction); a key that
// is missing, or whose text is not a value of its type, reads as the default given.
// Numbers are written and read in the "C" form whatever the locale. UI thread only.
#pragma once

#include <string>

#include <pugixml.hpp>

class CNorvPropExchange {
public:
    CNorvPropExchange(pugi::xml_node section, bool loading) : m_section(section), m_loading(loading) {}

    bool IsLoading() const { return m_loading; }
    pugi::xml_node GetSection() const { return m_section; }

    void ExchangeBool(const char* key, int& value, bool defaultValue);
    void ExchangeInt(const char* key, int& value, int defaultValue);
    void ExchangeString(const char* key, std::string& value, const std::string& defaultValue);

private:
    pugi::xml_node m_section;
    bool m_loading;
};
