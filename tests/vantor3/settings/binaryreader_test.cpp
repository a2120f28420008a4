// The binary settings reader: a store written by the store writer from a live scene, cleared and
// read back gives the same live values; damaged stores stop at the damage; the checks.
#include "tests/vantor3/settings/frame_refusal_cases.h"
#include "support/fake_settingsowners.h"
#include "fake_frame_steps.h"
#include "tests/vantor3/formats/golden.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "support/temp_dir.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/processorstore.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/storewriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <climits>
#include <limits>
#include <map>

using namespace settings;
using settings_test::Bytes;

namespace {

// The main frame's side behind the processors' owners: the recording conditions it keeps as
// values (10085), the trigger box's rate requests and the play speeds; every other record that
// reaches it is only counted (the processors' owners hold theirs).
class FrameSideFake : public FakeStoreOwners {
public:
    // Empty means no recording conditions are kept: Payload then hands out nothing for 10085.
    // SetUp fills it so that Save has a record to write, and a test that wants proof of a load
    // resets it first.
    std::optional<Store10085> conditions;
    // Type and source of the records that reach the end of the chain, in order of arrival. An
    // entry is made before the payload is parsed, so a record that cannot be read still shows up
    // here. The check-only test relies on this being empty.
    std::vector<std::pair<uint16_t, int32_t>> applied;
    std::vector<int> rateRequests;
    // Keyed by source, so a source whose speed was never set has no entry. This is how a refused
    // speed is told from an applied one.
    std::map<int, int> playSpeeds;

    // The payload is produced by the record's own Write, so it has the layout that Apply reads
    // back. An empty optional is the answer for any other type, and for 10085 while there are no
    // conditions.
    std::optional<std::vector<uint8_t>> Payload(uint16_t type, int32_t) override
    {
        if (type != 10085 || !conditions)
            return std::nullopt;
        ByteWriter w;
        conditions->Write(w);
        return w.Take();
    }
    int SourceCount() override { return 1; }
    // Save puts this value into record 10000. A load of that store must bring it back through
    // SetFilePlaySpeed, which is why the round-trip test looks for 2 in playSpeeds.
    int FilePlaySpeed() override { return 2; }

    // The payload is read into a local record first, and conditions is replaced only when the read
    // succeeds. A payload that is too short therefore leaves the earlier conditions as they were.
    void Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload) override
    {
        applied.push_back({type, source});
        if (type == 10085) {
            Store10085 r;
            ByteReader in(payload);
            if (r.Read(in))
                conditions = r;
        }
    }
    void RequestTriggerBoxFrameRate(int fps) override { rateRequests.push_back(fps); }
    void SetFilePlaySpeed(int source, int speed) override { playSpeeds[source] = speed; }
};

// The processors' owners in front of the frame's side, as the main frame chains them.
struct ChainedOwners : ProcessorStoreOwners {
    // The same object is passed for both arguments of SetNext, so the conditions that Save asks
    // for and the ones a load delivers live in one place. SetNext is given the address of a
    // member, so a copy of this struct would still refer to the first object's frame.
    FrameSideFake frame;
    ChainedOwners() { SetNext(&frame, &frame); }
};


CVantorEdition BehaviourEdition() { return *CVantorEdition::Parse("BCDEFGHIJ"); }

// One file source with a 640 x 480 processor in tracking mode 2 and a scene that touches many
// record types: LEDs, markers, an arena with two shapes, a static and a dynamic zone, a sequence,
// three events, and one combination of each kind. Tests count on these numbers, so an addition
// here changes their expected values.
class BinaryReaderTest : public ::testing::Test {
protected:
    // The order matters: the zones come before the sequence and the events, because those refer to
    // zones by index, with 0 for the static zone and 1 for the dynamic one.
    void SetUp() override
    {
        SetSourceEdition(BehaviourEdition());
        QVX_Source* s = CreateSource(0);
        p = s->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        ASSERT_NE(p, nullptr);
        p->SetSourceType(kSourceTypeFile);
        p->SetTrackingMode(2);
        p->SetLedActive(1, true);
        p->SetLedTargetColor(1, 10, 20, 30);
        p->SetLedTrackColor(2, 0x10, 0x20, 0x30);
        p->SetMarkerThreshold(11, 77);
        p->SetMarkerHue(4, 200);
        p->SetMarkerMinArea(4, 9);
        p->SetLedInAvCG(2, true);

        p->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);
        QVX_FreehandShape* f = p->AddArenaFreehand(0, QVX_OpDifference);
        f->AddPoint(10, 10);
        f->AddPoint(50, 10);
        f->AddPoint(30, 40);
        f->BuildContour();
        p->GetArena()->name = "Box";
        p->GetArena()->outlineColor = QVX_ZoneColor{3, 2, 1, 255};
        QVX_BasicZOI* zone = p->AddStaticZone();
        zone->name = "Left";
        zone->threshold = 12;
        p->AddZoneCircle(0, 100, 100, 20, 20, 0, QVX_OpUnion);
        p->AddZoneEllipse(0, 150, 100, 30, 20, 15, QVX_OpUnion);
        p->AddZoneRectangle(0, 200, 100, 10, 10, 0, QVX_OpIntersection);
        QVX_DynamicZOI* dyn = p->AddDynamicZone();
        // Static and dynamic zones share one numbering. This zone is the second, so its index is
        // 1, the circle below is added to zone 1, and after a load its label counts from one and
        // reads "Zone 2".
        dyn->index = 1;
        dyn->ledNumber = 1;
        p->AddZoneCircle(1, 300, 300, 25, 25, 45, QVX_OpUnion);
        p->RebuildScene();

        p->AddZoneSequence();
        // Two calls give sequence 0 two steps. SetSequenceZone then takes sequence, step and zone:
        // step 0 gets zone 0 and step 1 gets zone 1, which is what GetSequenceZone(0, 1) must
        // return after a load.
        p->AddSequenceZone(0);
        p->AddSequenceZone(0);
        p->SetSequenceZone(0, 0, 0);
        p->SetSequenceZone(0, 1, 1);

        QVX_TrackEvent* angle = p->AddEvent();
        angle->SetTarget(QVX_EventHeadDirObject);
        // Angles are held in radians: 30 degrees is about 0.5236, and the tolerance of pi / 4 is
        // 45 degrees. The round-trip test compares this threshold within 1e-9 instead of exactly.
        angle->threshold = 30 * 3.14159265358979 / 180;
        angle->angleTolerance = 3.14159265358979 / 4;
        QVX_TrackEvent* speed = p->AddEvent();
        speed->SetTarget(QVX_EventSpeed);
        speed->threshold = 25.0;
        speed->timeThreshold = 7;
        QVX_TrackEvent* zoneEvent = p->AddEvent();
        zoneEvent->SetTarget(QVX_EventZone);
        zoneEvent->zone = 1;
        QVX_EventComb* comb = p->AddEventCombination();
        comb->operation = 2;
        comb->operands[0] = {0, 0, 1};
        AddGlobalEventComb()->name = "G";
        AddInputEvent()->name = "In";

        p->SetBodyThreshold(90);
        p->SetBodyMinArea(50);
        p->SetMotionMeasureOn(true);
        // Without a value here the frame's side would return no payload for 10085, and the round
        // trip could not show that the conditions reach the frame.
        owners.frame.conditions = Store10085{};
    }
    // The global combinations and input events do not belong to a source, so destroying the
    // sources would leave them behind, and the next test's SetUp would add to them and break the
    // counts of 1. After DestroyAllSources the pointer p must not be used.
    void TearDown() override
    {
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
        DestroyAllSources();
    }

    // Writes the live scene to memory and returns the bytes. Each call also replaces savedIndex,
    // so that member describes the latest save and not necessarily the store a test is holding.
    std::vector<uint8_t> Save()
    {
        SettingsIndex index;
        SettingsStoreWriter writer(index, &owners);
        ByteWriter out;
        writer.WriteCommonSettings(out);
        // The arena record 10022 stands last in this list so that it comes directly before the
        // arena's shapes. Zones follow, then the sequences and events that refer to them. The
        // reader applies records in store order, and a shape whose zone does not exist yet would
        // be dropped.
        for (uint16_t t : {10085, 10112, 10072, 10016, 10018, 10020, 10021, 10043, 10065, 10093, 10022})
            writer.WriteRecord(out, t, 0);
        writer.WriteArenaShapes(out, 0);
        writer.WriteZones(out, 0);
        writer.WriteZoneSequences(out, 0);
        writer.WriteTrackingEvents(out, 0);
        writer.WriteEventCombinations(out, 0);
        writer.WriteGlobalEventCombinations(out);
        writer.WriteInputEvents(out);
        savedIndex = index.Entries();
        return out.Take();
    }

    // The target is the same chain that Save reads from, so values make a full circle through one
    // set of owners. Tests change single fields of the returned copy.
    BinaryReaderOptions Options()
    {
        BinaryReaderOptions o;
        o.edition = BehaviourEdition();
        o.target = &owners;
        return o;
    }

    // Clears the scene, then applies the whole store as the loader does.
    void Load(SettingsBinaryReader& reader, std::span<const uint8_t> store)
    {
        ByteReader r(store);
        // The result of ReadHeader is not checked because tests also pass cut and altered stores
        // through here; sources stays defined at 0 if nothing is read. One ByteReader serves both
        // steps, so ApplyAll goes on right behind record 10000. ClearScene takes the count from
        // the header and has to run before ApplyAll, or loaded zones and events would be added to
        // the old ones.
        int sources = 0, mode = -1;
        reader.Reset();
        reader.ReadHeader(r, sources, mode);
        reader.trackingSettings = reader.behaviorSettings = reader.photometrySystem = true;
        ClearScene(sources);
        reader.ApplyAll(r);
    }

    // Not owned: the processor goes away with its source. A test that calls DestroyAllSources has
    // to assign a new processor before it uses p again.
    QVX_SourceProcessor* p = nullptr;
    ChainedOwners owners;
    // An entry's position is where the payload starts, behind the record head. The record itself
    // begins kStoreRecordHeadSize bytes earlier, and tests that look for record boundaries
    // subtract that amount.
    std::vector<SettingsIndexEntry> savedIndex;
};

TEST_F(BinaryReaderTest, SavedStoreClearedAndLoadedGivesTheSameLiveValues)
{
    // The store is taken while the fixture's values are live. The values are then changed to
    // something else, so a matching value after the load can only have come from the store and not
    // from a scene left alone.
    const std::vector<uint8_t> store = Save();
    // Change what the load must restore.
    p->SetLedActive(1, false);
    p->SetMarkerThreshold(11, 1);
    p->SetBodyThreshold(1);
    p->SetBodyMinArea(2);
    p->SetMotionMeasureOn(false);
    owners.frame.conditions.reset();

    SettingsIndex index;
    SettingsBinaryReader reader(index, Options());
    Load(reader, store);
    ASSERT_FALSE(reader.Damaged()) << reader.Problem();

    // Field by field on the points a wrong offset or a lost flag would show.
    ASSERT_NE(p->GetArena(), nullptr);
    EXPECT_EQ(p->GetArena()->name, "Box");
    // One circle united and one freehand shape subtracted. The freehand record has a variable
    // length, so a wrong size for it would also shift what follows.
    EXPECT_EQ(p->GetArena()->GetShapeCount(), 2);
    ASSERT_EQ(p->GetZoneCount(), 2);
    EXPECT_EQ(p->GetZone(0)->name, "Left");
    EXPECT_EQ(p->GetZone(0)->threshold, 12);
    EXPECT_EQ(p->GetZone(0)->GetShapeCount(), 3);
    EXPECT_EQ(p->GetZone(1)->code, "ZD1.2");
    EXPECT_EQ(p->GetZone(1)->label, "Zone 2");
    EXPECT_EQ(p->GetZone(1)->GetShapeCount(), 1);
    ASSERT_EQ(p->GetSequenceCount(), 1);
    EXPECT_EQ(p->GetSequenceZone(0, 1), 1);
    ASSERT_EQ(p->GetEventCount(), 3);
    EXPECT_NEAR(p->GetEvent(0)->threshold, 30 * 3.14159265358979 / 180, 1e-9);
    EXPECT_EQ(p->GetEvent(1)->timeThreshold, 7);
    EXPECT_EQ(p->GetEvent(2)->zone, 1);
    ASSERT_EQ(p->GetCombinationCount(), 1);
    EXPECT_EQ(p->GetCombination(0)->operation, 2);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetInputEventCount(), 1);
    EXPECT_EQ(p->GetAnimal().leds[1].active, 1);
    EXPECT_EQ(p->GetAnimal().markers[11].markerThreshold, 77);
    // The whole-body tracker came back into the processor; the conditions reached the frame.
    EXPECT_EQ(p->GetBodyThreshold(), 90);
    EXPECT_EQ(p->GetBodyMinArea(), 50);
    EXPECT_TRUE(p->IsMotionMeasureOn());
    EXPECT_TRUE(owners.frame.conditions.has_value());
    // The 2 travels from FilePlaySpeed into record 10000 and back through SetFilePlaySpeed for the
    // file source. A missing entry would be created here as 0 and fail the comparison.
    EXPECT_EQ(owners.frame.playSpeeds[0], 2);

    // Every live value: the same save from the loaded scene gives the same bytes and entries.
    EXPECT_EQ(Save(), store);
    // The save just above has replaced savedIndex with the entries of the second save. Since its
    // bytes equal the first store, the positions the reader indexed while loading must agree with
    // it.
    std::vector<SettingsIndexEntry> loaded = index.Entries();
    EXPECT_EQ(loaded, savedIndex);
}

// The marker tables reach the settings and the ranges the tracker matches with; the HSV table
// only in the editions that track colour markers by HSV (flags D, F, I, J, photometry).
TEST_F(BinaryReaderTest, MarkerTablesApplyThroughTheProcessorAndHsvFollowsTheEdition)
{
    p->SetMarkerHue(6, 120);
    p->SetMarkerHueTolerance(6, 15);
    p->SetMarkerMinArea(7, 21);
    p->SetMarkerTrackColor(4, 200, 100, 50);
    const std::vector<uint8_t> store = Save();
    struct Row {
        const char* edition;
        bool hsv;
    };
    // Both editions load the same store. The live values are set to others at the start of each
    // pass, so the second pass cannot succeed on what the first one restored.
    for (const Row& r : {Row{"BCDEFGHIJ", true}, Row{"BCE", false}}) {
        p->SetMarkerHue(6, 10);
        p->SetMarkerMinArea(7, 5);
        p->SetMarkerTrackColor(4, 1, 2, 3);
        BinaryReaderOptions o = Options();
        o.edition = *CVantorEdition::Parse(r.edition);
        SettingsIndex index;
        SettingsBinaryReader reader(index, o);
        Load(reader, store);
        ASSERT_FALSE(reader.Damaged()) << reader.Problem();
        // Without the HSV table the hue is the one the loaded target colour gives.
        if (r.hsv) {
            EXPECT_EQ(p->GetMarkerHue(6), 120) << r.edition;
        } else {
            EXPECT_NE(p->GetMarkerHue(6), 120) << r.edition << ": the HSV table was applied";
        }
        // The expected range is worked out from whatever hue the processor now holds, with a
        // separate marker. The check therefore holds in both editions: 120 from the HSV table, or
        // the hue derived from the target colour. It would fail if a load set the hue but left the
        // old range in place.
        QVX_Marker expected;
        expected.hue = static_cast<std::uint16_t>(p->GetMarkerHue(6));
        expected.hueTolerance = static_cast<std::uint8_t>(p->GetMarkerHueTolerance(6));
        expected.UpdateHueRange();
        EXPECT_EQ(p->GetAnimal().markers[6].hueLow, expected.hueLow) << r.edition << ": the range follows the hue";
        EXPECT_EQ(p->GetAnimal().markers[6].hueHigh, expected.hueHigh) << r.edition;
        EXPECT_EQ(p->GetMarkerMinArea(7), 21) << r.edition;
        // The setting and the live marker are separate copies of the same value. Checking both
        // shows that the load went through the processor's setter path and not just into one of
        // them.
        EXPECT_EQ(p->GetAnimal().markers[7].Full().minArea, 21) << r.edition;
        EXPECT_EQ(p->GetMarkerTrackColor(4), (QVX_Rgb{200, 100, 50})) << r.edition;
        // The live marker packs its colour into one integer with red in bits 16 to 23: 200, 100,
        // 50 becomes 13107200 + 25600 + 50 = 13132850.
        EXPECT_EQ(p->GetAnimal().markers[4].trackColor, (200 << 16) | (100 << 8) | 50) << r.edition;
    }
}

// In the editions whose analysis runs on the overlay's zones (flag I without 3D, the photometry
// editions) every loaded zone and sequence brings its analysis event and the analysis element
// the Analysis Parameters pane shows; the other editions keep the global element only.
TEST_F(BinaryReaderTest, LoadedZonesAndSequencesGetTheirAnalysisElementsInTheOverlayEditions)
{
    const std::vector<uint8_t> store = Save();
    struct Case {
        const char* edition;
        bool elements;
    };
    for (const Case& c : {Case{"BCI", true}, Case{"BCDEFGHIJ", false}}) {
        QVX_AnalElemList& list = GlobalAnalElemList();
        // The element list is global and would carry the elements of the first edition into the
        // second case, where none are expected.
        list.Rebuild(0, 0);
        SettingsIndex index;
        BinaryReaderOptions o = Options();
        o.edition = *CVantorEdition::Parse(c.edition);
        SettingsBinaryReader reader(index, o);
        Load(reader, store);
        ASSERT_FALSE(reader.Damaged()) << reader.Problem();
        ASSERT_EQ(p->GetZoneCount(), 2) << c.edition;
        EXPECT_EQ(list.HasZoneElement(0), c.elements) << c.edition << ": static zone";
        EXPECT_EQ(list.HasZoneElement(1), c.elements) << c.edition << ": dynamic zone";
        EXPECT_EQ(list.HasSequenceElement(0), c.elements) << c.edition;
        // Three is one event for each of the two zones plus one for the sequence. They follow that
        // order: indexes 0 and 1 are the zones, index 2 is the sequence.
        EXPECT_EQ(p->GetAnalysisEventCount(), c.elements ? 3 : 0) << c.edition;
        if (c.elements) {
            EXPECT_EQ(p->GetAnalysisEvent(1)->zone, 1);
            EXPECT_EQ(p->GetAnalysisEvent(2)->target, QVX_EventZoneSequence);
        }
    }
    GlobalAnalElemList().Clear();
}

// Unlike Load, this test does not clear the scene, so the two zones and the two arena shapes it
// finds at the end are the fixture's own. ReadHeader still reports the stored tracking mode during
// a check-only pass.
TEST_F(BinaryReaderTest, CheckOnlyPassChangesNothingAndIndexesNothing)
{
    const std::vector<uint8_t> store = Save();
    SettingsIndex index;
    SettingsBinaryReader reader(index, Options());
    reader.checkOnly = true;
    ByteReader r(store);
    int sources = 0, mode = 0;
    ASSERT_TRUE(reader.ReadHeader(r, sources, mode));
    EXPECT_EQ(mode, 2);
    reader.ApplyAll(r);
    EXPECT_TRUE(index.Entries().empty());
    EXPECT_EQ(p->GetZoneCount(), 2);
    EXPECT_EQ(p->GetArena()->GetShapeCount(), 2);
    EXPECT_TRUE(owners.frame.applied.empty());
}

// Every cut of the store: never a read beyond it; a cut inside a record is reported at that
// record, and nothing behind the cut is applied.
TEST_F(BinaryReaderTest, GroupTrackViewOptionsAreStoredAndAppliedOnlyWhereTheViewExists)
{
    TheExperVisualiz().groupNamePosition = 1;  // bottom left, black background
    SettingsIndex saved;
    SettingsStoreWriter writer(saved, &owners);
    // The position 1 is a little-endian int32 in the first four bytes, and the other four stay
    // zero. The comparison pins the byte layout itself, which a round trip through the same writer
    // and reader could not do.
    const std::vector<uint8_t> golden = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(writer.BuildPayload(10091, -1, -1, -1), golden);
    ByteWriter out;
    writer.WriteCommonSettings(out);
    writer.WriteRecord(out, 10091, -1);
    const std::vector<uint8_t> store = out.Bytes();

    struct Row {
        const char* edition;
        bool applied;
    };
    for (const Row& row : {Row{"BCL", true}, Row{"BC", false}}) {
        // The options are global, so each pass starts from the defaults. A bottom-left position
        // after the load then proves that the record was applied in this edition.
        TheExperVisualiz().Reset();
        SettingsIndex index;
        BinaryReaderOptions o = Options();
        o.edition = *CVantorEdition::Parse(row.edition);
        SettingsBinaryReader reader(index, o);
        Load(reader, store);
        ASSERT_FALSE(reader.Damaged()) << reader.Problem();
        EXPECT_EQ(TheExperVisualiz().IsGroupNameBottomLeft(), row.applied) << row.edition;
        EXPECT_FALSE(TheExperVisualiz().IsWhiteBackground());
        // Indexed in every edition, so a later rewrite finds it.
        bool indexed = false;
        for (const SettingsIndexEntry& e : index.Entries())
            indexed = indexed || e.type == 10091;
        EXPECT_TRUE(indexed) << row.edition;
    }
    TheExperVisualiz().Reset();
}

// Each length from zero up to one byte short of the whole store is loaded. Load clears the scene
// each time, so what one cut left behind does not reach the next.
TEST_F(BinaryReaderTest, TruncatedStoreStopsAtTheDamageAndAppliesNothingAfterIt)
{
    const std::vector<uint8_t> store = Save();
    for (size_t cut = 0; cut < store.size(); ++cut) {
        // The copy is exactly as long as the cut. A read past the end then leaves the buffer,
        // where a memory checker can see it; a shortened view of the full store would hide it.
        std::vector<uint8_t> shortStore(store.begin(), store.begin() + static_cast<std::ptrdiff_t>(cut));
        SettingsIndex index;
        SettingsBinaryReader reader(index, Options());
        Load(reader, shortStore);
        // A cut that falls exactly where a record begins leaves a shorter but well-formed store,
        // and the reader must not call it damaged. Such places are the end of the header text and,
        // for each entry, its position less the record head.
        bool onBoundary = cut == kStoreHeaderSize;
        for (const SettingsIndexEntry& e : savedIndex)
            onBoundary = onBoundary || static_cast<size_t>(e.position) - kStoreRecordHeadSize == cut;
        // Below this length record 10000 with its 20 payload bytes is not complete, so the header
        // itself fails and the damage flag is not compared. The index check below still applies to
        // these short cuts.
        if (cut >= kStoreHeaderSize + kStoreRecordHeadSize + 20) {
            EXPECT_EQ(reader.Damaged(), !onBoundary) << "cut at " << cut;
        }
        // A position is the start of a payload, so this rules out an entry for any record whose
        // payload would begin at or behind the cut.
        for (const SettingsIndexEntry& e : index.Entries())
            EXPECT_LT(static_cast<size_t>(e.position), cut);
    }
}

// The reader does not search for the next readable record after damage. Continuing at a guessed
// place could apply bytes from the middle of a record as settings.
TEST_F(BinaryReaderTest, UnknownTypeOrCountBeyondPayloadIsDamageNotResync)
{
    const std::vector<uint8_t> good = Save();
    // An unknown type after record 10000: nothing of the rest is applied.
    {
        ByteWriter w;
        AppendStoreHeader(w);
        // Record 10000 is copied whole, head and 20 payload bytes. The unknown record goes behind
        // it, and the rest of the good store follows, so everything after the junk would be valid
        // if the reader went on.
        w.WriteBytes(good.data() + kStoreHeaderSize, kStoreRecordHeadSize + 20);
        std::vector<uint8_t> junk = {1, 2, 3};
        AppendStoreRecord(w, 10999, junk);
        w.WriteBytes(good.data() + kStoreHeaderSize + kStoreRecordHeadSize + 20,
                     good.size() - kStoreHeaderSize - kStoreRecordHeadSize - 20);
        SettingsIndex index;
        SettingsBinaryReader reader(index, Options());
        Load(reader, w.Bytes());
        EXPECT_TRUE(reader.Damaged());
        // The damage offset is the start of the record's head, not of its payload: the header text
        // plus the complete record 10000.
        EXPECT_EQ(reader.DamageOffset(), kStoreHeaderSize + kStoreRecordHeadSize + 20);
        EXPECT_NE(reader.Problem().find("10999"), std::string::npos);
        // Load cleared the arena, and the record that would bring it back lies behind the damage.
        // The single index entry below is record 10000.
        EXPECT_EQ(p->GetArena(), nullptr);
        EXPECT_EQ(index.Entries().size(), 1u);
    }
    // An LED table whose count goes beyond the store.
    {
        ByteWriter w;
        AppendStoreHeader(w);
        AppendStoreRecord(w, 10000, Bytes(20).i32(0, 420).i32(4, 1).v());
        // The payload is 8 bytes long but claims 0x7FFFFFFF LEDs. The count has to be checked
        // against the bytes present before anything is sized by it, and LedCount must not take it
        // over.
        AppendStoreRecord(w, 10016, Bytes(8).i32(0, 0).i32(4, 0x7FFFFFFF).v());
        SettingsIndex index;
        SettingsBinaryReader reader(index, Options());
        Load(reader, w.Bytes());
        EXPECT_TRUE(reader.Damaged());
        EXPECT_EQ(reader.LedCount(), 3);
    }
}

// A bounded mutation loop: bytes of a valid store are changed one at a time; the reader must
// never read outside the buffer (run under ASan) and must leave a consistent scene.
TEST_F(BinaryReaderTest, MutatedStoresAreReadWithoutFault)
{
    const std::vector<uint8_t> store = Save();
    // A fixed seed makes the run repeatable, so a failing round can be found again by its number.
    // Each round starts from an intact copy, so changes do not pile up.
    uint32_t seed = 12345;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> m = store;
        for (int k = 0; k < 3; ++k) {
            // A linear congruential step modulo 2 to the 32. Its lowest bits repeat after short
            // periods, so the position is taken from the bits above the lowest eight and the new
            // byte from the top eight.
            seed = seed * 1103515245u + 12345u;
            m[(seed >> 8) % m.size()] = static_cast<uint8_t>(seed >> 24);
        }
        SettingsIndex index;
        SettingsBinaryReader reader(index, Options());
        Load(reader, m);
        // A changed byte can damage the store before the arena record, so the arena may be
        // missing. The bound on the zone count catches a scene that grew out of control from
        // altered records.
        if (p->GetArena()) {
            EXPECT_LE(p->GetZoneCount(), 2 + 8);
        }
    }
}

TEST_F(BinaryReaderTest, HeaderBoundsSourcesAndAppliesRateAndPlaySpeed)
{
    ByteWriter w;
    AppendStoreHeader(w);
    // The payload of record 10000 holds int32 values: version at 0, source count at 4, frame rate
    // at 8, play speed at 12 and tracking mode at 16. Here the count, the speed and the mode are
    // out of range, while the version and the rate of 90 are usable.
    AppendStoreRecord(w, 10000, Bytes(20).i32(0, 420).i32(4, 12).i32(8, 90).i32(12, 6).i32(16, 9).v());
    // Together with the fixture's source 0 this makes eight sources, the number to which the
    // stored 12 is reduced.
    for (int i = 1; i < 8; ++i)
        CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    GetSourceProcessor(1)->SetSourceType(kSourceTypeCamera);
    BinaryReaderOptions o = Options();
    o.triggerBoxOpen = true;
    o.cameraMaxFrameRate = 60;
    SettingsIndex index;
    SettingsBinaryReader reader(index, o);
    ByteReader r(w.Bytes());
    // The mode starts at 3 so that the 0 expected below must have been written by ReadHeader.
    int sources = 0, mode = 3;
    ASSERT_TRUE(reader.ReadHeader(r, sources, mode));
    EXPECT_EQ(sources, 8);   // 12 stored on a system of 8
    EXPECT_EQ(mode, 0);      // 9 is no tracking mode
    // The trigger box is asked for the stored 90, not for the 60 that the camera limits its own
    // source to.
    EXPECT_EQ(owners.frame.rateRequests, std::vector<int>{90});
    EXPECT_TRUE(owners.frame.playSpeeds.empty());  // 6 is no play speed
    // The camera source lowers the rate for itself and the sources after it.
    EXPECT_EQ(GetSourceProcessor(0)->GetFrameRate(), 90);
    EXPECT_EQ(GetSourceProcessor(1)->GetFrameRate(), 60);
    EXPECT_EQ(GetSourceProcessor(5)->GetFrameRate(), 60);
    ASSERT_EQ(index.Entries().size(), 1u);
    EXPECT_EQ(index.Entries()[0].position, static_cast<int64_t>(kStoreHeaderSize + kStoreRecordHeadSize));
}

// A store that counts one source: a record of the second source, whose frame thread the loader
// neither cleared nor blocked, is not applied; the first source's is.
TEST_F(BinaryReaderTest, RecordsOfSourcesBeyondTheHeadersCountAreNotApplied)
{
    QVX_SourceProcessor* second = CreateSource(1)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    ASSERT_NE(second, nullptr);
    second->SetBodyThreshold(7);
    ByteWriter w;
    AppendStoreHeader(w);
    AppendStoreRecord(w, 10000, Bytes(20).i32(0, 420).i32(4, 1).v());
    // In record 10072 the source number is at byte 0 and the body threshold at byte 36. This one
    // is meant for source 1, which the header does not count; the record for source 0 comes after
    // it, so the test also shows that a skipped record does not end the reading.
    AppendStoreRecord(w, 10072, Bytes(40).i32(0, 1).u8(36, 99).v());
    AppendStoreRecord(w, 10072, Bytes(40).i32(0, 0).u8(36, 55).v());
    SettingsIndex index;
    SettingsBinaryReader reader(index, Options());
    ByteReader r(w.Bytes());
    int sources = 0, mode = 0;
    reader.Reset();
    ASSERT_TRUE(reader.ReadHeader(r, sources, mode));
    EXPECT_EQ(sources, 1);
    reader.trackingSettings = reader.behaviorSettings = true;
    reader.ApplyAll(r);
    EXPECT_EQ(second->GetBodyThreshold(), 7);
    EXPECT_EQ(p->GetBodyThreshold(), 55);
}

TEST_F(BinaryReaderTest, ArenaColourRuleAndShapeForMissingZone)
{
    ByteWriter w;
    AppendStoreHeader(w);
    AppendStoreRecord(w, 10000, Bytes(20).i32(0, 420).i32(4, 1).v());
    // The two colours at bytes 68 and 71 are 0,0,0 and 0,0,1. After the load the outline has its 1
    // in red and the fill has its 1 in blue, so neither of them ends up as plain black.
    AppendStoreRecord(w, 10022, Bytes(80).i32(0, 0).text(8, "A").rgb(68, 0, 0, 0).rgb(71, 0, 0, 1).v());
    // Byte 4 names zone 5, and this store has no zones. The shape is dropped without being given
    // to the arena, and that does not count as damage.
    AppendStoreRecord(w, 10026, Bytes(36).i32(0, 0).i32(4, 5).f32(24, 3).f32(28, 3).v());
    SettingsIndex index;
    SettingsBinaryReader reader(index, Options());
    Load(reader, w.Bytes());
    ASSERT_FALSE(reader.Damaged());
    ASSERT_NE(p->GetArena(), nullptr);
    EXPECT_EQ(p->GetArena()->outlineColor.r, 1);
    EXPECT_EQ(p->GetArena()->outlineColor.g, 0);
    EXPECT_EQ(p->GetArena()->outlineColor.b, 0);
    EXPECT_EQ(p->GetArena()->fillColor.b, 1);
    EXPECT_EQ(p->GetArena()->fillColor.r, 0);
    EXPECT_EQ(p->GetArena()->GetShapeCount(), 0);
    EXPECT_EQ(index.Entries().size(), 3u);  // indexed all the same
}

// Values no writer produces: the store is damaged at their record, nothing of it is applied and
// nothing after it either (the body threshold that follows keeps its value).
TEST_F(BinaryReaderTest, HostileValuesMarkTheStoreDamagedAtTheirRecord)
{
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr int32_t kBig = 2000000000;
    // Builds a shape record for source 0, with -1 at byte 4 for the arena. The centre is at 16 and
    // 20, the half sizes at 24 and 28, the angle at 32. Each case spoils one of these values and
    // keeps the others plausible, so the refusal can be traced to that value.
    auto shape = [](uint16_t type, float cx, float cy, float hw, float hh, float angle) {
        return std::pair<uint16_t, std::vector<uint8_t>>{
            type, Bytes(36).i32(0, 0).i32(4, -1).f32(16, cx).f32(20, cy).f32(24, hw).f32(28, hh).f32(32, angle).v()};
    };
    // A freehand record of 60 bytes: 20 of shape head, 16 of contour head whose last int32 is the
    // point count 3, and three points of two floats. The parameter is the x of the second point,
    // so the reader has to check points beyond the first.
    auto freehand = [](float x) {
        return std::pair<uint16_t, std::vector<uint8_t>>{
            10028, Bytes(20 + 16 + 24).i32(0, 0).i32(4, -1).i32(20, 0).i32(24, -1).i32(32, 3).f32(36, 10).f32(40, 10)
                       .f32(44, x).f32(48, 20).f32(52, 30).f32(56, 40).v()};
    };
    auto frameSize = [](int32_t w, int32_t h) {
        return std::pair<uint16_t, std::vector<uint8_t>>{10039, Bytes(8).i32(0, w).i32(4, h).v()};
    };
    // headerRate stays at 30 except in the last case. The checks below use it to decide whether
    // the damage is expected at the tested record or already at record 10000.
    struct Case {
        const char* name;
        std::pair<uint16_t, std::vector<uint8_t>> record;
        int32_t headerRate = 30;
    };
    const Case cases[] = {
        {"NaN circle centre", shape(10025, kNan, 240, 100, 100, 0)},
        {"1e38 ellipse half width", shape(10026, 320, 240, 1e38f, 100, 0)},
        {"inf rectangle angle", shape(10027, 320, 240, 10, 10, std::numeric_limits<float>::infinity())},
        {"freehand point 1e38", freehand(1e38f)},
        {"freehand point NaN", freehand(kNan)},
        {"frame size 2e9 x 2e9", frameSize(kBig, kBig)},
        {"frame size 0 x 0", frameSize(0, 0)},
        {"frame size -320 x -240", frameSize(-320, -240)},
        {"view frame size 2e9", {10112, Bytes(36).i32(0, 0).i32(4, 0).i32(8, 30).i32(12, kBig).i32(16, 480).v()}},
        {"view frame rate 2e9", {10112, Bytes(36).i32(0, 0).i32(4, 0).i32(8, kBig).i32(12, 640).i32(16, 480).v()}},
        {"bar ends that overflow",
         {10011, Bytes(28).i32(0, INT32_MAX).i32(4, 0).i32(8, INT32_MIN).i32(12, 0).f64(16, 10).i32(24, 0).v()}},
        {"vertical bar end 1e9",
         {10012, Bytes(52).i32(16, 0).i32(20, 0).i32(24, 1000000000).i32(28, 5).f64(32, 1).f64(40, 1).v()}},
        {"LED connection number INT_MAX", {10063, Bytes(76).i32(0, 0).i32(4, 0).i32(8, INT32_MAX).v()}},
        // Element numbers: the label would overflow (number + 1) and the number be saved again.
        {"zone number INT_MAX", {10076, Bytes(StoreFixedSize(10076)).i32(8, INT32_MAX).text(12, "Z").v()}},
        {"dynamic zone number -1", {10077, Bytes(StoreFixedSize(10077)).i32(8, -1).text(12, "D").v()}},
        {"sequence number INT_MAX", {10030, Bytes(StoreFixedSize(10030)).i32(12, INT32_MAX).text(16, "S").v()}},
        {"event number INT_MAX", {10107, Bytes(StoreFixedSize(10107)).i32(24, INT32_MAX).text(28, "E").v()}},
        {"combination number INT_MAX", {10100, Bytes(StoreFixedSize(10100)).i32(8, INT32_MAX).text(12, "C").v()}},
        {"header frame rate 2e9", {10072, Bytes(40).i32(0, 0).u8(36, 55).v()}, kBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        AppendStoreHeader(w);
        AppendStoreRecord(w, 10000, Bytes(20).i32(0, 420).i32(4, 1).i32(8, c.headerRate).v());
        AppendStoreRecord(w, 10022, Bytes(80).i32(0, 0).text(8, "A").v());
        // Taken before the tested record is appended, so it is the offset of that record's head,
        // which is what DamageOffset reports.
        const size_t offset = w.Bytes().size();
        AppendStoreRecord(w, c.record.first, c.record.second);
        AppendStoreRecord(w, 10072, Bytes(40).i32(0, 0).u8(36, 66).v());
        // Known values are set before each load. The record behind the damage carries the
        // threshold 66, so a 7 afterwards shows that it was not reached; the bar ends and the
        // frame rate do the same for the records that carry them.
        p->SetBodyThreshold(7);
        p->SetOneBarEnds(1, 2, 3, 4);
        p->SetVerticalBarEnds(1, 2, 3, 4);
        p->SetFrameRate(30);
        SettingsIndex index;
        SettingsBinaryReader reader(index, Options());
        Load(reader, w.Bytes());
        EXPECT_TRUE(reader.Damaged());
        EXPECT_NE(reader.Problem().find("out of range"), std::string::npos) << reader.Problem();
        // The header's rate is damage at the header record itself.
        const size_t at = c.headerRate == 30 ? offset : kStoreHeaderSize;
        const uint16_t type = c.headerRate == 30 ? c.record.first : 10000;
        EXPECT_EQ(reader.DamageOffset(), at) << reader.Problem();
        EXPECT_NE(reader.Problem().find(std::to_string(type)), std::string::npos) << reader.Problem();
        EXPECT_EQ(p->GetBodyThreshold(), 7) << "nothing after the damage is applied";
        // The arena record comes before the tested one but behind record 10000, so in the header
        // case it is not reached and the arena may be missing.
        if (p->GetArena()) {
            EXPECT_EQ(p->GetArena()->GetShapeCount(), 0);
        }
        EXPECT_EQ(p->GetOneBarEnds(), (std::array<int, 4>{1, 2, 3, 4}));
        EXPECT_EQ(p->GetVerticalBarEnds(), (std::array<int, 4>{1, 2, 3, 4}));
        EXPECT_EQ(p->GetFrameRate(), 30);
        EXPECT_EQ(p->GetFrameWidth(), 640);
        EXPECT_EQ(p->GetZoneCount(), 0);
        EXPECT_EQ(p->GetSequenceCount(), 0);
        EXPECT_EQ(p->GetEventCount(), 0);
        EXPECT_EQ(p->GetCombinationCount(), 0);
    }
}

TEST_F(BinaryReaderTest, FrameSizeAndTrackerChecks)
{
    // Builds a small store with the same size in the frame-size record 10039 and the view record
    // 10112, plus a table of three LEDs in which the argument sets LED 1. It holds no whole-body
    // and no marker record, which the tracker checks below depend on.
    auto store = [](int w, int h, uint8_t ledActive1) {
        ByteWriter out;
        AppendStoreHeader(out);
        AppendStoreRecord(out, 10000, Bytes(20).i32(0, 420).i32(4, 1).i32(16, 2).v());
        AppendStoreRecord(out, 10039, Bytes(8).i32(0, w).i32(4, h).v());
        AppendStoreRecord(out, 10112, Bytes(36).i32(0, 0).i32(12, w).i32(16, h).v());
        LedColorTable t(3);
        t.key = 0;
        t.active[1] = ledActive1;
        ByteWriter led;
        t.Write(led);
        AppendStoreRecord(out, 10016, led.Bytes());
        return out.Take();
    };
    struct Case {
        int w, h;
        int frameSizes, firstExact, first640;
    };
    // The live frame is 640 x 480. Half and double size pass CheckFrameSizes because a scene can
    // be scaled between them, yet they fail both exact checks with 2. A frame of 800 x 600 has the
    // same proportions but a factor of 1.25, and it is refused by CheckFrameSizes too.
    const Case cases[] = {
        {640, 480, 0, 0, 0},
        {320, 240, 0, 2, 2},
        {1280, 960, 0, 2, 2},
        {800, 600, 2, 2, 2},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = store(c.w, c.h, 1);
        SettingsIndex index;
        SettingsBinaryReader reader(index, Options());
        // A check reads through the store to its end, so each one needs a fresh ByteReader and a
        // reset reader. The header has to be consumed first, as the check starts at the record
        // behind it.
        auto run = [&](auto check) {
            reader.Reset();
            reader.checkOnly = true;
            ByteReader r(bytes);
            int n = 0, m = 0;
            reader.ReadHeader(r, n, m);
            return check(r);
        };
        EXPECT_EQ(run([&](ByteReader& r) { return reader.CheckFrameSizes(r); }), c.frameSizes) << c.w;
        EXPECT_EQ(run([&](ByteReader& r) { return reader.CheckFirstSourceFrameSizeExact(r); }), c.firstExact);
        EXPECT_EQ(run([&](ByteReader& r) { return reader.CheckFirstSourceIs640x480(r); }), c.first640);
        EXPECT_TRUE(index.Entries().empty());
    }
    // LED check: source 0 has LED 1 active in the fixture.
    SettingsIndex index;
    SettingsBinaryReader reader(index, Options());
    auto tracker = [&](const std::vector<uint8_t>& bytes, int mode) {
        reader.Reset();
        reader.checkOnly = true;
        ByteReader r(bytes);
        int n = 0, m = 0;
        reader.ReadHeader(r, n, m);
        return reader.CheckTrackerSettings(r, mode);
    };
    // Mode 2 compares the LED table with the live LEDs: equal gives 0, a different active flag
    // gives 1. In the other modes a store without the record to compare gives 2, mode 0 gives 0,
    // and the unknown mode 7 gives 1.
    EXPECT_EQ(tracker(store(640, 480, 1), 2), 0);
    EXPECT_EQ(tracker(store(640, 480, 0), 2), 1);
    EXPECT_EQ(tracker(store(640, 480, 1), 1), 2);  // no whole-body record
    EXPECT_EQ(tracker(store(640, 480, 1), 3), 2);  // no marker record
    EXPECT_EQ(tracker(store(640, 480, 1), 0), 0);
    EXPECT_EQ(tracker(store(640, 480, 1), 7), 1);
    // Motion measure compared at byte 38 of the whole-body record.
    std::vector<uint8_t> withBody = Save();
    // The store was saved with motion measure on and stays the same; only the live setting
    // changes. The result goes from 3 to 0 with it, so the difference is found against the
    // processor.
    p->SetMotionMeasureOn(false);
    EXPECT_EQ(tracker(withBody, 1), 3);
    p->SetMotionMeasureOn(true);
    EXPECT_EQ(tracker(withBody, 1), 0);
    EXPECT_EQ(p->GetZoneCount(), 2);  // checks change nothing
}


// ---- the loader ------------------------------------------------------------------------------

class BinaryLoaderTest : public BinaryReaderTest {
protected:
    // Calls with the same name overwrite the earlier file. The stream is closed when the function
    // returns, so the bytes are on disk before a loader opens the path.
    std::string WriteStore(const std::vector<uint8_t>& bytes, const char* name = "s.ktst")
    {
        std::filesystem::path path = dir / name;
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // The fixture's reader is built with empty options, so edition and target come from here.
    // Tests change the returned copy, for example to load as an overlay or with other frame sizes.
    BinarySettingsLoadOptions LoadOptions()
    {
        BinarySettingsLoadOptions o;
        o.edition = BehaviourEdition();
        o.prompts = &prompts;
        o.target = &owners;
        o.configuration = VideoConfiguration::Files;
        o.steps = &steps;
        return o;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> v;
        for (const auto& s : prompts.shown)
            v.push_back(s.text);
        return v;
    }

    norv::test::TempDir dir;
    RecordingPrompts prompts;
    FakeLoadSteps steps;
    // These are references into steps, so that member has to stay declared above them. They show
    // what the loader did through the fake steps without a copy that could go stale.
    int& runMode = steps.runMode;
    int& factoryLoads = steps.factoryLoads;
    SettingsIndex index;
    SettingsBinaryReader reader{index, BinaryReaderOptions{}};
    // The loader's record of the file in use. A successful load replaces it with the new path, a
    // refusal leaves "old", and a missing master file empties it.
    std::string current = "old";
};

TEST_F(BinaryLoaderTest, HeaderTextsAndVersionsDecideWhetherTheStoreIsTaken)
{
    std::vector<uint8_t> store = Save();
    struct Case {
        const char* header;
        int32_t version;
        bool loads;
    };
    // The header text and the version are judged together. For the second text, version 30 is
    // taken and 29 is not; a current version does not help an unknown text.
    const Case cases[] = {
        {"Mireval Application Settings", 420, true},
        {"Kortana Application Settings", 30, true},
        {"Kortana Application Settings", 29, false},
        {"Other Application Settings!!", 420, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = store;
        std::fill(bytes.begin(), bytes.begin() + kStoreHeaderSize, 0);
        std::copy(c.header, c.header + std::strlen(c.header), bytes.begin());
        // The version is the first int32 of record 10000, so it lies right behind the header text
        // and the record head. It is written low byte first: 420 is 0x1A4, stored as A4 01 00 00.
        const size_t v = kStoreHeaderSize + kStoreRecordHeadSize;
        for (int k = 0; k < 4; ++k)
            bytes[v + k] = static_cast<uint8_t>(c.version >> (8 * k));
        prompts.shown.clear();
        current = "old";
        const std::string path = WriteStore(bytes);
        EXPECT_EQ(LoadBinarySettingsFile(reader, path, LoadOptions(), current), c.loads) << c.header << c.version;
        if (c.loads) {
            EXPECT_EQ(current, path);
            EXPECT_TRUE(prompts.shown.empty());
            EXPECT_EQ(runMode, 2);
        } else {
            EXPECT_EQ(current, "old");
            EXPECT_EQ(Texts(), std::vector<std::string>{
                                   "Problem loading Master overlay of the experiment. Some of its files may be damaged."});
        }
    }
}

TEST_F(BinaryLoaderTest, MissingFileLoadsFactoryDefaultsOutsideOverlays)
{
    EXPECT_FALSE(LoadBinarySettingsFile(reader, (dir / "none.ktst").string(), LoadOptions(), current));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Cannot apply Master overlay, since some of its files are missing"});
    EXPECT_EQ(current, "");
    // Factory defaults are loaded once here. The count must still be 1 after the overlay attempt
    // below, since a missing overlay leaves the running settings and the current path alone.
    EXPECT_EQ(factoryLoads, 1);

    prompts.shown.clear();
    current = "old";
    BinarySettingsLoadOptions o = LoadOptions();
    o.loadingOverlay = true;
    EXPECT_FALSE(LoadBinarySettingsFile(reader, (dir / "none.ktst").string(), o, current));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Cannot apply selected overlay, since some of its files are missing"});
    EXPECT_EQ(current, "old");
    EXPECT_EQ(factoryLoads, 1);
}

TEST_F(BinaryLoaderTest, StoreOf640x480OnA1280x960FileIsScaledByTwo)
{
    const std::vector<uint8_t> store = Save();
    // Read before the sources are destroyed, because the arena goes with its processor. The centre
    // is 320, the frame grows from 640 x 480 to 1280 x 960, and so the load must give 640.
    const float cx = p->GetArena()->GetShape(0)->centerX;
    DestroyAllSources();
    p = CreateSource(0)->CreateProcessor(nullptr, nullptr, 1280, 960, 0);
    p->SetSourceType(kSourceTypeFile);
    BinarySettingsLoadOptions o = LoadOptions();
    o.frameWidth[0] = 1280;
    o.frameHeight[0] = 960;
    BinarySettingsLoadResult result;
    ASSERT_TRUE(LoadBinarySettingsFile(reader, WriteStore(store), o, current, &result));
    EXPECT_TRUE(result.adapted);
    ASSERT_NE(p->GetArena(), nullptr);
    EXPECT_FLOAT_EQ(p->GetArena()->GetShape(0)->centerX, 2 * cx);
    EXPECT_TRUE(prompts.shown.empty());  // no file open: scaled without a message
    EXPECT_FALSE(IsSourceLoading(0));

    // Loaded as an experiment's settings (guard set): nothing is rescaled.
    o.loadingSettings = true;
    ASSERT_TRUE(LoadBinarySettingsFile(reader, WriteStore(store), o, current, &result));
    EXPECT_FALSE(result.adapted);
    EXPECT_FLOAT_EQ(p->GetArena()->GetShape(0)->centerX, cx);
}

// A store whose frame no camera or file of the configuration has (16 x 16 for 640 x 480) would
// have its scene rescaled 40-fold: it is refused with the frame-size message before anything of
// the live scene changes.
TEST_F(BinaryLoaderTest, StoreForAFrameTheSourcesCannotHaveIsRefusedAndChangesNothing)
{
    std::vector<uint8_t> store = Save();
    size_t at = 0;
    for (const SettingsIndexEntry& e : savedIndex)
        if (e.type == 10112)
            at = static_cast<size_t>(e.position);
    ASSERT_GT(at, 0u);
    // Confirms that byte 12 of the payload is the low byte of the stored width before it is
    // overwritten: 640 is 0x80 + (0x02 << 8). If the record layout moved, this would fail instead
    // of the test altering some other field.
    ASSERT_EQ(store[at + 12] | store[at + 13] << 8, 640);
    // Width and height are changed at bytes 12 and 16. Two bytes of each are enough, since the
    // upper halves of 640 and 480 are already zero.
    for (size_t k : {at + 12, at + 16}) {
        store[k] = 16;
        store[k + 1] = 0;
    }
    const float cx = p->GetArena()->GetShape(0)->centerX;
    for (const FrameRefusalCase& c : kFrame16x16Refusals) {
        SCOPED_TRACE(c.message);
        prompts.shown.clear();
        current = "old";
        BinarySettingsLoadOptions o = LoadOptions();
        o.configuration = c.configuration;
        o.frameWidth[0] = 640;
        o.frameHeight[0] = 480;
        BinarySettingsLoadResult result;
        EXPECT_FALSE(LoadBinarySettingsFile(reader, WriteStore(store), o, current, &result));
        EXPECT_FALSE(result.applied);
        EXPECT_EQ(current, "old");
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        ASSERT_NE(p->GetArena(), nullptr);
        EXPECT_FLOAT_EQ(p->GetArena()->GetShape(0)->centerX, cx);
        EXPECT_EQ(p->GetZoneCount(), 2);
        EXPECT_EQ(p->GetFrameWidth(), 640);
        // No frame settings were imposed through the steps either, so the refusal came before that
        // stage of the load.
        EXPECT_TRUE(steps.imposed.empty());
    }
}

TEST_F(BinaryLoaderTest, StoreWideRecordsReachOnlyTheSourcesTheStoreCounts)
{
    // A store of one source (10095, 10037 and 10003 among its common records) loaded while a
    // second source exists: the second was neither cleared nor blocked and keeps its values.
    p->SetMpegQuality(4);
    p->SetSpeedWindow(2.5);
    p->SetSendCoordsMode(2);
    std::vector<uint8_t> store = Save();
    {
        SettingsIndex index;
        SettingsStoreWriter writer(index, &owners);
        ByteWriter out;
        // These records are written for source -1, meaning the whole store, and are appended
        // behind the ones from Save. The separate index keeps savedIndex as Save left it.
        for (uint16_t t : {10095, 10037, 10003})
            writer.WriteRecord(out, t, -1);
        const std::vector<uint8_t> wide = out.Take();
        store.insert(store.end(), wide.begin(), wide.end());
    }
    QVX_SourceProcessor* second = CreateSource(1)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    ASSERT_NE(second, nullptr);
    second->SetMpegQuality(9);
    second->SetSpeedWindow(0.5);
    second->SetSendCoordsMode(1);
    // Read back instead of assuming 0.5, so the comparison after the load holds even if the setter
    // adjusts the value it is given.
    const double secondWindow = second->GetSpeedWindow();
    p->SetMpegQuality(1);
    p->SetSpeedWindow(1.0);
    p->SetSendCoordsMode(0);
    BinarySettingsLoadOptions o = LoadOptions();
    // Two sources are running, but the header counts one. The result must report 1, and the
    // store-wide records must follow that number and not this option.
    o.sourceCount = 2;
    BinarySettingsLoadResult result;
    ASSERT_TRUE(LoadBinarySettingsFile(reader, WriteStore(store), o, current, &result));
    EXPECT_EQ(result.sourceCount, 1);
    EXPECT_EQ(p->GetMpegQuality(), 4);
    EXPECT_DOUBLE_EQ(p->GetSpeedWindow(), 2.5);
    EXPECT_EQ(p->GetSendCoordsMode(), 2);
    EXPECT_EQ(second->GetMpegQuality(), 9);
    EXPECT_DOUBLE_EQ(second->GetSpeedWindow(), secondWindow);
    EXPECT_EQ(second->GetSendCoordsMode(), 1);
    // The loaded events are sized to the loaded zones.
    ASSERT_GT(p->GetEventCount(), 0);
    for (int i = 0; i < p->GetEventCount(); ++i)
        EXPECT_EQ(p->GetEvent(i)->zoneStates.size(), static_cast<std::size_t>(p->GetZoneCount())) << i;
}

TEST_F(BinaryLoaderTest, DamagedRecordKeepsWhatCameBeforeAndSaysSo)
{
    std::vector<uint8_t> store = Save();
    // Cut inside the first tracking event: the zones are loaded, the events are not.
    size_t firstEvent = 0;
    // Keeps the position of the first event record only. That position is the payload start, so
    // cutting ten bytes behind it leaves a complete record head with a payload that is too short.
    for (const SettingsIndexEntry& e : savedIndex)
        if (e.type == 10107 && firstEvent == 0)
            firstEvent = static_cast<size_t>(e.position);
    ASSERT_GT(firstEvent, 0u);
    store.resize(firstEvent + 10);
    BinarySettingsLoadResult result;
    // Damage behind a valid header does not make the load fail: it returns true, sets
    // result.damaged and shows the message, while the two zones read before the cut remain.
    ASSERT_TRUE(LoadBinarySettingsFile(reader, WriteStore(store), LoadOptions(), current, &result));
    EXPECT_TRUE(result.damaged);
    EXPECT_EQ(p->GetZoneCount(), 2);
    EXPECT_EQ(p->GetEventCount(), 0);
    EXPECT_EQ(p->GetCombinationCount(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Problem loading Master overlay of the experiment. Some of its files may be damaged."});
    EXPECT_FALSE(IsSourceLoading(0));
}

TEST_F(BinaryLoaderTest, OverlayChecksRefuseInTheirOrderAndApplyNothing)
{
    const std::vector<uint8_t> store = Save();
    BinarySettingsLoadOptions o = LoadOptions();
    o.loadingOverlay = true;
    o.experimentHasRecordedSessions = true;
    const std::string path = WriteStore(store);

    // Each block removes the cause of the previous refusal and leaves the next one in place:
    // tracking mode, then monochrome camera, then tracker settings. The order of the messages
    // therefore shows the order of the checks.
    o.currentTrackingMode = 1;  // the store has mode 2
    EXPECT_FALSE(LoadBinarySettingsFile(reader, path, o, current));
    o.currentTrackingMode = 2;
    o.monochromeFireflyCount = 1;
    EXPECT_FALSE(LoadBinarySettingsFile(reader, path, o, current));
    o.monochromeFireflyCount = 0;
    p->SetLedActive(1, false);  // the store has LED 1 active
    EXPECT_FALSE(LoadBinarySettingsFile(reader, path, o, current));
    p->SetLedActive(1, true);
    // With the earlier causes removed, the outcome depends on whether the stored frame rate equals
    // the live one, so the expected value is worked out from both instead of being fixed.
    const bool passed = LoadBinarySettingsFile(reader, path, o, current);
    EXPECT_EQ(passed, GetSourceProcessor(0)->GetFrameRate() == SettingsBinaryReader::ReadStoredFrameRate(
                                                                      *std::make_unique<ByteReader>(store)));
    const std::vector<std::string> expected = {
        "Cannot use this overlay, since tracking mode defined there is different from the one in the currently "
        "selected experiment.",
        "Cannot use this overlay, since it is created for tracking mode incompatible with monochrome camera.",
        "Cannot use this overlay, since its tracking settings are different from the ones in the currently selected "
        "experiment.",
    };
    std::vector<std::string> texts = Texts();
    // The last attempt may add a message of its own when the frame rates differ, so just the three
    // refusals before it are compared.
    texts.resize(std::min<size_t>(texts.size(), 3));
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(index.Entries().empty());
    EXPECT_EQ(p->GetEventCount(), 3);  // a check applies nothing
}

}  // namespace
