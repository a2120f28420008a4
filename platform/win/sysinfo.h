// System information: processors and their instruction sets, memory, the computer's and the
// user's names, and the power and display-mode calls, which this system answers without
// changing anything.
#pragma once

#include <string>

#include "platform/win/windef.h"

using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using ULONG_PTR = std::uintptr_t;

// ---- processors ---------------------------------------------------------------------------

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;  // logical processors online
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

enum LOGICAL_PROCESSOR_RELATIONSHIP {
    RelationProcessorCore = 0,
    RelationNumaNode = 1,
    RelationCache = 2,
    RelationProcessorPackage = 3,
    RelationGroup = 4,
    RelationAll = 0xFFFF
};

enum PROCESSOR_CACHE_TYPE { CacheUnified, CacheInstruction, CacheData, CacheTrace };

struct CACHE_DESCRIPTOR {
    BYTE Level;
    BYTE Associativity;
    WORD LineSize;
    DWORD Size;
    PROCESSOR_CACHE_TYPE Type;
};

constexpr BYTE LTP_PC_SMT = 0x1;

struct SYSTEM_LOGICAL_PROCESSOR_INFORMATION {
    ULONG_PTR ProcessorMask;  // bit n: logical processor n (the first 64 only)
    LOGICAL_PROCESSOR_RELATIONSHIP Relationship;
    union {
        struct {
            BYTE Flags;  // LTP_PC_SMT when the core runs more than one logical processor
        } ProcessorCore;
        struct {
            DWORD NodeNumber;
        } NumaNode;
        CACHE_DESCRIPTOR Cache;
        ULONGLONG Reserved[2];
    };
};
using PSYSTEM_LOGICAL_PROCESSOR_INFORMATION = SYSTEM_LOGICAL_PROCESSOR_INFORMATION*;

// One RelationProcessorCore entry per physical core and one RelationProcessorPackage entry per
// package, from /sys/devices/system/cpu/cpuN/topology (else /proc/cpuinfo; else one core per
// logical processor). With a null or short buffer: FALSE, ERROR_INSUFFICIENT_BUFFER and the size
// needed in *ReturnedLength. Processors numbered 64 and above are left out, as a Windows process
// sees only its own processor group.
BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION Buffer,
                                    PDWORD ReturnedLength);

// Instruction-set features, from cpuid (all false on processors other than x86).
constexpr DWORD PF_COMPARE_EXCHANGE_DOUBLE = 2;
constexpr DWORD PF_MMX_INSTRUCTIONS_AVAILABLE = 3;
constexpr DWORD PF_XMMI_INSTRUCTIONS_AVAILABLE = 6;  // SSE
constexpr DWORD PF_3DNOW_INSTRUCTIONS_AVAILABLE = 7;
constexpr DWORD PF_RDTSC_INSTRUCTION_AVAILABLE = 8;
constexpr DWORD PF_PAE_ENABLED = 9;
constexpr DWORD PF_XMMI64_INSTRUCTIONS_AVAILABLE = 10;  // SSE2
constexpr DWORD PF_NX_ENABLED = 12;
constexpr DWORD PF_SSE3_INSTRUCTIONS_AVAILABLE = 13;
constexpr DWORD PF_COMPARE_EXCHANGE128 = 14;
constexpr DWORD PF_XSAVE_ENABLED = 17;
constexpr DWORD PF_RDRAND_INSTRUCTION_AVAILABLE = 28;
constexpr DWORD PF_RDTSCP_INSTRUCTION_AVAILABLE = 32;
constexpr DWORD PF_SSSE3_INSTRUCTIONS_AVAILABLE = 36;
constexpr DWORD PF_SSE4_1_INSTRUCTIONS_AVAILABLE = 37;
constexpr DWORD PF_SSE4_2_INSTRUCTIONS_AVAILABLE = 38;
constexpr DWORD PF_AVX_INSTRUCTIONS_AVAILABLE = 39;     // and enabled by the system
constexpr DWORD PF_AVX2_INSTRUCTIONS_AVAILABLE = 40;    // and enabled by the system
constexpr DWORD PF_AVX512F_INSTRUCTIONS_AVAILABLE = 41; // and enabled by the system

// Unknown feature numbers answer FALSE.
BOOL IsProcessorFeaturePresent(DWORD ProcessorFeature);

namespace win {

// Runs cpuid for `leaf` / `subleaf` into regs (eax, ebx, ecx, edx). False, with regs zero, when
// the processor does not have that leaf or is not an x86.
bool Cpuid(unsigned leaf, unsigned subleaf, unsigned regs[4]);
// The 12-character vendor text ("GenuineIntel", "AuthenticAMD", ...); empty when unknown.
std::string GetCpuVendor();
// The processor's brand text without surrounding blanks; empty when the processor has none.
std::string GetCpuBrand();

} // namespace win

// ---- memory -------------------------------------------------------------------------------

struct MEMORYSTATUSEX {
    DWORD dwLength;  // the caller sets sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual;
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

// From /proc/meminfo: physical memory (available = MemAvailable), page file = memory plus swap,
// virtual = the 47-bit user address space minus this process's size. FALSE with
// ERROR_INVALID_PARAMETER when dwLength is wrong.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

// ---- names --------------------------------------------------------------------------------

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// The host name up to its first '.', as the system has it (not cut to 15 characters, not
// upper-cased). *nSize: in, the buffer's size; out, the length without the zero, or on
// ERROR_BUFFER_OVERFLOW the size needed with it.
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);
// The login name of the process's user. *pcbBuffer: in, the buffer's size; out, the length
// with the zero (also on ERROR_INSUFFICIENT_BUFFER).
BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

// ---- power --------------------------------------------------------------------------------

using EXECUTION_STATE = DWORD;
constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001u;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002u;
constexpr EXECUTION_STATE ES_USER_PRESENT = 0x00000004u;
constexpr EXECUTION_STATE ES_AWAYMODE_REQUIRED = 0x00000040u;
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000u;

// Keeps the calling thread's execution state (with ES_CONTINUOUS it stays until changed) and
// returns the previous one; a thread starts with ES_CONTINUOUS. Power management itself is not
// changed on this system: each call reports one diagnostic line saying what was asked.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags);

// ---- display modes --------------------------------------------------------------------------

struct POINTL {
    LONG x;
    LONG y;
};

constexpr std::size_t CCHDEVICENAME = 32;
constexpr std::size_t CCHFORMNAME = 32;

// The display-mode record, laid out as the 156-byte record the callers fill (dmSize = 156).
// Only the display members are given names; the printer members share their place.
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    POINTL dmPosition;
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA must keep the 156-byte layout");
using LPDEVMODEA = DEVMODEA*;

constexpr DWORD DM_POSITION = 0x00000020u;
constexpr DWORD DM_BITSPERPEL = 0x00040000u;
constexpr DWORD DM_PELSWIDTH = 0x00080000u;
constexpr DWORD DM_PELSHEIGHT = 0x00100000u;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000u;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000u;

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;

constexpr DWORD CDS_UPDATEREGISTRY = 0x00000001u;
constexpr DWORD CDS_TEST = 0x00000002u;
constexpr DWORD CDS_FULLSCREEN = 0x00000004u;
constexpr DWORD CDS_GLOBAL = 0x00000008u;
constexpr DWORD CDS_RESET = 0x40000000u;

constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_RESTART = 1;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_NOTUPDATED = -3;
constexpr LONG DISP_CHANGE_BADFLAGS = -4;
constexpr LONG DISP_CHANGE_BADPARAM = -5;

// The display's current mode, which the user-interface layer sets from its screen at start-up;
// until then 1920 x 1080, 32 bits, 60 Hz.
namespace win {
struct DisplayMode {
    DWORD width = 1920;
    DWORD height = 1080;
    DWORD bitsPerPixel = 32;
    DWORD frequency = 60;
};
void SetCurrentDisplayMode(const DisplayMode& mode);
DisplayMode GetCurrentDisplayMode();
} // namespace win

// ENUM_CURRENT_SETTINGS and ENUM_REGISTRY_SETTINGS, and mode number 0, give the current mode
// (dmFields: bits per pixel, width, height, frequency; dmSize is set). Other mode numbers:
// FALSE. lpszDeviceName must be null (the one display).
BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, LPDEVMODEA lpDevMode);
// Display modes are not changed by this program: a null record (restore) and a record whose
// marked fields equal the current mode succeed; any other change gives DISP_CHANGE_FAILED and
// one diagnostic line.
LONG ChangeDisplaySettingsA(LPDEVMODEA lpDevMode, DWORD dwFlags);

// Brought in here so that the umbrella header, which includes this one, offers it too.
#include "platform/win/toolhelp.h"
