#include "norvclient/shared_blocks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/win/windef.h"

namespace norvclient {

static_assert(std::endian::native == std::endian::little,
              "the live write index is read as a native word");

std::int32_t ReadWord(const std::uint8_t* p)
{
    const std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                            (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

namespace {

unsigned errorFromErrno(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ELOOP: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_HANDLE;
    }
}

// The mapped views, for the bus-error handler: a read of a page that the server's shrink took
// from under a view faults, and the handler puts a page of zeros in its place (the read goes
// on) and marks the view, so that the call that read it answers with an error and the view is
// dropped. The table is read by the handler without a lock: a slot is claimed by its `end`
// becoming non-zero, after its `begin` and `faulted` are set.
struct GuardedRange {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};
constexpr int kGuardedRanges = 16;
GuardedRange g_ranges[kGuardedRanges];
struct sigaction g_previousBusAction {};
std::atomic<bool> g_handlerInstalled{false};

void OnBusError(int sig, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
    for (GuardedRange& r : g_ranges) {
        const std::uintptr_t end = r.end.load(std::memory_order_acquire);
        const std::uintptr_t begin = r.begin.load(std::memory_order_relaxed);
        if (end == 0 || address < begin || address >= end)
            continue;
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        void* at = reinterpret_cast<void*>(address & ~(page - 1));
        if (::mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            r.faulted.store(true, std::memory_order_release);
            return; // the read is repeated on the zero page
        }
        break;
    }
    // Not a read of ours: what the host had in place before.
    if (g_previousBusAction.sa_flags & SA_SIGINFO) {
        if (g_previousBusAction.sa_sigaction) {
            g_previousBusAction.sa_sigaction(sig, info, context);
            return;
        }
    } else if (g_previousBusAction.sa_handler != SIG_DFL && g_previousBusAction.sa_handler != SIG_IGN) {
        g_previousBusAction.sa_handler(sig);
        return;
    }
    // The default action, which ends the process.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void InstallBusGuard()
{
    bool expected = false;
    if (!g_handlerInstalled.compare_exchange_strong(expected, true))
        return;
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previousBusAction);
}

// A free slot for [begin, end), or -1 when all are taken (the view is then not mapped).
int GuardRange(const void* view, std::size_t size)
{
    InstallBusGuard();
    for (int i = 0; i < kGuardedRanges; ++i) {
        GuardedRange& r = g_ranges[i];
        std::uintptr_t none = 0;
        // Claimed by a sentinel first, so two threads cannot take the same slot.
        if (!r.begin.compare_exchange_strong(none, reinterpret_cast<std::uintptr_t>(view)))
            continue;
        r.faulted.store(false, std::memory_order_relaxed);
        r.end.store(reinterpret_cast<std::uintptr_t>(view) + size, std::memory_order_release);
        return i;
    }
    return -1;
}

void ReleaseRange(int slot)
{
    if (slot < 0)
        return;
    g_ranges[slot].end.store(0, std::memory_order_release);
    g_ranges[slot].begin.store(0, std::memory_order_release);
}

} // namespace

MappedBlock::~MappedBlock()
{
    Close();
    Unmap();
}

unsigned MappedBlock::Open(const std::string& path)
{
    Close();
    if (path.empty())
        return ERROR_FILE_NOT_FOUND;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errorFromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    fd_ = fd;
    return 0;
}

unsigned MappedBlock::Map(std::size_t minimumBytes)
{
    if (fd_ < 0)
        return ERROR_INVALID_HANDLE;
    Unmap();
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return errorFromErrno(errno);
    if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) < minimumBytes ||
        static_cast<std::uint64_t>(st.st_size) > (std::uint64_t(1) << 40))
        return ERROR_INVALID_DATA;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED)
        return errorFromErrno(errno);
    const int slot = GuardRange(p, size);
    if (slot < 0) {
        ::munmap(p, size);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    view_ = static_cast<const std::uint8_t*>(p);
    size_ = size;
    guardSlot_ = slot;
    return 0;
}

bool MappedBlock::Faulted() const
{
    return guardSlot_ >= 0 && g_ranges[guardSlot_].faulted.load(std::memory_order_acquire);
}

bool MappedBlock::Intact() const
{
    if (!view_ || fd_ < 0 || Faulted())
        return false;
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) >= size_;
}

void MappedBlock::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void MappedBlock::Unmap()
{
    ReleaseRange(guardSlot_);
    guardSlot_ = -1;
    if (view_)
        ::munmap(const_cast<std::uint8_t*>(view_), size_);
    view_ = nullptr;
    size_ = 0;
}

bool RingState::Attach(const std::uint8_t* view, std::size_t size)
{
    view_ = nullptr;
    header_ = {};
    lastRead_ = 0;
    if (!view || size < kRingHeaderBytes)
        return false;
    for (std::size_t i = 0; i < kRingHeaderWords; ++i)
        header_[i] = ReadWord(view + 4 * i);
    const std::int64_t recordSize = header_[3];
    const std::int64_t length = header_[4];
    const std::int64_t slot0 = header_[5];
    // Every record must hold its time-stamp structure, and the whole ring must lie inside the
    // mapping after the header: otherwise a reader would divide by zero or read outside it.
    if (recordSize < kTimeStampBytes || recordSize > (1 << 20) || length < 1 ||
        slot0 < static_cast<std::int64_t>(kRingHeaderBytes) ||
        static_cast<std::uint64_t>(slot0) + static_cast<std::uint64_t>(length) *
                                                static_cast<std::uint64_t>(recordSize) >
            size)
        return false;
    view_ = view;
    lastRead_ = std::max<std::int64_t>(0, header_[7]);
    return true;
}

std::int64_t RingState::WriteIndex() const
{
    if (!view_)
        return 0;
    // The server publishes a record by raising this word after writing it.
    const std::int32_t w =
        __atomic_load_n(reinterpret_cast<const std::int32_t*>(view_ + 28), __ATOMIC_ACQUIRE);
    return std::max<std::int32_t>(0, w);
}

std::int32_t RingState::LiveWord36() const
{
    if (!view_)
        return 0;
    return __atomic_load_n(reinterpret_cast<const std::int32_t*>(view_ + 36), __ATOMIC_ACQUIRE);
}

RingState::Take RingState::Next(std::int32_t maximum)
{
    Take t;
    if (!view_)
        return t;
    const std::int64_t write = WriteIndex();
    if (write < lastRead_)
        lastRead_ = 0; // the server's ring began again: its records count from 0
    const std::int64_t length = header_[4];
    std::int64_t first = std::max<std::int64_t>(0, write - std::max<std::int32_t>(0, maximum));
    first = std::max(first, write - length); // older records are overwritten already
    t.lost = std::max<std::int64_t>(0, first - lastRead_);
    t.begin = std::max(first, lastRead_);
    t.end = write;
    lastRead_ = write;
    return t;
}

const std::uint8_t* RingState::Record(std::int64_t n) const
{
    const std::int64_t slot = n % header_[4];
    return view_ + header_[5] + slot * header_[3];
}

std::int32_t ParameterView::DspWord(int channel1, std::size_t field) const
{
    return Word(kDspChannelBase + kDspChannelBytes * static_cast<std::size_t>(channel1 - 1) + field);
}

std::int32_t ParameterView::ContinuousWord(int index, std::size_t field) const
{
    return Word(kContinuousBase + kContinuousBytes * static_cast<std::size_t>(index) + field);
}

void ParameterView::Name31(std::size_t offset, char* out) const
{
    if (offset == 0)
        std::memset(out, 0, 31);
    else
        std::memcpy(out, view_ + offset, 31);
}

std::int32_t TotalGain(std::int32_t gain, std::int32_t preamp)
{
    const std::int64_t g = preamp >= 1 ? std::int64_t(gain) * preamp : gain;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(g));
}

float VoltageScaler(std::int32_t gain, std::int32_t preamp)
{
    const std::int64_t product = std::int64_t(preamp) * gain;
    if (product < 1 || product > 100000)
        return 0.0f;
    return (5.0f / 2048.0f) / static_cast<float>(product);
}

} // namespace norvclient
