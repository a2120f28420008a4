// The firmware update: the stand-in configuration image, erase, block writes, reload and the
// bounded wait for the required firmware; and the image's layout.
#include "trigbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace frontpanel::sim;
using norv::test::CodeCatcher;
using norv::test::OpenBox;

namespace {

// A three-wavelength box, so its flash also holds an LED calibration whose survival the update
// test can check. Its firmware ends in P09, short of the required P12.
BoardConfig OldFirmwareBox()
{
    BoardConfig c = ThreeWavelengthBox("A1");
    c.firmware = "41-93-K-02-P09";
    return c;
}

// Counts whole trace lines that equal the text, not lines that contain it.
long Count(const std::vector<std::string>& trace, const std::string& text)
{
    return static_cast<long>(std::count(trace.begin(), trace.end(), text));
}

} // namespace

TEST(TrigBoxImage, stand_in_image_has_the_layout_of_the_configuration_image)
{
    const std::vector<unsigned char>& image = TrigBoxConfigurationImage();
    ASSERT_EQ(1525744u, image.size());
    const unsigned char sync[4] = {0xAA, 0x99, 0x55, 0x66};
    // If the sync word were missing, search() would return end() and the offset would be the image
    // size, so the check below fails cleanly.
    const auto at = std::search(image.begin(), image.end(), sync, sync + 4);
    EXPECT_EQ(176, at - image.begin());
    const std::string header(image.begin(), image.begin() + 128);
    EXPECT_NE(std::string::npos, header.find("TriggerBox;"));
    EXPECT_NE(std::string::npos, header.find("7a15tftg256"));
    // 'e' and the big-endian length of the configuration data close the 128-byte header.
    EXPECT_EQ('e', image[123]);
    const std::uint32_t length = (image[124] << 24) | (image[125] << 16) | (image[126] << 8) | image[127];
    // 1525616 bytes of data plus the 128-byte header make up the 1525744 bytes of the image.
    EXPECT_EQ(1525616u, length);
}

TEST(TrigBoxFirmware, update_writes_1490_blocks_from_offset_174_and_reloads)
{
    OpenBox rig(OldFirmwareBox(), 7);
    rig.box->ReadFirmwareVersion();
    ASSERT_FALSE(rig.box->IsRequiredFirmware());
    // Drops the trace of the version query, so the first entries checked below belong to the
    // update.
    rig.board->ClearTrace();
    ASSERT_TRUE(rig.box->UpdateFirmware());
    EXPECT_EQ("41-93-K-02-P12", rig.box->m_firmware);
    EXPECT_EQ(1490, rig.board->BlockWriteCount());
    EXPECT_EQ(1, rig.board->ReloadCount());

    const std::vector<unsigned char>& image = TrigBoxConfigurationImage();
    const std::vector<unsigned char> flash = rig.board->Flash(0, 1490 * 1024);
    // Programming starts two bytes before the sync word at 176. That leaves 1525570 bytes: 1489
    // full blocks of 1024 and 834 bytes in the last one, which is padded with 190 bytes of 0xFF.
    const std::size_t data = image.size() - 174;
    EXPECT_TRUE(std::equal(image.begin() + 174, image.end(), flash.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + static_cast<long>(data), flash.end(), [](unsigned char b) { return b == 0xFF; }))
        << "the last block is padded with the erased value";

    const std::vector<std::string> t = rig.board->Trace();
    // The erase parameters must be on the wire-ins before the trigger starts the erase.
    const std::vector<std::string> erase(t.begin(), t.begin() + 3);
    EXPECT_EQ((std::vector<std::string>{"wire-ins 0b=0000 0c=0017", "trigger-outs", "trigger 45:3"}), erase);
    EXPECT_EQ(1490, Count(t, "pipe-in 80 1024"));
    // 4 * 1489 = 5956 = 0x1744.
    EXPECT_EQ(1, Count(t, "wire-ins 0b=1744 0c=0003")); // block 1489 at 4 * 1489
    EXPECT_EQ(1, Count(t, "trigger 45:0"));
    // The flash calibration outside the configuration area is kept.
    rig.ReadLeds();
    EXPECT_DOUBLE_EQ(65535.0, rig.box->m_boxInfo.At(0).coefficients[0]);
}

TEST(TrigBoxFirmware, image_without_sync_word_fails_before_erasing)
{
    OpenBox rig(OldFirmwareBox(), 7);
    std::vector<unsigned char> image(4096, 0x11);
    // The three matching bytes end at the last index, so a search that compared a fourth byte
    // would read past the image.
    image[4093] = 0xAA; // a sync word cut off by the end of the image
    image[4094] = 0x99;
    image[4095] = 0x55;
    EXPECT_FALSE(rig.box->UpdateFirmware(image));
    // An empty trace means that the flash was not erased, so a bad image leaves the box with the
    // firmware it had.
    EXPECT_TRUE(rig.board->Trace().empty());
}

TEST(TrigBoxFirmware, stuck_erase_ends_after_51_equal_progress_readings)
{
    OpenBox rig(OldFirmwareBox(), 7);
    rig.board->SetEraseStuck(true);
    ASSERT_TRUE(rig.box->UpdateFirmware());
    const std::vector<std::string> t = rig.board->Trace();
    // Progress readings are counted between the erase trigger and the first block, which leaves
    // out wire-out reads made before or after the wait.
    const auto erase = std::find(t.begin(), t.end(), "trigger 45:3");
    const auto firstBlock = std::find(erase, t.end(), "pipe-in 80 1024");
    EXPECT_EQ(51, std::count(erase, firstBlock, "wire-outs"));
    EXPECT_GE(rig.sleeps, 51) << "a 200 ms wait before each reading: about ten seconds";
    // A stalled erase ends the wait but not the update: all blocks are still written and the
    // update succeeds.
    EXPECT_EQ(1490, rig.board->BlockWriteCount());
}

TEST(TrigBoxFirmware, unreported_block_write_fails_the_update)
{
    OpenBox rig(OldFirmwareBox(), 7);
    rig.board->SetWriteStuck(true);
    EXPECT_FALSE(rig.box->UpdateFirmware());
    // Unlike a stalled erase, a block that is never reported as written stops the update at once.
    // No reload follows, so the board is not started from a partly written flash.
    EXPECT_EQ(1, rig.board->BlockWriteCount());
    EXPECT_EQ(0, rig.board->ReloadCount());
}

TEST(TrigBoxFirmware, wait_for_the_required_firmware_is_bounded_start_up_hang_fault)
{
    OpenBox rig(OldFirmwareBox(), 7);
    // The board goes on reporting its old version after the reload, so the wait ends through its
    // poll limit, which FastTiming() sets to 20.
    rig.board->SetReloadIgnored(true);
    // Must exist before the update, since it catches messages from its construction on.
    CodeCatcher log;
    EXPECT_FALSE(rig.box->UpdateFirmware());
    EXPECT_EQ("41-93-K-02-P09", rig.box->m_firmware);
    EXPECT_TRUE(log.Saw("reports firmware \"41-93-K-02-P09\" instead of 41-93-K-02-P12 after the update"));
}

TEST(TrigBoxFirmware, board_not_answering_on_its_endpoints_is_not_updated)
{
    BoardConfig c = OldFirmwareBox();
    c.frontPanelEnabled = false;
    OpenBox rig(c, 7);
    EXPECT_FALSE(rig.box->UpdateFirmware());
    // The check comes before the erase, so nothing at all reaches the board.
    EXPECT_TRUE(rig.board->Trace().empty());
}

TEST(TrigBoxFirmware, box_unplugged_during_the_update_fails_it_and_closes_the_box)
{
    // OpenBox brings its own sleep hook, so the rig is built by hand here. The board has to be
    // added before Load(), which takes the device list.
    norv::test::SimRig rig;
    auto board = rig.backend->AddBoard(OldFirmwareBox());
    ASSERT_TRUE(rig.Load());
    // The first wait (after the erase starts) pulls the plug.
    TrigBoxTiming timing = norv::test::FastTiming();
    timing.sleep = [board](DWORD) { board->Unplug(); };
    // Declared after the rig, so the box is destroyed before the rig removes the backend.
    QVX_TrigBox box(timing);
    ASSERT_TRUE(box.IdentifyBox());
    CodeCatcher log;
    EXPECT_FALSE(box.UpdateFirmware());
    EXPECT_FALSE(box.IsOpen());
    // The loss is noticed during the erase wait, before the first block is sent.
    EXPECT_EQ(0, board->BlockWriteCount());
    EXPECT_TRUE(log.Saw("does not answer any more"));
}
