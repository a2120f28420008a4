// The simulated board's pulse trains and LED windows: rising edges of the channel outputs with
// and without a cycle, the LED windows and phase line, and the snapshot the board takes of its
// registers, switches and timing epoch.
#include "platform/frontpanel/frontpanel.h"
#include "platform/frontpanel/simboard.h"
#include "platform/frontpanel/simtiming.h"

#include <gtest/gtest.h>

using namespace frontpanel;
using namespace frontpanel::sim;

namespace {

BoardTiming OneChannel(PulseTrain inner, PulseTrain outer, std::uint32_t cycle, std::uint64_t epoch = 1000)
{
    BoardTiming t;
    t.running = true;
    t.epochUs = epoch;
    t.channels[4].inner = inner;
    t.channels[4].outer = outer;
    t.channels[4].cyclePeriod = cycle;
    t.channels[4].firstOn = t.channels[4].secondOn = true;
    return t;
}

} // namespace

TEST(SimTiming, rising_edges_follow_the_trains_and_restart_every_cycle)
{
    struct Case {
        const char* name;
        PulseTrain inner, outer;
        std::uint32_t cycle;
        int output;
        std::uint64_t after;
        std::optional<std::uint64_t> edge;
    };
    const Case cases[] = {
        {"before the epoch: the first edge", {33333, 1, 20000}, {66666, 1, 40000}, 66666, 1, 0, 1001},
        {"at an edge: the next one", {33333, 1, 20000}, {66666, 1, 40000}, 66666, 1, 1001, 34334},
        {"second inner edge of the cycle", {33333, 1, 20000}, {66666, 1, 40000}, 66666, 1, 34333, 34334},
        {"after the last inner edge: next cycle", {33333, 1, 20000}, {66666, 1, 40000}, 66666, 1, 34334, 67667},
        {"outer train: once a cycle", {33333, 1, 20000}, {66666, 1, 40000}, 66666, 2, 1001, 67667},
        {"30 fps with a common period of 33334", {33334, 1, 20001}, {33334, 1, 20001}, 33334, 1, 1001, 34335},
        {"multiplier 3: three inner edges a cycle", {33334, 1, 20001}, {100002, 1, 20001}, 100002, 1, 67669, 101003},
        {"no cycle: the train runs on", {16667, 1, 10001}, {33334, 1, 10001}, 0, 1, 1001 + 16667 * 5, 1001 + 16667 * 6},
        {"start beyond the cycle: never", {33333, 70000, 80000}, {}, 66666, 1, 0, std::nullopt},
        {"period 0: never", {0, 1, 2}, {}, 66666, 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.edge, NextRisingEdge(OneChannel(c.inner, c.outer, c.cycle), 4, c.output, c.after));
    }
    BoardTiming off = OneChannel({33333, 1, 20000}, {66666, 1, 40000}, 66666);
    off.channels[4].secondOn = false;
    EXPECT_EQ(std::nullopt, NextRisingEdge(off, 4, 2, 0)) << "switched-off output";
    EXPECT_TRUE(NextRisingEdge(off, 4, 1, 0));
    off.running = false;
    EXPECT_EQ(std::nullopt, NextRisingEdge(off, 4, 1, 0)) << "masks never applied";
}

TEST(SimTiming, leds_shine_in_their_window_when_enabled_and_switched_on)
{
    BoardTiming t;
    t.running = true;
    t.epochUs = 500;
    t.leds[0].window = {66666, 1, 31999};
    t.leds[1].window = {66666, 33334, 65333};
    for (auto& l : t.leds)
        l.enabled = l.switchedOn = true;
    EXPECT_TRUE(LedLit(t, 0, 501));
    EXPECT_TRUE(LedLit(t, 0, 500 + 31999));
    EXPECT_FALSE(LedLit(t, 0, 500 + 32000));
    EXPECT_FALSE(LedLit(t, 1, 501));
    EXPECT_TRUE(LedLit(t, 1, 500 + 33334));
    EXPECT_TRUE(LedLit(t, 1, 500 + 66666 + 33334));
    EXPECT_FALSE(LedLit(t, 2, 501)) << "no period programmed";
    EXPECT_FALSE(LedLit(t, 0, 400)) << "before the epoch";
    t.leds[0].switchedOn = false;
    EXPECT_FALSE(LedLit(t, 0, 501));
    EXPECT_TRUE(LedPhaseLine(t, 501)) << "the phase line does not depend on the LED being lit";
    EXPECT_FALSE(LedPhaseLine(t, 500 + 33334));
    t.leds[1].enabled = false;
    EXPECT_FALSE(LedLit(t, 1, 500 + 33334));
}

TEST(SimTiming, snapshot_reads_registers_switches_and_the_epoch_of_the_last_apply)
{
    auto backend = std::make_shared<SimulatedBackend>();
    SetBackend(backend);
    auto board = backend->AddBoard(ThreeWavelengthBox("T1"));
    board->UseManualClock();
    Device device(backend->Open("T1"));
    EXPECT_FALSE(board->Timing().running);

    for (int r = 0; r < 6; ++r)
        board->SetRegister(6 * 4 + r, 100u + static_cast<std::uint32_t>(r));
    board->SetRegister(128 + 2 * 4, 999);
    board->SetRegister(48 + 3 * 2, 66666);
    board->SetRegister(49 + 3 * 2, 1);
    board->SetRegister(50 + 3 * 2, 31999);
    board->SetRegister(0x4E, 0x5);
    board->AdvanceMicroseconds(12345);
    device.ActivateTriggerIn(0x40, 10);
    device.SetWireInValue(0x08, 0x0300, 0xFFFF);
    device.SetWireInValue(0x09, 0x4, 0xFFFF);
    device.UpdateWireIns();
    device.ActivateTriggerIn(0x40, 13);

    const BoardTiming t = board->Timing();
    EXPECT_TRUE(t.running);
    EXPECT_EQ(12345u, t.epochUs);
    const ChannelTiming& c = t.channels[4];
    EXPECT_EQ(100u, c.inner.period);
    EXPECT_EQ(102u, c.inner.end);
    EXPECT_EQ(103u, c.outer.period);
    EXPECT_EQ(105u, c.outer.end);
    EXPECT_EQ(999u, c.cyclePeriod);
    EXPECT_TRUE(c.firstOn);
    EXPECT_TRUE(c.secondOn);
    EXPECT_FALSE(t.channels[3].firstOn);
    EXPECT_EQ(66666u, t.leds[2].window.period);
    EXPECT_TRUE(t.leds[2].enabled);
    EXPECT_TRUE(t.leds[2].switchedOn);
    EXPECT_FALSE(t.leds[1].enabled);
    EXPECT_EQ(465, t.leds[0].wavelength);
    EXPECT_EQ(410, t.leds[1].wavelength);
    EXPECT_EQ(560, t.leds[2].wavelength);
    EXPECT_EQ(0, t.leds[3].wavelength);

    board->SetMicroseconds(20000);
    EXPECT_EQ(20000u, board->NowMicroseconds());
    board->SetMicroseconds(100);
    EXPECT_EQ(20000u, board->NowMicroseconds()) << "the clock never goes back";
    SetBackend(nullptr);
}
