// The processors' owners of the binary store: every record they own survives a save, the
// factory reset of the source and a load through the real reader; a hand-built record reaches
// the processor field by field; records they do not own go on to the next owner.
#include "support/fake_settingsowners.h"
#include "support/temp_dir.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/processorstore.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/formats/storerecords.h"
#include "vantor3/formats/storerecordsb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace settings;

namespace {

class Behind : public FakeStoreOwners {
public:
    std::vector<uint16_t> applied;
    std::optional<std::vector<uint8_t>> Payload(uint16_t, int32_t) override { return std::nullopt; }
    void Apply(uint16_t type, int32_t, std::span<const uint8_t>) override { applied.push_back(type); }
};

constexpr uint16_t kPerSource[] = {10111, 10041, 10010, 10011, 10012, 10072, 10087, 10034, 10032,
                                   10073, 10092, 10033, 10113, 10104, 10102};
constexpr uint16_t kStoreWide[] = {10095, 10037, 10003};

class ProcessorStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(*CVantorEdition::Parse("BCL"));
        p = CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        ASSERT_NE(p, nullptr);
        owners.SetNext(&behind, &behind);
        g_VisualizStruct[0].SetDefaults();
        g_VisualizPhotoStruct[0].SetDefaults();
    }
    void TearDown() override
    {
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
        DestroyAllSources();
        g_VisualizStruct[0].SetDefaults();
        g_VisualizPhotoStruct[0].SetDefaults();
    }

    // A value other than its default in every record the owners hold.
    void Configure()
    {
        p->SetMpegQuality(3);
        p->SetSpeedWindow(1.5);
        p->SetSendCoordsMode(2);
        p->SetMultipleAnimals(true);
        p->SetTimecodeVisible(true);
        p->SetTimecodeLocation(3);
        p->SetTimecodeColor(10, 20, 30);
        p->SetNthFrameMarkVisible(true);
        p->SetCoordinateFileKind(1);
        p->SetNthFrameInterval(4);
        p->SetScaleCalibrationUsed(true);
        p->SetCalibrationUnits(1);
        p->SetCalibrationType(1);
        p->SetCalibrationBarColor(1, 2, 3);
        p->SetOneBarEnds(1, 2, 300, 4);
        p->SetOneBarLength(12.5);
        p->SetHorizontalBarEnds(10, 10, 610, 10);
        p->SetHorizontalBarLength(60);
        p->SetVerticalBarEnds(5, 5, 5, 405);
        p->SetVerticalBarLength(40);
        p->SetBodyThreshold(77);
        p->SetBodyMinArea(30);
        p->SetBodyMaxArea(9000);
        p->SetContourTreatment(2);
        p->SetBodyTrackColor(9, 8, 7);
        p->SetMotionMeasureOn(true);
        p->SetJitterDetection(true);
        p->SetBodyCGSentToMmf(true);
        p->SetLedCGSentToMmf(1, true);
        p->SetMarkerCGSentToMmf(7, true);
        p->SetLedMinArea(12);
        p->SetLedThreshold(0, 140);
        p->SetAutoLedColors(false);
        p->SetAutoMarkerColors(true);
        p->SetMarkerDetailFilter(3);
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
        p->SetWholeTrackShown(false);
        p->SetTrackPointCount(25);
        p->SetCGShape(3);
        p->SetContourShown(true);
        p->SetTrackColoredByZone(true);
        for (CMrkConnect* list : {&p->GetLedConnections(), &p->GetMarkerConnections()}) {
            list->AddConnection();
            list->AddConnection();
            list->SetConnectionName(1, "Head-Tail");
            list->SetConnectionMarker1(1, 0);
            list->SetConnectionMarker2(1, 2);
            list->SetConnectionColor(1, 200, 100, 50);
        }
    }

    std::map<uint16_t, std::vector<uint8_t>> Payloads()
    {
        std::map<uint16_t, std::vector<uint8_t>> m;
        for (uint16_t t : kPerSource)
            m[t] = owners.Payload(t, 0).value_or(std::vector<uint8_t>{});
        for (uint16_t t : kStoreWide)
            m[t] = owners.Payload(t, -1).value_or(std::vector<uint8_t>{});
        for (uint16_t t : {10063, 10062})
            for (int i = 0; i < owners.ListCount(t, 0); ++i) {
                std::vector<uint8_t> b = owners.ListPayload(t, 0, i).value_or(std::vector<uint8_t>{});
                m[static_cast<uint16_t>(t * 10 + i)] = b;  // a key per list entry
            }
        return m;
    }

    std::vector<uint8_t> Save()
    {
        SettingsIndex index;
        SettingsStoreWriter w(index, &owners);
        ByteWriter out;
        w.WriteCommonSettings(out);
        for (uint16_t t : kStoreWide)
            w.WriteRecord(out, t, 0);
        for (uint16_t t : kPerSource)
            w.WriteRecord(out, t, 0);
        w.WriteLedConnections(out, 0);
        w.WriteMarkerConnections(out, 0);
        return out.Take();
    }

    void Load(std::span<const uint8_t> store)
    {
        SettingsIndex index;
        BinaryReaderOptions o;
        o.edition = *CVantorEdition::Parse("BCL");
        o.target = &owners;
        SettingsBinaryReader reader(index, o);
        ByteReader r(store);
        int sources = 0, mode = 0;
        reader.Reset();
        ASSERT_TRUE(reader.ReadHeader(r, sources, mode));
        reader.trackingSettings = reader.behaviorSettings = reader.photometrySystem = true;
        reader.multiWavelength = true;
        ClearScene(sources);
        reader.ApplyAll(r);
        ASSERT_FALSE(reader.Damaged()) << reader.Problem();
    }

    QVX_SourceProcessor* p = nullptr;
    Behind behind;
    ProcessorStoreOwners owners;
};

TEST_F(ProcessorStoreTest, every_owned_record_survives_save_factory_reset_and_load)
{
    Configure();
    const auto before = Payloads();
    const std::vector<uint8_t> store = Save();
    ResetEngineSourceSettings(0);
    const auto reset = Payloads();
    auto at = [](const std::map<uint16_t, std::vector<uint8_t>>& m, uint16_t type) {
        return m.count(type) ? m.at(type) : std::vector<uint8_t>{};
    };
    for (const auto& [type, bytes] : before)
        EXPECT_NE(at(reset, type), bytes) << "the factory reset kept record " << type;
    Load(store);
    const auto after = Payloads();
    for (const auto& [type, bytes] : before)
        EXPECT_EQ(at(after, type), bytes) << "record " << type;
    EXPECT_EQ(p->GetLedConnections().GetConnectionName(1), "Head-Tail");
    // The store saved from the loaded state is the same, byte for byte.
    EXPECT_EQ(Save(), store);
    // None of these reached the owner behind.
    EXPECT_TRUE(behind.applied.empty());
}

TEST_F(ProcessorStoreTest, hand_built_records_reach_the_processor_and_others_go_on)
{
    // 10073 LED tracker: source 0, 3 LEDs, areas 11..999, threshold 150, auto colours off,
    // detail filter on.
    const std::vector<uint8_t> led = {0, 0, 0, 0, 3, 0, 0, 0, 11, 0, 0, 0, 0xE7, 3, 0, 0, 150, 0, 1, 0};
    owners.Apply(10073, 0, led);
    EXPECT_EQ(p->GetLedMinArea(), 11);
    EXPECT_EQ(p->GetLedMaxArea(), 999);
    EXPECT_EQ(p->GetLedThreshold(0), 150);
    EXPECT_FALSE(p->IsAutoLedColors());
    EXPECT_TRUE(p->IsLedDetailFilterOn());
    // A payload of the wrong length changes nothing.
    owners.Apply(10073, 0, std::vector<uint8_t>(led.begin(), led.end() - 1));
    EXPECT_EQ(p->GetLedMinArea(), 11);
    // 10033 of source 0 holding two of the twelve markers: those two are set, the rest kept.
    p->SetMarkerCGSentToMmf(5, true);
    owners.Apply(10033, 0, std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    EXPECT_FALSE(p->IsMarkerCGSentToMmf(0));
    EXPECT_TRUE(p->IsMarkerCGSentToMmf(1));
    EXPECT_TRUE(p->IsMarkerCGSentToMmf(5));
    // Records of the frame's owners and of absent sources go to the next owner.
    owners.Apply(10085, -1, std::vector<uint8_t>(40));
    owners.Apply(10072, 5, std::vector<uint8_t>(40));
    EXPECT_EQ(behind.applied, (std::vector<uint16_t>{10085, 10072}));
}

// The Global pane's trajectory and object transparency edits rewrite record 10089 of every source
// in the overlay's store: a store saved whole holds none, so the first edit appends it and the
// next rewrites it where it lies. Loaded back, it gives the transparencies of the last edit and
// keeps the nose and tail points.
TEST_F(ProcessorStoreTest, transparency_edits_append_then_rewrite_10089_and_load_back)
{
    Configure();
    p->SetNoseShown(false);
    p->SetTailColor(1, 2, 3);
    p->SetNoseTailPointSize(6);
    norv::test::TempDir dir;
    const std::filesystem::path path = dir / "overlay.ktst";
    {
        const std::vector<uint8_t> whole = Save();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                                    static_cast<std::streamsize>(whole.size()));
    }
    SettingsIndex index;
    SettingsStoreFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_FALSE(index.Build(file).damaged);
    ASSERT_FALSE(index.Find(10089, 0, -1, -1)) << "a whole save writes the 10102 form only";
    SettingsStoreWriter writer(index, &owners);

    auto edit = [&](float track, float contour) {
        g_VisualizStruct[0].trackTransparency = track;
        g_VisualizStruct[0].contourTransparency = contour;
        return index.UpdateRecord(file, writer, 10089, 0, -1, -1);
    };
    EXPECT_EQ(edit(0.8f, 0.3f), StoreUpdate::Appended);
    const size_t size = file.ReadAll()->size();
    EXPECT_EQ(edit(0.6f, 0.1f), StoreUpdate::Rewritten);
    const std::vector<uint8_t> store = *file.ReadAll();
    ASSERT_EQ(store.size(), size) << "the second edit rewrote the record in place";
    const int64_t at = *index.Find(10089, 0, -1, -1);
    Store10089 written;
    ByteReader in(std::span<const uint8_t>(store).subspan(static_cast<size_t>(at), Store10089::kPayloadSize));
    ASSERT_TRUE(written.Read(in));
    EXPECT_FLOAT_EQ(written.trackTransparency, 0.6f);
    EXPECT_FLOAT_EQ(written.contourTransparency, 0.1f);
    EXPECT_EQ(written.trackPointCount, 25);
    EXPECT_EQ(written.cgShape, 3);
    EXPECT_EQ(written.noseTailSize, 6);
    EXPECT_EQ(written.showNose, 0);
    // At the layout's own offsets: the transparencies at 20 and 24, the point size at 16, show
    // nose at 50 and show tail at 51.
    auto f32 = [&](int64_t offset) {
        float v = 0;
        std::memcpy(&v, store.data() + at + offset, 4);
        return v;
    };
    EXPECT_FLOAT_EQ(f32(20), 0.1f);
    EXPECT_FLOAT_EQ(f32(24), 0.6f);
    EXPECT_EQ(store[static_cast<size_t>(at + 16)], 6);
    EXPECT_EQ(store[static_cast<size_t>(at + 50)], 0);
    EXPECT_EQ(store[static_cast<size_t>(at + 51)], 1);
    file.Close();

    ResetEngineSourceSettings(0);
    g_VisualizStruct[0].SetDefaults();
    Load(store);
    EXPECT_FLOAT_EQ(g_VisualizStruct[0].trackTransparency, 0.6f);
    EXPECT_FLOAT_EQ(g_VisualizStruct[0].contourTransparency, 0.1f);
    EXPECT_FALSE(p->IsNoseShown());
    EXPECT_EQ(p->GetTailColor().r, 1);
    EXPECT_EQ(p->GetNoseTailPointSize(), 6);
    EXPECT_EQ(p->GetTrackPointCount(), 25);
    EXPECT_TRUE(p->IsTrackColoredByZone()) << "the 10102 before it still applies";
    // The record is the owners' own: it never reaches the owner behind.
    EXPECT_TRUE(behind.applied.empty());
}

}  // namespace
