// What a settings load may leave in the live sources, whatever the file held: sane shapes, a
// frame size and a rate a camera or a file can have, no source still marked loading, and only
// plausible frame sizes handed to the frame.
#pragma once

#include "fuzz_support.h"
#include "scene_fixture.h"
#include "vantor3/settings/fake_frame_steps.h"

namespace norv::fuzz {

// No camera or video file of the system runs near this rate.
constexpr int kRateBound = 100000;

inline void CheckLiveSources(const FakeLoadSteps& steps)
{
    for (int i = 0; i < 2; ++i) {
        FUZZ_CHECK(!IsSourceLoading(i));
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        QVX_ProcessorLock lock(*p);
        FUZZ_CHECK(ArenaIsSane(p->GetArena()));
        FUZZ_CHECK(PlausibleFrame(p->GetFrameWidth(), p->GetFrameHeight()));
        FUZZ_CHECK(p->GetFrameRate() >= 0 && p->GetFrameRate() <= kRateBound);
    }
    for (const auto& a : steps.announced)
        FUZZ_CHECK(PlausibleFrame(a[1], a[2]));
    for (const auto& a : steps.imposed)
        FUZZ_CHECK(PlausibleFrame(a[1], a[2]));
}

}  // namespace norv::fuzz
