// A photometry data file (.ktpt): opened and read record by record as the photometry export
// reads it, and its zone block read and applied to a live arena as a session's scene.
#include "arena_fixture.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/processing/sessionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = norv::fuzz::Scratch::Get().Write("Session0_465nm.ktpt", data, size);
    for (int fibers : {1, 4}) {
        QVX_PhotometryDataFile f;
        if (!f.Open(path, fibers))
            continue;
        FUZZ_CHECK(f.GetFiberCount() >= 0 && f.GetFiberCount() <= QVX_PhotometryDataFile::kMaxFibers);
        FUZZ_CHECK(f.GetFirstRecordPosition() >= 0 &&
                   static_cast<uint64_t>(f.GetFirstRecordPosition()) <= size);
        QVX_PhotometryDataFile::Record r;
        uint32_t n = 0;
        while (f.ReadRecord(r)) {
            FUZZ_CHECK(r.fibers.size() == static_cast<size_t>(f.GetFiberCount()));
            FUZZ_CHECK(++n <= f.GetRecordCount());
        }
    }
    std::vector<SessionSceneZone> zones;
    std::string error;
    if (DecodePhotometryZoneBlock(std::vector<uint8_t>(data, data + size), zones, &error)) {
        SessionScene scene;
        scene.zones = zones;
        norv::fuzz::ApplyAndCheck(scene);
    }
    return 0;
}
