// The registry's hive files and the Reg* calls on them.
//
// Hive file format, version 1 (all numbers little-endian):
//
//   offset size  field
//   0      8     magic "NORVREG" followed by a zero byte
//   8      4     format version (1)
//   12     8     write serial: incremented by every write, so a reader can tell two versions
//                of the file apart even when size and time stamp match
//   20     4     payload length in bytes (must equal the file size minus 28)
//   24     4     CRC-32 (IEEE 802.3, reflected, as zlib computes it) of the payload
//   28     ...   payload: the root key record
//
//   key record:    u16 name length, name bytes (UTF-8; empty for the root),
//                  u32 value count, that many value records,
//                  u32 subkey count, that many key records
//   value record:  u16 name length, name bytes (UTF-8; empty for the default value),
//                  u32 type, u32 data length, data bytes
//
// A reader refuses the file (treats the hive as empty and reports why) when the magic, the
// version, the payload length or the checksum is wrong, when a count or a length runs past the
// payload, when a name is not UTF-8, holds a zero byte, is too long, or (for keys) is empty or
// holds '\', when two siblings share a name (compared without case), when keys nest deeper than
// 512 levels, or when bytes follow the root record.
//
// Writing: under an exclusive flock() on "<file>.lock" the file is read afresh, the change is
// applied, the result goes to "<file>.tmp", is flushed to disk and renamed over the file, and
// the folder is flushed. Two processes writing at once therefore each apply their change to the
// other's result. A crash before the rename leaves the old file in place; a stale temp file is
// truncated by the next write.
//
// Reading: the parsed hive is kept per file and reused while the file's device, inode, size,
// times and write serial are unchanged, so queries do not re-parse, yet another process's write
// (a new inode through the rename) is seen by the next query.

#include "platform/win/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <vector>

#include "platform/win/diag.h"
#include "platform/win/shell.h"

namespace {

// Keeps the user and machine hives as trees in memory and as one checked binary file each, and
// answers the Reg* calls from them. Under g_lock a call turns its handle into a KeyRef and walks
// the stored names down a tree. Queries get that tree from LoadForRead, which parses the file
// unless the cached copy still matches. Changes go through Mutate, which runs the caller's lambda
// on a freshly read tree, replaces the file and hands the result to the same cache. Pointers into
// a cached tree hold only until the next LoadForRead or Mutate on that hive, so every call looks
// its key up again.
constexpr char kMagic[8] = {'N', 'O', 'R', 'V', 'R', 'E', 'G', '\0'};
constexpr std::uint32_t kVersion = 1;
// 8 magic + 4 version + 8 serial + 4 length + 4 checksum = 28. Serialise and ParseHive both rely
// on this layout, and LoadForRead reads the serial straight from offset 12.
constexpr std::size_t kHeaderSize = 28;
// Both name limits must stay below 65536, because WriteKey stores a name's length in 16 bits.
// KeyNameProblem and ValueNameProblem enforce them for the calls as well as for the parser.
constexpr std::size_t kMaxKeyNameBytes = 255;
constexpr std::size_t kMaxValueNameBytes = 16383;
// The root is depth 0, so a key at depth 512 is still read and one at 513 is refused. The bound
// also limits how deep ReadKey recurses on a file's contents.
constexpr int kMaxDepth = 512;
// Smallest encodings, used to bound counts against the bytes that remain.
constexpr std::size_t kMinValueRecord = 2 + 4 + 4;
// The 1 is there because a subkey's name cannot be empty. That makes 11 bytes, so with 100 bytes
// left a subkey count above 9 is refused before any memory is reserved for it.
constexpr std::size_t kMinKeyRecord = 2 + 1 + 4 + 4;

// Classes has no file and no cache slot: LoadForRead gives it an empty tree and Mutate refuses it
// with ERROR_ACCESS_DENIED.
enum class Hive { User, Machine, Classes };

struct Value {
    // Empty for the key's default value, which a null value name in the calls also selects.
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::string name;
    // RegEnumValueA indexes this vector directly, so its order is the order callers see.
    // Overwriting a value keeps its place.
    std::vector<Value> values;  // in the order they were first set
    // Keys hold their children by value, so copying a Key copies the whole subtree, and inserting
    // or erasing a child can invalidate pointers to its siblings and everything below them.
    std::vector<Key> subkeys;   // sorted by name without case
};

// ---- names -------------------------------------------------------------------------------

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Three-way order on names with only ASCII letters folded, so "Ab" equals "aB" while accented
// letters in different case stay distinct. Bytes are compared unsigned so that UTF-8 bytes from
// 0x80 up sort after ASCII whether or not char is signed. When one name is a prefix of the other
// the shorter comes first: "ab" against "ABC" gives -1.
int CompareNames(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(Fold(a[i]));
        const auto cb = static_cast<unsigned char>(Fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameName(const std::string& a, const std::string& b) { return CompareNames(a, b) == 0; }

// Decodes each sequence to its code point so that overlong forms, surrogates and values past
// 0x10FFFF can be refused too. The bytes C3 A9 start with cp = 3 and end with (3 << 6) | 0x29 =
// 0xE9. An empty string is valid.
bool IsUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 are left out because they could only encode values below 0x80 in two bytes. 80
        // to BF are continuation bytes and cannot start a sequence, and F5 upward would lie past
        // 0x10FFFF.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        // The last byte of the sequence is at i + extra and must be inside the string. A lone C3
        // at the end has i + 1 equal to the size and is refused before s[i + k] is read.
        if (i + extra >= s.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Two-byte forms need no check, since starting at C2 already rules out overlong ones. E0
        // 80 80 decodes to 0 and fails as overlong, ED A0 80 decodes to 0xD800 and fails as a
        // surrogate, and F4 90 80 80 decodes to 0x110000 and fails as too large.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

// Why a name is not acceptable, or empty when it is.
const char* KeyNameProblem(const std::string& name)
{
    // Unlike a value name, a key name may not be empty or hold a backslash, because SplitPath uses
    // the backslash as its separator and such a key could not be reached by a path.
    if (name.empty()) return "empty key name";
    if (name.size() > kMaxKeyNameBytes) return "key name longer than 255 bytes";
    if (name.find('\\') != std::string::npos) return "key name holds '\\'";
    if (name.find('\0') != std::string::npos) return "name holds a zero byte";
    if (!IsUtf8(name)) return "name is not UTF-8";
    return nullptr;
}

// Null means the name is acceptable. An empty name passes, as it names the default value, and so
// does a backslash, since value names are never split into paths.
const char* ValueNameProblem(const std::string& name)
{
    if (name.size() > kMaxValueNameBytes) return "value name longer than 16383 bytes";
    if (name.find('\0') != std::string::npos) return "name holds a zero byte";
    if (!IsUtf8(name)) return "name is not UTF-8";
    return nullptr;
}

// Searches linearly although subkeys are normally sorted, because ReadKey calls it while the
// vector is still in file order. A binary search here would miss duplicates in an unsorted file.
Key* FindSubkey(Key& key, const std::string& name)
{
    for (auto& k : key.subkeys)
        if (SameName(k.name, name))
            return &k;
    return nullptr;
}

// Inserts an empty key at its sorted place and returns it. The caller must have checked with
// FindSubkey that the name is not there yet, as no duplicate check is made here. The returned
// reference holds until the parent's subkeys change again.
Key& AddSubkey(Key& key, const std::string& name)
{
    auto pos = std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                                [](const Key& k, const std::string& n) {
                                    return CompareNames(k.name, n) < 0;
                                });
    Key fresh;
    fresh.name = name;
    return *key.subkeys.insert(pos, std::move(fresh));
}

Value* FindValue(Key& key, const std::string& name)
{
    for (auto& v : key.values)
        if (SameName(v.name, name))
            return &v;
    return nullptr;
}

// An empty path yields the root passed in, which is how a predefined handle or an empty subkey
// string comes to mean the key itself. Null means that some component is missing.
Key* FindPath(Key& root, const std::vector<std::string>& path)
{
    Key* k = &root;
    for (const auto& part : path) {
        k = FindSubkey(*k, part);
        if (!k)
            return nullptr;
    }
    return k;
}

// ---- CRC-32 and little-endian fields ------------------------------------------------------

std::uint32_t Crc32(const BYTE* p, std::size_t n)
{
    // The table is built once, on the first call. Entry i is the effect of shifting byte i through
    // the reflected polynomial eight times, which lets the loop below take a whole byte per step.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones and inverting at the end is part of the standard definition. The
    // ASCII digits 123456789 give 0xCBF43926, which is a quick test after any change here.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Put16(std::vector<BYTE>& out, std::uint16_t v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

// Low byte first whatever the machine's own byte order: 0x01020304 is appended as 04 03 02 01.
// Put16 and Put64 do the same for their widths.
void Put32(std::vector<BYTE>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void Put64(std::vector<BYTE>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Built from single bytes, so p needs no alignment. The casts come before the shifts because a
// byte is promoted to int, and p[3] << 24 could reach its sign bit. The caller must have checked
// that four bytes are there.
std::uint32_t Get32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Get64(const BYTE* p)
{
    return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

// ---- serialisation -----------------------------------------------------------------------

void WriteKey(std::vector<BYTE>& out, const Key& key)
{
    // Appends a key and everything below it, depth first, in the layout Parser::ReadKey expects.
    // The field order here and there must change together, along with kVersion.
    Put16(out, static_cast<std::uint16_t>(key.name.size()));
    out.insert(out.end(), key.name.begin(), key.name.end());
    Put32(out, static_cast<std::uint32_t>(key.values.size()));
    for (const auto& v : key.values) {
        Put16(out, static_cast<std::uint16_t>(v.name.size()));
        out.insert(out.end(), v.name.begin(), v.name.end());
        Put32(out, v.type);
        Put32(out, static_cast<std::uint32_t>(v.data.size()));
        out.insert(out.end(), v.data.begin(), v.data.end());
    }
    Put32(out, static_cast<std::uint32_t>(key.subkeys.size()));
    // Children are written in their sorted order, so two trees with equal contents and the same
    // value order give the same payload.
    for (const auto& k : key.subkeys)
        WriteKey(out, k);
}

// The payload is built first because the header needs its length and checksum. The checksum covers
// the payload alone, not the header, so the serial can differ between two files with the same
// checksum.
std::vector<BYTE> Serialise(const Key& root, std::uint64_t serial)
{
    std::vector<BYTE> payload;
    WriteKey(payload, root);
    std::vector<BYTE> out(kMagic, kMagic + 8);
    Put32(out, kVersion);
    Put64(out, serial);
    Put32(out, static_cast<std::uint32_t>(payload.size()));
    Put32(out, Crc32(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A cursor over a payload it does not own: the bytes must outlive the parser. pos_ never passes
// n_, because each read compares its length with Remaining() first, and that is also what keeps
// the subtraction in Remaining() from wrapping. After a failure the cursor may stand inside a
// record, so the parse has to be abandoned.
class Parser {
public:
    Parser(const BYTE* p, std::size_t n) : p_(p), n_(n) {}

    // Reads one key record; on failure returns false with error() set.
    bool ReadKey(Key& key, int depth)
    {
        // Checked before anything is read, so a deeply nested file ends in an error rather than in
        // unbounded recursion.
        if (depth > kMaxDepth)
            return Fail("keys nest deeper than 512 levels");
        std::string name;
        if (!ReadName(name))
            return false;
        // Only the root may be nameless, and it must be. Other keys pass the same check as names
        // coming in through the calls.
        if (depth == 0) {
            if (!name.empty())
                return Fail("root key has a name");
        } else if (const char* why = KeyNameProblem(name)) {
            return Fail(why);
        }
        key.name = std::move(name);

        std::uint32_t values;
        if (!Read32(values))
            return false;
        // Every value takes at least 10 bytes, so 50 remaining bytes allow at most 5 values.
        // Without this bound a corrupt count could make the reserve below ask for a huge amount of
        // memory.
        if (values > Remaining() / kMinValueRecord)
            return Fail("value count beyond the payload");
        key.values.reserve(values);
        for (std::uint32_t i = 0; i < values; ++i) {
            Value v;
            if (!ReadName(v.name))
                return false;
            if (const char* why = ValueNameProblem(v.name))
                return Fail(why);
            std::uint32_t length;
            if (!Read32(v.type) || !Read32(length))
                return false;
            // Comparing with what is left, instead of adding length to pos_, cannot overflow.
            if (length > Remaining())
                return Fail("value data beyond the payload");
            v.data.assign(p_ + pos_, p_ + pos_ + length);
            pos_ += length;
            // Checked before the push_back so that the value is not found as its own duplicate.
            // FindValue ignores case, so "Path" and "PATH" in one key refuse the whole file.
            if (FindValue(key, v.name))
                return Fail("two values of one key share a name");
            key.values.push_back(std::move(v));
        }

        std::uint32_t subkeys;
        if (!Read32(subkeys))
            return false;
        if (subkeys > Remaining() / kMinKeyRecord)
            return Fail("subkey count beyond the payload");
        key.subkeys.reserve(subkeys);
        for (std::uint32_t i = 0; i < subkeys; ++i) {
            Key sub;
            if (!ReadKey(sub, depth + 1))
                return false;
            if (FindSubkey(key, sub.name))
                return Fail("two subkeys of one key share a name");
            key.subkeys.push_back(std::move(sub));
        }
        // Kept sorted in memory whatever order the file had.
        std::sort(key.subkeys.begin(), key.subkeys.end(), [](const Key& a, const Key& b) {
            // AddSubkey's lower_bound needs this order. The names are distinct by now, so the
            // result does not depend on how the sort treats equal elements.
            return CompareNames(a.name, b.name) < 0;
        });
        return true;
    }

    std::size_t Remaining() const { return n_ - pos_; }
    const std::string& error() const { return error_; }

private:
    // Returns false every time, so a caller can record the reason and give up in one statement.
    // The reason becomes the text after "refused:" in the diagnostic.
    bool Fail(const char* why)
    {
        error_ = why;
        return false;
    }
    bool Read32(std::uint32_t& v)
    {
        if (Remaining() < 4)
            return Fail("record runs past the payload");
        v = Get32(p_ + pos_);
        pos_ += 4;
        return true;
    }
    bool ReadName(std::string& name)
    {
        if (Remaining() < 2)
            return Fail("record runs past the payload");
        // The two bytes are read low byte first, the counterpart of Put16: 05 01 means 0x0105 =
        // 261.
        const std::size_t length = p_[pos_] | (p_[pos_ + 1] << 8);
        pos_ += 2;
        if (length > Remaining())
            return Fail("name runs past the payload");
        name.assign(reinterpret_cast<const char*>(p_ + pos_), length);
        pos_ += length;
        return true;
    }

    const BYTE* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    std::string error_;
};

// Parses a whole file. Returns the reason for refusing it, or nothing when it is good.
std::optional<std::string> ParseHive(const std::vector<BYTE>& bytes, Key& root,
                                     std::uint64_t& serial)
{
    // Both outputs are cleared first, so each early return below leaves root empty. LoadForRead
    // depends on that, because it passes its cached tree in directly.
    root = Key{};
    serial = 0;
    if (bytes.size() < kHeaderSize)
        return "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the header";
    if (std::memcmp(bytes.data(), kMagic, 8) != 0)
        return std::string("not a registry file (bad magic)");
    // The version is checked before the other header fields are used, since another version could
    // lay them out differently.
    const std::uint32_t version = Get32(bytes.data() + 8);
    if (version != kVersion)
        return "format version " + std::to_string(version) + ", this program reads version " +
               std::to_string(kVersion);
    serial = Get64(bytes.data() + 12);
    // The announced length must equal the bytes present in both directions. The check comes before
    // the checksum because Crc32 reads length bytes and would otherwise run past the buffer.
    const std::uint32_t length = Get32(bytes.data() + 20);
    const std::size_t present = bytes.size() - kHeaderSize;
    if (length > present)
        return "truncated: payload of " + std::to_string(length) + " bytes announced, " +
               std::to_string(present) + " present";
    if (length < present)
        return std::to_string(present - length) + " bytes beyond the announced payload";
    const BYTE* payload = bytes.data() + kHeaderSize;
    if (Crc32(payload, length) != Get32(bytes.data() + 24))
        return std::string("payload checksum mismatch");
    Parser parser(payload, length);
    // ReadKey fills the tree as it goes, so after a failure root may hold part of the file. It is
    // cleared so that a refused hive is empty rather than half loaded.
    if (!parser.ReadKey(root, 0)) {
        root = Key{};
        return parser.error();
    }
    if (parser.Remaining() != 0) {
        root = Key{};
        return std::to_string(parser.Remaining()) + " bytes after the root key";
    }
    return std::nullopt;
}

// ---- files ---------------------------------------------------------------------------------

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    std::uint64_t serial = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The serial comes from the file's header or, after a write, from the number just written. It
// separates two versions whose inode number and coarse time stamps happen to coincide.
FileIdentity IdentityOf(const struct stat& st, std::uint64_t serial)
{
    FileIdentity id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.ctimeSec = st.st_ctim.tv_sec;
    id.ctimeNsec = st.st_ctim.tv_nsec;
    id.serial = serial;
    return id;
}

// Owns one descriptor and closes it on scope exit; -1 means none. It cannot be copied, since two
// owners would close the same number twice. The constructor makes no system call, so errno from a
// failed open can still be read after it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Reads from offset 0 with pread until end of file, whatever position the descriptor has. sizeHint
// only sizes the first buffer, so a file that grew since fstat is still read to its end.
bool ReadAll(int fd, std::vector<BYTE>& out, std::size_t sizeHint)
{
    out.clear();
    // The extra byte leaves room for the read that finds end of file. With a hint of 100 the first
    // pread fills 100 of 101 bytes and the second returns 0, without the buffer having to grow.
    out.resize(sizeHint + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size())
            out.resize(out.size() * 2 + 4096);
        const ssize_t got = ::pread(fd, out.data() + used, out.size() - used,
                                    static_cast<off_t>(used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    out.resize(used);
    return true;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. An interrupted
// call is repeated, and on any other error errno is left for the caller to report.
bool WriteAll(int fd, const std::vector<BYTE>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder, mode_t mode)
{
    if (folder.empty())
        return true;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Parents are made first by recursion on the part before the last slash. For "/a/b" that is
    // "/a", and slash > 0 stops it there instead of going on to an empty path.
    const auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash), mode))
        return false;
    // EEXIST counts as success because another process may create the same folder between the stat
    // and the mkdir.
    return ::mkdir(folder.c_str(), mode) == 0 || errno == EEXIST;
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".". The result is never empty for these,
// so Mutate can open it as a folder for its fsync.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Mutate uses this for failed opens, locks, writes and renames alike; an errno not listed, such as
// EIO, becomes ERROR_CANTWRITE.
DWORD ErrorFromErrno(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_CANTWRITE;
    }
}

// Worked out afresh on each call, so a change of NORV_MACHINE_REGISTRY takes effect at once. A
// variable that is set but empty counts as unset. Classes yields an empty path.
std::string HivePath(Hive hive)
{
    if (hive == Hive::Machine) {
        const char* env = std::getenv("NORV_MACHINE_REGISTRY");
        if (env && *env)
            return env;
        return win::GetUserConfigHome() + "/Norvek Inc/registry-machine.dat";
    }
    if (hive == Hive::User)
        return win::GetUserConfigHome() + "/Norvek Inc/registry-user.dat";
    return {};
}

// ---- the process-wide state ------------------------------------------------------------------

struct HiveCache {
    std::string path;
    bool valid = false;
    bool present = false;
    FileIdentity id;
    Key root;
    std::string lastReadError;  // the last diagnostic about an unreadable file, to say it once
};

// What a handle refers to: a predefined hive's root or an opened key.
struct KeyRef {
    Hive hive;
    // Names are kept instead of a Key pointer because the tree is replaced whenever the file
    // changes. A handle therefore survives rewrites, reports ERROR_KEY_DELETED while its key is
    // missing, and works again if the key is created anew.
    std::vector<std::string> path;  // names as stored when the handle was opened
    REGSAM access;
};

// Not recursive, and held while diagnostics are reported and the commit hook runs, so neither may
// call back into a Reg* function that takes it.
std::mutex g_lock;  // guards everything below and serialises this process's file access
// Slot 0 is the user hive and slot 1 the machine hive; LoadForRead and Mutate must pick the slot
// in the same way.
HiveCache g_cache[2];
// Opened keys by handle value. Handle values are numbers counted up from 0x1000 and never
// reused, so a closed or made-up handle is simply not found.
std::map<std::uintptr_t, KeyRef> g_handles;
std::uintptr_t g_nextHandle = 0x1000;
std::function<void(const std::string&)> g_commitHook;

// Returns a copy, so the caller's KeyRef does not depend on the handle table. The predefined keys
// are not in the table; they stand for the root of their hive, with full access except for
// HKEY_CLASSES_ROOT, which is read-only. The caller must hold g_lock.
std::optional<KeyRef> Resolve(HKEY h)
{
    if (h == HKEY_CURRENT_USER)
        return KeyRef{Hive::User, {}, KEY_ALL_ACCESS};
    if (h == HKEY_LOCAL_MACHINE)
        return KeyRef{Hive::Machine, {}, KEY_ALL_ACCESS};
    if (h == HKEY_CLASSES_ROOT)
        return KeyRef{Hive::Classes, {}, KEY_READ};
    const auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == g_handles.end())
        return std::nullopt;
    return it->second;
}

// Splits a subkey path at '\'. A null or empty path is no component; one trailing '\' is
// allowed; a leading '\' or an empty component is refused.
LSTATUS SplitPath(LPCSTR sub, std::vector<std::string>& parts)
{
    // "Software\App\" becomes {"Software", "App"}. Of two trailing backslashes only one is
    // removed, so "App\\" leaves an empty last component and is refused. A lone "\" fails on the
    // leading check, so a non-empty string that succeeds gives at least one part, which
    // RegDeleteKeyA relies on.
    parts.clear();
    if (!sub || !*sub)
        return ERROR_SUCCESS;
    std::string s(sub);
    if (s.front() == '\\')
        return ERROR_BAD_PATHNAME;
    if (s.back() == '\\')
        s.pop_back();
    std::size_t start = 0;
    for (;;) {
        const auto end = s.find('\\', start);
        std::string part = s.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        if (KeyNameProblem(part))
            return ERROR_INVALID_PARAMETER;
        parts.push_back(std::move(part));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parts.size() > static_cast<std::size_t>(kMaxDepth))
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// The hive as the file holds it now, parsed at most once per file version. Never fails: a
// missing, unreadable or damaged file reads as an empty hive (the latter two reported once).
Key& LoadForRead(Hive hive)
{
    // Shared by all calls on Classes and cleared each time, so nothing a caller does to the
    // returned tree can last.
    static Key empty;
    if (hive == Hive::Classes) {
        empty = Key{};
        return empty;
    }
    HiveCache& cache = g_cache[hive == Hive::User ? 0 : 1];
    const std::string path = HivePath(hive);
    // The path can change while the process runs, as the machine hive's comes from the
    // environment. A tree loaded from another file must not be matched against this one, so the
    // whole entry is dropped.
    if (cache.path != path) {
        cache = HiveCache{};
        cache.path = path;
    }
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        // Saved at once, because building the message below may change errno.
        const int e = errno;
        // A missing file or folder is the normal state before the first write and is not reported.
        if (e != ENOENT && e != ENOTDIR) {
            const std::string line =
                "registry file \"" + path + "\" cannot be read: " + std::strerror(e);
            if (line != cache.lastReadError)
                win::ReportDiagnostic(line);
            cache.lastReadError = line;
        }
        cache.valid = true;
        cache.present = false;
        cache.id = FileIdentity{};
        cache.root = Key{};
        return cache.root;
    }
    // The serial is read through the same descriptor as the fstat, so both describe one file even
    // if another process renames a new one into place meanwhile. A file shorter than the header
    // keeps serial 0.
    BYTE header[kHeaderSize] = {};
    std::uint64_t serial = 0;
    if (::pread(fd.get(), header, kHeaderSize, 0) == static_cast<ssize_t>(kHeaderSize))
        serial = Get64(header + 12);
    const FileIdentity id = IdentityOf(st, serial);
    if (cache.valid && cache.present && cache.id == id)
        return cache.root;

    cache.valid = true;
    cache.present = true;
    // The identity is stored before parsing, and stays even if the file is refused. A damaged file
    // is therefore parsed and reported once, then served as empty until it changes.
    cache.id = id;
    std::vector<BYTE> bytes;
    if (!ReadAll(fd.get(), bytes, static_cast<std::size_t>(st.st_size))) {
        const std::string line =
            "registry file \"" + path + "\" cannot be read: " + std::strerror(errno);
        if (line != cache.lastReadError)
            win::ReportDiagnostic(line);
        cache.lastReadError = line;
        cache.valid = false;  // try again next time
        cache.root = Key{};
        return cache.root;
    }
    std::uint64_t parsedSerial = 0;
    if (auto why = ParseHive(bytes, cache.root, parsedSerial))
        win::ReportDiagnostic("registry file \"" + path + "\" refused: " + *why +
                              "; it reads as empty and is kept aside on the next write");
    cache.lastReadError.clear();
    return cache.root;
}

// Moves a damaged hive file out of the way; returns the name it got, or empty on failure.
std::string KeepAside(const std::string& path)
{
    // The names tried are ".damaged", then ".damaged-2" up to ".damaged-99". A taken name is
    // skipped because rename would silently replace the earlier copy, and lstat makes a dangling
    // symbolic link count as taken. With all 99 taken the result is empty and Mutate leaves the
    // hive as it is.
    for (int n = 1; n <= 99; ++n) {
        const std::string aside = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        struct stat st;
        if (::lstat(aside.c_str(), &st) == 0)
            continue;
        if (::rename(path.c_str(), aside.c_str()) == 0)
            return aside;
        return {};
    }
    return {};
}

// Applies one change to the hive file: read afresh under the lock, change, write through the
// temp file and rename. `change` returns ERROR_SUCCESS to have the result written; any other
// code is returned as it is and nothing is written.
template <class Change>
LSTATUS Mutate(Hive hive, Change&& change)
{
    // The caller must hold g_lock, and must not use a pointer from LoadForRead after this call,
    // since the cached tree is replaced on success.
    if (hive == Hive::Classes)
        return ERROR_ACCESS_DENIED;
    const std::string path = HivePath(hive);
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder, 0700)) {
        win::ReportDiagnostic("registry folder \"" + folder + "\" cannot be created: " +
                              std::strerror(errno));
        return ErrorFromErrno(errno);
    }
    // The lock is on a separate file because the rename puts a new inode in place of the hive: a
    // process waiting on the old inode would then hold a lock that no longer excludes anyone. The
    // descriptor lives until this function returns, and closing it releases the lock.
    Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock) {
        const int e = errno;
        win::ReportDiagnostic("registry lock file \"" + path + ".lock\" cannot be opened: " +
                              std::strerror(e));
        return ErrorFromErrno(e);
    }
    // Blocks until other processes have finished their change; a signal only restarts the wait.
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int e = errno;
            win::ReportDiagnostic("registry file \"" + path + "\" cannot be locked: " +
                                  std::strerror(e));
            return ErrorFromErrno(e);
        }
    }

    Key root;
    std::uint64_t serial = 0;
    // Used when no file exists yet. An existing file's own permission bits replace it below, so
    // that the replacement is requested with the same ones.
    mode_t mode = hive == Hive::User ? 0600 : 0644;
    {
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        // ENOENT is the first write: the tree stays empty, the serial stays 0, and the file
        // written below carries serial 1.
        if (!fd && errno != ENOENT) {
            // A file that exists but cannot be read must not be replaced by an empty hive.
            const int e = errno;
            win::ReportDiagnostic("registry file \"" + path + "\" cannot be read: " +
                                  std::strerror(e));
            return ErrorFromErrno(e);
        }
        if (fd) {
            struct stat st;
            std::vector<BYTE> bytes;
            if (::fstat(fd.get(), &st) != 0 ||
                !ReadAll(fd.get(), bytes, static_cast<std::size_t>(st.st_size))) {
                const int e = errno;
                win::ReportDiagnostic("registry file \"" + path + "\" cannot be read: " +
                                      std::strerror(e));
                return ERROR_CANTREAD;
            }
            mode = st.st_mode & 07777;
            // A damaged file is moved aside before anything new is written, so its bytes are not
            // lost. If that fails the change is refused, since the rename further down would
            // overwrite them.
            if (auto why = ParseHive(bytes, root, serial)) {
                fd.reset();
                const std::string aside = KeepAside(path);
                if (aside.empty()) {
                    win::ReportDiagnostic("registry file \"" + path + "\" refused: " + *why +
                                          "; it cannot be kept aside, so it is not rewritten");
                    return ERROR_CANTWRITE;
                }
                win::ReportDiagnostic("registry file \"" + path + "\" refused: " + *why +
                                      "; kept as \"" + aside + "\", a new one is started");
                root = Key{};
                // ParseHive may have read a serial from the header before it refused the file, so
                // the count is set back explicitly.
                serial = 0;
            }
        }
    }

    // The change runs on this local tree and not on the cache, so a refused change leaves both the
    // file and the cached tree untouched.
    if (const LSTATUS status = change(root); status != ERROR_SUCCESS)
        return status;

    const std::vector<BYTE> bytes = Serialise(root, serial + 1);
    const std::string temp = path + ".tmp";
    Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    // The data must be on disk before the rename. Otherwise a crash could leave the new name
    // pointing at a file whose contents never arrived.
    if (!out || !WriteAll(out.get(), bytes) || ::fsync(out.get()) != 0) {
        const int e = errno;
        win::ReportDiagnostic("registry file \"" + temp + "\" cannot be written: " +
                              std::strerror(e));
        out.reset();
        ::unlink(temp.c_str());
        return ErrorFromErrno(e);
    }
    // Runs when the temp file is complete and flushed but the old hive is still in place, with
    // both g_lock and the file lock held.
    if (g_commitHook)
        g_commitHook(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        win::ReportDiagnostic("registry file \"" + temp + "\" cannot be renamed to \"" + path +
                              "\": " + std::strerror(e));
        out.reset();
        ::unlink(temp.c_str());
        return ErrorFromErrno(e);
    }
    {
        // The rename is an entry in the folder, so the folder is flushed too for the new name to
        // last through a crash.
        Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir)
            ::fsync(dir.get());
    }

    // This process's own cache takes the new contents without reading them back.
    HiveCache& cache = g_cache[hive == Hive::User ? 0 : 1];
    struct stat st;
    // Taken from the still open descriptor, and only after the rename, because a rename can change
    // ctime. An identity recorded earlier might not match what the next LoadForRead sees and would
    // cause a needless parse.
    if (::fstat(out.get(), &st) == 0) {
        cache.path = path;
        cache.valid = true;
        cache.present = true;
        cache.id = IdentityOf(st, serial + 1);
        cache.root = std::move(root);
        cache.lastReadError.clear();
    } else {
        cache.valid = false;
    }
    return ERROR_SUCCESS;
}

// The caller must hold g_lock. Handles run 0x1000, 0x1004, 0x1008 and so on, and each call gives a
// new one, even for a key that is already open.
HKEY NewHandle(Hive hive, std::vector<std::string> path, REGSAM access)
{
    std::uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    // The predefined keys are told apart by value alone in Resolve, so a counted handle in their
    // range could be taken for one of them. The counter jumps from 0x80000000 to 0x80001000.
    if (g_nextHandle >= 0x80000000u && g_nextHandle < 0x80001000u)
        g_nextHandle = 0x80001000u;  // keep clear of the predefined keys
    g_handles.emplace(id, KeyRef{hive, std::move(path), access});
    return reinterpret_cast<HKEY>(id);
}

// The stored names of the keys along `parts` below `base`, which must all exist.
std::vector<std::string> StoredPath(Key& root, const std::vector<std::string>& base,
                                    const std::vector<std::string>& parts)
{
    std::vector<std::string> out;
    Key* k = &root;
    auto step = [&](const std::string& name) {
        // Takes the spelling in the tree over the caller's: opening "SOFTWARE" stores "Software"
        // if the key was created so. Once a component is missing k stays null, and the rest of the
        // names are kept as given.
        k = k ? FindSubkey(*k, name) : nullptr;
        out.push_back(k ? k->name : name);
    };
    for (const auto& p : base) step(p);
    for (const auto& p : parts) step(p);
    return out;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The value's bytes into the caller's buffer with the Windows size protocol.
LSTATUS CopyData(const Value& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    // The type is reported in every outcome, also when the buffer turns out too small.
    if (lpType)
        *lpType = v.type;
    const auto size = static_cast<DWORD>(v.data.size());
    // Without a size pointer a caller can only ask for the type or whether the value exists, as
    // there is no way to tell how large its buffer is.
    if (!lpcbData)
        return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (!lpData) {
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    // The needed size is returned and the buffer stays untouched. For a 10-byte value and
    // *lpcbData = 4, the caller gets 10 and ERROR_MORE_DATA, and can repeat the call with a larger
    // buffer.
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (size)
        std::memcpy(lpData, v.data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

} // namespace

// ---- the calls ---------------------------------------------------------------------------------

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                      PHKEY phkResult)
{
    // The result is set to null before the other checks, so after any later failure the caller
    // holds no stale handle.
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    if (const LSTATUS s = SplitPath(lpSubKey, parts); s != ERROR_SUCCESS)
        return s;
    Key& root = LoadForRead(ref->hive);
    Key* base = FindPath(root, ref->path);
    // Distinguishes a handle whose own key has gone (ERROR_KEY_DELETED) from a subkey that is not
    // there (ERROR_FILE_NOT_FOUND).
    if (!base)
        return ERROR_KEY_DELETED;
    // An empty subkey path finds the base itself and gives a second, independent handle to it.
    // Under HKEY_CLASSES_ROOT even that reports not found.
    if (ref->hive == Hive::Classes || !FindPath(*base, parts))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(ref->hive, StoredPath(root, ref->path, parts), samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                        DWORD dwOptions, REGSAM samDesired,
                        LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                        LPDWORD lpdwDisposition)
{
    if (!phkResult || !lpSubKey)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // Volatile keys are refused because everything in a hive is written to its file.
    if (dwOptions != REG_OPTION_NON_VOLATILE)
        return ERROR_INVALID_PARAMETER;
    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (ref->hive == Hive::Classes)
        return ERROR_ACCESS_DENIED;
    std::vector<std::string> parts;
    if (const LSTATUS s = SplitPath(lpSubKey, parts); s != ERROR_SUCCESS)
        return s;

    {
        // An existing key is opened from the cache without a write, and without needing
        // KEY_CREATE_SUB_KEY on the parent handle. The scope ends before Mutate, which would
        // invalidate root and base.
        Key& root = LoadForRead(ref->hive);
        Key* base = FindPath(root, ref->path);
        if (!base)
            return ERROR_KEY_DELETED;
        if (FindPath(*base, parts)) {
            *phkResult = NewHandle(ref->hive, StoredPath(root, ref->path, parts), samDesired);
            if (lpdwDisposition)
                *lpdwDisposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
    }
    if (!(ref->access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;

    DWORD disposition = REG_OPENED_EXISTING_KEY;
    std::vector<std::string> stored;
    const LSTATUS status = Mutate(ref->hive, [&](Key& root) -> LSTATUS {
        // The search is repeated on the fresh tree, since another process may have removed the
        // base or made some of the keys after the look above.
        Key* k = FindPath(root, ref->path);
        if (!k)
            return ERROR_KEY_DELETED;
        bool created = false;
        for (const auto& part : parts) {
            Key* next = FindSubkey(*k, part);
            if (!next) {
                // Missing parents are created on the way, so one call can make "A\B\C" from
                // nothing. k points into its parent's vector, which is not the one AddSubkey
                // grows, so it stays valid.
                next = &AddSubkey(*k, part);
                created = true;
            }
            k = next;
        }
        if (!created)
            return ERROR_ALREADY_EXISTS;  // made meanwhile by another process: nothing to write
        disposition = REG_CREATED_NEW_KEY;
        // Collected inside the lambda because Mutate moves this tree into the cache once the file
        // is written.
        stored = StoredPath(root, ref->path, parts);
        return ERROR_SUCCESS;
    });
    // This code is only a signal from the lambda and does not reach the caller. The keys exist in
    // the file but the cache has not seen them, so it is reloaded, and the call succeeds with
    // REG_OPENED_EXISTING_KEY.
    if (status == ERROR_ALREADY_EXISTS) {
        Key& root = LoadForRead(ref->hive);
        stored = StoredPath(root, ref->path, parts);
    } else if (status != ERROR_SUCCESS) {
        return status;
    }
    *phkResult = NewHandle(ref->hive, std::move(stored), samDesired);
    if (lpdwDisposition)
        *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey)
{
    // Closing a predefined key does nothing, and it can be used again afterwards.
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    std::scoped_lock lock(g_lock);
    // Removes the handle alone; no data has to be written, as each change reached the file when it
    // was made. A second close of the same handle finds nothing and gives ERROR_INVALID_HANDLE.
    if (!g_handles.erase(reinterpret_cast<std::uintptr_t>(hKey)))
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    // Access is what the caller asked for when the handle was opened, so a handle opened only for
    // writing cannot read.
    if (!(ref->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Key* key = FindPath(LoadForRead(ref->hive), ref->path);
    if (!key)
        return ERROR_KEY_DELETED;
    const Value* v = FindValue(*key, lpValueName ? lpValueName : "");
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, lpType, lpData, lpcbData);
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                       const BYTE* lpData, DWORD cbData)
{
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    // Numeric types must have their exact width, so readers of these two types can count on 4 or 8
    // bytes.
    if ((dwType == REG_DWORD && cbData != 4) || (dwType == REG_QWORD && cbData != 8))
        return ERROR_INVALID_PARAMETER;
    const std::string name = lpValueName ? lpValueName : "";
    if (ValueNameProblem(name))
        return ERROR_INVALID_PARAMETER;
    // Copied before the lock is taken, so the terminator can be added without touching the
    // caller's buffer. A REG_SZ "ab" passed as 2 bytes is stored as 3, and an empty string as a
    // single zero byte; data that already ends in zero is left alone.
    std::vector<BYTE> data(lpData, lpData + cbData);
    if (IsStringType(dwType) && (data.empty() || data.back() != 0))
        data.push_back(0);

    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (ref->hive == Hive::Classes || !(ref->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return Mutate(ref->hive, [&](Key& root) -> LSTATUS {
        Key* key = FindPath(root, ref->path);
        if (!key)
            return ERROR_KEY_DELETED;
        // An existing value keeps its stored spelling and its place in the order; only type and
        // data change. A new one goes to the end with the caller's spelling.
        if (Value* v = FindValue(*key, name)) {
            v->type = dwType;
            v->data = data;
        } else {
            key->values.push_back(Value{name, dwType, data});
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    const std::string name = lpValueName ? lpValueName : "";
    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (ref->hive == Hive::Classes)
        return ERROR_FILE_NOT_FOUND;
    if (!(ref->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    {
        // A first look at the cached tree answers the common "not there" case without creating a
        // lock file or rewriting the hive. The lambda below looks again, because the file may have
        // changed in between.
        Key* key = FindPath(LoadForRead(ref->hive), ref->path);
        if (!key)
            return ERROR_KEY_DELETED;
        if (!FindValue(*key, name))
            return ERROR_FILE_NOT_FOUND;
    }
    return Mutate(ref->hive, [&](Key& root) -> LSTATUS {
        Key* key = FindPath(root, ref->path);
        if (!key)
            return ERROR_KEY_DELETED;
        auto it = std::find_if(key->values.begin(), key->values.end(),
                               [&](const Value& v) { return SameName(v.name, name); });
        if (it == key->values.end())
            return ERROR_FILE_NOT_FOUND;
        key->values.erase(it);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey || !*lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    if (const LSTATUS s = SplitPath(lpSubKey, parts); s != ERROR_SUCCESS)
        return s;
    if (ref->hive == Hive::Classes)
        return ERROR_FILE_NOT_FOUND;
    {
        Key* base = FindPath(LoadForRead(ref->hive), ref->path);
        if (!base)
            return ERROR_KEY_DELETED;
        Key* target = FindPath(*base, parts);
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        // Only a key without subkeys can be deleted; its values go with it. A tree has to be
        // removed from the leaves up.
        if (!target->subkeys.empty())
            return ERROR_ACCESS_DENIED;
    }
    return Mutate(ref->hive, [&](Key& root) -> LSTATUS {
        Key* base = FindPath(root, ref->path);
        if (!base)
            return ERROR_KEY_DELETED;
        // SplitPath returned at least one part for the non-empty string, so end() - 1 is valid.
        // With a single part the parent path is empty and the parent is the base itself.
        std::vector<std::string> parentPath(parts.begin(), parts.end() - 1);
        Key* parent = FindPath(*base, parentPath);
        Key* target = parent ? FindSubkey(*parent, parts.back()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!target->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        // target points into the parent's vector, so the pointer difference is its index: the
        // third element gives 2. Erasing keeps the others in sorted order.
        parent->subkeys.erase(parent->subkeys.begin() + (target - parent->subkeys.data()));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                      LPDWORD /*lpReserved*/, LPSTR lpClass, LPDWORD lpcchClass,
                      PFILETIME lpftLastWriteTime)
{
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    Key* key = FindPath(LoadForRead(ref->hive), ref->path);
    if (!key)
        return ERROR_KEY_DELETED;
    // The index refers to the sorted list as it is now. If a caller deletes key 0 while
    // enumerating, the former key 1 becomes key 0, so counting upward would skip it.
    if (dwIndex >= key->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const std::string& name = key->subkeys[dwIndex].name;
    // The count passed in includes the terminating zero, the one handed back does not: "abc" needs
    // 4 and returns 3. When the buffer is too small neither the name nor the count is changed.
    if (name.size() + 1 > *lpcchName)
        return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    // Keys have no class here, so callers get an empty string and length 0.
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = '\0';
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpftLastWriteTime)  // FILETIME is two DWORDs; no times are kept
        std::memset(static_cast<void*>(lpftLastWriteTime), 0, 2 * sizeof(DWORD));
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Key* key = FindPath(LoadForRead(ref->hive), ref->path);
    if (!key)
        return ERROR_KEY_DELETED;
    if (dwIndex >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = key->values[dwIndex];
    if (v.name.size() + 1 > *lpcchValueName)
        return ERROR_MORE_DATA;
    // The name is written before the data is tried. When CopyData then returns ERROR_MORE_DATA,
    // the name and its length are already set, along with the data size needed.
    std::memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    return CopyData(v, lpType, lpData, lpcbData);
}

LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD /*lpReserved*/,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    std::scoped_lock lock(g_lock);
    const auto ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Key* key = FindPath(LoadForRead(ref->hive), ref->path);
    if (!key)
        return ERROR_KEY_DELETED;
    // Name lengths are in bytes without the terminator, so a caller adds 1 to size its buffer.
    // Data sizes are as stored, including a zero added by RegSetValueExA. All three stay 0 for a
    // key with nothing in it.
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& k : key->subkeys)
        maxSub = std::max(maxSub, static_cast<DWORD>(k.name.size()));
    for (const auto& v : key->values) {
        maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = '\0';
    if (lpcchClass) *lpcchClass = 0;
    // Each output pointer is optional. All the numbers come from one tree under one hold of
    // g_lock, so they agree with each other, but a later enumeration may already see a changed
    // key.
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        std::memset(static_cast<void*>(lpftLastWriteTime), 0, 2 * sizeof(DWORD));
    return ERROR_SUCCESS;
}

namespace win {

// Gives the path in use now, whether or not a file exists there. Any handle other than the two
// file-backed predefined keys yields an empty string.
std::string RegistryFilePath(HKEY predefined)
{
    if (predefined == HKEY_CURRENT_USER)
        return HivePath(Hive::User);
    if (predefined == HKEY_LOCAL_MACHINE)
        return HivePath(Hive::Machine);
    return {};
}

void SetRegistryCommitHookForTest(std::function<void(const std::string& tempPath)> hook)
{
    // Taken under g_lock so that the hook cannot be swapped while Mutate is calling it. An empty
    // function removes the hook.
    std::scoped_lock lock(g_lock);
    g_commitHook = std::move(hook);
}

} // namespace win
