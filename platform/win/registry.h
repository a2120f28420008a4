// The registry: a hierarchical key store with the Windows calls and their size and error
// protocol. Each hive is one file, rewritten through a temp file and rename under a lock, so
// several processes (the application, the client library, test peers) can share it.
//
//   HKEY_CURRENT_USER   "$XDG_CONFIG_HOME/Norvek Inc/registry-user.dat" (~/.config by default)
//   HKEY_LOCAL_MACHINE  the file named by NORV_MACHINE_REGISTRY, else
//                       "$XDG_CONFIG_HOME/Norvek Inc/registry-machine.dat": a per-user stand-in
//                       for the machine hive, since there is no shared writable place for it.
//   HKEY_CLASSES_ROOT   not kept: opening a key under it gives ERROR_FILE_NOT_FOUND and creating
//                       one ERROR_ACCESS_DENIED.
//
// The file path is taken from the environment at each call, so a test that points
// XDG_CONFIG_HOME elsewhere sees its own hive at once.
//
// Key and value names are compared without regard to ASCII letter case and keep the case they
// were created with. Names are UTF-8; a key name is at most 255 bytes, a value name at most
// 16383 bytes; a key path is split at '\'. Subkeys enumerate in name order, values in the order
// they were first set.
//
// Differences from Windows, kept small on purpose:
// - REG_OPTION_VOLATILE is refused (ERROR_INVALID_PARAMETER): every key is kept in the file.
// - REG_DWORD needs exactly 4 data bytes and REG_QWORD exactly 8 (ERROR_INVALID_PARAMETER).
// - REG_SZ / REG_EXPAND_SZ / REG_MULTI_SZ data that do not end in a zero byte get one appended,
//   so a reader always receives a terminated string; sizes reported include it.
// - Class names and security descriptors are not kept; last-write times are not kept (zero).
// - A handle stays bound to its key's path: when another process deletes the key, calls on the
//   handle give ERROR_KEY_DELETED.
//
// A damaged hive file is refused (one diagnostic through win::ReportDiagnostic), reads behave as
// if the hive were empty, and the next write first moves the damaged file aside as
// "<file>.damaged" (or "<file>.damaged-2", ... when that exists) so nothing is lost.
//
// All calls are thread-safe; they take one process-wide lock around the hive files.
#pragma once

#include <functional>
#include <string>

#include "platform/win/windef.h"

// A key handle: a number from this process's table of opened keys, never dereferenced.
struct NorvRegistryKey;
using HKEY = NorvRegistryKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

// Declared here only as pointer parameters; their owners (kernel objects, time conversion)
// define them.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct FILETIME;
using PFILETIME = FILETIME*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

// Access rights. Predefined keys have every right.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = 0x00020019;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// RegCreateKeyExA options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x00000000;
constexpr DWORD REG_OPTION_VOLATILE = 0x00000001;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Every function returns an error code (ERROR_SUCCESS on success) and leaves GetLastError alone,
// as on Windows.
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult);
LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                        DWORD dwOptions, REGSAM samDesired,
                        LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
LSTATUS RegCloseKey(HKEY hKey);

// Size protocol: with lpData null and lpcbData set, *lpcbData receives the size; with a short
// buffer the result is ERROR_MORE_DATA and *lpcbData the size needed; a missing value gives
// ERROR_FILE_NOT_FOUND. A null or empty name is the key's default value.
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE* lpData, DWORD cbData);
LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);

// *lpcchName: in, the buffer's size in characters with the terminating zero; out, the name's
// length without it. Class and time outputs are empty / zero.
LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                      LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                      PFILETIME lpftLastWriteTime);
LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

namespace win {

// The file that holds a predefined hive under the current environment; empty for a handle that
// is not HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
std::string RegistryFilePath(HKEY predefined);

// Test seam: called once per hive write after the new contents are in "<file>.tmp" (written and
// flushed) and before the rename, with the temp file's path, under the hive's lock. A test uses
// it to stop a writer there. Null (the default) does nothing.
void SetRegistryCommitHookForTest(std::function<void(const std::string& tempPath)> hook);

} // namespace win
