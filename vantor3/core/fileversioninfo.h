// The program's version information: the fixed version numbers and the string values (company,
// file version, product version, ...) of the version block compiled into the program.
//
// The version block is a small byte record, little-endian, read field by field:
//   char[4]  "NVER"
//   uint16   format version (1)
//   uint16   fixed-information length (52)
//   uint32   length of the whole block in bytes
//   13 x uint32 fixed information (see FixedFileInfo; signature 0xFEEF04BD first)
//   uint16   translation count, then per translation uint16 language, uint16 code page
//   uint16   string-table count, then per table: text key ("040904e4": language and code page
//            in hex), uint16 entry count, per entry text key, text value
// where a text is a uint16 length followed by that many bytes (no terminating zero). A block
// that does not follow this layout exactly is refused.
//
// A FileVersionInfo is a short-lived local object of one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The fixed version record (52 bytes in the block).
struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionMS = 0;     // major << 16 | minor
    std::uint32_t fileVersionLS = 0;     // build << 16 | revision
    std::uint32_t productVersionMS = 0;  // major << 16 | minor
    std::uint32_t productVersionLS = 0;  // build << 16 | revision
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;
};

// What a version block holds.
struct VersionBlockContent {
    static constexpr std::uint32_t kSignature = 0xFEEF04BDu;
    static constexpr std::uint16_t kFormatVersion = 1;
    static constexpr std::uint16_t kFixedInfoBytes = 52;

    struct StringTable {
        std::string key;  // "%04x%04x" of language and code page
        std::vector<std::pair<std::string, std::string>> values;
    };
    FixedFileInfo fixedInfo;
    std::vector<std::uint32_t> translations;  // language in the low 16 bits, code page in the high
    std::vector<StringTable> stringTables;
};

std::vector<std::uint8_t> WriteVersionBlock(const VersionBlockContent& content);
// Reads a block; nullopt with the reason in *error when it does not follow the layout.
std::optional<VersionBlockContent> ParseVersionBlock(const std::vector<std::uint8_t>& block, std::string* error);

// The content compiled into this program (from the project version) and its block.
VersionBlockContent ProgramVersionContent();
const std::vector<std::uint8_t>& ProgramVersionBlock();

class FileVersionInfo {
public:
    static constexpr int kValueCount = 12;

    // Loads the running program's version information.
    FileVersionInfo();
    ~FileVersionInfo();
    FileVersionInfo(const FileVersionInfo&) = delete;
    FileVersionInfo& operator=(const FileVersionInfo&) = delete;

    // Reads the running program's version block. Never fails: when the block cannot be read the
    // object stays empty. True when version information was read.
    bool Load();
    // The same from a given block, for the program file programPath. A block that cannot be
    // read is refused with a line in the logger; a block without translation counts as none.
    bool Load(const std::vector<std::uint8_t>& block, const std::string& programPath);
    // Frees the version buffer and clears every value.
    void Release();
    // Empties the file name, sets the translation to 0, zeroes the fixed record and frees the
    // buffer.
    void Reset();

    bool HasVersionInfo() const { return !m_buffer.empty(); }
    // The program file's full path after a successful read, else empty.
    const std::string& GetFileName() const { return m_fileName; }
    std::uint32_t GetTranslation() const { return m_translation; }
    const FixedFileInfo& GetFixedInfo() const { return m_fixedInfo; }

    // Value 0 to 11 (ValueKey) of the string table of the translation, looked up as
    // "\StringFileInfo\%04x%04x\<key>" (language, code page); empty when the entry is missing,
    // the index is out of range or no version information is held.
    std::string GetValue(int index) const;
    // The key of value index ("CompanyName", ... "SpecialBuild"); null out of range.
    static const char* ValueKey(int index);

    // "%d.%d.%d.%d" of the product version; empty when no version information is held.
    std::string GetProductVersionText() const;
    // "%d.%d.%d" (major, minor, build) of the product version; empty when none is held.
    std::string GetVersionText() const;

private:
    std::string m_fileName;
    std::vector<std::uint8_t> m_buffer;
    std::uint32_t m_translation = 0;
    FixedFileInfo m_fixedInfo;
    // Query path ("\StringFileInfo\040904e4\CompanyName") and value of every string entry.
    std::vector<std::pair<std::string, std::string>> m_strings;
};
