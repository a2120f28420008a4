/*
 * Writes a text report when a fatal signal arrives and then lets the process die of that same
 * signal. InstallCrashHandlers stores the folder, name and UTC offset in globals beforehand, so
 * that OnFatalSignal can work from fixed buffers and direct system calls, without the heap or a
 * lock. The first thread to crash writes the report while others wait. The alternate signal stack
 * belongs to a single thread, so each thread other than the installing one has to call
 * PrepareThreadForCrashDumps for itself.
 */
#include "platform/sys/crashdump.h"

#include "platform/win/diag.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sys {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// Both capacities include the terminating zero, which is why InstallCrashHandlers refuses a text
// of exactly this length.
constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kNameCapacity = 128;
constexpr int kMaxFrames = 128;

// Everything the handler reads, prepared outside it.
char g_folder[kPathCapacity];
char g_name[kNameCapacity];
// Worked out at install time because the C library's local time functions may take locks. A later
// change of the zone or of summer time is not seen until the next install.
std::atomic<long> g_utcOffsetSeconds{0};
std::atomic<bool> g_installed{false};
// Matched to kSignals by index, so uninstalling can put each old action back.
struct sigaction g_previous[kSignalCount];
// Zero until a thread starts a report, then that thread's id. It is not reset, since the process
// ends after the report.
std::atomic<pid_t> g_handlingThread{0};
std::mutex g_installMutex; // install/uninstall only, never in the handler
// The same texts as the arrays above, for the getters, which read them under g_installMutex.
std::string g_folderText, g_nameText;

// ---- async-signal-safe formatting ----

class Writer {
public:
    // The descriptor is borrowed; whoever opened it closes it.
    explicit Writer(int fd) : fd_(fd) {}
    void Text(const char* s) { Bytes(s, std::strlen(s)); }
    // write may take part of the data or be interrupted, so the loop goes on until the rest is
    // out. On any other error the text is dropped, as a crash handler has nobody to report it to.
    void Bytes(const char* s, std::size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(fd_, s, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return;
            s += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    void Decimal(long long v, int minDigits = 1)
    {
        char buf[32];
        Bytes(buf, FormatDecimal(buf, v, minDigits));
    }
    void Hex(std::uintptr_t v)
    {
        // Fixed width with leading zeros: on a 64-bit system address 0 prints as 0x and sixteen
        // zeros.
        char buf[2 + 2 * sizeof(v)];
        buf[0] = '0';
        buf[1] = 'x';
        for (std::size_t i = 0; i < 2 * sizeof(v); ++i)
            buf[2 + i] = "0123456789abcdef"[(v >> (4 * (2 * sizeof(v) - 1 - i))) & 0xf];
        Bytes(buf, sizeof(buf));
    }
    // Returns the length and adds no terminator. Digits are collected lowest first and then
    // reversed. minDigits does not count the sign, so -5 with 2 gives -05; it must not exceed the
    // 24 characters of tmp.
    static std::size_t FormatDecimal(char* out, long long v, int minDigits)
    {
        char tmp[24];
        std::size_t n = 0;
        const bool negative = v < 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // value does not fit the signed type.
        unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            tmp[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        while (static_cast<int>(n) < minDigits)
            tmp[n++] = '0';
        std::size_t len = 0;
        if (negative)
            out[len++] = '-';
        while (n > 0)
            out[len++] = tmp[--n];
        return len;
    }

private:
    int fd_;
};

struct CivilTime {
    long long year;
    int month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (pure arithmetic, no locks).
CivilTime ToCivil(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a step back: -1 gives day -1 and
    // second 86399, one second before midnight.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Moves day zero to 1 March of year 0, so that a leap day falls at the end of the counting
    // year. For second 0 the steps below give era 4, yoe 369, doy 306 and mp 10, which is 1
    // January 1970.
    days += 719468;
    // An era is 400 years or 146097 days. The correction makes the division round down for
    // negative days too.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    CivilTime t{};
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Appends text to a fixed buffer; returns false when it does not fit.
bool Append(char* buf, std::size_t cap, std::size_t& len, const char* s, std::size_t n)
{
    // The extra byte is for the terminator. When the text does not fit, the buffer and len stay as
    // they were.
    if (len + n + 1 > cap)
        return false;
    std::memcpy(buf + len, s, n);
    len += n;
    buf[len] = '\0';
    return true;
}

// Builds folder/name_YYYYMMDD_HHMMSS.dmp and, if that exists, tries again with _2 up to _20 before
// the ending. Returns -1 when the path does not fit or all twenty names are taken. The caller
// prints path after a success.
int OpenReport(const CivilTime& t, char* path, std::size_t cap)
{
    for (int attempt = 1; attempt <= 20; ++attempt) {
        std::size_t len = 0;
        char num[32];
        bool ok = Append(path, cap, len, g_folder, std::strlen(g_folder)) &&
                  Append(path, cap, len, "/", 1) && Append(path, cap, len, g_name, std::strlen(g_name)) &&
                  Append(path, cap, len, "_", 1);
        ok = ok && Append(path, cap, len, num, Writer::FormatDecimal(num, t.year, 4));
        ok = ok && Append(path, cap, len, num, Writer::FormatDecimal(num, t.month, 2));
        ok = ok && Append(path, cap, len, num, Writer::FormatDecimal(num, t.day, 2));
        ok = ok && Append(path, cap, len, "_", 1);
        ok = ok && Append(path, cap, len, num, Writer::FormatDecimal(num, t.hour, 2));
        ok = ok && Append(path, cap, len, num, Writer::FormatDecimal(num, t.minute, 2));
        ok = ok && Append(path, cap, len, num, Writer::FormatDecimal(num, t.second, 2));
        if (ok && attempt > 1) {
            ok = Append(path, cap, len, "_", 1) &&
                 Append(path, cap, len, num, Writer::FormatDecimal(num, attempt, 1));
        }
        ok = ok && Append(path, cap, len, ".dmp", 4);
        if (!ok)
            return -1;
        // O_EXCL makes the check and the creation one step, so an existing report is not
        // overwritten even if two processes crash in the same second.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Another name helps only if this one is taken; other errors, such as a missing folder,
        // end the search.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The mappings let the raw addresses of the backtrace be matched to modules, whose load addresses
// can change from run to run. If the map cannot be opened, the section stays empty.
void CopyMemoryMap(Writer& out)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.Bytes(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

// Writer does not buffer, so the lines already written survive if a later step, such as walking a
// damaged stack, faults again.
void WriteReport(int fd, int sig, const siginfo_t* info, const CivilTime& t, pid_t tid)
{
    Writer out(fd);
    out.Text(g_name);
    out.Text(" crash report\nSignal: ");
    out.Decimal(sig);
    out.Text(" (");
    out.Text(SignalName(sig));
    out.Text(")\nCode: ");
    out.Decimal(info ? info->si_code : 0);
    out.Text("\nAddress: ");
    out.Hex(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
    out.Text("\nProcess: ");
    out.Decimal(::getpid());
    // The kernel writes at most 16 bytes with the terminator; the zeroed extra byte keeps the text
    // terminated in any case.
    char threadName[17] = {};
    if (::prctl(PR_GET_NAME, threadName, 0, 0, 0) != 0)
        threadName[0] = '\0';
    out.Text("\nThread: ");
    out.Text(threadName);
    out.Text(" (");
    out.Decimal(tid);
    out.Text(")\nTime: ");
    out.Decimal(t.year, 4);
    out.Text("-");
    out.Decimal(t.month, 2);
    out.Text("-");
    out.Decimal(t.day, 2);
    out.Text(" ");
    out.Decimal(t.hour, 2);
    out.Text(":");
    out.Decimal(t.minute, 2);
    out.Text(":");
    out.Decimal(t.second, 2);
    out.Text(" (local)\nBacktrace:\n");
    void* frames[kMaxFrames];
    // The symbols then go straight to the descriptor, because the variant that returns strings
    // would allocate memory.
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    out.Text("Memory map:\n");
    CopyMemoryMap(out);
}

[[noreturn]] void ReraiseDefault(int sig)
{
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its own handler runs, so a raise would stay pending. Once it is
    // unblocked, the default action ends the process with the right signal status; the _exit
    // covers the case that raise returns, for example with 139 for SIGSEGV.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void OnFatalSignal(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t expected = 0;
    // On failure expected receives the stored id, which tells the cases apart: its own id means a
    // fault inside the report, any other id means a second thread crashed meanwhile.
    if (!g_handlingThread.compare_exchange_strong(expected, tid)) {
        if (expected == tid)
            ReraiseDefault(sig); // a fault while writing the report: give up at once
        // Another thread is writing its report and will end the process.
        for (;;)
            ::pause();
    }

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime t = ToCivil(static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds.load());

    // The 64 spare bytes cover the separators, time stamp, attempt number, ending and terminator,
    // 25 bytes with a four-digit year.
    char path[kPathCapacity + kNameCapacity + 64];
    const int fd = OpenReport(t, path, sizeof(path));
    Writer err(STDERR_FILENO);
    err.Text(g_name);
    err.Text(": fatal signal ");
    err.Decimal(sig);
    err.Text(" (");
    err.Text(SignalName(sig));
    err.Text(")");
    if (fd >= 0) {
        err.Text("; crash report written to ");
        err.Text(path);
        err.Text("\n");
        WriteReport(fd, sig, info, t, tid);
        ::fsync(fd);
        ::close(fd);
    } else {
        err.Text("; the crash report could not be created, it follows here\n");
        WriteReport(STDERR_FILENO, sig, info, t, tid);
    }
    errno = savedErrno;
    ReraiseDefault(sig);
}

// The alternate signal stack of one thread, released when the thread ends.
class AltStack {
public:
    // May be called again on the same thread. After a stack overflow the normal stack has no room
    // for a handler, so it needs memory of its own.
    bool Prepare()
    {
        if (memory_)
            return true;
        // The handler keeps a path buffer of over 4 KB, the frame list and the map buffer on this
        // stack, so the size must grow with them.
        const std::size_t size = std::max<std::size_t>(64 * 1024, static_cast<std::size_t>(SIGSTKSZ) * 4);
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        stack_t ss{};
        ss.ss_sp = p;
        ss.ss_size = size;
        ss.ss_flags = 0;
        if (::sigaltstack(&ss, nullptr) != 0) {
            ::munmap(p, size);
            return false;
        }
        // Set after everything has worked; after a failure it stays null, so a later call tries
        // again.
        memory_ = p;
        size_ = size;
        return true;
    }
    ~AltStack()
    {
        if (!memory_)
            return;
        // The stack is switched off before its memory is unmapped, or a late signal would run on
        // freed pages.
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        ::sigaltstack(&ss, nullptr);
        ::munmap(memory_, size_);
    }

private:
    void* memory_ = nullptr;
    std::size_t size_ = 0;
};

thread_local AltStack t_altStack;

long LocalUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Without a local time the offset is 0 and the report shows UTC.
    if (!::localtime_r(&now, &local))
        return 0;
    return local.tm_gmtoff;
}

} // namespace

bool PrepareThreadForCrashDumps()
{
    return t_altStack.Prepare();
}

bool InstallCrashHandlers(const std::string& folder, const std::string& name)
{
    std::scoped_lock lock(g_installMutex);
    if (name.empty() || name.size() >= kNameCapacity || folder.empty() || folder.size() >= kPathCapacity) {
        win::ReportDiagnostic("crash reports: folder or name missing or too long; handlers not installed");
        return false;
    }
    std::error_code ec;
    // The error is not looked at, because the directory check that follows decides, and an
    // existing folder is fine.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        win::ReportDiagnostic("crash reports: cannot create the folder \"" + folder + "\"; handlers not installed");
        return false;
    }

    // The first backtrace() call loads the unwinder, which allocates: do it here, not in the
    // handler.
    void* warm[2];
    (void)::backtrace(warm, 2);

    // The lengths were checked above, so text and terminator fit. On the first install these
    // values are in place before a handler can run.
    std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
    std::memcpy(g_name, name.c_str(), name.size() + 1);
    g_utcOffsetSeconds.store(LocalUtcOffset());
    g_folderText = folder;
    g_nameText = name;
    PrepareThreadForCrashDumps();

    // A repeated call updates folder and name but does not register again; that would store our
    // own handler in g_previous and lose the original one.
    if (!g_installed.load()) {
        for (int i = 0; i < kSignalCount; ++i) {
            struct sigaction sa;
            std::memset(&sa, 0, sizeof(sa));
            sa.sa_sigaction = &OnFatalSignal;
            // Without SA_ONSTACK the alternate stack would be ignored, and SA_SIGINFO is what
            // delivers the code and the address.
            sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&sa.sa_mask);
            ::sigaction(kSignals[i], &sa, &g_previous[i]);
        }
        g_installed.store(true);
    }
    return true;
}

// Puts the earlier actions back and does nothing if none are installed. The stored folder and name
// remain, so the getters still return them.
void UninstallCrashHandlers()
{
    std::scoped_lock lock(g_installMutex);
    if (!g_installed.load())
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed.store(false);
}

std::string CrashDumpFolder()
{
    std::scoped_lock lock(g_installMutex);
    // Copied under the lock; empty until an install has succeeded.
    return g_folderText;
}

std::string CrashDumpName()
{
    std::scoped_lock lock(g_installMutex);
    return g_nameText;
}

} // namespace sys
