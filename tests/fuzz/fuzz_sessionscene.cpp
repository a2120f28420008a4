// A session's own scene file (.ktsc): read, then applied to a live arena with its zones.
#include "arena_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    SessionScene scene;
    std::string error;
    if (!DecodeSessionScene(bytes, scene, &error))
        return 0;
    // What the reader accepted is written back to the same bytes, but for the header's reserved
    // word: the reader ignores it and the writer writes 0.
    std::vector<uint8_t> canonical = bytes;
    canonical[6] = canonical[7] = 0;
    FUZZ_CHECK(EncodeSessionScene(scene) == canonical);
    norv::fuzz::ApplyAndCheck(scene);
    return 0;
}
