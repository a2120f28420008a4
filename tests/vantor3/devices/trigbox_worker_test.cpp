// The request protocol and the worker thread: service order, per-line pending requests, pair
// requests, idling without wake-ups, an unplugged box and the shutdown.
#include "trigbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace frontpanel::sim;
using norv::test::CodeCatcher;
using norv::test::OpenBox;

namespace {

// Limit handed to WaitUntilIdle; a worker that gets stuck then fails the test instead of hanging
// it.
constexpr DWORD kWait = 10000;

// Index of the first trace line equal to text at or after from; -1 when there is none.
long Find(const std::vector<std::string>& trace, const std::string& text, long from = 0)
{
    // Starting at a given index lets a caller find the occurrence that belongs to an earlier step,
    // not just the first one in the trace.
    for (long i = from; i < static_cast<long>(trace.size()); ++i)
        if (trace[static_cast<std::size_t>(i)] == text)
            return i;
    return -1;
}

} // namespace

TEST(TrigBoxWorker, serves_a_scripted_set_of_requests_in_its_fixed_order)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    QVX_TrigBox& box = *rig.box;
    // Posted in the reverse of the service order, all before the worker can run.
    EnterCriticalSection(&box.m_lock);
    // The lock stays held until the last request is posted. If the worker could run in between, it
    // would serve them in the order of arrival and the test would say nothing about priority.
    ASSERT_TRUE(box.PostPairRequest(1, QVX_TrigBox::PairStart));
    ASSERT_TRUE(box.RequestFireOutputLine(2));
    ASSERT_TRUE(box.RequestLed(0, false));
    ASSERT_TRUE(box.RequestLed(0, true));
    ASSERT_TRUE(box.RequestFrameRate(60));
    ASSERT_TRUE(box.PostRequest(QVX_TrigBox::ReqStartFixedSet));
    LeaveCriticalSection(&box.m_lock);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));

    const std::vector<std::string> t = rig.board->Trace();
    const long fixedSet = Find(t, "wire-ins 06=00f0");
    const long frameRate = Find(t, "wire-ins 00=411b 01=0000 02=0012"); // register 18 = 16667
    const long ledOn = Find(t, "trigger 40:13", Find(t, "wire-ins 09=0001"));
    const long ledOff = Find(t, "trigger 40:14", ledOn);
    const long fire = Find(t, "wire-ins 03=0004");
    const long pair = Find(t, "wire-ins 06=0000");
    const std::vector<long> order = {fixedSet, frameRate, ledOn, ledOff, fire, pair};
    // A step that is missing gives -1, and a -1 in front would still count as sorted, so presence
    // is checked separately.
    for (long i : order)
        EXPECT_GE(i, 0);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << ::testing::PrintToString(order);
    // Six requests take six passes: after serving one of these, the worker looks at the flags
    // again from the top.
    EXPECT_EQ(6u, box.WorkerPasses());
    EXPECT_EQ("trigger 40:11", t[static_cast<std::size_t>(pair + 1)]);
}

TEST(TrigBoxWorker, led_on_and_off_posted_together_are_served_on_first)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    EnterCriticalSection(&rig.box->m_lock);
    // Off is posted first on purpose. Served in posting order the LED would end up on; with on
    // served first it ends up off, and the flag in the table is 0.
    rig.box->RequestLed(0, false);
    rig.box->RequestLed(0, true);
    LeaveCriticalSection(&rig.box->m_lock);
    ASSERT_TRUE(rig.box->WaitUntilIdle(kWait));
    const std::vector<std::string> expected = {"wire-ins 08=0000", "wire-ins 09=0001", "trigger 40:13",
                                               "wire-ins 08=0000", "wire-ins 09=0001", "trigger 40:14"};
    EXPECT_EQ(expected, rig.board->Trace());
    EXPECT_EQ(0, rig.box->m_boxInfo.At(0).flag);
}

TEST(TrigBoxWorker, two_lines_fired_before_the_worker_runs_are_both_served_shared_index_fault)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    QVX_TrigBox& box = *rig.box;
    EnterCriticalSection(&box.m_lock);
    // Times are given in seconds and stored in microseconds in register 64 + line: 0.002 becomes
    // 2000 in register 67, 0.5 becomes 500000 in register 71. Both lines are pending at once, so
    // each needs its own flag and its own time; with one shared line number the second request
    // would replace the first.
    box.RequestLineTime(3, 0.002f);
    box.RequestLineTime(7, 0.5f);
    box.RequestFireOutputLine(3);
    box.RequestFireOutputLine(7);
    LeaveCriticalSection(&box.m_lock);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_EQ(2000u, rig.board->Register(64 + 3));
    EXPECT_EQ(500000u, rig.board->Register(64 + 7));
    EXPECT_EQ(1, rig.board->PulseCount(3));
    EXPECT_EQ(1, rig.board->PulseCount(7));
}

TEST(TrigBoxWorker, fire_requests_by_output_mode)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    QVX_TrigBox& box = *rig.box;
    // Bits of other lines are set beforehand, so a write that replaced the register instead of
    // adding a bit would show: 0x0801 with bit 4 becomes 0x0811.
    rig.board->SetRegister(0x4C, 0x0801);
    box.SetDigitalOutputMode(4, 1);
    box.RequestFireOutputLine(4);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_EQ(0x0811u, rig.board->Register(0x4C)) << "a level output sets only its own bit";
    rig.board->ClearTrace();
    box.RequestFireOutputLine(5);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_EQ((std::vector<std::string>{"wire-ins 03=0020", "trigger 40:2"}), rig.board->Trace());
    rig.board->ClearTrace();
    // Lines run from 0 to 11. A number outside is refused at the request, so nothing reaches the
    // worker or the board.
    EXPECT_FALSE(box.RequestLineTime(12, 1.0f));
    EXPECT_FALSE(box.RequestFireOutputLine(-1));
    EXPECT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_TRUE(rig.board->Trace().empty());
}

TEST(TrigBoxWorker, reset_and_off_requests_clear_level_bits_and_states)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    QVX_TrigBox& box = *rig.box;
    rig.board->SetRegister(0x4C, 0x0FFF);
    box.SetDigitalOutputMode(1, 1);
    box.SetDigitalOutputMode(2, 1);
    // The states are preset to 1, since otherwise the final checks would pass even if the requests
    // left them alone.
    box.m_digitalOutputs[1].state = box.m_digitalOutputs[2].state = 1;
    EnterCriticalSection(&box.m_lock);
    box.RequestResetOutputLine(1);
    box.RequestOutputLineOff(2);
    LeaveCriticalSection(&box.m_lock);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    // Bits 1 and 2 go, the rest stay: 0x0FFF without 0x0006 is 0x0FF9. The reset also puts 1 in
    // the time register of its line.
    EXPECT_EQ(0x0FF9u, rig.board->Register(0x4C));
    EXPECT_EQ(1u, rig.board->Register(64 + 1));
    EXPECT_FALSE(box.GetDigitalOutputState(1));
    EXPECT_FALSE(box.GetDigitalOutputState(2));
}

TEST(TrigBoxWorker, read_requests_update_line_states)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    QVX_TrigBox& box = *rig.box;
    rig.board->UseManualClock();
    rig.board->SetInputLine(0, true);
    rig.board->SetInputLine(11, true);
    rig.board->SetRegister(64 + 6, 1000);
    box.RequestFireOutputLine(6);
    box.PostRequest(QVX_TrigBox::ReqReadLines);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_TRUE(box.GetDigitalInputState(0));
    EXPECT_TRUE(box.GetDigitalInputState(11));
    EXPECT_FALSE(box.GetDigitalInputState(5));
    EXPECT_TRUE(box.GetDigitalOutputState(6));
    // The pulse is now over on the board, but only the inputs are read, so the box still reports
    // the output state of the previous read.
    rig.board->AdvanceMicroseconds(1000);
    rig.board->SetInputLine(0, false);
    box.PostRequest(QVX_TrigBox::ReqReadInputs);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_FALSE(box.GetDigitalInputState(0));
    EXPECT_TRUE(box.GetDigitalOutputState(6)) << "an input read leaves the output states";
    EXPECT_FALSE(box.GetDigitalInputState(12));
}

TEST(TrigBoxWorker, one_pass_switches_off_all_eight_outputs_of_two_pairs)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    QVX_TrigBox& box = *rig.box;
    EnterCriticalSection(&box.m_lock);
    for (int pair : {0, 1})
        for (auto r : {QVX_TrigBox::PairFirstOffLower, QVX_TrigBox::PairFirstOffUpper, QVX_TrigBox::PairSecondOffLower,
                       QVX_TrigBox::PairSecondOffUpper})
            box.PostPairRequest(pair, r);
    LeaveCriticalSection(&box.m_lock);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    // Unlike the LED or frame rate requests, these off requests do not end the pass: eight flags
    // over two pairs are cleared in one.
    EXPECT_EQ(1u, box.WorkerPasses());
    std::vector<std::string> masks;
    for (const std::string& line : rig.board->Trace())
        if (line.rfind("wire-ins 08=", 0) == 0)
            masks.push_back(line.substr(12));
    const std::vector<std::string> expected = {"0040", "0100", "0080", "0200", "0010", "0400", "0020", "0800"};
    EXPECT_EQ(expected, masks);
}

TEST(TrigBoxWorker, first_outputs_on_of_a_pair_serves_both_flags)
{
    OpenBox rig(PlainTriggerBox("A1"), 6);
    QVX_TrigBox& box = *rig.box;
    EnterCriticalSection(&box.m_lock);
    box.PostPairRequest(2, QVX_TrigBox::PairFirstOnUpper);
    box.PostPairRequest(2, QVX_TrigBox::PairFirstOnLower);
    box.PostPairRequest(2, QVX_TrigBox::PairSecondOnUpper);
    LeaveCriticalSection(&box.m_lock);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    // Three flags, two passes: the lower and upper flag of the first outputs are taken together,
    // the second output on its own. Bit 3 stays off because PairSecondOnLower was not posted.
    EXPECT_EQ(2u, box.WorkerPasses());
    EXPECT_EQ((1u << 2) | (1u << 12) | (1u << 13), rig.board->ChannelOutputsOn());
}

TEST(TrigBoxWorker, idle_worker_blocks_on_its_event)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    QVX_TrigBox& box = *rig.box;
    constexpr int kRequests = 25;
    for (int i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(box.RequestFireOutputLine(i % 12));
        // Waiting after every request is what makes the counts exact; requests posted in a row
        // could share a wake-up.
        ASSERT_TRUE(box.WaitUntilIdle(kWait));
    }
    // One wake-up per request: the worker never passes over the flags while nothing is pending.
    EXPECT_EQ(static_cast<std::uint64_t>(kRequests), box.WorkerWakeups());
    EXPECT_EQ(static_cast<std::uint64_t>(kRequests), box.WorkerPasses());
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, QVX_TrigBox::kEventName);
    ASSERT_NE(nullptr, event);
    // A wait of 0 only asks for the state. A timeout means the event is not signalled, so the
    // worker really sleeps on it.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0)) << "the event is reset while idle";
    CloseHandle(event);
}

TEST(TrigBoxWorker, requests_are_refused_while_no_box_is_open)
{
    norv::test::SimRig rig;
    ASSERT_TRUE(rig.Load());
    QVX_TrigBox box(norv::test::FastTiming());
    EXPECT_FALSE(box.IdentifyBox());
    EXPECT_FALSE(box.PostRequest(QVX_TrigBox::ReqFrameRate));
    EXPECT_FALSE(box.RequestFireOutputLine(1));
    EXPECT_FALSE(box.PostPairRequest(0, QVX_TrigBox::PairStart));
    // Refused requests leave no flag behind, so the box counts as idle at once, and the worker is
    // not woken either.
    EXPECT_TRUE(box.WaitUntilIdle(0));
    EXPECT_EQ(0u, box.WorkerWakeups());
}

TEST(TrigBoxWorker, box_unplugged_mid_run_is_closed_and_refuses_requests)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    QVX_TrigBox& box = *rig.box;
    CodeCatcher log;
    ASSERT_TRUE(box.RequestFireOutputLine(1));
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_EQ(1, rig.board->PulseCount(1));
    rig.backend->Detach("A1");
    // Both requests must be pending when the first call to the detached board fails. The read then
    // has to be dropped with the box, or the flag would stay set with no box left to serve it.
    EnterCriticalSection(&box.m_lock);
    box.RequestFireOutputLine(2);
    box.PostRequest(QVX_TrigBox::ReqReadLines);
    LeaveCriticalSection(&box.m_lock);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_FALSE(box.IsOpen());
    EXPECT_EQ(0, box.m_identState);
    EXPECT_FALSE(box.IsRequestPending(QVX_TrigBox::ReqReadLines)) << "what was left is dropped";
    EXPECT_TRUE(log.Saw("Trigger box A1 does not answer any more"));
    EXPECT_FALSE(box.RequestFireOutputLine(3));
    EXPECT_FALSE(box.GetDigitalOutputState(1));
}

TEST(TrigBoxWorker, failed_call_ends_the_sequence_with_C825_and_keeps_the_box)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    CodeCatcher log;
    rig.board->FailNextCalls(1);
    // One failing call on a board that is still attached is reported and ends that request, but
    // unlike the unplugged case it does not close the box.
    ASSERT_TRUE(rig.box->RequestFrameRate(30));
    ASSERT_TRUE(rig.box->WaitUntilIdle(kWait));
    EXPECT_TRUE(rig.box->IsOpen());
    EXPECT_TRUE(log.Saw("Trigger box A1: UpdateWireIns failed: The operation failed"));
}

TEST(TrigBoxWorker, configuration_reset_halves_powers_without_writing_drive_codes)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    QVX_TrigBox& box = *rig.box;
    // Both powers are moved away from their starting values first, so the reset has something to
    // undo. It returns them to half of each module's maximum: 100 gives 50 and 120 gives 60.
    box.SetLedPowerValue(0, 90.0);
    box.SetLedPowerValue(2, 1.0);
    box.PostRequest(QVX_TrigBox::ReqConfigurationReset);
    ASSERT_TRUE(box.WaitUntilIdle(kWait));
    EXPECT_DOUBLE_EQ(50.0, box.m_boxInfo.At(0).first);
    EXPECT_DOUBLE_EQ(60.0, box.m_boxInfo.At(2).first);
    // Registers 60 to 63 take the drive codes; a write there would mean that the reset changed the
    // LED current and not just the stored values.
    for (const auto& [address, value] : rig.board->RegisterWrites())
        EXPECT_FALSE(address >= 60 && address <= 63) << address;
}

TEST(TrigBoxWorker, led_power_request_writes_the_requested_power)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    ASSERT_TRUE(rig.box->RequestLedPower(1, 40.0));
    ASSERT_TRUE(rig.box->WaitUntilIdle(kWait));
    // Entry 1 drives output 1, hence register 60 + 1.
    EXPECT_EQ(53032u, rig.board->Register(61));
    EXPECT_DOUBLE_EQ(40.0, rig.box->m_boxInfo.At(1).first);
}

TEST(TrigBoxWorker, shutdown_switches_outputs_and_leds_off_before_closing)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    rig.ReadLeds();
    EnterCriticalSection(&rig.box->m_lock);
    rig.box->SwitchAllLeds(true);
    LeaveCriticalSection(&rig.box->m_lock);
    rig.board->SetRegister(0x4C, 0x0003);
    rig.box->SetDigitalOutputMode(0, 1);
    rig.box.reset();
    EXPECT_EQ(0x0002u, rig.board->Register(0x4C));
    EXPECT_EQ(1u, rig.board->Register(64 + 5)) << "pulse outputs get 1 us";
    EXPECT_EQ(0u, rig.board->LedOutputsOn());
}

TEST(TrigBoxLines, names_and_channel_indices)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    QVX_TrigBox& box = *rig.box;
    box.m_polarity[0] = 1;
    box.m_polarity[1] = 0;
    box.m_polarity[2] = 1;
    box.m_polarity[3] = 0;
    // The name methods take a table index, not a channel: indices 6 to 11 are numbered 1 to 6, and
    // 0 to 5 are numbered 7 to 12. A polarity of 1 is shown as HT and 0 as LT.
    EXPECT_EQ("Digital Input 1 (HT)", box.GetDigitalInputName(6));
    EXPECT_EQ("Digital Input 7 (LT)", box.GetDigitalInputName(0));
    EXPECT_EQ("Digital Output 12 (LT)", box.GetDigitalOutputName(5));
    EXPECT_EQ("DO6 (HT)", box.GetDigitalOutputShortName(11));
    EXPECT_EQ("N/A", box.GetDigitalInputName(12));
    EXPECT_EQ("N/A", box.GetDigitalOutputShortName(-1));
    box.m_digitalOutputs[6].level = 1;
    // This method takes a channel and converts it, the reverse of the name methods above; mixing
    // up the two numberings hits the wrong half of the table.
    EXPECT_EQ(1, box.GetDigitalOutputActiveLevel(0)) << "channel 0 is table index 6";
    EXPECT_EQ(0, box.GetDigitalOutputActiveLevel(6));
    EXPECT_EQ(0, box.GetDigitalOutputActiveLevel(12));
    const int cases[][2] = {{0, 6}, {5, 11}, {6, 0}, {11, 5}, {12, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], QVX_TrigBox::ChannelToIndex(c[0])) << c[0];
}

TEST(TrigBoxLines, channel_time_rounds_half_away_from_zero)
{
    OpenBox rig(ThreeWavelengthBox("A1"), 7);
    QVX_TrigBox& box = *rig.box;
    EnterCriticalSection(&box.m_lock);
    // 0.0000015 s is 1.5 us and is rounded up to 2, not cut to 1.
    box.SetChannelTime(3, 0.0000015);
    EXPECT_EQ(2u, rig.board->Register(64 + 3));
    box.SetChannelTime(4, 0.25);
    EXPECT_EQ(250000u, rig.board->Register(64 + 4));
    rig.board->ClearTrace();
    // A channel past 11 and a negative time are both ignored without a write.
    box.SetChannelTime(12, 1.0);
    box.SetChannelTime(2, -1.0);
    LeaveCriticalSection(&box.m_lock);
    EXPECT_TRUE(rig.board->Trace().empty());
}
