// A recording volume for the processing tests that record: NTFS with a terabyte free, so the
// recorder's space checks always pass.
#pragma once

#include "vantor3/recording/recorderdata.h"

#include <cstdint>
#include <string>

class RoomyVolume : public IRecordingVolume {
public:
    bool GetFileSystemName(const std::string&, std::string& name) override
    {
        name = "NTFS";
        return true;
    }
    bool GetTotalFreeBytes(const std::string&, uint64_t& bytes) override
    {
        bytes = 1000000000000ull;
        return true;
    }
};
