// Process enumeration: the running processes as a snapshot, read from /proc.
//
// The snapshot is a kernel object: CloseHandle releases it. The primary call is
// win::EnumerateProcesses; the toolhelp calls are built on it for the code written against them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win/kernel.h"

constexpr DWORD TH32CS_SNAPHEAPLIST = 0x00000001u;
constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002u;
constexpr DWORD TH32CS_SNAPTHREAD = 0x00000004u;
constexpr DWORD TH32CS_SNAPMODULE = 0x00000008u;

struct PROCESSENTRY32 {
    DWORD dwSize;  // the caller sets sizeof(PROCESSENTRY32)
    DWORD cntUsage;
    DWORD th32ProcessID;
    std::uintptr_t th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    char szExeFile[MAX_PATH];  // the executable's base name
};
using LPPROCESSENTRY32 = PROCESSENTRY32*;

// Only TH32CS_SNAPPROCESS is supported (other flags are ignored when it is given; without it:
// INVALID_HANDLE_VALUE with ERROR_NOT_SUPPORTED). th32ProcessID is ignored.
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// FALSE with ERROR_BAD_LENGTH when dwSize is too small, ERROR_NO_MORE_FILES after the last
// process, ERROR_INVALID_HANDLE for a handle that is no snapshot.
BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);

namespace win {

struct ProcessInfo {
    DWORD processId = 0;
    DWORD parentProcessId = 0;
    DWORD threadCount = 0;
    // The base name of /proc/<pid>/exe when that can be read; otherwise of the first command
    // line word when it continues the kernel's (15-character) process name; otherwise that name.
    std::string exeName;
};

// Every process visible in /proc, in ascending id order.
std::vector<ProcessInfo> EnumerateProcesses();
// The same as (id, executable base name) pairs.
std::vector<std::pair<DWORD, std::string>> EnumerateProcessNames();

} // namespace win
