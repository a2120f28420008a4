// The capture log: a text file in the user configuration folder that repeats the coded
// messages of the session, one line each: local time "hh:mm:ss.hh" (hours, minutes, seconds
// with hundredths, every field two digits), a tab, the code, a tab and the message, ended by CR LF and flushed
// at once, so the file is complete up to the last line even when the program dies.
//
// The log rotates over three numbered files "CaptureLog1.log" to "CaptureLog3.log": Open takes
// the first that does not exist, and when all three exist it replaces the one written longest
// ago (the lowest number among equally old ones).
//
// Threads: Open, Close and Printf may be called from any thread; one mutex serialises them.
// Failures are not reported to the caller: a file that cannot be opened or written is reported
// once to the logger, and later lines are dropped until the next Open.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/win/windef.h"

class NorvLog;

class TessivLog {
public:
    static constexpr int kFileCount = 3;
    static constexpr int kMaxMessageChars = 1024;

    // logger receives the failure reports; none means the process-wide logger.
    explicit TessivLog(NorvLog* logger = nullptr);
    ~TessivLog();
    TessivLog(const TessivLog&) = delete;
    TessivLog& operator=(const TessivLog&) = delete;

    // Opens (creates or truncates) the chosen numbered file in folder; a file already open is
    // closed first.
    void Open(const std::filesystem::path& folder);
    void Close();
    bool IsOpen() const;
    // The file in use; empty while none is open.
    std::filesystem::path GetPath() const;

    // Appends one line and flushes it; nothing while no file is open.
    void Printf(const char* code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void PrintfV(const char* code, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

    // The time text of a line: "%02d:%02d:%05.2f" of hours, minutes and seconds with their
    // hundredths (20:22:01.02).
    static std::string TimeText(const SYSTEMTIME& t);

    // The name of numbered file n (1 to 3).
    static std::string FileName(int n);
    // Which file Open would take in folder: the first missing one, else the oldest.
    static std::filesystem::path ChooseFile(const std::filesystem::path& folder);

private:
    void ReportFailure(const char* what);

    mutable std::mutex m_mutex;
    NorvLog* m_logger;
    std::FILE* m_file = nullptr;
    std::filesystem::path m_path;
    bool m_failureReported = false;
};
