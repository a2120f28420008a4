/*
 * Formats each log call on the calling thread, stores it in a fixed ring if its level allows, and
 * passes it to the subscribers. The Log variants all end in Write, which combines the message with
 * the location that SetLocation left for this thread; SetLocation must therefore come first, or
 * the thread's previous location is used again. The ring and the subscriber list are touched only
 * under the mutex, while the enabled flag and level limit are atomics read without a call.
 */
#include "vantor3/core/norvlog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Where the calling thread's next log call comes from (SetLocation). Kept per thread, so a
// thread that logs between another thread's SetLocation and Log cannot change that location.
struct Location {
    std::string sourceFile;
    int line = 0;
    int level = 0;
};
thread_local Location t_location;

} // namespace

NorvLog::NorvLog() : m_ring(kRingSize) {}

int NorvLog::SetLocation(const char* sourceFile, int line, int level)
{
    if (m_enabled.load()) {
        std::string& file = t_location.sourceFile;
        // The text is copied, so the caller's string need not outlive this call.
        file.assign(sourceFile ? sourceFile : "");
        if (file.size() > static_cast<std::size_t>(kMaxSourceFileChars))
            file.resize(kMaxSourceFileChars);
        t_location.line = line;
        t_location.level = level;
    }
    return level;
}

void NorvLog::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write("", format, args);
    va_end(args);
}

void NorvLog::LogCode(const char* code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(code ? code : "", format, args);
    va_end(args);
}

void NorvLog::LogV(const char* format, va_list args)
{
    Write("", format, args);
}

void NorvLog::LogCodeV(const char* code, const char* format, va_list args)
{
    Write(code ? code : "", format, args);
}

void NorvLog::Write(const char* code, const char* format, va_list args)
{
    if (!m_enabled.load() || !format)
        return;
    char message[kMaxMessageChars + 1];
    // vsnprintf cuts a longer message to the buffer and still returns its full length, so a cut
    // message passes the test below; an error gives a negative number and is dropped.
    const int n = std::vsnprintf(message, sizeof message, format, args);
    if (n <= 0 || message[0] == '\0')
        return;

    const SYSTEMTIME now = LocalTimeNow();
    const Location& where = t_location;

    std::scoped_lock lock(m_mutex);
    // The level decides only about storing: subscribers below are called for an entry above the
    // limit too.
    if (where.level <= m_maxLevel.load()) {
        const int index = m_lastIndex.load() + 1;
        Entry& entry = m_ring[SlotOf(index)];
        entry.level = where.level;
        entry.time = FormatTime(now);
        entry.code = code;
        entry.message = message;
        // Raised after the entry is filled, so code that polls the index never sees it ahead of
        // its entry.
        m_lastIndex.store(index);
    }
    const int last = m_lastIndex.load();
    // Without the test, index -1 would map to slot 999 although nothing is stored.
    const int slot = last < 0 ? -1 : SlotOf(last);
    // The subscribers run under the mutex. It is recursive, so they can call GetEntry* from
    // OnLogEntry on this thread.
    for (NorvLogSubscriber* subscriber : m_subscribers)
        subscriber->OnLogEntry(where.level, where.sourceFile.c_str(), where.line, now, message, slot, last);
}

void NorvLog::AddSubscriber(NorvLogSubscriber* subscriber)
{
    if (!subscriber)
        return;
    std::scoped_lock lock(m_mutex);
    m_subscribers.push_back(subscriber);
}

void NorvLog::RemoveSubscriber(NorvLogSubscriber* subscriber)
{
    std::scoped_lock lock(m_mutex);
    auto it = std::find(m_subscribers.begin(), m_subscribers.end(), subscriber);
    if (it != m_subscribers.end())
        m_subscribers.erase(it);
}

void NorvLog::Clear()
{
    std::scoped_lock lock(m_mutex);
    m_lastIndex.store(-1);
}

int NorvLog::SlotOf(int index)
{
    const int slot = index % kRingSize;
    // In C++ the remainder of a negative number is not positive: index -1 gives -1, then slot 999.
    // Index 1003 gives slot 3.
    return slot < 0 ? slot + kRingSize : slot;
}

std::string NorvLog::GetEntryTime(int index) const
{
    std::scoped_lock lock(m_mutex);
    return m_ring[SlotOf(index)].time;
}

std::string NorvLog::GetEntryCode(int index) const
{
    std::scoped_lock lock(m_mutex);
    return m_ring[SlotOf(index)].code;
}

std::string NorvLog::GetEntryMessage(int index) const
{
    std::scoped_lock lock(m_mutex);
    return m_ring[SlotOf(index)].message;
}

int NorvLog::GetEntryLevel(int index) const
{
    std::scoped_lock lock(m_mutex);
    return m_ring[SlotOf(index)].level;
}

std::string NorvLog::FormatTime(const SYSTEMTIME& t)
{
    char text[32];
    // The division drops the last digit: 987 ms is shown as 98 hundredths.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", t.wHour, t.wMinute, t.wSecond,
                  t.wMilliseconds / 10);
    return text;
}

SYSTEMTIME NorvLog::LocalTimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(local.tm_year + 1900);
    t.wMonth = static_cast<WORD>(local.tm_mon + 1);
    t.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    t.wDay = static_cast<WORD>(local.tm_mday);
    t.wHour = static_cast<WORD>(local.tm_hour);
    t.wMinute = static_cast<WORD>(local.tm_min);
    // tm_sec may be 60 in a leap second; it is held at 59.
    t.wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
    return t;
}

NorvLog& TheNorvLog()
{
    // Never destroyed: static objects of other files may log while the process ends.
    static NorvLog* const instance = new NorvLog();
    return *instance;
}

// Other static initialisers may run before this line and must call TheNorvLog(), which builds the
// logger on first use.
NorvLog* g_pNorvLog = &TheNorvLog();
