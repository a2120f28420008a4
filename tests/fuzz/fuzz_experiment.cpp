// An experiment's files: the session index (.ktif), the experiment file with the sessions the
// index lists (.ktxf), the overlay list (.ktov) and the included-sessions list. One input holds
// the four, in that order, split at the part mark.
#include "fuzz_support.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"

NORV_FUZZ_LINE_MUTATIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parts = norv::fuzz::SplitParts(data, size, 4);
    std::string error;
    std::vector<SessionIndexEntry> index;
    if (!DecodeSessionIndex(parts[0], index, &error))
        index.clear();
    for (int headerFormat : {0, 3}) {
        QVX_Experiment e;
        DecodeExperimentFile(parts[1], index, headerFormat, e, &error);
    }
    std::vector<QVX_Overlay> overlays;
    DecodeOverlayList(parts[2], overlays, &error);
    std::vector<std::int32_t> numbers;
    DecodeIncludedSessions(parts[3], numbers, &error);
    return 0;
}
