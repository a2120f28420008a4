// Data records written by the simulator and read back through the ring readers, and the
// parameter getters over the simulator's parameter block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "client_fixture.h"
#include "norvclient/server_names.h"

using namespace norv::test;

namespace {

// The bytes the simulator writes into record n (tools/recording-server FillRecord).
std::vector<std::uint8_t> RecordBytes(std::int64_t n, int type, int size)
{
    // Zero-filled, so the bytes not set below, 1 to 3, 9 and 11 to 15, must also be zero in the
    // record read back. The size must be at least 16, since the fixed fields reach up to there.
    std::vector<std::uint8_t> r(static_cast<std::size_t>(size), 0);
    r[0] = static_cast<std::uint8_t>(type);
    for (int i = 0; i < 4; ++i)
        r[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i));
    // Channels run from 1 to 128 and then begin again: record 127 has channel 128, record 128 has
    // channel 1.
    r[8] = static_cast<std::uint8_t>(n % 128 + 1);
    r[10] = static_cast<std::uint8_t>(n % 5);
    for (int k = 16; k < size; ++k)
        r[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((n * 7 + (k - 16)) & 0xFF);
    return r;
}

class NorvClientRing : public NorvClientConnect {
protected:
    // The switches shape the ring, so the server is started with them before the client maps the
    // blocks. The client value 5 is expected again in the record that InitDataTransfer sends.
    void Start(std::vector<std::string> switches)
    {
        server_ = std::make_unique<ServerProcess>(waiter, switches);
        ASSERT_TRUE(server_->ready());
        ASSERT_EQ(QK_InitClientEx2(1, 5), 1);
    }
    std::unique_ptr<ServerProcess> server_;
};

} // namespace

// Bursts of 5 to 11 records make 56 in all, three and a half turns of a 16-record ring. No burst
// exceeds the ring or the 12 slots of the buffer, so any loss would be the reader's doing.
TEST_F(NorvClientRing, RecordsAreReadInOrderAcrossWrapsWithNoneLostOrRepeated)
{
    Start({"--ring-length", "16", "--record-size", "128"});
    std::vector<std::uint8_t> slots(128 * 12);
    std::int64_t next = 0;
    for (int round = 0; round < 7; ++round) {
        ASSERT_EQ(ControlServer("write 3 " + std::to_string(5 + round)), 1);
        // Carries the buffer's room in and the number of records out, so it has to be set again
        // before each read.
        int count = 12;
        int word36 = -1, lost = -1;
        QK_GetWaveFormStructuresEx(&count, slots.data(), &word36, &lost);
        ASSERT_EQ(count, 5 + round);
        EXPECT_EQ(lost, 0);
        // The record number runs on across the rounds, so a record lost or repeated between two
        // reads shows as well as one within a read.
        for (int i = 0; i < count; ++i, ++next)
            EXPECT_EQ(std::vector<std::uint8_t>(slots.begin() + 128 * i, slots.begin() + 128 * (i + 1)),
                      RecordBytes(next, 3, 128))
                << "record " << next;
    }
    EXPECT_GT(next, 16 * 3) << "the ring wrapped several times";
    int count = 10;
    // A different reader finds nothing left, so it shares the read position with the waveform
    // reader.
    QK_GetTimeStampStructures(&count, slots.data());
    EXPECT_EQ(count, 0) << "nothing new";
}

// The ring holds 2000 records and keeps all 1000 of the burst, so the loss comes from the caller's
// limit of 100 and not from overwriting. The newest records are delivered and the older ones
// counted: 1000 - 100 = 900 lost, then records 900 to 999.
TEST_F(NorvClientRing, BurstBeyondReaderMaximumIsReportedAsLoss)
{
    Start({"--ring-length", "2000", "--record-size", "256"});
    EXPECT_EQ(QK_IsLongWaveMode(), 1);
    // Three different values at three places, one in the ring and two in the parameter block, so
    // that mixed-up output arguments would show.
    ASSERT_EQ(ControlServer("ring 36 77"), 1);
    ASSERT_EQ(ControlServer("pars 56 561"), 1);
    ASSERT_EQ(ControlServer("pars 60 601"), 1);
    ASSERT_EQ(ControlServer("write 1 1000"), 1);
    std::vector<std::uint8_t> slots(256 * 100);
    int count = 100, word36 = 0, lost = 0, w56 = 0, w60 = 0;
    QK_GetLongWaveFormStructuresEx2(&count, slots.data(), &word36, &lost, &w56, &w60);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(lost, 900);
    EXPECT_EQ(word36, 77);
    EXPECT_EQ(w56, 561);
    EXPECT_EQ(w60, 601);
    EXPECT_EQ(std::vector<std::uint8_t>(slots.begin(), slots.begin() + 256), RecordBytes(900, 1, 256));
    EXPECT_EQ(std::vector<std::uint8_t>(slots.end() - 256, slots.end()), RecordBytes(999, 1, 256));
}

TEST_F(NorvClientRing, TypeFiveIsSkippedOnlyWhenAsked)
{
    Start({});
    std::uint8_t slots[16 * 8];
    ASSERT_EQ(ControlServer("types 1 5 4"), 1);
    int count = 8;
    QK_GetTimeStampStructuresEx2(&count, slots, 0);
    ASSERT_EQ(count, 2);
    // Slots are 16 bytes with the type in the first, so slots[16] is the type of the second record
    // delivered. With the flag 0 that is type 4, as type 5 was left out.
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(slots[16], 4);
    ASSERT_EQ(ControlServer("types 1 5 4"), 1);
    count = 8;
    QK_GetTimeStampStructuresEx2(&count, slots, 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(slots[16], 5);

    // The two writes above used the numbers 0 to 5, so these records are 6 and 7. That gives the
    // values below: time stamp 6 for the first, and for the second channel 7 + 1 = 8 and unit 7 %
    // 5 = 2.
    ASSERT_EQ(ControlServer("types -3 2"), 1);
    short types[4], channels[4], units[4];
    int stamps[4];
    count = 4;
    QK_GetTimeStampArrays(&count, types, channels, units, stamps);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(types[0], -3) << "the type is sign-extended";
    EXPECT_EQ(stamps[0], 6);
    EXPECT_EQ(channels[1], 8);
    EXPECT_EQ(units[1], 2);
}

TEST_F(NorvClientRing, InitDataTransferStartsWithRecordsWrittenFromNow)
{
    Start({});
    ASSERT_EQ(ControlServer("write 2 10"), 1);
    // Moves the read position past the ten records already written, numbers 0 to 9, and sends the
    // start command as well, so the log holds two records below.
    QK_InitDataTransfer();
    ASSERT_EQ(ControlServer("write 2 3"), 1);
    std::uint8_t slots[16 * 20];
    int count = 20;
    QK_GetTimeStampStructures(&count, slots);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(slots[4], 10) << "the first record written after the call";
    const auto records = LoggedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(WordAt(records[1], 0), 17);
    EXPECT_EQ(WordAt(records[1], 4), 5);
}

// The client is opened once and never again in this test, so recovering from both kinds of restart
// is the work of the readers and the sender themselves.
TEST_F(NorvClientRing, ServerRestartIsSurvived)
{
    Start({});
    ASSERT_EQ(ControlServer("write 2 40"), 1);
    std::uint8_t slots[16 * 64];
    int count = 64;
    QK_GetTimeStampStructures(&count, slots);
    ASSERT_EQ(count, 40);

    // The ring begins again inside the same server: the new records are delivered.
    ASSERT_EQ(ControlServer("restart 0"), 1);
    // The ring now counts 3 records while the client has read 40; the plain difference would be
    // -37.
    ASSERT_EQ(ControlServer("write 2 3"), 1);
    count = 64;
    QK_GetTimeStampStructures(&count, slots);
    ASSERT_EQ(count, 3) << "not a negative count";
    EXPECT_EQ(slots[4], 0);

    // The server process ends and a new one takes its place: the same blocks, a new ring.
    server_->Stop();
    server_ = std::make_unique<ServerProcess>(waiter, std::vector<std::string>{});
    ASSERT_TRUE(server_->ready());
    ASSERT_EQ(ControlServer("write 2 2"), 1);
    count = 64;
    QK_GetTimeStampStructures(&count, slots);
    ASSERT_EQ(count, 2);
    // The low byte of the second record's number, at offset 4 of its slot. The numbering began
    // again at 0, so it is 1.
    EXPECT_EQ(slots[16 + 4], 1);
    QK_SetMode(4);
    EXPECT_EQ(banners, 0) << "commands reach the new server";
    ASSERT_FALSE(LoggedRecords().empty());
    EXPECT_EQ(WordAt(LoggedRecords().back(), 0), 36);
}

TEST_F(NorvClientRing, ParameterGettersReadTheServersBlock)
{
    Start({"--version", "100"});
    // This must be asked before the words below are written, as it needs a block without the card
    // flag. The nines show whether the getter touched the array.
    int slow4[4] = {9, 9, 9, 9};
    QK_GetNIDAQCardSlow4(slow4);
    EXPECT_EQ(std::count(slow4, slow4 + 4, 9), 4) << "NIDAQ flag 0: the array is left as it was";
    // Pairs of byte offset and value. The first three differ so that the order of the results is
    // visible: QK_GetChannelInfo answers the words at 4, 0 and 8, that is 12, 11 and 13. Offset 16
    // holds the number of continuous channels, 2.
    const std::pair<int, int> words[] = {{0, 11}, {4, 12}, {8, 13}, {12, 14}, {16, 2}, {44, 1}, {48, 2000},
                                         {68, 33}, {92, 16}, {96, 1}, {100, 0}, {120, 1}, {140, 16}, {144, 1}};
    for (auto [offset, value] : words)
        ASSERT_EQ(ControlServer("pars " + std::to_string(offset) + " " + std::to_string(value)), 1);
    // Continuous channel 1: name, rate, gain 1000, preamplifier gain 0; DSP channel 128's name.
    ASSERT_EQ(ControlServer("parstext " + std::to_string(674132 + 296) + " EMG left"), 1);
    // Entries of continuous channels are 296 bytes apart and counted from 0, so channel 1 is one
    // entry past the start. Its rate lies 36 bytes into the entry and its gain 40.
    ASSERT_EQ(ControlServer("pars " + std::to_string(674132 + 296 + 36) + " 2500"), 1);
    ASSERT_EQ(ControlServer("pars " + std::to_string(674132 + 296 + 40) + " 1000"), 1);
    // DSP channels are counted from 1 and their entries are 1020 bytes apart, so channel 128 is
    // entry 127, at 340 + 1020 * 127 = 129880.
    ASSERT_EQ(ControlServer("parstext " + std::to_string(340 + 1020 * 127) + " last"), 1);
    ASSERT_EQ(ControlServer("pars " + std::to_string(340 + 1020 * 127 + 80) + " 64"), 1);

    int a = 0, b = 0, c = 0;
    QK_GetChannelInfo(&a, &b, &c);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 11);
    EXPECT_EQ(c, 13);
    EXPECT_EQ(QK_GetActiveChannel(), 33);
    EXPECT_EQ(QK_IsNidaqServer(), 1);
    EXPECT_EQ(QK_IsNIDAQmx(), 1);
    EXPECT_EQ(QK_GetNIDAQBitsPerSample(), 16);
    EXPECT_EQ(QK_GetNumContinuousChans(), 2);
    char name[40];
    // The filler shows which bytes a getter has written and that it ends the text itself.
    std::memset(name, '#', sizeof name);
    QK_GetContinuousChanName(1, name);
    EXPECT_STREQ(name, "EMG left");
    // With two channels the valid indexes are 0 and 1, so 2 is the first one outside. The name of
    // the call before must be replaced by an empty one, not left standing.
    QK_GetContinuousChanName(2, name);
    EXPECT_STREQ(name, "") << "index equal to the count";
    QK_GetContinuousChanName(-1, name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(QK_GetContinuousChanRate(1), 2500);
    EXPECT_EQ(QK_GetContinuousChanVoltageScaler(1), 0.0f) << "preamplifier gain 0";
    std::memset(name, '#', sizeof name);
    QK_GetName(128, name);
    // Four characters and 27 zeros make 31 bytes: the getter fills the whole field and leaves the
    // caller's byte 31 alone.
    EXPECT_EQ(std::string(name, 31), std::string("last") + std::string(27, '\0'));
    EXPECT_EQ(name[31], '#') << "exactly 31 bytes written";
    QK_GetName(129, name);
    EXPECT_EQ(std::string(name, 31), std::string(31, '\0')) << "channel out of range: empty name";
    QK_GetNIDAQCardSlow4(slow4);
    EXPECT_EQ(slow4[0], 1);
    EXPECT_EQ(slow4[1], 0);
    int gains[128] = {};
    QK_GetGain(gains);
    // Set above for channel 128, 80 bytes into its entry; the array index is the channel number
    // less one.
    EXPECT_EQ(gains[127], 64);
    int rates[4] = {};
    QK_GetSlowInfo256(rates, nullptr, nullptr);
    EXPECT_EQ(rates[0], 2000) << "card with its slow flag";
    EXPECT_EQ(rates[1], 40000) << "1000000 / tick 25";

    int frequency = 0, values[64], totals[64];
    QK_GetSlowInfo64(&frequency, values, totals);
    EXPECT_EQ(frequency, 2000);
    // The preamplifier gain is 0 here and is left out of the product, so the total is the
    // channel's own gain of 1000.
    EXPECT_EQ(totals[1], 1000) << "total gain without a preamplifier gain";
    EXPECT_EQ(values[40], 0) << "version 100: channels from 32 are not read";
    EXPECT_EQ(totals[40], 1);
    EXPECT_EQ(banners, 0);
}

// A server that shrinks or empties a block after the client mapped it: a read of the mapped
// pages past the file's new end would raise a bus error in the host. Every reader must find the
// block too short first, report it once and return its "no block" answer, and go on doing so.
TEST_F(NorvClientRing, Block_shrunk_under_the_client_is_an_error_not_a_signal)
{
    struct Case {
        const char* name;
        const char* block;
        off_t newSize;
    };
    const Case cases[] = {
        {"ring cut inside its records", norvclient::kDataRingName, 64 + 128},
        {"ring emptied", norvclient::kDataRingName, 0},
        {"parameter block cut before its continuous channels", norvclient::kParameterBlockName, 4096},
        {"parameter block emptied", norvclient::kParameterBlockName, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new server and a new client, because the shrunk block and the client
        // that noticed it are of no use to the next one.
        Start({"--ring-length", "256", "--record-size", "128"});
        ASSERT_EQ(ControlServer("write 3 200"), 1);
        ASSERT_EQ(ControlServer("pars 16 2"), 1);
        // Shows that the block could be read before the cut, so a 0 further down is the effect of
        // the cut.
        EXPECT_EQ(QK_GetNumContinuousChans(), 2) << "the intact block is read";
        const std::string path = norvclient::SharedBlockPath(c.block);
        ASSERT_FALSE(path.empty());
        // The cut ring keeps 64 + 128 = 192 bytes, while its 256 records of 128 bytes alone need
        // 32768. The client still has the old length mapped.
        ASSERT_EQ(::truncate(path.c_str(), c.newSize), 0);
        // Taken after the preparation, so that only banners raised by the reads that follow are
        // counted.
        const int bannersBefore = banners;

        std::vector<std::uint8_t> slots(128 * 256);
        int count = 256, word36 = -1, lost = -1;
        QK_GetWaveFormStructuresEx(&count, slots.data(), &word36, &lost);
        char name[40] = {};
        QK_GetContinuousChanName(1, name);
        const int channels = QK_GetNumContinuousChans();
        const int rate = QK_GetContinuousChanRate(1);
        const float scaler = QK_GetContinuousChanVoltageScaler(1);
        int dsp[128] = {};
        // The gains are not compared; the call is here because it reads the block too and must
        // return normally.
        QK_GetGain(dsp);
        if (std::string(c.block) == norvclient::kDataRingName) {
            EXPECT_EQ(count, 0) << "no record is read from a shrunk ring";
            EXPECT_EQ(channels, 2) << "the parameter block is still whole";
        } else {
            // The 200 records written fit in the ring of 256 and in the buffer, so they are
            // delivered in full although the other block is damaged.
            EXPECT_EQ(count, 200) << "the ring is still whole";
            EXPECT_EQ(channels, 0) << "a getter of a shrunk block answers as without a block";
            EXPECT_EQ(rate, 0);
            EXPECT_EQ(scaler, 0.0f);
        }
        EXPECT_GT(banners, bannersBefore) << "the caller is told";
        // A second round of reads still answers, without touching the block again.
        count = 16;
        QK_GetTimeStampStructures(&count, slots.data());
        EXPECT_GE(QK_GetNumContinuousChans(), 0);
        // The client is closed while its server still runs, and only then is the server ended, so
        // the next Start finds neither.
        QK_CloseClient();
        server_.reset();
    }
}

// The parameter block shrunk by another thread while the getters read it, round after round
// (NORV_SHRINK_SECONDS long, a few seconds by default): no signal reaches the host, and every
// call answers with the server's value or with its "no block" answer, never with what a lost
// page held.
TEST_F(NorvClientRing, Getters_racing_a_shrink_answer_the_servers_value_or_no_block)
{
    Start({"--ring-length", "16", "--record-size", "128"});
    const std::string path = norvclient::SharedBlockPath(norvclient::kParameterBlockName);
    ASSERT_FALSE(path.empty());
    const char* env = std::getenv("NORV_SHRINK_SECONDS");
    // A value that is missing, not a number, zero or negative falls back to 3 seconds.
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 3;
    const std::size_t rateAt = 674132 + 296 + 36;
    // A fixed seed repeats the same cuts and delays in every run; what still varies is how the
    // threads meet.
    std::mt19937 random(7);
    int rounds = 0, good = 0, refused = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end && !HasFatalFailure()) {
        // The block whole again (the pages past a shrink come back as zeros), with its values.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(norvclient::kParameterBlockBytes)), 0);
        ASSERT_EQ(ControlServer("pars 16 2"), 1);
        ASSERT_EQ(ControlServer("pars " + std::to_string(rateAt) + " 2500"), 1);
        // The client of the last round has met a block that was too short and keeps refusing it,
        // so a new one must map the restored block. The values are written before that, so a
        // refusal in the loop can only come from the new cut.
        QK_CloseClient();
        ASSERT_EQ(QK_InitClientEx2(1, 5), 1);
        // Cut anywhere past the first page (which holds the channel count), after a moment.
        const off_t newSize = 4096 + static_cast<off_t>(random() % (norvclient::kParameterBlockBytes - 4096));
        const auto delay = std::chrono::microseconds(random() % 3000);
        std::thread shrinker([&] {
            std::this_thread::sleep_for(delay);
            ::truncate(path.c_str(), newSize);
        });
        bool wrong = false;
        // Each call answers the server's value, or "no block" once the shrink is seen.
        for (bool gone = false; !gone;) {
            const int rate = QK_GetContinuousChanRate(1);
            if (rate != 2500) {
                wrong = rate != 0;
                break;
            }
            const int channels = QK_GetNumContinuousChans();
            gone = channels != 2;
            wrong = gone && channels != 0;
            // Counts passes in which both getters gave the server's value.
            good += !gone;
        }
        ++refused;
        // Joined before the ASSERT, which returns from the test on failure: destroying a thread
        // that is still joinable would end the whole program.
        shrinker.join();
        ASSERT_FALSE(wrong) << "round " << rounds;
        // By now the cut has certainly happened, so the refusal must be lasting and not the result
        // of one unlucky moment.
        EXPECT_EQ(QK_GetContinuousChanRate(1), 0);
        ++rounds;
    }
    std::printf("%d rounds: %d good reads, %d answered as without a block\n", rounds, good, refused);
    EXPECT_GT(rounds, 0);
    QK_CloseClient();
    server_.reset();
}
