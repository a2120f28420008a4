/*
 * Detect() takes the counts from CountProcessors, asks the system for five feature flags, and
 * passes both with the vendor and brand texts to the constructor, which corrects counts that are
 * too low. Current() runs Detect() on its first call and returns the same object afterwards.
 * MissingInstructionSets() is the one list of required sets: MeetsRequirements() tests it for
 * emptiness and Describe() prints it, so a set added there changes both.
 */
#include "vantor3/core/cpuinfo.h"

#include "platform/win/sysinfo.h"

#include <algorithm>
#include <vector>

namespace {

// Counts the processor-core entries of the logical-processor information; 0 when unavailable.
void CountProcessors(int& cores, int& logical)
{
    cores = 0;
    logical = 0;
    DWORD length = 0;
    // This first call only asks for the size, so failing with ERROR_INSUFFICIENT_BUFFER is the
    // expected result. Success, another error or a zero length leaves both counts at 0.
    if (GetLogicalProcessorInformation(nullptr, &length) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        length == 0)
        return;
    // One entry more than reported, so a length of 10 entries allocates 11. The spare covers a
    // division remainder or a list that grew by one between the two calls.
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
    length = static_cast<DWORD>(info.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(info.data(), &length))
        return;
    // The second call has set length to the bytes it returned, so the spare entry is not counted.
    const std::size_t count = length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION);
    for (std::size_t i = 0; i < count; ++i) {
        if (info[i].Relationship != RelationProcessorCore)
            continue;
        ++cores;
        // Each set bit is one hardware thread of this core: a mask of binary 1100 adds 2.
        ULONG_PTR mask = info[i].ProcessorMask;
        while (mask) {
            logical += static_cast<int>(mask & 1u);
            mask >>= 1;
        }
    }
}

} // namespace

// Raises the counts where needed: 0 cores and 0 logical become 1 and 1, while 4 cores and 2
// logical become 4 and 4.
CCpuInfo::CCpuInfo(int coreCount, int logicalCount, const Features& features, std::string vendor,
                   std::string brand)
    : coreCount_(std::max(1, coreCount)), logicalCount_(std::max(std::max(1, coreCount), logicalCount)),
      features_(features), vendor_(std::move(vendor)), brand_(std::move(brand))
{
}

CCpuInfo CCpuInfo::Detect()
{
    int cores = 0, logical = 0;
    CountProcessors(cores, logical);
    Features f;
    f.mmx = IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) != FALSE;
    f.sse = IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != FALSE;
    f.sse2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
    f.sse3 = IsProcessorFeaturePresent(PF_SSE3_INSTRUCTIONS_AVAILABLE) != FALSE;
    f.ssse3 = IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE) != FALSE;
    const std::string vendor = win::GetCpuVendor();
    const std::string brand = win::GetCpuBrand();
    // No core entries: the information is not available, count one core.
    return CCpuInfo(cores > 0 ? cores : 1, logical, f, vendor, brand);
}

const CCpuInfo& CCpuInfo::Current()
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const CCpuInfo current = Detect();
    return current;
}

bool CCpuInfo::MeetsRequirements() const
{
    return coreCount_ >= 2 && MissingInstructionSets().empty();
}

std::string CCpuInfo::MissingInstructionSets() const
{
    std::string out;
    const auto add = [&out](bool present, const char* name) {
        if (present)
            return;
        if (!out.empty())
            out += ", ";
        out += name;
    };
    add(features_.mmx, "MMX");
    add(features_.sse, "SSE");
    add(features_.sse2, "SSE2");
    add(features_.sse3, "SSE3");
    add(features_.ssse3, "SSSE3");
    return out;
}

std::string CCpuInfo::Describe() const
{
    std::string out = "Processor: ";
    out += vendor_.empty() ? "unknown vendor" : vendor_;
    if (!brand_.empty())
        out += ", " + brand_;
    out += ", " + std::to_string(coreCount_) + " cores, " + std::to_string(logicalCount_) + " logical processors";
    const std::string missing = MissingInstructionSets();
    out += missing.empty() ? ", MMX SSE SSE2 SSE3 SSSE3" : ", missing " + missing;
    return out;
}
