// The processor's settings through a recorded file's settings chunk: the record builder with the
// processors' values, the chunk read back, the applier with the processors' target on fresh
// sources gives every tracker, connection, visualisation and option value back.
#include "support/fake_settingsowners.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/formats/records.h"
#include "tests/vantor3/settings/trackerscene.h"

#include <gtest/gtest.h>


using namespace settings;
using namespace settings_test;

namespace {

template <class R> std::vector<uint8_t> Encode(const R& r)
{
    ByteWriter w;
    r.Write(w);
    return w.Take();
}

class ProcessorRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(edition);
        MakeSources();
    }
    void TearDown() override { DestroyAllSources(); }
    void MakeSources()
    {
        DestroyAllSources();
        CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        QVX_Source* s1 = CreateSource(1);
        s1->SetViewType(kViewTypePhotometry);
        s1->CreateProcessor(nullptr, nullptr, 640, 480, 1);
        for (int v = 0; v < kVisualizViewCount; ++v) {
            g_VisualizStruct[v].SetDefaults();
            g_VisualizPhotoStruct[v].SetDefaults();
        }
    }
    std::unique_ptr<SettingsRecordSet> Record(int source)
    {
        ProcessorRecordValues values;
        SettingsRecordBuilder builder(&values);
        RecordingSettingsOptions o;
        o.edition = edition;
        const std::vector<uint8_t> bytes = BuildRecordingSettings(builder, source, o);
        MemoryStream in(bytes);
        auto set = std::make_unique<SettingsRecordSet>();
        EXPECT_FALSE(set->ReadAll(in).damaged);
        return set;
    }
    void Apply(int view, const SettingsRecordSet& set)
    {
        ProcessorRecordTarget target(edition);
        SettingsRecordApplier::Options o;
        o.edition = edition;
        o.target = &target;
        SettingsRecordApplier applier(o);
        int mode = 0;
        applier.ApplyCommonSettings(set, mode);
        ASSERT_EQ(applier.ApplySourceRecords(view, set), 0);
    }

    // The three-wavelength edition with flag F: the calibration and sync records are recorded.
    CVantorEdition edition = *CVantorEdition::Parse("BCFL");
};

TEST_F(ProcessorRecordsTest, RecordedChunkGivesEveryTrackerAndOptionValueBack)
{
    BuildTrackerScene(*GetSourceProcessor(0), *GetSourceProcessor(1));
    const std::string before = Snapshot(*GetSourceProcessor(0));
    auto set = Record(0);
    ASSERT_EQ(set->GetRecordCount(1063), 2);
    ASSERT_EQ(set->GetRecordCount(1062), 3);
    MakeSources();
    ASSERT_NE(Snapshot(*GetSourceProcessor(0)), before);
    Apply(0, *set);
    // The record builder takes the speed window from the tracked objects' frame count and records
    // no colour of the averaged centre; those two come back through the text files only. A file
    // recorded by this version plays at the neutral brightness and contrast.
    QVX_SourceProcessor& p = *GetSourceProcessor(0);
    EXPECT_FLOAT_EQ(p.GetBrightness(), 1.0f);
    EXPECT_FLOAT_EQ(p.GetContrast(), 1.0f);
    p.SetSpeedWindow(0.75);
    p.SetAvCGColor(11, 22, 33);
    p.SetBrightness(0.5f);
    p.SetContrast(1.5f);
    EXPECT_EQ(Snapshot(p), before);
}

TEST_F(ProcessorRecordsTest, OtherRecordsGoToTheNextOwner)
{
    struct Next : FakeRecordApplyTarget {
        std::vector<int32_t> ids;
        void Apply(int, const SettingsRecord& r) override { ids.push_back(r.Id()); }
    } next;
    ProcessorRecordTarget target(edition, &next);
    MemoryStream s;
    SettingsRecordSet::WriteRecord(s, Rec1079{});
    Rec1110 dvr;
    dvr.outputDvt = 1;  // a photometry edition records no DVT file
    dvr.coordinatesFileKind = 1;
    SettingsRecordSet::WriteRecord(s, dvr);
    SettingsRecordSet set;
    MemoryStream in(s.Contents());
    ASSERT_FALSE(set.ReadAll(in).damaged);
    for (int i = 0; i < set.GetRecordCount(1079); ++i)
        target.Apply(0, *set.GetRecord(1079, i));
    target.Apply(0, *set.GetRecord(1110, 0));
    EXPECT_EQ(next.ids, std::vector<int32_t>{1079});
    EXPECT_FALSE(GetSourceProcessor(0)->IsDvtOutputOn());
    EXPECT_EQ(GetSourceProcessor(0)->GetCoordinateFileKind(), 1);
}

// A photometry view's LED schedule and display (heat maps, graph axes) come back from its
// recording; out-of-range switching and heat-map source keep the live value, the rest is taken.
TEST_F(ProcessorRecordsTest, PhotometryScheduleAndDisplayComeBackFromTheRecording)
{
    auto configure = [](QVX_SourceProcessor& p) {
        QVX_ProcessorLock hold(p);
        p.SetLedMode(1);
        p.SetLedTimeOn(2.5f);
        p.SetLedTimeOff(7.25f);
        QVX_VisualizPhotoStruct v = p.GetPhotoVisualiz();
        v.showHeatMaps = 1;
        v.heatMapsSource = 1;
        v.showBaseline = 1;
        v.brightnessCoef = 1.5f;
        v.rawAutoY = 0;
        v.rawYMin = -3.0f;
        v.rawYMax = 9.0f;
        v.computedAutoY = 0;
        v.computedYMax = 0.5f;
        p.SetPhotoVisualiz(v);
    };
    configure(*GetSourceProcessor(1));
    const std::string shown = PhotoSnapshot(*GetSourceProcessor(1));
    auto set = Record(1);
    ASSERT_EQ(set->GetRecordCount(1111), 1);
    ASSERT_EQ(set->GetRecordCount(1102), 1);
    MakeSources();
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    ASSERT_EQ(p->GetLedMode(), 0);
    ASSERT_NE(PhotoSnapshot(*p), shown);
    Apply(1, *set);
    EXPECT_EQ(p->GetLedMode(), 1);
    EXPECT_FLOAT_EQ(p->GetLedTimeOn(), 2.5f);
    EXPECT_FLOAT_EQ(p->GetLedTimeOff(), 7.25f);
    EXPECT_EQ(PhotoSnapshot(*p), shown);

    ProcessorRecordTarget target(edition);
    Rec1111 schedule;
    schedule.ledSwitching = 5;
    schedule.ledTimeOn = 1.0f;
    target.Apply(1, SettingsRecord(1111, Encode(schedule)));
    EXPECT_EQ(p->GetLedMode(), 1);
    EXPECT_FLOAT_EQ(p->GetLedTimeOn(), 1.0f);
    Rec1102 heat;
    heat.heatMapsSource = 7;
    target.Apply(1, SettingsRecord(1102, Encode(heat)));
    EXPECT_EQ(p->GetPhotoVisualiz().heatMapsSource, 1);
    EXPECT_EQ(p->GetPhotoVisualiz().showHeatMaps, 0);
}

// The coordinate-file output of the three recording-options records, by edition: the settings
// records and the text settings both take it from here.
TEST(DvtOutputOfRecord, FollowsTheRecordAndTheEdition)
{
    struct Case {
        const char* edition;
        int32_t id;
        bool recorded;
        bool expected;
    };
    const Case cases[] = {
        {"BC", 1009, true, true},     {"BC", 1109, false, false},   {"BC", 1110, true, true},
        {"BCL", 1009, true, false},   {"BCM", 1009, true, false},   {"BCK", 1009, true, true},
        {"BCL", 1109, false, true},   {"BCI", 1109, false, true},   {"BCGI", 1109, false, false},
        {"BCK", 1110, true, false},   {"BCI", 1110, true, false},   {"BCF", 1110, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " " + std::to_string(c.id));
        EXPECT_EQ(DvtOutputOfRecord(c.id, c.recorded, *CVantorEdition::Parse(c.edition)), c.expected);
    }
}

}  // namespace
