// The record-set applier: the settings chunk of a recorded file, written record by record as the
// recorder writes it, read back and applied to a live source and to the calibration engine.
#include "support/fake_settingsowners.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/settings/recordapplier.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <mutex>
#include <utility>

using namespace settings;

namespace {

// Stands in for the owners of settings that the applier does not handle itself. It notes what is
// passed on, so a test can tell records forwarded to an owner from records the applier used up.
class FakeTarget : public FakeRecordApplyTarget {
public:
    // In order of arrival and with repeats, so that a record delivered twice shows in a count.
    std::vector<int32_t> ids;
    std::map<int, int> playSpeeds;
    void Apply(int, const SettingsRecord& record) override { ids.push_back(record.Id()); }
    void SetFilePlaySpeed(int source, int speed) override { playSpeeds[source] = speed; }
};

// A chunk as a recorded file carries it: the records written back to back, then read as a set.
class Chunk {
public:
    // Appends the record to the stream and returns the chunk for chaining, so the stored order is
    // the order of the calls.
    template <class T> Chunk& Add(const T& r)
    {
        SettingsRecordSet::WriteRecord(stream_, r);
        return *this;
    }
    std::unique_ptr<SettingsRecordSet> Read()
    {
        // The bytes are copied to a second stream, which leaves the chunk open for further records
        // after a read.
        std::vector<uint8_t> bytes(stream_.Contents().begin(), stream_.Contents().end());
        MemoryStream in(bytes);
        auto set = std::make_unique<SettingsRecordSet>();
        SettingsRecordSet::ReadOutcome outcome = set->ReadAll(in);
        // Not fatal: the set is returned even when damaged, and the test goes on with what was
        // read.
        EXPECT_FALSE(outcome.damaged) << outcome.problem.text;
        return set;
    }

private:
    MemoryStream stream_;
};

// Two file sources with processors, of which source 1 receives the records. Source 0 stays empty,
// so a test can check that records for view 1 leave it alone.
class RecordApplierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition());
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* q = CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
            ASSERT_NE(q, nullptr);
            q->SetSourceType(kSourceTypeFile);
        }
        p = GetSourceProcessor(1);
        // The applier gets the address of the fixture's target, which is declared before the
        // applier and so outlives it.
        options.target = &target;
        // The tests call the applier directly, without a helper that passes the options again, so
        // a later change to options has no effect until SetOptions is called.
        applier.SetOptions(options);
    }
    void TearDown() override { DestroyAllSources(); }

    // Source 1's scene: an arena with a circle and a freehand shape, a static zone (frames) with
    // an ellipse, a dynamic zone (seconds) with a rectangle.
    Chunk Scene(int view, int32_t zoneNumber = 0, int32_t dynamicNumber = 1, int32_t sequenceNumber = 4)
    {
        Chunk c;
        Rec1000 common;
        common.numberOfSources = 12;
        // Zone thresholds in seconds are multiplied by this rate, which reaches the source through
        // ApplyCommonSettings. A test that checks thresholds must call that before
        // ApplySourceRecords.
        common.cameraFramerate = 25;
        common.filePlaySpeed = 3;
        common.trackingMode = 2;
        c.Add(common);
        Rec1039 size;
        size.frameW = 320;
        size.frameH = 240;
        c.Add(size);
        Rec1004 info;
        info.viewNum = view;
        info.numArenas = 1;
        info.arenaTranspar = 0.25f;
        // Announces events without adding any event record: EventCount gives back the recorded
        // number, 4, and not the number of events found.
        info.numTrackingEvents = 4;
        info.numZoneSequences = 2;  // one record: the second sequence stays empty
        c.Add(info);
        Rec1030 seq(2);
        seq.index = sequenceNumber;
        seq.name = "Across";
        // Listed against the order of the zone list, so a sequence that just took the zones as
        // they come would fail.
        seq.zoneNumbers = {1, 0};
        c.Add(seq);
        Rec1022 arena;
        arena.arenaName = "Open field";
        arena.arenaOutlineColor = {0, 0, 0};
        // Has to agree with the shapes that follow, the circle and the freehand shape. The points
        // of the freehand shape come in a record of their own and do not count as a shape.
        arena.numShapesInArena = 2;
        arena.numZonesInArena = 2;
        c.Add(arena);
        Rec1025 circle;
        circle.x = 320;
        circle.y = 240;
        circle.firstSize = circle.secondSize = 200;
        c.Add(circle);
        Rec1028 free;
        free.operation = 1;
        c.Add(free);
        // The argument sizes the variable part of the record and must match the number of points
        // set below.
        Rec1029 points(3);
        points.points = {{10, 10}, {50, 10}, {30, 40}};
        c.Add(points);
        Rec1023 zone;  // the older zone forms: thresholds in seconds
        zone.index = zoneNumber;
        zone.name = "Left";
        zone.threshold = 0.5f;
        zone.numShapesInZone = 1;
        c.Add(zone);
        Rec1026 ellipse;
        // Both zone shapes carry owner 1, while the arena's shapes leave this field at its
        // default.
        ellipse.owner = 1;
        ellipse.x = 100;
        ellipse.y = 100;
        ellipse.firstSize = 30;
        ellipse.secondSize = 20;
        c.Add(ellipse);
        Rec1024 dyn;
        dyn.index = dynamicNumber;
        dyn.threshold = 2.5f;  // seconds
        dyn.ledNum = 1;
        dyn.numShapesInZone = 1;
        c.Add(dyn);
        Rec1027 rect;
        rect.owner = 1;
        rect.x = 300;
        rect.y = 300;
        rect.firstSize = rect.secondSize = 10;
        c.Add(rect);
        Rec1092 events;
        events.computeEventsWhenArmed = 1;
        events.interruptEventsIfObjectDisappears = 1;
        events.maxWaitTimeBeforeInterrupting = 7;
        c.Add(events);
        Rec1110 dvr;  // not the applier's own: goes to its owner
        c.Add(dvr);
        Rec1073 ledTracker;  // the tracker step's own
        ledTracker.maxNumLED = 3;
        ledTracker.ledMinArea = 33;
        ledTracker.ledMaxArea = 444;
        ledTracker.ledThreshold = 150;
        c.Add(ledTracker);
        return c;
    }

    QVX_SourceProcessor* p = nullptr;
    FakeTarget target;
    SettingsRecordApplier::Options options;
    SettingsRecordApplier applier;
};

// Takes a chunk through the steps in order: common settings, event settings, then the records of
// the view. The later results build on the earlier steps, above all on the frame rate.
TEST_F(RecordApplierTest, RecordedChunkRebuildsTheScene)
{
    auto set = Scene(1).Read();
    // A value the record does not hold, so the check shows that the mode was really written.
    int mode = -1;
    applier.ApplyCommonSettings(*set, mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(applier.NumberOfSources(), 8);  // 12 stored, 8 at most
    EXPECT_EQ(target.playSpeeds[0], 3);
    EXPECT_EQ(p->GetFrameRate(), 25);
    applier.ApplyEventSettings(*set);
    EXPECT_DOUBLE_EQ(GlobalEventLists().GetEventOptions().maxWaitTime, 7.0);

    ASSERT_EQ(applier.ApplySourceRecords(1, *set), 0);
    EXPECT_EQ(applier.FrameWidth(), 320);
    EXPECT_EQ(applier.EventCount(), 4);
    ASSERT_NE(p->GetArena(), nullptr);
    EXPECT_EQ(p->GetArena()->name, "Open field");
    EXPECT_EQ(p->GetArena()->outlineColor.r, 1);  // black is held as red 1
    EXPECT_EQ(p->GetArena()->GetShapeCount(), 2);
    ASSERT_EQ(p->GetZoneCount(), 2);
    EXPECT_EQ(p->GetZone(0)->name, "Left");
    // The letters tell a static zone (ZS) from a dynamic one (ZD); source and zone number both
    // count from 1, so zone 0 of source 1 is 2.1.
    EXPECT_EQ(p->GetZone(0)->code, "ZS2.1");
    EXPECT_EQ(p->GetZone(0)->threshold, 12);  // floor(0.5 s x 25 fps)
    EXPECT_EQ(p->GetZone(0)->GetShapeCount(), 1);
    EXPECT_EQ(p->GetZone(1)->code, "ZD2.2");
    EXPECT_EQ(p->GetZone(1)->threshold, 62);  // floor(2.5 s x 25 fps)
    EXPECT_EQ(p->GetZone(1)->GetShapeCount(), 1);
    EXPECT_FLOAT_EQ(p->GetArenaTransparency(), 0.25f);
    // The forwarded record must arrive exactly once, while the LED tracker record below, which the
    // applier handles itself, must not reach the target.
    EXPECT_EQ(std::count(target.ids.begin(), target.ids.end(), 1110), 1);
    EXPECT_EQ(std::count(target.ids.begin(), target.ids.end(), 1073), 0);
    EXPECT_EQ(p->GetLedMinArea(), 33);
    // The last of the three LEDs announced by the record, so the one stored threshold is seen to
    // reach beyond the first.
    EXPECT_EQ(p->GetLedThreshold(2), 150);
    ASSERT_EQ(p->GetSequenceCount(), 2);
    EXPECT_EQ(p->GetSequence(0)->name, "Across");
    // The stored number 4 counted from 1, although the sequence is at place 0.
    EXPECT_EQ(p->GetSequence(0)->label, "SQ2.5");
    EXPECT_EQ(p->GetSequenceZone(0, 0), 1);
    EXPECT_EQ(p->GetSequenceZone(0, 1), 0);
    EXPECT_EQ(p->GetSequenceZoneCount(1), 0);
    EXPECT_EQ(GetSourceProcessor(0)->GetArena(), nullptr);  // only the target view
}

// Zone and sequence numbers no list can have are numbered by their place, with a log line: the
// label does not overflow and the next recording holds a number the list can have.
TEST_F(RecordApplierTest, ElementNumbersOutOfRangeAreNumberedByTheirPlace)
{
    norv::test::LogLines lines;
    // Too large for the static zone and the sequence, negative for the dynamic zone, so both ends
    // of the range are tried.
    auto set = Scene(1, INT32_MAX, -5, INT32_MAX).Read();
    int mode = -1;
    applier.ApplyCommonSettings(*set, mode);
    ASSERT_EQ(applier.ApplySourceRecords(1, *set), 0);
    ASSERT_EQ(p->GetZoneCount(), 2);
    EXPECT_EQ(p->GetZone(0)->index, 0);
    EXPECT_EQ(p->GetZone(0)->code, "ZS2.1");
    // Static and dynamic zones share one list. The dynamic zone takes its place there, 1, and not
    // its place among the dynamic zones, which would be 0 and would repeat the number of the
    // first.
    EXPECT_EQ(p->GetZone(1)->index, 1);
    EXPECT_EQ(p->GetZone(1)->code, "ZD2.2");
    ASSERT_EQ(p->GetSequenceCount(), 2);
    EXPECT_EQ(p->GetSequence(0)->label, "SQ2.1");
    EXPECT_EQ(p->GetSequence(0)->name, "Across");
    // One line for each refused number, found by record type and value.
    for (const char* logged : {"record 1023: the zone number 2147483647", "record 1024: the dynamic zone number -5",
                               "record 1030: the sequence number 2147483647"})
        EXPECT_EQ(lines.Count(logged), 1) << logged;
}

// The file record's brightness and contrast follow the version that recorded them; the record
// still reaches its owner for the file name.
TEST_F(RecordApplierTest, FileBrightnessFollowsTheRecordingVersion)
{
    struct Case {
        std::array<int, 4> version;
        float brightness, contrast;
    };
    const Case cases[] = {
        {{3, 0, 0, 0}, 125.0f, 7.0f},  // the stored bytes, unscaled
        {{3, 0, 0, 1}, 1.0f, 1.0f},
        {{3, 1, 2, 4}, 1.0f, 1.0f},
        {{4, 0, 0, 0}, 1.0f, 1.0f},
        {{3, 1, 0, 0}, 2.5f, 0.5f},    // neither: left as they were
        {{2, 9, 9, 9}, 2.5f, 0.5f},
    };
    for (const Case& c : cases) {
        Chunk chunk = Scene(1);
        Rec1008 file;
        file.fileName = "C:\\rec\\a.avi";
        file.brightness = 125;
        file.contrast = 7;
        chunk.Add(file);
        auto set = chunk.Read();
        // Start values that neither of the other two outcomes produces, so a setting left alone
        // can be told from one that was written. They are set again for each case because the
        // processor is shared.
        p->SetBrightness(2.5f);
        p->SetContrast(0.5f);
        // A copy, so the target stays connected and only the version differs between the cases.
        SettingsRecordApplier::Options o = options;
        o.recordingVersion = c.version;
        SettingsRecordApplier a;
        a.SetOptions(o);
        // The target collects over the whole test; without this the count of file records would
        // grow with each case.
        target.ids.clear();
        ASSERT_EQ(a.ApplySourceRecords(1, *set), 0);
        const std::string v = std::to_string(c.version[0]) + "." + std::to_string(c.version[1]) + "." +
                              std::to_string(c.version[2]) + "." + std::to_string(c.version[3]);
        EXPECT_FLOAT_EQ(p->GetBrightness(), c.brightness) << v;
        EXPECT_FLOAT_EQ(p->GetContrast(), c.contrast) << v;
        EXPECT_EQ(std::count(target.ids.begin(), target.ids.end(), 1008), 1) << v;
    }
    // Two file records: the setting is skipped.
    Chunk twice = Scene(1);
    twice.Add(Rec1008{}).Add(Rec1008{});
    auto set = twice.Read();
    p->SetBrightness(2.5f);
    SettingsRecordApplier::Options o = options;
    // With a single file record this version would set the brightness to 1.0. That 2.5 remains is
    // therefore due to the second record and not to the version.
    o.recordingVersion = {4, 0, 0, 0};
    SettingsRecordApplier a;
    a.SetOptions(o);
    ASSERT_EQ(a.ApplySourceRecords(1, *set), 0);
    EXPECT_FLOAT_EQ(p->GetBrightness(), 2.5f);
}

// The result tells the two reasons apart: 1 when the view info names another view, 2 when there is
// none. In both cases the arena and zones are not touched.
TEST_F(RecordApplierTest, WrongViewOrNoViewInfoStopsBeforeTheScene)
{
    auto other = Scene(0).Read();
    EXPECT_EQ(applier.ApplySourceRecords(1, *other), 1);
    EXPECT_EQ(p->GetArena(), nullptr);
    EXPECT_EQ(applier.FrameWidth(), 320);  // the steps before the check ran

    Chunk bare;
    Rec1000 common;
    common.numberOfSources = 1;
    bare.Add(common);
    auto none = bare.Read();
    // Puts the frame size back to 640 x 480. Without it the 320 from the first chunk would still
    // be there, and the last check could not tell the default from a leftover.
    applier.Reset();
    EXPECT_EQ(applier.ApplySourceRecords(1, *none), 2);
    EXPECT_EQ(applier.FrameWidth(), 640);
}

// A recorded frame size or rate no camera or file has is not applied, and the log says which.
TEST_F(RecordApplierTest, ImplausibleRecordedFrameSizesAndRatesAreRefusedWithALogLine)
{
    // Listens to the log for the duration of the test. It signs itself on and off, so the log
    // holds no pointer to it once the test has ended, also when a fatal check leaves early.
    class Lines : public NorvLogSubscriber {
    public:
        Lines() { TheNorvLog().AddSubscriber(this); }
        ~Lines() override { TheNorvLog().RemoveSubscriber(this); }
        void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
        {
            // An entry may be logged from another thread while Take empties the list, so both work
            // under the same lock.
            std::scoped_lock lock(m);
            texts.emplace_back(message);
        }
        std::vector<std::string> Take()
        {
            std::scoped_lock lock(m);
            // Hands out the lines and leaves the list empty, so each case sees only what was
            // logged since the last call.
            return std::exchange(texts, {});
        }
        std::mutex m;
        std::vector<std::string> texts;
    } lines;
    struct Case {
        int32_t w, h, commonRate, viewRate;
        const char* logged;
    };
    // Each case has exactly one value to refuse, either the frame size or one of the two rates.
    // The sizes include some just past a plausible range, such as a height of 15 and a width of
    // 16385.
    const Case cases[] = {
        {2000000000, 2000000000, 25, 25, "record 1039: the frame size 2000000000 x 2000000000"},
        {0, 0, 25, 25, "record 1039: the frame size 0 x 0"},
        {1, 1, 25, 25, "record 1039: the frame size 1 x 1"},
        {640, 15, 25, 25, "record 1039: the frame size 640 x 15"},
        {-320, -240, 25, 25, "record 1039: the frame size -320 x -240"},
        {16385, 480, 25, 25, "record 1039: the frame size 16385 x 480"},
        {320, 240, 2000000000, 0, "record 1000: the frame rate 2000000000"},
        {320, 240, 0, 1001, "record 1101: the frame rate 1001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        Chunk chunk;
        Rec1000 common;
        common.numberOfSources = 2;
        common.cameraFramerate = c.commonRate;
        chunk.Add(common);
        Rec1039 size;
        size.frameW = c.w;
        size.frameH = c.h;
        chunk.Add(size);
        Rec1101 info;
        info.viewNum = 1;
        info.cameraFramerate = c.viewRate;
        chunk.Add(info);
        auto set = chunk.Read();
        applier.Reset();
        // Differs from the 25 in the records, so the final rate shows whether a recorded rate was
        // applied.
        p->SetFrameRate(30);
        // Drops anything logged before this case, as exactly one line is expected from it.
        lines.Take();
        int mode = 0;
        applier.ApplyCommonSettings(*set, mode);
        ASSERT_EQ(applier.ApplySourceRecords(1, *set), 0);
        // The rate cases are the ones with a width of 320; the negative width -320 also counts as
        // a refused size.
        const bool sizeRefused = c.w != 320;
        EXPECT_EQ(applier.FrameWidth(), sizeRefused ? 640 : 320);
        EXPECT_EQ(applier.FrameHeight(), sizeRefused ? 480 : 240);
        // A refused size does not stop the valid rate of 25 beside it. In the rate cases the other
        // rate is 0, which is passed over without a log line, so the source keeps its 30.
        EXPECT_EQ(p->GetFrameRate(), sizeRefused ? 25 : 30) << "a refused rate leaves the source's";
        const auto logged = lines.Take();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("not applied"), std::string::npos) << logged[0];
    }
}

// The arena announces 2147483647 shapes and as many zones, but the set holds one shape and no
// zone. The applier has to stop at the records that are there, and still build the arena.
TEST_F(RecordApplierTest, CountsBeyondTheSetDoNotRunAway)
{
    Chunk c;
    Rec1004 info;
    info.viewNum = 1;
    info.numArenas = 1;
    c.Add(info);
    Rec1022 arena;
    arena.numShapesInArena = 0x7FFFFFFF;
    arena.numZonesInArena = 0x7FFFFFFF;
    c.Add(arena);
    Rec1025 huge;
    huge.x = 3.0e30f;  // refused: beyond any frame
    c.Add(huge);
    auto set = c.Read();
    EXPECT_EQ(applier.ApplySourceRecords(1, *set), 0);
    ASSERT_NE(p->GetArena(), nullptr);
    EXPECT_EQ(p->GetArena()->GetShapeCount(), 0);
    EXPECT_EQ(p->GetZoneCount(), 0);
}

// Sends one record of each kind to the engine, and beside them a camera index and a pair index
// that are out of range. Those are passed over, and the call still succeeds.
TEST_F(RecordApplierTest, CalibrationRecordsReachTheEngine)
{
    Chunk c;
    Rec1070 settingsRecord;
    settingsRecord.boardWidth = 9;
    settingsRecord.boardHeight = 6;
    settingsRecord.squareSize = 30.5f;
    settingsRecord.nCalibFrames = 12;
    settingsRecord.verticalReference = 1;
    settingsRecord.nPairwiseTrials = 4;
    c.Add(settingsRecord);
    Rec1067 type;
    type.multiReference = 1;
    c.Add(type);
    // Pairs the entries of the two columns: reference 0 belongs to camera 1 and reference 1 to
    // camera 0. The crossing shows that the table is really read.
    Rec1069 table(2);
    table.first = {0, 1};
    table.second = {1, 0};
    c.Add(table);
    Rec1056 camera;
    camera.cameraIndex = 1;
    // Nine values, row by row, for a 3 x 3 matrix. Element (1, 2) is at 1 x 3 + 2 = 5 and so holds
    // the sixth value, 6.
    camera.firstTable = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    camera.secondTable = {0.1, 0.2, 0.3, 0.4};
    c.Add(camera);
    Rec1056 outOfRange;
    outOfRange.cameraIndex = 9;
    c.Add(outOfRange);
    Rec1059 pair;
    pair.entryIndex = 3;
    pair.matrix = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    c.Add(pair);
    Rec1059 badPair;
    badPair.entryIndex = 30;
    c.Add(badPair);
    Rec1064 flags(3);
    // Any non-zero flag means active: the 5 is read back as 1.
    flags.values = {1, 0, 5};
    c.Add(flags);
    auto set = c.Read();

    CTavima engine(640, 480);
    ASSERT_TRUE(applier.Apply3DCalibration(*set, &engine));
    EXPECT_EQ(engine.cornersPerRow, 9);
    EXPECT_EQ(engine.cornersPerColumn, 6);
    EXPECT_FLOAT_EQ(engine.squareSize, 30.5f);
    EXPECT_EQ(engine.GetCalibrationType(), 1);
    EXPECT_EQ(engine.gridVertical, 1);
    EXPECT_EQ(engine.pairwiseMaxTrials, 4);
    EXPECT_EQ(engine.referenceToCamera[0], 1);
    ASSERT_FALSE(engine.cameraMatrix[1].empty());
    EXPECT_DOUBLE_EQ(engine.cameraMatrix[1].at<double>(1, 2), 6);
    EXPECT_DOUBLE_EQ(engine.distortion[1].at<double>(0, 3), 0.4);
    EXPECT_EQ(engine.pairs[3].present, 1);
    EXPECT_DOUBLE_EQ(engine.pairs[3].fundamentalMatrix.at<double>(0, 0), 9);
    // The neighbour of the pair that was stored, still empty, so the entry went to index 3 alone.
    EXPECT_EQ(engine.pairs[4].present, 0);
    EXPECT_TRUE(engine.HasPairwiseCalibration());
    EXPECT_EQ(engine.cameraActive[0], 1);
    EXPECT_EQ(engine.cameraActive[1], 0);
    EXPECT_EQ(engine.cameraActive[2], 1);

    // Without calibration records, or without an engine to receive them, the call reports false.
    SettingsRecordSet empty;
    EXPECT_FALSE(applier.Apply3DCalibration(empty, &engine));
    EXPECT_FALSE(applier.Apply3DCalibration(*set, nullptr));
}


// Poses are taken over for all cameras or for none. With records for two of the three cameras in
// the table, even camera 0, whose record is present, gets no rows.
TEST_F(RecordApplierTest, PosesNeedOneRecordPerCameraOfTheTable)
{
    // Builds the same chunk each time except for the number of cameras that come with a pose and
    // an error record.
    auto build = [](int poseRecords) {
        Chunk c;
        Rec1069 table(3);
        table.first = {0, 1, 2};
        table.second = {0, 1, 2};  // three cameras
        c.Add(table);
        for (int cam = 0; cam < 3; ++cam) {
            Rec1056 m;
            m.cameraIndex = cam;
            c.Add(m);
        }
        for (int cam = 0; cam < poseRecords; ++cam) {
            // Six values for each of three rows, 18 in all, which has to match the number of
            // values assigned below.
            Rec1057 pose(6 * 3);
            pose.cameraIndex = cam;
            pose.values.assign(18, 1.5);
            c.Add(pose);
            Rec1058 err(3);
            err.cameraIndex = cam;
            err.values = {0.1, 0.2, 0.3};
            c.Add(err);
        }
        return c.Read();
    };
    CTavima engine(640, 480);
    engine.SetSnapshotsRequired(2);  // three pose rows per camera
    // Clears the assignment of cameras, so that the three cameras counted later come from the
    // table in the chunk and not from the engine's start values.
    for (auto& v : engine.referenceToCamera)
        v = -1;
    auto tooFew = build(2);
    // Missing poses do not make the whole call fail; the shortfall is reported only through
    // LastPoseResult.
    EXPECT_TRUE(applier.Apply3DCalibration(*tooFew, &engine));
    EXPECT_EQ(applier.LastPoseResult(), 2);
    EXPECT_TRUE(engine.poseRows[0].empty());
    EXPECT_FALSE(engine.IsCalibrated());

    // Applied to the same engine, so a refused set of poses does not stand in the way of a
    // complete one.
    auto all = build(3);
    EXPECT_TRUE(applier.Apply3DCalibration(*all, &engine));
    EXPECT_EQ(applier.LastPoseResult(), 0);
    ASSERT_EQ(engine.poseRows[2].rows, 3);
    // The last of the 18 values: 2 x 6 + 5 = 17, counted from 0. Its presence shows that all three
    // rows were filled.
    EXPECT_DOUBLE_EQ(engine.poseRows[2].at<double>(2, 5), 1.5);
    EXPECT_DOUBLE_EQ(engine.errorRow[1].at<double>(0, 2), 0.3);
    EXPECT_TRUE(engine.IsCalibrated());
}

}  // namespace
