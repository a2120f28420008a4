// QVX_TrigBox: the eight pulse channels in four camera pairs, their output switches and
// recording strobes, and the configuration of the box for each photometry system type.
// Everything here runs with the trigger-box lock held (the worker, or a direct caller that took
// it); register values are copied into the channel records as they are written.
#include "vantor3/devices/trigbox.h"

#include <cmath>

namespace {

// The two channels of a pair mirror each other around the middle of the box: pair 0 uses channels
// 3 and 4, pair 3 uses channels 0 and 7, so their numbers add up to 7.
int LowerChannel(int pair) { return 3 - pair; }
int UpperChannel(int pair) { return 4 + pair; }

// Each channel owns two neighbouring bits, 2k and 2k + 1. Pair 0 gives bits 6 and 7 for channel 3
// plus bits 8 and 9 for channel 4, which is 0x3C0.
std::uint32_t BothOutputsMask(int pair)
{
    return (3u << (2 * LowerChannel(pair))) | (3u << (2 * UpperChannel(pair)));
}
std::uint32_t FirstOutputsMask(int pair)
{
    return (1u << (2 * LowerChannel(pair))) | (1u << (2 * UpperChannel(pair)));
}
// Gates start at bit 5, so the eight channels take bits 5 to 12 and leave the low bits of the same
// word free for the LED bits that WriteEnableMasks adds.
std::uint32_t GateBits(int pair)
{
    return (1u << (5 + LowerChannel(pair))) | (1u << (5 + UpperChannel(pair)));
}
std::uint32_t StrobeBits(int pair)
{
    return (1u << LowerChannel(pair)) | (1u << UpperChannel(pair));
}

// Euclid's method. With one argument zero it returns the other, and it returns 0 only when both
// are zero, a case ComputeCommonPeriod tests before it divides.
std::uint32_t Gcd(std::uint32_t a, std::uint32_t b)
{
    while (b != 0) {
        const std::uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// P = ceil(1000000 / rate) and W = ceil(0.6 P), in double precision.
void PeriodAndWidth(int rate, std::uint32_t& p, std::uint32_t& w)
{
    // The rate must be above zero, which both callers ensure. A rate of 30 gives P = 33334 (from
    // 33333.3) and W = 20001 (from 20000.4), slightly different from the fixed 33333 and 20000
    // used for photometry.
    p = static_cast<std::uint32_t>(std::ceil(1000000.0 / rate));
    w = static_cast<std::uint32_t>(std::ceil(0.6 * p));
}

} // namespace

// The pair number is used as an index unchecked, so callers keep it within 0 to 3. The lower
// channel's record alone decides for the whole pair.
bool QVX_TrigBox::IsLive(int pair) const
{
    const TrigBoxChannel& lower = m_channels[pair];
    return lower.enabled && lower.on;
}

// Changes only the records of the two channels. The box follows when one of the mask methods next
// writes them out, and a pair that was never enabled stays dead whatever this flag says.
void QVX_TrigBox::SetCameraPairOn(int pair, bool on)
{
    if (pair < 0 || pair > 3)
        return;
    m_channels[pair].on = on ? 1 : 0;
    m_channels[4 + pair].on = on ? 1 : 0;
}

// A channel's six registers lie together from 6k, so channel 5 has 30 to 35 and channel 7 ends at
// 47, just below the LED timing registers. The record is filled first, and the chain of writes
// stops at the first one that fails.
void QVX_TrigBox::WriteChannel(int k, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                               std::uint32_t e, std::uint32_t f)
{
    TrigBoxChannel& r = ChannelRecord(k);
    const std::uint32_t base = 6u * static_cast<std::uint32_t>(k);
    r.innerPeriod = a;
    r.innerStart = b;
    r.innerEnd = c;
    r.outerPeriod = d;
    r.outerStart = e;
    r.outerEnd = f;
    WriteRegister(base, a) && WriteRegister(base + 1, b) && WriteRegister(base + 2, c) &&
        WriteRegister(base + 3, d) && WriteRegister(base + 4, e) && WriteRegister(base + 5, f);
}

// Programs the same pulse on all pairs and stretches the outer period by each pair's multiplier:
// at rate 30 with multiplier 2 the inner period is 33334 and the outer one 66668.
void QVX_TrigBox::SetFrameRate(int rate)
{
    if (rate <= 0)
        return; // no frame rate of zero or less is programmed
    m_frameRate = rate;
    std::uint32_t p = 0, w = 0;
    PeriodAndWidth(rate, p, w);
    for (int i = 0; i < 4; ++i)
        WriteChannel(LowerChannel(i), p, 1, w, p * static_cast<std::uint32_t>(m_channels[i].multiplier), 1, w);
    for (int i = 0; i < 4; ++i) {
        // The upper channels copy the lower ones' records, so this loop has to come after the one
        // that fills them.
        const TrigBoxChannel& c = m_channels[i];
        WriteChannel(UpperChannel(i), c.innerPeriod, c.innerStart, c.innerEnd, c.outerPeriod, c.outerStart, c.outerEnd);
    }
    // Reads the outer periods from the records, hence only after they are rewritten above. The
    // result goes to all eight channels, live or not, and is 0 when no pair is live.
    const std::uint32_t t = ComputeCommonPeriod();
    for (int r = 0; r < 8; ++r) {
        // Records 0 to 3 are in pair order, while registers are in channel order, so record 0
        // belongs to channel 3. From 4 upwards the two numbers agree.
        const int k = r < 4 ? LowerChannel(r) : r;
        m_channels[r].cyclePeriod = t;
        m_channels[r].cycleStart = 1;
        WriteRegister(128 + 2 * k, t);
        WriteRegister(129 + 2 * k, 1);
    }
    ApplyPairEnableMasks();
}

// Stretches the outer and cycle periods to a multiple of the inner period and leaves the inner
// pulse alone. With an inner period of 33333 and a multiplier of 3, both become 99999.
void QVX_TrigBox::SetFrameMultiplier(int multiplier)
{
    if (multiplier <= 0)
        return;
    const std::uint32_t m = static_cast<std::uint32_t>(multiplier);
    // Pair 0 sets the base period for all pairs, so they end up with one shared outer period and
    // no common multiple has to be worked out here.
    const std::uint32_t p0 = m_channels[0].innerPeriod;
    for (int i = 0; i < 4; ++i) {
        const int c = LowerChannel(i);
        TrigBoxChannel& lower = m_channels[i];
        lower.multiplier = multiplier;
        lower.outerPeriod = m * p0;
        lower.outerStart = lower.innerStart;
        lower.outerEnd = lower.innerEnd;
        lower.cyclePeriod = m * p0;
        lower.cycleStart = lower.innerStart;
        WriteRegister(6 * c + 3, lower.outerPeriod);
        WriteRegister(6 * c + 4, lower.outerStart);
        WriteRegister(6 * c + 5, lower.outerEnd);
        WriteRegister(128 + 2 * c, lower.cyclePeriod);
        WriteRegister(129 + 2 * c, lower.cycleStart);

        // Type 6 drives the upper channels like the lower ones. In types 7 and 8 only channels 6
        // and 7 follow; channels 4 and 5 keep the timing that ConfigurePhotometry gave them.
        const bool upperToo = m_systemType == 6 || ((m_systemType == 7 || m_systemType == 8) && i >= 2);
        if (!upperToo)
            continue;
        const int u = UpperChannel(i);
        TrigBoxChannel& upper = m_channels[4 + i];
        upper.multiplier = multiplier;
        upper.outerPeriod = lower.outerPeriod;
        upper.outerStart = lower.outerStart;
        upper.outerEnd = lower.outerEnd;
        upper.cyclePeriod = m * p0;
        upper.cycleStart = upper.innerStart;
        WriteRegister(6 * u + 3, upper.outerPeriod);
        WriteRegister(6 * u + 4, upper.outerStart);
        WriteRegister(6 * u + 5, upper.outerEnd);
        WriteRegister(128 + 2 * u, upper.cyclePeriod);
        WriteRegister(129 + 2 * u, upper.cycleStart);
    }
    ApplyPairEnableMasks();
}

// Least common multiple of the live pairs' outer periods, the time after which their pulse
// patterns line up again. For example, 20000 and 30000 have the divisor 10000 and give 60000.
std::uint32_t QVX_TrigBox::ComputeCommonPeriod() const
{
    bool any = false;
    std::uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        if (!IsLive(i) || m_channels[i].multiplier <= 0)
            continue;
        const std::uint32_t a = m_channels[i].outerPeriod;
        if (!any) {
            result = a;
            any = true;
            continue;
        }
        const std::uint32_t g = Gcd(result, a);
        // Dividing before multiplying keeps the intermediate value from wrapping around 32 bits
        // when the result itself fits.
        result = g == 0 ? 0 : result / g * a;
    }
    return result;
}

// Translates an LED table entry, ordered by colour, into the module position that ReadLedModules
// found for it. The result -1 means that no usable module belongs to the entry, and callers then
// skip the hardware.
int QVX_TrigBox::LedOutput(int e) const
{
    if (e < 0 || e >= m_boxInfo.GetCount())
        return -1;
    const int h = m_boxInfo.At(e).index;
    return h >= 0 && h <= 3 ? h : -1;
}

// Entries past the end of the table add nothing, because LedOutput turns them away. With entry 0
// on module 2 and entry 1 on module 0 the mask is 0x5.
std::uint32_t QVX_TrigBox::LedBits(int entries) const
{
    std::uint32_t bits = 0;
    for (int e = 0; e < entries; ++e)
        if (const int h = LedOutput(e); h >= 0)
            bits |= 1u << h;
    return bits;
}

// Sends the pair masks together with the LED bits of the photometry types, but raises no trigger;
// ConfigurePhotometry does that afterwards with bit 10.
void QVX_TrigBox::WriteEnableMasks()
{
    std::uint32_t pairs = 0, gates = 0;
    for (int i = 0; i < 4; ++i) {
        if (!IsLive(i))
            continue;
        // A live pair whose multiplier is below 1 still gets its gate bits, but none of its output
        // bits.
        if (m_channels[i].multiplier >= 1)
            pairs |= BothOutputsMask(i);
        gates |= GateBits(i);
    }
    std::uint32_t leds = 0;
    if (m_systemType == 7)
        leds = LedBits(3);
    else if (m_systemType == 8)
        leds = LedBits(2);
    SetWire(0x04, pairs) && SetWire(0x05, gates | leds) && SetWire(0x07, leds) && UpdateWireIns();
}

// The counterpart of WriteEnableMasks for pairs alone: wire 0x05 carries gate bits only, wire 0x07
// keeps its last value, and the trigger is raised here.
void QVX_TrigBox::ApplyPairEnableMasks()
{
    std::uint32_t pairs = 0, gates = 0;
    for (int i = 0; i < 4; ++i) {
        if (!IsLive(i))
            continue;
        if (m_channels[i].multiplier >= 1)
            pairs |= BothOutputsMask(i);
        gates |= GateBits(i);
    }
    SetWire(0x04, pairs) && SetWire(0x05, gates) && UpdateWireIns() && Trigger(0x40, 10);
}

// Wires 0x08 and 0x09 select channel outputs and LEDs for the same trigger, so the LED selection
// is cleared first; otherwise LEDs still named there would switch too. Bit 13 switches the
// selection on, bit 14 off.
void QVX_TrigBox::WriteSwitch(std::uint32_t mask, int bit)
{
    SetWire(0x08, mask) && UpdateWireIns() && SetWire(0x09, 0) && UpdateWireIns() && Trigger(0x40, bit);
}

// Acts whether or not the pair is live. The second output of pair 1's upper channel is channel 5,
// bit 11, so the mask is 0x800.
void QVX_TrigBox::SwitchChannelOutput(int pair, bool upper, bool second, bool on)
{
    if (pair < 0 || pair > 3)
        return;
    const int k = upper ? UpperChannel(pair) : LowerChannel(pair);
    WriteSwitch(1u << (2 * k + (second ? 1 : 0)), on ? 13 : 14);
}

// The mask names both outputs of all eight channels without looking at the live flags.
void QVX_TrigBox::SwitchOffAllChannelOutputs()
{
    // Wire-in 0x09 keeps its last value, so LEDs named there are switched off as well.
    SetWire(0x08, 0xFFFF) && UpdateWireIns() && Trigger(0x40, 14);
}

void QVX_TrigBox::SwitchOnPairFirstOutputs()
{
    std::uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (IsLive(i))
            mask |= FirstOutputsMask(i);
    WriteSwitch(mask, 13);
}

// Bit 2k + 1 is a channel's second output, so pair 0 contributes bit 7. The first outputs stay as
// they are.
void QVX_TrigBox::SwitchOffLowerSecondOutputs()
{
    std::uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (IsLive(i))
            mask |= 1u << (2 * LowerChannel(i) + 1);
    WriteSwitch(mask, 14);
}

void QVX_TrigBox::SwitchOffUpperSecondOutputs()
{
    std::uint32_t mask = 0;
    if (m_systemType == 6 || m_systemType == 7 || m_systemType == 8) {
        // Type 6 covers all upper channels (0xAA00 if all are on), types 7 and 8 only channels 6
        // and 7 (0xA000). For other types the mask stays 0 and the trigger selects nothing.
        const int first = m_systemType == 6 ? 0 : 2;
        for (int i = first; i < 4; ++i) {
            const TrigBoxChannel& upper = m_channels[4 + i];
            if (upper.enabled && upper.on)
                mask |= 1u << (2 * UpperChannel(i) + 1);
        }
    }
    WriteSwitch(mask, 14);
}

void QVX_TrigBox::SwitchOnUpperSecondOutputs()
{
    std::uint32_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        // Tests the upper channel's own flags instead of IsLive, because photometry turns on all
        // the upper channels even where the lower partner is off.
        const TrigBoxChannel& upper = m_channels[4 + i];
        if (upper.enabled && upper.on)
            mask |= 1u << (2 * UpperChannel(i) + 1);
    }
    WriteSwitch(mask, 13);
}

// Leaves both selections empty, so a later SwitchOffAllChannelOutputs finds no LED named in wire
// 0x09. The trigger itself changes nothing, as no output is selected.
void QVX_TrigBox::ClearSwitchMasks()
{
    SetWire(0x09, 0) && UpdateWireIns() && SetWire(0x08, 0) && UpdateWireIns() && Trigger(0x40, 13);
}

void QVX_TrigBox::SwitchOnPhotometryOutputs()
{
    // 0x5700 names both outputs of channel 4 and the first outputs of channels 5, 6 and 7. Bit
    // 0x40 adds the first output of channel 3, pair 0's lower channel, when that pair is live.
    WriteSwitch(0x5700u | (IsLive(0) ? 0x40u : 0u), 13);
}

void QVX_TrigBox::WriteStrobe(std::uint32_t mask, int bit)
{
    SetWire(0x06, mask) && UpdateWireIns() && Trigger(0x40, bit);
}

// Strobes just the given pair: pair 1 is channels 2 and 5, mask 0x24. A pair that is not live
// sends an empty mask, and the trigger is still raised.
void QVX_TrigBox::StartPairChannels(int pair)
{
    if (pair < 0 || pair > 3)
        return;
    WriteStrobe(IsLive(pair) ? StrobeBits(pair) : 0, 11);
}

void QVX_TrigBox::StopPairChannels(int pair)
{
    if (pair < 0 || pair > 3)
        return;
    WriteStrobe(IsLive(pair) ? StrobeBits(pair) : 0, 12);
}

// Changes bit 0 of register 0x4F by reading the register back and writing it whole. If the read
// fails nothing is written, since the other bits would then come from stale wire values.
void QVX_TrigBox::SetModeBit(bool on)
{
    if (!(SetWire(0x02, 0x4F) && UpdateWireIns() && UpdateWireOuts()))
        return;
    std::uint32_t low = WireOut(0x3E);
    const std::uint32_t high = WireOut(0x3F);
    low = on ? (low | 1u) : (low & ~1u);
    WriteRegisterHalves(0x4F, high, low);
}

void QVX_TrigBox::ApplySystemConfiguration(int count, const std::uint8_t* cameraFlags)
{
    // Only these three types get their channels configured here and run with the mode bit cleared;
    // any other type just has the bit set.
    if (m_systemType == 6 || m_systemType == 7 || m_systemType == 8) {
        SetModeBit(false);
        if (m_systemType == 6)
            ConfigureType6(count, cameraFlags);
        else if (m_systemType == 7)
            ConfigureType7(count, cameraFlags);
        else
            ConfigureType8(count, cameraFlags);
    } else {
        SetModeBit(true);
    }
}

void QVX_TrigBox::ConfigureType6(int count, const std::uint8_t* cameraFlags)
{
    for (int i = 0; i < count && i < 4; ++i) {
        // Without a flag array all cameras count as off. Pairs at or beyond count keep the flags
        // they had.
        const std::uint8_t on = cameraFlags ? cameraFlags[i] : 0;
        m_channels[i].enabled = m_channels[4 + i].enabled = 1;
        m_channels[i].on = m_channels[4 + i].on = on;
    }
    std::uint32_t p = 0, w = 0;
    // Falls back to 30 when no frame rate has been set yet.
    PeriodAndWidth(m_frameRate > 0 ? m_frameRate : 30, p, w);
    for (int i = 0; i < 4; ++i)
        WriteChannel(LowerChannel(i), p, 1, w, p, 1, w);
    for (int i = 0; i < 4; ++i)
        WriteChannel(UpperChannel(i), p, 1, w, p, 1, w);
    WriteRegister(0x54, 0xFFAA);
    SwitchOnPairFirstOutputs();
    // All outer periods equal p at this point, so the result is p, or 0 when no pair is live with
    // a positive multiplier.
    const std::uint32_t t = ComputeCommonPeriod();
    for (int r = 0; r < 8; ++r) {
        const int k = r < 4 ? LowerChannel(r) : r;
        m_channels[r].cyclePeriod = t;
        m_channels[r].cycleStart = 1;
        WriteRegister(128 + 2 * k, t);
        WriteRegister(129 + 2 * k, 1);
    }
    WriteRegister(0x55, 3);
    ApplyPairEnableMasks();
    SetLedOutputs(false);
    SwitchAllLeds(false);
}

void QVX_TrigBox::ConfigureType7(int count, const std::uint8_t* cameraFlags)
{
    ConfigurePhotometry(7, count, cameraFlags);
}

void QVX_TrigBox::ConfigureType8(int count, const std::uint8_t* cameraFlags)
{
    ConfigurePhotometry(8, count, cameraFlags);
}

void QVX_TrigBox::ConfigurePhotometry(int type, int count, const std::uint8_t* cameraFlags)
{
    const bool knownBox = type == 7 ? IsMultiWavelengthBox() : IsTwoWavelengthBox();
    // Modules come before calibration: ReadLedCalibration uses the positions stored here to find
    // each LED's coefficients.
    if (knownBox && IsOpen())
        ReadLedModules();
    ReadLedCalibration();

    if (count >= 1) {
        m_channels[0].enabled = 1;
        m_channels[0].on = cameraFlags ? cameraFlags[0] : 0;
    }
    // Photometry needs all the upper channels, whatever cameras are present, so the camera flags
    // are not consulted for them.
    for (int i = 0; i < 4; ++i)
        m_channels[4 + i].enabled = m_channels[4 + i].on = 1;

    // Outputs and LEDs go dark before the timing registers are rewritten and come back only at the
    // end, so that no half-written timing reaches them.
    SwitchOffAllChannelOutputs();
    SetLedOutputs(true);
    SwitchAllLeds(false);

    for (int i = 0; i < 4; ++i)
        WriteChannel(LowerChannel(i), 33333, 1, 20000, 33333, 1, 20000);
    // Channel 4 runs an outer cycle of two frames, 66666, around its inner period of 33333, which
    // is why its multiplier is recorded as 2.
    WriteChannel(4, 33333, 1, 20000, 66666, 1, 40000);
    ChannelRecord(4).multiplier = 2;
    // Taken as a copy after the lower channels were written, so it holds their new timing for the
    // upper channels below.
    const TrigBoxChannel p0 = m_channels[0];
    if (type == 7) {
        TrigBoxChannel& c5 = ChannelRecord(5);
        // Type 7 slows channel 5 to one pulse per two frames, again 60 percent wide. Only the
        // inner half is written, registers 30 to 32.
        c5.innerPeriod = 66666;
        c5.innerStart = 1;
        c5.innerEnd = 40000;
        WriteRegister(30, 66666) && WriteRegister(31, 1) && WriteRegister(32, 40000);
    } else {
        WriteChannel(5, p0.innerPeriod, p0.innerStart, p0.innerEnd, p0.outerPeriod, p0.outerStart, p0.outerEnd);
    }
    WriteChannel(6, p0.innerPeriod, p0.innerStart, p0.innerEnd, p0.outerPeriod, p0.outerStart, p0.outerEnd);
    WriteChannel(7, p0.innerPeriod, p0.innerStart, p0.innerEnd, p0.outerPeriod, p0.outerStart, p0.outerEnd);
    if (type == 7)
        SwitchOffAllChannelOutputs();

    struct LedTiming {
        int entry;
        std::uint32_t start, end;
    };
    // The LEDs share a cycle of two frames: entries 0 and 2 light in the first, entry 1 in the
    // second, which starts at 33334. Each ends before its frame does, so the two groups never
    // overlap. RestoreLedTiming repeats these numbers and must change with them.
    const LedTiming timings[3] = {{0, 1, 31999}, {1, 33334, 65333}, {2, 1, 31999}};
    const int entries = type == 7 ? 3 : 2;
    for (int i = 0; i < entries; ++i) {
        const int e = timings[i].entry;
        const int h = LedOutput(e);
        if (h < 0)
            continue; // no module for the entry: it takes no part
        WriteRegister(48 + 3 * h, 66666) && WriteRegister(49 + 3 * h, timings[i].start) &&
            WriteRegister(50 + 3 * h, timings[i].end);
        // Sends the stored power again as a drive code, which needs the calibration read above.
        SetLedPower(e, m_boxInfo.At(e).first);
    }
    WriteRegister(0x54, type == 7 ? 0xF080 : 0xFC80);
    WriteRegister(0x55, 2);
    for (int r = 0; r < 8; ++r) {
        const int k = r < 4 ? LowerChannel(r) : r;
        m_channels[r].cyclePeriod = 66666;
        m_channels[r].cycleStart = 1;
        WriteRegister(128 + 2 * k, 66666);
        WriteRegister(129 + 2 * k, 1);
    }
    for (int e = 0; e < 2; ++e) {
        const int h = LedOutput(e);
        if (h < 0)
            continue;
        m_boxInfo.At(e).words[0] = 66666;
        m_boxInfo.At(e).words[1] = 1;
        WriteRegister(256 + 2 * h, 66666);
        WriteRegister(257 + 2 * h, 1);
    }
    WriteEnableMasks();
    WriteEnableMasks();
    // WriteEnableMasks only sets the wires, so the trigger has to be raised separately.
    Trigger(0x40, 10);
    SwitchOnPhotometryOutputs();
}
