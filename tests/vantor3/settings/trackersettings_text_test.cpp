// The trackers, their connections, the visualisation and the recording options in text settings
// files: export, fresh sources, load gives every value back (compared through the getters); a
// golden export; bad values from a file are refused or bounded.
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/settings/settingstextexport.h"
#include "tests/vantor3/settings/textsettings_fixture.h"
#include "tests/vantor3/settings/trackerscene.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace {

using namespace settings_test;

// Tests set options.edition first, since Export and the readers use it, then call MakeSources for
// a default state and BuildTrackers to fill it. State and Export show the same two sources in two
// ways: through the getters and as file text.
class TrackerTextTest : public TextSettingsTest {
protected:
    // Source 0 a behaviour view, source 1 a photometry view, in the three-wavelength edition
    // (it reads connections and sync outputs and writes the photometry visualisation).
    void MakeSources()
    {
        // Processor pointers taken before this call are no longer valid, so the tests fetch them
        // again after each MakeSources.
        DestroyAllSources();
        CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        QVX_Source* s1 = CreateSource(1);
        s1->SetViewType(kViewTypePhotometry);
        s1->CreateProcessor(nullptr, nullptr, 640, 480, 1);
        // These settings are global and outlive the sources. Without the reset the values of the
        // previous scene would still be there, and a load that skipped them would look correct.
        for (int v = 0; v < kVisualizViewCount; ++v) {
            g_VisualizStruct[v].SetDefaults();
            g_VisualizPhotoStruct[v].SetDefaults();
        }
        ClearScene(2);
    }

    void BuildTrackers() { BuildTrackerScene(*P(), *GetSourceProcessor(1)); }

    // The 2 is the number of sources made by MakeSources.
    std::string Export() { return SettingsTextExporter().BuildText(2, options.edition); }
    std::string State() { return Snapshot(*P()) + "photo " + PhotoSnapshot(*GetSourceProcessor(1)); }

    // Header and blocks read straight into the live sources, without clearing the scene.
    void ReadDirect(const std::string& text, bool checkPass)
    {
        std::FILE* f = std::fopen(Write(text).c_str(), "rb");
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with
        // whatever state it has.
        ASSERT_NE(f, nullptr);
        // The edition and both flags are set after Reset, so the reset cannot undo them.
        reader.Reset();
        reader.SetEdition(options.edition);
        reader.applyScene = 1;
        reader.checkPass = checkPass ? 1 : 0;
        int n = 0, mode = 0;
        // The header has to be read first: it leaves the file position at the first block, where
        // ReadBlocks goes on.
        reader.ReadHeader(f, n, mode);
        reader.ReadBlocks(f);
        std::fclose(f);
    }
};

// The state is compared through the getters and then the export is compared as text, so a value
// that Snapshot does not read can still be caught by the second comparison.
TEST_F(TrackerTextTest, RoundTripOfTrackersConnectionsVisualisationAndOptions)
{
    options.edition = *CVantorEdition::Parse("BCL");
    MakeSources();
    BuildTrackers();
    const std::string before = State();
    const std::string text = Export();
    const std::string path = Write(text);

    // Fresh processors and drawing settings: everything below comes from the file.
    MakeSources();
    // Makes sure the new sources really lost the scene; otherwise the comparison after the load
    // could pass without anything being read.
    ASSERT_NE(State(), before);
    ASSERT_TRUE(LoadTextSettingsFile(reader, path, options, current));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Export(), text);
}

// The LED schedule of a photometry view, written from the processor's values, is read back; a
// switching value other than 0 or 1 keeps the mode and still takes the times.
TEST_F(TrackerTextTest, PhotometryLedScheduleRoundTrip)
{
    options.edition = *CVantorEdition::Parse("BCL");
    MakeSources();
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    // Mode 1 differs from the mode 0 of a fresh source, checked further down, and both times have
    // exact binary values.
    p->SetLedMode(1);
    p->SetLedTimeOn(2.5f);
    p->SetLedTimeOff(7.25f);
    // values is declared before the exporter that gets its address, so it is destroyed after the
    // exporter.
    ProcessorRecordValues values;
    SettingsTextExporter exporter;
    exporter.SetValues(&values, false);
    const std::string text = exporter.BuildText(2, options.edition);
    // Without this check a missing block would first show up as wrong values after the load, far
    // from its cause.
    ASSERT_NE(text.find("QVX_1111"), std::string::npos);
    const std::string path = Write(text);

    MakeSources();
    // The old pointer belongs to a source that MakeSources has destroyed.
    p = GetSourceProcessor(1);
    ASSERT_EQ(p->GetLedMode(), 0);
    ASSERT_TRUE(LoadTextSettingsFile(reader, path, options, current));
    EXPECT_EQ(p->GetLedMode(), 1);
    EXPECT_FLOAT_EQ(p->GetLedTimeOn(), 2.5f);
    EXPECT_FLOAT_EQ(p->GetLedTimeOff(), 7.25f);
    EXPECT_EQ(exporter.BuildText(2, options.edition), text);

    // Both edits replace as many characters as they remove, one for the mode and eight for the
    // time. The matched texts include the line's remark, so the same number elsewhere in the file
    // is not hit.
    std::string odd = text;
    const std::string scheduled = "1\t//Scheduled LED for View 2";
    const size_t at = odd.find(scheduled);
    ASSERT_NE(at, std::string::npos);
    odd.replace(at, 1, "7");
    const std::size_t on = odd.find("2.500000\t//Photo LED time ON");
    ASSERT_NE(on, std::string::npos);
    odd.replace(on, 8, "4.000000");
    // Starts from mode 1, so that neither taking the 7 nor falling back to 0 could pass for
    // keeping the mode.
    p->SetLedMode(1);
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(odd), options, current));
    p = GetSourceProcessor(1);
    EXPECT_EQ(p->GetLedMode(), 1);
    EXPECT_FLOAT_EQ(p->GetLedTimeOn(), 4.0f);
}

TEST_F(TrackerTextTest, LoadedTrackerBlocksRedrawTheTracksAndRetrackTheFrameOnShow)
{
    options.edition = *CVantorEdition::Parse("BCL");
    MakeSources();
    BuildTrackers();
    const std::string path = Write(Export());
    MakeSources();
    // Stands in for the tracker: it counts the calls by tracking mode, tracks nothing and reports
    // false.
    struct CountingHooks : QVX_TrackerHooks {
        std::map<int, int> retracks;  // by tracking mode
        int redraws = 0;
        bool RetrackCurrentFrame(QVX_SourceProcessor&, int mode) override
        {
            ++retracks[mode];
            return false;
        }
        void RedrawTracks(QVX_SourceProcessor&, bool) override { ++redraws; }
    } hooks;
    P()->SetTrackerHooks(&hooks);
    const bool loaded = LoadTextSettingsFile(reader, path, options, current);
    // The hooks are taken off before the result is asserted. A failed ASSERT leaves the test at
    // once, and the processor would be left with a pointer to a local object that no longer
    // exists.
    P()->SetTrackerHooks(nullptr);
    ASSERT_TRUE(loaded);
    // The body, LED and marker colours each redraw the track; the LED and marker blocks end
    // with a retrack of the frame on show, which a played file then processes again.
    EXPECT_GE(hooks.redraws, 3);
    // Mode 2 is the LED mode. For the markers, modes 3 and 4 are added because a retrack in either
    // will do. A mode that was never called reads as 0, since the map creates the missing entry.
    EXPECT_GE(hooks.retracks[2], 1);
    EXPECT_GE(hooks.retracks[3] + hooks.retracks[4], 1);
    EXPECT_TRUE(P()->TakeShownFrameStale());
}

TEST_F(TrackerTextTest, GoldenExportOfTheTrackerBlocks)
{
    options.edition = *CVantorEdition::Parse("BCL");
    MakeSources();
    BuildTrackers();
    const std::string text = Export();
    // The line after "Show whole track" begins with a space.
    EXPECT_NE(text.find("0\t//Show whole track\r\n 45\t//Number of track points"), std::string::npos);
    // The directory comes from a macro set by the build, so the fixture is found whatever the
    // working directory is.
    const auto fixture = std::filesystem::path(NORV_SETTINGS_FIXTURES) / "tracker_export.txt";
    // With the variable set, the export is written first and then compared with itself, so that
    // run passes as long as the file can be written. The temporary stream is closed at the end of
    // the statement, before the file is opened for reading.
    if (std::getenv("NORV_UPDATE_GOLDEN"))  // regenerates the fixture after a reviewed change
        std::ofstream(fixture, std::ios::binary) << text;
    // Binary mode keeps the \r\n line ends, which are part of the comparison.
    std::ifstream in(fixture, std::ios::binary);
    ASSERT_TRUE(in) << "fixture missing";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}

// The same text is read twice. The second reading, which does apply the values, shows that the
// text would change a fresh state, so the unchanged state after the check pass means something.
TEST_F(TrackerTextTest, CheckPassChangesNoTrackerSetting)
{
    options.edition = *CVantorEdition::Parse("BCL");
    MakeSources();
    BuildTrackers();
    const std::string text = Export();
    MakeSources();
    const std::string fresh = State();
    ReadDirect(text, true);
    EXPECT_EQ(State(), fresh);
    ReadDirect(text, false);
    EXPECT_NE(State(), fresh);
}

// A short view block for view 0, put before the blocks under test so that they go to source 0. Its
// lines end with \n alone while exported files use \r\n, so the reader has to accept both. The
// arena transparency test searches for the "0.5" line, so a change there has to be made in both
// places.
const char* kView = "//Q 1101 View info\n0\t//View num\n0\t//Src type\n0\t//Camera framerate\n0\t//Num arenas\n"
                    "0.5\t//Arena transpar\n0\t//Num zone sequences\n0\t//Num tracking events\n";

// One file fragment with the edition it is read in. check gets the processor of source 0 after the
// load.
struct BadValueCase {
    const char* name;
    const char* edition;
    std::string blocks;
    std::function<void(QVX_SourceProcessor&)> check;
};

// Appends n lines to the prefix, each made from its index and closed with \n; with n = 0 the
// prefix comes back unchanged.
std::string Lines(const std::string& prefix, int n, const std::function<std::string(int)>& line)
{
    std::string s = prefix;
    for (int i = 0; i < n; ++i)
        s += line(i) + "\n";
    return s;
}

TEST_F(TrackerTextTest, BadValuesFromAFileAreBoundedOrRefused)
{
    // A grey made from the line's index, "7\t7\t7" for 7, so the loaded colour tells which line it
    // was read from.
    const auto rgb = [](int i) { return std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(i); };
    const std::vector<BadValueCase> cases = {
        {"LedCountAboveThreeKeepsTheFollowingBlockInStep", "BCL",
         Lines("//Q 1016 LED single\n5\n", 5, [](int i) { return std::to_string(i % 2); }) +
             Lines("", 25, [&](int i) { return rgb(i); }) +
             "//Q 1073 LED general\n3\n0\n0\n33\n444\n150\n",
         [](QVX_SourceProcessor& p) {
             EXPECT_FALSE(p.IsLedActive(0));
             EXPECT_TRUE(p.IsLedActive(1));
             EXPECT_FALSE(p.IsLedActive(2));
             EXPECT_EQ(p.GetLedTargetColor(2), (QVX_Rgb{2, 2, 2}));
             EXPECT_EQ(p.GetLedTrackColor(0), (QVX_Rgb{5, 5, 5}));  // the second list starts after five lines
             // The fill colours are the fifth list: 4 * 5 + 2 = 22 for LED 2. Steps of three lines
             // instead of five would give 14.
             EXPECT_EQ(p.GetLedContourFillColor(2), (QVX_Rgb{22, 22, 22}));
             // 33 and 150 come from the block after the surplus lines, which shows that the reader
             // was still in step.
             EXPECT_EQ(p.GetLedMinArea(), 33);
             EXPECT_EQ(p.GetLedThreshold(1), 150);
         }},
        {"MarkerCountAboveTwelveKeepsTheFollowingBlockInStep", "BCL",
         Lines("//Q 1018 Marker single\n14\n", 14, [](int) { return "1"; }) +
             Lines("", 14, [&](int i) { return rgb(i); }) + Lines("", 14, [](int i) { return std::to_string(100 + i); }) +
             Lines("", 56, [&](int i) { return rgb(i); }) + "//Q 1088 Marker general\n12\n1\n5\n",
         [](QVX_SourceProcessor& p) {
             // Marker 11 is the last one that exists; the lines for 12 and 13 are read and
             // dropped. Its threshold is 100 + 11 = 111, and the CG list starts at grey 14 because
             // it follows fourteen track colours.
             EXPECT_TRUE(p.IsMarkerActive(11));
             EXPECT_EQ(p.GetMarkerTargetColor(11), (QVX_Rgb{11, 11, 11}));
             EXPECT_EQ(p.GetMarkerThreshold(11), 111);
             EXPECT_EQ(p.GetMarkerTrackColor(0), (QVX_Rgb{0, 0, 0}));
             EXPECT_EQ(p.GetMarkerCGColor(0), (QVX_Rgb{14, 14, 14}));
             EXPECT_EQ(p.GetMarkerDetailFilter(), 5);
         }},
        {"ConnectionElementsOutsideTheObjectsAreNone", "BCL",
         "//Q 1063 LED Connection\n4\nHead\n7\n3\n1\t2\t3\n"
         "//Q 1062 Mrk Connection\n2\nTail\n13\n12\n4\t5\t6\n"
         "//Q 1062 Mrk Connection\n3\nNeck\n0\n-4\n4\t5\t6\n",
         [](QVX_SourceProcessor& p) {
             ASSERT_EQ(p.GetLedConnections().GetCount(), 1);
             EXPECT_EQ(p.GetLedConnections().GetConnectionId(0), 4);
             EXPECT_EQ(p.GetLedConnections().GetConnectionName(0), "Head");
             // The file counts objects from 1. The LED ends 7 and 3 become none and index 2, since
             // there are three LEDs; the marker ends 13 and 12 become none and index 11. 0 and -4
             // give none as well.
             EXPECT_EQ(p.GetLedConnections().GetConnectionMarker1(0), -1);
             EXPECT_EQ(p.GetLedConnections().GetConnectionMarker2(0), 2);
             ASSERT_EQ(p.GetMarkerConnections().GetCount(), 2);
             EXPECT_EQ(p.GetMarkerConnections().GetConnectionMarker1(0), -1);
             EXPECT_EQ(p.GetMarkerConnections().GetConnectionMarker2(0), 11);
             EXPECT_EQ(p.GetMarkerConnections().GetConnectionMarker1(1), -1);
             EXPECT_EQ(p.GetMarkerConnections().GetConnectionMarker2(1), -1);
         }},
        {"ConnectionsNeedTheirEditions", "BC", "//Q 1063 LED Connection\n4\nHead\n1\n3\n1\t2\t3\n",
         [](QVX_SourceProcessor& p) { EXPECT_EQ(p.GetLedConnections().GetCount(), 0); }},
        {"OutOfRangeValuesKeepTheSetting", "BCL",
         "//Q 1073 LED general\n3\n1\n0\n10\n10000\n300\n"
         "//Q 1065 Marker advanced\n1\n400\n-1\n50\n256\n60\n7\n"
         "//Q 1045 Whole body\n0\n10\n3\n0\n0\n5\n1\n0\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n"
         "//Q 1072 Whole body\n2\n10\n3\n0\n0\n5\n6\n1\n0\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n"
         "//Q 1100 Tracking visualiz\n1\n1\n0\n1\n1\n1\n9\n10\n1\n1 1 1\n1\n1 1 1\n0\n0\n0\n1 1 1\n1\n0.5\n0.5\n"
         "//Q 1010 Calib settings\n1\n7\n9\n1 2 3\n"
         "//Q 1110 DVR\n1\n0\n1\n5\n0\n0\n1\n1\n1 1 1\n0\n4\n1 1 1\n0\n2\n1 1 1\n",
         [](QVX_SourceProcessor& p) {
             // The file's 300 does not fit, so the threshold stays at its default of 130.
             EXPECT_EQ(p.GetLedThreshold(0), 130);
             // Marker 1 of the file is index 0 here. Hue 400 and tolerances -1 and 256 are refused
             // one by one, while the saturation of 50 between them is taken.
             EXPECT_EQ(p.GetMarkerHue(0), 0);
             EXPECT_EQ(p.GetMarkerHueTolerance(0), 20);
             EXPECT_EQ(p.GetMarkerSaturation(0), 50);
             EXPECT_EQ(p.GetMarkerSaturationTolerance(0), 20);
             EXPECT_EQ(p.GetContourTreatment(), 3);      // 1045 refuses 3, 1072 applies it
             EXPECT_EQ(p.GetObjectBackgroundType(), 0);  // 1072 refuses 2
             // The area comes from the same block whose background type was refused: a bad value
             // costs only its own setting, not the rest of its block.
             EXPECT_EQ(p.GetBodyMaxArea(), 6);
             EXPECT_EQ(p.GetTrackPointCount(), 60);  // 0 track points refused
             EXPECT_EQ(p.GetCGShape(), 0);
             EXPECT_FLOAT_EQ(p.GetContourTransparency(), 0.5f);
             // Units 7 and type 9 are refused, but the flag before them, which turns the
             // calibration on, is applied.
             EXPECT_EQ(p.GetCalibrationUnits(), 0);
             EXPECT_EQ(p.GetCalibrationType(), 0);
             EXPECT_TRUE(p.IsScaleCalibrationUsed());
             // Kind 5 is refused, while the analysis flag on the line before it is taken.
             EXPECT_EQ(p.GetCoordinateFileKind(), 0);
             EXPECT_TRUE(p.IsCoordinateFileForAnalysis());
         }},
        {"DvtOutputFollowsThePhotometryEdition", "BCL",
         "//Q 1109 DVR\n1\n0\n0\n0\n1\n1\n1 1 1\n0\n4\n1 1 1\n0\n2\n1 1 1\n",
         [](QVX_SourceProcessor& p) { EXPECT_TRUE(p.IsDvtOutputOn()); }},
        {"BehaviourEditionKeepsTheFilesDvtOutput", "BC",
         "//Q 1110 DVR\n1\n1\n0\n0\n0\n0\n1\n1\n1 1 1\n0\n4\n1 1 1\n0\n2\n1 1 1\n",
         [](QVX_SourceProcessor& p) { EXPECT_TRUE(p.IsDvtOutputOn()); }},
        {"SyncIntervalIsClamped", "BCL", "//Q 1041 Sync\n1\n25\n1\n",
         [](QVX_SourceProcessor& p) { EXPECT_EQ(p.GetSyncPulseInterval(), 10); }},
    };
    for (const BadValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        options.edition = *CVantorEdition::Parse(c.edition);
        // Fresh sources for each case, so that no value from the previous case can satisfy a
        // check.
        MakeSources();
        ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kView + c.blocks + "//Q 1039 Frame\n640\n480\n"),
                                         options, current));
        c.check(*P());
    }
}

// Damages a full export at four places per round and loads it. The values are not compared with
// anything; the test asks only that they stay in range and that no source is left in the loading
// state.
TEST_F(TrackerTextTest, FuzzedTrackerBlocksStayBoundedAndNeverLeaveASourceLoading)
{
    options.edition = *CVantorEdition::Parse("BCL");
    MakeSources();
    BuildTrackers();
    std::vector<std::string> lines;
    std::string cur;
    for (char c : Export()) {
        // The line end stays with its line, so joining the lines again gives the export unchanged.
        cur += c;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        }
    }
    // A fixed seed makes the rounds the same on each run, so a failure can be repeated.
    std::uint32_t seed = 4711;
    // The multiplication wraps at 32 bits, which is well defined for unsigned numbers. The lowest
    // eight bits are dropped because in such a generator they repeat after short periods, and the
    // small remainders taken below would repeat with them.
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    for (int round = 0; round < 150; ++round) {
        std::vector<std::string> m = lines;
        for (int k = 0; k < 4; ++k) {
            // The first eight lines are never touched. The size is taken anew on each step,
            // because a deletion or insertion changes it.
            const std::size_t i = 8 + rnd() % (m.size() - 8);
            switch (rnd() % 4) {
            case 0: m.erase(m.begin() + static_cast<long>(i)); break;
            // A number from -1000000 to 999999, far outside most settings. The next case draws 0
            // to 29, which often passes as a valid value, count or flag in the wrong place.
            case 1: m[i] = std::to_string(static_cast<int>(rnd() % 2000000) - 1000000) + "\n"; break;
            case 2: m[i] = std::to_string(static_cast<int>(rnd() % 30)) + "\n"; break;
            default: m.insert(m.begin() + static_cast<long>(i), m[i]); break;
            }
        }
        std::string text;
        for (auto& l : m)
            text += l;
        MakeSources();
        // The result is ignored on purpose: a damaged file may be refused or loaded in part, and
        // the conditions below must hold either way.
        LoadTextSettingsFile(reader, Write(text), options, current);
        ASSERT_FALSE(IsSourceLoading(0));
        ASSERT_FALSE(IsSourceLoading(1));
        QVX_SourceProcessor& p = *P();
        for (const CMrkConnect* list : {&p.GetLedConnections(), &p.GetMarkerConnections()}) {
            // The getter returns a reference to the same list on each call, so comparing addresses
            // tells LEDs, with three objects, from markers, with twelve.
            const int limit = list == &p.GetLedConnections() ? 3 : 12;
            for (int c = 0; c < list->GetCount(); ++c) {
                ASSERT_GE(list->GetConnectionMarker1(c), -1);
                ASSERT_LT(list->GetConnectionMarker1(c), limit);
                ASSERT_GE(list->GetConnectionMarker2(c), -1);
                ASSERT_LT(list->GetConnectionMarker2(c), limit);
            }
        }
        ASSERT_GE(p.GetCGShape(), 0);
        ASSERT_LE(p.GetCGShape(), 4);
        // The same upper limit to which the bad-value test sees an interval of 25 reduced.
        ASSERT_LE(p.GetSyncPulseInterval(), 10);
        for (int i = 0; i < 12; ++i)
            ASSERT_LE(p.GetMarkerHue(i), 360);
    }
}

TEST_F(TrackerTextTest, TrackingScansCompareTheActiveObjectsAndTheMotionMeasure)
{
    // expected is the result of the scan: 0 when the file agrees with the processor, 1 when it
    // differs, 2 when it holds no block for the mode.
    struct Case {
        const char* edition;
        int mode;
        std::string block;
        int expected;
    };
    // This agrees with the processor set up below, where LEDs 0 and 2 are active; the marker text
    // agrees with marker 0 alone being active.
    const std::string leds = "//Q 1016 LED single\n3\n1\n0\n1\n";
    const std::string markers = "//Q 1018 Marker single\n2\n1\n0\n";
    const Case cases[] = {
        {"BCL", 2, leds, 0},
        {"BCL", 2, "//Q 1016 LED single\n3\n1\n1\n1\n", 1},
        {"BCL", 3, markers, 0},
        {"BCL", 3, "//Q 1018 Marker single\n2\n0\n0\n", 1},
        {"BC", 3, "//Q 1018 Marker single\n2\n0\n1\n", 0},  // this edition does not compare markers
        {"BCE", 3, "//Q 1018 Marker single\n2\n0\n1\n", 1},  // Orbin-linked: the first five are compared
        {"BCL", 1, "//Q 1045 Body\n0\n0\n0\n0\n0\n0\n1\n", 0},
        {"BCL", 1, "//Q 1014 Body\n0\n0\n0\n0\n0\n0\n", 1},
        {"BCL", 2, "//Q 1039 Frame\n640\n480\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        options.edition = *CVantorEdition::Parse(c.edition);
        MakeSources();
        QVX_SourceProcessor& p = *P();
        p.SetLedActive(0, true);
        p.SetLedActive(2, true);
        p.SetMarkerActive(0, true);
        p.SetMotionMeasureOn(true);
        // The text ends right after the block under test, so the scan also has to cope with the
        // end of the file.
        std::FILE* f = std::fopen(Write(std::string(kHeader) + kView + c.block).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        reader.Reset();
        reader.SetEdition(options.edition);
        reader.checkPass = 1;
        int n = 0, mode = 0;
        // Moves past the header; the scan starts from the position it leaves.
        reader.ReadHeader(f, n, mode);
        EXPECT_EQ(reader.CheckTrackingSettings(f, c.mode), c.expected);
        std::fclose(f);
    }
}

// The view block's arena transparency is that of the whole display's arena layer: all eight
// views' settings take it, not only the block's view.
TEST_F(TrackerTextTest, ArenaTransparencyOfTheViewBlockReachesAllEightViews)
{
    options.edition = *CVantorEdition::Parse("BCL");
    for (QVX_VisualizStruct& v : g_VisualizStruct)
        v.SetDefaults();
    std::string view = kView;
    // Swaps the three characters at the start of the match. If the text were missing, replace
    // would throw, so the test cannot go on with the old value by mistake.
    view.replace(view.find("0.5\t//Arena"), 3, "0.2");
    ReadDirect(std::string(kHeader) + view, false);
    for (int k = 0; k < kVisualizViewCount; ++k)
        EXPECT_FLOAT_EQ(g_VisualizStruct[k].arenaTransparency, 0.2f) << "view " << k;
    // The settings are global and would carry 0.2 into the tests that follow.
    for (QVX_VisualizStruct& v : g_VisualizStruct)
        v.SetDefaults();
}

TEST_F(TrackerTextTest, ActiveLedsAndMarkersReachTheReconstructionInTheirTrackingMode)
{
    options.edition = *CVantorEdition::Parse("BCL");
    CMetr3D metr;
    reader.Set3DTargets(nullptr, &metr);
    // The blank lines take the place of the values the reader expects after the flags: five colour
    // lists of three LEDs make 15. For two markers it is the target colour, the threshold and four
    // drawing colours, six lists of two, so 12.
    const std::string leds = "//Q 1016 LED single\n3\n1\n0\n1\n" + std::string(15, '\n');
    const std::string markers = "//Q 1018 Marker single\n2\n0\n1\n" + std::string(12, '\n');
    P()->SetTrackingMode(3);  // not the LED mode: the LEDs leave the reconstruction alone
    ReadDirect(std::string(kHeader) + kView + leds, false);
    EXPECT_FALSE(metr.observations[0][0].present);
    P()->SetTrackingMode(2);
    ReadDirect(std::string(kHeader) + kView + leds, false);
    EXPECT_TRUE(metr.observations[0][0].present);
    EXPECT_FALSE(metr.observations[0][1].present);
    EXPECT_TRUE(metr.observations[0][2].present);
    P()->SetTrackingMode(4);
    ReadDirect(std::string(kHeader) + kView + markers, false);
    // LED 0 was present a moment ago, so the marker block has to clear entries as well as set
    // them.
    EXPECT_FALSE(metr.observations[0][0].present);
    EXPECT_TRUE(metr.observations[0][1].present);
}

// The same one-bar calibration is loaded twice, once with its type selected and once with the
// other, to show that only the type in use rescales the speed threshold.
TEST_F(TrackerTextTest, CalibrationOfTheTypeInUseScalesSpeedThresholds)
{
    options.edition = *CVantorEdition::Parse("BC");
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        MakeSources();
        QVX_SourceProcessor& p = *P();
        // The event has to exist before its target and threshold can be set by index.
        p.AddEvent();
        p.SetEventTarget(0, QVX_EventSpeed);
        p.SetEventThreshold(0, 10.0);  // pixels per second
        ReadDirect(std::string(kHeader) + kView + "//Q 1010 Calib\n1\n0\n" + std::to_string(type) +
                       "\n1 2 3\n//Q 1011 One bar\n0\t0\t100\t0\n50\n",
                   false);
        if (type == 0) {
            // 50 units over 100 pixels: 10 pixels per second are 5 units per second.
            EXPECT_DOUBLE_EQ(p.GetMeanUnitsPerPixel(), 0.5);
            EXPECT_DOUBLE_EQ(p.GetEventScaledSpeedThreshold(0), 5.0);
            EXPECT_TRUE(p.IsCalibrationChanged());
        } else {
            // The bar is stored although its type is not in use, but the scaled threshold stays at
            // 0 and no change of calibration is reported.
            EXPECT_EQ(p.GetOneBarEnds(), (std::array<int, 4>{0, 0, 100, 0}));
            EXPECT_DOUBLE_EQ(p.GetEventScaledSpeedThreshold(0), 0.0);
            EXPECT_FALSE(p.IsCalibrationChanged());
        }
    }
}

TEST_F(TrackerTextTest, StoredCameraSettingsTakeTheCameraBlocks)
{
    options.edition = *CVantorEdition::Parse("BC");
    MakeSources();
    QVX_SourceProcessor& p = *P();
    const std::string c1079 = "//Q 1079 FireFly color\n30\n640\n480\n12\n1\n300\n55\n66\n4.5\n";
    const std::string c1081 = "//Q 1081 FireFly mono\n60\n752\n480\n3\n0\n100\n2.25\n";
    // Without stored settings the block is consumed: the next block is still read.
    ReadDirect(std::string(kHeader) + kView + c1079 + "//Q 1087 Jitter\n1\n", false);
    EXPECT_FALSE(p.HasStoredCameraSettings());
    EXPECT_TRUE(p.IsJitterDetectionOn());
    // Storing a default structure is enough: from here on the processor has stored settings, and
    // the same block now fills them.
    p.SetStoredCameraSettings(QVX_StoredCameraSettings{});
    ReadDirect(std::string(kHeader) + kView + c1079, false);
    QVX_StoredCameraSettings s;
    ASSERT_TRUE(p.GetStoredCameraSettings(s));
    EXPECT_EQ(s.gain, 12);
    EXPECT_EQ(s.whiteBalanceRed, 55);
    EXPECT_FLOAT_EQ(s.shutter, 4.5f);
    // The monochrome block leaves the white balance as it was.
    ReadDirect(std::string(kHeader) + kView + c1081, false);
    ASSERT_TRUE(p.GetStoredCameraSettings(s));
    // 60 comes from the monochrome block, while the 66 below is still the value that the colour
    // block stored before it.
    EXPECT_EQ(s.frameRate, 60);
    EXPECT_EQ(s.whiteBalanceBlue, 66);
    EXPECT_FLOAT_EQ(s.shutter, 2.25f);
}

}  // namespace
