// A text settings file loaded into the live sources by the main frame's loader: header and
// version checks, the compatibility pass and the full apply of every block.
#include "settings_checks.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/loadtext.h"
#include "vantor3/settings/settingstextreader.h"

NORV_FUZZ_LINE_MUTATIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = norv::fuzz::Scratch::Get().Write("settings.txt", data, size);
    norv::fuzz::BuildLiveScene();
    int rateBefore[2] = {};
    for (int i = 0; i < 2; ++i)
        rateBefore[i] = GetSourceProcessor(i)->GetFrameRate();
    for (int v = 0; v < kVisualizViewCount; ++v) {
        g_VisualizStruct[v].SetDefaults();
        g_VisualizPhotoStruct[v].SetDefaults();
    }
    RecordingPrompts prompts;
    FakeLoadSteps steps;
    TextSettingsLoadOptions options;
    options.edition = CVantorEdition::BuiltIn();
    options.slotCount = 2;
    options.configuration = VideoConfiguration::Files;
    options.prompts = &prompts;
    options.steps = &steps;
    SettingsTextReader reader;
    std::string current;
    CheckTextSettingsCompatibility(reader, path, options);
    const bool loaded = LoadTextSettingsFile(reader, path, options, current);
    norv::fuzz::CheckLiveSources(steps);
    // A load that reports success took a frame size a camera or a file can have.
    FUZZ_CHECK(!loaded || norv::fuzz::PlausibleFrame(reader.frameWidth, reader.frameHeight));
    // ... and a rate a source can run at, or none (the sources kept theirs).
    for (int i = 0; i < 2 && loaded; ++i) {
        const int rate = GetSourceProcessor(i)->GetFrameRate();
        FUZZ_CHECK(rate == rateBefore[i] || plausible::FrameRate(rate));
    }
    // A refused file is left as it was.
    if (!loaded)
        FUZZ_CHECK(norv::fuzz::SameBytes(path, data, size));
    return 0;
}
