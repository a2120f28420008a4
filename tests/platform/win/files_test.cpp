/*
 * Runs Win32-style file, folder, volume and known-folder calls against real files and cross-checks
 * many results through std::filesystem and the stream helpers below. Many paths go in with
 * backslashes, so translating them is part of what is tested. After a refused call the last error
 * is read at once, because a later call may replace it. Two tests change the current folder or
 * environment variables, which belong to the whole process, and put the old values back before
 * they end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/files.h"
#include "platform/win/shell.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The stream closes on return, so the text has left the program's buffer before the next call
// looks at the file.
void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path written with Windows separators, as stored files may hold it.
std::string Backslashed(const fs::path& p)
{
    // "/tmp/t/a.txt" becomes "\tmp\t\a.txt": no drive letter is added.
    std::string s = p.string();
    for (auto& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// Support depends on the file system, so this tries a real attribute on the file itself. The file
// must be writable at that moment, or the answer can be false for the wrong reason.
bool FileSystemKeepsUserAttributes(const fs::path& file)
{
    if (::setxattr(file.c_str(), "user.norv.probe", "1", 1, 0) != 0)
        return false;
    ::removexattr(file.c_str(), "user.norv.probe");
    return true;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value removes the variable. Objects for the same name must be nested, so that the
    // inner one restores what the outer one had set.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old text is copied before setenv or unsetenv runs, since either may invalidate the
        // pointer from getenv.
        if (const char* v = std::getenv(name)) {
            had_ = true;
            old_ = v;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept and the destructor uses it, so the name must outlive the object;
    // string literals do.
    const char* name_;
    // Tells a variable that was set but empty from one that was not set, which must be removed
    // again rather than left empty.
    bool had_ = false;
    std::string old_;
};

TEST(Files, AttributesMapReadOnlyArchiveHiddenAndFolders)
{
    norv::test::TempDir dir;
    const fs::path file = dir / "data.txt";
    WriteText(file, "x");
    const std::string path = Backslashed(file);

    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY);
    // Read-only takes away the write bits of owner, group and others, not just the owner's.
    EXPECT_EQ(fs::status(file).permissions() &
                  (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    // POSIX lets a file be unlinked whatever its own mode, so this refusal has to come from a
    // check inside the call.
    EXPECT_FALSE(DeleteFileA(path.c_str())) << "a read-only file is not deleted";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // "Archive" clears read-only; the mark itself needs user extended attributes.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE));
    // The probe waits until read-only has been cleared, because setting a user attribute needs
    // write access to the file.
    const bool keepsArchive = FileSystemKeepsUserAttributes(file);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), keepsArchive ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL);
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    // Both at once, set on a writable file and read back, then cleared.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA(path.c_str()),
              FILE_ATTRIBUTE_READONLY | (keepsArchive ? FILE_ATTRIBUTE_ARCHIVE : 0));
    // Normal drops both marks, and having the write permission back is what lets the delete below
    // succeed.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA(path.c_str()));

    WriteText(dir / ".hidden", "");
    // The leading dot alone makes the file hidden; nothing was set on it.
    EXPECT_EQ(GetFileAttributesA((dir / ".hidden").c_str()), FILE_ATTRIBUTE_HIDDEN);

    // A folder's read-only mark is not applied: it could no longer receive files.
    fs::create_directories(dir / "folder");
    // The trailing separator checks that a folder path ending in one is still found.
    const std::string folder = Backslashed(dir / "folder") + "\\";
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // The call reports success although nothing changes; writing a file into the folder afterwards
    // proves it stayed usable.
    EXPECT_TRUE(SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    WriteText(dir / "folder" / "inside", "ok");
    EXPECT_EQ(ReadText(dir / "folder" / "inside"), "ok");

    // Two kinds of miss are told apart: in "missing" only the last part is absent, in "no/file"
    // the parent folder is absent too.
    EXPECT_EQ(GetFileAttributesA((dir / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA((dir / "no" / "file").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Files, FreeSpaceAndVolumeOfTheTempFolder)
{
    norv::test::TempDir dir;
    ULARGE_INTEGER available{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(dir.path().c_str(), &available, &total, &totalFree));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_GT(totalFree.QuadPart, 0u);
    // What this user may take can be less than what is free, because a file system may hold blocks
    // in reserve.
    EXPECT_LE(available.QuadPart, totalFree.QuadPart);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);
    // Here a missing folder is a missing path, while GetFileAttributesA reports a missing last
    // part as file not found.
    EXPECT_FALSE(GetDiskFreeSpaceExA((dir / "missing").c_str(), &available, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // The "?" shows whether the call wrote the label at all, since an empty label is a valid
    // result.
    char volume[MAX_PATH] = "?", fsName[MAX_PATH] = "";
    DWORD serial = 0, maxComponent = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA(dir.path().c_str(), volume, sizeof volume, &serial, &maxComponent,
                                      &flags, fsName, sizeof fsName));
    EXPECT_STRNE(fsName, "");
    EXPECT_GT(maxComponent, 0u);
    EXPECT_NE(std::string(volume), "?");
    // One byte holds only the terminator, and the name was just shown not to be empty, so it
    // cannot fit.
    char tiny[1];
    EXPECT_FALSE(GetVolumeInformationA(dir.path().c_str(), nullptr, 0, nullptr, nullptr, nullptr, tiny, sizeof tiny));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_NE(GetDriveTypeA(dir.path().c_str()), DRIVE_NO_ROOT_DIR);
}

TEST(Files, MoveCopyDeleteAndFoldersKeepTheWindowsRules)
{
    norv::test::TempDir dir;
    const std::string a = Backslashed(dir / "a.txt"), b = Backslashed(dir / "b.txt");
    // The two texts differ, so reading a file back shows which one survived.
    WriteText(dir / "a.txt", "alpha");
    WriteText(dir / "b.txt", "beta");

    // TRUE means fail if the target exists, and the target must then keep its text.
    EXPECT_FALSE(CopyFileA(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadText(dir / "b.txt"), "beta");
    ASSERT_TRUE(CopyFileA(a.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(ReadText(dir / "b.txt"), "alpha");
    ASSERT_TRUE(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(CopyFileA(a.c_str(), b.c_str(), FALSE)) << "a read-only target is not overwritten";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_NORMAL));
    // Runs after one successful and two refused copies, so a temporary file left by any of them
    // would show up.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".copy-"), std::string::npos) << "no temp file left";

    // b.txt holds "alpha" from the copy, so it gets its own text back; otherwise the replacing
    // move could not be told from no move.
    WriteText(dir / "b.txt", "beta");
    // POSIX rename replaces an existing target silently, so the plain move has to look for one
    // itself.
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadText(dir / "b.txt"), "alpha");
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    // Moving back also frees the name b.txt, so the next move can fail only because its source is
    // missing.
    ASSERT_TRUE(MoveFileA(b.c_str(), a.c_str()));
    EXPECT_EQ(ReadText(dir / "a.txt"), "alpha");
    EXPECT_FALSE(MoveFileA((dir / "missing").c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const std::string sub = Backslashed(dir / "sub");
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only one level is created per call, so the missing parent "x" is an error.
    EXPECT_FALSE(CreateDirectoryA((dir / "x" / "y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    WriteText(dir / "sub" / "f", "");
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The folder has to be emptied first; only then does removing it succeed.
    EXPECT_TRUE(DeleteFileA((sub + "\\f").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
    EXPECT_FALSE(fs::exists(dir / "sub"));
}

TEST(Files, ProgramPathCurrentFolderAndTempPathFollowTheLengthProtocol)
{
    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    char buffer[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), static_cast<DWORD>(n));
    EXPECT_STREQ(buffer, exe);
    char small[5];
    // A buffer that is too small is filled with what fits: 4 characters and a terminator, with the
    // full buffer size 5 as the result.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), std::string(exe, 4));
    EXPECT_EQ(win::GetProgramFolder(), fs::path(exe).parent_path().string());

    norv::test::TempDir dir;
    // The current folder is saved so that it can be restored while the temporary folder still
    // exists.
    const fs::path before = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryA(Backslashed(dir.path()).c_str()));
    // A size of zero asks for the room needed, terminator included; a successful call then returns
    // one less.
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    // The system reports the current folder with symbolic links resolved, hence the canonical
    // path.
    EXPECT_EQ(needed, fs::canonical(dir.path()).string().size() + 1);
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), needed - 1);
    EXPECT_EQ(fs::path(buffer), fs::canonical(dir.path()));
    fs::current_path(before);

    {
        ScopedEnv tmp("TMPDIR", "/var/tmp");
        // "/var/tmp" has 8 characters and gains a closing slash, which makes 9. The 3-byte buffer
        // is too small, so that call returns 10, the room needed with the terminator.
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 9u);
        EXPECT_STREQ(buffer, "/var/tmp/");
        EXPECT_EQ(GetTempPathA(3, small), 10u);
    }
}

TEST(Shell, FoldersFollowTheXdgVariables)
{
    norv::test::ScopedUserFolders folders;
    const fs::path home = folders.path() / "home";
    // The path text is a temporary, which is enough: setenv copies the value and ScopedEnv keeps
    // only the name.
    ScopedEnv data("XDG_DATA_HOME", (folders.path() / "data").c_str());
    char path[MAX_PATH];

    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(fs::path(path), folders.path() / "config");
    // Even for a folder that does not exist the path is filled in, and a plain query creates
    // nothing; the create flag below does.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_FALSE) << "not there yet";
    EXPECT_EQ(fs::path(path), folders.path() / "data");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_TRUE(fs::is_directory(folders.path() / "data"));

    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_FALSE);
    EXPECT_EQ(fs::path(path), home / "Documents");
    // The reader must skip a comment and an entry for another folder, then expand $HOME, so
    // "$HOME/Papers" becomes Papers below home. The earlier answer, Documents, must not stick.
    WriteText(folders.path() / "config" / "user-dirs.dirs",
              "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYDOCUMENTS | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(fs::path(path), home / "Papers");
    EXPECT_TRUE(fs::is_directory(home / "Papers"));

    // A relative XDG value does not count.
    {
        ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_FALSE);
        EXPECT_EQ(fs::path(path), home / ".config");
    }
    // The answer is the parent of the program's folder: for /a/b/prog that folder is /a/b and the
    // result /a.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path), S_OK);
    EXPECT_EQ(fs::path(path), fs::path(win::GetProgramFolder()).parent_path());
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);

    const std::string deep = Backslashed(folders.path() / "config" / "Norvek" / "Config_app");
    // Unlike CreateDirectoryA, this makes missing parents too, and the error code is the return
    // value itself.
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, deep.c_str(), nullptr), static_cast<int>(ERROR_SUCCESS));
    EXPECT_TRUE(fs::is_directory(folders.path() / "config" / "Norvek" / "Config_app"));
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, deep.c_str(), nullptr), static_cast<int>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, "relative\\folder", nullptr), static_cast<int>(ERROR_BAD_PATHNAME));
}

} // namespace
