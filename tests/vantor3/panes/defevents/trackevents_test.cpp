// The tracking events panes through their grids: captions, the rows of photometry and tracking
// events, targets with their visible rows and resets, choice lists and refusals, output lines,
// names, add and delete with combinations, and mirroring between behaviour sources.
#include "defevents_fixture.h"

#include <algorithm>
#include <iomanip>
#include <mutex>
#include <set>
#include <thread>

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using namespace defevents;
using defevents_test::EventPaneFixture;

// Panes are kept here by pointer, so several can be open at once and one can be watched while
// another is edited.
class TrackEventsPane : public EventPaneFixture {
protected:
    CTrackEventsPropPane& Open(int slot)
    {
        auto pane = std::make_unique<CTrackEventsPropPane>(TrackEventsPaneId(slot));
        pane->CreateClient(&parent_);
        panes_.push_back(std::move(pane));
        // The reference stays valid when further panes are opened: the vector may move its
        // pointers, but the panes themselves stay where they are on the heap.
        return *panes_.back();
    }
    static ui::CPropertyGridItem* Item(CTrackEventsPropPane& pane, int i, int code)
    {
        return pane.GetWnd().FindItem(Id(i, code));
    }
    // The target-dependent rows of event i that are not hidden.
    static std::set<int> ShownRows(CTrackEventsPropPane& pane, int i)
    {
        std::set<int> shown;
        // The range covers the codes of the rows that depend on the target. A row that does not
        // exist and a hidden one are both left out, so the set alone cannot tell them apart. A new
        // target-dependent code outside 4 to 29 would go unnoticed.
        for (int code = 4; code <= 29; ++code) {
            if (ui::CPropertyGridItem* row = Item(pane, i, code); row != nullptr && !row->IsHidden())
                shown.insert(code);
        }
        return shown;
    }
    // A source in slot with one behaviour event and LEDs 0 and 2 active.
    QVX_SourceProcessor* LedSource(int slot)
    {
        QVX_SourceProcessor* p = MakeSource(slot, 1);
        p->SetLedActive(0, true);
        // The inactive LED leaves a gap, so that the index and the place in a choice list differ:
        // "LED 3" has index 2 but directly follows "LED 1" in the lists. Events are added by the
        // tests themselves.
        p->SetLedActive(1, false);
        p->SetLedActive(2, true);
        return p;
    }
    // Runs before the base destructor deletes the sources and clears the host, so the panes still
    // have both when they close.
    ~TrackEventsPane() override { panes_.clear(); }
    std::vector<std::unique_ptr<CTrackEventsPropPane>> panes_;
};

TEST_F(TrackEventsPane, Captions_follow_the_edition_and_the_source)
{
    UseEdition("BCL");
    MakeSource(0, 1);
    MakeSource(1, 2);
    MakeSource(3, 2);
    // The pane ids are not consecutive: 909 and 910 belong to slots 0 and 1, and 940 to slot 2.
    // The slot has to come from TrackEventsSlotOf, not from a subtraction.
    EXPECT_EQ("Behav Events", CTrackEventsPropPane(909).GetTitle());
    EXPECT_EQ("Events 465nm", CTrackEventsPropPane(910).GetTitle());
    EXPECT_EQ("Events 410nm", CTrackEventsPropPane(941).GetTitle());
    EXPECT_EQ("", CTrackEventsPropPane(942).GetTitle());
    // The same panes are captioned differently in this edition: by slot number counted from 1, so
    // slot 2 reads "Events 3".
    UseEdition("BC");
    MakeSource(2, 1);
    EXPECT_EQ("Events 3", CTrackEventsPropPane(940).GetTitle());
    EXPECT_EQ(3, TrackEventsSlotOf(941));
}

TEST_F(TrackEventsPane, A_slot_without_a_source_has_an_empty_grid)
{
    UseEdition("BC");
    // Slot 4 has no source. The pane still counts as open, but its grid stays empty and an add
    // does nothing, without a message.
    CTrackEventsPropPane& pane = Open(4);
    EXPECT_TRUE(IsTrackEventsPaneOpen(4));
    EXPECT_EQ(0, pane.GetWnd().GetGrid().GetCategoryCount());
    EXPECT_EQ(-1, pane.GetWnd().GetSelectedEvent());
    pane.GetWnd().OnAddEvent();  // no source: nothing
    EXPECT_TRUE(prompts_.Texts().empty());
    panes_.clear();
    EXPECT_FALSE(IsTrackEventsPaneOpen(4));
}

TEST_F(TrackEventsPane, Photometry_event_rows)
{
    UseEdition("BCL");
    MakeSource(0, 1);
    QVX_SourceProcessor* p = MakeSource(1, 2);
    CTrackEventsPropPane& pane = Open(1);
    pane.GetWnd().OnAddEvent();
    ASSERT_EQ(1, p->GetEventCount());
    EXPECT_EQ("Event 465.EV1", Item(pane, 0, kCategory)->GetCaption());
    // Photometry events reuse the zone row under another caption, so code that looks the row up by
    // kZone handles both kinds of event.
    EXPECT_EQ("Fiber", Item(pane, 0, kZone)->GetCaption());
    EXPECT_EQ(std::vector<std::string>{"Please Select"}, Choices(Item(pane, 0, kZone)));
    EXPECT_TRUE(IsRed(Item(pane, 0, kZone)));
    EXPECT_EQ(FormatText("%.4f", p->GetEventRawPhotoThreshold(0)), Item(pane, 0, kRawThreshold)->GetValue());
    EXPECT_EQ(1, Enum(Item(pane, 0, kValueCondition)));  // higher than the threshold
    EXPECT_EQ(std::vector<std::string>{"Please Select"}, Choices(Item(pane, 0, kOutput)));
    // The signal and pulse rows exist but are hidden as long as no output line is chosen. The
    // target row is different: for a photometry event it is not created at all, so the lookup
    // gives null.
    EXPECT_TRUE(Item(pane, 0, kSignalType)->IsHidden());
    EXPECT_TRUE(Item(pane, 0, kPulseDuration)->IsHidden());
    EXPECT_EQ(nullptr, Item(pane, 0, kTarget));
    // The raw threshold: single precision; text without a number is 0.
    Change(Item(pane, 0, kRawThreshold), "0.12345");
    // The typed value passes through a float, and 0.12345 widened back to double is
    // 0.12345000356435776. Comparing with the plain literal 0.12345 would fail.
    EXPECT_EQ(0.12345000356435776, p->GetEventRawPhotoThreshold(0));
    Change(Item(pane, 0, kRawThreshold), "abc");
    EXPECT_EQ(0.0, p->GetEventRawPhotoThreshold(0));
    // The Delete key on the raw threshold row belongs to its edit.
    Select(Item(pane, 0, kRawThreshold));
    Item(pane, 0, kRawThreshold)->Select();
    pane.GetWnd().PressDeleteKey();
    EXPECT_EQ(1, p->GetEventCount());
}

TEST_F(TrackEventsPane, Pulse_duration_choice_matches_within_a_hundred_thousandth)
{
    // 0.100001 is only 0.000001 away from 0.1 and counts as choice 1, while 0.3 is near no listed
    // duration and gives -1. In the other direction, a choice past the end of the list gives 0.0.
    EXPECT_EQ(1, PulseChoiceOf(0.100001));
    EXPECT_EQ(-1, PulseChoiceOf(0.3));
    EXPECT_EQ(6, PulseChoiceOf(5.0));
    EXPECT_EQ(0.5, PulseDurationOfChoice(3));
    EXPECT_EQ(0.0, PulseDurationOfChoice(7));
}

TEST_F(TrackEventsPane, Target_values_and_conversions)
{
    struct Case {
        int mode, target, choice;
    };
    // A choice is the place in the list of the given mode, counted from 1, while the target is the
    // stored value. Speed (target 2) is choice 4 in mode 2, but choice 3 in mode 1, where the
    // connection angle is not offered.
    for (const Case c : {Case{2, 0, 1}, Case{2, 1, 2}, Case{2, 4, 3}, Case{2, 2, 4}, Case{2, 3, 5}, Case{3, 5, 6},
                         Case{1, 2, 3}, Case{0, 1, 2}}) {
        EXPECT_EQ(c.choice, TargetChoiceOf(c.target, c.mode));
        EXPECT_EQ(c.target, TargetOfChoice(c.choice, c.mode));
    }
    // The connection angle has no place in the list of mode 1, hence -1. The build uses this case
    // to turn such an event into a zone event.
    EXPECT_EQ(-1, TargetChoiceOf(4, 1));
    EXPECT_EQ(45.0f, static_cast<float>(RadiansToDegrees(0.7853981633974483)));
    // The result is rounded to single precision: a quarter of pi is 0.7853981633974483 as a
    // double, but comes back as 0.7853981852531433.
    EXPECT_EQ(0.7853981852531433, DegreesToRadians(45.0));
    EXPECT_EQ(-1.5707963705062866, DegreesToRadians(-90.0));
    EXPECT_EQ(2, ObjectIndexFromCaption("LED 3", "LED "));
    EXPECT_EQ(10, ObjectIndexFromCaption("Marker 11", "Marker "));
    // The number after the dot is the id plus one, so "Connection 1.3" has id 2. LED and marker
    // captions count from 1 in the same way.
    EXPECT_EQ(2, ConnectionIdFromCaption("Connection 1.3"));
    const SpeedRow cal = SpeedRowOf(50.0, true, 0.2);
    // The stored speed is in pixels and the row shows calibrated units: 50 * 0.2 = 10. The range
    // ends at 200 and has 2000 slider positions, a step of 0.1.
    EXPECT_FLOAT_EQ(10.0f, cal.value);
    EXPECT_FLOAT_EQ(200.0f, cal.high);
    EXPECT_EQ(2000, cal.maxPos);
}

TEST_F(TrackEventsPane, Each_target_shows_its_rows_and_resets_what_it_invalidates)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p = LedSource(0);
    SetMode(2);
    CTrackEventsPropPane& pane = Open(0);
    pane.GetWnd().OnAddEvent();
    ASSERT_EQ(1, p->GetEventCount());
    ASSERT_EQ(0, p->GetEventTarget(0));
    EXPECT_EQ("Event EV1.1", Item(pane, 0, kCategory)->GetCaption());
    // The list of mode 2, in the order that the choice numbers follow. The texts used in the cases
    // below must match these exactly.
    EXPECT_EQ((std::vector<std::string>{"Zone", "Sequence", "Connection Angle", "Speed", "Head Direction To Object",
                                        "Head Direction To Zone"}),
              Choices(Item(pane, 0, kTarget)));
    // With the average centre of gravity in use the object choice row is hidden, so it does not
    // appear in the expected sets; only the mode row does.
    p->SetEventUseAvCG(0, true);

    struct Case {
        const char* choice;
        int target;
        std::set<int> rows;
    };
    // The new event is a zone event, so the table starts with Speed. That way each step really
    // changes the target and the rows have to be switched.
    const Case cases[] = {
        {"Speed", 2, {kSpeedValue, kValueCondition, kTimeThreshold, kObjectMode}},
        {"Zone", 0, {kZone, kZoneCondition, kObjectMode}},
        {"Sequence", 1, {kSequence, kObjectMode}},
        {"Connection Angle", 4,
         {kValueCondition, kTimeThreshold, kConnectionAngle, kConnection1, kConnection2, kObjectMode}},
        {"Head Direction To Object", 3, {kTimeThreshold, kTolerance, kStart, kEnd, kObjectMode}},
        {"Head Direction To Zone", 5,
         {kTimeThreshold, kHeadMounting, kHeadZone, kCorrection, kLedLeft, kLedRight, kObjectMode}},
    };
    for (const Case& c : cases) {
        Change(Item(pane, 0, kTarget), c.choice);
        EXPECT_EQ(c.target, p->GetEventTarget(0)) << c.choice;
        EXPECT_EQ(c.rows, ShownRows(pane, 0)) << c.choice;
    }
    // Speed (threshold 12.5) to Zone: no zone, present in zone; the zone row red.
    Change(Item(pane, 0, kTarget), "Speed");
    p->SetEventThreshold(0, 12.5);
    Change(Item(pane, 0, kTarget), "Zone");
    // The zone field and the threshold mean nothing to the other kind of target. Without the
    // reset, the event would watch a zone that was never chosen for it.
    EXPECT_EQ(-1, p->GetEventZone(0));
    EXPECT_EQ(QVX_CondPresentIn, p->GetEventCondition(0));
    EXPECT_EQ(1, Enum(Item(pane, 0, kZone)));
    EXPECT_TRUE(IsRed(Item(pane, 0, kZone)));
    // Sequence to Speed: condition 3 and threshold 0.
    Change(Item(pane, 0, kTarget), "Sequence");
    Change(Item(pane, 0, kTarget), "Speed");
    // The condition of a sequence event cannot compare a speed with a threshold, so the change
    // puts in "at least" with 0, a valid start for a speed event.
    EXPECT_EQ(QVX_CondAtLeast, p->GetEventCondition(0));
    EXPECT_EQ(0.0, p->GetEventThreshold(0));
    // Connection angle to Speed keeps condition 2.
    Change(Item(pane, 0, kTarget), "Connection Angle");
    // Both targets compare a value with a threshold, so the condition keeps its meaning across
    // this change and must survive it.
    p->SetEventCondition(0, QVX_CondAtMost);
    Change(Item(pane, 0, kTarget), "Speed");
    EXPECT_EQ(QVX_CondAtMost, p->GetEventCondition(0));
}

TEST_F(TrackEventsPane, Building_resets_nothing_and_shows_angles_in_degrees)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p = LedSource(0);
    SetMode(2);
    // The event is completed through the processor before the pane opens, so the build meets
    // stored values that it has to show and not overwrite.
    p->AddEvent();
    p->SetEventTarget(0, QVX_EventConnectionAngle);
    p->SetEventThreshold(0, 0.7853981633974483);
    p->SetEventCondition(0, QVX_CondAtMost);
    CTrackEventsPropPane& pane = Open(0);
    EXPECT_EQ(0.7853981633974483, p->GetEventThreshold(0));
    EXPECT_EQ(QVX_CondAtMost, p->GetEventCondition(0));
    auto* angle = dynamic_cast<shell::CQVXCustomSliderItem*>(Item(pane, 0, kConnectionAngle));
    ASSERT_NE(nullptr, angle);
    EXPECT_FALSE(angle->IsHidden());
    // The threshold is kept in radians and shown in degrees: 0.7853981633974483 appears as 45. The
    // check above shows that the stored double was not rounded on the way.
    EXPECT_EQ(45.0, angle->GetValue());
    EXPECT_EQ(2, Enum(Item(pane, 0, kValueCondition)));
    // An empty connection list: "Please Select" only, red for a connection-angle event.
    EXPECT_EQ(std::vector<std::string>{"Please Select"}, Choices(Item(pane, 0, kConnection1)));
    EXPECT_TRUE(IsRed(Item(pane, 0, kConnection1)));
    // 45 degrees typed as the head-direction angle.
    Change(Item(pane, 0, kTarget), "Head Direction To Object");
    auto* head = dynamic_cast<shell::CQVXCustomSliderItem*>(Item(pane, 0, kHeadAngle));
    // Here the value does go through the row, so it is stored in single precision: 45 degrees
    // becomes 0.7853981852531433, not the double used at the start of the test.
    head->SetValue(45.0f);
    Notify(head);
    EXPECT_EQ(45.0, head->GetValue());
    EXPECT_EQ(0.7853981852531433, p->GetEventThreshold(0)) << std::setprecision(17) << p->GetEventThreshold(0);
}

TEST_F(TrackEventsPane, Object_choices_list_active_leds_and_refuse_conflicts)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p = LedSource(0);
    SetMode(2);
    p->AddEvent();
    p->SetEventTarget(0, QVX_EventHeadDirObject);
    p->GetEvent(0)->ledVectorPoints[0] = 2;  // LED 3
    p->GetEvent(0)->activeLed = 0;           // LED 1
    CTrackEventsPropPane& pane = Open(0);
    ui::CPropertyGridItem* start = Item(pane, 0, kStart);
    ui::CPropertyGridItem* end = Item(pane, 0, kEnd);
    EXPECT_EQ((std::vector<std::string>{"Please Select", "LED 1", "LED 3"}), Choices(start));
    // LED 3 is the third entry of the list, so its choice is 3. Choice and LED index must not be
    // mixed: the stored index is 2.
    EXPECT_EQ(3, Enum(start));
    EXPECT_FALSE(IsRed(start));
    EXPECT_TRUE(IsRed(end));

    Change(end, "LED 3");  // the start: C958
    EXPECT_EQ(-1, p->GetEvent(0)->ledVectorPoints[1]);
    EXPECT_EQ(1, Enum(end));
    Change(end, "LED 1");  // the chosen object: C959
    EXPECT_EQ(-1, p->GetEvent(0)->ledVectorPoints[1]);
    EXPECT_EQ((std::vector<std::string>{
                  "C958 Start and end point of head direction vector should be different.",
                  "C959 Start point of head direction vector and end point of reference vector should be different."}),
              prompts_.Texts());
    // With no chosen object the second conflict is gone, and the same LED 1 is now accepted as the
    // end point.
    Change(Item(pane, 0, kObjectChoice), "Please Select");
    Change(end, "LED 1");
    // 0 is a real LED here, the first one; -1 is the value for none. A test for zero would take
    // LED 1 for an empty choice.
    EXPECT_EQ(0, p->GetEvent(0)->ledVectorPoints[1]);
    EXPECT_FALSE(IsRed(end));
    // "Please Select" clears without a check.
    Change(start, "Please Select");
    EXPECT_EQ(-1, p->GetEvent(0)->ledVectorPoints[0]);
    EXPECT_TRUE(IsRed(start));
}

// Answers message boxes and the colour dialog like ScriptedPrompts and notes, for each, whether
// another thread (a frame thread) could take the processor's lock meanwhile.
class LockProbePrompts : public ui::ScriptedPrompts {
public:
    explicit LockProbePrompts(QVX_SourceProcessor* p) : processor(p) {}
    // One entry for each dialog in the order shown, so the length also tells how many dialogs
    // there were.
    std::vector<bool> lockFree;
    QVX_SourceProcessor* processor;

protected:
    int DoMessageBox(const ui::MessageBoxRequest& request) override
    {
        // Probed before the scripted answer is given, that is, while the caller is still waiting
        // in the dialog.
        Probe();
        return ScriptedPrompts::DoMessageBox(request);
    }
    std::optional<COLORREF> DoPickColor(const ui::ColorRequest& request) override
    {
        Probe();
        return ScriptedPrompts::DoPickColor(request);
    }

private:
    void Probe()
    {
        bool free = false;
        // A critical section lets the thread that owns it enter again, so a try on the calling
        // thread would succeed even with the lock held. Only another thread can tell.
        std::thread t([&] {
            // The try does not wait. A blocking enter would hang the test when the caller holds
            // the lock, since the caller waits in join for this thread.
            if (TryEnterCriticalSection(&processor->GetLock())) {
                free = true;
                LeaveCriticalSection(&processor->GetLock());
            }
        });
        // The thread writes to a local variable by reference, so it has to finish before the value
        // is read and the function returns.
        t.join();
        lockFree.push_back(free);
    }
};

TEST_F(TrackEventsPane, Dialogs_under_the_processor_lock_fault_refusals_and_colour_dialog_run_with_it_released)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p = LedSource(0);
    SetMode(2);
    p->AddEvent();
    p->SetEventTarget(0, QVX_EventHeadDirObject);
    // LED 1 is already the start point, so choosing it as the end point below is sure to bring up
    // the refusal.
    p->GetEvent(0)->ledVectorPoints[0] = 0;
    CTrackEventsPropPane& pane = Open(0);
    LockProbePrompts probe(p);
    app_.SetPrompts(&probe);
    Change(Item(pane, 0, kEnd), "LED 1");  // C958
    Change(Item(pane, 0, kName), "");      // blank name
    auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(Item(pane, 0, kColor));
    color->SetColorClicked(true);
    Notify(color);
    // The probe is a local object, so the app gets its usual prompts back before the probe goes
    // out of scope.
    app_.SetPrompts(&prompts_);
    // Three entries stand for the conflict, the blank name and the colour dialog. An empty list,
    // from dialogs that never opened, would fail here too.
    EXPECT_EQ((std::vector<bool>{true, true, true}), probe.lockFree);
    EXPECT_EQ("C958 Start and end point of head direction vector should be different.", probe.Texts().at(0));
}

TEST_F(TrackEventsPane, Build_in_mode_one_makes_a_connection_angle_event_a_zone_event_not_a_speed_event)
{
    UseEdition("BCF");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    SetMode(1);
    p->AddEvent();
    p->SetEventTarget(0, QVX_EventConnectionAngle);
    p->SetEventThreshold(0, 0.5);
    CTrackEventsPropPane& pane = Open(0);
    // Mode 1 does not offer the connection angle, so the build has to convert the event. It
    // becomes a zone event without a zone, and the stored 0.5 is not carried over as if it were a
    // speed limit.
    EXPECT_EQ(QVX_EventZone, p->GetEventTarget(0));
    EXPECT_EQ(-1, p->GetEventZone(0));
    EXPECT_EQ(1, Enum(Item(pane, 0, kTarget)));
}

TEST_F(TrackEventsPane, Object_choice_refused_for_the_dynamic_zone_led)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p = LedSource(0);
    SetMode(2);
    QVX_DynamicZOI* zone = p->AddDynamicZone();
    // The zone is tied to LED index 2, shown as "LED 3". The event watches this zone, so the same
    // LED cannot also be the object that is looked for in it.
    zone->ledNumber = 2;
    p->AddEvent();
    p->SetEventZone(0, 0);
    // The object choice row is shown only when the event follows a single object, so the average
    // has to be switched off.
    p->SetEventUseAvCG(0, false);
    p->GetEvent(0)->activeLed = 0;
    CTrackEventsPropPane& pane = Open(0);
    ui::CPropertyGridItem* objects = Item(pane, 0, kObjectChoice);
    EXPECT_FALSE(objects->IsHidden());
    Change(objects, "LED 3");
    EXPECT_EQ(0, p->GetEventActiveLed(0));
    EXPECT_EQ(2, Enum(objects));  // back on LED 1
    ASSERT_EQ(1u, prompts_.Texts().size());
    // rfind with position 0 looks for the text only at the very start, so the check covers the
    // message code and leaves the wording free.
    EXPECT_EQ(0u, prompts_.Texts()[0].rfind("C960 ", 0));
}

TEST_F(TrackEventsPane, Output_line_choice_maps_channels_to_lines)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    SetMode(1);
    p->AddEvent();
    CTrackEventsPropPane& pane = Open(0);
    auto* out = dynamic_cast<shell::CQVXCustomEnumItem*>(Item(pane, 0, kOutput));
    ASSERT_NE(nullptr, out);
    EXPECT_TRUE(IsRed(out));
    out->SetEnum(2);  // channel 0
    Notify(out);
    EXPECT_EQ(6, p->GetEventBitNumber(0));
    // Signal type and pulse duration make sense only with a line, so the two rows appear with the
    // first chosen line and are hidden again when it is cleared.
    EXPECT_FALSE(Item(pane, 0, kSignalType)->IsHidden());
    EXPECT_FALSE(Item(pane, 0, kPulseDuration)->IsHidden());
    EXPECT_FALSE(IsRed(out));
    out->SetEnum(9);  // channel 7
    Notify(out);
    EXPECT_EQ(1, p->GetEventBitNumber(0));
    // "Level" without a line is not stored and the row shows the stored pulse.
    Change(out, "Please Select");
    EXPECT_EQ(-1, p->GetEventBitNumber(0));
    EXPECT_TRUE(Item(pane, 0, kSignalType)->IsHidden());
    EXPECT_TRUE(IsRed(out));
    Change(Item(pane, 0, kSignalType), "Level");
    // Type 0 is the pulse, shown as choice 1. The edit is dropped without a message, as the count
    // at the end of the test shows.
    EXPECT_EQ(0, p->GetEventSignalType(0));
    EXPECT_EQ(1, Enum(Item(pane, 0, kSignalType)));
    // A line another event drives is refused and the row keeps the stored line.
    p->AddEvent();
    p->SetEventBitNumber(1, 2);
    pane.GetWnd().BuildGrid();
    // The rebuild makes new rows, so the row has to be looked up again; the old pointer must not
    // be used after BuildGrid.
    out = dynamic_cast<shell::CQVXCustomEnumItem*>(Item(pane, 0, kOutput));
    out->SetEnum(QVX_TrigBox::ChannelToIndex(2) + 2);  // line 2, driven by event 2
    Notify(out);
    EXPECT_EQ(-1, p->GetEventBitNumber(0));
    EXPECT_EQ(1, out->GetEnum());
    // The only message of the whole test is the one for the line in use by the other event.
    EXPECT_EQ(1u, prompts_.Texts().size());
}

TEST_F(TrackEventsPane, Connection_choices_carry_positions_and_refuse_the_same_connection_twice)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p = LedSource(0);
    SetMode(2);
    CMrkConnect& connections = p->GetLedConnections();
    connections.AddConnection();
    connections.AddConnection();
    // Ids and positions are set apart on purpose: position 0 has id 4 and position 1 has id 2. The
    // captions show the id plus one, "1.5" and "1.3", while the event stores the position.
    connections.SetConnectionId(0, 4);
    connections.SetConnectionId(1, 2);
    p->AddEvent();
    p->SetEventTarget(0, QVX_EventConnectionAngle);
    CTrackEventsPropPane& pane = Open(0);
    ui::CPropertyGridItem* first = Item(pane, 0, kConnection1);
    ui::CPropertyGridItem* second = Item(pane, 0, kConnection2);
    EXPECT_EQ((std::vector<std::string>{"Please Select", "Connection 1.5", "Connection 1.3"}), Choices(first));
    EXPECT_TRUE(IsRed(first));
    Change(first, "Connection 1.3");
    EXPECT_EQ(1, p->GetEvent(0)->ledConnections[0]);  // the position, not the id
    EXPECT_FALSE(IsRed(first));
    Change(second, "Connection 1.3");
    // The refused second choice leaves the stored value at -1, and the row goes back to the
    // placeholder.
    EXPECT_EQ(-1, p->GetEvent(0)->ledConnections[1]);
    EXPECT_EQ(1, Enum(second));
    EXPECT_EQ(std::vector<std::string>{"C983 Connections should be different."}, prompts_.Texts());
    // A list change rebuilds the options around the stored positions.
    connections.RemoveConnection(0);
    pane.GetWnd().FillAllLedConnectionChoices();
    EXPECT_EQ((std::vector<std::string>{"Please Select", "Connection 1.3"}), Choices(first));
    EXPECT_EQ(1, Enum(first));  // position 1 is beyond the list now
}

TEST_F(TrackEventsPane, Names_are_checked_across_sources_and_combinations)
{
    UseEdition("BC");
    QVX_SourceProcessor* p0 = MakeSource(0, 1);
    QVX_SourceProcessor* p1 = MakeSource(1, 1);
    SetMode(1);
    p0->AddEvent();
    p1->AddEvent();
    CTrackEventsPropPane& pane = Open(0);
    ui::CPropertyGridItem* name = Item(pane, 0, kName);
    const std::string own = p0->GetEventName(0);
    Change(name, "");
    // The other event belongs to another source, so uniqueness is checked beyond the source that
    // the pane shows.
    Change(name, p1->GetEventName(0));
    EXPECT_EQ(own, p0->GetEventName(0));
    EXPECT_EQ(own, name->GetValue());
    EXPECT_EQ((std::vector<std::string>{"Event name can't be blank.", "Event name must be unique."}), prompts_.Texts());
    // Entering the event's own name again is no conflict, because the event itself is left out of
    // the comparison.
    Change(name, own);
    // Only an empty text counts as blank. Three spaces are accepted and stored as typed, and no
    // third message appears.
    Change(name, "   ");
    EXPECT_EQ("   ", p0->GetEventName(0));
    EXPECT_EQ(2u, prompts_.Texts().size());
    // Name and colour do not restart the event.
    for (const auto& s : host_.stat)
        EXPECT_NE(static_cast<int>(EventStatUpdate::ResetEvent), std::get<0>(s));
}

TEST_F(TrackEventsPane, Colour_tick_stores_the_swatch_and_clearing_it_clears_the_statistics_mark)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    p->AddEvent();
    CTrackEventsPropPane& pane = Open(0);
    auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(Item(pane, 0, kColor));
    ASSERT_NE(nullptr, color);
    color->SetCheck(false);
    EXPECT_EQ(0, p->GetEvent(0)->animated);
    EXPECT_NE(host_.stat.end(), std::find(host_.stat.begin(), host_.stat.end(),
                                          std::make_tuple(static_cast<int>(EventStatUpdate::ClearEventState), 0, 0)));
    // The colour is changed while the box is unticked. The tick that follows has to store both the
    // mark and the current swatch colour.
    color->SetColor(1, 2, 3);
    color->SetCheck(true);
    EXPECT_EQ(1, p->GetEvent(0)->animated);
    EXPECT_EQ(RGB(1, 2, 3), p->GetEventColor(0));
    // Choosing a colour in the dialog stores it and leaves the tick as it was.
    prompts_.AnswerColor(RGB(200, 100, 50));
    color->SetColorClicked(true);
    Notify(color);
    EXPECT_EQ(RGB(200, 100, 50), p->GetEventColor(0));
    EXPECT_EQ(1, p->GetEvent(0)->animated);
    EXPECT_TRUE(host_.records.empty());  // not an overlay edition
}

TEST_F(TrackEventsPane, Time_threshold_reads_the_leading_digits)
{
    UseEdition("BCF");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    SetMode(1);
    p->AddEvent();
    CTrackEventsPropPane& pane = Open(0);
    // The time threshold is one of the rows of a speed event, so the target is changed first.
    Change(Item(pane, 0, kTarget), "Speed");
    Change(Item(pane, 0, kTimeThreshold), "15");
    EXPECT_EQ(15, p->GetEventTimeThreshold(0));
    // Every edit but name and colour restarts the event.
    EXPECT_NE(host_.stat.end(), std::find(host_.stat.begin(), host_.stat.end(),
                                          std::make_tuple(static_cast<int>(EventStatUpdate::ResetEvent), 0, 0)));
    // Speed rows without the calibration.
    p->SetEventThreshold(0, 50.0);
    pane.GetWnd().UpdateSpeedItems();
    auto* speed = dynamic_cast<shell::CQVXCustomSliderItem*>(Item(pane, 0, kSpeedValue));
    EXPECT_EQ("     Value, pixel/s", speed->GetCaption());
    EXPECT_EQ(50.0, speed->GetValue());
    EXPECT_EQ(10000, speed->GetMaxPos());
}

TEST_F(TrackEventsPane, A_sequence_without_zones_is_refused)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    SetMode(1);
    p->AddZoneSequence();
    p->AddEvent();
    p->SetEventTarget(0, QVX_EventZoneSequence);
    CTrackEventsPropPane& pane = Open(0);
    ui::CPropertyGridItem* seq = Item(pane, 0, kSequence);
    // The empty sequence is still listed after the placeholder. The refusal comes only when it is
    // chosen.
    ASSERT_EQ(2u, Choices(seq).size());
    Change(seq, Choices(seq)[1]);
    EXPECT_EQ(-1, p->GetEventZone(0));
    EXPECT_EQ(1, Enum(seq));
    EXPECT_EQ(1u, prompts_.Texts().size());
    EXPECT_EQ(0u, prompts_.Texts()[0].rfind("C929 ", 0));
}

TEST_F(TrackEventsPane, Mode_zero_turns_object_targets_into_zone_targets)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p = LedSource(0);
    SetMode(2);
    p->AddEvent();
    p->SetEventTarget(0, QVX_EventHeadDirZone);
    p->SetEventZone(0, 1);
    CTrackEventsPropPane& pane = Open(0);
    EXPECT_EQ(QVX_EventHeadDirZone, p->GetEventTarget(0));
    // The mode is changed while the pane is open, so the events are converted by a refresh and not
    // by the first build.
    SetMode(0);
    pane.GetWnd().RefreshAllEvents(0);
    EXPECT_EQ(QVX_EventZone, p->GetEventTarget(0));
    // The old zone index 1 belonged to the head direction target and is dropped with it, so the
    // user has to choose a zone again.
    EXPECT_EQ(-1, p->GetEventZone(0));
    EXPECT_EQ((std::vector<std::string>{"Zone", "Sequence", "Speed"}), Choices(Item(pane, 0, kTarget)));
    EXPECT_TRUE(Item(pane, 0, kObjectMode)->IsHidden());
}

TEST_F(TrackEventsPane, A_moved_zone_restarts_the_events_that_watch_it)
{
    UseEdition("BCF");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    for (int k = 0; k < 4; ++k)
        p->AddStaticZone();
    p->AddZoneSequence();
    p->AddSequenceZone(0);
    // Zone 2 becomes the first zone of sequence 0. Event 1 watches that sequence, so it depends on
    // zone 2 without naming it.
    p->SetSequenceZone(0, 0, 2);
    for (int k = 0; k < 4; ++k)
        p->AddEvent();
    p->SetEventZone(0, 2);
    p->SetEventTarget(1, QVX_EventZoneSequence);
    // For a sequence event the zone field holds the index of the sequence, so the 0 here is
    // sequence 0 and not zone 0.
    p->SetEventZone(1, 0);
    p->SetEventZone(2, 3);
    p->SetEventTarget(3, QVX_EventSpeed);
    CTrackEventsPropPane& pane = Open(0);
    // Opening the pane may already have sent updates; only those of the zone change are to be
    // compared.
    host_.stat.clear();
    pane.GetWnd().OnZoneKeyChanged(2);
    const int reset = static_cast<int>(EventStatUpdate::ResetEvent);
    // Event 0 watches zone 2 and event 1 a sequence with it. Event 2 watches zone 3 and event 3 a
    // speed, so neither is restarted.
    EXPECT_EQ((std::vector<std::tuple<int, int, int>>{{reset, 0, 0}, {reset, 0, 1}}), host_.stat);
    // Selecting an event beyond the list collapses every category.
    pane.GetWnd().SelectEvent(9);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Item(pane, i, kCategory)->IsExpanded());
    pane.GetWnd().SelectEvent(2);
    EXPECT_TRUE(Item(pane, 2, kCategory)->IsExpanded());
    EXPECT_TRUE(Item(pane, 2, kCategory)->IsSelected());
}

TEST_F(TrackEventsPane, Read_only_rows_keep_the_colour_editable)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    p->AddEvent();
    CTrackEventsPropPane& pane = Open(0);
    pane.GetWnd().SetItemsEditable(false);
    ui::CPropertyGridItem* cat = Item(pane, 0, kCategory);
    // Compares each child row both ways: the colour row must stay editable and every other row
    // must be read-only.
    for (int c = 0; c < cat->GetChildCount(); ++c)
        EXPECT_EQ(cat->GetChild(c)->GetCaption() != "Color", cat->GetChild(c)->GetReadOnly())
            << cat->GetChild(c)->GetCaption();
}

TEST_F(TrackEventsPane, Add_refusals_by_tracking_mode_and_limit)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    CTrackEventsPropPane& pane = Open(0);
    SetMode(0);
    pane.GetWnd().OnAddEvent();
    SetMode(2);
    pane.GetWnd().OnAddEvent();
    SetMode(3);
    pane.GetWnd().OnAddEvent();
    EXPECT_EQ(0, p->GetEventCount());
    SetMode(1);
    // One call more than the limit: 100 events are added and the last call gives the refusal. The
    // three refusals before it added nothing.
    for (int k = 0; k < 101; ++k)
        pane.GetWnd().OnAddEvent();
    EXPECT_EQ(100, p->GetEventCount());
    EXPECT_EQ((std::vector<std::string>{"C937 Can't add event since tracking mode is not selected.",
                                        "C938 Can't add event since no LEDs selected.",
                                        "C939 Can't add event since no markers selected.",
                                        "C923 The number of events can't exceed 100."}),
              prompts_.Texts());
    ui::CCmdUI add(ID_ADD_TRACK_EVENT);
    pane.GetWnd().OnUpdateAddEvent(&add);
    EXPECT_EQ(false, add.enabled.value_or(true));
}

TEST_F(TrackEventsPane, Delete_is_refused_while_a_combination_uses_the_event)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    SetMode(1);
    for (int k = 0; k < 3; ++k)
        p->AddEvent();
    p->AddEventCombination();
    p->AddEventCombination();
    // The arguments are combination, operand, kind, source and event: the second combination uses
    // event 1 of slot 0. The message counts from 1 and calls it #2.
    ASSERT_TRUE(p->SetCombinationOperand(1, 0, QVX_EventRefSource, 0, 1));
    {
        QVX_EventComb* g = AddGlobalEventComb();
        // The operands are written directly, so the list's lock is held for that. The block ends
        // before the pane opens, so the pane does not run under it.
        std::lock_guard<std::recursive_mutex> lock(GlobalEventLists().GetLock());
        g->operands[0].kind = QVX_EventRefSource;
        g->operands[0].source = 0;
        g->operands[0].index = 1;
    }
    CTrackEventsPropPane& pane = Open(0);
    Select(Item(pane, 1, kName));
    pane.GetWnd().DeleteSelectedEvent();
    EXPECT_EQ(3, p->GetEventCount());
    EXPECT_EQ((std::vector<std::string>{"Cannot delete selected event, since it is included into the Combination "
                                        "Event #2 of this video source."}),
              prompts_.Texts());
    // The source's own combinations are checked first. Only when this one lets go of the event
    // does the refusal by the global combination show.
    p->SetCombinationOperand(1, 0, QVX_EventRefNone, -1, -1);
    // The refusal kept the selection, so the second try needs no new Select.
    pane.GetWnd().DeleteSelectedEvent();
    EXPECT_EQ("Cannot delete selected event, since it is included into the Combination Event EC1.",
              prompts_.Texts().back());
    // Deleting event 0 moves the later rows up; an edit of a moved row changes the right event.
    const std::string third = p->GetEventName(2);
    Select(Item(pane, 0, kCategory));
    pane.GetWnd().DeleteSelectedEvent();
    ASSERT_EQ(2, p->GetEventCount());
    EXPECT_EQ(-1, pane.GetWnd().GetSelectedEvent());
    EXPECT_EQ(third, Item(pane, 1, kName)->GetValue());
    EXPECT_EQ(nullptr, Item(pane, 2, kCategory));
    // The moved rows must carry their new position. With the old one, this edit would go to
    // position 2, which is gone.
    Change(Item(pane, 1, kName), "Renamed");
    EXPECT_EQ("Renamed", p->GetEventName(1));
    // The global combination still names the same event, now at position 0.
    EXPECT_EQ(0, GlobalEventLists().GetGlobalComb(0)->operands[0].index);
}

TEST_F(TrackEventsPane, Workflow_edition_mirrors_adds_deletes_and_edits_between_behaviour_sources)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = LedSource(0);
    QVX_SourceProcessor* p1 = LedSource(1);
    SetMode(2);
    CTrackEventsPropPane& pane0 = Open(0);
    CTrackEventsPropPane& pane1 = Open(1);
    for (int k = 0; k < 3; ++k)
        pane0.GetWnd().OnAddEvent();
    ASSERT_EQ(3, p1->GetEventCount());
    EXPECT_EQ(p0->GetEventColor(2), p1->GetEventColor(2));
    ASSERT_NE(nullptr, Item(pane1, 2, kCategory));
    // Three adds on two mirrored sources make six records, one for each source and add: 6 / 3 = 2.
    EXPECT_EQ(2, RecordsOf(10103) / 3);
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());

    // A target change is applied to the other source and shown in its pane.
    Change(Item(pane0, 0, kTarget), "Speed");
    EXPECT_EQ(QVX_EventSpeed, p1->GetEventTarget(0));
    EXPECT_EQ(4, Enum(Item(pane1, 0, kTarget)));
    // The pulse duration is copied; both records written.
    host_.records.clear();
    Change(Item(pane0, 0, kOutput), "Please Select");
    auto* pulse = dynamic_cast<shell::CQVXCustomEnumItem*>(Item(pane0, 0, kPulseDuration));
    Change(pulse, "0.5");
    EXPECT_EQ(0.5, p0->GetEventPulseDuration(0));
    EXPECT_EQ(0.5, p1->GetEventPulseDuration(0));
    EXPECT_EQ(3, Enum(Item(pane1, 0, kPulseDuration)));
    // The key names source 1 and event 0: the edit was made in the pane of source 0, but the
    // mirrored source has its record written as well.
    EXPECT_NE(host_.records.end(),
              std::find(host_.records.begin(), host_.records.end(), std::make_tuple(10107, 1, 0, -1)));
    // A refused start point is not copied; a stored one is.
    Change(Item(pane0, 0, kTarget), "Head Direction To Object");
    Change(Item(pane0, 0, kStart), "LED 3");
    EXPECT_EQ(2, p1->GetEvent(0)->ledVectorPoints[0]);
    EXPECT_EQ(3, Enum(Item(pane1, 0, kStart)));

    // Deleting event 1 on either source deletes it on the other too.
    Select(Item(pane1, 1, kCategory));
    // Deleted from the second pane, to show that mirroring works in both directions. The pair of
    // deletes is saved once.
    pane1.GetWnd().DeleteSelectedEvent();
    EXPECT_EQ(2, p0->GetEventCount());
    EXPECT_EQ(2, p1->GetEventCount());
    EXPECT_EQ(nullptr, Item(pane0, 2, kCategory));
    EXPECT_EQ(1, host_.saves);
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());
}

} // namespace

namespace {

using defevents_test::EventPaneFixture;
using namespace defevents;

// Sources here have an active marker and a speed event, and some a calibration, because mirrored
// edits depend on how the two sources compare.
class TrackEventsMirror : public EventPaneFixture {
protected:
    CTrackEventsPropPane& Open(int slot)
    {
        auto pane = std::make_unique<CTrackEventsPropPane>(TrackEventsPaneId(slot));
        pane->CreateClient(&parent_);
        panes_.push_back(std::move(pane));
        return *panes_.back();
    }
    static ui::CPropertyGridItem* Item(CTrackEventsPropPane& pane, int i, int code)
    {
        return pane.GetWnd().FindItem(Id(i, code));
    }
    // A behaviour source with one speed event; with a calibration of `unitsPerPixel` (0: none).
    QVX_SourceProcessor* SpeedSource(int slot, double unitsPerPixel)
    {
        QVX_SourceProcessor* p = MakeSource(slot, 1);
        // Makes "Marker 1" the one marker offered in the choice lists of mode 3.
        p->SetMarkerActive(0, true);
        p->AddEvent();
        p->SetEventTarget(0, QVX_EventSpeed);
        p->SetEventCondition(0, QVX_CondAtLeast);
        if (unitsPerPixel > 0.0) {
            p->SetCalibrationType(0);
            // The bar is 100 pixels long and its length is given as 100 times the scale, so the
            // calibration comes out as unitsPerPixel: 20 units over 100 pixels make 0.2.
            p->SetOneBarEnds(0, 0, 100, 0);
            p->SetOneBarLength(100.0 * unitsPerPixel);
            p->SetCalibrationUnits(0);
            p->SetScaleCalibrationUsed(true);
        }
        return p;
    }
    ~TrackEventsMirror() override { panes_.clear(); }
    std::vector<std::unique_ptr<CTrackEventsPropPane>> panes_;
};

TEST_F(TrackEventsMirror, Speed_is_copied_in_each_sources_calibration_only_between_equal_calibration_use)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = SpeedSource(0, 0.2);
    QVX_SourceProcessor* p1 = SpeedSource(1, 0.25);
    QVX_SourceProcessor* p2 = SpeedSource(2, 0.0);
    SetMode(3);
    p0->SetEventThreshold(0, 50.0);
    CTrackEventsPropPane& pane0 = Open(0);
    auto* speed = dynamic_cast<shell::CQVXCustomSliderItem*>(Item(pane0, 0, kSpeedValue));
    ASSERT_NE(nullptr, speed);
    EXPECT_EQ("     Value (cm/s)", speed->GetCaption());
    EXPECT_FLOAT_EQ(10.0f, static_cast<float>(speed->GetValue()));
    EXPECT_FLOAT_EQ(200.0f, speed->GetHigh());
    EXPECT_EQ(2000, speed->GetMaxPos());

    // A value that neither source could produce by copying, so a mistaken copy to the source
    // without a calibration would be seen.
    p2->SetEventThreshold(0, 7.0);
    // The row holds calibrated speed, and each source stores its own pixel speed: 10 / 0.2 = 50
    // for slot 0 and 10 / 0.25 = 40 for slot 1. SetValue alone reaches the pane, without a Notify.
    speed->SetValue(10.0f);
    EXPECT_NEAR(50.0, p0->GetEventThreshold(0), 1e-9);
    EXPECT_NEAR(10.0, p0->GetEventScaledSpeedThreshold(0), 1e-9);
    EXPECT_NEAR(40.0, p1->GetEventThreshold(0), 1e-9);
    EXPECT_EQ(7.0, p2->GetEventThreshold(0));
    // The records of every behavioural source, with no agreement test.
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(host_.records.end(),
                  std::find(host_.records.begin(), host_.records.end(), std::make_tuple(10107, k, 0, -1)));
}

TEST_F(TrackEventsMirror, Head_mounting_with_markers_writes_both_types_and_is_copied)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = SpeedSource(0, 0.0);
    QVX_SourceProcessor* p1 = SpeedSource(1, 0.0);
    SetMode(3);
    // Both sources get the same target, so that the edits in the first pane have matching rows to
    // arrive at in the second.
    p0->SetEventTarget(0, QVX_EventHeadDirZone);
    p1->SetEventTarget(0, QVX_EventHeadDirZone);
    CTrackEventsPropPane& pane0 = Open(0);
    CTrackEventsPropPane& pane1 = Open(1);
    EXPECT_EQ("     Markers on Head", Item(pane0, 0, kHeadMounting)->GetCaption());
    EXPECT_TRUE(IsRed(Item(pane0, 0, kMarkerLeft)));
    Change(Item(pane0, 0, kHeadMounting), "Neck/Nose");
    // The stored type counts from 0 and the choice from 1, so type 1 is choice 2 in the other
    // pane.
    EXPECT_EQ(1, p0->GetEvent(0)->headDirectionType);
    EXPECT_EQ(1, p1->GetEvent(0)->headDirectionType);
    for (CTrackEventsPropPane* pane : {&pane0, &pane1}) {
        EXPECT_FALSE(Item(*pane, 0, kMarkerNeck)->IsHidden());
        EXPECT_FALSE(Item(*pane, 0, kMarkerNose)->IsHidden());
        // The rows for the other head mounting are hidden, and so are all LED rows, since mode 3
        // works with markers.
        for (int code : {kMarkerLeft, kMarkerRight, kLedLeft, kLedRight, kLedNeck, kLedNose})
            EXPECT_TRUE(Item(*pane, 0, code)->IsHidden()) << code;
    }
    EXPECT_EQ(2, Enum(Item(pane1, 0, kHeadMounting)));
    // A neck marker chosen: the row's colour goes back to the standard one.
    EXPECT_TRUE(IsRed(Item(pane0, 0, kMarkerNeck)));
    Change(Item(pane0, 0, kMarkerNeck), "Marker 1");
    // Element 3 of headMarkers is the neck marker, and "Marker 1" is stored as index 0.
    EXPECT_EQ(0, p0->GetEvent(0)->headMarkers[3]);
    EXPECT_FALSE(IsRed(Item(pane0, 0, kMarkerNeck)));
    EXPECT_EQ(0, p1->GetEvent(0)->headMarkers[3]);
    // A correction of 12.35 degrees is stored as a float and shown rounded in the other pane.
    Change(Item(pane0, 0, kCorrection), "12.35");
    EXPECT_EQ(12.350000381469727, static_cast<double>(p0->GetEvent(0)->headZoneCorrection));
    // As a float, 12.35 is slightly above the typed value, 12.350000381469727, so one decimal
    // place rounds it up to 12.4.
    EXPECT_EQ("12.4", Item(pane1, 0, kCorrection)->GetValue());
}

TEST_F(TrackEventsMirror, Raised_guard_fault_an_add_that_leaves_the_counts_unequal_writes_nothing_and_lowers_the_guard)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = SpeedSource(0, 0.0);
    QVX_SourceProcessor* p1 = SpeedSource(1, 0.0);
    p1->AddEvent();
    p1->AddEvent();  // three events against one: no mirror target
    SetMode(3);
    CTrackEventsPropPane& pane0 = Open(0);
    host_.records.clear();
    pane0.GetWnd().OnAddEvent();
    // The add itself goes through, but 2 events against 3 do not match, so the other source is
    // left alone and no record is written.
    EXPECT_EQ(2, p0->GetEventCount());
    EXPECT_EQ(3, p1->GetEventCount());
    EXPECT_TRUE(host_.records.empty());
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());
    // A refused delete lowers it as well.
    p0->AddEventCombination();
    // The combination uses event 1, the one selected below, so the delete takes its refusal path.
    p0->SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 1);
    Select(Item(pane0, 1, kCategory));
    pane0.GetWnd().OnDeleteEvent();
    EXPECT_EQ(2, p0->GetEventCount());
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());
}

TEST_F(TrackEventsMirror, Object_mode_sets_the_captions_and_is_copied_to_open_panes)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = SpeedSource(0, 0.0);
    QVX_SourceProcessor* p1 = SpeedSource(1, 0.0);
    SetMode(3);
    p0->SetEventUseAvCG(0, true);
    p1->SetEventUseAvCG(0, true);
    CTrackEventsPropPane& pane0 = Open(0);
    CTrackEventsPropPane& pane1 = Open(1);
    Change(Item(pane0, 0, kObjectMode), "Position of Object");
    EXPECT_FALSE(p0->GetEventUseAvCG(0));
    // The object mode row is the switch for the average: choosing one object turns it off, and the
    // object choice row appears in both open panes.
    EXPECT_FALSE(p1->GetEventUseAvCG(0));
    for (CTrackEventsPropPane* pane : {&pane0, &pane1}) {
        EXPECT_FALSE(Item(*pane, 0, kObjectChoice)->IsHidden());
        EXPECT_EQ("Object", Item(*pane, 0, kObjectMode)->GetCaption());
        EXPECT_EQ("The computations are made using center of gravity of a selected object",
                  Item(*pane, 0, kObjectMode)->GetDescription());
    }
    EXPECT_EQ((std::vector<std::string>{"Please Select", "Marker 1"}), Choices(Item(pane0, 0, kObjectChoice)));
    Change(Item(pane0, 0, kTarget), "Connection Angle");
    // A connection angle is measured between connections, so the object serves only the track
    // length, and the caption says so. The head angle row of the other target stays hidden.
    EXPECT_EQ("Object for Track Length", Item(pane0, 0, kObjectMode)->GetCaption());
    EXPECT_TRUE(Item(pane0, 0, kHeadAngle)->IsHidden());
}

} // namespace
