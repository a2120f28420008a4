// A video file opened for playback: the program's own recordings (an ".AVI" name, the private
// chunks and the indexes) read frame by frame with their per-frame data, any other file read
// sequentially through the decoder.
#include "fuzz_support.h"
#include "vantor3/recording/avireader.h"

NORV_FUZZ_CUT_MUTATIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = norv::fuzz::Scratch::Get().Write("Session0.AVI", data, size);
    CAviReader r;
    r.Open(path);
    if (!r.IsOpenedOk())
        return 0;
    // A private chunk is either absent (-1: a file the decoder alone reads, or a recording whose
    // header walk ended before its private list) or a copy that fits in the file; an own
    // recording has both.
    for (const int32_t chunk : {r.GetSettingsSize(), r.GetDescriptionSize()}) {
        FUZZ_CHECK(chunk == -1 || (chunk >= 0 && static_cast<size_t>(chunk) <= size));
        FUZZ_CHECK(chunk >= 0 || !r.IsOwnRecording());
    }
    FUZZ_CHECK(r.GetFrameCount() >= 0);
    // However many frames a header claims, each takes at least a chunk head of the file.
    FUZZ_CHECK(static_cast<uint64_t>(r.GetFrameCount()) <= size / 8);
    const int64_t w = r.GetWidth(), h = r.GetHeight();
    FUZZ_CHECK(w > 0 && h > 0 && w <= 16384 && h <= 16384);
    std::vector<uint8_t> bgr(static_cast<size_t>(w * h * 3));
    std::vector<uint8_t> frameData(4096);
    int32_t got = 0;
    const int32_t frames = std::min<int32_t>(r.GetFrameCount(), 4);
    for (int32_t i : {0, frames - 1, r.GetFrameCount(), -1}) {
        r.ReadFrameData(frameData.data(), static_cast<int32_t>(frameData.size()), &got, i);
        FUZZ_CHECK(got >= 0 && got <= static_cast<int32_t>(frameData.size()));
    }
    for (int32_t i = 0; i < frames; ++i) {
        r.ReadFrame(bgr.data(), frameData.data(), static_cast<int32_t>(frameData.size()), &got, i);
        FUZZ_CHECK(got >= 0 && got <= static_cast<int32_t>(frameData.size()));
    }
    for (int k = 0; k < 4 && r.ReadNextFrame(bgr.data()) == CAviReader::kReadOk; ++k) {
    }
    return 0;
}
