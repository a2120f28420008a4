// Application folders and program search: path cutting, existence tests, registry text, the
// per-user configuration folder, and the order and safety of the program search.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "norvui/norvapppaths.h"
#include "platform/win/registry.h"
#include "support/temp_dir.h"

namespace {

// Checks the path helpers on plain strings, and NorvAppPaths on real temporary folders. Touch
// creates the files to be found, SetRegistryText plants registry values, and ScopedEnv and
// ScopedCwd replace an environment variable and the current folder until the end of the test.
// Registry values are written before the NorvAppPaths object that has to find them is built. Where
// a start is expected, SetStarter puts in a callback that records the command line, so the
// one-letter dummy files are never executed.
void Touch(const std::filesystem::path& p)
{
    std::ofstream(p) << "x";
}

// Creates the key if it is missing and opens it otherwise. A failed ASSERT leaves only this
// helper; the calling test runs on.
void SetRegistryText(HKEY root, const std::string& key, const std::string& name, const std::string& value)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
    // The length of a REG_SZ value includes the terminating zero: "hello" is stored as 6 bytes.
    ASSERT_EQ(RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a literal
    // does. The old value is copied before setenv, which may invalidate the text that getenv
    // returned.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* v = std::getenv(name)) {
            had_ = true;
            old_ = v;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // had_ tells a variable that was empty from one that was not set: the first gets its empty
        // text back, the second is removed again.
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Declare it after the TempDir it enters. Destruction runs in reverse order, so the old current
// folder is back before that TempDir goes.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& p) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(p);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// One call of the starter callback: the bare program path and the complete command line.
struct Started {
    std::string program;
    std::string commandLine;
};

} // namespace

TEST(NorvAppPaths, path_cutting_and_separator_table)
{
    struct Case {
        std::string path, noExt, folder, name;
    };
    // RemoveExtension and StripPath leave separators as they are, while RemoveFileName turns
    // backslashes into slashes and keeps the last one. A dot in a folder name (dir.d/file) or at
    // the start of a file name (.hidden) begins no extension.
    const Case cases[] = {
        {"/a/b/name.ext", "/a/b/name", "/a/b/", "name.ext"},
        {"C:\\Tools\\run.exe", "C:\\Tools\\run", "C:/Tools/", "run.exe"},
        {"dir.d/file", "dir.d/file", "dir.d/", "file"},
        {"/a/.hidden", "/a/.hidden", "/a/", ".hidden"},
        {"plain.txt", "plain", "", "plain.txt"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveExtension(c.path), c.noExt) << c.path;
        EXPECT_EQ(RemoveFileName(c.path), c.folder) << c.path;
        EXPECT_EQ(StripPath(c.path), c.name) << c.path;
    }
    // In spite of its name, AppendBackslash ends the text with exactly one forward slash: /a and
    // /a// both become /a/. An empty text stays empty, since a lone slash would name the root.
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"C:\\x\\", "C:/x/"}, {"/a//", "/a/"}}) {
        std::string s = in;
        AppendBackslash(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(NorvAppPaths, existing_folder_and_file_tests)
{
    norv::test::TempDir dir;
    // One real file and one real folder are enough for both tests, as each must also refuse the
    // other kind.
    Touch(dir / "f.txt");
    EXPECT_TRUE(IsExistingFolder(dir.path().string()));
    EXPECT_FALSE(IsExistingFile(dir.path().string()));
    EXPECT_TRUE(IsExistingFile((dir / "f.txt").string()));
    EXPECT_FALSE(IsExistingFolder((dir / "f.txt").string()));
    EXPECT_FALSE(IsExistingFile((dir / "missing").string()));
    EXPECT_FALSE(IsExistingFile(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsExistingFolder(""));
}

TEST(NorvAppPaths, user_config_folder_is_created_level_by_level)
{
    norv::test::ScopedUserFolders users;
    const std::string folder = GetUserConfigFolder("App");
    // The returned folder ends with a slash, so a file name can be added directly.
    EXPECT_EQ(folder, (users.path() / "config" / "Norvek" / "Config_App").string() + "/");
    EXPECT_TRUE(IsExistingFolder(folder));
}

TEST(NorvAppPaths, registry_text_reads_strings_only)
{
    norv::test::ScopedUserFolders users;
    SetRegistryText(HKEY_CURRENT_USER, "Software\\Test", "Text", "hello");
    HKEY h = nullptr;
    // RegCreateKeyExA opens the key that already exists, so the Text value written above is kept.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExA(h, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    RegCloseKey(h);
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, "Software\\Test", "Text"), "hello");
    // A REG_DWORD is not turned into "7": a value of another type reads as empty, just like a
    // missing value or a missing key.
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, "Software\\Test", "Number"), "");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, "Software\\Test", "Missing"), "");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, "Software\\Nothing", "Text"), "");
}

TEST(NorvAppPaths, FindProgram_searches_companions_then_absolute_path_entries)
{
    norv::test::ScopedUserFolders users;
    norv::test::TempDir companion, bin, relativeBase;
    // The second companion row points at a folder of ours.
    SetRegistryText(HKEY_CURRENT_USER, NorvAppPaths::CompanionTable()[1].registryKey, "ApplicationDir",
                    companion.path().string());
    // tool.exe lies in both folders, so the result shows that the companion folder comes before
    // PATH. other lies only in the PATH folder and is still found.
    Touch(companion / "tool.exe");
    Touch(bin / "tool.exe");
    Touch(bin / "other");
    std::filesystem::create_directories(relativeBase / "rel");
    Touch(relativeBase / "rel" / "onlyrel");
    // With this current folder, the PATH entry rel would lead to onlyrel if relative entries were
    // followed. Without it the empty result below would prove nothing.
    ScopedCwd cwd(relativeBase.path());
    // Splits into three entries: "rel", an empty one, and the absolute bin folder.
    ScopedEnv path("PATH", "rel::" + bin.path().string());

    NorvAppPaths paths;
    EXPECT_EQ(paths.GetCompanionFolder(1), companion.path().string() + "/");
    EXPECT_EQ(paths.FindProgram("tool.exe"), (companion / "tool.exe").string());
    EXPECT_EQ(paths.FindProgram("other"), (bin / "other").string());
    // Relative and empty PATH entries would mean the current folder: never searched.
    EXPECT_EQ(paths.FindProgram("onlyrel"), "");
    // Exactly the name given: no extension is added.
    EXPECT_EQ(paths.FindProgram("tool"), "");
    EXPECT_EQ(paths.GetCompanionFolder(6), "");
}

TEST(NorvAppPaths, FindProgram_never_takes_a_program_from_the_current_folder)
{
    norv::test::ScopedUserFolders users;
    norv::test::TempDir here, bin;
    Touch(here / "tool.exe");
    ScopedCwd cwd(here.path());
    ScopedEnv path("PATH", bin.path().string());
    NorvAppPaths paths;
    EXPECT_EQ(paths.FindProgram("tool.exe"), "");
    // The same NorvAppPaths object now finds the file, so an earlier miss is not remembered.
    Touch(bin / "tool.exe");
    EXPECT_EQ(paths.FindProgram("tool.exe"), (bin / "tool.exe").string());
}

TEST(NorvAppPaths, FindProgram_refuses_names_with_a_folder_part)
{
    norv::test::ScopedUserFolders users;
    norv::test::TempDir bin;
    // sub/x really exists below the PATH folder, so it is refused for its form and not because it
    // is missing.
    std::filesystem::create_directories(bin / "sub");
    Touch(bin / "sub" / "x");
    ScopedEnv path("PATH", bin.path().string());
    NorvAppPaths paths;
    for (const char* name : {"sub/x", "sub\\x", "../x", "..", ".", "", "/bin/sh"})
        EXPECT_EQ(paths.FindProgram(name), "") << name;
}

TEST(NorvAppPaths, RunProgram_builds_quoted_command_lines)
{
    norv::test::ScopedUserFolders users;
    norv::test::TempDir bin;
    Touch(bin / "tool.exe");
    Touch(bin / "my.exe.old");
    Touch(bin / "native");
    ScopedEnv path("PATH", bin.path().string());
    NorvAppPaths paths;
    std::vector<Started> started;
    // Returning true reports a successful start, which RunProgram passes on to its caller.
    paths.SetStarter([&](const std::string& program, const std::string& line) {
        started.push_back({program, line});
        return true;
    });
    const std::string tool = (bin / "tool.exe").string();
    // A name without ".exe" is tried with it: "tool" finds tool.exe.
    ASSERT_TRUE(paths.RunProgram("tool"));
    EXPECT_EQ(started.back().commandLine, "\"" + tool + "\"");
    EXPECT_EQ(started.back().program, tool);
    // Program and argument are quoted separately, so a space in the file name does not split it in
    // two.
    ASSERT_TRUE(paths.RunProgram("tool.exe", "a file.txt"));
    EXPECT_EQ(started.back().commandLine, "\"" + tool + "\" \"a file.txt\"");
    // ".exe" anywhere in the name: no second extension.
    ASSERT_TRUE(paths.RunProgram("my.exe.old"));
    EXPECT_EQ(started.back().program, (bin / "my.exe.old").string());
    // Programs here have no ".exe" ending: the bare name is found too.
    ASSERT_TRUE(paths.RunProgram("native"));
    EXPECT_EQ(started.back().program, (bin / "native").string());
    EXPECT_FALSE(paths.RunProgram("missing"));
    // Four starts succeeded. The missing program never reached the starter.
    EXPECT_EQ(started.size(), 4u);
}

TEST(NorvAppPaths, system_information_tool_from_the_machine_registry)
{
    norv::test::ScopedUserFolders users;
    norv::test::TempDir dir;
    {
        // With neither registry value set there is no tool to run and the call fails. The block
        // ends this object before the values are written.
        NorvAppPaths none;
        EXPECT_FALSE(none.RunSystemInformation("/report x"));
    }
    Touch(dir / "msinfo");
    // The first value names no file: the second is used.
    SetRegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools\\MSInfo", "Path", (dir / "gone").string());
    SetRegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools Location", "MSInfo", (dir / "msinfo").string());
    NorvAppPaths paths;
    std::string line;
    // The parameters are added exactly as given, unlike the argument of RunProgram, which gets
    // quotes of its own.
    paths.SetStarter([&](const std::string&, const std::string& l) {
        line = l;
        return true;
    });
    ASSERT_TRUE(paths.RunSystemInformation("/report \"out.txt\""));
    EXPECT_EQ(line, "\"" + (dir / "msinfo").string() + "\" /report \"out.txt\"");
}

TEST(NorvAppPaths, RunCommandLine_starts_without_a_shell)
{
    // The quotes only mark where the program path ends; they are not part of the name that is
    // started.
    EXPECT_TRUE(RunCommandLine("\"/bin/true\""));
    EXPECT_FALSE(RunCommandLine("\"/nonexistent/program\""));
    // A shell's syntax is no syntax here: the whole text is one program name that does not exist.
    EXPECT_FALSE(RunCommandLine("true;true"));
}
