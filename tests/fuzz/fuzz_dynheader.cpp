// The per-frame header of a recorded file: the header that describes the dynamic values, then
// one frame's block of values read through it.
#include "fuzz_support.h"
#include "vantor3/formats/dynheader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parts = norv::fuzz::SplitParts(data, size, 2);
    DynHeader h;
    if (!h.DecodeDynHeader(parts[0]))
        return 0;
    FUZZ_CHECK(h.BlockSize() <= DynHeader::kMaxBlockSize);
    h.MakeBuffers4DynValues();
    std::vector<uint8_t> block(parts[1]);
    block.resize(h.BlockSize());
    FUZZ_CHECK(h.LoadValues(block));
    h.GetTime();
    h.GetFrameNumber();
    h.GetEntry3000();
    h.GetEntry3001();
    for (int i = -1; i <= h.PositionCount(); ++i)
        h.GetPosition(i);
    for (int32_t id : h.EventIds())
        for (int i = -1; i <= h.GetEventCount(id); ++i)
            h.GetEventValue(id, i);
    return 0;
}
