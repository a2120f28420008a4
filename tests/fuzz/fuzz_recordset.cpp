// A recorded file's settings chunk: the record set read from it, then applied to the view that
// opened the file, with its 3D records applied to a calibration engine of its own.
#include "fuzz_support.h"
#include "scene_fixture.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/settings/fake_frame_steps.h"
#include "vantor3/settings/loadedsettings.h"

#include <algorithm>

using namespace settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    MemoryStream in(input);
    SettingsRecordSet set;
    const auto outcome = set.ReadAll(in);
    // The records read are the input's bytes, one after another, from the start.
    MemoryStream out;
    for (size_t i = 0; i < set.Size(); ++i)
        set.At(i)->Write(out);
    FUZZ_CHECK(out.Length() <= input.size());
    FUZZ_CHECK(std::equal(out.Contents().begin(), out.Contents().end(), input.begin()));
    if (outcome.damaged)
        FUZZ_CHECK(outcome.offset == out.Length());

    norv::fuzz::BuildLiveScene();
    CTavima target(640, 480, 50);
    CMetr3D metr;
    SettingsRecordApplier applier;
    SettingsRecordApplier::Options o;
    o.edition = CVantorEdition::BuiltIn();
    o.trigBoxOpen = false;
    applier.SetOptions(o);
    FakeLoadedSteps steps;
    LoadedSettingsHooks h(steps);
    h.useGlobal3D = false;
    h.tavima = &target;
    h.metr = &metr;
    RecordingPrompts prompts;
    h.prompts = &prompts;
    ApplyLoadedSettingsToView(applier, 0, &set, {4, 0, 0, 0}, h);

    FUZZ_CHECK(!IsSourceLoading(0));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    FUZZ_CHECK(p != nullptr);
    {
        QVX_ProcessorLock lock(*p);
        FUZZ_CHECK(norv::fuzz::ArenaIsSane(p->GetArena()));
        FUZZ_CHECK(norv::fuzz::PlausibleFrame(p->GetFrameWidth(), p->GetFrameHeight()));
        // Whatever the counts said, the scene holds no more than the records could give.
        FUZZ_CHECK(p->GetZoneCount() <= static_cast<int>(set.Size()) + 2);
    }
    for (int c = 0; c < CTavima::kViews; ++c)
        FUZZ_CHECK(target.poseRows[c].rows <= CTavima::kMaxSnapshots + 2);
    return 0;
}
