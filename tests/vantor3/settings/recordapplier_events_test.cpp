// The tracking events of a recorded settings chunk, written record by record as the recorder
// writes them, read back and applied to a live source: checked field by field on the processor.
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/recordapplier.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace settings;

namespace {

// Pi as rounded to a float, so the expected radians carry that rounding. A double-precision pi
// differs from it at the eighth significant digit, far more than the few units in the last place
// that EXPECT_DOUBLE_EQ lets pass.
constexpr double kDegree = 3.1415927410125732 / 180.0;

// Collects records in memory through the real record writer and reads them back through the real
// reader, so a test exercises the stored layout of each record type as well as the applier.
class EventChunk {
public:
    // Returns the chunk itself so that calls can be chained. The call order is the order in the
    // stream, and the tests rely on it: the first event record added becomes event 0, the next one
    // event 1.
    template <class T> EventChunk& Add(const T& r)
    {
        SettingsRecordSet::WriteRecord(stream_, r);
        return *this;
    }
    // Reads from a copy of the written bytes, so the read position belongs to the second stream
    // and the chunk itself is left as it was written.
    std::unique_ptr<SettingsRecordSet> Read()
    {
        std::vector<uint8_t> bytes(stream_.Contents().begin(), stream_.Contents().end());
        MemoryStream in(bytes);
        auto set = std::make_unique<SettingsRecordSet>();
        SettingsRecordSet::ReadOutcome outcome = set->ReadAll(in);
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a pointer. A damaged chunk is therefore reported as a failure, and the set read so far
        // still goes back to the test.
        EXPECT_FALSE(outcome.damaged) << outcome.problem.text;
        return set;
    }

private:
    MemoryStream stream_;
};

// Prepares two sources, 0 and 1, and applies the chunks to source 1. With a target other than 0, a
// mix-up of view index and default shows, and the labels make the one-based source number visible:
// source 1 reads as 2 in "EV2.7".
class RecordApplierEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition());
        // The operand tests depend on exactly these two: source 0 has a processor but no events,
        // source 5 is a possible index without a processor.
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* q = CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
            ASSERT_NE(q, nullptr);
            q->SetSourceType(kSourceTypeFile);
        }
        // A plain pointer into the global source table. It dies with DestroyAllSources, so a test
        // that rebuilds the sources must take it again, which SetUp does.
        p = GetSourceProcessor(1);
        // With the trigger box closed the applier sets output and input lines to -1, which would
        // hide the stored bit numbers. Tests of the closed box switch this off before they hand
        // the options over.
        options.trigBoxOpen = true;
    }
    void TearDown() override
    {
        // The global lists are not owned by the fixture and would carry their elements into the
        // next test. Resolved operands of a global combination point at events of a source, so the
        // combinations are deleted before the sources.
        GlobalEventLists().DeleteAllGlobalEventCombs();
        GlobalEventLists().DeleteAllInputEvents();
        DestroyAllSources();
    }

    // The view info of source 1 naming the number of events.
    static EventChunk Chunk(int events)
    {
        EventChunk c;
        Rec1004 info;
        // View numbers count from 0, and this one must equal the source passed to
        // ApplySourceRecords, or the records of the view are not applied.
        info.viewNum = 1;
        // The count is stored apart from the event records. The caller adds the records itself and
        // may add fewer than it announces here.
        info.numTrackingEvents = events;
        c.Add(info);
        return c;
    }
    // Runs the source step on source 1 and returns its result, 0 when the records were applied.
    // The options are handed over here, so a test can change them up to this call; a later change
    // needs its own SetOptions.
    int Apply(EventChunk& c)
    {
        applier.SetOptions(options);
        set = c.Read();
        return applier.ApplySourceRecords(1, *set);
    }

    // Held after Apply because the global combinations and the input events are applied from the
    // same set in separate calls.
    std::unique_ptr<SettingsRecordSet> set;

    SettingsRecordApplier::Options options;
    SettingsRecordApplier applier;
    QVX_SourceProcessor* p = nullptr;
};

// An event record with distinct values in neighbouring fields, such as {3, 5} and {6, 7} for the
// marker points and connections, so that a swapped or shifted field fails a check. The number 6
// also differs from the place 0 the event gets in the list.
Rec1107 Photometry1107()
{
    Rec1107 r;
    r.index = 6;
    r.name = "Peak";
    r.color = {10, 20, 30};
    r.animation = 0;
    r.target = 6;
    r.zoneNumber = 0;
    r.angleTolerance = 0;  // taken as 1 degree
    // Already frames in this layout, so 45 arrives as 45; layout 1031 stores seconds and needs the
    // frame rate.
    r.timeThresholdInFrames = 45;
    r.condition = 2;
    r.useAveragedCentGrav = 1;
    r.activeLED = 1;
    r.activeMarker = 4;
    r.photometryDataSource = 1;
    r.photometryThresholdRaw = 1500;
    r.photometryThresholdComputed = 0.05;
    r.vectorPointsForLED = {0, 2};
    r.vectorPointsForMarkers = {3, 5};
    r.ledConnections = {1, 2};
    r.markerConnections = {6, 7};
    r.headDirectionToZoneType = 2;  // any non-zero type is 1
    r.headDirectionZone = 3;
    r.headDirectionZoneCorrectionAngle = 12.5f;
    r.headDirectionLed = {0, 1, 2, -1};
    r.headDirectionMrk = {8, 9, 10, 11};
    r.bitNumber = 3;
    r.signalType = 2;  // level
    r.pulseDuration = 0.25f;
    return r;
}

TEST_F(RecordApplierEventsTest, Layout1107SetsEveryFieldAndSkipsAMissingRecord)
{
    EventChunk c = Chunk(3);  // three counted, two present
    c.Add(Photometry1107());
    Rec1107 angle;
    angle.index = 7;
    angle.name = "Turn";
    angle.target = 3;
    // Degrees in the record, radians in the event: for this target 90 is read back as about
    // 1.5708.
    angle.threshold = 90;
    angle.angleTolerance = 10;
    angle.condition = 9;   // out of range: the default stays
    angle.signalType = 5;  // out of range: the default stays
    angle.pulseDuration = 1.5f;
    c.Add(angle);
    ASSERT_EQ(Apply(c), 0);

    ASSERT_EQ(p->GetEventCount(), 2);
    QVX_TrackEvent* e = p->GetEvent(0);
    EXPECT_EQ(e->number, 6);
    // Both parts of the label count from 1: source 1 gives 2 and number 6 gives 7. The event sits
    // at place 0, so the label follows the stored number and not the place.
    EXPECT_EQ(p->GetEventLabel(0), "EV2.7");
    EXPECT_EQ(p->GetEventName(0), "Peak");
    EXPECT_EQ(p->GetEventColor(0), QVX_MakeColorRef(10, 20, 30));
    EXPECT_EQ(e->animated, 0);
    EXPECT_EQ(p->GetEventTarget(0), 6);
    // This layout has a field for each of the two thresholds, and both arrive together. Layout
    // 1103 has one threshold field, whose use depends on the data source.
    EXPECT_DOUBLE_EQ(p->GetEventRawPhotoThreshold(0), 1500);
    EXPECT_DOUBLE_EQ(p->GetEventComputedPhotoThreshold(0), 0.05);
    EXPECT_EQ(p->GetEventPhotoDataSource(0), 1);
    EXPECT_DOUBLE_EQ(p->GetEventAngleTolerance(0), 1 * kDegree);
    EXPECT_EQ(p->GetEventTimeThreshold(0), 45);
    EXPECT_EQ(p->GetEventCondition(0), 2);
    EXPECT_TRUE(p->GetEventUseAvCG(0));
    EXPECT_EQ(p->GetEventActiveLed(0), 1);
    EXPECT_EQ(p->GetEventActiveMarker(0), 4);
    EXPECT_EQ(e->ledVectorPoints[0], 0);
    EXPECT_EQ(e->ledVectorPoints[1], 2);
    EXPECT_EQ(e->markerVectorPoints[0], 3);
    EXPECT_EQ(e->markerVectorPoints[1], 5);
    EXPECT_EQ(e->ledConnections[1], 2);
    EXPECT_EQ(e->markerConnections[0], 6);
    EXPECT_EQ(e->headDirectionType, 1);
    EXPECT_EQ(e->headDirectionZone, 3);
    EXPECT_FLOAT_EQ(e->headZoneCorrection, 12.5f);
    EXPECT_EQ(e->headLeds[2], 2);
    EXPECT_EQ(e->headLeds[3], -1);
    EXPECT_EQ(e->headMarkers[0], 8);
    EXPECT_EQ(e->headMarkers[3], 11);
    EXPECT_EQ(p->GetEventBitNumber(0), 3);
    EXPECT_EQ(p->GetEventSignalType(0), 1);
    EXPECT_DOUBLE_EQ(p->GetEventPulseDuration(0), 0.25);

    EXPECT_EQ(p->GetEventLabel(1), "EV2.8");
    EXPECT_EQ(p->GetEventTarget(1), 3);
    EXPECT_DOUBLE_EQ(p->GetEventThreshold(1), 90 * kDegree);
    EXPECT_DOUBLE_EQ(p->GetEventAngleTolerance(1), 10 * kDegree);
    // Compared with a newly built event instead of a literal, so the check keeps its meaning if
    // the default condition changes.
    EXPECT_EQ(p->GetEventCondition(1), QVX_TrackEvent().condition);
    EXPECT_EQ(p->GetEventSignalType(1), 0);
    EXPECT_EQ(p->GetEventBitNumber(1), 0);  // line 0 of an open box
}

// Each time threshold is seconds times the frame rate of the source, capped at 999: 0.5 s at 30
// fps gives 15 frames and 1 s gives 30, while 40 s would give 1200 and stops at the cap.
TEST_F(RecordApplierEventsTest, Layout1031TakesSecondsAsFramesAtMost999)
{
    options.trigBoxOpen = false;
    EventChunk c = Chunk(3);
    struct Case {
        int target;
        double threshold;
        double seconds;
    } cases[] = {{0, 0, 40}, {2, 12.5, 0.5}, {4, 45, 1}};
    for (const Case& k : cases) {
        Rec1031 r;
        r.target = k.target;
        r.zoneNumber = 2;
        r.threshold = k.threshold;
        r.timeThreshold = k.seconds;
        // A line is stored in each record, so the -1 expected at the end comes from the closed
        // trigger box and not from an empty field.
        r.bitNumber = 4;
        r.pulseDuration = 1;
        c.Add(r);
    }
    Rec1107 later;  // a newer layout beside an older one is not applied
    c.Add(later);
    ASSERT_EQ(Apply(c), 0);

    ASSERT_EQ(p->GetEventCount(), 3);
    // The chunk holds no record with a frame rate, so the source's own rate applies. The frame
    // counts below hold only for 30, hence the fatal check first.
    ASSERT_EQ(p->GetFrameRate(), 30);
    EXPECT_EQ(p->GetEventTimeThreshold(0), 999);  // 40 s at 30 fps is 1200 frames
    EXPECT_EQ(p->GetEventZone(0), 2);
    EXPECT_EQ(p->GetEventTimeThreshold(1), 15);
    EXPECT_EQ(p->GetEventTarget(1), 2);
    EXPECT_DOUBLE_EQ(p->GetEventThreshold(1), 12.5);
    EXPECT_EQ(p->GetEventTimeThreshold(2), 30);
    EXPECT_EQ(p->GetEventTarget(2), 4);
    EXPECT_DOUBLE_EQ(p->GetEventThreshold(2), 0);  // 1031 sets the target alone
    EXPECT_EQ(p->GetEvent(2)->ledConnections[0], -1);  // no connections in this layout
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p->GetEventBitNumber(i), -1) << "closed trigger box drives no line";
}

TEST_F(RecordApplierEventsTest, Layout1107AngleToleranceDependsOnTheRecordingVersion)
{
    struct Case {
        std::array<int, 4> version;
        bool set;
    } cases[] = {{{4, 0, 0, 0}, true}, {{3, 0, 0, 2}, false}, {{3, 0, 0, 3}, false}, {{3, 0, 0, 4}, true}};
    for (const Case& k : cases) {
        // Each case needs a source without the event of the case before, or the count of 1 below
        // would depend on what a second apply does to the list. SetUp also renews p, which the
        // destruction leaves dangling.
        DestroyAllSources();
        SetUp();
        options.recordingVersion = k.version;
        EventChunk c = Chunk(1);
        Rec1107 r;
        r.target = 2;
        r.angleTolerance = 0;
        c.Add(r);
        ASSERT_EQ(Apply(c), 0);
        ASSERT_EQ(p->GetEventCount(), 1);
        EXPECT_DOUBLE_EQ(p->GetEventAngleTolerance(0), k.set ? 1 * kDegree : QVX_TrackEvent().angleTolerance)
            << k.version[0] << "." << k.version[3];
    }
}

// Layout 1103 has a single threshold field. With data source 0 its 2200 becomes the raw threshold;
// with data source 1 the raw threshold keeps its default, so a computed level does not end up as a
// raw one.
TEST_F(RecordApplierEventsTest, Layout1103PhotometryRawThresholdOnlyForTheRawSource)
{
    EventChunk c = Chunk(2);
    for (int source : {0, 1}) {
        Rec1103 r;
        r.target = 6;
        r.threshold = 2200;
        r.photometryDataSource = source;
        r.headDirectionToZoneType = 0;
        // A negative angle passes through with its sign, also when the head direction type is 0.
        r.headDirectionZoneCorrectionAngle = -3;
        r.pulseDuration = 1;
        c.Add(r);
    }
    ASSERT_EQ(Apply(c), 0);
    ASSERT_EQ(p->GetEventCount(), 2);
    EXPECT_DOUBLE_EQ(p->GetEventRawPhotoThreshold(0), 2200);
    EXPECT_EQ(p->GetEventPhotoDataSource(0), 0);
    EXPECT_DOUBLE_EQ(p->GetEventRawPhotoThreshold(1), QVX_TrackEvent().rawThreshold);
    EXPECT_EQ(p->GetEventPhotoDataSource(1), 1);
    EXPECT_EQ(p->GetEvent(1)->headDirectionType, 0);
    EXPECT_FLOAT_EQ(p->GetEvent(1)->headZoneCorrection, -3);
}

// Two events on source 1, then its combinations as 1084 stores them.
TEST_F(RecordApplierEventsTest, Layout1084ResolvesOperandsAndRefusesMissingOnesAndCycles)
{
    EventChunk c = Chunk(2);
    // The events the operands refer to. They must exist by the time the combinations are resolved,
    // which the applier does within the same ApplySourceRecords call.
    c.Add(Rec1107()).Add(Rec1107());
    // An operand is a view and a place in that view's list; view -1 means the combinations of this
    // source. The cases also try an operation (7) and a signal type (9) out of range.
    struct Case {
        int ev1View, ev1, ev2View, ev2, operation, signal;
    } cases[] = {
        {1, 0, -1, 0, 1, 1},    // event 0 of source 1; its own number: a cycle, none
        {0, 9, 12, 0, 7, 9},    // source 0 has no events; source 12 is beyond the sources
        {1, 1, 5, 0, 3, 0},     // event 1; source 5 has no processor
        {-1, 2, -1, 7, 2, 2},   // combination 2 of this source; combination 7 does not exist
    };
    // Numbers from 10 on differ from the places 0 to 3, which shows how an operand is looked up:
    // combination 2 below is the one at place 2, whose number is 12.
    int index = 10;
    for (const Case& k : cases) {
        Rec1084 r;
        r.viewN = 1;
        r.index = index++;
        r.name = "C" + std::to_string(r.index);
        r.color = {1, 2, 3};
        r.operation = k.operation;
        r.ev1ViewN = k.ev1View;
        r.ev1N = k.ev1;
        r.ev2ViewN = k.ev2View;
        r.ev2N = k.ev2;
        r.bitNumber = 6;
        r.signalType = k.signal;
        r.pulseDuration = 0.5f;
        c.Add(r);
    }
    options.trigBoxOpen = false;
    ASSERT_EQ(Apply(c), 0);
    ASSERT_EQ(p->GetCombinationCount(), 4);

    QVX_EventComb* c0 = p->GetCombination(0);
    EXPECT_EQ(c0->number, 10);
    EXPECT_EQ(c0->GetLabel(), "EC2.11");
    EXPECT_EQ(c0->GetName(), "C10");
    EXPECT_EQ(c0->color, QVX_MakeColorRef(1, 2, 3));
    EXPECT_EQ(c0->operation, 1);
    EXPECT_EQ(c0->operands[0].kind, QVX_EventRefSource);
    // The operand points at the live event object itself, so it is valid only as long as source 1
    // keeps that event.
    EXPECT_EQ(c0->operands[0].event, p->GetEvent(0));
    EXPECT_EQ(c0->operands[1].kind, QVX_EventRefNone);
    EXPECT_EQ(c0->operands[1].event, nullptr);
    EXPECT_EQ(p->GetCombinationSignalType(0), 1);
    EXPECT_EQ(p->GetCombinationBitNumber(0), -1);
    EXPECT_DOUBLE_EQ(c0->pulseDuration, 0.5);

    // Neither operand can be resolved, and operation 7 and signal type 9 fall back to defaults.
    // The combination is still created, so the places of the later ones do not shift.
    QVX_EventComb* c1 = p->GetCombination(1);
    EXPECT_EQ(c1->operation, QVX_EventComb().operation);
    EXPECT_EQ(c1->operands[0].kind, QVX_EventRefNone);
    EXPECT_EQ(c1->operands[1].kind, QVX_EventRefNone);
    EXPECT_EQ(p->GetCombinationSignalType(1), 0);

    // The two operands are resolved independently: event 1 is found, while source 5, which has no
    // processor, leaves just its own operand empty.
    QVX_EventComb* c2 = p->GetCombination(2);
    EXPECT_EQ(c2->operands[0].event, p->GetEvent(1));
    EXPECT_EQ(c2->operands[1].kind, QVX_EventRefNone);

    // Refers to a combination stored before it, which already exists at this point. The operand
    // keeps the place as well as the pointer.
    QVX_EventComb* c3 = p->GetCombination(3);
    EXPECT_EQ(c3->operands[0].kind, QVX_EventRefSourceComb);
    EXPECT_EQ(c3->operands[0].index, 2);
    EXPECT_EQ(c3->operands[0].event, c2);
    EXPECT_EQ(c3->operands[1].kind, QVX_EventRefNone);
}

// Layout 1097 stores a type beside each operand. The operand is kept as written, without a pointer
// to an event, even where its target does not exist; layout 1084 turns such an operand into none.
TEST_F(RecordApplierEventsTest, Layout1097KeepsOperandsForLaterResolution)
{
    // No events are announced, and the combination is applied all the same.
    EventChunk c = Chunk(0);
    Rec1097 r;
    r.ev1N = 2;
    r.ev1ViewN = -1;
    r.ev1Type = 3;
    r.ev2N = 1;
    r.ev2ViewN = 0;
    r.ev2Type = 2;  // not a stored type: the default stays
    r.pulseDuration = 1;
    c.Add(r);
    ASSERT_EQ(Apply(c), 0);
    ASSERT_EQ(p->GetCombinationCount(), 1);
    const QVX_EventComb* comb = p->GetCombination(0);
    EXPECT_EQ(comb->operands[0].kind, QVX_EventRefSourceComb);
    EXPECT_EQ(comb->operands[0].index, 2);
    EXPECT_EQ(comb->operands[0].source, -1);
    EXPECT_EQ(comb->operands[0].event, nullptr);
    EXPECT_EQ(comb->operands[1].kind, QVX_EventOperand().kind);
    // A refused type costs only the kind; the stored place is still taken over.
    EXPECT_EQ(comb->operands[1].index, 1);
}

// In a global combination view -1 means the list of global combinations, not those of a source.
// Place 0 there is the first record itself when used in the first, and a finished combination when
// used in the second.
TEST_F(RecordApplierEventsTest, GlobalCombinationsAndInputEventsJoinTheGlobalLists)
{
    EventChunk c = Chunk(2);
    c.Add(Rec1107()).Add(Rec1107());
    Rec1035 first;
    first.index = 0;
    first.ev1ViewN = -1;  // itself: none
    first.ev1N = 0;
    first.ev2ViewN = 1;
    first.ev2N = 5;  // no such event: none
    first.bitNumber = -1;
    first.pulseDuration = 2;
    c.Add(first);
    Rec1035 second;
    second.index = 1;
    second.name = "Both";
    second.color = {200, 100, 50};
    second.operation = 3;
    second.ev1ViewN = -1;
    second.ev1N = 0;
    second.ev2ViewN = 1;
    second.ev2N = 1;
    second.signalType = 1;
    second.pulseDuration = 0.75f;
    c.Add(second);
    Rec1086 input;
    input.index = 0;
    input.name = "Lever";
    input.color = {9, 8, 7};
    input.bitNumber = 5;
    c.Add(input);
    // Must come before the two global steps: it reads the set they use and creates the events of
    // source 1 that the global operands point at.
    ASSERT_EQ(Apply(c), 0);
    applier.ApplyGlobalCombinations(*set);
    applier.ApplyInputEvents(*set);

    QVX_GlobalEventLists& lists = GlobalEventLists();
    ASSERT_EQ(lists.GetGlobalCombCount(), 2);
    const QVX_EventComb* g0 = lists.GetGlobalComb(0);
    // Global labels have no source part, only the number counted from 1.
    EXPECT_EQ(g0->GetLabel(), "EC1");
    EXPECT_EQ(g0->operands[0].kind, QVX_EventRefNone);
    EXPECT_EQ(g0->operands[1].kind, QVX_EventRefNone);
    const QVX_EventComb* g1 = lists.GetGlobalComb(1);
    EXPECT_EQ(g1->GetLabel(), "EC2");
    EXPECT_EQ(g1->GetName(), "Both");
    EXPECT_EQ(g1->color, QVX_MakeColorRef(200, 100, 50));
    EXPECT_EQ(g1->operation, 3);
    EXPECT_EQ(g1->operands[0].kind, QVX_EventRefGlobalComb);
    EXPECT_EQ(g1->operands[0].event, g0);
    EXPECT_EQ(g1->operands[1].kind, QVX_EventRefSource);
    EXPECT_EQ(g1->operands[1].source, 1);
    EXPECT_EQ(g1->operands[1].event, p->GetEvent(1));
    EXPECT_EQ(g1->signalType, 1);
    EXPECT_DOUBLE_EQ(g1->pulseDuration, 0.75);

    ASSERT_EQ(lists.GetInputEventCount(), 1);
    const QVX_InputEvent* e = lists.GetInputEvent(0);
    EXPECT_EQ(e->GetLabel(), "IE1");  // as a newly created input event is labelled
    EXPECT_EQ(e->GetName(), "Lever");
    EXPECT_EQ(e->color, QVX_MakeColorRef(9, 8, 7));
    EXPECT_EQ(e->inputLine, 5);

    options.trigBoxOpen = false;
    // Hands over the changed options directly, since the fixture's Apply would run the source
    // records a second time. Applying the input events again adds to the list, so the new one is
    // at place 1 and the first stays.
    applier.SetOptions(options);
    applier.ApplyInputEvents(*set);
    ASSERT_EQ(lists.GetInputEventCount(), 2);
    EXPECT_EQ(lists.GetInputEvent(1)->inputLine, -1) << "closed trigger box reads no input";
}

// An element number no list can have (INT_MAX, negative) would overflow in the label and be
// written back into the next recording: the element is numbered by its place, with a log line.
TEST_F(RecordApplierEventsTest, ElementNumbersOutOfRangeAreNumberedByTheirPlace)
{
    // Set up before anything is applied, so that the lines logged along the way are there to be
    // counted at the end.
    norv::test::LogLines lines;
    EventChunk c = Chunk(2);
    // The control beside the refused number: it keeps its 6, although its place is 0, so numbering
    // by place is shown to affect only the bad record.
    Rec1107 good = Photometry1107();
    Rec1107 bad = Photometry1107();
    bad.index = INT32_MAX;
    c.Add(good).Add(bad);
    Rec1084 comb;
    comb.viewN = 1;
    comb.index = INT32_MAX;
    c.Add(comb);
    Rec1035 global;
    // The low end of the range; the other refused numbers in this test are at the high end.
    global.index = -1;
    c.Add(global);
    Rec1086 input;
    input.index = INT32_MAX;
    c.Add(input);
    ASSERT_EQ(Apply(c), 0);
    applier.ApplyGlobalCombinations(*set);
    applier.ApplyInputEvents(*set);

    ASSERT_EQ(p->GetEventCount(), 2);
    EXPECT_EQ(p->GetEvent(0)->number, 6);
    EXPECT_EQ(p->GetEvent(1)->number, 1);
    // The place 1 gives the number 1, and the label must agree with what the processor itself
    // would write for that place.
    EXPECT_EQ(p->GetEvent(1)->GetLabel(), p->FormatEventShortName(1));
    ASSERT_EQ(p->GetCombinationCount(), 1);
    EXPECT_EQ(p->GetCombination(0)->number, 0);
    EXPECT_EQ(p->GetCombination(0)->GetLabel(), "EC2.1");
    QVX_GlobalEventLists& lists = GlobalEventLists();
    ASSERT_EQ(lists.GetGlobalCombCount(), 1);
    EXPECT_EQ(lists.GetGlobalComb(0)->number, 0);
    EXPECT_EQ(lists.GetGlobalComb(0)->GetLabel(), "EC1");
    ASSERT_EQ(lists.GetInputEventCount(), 1);
    EXPECT_EQ(lists.GetInputEvent(0)->number, 0);
    EXPECT_EQ(lists.GetInputEvent(0)->GetLabel(), "IE1");
    // Each text names the record type and the refused value. A count of exactly 1 means that the
    // refusal is logged, and not repeated for the same element.
    for (const char* logged : {"record 1107: the event number 2147483647", "record 1084: the combination number 2147483647",
                               "record 1035: the combination number -1", "record 1086: the input event number 2147483647"})
        EXPECT_EQ(lines.Count(logged), 1) << logged;
}

// The global counterpart of layout 1097: type 0 is kept as an event of source 1 without a pointer,
// since that source has no events here, and type 2 leaves the default kind but keeps the place 3.
TEST_F(RecordApplierEventsTest, Layout1098KeepsTypesOnlyWhenStored)
{
    EventChunk c = Chunk(0);
    Rec1098 r;
    r.ev1N = 0;
    r.ev1ViewN = 1;
    r.ev1Type = 0;
    r.ev2N = 3;
    r.ev2ViewN = -1;
    r.ev2Type = 2;
    c.Add(r);
    ASSERT_EQ(Apply(c), 0);
    // The source step alone does not fill the global list; the combination appears with this call.
    applier.ApplyGlobalCombinations(*set);
    ASSERT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    const QVX_EventComb* g = GlobalEventLists().GetGlobalComb(0);
    EXPECT_EQ(g->operands[0].kind, QVX_EventRefSource);
    EXPECT_EQ(g->operands[0].source, 1);
    EXPECT_EQ(g->operands[0].event, nullptr);
    EXPECT_EQ(g->operands[1].kind, QVX_EventOperand().kind);
    EXPECT_EQ(g->operands[1].index, 3);
}

}  // namespace
