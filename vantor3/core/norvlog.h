// The process-wide logger: a ring of the last 1000 stored entries (level, time text, message
// code, message) and a list of subscribers that see every log call as it happens.
//
// A log line is written as SetLocation (source file, line, level) followed by Log or LogCode.
// The location belongs to the calling thread: each thread keeps its own, so two threads that log
// at the same time never get each other's file, line or level.
//
// Threads: every operation may be called from any thread. One mutex serialises all calls that
// touch the ring or the subscriber list; the subscribers are called under it, on the logging
// thread. The three public counters below are atomics, so the log list may read them (and write
// the enabled flag and the maximum stored level) without a call; the ring itself is read only
// through the GetEntry* operations, which return copies.
//
// Invariants: the last index is -1 while nothing is stored and otherwise the running index of
// the newest stored entry; it counts up without wrapping. Entry i lies in ring slot i modulo the
// ring size; after Clear the next entry is index 0 again.
#pragma once

#include "platform/win/windef.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Receives every log call. OnLogEntry runs synchronously on the thread that logs, while the
// logger's mutex is held: it must be quick, must not block on another thread that may log, and
// must not log itself (it may read entries through GetEntry*). The texts are valid only for the
// duration of the call. slot is the ring slot of the newest stored entry (-1 when nothing is
// stored), also when this call's entry was not stored; lastIndex is the logger's last index.
class NorvLogSubscriber {
public:
    virtual ~NorvLogSubscriber() = default;
    virtual void OnLogEntry(int level, const char* sourceFile, int line, const SYSTEMTIME& localTime,
                            const char* message, int slot, int lastIndex) = 0;
};

class NorvLog {
public:
    static constexpr int kRingSize = 1000;
    static constexpr int kMaxMessageChars = 1024;
    static constexpr int kMaxSourceFileChars = 511;

    NorvLog();
    NorvLog(const NorvLog&) = delete;
    NorvLog& operator=(const NorvLog&) = delete;

    // Enabled flag: 1 at start; while 0, SetLocation keeps nothing and Log/LogCode do nothing.
    std::atomic<std::uint8_t> m_enabled{1};
    // An entry is stored only when its level is at most this value (0 at start; 1 stores the
    // debug entries too).
    std::atomic<std::int32_t> m_maxLevel{0};
    // Running index of the newest stored entry; -1 when nothing is stored. Written under the
    // mutex only.
    std::atomic<std::int32_t> m_lastIndex{-1};
    // Number of ring slots.
    const std::int32_t m_ringSize = kRingSize;

    // Keeps the calling thread's source file (at most 511 characters), line and level for its
    // next Log/LogCode call (when enabled); returns the level.
    int SetLocation(const char* sourceFile, int line, int level);

    // Formats the message (at most 1024 characters; an empty result is dropped without storing
    // or notifying), stores it when the kept level is at most the maximum stored level and calls
    // every subscriber. LogCode keeps the code text ("C" and three digits) with the entry.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogCode(const char* code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void LogCodeV(const char* code, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

    // Appends a subscriber; RemoveSubscriber removes the first entry equal to it (nothing when
    // it is not listed). The logger does not own subscribers.
    void AddSubscriber(NorvLogSubscriber* subscriber);
    void RemoveSubscriber(NorvLogSubscriber* subscriber);

    // Forgets the stored entries: the last index becomes -1; the texts stay in the ring until
    // the next entries, starting at slot 0, overwrite them.
    void Clear();

    // The fields of the ring entry in slot index modulo the ring size; any index is accepted
    // (a negative one counts back from the end of the ring).
    std::string GetEntryTime(int index) const;
    std::string GetEntryCode(int index) const;
    std::string GetEntryMessage(int index) const;
    int GetEntryLevel(int index) const;

    // The time text of a log entry, "%02d:%02d:%02d.%02d" (hours, minutes, seconds, hundredths).
    static std::string FormatTime(const SYSTEMTIME& localTime);
    // The local time now, to the millisecond.
    static SYSTEMTIME LocalTimeNow();

private:
    struct Entry {
        std::int32_t level = 0;
        std::string time;
        std::string code;
        std::string message;
    };
    static int SlotOf(int index);
    void Write(const char* code, const char* format, va_list args);

    mutable std::recursive_mutex m_mutex;
    std::vector<Entry> m_ring;
    std::vector<NorvLogSubscriber*> m_subscribers;
};

// The one process-wide logger. It is built during static initialisation and lives until the
// process ends (it is never destroyed, so static objects may still log while they are torn
// down). g_pNorvLog points at it once static initialisation has run; TheNorvLog() is valid at
// any time, also from other static initialisers.
extern NorvLog* g_pNorvLog;
NorvLog& TheNorvLog();
