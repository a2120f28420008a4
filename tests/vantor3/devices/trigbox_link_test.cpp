// The trigger box's library load, identification, register protocol, firmware text and box
// information on the simulated board.
#include "support/temp_dir.h"
#include "trigbox_fixture.h"
#include "vantor3/core/staticinit.h"
#include "vantor3/core/vantorapp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace frontpanel::sim;
using norv::test::CodeCatcher;
using norv::test::FastTiming;
using norv::test::OpenBox;
using norv::test::SimRig;

namespace {

// A board that identification accepts. The four digits at characters 18 to 21 of the default ID
// become the polarities, so "0110" is read as {0, 1, 1, 0}.
BoardConfig Good(const std::string& serial, const std::string& id = "Norvek 41-93-K-00 0110")
{
    BoardConfig c = ThreeWavelengthBox(serial);
    c.deviceID = id;
    return c;
}

// Changes a copy, so a table row can derive a faulty board from Good in one expression. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
BoardConfig With(BoardConfig c, void (*change)(BoardConfig&))
{
    change(c);
    return c;
}

} // namespace

TEST(TrigBoxLibrary, missing_file_logs_C817)
{
    SimRig rig;
    CodeCatcher log;
    norv::test::TempDir dir;
    // The folder is passed with a trailing backslash, while the logged path has a single slash
    // there: the loader has to accept either ending and join the name itself.
    EXPECT_FALSE(LoadFrontPanelLibrary(dir.path().string() + "\\"));
    EXPECT_TRUE(log.Saw("File " + dir.path().string() + "/libnorv_frontpanel.so doesn't exist."));
}

TEST(TrigBoxLibrary, unloadable_file_shows_the_reason_and_logs_C818)
{
    SimRig rig;
    CodeCatcher log;
    norv::test::TempDir dir;
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the load tries it.
    std::ofstream(dir / frontpanel::kLibraryFileName) << "garbage";
    CVantorApp app;
    RecordingPrompts prompts;
    app.SetPrompts(&prompts);
    SetVantorApp(&app);
    EXPECT_FALSE(LoadFrontPanelLibrary(dir.path().string()));
    // The application object is local to this test, so the global pointer has to be cleared before
    // it goes out of scope.
    SetVantorApp(nullptr);
    ASSERT_EQ(1u, prompts.shown.size());
    EXPECT_EQ("GetLastError", prompts.shown[0].title);
    EXPECT_TRUE(log.Saw("Cannot load " + (dir / frontpanel::kLibraryFileName).string()));
}

TEST(TrigBoxLibrary, load_logs_C819_and_keeps_the_first_four_serials)
{
    SimRig rig;
    for (const char* s : {"S1", "S2", "S3", "S4", "S5"})
        rig.backend->AddBoard(Good(s));
    CodeCatcher log;
    ASSERT_TRUE(rig.Load());
    // The text is compared up to "Built: " because what follows depends on the library's build.
    EXPECT_TRUE(log.Saw("libnorv_frontpanel.so loaded. Built: "));
    EXPECT_EQ(4, g_frontPanelSerials.count);
    EXPECT_EQ("S4", g_frontPanelSerials.serials[3]);
}

// The identification matrix: which boards are listed, in bus order, and what the search gives.
TEST(TrigBoxIdentify, identification_matrix)
{
    // One search. The state is 1 for an accepted box, 2 when a rack-mount unit was found and
    // nothing better, and 0 otherwise. The polarities are checked for refused boards too.
    struct Row {
        const char* name;
        std::vector<BoardConfig> boards;
        bool accepted;
        int state;
        std::string serial;
        std::array<int, 4> polarity;
    };
    // Polarities are taken from a device ID even if the board is then refused: the wrong product
    // ID still leaves {0, 1, 1, 0}, and the rack-mount alone leaves zeros. An ID that is too
    // short, or has something other than 0 or 1 at character 18, gives {1, 0, 1, 0} as a whole,
    // not digit by digit. In the fifth-board row G1 would be accepted, but the library load keeps
    // four serials, so the search never reaches it.
    const std::vector<Row> rows = {
        {"good box", {Good("G1")}, true, 1, "G1", {0, 1, 1, 0}},
        {"short device ID gets default polarities", {Good("G1", "Norvek 41-93-K-00")}, true, 1, "G1", {1, 0, 1, 0}},
        {"20 characters get default polarities", {Good("G1", "Norvek 41-93-K-00 00")}, true, 1, "G1", {1, 0, 1, 0}},
        {"character 18 not a digit 0/1", {Good("G1", "Norvek 41-93-K-00 X000")}, true, 1, "G1", {1, 0, 1, 0}},
        {"wrong product ID", {With(Good("G1"), [](BoardConfig& c) { c.productID = 35; })}, false, 0, "", {0, 1, 1, 0}},
        {"wrong product name", {With(Good("G1"), [](BoardConfig& c) { c.productName = "XEM7001-A50"; })}, false, 0, "", {0, 1, 1, 0}},
        {"rack-mount before good box", {Good("R1", "Norvek 41-93-K-20 0000"), Good("G1")}, true, 1, "G1", {0, 1, 1, 0}},
        {"rack-mount alone", {Good("R1", "Norvek 41-93-K-20 0000")}, false, 2, "", {0, 0, 0, 0}},
        {"board that cannot be opened is skipped", {With(Good("X1"), [](BoardConfig& c) { c.openFails = true; }), Good("G1")}, true, 1, "G1", {0, 1, 1, 0}},
        {"fifth board is ignored", {Good("O1", "Other 1"), Good("O2", "Other 2"), Good("O3", "Other 3"), Good("O4", "Other 4"), Good("G1")}, false, 0, "", {1, 0, 1, 0}},
        {"other model prefix", {Good("G1", "Norvek 41-93-K-01 1111")}, false, 0, "", {1, 1, 1, 1}},
        {"no board", {}, false, 0, "", {1, 0, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimRig rig;
        std::vector<std::shared_ptr<SimXem7001>> boards;
        for (const BoardConfig& b : row.boards)
            boards.push_back(rig.backend->AddBoard(b));
        ASSERT_TRUE(rig.Load());
        QVX_TrigBox box(FastTiming());
        EXPECT_EQ(row.accepted, box.IdentifyBox());
        EXPECT_EQ(row.accepted, box.IsOpen());
        EXPECT_EQ(row.state, box.m_identState);
        EXPECT_EQ(row.serial, box.m_serialNumber);
        EXPECT_EQ(row.polarity, (std::array<int, 4>{box.m_polarity[0], box.m_polarity[1], box.m_polarity[2], box.m_polarity[3]}));
        if (row.accepted) {
            // Comparing with the last board works because the accepted rows all put the good box
            // at the end; a new accepted row has to do the same.
            EXPECT_EQ(row.boards.back().deviceID, box.m_deviceId);
        }
        // Golden trace of every row: identification only asks for the device ID and the
        // device information; no wire, trigger, pipe or register reaches any board.
        for (const auto& b : boards) {
            EXPECT_EQ(std::vector<std::string>{}, b->Trace()) << b->Config().serial;
            EXPECT_TRUE(b->RegisterWrites().empty()) << b->Config().serial;
        }
    }
}

TEST(TrigBoxLink, register_write_golden_sequence)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    EnterCriticalSection(&rig.box->m_lock);
    // The value is split over two wires: 0x00012345 puts 2345 on wire 00 and 0001 on wire 01, with
    // the address on wire 02, before trigger 40:1 stores it. The read sets the address wire alone
    // and gives back the low half, 0x2345.
    EXPECT_TRUE(rig.box->WriteRegister(0x4C, 0x00012345));
    EXPECT_EQ(0x2345u, rig.box->ReadRegister(0x4C));
    LeaveCriticalSection(&rig.box->m_lock);
    const std::vector<std::string> expected = {"wire-ins 00=2345 01=0001 02=004c", "trigger 40:1",
                                               "wire-ins 02=004c", "wire-outs"};
    EXPECT_EQ(expected, rig.board->Trace());
}

TEST(TrigBoxLink, firmware_text_drops_spaces)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.board->SetFirmwareText("41-93-K-02-P12  ");
    rig.box->ReadFirmwareVersion();
    EXPECT_EQ("41-93-K-02-P12", rig.box->m_firmware);
    EXPECT_TRUE(rig.box->IsRequiredFirmware());
    // A space inside the text goes as well as trailing ones, so "02 P11" becomes "02P11" without a
    // separator.
    rig.board->SetFirmwareText("41-93-K-02 P11");
    rig.box->ReadFirmwareVersion();
    EXPECT_EQ("41-93-K-02P11", rig.box->m_firmware);
    EXPECT_FALSE(rig.box->IsRequiredFirmware());
    // Registers are read 0x7F first, most significant byte first.
    const std::vector<std::string> trace = rig.board->Trace();
    EXPECT_EQ("wire-ins 02=007f", trace[0]);
}

TEST(TrigBoxLink, box_kind_needs_exact_part_number_and_positive_scale)
{
    struct Row {
        std::string part;
        double scale;
        bool multi, two;
    };
    // The rows sit next to the limits: the suffix -C counts and -D does not, "63-58-P-1" is a mere
    // beginning of "63-58-P-16", and a scale of 0 or below rules out a box whose part number
    // matches.
    const std::vector<Row> rows = {
        {"63-25-P-07", 1.0, true, false},   {"63-25-P-07-C", 0.5, true, false},
        {"63-25-P-07-D", 1.0, false, false}, {"63-25-P-07", 0.0, false, false},
        {"63-25-P-07", -1.0, false, false}, {"63-58-P-16", 2.0, false, true},
        {"63-58-P-05", 2.0, false, true},   {"63-58-P-1", 2.0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        BoardConfig c = ThreeWavelengthBox("A1");
        c.partNumber = row.part;
        c.ledScale = row.scale;
        OpenBox rig(c, 7);
        EXPECT_EQ(row.part, rig.box->m_boxInfo.name);
        EXPECT_DOUBLE_EQ(row.scale, rig.box->m_boxInfo.value);
        EXPECT_EQ(row.multi, rig.box->IsMultiWavelengthBox());
        EXPECT_EQ(row.two, rig.box->IsTwoWavelengthBox());
    }
}

TEST(TrigBoxLink, blank_part_number_is_left_unchanged_but_scale_is_taken)
{
    BoardConfig c = ThreeWavelengthBox("A1");
    // The one-character part number is not taken over, so the name stays empty, but the scale is
    // stored all the same: one field does not depend on the other.
    c.partNumber = "7";
    c.ledScale = 3.5;
    OpenBox rig(c, 7);
    EXPECT_EQ("", rig.box->m_boxInfo.name);
    EXPECT_DOUBLE_EQ(3.5, rig.box->m_boxInfo.value);
}

TEST(TrigBoxLink, info_block_read_sequence)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    unsigned char block[128];
    // The pipe transfers 256 bytes for a block of 128, so the method must reduce them before
    // filling the caller's buffer, which is passed without a size.
    EXPECT_TRUE(rig.box->ReadInfoBlock(0x180, block));
    EXPECT_EQ(0, std::memcmp(block, "Lime LED 560nm", 14));
    const std::vector<std::string> expected = {"trigger 40:6", "wire-ins 02=0180", "trigger 40:4", "pipe-out a1 256"};
    EXPECT_EQ(expected, rig.board->Trace());
}

TEST(TrigBoxLink, device_notifications_reopen_and_close_only_the_accepted_serial)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    // A notice about another serial must leave the open box alone. For its own serial the box
    // closes and reopens within the call, without a new IdentifyBox.
    rig.box->OnDeviceRemoved("B2");
    EXPECT_TRUE(rig.box->IsOpen());
    rig.box->OnDeviceRemoved("A1");
    EXPECT_FALSE(rig.box->IsOpen());
    rig.box->OnDeviceAdded("A1");
    EXPECT_TRUE(rig.box->IsOpen());
}

TEST(TrigBoxStartup, start_up_objects_find_the_box_the_environment_attaches)
{
    // The variable has to be set before the default backend looks for boards, and the old
    // initializers dropped before the new ones are registered and run. The rest follows the order
    // of a program start: load the library, identify, then read the firmware and the box
    // information.
    setenv("NORV_RIG_TRIGGERBOX", "1733000XYZ:8", 1);
    frontpanel::SetBackend(nullptr); // the default backend reads the environment
    ResetStaticInitializersForTest();
    RegisterDeviceInitializers();
    RunStaticInitializers();
    ASSERT_NE(nullptr, FrontPanelDeviceList);
    ASSERT_NE(nullptr, g_pTrigBox);
    ASSERT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
    QVX_TrigBox& box = TheTrigBox();
    ASSERT_TRUE(box.IdentifyBox());
    EXPECT_EQ("1733000XYZ", box.m_serialNumber);
    box.ReadFirmwareVersion();
    EXPECT_TRUE(box.IsRequiredFirmware());
    box.ReadBoxInfo();
    EXPECT_TRUE(box.IsTwoWavelengthBox());
    // The finalizers destroy the box, so the reference named box must not be used after this call.
    RunStaticFinalizers();
    EXPECT_EQ(nullptr, g_pTrigBox);
    EXPECT_EQ(nullptr, FrontPanelDeviceList);
    ResetStaticInitializersForTest();
    // Later tests in the same process would otherwise find this box in the environment.
    unsetenv("NORV_RIG_TRIGGERBOX");
}
