// The pulse trains and LED windows of the simulated board (simtiming.h), and the board's
// snapshot of them.
#include "platform/frontpanel/simtiming.h"

#include "platform/frontpanel/simboard.h"

namespace frontpanel::sim {

namespace {

// Works on signed time relative to the epoch, because after may lie before it. With period 100,
// start 10 and cycle 0 the edges fall at 10, 110 and 210; after = 110 gives 210, since the result
// must be strictly later.
std::optional<std::uint64_t> NextEdge(const PulseTrain& train, std::uint32_t cycle, std::uint64_t epoch,
                                      std::uint64_t after)
{
    if (train.period == 0)
        return std::nullopt;
    const std::int64_t period = train.period, start = train.start;
    const std::int64_t rel = static_cast<std::int64_t>(after) - static_cast<std::int64_t>(epoch);
    // Index of the first edge beyond q; the + 1 steps over an edge that lies exactly on q.
    auto firstAfter = [&](std::int64_t q) { return q < start ? 0 : (q - start) / period + 1; };
    if (cycle == 0) {
        const std::int64_t n = firstAfter(rel);
        return epoch + static_cast<std::uint64_t>(start + n * period);
    }
    const std::int64_t t = cycle;
    // The cycle restarts before the train reaches its first edge, so it never rises.
    if (start >= t)
        return std::nullopt;
    const std::int64_t c = rel < 0 ? 0 : rel / t;
    const std::int64_t q = rel - c * t;
    const std::int64_t n = firstAfter(q);
    if (start + n * period < t)
        return epoch + static_cast<std::uint64_t>(c * t + start + n * period);
    // This cycle has no edge left, so the next one's first edge is taken. With period 100, start
    // 10 and cycle 250, q = 210 gives n = 3; 310 is past the cycle, and the answer is 260.
    return epoch + static_cast<std::uint64_t>((c + 1) * t + start);
}

// Joins the digits of the text into one number, so "Blue LED 465nm" gives 465. The bound on value
// keeps the result below 1000000 and the int from overflowing.
int WavelengthOf(const std::string& text)
{
    int value = 0;
    bool any = false;
    for (char ch : text)
        if (ch >= '0' && ch <= '9' && value < 100000) {
            value = value * 10 + (ch - '0');
            any = true;
        }
    return any ? value : 0;
}

} // namespace

std::optional<std::uint64_t> NextRisingEdge(const BoardTiming& timing, int channel, int output,
                                            std::uint64_t afterUs)
{
    if (!timing.running || channel < 0 || channel >= 8 || (output != 1 && output != 2))
        return std::nullopt;
    const ChannelTiming& ch = timing.channels[static_cast<std::size_t>(channel)];
    if (!(output == 1 ? ch.firstOn : ch.secondOn))
        return std::nullopt;
    return NextEdge(output == 1 ? ch.inner : ch.outer, ch.cyclePeriod, timing.epochUs, afterUs);
}

bool LedWindowOpen(const BoardTiming& timing, int h, std::uint64_t atUs)
{
    // The epoch test must precede the unsigned subtraction below, which would wrap for an earlier
    // time.
    if (!timing.running || h < 0 || h >= 4 || atUs < timing.epochUs)
        return false;
    const PulseTrain& w = timing.leds[static_cast<std::size_t>(h)].window;
    if (w.period == 0)
        return false;
    const std::uint64_t phase = (atUs - timing.epochUs) % w.period;
    // Both ends are inclusive; a window whose start is greater than its end is never open.
    return phase >= w.start && phase <= w.end;
}

bool LedLit(const BoardTiming& timing, int h, std::uint64_t atUs)
{
    // leds is indexed before LedWindowOpen makes its own range check, so h is tested here too.
    if (h < 0 || h >= 4)
        return false;
    const LedTiming& led = timing.leds[static_cast<std::size_t>(h)];
    return led.enabled && led.switchedOn && LedWindowOpen(timing, h, atUs);
}

bool LedPhaseLine(const BoardTiming& timing, std::uint64_t atUs) { return LedWindowOpen(timing, 0, atUs); }

BoardTiming SimXem7001::Timing() const
{
    std::scoped_lock lock(m_);
    // A register with no entry reads as 0, which as a period leaves its train or window off.
    auto reg = [&](int address) -> std::uint32_t {
        auto it = registers_.find(address);
        return it == registers_.end() ? 0u : it->second;
    };
    BoardTiming t;
    t.running = timingApplied_;
    t.epochUs = timingEpoch_;
    for (int k = 0; k < 8; ++k) {
        ChannelTiming& c = t.channels[static_cast<std::size_t>(k)];
        // Channel 2, for example, takes registers 12 to 14 and 15 to 17, cycle register 132 and
        // switch bits 4 and 5.
        c.inner = {reg(6 * k), reg(6 * k + 1), reg(6 * k + 2)};
        c.outer = {reg(6 * k + 3), reg(6 * k + 4), reg(6 * k + 5)};
        c.cyclePeriod = reg(128 + 2 * k);
        c.firstOn = (channelOutputsOn_ >> (2 * k)) & 1u;
        c.secondOn = (channelOutputsOn_ >> (2 * k + 1)) & 1u;
    }
    const std::uint32_t enabled = reg(0x4E);
    for (int h = 0; h < 4; ++h) {
        LedTiming& l = t.leds[static_cast<std::size_t>(h)];
        l.window = {reg(48 + 3 * h), reg(49 + 3 * h), reg(50 + 3 * h)};
        l.enabled = (enabled >> h) & 1u;
        l.switchedOn = (ledOutputsOn_ >> h) & 1u;
        l.wavelength = WavelengthOf(config_.modules[h].text);
    }
    return t;
}

void SimXem7001::SetMicroseconds(std::uint64_t us)
{
    std::scoped_lock lock(m_);
    manualClock_ = true;
    // An earlier time is ignored, though the switch to the manual clock still happens.
    if (us > manualNow_)
        manualNow_ = us;
}

} // namespace frontpanel::sim
