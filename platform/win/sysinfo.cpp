/*
 * Answers Windows calls about processors, memory, names, power and display from what Linux offers:
 * /proc, /sys, sysconf, the password database and, on x86, the CPUID instruction. ReadTopology
 * gathers the processor layout anew at each call, from the best source that answers, while feature
 * and identity queries go through win::Cpuid. The state kept between calls is each thread's
 * execution state and one display mode, which SetCurrentDisplayMode has to supply before the
 * display calls can report it. Requests to change power or display settings are reported but not
 * carried out.
 */
#include "platform/win/sysinfo.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define NORV_HAVE_CPUID 1
#endif

#include "platform/win/diag.h"

// ---- processors -----------------------------------------------------------------------------

namespace {

// A file that cannot be opened gives an empty string, which the callers take as "not available".
std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Parses a kernel CPU list ("0-3,6,8-11").
std::vector<int> ParseCpuList(const std::string& list)
{
    std::vector<int> cpus;
    std::stringstream in(list);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part.empty())
            continue;
        const auto dash = part.find('-');
        char* end = nullptr;
        const long first = std::strtol(part.c_str(), &end, 10);
        long last = first;
        if (dash != std::string::npos)
            last = std::strtol(part.c_str() + dash + 1, nullptr, 10);
        // One bad range discards the whole list, so that the caller turns to another source
        // instead of using half of it. The upper limit keeps a wild number from filling memory.
        // "0-3,6" gives 0, 1, 2, 3, 6.
        if (first < 0 || last < first || last > 1 << 20)
            return {};
        for (long c = first; c <= last; ++c)
            cpus.push_back(static_cast<int>(c));
    }
    return cpus;
}

// Core numbers may repeat from one package to the next, hence the pair as key. The maps are
// sorted, which also fixes the order of the entries that GetLogicalProcessorInformation returns.
struct Topology {
    // (package, core) -> logical processors; package -> logical processors
    std::map<std::pair<long, long>, std::vector<int>> cores;
    std::map<long, std::vector<int>> packages;
};

bool TopologyFromSys(Topology& t)
{
    const std::vector<int> cpus = ParseCpuList(ReadLine("/sys/devices/system/cpu/online"));
    if (cpus.empty())
        return false;
    for (int cpu : cpus) {
        const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        const std::string core = ReadLine(dir + "core_id");
        const std::string package = ReadLine(dir + "physical_package_id");
        // A processor without a core number makes this source useless as a whole. t may be partly
        // filled by then; ReadTopology clears it before the next attempt. A missing package number
        // only means package 0.
        if (core.empty())
            return false;
        const long pkg = package.empty() ? 0 : std::strtol(package.c_str(), nullptr, 10);
        t.cores[{pkg, std::strtol(core.c_str(), nullptr, 10)}].push_back(cpu);
        t.packages[pkg].push_back(cpu);
    }
    return true;
}

// Collects one processor's fields until a blank line ends its block, then files them. Blocks
// without both a processor and a core number are dropped, and if none is left the result is false.
bool TopologyFromCpuinfo(Topology& t)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    long cpu = -1, package = 0, core = -1;
    auto flush = [&] {
        if (cpu >= 0 && core >= 0) {
            t.cores[{package, core}].push_back(static_cast<int>(cpu));
            t.packages[package].push_back(static_cast<int>(cpu));
        }
        // Back to "not seen", so that no field carries over into the next block and a second flush
        // in a row adds nothing.
        cpu = -1;
        package = 0;
        core = -1;
    };
    auto valueOf = [](const std::string& l) {
        const auto colon = l.find(':');
        return colon == std::string::npos ? -1L : std::strtol(l.c_str() + colon + 1, nullptr, 10);
    };
    while (std::getline(in, line)) {
        if (line.empty())
            flush();
        else if (line.rfind("processor", 0) == 0)
            cpu = valueOf(line);
        else if (line.rfind("physical id", 0) == 0)
            package = valueOf(line);
        else if (line.rfind("core id", 0) == 0)
            core = valueOf(line);
    }
    // The last block may end with the file and not with a blank line.
    flush();
    return !t.cores.empty();
}

Topology ReadTopology()
{
    Topology t;
    if (TopologyFromSys(t))
        return t;
    t = Topology{};
    if (TopologyFromCpuinfo(t))
        return t;
    t = Topology{};
    // Last resort: each online processor counts as a core of its own in package 0. sysconf gives
    // -1 on failure, which max turns into one processor.
    const long n = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    for (long cpu = 0; cpu < n; ++cpu) {
        t.cores[{0, cpu}].push_back(static_cast<int>(cpu));
        t.packages[0].push_back(static_cast<int>(cpu));
    }
    return t;
}

// Sets one bit for each processor number: {0, 2} gives 5. Numbers from 64 up have no bit, so the
// mask is 0 when a core holds no others; the caller then leaves the entry out.
ULONG_PTR MaskOf(const std::vector<int>& cpus)
{
    ULONG_PTR mask = 0;
    for (int c : cpus)
        if (c >= 0 && c < 64)
            mask |= ULONG_PTR{1} << c;
    return mask;
}

} // namespace

void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwProcessorType = 8664;
#elif defined(__i386__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwProcessorType = 586;
#elif defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    // sysconf may fail with -1; 4096 then stands in. The granularity is 64 KB unless the pages
    // themselves are larger.
    const long page = ::sysconf(_SC_PAGESIZE);
    info->dwPageSize = static_cast<DWORD>(page > 0 ? page : 4096);
    info->dwAllocationGranularity = std::max<DWORD>(info->dwPageSize, 65536);
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x10000));
    info->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(sizeof(void*) == 8 ? static_cast<std::uintptr_t>(0x00007FFFFFFEFFFFull)
                                                    : static_cast<std::uintptr_t>(0x7FFEFFFFu));
    const long online = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    info->dwNumberOfProcessors = static_cast<DWORD>(online);
    // 4 processors give (1 << 4) - 1 = 0xF. From 64 up the shift would reach the width of the
    // type, which is undefined, so all bits are set directly.
    info->dwActiveProcessorMask =
        online >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << online) - 1);
#if NORV_HAVE_CPUID
    unsigned r[4];
    if (win::Cpuid(1, 0, r)) {
        // Family and model are spread over several fields of EAX. For 0x000906EA the family is 6,
        // the model 0xE with 9 above it, so 0x9E, and the stepping 0xA: level 6, revision 0x9E0A.
        unsigned family = (r[0] >> 8) & 0xF, model = (r[0] >> 4) & 0xF;
        // The extended family is added only to a base of 0xF: 0x00800F82 gives 15 + 8 = 23. The
        // extended model counts only for family 6 and from 15 up.
        if (family == 0xF)
            family += (r[0] >> 20) & 0xFF;
        if (family == 0x6 || family >= 0xF)
            model |= ((r[0] >> 16) & 0xF) << 4;
        info->wProcessorLevel = static_cast<WORD>(family);
        info->wProcessorRevision = static_cast<WORD>((model << 8) | (r[0] & 0xF));
    }
#endif
}

// Meant to be called twice: first with a null or short buffer to learn the size, then with one
// that fits. The topology is read again each time, so the size needed may differ if processors
// went on or off line in between. One entry is made for each core, then one for each package: 4
// cores in one package give 5 entries.
BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION Buffer,
                                    PDWORD ReturnedLength)
{
    if (!ReturnedLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Topology t = ReadTopology();
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries;
    for (const auto& [id, cpus] : t.cores) {
        SYSTEM_LOGICAL_PROCESSOR_INFORMATION e{};
        e.ProcessorMask = MaskOf(cpus);
        if (!e.ProcessorMask)
            continue;
        e.Relationship = RelationProcessorCore;
        // More than one logical processor on a core means that they share it, which the flag tells
        // the caller.
        e.ProcessorCore.Flags = cpus.size() > 1 ? LTP_PC_SMT : 0;
        entries.push_back(e);
    }
    for (const auto& [id, cpus] : t.packages) {
        SYSTEM_LOGICAL_PROCESSOR_INFORMATION e{};
        e.ProcessorMask = MaskOf(cpus);
        if (!e.ProcessorMask)
            continue;
        e.Relationship = RelationProcessorPackage;
        entries.push_back(e);
    }
    const auto needed = static_cast<DWORD>(entries.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!Buffer || *ReturnedLength < needed) {
        *ReturnedLength = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(entries.begin(), entries.end(), Buffer);
    *ReturnedLength = needed;
    return TRUE;
}

namespace win {

// regs receive EAX, EBX, ECX and EDX in that order. They are zeroed first, so a failed call reads
// as "no feature bits set"; IsProcessorFeaturePresent depends on that, as it does not look at the
// result.
bool Cpuid(unsigned leaf, unsigned subleaf, unsigned regs[4])
{
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if NORV_HAVE_CPUID
    // The basic and the extended leaves (from 0x80000000) each have their own highest number, so
    // the top bit of leaf selects which limit to ask for. A leaf above the limit may return
    // unrelated data.
    const unsigned max = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (max == 0 || leaf > max)
        return false;
    __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
    return true;
#else
    (void)leaf;
    (void)subleaf;
    return false;
#endif
}

std::string GetCpuVendor()
{
    unsigned r[4];
    if (!Cpuid(0, 0, r))
        return {};
    char text[13];
    // The twelve letters come in the order EBX, EDX, ECX, which is why r[3] is copied before r[2].
    std::memcpy(text, &r[1], 4);
    std::memcpy(text + 4, &r[3], 4);
    std::memcpy(text + 8, &r[2], 4);
    text[12] = '\0';
    return text;
}

std::string GetCpuBrand()
{
    std::string brand;
    // Three leaves of 16 bytes make up the 48-byte name. If one is missing the result is empty,
    // never a partial name.
    for (unsigned leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        unsigned r[4];
        if (!Cpuid(leaf, 0, r))
            return {};
        char part[16];
        std::memcpy(part, r, 16);
        brand.append(part, 16);
    }
    // The name may be filled up with NULs at the end and spaces at either side; both are cut off.
    // A name of spaces alone gives an empty string.
    brand = brand.substr(0, brand.find('\0'));
    const auto first = brand.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return brand.substr(first, brand.find_last_not_of(' ') - first + 1);
}

} // namespace win

namespace {

#if NORV_HAVE_CPUID
// XCR0 as the system set it: which register states it saves, so which vector extensions may be
// used.
unsigned long long EnabledRegisterStates()
{
    unsigned r[4];
    // The bit says that the system has enabled XSAVE. Without it xgetbv raises an
    // invalid-instruction fault, so the test has to come first.
    if (!win::Cpuid(1, 0, r) || !(r[2] & (1u << 27)))  // OSXSAVE
        return 0;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<unsigned long long>(hi) << 32) | lo;
}
#endif

} // namespace

BOOL IsProcessorFeaturePresent(DWORD feature)
{
#if NORV_HAVE_CPUID
    unsigned l1[4], l7[4], ext[4];
    win::Cpuid(1, 0, l1);
    win::Cpuid(7, 0, l7);
    win::Cpuid(0x80000001u, 0, ext);
    const unsigned edx = l1[3], ecx = l1[2];
    auto bit = [](unsigned reg, int n) { return (reg >> n) & 1u ? TRUE : FALSE; };
    const unsigned long long xcr0 = EnabledRegisterStates();
    // Bits 1 and 2 are the SSE and AVX registers, bits 5 to 7 the three AVX-512 states. A
    // processor may offer the instructions while the system does not save their registers; they
    // fault then, so the AVX answers need both the processor's bit and this state.
    const bool avxState = (xcr0 & 0x6) == 0x6;
    const bool avx512State = avxState && (xcr0 & 0xE0) == 0xE0;
    switch (feature) {
    case PF_COMPARE_EXCHANGE_DOUBLE: return bit(edx, 8);
    case PF_MMX_INSTRUCTIONS_AVAILABLE: return bit(edx, 23);
    case PF_XMMI_INSTRUCTIONS_AVAILABLE: return bit(edx, 25);
    case PF_3DNOW_INSTRUCTIONS_AVAILABLE: return bit(ext[3], 31);
    case PF_RDTSC_INSTRUCTION_AVAILABLE: return bit(edx, 4);
    case PF_PAE_ENABLED: return bit(edx, 6);
    case PF_XMMI64_INSTRUCTIONS_AVAILABLE: return bit(edx, 26);
    case PF_NX_ENABLED: return bit(ext[3], 20);
    case PF_SSE3_INSTRUCTIONS_AVAILABLE: return bit(ecx, 0);
    case PF_COMPARE_EXCHANGE128: return bit(ecx, 13);
    case PF_XSAVE_ENABLED: return bit(ecx, 27);
    case PF_RDRAND_INSTRUCTION_AVAILABLE: return bit(ecx, 30);
    case PF_RDTSCP_INSTRUCTION_AVAILABLE: return bit(ext[3], 27);
    case PF_SSSE3_INSTRUCTIONS_AVAILABLE: return bit(ecx, 9);
    case PF_SSE4_1_INSTRUCTIONS_AVAILABLE: return bit(ecx, 19);
    case PF_SSE4_2_INSTRUCTIONS_AVAILABLE: return bit(ecx, 20);
    case PF_AVX_INSTRUCTIONS_AVAILABLE: return avxState && bit(ecx, 28);
    case PF_AVX2_INSTRUCTIONS_AVAILABLE: return avxState && bit(ecx, 28) && bit(l7[1], 5);
    case PF_AVX512F_INSTRUCTIONS_AVAILABLE: return avx512State && bit(l7[1], 16);
    // Unknown feature numbers count as absent, as does every feature where there is no CPUID.
    default: return FALSE;
    }
#else
    (void)feature;
    return FALSE;
#endif
}

// ---- memory -----------------------------------------------------------------------------------

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer)
{
    // The caller has to set dwLength beforehand; another size means a structure of a different
    // layout.
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::ifstream in("/proc/meminfo");
    std::map<std::string, ULONGLONG> kb;
    std::string name;
    ULONGLONG value;
    std::string unit;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Lines look like "MemTotal: 16000000 kB": the colon is cut from the name and the unit is
        // not read. Lines without a number in second place are passed over.
        if (fields >> name >> value) {
            if (!name.empty() && name.back() == ':')
                name.pop_back();
            kb[name] = value;
        }
    }
    if (!kb.count("MemTotal")) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const ULONGLONG total = kb["MemTotal"] * 1024;
    // Where the kernel gives no MemAvailable, free plus cached memory serves as an estimate.
    const ULONGLONG avail =
        (kb.count("MemAvailable") ? kb["MemAvailable"] : kb["MemFree"] + kb["Cached"]) * 1024;
    lpBuffer->ullTotalPhys = total;
    // Held to the total, as the unsigned subtraction for dwMemoryLoad would wrap otherwise. With
    // 16000000 kB in all and 4000000 available the load is 75.
    lpBuffer->ullAvailPhys = std::min(avail, total);
    lpBuffer->dwMemoryLoad =
        total ? static_cast<DWORD>((total - lpBuffer->ullAvailPhys) * 100 / total) : 0;
    // The page file figures count physical memory and swap together. A missing swap line reads as
    // 0, since the map creates the entry.
    lpBuffer->ullTotalPageFile = total + kb["SwapTotal"] * 1024;
    lpBuffer->ullAvailPageFile = lpBuffer->ullAvailPhys + kb["SwapFree"] * 1024;

    // The user address space is taken as 128 TB in a 64-bit program and 2 GB in a 32-bit one; what
    // the process has mapped (VmSize, in kB) is subtracted. An unreadable status file counts as
    // nothing used.
    const ULONGLONG space = sizeof(void*) == 8 ? (1ull << 47) : (1ull << 31);
    ULONGLONG used = 0;
    std::ifstream status("/proc/self/status");
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            used = std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    lpBuffer->ullTotalVirtual = space;
    lpBuffer->ullAvailVirtual = used < space ? space - used : 0;
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

// ---- names --------------------------------------------------------------------------------------

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize)
{
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    // One byte less than the buffer, so that the zeroed last byte ends the name even if it was
    // truncated.
    if (::gethostname(host, sizeof host - 1) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::string name = host;
    name = name.substr(0, name.find('.'));
    if (!lpBuffer || name.size() + 1 > *nSize) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

// Unlike GetComputerNameA, the length includes the final NUL on success as well: "ann" reports 4
// either way.
BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer)
{
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    std::vector<char> buffer(16384);
    passwd pw;
    passwd* result = nullptr;
    // The strings of pw lie inside buffer, so the name is copied out while that still exists. An
    // entry too large for it makes the call fail, and the environment is asked instead.
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_name)
        name = result->pw_name;
    if (name.empty()) {
        if (const char* v = std::getenv("LOGNAME"))
            name = v;
        else if (const char* u = std::getenv("USER"))
            name = u;
    }
    if (name.empty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), needed);
    *pcbBuffer = needed;
    return TRUE;
}

// ---- power ---------------------------------------------------------------------------------------

namespace {
// One state per thread, starting as plain "continuous". Only values with that flag are ever
// stored, so the previous state that SetThreadExecutionState returns is never 0, which Windows
// callers take as failure.
thread_local EXECUTION_STATE t_executionState = ES_CONTINUOUS;

// Joins the names of the known flags: continuous and display required give "continuous + display
// required". Other bits are not named, and "none" means that no known one was set.
std::string DescribeExecutionState(EXECUTION_STATE s)
{
    std::string text;
    auto add = [&](EXECUTION_STATE bit, const char* name) {
        if (s & bit) {
            if (!text.empty())
                text += " + ";
            text += name;
        }
    };
    add(ES_CONTINUOUS, "continuous");
    add(ES_SYSTEM_REQUIRED, "system required");
    add(ES_DISPLAY_REQUIRED, "display required");
    add(ES_AWAYMODE_REQUIRED, "away mode required");
    add(ES_USER_PRESENT, "user present");
    return text.empty() ? "none" : text;
}
} // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags)
{
    const EXECUTION_STATE previous = t_executionState;
    // Without the continuous flag a request is a single nudge and leaves the stored state as it
    // was.
    if (esFlags & ES_CONTINUOUS)
        t_executionState = esFlags;
    win::ReportDiagnostic("execution state " + DescribeExecutionState(esFlags) +
                          " requested; power management is left as the system has it");
    return previous;
}

// ---- display modes --------------------------------------------------------------------------------

namespace {
// Guards g_display. It is copied whole in both directions under the lock, so a reader cannot see
// the width of one mode with the height of another.
std::mutex g_displayLock;
win::DisplayMode g_display;
} // namespace

namespace win {

void SetCurrentDisplayMode(const DisplayMode& mode)
{
    std::scoped_lock lock(g_displayLock);
    g_display = mode;
}

DisplayMode GetCurrentDisplayMode()
{
    std::scoped_lock lock(g_displayLock);
    return g_display;
}

} // namespace win

BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, LPDEVMODEA lpDevMode)
{
    // Only the default display is known, so a device name has to be null or empty.
    if (!lpDevMode || (lpszDeviceName && *lpszDeviceName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The mode list has one entry, number 0, equal to the current mode. A caller that counts
    // upward gets it and then stops at 1 with FALSE.
    if (iModeNum != ENUM_CURRENT_SETTINGS && iModeNum != ENUM_REGISTRY_SETTINGS && iModeNum != 0) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const win::DisplayMode mode = win::GetCurrentDisplayMode();
    // Kept across the memset, because it is the caller's statement of how many extra bytes follow
    // the structure. Those bytes are not touched.
    const WORD driverExtra = lpDevMode->dmDriverExtra;
    std::memset(lpDevMode, 0, sizeof *lpDevMode);
    lpDevMode->dmSize = sizeof(DEVMODEA);
    lpDevMode->dmDriverExtra = driverExtra;
    lpDevMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    lpDevMode->dmBitsPerPel = mode.bitsPerPixel;
    lpDevMode->dmPelsWidth = mode.width;
    lpDevMode->dmPelsHeight = mode.height;
    lpDevMode->dmDisplayFrequency = mode.frequency;
    return TRUE;
}

// Asking for the mode already set succeeds, so a program that only confirms its mode goes on; a
// request for another one is reported and fails. dwFlags makes no difference.
LONG ChangeDisplaySettingsA(LPDEVMODEA lpDevMode, DWORD /*dwFlags*/)
{
    if (!lpDevMode)
        return DISP_CHANGE_SUCCESSFUL;  // back to the stored mode, which was never left
    if (lpDevMode->dmSize < sizeof(DEVMODEA))
        return DISP_CHANGE_BADPARAM;
    const win::DisplayMode mode = win::GetCurrentDisplayMode();
    const DWORD f = lpDevMode->dmFields;
    // A member counts only if its bit in dmFields is set; the others match whatever they hold.
    // With a current mode of 1920x1080, a request giving only that width succeeds, and so does one
    // with no bits set.
    const bool same = (!(f & DM_BITSPERPEL) || lpDevMode->dmBitsPerPel == mode.bitsPerPixel) &&
                      (!(f & DM_PELSWIDTH) || lpDevMode->dmPelsWidth == mode.width) &&
                      (!(f & DM_PELSHEIGHT) || lpDevMode->dmPelsHeight == mode.height) &&
                      (!(f & DM_DISPLAYFREQUENCY) ||
                       lpDevMode->dmDisplayFrequency == mode.frequency);
    if (same)
        return DISP_CHANGE_SUCCESSFUL;
    // Not empty in the message, since a mismatch needs at least one of these four bits. Width and
    // height are printed as a pair even when only one of them was asked for.
    std::string asked;
    if (f & (DM_PELSWIDTH | DM_PELSHEIGHT))
        asked += " " + std::to_string(lpDevMode->dmPelsWidth) + "x" +
                 std::to_string(lpDevMode->dmPelsHeight);
    if (f & DM_BITSPERPEL)
        asked += " " + std::to_string(lpDevMode->dmBitsPerPel) + " bits";
    if (f & DM_DISPLAYFREQUENCY)
        asked += " " + std::to_string(lpDevMode->dmDisplayFrequency) + " Hz";
    win::ReportDiagnostic("display mode change to" + asked +
                          " refused: this program does not change display modes");
    return DISP_CHANGE_FAILED;
}
