#include "platform/win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kArchiveAttribute[] = "user.norv.archive";
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

DWORD ErrorFromErrno(int e)
{
    switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_FUNCTION;
    }
}

BOOL FailWith(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL FailErrno() { return FailWith(ErrorFromErrno(errno)); }

// A missing file inside a missing folder is a missing path, as Windows tells them apart.
DWORD MissingError(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (::stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

BOOL FailPath(const std::string& path)
{
    if (errno == ENOENT)
        return FailWith(MissingError(path));
    return FailErrno();
}

std::string BaseName(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool HasArchiveMark(const std::string& path)
{
    char value[8];
    return ::getxattr(path.c_str(), kArchiveAttribute, value, sizeof value) >= 0;
}

bool IsReadOnlyFile(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & kWriteBits); }

// Sets or removes the archive mark; a file system without user attributes keeps none, which is
// not an error (the attribute then reads as not set).
bool SetArchiveMark(const std::string& path, bool on)
{
    int rc;
    if (on)
        rc = ::setxattr(path.c_str(), kArchiveAttribute, "1", 1, 0);
    else
        rc = ::removexattr(path.c_str(), kArchiveAttribute);
    if (rc == 0)
        return true;
    return errno == ENOTSUP || errno == ENODATA;
}

// Copies the bytes of one open file into another.
bool CopyContents(int in, int out)
{
    bool useRange = true;
    std::vector<char> buffer;
    for (;;) {
        if (useRange) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            useRange = false;  // nothing copied yet by this call: carry on with read/write
            buffer.resize(1 << 20);
        }
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

// Renames without replacing an existing target (atomically where the file system can).
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// Copies a regular file to `to` through a hidden temp file in the target's folder.
BOOL CopyRegularFile(const std::string& from, const std::string& to, bool failIfExists)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailPath(from);
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const int e = errno;
        ::close(in);
        return FailWith(ErrorFromErrno(e));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(in);
        return FailWith(ERROR_ACCESS_DENIED);
    }
    struct stat target;
    if (::stat(to.c_str(), &target) == 0) {
        if (failIfExists) {
            ::close(in);
            return FailWith(ERROR_FILE_EXISTS);
        }
        if (S_ISDIR(target.st_mode) || IsReadOnlyFile(target)) {
            ::close(in);
            return FailWith(ERROR_ACCESS_DENIED);
        }
        if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
            ::close(in);
            return FailWith(ERROR_SHARING_VIOLATION);
        }
    }
    std::string temp = FolderOf(to) + "/." + BaseName(to) + ".copy-XXXXXX";
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        if (e == ENOENT)
            return FailWith(ERROR_PATH_NOT_FOUND);
        return FailWith(ErrorFromErrno(e));
    }
    const bool copied = CopyContents(in, out);
    int e = errno;
    ::close(in);
    bool ok = copied && ::fchmod(out, st.st_mode & 07777) == 0;
    if (copied && !ok)
        e = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok) {
        const int rc = failIfExists ? RenameNoReplace(temp, to) : ::rename(temp.c_str(), to.c_str());
        if (rc != 0) {
            ok = false;
            e = errno;
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return FailWith(e == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(e));
    }
    return TRUE;
}

std::string Decode(const std::string& s, bool hexEscapes)
{
    // Mount tables escape blanks as octal ("\040"); /dev/disk/by-label as hex ("\x20").
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && !hexEscapes && i + 3 < s.size()) {
            const std::string digits = s.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
                i += 3;
                continue;
            }
        }
        if (s[i] == '\\' && hexEscapes && i + 3 < s.size() && s[i + 1] == 'x') {
            const std::string digits = s.substr(i + 2, 2);
            if (digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 16)));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

struct Mount {
    std::string mountPoint;
    std::string type;
    std::string source;
};

// The mount that holds `path`: among the mounts of its device the one with the longest mount
// point that is a prefix of the resolved path, else the longest such prefix of any mount.
bool FindMount(const std::string& path, const struct stat& st, Mount& result)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return false;
    const std::string real = resolved;
    std::ifstream in("/proc/self/mountinfo");
    if (!in)
        return false;
    const std::string device =
        std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    auto isPrefix = [&](const std::string& mp) {
        if (mp == "/")
            return true;
        return real.compare(0, mp.size(), mp) == 0 && (real.size() == mp.size() || real[mp.size()] == '/');
    };
    Mount bestOfDevice, bestAny;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, majmin, root, mountPoint;
        if (!(fields >> id >> parent >> majmin >> root >> mountPoint))
            continue;
        std::string field;
        while (fields >> field && field != "-") {
        }
        Mount m;
        if (!(fields >> m.type >> m.source))
            continue;
        m.mountPoint = Decode(mountPoint, false);
        m.source = Decode(m.source, false);
        if (!isPrefix(m.mountPoint))
            continue;
        if (majmin == device && m.mountPoint.size() >= bestOfDevice.mountPoint.size())
            bestOfDevice = m;
        if (m.mountPoint.size() >= bestAny.mountPoint.size())
            bestAny = m;
    }
    if (!bestOfDevice.mountPoint.empty())
        result = bestOfDevice;
    else if (!bestAny.mountPoint.empty())
        result = bestAny;
    else
        return false;
    return true;
}

std::string LabelOf(const Mount& m)
{
    if (m.source.empty() || m.source[0] != '/')
        return {};
    char device[PATH_MAX];
    if (!::realpath(m.source.c_str(), device))
        return {};
    const std::string folder = "/dev/disk/by-label";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string label;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        char target[PATH_MAX];
        if (::realpath((folder + "/" + e->d_name).c_str(), target) && std::strcmp(target, device) == 0) {
            label = Decode(e->d_name, true);
            break;
        }
    }
    ::closedir(dir);
    return label;
}

std::string WindowsFileSystemName(const std::string& type)
{
    if (type == "ntfs" || type == "ntfs3")
        return "NTFS";
    if (type == "vfat")
        return "FAT32";
    if (type == "msdos")
        return "FAT";
    if (type == "exfat")
        return "exFAT";
    return type;
}

bool CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    if (!buffer)
        return true;
    if (text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The Windows return protocol of GetCurrentDirectory / GetTempPath.
DWORD ReturnText(const std::string& text, DWORD size, LPSTR buffer)
{
    if (!buffer || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

} // namespace

namespace win {

std::string ToNativePath(LPCSTR path)
{
    if (!path)
        return {};
    std::string s(path);
    for (auto& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

} // namespace win

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    const std::string path = win::ToNativePath(lpFileName);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        FailPath(path);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (IsReadOnlyFile(st))
        attributes |= FILE_ATTRIBUTE_READONLY;
    const std::string name = BaseName(path);
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (S_ISREG(st.st_mode) && HasArchiveMark(path))
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    const std::string path = win::ToNativePath(lpFileName);
    if (path.empty())
        return FailWith(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FailPath(path);
    if (S_ISDIR(st.st_mode))
        return TRUE;  // neither read-only nor archive is kept on folders
    const bool readOnly = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    const bool archive = (dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
    const bool wasReadOnly = IsReadOnlyFile(st);
    const mode_t writable = (st.st_mode & 07777) | S_IWUSR;
    const mode_t locked = st.st_mode & 07777 & ~kWriteBits;

    // The archive mark needs write permission on the file, so it is changed while the file is
    // writable: after clearing read-only, before setting it.
    if (wasReadOnly && ::chmod(path.c_str(), writable) != 0)
        return FailErrno();
    if (S_ISREG(st.st_mode) && !SetArchiveMark(path, archive)) {
        const int e = errno;
        if (wasReadOnly)
            ::chmod(path.c_str(), st.st_mode & 07777);
        return FailWith(ErrorFromErrno(e));
    }
    if (readOnly && ::chmod(path.c_str(), locked) != 0)
        return FailErrno();
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes,
                         PULARGE_INTEGER lpTotalNumberOfFreeBytes)
{
    const std::string path = lpDirectoryName ? win::ToNativePath(lpDirectoryName) : ".";
    struct statvfs vfs;
    if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) {
        if (path.empty() || errno == ENOENT)
            return FailWith(ERROR_PATH_NOT_FOUND);
        return FailErrno();
    }
    const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
    return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                           DWORD nFileSystemNameSize)
{
    const std::string path = lpRootPathName ? win::ToNativePath(lpRootPathName) : ".";
    struct stat st;
    struct statvfs vfs;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || ::statvfs(path.c_str(), &vfs) != 0) {
        if (path.empty() || errno == ENOENT)
            return FailWith(ERROR_PATH_NOT_FOUND);
        return FailErrno();
    }
    Mount mount;
    if (!FindMount(path, st, mount))
        return FailWith(ERROR_UNRECOGNIZED_VOLUME);
    std::string volumeName;
    if (lpVolumeNameBuffer) {
        volumeName = LabelOf(mount);
        if (volumeName.empty() && mount.mountPoint != "/")
            volumeName = BaseName(mount.mountPoint);
    }
    const std::string fsName = WindowsFileSystemName(mount.type);
    if (!CopyOut(volumeName, lpVolumeNameBuffer, nVolumeNameSize) ||
        !CopyOut(fsName, lpFileSystemNameBuffer, nFileSystemNameSize))
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    if (lpVolumeSerialNumber) {
        const auto dev = static_cast<std::uint64_t>(st.st_dev);
        *lpVolumeSerialNumber = static_cast<DWORD>(dev ^ (dev >> 32));
    }
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = static_cast<DWORD>(vfs.f_namemax);
    if (lpFileSystemFlags) {
        DWORD flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
        if (fsName != "NTFS" && fsName != "FAT32" && fsName != "FAT" && fsName != "exFAT")
            flags |= FILE_CASE_SENSITIVE_SEARCH;
        if (vfs.f_flag & ST_RDONLY)
            flags |= FILE_READ_ONLY_VOLUME;
        *lpFileSystemFlags = flags;
    }
    return TRUE;
}

UINT GetDriveTypeA(LPCSTR lpRootPathName)
{
    const std::string path = lpRootPathName ? win::ToNativePath(lpRootPathName) : ".";
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return DRIVE_NO_ROOT_DIR;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return DRIVE_NO_ROOT_DIR;
    Mount mount;
    if (!FindMount(path, st, mount))
        return DRIVE_UNKNOWN;
    const std::string& t = mount.type;
    if (t == "tmpfs" || t == "ramfs")
        return DRIVE_RAMDISK;
    if (t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" ||
        t == "fuse.sshfs" || t == "9p" || t == "afs")
        return DRIVE_REMOTE;
    if (t == "iso9660" || t == "udf")
        return DRIVE_CDROM;
    return DRIVE_FIXED;
}

BOOL DeleteFileA(LPCSTR lpFileName)
{
    const std::string path = win::ToNativePath(lpFileName);
    if (path.empty())
        return FailWith(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return FailPath(path);
    if (S_ISDIR(st.st_mode))
        return FailWith(ERROR_ACCESS_DENIED);
    if (S_ISREG(st.st_mode) && IsReadOnlyFile(st))
        return FailWith(ERROR_ACCESS_DENIED);
    if (::unlink(path.c_str()) != 0)
        return FailErrno();
    return TRUE;
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT)
        return FailWith(ERROR_NOT_SUPPORTED);
    const std::string from = win::ToNativePath(lpExistingFileName);
    const std::string to = win::ToNativePath(lpNewFileName);
    if (from.empty() || to.empty())
        return FailWith(ERROR_INVALID_PARAMETER);
    struct stat src;
    if (::lstat(from.c_str(), &src) != 0)
        return FailPath(from);
    const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat dst;
    if (::lstat(to.c_str(), &dst) == 0 &&
        !(dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
        if (!replace)
            return FailWith(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || IsReadOnlyFile(dst))
            return FailWith(ERROR_ACCESS_DENIED);
    }
    const int rc = replace ? ::rename(from.c_str(), to.c_str()) : RenameNoReplace(from, to);
    if (rc == 0) {
        if (dwFlags & MOVEFILE_WRITE_THROUGH) {
            const int dir = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
        return TRUE;
    }
    if (errno == EEXIST)
        return FailWith(ERROR_ALREADY_EXISTS);
    if (errno != EXDEV)
        return FailPath(errno == ENOENT ? to : from);
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(src.st_mode))
        return FailWith(ERROR_NOT_SAME_DEVICE);
    if (!CopyRegularFile(from, to, !replace))
        return FALSE;
    if (::unlink(from.c_str()) != 0) {
        const int e = errno;
        ::unlink(to.c_str());
        return FailWith(ErrorFromErrno(e));
    }
    return TRUE;
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    const std::string from = win::ToNativePath(lpExistingFileName);
    const std::string to = win::ToNativePath(lpNewFileName);
    if (from.empty() || to.empty())
        return FailWith(ERROR_INVALID_PARAMETER);
    return CopyRegularFile(from, to, bFailIfExists != FALSE);
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/)
{
    std::string path = win::ToNativePath(lpPathName);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return FailWith(ERROR_PATH_NOT_FOUND);
    if (::mkdir(path.c_str(), 0777) != 0) {
        if (errno == ENOENT)
            return FailWith(ERROR_PATH_NOT_FOUND);
        return FailErrno();
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    std::string path = win::ToNativePath(lpPathName);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return FailWith(ERROR_PATH_NOT_FOUND);
    if (::rmdir(path.c_str()) != 0) {
        if (errno == ENOTDIR)
            return FailWith(ERROR_DIRECTORY);
        return FailPath(path);
    }
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    if (hModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n < 0) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const auto length = static_cast<DWORD>(n);
    if (length + 1 > nSize) {
        std::memcpy(lpFilename, exe, nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, exe, length);
    lpFilename[length] = '\0';
    return length;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
    return ReturnText(buffer.data(), nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    const std::string path = win::ToNativePath(lpPathName);
    if (path.empty())
        return FailWith(ERROR_PATH_NOT_FOUND);
    if (::chdir(path.c_str()) != 0) {
        if (errno == ENOENT)
            return FailWith(MissingError(path));
        if (errno == ENOTDIR)
            return FailWith(ERROR_DIRECTORY);
        return FailErrno();
    }
    return TRUE;
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::string folder = "/tmp";
    if (const char* env = std::getenv("TMPDIR"); env && env[0] == '/')
        folder = env;
    if (folder.back() != '/')
        folder.push_back('/');
    return ReturnText(folder, nBufferLength, lpBuffer);
}
