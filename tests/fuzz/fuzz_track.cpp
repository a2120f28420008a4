// A session's track file (.kttk): opened and read as the exports and the analysis read it, and
// every point converted as the exports convert it (missing points skipped, y turned upward,
// scaled by the source's calibration) against a source with an arena.
#include "scene_fixture.h"
#include "fuzz_support.h"
#include "vantor3/experiments/jobcommon_internal.h"
#include "vantor3/experiments/trackfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool built = (norv::fuzz::BuildLiveScene(), true);
    (void)built;
    const std::string path = norv::fuzz::Scratch::Get().Write("Session0.kttk", data, size);
    QVX_TrackFile f;
    if (!f.Open(path))
        return 0;
    const QVX_TrackFileHeader& h = f.Header();
    FUZZ_CHECK(h.points >= 0 && h.points <= QVX_TrackHeader::kMaxPoints);
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    QVX_TrackRecord r;
    for (int n = 0; n < 4096 && f.ReadNext(r); ++n) {
        for (size_t i = 0; i + 1 < r.xy.size(); i += 2) {
            for (QVX_SourceProcessor* q : {static_cast<QVX_SourceProcessor*>(nullptr), p}) {
                for (bool calibrate : {false, true}) {
                    float x = 0, y = 0;
                    if (qvx_jobs::ConvertPoint(q, r.xy[i], r.xy[i + 1], calibrate, x, y))
                        FUZZ_CHECK(std::isfinite(x) && std::isfinite(y));
                }
            }
        }
    }
    std::vector<QVX_TrackRecord> some;
    f.ReadRecords(0, 16, some);
    return 0;
}
