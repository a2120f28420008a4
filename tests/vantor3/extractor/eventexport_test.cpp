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
