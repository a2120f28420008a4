/*
 * Writes timestamped, tab-separated lines to one of a few rotating files. Open picks and truncates
 * a file, Printf formats through PrintfV and appends, and Close or the destructor releases the
 * handle. The open file, its path and the failure flag change together under one mutex. Failure
 * texts are built while it is held, but handed to the logger after it is released.
 */
#include "vantor3/core/tessivlog.h"

#include "vantor3/core/norvlog.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

TessivLog::TessivLog(NorvLog* logger) : m_logger(logger) {}

TessivLog::~TessivLog()
{
    Close();
}

std::string TessivLog::FileName(int n)
{
    return "CaptureLog" + std::to_string(n) + ".log";
}

std::filesystem::path TessivLog::ChooseFile(const std::filesystem::path& folder)
{
    std::filesystem::path oldest;
    std::optional<std::filesystem::file_time_type> oldestTime;
    for (int n = 1; n <= kFileCount; ++n) {
        const std::filesystem::path candidate = folder / FileName(n);
        std::error_code ec;
        // With the error-code overload a failed check also returns false, so a candidate whose
        // existence cannot be determined is taken here as well.
        if (!std::filesystem::exists(candidate, ec))
            return candidate;
        const auto written = std::filesystem::last_write_time(candidate, ec);
        // A file whose time cannot be read takes no part in the comparison.
        if (ec)
            continue;
        // The strict comparison keeps the lower number when two times are equal.
        if (!oldestTime || written < *oldestTime) {
            oldestTime = written;
            oldest = candidate;
        }
    }
    // Nothing was chosen when none of the times could be read; the first file is then reused.
    return oldest.empty() ? folder / FileName(1) : oldest;
}

void TessivLog::Open(const std::filesystem::path& folder)
{
    std::string failure;
    {
        std::scoped_lock lock(m_mutex);
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
        m_path.clear();
        // Each Open allows one new failure report.
        m_failureReported = false;
        const std::filesystem::path path = ChooseFile(folder);
        // Binary mode: the line ends are written as CR LF by Printf itself.
        m_file = std::fopen(path.c_str(), "wb");
        if (m_file) {
            m_path = path;
        } else {
            failure = "Cannot open capture log " + path.string() + ": " + std::strerror(errno);
            m_failureReported = true;
        }
    }
    if (!failure.empty())
        ReportFailure(failure.c_str());
}

void TessivLog::Close()
{
    std::scoped_lock lock(m_mutex);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_path.clear();
}

bool TessivLog::IsOpen() const
{
    std::scoped_lock lock(m_mutex);
    return m_file != nullptr;
}

std::filesystem::path TessivLog::GetPath() const
{
    std::scoped_lock lock(m_mutex);
    return m_path;
}

// Integer division gives whole hundredths: 1 s and 27 ms become 1.02, printed as "01.02". At 59 s
// and 999 ms the result is 59.99, so rounding never carries the field to 60.00.
std::string TessivLog::TimeText(const SYSTEMTIME& t)
{
    // Hundredths are truncated, as in the logger's own time text; the seconds keep two digits
    // before the point (a width of 5 with the point and the hundredths), so the columns line up.
    const double seconds = t.wSecond + (t.wMilliseconds / 10) / 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%05.2f", t.wHour, t.wMinute, seconds);
    return text;
}

void TessivLog::Printf(const char* code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintfV(code, format, args);
    va_end(args);
}

void TessivLog::PrintfV(const char* code, const char* format, va_list args)
{
    // One extra char for the terminator; vsnprintf cuts a longer message to 1024 characters, and
    // the line still gets its tabs and line end.
    char message[kMaxMessageChars + 1];
    // Keeps the message a valid empty string when format is null.
    message[0] = '\0';
    if (format)
        std::vsnprintf(message, sizeof message, format, args);

    std::string line = TimeText(NorvLog::LocalTimeNow());
    line += '\t';
    line += code ? code : "";
    line += '\t';
    line += message;
    line += "\r\n";

    std::string failure;
    {
        std::scoped_lock lock(m_mutex);
        if (!m_file)
            return;
        const bool written = std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
        // fwrite may only fill the stream's buffer, so a full disk can first show up in the flush;
        // both results count as one failure.
        const bool flushed = std::fflush(m_file) == 0;
        if ((!written || !flushed) && !m_failureReported) {
            m_failureReported = true;
            failure = "Cannot write capture log " + m_path.string() + ": " + std::strerror(errno);
        }
    }
    // The mutex is not recursive, so the logger is called only after the lock's scope has ended.
    if (!failure.empty())
        ReportFailure(failure.c_str());
}

void TessivLog::ReportFailure(const char* what)
{
    NorvLog& log = m_logger ? *m_logger : TheNorvLog();
    log.SetLocation("tessivlog", __LINE__, 0);
    // The text goes through "%s" because a path in it may contain a percent sign.
    log.Log("%s", what);
}
