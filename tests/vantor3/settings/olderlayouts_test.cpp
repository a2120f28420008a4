// Stores written by the previous layouts: view information 10004 and 10103, tracking events
// 10083 and 10105, combinations 10084 and 10035. Each fixture is built by hand, field by field at
// the layout's offsets, and applied to a cleared scene as the loader does.
#include "fake_frame_steps.h"
#include "tests/vantor3/formats/golden.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/settingsbinaryreader.h"

#include <gtest/gtest.h>

using namespace settings;
using settings_test::Bytes;

namespace {

Bytes Header(int sources)
{
    Bytes head(29);
    head.text(0, "Kortana Application Settings");
    return head.then(Bytes::StoreRecord(10000, Bytes(20).i32(0, 40).i32(4, sources).i32(8, 30).i32(16, 1)));
}

Bytes ViewInfo10004(int source, float transparency, int sequences, int events)
{
    return Bytes::StoreRecord(
        10004, Bytes(24).i32(0, source).i32(8, 1).f32(12, transparency).i32(16, sequences).i32(20, events));
}

Bytes ViewInfo10103(int source, int rate, float transparency)
{
    return Bytes::StoreRecord(10103, Bytes(28).i32(0, source).i32(8, rate).i32(12, 1).f32(16, transparency));
}

// A speed event (target 2) in the oldest layout.
Bytes Event10083(int source, int index, double threshold, int bit, int signal)
{
    Bytes b(200);
    b.i32(0, source).f64(8, threshold).f64(16, 10.0).i32(24, index).text(28, "Run");
    b.i32(80, 2).i32(84, -1).i32(88, 6).i32(92, 1).i32(96, 1).i32(100, -1);
    b.i32(104, 0).i32(108, 1).i32(112, 2).i32(116, 3).i32(120, 4).i32(124, 5).i32(128, 6).i32(132, 7);
    b.i32(136, 1).i32(140, 2).f32(144, 15.0f);
    b.i32(148, 0).i32(152, 1).i32(156, 2).i32(160, -1).i32(164, 3).i32(168, 4).i32(172, 5).i32(176, -1);
    b.i32(180, bit).i32(184, signal).f32(188, 0.5f).rgb(192, 10, 20, 30).u8(195, 1).u8(196, 1);
    return Bytes::StoreRecord(10083, b);
}

// A photometry event (target 6) with its data source.
Bytes Event10105(int source, int index, double threshold, int dataSource)
{
    Bytes b(208);
    b.i32(0, source).f64(8, threshold).i32(24, index).text(28, "Peak");
    b.i32(80, 6).i32(84, 0).i32(96, -1).i32(100, -1).i32(104, dataSource);
    b.i32(184, -1).i32(188, 0).f32(192, 0.25f).rgb(196, 1, 2, 3);
    return Bytes::StoreRecord(10105, b);
}

Bytes Combination(uint16_t type, int source, int index, int op, int e1, int v1, int e2, int v2, int bit, int signal)
{
    Bytes b(100);
    b.i32(0, type == 10035 ? 0 : source).i32(8, index).text(12, "Both").i32(64, op);
    b.i32(68, e1).i32(72, v1).i32(76, e2).i32(80, v2).i32(84, bit).i32(88, signal).f32(92, 1.5f);
    b.rgb(96, 200, 100, 50).u8(99, 1);
    return Bytes::StoreRecord(type, b);
}

class OlderLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(*CVantorEdition::Parse("BCL"));
        for (int i = 0; i < 2; ++i)
            CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        ClearScene(2);
    }
    void TearDown() override
    {
        DeleteAllGlobalEventCombs();
        DestroyAllSources();
    }
    void Load(const Bytes& store, bool boxOpen = true)
    {
        BinaryReaderOptions o;
        o.edition = *CVantorEdition::Parse("BCL");
        o.triggerBoxOpen = boxOpen;
        SettingsIndex index;
        SettingsBinaryReader reader(index, o);
        ByteReader r(store.v());
        int sources = 0, mode = -1;
        reader.ReadHeader(r, sources, mode);
        reader.trackingSettings = reader.behaviorSettings = reader.photometrySystem = true;
        ClearScene(sources);
        reader.ApplyAll(r);
        ASSERT_FALSE(reader.Damaged()) << reader.Problem();
    }
    QVX_SourceProcessor& P(int i) { return *GetSourceProcessor(i); }
};

TEST_F(OlderLayoutsTest, view_information_of_both_older_forms_sets_the_rate_where_it_has_one)
{
    const int rate = P(0).GetFrameRate();
    Load(Bytes(Header(2)).then(ViewInfo10004(0, 0.4f, 0, 0)).then(ViewInfo10103(1, 20, 0.6f)));
    EXPECT_EQ(P(0).GetFrameRate(), rate) << "10004 carries no rate";
    EXPECT_EQ(P(1).GetFrameRate(), 20);
    EXPECT_EQ(P(1).GetRecordingFrameRate(), 20);
}

// The arena layer is one for the whole display: the transparency of any view-information record,
// of every layout, becomes that of all eight views' settings, and the source's arena takes it.
TEST_F(OlderLayoutsTest, arena_transparency_of_every_view_information_layout_reaches_all_eight_views)
{
    const Bytes view10112 = Bytes::StoreRecord(
        10112, Bytes(36).i32(0, 1).i32(4, 1).i32(8, 30).i32(12, 640).i32(16, 480).i32(20, 1).f32(24, 0.3f));
    struct Case {
        const char* layout;
        Bytes record;
        float transparency;
    };
    const Case cases[] = {
        {"10004", ViewInfo10004(1, 0.2f, 0, 0), 0.2f},
        {"10103", ViewInfo10103(1, 20, 0.7f), 0.7f},
        {"10112", view10112, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        for (QVX_VisualizStruct& v : g_VisualizStruct)
            v.SetDefaults();
        Load(Bytes(Header(2)).then(c.record));
        for (int k = 0; k < kVisualizViewCount; ++k)
            EXPECT_FLOAT_EQ(g_VisualizStruct[k].arenaTransparency, c.transparency) << "view " << k;
        ASSERT_NE(P(1).GetArena(), nullptr);
        EXPECT_FLOAT_EQ(P(1).GetArenaTransparency(), c.transparency);
    }
    for (QVX_VisualizStruct& v : g_VisualizStruct)
        v.SetDefaults();
}

TEST_F(OlderLayoutsTest, tracking_events_of_10083_and_10105_take_every_field)
{
    Load(Bytes(Header(2)).then(Event10083(0, 4, 12.5, 3, 2)).then(Event10105(1, 0, 0.7, 1)));
    ASSERT_EQ(P(0).GetEventCount(), 1);
    const QVX_TrackEvent& e = *P(0).GetEvent(0);
    EXPECT_EQ(e.number, 4);
    EXPECT_EQ(e.GetName(), "Run");
    EXPECT_EQ(e.target, QVX_EventSpeed);
    EXPECT_DOUBLE_EQ(e.threshold, 12.5);
    EXPECT_NEAR(e.angleTolerance, 10.0 * 3.14159265358979 / 180, 1e-9);
    EXPECT_EQ(e.timeThreshold, 6);
    EXPECT_EQ(e.condition, 1);
    EXPECT_EQ(e.activeLed, 1);
    EXPECT_EQ((std::array<int, 2>{e.ledVectorPoints[0], e.ledVectorPoints[1]}), (std::array<int, 2>{0, 1}));
    EXPECT_EQ((std::array<int, 2>{e.markerConnections[0], e.markerConnections[1]}), (std::array<int, 2>{6, 7}));
    EXPECT_EQ(e.headDirectionZone, 2);
    EXPECT_FLOAT_EQ(static_cast<float>(e.headZoneCorrection), 15.0f);
    EXPECT_EQ(e.headMarkers[1], 4);
    EXPECT_EQ(e.outputLine, 3);
    EXPECT_EQ(e.signalType, 1) << "a stored 2 is a pulse";
    EXPECT_DOUBLE_EQ(e.pulseDuration, 0.5);
    EXPECT_EQ(e.animated, 1);
    EXPECT_EQ(e.useAveragedCG, 1);

    ASSERT_EQ(P(1).GetEventCount(), 1);
    const QVX_TrackEvent& f = *P(1).GetEvent(0);
    EXPECT_EQ(f.target, QVX_EventPhotometry);
    EXPECT_EQ(f.thresholdKind, 1);
    EXPECT_DOUBLE_EQ(f.rawThreshold, 0.7);
    EXPECT_DOUBLE_EQ(f.dffThreshold, 0.7);
    EXPECT_EQ(f.outputLine, -1);
}

TEST_F(OlderLayoutsTest, combinations_resolve_their_operands_as_they_are_read)
{
    const Bytes store = Bytes(Header(2))
                            .then(Event10083(0, 0, 1.0, -1, 0))
                            .then(Event10083(1, 0, 1.0, -1, 0))
                            .then(Event10083(1, 1, 1.0, -1, 0))
                            // Event 1 of source 1; a combination that does not exist yet.
                            .then(Combination(10084, 0, 0, 0, 1, 1, 0, -1, 3, 2))
                            // Combination 0 of the same source; a source beyond the system.
                            .then(Combination(10084, 0, 1, 1, 0, -1, 0, 9, 4, 5))
                            .then(Combination(10035, -1, 0, 0, 0, 0, 1, -1, 5, 1))
                            .then(Combination(10035, -1, 1, 1, 1, 1, 0, -1, 6, 0));
    Load(store);
    ASSERT_EQ(P(0).GetCombinationCount(), 2);
    const QVX_EventComb& a = *P(0).GetCombination(0);
    EXPECT_EQ(a.number, 0);
    EXPECT_EQ(a.GetName(), "Both");
    EXPECT_EQ(a.operands[0].kind, QVX_EventRefSource);
    EXPECT_EQ(a.operands[0].event, P(1).GetEvent(1));
    EXPECT_EQ(a.operands[1].event, nullptr) << "never beyond the list";
    EXPECT_EQ(a.outputLine, 3);
    EXPECT_EQ(a.signalType, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(a.pulseDuration), 1.5f);
    const QVX_EventComb& b = *P(0).GetCombination(1);
    EXPECT_EQ(b.operation, 1);
    EXPECT_EQ(b.operands[0].kind, QVX_EventRefSourceComb);
    EXPECT_EQ(b.operands[0].event, &a);
    EXPECT_EQ(b.operands[1].event, nullptr) << "source 9";
    EXPECT_EQ(b.signalType, 0) << "a stored 5 leaves the type as created";
    EXPECT_EQ(b.outputLine, 4);

    QVX_GlobalEventLists& lists = GlobalEventLists();
    ASSERT_EQ(lists.GetGlobalCombCount(), 2);
    const QVX_EventComb& g0 = *lists.GetGlobalComb(0);
    EXPECT_EQ(g0.GetLabel(), "EC1");
    EXPECT_EQ(g0.operands[0].kind, QVX_EventRefSource);
    EXPECT_EQ(g0.operands[0].event, P(0).GetEvent(0));
    EXPECT_EQ(g0.operands[1].event, nullptr) << "global combination 1 is not read yet";
    EXPECT_EQ(g0.outputLine, 5);
    const QVX_EventComb& g1 = *lists.GetGlobalComb(1);
    EXPECT_EQ(g1.operands[0].event, P(1).GetEvent(1));
    EXPECT_EQ(g1.operands[1].kind, QVX_EventRefGlobalComb);
    EXPECT_EQ(g1.operands[1].event, &g0);
}

TEST_F(OlderLayoutsTest, without_the_trigger_box_no_output_line_is_loaded)
{
    Load(Bytes(Header(1)).then(Event10083(0, 0, 1.0, 3, 0)).then(Combination(10084, 0, 0, 0, 0, 0, -1, -1, 3, 0)),
         false);
    ASSERT_EQ(P(0).GetEventCount(), 1);
    EXPECT_EQ(P(0).GetEvent(0)->outputLine, -1);
    ASSERT_EQ(P(0).GetCombinationCount(), 1);
    EXPECT_EQ(P(0).GetCombination(0)->outputLine, -1);
}

}  // namespace
