/*
 * Version data travels as a byte block: WriteVersionBlock() serialises the content and
 * ParseVersionBlock() checks it and reads it back. FileVersionInfo loads such a block, by default
 * the program's own, and keeps the fixed record, the first translation and the strings as path and
 * value pairs. The getters answer from those copies and return empty text when nothing is loaded.
 * Writer and reader must change together, because fields are identified only by their position.
 */
#include "vantor3/core/fileversioninfo.h"

#include "vantor3/core/norvlog.h"

#include <cstdio>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace {

// The position here is the index taken by ValueKey() and GetValue(), so reordering the names
// changes what existing indexes return. Their capitals do not matter to the lookup, which ignores
// case.
const char* const kValueKeys[FileVersionInfo::kValueCount] = {
    "CompanyName", "FileDescription", "FileVersion",     "InternalName",
    "LegalCopyRight", "OriginalFileName", "ProductName", "ProductVersion",
    "Comments",    "LegalTrademarks", "PrivateBuild",    "SpecialBuild",
};

// The tag (4), format version (2), size of the fixed record (2) and whole length (4): 12 bytes.
constexpr std::size_t kHeaderBytes = 4 + 2 + 2 + 4;

// Appends values with the low byte first whatever the byte order of the machine: U16(0x1234) adds
// 34 12.
class BlockWriter {
public:
    void U16(std::uint16_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Writes a 16-bit byte count and then the bytes, without a terminator. A longer text is cut to
    // 65535 bytes so that the count still fits.
    void Text(const std::string& s)
    {
        const std::size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
        U16(static_cast<std::uint16_t>(n));
        bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<std::uint8_t> bytes;
};

// Reads what BlockWriter wrote. Each read compares its size with Left() before touching the bytes,
// so pos never passes the end and the subtraction in Left() cannot wrap. It keeps a reference, so
// the vector must outlive the reader.
class BlockReader {
public:
    explicit BlockReader(const std::vector<std::uint8_t>& b) : bytes(b) {}
    bool U16(std::uint16_t& v)
    {
        if (Left() < 2)
            return false;
        v = static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
        pos += 2;
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(bytes[pos + static_cast<std::size_t>(i)]) << (8 * i);
        pos += 4;
        return true;
    }
    bool Text(std::string& s)
    {
        std::uint16_t n;
        // The count is read first and has been consumed even when the text behind it turns out to
        // be too short; the parser gives up at the first failed read, so pos is not restored.
        if (!U16(n) || Left() < n)
            return false;
        s.assign(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
        return true;
    }
    std::size_t Left() const { return bytes.size() - pos; }

    const std::vector<std::uint8_t>& bytes;
    std::size_t pos = 0;
};

// Writes 13 fields of 4 bytes, 52 in all, in the order ReadFixedInfo() expects.
void WriteFixedInfo(BlockWriter& w, const FixedFileInfo& f)
{
    for (std::uint32_t v : {f.signature, f.structVersion, f.fileVersionMS, f.fileVersionLS, f.productVersionMS,
                            f.productVersionLS, f.fileFlagsMask, f.fileFlags, f.fileOS, f.fileType, f.fileSubtype,
                            f.fileDateMS, f.fileDateLS})
        w.U32(v);
}

// The && chain reads strictly from left to right and stops at the first field that is cut short,
// leaving the later fields unchanged.
bool ReadFixedInfo(BlockReader& r, FixedFileInfo& f)
{
    return r.U32(f.signature) && r.U32(f.structVersion) && r.U32(f.fileVersionMS) && r.U32(f.fileVersionLS) &&
           r.U32(f.productVersionMS) && r.U32(f.productVersionLS) && r.U32(f.fileFlagsMask) && r.U32(f.fileFlags) &&
           r.U32(f.fileOS) && r.U32(f.fileType) && r.U32(f.fileSubtype) && r.U32(f.fileDateMS) &&
           r.U32(f.fileDateLS);
}

// Follows the link Linux keeps to the running executable. It returns an empty path on failure,
// which makes Load() report false.
std::string ProgramPath()
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

} // namespace

// Layout: header, fixed record, counted translations, then counted string tables, each with a key,
// an entry count and its key and value texts. The counts are 16 bits wide.
std::vector<std::uint8_t> WriteVersionBlock(const VersionBlockContent& content)
{
    BlockWriter w;
    // Assigned rather than inserted: GCC 12 with -fsanitize=thread reports a false
    // -Wstringop-overflow for insert() into the empty vector.
    w.bytes = {'N', 'V', 'E', 'R'};
    w.U16(VersionBlockContent::kFormatVersion);
    w.U16(VersionBlockContent::kFixedInfoBytes);
    w.U32(0);  // whole length, filled in below
    WriteFixedInfo(w, content.fixedInfo);
    w.U16(static_cast<std::uint16_t>(content.translations.size()));
    for (std::uint32_t t : content.translations) {
        // The low half goes first: 0x04B00409 is stored as 0x0409, then 0x04B0.
        w.U16(static_cast<std::uint16_t>(t & 0xFFFF));
        w.U16(static_cast<std::uint16_t>(t >> 16));
    }
    w.U16(static_cast<std::uint16_t>(content.stringTables.size()));
    for (const auto& table : content.stringTables) {
        w.Text(table.key);
        w.U16(static_cast<std::uint16_t>(table.values.size()));
        for (const auto& [key, value] : table.values) {
            w.Text(key);
            w.Text(value);
        }
    }
    const auto length = static_cast<std::uint32_t>(w.bytes.size());
    // The length is known only now, so it overwrites the placeholder at offset 8, after the tag
    // and two 16-bit fields. A block of 300 bytes gets 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        w.bytes[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    return w.bytes;
}

// Content is returned only if the whole block is consistent; otherwise the result is nullopt and
// the reason goes to *error when that is not null. The header is checked before the variable part,
// so a wrong format is reported as such and not as a damaged table.
std::optional<VersionBlockContent> ParseVersionBlock(const std::vector<std::uint8_t>& block, std::string* error)
{
    auto fail = [error](const std::string& why) -> std::optional<VersionBlockContent> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (block.size() < kHeaderBytes)
        return fail("block of " + std::to_string(block.size()) + " bytes is too short");
    if (block[0] != 'N' || block[1] != 'V' || block[2] != 'E' || block[3] != 'R')
        return fail("no version record at the start of the block");
    BlockReader r(block);
    r.pos = 4;
    std::uint16_t format = 0, fixedBytes = 0;
    std::uint32_t length = 0;
    // These three results can be ignored: the size check above guarantees the 12 header bytes, and
    // reading starts after the 4 tag bytes.
    r.U16(format);
    r.U16(fixedBytes);
    r.U32(length);
    if (format != VersionBlockContent::kFormatVersion)
        return fail("block format " + std::to_string(format) + " is not the supported format " +
                    std::to_string(VersionBlockContent::kFormatVersion));
    // Must match exactly, so both a truncated block and one with extra bytes are refused here.
    if (length != block.size())
        return fail("block says " + std::to_string(length) + " bytes but has " + std::to_string(block.size()));
    if (fixedBytes != VersionBlockContent::kFixedInfoBytes)
        return fail("fixed version record of " + std::to_string(fixedBytes) + " bytes instead of " +
                    std::to_string(VersionBlockContent::kFixedInfoBytes));

    VersionBlockContent content;
    if (!ReadFixedInfo(r, content.fixedInfo))
        return fail("fixed version record cut short");
    if (content.fixedInfo.signature != VersionBlockContent::kSignature)
        return fail("fixed version record has a wrong signature");

    std::uint16_t count = 0;
    if (!r.U16(count))
        return fail("translation table cut short");
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t language = 0, codePage = 0;
        if (!r.U16(language) || !r.U16(codePage))
            return fail("translation table cut short");
        content.translations.push_back(static_cast<std::uint32_t>(language) | (static_cast<std::uint32_t>(codePage) << 16));
    }
    // The same variable now takes the number of string tables; the translation loop has finished
    // with it.
    if (!r.U16(count))
        return fail("string tables cut short");
    for (std::uint16_t i = 0; i < count; ++i) {
        VersionBlockContent::StringTable table;
        std::uint16_t entries = 0;
        if (!r.Text(table.key) || !r.U16(entries))
            return fail("string table cut short");
        for (std::uint16_t e = 0; e < entries; ++e) {
            std::string key, value;
            if (!r.Text(key) || !r.Text(value))
                return fail("string table " + table.key + " cut short");
            table.values.emplace_back(std::move(key), std::move(value));
        }
        content.stringTables.push_back(std::move(table));
    }
    // The length matched, yet bytes remain, so the counts inside the block do not describe all of
    // its data.
    if (r.Left() != 0)
        return fail(std::to_string(r.Left()) + " bytes after the last string table");
    return content;
}

// Serialised once on first use, then shared by reference with each later Load().
const std::vector<std::uint8_t>& ProgramVersionBlock()
{
    static const std::vector<std::uint8_t> block = WriteVersionBlock(ProgramVersionContent());
    return block;
}

FileVersionInfo::FileVersionInfo()
{
    Load();
}

FileVersionInfo::~FileVersionInfo()
{
    Release();
}

// The lookup key of a string value in a version resource: \StringFileInfo\<table>\<name>.
// The resource's own separator is the backslash; this is a key, not a file path.
static std::string StringValueKey(const std::string& table, const std::string& name)
{
    std::string key = "\\StringFileInfo\\";
    key.append(table).append(1, '\\').append(name);
    return key;
}

bool FileVersionInfo::Load()
{
    return Load(ProgramVersionBlock(), ProgramPath());
}

// Replaces whatever was loaded before. Because Reset() comes first, a failed load leaves the
// object empty and not holding the previous program's values.
bool FileVersionInfo::Load(const std::vector<std::uint8_t>& block, const std::string& programPath)
{
    Reset();
    if (programPath.empty() || block.empty())
        return false;
    std::string error;
    std::optional<VersionBlockContent> content = ParseVersionBlock(block, &error);
    if (!content) {
        NorvLog& log = TheNorvLog();
        log.SetLocation("fileversioninfo", __LINE__, 0);
        log.Log("Version information of %s refused: %s", programPath.c_str(), error.c_str());
        return false;
    }
    // The getters treat a non-empty m_buffer as the sign that a version is loaded, so it must be
    // filled on success and cleared on failure.
    m_buffer = block;
    m_fixedInfo = content->fixedInfo;
    if (content->translations.empty()) {
        // Without a translation the string values cannot be found: treated as no version.
        Reset();
        return false;
    }
    // Only the first translation is used for lookups, although the strings of all tables are
    // stored below.
    m_translation = content->translations.front();
    m_fileName = programPath;
    for (const auto& table : content->stringTables)
        for (const auto& [key, value] : table.values)
            m_strings.emplace_back(StringValueKey(table.key, key), value);
    return true;
}

void FileVersionInfo::Reset()
{
    m_fileName.clear();
    m_translation = 0;
    m_fixedInfo = FixedFileInfo{};
    m_buffer.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back as well.
    m_buffer.shrink_to_fit();
    m_strings.clear();
}

void FileVersionInfo::Release()
{
    Reset();
}

const char* FileVersionInfo::ValueKey(int index)
{
    return index >= 0 && index < kValueCount ? kValueKeys[index] : nullptr;
}

// Gives an empty text for an index out of range, when nothing is loaded, or when the first
// translation's table lacks the name. If a path occurs twice, the first entry wins.
std::string FileVersionInfo::GetValue(int index) const
{
    const char* key = ValueKey(index);
    if (!key || m_buffer.empty())
        return {};
    char query[128];
    // Language, then code page, as four hex digits each: translation 0x04B00409 looks for table
    // "040904b0". The table key in the block must be spelled this way for its values to be found.
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", m_translation & 0xFFFFu,
                  m_translation >> 16, key);
    // Keys are matched without case, as the version lookups of the platform do.
    for (const auto& [path, value] : m_strings)
        if (strcasecmp(path.c_str(), query) == 0)
            return value;
    return {};
}

std::string FileVersionInfo::GetProductVersionText() const
{
    if (m_buffer.empty())
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", m_fixedInfo.productVersionMS >> 16,
                  m_fixedInfo.productVersionMS & 0xFFFFu, m_fixedInfo.productVersionLS >> 16,
                  m_fixedInfo.productVersionLS & 0xFFFFu);
    return text;
}

// Also taken from the product version, not the file version, but without the fourth number: the
// same values give "3.2.1".
std::string FileVersionInfo::GetVersionText() const
{
    if (m_buffer.empty())
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u", m_fixedInfo.productVersionMS >> 16,
                  m_fixedInfo.productVersionMS & 0xFFFFu, m_fixedInfo.productVersionLS >> 16);
    return text;
}
