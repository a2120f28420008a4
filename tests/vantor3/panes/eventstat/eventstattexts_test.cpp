// The texts of the statistics table: conditions, objects, live values and headings.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "vantor3/panes/eventstat/eventstattexts.h"

namespace {

// The condition is set after the target, so the value passed in holds whatever SetTarget does to
// that field.
QVX_TrackEvent Event(int target, int condition = QVX_CondAtLeast)
{
    QVX_TrackEvent e;
    e.SetTarget(target);
    e.condition = condition;
    return e;
}

// Describes a source with a single zone at index 0; the lookups return an empty optional for any
// other index, in line with zoneCount. Calibration is left at its default, and the default mode 2
// is the one in which objects are shown as LEDs.
EventStatSourceFacts Facts(int mode = 2)
{
    EventStatSourceFacts f;
    f.trackingMode = mode;
    f.zoneName = [](int i) -> std::optional<std::string> {
        return i == 0 ? std::optional<std::string>("Centre") : std::nullopt;
    };
    f.zoneCode = [](int i) -> std::optional<std::string> {
        return i == 0 ? std::optional<std::string>("F1") : std::nullopt;
    };
    f.zoneCount = 1;
    return f;
}

} // namespace

TEST(EventStatTexts, SpeedConditionInPixelsAndCalibratedUnits)
{
    QVX_TrackEvent e = Event(QVX_EventSpeed);
    // Thresholds are held in pixels and scaled only for the text: 12.345 is shown as 12.3, and
    // times 0.1 it becomes 1.2.
    e.threshold = 12.345;
    EventStatSourceFacts f = Facts();
    EXPECT_EQ(EventStatConditionText(e, f), "Speed >= 12.3 pixel/s");
    f.calibrationUsed = true;
    f.unitsPerPixel = 0.1;
    EXPECT_EQ(EventStatConditionText(e, f), "Speed >= 1.2 cm/s");
    // The units value changes only the unit name; the number still comes from unitsPerPixel.
    f.calibrationUnits = 1;
    e.condition = QVX_CondAtMost;
    EXPECT_EQ(EventStatConditionText(e, f), "Speed <= 1.2 in./s");
    // A negative threshold counts as not set and gives a dash, with calibration in use or not.
    e.threshold = -1.0;
    EXPECT_EQ(EventStatConditionText(e, f), "-");
}

TEST(EventStatTexts, HeadDirectionAndAngleConditions)
{
    QVX_TrackEvent e = Event(QVX_EventHeadDirObject);
    // With an LED chosen the text has only the tolerance, 0.5 radians or 28.6 degrees. With -1 the
    // fixed direction in the threshold is put before it, so pi / 2 shows as 90.0.
    e.activeLed = 0;
    e.angleTolerance = 0.5;
    EXPECT_EQ(EventStatConditionText(e, Facts(2)), "Head Dir Obj (\u00B1 28.6\u00B0)");
    e.activeLed = -1;
    e.threshold = kEventStatPi / 2;
    EXPECT_EQ(EventStatConditionText(e, Facts(2)), "Head Dir Obj (90.0 \u00B1 28.6\u00B0)");
    // In tracking mode 1 the same event has no condition to show and gives a dash.
    EXPECT_EQ(EventStatConditionText(e, Facts(1)), "-");

    QVX_TrackEvent a = Event(QVX_EventConnectionAngle);
    a.threshold = kEventStatPi / 4;
    EXPECT_EQ(EventStatConditionText(a, Facts(3)), "Connection Angle (45.0\u00B0)");
    EXPECT_EQ(EventStatConditionText(a, Facts(1)), "-");
}

TEST(EventStatTexts, ZoneSequencePhotometryConditions)
{
    QVX_TrackEvent z = Event(QVX_EventZone, QVX_CondAbsentFrom);
    z.zone = 0;
    EXPECT_EQ(EventStatConditionText(z, Facts()), "Absent from \"Centre\"");
    z.zone = 5;  // outside the zone list: the cell keeps its text
    EXPECT_EQ(EventStatConditionText(z, Facts()), std::nullopt);
    // No zone chosen gives a dash, which differs from the empty optional for an index outside the
    // list: the dash replaces the text of the cell.
    z.zone = -1;
    EXPECT_EQ(EventStatConditionText(z, Facts()), "-");

    QVX_TrackEvent s = Event(QVX_EventZoneSequence);
    s.zone = 0;
    EventStatSourceFacts f = Facts();
    // The sequence index in the zone field is looked up through sequenceName, so both the count
    // and the lookup are filled in.
    f.sequenceCount = 1;
    f.sequenceName = [](int) { return std::string("Sequence 1"); };
    EXPECT_EQ(EventStatConditionText(s, f), "Seq \"Sequence 1\" completed");

    QVX_TrackEvent p = Event(QVX_EventPhotometry, QVX_CondAtMost);
    // Kind 1 reads dffThreshold and writes "F" with five decimals; kind 0 reads rawThreshold and
    // writes four decimals without the "F". At-most is written "<" here, but "<=" for speed.
    p.thresholdKind = 1;
    p.dffThreshold = 0.000125;
    EXPECT_EQ(EventStatConditionText(p, f), "F < 0.00013");
    p.thresholdKind = 0;
    p.condition = QVX_CondAtLeast;
    p.rawThreshold = 1000.0;
    EXPECT_EQ(EventStatConditionText(p, f), ">= 1000.0000");

    // The zone of this event is held in headDirectionZone, not in zone. Until it is set the text
    // stays without a name.
    QVX_TrackEvent h = Event(QVX_EventHeadDirZone);
    EXPECT_EQ(EventStatConditionText(h, f), "Head Dir Zone");
    h.headDirectionZone = 0;
    EXPECT_EQ(EventStatConditionText(h, f), "Head Dir \"Centre\"");
}

TEST(EventStatTexts, ObjectCellByTrackingMode)
{
    QVX_TrackEvent e = Event(QVX_EventSpeed);
    // LEDs and markers are stored from 0 and shown from 1. Their numbers differ here so that the
    // text shows which field the tracking mode selects.
    e.activeLed = 1;
    e.activeMarker = 2;
    EXPECT_EQ(EventStatObjectText(e, Facts(2)), "LED 2");
    EXPECT_EQ(EventStatObjectText(e, Facts(4)), "Mrk 3");
    EXPECT_EQ(EventStatObjectText(e, Facts(1)), "CG");
    EXPECT_EQ(EventStatObjectText(e, Facts(0)), "-");
    e.useAveragedCG = 1;
    EXPECT_EQ(EventStatObjectText(e, Facts(3)), "ACG");
    e.useAveragedCG = 0;
    e.activeLed = -1;
    // An LED of -1 means none is chosen, so mode 2 has no object to name.
    EXPECT_EQ(EventStatObjectText(e, Facts(2)), "-");

    QVX_TrackEvent p = Event(QVX_EventPhotometry);
    p.zone = 0;
    // Photometry events take the zone code and do not depend on the tracking mode: even mode 0,
    // which gave a dash for speed, shows "F1". A zone without a code gives a dash.
    EXPECT_EQ(EventStatObjectText(p, Facts(0)), "F1");
    p.zone = 3;
    EXPECT_EQ(EventStatObjectText(p, Facts(0)), "-");
}

TEST(EventStatTexts, LiveValuesAtTheirLimits)
{
    struct Case {
        int target;
        double value;
        const char* text;
    };
    // The pairs lie on either side of each limit: -2.0 is already a dash while -1.99999 is shown.
    // 3.1415927 is slightly above pi and still accepted, but 3.2 is not. Head directions may be
    // negative, connection angles may not.
    const Case cases[] = {
        {QVX_EventSpeed, 0.0, "0.000"},
        {QVX_EventSpeed, -0.5, "-"},
        {QVX_EventSpeed, 1.0625, "1.063"},  // halves away from zero, not to even
        {QVX_EventPhotometry, -2.0, "-"},
        {QVX_EventPhotometry, -1.99999, "-1.99999"},
        {QVX_EventHeadDirObject, 3.1415927, "180.000"},
        {QVX_EventHeadDirObject, 3.2, "-"},
        {QVX_EventHeadDirObject, -kEventStatPi / 2, "-90.000"},
        {QVX_EventConnectionAngle, -0.1, "-"},
        {QVX_EventConnectionAngle, kEventStatPi / 2, "90.000"},
    };
    for (const Case& c : cases) {
        QVX_TrackEvent e = Event(c.target);
        e.value = c.value;
        EXPECT_EQ(EventStatValueText(e, true, Facts()), c.text) << c.target << " " << c.value;
    }
    // Calibrated, the speed the evaluator scaled axis by axis is shown, not the pixel speed
    // times one mean factor.
    QVX_TrackEvent speed = Event(QVX_EventSpeed);
    // Scaling the pixel speed by the mean factor would give 1.000, so the expected 1.500 can only
    // come from scaledValue.
    speed.value = 10.0;
    speed.scaledValue = 1.5;
    EventStatSourceFacts cm = Facts();
    cm.calibrationUsed = true;
    cm.unitsPerPixel = 0.1;
    EXPECT_EQ(EventStatValueText(speed, true, cm), "1.500");
    // The calibrated value alone decides: a negative one gives a dash although the pixel speed of
    // 10 is valid.
    speed.scaledValue = -1.0;
    EXPECT_EQ(EventStatValueText(speed, true, cm), "-");
    // This target has no live value, and the empty optional differs from the dash.
    EXPECT_EQ(EventStatValueText(Event(QVX_EventHeadDirZone), true, cm), std::nullopt);
}

TEST(EventStatTexts, ZoneValueNeedsTheObject)
{
    QVX_TrackEvent e = Event(QVX_EventZone, QVX_CondPresentIn);
    // The active field says that the condition holds, not that the object is inside. Active with
    // "absent from" therefore reads "Outside zone", and inactive with it reads "Inside zone".
    // Without an object the field is not used.
    e.active = 1;
    EXPECT_EQ(EventStatValueText(e, false, Facts()), "-");
    EXPECT_EQ(EventStatValueText(e, true, Facts()), "Inside zone");
    e.condition = QVX_CondAbsentFrom;
    EXPECT_EQ(EventStatValueText(e, true, Facts()), "Outside zone");
    e.active = 0;
    EXPECT_EQ(EventStatValueText(e, true, Facts()), "Inside zone");

    QVX_TrackEvent s = Event(QVX_EventZoneSequence);
    EXPECT_EQ(EventStatValueText(s, true, Facts()), "Not started");
    s.sequenceStarted = 1;
    EXPECT_EQ(EventStatValueText(s, true, Facts()), "Started");
    EXPECT_EQ(EventStatValueText(s, false, Facts()), "-");
}

TEST(EventStatTexts, CombinationsAndHeading)
{
    EXPECT_EQ(EventStatCombTypeText(QVX_EventRefSourceComb, 1, false), "Src 2 Comb");
    // The source index is shown from 1 and matters only for source combinations; the global one
    // ignores the -1.
    EXPECT_EQ(EventStatCombTypeText(QVX_EventRefGlobalComb, -1, false), "Global Comb");
    EXPECT_EQ(EventStatCombConditionText(QVX_CombXor), "XOR");
    EXPECT_EQ(EventStatCombConditionText(7), std::nullopt);
    // Without calibration the heading says pixel even though the units value 1 would mean inches.
    EXPECT_EQ(EventStatTrackLengthHeading(false, 1), "Track Length, pixel");
    EXPECT_EQ(EventStatTrackLengthHeading(true, 0), "Track Length, cm");
    EXPECT_EQ(EventStatTrackLengthHeading(true, 1), "Track Length, in.");
}
