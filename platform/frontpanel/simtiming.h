// What the simulated trigger-box board's outputs do with the values programmed into it: the
// pulse trains of its eight camera channels and the on-time windows of its four LED outputs,
// on the board's clock. The simulated rig reads a snapshot (SimXem7001::Timing) at every camera
// event and asks it when a camera's trigger input sees its next rising edge and which LEDs are
// lit at that instant.
//
// The model, as the board's configuration image is taken to work here:
// - Every train starts from the timing epoch: the board time of the last application of the
//   enable masks (trigger 0x40 bit 10). Before the first one nothing runs.
// - Channel k's first output carries its inner train (registers 6k, 6k+1, 6k+2: period, start,
//   end in microseconds), its second output the outer train (6k+3 .. 6k+5). A train rises at
//   start, start + period, ... of every cycle of the channel's cycle period (register 128+2k);
//   a cycle period of 0 lets the train run without restarting. An output runs while it is
//   switched on (trigger 0x40 bits 13/14 with wire-in 0x08) and its period is not 0.
// - LED output h is lit while its output is enabled (register 0x4E bit h), it is switched on
//   (bits 13/14 with wire-in 0x09) and the time since the epoch, modulo its period (register
//   48+3h), lies within its on-time window [start, end] (registers 49+3h, 50+3h).
// - The LED phase line follows LED output 0's on-time window whether or not that LED is lit.
//
// Threads: a snapshot is a plain value; the functions below are pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace frontpanel::sim {

struct PulseTrain {
    std::uint32_t period = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

struct ChannelTiming {
    PulseTrain inner, outer;
    std::uint32_t cyclePeriod = 0;
    bool firstOn = false;   // first output switched on
    bool secondOn = false;  // second output switched on
};

struct LedTiming {
    PulseTrain window;      // period, on-time start and end
    bool enabled = false;   // register 0x4E bit h
    bool switchedOn = false;
    int wavelength = 0;     // nm, the digits of the module's text; 0 for an empty output
};

struct BoardTiming {
    bool running = false;       // the enable masks have been applied once
    std::uint64_t epochUs = 0;  // board time the trains start from
    std::array<ChannelTiming, 8> channels{};
    std::array<LedTiming, 4> leds{};
};

// The first rising edge of channel k's output (1 first, 2 second) strictly after board time
// afterUs; nullopt when that output does not run.
std::optional<std::uint64_t> NextRisingEdge(const BoardTiming& timing, int channel, int output,
                                            std::uint64_t afterUs);
// LED output h is within its on-time window at board time atUs.
bool LedWindowOpen(const BoardTiming& timing, int h, std::uint64_t atUs);
// LED output h shines at board time atUs.
bool LedLit(const BoardTiming& timing, int h, std::uint64_t atUs);
// The LED phase line at board time atUs.
bool LedPhaseLine(const BoardTiming& timing, std::uint64_t atUs);

} // namespace frontpanel::sim
