// The LED table: module blocks, flash calibration, drive codes, refusals, switching, test-mode
// timing and the wavelength texts.
#include "trigbox_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace frontpanel::sim;
using norv::test::CodeCatcher;
using norv::test::OpenBox;

namespace {

// Holds m_lock from construction to the end of the scope, so a test can call the box's methods
// directly and read its table while the worker is kept out. It stores a reference, so it is
// declared after the rig and leaves the lock before the box is destroyed.
struct Locked {
    QVX_TrigBox& box;
    explicit Locked(QVX_TrigBox& b) : box(b) { EnterCriticalSection(&box.m_lock); }
    ~Locked() { LeaveCriticalSection(&box.m_lock); }
};

} // namespace

TEST(TrigBoxLeds, modules_and_calibration_fill_the_table)
{
    BoardConfig c = ThreeWavelengthBox("A1");
    c.modules[0] = {"UV 410 nm module", 80.0};      // output 0
    c.modules[1] = {"", 0.0};                        // empty output
    c.modules[2] = {"Blue+UV 465/2 combo", 100.0};  // both names: taken as blue, every digit kept
    c.modules[3] = {"Lime 560", 120.0};
    c.calibration[3][0] = 1.0;
    c.calibration[3][1] = 2.0;
    c.calibration[3][2] = 3.0;
    c.calibration[3][3] = 4.0;
    OpenBox rig(c, 7);
    rig.ReadLeds();
    const NamedValueArray& t = rig.box->m_boxInfo;
    // The table runs blue, UV, lime whatever output a module sits on: output 2 fills entry 0,
    // output 0 entry 1 and output 3 entry 2. The index member keeps the output number, second the
    // module's maximum, and first the power, which starts at half the maximum (100 gives 50).
    EXPECT_EQ("Blue", t.At(0).name);
    EXPECT_EQ("4652", t.At(0).value);
    EXPECT_EQ(2, t.At(0).index);
    EXPECT_DOUBLE_EQ(50.0, t.At(0).first);
    EXPECT_EQ("UV", t.At(1).name);
    EXPECT_EQ("410", t.At(1).value);
    EXPECT_EQ(0, t.At(1).index);
    EXPECT_DOUBLE_EQ(80.0, t.At(1).second);
    EXPECT_EQ(3, t.At(2).index);
    const double expected[4] = {1.0, 2.0, 3.0, 4.0}; // c0..c3 of output 3
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(expected[i], t.At(2).coefficients[i]) << i;
    EXPECT_EQ("4652", rig.box->GetBlueWavelengthText());
    EXPECT_EQ("560", rig.box->GetLimeWavelengthText());
}

TEST(TrigBoxLeds, missing_modules_keep_defaults_and_default_wavelength_texts)
{
    BoardConfig c = ThreeWavelengthBox("A1");
    c.modules[0] = {};
    c.modules[1] = {"UV", 80.0}; // no digits: an empty wavelength text
    OpenBox rig(c, 7);
    rig.ReadLeds();
    EXPECT_EQ(-1, rig.box->m_boxInfo.At(0).index);
    EXPECT_DOUBLE_EQ(0.0, rig.box->m_boxInfo.At(0).second);
    // Two ways to the default text: blue has no module at all, UV has one whose name holds no
    // digits.
    EXPECT_EQ("465", rig.box->GetBlueWavelengthText());
    EXPECT_EQ("410", rig.box->GetUvWavelengthText());
    // An entry without a module is left out of switching.
    Locked lock(*rig.box);
    rig.box->SwitchAllLeds(true);
    // Blue would have been bit 0; UV and lime on outputs 1 and 2 give 0x2 + 0x4 = 0x6.
    EXPECT_EQ(0x6u, rig.board->LedOutputsOn());
}

TEST(TrigBoxLeds, drive_codes)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    Locked lock(*rig.box);
    NamedValueArray::Element& blue = rig.box->m_boxInfo.At(0);
    // With c2 and c3 at 0 the code is c0 + c1 * power, so power 10 gives 65535 - 10000 = 55535.
    blue.coefficients[0] = 65535;
    blue.coefficients[1] = -1000;
    blue.coefficients[2] = 0;
    blue.coefficients[3] = 0;
    EXPECT_TRUE(rig.box->SetLedPower(0, 10.0));
    EXPECT_EQ(55532u, rig.board->Register(60)); // code 55535, two lowest bits cleared
    EXPECT_DOUBLE_EQ(10.0, blue.first);
    blue.coefficients[0] = 12345;
    // Power 0 bypasses the coefficients: c0 alone would give 12345, yet the register gets 0xFFFC.
    EXPECT_TRUE(rig.box->SetLedPower(0, 0.0));
    EXPECT_EQ(0xFFFCu, rig.board->Register(60));
    blue.coefficients[0] = 70000; // past 16 bits: taken modulo 65536
    // c1 is still -1000, so the sum is 70000 - 1000 = 69000, which wraps to 3464.
    EXPECT_TRUE(rig.box->SetLedPower(0, 1.0));
    EXPECT_EQ((69000u % 65536u) & 0xFFFCu, rig.board->Register(60));
    EXPECT_EQ((std::pair<int, std::uint32_t>(60, (69000u % 65536u) & 0xFFFCu)), rig.board->RegisterWrites().back());
}

TEST(TrigBoxLeds, power_outside_zero_to_maximum_is_refused)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    CodeCatcher log;
    Locked lock(*rig.box);
    // NaN needs its own case: it compares false with both limits, so a check written as "below 0
    // or above the maximum" would let it through.
    for (double bad : {-0.5, 100.5, std::nan("")}) {
        EXPECT_FALSE(rig.box->SetLedPower(0, bad)) << bad;
        EXPECT_FALSE(rig.box->RequestLedPower(0, bad)) << bad;
    }
    EXPECT_FALSE(rig.box->SetLedPower(3, 1.0)) << "no entry 3";
    EXPECT_TRUE(rig.board->RegisterWrites().empty());
    EXPECT_DOUBLE_EQ(50.0, rig.box->m_boxInfo.At(0).first);
    EXPECT_TRUE(log.Saw("LED 0 power -0.5 refused"));
    EXPECT_TRUE(rig.box->SetLedPower(0, 100.0)) << "the maximum itself is allowed";
}

TEST(TrigBoxLeds, switching_sequences)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    Locked lock(*rig.box);
    rig.box->SwitchLed(1, true);
    EXPECT_EQ((std::vector<std::string>{"wire-ins 08=0000", "wire-ins 09=0002", "trigger 40:13"}), rig.board->Trace());
    EXPECT_EQ(1, rig.box->m_boxInfo.At(1).flag);
    rig.board->ClearTrace();
    rig.box->SetLedOutputs(false);
    // This path goes through register 0x4E instead of the wires, and has to clear the flag that
    // SwitchLed set so that the table still matches the outputs.
    EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{0x4E, 7}}), rig.board->RegisterWrites());
    EXPECT_EQ(0, rig.box->m_boxInfo.At(1).flag);
}

TEST(TrigBoxLeds, test_mode_timing_and_restore)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    Locked lock(*rig.box);
    rig.box->SwitchLed(1, true);
    rig.board->ClearTrace();
    rig.box->SetLedContinuous(1);
    EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{52, 1}, {53, 66666}}), rig.board->RegisterWrites());
    EXPECT_EQ(0u, rig.board->LedOutputsOn());
    // ClearTrace empties the register writes too; otherwise the next list would start with the two
    // writes of the test mode.
    rig.board->ClearTrace();
    rig.box->RestoreLedTiming();
    EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{50, 31999}, {52, 33334}, {53, 65333}, {56, 31999}}),
              rig.board->RegisterWrites());
    EXPECT_EQ(0u, rig.board->LedOutputsOn()) << "the LEDs stay off until switched on";
}

TEST(TrigBoxLeds, type_6_has_no_table_and_writes_zero_led_bits)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    Locked lock(*rig.box);
    // Even when asked for on, the value is 0, because without a table no entry contributes a bit.
    rig.box->SetLedOutputs(true);
    rig.box->SwitchLed(0, true);
    EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{0x4E, 0}}), rig.board->RegisterWrites());
    EXPECT_EQ("465", rig.box->GetBlueWavelengthText());
    EXPECT_EQ("410", rig.box->GetUvWavelengthText());
    EXPECT_EQ("560", rig.box->GetLimeWavelengthText());
}
