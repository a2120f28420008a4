/*
 * Drives QVX_SourceProcessor and the process-wide source functions through naming, scene building,
 * events, combinations, fibers and recording, with fakes standing at the outer interfaces. Some
 * tests build a processor on its own; those in which sources must find each other use CreateSource
 * and CreateProcessor, which make the processor reachable by view number. The edition and video
 * configuration are shared by the whole process, so the fixture resets them around each test. A
 * rule that returns throughout is that links by index, from events to zones or from combinations
 * to events, are cleared or renumbered when their target is deleted.
 */
#include "pipeline_fakes.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <gtest/gtest.h>

#include <set>

using namespace pipeline_test;

namespace {

// Adds nothing to the fixture but a suite name; the clean-up before and after each test is
// inherited.
class ProcessorTest : public SourceStateTest {};

// What the first event and the first combination of a fresh processor must look like for one
// edition and view.
struct NameCase {
    const char* edition;
    int view;
    const char* eventName;
    const char* eventLabel;
    const char* combName;
    const char* combLabel;
    int target;      // of a new event
    int condition;
};

TEST_F(ProcessorTest, event_and_combination_names_by_edition_and_view)
{
    // Where a view has no wavelength role, names carry view + 1 and item + 1, so view 2 starts
    // with "Event 3.1". The photometry editions replace the view number by a prefix and count
    // items alone. They also change a new event's defaults from zone and present-in to photometry
    // and at-least, even for the behaviour view 0.
    const NameCase cases[] = {
        {"BC", 0, "Event 1.1", "EV1.1", "Comb 1.1", "EC1.1", QVX_EventZone, QVX_CondPresentIn},
        {"BC", 2, "Event 3.1", "EV3.1", "Comb 3.1", "EC3.1", QVX_EventZone, QVX_CondPresentIn},
        {"BCL", 0, "Behav Event 1", "Beh.EV1", "Behav Comb 1", "Beh.EC1", QVX_EventPhotometry, QVX_CondAtLeast},
        {"BCL", 1, "465nm Event 1", "465.EV1", "465nm Comb 1", "465.EC1", QVX_EventPhotometry, QVX_CondAtLeast},
        {"BCL", 2, "560nm Event 1", "560.EV1", "560nm Comb 1", "560.EC1", QVX_EventPhotometry, QVX_CondAtLeast},
        {"BCL", 3, "410nm Event 1", "410.EV1", "410nm Comb 1", "410.EC1", QVX_EventPhotometry, QVX_CondAtLeast},
        {"BCM", 2, "410nm Event 1", "410.EV1", "410nm Comb 1", "410.EC1", QVX_EventPhotometry, QVX_CondAtLeast},
        // Trigger-box photometry (system type 6) keeps the numbered names.
        {"BCK", 1, "Event 2.1", "EV2.1", "Comb 2.1", "EC2.1", QVX_EventZone, QVX_CondPresentIn},
    };
    for (const auto& c : cases) {
        // CreateProcessor takes no edition argument, so the process-wide one has to be in place
        // before the source and its processor are made.
        SetSourceEdition(Edition(c.edition));
        QVX_Source* s = CreateSource(c.view);
        QVX_SourceProcessor* p = s->CreateProcessor(nullptr, nullptr, 640, 480, c.view);
        QVX_TrackEvent* e = p->AddEvent();
        EXPECT_EQ(e->GetName(), c.eventName) << c.edition << " view " << c.view;
        EXPECT_EQ(e->GetLabel(), c.eventLabel) << c.edition << " view " << c.view;
        EXPECT_EQ(e->target, c.target) << c.edition;
        EXPECT_EQ(e->condition, c.condition) << c.edition;
        QVX_EventComb* comb = p->AddEventCombination();
        EXPECT_EQ(comb->GetName(), c.combName) << c.edition << " view " << c.view;
        EXPECT_EQ(comb->GetLabel(), c.combLabel) << c.edition << " view " << c.view;
        EXPECT_EQ(comb->scope, QVX_ScopeSource);
        // Views repeat among the cases, so each round removes its source and the next one starts
        // from an empty place in the table.
        DestroySource(c.view);
    }
}

// The fiber views follow the camera order: the 465 nm camera is view 1, the 560 nm camera (three
// wavelengths) view 2, and the split-channel 410 nm view comes after the cameras. The 410 nm
// view used to be numbered 2 in the three-wavelength edition, which swapped it with the 560 nm
// camera's view.
TEST_F(ProcessorTest, view_roles_per_edition_fault_410_and_560_swapped)
{
    // -1 marks a role that the edition does not have.
    const struct {
        const char* edition;
        int view465, view560, view410;
    } cases[] = {{"BCL", 1, 2, 3}, {"BCM", 1, -1, 2}, {"BCK", -1, -1, -1}, {"BC", -1, -1, -1}};
    for (const auto& c : cases) {
        SetSourceEdition(Edition(c.edition));
        EXPECT_EQ(View465Index(), c.view465) << c.edition;
        EXPECT_EQ(View560Index(), c.view560) << c.edition;
        EXPECT_EQ(View410Index(), c.view410) << c.edition;
        for (int v = 0; v < kMaxVideoSources; ++v) {
            // The loop starts at 0, so a role of -1 never matches a view. A view without a role
            // must report wavelength 0, which also covers the view numbers beyond the edition's
            // last one.
            const int nm = v == c.view465 ? 465 : v == c.view560 ? 560 : v == c.view410 ? 410 : 0;
            EXPECT_EQ(PhotometryViewWavelength(v), nm) << c.edition << " view " << v;
        }
    }
}

TEST_F(ProcessorTest, new_events_number_after_the_last_and_get_distinct_colours)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    for (int i = 0; i < 40; ++i)
        p.AddEvent();
    // Deleting index 5 leaves 39 events, the last of them numbered 39. A number taken from the
    // count would repeat 39 and with it the name "Event 1.40"; counting on from the last event
    // gives 40 and "Event 1.41".
    ASSERT_TRUE(p.DeleteEvent(5));
    QVX_TrackEvent* e = p.AddEvent();
    EXPECT_EQ(e->number, 40);
    EXPECT_EQ(e->GetName(), "Event 1.41");
    for (int i = 0; i < p.GetEventCount(); ++i) {
        // Compares each pair among the 40 remaining events, 780 in all, so a repeat between
        // distant events is found as well as one between neighbours.
        for (int j = i + 1; j < p.GetEventCount(); ++j) {
            const COLORREF a = p.GetEventColor(i), b = p.GetEventColor(j);
            // Two colours count as too close when red, green and blue each differ by 5 or less;
            // one channel further apart is enough. A COLORREF keeps red in its lowest byte, then
            // green, then blue.
            const bool near = std::abs(int(a & 0xFF) - int(b & 0xFF)) <= 5 &&
                              std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) <= 5 &&
                              std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF)) <= 5;
            EXPECT_FALSE(near) << i << " " << j;
        }
    }
}

TEST_F(ProcessorTest, zone_sequences_are_named_by_view_and_in_photometry_by_number)
{
    QVX_SourceProcessor behaviour(1, CVantorEdition());
    QVX_ZoneSeq* s = behaviour.AddZoneSequence();
    EXPECT_EQ(s->name, "Sequence 2.1");
    EXPECT_EQ(s->label, "SQ2.1");
    QVX_SourceProcessor photometry(0, Edition("BCL"));
    photometry.AddZoneSequence();
    // The second sequence shows that the single number counts sequences: the view number, present
    // in "Sequence 2.1" above, is absent here.
    EXPECT_EQ(photometry.AddZoneSequence()->name, "Sequence 2");

    ASSERT_TRUE(behaviour.AddSequenceZone(0));
    ASSERT_TRUE(behaviour.AddSequenceZone(0));
    // A newly added step names no zone, shown as -1, until SetSequenceZone fills it.
    EXPECT_EQ(behaviour.GetSequenceZone(0, 1), -1);
    // The setter checks that the step exists, not that the zone does: zone 4 is accepted although
    // this processor has no zones. Step 2 is refused next because only steps 0 and 1 were added.
    EXPECT_TRUE(behaviour.SetSequenceZone(0, 1, 4));
    EXPECT_FALSE(behaviour.SetSequenceZone(0, 2, 4));
    EXPECT_FALSE(behaviour.AddSequenceZone(3));
    EXPECT_TRUE(behaviour.IsZoneInSequences(4));
}

TEST_F(ProcessorTest, scene_building_makes_the_arena_and_rejects_bad_zone_positions)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    EXPECT_EQ(p.GetArena(), nullptr);
    // The first outline shape also creates the arena, and the animal's data receives a pointer to
    // that same object. DeleteArena must therefore clear this pointer too, or it would be left
    // pointing at a deleted arena.
    QVX_Shape* outline = p.AddArenaRectangle(320, 240, 300, 200, 0, QVX_OpUnion);
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(p.GetArena(), nullptr);
    EXPECT_EQ(p.GetAnimal().avcg.arena, p.GetArena());
    EXPECT_TRUE(p.GetArena()->HasPolygon());
    EXPECT_TRUE(p.GetArena()->ContainsPoint(320, 240));

    EXPECT_EQ(p.AddZoneCircle(0, 100, 100, 20, 20, 0, QVX_OpUnion), nullptr);  // no zone yet
    QVX_BasicZOI* z = p.AddStaticZone();
    ASSERT_NE(z, nullptr);
    ASSERT_NE(p.AddZoneCircle(0, 100, 100, 20, 20, 0, QVX_OpUnion), nullptr);
    // Both points lie straight below the centre (100, 100): 10 away is inside, 30 away is outside.
    EXPECT_TRUE(z->ContainsPoint(100.0f, 110.0f));
    EXPECT_FALSE(z->ContainsPoint(100.0f, 130.0f));
    EXPECT_GT(z->right, z->left);
    // With one zone, index 1 is the first one out of range; a negative index is refused in the
    // same way, and both return null instead of a shape.
    EXPECT_EQ(p.AddZoneEllipse(1, 10, 10, 5, 5, 0, QVX_OpUnion), nullptr);
    EXPECT_EQ(p.AddZoneRectangle(-1, 10, 10, 5, 5, 0, QVX_OpUnion), nullptr);

    // Index 0 is the outline added first. The change is read back through the pointer returned
    // then, so the shape is altered in place and not replaced.
    ASSERT_TRUE(p.ExtendArenaShapeBounds(0, 630, 470));
    EXPECT_EQ(outline->right, 630);
    EXPECT_EQ(outline->bottom, 470);
    EXPECT_FALSE(p.ExtendArenaShapeBounds(3, 1, 1));

    p.DeleteArena();
    EXPECT_EQ(p.GetArena(), nullptr);
    EXPECT_EQ(p.GetAnimal().avcg.arena, nullptr);
    // Zones belong to the arena and go with it, so pointers such as z must not be used after
    // DeleteArena.
    EXPECT_EQ(p.GetZoneCount(), 0);
}

TEST_F(ProcessorTest, deleting_a_zone_clears_and_renumbers_its_references)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    for (int i = 0; i < 3; ++i)
        p.AddStaticZone();
    for (int zone : {0, 1, 2})
        p.SetEventZone(p.GetEventIndex(p.AddEvent()), zone);
    p.AddZoneSequence();
    // The steps hold zones 2, 1, 0, the reverse of the events' order, so code that confused a
    // step's position with its zone number would fail.
    for (int zone : {2, 1, 0}) {
        p.AddSequenceZone(0);
        p.SetSequenceZone(0, p.GetSequenceZoneCount(0) - 1, zone);
    }
    // With zone 1 gone, a link to 0 stays, a link to 1 becomes -1 and a link to 2 becomes 1.
    // Events, sequence steps and the zone's own index must all follow the same rule, or they would
    // name different zones.
    ASSERT_TRUE(p.DeleteZone(1));
    EXPECT_EQ(p.GetZoneCount(), 2);
    EXPECT_EQ(p.GetEventZone(0), 0);
    EXPECT_EQ(p.GetEventZone(1), -1);
    EXPECT_EQ(p.GetEventZone(2), 1);
    EXPECT_EQ(p.GetSequenceZone(0, 0), 1);
    EXPECT_EQ(p.GetSequenceZone(0, 1), -1);
    EXPECT_EQ(p.GetSequenceZone(0, 2), 0);
    EXPECT_EQ(p.GetZone(1)->index, 1);
    EXPECT_FALSE(p.DeleteZone(2));
}

TEST_F(ProcessorTest, events_size_their_zone_states_to_the_arena_and_start_again_at_zero)
{
    // The per-zone states follow the zone count only when told, through the processor or,
    // under its lock, the source; each sizing leaves every state at zero.
    QVX_Source* s = CreateSource(0);
    QVX_SourceProcessor& p = *s->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    QVX_TrackEvent* first = p.AddEvent();
    QVX_TrackEvent* second = p.AddEvent();
    p.SetEventsZoneCount();
    EXPECT_TRUE(first->zoneStates.empty());  // no arena yet
    for (int i = 0; i < 3; ++i)
        p.AddStaticZone();
    EXPECT_TRUE(first->zoneStates.empty());
    p.SetEventsZoneCount();
    EXPECT_EQ(first->zoneStates, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(second->zoneStates.size(), 3u);
    // Marks a state before the next sizing. The result must be two zeros, so the states are set up
    // anew and the mark is not carried over to the shifted zone.
    first->zoneStates[2] = 1;
    ASSERT_TRUE(p.DeleteZone(0));
    s->ResizeEventZoneStates();
    EXPECT_EQ(first->zoneStates, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(second->zoneStates.size(), 2u);
}

TEST_F(ProcessorTest, a_source_is_starting_up_from_its_making_until_the_flag_is_cleared)
{
    QVX_Source* s = CreateSource(2);
    EXPECT_TRUE(s->IsStartingUp());
    s->CreateProcessor(nullptr, nullptr, 640, 480, 2);
    EXPECT_TRUE(s->IsStartingUp());
    // The flag sits on the source, not on its processor, so making or replacing a processor leaves
    // it as it was.
    s->ClearStartUpFlag();
    EXPECT_FALSE(s->IsStartingUp());
    s->CreateProcessor(nullptr, nullptr, 640, 480, 2);  // a new processor starts nothing again
    EXPECT_FALSE(s->IsStartingUp());
    EXPECT_TRUE(CreateSource(2)->IsStartingUp());      // a new source does
}

TEST_F(ProcessorTest, first_camera_coordinate_count_follows_the_mode_and_the_tracked_objects)
{
    for (int i = 0; i < 2; ++i)
        CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, i);
    QVX_SourceProcessor& first = *GetSourceProcessor(1);
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    EXPECT_EQ(GetFirstCameraCoordinateCount(), 0);  // no camera on
    // Only source 1 is switched on as a camera, which makes it the first camera although source 0
    // exists and tracks as well.
    TheVideoConfig().cameraOn[1] = true;
    GetSourceProcessor(0)->SetTrackingMode(1);  // not a camera source: not counted
    struct Case {
        int mode;
        int leds;
        int markers;
        int count;
    };
    // Each tracked object counts two coordinates. Mode 1 has one object, mode 2 counts active
    // LEDs, modes 3 and 4 active markers: 2 LEDs give 4, 5 markers give 10, 12 markers give 24.
    // Several cases also switch on objects of the other kind, which must not be counted.
    const Case cases[] = {{0, 3, 12, 0}, {1, 0, 0, 2}, {2, 2, 5, 4}, {2, 0, 5, 0}, {3, 1, 5, 10}, {4, 3, 12, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " leds " << c.leds << " markers " << c.markers);
        first.SetTrackingMode(c.mode);
        // Sets each LED and marker on or off in every case, so that nothing stays active from the
        // case before.
        for (int i = 0; i < 3; ++i)
            first.SetLedActive(i, i < c.leds);
        for (int i = 0; i < 12; ++i)
            first.SetMarkerActive(i, i < c.markers);
        // The query also stores its result, so it has to run before the stored count is read.
        EXPECT_EQ(GetFirstCameraCoordinateCount(), c.count);
        EXPECT_EQ(GetStoredCoordinateCount(), c.count);
    }
    // Files: the stored count stays.
    TheVideoConfig().configuration = VideoConfiguration::Files;
    // Counting afresh in mode 1 would give 2. The 24 comes from the last camera case, so the query
    // hands back the stored count here.
    first.SetTrackingMode(1);
    EXPECT_EQ(GetFirstCameraCoordinateCount(), 24);
}

TEST_F(ProcessorTest, deleting_an_event_clears_references_in_global_and_source_combinations)
{
    QVX_SourceProcessor* p = CreateSource(2)->CreateProcessor(nullptr, nullptr, 640, 480, 2);
    for (int i = 0; i < 3; ++i)
        p->AddEvent();
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // The global list belongs to no single source and the fixture makes no call for it, so the
    // test empties it at both ends. Its operands hold pointers to events of source 2, which should
    // not outlast that source.
    lists.DeleteAllGlobalEventCombs();
    QVX_EventComb* g = lists.AddGlobalEventComb();
    // The fields are the event, its index, the source's view and the kind of link; the pointer and
    // the index must keep naming the same event.
    g->operands[0] = {p->GetEvent(1), 1, 2, QVX_EventRefSource};
    g->operands[1] = {p->GetEvent(2), 2, 2, QVX_EventRefSource};
    QVX_EventComb* local = p->AddEventCombination();
    // The local combination names the events in the opposite order, event 2 first, so each operand
    // must be judged by its own index and not by its position.
    ASSERT_TRUE(p->SetCombinationOperand(0, 0, QVX_EventRefSource, 2, 2));
    ASSERT_TRUE(p->SetCombinationOperand(0, 1, QVX_EventRefSource, 2, 1));

    // Deleting event 1 empties the operands that named it, pointer included, and lowers those
    // naming event 2 to index 1, in the global and the local combination alike.
    ASSERT_TRUE(p->DeleteEvent(1));
    EXPECT_FALSE(g->operands[0].IsDefined());
    EXPECT_EQ(g->operands[0].event, nullptr);
    EXPECT_EQ(g->operands[1].index, 1);
    EXPECT_EQ(local->operands[0].index, 1);
    EXPECT_FALSE(local->operands[1].IsDefined());
    EXPECT_EQ(p->GetEventCount(), 2);
    EXPECT_FALSE(p->DeleteEvent(7));
    lists.DeleteAllGlobalEventCombs();
}

TEST_F(ProcessorTest, deleting_a_combination_renumbers_the_others_and_cycles_are_refused)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    for (int i = 0; i < 4; ++i)
        p.AddEventCombination();
    // 0 <- 1 <- 2 (2 uses 1, 1 uses 0), 3 uses 2.
    ASSERT_TRUE(p.SetCombinationOperand(1, 0, QVX_EventRefSourceComb, -1, 0));
    // The arguments are combination, operand, kind of link, source and index. A source of -1
    // stands for the processor's own.
    ASSERT_TRUE(p.SetCombinationOperand(2, 0, QVX_EventRefSourceComb, -1, 1));
    ASSERT_TRUE(p.SetCombinationOperand(3, 1, QVX_EventRefSourceComb, -1, 2));
    // Closing the loop, directly or through others, is refused.
    EXPECT_FALSE(p.SetCombinationOperand(0, 0, QVX_EventRefSourceComb, -1, 0));
    // Combination 3 uses 2, which uses 1, which uses 0, so letting 0 use 3 would close a ring of
    // four. The check has to follow operands all the way down, as looking at the direct ones would
    // miss this.
    EXPECT_FALSE(p.SetCombinationOperand(0, 1, QVX_EventRefSourceComb, -1, 3));
    EXPECT_FALSE(p.SetCombinationOperand(1, 1, QVX_EventRefSourceComb, -1, 2));
    EXPECT_FALSE(p.SetCombinationOperand(0, 0, QVX_EventRefSourceComb, -1, 9));
    EXPECT_FALSE(p.SetCombinationOperand(0, 0, QVX_EventRefSource, -1, 0));  // no such event

    ASSERT_TRUE(p.DeleteCombination(1));
    ASSERT_EQ(p.GetCombinationCount(), 3);
    EXPECT_FALSE(p.GetCombination(1)->operands[0].IsDefined());  // was 2, used the deleted one
    EXPECT_EQ(p.GetCombination(2)->operands[1].index, 1);        // was 3, used 2 (now 1)
    // Index and pointer have to move together: the operand still means the former combination 2,
    // which now stands at index 1.
    EXPECT_EQ(p.GetCombination(2)->operands[1].event, p.GetCombination(1));
}

TEST_F(ProcessorTest, operands_resolve_in_the_named_source_and_a_missing_source_is_refused)
{
    QVX_SourceProcessor* a = CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    QVX_SourceProcessor* b = CreateSource(2)->CreateProcessor(nullptr, nullptr, 640, 480, 2);
    b->AddEvent();
    b->AddEvent();
    a->AddEvent();
    a->AddEventCombination();
    ASSERT_TRUE(a->SetCombinationOperand(0, 0, QVX_EventRefSource, 2, 1));
    EXPECT_EQ(a->GetCombination(0)->operands[0].event, b->GetEvent(1));
    ASSERT_TRUE(a->SetCombinationOperand(0, 1, QVX_EventRefSource, -1, 0));
    EXPECT_EQ(a->GetCombination(0)->operands[1].event, a->GetEvent(0));
    EXPECT_FALSE(a->SetCombinationOperand(0, 0, QVX_EventRefSource, 5, 0));  // no source 5
    EXPECT_FALSE(a->SetCombinationOperand(0, 0, QVX_EventRefSource, 2, 2));  // no event 2
    // Deleting an event of source 0 leaves the operand naming source 2 alone.
    ASSERT_TRUE(a->DeleteEvent(0));
    // The operand names index 1 in source 2. A deletion that ignored the source would lower it to
    // 0, and it would then name another event.
    EXPECT_EQ(a->GetCombination(0)->operands[0].index, 1);
    EXPECT_EQ(a->GetCombination(0)->operands[0].event, b->GetEvent(1));
    EXPECT_FALSE(a->GetCombination(0)->operands[1].IsDefined());
}

// Writes each call as a line of text, so a test can compare the order of calls across methods. The
// time value itself is not logged.
class FakePort : public QVX_CombOutputPort {
public:
    bool IsOpen() const override { return true; }
    void SetLineInUse(int line, bool inUse) override { log.push_back((inUse ? "use " : "free ") + std::to_string(line)); }
    void SwitchLineOff(int line) override { log.push_back("off " + std::to_string(line)); }
    void SetChannelTime(int line, double) override { log.push_back("time " + std::to_string(line)); }
    void SetDigitalOutputMode(int line, int type) override
    {
        log.push_back("mode " + std::to_string(line) + " " + std::to_string(type));
    }
    std::vector<std::string> log;
};

TEST_F(ProcessorTest, output_lines_are_freed_when_changed_deleted_and_reset)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    FakePort port;
    p.SetOutputPort(&port);
    p.AddEvent();
    ASSERT_TRUE(p.SetEventBitNumber(0, 3));
    ASSERT_TRUE(p.SetEventBitNumber(0, 5));
    EXPECT_FALSE(p.SetEventBitNumber(0, 12));
    // Accounts for the first "off 5": the reset switches the line off but keeps it claimed. The
    // deletion then frees it and switches it off once more.
    p.ResetAllEventStates(true);
    ASSERT_TRUE(p.DeleteEvent(0));
    const std::vector<std::string> expected = {"use 3", "time 3", "mode 3 0", "free 3", "off 3", "use 5",
                                               "time 5", "mode 5 0", "off 5", "free 5", "off 5"};
    EXPECT_EQ(port.log, expected);
}

TEST_F(ProcessorTest, event_setters_refuse_out_of_range_values_and_indices)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    p.AddEvent();
    EXPECT_TRUE(p.SetEventTarget(0, QVX_EventSpeed));
    EXPECT_FALSE(p.SetEventTarget(0, 7));
    EXPECT_TRUE(p.SetEventCondition(0, QVX_CondAtMost));
    EXPECT_FALSE(p.SetEventCondition(0, 4));
    EXPECT_FALSE(p.SetEventTimeThreshold(0, -1));
    EXPECT_FALSE(p.SetEventPulseDuration(0, 0.0));
    // Indices count from 0, so 3 and 12 are the first values past the three LEDs and twelve
    // markers that can be chosen.
    EXPECT_FALSE(p.SetEventActiveLed(0, 3));
    EXPECT_FALSE(p.SetEventActiveMarker(0, 12));
    EXPECT_FALSE(p.SetEventSignalType(0, 2));
    EXPECT_FALSE(p.SetEventName(1, "x"));
    EXPECT_EQ(p.GetEvent(1), nullptr);
    // The refused 7 and 4 must leave the values accepted before them in place.
    EXPECT_EQ(p.GetEventTarget(0), QVX_EventSpeed);
    EXPECT_EQ(p.GetEventCondition(0), QVX_CondAtMost);
    EXPECT_TRUE(p.SetEventColor(0, 1, 2, 3));
    EXPECT_EQ(p.GetEventColor(0), QVX_MakeColorRef(1, 2, 3));
}

TEST_F(ProcessorTest, frame_rates_size_the_fibers_and_recording_skip_never_goes_negative)
{
    QVX_SourceProcessor p(1, Edition("BCL"));
    FakeRecorder recorder;
    p.SetRecorder(&recorder);
    ASSERT_TRUE(p.AddPhotometryFiber(0));
    ASSERT_TRUE(p.AddPhotometryFiber(0));
    EXPECT_FALSE(p.AddPhotometryFiber(5));
    // No frame rate has been set yet, so 90 shows the starting rate: 3 s at 30 fps.
    // SetFrameRate(20) then resizes the fibers that already exist, to 60 and 15 samples.
    EXPECT_EQ(p.GetFiber(0)->f0.GetSize(), 90);
    ASSERT_TRUE(p.SetFrameRate(20));
    EXPECT_EQ(p.GetFiber(1)->f0.GetSize(), 60);
    EXPECT_EQ(p.GetFiber(1)->averaging.GetSize(), 15);
    EXPECT_FALSE(p.SetFrameRate(0));
    EXPECT_EQ(p.GetFrameRate(), 20);
    EXPECT_FALSE(p.SetFiberF0Window(0, -2.0));
    EXPECT_FALSE(p.SetFiberF0Window(4, 2.0));
    EXPECT_TRUE(p.SetFiberF0Window(0, 2.0));
    // The window is sized at the current rate: 2.0 s at 20 fps is 40 samples.
    EXPECT_EQ(p.GetFiber(0)->f0.GetSize(), 40);

    // The expected skip is 30 / rate - 1, held at 0 from below: 15 gives 1, 1 gives 29, and 60
    // would give -1 but yields 0. The processor runs at 20 fps here, so the 30 is not its own
    // frame rate.
    const int rates[][2] = {{30, 0}, {15, 1}, {10, 2}, {60, 0}, {100, 0}, {1, 29}};
    for (const auto& r : rates) {
        ASSERT_TRUE(p.SetRecordingFrameRate(r[0]));
        EXPECT_EQ(p.GetRecordingFramesToSkip(), r[1]) << r[0];
    }
    EXPECT_FALSE(p.SetRecordingFrameRate(0));
    EXPECT_EQ(recorder.calls.front(), "counters 20");
    // The refused rate of 0 must not reach the recorder, so the last call is still the one for
    // rate 1.
    EXPECT_EQ(recorder.calls.back(), "rate 1 skip 29");
}

TEST_F(ProcessorTest, init_photometry_function_gives_one_chain_per_zone)
{
    QVX_SourceProcessor p(1, Edition("BCL"));
    p.SetViewType(kViewTypePhotometry);
    for (int i = 0; i < 3; ++i)
        p.AddStaticZone();
    // Builds the chains from the zones present at this moment, which is why the zones are added
    // first. Deleting a zone afterwards takes its chain along, and deleting the arena takes the
    // rest.
    p.InitPhotometryFunction();
    EXPECT_EQ(p.GetFiberCount(), 3);
    ASSERT_TRUE(p.DeleteZone(0));
    EXPECT_EQ(p.GetFiberCount(), 2);
    p.DeleteArena();
    EXPECT_EQ(p.GetFiberCount(), 0);
}

// Answers with fixed values for running cameras and no experiment. The video configuration is the
// exception: it is copied from the process-wide state at each call, so what a test sets there
// reaches the controller.
class FakeEnvironment : public ITrackModeEnvironment {
public:
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    bool AreCamerasRunning() const override { return true; }
    bool AreFilesActive() const override { return false; }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return false; }
    bool CurrentExperimentHasRecordedSessions() const override { return false; }
    bool AreSessionsViewedAsRecorded() const override { return false; }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
};

TEST_F(ProcessorTest, the_run_state_controller_sees_the_sources_through_their_processors)
{
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    TheVideoConfig().cameraOn[0] = true;
    TheVideoConfig().cameraOn[1] = true;
    FakeEnvironment env;
    CTrackModeController controller(CVantorEdition(), &env);
    // A fixed clock makes the stamp predictable, so the logs can show that both recorders were
    // started and stopped with the same value, 777.
    controller.SetStampClock([] { return LONGLONG(777); });
    FakeRecorder rec0, rec1;
    for (int i : {0, 1}) {
        QVX_Source* s = CreateSource(i);
        s->CreateProcessor(nullptr, nullptr, 640, 480, i);
        s->SetSourceType(kSourceTypeCamera);
        s->GetProcessor()->SetRecorder(i == 0 ? &rec0 : &rec1);
        // The controller is given the processor itself, so mode, arming and recording calls can be
        // checked on the same objects that the source table returns.
        controller.SetSource(i, s->GetProcessor());
    }
    controller.SetMode(CTrackModeController::kModeLeds);
    EXPECT_EQ(GetSourceProcessor(0)->GetTrackingMode(), 2);
    EXPECT_EQ(GetSourceProcessor(1)->GetTrackingMode(), 2);
    controller.SetArmedState(true);
    EXPECT_TRUE(GetSourceProcessor(1)->IsArmed());

    EXPECT_FALSE(controller.IsAnyActiveSourceRecording());
    controller.StartRecordingAll();
    // The fake turns its recording flag on in StartRecordingAt, so this answer has travelled from
    // the recorder through the processor to the controller.
    EXPECT_TRUE(controller.AreAllActiveSourcesRecording());
    controller.StopRecordingAll();
    // Each recording's files are opened before the shared start.
    EXPECT_EQ(rec0.calls, (std::vector<std::string>{"prepare", "start 777", "stop 777"}));
    EXPECT_EQ(rec1.calls, (std::vector<std::string>{"prepare", "start 777", "stop 777"}));
    EXPECT_EQ(controller.GetRecordingFolder(0), "/rec");
}

TEST_F(ProcessorTest, global_queries_follow_the_configuration_and_the_view_types)
{
    SetSourceEdition(Edition("BCL"));
    for (int i = 0; i < 4; ++i)
        CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, i);
    // Four sources exist, but none is active until the configuration selects cameras or files and
    // the matching flag is on.
    EXPECT_EQ(GetFirstActiveSource(), -1);
    TheVideoConfig().configuration = VideoConfiguration::Files;
    TheVideoConfig().fileOn[2] = true;
    TheVideoConfig().fileOn[3] = true;
    EXPECT_EQ(GetFirstActiveSource(), 2);
    EXPECT_EQ(GetFirstFileSource(), 2);
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    // The file flags for 2 and 3 are still set but no longer count, because the camera
    // configuration looks at the camera flags.
    EXPECT_EQ(GetFirstActiveSource(), -1);
    TheVideoConfig().cameraOn[1] = true;
    EXPECT_EQ(GetFirstActiveSource(), 1);

    EXPECT_TRUE(IsBehavioralSource(0));
    EXPECT_FALSE(IsPhotometrySource(0));
    EXPECT_TRUE(IsPhotometrySource(1));
    EXPECT_TRUE(IsPhotometrySource(3));
    EXPECT_FALSE(IsPhotometrySource(5));  // no source
    EXPECT_FALSE(IsBehaviorTrackingSource(2));
    EXPECT_TRUE(GetSource(1)->IsPhotometry());
    EXPECT_EQ(GetSourceDisplayName(0), "Behavioral Source");
    EXPECT_EQ(GetSourceDisplayName(1), "465nm Source");
    EXPECT_EQ(GetSourceDisplayName(2), "560nm Source");
    EXPECT_EQ(GetSourceDisplayName(3), "410nm Source");
    // View 4 has no source; its name falls back to view + 1, without a wavelength.
    EXPECT_EQ(GetSourceDisplayName(4), "Source 5");

    EXPECT_EQ(GetFirstSourceEventCount(), 0);
    // Source 1 is the first active one, the only camera switched on, so its events are the ones
    // counted.
    GetSourceProcessor(1)->AddEvent();
    GetSourceProcessor(1)->AddEvent();
    EXPECT_EQ(GetFirstSourceEventCount(), 2);
    EXPECT_TRUE(HasAnySingleEvent());

    // Behaviour edition: no photometry sources, every source tracks behaviour.
    SetSourceEdition(CVantorEdition());
    // The sources were not made again, so this answer follows the edition in force now and not the
    // one under which they were created.
    EXPECT_FALSE(IsPhotometrySource(1));
    EXPECT_TRUE(IsBehaviorTrackingSource(1));
    EXPECT_EQ(GetSourceDisplayName(0), "Source 1");
}

TEST_F(ProcessorTest, global_event_settings_and_name_checks_reach_the_sources)
{
    GlobalEventSettings().maxWaitTime = 2.5;
    // The value written through GlobalEventSettings is read back from the lists' options, so both
    // lead to the same state. The reset shows this in the other direction and puts the default of
    // 5.0 back for later tests.
    EXPECT_EQ(GlobalEventLists().GetEventOptions().maxWaitTime, 2.5);
    GlobalEventLists().ResetEventOptions();
    EXPECT_EQ(GlobalEventSettings().maxWaitTime, 5.0);

    QVX_SourceProcessor* p = CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    p->AddEvent();
    p->AddEvent();
    // The first argument is the event being checked, which is left out of the search. For event 1
    // the name clashes with event 0; for event 0 it is its own name and counts as unique.
    EXPECT_FALSE(IsEventNameUnique(1, 0, "Event 1.1", 0));
    EXPECT_TRUE(IsEventNameUnique(0, 0, "Event 1.1", 0));
    p->SetEventBitNumber(0, 4);
    EXPECT_TRUE(IsOutputLineInUse(4, 1, 0, 0));
    EXPECT_FALSE(IsOutputLineInUse(4, 0, 0, 0));
}

} // namespace
