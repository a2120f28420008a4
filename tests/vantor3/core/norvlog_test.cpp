/*
 * Drives the NorvLog ring logger through its public members. Most tests build their own NorvLog,
 * attach a Recorder that keeps each notification, log a few entries and compare the captured calls
 * with the stored entries and m_lastIndex. A log call uses the level and location of the latest
 * SetLocation on its thread, so tests that check these values call SetLocation first. m_lastIndex
 * runs on past the ring size, while the slot is that index brought into 0..999.
 */
#include "vantor3/core/norvlog.h"

#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// True when text has the shape, in which '#' stands for one decimal digit. (Used instead of
// std::regex, whose inlined code draws a false -Wmaybe-uninitialized from GCC 12 under
// -fsanitize=address.)
bool MatchesShape(const std::string& text, std::string_view shape)
{
    // Equal lengths make the match cover the whole text and keep text[i] in range for each
    // position of the shape.
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == '#' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

// One notification as received. The file and message are copied into strings, so a Call stays
// readable after OnLogEntry returns.
struct Call {
    int level;
    std::string file;
    int line;
    std::string message;
    int slot;
    int lastIndex;
};

// Takes no lock of its own around calls; the tests that use it log from a single thread.
class Recorder : public NorvLogSubscriber {
public:
    void OnLogEntry(int level, const char* sourceFile, int line, const SYSTEMTIME&, const char* message, int slot,
                    int lastIndex) override
    {
        calls.push_back({level, sourceFile, line, message, slot, lastIndex});
    }
    std::vector<Call> calls;
};

} // namespace

TEST(NorvLog, StartsEnabledEmptyAtLevelZero)
{
    NorvLog log;
    EXPECT_EQ(log.m_enabled.load(), 1);
    EXPECT_EQ(log.m_maxLevel.load(), 0);
    EXPECT_EQ(log.m_lastIndex.load(), -1);
    EXPECT_EQ(log.m_ringSize, 1000);
    // The accessor and the global pointer must lead to the same logger, or entries would be split
    // over two rings.
    EXPECT_EQ(&TheNorvLog(), g_pNorvLog);
}

TEST(NorvLog, RingKeepsTheLastThousandEntries)
{
    NorvLog log;
    Recorder rec;
    log.AddSubscriber(&rec);
    log.SetLocation("ring", 1, 0);
    // With 1000 slots, entry 1000 goes to slot 0 and entry 1004 to slot 4, while the last index
    // still counts up to 1004.
    for (int i = 0; i < 1005; ++i)
        log.LogCode("C100", "entry %d", i);
    EXPECT_EQ(log.m_lastIndex.load(), 1004);
    ASSERT_EQ(rec.calls.size(), 1005u);
    EXPECT_EQ(rec.calls[999].slot, 999);
    EXPECT_EQ(rec.calls[1000].slot, 0);
    EXPECT_EQ(rec.calls[1004].slot, 4);
    EXPECT_EQ(rec.calls[1004].lastIndex, 1004);

    // Slots 0-4 were overwritten by entries 1000-1004; slot 5 still holds entry 5.
    EXPECT_EQ(log.GetEntryMessage(1004), "entry 1004");
    EXPECT_EQ(log.GetEntryMessage(4), "entry 1004");
    EXPECT_EQ(log.GetEntryMessage(5), "entry 5");
    EXPECT_EQ(log.GetEntryMessage(999), "entry 999");
    // In C++ -1 % 1000 is -1, so reaching slot 999 takes a remainder brought back into 0..999.
    EXPECT_EQ(log.GetEntryMessage(-1), "entry 999");  // any index is taken modulo the ring
    EXPECT_EQ(log.GetEntryCode(1000), "C100");
    EXPECT_EQ(log.GetEntryLevel(1000), 0);
    EXPECT_TRUE(MatchesShape(log.GetEntryTime(3), "##:##:##.##")) << log.GetEntryTime(3);
}

TEST(NorvLog, LevelFilterNotifiesUnstoredEntriesToo)
{
    NorvLog log;
    Recorder rec;
    log.AddSubscriber(&rec);

    log.SetLocation("lvl", 10, 1);
    // Before anything is stored, the subscriber gets -1 as slot and as last index, so it must
    // check the slot before using it.
    log.Log("debug %d", 1);  // above the maximum level: not stored, still notified
    EXPECT_EQ(log.m_lastIndex.load(), -1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].level, 1);
    EXPECT_EQ(rec.calls[0].slot, -1);
    EXPECT_EQ(rec.calls[0].lastIndex, -1);

    EXPECT_EQ(log.SetLocation("lvl", 11, 0), 0);
    log.LogCode("C200", "stored");
    log.SetLocation("lvl", 12, 1);
    log.Log("debug again");
    // The stored C200 entry is calls[1], which makes the filtered one calls[2].
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[2].slot, 0);  // the slot of the newest stored entry
    EXPECT_EQ(rec.calls[2].lastIndex, 0);
    EXPECT_EQ(rec.calls[2].file, "lvl");
    EXPECT_EQ(rec.calls[2].line, 12);

    // The level 1 location set above still applies, because logging does not use it up. Raising
    // the maximum to 1 is enough to get the next entry stored.
    log.m_maxLevel = 1;
    log.Log("debug stored");
    EXPECT_EQ(log.m_lastIndex.load(), 1);
    EXPECT_EQ(log.GetEntryLevel(1), 1);
    EXPECT_EQ(log.GetEntryCode(1), "");  // logged without a code
    EXPECT_EQ(log.GetEntryCode(0), "C200");
}

TEST(NorvLog, EmptyMessageDroppedAndLongMessageCut)
{
    NorvLog log;
    Recorder rec;
    log.AddSubscriber(&rec);
    log.SetLocation("f", 1, 0);
    // The format itself is not empty, only its result, so the check for an empty message applies
    // to the formatted text.
    log.Log("%s", "");
    EXPECT_EQ(log.m_lastIndex.load(), -1);
    EXPECT_TRUE(rec.calls.empty());

    const std::string longText(1500, 'x');
    log.Log("%s", longText.c_str());
    // 1500 characters are cut to 1024, and the ring and the subscriber see the same cut text.
    EXPECT_EQ(log.GetEntryMessage(0), std::string(1024, 'x'));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].message.size(), 1024u);

    const std::string longFile(600, 'f');
    log.SetLocation(longFile.c_str(), 2, 0);
    log.Log("y");
    // The file name has a limit of its own: 600 characters arrive as 511.
    EXPECT_EQ(rec.calls.back().file.size(), 511u);
}

TEST(NorvLog, DisabledLoggerKeepsAndNotifiesNothing)
{
    NorvLog log;
    Recorder rec;
    log.AddSubscriber(&rec);
    log.SetLocation("before", 1, 0);
    log.m_enabled = 0;
    // The return value is 0 here as it is while logging is on, so it does not tell whether the
    // location was kept.
    EXPECT_EQ(log.SetLocation("while-off", 2, 0), 0);
    log.Log("dropped");
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(log.m_lastIndex.load(), -1);
    log.m_enabled = 1;
    log.Log("kept");
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].file, "before");  // the location set while disabled was not kept
}

TEST(NorvLog, EverySubscriberCalledAndRemoveTakesTheFirstEqualEntry)
{
    NorvLog log;
    Recorder a, b;
    log.AddSubscriber(&a);
    log.AddSubscriber(&b);
    // A second listing of the same subscriber is not merged with the first, so a gets each entry
    // twice until one listing is removed.
    log.AddSubscriber(&a);
    log.Log("one");
    EXPECT_EQ(a.calls.size(), 2u);
    EXPECT_EQ(b.calls.size(), 1u);

    log.RemoveSubscriber(&a);
    log.Log("two");
    EXPECT_EQ(a.calls.size(), 3u);
    EXPECT_EQ(b.calls.size(), 2u);

    Recorder never;
    log.RemoveSubscriber(&never);  // not listed: nothing happens
    log.RemoveSubscriber(&a);
    log.RemoveSubscriber(&b);
    log.Log("three");
    EXPECT_EQ(a.calls.size(), 3u);
    EXPECT_EQ(b.calls.size(), 2u);
}

TEST(NorvLog, ClearRestartsAtSlotZeroAndKeepsOldTexts)
{
    NorvLog log;
    for (int i = 0; i < 3; ++i)
        log.Log("old %d", i);
    // Clear moves the index back but leaves the slots alone. Reading does not check against
    // m_lastIndex, so slot 1 still answers with its old text.
    log.Clear();
    EXPECT_EQ(log.m_lastIndex.load(), -1);
    EXPECT_EQ(log.GetEntryMessage(1), "old 1");
    log.Log("new");
    EXPECT_EQ(log.m_lastIndex.load(), 0);
    EXPECT_EQ(log.GetEntryMessage(0), "new");
    EXPECT_EQ(log.GetEntryMessage(1), "old 1");
}

TEST(NorvLog, FormatTimeHasHundredths)
{
    SYSTEMTIME t{};
    t.wHour = 7;
    t.wMinute = 5;
    t.wSecond = 9;
    t.wMilliseconds = 987;
    // 987 ms gives 98 hundredths by cutting; rounding would give 99.
    EXPECT_EQ(NorvLog::FormatTime(t), "07:05:09.98");
}

// Each thread logs with the location it set itself, however the calls of two threads interleave.
TEST(NorvLog, LocationIsPerThread_fault_shared_location_mixed_callers)
{
    NorvLog log;
    // Worker messages repeat their own location, such as "first.cpp:7", so a location taken from
    // the other thread shows up as a mismatch.
    class Checker : public NorvLogSubscriber {
    public:
        void OnLogEntry(int, const char* file, int line, const SYSTEMTIME&, const char* message, int, int) override
        {
            const std::string expected = std::string(file) + ":" + std::to_string(line);
            if (expected != message)
                ++mismatches;
            ++calls;
        }
        int mismatches = 0;  // guarded by the logger's mutex
        int calls = 0;
    } checker;
    log.AddSubscriber(&checker);

    constexpr int kRounds = 2000;
    // Without the barrier one thread could set and log before the other sets anything, and a
    // location shared by both threads could go unnoticed.
    std::barrier step(2);
    auto worker = [&](const char* file) {
        for (int i = 0; i < kRounds; ++i) {
            log.SetLocation(file, i, 0);
            step.arrive_and_wait();  // both threads have set their location before either logs
            log.Log("%s:%d", file, i);
        }
    };
    std::thread first(worker, "first.cpp");
    std::thread second(worker, "second.cpp");
    first.join();
    second.join();
    // The plain counters can be read without the mutex here, because both threads have been
    // joined.
    EXPECT_EQ(checker.calls, 2 * kRounds);
    EXPECT_EQ(checker.mismatches, 0);
    EXPECT_EQ(log.m_lastIndex.load(), 2 * kRounds - 1);
}
