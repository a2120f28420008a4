// The main frame's side of applying a recorded file's record set and of the master overlay: the
// refusal boxes, the global combinations of the three-wavelength edition, the LEDs of dynamic
// zones, the tracking mode handed to the run state, and the master overlay's path and guard.
#include "fake_frame_steps.h"
#include "support/temp_dir.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/loadedsettings.h"
#include "vantor3/settings/loadrecordset.h"
#include "vantor3/formats/records.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/settings/settingsrecordbuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace settings;

namespace {

class LoadedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition::BuiltIn());
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* q = CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
            ASSERT_NE(q, nullptr);
            q->SetSourceType(kSourceTypeFile);
        }
        TheVideoConfig().configuration = VideoConfiguration::Files;
        TheVideoConfig().fileOn[0] = TheVideoConfig().fileOn[1] = true;
        hooks.prompts = &prompts;
        hooks.appTitle = "Title";
        hooks.useGlobal3D = false;
        Options(CVantorEdition::BuiltIn());
    }
    void TearDown() override
    {
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
        TheVideoConfig() = VideoConfigState{};
        DestroyAllSources();
    }
    void Options(const CVantorEdition& e)
    {
        SettingsRecordApplier::Options o;
        o.edition = e;
        o.configuration = VideoConfiguration::Files;
        o.trigBoxOpen = false;
        applier.SetOptions(o);
    }
    // The record set of a file recorded by view v in tracking mode 2: one zone event, one global
    // combination, a dynamic zone that follows LED 2.
    std::unique_ptr<SettingsRecordSet> Recorded(int v, bool viewInfo = true)
    {
        MemoryStream s;
        Rec1000 common;
        common.numberOfSources = 2;
        common.trackingMode = 2;
        SettingsRecordSet::WriteRecord(s, common);
        if (viewInfo) {
            Rec1101 info;
            info.viewNum = v;
            info.numArenas = 1;
            info.numTrackingEvents = 1;
            SettingsRecordSet::WriteRecord(s, info);
        }
        Rec1022 arena;
        arena.numZonesInArena = 1;
        SettingsRecordSet::WriteRecord(s, arena);
        Rec1077 zone;
        zone.ledNum = 2;
        zone.markerNum = -1;
        SettingsRecordSet::WriteRecord(s, zone);
        Rec1107 event;
        event.name = "Loaded";
        SettingsRecordSet::WriteRecord(s, event);
        Rec1098 global;
        global.name = "From file";
        SettingsRecordSet::WriteRecord(s, global);
        std::vector<uint8_t> bytes(s.Contents().begin(), s.Contents().end());
        MemoryStream in(bytes);
        auto set = std::make_unique<SettingsRecordSet>();
        EXPECT_FALSE(set->ReadAll(in).damaged);
        return set;
    }

    SettingsRecordApplier applier;
    FakeLoadedSteps steps;
    LoadedSettingsHooks hooks{steps};
    RecordingPrompts prompts;
    int& runMode = steps.runMode;
    std::vector<std::pair<int, int>>& refreshed = steps.refreshed;
};

}  // namespace

TEST_F(LoadedSettingsTest, AnotherViewsFileOrOneWithoutViewInfoIsRefusedWithItsBox)
{
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    p->AddEvent();
    EXPECT_FALSE(ApplyLoadedSettingsToView(applier, 1, Recorded(0).get(), {4, 0, 0, 0}, hooks));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Title");
    EXPECT_EQ(prompts.shown[0].text, kRecordSetOtherViewText);
    EXPECT_EQ(p->GetEventCount(), 1);  // a refused file clears nothing of the view
    EXPECT_TRUE(refreshed.empty());

    EXPECT_FALSE(ApplyLoadedSettingsToView(applier, 1, Recorded(1, false).get(), {4, 0, 0, 0}, hooks));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, "This file doesn't have information on source number.");
    EXPECT_EQ(p->GetEventCount(), 1);

    // A file without a settings chunk applies nothing, not even the clearing.
    EXPECT_FALSE(ApplyLoadedSettingsToView(applier, 1, nullptr, {4, 0, 0, 0}, hooks));
    EXPECT_EQ(p->GetEventCount(), 1);
    EXPECT_EQ(prompts.shown.size(), 2u);
}

TEST_F(LoadedSettingsTest, ThreeWavelengthEditionTakesGlobalsOnlyForTheFirstFileSourceViewedAsRecorded)
{
    AddGlobalEventComb()->SetName("Live");
    GetSourceProcessor(1)->GetLedConnections().AddConnection();  // replaced by the file's (none)
    ASSERT_TRUE(ApplyLoadedSettingsToView(applier, 1, Recorded(1).get(), {4, 0, 0, 0}, hooks));
    EXPECT_EQ(runMode, 2);  // the file's mode reached the run state
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0], std::make_pair(1, 2));
    ASSERT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->name, "Live");
    EXPECT_EQ(GetSourceProcessor(1)->GetEventName(0), "Loaded");
    EXPECT_EQ(GetSourceProcessor(1)->GetLedConnections().GetCount(), 0);

    // Viewing as recorded, in the first file source: replaced by the file's.
    hooks.viewingAsRecorded = true;
    ASSERT_TRUE(ApplyLoadedSettingsToView(applier, 0, Recorded(0).get(), {4, 0, 0, 0}, hooks));
    ASSERT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->name, "From file");
}

TEST_F(LoadedSettingsTest, DynamicZonesActivateTheirLedsWithTheTrackingFlag)
{
    std::optional<CVantorEdition> tracking = CVantorEdition::Parse("BC");
    ASSERT_TRUE(tracking);
    Options(*tracking);
    SetSourceEdition(*tracking);
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    p->SetLedActive(2, false);
    ASSERT_TRUE(ApplyLoadedSettingsToView(applier, 1, Recorded(1).get(), {4, 0, 0, 0}, hooks));
    EXPECT_EQ(p->GetAnimal().leds[2].active, 1);
    EXPECT_EQ(p->GetAnimal().leds[0].active, 0);
    // Outside the three-wavelength editions the globals come with the file.
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
}

TEST_F(LoadedSettingsTest, MasterOverlayIsLoadedUnderTheGuardWhenItsStoreExists)
{
    norv::test::TempDir dir;
    QVX_ExperimentList& list = MainExperimentList();
    auto e = std::make_unique<QVX_Experiment>();
    e->m_name = "Exp";
    e->m_versionMajor = 4;
    e->m_versionMinor = 1;
    e->m_versionBuild = 2;
    QVX_Overlay master;
    master.SetId(5);
    e->m_overlays.push_back(master);
    list.m_experiments.push_back(std::move(e));
    list.m_rootFolder = dir.path().string() + "/";
    list.SetCurrentExperimentIndex(0);
    list.SetCurrentOverlayIndex(-1);

    std::vector<std::string> calls;
    struct Steps final : IMasterOverlaySteps {
        QVX_ExperimentList& list;
        std::vector<std::string>& calls;
        Steps(QVX_ExperimentList& l, std::vector<std::string>& c) : list(l), calls(c) {}
        void LoadExperimentSettings(const std::string& path, bool check) override
        {
            EXPECT_TRUE(list.IsLoadingSettings());
            EXPECT_TRUE(check);
            calls.push_back(path);
        }
        void ReloadSceneIntoProcessors() override { calls.push_back("reload"); }
        void UpdateGlobalPane() override { calls.push_back("global pane"); }
    } h(list, calls);
    std::string current;
    const std::filesystem::path store = dir / "Exp" / "Overlays" / "5" / "Exp.ktst";
    EXPECT_EQ(ApplyMasterOverlay(true, current, h), store.string());
    EXPECT_EQ(current, store.string());
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 0);
    EXPECT_TRUE(calls.empty());  // no store: nothing loaded, nothing said

    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store) << "x";
    ApplyMasterOverlay(true, current, h);
    EXPECT_EQ(calls, (std::vector<std::string>{store.string(), "reload", "global pane"}));
    EXPECT_FALSE(list.IsLoadingSettings());

    // An older experiment keeps one store beside it; without a current experiment nothing.
    list.m_experiments[0]->m_versionBuild = 1;
    EXPECT_EQ(ApplyMasterOverlay(false, current, h), (dir / "Exp" / "Exp.ktst").string());
    list.SetCurrentExperimentIndex(-1);
    current = "kept";
    EXPECT_EQ(ApplyMasterOverlay(false, current, h), "");
    EXPECT_EQ(current, "kept");
    list.m_experiments.clear();
    list.m_rootFolder.clear();
}

// A recorded photometry view brings its fibers' time constants back: the zones of the set get one
// fiber each, the set's constants go into them, and neither the photometry refresh after the pass
// nor the fibers of the scene before it take their place.
TEST_F(LoadedSettingsTest, RecordedFiberConstantsSurviveTheReopen)
{
    const CVantorEdition threeWavelength = *CVantorEdition::Parse("BCL");
    SetSourceEdition(threeWavelength);
    Options(threeWavelength);
    DestroyAllSources();
    CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    QVX_Source* s1 = CreateSource(1);
    s1->SetViewType(kViewTypePhotometry);
    QVX_SourceProcessor* p = s1->CreateProcessor(nullptr, nullptr, 640, 480, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(IsPhotometrySource(1));
    {
        // The scene before: three zones with their fibers, one of them tuned.
        QVX_ProcessorLock lock(*p);
        p->ResetArena();
        for (int z = 0; z < 3; ++z)
            p->AddStaticZone();
        p->InitPhotometryFunction();
        p->SetFiberF0Window(2, 44.0);
    }

    MemoryStream s;
    Rec1000 common;
    common.numberOfSources = 2;
    SettingsRecordSet::WriteRecord(s, common);
    Rec1101 info;
    info.viewNum = 1;
    info.numArenas = 1;
    SettingsRecordSet::WriteRecord(s, info);
    Rec1022 arena;
    arena.numZonesInArena = 2;
    SettingsRecordSet::WriteRecord(s, arena);
    for (int z = 0; z < 2; ++z) {
        Rec1076 zone;
        zone.index = z;
        SettingsRecordSet::WriteRecord(s, zone);
    }
    const double constants[2][3] = {{2.5, 0.5, 30.0}, {1.25, 1.5, 12.0}};
    for (int k = 0; k < 2; ++k) {
        Rec1096 fiber;
        fiber.fiberIndex = k;
        fiber.ratioTimeConstant = constants[k][0];
        fiber.averagingWindow = constants[k][1];
        fiber.f0Window = constants[k][2];
        SettingsRecordSet::WriteRecord(s, fiber);
    }
    MemoryStream in(s.Contents());
    SettingsRecordSet set;
    ASSERT_FALSE(set.ReadAll(in).damaged);

    ASSERT_TRUE(ApplyLoadedSettingsToView(applier, 1, &set, {4, 0, 0, 0}, hooks));
    ASSERT_EQ(p->GetFiberCount(), 2);  // the set's zones only
    for (int k = 0; k < 2; ++k) {
        EXPECT_DOUBLE_EQ(p->GetFiberRatioTimeConstant(k), constants[k][0]) << k;
        EXPECT_DOUBLE_EQ(p->GetFiberAveragingWindow(k), constants[k][1]) << k;
        EXPECT_DOUBLE_EQ(p->GetFiberF0Window(k), constants[k][2]) << k;
    }
}

// The whole road of a photometry view's recording: the settings chunk the recorder writes from
// the live view (its fiber zones with their constants, the LED schedule, the heat maps), the
// factory state, and the chunk applied as the opened file's: every value comes back.
TEST_F(LoadedSettingsTest, PhotometryRecordingChunkGivesItsFibersScheduleAndDisplayBack)
{
    const CVantorEdition threeWavelength = *CVantorEdition::Parse("BCL");
    SetSourceEdition(threeWavelength);
    Options(threeWavelength);
    auto make = [] {
        DestroyAllSources();
        CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        QVX_Source* s1 = CreateSource(1);
        s1->SetViewType(kViewTypePhotometry);
        g_VisualizPhotoStruct[1].SetDefaults();
        return s1->CreateProcessor(nullptr, nullptr, 640, 480, 1);
    };
    QVX_SourceProcessor* p = make();
    auto state = [](QVX_SourceProcessor& q) {
        std::ostringstream out;
        out << q.GetLedMode() << ' ' << q.GetLedTimeOn() << ' ' << q.GetLedTimeOff() << " fibers " << q.GetFiberCount();
        for (int k = 0; k < q.GetFiberCount(); ++k)
            out << " [" << q.GetFiberRatioTimeConstant(k) << ' ' << q.GetFiberAveragingWindow(k) << ' '
                << q.GetFiberF0Window(k) << ']';
        const QVX_VisualizPhotoStruct v = q.GetPhotoVisualiz();
        out << " heat " << int(v.showHeatMaps) << ' ' << v.heatMapsSource << " raw " << int(v.rawAutoY) << ' ' << v.rawYMin
            << ' ' << v.rawYMax;
        return out.str();
    };
    {
        QVX_ProcessorLock lock(*p);
        p->ResetArena();
        for (int z = 0; z < 2; ++z) {
            p->AddStaticZone();
            p->AddZoneCircle(z, 100 + 200 * z, 200, 30, 30, 0, QVX_OpUnion);
        }
        p->InitPhotometryFunction();
        p->SetFiberRatioTimeConstant(0, 2.5);
        p->SetFiberF0Window(1, 30.0);
        p->SetLedMode(1);
        p->SetLedTimeOn(2.5f);
        p->SetLedTimeOff(7.5f);
        QVX_VisualizPhotoStruct v = p->GetPhotoVisualiz();
        v.showHeatMaps = 1;
        v.heatMapsSource = 1;
        v.rawAutoY = 0;
        v.rawYMin = -3.0f;
        v.rawYMax = 9.0f;
        p->SetPhotoVisualiz(v);
    }
    const std::string recorded = state(*p);
    ProcessorRecordValues values;
    SettingsRecordBuilder builder(&values);
    RecordingSettingsOptions ro;
    ro.edition = threeWavelength;
    ro.configuration = VideoConfiguration::Files;
    const std::vector<uint8_t> chunk = BuildRecordingSettings(builder, 1, ro);
    MemoryStream in(chunk);
    SettingsRecordSet set;
    ASSERT_FALSE(set.ReadAll(in).damaged);

    p = make();
    ASSERT_NE(state(*p), recorded);
    ProcessorRecordTarget target(threeWavelength);
    SettingsRecordApplier::Options o = applier.GetOptions();
    o.target = &target;
    applier.SetOptions(o);
    ASSERT_TRUE(ApplyLoadedSettingsToView(applier, 1, &set, {4, 0, 0, 0}, hooks));
    EXPECT_EQ(state(*p), recorded);
}
