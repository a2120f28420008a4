/*
 * Checks the file-backed registry through its public calls and through the bytes it leaves on
 * disk. The fixture gives each test its own user folders and collects diagnostics in a list.
 * Helpers build hive files byte by byte, so the tests can compare the writer's output exactly and
 * feed the reader damaged input. Forked children stand in for other processes: they write, race or
 * die in the middle of a commit, and the parent then reads the result through its own handles.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/diag.h"
#include "platform/win/registry.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs `body` in a forked child process and returns its exit code (128 + signal when killed).
template <class Body>
int RunInChild(Body&& body)
{
    const pid_t pid = ::fork();
    // The child works on a copy of the parent's memory, so a hook it sets stays its own. _exit
    // ends it without running the parent's exit handlers or flushing inherited buffers a second
    // time.
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit code of 42 comes back as 42, while death by signal 11 comes back as 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file that can't be opened yields an empty vector, just as an empty file does.
std::vector<BYTE> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder is created first because a test may plant a file before the library has written
// anything. Truncating keeps no tail of a longer earlier file.
void WriteBytes(const fs::path& p, const std::vector<BYTE>& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Any failure, a value of another type and a string too long for the buffer all come back as
// "<missing>", so one comparison covers both status and content.
std::string QueryString(HKEY key, const char* name, LSTATUS* status = nullptr)
{
    char buffer[1024];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LSTATUS st = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (status)
        *status = st;
    if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return "<missing>";
    // The reported size counts the terminating zero: 6 for "12345", of which 5 characters are
    // kept. A size of 0 must not be decreased, since it would wrap around.
    return std::string(buffer, size ? size - 1 : 0);
}

// The length passed includes the terminating zero. A null name addresses the key's default value.
LSTATUS SetString(HKEY key, const char* name, const std::string& text, DWORD type = REG_SZ)
{
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

LSTATUS SetDword(HKEY key, const char* name, DWORD v)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// Returns null on failure. The caller owns the handle and closes it with RegCloseKey.
HKEY CreateKey(HKEY root, const char* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Little-endian pieces and the standard CRC-32, computed bit by bit, for hand-built files.
void Le16(std::vector<BYTE>& v, unsigned x) { v.push_back(x & 0xFF); v.push_back((x >> 8) & 0xFF); }
// The lowest byte goes first: 7 becomes 07 00 00 00.
void Le32(std::vector<BYTE>& v, std::uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 0xFF); }
void Le64(std::vector<BYTE>& v, std::uint64_t x) { for (int i = 0; i < 8; ++i) v.push_back((x >> (8 * i)) & 0xFF); }
// A string is a 16-bit byte count followed by its bytes, with no terminating zero: "Sub" becomes
// 03 00 53 75 62, and an empty name is just 00 00.
void Text(std::vector<BYTE>& v, const std::string& s) { Le16(v, static_cast<unsigned>(s.size())); v.insert(v.end(), s.begin(), s.end()); }

std::uint32_t BitwiseCrc32(const std::vector<BYTE>& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (BYTE b : bytes) {
        crc ^= b;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The header takes 8 + 4 + 8 + 4 + 4 = 28 bytes. The checksum covers the payload alone, so version
// and serial can vary while it stays valid, and whatever payload is passed in gets a matching one.
std::vector<BYTE> HiveFile(std::uint32_t version, std::uint64_t serial, const std::vector<BYTE>& payload)
{
    std::vector<BYTE> f = {'N', 'O', 'R', 'V', 'R', 'E', 'G', 0};
    Le32(f, version);
    Le64(f, serial);
    Le32(f, static_cast<std::uint32_t>(payload.size()));
    Le32(f, BitwiseCrc32(payload));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// Root with the value "n" = REG_DWORD 7 and one empty subkey "Sub", by the layout table.
std::vector<BYTE> GoldenPayload()
{
    // A key record is its name, a value count, the values, a subkey count and then the subkeys as
    // records of the same shape. A value is its name, type, data length and data. This payload
    // comes to 38 bytes.
    std::vector<BYTE> p;
    Text(p, "");         // root name
    Le32(p, 1);          // one value
    Text(p, "n");
    Le32(p, REG_DWORD);
    Le32(p, 4);
    Le32(p, 7);
    Le32(p, 1);          // one subkey
    Text(p, "Sub");
    Le32(p, 0);
    Le32(p, 0);
    return p;
}

// Holds what a test changes for the whole process: the machine hive variable, the diagnostic sink
// and the commit hook. TearDown puts the variable back and clears the other two, so tests don't
// affect each other.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* m = std::getenv("NORV_MACHINE_REGISTRY")) {
            hadMachine_ = true;
            // Copied into a string because the pointer from getenv may not survive the unsetenv
            // below.
            machine_ = m;
        }
        // Without this, a value from the developer's environment would send HKEY_LOCAL_MACHINE
        // writes to a file outside the temporary folders.
        unsetenv("NORV_MACHINE_REGISTRY");
        win::SetDiagnosticSink([this](const std::string& line) { diagnostics_.push_back(line); });
    }
    void TearDown() override
    {
        // The sink captures this, so it has to go before the fixture is destroyed.
        win::SetDiagnosticSink(nullptr);
        win::SetRegistryCommitHookForTest(nullptr);
        if (hadMachine_)
            setenv("NORV_MACHINE_REGISTRY", machine_.c_str(), 1);
        else
            unsetenv("NORV_MACHINE_REGISTRY");
    }
    // Asked for on each call and not stored, since a test can put other user folders in force
    // while it runs.
    fs::path UserFile() const { return win::RegistryFilePath(HKEY_CURRENT_USER); }

    norv::test::ScopedUserFolders folders_;
    std::vector<std::string> diagnostics_;
    bool hadMachine_ = false;
    std::string machine_;
};

TEST_F(RegistryTest, HiveFilesLiveInTheConfigFolderAndTheMachineVariable)
{
    EXPECT_EQ(UserFile(), folders_.path() / "config" / "Norvek Inc" / "registry-user.dat");
    EXPECT_EQ(fs::path(win::RegistryFilePath(HKEY_LOCAL_MACHINE)),
              folders_.path() / "config" / "Norvek Inc" / "registry-machine.dat");
    const fs::path machine = folders_.path() / "machine" / "hive.dat";
    setenv("NORV_MACHINE_REGISTRY", machine.c_str(), 1);
    // The variable is set after the default path was already asked for, so the path must not be
    // fixed at first use.
    EXPECT_EQ(fs::path(win::RegistryFilePath(HKEY_LOCAL_MACHINE)), machine);
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Norvek Inc");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(SetString(key, "Path", "/opt/x"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(machine));
    // A write to the machine hive creates only the machine file.
    EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(RegistryTest, ValuesOfEveryKindSurviveARestartOfTheProcess)
{
    // The parent looks first, so a cached "absent" must give way to the child's writes.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Kinds", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);

    // The zeros at the start and in the middle would cut the data short if it were handled as a
    // string anywhere on the way.
    const BYTE binary[] = {0x00, 0xFF, 0x10, 0x00, 0x7F};
    // Each step has its own exit code from 10 to 17, so the assertion on rc tells which write
    // failed.
    const int rc = RunInChild([&] {
        HKEY k = CreateKey(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Kinds");
        if (!k) return 10;
        if (SetString(k, "Text", "h\xC3\xA9llo, world") != ERROR_SUCCESS) return 11;
        if (SetString(k, "Expand", "%HOME%\\data", REG_EXPAND_SZ) != ERROR_SUCCESS) return 12;
        // The top bit is set and all four bytes differ, so a sign extension or a swapped byte
        // order would show.
        if (SetDword(k, "Count", 0x89ABCDEFu) != ERROR_SUCCESS) return 13;
        if (RegSetValueExA(k, "Blob", 0, REG_BINARY, binary, sizeof binary) != ERROR_SUCCESS) return 14;
        const ULONGLONG q = 0x0123456789ABCDEFull;
        if (RegSetValueExA(k, "Big", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&q), 8) != ERROR_SUCCESS) return 15;
        // Stored under a null name and read back below under "": both mean the default value.
        if (SetString(k, nullptr, "default") != ERROR_SUCCESS) return 16;
        if (RegSetValueExA(k, "Empty", 0, REG_BINARY, nullptr, 0) != ERROR_SUCCESS) return 17;
        RegCloseKey(k);
        return 0;
    });
    ASSERT_EQ(rc, 0);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Kinds", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key, "Text"), "h\xC3\xA9llo, world");
    EXPECT_EQ(QueryString(key, "Expand"), "%HOME%\\data");
    EXPECT_EQ(QueryString(key, ""), "default");

    DWORD type = 0, dword = 0, size = sizeof dword;
    ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&dword), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(dword, 0x89ABCDEFu);

    BYTE blob[16] = {};
    size = sizeof blob;
    ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::vector<BYTE>(blob, blob + size), std::vector<BYTE>(binary, binary + sizeof binary));

    ULONGLONG q = 0;
    size = sizeof q;
    ASSERT_EQ(RegQueryValueExA(key, "Big", nullptr, &type, reinterpret_cast<BYTE*>(&q), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_QWORD);
    EXPECT_EQ(q, 0x0123456789ABCDEFull);

    // Starts non-zero so that the 0 expected below has to come from the call.
    size = 99;
    ASSERT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);

    // Another process rewrites a value with one of the same length: the parent's cached copy must
    // not hide it.
    ASSERT_EQ(RunInChild([] {
                  HKEY k = CreateKey(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Kinds");
                  return k && SetString(k, "Text", "H\xC3\xA9LLO, WORLD") == ERROR_SUCCESS ? 0 : 1;
              }),
              0);
    // The handle was opened before the child's second write, so an open handle must follow changes
    // made by other processes too.
    EXPECT_EQ(QueryString(key, "Text"), "H\xC3\xA9LLO, WORLD");
    RegCloseKey(key);
    EXPECT_TRUE(diagnostics_.empty());
}

// Each writer must read, change and replace the shared file as one step. If two such steps
// overlapped, the later one would drop the other's record and the totals at the end would fall
// short.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Race");
    ASSERT_NE(key, nullptr);
    constexpr int kRounds = 100;
    // The pipe is a starting gate. Nothing is written to it; closing its last write end gives both
    // children end-of-file at nearly the same moment.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (char writer : {'A', 'B'}) {
        const pid_t pid = ::fork();
        // The child has to close its own copy of the write end first, or its read would never see
        // end-of-file.
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1);  // returns when the parent closes its end
            HKEY k = CreateKey(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Race");
            int failures = 0;
            for (int i = 0; i < kRounds; ++i) {
                const std::string name = std::string(1, writer) + std::to_string(i);
                // 'A' is 65 and 'B' is 66, so A1 holds 68 and B1 holds 69. No two names share a
                // number, which makes a value stored under the wrong name visible.
                failures += SetDword(k, name.c_str(), static_cast<DWORD>(i * 3 + writer)) != ERROR_SUCCESS;
                // Subkeys as well, so both kinds of record race.
                if (i % 10 == 0) {
                    // Happens for i = 0, 10, ... 90, which gives ten subkeys per writer. Each has
                    // the same name as a value, and the two must not collide.
                    HKEY sub = CreateKey(k, name.c_str());
                    failures += sub == nullptr;
                    RegCloseKey(sub);
                }
            }
            ::_exit(failures ? 1 : 0);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    DWORD values = 0, subkeys = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Two writers with 100 values each make 200, and with ten subkeys each make 20. The parent
    // counts through the handle it opened before the fork.
    EXPECT_EQ(values, 2u * kRounds);
    EXPECT_EQ(subkeys, 2u * (kRounds / 10));
    for (char writer : {'A', 'B'})
        for (int i = 0; i < kRounds; ++i) {
            const std::string name = std::string(1, writer) + std::to_string(i);
            DWORD v = 0, size = sizeof v;
            ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                      ERROR_SUCCESS) << name;
            EXPECT_EQ(v, static_cast<DWORD>(i * 3 + writer)) << name;
        }
    RegCloseKey(key);
}

TEST_F(RegistryTest, CrashBetweenTempFileAndRenameLeavesTheOldValueReadable)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Crash");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetString(key, "Value", "old"), ERROR_SUCCESS);
    // Taken before the crash, to show later that the hive file hasn't changed by a single byte.
    const std::vector<BYTE> good = ReadBytes(UserFile());

    // The writer dies after the temp file is complete and before the rename.
    const int rc = RunInChild([] {
        // The hook ends the child in the middle of the commit. Code 42 proves the hook ran,
        // because a commit that went through would return 0.
        win::SetRegistryCommitHookForTest([](const std::string&) { ::_exit(42); });
        HKEY k = CreateKey(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Crash");
        SetString(k, "Value", "new");
        return 0;
    });
    ASSERT_EQ(rc, 42);
    const fs::path temp = UserFile().string() + ".tmp";
    // The leftover temp file shows that the crash came after it was written.
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_EQ(ReadBytes(UserFile()), good);
    EXPECT_EQ(QueryString(key, "Value"), "old");

    // A stale temp file full of garbage changes nothing either, and the next write goes through.
    WriteBytes(temp, std::vector<BYTE>(5000, 0xEE));
    EXPECT_EQ(QueryString(key, "Value"), "old");
    ASSERT_EQ(SetString(key, "Other", "x"), ERROR_SUCCESS);
    // The successful write replaced the stale temp file and then renamed it into place, so nothing
    // is left under that name.
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(QueryString(key, "Value"), "old");
    EXPECT_EQ(QueryString(key, "Other"), "x");
    RegCloseKey(key);
    EXPECT_TRUE(diagnostics_.empty());
}

TEST_F(RegistryTest, WriterProducesTheGoldenBytesAndReadsAHandBuiltFile)
{
    std::vector<BYTE> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Checks the test's own checksum first, since the hand-built files below depend on it.
    ASSERT_EQ(BitwiseCrc32(check), 0xCBF43926u);  // the standard CRC-32 check value

    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "n", 7), ERROR_SUCCESS);
    HKEY sub = CreateKey(HKEY_CURRENT_USER, "Sub");
    ASSERT_NE(sub, nullptr);
    RegCloseKey(sub);
    // The serial is 2 because the file has been written twice, once for the value and once for the
    // subkey.
    EXPECT_EQ(ReadBytes(UserFile()), HiveFile(1, 2, GoldenPayload()));

    // A file built by hand from the layout (another serial, keys in another case) reads back.
    std::vector<BYTE> p;
    Text(p, "");
    Le32(p, 0);
    Le32(p, 2);
    Text(p, "Zeta");  // out of order on purpose: the reader sorts
    Le32(p, 0);
    Le32(p, 0);
    Text(p, "Alpha");
    Le32(p, 1);
    Text(p, "Name");
    Le32(p, REG_SZ);
    // The data length counts the terminating zero, so "hi" takes 3 bytes, while the name lengths
    // don't count one.
    Le32(p, 3);
    p.insert(p.end(), {'h', 'i', 0});
    Le32(p, 0);
    WriteBytes(UserFile(), HiveFile(1, 77, p));
    HKEY alpha = nullptr;
    // Opened as "ALPHA" although the file says "Alpha", and the value "Name" is then asked for as
    // "name".
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ALPHA", 0, KEY_READ, &alpha), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(alpha, "name"), "hi");
    RegCloseKey(alpha);
    char name[16];
    DWORD length = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(HKEY_CURRENT_USER, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Index 0 is "Alpha" although "Zeta" comes first in the file, so enumeration follows the
    // sorted order.
    EXPECT_STREQ(name, "Alpha");
    EXPECT_TRUE(diagnostics_.empty());
}

TEST_F(RegistryTest, DamagedFileIsRefusedReadsAsEmptyAndIsKeptAsideOnTheNextWrite)
{
    const std::vector<BYTE> good = HiveFile(1, 3, GoldenPayload());
    std::vector<BYTE> badMagic = good;
    badMagic[0] = 'X';
    // Five bytes are gone from the end, so the header announces 38 payload bytes and only 33
    // follow.
    std::vector<BYTE> truncated(good.begin(), good.begin() + static_cast<long>(good.size() - 5));
    std::vector<BYTE> countBeyond;
    {
        std::vector<BYTE> p;
        Text(p, "");
        // HiveFile gives this payload a correct checksum, so only the check of the count against
        // the remaining bytes can refuse it. The same holds for the next two payloads.
        Le32(p, 100000);  // values announced
        Text(p, "n");
        Le32(p, REG_DWORD);
        Le32(p, 4);
        Le32(p, 7);
        Le32(p, 0);
        countBeyond = HiveFile(1, 1, p);
    }
    std::vector<BYTE> dataBeyond;
    {
        std::vector<BYTE> p;
        Text(p, "");
        Le32(p, 1);
        Text(p, "n");
        Le32(p, REG_BINARY);
        // Almost 2 GB announced with 4 bytes left. The length must be checked against the payload
        // before anything is read by it.
        Le32(p, 0x7FFFFFF0);  // data length
        Le32(p, 0);
        dataBeyond = HiveFile(1, 1, p);
    }
    std::vector<BYTE> badUtf8;
    {
        std::vector<BYTE> p;
        Text(p, "");
        Le32(p, 0);
        Le32(p, 1);
        // 0xC3 opens a two-byte UTF-8 sequence, but "(" is not a continuation byte.
        Text(p, "\xC3(");
        Le32(p, 0);
        Le32(p, 0);
        badUtf8 = HiveFile(1, 1, p);
    }
    std::vector<BYTE> badChecksum = good;
    // One payload bit changes while the header keeps the old checksum.
    badChecksum.back() ^= 0x01;

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        // Every fragment listed must appear in the diagnostic.
        std::vector<const char*> says;
    };
    // The 10-byte case ends inside the 28-byte header. The version case has an intact payload and
    // checksum, and its message has to name both the version found and the one supported.
    const std::vector<Case> cases = {
        {"bad magic", badMagic, {"bad magic"}},
        {"truncated", truncated, {"truncated"}},
        {"header only part", std::vector<BYTE>(good.begin(), good.begin() + 10), {"truncated"}},
        {"count beyond payload", countBeyond, {"count beyond the payload"}},
        {"data beyond payload", dataBeyond, {"beyond the payload"}},
        {"name not UTF-8", badUtf8, {"UTF-8"}},
        {"checksum", badChecksum, {"checksum"}},
        {"unknown version", HiveFile(2, 1, GoldenPayload()), {"version 2", "version 1"}},
        {"empty file", {}, {"truncated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case, so the ".damaged" name is free again when the case starts.
        norv::test::ScopedUserFolders folders;
        diagnostics_.clear();
        WriteBytes(UserFile(), c.bytes);

        HKEY key = nullptr;
        // A damaged hive acts like one without keys, so callers see the ordinary "not found" and
        // need no extra error path.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Sub", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "n", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
        // The open and the query above both met the damaged file, yet only one line may be
        // reported.
        ASSERT_EQ(diagnostics_.size(), 1u) << "one diagnostic per damaged file, not per query";
        EXPECT_NE(diagnostics_[0].find(UserFile().string()), std::string::npos) << diagnostics_[0];
        for (const char* s : c.says)
            EXPECT_NE(diagnostics_[0].find(s), std::string::npos) << diagnostics_[0];

        // The next write keeps the damaged bytes aside and starts a good file.
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "after", 1), ERROR_SUCCESS);
        const fs::path aside = UserFile().string() + ".damaged";
        ASSERT_TRUE(fs::exists(aside));
        // The bytes kept aside must be exactly the damaged ones, so that a user can still try to
        // recover them.
        EXPECT_EQ(ReadBytes(aside), c.bytes);
        DWORD v = 0;
        size = sizeof v;
        EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "after", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(v, 1u);

        // A second damaged file does not overwrite the first one kept aside.
        WriteBytes(UserFile(), c.bytes);
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "again", 2), ERROR_SUCCESS);
        EXPECT_EQ(ReadBytes(aside), c.bytes);
        // The first copy keeps its name and the second gets a number, so neither is lost.
        EXPECT_EQ(ReadBytes(UserFile().string() + ".damaged-2"), c.bytes);
    }
}

TEST_F(RegistryTest, EveryAlteredByteBehindAValidChecksumIsReadWithoutACrash)
{
    // Each byte of the payload changed in turn, the checksum made right again, so the structure
    // checks themselves meet every kind of bad count, length and name.
    std::vector<BYTE> payload;
    // Covers the kinds of record the reader knows: a named string, a default value with an empty
    // name, a subkey with no values and a subkey nested inside it. In all it is 75 bytes, which
    // makes 225 altered files.
    Text(payload, "");
    Le32(payload, 2);
    Text(payload, "Path");
    Le32(payload, REG_SZ);
    Le32(payload, 4);
    payload.insert(payload.end(), {'/', 'x', 'y', 0});
    Text(payload, "");
    Le32(payload, REG_DWORD);
    Le32(payload, 4);
    Le32(payload, 9);
    Le32(payload, 1);
    Text(payload, "Server");
    Le32(payload, 0);
    Le32(payload, 1);
    Text(payload, "General");
    Le32(payload, 0);
    Le32(payload, 0);

    std::uint64_t serial = 1000;  // a new serial each time, so no cached copy is taken for it
    // The flips change the lowest bit, the highest bit and the whole byte. The low byte of the
    // value count 2 becomes 3, 130 and 253 in turn.
    for (std::size_t i = 0; i < payload.size(); ++i)
        for (BYTE flip : {BYTE{0x01}, BYTE{0x80}, BYTE{0xFF}}) {
            std::vector<BYTE> altered = payload;
            altered[i] ^= flip;
            WriteBytes(UserFile(), HiveFile(1, ++serial, altered));
            HKEY key = nullptr;
            const LSTATUS st = RegOpenKeyExA(HKEY_CURRENT_USER, "Server\\General", 0, KEY_READ, &key);
            // Both results are allowed because some changes do no structural harm, such as another
            // letter in "Path", while others get the file refused or rename the key.
            EXPECT_TRUE(st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND) << i;
            if (st == ERROR_SUCCESS)
                RegCloseKey(key);
            char name[64];
            DWORD length = sizeof name;
            // Walks the values until the first status other than success. The length is reset
            // after each step because the call overwrites it with the length of the name it
            // returned.
            for (DWORD k = 0; RegEnumValueA(HKEY_CURRENT_USER, k, name, &length, nullptr, nullptr, nullptr,
                                            nullptr) == ERROR_SUCCESS;
                 ++k)
                length = sizeof name;
        }
    // Guards against a reader that accepts everything: some of the altered files must have been
    // reported.
    EXPECT_FALSE(diagnostics_.empty());
}

TEST_F(RegistryTest, QueryValueFollowsTheSizeProtocol)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Sizes");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetString(key, "Handle", "12345"), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // A null buffer with a size pointer only asks for type and size; this is how a caller learns
    // how much to allocate.
    EXPECT_EQ(RegQueryValueExA(key, "Handle", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u) << "REG_SZ sizes include the terminating zero";

    char small[3];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Handle", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    // The call replaces the 3 passed in with the 6 bytes needed, so the caller can retry with a
    // larger buffer.
    EXPECT_EQ(size, 6u);

    char exact[6];
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueExA(key, "Handle", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(exact, "12345");

    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, as the call couldn't know how much it may write.
    EXPECT_EQ(RegQueryValueExA(key, "Handle", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), nullptr),
              ERROR_INVALID_PARAMETER);

    // A string set without its zero gets one; a DWORD must be four bytes.
    ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Bare", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // Three bytes went in and four are stored, so readers can rely on the terminator.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(QueryString(key, "Bare"), "abc");
    const BYTE three[3] = {1, 2, 3};
    EXPECT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);

    // Enumeration: values in the order they were set, names and data with the same protocol.
    char name[8];
    DWORD nameLength = sizeof name;
    size = 0;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Handle");
    // The two sixes count differently: the name length leaves out the zero of "Handle", while the
    // data size includes the zero of "12345".
    EXPECT_EQ(nameLength, 6u);
    EXPECT_EQ(size, 6u);
    nameLength = 4;
    // The buffer length passed in must have room for the terminating zero as well, so "Handle"
    // needs 7.
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    nameLength = sizeof name;
    // Indexes 0 and 1 are "Handle" and "Bare". Index 2 being past the end also shows that the
    // refused "Short" left nothing behind.
    EXPECT_EQ(RegEnumValueA(key, 2, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Deletion ignores case too, so the second call, in the original spelling, finds nothing.
    EXPECT_EQ(RegDeleteValueA(key, "HANDLE"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "Handle"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, KeysAreCaseInsensitiveAndKeepTheirCase)
{
    DWORD disposition = 0;
    HKEY created = CreateKey(HKEY_CURRENT_USER, "Software\\Norvek Inc\\MixedCase", &disposition);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetString(created, "Handle", "1"), ERROR_SUCCESS);

    HKEY again = CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\norvek inc\\mixedcase", &disposition);
    ASSERT_NE(again, nullptr);
    // The same path in another case leads to the existing key and doesn't create a second one.
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(QueryString(again, "HANDLE"), "1");

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\NORVEK INC", 0, KEY_READ, &parent), ERROR_SUCCESS);
    char name[32];
    DWORD length = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Enumeration gives the spelling used at creation, not that of the later open.
    EXPECT_STREQ(name, "MixedCase");
    EXPECT_EQ(length, 9u);
    length = 4;
    EXPECT_EQ(RegEnumKeyExA(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    length = sizeof name;
    // Only one subkey exists, although it was requested in two spellings.
    EXPECT_EQ(RegEnumKeyExA(parent, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Rights and deletion.
    EXPECT_EQ(SetString(parent, "x", "y"), ERROR_ACCESS_DENIED) << "opened for reading only";
    // Deletion isn't recursive, so "MixedCase" has to go before its parent could.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvek Inc"), ERROR_ACCESS_DENIED) << "has subkeys";
    EXPECT_EQ(RegDeleteKeyA(parent, "MIXEDCASE"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(created, "Handle"), "<missing>");
    DWORD size = 0;
    // The handle outlives its key. It gets an error of its own, so a caller can tell a deleted key
    // from a missing value.
    EXPECT_EQ(RegQueryValueExA(created, "Handle", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(parent, "MixedCase"), ERROR_FILE_NOT_FOUND);

    // Paths, handles and the class hive.
    HKEY none = nullptr;
    // A leading or doubled backslash makes an empty path component, which is an error in the path
    // and not a missing key.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &none), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\\\Norvek Inc", 0, KEY_READ, &none), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".avi", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    // The class hive can be searched but not written to: opening finds nothing, and creating is
    // denied.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".avi", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &none, nullptr),
              ERROR_ACCESS_DENIED);
    // Volatile keys are refused outright, so a caller never gets a persistent key in place of a
    // temporary one.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &none, nullptr),
              ERROR_INVALID_PARAMETER);

    // Closing still succeeds for the two handles whose key was deleted.
    EXPECT_EQ(RegCloseKey(created), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
    // The first close ended the handle, so both closing it again and querying through it are
    // reported as errors.
    EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(parent, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

} // namespace
