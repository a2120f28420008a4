// File-system calls: attributes, free space, volume information, and moving, copying and
// deleting files and folders. Paths may use '\' or '/' as separators (stored files hold either);
// '\' is taken as '/'. Drive letters are not mapped: "C:\x" is the relative path "C:/x".
//
// Attributes are mapped onto the file's mode and name:
//   FILE_ATTRIBUTE_READONLY   a file none of whose write permission bits is set. Setting it
//                             removes every write bit; clearing it gives the owner the write bit.
//                             On a folder it is never reported and setting it does nothing, since
//                             a folder without write permission could not receive files.
//   FILE_ATTRIBUTE_HIDDEN     the name starts with '.'; it cannot be set or cleared.
//   FILE_ATTRIBUTE_DIRECTORY  a folder.
//   FILE_ATTRIBUTE_ARCHIVE    kept as the extended attribute "user.norv.archive" of a file. On a
//                             file system without user extended attributes it cannot be kept and
//                             reads as not set. A new file does not have it.
//   FILE_ATTRIBUTE_NORMAL     a file with none of the above.
// As on Windows, a read-only file cannot be deleted, replaced by MoveFileExA or overwritten by
// CopyFileA (ERROR_ACCESS_DENIED).
//
// Failures return FALSE (or the value the call names) with the reason in GetLastError().
#pragma once

#include <string>

#include "platform/win/windef.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPDWORD = DWORD*;
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001u;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002u;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100u;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x00001000u;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001u;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002u;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004u;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008u;

// GetVolumeInformationA file-system flags.
constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x00000001u;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x00000002u;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x00000004u;
constexpr DWORD FILE_READ_ONLY_VOLUME = 0x00080000u;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

DWORD GetFileAttributesA(LPCSTR lpFileName);
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);

// Free bytes available to the caller, total bytes and total free bytes of the volume holding
// the folder (null: the current folder). Any output may be null.
BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes,
                         PULARGE_INTEGER lpTotalNumberOfFreeBytes);

// The volume holding lpRootPathName (any existing path is accepted, not only a root; null: the
// current folder). Volume name: the label under /dev/disk/by-label of the mounted device, else
// the mount point's last component ("" for "/"). Serial: from the device number. File-system
// name: the mount table's type, with the Windows names for the types Windows knows ("NTFS" for
// ntfs/ntfs3, "FAT32" for vfat, "FAT" for msdos, "exFAT" for exfat). A buffer too small for
// its text gives FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                           DWORD nFileSystemNameSize);

// DRIVE_NO_ROOT_DIR for a drive letter ("D:\") or a missing path; DRIVE_RAMDISK on tmpfs/ramfs;
// DRIVE_REMOTE on network file systems; DRIVE_FIXED otherwise.
UINT GetDriveTypeA(LPCSTR lpRootPathName);

BOOL DeleteFileA(LPCSTR lpFileName);
// MoveFileA is MoveFileExA with MOVEFILE_COPY_ALLOWED. Without MOVEFILE_REPLACE_EXISTING an
// existing target gives ERROR_ALREADY_EXISTS. MOVEFILE_COPY_ALLOWED lets a file (not a folder)
// move to another volume by copy and delete. MOVEFILE_DELAY_UNTIL_REBOOT is not supported.
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// Copies contents and permission bits through a hidden temp file beside the target, so the
// target is either the old file or the complete copy. bFailIfExists: ERROR_FILE_EXISTS when
// the target exists.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryA(LPCSTR lpPathName);

// hModule null: the running program (/proc/self/exe); other modules give 0 with
// ERROR_INVALID_HANDLE. Returns the length copied without the zero; when the buffer is too
// small the path is cut to nSize - 1 characters, nSize is returned and the error is
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// Both return the length without the zero, or, when the buffer is too small, the size needed
// with the zero (the buffer is left alone). GetTempPathA ends in '/' ($TMPDIR, else /tmp).
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

namespace win {

// The path with every '\' turned into '/'; empty for null.
std::string ToNativePath(LPCSTR path);

} // namespace win
