// The recorded-events texts against hand-built golden lines: the items a recording offers with
// their value indexes, the event-data header and rows, and the interval lines (an event on only
// in the last frame, still on at the end, and on and off again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantor3/extractor/eventexport.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"

using namespace extract;

namespace {

template <class T>
void Add(SettingsRecordSet& set, const T& record)
{
    settings::ByteWriter w;
    ASSERT_TRUE(record.Write(w));
    set.Append(std::make_unique<SettingsRecord>(T::kId, w.Bytes()));
}

settings::Rec1107 Event(const char* name, int target)
{
    settings::Rec1107 e;
    e.name = name;
    e.target = target;
    return e;
}

} // namespace

TEST(EventExport, items_rows_and_headers_of_a_recording)
{
    DynHeader frame;
    frame.AddFrameTime();
    frame.AddFrameNumber();
    frame.AddEvent2header(2004);
    frame.AddEvent2header(2005);
    frame.AddEvent2header(2004);
    frame.AddEvent2header(2007);
    frame.AddEvent2header(2011);
    frame.MakeBuffers4DynValues();
    frame.SetFrameTime(1.25);
    frame.SetFrameNumber(38);
    frame.SetEventValue(2004, 0, {1, 0.0f, 0.0f});
    frame.SetEventValue(2005, 0, {1, 2.0f, 4.5678f});
    frame.SetEventValue(2004, 1, {0, 0.0f, 0.0f});
    frame.SetEventValue(2007, 0, {1, 0.0f, 0.0f});
    frame.SetEventValue(2011, 0, {0, 0.0f, 0.0f});

    SettingsRecordSet set;
    Add(set, Event("Centre", 0));
    Add(set, Event("Fast", 2));
    Add(set, Event("Loop", 1));
    Add(set, Event("Photo", 6));  // the frames carry no photometry entry: not offered
    settings::Rec1098 comb;
    comb.name = "Both";
    Add(set, comb);
    settings::Rec1086 input;
    input.name = "Lever";
    Add(set, input);

    const std::vector<EventExportItem> items = RecordingEventItems(0, frame, &set);
    ASSERT_EQ(items.size(), 5u);
    const struct {
        const char* label;
        int kind;
        int valueIndex;
    } expected[] = {{"\"Centre\"", 7, 0}, {"\"Fast\"", 9, 0}, {"\"Loop\"", 8, 1}, {"\"Both\"", 15, 0}, {"\"Lever\"", 16, 0}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, expected[i].label);
        EXPECT_EQ(items[i].kind, expected[i].kind) << i;
        EXPECT_EQ(items[i].valueIndex, expected[i].valueIndex) << i << ": zone and sequence events share one count";
    }
    EXPECT_TRUE(RecordingEventItems(1, frame, &set).size() == 3u) << "combinations and inputs only from the behaviour view";

    ExtractFacts facts;
    EXPECT_EQ(EventDataHeader(items, facts),
              "#,Timestamp,\"Centre\",\"Track Length (pix) for Centre\",\"Fast\",\"Track Length (pix) for Fast\","
              "\"Speed (pix/s) for Fast\",\"Loop\",\"Track Length (pix) for Loop\",\"Both\",\"Lever\"\n");
    EXPECT_EQ(EventDataRow({&frame}, items, facts), "38,1.250000,1,,1,,4.568,0,,1,0\n");
    facts.calibrated = true;
    facts.unitsPerPixel = 0.5;
    EXPECT_EQ(EventDataRow({&frame}, items, facts), "38,1.250000,1,,1,,2.284,0,,1,0\n") << "speed scaled by the units per pixel";
}

TEST(EventExport, nth_frame_pulse_is_offered_first_and_marks_every_nth_frame)
{
    DynHeader frame;
    frame.AddFrameTime();
    frame.AddFrameNumber();
    frame.AddEvent2header(2004);
    frame.MakeBuffers4DynValues();
    SettingsRecordSet set;
    Add(set, Event("Centre", 0));
    // Without a pulse interval the pulse is not offered.
    settings::Rec1041 none;
    Add(set, none);
    EXPECT_EQ(RecordingEventItems(0, frame, &set).size(), 1u);

    SettingsRecordSet pulsed;
    settings::Rec1041 sync;
    sync.nFramesBetweenSyncOutputPulses = 3;
    Add(pulsed, sync);
    Add(pulsed, Event("Centre", 0));
    const std::vector<EventExportItem> items = RecordingEventItems(0, frame, &pulsed);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, kNthFrame);
    EXPECT_EQ(items[0].label, "\"Nth Frame\"");
    EXPECT_EQ(items[1].label, "\"Centre\"");
    EXPECT_TRUE(RecordingEventItems(1, frame, &pulsed).size() == 1u) << "the pulse belongs to the behaviour view";

    const ExtractFacts facts;
    EXPECT_EQ(EventDataHeader({items[0]}, facts), "#,Timestamp,\"Nth Frame\"\n");
    // Frames 0, 1, 2, ...: every third (numbers 2, 5, 8) carries the pulse.
    std::string cells;
    for (int n = 0; n < 9; ++n) {
        frame.SetFrameNumber(n);
        frame.SetFrameTime(0.0);
        const std::string row = EventDataRow({&frame}, {items[0]}, facts);
        cells += row.substr(row.size() - 2, 1);
    }
    EXPECT_EQ(cells, "001001001");
    // No interval lines for the pulse.
    IntervalState state;
    EXPECT_EQ(IntervalStep(items[0], true, 0.5, true, state), "");
}

TEST(EventExport, interval_lines)
{
    EventExportItem item;
    item.kind = kZoneEvent;
    item.name = "Centre";
    const struct {
        std::vector<int> states;
        const char* text;
    } cases[] = {
        {{0, 0, 1}, "\"Centre\",0.200000,0.200000\n"},
        {{0, 1, 1}, "\"Centre\",0.100000,0.200000\n"},
        {{1, 0, 1, 1, 0}, "\"Centre\",0.000000,0.000000\n\"Centre\",0.200000,0.300000\n"},
        {{0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        IntervalState state;
        std::string text;
        for (std::size_t f = 0; f < c.states.size(); ++f)
            text += IntervalStep(item, c.states[f] != 0, 0.1 * static_cast<double>(f), f + 1 == c.states.size(), state);
        EXPECT_EQ(text, c.text);
    }
}

namespace {

// A combination record of view 0; an operand's type -1 is none.
settings::Rec1097 Comb(const char* name, int operation, int type1, int n1, int view1, int type2 = -1, int n2 = -1,
                       int view2 = -1)
{
    settings::Rec1097 c;
    c.viewN = 0;
    c.name = name;
    c.operation = operation;
    c.ev1Type = type1;
    c.ev1N = n1;
    c.ev1ViewN = view1;
    c.ev2Type = type2;
    c.ev2N = n2;
    c.ev2ViewN = view2;
    return c;
}

// Frame entries: "In" (2004 #0), "Fast" (2005 #0), "Loop" (2004 #1).
DynHeader ThreeEventFrame()
{
    DynHeader frame;
    frame.AddFrameTime();
    frame.AddFrameNumber();
    frame.AddEvent2header(2004);
    frame.AddEvent2header(2005);
    frame.AddEvent2header(2004);
    frame.AddEvent2header(2010);  // a zone sequence: not a combination's state
    frame.MakeBuffers4DynValues();
    return frame;
}

void SetStates(DynHeader& frame, int n, int in, int fast, int loop)
{
    frame.SetFrameNumber(n);
    frame.SetFrameTime(0.5 * n);
    frame.SetEventValue(2004, 0, {static_cast<std::uint8_t>(in), 0.0f, 0.0f});
    frame.SetEventValue(2005, 0, {static_cast<std::uint8_t>(fast), 1.0f, 2.0f});
    frame.SetEventValue(2004, 1, {static_cast<std::uint8_t>(loop), 0.0f, 0.0f});
    frame.SetEventValue(2010, 0, {1, 0.0f, 0.0f});
}

} // namespace

// A source's own combinations have no frame entry: each is computed from the recorded states of
// its operands by the processor's rule. Golden rows for AND, NOT of a combination, XOR, a cycle
// (a combination met while being computed reads off, in index order), an operand past the
// event list (none), and the combinations that cannot be computed (another view's event, one
// reading such a combination, an event without a frame entry, a global combination, an input).
TEST(EventExport, source_combinations_are_computed_from_the_recorded_operand_states)
{
    constexpr int kEv = 0, kGlobal = 1, kInput = 2, kComb = 3;
    SettingsRecordSet set;
    Add(set, Event("In", 0));
    Add(set, Event("Fast", 2));
    Add(set, Event("Photo", 6));  // no entry in a behaviour recording
    Add(set, Event("Loop", 1));
    Add(set, Comb("In and Fast", 0, kEv, 0, 0, kEv, 1, 0));  // 0
    Add(set, Comb("Not 0", 2, kComb, 0, 0));                  // 1
    Add(set, Comb("In xor Loop", 3, kEv, 0, -1, kEv, 3, -1));  // 2: no view is the own view
    Add(set, Comb("Other view", 1, kEv, 0, 1));                // 3: not offered
    Add(set, Comb("Reads 3", 1, kComb, 3, 0));                 // 4: not offered
    Add(set, Comb("Photo or In", 1, kEv, 2, 0, kEv, 0, 0));    // 5: not offered
    Add(set, Comb("Global", 0, kGlobal, 0, -1, kEv, 0, 0));    // 6: not offered
    Add(set, Comb("Cycle A", 1, kComb, 8, 0, kEv, 0, 0));      // 7
    Add(set, Comb("Cycle B", 2, kComb, 7, 0));                 // 8
    Add(set, Comb("Gone or Fast", 1, kEv, 9, 0, kEv, 1, 0));  // 9: event 9 does not exist
    Add(set, Comb("Input", 1, kInput, 0, -1));                 // 10: not offered

    DynHeader frame = ThreeEventFrame();
    const std::vector<EventExportItem> items = RecordingEventItems(0, frame, &set);
    std::vector<std::string> labels;
    std::vector<int> indexes;
    for (const EventExportItem& it : items) {
        labels.push_back(it.label);
        if (it.kind == kSourceCombination)
            indexes.push_back(it.valueIndex);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"\"In\"", "\"Fast\"", "\"Loop\"", "\"In and Fast\"", "\"Not 0\"",
                                                "\"In xor Loop\"", "\"Cycle A\"", "\"Cycle B\"", "\"Gone or Fast\""}));
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 7, 8, 9}));

    const std::vector<EventExportItem> combs(items.begin() + 3, items.end());
    const ExtractFacts facts;
    EXPECT_EQ(EventDataHeader(combs, facts),
              "#,Timestamp,\"In and Fast\",\"Not 0\",\"In xor Loop\",\"Cycle A\",\"Cycle B\",\"Gone or Fast\"\n");
    const struct {
        int in, fast, loop;
        const char* row;
    } frames[] = {
        {1, 1, 0, "0,0.000000,1,0,1,1,1,1\n"},
        {1, 0, 1, "1,0.500000,0,1,0,1,1,0\n"},
        {0, 0, 0, "2,1.000000,0,1,0,1,1,0\n"},
        {0, 1, 1, "3,1.500000,0,1,1,1,1,1\n"},
    };
    for (int n = 0; n < 4; ++n) {
        SetStates(frame, n, frames[n].in, frames[n].fast, frames[n].loop);
        EXPECT_EQ(EventDataRow({&frame}, combs, facts), frames[n].row) << "frame " << n;
    }

    // The intervals of a combination follow its computed state.
    IntervalState state;
    std::string text;
    const int ins[] = {1, 1, 0, 0};
    const int fasts[] = {1, 0, 0, 1};
    for (int n = 0; n < 4; ++n) {
        SetStates(frame, n, ins[n], fasts[n], 0);
        const bool on = SourceCombinationStates(frame, *combs[0].combinations)[0] != 0;
        text += IntervalStep(combs[0], on, frame.GetTime(), n == 3, state);
    }
    EXPECT_EQ(text, "\"In and Fast\",0.000000,0.000000\n");
}

// The older combination record 1084 has no operand types: a view names an event of that view,
// no view (below 0) a combination of the recording's own. It is read in place of 1097.
TEST(EventExport, older_combination_records_name_events_by_view_and_combinations_without_one)
{
    SettingsRecordSet set;
    Add(set, Event("In", 0));
    Add(set, Event("Fast", 2));
    settings::Rec1084 either;
    either.viewN = 0;
    either.name = "In or Not Fast";
    either.operation = 1;
    either.ev1N = 0;
    either.ev1ViewN = 0;
    either.ev2N = 1;
    either.ev2ViewN = -1;  // combination 1
    Add(set, either);
    settings::Rec1084 notFast;
    notFast.viewN = 0;
    notFast.name = "Not Fast";
    notFast.operation = 2;
    notFast.ev1N = 1;
    notFast.ev1ViewN = 0;
    notFast.ev2N = -1;
    notFast.ev2ViewN = 0;
    Add(set, notFast);
    Add(set, Comb("Newer form", 1, 0, 0, 0));  // ignored while 1084 records are present

    DynHeader frame = ThreeEventFrame();
    const std::vector<EventExportItem> items = RecordingEventItems(0, frame, &set);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2].label, "\"In or Not Fast\"");
    EXPECT_EQ(items[3].label, "\"Not Fast\"");
    const std::vector<EventExportItem> combs(items.begin() + 2, items.end());
    const ExtractFacts facts;
    const struct {
        int in, fast;
        const char* row;
    } frames[] = {{0, 1, "0,0.000000,0,0\n"}, {0, 0, "1,0.500000,1,1\n"}, {1, 1, "2,1.000000,1,0\n"}};
    for (int n = 0; n < 3; ++n) {
        SetStates(frame, n, frames[n].in, frames[n].fast, 0);
        EXPECT_EQ(EventDataRow({&frame}, combs, facts), frames[n].row) << "frame " << n;
    }
}
