/*
 * Checks the text writer by building record sets in memory and comparing its text with golden
 * text. Records pass through RecordStream, which writes them to a memory stream and reads them
 * back, so the writer works on a set that was really read. FillScene gives the shared scene, and
 * Golden gives its text with the lines that depend on the recording version filled in. The
 * parameterised suite compares whole files; the single tests cover missing or doubled records,
 * view numbers, the newest block ids and write errors.
 */
#include "support/temp_dir.h"
#include "vantor3/settings/settingstextwriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace settings;

namespace {

// Text-mode line ends: the golden texts are written with "\n" and compared as CR LF.
std::string Crlf(const std::string& text)
{
    // Meant for text with plain "\n" only; a "\r\n" in the input would come out as "\r\r\n".
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// Takes red, green, blue, the order in which the text shows them: C(255, 128, 128) appears as 255,
// 128, 128.
Rgb C(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

// Collects records one after the other in a single stream; the order of the Add calls is the order
// the writer meets later, which decides which shapes belong to which zone.
class RecordStream {
public:
    // Returns the stream itself so that calls can be chained. The check is an EXPECT because the
    // ASSERT macros return without a value and so fit only void functions.
    template <class T> RecordStream& Add(const T& record)
    {
        EXPECT_TRUE(SettingsRecordSet::WriteRecord(stream_, record));
        return *this;
    }
    // Returns nothing so that ASSERT_FALSE can be used. A failed assertion leaves only this
    // function, and the calling test goes on with what was read.
    void ReadInto(SettingsRecordSet& set)
    {
        // After the Add calls the position is at the end of the stream; without the rewind the set
        // would find no records.
        RewindStream(stream_);
        auto outcome = set.ReadAll(stream_);
        ASSERT_FALSE(outcome.damaged) << outcome.problem.text;
    }

private:
    MemoryStream stream_;
};

// A behaviour view 0 of a recorded file: common block, view info, file settings, one LED, the
// tracking display, an arena with a circle and one static zone (a freehand shape with four
// points, then a circle), one zone sequence, one speed event, one combination and the
// external data sender.
void FillScene(SettingsRecordSet& set, int view = 0)
{
    RecordStream s;
    Rec1000 common;
    common.versionNumber = 42; // the writer shows 30 whatever is stored
    common.numberOfSources = 1;
    common.cameraFramerate = 30;
    common.filePlaySpeed = 1;
    common.trackingMode = 2;
    s.Add(common);

    Rec1004 info;
    // The only value that depends on the parameter. The writer takes the view part of its keys
    // from here: 0 gives ZS1.1, 2 gives ZS3.1.
    info.viewNum = view;
    info.srcType = 0;
    info.numArenas = 1;
    info.arenaTranspar = 0.5f;
    info.numZoneSequences = 1;
    info.numTrackingEvents = 1;
    s.Add(info);

    Rec1008 file;
    // The golden text shows NA in place of this path.
    file.fileName = "C:\\Data\\a.avi";
    // A stored 125 appears as 125 or, read as tenths, as 12.50, depending on the recording
    // version; a version 2 recording shows no such line.
    file.brightness = 125;
    file.contrast = 50;
    s.Add(file);

    // The number passed is the LED count, and each list below has one entry per LED.
    Rec1016 leds(1);
    leds.active = {1};
    leds.targetColor = {C(255, 0, 0)};
    leds.trackColor = {C(0, 255, 0)};
    leds.centGravColor = {C(0, 0, 255)};
    leds.contourColor = {C(1, 2, 3)};
    leds.contourFillColor = {C(4, 5, 6)};
    s.Add(leds);
    // Written for view 0 only; the test with view 2 expects no 1032 block.
    Rec1032 ledMmf(1);
    ledMmf.values = {1};
    s.Add(ledMmf);

    Rec1019 vis;
    vis.showTrack = 1;
    vis.showWholeTrack = 1;
    // The golden line pads this number to three places, so 60 has a blank before it.
    vis.trackPointsToShow = 60;
    vis.showCentGrav = 1;
    vis.centGravSize = 10;
    vis.colorOfAveragedCentGrav = C(255, 255, 0);
    vis.showTrackingWnd = 1;
    vis.colorOfTrackingWnd = C(0, 255, 255);
    vis.colorToFillAllFoundContours = C(1, 1, 255);
    vis.contourTranspar = 0.25f;
    vis.trackTranspar = 0.5f;
    s.Add(vis);

    Rec1022 arena;
    arena.arenaName = "Arena";
    arena.arenaOutline = 1;
    arena.arenaOutlineColor = C(0, 0, 255);
    arena.arenaFillColor = C(128, 128, 255);
    arena.numShapesInArena = 1;
    arena.numZonesInArena = 1;
    s.Add(arena);
    Rec1025 arenaCircle;
    // Owner 0 is the arena; the zone's shapes below have owner 1, the zone's index 0 plus one.
    arenaCircle.owner = 0;
    arenaCircle.operation = 3;
    arenaCircle.x = 100;
    arenaCircle.y = 120;
    arenaCircle.firstSize = 50;
    arenaCircle.secondSize = 50;
    s.Add(arenaCircle);

    // Comes out as a 1023 block, not 1076: for this record the text keeps the older id.
    Rec1076 zone;
    zone.index = 0;
    zone.name = "Zone 1";
    zone.outline = 1;
    zone.fill = 1;
    zone.outlineColor = C(255, 0, 0);
    zone.fillColor = C(255, 128, 128);
    zone.threshold = 10;
    // Counts the freehand shape and the circle. The points record belongs to the freehand shape
    // and is not counted.
    zone.numShapesInZone = 2;
    s.Add(zone);
    Rec1028 freehand;
    freehand.owner = 1;
    freehand.operation = 3;
    s.Add(freehand);
    Rec1029 points(4);
    points.points = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    s.Add(points);
    Rec1025 zoneCircle;
    zoneCircle.owner = 1;
    zoneCircle.operation = 0;
    zoneCircle.x = 10;
    zoneCircle.y = 20;
    zoneCircle.firstSize = 5;
    zoneCircle.secondSize = 5;
    s.Add(zoneCircle);

    // The number passed is the zone count, which the text shows before the index; zoneNumbers has
    // to hold as many entries.
    Rec1030 seq(2);
    seq.index = 0;
    seq.name = "Sequence 1";
    seq.outline = 1;
    seq.outlineColor = C(0, 255, 0);
    seq.fillColor = C(0, 255, 0);
    seq.zoneNumbers = {0, 1};
    s.Add(seq);

    Rec1031 event;
    event.index = 0;
    event.name = "Event 1";
    event.color = C(0, 255, 0);
    event.animation = 1;
    // Target 2 makes the writer label the threshold as speed; with target 3, used in a later test,
    // the label is angle.
    event.target = 2;
    // Threshold and tolerance differ so that the golden text can tell which of them fills the
    // version-dependent line: 12.5 shown again as the time window, or 0.25 as the angle tolerance.
    event.threshold = 12.5;
    event.angleTolerance = 0.25;
    // Stored as 3 and shown as 3.000000 in a 1031 block.
    event.timeThreshold = 3;
    event.activeLED = 0;
    event.activeMarker = -1;
    event.vectorPointsForLED = {0, 1};
    event.vectorPointsForMarkers = {-1, -1};
    event.bitNumber = -1;
    event.pulseDuration = 1.5f;
    s.Add(event);

    Rec1035 comb;
    comb.name = "Comb. 1";
    comb.color = C(255, 0, 255);
    comb.animation = 1;
    comb.operation = 1;
    // ev1N keeps its default, so the combination joins events 0 and 1.
    comb.ev2N = 1;
    comb.bitNumber = 2;
    comb.signalType = 1;
    comb.pulseDuration = 0.5f;
    s.Add(comb);

    Rec1060 sender;
    sender.externalSystem = -1;
    sender.netBiosName = "NoName";
    s.Add(sender);
    s.ReadInto(set);
}

// The blocks of FillScene as the file holds them, with the version-dependent lines marked
// @BRIGHTNESS@ and @EVENTWINDOW@.
const char* const kSceneGolden = R"(//Kortana Application Settings
QVX_1000	//Common settings
30	//Version number
1	//Number of sources
30	//Camera framerate
1	// File play speed
2	//Tracking mode
0	//Independent 3D
QVX_1004	//View info
0	//View num
0	//Src type
1	//Num arenas
0.50	//Arena transpar
1	//Num zone sequences
1	//Num tracking events
QVX_1008	//File settings
NA	//File name
@BRIGHTNESS@QVX_1016	//LED tracker - single LED settings
1	//Max num LED
1	//LED 1 active
255	0	0	//LED 1 target color
0	255	0	//LED 1 track color
0	0	255	//LED 1 cent. grav. color
1	2	3	//LED 1 contour color
4	5	6	//LED 1 contour fill color
QVX_1032	//MMF data for for LED tracking
1	//Max num LED
1	//LED 1 cent. grav. to MMF
QVX_1019	//Tracking visualiz
1	//Show track
1	//Show whole track
 60	//Track points to show
1	//Show cent. grav.
0	//Cent. grav. shape
10	//Cent. grav. size
0	//Show average cent. grav.
255	255	0	//Color of averaged cent. grav.
1	//Show tracking wnd
0	255	255	//Color of tracking wnd
0	//Show contour
0	//Fill contour
0	//Fill all contours
1	1	255	//Color to fill all found contours
0.25	//Contour transpar
0.50	//Track transpar
QVX_1022	//Arena
0	//Arena index
Arena	//Arena name
1	//Arena outline
0	//Arena fill
0	0	255	//Arena outline color
128	128	255	//Arena fill color
0	//Arena grouped
1	//Num shapes in arena
1	//Num zones in arena
QVX_1025	//Circle shape
0	//for arena
3	//Operation
100.000000	120.000000	50.000000	50.000000	0.000000
QVX_1023	//Zone ZS1.1
0	//Zone ZS1.1 index
Zone 1	//Zone ZS1.1 name
1	//Zone ZS1.1 outline
1	//Zone ZS1.1 fill
255	0	0	//Zone ZS1.1 outline color
255	128	128	//Zone ZS1.1 fill color
0	//Zone ZS1.1 grouped
0	//Zone ZS1.1 hidden
10	//Zone ZS1.1 threshold
2	//Num shapes in zone ZS1.1
QVX_1028	//Freehand shape
1	//for zone
3	//Operation
0.000000	//Angle
QVX_1029	//Points in freehand shape
4	//Num point in freehand shape
10.000000	10.000000
20.000000	10.000000
20.000000	20.000000
10.000000	20.000000
QVX_1025	//Circle shape
1	//for zone
0	//Operation
10.000000	20.000000	5.000000	5.000000	0.000000
QVX_1030	//Zone sequence
2	//Seq SQ1.1 number of zones
0	//Seq SQ1.1 index
Sequence 1	//Seq SQ1.1 name
1	//Seq SQ1.1 outline
0	//Seq SQ1.1 fill
0	255	0	//Seq SQ1.1 outline color
0	255	0	//Seq SQ1.1 fill color
0	//Zone 1 of sequence SQ1.1
1	//Zone 2 of sequence SQ1.1
QVX_1031	//Tracking event
0	//Event EV1.1 index
Event 1	//Event EV1.1 name
0	255	0	//Event EV1.1 color
1	//Event EV1.1 animation
2	//Event EV1.1 target
12.500000	//Event EV1.1 speed threshold
@EVENTWINDOW@3.000000	//Event EV1.1 time threshold
0	//Event EV1.1 condition
0	//Event EV1.1 use averaged cent.grav.
0	//Event EV1.1 active LED
-1	//Event EV1.1 active marker
0	1	//Event EV1.1 vector points for LED
-1	-1	//Event EV1.1 vector points for markers
-1	//Event EV1.1 bit number
0	//Event EV1.1 signal type
1.500000	//Event EV1.1 pulse duration
QVX_1035	//Event combination
0	//Comb EC1 index
Comb. 1	//Comb EC1 name
255	0	255	//Comb EC1 color
1	//Comb EC1 animation
1	//Comb EC1 operation
0	//Comb EC1 Ev1 N
0	//Comb EC1 Ev1 View N
1	//Comb EC1 Ev2 N
0	//Comb EC1 Ev2 View N
2	//Comb EC1 bit number
1	//Event EC1 signal type
0.500000	//Event EC1 pulse duration
QVX_1060	//Ext Data Sender Param
-1	// No External system
NoName	// NetBIOS name
)";

// The marks share a line with the text after them, so each replacement brings its own line ends,
// and an empty one removes the line altogether. The line ends are converted last so that the
// inserted lines get CR LF too.
std::string Golden(const std::string& brightness, const std::string& eventWindow)
{
    std::string g = kSceneGolden;
    // 12 is the length of the mark with both @ signs, as 13 is below. If a mark were missing, find
    // would give npos and replace would throw.
    g.replace(g.find("@BRIGHTNESS@"), 12, brightness);
    g.replace(g.find("@EVENTWINDOW@"), 13, eventWindow);
    return Crlf(g);
}

// Binary mode keeps the "\r" characters visible to the comparison. A file that cannot be opened
// gives an empty string.
std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

} // namespace

struct VersionCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    RecordingFileVersion version;
    // Whole lines for brightness and contrast together, each with its "\n", or empty if that
    // version shows neither.
    const char* brightness;
    const char* eventWindow;
};

// Found by GoogleTest through the type's namespace, so it has to stay in the same one as
// VersionCase. Failures then show the case name instead of raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class SettingsTextWriterVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SettingsTextWriterVersions, WritesTheGoldenFileOfThatRecordingVersion)
{
    SettingsRecordSet set;
    FillScene(set);
    SettingsTextWriter writer(set);
    // With -1 no view is chosen by hand. The view then comes from the view info record, as the
    // check for 0 at the end shows.
    writer.SetViewNumber(-1);
    writer.SetFileVersion(GetParam().version);
    norv::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(writer.WriteFile(dir / "scene.txt", &error)) << error;
    EXPECT_EQ(ReadText(dir / "scene.txt"), Golden(GetParam().brightness, GetParam().eventWindow));
    // The text is first written under a temporary name; after a successful write that file must be
    // gone.
    EXPECT_FALSE(std::filesystem::exists(dir / "scene.txt.tmp"));
    EXPECT_EQ(writer.ViewNumber(), 0);
}

// A case holds only the strings that Golden puts in; everything else in the file has to be equal
// for all four versions.
INSTANTIATE_TEST_SUITE_P(
    Versions, SettingsTextWriterVersions,
    ::testing::Values(
        // 3.0.0.0: the stored bytes as integers; the threshold again as the time window.
        VersionCase{"v3_0_0_0", {3, 0, 0, 0}, "125\t//Brightness\n50\t//Contrast\n", "12.500000\t//Event EV1.1 time window\n"},
        // 4.0.0.0 (this system's recorder): tenths with two decimals; the angle tolerance.
        VersionCase{"v4_0_0_0", {4, 0, 0, 0}, "12.50\t//Brightness\n5.00\t//Contrast\n", "0.250000\t//Event EV1.1 angle tolerance\n"},
        // 3.1.0.4: tenths; a revision above 3 shows the angle tolerance.
        VersionCase{"v3_1_0_4", {3, 1, 0, 4}, "12.50\t//Brightness\n5.00\t//Contrast\n", "0.250000\t//Event EV1.1 angle tolerance\n"},
        // 2.x: neither brightness and contrast nor either event line.
        VersionCase{"v2_5_0_1", {2, 5, 0, 1}, "", ""}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// With no 1000 record the title line and common block are left out and the other blocks are still
// written; with two of them the whole text is empty.
TEST(SettingsTextWriter, CommonBlockNeedsExactlyOneRecord)
{
    {
        SettingsRecordSet set;
        RecordStream s;
        Rec1003 experiment;
        experiment.sendingCoordsToNRV = 1;
        s.Add(experiment).ReadInto(set);
        SettingsTextWriter writer(set);
        // The text starts directly with the 1003 block, without the title line.
        EXPECT_EQ(writer.BuildText(),
                  Crlf("QVX_1003\t//Experiment common settings\n1\t//Sending coords to NRV\n0\t//Single or multiple animals\n"));
    }
    {
        SettingsRecordSet set;
        RecordStream s;
        s.Add(Rec1000{}).Add(Rec1000{}).ReadInto(set);
        SettingsTextWriter writer(set);
        EXPECT_EQ(writer.BuildText(), "");
    }
}

// View numbers count from 0 in the record and from 1 in the keys, so view 2 gives ZS3.1, SQ3.1 and
// EV3.1.
TEST(SettingsTextWriter, ViewNumberTwoGivesKeysOfViewThreeAndNoMmfBlocks)
{
    SettingsRecordSet set;
    FillScene(set, 2);
    SettingsTextWriter writer(set);
    std::string text = writer.BuildText();
    EXPECT_NE(text.find("QVX_1023\t//Zone ZS3.1\r\n"), std::string::npos);
    EXPECT_NE(text.find("//Seq SQ3.1 index"), std::string::npos);
    EXPECT_NE(text.find("//Event EV3.1 index"), std::string::npos);
    EXPECT_EQ(text.find("QVX_1032"), std::string::npos);
}

// Without view info a dynamic zone's circle shows its position and angle as 0, and a shape
// whose record is missing ends the zone's shapes.
TEST(SettingsTextWriter, DynamicZoneCircleAndMissingShapes)
{
    SettingsRecordSet set;
    RecordStream s;
    Rec1022 arena;
    // The arena is needed even without shapes, since its record carries the number of zones.
    arena.numShapesInArena = 0;
    arena.numZonesInArena = 1;
    s.Add(arena);
    Rec1077 zone;
    // Index 1 gives the key ending .2. The view part before it is 0, because no view info sets a
    // view.
    zone.index = 1;
    zone.name = "D";
    zone.threshold = 4;
    zone.ledNum = 2;
    zone.markerNum = -1;
    zone.numShapesInZone = 3; // only one follows
    s.Add(zone);
    Rec1025 circle;
    circle.owner = 1;
    // Position 7, 8 and angle 30 are all expected as 0, while the size 9 is kept.
    circle.x = 7;
    circle.y = 8;
    circle.firstSize = 9;
    circle.secondSize = 9;
    circle.angle = 30;
    s.Add(circle);
    // A different record directly after the single circle: the search for the two absent shapes
    // must stop here and leave this record to be written as its own block.
    s.Add(Rec1037{});
    s.ReadInto(set);
    SettingsTextWriter writer(set);
    std::string text = writer.BuildText();
    // Compared as one piece, so a line too many, a line missing or a changed order is found as
    // well. The count line still shows 3 although one shape follows.
    const std::string zoneBlock = Crlf(R"(QVX_1024	Zone ZD0.2
1	//Zone ZD0.2 index
D	//Zone ZD0.2 name
0	//Zone ZD0.2 outline
0	//Zone ZD0.2 fill
0	0	0	//Zone ZD0.2 outline color
0	0	0	//Zone ZD0.2 fill color
4	//Zone ZD0.2 threshold
2	//Zone ZD0.2 LED num
-1	//Zone ZD0.2 Marker num
3	//Num shapes in zone ZD0.2
QVX_1025	//Circle shape
1	//for zone
0	//Operation
0.000000	0.000000	9.000000	9.000000	0.000000
QVX_1037	//Speed window size common settings
)");
    EXPECT_NE(text.find(zoneBlock), std::string::npos) << text;
}

// A set recorded by this system carries the newest ids; the extract keeps them.
TEST(SettingsTextWriter, WritesTheNewestRecordIdsOfThisSystem)
{
    SettingsRecordSet set;
    RecordStream s;
    Rec1101 info;
    // View 1 turns into the 2 in keys such as EV2.1.
    info.viewNum = 1;
    info.cameraFramerate = 30;
    info.numArenas = 0;
    info.numTrackingEvents = 1;
    s.Add(info);
    Rec1110 dvr;
    dvr.outputAvi = 1;
    // Two lines of the DVR block have the same label, "Output Dvt". The expected text therefore
    // covers the block from its start, where this 1 is the fourth value.
    dvr.coordinatesFileKind = 1;
    s.Add(dvr);
    Rec1088 markers;
    markers.maxNumMarkers = 12;
    s.Add(markers);
    // The sizes are stored as two lists but written marker by marker: 5, 50, then 6 for the second
    // marker.
    Rec1089 sizes(2);
    sizes.minSize = {5, 6};
    sizes.maxSize = {50, 60};
    s.Add(sizes);
    Rec1100 vis;
    vis.numberOfTrackPointsToShow = 60;
    vis.colorTrackByZone = 1;
    s.Add(vis);
    Rec1107 event;
    event.name = "Event 1";
    event.target = 3;
    // In the text the angle stays in degrees, 45.000000; the radians are made only when a file is
    // loaded.
    event.threshold = 45;
    event.angleTolerance = 10;
    s.Add(event);
    Rec1098 comb;
    comb.name = "Comb. 1";
    comb.ev1Type = 0;
    comb.ev2Type = 3;
    s.Add(comb);
    Rec1092 options;
    options.interruptEventsIfObjectDisappears = 1;
    options.maxWaitTimeBeforeInterrupting = 5;
    s.Add(options);
    s.ReadInto(set);

    SettingsTextWriter writer(set);
    std::string text = writer.BuildText();
    // Each piece is searched for on its own, so this loop says nothing about the order of the
    // blocks.
    for (const char* expected : {
             "QVX_1101\t//View info\r\n1\t//View num\r\n0\t//Src type\r\n30\t//Camera framerate\r\n",
             "QVX_1110\t//DVR settings\r\n1\t//Output Avi\r\n0\t//Output Dvt\r\n0\t//Output DVT or PVT for MVZ\r\n1\t//Output Dvt\r\n",
             "QVX_1088\t//Marker tracker - general settings\r\n12\t//Max num markers\r\n",
             "5\t//Marker 1 min size\r\n50\t//Marker 1 max size\r\n6\t//Marker 2 min size\r\n",
             "1\t//Color track by zone\r\n",
             "QVX_1107\t//Tracking event\r\n0\t//Event EV2.1 index\r\n",
             "45.000000\t//Event EV2.1 angle threshold\r\n10.000000\t//Event EV2.1 angle tolerance\r\n",
             "3\t//Comb EC1 Ev2 Type\r\n",
             "QVX_1092\t//Common settings for events\r\n",
             "5\t//Max wait time before interrupting\r\n",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(writer.ViewNumber(), 1);

    // The whole event block in the layout the reader of the newest block takes.
    const std::string eventBlock = Crlf(R"(QVX_1107	//Tracking event
0	//Event EV2.1 index
Event 1	//Event EV2.1 name
0	0	0	//Event EV2.1 color
0	//Event EV2.1 animation
3	//Event EV2.1 target
45.000000	//Event EV2.1 angle threshold
10.000000	//Event EV2.1 angle tolerance
0	//Event EV2.1 time threshold in frames
0	//Event EV2.1 condition
0	//Event EV2.1 use averaged cent.grav.
0	//Event EV2.1 active LED
0	//Event EV2.1 active marker
0	//Photo event data source source for View 2
0	0	//Event EV2.1 vector points for LED
0	0	//Event EV2.1 vector points for markers
0	0	//Event EV2.1 LED connections
0	0	//Event EV2.1 Markers connections
0	//Event EV2.1 Head direction to zone - type
0	//Event EV2.1 Head direction zone
0.0	//Event EV2.1 Head direction zone - correction angle
0	//Event EV2.1 Head direction Left LED
0	//Event EV2.1 Head direction Right LED
0	//Event EV2.1 Head direction Neck LED
0	//Event EV2.1 Head direction Nose LED
0	//Event EV2.1 Head direction Left Mrk
0	//Event EV2.1 Head direction Right Mrk
0	//Event EV2.1 Head direction Neck Mrk
0	//Event EV2.1 Head direction Nose Mrk
0	//Event EV2.1 bit number
0	//Event EV2.1 signal type
0.000000	//Event EV2.1 pulse duration
QVX_1098	//Event combination
)");
    EXPECT_NE(text.find(eventBlock), std::string::npos) << text;
}

TEST(SettingsTextWriter, WriteFailuresAreReported)
{
    SettingsRecordSet set;
    FillScene(set);
    SettingsTextWriter writer(set);
    std::string error;

    // A folder that cannot hold the file (its "folder" is a plain file).
    norv::test::TempDir dir;
    { std::ofstream(dir / "plain") << "x"; }
    // A plain file stands where the path needs a folder, so nothing can be created below it,
    // whatever rights the test has.
    EXPECT_FALSE(writer.WriteFile(dir / "plain" / "settings.txt", &error));
    EXPECT_FALSE(error.empty());

    // A read-only folder (only meaningful when the test does not run with root rights).
    if (geteuid() != 0) {
        std::filesystem::create_directory(dir / "ro");
        // 0500 lets the owner list and enter the folder but not create files in it.
        chmod((dir / "ro").c_str(), 0500);
        // Cleared before each attempt, so that the text checked after it comes from that attempt
        // and not from the one before.
        error.clear();
        EXPECT_FALSE(writer.WriteFile(dir / "ro" / "settings.txt", &error));
        EXPECT_FALSE(error.empty());
        // Gives the write permission back for the tests and clean-up that follow.
        chmod((dir / "ro").c_str(), 0700);
    }

    // A full device: the write or the flush fails and is reported.
    std::FILE* full = std::fopen("/dev/full", "wb");
    // /dev/full exists on Linux: it can be opened, but each write to it fails for lack of space.
    // As stdio collects output in a buffer, the failure may show only at the flush.
    ASSERT_NE(full, nullptr);
    error.clear();
    EXPECT_FALSE(writer.WriteTo(full, &error));
    EXPECT_FALSE(error.empty());
    // WriteTo leaves the stream open even after a failure, so the caller closes it.
    std::fclose(full);
}

// An existing file is replaced only once the new text is complete.
TEST(SettingsTextWriter, ReplacesAnExistingFileThroughATemporaryName)
{
    SettingsRecordSet set;
    FillScene(set);
    SettingsTextWriter writer(set);
    norv::test::TempDir dir;
    { std::ofstream(dir / "s.txt") << "old"; }
    std::string error;
    ASSERT_TRUE(writer.WriteFile(dir / "s.txt", &error)) << error;
    // Searching backwards from position 0 tests whether the file starts with the title line, which
    // the text "old" does not.
    EXPECT_EQ(ReadText(dir / "s.txt").rfind("//Kortana Application Settings\r\n", 0), 0u);
}
