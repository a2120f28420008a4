// Analysis events: zone and sequence times, track lengths, entries and latencies per frame and per
// replayed record, and the list operations that keep their zone and sequence keys in step.
#include "support/tracked_animal.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NoWords : public QVX_EventWordSink {
public:
    void SendEventWord(int, int, int) override {}
};

class AnalysisEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        SetEventWordSink(&words);
        p.SetFrameRate(10);
    }
    void TearDown() override
    {
        SetEventWordSink(nullptr);
        Clean();
    }
    static void Clean()
    {
        DestroyAllSources();
        TheVideoConfig() = VideoConfigState{};
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
        GlobalEventLists().ResetEventOptions();
    }

    void Frame(float x, float y, bool found = true)
    {
        QVX_AvCG& cg = norv::test::TrackedAnimal(p).avcg;
        cg.found = found ? 1 : 0;
        cg.x = x;
        cg.y = y;
        QVX_FrameData f;
        f.data = pixels;
        f.width = 640;
        f.height = 480;
        f.bytesPerPixel = 4;
        f.stride = 640 * 4;
        ASSERT_TRUE(p.ProcessFrame(f));
    }
    int CircleZone(float x, float y, float r)
    {
        p.AddStaticZone();
        const int index = p.GetZoneCount() - 1;
        EXPECT_NE(p.AddZoneCircle(index, x, y, r, r, 0, QVX_OpUnion), nullptr);
        p.RebuildScene();
        return index;
    }
    QVX_TrackEventAnal* Analysis(int target, int zone)
    {
        QVX_TrackEventAnal* a = p.AddAnalysisEvent();
        const int i = p.GetAnalysisEventCount() - 1;
        EXPECT_TRUE(p.SetAnalysisEventTarget(i, target));
        EXPECT_TRUE(p.SetAnalysisEventZone(i, zone));
        EXPECT_TRUE(p.SetAnalysisEventUseAvCG(i, true));
        return a;
    }

    std::uint8_t pixels[16] = {};
    NoWords words;
    QVX_SourceProcessor p{0, CVantorEdition()};
};

// A path through one zone at 10 frames per second: per frame 'i' inside (moving 5 pixels a
// frame), 'o' outside, 'l' object lost.
struct ZoneRun {
    const char* name;
    const char* path;
    int entries;
    double time;
    double length;
    double latency;  // -1: never entered
};

TEST_F(AnalysisEventTest, zone_time_length_entries_and_latency_per_frame)
{
    const ZoneRun runs[] = {
        {"two visits", "oiiioiio", 2, 0.3, 15.0, 0.1},
        {"first frame inside", "iio", 1, 0.1, 5.0, 0.0},
        {"never inside", "oooo", 0, 0.0, 0.0, -1.0},
        {"lost inside is not a new entry", "iilli", 1, 0.2, 10.0, 0.0},
        {"lost then found outside ends the visit", "oilo", 1, 0.0, 0.0, 0.1},
    };
    for (const ZoneRun& r : runs) {
        p.DeleteAllEvents();
        p.DeleteArena();
        const int zone = CircleZone(100, 100, 40);
        QVX_TrackEventAnal* a = Analysis(QVX_EventZone, zone);
        float x = 90.0f;
        for (const char* c = r.path; *c != '\0'; ++c) {
            if (*c == 'i')
                Frame(x += 5.0f, 100.0f);
            else if (*c == 'o')
                Frame(300.0f, 300.0f);
            else
                Frame(0.0f, 0.0f, false);
        }
        EXPECT_EQ(a->entries, r.entries) << r.name;
        EXPECT_NEAR(a->timeInside, r.time, 1e-9) << r.name;
        EXPECT_NEAR(a->trackLengthInside, r.length, 1e-4) << r.name;
        if (r.latency < 0) {
            EXPECT_EQ(a->entered, 0) << r.name;
        } else {
            EXPECT_EQ(a->entered, 1) << r.name;
            EXPECT_NEAR(a->latency, r.latency, 1e-9) << r.name;
        }
    }
}

TEST_F(AnalysisEventTest, sequence_counts_completed_runs_only)
{
    const int a = CircleZone(100, 100, 30);
    const int b = CircleZone(300, 100, 30);
    p.AddZoneSequence();
    ASSERT_TRUE(p.AddSequenceZone(0));
    ASSERT_TRUE(p.AddSequenceZone(0));
    ASSERT_TRUE(p.SetSequenceZone(0, 0, a));
    ASSERT_TRUE(p.SetSequenceZone(0, 1, b));
    QVX_TrackEventAnal* e = Analysis(QVX_EventZoneSequence, 0);

    Frame(200, 300);  // t 0.0: nowhere
    Frame(100, 100);  // t 0.1: A, the run starts
    Frame(200, 100);  // t 0.2: between
    Frame(300, 100);  // t 0.3: B, completed: 0.2 s and 200 pixels
    EXPECT_EQ(e->entries, 1);
    EXPECT_NEAR(e->timeInside, 0.2, 1e-9);
    EXPECT_NEAR(e->trackLengthInside, 200.0, 1e-3);
    EXPECT_NEAR(e->latency, 0.3, 1e-9);

    Frame(100, 100);  // A again: a new run, open and not counted
    Frame(200, 300);
    EXPECT_EQ(e->inside, 1);
    EXPECT_EQ(e->entries, 1);
    EXPECT_NEAR(e->timeInside, 0.2, 1e-9);

    // Out of order: B first does not start a run.
    p.ResetAnalysisEvents();
    Frame(300, 100);
    Frame(200, 300);
    Frame(100, 100);
    Frame(300, 100);
    EXPECT_EQ(e->entries, 1);
    EXPECT_NEAR(e->latency, 0.3, 1e-9);
}

TEST_F(AnalysisEventTest, the_evaluation_gate_holds_the_frame_path_back)
{
    const int zone = CircleZone(100, 100, 40);
    QVX_TrackEventAnal* e = Analysis(QVX_EventZone, zone);
    p.SetEventEvaluationGate(true);  // as the session analysis does while it replays
    Frame(100, 100);
    EXPECT_EQ(e->entries, 0);
    p.SetEventEvaluationGate(false);
    Frame(100, 100);
    EXPECT_EQ(e->entries, 1);
}

TEST_F(AnalysisEventTest, selected_led_is_followed_unless_the_averaged_centre_is_chosen)
{
    p.SetTrackingMode(2);
    const int zone = CircleZone(100, 100, 20);
    QVX_TrackEventAnal* e = Analysis(QVX_EventZone, zone);
    ASSERT_TRUE(p.SetAnalysisEventUseAvCG(0, false));
    ASSERT_TRUE(p.SetAnalysisEventActiveLed(0, 1));
    QVX_LED& led = norv::test::TrackedAnimal(p).leds[1];
    led.found = 1;
    led.Full().x = 100;
    led.Full().y = 100;
    Frame(400, 400);  // the averaged centre is far away, LED 1 inside
    EXPECT_EQ(e->entries, 1);
    ASSERT_TRUE(p.SetAnalysisEventUseAvCG(0, true));
    Frame(400, 400);
    EXPECT_EQ(e->inside, 0);
}

TEST_F(AnalysisEventTest, list_operations_keep_keys_in_step)
{
    CircleZone(100, 100, 10);
    CircleZone(200, 100, 10);
    CircleZone(300, 100, 10);
    for (int z = 0; z < 3; ++z)
        Analysis(QVX_EventZone, z);
    p.AddZoneSequence();
    p.AddZoneSequence();
    Analysis(QVX_EventZoneSequence, 0);
    Analysis(QVX_EventZoneSequence, 1);
    EXPECT_EQ(p.GetAnalysisEvent(0)->GetName(), "Event 1.1");
    EXPECT_EQ(p.GetAnalysisEvent(4)->GetLabel(), "EV1.5");

    EXPECT_EQ(p.FindZoneAnalysisEvent(2), 2);
    EXPECT_EQ(p.FindSequenceAnalysisEvent(1), 4);
    EXPECT_EQ(p.FindZoneAnalysisEvent(-1), -1);
    EXPECT_EQ(p.FindSequenceAnalysisEvent(7), -1);

    // Setters refuse what they cannot store.
    EXPECT_FALSE(p.SetAnalysisEventTarget(0, 2));
    EXPECT_FALSE(p.SetAnalysisEventActiveLed(0, 3));
    EXPECT_FALSE(p.SetAnalysisEventActiveMarker(0, 12));
    EXPECT_FALSE(p.SetAnalysisEventZone(9, 0));

    // Zone 1 goes: zone 2's event moves down and starts afresh.
    p.GetAnalysisEvent(2)->entries = 5;
    ASSERT_TRUE(p.RemoveZoneAnalysisEvent(1));
    EXPECT_EQ(p.GetAnalysisEventCount(), 4);
    EXPECT_EQ(p.FindZoneAnalysisEvent(1), 1);
    EXPECT_EQ(p.GetAnalysisEvent(1)->entries, 0);
    EXPECT_EQ(p.FindZoneAnalysisEvent(2), -1);
    EXPECT_FALSE(p.RemoveZoneAnalysisEvent(-1));

    // Sequence 0 goes: sequence 1's event becomes sequence 0's.
    ASSERT_TRUE(p.DeleteSequenceAnalysisEvent(0));
    EXPECT_EQ(p.FindSequenceAnalysisEvent(0), 2);
    EXPECT_FALSE(p.DeleteSequenceAnalysisEvent(1));

    p.DeleteAllEvents();
    EXPECT_EQ(p.GetAnalysisEventCount(), 0);
    EXPECT_EQ(p.GetAnalysisEvent(0), nullptr);
}

TEST_F(AnalysisEventTest, DeleteZoneSequence_then_its_analysis_event_removes_the_right_event)
{
    // The pane deletes the sequence, then its analysis event; the deletion alone must not move
    // the analysis events, or the second step would take the next sequence's event.
    for (int s = 0; s < 3; ++s) {
        p.AddZoneSequence();
        Analysis(QVX_EventZoneSequence, s);
    }
    QVX_TrackEventAnal* third = p.GetAnalysisEvent(2);
    ASSERT_TRUE(p.DeleteZoneSequence(1));
    ASSERT_TRUE(p.DeleteSequenceAnalysisEvent(1));
    ASSERT_EQ(p.GetAnalysisEventCount(), 2);
    EXPECT_EQ(p.GetAnalysisEvent(0)->zone, 0);
    EXPECT_EQ(p.GetAnalysisEvent(1), third);
    EXPECT_EQ(third->zone, 1);

    // The same for zones, and later zones move down even when the deleted one had no event.
    CircleZone(100, 100, 10);
    CircleZone(200, 100, 10);
    CircleZone(300, 100, 10);
    Analysis(QVX_EventZone, 2);
    ASSERT_TRUE(p.DeleteZone(0));
    EXPECT_FALSE(p.RemoveZoneAnalysisEvent(0));
    EXPECT_EQ(p.FindZoneAnalysisEvent(1), 2);
}

TEST_F(AnalysisEventTest, reset_from_outside_starts_the_event_afresh)
{
    const int zone = CircleZone(100, 100, 40);
    QVX_TrackEventAnal* e = Analysis(QVX_EventZone, zone);
    Frame(100, 100);
    Frame(105, 100);
    ASSERT_EQ(e->entries, 1);
    e->ResetState();  // as a pane edit does
    Frame(110, 100);  // inside again: counted as the first entry of a new run
    EXPECT_EQ(e->entries, 1);
    EXPECT_NEAR(e->latency, 0.0, 1e-9);
    EXPECT_NEAR(e->timeInside, 0.0, 1e-9);
}

} // namespace
