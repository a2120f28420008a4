// QVX_TrigBox: the excitation LEDs of the photometry systems: the LED table read from the box's
// module blocks and flash calibration, drive codes, switching, the test-mode timing and the
// wavelength texts. Box writes run with the trigger-box lock held.
#include "vantor3/devices/trigbox.h"

#include "platform/win/heldlock.h"
#include "vantor3/core/norvlog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Assembles the value from the highest byte down, so the result does not depend on the byte order
// of the host or the alignment of the buffer. The caller must provide eight readable bytes.
double ReadDoubleLE(const unsigned char* at)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | at[i];
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Sizes the table, the requested powers and the count together, since later loops rely on them
// agreeing. A negative size gives an empty table.
void QVX_TrigBox::CreateLedTable(int n)
{
    if (n < 0)
        n = 0;
    m_boxInfo.AllocateElements(n);
    for (int e = 0; e < n; ++e) {
        m_boxInfo.At(e).words[0] = 1;
        m_boxInfo.At(e).words[1] = 1;
    }
    m_requestedLedPower.assign(static_cast<std::size_t>(n), 0.0);
    m_ledCount = n;
}

// Looks through the four module blocks at 0x80, 0x100, 0x180 and 0x200 and ties each recognised
// colour to its module position. A failed read ends the search and keeps what was found so far; if
// two modules name the same colour, the later one wins.
void QVX_TrigBox::ReadLedModules()
{
    for (int b = 0; b < 4; ++b) {
        unsigned char block[128];
        if (!ReadInfoBlock(0x80u * static_cast<std::uint32_t>(b + 1), block))
            return;
        const std::string text(reinterpret_cast<const char*>(block), 32);
        int e = -1;
        const char* colour = nullptr;
        if (text.find("Blue") != std::string::npos) {
            e = 0;
            colour = "Blue";
        } else if (text.find("UV") != std::string::npos) {
            e = 1;
            colour = "UV";
        } else if (text.find("Lime") != std::string::npos) {
            e = 2;
            colour = "Lime";
        }
        // Skips blocks with no known colour, and colours the table has no room for, such as Lime
        // in a table of two entries.
        if (e < 0 || e >= m_boxInfo.GetCount())
            continue;
        std::string digits;
        // Keeps all digits of the text in order, so "Blue 465 nm" yields "465"; a second number in
        // the text would be joined on.
        for (char c : text)
            if (c >= '0' && c <= '9')
                digits.push_back(c);
        NamedValueArray::Element& entry = m_boxInfo.At(e);
        // The module's highest permitted power, the upper limit in SetLedPower. The starting power
        // is half of it.
        entry.second = ReadDoubleLE(block + 32);
        entry.first = entry.second * 0.5;
        entry.index = b;
        entry.value = digits;
        entry.name = colour;
    }
}

void QVX_TrigBox::ReadLedCalibration()
{
    if (!(SetWire(0x0B, 0x3F00) && SetWire(0x0C, 0) && UpdateWireIns() && UpdateTriggerOuts() &&
          Trigger(0x45, 4)))
        return;
    // The wait is bounded to 50 checks, so a box that never reports the end cannot hold up the
    // caller for good.
    for (int i = 0; i < 50; ++i) {
        Wait(m_timing.calibrationWaitMs);
        if (!UpdateTriggerOuts())
            return;
        if (IsTriggered(0x63))
            break;
    }
    unsigned char raw[256];
    if (!PipeOut(0xA0, 256, raw))
        return;
    for (int e = 0; e < m_boxInfo.GetCount(); ++e) {
        const int h = LedOutput(e);
        if (h < 0)
            continue;
        NamedValueArray::Element& entry = m_boxInfo.At(e);
        // Each module has four doubles, stored with the cubic term first, and they are reversed
        // here so that coefficients[0] is the constant. For module 1 the cubic term is at byte 32
        // and the constant at byte 56.
        entry.coefficients[0] = ReadDoubleLE(raw + 8 * (4 * h + 3));
        entry.coefficients[1] = ReadDoubleLE(raw + 8 * (4 * h + 2));
        entry.coefficients[2] = ReadDoubleLE(raw + 8 * (4 * h + 1));
        entry.coefficients[3] = ReadDoubleLE(raw + 8 * (4 * h + 0));
    }
}

bool QVX_TrigBox::SetLedPower(int e, double power)
{
    // Written as a negated comparison so that a NaN is refused too. A refused power leaves both
    // the entry and the box unchanged.
    if (e < 0 || e >= m_boxInfo.GetCount() || !(power >= 0.0) || power > m_boxInfo.At(e).second) {
        char text[200];
        std::snprintf(text, sizeof text, "LED %d power %g refused: outside 0 to %g", e, power,
                      e >= 0 && e < m_boxInfo.GetCount() ? m_boxInfo.At(e).second : 0.0);
        NorvLog& log = TheNorvLog();
        log.SetLocation(__FILE__, __LINE__, 0);
        log.LogCode("C826", "%s", text);
        return false;
    }
    NamedValueArray::Element& entry = m_boxInfo.At(e);
    entry.first = power;
    const int h = LedOutput(e);
    if (h < 0)
        return true; // no module for the entry: nothing to drive
    // Zero power skips the polynomial and uses the top code, so the LED's dark level does not
    // depend on its calibration.
    std::uint32_t code = 0xFFFF;
    if (power != 0.0) {
        const double* c = entry.coefficients;
        const double v = ((c[3] * power + c[2]) * power + c[1]) * power + c[0];
        // Truncated toward zero, taken modulo 65536 (a value past the 64-bit range keeps only
        // its low bits, which are 0 there).
        const double t = std::trunc(v);
        std::int64_t whole = 0;
        if (std::isfinite(t) && std::fabs(t) < 9.0e18)
            whole = static_cast<std::int64_t>(t);
        code = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole) & 0xFFFFu);
    }
    // The two lowest bits are cleared: a result of 1234.9 is cut to 1234 and sent as 1232. Drive
    // registers start at 60, right after the last module's timing registers.
    return WriteRegisterHalves(60u + static_cast<std::uint32_t>(h), 0, code & 0xFFFCu);
}

// Stores the power without a range check or a write to the box; SetLedPower is the one that drives
// the LED.
void QVX_TrigBox::SetLedPowerValue(int e, double power)
{
    if (e >= 0 && e < m_boxInfo.GetCount())
        m_boxInfo.At(e).first = power;
}

void QVX_TrigBox::SetLedOnFlag(int e, bool on)
{
    if (e >= 0 && e < m_boxInfo.GetCount())
        m_boxInfo.At(e).flag = on ? 1 : 0;
}

void QVX_TrigBox::SwitchLed(int e, bool on)
{
    if (e < 0 || e >= m_boxInfo.GetCount())
        return;
    m_boxInfo.At(e).flag = on ? 1 : 0;
    const int h = LedOutput(e);
    if (h < 0)
        return;
    // Clears the channel selection before naming the LED, the mirror image of WriteSwitch, so the
    // shared trigger leaves the channel outputs alone.
    SetWire(0x08, 0) && UpdateWireIns() && SetWire(0x09, 1u << h) && UpdateWireIns() && Trigger(0x40, on ? 13 : 14);
}

void QVX_TrigBox::SwitchAllLeds(bool on)
{
    for (int e = 0; e < m_boxInfo.GetCount(); ++e)
        m_boxInfo.At(e).flag = on ? 1 : 0;
    const std::uint32_t mask = LedBits(m_boxInfo.GetCount());
    SetWire(0x08, 0) && UpdateWireIns() && SetWire(0x09, mask) && UpdateWireIns() && Trigger(0x40, on ? 13 : 14);
}

void QVX_TrigBox::SetLedOutputs(bool on)
{
    for (int e = 0; e < m_boxInfo.GetCount(); ++e)
        m_boxInfo.At(e).flag = on ? 1 : 0;
    // With the box closed only the flags change.
    if (IsOpen())
        WriteRegister(0x4E, LedBits(m_boxInfo.GetCount()));
}

// Widens the LED's pulse to the whole 66666 cycle. All LEDs are off afterwards, so the caller
// still has to switch this one on, and RestoreLedTiming undoes the change.
void QVX_TrigBox::SetLedContinuous(int e)
{
    SwitchAllLeds(false);
    const int h = LedOutput(e);
    if (h < 0)
        return;
    // Only entry 1 starts in the second half of the cycle; the others already start at 1.
    if (e == 1)
        WriteRegister(49u + 3u * h, 1);
    WriteRegister(50u + 3u * h, 66666);
}

// Puts back the pulse limits from ConfigurePhotometry. Entries 0 and 2 need only their end,
// because SetLedContinuous never moves their start.
void QVX_TrigBox::RestoreLedTiming()
{
    SwitchAllLeds(false);
    if (const int h = LedOutput(0); h >= 0)
        WriteRegister(50u + 3u * h, 31999);
    if (const int h = LedOutput(1); h >= 0) {
        WriteRegister(49u + 3u * h, 33334);
        WriteRegister(50u + 3u * h, 65333);
    }
    if (m_systemType == 7)
        if (const int h = LedOutput(2); h >= 0)
            WriteRegister(50u + 3u * h, 31999);
}

void QVX_TrigBox::ConfigurationReset()
{
    if (m_systemType != 7 && m_systemType != 8)
        return;
    SwitchOffDigitalOutputs();
    SwitchAllLeds(false);
    const int entries = m_systemType == 7 ? 3 : 2;
    // Resets the stored powers alone; the drive codes in the box are not rewritten here.
    for (int e = 0; e < entries && e < m_boxInfo.GetCount(); ++e)
        m_boxInfo.At(e).first = m_boxInfo.At(e).second * 0.5;
}

// The worker rewrites the LED table's names and texts when it configures the box, and the user
// interface asks for them when it titles panes: read under the trigger-box lock.
std::string QVX_TrigBox::WavelengthText(const char* colour, const char* fallback) const
{
    win::Held held(m_lock);
    for (int e = 0; e < m_ledCount && e < m_boxInfo.GetCount(); ++e) {
        if (m_boxInfo.At(e).name == colour) {
            const std::string& text = m_boxInfo.At(e).value;
            // A module whose text held no digits leaves this empty, and the fallback is used. The
            // result is a copy made while the lock is still held.
            return text.empty() ? fallback : text;
        }
    }
    return fallback;
}

std::string QVX_TrigBox::GetBlueWavelengthText() const { return WavelengthText("Blue", "465"); }
std::string QVX_TrigBox::GetUvWavelengthText() const { return WavelengthText("UV", "410"); }
std::string QVX_TrigBox::GetLimeWavelengthText() const { return WavelengthText("Lime", "560"); }
