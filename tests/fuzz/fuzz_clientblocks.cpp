// The client library's views of the recording server's shared blocks: the data ring mapped
// from a file and read as the ring readers read it, and the parameter block read field by field
// as the exports read it. One input holds the ring, then the start of the parameter block (the
// rest of the block is zero), split at the part mark.
#include "fuzz_support.h"
#include "norvclient/shared_blocks.h"

using namespace norvclient;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parts = norv::fuzz::SplitParts(data, size, 2);

    const std::string ringPath = norv::fuzz::Scratch::Get().Write("ring.blk", parts[0]);
    MappedBlock block;
    if (block.Open(ringPath) == 0 && block.Map(kRingHeaderBytes) == 0) {
        block.Close();
        RingState ring;
        if (ring.Attach(block.data(), block.size())) {
            const std::int32_t recordSize = ring.recordSize();
            for (std::int32_t maximum : {1, 1000, 0}) {
                const RingState::Take t = ring.Next(maximum);
                FUZZ_CHECK(t.begin <= t.end || t.end == 0);
                FUZZ_CHECK(t.lost >= 0);
                for (std::int64_t n = t.begin; n < t.end && n < t.begin + 1000; ++n) {
                    const std::uint8_t* r = ring.Record(n);
                    FUZZ_CHECK(r >= block.data() + kRingHeaderBytes);
                    FUZZ_CHECK(r + recordSize <= block.data() + block.size());
                }
            }
        }
    }

    std::vector<uint8_t> params(parts[1]);
    params.resize(kParameterBlockBytes, 0);
    ParameterView p;
    p.Attach(params.data());
    for (int ch = 1; ch <= kDspChannels; ++ch)
        p.DspWord(ch, 0);
    for (int c = 0; c < kContinuousChannels; ++c) {
        TotalGain(p.ContinuousWord(c, 40), p.ContinuousWord(c, 48));
        const float v = VoltageScaler(p.ContinuousWord(c, 40), p.ContinuousWord(c, 48));
        FUZZ_CHECK(std::isfinite(v) && v >= 0.0f);
    }
    char name[32] = {};
    for (int e = 0; e < kEvents; ++e)
        p.Name31(kEventBase + kEventBytes * static_cast<std::size_t>(e), name);
    return 0;
}
