// Every record kind a settings file carries comes back whole, through the real main frame of the
// three-wavelength edition on the simulated rig with its trigger box: each value is set away from
// its default through the program's own setters, the settings are saved (binary store and text
// file), the factory settings restored, the file loaded; then every record of a second save is
// compared, payload byte for byte, with the record of the first save. A table names the record
// kinds that must be present; the few whose payload stays at the factory value say why.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "tools/make-demo-video/demovideo.h"
#include "platform/ui/winapp.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/formats/storeformat.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/settings/settingsrecordbuilder.h"

namespace {

using norv::test::Pump;

// These numbers must equal the ones the main frame handles: Run passes them straight to OnCmdMsg
// and fails with the number as its message when the frame does not take the command.
constexpr UINT ID_FILE_SAVE_SETTINGS_AS = 32774;
constexpr UINT ID_FILE_LOAD_SETTINGS = 32775;
constexpr UINT ID_FILE_RESTORE_FACTORY_SETTINGS = 32776;

// A file that cannot be opened yields an empty vector, not an exception, so the caller's own
// checks have to notice it.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A record's identity: its type, its keys and how many records of that identity came before it.
using RecordKey = std::tuple<uint16_t, int32_t, int32_t, int32_t, int>;
using Records = std::map<RecordKey, std::vector<uint8_t>>;

// Cuts the store file into payloads with the scanner's positions and sizes. Damage is reported
// without stopping, so the records the scan did find are still returned and compared. Header bytes
// stay out of the comparison; type and keys are held in the map key.
Records StoreRecords(const std::filesystem::path& path)
{
    const std::vector<uint8_t> file = ReadBytes(path);
    const settings::StoreScan scan = settings::ScanStore(file);
    EXPECT_FALSE(scan.damaged) << path;
    Records out;
    std::map<std::tuple<uint16_t, int32_t, int32_t, int32_t>, int> seen;
    for (const auto& r : scan.records) {
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(r.position);
        // The counter is read before it is raised, so the first record of an identity gets 0 and
        // the next one 1. Without that number two records with equal type and keys would share one
        // map entry and the second would hide the first.
        const int n = seen[{r.type, r.key1, r.key2, r.key3}]++;
        out[{r.type, r.key1, r.key2, r.key3, n}] =
            std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(r.payloadSize));
    }
    return out;
}

// The text file's blocks: each begins with its "QVX_<id>" line; the n-th block of an id is its
// identity (the per-source blocks repeat in source order).
Records TextBlocks(const std::string& text)
{
    // Lines ahead of the first "QVX_" line belong to no block and are dropped, as block is still
    // null there. getline removes the line ends, so the stored bytes of a block are its lines
    // joined together.
    Records out;
    std::map<uint16_t, int> seen;
    std::istringstream in(text);
    std::string line;
    std::vector<uint8_t>* block = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("QVX_", 0) == 0) {
            // The number starts after the four characters of the prefix and stoi stops at the
            // first character that is not a digit. A prefix with no number behind it makes stoi
            // throw, which fails the test.
            const uint16_t id = static_cast<uint16_t>(std::stoi(line.substr(4)));
            // The pointer stays valid while later blocks are added, because inserting into a
            // std::map does not move its existing values. The heading line itself also goes into
            // the block, through the insert below.
            block = &out[{id, -1, -1, -1, seen[id]++}];
        }
        if (block)
            block->insert(block->end(), line.begin(), line.end());
    }
    return out;
}

std::set<uint16_t> Kinds(const Records& r)
{
    std::set<uint16_t> out;
    for (const auto& [key, bytes] : r)
        out.insert(std::get<0>(key));
    return out;
}

// The kinds of which no record differs from the factory save.
std::set<uint16_t> KindsAtFactory(const Records& configured, const Records& factory)
{
    // One differing record is enough to take its whole kind off the list: of four records of a
    // kind, a single changed byte in one makes the kind changed. A record whose key the factory
    // save does not have counts as changed too. Records found only in the factory save are not
    // looked at.
    std::set<uint16_t> changed;
    for (const auto& [key, bytes] : configured) {
        auto f = factory.find(key);
        if (f == factory.end() || f->second != bytes)
            changed.insert(std::get<0>(key));
    }
    std::set<uint16_t> out;
    for (uint16_t k : Kinds(configured))
        if (!changed.count(k))
            out.insert(k);
    return out;
}

// The set is sorted, so equal sets give equal strings, and a failed comparison prints the record
// numbers in readable form.
std::string Names(const std::set<uint16_t>& kinds)
{
    std::string s;
    for (uint16_t k : kinds)
        s += std::to_string(k) + " ";
    return s;
}

// Runs the settings commands against the frame of the rig fixture. A test here calls MakeFrame,
// saves the factory state, calls Configure, saves again, restores the factory settings, loads and
// saves a third time; the helpers below are the steps of that round trip.
class SettingsTableRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        // The frame closes while the scripted prompts are still in place. The pointer is cleared
        // afterwards because ui_ belongs to this class and is destroyed before the base class part
        // that holds winApp_.
        CloseFrame();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    void MakeFrame()
    {
        // Edition, prompts and rig have to be in place before the base class builds the frame. The
        // wrappers are needed because a fatal failure inside a called function ends that function
        // alone. The closing checks fix the view order Configure relies on: view 0 is behaviour,
        // view 1 photometry.
        UseEdition("BCL");
        winApp_.SetPrompts(&ui_);
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::MakeFrame());
        ASSERT_TRUE(box_->IsOpen());
        ASSERT_TRUE(GetSourceProcessor(0) && GetSourceProcessor(0)->IsBehaviourView());
        ASSERT_TRUE(GetSourceProcessor(1) && GetSourceProcessor(1)->IsPhotometryView());
    }

    // Reports a command the frame did not take, but does not process queued events; callers that
    // depend on the outcome pump afterwards.
    void Run(UINT id) { EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }

    std::filesystem::path SaveStore(const std::string& name)
    {
        const std::filesystem::path path = dir_ / name;
        // The answer is scripted before the command runs, because the command asks for the file
        // name while it executes. The existence check is an EXPECT since the fatal ASSERT macros
        // cannot be used in a function that returns a value.
        ui_.AnswerFile(path.string());
        Run(ID_FILE_SAVE_SETTINGS_AS);
        Pump();
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        return path;
    }
    std::string SaveText(const std::string& name)
    {
        // Writes through the frame directly, with no command and no file prompt, so no answer is
        // scripted here. The file is read back in binary mode to keep its bytes as they were
        // written.
        const std::filesystem::path path = dir_ / name;
        EXPECT_TRUE(frame_->WriteTextSettings(path.string()));
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Load(const std::filesystem::path& path)
    {
        // The same load command serves both formats: the store test passes it a binary store and
        // the text test a text file.
        ui_.AnswerFile(path.string());
        Run(ID_FILE_LOAD_SETTINGS);
        Pump();
    }
    void RestoreFactory()
    {
        Run(ID_FILE_RESTORE_FACTORY_SETTINGS);
        Pump();
    }

    // One value away from its default in every record kind, through the setters the panes use.
    void Configure()
    {
        QVX_SourceProcessor* b = GetSourceProcessor(0);
        {
            // The lock covers this block of setters on view 0 and ends with it, before the code
            // goes on to the frame, the cameras and the other views.
            QVX_ProcessorLock lock(*b);
            b->SetMpegQuality(3);                                 // 10095
            b->SetSpeedWindow(1.5);                               // 10037
            b->SetSendCoordsMode(2);                              // 10003
            b->SetMultipleAnimals(true);
            b->SetBrightness(1.5f);                               // 10008
            b->SetContrast(0.7f);
            b->SetTimecodeVisible(true);                          // 10111
            b->SetTimecodeLocation(3);
            b->SetTimecodeColor(10, 20, 30);
            b->SetNthFrameMarkVisible(true);
            b->SetCoordinateFileForAnalysis(true);
            b->SetCoordinateFileKind(1);
            b->SetNthFrameInterval(4);                            // 10041
            b->SetScaleCalibrationUsed(true);                     // 10010
            b->SetCalibrationUnits(1);
            b->SetOneBarEnds(10, 20, 310, 20);                    // 10011
            b->SetOneBarLength(12.5);
            b->SetHorizontalBarEnds(10, 10, 610, 10);             // 10012
            b->SetHorizontalBarLength(60);
            b->SetJitterDetection(true);                          // 10087
            // The value has to differ from kDefaultBodyThreshold, since the tests read this
            // threshold after the factory reset to prove that the reset took place.
            b->SetBodyThreshold(77);                              // 10072
            b->SetBodyMinArea(30);
            b->SetContourTreatment(2);
            b->SetMotionMeasureOn(true);
            b->SetBodyCGSentToMmf(true);                          // 10034
            b->SetLedMinArea(12);                                 // 10073
            b->SetLedThreshold(0, 140);
            b->SetAutoLedColors(false);
            b->SetLedTargetColor(1, 10, 200, 30);                 // 10016
            b->SetLedActive(2, false);
            b->SetLedCGSentToMmf(1, true);                        // 10032
            b->SetAutoMarkerColors(true);                         // 10092
            b->SetMarkerDetailFilter(3);
            // The marker settings are spread over the indexes 4, 5, 6 and 7, as the LED settings
            // are over 0, 1 and 2. A value that came back under a neighbouring index would then
            // show up as a difference at both places.
            b->SetMarkerTargetColor(4, 200, 10, 30);              // 10018
            b->SetMarkerThreshold(4, 99);
            b->SetMarkerSensitivity(5, 44);                       // 10043
            b->SetMarkerHue(6, 120);                              // 10065
            b->SetMarkerValueTolerance(6, 33);
            b->SetMarkerMinArea(7, 21);                           // 10093
            b->SetMarkerMaxArea(7, 2100);
            b->SetMarkerCGSentToMmf(7, true);                     // 10033
            b->SetWholeTrackShown(false);                         // 10102
            b->SetTrackPointCount(25);
            b->SetCGShape(3);
            b->SetContourShown(true);
            b->SetTrackColoredByZone(true);
            b->SetLedInAvCG(1, true);                             // 10020
            b->SetMarkerInAvCG(3, true);                          // 10021
            // Both lists get the same connection. The setters address index 0, which is the
            // connection just added because the lists are empty in the factory state.
            for (CMrkConnect* list : {&b->GetLedConnections(), &b->GetMarkerConnections()}) {  // 10063, 10062
                list->AddConnection();
                list->SetConnectionName(0, "Head-Tail");
                list->SetConnectionMarker1(0, 0);
                list->SetConnectionMarker2(0, 1);
                list->SetConnectionColor(0, 200, 100, 50);
            }
            b->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);  // 10022, 10025
            b->AddArenaRectangle(100, 100, 40, 30, 0, QVX_OpUnion);  // 10027
            // The zone comes first because the calls that follow refer to it by its index 0: its
            // two shapes, the sequence and the event. Adding another static zone ahead of it would
            // redirect them.
            QVX_BasicZOI* zone = b->AddStaticZone();               // 10076
            zone->name = "Left";
            zone->code = "ZS1.1";
            zone->label = "Zone 1";
            b->AddZoneCircle(0, 100, 100, 20, 20, 0, QVX_OpUnion);
            b->AddZoneEllipse(0, 150, 120, 30, 20, 0, QVX_OpUnion);  // 10026
            // Built from the outside in: the sequence, then a place in it, then the zone for that
            // place. The indexes are 0 because each of these is the first of its kind in this
            // view.
            QVX_ZoneSeq* seq = b->AddZoneSequence();                // 10030, 10090
            seq->name = "Across";
            b->AddSequenceZone(0);
            b->SetSequenceZone(0, 0, 0);
            QVX_TrackEvent* e = b->AddEvent();                     // 10107
            e->SetTarget(QVX_EventZone);
            e->zone = 0;
            e->outputLine = 2;
            // Five degrees expressed in radians, 5 * pi / 180, about 0.0873.
            e->angleTolerance = 5 * 3.14159265358979 / 180;
            QVX_EventComb* c = b->AddEventCombination();           // 10100
            c->operands[0] = {0, 0, 1};
            c->outputLine = 3;
        }
        // The scene transparency of every view (10112), as the Global pane sets it.
        for (int i = 0; i < kVisualizViewCount; ++i) {
            // The transparency is kept in two places, the global display table and the processor,
            // and both are set to the same value. The table entry is written even for a view that
            // has no processor.
            g_VisualizStruct[i].arenaTransparency = 0.3f;
            if (QVX_SourceProcessor* p = GetSourceProcessor(i))
                p->SetArenaTransparency(0.3f);
        }
        std::filesystem::create_directories(dir_ / "rec");         // 1080
        // The folder is created first, under the test's temporary directory, and handed over with
        // a slash at its end.
        frame_->SetRecordingFolder((dir_ / "rec").string() + "/");
        // The cameras' own settings (10079, 10081, 10108), as the Camera pane sets them.
        if (QVX_CameraHost* host = QVX_GetCameraHost())
            for (int i = 0; i < 4; ++i)
                if (QVX_Camera* camera = host->GetCamera(i)) {
                    // A missing camera host or camera is skipped without a failure, so this loop
                    // sets up to four cameras and does not check how many there are.
                    camera->SetGain(6.0f);
                    camera->SetShutter(12.0f);
                }
        for (int i = 1; i < 4; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            QVX_ProcessorLock lock(*p);
            // This is a copy of the current display settings. Changing the four fields and handing
            // the whole structure back leaves its other fields at the values they had.
            QVX_VisualizPhotoStruct v = p->GetPhotoVisualiz();    // 10104
            v.showHeatMaps = 1;
            v.rawAutoY = 0;
            v.rawYMin = -3.0f;
            v.rawYMax = 9.0f;
            p->SetPhotoVisualiz(v);
            p->SetLedMode(1);                                     // 10113
            p->SetLedTimeOn(2.5f);
            p->SetLedTimeOff(7.5f);
            p->SetBrightness(1.2f);
        }
        {
            QVX_SourceProcessor* p = GetSourceProcessor(1);
            QVX_ProcessorLock lock(*p);
            // The fiber is the first zone of this photometry view. It gets its code and shape
            // before InitPhotometryFunction runs, and the three setters after that address it as
            // fiber 0, so the order of these calls matters.
            QVX_BasicZOI* fiber = p->AddStaticZone();
            fiber->code = "F1";
            fiber->label = "Fiber 1";
            p->AddZoneCircle(0, 400, 300, 30, 30, 0, QVX_OpUnion);
            p->InitPhotometryFunction();
            p->SetFiberRatioTimeConstant(0, 2.5);                 // 10098
            p->SetFiberAveragingWindow(0, 0.75);
            p->SetFiberF0Window(0, 30.0);
        }
        {
            std::scoped_lock lock(GlobalEventLists().GetLock());   // 10094
            GlobalEventSettings().interruptOnDisappear = 1;
            GlobalEventSettings().maxWaitTime = 7;
        }
        // A copy again: the edits reach the record owners through SetConditions below. The stop
        // time is held in two fields that have to agree, 3 minutes and 3 * 60 = 180 seconds.
        StartStopConditions conditions = frame_->GetRecordOwners().GetConditions();  // 10085
        conditions.stopMode = 1;
        conditions.stopMinutes = 3;
        conditions.stopTotalSeconds = 180;
        frame_->GetRecordOwners().SetConditions(conditions);
        QVX_EventComb* g = AddGlobalEventComb();                   // 10101
        g->name = "Both";
        g->outputLine = 4;
        QVX_InputEvent* in = AddInputEvent();                      // 10086
        in->name = "Lever";
        in->inputLine = 1;
        TheExperVisualiz().groupNamePosition = 1;                  // 10091
        TheExperVisualiz().background = 1;
    }

    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

// Compares two saves record by record; the message names every record that differs or is missing.
void ExpectSameRecords(const Records& before, const Records& after, const char* what)
{
    // Two passes are needed. This one finds records that are missing or changed; the last loop
    // finds records that exist only in the later save. The checks do not stop at the first
    // difference, so one run lists them all.
    for (const auto& [key, bytes] : before) {
        auto a = after.find(key);
        const std::string name = std::string(what) + " record " + std::to_string(std::get<0>(key)) + " (" +
                                 std::to_string(std::get<1>(key)) + ", " + std::to_string(std::get<2>(key)) + ", " +
                                 std::to_string(std::get<3>(key)) + ") #" + std::to_string(std::get<4>(key));
        if (a == after.end()) {
            ADD_FAILURE() << name << " is missing after the load";
            // Without this the code below would read through the end iterator.
            continue;
        }
        std::string diff;
        for (size_t i = 0; i < std::max(bytes.size(), a->second.size()); ++i) {
            // A position past the end of one payload reads as -1, which no byte can equal.
            // Payloads {1, 2} and {1, 2, 0} therefore differ with "@2: -1 -> 0", where padding
            // with zero would have called them equal.
            const int was = i < bytes.size() ? bytes[i] : -1, now = i < a->second.size() ? a->second[i] : -1;
            if (was != now)
                diff += " @" + std::to_string(i) + ": " + std::to_string(was) + " -> " + std::to_string(now);
        }
        EXPECT_TRUE(diff.empty()) << name << " differs after the load:" << diff;
    }
    for (const auto& [key, bytes] : after)
        EXPECT_TRUE(before.count(key)) << what << " record " << std::get<0>(key) << " appeared after the load";
}

// The record kinds of a whole store of this edition and rig (behaviour view 0, photometry views 1
// to 3, cameras, trigger box open), and those that stay at their factory payload, with the reason.
const std::set<uint16_t> kStoreKinds = {
    10000, 10095, 10037, 10003, 10094, 10085, 10106, 10112, 10008, 10111, 10041, 10010, 10011, 10012,
    10087, 10072, 10034, 10073, 10016, 10032, 10063, 10092, 10018, 10043, 10065, 10093, 10033, 10062,
    10102, 10020, 10021, 10022, 10025, 10026, 10027, 10076, 10030, 10090, 10113, 10104, 10098, 10107,
    10100, 10101, 10086, 10091};
// The store test compares this table exactly with the kinds that did not change. It fails when a
// kind outside the table stays at its factory payload, and also when a kind listed here starts to
// change.
const std::map<uint16_t, const char*> kStoreKindsAtFactory = {
    // 10000 holds the version, the number of sources, the rig's frame rate, the tracking mode
    // and the play speed of files: on a camera rig none of them is the user's to change here.
    {10000, "the common record: version, source count and the rig's rate"},
    // 10106: the LED channel table is the trigger box's own (names, maximum currents); the
    // currents follow the box's LED table, which a factory reset does not touch.
    {10106, "the trigger box's LED table, the box's and not the settings'"},
};

TEST_F(SettingsTableRoadTest, every_store_record_comes_back_byte_for_byte)
{
    MakeFrame();
    // The baseline has to be saved before Configure runs. It goes through the same save command as
    // the later stores, so what differs between them comes from the configuration.
    const Records factory = StoreRecords(SaveStore("factory.ktst"));
    Configure();
    const std::filesystem::path saved = SaveStore("configured.ktst");
    const Records configured = StoreRecords(saved);

    // The list is a minimum. Kinds beyond it may be present, and they still take part in the
    // factory comparison and in the final record by record comparison.
    for (uint16_t kind : kStoreKinds)
        EXPECT_TRUE(Kinds(configured).count(kind)) << "the store carries no record " << kind;
    std::set<uint16_t> expectedAtFactory;
    for (const auto& [kind, why] : kStoreKindsAtFactory)
        expectedAtFactory.insert(kind);
    // With the table above the expected text is "10000 10106 ".
    EXPECT_EQ(Names(KindsAtFactory(configured, factory)), Names(expectedAtFactory))
        << "kinds of which the configuration changed nothing";

    RestoreFactory();
    // Configure set the threshold to 77 and added one event, so these two values show that the
    // reset worked. If it had not, a load that did nothing would pass, because the configured
    // values would still be live.
    EXPECT_EQ(GetSourceProcessor(0)->GetBodyThreshold(), kDefaultBodyThreshold);
    EXPECT_EQ(GetSourceProcessor(0)->GetEventCount(), 0);
    Load(saved);
    // The live settings are saved once more under a new name. Comparing that save with the first
    // one tests what the load put into the program, not the file that was loaded.
    ExpectSameRecords(configured, StoreRecords(SaveStore("loaded.ktst")), "store");
}

// The text file carries the same values in its blocks (ids 1000 to 1111).
const std::map<uint16_t, const char*> kTextBlocksAtFactory = {
    {1000, "the common block: the source count and the rig's rate"},
    {1039, "the frame size of the rig's cameras"},
    {1105, "the trigger box's LED table, the box's and not the settings'"},
    {1106, "the trigger box's LED table, the box's and not the settings'"},
};

TEST_F(SettingsTableRoadTest, every_text_block_comes_back_byte_for_byte)
{
    MakeFrame();
    const Records factory = TextBlocks(SaveText("factory.txt"));
    Configure();
    const std::string text = SaveText("configured.txt");
    const Records configured = TextBlocks(text);
    // As with the store, this list is a minimum, and further blocks are compared as well.
    for (uint16_t kind : {1003, 1008, 1010, 1011, 1012, 1016, 1018, 1020, 1021, 1022, 1025, 1027, 1030, 1032,
                          1033, 1034, 1037, 1041, 1043, 1062, 1063, 1065, 1072, 1073, 1076, 1085, 1089, 1092,
                          1093, 1096, 1100, 1102, 1107, 1110, 1111})
        EXPECT_TRUE(Kinds(configured).count(static_cast<uint16_t>(kind))) << "the text file has no block " << kind;
    const std::set<uint16_t> atFactory = KindsAtFactory(configured, factory);
    // Looser than the store test: a block may stay at its factory text if the table names it, but
    // a listed block that does change is accepted.
    for (uint16_t kind : atFactory)
        EXPECT_TRUE(kTextBlocksAtFactory.count(kind)) << "block " << kind << " stayed at its factory text";

    // Under the store's extension only the header chooses the text loader.
    const std::filesystem::path older = dir_ / "older.ktst";
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before the load opens it.
    std::ofstream(older, std::ios::binary) << text;
    RestoreFactory();
    EXPECT_EQ(GetSourceProcessor(0)->GetEventCount(), 0);
    Load(older);
    std::string loaded = SaveText("loaded.txt");
    // A text zone block always names its zone "ZS<view>.<n>", also a fiber of a photometry view.
    for (size_t at = loaded.find("ZS2.1"); at != std::string::npos; at = loaded.find("ZS2.1", at))
        loaded.replace(at, 5, "F1");
    ExpectSameRecords(configured, TextBlocks(loaded), "text");
}

// The settings chunk of a recording: the records a recording carries, read from the file, against
// the records the recorder would write from the live settings once the recording is opened again
// in its view after the factory settings were restored.
Records ChunkRecords(const std::uint8_t* data, std::size_t size)
{
    // The bytes are copied, and the returned records hold their own payloads, so the result
    // outlives the caller's buffer. Records here get no keys: the three key fields are -1 and the
    // order within an id tells repeated records apart.
    std::vector<uint8_t> bytes(data, data + size);
    settings::MemoryStream in(bytes);
    SettingsRecordSet set;
    const SettingsRecordSet::ReadOutcome outcome = set.ReadAll(in);
    EXPECT_FALSE(outcome.damaged) << outcome.problem.text;
    Records out;
    std::map<int32_t, int> seen;
    for (size_t i = 0; i < set.Size(); ++i) {
        const SettingsRecord* r = set.At(i);
        const auto id = static_cast<uint16_t>(r->Id());
        out[{id, -1, -1, -1, seen[r->Id()]++}] = std::vector<uint8_t>(r->Payload().begin(), r->Payload().end());
    }
    return out;
}

// What of a recording's chunk cannot come back as it was, and why.
const std::map<uint16_t, const char*> kChunkRecordsThatChange = {
    // The played file: the demo video while recording, the recording itself once it is opened;
    // brightness and contrast of a file of this recording version are played at 1.0.
    {1008, "the played file's name and its image adjustment"},
};

// Works without the rig and owns its application, prompts and frame itself. It compares two chunks
// parsed by the same ChunkRecords: the one read from a recorded file and the one LiveChunk builds
// from the current settings.
class RecordedTableRoadTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        // A fatal check in the test can leave its dialog runner installed, so it is removed here
        // first. The frame then closes and is destroyed while the application object still exists,
        // and the global application pointer is cleared before core_ is released.
        SetModalDialogRunner(nullptr);
        if (frame_) {
            norv::test::RunWatched("the main frame's close", [&] {
                frame_->SendMessage(WM_CLOSE);
                Pump();
                frame_.reset();
            });
        }
        winApp_.SetPrompts(nullptr);
        SetVantorApp(nullptr);
        core_.reset();
    }
    void MakeFilesFrame()
    {
        rig::UninstallRig();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCF").value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&appPrompts_);
        SetVantorApp(core_.get());
        winApp_.SetPrompts(&ui_);
        // The start-up values are written before the frame is built, and the check for Files
        // further down depends on them. In "10000000" the first file view is on and the others are
        // off.
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1000, 700);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
        std::filesystem::create_directories(dir_ / "rec");
        frame_->SetRecordingFolder((dir_ / "rec").string() + "/");
    }
    void Run(UINT id) { EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }
    Records LiveChunk(QVX_SourceProcessor& p)
    {
        // The processor is locked while the chunk is built. The builder itself is asked for 0, not
        // for p, and the test passes the processor of view 0.
        QVX_ProcessorLock lock(p);
        const std::vector<std::uint8_t> chunk = TheRecordingSettingsBuilder().BuildRecordingSettingsChunk(0);
        return ChunkRecords(chunk.data(), chunk.size());
    }

    // Members are destroyed in reverse order, so the user folders and the temporary directory
    // outlive the frame and the application that use files in them.
    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    ui::ScriptedPrompts ui_{"NorvPhoto"};
    RecordingPrompts appPrompts_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
};

constexpr UINT ID_TRACKER_OBJECT_CONTOUR = 32820;
constexpr UINT ID_DVR_RECORD = 32813;
constexpr UINT ID_DVR_STOP = 32815;
constexpr UINT ID_FILE_PLAYBACK = 32939;

TEST_F(RecordedTableRoadTest, every_record_of_a_recordings_chunk_comes_back_when_it_is_opened)
{
    MakeFilesFrame();
    demovideo::Options options;
    options.folder = dir_.path();
    // Far more frames than the five queued ones the recording below waits for.
    options.frames = 900;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    Run(ID_TRACKER_OBJECT_CONTOUR);
    Run(ID_FILE_PLAYBACK);
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    // Taken after the video is open and the contour and playback commands have run, so their
    // effects are in the baseline and are not mistaken for changes made by the setters below.
    const Records factory = LiveChunk(*p);
    {
        QVX_ProcessorLock lock(*p);
        p->SetSpeedWindow(1.5);
        p->SetSendCoordsMode(2);
        p->SetTimecodeVisible(true);
        p->SetTimecodeLocation(3);
        p->SetNthFrameMarkVisible(true);
        p->SetScaleCalibrationUsed(true);
        p->SetOneBarEnds(10, 20, 310, 20);
        p->SetOneBarLength(12.5);
        p->SetJitterDetection(true);
        p->SetBodyThreshold(77);
        p->SetBodyMinArea(30);
        p->SetContourTreatment(2);
        p->SetLedMinArea(12);
        p->SetLedTargetColor(1, 10, 200, 30);
        p->SetAutoMarkerColors(true);
        p->SetMarkerTargetColor(4, 200, 10, 30);
        p->SetMarkerSensitivity(5, 44);
        p->SetMarkerHue(6, 120);
        p->SetMarkerMinArea(7, 21);
        p->SetWholeTrackShown(false);
        p->SetTrackPointCount(25);
        p->SetLedInAvCG(1, true);
        p->SetMarkerInAvCG(3, true);
        for (CMrkConnect* list : {&p->GetLedConnections(), &p->GetMarkerConnections()}) {
            list->AddConnection();
            list->SetConnectionName(0, "Head-Tail");
            list->SetConnectionMarker2(0, 1);
        }
        p->AddArenaCircle(160, 120, 100, 100, 0, QVX_OpUnion);
        QVX_BasicZOI* zone = p->AddStaticZone();
        zone->name = "Left";
        zone->code = "ZS1.1";
        zone->label = "Zone 1";
        p->AddZoneCircle(0, 100, 100, 20, 20, 0, QVX_OpUnion);
        QVX_ZoneSeq* seq = p->AddZoneSequence();
        seq->name = "Across";
        p->AddSequenceZone(0);
        p->SetSequenceZone(0, 0, 0);
        QVX_TrackEvent* e = p->AddEvent();
        e->SetTarget(QVX_EventZone);
        e->zone = 0;
        e->angleTolerance = 5 * 3.14159265358979 / 180;
    }
    {
        std::scoped_lock lock(GlobalEventLists().GetLock());
        GlobalEventSettings().interruptOnDisappear = 1;
        GlobalEventSettings().maxWaitTime = 7;
    }
    AddGlobalEventComb()->name = "Both";

    // Stands in for the user in the dialog that the record command opens. It types "table" into
    // the first line edit, which becomes the file name looked for below, and clicks OK. It reports
    // IDOK only if the dialog really was accepted, so a refused entry counts as a cancel.
    SetModalDialogRunner([](QDialog& dialog) {
        if (auto* edit = dialog.findChild<QLineEdit*>())
            edit->setText("table");
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    Run(ID_DVR_RECORD);
    SetModalDialogRunner(nullptr);
    // Frames have to be queued before the stop, so that the recording is not empty.
    ASSERT_TRUE(norv::test::WaitUntil([&] { return recorder->GetFramesQueued() >= 5; }));
    Run(ID_DVR_STOP);
    // Stopping does not finish within the command. The test waits until the recorder no longer
    // records and its pending stop is done, and reads the file only after that.
    ASSERT_TRUE(norv::test::WaitUntil([&] { return !recorder->IsRecording(); }));
    ASSERT_TRUE(recorder->WaitForPendingStop());
    Pump();
    const std::string avi = (dir_ / "rec" / "table.AVI").string();
    ASSERT_TRUE(std::filesystem::exists(avi));
    // Declared outside the block so that the records survive it. The reader is destroyed at the
    // end of the block, before the frame opens the same file for playback.
    Records recorded;
    {
        CAviReader reader;
        reader.Open(avi);
        ASSERT_TRUE(reader.IsOwnRecording());
        // The size is checked to be positive before it is cast to an unsigned type, where a
        // negative number would become a huge one.
        ASSERT_GT(reader.GetSettingsSize(), 0);
        recorded = ChunkRecords(reader.GetSettingsData(), static_cast<std::size_t>(reader.GetSettingsSize()));
    }
    // Every record kind the configuration reached differs from the factory chunk.
    const std::set<uint16_t> unchanged = KindsAtFactory(recorded, factory);
    // Both conditions are needed: KindsAtFactory lists only kinds that occur in the recording, so
    // a kind that is missing altogether would not be found in unchanged.
    for (uint16_t kind : {1003, 1010, 1011, 1016, 1018, 1020, 1021, 1022, 1025, 1030, 1037, 1043, 1062, 1063,
                          1065, 1072, 1073, 1076, 1087, 1089, 1092, 1098, 1100, 1107, 1110})
        EXPECT_FALSE(unchanged.count(static_cast<uint16_t>(kind)) || !Kinds(recorded).count(static_cast<uint16_t>(kind)))
            << "the chunk's record " << kind << " is missing or kept its factory value";

    Run(ID_FILE_RESTORE_FACTORY_SETTINGS);
    Pump();
    // Proves that the threshold of 77 is gone, so the values compared below must come from opening
    // the recording and not from the settings made earlier.
    ASSERT_EQ(p->GetBodyThreshold(), kDefaultBodyThreshold);
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, avi));
    Pump();
    Records live = LiveChunk(*p);
    for (const auto& [kind, why] : kChunkRecordsThatChange)
        for (Records* r : {&recorded, &live})
            for (auto it = r->begin(); it != r->end();)
                it = std::get<0>(it->first) == kind ? r->erase(it) : std::next(it);
    ExpectSameRecords(recorded, live, "chunk");
}

}  // namespace
