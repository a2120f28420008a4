// CCpuInfo: processor identification. The core count comes from the system's logical-processor
// information (processor-core entries); the instruction-set flags from the processor-feature
// query; vendor and brand texts from the processor itself where it tells them.
// Detect() reads the machine; Current() is the process-wide identification, taken once (the
// processor-identification step of the start-up) and read-only afterwards, so any thread may
// read it. Tests build a CCpuInfo with chosen values instead.
#pragma once

#include <string>

class CCpuInfo {
public:
    struct Features {
        bool mmx = false;
        bool sse = false;
        bool sse2 = false;
        bool sse3 = false;
        bool ssse3 = false;
    };

    // An unknown processor: one core, no instruction-set flags, empty texts.
    CCpuInfo() = default;
    CCpuInfo(int coreCount, int logicalCount, const Features& features, std::string vendor = {},
             std::string brand = {});

    static CCpuInfo Detect();
    static const CCpuInfo& Current();

    // Physical cores; 1 when the logical-processor information is not available.
    int GetCoreCount() const { return coreCount_; }
    // Logical processors (hardware threads); at least the core count.
    int GetLogicalProcessorCount() const { return logicalCount_; }
    const std::string& GetVendor() const { return vendor_; }
    const std::string& GetBrand() const { return brand_; }
    const Features& GetFeatures() const { return features_; }
    bool HasMMX() const { return features_.mmx; }
    bool HasSSE() const { return features_.sse; }
    bool HasSSE2() const { return features_.sse2; }
    bool HasSSE3() const { return features_.sse3; }
    bool HasSSSE3() const { return features_.ssse3; }

    // The processor the application needs: at least two cores and MMX, SSE, SSE2, SSE3, SSSE3.
    bool MeetsRequirements() const;
    // The missing instruction sets, comma-separated ("SSE3, SSSE3"); empty when none is missing.
    std::string MissingInstructionSets() const;
    // One line for the log: vendor, brand, cores, logical processors and the flags.
    std::string Describe() const;

private:
    int coreCount_ = 1;
    int logicalCount_ = 1;
    Features features_;
    std::string vendor_;
    std::string brand_;
};
