// Every command family reaches the server with the exact record bytes: records built from the
// command table compared with what the simulator logged, and a few golden records as bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "client_fixture.h"

using namespace norv::test;

namespace {

// Calls the client's exported command functions with a simulator in a second process on the other
// end, and compares the records the simulator logged with records built here. The fixture starts
// the simulator and opens the client before a test body runs; the body then calls exports, and
// Sent() reads the log back without the opening record. Exports take no client argument, because
// they share one client in the process, so a logged record is matched to its call only by its
// position. The type and value below are given at the opening, and the value comes back in many of
// the expected records.
constexpr int kType = 9;
// Two different nonzero bytes, so a record that carries the client value shows both its place and
// its byte order: 0x34, 0x12, 0, 0.
constexpr int kValue = 0x1234;

// An expected record: code at 0, words at their offsets, everything else 0.
struct Expected {
    // The zero fill makes the later comparison cover the unused bytes too, so stray data behind
    // the last field fails a test. Most records have the default length; the records of 256 words
    // pass 1028.
    explicit Expected(std::int32_t code, std::size_t length = 260) : bytes(length, 0) { W(0, code); }
    // Stores v as four bytes, lowest first, so -77 becomes B3 FF FF FF. Returning the record
    // itself lets calls be chained, and offset + 4 must not pass the record's length.
    Expected& W(std::size_t offset, std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
        return *this;
    }
    // The 16-bit counterpart of W, used for template values: -20000 is 0xB1E0 and is stored as E0
    // B1.
    Expected& H(std::size_t offset, std::int16_t v)
    {
        bytes[offset] = static_cast<std::uint8_t>(v);
        bytes[offset + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
        return *this;
    }
    // Copies the characters without a terminator; the zeros from the constructor end a shorter
    // text. The text must fit between the offset and the end of the record, so callers pass it
    // already cut to the expected length.
    Expected& T(std::size_t offset, const std::string& text)
    {
        std::memcpy(&bytes[offset], text.data(), text.size());
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};

// Consecutive values differ from one another, so a shifted or swapped array element shows in the
// comparison. Seq(4, 100) gives 100, 101, 102, 103.
std::vector<int> Seq(int n, int base)
{
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = base + i;
    return v;
}

// Lays v out as consecutive words from the offset. The length must hold them: 256 words from
// offset 4 end at 4 + 4 * 256 = 1028, which is why those cases give a length. Header words can be
// added to the result with W.
Expected Words(std::int32_t code, std::size_t offset, const std::vector<int>& v, std::size_t length = 260)
{
    Expected e(code, length);
    for (std::size_t i = 0; i < v.size(); ++i)
        e.W(offset + 4 * i, v[i]);
    return e;
}

class NorvClientCommands : public NorvClientConnect {
protected:
    // The base comes first, since it clears the server options and sets the client's timing. The
    // server must be ready before the client is opened, because the client looks for a running
    // one. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        NorvClientConnect::SetUp();
        server_ = std::make_unique<ServerProcess>(waiter, std::vector<std::string>{});
        ASSERT_TRUE(server_->ready());
        ASSERT_EQ(QK_InitClientEx2(kType, kValue), 1);
    }
    // The records logged after the opening record.
    std::vector<std::vector<std::uint8_t>> Sent()
    {
        auto r = LoggedRecords();
        // Erasing from an empty vector is undefined, so an empty log is returned as it is and the
        // caller's size check reports it.
        if (!r.empty())
            r.erase(r.begin());
        return r;
    }
    // Still alive in TearDown, so the client is closed before this object goes. As a member of the
    // derived class it is destroyed before the folders and the waiter of the base.
    std::unique_ptr<ServerProcess> server_;
};

// The name is printed when the comparison fails. Some senders capture locals of the test by
// reference, so a case must not outlive the test body.
struct Case {
    const char* name;
    std::function<void()> send;
    Expected expected;
};

} // namespace

// The calls are made first and the log is read once afterwards, so the table order is what links a
// record to its case. A new case needs exactly one record from its sender, or the cases behind it
// no longer line up.
TEST_F(NorvClientCommands, EveryCommandExportSendsItsRecord)
{
    // The ranges start at different numbers so that one array cannot pass for another, and minmax
    // begins below zero to cover negative words. The 70 values of pca are more than a record
    // holds: (260 - 12) / 4 = 62.
    const std::vector<int> box = Seq(4, 100), minmax = Seq(20, -10), slow16 = Seq(16, 1000),
                           slow64 = Seq(64, 2000), slow256 = Seq(256, 3000), cards = Seq(4, 7),
                           pca = Seq(70, 50);
    std::vector<short> templ(200);
    // Steps of 300 cover both signs within the part that is sent: index 0 gives -20000 and index
    // 121 gives 16300.
    for (int i = 0; i < 200; ++i)
        templ[static_cast<std::size_t>(i)] = static_cast<short>(i * 300 - 20000);
    Expected loadTemplate(8);
    loadTemplate.W(4, 3).W(8, 4).W(12, 200);
    // Only 122 of the 200 values fit behind the 16 header bytes: (260 - 16) / 2 = 122. The count
    // at offset 12 still says 200, as the caller gave it.
    for (int i = 0; i < 122; ++i)
        loadTemplate.H(16 + 2 * static_cast<std::size_t>(i), templ[static_cast<std::size_t>(i)]);
    // The first 62 values fill the record from offset 12 to its end, and the 70 that the caller
    // passed appears nowhere in it.
    Expected setPca = Words(15, 12, std::vector<int>(pca.begin(), pca.begin() + 62));
    setPca.W(4, 5).W(8, 6);
    // Longer than either text field it is tried on: 256 bytes are left from offset 4 and 252 from
    // offset 8.
    const std::string longText(300, 'x');

    // The threshold words agree with value * 2048 / 100 cut toward zero: 33.3 gives 681.98 and so
    // 681, -33.3 gives -681 rather than -682, and 0.04 gives 0.82 and so 0. Names keep 31
    // characters, so a name of 40 loses its last nine. Event words keep their low 16 bits, as
    // 0x12345 becomes 0x2345, while the last argument of SetTime0 and of the time-stamped event
    // keeps 8, as 0x1FF becomes 0xFF.
    const Case cases[] = {
        {"SetThreshold 50.0", [] { QK_SetThreshold(2, 50.0); }, Expected(2).W(4, 2).W(8, 1024)},
        {"SetThreshold 33.3", [] { QK_SetThreshold(2, 33.3); }, Expected(2).W(4, 2).W(8, 681)},
        {"SetThreshold -33.3", [] { QK_SetThreshold(2, -33.3); }, Expected(2).W(4, 2).W(8, -681)},
        {"SetThreshold 0.04", [] { QK_SetThreshold(2, 0.04); }, Expected(2).W(4, 2).W(8, 0)},
        {"SetThresholdAbsolute", [] { QK_SetThresholdAbsolute(3, -77); }, Expected(2).W(4, 3).W(8, -77)},
        {"SetNPointsWave", [] { QK_SetNPointsWave(32); }, Expected(3).W(4, 32)},
        {"SetNPrePointsWave", [] { QK_SetNPrePointsWave(8); }, Expected(4).W(4, 8)},
        {"SetSortMethod", [] { QK_SetSortMethod(1, 2); }, Expected(5).W(4, 1).W(8, 2)},
        {"SetNumUnits", [] { QK_SetNumUnits(1, 3); }, Expected(6).W(4, 1).W(8, 3).W(12, kValue)},
        {"SetBox", [&] { QK_SetBox(1, 2, 3, box.data()); },
         Expected(7).W(4, 1).W(8, 2).W(12, 3).W(16, 100).W(20, 101).W(24, 102).W(28, 103)},
        {"LoadTemplate with 200 values", [&] { QK_LoadTemplate(3, 4, 200, templ.data()); }, loadTemplate},
        {"LoadTemplFit", [] { QK_LoadTemplFit(1, 2, 3); }, Expected(9).W(4, 1).W(8, 2).W(12, 3)},
        {"SetUnit", [] { QK_SetUnit(5, 6); }, Expected(10).W(4, 5).W(8, 6)},
        {"SelectDSPOUT", [] { QK_SelectDSPOUT(4); }, Expected(11).W(4, 4)},
        {"DeselectDSPOUT", [] { QK_DeselectDSPOUT(4); }, Expected(12).W(4, 4)},
        {"SaveConfiguration", [] { QK_SaveConfiguration("c:/x.cfg"); }, Expected(14).T(4, "c:/x.cfg")},
        {"SaveConfiguration cut at the record's end", [&] { QK_SaveConfiguration(longText.c_str()); },
         Expected(14).T(4, std::string(256, 'x'))},
        {"SetPCA carries at most 62 values", [&] { QK_SetPCA(5, 6, 70, pca.data()); }, setPca},
        {"SetValidPCA", [] { QK_SetValidPCA(1, 1); }, Expected(16).W(4, 1).W(8, 1)},
        {"StartDataPump", [] { QK_StartDataPump(); }, Expected(17).W(4, kValue)},
        {"SetMinMax", [&] { QK_SetMinMax(9, minmax.data()); }, Words(18, 8, minmax).W(4, 9)},
        {"SetGain", [] { QK_SetGain(1, 8); }, Expected(19).W(4, 1).W(8, 8).W(12, kValue)},
        {"SetFilter", [] { QK_SetFilter(1, 2); }, Expected(20).W(4, 1).W(8, 2).W(12, kValue)},
        {"SetName with 40 characters", [] { QK_SetName(7, "0123456789012345678901234567890123456789"); },
         Expected(21).W(4, 7).T(8, "0123456789012345678901234567890")},
        {"WFRateOn", [] { QK_WFRateOn(); }, Expected(22)},
        {"WFRateOff", [] { QK_WFRateOff(); }, Expected(23)},
        {"SetWFRateGlobal", [] { QK_SetWFRateGlobal(5); }, Expected(24).W(4, 5)},
        {"SetWFRate", [] { QK_SetWFRate(1, 5); }, Expected(25).W(4, 1).W(8, 5)},
        {"SetGainGlobal", [] { QK_SetGainGlobal(3); }, Expected(26).W(4, 3).W(8, kValue)},
        {"SetFilterGlobal", [] { QK_SetFilterGlobal(3); }, Expected(27).W(4, 3).W(8, kValue)},
        {"SetEventName", [] { QK_SetEventName(12, "lever"); }, Expected(28).W(4, 12).T(8, "lever")},
        {"SetNPointsSort", [] { QK_SetNPointsSort(1, 9); }, Expected(29).W(4, 1).W(8, 9)},
        {"XON", [] { QK_XON(1, 2); }, Expected(30).W(4, 1).W(8, 2).W(12, kValue)},
        {"XOF", [] { QK_XOF(1); }, Expected(31).W(4, 1).W(8, kValue)},
        {"X64", [] { QK_X64(); }, Expected(32)},
        {"OON", [] { QK_OON(1, 2); }, Expected(33).W(4, 1).W(8, 2)},
        {"OOF", [] { QK_OOF(1); }, Expected(34).W(4, 1)},
        {"SendSerialCommand", [] { QK_SendSerialCommand("AT"); }, Expected(35).T(4, "AT")},
        {"SetMode", [] { QK_SetMode(2); }, Expected(36).W(4, 2)},
        {"StartRecording", [] { QK_StartRecording(); }, Expected(37).W(4, kValue)},
        {"SetSlowFreq", [] { QK_SetSlowFreq(1000); }, Expected(38).W(4, 1000)},
        {"SetSlowChannels", [&] { QK_SetSlowChannels(slow16.data()); }, Words(39, 4, slow16)},
        {"SetSlowChanGains", [&] { QK_SetSlowChanGains(slow16.data()); }, Words(40, 4, slow16)},
        {"RestartDataAcq", [] { QK_RestartDataAcq(); }, Expected(41).W(4, kValue)},
        {"StopDataPump", [] { QK_StopDataPump(); }, Expected(42)},
        {"StopRecording", [] { QK_StopRecording(); }, Expected(44).W(4, kValue)},
        {"SendUserEvent", [] { QK_SendUserEvent(17); }, Expected(45).W(4, 17)},
        {"SetActiveChannel", [] { QK_SetActiveChannel(6); }, Expected(46).W(4, kValue).W(8, 6)},
        {"OOF_Ex", [] { QK_OOF_Ex(1, 2); }, Expected(47).W(4, 1).W(8, 2)},
        {"SetSlowChannels64", [&] { QK_SetSlowChannels64(slow64.data()); }, Words(48, 4, slow64)},
        {"SetSlowChanGains64", [&] { QK_SetSlowChanGains64(slow64.data()); }, Words(49, 4, slow64)},
        {"SetSlowChanName", [] { QK_SetSlowChanName(3, "EMG"); }, Expected(50).W(4, 3).T(8, "EMG")},
        {"EnableExtLevelStartStop", [] { QK_EnableExtLevelStartStop(1); }, Expected(51).W(4, 1)},
        {"SetThresholdEnabled", [] { QK_SetThresholdEnabled(1, 1); }, Expected(52).W(4, 1).W(8, 1)},
        {"SetSlowChannels256 (1028 bytes)", [&] { QK_SetSlowChannels256(slow256.data()); },
         Words(53, 4, slow256, 1028)},
        {"SetSlowChanGains256 (1028 bytes)", [&] { QK_SetSlowChanGains256(slow256.data()); },
         Words(54, 4, slow256, 1028)},
        {"SetNIDAQCardSlow4", [&] { QK_SetNIDAQCardSlow4(cards.data()); }, Words(55, 4, cards)},
        {"SetSlowChanPreampGains256 (1028 bytes)", [&] { QK_SetSlowChanPreampGains256(slow256.data()); },
         Words(56, 4, slow256, 1028)},
        {"OON_Ex", [] { QK_OON_Ex(1, 2, 3); }, Expected(57).W(4, 1).W(8, 2).W(12, 3)},
        {"SetMEAPreampMonitorChan", [] { QK_SetMEAPreampMonitorChan(4); }, Expected(57).W(4, 4).W(8, kValue)},
        {"SetMEAPreampNumDIChans", [] { QK_SetMEAPreampNumDIChans(4); }, Expected(58).W(4, 4).W(8, kValue)},
        {"SendUserEventWord 0x12345", [] { QK_SendUserEventWord(0x12345); }, Expected(59).W(4, 0x2345)},
        {"SetRecordingFileName", [] { QK_SetRecordingFileName("rec_01"); },
         Expected(60).W(4, kValue).T(8, "rec_01")},
        {"SetRecordingFileName cut at the record's end", [&] { QK_SetRecordingFileName(longText.c_str()); },
         Expected(60).W(4, kValue).T(8, std::string(252, 'x'))},
        {"SetTime0", [] { QK_SetTime0(-2, 0x1AB); }, Expected(61).W(4, kValue).W(8, -2).W(12, 0xAB)},
        {"EmitTIMWord", [] { QK_EmitTIMWord(-1); }, Expected(62).W(4, 0xFFFF)},
        {"StartRecordingEx", [] { QK_StartRecordingEx(2); }, Expected(63).W(4, kValue).W(8, 2)},
        {"SendTimestampedUserEventWord 0x1FF", [] { QK_SendTimestampedUserEventWord(0x10042, 123456, 0x1FF); },
         Expected(64).W(4, 0x42).W(8, 123456).W(12, 0xFF)},
        {"SendCommand 1", [] { EXPECT_EQ(QK_SendCommand(1), 1); }, Expected(1)},
    };
    for (const Case& c : cases)
        c.send();
    const auto sent = Sent();
    // Stops before the loop when a record is missing or extra, since the index would then pair
    // records with the wrong cases or run past the table.
    ASSERT_EQ(sent.size(), std::size(cases));
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], cases[i].expected.bytes) << cases[i].name;
    EXPECT_EQ(banners, 0);
}

// The expected bytes are written out by hand instead of being built with Expected, so a mistake in
// that helper cannot hide here. In the gain record 500 is 0x1F4 and appears as F4 01; in the event
// record 0x305 keeps only its low byte, 5.
TEST_F(NorvClientCommands, GoldenRecordBytes)
{
    QK_SetGain(3, 500);
    QK_SetName(1, "ch1");
    QK_SendTimestampedUserEventWord(0xBEEF, 0x01020304, 0x305);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    const std::uint8_t gain[16] = {19, 0, 0, 0, 3, 0, 0, 0, 0xF4, 1, 0, 0, 0x34, 0x12, 0, 0};
    const std::uint8_t name[12] = {21, 0, 0, 0, 1, 0, 0, 0, 'c', 'h', '1', 0};
    const std::uint8_t event[16] = {64, 0, 0, 0, 0xEF, 0xBE, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0};
    for (const auto& r : sent)
        ASSERT_EQ(r.size(), 260u);
    EXPECT_EQ(std::vector<std::uint8_t>(sent[0].begin(), sent[0].begin() + 16), std::vector<std::uint8_t>(gain, gain + 16));
    EXPECT_EQ(std::vector<std::uint8_t>(sent[1].begin(), sent[1].begin() + 12), std::vector<std::uint8_t>(name, name + 12));
    EXPECT_EQ(std::vector<std::uint8_t>(sent[2].begin(), sent[2].begin() + 16), std::vector<std::uint8_t>(event, event + 16));
    for (const auto& r : sent)
        EXPECT_EQ(std::count(r.begin() + 16, r.end(), 0), 260 - 16) << "the rest is zero";
}

// Mode 7 repeats whatever record the client sent last, so the gain call must come directly before
// it.
TEST_F(NorvClientCommands, RawSendersRepeatTheLastRecordAndPassBuffersUnchanged)
{
    QK_SetGain(1, 9);
    EXPECT_EQ(QK_SendCommand(7), 1) << "mode 7: the gain record again";
    std::uint8_t raw[260];
    // A pattern without any command layout: the values wrap at 256, so the last byte is 259 * 3 =
    // 777, which is stored as 9. It shows that the buffer is sent without being interpreted.
    for (int i = 0; i < 260; ++i)
        raw[i] = static_cast<std::uint8_t>(i * 3);
    EXPECT_EQ(QK_SendCommandBuffer(raw), 1);
    EXPECT_EQ(QK_SendCommand(0), 1);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(sent[2], std::vector<std::uint8_t>(raw, raw + 260));
    EXPECT_EQ(WordAt(sent[3], 0), 0) << "mode 0: the time record";
    // Bytes 4 to 7 are left out of the comparison because the test has no fixed value to expect
    // there; everything behind them must be zero.
    EXPECT_EQ(std::count(sent[3].begin() + 8, sent[3].end(), 0), 260 - 8);
}

TEST_F(NorvClientCommands, Text_far_longer_than_record_buffer_is_cut_not_overflowed)
{
    const std::string huge(5000, 'y');
    QK_SendSerialCommand(huge.c_str());
    QK_SetRecordingFileName(huge.c_str());
    QK_SetEventName(1, huge.c_str());
    QK_SetGain(1, 2); // the client is intact after the long texts
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], Expected(35).T(4, std::string(256, 'y')).bytes);
    EXPECT_EQ(sent[1], Expected(60).W(4, kValue).T(8, std::string(252, 'y')).bytes);
    // This text is cut by its field and not by the record's end: 31 characters fill bytes 8 to 38,
    // and the rest stays zero.
    EXPECT_EQ(sent[2], Expected(28).W(4, 1).T(8, std::string(31, 'y')).bytes);
    EXPECT_EQ(sent[3], Expected(19).W(4, 1).W(8, 2).W(12, kValue).bytes);
}

// The threads interleave freely, so the test checks order only within one thread. The thread
// number is sent in two fields with the counter between them, so a record mixed from two calls
// would show.
TEST_F(NorvClientCommands, EventWordsFromSeveralThreadsArriveWhole)
{
    // The application gives time-stamped event words from its frame threads.
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                QK_SendTimestampedUserEventWord(t, i, t);
        });
    // Joining first makes sure that the sends have returned before the log is read; 8 threads with
    // 25 calls each must give 200 records.
    for (auto& th : threads)
        th.join();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), std::size_t(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const auto& r : sent) {
        ASSERT_EQ(WordAt(r, 0), 64);
        const int t = WordAt(r, 4);
        // The range is checked before t is used as an index into next, so a damaged record ends
        // the test instead of reading outside the vector.
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(WordAt(r, 8), next[static_cast<std::size_t>(t)]++) << "thread " << t << " in order";
        EXPECT_EQ(WordAt(r, 12), t);
    }
}
