/*
 * Collects CSV text in a temporary file and puts it in place of the target in one step. Print
 * formats its text and Write takes it ready-made; both hand it to Append, which converts the line
 * ends. The first failed write sets a flag that turns later writes into no-ops and is acted on in
 * Commit. A null stream means nothing is open, so Abandon can be called at any time, as Open and
 * the destructor do.
 */
#include "vantor3/experiments/csvfile.h"

#include "vantor3/model/experimentfiles.h"

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstring>
#include <locale.h>
#include <system_error>
#include <vector>
#include <filesystem>

namespace {

// The "C" numeric locale, made once; each Print makes it the thread's locale for the one call.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Changes the locale of the calling thread only and puts the old one back on every way out of
// Print.
class ScopedCLocale {
public:
    ScopedCLocale() : m_old(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(m_old); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_old;
};

} // namespace

QVX_CsvFile::~QVX_CsvFile() { Abandon(); }

bool QVX_CsvFile::Open(const std::string& path)
{
    Abandon();
    m_path = NativePath(path);
    m_temp = m_path + ".tmp";
    m_failed = false;
    m_file = std::fopen(m_temp.c_str(), "wb");
    // The rows go out in large writes: an export writes many short cells.
    if (m_file)
        std::setvbuf(m_file, nullptr, _IOFBF, kBufferBytes);
    return m_file != nullptr;
}

void QVX_CsvFile::Append(const char* text, std::size_t size)
{
    // The runs between line ends are written as they are; each "\n" becomes CR LF. The file
    // belongs to one thread (the stream's own lock is not needed).
    while (size > 0) {
        // "a\nb" goes out as "a", CR LF, "b". An empty run, as between two line ends, is not
        // written.
        const char* end = static_cast<const char*>(std::memchr(text, '\n', size));
        const std::size_t run = end ? static_cast<std::size_t>(end - text) : size;
        if (run > 0 && fwrite_unlocked(text, 1, run, m_file) != run) {
            m_failed = true;
            return;
        }
        if (!end)
            return;
        if (fwrite_unlocked("\r\n", 1, 2, m_file) != 2) {
            m_failed = true;
            return;
        }
        text += run + 1;
        size -= run + 1;
    }
}

void QVX_CsvFile::Write(const std::string& text)
{
    if (!m_file || m_failed)
        return;
    Append(text.data(), text.size());
}

void QVX_CsvFile::Print(const char* format, ...)
{
    if (!m_file || m_failed)
        return;
    char small[512];
    ScopedCLocale c;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        m_failed = true;
        return;
    }
    // n leaves out the closing null, so a text of exactly 512 characters no longer fits and takes
    // the longer way.
    if (static_cast<std::size_t>(n) < sizeof small) {
        Append(small, static_cast<std::size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    // The first vsnprintf used up the argument list, so it must be started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    Append(big.data(), static_cast<std::size_t>(n));
}

void QVX_CsvFile::Flush()
{
    if (m_file && !m_failed && std::fflush(m_file) != 0)
        m_failed = true;
}

bool QVX_CsvFile::Commit()
{
    if (!m_file)
        return false;
    const bool flushed = std::fflush(m_file) == 0;
    // Closes even after a failed flush; the pointer is then cleared so that the destructor does
    // not close the stream twice.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (m_failed || !flushed || !closed) {
        std::remove(m_temp.c_str());
        m_failed = true;
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(m_temp, m_path, ec);
    if (ec) {
        std::remove(m_temp.c_str());
        m_failed = true;
        return false;
    }
    return true;
}

void QVX_CsvFile::Abandon()
{
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    std::remove(m_temp.c_str());
}
