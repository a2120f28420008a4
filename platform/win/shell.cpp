#include "platform/win/shell.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/win/files.h"

namespace {

// An XDG variable counts only when it holds an absolute path.
std::string AbsoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    return (v && v[0] == '/') ? std::string(v) : std::string();
}

std::string WithoutFinalSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates every missing level of `path` (absolute). Returns 0 or an errno value.
int MakeAllFolders(const std::string& path)
{
    std::size_t pos = 1;
    for (;;) {
        const auto slash = path.find('/', pos);
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0) {
            if (errno != EEXIST)
                return errno;
            if (!IsFolder(prefix))
                return EEXIST;
        }
        if (slash == std::string::npos)
            return 0;
        pos = slash + 1;
    }
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs when it is of the simple forms "$HOME/..." or "/...".
std::string DocumentsFromUserDirs(const std::string& home)
{
    std::ifstream in(win::GetUserConfigHome() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return {};
        value = value.substr(1, value.size() - 2);
        if (value.find_first_of("\\\"`$", value.rfind("$HOME", 0) == 0 ? 5 : 0) != std::string::npos)
            return {};
        if (value.rfind("$HOME", 0) == 0) {
            const std::string rest = value.substr(5);
            if (!rest.empty() && rest[0] != '/')
                return {};
            return WithoutFinalSlash(home + rest);
        }
        return value.size() > 0 && value[0] == '/' ? WithoutFinalSlash(value) : std::string();
    }
    return {};
}

} // namespace

namespace win {

std::string GetProgramFolder()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return ".";
    std::string path(exe, static_cast<std::size_t>(n));
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string GetUserHomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (home.empty()) {
        std::vector<char> buffer(16384);
        passwd pw;
        passwd* result = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
            result->pw_dir && result->pw_dir[0] == '/')
            home = result->pw_dir;
    }
    return home.empty() ? "/" : WithoutFinalSlash(home);
}

std::string GetUserConfigHome()
{
    const std::string v = AbsoluteEnv("XDG_CONFIG_HOME");
    if (!v.empty())
        return WithoutFinalSlash(v);
    const std::string home = GetUserHomeFolder();
    return (home == "/" ? "" : home) + "/.config";
}

std::string GetUserDataHome()
{
    const std::string v = AbsoluteEnv("XDG_DATA_HOME");
    if (!v.empty())
        return WithoutFinalSlash(v);
    const std::string home = GetUserHomeFolder();
    return (home == "/" ? "" : home) + "/.local/share";
}

std::string GetUserDocumentsFolder()
{
    const std::string home = GetUserHomeFolder();
    std::string docs = DocumentsFromUserDirs(home);
    if (docs.empty())
        docs = (home == "/" ? "" : home) + "/Documents";
    return docs;
}

} // namespace win

namespace {

std::string CommonConfigFolder()
{
    const char* v = std::getenv("XDG_CONFIG_DIRS");
    if (v) {
        const std::string dirs = v;
        const std::string first = dirs.substr(0, dirs.find(':'));
        if (!first.empty() && first[0] == '/')
            return WithoutFinalSlash(first);
    }
    return "/etc/xdg";
}

std::string ProgramFilesFolder()
{
    const std::string folder = win::GetProgramFolder();
    const auto slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return folder.substr(0, slash);
}

} // namespace

HRESULT SHGetFolderPathA(HWND /*hwndOwner*/, int nFolder, HANDLE /*hToken*/, DWORD /*dwFlags*/,
                         LPSTR pszPath)
{
    if (!pszPath)
        return E_INVALIDARG;
    pszPath[0] = '\0';
    std::string path;
    switch (nFolder & ~CSIDL_FLAG_MASK) {
    case CSIDL_APPDATA: path = win::GetUserConfigHome(); break;
    case CSIDL_LOCAL_APPDATA: path = win::GetUserDataHome(); break;
    case CSIDL_PERSONAL: path = win::GetUserDocumentsFolder(); break;
    case CSIDL_COMMON_APPDATA: path = CommonConfigFolder(); break;
    case CSIDL_PROGRAM_FILES: path = ProgramFilesFolder(); break;
    default: return E_INVALIDARG;
    }
    if (path.size() + 1 > MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if ((nFolder & CSIDL_FLAG_CREATE) && !IsFolder(path)) {
        if (const int e = MakeAllFolders(path); e != 0)
            return HRESULT_FROM_WIN32(e == EEXIST ? ERROR_FILE_EXISTS
                                      : e == ENOSPC ? ERROR_DISK_FULL
                                                    : ERROR_ACCESS_DENIED);
    }
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return IsFolder(path) ? S_OK : S_FALSE;
}

int SHCreateDirectoryExA(HWND /*hwnd*/, LPCSTR pszPath, const void* /*psa*/)
{
    const std::string path = WithoutFinalSlash(win::ToNativePath(pszPath));
    if (path.empty() || path[0] != '/')
        return static_cast<int>(ERROR_BAD_PATHNAME);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return static_cast<int>(S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
    const int e = MakeAllFolders(path);
    switch (e) {
    case 0: return static_cast<int>(ERROR_SUCCESS);
    case EEXIST:
    case ENOTDIR: return static_cast<int>(ERROR_PATH_NOT_FOUND);
    case ENAMETOOLONG: return static_cast<int>(ERROR_FILENAME_EXCED_RANGE);
    case ENOSPC: return static_cast<int>(ERROR_DISK_FULL);
    default: return static_cast<int>(ERROR_ACCESS_DENIED);
    }
}
