// A binary settings store: loaded into the live sources by the main frame's loader, then
// updated in place record by record as the overlay commands do.
#include "settings_checks.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/processorstore.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/settingscmds.h"

#include <filesystem>

using namespace settings;

namespace {

SettingsCommandContext Context(ProcessorStoreOwners& owners)
{
    SettingsCommandContext c;
    c.edition = CVantorEdition::BuiltIn();
    c.sourceCount = 2;
    c.overlay.hasExperiment = true;
    c.overlay.experimentName = std::string(1, 'E');
    c.overlay.root = norv::fuzz::Scratch::Get().path().string();
    c.overlay.hasOverlay = true;
    c.values = &owners;
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    norv::fuzz::BuildLiveScene();
    ProcessorStoreOwners owners;
    SettingsCommandContext c = Context(owners);
    const std::string path = OverlayStorePath(c.overlay, true);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        const std::filesystem::path p(path);
        norv::fuzz::Scratch::Get().Write(std::filesystem::relative(p, norv::fuzz::Scratch::Get().path()).string(),
                                         data, size);
    }

    SettingsIndex loadIndex;
    SettingsBinaryReader reader(loadIndex, BinaryReaderOptions{});
    BinarySettingsLoadOptions o;
    o.edition = c.edition;
    o.sourceCount = 2;
    o.configuration = VideoConfiguration::Files;
    RecordingPrompts prompts;
    o.prompts = &prompts;
    FakeLoadSteps steps;
    o.steps = &steps;
    o.target = &owners;
    std::string current;
    const bool loaded = LoadBinarySettingsFile(reader, path, o, current);
    norv::fuzz::CheckLiveSources(steps);
    // A load that reports success took frame sizes a camera or a file can have.
    for (int slot = 0; loaded && slot < 2; ++slot)
        FUZZ_CHECK(norv::fuzz::PlausibleFrame(reader.StoredFrameWidth(slot), reader.StoredFrameHeight(slot)));

    // An update of a damaged store fails or changes only what it names; it never grows the file
    // by more than the records it appends.
    SettingsIndex index;
    SettingsCommands commands(index);
    commands.SetIndexedStore("");
    commands.UpdateOverlaySettingsRecord(c, 10022, 0, -1, -1);
    std::error_code ec;
    const auto after = std::filesystem::file_size(path, ec);
    FUZZ_CHECK(ec || after <= size + 4096);
    return 0;
}
