// Shell folders: where the per-user and per-installation folders are on this machine.
//
//   CSIDL_APPDATA                 the XDG configuration folder ($XDG_CONFIG_HOME, ~/.config)
//   CSIDL_LOCAL_APPDATA           the XDG data folder ($XDG_DATA_HOME, ~/.local/share)
//   CSIDL_PERSONAL / _MYDOCUMENTS the user's documents folder: XDG_DOCUMENTS_DIR of
//                                 user-dirs.dirs when it is a plain "$HOME/..." or absolute
//                                 path, else ~/Documents
//   CSIDL_COMMON_APPDATA          the first folder of $XDG_CONFIG_DIRS (/etc/xdg by default):
//                                 configuration shared by every user, usually not writable
//   CSIDL_PROGRAM_FILES           the parent of the running program's folder
//
// Paths are returned with '/' separators and without a final separator, like the Windows call
// returns them without a final backslash. An XDG variable that is empty or not absolute is
// ignored, as the XDG rules say.
#pragma once

#include <string>

#include "platform/win/windef.h"

using HRESULT = LONG;

#ifndef S_OK
#define S_OK (static_cast<HRESULT>(0))
#endif
#ifndef S_FALSE
#define S_FALSE (static_cast<HRESULT>(1))
#endif
#ifndef E_FAIL
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#endif
#ifndef SUCCEEDED
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#endif
#ifndef FAILED
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#endif
#ifndef HRESULT_FROM_WIN32
#define HRESULT_FROM_WIN32(x)                                                                     \
    (static_cast<HRESULT>(x) <= 0                                                                 \
         ? static_cast<HRESULT>(x)                                                                \
         : static_cast<HRESULT>((static_cast<DWORD>(x) & 0x0000FFFFu) | 0x80070000u))
#endif

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYDOCUMENTS = CSIDL_PERSONAL;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int CSIDL_FLAG_DONT_VERIFY = 0x4000;
constexpr int CSIDL_FLAG_MASK = 0xFF00;

constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// Fills pszPath (MAX_PATH bytes) with the folder. S_OK when it exists (with CSIDL_FLAG_CREATE
// it and its parents are created first), S_FALSE when it does not exist (the path is still
// filled), E_INVALIDARG for an unknown CSIDL, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)
// when the path does not fit, HRESULT_FROM_WIN32(error) when creating fails. hwndOwner and
// hToken are ignored (only the current user is known).
HRESULT SHGetFolderPathA(HWND hwndOwner, int nFolder, HANDLE hToken, DWORD dwFlags,
                         LPSTR pszPath);

// Creates a folder and every missing parent ('\' and '/' accepted). ERROR_SUCCESS, or
// ERROR_ALREADY_EXISTS / ERROR_FILE_EXISTS when the folder / a file of that name is already
// there, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_PATHNAME (relative or empty path).
// The security attributes pointer is ignored.
int SHCreateDirectoryExA(HWND hwnd, LPCSTR pszPath, const void* psa);

namespace win {

// The running program's folder (from /proc/self/exe), without a final separator.
std::string GetProgramFolder();

// The user's folders as the table above maps them; never empty (the home folder falls back to
// the password database, then to "/").
std::string GetUserHomeFolder();
std::string GetUserConfigHome();
std::string GetUserDataHome();
std::string GetUserDocumentsFolder();

} // namespace win
