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
#include "vantor3/settings/processorstore.h"
#include "vantor3/settings/settingsbinaryreader.h"

#include <gtest/gtest.h>

using namespace settings;
using settings_test::Bytes;

namespace {

// The store opens with a 29-byte text field, one byte longer than its 28 characters, and record
// 10000 follows directly. The source count sits at offset 4 of that record; ReadHeader hands it
// back, and Load clears the scene with it.
Bytes Header(int sources)
{
    Bytes head(29);
    head.text(0, "Kortana Application Settings");
    return head.then(Bytes::StoreRecord(10000, Bytes(20).i32(0, 40).i32(4, sources).i32(8, 30).i32(16, 1)));
}

// This layout has no frame rate: offset 8 holds the 1 that 10103 keeps at 12, and the transparency
// stands at 12 instead of 16. Both callers pass 0 for the sequence and event counts.
Bytes ViewInfo10004(int source, float transparency, int sequences, int events)
{
    return Bytes::StoreRecord(
        10004, Bytes(24).i32(0, source).i32(8, 1).f32(12, transparency).i32(16, sequences).i32(20, events));
}

// The rate at offset 8 pushes the following fields four bytes further than in 10004, so the
// transparency is read from 16.
Bytes ViewInfo10103(int source, int rate, float transparency)
{
    return Bytes::StoreRecord(10103, Bytes(28).i32(0, source).i32(8, rate).i32(12, 1).f32(16, transparency));
}

// A speed event (target 2) in the oldest layout.
Bytes Event10083(int source, int index, double threshold, int bit, int signal)
{
    // The threshold and the angle tolerance are doubles at 8 and 16. The tolerance is stored as 10
    // degrees, while the loaded event holds radians.
    Bytes b(200);
    b.i32(0, source).f64(8, threshold).f64(16, 10.0).i32(24, index).text(28, "Run");
    b.i32(80, 2).i32(84, -1).i32(88, 6).i32(92, 1).i32(96, 1).i32(100, -1);
    // Eight neighbouring fields take the values 0 to 7, so a read that is off by one field gives a
    // different number. The test picks out 0 and 1 as the LED vector points and 6 and 7 as the
    // marker connections.
    b.i32(104, 0).i32(108, 1).i32(112, 2).i32(116, 3).i32(120, 4).i32(124, 5).i32(128, 6).i32(132, 7);
    b.i32(136, 1).i32(140, 2).f32(144, 15.0f);
    b.i32(148, 0).i32(152, 1).i32(156, 2).i32(160, -1).i32(164, 3).i32(168, 4).i32(172, 5).i32(176, -1);
    // The output line and signal type come first, then the pulse duration as a float, a three-byte
    // colour and two single-byte flags. The flags directly follow the colour without padding.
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

// Each operand is a pair: an index, then the source it belongs to. A source of -1 makes the index
// name a combination instead of an event: one of the same source in 10084, a global one in 10035.
Bytes Combination(uint16_t type, int source, int index, int op, int e1, int v1, int e2, int v2, int bit, int signal)
{
    // Type 10035 describes a global combination, so its source field is written as 0 whatever the
    // caller passes.
    Bytes b(100);
    b.i32(0, type == 10035 ? 0 : source).i32(8, index).text(12, "Both").i32(64, op);
    b.i32(68, e1).i32(72, v1).i32(76, e2).i32(80, v2).i32(84, bit).i32(88, signal).f32(92, 1.5f);
    b.rgb(96, 200, 100, 50).u8(99, 1);
    return Bytes::StoreRecord(type, b);
}

// Runs each test on two 640 x 480 sources in an edition with photometry. Load feeds a hand-built
// store through the reader's header and record steps, and the tests then look at the processors
// and the global lists.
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
        // The global combinations go first because their operands point at events owned by the
        // sources' processors; destroying the sources before them would leave those pointers
        // dangling.
        DeleteAllGlobalEventCombs();
        DestroyAllSources();
    }
    // Reads the header, clears the scene for the number of sources it names, then applies the
    // records. The clearing has to come before ApplyAll, or it would wipe what was just loaded.
    // With boxOpen false the reader is told that the trigger box is not open.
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
        // All three switches are turned on by hand, so whether a record is taken here depends on
        // its layout and values and not on these settings.
        reader.trackingSettings = reader.behaviorSettings = reader.photometrySystem = true;
        ClearScene(sources);
        reader.ApplyAll(r);
        // A fatal assertion in a helper ends only the helper, and the calling test goes on. The
        // event tests therefore assert their counts again before they fetch a pointer from a list.
        ASSERT_FALSE(reader.Damaged()) << reader.Problem();
    }
    QVX_SourceProcessor& P(int i) { return *GetSourceProcessor(i); }
};

TEST_F(OlderLayoutsTest, view_information_of_both_older_forms_sets_the_rate_where_it_has_one)
{
    // The rate is taken before the load, since the check for 10004 is that the value stays the
    // same, not that it equals a particular number.
    const int rate = P(0).GetFrameRate();
    Load(Bytes(Header(2)).then(ViewInfo10004(0, 0.4f, 0, 0)).then(ViewInfo10103(1, 20, 0.6f)));
    EXPECT_EQ(P(0).GetFrameRate(), rate) << "10004 carries no rate";
    EXPECT_EQ(P(1).GetFrameRate(), 20);
    // The single stored rate of 20 sets both the processing rate and the recording rate.
    EXPECT_EQ(P(1).GetRecordingFrameRate(), 20);
}

// The arena layer is one for the whole display: the transparency of any view-information record,
// of every layout, becomes that of all eight views' settings, and the source's arena takes it.
TEST_F(OlderLayoutsTest, arena_transparency_of_every_view_information_layout_reaches_all_eight_views)
{
    // The layout of 10112 also carries the frame size, at 12 and 16, which moves the transparency
    // to 24. The 640 x 480 given here is the size the fixture's processors were created with.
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
        // The view settings are global and keep the previous case's transparency, so they are
        // reset before each load; otherwise a view the load missed would show a leftover value
        // instead of the default.
        for (QVX_VisualizStruct& v : g_VisualizStruct)
            v.SetDefaults();
        Load(Bytes(Header(2)).then(c.record));
        // Every record in the cases names source 1, yet all the views must change, not just the
        // one with that index.
        for (int k = 0; k < kVisualizViewCount; ++k)
            EXPECT_FLOAT_EQ(g_VisualizStruct[k].arenaTransparency, c.transparency) << "view " << k;
        ASSERT_NE(P(1).GetArena(), nullptr);
        EXPECT_FLOAT_EQ(P(1).GetArenaTransparency(), c.transparency);
    }
    // TearDown does not touch these globals, so the test puts the defaults back itself to keep its
    // last transparency of 0.3 out of later tests.
    for (QVX_VisualizStruct& v : g_VisualizStruct)
        v.SetDefaults();
}

// One event of each layout goes to a different source, so each source ends up with exactly one
// event at list position 0.
TEST_F(OlderLayoutsTest, tracking_events_of_10083_and_10105_take_every_field)
{
    Load(Bytes(Header(2)).then(Event10083(0, 4, 12.5, 3, 2)).then(Event10105(1, 0, 0.7, 1)));
    ASSERT_EQ(P(0).GetEventCount(), 1);
    const QVX_TrackEvent& e = *P(0).GetEvent(0);
    // The number comes from the record's index field and not from the position in the list: the
    // only event of source 0 is at position 0 and has number 4.
    EXPECT_EQ(e.number, 4);
    EXPECT_EQ(e.GetName(), "Run");
    EXPECT_EQ(e.target, QVX_EventSpeed);
    EXPECT_DOUBLE_EQ(e.threshold, 12.5);
    // The stored 10 degrees become about 0.1745 radians.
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
    // The record has one threshold field, and its 0.7 fills both the raw and the dF/F threshold,
    // although the data source of 1 selects just one kind.
    EXPECT_DOUBLE_EQ(f.rawThreshold, 0.7);
    EXPECT_DOUBLE_EQ(f.dffThreshold, 0.7);
    EXPECT_EQ(f.outputLine, -1);
}

// Operands are looked up at the moment a combination is read, so a reference finds only what
// earlier records have created. The order of the records in the store is therefore part of what is
// tested.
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
    // The second operand names combination 0 of source 0, which is the very combination being
    // read. It is not in the list yet, so the operand stays empty.
    EXPECT_EQ(a.operands[1].event, nullptr) << "never beyond the list";
    EXPECT_EQ(a.outputLine, 3);
    EXPECT_EQ(a.signalType, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(a.pulseDuration), 1.5f);
    const QVX_EventComb& b = *P(0).GetCombination(1);
    EXPECT_EQ(b.operation, 1);
    EXPECT_EQ(b.operands[0].kind, QVX_EventRefSourceComb);
    // By the time combination 1 is read, combination 0 exists, and the operand must point at that
    // same object, not at a copy.
    EXPECT_EQ(b.operands[0].event, &a);
    EXPECT_EQ(b.operands[1].event, nullptr) << "source 9";
    EXPECT_EQ(b.signalType, 0) << "a stored 5 leaves the type as created";
    EXPECT_EQ(b.outputLine, 4);

    QVX_GlobalEventLists& lists = GlobalEventLists();
    ASSERT_EQ(lists.GetGlobalCombCount(), 2);
    const QVX_EventComb& g0 = *lists.GetGlobalComb(0);
    // The label counts from one: global combination 0 is shown as EC1.
    EXPECT_EQ(g0.GetLabel(), "EC1");
    EXPECT_EQ(g0.operands[0].kind, QVX_EventRefSource);
    EXPECT_EQ(g0.operands[0].event, P(0).GetEvent(0));
    EXPECT_EQ(g0.operands[1].event, nullptr) << "global combination 1 is not read yet";
    EXPECT_EQ(g0.outputLine, 5);
    const QVX_EventComb& g1 = *lists.GetGlobalComb(1);
    EXPECT_EQ(g1.operands[0].event, P(1).GetEvent(1));
    EXPECT_EQ(g1.operands[1].kind, QVX_EventRefGlobalComb);
    // The reference backwards works where the one forwards did not: g1 finds g0, while g0 keeps
    // its empty operand even after g1 has been loaded.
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

// The older store layouts of the processors' owners and their value and edition rules: each
// record built by hand at its layout's offsets and loaded through the reader onto the owners.
class OlderOwnerLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override { Make("BCL", 640); }
    void TearDown() override { DestroyAllSources(); }
    // Source 0 a behaviour view of the given width, source 1 a photometry view.
    void Make(const char* edition, int width)
    {
        // Tests call Make again to change the edition or the frame width, so the old sources are
        // removed before the new edition is set and new processors are built under it. The height
        // follows the width at 4 to 3: 640 gives 480 and 320 gives 240.
        DestroyAllSources();
        SetSourceEdition(*CVantorEdition::Parse(edition));
        CreateSource(0)->CreateProcessor(nullptr, nullptr, width, width * 3 / 4, 0);
        QVX_Source* s1 = CreateSource(1);
        s1->SetViewType(kViewTypePhotometry);
        s1->CreateProcessor(nullptr, nullptr, 640, 480, 1);
        // These settings are global and outlive the sources, so new processors alone would not
        // clear what an earlier load put there.
        for (int v = 0; v < 2; ++v) {
            g_VisualizStruct[v].SetDefaults();
            g_VisualizPhotoStruct[v].SetDefaults();
        }
    }
    // Unlike Header, the version can be chosen here, because some value rules depend on it; the
    // source count is fixed at the two sources Make creates.
    static Bytes Head(int version)
    {
        Bytes head(29);
        head.text(0, "Kortana Application Settings");
        return head.then(Bytes::StoreRecord(10000, Bytes(20).i32(0, version).i32(4, 2).i32(8, 30).i32(16, 1)));
    }
    // Applies the records through the owners target and leaves the scene uncleared. Values a test
    // sets beforehand, or that an earlier Load left, stay unless a record changes them, and the
    // tests for kept values rely on this.
    void Load(const Bytes& records, int version = 420)
    {
        const CVantorEdition& ed = SourceEdition();
        BinaryReaderOptions o;
        o.edition = ed;
        o.target = &owners;
        SettingsBinaryReader reader(index, o);
        const Bytes store = Head(version).then(records);
        ByteReader r(store.v());
        int sources = 0, mode = -1;
        reader.Reset();
        ASSERT_TRUE(reader.ReadHeader(r, sources, mode));
        // The switches follow the edition last given to Make, so the same records can be loaded
        // under two editions to compare what each accepts.
        reader.trackingSettings = ed.HasEditionFlagB();
        reader.photometrySystem = ed.IsPhotometrySystem();
        reader.multiWavelength = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
        reader.ApplyAll(r);
        ASSERT_FALSE(reader.Damaged()) << reader.Problem();
    }
    QVX_SourceProcessor& P(int i) { return *GetSourceProcessor(i); }

    // The index is a member and not a local of Load, so a test can examine its entries after the
    // reader is gone.
    SettingsIndex index;
    ProcessorStoreOwners owners;
};

// Recording overlays: 10009 (no Nth-frame mark), 10109 and 10110; AVI always, the coordinate file
// by layout and edition; a frame narrower than 640 keeps its marks in their first places.
TEST_F(OlderOwnerLayoutsTest, older_recording_overlays_widen_onto_the_overlay_setters)
{
    // In this layout the two colours are packed at 16 and 19 and single-byte flags follow from 22.
    // The timecode location 3 is at 4 and the filename location 2 is at 12.
    const Bytes dvr10009 = Bytes(28).i32(0, 0).i32(4, 3).i32(8, 2).i32(12, 2).rgb(16, 10, 20, 30).rgb(19, 40, 50, 60)
                               .u8(22, 0).u8(23, 1).u8(24, 1).u8(25, 1).u8(26, 1);
    // Types 10109 and 10110 share this payload, with the coordinate file flag at 19. With the flag
    // set, the type alone decides: in edition BC it switches the output on for 10110 and leaves it
    // off for 10109.
    auto older = [](int dvt) {
        return Bytes(40).i32(0, 0).u8(4, 1).i32(8, 3).i32(12, 2).rgb(16, 10, 20, 30).u8(19, uint8_t(dvt)).u8(20, 1)
            .u8(21, 1).i32(24, 2).rgb(28, 40, 50, 60).u8(31, 1).i32(32, 3).rgb(36, 7, 8, 9);
    };
    // The current layout, 10111, with the coordinate file for analysis on and its kind.
    auto current = [](int kind) {
        // The kind is an extra field at 20, so everything after it lies four bytes further than in
        // the older payload: the filename location moves from 24 to 28 and the Nth-frame location
        // from 32 to 36.
        return Bytes(44).i32(0, 0).u8(4, 1).i32(8, 3).i32(12, 2).rgb(16, 10, 20, 30).u8(19, 1).i32(20, kind)
            .u8(24, 1).u8(25, 1).i32(28, 2).rgb(32, 40, 50, 60).u8(35, 1).i32(36, 3).rgb(40, 7, 8, 9);
    };
    struct Case {
        const char* what;
        const char* edition;
        int width;
        uint16_t type;
        Bytes payload;
        bool avi, dvt;
        int timecode, filename, nth;  // 0: the Nth-frame location is not in the layout
    };
    // The narrow rows store the same locations, 3 and 2, but expect 1 and 4, because at a width of
    // 320 the stored timecode and filename places are not taken. The Nth-frame location of 3 is
    // still loaded there.
    const Case cases[] = {
        {"10009 tracking edition", "BC", 640, 10009, dvr10009, false, true, 3, 2, 0},
        {"10009 three-wavelength", "BCL", 640, 10009, dvr10009, true, false, 3, 2, 0},
        {"10009 narrow frame", "BC", 320, 10009, dvr10009, false, true, 1, 4, 0},
        {"10109", "BC", 640, 10109, older(1), true, false, 3, 2, 3},
        {"10110 tracking edition", "BC", 640, 10110, older(1), true, true, 3, 2, 3},
        {"10110 three-wavelength", "BCL", 640, 10110, older(1), true, false, 3, 2, 3},
        {"10110 narrow frame", "BC", 320, 10110, older(0), true, false, 1, 4, 3},
        {"10111 tracking edition", "BC", 640, 10111, current(1), true, false, 3, 2, 3},
        {"10111 three-wavelength", "BCL", 640, 10111, current(1), true, false, 3, 2, 3},
        {"10111 narrow frame", "BC", 320, 10111, current(1), true, false, 1, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.edition, c.width);
        // Both outputs start as the opposite of what is expected, so a load that leaves one alone
        // fails the case.
        P(0).SetAviOutput(!c.avi);
        P(0).SetDvtOutput(!c.dvt);
        P(0).SetNthFrameLocation(1);
        Load(Bytes::StoreRecord(c.type, c.payload));
        EXPECT_EQ(P(0).IsAviOutputOn(), c.avi);
        EXPECT_EQ(P(0).IsDvtOutputOn(), c.dvt);
        EXPECT_EQ(P(0).GetTimecodeLocation(), c.timecode);
        EXPECT_EQ(P(0).GetFilenameLocation(), c.filename);
        EXPECT_EQ(P(0).GetTimecodeFormat(), 2);
        EXPECT_TRUE(P(0).IsTimecodeVisible());
        // The location was set to 1 before the load. A layout without the field must leave that 1,
        // and the others must replace it with their 3.
        EXPECT_EQ(P(0).GetNthFrameLocation(), c.nth == 0 ? 1 : c.nth);
    }
    // 10111 takes the coordinate file for analysis and a kind of 0 or 1; another kind is kept.
    Make("BC", 640);
    P(0).SetCoordinateFileForAnalysis(false);
    Load(Bytes::StoreRecord(10111, current(1)));
    EXPECT_TRUE(P(0).GetDvrOptions().coordinateFileForAnalysis);
    EXPECT_EQ(P(0).GetDvrOptions().coordinateFileKind, 1);
    // There is no Make between these loads, so the kind of 1 that survives the 7 is the one the
    // load before it stored. The 0 that follows is a real value and replaces it.
    Load(Bytes::StoreRecord(10111, current(7)));
    EXPECT_EQ(P(0).GetDvrOptions().coordinateFileKind, 1);
    Load(Bytes::StoreRecord(10111, current(0)));
    EXPECT_EQ(P(0).GetDvrOptions().coordinateFileKind, 0);
}

// Compression: a bit rate of either layout is divided for every source; the current layout keeps
// a photometry view at the best quality; brightness follows the store's version.
TEST_F(OlderOwnerLayoutsTest, compression_and_brightness_follow_their_value_rules)
{
    // A small number is taken as the quality itself: source 0 gets 7, while source 1, the
    // photometry view, gets 10.
    Load(Bytes::StoreRecord(10095, Bytes(4).i32(0, 7)));
    EXPECT_EQ(P(0).GetMpegQuality(), 7);
    EXPECT_EQ(P(1).GetMpegQuality(), 10);
    // A large number is a bit rate and is divided by 500000: 2500000 gives quality 5, and here the
    // photometry view gets it too.
    Load(Bytes::StoreRecord(10095, Bytes(4).i32(0, 2500000)));
    EXPECT_EQ(P(0).GetMpegQuality(), 5);
    EXPECT_EQ(P(1).GetMpegQuality(), 5);
    // In 10001 the value stands at offset 8. Its 3 reaches both sources, so the photometry view
    // has no exception in this layout.
    Load(Bytes::StoreRecord(10001, Bytes(12).i32(0, 1).i32(4, 80).i32(8, 3)));
    EXPECT_EQ(P(0).GetMpegQuality(), 3);
    EXPECT_EQ(P(1).GetMpegQuality(), 3);
    Load(Bytes::StoreRecord(10001, Bytes(12).i32(8, 4000000)));
    EXPECT_EQ(P(0).GetMpegQuality(), 8);

    // One record is loaded under three versions. At 420 the bytes are tenths, so 125 gives 12.5
    // and 30 gives 3.0; at 410 the brightness byte counts whole, as 125.
    const Bytes adjust = Bytes::StoreRecord(10008, Bytes(8).i32(0, 0).u8(4, 125).u8(5, 30));
    Load(adjust, 420);
    EXPECT_FLOAT_EQ(P(0).GetBrightness(), 12.5f);
    EXPECT_FLOAT_EQ(P(0).GetContrast(), 3.0f);
    Load(adjust, 410);
    EXPECT_FLOAT_EQ(P(0).GetBrightness(), 125.0f);
    // The 2.0 differs from both earlier results, so finding it again after the load at version 300
    // shows that the record's brightness was not applied.
    P(0).SetBrightness(2.0f);
    Load(adjust, 300);
    EXPECT_FLOAT_EQ(P(0).GetBrightness(), 2.0f);
}

// Mode 3 sends to the linked tracking program: outside its edition the mode is kept and the
// animals flag still loads.
TEST_F(OlderOwnerLayoutsTest, send_mode_three_only_in_its_edition)
{
    // The mode starts at 1 so that a refused 3 can be told from a mode that was reset. The second
    // record then shows that an ordinary mode still loads and that the animals flag can also be
    // cleared.
    P(0).SetSendCoordsMode(1);
    Load(Bytes::StoreRecord(10003, Bytes(8).i32(0, 3).u8(4, 1)));
    EXPECT_EQ(P(0).GetSendCoordsMode(), 1);
    EXPECT_TRUE(P(0).IsMultipleAnimals());
    Load(Bytes::StoreRecord(10003, Bytes(8).i32(0, 2).u8(4, 0)));
    EXPECT_EQ(P(0).GetSendCoordsMode(), 2);
    EXPECT_FALSE(P(0).IsMultipleAnimals());
}

// The marker tracker's oldest layout and the three older track displays.
TEST_F(OlderOwnerLayoutsTest, older_marker_tracker_and_track_displays_reach_the_processor)
{
    Load(Bytes::StoreRecord(10074, Bytes(24).i32(0, 0).i32(4, 12).u8(8, 1).i32(12, 3).i32(16, 15).i32(20, 700)));
    EXPECT_TRUE(P(0).IsAutoMarkerColors());
    EXPECT_EQ(P(0).GetMarkerDetailFilter(), 3);
    // The record has a single minimum area, 15 at offset 16, and it is given to the separate
    // markers; 0 and 11 are checked as the ends of a set of twelve.
    EXPECT_EQ(P(0).GetMarkerMinArea(0), 15);
    EXPECT_EQ(P(0).GetMarkerMinArea(11), 15);

    // 10055: 30 track points, shape 2, size 4, whole track and contour shown.
    const Bytes d10055 = Bytes(48).i32(0, 0).i32(4, 30).i32(8, 2).i32(12, 4).f32(28, 0.25f).f32(32, 0.75f).u8(37, 1)
                             .u8(42, 1);
    Load(Bytes::StoreRecord(10055, d10055));
    EXPECT_EQ(P(0).GetTrackPointCount(), 30);
    EXPECT_EQ(P(0).GetCGShape(), 2);
    EXPECT_TRUE(P(0).IsWholeTrackShown());
    EXPECT_TRUE(P(0).IsContourShown());
    // The two transparencies end up in the view settings of source 0, not in its processor.
    EXPECT_FLOAT_EQ(g_VisualizStruct[0].contourTransparency, 0.25f);
    EXPECT_FLOAT_EQ(g_VisualizStruct[0].trackTransparency, 0.75f);
    // 10097 adds the track points at 38; a shape outside 0 to 4 keeps the shape.
    Load(Bytes::StoreRecord(10097, Bytes(48).i32(0, 0).i32(4, 12).i32(8, 7).u8(38, 1)));
    // These loads build on each other. The stored shape 7 is refused, so the 2 left by 10055
    // remains, and the contour that 10055 switched on goes off because this record does not set
    // it.
    EXPECT_EQ(P(0).GetTrackPointCount(), 12);
    EXPECT_EQ(P(0).GetCGShape(), 2);
    EXPECT_TRUE(P(0).AreTrackPointsShown());
    EXPECT_FALSE(P(0).IsContourShown());
    // 10089 with nose and tail: size 6 at 16, nose shown at 50.
    Load(Bytes::StoreRecord(10089, Bytes(56).i32(0, 0).i32(4, 9).i32(8, 1).i32(16, 6).rgb(34, 1, 2, 3).u8(50, 1)));
    EXPECT_EQ(P(0).GetTrackPointCount(), 9);
    EXPECT_EQ(P(0).GetCGShape(), 1);
    EXPECT_TRUE(P(0).IsNoseShown());
    EXPECT_EQ(P(0).GetNoseTailPointSize(), 6);
}

// The photometry display of the oldest layout, and the current display and schedule only in the
// three- and two-wavelength editions.
TEST_F(OlderOwnerLayoutsTest, photometry_display_and_schedule_follow_the_edition)
{
    // Both records address source 1, the photometry view. The same bytes are loaded under each
    // edition, so a different result can come only from the edition.
    const Bytes records = Bytes::StoreRecord(10099, Bytes(16).i32(0, 1).u8(4, 1).u8(5, 0))
                              .then(Bytes::StoreRecord(10113, Bytes(16).i32(0, 1).i32(4, 1).f32(8, 2.0f).f32(12, 3.0f)));
    Load(records);
    EXPECT_EQ(P(1).GetPhotoVisualiz().showHeatMaps, 1);
    EXPECT_EQ(P(1).GetPhotoVisualiz().computedAutoY, 0);
    EXPECT_EQ(P(1).GetLedMode(), 1);

    // Make builds fresh processors and resets the photometry display settings, so the zeros below
    // are not affected by the first load.
    Make("BC", 640);
    Load(records);
    EXPECT_EQ(P(1).GetPhotoVisualiz().showHeatMaps, 0);
    EXPECT_EQ(P(1).GetLedMode(), 0);
}

// The legacy layouts are read past but never indexed, so no rewrite can address them.
TEST_F(OlderOwnerLayoutsTest, legacy_records_are_not_indexed)
{
    // The 10095 record is the control: finding it in the index at the end shows that the index was
    // filled, so the absence of the other types means something.
    Bytes records = Bytes::StoreRecord(10095, Bytes(4).i32(0, 5));
    // Each payload has exactly the fixed size of its type, so the reader can step over it to the
    // next record. The call appends to records itself, which is why its result is not used.
    for (uint16_t type : {10007, 10040, 10048, 10096})
        records.then(Bytes::StoreRecord(type, Bytes(StoreFixedSize(type))));
    Load(records);
    for (const SettingsIndexEntry& e : index.Entries())
        EXPECT_TRUE(e.type != 10007 && e.type != 10040 && e.type != 10048 && e.type != 10096) << e.type;
    EXPECT_TRUE(index.Find(10095, -1, -1, -1).has_value());
}

}  // namespace
