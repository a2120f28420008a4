// The board layer over the simulated trigger-box board: endpoint semantics, information
// blocks, flash, lines, faults, the environment's board list and the library load.
#include "platform/frontpanel/frontpanel.h"
#include "platform/frontpanel/simboard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace frontpanel;
using namespace frontpanel::sim;

namespace {

// Installs a simulated backend with one board, "A1", and opens a device on it, so a test can act
// through the device and inspect the board directly. The destructor takes the global backend away
// again, so the next test does not inherit it.
struct Rig {
    std::shared_ptr<SimulatedBackend> backend = std::make_shared<SimulatedBackend>();
    std::shared_ptr<SimXem7001> board;
    std::unique_ptr<Device> device;
    Rig()
    {
        SetBackend(backend);
        board = backend->AddBoard(ThreeWavelengthBox("A1"));
        device = std::make_unique<Device>(backend->Open("A1"));
    }
    ~Rig() { SetBackend(nullptr); }

    // The address goes on wire 0x02 and the value in 16-bit halves on 0x01 and 0x00; all must be
    // sent before the trigger makes the board store them. 66666 is 0x1046A, so the halves are
    // 0x0001 and 0x046A.
    void WriteRegister(std::uint32_t address, std::uint32_t value)
    {
        device->SetWireInValue(0x02, address, 0xFFFF);
        device->SetWireInValue(0x01, value >> 16, 0xFFFF);
        device->SetWireInValue(0x00, value & 0xFFFF, 0xFFFF);
        device->UpdateWireIns();
        device->ActivateTriggerIn(0x40, 1);
    }
    // Needs no trigger: the address is sent first, then UpdateWireOuts fetches the register, its
    // high half at 0x3F and its low half at 0x3E. Fetching before sending would read for the
    // earlier address.
    std::uint32_t ReadRegister(std::uint32_t address)
    {
        device->SetWireInValue(0x02, address, 0xFFFF);
        device->UpdateWireIns();
        device->UpdateWireOuts();
        return (device->GetWireOutValue(0x3F) << 16) | device->GetWireOutValue(0x3E);
    }
    // Pulse 6 prepares the board, and pulse 4 selects the block once its address has been sent;
    // the pipe then delivers 256 bytes. Passing false leaves out the first pulse, to show that the
    // data depends on it.
    std::vector<unsigned char> InfoBlock(std::uint32_t address, bool prepare = true)
    {
        if (prepare)
            device->ActivateTriggerIn(0x40, 6);
        device->SetWireInValue(0x02, address, 0xFFFF);
        device->UpdateWireIns();
        device->ActivateTriggerIn(0x40, 4);
        std::vector<unsigned char> raw(256);
        EXPECT_EQ(256, device->ReadFromPipeOut(0xA1, 256, raw.data()));
        return raw;
    }
};

// Puts the double together from eight bytes stored lowest first, whatever the byte order of the
// host. It starts at at[7], which ends up as the top byte: 1.0 is stored as six zero bytes, then
// F0, 3F.
double DoubleAt(const unsigned char* at)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | at[i];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

} // namespace

TEST(SimBoard, register_write_and_read_follow_the_wire_protocol)
{
    Rig rig;
    rig.WriteRegister(48, 66666);
    EXPECT_EQ(66666u, rig.board->Register(48));
    EXPECT_EQ(66666u, rig.ReadRegister(48));
    // The trace names the wires set since the last update, even if their value is the same: the
    // read sets 0x02 to 0x30 (48) again, and only that wire appears.
    const std::vector<std::string> expected = {"wire-ins 00=046a 01=0001 02=0030", "trigger 40:1",
                                               "wire-ins 02=0030", "wire-outs"};
    EXPECT_EQ(expected, rig.board->Trace());
    ASSERT_EQ(1u, rig.board->RegisterWrites().size());
    EXPECT_EQ(std::make_pair(48, 66666u), rig.board->RegisterWrites()[0]);
}

TEST(SimBoard, wire_ins_not_set_again_are_sent_unchanged)
{
    Rig rig;
    // Leaves 0x1234 latched on wire 0x01 and 0x5678 on wire 0x00.
    rig.WriteRegister(10, 0x12345678);
    // Only the address changes; the value halves latched before are sent again.
    rig.device->SetWireInValue(0x02, 11, 0xFFFF);
    rig.device->UpdateWireIns();
    rig.device->ActivateTriggerIn(0x40, 1);
    EXPECT_EQ(0x12345678u, rig.board->Register(11));
}

TEST(SimBoard, wire_out_values_are_a_snapshot_of_the_last_update)
{
    Rig rig;
    rig.board->SetInputLine(3, true);
    rig.device->UpdateWireOuts();
    // The line drops after the update, yet the value read next is still 1 << 3 = 8; only another
    // update brings the 0.
    rig.board->SetInputLine(3, false);
    EXPECT_EQ(1u << 3, rig.device->GetWireOutValue(0x27));
    rig.device->UpdateWireOuts();
    EXPECT_EQ(0u, rig.device->GetWireOutValue(0x27));
}

// Byte n of a block is found at raw[2 * n]. The part number, padded with spaces, takes n = 0 to
// 31, and the eight bytes of the scale follow at n = 32 to 39, which is raw[64] to raw[78].
TEST(SimBoard, information_blocks_sit_at_even_positions)
{
    Rig rig;
    const std::vector<unsigned char> raw = rig.InfoBlock(0);
    std::string part;
    for (int i = 0; i < 32; ++i)
        part.push_back(static_cast<char>(raw[2 * i]));
    EXPECT_EQ("63-25-P-07                      ", part);
    unsigned char scale[8];
    for (int i = 0; i < 8; ++i) {
        scale[i] = raw[2 * (32 + i)];
        EXPECT_EQ(0, raw[2 * (32 + i) + 1]);
    }
    EXPECT_DOUBLE_EQ(1.0, DoubleAt(scale));

    const std::vector<unsigned char> uv = rig.InfoBlock(0x100);
    std::string text;
    for (int i = 0; i < 12; ++i)
        text.push_back(static_cast<char>(uv[2 * i]));
    EXPECT_EQ("UV LED 410nm", text);
    // A read without the prepare pulse gives nothing.
    const std::vector<unsigned char> unprepared = rig.InfoBlock(0, false);
    EXPECT_EQ(std::vector<unsigned char>(256, 0), unprepared);
}

// The configuration is indexed by power, while the flash holds the powers in reverse. Output 1
// follows the four doubles of output 0, so its c3 is at byte 32 and its c0 at byte 56.
TEST(SimBoard, flash_calibration_is_stored_highest_power_first_and_survives_the_erase)
{
    Rig rig;
    BoardConfig config = ThreeWavelengthBox("B1");
    config.calibration[1][0] = 65535.0; // c0
    config.calibration[1][1] = -1000.0; // c1
    config.calibration[1][3] = 0.5;     // c3
    // The coefficients are filled in before AddBoard receives the configuration; from here on the
    // fixture stands for B1 and no longer for A1.
    rig.board = rig.backend->AddBoard(config);
    rig.device = std::make_unique<Device>(rig.backend->Open("B1"));

    auto& d = *rig.device;
    d.SetWireInValue(0x0B, 0, 0xFFFF);
    d.SetWireInValue(0x0C, 23, 0xFFFF);
    d.UpdateWireIns();
    d.ActivateTriggerIn(0x45, 3);
    int updates = 0;
    // Completion may take several updates, so bit 1 of 0x63 is polled, for ten updates at most,
    // and a signal that never comes fails the test without hanging it.
    do {
        ASSERT_LT(updates++, 10);
        d.UpdateTriggerOuts();
    } while (!d.IsTriggered(0x63, 1));

    d.SetWireInValue(0x0B, kCalibrationAddress, 0xFFFF);
    d.SetWireInValue(0x0C, 0, 0xFFFF);
    d.UpdateWireIns();
    d.ActivateTriggerIn(0x45, 4);
    d.UpdateTriggerOuts();
    EXPECT_TRUE(d.IsTriggered(0x63, 1));
    d.UpdateTriggerOuts();
    EXPECT_FALSE(d.IsTriggered(0x63, 1)) << "a trigger-out is reported once";
    unsigned char cal[256];
    ASSERT_EQ(256, d.ReadFromPipeOut(0xA0, 256, cal));
    EXPECT_DOUBLE_EQ(0.5, DoubleAt(cal + 8 * 4));      // output 1: c3
    EXPECT_DOUBLE_EQ(0.0, DoubleAt(cal + 8 * 5));      // c2
    EXPECT_DOUBLE_EQ(-1000.0, DoubleAt(cal + 8 * 6));  // c1
    EXPECT_DOUBLE_EQ(65535.0, DoubleAt(cal + 8 * 7));  // c0
}

TEST(SimBoard, block_write_lands_at_the_flash_address_and_transfers_need_exact_lengths)
{
    Rig rig;
    std::vector<unsigned char> block(1024);
    // Multiples of 7 cut to a byte repeat only after 256 entries, so data shifted by fewer bytes
    // than that would not match.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 7);
    auto& d = *rig.device;
    // A successful transfer returns the number of bytes moved, not NoError, so the expected result
    // is the length itself.
    EXPECT_EQ(InvalidBlockSize, d.WriteToPipeIn(0x80, 1000, block.data()));
    EXPECT_EQ(1024, d.WriteToPipeIn(0x80, 1024, block.data()));
    // The address counts in units of 256 bytes: 8 x 256 = 2048. The block sent through the pipe is
    // stored there only when trigger 5 on 0x45 fires.
    d.SetWireInValue(0x0B, 8, 0xFFFF); // 2048 bytes in
    d.SetWireInValue(0x0C, 3, 0xFFFF);
    d.UpdateWireIns();
    d.ActivateTriggerIn(0x45, 5);
    d.UpdateTriggerOuts();
    EXPECT_TRUE(d.IsTriggered(0x63, 1));
    EXPECT_EQ(block, rig.board->Flash(2048, 1024));
    unsigned char out[256];
    EXPECT_EQ(InvalidBlockSize, d.ReadFromPipeOut(0xA1, 128, out));
    EXPECT_EQ(InvalidEndpoint, d.ReadFromPipeOut(0xA5, 256, out));
}

TEST(SimBoard, pulsed_line_is_high_for_its_line_time_and_level_lines_follow_register_4C)
{
    Rig rig;
    // With the manual clock, time moves only through AdvanceMicroseconds, so a slow run cannot end
    // the pulse early.
    rig.board->UseManualClock();
    rig.WriteRegister(64 + 2, 1000); // line index 2: 1000 us
    rig.WriteRegister(0x4C, 1u << 9);
    rig.device->SetWireInValue(0x03, 1u << 2, 0xFFFF);
    rig.device->UpdateWireIns();
    rig.device->ActivateTriggerIn(0x40, 2);
    rig.device->UpdateWireOuts();
    EXPECT_EQ((1u << 2) | (1u << 9), rig.device->GetWireOutValue(0x28));
    rig.board->AdvanceMicroseconds(1000);
    rig.device->UpdateWireOuts();
    EXPECT_EQ(1u << 9, rig.device->GetWireOutValue(0x28));
    EXPECT_EQ(1, rig.board->PulseCount(2));
}

// Trigger 13 turns on the outputs in the masks and trigger 14 turns them off; bits outside the off
// mask keep their state. 0x0140 without 0x0040 leaves 0x0100, and 0x5 without 0x1 leaves 0x4.
TEST(SimBoard, output_switches_keep_on_masks_for_channels_and_leds)
{
    Rig rig;
    auto& d = *rig.device;
    d.SetWireInValue(0x08, 0x0140, 0xFFFF);
    d.SetWireInValue(0x09, 0x5, 0xFFFF);
    d.UpdateWireIns();
    d.ActivateTriggerIn(0x40, 13);
    EXPECT_EQ(0x0140u, rig.board->ChannelOutputsOn());
    EXPECT_EQ(0x5u, rig.board->LedOutputsOn());
    d.SetWireInValue(0x08, 0x0040, 0xFFFF);
    d.SetWireInValue(0x09, 0x1, 0xFFFF);
    d.UpdateWireIns();
    d.ActivateTriggerIn(0x40, 14);
    EXPECT_EQ(0x0100u, rig.board->ChannelOutputsOn());
    EXPECT_EQ(0x4u, rig.board->LedOutputsOn());
}

// The device was opened before the unplug and remains a valid object: its calls report the loss by
// return code.
TEST(SimBoard, unplugged_board_answers_device_gone_and_cannot_be_opened)
{
    Rig rig;
    rig.board->Unplug();
    EXPECT_EQ(DeviceGone, rig.device->UpdateWireIns());
    EXPECT_EQ(DeviceGone, rig.device->UpdateWireOuts());
    EXPECT_EQ(DeviceGone, rig.device->ActivateTriggerIn(0x40, 1));
    unsigned char buf[256];
    EXPECT_EQ(DeviceGone, rig.device->ReadFromPipeOut(0xA1, 256, buf));
    EXPECT_EQ("", rig.device->GetDeviceID());
    EXPECT_EQ(nullptr, rig.backend->Open("A1"));
}

// Failures are used up per call, whichever call it is: two different updates fail and the third
// succeeds.
TEST(SimBoard, injected_errors_fail_the_next_calls_only)
{
    Rig rig;
    rig.board->FailNextCalls(2);
    EXPECT_EQ(Failed, rig.device->UpdateWireIns());
    EXPECT_EQ(Failed, rig.device->UpdateWireOuts());
    EXPECT_EQ(NoError, rig.device->UpdateWireIns());
    EXPECT_EQ("The operation failed", GetErrorString(Failed));
}

TEST(SimBoard, environment_lists_the_attached_boards)
{
    // Entries are split at commas: the space before B2 is dropped, the empty entry is skipped, D4
    // with 9 is left out, and E5 is listed although it has no number.
    setenv("NORV_RIG_TRIGGERBOX", "A1:7, B2:8,C3:6,D4:9,,E5", 1);
    auto backend = SimulatedBackend::FromEnvironment();
    const std::vector<std::string> expected = {"A1", "B2", "C3", "E5"};
    EXPECT_EQ(expected, backend->ListSerials());
    EXPECT_EQ("63-58-P-16", backend->Board("B2")->Config().partNumber);
    EXPECT_EQ("", backend->Board("C3")->Config().partNumber);
    // Removed for the check below, and so that later tests in this process do not see the list.
    unsetenv("NORV_RIG_TRIGGERBOX");
    EXPECT_TRUE(SimulatedBackend::FromEnvironment()->ListSerials().empty());
}

// The list is given no backend, so finding both boards shows that it uses the one Rig installed.
TEST(SimBoard, device_list_and_manager_use_the_backend)
{
    Rig rig;
    rig.backend->AddBoard(PlainTriggerBox("Z9"));
    DeviceList list("");
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ("A1", list.GetSerial(0));
    EXPECT_EQ("Z9", list.GetSerial(1));
    EXPECT_EQ("", list.GetSerial(2));
    EXPECT_THROW(DeviceList("remote"), Error);
}

TEST(FrontPanelLibrary, loads_its_own_file_and_refuses_other_files)
{
    EXPECT_TRUE(LoadLib(NORV_FRONTPANEL_FILE));
    norv::test::TempDir dir;
    // Carries the library's real file name, so the refusal has to come from the content.
    const std::string fake = (dir / kLibraryFileName).string();
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // LoadLib opens it.
    std::ofstream(fake) << "not a library";
    EXPECT_FALSE(LoadLib(fake.c_str()));
    EXPECT_FALSE(LastLoadError().empty());
    std::string date, time;
    // Called after the refused load, which must not take the version information away.
    GetVersion(date, time);
    EXPECT_FALSE(date.empty());
    EXPECT_FALSE(time.empty());
}
