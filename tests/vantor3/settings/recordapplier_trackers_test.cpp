// The record-set applier's tracker step: records of a recorded file's settings chunk reach the
// target source's trackers, connections and visualisation; counts and elements are bounded.
#include "vantor3/core/norvlog.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/recordapplier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using namespace settings;

namespace {

// Tests here go through serialised bytes: Add appends a record to stream_, and Apply parses the
// whole stream into a set and runs the tracker step on one view. The expectations then read the
// processors, the connection lists and the global visualisation structs. The stream is not emptied
// between calls, so a second Apply replays the same records on another view. Sources 0 and 1 are
// global objects that SetUp creates and TearDown destroys, so a test must use view 0 or 1.
class TrackerRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition());
        for (int i = 0; i < 2; ++i)
            CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, i);
        // These structs are globals outside the sources, and a test here changes their
        // transparency. Resetting them keeps one test's values from deciding the next test's
        // result.
        for (QVX_VisualizStruct& v : g_VisualizStruct)
            v.SetDefaults();
    }
    void TearDown() override { DestroyAllSources(); }

    template <class T> void Add(const T& r) { SettingsRecordSet::WriteRecord(stream_, r); }
    // The records written so far, read back as a set and applied to view `view`.
    void Apply(int view)
    {
        // Works on a copy of the bytes, so stream_ is not consumed and Apply can run again for
        // another view.
        std::vector<uint8_t> bytes(stream_.Contents().begin(), stream_.Contents().end());
        MemoryStream in(bytes);
        SettingsRecordSet set;
        // A failed ASSERT returns from this helper only. The calling test goes on with nothing
        // applied, and its own expectations fail as well.
        ASSERT_FALSE(set.ReadAll(in).damaged);
        SettingsRecordApplier().ApplyTrackerSettings(view, set);
    }
    // Dereferences without a null check, so the view must be one that SetUp created.
    QVX_SourceProcessor& P(int view) { return *GetSourceProcessor(view); }

    MemoryStream stream_;
};

// Applies one record of each layout to view 1 in a single pass. Refused or surplus elements sit
// beside valid ones, which shows that a bad element is dropped alone and its record still applies.
TEST_F(TrackerRecordsTest, TrackerRecordsReachTheTargetSource)
{
    Rec1072 body;
    body.objectBackgroundType = 1;
    body.bodyThreshold = 90;
    body.contTreatment = 3;
    body.bodyMinArea = 120;
    body.bodyMaxArea = 8000;
    body.motionMeasure = 1;
    body.bodyTrackColor = {1, 2, 3};
    Add(body);
    Rec1073 led;
    led.maxNumLED = 1;  // the threshold still reaches all three LEDs
    led.ledMinArea = 14;
    led.ledMaxArea = 1400;
    led.ledThreshold = 99;
    Add(led);
    Rec1016 single(5);  // five LEDs stored: three apply
    for (int i = 0; i < 5; ++i) {
        single.active[i] = 1;
        // The colour carries the index, so LED 2 must come out with red 20. An element shifted by
        // one place would show 10 or 30.
        single.targetColor[i] = {uint8_t(10 * i), 0, 0};
    }
    Add(single);
    Rec1020 avcg(5);
    // Only element 1 is zero, so a flag written to the wrong LED is noticed. Elements 3 and 4 lie
    // past the last LED.
    avcg.values = {1, 0, 1, 1, 1};
    Add(avcg);
    Rec1088 markers;
    markers.maxNumMarkers = 12;
    markers.useAutoColorsMarkers = 1;
    markers.detailFilterLevelMarkers = 4;
    Add(markers);
    Rec1065 hsv(12);
    hsv.hThreshold[3] = 350;
    hsv.dhThreshold[3] = 9;
    hsv.hThreshold[4] = -5;  // refused: the hue stays
    Add(hsv);
    Rec1089 sizes(12);
    // Index 11 is the last of the twelve markers, so this covers the upper end of the array.
    sizes.minSize[11] = 30;
    sizes.maxSize[11] = 3000;
    Add(sizes);
    Rec1100 vis;
    vis.showTrack = 1;
    vis.numberOfTrackPointsToShow = 33;
    vis.showLedAndMarkerConnections = 1;
    vis.centGravShape = 7;  // outside 0 to 4: the shape stays
    vis.colorTrackByZone = 1;
    vis.contourTranspar = 0.4f;
    Add(vis);
    Apply(1);

    QVX_SourceProcessor& p = P(1);
    EXPECT_EQ(p.GetObjectBackgroundType(), 1);
    EXPECT_EQ(p.GetBodyThreshold(), 90);
    EXPECT_EQ(p.GetContourTreatment(), 3);
    EXPECT_EQ(p.GetBodyMaxArea(), 8000);
    EXPECT_TRUE(p.IsMotionMeasureOn());
    EXPECT_EQ(p.GetBodyTrackColor(), (QVX_Rgb{1, 2, 3}));
    EXPECT_EQ(p.GetLedMaxArea(), 1400);
    EXPECT_EQ(p.GetLedThreshold(2), 99);
    EXPECT_EQ(p.CountActiveLeds(), 3);
    EXPECT_EQ(p.GetLedTargetColor(2), (QVX_Rgb{20, 0, 0}));
    EXPECT_TRUE(p.IsLedInAvCG(2));
    EXPECT_FALSE(p.IsLedInAvCG(1));
    EXPECT_TRUE(p.IsAutoMarkerColors());
    EXPECT_EQ(p.GetMarkerDetailFilter(), 4);
    EXPECT_EQ(p.GetMarkerHue(3), 350);
    EXPECT_EQ(p.GetMarkerHueTolerance(3), 9);
    // Marker 4 keeps the hue it had before, while marker 3 from the same record takes 350.
    EXPECT_EQ(p.GetMarkerHue(4), 0);
    EXPECT_EQ(p.GetMarkerMaxArea(11), 3000);
    EXPECT_TRUE(p.IsTrackShown());
    EXPECT_EQ(p.GetTrackPointCount(), 33);
    EXPECT_TRUE(p.AreConnectionsShown());
    EXPECT_EQ(p.GetCGShape(), 0);
    EXPECT_TRUE(p.IsTrackColoredByZone());
    for (const QVX_VisualizStruct& v : g_VisualizStruct)  // one transparency for all views
        EXPECT_FLOAT_EQ(v.contourTransparency, 0.4f);
    EXPECT_EQ(P(0).GetBodyThreshold(), kDefaultBodyThreshold);  // only the target view
}

// Record 1063 fills the LED connections and record 1062 the marker connections, each list with its
// own count. Elements are zero-based: 0 to 2 for LEDs, 0 to 11 for markers. Anything outside
// becomes -1, meaning no element.
TEST_F(TrackerRecordsTest, ConnectionsInIndexOrderWithBoundedElements)
{
    Rec1063 a;
    // The stored number survives as the connection's id: position 0 in the list has id 7, not 0.
    a.index = 7;
    a.name = "Head";
    a.first = 0;
    a.second = 2;
    a.color = {1, 2, 3};
    Add(a);
    Rec1063 b;
    b.index = 8;
    b.first = 3;  // not an LED: none
    b.second = -9;
    Add(b);
    Rec1062 m;
    m.index = 2;
    m.name = "Tail";
    m.first = 11;
    // One past the last marker, so it turns into -1, while 11 in the same record is kept.
    m.second = 12;
    Add(m);
    Apply(1);
    const CMrkConnect& leds = P(1).GetLedConnections();
    ASSERT_EQ(leds.GetCount(), 2);
    EXPECT_EQ(leds.GetConnectionId(0), 7);
    EXPECT_EQ(leds.GetConnectionName(0), "Head");
    EXPECT_EQ(leds.GetConnectionMarker2(0), 2);
    EXPECT_EQ(leds.GetConnectionId(1), 8);
    EXPECT_EQ(leds.GetConnectionMarker1(1), -1);
    EXPECT_EQ(leds.GetConnectionMarker2(1), -1);
    const CMrkConnect& markers = P(1).GetMarkerConnections();
    ASSERT_EQ(markers.GetCount(), 1);
    EXPECT_EQ(markers.GetConnectionMarker1(0), 11);
    EXPECT_EQ(markers.GetConnectionMarker2(0), -1);
}

// A connection number no list reaches is not taken (the next connection's number would
// overflow): the connection keeps the number its place gives it, and the log says so.
TEST_F(TrackerRecordsTest, ConnectionNumbersOutOfRangeAreRefused)
{
    // Subscribes for its own lifetime. The destructor also runs when an ASSERT leaves the test
    // early, so the log does not keep a pointer to a dead stack object.
    struct Lines : NorvLogSubscriber {
        Lines() { TheNorvLog().AddSubscriber(this); }
        ~Lines() override { TheNorvLog().RemoveSubscriber(this); }
        void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
        {
            std::scoped_lock lock(m);
            texts.emplace_back(message);
        }
        std::mutex m;
        std::vector<std::string> texts;
    } lines;
    Rec1063 a;
    a.index = INT32_MAX;
    Add(a);
    Rec1063 b;
    b.index = -3;
    Add(b);
    Apply(1);
    CMrkConnect& leds = P(1).GetLedConnections();
    ASSERT_EQ(leds.GetCount(), 2);
    // Both numbers fall back to the position in the list, 0 and 1, so the connection added next
    // gets 2.
    EXPECT_EQ(leds.GetConnectionId(0), 0);
    EXPECT_EQ(leds.GetConnectionId(1), 1);
    leds.AddConnection();
    EXPECT_EQ(leds.GetConnectionId(2), 2);
    // Declared after lines and therefore destroyed first: the mutex is released before the
    // subscriber is removed and the mutex itself goes away.
    std::scoped_lock lock(lines.m);
    ASSERT_EQ(lines.texts.size(), 2u);
    EXPECT_NE(lines.texts[0].find("record 1063: the connection number 2147483647 is out of range"), std::string::npos)
        << lines.texts[0];
    EXPECT_NE(lines.texts[1].find("the connection number -3"), std::string::npos) << lines.texts[1];
}

// The same bytes are applied to view 1 and then to view 0, so the target view is the only
// difference between the two outcomes.
TEST_F(TrackerRecordsTest, RecordingServerDataAppliesToViewZeroOnly)
{
    Rec1034 body;
    body.sendBodyCentGravToMMF = 1;
    Add(body);
    Rec1032 leds(3);
    leds.values = {0, 1, 0};
    Add(leds);
    Apply(1);
    EXPECT_FALSE(P(1).IsBodyCGSentToMmf());
    EXPECT_FALSE(P(1).IsLedCGSentToMmf(1));
    Apply(0);
    EXPECT_TRUE(P(0).IsBodyCGSentToMmf());
    EXPECT_TRUE(P(0).IsLedCGSentToMmf(1));
}

// The two records are identical, and still neither is taken: a repeated singleton is refused
// whatever it holds. The area keeps 10 instead of becoming 50.
TEST_F(TrackerRecordsTest, TwoRecordsOfOneSingletonLayoutApplyNeither)
{
    Rec1073 led;
    led.ledMinArea = 50;
    Add(led);
    Add(led);
    Apply(1);
    EXPECT_EQ(P(1).GetLedMinArea(), 10);
}

}  // namespace
