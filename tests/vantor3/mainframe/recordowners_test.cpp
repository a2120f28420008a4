// The main frame's record owners: a store and a recording's settings chunk written from the
// owned values and read back give the same cameras, folder, conditions, LED currents and sender;
// refused LED currents keep the old values; the text reader hands its owner blocks on only
// outside the check pass.
#include "support/fake_settingsowners.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"

#include "platform/rig/rig.h"
#include "support/temp_dir.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/model/extsender.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/editiontable.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/settings/recordapplier.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/settings/settingstextreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace settings;

namespace {

// Runs CMainFrameRecordOwners against a real camera, trigger box, sender and recording state built
// by the fixture, and runs the text reader against a catching target as well. The round trips
// share one path: SetLive puts known values in, Take copies them, a writer serialises them through
// the owners, SetLive overwrites them, and the reading side must bring the first copy back. The
// last test walks the edition table and judges by log lines instead of values. Sources, camera
// list, camera host and rig are shared by the whole process, so SetUp resets them before use and
// TearDown clears them in turn.
class NoHost : public QVX_CameraHost {
public:
    // Borrowed from the fixture, and null until SetUp has connected the camera. Views other than 0
    // get null even after that.
    QVX_Camera* camera = nullptr;
    QVX_Camera* GetCamera(int view) override { return view == 0 ? camera : nullptr; }
    bool IsAnyViewSuspended() override { return false; }
    bool IsCamerasConfiguration() override { return true; }
    bool IsViewBusy(int) override { return false; }
    int GetViewType(int) override { return 0; }
    int GetSplitChannelView() override { return -1; }
    void LockProcessor(int) override {}
    void UnlockProcessor(int) override {}
};

// The log lines written while it exists.
struct LogLines : NorvLogSubscriber {
    // The log is given this object's address, so the destructor has to take it back; otherwise a
    // later log line would call into a dead object.
    LogLines() { TheNorvLog().AddSubscriber(this); }
    ~LogLines() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        // Guards texts against a line logged on one thread while a test reads on another. The test
        // that reads texts directly takes the same lock.
        std::scoped_lock lock(m);
        texts.emplace_back(message);
    }
    // The lines that name a record no owner took, taken out.
    std::vector<std::string> TakeWithoutOwner()
    {
        std::scoped_lock lock(m);
        std::vector<std::string> found;
        // The exchange empties the whole list, lines that do not match included, so each call
        // covers just what was logged since the call before. That is how a failure can be pinned
        // to one step.
        for (const std::string& t : std::exchange(texts, {}))
            if (t.find("has no owner") != std::string::npos)
                found.push_back(t);
        return found;
    }
    std::mutex m;
    std::vector<std::string> texts;
};

// Keeps the box from slowing the tests or changing state by itself: the worker's idle timeout is
// 600000 ms, ten minutes, and the sleep hook returns at once.
TrigBoxTiming QuietTiming()
{
    TrigBoxTiming t;
    t.workerIdleTimeoutMs = 600000;
    t.sleep = [](DWORD) {};
    return t;
}

// The owned objects of one frame: a recording state, a trigger box with a three-LED table
// (closed: LED currents are kept in its table as the Files configuration does while viewing),
// an external sender, and source 0 with a connected simulated colour FireFly camera.
class RecordOwnersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sources outlive a single test, so leftovers go first. The edition is set before
        // CreateSource so that source 0 is made under it.
        DestroyAllSources();
        SetSourceEdition(*CVantorEdition::Parse("BCL"));
        p = CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        ASSERT_NE(p, nullptr);

        // The list and the remembered bus count are both reset, so a camera found by an earlier
        // test cannot show up in this one's enumeration.
        TheCameraList = QVX_CameraList();
        QVX_Camera::ForgetBusCameraCount();
        std::string error;
        auto d = rig::ParseRigDescription("clock period_us=33333\nleds 465 410\n"
                                          "camera model=\"Firefly MV FMVU-03MTC\" serial=1 scene=none\n",
                                          &error);
        ASSERT_TRUE(d) << error;
        // The rig has to be installed before EnumerateCameras runs, since the one camera that
        // index 0 refers to below exists only in this description.
        rig_ = rig::Rig::Create(*d);
        rig::InstallRig(rig_);
        TheCameraList.SetEdition(*CVantorEdition::Parse("BCL"));
        TheCameraList.EnumerateCameras();
        QVX_SetCameraHost(&host_);
        camera = std::make_unique<QVX_Camera>();
        camera->SetCameraIndex(0);
        camera->SetSystemType(7);
        ASSERT_TRUE(camera->Connect());
        // Reached only when Connect succeeded. A failed ASSERT above returns from SetUp with the
        // host's camera, the box and the owners still null.
        host_.camera = camera.get();

        box = std::make_unique<QVX_TrigBox>(QuietTiming());
        box->CreateLedTable(3);
        const char* names[3] = {"Blue", "UV", "Lime"};
        for (int e = 0; e < 3; ++e) {
            box->m_boxInfo.At(e).name = names[e];
            // In a table entry, second is the largest current the LED may have and first is the
            // current that is set. The range tests below depend on this 50.0.
            box->m_boxInfo.At(e).second = 50.0;
        }
        box->m_boxInfo.name = "TB-3W";
        box->m_boxInfo.value = 2.5;

        sender = std::make_unique<CExtSender>(static_cast<std::uint16_t>(0));
        recording.extSender = sender.get();

        // The owners get functions, not pointers, and several capture this fixture. Whatever they
        // return has to stay alive as long as the owners may call them. Only source 0 has a
        // camera; other source numbers get null.
        CMainFrameRecordOwners::Links l;
        l.recording = [this] { return &recording; };
        l.trigBox = [this] { return box.get(); };
        l.camera = [this](int s) { return s == 0 ? camera.get() : nullptr; };
        l.edition = [] { return *CVantorEdition::Parse("BCL"); };
        l.ledPath = [] { return CMainFrameRecordOwners::LedPath::Store; };
        l.sourceCount = [] { return 1; };
        owners = std::make_unique<CMainFrameRecordOwners>(l);
    }
    void TearDown() override
    {
        // The owners go first because their links reach into the other members. The camera is
        // released while its host and the rig are still installed. GoogleTest calls TearDown even
        // after a fatal failure in SetUp, so the camera may be null here.
        owners.reset();
        if (camera)
            camera->Release();
        QVX_SetCameraHost(nullptr);
        rig::UninstallRig();
        // The frame slots are global too, and are freed so that no frame is carried over into the
        // next test.
        for (auto& slot : g_CameraFrameSlots)
            slot.Free();
        TheCameraList = QVX_CameraList();
        DestroyAllSources();
    }

    // The values the tests compare, set to a known state.
    void SetLive(const std::string& folder, int startSeconds, int gain, int brightness, double led1, const char* host)
    {
        recording.folder = folder;
        // stopMinutes is not set here, so its default counts. The store test expects a stop total
        // of 3660 s, which is 3600 for the hour plus 60 from a default of one minute.
        StartStopConditions c;
        c.startMode = 1;
        c.startMinutes = 2;
        c.startSeconds = startSeconds;
        c.startInput = 4;
        c.stopMode = 2;
        c.stopHours = 1;
        c.stopInput = 7;
        owners->SetConditions(c);
        camera->SetBrightnessAuto(false);
        camera->SetGain(static_cast<float>(gain));
        camera->SetBrightness(brightness);
        // White balance and shutter are the same on every call, so two calls differ in the camera
        // only by gain and brightness.
        camera->SetWhiteBalance(500, 600);
        camera->SetShutter(8.0f);
        // With led1 at 25.5 the currents become 10.0, 25.5 and 30.0, and the third LED is off. The
        // three entries differ, so a mix-up of LED numbers changes the snapshot. Between calls
        // only the middle current varies.
        for (int e = 0; e < 3; ++e) {
            box->SetLedCurrentValue(e, e == 1 ? led1 : 10.0 * (e + 1));
            box->SetLedEnabledValue(e, e != 2);
        }
        sender->SetEquipment(CExtSender::kEquipmentTDT);
        sender->GetTDTSender().SetNetBiosName(host);
    }

    // A copy by value, so later changes to the live objects do not reach it. A setting added to
    // SetLive needs a member here and a line in Take, or the round trips will not notice its loss.
    struct Snapshot {
        std::string folder;
        StartStopConditions conditions;
        std::vector<uint8_t> camera;
        std::vector<double> leds;
        std::vector<int> enabled;
        int system = 0;
        std::string host;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take()
    {
        Snapshot s;
        s.folder = recording.folder;
        s.conditions = owners->GetConditions();
        // The camera is compared through the bytes of its own store record, so a setting that
        // record does not hold is not compared. A missing payload turns into an empty vector, and
        // two of those would be equal; the store test therefore asserts that it is not empty.
        s.camera = owners->Payload(uint16_t{10079}, int32_t{0}).value_or(std::vector<uint8_t>{});
        for (int e = 0; e < 3; ++e) {
            s.leds.push_back(box->m_boxInfo.At(e).first);
            s.enabled.push_back(box->m_boxInfo.At(e).flag);
        }
        s.system = sender->GetEquipment();
        s.host = sender->GetTDTSender().GetNetBiosName();
        return s;
    }

    QVX_SourceProcessor* p = nullptr;
    std::shared_ptr<rig::Rig> rig_;
    NoHost host_;
    std::unique_ptr<QVX_Camera> camera;
    std::unique_ptr<QVX_TrigBox> box;
    std::unique_ptr<CExtSender> sender;
    MainFrameRecordingState recording;
    // Declared last and so destroyed first, before the objects its links return, even if TearDown
    // did not reset it.
    std::unique_ptr<CMainFrameRecordOwners> owners;
};

TEST_F(RecordOwnersTest, store_saved_with_the_owner_loads_back_the_same_values)
{
    SetLive("/data/rec/", 15, 3, 40, 25.5, "127.0.0.1");
    const Snapshot saved = Take();
    ASSERT_FALSE(saved.camera.empty());

    // The reader further down gets an index of its own, so nothing the writer noted in this one
    // can help the read.
    SettingsIndex index;
    SettingsStoreWriter writer(index, owners.get());
    ByteWriter out;
    writer.WriteCommonSettings(out);
    writer.WriteRecord(out, 10085, 0);
    writer.WriteRecord(out, 10079, 0);
    writer.WriteRecord(out, 10081, 0);  // not this camera's model: nothing
    writer.WriteRecord(out, 10060, 0);
    writer.WritePhotometryLeds(out);
    const std::vector<uint8_t> store = out.Take();

    // Conditions, gain, brightness, the middle LED and the host name change, but the folder stays.
    // Restoring a folder is proved by the recording chunk test, which switches to another one.
    SetLive("/data/rec/", 59, 7, 90, 3.0, "localhost");
    // Without this check a reader that applied nothing would pass the comparison at the end.
    ASSERT_NE(saved, Take());

    SettingsIndex readIndex;
    BinaryReaderOptions o;
    o.edition = *CVantorEdition::Parse("BCL");
    o.target = owners.get();
    SettingsBinaryReader reader(readIndex, o);
    ByteReader r(store);
    int sources = 0, mode = -1;
    // ReadHeader and ApplyAll share one ByteReader, so the header must be consumed first for
    // ApplyAll to start at the records.
    ASSERT_TRUE(reader.ReadHeader(r, sources, mode));
    reader.ApplyAll(r);
    EXPECT_FALSE(reader.Damaged()) << reader.Problem();
    EXPECT_EQ(saved, Take());
    EXPECT_EQ(135.0, owners->GetConditions().startTotalSeconds);  // 2 min 15 s
    EXPECT_EQ(3660.0, owners->GetConditions().stopTotalSeconds);  // 1 h 1 min
}

TEST_F(RecordOwnersTest, recording_chunk_carries_folder_conditions_camera_leds_and_sender)
{
    SetLive("/data/with space/run 1/", 15, 3, 40, 25.5, "127.0.0.1");
    const Snapshot saved = Take();

    SettingsRecordBuilder builder(owners.get());
    MemoryStream chunk;
    // 1079 and 1081 are both asked for, but only the one that fits the connected camera may
    // produce a record; the counts below check for one and zero.
    for (int16_t id : {1000, 1080, 1085, 1079, 1081, 1108, 1105})
        builder.AddRecord(chunk, id, 0);
    builder.AddPhotoLedInfo(chunk);
    builder.AddExternalSender(chunk);

    // Writing leaves the stream at its end, so it is rewound before the record set reads it.
    chunk.Seek(0);
    SettingsRecordSet set;
    ASSERT_FALSE(set.ReadAll(chunk).damaged);
    EXPECT_EQ(1, set.GetRecordCount(1079));
    EXPECT_EQ(0, set.GetRecordCount(1081));
    // AddPhotoLedInfo writes one 1106 record for each entry of the box's table, here three.
    EXPECT_EQ(3, set.GetRecordCount(1106));
    auto header = set.GetRecord(1105, 0)->As<Rec1105>();
    ASSERT_TRUE(header);
    EXPECT_EQ("TB-3W", header->setupText);
    EXPECT_EQ(3, header->numberOfPhotometryLeds);
    auto led = set.GetRecord(1106, 1)->As<Rec1106>();
    ASSERT_TRUE(led);
    EXPECT_EQ(2, led->ledNumber);  // one-based, as the text file shows it
    EXPECT_EQ("UV", led->ledName);
    EXPECT_EQ(25.5, led->ledCurrent);

    SetLive("/elsewhere/", 59, 7, 90, 3.0, "localhost");
    // The records are applied one at a time in the order they were written, with no applier in
    // between, so this tests the owners alone.
    for (size_t i = 0; i < set.Size(); ++i)
        owners->Apply(0, *set.At(i));
    EXPECT_EQ(saved, Take());
}

// A record that reaches the end of the owners is not dropped in silence: the log names it. The
// file adjustment record, which the processors took before, says nothing.
TEST_F(RecordOwnersTest, a_record_no_owner_takes_is_named_in_the_log)
{
    LogLines lines;
    owners->Apply(0, SettingsRecord(1013, std::vector<uint8_t>(4)));
    owners->Apply(0, SettingsRecord(1008, std::vector<uint8_t>(516)));
    // Declared after lines, so it is released before lines unsubscribes and its mutex is
    // destroyed.
    std::scoped_lock lock(lines.m);
    // Counts every log line, not just those about a missing owner, so record 1008 must be entirely
    // silent.
    ASSERT_EQ(lines.texts.size(), 1u);
    EXPECT_NE(lines.texts[0].find("1013"), std::string::npos) << lines.texts[0];
}

TEST_F(RecordOwnersTest, conditions_keep_a_mode_outside_0_to_2_and_take_the_times)
{
    // Leaves start mode 1 and stop mode 2 in place, the values that must survive the bad modes 5
    // and -1 below.
    SetLive("/d/", 0, 0, 0, 1.0, "127.0.0.1");
    Rec1085 r;
    r.startMode = 5;
    r.startMinutes = 1;
    r.startSeconds = 30;
    r.startInput = 9;
    r.stopMode = -1;
    r.stopSeconds = 5;
    ByteWriter w;
    r.Write(w);
    owners->Apply(0, SettingsRecord(1085, w.Take()));
    const StartStopConditions& c = owners->GetConditions();
    EXPECT_EQ(1, c.startMode);
    // 1 min 30 s gives 90. The times are taken although the mode beside them was refused.
    EXPECT_EQ(90.0, c.startTotalSeconds);
    EXPECT_EQ(9, c.startInput);
    EXPECT_EQ(2, c.stopMode);
    // The record's stop hours and minutes are left at their defaults and replace the old ones, so
    // the total falls from 3660 to 5.
    EXPECT_EQ(5.0, c.stopTotalSeconds);
    // The recording side sees the same conditions.
    EXPECT_EQ(1, recording.conditions.startKind);
    EXPECT_EQ(9, recording.conditions.startEvent);
    EXPECT_EQ(90.0, recording.conditions.startDelay);
}

TEST_F(RecordOwnersTest, led_currents_out_of_range_are_refused_and_the_old_value_kept)
{
    // Both ends of the range 0 to 50 are allowed. NaN has its own case because every ordered
    // comparison with it is false, so a check written as below 0 or above 50 would let it through.
    struct Case {
        double current;
        bool taken;
    } cases[] = {
        {-0.5, false},
        {50.0001, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
        {0.0, true},
        {50.0, true},
    };
    for (const Case& c : cases) {
        // Each round starts again from 12.0, so a refused value shows as 12.0 and not as what the
        // case before left behind.
        box->SetLedCurrentValue(0, 12.0);
        Store10106 s;
        s.ledIndex = 0;
        s.power = c.current;
        s.maximum = 1000.0;  // the file's maximum is not the box's
        s.switchedOn = 1;
        ByteWriter w;
        s.Write(w);
        const std::vector<uint8_t> payload = w.Take();
        owners->Apply(uint16_t{10106}, -1, payload);
        EXPECT_EQ(c.taken ? c.current : 12.0, box->m_boxInfo.At(0).first) << c.current;
    }
    // An LED number outside the box's table addresses nothing.
    EXPECT_FALSE(owners->ApplyLedCurrent(3, 1.0, true));
    // With the call above this brackets the table: three LEDs have the indexes 0 to 2, so 3 and -1
    // are the nearest misses.
    EXPECT_FALSE(owners->ApplyLedCurrent(-1, 1.0, true));
}

TEST_F(RecordOwnersTest, text_file_led_current_above_the_maximum_keeps_the_old_value)
{
    box->SetLedCurrentValue(1, 20.0);
    norv::test::TempDir dir;
    const std::string path = (dir.path() / "s.txt").string();
    // The LED 2 block comes first, so the entry must be chosen by the one-based number in the
    // block, not by its position. Its 80.0 is below the file's maximum of 100.0 but above the
    // box's 50.0, and is refused; the LED 1 block after it is still applied. The temporary stream
    // closes at the end of the statement, so the file is complete before fopen.
    std::ofstream(path, std::ios::binary) << "//Q 1106 Photo LED info\r\n2\t//LED number\r\nUV\t//LED 2 name\r\n"
                                             "80.0\t//LED 2 current\r\n100.0\t//LED 2 Max current\r\n1\t//LED 2 enabled\r\n"
                                             "//Q 1106 Photo LED info\r\n1\t//LED number\r\nBlue\t//LED 1 name\r\n"
                                             "33.5\t//LED 1 current\r\n50.0\t//LED 1 Max current\r\n0\t//LED 1 enabled\r\n";
    SettingsTextReader reader;
    reader.SetEdition(*CVantorEdition::Parse("BCL"));
    reader.SetRecordTarget(owners.get());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    reader.ReadBlocks(f);
    std::fclose(f);
    EXPECT_EQ(20.0, box->m_boxInfo.At(1).first);
    EXPECT_EQ(33.5, box->m_boxInfo.At(0).first);
    EXPECT_EQ(0, box->m_boxInfo.At(0).flag);
}

// Records what the text reader hands on.
class Catcher : public FakeRecordApplyTarget {
public:
    // Kept in order of arrival, so comparing the list checks the sequence of records as well as
    // their presence.
    std::vector<int32_t> ids;
    std::string folder;
    std::optional<Rec1060> sender;
    void Apply(int, const SettingsRecord& record) override
    {
        ids.push_back(record.Id());
        // As gives a value only when the record is of that type, so every record can be tried
        // against both. If a type comes twice, the last one stays.
        if (auto r = record.As<Rec1080>())
            folder = r->Path();
        if (auto r = record.As<Rec1060>())
            sender = *r;
    }
};

// The closing 1087 block appears in none of the expected id lists below: the reader must get past
// it without handing it to the record target.
const char* kOwnerBlocks = "//Q 1085 Start and Stop Conditions\n1\t//Start recording after time period\n0\t//Hours\n"
                           "1\t//Minutes\n0\t//Seconds\n-1\t//Start Input\n0\t//Stop recording after Stop Rec\n"
                           "0\t//Hours\n0\t//Minutes\n0\t//Seconds\n-1\t//Stop Input\n"
                           "//Q 1060 Ext Data Sender Param\n0\t// TDT system\ntdt-host\t// NetBIOS name\n"
                           "//Q 1106 Photo LED info\n1\t//LED number\nBlue\t//LED 1 name\n5.0\t//LED 1 current\n"
                           "50.0\t//LED 1 Max current\n1\t//LED 1 enabled\n"
                           "//Q 1080 Rec Folder\n21\t//Path String Length\n/data/my runs/today/\t//Data Path\n"
                           "//Q 1087 Jitter\n1\t//Use jitter detection\n";

TEST(RecordOwnersText, owner_blocks_reach_the_owner_only_outside_the_check_pass)
{
    norv::test::TempDir dir;
    const std::string path = (dir.path() / "owners.txt").string();
    std::ofstream(path, std::ios::binary) << kOwnerBlocks;
    struct Case {
        const char* edition;
        bool checkPass;
        std::vector<int32_t> ids;
    } cases[] = {
        {"BCL", true, {}},
        {"BCL", false, {1085, 1060, 1106}},  // a photometry system keeps its folder per experiment
        {"BC", false, {1085, 1060, 1080}},   // no photometry LEDs in this edition
        {"BC", true, {}},
    };
    for (const Case& c : cases) {
        Catcher catcher;
        SettingsTextReader reader;
        reader.SetEdition(*CVantorEdition::Parse(c.edition));
        reader.SetRecordTarget(&catcher);
        reader.checkPass = c.checkPass ? 1 : 0;
        // Opened afresh for each case, because ReadBlocks moves through the file and leaves
        // closing it to the caller.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        reader.ReadBlocks(f);
        std::fclose(f);
        EXPECT_EQ(c.ids, catcher.ids) << c.edition << " check " << c.checkPass;
        if (!c.checkPass) {
            // The optional is filled only if a 1060 record arrived, so this has to hold before the
            // two lines below look inside it.
            ASSERT_TRUE(catcher.sender);
            EXPECT_EQ(0, catcher.sender->externalSystem);
            EXPECT_EQ("tdt-host", catcher.sender->netBiosName);
        }
    }
}

TEST(RecordOwnersText, rec_folder_with_slashes_and_blanks_is_not_cut_at_the_first_slash)
{
    norv::test::TempDir dir;
    const std::string path = (dir.path() / "folder.txt").string();
    // The path holds four single slashes and a blank, while a double slash starts the comment on
    // each line. A reader that stopped at the first single slash would return an empty folder.
    std::ofstream(path, std::ios::binary) << "//Q 1080 Rec Folder\r\n21\t//Path String Length\r\n"
                                             "/data/my runs/today/\t//Data Path\r\n";
    Catcher catcher;
    SettingsTextReader reader;
    reader.SetEdition(*CVantorEdition::Parse("BC"));
    reader.SetRecordTarget(&catcher);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    reader.ReadBlocks(f);
    std::fclose(f);
    EXPECT_EQ("/data/my runs/today/", catcher.folder);
}


// Every record the program's writers emit for an edition has an owner: the settings chunk of a
// recording (each source's list, in both configurations, with the trigger box open and closed),
// the text file and the binary store, each written through the owner chains the program links
// (FrameRecordOwnerChains) and read back through them. A record that reaches the end
// of the chains is named in the log, and fails here with its edition.
TEST_F(RecordOwnersTest, every_record_the_writers_of_each_edition_emit_has_an_owner)
{
    SetLive("/data/rec/", 15, 3, 40, 25.5, "127.0.0.1");
    CVantorEdition edition = *CVantorEdition::Parse("BCL");
    // A copy, so the two links replaced below do not affect the fixture's own owners, which stay
    // with BCL and one source.
    CMainFrameRecordOwners::Links links = owners->GetLinks();
    // Captured by reference: assigning edition in the loop changes what the chains see without
    // rebuilding them. The variable is declared before chains and so outlives them.
    links.edition = [&] { return edition; };
    links.sourceCount = [] { return 2; };
    FrameRecordOwnerChains chains(links);
    SetRecordingValuesProvider(&chains.frame);
    // The provider is a global pointer to a local object. This guard is declared after chains, so
    // it clears the pointer before they are destroyed, also when an ASSERT leaves the test early.
    struct Uninstall {
        ~Uninstall() { SetRecordingValuesProvider(nullptr); }
    } uninstall;
    norv::test::TempDir dir;

    for (const EditionRow& row : EditionTable()) {
        SCOPED_TRACE(row.letters);
        edition = *CVantorEdition::Parse(row.letters);
        // The edition's sources: a behaviour source with the camera, and a second source that
        // is the photometry view of the wavelength editions and a second camera view elsewhere.
        DestroyAllSources();
        // Set before the sources are made again, so that both belong to the edition of this round.
        SetSourceEdition(edition);
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* made = CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
            ASSERT_NE(made, nullptr);
            made->SetViewType(i == 1 && (edition.IsThreeWavelengthPhotometry() || edition.IsTwoWavelengthPhotometry())
                                  ? kViewTypePhotometry
                                  : kViewTypeBehaviour);
        }
        // Begins after the sources are made, so lines logged while creating them do not count
        // against the edition.
        LogLines lines;

        for (VideoConfiguration configuration : {VideoConfiguration::Cameras, VideoConfiguration::Files})
            for (bool boxOpen : {true, false})
                for (int i = 0; i < 2; ++i) {
                    // Puts the processors in front of the frame's owners for writing, as
                    // ProcessorRecordTarget does for reading back.
                    ProcessorRecordValues values(GetRecordingValuesProvider());
                    SettingsRecordBuilder builder(&values);
                    const std::vector<uint8_t> chunk = BuildRecordingSettings(builder, i, {edition, configuration, boxOpen});
                    ASSERT_FALSE(chunk.empty());
                    EXPECT_EQ(lines.TakeWithoutOwner(), std::vector<std::string>{}) << "the settings chunk";
                    // The chunk opened again: the processors' records, then the frame's owners.
                    MemoryStream in(chunk);
                    SettingsRecordSet set;
                    ASSERT_FALSE(set.ReadAll(in).damaged);
                    ProcessorRecordTarget target(edition, &chains.frame);
                    SettingsRecordApplier::Options o;
                    // The chunk is read back under the same edition, configuration and box state
                    // it was written with, so any unowned record comes from the chains and not
                    // from a mismatch between the two sides.
                    o.edition = edition;
                    o.configuration = configuration;
                    o.trigBoxOpen = boxOpen;
                    o.target = &target;
                    SettingsRecordApplier applier(o);
                    int mode = 0;
                    applier.ApplyCommonSettings(set, mode);
                    applier.ApplyEventSettings(set);
                    applier.ApplySourceRecords(i, set);
                    EXPECT_EQ(lines.TakeWithoutOwner(), std::vector<std::string>{}) << "the settings chunk read back";
                }

        SettingsIndex index;
        SettingsCommands commands(index);
        SettingsCommandContext context;
        context.edition = edition;
        context.trigBoxOpen = true;
        context.sourceCount = 2;
        context.values = &chains.frame;
        // The edition's letters name both files, so no round reads or overwrites those of another.
        const std::string text = (dir.path() / (std::string(row.letters) + ".txt")).string();
        const std::string store = (dir.path() / (std::string(row.letters) + ".ktst")).string();
        std::string error;
        ASSERT_TRUE(commands.WriteTextSettings(text, context, &error)) << error;
        EXPECT_EQ(lines.TakeWithoutOwner(), std::vector<std::string>{}) << "the text file";
        SettingsTextReader textReader;
        textReader.SetEdition(edition);
        textReader.SetRecordTarget(&chains.frame);
        std::FILE* f = std::fopen(text.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        textReader.ReadBlocks(f);
        std::fclose(f);
        EXPECT_EQ(lines.TakeWithoutOwner(), std::vector<std::string>{}) << "the text file read back";
        ASSERT_TRUE(commands.WriteBinarySettings(store, context, &error)) << error;
        EXPECT_EQ(lines.TakeWithoutOwner(), std::vector<std::string>{}) << "the binary store";

        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(store, bytes, &error)) << error;
        BinaryReaderOptions options;
        options.edition = edition;
        options.target = &chains.frame;
        // Separate from the index the commands wrote with, so the read back relies on the file
        // alone.
        SettingsIndex readIndex;
        SettingsBinaryReader reader(readIndex, options);
        ByteReader in(bytes);
        int sources = 0, mode = -1;
        ASSERT_TRUE(reader.ReadHeader(in, sources, mode));
        // All three are switched on for every edition, after the header is read and before the
        // records are applied, so that the read back covers as many kinds of record as it can.
        reader.trackingSettings = reader.behaviorSettings = reader.photometrySystem = true;
        reader.ApplyAll(in);
        EXPECT_EQ(lines.TakeWithoutOwner(), std::vector<std::string>{}) << "the binary store read back";
    }
}

}  // namespace
