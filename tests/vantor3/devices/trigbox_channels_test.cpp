// Pulse channels, frame rate and multiplier, switches, strobes and the system configurations of
// types 6, 7 and 8: golden register writes and board state on the simulated board.
#include "trigbox_fixture.h"

#include <gtest/gtest.h>

using namespace frontpanel::sim;
using norv::test::OpenBox;
using Writes = std::vector<std::pair<int, std::uint32_t>>;

namespace {

// Registers 6k..6k+5 of channel k.
void Channel(Writes& w, int k, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
             std::uint32_t f)
{
    // v[0] lands in register 6k and v[3] in 6k+3, the register that holds the channel's outer
    // period. For channel 4 these are registers 24 and 27.
    const std::uint32_t v[6] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i)
        w.emplace_back(6 * k + i, v[i]);
}

// Cycle registers of every channel, lower channels of pairs 0-3 first.
void Cycles(Writes& w, std::uint32_t period)
{
    // Pair p owns lower channel 3 - p and upper channel 4 + p, so 3, 2, 1, 0 walks the lower
    // channels of pairs 0 to 3. The goldens compare whole vectors, so the order of the writes
    // counts as much as their values.
    for (int k : {3, 2, 1, 0, 4, 5, 6, 7}) {
        w.emplace_back(128 + 2 * k, period);
        w.emplace_back(129 + 2 * k, 1);
    }
}

// Holds the box's critical section for a scope, so it is released even when an ASSERT returns
// early. Declare it after the OpenBox: locals are destroyed in reverse order, and the lock must be
// left before the box that owns it goes away.
struct Locked {
    QVX_TrigBox& box;
    explicit Locked(QVX_TrigBox& b) : box(b) { EnterCriticalSection(&box.m_lock); }
    ~Locked() { LeaveCriticalSection(&box.m_lock); }
};

} // namespace

TEST(TrigBoxChannels, frame_rate_30_with_no_live_pair_golden)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    {
        Locked lock(*rig.box);
        rig.box->SetFrameRate(30);
    }
    Writes expected;
    for (int k : {3, 2, 1, 0, 4, 5, 6, 7})
        Channel(expected, k, 33334, 1, 20001, 33334, 1, 20001);
    Cycles(expected, 0); // no live pair: common period 0
    EXPECT_EQ(expected, rig.board->RegisterWrites());
    const std::vector<std::string> trace = rig.board->Trace();
    // Without this check a shorter trace would make size() - 2 wrap round and index out of bounds.
    ASSERT_GE(trace.size(), 2u);
    // With no live pair both mask wire-ins are zero, but they are still sent and then applied by
    // the trigger, so masks left from an earlier state cannot stay in force.
    EXPECT_EQ("wire-ins 04=0000 05=0000", trace[trace.size() - 2]);
    EXPECT_EQ("trigger 40:10", trace.back());
    EXPECT_EQ(30, rig.box->m_frameRate);
}

TEST(TrigBoxChannels, frame_rate_60_with_multiplier_2_on_pair_0)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    Locked lock(*rig.box);
    // m_channels is indexed by pair (0 to 3 the lower channels, 4 to 7 the upper ones), while
    // registers and ChannelRecord() go by hardware channel. Entry 0 is therefore channel 3, whose
    // registers start at 18.
    rig.box->m_channels[0].multiplier = 2;
    // A pair counts as live here once both enabled and on are set; the common period and the masks
    // depend on it.
    rig.box->m_channels[0].enabled = rig.box->m_channels[0].on = 1;
    rig.box->SetFrameRate(60);
    // 1,000,000 / 60 is 16666.7 and is written as 16667. The multiplier of 2 doubles the outer
    // period to 33334, but the last value stays at 10001.
    const std::uint32_t expected[6] = {16667, 1, 10001, 33334, 1, 10001};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], rig.board->Register(18 + i)) << i;
    EXPECT_EQ(33334u, rig.board->Register(128 + 6)); // common period of the one live pair
    EXPECT_EQ(0x03C0u, rig.board->AppliedPairMask());
    EXPECT_EQ(0x0300u, rig.board->AppliedGateMask());
}

TEST(TrigBoxChannels, common_period_and_multiplier_of_pairs_0_and_2)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    Locked lock(*rig.box);
    for (int pair : {0, 2})
        rig.box->m_channels[pair].enabled = rig.box->m_channels[pair].on = 1;
    rig.box->SetFrameRate(30);
    // Both live pairs have the same outer period, so the common period equals it.
    EXPECT_EQ(33334u, rig.box->ComputeCommonPeriod());
    rig.board->ClearTrace();
    rig.box->SetFrameMultiplier(3);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // 3 * 33334 = 100002. With type 6 the multiplier reaches all eight channels, including
        // those of pairs that are not live.
        EXPECT_EQ(100002u, rig.box->ChannelRecord(k).outerPeriod);
        EXPECT_EQ(100002u, rig.board->Register(6 * k + 3));
        // The cycle registers must follow a change of multiplier too, or they would keep the old
        // common period of 33334.
        EXPECT_EQ(100002u, rig.board->Register(128 + 2 * k));
    }
    EXPECT_EQ(100002u, rig.box->ComputeCommonPeriod());
    EXPECT_EQ(0x3C0u | 0x300Cu, rig.board->AppliedPairMask());
}

TEST(TrigBoxChannels, common_period_of_zero_outer_periods_does_not_divide_by_zero)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    for (int pair : {0, 1, 3})
        rig.box->m_channels[pair].enabled = rig.box->m_channels[pair].on = 1;
    // Three live pairs whose outer periods are still 0: the result is 0 instead of a division by
    // zero.
    EXPECT_EQ(0u, rig.box->ComputeCommonPeriod());
    rig.box->m_channels[3].outerPeriod = 40;
    // One period that is set is not enough; the zeros of pairs 0 and 1 still make the result 0.
    EXPECT_EQ(0u, rig.box->ComputeCommonPeriod());
    rig.box->m_channels[0].outerPeriod = 6;
    rig.box->m_channels[1].outerPeriod = 4;
    // The common period is the least common multiple: 6 and 4 give 12, and 12 and 40 give 120.
    EXPECT_EQ(120u, rig.box->ComputeCommonPeriod());
    rig.box->m_channels[1].multiplier = 0; // not counted
    EXPECT_EQ(120u, rig.box->ComputeCommonPeriod());
}

TEST(TrigBoxChannels, multiplier_of_zero_changes_nothing)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    Locked lock(*rig.box);
    rig.box->SetFrameMultiplier(0);
    rig.box->SetFrameMultiplier(-2);
    // Multipliers below 1 are turned down before the board is touched, so the trace stays empty
    // and the stored multiplier keeps its value.
    EXPECT_TRUE(rig.board->Trace().empty());
    EXPECT_EQ(1, rig.box->m_channels[0].multiplier);
}

TEST(TrigBoxChannels, multiplier_reaches_upper_channels_by_system_type)
{
    struct Row {
        int type;
        std::vector<int> uppersWritten;
    };
    // Upper channels 4 to 7 belong to pairs 0 to 3. Types 7 and 8 leave out 4 and 5, which their
    // own configuration sets up, and type 3 writes none.
    for (const Row& row : {Row{6, {4, 5, 6, 7}}, Row{7, {6, 7}}, Row{8, {6, 7}}, Row{3, {}}}) {
        SCOPED_TRACE(row.type);
        OpenBox rig(PlainTriggerBox("A1"), row.type);
        Locked lock(*rig.box);
        rig.box->SetFrameMultiplier(2);
        for (int u = 4; u < 8; ++u) {
            bool written = false;
            // Looks for a write to the outer period register whatever its value, since no frame
            // rate has been set in this test.
            for (const auto& [address, value] : rig.board->RegisterWrites())
                written = written || address == 6 * u + 3;
            const bool expected = std::find(row.uppersWritten.begin(), row.uppersWritten.end(), u) != row.uppersWritten.end();
            EXPECT_EQ(expected, written) << "channel " << u;
            // An upper channel that is passed over has multiplier 0, not 1.
            EXPECT_EQ(expected ? 2 : 0, rig.box->ChannelRecord(u).multiplier);
        }
    }
}

TEST(TrigBoxChannels, strobes_and_mode_bit)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    Locked lock(*rig.box);
    rig.box->m_channels[1].enabled = rig.box->m_channels[1].on = 1;
    rig.box->StartPairChannels(1);
    // Pair 1 is channels 2 and 5: (1 << 2) | (1 << 5) = 0x24.
    EXPECT_EQ(0x24u, rig.board->LastStartStrobe());
    rig.box->StopPairChannels(2); // not live
    EXPECT_EQ(0u, rig.board->LastStopStrobe());
    // The other bits are preset to show that SetModeBit() changes bit 0 and preserves the rest of
    // the register.
    rig.board->SetRegister(0x4F, 0xABCD0010);
    rig.box->SetModeBit(true);
    EXPECT_EQ(0xABCD0011u, rig.board->Register(0x4F));
    rig.box->SetModeBit(false);
    EXPECT_EQ(0xABCD0010u, rig.board->Register(0x4F));
}

TEST(TrigBoxChannels, switching_all_channel_outputs_off_keeps_the_led_bits_of_wire_in_09)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    Locked lock(*rig.box);
    rig.box->SwitchLed(2, true);
    EXPECT_EQ(1u << 2, rig.board->LedOutputsOn());
    rig.board->ClearTrace();
    rig.box->SwitchOffAllChannelOutputs();
    // No write to wire-in 0x09 may appear here; its LED bits stay as SwitchLed() left them.
    const std::vector<std::string> expected = {"wire-ins 08=ffff", "trigger 40:14"};
    EXPECT_EQ(expected, rig.board->Trace());
    EXPECT_EQ(0u, rig.board->LedOutputsOn()) << "the LED named in wire-in 0x09 goes off too";
}

TEST(TrigBoxConfiguration, type_6_golden)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    // flags[p] selects pair p, so pairs 0 and 2 go live; the entries not listed are zero.
    const std::uint8_t flags[8] = {1, 0, 1, 0};
    {
        Locked lock(*rig.box);
        rig.box->ApplySystemConfiguration(3, flags);
    }
    Writes expected = {{0x4F, 0}};
    for (int k : {3, 2, 1, 0, 4, 5, 6, 7})
        Channel(expected, k, 33334, 1, 20001, 33334, 1, 20001);
    expected.emplace_back(0x54, 0xFFAA);
    Cycles(expected, 33334);
    expected.emplace_back(0x55, 3);
    expected.emplace_back(0x4E, 0);
    EXPECT_EQ(expected, rig.board->RegisterWrites());
    EXPECT_EQ(0x1004u | 0x0140u, rig.board->ChannelOutputsOn()); // first outputs of pairs 0 and 2
    EXPECT_EQ(0x03C0u | 0x300Cu, rig.board->AppliedPairMask());
    EXPECT_EQ(0x0300u | 0x0840u, rig.board->AppliedGateMask());
    // Entry 4 + p is the upper channel of pair p: enabled for the selected pair 2, off for pair 1.
    EXPECT_EQ(1, rig.box->m_channels[4 + 2].enabled);
    EXPECT_EQ(0, rig.box->m_channels[4 + 1].on);
    const std::vector<std::string> trace = rig.board->Trace();
    // The outputs are switched last, after the register writes: both wire-ins are set first, then
    // one trigger applies them together.
    const std::vector<std::string> tail(trace.end() - 3, trace.end());
    EXPECT_EQ((std::vector<std::string>{"wire-ins 08=0000", "wire-ins 09=0000", "trigger 40:14"}), tail);
}

TEST(TrigBoxConfiguration, type_8_golden)
{
    OpenBox rig(TwoWavelengthBox("A1"), 8);
    const std::uint8_t flags[8] = {1};
    {
        Locked lock(*rig.box);
        rig.box->ApplySystemConfiguration(1, flags);
    }
    // Blue on output 0 (maximum 100), UV on output 1 (maximum 80), both at half power; the
    // calibration c0 = 65535, c1 = -25000 / maximum gives 53035, written as 53032.
    Writes expected = {{0x4F, 0}, {0x4E, 3}};
    for (int k : {3, 2, 1, 0})
        Channel(expected, k, 33333, 1, 20000, 33333, 1, 20000);
    // Channel 4, the upper channel of pair 0, spans two frames: 2 * 33333 = 66666 and 2 * 20000 =
    // 40000. The other channels keep the single-frame values.
    Channel(expected, 4, 33333, 1, 20000, 66666, 1, 40000);
    for (int k : {5, 6, 7})
        Channel(expected, k, 33333, 1, 20000, 33333, 1, 20000);
    // LED output i has its timing at 48 + 3i and its level at 60 + i. Half power takes 12500 off
    // 65535, which gives 53035, and the low bits are then dropped.
    expected.insert(expected.end(), {{48, 66666}, {49, 1}, {50, 31999}, {60, 53032}});
    // The second LED starts one frame later, at 1 + 33333 = 33334, after the first has ended at
    // 31999, so the two never overlap within the 66666 cycle.
    expected.insert(expected.end(), {{51, 66666}, {52, 33334}, {53, 65333}, {61, 53032}});
    expected.insert(expected.end(), {{0x54, 0xFC80}, {0x55, 2}});
    Cycles(expected, 66666);
    expected.insert(expected.end(), {{256, 66666}, {257, 1}, {258, 66666}, {259, 1}});
    EXPECT_EQ(expected, rig.board->RegisterWrites());

    EXPECT_EQ(0x5740u, rig.board->ChannelOutputsOn());
    EXPECT_EQ(0u, rig.board->LedOutputsOn());
    EXPECT_EQ(0x03C0u, rig.board->AppliedPairMask());
    // The gate mask joins the bits of pair 0 (0x0300) with one bit per LED (0x0003); with three
    // LEDs the lower part is 0x0007.
    EXPECT_EQ(0x0303u, rig.board->AppliedGateMask());
    EXPECT_EQ(0x0003u, rig.board->AppliedLedMask());
    EXPECT_EQ(2, rig.box->ChannelRecord(4).multiplier);
    EXPECT_EQ("465", rig.box->GetBlueWavelengthText());
    EXPECT_EQ(66666u, rig.box->m_boxInfo.At(1).words[0]);
}

TEST(TrigBoxConfiguration, type_7_golden)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    const std::uint8_t flags[8] = {1};
    {
        Locked lock(*rig.box);
        rig.box->ApplySystemConfiguration(1, flags);
    }
    Writes expected = {{0x4F, 0}, {0x4E, 7}};
    for (int k : {3, 2, 1, 0})
        Channel(expected, k, 33333, 1, 20000, 33333, 1, 20000);
    Channel(expected, 4, 33333, 1, 20000, 66666, 1, 40000);
    // Channel 5 gets three registers here instead of six, so the Channel() helper does not fit.
    expected.insert(expected.end(), {{30, 66666}, {31, 1}, {32, 40000}});
    for (int k : {6, 7})
        Channel(expected, k, 33333, 1, 20000, 33333, 1, 20000);
    expected.insert(expected.end(), {{48, 66666}, {49, 1}, {50, 31999}, {60, 53032}});
    expected.insert(expected.end(), {{51, 66666}, {52, 33334}, {53, 65333}, {61, 53032}});
    // The third LED shares the time window of the first, 1 to 31999; the second has the other
    // frame to itself.
    expected.insert(expected.end(), {{54, 66666}, {55, 1}, {56, 31999}, {62, 53032}});
    expected.insert(expected.end(), {{0x54, 0xF080}, {0x55, 2}});
    Cycles(expected, 66666);
    expected.insert(expected.end(), {{256, 66666}, {257, 1}, {258, 66666}, {259, 1}});
    EXPECT_EQ(expected, rig.board->RegisterWrites());
    EXPECT_EQ(0x5740u, rig.board->ChannelOutputsOn());
    EXPECT_EQ(0x0307u, rig.board->AppliedGateMask());
    EXPECT_EQ(0x0007u, rig.board->AppliedLedMask());
    // The outputs are switched off twice: once before the channel registers, once after them.
    int allOff = 0;
    for (const std::string& line : rig.board->Trace())
        allOff += line == "wire-ins 08=ffff";
    EXPECT_EQ(2, allOff);
}

TEST(TrigBoxConfiguration, other_system_types_only_set_the_mode_bit)
{
    OpenBox rig(PlainTriggerBox("A1"), 2);
    Locked lock(*rig.box);
    // Null flags are passed on purpose: for this type the flags must not be read.
    rig.box->ApplySystemConfiguration(1, nullptr);
    EXPECT_EQ((Writes{{0x4F, 1}}), rig.board->RegisterWrites());
}
