// The extractor's texts against hand-built golden lines: the items a recording with a zone
// event, a speed event and a global combination offers; the CSV header and rows in pixels and
// calibrated, by the recording's format version; the DVT coordinates scaled to 0..1023.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantor3/extractor/extractdata.h"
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

class ExtractTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.AddFrameTime();
        frame.AddFrameNumber();
        frame.AddPositions(1);
        frame.AddEvent2header(2004);  // the zone event
        frame.AddEvent2header(2005);  // the speed event
        frame.AddEvent2header(2007);  // the global combination
        frame.MakeBuffers4DynValues();
        frame.SetFrameTime(0.5);
        frame.SetFrameNumber(15);
        frame.SetPosition(0, 320.0f, 100.456f);
        frame.SetEventValue(2004, 0, {1, 3.0f, 0.0f});
        frame.SetEventValue(2005, 0, {0, 5.0f, 12.3456f});
        frame.SetEventValue(2007, 0, {1, 0.0f, 0.0f});

        settings::Rec1107 zone;
        zone.index = 0;
        zone.name = "In zone";
        zone.target = 0;
        Add(set, zone);
        settings::Rec1107 speed;
        speed.index = 1;
        speed.name = "Fast";
        speed.target = 2;
        Add(set, speed);
        settings::Rec1098 both;
        both.name = "Both";
        Add(set, both);

        facts.trackingMode = 1;
        facts.frameWidth = 640;
    }

    DynHeader frame;
    SettingsRecordSet set;
    ExtractFacts facts;
};

} // namespace

TEST_F(ExtractTexts, available_items_follow_the_frame_layout_and_the_file_settings)
{
    const std::vector<ExtractItem> items = AvailableItems(frame, &set, facts, 0);
    std::vector<std::string> labels;
    for (const ExtractItem& it : items)
        labels.push_back(it.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Timestamp", "Frame Number", "Center of Gravity",
                                                "EV1.1 \"In zone\", Zone Event", "EV1.2 \"Fast\", Speed Event",
                                                "EC1 \"Both\", Event Comb"}));
    EXPECT_EQ(items[4].kind, kSpeedEvent);
    EXPECT_EQ(items[4].number, 1);
    EXPECT_EQ(items[4].entryIndex, 0) << "the first event of the speed group";
    EXPECT_EQ(items[5].view, -1);

    // A file of an older program defines its events in an older record form.
    SettingsRecordSet older;
    settings::Rec1083 old;
    old.name = "Old";
    old.target = 2;
    Add(older, old);
    const std::vector<ExtractItem> olderItems = AvailableItems(frame, &older, facts, 0);
    ASSERT_EQ(olderItems.size(), 4u);
    EXPECT_EQ(olderItems[3].label, "EV1.1 \"Old\", Speed Event");

    // An event whose entry the frames lack is not offered; LED tracking offers one row per pair.
    DynHeader bare;
    bare.AddFrameTime();
    bare.AddFrameNumber();
    bare.AddPositions(3);
    bare.MakeBuffers4DynValues();
    facts.trackingMode = 2;
    labels.clear();
    for (const ExtractItem& it : AvailableItems(bare, &set, facts, 1))
        labels.push_back(it.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Timestamp", "Frame Number", "LED 1 Coords", "LED 2 Coords", "LED 3 Coords"}));
}

TEST_F(ExtractTexts, csv_header_and_rows_in_pixels_and_calibrated_by_format_version)
{
    const std::vector<ExtractItem> items = AvailableItems(frame, &set, facts, 0);
    EXPECT_EQ(CsvHeader(items, facts),
              "#,Timestamp,Frame_Number,X_pix,Y_pix,EV1.1,EV1.1_Track_Length_pix,EV1.2,EV1.2_Track_Length_pix,"
              "EV1.2_Speed_pix/s,EC1\n");
    EXPECT_EQ(CsvRow(0, frame, items, facts, 2), "1,0.500000,15,320.00,100.46,1,,0,,12.35,1\n");
    EXPECT_EQ(CsvRow(249, frame, items, facts, 3), "250,0.500000,15,320.000,100.456,1,,0,,12.346,1\n");

    // Calibrated coordinates take each axis's own factor (two bars: x 0.1, y 0.2 cm per pixel);
    // a recorded speed, which keeps no direction, takes their mean.
    facts.calibrated = true;
    facts.calibrationUnits = 0;
    facts.unitsPerPixel = 0.1;
    facts.unitsPerPixelX = 0.1;
    facts.unitsPerPixelY = 0.2;
    EXPECT_EQ(CsvHeader(items, facts).substr(0, 33), "#,Timestamp,Frame_Number,X_cm,Y_c");
    const struct {
        std::int32_t version[4];
        const char* speed;  // the speed cell: multiplied, as stored, or empty
    } cases[] = {
        {{4, 0, 0, 0}, "1.23"},
        {{3, 0, 0, 2}, "1.23"},
        {{3, 0, 0, 1}, "12.35"},
        {{2, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        std::copy(std::begin(c.version), std::end(c.version), facts.version);
        EXPECT_EQ(CsvRow(0, frame, items, facts, 2), std::string("1,0.500000,15,32.00,20.09,1,,0,,") + c.speed + ",1\n")
            << c.version[0] << "." << c.version[3];
    }
    facts.calibrationUnits = 1;
    EXPECT_NE(CsvHeader(items, facts).find("EV1.2_Speed_inches/s"), std::string::npos);
}

TEST_F(ExtractTexts, dvt_rows_scale_to_1023_with_32_bit_floats)
{
    EXPECT_EQ(DvtRow(0, frame, facts), "1,0.500000,512,160\n");
    frame.SetPosition(0, 639.0f, -1.0f);
    EXPECT_EQ(DvtRow(1, frame, facts), "2,0.500000,1022,0\n") << "1022.99994 truncated; a lost position gives 0";

    // LEDs: the active ones of the LED tracker record, taking the pairs in turn.
    DynHeader leds;
    leds.AddFrameTime();
    leds.AddFrameNumber();
    leds.AddPositions(2);
    leds.MakeBuffers4DynValues();
    leds.SetPosition(0, 0.0f, 639.0f);
    leds.SetPosition(1, 1.0f, 2.0f);
    facts.trackingMode = 2;
    facts.activeLeds = {false, true, true};
    EXPECT_EQ(DvtRow(0, leds, facts), "1,0.000000,0,1022,1,3\n");
}
