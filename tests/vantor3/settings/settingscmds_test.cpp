// The main frame's settings commands on the engine side: whole saves through "name.tmp" with their
// messages, the overlay store updated record by record and read back, the guards of the
// auto-save, the background images named after the settings file, Save Settings and the factory
// defaults.
#include "fake_frame_steps.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/loadtext.h"
#include "vantor3/settings/savesettings.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/formats/storeformat.h"

#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>

using namespace settings;

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

bool IsReadOnly(const std::filesystem::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

class LogLines : public NorvLogSubscriber {
public:
    LogLines() { TheNorvLog().AddSubscriber(this); }
    ~LogLines() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::scoped_lock lock(m);
        lines.emplace_back(message);
    }
    bool Has(const std::string& text)
    {
        std::scoped_lock lock(m);
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    std::mutex m;
    std::vector<std::string> lines;
};

class FakeBackgrounds : public IBackgroundImages {
public:
    std::map<int, std::string> saved;
    std::map<int, bool> afterLoad;
    bool saveOk = true;
    bool IsTrackerSetUp(int source) override { return source != 1; }
    bool Save(int source, const std::string& path) override
    {
        saved[source] = path;
        return saveOk;
    }
    bool LoadStrict(int source, const std::string& path) override
    {
        return source == 0 && std::filesystem::exists(path);
    }
    void AfterLoad(int source, bool loaded) override { afterLoad[source] = loaded; }
};

class SaveUi : public ISaveSettingsUi {
public:
    bool answer = true;
    std::vector<std::string> questions;
    std::optional<std::string> ChooseSaveFile(const SaveSettingsDialog&) override { return std::nullopt; }
    bool AskYesNo(const std::string&, const std::string& text) override
    {
        questions.push_back(text);
        return answer;
    }
};

// Records every frame-side step of the factory defaults by name.
class StepLog final : public IFactoryDefaultsSteps {
public:
    std::vector<std::string> order;
    bool SuspendSources() override
    {
        order.push_back("suspend");
        return true;
    }
    void ResumeSources() override { order.push_back("resume"); }
    void StopMediaTimer() override { order.push_back("stop"); }
    void StartMediaTimer() override { order.push_back("start"); }
    void SetTrackingMode(int m) override { order.push_back("mode " + std::to_string(m)); }
    void DisconnectExternalSender() override { order.push_back("sender"); }
    void Refresh3DSetup() override { order.push_back("3d"); }
    void ResetStartStopConditions() override { order.push_back("conditions"); }
    void ResetTracker(int s) override
    {
        EXPECT_TRUE(IsSourceLoading(s));  // frames are skipped while the sources are reset
        order.push_back("tracker " + std::to_string(s));
    }
    void ResetTrigBoxConfiguration() override { order.push_back("trigbox"); }
    void SwitchFileMode() override { order.push_back("file mode"); }
    void ResetSourceSettings(int s) override { order.push_back("source " + std::to_string(s)); }
    void CloseAllVideoFiles() override { order.push_back("close files"); }
    void ApplyKeptFrameSize() override { order.push_back("frame size"); }
    void DeselectExperiment() override { order.push_back("deselect"); }
    void RefreshPanes(int s) override { order.push_back("panes " + std::to_string(s)); }
};

class SettingsCmdsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition::BuiltIn());
        p = CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        ASSERT_NE(p, nullptr);
        p->SetSourceType(kSourceTypeFile);
        ASSERT_TRUE(p->IsBehaviourView());
        QVX_ProcessorLock lock(*p);
        p->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);
        QVX_FreehandShape* f = p->AddArenaFreehand(0, QVX_OpDifference);
        f->AddPoint(10, 10);
        f->AddPoint(50, 10);
        f->AddPoint(30, 40);
        f->BuildContour();
        p->AddStaticZone()->SetName("Left");
        p->AddZoneRectangle(0, 200, 100, 10, 20, 0, QVX_OpUnion);
        p->RebuildScene();
        p->AddEvent();
        p->SetEventTarget(0, QVX_EventZone);
        p->SetEventZone(0, 0);

        c.edition = CVantorEdition::BuiltIn();
        c.configuration = VideoConfiguration::Files;
        c.sourceCount = 1;
        c.overlay.hasExperiment = true;
        c.overlay.experimentName = "Exp";
        c.overlay.hasOverlay = true;
        c.overlay.overlayId = 0;
        c.overlay.overlayName = "Master";
        c.overlay.root = dir.path().string();
        c.showStatus = [this](const std::string& s) { status = s; };
    }
    void TearDown() override
    {
        GlobalEventLists().DeleteAllGlobalEventCombs();
        GlobalEventLists().DeleteAllInputEvents();
        DestroyAllSources();
    }
    std::filesystem::path StorePath() const { return dir / "Exp" / "Overlays" / "0" / "Exp.ktst"; }
    std::vector<SettingsIndexEntry> Scanned(const std::filesystem::path& path)
    {
        SettingsIndex i;
        EXPECT_FALSE(i.Build(ReadFile(path)).damaged);
        return i.Entries();
    }
    int CountType(const std::vector<SettingsIndexEntry>& entries, uint16_t type)
    {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](auto& e) { return e.type == type; }));
    }

    norv::test::TempDir dir;
    QVX_SourceProcessor* p = nullptr;
    SettingsCommandContext c;
    SettingsIndex index;
    SettingsCommands commands{index};
    std::string status;
    LogLines log;
};

}  // namespace

TEST_F(SettingsCmdsTest, OverlayStoreIsSavedUpdatedInPlaceWithoutStaleCopiesAndReadsBack)
{
    ASSERT_TRUE(commands.SaveOverlaySettings(c));
    const std::filesystem::path path = StorePath();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_EQ(status, "Current Overlay: Master (saved read-only)");
    EXPECT_TRUE(log.Has("Overlay \"Master\" has been saved"));
    // The index is what the save produced: the file scanned anew gives the same entries.
    EXPECT_EQ(Scanned(path), index.Entries());
    const size_t savedSize = ReadFile(path).size();

    // Same size: rewritten where it lies; the read-only store stays read-only.
    p->GetZone(0)->SetName("Right");
    EXPECT_EQ(commands.UpdateOverlaySettingsRecord(c, 10076, 0, 0, -1), StoreUpdate::Rewritten);
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_EQ(ReadFile(path).size(), savedSize);

    // A freehand shape with more points changes its record's size, three times over: the
    // neighbours keep their bytes and the store never holds two copies of the shape.
    auto* f = dynamic_cast<QVX_FreehandShape*>(p->GetArena()->GetShape(1));
    ASSERT_NE(f, nullptr);
    for (int round = 0; round < 3; ++round) {
        f->AddPoint(60 + round, 60);
        EXPECT_NE(commands.UpdateOverlaySettingsRecord(c, 10028, 0, -1, 1), StoreUpdate::Failed) << commands.LastError();
        const std::vector<SettingsIndexEntry> scanned = Scanned(path);
        EXPECT_EQ(CountType(scanned, 10028), 1) << round;
        EXPECT_EQ(scanned, index.Entries()) << round;
    }
    EXPECT_EQ(ReadFile(path).size(), savedSize + 3 * 8);

    // A record the store lacks is appended once.
    p->AddEvent();
    EXPECT_EQ(commands.UpdateOverlaySettingsRecord(c, 10107, 0, 1, -1), StoreUpdate::Appended);
    EXPECT_EQ(commands.UpdateOverlaySettingsRecord(c, 10107, 0, 1, -1), StoreUpdate::Rewritten);
    EXPECT_EQ(CountType(Scanned(path), 10107), 2);

    // Cleared and loaded: the updated values come back.
    {
        QVX_ProcessorLock lock(*p);
        p->DeleteArena();
        p->DeleteAllEvents();
    }
    SettingsIndex loadIndex;
    SettingsBinaryReader reader(loadIndex, BinaryReaderOptions{});
    BinarySettingsLoadOptions o;
    o.edition = c.edition;
    o.configuration = VideoConfiguration::Files;
    RecordingPrompts prompts;
    o.prompts = &prompts;
    FakeLoadSteps steps;
    o.steps = &steps;
    std::string current;
    ASSERT_TRUE(LoadBinarySettingsFile(reader, path.string(), o, current)) << (prompts.shown.empty() ? "" : prompts.shown[0].text);
    // Playback stays still while the sources are rebuilt: the media timer is stopped around it.
    EXPECT_EQ(steps.timerStops, 1);
    EXPECT_TRUE(steps.timerRunning);
    EXPECT_GT(steps.sourceRefreshes, 0);
    EXPECT_EQ(steps.stepsWhileTimerRuns, 0);
    ASSERT_EQ(p->GetZoneCount(), 1);
    EXPECT_EQ(p->GetZone(0)->name, "Right");
    auto* loaded = dynamic_cast<QVX_FreehandShape*>(p->GetArena()->GetShape(1));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->points.size(), 6u);
    EXPECT_EQ(p->GetEventCount(), 2);
}

TEST_F(SettingsCmdsTest, GuardsAndOlderExperimentsDecideWhatTheAutoSaveWrites)
{
    // Under a guard nothing is touched.
    c.overlay.guarded = true;
    EXPECT_FALSE(commands.SaveOverlaySettings(c));
    EXPECT_EQ(commands.UpdateOverlaySettingsRecord(c, 10022, 0, -1, -1), StoreUpdate::Unchanged);
    commands.OnArenaAdded(c);
    EXPECT_FALSE(std::filesystem::exists(dir / "Exp"));
    c.overlay.guarded = false;
    c.overlay.hasExperiment = false;
    EXPECT_FALSE(commands.SaveOverlaySettings(c));
    EXPECT_FALSE(std::filesystem::exists(dir / "Exp"));

    // 4.1.2: the overlay folder, but the whole file as text on every change.
    c.overlay.hasExperiment = true;
    c.overlay.atLeast413 = false;
    EXPECT_EQ(commands.UpdateOverlaySettingsRecord(c, 10022, 0, -1, -1), StoreUpdate::Unchanged);
    const std::vector<uint8_t> text = ReadFile(StorePath());
    ASSERT_GT(text.size(), 10u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + 10), "//Kortana ");

    // Older than 4.1.2: one store for all overlays beside the experiment.
    c.overlay.atLeast412 = false;
    EXPECT_EQ(OverlayStorePath(c.overlay, false), (dir / "Exp" / "Exp.ktst").string());
    EXPECT_EQ(OverlayStorePath(c.overlay, true), StorePath().string());
    ASSERT_TRUE(commands.SaveOverlaySettings(c));
    EXPECT_TRUE(std::filesystem::exists(dir / "Exp" / "Exp.ktst"));
}

TEST_F(SettingsCmdsTest, FailedSaveKeepsTheOldFileAndIsReported)
{
    const std::filesystem::path path = dir / "a.txt";
    c.edition = CVantorEdition();  // a text edition
    ASSERT_TRUE(commands.SaveSettingsToFile(path.string(), c));
    EXPECT_TRUE(log.Has("Settings stored in the file \"" + path.string() + "\""));
    EXPECT_EQ(status, path.string() + " (saved read-only)");
    const std::vector<uint8_t> before = ReadFile(path);
    EXPECT_TRUE(IsReadOnly(path));
    // A read-only file is written again, and is read-only afterwards.
    p->GetZone(0)->SetName("Changed");
    ASSERT_TRUE(commands.SaveSettingsToFile(path.string(), c));
    EXPECT_NE(ReadFile(path), before);
    EXPECT_TRUE(IsReadOnly(path));

    // The temporary file cannot be made: the old file stays as it was, the failure is logged.
    const std::vector<uint8_t> kept = ReadFile(path);
    std::filesystem::create_directory(path.string() + ".tmp");
    p->GetZone(0)->SetName("Lost");
    EXPECT_FALSE(commands.SaveSettingsToFile(path.string(), c));
    EXPECT_EQ(ReadFile(path), kept);
    EXPECT_TRUE(log.Has("Unable to write file \"" + path.string() + "\". Possible read-only."));

    // A failed binary save leaves the index describing the old store.
    c.edition = CVantorEdition::BuiltIn();
    const std::filesystem::path store = dir / "b.ktst";
    ASSERT_TRUE(commands.SaveSettingsToFile(store.string(), c));
    const std::vector<SettingsIndexEntry> saved = index.Entries();
    std::filesystem::create_directory(store.string() + ".tmp");
    p->AddEvent();
    EXPECT_FALSE(commands.SaveSettingsToFile(store.string(), c));
    EXPECT_EQ(index.Entries(), saved);
}

TEST_F(SettingsCmdsTest, BackgroundImagesAreNamedAfterTheSettingsFile)
{
    EXPECT_EQ(MakeBackgroundImageName("C:\\S\\a.ktst", 2), "C:\\S\\a3.ktbg");
    EXPECT_EQ(MakeBinBackgroundImageName("C:\\S\\a.txt", 2), "C:\\S\\a3.bin");
    EXPECT_EQ(MakeBackgroundImageName(".kts", 0), "");
    EXPECT_EQ(MakeBackgroundImageName("a.ktst", -1), "");

    CreateSource(1)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    FakeBackgrounds images;
    c.backgrounds = &images;
    c.sourceCount = 2;
    c.edition = CVantorEdition();
    const std::string text = (dir / "s.txt").string();
    images.saveOk = false;
    ASSERT_TRUE(commands.SaveSettingsToFile(text, c));
    EXPECT_EQ(images.saved.size(), 1u);  // source 1's tracker has no background
    EXPECT_EQ(images.saved[0], (dir / "s1.bin").string());
    EXPECT_TRUE(log.Has("Unable to write file \"" + (dir / "s1.bin").string() + "\". Possible read-only."));

    // The store editions save the image of the source the processor names, beside the overlay.
    c.edition = CVantorEdition::BuiltIn();
    images.saved.clear();
    commands.OnBackgroundImageReady(c, 0);
    EXPECT_EQ(images.saved[0], (dir / "Exp" / "Overlays" / "0" / "Exp1.ktbg").string());

    // Loading: only images of the current size are taken; every source learns the outcome.
    std::ofstream((dir / "s1.bin")).put('x');
    EXPECT_EQ(LoadBackgroundImages(&images, text, 2, false), 1);
    EXPECT_TRUE(images.afterLoad[0]);
    EXPECT_FALSE(images.afterLoad[1]);
    EXPECT_TRUE(log.Has("Background image loaded from \"" + (dir / "s1.bin").string() + "\""));
}

TEST_F(SettingsCmdsTest, SaveSettingsAsksBeforeOverwritingAndFallsBackToSaveAs)
{
    SaveUi ui;
    int saveAs = 0;
    auto as = [&] { ++saveAs; };
    c.edition = CVantorEdition();
    const std::string path = (dir / "t.txt").string();
    RunSaveSettings(commands, c, path, ui, as);  // no such file yet
    EXPECT_EQ(saveAs, 1);
    EXPECT_TRUE(ui.questions.empty());
    std::ofstream(path) << "x";
    ui.answer = false;
    RunSaveSettings(commands, c, path, ui, as);
    EXPECT_EQ(saveAs, 2);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "File " + path + " exists. Overwrite it?");
    ui.answer = true;
    RunSaveSettings(commands, c, path, ui, as);
    EXPECT_EQ(saveAs, 2);
    EXPECT_EQ(ReadFile(path).at(0), '/');

    // Store editions: without an experiment Save Settings As, with one the overlay's store.
    c.edition = CVantorEdition::BuiltIn();
    c.overlay.hasExperiment = false;
    RunSaveSettings(commands, c, path, ui, as);
    EXPECT_EQ(saveAs, 3);
    c.overlay.hasExperiment = true;
    RunSaveSettings(commands, c, path, ui, as);
    EXPECT_TRUE(std::filesystem::exists(StorePath()));
}

TEST_F(SettingsCmdsTest, AnExperimentWithoutAnAbsoluteDataFolderIsNeverSavedIntoTheCurrentFolder)
{
    // The current folder is the test's own for the while, so a store written relative to it
    // would show up there instead of in the folder the tests run in.
    struct CurrentFolder {
        explicit CurrentFolder(const std::filesystem::path& p) : old(std::filesystem::current_path())
        {
            std::filesystem::current_path(p);
        }
        ~CurrentFolder() { std::filesystem::current_path(old); }
        std::filesystem::path old;
    };
    const std::filesystem::path here = dir / "current";
    std::filesystem::create_directories(here);
    CurrentFolder inside(here);
    SaveUi ui;
    int saveAs = 0;
    c.overlay.experimentName = "Mouse A";
    for (const char* root : {"", "data", "./data"}) {
        SCOPED_TRACE(root);
        c.overlay.root = root;
        for (bool atLeast412 : {false, true}) {
            c.overlay.atLeast412 = atLeast412;
            EXPECT_EQ(OverlayStorePath(c.overlay, false), "");
            EXPECT_EQ(OverlayStorePath(c.overlay, true), "");
            EXPECT_FALSE(commands.SaveOverlaySettings(c));
            RunSaveSettings(commands, c, "", ui, [&] { ++saveAs; });
            EXPECT_EQ(commands.UpdateOverlaySettingsRecord(c, 10022, 0, -1, -1), StoreUpdate::Unchanged);
        }
    }
    EXPECT_EQ(saveAs, 0);
    EXPECT_TRUE(std::filesystem::is_empty(here));
    EXPECT_TRUE(log.Has("The settings of experiment \"Mouse A\" are not saved: its data folder \"\" is not an "
                        "absolute folder"));
}

TEST_F(SettingsCmdsTest, FactoryDefaultsResetTheSourcesAndEndWithAnEmptySettingsFile)
{
    AddGlobalEventComb();
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::scoped_lock lock(lists.GetLock());
        QVX_EventGlobal o = lists.GetEventOptions();
        o.maxWaitTime = 9;
        o.interruptOnDisappear = 0;
        lists.SetEventOptions(o);
    }
    p->SetLedActive(0, true);
    p->SetBodyThreshold(77);
    p->SetJitterDetection(true);
    p->GetLedConnections().AddConnection();
    StepLog h;
    std::string current = "C:\\S\\a.ktst";
    c.configuration = VideoConfiguration::Cameras;
    c.trigBoxOpen = true;
    LoadFactoryDefaults(c, true, h, current);
    EXPECT_EQ(current, "");
    // Every step, in order (source 0 is the only processor).
    EXPECT_EQ(h.order, (std::vector<std::string>{"suspend", "stop", "mode 0", "sender", "3d", "conditions",
                                                  "tracker 0", "trigbox", "file mode", "source 0", "source 1",
                                                  "source 2", "source 3", "source 4", "source 5", "source 6",
                                                  "source 7", "close files", "frame size", "deselect",
                                                  "panes -1", "resume", "start"}));
    EXPECT_EQ(p->GetArena(), nullptr);
    EXPECT_EQ(p->GetEventCount(), 0);
    EXPECT_EQ(p->GetAnimal().leds[0].active, 0);
    EXPECT_EQ(p->GetBodyThreshold(), kDefaultBodyThreshold);
    EXPECT_FALSE(p->IsJitterDetectionOn());
    EXPECT_EQ(p->GetLedConnections().GetCount(), 0);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);
    EXPECT_EQ(GlobalEventLists().GetEventOptions().maxWaitTime, 5.0);
    EXPECT_EQ(GlobalEventLists().GetEventOptions().interruptOnDisappear, 1);
    EXPECT_FALSE(IsSourceLoading(0));
    EXPECT_TRUE(log.Has("Factory default settings loaded"));

    // One source: its scene goes and with it the global lists (a global combination may name
    // the source's events); the system-wide steps are not run.
    AddGlobalEventComb();
    p->AddEvent();
    h.order.clear();
    LoadSourceFactoryDefaults(c, 0, h);
    EXPECT_EQ(p->GetEventCount(), 0);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);
    EXPECT_EQ(h.order, (std::vector<std::string>{"stop", "tracker 0", "source 0", "frame size", "panes 0", "start"}));
}

TEST_F(SettingsCmdsTest, LoadersTakeTheBackgroundImagesBesideTheirFiles)
{
    FakeBackgrounds images;
    // A store and the image of its first source.
    const std::filesystem::path store = dir / "s.ktst";
    std::string error;
    ASSERT_TRUE(commands.WriteBinarySettings(store.string(), c, &error)) << error;
    std::ofstream(dir / "s1.ktbg") << "image";
    SettingsIndex loadIndex;
    SettingsBinaryReader reader(loadIndex, BinaryReaderOptions{});
    BinarySettingsLoadOptions o;
    o.edition = *CVantorEdition::Parse("BCL");  // tracking settings: the images come with them
    o.configuration = VideoConfiguration::Files;
    o.backgroundImages = &images;
    RecordingPrompts prompts;
    o.prompts = &prompts;
    FakeLoadSteps steps;
    o.steps = &steps;
    std::string current;
    ASSERT_TRUE(LoadBinarySettingsFile(reader, store.string(), o, current));
    EXPECT_TRUE(images.afterLoad[0]);
    EXPECT_TRUE(log.Has("Background image loaded from \"" + (dir / "s1.ktbg").string() + "\""));

    // A text file of a text edition: "<name>1.bin".
    images.afterLoad.clear();
    c.edition = CVantorEdition();
    const std::filesystem::path text = dir / "t.txt";
    ASSERT_TRUE(commands.WriteTextSettings(text.string(), c, &error)) << error;
    std::ofstream(dir / "t1.bin") << "image";
    SettingsTextReader textReader;
    TextSettingsLoadOptions to = CurrentLoadOptions(false);
    to.edition = *CVantorEdition::Parse("BC");
    to.prompts = &prompts;
    to.steps = &steps;
    to.backgroundImages = &images;
    to.slotCount = kMaxVideoSources;
    ASSERT_TRUE(LoadTextSettingsFile(textReader, text.string(), to, current));
    EXPECT_TRUE(images.afterLoad[0]);
    EXPECT_TRUE(log.Has("Background image loaded from \"" + (dir / "t1.bin").string() + "\""));
}

// Save Settings with an experiment saves the current overlay even while a guard holds the
// auto-save back, and the index is the written file's: the next single-record update rewrites
// the record where it lies. The editions without a store and a missing experiment write nothing.
TEST_F(SettingsCmdsTest, CurrentOverlayIsSavedWhateverTheGuardsAndItsIndexIsTheFilesOwn)
{
    c.overlay.guarded = true;
    EXPECT_FALSE(commands.SaveOverlaySettings(c)) << "the auto-save waits for the guard";
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
    EXPECT_EQ(commands.SaveCurrentOverlaySettings(c), 1);
    const std::filesystem::path path = StorePath();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_EQ(Scanned(path), index.Entries());

    c.overlay.guarded = false;
    const size_t size = ReadFile(path).size();
    p->GetZone(0)->SetName("Right");
    EXPECT_EQ(commands.UpdateOverlaySettingsRecord(c, 10076, 0, 0, -1), StoreUpdate::Rewritten);
    EXPECT_EQ(ReadFile(path).size(), size);

    // An experiment older than 4.1.2 keeps its one store beside the experiment.
    c.overlay.atLeast412 = false;
    c.overlay.atLeast413 = false;
    EXPECT_EQ(commands.SaveCurrentOverlaySettings(c), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "Exp" / "Exp.ktst"));

    struct Case {
        const char* name;
        std::function<void(SettingsCommandContext&)> change;
    };
    const Case refusals[] = {
        {"no store in this edition", [](SettingsCommandContext& k) { k.edition = *CVantorEdition::Parse("BC"); }},
        {"no experiment", [](SettingsCommandContext& k) { k.overlay.hasExperiment = false; }},
        {"relative data folder", [](SettingsCommandContext& k) { k.overlay.root = "relative"; }},
    };
    for (const Case& r : refusals) {
        SettingsCommandContext k = c;
        k.overlay.experimentName = "Other";
        k.overlay.atLeast412 = true;
        r.change(k);
        EXPECT_EQ(commands.SaveCurrentOverlaySettings(k), 0) << r.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "Other")) << r.name;
    }
}

// An overlay store that cannot be updated: the edit is logged and the user told it was not saved,
// once for an edit that updates several records, and again for the next edit.
TEST_F(SettingsCmdsTest, a_failed_record_update_is_logged_and_told_once_per_edit)
{
    RecordingPrompts prompts;
    c.prompts = &prompts;
    c.overlay.overlayId = 1;
    const std::filesystem::path path = dir / "Exp" / "Overlays" / "1" / "Exp.ktst";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "not a settings store";

    EXPECT_EQ(commands.UpdateOverlaySettingsRecord(c, 10076, 0, 0, -1), StoreUpdate::Failed);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_NE(prompts.shown[0].text.find("The edit is not saved."), std::string::npos) << prompts.shown[0].text;
    EXPECT_NE(prompts.shown[0].text.find(path.string()), std::string::npos) << prompts.shown[0].text;
    const auto logged = [&] {
        std::scoped_lock lock(log.m);
        return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
            return l.find("the edit is not saved in the overlay") != std::string::npos;
        });
    };
    EXPECT_EQ(logged(), 1);

    commands.OnArenaAdded(c);  // two records, one edit
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(logged(), 2);
    EXPECT_TRUE(IsReadOnly(path)) << "the store is left read-only as every update leaves it";
}
