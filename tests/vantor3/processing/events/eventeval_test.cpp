// Per-frame evaluation of single events, sequences, combinations, input events and outputs,
// driven frame by frame through the processor's pipeline with hand-set object positions.
#include "support/tracked_animal.h"
#include "platform/win/window.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

// One captured event word. The two halves form a single time stamp of high * 2^32 + low ticks, so
// high stays 0 for the short runs in these tests.
struct Word {
    int word;
    int low;
    int high;
};

class WordLog : public QVX_EventWordSink {
public:
    // Keeps the words in arrival order without filtering, so a test can check how many were sent
    // as well as what they hold.
    void SendEventWord(int word, int low, int high) override { words.push_back({word, low, high}); }
    std::vector<Word> words;
};

class LineLog : public QVX_EventOutputLines {
public:
    void SetOutputLevel(int line, bool on) override
    {
        // The guard protects the fixed array. A line number outside 0 to 11 leaves level untouched
        // but still appears in changes.
        if (line >= 0 && line < 12)
            level[line] = on;
        changes.emplace_back(line, on);
    }
    bool level[12] = {};
    std::vector<std::pair<int, bool>> changes;
};

class Inputs : public QVX_InputLineReader {
public:
    // The range check comes first and short-circuits, so a line outside 0 to 11 reads as off
    // without touching the array.
    bool IsInputLineOn(int line) const override { return line >= 0 && line < 12 && on[line]; }
    bool on[12] = {};
};

// Counts the occurrence notices of the test thread's window.
class NoticeWindow {
public:
    NoticeWindow()
    {
        // The callback captures this, so the object must stay where it is for as long as the
        // window exists; the destructor ends the window before the members go.
        hwnd = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == kNoticeEventOccurred || msg == kNoticeCombinationOccurred)
                notices.push_back({msg, static_cast<int>(w), static_cast<int>(l)});
            return 0;
        });
    }
    ~NoticeWindow() { DestroyWindow(hwnd); }
    // Call it after the frames and before reading notices, so that messages waiting in the
    // thread's queue reach the callback first.
    void Pump() { win::PumpMessages(); }
    struct Notice {
        UINT msg;
        int index;
        // Holds -1 when a global combination occurred, since that belongs to no single source.
        int source;
    };
    HWND hwnd = nullptr;
    std::vector<Notice> notices;
};

class EventEvalTest : public ::testing::Test {
protected:
    // Cleans before as well as after, because the lists and options are global and could still
    // hold another test's elements. The rate of 10 frames per second makes a frame 0.1 s, which
    // the expected durations, stamps and pulse lengths rest on.
    void SetUp() override
    {
        Clean();
        SetEventWordSink(&words);
        SetEventOutputLines(&lines);
        SetInputLineReader(&inputs);
        p.SetFrameRate(10);
    }
    // The sinks are detached before Clean, so deletions there cannot write into the logs, and no
    // global pointer is left aimed at a member once the fixture is destroyed.
    void TearDown() override
    {
        SetEventWordSink(nullptr);
        SetEventOutputLines(nullptr);
        SetInputLineReader(nullptr);
        Clean();
    }
    static void Clean()
    {
        DestroyAllSources();
        TheVideoConfig() = VideoConfigState{};
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
        GlobalEventLists().ResetEventOptions();
        for (int v = 0; v < kMaxVideoSources; ++v)
            ClearPublished(v);
    }

    // One frame with the averaged centre of gravity at (x, y), or lost.
    void Frame(float x, float y, bool found = true)
    {
        // Writes the position straight into the tracked animal, so the evaluation sees exactly
        // these coordinates in the frame that Run then processes.
        QVX_AvCG& cg = norv::test::TrackedAnimal(p).avcg;
        cg.found = found ? 1 : 0;
        cg.x = x;
        cg.y = y;
        Run();
    }
    void Run()
    {
        QVX_FrameData f;
        f.data = pixels;
        f.width = 640;
        f.height = 480;
        f.bytesPerPixel = 4;
        f.stride = 640 * 4;
        // A fatal assertion leaves Run and not the test that called it, so after a failed frame
        // the test goes on and may report further mismatches.
        ASSERT_TRUE(p.ProcessFrame(f));
    }
    // The LED moves along x at `speed` pixels per second, or along (vx, vy) when given.
    void SetLed(int i, float x, float y, float speed = 0.0f, float vx = -1.0f, float vy = 0.0f)
    {
        QVX_LED& led = norv::test::TrackedAnimal(p).leds[static_cast<std::size_t>(i)];
        led.found = 1;
        led.Full().x = x;
        led.Full().y = y;
        led.speed = speed;
        // A negative vx means that no direction was given: the whole speed goes to x and vy is
        // ignored. SetLed(1, 10, 10, 19) gives (19, 0), while vx = 0 with vy = 21 is kept as (0,
        // 21). A move towards negative x can therefore not be expressed through vx.
        led.speedX = vx < 0.0f ? speed : vx;
        led.speedY = vx < 0.0f ? 0.0f : vy;
    }
    int CircleZone(float x, float y, float r, int threshold = 1)
    {
        QVX_BasicZOI* z = p.AddStaticZone();
        z->threshold = threshold;
        // The new zone is the last in the list, so its index is the count minus one. It must be
        // read before anything else is added, because the circle is attached by index.
        const int index = p.GetZoneCount() - 1;
        // A non-fatal check, because the ASSERT macros return without a value and this helper has
        // to return the index.
        EXPECT_NE(p.AddZoneCircle(index, x, y, r, r, 0, QVX_OpUnion), nullptr);
        p.RebuildScene();
        return index;
    }
    // The event belongs to the processor. The pointer must not be used after the event is deleted,
    // which is why tests that call DeleteAllEvents in a loop fetch a new one in every round.
    QVX_TrackEvent* ZoneEvent(int zone, int condition, int frames)
    {
        QVX_TrackEvent* e = p.AddEvent();
        e->SetTarget(QVX_EventZone);
        e->zone = zone;
        e->condition = condition;
        e->timeThreshold = frames;
        return e;
    }

    std::uint8_t pixels[16] = {};
    WordLog words;
    LineLog lines;
    Inputs inputs;
    // Source number 0, the number the operands, notices and event words below refer to. Declared
    // last, so it is destroyed before the sinks and the frame buffer.
    QVX_SourceProcessor p{0, CVantorEdition()};
};

// ---- zones -------------------------------------------------------------------------------------

struct ZoneCase {
    const char* name;
    int condition;
    int eventFrames;  // event time threshold
    int zoneFrames;   // the zone's own enter/exit threshold
    const char* path; // per frame: i inside, o outside
    const char* expected;  // per frame: 1 active, 0 not
};

TEST_F(EventEvalTest, zone_present_and_absent_with_time_thresholds)
{
    // An event threshold of 0 behaves like one frame. With 3, the path iiiiio turns active on the
    // third inside frame and drops on the first outside one; in iioiii the gap restarts the count,
    // leaving just the last frame active. A zone threshold of 3 delays both edges: in oiiiio the
    // entry is accepted at the third i, and the single o at the end is not yet an exit.
    const ZoneCase cases[] = {
        {"present at once", QVX_CondPresentIn, 0, 1, "oiio", "0110"},
        {"present after 3 frames", QVX_CondPresentIn, 3, 1, "iiiiio", "001110"},
        {"present broken before 3", QVX_CondPresentIn, 3, 1, "iioiii", "000001"},
        {"absent after 2 frames", QVX_CondAbsentFrom, 2, 1, "iooooi", "001110"},
        {"zone threshold debounces entry", QVX_CondPresentIn, 1, 3, "oiiiio", "000111"},
        {"zone threshold ignores a blip", QVX_CondPresentIn, 1, 3, "oioioo", "000000"},
    };
    for (const auto& c : cases) {
        // Events and zones both go, so each case starts with zone 0, event 0 and no frames counted
        // from the case before.
        p.DeleteAllEvents();
        p.DeleteArena();
        const int zone = CircleZone(100, 100, 20, c.zoneFrames);
        QVX_TrackEvent* e = ZoneEvent(zone, c.condition, c.eventFrames);
        std::string got;
        for (const char* s = c.path; *s != '\0'; ++s) {
            if (*s == 'i')
                Frame(100, 100);
            else
                Frame(300, 300);
            got += e->active ? '1' : '0';
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(EventEvalTest, dynamic_zone_follows_its_led)
{
    p.SetTrackingMode(2);
    QVX_DynamicZOI* dyn = p.AddDynamicZone();
    dyn->ledNumber = 1;
    dyn->threshold = 1;
    // The circle is drawn around (50, 50), but its place on a frame comes from LED 1; the checks
    // below hold only if it is carried there.
    ASSERT_NE(p.AddZoneCircle(0, 50, 50, 20, 20, 0, QVX_OpUnion), nullptr);
    p.RebuildScene();
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventZone);
    e->zone = 0;
    e->activeLed = 0;  // the event follows LED 0
    SetLed(1, 300, 300);
    // LED 0 lies 5 pixels from LED 1, well inside the radius of 20.
    SetLed(0, 305, 300);
    Run();
    EXPECT_EQ(e->active, 1) << "the zone moved to LED 1";
    // Just the zone's LED moves. LED 0 stays at (305, 300), so the event ends because the zone has
    // left it behind.
    SetLed(1, 100, 100);
    Run();
    EXPECT_EQ(e->active, 0);
    EXPECT_TRUE(dyn->ContainsPoint(100.0f, 110.0f));
}

TEST_F(EventEvalTest, occurrence_counts_durations_notice_and_event_word)
{
    NoticeWindow window;
    p.SetNotifyWindow(window.hwnd);
    const int zone = CircleZone(100, 100, 20);
    // Gives the tested event index 1 while its source is 0, so a notice or word with the two
    // numbers swapped would fail the checks.
    p.AddEvent();  // event 0 stays on no zone
    QVX_TrackEvent* e = ZoneEvent(zone, QVX_CondPresentIn, 2);
    for (int i = 0; i < 3; ++i)
        Frame(300, 300);
    Frame(100, 100);
    Frame(100, 100);  // frame 4: active
    Frame(110, 100);
    // Frame 6 ends the event. Frames 4 and 5 were active, which gives 0.2 s, and the track is the
    // 10 pixels between them; the jump of 190 pixels out of the zone is not added.
    Frame(300, 300);
    window.Pump();
    EXPECT_EQ(e->count, 1);
    EXPECT_NEAR(e->lastDuration, 0.2, 1e-9);
    EXPECT_NEAR(e->cumDuration, 0.2, 1e-9);
    EXPECT_NEAR(e->lastTrackLength, 10.0, 1e-4);
    // One notice for the whole occurrence, although the event was active for two frames.
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].msg, kNoticeEventOccurred);
    EXPECT_EQ(window.notices[0].index, 1);
    EXPECT_EQ(window.notices[0].source, 0);
    ASSERT_EQ(words.words.size(), 1u);
    EXPECT_EQ(words.words[0].word, MakeEventWord(QVX_WordSingleEvent, 0, 1));
    // Frame 4 at 10 frames per second: 0.4 s = 16000 ticks of 1/40000 s.
    EXPECT_EQ(words.words[0].low, 16000);
    EXPECT_EQ(words.words[0].high, 0);
}

TEST_F(EventEvalTest, lost_object_keeps_the_condition_until_the_wait_time_runs_out)
{
    QVX_EventGlobal options;
    options.Reset();
    options.maxWaitTime = 0.25;  // 2.5 frames at 10 fps
    GlobalEventLists().SetEventOptions(options);
    const int zone = CircleZone(100, 100, 20);
    QVX_TrackEvent* e = ZoneEvent(zone, QVX_CondPresentIn, 1);
    Frame(100, 100);
    std::string got;
    // The lost frames reach 0.1, 0.2, 0.3 and 0.4 s. The first two are within 0.25 s and hold the
    // state, the third is past it and ends the event.
    for (int i = 0; i < 4; ++i) {
        Frame(0, 0, false);
        got += e->active ? '1' : '0';
    }
    EXPECT_EQ(got, "1100");

    // With the interruption off, the wait time no longer ends the event: it outlasts five lost
    // frames, or 0.5 s, against the limit of 0.25 s.
    options.interruptOnDisappear = 0;
    GlobalEventLists().SetEventOptions(options);
    // The object has to be seen in the zone again first, since the event ended in the part above.
    Frame(100, 100);
    got.clear();
    for (int i = 0; i < 5; ++i) {
        Frame(0, 0, false);
        got += e->active ? '1' : '0';
    }
    EXPECT_EQ(got, "11111");
}

TEST_F(EventEvalTest, split_event_time_gives_the_40_bit_stamp)
{
    int low = 0, high = 0;
    // 1.5 s * 40000 ticks per second = 60000, which fits in the low half.
    SplitEventTime(1.5, low, high);
    EXPECT_EQ(low, 60000);
    EXPECT_EQ(high, 0);
    // 2^32 ticks + 5 = 107374.1825 s.
    SplitEventTime((4294967296.0 + 5.0) / 40000.0, low, high);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 1);
    // A negative time is clamped to 0 and does not wrap around into a huge stamp.
    SplitEventTime(-3.0, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    // In 0x1307 the low byte 07 is the index, the digit 3 above it the source, and the leading 1
    // comes from the kind of word.
    EXPECT_EQ(MakeEventWord(QVX_WordSourceComb, 3, 7), 0x1307);
}

// ---- sequences -------------------------------------------------------------------------------------

TEST_F(EventEvalTest, sequence_completes_when_its_zones_are_entered_in_order)
{
    const int a = CircleZone(100, 100, 20);
    const int b = CircleZone(200, 100, 20);
    // The circles have radius 20 and centres 100 pixels apart, so they do not overlap, and x = 150
    // lies in none of them.
    const int c = CircleZone(300, 100, 20);
    QVX_ZoneSeq* seq = p.AddZoneSequence();
    for (int z : {a, b, c}) {
        p.AddSequenceZone(0);
        // A zone slot is added first and then filled; the newest slot is the last one, hence the
        // count minus one.
        p.SetSequenceZone(0, seq->GetZoneCount() - 1, z);
    }
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventZoneSequence);
    e->zone = 0;

    struct Step {
        float x;
        int expected;
    };
    // a, gap, b, c completes; then a, c (out of order) and b, c do not; a, b, c completes again.
    const Step steps[] = {{100, 0}, {150, 0}, {200, 0}, {300, 1}, {300, 0}, {100, 0}, {300, 0},
                          {200, 0}, {300, 0}, {100, 0}, {200, 0}, {300, 1}};
    // Completion lasts one frame: staying in c at the fifth step already reads 0. After a, the
    // jump to c breaks the order, and the following b, c cannot finish without a new a. The last
    // three steps visit all three again and give the second occurrence.
    std::string got, want;
    for (const auto& s : steps) {
        Frame(s.x, 100);
        got += e->active ? '1' : '0';
        want += s.expected ? '1' : '0';
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(e->count, 2);
    Frame(100, 100);
    // Entering the first zone marks the sequence as begun, though the event itself is not active
    // until the last zone is reached.
    EXPECT_EQ(e->sequenceStarted, 1);
}

// ---- speed, angles, photometry ---------------------------------------------------------------------

TEST_F(EventEvalTest, speed_at_least_and_at_most)
{
    struct Case {
        int condition;
        float speed;
        int expected;
    };
    // Both conditions include the threshold itself: 50.0 satisfies "at least" and "at most" alike,
    // while 49.9 and 50.1 fall on one side.
    const Case cases[] = {
        {QVX_CondAtLeast, 49.9f, 0}, {QVX_CondAtLeast, 50.0f, 1}, {QVX_CondAtLeast, 80.0f, 1},
        {QVX_CondAtMost, 50.0f, 1},  {QVX_CondAtMost, 50.1f, 0},  {QVX_CondAtMost, 0.0f, 1},
    };
    p.SetTrackingMode(2);
    for (const auto& c : cases) {
        p.DeleteAllEvents();
        QVX_TrackEvent* e = p.AddEvent();
        e->SetTarget(QVX_EventSpeed);
        e->activeLed = 1;
        e->condition = c.condition;
        e->threshold = 50.0;
        // Two frames, so the first Run must give 0 even for a speed that meets the condition, and
        // the second shows the real outcome.
        e->timeThreshold = 2;
        SetLed(1, 10, 10, c.speed);
        Run();
        EXPECT_EQ(e->active, 0) << "time threshold of 2 frames";
        Run();
        EXPECT_EQ(e->active, c.expected) << c.condition << " " << c.speed;
        // The measured speed is reported whether or not the condition holds. It is compared as
        // float because 49.9f has no exact equal among the decimal doubles.
        EXPECT_FLOAT_EQ(static_cast<float>(e->value), c.speed);
    }
}

// The threshold is kept in pixels per second (the events pane stores a typed 10 cm/s as 10 over
// the units per pixel). With the calibration in use the tracked speed is measured in real units,
// x and y each by its own factor, against the threshold in those units. One bar: 100 px for
// 50 cm (0.5 cm/px on both axes). Two bars: x 0.5 cm/px, y 1.0 cm/px (mean 0.75); a typed
// 15 cm/s is stored as 20 px/s, and a move along y at 16 px/s is 16 cm/s, along x at 25 px/s
// 12.5 cm/s, whatever the mean factor would make of them.
TEST_F(EventEvalTest, calibrated_speed_scales_each_axis_by_its_own_factor)
{
    struct Case {
        int type;
        double threshold;  // pixels per second, as stored
        float vx, vy;      // pixels per second
        int expected;
        double real;       // the speed shown, cm/s
    };
    // With one bar, 20 px/s stands for 10 cm/s, so 19 px/s (9.5) fails and 21 px/s (10.5) passes
    // on either axis. With two bars the limit is 20 * 0.75 = 15 cm/s. Using the mean for the speed
    // too would turn 16 px/s along y into 12 and 25 px/s along x into 18.75, reversing both
    // results. The last row lands exactly on 15 and counts as reached.
    const Case cases[] = {
        {0, 20.0, 19.0f, 0.0f, 0, 9.5},  {0, 20.0, 21.0f, 0.0f, 1, 10.5}, {0, 20.0, 0.0f, 21.0f, 1, 10.5},
        {1, 20.0, 0.0f, 16.0f, 1, 16.0}, {1, 20.0, 25.0f, 0.0f, 0, 12.5}, {1, 20.0, 30.0f, 0.0f, 1, 15.0},
    };
    p.SetTrackingMode(2);
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << k.type << " v " << k.vx << "," << k.vy);
        SessionScaleCalibration c;
        c.used = 1;
        c.type = k.type;
        // All three bars are filled in for both types, so the type alone decides which of them
        // apply.
        c.oneBarEnds = {0, 0, 100, 0};
        c.oneBarLength = 50.0;
        c.horizBarEnds = {0, 0, 100, 0};
        c.horizBarLength = 50.0;
        c.vertBarEnds = {0, 0, 0, 100};
        c.vertBarLength = 100.0;
        p.SetScaleCalibration(c);
        p.DeleteAllEvents();
        QVX_TrackEvent* e = p.AddEvent();
        e->SetTarget(QVX_EventSpeed);
        e->activeLed = 1;
        e->condition = QVX_CondAtLeast;
        e->threshold = k.threshold;
        e->timeThreshold = 1;
        // The total speed must agree with its two parts: hypot gives the pixel speed expected as
        // the value, and vx and vy feed the scaled one.
        SetLed(1, 10, 10, std::hypot(k.vx, k.vy), k.vx, k.vy);
        Run();
        EXPECT_EQ(e->active, k.expected);
        EXPECT_NEAR(e->scaledValue, k.real, 1e-4);
        EXPECT_NEAR(e->value, std::hypot(k.vx, k.vy), 1e-4) << "the pixel speed stays the event's value";
    }
    // A bar of zero length (both ends at one point) gives no scale: the stored threshold is
    // compared in pixels, and no real speed is shown.
    for (int type : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "zero-length bar, type " << type);
        SessionScaleCalibration c;
        c.used = 1;
        c.type = type;
        c.oneBarEnds = {160, 240, 160, 240};
        c.oneBarLength = 10.0;
        // For type 1 just the horizontal bar has no length. The vertical one is usable on its own,
        // yet one missing scale is enough to fall back to pixels.
        c.horizBarEnds = {160, 240, 160, 240};
        c.horizBarLength = 10.0;
        c.vertBarEnds = {0, 0, 0, 100};
        c.vertBarLength = 100.0;
        p.SetScaleCalibration(c);
        for (const int condition : {QVX_CondAtLeast, QVX_CondAtMost})
            for (const float speed : {0.5f, 19.0f, 21.0f}) {
                p.DeleteAllEvents();
                QVX_TrackEvent* e = p.AddEvent();
                e->SetTarget(QVX_EventSpeed);
                e->activeLed = 1;
                e->condition = condition;
                e->threshold = 20.0;
                e->timeThreshold = 1;
                SetLed(1, 10, 10, speed);
                Run();
                // None of the speeds equals 20, so "at most" is the exact opposite of "at least"
                // here and a single flag serves both.
                const bool above = speed >= 20.0f;
                EXPECT_EQ(e->active, condition == QVX_CondAtLeast ? above : !above) << condition << " " << speed;
                // The value -1 says that no real speed is available.
                EXPECT_EQ(e->scaledValue, -1.0);
            }
    }
    // Without the calibration the stored threshold is compared in pixels.
    p.SetScaleCalibrationUsed(false);
    p.DeleteAllEvents();
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventSpeed);
    e->activeLed = 1;
    e->condition = QVX_CondAtLeast;
    e->threshold = 20.0;
    e->timeThreshold = 1;
    SetLed(1, 10, 10, 19.0f);
    Run();
    EXPECT_EQ(e->active, 0) << "19 px/s is below 20 px/s";
    SetLed(1, 10, 10, 21.0f);
    Run();
    EXPECT_EQ(e->active, 1);
    EXPECT_EQ(e->scaledValue, -1.0);
}

TEST_F(EventEvalTest, head_direction_to_a_fixed_angle_and_to_an_object)
{
    p.SetTrackingMode(2);
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventHeadDirObject);
    // The head vector runs from LED 0 to LED 1.
    e->ledVectorPoints[0] = 0;  // start
    e->ledVectorPoints[1] = 1;  // end
    // In radians, about 11.5 degrees to either side.
    e->angleTolerance = 0.2;
    e->timeThreshold = 1;
    const double half = std::numbers::pi / 2.0;
    struct Case {
        float endX, endY;
        double fixed;
        int expected;
    };
    // Screen y grows downwards while angles count upwards, so an end point at y = 90 points to +90
    // degrees. The last row, 10 left and 1 down, lies near -3.04; compared plainly it would be
    // 6.18 away from pi, but measured around the circle it is 0.1 and within the tolerance.
    const Case cases[] = {
        {110, 100, 0.0, 1},   // pointing right
        {100, 90, 0.0, 0},    // pointing up, fixed angle 0
        {100, 90, half, 1},   // pointing up, fixed angle 90 degrees
        {90, 100, half, 0},   // pointing left
        {90, 101, std::numbers::pi, 1},  // across the -pi / pi seam
    };
    for (const auto& c : cases) {
        SetLed(0, 100, 100);
        SetLed(1, c.endX, c.endY);
        e->threshold = c.fixed;
        Run();
        EXPECT_EQ(e->active, c.expected) << c.endX << "," << c.endY << " fixed " << c.fixed;
    }
    // Towards LED 2 above the head: the fixed angle no longer counts.
    e->activeLed = 2;
    // The head points up, so a fixed angle of 0 would fail. The event can be active here just by
    // comparing with the direction to LED 2, which is less than 0.03 radians off vertical.
    e->threshold = 0.0;
    SetLed(0, 100, 100);
    SetLed(1, 100, 90);
    SetLed(2, 102, 20);
    Run();
    EXPECT_EQ(e->active, 1);
    // LED 2 is now to the right of a head that still points up, roughly 90 degrees off.
    SetLed(2, 200, 100);
    Run();
    EXPECT_EQ(e->active, 0);
}

TEST_F(EventEvalTest, connection_angle_at_most_the_threshold)
{
    CMrkConnect connections;
    connections.AddConnection();
    connections.SetConnectionMarker1(0, 0);
    connections.SetConnectionMarker2(0, 1);
    connections.AddConnection();
    connections.SetConnectionMarker1(1, 1);
    connections.SetConnectionMarker2(1, 2);
    // The processor is given a pointer to a local list, so the test takes it back at its end; the
    // processor outlives the list.
    p.SetEventConnectionLists(&connections, nullptr);
    p.SetTrackingMode(2);
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventConnectionAngle);
    e->ledConnections[0] = 0;
    e->ledConnections[1] = 1;
    e->condition = QVX_CondAtMost;
    e->threshold = std::numbers::pi / 4.0;
    // Connection 0 runs from LED 0 to 1 along (10, 0), and connection 1 from LED 1 to 2 along (10,
    // 5). The angle between them is atan2(5, 10), below the threshold of 45 degrees.
    SetLed(0, 0, 0);
    SetLed(1, 10, 0);
    SetLed(2, 20, 5);  // about 26.6 degrees
    Run();
    EXPECT_EQ(e->active, 1);
    EXPECT_NEAR(e->value, std::atan2(5.0, 10.0), 1e-6);
    SetLed(2, 10, 10);  // 90 degrees
    Run();
    EXPECT_EQ(e->active, 0);
    p.SetEventConnectionLists(nullptr, nullptr);
}

TEST_F(EventEvalTest, head_direction_to_a_zone)
{
    p.SetTrackingMode(2);
    const int zone = CircleZone(300, 100, 20);
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventHeadDirZone);
    e->headDirectionType = 1;  // neck to nose
    e->headLeds[2] = 0;        // nose
    e->headLeds[3] = 1;        // neck
    e->headDirectionZone = zone;
    SetLed(0, 110, 100);
    SetLed(1, 100, 100);
    // Neck (100, 100) to nose (110, 100) points right, straight at the zone centre (300, 100).
    Run();
    EXPECT_EQ(e->active, 1);
    e->headZoneCorrection = 90.0f;  // now looking up, away from the zone
    Run();
    EXPECT_EQ(e->active, 0);
    e->headZoneCorrection = 0.0f;
    // This type reads slots 0 and 1 of headLeds in place of 2 and 3. The zone centre at (300, 100)
    // is 200 pixels above the pair, so a head with its left LED at the smaller x faces it.
    e->headDirectionType = 0;  // left and right: facing forward is up on screen
    e->headLeds[0] = 0;
    e->headLeds[1] = 1;
    SetLed(0, 300, 300);  // left
    SetLed(1, 310, 300);  // right
    Run();
    EXPECT_EQ(e->active, 1);
}

// The head-direction fields of the marker modes are their own: with the LED variant aimed at
// a zone the markers do not face, the marker evaluation follows the marker zone, type and
// correction.
TEST_F(EventEvalTest, head_direction_to_a_zone_in_marker_mode_uses_the_marker_fields)
{
    p.SetTrackingMode(3);
    const int ahead = CircleZone(300, 100, 20);
    const int behind = CircleZone(10, 100, 5);
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventHeadDirZone);
    e->SetHeadZoneType(1);  // neck to nose, both variants
    e->headMarkers[2] = 0;  // nose
    e->headMarkers[3] = 1;  // neck
    e->SetHeadZone(behind);
    // Must come after SetHeadZone, which writes both variants and would put the marker zone back
    // to the one behind.
    e->headMarkerZone = ahead;
    QVX_Marker& nose = norv::test::TrackedAnimal(p).markers[0];
    QVX_Marker& neck = norv::test::TrackedAnimal(p).markers[1];
    nose.found = neck.found = 1;
    nose.Full().x = 110;
    nose.Full().y = 100;
    neck.Full().x = 100;
    neck.Full().y = 100;
    Run();
    EXPECT_EQ(e->active, 1) << "the marker zone lies ahead";
    // Had the marker evaluation used this correction, the head would be turned away from the zone
    // ahead and the event would end.
    e->headZoneCorrection = 180.0f;  // the LED variant only
    Run();
    EXPECT_EQ(e->active, 1);
    e->headMarkerZoneCorrection = 180.0f;
    Run();
    EXPECT_EQ(e->active, 0) << "turned away by the marker correction";
    // The setters write both variants.
    e->SetHeadZoneCorrection(0.0f);
    e->SetHeadZone(ahead);
    // The argument picks the variant: false for the LED fields, true for the marker fields.
    EXPECT_EQ(e->HeadZone(false), ahead);
    EXPECT_EQ(e->HeadZone(true), ahead);
    EXPECT_EQ(e->HeadZoneCorrection(true), 0.0f);
    Run();
    EXPECT_EQ(e->active, 1);
}

TEST_F(EventEvalTest, photometry_threshold_on_raw_and_on_dff)
{
    p.SetViewType(kViewTypePhotometry);
    ASSERT_TRUE(p.AddPhotometryFiber(0));
    QVX_PhotoFiberChain* chain = p.GetFiber(0);
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventPhotometry);
    // For a photometry event this field holds the fiber index.
    e->zone = 0;
    e->timeThreshold = 1;
    struct Case {
        int kind;
        int condition;
        float f;
        double dff;
        bool ready;
        int expected;
        double value;
    };
    // The thresholds stay at the event's defaults. The rows place the raw one at 1000, inclusive,
    // and the relative one above 0.01 and no higher than 0.03.
    const Case cases[] = {
        {0, QVX_CondAtLeast, 999.0f, 0.0, false, 0, 999.0},
        {0, QVX_CondAtLeast, 1000.0f, 0.0, false, 1, 1000.0},
        {0, QVX_CondAtMost, 1000.5f, 0.0, false, 0, 1000.5},
        // No (F - F0)/F0 while the chain holds none: no value, even for "at most".
        {1, QVX_CondAtMost, 5.0f, 0.0, false, 0, -2.0},
        {1, QVX_CondAtMost, 5.0f, 0.01, true, 1, 0.01},
        {1, QVX_CondAtLeast, 5.0f, 0.01, true, 0, 0.01},
        {1, QVX_CondAtLeast, 5.0f, 0.03, true, 1, 0.03},
    };
    for (const auto& c : cases) {
        e->thresholdKind = c.kind;
        e->condition = c.condition;
        chain->F = c.f;
        chain->ratio.value = c.dff;
        // The stages are made ready or not ready together, so a row with ready = false stands for
        // a chain that has no ratio yet, whatever number is stored in it.
        const std::uint8_t r = c.ready ? 1 : 0;
        chain->averaging.ready = r;
        chain->f0.ready = r;
        chain->ratio.ready = r;
        Run();
        EXPECT_EQ(e->active, c.expected) << c.kind << " " << c.f << " " << c.dff;
        EXPECT_NEAR(e->value, c.value, 1e-6);
    }
    // A fiber that is gone: no value.
    e->zone = 3;
    Run();
    EXPECT_EQ(e->active, 0);
    // Fiber 0 is the one that was added, so index 3 finds nothing. The value -2 marks a missing
    // measurement, as in the row above without a ratio.
    EXPECT_EQ(e->value, -2.0);
}

TEST_F(EventEvalTest, photometry_threshold_reads_the_chain_the_hooks_measured_into)
{
    // Stands in for hooks that measure into a chain of their own and answer for fiber 0.
    class Hooks : public QVX_TrackerHooks {
    public:
        const QVX_PhotoFiberChain* GetMeasuredFiber(int i) const override { return i == 0 ? &chain : nullptr; }
        QVX_PhotoFiberChain chain;
    } hooks;
    p.SetViewType(kViewTypePhotometry);
    p.SetTrackerHooks(&hooks);
    ASSERT_TRUE(p.AddPhotometryFiber(0));
    // The processor's own chain is kept at 0, below the threshold, so an active event proves that
    // the hooks' chain was read.
    p.GetFiber(0)->F = 0.0f;
    hooks.chain.F = 2000.0f;
    QVX_TrackEvent* e = p.AddEvent();
    e->SetTarget(QVX_EventPhotometry);
    e->zone = 0;
    e->condition = QVX_CondAtLeast;
    Run();
    EXPECT_EQ(e->active, 1);
    EXPECT_EQ(e->value, 2000.0);
    // The hooks object is local and goes before the processor does, so the pointer is cleared
    // first.
    p.SetTrackerHooks(nullptr);
}

// ---- combinations ------------------------------------------------------------------------------------

class CombinationTest : public EventEvalTest {
protected:
    // Events 0 and 1: LED 0 and LED 1 move at 10 pixels per second or more.
    void TwoSpeedEvents()
    {
        p.SetTrackingMode(2);
        for (int led = 0; led < 2; ++led) {
            QVX_TrackEvent* e = p.AddEvent();
            e->SetTarget(QVX_EventSpeed);
            e->activeLed = led;
            e->condition = QVX_CondAtLeast;
            // Lies between the speeds 0 and 20 that Drive uses, so each flag passed to Drive
            // switches its event in that same frame.
            e->threshold = 10.0;
        }
    }
    // Both LEDs are set before the single frame runs, so a combination sees the two changes
    // together and no state in between.
    void Drive(bool a, bool b)
    {
        SetLed(0, 0, 0, a ? 20.0f : 0.0f);
        SetLed(1, 0, 0, b ? 20.0f : 0.0f);
        Run();
    }
};

TEST_F(CombinationTest, and_or_not_xor_over_two_events)
{
    TwoSpeedEvents();
    QVX_EventComb* c = p.AddEventCombination();
    ASSERT_TRUE(p.SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0));
    ASSERT_TRUE(p.SetCombinationOperand(0, 1, QVX_EventRefSource, 0, 1));
    struct Case {
        int operation;
        const char* table;  // results for (a, b) = 00, 01, 10, 11
    };
    // NOT looks at the first operand alone: "1100" is the inverse of a, whatever b is. XOR differs
    // from OR in the last column, where both events are active.
    const Case cases[] = {{QVX_CombAnd, "0001"}, {QVX_CombOr, "0111"}, {QVX_CombNot, "1100"}, {QVX_CombXor, "0110"}};
    for (const auto& k : cases) {
        ASSERT_TRUE(p.SetCombinationOperation(0, k.operation));
        std::string got;
        for (int ab = 0; ab < 4; ++ab) {
            // Bit 1 of the counter is a and bit 0 is b, which gives the column order 00, 01, 10,
            // 11 of the tables.
            Drive((ab & 2) != 0, (ab & 1) != 0);
            got += c->active ? '1' : '0';
        }
        EXPECT_EQ(got, k.table) << "operation " << k.operation;
    }
}

TEST_F(CombinationTest, nested_combinations_and_an_undefined_operand)
{
    TwoSpeedEvents();
    p.AddEventCombination();  // 0: a OR b
    ASSERT_TRUE(p.SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0));
    ASSERT_TRUE(p.SetCombinationOperand(0, 1, QVX_EventRefSource, 0, 1));
    p.SetCombinationOperation(0, QVX_CombOr);
    QVX_EventComb* outer = p.AddEventCombination();  // 1: NOT (a OR b)
    ASSERT_TRUE(p.SetCombinationOperand(1, 0, QVX_EventRefSourceComb, 0, 0));
    p.SetCombinationOperation(1, QVX_CombNot);
    // 2, listed before its operand would be computed: (NOT (a OR b)) AND nothing.
    QVX_EventComb* empty = p.AddEventCombination();
    // The second operand is left undefined on purpose.
    ASSERT_TRUE(p.SetCombinationOperand(2, 0, QVX_EventRefSourceComb, 0, 1));
    std::string got, gotEmpty;
    for (int ab = 0; ab < 4; ++ab) {
        Drive((ab & 2) != 0, (ab & 1) != 0);
        got += outer->active ? '1' : '0';
        gotEmpty += empty->active ? '1' : '0';
    }
    // The outer result is 1 when neither event is active. In that same column the third
    // combination has a true first operand, so its 0 comes from the undefined one.
    EXPECT_EQ(got, "1000");
    EXPECT_EQ(gotEmpty, "0000") << "AND with an undefined operand is never active";
}

TEST_F(CombinationTest, cyclic_combination_is_refused_and_a_forced_cycle_is_bounded)
{
    TwoSpeedEvents();
    p.AddEventCombination();
    p.AddEventCombination();
    ASSERT_TRUE(p.SetCombinationOperand(0, 0, QVX_EventRefSourceComb, 0, 1));
    // Combination 0 already refers to 1, so this would close a loop. The next call is refused as
    // well, because a combination may not name itself.
    EXPECT_FALSE(p.SetCombinationOperand(1, 0, QVX_EventRefSourceComb, 0, 0));
    EXPECT_FALSE(p.SetCombinationOperand(0, 1, QVX_EventRefSourceComb, 0, 0));

    // A cycle written straight into the objects (as a damaged file could) still ends.
    QVX_EventComb* c0 = p.GetCombination(0);
    QVX_EventComb* c1 = p.GetCombination(1);
    // Direct writes bypass the check in SetCombinationOperand. Now c0 is c1 OR event 0, and c1 is
    // c0 OR nothing.
    c1->operands[0].kind = QVX_EventRefSourceComb;
    c1->operands[0].source = 0;
    c1->operands[0].index = 0;
    c0->operation = QVX_CombOr;
    c1->operation = QVX_CombOr;
    c0->operands[1].kind = QVX_EventRefSource;
    c0->operands[1].source = 0;
    c0->operands[1].index = 0;
    Drive(true, false);
    EXPECT_EQ(c0->active, 1);
    // With event 0 off, both must fall back to 0. If the loop fed on the results of the previous
    // frame, the two would keep each other active for good.
    Drive(false, false);
    EXPECT_EQ(c0->active, 0);
    EXPECT_EQ(c1->active, 0);

    // Global combinations naming each other in a ring.
    QVX_EventComb* g0 = AddGlobalEventComb();
    QVX_EventComb* g1 = AddGlobalEventComb();
    g0->operation = QVX_CombNot;
    g0->operands[0].kind = QVX_EventRefGlobalComb;
    g0->operands[0].index = 1;
    g1->operation = QVX_CombNot;
    g1->operands[0].kind = QVX_EventRefGlobalComb;
    g1->operands[0].index = 0;
    // Each is the inverse of the other, which two opposite pairs of values satisfy, so no result
    // is checked; the test asks just that the frame returns.
    Drive(false, false);
    SUCCEED();
}

TEST_F(CombinationTest, references_to_deleted_elements_become_none)
{
    TwoSpeedEvents();
    QVX_EventComb* c = p.AddEventCombination();
    ASSERT_TRUE(p.SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 1));
    ASSERT_TRUE(p.DeleteEvent(1));
    EXPECT_FALSE(c->operands[0].IsDefined());
    // An index past the end (left by an outside writer) is cleared by the evaluation.
    c->operands[1].kind = QVX_EventRefSource;
    c->operands[1].source = 0;
    // One event is left after the deletion, so index 5 points past the end.
    c->operands[1].index = 5;
    Drive(true, true);
    EXPECT_FALSE(c->operands[1].IsDefined());
    EXPECT_EQ(c->active, 0);
    // A zone event whose zone is gone.
    const int zone = CircleZone(100, 100, 20);
    QVX_TrackEvent* e = ZoneEvent(zone, QVX_CondPresentIn, 1);
    // Empties the list behind the processor's back, which leaves the event with an index to
    // nothing. The next evaluation has to notice this and set the zone to -1.
    p.GetArena()->zones.clear();
    Frame(100, 100);
    EXPECT_EQ(e->zone, -1);
    EXPECT_EQ(e->active, 0);
}

TEST_F(CombinationTest, global_combination_of_a_source_event_and_an_input_event)
{
    NoticeWindow window;
    p.SetNotifyWindow(window.hwnd);
    TwoSpeedEvents();
    QVX_InputEvent* in = AddInputEvent();
    in->inputLine = 3;
    QVX_EventComb* g = AddGlobalEventComb();
    g->operation = QVX_CombAnd;
    g->operands[0].kind = QVX_EventRefSource;
    g->operands[0].source = 0;
    g->operands[0].index = 0;
    g->operands[1].kind = QVX_EventRefInput;
    g->operands[1].index = 0;
    Drive(true, false);
    EXPECT_EQ(g->active, 0);
    inputs.on[3] = true;
    Drive(true, false);
    EXPECT_EQ(in->state, 1);
    EXPECT_EQ(g->active, 1);
    // The input line stays on; losing the source event is enough to end the combination.
    Drive(false, false);
    EXPECT_EQ(g->active, 0);
    window.Pump();
    bool globalNotice = false;
    for (const auto& n : window.notices)
        globalNotice = globalNotice || (n.msg == kNoticeCombinationOccurred && n.index == 0 && n.source == -1);
    EXPECT_TRUE(globalNotice);
    bool inputWord = false, globalWord = false;
    // The speed event sends a word of its own, so the two wanted words are searched for and not
    // expected at a fixed position.
    for (const auto& w : words.words) {
        inputWord = inputWord || w.word == MakeEventWord(QVX_WordInputEvent, 0, 0);
        globalWord = globalWord || w.word == MakeEventWord(QVX_WordGlobalComb, 0, 0);
    }
    EXPECT_TRUE(inputWord);
    EXPECT_TRUE(globalWord);
}

// ---- outputs and restart -------------------------------------------------------------------------------

TEST_F(CombinationTest, pulse_lasts_its_duration_in_frames_and_level_follows_the_event)
{
    TwoSpeedEvents();
    QVX_TrackEvent* e = p.GetEvent(0);
    e->outputLine = 4;
    // Type 0 gives a pulse of fixed length, type 1 a level that lasts as long as the event.
    e->signalType = 0;
    e->pulseDuration = 0.3;  // 3 frames at 10 fps
    std::string got;
    // The pulse depends on the onset alone. The event lasts from frame 1 to 5 but the line drops
    // at frame 4, and at the second onset it is on for just frame 7 while the line stays on
    // through frame 9.
    const bool a[] = {false, true, true, true, true, true, false, true, false, false, false};
    for (bool on : a) {
        Drive(on, false);
        got += lines.level[4] ? '1' : '0';
    }
    // Onset at frame 1: frames 1-3 on; the second onset at frame 7: frames 7-9.
    EXPECT_EQ(got, "01110001110");

    QVX_TrackEvent* level = p.GetEvent(1);
    level->outputLine = 5;
    level->signalType = 1;
    got.clear();
    // Ends with the event active, so the line is still on when the event is deleted below.
    const bool b[] = {false, true, true, true, false, true};
    for (bool on : b) {
        Drive(false, on);
        got += lines.level[5] ? '1' : '0';
    }
    EXPECT_EQ(got, "011101");
    // Deleting the event lets its line go.
    ASSERT_TRUE(p.DeleteEvent(1));
    // No frame runs in between, so the deletion itself has to switch the line off.
    EXPECT_FALSE(lines.level[5]);
}

TEST_F(EventEvalTest, restart_after_an_edit_counts_the_time_threshold_again)
{
    const int zone = CircleZone(100, 100, 20);
    QVX_TrackEvent* e = ZoneEvent(zone, QVX_CondPresentIn, 3);
    Frame(100, 100);
    Frame(100, 100);
    ASSERT_TRUE(p.ResetEventState(0));  // what the panes do after an edit
    // Without the reset this would be the third frame inside and would activate the event. The
    // count starts over, so it takes two more frames after this one.
    Frame(100, 100);
    Frame(100, 100);
    EXPECT_EQ(e->active, 0);
    Frame(100, 100);
    EXPECT_EQ(e->active, 1);
    // A reset of the object alone (as the settings loaders do) is noticed too.
    e->ResetState();
    // One frame inside is again too few for the threshold of 3, and the count of 1 from the
    // earlier occurrence is gone.
    Frame(100, 100);
    EXPECT_EQ(e->active, 0);
    EXPECT_EQ(e->count, 0);
}

TEST_F(EventEvalTest, armed_gate_and_evaluation_gate_hold_evaluation_back)
{
    const int zone = CircleZone(100, 100, 20);
    QVX_TrackEvent* e = ZoneEvent(zone, QVX_CondPresentIn, 1);
    p.SetArmed(true);
    // The object is inside the zone and one frame would do, so the 0 shows that nothing is
    // evaluated while armed with the default options.
    Frame(100, 100);
    EXPECT_EQ(e->active, 0);
    QVX_EventGlobal options;
    options.Reset();
    options.computeWhenArmed = 1;
    GlobalEventLists().SetEventOptions(options);
    Frame(100, 100);
    EXPECT_EQ(e->active, 1);
    // Disarmed first, so that the evaluation gate alone holds back the next frame.
    p.SetArmed(false);
    p.SetEventEvaluationGate(true);
    Frame(300, 300);
    EXPECT_EQ(e->active, 1) << "held back: the state stays";
    p.SetEventEvaluationGate(false);
    // The gate does not catch up by itself; the state changes with the next frame that is
    // evaluated.
    Frame(300, 300);
    EXPECT_EQ(e->active, 0);
}

} // namespace
